// GLSVG against librsvg: every opaque, fill-only, nonzero-rule icon of adwaita-icon-theme is
// drawn at 256 x 256 pixels by the widget (through the shell's renderer into a headless FBO)
// and by librsvg into a cairo surface; their coverage masks must agree (IoU >= 0.98).
#include <GL/gl.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "png_file.h"
#include "shell/gl_rend.h"
#include "svg_draw_env.h"
#include "svg_test_util.h"
#include "text_env.h"
#include "widgets/glsvg.h"
#include "widgets/glsvg_internal.h"

namespace {

constexpr int kSize = 256;

using svg_test::ReadFile;
using svg_test::ThemeFiles;

// Opaque, fill-only and nonzero: no even-odd rule, reference, clip path or mask in the text,
// no opacity below 1 written anywhere, no shape that the parser gives a stroke or a
// translucent fill; and, where the widget differs from SVG on purpose, a view box and no
// filled open subpath.
bool IsPlainFillIcon(const std::string& Text)
{
    for (const char* Word : {"evenodd", "<use", "clip-path", "clipPath", "mask"})
        if (Text.find(Word) != std::string::npos)
            return false;
    static const std::regex Opacity(R"~(opacity\s*[:=]\s*["']?\s*([-+0-9.eE]+))~");
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Opacity); It != std::sregex_iterator(); ++It)
        if (std::strtod((*It)[1].str().c_str(), nullptr) < 1.0)
            return false;
    // The widget fits a drawing without a view box as one unit square (it never reads the
    // root's width and height); librsvg scales by width and height. Not comparable.
    std::string ViewBox;
    if (!GLSVGInternal::ExtractAttribute(Text, "viewBox", ViewBox))
        return false;
    GLSVG Parsed;
    if (!GLSVGInternal::LoadDocument(Parsed, Text))
        return false;
    for (const GLSVG::Shape& Shape : Parsed.Shapes) {
        if (Shape.bHasStroke || (Shape.bHasFill && Shape.Fill.Alpha < 1.0f))
            return false;
        // SVG fills an open subpath as if closed; the widget never fills an open contour.
        for (const GLSVG::Contour& Contour : Shape.Contours)
            if (Shape.bHasFill && !Contour.bClosed && Contour.Points.size() >= 3)
                return false;
    }
    return true;
}

// librsvg's coverage: alpha at least one half; rows top to bottom. Empty when it fails.
std::vector<bool> LibrsvgMask(const std::string& Text)
{
    GError* Error = nullptr;
    RsvgHandle* Handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Text.data()), Text.size(), &Error);
    if (!Handle) {
        if (Error)
            g_error_free(Error);
        return {};
    }
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* Cairo = cairo_create(Surface);
    const RsvgRectangle Viewport{0.0, 0.0, double(kSize), double(kSize)};
    const bool bOk = rsvg_handle_render_document(Handle, Cairo, &Viewport, &Error);
    if (Error)
        g_error_free(Error);
    cairo_surface_flush(Surface);
    std::vector<bool> Mask;
    if (bOk) {
        const unsigned char* Data = cairo_image_surface_get_data(Surface);
        const int Stride = cairo_image_surface_get_stride(Surface);
        Mask.resize(std::size_t(kSize) * kSize);
        for (int Y = 0; Y < kSize; ++Y)
            for (int X = 0; X < kSize; ++X) {
                const auto Pixel = *reinterpret_cast<const std::uint32_t*>(Data + Y * Stride + X * 4);
                Mask[std::size_t(Y) * kSize + X] = (Pixel >> 24) >= 128;
            }
    }
    cairo_destroy(Cairo);
    cairo_surface_destroy(Surface);
    g_object_unref(Handle);
    return Mask;
}

