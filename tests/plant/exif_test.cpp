// Capture dates of photos: fixtures made with exiftool agree with exiftool's reading, and
// hand-built files show the bounds: offsets near the end, non-digit dates, files that are
// not regular, and EXIF placed past the read limit.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "plant/photo_metadata.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

const std::string kExif = std::string(tarvik_test::SourcePath("tests/plant/fixtures/exif")) + "/";

std::string Exiftool(const std::string& Path, const char* Tag)
{
    return tarvik_test::ShellOutput("exiftool -s3 -d %Y-%m-%d -" + std::string(Tag) + " '" + Path + "' 2>/dev/null");
}

TEST(exif, FixturesAgreeWithExiftool)
{
    struct Case
    {
        const char* File;
        const char* Date;
        bool bExiftoolAgrees;
    };
    const Case Cases[] = {
        {"both_II.jpg", "2021-06-15", true},
        {"both_MM.jpg", "2021-06-15", true},
        {"modify_only.jpg", "2022-01-01", true},
        {"none.jpg", "", true},
        {"order_IM.jpg", "", true},
        {"xmp_first.jpg", "2021-06-15", true},
        {"scan_first.jpg", "", true},
        {"red.png", "", true},
        {"short.bin", "", true},
        // exiftool reads a dashed date too; only the EXIF form counts here, so the file's date wins.
        {"dashed.jpg", "2022-01-01", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        const std::string Path = kExif + C.File;
        EXPECT_EQ(ReadPhotoCaptureDate(Path), C.Date);
        if (C.bExiftoolAgrees) {
            std::string Theirs = Exiftool(Path, "DateTimeOriginal");
            if (Theirs.empty())
                Theirs = Exiftool(Path, "ModifyDate");
            EXPECT_EQ(Theirs, C.Date);
        }
    }
    EXPECT_EQ(ReadPhotoCaptureDate(kExif + "missing.jpg"), "");
}

// A JPEG with one little-endian EXIF segment built by hand: IFD0 holds Entries, and Tail
// follows the directory (values that entries point at).
struct Entry
{
    std::uint16_t Tag, Type;
    std::uint32_t Count, Value;
};

void Put16(std::string& B, std::uint32_t V)
{
    B += char(V & 0xFF);
    B += char((V >> 8) & 0xFF);
}
void Put32(std::string& B, std::uint32_t V)
{
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

std::string Tiff(const std::vector<Entry>& Entries, const std::string& Tail)
{
    std::string T = "II";
    Put16(T, 42);
    Put32(T, 8);
    Put16(T, std::uint32_t(Entries.size()));
    for (const Entry& E : Entries) {
        Put16(T, E.Tag);
        Put16(T, E.Type);
        Put32(T, E.Count);
        Put32(T, E.Value);
    }
    Put32(T, 0);
    return T + Tail;
}

std::string Jpeg(const std::string& TiffData, const std::string& Before = "")
{
    const std::string Payload = std::string("Exif\0\0", 6) + TiffData;
    std::string B = "\xFF\xD8" + Before + "\xFF\xE1";
    B += char((Payload.size() + 2) >> 8);
    B += char((Payload.size() + 2) & 0xFF);
    return B + Payload + "\xFF\xD9";
}

// Offset of the tail within the TIFF data for a directory of N entries.
std::uint32_t TailAt(size_t N) { return std::uint32_t(8 + 2 + 12 * N + 4); }

TEST(exif, DatesMustHaveDigitsAndLieInsideTheFile)
{
    TempDir Dir;
    struct Case
    {
        const char* Name;
        std::string Bytes;
        const char* Date;
    };
    const std::string Good = "2020:02:03 04:05:06";
    const Case Cases[] = {
        {"plain", Jpeg(Tiff({{0x0132, 2, 20, TailAt(1)}}, Good + std::string(1, '\0'))), "2020-02-03"},
        {"letter in the month", Jpeg(Tiff({{0x0132, 2, 20, TailAt(1)}}, "2021:0X:15 00:00:00")), ""},
        {"zero bytes in the date", Jpeg(Tiff({{0x0132, 2, 20, TailAt(1)}}, std::string("2021:\0\0:15 00:00:00", 19))), ""},
        // A bad first entry is passed over for a later good one.
        {"later entry", Jpeg(Tiff({{0x0132, 2, 20, TailAt(2)}, {0x0132, 2, 20, TailAt(2) + 20}},
                                  "2021-06-15 10:00:00" + std::string(1, '\0') + Good)),
         "2020-02-03"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / "photo.jpg";
        WriteFile(Path, C.Bytes);
        EXPECT_EQ(ReadPhotoCaptureDate(Path), C.Date);
    }

    // A value offset 5 bytes before the end of the file is skipped.
    std::string Near = Jpeg(Tiff({{0x0132, 2, 20, 0}}, Good));
    const std::uint32_t TiffStart = 2 + 4 + 6;
    const std::uint32_t Offset = std::uint32_t(Near.size() - 5 - TiffStart);
    Near.replace(TiffStart + 10 + 8, 4, std::string{char(Offset), char(Offset >> 8), char(Offset >> 16), char(Offset >> 24)});
    WriteFile(Dir / "near.jpg", Near);
    EXPECT_EQ(ReadPhotoCaptureDate(Dir / "near.jpg"), "");
}

TEST(exif, OnlyTheStartOfRegularFilesIsRead)
{
    TempDir Dir;
    const std::string Fifo = Dir / "fifo.jpg";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadPhotoCaptureDate(Fifo), "");
    EXPECT_EQ(ReadPhotoCaptureDate("/dev/zero"), "");
    EXPECT_EQ(ReadPhotoCaptureDate(Dir.Path()), "");

    // The EXIF segment behind 300 KiB of other application segments lies past the limit.
    const std::string Real = ReadFile(kExif + "both_II.jpg");
    std::string Padding;
    for (int Segment = 0; Segment < 5; ++Segment)
        Padding += "\xFF\xE2\xFF\xFF" + std::string(0xFFFD, 'p');
    ASSERT_GT(Padding.size(), 300u * 1024);
    WriteFile(Dir / "late.jpg", Real.substr(0, 2) + Padding + Real.substr(2));
    EXPECT_EQ(ReadPhotoCaptureDate(Dir / "late.jpg"), "");
    // The same padding of 192 KiB still finds it.
    WriteFile(Dir / "early.jpg", Real.substr(0, 2) + Padding.substr(0, 3 * (0xFFFD + 4)) + Real.substr(2));
    EXPECT_EQ(ReadPhotoCaptureDate(Dir / "early.jpg"), "2021-06-15");
}

} // namespace
