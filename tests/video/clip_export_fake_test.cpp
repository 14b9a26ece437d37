// The clip export against a scripted stand-in for ffmpeg (TARVIK_FFMPEG_BIN): the exact
// arguments it gets, how its exit status, output and first error line become the result, the
// status line and the toasts, the log that exists only while it runs, an export on a worker
// of the job pool with a second click and the status the jobs panel reads, a panel closed
// while its export runs, two panels exporting the same clip at once, and the inline export
// where no pool runs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clip_export_env.h"
#include "core/tarvik.h"

namespace {

using clip_export_test::Contains;
using clip_export_test::FakeEncoder;
using clip_export_test::LoggedLine;
using clip_export_test::NamesIn;
using clip_export_test::Panel;
namespace fs = std::filesystem;

// Each test starts from the base fixture's fresh temp dir and its one panel, Clip. The checks are
// split between the click, ExportSelectedClip, and the following frame, played by MouseProcessing,
// because the start line and the result are reported in different steps.
class clip_export_fake : public clip_export_test::ClipExportTest
{
protected:
    // One toast of the clip export, taken from the application.
    void ExpectToast(Tarvik::NotificationType Type, const std::string& Text, int DurationMs)
    {
        // Taking also empties the application's list, so a second call within a test sees just the
        // toasts added since. The loops below rely on this to find exactly one toast per round.
        const std::vector<Tarvik::Notification> Toasts = App.TakeNotifications();
        // A failed ASSERT leaves this helper but not the calling test; it guards the Toasts[0]
        // reads that follow.
        ASSERT_EQ(Toasts.size(), 1u) << Text;
        EXPECT_EQ(Toasts[0].Type, Type) << Text;
        EXPECT_EQ(Toasts[0].Title, "Clip Export");
        EXPECT_EQ(Toasts[0].Text, Text);
        EXPECT_EQ(Toasts[0].DurationMs, DurationMs) << Text;
    }
};

} // namespace

TEST_F(clip_export_fake, TheEncoderGetsOneArgumentPerOptionAndPath)
{
    InstallFake({});
    // The blank and the apostrophe would split or end a badly quoted shell word. The argument must
    // arrive unchanged, while the logged command spells the apostrophe by closing the quotes,
    // adding it in double quotes and reopening them.
    const std::string Source = MakeSource("videos/a b'c.mp4");
    // The encoder is given a start and a length, not an end: 20.25 - 12.5 = 7.75, printed with
    // three decimals as "7.750".
    LoadClip(*Clip, "Cut", Source, 12.5, 20.25);
    Clip->ExportSelectedClip();
    const std::vector<std::vector<std::string>> Runs = RecordedRuns();
    ASSERT_EQ(Runs.size(), 1u);
    const std::string Output = ClipsFolder() + "/clip_00000_Cut.mkv";
    EXPECT_EQ(Runs[0], (std::vector<std::string>{FakePath(), "-y", "-hide_banner", "-loglevel", "error", "-i",
                                                 "file:" + Source, "-ss", "12.500", "-t", "7.750", "-map", "0:v:0?",
                                                 "-map", "0:a?", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                                                 "18", "-pix_fmt", "yuv420p", "-c:a", "copy", "file:" + Output}));
    // The log shows the command as a shell would read it.
    EXPECT_TRUE(LoggedLine("'file:" + Scratch / "videos/a b'\"'\"'c.mp4'"));
    // The log is attached by a shell redirection, which is why it is missing from the argument
    // list above.
    EXPECT_TRUE(LoggedLine("2> '" + TempFolder() + "/clip-export.log'"));
    EXPECT_EQ(tarvik_test::ReadFile(Output), "encoded");
}

