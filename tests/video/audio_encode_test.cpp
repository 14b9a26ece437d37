// Saving float samples as Ogg Vorbis or MP3: the names and inputs refused, real files read
// back by ffprobe, ogginfo, mp3val and a decode through ffmpeg (the tone found by Goertzel),
// the frames the encode loop sends, the bit-rate clamp at the encoders' edges, and the save's
// atomic replacement of an existing file (a file-size limit stopping it midway).
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "pipewire_peer.h"
#include "ripper/media_probe.h"
#include "services/json_file_utils.h"
#include "services/tool_runner.h"
#include "temp_dir.h"
#include "video/audio_codec_internal.h"
#include "video_files.h"

namespace {

namespace fs = std::filesystem;
namespace aci = audio_codec_internal;
using tarvik_test::TempDir;

constexpr double kSinePi = 3.14159265358979323846;

// Interleaved Seconds of a Hz sine at Amplitude on every channel.
std::vector<float> Sine(double Seconds, int Rate, int Channels, double Hz = 1000.0, float Amplitude = 0.5f)
{
    // The product is cut to whole sample frames before the channels come in, so 0.25 s at 48000 is
    // 12000 frames and, for two channels, 24000 floats.
    const std::size_t Count = static_cast<std::size_t>(Seconds * Rate);
    std::vector<float> Samples(Count * static_cast<std::size_t>(Channels));
    // The phase depends on the frame index alone, so every channel carries the same tone and
    // ExpectTone can ask the same amplitude of each.
    for (std::size_t I = 0; I < Count; ++I)
        for (int C = 0; C < Channels; ++C)
            Samples[I * Channels + C] = Amplitude * static_cast<float>(std::sin(2.0 * kSinePi * Hz * I / Rate));
    return Samples;
}

// Interleaved white noise at Amplitude: what no encoder can squeeze below its bit rate.
std::vector<float> Noise(double Seconds, int Rate, int Channels, float Amplitude = 0.3f)
{
    // One value is drawn per float, so the channels differ from each other, unlike those of Sine.
    // The start state is fixed, which gives every run the same samples.
    std::vector<float> Samples(static_cast<std::size_t>(Seconds * Rate) * static_cast<std::size_t>(Channels));
    std::uint32_t State = 12345;
    for (float& Sample : Samples) {
        // Unsigned arithmetic wraps modulo 2^32 by the language's rules, and the generator relies
        // on that wrap.
        State = State * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up to
        // just below 2, and the subtraction moves that to -1 up to just below 1. A shifted state
        // of 12582912 becomes 1.5, then 0.5, and 0.15 at the default amplitude.
        Sample = Amplitude * (static_cast<float>(State >> 8) / 8388608.0f - 1.0f);
    }
    return Samples;
}

// Runs a command with a cancel flag that stays false, so nothing here interrupts it. Judging the
// exit code and the output is left to the caller.
CommandResult RunTool(const std::vector<std::string>& Args)
{
    const std::atomic<bool> NoCancel{false};
    return RunCommand(Args, NoCancel);
}

// ffmpeg's decode of File as 32-bit float WAV samples.
tarvik_test::WavAudio DecodeSaved(const std::string& File)
{
    // The decoded copy lies beside the saved file, so it would show up in a FolderListing of that
    // folder until it is removed below.
    const std::string Wav = File + ".decoded.wav";
    tarvik_test::WavAudio Audio;
    std::string Error;
    // The WAV is read only when ffmpeg succeeded, so after a failed conversion the message ends
    // with an empty Error. ADD_FAILURE marks the test as failed but lets it run on to the clean-up
    // and the return.
    if (!video_test::RunFfmpeg({"-i", File, "-c:a", "pcm_f32le", Wav}) || !tarvik_test::ReadWav(Wav, Audio, &Error))
        ADD_FAILURE() << "could not decode " << File << ": " << Error;
    // The overload with an error code does not throw, so a WAV that ffmpeg never wrote causes no
    // second failure here.
    std::error_code Ignored;
    fs::remove(Wav, Ignored);
    return Audio;
}

// The checker of each container, its complaints in Output; empty when it found nothing wrong.
std::string CheckerComplaints(const std::string& File, bool bMp3)
{
    // Exit code and text are both consulted, and the whole output is returned, so a comparison
    // with "" prints what the checker said.
    if (!bMp3) {
        const CommandResult R = RunTool({"ogginfo", File});
        return R.ExitCode == 0 && R.Output.find("WARNING") == std::string::npos ? std::string() : R.Output;
    }
    const CommandResult R = RunTool({"mp3val", File});
    const bool bClean = R.ExitCode == 0 && R.Output.find("WARNING") == std::string::npos &&
                        R.Output.find("ERROR") == std::string::npos;
    return bClean ? std::string() : R.Output;
}

// Directory iteration has no defined order, so the names are sorted and expected lists must be
// written in byte order. Subfolders and dot files are listed too, which is how a leftover
// temporary file becomes visible.
std::vector<std::string> FolderListing(const std::string& Dir)
{
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Dir))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Installs a frame probe for one scope.
struct ScopedProbe
{
    // Zero keeps the encoder's own frame size, and the probe then only records what is sent.
    explicit ScopedProbe(int FrameSize = 0)
    {
        Probe.FrameSize = FrameSize;
        // The address of this object's own member is handed out, so the object must stay where it
        // is until its destructor has run.
        Previous = aci::SetSaveFrameProbe(&Probe);
    }
    // A fatal assertion leaves the test by a plain return, so the former probe is put back on that
    // path as well.
    ~ScopedProbe() { aci::SetSaveFrameProbe(Previous); }
    // Each scope starts with a new probe, so the frames in Sent come from the saves made within
    // that scope and do not mix between loop passes.
    aci::SaveFrameProbe Probe;
    aci::SaveFrameProbe* Previous = nullptr;
};

} // namespace

