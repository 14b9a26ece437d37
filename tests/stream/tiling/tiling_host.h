#pragma once
// The tiling window under headless EGL: the shell's application object holding one
// GLPreviewTilingWindow whose content area is ContentW x ContentH pixels of a screen of
// ScreenW x ScreenH, drawn by the shell's GL renderer. Draw() renders a frame (which lays the
// tiles out), reads it back and keeps it as test-artifacts/<name>.png. No PipeWire daemon is
// reachable, so the main output plays silently.
#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_camera.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "stream/glpreviewtilingwindow.h"
#include "text_env.h"
#include "video/glvideopane.h"
#include "video_files.h"

namespace tiling_test {

using tarvik_test::RGBA8;

struct Frame
{
    std::vector<RGBA8> Pixels;
    int W = 0, H = 0;
    // The pixel holding NDC (X, Y).
    RGBA8 At(double X, double Y) const
    {
        const int Col = std::clamp(int(std::floor((X + 1.0) * 0.5 * W)), 0, W - 1);
        const int Row = std::clamp(int(std::floor((Y + 1.0) * 0.5 * H)), 0, H - 1);
        return Pixels[size_t(Row) * W + Col];
    }
};

class TilingHost
{
public:
    static constexpr int ScreenW = 1280, ScreenH = 800;

    explicit TilingHost(int ContentW = 1000, int ContentH = 600)
        : GL(3, 3, ScreenW, ScreenH), Scope(&Renderer, ScreenW, ScreenH)
    {
        if (!GL.Ok())
            return;
        bReady = Renderer.Init(&Error);
        GL.Bind();
        Scope.Root.pTarvik = &App;
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
        Window = App.EmplaceWindow<GLPreviewTilingWindow>(kWindowId, kWindowId);
        SetContentSize(ContentW, ContentH);
    }
    ~TilingHost()
    {
        App.DestroyAllWindows();
        Renderer.Destroy();
    }

    bool Ok() const { return GL.Ok() && bReady && Window; }
    std::string ErrorText() const { return GL.Ok() ? Error : GL.ErrorText(); }

    // Sizes the window so that its content area is W x H pixels, its top left near the
    // screen's.
    void SetContentSize(double W, double H)
    {
        double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
        Window->X1 = -0.95, Window->Y1 = 0.95, Window->X2 = 0.95, Window->Y2 = -0.95;
        Window->GetChildContentRect(CX1, CY1, CX2, CY2);
        const double Left = CX1 - Window->X1, Right = Window->X2 - CX2;
        const double Top = Window->Y1 - CY1, Bottom = CY2 - Window->Y2;
        Window->X2 = Window->X1 + Left + 2.0 * W / ScreenW + Right;
        Window->Y2 = Window->Y1 - Top - 2.0 * H / ScreenH - Bottom;
    }

    // One frame, read back and saved as test-artifacts/<Name>.png.
    Frame Draw(const std::string& Name)
    {
        Frame Out;
        Out.W = GL.Width(), Out.H = GL.Height();
        if (!Renderer.BeginScreenFrame(Out.W, Out.H))
            return Out;
        Window->Render(0.0, 0.0);
        Renderer.EndScreenFrame();
        glFinish();
        Out.Pixels = GL.ReadAll();
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name + ".png",
                                          Out.Pixels, Out.W, Out.H));
        return Out;
    }

    static constexpr std::uint64_t kWindowId = 40;

    video_test::NoPipeWire Silent;
    // No test reaches the machine's cameras: the in-memory camera answers, with no device
    // until a test adds one.
    tarvik_test::FakeCamera Camera;
    tarvik_test::HeadlessGL GL;
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope;
    DesktopTarvik App;
    GLPreviewTilingWindow* Window = nullptr;

private:
    bool bReady = false;
    std::string Error;
};

// A camera offering YUYV 640 x 480 and 1280 x 720 at 30 fps.
inline tarvik_test::FakeCameraNode HdWebcam()
{
    tarvik_test::FakeCameraNode Node;
    Node.Card = "HD Webcam";
    tarvik_test::FakeCameraFormat Format;
    Format.PixelFormat = V4L2_PIX_FMT_YUYV;
    for (const auto& [Width, Height] : {std::pair<uint32_t, uint32_t>{640, 480}, {1280, 720}}) {
        tarvik_test::FakeCameraSize Size;
        Size.Width = Width, Size.Height = Height;
        Format.Sizes.push_back(Size);
        Node.Intervals[{V4L2_PIX_FMT_YUYV, Width, Height}] = {tarvik_test::FakeCameraInterval{}};
    }
    Node.Formats.push_back(Format);
    return Node;
}

// Titles of the tiles in order.
inline std::vector<std::string> Titles(const GLPreviewTilingWindow& Window)
{
    std::vector<std::string> Out;
    for (const GLVideoPane* Pane : Window.GetPreviewPanes())
        Out.push_back(Pane ? Pane->Title : "(null)");
    return Out;
}

// A 40 s clip of ffmpeg's test pattern, 160 x 120 at 25 fps (a frame at 30 s exists).
inline bool MakeTestClip(const std::string& Path)
{
    return video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=40", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p", "-g", "50", Path});
}

// a.mkv and b.mkv (the same 40 s clip), made once per test program.
inline std::string SharedClip(char Letter)
{
    static tarvik_test::TempDir Dir("tarvik-tiling-clips");
    const std::string A = Dir / "a.mkv", Path = Dir / (std::string(1, Letter) + ".mkv");
    if (!std::filesystem::exists(A))
        EXPECT_TRUE(MakeTestClip(A));
    if (!std::filesystem::exists(Path))
        std::filesystem::copy_file(A, Path);
    return Path;
}

} // namespace tiling_test
