// The bound of one SVG draw: documents of a few kilobytes that expand to billions of shapes
// (<use> of <use>), full-canvas shapes by the hundred thousand, or gzip that inflates to
// tens of megabytes are refused with a reason on the .svg and the .svgz route alike, and a
// refused file is not drawn again until it changes. Real documents (Debian's icon themes, a
// blur, a modest <use> tree) still decode to the pixels librsvg draws in this process.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include "gfx/image_decode.h"
#include "image_bytes.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

const std::string kTooLong = "SVG takes too long to draw";
const std::string kTooLarge = "SVG takes too much memory to draw";

struct BoundDecoded
{
    bool Ok = false;
    std::vector<std::uint8_t> Pixels{7, 7, 7};
    int Width = -5, Height = -6;
    std::string Error;
};

// Gzip at the best compression, as a .svgz writer makes it (a bomb needs real deflate).
std::string Deflated(const std::string& Raw)
{
    z_stream Stream{};
    if (deflateInit2(&Stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string Out(deflateBound(&Stream, Raw.size()), '\0');
    Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Raw.data()));
    Stream.avail_in = static_cast<uInt>(Raw.size());
    Stream.next_out = reinterpret_cast<Bytef*>(Out.data());
    Stream.avail_out = static_cast<uInt>(Out.size());
    deflate(&Stream, Z_FINISH);
    Out.resize(Stream.total_out);
    deflateEnd(&Stream);
    return Out;
}

BoundDecoded BoundFromFile(const std::string& Path)
{
    BoundDecoded Result;
    Result.Ok = LoadImageRGBAFromFile(Path, Result.Pixels, Result.Width, Result.Height, &Result.Error);
    return Result;
}

// Levels nested <g>, each <use>-ing the one below FanOut times: FanOut^(Levels-1) squares.
std::string UseChain(int Levels, int FanOut)
{
    std::string Text = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"64\" height=\"64\"><defs><g id=\"l0\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>";
    for (int Level = 1; Level < Levels; ++Level) {
        Text += "<g id=\"l" + std::to_string(Level) + "\">";
        for (int Use = 0; Use < FanOut; ++Use)
            Text += "<use xlink:href=\"#l" + std::to_string(Level - 1) + "\"/>";
        Text += "</g>";
    }
    return Text + "</defs><use xlink:href=\"#l" + std::to_string(Levels - 1) + "\"/></svg>\n";
}

std::string Repeated(const std::string& Text, int Times)
{
    std::string Out;
    for (int Index = 0; Index < Times; ++Index)
        Out += Text;
    return Out;
}

// In-process pixels of librsvg for Path, as the decoder's child draws them (RGBA, premultiplied).
std::vector<std::uint8_t> LibrsvgPixels(const std::string& Path, int Width, int Height)
{
    std::vector<std::uint8_t> Out;
    GError* Error = nullptr;
    RsvgHandle* Handle = rsvg_handle_new_from_file(Path.c_str(), &Error);
    g_clear_error(&Error);
    if (!Handle)
        return Out;
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* Context = cairo_create(Surface);
    const RsvgRectangle Viewport{0.0, 0.0, double(Width), double(Height)};
    const bool Drawn = rsvg_handle_render_document(Handle, Context, &Viewport, &Error);
    g_clear_error(&Error);
    cairo_destroy(Context);
    cairo_surface_flush(Surface);
    if (Drawn) {
        const unsigned char* Row = cairo_image_surface_get_data(Surface);
        const int Stride = cairo_image_surface_get_stride(Surface);
        for (int Y = 0; Y < Height; ++Y, Row += Stride)
            for (int X = 0; X < Width; ++X) {
                std::uint32_t Pixel;
                std::memcpy(&Pixel, Row + X * 4, 4);
                Out.insert(Out.end(), {std::uint8_t(Pixel >> 16), std::uint8_t(Pixel >> 8), std::uint8_t(Pixel),
                                       std::uint8_t(Pixel >> 24)});
            }
    }
    cairo_surface_destroy(Surface);
    g_object_unref(Handle);
    return Out;
}

} // namespace