// ----
// Names and refused inputs
// ----

TEST(audio_encode_names, ExtensionChoosesTheContainer)
{
    struct Case
    {
        const char* Path;
        const char* Extension;
        const char* Muxer; // null: refused
    };
    // The rows fix these rules: only the part after the last slash counts, a leading dot starts a
    // name and not an extension, the last dot wins, and no extension means Ogg. A lone trailing
    // dot is an extension of its own and is refused. Only ASCII letters are lowered, so the Ö
    // stays as it is.
    const Case Cases[] = {
        {"dir/song.OGG", ".ogg", "ogg"},  {"dir/song.Mp3", ".mp3", "mp3"},  {"dir/song", "", "ogg"},
        {"dir/.ogg", "", "ogg"},          {"dir/song.wav", ".wav", nullptr}, {"dir/song.", ".", nullptr},
        {"dir.mp3/song", "", "ogg"},      {"a.tar.MP3", ".mp3", "mp3"},      {"song.ogg.tmp", ".tmp", nullptr},
        {"dir/..", "", "ogg"},            {"song.ÖGG", ".Ögg", nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(aci::SaveExtension(C.Path), C.Extension);
        const aci::AudioSaveFormat* Format = aci::AudioSaveFormatFor(aci::SaveExtension(C.Path));
        if (C.Muxer == nullptr) {
            EXPECT_EQ(Format, nullptr);
        } else {
            // Fatal, because the next lines read through the pointer. It ends the whole test, and
            // the remaining rows are not tried.
            ASSERT_NE(Format, nullptr);
            EXPECT_STREQ(Format->Muxer, C.Muxer);
            // The label is the word that the save's error messages use, as in "Failed to open
            // Vorbis encoder".
            EXPECT_STREQ(Format->Label, std::string(C.Muxer) == "mp3" ? "MP3" : "Vorbis");
        }
    }
}

// Saves under names in odd case or without an extension, then checks that the folder holds that
// one name. "song" must stay "song", with no ".ogg" appended and no temporary file beside it.
TEST(audio_encode_names, AcceptedNamesAreWrittenUnderExactlyThatName)
{
    struct Case
    {
        const char* Name;
        const char* Format;
        const char* Codec;
    };
    const std::vector<float> Samples = Sine(0.25, 48000, 2);
    for (const Case& C : {Case{"song.OGG", "ogg", "vorbis"}, Case{"song.Mp3", "mp3", "mp3"},
                          Case{"song", "ogg", "vorbis"}, Case{".ogg", "ogg", "vorbis"}}) {
        SCOPED_TRACE(C.Name);
        TempDir Dir("tarvik-audio-names");
        // A preset text makes it visible that a successful save leaves the caller's string alone.
        std::string Error = "untouched";
        ASSERT_TRUE(TarvikEncodeFloatAudioFile(Dir / C.Name, Samples, 48000, 2, 128, &Error)) << Error;
        EXPECT_EQ(Error, "untouched");
        EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{C.Name});
        const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(Dir / C.Name);
        EXPECT_EQ(P.Format, C.Format);
        EXPECT_EQ(P.Codec, C.Codec);
    }
}

