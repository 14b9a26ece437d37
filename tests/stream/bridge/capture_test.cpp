// The camera's microphone: name normalisation, words, scores and the choice among injected
// device names; the captured-sample conversion table; and real captures through SDL2's disk
// driver fed from a FIFO, so the test decides exactly how many bytes wait (SDL2 hands them
// over in whole device periods of 1024 frames, 8192 bytes of float stereo).
#include <climits>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bridge_env.h"

using namespace bridge_test;
namespace rules = RTC::BridgeRules;

namespace {

// Injected recording devices for the life of the object.
struct CaptureDevices
{
    // The names are captured by value but stay bare pointers, so the strings must outlive this
    // object; the tests here pass literals. The lister answers with the count, and a negative
    // count stands for a failed listing.
    explicit CaptureDevices(std::vector<const char*> Names)
    {
        sdl_compat::SetAudioCaptureDeviceListerForTesting([Names](std::vector<const char*>& Out) {
            Out = Names;
            return static_cast<int>(Names.size());
        });
    }
    // Takes a lister of the test's own, for listings that fail or change from call to call.
    explicit CaptureDevices(sdl_compat::AudioCaptureDeviceLister Lister)
    {
        sdl_compat::SetAudioCaptureDeviceListerForTesting(std::move(Lister));
    }
    // An empty lister goes in, not the one that was there before, so two of these objects must not
    // overlap: the end of the inner one would also undo the outer one.
    ~CaptureDevices() { sdl_compat::SetAudioCaptureDeviceListerForTesting({}); }
};

// SDL2's disk driver recording from a FIFO that this object writes. SDL reads the FIFO on
// its own thread and blocks there until a whole period is in, so Close must come before the
// capture stops.
class CaptureDisk
{
public:
    // The members are built before this body runs, so the environment already names the disk
    // driver and the FIFO when audio is shut down here and started again by the test.
    CaptureDisk()
    {
        sdl_compat::ShutdownAudio(); // the driver is chosen when SDL audio starts
        EXPECT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
        // Read-write: the open does not wait for a reader, and SDL's reader never sees an end.
        Writer = ::open(Fifo.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(Writer, 0);
    }
    ~CaptureDisk()
    {
        // The FIFO is closed first so that SDL's reader is not left waiting during the shutdown.
        // The ScopedEnv members are destroyed after this body, so the variables still hold while
        // audio shuts down.
        Close();
        sdl_compat::ShutdownAudio();
    }

    // One blocking write, true only if the pipe took the whole string. The largest one here is
    // 40960 bytes, below the 65536 bytes that a Linux pipe holds by default; a larger one could
    // have to wait for SDL to read.
    bool Write(const std::string& Bytes)
    {
        return ::write(Writer, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
    }
    // With the last writer gone, a read on the drained FIFO returns end of file instead of
    // waiting. Setting Writer to -1 lets a test close early and the destructor call this again.
    void Close()
    {
        if (Writer >= 0)
            ::close(Writer);
        Writer = -1;
    }

    tarvik_test::TempDir Dir{"tarvik-bridge-capture"};
    std::string Fifo = Dir / "mic.fifo";
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv In{"SDL_DISKAUDIOFILEIN", Fifo};
    // Zero takes away the driver's pause between periods, so bytes arrive as fast as the test
    // writes them.
    tarvik_test::ScopedEnv Delay{"SDL_DISKAUDIODELAY", "0"};
    int Writer = -1;
};

// One second of a 440 Hz sine, 48 kHz float stereo, as ffmpeg writes it raw; made once.
const std::string& CaptureSine()
{
    // Dir comes first because the initialiser of Bytes writes into it. One second is 48000 frames
    // of 2 channels and 4 bytes, 384000 bytes.
    static tarvik_test::TempDir Dir("tarvik-bridge-capture-sine");
    static const std::string Bytes = [] {
        const std::string Path = Dir / "sine.f32";
        EXPECT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1",
                                          "-ac", "2", "-c:a", "pcm_f32le", "-f", "f32le", Path}));
        return tarvik_test::ReadFile(Path);
    }();
    return Bytes;
}

