// The wave editor's decoder on real files: FLAC, MP3 and the freedesktop sound theme's Ogg
// Vorbis sounds against ffmpeg's own decode to 48 kHz stereo float, an MP3 whose channel
// count changes midway, the files it refuses with their messages, the length bound, and what
// a document opened from such a file shows.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "log_watch.h"
#include "temp_dir.h"
#include "video/glwaveedit.h"
#include "video/glwaveedit_internal.h"
#include "video/wave_file_facts.h"
#include "video_files.h"
#include "waveedit_access.h"

namespace {

namespace fs = std::filesystem;
namespace wi = waveedit_internal;
using WaveAccess = GLWaveEditAccess;
using tarvik_test::TempDir;

constexpr const char* kSoundTheme = "/usr/share/sounds/freedesktop/stereo";

// ffmpeg's decode of Path to 48 kHz stereo float, interleaved.
std::vector<float> WaveReference(const std::string& Path, const std::string& Scratch)
{
    const std::string Raw = Scratch + "/reference.f32";
    std::vector<float> Samples;
    if (!video_test::RunFfmpeg({"-i", Path, "-f", "f32le", "-ac", "2", "-ar", "48000", Raw})) {
        ADD_FAILURE() << "ffmpeg could not decode " << Path;
        return Samples;
    }
    const std::string Bytes = tarvik_test::ReadFile(Raw);
    Samples.resize(Bytes.size() / sizeof(float));
    std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(float));
    fs::remove(Raw);
    return Samples;
}

struct WaveDifference
{
    std::size_t CommonFrames = 0;
    double MaxAbs = 0.0;
};

WaveDifference CompareWave(const std::vector<float>& Ours, const std::vector<float>& Reference)
{
    WaveDifference D;
    D.CommonFrames = std::min(Ours.size(), Reference.size()) / 2;
    for (std::size_t I = 0; I < D.CommonFrames * 2; ++I)
        D.MaxAbs = std::max(D.MaxAbs, static_cast<double>(std::abs(Ours[I] - Reference[I])));
    return D;
}

// Both resample with libswresample's defaults; ffmpeg flushes the resampler's tail, which the
// editor does not, so its decode may be shorter by that delay (96 frames from 44.1 kHz).
constexpr double kSampleTolerance = 1e-4;
constexpr std::size_t kTailFrames = 128;

void ExpectDecodesLikeFfmpeg(const std::string& Path, const std::string& Scratch)
{
    SCOPED_TRACE(Path);
    std::vector<float> Frames;
    double Duration = -1.0;
    std::string Error;
    ASSERT_TRUE(wi::DecodeAudioFileToFloatStereo(Path, Frames, Duration, &Error)) << Error;
    const std::vector<float> Reference = WaveReference(Path, Scratch);
    ASSERT_FALSE(Reference.empty());
    EXPECT_EQ(Frames.size() % 2, 0u);
    EXPECT_DOUBLE_EQ(Duration, static_cast<double>(Frames.size() / 2) / 48000.0);
    EXPECT_LE(Frames.size(), Reference.size());
    EXPECT_LE(Reference.size() / 2 - Frames.size() / 2, kTailFrames);
    const WaveDifference D = CompareWave(Frames, Reference);
    EXPECT_LE(D.MaxAbs, kSampleTolerance) << "over " << D.CommonFrames << " frames";
}

class waveedit_decode : public testing::Test
{
protected:
    TempDir Temp{"tarvik-waveedit-decode"};
};

} // namespace