TEST(audio_encode_names, RefusalsNameTheReasonAndTouchNothing)
{
    struct Case
    {
        const char* Name; // below the test's folder; null: the empty path
        std::vector<float> Samples;
        int Rate;
        int Channels;
        const char* Message;
    };
    const std::vector<float> Some = Sine(0.1, 48000, 2);
    const char* NoData = "No PCM audio data to save.";
    // Rows with two faults fix the order of the checks: an empty path is reported before absent
    // data, and absent data before a bad extension. So "song.wav" without samples yields the data
    // message, and with samples the extension message. A rate or channel count of zero or less
    // counts as no data.
    const Case Cases[] = {
        {"song.wav", Some, 48000, 2, "Unsupported save extension '.wav'. Use .ogg or .mp3."},
        {"song.WAV", Some, 48000, 2, "Unsupported save extension '.wav'. Use .ogg or .mp3."},
        {"song.", Some, 48000, 2, "Unsupported save extension '.'. Use .ogg or .mp3."},
        {nullptr, Some, 48000, 2, "Save path is empty."},
        {nullptr, {}, 0, 0, "Save path is empty."},
        {"song.ogg", {}, 48000, 2, NoData},
        {"song.wav", {}, 48000, 2, NoData},
        {"song.ogg", Some, 0, 2, NoData},
        {"song.mp3", Some, -48000, 2, NoData},
        {"song.ogg", Some, 48000, 0, NoData},
        {"song.mp3", Some, 48000, -2, NoData},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name ? C.Name : "(empty path)");
        SCOPED_TRACE(C.Message);
        TempDir Dir("tarvik-audio-refused");
        const std::string Path = C.Name ? Dir / C.Name : std::string();
        std::string Error;
        EXPECT_FALSE(TarvikEncodeFloatAudioFile(Path, C.Samples, C.Rate, C.Channels, 192, &Error));
        EXPECT_EQ(Error, C.Message);
        // The same refusal with a null error pointer: a caller that wants no message must still
        // get false.
        EXPECT_FALSE(TarvikEncodeFloatAudioFile(Path, C.Samples, C.Rate, C.Channels, 192, nullptr));
        EXPECT_TRUE(FolderListing(Dir.Path()).empty());
    }
}

// ----
// Real files
// ----

