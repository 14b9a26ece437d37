// The screen recorder's audio panel over the renderer's forwards to a real FrameRecorder:
// its items, the device list from an injected capture listing, the user's choices written
// through and the panel's own listing and read-back writing nothing, and the live status
// while idle and during recordings. Runs on the window tests' core (recording renderer, no GL).
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "held_audio_start.h"
#include "platform/sdl_compat_audio.h"
#include "screenrec_rig.h"
#include "services/app_paths.h"
#include "temp_dir.h"
#include "ui/glutf8.h"
#include "video/frame_recorder.h"
#include "video/glaudiocontrolpanel.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "window_env.h"

namespace recorder_panel_tests {

namespace {

using Mode = FrameRecorder::AudioSourceMode;

// The recorder with its setters counted: what the panel writes, and how often.
class RecPanelCountingRecorder : public FrameRecorder
{
public:
    int Setters = 0;
    std::vector<std::string> DeviceNamesSet;

    void SetAudioSourceMode(AudioSourceMode Mode) override
    {
        ++Setters;
        FrameRecorder::SetAudioSourceMode(Mode);
    }
    void SetPreferredAudioCaptureDeviceName(const std::string& Name) override
    {
        ++Setters;
        DeviceNamesSet.push_back(Name);
        FrameRecorder::SetPreferredAudioCaptureDeviceName(Name);
    }
    void SetCaptureCursor(bool bCapture) override
    {
        ++Setters;
        FrameRecorder::SetCaptureCursor(bCapture);
    }
};

class RecPanelFixture : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir.Path(), "", Dir / "runtime");
        sdl_compat::ShutdownAudio();
        Driver.emplace("SDL_AUDIODRIVER", "disk");
        Output.emplace("SDL_DISKAUDIOFILE", Dir / "out.raw");
        ASSERT_TRUE(sdl_compat::InitAudio());
        List({});
        Rend.pRecorder = &Recorder;
    }
    void TearDown() override
    {
        Panel.Destroy();
        Recorder.Stop();
        Rend.pRecorder = nullptr;
        sdl_compat::SetAudioCaptureDeviceListerForTesting({});
        sdl_compat::ShutdownAudio();
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
        WindowTest::TearDown();
    }

    // The capture devices SDL reports from now on.
    void List(std::vector<std::string> Names)
    {
        Listed = std::move(Names);
        sdl_compat::SetAudioCaptureDeviceListerForTesting([this](std::vector<const char*>& Out) {
            for (const std::string& Name : Listed)
                Out.push_back(Name.c_str());
            return int(Listed.size());
        });
    }

    void Init()
    {
        ASSERT_TRUE(Panel.Init());
        Panel.SignalStatusChanged.connect([this](const std::string& Text) { Signalled.push_back(Text); });
    }

    static std::vector<std::string> Items(GLDropdown* Drop) { return Drop->GetItems(); }

    tarvik_test::TempDir Dir{"recorder-panel"};
    std::optional<tarvik_test::ScopedEnv> Driver, Output;
    std::vector<std::string> Listed;
    RecPanelCountingRecorder Recorder;
    GLAudioControlPanel Panel{2};
    std::vector<std::string> Signalled;
};

class recorder_panel_actions : public RecPanelFixture
{
};
class recorder_panel_status : public RecPanelFixture
{
};

} // namespace

