// The jobs panel without drawing: its number formats and refresh gate, and the rows it
// builds from real sources: the job system (held jobs, finished ones, callbacks), the file
// manager's transfer registry and the screen recorder behind the renderer. Runs on the window
// tests' core (recording renderer, no GL).
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../camera/camera_frames.h"
#include "camera/glcameraview.h"
#include "camera/v4l2_capture.h"
#include "clip_export_env.h"
#include "commander/divazaduvudops_plan.h"
#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_transfer.h"
#include "commander/divazaduvudtransfer.h"
#include "fake_camera.h"
#include "core/job_system.h"
#include "services/app_paths.h"
#include "../commander/sftp/sftp_fixture.h"
#include "temp_dir.h"
#include "video/frame_recorder.h"
#include "video/gljobspanel.h"
#include "video/jobs_window.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "window_env.h"

namespace jobs_panel_tests {

namespace {

using Row = GLJobsPanel::JobRow;

// The panel on its own clock, over the clip export tests' core (a private runtime folder, a
// job pool and the stand-in encoder at hand).
class JobsPanelFixture : public clip_export_test::ClipExportTest
{
protected:
    // The base builds the core first, then the panel's clock is swapped for Now. From here on the
    // panel's time moves only when a test moves it, so refreshes don't depend on how fast the
    // machine runs.
    void SetUp() override
    {
        ClipExportTest::SetUp();
        Panel.SteadyNow = [this] { return Now; };
    }
    // The panel goes first, while the core is still whole. The pool pointer is cleared next
    // because most tests aim it at a JobSystem on their own stack, which has ended by the time
    // this runs.
    void TearDown() override
    {
        Panel.Destroy();
        Root.pJobSystem = nullptr;
        ClipExportTest::TearDown();
    }
    // The signal is connected after Panel.Init, whose refresh is immediate. Anything signalled by
    // that first refresh is therefore missing from Signalled, and tests start from an empty list.
    void Init()
    {
        ASSERT_TRUE(Panel.Init());
        Panel.SignalStatusChanged.connect([this](const std::string& Text) { Signalled.push_back(Text); });
    }
    // The gate's next poll, Ms later.
    void Poll(int Ms)
    {
        // The time must move before the call, since the gate reads it inside MouseProcessing.
        Now += std::chrono::milliseconds(Ms);
        Panel.MouseProcessing();
    }

    // Seeded once from the real clock so it is a plausible time point, then advanced by hand.
    GLJobsPanel::Clock::time_point Now = GLJobsPanel::Clock::now();
    GLJobsPanel Panel{9};
    std::vector<std::string> Signalled;
};

// Jobs that wait for one release.
struct JobsPanelLatch
{
    // Release must stay declared above Released: members are initialised in declaration order, and
    // the future is taken from the promise. It is shared because several jobs wait on the same
    // release.
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    std::atomic<int> Started{0};
    bool bReleased = false;