TEST_F(waveedit_decode, MadeFilesDecodeLikeFfmpeg)
{
    struct Case
    {
        const char* Name;
        const char* Rate;
        std::vector<std::string> Codec;
    };
    const Case Cases[] = {
        {"tone.flac", "44100", {"-c:a", "flac"}},
        {"tone.mp3", "44100", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"tone48.mp3", "48000", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"tone.wav", "22050", {"-c:a", "pcm_s16le"}},
        {"mono.ogg", "32000", {"-ac", "1", "-c:a", "libvorbis"}},
    };
    for (const Case& C : Cases) {
        const std::string Path = Temp / C.Name;
        std::vector<std::string> Args = {"-f", "lavfi", "-i",
                                         std::string("aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=") + C.Rate +
                                             ":d=2"};
        Args.insert(Args.end(), C.Codec.begin(), C.Codec.end());
        Args.push_back(Path);
        ASSERT_TRUE(video_test::RunFfmpeg(Args)) << C.Name;
        ExpectDecodesLikeFfmpeg(Path, Temp.Path());
    }
}

TEST_F(waveedit_decode, SoundThemeDecodesLikeFfmpeg)
{
    std::vector<std::string> Sounds;
    std::error_code Missing;
    for (const fs::directory_entry& Entry : fs::directory_iterator(kSoundTheme, Missing))
        if (Entry.path().extension() == ".oga")
            Sounds.push_back(Entry.path().string());
    ASSERT_FALSE(Missing) << kSoundTheme << " (sound-theme-freedesktop)";
    ASSERT_GE(Sounds.size(), 10u);
    std::sort(Sounds.begin(), Sounds.end());
    for (const std::string& Sound : Sounds)
        ExpectDecodesLikeFfmpeg(Sound, Temp.Path());
}

