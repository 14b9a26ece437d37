// The Spring scene's frame step on headless GL, on synthetic maps with the whole roster and the
// aircraft, the keyboard on the snapshot seam and the modifiers on the modifier seam: the time
// step, the jet-effect keys with their gates and texts, the arrow pan, the detour switch, the
// reservations, the flamethrower's fixed combat steps at three frame rates, the route refresh
// cooldown, the walk scripts (read once per map load even when missing), the wrecks, the map
// pass that runs the step, and the aircraft (floor, contrails, orbit after a finished order).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/tarvik.h"
#include "mapscene_env.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"

namespace {

using namespace sdl_compat;

// Stands in for the application. GetFocusedWindow is the one override with a changeable answer,
// taken from pFocused; the other overrides return null, empty or false, or do nothing, so a test
// controls focus by setting a single pointer.
class StTarvik : public Tarvik
{
public:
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

    // Not owned. SetUp points it at the fixture's Host, and a test may point it at another window
    // or at null to close the focus gate.
    GLWindow* pFocused = nullptr;
};

class step : public mapscene_test::SceneTest
{
protected:
    void SetUp() override
    {
        mapscene_test::SceneTest::SetUp();
        Root.pTarvik = &App;
        App.pFocused = &Host;
        View.pParentGLWindow = &Host;
        // Set ahead of LoadMap, which each test calls itself, because the flag has to be in place
        // when the map is loaded. The tests that vary it also set it first and load afterwards.
        View.bEnableSpringMapAirUnits = true;
        ClearKeys();
    }
    void TearDown() override
    {
        // The held keys and the modifier state live outside the fixture, so they would carry over
        // into the next test. Host and App are members of this class and are destroyed before the
        // base class, so the pointers to them are cleared while both still exist.
        ClearHeldKeys();
        SDL_SetModState(SDL_KMOD_NONE);
        View.pParentGLWindow = nullptr;
        Root.pTarvik = nullptr;
        mapscene_test::SceneTest::TearDown();
    }

    // Sets keys and modifiers together, as they reach the viewport by two separate seams. Leaving
    // out Mods lifts all modifiers: Keys({SDL_SCANCODE_D}) after an Alt+D press keeps D down and
    // lets Alt go.
    void Keys(const std::vector<SDL_Scancode>& Down, SDL_Keymod Mods = SDL_KMOD_NONE)
    {
        SetHeldKeys(Down);
        SDL_SetModState(Mods);
    }
    void ClearKeys() { Keys({}); }
    // One frame at Clock, then the clock moves on by Seconds.
    void Frame(double Seconds = 1.0 / 60.0)
    {
        // The clock moves after the update, so Seconds becomes the gap seen by the next frame, not
        // by this one. A test that needs a gap of 0.05 in its first measured frame must run one
        // Frame(0.05) before it.
        View.UpdateSpringVehicle(Clock);
        Clock += Seconds;
    }
    // The arrow pan of one frame of dt = 0.05 s, with the view at yaw YawDeg.
    void PanFrame(double YawDeg, double& DX, double& DZ)
    {
        // Both are set again for each measured frame, so that the yaw the pan uses is exactly
        // YawDeg and not one turned by the automatic rotation.
        View.bAutoRotateSpringMap = false;
        View.OrbitYawDeg = YawDeg;
        const double X = View.SpringMapPanX, Z = View.SpringMapPanZ;
        Frame(0.05);
        DX = View.SpringMapPanX - X;
        DZ = View.SpringMapPanZ - Z;
    }

