// GLViewport without GL: ids and defaults, both key hooks as tables under their focus and
// air-unit gates, the debug outline with air units, local coordinates on edges, outside
// points, a drag offset and a 1-pixel-wide rectangle, and the controllable vehicle order.
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"
#include "viewport/glviewport.h"

namespace {

using namespace sdl_compat;

// Answers only which window has the focus and the drag offset.
class VpShellTarvik : public Tarvik
{
public:
    // The window queries answer null, empty or false, so a test that needs a window reaches it
    // through pFocused or the viewport's own host pointer.
    GLWindow* GetWindow(std::uint64_t) const override { return nullptr; }
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override { return {}; }
    std::vector<std::uint64_t> GetWindowIds() const override { return {}; }
    void FocusChildWindow(std::uint64_t, GLChildWindow*) override {}
    void ClearWindowFocus() override {}
    GLWindow* GetFocusedWindow() const override { return pFocused; }
    bool ActivateWindow(std::uint64_t, bool, bool, bool) override { return false; }
    bool IsAWindowAboveCoordinate(std::uint64_t) const override { return false; }
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t, double, double, double, double, bool) const override
    {
        return false;
    }
    void EmitWindowEvent(WindowEvent) override {}
    void AdoptWindow(std::uint64_t, GLWindow*) override {}

    // Not owned. Null means no window has the focus, which the key test uses to close the focus
    // gate.
    GLWindow* pFocused = nullptr;
};

// Wires a viewport to a host window, a 200 x 100 screen and the stub application, all held by
// value. Root points at Screen and App, and View at Host; members are destroyed in reverse order,
// so View goes before the objects it refers to.
class shell : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 200;
        Screen.Height = 100;
        Root.pCoreSDL = &Screen;
        Root.pTarvik = &App;
        p = &Root;
        Host.WindowID = 5;
        // With the title bar and the border inset off, the child's 0..1 rectangle covers the whole
        // host, which the pixel values in the coordinate test depend on.
        Host.bHasTitleBar = false;
        Host.bInsetChildContentByBorder = false;
        // Global coordinates run from -1 to 1 with y upwards, so Y1 is the top edge and is larger
        // than Y2.
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        View.pParentGLWindow = &Host;
        View.SX1 = View.SY1 = 0.0;
        View.SX2 = View.SY2 = 1.0;
        App.pFocused = &Host;
    }
    // Runs before the fixture's members are destroyed, so the global never points at a dead Root.
    void TearDown() override { p = nullptr; }

    CoreSDL Screen;
    VpShellTarvik App;
    Core Root;
    GLWindow Host;
    GLViewport View;
};

} // namespace

