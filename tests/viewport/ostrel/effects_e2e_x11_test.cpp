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

struct FxE2EPixel
{
    int X = 0, Y = 0;
};

// Pixels from the top-left for an NDC point.
FxE2EPixel FxE2EToPixels(double X, double Y)
{
    return {int(std::lround((X + 1.0) * 0.5 * kWidth)), int(std::lround((1.0 - Y) * 0.5 * kHeight))};
}

// From the same window opened in-process on the same drawable: the "Open…" button's centre,
// the panel's top-left and bottom-right corners and the High button's centre.
bool FxE2ELayout(FxE2EPixel& Open, FxE2EPixel& PanelTopLeft, FxE2EPixel& PanelBottomRight, FxE2EPixel& High)
{
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    auto* Window = dynamic_cast<GLViewportWindow*>(Probe.Open(GLViewportWindow::kRegistryName));
    if (!Probe.Ok() || !Window || !Window->Viewport())
        return false;
    Window->SetGeometry(viewport_e2e::kX1, viewport_e2e::kY1, viewport_e2e::kX2, viewport_e2e::kY2);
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

class effects_e2e : public tarvik_test::DesktopTest
{
protected:
    effects_e2e() : DesktopTest("viewport-effects-e2e") {}
};

// The rectangle from A to B (inclusive).
tarvik_test::PixelBox FxE2EBox(const FxE2EPixel& A, const FxE2EPixel& B)
{
    return {A.X, A.Y, B.X + 1, B.Y + 1};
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
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    auto Click = [&](const FxE2EPixel& P) { ASSERT_TRUE(Window.Click(P.X, P.Y)); };

    // The map through the dialog.
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", Open.X, Open.Y, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    std::this_thread::sleep_for(1s);
    const RgbImage Before = Window.Shot("before");
    ASSERT_FALSE(FxE2EIsLitButton(Before, High)) << "the panel starts hidden";

    // Shown by the keys, with the High button lit (the default quality).
    ASSERT_TRUE(Window.Xdotool("key ctrl+shift+e"));
    const auto Lit = [&](const RgbImage& Image) { return FxE2EIsLitButton(Image, High); };
    const RgbImage Shown = Window.ShotUntil("shown", Lit, 20s, 400ms).value_or(RgbImage{});
    EXPECT_TRUE(FxE2EIsLitButton(Shown, High));
    EXPECT_GT(tarvik_test::ChangedPixels(Before, Shown, FxE2EBox(PanelTopLeft, PanelBottomRight)), PanelArea / 20);

    Click(High);
    std::this_thread::sleep_for(1s);
    const RgbImage After = Window.Shot("effects");
    EXPECT_TRUE(FxE2EIsLitButton(After, High));
    EXPECT_GT(tarvik_test::ChangedPixels(Before, After, FxE2EBox(PanelTopLeft, PanelBottomRight)), PanelArea / 20);
    Window.KeepPng("effects", "viewport-effects");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
