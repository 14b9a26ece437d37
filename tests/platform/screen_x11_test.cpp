// The displays and a window's place among them on the X display, and the system cursors:
// shown by shape, made once and kept, and tried again once video runs.
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include <gtest/gtest.h>

#include "display.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_displays.h"
#include "platform/sdl_compat_window.h"

namespace {

namespace sc = sdl_compat;

TEST(screen, DisplaysHoldTheCentredWindow)
{
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    EXPECT_TRUE(sc::DisplayBounds().empty()) << "no displays before video starts";

    std::string Error;
    ASSERT_TRUE(sc::InitVideo(&Error)) << Error;
    const std::vector<sc::ScreenRect> Displays = sc::DisplayBounds();
    ASSERT_FALSE(Displays.empty());
    for (const sc::ScreenRect& Each : Displays) {
        EXPECT_GT(Each.Width, 0);
        EXPECT_GT(Each.Height, 0);
    }

    sc::GLWindowSpec Spec;
    Spec.Title = "tarvik screen";
    Spec.Width = 320;
    Spec.Height = 240;
    Spec.Hidden = true;
    Spec.Resizable = false;
    sc::GLWindow Window = sc::CreateGLWindow(Spec, &Error);
    ASSERT_TRUE(Window) << Error;
    const sc::ScreenRect Placed = sc::WindowBounds(Window);
    EXPECT_EQ(Placed.Width, 320);
    EXPECT_EQ(Placed.Height, 240);
    // Windows open centred on the first display.
    const sc::ScreenRect& First = Displays.front();
    const int CentreX = Placed.X + Placed.Width / 2, CentreY = Placed.Y + Placed.Height / 2;
    EXPECT_GE(CentreX, First.X);
    EXPECT_LT(CentreX, First.X + First.Width);
    EXPECT_GE(CentreY, First.Y);
    EXPECT_LT(CentreY, First.Y + First.Height);

    sc::DestroyGLWindow(Window);
    const sc::ScreenRect Closed = sc::WindowBounds(Window);
    EXPECT_EQ(Closed.X, 0);
    EXPECT_EQ(Closed.Y, 0);
    EXPECT_EQ(Closed.Width, 0);
    EXPECT_EQ(Closed.Height, 0);
    sc::ShutdownVideo();
}

TEST(screen, SystemCursorsAreMadeOnceAndShownByShape)
{
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();

    // Without video there is nothing to show, and nothing is kept that would stop a later try.
    sc::ShowSystemCursor(sc::SystemCursor::Move);
    EXPECT_EQ(SDL_GetCursor(), nullptr);

    std::string Error;
    ASSERT_TRUE(sc::InitVideo(&Error)) << Error;
    const sc::SystemCursor Shapes[] = {sc::SystemCursor::Move,     sc::SystemCursor::Arrow,
                                       sc::SystemCursor::ResizeNWSE, sc::SystemCursor::ResizeNESW,
                                       sc::SystemCursor::ResizeWE, sc::SystemCursor::ResizeNS,
                                       sc::SystemCursor::Hand};
    SDL_Cursor* Shown[std::size(Shapes)] = {};
    for (std::size_t Index = 0; Index < std::size(Shapes); ++Index) {
        sc::ShowSystemCursor(Shapes[Index]);
        Shown[Index] = SDL_GetCursor();
        ASSERT_NE(Shown[Index], nullptr) << "shape " << Index;
        for (std::size_t Before = 0; Before < Index; ++Before)
            EXPECT_NE(Shown[Index], Shown[Before]) << "shapes " << Before << " and " << Index;
    }
    // Shown again, each shape is the cursor made the first time.
    for (std::size_t Index = std::size(Shapes); Index-- > 0;) {
        sc::ShowSystemCursor(Shapes[Index]);
        EXPECT_EQ(SDL_GetCursor(), Shown[Index]) << "shape " << Index;
    }
    sc::ShutdownVideo();
}

} // namespace
