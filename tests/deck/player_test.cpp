// The deck player's controls, clock and seek rules, the RAM preload's custom I/O and the
// gain tags, without an audio device.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"

namespace da = DIDuroAudio;

// Nothing plays here: the setters are called on an idle player and read back through its getters,
// so the limits must hold at the moment a value is stored and not only while audio runs.
TEST(player_controls, ClampTable)
{
    DIDuroAudioPlayer Player;
    // These are the values a new player must start with. They are checked before any setter runs,
    // as the tables below overwrite volume and pan.
    EXPECT_EQ(Player.Volume(), 1.0);
    EXPECT_EQ(Player.Pan(), 0.0);
    EXPECT_TRUE(Player.IsEqualizerEnabled());

    // Start is stored first; Value then either replaces it or, with Adjust, is added to it. The
    // pan table further down uses the same struct.
    struct VolumeCase
    {
        double Start;
        bool Adjust;
        double Value;
        double Expected;
    };
    // Volume is held to 0 to 1.5. A step of 0.1 from 1.45 would give 1.55 and must end at 1.5; a
    // step of -0.1 from 0.05 would give -0.05 and must end at 0. The last row lies inside the
    // range and must pass unchanged.
    const VolumeCase Volumes[] = {
        {1.0, false, 2.0, 1.5}, {1.0, false, -1.0, 0.0}, {1.45, true, 0.1, 1.5}, {0.05, true, -0.1, 0.0},
        {1.0, false, 0.7, 0.7},
    };
    for (const VolumeCase& C : Volumes) {
        // Each Start lies inside the range, so it is stored as given and no row depends on the
        // result of the row before.
        Player.SetVolume(C.Start);
        if (C.Adjust)
            Player.AdjustVolume(C.Value);
        else
            Player.SetVolume(C.Value);
        EXPECT_DOUBLE_EQ(Player.Volume(), C.Expected) << C.Start << " " << C.Value;
    }
    // Pan is held to -1 to 1: 0.9 plus 0.5 would be 1.4 and must end at 1.
    const VolumeCase Pans[] = {
        {0.0, false, -3.0, -1.0}, {0.0, false, 3.0, 1.0}, {0.9, true, 0.5, 1.0}, {-0.9, true, -0.5, -1.0},
        {0.0, false, 0.25, 0.25},
    };
    for (const VolumeCase& C : Pans) {
        Player.SetPan(C.Start);
        if (C.Adjust)
            Player.AdjustPan(C.Value);
        else
            Player.SetPan(C.Value);
        EXPECT_DOUBLE_EQ(Player.Pan(), C.Expected) << C.Start << " " << C.Value;
    }

    Player.SetEqualizerBandGain(10, 3); // no band 10
    // Valid bands are 0 to 9. Had index 10 been clamped to 9 instead of ignored, the last gain
    // would be 3 here. The comparison also shows that the bands start at zero.
    EXPECT_EQ(Player.EqualizerBandGains(), (std::array<double, 10>{}));
    // Gains are held to -18 to 18. The two out-of-range values go to the first and the last band,
    // so both ends of the array are written as well.
    Player.SetEqualizerBandGain(0, 25);
    Player.SetEqualizerBandGain(9, -30);
    Player.SetEqualizerBandGain(4, 2.5);
    EXPECT_EQ(Player.EqualizerBandGains(), (std::array<double, 10>{18, 0, 0, 0, 2.5, 0, 0, 0, 0, -18}));
    // Setting the whole array must apply the same limits to each band and replace the earlier
    // gains: band 4 goes from 2.5 to 3. Switching the equalizer off must not clear them.
    Player.SetEqualizerBands(false, {40, -40, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(Player.IsEqualizerEnabled());
    EXPECT_EQ(Player.EqualizerBandGains(), (std::array<double, 10>{18, -18, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(player_clock, SeekAndClockRules)
{
    // StartClock, used below, gives this player a running item of a chosen length, and the sleeps
    // let real time pass for its clock.
    DIDuroAudioPlayer Player;
    // Idle: position 0, nothing to seek in, pausing ignored.
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);
    Player.SeekToSeconds(5);
    Player.SeekToFraction(0.5);
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);
    Player.SetPaused(true);
    EXPECT_FALSE(Player.IsPaused());
    // Toggling is checked apart from SetPaused, since both ways to pause must be ignored while
    // idle.
    Player.TogglePaused();
    EXPECT_FALSE(Player.IsPaused());

    // A running item of 100 s.
    DIDuroAudioPlayerInternals::StartClock(Player, 100);
    // With Fraction set, Value is a share of the item's length; otherwise it is in seconds.
    struct SeekCase
    {
        bool Fraction;
        double Value;
        double Expected;
    };
    // Targets are held to 0 to 100 s: a fraction of 1.5 would be 150 s and ends at 100, while 0.25
    // gives 25. Keep the 0.25 row last, because the checks after the loop expect the clock to
    // stand at 25 s.
    const SeekCase Seeks[] = {
        {false, -5, 0}, {false, 1e9, 100}, {false, 42.5, 42.5}, {true, 1.5, 100}, {true, -1, 0}, {true, 0.25, 25},
    };
    Player.SetPaused(true); // paused, so the clock stands still at each target
    // The test ends here if the pause failed, as the exact comparisons in the loop and the 25 s
    // checks after it would then all fail for that one reason.
    ASSERT_TRUE(Player.IsPaused());
    for (const SeekCase& C : Seeks) {
        if (C.Fraction)
            Player.SeekToFraction(C.Value);
        else
            Player.SeekToSeconds(C.Value);
        EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), C.Expected) << C.Fraction << " " << C.Value;
    }

    // Paused at 25 s the position is held; resumed it moves on from there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A clock that kept counting behind the pause would read about 25.3 here.
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 25);
    // Pausing again keeps the position.
    Player.SetPaused(true);
    // The second pause must not count the time since the first one as played.
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 25);
    Player.SetPaused(false);
    EXPECT_FALSE(Player.IsPaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double Running = Player.CurrentSeconds();
    // The lower bound is 25 s plus the 300 ms slept, less 10 ms of slack. A sleep may last longer
    // than asked on a busy machine, so the upper bound is only the item's length.
    EXPECT_GE(Running, 25.29);
    EXPECT_LT(Running, 100);
    // Pausing freezes it where it was reported.
    Player.SetPaused(true);
    const double Frozen = Player.CurrentSeconds();
    // A little time passes between reading Running and the pause, so the frozen position may be
    // larger, but a smaller one would mean the clock jumped back.
    EXPECT_GE(Frozen, Running);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), Frozen);
    // The clock never runs past the end.
    Player.SeekToSeconds(99.9);
    // From 99.9 s, 300 ms more would give 100.2 s, so the reading has to be held at the length.
    Player.SetPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(Player.CurrentSeconds(), 100);

    // Unknown length: 0 while playing, and no seeking.
    DIDuroAudioPlayerInternals::StartClock(Player, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A length of 0 stands for unknown. A clock that counted anyway would show about 0.05 s after
    // this sleep.
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);
    Player.SeekToSeconds(3);
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);

    // Stop on a player without a worker.
    Player.Stop();
    EXPECT_FALSE(Player.IsPlaying());
    EXPECT_FALSE(Player.IsPaused());
    // The stop request must still be set once Stop has returned. InterruptIfStopped turns it into
    // the 1 that tells FFmpeg to break off a blocking call; without a player it must answer 0,
    // which lets the call go on.
    EXPECT_TRUE(Player.IsStopRequestedForInterrupt());
    EXPECT_EQ(InterruptIfStopped(&Player), 1);
    EXPECT_EQ(InterruptIfStopped(nullptr), 0);
    EXPECT_TRUE(Player.CopySpectrumSamples().empty());
    // Stopping is no failure, so no error text may be left behind.
    EXPECT_EQ(Player.LastError(), "");
}