    // The job keeps a pointer to this latch, so the latch has to outlive every job made from it.
    // Started is raised before the wait, so Started == 4 means four workers are inside held jobs.
    std::function<void()> Job()
    {
        return [this] {
            ++Started;
            Released.wait();
        };
    }
    // Setting a promise twice throws, so bReleased lets a test open the latch itself and the
    // destructor call this again.
    void Open()
    {
        if (!bReleased)
            Release.set_value();
        bReleased = true;
    }
    // A failed ASSERT leaves the test early without reaching Open. The tests declare the latch
    // after their JobSystem, so it is destroyed first and releases the workers before the pool
    // goes down.
    ~JobsPanelLatch() { Open(); }
};

// Polls for up to 6000 x 5 ms, about 30 seconds. Done is asked once more for the result, even
// after it was true in the loop, so pass only conditions that stay true once reached.
bool JobsPanelWait(const std::function<bool()>& Done)
{
    for (int I = 0; I < 6000 && !Done(); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Done();
}

// TEST_F takes the suite name from the class, so two empty classes give the format tests and the
// row tests separate names over one fixture.
class jobs_panel_format : public JobsPanelFixture
{
};
class jobs_panel_rows : public JobsPanelFixture
{
};

} // namespace

TEST_F(jobs_panel_format, NumbersAndNames)
{
    const double Inf = std::numeric_limits<double>::infinity(), NaN = std::numeric_limits<double>::quiet_NaN();
    // The unit is chosen before rounding: 999.6 is under 1000 and stays in milliseconds although
    // it prints as 1000, and 59999 is under a minute and prints as 60.00 s. Halves round up (0.5
    // gives 1 ms), negatives become 0, and values that are not finite give dashes.
    const std::pair<double, const char*> Times[] = {
        {250, "250 ms"},     {999.6, "1000 ms"},  {1000, "1.00 s"},  {1500, "1.50 s"}, {59999, "60.00 s"},
        {60000, "1.0 min"},  {150000, "2.5 min"}, {-5, "0 ms"},      {0.5, "1 ms"},    {Inf, "--"},
        {-Inf, "--"},        {NaN, "--"},
    };
    for (const auto& [Ms, Text] : Times)
        EXPECT_EQ(GLJobsPanel::FormatMilliseconds(Ms), Text) << Ms;
    // Fractions are clamped to 0..1 and then rounded: 0.125 is 12.5 and reads 13%, 0.005 is 0.5
    // and reads 1%. Infinity is not clamped to 100% but gives dashes like NaN.
    const std::pair<double, const char*> Percents[] = {
        {-0.2, "0%"}, {1.7, "100%"}, {0.125, "13%"}, {0.42, "42%"}, {0.005, "1%"}, {NaN, "--"}, {Inf, "--"},
    };
    for (const auto& [Value, Text] : Percents)
        EXPECT_EQ(GLJobsPanel::FormatPercent(Value), Text) << Value;
    // The name is what follows the last slash. A path that ends in a slash has nothing there and
    // comes back whole.
    const std::pair<const char*, const char*> Names[] = {
        {"", ""}, {"/dev/video0", "video0"}, {"clip.mp4", "clip.mp4"}, {"/videos/", "/videos/"}, {"a/b/c.mkv", "c.mkv"},
    };
    for (const auto& [Path, Name] : Names)
        EXPECT_EQ(GLJobsPanel::BaseNameFromPath(Path), Name) << Path;
}

TEST_F(jobs_panel_format, TheGateRefreshesAtMostEvery160Ms)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    Init();
    const std::uint64_t First = Panel.GetRowsRevision();
    // Each step changes the source; only a refresh shows it.
    Jobs.EnqueueMainThread([] {});
    // The polls fall 100, 159 and 160 ms after Init's refresh. Only the last one refreshes, which
    // shows that 160 itself is enough and that a poll turned away does not restart the wait.
    Poll(100);
    EXPECT_EQ(Panel.GetRowsRevision(), First);
    Poll(59);
    EXPECT_EQ(Panel.GetRowsRevision(), First);
    Poll(1);
    // Exactly one step up: the two polls held back left no extra revision behind.
    EXPECT_EQ(Panel.GetRowsRevision(), First + 1);
    EXPECT_EQ(Panel.GetRows()[0].State, "Active");
    // A forced refresh (a new Init) does not wait.
    Jobs.RunMainThreadCallbacks();
    Panel.Destroy();
    // One millisecond is far inside the gate, so the Idle row below can only come from Init's own
    // refresh.
    Now += std::chrono::milliseconds(1);
    ASSERT_TRUE(Panel.Init());
    EXPECT_EQ(Panel.GetRows()[0].State, "Idle");
    Jobs.Stop();
}

TEST_F(jobs_panel_rows, WithoutACoreOnlyTheIdleRow)
{
    // With no application on the root the panel has no sources to ask, and falls back to its
    // single placeholder row.
    Root.pTarvik = nullptr;
    Init();
    ASSERT_EQ(Panel.GetRows().size(), 1u);
    EXPECT_EQ(Panel.GetRows()[0], (Row{"System", "Jobs", "Idle", "-", "No active jobs."}));
    EXPECT_EQ(Panel.GetStatusText(), "Idle.");
    EXPECT_STREQ(Panel.GetStateType(), "jobs_panel");
    // The children's ids follow from the panel's own id: panel 9 numbers them from 9000 upwards.
    const std::pair<GLChildWindow*, std::uint64_t> Ids[] = {
        {Panel.pHeaderLabel, 9000}, {Panel.pSummaryLabel, 9001}, {Panel.pTable, 9002}, {Panel.pTableScroll, 9003},
        {Panel.pTableHScroll, 9004}, {Panel.pStatusLabel, 9005}, {Panel.pHintLabel, 9006},
    };
    for (const auto& [Widget, Id] : Ids)
        EXPECT_EQ(Widget->ChildWindowID, Id);
    EXPECT_FALSE(Panel.pHintLabel->bVisible);
    EXPECT_EQ(*Panel.pTableModel->HeaderAt(3), "Progress/Time");
    // The table model mirrors the rows: the placeholder is its one row, and column 4 holds the
    // Detail text.
    ASSERT_EQ(Panel.pTableModel->RowCount(), 1);
    EXPECT_EQ(*Panel.pTableModel->CellAt(0, 4), "No active jobs.");
    // Put back because the fixture's teardown runs next on the same Root.
    Root.pTarvik = &App;
}

TEST_F(jobs_panel_rows, TheJobSystemsSummaryWorkersQueueAndRecentJobs)
{
    JobSystem Jobs(4);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    Init();
    ASSERT_EQ(Panel.GetRows().size(), 1u);
    EXPECT_EQ(Panel.GetRows()[0],
              (Row{"System", "JobSystem", "Idle", "0%", "4 workers | queued 0 | callbacks 0 | completed 0 | failed 0"}));
    EXPECT_EQ(Panel.GetStatusText(), "Idle.");

    // Four held jobs occupy the workers; a fifth waits in the queue.
    JobsPanelLatch Latch;
    for (int I = 0; I < 4; ++I)
        ASSERT_TRUE(Jobs.Enqueue(Latch.Job(), "held"));
    // Enqueue returns before a worker has picked the job up. Without this wait the fifth job could
    // be queued beside held ones, and the counts below would vary.
    ASSERT_TRUE(JobsPanelWait([&] { return Latch.Started.load() == 4; }));
    ASSERT_TRUE(Jobs.Enqueue([] {}, "waiting"));
    Poll(160);
    const std::vector<Row>& Held = Panel.GetRows();
    // One summary row, four workers and one queued job.
    ASSERT_EQ(Held.size(), 6u);
    EXPECT_EQ(Held[0].State, "Active");
    // Only the first 30 characters are compared, which covers the worker and queue counts and
    // stops inside the word callbacks.
    EXPECT_EQ(Held[0].Detail.substr(0, 30), "4 workers | queued 1 | callbac");
    std::vector<std::string> Workers;
    for (std::size_t I = 1; I <= 4; ++I) {
        Workers.push_back(Held[I].Source);
        EXPECT_EQ(Held[I].Job, "held");
        EXPECT_EQ(Held[I].State, "Running");
        EXPECT_EQ(Held[I].Detail.rfind("id ", 0), 0u);
    }
    // Which worker takes which job is up to the threads, so the names are sorted before comparing.
    std::sort(Workers.begin(), Workers.end());
    EXPECT_EQ(Workers, (std::vector<std::string>{"Worker 0", "Worker 1", "Worker 2", "Worker 3"}));
    EXPECT_EQ(Held[5].Source, "Queue");
    EXPECT_EQ(Held[5].Job, "waiting");
    EXPECT_EQ(Held[5].State, "Queued");
    EXPECT_EQ(Panel.GetStatusText(), "5 active jobs.") << "four running and one queued; the summary line is none";

    // Twelve finished jobs: eight of them shown, newest first; none runs.
    Latch.Open();
    for (int I = 0; I < 7; ++I)
        ASSERT_TRUE(Jobs.Enqueue([] {}, "quick"));
    // Four held jobs, the one that waited and seven quick ones make 12.
    ASSERT_TRUE(JobsPanelWait([&] { return Jobs.GetSnapshot().TotalCompleted == 12; }));
    Poll(160);
    const std::vector<Row>& Done = Panel.GetRows();
    // The summary row plus the eight recent jobs that are kept on show, out of 12.
    ASSERT_EQ(Done.size(), 9u);
    EXPECT_EQ(Done[0].State, "Idle");
    EXPECT_EQ(Done[0].Detail, "4 workers | queued 0 | callbacks 0 | completed 12 | failed 0");
    for (std::size_t I = 1; I < Done.size(); ++I) {
        EXPECT_EQ(Done[I].Source, "Recent");
        EXPECT_EQ(Done[I].State, "Done");
        EXPECT_NE(Done[I].Detail.find(" | worker "), std::string::npos) << Done[I].Detail;
    }
    EXPECT_EQ(Panel.GetStatusText(), "Idle.");
    Jobs.Stop();
}

TEST_F(jobs_panel_rows, FailedJobsAndAPendingCallback)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    // The exception ends the job, not the worker: the pool catches it and counts the job as
    // failed, not as completed.
    ASSERT_TRUE(Jobs.Enqueue([] { throw std::runtime_error("no space"); }, "thumbnail"));
    ASSERT_TRUE(JobsPanelWait([&] { return Jobs.GetSnapshot().TotalFailed == 1; }));
    // Init comes after the failure on purpose: its immediate refresh already shows the result, so
    // no poll is needed.
    Init();
    ASSERT_EQ(Panel.GetRows().size(), 2u);
    EXPECT_EQ(Panel.GetRows()[0].Detail, "1 workers | queued 0 | callbacks 0 | completed 0 | failed 1");
    EXPECT_EQ(Panel.GetRows()[1].Job, "thumbnail");
    EXPECT_EQ(Panel.GetRows()[1].State, "Failed");
    EXPECT_EQ(Panel.GetStatusText(), "Idle.") << "a failed job runs no more";
    Jobs.Stop();

