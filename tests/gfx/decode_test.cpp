// Image decoding: which route a file takes, SVG sizing and alpha, error texts, row padding
// and the size limit, judged from the header of every format SDL_image allocates from it.
// Fixtures are written by the tests (PNG, BMP and gzip with stored deflate blocks, the other
// raster formats byte by byte, SVG as text) apart from a tiny JPEG and GIF in data/.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "build_paths.h"
#include "decode_bytes.h"
#include "gfx/image_decode.h"
#include "image_bytes.h"
#include "platform/sdl_compat.h"
#include "temp_dir.h"

namespace {

using gfx_test::Big32;
using tarvik_test::Gzip;
using tarvik_test::PngHeader;
using tarvik_test::PutLittle;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

struct Rgba
{
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

// ---- fixture writers -------------------------------------------------------------------

// An 8-bit RGBA PNG filled with one colour.
std::string Png(int Width, int Height, Rgba Fill)
{
    return tarvik_test::SolidPNG(Width, Height, Fill.R, Fill.G, Fill.B, Fill.A);
}

// A 24-bit BMP; its rows are padded to 4 bytes, so any width not a multiple of 4 pads.
// Pixel(X, Y) counts Y from the top.
template <typename PixelFn>
std::string Bmp24(int Width, int Height, PixelFn Pixel)
{
    std::vector<std::uint8_t> Pixels;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const Rgba P = Pixel(X, Y);
            Pixels.insert(Pixels.end(), {P.R, P.G, P.B, P.A});
        }
    return tarvik_test::EncodeBMP(Width, Height, Pixels);
}

std::string Svg(const std::string& RootAttributes, const std::string& Body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + RootAttributes + ">" + Body + "</svg>";
}

// A half-transparent pure red rectangle over the whole of a Width x Height document.
std::string HalfRedSvg(int Width, int Height)
{
    const std::string W = std::to_string(Width), H = std::to_string(Height);
    return Svg("width=\"" + W + "\" height=\"" + H + "\"",
               "<rect width=\"" + W + "\" height=\"" + H + "\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>");
}

std::string TestData(const std::string& Name)
{
    return std::string(tarvik_test::SourcePath("tests/gfx/data")) + "/" + Name;
}

// ---- decoding helpers ------------------------------------------------------------------

// Outputs pre-filled with values a decoder must visibly replace or keep.
struct Decoded
{
    bool Ok = false;
    std::vector<std::uint8_t> Pixels{7, 7, 7};
    int Width = -5;
    int Height = -6;
    std::string Error = "untouched";

    Rgba At(int X, int Y) const
    {
        const std::size_t Index = (static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + X) * 4;
        return {Pixels[Index], Pixels[Index + 1], Pixels[Index + 2], Pixels[Index + 3]};
    }
    bool OutputsUntouched() const
    {
        return Pixels == std::vector<std::uint8_t>{7, 7, 7} && Width == -5 && Height == -6;
    }
    bool OutputsEmptied() const { return Pixels.empty() && Width == 0 && Height == 0; }
};

Decoded FromFile(const std::string& Path)
{
    Decoded Result;
    Result.Ok = LoadImageRGBAFromFile(Path, Result.Pixels, Result.Width, Result.Height, &Result.Error);
    return Result;
}

Decoded FromMemory(const void* Bytes, std::size_t Count)
{
    Decoded Result;
    Result.Ok = LoadImageRGBAFromMemory(Bytes, Count, Result.Pixels, Result.Width, Result.Height, &Result.Error);
    return Result;
}

Decoded FromMemory(const std::string& Bytes)
{
    return FromMemory(Bytes.data(), Bytes.size());
}

void ExpectWellFormed(const Decoded& Image)
{
    ASSERT_TRUE(Image.Ok) << Image.Error;
    EXPECT_EQ(Image.Error, "untouched");
    ASSERT_GT(Image.Width, 0);
    ASSERT_GT(Image.Height, 0);
    EXPECT_EQ(Image.Pixels.size(), std::size_t(Image.Width) * std::size_t(Image.Height) * 4);
}

// Bytes written as FileName in Dir, and unless FileOnly also held in memory, are refused with
// Error before decoding: the outputs stay untouched, which they could not had SDL_image
// decoded (and allocated) first.
void ExpectRefusedBeforeDecoding(const TempDir& Dir, const std::string& FileName, const std::string& Bytes,
                                 bool FileOnly, const std::string& Error)
{
    WriteFile(Dir / FileName, Bytes);
    std::vector<Decoded> Results = {FromFile(Dir / FileName)};
    if (!FileOnly)
        Results.push_back(FromMemory(Bytes));
    for (const Decoded& Image : Results) {
        EXPECT_FALSE(Image.Ok);
        EXPECT_EQ(Image.Error, Error);
        EXPECT_TRUE(Image.OutputsUntouched());
    }
}

bool Near(std::uint8_t Value, int Expected)
{
    return std::abs(int(Value) - Expected) <= 1;
}

// ---- tests -----------------------------------------------------------------------------

// The last path component's extension, lowered, picks the route: the SVG rasteriser shrinks
// this document to 2048 x 512 with premultiplied red; SDL_image never does. A PNG in the
// same file decodes only on the raster route.
TEST(decode, RouteFollowsExtension)
{
    struct Case
    {
        const char* Name;
        bool Gzipped;
        bool Svg;
    };
    const Case Cases[] = {
        {"Icon.SVG", false, true},      {"logo.svgz", true, true},   {"shape.sVgZ", true, true},
        {"image.svg.gz", true, false},  {".svg", false, false},      {"noextension", false, false},
        {"icons.svg/picture", false, false},
    };
    const std::string Document = HalfRedSvg(4000, 1000);
    const std::string Picture = Png(2, 2, {10, 20, 30, 255});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TempDir Dir;
        const std::string Path = Dir / C.Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        WriteFile(Path, C.Gzipped ? Gzip(Document) : Document);
        const Decoded AsDocument = FromFile(Path);
        const bool Rasterised = AsDocument.Ok && AsDocument.Width == 2048 && AsDocument.Height == 512 &&
                                Near(AsDocument.At(0, 0).R, 128);
        EXPECT_EQ(Rasterised, C.Svg);

        WriteFile(Path, Picture);
        const Decoded AsPicture = FromFile(Path);
        EXPECT_EQ(AsPicture.Ok, !C.Svg) << AsPicture.Error;
        if (C.Svg) {
            EXPECT_TRUE(AsPicture.OutputsEmptied());
        }
    }
}

