// The recorder's capture devices on SDL's disk driver: the one device it offers reads a raw
// float stereo 48 kHz tone from a file. The listing's odd cases come from an injected list;
// an audio start that hangs leaves the recorder without input, saying why, at once.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include <SDL.h>

#include "held_audio_start.h"
#include "platform/sdl_compat_audio.h"
#include "screenrec_rig.h"
#include "temp_dir.h"

namespace recaudio_capture_tests {
using namespace screenrec_test;

namespace {

constexpr const char* kRecAudioDiskDevice = "System audio capture device";

// The disk driver's input: seconds of a 440 Hz tone, float stereo 48 kHz, raw.
class recaudio_capture : public ::testing::Test
{
protected:
    tarvik_test::TempDir Dir{"recaudio"};
    std::optional<tarvik_test::ScopedEnv> Driver, Input, Output, Delay;

    void SetUp() override
    {
        const std::string In = Dir / "tone.raw";
        const std::vector<float> Tone = TonePcm(48000, 2, 48000 * 4);
        std::ofstream(In, std::ios::binary)
            .write(reinterpret_cast<const char*>(Tone.data()), std::streamsize(Tone.size() * sizeof(float)));
        sdl_compat::ShutdownAudio();
        Driver.emplace("SDL_AUDIODRIVER", "disk");
        Input.emplace("SDL_DISKAUDIOFILEIN", In);
        Output.emplace("SDL_DISKAUDIOFILE", Dir / "out.raw");
        Delay.emplace("SDL_DISKAUDIODELAY", "1");
        ASSERT_TRUE(sdl_compat::InitAudio());
    }
    void TearDown() override
    {
        sdl_compat::SetAudioCaptureDeviceListerForTesting({});
        sdl_compat::ShutdownAudio();
    }
};

std::int64_t RecAudioSamples(Recorder& R)
{
    std::lock_guard<std::mutex> Lock(R.Mutex);
    return R.AudioCaptureSamplesQueued;
}

} // namespace

TEST_F(recaudio_capture, TheDiskDriverOffersOneDevice)
{
    std::string Error = "untouched";
    EXPECT_EQ(Recorder::EnumerateAudioCaptureDeviceNames(&Error), std::vector<std::string>{kRecAudioDiskDevice});
    EXPECT_EQ(Error, "untouched");
}

TEST_F(recaudio_capture, OpeningTheDefaultOrANamedDevice)
{
    struct Case
    {
        const char* Preferred;
        const char* Active;
    } Cases[] = {{"", "Default Input"}, {kRecAudioDiskDevice, kRecAudioDiskDevice}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Preferred);
        Recorder R;
        R.SetPreferredAudioCaptureDeviceName(C.Preferred);
        std::string Error = "untouched";
        ASSERT_TRUE(R.StartAudioCapture(&Error)) << Error;
        EXPECT_EQ(Error, "untouched");
        ASSERT_EQ(CaptureOpenOutcome(R), "");
        {
            std::lock_guard<std::mutex> Lock(R.Mutex);
            EXPECT_EQ(R.ActiveAudioCaptureDeviceName, C.Active);
            EXPECT_NE(R.AudioCaptureStream, nullptr);
            EXPECT_NE(R.AudioCaptureDevice, 0u);
            EXPECT_EQ(R.AudioCaptureFormat, sdl_compat::SDL_AUDIO_F32LE);
            EXPECT_EQ(R.AudioCaptureSampleRate, 48000);
            EXPECT_EQ(R.AudioCaptureChannels, 2);
            EXPECT_TRUE(R.bAudioActive);
        }
        R.StopAudioCapture();
    }
}

TEST_F(recaudio_capture, ChunksWithoutARecordingAreCountedAndDropped)
{
    Recorder R;
    ASSERT_TRUE(R.StartAudioCapture(nullptr));
    ASSERT_TRUE(WaitFor([&] { return RecAudioSamples(R) >= 3 * 2048; }));
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_TRUE(R.EncodeJobs.empty());
        // The last chunk's time is the audio read before it.
        EXPECT_GE(R.AudioCaptureChunkPtsUsLast, 2 * 42666);
        EXPECT_LT(R.AudioCaptureChunkPtsUsLast, R.AudioCaptureSamplesQueued * 1000000 / 48000);
    }
    R.StopAudioCapture();
    EXPECT_EQ(RecAudioSamples(R), 0);
}