    // A snapshot with nothing but one callback: the summary row reads active, no job runs.
    JobSystem Fresh(2);
    // This second pool is never started; a main-thread callback can be queued without workers. The
    // failed job belonged to the first pool's record, so its row disappears with the switch.
    Root.pJobSystem = &Fresh;
    Fresh.EnqueueMainThread([] {});
    Poll(160);
    ASSERT_EQ(Panel.GetRows().size(), 1u);
    EXPECT_EQ(Panel.GetRows()[0].State, "Active");
    EXPECT_EQ(Panel.GetStatusText(), "Idle.");
    Fresh.RunMainThreadCallbacks();
}

TEST_F(jobs_panel_rows, ATransferJobsStringsAreShownAsTheyAre)
{
    Init();
    const auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 3, "Left");
    // Three files and 3000 bytes in total, of which 500 are reported done below.
    Job->SetTotals(3, 3000);
    Job->SetCurrentPath("/home/user/a.bin", 1000);
    Job->AddBytesDone(500);
    RegisterDIVazaduvudTransferJob(Job);
    // The job's own texts, read around the refresh (its rate may move on meanwhile).
    const auto AsRow = [](const DIVazaduvudTransferJobSnapshot& S) {
        return Row{S.Source, S.Job, S.State, S.Progress, S.Detail};
    };
    const Row Before = AsRow(Job->MakeJobSnapshot());
    Poll(160);
    const Row After = AsRow(Job->MakeJobSnapshot());
    // No pool is set in this test, so there is no summary row and the transfer stands alone.
    ASSERT_EQ(Panel.GetRows().size(), 1u);
    EXPECT_TRUE(Panel.GetRows()[0] == Before || Panel.GetRows()[0] == After) << Panel.GetRows()[0].Detail;
    EXPECT_EQ(Panel.GetStatusText(), "1 active job.");
    // A finished transfer leaves the list.
    Job->FinishCanceled("stopped");
    Poll(160);
    EXPECT_EQ(Panel.GetRows()[0].Detail, "No active jobs.");
}