TEST_F(recorder_panel_actions, ItemsAndTheDevicesListedAgainByRefresh)
{
    Init();
    EXPECT_EQ(Items(Panel.pSourceDrop), (std::vector<std::string>{"OFF", "VID", "CAM", "DECK"}));
    EXPECT_EQ(Items(Panel.pCursorDrop), (std::vector<std::string>{"ON", "OFF"}));
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input"}));
    EXPECT_EQ(Panel.GetStatusText(), "Choose AUD source and CAM input device.");
    const std::pair<GLChildWindow*, std::uint64_t> Ids[] = {
        {Panel.pHeaderLabel, 130}, {Panel.pSourceLabel, 131}, {Panel.pSourceDrop, 132},  {Panel.pDeviceLabel, 133},
        {Panel.pDeviceDrop, 134},  {Panel.pRefreshButton, 135}, {Panel.pStatusLabel, 136}, {Panel.pHintLabel, 137},
        {Panel.pCursorLabel, 141}, {Panel.pCursorDrop, 142},
    };
    for (const auto& [Widget, Id] : Ids)
        EXPECT_EQ(Widget->ChildWindowID, Id);
    EXPECT_STREQ(Panel.GetStateType(), "widget");

    // Two devices appear; the renderer's choice is the second.
    List({"USB Mic", "Loop Mic"});
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName("Loop Mic");
    Panel.pRefreshButton->SignalButtonClick.emit();
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input", "USB Mic", "Loop Mic"}));
    EXPECT_EQ(Panel.DeviceValues, (std::vector<std::string>{"", "USB Mic", "Loop Mic"}));
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 2);
    EXPECT_EQ(Panel.GetStatusText(), "Refreshing audio capture devices...");
    EXPECT_EQ(Signalled, std::vector<std::string>{"Refreshing audio capture devices..."});
    // The next frame shows the live status again, without a signal.
    Panel.Render(0.0, 0.0);
    EXPECT_EQ(Panel.GetStatusText(), "Ready | AUD OFF | CUR ON");
    EXPECT_EQ(Signalled.size(), 1u);
}

TEST_F(recorder_panel_actions, ASavedDeviceNoLongerListedStaysLastAndSelected)
{
    List({"USB Mic"});
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName("Gone Mic");
    Init();
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input", "USB Mic", "Missing: Gone Mic"}));
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 2);
    // Choosing it (after the default) sets the same name again.
    Panel.pDeviceDrop->SetSelectedIndex(0, true);
    Panel.pDeviceDrop->SetSelectedIndex(2, true);
    EXPECT_EQ(Recorder.DeviceNamesSet, (std::vector<std::string>{"", "Gone Mic"}));
    EXPECT_EQ(Signalled, (std::vector<std::string>{"CAM input = Default Input", "CAM input = Gone Mic"}));
    Panel.Render(0.0, 0.0);
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 2);
    // A name chosen elsewhere and never listed shows the default until "Refresh".
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName("Other Mic");
    Panel.Render(0.0, 0.0);
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 0);
}

// 200 characters with accents, "#" and "%", alike but for the word in their middle.
std::string RecPanelAlikeButForMiddle(const std::string& Middle)
{
    std::string Name = "Zoë's #2 USB";
    while (GLUtf8::DisplayWidth(Name) < 90)
        Name += " Mikrofon 100%";
    Name += " " + Middle;
    while (GLUtf8::DisplayWidth(Name) < 200)
        Name += " Eingang für Aufnahme";
    return Name.substr(0, std::size_t(GLUtf8::PrefixEnd(Name, 200)));
}

// Long device names stand whole in the list, the gone one after "Missing: " too, so names alike
// but for their middle stay apart; the drop-down cuts an item at its own width. What is chosen
// is the whole name.
TEST_F(recorder_panel_actions, DeviceNamesStandWholeInTheList)
{
    const std::string Left = RecPanelAlikeButForMiddle("links"), Right = RecPanelAlikeButForMiddle("rechts"),
                      Gone = RecPanelAlikeButForMiddle("weg");
    ASSERT_EQ(GLUtf8::DisplayWidth(Left), 200);
    List({Left, Right, "USB Mic"});
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName(Gone);
    Init();
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input", Left, Right, "USB Mic", "Missing: " + Gone}));
    EXPECT_EQ(Panel.DeviceValues, (std::vector<std::string>{"", Left, Right, "USB Mic", Gone}));
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 4);
    Panel.pDeviceDrop->SetSelectedIndex(2, true);
    EXPECT_EQ(Recorder.DeviceNamesSet, std::vector<std::string>{Right});
    EXPECT_EQ(Signalled, std::vector<std::string>{"CAM input = " + Right});
    // "Refresh" lists them again the same way, the chosen one now present.
    Panel.pRefreshButton->SignalButtonClick.emit();
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input", Left, Right, "USB Mic"}));
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 2);
}