TEST_F(clip_export_fake, ExitStatusOutputAndFirstLogLineMakeTheResult)
{
    const std::string Source = MakeSource("videos/a.mp4");
    // The order of the cases matters, because the clips folder is kept between them: the first
    // leaves clip_00000, so the second must expect clip_00001. The failure messages carry no
    // number and do not depend on it.
    const struct
    {
        const char* What;
        // Filled by position: exit status, whether output is written, the error lines, whether the
        // output is named in the log, and the gate.
        FakeEncoder Fake;
        bool bSuccess;
        std::string Message;
        bool bFileStays;
    } Cases[] = {
        {"written", {0, true, {}, false, false}, true, "Exported clip_00000_Take.mkv", true},
        {"warnings do not matter on success", {0, true, {"deprecated pixel format"}, false, false}, true,
         "Exported clip_00001_Take.mkv", true},
        {"status 0 without output", {0, false, {"  nothing to write \t"}, false, false}, false,
         "Clip export failed: nothing to write", false},
        {"status 0, no output, silent", {0, false, {}, false, false}, false, "Clip export failed.", false},
        {"a failure with a partly written file", {1, true, {"Conversion failed!", "later"}, false, false}, false,
         "Clip export failed: Conversion failed!", true},
        {"a blank first line", {3, false, {"", "the reason on line two"}, false, false}, false,
         "Clip export failed.", false},
        {"status 137", {137, false, {"Killed"}, false, false}, false, "Clip export failed: Killed", false},
    };
    // A success needs both status 0 and a file with content. On failure the first log line,
    // trimmed, becomes the reason; if it is blank, later lines are not searched and the message
    // ends without one.
    for (const auto& C : Cases) {
        InstallFake(C.Fake);
        LoadClip(*Clip, "Take", Source, 1.0, 3.0);
        // In the first round the clips folder does not exist yet, which NamesIn reports as an
        // empty list, so the count starts from 0.
        const std::vector<std::string> Before = NamesIn(ClipsFolder());
        Clip->ExportSelectedClip();
        // Inline: the result waits for the next frame.
        const std::vector<std::string> Started = TakeReports();
        // Just the start line has been reported. Its prefix alone is compared because the clip
        // number differs from case to case.
        ASSERT_EQ(Started.size(), 1u) << C.What;
        EXPECT_TRUE(Started[0].rfind("Exporting Take to clip_", 0) == 0) << Started[0];
        EXPECT_TRUE(App.TakeNotifications().empty()) << C.What;
        const Panel::ExportStatus Pending = Clip->GetExportStatus();
        EXPECT_FALSE(Pending.bInProgress) << C.What;
        EXPECT_EQ(Pending.Message, C.Message);

        // This frame hands over the stored result: one status report and one toast.
        Clip->MouseProcessing();
        EXPECT_EQ(TakeReports(), (std::vector<std::string>{C.Message})) << C.What;
        EXPECT_EQ(Clip->GetStatusText(), C.Message);
        if (C.bSuccess)
            ExpectToast(Tarvik::NotificationInfo, C.Message, 2200);
        else
            ExpectToast(Tarvik::NotificationError, C.Message, 3200);
        // Shown once; the message stays for the jobs panel.
        Clip->MouseProcessing();
        EXPECT_TRUE(TakeReports().empty()) << C.What;
        EXPECT_EQ(Clip->GetExportStatus().Message, C.Message);

        // The log lives only while the encoder runs; a placeholder it never filled goes.
        EXPECT_TRUE(NamesIn(TempFolder()).empty()) << C.What;
        // The count grows by one only where the encoder wrote something, whatever its exit status.
        // After the fifth case three files exist, and the two silent-output failures after it
        // leave it at three.
        EXPECT_EQ(NamesIn(ClipsFolder()).size(), Before.size() + (C.bFileStays ? 1 : 0)) << C.What;
    }
}

