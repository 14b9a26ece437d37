// File playback: the failure messages crafted files reach, the header claims refused before
// decoding, the RAM preload's limits, and playback on a private PipeWire session's null sink
// (pause, seek while paused, the end, pan, a file without duration, the PCM tap).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include "audio_files.h"
#include "build_paths.h"
#include "child_process.h"
#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "peak_slack.h"
#include "pipewire_peer.h"
#include "wait_until.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
namespace da = DIDuroAudio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using deck_test::SleepMs;
using deck_test::WaitUntil;

namespace {

// A valid WAV of Size bytes: Seconds of tone, then sparse silence that its header counts
// as samples too.
bool MakeHugeWav(const std::string& Path, double Seconds, std::uintmax_t Size)
{
    if (!deck_test::MakeTone(Path, "0.3", "0.3", Seconds, {"-c:a", "pcm_s16le", "-bitexact"}))
        return false;
    std::string Bytes = tarvik_test::ReadFile(Path);
    const std::size_t Data = Bytes.find("data");
    if (Bytes.compare(0, 4, "RIFF") != 0 || Data == std::string::npos)
        return false;
    auto Put = [&Bytes](std::size_t At, std::uint32_t Value) { std::memcpy(&Bytes[At], &Value, 4); };
    Put(4, static_cast<std::uint32_t>(Size - 8));
    Put(Data + 4, static_cast<std::uint32_t>(Size - Data - 8));
    tarvik_test::WriteFile(Path, Bytes);
    return ::truncate(Path.c_str(), static_cast<off_t>(Size)) == 0;
}

// A 16-bit PCM WAV written by hand: the 44-byte header claiming Rate and Channels, then Frames
// frames of bytes. With Rf64Samples the RF64 form, whose "ds64" chunk claims that many
// samples (and their bytes) beyond what the file holds.
std::string ClaimingWav(std::uint32_t Rate, std::uint16_t Channels, std::uint32_t Frames, std::uint64_t Rf64Samples = 0)
{
    std::string B;
    auto Put = [&B](std::uint64_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            B.push_back(static_cast<char>((Value >> (8 * i)) & 0xff));
    };
    const std::uint32_t Align = 2u * Channels, Data = Frames * Align;
    B += Rf64Samples ? "RF64" : "RIFF";
    Put(Rf64Samples ? 0xffffffffu : 36 + Data, 4);
    B += "WAVE";
    if (Rf64Samples) {
        B += "ds64";
        Put(28, 4), Put(0, 8), Put(Rf64Samples * Align, 8), Put(Rf64Samples, 8), Put(0, 4);
    }
    B += "fmt ";
    Put(16, 4), Put(1, 2), Put(Channels, 2), Put(Rate, 4); // size, PCM, channels, rate
    Put(std::uint64_t(Rate) * Align, 4), Put(Align, 2), Put(16, 2); // bytes per second, per frame, bits
    B += "data";
    Put(Rf64Samples ? 0xffffffffu : Data, 4);
    for (std::uint32_t i = 0; i < Data; ++i)
        B.push_back(static_cast<char>(i * 37));
    return B;
}

// Opens Bytes as a preloaded file, as the player does; false (the reason in Error) when the
// decoder refuses them.
bool OpenFromMemory(const std::string& Bytes, da::CachedFileInput& Cache, da::FileDecoder& Decoder, std::string& Error)
{
    Cache.Bytes.assign(Bytes.begin(), Bytes.end());
    return da::AttachCacheIo(Cache, &Error) && Decoder.Open("input", &Cache, &Error);
}

// Every frame a decoder gives for Bytes (opened from memory), through the end-of-file drain.
long long DecodedFrames(const std::string& Bytes)
{
    da::CachedFileInput Cache;
    std::vector<float> Buffer;
    da::FileDecoder Decoder(Buffer);
    std::string Error;
    if (!OpenFromMemory(Bytes, Cache, Decoder, Error) || !Decoder.AllocateBuffers())
        return -1;
    long long Frames = 0;
    const da::FileDecoder::BlockFn Count = [&](float*, int Count, double) { Frames += Count; };
    while (Decoder.DecodePacket(Count, nullptr, &Error) == da::FileDecoder::Step::Decoded) {
    }
    Decoder.Drain(Count, nullptr);
    return Frames;
}

// Appends a RIFF or AIFF chunk: Id, the declared size (little- or big-endian), then Body.
void PutChunk(std::string& B, const char* Id, std::uint32_t Declared, const std::string& Body, bool bBigEndian = false)
{
    B.append(Id, 4);
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<char>(Declared >> (bBigEndian ? 24 - 8 * i : 8 * i)));
    B += Body;
}

// --- Without a daemon --------------------------------------------------------------------

class file_messages : public ::testing::Test
{
protected:
    TempDir Temp{"tarvik-deck-file"};
    TempDir Empty{"tarvik-no-pipewire"};
    ScopedEnv Runtime{"PIPEWIRE_RUNTIME_DIR", Empty.Path()};
    ScopedEnv Xdg{"XDG_RUNTIME_DIR", Empty.Path()};
    ScopedEnv Remote{"PIPEWIRE_REMOTE", std::nullopt};

