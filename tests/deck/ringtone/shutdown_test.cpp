// Stopping the ring tones before SDL shuts down, as the desktop does on exit: a sound that
// is still playing is closed at once and its thread joined, and a later one plays nothing.
// SDL's disk driver stands in for the device (its file is open while the device is).
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "deck/ring_sound.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_audio.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t ThreadCount()
{
    std::size_t Count = 0;
    for ([[maybe_unused]] const fs::directory_entry& Task : fs::directory_iterator("/proc/self/task"))
        ++Count;
    return Count;
}

// Whether this process holds Path open.
bool HoldsOpen(const std::string& Path)
{
    const fs::path Wanted = fs::weakly_canonical(Path);
    for (const fs::directory_entry& Fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code Error;
        const fs::path Target = fs::read_symlink(Fd.path(), Error);
        if (!Error && Target == Wanted)
            return true;
    }
    return false;
}

} // namespace

TEST(shutdown, TonesThatEndedOnTheirOwnLeaveNoThread)
{
    TempDir Temp("tarvik-ringtone");
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Temp / "ring.raw");
    ASSERT_TRUE(sdl_compat::InitAudio());
    const std::size_t ThreadsBefore = ThreadCount();
    PlayDIVazaduvudTransferCompleteSound();
    // The tone closes its own device after 2,120 ms and its thread ends.
    const Clock::time_point Deadline = Clock::now() + std::chrono::seconds(30);
    while (HoldsOpen(Temp / "ring.raw") && Clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(HoldsOpen(Temp / "ring.raw"));
    while (ThreadCount() != ThreadsBefore && Clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ThreadCount(), ThreadsBefore);
    sdl_compat::ShutdownAudio();
}

TEST(shutdown, RightAfterATransferSoundClosesTheDeviceAndJoinsItsThread)
{
    TempDir Temp("tarvik-ringtone");
    const std::string Output = Temp / "ring.raw";
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    // As the desktop: audio is started on the main thread before any sound.
    ASSERT_TRUE(sdl_compat::InitAudio());
    const std::size_t ThreadsBefore = ThreadCount();

    PlayDIVazaduvudTransferCompleteSound();
    ASSERT_TRUE(HoldsOpen(Output)) << "the sound did not open its device";
    EXPECT_GT(ThreadCount(), ThreadsBefore);

    const Clock::time_point Start = Clock::now();
    ShutdownRingTones();
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
    // Well before the sound's own 2,120 ms hold.
    EXPECT_LT(Took, 1000);
    EXPECT_FALSE(HoldsOpen(Output));
    // The joined thread leaves /proc/self/task a moment after the join returns. The wait stays
    // far below the sound's own hold, so a thread left to end by itself still fails here.
    const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(500);
    while (ThreadCount() != ThreadsBefore && Clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ThreadCount(), ThreadsBefore);

    // SDL goes down right after; nothing of the sound touches it later.
    sdl_compat::ShutdownAudio();
    sdl_compat::ShutdownVideo();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(ThreadCount(), ThreadsBefore);
    ShutdownRingTones(); // idempotent
}

TEST(shutdown, SoundAfterShutdownOpensNoDevice)
{
    TempDir Temp("tarvik-ringtone");
    const std::string Output = Temp / "late.raw";
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    ShutdownRingTones();
    const std::size_t ThreadsBefore = ThreadCount();
    PlayDIVazaduvudTransferCompleteSound();
    PlayVIZuviDuzReminderSound();
    EXPECT_FALSE(fs::exists(Output));
    EXPECT_EQ(ThreadCount(), ThreadsBefore);
}
