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
#include "shell/desktop_tarvik.h"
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

// Pixels of the middle of the view (clear of the frame-rate text, the "Open…" button and the
// navigation panel) that are not the view's clear colour: how much of a model or map shows.
int WeScenePixels(const RgbImage& Image, const tarvik_test::PixelBox& View)
{
    const int W = View.Right - View.Left, H = View.Bottom - View.Top;
    const tarvik_test::PixelBox Middle{View.Left + W * 15 / 100, View.Top + H * 12 / 100, View.Left + W * 70 / 100,
                                       View.Top + H * 95 / 100};
    const int Background = tarvik_test::ColourPixels(Image, Middle, 13, 15, 26, 8);
    return (Middle.Right - Middle.Left) * (Middle.Bottom - Middle.Top) - Background;
}

// The same count for each file opened in a new Viewport window, drawn in-process at the same
// place on the same drawable size (one probe: the viewport's batches belong to one context).
std::vector<int> WeFreshScenePixels(const std::vector<std::string>& Paths, const tarvik_test::PixelBox& View)
{
    std::vector<int> Counts;
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    for (const std::string& Path : Paths) {
        auto* Window = dynamic_cast<GLViewportWindow*>(Probe.Open(GLViewportWindow::kRegistryName));
        if (!Probe.Ok() || !Window || !Window->OpenPath(Path))
            return {};
        Window->SetGeometry(viewport_e2e::kX1, viewport_e2e::kY1, viewport_e2e::kX2, viewport_e2e::kY2);
        Probe.Draw();
        const std::optional<RgbImage> Image = viewport_e2e::ProbePicture(Probe);
        if (!Image)
            return {};
        Counts.push_back(WeScenePixels(*Image, View));
        Probe.Desktop().DestroyWindow(Window->WindowID);
    }
    return Counts;
}

} // namespace

TEST_F(window_e2e, EachFileOpenedAfterAnotherShowsAsInANewWindow)
{
    // A map, then a model, a zoom, another model and the map again, all through the dialog:
    // each shows as a new window shows it, whatever the one before left behind.
    const std::string Home = Dir / "home";
    const std::string Map = spring_test::WriteTestMap(Home, "hills", spring_test::TestMapSpec{});
    const std::string Wuson = Home + "/WusonOBJ.obj", Box = Home + "/box.obj";
    ASSERT_EQ(std::system(("cp /usr/share/assimp/models/OBJ/WusonOBJ.obj /usr/share/assimp/models/OBJ/box.obj '" +
                           Home + "/'")
                              .c_str()),
              0);
    int ButtonX = 0, ButtonY = 0;
    tarvik_test::PixelBox View, Bar;
    ASSERT_TRUE(viewport_e2e::WindowLayout(ButtonX, ButtonY, Bar, {}, nullptr, &View));
    // The model turns: a new window shows it from any side, so a third of its pixels will do.
    const std::vector<int> Fresh = WeFreshScenePixels({Wuson, Box}, View);
    ASSERT_EQ(Fresh.size(), 2u);
    const int FreshWuson = Fresh[0], FreshBox = Fresh[1];
    ASSERT_GT(FreshWuson, 3000);
    ASSERT_GT(FreshBox, 3000);
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    const auto Open = [&](const std::string& Path) {
        const std::string Failure = viewport_e2e::OpenMapThroughDialog(Path, Home, ButtonX, ButtonY, Window);
        EXPECT_TRUE(Failure.empty()) << Path << ": " << Failure;
    };
    const auto ShowsAtLeast = [&](const char* Name, int Pixels) {
        const std::optional<RgbImage> Shot =
            Window.ShotUntil(Name, [&](const RgbImage& Image) { return WeScenePixels(Image, View) >= Pixels; });
        Window.KeepPng(Name, std::string("viewport-reopen-") + Name);
        return Shot ? WeScenePixels(*Shot, View) : -1;
    };

    Open(Map);
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    const int MapPixels = ShowsAtLeast("map", 20000);
    ASSERT_GE(MapPixels, 20000) << "the map shows";

    Open(Wuson);
    EXPECT_GE(ShowsAtLeast("model-after-map", FreshWuson / 3), FreshWuson / 3) << "of " << FreshWuson;

    // Zoomed out as far as it goes: the next model is still framed as new.
    ASSERT_TRUE(Window.Xdotool("mousemove --window " + Window.Id() + " " + std::to_string(View.CentreX()) + " " +
                               std::to_string(View.CentreY()) + " click --repeat 24 --delay 30 5"));
    Open(Box);
    EXPECT_GE(ShowsAtLeast("model-after-model", FreshBox / 3), FreshBox / 3) << "of " << FreshBox;

    Open(Map);
    ASSERT_TRUE(Desktop.WaitForMore("Viewport: map '" + Map + "' loaded", 1, 60s)) << ReadFile(Output);
    EXPECT_GE(ShowsAtLeast("map-after-model", MapPixels / 2), MapPixels / 2) << "of " << MapPixels;
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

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
