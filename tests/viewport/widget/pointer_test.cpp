// GLViewport's pointer poll as scripted frames on a flat map without GL: overlay clicks (the
// navigation panel's background and buttons, the effects panel's presets and its space
// between them), right-button orders (click against drag at 0.006, with and without Shift,
// the aircraft alone, nothing selected), the selection drag with Shift and the Alt orbit, the
// patrol keys and clicks with their texts, the wheel, the orbit rate, a pan that leaves the
// widget, and the consumption mark of every frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pointer_fixture.h"
#include "spring/airsim.h"

namespace {

using pointer_test::PtViewFixture;
using namespace sdl_compat;

// Indices 0, 1 and 2 are the left, middle and right button, the order Frame copies them into
// Pointer.pButton. An array says what is held during a frame, not what changed, so a press is a
// frame with the button set that follows one without it. That is why the tests put a kPtNone frame
// before a press.
constexpr std::array<bool, 3> kPtNone{false, false, false}, kPtLeft{true, false, false},
    kPtMiddle{false, true, false}, kPtRight{false, false, true};

class pointer : public PtViewFixture
{
protected:
    // The navigation panel's point at panel fractions (u, v).
    static void PanelPoint(const GLViewport& View, double U, double V, double& X01, double& Y01)
    {
        // U runs from the X1 edge to the X2 edge and V from Y1 to Y2, so a test names a spot on
        // the panel without knowing its size. ASSERT_TRUE needs a function returning void, so the
        // point comes back through X01 and Y01.
        double X1, Y1, X2, Y2;
        ASSERT_TRUE(View.GetNavWidgetPanelRect(X1, Y1, X2, Y2));
        X01 = X1 + (X2 - X1) * U;
        Y01 = Y1 + (Y2 - Y1) * V;
    }
    // Spawns an aircraft and marks it selected, leaving the vehicle selection as it is. The
    // reference lets a test read the aircraft's ActiveCommand after the frames that gave the
    // order. Position and target altitude are both 150, the height the formation test expects in
    // the order's points.
    AirUnit& SelectedAircraft()
    {
        AirUnit& Unit = View.AirSimulation.SpawnAircraft();
        Unit.Aircraft.TargetAltitude = 150.0f;
        Unit.Aircraft.Position = Vec3D{0.0, 150.0, 0.0};
        View.bSelectedAirUnit = true;
        return Unit;
    }
};

} // namespace

TEST_F(pointer, NavigationPanelBackgroundIsConsumedAndStartsNothing)
{
    // U = 0.02 lies so close to the panel's X1 edge that moving 0.1 to the left leaves the panel
    // while staying in the view. The second frame thus covers a press that began on the background
    // and is held elsewhere: still consumed, but turning nothing.
    double X01, Y01;
    PanelPoint(View, 0.02, 0.5, X01, Y01);
    const double Distance = View.CameraDistance, Yaw = View.OrbitYawDeg;
    EXPECT_TRUE(Frame(X01, Y01, kPtLeft)) << "press on the background";
    EXPECT_FALSE(View.bOrbitDragging);
    EXPECT_FALSE(View.bUnitSelectionDragging);
    EXPECT_TRUE(Frame(X01 - 0.1, Y01, kPtLeft)) << "held inside";
    EXPECT_EQ(View.OrbitYawDeg, Yaw);
    EXPECT_FALSE(Frame(0.3, 0.3, kPtNone)) << "released away from every overlay";
    EXPECT_TRUE(Frame(X01, Y01, kPtNone)) << "hovering the panel";
    EXPECT_EQ(View.CameraDistance, Distance);

    // A button applies its step at the press and ends with the release.
    PanelPoint(View, 0.2, 0.1, X01, Y01);
    EXPECT_TRUE(Frame(X01, Y01, kPtLeft));
    // Distance was read before the background was pressed, so one button step accounts for the
    // whole difference.
    EXPECT_NEAR(View.CameraDistance, Distance - View.ZoomStep * View.NavZoomStepMultiplier, 1e-12);
    EXPECT_EQ(View.ActiveNavButton, GLViewport::NavZoomIn);
    EXPECT_FALSE(View.bUnitSelectionDragging);
    Frame(X01, Y01, kPtNone);
    EXPECT_EQ(View.ActiveNavButton, 0);
}

