// Starting and stopping screen recordings: the start text, its type and log line, refusals,
// rates, set-up failures, and the names and display paths of the files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sdl_compat_audio.h"
#include "screenrec_rig.h"
#include "temp_dir.h"
#include "services/numbered_file.h"
#include "video/glvideopane.h"

using namespace screenrec_test;

namespace {

// The separator goes in front of each line but the first, so the text has no newline at its end;
// an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += (Text.empty() ? "" : "\n") + Line;
    return Text;
}

} // namespace

// Each case runs one whole recording and compares what the user sees with what the file holds: the
// start notification, the status, the log line, the stop notification and then the streams found
// by the probe.
TEST(screenrec_start, TheStartTextNamesFileRateAndAudio)
{
    // Env puts the runtime folder inside the project root, so the display path starts at
    // "runtime".
    const std::string Name = "capture00000.mkv", Shown = "runtime/recordings/capture00000.mkv";
    struct Case
    {
        const char* What;
        Mode Configured;
        // False leaves out only the PCM hook. The stop hook is installed in each case, which the
        // last check on D.Stops relies on.
        bool bPcmHook;
        // Both rates are first held to 1 to 1000, then the request is held to the source. A
        // request of 5000 at 60 becomes 1000, then 60, and the text says "Clamped from 1000". A
        // request of 0 becomes 1 without that line, since the source did not limit it.
        double Requested, SourceRate;
        std::vector<std::string> Lines; // after the name and the display path
        // A warning when the source rate lowered the request or when the chosen audio is known at
        // the start to be off; otherwise plain information. Mode::None is no warning, as no audio
        // was asked for.
        Tarvik::NotificationType Type;
        bool bAudioStream;
    } Cases[] = {
        {"deck with its feed, limited by the source", Mode::Deck, true, 60, 30, {"CAP 30", "Clamped from 60", "AUD DECK"},
         Tarvik::NotificationWarning, true},
        {"deck with its feed", Mode::Deck, true, 30, 60, {"CAP 30", "AUD DECK"}, Tarvik::NotificationInfo, true},
        {"no audio", Mode::None, false, 30, 60, {"CAP 30"}, Tarvik::NotificationInfo, false},
        {"deck without its feed", Mode::Deck, false, 30, 60, {"CAP 30", "AUD OFF"}, Tarvik::NotificationWarning, false},
        // The device opens on the capture thread: the start names it, the file gets no audio
        // stream when it does not open, and the recording says so afterwards.
        {"camera without a device", Mode::Camera, false, 30, 60, {"CAP 30", "AUD CAM"}, Tarvik::NotificationInfo,
         false},
        {"focused video without a pane", Mode::FocusedVideo, false, 30, 60, {"CAP 30", "AUD OFF"},
         Tarvik::NotificationWarning, false},
        {"a request of 0", Mode::None, false, 0, 60, {"CAP 1"}, Tarvik::NotificationInfo, false},
        {"a request of 5000", Mode::None, false, 5000, 5000, {"CAP 1000"}, Tarvik::NotificationInfo, false},
        {"a request of 5000 at 60", Mode::None, false, 5000, 60, {"CAP 60", "Clamped from 1000"},
         Tarvik::NotificationWarning, false},
        {"a source rate of 0", Mode::None, false, 30, 0, {"CAP 1", "Clamped from 30"}, Tarvik::NotificationWarning,
         false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Env E;
        Recorder R;
        Deck D;
        D.Install(R, C.bPcmHook);
        R.SetAudioSourceMode(C.Configured);
        // A capture device that is not there: no recording device at all.
        tarvik_test::ScopedEnv NoSound{"SDL_AUDIODRIVER", "dummy"};
        // SDL reads the driver name when its audio starts, so audio that is already running has to
        // be shut down for the "dummy" setting to count.
        sdl_compat::ShutdownAudio();
        sdl_compat::SetAudioCaptureDeviceListerForTesting([](std::vector<const char*>&) { return 0; });
        // A preferred name that the empty device list cannot contain, so the camera case fails in
        // the same way on any machine.
        R.SetPreferredAudioCaptureDeviceName("Gone Mic");
        // Must exist before Start, which writes the log line looked for below.
        tarvik_test::LogWatch Log;
        ASSERT_TRUE(R.Start(C.Requested, C.SourceRate, 64, 48, nullptr)) << R.GetStatusSnapshot().LastError;
        const std::vector<Toast> Started = E.Toasts();
        ASSERT_EQ(Started.size(), 1u);
        EXPECT_EQ(Started[0].Title, "Recording Started");
        // The folder as an absolute path, whatever the working folder.
        std::vector<std::string> Lines = {Name, E.Recordings};
        // The first case expects five lines: the name, the folder, "CAP 30", "Clamped from 60" and
        // "AUD DECK".
        Lines.insert(Lines.end(), C.Lines.begin(), C.Lines.end());
        EXPECT_EQ(Started[0].Text, Joined(Lines));
        EXPECT_EQ(Started[0].Type, C.Type);
        EXPECT_EQ(Started[0].DurationMs, 4600);
        const bool bCamera = C.Configured == Mode::Camera;
        const std::string NoDevice = "Audio input device is no longer available: Gone Mic";
        if (bCamera) {
            // The device is opened on another thread, so this waits for the outcome. Without the
            // wait, HandleAsyncFailure could run before there is a problem to report.
            EXPECT_EQ(CaptureOpenOutcome(R), NoDevice);
            // Said once, by the renderer's turn, as a warning; the recording goes on.
            R.HandleAsyncFailure();
            R.HandleAsyncFailure();
            const std::vector<Toast> Said = E.Toasts();
            ASSERT_EQ(Said.size(), 1u);
            EXPECT_EQ(Said[0].Title, "Recording Without Sound");
            EXPECT_EQ(Said[0].Text, NoDevice);
            EXPECT_EQ(Said[0].Type, Tarvik::NotificationWarning);
        }
        const FrameRecorder::StatusSnapshot S = R.GetStatusSnapshot();
        EXPECT_TRUE(S.bRecording);
        // In the camera case this is false although the start text said "AUD CAM", because the
        // device had failed to open by now.
        EXPECT_EQ(S.bAudioActive, C.bAudioStream);
        EXPECT_EQ(S.AudioProblem, bCamera ? NoDevice : "");
        EXPECT_FALSE(S.bAudioOpening);
        EXPECT_EQ(S.FileName, Name);
        EXPECT_EQ(S.DisplayPath, Shown);
        EXPECT_EQ(S.ConfiguredAudioSource, C.Configured);

        // The log line: the full path, both rates and the audio label.
        const std::string Effective = C.Lines[0].substr(4);
        char Rates[96];
        // Effective is the number after "CAP ", and ".000" is added as text because the rates in
        // the table are whole. The case of 5000 at 60 gives "(capture fps 60.000, source rate
        // 60.000, audio OFF)"; a source rate of 0 is logged as 1.000.
        std::snprintf(Rates, sizeof(Rates), "(capture fps %s.000, source rate %.3f, audio %s)", Effective.c_str(),
                      std::clamp(C.SourceRate, 1.0, 1000.0), bCamera ? "CAM" : !C.bAudioStream ? "OFF" : "DECK");
        const std::vector<std::string> Logged = Log.Lines();
        // The whole line must match, so a change to the wording of the log message needs a change
        // here. On failure the last logged line is printed, if there is one.
        EXPECT_NE(std::find(Logged.begin(), Logged.end(),
                            "Recording started - " + E.File(Name) + " " + Rates),
                  Logged.end())
            << (Logged.empty() ? "" : Logged.back());

        // Pictures are needed for the packet count and for the frame rate read back from the file.
        for (int I = 0; I < 5; ++I)
            ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, I)));
        ASSERT_TRUE(R.Stop());
        const std::vector<Toast> Stopped = E.Toasts();
        ASSERT_EQ(Stopped.size(), 1u);
        EXPECT_EQ(Stopped[0].Title, "Recording Stopped");
        EXPECT_EQ(Stopped[0].Text, Name + "\n" + E.Recordings);
        EXPECT_EQ(Stopped[0].Type, Tarvik::NotificationInfo);
        EXPECT_EQ(Stopped[0].DurationMs, 4600);
        const RecordingFacts P = ProbeRecording(E.File(Name));
        EXPECT_EQ(rec_test::PacketCount(P.Video), 5);
        EXPECT_EQ(P.Streams, C.bAudioStream ? 2u : 1u);
        if (C.bAudioStream) {
            EXPECT_EQ(P.Audio.value("codec_name", ""), "opus");
        }
        if (bCamera) {
            EXPECT_TRUE(AudioLevels(E.File(Name)).empty()) << "no sound came";
        }
        // The probe reports the rate as a fraction, so 30 reads as "30/1". It is the limited rate
        // that reaches the file, not the requested one.
        EXPECT_EQ(P.Video.value("r_frame_rate", ""), Effective + "/1");
        // The deck's stop hook ran once, when the recording ended, whatever the mode.
        EXPECT_EQ(D.Stops.load(), 1);
        // The device lister and SDL's audio belong to the process, not to this recorder, so they
        // are reset before the next case or test.
        sdl_compat::SetAudioCaptureDeviceListerForTesting({});
        sdl_compat::ShutdownAudio();
    }
}