// 40 MP3 frames of two channels, then 40 of one, byte for byte: the decoder's layout changes
// midway and the resampler must read the mono frames as mono.
TEST_F(waveedit_decode, ChannelCountChangingMidwayIsConvertedAsItComes)
{
    const std::string Stereo = Temp / "stereo.mp3", Mono = Temp / "mono.mp3", Mixed = Temp / "mixed.mp3";
    const std::vector<std::string> Plain = {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
                                            "-id3v2_version", "0", "-frames:a", "40"};
    std::vector<std::string> Args = {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000:d=2"};
    Args.insert(Args.end(), Plain.begin(), Plain.end());
    Args.push_back(Stereo);
    ASSERT_TRUE(video_test::RunFfmpeg(Args));
    Args = {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=2", "-ac", "1"};
    Args.insert(Args.end(), Plain.begin(), Plain.end());
    Args.push_back(Mono);
    ASSERT_TRUE(video_test::RunFfmpeg(Args));
    tarvik_test::WriteFile(Mixed, tarvik_test::ReadFile(Stereo) + tarvik_test::ReadFile(Mono));

    std::vector<float> Frames;
    double Duration = 0.0;
    std::string Error;
    ASSERT_TRUE(wi::DecodeAudioFileToFloatStereo(Mixed, Frames, Duration, &Error)) << Error;
    // 80 frames of 1152 samples, less the decoder's start delay.
    EXPECT_GT(Frames.size() / 2, 78u * 1152u);
    EXPECT_LE(Frames.size() / 2, 80u * 1152u);
    // The stereo part keeps two different channels, the mono part is the same on both.
    const std::size_t Half = 40 * 1152;
    double StereoGap = 0.0, MonoGap = 0.0, MonoLevel = 0.0;
    for (std::size_t I = 2000; I < Half - 2000; ++I)
        StereoGap = std::max(StereoGap, static_cast<double>(std::abs(Frames[2 * I] - Frames[2 * I + 1])));
    for (std::size_t I = Half + 2000; I < Frames.size() / 2; ++I) {
        MonoGap = std::max(MonoGap, static_cast<double>(std::abs(Frames[2 * I] - Frames[2 * I + 1])));
        MonoLevel = std::max(MonoLevel, static_cast<double>(std::abs(Frames[2 * I])));
    }
    EXPECT_GT(StereoGap, 0.3);
    EXPECT_LT(MonoGap, 1e-6);
    EXPECT_GT(MonoLevel, 0.05);
    // ffmpeg reconfigures its own conversion at the change the same way.
    const WaveDifference D = CompareWave(Frames, WaveReference(Mixed, Temp.Path()));
    EXPECT_LE(D.MaxAbs, kSampleTolerance) << "over " << D.CommonFrames << " frames";
}

TEST_F(waveedit_decode, RefusedFilesSayWhy)
{
    const std::string Text = Temp / "notes.txt", Empty = Temp / "empty.ogg", Video = Temp / "silent.mp4",
                      Fifo = Temp / "pipe.ogg", Folder = Temp / "folder.ogg", Garbage = Temp / "garbage.mp3";
    tarvik_test::WriteFile(Text, "Twelve seconds of nothing.\nNot audio at all.\n");
    tarvik_test::WriteFile(Empty, "");
    std::string Noise;
    for (int I = 0; I < 4096; ++I)
        Noise.push_back(static_cast<char>((I * 7919) & 0xff));
    tarvik_test::WriteFile(Garbage, Noise);
    ASSERT_TRUE(video_test::MakeQuadrants(Video, 1.0, true));
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    fs::create_directory(Folder);
    struct Case
    {
        std::string Path;
        const char* Message;
    };
    const Case Cases[] = {
        {Temp / "missing.ogg", "Failed to open audio file."},
        {Folder, "Failed to open audio file."},
        {Fifo, "Failed to open audio file."}, // a pipe would wait for a writer
        {Empty, "Failed to open audio file."},
        {Text, "Failed to open audio file."},
        {Garbage, "Failed to open audio file."},
        {Video, "No audio stream found."},
        {"http://127.0.0.1:9/stream.mp3", "Failed to open audio file."},
        // Headers whose rate or channel count would size a resampler beyond reason.
        {tarvik_test::SourcePath("fuzz/seeds/wave_decode_fuzz/rate_1ghz.wav"), "Failed to configure audio resampler."},
        {tarvik_test::SourcePath("fuzz/seeds/wave_decode_fuzz/channels_33.wav"), "Failed to configure audio resampler."},
        // An INFO entry that claims 1.8 GB, which the demuxer would allocate before reading it.
        {tarvik_test::SourcePath("fuzz/seeds/wave_decode_fuzz/list_info_1800mb.wav"),
         "list_info_1800mb.wav claims more data than the file holds."},
        {tarvik_test::SourcePath("fuzz/seeds/wave_decode_fuzz/list_info_1800mb.avi"),
         "list_info_1800mb.avi claims more data than the file holds."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        std::vector<float> Frames = {1.0f, 2.0f};
        double Duration = 5.0;
        std::string Error;
        EXPECT_FALSE(wi::DecodeAudioFileToFloatStereo(C.Path, Frames, Duration, &Error));
        EXPECT_EQ(Error, C.Message);
        EXPECT_TRUE(Frames.empty());
        EXPECT_EQ(Duration, 0.0);
        // No message pointer: the same answer, nothing written.
        EXPECT_FALSE(wi::DecodeAudioFileToFloatStereo(C.Path, Frames, Duration, nullptr));
    }
}

TEST_F(waveedit_decode, LengthBoundStopsTheDecode)
{
    const std::string Path = Temp / "three.flac";
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2", "-c:a", "flac", Path}));
    struct Case
    {
        double MaxSeconds;
        bool bDecodes;
    };
    const Case Cases[] = {{3.5, true}, {3.0, true}, {2.99, false}, {0.5, false}, {0.0, false}, {-1.0, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.MaxSeconds);
        std::vector<float> Frames;
        double Duration = 0.0;
        std::string Error;
        EXPECT_EQ(wi::DecodeAudioFileToFloatStereo(Path, Frames, Duration, &Error, C.MaxSeconds), C.bDecodes);
        if (C.bDecodes) {
            EXPECT_EQ(Frames.size(), 3u * 48000u * 2u);
            EXPECT_DOUBLE_EQ(Duration, 3.0);
        } else {
            EXPECT_EQ(Error, "Audio file is too long to edit.");
            EXPECT_TRUE(Frames.empty());
        }
    }
}

// A file that does not decode opens all the same: the supplied peaks over the supplied
// duration, no samples, and the decoder's message in the log.
TEST_F(waveedit_decode, UndecodableFileOpensWithThePeaks)
{
    const std::string Text = Temp / "notes.txt", Long = Temp / "long.flac";
    tarvik_test::WriteFile(Text, "Twelve seconds of nothing.\n");
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "flac", Long}));
    struct Case
    {
        std::string Path;
        double MaxSeconds;
        const char* Logged; // null: nothing logged
    };
    const Case Cases[] = {
        {Text, 3600.0, "Failed to open audio file."},
        {Long, 1.0, "Audio file is too long to edit."},
        {"", 3600.0, nullptr}, // no path: nothing to decode
    };
    const std::vector<float> Peaks = {0.1f, 0.8f, 0.4f};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        GLWaveEdit E;
        E.Init();
        waveedit_test::SignalLog Signals(E);
        WaveAccess::SetMaxDecodeSeconds(E, C.MaxSeconds);
        tarvik_test::LogWatch Log;
        E.SetExternalPeakWaveform(C.Path, Peaks, 12.0);
        EXPECT_EQ(E.SourcePath(), C.Path);
        EXPECT_EQ(E.DurationSec, 12.0);
        EXPECT_FALSE(WaveAccess::UsesPcm(E));
        EXPECT_TRUE(WaveAccess::UsesPeaks(E));
        EXPECT_EQ(WaveAccess::Peaks(E), Peaks);
        EXPECT_TRUE(WaveAccess::Pcm(E).empty());
        EXPECT_EQ(E.ViewStartSec, 0.0);
        EXPECT_EQ(E.ViewEndSec, 12.0);
        EXPECT_EQ(WaveAccess::Documents(E).size(), 1u);
        EXPECT_EQ(Signals.Take(), std::vector<std::string>{"document " + C.Path});
        const std::vector<std::string> Lines = Log.Lines();
        if (C.Logged)
            EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Wave editor: " + C.Path + ": " + C.Logged), Lines.end());
        else
            EXPECT_TRUE(Lines.empty());
        std::string Error;
        EXPECT_FALSE(E.PlayFromCurrentPosition(&Error));
        EXPECT_EQ(Error, "No decoded PCM audio available for playback.");
        E.Destroy();
    }
}

