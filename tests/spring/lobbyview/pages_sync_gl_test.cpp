// The Sync and Downloads pages on the recording renderer with the real text renderer, the
// mirror list fetched from a loopback file server through the stand-in curl: the search field
// on its own row on a narrow page, the selection count, selections hidden by a filter, the
// scroll clamp and the dim full-track thumb, local presence by archive or map name, the engine
// table's default and foreign rows, and the cleanup warning inside the page naming the folder
// the cleanup clears.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lobbypages_mirror.h"
#include "lobbyview_fixture.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
namespace fs = std::filesystem;

// Each test sets state on Window, draws one page straight through View and reads back what was
// left: click areas in View->Hits and the calls recorded by Rend. Both are emptied before a
// drawing, so every count covers one drawing only. Scans are replaced and the platform rules
// pinned, which keeps results independent of the machine.
class SyncPagesTest : public LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Linux rules on every host: the engine table test counts a Windows engine as foreign.
        springlobby::SetForceWindowsRulesOverride(false);
        // A scan started by the window finds nothing, so content installed on the machine cannot
        // turn up in the counts or replace the databases the tests assign.
        Window->LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
    }
    void TearDown() override
    {
        // The override lives outside the fixture, so it would otherwise carry over into tests that
        // run later in the same process.
        springlobby::SetForceWindowsRulesOverride(std::nullopt);
        LobbyViewGLTest::TearDown();
    }
    void ServeMirror(const std::vector<std::string>& Files)
    {
        // The callback lets the mirror tick the window until its own condition holds. A failed
        // ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(Mirror.Serve(*Window, Files, [this](const std::function<bool()>& Done) { return TickUntil(Done); }));
    }
    void DrawDownloads(double X1 = -0.9, double X2 = 0.9)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawDownloads(X1, 0.8, X2, -0.9);
    }
    // The values are positions in the mirror's list, not places on the screen: with only the third
    // file showing, the result is {2}.
    std::vector<int> RowValues() const
    {
        std::vector<int> Out;
        for (const Hit& H : HitsOf(Action::SelectDownloadMap))
            Out.push_back(H.Value);
        return Out;
    }

    // A member rather than a local of ServeMirror, so it lasts as long as the test.
    LobbyPagesMirror Mirror;
};

class pages_downloads : public SyncPagesTest
{};
class pages_sync : public SyncPagesTest
{};

// The tests refer to these files by position: the three comets are 1 to 3, the red comet is 4 and
// the throne 5. Adding or reordering a name changes the expected indices below.
const std::vector<std::string> kPagesSyncFiles = {"alpha_isle.sd7", "comet_a.sd7", "comet_b.sd7", "comet_c.sd7",
                                                  "red_comet_remake_1.8.sd7", "throne_2.sd7"};

TEST_F(pages_downloads, NarrowPagesPutTheSearchOnItsOwnRow)
{
    DrawDownloads();
    const std::vector<Hit> Wide = HitsOf(Action::LoginField);
    ASSERT_EQ(Wide.size(), 1u);
    EXPECT_EQ(Wide[0].Value, int(SpringLobbyWindow::LoginField::DownloadSearch));
    // Copied out, because the next drawing clears the hits. It still serves as the toolbar's
    // position for the narrow page, since both drawings start at the same top, 0.8.
    const Hit Toggle = HitsOf(Action::ToggleDownloadMissing).at(0);
    EXPECT_DOUBLE_EQ(Wide[0].YTop, Toggle.YTop) << "on the toolbar row";
    const double WideTop = View->DownloadListYTop;

    // The page is now 0.7 wide instead of 1.8. No mirror was served in this test, so the list is
    // empty and the hint is drawn in its place.
    DrawDownloads(-0.9, -0.2);
    const std::vector<Hit> Narrow = HitsOf(Action::LoginField);
    ASSERT_EQ(Narrow.size(), 1u);
    EXPECT_LT(Narrow[0].YTop, Toggle.YBottom) << "below the toolbar";
    // From the page's left edge, past its label.
    EXPECT_DOUBLE_EQ(Narrow[0].X1, -0.9 + std::max(0.13, View->MeasureTextAdvance("Search", 15) + 0.008));
    EXPECT_LT(View->DownloadListYTop, WideTop) << "the table starts lower";
    // The hint wraps at the list's edge, clear of the scroll bar.
    EXPECT_TRUE(Drew("Press Refresh index to list") || Drew("Press Refresh index to list maps")
                || Drew("Press Refresh index to list maps from"));
}

