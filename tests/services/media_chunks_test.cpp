// The chunk sizes of a user's media file against the file, before a demuxer sees it: RIFF
// (WAVE and AVI) files whose header lists or INFO entries claim more than the file holds are
// found, with the chunk and its claim; files cut off in their samples or frames, what follows
// them, real files made by ffmpeg and whatever is no RIFF pass. From memory and from a path,
// where a FIFO is never opened.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "riff_bytes.h"
#include "services/media_chunk_sizes.h"
#include "temp_dir.h"

namespace {

namespace mc = MediaChunks;
using tarvik_test::TempDir;

using tarvik_test::Le32;
constexpr auto Chunk = tarvik_test::RiffChunk;
constexpr auto Whole = tarvik_test::RiffWhole;

std::string Riff(const char* Form, const std::string& Body)
{
    return "RIFF" + Le32(std::uint32_t(Body.size() + 4)) + Form + Body;
}

std::optional<mc::OversizedChunk> Find(const std::string& Bytes)
{
    return mc::FindOversizedChunk(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

std::string Described(const std::optional<mc::OversizedChunk>& Found)
{
    if (!Found)
        return "none";
    const std::string What = Found->What;
    return Found->Id + " " + std::to_string(Found->Size) + (What == "chunk" ? "" : " " + What);
}

std::string Be32(std::uint32_t Value, bool bSyncsafe = false)
{
    const int Bits = bSyncsafe ? 7 : 8;
    std::string Out;
    for (int i = 3; i >= 0; --i)
        Out.push_back(static_cast<char>((Value >> (Bits * i)) & (bSyncsafe ? 0x7F : 0xFF)));
    return Out;
}

// An ID3v2 tag of the version, its size (the frames' and Padding's unless given), and flags.
std::string Id3(int Version, const std::string& Frames, std::size_t Padding = 0, std::int64_t Size = -1,
                int Flags = 0)
{
    const std::uint32_t Declared = std::uint32_t(Size >= 0 ? Size : std::int64_t(Frames.size() + Padding));
    return std::string("ID3") + char(Version) + '\0' + char(Flags) + Be32(Declared, true) + Frames +
           std::string(Padding, '\0');
}

// A v2.3 or v2.4 frame; its size is its body's unless given.
std::string Id3Frame(int Version, const char* Id, const std::string& Body, std::int64_t Size = -1, int Flags = 0)
{
    const std::uint32_t Declared = std::uint32_t(Size >= 0 ? Size : std::int64_t(Body.size()));
    return std::string(Id, 4) + Be32(Declared, Version == 4) + char(Flags >> 8) + char(Flags & 0xFF) + Body;
}

bool MakeWithFfmpeg(const std::string& Args)
{
    return std::system(("ffmpeg -nostdin -loglevel error -y " + Args + " 2>/dev/null").c_str()) == 0;
}

TEST(media_chunks, ClaimsBeyondTheFileAreFoundInEveryHeaderList)
{
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/");
    const std::string Wav = tarvik_test::ReadFile(Seeds + "list_info_1800mb.wav");
    const std::string Avi = tarvik_test::ReadFile(Seeds + "list_info_1800mb.avi");
    ASSERT_EQ(Wav.size(), 144u);
    ASSERT_EQ(Avi.size(), 60u);

    const std::string Title = "A title, 16 byte";
    const std::string Avih = Whole("avih", std::string(56, '\0'));
    const std::string Strh = Whole("strh", "vidsMJPG" + std::string(48, '\0'));
    const std::string Strf = Whole("strf", std::string(40, '\0'));
    const std::string Hdrl = Whole("LIST", "hdrl" + Avih + Whole("LIST", "strl" + Strh + Strf));
    const std::string Frames = Whole("00dc", std::string(64, 'f'));
    const std::string Movi = Whole("LIST", "movi" + Frames);
    const std::string Info = Whole("LIST", "INFO" + Whole("INAM", Title));
    const std::string BigEntry = Whole("LIST", "INFO" + Chunk("INAM", 0x70000000u, Title));
    const std::string Idx1 = Whole("idx1", "00dc" + Le32(0x10) + Le32(4) + Le32(64));
    const std::string WavFmt = Whole("fmt ", std::string("\1\0\1\0\x40\x1f\0\0\x80\x3e\0\0\2\0\x10\0", 16));
    // A title and a comment longer than the cuts below, as taggers write them after the data.
    const std::string Tags = Whole("LIST", "INFO" + Whole("INAM", Title) + Whole("ICMT", std::string(90, 'c')));
    const auto Cut = [](const std::string& Bytes, std::size_t By) { return Bytes.substr(0, Bytes.size() - By); };
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected; // "none", or the chunk's id and claim
    };
    const Case Cases[] = {
        {"the 144-byte WAV", Wav, "LIST 2147483632"},
        {"the 60-byte AVI", Avi, "LIST 2147483632"},
        {"AVI INFO entry past the end of a list that fits", Riff("AVI ", Hdrl + Movi + BigEntry),
         "INAM 1879048192"},
        {"AVI INFO list ahead of the frames", Riff("AVI ", Hdrl + BigEntry + Movi), "INAM 1879048192"},
        {"AVI stream data past the end",
         Riff("AVI ", Whole("LIST", "hdrl" + Avih + Whole("LIST", "strl" + Strh + Strf + Chunk("strd", 0x30000000u,
                                                                                              "data")))),
         "strd 805306368"},
        // The demuxer reads its header lists as one run of chunks, whatever size they declare.
        {"AVI INFO after header lists that declare nothing",
         Riff("AVI ", std::string(56, '\0') + Chunk("LIST", 0, "hdrl") + BigEntry), "INAM 1879048192"},
        {"AVI INFO list declaring less than its type", Riff("AVI ", Hdrl + Chunk("LIST", 2, "INFO") +
                                                                        Chunk("INAM", 0x70000000u, Title)),
         "INAM 1879048192"},
        {"AVI stream list past the end",
         Riff("AVI ", Whole("LIST", "hdrl" + Avih + Chunk("LIST", 0x40000000u, "strl" + Strh))), "none"},
        {"AVI frames to the end of the file",
         Riff("AVI ", Hdrl + Chunk("LIST", 0, "movi") + Frames + Chunk("strn", 0x01000000u, "")), "none"},
        {"AVI INFO behind a RIFF chunk in the header, skipped by its size",
         Riff("AVI ", Chunk("LIST", 0xfffffffau, "hdrl") + Whole("RIFF", "AVI " + Chunk("LIST", 0xb7b7b7b7u, "")) +
                          BigEntry),
         "INAM 1879048192"},
        // After the frames the demuxer skips an OpenDML part whole, and reads no INFO in it.
        {"AVI INFO in an OpenDML part", Riff("AVI ", Hdrl + Movi) + Riff("AVIX", BigEntry), "none"},
        {"AVI stream name past the end", Riff("AVI ", Hdrl + Chunk("strn", 0x01000000u, "name")), "strn 16777216"},
        {"AVI stream name past the end after the frames, which the demuxer does not read",
         Riff("AVI ", Hdrl + Movi + Chunk("strn", 0x01000000u, "name")), "none"},
        // A short skip past the end fails where it started; after an odd chunk the AIFF demuxer
        // skips the pad byte and reads on behind it. The WAVE and AVI demuxers stop.
        {"AIFF text behind a short odd chunk that runs past the end (a fuzz find)",
         std::string("FORMD\4\0\x36" "AIFF\xd2Q\0@\0\0\0\xb9\0(c) RM\xa8U", 29), "(c)  1380821077"},
        {"AIFF note behind a 32 KiB odd chunk that runs past the end",
         std::string("FORM\x7f\xff\0\0" "AIFF" "junk\0\0\x80\x01\0" "ANNO\x40\0\0\0xx", 31), "ANNO 1073741824"},
        {"AIFF note behind an even chunk that runs past the end",
         std::string("FORM\x7f\xff\0\0" "AIFF" "junk\0\0\0\xb8" "ANNO\x40\0\0\0xx", 30), "none"},
        {"AIFF note behind a long odd chunk that runs past the end",
         std::string("FORM\x7f\xff\0\0" "AIFF" "junk\0\x20\0\x01\0" "ANNO\x40\0\0\0xx", 31), "none"},
        {"WAV list behind a short odd chunk that runs past the end",
         Riff("WAVE", WavFmt + Chunk("junk", 0xb9, "\0") + Chunk("LIST", 0x40000000u, "INFO")), "none"},
        {"AVI INFO behind a short odd chunk that runs past the end",
         Riff("AVI ", Hdrl + Chunk("JUNK", 0xb9, "\0") + BigEntry), "none"},
        {"AVI whole", Riff("AVI ", Hdrl + Info + Movi + Idx1), "none"},
        {"AVI frames cut off", Riff("AVI ", Hdrl + Info + Chunk("LIST", 100000, "movi" + Frames)), "none"},
        {"AVI index cut off", Riff("AVI ", Hdrl + Movi + Chunk("idx1", 4096, "00dc")), "none"},
        {"AVI junk cut off after the frames", Riff("AVI ", Hdrl + Movi + Chunk("JUNK", 4096, "")), "none"},
        {"AVI frames declared as an empty list", Riff("AVI ", Hdrl + Whole("LIST", "")), "none"},
        {"WAV with a title that fits", Riff("WAVE", WavFmt + Info + Whole("data", std::string(64, '\0'))), "none"},
        // A claim a few bytes past the end costs the demuxer nothing: it reads what is there.
        {"WAV INFO after the samples, cut 60 bytes short",
         Cut(Riff("WAVE", WavFmt + Whole("data", std::string(64, '\0')) + Tags), 60), "none"},
        {"WAV INFO list whose size counts a pad byte never written",
         Riff("WAVE", WavFmt + Whole("data", std::string(64, '\0')) + Chunk("LIST", 4 + 8 + 16, "INFO" +
                                                                              Chunk("INAM", 15, Title.substr(0, 15)))),
         "none"},
        {"AIFF name whose size counts a pad byte never written",
         std::string("FORM\0\0\0\x12" "AIFF" "NAME\0\0\0\x06" "Tone!", 25), "none"},
        {"AIFF name more than the slack past the end", std::string("FORM\0\0\0\x12" "AIFF" "NAME\0\x01\0\x06" "Tone!", 25),
         "NAME 65542"},
        {"WAV INFO list the slack past the end", Riff("WAVE", WavFmt + Chunk("LIST", 4 + 0x10000, "INFO")), "none"},
        {"WAV INFO list a byte more than the slack past the end",
         Riff("WAVE", WavFmt + Chunk("LIST", 4 + 0x10001, "INFO")), "LIST 65541"},
        {"WAV INFO entry beyond the slack in a list cut short",
         Riff("WAVE", WavFmt + Chunk("LIST", 100, "INFO" + Chunk("INAM", 0x10000 + 9, "x"))), "none"},
        {"WAV format a few bytes past the end", Riff("WAVE", Chunk("fmt ", 40, std::string(16, '\1'))), "none"},
        {"AVI INFO after the index, cut 60 bytes short", Cut(Riff("AVI ", Hdrl + Movi + Idx1 + Tags), 60), "none"},
        {"AVI INFO after the index claiming more than the slack past the end",
         Riff("AVI ", Hdrl + Movi + Idx1 + Chunk("LIST", 0x20000, "INFO" + Whole("INAM", Title))), "LIST 131072"},
        {"AVI INFO entry cut by the end of a list that wraps",
         Riff("AVI ", Hdrl + Movi + Chunk("LIST", 2, "INFO") + Chunk("INAM", 400, Title)), "none"},
        {"AVI stream name a few bytes past the end", Riff("AVI ", Hdrl + Chunk("strn", 40, "name")), "none"},
        // What a chunk taken whole holds is still read: a tag in it, by its own sizes.
        {"WAV ID3 chunk cut short holding a tag that claims more",
         Riff("WAVE", WavFmt + Chunk("id3 ", 400, std::string("ID3\3\0\0\0\x40\0\0", 10))), "ID3 1048576 tag"},
        {"RF64 with an INFO entry past the end", "RF64" + Le32(0xFFFFFFFFu) + "WAVE" + WavFmt + BigEntry,
         "INAM 1879048192"},
        {"another RIFF form", Riff("WEBP", Chunk("VP8 ", 0x70000000u, "")), "none"},
        {"a Matroska header", std::string("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01", 9) + std::string(40, '\0'), "none"},
        {"eleven bytes", "RIFF\0\0\0\0AVI", "none"},
        {"nothing", "", "none"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Described(Find(C.Bytes)), C.Expected);
    }
}

// ID3v2 tags at the start of any file (and in a WAVE's "id3 " chunk), read before the format's
// own header: a tag larger than the rest of the file (whose frames the demuxer then reads by
// sizes up to the tag's, 893 MB for the 22-byte fuzz find), a compressed frame that claims to
// inflate to more than deflate can, and whatever follows the tags. Padding, a frame larger than
// its tag (where the demuxer stops) and compressed frames that could inflate so far pass.
TEST(media_chunks, Id3TagsAndFramesAreHeldByTheFile)
{
    const std::string Found =
        tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/id3_frame_inflates_840mb.mp3"));
    ASSERT_EQ(Found.size(), 22u);
    const std::string Text = std::string("\3A title", 8);
    const std::string Title3 = Id3Frame(3, "TIT2", Text), Title4 = Id3Frame(4, "TIT2", Text);
    const std::string Audio(400, '\xff');
    const std::string Wav = tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/list_info_1800mb.wav"));
    // A frame of 64 compressed bytes that claims to inflate to Inflated.
    const auto Compressed = [](int Version, int Flags, std::uint32_t Inflated) {
        return Id3Frame(Version, "TXXX", Be32(Inflated) + std::string(60, 'z'), -1, Flags);
    };
    const std::string WavFmt = Whole("fmt ", std::string("\1\0\1\0\x40\x1f\0\0\x80\x3e\0\0\2\0\x10\0", 16));
    const std::string WavData = Whole("data", std::string(64, '\0'));
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    };
    const Case Cases[] = {
        {"the 22-byte fuzz find", Found, "ID3 191997902 tag"},
        // A tag cut a few bytes short by the end is read as far as it goes.
        {"v2.3 tag one byte larger than the file", Id3(3, Title3, 100, Title3.size() + 101), "none"},
        {"v2.3 tag more than the slack larger than the file", Id3(3, Title3, 100, Title3.size() + 100 + 0x10001),
         "ID3 65655 tag"},
        {"v2.4 tag larger than the file, frames and all", Id3(4, Id3Frame(4, "APIC", "x", 50000000), 0, 60000000) + Audio,
         "ID3 60000000 tag"},
        {"v2.2 tag larger than the file", std::string("ID3\2\0\0\0\x40\0\0PIC\0\0\x10", 15) + Audio, "ID3 1048576 tag"},
        {"v2.4 footer cut by the end", Id3(4, Title4, 0, -1, 0x10) + "3DI", "none"},
        {"v2.4 tag and footer beyond the slack", Id3(4, Title4, 0, 0x10010, 0x10) + "3DI", "ID3 65552 tag"},
        {"v2.4 footer held", Id3(4, Title4, 0, -1, 0x10) + "3DI" + std::string(7, '\0') + Audio, "none"},
        {"second tag larger than the file", Id3(3, Title3) + Id3(3, Title3, 0, 5000000) + Audio, "ID3 5000000 tag"},
        {"list in the WAV behind a tag", Id3(4, Title4, 256) + Wav, "LIST 2147483632"},
        {"tag in a WAV chunk larger than the file",
         Riff("WAVE", WavFmt + WavData + Whole("id3 ", Id3(3, Title3, 0, 40000000))), "ID3 40000000 tag"},
        {"v2.4 compressed frame claiming 840 MB", Id3(4, Compressed(4, 0x0009, 0x321b0000u)) + Audio,
         "TXXX 840630272 frame"},
        {"v2.4 compressed frame in a group, read as the demuxer does", Id3(4, Compressed(4, 0x0049, 0x80000010u)) + Audio,
         "TXXX 2147483664 frame"},
        {"v2.3 compressed frame claiming 1 GB", Id3(3, Compressed(3, 0x0080, 0x40000000u)) + Audio,
         "TXXX 1073741824 frame"},
        {"v2.4 compressed frame that deflate could inflate so far", Id3(4, Compressed(4, 0x0009, 60 * 1032)) + Audio,
         "none"},
        {"v2.4 compressed frame one byte beyond", Id3(4, Compressed(4, 0x0009, 60 * 1032 + 1)) + Audio,
         "TXXX 61921 frame"},
        {"v2.3 tag with padding", Id3(3, Title3, 4096) + Audio, "none"},
        {"v2.4 tag with padding and an extended header",
         Id3(4, Be32(6, true) + std::string("\1\0", 2) + Title4, 1024, -1, 0x40) + Audio, "none"},
        // The demuxer stops at a frame larger than what is left of its tag.
        {"frame larger than its tag", Id3(3, Id3Frame(3, "PRIV", "x", 50000000), 100) + Audio, "none"},
        {"v2.3 unsynchronised tag", Id3(3, Title3, 64, -1, 0x80) + Audio, "none"},
        {"a bare ID3 header", Id3(4, ""), "none"},
        {"ID3 text that is no tag", std::string("ID3\4\0\0\x80\x80\x80\x80", 10) + Audio, "none"},
        {"only a tag", Id3(3, Title3, 32), "none"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Described(Find(C.Bytes)), C.Expected);
    }
}

// MP3 files as ffmpeg writes them (ID3v2.3 and v2.4, with tags and cover art), also with
// padding added after the frames, pass whole and cut anywhere in their audio.
TEST(media_chunks, RealMp3TagsPassWithPaddingAndCutOff)
{
    TempDir Dir("tarvik-media-chunks-mp3");
    const std::string Cover = Dir / "cover.png";
    if (!MakeWithFfmpeg("-f lavfi -i testsrc2=s=96x96 -frames:v 1 '" + Cover + "'"))
        GTEST_SKIP() << "ffmpeg cannot make the files here";
    for (const int Version : {3, 4}) {
        const std::string Mp3 = Dir / ("tone" + std::to_string(Version) + ".mp3");
        if (!MakeWithFfmpeg("-f lavfi -i sine=d=1 -i '" + Cover + "' -map 0 -map 1 -c:a libmp3lame -c:v copy " +
                            "-disposition:v attached_pic -id3v2_version " + std::to_string(Version) +
                            " -metadata title=Tone -metadata artist=Someone -metadata album=Tests '" + Mp3 + "'"))
            GTEST_SKIP() << "ffmpeg cannot write an MP3 with cover art here";
        const std::string Bytes = tarvik_test::ReadFile(Mp3);
        ASSERT_EQ(Bytes.compare(0, 4, std::string("ID3") + char(Version)), 0);
        ASSERT_NE(Bytes.find("APIC"), std::string::npos);
        const auto Syncsafe = [&Bytes](std::size_t At) {
            std::uint32_t Value = 0;
            for (int i = 0; i < 4; ++i)
                Value = Value << 7 | (std::uint8_t(Bytes[At + i]) & 0x7F);
            return Value;
        };
        const std::uint32_t TagSize = Syncsafe(6);
        // 2 KiB of padding after the frames, which the tag's size then counts.
        std::string Padded = Bytes.substr(0, 6) + Be32(TagSize + 2048, true) + Bytes.substr(10, TagSize) +
                             std::string(2048, '\0') + Bytes.substr(10 + TagSize);
        const std::string PaddedPath = Dir / ("padded" + std::to_string(Version) + ".mp3");
        tarvik_test::WriteFile(PaddedPath, Padded);
        for (const std::string& Path : {Mp3, PaddedPath}) {
            SCOPED_TRACE(Path);
            const std::string File = tarvik_test::ReadFile(Path);
            EXPECT_EQ(mc::RefusalForFile(Path), "");
            EXPECT_TRUE(MakeWithFfmpeg("-i '" + Path + "' -f null -")) << "ffmpeg plays it";
            for (const std::size_t Cut : {File.size() - 1, File.size() * 3 / 4, std::size_t(TagSize + 10 + 2048 + 1)})
                EXPECT_EQ(Described(Find(File.substr(0, Cut))), "none") << Cut << " bytes";
        }
        // Cut inside its tag, the file holds a few bytes less than the tag claims: read as far as
        // it goes. A tag that claims more than the slack beyond the file is not.
        EXPECT_EQ(Described(Find(Bytes.substr(0, TagSize))), "none");
        const std::uint32_t Far = std::uint32_t(Bytes.size()) + 0x10000;
        EXPECT_EQ(Described(Find(Bytes.substr(0, 6) + Be32(Far, true) + Bytes.substr(10))),
                  "ID3 " + std::to_string(Far) + " tag");
    }
}

// Files as ffmpeg writes them pass whole and cut anywhere in their frames.
TEST(media_chunks, RealFilesPassWholeAndCutOff)
{
    TempDir Dir("tarvik-media-chunks");
    const std::string Avi = Dir / "clip.avi", Wav = Dir / "tone.wav";
    if (!MakeWithFfmpeg("-f lavfi -i testsrc2=s=64x48:r=10:d=1 -f lavfi -i sine=d=1 -c:v mjpeg -c:a pcm_s16le "
                        "-metadata title=Clip '" +
                        Avi + "'") ||
        !MakeWithFfmpeg("-f lavfi -i sine=d=0.5 -metadata title=Tone -metadata artist=Someone '" + Wav + "'"))
        GTEST_SKIP() << "ffmpeg cannot make the files here";
    for (const std::string& Path : {Avi, Wav}) {
        SCOPED_TRACE(Path);
        const std::string Bytes = tarvik_test::ReadFile(Path);
        ASSERT_GT(Bytes.size(), 1000u);
        EXPECT_NE(Bytes.find("INFO"), std::string::npos) << "the tags are written as an INFO list";
        EXPECT_EQ(Described(mc::FindOversizedChunkInFile(Path)), "none");
        EXPECT_EQ(mc::RefusalForFile(Path), "");
        for (const std::size_t Cut : {Bytes.size() - 1, Bytes.size() * 3 / 4, Bytes.size() / 2})
            EXPECT_EQ(Described(Find(Bytes.substr(0, Cut))), "none") << Cut << " bytes";
    }
}

// From a path: the same finding and the window's reason, by the file's name; a FIFO, a folder
// or a missing file is left to the demuxer's open, which says why.
TEST(media_chunks, FilesAreReadInPlaceAndNeverOpenedWhenNotRegular)
{
    TempDir Dir("tarvik-media-chunks-files");
    const std::string Claiming = Dir / "claim.avi", Fifo = Dir / "pipe.wav";
    const char* Seed = tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/list_info_1800mb.avi");
    tarvik_test::WriteFile(Claiming, tarvik_test::ReadFile(Seed));
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_EQ(Described(mc::FindOversizedChunkInFile(Claiming)), "LIST 2147483632");
    EXPECT_EQ(mc::RefusalForFile(Claiming), "claim.avi claims more data than the file holds");
    for (const std::string& Path : {Fifo, std::string(Dir.Path()), std::string(Dir / "missing.wav"), std::string()}) {
        SCOPED_TRACE(Path);
        EXPECT_EQ(Described(mc::FindOversizedChunkInFile(Path)), "none");
        EXPECT_EQ(mc::RefusalForFile(Path), "");
    }
    EXPECT_EQ(mc::ClaimsMoreThanHeldText("/music/a b.wav"), "a b.wav claims more data than the file holds");
}

} // namespace

