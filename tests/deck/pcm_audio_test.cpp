// Sample-buffer playback on a private PipeWire session's null sink: refused buffers, whole
// frames only, the start position, chunk sizes, seeks (while paused, to the end) and the tap.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deck/diduro_audio_player.h"
#include "pipewire_peer.h"
#include "wait_until.h"

using Clock = std::chrono::steady_clock;

using deck_test::SleepMs;
using deck_test::WaitUntil;

namespace {

// Plays generated sample buffers through the player and judges the result by its state and by the
// blocks its tap callback reports. The callback appends to a shared log under a lock, and tests
// read that log through copies. The usual path is PlayPcm, a wait for HasFinished, then a look at
// the logged blocks. The log grows across playbacks, so a test that compares several has to empty
// it between them.
std::vector<float> Constant(std::size_t Frames, int Channels, float Value)
{
    // Samples are interleaved and the size is in frames: 48000 frames of 2 channels make 96000
    // floats, one second at 48 kHz.
    return std::vector<float>(Frames * static_cast<std::size_t>(Channels), Value);
}

// What the tap saw, block by block.
struct TapLog
{
    struct Block
    {
        int Frames, Rate, Channels;
        std::int64_t PositionUs;
        // An owned copy of the samples, so a block stays valid after the callback has returned.
        std::vector<float> Samples;
    };
    std::mutex Lock;
    std::vector<Block> Blocks;

    DIDuroAudioPlayer::AudioPCMCallbackFn Callback()
    {
        // The lambda keeps a pointer to this log, so the log must outlive the player that holds
        // the callback.
        return [this](const float* Samples, int Frames, int Rate, int Channels, std::int64_t PositionUs) {
            std::lock_guard<std::mutex> Guard(Lock);
            Blocks.push_back({Frames, Rate, Channels, PositionUs,
                              std::vector<float>(Samples, Samples + static_cast<std::size_t>(Frames) * Channels)});
        };
    }
    std::vector<Block> Copy()
    {
        // The callback may be appending during a playback; copying under the lock lets a test walk
        // the blocks without holding it.
        std::lock_guard<std::mutex> Guard(Lock);
        return Blocks;
    }
};

class pcm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
        // Set before any PlayPcm, so the first chunk of a playback is logged too.
        Player.SetAudioPCMCallback(Tap.Callback());
    }

    tarvik_test::PipeWirePeer Peer;
    TapLog Tap;
    // Declared after Tap and Peer so that it is destroyed before them, while the log its callback
    // writes to still exists.
    DIDuroAudioPlayer Player;
};

} // namespace

TEST_F(pcm, RefusedBufferStopsThePlaybackBeforeIt)
{
    // One second of audio is running when the first bad buffer arrives, so IsPlaying turning false
    // shows that the refusal stopped it.
    ASSERT_TRUE(Player.PlayPcm(Constant(48000, 2, 0.1f), 48000, 2, 0, nullptr));
    ASSERT_TRUE(Player.IsPlaying());
    struct Case
    {
        std::vector<float> Samples;
        int Rate, Channels;
    };
    // No channels, no rate and no samples, one fault per case.
    const Case Cases[] = {{Constant(10, 2, 0.1f), 48000, 0}, {Constant(10, 2, 0.1f), 0, 2}, {{}, 48000, 2}};
    for (const Case& C : Cases) {
        std::string Message;
        EXPECT_FALSE(Player.PlayPcm(C.Samples, C.Rate, C.Channels, 0, &Message));
        EXPECT_EQ(Message, "No PCM audio available for playback.");
        EXPECT_FALSE(Player.IsPlaying());
        // A refusal is reported through the message argument and leaves LastError empty.
        EXPECT_EQ(Player.LastError(), "");
    }
    EXPECT_FALSE(Player.PlayPcm({}, 48000, 2, 0, nullptr));
}