TEST(player_avio, ReadAndSeekStayInsideTheBuffer)
{
    // Each byte holds its own index, so the first byte of a read shows the position it was read
    // from.
    da::CachedFileInput Cache;
    for (int Index = 0; Index < 100; ++Index)
        Cache.Bytes.push_back(static_cast<std::uint8_t>(Index));
    std::uint8_t Buffer[64] = {};

    // PositionAfter is checked besides the result because a refused seek must leave Position
    // alone. The rows share one Cache and run in order, each starting where the one before ended.
    struct SeekCase
    {
        std::int64_t Offset;
        int Whence;
        std::int64_t Expected;
        std::size_t PositionAfter;
    };
    // Following the later rows: 10, then 5 forward gives 15; 16 back would be -1, so it is refused
    // and 15 stays. Ten before the end of 100 gives 90, where the first read below starts.
    // AVSEEK_FORCE is only a flag on the whence and must not make it unknown, as 7 is.
    const SeekCase Seeks[] = {
        {100, SEEK_SET, 100, 100},                     // exactly the end
        {101, SEEK_SET, 101, 101},                     // beyond, as on a file
        {100, SEEK_SET, 100, 100},
        {-1, SEEK_SET, AVERROR(EINVAL), 100},
        {0, AVSEEK_SIZE, 100, 100},                    // the size, without moving
        {10, SEEK_SET | AVSEEK_FORCE, 10, 10},
        {5, SEEK_CUR, 15, 15},
        {-16, SEEK_CUR, AVERROR(EINVAL), 15},
        {-10, SEEK_END, 90, 90},
        {1, SEEK_END, 101, 101},
        {-10, SEEK_END, 90, 90},
        {INT64_MAX, SEEK_CUR, AVERROR(EINVAL), 90},    // no overflow
        {0, 7, AVERROR(EINVAL), 90},
    };
    for (const SeekCase& C : Seeks) {
        EXPECT_EQ(da::SeekCachedFile(&Cache, C.Offset, C.Whence), C.Expected) << C.Offset << "/" << C.Whence;
        EXPECT_EQ(Cache.Position, C.PositionAfter) << C.Offset << "/" << C.Whence;
    }
    EXPECT_EQ(da::SeekCachedFile(nullptr, 0, SEEK_SET), AVERROR(EINVAL));

    // Reads: a short read at the tail, then the end of file.
    ASSERT_EQ(da::ReadCachedFilePacket(&Cache, Buffer, 64), 10);
    EXPECT_EQ(Buffer[0], 90);
    EXPECT_EQ(Buffer[9], 99);
    // The end must be reported as AVERROR_EOF, since FFmpeg does not accept 0 from a read callback
    // as the end of the data.
    EXPECT_EQ(da::ReadCachedFilePacket(&Cache, Buffer, 64), AVERROR_EOF);
    ASSERT_EQ(da::SeekCachedFile(&Cache, 100, SEEK_SET), 100);
    EXPECT_EQ(da::ReadCachedFilePacket(&Cache, Buffer, 64), AVERROR_EOF);
    ASSERT_EQ(da::SeekCachedFile(&Cache, 0, SEEK_SET), 0);
    EXPECT_EQ(da::ReadCachedFilePacket(&Cache, Buffer, 64), 64);
    EXPECT_EQ(Buffer[63], 63);
    // A zero size, a missing buffer and a missing cache are argument errors. They must not move
    // Position, which the last check still finds at 64 from the full read.
    EXPECT_EQ(da::ReadCachedFilePacket(&Cache, Buffer, 0), AVERROR(EINVAL));
    EXPECT_EQ(da::ReadCachedFilePacket(&Cache, nullptr, 10), AVERROR(EINVAL));
    EXPECT_EQ(da::ReadCachedFilePacket(nullptr, Buffer, 10), AVERROR(EINVAL));
    EXPECT_EQ(Cache.Position, 64u);
}

