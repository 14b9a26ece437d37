// The flight demonstration window's controls under a temporary HOME: what Init builds (ids,
// rectangles, texts, ranges) with no two widgets overlapping, the log entry, the paths each
// control gives (radius, reset, the three modes, the orbit flown at the slider's radius,
// reversal), the value texts, the frame step on a settable tick, model choices that fail to
// load, and the damage the window reports while it is shown.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/log.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"
#include "spring/aircraftflightwindow.h"
#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"

namespace {

// Time in milliseconds that the fake clock reports. It is global because the tick source is a
// plain function and cannot carry state of its own.
std::uint64_t gControlsTicks = 0;
std::uint64_t ControlsTicks()
{
    return gControlsTicks;
}

// Each test gets its own window on its own empty HOME, and most drive it without a renderer: they
// emit the widgets' signals, step Simulation directly or call Render, then read the aircraft and
// the navigator's path.
class controls : public testing::Test
{
protected:
    // Runs after a failed assertion too. The tick source is process-wide, so it is reset here, or
    // later tests would go on reading gControlsTicks.
    void TearDown() override
    {
        Window.Destroy();
        sdl_compat::SetTickSource(nullptr);
    }

    AircraftComponent& Aircraft() { return Window.pAircraft->Aircraft; }
    const std::vector<Vec3D>& Path() { return Window.pAircraft->Flight.Navigator.Path(); }
    // Dereferences a pointer that Init fills, so a test must have passed its Init assertion before
    // it calls this or ValueText.
    GLSlider& Slider(AircraftFlightWindow::Control C) { return *Window.Sliders[std::size_t(C)]; }
    std::string ValueText(AircraftFlightWindow::Control C) { return Window.ValueLabels[std::size_t(C)]->sText; }
    std::string Cache() const { return TechAAssetSync::DefaultCachePath(); }

