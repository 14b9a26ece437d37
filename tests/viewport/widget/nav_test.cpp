// GLViewport navigation without GL: the panel rectangle and its clamps, the hit table, the
// actions' steps, wraps and limits, bad step scales, the reset, click and hold on a fake
// tick, and the auto-rotate toggle's rectangle and click.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "viewport/glviewport.h"

namespace {

// The tick source is a plain function pointer and cannot carry state, so the fake time lives at
// namespace scope.
std::uint64_t gNavTicks = 5000;
std::uint64_t NavFakeTicks()
{
    return gNavTicks;
}

class nav : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts at 5000 again, since the hold test works with absolute times such as
        // 5090.
        gNavTicks = 5000;
        sdl_compat::SetTickSource(&NavFakeTicks);
    }
    // The fake is taken out again so that later tests in the same program do not read a frozen
    // clock.
    void TearDown() override { sdl_compat::SetTickSource(nullptr); }

    GLViewport View;
};

} // namespace

TEST_F(nav, PanelRectangleOfANewViewportAndItsClamps)
{
    double X1, Y1, X2, Y2;
    ASSERT_TRUE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
    // The panel is 0.25 wide and 0.3875 high, which is 1.55 times the width, and stands 0.02 from
    // the right and bottom edges: 0.98 - 0.3875 is 0.5925. Y grows downwards.
    EXPECT_NEAR(X1, 0.73, 1e-12);
    EXPECT_NEAR(Y1, 0.5925, 1e-12);
    EXPECT_NEAR(X2, 0.98, 1e-12);
    EXPECT_NEAR(Y2, 0.98, 1e-12);
    View.NavWidgetSize01 = 0.05;
    ASSERT_TRUE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
    // A size of 0.05 is raised to the smallest width, 0.18.
    EXPECT_NEAR(X2 - X1, 0.18, 1e-12);
    View.NavWidgetSize01 = 0.25;
    View.NavWidgetMargin01 = 0.5;
    ASSERT_TRUE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
    // A margin of 0.5 counts as 0.2, so the right edge stops at 0.8.
    EXPECT_NEAR(X2, 0.8, 1e-12);
    View.bShowNavWidget = false;
    EXPECT_FALSE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
    // Starts as true, so the check proves that a hidden panel still writes the flag. The point
    // would lie inside the panel if it were shown.
    bool bInside = true;
    EXPECT_EQ(View.HitNavButton(0.9, 0.9, &bInside), 0);
    EXPECT_FALSE(bInside);
}

TEST_F(nav, HitTableInPanelFractions)
{
    double X1, Y1, X2, Y2;
    ASSERT_TRUE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
    struct Case
    {
        double U, V;
        int Action;
        bool bInside;
    };
    // An action of 0 with bInside true is a gap or the panel's rim: (0.32, 0.10) falls between
    // zoom in and reset. The corners (0, 0) and (1, 1) still count as inside, and 0.01 beyond an
    // edge does not.
    const Case Cases[] = {
        {0.20, 0.10, GLViewport::NavZoomIn, true}, {0.32, 0.10, 0, true},
        {0.32, 0.45, GLViewport::NavRotateLeft, true}, {0.50, 0.30, GLViewport::NavRotateUp, true},
        {0.02, 0.5, 0, true}, {0.50, 0.10, GLViewport::NavReset, true}, {0.80, 0.10, GLViewport::NavZoomOut, true},
        {0.50, 0.55, GLViewport::NavRotateDown, true}, {0.66, 0.45, GLViewport::NavRotateRight, true},
        {0.50, 0.70, GLViewport::NavPanUp, true}, {0.50, 0.90, GLViewport::NavPanDown, true},
        {0.30, 0.80, GLViewport::NavPanLeft, true}, {0.70, 0.80, GLViewport::NavPanRight, true},
        {0.041, 0.041, GLViewport::NavZoomIn, true}, {0.0, 0.0, 0, true}, {1.0, 1.0, 0, true},
        {-0.01, 0.5, 0, false}, {0.5, 1.01, 0, false},
    };
    for (const Case& C : Cases) {
        // Starts as the opposite of the expected value, so a call that leaves it unwritten fails.
        bool bInside = !C.bInside;
        // Turns panel fractions into viewport coordinates: with the default panel, (0.20, 0.10)
        // becomes 0.78 and 0.63125.
        const double X = X1 + (X2 - X1) * C.U, Y = Y1 + (Y2 - Y1) * C.V;
        EXPECT_EQ(View.HitNavButton(X, Y, &bInside), C.Action) << C.U << "," << C.V;
        EXPECT_EQ(bInside, C.bInside) << C.U << "," << C.V;
    }
    // The flag is optional, and a null pointer does not change the action returned.
    EXPECT_EQ(View.HitNavButton(X1 + (X2 - X1) * 0.2, Y1 + (Y2 - Y1) * 0.1, nullptr), GLViewport::NavZoomIn);
}