TEST_F(waveedit_decode, DecodedFileOpensAsSamples)
{
    const std::string Path = Temp / "tone.flac";
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.5", "-ac", "2", "-c:a", "flac", Path}));
    GLWaveEdit E;
    E.Init();
    // The supplied duration and peaks give way to the samples'; the peaks are kept beside them.
    E.SetExternalPeakWaveform(Path, {0.5f}, 99.0);
    EXPECT_TRUE(WaveAccess::UsesPcm(E));
    EXPECT_TRUE(WaveAccess::UsesPeaks(E));
    EXPECT_DOUBLE_EQ(E.DurationSec, 1.5);
    EXPECT_EQ(WaveAccess::Rate(E), 48000);
    EXPECT_EQ(WaveAccess::Channels(E), 2);
    EXPECT_EQ(WaveAccess::Pcm(E).size(), 72000u * 2u);
    EXPECT_EQ(E.ViewEndSec, 1.5);
    // The same path again is a second tab.
    E.SetExternalPeakWaveform(Path, {}, 0.0);
    EXPECT_EQ(WaveAccess::Documents(E).size(), 2u);
    EXPECT_EQ(WaveAccess::ActiveIndex(E), 1);
    EXPECT_FALSE(WaveAccess::UsesPeaks(E));
    E.Destroy();
}