    // The order of these three members matters: HomeEnv needs the path of Home, and the window is
    // built after HOME is switched. Destruction runs the other way, so the window goes before its
    // directory does.
    tarvik_test::TempDir Home{"tarvik-flight-controls"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Home.Path()};
    AircraftFlightWindow Window{21};
};

// Leaves out Y, so climbing or sinking does not count towards a path's radius or the distance
// flown.
double HorizontalDistance(const Vec3D& A, const Vec3D& B)
{
    return std::hypot(A.X - B.X, A.Z - B.Z);
}

TEST_F(controls, InitBuildsTheControlColumn)
{
    ASSERT_TRUE(Window.Init());
    EXPECT_EQ(Window.sTitleBarText, "Flight Sim");
    EXPECT_TRUE(Window.bHasStatusBar);
    EXPECT_TRUE(Window.bDrawDebugGeometry);
    // The toolkit's widget outlines would cover the controls with their ids.
    EXPECT_FALSE(Window.bDebugOverlay);
    struct Row
    {
        const char* Name;
        double Min, Max, Value;
    };
    // Rows stand in the order of the Control enum, because one index c picks the row, the ids and
    // the slider. A control added to the enum needs a row here, or the loop to Count reads past
    // the array.
    const Row Rows[] = {
        {"Path radius", 12, 260, 110}, {"Target altitude", -8, 40, 8}, {"Cruise speed", 1, 60, 12},
        {"Acceleration", 1, 80, 18},   {"Turn rate", 15, 220, 95},     {"Max bank", 0, 75, 42},
        {"Climb rate", 1, 45, 12},     {"Waypoint radius", 1, 30, 7},
    };
    for (int c = 0; c < AircraftFlightWindow::Count; ++c) {
        const double Y = AircraftFlightWindow::ControlRowY(c);
        // Ids run in threes from 7000: name, value, slider. Control 2 has 7006, 7007 and 7008. The
        // cast gives null for a missing child as well as for one of the wrong type, so the
        // assertion below covers both.
        auto* Name = dynamic_cast<GLLabel*>(Window.GetChild(7000 + 3 * c));
        auto* Value = dynamic_cast<GLLabel*>(Window.GetChild(7001 + 3 * c));
        auto* S = dynamic_cast<GLSlider*>(Window.GetChild(7002 + 3 * c));
        ASSERT_TRUE(Name && Value && S) << c;
        EXPECT_EQ(Name->sText, Rows[c].Name);
        EXPECT_NEAR(Name->SY1, Y, 1e-12) << c;
        // Name and value share the row, the value as wide as its longest text needs.
        EXPECT_NEAR(Value->SX2, 0.985, 1e-12) << c;
        EXPECT_NEAR(Value->SX1 - Name->SX2, 0.005, 1e-12) << c;
        EXPECT_EQ(Value->Alignment, GLLabel::AlignRight) << c;
        // Each slider lies right below its own name and value, above the next row's name.
        EXPECT_NEAR(S->SY1, Y + 0.038, 1e-12) << c;
        EXPECT_NEAR(S->SY2, Y + 0.066, 1e-12) << c;
        EXPECT_GE(S->SY1, Name->SY2) << c;
        // For the last control this asks for the row after it, so ControlRowY has to give a
        // position for Count as well.
        EXPECT_LT(S->SY2, AircraftFlightWindow::ControlRowY(c + 1)) << c;
        EXPECT_EQ(S->MinValue, Rows[c].Min) << c;
        EXPECT_EQ(S->MaxValue, Rows[c].Max) << c;
        // The starting value is not snapped to the step grid: the radius starts at 110, although
        // the nearest grid value is 12 + 79 * 1.24 = 109.96.
        EXPECT_NEAR(S->Value, Rows[c].Value, 1e-9) << c;
        // Every slider has 200 steps over its range, so the step differs by control: 1.24 for the
        // radius, 0.24 for the altitude, 1.025 for the turn rate. Tests that set a value have to
        // allow for this grid.
        EXPECT_NEAR(S->Step, (Rows[c].Max - Rows[c].Min) / 200.0, 1e-12) << c;
        EXPECT_EQ(S->ThumbRatio, 0.08) << c;
        EXPECT_TRUE(S->bDirectTrackClick) << c;
        EXPECT_EQ(Window.Sliders[std::size_t(c)], S);
        EXPECT_EQ(Window.ValueLabels[std::size_t(c)], Value);
    }
    EXPECT_EQ(dynamic_cast<GLLabel*>(Window.GetChild(7098))->sText, "Aircraft model");
    EXPECT_EQ(Window.pMovementDropdown->GetItems(), (std::vector<std::string>{"Figure eight", "Patrol", "Orbit"}));
    EXPECT_EQ(Window.pMovementDropdown->SelectedIndex, 0);
    EXPECT_EQ(Window.pAircraftDropdown->MaxVisibleItems, 10);
    EXPECT_EQ(Window.pResetButton->sText, "Reset flight");
    EXPECT_EQ(Window.pResetButton->FontPx, 15);
    EXPECT_EQ(Window.pDirectionButton->sText, "Reverse path");
    EXPECT_EQ(Window.pModelLabel->PaddingPx, 5.0);
    // The first dropdown entry, the figure eight, is flown as an ordinary path of 96 points; it
    // has no movement mode of its own.
    EXPECT_EQ(Aircraft().MovementMode, AirMovementMode::FollowPath);
    EXPECT_EQ(Path().size(), 96u);
}

TEST_F(controls, NoTwoControlsOverlap)
{
    ASSERT_TRUE(Window.Init());
    std::vector<const GLChildWindow*> Children;
    for (int Id : {7098, 7099, 7100, 7110, 7111, 7112})
        Children.push_back(Window.GetChild(Id));
    // Three ids per control, so this covers the names, values and sliders. A widget given a new id
    // outside these two loops is not checked until it is added.
    for (int Id = 7000; Id < 7000 + 3 * AircraftFlightWindow::Count; ++Id)
        Children.push_back(Window.GetChild(Id));
    for (const GLChildWindow* C : Children) {
        ASSERT_NE(C, nullptr);
        // Inside the right column, beside the view's 71.5 %.
        EXPECT_GE(C->SX1, 0.715) << C->ChildWindowID;
        EXPECT_LE(C->SX2, 1.0) << C->ChildWindowID;
        EXPECT_GE(C->SY1, 0.0) << C->ChildWindowID;
        EXPECT_LE(C->SY2, 1.0) << C->ChildWindowID;
    }
    // Edges may touch; no area may be shared.
    for (std::size_t I = 0; I < Children.size(); ++I)
        for (std::size_t J = I + 1; J < Children.size(); ++J) {
            const GLChildWindow &A = *Children[I], &B = *Children[J];
            // Two rectangles are apart when they are separated on at least one axis. A name and
            // its value share a row but are 0.005 apart in X; a slider may share their X range
            // because it starts below them. The 1e-9 keeps rounding from turning touching edges
            // into an overlap.
            const bool bApart = A.SX2 <= B.SX1 + 1e-9 || B.SX2 <= A.SX1 + 1e-9 || A.SY2 <= B.SY1 + 1e-9 ||
                                B.SY2 <= A.SY1 + 1e-9;
            EXPECT_TRUE(bApart) << A.ChildWindowID << " overlaps " << B.ChildWindowID;
        }
}

TEST_F(controls, InitWritesTheLogEntry)
{
    // The log is shared by the whole process, so entries written before this point are filtered
    // out by sequence number. Without that, the windows of other tests would add to the count of
    // one.
    const std::uint64_t Before = Log::Get().LatestSequence();
    ASSERT_TRUE(Window.Init());
    LogFilter Filter;
    Filter.AfterSequence = Before;
    Filter.Category = "Flight";
    const std::vector<LogEntry> Entries = Log::Get().Snapshot(Filter);
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Level, LogLevel::Info);
    EXPECT_EQ(Entries[0].Message, "Ostrel air-unit figure-eight demo initialized.");
    EXPECT_NE(Entries[0].File.find("aircraftflightwindow"), std::string::npos) << Entries[0].File;
    EXPECT_GT(Entries[0].Line, 0);
}