TEST(screenrec_start, AFocusedPaneWithoutAVideoGivesNoAudio)
{
    Env E;
    Recorder R;
    // A pane is given, but no video was loaded into it, so there is no player whose audio could be
    // bound.
    GLVideoPane Pane;
    R.SetAudioSourceMode(Mode::FocusedVideo);
    ASSERT_TRUE(R.Start(30, 30, 64, 48, &Pane));
    const std::vector<Toast> Started = E.Toasts();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].Type, Tarvik::NotificationWarning);
    // Takes the text after the last newline, which is the audio line.
    EXPECT_EQ(Started[0].Text.substr(Started[0].Text.rfind('\n') + 1), "AUD OFF");
    EXPECT_FALSE(R.GetStatusSnapshot().bAudioActive);
    // Audio of a player that is not bound is refused.
    GLVideo Other;
    AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLTP, 48000, 2, 480, 0);
    EXPECT_FALSE(R.QueueAudioFrameRef(&Other, Chunk, 0));
    // With no player bound, a null player must not count as a match for "none bound".
    EXPECT_FALSE(R.QueueAudioFrameRef(nullptr, Chunk, 0));
    // Both calls refused the chunk, so it still belongs to the test.
    av_frame_free(&Chunk);
    EXPECT_TRUE(R.Stop());
}