TEST_F(nav, ActionStepsWrapsAndLimitsWithoutAMap)
{
    // One step is 4.5 degrees: 178 + 4.5 is 182.5, which wraps to -177.5, and the step back gives
    // -182, which wraps to 178.
    View.OrbitYawDeg = 178.0;
    View.ApplyNavButton(GLViewport::NavRotateRight);
    EXPECT_NEAR(View.OrbitYawDeg, -177.5, 1e-12);
    View.ApplyNavButton(GLViewport::NavRotateLeft);
    EXPECT_NEAR(View.OrbitYawDeg, 178.0, 1e-12);
    // Up lowers the pitch: -178 - 4.5 is -182.5 and wraps to 177.5.
    View.OrbitPitchDeg = -178.0;
    View.ApplyNavButton(GLViewport::NavRotateUp);
    EXPECT_NEAR(View.OrbitPitchDeg, 177.5, 1e-12);
    View.OrbitPitchDeg = 180.0;
    // A step of zero size must not flip 180 to -180, because the upper end belongs to the range
    // and the lower one does not.
    View.ApplyNavButtonScaled(GLViewport::NavRotateDown, 0.0);
    EXPECT_NEAR(View.OrbitPitchDeg, 180.0, 1e-12); // (-180, 180]

    // A zoom step is 0.075 here. From 1.7 the distance goes to 1.625, then would reach 1.55 but
    // stops at 1.6 and stays there. On the far side 7.99 + 0.075 stops at 8.
    View.CameraDistance = 1.7;
    View.ApplyNavButton(GLViewport::NavZoomIn);
    EXPECT_NEAR(View.CameraDistance, 1.625, 1e-12);
    View.ApplyNavButton(GLViewport::NavZoomIn);
    EXPECT_NEAR(View.CameraDistance, 1.6, 1e-12);
    View.ApplyNavButton(GLViewport::NavZoomIn);
    EXPECT_NEAR(View.CameraDistance, 1.6, 1e-12);
    View.CameraDistance = 7.99;
    View.ApplyNavButton(GLViewport::NavZoomOut);
    EXPECT_NEAR(View.CameraDistance, 8.0, 1e-12);

    struct PanCase
    {
        double Distance;
        int Action;
        double DX, DY;
    };
    // The pan step grows with the distance, from 0.03 at 3.2 to 0.06 at 6.4. Closer in it shrinks
    // no further than half: 0.8 is a quarter of 3.2, yet the step is 0.015 and not 0.0075.
    const PanCase Pans[] = {
        {3.2, GLViewport::NavPanUp, 0, 0.03},     {3.2, GLViewport::NavPanDown, 0, -0.03},
        {3.2, GLViewport::NavPanLeft, -0.03, 0},  {3.2, GLViewport::NavPanRight, 0.03, 0},
        {0.8, GLViewport::NavPanRight, 0.015, 0}, {6.4, GLViewport::NavPanUp, 0, 0.06},
    };
    for (const PanCase& C : Pans) {
        View.CameraDistance = C.Distance;
        View.PanOffsetX = View.PanOffsetY = 0.0;
        View.ApplyNavButton(C.Action);
        EXPECT_NEAR(View.PanOffsetX, C.DX, 1e-12) << C.Action << " at " << C.Distance;
        EXPECT_NEAR(View.PanOffsetY, C.DY, 1e-12) << C.Action << " at " << C.Distance;
    }
}

