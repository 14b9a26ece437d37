// The download manager with real workers against the loopback file server: the queue
// operations and their refusals, the job records and their progress, the 32-record cap, the
// event order, and a destructor that stops a stalled transfer.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download_fixture.h"
#include "spring/contentsyncmanager.h"

namespace {

namespace fs = std::filesystem;
using lobbybe_test::Manager;
using State = springlobby::DownloadManager::State;

// The fixture adds nothing of its own and gives the suite its name. GoogleTest builds a new
// fixture object for each TEST_F, so no object state passes from one test to the next.
class manager : public lobbybe_test::DownloadFixture
{
};

// Waits until the active record shows Progress (bounded).
bool ManagerTestWaitForProgress(const Manager& M, int Progress)
{
    // 6000 turns of 10 ms give up after about a minute, so a worker that never reports fails the
    // test instead of hanging it.
    for (int Turn = 0; Turn < 6000; ++Turn) {
        const auto Records = M.GetJobRecords();
        // The active record stands at the front. The emptiness test has to come first, because
        // front() on an empty vector is undefined.
        if (!Records.empty() && Records.front().Progress == Progress)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST_F(manager, ANewManagerIsIdleAndEmpty)
{
    // Neither a server nor a tool is set up here: construction and the getters must work without
    // them.
    Manager M;
    EXPECT_EQ(M.GetState(), State::Idle);
    EXPECT_TRUE(M.PollEvents().empty());
    EXPECT_TRUE(M.GetJobRecords().empty());
    EXPECT_TRUE(M.GetMapMirrorEntries().empty());
}

TEST_F(manager, QueueOperationsNameTheirJobsAndRefuseEmptySelections)
{
    Start();
    Allow({"curl"});
    const springlobby::Settings S = LobbySettings();
    springlobby::BattleInfo Battle;
    Battle.BattleID = 7;
    Battle.MissingItems = {"map: X"};
    Battle.MapName = "X";
    springlobby::BattleInfo Titled = Battle;
    // Titled differs from Battle in its title alone. The two sync cases below show that the record
    // takes the title when there is one and falls back to "battle 7" otherwise, while the answer
    // text names the battle by its id both times.
    Titled.Title = "Friday game";
    // Blanks and repeats are dropped before the job is named. The first list has four entries,
    // loses "" and the second a.sd7, and reads as 2 maps. Three times x.sd7 leaves one file, so
    // that job gets the kind and the text of a single download. A list of blanks alone is refused
    // just like an empty list.
    const struct
    {
        // The lambdas capture the settings and battles by reference, so those locals have to
        // outlive the loop that calls them.
        std::function<State(Manager&, std::string&)> Queue;
        State Answer;
        std::string Message;
        std::string Kind; // empty: no record
        std::string Name;
    } Cases[] = {
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownloads(S, {"a.sd7", "", "b.sd7", "a.sd7"}, Out); },
         State::Queued, "map download queued: 2 maps", "Map batch", "2 selected maps"},
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownloads(S, {"x.sd7", "x.sd7", "x.sd7"}, Out); },
         State::Queued, "map download queued: x.sd7", "Map download", "x.sd7"},
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownload(S, "y.sdz", Out); }, State::Queued,
         "map download queued: y.sdz", "Map download", "y.sdz"},
        {[&](Manager& M, std::string& Out) { return M.QueueMapIndexRefresh(S, Out); }, State::Queued,
         "map mirror refresh queued", "Map index", S.MapMirrorUrl},
        {[&](Manager& M, std::string& Out) { return M.QueueMissingContent(Battle, S, Out); }, State::Queued,
         "sync queued for battle 7", "Battle sync", "battle 7"},
        {[&](Manager& M, std::string& Out) { return M.QueueMissingContent(Titled, S, Out); }, State::Queued,
         "sync queued for battle 7", "Battle sync", "Friday game"},
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownloads(S, {"", ""}, Out); }, State::Failed,
         "map download blocked: no maps selected", "", ""},
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownloads(S, {}, Out); }, State::Failed,
         "map download blocked: no maps selected", "", ""},
        {[&](Manager& M, std::string& Out) { return M.QueueMapDownload(S, "", Out); }, State::Failed,
         "map download blocked: no map selected", "", ""},
    };
    for (const auto& Case : Cases) {
        // A new manager for each case, since the checks below expect the record id to be 1 and a
        // refused call to leave the state at Idle.
        Manager M;
        std::string Out;
        EXPECT_EQ(Case.Queue(M, Out), Case.Answer) << Case.Message;
        EXPECT_EQ(Out, Case.Message);
        const auto Records = M.GetJobRecords();
        // A refusal is told by the return value and the text alone: the call answers Failed, yet
        // the manager stays Idle and keeps no record.
        if (Case.Kind.empty()) {
            EXPECT_TRUE(Records.empty());
            EXPECT_EQ(M.GetState(), State::Idle);
            continue;
        }
        ASSERT_EQ(Records.size(), 1u);
        EXPECT_EQ(Records[0].Id, 1);
        EXPECT_EQ(Records[0].Kind, Case.Kind);
        EXPECT_EQ(Records[0].Name, Case.Name);
        EXPECT_EQ(Records[0].LogLines.front(), "queued " + Case.Kind + ": " + Case.Name);
        // The accepted job runs to its end before the manager goes out of scope, so no case ends
        // by cutting its worker short.
        lobbybe_test::WaitForJobEnd(M);
    }
}