// Refusals come before a file name is reserved and before the audio is started. That is why no
// number is used, no file appears and the deck's stop hook is not called, unlike a failure during
// set-up.
TEST(screenrec_start, RefusalsUseNoNumberAndLeaveNoFile)
{
    struct Case
    {
        const char* What;
        int WidthPx, HeightPx;
        bool bRuntimeIsAFile;
        std::string Error;
    } Cases[] = {
        {"1 x 720", 1, 720, false, "Render size is too small to record"},
        {"720 x 1", 720, 1, false, "Render size is too small to record"},
        {"0 x 0", 0, 0, false, "Render size is too small to record"},
        {"a runtime folder that is a file", 64, 48, true, "Could not create runtime/recordings"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Env E;
        // With a plain file in place of the runtime folder, the recordings folder below it cannot
        // be created.
        if (C.bRuntimeIsAFile)
            tarvik_test::WriteFile(E.Runtime, "not a folder");
        Recorder R;
        Deck D;
        D.Install(R);
        R.SetAudioSourceMode(Mode::Deck);
        EXPECT_FALSE(R.Start(30, 60, C.WidthPx, C.HeightPx, nullptr));
        const FrameRecorder::StatusSnapshot S = R.GetStatusSnapshot();
        EXPECT_FALSE(S.bRecording);
        EXPECT_EQ(S.LastError, C.Error);
        const std::vector<Toast> Toasts = E.Toasts();
        ASSERT_EQ(Toasts.size(), 1u);
        EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationError);
        EXPECT_EQ(Toasts[0].Title, "Recording Failed");
        EXPECT_EQ(Toasts[0].Text, C.Error);
        // A refusal is shown for 5500 ms, a failure during set-up or recording for 6500 ms.
        EXPECT_EQ(Toasts[0].DurationMs, 5500);
        // The deck was never started for this attempt, so it must not be told to stop; the hook
        // stays installed for the next one.
        EXPECT_EQ(D.Stops.load(), 0);
        EXPECT_TRUE(tarvik_test::EntriesStartingWith(E.Recordings, "capture").empty());
        EXPECT_FALSE(R.Stop());
        // The same recorder has to work after a refusal. The case with the blocked folder is left
        // out, as a second start would meet the same obstacle.
        if (!C.bRuntimeIsAFile) {
            // No number was used.
            ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr));
            EXPECT_EQ(R.GetStatusSnapshot().FileName, "capture00000.mkv");
            EXPECT_EQ(R.GetStatusSnapshot().LastError, "");
        }
    }
}