    tarvik_test::TechACacheBuilder SourceTree{Source};
    StTarvik App;
    GLWindow Host;
    // In seconds, and not reset by LoadMap. It starts well above zero because a
    // VehicleLastUpdateMs of 0 means that no frame has run since the load; the first frame here
    // records 100000.
    double Clock = 100.0;
};

TEST_F(step, TimeStepFromTheFrameClock)
{
    LoadMap(64, 64);
    View.bHasFocus = true;
    View.CameraDistance = 10.0; // the pan runs at its floor of 80 per second
    Keys({SDL_SCANCODE_RIGHT});
    struct Case
    {
        const char* Name;
        double Gap; // seconds since the previous frame; NaN: the first frame after a load
        double Dt;
    };
    // The rows run in order on one clock: 103.0, 103.02, 104.02, 103.52 and 103.5202 seconds. The
    // last two both round to 103520 ms, hence a step of zero. A stall and a backward clock both
    // end at the limit of 0.05.
    const Case Cases[] = {
        {"first after a load", NAN, 1.0 / 60.0},
        {"20 ms", 0.02, 0.02},
        {"a second's stall", 1.0, 0.05},
        {"clock went back", -0.5, 0.05},
        {"same millisecond", 0.0002, 0.0},
    };
    double Last = Clock;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Puts back the state a map load leaves, without loading again. The time still jumps by 3
        // s, so a step of 1/60 shows that the first frame has its own value and is not a long gap
        // cut to 0.05.
        if (std::isnan(C.Gap))
            View.VehicleLastUpdateMs = 0;
        const double T = std::isnan(C.Gap) ? Last + 3.0 : Last + C.Gap;
        View.OrbitYawDeg = 0.0;
        View.bAutoRotateSpringMap = false;
        const double X = View.SpringMapPanX;
        View.UpdateSpringVehicle(T);
        // The pan serves as the ruler for the time step: at yaw 0 the right arrow moves X alone,
        // at 80 per second. A step of 0.02 gives 1.6, and the limit of 0.05 gives 4.
        EXPECT_NEAR(View.SpringMapPanX - X, 80.0 * C.Dt, 1e-4);
        // The frame's real time is stored even when the step was cut or the clock went back, so
        // the next gap is measured from this frame and no lost time is caught up later.
        EXPECT_EQ(View.VehicleLastUpdateMs, std::uint64_t(std::llround(T * 1000.0)));
        Last = T;
    }
    // A map load starts the clock afresh.
    LoadMap(64, 64);
    EXPECT_EQ(View.VehicleLastUpdateMs, 0u);
}

