#pragma once
// The widget gallery: one themed GLWindow holding the controls a test adds, drawn by the
// shell's GLRend into a real SDL window on the test display, written to
// test-artifacts/widget_gallery_<page>.png in the build folder for review and returned as
// pixels. Pointer frames may run before the capture (so that popups can be open). Test code
// only, not a window of the desktop.
//
//   widgets_test::WidgetGallery Gallery;
//   ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
//   auto* B = Gallery.Add<GLButton>(1, 0.05, 0.05, 0.3, 0.15);
//   Gallery.Layout();                          // widgets get their on-screen rectangles
//   Gallery.PointerFrame(B->LX1 + 0.01, B->LY1 - 0.01, false);
//   const auto Shot = Gallery.Capture("buttons");
//   EXPECT_TRUE(Near(Shot.At(X, Y), Opaque(*B->pButtonColor)));
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "display.h"
#include "gl_fixture.h"
#include "platform/sdl_compat.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "surface_core.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"
#include "text_env.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

namespace widgets_test {

using tarvik_test::RGBA8;

// A captured frame; rows bottom to top, as OpenGL reads them.
struct GalleryShot
{
    std::vector<RGBA8> Pixels;
    int W = 0, H = 0;
    // The pixel holding NDC (X, Y), moved by whole pixels (DX right, DY up).
    RGBA8 At(double X, double Y, int DX = 0, int DY = 0) const;
};

// A colour blended over an opaque one as the renderer does, and a colour drawn opaque.
RGBA8 Over(const GLColor& Top, const GLColor& Under);
RGBA8 Opaque(const GLColor& C);
// Within 3 of each channel (alpha ignored).
::testing::AssertionResult Near(const RGBA8& Got, const RGBA8& Want);

class WidgetGallery
{
public:
    // Opens a Width x Height window on the test display and builds the host window, themed
    // like the desktop's editor windows, over most of it.
    explicit WidgetGallery(int Width = 1000, int Height = 700);
    ~WidgetGallery();
    WidgetGallery(const WidgetGallery&) = delete;
    WidgetGallery& operator=(const WidgetGallery&) = delete;

    bool Ok() const { return Error.empty(); }
    const std::string& ErrorText() const { return Error; }

    GLWindow& Window() { return *Host; }
    template <typename T>
    T* Add(int Key, double SX1, double SY1, double SX2, double SY2)
    {
        return AddWidget<T>(*Host, Key, SX1, SY1, SX2, SY2);
    }

    // Draws one frame without keeping it, so that every widget knows its rectangle.
    void Layout();
    // One pointer frame at an NDC point through the shell's Mouse and the host window.
    void PointerFrame(double X, double Y, bool bDown);
    // Draws the frame, writes widget_gallery_<Page>.png and returns the pixels.
    GalleryShot Capture(const std::string& Page);
    // Where the last capture was written.
    const std::string& ShotPath() const { return LastPath; }

    // The host window's fill.
    const GLColor& Background() const { return Fill; }

private:
    void DrawFrame();

    std::string Error;
    std::string LastPath;
    tarvik_test::TestDisplay Display;
    std::unique_ptr<text_test::AssetsRoot> Assets;
    tarvik_test::SurfaceCore Desk;
    GLWindow* Host = nullptr;
    GLColor Fill{0.12f, 0.14f, 0.19f, 1.0f};
};

} // namespace widgets_test
