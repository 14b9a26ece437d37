/*
 * Opens a real window on the test display, themes one host window in it, and turns drawn frames
 * into pixels and a PNG. A failure to open or to write the PNG leaves its text in Error, after
 * which Layout, PointerFrame and Capture return early without using Host, which may still be null.
 * Widgets get their rectangles from a draw, so Layout comes before pointer frames aimed at them.
 * Over and Opaque give the expected colours that Near compares with sampled pixels.
 */
#include "build_paths.h"
#include "widget_gallery.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "png_file.h"
#include "text/gltheme.h"

namespace widgets_test {

RGBA8 GalleryShot::At(double X, double Y, int DX, int DY) const
{
    // Floor picks the pixel containing the point. The clamp matters at the edge: X = 1.0 at width
    // 1000 gives 1000, brought back to 999.
    const int PX = std::clamp(int(std::floor((X + 1.0) * 0.5 * W)) + DX, 0, W - 1);
    const int PY = std::clamp(int(std::floor((Y + 1.0) * 0.5 * H)) + DY, 0, H - 1);
    return Pixels[size_t(PY) * size_t(W) + size_t(PX)];
}

RGBA8 Over(const GLColor& Top, const GLColor& Under)
{
    const auto Mix = [&](float T, float U) {
        // For example, 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4, stored as 102.
        return std::uint8_t(std::lround(255.0f * std::clamp(T * Top.Alpha + U * (1.0f - Top.Alpha), 0.0f, 1.0f)));
    };
    return RGBA8{Mix(Top.R, Under.R), Mix(Top.G, Under.G), Mix(Top.B, Under.B), 255};
}

RGBA8 Opaque(const GLColor& C)
{
    // At alpha 1 the lower colour has no weight, so C merely fills the argument.
    return Over(GLColor(C.R, C.G, C.B, 1.0f), C);
}

::testing::AssertionResult Near(const RGBA8& Got, const RGBA8& Want)
{
    const auto Off = [](int A, int B) { return std::abs(A - B) > 3; };
    if (Off(Got.R, Want.R) || Off(Got.G, Want.G) || Off(Got.B, Want.B))
        return ::testing::AssertionFailure() << "got " << Got << ", want " << Want;
    return ::testing::AssertionSuccess();
}

WidgetGallery::WidgetGallery(int Width, int Height)
{
    if (!Display.Ok()) {
        Error = Display.ErrorText();
        return;
    }
    Assets = std::make_unique<text_test::AssetsRoot>();
    Error = Desk.Open("tarvik widget gallery", Width, Height);
    if (!Error.empty())
        return;

    Host = Desk.App.EmplaceWindow<GLWindow>(1, 1);
    Host->SetColor(&Fill);
    const GLColor& Border = GLTheme::OverlayBorderColor();
    GLColor* Borders[] = {Host->pBorderColor};
    for (GLColor* C : Borders)
        if (C)
            *C = GLColor(Border.R, Border.G, Border.B, Border.Alpha);
    if (Host->pTitleBarColor)
        *Host->pTitleBarColor = GLColor(0.2f, 0.34f, 0.6f, 1.0f);
    Host->SetTitle("Widget gallery");
    Host->SetGeometry(-0.96, 0.96, 0.96, -0.96);
    Host->bHasFocus = true;
}

WidgetGallery::~WidgetGallery()
{
    // Desk.App created the window, so this borrowed pointer is dropped before Desk closes.
    Host = nullptr;
    Desk.Close();
}

void WidgetGallery::DrawFrame()
{
    if (!Desk.Renderer->BeginScreenFrame(Desk.W, Desk.H))
        return;
    Host->Render(0.0, 0.0);
    Desk.Renderer->EndScreenFrame();
}

void WidgetGallery::Layout()
{
    if (!Ok())
        return;
    DrawFrame();
    glFinish();
}

void WidgetGallery::PointerFrame(double X, double Y, bool bDown)
{
    if (!Ok())
        return;
    const int PX = int(std::lround((X + 1.0) * 0.5 * Desk.W - 0.5));
    const int PY = int(std::lround((1.0 - Y) * 0.5 * Desk.H - 0.5));
    // Position and button are set before the host processes the frame, so widgets see this frame's
    // state.
    Desk.Pointer.BeginFrame();
    Desk.Pointer.SetPosition(PX, PY, Desk.W, Desk.H);
    Desk.Pointer.SetButton(0, bDown);
    Desk.App.BeginPointerFrame();
    Host->MouseProcessing();
}

GalleryShot WidgetGallery::Capture(const std::string& Page)
{
    GalleryShot Shot;
    if (!Ok())
        return Shot;
    Desk.DrawAndRead(*Host, Shot.Pixels);
    Shot.W = Desk.W;
    Shot.H = Desk.H;
    const std::filesystem::path Artifacts = tarvik_test::BuildPath("artifacts");
    std::filesystem::create_directories(Artifacts);
    LastPath = (Artifacts / ("widget_gallery_" + Page + ".png")).string();
    // A failed write still returns the pixels, so Ok() needs checking after a capture too.
    if (!tarvik_test::WritePng(LastPath, Shot.Pixels, Desk.W, Desk.H))
        Error = "could not write " + LastPath;
    return Shot;
}

} // namespace widgets_test