TEST_F(pages_downloads, SelectionCountsFilteringAndScrolling)
{
    ServeMirror(kPagesSyncFiles);
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Window->Downloader.GetMapMirrorEntries();
    // Stops the test when the mirror did not deliver, as the indices used below would then mean
    // nothing.
    ASSERT_EQ(Entries.size(), kPagesSyncFiles.size());
    DrawDownloads();
    EXPECT_EQ(RowValues(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(Drew("Download"));
    EXPECT_EQ(View->DownloadMaxScrollRows, 0);
    EXPECT_EQ(CallsIn("drawRect", SpringLobbyView::kDim).size(), 1u) << "the thumb fills the track, dim";
    EXPECT_DOUBLE_EQ(View->DownloadScrollThumbTop, View->DownloadScrollTrackTop);

    // With one map chosen the button keeps its plain caption and only the count beside it tells;
    // with three the caption carries the number too.
    Window->SelectedDownloadMapIndices = {1};
    DrawDownloads();
    EXPECT_TRUE(Drew("Download"));
    EXPECT_TRUE(Drew("1 selected"));
    Window->SelectedDownloadMapIndices = {1, 2, 3};
    DrawDownloads();
    EXPECT_TRUE(Drew("Download 3"));
    EXPECT_TRUE(Drew("3 selected"));
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.06f, 0.15f, 0.12f, 1.0f)).size(), 3u);

    // The search hides rows; the hidden ones stay selected and rows keep their positions.
    Window->DownloadSearch = "Comet B";
    // "Comet B" has to find comet_b.sd7, so the match ignores case and takes an underscore for a
    // space.
    DrawDownloads();
    EXPECT_EQ(RowValues(), (std::vector<int>{2}));
    EXPECT_EQ(Window->SelectedDownloadMapIndices, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(Drew("Download 3"));
    Window->DownloadSearch = "nothing like it";
    DrawDownloads();
    EXPECT_TRUE(RowValues().empty());
    EXPECT_TRUE(Drew("No maps match the search."));
    Window->DownloadSearch.clear();

    // A short page scrolls; a shrinking filter pulls the position back.
    Rend.Clear();
    View->Hits.clear();
    // Far past the end on purpose: drawing must pull the stored position back to the last valid
    // one, where the sixth file is the bottom row and the thumb touches the end of its track.
    View->DownloadScrollRows = 100;
    View->DrawDownloads(-0.9, 0.8, 0.9, 0.1);
    ASSERT_GT(View->DownloadMaxScrollRows, 0);
    EXPECT_EQ(View->DownloadScrollRows, View->DownloadMaxScrollRows);
    EXPECT_EQ(RowValues().back(), 5);
    EXPECT_NEAR(View->DownloadScrollThumbBottom, View->DownloadScrollTrackBottom, 1e-9);
    // The scroll position is left as the last drawing set it. The filter drops at least alpha_isle
    // and throne_2, so the old position may lie past the new, smaller limit.
    Window->DownloadSearch = "comet";
    Rend.Clear();
    View->Hits.clear();
    View->DrawDownloads(-0.9, 0.8, 0.9, 0.1);
    EXPECT_LE(View->DownloadScrollRows, View->DownloadMaxScrollRows);
}

// The sync log's job name is cut to its 48 characters with the desktop's mark, as every cut
// text is: a name one character too long shows 45 of them and "...", one that fits shows whole,
// and a cut never splits a character of several bytes.
TEST_F(pages_downloads, TheSyncLogMarksTheNameItCuts)
{
    // The base is 19 characters long, so 29 more make exactly 48 and stay whole, while 30 more
    // make 49 and are cut to 26 of them plus the three dots.
    const std::string Base = "http://127.0.0.1:9/";
    // One character of two bytes in UTF-8. The wide name has 59 characters but 99 bytes, and 26 of
    // these must remain after the base; a limit counted in bytes would leave fewer.
    const std::string Umlaut = "\xc3\xbc";
    std::string Wide = Base;
    for (int i = 0; i < 40; ++i)
        Wide += Umlaut;
    std::string WideShown = Base;
    for (int i = 0; i < 45 - static_cast<int>(Base.size()); ++i)
        WideShown += Umlaut;
    const struct
    {
        std::string Url, Shown;
    } Cases[] = {
        {Base + std::string(48 - Base.size(), 'a'), Base + std::string(48 - Base.size(), 'a')},
        {Base + std::string(49 - Base.size(), 'b'), Base + std::string(45 - Base.size(), 'b') + "..."},
        {Base + std::string(200, 'c'), Base + std::string(45 - Base.size(), 'c') + "..."},
        {Wide, WideShown + "..."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Url);
        // No curl on the path: the refresh fails at once, its record stays.
        Window->Settings.MapMirrorUrl = C.Url;
        Window->RefreshMapMirror();
        // Records of earlier cases may still be listed, so the wait asks for the front record to
        // carry this case's name as well as for the state to have left Queued.
        ASSERT_TRUE(TickUntil([&] {
            const auto Jobs = Window->Downloader.GetJobRecords();
            return !Jobs.empty() && Jobs.front().Name == C.Url
                   && Window->Downloader.GetState() != springlobby::DownloadManager::State::Queued;
        }));
        // The log line starts with the job's number, which differs from case to case, so it is
        // read from the record.
        const int Id = Window->Downloader.GetJobRecords().front().Id;
        DrawDownloads();
        EXPECT_TRUE(Drew("#" + std::to_string(Id) + " Map index: " + C.Shown));
    }
}