struct CaptureSent
{
    std::int32_t Frames = 0, Rate = 0, Channels = 0;
    std::int64_t PtsUs = 0;
    std::vector<float> Samples;
};
// Global because the sink is a plain function with no object to record into; CaptureBridge empties
// it when it is built.
std::vector<CaptureSent> gCaptureSent;

// The samples are copied so that they can be compared after the pump has returned. The false
// answer reports a failed send, yet the pump test sees timestamps and the frame count move on:
// progress does not depend on the sink's answer.
bool CaptureSink(const float* Samples, std::int32_t Frames, std::int32_t Rate, std::int32_t Channels,
                 std::int64_t PtsUs)
{
    gCaptureSent.push_back({Frames, Rate, Channels, PtsUs, std::vector<float>(Samples, Samples + Frames * Channels)});
    return false;
}

struct CaptureBridge
{
    CaptureBridge()
    {
        gCaptureSent.clear();
        RTC::BridgeTesting::SetAudioSink(CaptureSink);
    }
    ~CaptureBridge() { RTC::BridgeTesting::SetAudioSink(nullptr); }
    RTC::RTCVideoBridge::RuntimeState& State() { return Access::Runtime(*Bridge); }
    // Bytes that SDL has delivered and no pump has taken. They arrive on SDL's thread, so the
    // tests poll this with WaitFor before they pump.
    std::size_t Waiting() { return sdl_compat::AudioCaptureAvailableBytes(State().AudioCaptureStream); }

    rtc_test::Sandbox Box;
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
};

// FromByte counts bytes while Count counts floats: 640 floats cover 2560 bytes, or 320 stereo
// frames. Nothing checks the range, so the caller must keep FromByte + Count * 4 within Bytes.
std::vector<float> CaptureFloats(const std::string& Bytes, std::size_t FromByte, std::size_t Count)
{
    std::vector<float> Out(Count);
    std::memcpy(Out.data(), Bytes.data() + FromByte, Count * sizeof(float));
    return Out;
}

} // namespace

TEST(capture, NamesNormaliseIntoWords)
{
    // Letters become lower case, a run of other characters becomes one space and the ends are
    // trimmed, so "USB2.0" breaks into "usb2" and "0". The row with a zero byte gives its length,
    // as a plain literal would end at "a".
    const std::pair<std::string, std::string> Normalised[] = {
        {"  USB2.0 HD-Camera: Mic  ", "usb2 0 hd camera mic"},
        {"Studio Cam 2000", "studio cam 2000"},
        {"", ""},
        {"---", ""},
        {"\xC3\x84lpha  Beta", "lpha beta"}, // bytes outside ASCII separate words
        {std::string("a\0b", 3), "a b"},
    };
    for (const auto& [In, Out] : Normalised)
        EXPECT_EQ(rules::NormalizedDeviceText(In), Out) << In;

    // Words under three characters are dropped, here "0" and "hd". Generic words such as "camera"
    // and "mic" stay in; telling those apart is left to IsGenericDeviceToken.
    EXPECT_EQ(rules::DeviceTokens("  USB2.0 HD-Camera: Mic  "), (std::vector<std::string>{"usb2", "camera", "mic"}));
    EXPECT_EQ(rules::DeviceTokens("HD Pro Webcam C920"), (std::vector<std::string>{"pro", "webcam", "c920"}));
    EXPECT_TRUE(rules::DeviceTokens("a b cd").empty());

    for (const char* Word : {"usb", "video", "camera", "webcam", "microphone", "mic", "audio", "input", "capture",
                             "analog", "stereo", "mono", "device"})
        EXPECT_TRUE(rules::IsGenericDeviceToken(Word)) << Word;
    // The match is exact and expects normalised text, so "Camera" with its capital is not generic,
    // and neither is "usb2", although "usb" is.
    for (const char* Word : {"usb2", "cam", "mics", "Camera", "", "pro"})
        EXPECT_FALSE(rules::IsGenericDeviceToken(Word)) << Word;
}