    std::string PlayAndWait(const std::string& Path)
    {
        DIDuroAudioPlayer Player;
        std::string Message = "untouched";
        EXPECT_TRUE(Player.PlayFile(Path, &Message));
        EXPECT_EQ(Message, "");
        EXPECT_TRUE(WaitUntil([&] { return Player.HasFinished(); })) << Path;
        EXPECT_FALSE(Player.IsPlaying());
        return Player.LastError();
    }
};

TEST_F(file_messages, CraftedFilesGiveTheirMessage)
{
    // No extension: FFmpeg would otherwise pick a demuxer by the name alone.
    const std::string EmptyFile = Temp / "empty", Text = Temp / "notes", Video = Temp / "video.mkv",
                      Good = Temp / "good.flac";
    tarvik_test::WriteFile(EmptyFile, "");
    tarvik_test::WriteFile(Text, "These are not the samples you are looking for.\n");
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=1:size=64x64", "-c:v", "mpeg4", Video}));
    ASSERT_TRUE(deck_test::MakeTone(Good, "0.3", "0.3", 0.5, {"-c:a", "flac"}));
    // 246 bytes whose header claims 1,075,773,504 Hz; a resampler made for it would take most
    // of a gigabyte.
    const std::string Gigahertz = Temp / "gigahertz.wav";
    tarvik_test::WriteFile(Gigahertz, ClaimingWav(1075773504, 1, 101));
    ASSERT_EQ(tarvik_test::ReadFile(Gigahertz).size(), 246u);

    struct Case
    {
        std::string Path;
        std::string Expected;
    };
    const Case Cases[] = {
        // The open's own message wins over the preload's "Audio file is empty.".
        {EmptyFile, "Failed to open audio file: " + da::AvErrorText(AVERROR_INVALIDDATA)},
        {Text, "Failed to open audio file: " + da::AvErrorText(AVERROR_INVALIDDATA)},
        {Temp / "missing.ogg", "Failed to open audio file: " + da::AvErrorText(AVERROR(ENOENT))},
        {Video, "No audio stream found."},
        {Gigahertz, "Audio sample rate 1075773504 Hz is not supported (1000 Hz to 768 kHz)."},
        // Decodable, but there is no PipeWire to play it on.
        {Good, "Failed to initialize PipeWire audio output."},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PlayAndWait(C.Path), C.Expected) << C.Path;
    // Named like an MP3, the text is still judged by its bytes, which are no format at all.
    const std::string Named = Temp / "notes.mp3";
    tarvik_test::WriteFile(Named, "These are not the samples you are looking for.\n");
    EXPECT_EQ(PlayAndWait(Named), "Failed to open audio file: " + da::AvErrorText(AVERROR_INVALIDDATA));
    EXPECT_EQ(da::AvErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
}

// What a header claims is checked before a decoder or a resampler is made: the rate within
// 1 kHz ... 768 kHz, at most 32 channels, and at most 1 TiB of decoded samples (RF64 files
// claiming more samples than they hold; 16-bit mono, so 2^39 samples are exactly 1 TiB).
TEST_F(file_messages, HeaderClaimsOutsideTheLimitsAreRefused)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected; // empty: opens
    };
    const Case Cases[] = {
        {"1 Hz", ClaimingWav(1, 1, 64), "Audio sample rate 1 Hz is not supported (1000 Hz to 768 kHz)."},
        {"999 Hz", ClaimingWav(999, 1, 64), "Audio sample rate 999 Hz is not supported (1000 Hz to 768 kHz)."},
        {"1 kHz", ClaimingWav(1000, 1, 64), ""},
        {"768 kHz", ClaimingWav(768000, 1, 64), ""},
        {"768001 Hz", ClaimingWav(768001, 1, 64), "Audio sample rate 768001 Hz is not supported (1000 Hz to 768 kHz)."},
        {"1 GHz", ClaimingWav(1075773504, 1, 101),
         "Audio sample rate 1075773504 Hz is not supported (1000 Hz to 768 kHz)."},
        {"2^31 - 1 Hz", ClaimingWav(2147483647, 1, 64),
         "Audio sample rate 2147483647 Hz is not supported (1000 Hz to 768 kHz)."},
        {"8 channels", ClaimingWav(48000, 8, 16), ""},
        {"33 channels", ClaimingWav(48000, 33, 16), "Too many audio channels: 33 (at most 32)."},
        {"255 channels", ClaimingWav(48000, 255, 4), "Too many audio channels: 255 (at most 32)."},
        {"exactly 1 TiB", ClaimingWav(8000, 1, 64, 1ull << 39), ""},
        {"1 TiB and a sample", ClaimingWav(8000, 1, 64, (1ull << 39) + 1),
         "Audio too long to decode: 68719477 s would decode to more than 1 TiB."},
        {"2 TiB", ClaimingWav(8000, 1, 64, 1ull << 40),
         "Audio too long to decode: 137438953 s would decode to more than 1 TiB."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        da::CachedFileInput Cache;
        std::vector<float> Buffer;
        da::FileDecoder Decoder(Buffer);
        std::string Error;
        EXPECT_EQ(OpenFromMemory(C.Bytes, Cache, Decoder, Error), C.Expected.empty());
        EXPECT_EQ(Error, C.Expected);
        if (C.Expected.empty()) {
            EXPECT_EQ(Decoder.OutRate(), 48000);
            EXPECT_NE(Decoder.Format(), nullptr);
        } else {
            EXPECT_EQ(Decoder.Format(), nullptr); // nothing left open
        }
    }
    // The same rules on values alone: 0 is "not known yet" and passes, 32 channels pass, a
    // negative rate or an endless duration does not; with no message pointer nothing is written.
    struct Claim
    {
        int Rate, Channels, Bytes;
        double Seconds;
        bool Ok;
    };
    for (const Claim& C : {Claim{0, 0, 0, 0, true}, Claim{48000, 32, 4, 3600, true}, Claim{-1, 2, 2, 0, false},
                           Claim{48000, 2, 4, std::numeric_limits<double>::infinity(), false},
                           Claim{48000, 2, 0, 1e15, true}}) {
        SCOPED_TRACE(testing::Message() << C.Rate << " Hz " << C.Channels << " ch " << C.Seconds << " s");
        std::string Error;
        EXPECT_EQ(da::CheckAudioClaims(C.Rate, C.Channels, C.Bytes, C.Seconds, &Error), C.Ok);
        EXPECT_EQ(Error.empty(), C.Ok) << Error;
        EXPECT_EQ(da::CheckAudioClaims(C.Rate, C.Channels, C.Bytes, C.Seconds, nullptr), C.Ok);
    }
}