namespace {

// One row per container, which the tests loop over so that both encoders meet the same demands.
// bMp3 picks the checker and the label; the two frame counts together bound how far a file's
// duration may be off.
struct CodecCase
{
    const char* Extension;
    const char* Codec;
    bool bMp3;
    int EncoderFrame; // the encoder's frame size, which the loop feeds
    int DelayFrames;  // what the encoder adds before the signal, at most
};
// libvorbis takes 64 frames at a time and trims its priming by the granule positions; lame
// takes 1152 and adds up to 1105 of delay and padding, which decoders trim through its header.
constexpr CodecCase kCodecs[] = {{".ogg", "vorbis", false, 64, 0}, {".mp3", "mp3", true, 1152, 1105}};

// The tone at Hz in the middle second's span of a decoded file, per channel.
void ExpectTone(const tarvik_test::WavAudio& Audio, int Channels, double Hz, double Amplitude)
{
    // Fatal assertions in a helper return from the helper only, so the calling test carries on
    // after a failure here.
    ASSERT_EQ(Audio.Channels, Channels);
    ASSERT_GT(Audio.Frames(), static_cast<std::size_t>(Audio.SampleRate) / 2);
    // The middle half is measured, away from both ends, where encoder delay and padding would
    // disturb the reading. For 96000 frames this is 24000 to 72000, one second holding 1000 whole
    // cycles of the 1000 Hz tone.
    const std::size_t First = Audio.Frames() / 4, Span = Audio.Frames() / 2;
    for (int C = 0; C < Channels; ++C) {
        EXPECT_NEAR(tarvik_test::ToneAmplitude(Audio, C, Hz, First, Span), Amplitude, 0.05) << "channel " << C;
        // Symmetric clipping of a sine adds odd harmonics, so near silence at three times the
        // pitch shows that the wave kept its shape, not just its frequency.
        EXPECT_LT(tarvik_test::ToneAmplitude(Audio, C, 3 * Hz, First, Span), 0.01) << "channel " << C;
    }
}

// A file with the header, the flush and the trailer and no audio: ffprobe finds no frame to
// read, so the containers' own checkers read the headers.
void ExpectEmptyStream(const std::string& File, bool bMp3, int Channels)
{
    if (bMp3) {
        // The one frame is the encoder's information frame.
        EXPECT_NE(RunTool({"mp3val", File}).Output.find("1 MPEG frames (MPEG 1 Layer III)"), std::string::npos);
        return;
    }
    // The rate looked for is fixed, so this helper suits only files saved at 48000. The zero data
    // length is what tells a stream without audio from a short one.
    const std::string Info = RunTool({"ogginfo", File}).Output;
    for (const std::string& Line : {std::string("type vorbis"), "Channels: " + std::to_string(Channels),
                                   std::string("Rate: 48000"), std::string("Total data length: 0 bytes")})
        EXPECT_NE(Info.find(Line), std::string::npos) << Line << " in " << Info;
}

} // namespace

TEST(audio_encode_files, StereoSineAt48kPassesTheCheckersAndDecodesToItsTone)
{
    const std::vector<float> Samples = Sine(2.0, 48000, 2);
    for (const CodecCase& C : kCodecs) {
        SCOPED_TRACE(C.Codec);
        TempDir Dir("tarvik-audio-stereo");
        const std::string Path = Dir / (std::string("tone") + C.Extension);
        // The probe must be in place before the save, since it collects the frames while the
        // encode loop runs.
        ScopedProbe Frames;
        std::string Error = "untouched";
        ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Samples, 48000, 2, 192, &Error)) << Error;
        EXPECT_EQ(Error, "untouched");

        const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(Path);
        EXPECT_EQ(P.Codec, C.Codec);
        EXPECT_EQ(P.SampleRate, 48000);
        EXPECT_EQ(P.Channels, 2);
        // The tolerance is one encoder frame plus the delay: 64 / 48000, about 1.3 ms, for Vorbis,
        // and 2257 / 48000, about 47 ms, for MP3.
        EXPECT_NEAR(P.Duration, 2.0, double(C.EncoderFrame + C.DelayFrames) / 48000);
        EXPECT_EQ(CheckerComplaints(Path, C.bMp3), "");
        ExpectTone(DecodeSaved(Path), 2, 1000.0, 0.5);

        // Frames of the encoder's size, each timed by the sample frames before it.
        ASSERT_FALSE(Frames.Probe.Sent.empty());
        // Times count sample frames, not seconds or floats. With 96000 frames Vorbis gets 1500
        // full frames of 64; MP3 gets 83 of 1152, which makes 95616, and a last one of 384.
        std::int64_t Next = 0;
        for (std::size_t I = 0; I < Frames.Probe.Sent.size(); ++I) {
            const aci::SentAudioFrame& F = Frames.Probe.Sent[I];
            EXPECT_EQ(F.Pts, Next) << "frame " << I;
            // The last frame is exempt because it carries whatever remains and may be shorter.
            if (I + 1 < Frames.Probe.Sent.size()) {
                EXPECT_EQ(F.SampleFrames, C.EncoderFrame) << "frame " << I;
            }
            Next += F.SampleFrames;
        }
        // The sum proves that the tail was neither dropped nor padded before it was sent.
        EXPECT_EQ(Next, 96000);
    }
}

