// Without usable audio the ring tones return silently. The unknown driver must be the first
// audio start of the process, so this program never starts audio successfully before it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "deck/ring_sound.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

TEST(no_device, AudioThatCannotStartIsSilent)
{
    ScopedEnv Driver("SDL_AUDIODRIVER", "no-such-driver");
    PlayDIVazaduvudTransferCompleteSound();
    PlayVIZuviDuzReminderSound();
    SUCCEED();
}

TEST(no_device, DeviceThatCannotOpenIsSilent)
{
    TempDir Temp("tarvik-ringtone");
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    // The disk driver's device fails to open when its file cannot be created.
    const std::string Output = Temp / "missing/ring.raw";
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    PlayDIVazaduvudTransferCompleteSound();
    PlayVIZuviDuzReminderSound();
    EXPECT_FALSE(fs::exists(Output));
    EXPECT_TRUE(fs::is_empty(Temp.Path()));
}
