// The shell's GL renderer drawing two top-level windows into a real SDL window on X: one
// with a title, status-bar fields and a panel of themed labels, one maximized behind it.
// Colours are read back at positions computed from the windows' rectangles and metrics, and
// the frame is written to test-artifacts/window-screenshot.png in the build folder.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "../../text/text_env.h"
#include "core/core.h"
#include "display.h"
#include "gl_fixture.h"
#include "platform/sdl_compat.h"
#include "png_file.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glpanel.h"
#include "ui/glwindow.h"
#include "widgets/gllabel.h"

namespace {

using tarvik_test::RGBA8;

// A colour drawn with alpha over an opaque one, as the renderer blends, in bytes.
RGBA8 Over(const GLColor& Top, const GLColor& Under)
{
    const auto Mix = [&](float T, float U) {
        return std::uint8_t(std::lround(255.0f * (T * Top.Alpha + U * (1.0f - Top.Alpha))));
    };
    return RGBA8{Mix(Top.R, Under.R), Mix(Top.G, Under.G), Mix(Top.B, Under.B), 255};
}

RGBA8 Opaque(const GLColor& C)
{
    return Over(GLColor(C.R, C.G, C.B, 1.0f), C);
}

class Frame
{
public:
    Frame(std::vector<RGBA8> Rows, int W, int H) : Pixels(std::move(Rows)), W(W), H(H) {}

    // The pixel holding NDC (X, Y), moved by whole pixels (DX right, DY up).
    RGBA8 At(double X, double Y, int DX = 0, int DY = 0) const
    {
        const int PX = std::clamp(int(std::floor((X + 1.0) * 0.5 * W)) + DX, 0, W - 1);
        const int PY = std::clamp(int(std::floor((Y + 1.0) * 0.5 * H)) + DY, 0, H - 1);
        return Pixels[size_t(PY) * size_t(W) + size_t(PX)];
    }

