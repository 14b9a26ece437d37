// The lobby window's map mirror work against the loopback file server with curl: the battle map
// waiting for an index refresh and queued once after it, a failed refresh dropping the wait,
// an index still empty after a refresh, the identity and close-match searches, the Downloads
// selection with Ctrl and Shift, positions left over from a longer list, and the percentage
// read from a download message.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lobbysync_fixture.h"
#include "spring/springlobbywindow_downloads.h"

namespace {

namespace fs = std::filesystem;
using MirrorEntry = springlobby::DownloadManager::MapMirrorEntry;

class sync_mirror : public lobbysync_test::LobbySyncTest
{
protected:
    void SetUp() override
    {
        LobbySyncTest::SetUp();
        StartMirror();
    }
    // A battle the window is in, so that it is the current one.
    void JoinBattleWithMap(const std::string& MapName)
    {
        springlobby::BattleInfo Battle;
        Battle.BattleID = 12;
        Battle.MapName = MapName;
        Window->State.Battles = {Battle};
        Window->CurrentBattleID = 12;
    }
};

std::vector<MirrorEntry> SyncMirrorEntries(const std::vector<std::string>& Names)
{
    std::vector<MirrorEntry> Entries;
    for (const std::string& Name : Names)
        Entries.push_back({Name, "http://mirror.invalid/" + Name, ""});
    return Entries;
}

} // namespace

TEST_F(sync_mirror, AnEmptyIndexIsRefreshedFirstAndTheMatchQueuedOnce)
{
    SpringLobbyWindow& W = MakeMirrored();
    JoinBattleWithMap("Red Comet Remake 1.8");
    W.DownloadBattleMap();
    EXPECT_TRUE(Logged("map download queued: refreshing the Trunmel index first"));
    EXPECT_TRUE(Logged("map mirror refresh queued"));
    EXPECT_TRUE(Logged("downloads: fetching Trunmel map index"));
    EXPECT_TRUE(W.PendingBattleMapDownloadAfterRefresh);
    EXPECT_EQ(W.PendingBattleMapName, "Red Comet Remake 1.8");

    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("map download complete: 1/1 maps"); }));
    ASSERT_TRUE(JobEnded());
    EXPECT_EQ(LogCount("map download matched: Red Comet Remake 1.8 -> red_comet_remake_1.8.sd7"), 1);
    EXPECT_EQ(LogCount("map download queued: red_comet_remake_1.8.sd7"), 1);
    EXPECT_EQ(MapRequests("red_comet_remake_1.8.sd7"), 1);
    EXPECT_TRUE(fs::is_regular_file(Content / "maps/red_comet_remake_1.8.sd7"));
    EXPECT_FALSE(W.PendingBattleMapDownloadAfterRefresh);
    EXPECT_EQ(W.PendingBattleMapName, "");
    EXPECT_EQ(W.SelectedDownloadMapIndex, 7);
    EXPECT_EQ(W.DownloadSelectionAnchorIndex, 7);
    EXPECT_EQ(W.SelectedDownloadMapIndices, (std::set<int>{7}));
    // The bar's percentages reached the map's field; the job's end set it to 100.
    EXPECT_TRUE(Logged("map download red_comet_remake_1.8.sd7: 55%"));
    EXPECT_EQ(W.MapDownloadProgress, 100);
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_FALSE(W.ModalVisible);

    // A second refresh resumes nothing.
    RefreshIndex();
    ASSERT_TRUE(JobEnded());
    EXPECT_EQ(MapRequests("red_comet_remake_1.8.sd7"), 1);
}

TEST_F(sync_mirror, AFailedRefreshDropsTheWaitingRequest)
{
    SpringLobbyWindow& W = MakeMirrored("/empty");
    JoinBattleWithMap("Throne 2.0");
    W.DownloadBattleMap();
    ASSERT_TRUE(W.PendingBattleMapDownloadAfterRefresh);
    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("map mirror refresh failed: "); }));
    ASSERT_TRUE(JobEnded());
    EXPECT_FALSE(W.PendingBattleMapDownloadAfterRefresh);
    EXPECT_EQ(W.PendingBattleMapName, "");
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_EQ(W.ModalTitle, "Sync failed");
    EXPECT_EQ(W.ModalMessage.rfind("map mirror refresh failed: ", 0), 0u) << W.ModalMessage;
    EXPECT_FALSE(LoggedPrefix("map download matched: "));
    // The failed state is not Idle, so the pending rule asks for no further refresh.
    EXPECT_EQ(LogCount("map mirror refresh queued"), 1);
    EXPECT_FALSE(Logged("map download pending: refreshing the Trunmel index"));
}