TEST_F(pages_downloads, LocalPresenceByArchiveOrMapName)
{
    // ByName has an unrelated archive name, so only its map name can match: the file name without
    // its extension, underscores read as spaces, case ignored.
    springlobby::LocalContentDatabase ByArchive, ByName, Neither;
    ByArchive.Maps.push_back({"", "red_comet_remake_1.8.sd7", "", {}});
    ByName.Maps.push_back({"Red Comet Remake 1.8", "rcr.sd7", "", {}});
    Neither.Maps.push_back({"Throne", "throne_v1.sd7", "", {}});
    EXPECT_TRUE(SpringLobbyView::IsMirrorMapLocal("red_comet_remake_1.8.sd7", ByArchive));
    EXPECT_TRUE(SpringLobbyView::IsMirrorMapLocal("red_comet_remake_1.8.sd7", ByName));
    EXPECT_FALSE(SpringLobbyView::IsMirrorMapLocal("red_comet_remake_1.8.sd7", Neither));
    EXPECT_FALSE(SpringLobbyView::IsMirrorMapLocal("", ByName));

    ServeMirror(kPagesSyncFiles);
    Window->ContentDb = ByName;
    DrawDownloads();
    EXPECT_EQ(TextCalls("yes").size(), 1u);
    EXPECT_EQ(TextCalls("no").size(), kPagesSyncFiles.size() - 1);
    const std::vector<RendCall> Local = TextCalls("red_comet_remake_1.8.sd7");
    ASSERT_EQ(Local.size(), 1u);
    EXPECT_TRUE(SameColour(Local[0].Color, SpringLobbyView::kHot));
    // The "Missing" filter hides it; the cache gives what a fresh test gives.
    View->DownloadMissingOnly = true;
    // Entry 4 is the local one. The rows after it keep their list positions, so 5 follows 3.
    DrawDownloads();
    EXPECT_EQ(RowValues(), (std::vector<int>{0, 1, 2, 3, 5}));
    // With the cache off presence is worked out afresh, and the rows must come out the same as
    // with it on.
    View->DownloadLocalCacheEnabled = false;
    DrawDownloads();
    EXPECT_EQ(RowValues(), (std::vector<int>{0, 1, 2, 3, 5}));
    View->DownloadLocalCacheEnabled = true;
    // The cache is on again and holds answers for the old database. If they were kept, entry 4
    // would stay hidden; all six must show, which also means that "Throne" does not count as
    // throne_2.sd7.
    Window->ContentDb = Neither;
    DrawDownloads();
    EXPECT_EQ(RowValues().size(), kPagesSyncFiles.size()) << "a new scan is asked again";
}