TEST_F(clip_export_fake, RefusalsBeforeTheRunLeaveTheExportIdle)
{
    const std::string Source = MakeSource("videos/a.mp4");
    const std::string Folder = Scratch / "a-folder";
    fs::create_directories(Folder);
    InstallFake({});
    const struct
    {
        const char* What;
        std::string Setting;
        bool bRecordingsIsAFile;
        std::string Message;
    } Cases[] = {
        {"a setting naming a folder", Folder, false, "TARVIK_FFMPEG_BIN is not executable: " + Folder},
        {"a setting naming nothing", "  " + Scratch / "gone", false,
         "TARVIK_FFMPEG_BIN is not executable: " + Scratch / "gone"},
        {"no clips folder", "", true, "Could not create clip export path."},
    };
    for (const auto& C : Cases) {
        tarvik_test::ScopedEnv Setting("TARVIK_FFMPEG_BIN", C.Setting.empty() ? FakePath() : C.Setting);
        if (C.bRecordingsIsAFile) {
            // With a plain file named "recordings", the "clips" folder below it cannot be created.
            fs::remove_all(Scratch / "runtime/recordings");
            tarvik_test::WriteFile(Scratch / "runtime/recordings", "not a folder");
        }
        LoadClip(*Clip, "Take", Source, 1.0, 3.0);
        Clip->ExportSelectedClip();
        // The refusal is reported during the click itself and no "Exporting" line precedes it; the
        // frame further down has nothing to add.
        EXPECT_EQ(TakeReports(), (std::vector<std::string>{C.Message})) << C.What;
        const Panel::ExportStatus Status = Clip->GetExportStatus();
        EXPECT_FALSE(Status.bInProgress) << C.What;
        EXPECT_EQ(Status.Message, "") << C.What;
        Clip->MouseProcessing();
        EXPECT_TRUE(TakeReports().empty()) << C.What;
        EXPECT_TRUE(App.TakeNotifications().empty()) << C.What;
        // Records are never cleared between rounds, so this covers the earlier cases too.
        EXPECT_TRUE(RecordedRuns().empty()) << C.What;
        if (!C.bRecordingsIsAFile) {
            // The folder was made on the way; the name taken for the clip is given back.
            EXPECT_TRUE(fs::is_directory(ClipsFolder())) << C.What;
            EXPECT_TRUE(NamesIn(ClipsFolder()).empty()) << C.What;
        }
    }
}

TEST_F(clip_export_fake, WithoutATempFolderTheEncoderNeverRuns)
{
    InstallFake({0, true, {}, false, false});
    // The log's folder is missing, so the redirection of standard error has no place to go. Unlike
    // the refusals, this is found after the start was announced, so it ends as a failed export
    // with a toast.
    fs::remove_all(TempFolder());
    LoadClip(*Clip, "Take", MakeSource("videos/a.mp4"), 1.0, 3.0);
    Clip->ExportSelectedClip();
    Clip->MouseProcessing();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exporting Take to clip_00000_Take.mkv...", "Clip export failed."}));
    ExpectToast(Tarvik::NotificationError, "Clip export failed.", 3200);
    EXPECT_TRUE(RecordedRuns().empty());
    EXPECT_TRUE(NamesIn(ClipsFolder()).empty());
    // The export must not create the temp folder by itself.
    EXPECT_FALSE(fs::exists(TempFolder()));
}

TEST_F(clip_export_fake, OnAWorkerASecondClickIsRefusedAndTheStatusFollowsTheRun)
{
    ASSERT_TRUE(Jobs.Start());
    p->pJobSystem = &Jobs;
    // The gate holds the encoder until OpenGate, so the checks in between cannot race with the end
    // of the run.
    InstallFake({0, true, {}, false, true});
    LoadClip(*Clip, "Take", MakeSource("videos/a.mp4"), 1.0, 3.0);
    Clip->ExportSelectedClip();
    const std::string Exporting = "Exporting Take to clip_00000_Take.mkv...";
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Exporting}));
    ASSERT_TRUE(deck_test::WaitUntil([&] { return StartedCount() == 1; }));

    const JobSnapshot Running = Jobs.GetSnapshot();
    ASSERT_EQ(Running.ActiveJobs.size(), 1u);
    EXPECT_EQ(Running.ActiveJobs[0].Label, "clip export");
    Panel::ExportStatus Status = Clip->GetExportStatus();
    EXPECT_TRUE(Status.bInProgress);
    EXPECT_EQ(Status.Message, Exporting);
    // Its log exists while it runs.
    EXPECT_EQ(NamesIn(TempFolder()), (std::vector<std::string>{"clip-export.log"}));

    Clip->ExportSelectedClip();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Clip export already in progress."}));
    // A frame during the run must neither report nor raise a toast.
    Clip->MouseProcessing();
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_TRUE(App.TakeNotifications().empty());
    EXPECT_TRUE(Clip->GetExportStatus().bInProgress);

    OpenGate();
    // FinishJobs also runs the main-thread callbacks, which store the result in the panel; showing
    // it still takes a MouseProcessing call.
    ASSERT_TRUE(FinishJobs(1));
    // Stored, not shown yet.
    Status = Clip->GetExportStatus();
    EXPECT_FALSE(Status.bInProgress);
    EXPECT_EQ(Status.Message, "Exported clip_00000_Take.mkv");
    EXPECT_TRUE(TakeReports().empty());
    Clip->MouseProcessing();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exported clip_00000_Take.mkv"}));
    ExpectToast(Tarvik::NotificationInfo, "Exported clip_00000_Take.mkv", 2200);
    // One record proves that the refused click started no second encoder.
    EXPECT_EQ(RecordedRuns().size(), 1u);
    EXPECT_TRUE(NamesIn(TempFolder()).empty());

    // The next click starts afresh and empties the old message.
    fs::remove(FakeFolder() + "/go");
    // The "go" file was removed first, so this run stops at the gate again and its start message
    // can be read before any result replaces it.
    Clip->ExportSelectedClip();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exporting Take to clip_00001_Take.mkv..."}));
    EXPECT_EQ(Clip->GetExportStatus().Message, "Exporting Take to clip_00001_Take.mkv...");
    OpenGate();
    // The pool's count is a running total: one job from before plus this one.
    ASSERT_TRUE(FinishJobs(2));
    Clip->MouseProcessing();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exported clip_00001_Take.mkv"}));
}