TEST_F(step, JetKeysActOncePerPressWithTheirTexts)
{
    LoadMap(64, 64);
    // A reference to the live settings, not a copy, so the checks after the loop see what the key
    // presses changed.
    const JetExhaustDebugSettings& S = View.JetExhausts.Debug();
    constexpr SDL_Keymod kCtrl = SDL_KMOD_LCTRL, kCtrlShift = SDL_KMOD_LCTRL | SDL_KMOD_RSHIFT;
    struct Case
    {
        const char* Name;
        std::vector<SDL_Scancode> Down;
        SDL_Keymod Mods;
        const char* Status; // null: the status bar is left as it was
        bool (*Check)(const GLViewport&);
    };
    // The rows share one viewport with no reload between them, so their order matters. "F6 again"
    // undoes the first row, "2 without Ctrl" expects the High left by Ctrl+3, and ". and -" takes
    // back the steps of ", and =". A new row must leave the values that later rows start from.
    const Case Cases[] = {
        {"F6", {SDL_SCANCODE_F6}, SDL_KMOD_NONE, "Jet exhaust effects off.",
         [](const GLViewport& V) { return !V.JetExhausts.Debug().Enabled; }},
        {"F6 again", {SDL_SCANCODE_F6}, SDL_KMOD_NONE, "Jet exhaust effects on.",
         [](const GLViewport& V) { return V.JetExhausts.Debug().Enabled; }},
        {"F7 with Ctrl", {SDL_SCANCODE_F7}, kCtrl, "Jet shimmer off.",
         [](const GLViewport& V) { return !V.JetExhausts.Debug().ShimmerEnabled; }},
        {"F8", {SDL_SCANCODE_F8}, SDL_KMOD_NONE, "Jet attachment points on.",
         [](const GLViewport& V) { return V.JetExhausts.Debug().ShowAttachments; }},
        {"Ctrl+Shift+E", {SDL_SCANCODE_E}, kCtrlShift, "Ostrel effects panel shown.",
         [](const GLViewport& V) { return V.bShowJetEffectsPanel; }},
        {"Ctrl+Shift+R", {SDL_SCANCODE_R}, kCtrlShift, nullptr,
         [](const GLViewport& V) { return V.bJetShaderReloadPending; }},
        {"Ctrl+1", {SDL_SCANCODE_1}, kCtrl, "Ostrel effects: Low (50%).",
         [](const GLViewport& V) {
             return V.JetExhausts.Debug().Quality == JetExhaustQuality::Low && V.JetPostProcessRenderScale == 0.5f;
         }},
        {"Ctrl+Shift+2", {SDL_SCANCODE_2}, kCtrlShift, "Ostrel effects: Medium (75%).",
         [](const GLViewport& V) {
             return V.JetExhausts.Debug().Quality == JetExhaustQuality::Medium && V.JetPostProcessRenderScale == 0.75f;
         }},
        {"Ctrl+3", {SDL_SCANCODE_3}, kCtrl, "Ostrel effects: High (100%).",
         [](const GLViewport& V) { return V.JetExhausts.Debug().Quality == JetExhaustQuality::High; }},
        {"2 without Ctrl", {SDL_SCANCODE_2}, SDL_KMOD_LSHIFT, nullptr,
         [](const GLViewport& V) { return V.JetExhausts.Debug().Quality == JetExhaustQuality::High; }},
        {"[", {SDL_SCANCODE_LEFTBRACKET}, SDL_KMOD_NONE, "Jet flame length 90%.",
         [](const GLViewport& V) { return std::fabs(V.JetExhausts.Debug().LengthScale - 0.9f) < 1e-6f; }},
        {", and =", {SDL_SCANCODE_COMMA, SDL_SCANCODE_EQUALS}, SDL_KMOD_LALT, nullptr,
         [](const GLViewport& V) {
             // Two keys that go down in the same frame both act, and Alt does not block them:
             // brightness goes from 1.0 to 0.9 while distortion goes from 1.35 to 1.4. Neither
             // writes to the status bar.
             return std::fabs(V.JetExhausts.Debug().BrightnessScale - 0.9f) < 1e-6f &&
                    std::fabs(V.JetExhausts.Debug().DistortionScale - 1.4f) < 1e-5f;
         }},
        {". and -", {SDL_SCANCODE_PERIOD, SDL_SCANCODE_MINUS}, SDL_KMOD_NONE, nullptr,
         [](const GLViewport& V) {
             return std::fabs(V.JetExhausts.Debug().BrightnessScale - 1.0f) < 1e-6f &&
                    std::fabs(V.JetExhausts.Debug().DistortionScale - 1.35f) < 1e-5f;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A marker text, so that a key which leaves the status bar alone can be told from one that
        // writes to it.
        Host.sStatusBarText = "before";
        Keys(C.Down, C.Mods);
        // Held over three frames: one action.
        for (int I = 0; I < 3; ++I)
            Frame();
        // The step keys are the ones that reveal a repeat: if "[" acted in each of the three
        // frames, the length would have moved three steps and the text would no longer say 90%.
        EXPECT_EQ(Host.sStatusBarText, C.Status ? C.Status : "before");
        EXPECT_TRUE(C.Check(View));
        // The release needs a frame of its own, because the step notices it only when it runs.
        // Without that frame "F6 again" would count as the same long press and the effects would
        // stay off.
        ClearKeys();
        Frame();
    }
    EXPECT_TRUE(S.Enabled); // F6 twice

    // "]" at the cap leaves 4.0 and still shows the length.
    View.JetExhausts.Debug().LengthScale = 4.0f;
    Host.sStatusBarText.clear();
    Keys({SDL_SCANCODE_RIGHTBRACKET});
    Frame();
    EXPECT_EQ(S.LengthScale, 4.0f);
    EXPECT_EQ(Host.sStatusBarText, "Jet flame length 400%.");
    ClearKeys();
    Frame();
}

TEST_F(step, JetKeysNeedTheFocusedHostAndAirUnits)
{
    GLWindow Other;
    struct Case
    {
        const char* Name;
        bool bAirUnits;
        GLWindow* pFocused;
        bool bHost;
        bool bTarvik;
    };
    // Each row breaks one condition and leaves the others met, so a failure names its gate. "air
    // units off" has to stay last: the check after the loop looks for aircraft on the map that row
    // loaded.
    const Case Cases[] = {
        {"another window focused", true, &Other, true, true},
        {"no window focused", true, nullptr, true, true},
        {"no host window", true, &Host, false, true},
        {"no application", true, &Host, true, false},
        {"air units off", false, &Host, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        View.bEnableSpringMapAirUnits = C.bAirUnits;
        LoadMap(64, 64);
        App.pFocused = C.pFocused;
        View.pParentGLWindow = C.bHost ? &Host : nullptr;
        Root.pTarvik = C.bTarvik ? &App : nullptr;
        Host.sStatusBarText = "before";
        // Covers an on/off switch and a stepped value in one frame, so a gate that stops only some
        // of the keys is noticed.
        Keys({SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_RIGHTBRACKET});
        Frame();
        EXPECT_TRUE(View.JetExhausts.Debug().Enabled);
        EXPECT_TRUE(View.JetExhausts.Debug().ShimmerEnabled);
        EXPECT_EQ(View.JetExhausts.Debug().LengthScale, 1.0f);
        EXPECT_EQ(Host.sStatusBarText, "before");
        // A press made while the gate is closed must not be remembered as held, or it would
        // swallow the first real press once the gate opens.
        EXPECT_FALSE(View.bJetEffectsToggleKeyHeld);
        ClearKeys();
        // Puts the links back before the next row's LoadMap, so that each map loads with the
        // application and the host in place.
        Root.pTarvik = &App;
        View.pParentGLWindow = &Host;
    }
    // Without air units no aircraft flies either.
    EXPECT_TRUE(View.AirSimulation.Units().empty());
}

TEST_F(step, ArrowKeysPanAlongTheView)
{
    LoadMap(64, 64);
    View.bHasFocus = true;
    View.CameraDistance = 400.0; // 300 per second
    constexpr double kYaw = 30.0, kRad = kYaw * 3.14159265358979323846 / 180.0;
    // Step is 15 units. At yaw 30 the right arrow gives about (12.99, 7.5) and the up arrow (7.5,
    // -12.99), and Shift makes either three times as long.
    const double C = std::cos(kRad), S = std::sin(kRad), Step = 300.0 * 0.05;
    struct Case
    {
        const char* Name;
        std::vector<SDL_Scancode> Down;
        SDL_Keymod Mods;
        double DX, DZ;
    };
    // Opposite keys cancel before the direction is scaled to length one. So left, right and up
    // together pan a full 15 upwards, and up and right give about (14.49, -3.88), again 15 long.
    // Where everything cancels the length is zero, and dividing by it would give NaN, which these
    // checks would reject.
    const Case Cases[] = {
        {"right", {SDL_SCANCODE_RIGHT}, SDL_KMOD_NONE, C * Step, S * Step},
        {"up", {SDL_SCANCODE_UP}, SDL_KMOD_NONE, S * Step, -C * Step},
        {"down with Shift", {SDL_SCANCODE_DOWN}, SDL_KMOD_RSHIFT, -3 * S * Step, 3 * C * Step},
        {"up and right", {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, SDL_KMOD_NONE, (C + S) * Step / std::sqrt(2.0),
         (S - C) * Step / std::sqrt(2.0)},
        {"left, right and up", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}, SDL_KMOD_NONE, S * Step,
         -C * Step},
        {"left and right", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, SDL_KMOD_NONE, 0.0, 0.0},
        {"all four", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, SDL_KMOD_LSHIFT, 0.0,
         0.0},
    };
    // Uses up the first frame after the load, whose step is 1/60, and sets the gap of 0.05 that
    // the first measured pan relies on.
    Frame(0.05);
    for (const Case& Cs : Cases) {
        SCOPED_TRACE(Cs.Name);
        Keys(Cs.Down, Cs.Mods);
        double DX = 0.0, DZ = 0.0;
        PanFrame(kYaw, DX, DZ);
        EXPECT_NEAR(DX, Cs.DX, 1e-6);
        EXPECT_NEAR(DZ, Cs.DZ, 1e-6);
    }
    // Without focus the arrows pan nothing.
    View.bHasFocus = false;
    Keys({SDL_SCANCODE_RIGHT});
    double DX = 0.0, DZ = 0.0;
    PanFrame(kYaw, DX, DZ);
    EXPECT_EQ(DX, 0.0);
    EXPECT_EQ(DZ, 0.0);
}

TEST_F(step, AltDSwitchesAvoidanceAndDetoursDropWithIt)
{
    LoadMap(64, 64);
    View.bHasFocus = true;
    Frame();
    // Held for two frames on purpose: if the switch flipped in every frame, it would be back at
    // off by the check below.
    Keys({SDL_SCANCODE_D}, SDL_KMOD_LALT);
    Frame();
    Frame();
    EXPECT_TRUE(View.bBezierDetourAvoidanceEnabled);
    EXPECT_EQ(Host.sStatusBarText, "Unit avoidance enabled.");
    for (const VehicleUnit* V : View.GetControllableVehicles())
        EXPECT_TRUE(V->bDetourAvoidanceEnabled);
    // D alone releases the press; the next Alt+D switches back.
    Keys({SDL_SCANCODE_D});
    Frame();
    EXPECT_TRUE(View.bBezierDetourAvoidanceEnabled);
    // A detour planted by hand, so that switching avoidance off has something to drop: the target
    // flag, the timer and the waypoints must all go, or the raider would go on driving a detour
    // nobody maintains.
    VehicleUnit& Raider = View.RaiderVehicles[3];
    Raider.bHasDetourTarget = true;
    Raider.DetourSeconds = 1.5f;
    Raider.DetourWaypoints = {Vec3D(10.0, 0.0, 10.0), Vec3D(20.0, 0.0, 20.0)};
    Keys({SDL_SCANCODE_D}, SDL_KMOD_RALT);
    Frame();
    EXPECT_FALSE(View.bBezierDetourAvoidanceEnabled);
    EXPECT_EQ(Host.sStatusBarText, "Unit avoidance disabled.");
    EXPECT_FALSE(Raider.bHasDetourTarget);
    EXPECT_EQ(Raider.DetourSeconds, 0.0f);
    EXPECT_TRUE(Raider.DetourWaypoints.empty());
    EXPECT_FALSE(Raider.bDetourAvoidanceEnabled);
    // Without focus the flag is let go.
    View.bHasFocus = false;
    // Right Alt and D are still down here, so it is the loss of focus, not a key release, that
    // clears the held flag.
    Frame();
    EXPECT_FALSE(View.bBezierDetourToggleKeyHeld);
}

TEST_F(step, ReservationsAheadOfEveryVehicle)
{
    LoadMap(64, 64);
    Frame();
    // Removes the orders, so that the frame below works from the directions, speeds and intents
    // set by hand and not from a route.
    for (VehicleUnit* V : View.GetControllableVehicles()) {
        V->bHasTarget = false;
        V->WaypointQueue.clear();
    }
    VehicleUnit& Lead = View.MapVehicle;
    // With no drive direction the velocity is used instead: (3, -4) has length 5 and so points
    // along (0.6, -0.8).
    Lead.DriveDirection = Vec3D(0.0, 0.0, 0.0);
    Lead.Velocity = Vec3D(3.0, 0.0, -4.0);
    Lead.DriveIntent = 0.5f;
    Lead.MaxSpeed = 72.0f;
    Lead.Radius = 18.0f;
    Lead.MovementPriority = 2.5f;
    VehicleUnit& Krog = View.KrogVehicle;
    Krog.DriveDirection = Vec3D(0.0, 0.0, 2.0);
    Krog.DriveIntent = 0.0f;
    Krog.MaxSpeed = 36.0f;
    Krog.Radius = 34.0f;
    // Taken before the frame because the reservations are laid out from where the vehicles stand
    // before they move in that frame.
    const Vec3D LeadAt = Lead.Position, KrogAt = Krog.Position;
    Frame();
    const std::vector<VehicleReservation>& R = View.VehicleReservations;
    ASSERT_EQ(R.size(), 2 * View.GetControllableVehicles().size());
    // The map vehicle along its velocity: max(72 K (0.35 + 0.325), 22.5).
    EXPECT_EQ(R[0].Owner, &Lead);
    // Each vehicle has two entries, in list order. The near one would lie 72 x 0.45 x 0.675 =
    // 21.87 ahead, less than 1.25 times the radius of 18, so 22.5 applies. The far one lies 43.74
    // ahead, above that floor.
    EXPECT_NEAR(R[0].Position.X, LeadAt.X + 0.6 * std::max(72 * 0.45 * 0.675, 22.5), 1e-4);
    EXPECT_NEAR(R[0].Position.Z, LeadAt.Z - 0.8 * std::max(72 * 0.45 * 0.675, 22.5), 1e-4);
    EXPECT_NEAR(R[1].Position.X, LeadAt.X + 0.6 * 72 * 0.9 * 0.675, 1e-4);
    EXPECT_NEAR(R[1].Position.Z, LeadAt.Z - 0.8 * 72 * 0.9 * 0.675, 1e-4);
    EXPECT_EQ(R[0].Position.Y, 0.0);
    EXPECT_EQ(R[1].Position.Y, 0.0);
    EXPECT_EQ(R[0].Radius, 18.0f);
    EXPECT_EQ(R[0].Priority, 2.5f);
    // The Krog along its drive direction, both at the 1.25 radius floor.
    EXPECT_EQ(R[6].Owner, &Krog);
    EXPECT_EQ(R[7].Owner, &Krog);
    EXPECT_NEAR(R[6].Position.X, KrogAt.X, 1e-9);
    // The drive direction (0, 0, 2) is brought to length one first; otherwise the point would be
    // 85 away. With no intent the distances are only 5.67 and 11.34, so both entries rise to 1.25
    // x 34 = 42.5.
    EXPECT_NEAR(R[6].Position.Z, KrogAt.Z + 42.5, 1e-4);
    EXPECT_NEAR(R[7].Position.Z, KrogAt.Z + 42.5, 1e-4);
}

TEST_F(step, FlamethrowerRunsThirtyCombatStepsASecond)
{
    LoadMap(64, 64);
    Frame();
    VehicleUnit& Burning = View.RaiderVehicles[0];
    // 20 is the lowest rate that works here: its gap of 0.05 s is just the longest step a frame
    // may take. A slower rate would lose time and give fewer than 30 combat steps.
    for (const int Fps : {20, 60, 144}) {
        SCOPED_TRACE(std::to_string(Fps) + " frames per second");
        // Each combat step burns one tick off a burning raider.
        const double Start = Clock;
        // Sets the time from which the first counted gap is measured. The burn counter and the
        // accumulator are set after it, so combat steps run by this frame do not count.
        View.UpdateSpringVehicle(Start);
        Burning.BurnTicks = 100000;
        // No damage, so the raider lives through all the ticks and the counter shows steps alone.
        Burning.BurnDamagePerTick = 0.0f;
        View.PyroCombatAccumulator = 1.0f / 60.0f; // half a step: no step sits on the second's edge
        for (int I = 1; I <= Fps; ++I)
            View.UpdateSpringVehicle(Start + double(I) / Fps);
        Clock = Start + 1.0;
        EXPECT_EQ(100000u - Burning.BurnTicks, 30u);
    }
    // A long frame with a full accumulator: seven steps, the rest dropped.
    Burning.BurnTicks = 100000;
    // 0.24 + 0.05 would be 0.29, enough for eight steps, but the accumulator stops at 0.25. That
    // holds seven steps of 1/30 and leaves about 0.0167 for the next frame.
    View.PyroCombatAccumulator = 0.24f;
    View.UpdateSpringVehicle(Clock + 0.05);
    EXPECT_EQ(100000u - Burning.BurnTicks, 7u);
    EXPECT_NEAR(View.PyroCombatAccumulator, 0.25f - 7.0f / 30.0f, 1e-5f);
}

TEST_F(step, FlameNeedsThePyroSelectedFocusedAliveAndF)
{
    LoadMap(64, 64);
    Frame(0.05);
    struct Case
    {
        const char* Name;
        bool bSelected, bFocus, bF, bDestroyed, bActive;
    };
    const Case Cases[] = {
        {"held F", true, true, true, false, true},
        {"not selected", false, true, true, false, false},
        {"no focus", true, false, true, false, false},
        {"F up", true, true, false, false, false},
        {"Pyro destroyed", true, true, true, true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Selection goes by place in the list of controllable vehicles, and place 4 is the Pyro.
        // Clearing all places first keeps one row's choice out of the next.
        View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
        View.SelectedVehicles[4] = C.bSelected;
        View.bHasFocus = C.bFocus;
        View.PyroVehicle.bDestroyed = C.bDestroyed;
        Keys(C.bF ? std::vector<SDL_Scancode>{SDL_SCANCODE_F} : std::vector<SDL_Scancode>{});
        // Held, not edge-triggered: still on after several frames.
        for (int I = 0; I < 4; ++I)
            Frame(0.05);
        EXPECT_EQ(View.PyroFlamethrower.IsActive(), C.bActive);
    }
}

TEST_F(step, RouteRefreshWaitsForTheCooldown)
{
    LoadMap(64, 64);
    Frame(0.05);
    VehicleUnit& Raider = View.RaiderVehicles[2];
    Raider.bHasTarget = true;
    Raider.Target = Vec3D(-60.0, 0.0, 80.0);
    Raider.WaypointQueue.clear();
    Raider.bNeedsRouteRefresh = true;
    // Lies between two and three frames of 0.05: 0.07 is left after the first and 0.02 after the
    // second, and the third uses it up. The refresh comes in that same frame, so it must follow
    // the countdown.
    Raider.RouteRefreshCooldown = 0.12f;
    // Counted down by the vehicle's own update, 0.05 s a frame: two frames with time left.
    Frame(0.05);
    EXPECT_TRUE(Raider.bNeedsRouteRefresh);
    Frame(0.05);
    EXPECT_TRUE(Raider.bNeedsRouteRefresh);
    Frame(0.05);
    EXPECT_FALSE(Raider.bNeedsRouteRefresh);
    // Exactly the full wait, since the new cooldown is set after this frame's countdown and has
    // not yet lost 0.05.
    EXPECT_EQ(Raider.RouteRefreshCooldown, 1.25f);
    // Planned at once without a job system: a route to the same target.
    ASSERT_TRUE(Raider.bHasTarget);
    // The route's last point is the back of the queue; with an empty queue the current target is
    // itself the end. Target alone could be a point on the way.
    const Vec3D End = Raider.WaypointQueue.empty() ? Raider.Target : Raider.WaypointQueue.back();
    EXPECT_NEAR(End.X, -60.0, 1e-6);
    EXPECT_NEAR(End.Z, 80.0, 1e-6);
}

TEST_F(step, WalkScriptReadOncePerMapLoadEvenWhenMissing)
{
    // Added before the load, so the model is there but its script is not.
    SourceTree.AddModel("core/corkrog.s3o", mapscene_test::ModelBytes(40.0f));
    LoadMap(64, 64);
    ASSERT_TRUE(View.bKrogModelLoaded);
    tarvik_test::LogWatch Log;
    // The first order sends the Krog off: it walks within a few frames.
    for (int I = 0; I < 40; ++I)
        Frame(0.05);
    ASSERT_GT(std::hypot(View.KrogVehicle.Velocity.X, View.KrogVehicle.Velocity.Z), 1.0);
    std::vector<std::string> Lines = LinesStartingWith(Log, "Corkrog walk animation: ");
    // One line after 40 frames shows that a failed read is remembered and not tried again in every
    // walking frame. The log is watched only after the load, so the read belongs to the walk and
    // not to loading.
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "Corkrog walk animation: Could not open BOS source: " + Source + "/scripts/corkrog.bos");
    EXPECT_FALSE(View.bKrogWalkAnimationActive);

    // The script written meanwhile is read with the next map.
    SourceTree.AddScript("corkrog.bos", tarvik_test::BOSScript({{"walklegs",
                                                                 "  turn base to y-axis <30> speed <600>;\n"
                                                                 "  sleep 500;\n"}}));
    LoadMap(64, 64);
    Log.Reset();
    for (int I = 0; I < 40; ++I)
        Frame(0.05);
    Lines = LinesStartingWith(Log, "Corkrog walk animation: ");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "Corkrog walk animation: Looping BOS subset: walklegs (2 commands)");
    ASSERT_TRUE(View.bKrogWalkAnimationActive);
    const S3OPiece* Base = &View.KrogAssetLoader.Model().RootPiece;
    // At 600 degrees per second the turn takes 0.05 s. Each round of the loop aims at the same 30
    // degrees, so the angle holds whatever point of the loop the last frame falls on.
    EXPECT_FLOAT_EQ(View.KrogAnimation.StateForPiece(Base)->RotationDeg[1], 30.0f);

    // Stopped: the pose returns to rest and the script ends.
    View.KrogVehicle.bHasTarget = false;
    View.KrogVehicle.WaypointQueue.clear();
    View.KrogVehicle.Velocity = Vec3D(0.0, 0.0, 0.0);
    Frame(0.05);
    EXPECT_FALSE(View.bKrogWalkAnimationActive);
    EXPECT_FALSE(View.KrogAnimation.IsBOSScriptPlaying());
    EXPECT_EQ(View.KrogAnimation.StateForPiece(Base)->RotationDeg[1], 0.0f);
}

TEST_F(step, DestroyedRaiderStandsStill)
{
    LoadMap(64, 64);
    Frame(0.05);
    VehicleUnit& Wreck = View.RaiderVehicles[0];
    VehicleUnit& Pusher = View.RaiderVehicles[1];
    // The wreck gets everything that would move a living raider: a target, a due refresh, its own
    // speed and an outside push. The exact comparisons below then show that the step leaves its
    // place alone and clears both velocities.
    Wreck.bDestroyed = true;
    Wreck.Health = 0.0f;
    Wreck.bHasTarget = true;
    Wreck.Target = Vec3D(200.0, 0.0, 200.0);
    Wreck.bNeedsRouteRefresh = true;
    Wreck.RouteRefreshCooldown = 0.0f;
    Wreck.StuckSeconds = 0.5f;
    Wreck.Velocity = Vec3D(40.0, 0.0, 0.0);
    Wreck.ExternalVelocity = Vec3D(0.0, 0.0, 30.0);
    // A living raider driving straight through it.
    Pusher.Position = Vec3D(Wreck.Position.X + 4.0, Pusher.Position.Y, Wreck.Position.Z);
    Pusher.bHasTarget = true;
    Pusher.Target = Vec3D(Wreck.Position.X - 200.0, 0.0, Wreck.Position.Z);
    Pusher.WaypointQueue.clear();
    const Vec3D At = Wreck.Position;
    for (int I = 0; I < 20; ++I)
        Frame(0.05);
    EXPECT_EQ(Wreck.Position.X, At.X);
    EXPECT_EQ(Wreck.Position.Y, At.Y);
    EXPECT_EQ(Wreck.Position.Z, At.Z);
    EXPECT_EQ(Wreck.Velocity.X + Wreck.Velocity.Z + Wreck.ExternalVelocity.X + Wreck.ExternalVelocity.Z, 0.0);
    EXPECT_TRUE(Wreck.bNeedsRouteRefresh);  // not refreshed
    EXPECT_EQ(Wreck.StuckSeconds, 0.5f);    // not updated
    EXPECT_EQ(Wreck.Target.X, 200.0);
    for (const VehicleReservation& R : View.VehicleReservations)
        EXPECT_NE(R.Owner, &Wreck);
    // Its place in the list is kept.
    EXPECT_EQ(View.GetControllableVehicles()[5], &Wreck);
}

} // namespace

namespace {

// Kept at namespace level because the tick source is a plain function pointer and cannot carry
// state of its own.
std::uint64_t gStTicks = 0;
std::uint64_t StFakeTicks()
{
    return gStTicks;
}

// The frame runs the step from its map pass, at the frame's tick, only with units of either
// kind on; a hidden viewport's scene stands still.
TEST_F(step, DrawnMapFramesRunTheStep)
{
    // Not zero, because 0 in VehicleLastUpdateMs is how a frame that ran no step is recognised.
    gStTicks = 40000;
    SetTickSource(&StFakeTicks);
    View.pParentGLWindow = nullptr;
    View.SX1 = View.SY1 = 0.0, View.SX2 = View.SY2 = 1.0;
    struct Case
    {
        const char* Name;
        bool bGround, bAir, bVisible, bSteps;
    };
    const Case Cases[] = {
        {"ground units", true, false, true, true},
        {"air units", false, true, true, true},
        {"no units", false, false, true, false},
        {"hidden", true, true, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        View.bEnableSpringMapUnits = C.bGround;
        View.bEnableSpringMapAirUnits = C.bAir;
        LoadMap(64, 64);
        View.bVisible = C.bVisible;
        gStTicks += 1000;
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        // Each row's load sets the stored time back to 0 and the tick then grows by 1000, so a
        // match can only come from this row's own frame.
        EXPECT_EQ(View.VehicleLastUpdateMs, C.bSteps ? gStTicks : 0u);
        View.bVisible = true;
    }
    // The tick source outlasts the fixture, so the fake one is removed before other tests run.
    SetTickSource(nullptr);
}

} // namespace

namespace {

// The aircraft's part of the step: it flies, leaves contrails when they are on, never sinks
// below the terrain plus its clearance, and circles the end of a finished move order.
TEST_F(step, AircraftFlyAboveTheFloorAndOrbitWhenDone)
{
    LoadMap(64, 64);
    ASSERT_EQ(View.AirSimulation.Units().size(), 1u);
    AirUnit& Unit = *View.AirSimulation.Units()[0];
    View.JetExhausts.Debug().ContrailsEnabled = true;
    const Vec3D Start = Unit.Aircraft.Position;
    for (int I = 0; I < 30; ++I)
        Frame(0.05);
    EXPECT_GT(std::hypot(Unit.Aircraft.Position.X - Start.X, Unit.Aircraft.Position.Z - Start.Z), 10.0);
    EXPECT_GT(View.JetExhausts.ParticleCount(), 0u);

    // Sunk into the ground and falling: lifted to the floor, the fall stopped.
    const float Floor = View.GetTerrainHeight(0.0f, 0.0f) + View.SpringAircraftTerrainClearance;
    Unit.Aircraft.Position.Y = Floor - 100.0;
    // With no climb rate the aircraft cannot rise out of the ground by its own flight, which
    // leaves the floor as the thing that lifts it.
    Unit.Aircraft.ClimbRate = 0.0f;
    Frame(0.05);
    EXPECT_GE(Unit.Aircraft.Position.Y, double(Floor) - 1e-3);
    EXPECT_GE(Unit.Aircraft.Velocity.Y, 0.0);

    struct Case
    {
        AirCommandType Type;
        bool bOrbits;
    };
    for (const Case C : {Case{AirCommandType::Move, true}, Case{AirCommandType::Patrol, false}}) {
        SCOPED_TRACE(int(C.Type));
        // An active order with the aircraft already Idle is the state of a path flown to its end.
        // A move order then closes and becomes an orbit around its destination, while a patrol
        // keeps both its order and its mode.
        Unit.bHasActiveOrder = true;
        Unit.ActiveCommand.Type = C.Type;
        Unit.ActiveOrderDestination = Vec3D(60.0, 0.0, -40.0);
        Unit.Aircraft.MovementMode = AirMovementMode::Idle;
        Frame(0.05);
        EXPECT_EQ(Unit.Aircraft.MovementMode, C.bOrbits ? AirMovementMode::Orbit : AirMovementMode::Idle);
        EXPECT_EQ(Unit.bHasActiveOrder, !C.bOrbits);
        if (C.bOrbits) {
            EXPECT_EQ(Unit.Aircraft.OrbitCenter.X, 60.0);
            EXPECT_EQ(Unit.Aircraft.OrbitCenter.Z, -40.0);
        }
    }
}

} // namespace
