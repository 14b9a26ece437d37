// The lobby window's battle sync with the real download manager: which battle is synced on and
// off the room page, the progress modal and progress fields when the job is queued, the
// download events moving the fields to the end of a map download or to 0 and the error modal
// on a failure, a request refused because another job runs, a previous failure's answer, the
// engine-only download, and the error modal's default text.
#include <string>
#include <vector>

#include "lobbysync_fixture.h"

namespace {

using SyncState = springlobby::DownloadManager::State;

class sync_battle : public lobbysync_test::LobbySyncTest
{
protected:
    // Two listed battles, 12 and 13; the local content has their engine and the named items.
    SpringLobbyWindow& MakeWithBattles(bool bHasMap, bool bHasGame)
    {
        SpringLobbyWindow& W = MakeMirrored();
        W.ContentDb.Engines.push_back({"105.1", "/opt/engine/spring", springlobby::EnginePlatform::Linux});
        if (bHasMap)
            W.ContentDb.Maps.push_back({"Alpha Isle", "alpha_isle.sd7", "", Content / "maps/alpha_isle.sd7"});
        if (bHasGame)
            W.ContentDb.Games.push_back({"TechA", "techa.sdz", "1", "", Content / "games/techa.sdz", {}});
        for (const int Id : {12, 13}) {
            springlobby::BattleInfo Battle;
            Battle.BattleID = Id;
            Battle.Title = "Battle " + std::to_string(Id);
            Battle.EngineVersion = "105.1";
            Battle.MapName = "Alpha Isle";
            Battle.GameName = "TechA";
            W.State.Battles.push_back(Battle);
        }
        return W;
    }
};

} // namespace

TEST_F(sync_battle, WhichBattleIsSyncedOnAndOffTheRoomPage)
{
    struct Case
    {
        int Tab;
        int Current;
        int SelectedRow;
        const char* Log; // the manager's answer, or the refusal
        bool bCurrentRoomNote;
    } const Cases[] = {
        {4, 12, 1, "sync queued for battle 12", false},
        {4, -1, 1, "sync queued for battle 13", false}, // no joined battle: the selected row
        {4, -1, -1, "sync blocked: no current or selected battle", false},
        {3, 12, 1, "sync queued for battle 13", false},
        {3, 12, -1, "sync queued for battle 12", true},
        {0, -1, -1, "sync blocked: no current or selected battle", false},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = MakeWithBattles(true, false);
        W.ActiveTab = C.Tab;
        W.CurrentBattleID = C.Current;
        W.Battles.SelectedIndex = C.SelectedRow;
        W.SyncSelectedBattle();
        const std::string Where = "tab " + std::to_string(C.Tab) + " current " + std::to_string(C.Current) + " row "
                                  + std::to_string(C.SelectedRow);
        EXPECT_TRUE(Logged(C.Log)) << Where;
        EXPECT_EQ(Logged("sync using current room battle; select a battle row to sync a battle-list item"),
                  C.bCurrentRoomNote)
            << Where;
        const bool bQueued = std::string(C.Log).rfind("sync queued", 0) == 0;
        EXPECT_EQ(W.ModalVisible, bQueued) << Where;
        EXPECT_EQ(W.ModalProgress, bQueued) << Where;
        if (bQueued) {
            EXPECT_EQ(W.LastSyncMessage, C.Log) << Where;
            // The evaluation ran first: only the game is missing.
            EXPECT_EQ(W.ModalMessage, "Syncing game/mod and map content...") << Where;
            EXPECT_EQ(W.EngineDownloadProgress, -1) << Where;
            EXPECT_EQ(W.GameDownloadProgress, 0) << Where;
            EXPECT_EQ(W.MapDownloadProgress, -1) << Where;
            EXPECT_TRUE(Logged("game/mod: pr-downloader --download-game \"TechA\"")) << Where;
            ASSERT_TRUE(JobEnded()) << Where;
        } else {
            EXPECT_EQ(W.EngineDownloadProgress, -1) << Where;
            EXPECT_TRUE(W.Downloader.GetJobRecords().empty()) << Where;
        }
    }
}