TEST_F(clip_export_fake, APanelClosedWhileItsExportRunsHearsNothingOfIt)
{
    ASSERT_TRUE(Jobs.Start());
    p->pJobSystem = &Jobs;
    InstallFake({0, true, {}, false, true});
    const std::string Source = MakeSource("videos/a.mp4");
    // A result belongs to the panel's newest export only: a later generation drops it too.
    const struct
    {
        const char* What;
        bool bDestroy, bDelete, bNewerGeneration;
    } Cases[] = {
        {"Destroy, then deleted", true, true, false},
        {"deleted without Destroy", false, true, false},
        {"Destroy, the object kept", true, false, false},
        {"a newer generation", false, false, true},
    };
    // Counts the finished rounds, and with them the "started" markers, completed jobs and clip
    // files, none of which are cleared. In the third round it is 2, so the wait below is for the
    // third marker.
    std::uint64_t Finished = 0;
    for (const auto& C : Cases) {
        fs::remove(FakeFolder() + "/go");
        // Declared before the panel because the connected callback keeps a reference to it and the
        // panel must go first.
        std::vector<std::string> Heard;
        // Made here rather than with MakePanel, since the test itself decides when this panel is
        // destroyed and deleted.
        auto Closing = std::make_unique<Panel>(9);
        ASSERT_TRUE(Closing->Init());
        Closing->SignalStatusChanged.connect([&Heard](const std::string& Text) { Heard.push_back(Text); });
        LoadClip(*Closing, "Gone", Source, 1.0, 3.0);
        Closing->ExportSelectedClip();
        ASSERT_EQ(Heard.size(), 1u) << C.What;
        ASSERT_TRUE(deck_test::WaitUntil([&] { return StartedCount() == Finished + 1; })) << C.What;
        if (C.bDestroy)
            Closing->Destroy();
        else if (C.bDelete)
            Closing->GLPanel::Destroy(); // the widgets go, the export is left to the destructor
        // Stands in for a newer export: the running one still carries the old number, so its
        // completion no longer matches and stores nothing.
        if (C.bNewerGeneration)
            Closing->ExportGeneration.fetch_add(1);
        // The panel is deleted while the encoder still waits at the gate, so the completion run by
        // FinishJobs has to cope with a panel that is gone.
        if (C.bDelete)
            Closing.reset();

        OpenGate();
        ASSERT_TRUE(FinishJobs(++Finished)) << C.What;
        // True for the two cases that keep the object, where the result fields can be inspected
        // directly.
        if (Closing) {
            EXPECT_FALSE(Closing->bExportResultPending) << C.What;
            EXPECT_EQ(Closing->ExportResultMessage, "") << C.What;
            Closing->MouseProcessing();
            if (!C.bDestroy)
                Closing->Destroy();
            Closing.reset();
        }
        // The one entry is the start message from the click; nothing may follow it.
        EXPECT_EQ(Heard.size(), 1u) << C.What;
        EXPECT_TRUE(App.TakeNotifications().empty()) << C.What;
        // The run itself finished as usual: its file written, its log removed.
        EXPECT_EQ(NamesIn(ClipsFolder()).size(), Finished) << C.What;
        EXPECT_TRUE(NamesIn(TempFolder()).empty()) << C.What;
    }
    // Another panel is not disturbed by the orphans.
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_FALSE(Clip->GetExportStatus().bInProgress);
}