// Opens Bytes from memory and decodes them to the end: the frames, and the largest block
// handed on; Frames -1 when the decoder refuses them (the reason in Error).
struct Decoded
{
    long long Frames = -1;
    int LargestBlock = 0;
    std::string Error;
};
Decoded DecodeAll(const std::string& Bytes)
{
    Decoded Out;
    da::CachedFileInput Cache;
    std::vector<float> Buffer;
    da::FileDecoder Decoder(Buffer);
    if (!OpenFromMemory(Bytes, Cache, Decoder, Out.Error) || !Decoder.AllocateBuffers())
        return Out;
    Out.Frames = 0;
    const da::FileDecoder::BlockFn Count = [&](float*, int Frames, double) {
        Out.Frames += Frames;
        Out.LargestBlock = std::max(Out.LargestBlock, Frames);
    };
    while (Decoder.DecodePacket(Count, nullptr, &Out.Error) == da::FileDecoder::Step::Decoded) {
    }
    Decoder.Drain(Count, nullptr);
    return Out;
}

// A rate below 1 kHz is refused before a resampler is made, in every container: each of its
// samples would become dozens to thousands of output frames (a 393-byte WAV at 1 Hz took the
// player to 560 MB). 1 kHz plays, also where a frame converts to millions of output frames,
// which go out in bounded blocks; the files claiming days play what they hold. Everything
// here decodes within 64 MB.
TEST_F(file_messages, RatesBelowAKilohertzAreRefusedAndAKilohertzPlaysInBoundedMemory)
{
    const long PeakBefore = tarvik_test::PeakResidentKb();
    const auto NotSupported = [](int Rate) {
        return "Audio sample rate " + std::to_string(Rate) + " Hz is not supported (1000 Hz to 768 kHz).";
    };
    // 8-bit mono samples of a slow sine, Rate Hz, made by ffmpeg in the container Args name.
    const auto Made = [&](const std::string& Name, int Rate, double Seconds, std::vector<std::string> Args) {
        const std::string Path = Temp / Name;
        std::vector<std::string> All = {"-f", "lavfi", "-i",
                                        "aevalsrc=0.5*sin(t):s=" + std::to_string(Rate) + ":d=" + std::to_string(Seconds)};
        All.insert(All.end(), Args.begin(), Args.end());
        All.push_back(Path);
        EXPECT_TRUE(deck_test::RunFfmpeg(All)) << Name;
        return tarvik_test::ReadFile(Path);
    };
    // A WAV whose header claims 49 days at 1 kHz and holds four seconds.
    std::string Days = ClaimingWav(1000, 1, 4000);
    const std::uint32_t Claimed = 0xfffffff0u;
    std::memcpy(&Days[4], &Claimed, 4);
    std::memcpy(&Days[40], &Claimed, 4);
    struct Case
    {
        std::string Name;
        std::string Bytes;
        std::string Expected; // empty: plays
        long long Frames = 0; // output frames when it plays, within 1 %
    };
    const Case Cases[] = {
        {"WAV at 1 Hz", ClaimingWav(1, 1, 349), NotSupported(1)},
        {"WAV at 2 Hz", ClaimingWav(2, 1, 48), NotSupported(2)},
        {"WAV at 6 Hz", ClaimingWav(6, 2, 600), NotSupported(6)},
        {"WAV at 999 Hz", ClaimingWav(999, 1, 4000), NotSupported(999)},
        {"WAV at 768001 Hz", ClaimingWav(768001, 1, 4000), NotSupported(768001)},
        {"WAV of no channels", ClaimingWav(48000, 0, 4000), "No audio stream found."},
        {"FLAC at 1 Hz", Made("one.flac", 1, 600, {"-c:a", "flac"}), NotSupported(1)},
        {"Ogg Vorbis at 2 Hz", Made("two.ogg", 2, 600, {"-c:a", "libvorbis"}), NotSupported(2)},
        {"MKV PCM at 6 Hz", Made("six.mkv", 6, 600, {"-c:a", "pcm_u8"}), NotSupported(6)},
        {"WAV at 1 kHz claiming 49 days", Days, "", 4000 * 48},
        {"FLAC at 1 kHz", Made("kilo.flac", 1000, 20, {"-c:a", "flac"}), "", 20 * 48000},
        // One Matroska block of 300,000 samples: 14.4 million output frames from one frame.
        {"MKV PCM at 1 kHz in one block", Made("kilo.mkv", 1000, 300, {"-af", "asetnsamples=n=300000", "-c:a", "pcm_s16le"}),
         "", 300 * 48000},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Decoded Got = DecodeAll(C.Bytes);
        if (!C.Expected.empty()) {
            EXPECT_EQ(Got.Frames, -1);
            EXPECT_EQ(Got.Error, C.Expected);
            continue;
        }
        EXPECT_EQ(Got.Error, "");
        EXPECT_NEAR(static_cast<double>(Got.Frames), static_cast<double>(C.Frames), C.Frames * 0.01);
        EXPECT_GE(Got.LargestBlock, 1);
        EXPECT_LE(Got.LargestBlock, da::kMaxConvertBlockFrames);
    }
    EXPECT_LT(tarvik_test::PeakResidentKb() - PeakBefore, 64L * 1024 + tarvik_test::kSanitizedPeakSlackKb);
}