// The pool's own record of a file manager copy says how it ended. A copy the user stopped
// once read "Done", local and SFTP alike; now "Cancelled", and one that failed "Failed".
TEST_F(jobs_panel_rows, ACancelledCopyReadsCancelledAndAFailedOneFailed)
{
    sftp_test::RegisteredSshd Server;
    std::string Error;
    ASSERT_TRUE(Server.Start(Error)) << Error;
    const DIVazaduvudRemoteConnectionInfo& Info = Server.Info;
    tarvik_test::TempDir Files("tarvik-jobs-copies");
    const std::string Big = Files / "big.bin";
    // 96 MiB, large enough that a copy is still under way when the cancel arrives.
    tarvik_test::WritePatternFile(Big, 96u << 20, 7);
    const std::vector<DIVazaduvudOperationEntry> Entries = {{"big.bin", Big, false}};

    // One worker for each of the three transfers, so none has to wait for another to end.
    JobSystem Jobs(3);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    Init();
    // A local copy and an upload, each cancelled as soon as it started.
    DIVazaduvudTransferPlan Plan;
    ASSERT_TRUE(DIVazaduvudBuildTransferPlan(Entries, Files / "out/", Files.Path(), false,
                                             DIVazaduvudTransferConflictPolicy::Ask, Plan, Error))
        << Error;
    const auto Local = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
    ASSERT_TRUE(DIVazaduvudStartTransferJob(Local, std::move(Plan)));
    Local->RequestCancel();
    // The work runs on a pool thread after this lambda has returned, so the job, the entries and
    // the target are captured by value. EXPECT is used because ASSERT returns nothing and cannot
    // stand in a lambda that returns the job.
    const auto StartUpload = [&](const std::string& Target) {
        const auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
        EXPECT_TRUE(DIVazaduvudStartTransferWork(Job, false, [Job, Entries, Target] {
            RunDIVazaduvudRemoteTransferJob(Job, Entries, Target, false, DIVazaduvudTransferConflictPolicy::Ask);
        }));
        return Job;
    };
    const auto Upload = StartUpload(Info.RootPath);
    Upload->RequestCancel();
    // An upload to a connection nobody registered fails.
    const auto Refused = StartUpload("sftp://nobody@127.0.0.1:1/x");
    ASSERT_TRUE(JobsPanelWait([&] { return Local->IsFinished() && Upload->IsFinished() && Refused->IsFinished(); }));
    // IsFinished is the transfer's own flag, set from inside the pool's job. The pool writes its
    // record only after that job returns, so the test waits for the pool's counts as well.
    ASSERT_TRUE(JobsPanelWait([&] {
        const JobSnapshot S = Jobs.GetSnapshot();
        return S.TotalCompleted + S.TotalFailed == 3 && S.ActiveJobs.empty();
    }));
    EXPECT_EQ(Local->Stage.load(), DIVazaduvudTransferStage::Canceled);
    EXPECT_EQ(Upload->Stage.load(), DIVazaduvudTransferStage::Canceled);
    Poll(160);
    // The three end in no fixed order, so their states are compared as a multiset.
    std::multiset<std::string> States;
    for (const Row& R : Panel.GetRows())
        if (R.Source == "Recent" && R.Job == "commander copy")
            States.insert(R.State);
    EXPECT_EQ(States, (std::multiset<std::string>{"Cancelled", "Cancelled", "Failed"}));
    // A cancelled job still counts as completed in the summary, hence completed 2 beside failed 1;
    // only its own row tells it apart.
    EXPECT_EQ(Panel.GetRows()[0].Detail, "3 workers | queued 0 | callbacks 0 | completed 2 | failed 1");
    EXPECT_EQ(Panel.GetStatusText(), "Idle.") << "a cancelled job runs no more";
    // The cancelled local copy leaves no partial file under the target name.
    EXPECT_FALSE(std::filesystem::exists(Files / "out/big.bin"));
    Jobs.Stop();
}