TEST_F(controls, EachMovementGivesItsPath)
{
    ASSERT_TRUE(Window.Init());
    // 50 snaps to the slider's grid of 1.24 from 12: 50.44.
    Slider(AircraftFlightWindow::Radius).SetValue(50.0, true);
    // Read back from the slider, since the paths are built from the snapped value: 38 / 1.24 is
    // 30.6, which rounds to 31 steps, and 12 + 31 * 1.24 is 50.44.
    const double R = Slider(AircraftFlightWindow::Radius).Value;
    ASSERT_NEAR(R, 50.44, 1e-9);
    struct Case
    {
        int Index;
        AirMovementMode Mode;
        std::size_t Points;
    };
    // The dropdown starts on 0, so this order makes each selection a real change, and the last
    // case shows that the figure eight comes back after other modes.
    const Case Cases[] = {{2, AirMovementMode::Orbit, 48}, {1, AirMovementMode::Patrol, 4},
                          {0, AirMovementMode::FollowPath, 96}};
    for (const Case& C : Cases) {
        Window.pMovementDropdown->SetSelectedIndex(C.Index, true);
        EXPECT_EQ(Aircraft().MovementMode, C.Mode) << C.Index;
        ASSERT_EQ(Path().size(), C.Points) << C.Index;
        EXPECT_TRUE(Window.pAircraft->Flight.Navigator.IsLooping());
        // A new mode starts on its first point.
        EXPECT_EQ(Aircraft().Position.X, Path()[0].X) << C.Index;
        EXPECT_EQ(Aircraft().Position.Z, Path()[0].Z) << C.Index;
        if (C.Mode == AirMovementMode::Orbit) {
            for (const Vec3D& P : Path()) {
                EXPECT_NEAR(HorizontalDistance(P, Vec3D{}), R, 1e-4);
            }
        }
        // The four patrol points are corners of a square whose half side is the radius, so they
        // lie farther out than the orbit: 50.44 * 1.414 is about 71.3 from the centre. Their
        // height is the starting target altitude of 8.
        if (C.Mode == AirMovementMode::Patrol)
            for (const Vec3D& P : Path()) {
                EXPECT_NEAR(std::fabs(P.X), R, 1e-5);
                EXPECT_NEAR(std::fabs(P.Z), R, 1e-5);
                EXPECT_NEAR(P.Y, 8.0, 1e-9);
            }
    }
}