// The format is the one the bytes are, whatever the name says, and only audio containers the
// deck plays are opened: a playlist that names other files or addresses, or a picture, is
// refused with what it holds. From the preloaded bytes and from the path alike.
TEST_F(file_messages, TheFormatIsJudgedByTheBytesNotTheName)
{
    const std::string Flac = Temp / "tone.flac", Png = Temp / "picture.png";
    ASSERT_TRUE(deck_test::MakeTone(Flac, "0.3", "0.3", 0.5, {"-c:a", "flac"}));
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:d=1", "-frames:v", "1", Png}));
    const std::string Playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n";
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected; // empty: opens, with the demuxer named Demuxer
        const char* Demuxer = "";
    };
    const Case Cases[] = {
        {"flac.mp3", tarvik_test::ReadFile(Flac), "", "flac"},
        {"one-hertz.mp3", ClaimingWav(1, 1, 349), "Audio sample rate 1 Hz is not supported (1000 Hz to 768 kHz)."},
        {"tone.ogg", ClaimingWav(44100, 2, 441), "", "wav"},
        {"list.mp3", Playlist,
         "Failed to open audio file: its content (Apple HTTP Live Streaming) is not an audio format the deck plays."},
        {"picture.flac", tarvik_test::ReadFile(Png),
         "Failed to open audio file: its content (piped png sequence) is not an audio format the deck plays."},
        {"notes.mp3", "These are not the samples you are looking for.\n",
         "Failed to open audio file: " + da::AvErrorText(AVERROR_INVALIDDATA)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / C.Name;
        tarvik_test::WriteFile(Path, C.Bytes);
        for (const bool bPreloaded : {true, false}) {
            SCOPED_TRACE(bPreloaded ? "preloaded" : "from the path");
            da::CachedFileInput Cache;
            std::vector<float> Buffer;
            da::FileDecoder Decoder(Buffer);
            std::string Error;
            const bool bOpened = bPreloaded ? da::LoadFileIntoCache(Path, Cache, &Error) && Decoder.Open(Path, &Cache, &Error)
                                            : Decoder.Open(Path, nullptr, &Error);
            EXPECT_EQ(bOpened, C.Expected.empty());
            EXPECT_EQ(Error, C.Expected);
            if (bOpened) {
                ASSERT_NE(Decoder.Format(), nullptr);
                EXPECT_STREQ(Decoder.Format()->iformat->name, C.Demuxer);
            }
        }
    }
}