TEST_F(pcm, TrailingPartialFrameIsNotPlayed)
{
    std::string Message = "untouched";
    // Five floats in stereo are two whole frames and a lone left sample; the 0.5 is dropped and
    // the duration is 2/48000 s.
    ASSERT_TRUE(Player.PlayPcm({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 48000, 2, 0, &Message));
    EXPECT_EQ(Message, "");
    EXPECT_DOUBLE_EQ(Player.DurationSeconds(), 2.0 / 48000);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    EXPECT_EQ(Player.LastError(), "");
    const auto Blocks = Tap.Copy();
    // Two frames are fewer than one chunk, and the tap gets them as they are, not padded with
    // silence.
    ASSERT_EQ(Blocks.size(), 1u);
    EXPECT_EQ(Blocks[0].Frames, 2);
    EXPECT_EQ(Blocks[0].Samples, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(pcm, StartPositionIsClampedToTheBuffer)
{
    // -1 starts at the first frame.
    ASSERT_TRUE(Player.PlayPcm(Constant(4800, 1, 0.1f), 48000, 1, -1, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    auto Blocks = Tap.Copy();
    ASSERT_FALSE(Blocks.empty());
    EXPECT_EQ(Blocks.front().PositionUs, 0);

    // Beyond the end: nothing plays and the playback ends at once, at the end.
    Tap.Blocks.clear();
    ASSERT_TRUE(Player.PlayPcm(Constant(4800, 1, 0.1f), 48000, 1, 5, nullptr));
    // 4800 frames at 48 kHz last 0.1 s, so a start of 5 is cut to 0.1. The position must read so
    // right after the call and again after the end.
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 0.1);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }, 10));
    EXPECT_TRUE(Tap.Copy().empty());
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 0.1);
    EXPECT_EQ(Player.LastError(), "");
}

TEST_F(pcm, ChunksAreTenMillisecondsAndAtLeast256Frames)
{
    struct Case
    {
        int Rate;
        int Channels;
        int Chunk;
    };
    // A hundredth of the rate, raised to 256 when smaller: 8000 gives 80 and 22050 gives 220, both
    // raised; 44100 gives 441 and 96000 gives 960.
    for (const Case& C : {Case{8000, 1, 256}, Case{22050, 2, 256}, Case{44100, 2, 441}, Case{96000, 2, 960}}) {
        {
            std::lock_guard<std::mutex> Guard(Tap.Lock);
            Tap.Blocks.clear();
        }
        // 2.5 chunks: two whole ones and a half one.
        const std::size_t Frames = static_cast<std::size_t>(C.Chunk) * 5 / 2;
        ASSERT_TRUE(Player.PlayPcm(Constant(Frames, C.Channels, 0.1f), C.Rate, C.Channels, 0, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); })) << C.Rate;
        EXPECT_EQ(Player.LastError(), "") << C.Rate;
        const auto Blocks = Tap.Copy();
        ASSERT_EQ(Blocks.size(), 3u) << C.Rate;
        for (std::size_t Index = 0; Index < Blocks.size(); ++Index) {
            EXPECT_EQ(Blocks[Index].Frames, Index < 2 ? C.Chunk : C.Chunk / 2) << C.Rate;
            EXPECT_EQ(Blocks[Index].Rate, C.Rate);
            EXPECT_EQ(Blocks[Index].Channels, C.Channels);
            // Positions follow from the frame count, rounded to the microsecond: at 22050 Hz the
            // second block starts at 256 frames, 11609.98 us, so 11610.
            EXPECT_EQ(Blocks[Index].PositionUs, std::llround(Index * C.Chunk * 1e6 / C.Rate)) << C.Rate;
        }
    }
}