// The window sets the orbit's centre and radius with the mode, so the slider's radius is the
// circle flown, not the controller's default 110.
TEST_F(controls, OrbitFliesTheSlidersRadius)
{
    ASSERT_TRUE(Window.Init());
    Window.pMovementDropdown->SetSelectedIndex(2, true);
    Slider(AircraftFlightWindow::Radius).SetValue(60.0, true);
    // 60 snaps to 12 + 39 * 1.24 = 60.36. The tolerance of 0.7 covers half a step, 0.62, and still
    // rules out the default of 110.
    EXPECT_NEAR(Aircraft().OrbitRadius, 60.0f, 0.7f);
    EXPECT_EQ(Aircraft().OrbitCenter.X, 0.0);
    EXPECT_EQ(Aircraft().OrbitCenter.Z, 0.0);
    // 800 steps of 0.05 s give the aircraft 40 s to settle on the circle before anything is
    // measured. At 12 units per second that is 480 units, more than one lap of about 379.
    for (int Frame = 0; Frame < 40 * 20; ++Frame)
        Window.Simulation.Update(0.05f);
    // The nearest and farthest distance over the next 20 s must both be close to the radius, so
    // cutting inside the circle fails just as swinging wide does. An average would hide the two.
    double Least = 1e9, Most = 0.0;
    for (int Frame = 0; Frame < 20 * 20; ++Frame) {
        Window.Simulation.Update(0.05f);
        const double R = HorizontalDistance(Aircraft().Position, Vec3D{});
        Least = std::min(Least, R), Most = std::max(Most, R);
    }
    EXPECT_NEAR(Least, Slider(AircraftFlightWindow::Radius).Value, 4.0);
    EXPECT_NEAR(Most, Slider(AircraftFlightWindow::Radius).Value, 4.0);
    EXPECT_EQ(Aircraft().MovementMode, AirMovementMode::Orbit);
}

TEST_F(controls, RadiusSliderRebuildsThePathWithoutMovingTheAircraft)
{
    ASSERT_TRUE(Window.Init());
    for (int Frame = 0; Frame < 40; ++Frame)
        Window.Simulation.Update(0.05f);
    // Without progress past the first waypoint, the checks for index 0 below would hold even if
    // the slider reset nothing.
    ASSERT_GT(Aircraft().CurrentWaypointIndex, 0u);
    const Vec3D Before = Aircraft().Position;
    Slider(AircraftFlightWindow::Radius).SetValue(200.0, true);
    EXPECT_EQ(Aircraft().CurrentWaypointIndex, 0u);
    // The waypoint index is kept twice, in the component and in the navigator, and a rebuilt path
    // has to reset both.
    EXPECT_EQ(Window.pAircraft->Flight.Navigator.Index, 0u);
    EXPECT_EQ(Aircraft().Position.X, Before.X);
    EXPECT_EQ(Aircraft().Position.Z, Before.Z);
    ASSERT_EQ(Path().size(), 96u);
    double Farthest = 0.0;
    for (const Vec3D& P : Path())
        Farthest = std::max(Farthest, HorizontalDistance(P, Vec3D{}));
    EXPECT_GT(Farthest, 150.0);
    // The slider holds 200.48 after snapping; the label shows no decimals at this size.
    EXPECT_EQ(ValueText(AircraftFlightWindow::Radius), "200");
}

TEST_F(controls, ResetFliesFromTheFirstPointAtCruiseSpeed)
{
    ASSERT_TRUE(Window.Init());
    Window.pMovementDropdown->SetSelectedIndex(1, true);
    Slider(AircraftFlightWindow::Speed).SetValue(30.0, true);
    // 1.5 s of flight takes the aircraft off its first point, so the reset has something to undo.
    for (int Frame = 0; Frame < 30; ++Frame)
        Window.Simulation.Update(0.05f);
    Window.pResetButton->SignalButtonClick.emit();
    EXPECT_EQ(Aircraft().MovementMode, AirMovementMode::Patrol);
    EXPECT_EQ(Aircraft().Position.X, Path()[0].X);
    EXPECT_EQ(Aircraft().Position.Y, Path()[0].Y);
    EXPECT_EQ(Aircraft().Position.Z, Path()[0].Z);
    EXPECT_EQ(Aircraft().Forward.Z, 1.0);
    EXPECT_EQ(Aircraft().BankAngleDeg, 0.0f);
    // 30 snaps to 1 + 98 * 0.295 = 29.91, hence the tolerance. The velocity check below is exact,
    // because the reset sets it along +Z from the same DesiredSpeed.
    EXPECT_NEAR(Aircraft().Speed, 30.0f, 0.2f);
    EXPECT_EQ(Aircraft().Velocity.Z, double(Aircraft().DesiredSpeed));
    EXPECT_EQ(Aircraft().CurrentWaypointIndex, 0u);
}