TEST_F(clip_export_fake, TwoPanelsExportingOneClipGetTwoFilesAndTwoLogs)
{
    // The fixture's pool has two workers, which this test needs: both runs must wait at the gate
    // together, and with a single worker the second marker would never appear.
    ASSERT_TRUE(Jobs.Start());
    p->pJobSystem = &Jobs;
    // Each run fails naming its own output, so each message shows whose log it read.
    InstallFake({1, true, {}, true, true});
    const std::string Source = MakeSource("videos/a.mp4");
    std::vector<std::string> OtherReports;
    Panel* Other = MakePanel(OtherReports);
    LoadClip(*Clip, "Same", Source, 1.0, 3.0);
    LoadClip(*Other, "Same", Source, 1.0, 3.0);
    Clip->ExportSelectedClip();
    Other->ExportSelectedClip();
    ASSERT_TRUE(deck_test::WaitUntil([&] { return StartedCount() == 2; }));
    // The names are sorted, and '-' comes before '.', so the numbered log is listed first.
    EXPECT_EQ(NamesIn(TempFolder()), (std::vector<std::string>{"clip-export-2.log", "clip-export.log"}));

    OpenGate();
    ASSERT_TRUE(FinishJobs(2));
    Clip->MouseProcessing();
    Other->MouseProcessing();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exporting Same to clip_00000_Same.mkv...",
                                                       "Clip export failed: failed " + ClipsFolder() +
                                                           "/clip_00000_Same.mkv"}));
    EXPECT_EQ(OtherReports, (std::vector<std::string>{"Exporting Same to clip_00001_Same.mkv...",
                                                      "Clip export failed: failed " + ClipsFolder() +
                                                          "/clip_00001_Same.mkv"}));
    // One toast per panel; ExpectToast does not fit here because it demands exactly one.
    EXPECT_EQ(App.TakeNotifications().size(), 2u);
    // What the failing runs wrote stays; the logs are gone.
    EXPECT_EQ(NamesIn(ClipsFolder()), (std::vector<std::string>{"clip_00000_Same.mkv", "clip_00001_Same.mkv"}));
    EXPECT_EQ(tarvik_test::ReadFile(ClipsFolder() + "/clip_00001_Same.mkv"), "encoded");
    EXPECT_TRUE(NamesIn(TempFolder()).empty());
}

TEST_F(clip_export_fake, WithoutARunningPoolTheExportRunsInline)
{
    InstallFake({});
    LoadClip(*Clip, "Take", MakeSource("videos/a.mp4"), 1.0, 3.0);
    JobSystem Stopped(1);
    const struct
    {
        const char* What;
        JobSystem* Pool;
    } Cases[] = {{"no pool", nullptr}, {"a pool not started", &Stopped}};
    // Successful files stay, so the first round expects clip_00000 and the second clip_00001.
    int Number = 0;
    for (const auto& C : Cases) {
        p->pJobSystem = C.Pool;
        Clip->ExportSelectedClip();
        // Done before the call returns; shown by the next frame.
        const std::string Done = "Exported clip_0000" + std::to_string(Number++) + "_Take.mkv";
        EXPECT_EQ(Clip->GetExportStatus().Message, Done) << C.What;
        EXPECT_FALSE(Clip->GetExportStatus().bInProgress) << C.What;
        EXPECT_EQ(TakeReports().size(), 1u) << C.What;
        Clip->MouseProcessing();
        EXPECT_EQ(TakeReports(), (std::vector<std::string>{Done})) << C.What;
        ExpectToast(Tarvik::NotificationInfo, Done, 2200);
    }
    // The pool that was never started completed nothing, so the export did not go through it.
    EXPECT_EQ(Stopped.GetSnapshot().TotalCompleted, 0u);
    // Stopped is a local of this test and ends before TearDown, so the application must let go of
    // its pointer here.
    p->pJobSystem = nullptr;
}