TEST(capture, ScoresOfCameraAndDeviceNames)
{
    struct Case
    {
        const char* Camera;
        const char* Device;
        int Score;
    };
    // Two ways of scoring fit these rows. When one normalised name contains the other, the score
    // is 1000 plus the length of the shorter: "studio cam 2000" has 15 characters, hence 1015, and
    // generic words count here too. Otherwise each shared specific word adds ten per character:
    // "acme" and "pro" give 40 + 30 = 70, in whatever order they stand. A name that normalises to
    // nothing scores 0, even against its equal.
    const Case Cases[] = {
        {"Studio Cam 2000", "Studio Cam 2000 Analog Stereo", 1015},
        {"Studio Cam 2000", "2000 Microphone", 40},
        {"Studio Cam 2000", "Built-in Audio Analog Stereo", 0},
        {"Studio Cam 2000 Analog Stereo", "studio cam 2000", 1015}, // either way round
        {"USB Video Device", "USB Video Device Audio", 1016},
        {"USB Video Device", "USB Audio Device", 0}, // generic words only
        {"Zed HD Camera", "Zed Mic", 30},           // one specific word of three letters
        {"HD Cam", "HD Audio", 0},                  // "hd" is too short to count
        {"Acme Pro Webcam", "Pro Acme Input", 70},
        {"", "Anything", 0},
        {"Anything", "", 0},
        {"---", "---", 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(rules::CameraAudioMatchScore(C.Camera, C.Device), C.Score) << C.Camera << " / " << C.Device;
}

TEST(capture, SelectionAmongInjectedDevices)
{
    struct Case
    {
        const char* Name;
        std::vector<const char*> Devices;
        const char* Camera;
        const char* Chosen;
    };
    // The highest score wins, the earlier device on a tie, and a score under 30 chooses nothing,
    // shown by an empty name. In the first row the devices score 0, 40 and 1015; in the second
    // both score 30.
    const Case Cases[] = {
        {"best of three", {"Built-in Audio", "2000 Microphone", "Studio Cam 2000 Analog Stereo"}, "Studio Cam 2000",
         "Studio Cam 2000 Analog Stereo"},
        {"first of equals", {"Zed Mic A", "Zed Mic B"}, "Zed Camera", "Zed Mic A"},
        {"exactly 30", {"Built-in Audio", "Zed Mic"}, "Zed HD Camera", "Zed Mic"},
        {"below 30", {"HD Audio", "USB Audio Device"}, "HD Cam", ""},
        {"generic camera name", {"USB Audio Device"}, "USB Video Device", ""},
        {"nameless devices skipped", {nullptr, "", "Zed Mic"}, "Zed Camera", "Zed Mic"},
        {"no devices", {}, "Zed Camera", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        CaptureDevices Devices(C.Devices);
        EXPECT_EQ(rules::SelectCameraAudioCaptureDeviceName(C.Camera), C.Chosen);
    }
    // A failed listing and an empty one look the same to the caller: both give an empty name.
    CaptureDevices Failing([](std::vector<const char*>&) { return -1; });
    EXPECT_EQ(rules::SelectCameraAudioCaptureDeviceName("Zed Camera"), "");
}

TEST(capture, ConversionTable)
{
    // Packs the values one after another as they lie in memory, so the little-endian rows count on
    // a little-endian host. The argument's type sets its width: std::int16_t(0) adds two bytes,
    // where a bare 0 would add four.
    const auto Bytes = [](auto... Values) {
        std::vector<std::uint8_t> Out;
        (
            [&] {
                std::uint8_t Raw[sizeof Values];
                std::memcpy(Raw, &Values, sizeof Values);
                Out.insert(Out.end(), Raw, Raw + sizeof Values);
            }(),
            ...);
        return Out;
    };
    struct Case
    {
        const char* Name;
        sdl_compat::SDL_AudioFormat Format;
        std::vector<std::uint8_t> Input;
        bool bOk;
        std::vector<float> Output;
    };
    // Signed samples are divided by the magnitude of their lowest value, so -32768 gives exactly
    // -1 and 32767 stays just under 1. Unsigned bytes are first centred on 128: 255 gives 127/128.
    // Input that ends inside a sample is refused whole, so three bytes of s16 do not yield one
    // sample and a remainder.
    const Case Cases[] = {
        {"s16", sdl_compat::SDL_AUDIO_S16LE, Bytes(std::int16_t(-32768), std::int16_t(32767), std::int16_t(0)), true,
         {-1.0f, 32767.0f / 32768.0f, 0.0f}},
        {"u8", sdl_compat::SDL_AUDIO_U8, {0, 128, 255}, true, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {"s8", sdl_compat::SDL_AUDIO_S8, {0x80, 0x00, 0x7F}, true, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {"s32", sdl_compat::SDL_AUDIO_S32LE, Bytes(INT32_MIN, INT32_MAX, std::int32_t(1)), true,
         {-1.0f, static_cast<float>(2147483647.0 / 2147483648.0), static_cast<float>(1.0 / 2147483648.0)}},
        {"f32 copied unclamped", sdl_compat::SDL_AUDIO_F32LE, Bytes(0.5f, -2.0f, 3.25f), true, {0.5f, -2.0f, 3.25f}},
        {"empty", sdl_compat::SDL_AUDIO_S16LE, {}, true, {}},
        {"partial s16", sdl_compat::SDL_AUDIO_S16LE, {1, 2, 3}, false, {}},
        {"partial f32", sdl_compat::SDL_AUDIO_F32LE, {1, 2, 3, 4, 5}, false, {}},
        {"big-endian s16", sdl_compat::SDL_AUDIO_S16BE, {1, 2}, false, {}},
        {"big-endian f32", sdl_compat::SDL_AUDIO_F32BE, {1, 2, 3, 4}, false, {}},
        {"no sample size", 0x8000, {1, 2}, false, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<float> Output = {9.0f}; // emptied either way
        EXPECT_EQ(rules::ConvertCapturedAudioToFloat(C.Format, C.Input.data(), C.Input.size(), Output), C.bOk);
        EXPECT_EQ(Output, C.Output);
    }
    // The quotient is taken in double precision: 2^24 + 1 survives into the float's rounding.
    std::vector<float> Output;
    // An ASSERT, because Output[0] below would read past an empty vector if the conversion failed.
    ASSERT_TRUE(rules::ConvertCapturedAudioToFloat(sdl_compat::SDL_AUDIO_S32LE,
                                                   Bytes(std::int32_t(16777217)).data(), 4, Output));
    EXPECT_EQ(Output[0], static_cast<float>(16777217.0 / 2147483648.0));
    EXPECT_EQ(rules::AudioBytesPerSample(sdl_compat::SDL_AUDIO_S32LE), 4);
    EXPECT_EQ(rules::AudioBytesPerSample(sdl_compat::SDL_AUDIO_U8), 1);
    // SDL keeps the sample's width in bits in the low byte of the format; 4 bits make no whole
    // byte, so the answer is 0.
    EXPECT_EQ(rules::AudioBytesPerSample(0x8004), 0);
}

TEST(capture, DiskDriverCaptureIsPumpedInTenthsOfASecond)
{
    const std::string& Sine = CaptureSine();
    // Eight periods of 8192 bytes: five go into the first write and three into the second.
    ASSERT_GE(Sine.size(), 65536u);
    CaptureBridge B;
    // Declared after the bridge and so destroyed before it: if an assertion ends the test early,
    // the FIFO is closed before the bridge goes.
    CaptureDisk Disk;
    std::string Error = "untouched";
    ASSERT_TRUE(Access::StartAudioCapture(*B.Bridge, &Error)) << Error;
    EXPECT_EQ(Error, "untouched");
    RTC::RTCVideoBridge::RuntimeState& S = B.State();
    EXPECT_EQ(S.AudioCaptureDeviceName, "Default Input");
    EXPECT_TRUE(S.AudioCaptureActive.load());
    EXPECT_EQ(S.AudioCaptureFormat, sdl_compat::SDL_AUDIO_F32LE);
    EXPECT_EQ(S.AudioCaptureSampleRate, 48000);
    EXPECT_EQ(S.AudioCaptureChannels, 2);
    EXPECT_NE(B.Bridge->StatusText().find("audio cap=on"), std::string::npos);

    // Five periods wait (40960 bytes): one pump takes 100 ms of them, 38400 bytes.
    ASSERT_TRUE(Disk.Write(Sine.substr(0, 5 * 8192)));
    // The wait is for the exact total. A pump made sooner could find fewer periods and send a
    // shorter block than the 4800 frames expected below.
    ASSERT_TRUE(WaitFor([&] { return B.Waiting() == 5 * 8192; }));
    Access::PumpAudioCapture(*B.Bridge);
    ASSERT_EQ(gCaptureSent.size(), 1u);
    EXPECT_EQ(gCaptureSent[0].Frames, 4800);
    EXPECT_EQ(gCaptureSent[0].Rate, 48000);
    EXPECT_EQ(gCaptureSent[0].Channels, 2);
    EXPECT_EQ(gCaptureSent[0].PtsUs, 0);
    EXPECT_EQ(gCaptureSent[0].Samples, CaptureFloats(Sine, 0, 9600));
    EXPECT_EQ(B.Waiting(), 5 * 8192 - 38400u);

    // The next pump takes the 2560 bytes left, stamped after the first 100 ms.
    Access::PumpAudioCapture(*B.Bridge);
    ASSERT_EQ(gCaptureSent.size(), 2u);
    EXPECT_EQ(gCaptureSent[1].Frames, 320);
    EXPECT_EQ(gCaptureSent[1].PtsUs, 100000);
    EXPECT_EQ(gCaptureSent[1].Samples, CaptureFloats(Sine, 38400, 640));
    Access::PumpAudioCapture(*B.Bridge); // nothing waits: nothing is sent
    EXPECT_EQ(gCaptureSent.size(), 2u);

    // Less than 100 ms waiting (three periods, 24576 bytes): all of it.
    ASSERT_TRUE(Disk.Write(Sine.substr(5 * 8192, 3 * 8192)));
    ASSERT_TRUE(WaitFor([&] { return B.Waiting() == 3 * 8192; }));
    Access::PumpAudioCapture(*B.Bridge);
    ASSERT_EQ(gCaptureSent.size(), 3u);
    EXPECT_EQ(gCaptureSent[2].Frames, 3072);
    // 5120 frames come to 106666 microseconds, rounded down. The product before the division,
    // 5120000000, does not fit 32 bits, hence the LL.
    EXPECT_EQ(gCaptureSent[2].PtsUs, (4800 + 320) * 1000000LL / 48000);
    EXPECT_EQ(gCaptureSent[2].Samples, CaptureFloats(Sine, 5 * 8192, 3072 * 2));
    EXPECT_EQ(B.Waiting(), 0u);
    // This counts frames, not single floats: 8192 so far. The timestamps above agree with this
    // count divided by the rate.
    EXPECT_EQ(S.AudioCaptureSamplesQueued, 4800 + 320 + 3072);

    // A captured format outside the five: each pump says so, sends nothing, stays open.
    S.AudioCaptureFormat = sdl_compat::SDL_AUDIO_S16BE;
    for (int Pump = 0; Pump < 2; ++Pump) {
        // Reset before each pump, so the sentence checked below must come from that pump and not
        // from the one before.
        Access::SetStatusText(*B.Bridge, "Before the pump.");
        ASSERT_TRUE(Disk.Write(Sine.substr(0, 8192)));
        ASSERT_TRUE(WaitFor([&] { return B.Waiting() == 8192; }));
        Access::PumpAudioCapture(*B.Bridge);
        EXPECT_EQ(Access::RawStatus(*B.Bridge), "Audio capture format is not supported for streaming.");
        EXPECT_EQ(gCaptureSent.size(), 3u);
        EXPECT_TRUE(S.AudioCaptureActive.load());
        EXPECT_NE(S.AudioCaptureStream, nullptr);
    }

    Disk.Close();
    Access::StopAudioCapture(*B.Bridge);
    EXPECT_EQ(S.AudioCaptureStream, nullptr);
    EXPECT_EQ(S.AudioCaptureDevice, 0u);
    EXPECT_FALSE(S.AudioCaptureActive.load());
    // The format returns to float, so the S16BE forced above does not outlast the capture.
    EXPECT_EQ(S.AudioCaptureFormat, sdl_compat::SDL_AUDIO_F32LE);
    EXPECT_EQ(S.AudioCaptureSampleRate, 0);
    EXPECT_EQ(S.AudioCaptureSamplesQueued, 0);
    EXPECT_EQ(S.AudioCaptureDeviceName, "");
    Access::StopAudioCapture(*B.Bridge); // harmless when repeated
    Access::PumpAudioCapture(*B.Bridge);  // and so is a pump without a stream
    EXPECT_EQ(gCaptureSent.size(), 3u);
}

TEST(capture, MatchedDeviceThatFailsToOpenFallsBackToTheDefault)
{
    CaptureBridge B;
    CaptureDisk Disk;
    // The disk driver opens only its default device, so the matched name fails to open.
    CaptureDevices Devices({"Built-in Audio Analog Stereo", "Studio Cam 2000 Analog Stereo"});
    // With this name the second injected device scores 1015, so the start has a match to try
    // before the default.
    B.State().CameraCaptureName = "Studio Cam 2000";
    std::string Error = "untouched";
    ASSERT_TRUE(Access::StartAudioCapture(*B.Bridge, &Error)) << Error;
    // A fallback that works counts as a plain success: the failed first open is not reported.
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(B.State().AudioCaptureDeviceName, "Default Input");
    EXPECT_TRUE(B.State().AudioCaptureActive.load());
    // A start stops the previous capture first, and timestamps restart.
    B.State().AudioCaptureSamplesQueued = 99;
    ASSERT_TRUE(Access::StartAudioCapture(*B.Bridge, &Error)) << Error;
    EXPECT_EQ(B.State().AudioCaptureSamplesQueued, 0);
    Disk.Close();
    B.Bridge->Stop();
    EXPECT_FALSE(B.State().AudioCaptureActive.load());
}

TEST(capture, StartFailuresReportTheirSentences)
{
    {
        SCOPED_TRACE("no audio driver");
        CaptureBridge B;
        // Audio may still be running from an earlier test, and the driver variable takes effect
        // only when it starts.
        sdl_compat::ShutdownAudio();
        tarvik_test::ScopedEnv Driver("SDL_AUDIODRIVER", "tarvik-no-such-driver");
        std::string Error;
        EXPECT_FALSE(Access::StartAudioCapture(*B.Bridge, &Error));
        // rfind at position 0 tests for a prefix; the next check requires that some reason follows
        // it.
        EXPECT_EQ(Error.rfind("Audio capture unavailable: ", 0), 0u) << Error;
        EXPECT_GT(Error.size(), std::strlen("Audio capture unavailable: "));
        EXPECT_FALSE(B.State().AudioCaptureActive.load());
        EXPECT_EQ(B.State().AudioCaptureStream, nullptr);
    }
    {
        SCOPED_TRACE("second listing fails");
        CaptureBridge B;
        CaptureDisk Disk;
        int Calls = 0;
        CaptureDevices Devices([&Calls](std::vector<const char*>& Out) {
            // The first listing serves the choice by name and the second the opening, so failing
            // from the second call on gets past the choice. Calls is declared before Devices
            // because the lister holds a reference to it.
            if (++Calls > 1)
                return -1;
            Out = {"Zed Mic"};
            return 1;
        });
        B.State().CameraCaptureName = "Zed Camera";
        std::string Error;
        EXPECT_FALSE(Access::StartAudioCapture(*B.Bridge, &Error));
        EXPECT_EQ(Error.rfind("Could not enumerate camera audio devices: ", 0), 0u) << Error;
        EXPECT_EQ(B.State().AudioCaptureStream, nullptr);
    }
    {
        SCOPED_TRACE("matched device gone from the second listing: the default");
        CaptureBridge B;
        CaptureDisk Disk;
        int Calls = 0;
        CaptureDevices Devices([&Calls](std::vector<const char*>& Out) {
            if (++Calls == 1)
                Out = {"Zed Mic"};
            // From the second call on no name is added, so the listing succeeds without the chosen
            // device. Unlike a failed listing, that leads to the default device and not to an
            // error.
            return static_cast<int>(Out.size());
        });
        B.State().CameraCaptureName = "Zed Camera";
        std::string Error;
        ASSERT_TRUE(Access::StartAudioCapture(*B.Bridge, &Error)) << Error;
        EXPECT_EQ(B.State().AudioCaptureDeviceName, "Default Input");
        Disk.Close();
        B.Bridge->Stop();
    }
}