TEST_F(shell, IdsAndTheNewViewportsDefaults)
{
    EXPECT_EQ(GLViewport(7).ChildWindowID, 7u);
    // The signed id is converted to the unsigned 64-bit type, so -1 becomes its largest value.
    EXPECT_EQ(GLViewport(-1).ChildWindowID, std::uint64_t(-1));
    EXPECT_EQ(GLViewport().ChildWindowID, GLChildWindow().ChildWindowID);
    const GLViewport V;
    EXPECT_TRUE(V.bRenderDemoTetrahedron);
    EXPECT_FALSE(V.bRenderOBJModel || V.bRenderSpringMap || V.bEnableSpringMapAirUnits);
    EXPECT_TRUE(V.bShowNavWidget);
    EXPECT_EQ(V.OrbitPitchDeg, -12.0);
    EXPECT_EQ(V.CameraDistance, 3.2);
    // Five entries for the five vehicles present before any raiders are added, with only the first
    // one selected.
    EXPECT_EQ(V.SelectedVehicles, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(V.pBackColor, nullptr);
    EXPECT_EQ(V.pAutoRotateToggle, nullptr);
    EXPECT_EQ(V.RainbowTextureID, 0u);
    ASSERT_TRUE(V.VehicleRouteLifetimeToken);
    EXPECT_TRUE(*V.VehicleRouteLifetimeToken);
    EXPECT_EQ(V.JetShaderStatus, "Built-in fallback");
}

TEST_F(shell, KeyTablesFollowTheFocusAndTheAirUnits)
{
    struct Case
    {
        int Key;
        bool bShift, bCtrl;
        bool bWithAir;
    };
    // bWithAir is the answer expected once air units are on; with them off every row expects
    // false. Modifiers matter for some keys: L is refused with Ctrl alone but taken with
    // Ctrl+Shift, and 1 is taken with Ctrl but not bare. Ctrl+Shift+E is tested apart, because it
    // changes the panel and is also wanted as a priority key.
    const Case Cases[] = {
        {SDLK_E, false, true, false},  {SDLK_E, true, false, false},  {SDLK_L, true, true, true},
        {SDLK_L, false, true, false},  {SDLK_R, true, true, true},    {SDLK_COMMA, false, false, true},
        {SDLK_MINUS, true, true, true}, {SDLK_PERIOD, false, false, true}, {SDLK_EQUALS, false, false, true},
        {SDLK_LEFTBRACKET, false, false, true}, {SDLK_LEFTBRACKET, true, true, true},
        {SDLK_RIGHTBRACKET, false, false, true}, {SDLK_1, false, true, true}, {SDLK_1, false, false, false},
        {SDLK_3, true, true, true},    {SDLK_F6, false, false, true}, {SDLK_F8, true, false, true},
        {SDLK_A, true, true, false},   {SDLK_F9, false, false, false},
    };
    for (const bool bAir : {false, true})
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::to_string(C.Key) + (bAir ? " with air units" : " without"));
            View.bEnableSpringMapAirUnits = bAir;
            EXPECT_EQ(View.HandleGlobalKey(C.Key, C.bShift, C.bCtrl, false), bAir && C.bWithAir);
            EXPECT_FALSE(View.WantsPriorityGlobalKey(C.Key, C.bShift, C.bCtrl, false));
        }
    // The table's plain Ctrl+E and Shift+E rows must not have opened the panel.
    EXPECT_FALSE(View.bShowJetEffectsPanel);

    // Ctrl+Shift+E: wanted first and consumed only with air units and the host focused.
    View.bEnableSpringMapAirUnits = false;
    EXPECT_FALSE(View.WantsPriorityGlobalKey(SDLK_E, true, true, false));
    EXPECT_FALSE(View.HandleGlobalKey(SDLK_E, true, true, false));
    View.bEnableSpringMapAirUnits = true;
    EXPECT_TRUE(View.WantsPriorityGlobalKey(SDLK_E, true, true, true));
    App.pFocused = nullptr;
    EXPECT_FALSE(View.WantsPriorityGlobalKey(SDLK_E, true, true, false));
    // The table accepts this same key with air units on, so the missing focus alone makes it
    // refused here.
    EXPECT_FALSE(View.HandleGlobalKey(SDLK_LEFTBRACKET, false, false, false));
    App.pFocused = &Host;

    // One toggle per press: holding the keys does not toggle again until the frame step
    // clears the held flag.
    EXPECT_TRUE(View.HandleGlobalKey(SDLK_E, true, true, false));
    EXPECT_TRUE(View.bShowJetEffectsPanel);
    EXPECT_EQ(Host.sStatusBarText, "Ostrel effects panel shown.");
    // The repeat is still consumed although the panel stays as it was, so true means the key was
    // handled, not that something changed.
    EXPECT_TRUE(View.HandleGlobalKey(SDLK_E, true, true, false));
    EXPECT_TRUE(View.bShowJetEffectsPanel);
    View.bJetPanelToggleKeyHeld = false;
    EXPECT_TRUE(View.HandleGlobalKey(SDLK_E, true, true, false));
    EXPECT_FALSE(View.bShowJetEffectsPanel);
    EXPECT_EQ(Host.sStatusBarText, "Ostrel effects panel hidden.");
}