TEST_F(sync_mirror, AnUnreachableMirrorShowsTheNetworkReason)
{
    SpringLobbyWindow& W = MakeMirrored();
    const std::string Url = W.Settings.MapMirrorUrl;
    ASSERT_EQ(Url.rfind("http://", 0), 0u);
    const std::string Host = Url.substr(7, Url.find('/', 7) - 7);
    // No network to the mirror: its server is gone and nothing listens on its port.
    Server.reset();
    W.RefreshMapMirror();
    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("map mirror refresh failed: "); }));
    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_EQ(W.ModalTitle, "Sync failed");
    EXPECT_EQ(W.ModalMessage.rfind("map mirror refresh failed: cannot reach " + Host + ": ", 0), 0u) << W.ModalMessage;
    EXPECT_EQ(W.ModalMessage.find("no archive links"), std::string::npos) << W.ModalMessage;
}

TEST_F(sync_mirror, AnIndexStillEmptyAfterTheRefreshShowsTheNotFoundModal)
{
    SpringLobbyWindow& W = MakeMirrored();
    W.PendingBattleMapDownloadAfterRefresh = true;
    W.PendingBattleMapName = "Throne 2.0";
    W.TryResumePendingBattleMapDownload();
    EXPECT_TRUE(Logged("map download blocked: Trunmel index is still empty after refresh"));
    EXPECT_FALSE(W.PendingBattleMapDownloadAfterRefresh);
    EXPECT_EQ(W.PendingBattleMapName, "");
    EXPECT_EQ(W.MapDownloadProgress, 0);
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_FALSE(W.ModalConfirmation);
    EXPECT_EQ(W.ModalTitle, "Sync failed");
    EXPECT_EQ(W.ModalMessage, "Map not found on server, cannot download.\n\nMap: Throne 2.0\n\nRefresh the map index or "
                              "check whether the server uses a different map version/name.");
    const auto Notes = App.TakeNotifications();
    ASSERT_EQ(Notes.size(), 1u);
    EXPECT_EQ(Notes[0].Type, Tarvik::NotificationError);
    EXPECT_EQ(Notes[0].Title, "Sync failed");
    EXPECT_EQ(Notes[0].DurationMs, 8000);

    // Tried once: a second call finds nothing waiting.
    W.CloseModal();
    W.TryResumePendingBattleMapDownload();
    EXPECT_FALSE(W.ModalVisible);
    EXPECT_EQ(LogCount("map download blocked: Trunmel index is still empty after refresh"), 1);
}

TEST_F(sync_mirror, ABattleMapMissingFromTheIndexIsRefusedWithTheModal)
{
    SpringLobbyWindow& W = MakeMirrored();
    RefreshIndex();
    ASSERT_TRUE(JobEnded());
    struct Case
    {
        const char* Map;
        const char* Log;
    } const Cases[] = {
        {"Dune Sea 3", "map download blocked: Trunmel index has no close match for Dune Sea 3"},
        {"", "map download blocked: no selected battle map"},
    };
    for (const Case& C : Cases) {
        W.CloseModal();
        W.MapDownloadProgress = -1;
        JoinBattleWithMap(C.Map);
        W.DownloadBattleMap();
        EXPECT_TRUE(Logged(C.Log)) << C.Map;
        EXPECT_EQ(W.ModalVisible, *C.Map != '\0') << C.Map;
        EXPECT_EQ(W.MapDownloadProgress, *C.Map ? 0 : -1) << C.Map;
        if (*C.Map) {
            EXPECT_NE(W.ModalMessage.find(std::string("\n\nMap: ") + C.Map + "\n\n"), std::string::npos);
        }
    }
    EXPECT_FALSE(W.PendingBattleMapDownloadAfterRefresh);
    W.State.Battles.clear();
    W.DownloadBattleMap();
    EXPECT_EQ(LogCount("map download blocked: no selected battle map"), 2);
}

