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

constexpr int kVwE2EWidth = 1024, kVwE2EHeight = 768;
constexpr double kVwX1 = -0.8, kVwY1 = 0.8, kVwX2 = 0.8, kVwY2 = -0.8;

int VwE2EChanged(const RgbImage& A, const RgbImage& B)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (std::size_t I = 0; I + 2 < A.Rgb.size(); I += 3)
        N += A.Rgb[I] != B.Rgb[I] || A.Rgb[I + 1] != B.Rgb[I + 1] || A.Rgb[I + 2] != B.Rgb[I + 2];
    return N;
}

// The "Open…" button's centre in pixels from the top-left, from the same window opened
// in-process on the same drawable size.
bool VwE2EOpenButtonCentre(int& X, int& Y)
{
    tarvik_test::WindowProbe Probe(kVwE2EWidth, kVwE2EHeight);
    GLWindow* Window = Probe.Open(GLViewportWindow::kRegistryName);
    if (!Probe.Ok() || !Window)
        return false;
    Window->SetGeometry(kVwX1, kVwY1, kVwX2, kVwY2);
    Probe.Draw();
    const GLChildWindow* Button = Window->GetChild(GLViewportWindow::kOpenButtonKey);
    if (!Button)
        return false;
    X = int(std::lround(((Button->LX1 + Button->LX2) * 0.5 + 1.0) * 0.5 * kVwE2EWidth));
    Y = int(std::lround((1.0 - (Button->LY1 + Button->LY2) * 0.5) * 0.5 * kVwE2EHeight));
    return true;
}

class window_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"viewport-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
    const std::string Output = Dir / "desktop.out";
};

} // namespace

TEST_F(window_e2e, OpenAMapThroughTheDialog)
{
    // In the sandbox's home, where the dialog opens: the location field then holds its folder.
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "e2e_map", spring_test::TestMapSpec{});
    int ButtonX = 0, ButtonY = 0;
    ASSERT_TRUE(VwE2EOpenButtonCentre(ButtonX, ButtonY));
    SavedWindow Entry;
    Entry.Name = GLViewportWindow::kRegistryName;
    Entry.X1 = kVwX1, Entry.Y1 = kVwY1, Entry.X2 = kVwX2, Entry.Y2 = kVwY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-viewport.json", {Entry}));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       {"--window-size", std::to_string(kVwE2EWidth) + "x" + std::to_string(kVwE2EHeight),
                        "--windows", GLViewportWindow::kRegistryName});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    std::this_thread::sleep_for(1s);
    auto Shot = [&](const char* Name) {
        std::optional<RgbImage> Image = tarvik_test::ScreenshotWindow(Window, Dir / (std::string(Name) + ".ppm"));
        EXPECT_TRUE(Image.has_value()) << Name;
        return Image.value_or(RgbImage{});
    };
    auto Run = [&](const std::string& Args) {
        const std::string Command = "xdotool windowfocus --sync " + Window + " " + Args;
        ASSERT_EQ(tarvik_test::RunShell(Command), 0) << Command;
    };

    const RgbImage Before = Shot("before");
    Run("mousemove --window " + Window + " " + std::to_string(ButtonX) + " " + std::to_string(ButtonY) +
        " click 1");
    // Wait until the dialog covers the view: a loaded machine may be slow to draw it.
    {
        const auto Deadline = std::chrono::steady_clock::now() + 30s;
        RgbImage Dialog;
        do {
            std::this_thread::sleep_for(300ms);
            Dialog = Shot("dialog");
        } while (VwE2EChanged(Before, Dialog) < 100000 && std::chrono::steady_clock::now() < Deadline);
        ASSERT_GE(VwE2EChanged(Before, Dialog), 100000);
        std::this_thread::sleep_for(300ms);
    }
    // The dialog sits centred at its fixed size (760 x 520 px): its location field is the
    // second row. A click past the folder's text puts the caret at its end.
    Run("mousemove --window " + Window + " " + std::to_string(kVwE2EWidth / 2 + 290) + " " +
        std::to_string(kVwE2EHeight / 2 - 167) + " click 1");
    std::this_thread::sleep_for(300ms);
    Run("key End");
    Run("type --delay 20 '" + Map.substr((Dir / "home").size()) + "'");
    std::this_thread::sleep_for(300ms);
    Run("key Return");
    EXPECT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);

    // The map replaces the tetrahedron: many pixels change. A loaded machine may be slow to
    // draw, so look again until a deadline.
    RgbImage After;
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(500ms);
        After = Shot("map");
    } while (VwE2EChanged(Before, After) < 20000 && std::chrono::steady_clock::now() < Deadline);
    EXPECT_GE(VwE2EChanged(Before, After), 20000);
    tarvik_test::RunShell("convert ppm:" + (Dir / "map.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/viewport-map.png 2>/dev/null");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