// Each document is refused by the bound (its time, or its memory for the rectangles' tree)
// as .svg and gzipped as .svgz, the outputs emptied;
// the same bytes in memory are refused at once as SVG outside an SVG file.
TEST(decode, SvgDrawsPastTheBoundAreRefused)
{
    struct Case
    {
        const char* What;
        std::string Text;
    };
    const std::string Shape = "<rect x=\"10\" y=\"10\" width=\"2000\" height=\"2000\" fill-opacity=\"0.5\"/>";
    const Case Cases[] = {
        {"<use> chain of 11 levels of 10", UseChain(11, 10)},
        {"<use> chain of 7 levels of 20", UseChain(7, 20)},
        {"<use> chain of 30 levels of 2", UseChain(30, 2)},
        {"100000 full-canvas rectangles",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\">" + Repeated(Shape, 100000) +
             "</svg>\n"},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        WriteFile(Dir / "doc.svg", C.Text);
        WriteFile(Dir / "doc.svgz", Deflated(C.Text));
        for (const char* Name : {"doc.svg", "doc.svgz"}) {
            SCOPED_TRACE(Name);
            const BoundDecoded Image = BoundFromFile(Dir / Name);
            EXPECT_FALSE(Image.Ok);
            EXPECT_TRUE(Image.Error == kTooLong || Image.Error == kTooLarge) << Image.Error;
            EXPECT_TRUE(Image.Pixels.empty() && Image.Width == 0 && Image.Height == 0);
        }
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        std::string Error;
        EXPECT_FALSE(LoadImageRGBAFromMemory(C.Text.data(), C.Text.size(), Pixels, Width, Height, &Error));
        EXPECT_EQ(Error, "SVG images are decoded only from .svg and .svgz files");
    }
}

// Gzip inflating to 100 MB of comment, a blur over a huge filter area, a chain of patterns:
// each is drawn or refused with a reason, never held past the bound.
TEST(decode, SvgBombsAreDrawnOrRefusedWithAReason)
{
    const std::string Open = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    std::string Patterns = Open + "width=\"2048\" height=\"2048\"><defs><pattern id=\"p0\" width=\"2\" height=\"2\" "
                                  "patternUnits=\"userSpaceOnUse\"><rect width=\"1\" height=\"1\"/></pattern>";
    for (int Level = 1; Level < 12; ++Level)
        Patterns += "<pattern id=\"p" + std::to_string(Level) +
                    "\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\"><rect width=\"3\" height=\"3\" "
                    "fill=\"url(#p" + std::to_string(Level - 1) + ")\"/></pattern>";
    Patterns += "</defs><rect width=\"2048\" height=\"2048\" fill=\"url(#p11)\"/></svg>\n";
    std::string Filters = Open + "width=\"2048\" height=\"2048\"><filter id=\"f\" x=\"-10\" y=\"-10\" width=\"20\" "
                                 "height=\"20\">";
    for (int Pass = 0; Pass < 40; ++Pass)
        Filters += "<feGaussianBlur stdDeviation=\"" + std::to_string(50 + Pass) +
                   "\"/><feMorphology operator=\"dilate\" radius=\"50\"/>";
    Filters += "</filter><circle cx=\"1024\" cy=\"1024\" r=\"900\" filter=\"url(#f)\"/></svg>\n";
    struct Case
    {
        const char* What;
        std::string Bytes;
        const char* Name;
    };
    const Case Cases[] = {
        {"gzip inflating to 100 MB", Deflated(Open + "width=\"8\" height=\"8\"><!--" + std::string(100 << 20, ' ') + "--></svg>"),
         "bomb.svgz"},
        {"blur of 2000 behind a byte order mark",
         "\xEF\xBB\xBF" + Open + "width=\"2048\" height=\"2048\"><filter id=\"f\"><feGaussianBlur stdDeviation=\"2000\"/>"
                                 "</filter><rect width=\"2048\" height=\"2048\" filter=\"url(#f)\"/></svg>\n",
         "blur.svg"},
        {"nested patterns", Patterns, "patterns.svg"},
        {"40 blur and dilate passes over a huge area", Filters, "filters.svg"},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        WriteFile(Dir / C.Name, C.Bytes);
        const BoundDecoded Image = BoundFromFile(Dir / C.Name);
        if (Image.Ok) {
            EXPECT_TRUE(Image.Width >= 1 && Image.Height >= 1 && Image.Width <= kMaxSvgSide && Image.Height <= kMaxSvgSide);
            EXPECT_EQ(Image.Pixels.size(), std::size_t(Image.Width) * std::size_t(Image.Height) * 4);
        } else {
            EXPECT_FALSE(Image.Error.empty());
            EXPECT_TRUE(Image.Pixels.empty() && Image.Width == 0 && Image.Height == 0);
        }
    }
}

