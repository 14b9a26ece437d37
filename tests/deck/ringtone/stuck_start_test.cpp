// A ring tone whose audio start hangs: the call returns, the tone is given up and no second
// start begins while the first runs; once the start ends, a later tone plays. SDL's disk
// driver stands in for the device.
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "deck/ring_sound.h"
#include "held_audio_start.h"
#include "platform/sdl_compat_audio.h"
#include "temp_dir.h"

using tarvik_test::HeldAudioStart;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

TEST(stuck_start, ATonesHangingStartHoldsNoCaller)
{
    TempDir Temp("tarvik-ringtone");
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Temp / "ring.raw");
    HeldAudioStart Held;

    // On a thread of its own, so that a tone that waits for the start fails the test instead
    // of hanging it.
    std::future<void> Rung = std::async(std::launch::async, [] {
        PlayDIVazaduvudTransferCompleteSound();
        PlayVIZuviDuzReminderSound();
    });
    ASSERT_EQ(Rung.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(Held.Starts(), 1) << "one start at a time";
    EXPECT_FALSE(fs::exists(Temp / "ring.raw"));

    // Let go, the start fails; the next tone starts audio afresh and plays.
    Held.LetGo();
    bool bPlayed = false;
    for (int Try = 0; Try < 200 && !bPlayed; ++Try) {
        PlayDIVazaduvudTransferCompleteSound();
        bPlayed = fs::exists(Temp / "ring.raw");
        if (!bPlayed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(bPlayed);
    ShutdownRingTones();
    sdl_compat::ShutdownAudio();
}