// An APEv2 tag as taggers write it (header, one item, footer), Bytes long when they follow the
// audio: the header and footer begin "APETAGEX", read as a chunk that claims 0x58454741 bytes.
std::string ApeTag()
{
    std::string Item;
    const auto Put = [](std::string& B, std::uint32_t Value) {
        for (int i = 0; i < 4; ++i)
            B.push_back(static_cast<char>(Value >> (8 * i)));
    };
    Put(Item, 6), Put(Item, 0);
    Item += std::string("Title\0", 6) + "A tone";
    const auto Frame = [&](std::uint32_t Flags) {
        std::string B = "APETAGEX";
        Put(B, 2000), Put(B, std::uint32_t(Item.size() + 32)), Put(B, 1), Put(B, Flags);
        return B + std::string(8, '\0');
    };
    return Frame(0xA0000000u) + Item + Frame(0x80000000u); // has a header; is the header
}

// A chunk the demuxer takes into memory whole (the format, a "LIST" and its INFO entries, an
// ID3 tag, AIFF text) that declares more than 64 KiB beyond what is left of the file, or an
// ID3v2 tag ahead of the file that much larger than the rest of it, is refused before the
// demuxer opens it (a claim a few bytes past the end is the demuxer's to read): FFmpeg checks an INFO entry only against its list's declared size and
// allocates it whole (1.95 GB for the first case, 270 bytes). Anything else may run past the
// end, as FFmpeg plays such files: the samples, and after them a tag footer (APEv2, ID3v1),
// padding or a cut chunk, which decode to the same frames as the bare file. An AVI's INFO list
// is read the same way. From memory and from the path.
TEST_F(file_messages, ChunksLargerThanTheFileAreRefused)
{
    const std::string Wav = ClaimingWav(44100, 2, 44); // 220 bytes, the data chunk last
    const std::size_t DataAt = Wav.find("data");
    const std::string Title = "A title of exactly thirty bytes";
    const std::uint32_t EntryRoom = std::uint32_t(270 - (DataAt + 12) - 8); // from the entry's data to the end
    const auto WithList = [&](std::uint32_t ListSize, std::uint32_t EntrySize) {
        std::string List = "INFO";
        PutChunk(List, "INAM", EntrySize, Title.substr(0, 30));
        std::string B = Wav.substr(0, DataAt);
        PutChunk(B, "LIST", ListSize, List);
        return B + Wav.substr(DataAt);
    };
    const auto Claims = [](const char* Id, std::uint32_t Size, const char* What = "chunk") {
        return "Failed to open audio file: its \"" + std::string(Id) + "\" " + What + " claims " +
               std::to_string(Size) + " bytes, more than the file holds.";
    };
    // An ID3v2.4 tag with a title and 64 bytes of padding, ahead of the file.
    const std::string Id3 = std::string("ID3\4\0\0\0\0\0\x52" "TIT2\0\0\0\x08\0\0\3A title", 28) + std::string(64, '\0');
    std::string Aiff = "FORM";
    Aiff += std::string("\0\0\0\x20" "AIFF", 8);
    PutChunk(Aiff, "NAME", 0x7fffff00u, "tone", true);
    std::string CutData = Wav;
    CutData.resize(CutData.size() - 40);
    std::string BigFmt = Wav;
    BigFmt[16] = '\x10', BigFmt[19] = '\x01'; // "fmt " declares 16 MiB and 16 bytes
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected; // empty: opens
    };
    const Case Cases[] = {
        {"LIST and INFO entry of 0x74707480 bytes", WithList(0x74707490u, 0x74707480u), Claims("LIST", 0x74707490u)},
        {"INFO entry past the end of a whole list", WithList(42, 0x74707480u), Claims("INAM", 0x74707480u)},
        // A claim a few bytes past the end costs nothing: the demuxer skips such an entry.
        {"INFO entry one byte past the end", WithList(42, EntryRoom + 1), ""},
        {"INFO entry more than 64 KiB past the end", WithList(42, EntryRoom + 0x10001),
         Claims("INAM", EntryRoom + 0x10001)},
        {"INFO entry that fits", WithList(42, 30), ""},
        {"fmt past the end", BigFmt, Claims("fmt ", 0x01000010u)},
        {"samples cut off", CutData, ""},
        {"ID3v1 tag at the end", Wav + "TAG" + std::string(125, 'x'), ""},
        {"ID3v1 tag with a short title", Wav + "TAG" + "Tone" + std::string(121, '\0'), ""},
        {"APEv2 tag at the end", Wav + ApeTag(), ""},
        {"APEv2 footer alone at the end", Wav + ApeTag().substr(ApeTag().size() - 32), ""},
        {"padding at the end", Wav + std::string(3, '\0'), ""},
        {"unknown chunk cut off at the end", Wav + "junk" + std::string("\xe8\x03\0\0", 4) + "cut", ""},
        {"ID3 chunk past the end", Wav + "id3 " + std::string("\0\0\0\x40", 4) + "ID3", Claims("id3 ", 0x40000000u)},
        {"AIFF name past the end", Aiff, Claims("NAME", 0x7fffff00u)},
        // The demuxer reads a size cut by the end of the file as if its missing bytes were zero.
        {"AIFF note whose size the end cuts", std::string("FORM\x02\0\0\x36" "AIFF" "ANNO\x7d\0", 18),
         Claims("ANNO", 0x7d000000u)},
        {"WAV list whose size the end cuts", Wav + std::string("LIST\0\0\x40", 7), Claims("LIST", 0x400000u)},
        {"MP3 tag whose frame inflates to 840 MB (the fuzz find)",
         tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/id3_frame_inflates_840mb.mp3")),
         Claims("ID3", 191997902u, "tag")},
        {"ID3 tag with padding ahead of the WAV", Id3 + Wav, ""},
        {"ID3 tag ahead of a WAV whose INFO entry runs past the end", Id3 + WithList(42, 0x74707480u),
         Claims("INAM", 0x74707480u)},
        {"ID3 tag far larger than the WAV behind it", Id3.substr(0, 7) + "\x10" + Id3.substr(8) + Wav,
         Claims("ID3", 0x10 << 14 | 0x52, "tag")},
        // A tag a few KiB larger than the file is FFmpeg's to refuse, which it does.
        {"ID3 tag a little larger than the WAV behind it", Id3.substr(0, 8) + "\x7f" + Id3.substr(9) + Wav,
         "Failed to open audio file: Invalid argument"},
        {"AVI list of INFO entries past the end",
         tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/list_info_1800mb.avi")),
         Claims("LIST", 0x7ffffff0u)},
    };
    ASSERT_EQ(Cases[0].Bytes.size(), 270u);
    ASSERT_EQ(Cases[0].Bytes, tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/list_info_1950mb.wav")));
    const long long BareFrames = DecodedFrames(Wav);
    EXPECT_GT(BareFrames, 0);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        da::CachedFileInput Cache;
        std::vector<float> Buffer;
        da::FileDecoder FromMemory(Buffer);
        std::string Error;
        EXPECT_EQ(OpenFromMemory(C.Bytes, Cache, FromMemory, Error), C.Expected.empty());
        EXPECT_EQ(Error, C.Expected);
        const std::string Path = Temp / "chunks";
        tarvik_test::WriteFile(Path, C.Bytes);
        da::FileDecoder FromPath(Buffer);
        Error.clear();
        EXPECT_EQ(FromPath.Open(Path, nullptr, &Error), C.Expected.empty());
        EXPECT_EQ(Error, C.Expected);
        if (C.Expected.empty() && C.Bytes.compare(0, Wav.size(), Wav) == 0) {
            EXPECT_EQ(DecodedFrames(C.Bytes), BareFrames);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DECK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DECK_TEST_SANITIZED 1
#endif
#endif

// The player's own steps over files on disk (preload, then open) in a child whose address
// space is capped at 512 MiB: the crafted list is refused without the allocation it asks for,
// a tagged file opens. Sanitizer runtimes reserve terabytes up front, so they run uncapped.
TEST_F(file_messages, CraftedListIsRefusedWithinHalfAGigabyte)
{
    const std::string Crafted = Temp / "crafted.wav", Tagged = Temp / "tagged.wav";
    ASSERT_TRUE(fs::copy_file(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/list_info_1950mb.wav"),
                              Crafted));
    tarvik_test::WriteFile(Tagged, ClaimingWav(44100, 2, 4410) + ApeTag());
    const auto Opens = [](const std::string& Path, std::string& Error) {
        da::CachedFileInput Cache;
        std::vector<float> Buffer;
        da::FileDecoder Decoder(Buffer);
        return da::LoadFileIntoCache(Path, Cache, &Error) && Decoder.Open(Path, &Cache, &Error);
    };
    EXPECT_TRUE(deck_test::InChild([&] {
#ifndef DECK_TEST_SANITIZED
        const rlimit Limit{512u << 20, 512u << 20};
        if (::setrlimit(RLIMIT_AS, &Limit) != 0)
            return false;
#endif
        std::string Refused, Opened;
        return !Opens(Crafted, Refused) &&
               Refused == "Failed to open audio file: its \"LIST\" chunk claims 1953526928 bytes, more than the "
                          "file holds." &&
               Opens(Tagged, Opened) && Opened.empty();
    }));
}

// The resampler holds back the last frames of a 44.1 kHz file until it is drained: a second of
// 44,100 frames gives exactly 48,000.
TEST_F(file_messages, EveryFrameOfA44kHzFileIsConverted)
{
    EXPECT_EQ(DecodedFrames(ClaimingWav(44100, 2, 44100)), 48000);
    EXPECT_EQ(DecodedFrames(ClaimingWav(48000, 2, 4800)), 4800);
}

TEST_F(file_messages, PreloadLimits)
{
    struct Case
    {
        std::string Name;
        std::uintmax_t Size; // 0: no file; 1: an empty file
        bool Ok;
        std::string Expected;
    };
    const Case Cases[] = {
        {"missing", 0, false, "Failed to stat audio file for preload: No such file or directory"},
        {"empty", 1, false, "Audio file is empty."},
        {"600 MiB", 600ull << 20, false, "Audio file too large for RAM preload."},
        {"exactly 512 MiB", 512ull << 20, true, ""},
    };
    for (const Case& C : Cases) {
        const std::string Path = Temp / (C.Name + ".wav");
        if (C.Size == 1) {
            tarvik_test::WriteFile(Path, "");
        } else if (C.Size > 1) {
            ASSERT_TRUE(MakeHugeWav(Path, 0.2, C.Size));
        }
        da::CachedFileInput Cache;
        std::string Error = "untouched";
        EXPECT_EQ(da::LoadFileIntoCache(Path, Cache, &Error), C.Ok) << C.Name;
        if (C.Ok) {
            EXPECT_EQ(Error, "untouched");
            EXPECT_EQ(Cache.Bytes.size(), C.Size);
            EXPECT_NE(Cache.Avio, nullptr);
        } else {
            EXPECT_EQ(Error, C.Expected) << C.Name;
            EXPECT_TRUE(Cache.Bytes.empty());
        }
        fs::remove(Path);
    }
}

// --- On the null sink --------------------------------------------------------------------

class file_playback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
    }

    TempDir Temp{"tarvik-deck-file"};
    tarvik_test::PipeWirePeer Peer;
};