namespace {

// A demuxer context with one audio stream and the given tags, for the gain lookups.
struct TaggedFormat
{
    // Owned by this struct. The initializer runs before the constructor body, which adds the
    // stream and the tags to it.
    AVFormatContext* Format = avformat_alloc_context();
    TaggedFormat(const std::vector<std::pair<std::string, std::string>>& StreamTags,
                 const std::vector<std::pair<std::string, std::string>>& ContainerTags)
    {
        // The new stream belongs to the context and gets index 0, the one the gain lookups ask
        // for.
        AVStream* Stream = avformat_new_stream(Format, nullptr);
        // With flags 0, av_dict_set copies key and value, so the strings need not outlive the
        // call. A key that differs only in case replaces the earlier entry.
        for (const auto& [Key, Value] : StreamTags)
            av_dict_set(&Stream->metadata, Key.c_str(), Value.c_str(), 0);
        for (const auto& [Key, Value] : ContainerTags)
            av_dict_set(&Format->metadata, Key.c_str(), Value.c_str(), 0);
    }
    // Freeing the context also frees its stream and both tag dictionaries.
    ~TaggedFormat() { avformat_free_context(Format); }
};

} // namespace

TEST(player_gain, TagTable)
{
    using Tags = std::vector<std::pair<std::string, std::string>>;
    // Expected is the linear factor, 10 to the power of dB / 20, so 1.0 means no change.
    struct Case
    {
        const char* Name;
        Tags Stream;
        Tags Container;
        double Expected;
    };
    // ReplayGain tags hold decibels; R128 tags hold 1/256 dB, so -1280 is -5 dB and 512 is 2 dB.
    // The gain is held to -24 to 12 dB. An unusable value gives way to the next tag, or to 1.0
    // when none is left. The "track over album" row lists the album first, so the order of the
    // tags cannot decide.
    const Case Cases[] = {
        {"no tags", {}, {}, 1.0},
        {"-8.5 dB with the unit", {{"REPLAYGAIN_TRACK_GAIN", "-8.5 dB"}}, {}, std::pow(10.0, -8.5 / 20)},
        {"-8.5 without the unit", {{"replaygain_track_gain", "-8.5"}}, {}, std::pow(10.0, -8.5 / 20)},
        {"leading spaces", {{"REPLAYGAIN_TRACK_GAIN", "  -8.5 dB"}}, {}, std::pow(10.0, -8.5 / 20)},
        {"+20 limited to +12", {{"REPLAYGAIN_TRACK_GAIN", "+20 dB"}}, {}, std::pow(10.0, 12.0 / 20)},
        {"-40 limited to -24", {{"REPLAYGAIN_TRACK_GAIN", "-40 dB"}}, {}, std::pow(10.0, -24.0 / 20)},
        {"R128 -1280 is -5 dB", {{"R128_TRACK_GAIN", "-1280"}}, {}, std::pow(10.0, -5.0 / 20)},
        {"unparsable skipped", {{"REPLAYGAIN_TRACK_GAIN", "loud"}, {"REPLAYGAIN_ALBUM_GAIN", "-3"}}, {},
         std::pow(10.0, -3.0 / 20)},
        {"not finite skipped", {{"REPLAYGAIN_TRACK_GAIN", "nan"}, {"R128_TRACK_GAIN", "512"}}, {},
         std::pow(10.0, 2.0 / 20)},
        {"empty skipped", {{"REPLAYGAIN_TRACK_GAIN", ""}}, {}, 1.0},
        {"track over album", {{"REPLAYGAIN_ALBUM_GAIN", "-6"}, {"REPLAYGAIN_TRACK_GAIN", "-2"}}, {},
         std::pow(10.0, -2.0 / 20)},
        {"stream over container", {{"REPLAYGAIN_ALBUM_GAIN", "-6"}}, {{"REPLAYGAIN_TRACK_GAIN", "-2"}},
         std::pow(10.0, -6.0 / 20)},
        {"container when the stream has none", {}, {{"REPLAYGAIN_TRACK_GAIN", "-2"}}, std::pow(10.0, -2.0 / 20)},
        {"ReplayGain before R128", {{"R128_TRACK_GAIN", "-1280"}, {"REPLAYGAIN_ALBUM_GAIN", "-1"}}, {},
         std::pow(10.0, -1.0 / 20)},
        {"any case, key prefix", {{"ReplayGain_Track_Gain_Extra", "-4"}}, {}, std::pow(10.0, -4.0 / 20)},
    };
    for (const Case& C : Cases) {
        TaggedFormat Tagged(C.Stream, C.Container);
        EXPECT_NEAR(da::MetadataGainLinear(Tagged.Format, 0), C.Expected, 1e-9) << C.Name;
    }
    // The figures as users know them.
    TaggedFormat Quiet({{"REPLAYGAIN_TRACK_GAIN", "-8.5 dB"}}, {});
    // The table works out its expectations with the formula itself; these plain numbers also catch
    // a mistake in that formula. Here 10 to the power of -0.425 is about 0.376.
    EXPECT_NEAR(da::MetadataGainLinear(Quiet.Format, 0), 0.376, 0.001);
    TaggedFormat Loud({{"REPLAYGAIN_TRACK_GAIN", "+20"}}, {});
    EXPECT_NEAR(da::MetadataGainLinear(Loud.Format, 0), 3.98, 0.005);
    TaggedFormat R128({{"R128_TRACK_GAIN", "-1280"}}, {});
    EXPECT_NEAR(da::MetadataGainLinear(R128.Format, 0), 0.562, 0.001);
    // No such stream, no context.
    EXPECT_EQ(da::MetadataGainLinear(Quiet.Format, 1), 1.0);
    // Stream 0 of this context has a tag worth 0.376, so 1.0 shows that a wrong index does not
    // fall back to it.
    EXPECT_EQ(da::MetadataGainLinear(Quiet.Format, -1), 1.0);
    EXPECT_EQ(da::MetadataGainLinear(nullptr, 0), 1.0);
    // 7 is a marker: a failed lookup must return false and leave the caller's value as it was.
    double Db = 7;
    EXPECT_FALSE(da::ReadMetadataGainDb(nullptr, "REPLAYGAIN_TRACK_GAIN", Db));
    EXPECT_EQ(Db, 7);
}
