// The "Viewport" window as a person meets it: tarvik_desktop opens it over a sandboxed HOME on
// a private Xvfb; a click on "Open…" brings up the file dialog, a click in its location
// field, a synthetic map's name after the folder and Return load the map, which is logged, shown in the status
// bar and drawn. The picture is kept as build/test-artifacts/viewport-map.png.
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../viewport_window_e2e.h"
#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"
#include "viewport/glviewportwindow.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

using viewport_e2e::kHeight;
using viewport_e2e::kWidth;

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("viewport-e2e") {}
};

// Where "Open…", the map's "Rotate" toggle and the 3D view fall, in pixels from the top-left,
// from the same window opened in-process at the same place with the toggle shown.
bool WeRotateLayout(int& OpenX, int& OpenY, int& ToggleX, int& ToggleY, tarvik_test::PixelBox& View)
{
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    GLWindow* Window = Probe.Open(GLViewportWindow::kRegistryName);
    if (!Probe.Ok() || !Window)
        return false;
    Window->SetGeometry(viewport_e2e::kX1, viewport_e2e::kY1, viewport_e2e::kX2, viewport_e2e::kY2);
    Probe.Draw();
    auto* Viewport = dynamic_cast<GLViewport*>(Window->GetChild(GLViewportWindow::kViewportKey));
    const GLChildWindow* Button = Window->GetChild(GLViewportWindow::kOpenButtonKey);
    if (!Viewport || !Button)
        return false;
    auto Pixel = [](double X, double Y, int& OutX, int& OutY) {
        OutX = int(std::lround((X + 1.0) * 0.5 * kWidth));
        OutY = int(std::lround((1.0 - Y) * 0.5 * kHeight));
    };
    Pixel(0.5 * (Button->LX1 + Button->LX2), 0.5 * (Button->LY1 + Button->LY2), OpenX, OpenY);
    Viewport->bShowSpringMapAutoRotateToggle = true;
    double TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;
    GLdouble L = 0, T = 0, R = 0, B = 0;
    if (!Viewport->GetAutoRotateToggleRect(TX1, TY1, TX2, TY2))
        return false;
    Viewport->GetRenderedViewportRect(L, T, R, B);
    Pixel(L, T, View.Left, View.Top);
    Pixel(R, B, View.Right, View.Bottom);
    const double U = 0.5 * (TX1 + TX2), V = 0.5 * (TY1 + TY2);
    ToggleX = View.Left + int(std::lround(U * (View.Right - View.Left)));
    ToggleY = View.Top + int(std::lround(V * (View.Bottom - View.Top)));
    return true;
}

} // namespace

TEST_F(window_e2e, OpenAMapThroughTheDialog)
{
    // In the sandbox's home, where the dialog opens: the location field then holds its folder.
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "e2e_map", spring_test::TestMapSpec{});
    int ButtonX = 0, ButtonY = 0;
    ASSERT_TRUE(viewport_e2e::WindowLayout(ButtonX, ButtonY));
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    const RgbImage Before = Window.Shot("before");
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", ButtonX, ButtonY, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    EXPECT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);

    // The map replaces the tetrahedron: many pixels change. A loaded machine may be slow to
    // draw, so look again until a deadline.
    const RgbImage After = Window.ShotOnceChanged("map", Before, {}, 19999);
    EXPECT_GE(tarvik_test::ChangedPixels(Before, After), 20000);
    Window.KeepPng("map", "viewport-map");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

TEST_F(window_e2e, TheRotateToggleStopsAndRestartsTheMapsTurn)
{
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "rotate_map", spring_test::TestMapSpec{});
    int ButtonX = 0, ButtonY = 0, ToggleX = 0, ToggleY = 0;
    tarvik_test::PixelBox View;
    ASSERT_TRUE(WeRotateLayout(ButtonX, ButtonY, ToggleX, ToggleY, View));
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", ButtonX, ButtonY, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    std::this_thread::sleep_for(2s);

    // The map's outline: its corners against the dark ground, where they lie in the view.
    // The units on it move and fire whether the map turns or not.
    auto Outline = [&](const char* Name) {
        const RgbImage Image = Window.Shot(Name);
        std::vector<int> Extremes = {1 << 30, 0, -1, 0, 1 << 30, 0, -1, 0};
        for (int Y = View.Top + 4; Y < std::min(View.Bottom - 4, Image.Height); ++Y)
            for (int X = View.Left + 4; X < std::min(View.Right - 4, Image.Width); ++X) {
                const unsigned char* P = &Image.Rgb[(std::size_t(Y) * std::size_t(Image.Width) + std::size_t(X)) * 3];
                if (!(P[0] > 120 && P[1] < 60 && P[2] < 60))
                    continue;
                if (X < Extremes[0])
                    Extremes[0] = X, Extremes[1] = Y;
                if (X > Extremes[2])
                    Extremes[2] = X, Extremes[3] = Y;
                if (Y < Extremes[4])
                    Extremes[4] = Y, Extremes[5] = X;
                if (Y > Extremes[6])
                    Extremes[6] = Y, Extremes[7] = X;
            }
        return Extremes;
    };
    auto Turned = [&](const char* First, const char* Second) {
        const std::vector<int> A = Outline(First);
        // Frames drawn, not time: a loaded machine may draw none in a second.
        EXPECT_TRUE(Desktop.WaitForFrames(20)) << "the desktop draws no frames";
        const std::vector<int> B = Outline(Second);
        int Most = 0;
        for (std::size_t I = 0; I < A.size(); ++I)
            Most = std::max(Most, std::abs(A[I] - B[I]));
        return Most;
    };
    // A turning map shows it within a while, however slowly a loaded machine draws.
    auto TurnsWithin = [&](const char* First, const char* Second) {
        int Most = 0;
        for (int Try = 0; Try < 10 && Most <= 3; ++Try)
            Most = Turned(First, Second);
        return Most;
    };
    ASSERT_GT(Outline("map")[2], 0) << "no map in the view";
    EXPECT_GT(TurnsWithin("turning-1", "turning-2"), 3) << "the map does not turn by itself";

    // Each click acts at once: the first stops the turn, the second starts it again.
    // Two frames begun after the click: it has been handled (the units keep the desktop drawing).
    ASSERT_TRUE(Window.Click(ToggleX, ToggleY));
    EXPECT_TRUE(Desktop.WaitForFrames(2)) << "the desktop draws no frames";
    EXPECT_EQ(Turned("stopped-1", "stopped-2"), 0) << "the map still turns after the toggle";
    Window.KeepPng("stopped-2", "viewport-rotate-stopped");
    ASSERT_TRUE(Window.Click(ToggleX, ToggleY));
    EXPECT_TRUE(Desktop.WaitForFrames(2)) << "the desktop draws no frames";
    EXPECT_GT(TurnsWithin("again-1", "again-2"), 3) << "the turn did not start again";
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
