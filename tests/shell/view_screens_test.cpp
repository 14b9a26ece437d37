// View screens: the window's share of each display, in drawable pixels from the bottom-left.
#include <gtest/gtest.h>

#include "shell/view_screens.h"

namespace {

using Rect = Tarvik::ViewScreenRect;

TEST(view_screens, WindowShareOfEachDisplay)
{
    const std::vector<ScreenBox> TwoSideBySide = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    // In the second case the window spans x 1520 to 2520, so 400 pixels lie on the first display
    // and 600 on the second. The first display ends at y = 1080, 120 above the window's lower
    // edge, hence Y = 120 when counted from the bottom. The centre, x = 2020, makes the second
    // screen the main one.
    const struct
    {
        const char* Name;
        std::vector<ScreenBox> Displays;
        ScreenBox Window;
        // Size of the drawable in pixels, which may differ from the window's: 1920 for a width of
        // 960 scales by 2.
        int DrawW, DrawH;
        std::vector<Rect> Screens;
        size_t Main;
    } Cases[] = {
        {"one display, window inside", {{0, 0, 1920, 1080}}, {100, 100, 800, 600}, 800, 600, {{0, 0, 800, 600}}, 0},
        {"window over two displays, centre on the second", TwoSideBySide, {1520, 0, 1000, 1200}, 1000, 1200,
         {{0, 120, 400, 1080}, {400, 0, 600, 1200}}, 1},
        {"scaled output doubles the pixels", {{0, 0, 1920, 1080}}, {0, 0, 960, 540}, 1920, 1080,
         {{0, 0, 1920, 1080}}, 0},
        {"off every display: the whole drawable", TwoSideBySide, {9000, 9000, 640, 480}, 640, 480,
         {{0, 0, 640, 480}}, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const ViewScreenLayout Layout = ComputeViewScreens(C.Displays, C.Window, C.DrawW, C.DrawH);
        // Stops here on a mismatch, since the loop indexes both lists with one counter.
        ASSERT_EQ(Layout.Screens.size(), C.Screens.size());
        for (size_t i = 0; i < C.Screens.size(); ++i) {
            EXPECT_EQ(Layout.Screens[i].X, C.Screens[i].X) << i;
            EXPECT_EQ(Layout.Screens[i].Y, C.Screens[i].Y) << i;
            EXPECT_EQ(Layout.Screens[i].Width, C.Screens[i].Width) << i;
            EXPECT_EQ(Layout.Screens[i].Height, C.Screens[i].Height) << i;
        }
        EXPECT_EQ(Layout.Main, C.Main);
    }
}

} // namespace