TEST(decode, SvgSizeFollowsDocument)
{
    struct Case
    {
        const char* What;
        std::string Root;
        int Width, Height;
    };
    const Case Cases[] = {
        {"wide, shrunk to 2048", "width=\"4000\" height=\"1000\"", 2048, 512},
        {"small, unchanged", "width=\"300\" height=\"200\"", 300, 200},
        {"thin side rounds to 0, clamped to 1", "width=\"1\" height=\"10000\"", 1, 2048},
        {"no size: viewBox", "viewBox=\"0 0 64 32\"", 64, 32},
        {"percent size: viewBox", "width=\"100%\" height=\"50%\" viewBox=\"0 0 10 40\"", 10, 40},
        {"neither size nor viewBox", "", 512, 512},
        {"empty viewBox: default", "viewBox=\"0 0 0 0\"", 512, 512},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Path = Dir / "doc.svg";
        WriteFile(Path, Svg(C.Root, "<circle cx=\"5\" cy=\"5\" r=\"5\" fill=\"blue\"/>"));
        const Decoded Image = FromFile(Path);
        ExpectWellFormed(Image);
        EXPECT_EQ(Image.Width, C.Width);
        EXPECT_EQ(Image.Height, C.Height);
    }
}

// SVG pixels are premultiplied as cairo renders them, raster pixels straight. A second
// colour with three distinct channels shows the byte order.
TEST(decode, HalfTransparentColoursKeepEachRoutesAlpha)
{
    TempDir Dir;
    WriteFile(Dir / "halves.svg",
              Svg("width=\"8\" height=\"8\"",
                  "<rect width=\"4\" height=\"8\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"
                  "<rect x=\"4\" width=\"4\" height=\"8\" fill=\"#4080c0\" fill-opacity=\"0.5\"/>"));
    const Decoded Vector = FromFile(Dir / "halves.svg");
    ExpectWellFormed(Vector);
    for (int Y : {0, 7}) {
        const Rgba Red = Vector.At(1, Y), Blue = Vector.At(6, Y);
        EXPECT_TRUE(Near(Red.R, 128) && Red.G == 0 && Red.B == 0 && Near(Red.A, 128))
            << int(Red.R) << "," << int(Red.G) << "," << int(Red.B) << "," << int(Red.A);
        EXPECT_TRUE(Near(Blue.R, 32) && Near(Blue.G, 64) && Near(Blue.B, 96) && Near(Blue.A, 128))
            << int(Blue.R) << "," << int(Blue.G) << "," << int(Blue.B) << "," << int(Blue.A);
    }

    for (const Rgba Colour : {Rgba{255, 0, 0, 128}, Rgba{64, 128, 192, 128}}) {
        const std::string Picture = Png(8, 8, Colour);
        WriteFile(Dir / "colour.png", Picture);
        for (const Decoded& Raster : {FromFile(Dir / "colour.png"), FromMemory(Picture)}) {
            ExpectWellFormed(Raster);
            const Rgba P = Raster.At(3, 5);
            EXPECT_EQ(P.R, Colour.R);
            EXPECT_EQ(P.G, Colour.G);
            EXPECT_EQ(P.B, Colour.B);
            EXPECT_EQ(P.A, Colour.A);
        }
    }
}

TEST(decode, FailuresSetOneErrorText)
{
    TempDir Dir;
    WriteFile(Dir / "garbage.bin", "this is not an image, only text");
    const std::string Garbage = "this is not an image, only text";
    static const std::uint8_t OneByte = 0;

    // A missing SVG: librsvg's message (or ours when it gives none); the outputs are emptied.
    const Decoded MissingSvg = FromFile(Dir / "missing.svg");
    EXPECT_FALSE(MissingSvg.Ok);
    EXPECT_FALSE(MissingSvg.Error.empty());
    EXPECT_NE(MissingSvg.Error, "untouched");
    EXPECT_TRUE(MissingSvg.OutputsEmptied());

    struct Case
    {
        const char* What;
        Decoded Image;
        std::string Error; // empty: SDL's own text
    };
    const Case Cases[] = {
        {"null bytes", FromMemory(nullptr, 16), "invalid image bytes"},
        {"zero length", FromMemory(&OneByte, 0), "invalid image bytes"},
        // Refused before any byte is read, so one real byte stands for 2^31.
        {"2^31 bytes", FromMemory(&OneByte, std::size_t(1) << 31), "image byte buffer too large"},
        {"text bytes", FromMemory(Garbage), ""},
        {"text file", FromFile(Dir / "garbage.bin"), ""},
        {"missing raster file", FromFile(Dir / "missing.png"), ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_FALSE(C.Image.Ok);
        EXPECT_TRUE(C.Image.OutputsUntouched());
        if (C.Error.empty()) {
            EXPECT_FALSE(C.Image.Error.empty());
            EXPECT_NE(C.Image.Error, "untouched");
        } else {
            EXPECT_EQ(C.Image.Error, C.Error);
        }
    }
    // The SDL text is the one SDL reports on this thread.
    const Decoded Text = FromMemory(Garbage);
    EXPECT_EQ(Text.Error, sdl_compat::LastError());

    // SDL_image fails this frameless GIF without a text; the earlier call's text must not
    // stand in for it, and the failure still says something.
    const std::string SilentGif = {
        'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, '\xf0', 0, 0, '\xff', '\xff', 0, 0, 0, 0, '!',
        '\xf9', 4, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 4, '\x84', '\x8f', 9, 5, 0, ';'};
    const Decoded Silent = FromMemory(SilentGif);
    EXPECT_FALSE(Silent.Ok);
    EXPECT_TRUE(Silent.OutputsUntouched());
    EXPECT_FALSE(Silent.Error.empty());
    EXPECT_NE(Silent.Error, Text.Error);

    // Without an error sink the calls still fail cleanly.
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    EXPECT_FALSE(LoadImageRGBAFromMemory(Garbage.data(), Garbage.size(), Pixels, Width, Height, nullptr));
    EXPECT_FALSE(LoadImageRGBAFromFile(Dir / "missing.svg", Pixels, Width, Height, nullptr));
}

// A 3-pixel-wide 24-bit BMP pads each stored row from 9 to 12 bytes; the buffer holds
// exactly the pixels, top row first.
TEST(decode, RowPaddingIsDropped)
{
    const auto Pixel = [](int X, int Y) { return Rgba{std::uint8_t(10 + X), std::uint8_t(100 + Y), 7, 255}; };
    const std::string Bytes = Bmp24(3, 2, Pixel);
    TempDir Dir;
    WriteFile(Dir / "padded.bmp", Bytes);
    for (const Decoded& Image : {FromFile(Dir / "padded.bmp"), FromMemory(Bytes)}) {
        ExpectWellFormed(Image);
        ASSERT_EQ(Image.Width, 3);
        ASSERT_EQ(Image.Height, 2);
        ASSERT_EQ(Image.Pixels.size(), 24u);
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 3; ++X) {
                const Rgba Got = Image.At(X, Y), Want = Pixel(X, Y);
                EXPECT_EQ(Got.R, Want.R) << X << "," << Y;
                EXPECT_EQ(Got.G, Want.G) << X << "," << Y;
                EXPECT_EQ(Got.B, Want.B) << X << "," << Y;
                EXPECT_EQ(Got.A, 255) << X << "," << Y;
            }
    }
}