TEST_F(pointer, EffectsPanelPresetsApplyAndASpaceBetweenThemEndsADrag)
{
    View.bShowJetEffectsPanel = true;
    // Button b's centre: x = 0.332 + 0.246 b and y = 0.88 in device coordinates.
    struct Case
    {
        int Button;
        JetExhaustQuality Quality;
        float Scale;
        const char* Text;
    };
    const Case Cases[] = {
        {0, JetExhaustQuality::Low, 0.5f, "Ostrel effects: Low (50%)."},
        {1, JetExhaustQuality::Medium, 0.75f, "Ostrel effects: Medium (75%)."},
        {2, JetExhaustQuality::High, 1.0f, "Ostrel effects: High (100%)."},
    };
    for (const Case& C : Cases) {
        // A frame with no button, away from the panel, ends the previous case's press. Without it
        // the left button would stay held from one preset to the next and no new press would be
        // seen.
        Frame(0.3, 0.7, kPtNone);
        // Device coordinates run from -1 to 1 with y upwards, while Frame takes 0 to 1 with y
        // downwards. Button 0 at x = 0.332 becomes 0.666, button 2 at x = 0.824 becomes 0.912, and
        // y = 0.88 becomes 0.06.
        const double X01 = (0.332 + 0.246 * C.Button + 1.0) * 0.5, Y01 = (1.0 - 0.88) * 0.5;
        EXPECT_TRUE(Frame(X01, Y01, kPtLeft)) << C.Text;
        EXPECT_EQ(View.JetExhausts.Debug().Quality, C.Quality) << C.Text;
        EXPECT_EQ(View.JetPostProcessRenderScale, C.Scale) << C.Text;
        EXPECT_EQ(Status(), C.Text);
        EXPECT_FALSE(View.bUnitSelectionDragging || View.bOrbitDragging) << C.Text;
    }

    // A pan runs; a left press in the panel between the buttons ends it and starts nothing.
    Frame(0.3, 0.7, kPtNone);
    EXPECT_TRUE(Frame(0.3, 0.7, kPtMiddle));
    EXPECT_TRUE(View.bPanDragging);
    Host.sStatusBarText.clear();
    // Button 0 spans 0.212 to 0.452 and button 1 starts at 0.458, so 0.455 is the middle of a gap
    // 0.006 wide. In local coordinates the point is 0.7275.
    const double GapX01 = (0.212 + 0.24 + 0.003 + 1.0) * 0.5; // between buttons 0 and 1
    // The middle button stays down along with the new left press, so the pan cannot have ended
    // through its own release.
    EXPECT_TRUE(Frame(GapX01, (1.0 - 0.88) * 0.5, {true, true, false}));
    EXPECT_FALSE(View.bPanDragging);
    EXPECT_FALSE(View.bOrbitDragging || View.bUnitSelectionDragging);
    EXPECT_EQ(Status(), "");
    // The scale is still the 1.0 of the last preset pressed, so the click in the gap applied no
    // preset.
    EXPECT_EQ(View.JetPostProcessRenderScale, 1.0f);
}