TEST_F(controls, ReversePathFliesThePointsBackwards)
{
    ASSERT_TRUE(Window.Init());
    const std::vector<Vec3D> Forward = Path();
    Window.pDirectionButton->SignalButtonClick.emit();
    ASSERT_EQ(Path().size(), Forward.size());
    for (std::size_t I = 0; I < Forward.size(); ++I) {
        EXPECT_EQ(Path()[I].X, Forward[Forward.size() - 1 - I].X) << I;
        EXPECT_EQ(Path()[I].Z, Forward[Forward.size() - 1 - I].Z) << I;
    }
    EXPECT_TRUE(Window.pAircraft->Flight.Navigator.IsLooping());
    EXPECT_EQ(Aircraft().CurrentWaypointIndex, 0u);
    // The navigator heads for the start of the reversed list, which was the last point before.
    EXPECT_EQ(Window.pAircraft->Flight.Navigator.CurrentTarget()->X, Forward.back().X);
    EXPECT_EQ(Window.pDirectionButton->sText, "Reverse path");
}

TEST_F(controls, ValueTexts)
{
    ASSERT_TRUE(Window.Init());
    EXPECT_EQ(ValueText(AircraftFlightWindow::Radius), "110");
    EXPECT_EQ(ValueText(AircraftFlightWindow::Height), "8.0");
    EXPECT_EQ(ValueText(AircraftFlightWindow::Speed), "12");
    EXPECT_EQ(ValueText(AircraftFlightWindow::TurnRate), "95 deg/s");
    EXPECT_EQ(ValueText(AircraftFlightWindow::MaxBank), "42 deg");
    EXPECT_EQ(ValueText(AircraftFlightWindow::WaypointRadius), "7.0");
    struct Case
    {
        AircraftFlightWindow::Control Control;
        double Value;
        const char* Text;
    };
    // These values lie on their sliders' grids, so snapping does not change them: 7.525 is 1 + 45
    // * 0.145. Below 10 in size a value keeps one decimal and from 10 on it has none, so 9.58
    // gives 9.6 but 10.24 gives 10.
    const Case Cases[] = {
        {AircraftFlightWindow::WaypointRadius, 7.525, "7.5"},
        {AircraftFlightWindow::Height, -5.6, "-5.6"},
        {AircraftFlightWindow::ClimbRate, 9.58, "9.6"},
        {AircraftFlightWindow::ClimbRate, 10.24, "10"},
        {AircraftFlightWindow::TurnRate, 117.5, "118 deg/s"},
        {AircraftFlightWindow::MaxBank, 7.5, "7.5 deg"},
    };
    for (const Case& C : Cases) {
        Slider(C.Control).SetValue(C.Value, true);
        EXPECT_EQ(ValueText(C.Control), C.Text) << C.Value;
    }
    // Heading is measured from +Z and is negative towards -X, so this direction reads -45 degrees.
    Aircraft().Forward = Vec3D{-std::sqrt(0.5), 0.0, std::sqrt(0.5)};
    Aircraft().BankAngleDeg = 12.0f;
    Window.pDirectionButton->SignalButtonClick.emit(); // refreshes the labels
    const std::string Text = Window.pModelLabel->sText;
    EXPECT_EQ(Text.substr(Text.find('\n') + 1), "Follow path  heading -45.0 deg  bank 12 deg") << Text;
}

TEST_F(controls, FrameStepsOnTheTickClock)
{
    ASSERT_TRUE(Window.Init());
    sdl_compat::SetTickSource(ControlsTicks);
    // Render is run here without a core. Only non-fatal checks follow, so the line that puts the
    // saved pointer back is always reached.
    Core* Saved = p;
    p = nullptr;
    struct Step
    {
        std::uint64_t Advance;
        double Dt;
    };
    gControlsTicks = 5000;
    // The first frame has no earlier tick to measure from and takes 1/60 s. After that the step is
    // the elapsed time, capped at 0.05 s: 300 ms gives 0.05, while no elapsed time gives a step of
    // 0 and leaves the aircraft in place.
    const Step Steps[] = {{0, 1.0 / 60.0}, {20, 0.02}, {300, 0.05}, {16, 0.016}, {0, 0.0}};
    for (const Step& S : Steps) {
        gControlsTicks += S.Advance;
        const Vec3D Before = Aircraft().Position;
        Window.Render(0.0, 0.0);
        EXPECT_NEAR(Window.LastFrameDeltaSeconds, S.Dt, 1e-12) << S.Advance;
        EXPECT_EQ(Window.LastUpdateMs, gControlsTicks);
        // The aircraft flies at 12 units per second.
        EXPECT_NEAR(HorizontalDistance(Aircraft().Position, Before), 12.0 * S.Dt, 0.05) << S.Advance;
    }
    p = Saved;
}