TEST_F(manager, TheFirstRecordBeforeItsWorkerSpeaks)
{
    // No tool: the refresh fails at once, but the record made at acceptance reads as queued.
    Manager M;
    std::string Out;
    const springlobby::Settings S = LobbySettings();
    ASSERT_EQ(M.QueueMapIndexRefresh(S, Out), State::Queued);
    const auto Events = lobbybe_test::WaitForJobEnd(M);
    const auto Records = M.GetJobRecords();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].LogLines.front(), "queued Map index: " + S.MapMirrorUrl);
    // The record's log is its acceptance line followed by the messages of the polled events in
    // their order. The acceptance line is not itself an event, so it has to be put in front by
    // hand.
    std::vector<std::string> Expected = {"queued Map index: " + S.MapMirrorUrl};
    for (const std::string& Message : lobbybe_test::Messages(Events))
        Expected.push_back(Message);
    EXPECT_EQ(Records[0].LogLines, Expected);
    EXPECT_EQ(Records[0].Status, State::Failed);
    // -1 stands for no percentage: this job failed before it had reported one.
    EXPECT_EQ(Records[0].Progress, -1);
    EXPECT_EQ(M.GetState(), State::Failed);
}

TEST_F(manager, NothingMissingCompletesWithoutAJob)
{
    Manager M;
    std::string Out;
    // A default battle lists no missing items, so the call can answer at once.
    springlobby::BattleInfo Battle;
    EXPECT_EQ(M.QueueMissingContent(Battle, LobbySettings(), Out), State::Complete);
    EXPECT_EQ(Out, "All required content appears local.");
    // The state moves to Complete although no worker ran, no record was made and no event was
    // queued. State and records therefore can't be derived from one another.
    EXPECT_EQ(M.GetState(), State::Complete);
    EXPECT_TRUE(M.GetJobRecords().empty());
    EXPECT_TRUE(M.PollEvents().empty());
}

TEST_F(manager, ThirtyThreeJobsKeepTheNewestThirtyTwo)
{
    Manager M;
    const springlobby::Settings S = LobbySettings();
    for (int Job = 1; Job <= 33; ++Job) {
        std::string Out;
        ASSERT_EQ(M.QueueMapIndexRefresh(S, Out), State::Queued) << Job;
        // A busy manager also answers Queued, as the last test here shows, so the check above
        // would not notice a refused call. Without this wait some of the 33 jobs might never start
        // and the ids below would be wrong.
        lobbybe_test::WaitForJobEnd(M);
    }
    const auto Records = M.GetJobRecords();
    ASSERT_EQ(Records.size(), 32u);
    // Records run from newest to oldest. With 33 jobs and room for 32, id 1 is dropped and ids 33
    // down to 2 stay. Ids keep counting past the cap and are not reused.
    EXPECT_EQ(Records.front().Id, 33);
    EXPECT_EQ(Records.back().Id, 2);
}

