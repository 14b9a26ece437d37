// A selection drag over the "Viewport" window's map in the real desktop on headless GL: the
// same rectangle selects the same units however its events fell into frames, a press, a
// move and a release in one batch (a slow frame, a quick hand) included.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_desktop_events.h"
#include "shell/desktop_tarvik.h"
#include "spring_test_maps.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"
#include "viewport/glviewportwindow.h"
#include "window_probe.h"

namespace {

using tarvik_test::PointerButton;
using tarvik_test::PointerMove;
using Event = sdl_compat::DesktopEvent;

constexpr int kW = 1024, kH = 768;

} // namespace

TEST(drag, ASelectionDragSelectsItsRectangleHoweverItsEventsFellIntoFrames)
{
    tarvik_test::WindowProbe Probe(kW, kH);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Window = dynamic_cast<GLViewportWindow*>(Probe.Open(GLViewportWindow::kRegistryName));
    ASSERT_NE(Window, nullptr);
    GLViewport& View = *Window->Viewport();
    ASSERT_TRUE(Window->OpenPath(spring_test::WriteTestMap(Probe.Home(), "hills", spring_test::TestMapSpec{})));
    for (int Try = 0; Try < 20 && !View.HasSpringMap(); ++Try)
        Probe.Settle(100);
    ASSERT_TRUE(View.HasSpringMap()) << Window->sStatusBarText;
    View.bAutoRotateSpringMap = false;
    // Straight down from high above: the whole map and every unit on it in the view.
    View.OrbitPitchDeg = 84.0;
    View.CameraDistance = std::min(View.MaxCameraDistance, 2.0 * View.CameraDistance);
    Probe.Draw();
    const std::size_t Units = View.GetControllableVehicles().size();
    ASSERT_GT(Units, 3u);

    GLdouble L = 0, T = 0, R = 0, B = 0;
    View.GetRenderedViewportRect(L, T, R, B);
    auto Px = [&](double U, double V, int& X, int& Y) {
        X = int(std::lround((L + (R - L) * U + 1.0) * 0.5 * kW));
        Y = int(std::lround((1.0 - (T + (B - T) * V)) * 0.5 * kH));
    };
    // From the top left, clear of the frame-rate text, to the bottom right, over the
    // navigation panel (only the press must miss it).
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, XM = 0, YM = 0;
    Px(0.03, 0.12, X0, Y0);
    Px(0.99, 0.99, X1, Y1);
    Px(0.5, 0.5, XM, YM);
    constexpr int L0 = sdl_compat::kMouseButtonLeft;
    struct Shape
    {
        const char* What;
        std::vector<std::vector<Event>> Frames;
    };
    const std::vector<Shape> Shapes = {
        {"a slow drag, a frame per event",
         {{PointerMove(X0, Y0), PointerButton(X0, Y0, L0, true)},
          {PointerMove(XM, YM)},
          {PointerMove(X1, Y1)},
          {PointerButton(X1, Y1, L0, false)}}},
        {"press, move and release in one batch",
         {{PointerMove(X0, Y0), PointerButton(X0, Y0, L0, true), PointerMove(X1, Y1), PointerButton(X1, Y1, L0, false)}}},
        {"press, then two moves and the release in one batch",
         {{PointerMove(X0, Y0), PointerButton(X0, Y0, L0, true)},
          {PointerMove(XM, YM), PointerMove(X1, Y1), PointerButton(X1, Y1, L0, false)}}},
    };
    for (const Shape& S : Shapes) {
        View.SelectedVehicles.assign(Units, false);
        View.bSelectedAirUnit = false;
        for (const std::vector<Event>& Batch : S.Frames) {
            Probe.Send(Batch);
            for (int Extra = 0; Extra < 8 && Probe.Desktop().HasDeferredInput(); ++Extra)
                Probe.Send({});
        }
        EXPECT_FALSE(View.bUnitSelectionDragging) << S.What;
        const auto Selected = std::count(View.SelectedVehicles.begin(), View.SelectedVehicles.end(), true);
        EXPECT_EQ(std::size_t(Selected), Units) << S.What << ": " << Window->sStatusBarText;
        EXPECT_NE(Window->sStatusBarText.find(" unit(s) selected."), std::string::npos) << S.What << ": "
                                                                                      << Window->sStatusBarText;
    }
}
