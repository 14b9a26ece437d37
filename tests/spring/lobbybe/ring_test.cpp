// The lobby's private-message ring: its samples, and what SDL's disk driver (which writes
// what the device plays into a file, at the pace of real playback) receives.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_audio.h"
#include "spring/vantrel_ring_audio.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using springlobby::VantrelRingAudio;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

// Lengths in samples: at 44100 Hz a beep lasts 3675 / 44100 s, about 83 ms, and a gap 50 ms. Three
// beeps with two gaps between them give 3 * 3675 + 2 * 2205 = 15435 samples.
constexpr int kLobbyBeep = 3675;
constexpr int kLobbyGap = 2205;

std::vector<float> ReadLobbyRingFile(const std::string& Path)
{
    const std::string Bytes = tarvik_test::ReadFile(Path);
    // The division drops an incomplete float at the end, which a read can meet while SDL is still
    // writing. The copy below counts in whole samples for the same reason.
    std::vector<float> Samples(Bytes.size() / sizeof(float));
    if (!Samples.empty())
        std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(float));
    return Samples;
}

// Index where Pattern lies whole in Played, searching from the end; -1 when it does not.
long LastLobbyRingAt(const std::vector<float>& Played, const std::vector<float>& Pattern)
{
    // Must come before the subtraction below, since the sizes are unsigned and a shorter Played
    // would wrap to a huge start index.
    if (Played.size() < Pattern.size())
        return -1;
    // Start is signed so that the loop can step below 0 and end.
    for (long Start = long(Played.size() - Pattern.size()); Start >= 0; --Start)
        if (std::memcmp(Played.data() + Start, Pattern.data(), Pattern.size() * sizeof(float)) == 0)
            return Start;
    return -1;
}

// Generous waits: the machine may be loaded. Nothing is asserted about time.
std::vector<float> WaitForLobbyRing(const std::string& Path, const std::vector<float>& Pattern)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<float> Played;
    while (std::chrono::steady_clock::now() < Deadline) {
        // The whole file is read anew on each turn. On a timeout the last read is returned without
        // the pattern, and the caller's own search then fails the test.
        Played = ReadLobbyRingFile(Path);
        if (LastLobbyRingAt(Played, Pattern) >= 0)
            return Played;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Played;
}

class ring : public ::testing::Test
{
protected:
    // Runs after the locals of the test body are gone, the ring object included, so no ring is in
    // use when audio shuts down. The next test then starts audio afresh under its own driver
    // variables.
    void TearDown() override { sdl_compat::ShutdownAudio(); }
    TempDir Dir{"tarvik-lobby-ring"};
};

TEST_F(ring, SampleBuffer)
{
    const std::vector<float> Samples = springlobby::BuildVantrelRingSamples();
    ASSERT_EQ(Samples.size(), 15435u);
    const double Pi = std::acos(-1.0);
    float Peak = 0.0f;
    for (float Sample : Samples)
        Peak = std::max(Peak, std::fabs(Sample));
    EXPECT_LE(Peak, 0.32f);
    EXPECT_GT(Peak, 0.31f);
    for (int Beep = 0; Beep < 3; ++Beep) {
        SCOPED_TRACE(Beep);
        // The beeps start at samples 0, 5880 and 11760.
        const std::size_t Start = std::size_t(Beep) * (kLobbyBeep + kLobbyGap);
        EXPECT_EQ(Samples[Start], 0.0f);
        // The last sample of a beep, index 3674, is the 880 Hz sine scaled down to 0.32 / 1102:
        // almost silent but not zero. The comparison is exact, so a change in the order or
        // precision of the arithmetic can fail it.
        const double Last = std::sin(2.0 * Pi * 880.0 * (kLobbyBeep - 1) / 44100.0) * 0.32 / 1102.0;
        EXPECT_EQ(Samples[Start + kLobbyBeep - 1], static_cast<float>(Last));
        EXPECT_NE(Samples[Start + 1], 0.0f);
        // No gap follows the third beep: 11760 + 3675 is already the end of the buffer, and a
        // check there would read past it.
        if (Beep < 2) {
            for (std::size_t At = Start + kLobbyBeep; At < Start + kLobbyBeep + kLobbyGap; ++At)
                ASSERT_EQ(Samples[At], 0.0f) << At;
        }
    }
    // The three beeps are alike.
    EXPECT_EQ(std::memcmp(Samples.data(), Samples.data() + kLobbyBeep + kLobbyGap, kLobbyBeep * sizeof(float)), 0);
    EXPECT_EQ(springlobby::BuildVantrelRingSamples(), Samples);
}