TEST_F(jobs_panel_rows, TheScreenRecordingWithItsAudioPiece)
{
    FrameRecorder Recorder;
    Rend.pRecorder = &Recorder;
    Init();
    struct Case
    {
        FrameRecorder::AudioSourceMode Mode;
        std::string Detail;
    };
    const Case Cases[] = {
        {FrameRecorder::AudioSourceMode::Deck, "capture00000.mkv | 30 fps | AUD DECK"},
        {FrameRecorder::AudioSourceMode::None, "capture00001.mkv | 24 fps"},
    };
    // The first recording runs at 30; the end of the loop sets 24 for the second. The file number
    // rises with each start, which gives capture00000 and then capture00001.
    double Fps = 30.0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Detail);
        Recorder.SetAudioSourceMode(C.Mode);
        ASSERT_TRUE(Recorder.Start(Fps, 60, 64, 48, nullptr)) << Recorder.GetStatusSnapshot().LastError;
        Poll(160);
        ASSERT_EQ(Panel.GetRows().size(), 1u);
        EXPECT_EQ(Panel.GetRows()[0], (Row{"Screen", "App Recorder", "Recording", "Live", C.Detail}));
        EXPECT_EQ(Panel.GetStatusText(), "1 active job.");
        Recorder.Stop();
        Fps = 24.0;
    }
    Poll(160);
    EXPECT_EQ(Panel.GetStatusText(), "Idle.");
    // Recorder lives on this test's stack while the renderer belongs to the fixture, so the
    // pointer is cleared before the recorder ends.
    Rend.pRecorder = nullptr;
}