TEST_F(nav, BadScalesAndNumbersStepNothingButResetStillResets)
{
    View.OrbitYawDeg = 10.0, View.CameraDistance = 5.0, View.PanOffsetX = 0.4;
    // NaN is in the list because a single step with it would turn the angle, distance or pan into
    // NaN for good.
    for (double Scale : {-1.0, std::numeric_limits<double>::quiet_NaN(), 0.0}) {
        View.ApplyNavigationAction(GLViewport::NavRotateRight, Scale);
        View.ApplyNavigationAction(GLViewport::NavZoomIn, Scale);
        View.ApplyNavigationAction(GLViewport::NavPanRight, Scale);
    }
    // Valid actions run from 1 to 11, so 12 is the first number past the end and 0 means no
    // button.
    for (int Bad : {0, 12, -3, 99})
        View.ApplyNavigationAction(Bad, 1.0);
    EXPECT_EQ(View.OrbitYawDeg, 10.0);
    EXPECT_EQ(View.CameraDistance, 5.0);
    EXPECT_EQ(View.PanOffsetX, 0.4);
    View.OrbitPitchDeg = 40.0, View.PanOffsetY = 1.0, View.SpringMapPanX = 9.0, View.SpringMapPanZ = -9.0;
    // Unlike the steps above, a reset goes through with a scale of 0.
    View.ApplyNavigationAction(GLViewport::NavReset, 0.0);
    EXPECT_EQ(View.CameraDistance, 3.2);
    EXPECT_EQ(View.OrbitYawDeg, 0.0);
    EXPECT_EQ(View.OrbitPitchDeg, -12.0);
    EXPECT_EQ(View.PanOffsetX, 0.0);
    EXPECT_EQ(View.PanOffsetY, 0.0);
    EXPECT_EQ(View.SpringMapPanX, 0.0);
    EXPECT_EQ(View.SpringMapPanZ, 0.0);
    // The reset distance of 3.2 still obeys the maximum, so it comes out as 2.5.
    View.MaxCameraDistance = 2.5;
    View.ApplyNavigationAction(GLViewport::NavReset, 1.0);
    EXPECT_EQ(View.CameraDistance, 2.5);
}