// A JPEG with an extra segment before its frame header and the frame's width rewritten;
// the header walk has to step over the segment to find the size.
std::string JpegWithWidth(std::uint16_t Width)
{
    std::string Bytes = ReadFile(TestData("tiny.jpg"));
    const std::string Comment = std::string("\xFF\xFE\x00\x10", 4) + std::string(14, 'c');
    Bytes = Bytes.substr(0, 2) + Comment + Bytes.substr(2);
    for (std::size_t Index = 2; Index + 9 < Bytes.size(); ++Index)
        if (Bytes[Index] == '\xFF' && (Bytes[Index + 1] == '\xC0' || Bytes[Index + 1] == '\xC2')) {
            Bytes[Index + 7] = static_cast<char>(Width >> 8);
            Bytes[Index + 8] = static_cast<char>(Width & 0xFF);
            return Bytes;
        }
    ADD_FAILURE() << "tiny.jpg has no frame header";
    return Bytes;
}

// Sides above 16384 are refused; PNG, JPEG, BMP and GIF (like the other header-checked
// formats below) from their headers, before any decoding, so a header promising 20000 x 20000 fails on the size and not on the missing
// data, and a 40-byte GIF cannot make SDL_image fill a 1.4 GB frame.
// A GIF frame within the side limit but far larger than its bytes could encode (LZW codes
// of at least 3 bits, each at most 4096 pixels) is refused as damaged before SDL_image
// allocates it: 11308 x 11308 in a few dozen bytes. Read from memory and from a file.
TEST(decode, GifFrameLargerThanItsDataIsDamaged)
{
    std::string Bytes = ReadFile(TestData("tiny.gif"));
    Bytes.replace(0x20, 4, "\x2C\x2C\x2C\x2C");
    TempDir Dir;
    WriteFile(Dir / "short.gif", Bytes);
    for (const Decoded& Image : {FromMemory(Bytes), FromFile(Dir / "short.gif")}) {
        EXPECT_FALSE(Image.Ok);
        EXPECT_EQ(Image.Error, "image damaged");
        EXPECT_TRUE(Image.OutputsUntouched());
    }
}