TEST_F(file_playback, PausesSeeksWhilePausedAndEnds)
{
    const std::string Path = Temp / "tone.flac";
    ASSERT_TRUE(deck_test::MakeTone(Path, "0.3", "0.3", 3.0, {"-c:a", "flac"}));
    DIDuroAudioPlayer Player;
    ASSERT_TRUE(Player.PlayFile(Path, nullptr));
    EXPECT_TRUE(Player.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentSeconds() > 0.5; }));
    EXPECT_NEAR(Player.DurationSeconds(), 3.0, 0.01);

    Player.SetPaused(true);
    ASSERT_TRUE(Player.IsPaused());
    const double Held = Player.CurrentSeconds();
    SleepMs(400);
    EXPECT_EQ(Player.CurrentSeconds(), Held);

    // A seek while paused is performed at once and its target held until resume.
    Player.SeekToSeconds(2.0);
    EXPECT_EQ(Player.CurrentSeconds(), 2.0);
    SleepMs(400);
    EXPECT_EQ(Player.CurrentSeconds(), 2.0);
    EXPECT_TRUE(Player.IsPaused());
    EXPECT_TRUE(Player.IsPlaying());
    EXPECT_FALSE(Player.HasFinished());

    // Resumed, one second is left.
    const auto Resumed = Clock::now();
    Player.SetPaused(false);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    const double Took = std::chrono::duration<double>(Clock::now() - Resumed).count();
    EXPECT_GT(Took, 0.7);
    EXPECT_FALSE(Player.IsPlaying());
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_NEAR(Player.CurrentSeconds(), 3.0, 0.1);
    EXPECT_FALSE(Player.CopySpectrumSamples().empty()); // kept after the end
    Player.Stop();
    EXPECT_FALSE(Player.IsPlaying());
}