namespace {

// As a station's bytes are read ahead: zeros past the end of a read that runs past it.
std::optional<mc::OversizedChunk> FindInStream(const std::string& Bytes)
{
    return mc::FindOversizedClaimInStream([&Bytes](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
        if (Offset >= Bytes.size())
            return false;
        const std::size_t Held = std::min(Count, std::size_t(Bytes.size() - Offset));
        std::fill(std::copy_n(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + Offset, Held, Out), Out + Count,
                  std::uint8_t(0));
        return true;
    });
}

} // namespace

// A stream has no end to weigh a claim against: every header claim before its audio is held to
// the bound, in each format the demuxers take in whole, whether it is short of bytes or not.
TEST(media_chunks, AStreamsHeaderClaimsAreHeldToTheBound)
{
    const std::uint32_t Bound = std::uint32_t(mc::kStreamClaimBound);
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/radio_stream_fuzz/");
    struct Case
    {
        const char* Seed;
        const char* Expected;
    };
    const Case Cases[] = {
        {"list_info_1800mb.wav", "LIST 2147483632"},
        {"list_info_1800mb.avi", "LIST 2147483632"},
        {"junk_then_list_info.wav", "LIST 2147483632"},
        {"aiff_name_1800mb.aiff", "NAME 1879048192"},
        {"id3_tag_256mb_picture.mp3", "ID3 268435455 tag"},
        {"id3_tag_256mb_unsynced_title.mp3", "ID3 268435455 tag"},
        {"flac_picture_16mb.flac", "fLaC 16777215 metadata block"},
        {"flac_comment_16mb.flac", "fLaC 16777215 metadata block"},
        {"mkv_codec_private_256mb.mkv", "c? 268435440 element"},
        {"mkv_tag_string_16mb.mkv", "D? 16777200 element"},
        {"mkv_lost_segment_then_codec_private_256mb.mkv", "c? 268435440 element"},
        {"mp4_glbl_1gb.mp4", "glbl 1073741808 box"},
        {"mp4_unknown_first_box_then_glbl_1gb.mp4", "glbl 1073741808 box"},
        {"aiff_name_size_cut_by_the_end.aiff", "NAME 1090519040"},
        // The probe takes these for MP4: their first four bytes are an "ftyp" box's size.
        {"ebml_magic_then_ftyp_440mb.mp4", "ftyp 440786851 box"},
        {"riff_size_reads_as_ftyp.wav", "ftyp 1380533830 box"},
        {"id3_then_ebml_magic_then_ftyp_440mb.mp4", "ftyp 440786851 box"},
        {"station.mp3", "none"},
        {"station.ogg", "none"},
        {"station.aac", "none"},
        {"rate_2hz_head.wav", "none"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Seed);
        const std::string Bytes = tarvik_test::ReadFile(Seeds + C.Seed);
        ASSERT_FALSE(Bytes.empty());
        EXPECT_EQ(Described(FindInStream(Bytes)), C.Expected);
    }
    // The bound itself is carried; a byte more is not, even where the bytes follow, and a chunk
    // the demuxer reads through counts as one it takes in.
    const std::string Format = Chunk("fmt ", 16, std::string(16, '\0'));
    for (const char* Id : {"LIST", "JUNK"}) {
        SCOPED_TRACE(Id);
        const std::string Head = "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + Format;
        EXPECT_EQ(Described(FindInStream(Head + Chunk(Id, Bound, "INFO" + Whole("INAM", "A title")))), "none");
        EXPECT_EQ(Described(FindInStream(Head + Chunk(Id, Bound + 1, "INFO"))),
                  std::string(Id) + " " + std::to_string(Bound + 1));
        EXPECT_EQ(Described(Find(Head + Chunk(Id, Bound + 1, "INFO"))),
                  std::string(Id) == "LIST" ? "LIST " + std::to_string(Bound + 1) : "none")
            << "a file is weighed against what it holds";
    }
    // The samples end a stream's header, whatever they claim; what follows is never asked for.
    EXPECT_EQ(Described(FindInStream("RIFF" + Le32(0xFFFFFFFF) + "WAVE" + Format + Chunk("data", 0xFFFFFFFF, "") +
                                     Chunk("LIST", 0x7FFFFFF0, "INFO"))),
              "none");
}