TEST_F(controls, ModelChoicesThatFailKeepTheirIndex)
{
    // The tree must be complete before Init, which scans it to fill the model list.
    tarvik_test::TechACacheBuilder Tree(Cache());
    Tree.AddCubeModel("core/corveng.s3o");
    Tree.AddModel("broken.s3o", "not a model");
    // The scan only needs the model file to exist, so this entry is listed and fails later, on
    // loading. Its label sorts before Vengeance, which puts the broken model at 0 and the
    // preferred one at 1.
    Tree.AddUnitText("aa.lua", "canfly = true name = 'Broken' objectname = 'broken.s3o'");
    Tree.AddUnitText("corveng.lua", "canfly = true name = 'Vengeance' objectname = 'core/corveng.s3o'");
    ASSERT_TRUE(Window.Init());
    ASSERT_EQ(Window.AircraftModels.size(), 2u);
    // The preferred model is loaded first, whatever its place.
    EXPECT_EQ(Window.LoadedModelIndex, 1);
    EXPECT_EQ(Window.pAircraftDropdown->SelectedIndex, 1);
    EXPECT_TRUE(Window.bHasAircraftModel);
    EXPECT_EQ(Window.sStatusBarText, "Aircraft loaded: Vengeance (corveng)");
    // A texture that fails to upload is noted in the status but does not make the model count as
    // failed.
    EXPECT_EQ(Window.ModelStatus, "Model: Vengeance (corveng) (diffuse texture upload failed)");

    Window.pAircraftDropdown->SetSelectedIndex(0, true);
    // The failed choice becomes the current index. Render copies that index to the dropdown, so if
    // it had stayed at 1 the user's selection would jump back on the next frame.
    EXPECT_EQ(Window.LoadedModelIndex, 0);
    EXPECT_FALSE(Window.bHasAircraftModel);
    EXPECT_EQ(Window.ModelStatus, "Could not load: Broken (aa)");
    EXPECT_EQ(Window.sStatusBarText, "Could not load: Broken (aa)");
    Window.Render(0.0, 0.0);
    EXPECT_EQ(Window.pAircraftDropdown->SelectedIndex, 0);
    EXPECT_EQ(Window.pModelLabel->sText.substr(0, Window.pModelLabel->sText.find('\n')), "Could not load: Broken (aa)");

    // The dropdown follows the model in use when something else moved it.
    Window.pAircraftDropdown->SelectedIndex = 1;
    Window.Render(0.0, 0.0);
    EXPECT_EQ(Window.pAircraftDropdown->SelectedIndex, 0);
}

TEST_F(controls, NoModelsShowTheDebugAircraft)
{
    ASSERT_TRUE(Window.Init());
    EXPECT_TRUE(Window.AircraftModels.empty());
    EXPECT_TRUE(Window.pAircraftDropdown->GetItems().empty());
    EXPECT_FALSE(Window.bHasAircraftModel);
    // With no models there is no index to point at, so it is -1. Init still succeeds.
    EXPECT_EQ(Window.LoadedModelIndex, -1);
    const std::string Text = Window.pModelLabel->sText;
    EXPECT_EQ(Text.substr(0, Text.find('\n')), "No fly-capable TechA models found; showing debug aircraft");
}

TEST_F(controls, ShownWindowsReportAnimationDamage)
{
    tarvik_test::RecordingRend Rend;
    Core Root;
    Root.pRend = &Rend;
    Core* Saved = p;
    p = &Root;
    ASSERT_TRUE(Window.Init());
    Window.X1 = -0.5, Window.Y1 = 0.5, Window.X2 = 0.5, Window.Y2 = -0.5;
    struct Case
    {
        bool bVisible, bIconified, bDamage;
    };
    const Case Cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& C : Cases) {
        Window.bVisible = C.bVisible;
        Window.bIconified = C.bIconified;
        // Throws away damage left by Init or by the case before, so that only BackgroundTick is
        // measured.
        Rend.ConsumeDamage();
        Window.BackgroundTick();
        const RenderDamage Damage = Rend.ConsumeDamage();
        EXPECT_EQ(Damage.bAny, C.bDamage) << C.bVisible << C.bIconified;
        if (C.bDamage)
            EXPECT_TRUE(Damage.HasReason(RenderDamageReason::Animation));
    }
    // Rend and Root are locals, so the window has to be destroyed while they exist and p still
    // points at Root. TearDown then calls Destroy a second time, which must stay harmless.
    Window.Destroy();
    p = Saved;
}

} // namespace
