// The PipeWire player without a daemon: its FIFO, buffer fill and clock arithmetic, the
// refused and failed Init, and the test peer's report when it cannot start.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "deck/pipewire_player.h"
#include "pipewire_peer.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Bytes First, First + 1, ... (mod 251), so dropped and kept ranges can be told apart.
std::vector<std::uint8_t> Pattern(std::size_t Count, std::size_t First = 0)
{
    std::vector<std::uint8_t> Bytes(Count);
    for (std::size_t Index = 0; Index < Count; ++Index)
        Bytes[Index] = static_cast<std::uint8_t>((First + Index) % 251);
    return Bytes;
}

std::vector<std::uint8_t> Drain(PipeWireFifo& Fifo)
{
    std::vector<std::uint8_t> Out(Fifo.Queued());
    Fifo.Pop(Out.data(), Out.size());
    return Out;
}

TEST(pipewire_fifo, CapIsThreeSecondsAppliedBeforeTheAppend)
{
    EXPECT_EQ(PipeWireFifoCapBytes(48000, 8), 1152000u);
    EXPECT_EQ(PipeWireFifoCapBytes(0, 8), 0u);
    EXPECT_EQ(PipeWireFifoCapBytes(48000, 0), 0u);
    // 2^31 frames a second would overflow 32 bits.
    EXPECT_EQ(PipeWireFifoCapBytes(2000000000, 8), 48000000000ull);

    // 1,200,000 queued, a push of 19,200: the 48,000 oldest go, 1,171,200 stay.
    PipeWireFifo Fifo;
    const std::vector<std::uint8_t> Old = Pattern(1200000);
    Fifo.Push(Old.data(), Old.size(), UINT64_MAX);
    const std::vector<std::uint8_t> New = Pattern(19200, 7);
    Fifo.Push(New.data(), New.size(), PipeWireFifoCapBytes(48000, 8));
    ASSERT_EQ(Fifo.Queued(), 1171200u);
    std::vector<std::uint8_t> Expected(Old.begin() + 48000, Old.end());
    Expected.insert(Expected.end(), New.begin(), New.end());
    EXPECT_EQ(Drain(Fifo), Expected);

    // A single push larger than the cap is kept whole.
    Fifo.Clear();
    const std::vector<std::uint8_t> Big = Pattern(1000);
    Fifo.Push(Big.data(), Big.size(), 100);
    EXPECT_EQ(Fifo.Queued(), 1000u);
    // Null or empty pushes change nothing.
    Fifo.Push(nullptr, 10, 100);
    Fifo.Push(Big.data(), 0, 100);
    EXPECT_EQ(Fifo.Queued(), 1000u);
}

TEST(pipewire_fifo, CompactsPastHalfAndKeepsOrderAndCapacity)
{
    PipeWireFifo Fifo;
    const std::vector<std::uint8_t> All = Pattern(4000);
    Fifo.Push(All.data(), 1000, UINT64_MAX);
    std::vector<std::uint8_t> Out(600);
    ASSERT_EQ(Fifo.Pop(Out.data(), 600), 600u);
    EXPECT_EQ(Out, std::vector<std::uint8_t>(All.begin(), All.begin() + 600));
    // 600 of 1000 consumed: past half, so the next push moves the rest down.
    const std::size_t Capacity = Fifo.Audio.capacity();
    Fifo.Push(All.data() + 1000, 1000, UINT64_MAX);
    EXPECT_EQ(Fifo.ReadPos, 0u);
    EXPECT_EQ(Fifo.Audio.size(), 1400u);
    EXPECT_GE(Fifo.Audio.capacity(), Capacity);
    // Exactly half consumed does not compact.
    ASSERT_EQ(Fifo.Pop(Out.data(), 600), 600u);
    EXPECT_EQ(Out, std::vector<std::uint8_t>(All.begin() + 600, All.begin() + 1200));
    ASSERT_EQ(Fifo.Pop(Out.data(), 100), 100u);
    Fifo.Push(All.data() + 2000, 10, UINT64_MAX);
    EXPECT_EQ(Fifo.ReadPos, 700u);
    std::vector<std::uint8_t> Expected(All.begin() + 1300, All.begin() + 2010);
    EXPECT_EQ(Drain(Fifo), Expected);
    // Popping more than is queued gives what there is.
    EXPECT_EQ(Fifo.Pop(Out.data(), 600), 0u);
    Fifo.Clear();
    EXPECT_EQ(Fifo.Queued(), 0u);
    EXPECT_GE(Fifo.Audio.capacity(), Capacity);
}