TEST_F(pointer, RightButtonClickAgainstDragWithAndWithoutShift)
{
    // Entry 0 of the selection is View.MapVehicle, whose Target is read at the end of the test.
    View.SelectedVehicles[0] = true;
    struct Case
    {
        double ReleaseDX; // where the pointer is at release, from the press
        double DetourDX;  // a frame in between at this offset
        bool bShift;
        const char* Text;
    };
    // An offset of 0.005 is 2 pixels of 400 and stays under the 0.006 limit, so it remains a
    // click. The rows with a detour of 0.01 come back to the exact press point and still count as
    // drags: once the limit is passed, returning does not undo it. Shift changes an immediate
    // order into a queued one in both kinds.
    const Case Cases[] = {
        {0.005, 0.005, false, "Selected units ordered to waypoint."},
        {0.005, 0.005, true, "Waypoint queued for selected units."},
        {0.0, 0.01, false, "Formation move order issued."},
        {0.0, 0.01, true, "Formation waypoint queued."},
        {0.2, 0.2, false, "Formation move order issued."},
    };
    for (const Case& C : Cases) {
        SDL_SetModState(C.bShift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE);
        Host.sStatusBarText.clear();
        Frame(0.4, 0.5, kPtNone);
        EXPECT_TRUE(Frame(0.4, 0.5, kPtRight)) << C.Text;
        EXPECT_TRUE(View.bFormationOrderDragging) << C.Text;
        EXPECT_TRUE(Frame(0.4 + C.DetourDX, 0.5, kPtRight)) << C.Text;
        EXPECT_TRUE(Frame(0.4 + C.ReleaseDX, 0.5, kPtRight)) << C.Text;
        EXPECT_EQ(Status(), "") << "nothing before the release";
        EXPECT_TRUE(Frame(0.4 + C.ReleaseDX, 0.5, kPtNone)) << C.Text;
        EXPECT_EQ(Status(), C.Text);
        EXPECT_FALSE(View.bFormationOrderDragging || View.bFormationOrderDragMoved) << C.Text;
    }
    // The last plain click put the vehicle's goal under the pointer.
    SDL_SetModState(SDL_KMOD_NONE);
    // The last row of the table was a drag, so a plain click giving the plain order here also
    // shows that the moved state does not carry over into the next press.
    Frame(0.6, 0.3, kPtNone);
    Frame(0.6, 0.3, kPtRight);
    Frame(0.6, 0.3, kPtNone);
    EXPECT_EQ(Status(), "Selected units ordered to waypoint.");
    const Vec3D Want = Ground(0.6, 0.3);
    EXPECT_NEAR(View.MapVehicle.Target.X, Want.X, 1e-6);
    EXPECT_NEAR(View.MapVehicle.Target.Z, Want.Z, 1e-6);
}

TEST_F(pointer, RightDragWithOnlyTheAircraftGivesAFormationAndWithNothingOnlyConsumes)
{
    AirUnit& Unit = SelectedAircraft();
    Frame(0.3, 0.5, kPtNone);
    Frame(0.3, 0.5, kPtRight);
    Frame(0.5, 0.5, kPtRight);
    Frame(0.7, 0.5, kPtRight);
    EXPECT_TRUE(Frame(0.7, 0.5, kPtNone));
    EXPECT_EQ(Status(), "Formation move order issued.");
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::Move);
    // Two points are the least a drag from 0.3 to 0.7 should leave. The assertion also stops the
    // test before back() is called on an empty list.
    ASSERT_GE(Unit.ActiveCommand.Points.size(), 2u);
    EXPECT_NEAR(Unit.ActiveCommand.Points.back().X, Ground(0.7, 0.5).X, 1e-6);
    EXPECT_NEAR(Unit.ActiveCommand.Points.back().Z, Ground(0.7, 0.5).Z, 1e-6);
    EXPECT_NEAR(Unit.ActiveCommand.Points.back().Y, 150.0, 1e-6);

    // Nothing selected: consumed while held inside, no drag, no order, no text.
    View.bSelectedAirUnit = false;
    Host.sStatusBarText.clear();
    Frame(0.3, 0.5, kPtNone);
    EXPECT_TRUE(Frame(0.3, 0.5, kPtRight));
    EXPECT_FALSE(View.bFormationOrderDragging);
    EXPECT_TRUE(Frame(0.6, 0.5, kPtRight));
    // A running drag claims the pointer outside the view too, as the pan test shows. This frame
    // being left unclaimed therefore fits with no drag having started.
    EXPECT_FALSE(Frame(1.3, 0.5, kPtRight)) << "held outside";
    EXPECT_FALSE(Frame(0.6, 0.5, kPtNone));
    EXPECT_EQ(Status(), "");

    // A destroyed vehicle left selected takes no order: no drag, no text.
    View.SelectedVehicles[0] = true;
    // The aircraft was deselected above, so the destroyed vehicle is the whole selection and
    // nothing else could accept the order.
    View.MapVehicle.bDestroyed = true;
    Frame(0.3, 0.5, kPtNone);
    EXPECT_TRUE(Frame(0.3, 0.5, kPtRight));
    EXPECT_FALSE(View.bFormationOrderDragging);
    Frame(0.3, 0.5, kPtNone);
    EXPECT_EQ(Status(), "");
}