TEST_F(sync_mirror, TheIdentityMatchTable)
{
    const std::vector<MirrorEntry> Entries =
        SyncMirrorEntries({"alpha.sd7", "red_comet_remake_1.8.sd7", "throne_2.0.sd7", "throne_2.sd7", "Delta Dunes.sdz",
                           "deltadunes.sd7", "plain", ".hidden"});
    struct Case
    {
        const char* Map;
        int Position;
    } const Cases[] = {
        {"Red Comet Remake 1.8", 1}, // stem
        {"Throne 2.0", 2},           // stem, before the stripped name's file
        {"Throne 2", 3},
        {"Delta Dunes", 4},      // the first of two in list order
        {"deltadunessdz", 4},    // the whole file name with its extension
        {"alpha", 0},
        {"Plain", 6},            // no extension: its own stem
        {".hidden", 7},          // a leading dot only: its own stem
        {"hidden", 7},
        {"Alpha Two", -1},
        {"red comet", -1},       // close is not enough
    };
    for (const Case& C : Cases)
        EXPECT_EQ(springlobby::FindBestTrunmelMapEntry(C.Map, Entries), C.Position) << C.Map;
    EXPECT_EQ(springlobby::FindBestTrunmelMapEntry("Throne 2.0", SyncMirrorEntries({"throne_2.sd7"})), 0);
    // The stripped name is compared with stems only.
    EXPECT_EQ(springlobby::FindBestTrunmelMapEntry("Throne 2.0", SyncMirrorEntries({"throne2sd7"})), -1);
    EXPECT_EQ(springlobby::FindBestTrunmelMapEntry("Anything", {}), -1);
}

TEST_F(sync_mirror, TheCloseMatchSearchListsAtMostFive)
{
    SpringLobbyWindow& W = MakeMirrored();
    W.ActiveTab = 4;
    JoinBattleWithMap("Comet");
    W.FindBattleMapInDownloads();
    EXPECT_EQ(W.ActiveTab, 6);
    EXPECT_EQ(W.DownloadSearch, "Comet");
    EXPECT_TRUE(Logged("map search: refresh the Trunmel index to find Comet"));

    RefreshIndex();
    ASSERT_TRUE(JobEnded());
    W.FindBattleMapInDownloads();
    ASSERT_TRUE(Logged("map search close matches for Comet:"));
    std::vector<std::string> Listed;
    const std::vector<std::string> Lines = LogTexts();
    const auto Header = std::find(Lines.begin(), Lines.end(), "map search close matches for Comet:");
    for (auto It = Header + 1; It != Lines.end() && It->rfind("  ", 0) == 0; ++It)
        Listed.push_back(It->substr(2));
    EXPECT_EQ(Listed,
              (std::vector<std::string>{"comet_a.sd7", "comet_b.sd7", "comet_c.sd7", "comet_d.sd7", "comet_e.sd7"}));
    // Searching selects and queues nothing.
    EXPECT_TRUE(W.SelectedDownloadMapIndices.empty());
    EXPECT_EQ(W.Downloader.GetJobRecords().size(), 1u);

    struct Case
    {
        const char* Map;
        std::vector<std::string> Matches;
    } const Cases[] = {
        {"---", {}},                               // no letters or digits
        {"Red Comet Remake 1.8 Extended", {"red_comet_remake_1.8.sd7"}}, // the stem is inside the name
        {"Isle", {"alpha_isle.sd7"}},              // the name is inside the file
        {"Glacier", {}},
    };
    const std::vector<MirrorEntry> Entries = W.Downloader.GetMapMirrorEntries();
    for (const Case& C : Cases)
        EXPECT_EQ(springlobby::FindTrunmelCloseMatches(C.Map, Entries, 5), C.Matches) << C.Map;
    JoinBattleWithMap("---");
    W.FindBattleMapInDownloads();
    EXPECT_TRUE(Logged("map search: no close Trunmel matches for ---"));
    // A file whose stem has no letters or digits is inside every name.
    EXPECT_EQ(springlobby::FindTrunmelCloseMatches("Anything", SyncMirrorEntries({"x.sd7", "--.sd7"}), 5),
              (std::vector<std::string>{"--.sd7"}));
}