TEST_F(recorder_panel_actions, ChoicesAreWrittenToTheRendererAndReported)
{
    List({"USB Mic"});
    Init();
    struct Case
    {
        GLDropdown* GLAudioControlPanel::*Drop;
        int Index;
        std::string Status;
    };
    const Case Cases[] = {
        {&GLAudioControlPanel::pSourceDrop, 3, "AUD DECK"},
        {&GLAudioControlPanel::pSourceDrop, 1, "AUD VID"},
        {&GLAudioControlPanel::pSourceDrop, 2, "AUD CAM"},
        {&GLAudioControlPanel::pDeviceDrop, 1, "CAM input = USB Mic"},
        {&GLAudioControlPanel::pDeviceDrop, 0, "CAM input = Default Input"},
        {&GLAudioControlPanel::pCursorDrop, 1, "Cursor capture OFF"},
        {&GLAudioControlPanel::pCursorDrop, 0, "Cursor capture ON"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Status);
        Signalled.clear();
        (Panel.*C.Drop)->SetSelectedIndex(C.Index, true);
        EXPECT_EQ(Signalled, std::vector<std::string>{C.Status});
        EXPECT_EQ(Panel.GetStatusText(), C.Status);
        // Read back from the renderer, the dropdown keeps the choice.
        Panel.Render(0.0, 0.0);
        EXPECT_EQ((Panel.*C.Drop)->SelectedIndex, C.Index);
    }
    EXPECT_EQ(Recorder.DeviceNamesSet, (std::vector<std::string>{"USB Mic", ""}));
    EXPECT_EQ(Rend.GetRecordingAudioSourceMode(), Mode::Camera);
    EXPECT_TRUE(Rend.GetRecordingCaptureCursor());
    // DECK was mode 3, and the live status names the mode set last.
    Panel.pSourceDrop->SetSelectedIndex(3, true);
    EXPECT_EQ(Rend.GetRecordingAudioSourceMode(), Mode::Deck);
    Panel.Render(0.0, 0.0);
    EXPECT_EQ(Panel.GetStatusText(), "Ready | AUD DECK | CUR ON");
}

TEST_F(recorder_panel_actions, ThePanelsOwnListingAndReadBackWriteNothing)
{
    List({"USB Mic", "Loop Mic"});
    Recorder.FrameRecorder::SetAudioSourceMode(Mode::Camera);
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName("Loop Mic");
    Recorder.FrameRecorder::SetCaptureCursor(true);
    Init();
    EXPECT_EQ(Panel.pSourceDrop->SelectedIndex, 2);
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 2);
    EXPECT_EQ(Panel.pCursorDrop->SelectedIndex, 0);
    // Settings changed behind the panel's back are followed at the next frame.
    Recorder.FrameRecorder::SetAudioSourceMode(Mode::None);
    Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName("USB Mic");
    Recorder.FrameRecorder::SetCaptureCursor(false);
    Panel.MouseProcessing();
    EXPECT_EQ(Panel.pSourceDrop->SelectedIndex, 0);
    EXPECT_EQ(Panel.pDeviceDrop->SelectedIndex, 1);
    EXPECT_EQ(Panel.pCursorDrop->SelectedIndex, 1);
    Panel.RefreshDevices();
    Panel.Render(0.0, 0.0);
    EXPECT_EQ(Recorder.Setters, 0);
    EXPECT_TRUE(Signalled.empty());
}

TEST_F(recorder_panel_actions, AListingErrorStaysInTheStatusAfterRefresh)
{
    Init();
    sdl_compat::SetAudioCaptureDeviceListerForTesting([](std::vector<const char*>&) { return -1; });
    Panel.pRefreshButton->SignalButtonClick.emit();
    ASSERT_EQ(Signalled.size(), 1u);
    EXPECT_EQ(Signalled[0].rfind("Could not enumerate audio capture devices: ", 0), 0u) << Signalled[0];
    EXPECT_EQ(Panel.GetStatusText(), Signalled[0]);
    EXPECT_EQ(Items(Panel.pDeviceDrop), (std::vector<std::string>{"Default Input"}));
}