TEST_F(pointer, LeftDragSelectsShiftAddsAndAltOrbits)
{
    PlaceVehicle(1, 0.3, 0.3);
    PlaceVehicle(2, 0.7, 0.7);
    // Runs one whole drag in four frames: hover, press, move with the button held, release at the
    // far corner. The modifiers are whatever the test set beforehand, and they stay in force from
    // the press to the release. The release frame is expected to be consumed as well.
    auto Drag = [&](double X1, double Y1, double X2, double Y2) {
        Frame(X1, Y1, kPtNone);
        EXPECT_TRUE(Frame(X1, Y1, kPtLeft));
        EXPECT_TRUE(View.bUnitSelectionDragging);
        EXPECT_FALSE(View.bOrbitDragging);
        EXPECT_TRUE(Frame(X2, Y2, kPtLeft));
        EXPECT_TRUE(Frame(X2, Y2, kPtNone));
        EXPECT_FALSE(View.bUnitSelectionDragging);
    };
    Drag(0.2, 0.2, 0.4, 0.4);
    EXPECT_EQ(Status(), "1 unit(s) selected. Right click to move.");
    EXPECT_TRUE(View.SelectedVehicles[1]);
    // Right Shift is used here and left Shift in the order tests, so both keys are covered.
    SDL_SetModState(SDL_KMOD_RSHIFT);
    Drag(0.6, 0.6, 0.8, 0.8);
    EXPECT_EQ(Status(), "2 unit(s) selected. Right click to move.");
    EXPECT_TRUE(View.SelectedVehicles[1] && View.SelectedVehicles[2]);
    SDL_SetModState(SDL_KMOD_NONE);
    // The same rectangle again without Shift replaces the selection instead of adding to it: the
    // count falls from 2 to 1 and vehicle 1 drops out.
    Drag(0.6, 0.6, 0.8, 0.8);
    EXPECT_EQ(Status(), "1 unit(s) selected. Right click to move.");
    EXPECT_FALSE(View.SelectedVehicles[1]);

    // Alt: an orbit, the selection untouched.
    SDL_SetModState(SDL_KMOD_LALT);
    Host.sStatusBarText.clear();
    Frame(0.2, 0.2, kPtNone);
    EXPECT_TRUE(Frame(0.2, 0.2, kPtLeft));
    EXPECT_TRUE(View.bOrbitDragging);
    EXPECT_FALSE(View.bUnitSelectionDragging);
    Frame(0.4, 0.4, kPtLeft);
    Frame(0.4, 0.4, kPtNone);
    EXPECT_FALSE(View.bOrbitDragging);
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(View.SelectedVehicles[2]);
}

TEST_F(pointer, OrbitByAHundredPixelsAddsTwentyEightDegrees)
{
    SDL_SetModState(SDL_KMOD_LALT);
    // Local pixels run 0..399 across the 400-pixel view.
    Frame(100.0 / 399.0, 0.5, kPtNone);
    Frame(100.0 / 399.0, 0.5, kPtLeft);
    // The yaw below is worked out from whole local pixels. Dividing by 399 puts the pointer
    // exactly on pixel 100 and then 200, where 100.0 / 400.0 would give 99.75. At 0.28 degrees a
    // pixel, 100 pixels make 28 degrees.
    ASSERT_EQ(View.MouseLocalXPx, 100);
    EXPECT_TRUE(Frame(200.0 / 399.0, 0.5, kPtLeft));
    EXPECT_NEAR(View.OrbitYawDeg, 28.0, 1e-9);
    // The pointer moved only sideways, yet the pitch goes from the fixture's 90 to 84: the limit
    // applies on an orbit frame even when the drag adds no pitch.
    EXPECT_NEAR(View.OrbitPitchDeg, 84.0, 1e-9) << "limited on a shown map";
    // Without a map the pitch wraps instead.
    View.bRenderSpringMap = false;
    // With no map shown a left drag orbits without Alt, so the modifier is dropped here.
    SDL_SetModState(SDL_KMOD_NONE);
    Frame(0.5, 0.5, kPtNone);
    View.OrbitPitchDeg = 170.0;
    Frame(0.5, 100.0 / 399.0, kPtLeft);
    Frame(0.5, 200.0 / 399.0, kPtLeft);
    // Moving 100 pixels down adds 28 degrees: 170 + 28 = 198, which wraps to 198 - 360 = -162.
    EXPECT_NEAR(View.OrbitPitchDeg, -162.0, 1e-9);
}

