// SDL's audio start when it hangs: a bounded start or open gives up with its reason, starts no
// second one while the first runs, and every other audio call (stop, listing, opening, closing)
// returns at once meanwhile; a start given up on that ends well leaves audio running, unless
// audio was stopped during it. SDL's disk driver stands in for the device.
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "held_audio_start.h"
#include "platform/sdl_compat_audio.h"
#include "temp_dir.h"

using tarvik_test::HeldAudioStart;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

namespace {

constexpr const char* kGivenUp = "the audio device did not open in time";
constexpr std::chrono::milliseconds kWait{100};

class audio_start : public ::testing::Test
{
protected:
    TempDir Temp{"tarvik-audio-start"};
    ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv File{"SDL_DISKAUDIOFILE", Temp / "out.raw"};

    void TearDown() override { sdl_compat::ShutdownAudio(); }

    // Runs Call on a thread of its own; false when it has not returned within a minute (it is
    // then freed by letting the start go).
    static bool Returns(const std::function<void()>& Call, HeldAudioStart& Held)
    {
        std::future<void> Done = std::async(std::launch::async, Call);
        if (Done.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
            return true;
        Held.LetGo();
        return false;
    }
};

bool WaitForStarts(const HeldAudioStart& Held, int Count)
{
    for (int Try = 0; Try < 600 && Held.Starts() < Count; ++Try)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Held.Starts() == Count;
}

// A start given up on ends a moment after its starter returns; until then a new bounded start
// gives up at once, so this tries again for up to half a minute.
bool StartsOnceTheGivenUpStartEnds(std::string& Error)
{
    for (int Try = 0; Try < 600; ++Try) {
        if (sdl_compat::InitAudioWithin(std::chrono::seconds(30), &Error))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST_F(audio_start, WhileAStartHangsNothingWaitsForIt)
{
    HeldAudioStart Held;
    std::string Error;
    EXPECT_FALSE(sdl_compat::InitAudioWithin(kWait, &Error));
    EXPECT_EQ(Error, kGivenUp);
    ASSERT_TRUE(WaitForStarts(Held, 1));

    // Each of these took the audio lock the start held, or started a second start.
    const struct
    {
        const char* What;
        std::function<void(std::string&)> Call;
    } Calls[] = {
        {"a bounded start", [](std::string& Why) { EXPECT_FALSE(sdl_compat::InitAudioWithin(kWait, &Why)); }},
        {"a bounded playback open",
         [](std::string& Why) {
             EXPECT_FALSE(sdl_compat::OpenPlaybackStreamWithin(
                 kWait,
                 [](std::string& Reason) {
                     return sdl_compat::InitAudio(&Reason) ? sdl_compat::OpenPlaybackStream(44100, 1, &Reason)
                                                           : sdl_compat::AudioStream{};
                 },
                 &Why));
         }},
        {"a bounded recording open",
         [](std::string& Why) {
             EXPECT_EQ(sdl_compat::OpenAudioCaptureStreamWithin(kWait, "", sdl_compat::SDL_AUDIO_F32LE, 48000, 2, &Why),
                       nullptr);
         }},
        {"an open", [](std::string& Why) { EXPECT_FALSE(sdl_compat::OpenPlaybackStream(44100, 1, &Why)); }},
        {"a recording open",
         [](std::string& Why) {
             EXPECT_EQ(sdl_compat::OpenAudioCaptureStream(nullptr, sdl_compat::SDL_AUDIO_F32LE, 48000, 2, &Why), nullptr);
         }},
        {"a listing",
         [](std::string& Why) {
             std::vector<const char*> Names;
             std::vector<std::string> Storage;
             EXPECT_FALSE(sdl_compat::ListAudioCaptureDevices(Names, Storage));
             Why = sdl_compat::AudioErrorText();
         }},
        {"a close",
         [](std::string&) {
             sdl_compat::AudioStream Stale;
             Stale.Device = 2;
             sdl_compat::DestroyAudioStream(Stale);
             EXPECT_FALSE(Stale);
             sdl_compat::DestroyAudioCaptureStream(new sdl_compat::AudioCaptureStream{2});
         }},
        {"a stop", [](std::string&) { sdl_compat::ShutdownAudio(); }},
    };
    for (const auto& C : Calls) {
        SCOPED_TRACE(C.What);
        std::string Why;
        EXPECT_TRUE(Returns([&] { C.Call(Why); }, Held));
        if (std::string(C.What).rfind("a bounded", 0) == 0) {
            EXPECT_EQ(Why, kGivenUp);
        } else if (!Why.empty()) {
            EXPECT_EQ(Why, "SDL audio is not started");
        }
    }
    EXPECT_EQ(Held.Starts(), 1) << "one start at a time";

    // Let go, the start fails; the next one starts SDL's disk driver.
    Held.LetGo();
    EXPECT_TRUE(StartsOnceTheGivenUpStartEnds(Error)) << Error;
    sdl_compat::AudioStream Stream = sdl_compat::OpenPlaybackStream(44100, 1, &Error);
    EXPECT_TRUE(Stream) << Error;
    sdl_compat::DestroyAudioStream(Stream);
}

TEST_F(audio_start, AStartGivenUpOnKeepsItsOutcome)
{
    for (const bool bStopMeanwhile : {false, true}) {
        SCOPED_TRACE(bStopMeanwhile ? "audio stopped during the start: it stops once the start ends"
                                    : "a slow start that ends well leaves audio running");
        HeldAudioStart Held([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
        std::string Error;
        EXPECT_FALSE(sdl_compat::InitAudioWithin(kWait, &Error));
        EXPECT_EQ(Error, kGivenUp);
        ASSERT_TRUE(WaitForStarts(Held, 1));
        if (bStopMeanwhile)
            sdl_compat::ShutdownAudio();
        Held.LetGo();

        // Opening starts nothing, so a stream opens only on the given-up start's audio.
        sdl_compat::AudioStream Stream;
        for (int Try = 0; Try < 600 && !Stream; ++Try) {
            if (bStopMeanwhile && SDL_WasInit(SDL_INIT_AUDIO) == 0)
                break;
            Stream = sdl_compat::OpenPlaybackStream(44100, 1, &Error);
            if (!Stream)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (bStopMeanwhile) {
            EXPECT_FALSE(Stream);
            EXPECT_FALSE(sdl_compat::OpenPlaybackStream(44100, 1, &Error));
            EXPECT_EQ(Error, "SDL audio is not started");
        } else {
            EXPECT_TRUE(Stream) << Error;
        }
        sdl_compat::DestroyAudioStream(Stream);
        // Audio starts again afterwards.
        EXPECT_TRUE(StartsOnceTheGivenUpStartEnds(Error)) << Error;
        sdl_compat::ShutdownAudio();
    }
}