TEST_F(manager, RecordsFollowTheirJobUntilItsFirstFinalEvent)
{
    // Two files, the first one missing: its failure freezes the record; the rest of the batch
    // reaches the queue only.
    Serve("b.sd7");
    Start();
    Allow({"curl"});
    Manager M;
    std::string Out;
    ASSERT_EQ(M.QueueMapDownloads(LobbySettings(), {"a.sd7", "b.sd7"}, Out), State::Queued);
    // The wait goes on past the first file's failure to the batch's own final event, which is what
    // makes the difference between record and queue visible below.
    const auto Events = lobbybe_test::WaitForJobEnd(M);
    const auto Records = M.GetJobRecords();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Status, State::Failed);
    // The progress stays at -1 even though b.sd7 is downloaded afterwards, because the record
    // stopped following the job at the failure of a.sd7.
    EXPECT_EQ(Records[0].Progress, -1);
    EXPECT_EQ(Records[0].Message, "map download failed: a.sd7");
    EXPECT_EQ(Records[0].LogLines.back(), "map download failed: a.sd7");
    EXPECT_EQ(Events.back().Message, "map download incomplete: 1/2 maps downloaded");
    // One of the two files arrived, so a rescan is asked for even though the batch as a whole
    // failed.
    EXPECT_TRUE(Events.back().RescanContent);

    // A whole success ends at 100 without a percentage in its final message.
    ASSERT_EQ(M.QueueMapDownload(LobbySettings(), "b.sd7", Out), State::Queued);
    const auto Second = lobbybe_test::WaitForJobEnd(M);
    const auto After = M.GetJobRecords();
    ASSERT_EQ(After.size(), 2u);
    // The new job stands in front with id 2, and the frozen record of the first job moves behind
    // it.
    EXPECT_EQ(After[0].Id, 2);
    EXPECT_EQ(After[0].Status, State::Complete);
    EXPECT_EQ(After[0].Progress, 100);
    EXPECT_EQ(After[0].Message, "map download complete: 1/1 maps; rescanning local content");
    EXPECT_EQ(M.GetState(), State::Complete);
}

TEST_F(manager, ABusyManagerRefusesAndItsDestructorStopsAStalledTransfer)
{
    Serve("slow.sd7", 4 * 1024 * 1024);
    tarvik_test::HttpFileServer::Options Behaviour;
    Behaviour.StallFiles = {"slow.sd7"};
    Start(Behaviour);
    Allow({"curl"});
    // The variable is set before the job is queued, because a child process takes its environment
    // when it is launched. The C++ literal passes a backslash and an r as two characters, not a
    // carriage return.
    Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("FAKE_CURL_PROGRESS", "45%%\\r"));
    {
        // The inner block ends the manager's life before the last check, so the listing is read
        // after the destructor has returned.
        Manager M;
        std::string Out;
        const springlobby::Settings S = LobbySettings();
        ASSERT_EQ(M.QueueMapDownload(S, "slow.sd7", Out), State::Queued);
        // A message with 45 % moves the active record to 45.
        ASSERT_TRUE(ManagerTestWaitForProgress(M, 45));
        // A refusal for being busy still answers Queued, and only the text tells it from an
        // acceptance. The empty battle would otherwise answer Complete, as nothing is missing, so
        // this case also shows that the busy check comes before the look at missing items.
        const struct
        {
            std::function<State(std::string&)> Queue;
            std::string Busy;
        } Refusals[] = {
            {[&](std::string& Text) { return M.QueueMapIndexRefresh(S, Text); }, "download manager busy"},
            {[&](std::string& Text) { return M.QueueMapDownloads(S, {"other.sd7"}, Text); }, "download manager busy"},
            {[&](std::string& Text) { return M.QueueMissingContent(springlobby::BattleInfo{}, S, Text); },
             "sync already running"},
        };
        for (const auto& Refusal : Refusals) {
            std::string Text;
            EXPECT_EQ(Refusal.Queue(Text), State::Queued);
            EXPECT_EQ(Text, Refusal.Busy);
        }
        // The three refused calls left no record behind.
        EXPECT_EQ(M.GetJobRecords().size(), 1u);
        // The transfer has begun under its partial name.
        for (int Turn = 0; Turn < 6000 && !fs::exists(MapsDir() + "/slow.sd7.part"); ++Turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The partial file must be seen while the manager is alive. Without this the empty listing
        // at the end would also pass for a transfer that never started.
        ASSERT_TRUE(fs::exists(MapsDir() + "/slow.sd7.part"));
    }
    // The worker ran to its end: the cut transfer's partial file is gone, nothing arrived.
    EXPECT_EQ(MapsListing(), std::vector<std::string>{});
}
