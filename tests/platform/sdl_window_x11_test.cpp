// A real SDL window with an OpenGL context on the X display, read back after drawing.
#include <SDL.h>

#include "display.h"
#include "gl_fixture.h"
#include "platform/sdl_compat.h"

namespace {

// The picture is built from two clears, full green and then red under a scissor, and is checked by
// one pixel on each side of the edge.
TEST(sdl_compat, GLWindowOnX11DrawsAndReadsBack)
{
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();

    std::string Error;
    ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
    EXPECT_EQ(sdl_compat::VideoDriverName(), "x11");

    sdl_compat::GLWindowSpec Spec;
    Spec.Title = "tarvik test";
    Spec.Width = 160;
    Spec.Height = 120;
    sdl_compat::GLWindow Window = sdl_compat::CreateGLWindow(Spec, &Error);
    ASSERT_TRUE(Window) << Error;

    int Width = 0, Height = 0;
    sdl_compat::GetDrawableSize(Window, Width, Height);
    EXPECT_EQ(Width, 160);
    EXPECT_EQ(Height, 120);

    glViewport(0, 0, Width, Height);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    // glClear obeys the scissor test, so this full clear must come before the scissor is enabled;
    // the second clear then reaches only x 0 to 79.
    glClear(GL_COLOR_BUFFER_BIT);
    // Only the left half turns red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, Width / 2, Height);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();

    tarvik_test::RGBA8 Left, Right;
    // The pixels are read before SwapWindow because a swap leaves the back buffer's contents
    // undefined. Columns 10 and 150 lie well clear of the edge at 80.
    glReadBuffer(GL_BACK);
    glReadPixels(10, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &Left);
    glReadPixels(150, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &Right);
    EXPECT_EQ(Left.R, 255);
    EXPECT_EQ(Left.G, 0);
    EXPECT_EQ(Right.R, 0);
    EXPECT_EQ(Right.G, 255);
    sdl_compat::SwapWindow(Window);

    sdl_compat::DestroyGLWindow(Window);
    EXPECT_FALSE(Window);
    sdl_compat::ShutdownVideo();
}

} // namespace