// The same checks at another rate and with one channel, so a rate or channel count fixed somewhere
// in the save would show up. The softer tone of 0.4 must come back at its own level.
TEST(audio_encode_files, MonoAt44100)
{
    const std::vector<float> Samples = Sine(1.0, 44100, 1, 1000.0, 0.4f);
    for (const CodecCase& C : kCodecs) {
        SCOPED_TRACE(C.Codec);
        TempDir Dir("tarvik-audio-mono");
        const std::string Path = Dir / (std::string("mono") + C.Extension);
        std::string Error;
        ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Samples, 44100, 1, 128, &Error)) << Error;
        const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(Path);
        EXPECT_EQ(P.Codec, C.Codec);
        EXPECT_EQ(P.SampleRate, 44100);
        EXPECT_EQ(P.Channels, 1);
        EXPECT_NEAR(P.Duration, 1.0, double(C.EncoderFrame + C.DelayFrames) / 44100);
        EXPECT_EQ(CheckerComplaints(Path, C.bMp3), "");
        ExpectTone(DecodeSaved(Path), 1, 1000.0, 0.4);
    }
}

TEST(audio_encode_files, FeedFrameSizeIsTheEncodersOr1024)
{
    // Zero and negative sizes fall back to 1024, and positive ones pass unchanged, even 1. Only
    // the first pair names its type; the rest of the list takes it from there.
    for (const auto& [Reported, Fed] : {std::pair{0, 1024}, {-1, 1024}, {INT_MIN, 1024}, {1, 1}, {64, 64}, {1152, 1152}})
        EXPECT_EQ(aci::SaveFeedFrameSize(Reported), Fed) << Reported;
}

TEST(audio_encode_files, SampleFramesSplitIntoFramesWithTheirTimes)
{
    struct Case
    {
        const char* Name;
        std::size_t Samples;
        int Channels;
        int FrameSize; // the probe's; 0: the encoder's
        std::vector<aci::SentAudioFrame> Sent;
    };
    // 2050 floats in two channels are 1025 frames, sent as 1024 and 1. An exact multiple sends no
    // empty frame at the end. Seven floats in two channels make three whole frames and the seventh
    // is left out; a single float makes none, and the save still succeeds.
    const Case Cases[] = {
        {"1025 frames at 1024", 1025 * 2, 2, 1024, {{1024, 0}, {1, 1024}}},
        {"2048 frames at 1024", 2048, 1, 1024, {{1024, 0}, {1024, 1024}}},
        {"seven samples, two channels", 7, 2, 0, {{3, 0}}},
        {"fewer samples than channels", 1, 2, 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const CodecCase& Codec : kCodecs) {
            SCOPED_TRACE(Codec.Codec);
            TempDir Dir("tarvik-audio-frames");
            const std::string Path = Dir / (std::string("cut") + Codec.Extension);
            ScopedProbe Frames(C.FrameSize);
            std::vector<float> Samples(C.Samples);
            for (std::size_t I = 0; I < Samples.size(); ++I)
                Samples[I] = 0.25f * static_cast<float>(std::sin(0.3 * I));
            std::string Error;
            ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Samples, 48000, C.Channels, 128, &Error)) << Error;
            // One list serves both codecs, because the probe sets the size or the three frames fit
            // within even the smaller encoder frame of 64.
            EXPECT_EQ(Frames.Probe.Sent, C.Sent);
            // With a size set by the probe, the file is expected to hold no audio, just as with no
            // whole frame to send. Only the runs at the encoder's own size leave something for
            // ffprobe to read.
            if (C.FrameSize == 0 && !C.Sent.empty()) {
                const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(Path);
                EXPECT_EQ(P.Codec, Codec.Codec);
                EXPECT_EQ(P.Channels, C.Channels);
            } else {
                ExpectEmptyStream(Path, Codec.bMp3, C.Channels);
            }
        }
    }
}

