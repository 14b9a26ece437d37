// The PipeWire player on a private session's null sink: a new stream stays inactive, an
// active one drains its queue while its clock follows, deactivating keeps the queue, and
// the sink receives the samples.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deck/pipewire_player.h"
#include "pipewire_peer.h"
#include "temp_dir.h"
#include "wait_until.h"

using deck_test::SleepMs;
using tarvik_test::MonotonicSeconds;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);

// Seconds of a 1 kHz sine of Amplitude on both channels, as the bytes a producer pushes.
std::vector<std::uint8_t> Tone(double Seconds, double Amplitude = 0.5)
{
    const std::size_t Frames = static_cast<std::size_t>(Seconds * kRate);
    std::vector<float> Samples(Frames * kChannels);
    for (std::size_t Frame = 0; Frame < Frames; ++Frame)
        for (int Channel = 0; Channel < kChannels; ++Channel)
            Samples[Frame * kChannels + Channel] =
                static_cast<float>(Amplitude * std::sin(2 * M_PI * 1000.0 * Frame / kRate));
    std::vector<std::uint8_t> Bytes(Samples.size() * sizeof(float));
    std::memcpy(Bytes.data(), Samples.data(), Bytes.size());
    return Bytes;
}

// Waits (generously) until the stream clock has presented Seconds.
bool WaitUntilPresented(PipeWirePlayer& Player, double Seconds)
{
    const double Deadline = MonotonicSeconds() + 30;
    double Presented = 0;
    while (MonotonicSeconds() < Deadline) {
        if (Player.GetStreamTime(&Presented, nullptr) && Presented >= Seconds)
            return true;
        SleepMs(10);
    }
    return false;
}

class pipewire_sink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
    }

    tarvik_test::TempDir Temp{"tarvik-pipewire-sink"};
    tarvik_test::PipeWirePeer Peer;
};

} // namespace

TEST_F(pipewire_sink, NewStreamIsInactiveAndKeepsItsFirstFormat)
{
    PipeWirePlayer Player;
    ASSERT_TRUE(Player.Init(kRate, kChannels));
    // A second Init, whatever it asks, keeps the stream as it is.
    EXPECT_TRUE(Player.Init(44100, 1));
    EXPECT_EQ(Player.SampleRate(), kRate);
    EXPECT_EQ(Player.Channels(), kChannels);

    const std::vector<std::uint8_t> Bytes = Tone(0.5);
    Player.PushBytes(Bytes.data(), Bytes.size());
    SleepMs(1000);
    EXPECT_EQ(Player.QueuedBytes(), Bytes.size());
    EXPECT_NEAR(Player.QueuedSeconds(), 0.5, 1e-9);
    // Its clock runs (the graph's), the queue counts in full.
    double Presented = -1, Queued = -1;
    ASSERT_TRUE(Player.GetStreamTime(&Presented, &Queued));
    EXPECT_GE(Presented, 0.0);
    EXPECT_GE(Queued, 0.5);

    // Destroyed, it is unconfigured again, and can be initialised again.
    Player.Destroy();
    EXPECT_EQ(Player.SampleRate(), 0);
    EXPECT_EQ(Player.QueuedBytes(), 0u);
    EXPECT_FALSE(Player.GetStreamTime(&Presented, &Queued));
    Player.PushBytes(Bytes.data(), 800);
    Player.PushBytes(Bytes.data(), 80);
    EXPECT_EQ(Player.QueuedBytes(), 80u);
    ASSERT_TRUE(Player.Init(44100, 1));
    EXPECT_EQ(Player.SampleRate(), 44100);
    EXPECT_EQ(Player.Channels(), 1);
}