TEST(oracle, ThemeIconsCoverWhatLibrsvgCovers)
{
    text_test::AssetsRoot Assets;
    tarvik_test::TempDir Dir;
    tarvik_test::HeadlessGL GL(3, 3, kSize, kSize);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    GLRend Renderer;
    ASSERT_TRUE(Renderer.Init());
    text_test::CoreScope Scope(&Renderer, kSize, kSize);
    // A backdrop colour no icon uses.
    const GLColor Backdrop(0.123f, 0.456f, 0.789f, 1.0f);
    const tarvik_test::RGBA8 BackdropPixel{31, 116, 201, 255};

    const std::vector<std::string> Files = ThemeFiles();
    ASSERT_GT(Files.size(), 100u) << "adwaita-icon-theme is not installed (scripts/install-deps.sh installs it)";
    std::size_t Compared = 0;
    double MinIoU = 1.0, SumIoU = 0.0, MinOthers = 1.0;
    std::string Worst;
    for (const std::string& Path : Files) {
        const std::string Text = ReadFile(Path);
        if (!IsPlainFillIcon(Text))
            continue;
        const std::vector<bool> Want = LibrsvgMask(Text);
        ASSERT_FALSE(Want.empty()) << "librsvg cannot draw " << Path;

        GLSVG Svg(1);
        Svg.Init();
        Svg.VisualScale = 1.0;
        Svg.BackdropColor = Backdrop;
        Svg.SetSVGPath(Path);
        ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
        ASSERT_TRUE(Renderer.beginFrame());
        Svg.Render(-1, 1, 1, -1, 0, 0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        Svg.Destroy();
        const std::vector<tarvik_test::RGBA8> Pixels = GL.ReadAll();

        std::size_t Both = 0, Either = 0;
        for (int Y = 0; Y < kSize; ++Y)
            for (int X = 0; X < kSize; ++X) {
                // FBO rows run bottom to top, cairo's top to bottom.
                const bool bOurs = !(Pixels[std::size_t(kSize - 1 - Y) * kSize + X] == BackdropPixel);
                const bool bTheirs = Want[std::size_t(Y) * kSize + X];
                Both += bOurs && bTheirs;
                Either += bOurs || bTheirs;
            }
        const double IoU = Either ? double(Both) / double(Either) : 1.0;
        // The spinner's spiral arms lie closer than a pixel at this size: the widget samples
        // pixel centres, librsvg's mask keeps pixels at least half covered, so they differ
        // on most of its edge pixels.
        const bool bHairline = Path.find("/process-working-symbolic.svg") != std::string::npos;
        EXPECT_GE(IoU, bHairline ? 0.9 : 0.98) << Path;
        // TARVIK_SVG_ORACLE_DUMP=<folder> writes each failing icon's masks there (red: ours
        // only, green: librsvg's only, yellow: both).
        if (IoU < 0.98 && std::getenv("TARVIK_SVG_ORACLE_DUMP")) {
            std::vector<tarvik_test::RGBA8> Diff(Pixels.size());
            for (int Y = 0; Y < kSize; ++Y)
                for (int X = 0; X < kSize; ++X) {
                    const std::size_t Row = std::size_t(kSize - 1 - Y) * kSize + X;
                    const bool bOurs = !(Pixels[Row] == BackdropPixel);
                    const bool bTheirs = Want[std::size_t(Y) * kSize + X];
                    Diff[Row] = {std::uint8_t(bOurs ? 255 : 0), std::uint8_t(bTheirs ? 255 : 0), 0, 255};
                }
            const std::string Name = Path.substr(Path.rfind('/') + 1);
            tarvik_test::WritePng(std::string(std::getenv("TARVIK_SVG_ORACLE_DUMP")) + "/" + Name + ".png", Diff, kSize, kSize);
        }
        ++Compared;
        SumIoU += IoU;
        if (IoU < MinIoU)
            MinIoU = IoU, Worst = Path;
        if (!bHairline)
            MinOthers = std::min(MinOthers, IoU);
    }
    Renderer.Destroy();
    ASSERT_GT(Compared, 100u);
    std::printf("oracle: %zu of %zu icons compared, IoU min %.4f (%s), mean %.4f, min without the spinner %.4f\n",
                Compared, Files.size(), MinIoU, Worst.c_str(), SumIoU / double(Compared), MinOthers);
}

} // namespace