TEST(audio_encode_files, Mp3SamplesAreBoundedWhereLameWouldAbort)
{
    const float Inf = std::numeric_limits<float>::infinity();
    // The bound is 1024 in both directions, not 1, so values above full scale such as 3.75 pass
    // untouched. Infinities land on the bound of their sign, and NaN becomes zero, as it has no
    // sign to follow.
    const std::pair<float, float> Cases[] = {
        {0.0f, 0.0f},        {0.5f, 0.5f},       {-1.0f, -1.0f},  {3.75f, 3.75f},   {-1024.0f, -1024.0f},
        {1e10f, 1024.0f},    {-1e5f, -1024.0f},  {Inf, 1024.0f},  {-Inf, -1024.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},          {std::numeric_limits<float>::max(), 1024.0f},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
    };
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(aci::Mp3SafeSample(In), Out) << In;
}

// NaN, infinities and huge values, scattered and in long runs: the call returns and the file
// reads back (libmp3lame would abort the process on any of them).
TEST(audio_encode_files, NanAndInfinitiesReachTheEncoderWithoutHarm)
{
    std::vector<float> Samples = Sine(1.0, 48000, 2);
    const float Odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::denorm_min()};
    // The step is odd, so the hits alternate between the two channels: float 0 is in the first, 97
    // in the second, 194 in the first again. The five odd values take turns.
    for (std::size_t I = 0; I < Samples.size(); I += 97)
        Samples[I] = Odd[(I / 97) % 5];
    // Runs of 2000 floats, 1000 frames each, fill the span with one value at a time. I / 2000 goes
    // from 24 to 29, so the order is NaN, plus infinity, minus infinity, the largest float, NaN,
    // plus infinity.
    for (std::size_t I = 48000; I < 60000; ++I)
        Samples[I] = Odd[(I / 2000) % 4];
    for (const CodecCase& C : kCodecs) {
        SCOPED_TRACE(C.Codec);
        TempDir Dir("tarvik-audio-nan");
        const std::string Path = Dir / (std::string("odd") + C.Extension);
        std::string Error;
        ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Samples, 48000, 2, 192, &Error)) << Error;
        EXPECT_EQ(tarvik_test::ProbeMedia(Path).Codec, C.Codec);
        // The margin of 2400 frames is 50 ms, enough for the MP3 delay but too little to hide a
        // lost run of bad samples.
        EXPECT_NEAR(static_cast<double>(DecodeSaved(Path).Frames()), 48000.0, 2400.0);
    }
}

// ----
// Bit-rate clamp
// ----

TEST(audio_encode_clamp, RequestsAreClampedTo32To512Kbps)
{
    // The limits are in kbit/s and the result in bit/s, so 33 gives 33000. The two extreme
    // integers must land on the bounds as well, with no overflow from the multiplication by 1000.
    const std::pair<int, std::int64_t> Cases[] = {
        {8, 32000},     {1000, 512000}, {31, 32000}, {32, 32000},   {33, 33000},       {192, 192000},
        {512, 512000},  {513, 512000},  {0, 32000},  {-192, 32000}, {INT_MAX, 512000}, {INT_MIN, 32000},
    };
    for (const auto& [Kbps, BitsPerSecond] : Cases)
        EXPECT_EQ(aci::ClampedSaveBitRate(Kbps), BitsPerSecond) << Kbps;
}

// 8 kbit/s is requested and raised to 32, the lowest rate MPEG-1 Layer III offers at 48 kHz, so
// the probed rate can be compared exactly.
TEST(audio_encode_clamp, LowEdgeMp3IsWrittenAt32000)
{
    TempDir Dir("tarvik-audio-clamp");
    const std::string Path = Dir / "low.mp3";
    std::string Error;
    ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Sine(1.0, 48000, 2), 48000, 2, 8, &Error)) << Error;
    const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(Path);
    EXPECT_EQ(P.Codec, "mp3");
    EXPECT_EQ(P.BitRate, 32000);
    EXPECT_EQ(CheckerComplaints(Path, true), "");
}