TEST_F(pointer, PatrolKeyNeedsTheAircraftAndShowsItsPromptOncePerPress)
{
    SetHeldKeys({SDL_SCANCODE_P});
    // The pointer stays at 1.5, outside the view, throughout this test, so the keys are shown to
    // work without the pointer over the widget.
    EXPECT_FALSE(Frame(1.5, 0.5));
    EXPECT_FALSE(View.bPatrolCommandMode);
    EXPECT_EQ(Status(), "");
    SetHeldKeys({});
    Frame(1.5, 0.5);

    SelectedAircraft();
    View.bHasFocus = false;
    SetHeldKeys({SDL_SCANCODE_P});
    Frame(1.5, 0.5);
    EXPECT_FALSE(View.bPatrolCommandMode) << "keys count only with focus";
    View.bHasFocus = true;
    // The key has to be seen up for a frame before it can count as a new press. Otherwise P, held
    // since the view had no focus, would still be the same press.
    SetHeldKeys({});
    Frame(1.5, 0.5);
    SetHeldKeys({SDL_SCANCODE_P});
    Frame(1.5, 0.5);
    EXPECT_TRUE(View.bPatrolCommandMode);
    EXPECT_EQ(Status(), "Patrol: left click to place; Shift-click appends; Escape/right click cancels.");
    // Clearing the text makes a repeated prompt visible, since the same words written twice could
    // not be told apart.
    Host.sStatusBarText.clear();
    Frame(1.5, 0.5);
    Frame(1.5, 0.5);
    EXPECT_EQ(Status(), "") << "held, not repeated";
    SetHeldKeys({SDL_SCANCODE_ESCAPE});
    Frame(1.5, 0.5);
    EXPECT_FALSE(View.bPatrolCommandMode);
    EXPECT_EQ(Status(), "Patrol placement cancelled.");
    Host.sStatusBarText.clear();
    SetHeldKeys({});
    Frame(1.5, 0.5);
    SetHeldKeys({SDL_SCANCODE_ESCAPE});
    Frame(1.5, 0.5);
    EXPECT_EQ(Status(), "") << "Escape with nothing to cancel";
}