TEST_F(file_playback, HardLeftPanSilencesTheRightChannel)
{
    const std::string Path = Temp / "both.ogg";
    ASSERT_TRUE(deck_test::MakeTone(Path, "0.25", "0.25", 1.0, {"-c:a", "libvorbis"}));
    struct Heard
    {
        double LeftSeconds = 0, RightRms = 1, Amplitude = 0;
    };
    // One play, recorded at the sink. The left channel should carry the tone at sqrt(2) x 0.25
    // for about a second and the right nothing.
    const auto PlayOnce = [&](int Attempt, Heard& Out) {
        tarvik_test::SinkRecorder Recorder(Peer, Temp / ("sink" + std::to_string(Attempt) + ".wav"));
        std::string Error;
        ASSERT_TRUE(Recorder.Start(&Error)) << Error;
        DIDuroAudioPlayer Player;
        Player.SetPan(-1);
        ASSERT_TRUE(Player.PlayFile(Path, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
        EXPECT_EQ(Player.LastError(), "");
        SleepMs(300);
        ASSERT_TRUE(Recorder.Stop());
        tarvik_test::WavAudio Audio;
        ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
        ASSERT_EQ(Audio.Channels, 2);
        const double Left = tarvik_test::ChannelRms(Audio, 0, 0, Audio.Frames());
        // A sine of amplitude a has a mean square of a^2 / 2: 0.0625 here.
        Out.LeftSeconds = Left * Left * static_cast<double>(Audio.Frames()) / 0.0625 / Audio.SampleRate;
        Out.RightRms = tarvik_test::ChannelRms(Audio, 1, 0, Audio.Frames());
        std::size_t Loudest = 0;
        double Best = 0;
        for (std::size_t First = 0; First + 4800 <= Audio.Frames(); First += 4800) {
            const double Rms = tarvik_test::ChannelRms(Audio, 0, First, 4800);
            if (Rms > Best) {
                Best = Rms;
                Loudest = First;
            }
        }
        Out.Amplitude = tarvik_test::ToneAmplitude(Audio, 0, 1000, Loudest, 4800);
    };
    // The sound server plays silence for a client the loaded machine runs late, which cuts
    // holes in the tone; a wrong pan fails every play, a starved one only some.
    Heard H;
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
        PlayOnce(Attempt, H);
        if (HasFatalFailure())
            return;
        if (std::abs(H.LeftSeconds - 1.0) <= 0.1 && H.RightRms < 1e-4 &&
            std::abs(H.Amplitude - 0.25 * std::sqrt(2.0)) <= 0.02)
            break;
    }
    EXPECT_NEAR(H.LeftSeconds, 1.0, 0.1);
    EXPECT_LT(H.RightRms, 1e-4);
    EXPECT_NEAR(H.Amplitude, 0.25 * std::sqrt(2.0), 0.02);
}

TEST_F(file_playback, HugeFileIsRefusedByThePreloadAndPlaysFromDisk)
{
    // 600 MiB of 48 kHz stereo samples: over an hour, mostly sparse silence.
    const std::string Path = Temp / "huge.wav";
    ASSERT_TRUE(MakeHugeWav(Path, 0.5, 600ull << 20));
    DIDuroAudioPlayer Player;
    ASSERT_TRUE(Player.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !Player.CopySpectrumSamples().empty() || Player.HasFinished(); }));
    // The preload's refusal never reaches the user: the file opened from disk and plays.
    EXPECT_FALSE(Player.HasFinished());
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_NEAR(Player.DurationSeconds(), ((600ull << 20) - 44) / 4.0 / 48000, 1.0);
    SleepMs(300);
    EXPECT_GT(Player.CurrentSeconds(), 0.1);
    Player.Stop();
    EXPECT_TRUE(Player.HasFinished());
}

