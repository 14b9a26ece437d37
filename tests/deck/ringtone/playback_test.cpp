// The transfer ring played through SDL's disk audio driver, which writes what the device
// plays into a file at the pace of real playback.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deck/ring_sound.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<float> ReadSamples(const std::string& Path)
{
    const std::string Bytes = tarvik_test::ReadFile(Path);
    std::vector<float> Samples(Bytes.size() / sizeof(float));
    // An empty file (the device has written nothing yet) gives no buffer to copy into.
    if (!Samples.empty())
        std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(float));
    return Samples;
}

// The device plays silence until it is resumed, so the pattern can start after a few
// buffers of zeros; its own first sample is a zero as well. Index of the pattern's first
// sample in Played, or -1 while no sound has arrived.
long PatternStart(const std::vector<float>& Played)
{
    for (std::size_t Index = 0; Index < Played.size(); ++Index)
        if (Played[Index] != 0.0f)
            return static_cast<long>(Index) - 1;
    return -1;
}

// Waits (generously: the machine may be loaded) until the file holds the whole pattern.
std::vector<float> WaitForPattern(const std::string& Path, std::size_t Frames)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<float> Played;
    while (std::chrono::steady_clock::now() < Deadline) {
        Played = ReadSamples(Path);
        const long Start = PatternStart(Played);
        if (Start >= 0 && Played.size() >= Start + Frames)
            return Played;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Played;
}

void ExpectHoldsPattern(const std::vector<float>& Played, const std::vector<float>& Pattern)
{
    const long Start = PatternStart(Played);
    ASSERT_GE(Start, 0) << "no sound was played";
    ASSERT_GE(Played.size(), Start + Pattern.size()) << "the file is short of the pattern";
    for (std::size_t Index = 0; Index < Pattern.size(); ++Index)
        ASSERT_EQ(Played[Start + Index], Pattern[Index]) << "sample " << Index;
}

// Lets the sound's thread close its device before the files go away.
void WaitUntilFileStopsGrowing(const std::string& Path)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::uintmax_t Last = 0;
    int StableTurns = 0;
    while (StableTurns < 5 && std::chrono::steady_clock::now() < Deadline) {
        std::error_code Error;
        const std::uintmax_t Size = fs::file_size(Path, Error);
        StableTurns = Size == Last ? StableTurns + 1 : 0;
        Last = Size;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace

TEST(playback, ReturnsAtOnceAndTheDevicePlaysTheWholePattern)
{
    TempDir Temp("tarvik-ringtone");
    const std::string Output = Temp / "ring.raw";
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    const std::vector<float> Pattern = SynthesizeRingTone(RingTone::TransferComplete, 44100);

    PlayDIVazaduvudTransferCompleteSound();
    // The device is open, its output has begun, and 2 s of sound cannot have played yet.
    ASSERT_TRUE(fs::exists(Output));
    EXPECT_LT(fs::file_size(Output), Pattern.size() * sizeof(float));

    ExpectHoldsPattern(WaitForPattern(Output, Pattern.size()), Pattern);
    WaitUntilFileStopsGrowing(Output);
}

// A device that plays slower than the clock (a loaded machine) still gets the tail: the
// disk driver's per-buffer delay of 40 ms against 23 ms of sound stretches 2 s to 3.5 s.
TEST(playback, DevicePlayingSlowerThanTheClockStillPlaysTheTail)
{
    TempDir Temp("tarvik-ringtone");
    const std::string Output = Temp / "slow.raw";
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    ScopedEnv Delay("SDL_DISKAUDIODELAY", "40");
    const std::vector<float> Pattern = SynthesizeRingTone(RingTone::TransferComplete, 44100);
    PlayDIVazaduvudTransferCompleteSound();
    WaitUntilFileStopsGrowing(Output);
    ExpectHoldsPattern(ReadSamples(Output), Pattern);
}

TEST(playback, OverlappingCallsBothPlay)
{
    TempDir Temp("tarvik-ringtone");
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    const std::vector<float> Pattern = SynthesizeRingTone(RingTone::TransferComplete, 44100);
    // The disk driver takes its file name when a device opens: one file per sound.
    const std::string First = Temp / "first.raw";
    const std::string Second = Temp / "second.raw";
    {
        ScopedEnv File("SDL_DISKAUDIOFILE", First);
        PlayDIVazaduvudTransferCompleteSound();
    }
    {
        ScopedEnv File("SDL_DISKAUDIOFILE", Second);
        PlayDIVazaduvudTransferCompleteSound();
    }
    ExpectHoldsPattern(WaitForPattern(First, Pattern.size()), Pattern);
    ExpectHoldsPattern(WaitForPattern(Second, Pattern.size()), Pattern);
    WaitUntilFileStopsGrowing(First);
    WaitUntilFileStopsGrowing(Second);
}