    const std::vector<RGBA8> Pixels;
    const int W, H;
};

::testing::AssertionResult Near(const RGBA8& Got, const RGBA8& Want)
{
    const auto Off = [](int A, int B) { return std::abs(A - B) > 3; };
    if (Off(Got.R, Want.R) || Off(Got.G, Want.G) || Off(Got.B, Want.B))
        return ::testing::AssertionFailure() << "got " << Got << ", want " << Want;
    return ::testing::AssertionSuccess();
}

void CopyInto(GLColor* Target, const GLColor& Source)
{
    Target->R = Source.R, Target->G = Source.G, Target->B = Source.B, Target->Alpha = Source.Alpha;
}

TEST(screenshot, TwoWindowsDrawnByTheShellRenderer)
{
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    text_test::AssetsRoot Assets;
    std::string Error;
    sdl_compat::GLWindow Surface =
        tarvik_test::OpenTestGLWindow("tarvik window screenshot", 1000, 600, false, false, Error);
    ASSERT_TRUE(Surface) << Error;
    int W = 0, H = 0;
    sdl_compat::GetDrawableSize(Surface, W, H);
    ASSERT_GT(W, 0);
    ASSERT_GT(H, 0);

    GLRend Renderer;
    ASSERT_TRUE(Renderer.Init(&Error)) << Error;
    CoreSDL Screen;
    Screen.Width = W;
    Screen.Height = H;
    DesktopTarvik App;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    Root.pTarvik = &App;
    p = &Root;
    GLTheme::SetUIScale(1.0);

    // Behind: maximized over the whole drawable, less the top panel and global status bar.
    GLWindow Back(1);
    Back.Init();
    GLColor BackFill(0.16f, 0.18f, 0.24f, 1.0f);
    Back.SetColor(&BackFill);
    CopyInto(Back.pTitleBarColor, GLColor(0.25f, 0.45f, 0.8f, 1.0f));
    Back.SetTitle("Maximized window");
    Back.SetGeometry(0.3, 0.4, 0.8, -0.2);
    Back.SetMaximized(true, GLWindow::MaximizeFullViewport, false);
    ASSERT_TRUE(Back.bMaximized);

    // In front: focused, with a taller title bar, status fields and a panel of labels.
    GLWindow Front(2);
    Front.Init();
    GLColor FrontFill(0.22f, 0.24f, 0.3f, 1.0f);
    Front.SetColor(&FrontFill);
    Front.TitleBarHeight = 0.09;
    Front.SetTitle("Editor - window.cpp");
    Front.SetGeometry(-0.8, 0.6, 0.1, -0.6);
    Front.bHasFocus = true;
    Front.bHasStatusBar = true;
    Front.StatusBarHeightPx = 28.0;
    Front.SetStatusBarField("mode", "Ready", GLWindow::StatusBarAlignLeft, 0);
    Front.SetStatusBarField("count", "12 items", GLWindow::StatusBarAlignCenter, 0);
    Front.SetStatusBarField("enc", "UTF-8 | LF", GLWindow::StatusBarAlignRight, 0);
    auto* Panel = Front.EmplaceChild<GLPanel>(1, 1);
    Panel->SX1 = 0.04, Panel->SY1 = 0.05, Panel->SX2 = 0.96, Panel->SY2 = 0.95;
    GLThemeStyles::ApplyEditorPanelSurface(Panel);
    Panel->Layout = GLPanel::LayoutVertical;
    Panel->bAutoLayout = true;
    for (int Key = 1; Key <= 4; ++Key) {
        auto* Label = Panel->EmplaceChild<GLLabel>(Key, Key);
        GLThemeStyles::ApplyEditorLabelStyle(Label, Key == 1, Key == 4, 14);
        Panel->SetChildLayoutWeight(Key, Key == 1 ? 0.6 : 1.0);
    }
    Panel->ApplyLinearLayout();

    ASSERT_TRUE(Renderer.BeginScreenFrame(W, H));
    Back.Render(0.0, 0.0);
    Front.Render(0.0, 0.0);
    Renderer.EndScreenFrame();
    EXPECT_EQ(Renderer.GetGroupDepth(), 0);
    EXPECT_EQ(Renderer.GetScissorDepth(), 0u);
    glFinish();

    std::vector<RGBA8> Rows(size_t(W) * size_t(H));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, Rows.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::filesystem::path Artifacts = tarvik_test::BuildPath("artifacts");
    std::filesystem::create_directories(Artifacts);
    EXPECT_TRUE(tarvik_test::WritePng((Artifacts / "window-screenshot.png").string(), Rows, W, H));
    const Frame Shot(std::move(Rows), W, H);
    sdl_compat::SwapWindow(Surface);

    // Maximized: 8 pixels inside the drawable, below the 32-pixel top panel and above the
    // 24-pixel global status bar.
    EXPECT_NEAR(Back.X1, 16.0 / W - 1.0, 1e-9);
    EXPECT_NEAR(Back.Y1, 1.0 - 2.0 * (32.0 + 8.0) / H, 1e-9);
    EXPECT_NEAR(Back.Y2, 2.0 * (24.0 + 8.0) / H - 1.0, 1e-9);

    const auto TitleRowY = [](const GLWindow& Window) {
        return Window.Y1 - Window.GetScaledBorderWidthNDCY() - 0.5 * Window.GetScaledTitleBarHeight();
    };
    const double PixelX = 2.0 / W;
    // Title bars, left of their centred titles and clear of the border's inner half.
    EXPECT_TRUE(Near(Shot.At(Front.X1 + 30 * PixelX, TitleRowY(Front)), Opaque(*Front.pTitleBarColor)))
        << "front title bar";
    EXPECT_TRUE(Near(Shot.At(0.35, TitleRowY(Back)), Opaque(*Back.pTitleBarColor))) << "maximized title bar";
    // Borders: 20 pixels centred on the edge; the front one is focused.
    const double MidFront = 0.5 * (Front.Y1 + Front.Y2);
    EXPECT_TRUE(Near(Shot.At(Front.X1, MidFront, -5), Opaque(*Front.pBorderColorFocussed))) << "front border";
    EXPECT_TRUE(Near(Shot.At(Back.X1, 0.0, 3), Opaque(*Back.pBorderColor))) << "maximized border";
    EXPECT_TRUE(Near(Shot.At(0.5, 0.0), Opaque(BackFill))) << "maximized background";
    // Status bar: translucent over the window's fill, between the left and centre texts.
    double SX1, STop, SX2, SBottom;
    ASSERT_TRUE(Front.GetStatusBarRect(SX1, STop, SX2, SBottom));
    EXPECT_TRUE(Near(Shot.At(SX1 + 0.2 * (SX2 - SX1), 0.5 * (STop + SBottom)), Over(*Front.pStatusBarColor, FrontFill)))
        << "status bar";
    // Below the maximized window: nothing drawn in the global status bar's reserve.
    EXPECT_TRUE(Near(Shot.At(0.5, -1.0, 0, 4), RGBA8{0, 0, 0, 255})) << "reserve left free";

    Front.Destroy();
    Back.Destroy();
    Renderer.Destroy();
    p = nullptr;
    sdl_compat::DestroyGLWindow(Surface);
    sdl_compat::ShutdownVideo();
}

} // namespace