// Files as ffmpeg writes them, tags, pictures and all, pass as streams, whole or cut anywhere.
TEST(media_chunks, RealFilesPassAsStreams)
{
    TempDir Dir("tarvik-media-chunks-streams");
    const std::string Cover = Dir / "cover.png";
    if (!MakeWithFfmpeg("-f lavfi -i testsrc=s=320x240 -frames:v 1 '" + Cover + "'"))
        GTEST_SKIP() << "ffmpeg cannot make the files here";
    const std::string Tone = "-f lavfi -i sine=d=1 ";
    const std::string WithCover = "-i '" + Cover + "' -map 0:a -map 1:v -c:v png -disposition:v attached_pic ";
    struct Case
    {
        const char* Name;
        std::string Args;
    };
    const Case Cases[] = {
        {"tone.mp3", Tone + WithCover + "-id3v2_version 3"},
        {"tone24.mp3", Tone + WithCover + "-id3v2_version 4"},
        {"tone.flac", Tone + WithCover},
        {"tone.mka", Tone + "-c:a flac"},
        {"tone.m4a", Tone + "-c:a aac"},
        {"tone.ogg", Tone + "-c:a libvorbis"},
        {"tone.wav", Tone},
        {"tone.aiff", Tone},
        {"clip.avi", "-f lavfi -i testsrc2=s=64x48:r=10:d=1 " + Tone + "-c:v mjpeg -c:a pcm_s16le"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / C.Name;
        ASSERT_TRUE(MakeWithFfmpeg(C.Args + " -metadata title=Tone -metadata artist=Someone '" + Path + "'"));
        const std::string Bytes = tarvik_test::ReadFile(Path);
        ASSERT_GT(Bytes.size(), 1000u);
        for (const std::size_t Cut : {Bytes.size(), Bytes.size() / 2, std::size_t(64), std::size_t(11)})
            EXPECT_EQ(Described(FindInStream(Bytes.substr(0, Cut))), "none") << Cut << " bytes";
    }
}

// A Matroska stream's blocks are claims too, met after the header as the bytes pass: the bytes
// stop short of the last byte of a block's size that claims too much, however they arrive,
// and a real stream passes whole; where the elements are lost, the next top-level one is found.
TEST(media_chunks, AMatroskaStreamsBlocksAreFollowedAsTheyPass)
{
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/radio_stream_fuzz/");
    const std::string Block = tarvik_test::ReadFile(Seeds + "mkv_block_256mb.mkv");
    ASSERT_FALSE(Block.empty());
    EXPECT_EQ(Described(FindInStream(Block)), "none") << "the header claims nothing";
    const std::size_t BlockSize = Block.find(std::string("\xA3\x01\x00\x00\x00\x0F\xFF\xFF\xF0", 9)) + 8;
    ASSERT_LT(BlockSize, Block.size());
    // Lost after the tracks (an ID that is no number), found again at the cluster.
    const std::size_t Cluster = Block.find("\x1F\x43\xB6\x75");
    const std::string Lost = Block.substr(0, Cluster) + std::string("\x00\x00\x42", 3) + Block.substr(Cluster);

    const auto BlockSizeIn = [](const std::string& Bytes) {
        return Bytes.find(std::string("\xA3\x01\x00\x00\x00\x0F\xFF\xFF\xF0", 9)) + 8;
    };
    const std::string Past = tarvik_test::ReadFile(Seeds + "mkv_past_its_track_then_block_256mb.mkv");
    // The demuxer finds a cluster again inside the codec ID it read before it lost the track.
    const std::string InCodecId = tarvik_test::ReadFile(Seeds + "mkv_cluster_in_a_codec_id_block_256mb.mkv");
    ASSERT_EQ(InCodecId.size(), 107u);
    const std::string Stray = tarvik_test::ReadFile(Seeds + "mkv_stray_before_the_segment_then_block_256mb.mkv");
    ASSERT_LT(BlockSizeIn(Past), Past.size());
    ASSERT_LT(BlockSizeIn(Stray), Stray.size());

    TempDir Dir("tarvik-media-chunks-follow");
    const std::string Real = Dir / "tone.mka";
    ASSERT_TRUE(MakeWithFfmpeg("-f lavfi -i sine=d=2 -c:a flac -live 1 '" + Real + "'"));
    const std::string RealBytes = tarvik_test::ReadFile(Real);

    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::size_t Passed; // the bytes that pass
        const char* Found;
    };
    const Case Cases[] = {
        {"a block of 256 MB", Block, BlockSize, "? 268435440 element"},
        {"the same after lost elements", Lost, BlockSize + 3, "? 268435440 element"},
        {"behind an element that runs past its track", Past, BlockSizeIn(Past), "? 268435440 element"},
        {"behind a stray element before the segment", Stray, BlockSizeIn(Stray), "? 268435440 element"},
        {"in a cluster found inside a codec ID", InCodecId, BlockSizeIn(InCodecId), "? 268435440 element"},
        {"a real stream", RealBytes, RealBytes.size(), "none"},
    };
    for (const Case& C : Cases)
        for (const std::size_t Step : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Step) + " bytes at a time");
            mc::EbmlClaimFollower Follower;
            std::size_t Passed = 0;
            for (std::size_t At = 0; At < C.Bytes.size(); At += Step) {
                const std::size_t Count = std::min(Step, C.Bytes.size() - At);
                const std::size_t Allowed =
                    Follower.Pass(reinterpret_cast<const std::uint8_t*>(C.Bytes.data()) + At, Count);
                Passed += Allowed;
                if (Allowed < Count)
                    break;
            }
            EXPECT_EQ(Passed, C.Passed);
            EXPECT_EQ(Described(Follower.Found), C.Found);
            EXPECT_EQ(Follower.Pass(reinterpret_cast<const std::uint8_t*>("x"), 1), C.Found == std::string("none") ? 1u : 0u);
        }
}