TEST(recaudio_capture_time, ChunkTimesCountSamples)
{
    struct Case
    {
        std::int64_t Before;
        int Rate;
        std::int64_t Us;
    } Cases[] = {{0, 48000, 0},        {2048, 48000, 42666}, {4096, 48000, 85333},
                 {6144, 48000, 128000}, {441, 44100, 10000},  {100, 0, 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(Recorder::AudioCaptureChunkPtsUs(C.Before, C.Rate), C.Us) << C.Before << " at " << C.Rate;
}

TEST_F(recaudio_capture, StartingAgainEndsTheOldCaptureAndStopAloneResets)
{
    Recorder R;
    R.StopAudioCapture();
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_EQ(R.AudioCaptureStream, nullptr);
        EXPECT_EQ(R.AudioCaptureDevice, 0u);
        EXPECT_EQ(R.AudioCaptureSampleRate, 0);
        EXPECT_TRUE(R.ActiveAudioCaptureDeviceName.empty());
        EXPECT_TRUE(R.bStopAudioCapture);
    }
    EXPECT_FALSE(R.AudioCaptureThread.joinable());

    ASSERT_TRUE(R.StartAudioCapture(nullptr));
    ASSERT_TRUE(WaitFor([&] { return RecAudioSamples(R) >= 2048; }));
    // Assigning over a running thread would end the process: the old one was joined first.
    ASSERT_TRUE(R.StartAudioCapture(nullptr));
    EXPECT_TRUE(R.AudioCaptureThread.joinable());
    ASSERT_TRUE(WaitFor([&] { return RecAudioSamples(R) >= 2048; }));
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_NE(R.AudioCaptureStream, nullptr);
        EXPECT_FALSE(R.bStopAudioCapture);
    }
    R.StopAudioCapture();
    EXPECT_FALSE(R.AudioCaptureThread.joinable());
}