namespace {

// Little-endian bytes of V, N of them.
std::string FactsLe(std::uint32_t V, int N)
{
    std::string Out;
    for (int I = 0; I < N; ++I)
        Out.push_back(static_cast<char>((V >> (8 * I)) & 0xff));
    return Out;
}

std::string FactsChunk(const char* Id, std::uint32_t Size, std::size_t Held)
{
    return std::string(Id, 4) + FactsLe(Size, 4) + std::string(Held, '\x01');
}

// A "fmt " chunk of 16-bit stereo at Rate, with ByteRate as written.
std::string FactsFormat(std::uint32_t Rate, std::uint32_t ByteRate)
{
    return "fmt " + FactsLe(16, 4) + FactsLe(1, 2) + FactsLe(2, 2) + FactsLe(Rate, 4) + FactsLe(ByteRate, 4) +
           FactsLe(4, 2) + FactsLe(16, 2);
}

std::string FactsRiff(const std::string& Chunks)
{
    return "RIFF" + FactsLe(std::uint32_t(4 + Chunks.size()), 4) + "WAVE" + Chunks;
}

} // namespace

// What a WAV's own header says, read over every shape of chunk list: the reason a file does not
// decode and the length it claims come from it, whatever sizes its chunks claim.
TEST_F(waveedit_decode, WavHeaderFactsReadTheChunksWhateverTheyClaim)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        bool bRiffWave, bFormat, bData, bCutShort;
        double ClaimedSeconds; // negative: none
    };
    const std::uint32_t Rate = 44100, ByteRate = Rate * 4;
    const Case Cases[] = {
        {"fmt junk", "RIFF....WAVEjunk", true, false, false, false, -1.0},
        {"not riff", "RIFX....WAVEfmt ", false, false, false, false, -1.0},
        {"short head", "RIFF", false, false, false, false, -1.0},
        {"whole", FactsRiff(FactsFormat(Rate, ByteRate) + FactsChunk("data", ByteRate, ByteRate)), true, true, true,
         false, 1.0},
        {"cut short", FactsRiff(FactsFormat(Rate, ByteRate) + FactsChunk("data", 600 * ByteRate, 4000)), true, true,
         true, true, 600.0},
        {"no data", FactsRiff(FactsFormat(Rate, ByteRate)), true, true, false, false, -1.0},
        // A list chunk of odd length is padded; the data after it is still found.
        {"odd chunk first", FactsRiff(FactsChunk("LIST", 3, 4) + FactsFormat(Rate, ByteRate) + FactsChunk("data", 8, 8)),
         true, true, true, false, 8.0 / ByteRate},
        // A chunk before the format that claims past the end hides the rest.
        {"huge chunk first", FactsRiff(FactsChunk("JUNK", 0xFFFFFFF0u, 10) + FactsFormat(Rate, ByteRate)), true, false,
         false, false, -1.0},
        // No byte rate written: the rate times the frame size.
        {"no byte rate", FactsRiff(FactsFormat(Rate, 0) + FactsChunk("data", 2 * ByteRate, 16)), true, true, true, true,
         2.0},
        // A streamed file's unknown size claims what it holds.
        {"streamed", FactsRiff(FactsFormat(Rate, ByteRate) + FactsChunk("data", 0xFFFFFFFFu, 400)), true, true, true,
         false, 400.0 / ByteRate},
        {"format too short", FactsRiff("fmt " + FactsLe(8, 4) + std::string(8, '\0')), true, false, false, false, -1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / "facts.wav";
        tarvik_test::WriteFile(Path, C.Bytes);
        const wi::WavHeaderFacts F = wi::ReadWavHeaderFacts(Path);
        EXPECT_EQ(F.bRiffWave, C.bRiffWave);
        EXPECT_EQ(F.bFormatChunk, C.bFormat);
        EXPECT_EQ(F.bDataChunk, C.bData);
        EXPECT_EQ(F.bCutShort(), C.bCutShort);
        if (C.ClaimedSeconds < 0.0)
            EXPECT_LT(F.ClaimedSeconds(), 0.0);
        else
            EXPECT_NEAR(F.ClaimedSeconds(), C.ClaimedSeconds, 1e-9);
    }
    for (const std::string& Unreadable : {std::string(Temp / "missing.wav"), std::string(Temp.Path()), std::string()})
        EXPECT_FALSE(wi::ReadWavHeaderFacts(Unreadable).bRiffWave) << Unreadable;
}