TEST_F(pages_sync, EngineTableMarksTheDefaultAndForeignEngines)
{
    springlobby::LocalContentDatabase Db;
    Db.Engines = {{"105.1.1", "/opt/spring/105/spring", springlobby::EnginePlatform::Linux},
                  {"104.0", "/opt/spring/104/spring", springlobby::EnginePlatform::Unknown},
                  {"106.0", "/win/spring.exe", springlobby::EnginePlatform::Windows}};
    Window->ContentDb = Db;
    // The default is recognised by its path, here the second engine, whose unknown platform does
    // not make it foreign.
    Window->Settings.EngineExecutable = "/opt/spring/104/spring";
    Rend.Clear();
    View->Hits.clear();
    View->DrawSync(-0.9, 0.8, 0.9, -0.9);
    const std::vector<Hit> Buttons = HitsOf(Action::SelectEngine);
    ASSERT_EQ(Buttons.size(), 3u);
    EXPECT_EQ(Buttons[1].Value, 1);
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.06f, 0.13f, 0.08f, 1.0f)).size(), 1u) << "the default row";
    EXPECT_TRUE(Drew("Default"));
    // The foreign engine keeps its "Use" button; only the red version text sets it apart.
    EXPECT_EQ(TextCalls("Use").size(), 2u);
    const std::vector<RendCall> Default = TextCalls("104.0");
    ASSERT_EQ(Default.size(), 1u);
    EXPECT_TRUE(SameColour(Default[0].Color, SpringLobbyView::kHot));
    const std::vector<RendCall> Foreign = TextCalls("106.0");
    ASSERT_EQ(Foreign.size(), 1u);
    EXPECT_TRUE(SameColour(Foreign[0].Color, SpringLobbyView::kRed));
    const std::vector<RendCall> Usable = TextCalls("105.1.1");
    ASSERT_EQ(Usable.size(), 1u);
    EXPECT_TRUE(SameColour(Usable[0].Color, SpringLobbyView::kText));
    EXPECT_TRUE(Drew("Engines: 3  Maps: 0  Games/mods: 0"));

    Window->ContentDb = {};
    Rend.Clear();
    View->Hits.clear();
    View->DrawSync(-0.9, 0.8, 0.9, -0.9);
    EXPECT_TRUE(HitsOf(Action::SelectEngine).empty());
    // Wrapped by the view's own function at the page's 1.8 less the margins, 1.764, so the
    // expected first line breaks where the drawn one does whatever the font's widths.
    const std::vector<std::string> Note = View->WrapTextLines(
        "No local Spring/Recoil engines detected. Rescan content or sync a selected battle engine.", 1.8 - 0.024 - 0.012,
        13, 2);
    ASSERT_FALSE(Note.empty());
    EXPECT_TRUE(Drew(Note[0]));
}

TEST_F(pages_sync, CleanupWarningStaysInsideThePageAndNamesTheClearedFolders)
{
    // Downloads go to the first content folder: that is what the cleanup empties.
    Window->Settings.ContentPaths = {"/srv/c"};
    const fs::path Folder = Window->RapidCleanupFolder();
    ASSERT_EQ(Folder, fs::path("/srv/c"));
    const std::string Body = "Warning: this deletes Spring RTS rapid data files under /srv/c. Use only when you need to "
                             "resynchronize game/mod files, for example after a hash mismatch or switching rapid repos. "
                             "Folders affected: /srv/c/rapid, /srv/c/pool, /srv/c/cache.";
    const GLColor Outer(0.008f, 0.01f, 0.012f, 1.0f);
    for (const double Width : {1.8, 0.5}) {
        const double X1 = -0.9, X2 = X1 + Width;
        // Far outside the page, whose coordinates stay within -0.9 and 0.9, so that nothing is
        // hovered.
        Pointer.X3D = Pointer.Y3D = 5.0;
        Rend.Clear();
        View->Hits.clear();
        View->DrawSync(X1, 0.8, X2, -0.9);
        const Hit Cleanup = HitsOf(Action::DeleteRapidPoolCache).at(0);
        EXPECT_TRUE(CallsIn("drawRect", Outer).empty()) << "no box without the pointer";

        // The first drawing tells where the button is; the pointer is put at its middle and the
        // page drawn again, as the box appears only in a drawing made with the pointer there.
        Pointer.X3D = (Cleanup.X1 + Cleanup.X2) / 2;
        Pointer.Y3D = (Cleanup.YTop + Cleanup.YBottom) / 2;
        Rend.Clear();
        View->Hits.clear();
        View->DrawSync(X1, 0.8, X2, -0.9);
        const std::vector<RendCall> Box = CallsIn("drawRect", Outer);
        ASSERT_EQ(Box.size(), 1u) << Width;
        // A width of 1.8 gives the upper limit 0.76, and 0.5 gives 0.47. The box starts at the
        // button unless it would pass the right edge; then it ends there, so on the narrow page it
        // would start at -0.4 - 0.47 = -0.87, still right of -0.9.
        const double TipW = std::clamp(Width - 0.03, 0.46, 0.76);
        const double Expected = Cleanup.X1 + TipW > X2 ? std::max(X2 - TipW, X1) : Cleanup.X1;
        EXPECT_NEAR(Box[0].Args[0], Expected, 1e-6) << Width;
        EXPECT_GE(Box[0].Args[0], float(X1) - 1e-6f) << Width << ": never left of the page";
        EXPECT_TRUE(Drew("Delete rapid/pool/cache"));
        for (const std::string& Line : View->WrapTextLines(Body, TipW - 0.028, 15, 5))
            EXPECT_TRUE(Drew(Line)) << Width << ": " << Line;
    }
    // Guards the expected text itself: the default data folder does not occur in it, so the lines
    // matched above name the configured folder and not the default.
    EXPECT_EQ(Body.find(springlobby::DefaultSpringDataDir().string()), std::string::npos);
}

} // namespace