TEST_F(pcm, SeekWhilePausedMovesThePositionAndStaysPaused)
{
    // Two seconds of audio, so half a second is left to play after the seek to 1.5.
    ASSERT_TRUE(Player.PlayPcm(Constant(96000, 2, 0.1f), 48000, 2, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentSeconds() > 0.2; }));
    Player.SetPaused(true);
    Player.SeekToSeconds(1.5);
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 1.5);
    // Long enough for a clock that still ran during the pause to show up in the second reading.
    SleepMs(400);
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 1.5);
    EXPECT_TRUE(Player.IsPaused());
    EXPECT_TRUE(Player.IsPlaying());
    // The worker performs the seek while paused: nothing from before 1.5 s follows.
    const std::size_t Before = Tap.Copy().size();
    Player.SetPaused(false);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    const auto Blocks = Tap.Copy();
    ASSERT_GT(Blocks.size(), Before);
    // Before is the number of blocks logged up to the resume, so this index is the first block
    // after it.
    EXPECT_EQ(Blocks[Before].PositionUs, 1500000);
    EXPECT_EQ(Player.LastError(), "");
}

TEST_F(pcm, SeekToTheEndEndsWithoutDraining)
{
    ASSERT_TRUE(Player.PlayPcm(Constant(48000 * 4, 2, 0.1f), 48000, 2, 0, nullptr));
    // The clock runs from the call; the worker may still be opening the output on a loaded
    // machine, so the seek waits for samples to have gone out too.
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentSeconds() > 0.3 && !Tap.Copy().empty(); }));
    const auto Seek = Clock::now();
    // Far beyond the 4 s buffer; the target is cut to the end, as the position check below shows.
    Player.SeekToSeconds(1e9);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    // The 3.5 s left would take that long to drain; the queue was dropped instead.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - Seek).count(), 2.5);
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 4.0);
    const auto Blocks = Tap.Copy();
    ASSERT_FALSE(Blocks.empty());
    // Playback had reached roughly 0.3 s at the seek, so a last block at 3 s or later would mean
    // the skipped audio was sent after all.
    EXPECT_LT(Blocks.back().PositionUs, 3000000);
}

TEST_F(pcm, TapSeesProcessedSamplesAtEachChunksFirstFrame)
{
    // Stereo at 32 kHz (chunks of 320 frames), volume 0.5, hard right.
    Player.SetVolume(0.5);
    Player.SetPan(1);
    std::vector<float> Samples(3200 * 2);
    for (std::size_t Frame = 0; Frame < 3200; ++Frame) {
        // A constant left channel and a rising right one: left samples leaking through the pan
        // would show as an offset, and a shifted frame as a wrong step on the ramp.
        Samples[Frame * 2] = 0.4f;
        Samples[Frame * 2 + 1] = static_cast<float>(Frame) / 3200.0f;
    }
    // 0.05 s at 32 kHz is frame 1600, which leaves 1600 frames, or five chunks of 320.
    ASSERT_TRUE(Player.PlayPcm(Samples, 32000, 2, 0.05, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    const auto Blocks = Tap.Copy();
    ASSERT_EQ(Blocks.size(), 5u); // from frame 1600 on
    for (std::size_t Index = 0; Index < Blocks.size(); ++Index) {
        const TapLog::Block& B = Blocks[Index];
        const std::size_t First = 1600 + Index * 320;
        EXPECT_EQ(B.PositionUs, std::llround(First * 1e6 / 32000));
        EXPECT_EQ(B.Rate, 32000);
        EXPECT_EQ(B.Channels, 2);
        ASSERT_EQ(B.Frames, 320);
        for (int Frame = 0; Frame < B.Frames; ++Frame) {
            EXPECT_NEAR(B.Samples[Frame * 2], 0.0, 1e-7);
            // Hard right silences the left channel and scales the right by the square root of 2,
            // on top of the volume. Frame 1600 holds 0.5, so the tap should see 0.5 * 1.4142 * 0.5
            // = 0.3536.
            EXPECT_NEAR(B.Samples[Frame * 2 + 1], 0.5 * std::sqrt(2.0) * (First + Frame) / 3200.0, 1e-5);
        }
    }
    // The spectrum holds the last chunk's mono mix.
    EXPECT_EQ(Player.CopySpectrumSamples().size(), 320u);
}
