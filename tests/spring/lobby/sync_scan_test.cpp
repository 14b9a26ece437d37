// The lobby window's background content scan: requests made while a scan is queued fold into
// one follow-up, a finished scan installs its result (counts line, side-name cache cleared,
// battles re-evaluated, generation raised once), Destroy waits for a running scan and drops its
// result, and a scan that throws keeps the previous content; the synchronous scan installs its
// result and leaves the caches and the generation alone.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "lobbywindow_fixture.h"

namespace {

// Tests either put their own lambda in LocalScanBody, which fixes what a scan returns and how long
// it takes, or point Settings.ContentPaths at a folder under the fixture's home for the real
// scanner. QueueLocalContentScan starts the work away from the test thread, and its result reaches
// the window only when a tick takes it, so tests tick through ScanSettled before they look.
// Outcomes are read from ContentDb, the log lines and LocalScanGeneration.
class sync_scan : public lobbywin_test::LobbyWindowTest
{
protected:
    // Ticks until no scan is queued or waiting to be taken.
    bool ScanSettled()
    {
        // A valid future still holds a result that no tick has taken, so the queued flag alone
        // would not show that the content is installed. Both are read under one lock to get a
        // consistent pair.
        return TickUntil([&] {
            std::lock_guard<std::mutex> Lock(Window->LocalScanMutex);
            return !Window->LocalScanQueued && !Window->LocalScanFuture.valid();
        });
    }
};

// Names count up from 0, and tests rely on them: SyncScanContent(1, 2, 3) gives engine "105.0",
// maps "Map 0" and "Map 1", and games "Game 0" to "Game 2". A count of 0 leaves that list empty.
// The paths are only text; no file is created.
springlobby::LocalContentDatabase SyncScanContent(int Engines, int Maps, int Games)
{
    springlobby::LocalContentDatabase Db;
    for (int I = 0; I < Engines; ++I)
        Db.Engines.push_back({"105." + std::to_string(I), "/opt/engine/spring", springlobby::EnginePlatform::Linux});
    for (int I = 0; I < Maps; ++I)
        Db.Maps.push_back({"Map " + std::to_string(I), "map" + std::to_string(I) + ".sd7", "", "/c/maps/m.sd7"});
    for (int I = 0; I < Games; ++I)
        Db.Games.push_back({"Game " + std::to_string(I), "game.sdz", "1", "", "/c/games/g.sdz", {}});
    return Db;
}

} // namespace

TEST_F(sync_scan, RequestsDuringAScanFoldIntoOneFollowUp)
{
    SpringLobbyWindow& W = Make();
    // Atomic because the scan body counts on another thread while the test reads.
    std::atomic<int> Runs{0};
    W.LocalScanBody = [&](const springlobby::Settings&) {
        ++Runs;
        return SyncScanContent(1, 2, 3);
    };
    W.QueueLocalContentScan();
    W.QueueLocalContentScan();
    W.QueueLocalContentScan();
    W.QueueLocalContentScan();
    // No tick runs between the four calls, so no result is taken: the first queues a scan and the
    // other three are only remembered.
    EXPECT_EQ(LogCount("local scan queued"), 1);
    EXPECT_EQ(LogCount("local scan already queued"), 3);

    // The first result brings exactly one follow-up, whose result brings none.
    ASSERT_TRUE(ScanSettled());
    // Three remembered requests cost one extra run, so 1 + 1 = 2 and not 4.
    EXPECT_EQ(Runs.load(), 2);
    EXPECT_EQ(LogCount("local scan follow-up queued"), 1);
    EXPECT_EQ(LogCount("local scan queued"), 2);
    EXPECT_EQ(LogCount("local scan: engines=1 maps=2 games=3"), 2);
    EXPECT_EQ(W.LocalScanGeneration, 2u);
    // Further ticks would give a leftover request its chance to start a third scan.
    for (int I = 0; I < 5; ++I)
        W.BackgroundTick();
    EXPECT_EQ(Runs.load(), 2);
    EXPECT_EQ(W.LocalScanGeneration, 2u);
}

TEST_F(sync_scan, RealScannerReportsTheCountsOfTheContentFolder)
{
    SpringLobbyWindow& W = Make();
    const std::filesystem::path Content = std::filesystem::path(Home.Path()) / "content";
    std::filesystem::create_directories(Content / "maps");
    W.Settings.ContentPaths = {Content};
    W.QueueLocalContentScan();
    ASSERT_TRUE(ScanSettled());
    // The expected line is built from ContentDb, so the test demands that log and installed
    // content agree, not that the scanner finds a particular number.
    EXPECT_TRUE(Logged("local scan: engines=" + std::to_string(W.ContentDb.Engines.size()) + " maps="
                       + std::to_string(W.ContentDb.Maps.size()) + " games=" + std::to_string(W.ContentDb.Games.size())));
    EXPECT_EQ(W.LocalScanGeneration, 1u);
}