TEST_F(sync_battle, AMissingMapIsFetchedAndTheEventsMoveItsField)
{
    StartMirror();
    SpringLobbyWindow& W = MakeWithBattles(false, true);
    W.ActiveTab = 4;
    W.CurrentBattleID = 12;
    W.SyncSelectedBattle();
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_TRUE(W.ModalProgress);
    EXPECT_FALSE(W.ModalConfirmation);
    EXPECT_EQ(W.ModalTitle, "Battle sync in progress");
    EXPECT_EQ(W.ModalMessage, "Syncing game/mod and map content...");
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_EQ(W.GameDownloadProgress, -1);
    EXPECT_EQ(W.MapDownloadProgress, 0);
    EXPECT_TRUE(Logged("sync progress will appear here; content will rescan automatically when complete"));
    EXPECT_TRUE(Logged("map: pr-downloader --download-map \"Alpha Isle\" or mirror Alpha Isle.sd7/.sdz"));

    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(Logged("map download Alpha Isle: 55%"));
    EXPECT_EQ(W.MapDownloadProgress, 100);
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_EQ(W.GameDownloadProgress, -1);
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_FALSE(W.ModalProgress);
    EXPECT_EQ(W.ModalTitle, "Battle sync complete");
    EXPECT_EQ(W.ModalMessage, "sync complete; rescanning local content");
    EXPECT_EQ(W.LastSyncMessage, "sync complete; rescanning local content");
    EXPECT_TRUE(lobbysync_test::fs::is_regular_file(Content / "maps/alpha_isle.sd7"));
    // The job asked for a rescan.
    EXPECT_TRUE(Logged("local scan queued"));
}

TEST_F(sync_battle, AFailedMapDownloadSetsZeroAndOpensTheErrorModal)
{
    StartMirror();
    SpringLobbyWindow& W = MakeWithBattles(false, true);
    W.State.Battles[0].MapName = "Glacier Pass";
    W.ActiveTab = 4;
    W.CurrentBattleID = 12;
    W.SyncSelectedBattle();
    ASSERT_TRUE(W.ModalProgress);
    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(Logged("map download Glacier Pass: failed"));
    EXPECT_EQ(W.MapDownloadProgress, 0);
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_FALSE(W.ModalProgress);
    EXPECT_FALSE(W.ModalConfirmation);
    EXPECT_EQ(W.ModalTitle, "Sync failed");
    EXPECT_EQ(W.ModalMessage.rfind("sync failed", 0), 0u) << W.ModalMessage;
    bool bErrorNote = false;
    for (const Tarvik::Notification& Note : App.TakeNotifications())
        bErrorNote = bErrorNote || (Note.Type == Tarvik::NotificationError && Note.Title == "Sync failed");
    EXPECT_TRUE(bErrorNote);
}

TEST_F(sync_battle, ARequestWhileAnotherJobRunsIsARefusal)
{
    // The map stalls half way, so the first job runs until the window goes.
    tarvik_test::HttpFileServer::Options Stall;
    Stall.StallFiles = {"alpha_isle.sd7"};
    StartMirror(Stall);
    SpringLobbyWindow& W = MakeWithBattles(false, true);
    W.ActiveTab = 4;
    W.CurrentBattleID = 12;
    W.SyncSelectedBattle();
    ASSERT_TRUE(Logged("sync queued for battle 12"));
    W.CloseModal();
    W.EngineDownloadProgress = 77;
    W.GameDownloadProgress = 66;
    W.MapDownloadProgress = 55;

    W.CurrentBattleID = 13;
    W.SyncSelectedBattle();
    EXPECT_EQ(W.LastSyncMessage, "sync already running");
    EXPECT_TRUE(Logged("sync already running"));
    EXPECT_FALSE(W.ModalVisible);
    EXPECT_FALSE(W.ModalProgress);
    EXPECT_EQ(W.EngineDownloadProgress, 77);
    EXPECT_EQ(W.GameDownloadProgress, 66);
    EXPECT_EQ(W.MapDownloadProgress, 55);
    EXPECT_EQ(LogCount("sync progress will appear here; content will rescan automatically when complete"), 1);
    EXPECT_FALSE(Logged("sync queued for battle 13"));

    // The engine download is refused the same way and claims nothing.
    W.DownloadBattleEngine();
    EXPECT_EQ(LogCount("sync already running"), 2);
    EXPECT_FALSE(Logged("engine sync queued for 105.1"));
    EXPECT_EQ(W.Downloader.GetJobRecords().size(), 1u);
}

