// Peak decoding of real files made by ffmpeg: 640 absolute levels, the louder channel,
// per-format scaling, 50 ms bins without a duration, and clamping at full scale.
#include <algorithm>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "audio_files.h"
#include "build_paths.h"
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "temp_dir.h"

namespace dw = DIDuroWaveform;
using deck_test::MakeTone;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// First and Last are both checked, and Peaks is indexed without a bounds test, so a caller must
// know that it holds more than Last entries. A failed ASSERT_NEAR leaves this helper at the first
// wrong bin, but the calling test goes on.
void ExpectBins(const std::vector<float>& Peaks, std::size_t First, std::size_t Last, float Level, float Tolerance,
                const std::string& What)
{
    for (std::size_t Bin = First; Bin <= Last; ++Bin)
        ASSERT_NEAR(Peaks[Bin], Level, Tolerance) << What << ", bin " << Bin;
}

// The two channels hold 0.2 and 0.7 throughout. Averaging them would give 0.45 and taking the
// first channel 0.2, so 0.7 within the tolerance can only come from the larger of the two.
TEST(waveform_generate, LouderChannelWinsInEveryFormat)
{
    TempDir Dir("waveform-generate");
    struct Case
    {
        std::string File;
        std::vector<std::string> Output;
        // Eight-bit samples move in steps of 1/128, about 0.008, so u8 gets 0.02 where the finer
        // lossless formats get 0.01. MP3 is lossy and gets 0.06.
        float Tolerance;
        std::size_t Edge; // bins left out at both ends: MP3 reports its padding as duration
    };
    const std::vector<Case> Cases = {
        {"u8.wav", {"-c:a", "pcm_u8"}, 0.02f, 0},
        {"s16.wav", {"-c:a", "pcm_s16le"}, 0.01f, 0},
        {"s32.wav", {"-c:a", "pcm_s32le"}, 0.01f, 0},
        {"f32.wav", {"-c:a", "pcm_f32le"}, 0.01f, 0},
        {"f64.wav", {"-c:a", "pcm_f64le"}, 0.01f, 0},
        {"s16.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 0.01f, 0},
        {"planar.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 0.06f, 16},
    };
    for (const Case& C : Cases) {
        const std::string Path = Dir / C.File;
        ASSERT_TRUE(MakeTone(Path, "0.2", "0.7", 2.0, C.Output)) << C.File;
        std::vector<float> Peaks;
        ASSERT_TRUE(dw::GenerateWaveform(Path, Peaks)) << C.File;
        // Stops here on a wrong size, because ExpectBins would otherwise read past the end of the
        // vector.
        ASSERT_EQ(Peaks.size(), std::size_t(kWaveformBins));
        // With Edge 16 this checks bins 16 to 623. At 2 s over 640 bins a bin is about 3.1 ms, so
        // roughly 50 ms is left out at either end.
        ExpectBins(Peaks, C.Edge, kWaveformBins - 1 - C.Edge, 0.7f, C.Tolerance, C.File);
    }
}

TEST(waveform_generate, WithoutDurationEachBinIs50MillisecondsAndTheRestLandsInTheLast)
{
    TempDir Dir("waveform-generate");
    // Matroska written to a pipe carries no duration.
    const std::string Path = Dir / "live.mkv";
    // 640 bins of 50 ms cover 32 s and bin 639 starts at 31.95 s, exactly where the level changes,
    // so a shift of one bin would show in bin 638 or 639. The 40 s tone runs 8 s past the last
    // bin's nominal end. The commas are escaped because a bare comma separates filters in ffmpeg's
    // graph syntax.
    ASSERT_TRUE(MakeTone(Path, "if(lt(t\\,31.95)\\,0.2\\,0.6)", "0.1", 40.0,
                         {"-c:a", "flac", "-sample_fmt", "s16", "-f", "matroska", "-live", "1"}));
    std::vector<float> Peaks;
    ASSERT_TRUE(dw::GenerateWaveform(Path, Peaks));
    ExpectBins(Peaks, 0, 638, 0.2f, 0.01f, "before 31.95 s");
    EXPECT_NEAR(Peaks[639], 0.6f, 0.01f) << "everything from 31.95 s on";
}

TEST(waveform_generate, LevelsAboveFullScaleAreStoredAsOneAndOthersAreNotRescaled)
{
    TempDir Dir("waveform-generate");
    const std::string Path = Dir / "hot.wav";
    // Float samples can carry the level 2, which an integer format would already have clipped
    // while encoding. Scaling to the loudest sample would turn the first second into 0.25 instead
    // of 0.5.
    ASSERT_TRUE(MakeTone(Path, "if(lt(t\\,1)\\,0.5\\,2)", "0", 2.0, {"-c:a", "pcm_f32le"}));
    std::vector<float> Peaks;
    ASSERT_TRUE(dw::GenerateWaveform(Path, Peaks));
    // The level changes at 1 s, which is the start of bin 320 of 640. Bins 319 and 320 are left
    // out so that a sample falling on either side of the change does not matter.
    ExpectBins(Peaks, 0, 318, 0.5f, 0.01f, "first second");
    ExpectBins(Peaks, 321, 639, 1.0f, 0.0f, "second second");
}

TEST(waveform_generate, UndecodableFilesFailWithZeros)
{
    TempDir Dir("waveform-generate");
    WriteFile(Dir / "text.mp3", "this is not audio at all, only words\n");
    // A well-formed Matroska file with a video stream and no audio, so it fails for another reason
    // than the text file does.
    ASSERT_TRUE(deck_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "color=c=red:s=32x32:d=1", "-c:v", "ffv1", Dir / "video.mkv"}));
    for (const std::string Name : {"missing.flac", "text.mp3", "video.mkv"}) {
        // Starts with one non-zero value, so the check below sees both the resize to 640 and the
        // overwriting of old content.
        std::vector<float> Peaks = {5.0f};
        EXPECT_FALSE(dw::GenerateWaveform(Dir / Name, Peaks)) << Name;
        EXPECT_EQ(Peaks, std::vector<float>(kWaveformBins, 0.0f)) << Name;
    }
}

