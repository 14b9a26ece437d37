#pragma once
// The camera widgets on a real GL context: a headless 3.3 core context of Size x Size pixels,
// the shell's renderer drawing into it, a core whose drawable has that size, the build's
// fonts for placeholders (the renderer's text renderer), and a host window for status bar texts. Frames are published into
// a camera object as its capture thread would.
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "core/core.h"
#include "core_wiring.h"
#include "gl_fixture.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "text_env.h"
#include "ui/glwindow.h"

namespace camera_gl {

using tarvik_test::RGBA8;

constexpr int Size = 200;

inline const RGBA8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// Width x Height RGBA pixels of one colour.
inline std::vector<unsigned char> Solid(int Width, int Height, RGBA8 C)
{
    std::vector<unsigned char> Out(std::size_t(Width) * std::size_t(Height) * 4);
    for (std::size_t i = 0; i < Out.size(); i += 4)
        Out[i] = C.R, Out[i + 1] = C.G, Out[i + 2] = C.B, Out[i + 3] = C.A;
    return Out;
}

inline bool Near(RGBA8 A, RGBA8 B, int Tolerance = 2)
{
    return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

inline RGBA8 Bytes(const GLColor& C)
{
    auto Byte = [](float V) { return std::uint8_t(V <= 0.0f ? 0 : V >= 1.0f ? 255 : int(V * 255.0f + 0.5f)); };
    return RGBA8{Byte(C.R), Byte(C.G), Byte(C.B), 255};
}

class CameraGLTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GL = new tarvik_test::HeadlessGL(3, 3, Size, Size);
        Assets = new text_test::AssetsRoot();
    }
    static void TearDownTestSuite()
    {
        delete Assets;
        delete GL;
    }

    void SetUp() override
    {
        ASSERT_TRUE(GL->Ok()) << GL->ErrorText();
        std::string Error;
        // Loads the renderer's own text renderer from the suite's fonts.
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        tarvik_test::WireCore(Root, Screen, Size, Size, &Renderer, App, nullptr);
        Host.Init();
    }
    void TearDown() override
    {
        Host.Destroy();
        Renderer.Destroy();
        p = nullptr;
    }

    // One screen frame in which Draw runs; the GPU has finished when it returns.
    template <typename F> void Frame(F Draw)
    {
        GL->Bind();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ASSERT_TRUE(Renderer.BeginScreenFrame(Size, Size));
        Draw();
        Renderer.EndScreenFrame();
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Pixel (X, Y) from the bottom-left.
    static RGBA8 Pixel(int X, int Y) { return GL->ReadPixel(X, Y); }
    // Pixels of a column (or a row) near a colour.
    static int CountColumn(int X, RGBA8 C)
    {
        int N = 0;
        for (int Y = 0; Y < Size; ++Y)
            N += Near(Pixel(X, Y), C);
        return N;
    }
    static int CountRow(int Y, RGBA8 C)
    {
        int N = 0;
        for (int X = 0; X < Size; ++X)
            N += Near(Pixel(X, Y), C);
        return N;
    }
    // Pixels of the middle box (a quarter of the screen) that differ from a colour.
    static int OthersInMiddle(RGBA8 C)
    {
        int N = 0;
        for (int Y = Size / 4; Y < 3 * Size / 4; ++Y)
            for (int X = Size / 4; X < 3 * Size / 4; ++X)
                N += !Near(Pixel(X, Y), C, 8);
        return N;
    }

    static inline tarvik_test::HeadlessGL* GL = nullptr;
    static inline text_test::AssetsRoot* Assets = nullptr;

    GLRend Renderer;
    CoreSDL Screen;
    DesktopTarvik App;
    Core Root;
    GLWindow Host;
};

} // namespace camera_gl
