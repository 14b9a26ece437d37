// Image decoding: which route a file takes, SVG sizing and alpha, error texts, row padding
// and the size limit. Fixtures are written by the tests (PNG, BMP and gzip with stored
// deflate blocks, SVG as text) apart from a tiny JPEG and GIF in data/.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image_decode.h"
#include "platform/sdl_compat.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

struct Rgba
{
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

// ---- fixture writers -------------------------------------------------------------------

void PutBig32(std::string& Out, std::uint32_t Value)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(static_cast<char>(Value >> Shift));
}

void PutLittle(std::string& Out, std::uint32_t Value, int Bytes)
{
    for (int Index = 0; Index < Bytes; ++Index)
        Out.push_back(static_cast<char>(Value >> (8 * Index)));
}

std::uint32_t Crc32(const std::string& Bytes)
{
    std::uint32_t Crc = 0xFFFFFFFFu;
    for (unsigned char Byte : Bytes) {
        Crc ^= Byte;
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    return ~Crc;
}

// Deflate with stored (uncompressed) blocks only: valid for every inflater, no zlib needed.
std::string StoredDeflate(const std::string& Raw)
{
    std::string Out;
    std::size_t Offset = 0;
    do {
        const std::size_t Length = std::min<std::size_t>(Raw.size() - Offset, 65535);
        const bool Last = Offset + Length == Raw.size();
        Out.push_back(Last ? 1 : 0);
        PutLittle(Out, static_cast<std::uint32_t>(Length), 2);
        PutLittle(Out, static_cast<std::uint32_t>(~Length & 0xFFFF), 2);
        Out.append(Raw, Offset, Length);
        Offset += Length;
    } while (Offset < Raw.size());
    return Out;
}

std::string Gzip(const std::string& Raw)
{
    std::string Out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    Out += StoredDeflate(Raw);
    PutLittle(Out, Crc32(Raw), 4);
    PutLittle(Out, static_cast<std::uint32_t>(Raw.size()), 4);
    return Out;
}

void PutPngChunk(std::string& Out, const char* Type, const std::string& Data)
{
    PutBig32(Out, static_cast<std::uint32_t>(Data.size()));
    const std::string Body = std::string(Type, 4) + Data;
    Out += Body;
    PutBig32(Out, Crc32(Body));
}

std::string PngHeader(std::uint32_t Width, std::uint32_t Height)
{
    std::string Out("\x89PNG\r\n\x1a\n", 8);
    std::string Ihdr;
    PutBig32(Ihdr, Width);
    PutBig32(Ihdr, Height);
    Ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    PutPngChunk(Out, "IHDR", Ihdr);
    return Out;
}

// An 8-bit RGBA PNG filled with one colour.
std::string Png(int Width, int Height, Rgba Fill)
{
    std::string Raw;
    Raw.reserve(static_cast<std::size_t>(Height) * (1 + static_cast<std::size_t>(Width) * 4));
    for (int Y = 0; Y < Height; ++Y) {
        Raw.push_back(0); // filter: none
        for (int X = 0; X < Width; ++X)
            Raw += {char(Fill.R), char(Fill.G), char(Fill.B), char(Fill.A)};
    }
    std::string Zlib("\x78\x01", 2);
    Zlib += StoredDeflate(Raw);
    std::uint32_t A = 1, B = 0;
    for (unsigned char Byte : Raw) {
        A = (A + Byte) % 65521;
        B = (B + A) % 65521;
    }
    PutBig32(Zlib, (B << 16) | A);
    std::string Out = PngHeader(static_cast<std::uint32_t>(Width), static_cast<std::uint32_t>(Height));
    PutPngChunk(Out, "IDAT", Zlib);
    PutPngChunk(Out, "IEND", "");
    return Out;
}

// A 24-bit BMP; its rows are padded to 4 bytes, so any width not a multiple of 4 pads.
// Pixel(X, Y) counts Y from the top.
template <typename PixelFn>
std::string Bmp24(int Width, int Height, PixelFn Pixel)
{
    const std::uint32_t RowBytes = (static_cast<std::uint32_t>(Width) * 3 + 3) & ~3u;
    const std::uint32_t ImageBytes = RowBytes * static_cast<std::uint32_t>(Height);
    std::string Out = "BM";
    PutLittle(Out, 54 + ImageBytes, 4);
    PutLittle(Out, 0, 4);
    PutLittle(Out, 54, 4);
    PutLittle(Out, 40, 4);
    PutLittle(Out, static_cast<std::uint32_t>(Width), 4);
    PutLittle(Out, static_cast<std::uint32_t>(Height), 4); // positive: bottom-up rows
    PutLittle(Out, 1, 2);
    PutLittle(Out, 24, 2);
    PutLittle(Out, 0, 4);
    PutLittle(Out, ImageBytes, 4);
    PutLittle(Out, 2835, 4);
    PutLittle(Out, 2835, 4);
    PutLittle(Out, 0, 4);
    PutLittle(Out, 0, 4);
    for (int Y = Height - 1; Y >= 0; --Y) {
        std::string Row;
        for (int X = 0; X < Width; ++X) {
            const Rgba P = Pixel(X, Y);
            Row += {char(P.B), char(P.G), char(P.R)};
        }
        Row.resize(RowBytes, '\0');
        Out += Row;
    }
    return Out;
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
    return std::string(TARVIK_GFX_TEST_DATA) + "/" + Name;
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

// Sides above 16384 are refused; PNG, JPEG, BMP and GIF from their headers, before any
// decoding, so a header promising 20000 x 20000 fails on the size and not on the missing
// data, and a 40-byte GIF cannot make SDL_image fill a 1.4 GB frame.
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
    // PNM has no header probe: SDL_image decodes it and the surface is refused.
    const std::string WidePnm = "P6\n20000 1\n255\n" + std::string(20000 * 3, '\x40');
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
        {"20000 x 1 PNM bytes", FromMemory(WidePnm), false},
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

} // namespace
