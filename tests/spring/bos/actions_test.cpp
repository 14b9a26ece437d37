// The unit browser's script and rig actions on a window built with an id and never
// initialised, over a TechA cache from the cache builder with units, S3O models and scripts.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "log_watch.h"
#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace {

// Milliseconds of the fake clock: setting 10000 makes the window record 10.0 seconds. It is a
// global because the tick source is a plain function, which cannot capture a fixture member.
std::uint64_t gActionsTicks = 0;
std::uint64_t ActionsTicks()
{
    return gActionsTicks;
}

// Each test gets its own temporary cache, unit index and window, while the tick source is
// process-wide and so is installed in SetUp and removed in TearDown. Tests add scripts to the
// cache after SetUp, which works without another index rebuild because the window looks for the
// script when an action runs.
class actions : public testing::Test
{
protected:
    void SetUp() override
    {
        // The piece names are the test data: rig controls pick pieces by name, so armcom carries
        // arms, legs and turrets but no wings, and the aircraft name their wings in four different
        // ways.
        for (const auto& [Unit, Pieces] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"armcom", {"base", "torso", "larm", "rarm", "lleg", "turret", "pitchturret"}},
                 {"armpw", {"base", "hips"}},
                 {"corboucher", {"base", "turret", "pitchturret"}},
                 {"corawac", {"base", "lwing", "rwing"}},
                 {"corca", {"base", "winga", "wingb"}},
                 {"coraca", {"base", "wing1", "wing2"}},
                 {"armhawk", {"base", "wingl", "wingr"}},
                 {"nomodel", {}},
             }) {
            tarvik_test::LuaUnitFile File;
            File.Key = Unit;
            // A unit without pieces gets neither an object name nor a model file, so Select must
            // cope with an empty resolved model path.
            if (!Pieces.empty()) {
                File.ObjectName = Unit;
                Cache.AddCubeModel(Unit + ".s3o", "none.dds", Pieces);
            }
            Cache.AddUnit(Unit + ".lua", File);
        }
        Window.TechACachePath = Cache.Root;
        // The index can only be built once the unit and model files above are on disk; Select
        // later searches it by internal name.
        ASSERT_TRUE(Window.UnitIndex.Rebuild(Cache.Root));
        sdl_compat::SetTickSource(ActionsTicks);
        // The global outlives a test, so the time left by an earlier one has to be cleared here.
        gActionsTicks = 0;
    }
    // Without this, later tests in the same program would go on reading the frozen clock of this
    // fixture.
    void TearDown() override { sdl_compat::SetTickSource(nullptr); }

    // Selects the unit as the window's list would, and loads its model.
    void Select(const std::string& Name)
    {
        // The assertions in this function return from Select only, so after a failure here the
        // calling test continues with whatever unit was selected before.
        for (std::size_t I = 0; I < Window.UnitIndex.Units.size(); ++I)
            if (Window.UnitIndex.Units[I].InternalName == Name) {
                // Index and name describe the same selection and are set together, so that an
                // action reading either one sees the same unit.
                Window.SelectedUnitIndex = int(I);
                Window.SelectedUnitInternalName = Name;
                const std::string& Model = Window.UnitIndex.Units[I].ResolvedModelPath;
                if (!Model.empty())
                    ASSERT_TRUE(Window.LoadModel(Model)) << Window.LastError();
                return;
            }
        FAIL() << Name;
    }

    // The lookup result is dereferenced unchecked, so the name must belong to the model loaded by
    // the last Select. Tests call this anew after each action instead of holding on to the
    // reference.
    const S3OPieceAnimationState& Piece(const std::string& Name) { return *Window.Animation.FindPiece(Name); }

    // The order of these three members matters: Cache is built from Dir, and destruction runs
    // backwards, so the window goes first and the directory last.
    tarvik_test::TempDir Dir;
    tarvik_test::TechACacheBuilder Cache{Dir / "cache"};
    TechAUnitBrowserWindow Window{11};
};

} // namespace