TEST(pipewire_fifo, UnconfiguredPlayerKeepsOnlyTheLatestPush)
{
    // Before Init the cap is 0: each push drops everything queued before it.
    PipeWirePlayer Player;
    const std::vector<std::uint8_t> First = Pattern(1000), Second = Pattern(480, 3);
    Player.PushBytes(First.data(), First.size());
    EXPECT_EQ(Player.QueuedBytes(), 1000u);
    Player.PushBytes(Second.data(), Second.size());
    EXPECT_EQ(Player.QueuedBytes(), 480u);
    EXPECT_EQ(Player.QueuedSeconds(), 0.0);
    Player.Clear();
    EXPECT_EQ(Player.QueuedBytes(), 0u);
    Player.PushBytes(First.data(), First.size());
    Player.Destroy();
    EXPECT_EQ(Player.QueuedBytes(), 0u);
}

TEST(pipewire_fill, ShortFifoEndsInSilenceAndTheChunkIsFullSize)
{
    PipeWireFifo Fifo;
    const std::vector<std::uint8_t> Queued = Pattern(96, 1); // 12 stereo frames
    Fifo.Push(Queued.data(), Queued.size(), UINT64_MAX);
    std::vector<std::uint8_t> Plane(4096, 0xAB);
    const std::size_t Size = PipeWireFillPlane(Plane.data(), 4096, 8, [&](std::uint8_t* Dst, std::size_t Bytes) {
        return Fifo.Pop(Dst, Bytes);
    });
    EXPECT_EQ(Size, 4096u);
    EXPECT_TRUE(std::equal(Queued.begin(), Queued.end(), Plane.begin()));
    EXPECT_TRUE(std::all_of(Plane.begin() + 96, Plane.end(), [](std::uint8_t B) { return B == 0; }));
    EXPECT_EQ(Fifo.Queued(), 0u);
}

TEST(pipewire_fill, WholeFramesOfTheWholeCapacity)
{
    struct Case
    {
        std::uint32_t MaxSize;
        std::size_t BytesPerFrame;
        std::size_t Expected;
    };
    const Case Cases[] = {
        {4096, 8, 4096}, {4095, 8, 4088}, {1001, 12, 996}, {7, 8, 0}, {4096, 0, 0}, {4, 4, 4},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(PipeWireBufferBytes(C.MaxSize, C.BytesPerFrame), C.Expected) << C.MaxSize << "/" << C.BytesPerFrame;
        // A full FIFO: only whole frames are taken and nothing past them is written.
        PipeWireFifo Fifo;
        const std::vector<std::uint8_t> Queued = Pattern(8192, 5);
        Fifo.Push(Queued.data(), Queued.size(), UINT64_MAX);
        std::vector<std::uint8_t> Plane(C.MaxSize + 16, 0xCD);
        const std::size_t Size = PipeWireFillPlane(Plane.data(), C.MaxSize, C.BytesPerFrame,
                                                   [&](std::uint8_t* Dst, std::size_t Bytes) {
                                                       return Fifo.Pop(Dst, Bytes);
                                                   });
        EXPECT_EQ(Size, C.Expected);
        EXPECT_EQ(Fifo.Queued(), Queued.size() - C.Expected);
        EXPECT_TRUE(std::equal(Queued.begin(), Queued.begin() + C.Expected, Plane.begin()));
        EXPECT_TRUE(std::all_of(Plane.begin() + C.Expected, Plane.end(), [](std::uint8_t B) { return B == 0xCD; }));
    }
}