// A WAV named like a track whose "LIST" entry claims 1.95 GB in 270 bytes, and an AVI whose
// INFO list claims 2 GB in 60, are refused before the demuxer would allocate it; the same
// samples with a tag footer after them are peaked.
TEST(waveform_generate, ChunksPastTheEndAreRefusedAndTagFootersPass)
{
    TempDir Dir("waveform-generate");
    const std::string Crafted =
        tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/list_info_1950mb.wav"));
    // Confirms that the intended seed was read, since an empty or different file could be refused
    // for an unrelated reason.
    ASSERT_EQ(Crafted.size(), 270u);
    WriteFile(Dir / "crafted.mp3", Crafted);
    WriteFile(Dir / "crafted.ogg",
              tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/list_info_1800mb.avi")));
    ASSERT_TRUE(MakeTone(Dir / "tone.wav", "0.5", "0.5", 1.0, {"-c:a", "pcm_s16le", "-bitexact"}));
    // "TAG" and 125 more bytes make the 128 bytes of an ID3v1 footer. They lie after the end of
    // the RIFF data, so here the file is longer than its header states.
    WriteFile(Dir / "tagged.wav", tarvik_test::ReadFile(Dir / "tone.wav") + "TAG" + std::string(125, 'x'));
    std::vector<float> Peaks;
    for (const std::string& Path : {Dir / "crafted.mp3", Dir / "crafted.ogg"}) {
        EXPECT_FALSE(dw::GenerateWaveform(Path, Peaks)) << Path;
        EXPECT_EQ(Peaks, std::vector<float>(kWaveformBins, 0.0f));
    }
    // Peaks still holds the zeros of the refused files, so the 0.5 must be written by this call.
    ASSERT_TRUE(dw::GenerateWaveform(Dir / "tagged.wav", Peaks));
    ExpectBins(Peaks, 0, kWaveformBins - 1, 0.5f, 0.01f, "tagged");
}

TEST(waveform_generate, OpensLocalFilesOnly)
{
    TempDir Dir("waveform-generate");
    // A listener that must never see a connection.
    const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(Listener, 0);
    // The port stays 0, so bind picks a free one and getsockname below reads it back for the URL.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::listen(Listener, 4), 0);
    ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
    const std::string Url = "http://127.0.0.1:" + std::to_string(ntohs(Address.sin_port)) + "/a.wav";

    // An HLS playlist named like a track, and URL and pipe path texts.
    WriteFile(Dir / "track.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + Url +
                                     "\n#EXT-X-ENDLIST\n");
    // The playlist tests a local file that refers to the network, while the other three are path
    // texts with a protocol prefix. In the last one the / binds before the +, so the prefix is put
    // before the finished path.
    for (const std::string& Path :
         std::vector<std::string>{Dir / "track.mp3", Url, std::string("pipe:0"), "concat:" + Dir / "track.mp3"}) {
        std::vector<float> Peaks;
        EXPECT_FALSE(dw::GenerateWaveform(Path, Peaks)) << Path;
    }
    // The kernel completes connections into the listen queue by itself, so an earlier attempt
    // would still be waiting here. The socket is non-blocking, so with an empty queue accept
    // returns -1 at once instead of hanging.
    EXPECT_LT(::accept(Listener, nullptr, nullptr), 0) << "no connection was made";
    ::close(Listener);
}

} // namespace
