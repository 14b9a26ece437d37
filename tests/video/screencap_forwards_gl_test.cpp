// The renderer's screen-recorder forwards: what each answers without a recorder, that each
// reaches the attached one and comes back, and how a recording ends (a user stop, a failed
// encoder noticed on the next frame, the renderer's teardown).
#include <functional>

#include "screencap_rig.h"

namespace {

using namespace screencap_test;

// Checks the renderer's recorder forwards at two depths. The first two tests use a bare GLRend and
// never start a recording: one leaves pRecorder null, the other points it at a FrameRecorder and
// compares each answer with the recorder's own. The last two build a CaptureRig, where the first
// ToggleRecording starts a recording, BandsFor draws real frames for a stretch of clock time, and
// a second toggle, an encoder failure or Destroy ends it. The file is read back only after that
// end.
constexpr int kForwardW = 160;
constexpr int kForwardH = 120;

TEST(screencap_forwards, WithoutARecorderEveryForwardAnswersNotAvailable)
{
    GLRend Renderer;
    ASSERT_EQ(Renderer.pRecorder, nullptr);
    struct Case
    {
        const char* Name;
        // Calls the forward, reporting its result's truth and its error text.
        std::function<bool(std::string*)> Call;
    };
    // Each getter is folded to a bool that is false for its empty answer (None, an empty name or
    // list, false), so one EXPECT_FALSE fits getters and setters alike.
    const Case Cases[] = {
        {"ToggleRecording", [&](std::string* E) { return Renderer.ToggleRecording(E); }},
        {"GetRecordingAudioSourceMode",
         [&](std::string* E) { return Renderer.GetRecordingAudioSourceMode(E) != ScreenRecorderAudioSource::None; }},
        {"SetRecordingAudioSourceMode",
         [&](std::string* E) { return Renderer.SetRecordingAudioSourceMode(ScreenRecorderAudioSource::Deck, E); }},
        {"GetRecordingAudioCaptureDeviceName",
         [&](std::string* E) { return !Renderer.GetRecordingAudioCaptureDeviceName(E).empty(); }},
        {"SetRecordingAudioCaptureDeviceName",
         [&](std::string* E) { return Renderer.SetRecordingAudioCaptureDeviceName("USB Mic", E); }},
        {"GetRecordingAudioCaptureDeviceNames",
         [&](std::string* E) { return !Renderer.GetRecordingAudioCaptureDeviceNames(E).empty(); }},
        {"GetRecordingCaptureCursor", [&](std::string* E) { return Renderer.GetRecordingCaptureCursor(E); }},
        {"SetRecordingCaptureCursor", [&](std::string* E) { return Renderer.SetRecordingCaptureCursor(true, E); }},
        {"GetRecordingStatusSnapshot",
         [&](std::string* E) {
             // The snapshot takes no error pointer and carries its text in LastError, which is
             // copied out here. The write through E is unconditional, so this entry must not be
             // called with null; the loop below skips it by Name, and renaming the entry means
             // changing that test too.
             const ScreenRecorderStatus S = Renderer.GetRecordingStatusSnapshot();
             *E = S.LastError;
             return S.bRecording;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Error;
        EXPECT_FALSE(C.Call(&Error));
        EXPECT_EQ(Error, "Screen recorder not available.");
        // Without an error pointer too.
        if (std::string(C.Name) != "GetRecordingStatusSnapshot") {
            EXPECT_FALSE(C.Call(nullptr));
        }
    }
    EXPECT_FALSE(Renderer.QueueRecordingAudioFrameRef(nullptr, nullptr, 0));
    EXPECT_LT(Renderer.SecondsUntilRecordingCapture(), 0.0);
}

TEST(screencap_forwards, EachSettingPassesThroughAndBack)
{
    FrameRecorder Recorder;
    GLRend Renderer;
    // The renderer gets a plain pointer to a local. Recorder is declared first and so outlives
    // Renderer, and the pointer is cleared at the end before either is destroyed.
    Renderer.pRecorder = &Recorder;
    for (ScreenRecorderAudioSource Mode : {ScreenRecorderAudioSource::FocusedVideo, ScreenRecorderAudioSource::Camera,
                                           ScreenRecorderAudioSource::Deck, ScreenRecorderAudioSource::None}) {
        SCOPED_TRACE(int(Mode));
        std::string Error;
        EXPECT_TRUE(Renderer.SetRecordingAudioSourceMode(Mode, &Error));
        EXPECT_EQ(Recorder.GetAudioSourceMode(), Mode);
        EXPECT_EQ(Renderer.GetRecordingAudioSourceMode(&Error), Mode);
        EXPECT_EQ(Renderer.GetRecordingStatusSnapshot().ConfiguredAudioSource, Mode);
        EXPECT_TRUE(Error.empty()) << Error;
    }
    // The empty name follows a real one on purpose: a setter that ignored empty text would still
    // answer "USB Mic".
    for (const std::string Name : {"USB Mic", "", "Default Input"}) {
        EXPECT_TRUE(Renderer.SetRecordingAudioCaptureDeviceName(Name));
        EXPECT_EQ(Recorder.GetPreferredAudioCaptureDeviceName(), Name);
        EXPECT_EQ(Renderer.GetRecordingAudioCaptureDeviceName(), Name);
    }
    // Whichever value the recorder starts with, one of the two rounds has to change it, so a
    // setter that does nothing fails.
    for (bool bCapture : {false, true}) {
        EXPECT_TRUE(Renderer.SetRecordingCaptureCursor(bCapture));
        EXPECT_EQ(Recorder.GetCaptureCursor(), bCapture);
        EXPECT_EQ(Renderer.GetRecordingCaptureCursor(), bCapture);
        EXPECT_EQ(Renderer.GetRecordingStatusSnapshot().bCaptureCursor, bCapture);
    }
    // Compared with a direct call rather than a fixed list, so the test holds whatever audio
    // devices the machine has. Both texts start alike, so a call that leaves its error untouched
    // must be matched by the other.
    std::string ListError = "unset", DirectError = "unset";
    EXPECT_EQ(Renderer.GetRecordingAudioCaptureDeviceNames(&ListError),
              FrameRecorder::EnumerateAudioCaptureDeviceNames(&DirectError));
    EXPECT_EQ(ListError, DirectError);
    // Not recording: the status is the recorder's own, and no audio is taken.
    EXPECT_FALSE(Renderer.GetRecordingStatusSnapshot().bRecording);
    EXPECT_TRUE(Renderer.GetRecordingStatusSnapshot().LastError.empty());
    EXPECT_FALSE(Renderer.QueueRecordingAudioFrameRef(nullptr, nullptr, 0));
    Renderer.pRecorder = nullptr;
}

TEST(screencap_forwards, ElapsedAndCapturedGrowWhileRecording)
{
    CaptureRig Rig(kForwardW, kForwardH);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    // At 30 captures a second, 0.2 s has room for about 6 pictures and the next 0.3 s for about 9
    // more, enough for the strict growth checked below even if some are missed.
    Rig.BandsFor(0.2, 60.0, kForwardW, kForwardH);
    const ScreenRecorderStatus First = Rig.Renderer.GetRecordingStatusSnapshot();
    Rig.BandsFor(0.3, 60.0, kForwardW, kForwardH);
    const ScreenRecorderStatus Second = Rig.Renderer.GetRecordingStatusSnapshot();
    EXPECT_TRUE(First.bRecording);
    EXPECT_GT(First.ElapsedSec, 0.0);
    EXPECT_GT(Second.ElapsedSec, First.ElapsedSec);
    EXPECT_GT(Second.CapturedFrames, First.CapturedFrames);
    EXPECT_EQ(Second.FileName, "capture00000.mkv");
    EXPECT_DOUBLE_EQ(Second.EffectiveCaptureFPS, 30.0);
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    EXPECT_FALSE(Rig.Renderer.GetRecordingStatusSnapshot().bRecording);
}

// How a recording ends, and what the user is told.
TEST(screencap_forwards, EndingARecording)
{
    struct Case
    {
        const char* Name;
        // A failed ASSERT in here leaves only this function; the checks after End still run.
        std::function<void(CaptureRig&)> End;
        // Null means the ending must raise no toast.
        const char* Title;
        bool bFinished;
    };
    const Case Cases[] = {
        {"user stop", [](CaptureRig& Rig) { ASSERT_TRUE(Rig.Renderer.ToggleRecording()); }, "Recording Stopped",
         true},
        {"failed encoder, next frame",
         [](CaptureRig& Rig) {
             // A picture shorter than its size fails the encoder.
             FrameRecorder::EncodeJob Short = screenrec_test::VideoJob(kForwardW, kForwardH, 1000);
             Short.Pixels.resize(16);
             ASSERT_TRUE(Rig.Recorder.QueueEncodeJob(std::move(Short)));
             // The job is accepted first and fails later on the worker, hence the wait. The lock
             // is taken afresh for each look at the flag, so the worker can get the mutex in
             // between.
             ASSERT_TRUE(screenrec_test::WaitFor([&] {
                 std::lock_guard<std::mutex> Lock(Rig.Recorder.Mutex);
                 return Rig.Recorder.bWorkerFailed;
             }));
             // Must come before the next BandFrame: the failure is known to the worker, but the
             // recording ends only when a frame is drawn.
             EXPECT_TRUE(Rig.Renderer.GetRecordingStatusSnapshot().bRecording);
             Rig.BandFrame(kForwardW, kForwardH);
         },
         "Recording Failed", false},
        {"renderer teardown", [](CaptureRig& Rig) { Rig.Renderer.Destroy(); }, nullptr, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh rig for each case, since OnlyRecording always looks for capture00000.mkv.
        CaptureRig Rig(kForwardW, kForwardH);
        ASSERT_TRUE(Rig.bReady) << Rig.InitError;
        ASSERT_TRUE(Rig.Renderer.ToggleRecording());
        Rig.BandsFor(0.4, 60.0, kForwardW, kForwardH);
        // Reads off the toasts raised so far, so that the list below holds only what End caused.
        Rig.Env.Toasts();
        // After the teardown case the rig's destructor calls Destroy again, so Destroy has to bear
        // a second call.
        C.End(Rig);
        EXPECT_FALSE(Rig.Renderer.GetRecordingStatusSnapshot().bRecording);
        std::vector<std::string> Titles;
        for (const screenrec_test::Toast& T : Rig.Env.Toasts())
            Titles.push_back(T.Title);
        if (C.Title) {
            // The whole list is compared, so a repeated or extra toast fails as well.
            EXPECT_EQ(Titles, std::vector<std::string>{C.Title});
        } else {
            EXPECT_TRUE(Titles.empty());
        }
        // A finished file has its cues and every picture read back.
        const std::string File = Rig.OnlyRecording();
        EXPECT_EQ(screenrec_test::HasCues(File), C.bFinished);
        if (C.bFinished) {
            // The count is read after the stop, so pictures still queued when the recording ended
            // must have reached the file too.
            EXPECT_EQ(rec_test::PacketCount(screenrec_test::ProbeRecording(File).Video),
                      int(Rig.Recorder.GetStatusSnapshot().CapturedFrames));
        }
    }
}

} // namespace