// SDL_image passes over a frame whose LZW code size is above 12 and allocates the next one
// it finds, so each descriptor is judged, not only the first. The crafted files: a 4 x 4
// frame with code size 255, then a 15104 x 11308 frame with (next to) no data behind it;
// 35 bytes ending at the second code size, and 40 bytes with a sub-block and the trailer;
// SDL_image passes over a frame 0 rows high alike.
// A good frame after a passed-over one still decodes; a small frame placed past the side
// limit on the canvas is too large.
TEST(decode, EveryGifFrameIsJudged)
{
    const auto Descriptor = [](std::uint16_t Left, std::uint16_t Top, std::uint16_t Width, std::uint16_t Height) {
        std::string Out = ",";
        for (const std::uint16_t Value : {Left, Top, Width, Height}) {
            Out += char(Value & 0xFF);
            Out += char(Value >> 8);
        }
        return Out + '\0'; // no local colour table, not interlaced
    };
    const std::string Screen("GIF89a\x04\x00\x04\x00\x00\x00\x00", 13);
    const std::string Skipped = Descriptor(0, 0, 4, 4) + '\xFF';
    const std::string Huge = Descriptor(0, 0, 15104, 11308);
    const std::string Short35 = Screen + Skipped + Huge + '\x02';
    const std::string Short40 = Screen + Skipped + Huge + std::string("\x02\x02\x44\x01\x00;", 6);
    // A frame without pixels is passed over the same way; its code size is a valid one.
    const std::string AfterEmpty = Screen + Descriptor(0, 0, 4, 0) + '\x02' + Huge + '\x02';
    ASSERT_EQ(Short35.size(), 35u);
    ASSERT_EQ(Short40.size(), 40u);
    const std::string Tiny = ReadFile(TestData("tiny.gif")); // colour table ends at 0x13
    const std::string GoodAfterSkipped = Tiny.substr(0, 0x13) + Skipped + Tiny.substr(0x13);
    std::string FarPlaced = Tiny;
    FarPlaced.replace(0x1C, 2, "\xFF\x3F", 2); // left 16383, 4 wide: ends past 16384
    TempDir Dir;

    struct Case
    {
        const char* What;
        std::string Bytes;
        const char* Error; // null: decodes as 4 x 4
    };
    const Case Cases[] = {
        {"35-byte second frame", Short35, "image damaged"},
        {"40-byte second frame", Short40, "image damaged"},
        {"second frame after one 0 rows high", AfterEmpty, "image damaged"},
        {"good frame after a passed-over one", GoodAfterSkipped, nullptr},
        {"frame placed past the side limit", FarPlaced, "image too large"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        WriteFile(Dir / "crafted.gif", C.Bytes);
        for (const Decoded& Image : {FromMemory(C.Bytes), FromFile(Dir / "crafted.gif")}) {
            if (!C.Error) {
                ExpectWellFormed(Image);
                EXPECT_EQ(Image.Width, 4);
                EXPECT_EQ(Image.Height, 4);
                continue;
            }
            EXPECT_FALSE(Image.Ok);
            EXPECT_EQ(Image.Error, C.Error);
            EXPECT_TRUE(Image.OutputsUntouched());
        }
    }
}

TEST(decode, SizeLimitRefusesTooLargeImages)
{
    const std::string Wide = Png(70000, 1, {1, 2, 3, 4});
    const std::string HeaderOnly = PngHeader(20000, 20000);
    const std::string WideJpeg = JpegWithWidth(20000);
    const std::string WideBmp = Bmp24(20000, 1, [](int, int) { return Rgba{}; });
    std::string TallBmp = Bmp24(1, 1, [](int, int) { return Rgba{}; });
    TallBmp.replace(22, 4, std::string("\xE0\xB1\xFF\xFF", 4)); // height -20000: top-down rows
    const std::string WideGifScreen = std::string("GIF89a\x20\x4E\x01\x00\x00\x00\x00;", 14);
    std::string HugeGifFrame = ReadFile(TestData("tiny.gif")); // 4 x 4, frame after an extension
    HugeGifFrame.replace(0x20, 4, "\x92\x92\x92\x92");          // frame 37522 x 37522
    // SDL_image skips stray bytes between blocks, so the header walk must too.
    const std::string StrayBytesGif = HugeGifFrame.substr(0, 0x13) + std::string(3, '\0') + HugeGifFrame.substr(0x13);
    TempDir Dir;
    WriteFile(Dir / "wide.png", Wide);
    WriteFile(Dir / "header.png", HeaderOnly);
    WriteFile(Dir / "wide.jpg", WideJpeg);

    struct Case
    {
        const char* What;
        Decoded Image;
        bool Untouched; // refused before decoding, else on the decoded surface
    };
    const Case Cases[] = {
        {"70000 x 1 PNG file", FromFile(Dir / "wide.png"), true},
        {"70000 x 1 PNG bytes", FromMemory(Wide), true},
        {"20000 x 20000 PNG header file", FromFile(Dir / "header.png"), true},
        {"20000 x 20000 PNG header bytes", FromMemory(HeaderOnly), true},
        {"20000 wide JPEG file", FromFile(Dir / "wide.jpg"), true},
        {"20000 wide JPEG bytes", FromMemory(WideJpeg), true},
        {"20000 x 1 BMP bytes", FromMemory(WideBmp), true},
        {"1 x -20000 BMP header bytes", FromMemory(TallBmp), true},
        {"20000 x 1 GIF screen bytes", FromMemory(WideGifScreen), true},
        {"37522 x 37522 GIF frame bytes", FromMemory(HugeGifFrame), true},
        {"GIF frame after stray bytes", FromMemory(StrayBytesGif), true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_FALSE(C.Image.Ok);
        EXPECT_EQ(C.Image.Error, "image too large");
        EXPECT_TRUE(C.Untouched ? C.Image.OutputsUntouched() : C.Image.OutputsEmptied());
    }

    const std::string Widest = Png(16384, 1, {9, 8, 7, 6});
    WriteFile(Dir / "widest.png", Widest);
    for (const Decoded& Image : {FromFile(Dir / "widest.png"), FromMemory(Widest)}) {
        ExpectWellFormed(Image);
        EXPECT_EQ(Image.Width, 16384);
        EXPECT_EQ(Image.Height, 1);
        const Rgba Last = Image.At(16383, 0);
        EXPECT_EQ(Last.R, 9);
        EXPECT_EQ(Last.A, 6);
    }
    // The unpatched files, walked the same way, still decode at their real sizes.
    const Decoded Jpeg = FromMemory(JpegWithWidth(5));
    ExpectWellFormed(Jpeg);
    EXPECT_EQ(Jpeg.Width, 5);
    EXPECT_EQ(Jpeg.Height, 3);
    const Decoded Gif = FromFile(TestData("tiny.gif"));
    ExpectWellFormed(Gif);
    EXPECT_EQ(Gif.Width, 4);
    EXPECT_EQ(Gif.Height, 4);
}

// ---- header-checked formats ------------------------------------------------------------

// The fixtures below are the smallest files SDL_image takes for each format; "Side" names
// what they declare, so one builder serves both the valid and the oversized case.

std::string Big16(std::uint32_t Value)
{
    return {char(Value >> 8), char(Value)};
}

std::string Little(std::uint32_t Value, int Bytes)
{
    std::string Out;
    PutLittle(Out, Value, Bytes);
    return Out;
}

// 24-bit run-length PCX, sides max - min + 1; every byte is written as a run of one.
std::string Pcx(int XMin, int XMax, int Height, Rgba Fill)
{
    const int Width = XMax - XMin + 1;
    const int RowBytes = Width > 0 ? (Width + 1) & ~1 : 2;
    std::string Out = {10, 5, 1, 8};
    Out += Little(static_cast<std::uint16_t>(XMin), 2) + Little(0, 2);
    Out += Little(static_cast<std::uint16_t>(XMax), 2) + Little(static_cast<std::uint32_t>(Height - 1), 2);
    Out += Little(72, 2) + Little(72, 2) + std::string(48, '\0') + '\0' + char(3);
    Out += Little(static_cast<std::uint32_t>(RowBytes), 2) + Little(1, 2);
    Out.resize(128, '\0');
    if (Width > 64)
        return Out;
    for (int Y = 0; Y < Height; ++Y)
        for (const std::uint8_t Channel : {Fill.R, Fill.G, Fill.B})
            for (int X = 0; X < RowBytes; ++X)
                Out += {char(0xC1), char(Channel)};
    return Out;
}

std::string Qoi(std::uint32_t Width, std::uint32_t Height, Rgba Fill)
{
    std::string Out = "qoif" + Big32(Width) + Big32(Height) + std::string("\x04\x00", 2);
    if (std::uint64_t(Width) * Height > 64)
        return Out;
    for (std::uint32_t Index = 0; Index < Width * Height; ++Index)
        Out += {char(0xFF), char(Fill.R), char(Fill.G), char(Fill.B), char(Fill.A)}; // QOI_OP_RGBA
    return Out + std::string(7, '\0') + '\x01';
}

// Uncompressed 24-bit TGA, rows from the top.
std::string Tga(std::uint32_t Width, std::uint32_t Height, Rgba Fill)
{
    std::string Out = {0, 0, 2};
    Out += std::string(9, '\0') + Little(Width, 2) + Little(Height, 2) + char(24) + char(0x20);
    if (Width * Height <= 64)
        for (std::uint32_t Index = 0; Index < Width * Height; ++Index)
            Out += {char(Fill.B), char(Fill.G), char(Fill.R)};
    return Out;
}

// Uncompressed RGB TIFF with one strip; Little picks "II" or "MM". The width is a SHORT and
// the height a LONG, the two types writers use.
std::string Tiff(bool LittleEndian, std::uint32_t Width, std::uint32_t Height, Rgba Fill)
{
    const auto U16 = [&](std::uint32_t V) { return LittleEndian ? Little(V, 2) : Big16(V); };
    const auto U32 = [&](std::uint32_t V) { return LittleEndian ? Little(V, 4) : Big32(V); };
    struct Entry
    {
        std::uint16_t Tag, Type;
        std::uint32_t Count, Value;
    };
    const std::uint32_t Entries = 10, Directory = 8, Extra = Directory + 2 + Entries * 12 + 4;
    const std::uint32_t Pixels = Extra + 6, PixelBytes = Width * Height * 3;
    const Entry Table[Entries] = {
        {256, 3, 1, Width},   {257, 4, 1, Height},        {258, 3, 3, Extra},   {259, 3, 1, 1},
        {262, 3, 1, 2},       {273, 4, 1, Pixels},        {277, 3, 1, 3},       {278, 4, 1, Height},
        {279, 4, 1, PixelBytes}, {284, 3, 1, 1},
    };
    std::string Out = LittleEndian ? "II*" + std::string(1, '\0') : "MM" + std::string(1, '\0') + "*";
    Out += U32(Directory) + U16(Entries);
    for (const Entry& E : Table) {
        Out += U16(E.Tag) + U16(E.Type) + U32(E.Count);
        Out += E.Type == 3 && E.Count == 1 ? U16(E.Value) + U16(0) : U32(E.Value);
    }
    Out += U32(0) + U16(8) + U16(8) + U16(8);
    if (Width * Height <= 64)
        for (std::uint32_t Index = 0; Index < Width * Height; ++Index)
            Out += {char(Fill.R), char(Fill.G), char(Fill.B)};
    return Out;
}

// A one-layer RGB XCF; the layer (RGBA, uncompressed, visible) may declare other sides than
// the canvas.
std::string Xcf(std::uint32_t Width, std::uint32_t Height, std::uint32_t LayerWidth, std::uint32_t LayerHeight,
                Rgba Fill)
{
    std::string Out = std::string("gimp xcf file", 14) + Big32(Width) + Big32(Height) + Big32(0);
    Out += Big32(17) + Big32(1) + '\0'; // PROP_COMPRESSION: none
    Out += Big32(0) + Big32(0);         // PROP_END
    const std::uint32_t Layer = static_cast<std::uint32_t>(Out.size()) + 12;
    Out += Big32(Layer) + Big32(0) + Big32(0); // layers, channels
    const std::string Name = Big32(2) + std::string("L", 2);
    // Sides and type, the name, PROP_VISIBLE and PROP_END, then the hierarchy and mask offsets.
    const std::uint32_t Hierarchy = Layer + 12 + static_cast<std::uint32_t>(Name.size()) + 12 + 8 + 8;
    Out += Big32(LayerWidth) + Big32(LayerHeight) + Big32(1) + Name;
    Out += Big32(8) + Big32(4) + Big32(1); // PROP_VISIBLE
    Out += Big32(0) + Big32(0);
    Out += Big32(Hierarchy) + Big32(0);
    const std::uint32_t Level = Hierarchy + 20;
    Out += Big32(LayerWidth) + Big32(LayerHeight) + Big32(4) + Big32(Level) + Big32(0);
    const std::uint32_t Tile = Level + 16;
    Out += Big32(LayerWidth) + Big32(LayerHeight) + Big32(Tile) + Big32(0);
    if (std::uint64_t(LayerWidth) * LayerHeight <= 64)
        for (std::uint32_t Index = 0; Index < LayerWidth * LayerHeight; ++Index)
            Out += {char(Fill.R), char(Fill.G), char(Fill.B), char(Fill.A)};
    return Out;
}

// An 8-bit chunky ("PBM ") IFF picture of colour 1, after an odd-sized annotation chunk that
// the walk must pad; each row holds eight planes' worth of 16-pixel words.
std::string Lbm(std::uint32_t Width, std::uint32_t Height, Rgba Fill)
{
    std::string Chunks = "ANNO" + Big32(3) + "abc" + '\0';
    Chunks += "BMHD" + Big32(20) + Big16(Width) + Big16(Height) + Big32(0) + char(8) + std::string(3, '\0') +
              Big16(0) + char(1) + char(1) + Big16(Width) + Big16(Height);
    Chunks += "CMAP" + Big32(6) + std::string(3, '\0') + char(Fill.R) + char(Fill.G) + char(Fill.B);
    const std::uint32_t RowBytes = (Width + 15) / 16 * 2 * 8;
    const std::string Body = Width * Height <= 64 ? std::string(std::size_t(RowBytes) * Height, '\x01') : "";
    Chunks += "BODY" + Big32(static_cast<std::uint32_t>(Body.size())) + Body;
    return "FORM" + Big32(static_cast<std::uint32_t>(Chunks.size()) + 4) + "PBM " + Chunks;
}

std::string Xpm(const std::string& Values, int Width, int Height, Rgba Fill)
{
    char Colour[8];
    std::snprintf(Colour, sizeof Colour, "%02X%02X%02X", Fill.R, Fill.G, Fill.B);
    std::string Out = "/* XPM */\nstatic char *image[] = {\n/* columns rows colours chars */\n\"" + Values +
                      "\",\n\"a c #" + Colour + "\",\n";
    for (int Y = 0; Y < Height; ++Y)
        Out += "\"" + std::string(std::size_t(Width), 'a') + "\",\n";
    return Out + "};\n";
}

// XV thumbnail: 8-bit 3-3-2 pixels.
std::string Xv(const std::string& Sides, std::size_t Pixels, std::uint8_t Colour)
{
    return "P7 332\r\n#XVVERSION:Version 2.28\n#END_OF_COMMENTS\n" + Sides + " 255\n" +
           std::string(Pixels, char(Colour));
}

// ICO (Type 1) or CUR (Type 2) with one 32-bit BGRA entry; the info header's height counts
// the colour and mask rows together.
std::string Ico(int Type, std::uint32_t Width, std::uint32_t Height, Rgba Fill)
{
    std::string Info = Little(40, 4) + Little(Width, 4) + Little(Height * 2, 4) + Little(1, 2) + Little(32, 2);
    Info += std::string(24, '\0');
    if (Width * Height <= 64) {
        for (std::uint32_t Index = 0; Index < Width * Height; ++Index)
            Info += {char(Fill.B), char(Fill.G), char(Fill.R), char(Fill.A)};
        Info += std::string(std::size_t((Width + 31) / 32 * 4) * Height, '\0'); // AND mask
    }
    std::string Out = Little(0, 2) + Little(static_cast<std::uint32_t>(Type), 2) + Little(1, 2);
    Out += {char(Width), char(Height), 0, 0};
    Out += Little(1, 2) + Little(32, 2) + Little(static_cast<std::uint32_t>(Info.size()), 4) + Little(22, 4);
    return Out + Info;
}

// Extended WebP (VP8X) declaring only its canvas, sides stored minus one.
std::string WebpCanvas(std::uint32_t Width, std::uint32_t Height)
{
    const std::string Chunk = "VP8X" + Little(10, 4) + std::string(4, '\0') + Little(Width - 1, 3) + Little(Height - 1, 3);
    return "RIFF" + Little(static_cast<std::uint32_t>(Chunk.size()) + 4, 4) + "WEBP" + Chunk;
}

// Every format SDL_image allocates from its header is refused from that header, read from
// memory and from a file alike: a refused call leaves the outputs untouched, which it could
// not if SDL_image had decoded (and allocated) first. A small file of each format still
// decodes to its size and colour.
TEST(decode, HeadersOfEveryFormatAreJudgedBeforeDecoding)
{
    const Rgba Red{200, 30, 40, 255};
    const int Big = 20000; // above the 16384 limit
    struct Case
    {
        const char* What;
        const char* FileName;
        std::string Bytes;
        bool FileOnly = false; // TGA is recognised by its name alone
    };
    const Case Oversized[] = {
        {"PCX 20000 wide", "big.pcx", Pcx(0, Big - 1, 1, Red)},
        {"PCX from a negative Xmin", "neg.pcx", Pcx(-Big, 0, 1, Red)},
        {"PCX to an Xmax past 32767", "far.pcx", Pcx(0, 2 * Big - 1, 1, Red)},
        {"PPM with a comment", "big.ppm", "P6\n# made by hand\n20000 20000\n255\n"},
        {"ASCII PBM 1 x 20000", "big.pbm", "P1 1\t20000\n1\n"},
        {"PGM with a 12-digit width", "wide.pgm", "P5\n123456789012 1\n255\n"},
        {"QOI 20000 x 19999", "big.qoi", Qoi(Big, Big - 1, Red)},
        {"TGA 20000 x 20000, upper-case name", "big.TGA", Tga(Big, Big, Red), true},
        {"TIFF II, width 20000", "big.tif", Tiff(true, Big, 1, Red)},
        {"TIFF MM, height 20000", "big.tiff", Tiff(false, 1, Big, Red)},
        {"XCF canvas 20000 x 1", "big.xcf", Xcf(Big, 1, 1, 1, Red)},
        {"XCF layer 1 x 20000 on a small canvas", "layer.xcf", Xcf(1, 1, 1, Big, Red)},
        {"ILBM BMHD after an odd chunk", "big.iff", Lbm(Big, 2, Red)},
        {"XPM 20000 x 20000", "big.xpm", Xpm("20000 20000 1 1", 0, 0, Red)},
        {"XV thumbnail 20000 x 20000", "big.xv", Xv("20000 20000", 0, 0)},
        {"ICO entry 20000 x 20000", "big.ico", Ico(1, Big, Big, Red)},
        {"CUR entry 1 x 20000", "big.cur", Ico(2, 1, Big, Red)},
        {"WebP canvas 20000 x 20000", "big.webp", WebpCanvas(Big, Big)},
    };
    TempDir Dir;
    for (const Case& C : Oversized) {
        SCOPED_TRACE(C.What);
        ExpectRefusedBeforeDecoding(Dir, C.FileName, C.Bytes, C.FileOnly, "image too large");
    }

    // 2 x 2 red, lossless, as ImageMagick writes it.
    const std::string SmallWebp("RIFF\x1c\0\0\0WEBPVP8L\x0f\0\0\0\x2f\x01\x40\0\0\x07\x10\xfd\x8f\xfe\x07\x22\xa2\xff\x01\0",
                                36);
    struct Valid
    {
        const char* What;
        const char* FileName;
        std::string Bytes;
        int Width, Height;
        Rgba Colour; // A 0: only the size is compared
        bool FileOnly = false;
    };
    const Valid Small[] = {
        {"PCX", "small.pcx", Pcx(0, 2, 2, Red), 3, 2, Red},
        {"PPM", "small.ppm", "P6\n# c\n2 1\n255\n" + std::string("\xC8\x1E\x28\xC8\x1E\x28", 6), 2, 1, Red},
        {"ASCII PGM", "small.pgm", "P2 1 2 255 200 200\n", 1, 2, {200, 200, 200, 255}},
        {"QOI", "small.qoi", Qoi(2, 3, Red), 2, 3, Red},
        {"TGA", "small.tga", Tga(3, 2, Red), 3, 2, Red, true},
        {"TIFF II", "small.tif", Tiff(true, 2, 2, Red), 2, 2, Red},
        {"TIFF MM", "small.tiff", Tiff(false, 3, 1, Red), 3, 1, Red},
        {"XCF", "small.xcf", Xcf(2, 2, 2, 2, Red), 2, 2, {}},
        // SDL_image widens IFF pictures to whole 16-pixel words.
        {"ILBM", "small.iff", Lbm(2, 2, Red), 16, 2, Red},
        {"XPM", "small.xpm", Xpm("3 2 1 1", 3, 2, Red), 3, 2, Red},
        {"XV", "small.xv", Xv("2 2", 4, 0xE0), 2, 2, {}},
        {"ICO", "small.ico", Ico(1, 2, 2, Red), 2, 2, Red},
        {"CUR", "small.cur", Ico(2, 2, 2, Red), 2, 2, Red},
        {"WebP", "small.webp", SmallWebp, 2, 2, {255, 0, 0, 255}},
    };
    for (const Valid& V : Small) {
        SCOPED_TRACE(V.What);
        WriteFile(Dir / V.FileName, V.Bytes);
        std::vector<Decoded> Results = {FromFile(Dir / V.FileName)};
        if (!V.FileOnly)
            Results.push_back(FromMemory(V.Bytes));
        for (const Decoded& Image : Results) {
            ExpectWellFormed(Image);
            EXPECT_EQ(Image.Width, V.Width);
            EXPECT_EQ(Image.Height, V.Height);
            if (V.Colour.A == 0 || !Image.Ok)
                continue;
            const Rgba P = Image.At(V.Width - 1, V.Height - 1);
            EXPECT_TRUE(Near(P.R, V.Colour.R) && Near(P.G, V.Colour.G) && Near(P.B, V.Colour.B) &&
                        Near(P.A, V.Colour.A))
                << int(P.R) << "," << int(P.G) << "," << int(P.B) << "," << int(P.A);
        }
    }
}

} // namespace

// ---- headers weighed against the bytes held --------------------------------------------

namespace {

// A lone lossless WebP bitstream (VP8L): sides minus one in 14 bits each after its signature.
std::string WebpLossless(std::uint32_t Width, std::uint32_t Height)
{
    const std::string Chunk = "VP8L" + Little(13, 4) + '\x2F' + Little((Width - 1) | ((Height - 1) << 14), 4) +
                              std::string(8, '\0') + '\0';
    return "RIFF" + Little(static_cast<std::uint32_t>(Chunk.size()) + 4, 4) + "WEBP" + Chunk;
}

// A lone lossy WebP bitstream (VP8): a key frame's tag, start code, then 14-bit sides.
std::string WebpLossy(std::uint32_t Width, std::uint32_t Height)
{
    const std::string Chunk = "VP8 " + Little(18, 4) + std::string("\x50\x02\x00\x9D\x01\x2A", 6) + Little(Width, 2) +
                              Little(Height, 2) + std::string(8, '\0');
    return "RIFF" + Little(static_cast<std::uint32_t>(Chunk.size()) + 4, 4) + "WEBP" + Chunk;
}

// tiny.jpg with its frame header's sides rewritten and the scan cut 40 bytes after SOS.
std::string JpegClaiming(std::uint16_t Width, std::uint16_t Height)
{
    std::string Bytes = ReadFile(TestData("tiny.jpg"));
    std::size_t Frame = Bytes.find("\xFF\xC0");
    if (Frame == std::string::npos)
        Frame = Bytes.find("\xFF\xC2");
    const std::size_t Scan = Bytes.find("\xFF\xDA");
    if (Frame == std::string::npos || Scan == std::string::npos) {
        ADD_FAILURE() << "tiny.jpg has no frame header or scan";
        return Bytes;
    }
    Bytes.replace(Frame + 5, 4, Big16(Height) + Big16(Width));
    return Bytes.substr(0, std::min(Bytes.size(), Scan + 40));
}

// An 8-bit RGB PNG whose pixel (X, Y) is (X, Y, X ^ Y) in their low bytes, its rows deflated
// one at a time, so neither the picture nor its raw rows are ever held whole.
std::string PatternPng(std::uint32_t Width, std::uint32_t Height)
{
    std::string Png = std::string("\x89PNG\r\n\x1A\n", 8);
    tarvik_test::PutPngChunk(Png, "IHDR", Big32(Width) + Big32(Height) + std::string("\x08\x02\x00\x00\x00", 5));
    z_stream Stream{};
    deflateInit(&Stream, 1);
    std::string Row(std::size_t(Width) * 3 + 1, '\0'), Idat;
    std::vector<unsigned char> Out(1 << 16);
    const auto Drain = [&](int Flush) {
        do {
            Stream.next_out = Out.data();
            Stream.avail_out = static_cast<uInt>(Out.size());
            deflate(&Stream, Flush);
            Idat.append(reinterpret_cast<const char*>(Out.data()), Out.size() - Stream.avail_out);
        } while (Stream.avail_out == 0);
    };
    for (std::uint32_t Y = 0; Y < Height; ++Y) {
        for (std::uint32_t X = 0; X < Width; ++X) {
            Row[1 + X * 3] = char(X);
            Row[2 + X * 3] = char(Y);
            Row[3 + X * 3] = char(X ^ Y);
        }
        Stream.next_in = reinterpret_cast<unsigned char*>(Row.data());
        Stream.avail_in = static_cast<uInt>(Row.size());
        Drain(Z_NO_FLUSH);
    }
    Drain(Z_FINISH);
    deflateEnd(&Stream);
    tarvik_test::PutPngChunk(Png, "IDAT", Idat);
    tarvik_test::PutPngChunk(Png, "IEND", "");
    return Png;
}

std::string ClaimMessage(std::uint32_t Width, std::uint32_t Height, std::size_t Bytes)
{
    return "image header claims " + std::to_string(Width) + " × " + std::to_string(Height) + " pixels but holds " +
           std::to_string(Bytes) + " bytes";
}

} // namespace

// Beyond 8K UHD a header may claim no more than 1024 pixels for each byte the file or the
// buffer holds. A header of every raster format claiming 16384 x 16384 (a side within the
// limit) in under 1 KB (20 KB for a JPEG's many segments) is refused on both routes with
// what it claims and holds, and the outputs stay untouched: SDL_image never allocated the
// gigabytes it asks for. Just past 8K UHD counts too; TGA is read only from a file named .tga.
TEST(decode, HeadersClaimingMoreThanTheirBytesHoldAreRefused)
{
    const std::uint32_t Side = 16384;
    std::string Png = PngHeader(Side, Side);
    tarvik_test::PutPngChunk(Png, "IDAT", tarvik_test::StoredDeflate(std::string(64, '\0')));
    tarvik_test::PutPngChunk(Png, "IEND", "");
    std::string Bmp = Bmp24(1, 1, [](int, int) { return Rgba{}; });
    Bmp.replace(18, 8, Little(Side, 4) + Little(Side, 4));
    std::string GifScreen = ReadFile(TestData("tiny.gif")); // a 4 x 4 frame on a huge screen
    GifScreen.replace(6, 4, Little(Side, 2) + Little(Side, 2));
    // The decoder reads every segment before the frame, however many; so must the header walk.
    std::string Commented = JpegClaiming(Side, Side);
    for (int Index = 0; Index < 5000; ++Index)
        Commented.insert(2, std::string("\xFF\xFE\x00\x02", 4));
    const Rgba Red{200, 30, 40, 255};
    struct Case
    {
        const char* What;
        const char* FileName;
        std::string Bytes;
        std::uint32_t Width = Side, Height = Side;
        bool FileOnly = false;
    };
    const Case Cases[] = {
        {"PNG", "huge.png", Png},
        {"PNG just past 8K UHD", "taller.png", PngHeader(8192, 4609), 8192, 4609},
        {"JPEG", "huge.jpg", JpegClaiming(Side, Side)},
        {"JPEG after 5000 comments", "comments.jpg", Commented},
        {"BMP", "huge.bmp", Bmp},
        {"GIF screen", "huge.gif", GifScreen},
        {"TGA", "huge.tga", Tga(Side, Side, Red), Side, Side, true},
        {"PPM", "huge.ppm", "P6\n16384 16384\n255\n" + std::string(16, '\0')},
        {"ASCII PBM", "huge.pbm", "P1 16384 16384\n0 1 0 1\n"},
        {"QOI", "huge.qoi", Qoi(Side, Side, Red) + std::string(7, '\0') + '\x01'},
        {"WebP canvas", "huge.webp", WebpCanvas(Side, Side)},
        {"WebP lossless", "lossless.webp", WebpLossless(Side, Side)},
        {"WebP lossy (14-bit sides)", "lossy.webp", WebpLossy(Side - 1, Side - 1), Side - 1, Side - 1},
        {"TIFF II", "huge.tif", Tiff(true, Side, Side, Red)},
        {"TIFF MM", "huge.tiff", Tiff(false, Side, Side, Red)},
        {"PCX", "huge.pcx", Pcx(0, Side - 1, Side, Red)},
        {"XCF canvas", "huge.xcf", Xcf(Side, Side, 1, 1, Red)},
        {"ILBM", "huge.iff", Lbm(Side, Side, Red)},
        {"XV thumbnail", "huge.xv", Xv("16384 16384", 16, 0)},
        {"ICO", "huge.ico", Ico(1, Side, Side, Red)},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_LT(C.Bytes.size(), 64u * 1024u); // 16384 x 16384 needs 256 KiB
        ExpectRefusedBeforeDecoding(Dir, C.FileName, C.Bytes, C.FileOnly,
                                    ClaimMessage(C.Width, C.Height, C.Bytes.size()));
    }
}

// Real pictures up to the limit still decode on both routes: an 8192 x 8192 PNG (a few MB,
// far above the 64 KiB its size needs) and a 16384 x 1 strip, every sampled pixel as written.
// The same 8192 x 8192 file cut below 64 KiB claims more than it holds.
TEST(decode, RealPicturesUpToTheLimitDecode)
{
    const std::string Square = PatternPng(8192, 8192);
    ASSERT_GT(Square.size(), 64u * 1024u);
    const std::string Strip = PatternPng(16384, 1);
    TempDir Dir;
    WriteFile(Dir / "square.png", Square);
    WriteFile(Dir / "strip.png", Strip);
    struct Case
    {
        const char* What;
        std::function<Decoded()> Decode;
        int Width, Height;
    };
    const Case Cases[] = {
        {"8192 x 8192 file", [&] { return FromFile(Dir / "square.png"); }, 8192, 8192},
        {"8192 x 8192 bytes", [&] { return FromMemory(Square); }, 8192, 8192},
        {"16384 x 1 file", [&] { return FromFile(Dir / "strip.png"); }, 16384, 1},
        {"16384 x 1 bytes", [&] { return FromMemory(Strip); }, 16384, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const Decoded Image = C.Decode(); // one picture held at a time
        ExpectWellFormed(Image);
        ASSERT_EQ(Image.Width, C.Width);
        ASSERT_EQ(Image.Height, C.Height);
        for (const int Y : {0, 1, 255, 4097, C.Height - 1})
            for (const int X : {0, 3, 1000, 8191, C.Width - 1}) {
                if (Y >= C.Height || X >= C.Width)
                    continue;
                const Rgba P = Image.At(X, Y);
                EXPECT_TRUE(P.R == std::uint8_t(X) && P.G == std::uint8_t(Y) && P.B == std::uint8_t(X ^ Y) &&
                            P.A == 255)
                    << "at " << X << "," << Y << ": " << int(P.R) << "," << int(P.G) << "," << int(P.B) << ","
                    << int(P.A);
            }
    }

    ExpectRefusedBeforeDecoding(Dir, "cut.png", Square.substr(0, 60000), false, ClaimMessage(8192, 8192, 60000));
}