TEST_F(pointer, PatrolClicksPlaceAppendDeselectAndCancel)
{
    AirUnit& Unit = SelectedAircraft();
    SetHeldKeys({SDL_SCANCODE_P});
    Frame(0.5, 0.5);
    SetHeldKeys({});

    struct Step
    {
        bool bShift;
        const char* Text;
        bool bPlaced, bPlacing, bAirSelected;
    };
    // The rows depend on their order. The first click places the route and leaves placing mode,
    // but the route stays open, so the Shift-click can append to it. A plain click after that
    // places nothing more: it closes the route and deselects the aircraft.
    const Step Steps[] = {
        {false, "Patrol route issued. Shift-click to append; Escape/right click cancels.", true, false, true},
        {true, "Patrol point appended.", true, false, true},
        {false, "Air unit deselected.", false, false, false},
    };
    double X01 = 0.3;
    for (const Step& S : Steps) {
        SDL_SetModState(S.bShift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE);
        Frame(X01, 0.4, kPtNone);
        EXPECT_TRUE(Frame(X01, 0.4, kPtLeft)) << S.Text;
        EXPECT_EQ(Status(), S.Text);
        EXPECT_EQ(View.bPatrolRoutePlaced, S.bPlaced) << S.Text;
        EXPECT_EQ(View.bPatrolCommandMode, S.bPlacing) << S.Text;
        EXPECT_EQ(View.bSelectedAirUnit, S.bAirSelected) << S.Text;
        EXPECT_FALSE(View.bUnitSelectionDragging) << "a patrol click selects nothing";
        X01 += 0.2;
    }
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::Patrol);
    // The clicks fell at 0.3, 0.5 and 0.7. The last one only deselected, so the route still ends
    // at the second click's point, 0.5.
    EXPECT_NEAR(Unit.ActiveCommand.Points.back().X, Ground(0.5, 0.4).X, 1e-6) << "the appended point";

    // The right button cancels placing; a click where the ray misses places nothing.
    SDL_SetModState(SDL_KMOD_NONE);
    // The last step deselected the aircraft, and P does nothing without one.
    View.bSelectedAirUnit = true;
    SetHeldKeys({SDL_SCANCODE_P});
    Frame(0.5, 0.5);
    SetHeldKeys({});
    EXPECT_TRUE(Frame(0.5, 0.5, kPtRight));
    EXPECT_EQ(Status(), "Patrol placement cancelled.");
    // With the aircraft selected, a right press would otherwise start a formation drag, so the
    // same press must not both cancel and order.
    EXPECT_FALSE(View.bFormationOrderDragging) << "the cancel stops the frame";
    Frame(0.5, 0.5);
    SetHeldKeys({SDL_SCANCODE_P});
    Frame(0.5, 0.5);
    SetHeldKeys({});
    View.OrbitPitchDeg = 8.0; // the top of the view looks over the horizon
    Host.sStatusBarText.clear();
    // The view opens 25 degrees to either side of its axis, so at a pitch of 8 its top edge points
    // 17 degrees above the horizontal and meets no ground. The press is still consumed, and
    // placing mode stays on for another try.
    EXPECT_TRUE(Frame(0.5, 0.0, kPtLeft));
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(View.bPatrolCommandMode);
    EXPECT_FALSE(View.bPatrolRoutePlaced);
}

TEST_F(pointer, WheelStepsEightPercentOnAMapOrTheZoomStep)
{
    View.ZoomStep = 16.0;
    View.MinCameraDistance = 50.0;
    View.MaxCameraDistance = 420.0;
    struct Case
    {
        bool bMap;
        int Button;
        double From, To;
    };
    // Button 3 zooms in and 4 out. On a map the step is the larger of 8 percent and ZoomStep: 400
    // gives 32, so 368, while 100 gives only 8, so 16 is used and the result is 84. Without a map
    // it is 16 at any distance. The result is then held between 50 and 420: 400 + 32 stops at 420,
    // and 60 - 16 = 44 stops at 50.
    const Case Cases[] = {
        {true, 3, 400.0, 368.0}, {true, 4, 400.0, 420.0}, {true, 4, 380.0, 410.4}, {true, 3, 100.0, 84.0},
        {true, 4, 100.0, 116.0}, {false, 3, 400.0, 384.0}, {false, 4, 300.0, 316.0}, {true, 3, 60.0, 50.0},
    };
    for (const Case& C : Cases) {
        View.bRenderSpringMap = C.bMap;
        View.CameraDistance = C.From;
        // The base's click handler stores a time of zero or more here, so -1 surviving the call
        // shows that the base was not reached.
        View.LastMouseClickTimeSec = -1.0;
        App.BeginPointerFrame();
        View.EventMouseClick(C.Button, 0.0, 0.0);
        EXPECT_NEAR(View.CameraDistance, C.To, 1e-9) << C.Button << " from " << C.From << " map " << C.bMap;
        EXPECT_TRUE(App.IsChildWindowProcessed());
        EXPECT_EQ(View.LastMouseClickTimeSec, -1.0) << "the base is not called";
    }
    // Outside the viewport, or with orbit controls off: the base's click.
    View.bRenderSpringMap = true;
    View.CameraDistance = 200.0;
    App.BeginPointerFrame();
    // EventMouseClick takes coordinates from -1 to 1, unlike Frame: 0.0, 0.0 is the middle of the
    // view and 1.5 is beyond its right edge.
    View.EventMouseClick(3, 1.5, 0.0);
    EXPECT_EQ(View.CameraDistance, 200.0);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    EXPECT_GE(View.LastMouseClickTimeSec, 0.0);
    View.bEnableOrbitControls = false;
    View.EventMouseClick(4, 0.0, 0.0);
    EXPECT_EQ(View.CameraDistance, 200.0);

    // The right button on a shown map is only consumed; without units it is the base's.
    View.LastMouseClickTimeSec = -1.0;
    App.BeginPointerFrame();
    // Orbit controls are still off from the step above, so consuming the right button does not
    // depend on them.
    View.EventMouseClick(2, 0.0, 0.0);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_EQ(View.LastMouseClickTimeSec, -1.0);
    View.bEnableSpringMapUnits = false;
    App.BeginPointerFrame();
    View.EventMouseClick(2, 0.0, 0.0);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    EXPECT_GE(View.LastMouseClickTimeSec, 0.0);
}