TEST_F(sync_mirror, SelectionWithCtrlAndShift)
{
    SpringLobbyWindow& W = MakeMirrored();
    // Without a list every click clears.
    W.SelectDownloadMap(2, false, false);
    EXPECT_EQ(W.SelectedDownloadMapIndex, -1);
    RefreshIndex();
    ASSERT_TRUE(JobEnded());

    struct Click
    {
        int Index;
        bool Toggle, Range;
        std::set<int> Selected;
        int Focus, Anchor;
    } const Clicks[] = {
        {5, false, true, {5}, 5, -1},             // Shift with no earlier click: just the row
        {2, false, false, {2}, 2, 2},
        {5, false, true, {2, 3, 4, 5}, 5, 2},     // the anchor stays
        {0, false, true, {0, 1, 2, 3, 4, 5}, 0, 2}, // adds, removes nothing
        {3, true, false, {0, 1, 2, 4, 5}, 3, 3},  // Ctrl on a selected row unselects it
        {3, true, false, {0, 1, 2, 3, 4, 5}, 3, 3},
        {99, false, false, {8}, 8, 8},            // clamped to the last row
        {7, true, true, {7, 8}, 7, 8},            // Shift is tested before Ctrl
        {-4, false, false, {}, -1, -1},
    };
    for (const Click& C : Clicks) {
        W.SelectDownloadMap(C.Index, C.Toggle, C.Range);
        EXPECT_EQ(W.SelectedDownloadMapIndices, C.Selected) << C.Index;
        EXPECT_EQ(W.SelectedDownloadMapIndex, C.Focus) << C.Index;
        EXPECT_EQ(W.DownloadSelectionAnchorIndex, C.Anchor) << C.Index;
    }
}

TEST_F(sync_mirror, PositionsBeyondTheListAreSkipped)
{
    SpringLobbyWindow& W = MakeMirrored();
    W.SelectedDownloadMapIndex = 0;
    W.DownloadSelectedMap();
    EXPECT_TRUE(Logged("map download blocked: select a map in Downloads first"));
    RefreshIndex();
    ASSERT_TRUE(JobEnded());

    // Left over from a longer list: only the focused row remains valid.
    W.SelectedDownloadMapIndices = {40, 41};
    W.SelectedDownloadMapIndex = 50;
    W.DownloadSelectedMap();
    EXPECT_EQ(LogCount("map download blocked: select a map in Downloads first"), 2);

    W.SelectedDownloadMapIndex = 8;
    W.DownloadSelectedMap();
    EXPECT_TRUE(Logged("map download queued: throne_2.sd7"));
    EXPECT_EQ(W.LastSyncMessage, "map download queued: throne_2.sd7");
    EXPECT_EQ(W.MapDownloadProgress, 0);
    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(fs::is_regular_file(Content / "maps/throne_2.sd7"));

    // Valid positions go ascending as one batch; the stale ones are dropped.
    W.SelectedDownloadMapIndices = {3, 1, 40};
    W.DownloadSelectedMap();
    EXPECT_TRUE(Logged("map download queued: 2 maps"));
    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(Logged("map download started 1/2: comet_a.sd7"));
    EXPECT_TRUE(Logged("map download started 2/2: comet_c.sd7"));
    EXPECT_EQ(MapRequests("comet_a.sd7"), 1);
    EXPECT_EQ(MapRequests("comet_c.sd7"), 1);
}

TEST_F(sync_mirror, TheDownloadPercentTable)
{
    struct Case
    {
        const char* Message;
        const char* Prefix;
        int Percent;
    } const Cases[] = {
        {"map download 42% done", "map download ", 42},
        {"map download 42% done", "engine download ", -1},
        {"map download 42% done", "", 42},
        {"map download x: 250%", "map download ", 100},
        {"map download x: -7%", "map download ", 7},   // the sign is not a digit
        {"map download x: 42 %", "map download ", -1}, // a blank before the sign
        {"map download x: %", "map download ", -1},
        {"%12 map download 30%", "map download ", -1}, // the first sign counts, from the start
        {"12% map download 30%", "map download ", 12},
        {"map download x: 55.5%", "map download ", 5},
        {"map download x: 00042%", "map download ", 42},
        {"map download x: 99999999999999999999%", "map download ", -1}, // does not fit
        {"map download x: 2147483647%", "map download ", 100},
        {"map download x: 2147483648%", "map download ", -1},
        {"map download x", "map download ", -1},
        {"", "", -1},
        {"", "map download ", -1},
        {"7%", "", 7},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SpringLobbyWindow::ParseDownloadPercent(C.Message, C.Prefix), C.Percent)
            << '"' << C.Message << "\" / \"" << C.Prefix << '"';
}
