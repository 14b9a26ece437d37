// The "Viewport" window as a person meets it: tarvik_desktop opens it over a sandboxed HOME on
// a private Xvfb; a click on "Open…" brings up the file dialog, a click in its location
// field, a synthetic map's name after the folder and Return load the map, which is logged, shown in the status
// bar and drawn. The picture is kept as build/test-artifacts/viewport-map.png.
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../viewport_window_e2e.h"
#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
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