// What the editor says of a file it opened: the reason by the file's name, or a note on a
// file that holds less than its header claims; nothing for a whole one.
TEST_F(waveedit_decode, OpenedAudioIsDescribedByWhatWentWrong)
{
    const std::uint32_t ByteRate = 44100 * 4;
    const std::string Cut = Temp / "cut.wav", Whole = Temp / "whole.wav", Empty = Temp / "empty.ogg",
                      Text = Temp / "notes.txt", Junk = Temp / "junk.wav", NoData = Temp / "nodata.wav",
                      HugeList = Temp / "huge-list.wav", HugeFirst = Temp / "huge-first.wav", Avi = Temp / "x.avi";
    tarvik_test::WriteFile(Cut, FactsRiff(FactsFormat(44100, ByteRate) + FactsChunk("data", 600 * ByteRate, 4000)));
    tarvik_test::WriteFile(Whole, FactsRiff(FactsFormat(44100, ByteRate) + FactsChunk("data", 4000, 4000)));
    tarvik_test::WriteFile(Empty, "");
    tarvik_test::WriteFile(Text, "Not audio.\n");
    tarvik_test::WriteFile(Junk, "RIFF....WAVEjunk");
    tarvik_test::WriteFile(NoData, FactsRiff(FactsFormat(44100, ByteRate)));
    // The walk stops at a chunk that claims past the end: what would follow is unknown.
    tarvik_test::WriteFile(HugeList, FactsRiff(FactsFormat(44100, ByteRate) + FactsChunk("LIST", 0x7FFFFFFFu, 96)));
    tarvik_test::WriteFile(HugeFirst, FactsRiff(FactsChunk("JUNK", 0xFFFFFFF0u, 10) + FactsFormat(44100, ByteRate)));
    tarvik_test::WriteFile(Avi, "RIFF....AVI LIST");
    struct Case
    {
        std::string Path;
        bool bDecoded;
        const char* Error;
        std::string Said;
    };
    const Case Cases[] = {
        {Cut, true, "", "cut short: its header claims 600.0 s, the file holds 0.023 s"},
        {Whole, true, "", ""},
        {Text, true, "", ""}, // decoded as something else: no header to judge by
        {Junk, false, "Failed to open audio file.", "junk.wav has no audio format chunk"},
        {NoData, false, "Failed to open audio file.", "nodata.wav has no audio data chunk"},
        {Empty, false, "Failed to open audio file.", "empty.ogg is empty"},
        {Text, false, "Failed to open audio file.", "notes.txt: Failed to open audio file"},
        {Whole, false, "Audio file is too long to edit.", "whole.wav: Audio file is too long to edit"},
        {Temp / "missing.ogg", false, "Failed to open audio file.", "missing.ogg cannot be read (No such file or directory)"},
        // A refusal before the decoder names the file itself: said once, not hidden.
        {HugeList, false, "huge-list.wav claims more data than the file holds.",
         "huge-list.wav claims more data than the file holds"},
        {HugeFirst, false, "huge-first.wav claims more data than the file holds.",
         "huge-first.wav claims more data than the file holds"},
        {HugeList, false, "", "huge-list.wav has no audio data chunk"},
        {Avi, false, "x.avi claims more data than the file holds.", "x.avi claims more data than the file holds"},
        {Avi, false, "x.avi2 is odd.", "x.avi: x.avi2 is odd"},
        {Temp.Path(), false, "Failed to open audio file.", fs::path(Temp.Path()).filename().string() + " is not a file"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(wi::DescribeOpenedAudio(C.Path, C.bDecoded, 4000.0 / ByteRate, C.Error), C.Said);
    }
}
