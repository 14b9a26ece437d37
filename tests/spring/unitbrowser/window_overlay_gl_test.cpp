// The controls over the model view, in pixels and drawn once a frame: the window as the desktop
// opens it (the window probe: headless GL with the shell's renderer) over a cache whose model
// covers the whole view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "spring/s3oviewerwindow.h"
#include "techa_fixtures.h"
#include "unit_browser_env.h"
#include "widgets/glbutton.h"
#include "widgets/gltogglebutton.h"
#include "window_probe.h"

namespace {

constexpr int kOverlayW = 1400, kOverlayH = 900;

bool OverlayIsMagenta(const tarvik_test::RGBA8& P)
{
    return P.R > 60 && P.B > 60 && std::abs(int(P.R) - int(P.B)) < 40 && P.G * 3 < P.R;
}

// The browser open on one unit, a square face on and close: it fills the view behind the
// controls.
TechAUnitBrowserWindow* OpenOverSquare(tarvik_test::WindowProbe& Probe)
{
    tarvik_test::TechACacheBuilder Tree(Probe.Home() + "/.local/share/tarvik/TechA");
    unit_browser_test::AddMagentaSquare(Tree, "corsquare.s3o");
    tarvik_test::LuaUnitFile Unit;
    Unit.Key = "corsquare";
    Unit.Faction = "CORE";
    Unit.ObjectName = "corsquare.s3o";
    Tree.AddUnit("corsquare.lua", Unit);

    auto* W = dynamic_cast<TechAUnitBrowserWindow*>(Probe.Open(TechAUnitBrowserWindow::kRegistryName));
    if (!W)
        return nullptr;
    W->SetGeometry(-0.95, 0.9, 0.95, -0.95);
    W->bAutoRotate = false;
    W->OrbitYawDeg = 0.0, W->OrbitPitchDeg = 0.0;
    W->CameraDistance = W->MinCameraDistance;
    return W;
}

TEST(window, ControlsDrawnOverTheModel)
{
    tarvik_test::WindowProbe Probe(kOverlayW, kOverlayH);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    TechAUnitBrowserWindow* W = OpenOverSquare(Probe);
    ASSERT_NE(W, nullptr);
    ASSERT_EQ(W->SelectedUnitInternalName, "corsquare");
    Probe.Draw();
    Probe.Draw();
    const auto Pixels = Probe.Pixels();
    const auto At = [&](double X, double Y) {
        const int PX = std::clamp(int((X + 1.0) * 0.5 * kOverlayW), 0, kOverlayW - 1);
        const int PY = std::clamp(int((Y + 1.0) * 0.5 * kOverlayH), 0, kOverlayH - 1);
        return Pixels[size_t(PY) * kOverlayW + size_t(PX)];
    };

    // The model shows around the controls.
    double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
    W->GetChildContentRect(CX1, CY1, CX2, CY2);
    EXPECT_TRUE(OverlayIsMagenta(At(CX1 + 0.26 * (CX2 - CX1), CY1 - 0.4 * (CY1 - CY2))))
        << At(CX1 + 0.26 * (CX2 - CX1), CY1 - 0.4 * (CY1 - CY2));
    EXPECT_TRUE(OverlayIsMagenta(At(CX1 + 0.3 * (CX2 - CX1), CY1 - 0.79 * (CY1 - CY2))));

    std::vector<GLChildWindow*> Over = {W->pPlayScriptButton, W->pStopScriptButton, W->pAutoRotateButton};
    for (GLButton* B : W->pScriptActionButtons)
        Over.push_back(B);
    for (GLChildWindow* Child : Over) {
        SCOPED_TRACE(Child->ChildWindowID);
        // Between the caption and the outline: the button's own fill, not the model.
        const double X = Child->LX1 + 0.12 * (Child->LX2 - Child->LX1);
        const double Y = 0.5 * (Child->LY1 + Child->LY2);
        EXPECT_FALSE(OverlayIsMagenta(At(X, Y))) << At(X, Y);
    }
    for (int i = 0; i < TechAUnitBrowserWindow::TeamColorButtonCount; ++i) {
        SCOPED_TRACE(i);
        const GLButton* Swatch = W->pTeamColorButtons[size_t(i)];
        const tarvik_test::RGBA8 P = At(0.5 * (Swatch->LX1 + Swatch->LX2), 0.5 * (Swatch->LY1 + Swatch->LY2));
        const GLColor& C = *Swatch->pButtonColor;
        EXPECT_NEAR(P.R, C.R * 255, 30) << P;
        EXPECT_NEAR(P.G, C.G * 255, 30) << P;
        EXPECT_NEAR(P.B, C.B * 255, 30) << P;
    }
}

// One frame draws each caption once: the controls over the view are not drawn a second time.
TEST(window, EachCaptionIsDrawnOncePerFrame)
{
    tarvik_test::WindowProbe Probe(kOverlayW, kOverlayH);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    TechAUnitBrowserWindow* W = OpenOverSquare(Probe);
    ASSERT_NE(W, nullptr);
    Probe.Draw();
    const tarvik_test::FrameText Frame = Probe.Draw();
    bool bRotate = false;
    for (size_t A = 0; A < Frame.Runs.size(); ++A) {
        const tarvik_test::TextRunBox& One = Frame.Runs[A];
        bRotate = bRotate || One.Text == W->pAutoRotateButton->sText;
        for (size_t B = A + 1; B < Frame.Runs.size(); ++B) {
            const tarvik_test::TextRunBox& Two = Frame.Runs[B];
            EXPECT_FALSE(One.Text == Two.Text && std::abs(One.Left - Two.Left) < 1.0f &&
                         std::abs(One.Top - Two.Top) < 1.0f)
                << "\"" << One.Text << "\" drawn twice at (" << One.Left << ", " << One.Top << ")";
        }
    }
    EXPECT_TRUE(bRotate) << "the Rotate caption is drawn";
}

} // namespace