// The encoder is looked for after the file name is reserved and the deck's audio is taken, so this
// failure has both to undo. The file is removed and the audio released, but the number is not
// given back.
TEST(screenrec_start, ASetUpFailureUsesItsNumberAndReleasesTheAudio)
{
    Env E;
    Recorder R;
    Deck D;
    D.Install(R);
    R.SetAudioSourceMode(Mode::Deck);
    {
        // The video encoders are hidden only within this block; the second Start below finds them
        // again.
        rec_test::HiddenEncoders NoVideo(true, false);
        EXPECT_FALSE(R.Start(30, 60, 64, 48, nullptr));
    }
    FrameRecorder::StatusSnapshot S = R.GetStatusSnapshot();
    EXPECT_FALSE(S.bRecording);
    EXPECT_FALSE(S.bAudioActive);
    EXPECT_EQ(S.LastError, "No supported video encoder found");
    const std::vector<Toast> Toasts = E.Toasts();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationError);
    EXPECT_EQ(Toasts[0].Title, "Recording Failed");
    EXPECT_EQ(Toasts[0].Text, "No supported video encoder found");
    EXPECT_EQ(Toasts[0].DurationMs, 6500);
    // The deck was told to stop feeding; the reserved file went, its number stays used.
    EXPECT_EQ(D.Stops.load(), 1);
    // Read from the field itself, since a source left active here would not show in the status as
    // a configured mode.
    EXPECT_EQ(R.ActiveAudioSource, Mode::None);
    EXPECT_FALSE(fs::exists(E.File("capture00000.mkv")));
    ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr));
    // The index moved on when the first name was reserved, so 00000 is not used again although its
    // file is gone.
    EXPECT_EQ(R.GetStatusSnapshot().FileName, "capture00001.mkv");
    // The PCM hook stayed: the next deck recording has its audio.
    EXPECT_TRUE(R.GetStatusSnapshot().bAudioActive);
    ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, 0)));
    EXPECT_TRUE(R.Stop());
    // Two streams show that the audio survived the failed start, not only the flag in the status.
    EXPECT_EQ(ProbeRecording(E.File("capture00001.mkv")).Streams, 2u);
}