TEST_F(recorder_panel_status, TheLiveStatusWhileIdleAndRecording)
{
    // Three recordings were made before: the next one is capture00003.mkv.
    std::filesystem::create_directories(Dir / "runtime/recordings");
    for (const char* Name : {"capture00000.mkv", "capture00001.mkv", "capture00002.mkv"})
        std::ofstream(Dir / ("runtime/recordings/" + std::string(Name))) << "x";
    Init();
    struct Case
    {
        const char* What;
        Mode Started;    // the source the recording took (None: no recording)
        bool bDeckFeed;  // the deck's hook is there, so a Deck start has sound
        Mode Configured; // the renderer's mode while the status is read
        bool bCursor;
        std::string Status;
    };
    const Case Cases[] = {
        {"idle", Mode::None, false, Mode::Camera, false, "Ready | AUD CAM | CUR OFF | Default Input"},
        {"idle, off", Mode::None, false, Mode::None, true, "Ready | AUD OFF | CUR ON"},
        {"recording with sound", Mode::Deck, true, Mode::FocusedVideo, true,
         "Recording | capture00003.mkv | AUD VID | CUR ON | Audio active"},
        {"recording without sound", Mode::Deck, false, Mode::Camera, false,
         "Recording | capture00004.mkv | AUD CAM | CUR OFF | Default Input | Audio inactive"},
        {"recording, source off", Mode::Deck, true, Mode::None, true, "Recording | capture00005.mkv | AUD OFF | CUR ON"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Recorder.FrameRecorder::SetCaptureCursor(C.bCursor);
        if (C.Started != Mode::None) {
            if (C.bDeckFeed)
                Recorder.SetDeckAudioPCMCallback([](const float*, int, int, int, std::int64_t) {});
            else
                Recorder.SetDeckAudioPCMCallback(nullptr);
            Recorder.FrameRecorder::SetAudioSourceMode(C.Started);
            ASSERT_TRUE(Recorder.Start(30, 60, 64, 48, nullptr)) << Recorder.GetStatusSnapshot().LastError;
        }
        Recorder.FrameRecorder::SetAudioSourceMode(C.Configured);
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText(), C.Status);
        Recorder.Stop();
    }
    // The live status never signals.
    EXPECT_TRUE(Signalled.empty());
}

// A microphone whose start takes a second (a Bluetooth headset switching its profile) is
// waited for off the drawing thread: the recording starts at once, the panel says the audio
// is opening, and the sound is in the file from when it opened. One that never opens leaves
// the recording going, its status saying it has no sound.
TEST_F(recorder_panel_status, AMicrophoneSlowToOpenIsRecordedAndOneThatNeverOpensSaysSo)
{
    using screenrec_test::WaitFor;
    const std::string Tone = Dir / "tone.raw";
    const std::vector<float> Pcm = screenrec_test::TonePcm(48000, 2, 48000 * 8);
    std::ofstream(Tone, std::ios::binary)
        .write(reinterpret_cast<const char*>(Pcm.data()), std::streamsize(Pcm.size() * sizeof(float)));
    tarvik_test::ScopedEnv Input("SDL_DISKAUDIOFILEIN", Tone), Delay("SDL_DISKAUDIODELAY", "1");
    Init();
    Recorder.FrameRecorder::SetAudioSourceMode(Mode::Camera);
    Recorder.FrameRecorder::SetCaptureCursor(true);
    const auto Opening = [this] {
        std::lock_guard<std::mutex> Lock(Recorder.Mutex);
        return Recorder.bAudioCaptureOpening;
    };
    const auto Picture = [this](std::int64_t Pts) {
        return Recorder.QueueEncodeJob(screenrec_test::VideoJob(64, 48, Pts));
    };
    {
        tarvik_test::HeldAudioStart Held([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
        ASSERT_TRUE(Recorder.Start(30, 60, 64, 48, nullptr)) << Recorder.GetStatusSnapshot().LastError;
        // Start returned with the device's start still held: it did not wait for it.
        ASSERT_TRUE(WaitFor([&] { return Held.Starts() == 1; }));
        EXPECT_TRUE(Opening());
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText(), "Recording | capture00000.mkv | AUD CAM | CUR ON | Default Input | Audio opening");
        std::int64_t Pts = 0;
        ASSERT_TRUE(Picture(Pts++));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Held.LetGo();
        ASSERT_EQ(screenrec_test::CaptureOpenOutcome(Recorder), "");
        ASSERT_TRUE(WaitFor([this] {
            std::lock_guard<std::mutex> Lock(Recorder.Mutex);
            return Recorder.FirstAudioPtsUs >= 0 && Recorder.AudioCaptureSamplesQueued >= 48000;
        }));
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText(), "Recording | capture00000.mkv | AUD CAM | CUR ON | Default Input | Audio active");
        ASSERT_TRUE(Picture(Pts++));
        Recorder.Stop();
        double Loud = 0.0;
        for (const screenrec_test::Level& L : screenrec_test::AudioLevels(Dir / "runtime/recordings/capture00000.mkv"))
            Loud += L.Rms > 0.1 ? 1.0 : 0.0;
        EXPECT_GT(Loud, 10) << "the tone was recorded";
    }
    sdl_compat::ShutdownAudio();
    {
        tarvik_test::HeldAudioStart Held; // never let go while recording
        ASSERT_TRUE(Recorder.Start(30, 60, 64, 48, nullptr));
        ASSERT_TRUE(WaitFor([&] { return Held.Starts() == 1; }));
        EXPECT_TRUE(Opening());
        ASSERT_TRUE(Picture(0));
        EXPECT_EQ(screenrec_test::CaptureOpenOutcome(Recorder),
                  "Audio input unavailable: the audio device did not open in time");
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText(), "Recording | capture00001.mkv | AUD CAM | CUR ON | Default Input\nNo sound: "
                                         "Audio input unavailable: the audio device did not open in time");
        const FrameRecorder::StatusSnapshot S = Recorder.GetStatusSnapshot();
        EXPECT_TRUE(S.bRecording);
        EXPECT_FALSE(S.bAudioActive);
        ASSERT_TRUE(Picture(1));
        Recorder.Stop();
        EXPECT_EQ(rec_test::PacketCount(screenrec_test::ProbeRecording(Dir / "runtime/recordings/capture00001.mkv").Video),
                  2);
    }
}

