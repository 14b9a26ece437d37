// The effects panel as a person meets it: tarvik_desktop opens the "Viewport" window over a
// sandboxed HOME on a private Xvfb, a synthetic map is opened through "Open…" and its file
// dialog, Ctrl+Shift+E shows the panel over the upper right of the view and a click lands on
// its High preset button, which stays lit. The picture is kept as
// build/test-artifacts/viewport-effects.png.
#include <algorithm>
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
#include "viewport/glviewport.h"
#include "viewport/glviewportwindow.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

constexpr int kFxE2EWidth = 1024, kFxE2EHeight = 768;
constexpr double kFxX1 = -0.8, kFxY1 = 0.8, kFxX2 = 0.8, kFxY2 = -0.8;

struct FxE2EPixel
{
    int X = 0, Y = 0;
};

// Pixels from the top-left for an NDC point.
FxE2EPixel FxE2EToPixels(double X, double Y)
{
    return {int(std::lround((X + 1.0) * 0.5 * kFxE2EWidth)), int(std::lround((1.0 - Y) * 0.5 * kFxE2EHeight))};
}

// From the same window opened in-process on the same drawable: the "Open…" button's centre,
// the panel's top-left and bottom-right corners and the High button's centre.
bool FxE2ELayout(FxE2EPixel& Open, FxE2EPixel& PanelTopLeft, FxE2EPixel& PanelBottomRight, FxE2EPixel& High)
{
    tarvik_test::WindowProbe Probe(kFxE2EWidth, kFxE2EHeight);
    auto* Window = dynamic_cast<GLViewportWindow*>(Probe.Open(GLViewportWindow::kRegistryName));
    if (!Probe.Ok() || !Window || !Window->Viewport())
        return false;
    Window->SetGeometry(kFxX1, kFxY1, kFxX2, kFxY2);
    Probe.Draw();
    const GLChildWindow* Button = Window->GetChild(GLViewportWindow::kOpenButtonKey);
    if (!Button)
        return false;
    Open = FxE2EToPixels((Button->LX1 + Button->LX2) * 0.5, (Button->LY1 + Button->LY2) * 0.5);
    const GLViewport& View = *Window->Viewport();
    const double W = View.LX2 - View.LX1, H = View.LY2 - View.LY1;
    const double Left = View.LX1 + W * 0.60, Right = View.LX1 + W * 0.98, Top = View.LY1 + H * 0.02;
    PanelTopLeft = FxE2EToPixels(Left, Top);
    PanelBottomRight = FxE2EToPixels(Right, View.LY1 + H * 0.36);
    const double BW = (Right - Left - 0.04) / 3.0;
    High = FxE2EToPixels(Left + 0.012 + 2.0 * (BW + 0.006) + BW * 0.5, Top - 0.08);
    return true;
}

class effects_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"viewport-effects-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
    const std::string Output = Dir / "desktop.out";
};

// Pixels that differ between two shots inside the rectangle from A to B (inclusive).
int FxE2EChangedIn(const RgbImage& First, const RgbImage& Second, const FxE2EPixel& A, const FxE2EPixel& B)
{
    if (First.Width != Second.Width || First.Height != Second.Height || First.Rgb.empty())
        return -1;
    int N = 0;
    for (int Y = std::max(0, A.Y); Y <= std::min(First.Height - 1, B.Y); ++Y)
        for (int X = std::max(0, A.X); X <= std::min(First.Width - 1, B.X); ++X) {
            const std::size_t I = (std::size_t(Y) * std::size_t(First.Width) + std::size_t(X)) * 3;
            N += First.Rgb[I] != Second.Rgb[I] || First.Rgb[I + 1] != Second.Rgb[I + 1] ||
                 First.Rgb[I + 2] != Second.Rgb[I + 2];
        }
    return N;
}

// The lit preset button's sky blue.
bool FxE2EIsLitButton(const RgbImage& Image, const FxE2EPixel& P)
{
    const std::size_t I = (std::size_t(P.Y) * std::size_t(Image.Width) + std::size_t(P.X)) * 3;
    return Image.Rgb[I] < 90 && Image.Rgb[I + 1] > 120 && Image.Rgb[I + 2] > 180;
}

} // namespace

TEST_F(effects_e2e, PanelShownAndHighPresetClicked)
{
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "fx_map", spring_test::TestMapSpec{});
    FxE2EPixel Open, PanelTopLeft, PanelBottomRight, High;
    ASSERT_TRUE(FxE2ELayout(Open, PanelTopLeft, PanelBottomRight, High));
    // Its text, bars and buttons change a good part of the panel's area.
    const int PanelArea = (PanelBottomRight.X - PanelTopLeft.X) * (PanelBottomRight.Y - PanelTopLeft.Y);
    ASSERT_GT(PanelArea, 10000);
    SavedWindow Entry;
    Entry.Name = GLViewportWindow::kRegistryName;
    Entry.X1 = kFxX1, Entry.Y1 = kFxY1, Entry.X2 = kFxX2, Entry.Y2 = kFxY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-viewport.json", {Entry}));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       {"--window-size", std::to_string(kFxE2EWidth) + "x" + std::to_string(kFxE2EHeight),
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
    auto Click = [&](const FxE2EPixel& P) {
        Run("mousemove --window " + Window + " " + std::to_string(P.X) + " " + std::to_string(P.Y) + " click 1");
    };

    // The map through the dialog: its location field is the second row of the centred dialog.
    Click(Open);
    std::this_thread::sleep_for(2s);
    Run("mousemove --window " + Window + " " + std::to_string(kFxE2EWidth / 2 + 290) + " " +
        std::to_string(kFxE2EHeight / 2 - 167) + " click 1");
    std::this_thread::sleep_for(300ms);
    Run("key End");
    Run("type --delay 20 '" + Map.substr((Dir / "home").size()) + "'");
    std::this_thread::sleep_for(300ms);
    Run("key Return");
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    std::this_thread::sleep_for(1s);
    const RgbImage Before = Shot("before");
    ASSERT_FALSE(FxE2EIsLitButton(Before, High)) << "the panel starts hidden";

    // Shown by the keys, with the High button lit (the default quality).
    Run("key ctrl+shift+e");
    RgbImage Shown;
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(400ms);
        Shown = Shot("shown");
    } while (!FxE2EIsLitButton(Shown, High) && std::chrono::steady_clock::now() < Deadline);
    EXPECT_TRUE(FxE2EIsLitButton(Shown, High));
    EXPECT_GT(FxE2EChangedIn(Before, Shown, PanelTopLeft, PanelBottomRight), PanelArea / 20);

    Click(High);
    std::this_thread::sleep_for(1s);
    const RgbImage After = Shot("effects");
    EXPECT_TRUE(FxE2EIsLitButton(After, High));
    EXPECT_GT(FxE2EChangedIn(Before, After, PanelTopLeft, PanelBottomRight), PanelArea / 20);
    tarvik_test::RunShell("convert ppm:" + (Dir / "effects.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/viewport-effects.png 2>/dev/null");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