TEST(screenrec_start, SettingsAndTheirDefaults)
{
    // No Env is needed here because this test starts no recording and so touches no folder.
    Recorder R;
    EXPECT_EQ(R.GetAudioSourceMode(), Mode::None);
    EXPECT_EQ(R.GetPreferredAudioCaptureDeviceName(), "");
    EXPECT_TRUE(R.GetCaptureCursor());
    // -1 means that no number has been looked for yet; after a start the field holds the next
    // number to try.
    EXPECT_EQ(R.NextRecordingIndex, -1);
    const FrameRecorder::StatusSnapshot S = R.GetStatusSnapshot();
    EXPECT_FALSE(S.bRecording);
    EXPECT_TRUE(S.bCaptureCursor);
    EXPECT_EQ(S.RequestedCaptureFPS, 30.0);
    EXPECT_EQ(S.ElapsedSec, 0.0);
    R.SetAudioSourceMode(Mode::Camera);
    R.SetPreferredAudioCaptureDeviceName("USB Mic");
    R.SetCaptureCursor(false);
    EXPECT_EQ(R.GetAudioSourceMode(), Mode::Camera);
    EXPECT_EQ(R.GetPreferredAudioCaptureDeviceName(), "USB Mic");
    EXPECT_FALSE(R.GetCaptureCursor());
    // 4 and -1 lie outside the four modes and must still give a usable label, so they read "OFF"
    // as well.
    const struct
    {
        int Value;
        const char* Label;
    } Labels[] = {{0, "OFF"}, {1, "VID"}, {2, "CAM"}, {3, "DECK"}, {4, "OFF"}, {-1, "OFF"}};
    for (const auto& L : Labels)
        EXPECT_STREQ(FrameRecorder::AudioSourceModeLabel(Mode(L.Value)), L.Label) << L.Value;
    // With no recording devices the preferred one is gone.
    sdl_compat::SetAudioCaptureDeviceListerForTesting([](std::vector<const char*>&) { return 0; });
    // A marker that shows whether the call wrote an error. An empty list is not an error by
    // itself, so "kept" may remain; on a machine where audio cannot start, a message replaces it.
    std::string Error = "kept";
    EXPECT_TRUE(FrameRecorder::EnumerateAudioCaptureDeviceNames(&Error).empty());
    EXPECT_TRUE(Error == "kept" || Error.rfind("Audio input unavailable: ", 0) == 0) << Error;
    Error = StartCaptureAndWait(R);
    // rfind with position 0 tests for a prefix. The rest of that message depends on the machine,
    // so it is not compared.
    EXPECT_TRUE(Error == "Audio input device is no longer available: USB Mic" ||
                Error.rfind("Audio input unavailable: ", 0) == 0)
        << Error;
    sdl_compat::SetAudioCaptureDeviceListerForTesting({});
    // Stopping after a failed open must be allowed and must leave no active device name behind.
    R.StopAudioCapture();
    EXPECT_EQ(R.ActiveAudioCaptureDeviceName, "");
    // The deck's stop hook is called once and forgotten.
    Deck D;
    D.Install(R);
    // Set directly, to reach the state of a running deck capture without a recording.
    R.ActiveAudioSource = Mode::Deck;
    R.StopDeckAudioCapture();
    // The second call finds the hook already used, so the count stays at 1.
    R.StopDeckAudioCapture();
    EXPECT_EQ(D.Stops.load(), 1);
    EXPECT_EQ(R.ActiveAudioSource, Mode::None);
}

TEST(screenrec_naming, NumbersSkipWhatExistsAndOverwriteNothing)
{
    Env E;
    // Created by hand because the files have to be there before the first recording would make the
    // folder.
    fs::create_directories(E.Recordings);
    tarvik_test::WriteFile(E.File("capture00000.mkv"), "zero");
    tarvik_test::WriteFile(E.File("capture00001.mkv"), "one");
    Recorder R;
    // Makes a complete recording of one picture and returns the name it was given, read while the
    // recording is still running.
    const auto Record = [&] {
        EXPECT_TRUE(R.Start(30, 30, 64, 48, nullptr));
        const std::string Name = R.GetStatusSnapshot().FileName;
        EXPECT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, 0)));
        EXPECT_TRUE(R.Stop());
        return Name;
    };
    EXPECT_EQ(Record(), "capture00002.mkv");
    // The recorder would go on with 3, so this file appears exactly where it is about to write. It
    // has to look at the disk again on each start and move on to 4.
    tarvik_test::WriteFile(E.File("capture00003.mkv"), "planted");
    EXPECT_EQ(Record(), "capture00004.mkv");
    EXPECT_EQ(tarvik_test::ReadFile(E.File("capture00000.mkv")), "zero");
    EXPECT_EQ(tarvik_test::ReadFile(E.File("capture00001.mkv")), "one");
    EXPECT_EQ(tarvik_test::ReadFile(E.File("capture00003.mkv")), "planted");
    // One past the last number used, with the planted 3 skipped.
    EXPECT_EQ(R.NextRecordingIndex, 5);
    for (const char* Name : {"capture00002.mkv", "capture00004.mkv"})
        EXPECT_EQ(rec_test::PacketCount(ProbeRecording(E.File(Name)).Video), 1) << Name;
}