TEST_F(pointer, PanLeavingTheWidgetWithTheMiddleButtonGoesOnUntilTheNextPollAfterRelease)
{
    // 400 pixels high: 2 x 500 x tan(25 degrees) / 400 world units per pixel.
    const double K = 2.0 * 500.0 * std::tan(25.0 * 3.14159265358979323846 / 180.0) / 400.0;
    Frame(0.5, 0.5, kPtNone);
    EXPECT_TRUE(Frame(0.5, 0.5, kPtMiddle));
    EXPECT_TRUE(View.bPanDragging);
    EXPECT_TRUE(Frame(0.6, 0.45, kPtMiddle)); // 40 pixels right, 20 up
    // The pan counts 400 pixels across the view, not the 399 of the orbit's local pixels, so 0.1
    // is exactly 40 pixels.
    EXPECT_NEAR(View.PanOffsetX, 40.0 * K, 1e-9);
    EXPECT_NEAR(View.PanOffsetY, 20.0 * K, 1e-9);

    View.EventMouseOut();
    EXPECT_TRUE(View.bPanDragging) << "the middle button is still held";
    EXPECT_FALSE(View.bHasMouseOver || View.bMouseInsideLocal);
    EXPECT_TRUE(Frame(1.1, 0.45, kPtMiddle)) << "the pan still claims the pointer";
    // The offset is measured from the press at 0.5: (1.1 - 0.5) x 400 = 240 pixels. The release at
    // 1.2 below makes it 280, so the frame that sees the button up still applies its move before
    // ending the pan.
    EXPECT_NEAR(View.PanOffsetX, 240.0 * K, 1e-9) << "the pan goes on outside";
    EXPECT_TRUE(View.bPanDragging);
    Frame(1.2, 0.45, kPtNone);
    EXPECT_FALSE(View.bPanDragging) << "ended at the poll after the release";
    EXPECT_NEAR(View.PanOffsetX, 280.0 * K, 1e-9) << "the pan ends where the button came up";

    // Leaving with the button up ends the pan; a right drag with its button held goes on.
    Frame(0.5, 0.5, kPtNone);
    Frame(0.5, 0.5, kPtMiddle);
    // The button is changed directly, without a frame, because the leave event can come between
    // two polls. EventMouseOut has to go by the button state of that moment.
    Pointer.pButton[1] = false;
    View.EventMouseOut();
    EXPECT_FALSE(View.bPanDragging);
    View.SelectedVehicles[0] = true;
    Frame(0.5, 0.5, kPtNone);
    Frame(0.5, 0.5, kPtRight);
    View.EventMouseOut();
    EXPECT_TRUE(View.bFormationOrderDragging);
    Pointer.pButton[2] = false;
    View.EventMouseOut();
    EXPECT_FALSE(View.bFormationOrderDragging);
    // Without the pointer state every drag ends.
    Frame(0.5, 0.5, kPtNone);
    Frame(0.5, 0.5, kPtMiddle);
    // Pointer itself still has the middle button down, so the pan ends because the state cannot be
    // reached, not because of a release.
    Root.pMouse = nullptr;
    View.EventMouseOut();
    EXPECT_FALSE(View.bPanDragging);
}