// The start returns while SDL's start is still held: the caller never waits for it. The
// capture thread waits its bound, then gives up saying why; a stop ends that wait at once.
TEST_F(recaudio_capture, AHangingAudioStartLeavesTheRecorderWithoutInput)
{
    const std::string GivenUp = "Audio input unavailable: the audio device did not open in time";
    tarvik_test::HeldAudioStart Held;
    for (const char* Preferred : {"", kRecAudioDiskDevice}) {
        SCOPED_TRACE(*Preferred ? "a chosen device" : "the default device");
        Recorder R;
        R.SetPreferredAudioCaptureDeviceName(Preferred);
        std::string Error;
        EXPECT_TRUE(R.StartAudioCapture(&Error));
        EXPECT_EQ(Error, "");
        EXPECT_TRUE(WaitFor([&] { return Held.Starts() == 1; })) << "the start is held";
        EXPECT_EQ(CaptureOpenOutcome(R), GivenUp);
        {
            std::lock_guard<std::mutex> Lock(R.Mutex);
            EXPECT_EQ(R.AudioCaptureStream, nullptr);
            EXPECT_FALSE(R.bAudioActive);
        }
        R.StopAudioCapture();
        EXPECT_FALSE(R.AudioCaptureThread.joinable());
        std::string ListError;
        EXPECT_TRUE(Recorder::EnumerateAudioCaptureDeviceNames(&ListError).empty());
        EXPECT_EQ(ListError, GivenUp);
    }
    EXPECT_EQ(Held.Starts(), 1) << "one start at a time";

    // Let go, the start fails; the next start opens the disk driver's device.
    Held.LetGo();
    Recorder R;
    std::string Outcome = "not tried";
    for (int Try = 0; Try < 200 && !Outcome.empty(); ++Try) {
        Outcome = StartCaptureAndWait(R);
        if (!Outcome.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Outcome, "");
    R.StopAudioCapture();
}

// A start held a second, as a Bluetooth headset switching its profile holds it, still opens
// the device: the capture waits for it off the caller's thread. A stop while it waits ends
// the wait and leaves no device open.
TEST_F(recaudio_capture, ASlowAudioStartStillOpensTheDevice)
{
    sdl_compat::ShutdownAudio();
    {
        tarvik_test::HeldAudioStart Held([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
        Recorder R;
        ASSERT_TRUE(R.StartAudioCapture(nullptr));
        ASSERT_TRUE(WaitFor([&] { return Held.Starts() == 1; }));
        {
            std::lock_guard<std::mutex> Lock(R.Mutex);
            EXPECT_TRUE(R.bAudioCaptureOpening) << "the start is still held";
            EXPECT_TRUE(R.bAudioActive);
            EXPECT_EQ(R.AudioCaptureStream, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Held.LetGo();
        EXPECT_EQ(CaptureOpenOutcome(R), "");
        ASSERT_TRUE(WaitFor([&] { return RecAudioSamples(R) >= 2048; })) << "the device is read";
        R.StopAudioCapture();
    }
    sdl_compat::ShutdownAudio();
    {
        tarvik_test::HeldAudioStart Held([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
        Recorder R;
        ASSERT_TRUE(R.StartAudioCapture(nullptr));
        ASSERT_TRUE(WaitFor([&] { return Held.Starts() == 1; }));
        R.StopAudioCapture();
        EXPECT_FALSE(R.AudioCaptureThread.joinable());
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_EQ(R.AudioCaptureStream, nullptr);
        EXPECT_EQ(R.AudioCaptureProblem, "") << "a stop is no problem";
    }
}

TEST_F(recaudio_capture, InjectedDeviceListsAndTheirStarts)
{
    static const char* const Dup[] = {"Mic A", "Mic B", "Mic A"};
    static const char* const Odd[] = {nullptr, "", "Mic C"};
    struct Case
    {
        const char* What;
        int Count;
        std::vector<const char*> Names;
        std::vector<std::string> Listed;
        std::string ListError; // prefix; empty when the listing succeeds
        std::string Preferred;
        bool bStarts;
        std::string StartError; // prefix
    } Cases[] = {
        {"duplicates once", 3, {Dup, Dup + 3}, {"Mic A", "Mic B"}, "", "", true, ""},
        {"null and empty names skipped", 3, {Odd, Odd + 3}, {"Mic C"}, "", "", true, ""},
        {"no devices, default still tried", 0, {}, {}, "", "", true, ""},
        {"no devices, a name is gone", 0, {}, {}, "", "Mic A", false,
         "Audio input device is no longer available: Mic A"},
        {"a negative count", -1, {}, {}, "Could not enumerate audio capture devices: ", "Mic A", false,
         "Could not enumerate audio capture devices: "},
        {"a missing name, the default not tried", 3, {Dup, Dup + 3}, {"Mic A", "Mic B"}, "", "Gone", false,
         "Audio input device is no longer available: Gone"},
        {"listed but SDL cannot open it", 3, {Dup, Dup + 3}, {"Mic A", "Mic B"}, "", "Mic B", false,
         "Audio input unavailable for 'Mic B': "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        sdl_compat::SetAudioCaptureDeviceListerForTesting([&C](std::vector<const char*>& Names) {
            Names = C.Names;
            return C.Count;
        });
        std::string Error;
        EXPECT_EQ(Recorder::EnumerateAudioCaptureDeviceNames(&Error), C.Listed);
        EXPECT_EQ(Error.rfind(C.ListError, 0), 0u) << Error;
        EXPECT_EQ(Error.empty(), C.ListError.empty()) << Error;

        Recorder R;
        R.SetPreferredAudioCaptureDeviceName(C.Preferred);
        const std::string StartError = StartCaptureAndWait(R);
        EXPECT_EQ(StartError.empty(), C.bStarts) << StartError;
        EXPECT_EQ(StartError.rfind(C.StartError, 0), 0u) << StartError;
        if (C.StartError.rfind("Audio input device is no longer available: ", 0) == 0) {
            EXPECT_EQ(StartError, C.StartError);
        }
        {
            std::lock_guard<std::mutex> Lock(R.Mutex);
            EXPECT_EQ(R.AudioCaptureStream != nullptr, C.bStarts);
            EXPECT_EQ(R.ActiveAudioCaptureDeviceName, C.bStarts ? "Default Input" : "");
        }
        R.StopAudioCapture();
        EXPECT_FALSE(R.AudioCaptureThread.joinable());
    }
}

// A recording's file names an audio stream only for a microphone that opened, whenever it
// opens before the header's wait ends: no audio server, a start held and then failing, and a
// start held a second (a Bluetooth headset) that then opens the disk driver's device.
TEST_F(recaudio_capture, ARecordingHasAnAudioStreamOnlyForAMicrophoneThatOpened)
{
    struct Case
    {
        const char* What;
        bool bNoServer;        // SDL's PipeWire driver with no server to reach
        bool bHeld;            // SDL's start held until the pictures are queued
        bool bOpens;           // the held start then succeeds
        std::string Problem;   // the warning's text, a prefix; empty when the device opens
    } Cases[] = {
        {"no audio server", true, false, false, "Audio input unavailable: "},
        {"a start held, then failing", false, true, false, "Audio input unavailable: "},
        {"a start held, then opening", false, true, true, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        tarvik_test::TempDir NoServer("recaudio-noserver");
        std::optional<tarvik_test::ScopedEnv> Runtime, PwRuntime, PwRemote;
        if (C.bNoServer) {
            Driver.emplace("SDL_AUDIODRIVER", "pipewire");
            Runtime.emplace("XDG_RUNTIME_DIR", NoServer.Path());
            PwRuntime.emplace("PIPEWIRE_RUNTIME_DIR", NoServer.Path());
            PwRemote.emplace("PIPEWIRE_REMOTE", NoServer / "none");
        }
        sdl_compat::ShutdownAudio();
        std::optional<tarvik_test::HeldAudioStart> Held;
        if (C.bHeld) {
            if (C.bOpens)
                Held.emplace([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
            else
                Held.emplace();
        }
        Env E;
        Recorder R;
        R.SetAudioSourceMode(Mode::Camera);
        ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr)) << R.GetStatusSnapshot().LastError;
        E.Toasts();
        int Picture = 0;
        for (; Picture < 10; ++Picture)
            ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, Picture)));
        if (Held) {
            ASSERT_TRUE(WaitFor([&] { return Held->Starts() == 1; }));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Held->LetGo();
        }
        EXPECT_EQ(CaptureOpenOutcome(R).rfind(C.Problem, 0), 0u);
        if (C.bOpens) {
            // A second of the tone, with pictures along.
            ASSERT_TRUE(WaitFor([&] {
                R.QueueEncodeJob(VideoJob(64, 48, Picture++));
                return RecAudioSamples(R) >= 48000;
            }));
        } else {
            R.HandleAsyncFailure();
            const std::vector<Toast> Said = E.Toasts();
            ASSERT_EQ(Said.size(), 1u);
            EXPECT_EQ(Said[0].Title, "Recording Without Sound");
            EXPECT_EQ(Said[0].Text.rfind(C.Problem, 0), 0u) << Said[0].Text;
        }
        ASSERT_TRUE(R.Stop());
        const RecordingFacts P = ProbeRecording(E.File("capture00000.mkv"));
        EXPECT_EQ(P.Streams, C.bOpens ? 2u : 1u) << "never an empty audio track";
        EXPECT_GE(rec_test::PacketCount(P.Video), 10);
        if (C.bOpens) {
            EXPECT_GT(rec_test::PacketCount(P.Audio), 0);
            EXPECT_GT(DecodedAudioSeconds(E.File("capture00000.mkv")), 0.5);
        }
        Held.reset();
        Driver.emplace("SDL_AUDIODRIVER", "disk");
        sdl_compat::ShutdownAudio();
    }
}

} // namespace recaudio_capture_tests