// libvorbis opens at 48 kHz stereo only for about 45 to 500 kbit/s: both edges of the clamp
// fail honestly, before any file exists.
TEST(audio_encode_clamp, VorbisRefusesTheEdgesItCannotEncode)
{
    // 8 and 32 both reach the encoder as 32000 and 1000 as 512000, so both ends of the clamp are
    // tried.
    for (const int Kbps : {8, 32, 1000}) {
        SCOPED_TRACE(Kbps);
        TempDir Dir("tarvik-audio-clamp");
        std::string Error;
        EXPECT_FALSE(TarvikEncodeFloatAudioFile(Dir / "edge.ogg", Sine(0.5, 48000, 2), 48000, 2, Kbps, &Error));
        const std::string Prefix = "Failed to open Vorbis encoder: ";
        // The rest of the message gives the reason for the refusal, so only the prefix is compared
        // and the remainder must merely not be empty.
        EXPECT_EQ(Error.substr(0, Prefix.size()), Prefix) << Error;
        EXPECT_GT(Error.size(), Prefix.size());
        EXPECT_TRUE(FolderListing(Dir.Path()).empty());
    }
}

// ----
// Atomic replacement
// ----

namespace {

// A text shorter than the prefix compares unequal and gives false, with no exception.
bool BeginsWith(const std::string& Text, const std::string& Prefix) { return Text.compare(0, Prefix.size(), Prefix) == 0; }

} // namespace

TEST(audio_encode_atomic, WriteStoppedMidwayLeavesTheOldFileAsItWas)
{
    // 20 s of noise at 192 kbit/s is near 500 kB; the limit lets the header and the first
    // buffers through.
    const std::vector<float> Samples = Noise(20.0, 48000, 2);
    for (const CodecCase& C : kCodecs) {
        SCOPED_TRACE(C.Codec);
        TempDir Dir("tarvik-audio-fsize");
        const std::string Path = Dir / (std::string("document") + C.Extension);
        const std::string Reference = Dir / "reference.bin";
        // Same size and same seed give two equal files, so the second one can vouch for the first
        // after the failed save. Both are written before the limit applies.
        tarvik_test::WritePatternFile(Path, 300000, 7);
        tarvik_test::WritePatternFile(Reference, 300000, 7);

        // The limit is 98304 bytes, about a fifth of the 480000 that 20 s at 192 kbit/s would
        // need, so the save cannot finish.
        const video_test::LimitedSave Result = video_test::SaveUnderFileSizeLimit(96 * 1024, [&](std::string* Error) {
            return TarvikEncodeFloatAudioFile(Path, Samples, 48000, 2, 192, Error);
        });
        EXPECT_FALSE(Result.bSaved);
        const std::string L = C.bMp3 ? "MP3" : "Vorbis";
        // Output is buffered, so the stage that first meets the limit may be a packet, the flush
        // or the trailer. Each of these reports is accepted.
        EXPECT_TRUE(BeginsWith(Result.Error, "Failed to write " + L + " packet: ") ||
                    BeginsWith(Result.Error, "Failed to flush " + L + " encoder: ") ||
                    BeginsWith(Result.Error, "Failed to write " + L + " trailer: "))
            << Result.Error;
        EXPECT_NE(Result.Error.find("File too large"), std::string::npos) << Result.Error;
        EXPECT_TRUE(tarvik_test::SameFileContent(Path, Reference));
        // Exactly the two files from the set-up remain, so the partly written output was removed
        // after the failure.
        EXPECT_EQ(FolderListing(Dir.Path()),
                  (std::vector<std::string>{std::string("document") + C.Extension, "reference.bin"}));
    }
}