TEST_F(jobs_panel_rows, ACameraRecordingShowsUnderAVisibleWindowOnly)
{
    tarvik_test::FakeCamera Fake;
    Fake.AddNode("/dev/video0", camera_test::Streaming({camera_test::MakeFrame(Scratch, "yuyv", "320x240")}));
    const auto Capture = std::make_shared<V4L2Capture>();
    std::string Error;
    ASSERT_TRUE(Capture->Start("/dev/video0", camera_test::Mode(V4L2_PIX_FMT_YUYV, 320, 240), &Error)) << Error;
    bool bStarted = false;
    V4L2Capture::RecordingStatus Started;
    // A toggle: this call starts the recording, and the same call at the end of the test stops it.
    ASSERT_TRUE(Capture->ToggleRecording(bStarted, Started, &Error)) << Error;

    GLWindow* Window = App.EmplaceWindow<GLWindow>(5, 5);
    // The view sits two levels below the window, so the panel has to walk down through the
    // children to find it.
    auto* Holder = Window->EmplaceChild<GLPanel>(1, 1);
    auto* View = Holder->EmplaceChild<GLCameraView>(1, 1);
    View->SetCapture(Capture);
    Init();
    const Row Recording{"video0", "Capture Recorder", "Recording", "Live", "cameracapture00000.mkv | 30 fps"};
    ASSERT_EQ(Panel.GetRows().size(), 1u);
    EXPECT_EQ(Panel.GetRows()[0], Recording);
    // Hidden under an invisible panel, or in an inactive window: not listed.
    Holder->bVisible = false;
    Poll(160);
    EXPECT_EQ(Panel.GetRows()[0].Detail, "No active jobs.");
    // The holder is shown again before the window is made inactive, so each check has a single
    // cause.
    Holder->bVisible = true;
    Window->bActive = false;
    Poll(160);
    EXPECT_EQ(Panel.GetRows()[0].Detail, "No active jobs.");
    Window->bActive = true;
    Poll(160);
    // The same row returns because the recording ran all along; only its listing was held back.
    EXPECT_EQ(Panel.GetRows()[0], Recording);

    ASSERT_TRUE(Capture->ToggleRecording(bStarted, Started, &Error)) << Error;
    Capture->Stop();
}