TEST_F(ring, PlayWritesTheRingToTheDevice)
{
    const std::string Output = Dir / "ring.raw";
    // Both variables must be set before Play, because SDL reads them when it starts the driver and
    // opens the device. They are declared before Ring, so they also outlast it.
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    const std::vector<float> Pattern = springlobby::BuildVantrelRingSamples();
    VantrelRingAudio Ring;
    // The old text shows that a successful Play clears the error string.
    std::string Error = "stale";
    ASSERT_TRUE(Ring.Play(Error)) << Error;
    EXPECT_EQ(Error, "");
    EXPECT_TRUE(Ring.IsOpen());
    const std::vector<float> Played = WaitForLobbyRing(Output, Pattern);
    const long At = LastLobbyRingAt(Played, Pattern);
    ASSERT_GE(At, 0) << "the ring never arrived whole";
    for (long Index = 0; Index < At; ++Index)
        ASSERT_EQ(Played[std::size_t(Index)], 0.0f) << "only silence comes before the ring";
    Ring.Reset();
    EXPECT_FALSE(Ring.IsOpen());
}

TEST_F(ring, SecondPlayStartsAgainFromTheFirstBeep)
{
    const std::string Output = Dir / "twice.raw";
    ScopedEnv Driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv File("SDL_DISKAUDIOFILE", Output);
    const std::vector<float> Pattern = springlobby::BuildVantrelRingSamples();
    VantrelRingAudio Ring;
    std::string Error;
    ASSERT_TRUE(Ring.Play(Error)) << Error;
    // Called with no wait in between, so the first ring is normally still sounding or not yet
    // begun when the second one starts.
    ASSERT_TRUE(Ring.Play(Error)) << Error;
    const std::vector<float> Played = WaitForLobbyRing(Output, Pattern);
    const long At = LastLobbyRingAt(Played, Pattern);
    ASSERT_GE(At, 0);
    // Before the whole ring: silence, then at most a cut-short start of the first ring.
    long First = 0;
    // Finds the first sound before the whole ring. If First reaches At, the first ring left no
    // trace and there is nothing to compare.
    while (First < At && Played[std::size_t(First)] == 0.0f)
        ++First;
    if (First < At) {
        // With the first nonzero sample at 401, the cut-short ring began at 400, and Played[400]
        // must be compared with Pattern[0].
        --First; // the ring's own first sample is a zero
        ASSERT_LT(At - First, long(Pattern.size())) << "the first ring played on whole";
        for (long Index = First; Index < At; ++Index)
            ASSERT_EQ(Played[std::size_t(Index)], Pattern[std::size_t(Index - First)]) << Index;
    }
    // Nothing of the first ring is left over after the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The file is read again after the pause, and At still holds because playback appends to it.
    // Sound left over from the first ring would show as a nonzero sample behind the second.
    const std::vector<float> Later = ReadLobbyRingFile(Output);
    for (std::size_t Index = std::size_t(At) + Pattern.size(); Index < Later.size(); ++Index)
        ASSERT_EQ(Later[Index], 0.0f) << Index;
}

TEST_F(ring, ResetIsHarmless)
{
    VantrelRingAudio Unused;
    EXPECT_FALSE(Unused.IsOpen());
    Unused.Reset();
    Unused.Reset();
    EXPECT_FALSE(Unused.IsOpen());
}

TEST_F(ring, NoDriverFailsInitialization)
{
    // Audio must be down first, so that Play has to initialize it and meets the unknown driver
    // name.
    sdl_compat::ShutdownAudio();
    ScopedEnv Driver("SDL_AUDIODRIVER", "tarvik-no-such-driver");
    VantrelRingAudio Ring;
    std::string Error;
    EXPECT_FALSE(Ring.Play(Error));
    const std::string Prefix = "audio initialization failed: ";
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    ASSERT_EQ(Error.rfind(Prefix, 0), 0u) << Error;
    EXPECT_GT(Error.size(), Prefix.size()) << "SDL's reason follows";
    EXPECT_FALSE(Ring.IsOpen());
}

} // namespace