namespace {

// A Matroska file of one audio track whose first cluster holds Cluster (its elements after the
// cluster's ID), in a segment of unknown size.
std::string Matroska(const std::string& Cluster)
{
    const std::string Ebml = std::string("\x1A\x45\xDF\xA3\x8F\x42\x82\x88", 8) + "matroska" +
                             std::string("\x42\x87\x81\x04\x42\x85\x81\x02", 8);
    const std::string Unknown("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    const std::string Audio = std::string("\xB5\x84\x45\xFA\x00\x00\x9F\x81\x01\x62\x64\x81\x10", 13);
    const std::string Entry = std::string("\xD7\x81\x01\x83\x81\x02\x86\x8D", 8) + "A_PCM/INT/LIT" +
                              char(0xE1) + char(0x80 | Audio.size()) + Audio;
    const std::string Tracks = std::string("\x16\x54\xAE\x6B", 4) + char(0x80 | (Entry.size() + 2)) + char(0xAE) +
                               char(0x80 | Entry.size()) + Entry;
    return Ebml + std::string("\x18\x53\x80\x67", 4) + Unknown + Tracks + std::string("\x1F\x43\xB6\x75", 4) +
           Cluster;
}

// An EBML size of eight bytes.
std::string Size8(std::uint64_t Value)
{
    std::string Out(1, '\x01');
    for (int i = 6; i >= 0; --i)
        Out.push_back(char((Value >> (8 * i)) & 0xFF));
    return Out;
}

} // namespace

// A Matroska file's blocks are weighed against what the file holds: a block of frames (simple,
// or in a group), in a cluster of known or unknown size, laced or not, that claims far more
// than the file holds is found, as in the fuzz finds; one cut short by the end of the file (a
// download or recording stopped in its last frame) is not, nor is a block that fits.
TEST(media_chunks, AMatroskaFilesBlocksAreHeldByTheFile)
{
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/deck_file_decode_fuzz/");
    const std::string Found107 = tarvik_test::ReadFile(Seeds + "mkv_cluster_in_a_codec_id_block_256mb.mkv");
    ASSERT_EQ(Found107.size(), 107u);
    const std::string Unknown = Size8(0x00FFFFFFFFFFFFFF);
    const std::string Timecode("\xE7\x81\x00", 3);
    const std::string Frames = std::string("\x81\x00\x00\x80", 4) + std::string(64, '\0');
    const std::string Claim = Size8(0x0FFFFFF0);
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    };
    const Case Cases[] = {
        {"the 107-byte fuzz find", Found107, "? 268435440 element"},
        {"the same followed by 200 KB of zeros", Found107 + std::string(200000, '\0'), "? 268435440 element"},
        // An element skipped past the end of the file: the demuxer looks for a level-1 element
        // from where it started, and finds the tracks, then a cluster in their codec ID.
        {"a stray element before the segment running past the end",
         tarvik_test::ReadFile(Seeds + "mkv_stray_past_the_end_before_the_segment_block_256mb.mkv"),
         "? 268435440 element"},
        {"an element in the segment running past the end",
         tarvik_test::ReadFile(Seeds + "mkv_element_past_the_end_in_the_segment_block_256mb.mkv"),
         "? 268435440 element"},
        // Anything but the segment after the EBML header: the demuxer looks for a level-1
        // element from there, and finds the tracks and a cluster behind the segment's start.
        {"an unknown element where the segment should be",
         tarvik_test::ReadFile(Seeds + "mkv_unknown_before_the_segment_then_block_group_256mb.mkv"),
         "? 268435440 element"},
        // Skipped outside the segment to the very end: the demuxer's header finds no cluster.
        {"no segment before the end of the file",
         tarvik_test::ReadFile(Seeds + "mkv_no_segment_before_the_end_then_block_256mb.mkv"), "? 268435440 element"},

        {"a simple block in a cluster of unknown size", Matroska(Unknown + Timecode + '\xA3' + Claim + Frames),
         "? 268435440 element"},
        {"a simple block in a cluster of known size",
         Matroska(Size8(0x10000100) + Timecode + '\xA3' + Claim + Frames), "? 268435440 element"},
        {"a block in a group of unknown size",
         Matroska(Unknown + Timecode + '\xA0' + Unknown + '\xA1' + Claim + Frames), "? 268435440 element"},
        {"a block in a group of known size",
         Matroska(Size8(0x10000100) + Timecode + '\xA0' + Size8(0x0FFFFFFA) + '\xA1' + Claim + Frames),
         "? 268435440 element"},
        {"an EBML-laced block",
         Matroska(Unknown + Timecode + '\xA3' + Claim + std::string("\x81\x00\x00\x06\x01\xA0", 6) +
                  std::string(64, '\0')),
         "? 268435440 element"},
        {"a block behind a void element", Matroska(Unknown + Timecode + std::string("\xEC\x84\0\0\0\0", 6) + '\xA3' +
                                                   Claim + Frames),
         "? 268435440 element"},
        {"a block behind a master the demuxer skips in a cluster",
         Matroska(Size8(0x10000100) + Timecode + std::string("\xE8\x81\x00", 3) + '\xA3' + Claim + Frames),
         "? 268435440 element"},
        {"a block cut 1 MB short by the end of the file",
         Matroska(Unknown + Timecode + '\xA3' + Size8(1u << 20) + Frames), "none"},
        {"a block more than the slack beyond the end",
         Matroska(Unknown + Timecode + '\xA3' + Size8(mc::kBlockClaimSlack + 1024) + Frames),
         "? " + std::to_string(mc::kBlockClaimSlack + 1024) + " element"},
        {"blocks that fit", Matroska(Unknown + Timecode + '\xA3' + Size8(Frames.size()) + Frames + '\xA3' +
                                     Size8(Frames.size()) + Frames),
         "none"},
        {"a block that fits behind ID3 tags", Id3(3, Id3Frame(3, "TIT2", "\3A title"), 16) +
                                                  Matroska(Unknown + Timecode + '\xA3' + Size8(Frames.size()) + Frames),
         "none"},
        {"a block claiming 256 MB behind ID3 tags",
         Id3(3, Id3Frame(3, "TIT2", "\3A title"), 16) + Matroska(Unknown + Timecode + '\xA3' + Claim + Frames),
         "? 268435440 element"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Described(Find(C.Bytes)), C.Expected);
    }
    // From a path, as the video, the media bin and the wave editor read it.
    TempDir Dir("tarvik-media-chunks-mkv");
    const std::string Path = Dir / "claim.mkv";
    tarvik_test::WriteFile(Path, Found107);
    EXPECT_EQ(mc::RefusalForFile(Path), "claim.mkv claims more data than the file holds");
}