TEST_F(sync_battle, TheAnswersOfTheManagerSetTheFields)
{
    SpringLobbyWindow& W = MakeWithBattles(false, false);
    W.ReevaluateBattles();
    springlobby::BattleInfo Battle = W.State.Battles[0];
    ASSERT_TRUE(Battle.HasEngine);
    ASSERT_FALSE(Battle.HasMap);
    // A previous job's failure still reported: nothing claimed, no modal.
    W.ModalProgress = true;
    W.EngineDownloadProgress = W.GameDownloadProgress = W.MapDownloadProgress = 40;
    W.ApplyBattleSyncAnswer(Battle, SyncState::Failed, "sync failed");
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_EQ(W.GameDownloadProgress, -1);
    EXPECT_EQ(W.MapDownloadProgress, -1);
    EXPECT_FALSE(W.ModalProgress);
    EXPECT_FALSE(W.ModalVisible);
    EXPECT_TRUE(Logged("sync did not start because the previous sync failed or is still being reported"));

    // Nothing missing: engine and game count as done, the map as not started.
    W.ApplyBattleSyncAnswer(Battle, SyncState::Complete, "All required content appears local.");
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    EXPECT_EQ(W.GameDownloadProgress, 100);
    EXPECT_EQ(W.MapDownloadProgress, 0);
    EXPECT_TRUE(Logged("sync complete: required content already appears local"));
    EXPECT_FALSE(W.ModalVisible);

    // Without the engine the modal says it comes first.
    Battle.HasEngine = false;
    W.ApplyBattleSyncAnswer(Battle, SyncState::Queued, "sync queued for battle 12");
    EXPECT_EQ(W.ModalMessage, "Syncing the engine first, then game/mod and map content...");
    EXPECT_EQ(W.EngineDownloadProgress, 0);
    EXPECT_EQ(W.GameDownloadProgress, 0);
    EXPECT_EQ(W.MapDownloadProgress, 0);
    EXPECT_EQ(W.LastSyncMessage, "sync queued for battle 12");
}

TEST_F(sync_battle, TheEngineDownloadNeedsAVersion)
{
    SpringLobbyWindow& W = MakeWithBattles(true, true);
    W.DownloadBattleEngine();
    EXPECT_TRUE(Logged("engine download blocked: no selected battle engine"));
    W.State.Battles[0].EngineVersion.clear();
    W.CurrentBattleID = 12;
    W.DownloadBattleEngine();
    EXPECT_EQ(LogCount("engine download blocked: no selected battle engine"), 2);
    EXPECT_TRUE(W.Downloader.GetJobRecords().empty());

    // With a version: the engine alone, no modal, the fields as they were. Without a mirror or
    // pr-downloader the job fails at once.
    W.CurrentBattleID = 13;
    W.DownloadBattleEngine();
    EXPECT_TRUE(Logged("sync queued for battle 13"));
    EXPECT_TRUE(Logged("engine sync queued for 105.1"));
    EXPECT_FALSE(W.ModalVisible);
    EXPECT_EQ(W.EngineDownloadProgress, -1);
    ASSERT_TRUE(JobEnded());
    EXPECT_TRUE(Logged("engine download 105.1: failed; game/mod sync skipped"));
    EXPECT_FALSE(LoggedPrefix("game download "));
    EXPECT_FALSE(LoggedPrefix("map download "));
    EXPECT_EQ(W.EngineDownloadProgress, 0);
    EXPECT_EQ(W.ModalTitle, "Sync failed");

    W.ShowSyncErrorModal("");
    EXPECT_EQ(W.ModalTitle, "Sync failed");
    EXPECT_EQ(W.ModalMessage, "Unable to sync missing content.");
}