TEST_F(shell, LocalCoordinatesOnEdgesOutsideAndWhileDragged)
{
    struct Case
    {
        double X, Y;
        double U, V;
        bool bInside;
        int XPx, YPx;
    };
    // The viewport fills the screen: 200 x 100 pixels.
    const Case Cases[] = {
        {-1.0, 1.0, 0.0, 0.0, true, 0, 0},      {1.0, -1.0, 1.0, 1.0, true, 199, 99},
        {0.0, 0.0, 0.5, 0.5, true, 100, 50},    {-1.5, 0.0, 0.0, 0.5, false, 0, 50},
        {0.0, 2.0, 0.5, 0.0, false, 100, 0},    {3.0, -3.0, 1.0, 1.0, false, 199, 99},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
        // Starting from -1, which no case expects, shows that the outputs are written even when
        // the point lies outside.
        double U = -1, V = -1;
        int XPx = -1, YPx = -1;
        EXPECT_EQ(View.GlobalToLocal01(C.X, C.Y, U, V), C.bInside);
        EXPECT_DOUBLE_EQ(U, C.U);
        EXPECT_DOUBLE_EQ(V, C.V);
        EXPECT_EQ(View.GlobalToLocalPixels(C.X, C.Y, XPx, YPx), C.bInside);
        EXPECT_EQ(XPx, C.XPx);
        EXPECT_EQ(YPx, C.YPx);
    }
    // Dragged by (0.5, 0) while moving: the left edge follows the offset.
    App.DragPreviewOffsetX = 0.5;
    App.PointerCaptureWindowID = Host.WindowID;
    App.PointerCapture = Tarvik::PointerCaptureMoveWindow;
    Host.bMoving = true;
    double DX = 0, DY = 0;
    View.GetActiveWindowPreviewDelta(DX, DY);
    EXPECT_EQ(DX, 0.5);
    double U = -1, V = -1;
    // The left edge moves from -1 to -0.5, so this point is U = 0, while -0.75 now falls outside.
    EXPECT_TRUE(View.GlobalToLocal01(-0.5, 1.0, U, V));
    EXPECT_DOUBLE_EQ(U, 0.0);
    EXPECT_FALSE(View.GlobalToLocal01(-0.75, 1.0, U, V));
    // The offset and the capture stay set; clearing the moving flag alone brings the delta back to
    // zero.
    Host.bMoving = false;
    View.GetActiveWindowPreviewDelta(DX, DY);
    EXPECT_EQ(DX, 0.0);

    // One pixel wide: x is always 0.
    View.SX2 = 0.005;
    int XPx = -1, YPx = -1;
    for (const double X : {-1.0, -0.9975, -0.995, 0.5}) {
        View.GlobalToLocalPixels(X, 0.0, XPx, YPx);
        EXPECT_EQ(XPx, 0) << X;
    }

    // Without a host: the widget's own rectangle.
    View.pParentGLWindow = nullptr;
    View.LX1 = -1, View.LY1 = 1, View.LX2 = 0, View.LY2 = 0;
    GLdouble X1 = 9, Y1 = 9, X2 = 9, Y2 = 9;
    View.GetRenderedViewportRect(X1, Y1, X2, Y2);
    EXPECT_EQ(X1, -1.0);
    EXPECT_EQ(Y2, 0.0);
    EXPECT_FALSE(View.HandleGlobalKey(SDLK_COMMA, false, false, false));
}

TEST_F(shell, ControllableVehiclesComeInTheirFixedOrder)
{
    // Resized before any pointers are collected, since growing the container afterwards could move
    // its elements and leave those pointers dangling.
    View.RaiderVehicles.resize(2);
    const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
    // Raiders come last, so adding them leaves indices 0 to 4 unchanged; SelectedVehicles is
    // indexed by this same order.
    const std::vector<const VehicleUnit*> Expected = {&View.MapVehicle,      &View.EscortVehicles[0],
                                                      &View.EscortVehicles[1], &View.KrogVehicle,
                                                      &View.PyroVehicle,     &View.RaiderVehicles[0],
                                                      &View.RaiderVehicles[1]};
    const std::vector<const VehicleUnit*> Const = std::as_const(View).GetControllableVehicles();
    EXPECT_EQ(Const, Expected);
    // The two vectors differ in element type and cannot be compared whole, so the sizes must match
    // before the loop indexes both.
    ASSERT_EQ(All.size(), Expected.size());
    for (std::size_t I = 0; I < All.size(); ++I)
        EXPECT_EQ(All[I], Expected[I]) << I;
}