TEST_F(pipewire_sink, ActiveStreamPlaysTheToneWhileItsClockFollows)
{
    tarvik_test::SinkRecorder Recorder(Peer, Temp / "sink.wav");
    std::string Error;
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;

    PipeWirePlayer Player;
    ASSERT_TRUE(Player.Init(kRate, kChannels));
    const std::vector<std::uint8_t> Bytes = Tone(1.0);
    Player.PushBytes(Bytes.data(), Bytes.size());
    Player.SetActive(true);

    // Poll until the queue is empty. Buffers are filled to their whole capacity, so part of
    // the second is still on its way to the device then: the clock stands below 1 s, and
    // above it by no more than the time since the previous poll.
    const double Deadline = MonotonicSeconds() + 30;
    double PreviousPoll = MonotonicSeconds(), Presented = 0, Queued = 0, PollGap = 0;
    bool Drained = false;
    while (MonotonicSeconds() < Deadline) {
        const double Now = MonotonicSeconds();
        const std::size_t Left = Player.QueuedBytes();
        ASSERT_TRUE(Player.GetStreamTime(&Presented, &Queued));
        if (Left == 0) {
            PollGap = Now - PreviousPoll;
            Drained = true;
            break;
        }
        PreviousPoll = Now;
        SleepMs(5);
    }
    ASSERT_TRUE(Drained) << "the active stream did not drain 1 s of audio in 30 s";
    EXPECT_GT(Presented, 0.2);
    EXPECT_LT(Presented, 1.0 + PollGap + 0.05);
    // The clock reaches the second and runs on through the silence after it.
    ASSERT_TRUE(WaitUntilPresented(Player, 1.0));

    // It follows CLOCK_MONOTONIC: each reading is bracketed by two clock reads, so the
    // difference of two readings lies between the inner and the outer span, give or take
    // one graph cycle.
    double Before1 = MonotonicSeconds(), First = 0;
    ASSERT_TRUE(Player.GetStreamTime(&First, nullptr));
    double After1 = MonotonicSeconds();
    SleepMs(500);
    double Before2 = MonotonicSeconds(), Second = 0;
    ASSERT_TRUE(Player.GetStreamTime(&Second, nullptr));
    double After2 = MonotonicSeconds();
    EXPECT_GT(Second - First, (Before2 - After1) - 0.05);
    EXPECT_LT(Second - First, (After2 - Before1) + 0.05);
    SleepMs(200);
    Player.Destroy();
    ASSERT_TRUE(Recorder.Stop());

    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    ASSERT_EQ(Audio.Channels, 2);
    ASSERT_EQ(Audio.SampleRate, kRate);
    // The 10 ms windows inside the sound hold the 1 kHz tone at its amplitude on both
    // channels and nothing else; the sound's energy adds up to the tone's one second. A
    // recorder starved on a loaded machine may drop a few cycles (a window with a jump in
    // phase), never add any.
    const std::size_t Window = kRate / 100;
    int Loud = 0, Clean = 0;
    for (std::size_t First = 0; First + Window <= Audio.Frames(); First += Window) {
        if (tarvik_test::ChannelRms(Audio, 0, First, Window) < 0.345) // at least 95 % tone
            continue;
        ++Loud;
        bool Good = true;
        for (int Channel = 0; Channel < 2; ++Channel) {
            Good &= std::fabs(tarvik_test::ToneAmplitude(Audio, Channel, 1000, First, Window) - 0.5) < 0.03;
            Good &= tarvik_test::ToneAmplitude(Audio, Channel, 700, First, Window) < 0.01;
        }
        Clean += Good;
    }
    EXPECT_GE(Loud, 40);
    EXPECT_GE(Clean, Loud * 9 / 10);
    for (int Channel = 0; Channel < 2; ++Channel) {
        const double Rms = tarvik_test::ChannelRms(Audio, Channel, 0, Audio.Frames());
        const double ToneSeconds = Rms * Rms * static_cast<double>(Audio.Frames()) / (0.125 * kRate);
        EXPECT_GT(ToneSeconds, 0.85) << "channel " << Channel;
        EXPECT_LT(ToneSeconds, 1.02) << "channel " << Channel;
    }
}

TEST_F(pipewire_sink, DeactivatingKeepsTheQueue)
{
    PipeWirePlayer Player;
    ASSERT_TRUE(Player.Init(kRate, kChannels));
    const std::vector<std::uint8_t> Bytes = Tone(2.0);
    Player.PushBytes(Bytes.data(), Bytes.size());
    Player.SetActive(true);
    const double Deadline = MonotonicSeconds() + 30;
    while (Player.QueuedBytes() == Bytes.size() && MonotonicSeconds() < Deadline)
        SleepMs(5);
    ASSERT_LT(Player.QueuedBytes(), Bytes.size()) << "nothing was played";
    Player.SetActive(false);
    // A buffer already on its way may still be taken; after that the queue stands still.
    SleepMs(300);
    const std::size_t Kept = Player.QueuedBytes();
    EXPECT_GT(Kept, 0u);
    EXPECT_EQ(Kept % kFrameBytes, 0u);
    SleepMs(700);
    EXPECT_EQ(Player.QueuedBytes(), Kept);
    // Active again, it goes on from there.
    Player.SetActive(true);
    const double Again = MonotonicSeconds() + 30;
    while (Player.QueuedBytes() == Kept && MonotonicSeconds() < Again)
        SleepMs(5);
    EXPECT_LT(Player.QueuedBytes(), Kept);
}