TEST_F(pointer, EveryDragEndsWhereItsButtonCameUpThoughNoFrameSawItHeldThere)
{
    // A slow frame may bring a drag's last move with its release: the frame that sees the
    // button up is the first to see the pointer there. Each drag ends as a slow one does.
    PlaceVehicle(1, 0.3, 0.3);
    PlaceVehicle(2, 0.7, 0.7);
    const double K = 2.0 * 500.0 * std::tan(25.0 * 3.14159265358979323846 / 180.0) / 400.0;
    struct Case
    {
        const char* What;
        std::array<bool, 3> Buttons;
        SDL_Keymod Mods;
        double X0, Y0, X1, Y1;
        const char* End;
    };
    // Vehicle 0 is selected before every run. The selection drag replaces it with vehicles 1 and
    // 2, hence 2 selected, while the other drags leave it as the 1 selected. Drags that write no
    // status text have an End that starts with the separator.
    const Case Cases[] = {
        {"selection", kPtLeft, SDL_KMOD_NONE, 0.2, 0.2, 0.8, 0.8,
         "2 unit(s) selected. Right click to move. | 2 selected | yaw 0.000 | pan 0.000"},
        {"formation", kPtRight, SDL_KMOD_NONE, 0.4, 0.5, 0.6, 0.5,
         "Formation move order issued. | 1 selected | yaw 0.000 | pan 0.000"},
        {"orbit", kPtLeft, SDL_KMOD_LALT, 100.0 / 399.0, 0.5, 200.0 / 399.0, 0.5, " | 1 selected | yaw 28.000 | pan 0.000"},
        {"pan", kPtMiddle, SDL_KMOD_NONE, 0.5, 0.5, 0.6, 0.5, " | 1 selected | yaw 0.000 | pan 40.000"},
    };
    // What a drag leaves behind: the text, the selection, the camera.
    const auto Outcome = [&] {
        const auto Selected = std::count(View.SelectedVehicles.begin(), View.SelectedVehicles.end(), true);
        char Camera[96];
        // Dividing by K turns world units back into pixels, so the pan of 0.1 reads as 40.000.
        std::snprintf(Camera, sizeof Camera, " | %td selected | yaw %.3f | pan %.3f", Selected, View.OrbitYawDeg,
                      View.PanOffsetX / K);
        return Status() + Camera;
    };
    for (const Case& C : Cases) {
        std::string Ends[2];
        for (const bool bQuick : {false, true}) {
            // Both runs of a case must start alike, so whatever Outcome reads is put back first.
            // The pitch is not: an orbit leaves it at the map's limit, and the rows that depend on
            // the view from straight above come before the orbit row.
            View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
            View.SelectedVehicles[0] = true;
            View.OrbitYawDeg = 0.0, View.PanOffsetX = 0.0;
            Host.sStatusBarText.clear();
            SDL_SetModState(C.Mods);
            Frame(C.X0, C.Y0, kPtNone);
            EXPECT_TRUE(Frame(C.X0, C.Y0, C.Buttons)) << C.What;
            if (!bQuick)
                EXPECT_TRUE(Frame(C.X1, C.Y1, C.Buttons)) << C.What;
            // In the quick run this is the first frame with the pointer at X1, Y1, and the button
            // is already up. The drag has to take in this position before it ends, or the
            // rectangle, the path, the turn or the pan would stop at the press point.
            Frame(C.X1, C.Y1, kPtNone);
            EXPECT_FALSE(View.bUnitSelectionDragging || View.bFormationOrderDragging || View.bOrbitDragging ||
                         View.bPanDragging)
                << C.What;
            Ends[bQuick] = Outcome();
        }
        // Both runs are compared with the written text, not with each other, so an error common to
        // both cannot pass.
        EXPECT_EQ(Ends[0], C.End) << "a slow " << C.What;
        EXPECT_EQ(Ends[1], C.End) << "a quick " << C.What;
    }
    SDL_SetModState(SDL_KMOD_NONE);
}