// A chosen microphone that is gone: the recording goes on, and the status says on a line of
// its own that it has no sound and why; a long device name is shortened in its middle there,
// with its mark, and stands whole in the drop-down, which cuts it at its own width.
TEST_F(recorder_panel_status, AMicrophoneThatDoesNotOpenSaysNoSoundAndWhy)
{
    Init();
    std::string Long = "Zoë's #2 USB ";
    while (Long.size() < 200)
        Long += "Mikrofon 100% ";
    struct Case
    {
        std::string Device;
        std::string Status;
        std::string Item;
    };
    const std::string Gone = "Audio input device is no longer available: ";
    const Case Cases[] = {
        {"Desk Mic", "Recording | capture00000.mkv | AUD CAM | CUR OFF | Desk Mic\nNo sound: " + Gone + "Desk Mic",
         "Missing: Desk Mic"},
        {Long,
         "Recording | capture00001.mkv | AUD CAM | CUR OFF | " + GLUtf8::ElideMiddle(Long, 40) + "\nNo sound: " + Gone +
             GLUtf8::ElideMiddle(Long, 40),
         "Missing: " + Long},
    };
    Recorder.FrameRecorder::SetAudioSourceMode(Mode::Camera);
    Recorder.FrameRecorder::SetCaptureCursor(false);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Device.substr(0, 20));
        Recorder.FrameRecorder::SetPreferredAudioCaptureDeviceName(C.Device);
        Panel.RefreshDevices();
        EXPECT_EQ(Items(Panel.pDeviceDrop).back(), C.Item);
        ASSERT_TRUE(Recorder.Start(30, 60, 64, 48, nullptr)) << Recorder.GetStatusSnapshot().LastError;
        ASSERT_EQ(screenrec_test::CaptureOpenOutcome(Recorder), Gone + C.Device);
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText(), C.Status);
        EXPECT_TRUE(Recorder.GetStatusSnapshot().bRecording) << "recording on without sound";
        Recorder.Stop();
        // Stopped, the status no longer speaks of the recording's sound.
        Panel.Render(0.0, 0.0);
        EXPECT_EQ(Panel.GetStatusText().find("No sound"), std::string::npos);
    }
    EXPECT_TRUE(Signalled.empty()) << "the live status never signals";
}

} // namespace recorder_panel_tests