TEST(pipewire_clock, ExtrapolatesTheRecordToNow)
{
    struct Case
    {
        const char* Name;
        PipeWireTimeRecord Record;
        std::int64_t NowNs;
        int SampleRate;
        std::size_t BytesPerFrame;
        bool Ok;
        double Presented;
        double PwQueued;
    };
    const std::int64_t T = 5000000000LL;
    const Case Cases[] = {
        {"at the record", {T, 1, 48000, 48000, 0, 0}, T, 48000, 8, true, 1.0, 0.0},
        {"half a second later", {T, 1, 48000, 48000, 0, 0}, T + 500000000, 48000, 8, true, 1.5, 0.0},
        {"device delay subtracted", {T, 1, 48000, 48000, 4800, 0}, T, 48000, 8, true, 0.9, 0.0},
        // Denominator 0: a tick is 1/rate seconds of the stream's own rate.
        {"denominator 0", {T, 0, 0, 88200, 0, 0}, T, 44100, 4, true, 2.0, 0.0},
        {"denominator 0, later", {T, 7, 0, 44100, 0, 0}, T + 250000000, 44100, 4, true, 1.25, 0.0},
        {"delay beyond the ticks", {T, 1, 48000, 100, 4800, 0}, T, 48000, 8, true, 0.0, 0.0},
        // A record newer than now counts no extra ticks.
        {"now before the record", {T, 1, 48000, 48000, 0, 0}, T - 1000000000, 48000, 8, true, 1.0, 0.0},
        {"PipeWire's queue", {T, 1, 48000, 0, 0, 38400}, T, 48000, 8, true, 0.0, 0.1},
        {"graph at another rate", {T, 1, 44100, 44100, 441, 0}, T, 48000, 8, true, 0.99, 0.0},
        {"unconfigured rate", {T, 1, 48000, 48000, 0, 0}, T, 0, 8, false, 0.0, 0.0},
        {"unconfigured frame", {T, 1, 48000, 48000, 0, 0}, T, 48000, 0, false, 0.0, 0.0},
        // A stream that has not run yet has an empty record: nothing presented, not the
        // uptime that extrapolating from a time of 0 would give.
        {"no record yet", {0, 0, 0, 0, 0, 0}, T, 48000, 8, true, 0.0, 0.0},
    };
    for (const Case& C : Cases) {
        PipeWireClockReading Reading{7, 7};
        EXPECT_EQ(PipeWireClock(C.Record, C.NowNs, C.SampleRate, C.BytesPerFrame, Reading), C.Ok) << C.Name;
        EXPECT_NEAR(Reading.PresentedSec, C.Presented, 1e-9) << C.Name;
        EXPECT_NEAR(Reading.PwQueuedSec, C.PwQueued, 1e-9) << C.Name;
    }
}

// No daemon: the client library is pointed at an empty runtime folder.
class pipewire_player : public ::testing::Test
{
protected:
    TempDir Empty{"tarvik-no-pipewire"};
    ScopedEnv Runtime{"PIPEWIRE_RUNTIME_DIR", Empty.Path()};
    ScopedEnv Xdg{"XDG_RUNTIME_DIR", Empty.Path()};
    ScopedEnv Remote{"PIPEWIRE_REMOTE", std::nullopt};
};

TEST_F(pipewire_player, RefusedFormatsAndFailedInitLeaveItUnconfigured)
{
    struct Case
    {
        int Rate;
        int Channels;
    };
    // The bad formats are refused; the good one fails for want of a daemon.
    for (const Case& C : {Case{0, 2}, Case{48000, 0}, Case{-1, 2}, Case{48000, 2}}) {
        PipeWirePlayer Player;
        EXPECT_FALSE(Player.Init(C.Rate, C.Channels)) << C.Rate << "/" << C.Channels;
        EXPECT_EQ(Player.SampleRate(), 0);
        EXPECT_EQ(Player.Channels(), 0);
        double Presented = 7, Queued = 7;
        EXPECT_FALSE(Player.GetStreamTime(&Presented, &Queued));
        EXPECT_EQ(Presented, 0.0);
        EXPECT_EQ(Queued, 0.0);
        Presented = Queued = 7;
        EXPECT_FALSE(Player.GetStreamTimePWOnly(&Presented, &Queued));
        EXPECT_EQ(Presented, 0.0);
        EXPECT_EQ(Queued, 0.0);
        EXPECT_FALSE(Player.GetStreamTime(nullptr, nullptr));
        // Still unconfigured: the cap is 0 and the queue has no duration.
        const std::vector<std::uint8_t> Bytes = Pattern(800);
        Player.PushBytes(Bytes.data(), Bytes.size());
        Player.PushBytes(Bytes.data(), 80);
        EXPECT_EQ(Player.QueuedBytes(), 80u);
        EXPECT_EQ(Player.QueuedSeconds(), 0.0);
        Player.SetActive(true);
        Player.Destroy();
        Player.Destroy();
    }
}

TEST(pipewire_peer, ReportsWhyWhenPipewireIsMissing)
{
    // Every other program the peer starts is there; pipewire is not.
    TempDir Bin("tarvik-path");
    for (const char* Tool : {"dbus-daemon", "wireplumber", "pw-cli", "wpctl", "pw-link", "pw-record"})
        fs::create_symlink(fs::path("/usr/bin") / Tool, Bin / Tool);
    ScopedEnv Path("PATH", Bin.Path());
    std::string Runtime;
    {
        tarvik_test::PipeWirePeer Peer;
        Runtime = Peer.RuntimeDir();
        std::string Error;
        EXPECT_FALSE(Peer.Start(&Error));
        EXPECT_NE(Error.find("cannot start pipewire: No such file or directory"), std::string::npos) << Error;
    }
    // The bus it had started is stopped and reaped, its folder gone.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(fs::exists(Runtime));
}

} // namespace