TEST_F(file_playback, FileWithoutDurationReportsZeroAndRefusesSeeks)
{
    // A live Matroska file declares no duration anywhere.
    const std::string Path = Temp / "live.mkv";
    ASSERT_TRUE(deck_test::MakeTone(Path, "0.3", "0.3", 1.5, {"-c:a", "flac", "-f", "matroska", "-live", "1"}));
    DIDuroAudioPlayer Player;
    ASSERT_TRUE(Player.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !Player.CopySpectrumSamples().empty() || Player.HasFinished(); }));
    EXPECT_EQ(Player.DurationSeconds(), 0.0);
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);
    Player.SeekToSeconds(1.0);
    Player.SeekToFraction(0.5);
    EXPECT_EQ(Player.CurrentSeconds(), 0.0);
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    EXPECT_EQ(Player.LastError(), "");
}

// Played, every frame of a 44.1 kHz file reaches the output, the resampler's tail too.
TEST_F(file_playback, A44kHzFileReachesTheOutputToItsLastFrame)
{
    const std::string Path = Temp / "cd.wav";
    tarvik_test::WriteFile(Path, ClaimingWav(44100, 2, 22050));
    DIDuroAudioPlayer Player;
    std::atomic<long long> Frames{0};
    Player.SetAudioPCMCallback([&](const float*, int Count, int, int, std::int64_t) { Frames += Count; });
    ASSERT_TRUE(Player.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }));
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_EQ(Frames.load(), 24000);
}

TEST_F(file_playback, TapSeesEveryBlockAndMayReplaceItself)
{
    const std::string Path = Temp / "tap.mp3";
    ASSERT_TRUE(deck_test::MakeTone(Path, "0.3", "0.3", 1.0, {"-c:a", "libmp3lame"}));
    DIDuroAudioPlayer Player;
    std::atomic<int> FirstCalls{0}, SecondCalls{0};
    std::atomic<long long> Frames{0};
    std::atomic<bool> Ordered{true}, Format{true};
    std::atomic<std::int64_t> LastPosition{-1};
    DIDuroAudioPlayer::AudioPCMCallbackFn Second = [&](const float*, int Count, int Rate, int Channels,
                                                       std::int64_t PositionUs) {
        ++SecondCalls;
        Frames += Count;
        if (Rate != 48000 || Channels != 2)
            Format = false;
        if (PositionUs < LastPosition.load())
            Ordered = false;
        LastPosition = PositionUs;
    };
    // The first block swaps the tap from inside the tap.
    Player.SetAudioPCMCallback([&](const float*, int Count, int, int, std::int64_t PositionUs) {
        ++FirstCalls;
        Frames += Count;
        LastPosition = PositionUs;
        Player.SetAudioPCMCallback(Second);
    });
    ASSERT_TRUE(Player.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); })) << "the worker hangs";
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_EQ(FirstCalls.load(), 1);
    EXPECT_GT(SecondCalls.load(), 10);
    EXPECT_TRUE(Format.load());
    EXPECT_TRUE(Ordered.load());
    // MP3 adds its encoder delay and padding around the second.
    EXPECT_NEAR(static_cast<double>(Frames.load()) / 48000, 1.0, 0.1);
    EXPECT_GT(LastPosition.load(), 900000);
}

} // namespace