// Matroska and WebM files as ffmpeg writes them pass whole and cut anywhere, also in a frame.
TEST(media_chunks, RealMatroskaFilesPassWholeAndCutOff)
{
    TempDir Dir("tarvik-media-chunks-mkv-real");
    struct Case
    {
        const char* Name;
        std::string Args;
    };
    const Case Cases[] = {
        {"clip.mkv", "-f lavfi -i testsrc2=s=160x120:r=10:d=2 -f lavfi -i sine=d=2 -c:v mjpeg -c:a flac"},
        {"tone.mka", "-f lavfi -i sine=d=2 -c:a pcm_s16le"},
        {"live.mka", "-f lavfi -i sine=d=2 -c:a flac -live 1"},
        {"clip.webm", "-f lavfi -i testsrc2=s=160x120:r=10:d=1 -c:v libvpx -b:v 200k"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / C.Name;
        if (!MakeWithFfmpeg(C.Args + " -metadata title=Clip '" + Path + "'"))
            GTEST_SKIP() << "ffmpeg cannot make the files here";
        const std::string Bytes = tarvik_test::ReadFile(Path);
        ASSERT_GT(Bytes.size(), 1000u);
        EXPECT_EQ(Described(mc::FindOversizedChunkInFile(Path)), "none");
        for (const std::size_t Cut : {Bytes.size() - 1, Bytes.size() * 3 / 4, Bytes.size() / 2, std::size_t(200)})
            EXPECT_EQ(Described(Find(Bytes.substr(0, Cut))), "none") << Cut << " bytes";
    }
}