TEST_F(nav, HoldAppliesOneStepThenTheRateAfterTheDelay)
{
    View.CameraDistance = 3.2;
    View.PanOffsetY = 0.0;
    // The press applies its first step at once, at tick 5000, and the repeat begins only 90 ms
    // later.
    View.PressNavButton(GLViewport::NavPanUp);
    // The hold goes on only while the hovered button is also the active one, so a test without a
    // real pointer has to set the hover itself.
    View.HoverNavButton = GLViewport::NavPanUp;
    EXPECT_EQ(View.ActiveNavButton, GLViewport::NavPanUp);
    EXPECT_NEAR(View.PanOffsetY, 0.03, 1e-12);
    // Nothing during the first 90 ms.
    for (int Ms : {16, 33, 60, 89}) {
        gNavTicks = 5000 + Ms;
        EXPECT_FALSE(View.UpdateNavButtonHold(true)) << Ms;
    }
    EXPECT_NEAR(View.PanOffsetY, 0.03, 1e-12);
    // Then 12 steps a second, the same in 7 ms frames as in 45 ms frames.
    for (int Frame : {7, 45}) {
        View.PanOffsetY = 0.0;
        // The hold is set up by hand instead of with a press, so no first step is mixed into the
        // sum. The last update at 5000 lies before the start at 5090, and the time between the two
        // must not be counted.
        View.NavRepeatNextMs = 5090, View.NavRepeatLastMs = 5000;
        View.ActiveNavButton = GLViewport::NavPanUp;
        std::uint64_t Now = 5090;
        // Whole frames only: 142 frames of 7 ms end at 6084 and 22 frames of 45 ms at 6080. The
        // expected sum therefore uses Now and not a full second; for 7 ms it is 0.03 * 12 * 0.994,
        // or 0.35784.
        while (Now + Frame <= 6090) {
            Now += Frame;
            gNavTicks = Now;
            EXPECT_TRUE(View.UpdateNavButtonHold(true));
        }
        EXPECT_NEAR(View.PanOffsetY, 0.03 * 12.0 * double(Now - 5090) / 1000.0, 1e-9) << Frame;
    }
    // Moving off the button or letting go ends the hold.
    View.HoverNavButton = GLViewport::NavPanDown;
    // Enough time passes for a repeat to be due, so the false result comes from the hover having
    // moved to another button.
    gNavTicks += 100;
    EXPECT_FALSE(View.UpdateNavButtonHold(true));
    EXPECT_EQ(View.ActiveNavButton, 0);
    View.PressNavButton(GLViewport::NavPanDown);
    View.HoverNavButton = GLViewport::NavPanDown;
    EXPECT_FALSE(View.UpdateNavButtonHold(false));
    EXPECT_EQ(View.ActiveNavButton, 0);
    View.PressNavButton(GLViewport::NavZoomOut);
    View.ReleaseNavButton();
    EXPECT_EQ(View.ActiveNavButton, 0);
    // Zero marks that no repeat is under way.
    EXPECT_EQ(View.NavRepeatLastMs, 0u);
    // A press stops an orbit drag.
    View.bOrbitDragging = true;
    View.PressNavButton(GLViewport::NavZoomIn);
    EXPECT_FALSE(View.bOrbitDragging);
}

TEST_F(nav, AutoRotateToggleRectangleAndClick)
{
    double X1, Y1, X2, Y2;
    // The toggle is hidden on a new viewport. The point clicked next lies inside its rectangle, so
    // that click is refused for being hidden and not for missing.
    EXPECT_FALSE(View.GetAutoRotateToggleRect(X1, Y1, X2, Y2));
    EXPECT_FALSE(View.ClickAutoRotateToggle(0.9, 0.95));
    View.bShowSpringMapAutoRotateToggle = true;
    ASSERT_TRUE(View.GetAutoRotateToggleRect(X1, Y1, X2, Y2));
    EXPECT_EQ(X1, 0.89);
    EXPECT_EQ(Y1, 0.935);
    EXPECT_EQ(X2, 0.985);
    EXPECT_EQ(Y2, 0.985);
    const bool bBefore = View.bAutoRotateSpringMap;
    // Both drags are switched on so that the click can be seen to end them.
    View.bOrbitDragging = View.bPanDragging = true;
    // This is the bottom left corner, so points on the edges count as hits.
    EXPECT_TRUE(View.ClickAutoRotateToggle(0.89, 0.985));
    EXPECT_EQ(View.bAutoRotateSpringMap, !bBefore);
    EXPECT_FALSE(View.bOrbitDragging);
    EXPECT_FALSE(View.bPanDragging);
    // The two misses lie just left of the rectangle and just below it, and neither may change the
    // setting.
    EXPECT_FALSE(View.ClickAutoRotateToggle(0.88, 0.95));
    EXPECT_FALSE(View.ClickAutoRotateToggle(0.95, 0.99));
    EXPECT_EQ(View.bAutoRotateSpringMap, !bBefore);
    // A second hit puts the setting back, so the click toggles and does not simply switch on.
    EXPECT_TRUE(View.ClickAutoRotateToggle(0.95, 0.95));
    EXPECT_EQ(View.bAutoRotateSpringMap, bBefore);
}