TEST_F(actions, PlayFindsTheWalkRoutineOrSaysWhy)
{
    // Nothing is selected yet, so the action must stop at its first check and only set the status
    // text.
    Window.PlaySelectedUnitScript();
    EXPECT_EQ(Window.sStatusBarText, "Select a unit before playing its BOS script");
    Select("armcom");
    Window.PlaySelectedUnitScript();
    EXPECT_EQ(Window.sStatusBarText, "No .bos source found for armcom");
    EXPECT_FALSE(Window.bAnimationEnabled);

    // Only "Walk" stands in the script; the clone's scripts folder is the second place.
    const std::string Clone = ".source/techannihilation_TA_master/scripts/armcom.bos";
    std::filesystem::create_directories(Cache.Root + "/.source/techannihilation_TA_master/scripts");
    tarvik_test::WriteFile(Cache.Root + "/" + Clone,
                           tarvik_test::BOSScript({{"Walk", "turn torso to y-axis <10> speed <100>;\nsleep 100;"}}));
    // A value other than zero, so that the check below proves that playing resets the time of the
    // last update.
    Window.AnimationLastUpdateSec = 5.0;
    Window.PlaySelectedUnitScript();
    // The turn and the sleep each count as one command.
    EXPECT_EQ(Window.sStatusBarText, "Looping BOS subset: Walk (2 commands)");
    EXPECT_TRUE(Window.bAnimationEnabled);
    EXPECT_DOUBLE_EQ(Window.AnimationLastUpdateSec, 0.0);
    EXPECT_TRUE(Window.Animation.IsBOSScriptPlaying());

    // The cache's own scripts folder comes first; a script without any routine of the list
    // reports the last attempt.
    Cache.AddScript("armcom.bos", tarvik_test::BOSScript({{"Other", "sleep 1;"}}));
    // The copy in the clone is replaced too, since its Walk routine would otherwise still be found
    // as the second place. With both scripts lacking a known routine, the message names the last
    // pair tried, Create in the clone.
    tarvik_test::WriteFile(Cache.Root + "/" + Clone, tarvik_test::BOSScript({{"Other", "sleep 1;"}}));
    Window.PlaySelectedUnitScript();
    EXPECT_EQ(Window.sStatusBarText, "Routine 'Create' not found in " + Cache.Root + "/" + Clone);
    // Create stands first in the file, yet walk is the one played: the window's list of names
    // decides, not the order in the source.
    Cache.AddScript("armcom.bos", tarvik_test::BOSScript({{"Create", "hide torso;"}, {"walk", "show torso;"}}));
    Window.PlaySelectedUnitScript();
    EXPECT_EQ(Window.sStatusBarText, "Looping BOS subset: walk (1 commands)");
}

TEST_F(actions, RoutinesFallBackAndCorboucherAimsByPose)
{
    Window.RunSelectedUnitRoutine("AimWeapon1");
    EXPECT_EQ(Window.sStatusBarText, "Select a unit before running AimWeapon1");
    Select("armcom");
    // The script has no AimWeapon1, so that request must fall back to AimPrimary, while
    // StartMoving is found under its own name.
    Cache.AddScript("armcom.bos", tarvik_test::BOSScript({{"AimPrimary", "turn turret to y-axis <20> speed <50>;"},
                                                          {"StartMoving", "spin turret around y-axis speed <5>;"}}));
    Window.RunSelectedUnitRoutine("AimWeapon1");
    // The prefix names the routine that was really run, followed by the loader's own message.
    EXPECT_EQ(Window.sStatusBarText, "Running AimPrimary: Looping BOS subset: AimPrimary (1 commands)");
    EXPECT_TRUE(Window.bAnimationEnabled);
    Window.RunSelectedUnitRoutine("StartMoving");
    EXPECT_EQ(Window.sStatusBarText, "Running StartMoving: Looping BOS subset: StartMoving (1 commands)");
    Window.RunSelectedUnitRoutine("FireWeapon1");
    // When no candidate name is in the script, the status names the routine asked for and the
    // unit, not the last attempt as playing does.
    EXPECT_EQ(Window.sStatusBarText, "FireWeapon1 is not available for armcom");

    Select("corboucher");
    // The routines above left the animation on, so it is cleared to show that the aim pose
    // switches it on by itself. This unit has no script in the cache, so the targets below can
    // only come from the pose.
    Window.bAnimationEnabled = false;
    Window.RunSelectedUnitRoutine("AimWeapon1");
    EXPECT_EQ(Window.sStatusBarText, "Corboucher aim: turret +35 degrees, gun elevation +14 degrees");
    EXPECT_TRUE(Window.bAnimationEnabled);
    // Index 1 is the y axis, the heading of the turret; index 0 on the pitch turret is the x axis,
    // its elevation.
    EXPECT_FLOAT_EQ(Piece("turret").TurnTargetDeg[1], 35.0f);
    EXPECT_FLOAT_EQ(Piece("turret").TurnSpeedDegPerSec[1], 45.0f);
    EXPECT_FLOAT_EQ(Piece("pitchturret").TurnTargetDeg[0], 14.0f);
    EXPECT_FLOAT_EQ(Piece("pitchturret").TurnSpeedDegPerSec[0], 100.0f);
}