TEST_F(sync_scan, AFinishedScanClearsSideNamesAndReevaluatesBattles)
{
    SpringLobbyWindow& W = Make();
    springlobby::BattleInfo Battle;
    Battle.BattleID = 7;
    // The scan below returns "Map 0" and "Map 1", so this map is found.
    Battle.MapName = "Map 1";
    W.State.Battles = {Battle};
    W.CachedBattleSideGameName = "Game 0";
    W.CachedBattleSideNames = {"Arm", "Core"};
    W.CachedBattleSideNamesValid = true;
    W.LocalScanBody = [](const springlobby::Settings&) { return SyncScanContent(0, 2, 0); };

    W.QueueLocalContentScan();
    // Nothing changes before the result is taken.
    EXPECT_TRUE(W.CachedBattleSideNamesValid);
    ASSERT_TRUE(ScanSettled());
    EXPECT_FALSE(W.CachedBattleSideNamesValid);
    EXPECT_EQ(W.CachedBattleSideGameName, "");
    EXPECT_TRUE(W.CachedBattleSideNames.empty());
    ASSERT_EQ(W.State.Battles.size(), 1u);
    EXPECT_TRUE(W.State.Battles[0].HasMap);
    // The test fills only State.Battles, so this row has to come from the re-evaluation.
    ASSERT_EQ(W.Battles.Rows.size(), 1u);
    EXPECT_TRUE(W.Battles.Rows[0].HasMap);
    EXPECT_EQ(W.Battles.Rows[0].MissingItems, W.State.Battles[0].MissingItems);
    EXPECT_EQ(W.LocalScanGeneration, 1u);
}

TEST_F(sync_scan, DestroyDuringAScanWaitsAndDropsItsResult)
{
    SpringLobbyWindow& W = Make();
    std::atomic<bool> Started{false}, Release{false}, Finished{false};
    W.LocalScanBody = [&](const springlobby::Settings&) {
        Started = true;
        while (!Release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Finished = true;
        return SyncScanContent(4, 4, 4);
    };
    W.QueueLocalContentScan();
    // Without this wait Destroy could run before the scan body has begun, and the test would not
    // cover a running scan.
    while (!Started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Destroy blocks the test thread until the scan ends, so the release must come from another
    // thread; releasing after Destroy would hang. The delay gives Destroy time to start waiting
    // first.
    std::thread Releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Release = true;
    });
    W.Destroy();
    Releaser.join();
    EXPECT_TRUE(Finished.load());
    EXPECT_FALSE(W.LocalScanQueued);
    EXPECT_FALSE(W.LocalScanFuture.valid());
    EXPECT_TRUE(W.ContentDb.Engines.empty());
    EXPECT_EQ(W.LocalScanGeneration, 0u);
    EXPECT_FALSE(LoggedPrefix("local scan: engines="));
}

TEST_F(sync_scan, AThrowingScanKeepsThePreviousContentAndIsNotRetried)
{
    SpringLobbyWindow& W = Make();
    // One engine is installed beforehand, so kept content can be told from content that was
    // emptied.
    W.ContentDb = SyncScanContent(1, 0, 0);
    std::atomic<int> Runs{0};
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which does not fit LocalScanBody's result.
    W.LocalScanBody = [&](const springlobby::Settings&) -> springlobby::LocalContentDatabase {
        ++Runs;
        throw std::runtime_error("content folder vanished");
    };
    W.QueueLocalContentScan();
    ASSERT_TRUE(ScanSettled());
    EXPECT_TRUE(Logged("local scan failed: content folder vanished"));
    ASSERT_EQ(W.ContentDb.Engines.size(), 1u);
    EXPECT_EQ(W.ContentDb.Engines[0].version, "105.0");
    EXPECT_EQ(W.LocalScanGeneration, 0u);
    for (int I = 0; I < 5; ++I)
        W.BackgroundTick();
    EXPECT_EQ(Runs.load(), 1);

    // A later request scans again.
    W.LocalScanBody = [](const springlobby::Settings&) { return SyncScanContent(2, 0, 0); };
    W.QueueLocalContentScan();
    ASSERT_TRUE(ScanSettled());
    // The new result replaces the old content; adding to it would give 1 + 2 = 3 engines.
    EXPECT_EQ(W.ContentDb.Engines.size(), 2u);
    EXPECT_EQ(W.LocalScanGeneration, 1u);
}

TEST_F(sync_scan, TheSynchronousScanInstallsWithoutTouchingTheCaches)
{
    SpringLobbyWindow& W = Make();
    const std::filesystem::path Content = std::filesystem::path(Home.Path()) / "content";
    std::filesystem::create_directories(Content / "maps");
    W.Settings.ContentPaths = {Content};
    // The folder holds only an empty maps directory, so these three engines must disappear once
    // the real scan's result is installed.
    W.ContentDb = SyncScanContent(3, 0, 0);
    springlobby::BattleInfo Battle;
    Battle.BattleID = 7;
    Battle.EngineVersion = "105.0";
    // Set by hand to go stale: with engine "105.0" gone, the scan has to turn it false, which
    // shows that battles are re-evaluated on this path too.
    Battle.HasEngine = true;
    W.State.Battles = {Battle};
    W.CachedBattleSideNamesValid = true;
    W.ScanLocalContent();
    // No tick is needed here, since ScanLocalContent installs its result before it returns.
    EXPECT_TRUE(W.ContentDb.Engines.empty());
    EXPECT_TRUE(LoggedPrefix("local scan: engines=0 maps="));
    EXPECT_FALSE(W.State.Battles[0].HasEngine);
    EXPECT_EQ(W.Battles.Rows.size(), 1u);
    EXPECT_TRUE(W.CachedBattleSideNamesValid);
    EXPECT_EQ(W.LocalScanGeneration, 0u);
    EXPECT_FALSE(Logged("local scan queued"));
}