TEST(audio_encode_atomic, SuccessfulSaveReplacesTheTargetWhole)
{
    for (const CodecCase& C : kCodecs) {
        SCOPED_TRACE(C.Codec);
        TempDir Dir("tarvik-audio-replace");
        const std::string Path = Dir / (std::string("document") + C.Extension);
        const std::string OldLink = Dir / "old-link";
        // The old file is far larger than the new one, where 1 s at 128 kbit/s is about 16000
        // bytes. Old bytes left behind the new content would therefore show in the file size.
        tarvik_test::WritePatternFile(Path, 2000000, 3);
        // The second hard link shares the old file's data. A save that truncated and rewrote the
        // target in place would change the size seen through this link too.
        ASSERT_EQ(::link(Path.c_str(), OldLink.c_str()), 0);
        std::string Error;
        ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Sine(1.0, 48000, 2), 48000, 2, 128, &Error)) << Error;
        // A new file took the name: the old one is whole under its other link, and nothing of
        // its bytes trails the new content.
        EXPECT_EQ(fs::file_size(OldLink), 2000000u);
        EXPECT_LT(fs::file_size(Path), 100000u);
        EXPECT_EQ(tarvik_test::ProbeMedia(Path).Codec, C.Codec);
        EXPECT_EQ(CheckerComplaints(Path, C.bMp3), "");
        EXPECT_EQ(FolderListing(Dir.Path()), (std::vector<std::string>{std::string("document") + C.Extension, "old-link"}));
    }
}

TEST(audio_encode_atomic, UnwritableTargetFailsAtTheOpenAndCreatesNothing)
{
    struct Case
    {
        const char* Name; // below the test's folder, which holds the file "plain" and the folder "folder.ogg"
        const char* Message;
    };
    // The rows cover a parent that is a regular file, a parent folder that does not exist and is
    // not created, and a target that is itself a folder. The extensions are all valid, so the
    // failure comes from opening the path.
    const Case Cases[] = {
        {"plain/song.ogg", "Failed to open save path: Not a directory"},
        {"plain/song.mp3", "Failed to open save path: Not a directory"},
        {"missing/song.ogg", "Failed to open save path: No such file or directory"},
        {"folder.ogg", "Failed to open save path: Is a directory"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TempDir Dir("tarvik-audio-unwritable");
        tarvik_test::WriteFile(Dir / "plain", "a regular file");
        fs::create_directory(Dir / "folder.ogg");
        std::string Error;
        EXPECT_FALSE(TarvikEncodeFloatAudioFile(Dir / C.Name, Sine(0.2, 48000, 2), 48000, 2, 128, &Error));
        EXPECT_EQ(Error, C.Message);
        EXPECT_EQ(FolderListing(Dir.Path()), (std::vector<std::string>{"folder.ogg", "plain"}));
        EXPECT_TRUE(fs::is_empty(Dir / "folder.ogg"));
        EXPECT_EQ(tarvik_test::ReadFile(Dir / "plain"), "a regular file");
    }
}

TEST(audio_encode_atomic, LeftoverOfAKilledSaveIsSweptAndALiveOneKept)
{
    TempDir Dir("tarvik-audio-leftover");
    const std::string Path = Dir / "song.ogg";
    // A temporary name is the target's name, ".tmp." and a process id, then two more numbers. The
    // id decides here: this process no longer runs, so its file must go during the next save to
    // the same target.
    const std::string Dead = "song.ogg.tmp." + std::to_string(tarvik_test::DeadProcessId()) + ".1.0";
    const std::string Live = "song.ogg.tmp.1.1.0"; // pid 1 runs, and the file is fresh
    tarvik_test::WriteFile(Dir / Dead, "half a save");
    tarvik_test::WriteFile(Dir / Live, "a save in progress");
    std::string Error;
    ASSERT_TRUE(TarvikEncodeFloatAudioFile(Path, Sine(0.5, 48000, 2), 48000, 2, 128, &Error)) << Error;
    EXPECT_EQ(FolderListing(Dir.Path()), (std::vector<std::string>{"song.ogg", Live}));
}