TEST_F(actions, RigControlsPosePiecesByTheirNames)
{
    Window.ApplyRigControl("arms_up");
    EXPECT_EQ(Window.sStatusBarText, "Load a model before using rig controls");
    Select("armcom");
    struct Case
    {
        const char* Control;
        const char* Status;
        std::vector<std::pair<const char*, float>> Targets; // piece, target on the control's axis
        int Axis;
    } Cases[] = {
        {"arms_up", "arms_up applied to 2 piece(s)", {{"larm", 32.0f}, {"rarm", 32.0f}}, 0},
        {"arms_down", "arms_down applied to 2 piece(s)", {{"larm", -32.0f}, {"rarm", -32.0f}}, 0},
        {"torso_left", "torso_left applied to 1 piece(s)", {{"torso", 30.0f}}, 1},
        {"torso_right", "torso_right applied to 1 piece(s)", {{"torso", -30.0f}}, 1},
        {"turret_left", "turret_left applied to 1 piece(s)", {{"turret", 35.0f}}, 1},
        {"turret_right", "turret_right applied to 1 piece(s)", {{"turret", -35.0f}}, 1},
        {"legs_close", "legs_close applied to 1 piece(s)", {{"lleg", -14.0f}}, 1},
        {"wings_open", "No matching pieces for wings_open", {}, 0},
        {"dance", "No matching pieces for dance", {}, 0},
    };
    // All rows act on one window, so each control overwrites the pose left by the one before: larm
    // goes from a target of 32 to -32. The last two rows match nothing, once because armcom has no
    // wings and once because the control is unknown, and both give the same message.
    for (const Case& C : Cases) {
        Window.ApplyRigControl(C.Control);
        EXPECT_EQ(Window.sStatusBarText, C.Status);
        for (const auto& [Name, Target] : C.Targets) {
            EXPECT_FLOAT_EQ(Piece(Name).TurnTargetDeg[C.Axis], Target) << C.Control << " " << Name;
            EXPECT_TRUE(Piece(Name).bTurnTargetActive[C.Axis]);
            EXPECT_FLOAT_EQ(Piece(Name).TurnSpeedDegPerSec[C.Axis], 90.0f);
        }
    }
    // The pitch turret is no turret for the turret controls.
    EXPECT_FALSE(Piece("pitchturret").bTurnTargetActive[1]);
    EXPECT_TRUE(Window.bAnimationEnabled);

    // A playing script keeps playing.
    Cache.AddScript("armcom.bos", tarvik_test::BOSScript({{"walk", "sleep 100;"}}));
    Window.PlaySelectedUnitScript();
    // Loading a script puts the pose back to rest, so the arms have to be raised again here for
    // the stop below to have a target to clear.
    Window.ApplyRigControl("arms_up");
    EXPECT_TRUE(Window.Animation.IsBOSScriptPlaying());

    // Stop resets the pose and ends the animation.
    Window.StopSelectedUnitScript();
    EXPECT_EQ(Window.sStatusBarText, "BOS playback stopped");
    EXPECT_FALSE(Window.bAnimationEnabled);
    EXPECT_FALSE(Window.Animation.IsBOSScriptPlaying());
    EXPECT_FALSE(Piece("larm").bTurnTargetActive[0]);
}