TEST_F(jobs_panel_rows, AClipExportHeldByTheEncoderShowsItsMessage)
{
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    InstallFake({0, true, {}, false, true});
    GLWindow* Window = App.EmplaceWindow<GLWindow>(6, 6);
    auto* Clips = Window->EmplaceChild<GLClipControlPanel>(1, 7);
    LoadClip(*Clips, "Take", MakeSource("videos/a.mp4"), 1.0, 3.0);
    Clips->ExportSelectedClip();
    // Waits until the encoder has begun, since an export still in the queue would show a queued
    // row instead of a worker's.
    ASSERT_TRUE(deck_test::WaitUntil([&] { return StartedCount() == 1; }));
    Init();
    const std::vector<Row>& Rows = Panel.GetRows();
    // The summary, the worker that runs the export, and the clip list's own row for it.
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[1].Source.rfind("Worker ", 0), 0u);
    EXPECT_EQ(Rows[1].Job, "clip export");
    EXPECT_EQ(Rows[2], (Row{"Clip List", "Export", "Running", "--", "Exporting Take to clip_00000_Take.mkv..."}));
    EXPECT_EQ(Panel.GetStatusText(), "1 active job.") << "the export's row and its worker's row are one job";
    // The Jobs window says the same in its status bar.
    auto* JobsWin = App.EmplaceWindow<JobsWindow>(8, 8);
    JobsWin->BackgroundTick();
    EXPECT_EQ(JobsWin->sStatusBarText, "1 active job.");
    OpenGate();
    ASSERT_TRUE(FinishJobs(1));
    // The clip list gets its tick before the panel polls, so the panel looks at a list that has
    // had its turn since the job ended.
    Clips->MouseProcessing();
    Poll(160);
    for (const Row& R : Panel.GetRows())
        EXPECT_NE(R.Source, "Clip List");
}

TEST_F(jobs_panel_rows, AnUnchangedRefreshLeavesTheModelAndTheSignalAlone)
{
    // Not started yet, so no worker can change the snapshot between the polls.
    JobSystem Jobs(2);
    Root.pJobSystem = &Jobs;
    Init();
    ASSERT_EQ(Signalled.size(), 0u);
    // A mark in the model that a rewrite would wipe out.
    GLTableModel::RowList Marked = Panel.pTableModel->GetRows();
    // The mark goes into the table model only. The panel's own rows stay as they were, so the next
    // refresh finds no difference and has no reason to write the model.
    Marked[0][4] = "marked";
    Panel.pTableModel->SetRows(Marked);
    const std::uint64_t Revision = Panel.GetRowsRevision();
    Poll(160);
    Poll(160);
    EXPECT_EQ(Panel.GetRowsRevision(), Revision);
    EXPECT_EQ(*Panel.pTableModel->CellAt(0, 4), "marked");
    EXPECT_TRUE(Signalled.empty());
    // A change rewrites it; the summary, still "Idle.", is not signalled again.
    Jobs.EnqueueMainThread([] {});
    Poll(160);
    EXPECT_EQ(*Panel.pTableModel->CellAt(0, 2), "Active");
    EXPECT_NE(*Panel.pTableModel->CellAt(0, 4), "marked");
    EXPECT_TRUE(Signalled.empty());
    Jobs.RunMainThreadCallbacks();
    // A job that starts and ends: each new summary is signalled once.
    ASSERT_TRUE(Jobs.Start());
    JobsPanelLatch Latch;
    ASSERT_TRUE(Jobs.Enqueue(Latch.Job(), "held"));
    ASSERT_TRUE(JobsPanelWait([&] { return Latch.Started.load() == 1; }));
    Poll(160);
    // A second poll with the job still held: the summary is the same, so the list below must still
    // have one entry.
    Poll(160);
    EXPECT_EQ(Signalled, std::vector<std::string>{"1 active job."});
    Latch.Open();
    ASSERT_TRUE(JobsPanelWait([&] { return Jobs.GetSnapshot().TotalCompleted == 1; }));
    Poll(160);
    // The change back to idle is signalled too, because the last summary sent was the one for the
    // running job.
    EXPECT_EQ(Signalled, (std::vector<std::string>{"1 active job.", "Idle."}));
    Jobs.Stop();
}

} // namespace jobs_panel_tests