// A refused file answers again without a draw, and once it changes it is drawn anew.
TEST(decode, RefusedSvgIsRememberedUntilItChanges)
{
    TempDir Dir;
    const std::string Path = Dir / "chain.svg";
    WriteFile(Path, UseChain(11, 10));
    EXPECT_EQ(BoundFromFile(Path).Error, kTooLong);
    EXPECT_EQ(BoundFromFile(Path).Error, kTooLong);

    WriteFile(Path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\"><rect width=\"4\" "
                    "height=\"2\" fill=\"#00ff00\"/></svg>");
    const BoundDecoded Image = BoundFromFile(Path);
    ASSERT_TRUE(Image.Ok) << Image.Error;
    ASSERT_EQ(Image.Width, 4);
    ASSERT_EQ(Image.Height, 2);
    EXPECT_EQ(Image.Pixels[1], 255);
    EXPECT_EQ(Image.Pixels[3], 255);
}

// Real documents decode as before, as .svg and gzipped as .svgz: Debian's icons (the first of
// each theme's scalable folders), a blur, a byte order mark, leading white space and a <use>
// tree of a thousand squares, each to exactly what librsvg draws. The in-process draws come
// last: the decoder's children must not inherit librsvg's thread pool from this process.
TEST(decode, RealSvgsStillDecodeToTheSamePixels)
{
    TempDir Dir;
    std::vector<std::string> Sources;
    const std::string Open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">";
    WriteFile(Dir / "blur.svg", Open + "<filter id=\"f\"><feGaussianBlur stdDeviation=\"3\"/></filter><circle cx=\"32\" "
                                       "cy=\"24\" r=\"16\" fill=\"#3060c0\" filter=\"url(#f)\"/></svg>");
    WriteFile(Dir / "bom.svg", "\xEF\xBB\xBF" + Open + "<rect width=\"30\" height=\"40\" fill=\"#f08020\"/></svg>");
    WriteFile(Dir / "space.svg", "\n \t \n" + Open +
                                     "<circle cx=\"20\" cy=\"20\" r=\"12\" fill=\"#20a040\" fill-opacity=\"0.6\"/></svg>");
    WriteFile(Dir / "uses.svg", UseChain(4, 10));
    for (const char* Name : {"blur.svg", "bom.svg", "space.svg", "uses.svg"})
        Sources.push_back(Dir / Name);
    for (const char* Folder : {"/usr/share/icons/Adwaita/scalable", "/usr/share/icons/hicolor/scalable"}) {
        std::error_code Ignored;
        std::vector<std::string> Found;
        for (fs::recursive_directory_iterator It(Folder, Ignored), End; It != End; It.increment(Ignored))
            if (It->is_regular_file(Ignored) && It->path().extension() == ".svg")
                Found.push_back(It->path());
        std::sort(Found.begin(), Found.end());
        Found.resize(std::min<std::size_t>(Found.size(), 12));
        Sources.insert(Sources.end(), Found.begin(), Found.end());
    }

    struct Result
    {
        std::string Path;
        BoundDecoded Plain, Zipped;
    };
    std::vector<Result> Results;
    for (std::size_t Index = 0; Index < Sources.size(); ++Index) {
        const std::string Zipped = Dir / ("z" + std::to_string(Index) + ".svgz");
        WriteFile(Zipped, Deflated(tarvik_test::ReadFile(Sources[Index])));
        Results.push_back({Sources[Index], BoundFromFile(Sources[Index]), BoundFromFile(Zipped)});
    }
    for (const Result& R : Results) {
        SCOPED_TRACE(R.Path);
        ASSERT_TRUE(R.Plain.Ok) << R.Plain.Error;
        ASSERT_TRUE(R.Zipped.Ok) << R.Zipped.Error;
        EXPECT_EQ(R.Zipped.Width, R.Plain.Width);
        EXPECT_EQ(R.Zipped.Height, R.Plain.Height);
        EXPECT_TRUE(R.Zipped.Pixels == R.Plain.Pixels);
        const std::vector<std::uint8_t> Expected = LibrsvgPixels(R.Path, R.Plain.Width, R.Plain.Height);
        EXPECT_TRUE(Expected == R.Plain.Pixels);
        EXPECT_TRUE(std::any_of(R.Plain.Pixels.begin(), R.Plain.Pixels.end(), [](std::uint8_t B) { return B != 0; }));
    }
}