TEST_F(actions, WingsByUnit)
{
    struct Case
    {
        const char* Unit;
        const char* Control;
        const char* Piece;
        int Axis;
        // Targets are in degrees and speeds in degrees per second. Three units fold their wings
        // about z with opposite signs left and right, each with its own speed; armhawk shows the
        // general rule, 38 degrees about x at 90, with the sign given by open or close.
        float Target, Speed;
    } Cases[] = {
        {"corawac", "wings_open", "rwing", 2, 90.01649f, 100.01649f},
        {"corawac", "wings_open", "lwing", 2, -90.01649f, 100.01649f},
        {"corawac", "wings_close", "rwing", 2, 0.0f, 100.01649f},
        {"corca", "wings_open", "winga", 2, 90.13736f, 61.868134f},
        {"corca", "wings_open", "wingb", 2, -90.13736f, 61.868134f},
        {"corca", "wings_close", "wingb", 2, 0.0f, 61.868134f},
        {"coraca", "wings_open", "wing1", 2, 90.01649f, 60.57143f},
        {"coraca", "wings_open", "wing2", 2, -90.01649f, 60.57143f},
        {"armhawk", "wings_open", "wingl", 0, 38.0f, 90.0f},
        {"armhawk", "wings_close", "wingr", 0, -38.0f, 90.0f},
    };
    for (const Case& C : Cases) {
        // Selecting again for every row loads the model anew, even when the unit stays the same.
        Select(C.Unit);
        Window.ApplyRigControl(C.Control);
        EXPECT_EQ(Window.sStatusBarText, std::string(C.Control) + " applied to 2 piece(s)") << C.Unit;
        // The constants are the floats as written, not rounded through double.
        EXPECT_EQ(Piece(C.Piece).TurnTargetDeg[C.Axis], C.Target) << C.Unit << " " << C.Piece;
        // EXPECT_FLOAT_EQ would let a difference of a few units in the last place pass, so the
        // comparison is exact.
        EXPECT_EQ(Piece(C.Piece).TurnSpeedDegPerSec[C.Axis], C.Speed) << C.Unit << " " << C.Piece;
    }
}

TEST_F(actions, UpdateStepsByTheClockAndLogsUnknownPiecesOnce)
{
    Select("armcom");
    Cache.AddScript("armcom.bos",
                    tarvik_test::BOSScript({{"walk", "turn torso to y-axis <90> speed <60>;\nhide ghost;\nsleep 1000;"}}));
    // The clock already stands at 10 seconds, so an update that did not check the animation flag
    // would store that time.
    gActionsTicks = 10000;
    Window.UpdateAnimation(); // animation off: nothing
    EXPECT_DOUBLE_EQ(Window.AnimationLastUpdateSec, 0.0);
    Window.PlaySelectedUnitScript();
    // The watch starts before the first update, because the unknown piece is reported when updates
    // run the script, not when it is loaded.
    tarvik_test::LogWatch Log;
    // A last update time of zero means no earlier frame, so the step is a fixed 1/60 second and
    // not the 10 seconds on the clock.
    Window.UpdateAnimation();
    EXPECT_DOUBLE_EQ(Window.AnimationLastUpdateSec, 10.0);
    EXPECT_FLOAT_EQ(Piece("torso").RotationDeg[1], 1.0f); // 1/60 s at 60 degrees per second
    // 20 ms at 60 degrees per second add 1.2 degrees to the first one, giving 2.2.
    gActionsTicks = 10020;
    Window.UpdateAnimation();
    EXPECT_NEAR(Piece("torso").RotationDeg[1], 2.2f, 1e-4);
    // 1980 ms have passed, but the step is cut to 0.05 s, which adds 3 degrees and gives 5.2.
    gActionsTicks = 12000; // a stall: at most 0.05 s
    Window.UpdateAnimation();
    EXPECT_NEAR(Piece("torso").RotationDeg[1], 5.2f, 1e-4);
    gActionsTicks = 11000; // the clock going back steps nothing
    Window.UpdateAnimation();
    EXPECT_NEAR(Piece("torso").RotationDeg[1], 5.2f, 1e-4);
    // One line after four updates. They add up to less than 0.1 s, so the script is still in its
    // sleep of one second and has not looped back to the hide.
    EXPECT_EQ(Log.Lines(), std::vector<std::string>{"(WW) S3O animation script piece not found: 'ghost'"});

    // Each consumption logs a name once more when it is asked for again.
    Window.Animation.Hide("ghost");
    Window.Animation.Hide("ghost");
    Window.LogAnimationDiagnostics();
    // The two calls before this consumption add a single line to the one already logged.
    EXPECT_EQ(Log.Lines().size(), 2u);
}