TEST(screenrec_naming, TwoRecordersAtOnceNeverShareAName)
{
    Env E;
    // Each recorder counts for itself, so only the file already on disk tells the second that
    // 00000 is taken.
    Recorder First, Second;
    ASSERT_TRUE(First.Start(30, 30, 64, 48, nullptr));
    // Another size than the first, so the width read back shows which recorder wrote which file.
    ASSERT_TRUE(Second.Start(30, 30, 80, 64, nullptr));
    EXPECT_EQ(First.GetStatusSnapshot().FileName, "capture00000.mkv");
    EXPECT_EQ(Second.GetStatusSnapshot().FileName, "capture00001.mkv");
    for (int I = 0; I < 3; ++I) {
        ASSERT_TRUE(First.QueueEncodeJob(VideoJob(64, 48, I)));
        ASSERT_TRUE(Second.QueueEncodeJob(VideoJob(80, 64, I)));
    }
    EXPECT_TRUE(First.Stop());
    EXPECT_TRUE(Second.Stop());
    EXPECT_EQ(ProbeRecording(E.File("capture00000.mkv")).Video.value("width", 0), 64);
    EXPECT_EQ(ProbeRecording(E.File("capture00001.mkv")).Video.value("width", 0), 80);
}

TEST(screenrec_naming, AnIndexAbove99999IsWrittenInFull)
{
    Env E;
    fs::create_directories(E.Recordings);
    // Uses up all 100000 names of five digits, 00000 to 99999, with empty files, so the next free
    // index needs a sixth digit.
    for (int I = 0; I <= 99999; ++I) {
        const int Fd = ::open(E.File(NumberedFileName("capture", I, ".mkv")).c_str(), O_CREAT | O_WRONLY, 0644);
        // Stops at the first file that cannot be created; a gap in the numbers would be taken by
        // the recorder and the test would check the wrong name.
        ASSERT_GE(Fd, 0);
        ::close(Fd);
    }
    Recorder R;
    ASSERT_TRUE(R.Start(30, 30, 64, 48, nullptr));
    // Five digits are a minimum width, not a limit: 100000 is neither cut short nor wrapped round
    // to 0.
    EXPECT_EQ(R.GetStatusSnapshot().FileName, "capture100000.mkv");
    EXPECT_EQ(R.GetStatusSnapshot().DisplayPath, "runtime/recordings/capture100000.mkv");
    ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, 0)));
    EXPECT_TRUE(R.Stop());
    EXPECT_EQ(ProbeRecording(E.File("capture100000.mkv")).Streams, 1u);
}

TEST(screenrec_naming, TheDisplayPathIsRelativeToTheProjectRootElseTheName)
{
    // Outside the loop, so the folders and the link outlive each case's Env.
    tarvik_test::TempDir Other{"screenrec-other"};
    // A root that cannot be resolved: a link to itself.
    const std::string Loop = Other / "loop";
    // Following the link leads back to the link, so the system gives up with an error and no
    // relative path can be worked out.
    fs::create_symlink(Loop, Loop);
    const struct
    {
        const char* What;
        std::string Root, Runtime, Shown;
    } Cases[] = {
        {"runtime inside the root", "", "", "runtime/recordings/capture00000.mkv"},
        {"runtime beside the root", Other / "project", Other / "runtime",
         "../runtime/recordings/capture00000.mkv"},
        {"a root that cannot be resolved", Loop, Other / "elsewhere", "capture00000.mkv"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Empty entries use the folder Env makes for itself. For the loop the parent is passed
        // instead, since no folder can be created at the link.
        if (!C.Root.empty())
            fs::create_directories(C.Root == Loop ? Other.Path() : C.Root);
        Env E(C.Root, C.Runtime);
        Recorder R;
        ASSERT_TRUE(R.Start(30, 30, 64, 48, nullptr));
        // With the root at "project" and the runtime folder beside it, the path goes up one level
        // first. When the root cannot be resolved, the bare file name is shown and the recording
        // still starts.
        EXPECT_EQ(R.GetStatusSnapshot().DisplayPath, C.Shown);
        const std::vector<Toast> Toasts = E.Toasts();
        ASSERT_EQ(Toasts.size(), 1u);
        // The toast names the folder absolute, not relative to the root.
        EXPECT_EQ(Toasts[0].Text.substr(0, Toasts[0].Text.find("\nCAP")), "capture00000.mkv\n" + E.Recordings);
        EXPECT_TRUE(R.Stop());
    }
}
