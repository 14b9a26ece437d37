// The animation instance on small piece trees: binding, name look-up, the piece commands,
// Update's step, motion and script cursor, and the world transforms against GLM's matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "spring/s3oanimation.h"
#include "spring/s3oviewerwindow_model.h"

namespace {

using Axis = S3OAnimationAxis;
using Command = S3OAnimationInstance::BOSCommand;
using Kind = S3OAnimationInstance::BOSCommand::Kind;

// Builds a leaf: the offset is measured from the parent piece, and the caller attaches any
// children afterwards.
S3OPiece AnimPiece(const std::string& Name, float X, float Y, float Z)
{
    S3OPiece Piece;
    Piece.Name = Name;
    Piece.OffsetX = X;
    Piece.OffsetY = Y;
    Piece.OffsetZ = Z;
    return Piece;
}

// base (1 2 3) > Turret (0 5 0) > barrel (0 0 4); base > flare (-1 0 0)
S3OModel AnimModel()
{
    S3OModel Model;
    Model.RootPiece = AnimPiece("base", 1, 2, 3);
    S3OPiece Turret = AnimPiece("Turret", 0, 5, 0);
    // The barrel has to go in before Turret is pushed into the root below, because push_back
    // stores a copy and later changes to this local would not reach the model.
    Turret.Children.push_back(AnimPiece("barrel", 0, 0, 4));
    Model.RootPiece.Children.push_back(Turret);
    Model.RootPiece.Children.push_back(AnimPiece("flare", -1, 0, 0));
    // Set by hand, so it has to follow any change to the tree. The tests also address states by
    // their pre-order number: 0 base, 1 Turret, 2 barrel, 3 flare.
    Model.PieceCount = 4;
    return Model;
}

// The defaults aim at Turret's Y axis, so Cmd(Kind::WaitTurn) waits on the same axis that a Turn
// on "Turret" and Axis::Y drives. A Sleep has to fill the piece, axis, target and speed places
// just to reach its last argument.
Command Cmd(Kind Type, const std::string& Piece = "Turret", Axis A = Axis::Y, float Target = 0.0f,
            float Speed = 0.0f, float Sleep = 0.0f)
{
    Command C;
    C.Type = Type;
    C.Piece = Piece;
    C.Axis = A;
    C.Target = Target;
    C.Speed = Speed;
    C.SleepSeconds = Sleep;
    return C;
}

// The default step is also the longest one Update accepts, so 20 steps make one second of
// animation. A larger Step would be cut to 0.05 and the tests' timing sums would no longer hold.
void StepAnim(S3OAnimationInstance& Anim, int Steps, float Step = 0.05f)
{
    for (int I = 0; I < Steps; ++I)
        Anim.Update(Step);
}

TEST(anim, BindBuildsStatesInPreOrder)
{
    const S3OModel Model = AnimModel();
    S3OAnimationInstance Anim;
    EXPECT_FALSE(Anim.IsBound());
    Anim.Bind(Model);
    ASSERT_TRUE(Anim.IsBound());
    struct Expected
    {
        const char* Name;
        int Parent;
        float Base[3];
    };
    // Pre-order puts the barrel ahead of its uncle flare, and a parent ahead of its children, so a
    // ParentIndex points backwards in the list.
    const Expected Rows[] = {
        {"base", -1, {1, 2, 3}}, {"Turret", 0, {0, 5, 0}}, {"barrel", 1, {0, 0, 4}}, {"flare", 0, {-1, 0, 0}}};
    ASSERT_EQ(Anim.Pieces().size(), 4u);
    for (std::size_t I = 0; I < 4; ++I) {
        SCOPED_TRACE(Rows[I].Name);
        const S3OPieceAnimationState& State = Anim.Pieces()[I];
        EXPECT_EQ(State.Name, Rows[I].Name);
        EXPECT_EQ(State.ParentIndex, Rows[I].Parent);
        // Plain arrays would be compared by address, so both sides are copied into vectors to
        // compare the three values.
        EXPECT_EQ(std::vector<float>(State.BaseTranslation, State.BaseTranslation + 3),
                  std::vector<float>(Rows[I].Base, Rows[I].Base + 3));
        EXPECT_TRUE(State.bVisible);
        // The look-up goes by the piece's address and returns the stored state itself, not a copy.
        EXPECT_EQ(Anim.StateForPiece(State.Piece), &State);
    }
    // The states point into the caller's model. The model must therefore outlive the binding, and
    // its child vectors must not be reallocated meanwhile.
    EXPECT_EQ(Anim.Pieces()[2].Piece, &Model.RootPiece.Children[0].Children[0]);
    // At rest the barrel sits at the sum of the offsets.
    const float* Barrel = Anim.Pieces()[2].FinalWorldTransform;
    // Elements 12 to 14 of the column-major matrix hold the translation: 1+0+0, 2+5+0 and 3+0+4.
    EXPECT_EQ(std::vector<float>(Barrel + 12, Barrel + 15), std::vector<float>({1, 7, 7}));
    const S3OPiece Stranger;
    EXPECT_EQ(Anim.StateForPiece(&Stranger), nullptr);

    // Leaves something behind for Clear to remove: a playing script and an unmatched name. The
    // looping flag is changed as well, to show that Clear does not restore it.
    Anim.SetBOSScriptLooping(false);
    Anim.PlayBOSCommands({Cmd(Kind::Sleep, "", Axis::X, 0, 0, 1.0f)});
    Anim.FindPiece("ghost");
    Anim.Clear();
    EXPECT_FALSE(Anim.IsBound());
    EXPECT_TRUE(Anim.Pieces().empty());
    EXPECT_TRUE(Anim.ConsumeUnmatchedPieceNames().empty());
    EXPECT_FALSE(Anim.IsBOSScriptPlaying());
    // Looping stays as set: a sleep-free script played now ends after its one pass.
    Anim.PlayBOSCommands({Cmd(Kind::Show)});
    // Nothing has been bound since Clear, so this also shows that a script runs to its end without
    // any pieces.
    Anim.Update(0.05f);
    EXPECT_FALSE(Anim.IsBOSScriptPlaying());
}

TEST(anim, FindPieceIgnoresCaseAndRecordsUnknownNamesOnce)
{
    const S3OModel Model = AnimModel();
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    const std::pair<const char*, const char*> Lookups[] = {
        {"TURRET", "Turret"}, {"turret", "Turret"}, {"Turret", "Turret"}, {"BaSe", "base"},
        {"ghost", nullptr},   {"tur", nullptr},     {"ghost", nullptr},   {"GHOST", nullptr},
    };
    // The prefix "tur" must fail, since only whole names match. "ghost" is asked twice to test
    // that it is recorded once.
    for (const auto& [Asked, Found] : Lookups) {
        SCOPED_TRACE(Asked);
        const S3OPieceAnimationState* State = Anim.FindPiece(Asked);
        if (Found) {
            ASSERT_NE(State, nullptr);
            EXPECT_EQ(State->Name, Found);
        } else {
            EXPECT_EQ(State, nullptr);
        }
    }
    Anim.Turn("ghost", Axis::X, 10, 10); // a command on an unknown piece only records it
    // Matching ignores case but the record does not, so "GHOST" gets an entry beside "ghost".
    // Names stand in the order they were first asked for, and the Turn above adds no second
    // "ghost".
    EXPECT_EQ(Anim.ConsumeUnmatchedPieceNames(), std::vector<std::string>({"ghost", "tur", "GHOST"}));
    // Reading the names also empties the list.
    EXPECT_TRUE(Anim.ConsumeUnmatchedPieceNames().empty());

    S3OAnimationInstance Unbound;
    // With nothing bound even a name from the model is unknown, so it is recorded, and the Update
    // that follows has no pieces to move.
    Unbound.Hide("base");
    Unbound.Update(0.05f);
    EXPECT_EQ(Unbound.ConsumeUnmatchedPieceNames(), std::vector<std::string>({"base"}));
}

TEST(anim, UpdateStepIsClampedAndStillRunsDueCommands)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    // Pairs of the step passed and the step used: above 0.05, infinity included, gives 0.05, while
    // negative and NaN give 0.
    const std::pair<float, float> Steps[] = {{0.2f, 0.05f}, {0.03f, 0.03f}, {0.05f, 0.05f},
                                             {-1.0f, 0.0f}, {NaN, 0.0f},    {Inf, 0.05f}};
    const S3OModel Model = AnimModel();
    for (const auto& [Dt, Advance] : Steps) {
        SCOPED_TRACE(Dt);
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        // At one unit a second the distance moved equals the step used, so the translation reads
        // out the clamped step directly.
        Anim.Move("flare", Axis::Z, 10.0f, 1.0f);
        Anim.PlayBOSCommands({Cmd(Kind::Turn, "Turret", Axis::Y, 90.0f, 45.0f)});
        Anim.Update(Dt);
        const S3OPieceAnimationState& Flare = Anim.Pieces()[3];
        const S3OPieceAnimationState& Turret = Anim.Pieces()[1];
        EXPECT_FLOAT_EQ(Flare.Translation[2], Advance);
        EXPECT_TRUE(Turret.bTurnTargetActive[1]); // the due command ran whatever the step
        EXPECT_EQ(Turret.TurnTargetDeg[1], 90.0f);
        // Script commands run before the motion within one Update, so the new turn already
        // advances here: 45 × 0.05 = 2.25 degrees for a full step.
        EXPECT_FLOAT_EQ(Turret.RotationDeg[1], 45.0f * Advance);
        // The base is not turned, so its Z offset of 3 simply adds to the flare's movement. The
        // transform is already rebuilt when Update returns.
        EXPECT_EQ(Flare.FinalWorldTransform[14], 3.0f + Flare.Translation[2]);
    }
}

TEST(anim, PieceCommandsSetTargetsSpeedsAndVisibility)
{
    const S3OModel Model = AnimModel();
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    Anim.Turn("barrel", Axis::X, 30.0f, -5.0f);
    Anim.Move("barrel", Axis::Y, 2.0f, 0.0f);
    // Speed is a magnitude and the target gives the direction, so a positive speed still moves
    // towards -3.
    Anim.Move("flare", Axis::X, -3.0f, 2.0f);
    Anim.Hide("turret");
    StepAnim(Anim, 20);
    // The reference is kept across later Updates, which relies on Update changing the states in
    // place.
    const S3OPieceAnimationState& Barrel = Anim.Pieces()[2];
    EXPECT_EQ(Barrel.TurnSpeedDegPerSec[0], 0.0f); // a negative speed stands still
    EXPECT_EQ(Barrel.RotationDeg[0], 0.0f);
    EXPECT_TRUE(Barrel.bTurnTargetActive[0]);
    EXPECT_EQ(Barrel.Translation[1], 0.0f);
    EXPECT_FLOAT_EQ(Anim.Pieces()[3].Translation[0], -2.0f);
    StepAnim(Anim, 20);
    // Another second at 2 units would lead to -4. The move stops exactly on the target, hence the
    // exact comparison.
    EXPECT_EQ(Anim.Pieces()[3].Translation[0], -3.0f); // arrives without passing
    // Arriving does not clear the flag: the target stays active and keeps holding the piece.
    EXPECT_TRUE(Anim.Pieces()[3].bMoveTargetActive[0]);
    EXPECT_FALSE(Anim.Pieces()[1].bVisible);
    Anim.Show("TURRET");
    EXPECT_TRUE(Anim.Pieces()[1].bVisible);
}

TEST(anim, TurnArrivesAndWaitTurnPassesOnceSettled)
{
    struct Case
    {
        float Target;
        bool bSettles;
    };
    // A full turn either way can still be reached because 360 itself is not wrapped to 0. Targets
    // beyond it cannot.
    const Case Cases[] = {{90.0f, true}, {360.0f, true}, {-360.0f, true}, {400.0f, false}, {-400.0f, false}};
    const S3OModel Model = AnimModel();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Target);
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.SetBOSScriptLooping(false);
        // For a target of 360 this gives 180 degrees a second, or 9 a step, so each settling case
        // takes the same 40 steps.
        const float Speed = 45.0f * std::fabs(C.Target) / 90.0f; // two seconds to the target
        Anim.PlayBOSCommands({Cmd(Kind::Turn, "Turret", Axis::Y, C.Target, Speed), Cmd(Kind::WaitTurn),
                              Cmd(Kind::Hide)});
        const S3OPieceAnimationState& Turret = Anim.Pieces()[1];
        if (C.bSettles) {
            // One step short of arrival: with a target of 90 the rotation is at 87.75.
            StepAnim(Anim, 39);
            EXPECT_LT(std::fabs(Turret.RotationDeg[1]), std::fabs(C.Target));
            StepAnim(Anim, 1);
            EXPECT_NEAR(Turret.RotationDeg[1], C.Target, 1e-3);
            EXPECT_TRUE(Turret.bVisible);
            // The wait is checked before the motion of the same Update, so on the step that
            // arrives the cursor still stands on it. The next Update passes the wait and runs
            // Hide.
            EXPECT_EQ(Anim.BOSScriptCursor(), 1u);
            StepAnim(Anim, 1);
            EXPECT_FALSE(Turret.bVisible);
            EXPECT_FALSE(Anim.IsBOSScriptPlaying());
            StepAnim(Anim, 40);
            EXPECT_NEAR(Turret.RotationDeg[1], C.Target, 1e-3);
        } else {
            // Past ±360 the rotation wraps, so the target is never reached.
            for (int I = 0; I < 2000; ++I) {
                // At 400 the speed is 200 degrees a second, or 10 a step, so 2000 steps go round
                // many times and give the wait ample chance to pass wrongly.
                Anim.Update(0.05f);
                ASSERT_LE(std::fabs(Turret.RotationDeg[1]), 360.0f);
            }
            EXPECT_TRUE(Anim.IsBOSScriptPlaying());
            EXPECT_EQ(Anim.BOSScriptCursor(), 1u);
            EXPECT_TRUE(Turret.bVisible);
        }
    }
}

TEST(anim, StopSpinDeceleratesToRestOrKeepsSpinning)
{
    struct Case
    {
        float Deceleration;
        float VelocityAfterOneSecond;
        float VelocityAfterTwoSeconds;
    };
    // 60 takes 120 down to 60 and then to 0. Zero and negative values do not slow the spin. 1000
    // takes off 50 a step, so the third step must stop at zero instead of reversing.
    const Case Cases[] = {{60.0f, 60.0f, 0.0f}, {0.0f, 120.0f, 120.0f}, {-10.0f, 120.0f, 120.0f},
                          {1000.0f, 0.0f, 0.0f}};
    const S3OModel Model = AnimModel();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Deceleration);
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.Spin("barrel", Axis::Z, 120.0f);
        Anim.StopSpin("barrel", Axis::Z, C.Deceleration);
        const S3OPieceAnimationState& Barrel = Anim.Pieces()[2];
        StepAnim(Anim, 20);
        EXPECT_NEAR(Barrel.SpinVelocityDegPerSec[2], C.VelocityAfterOneSecond, 1e-3);
        StepAnim(Anim, 20);
        EXPECT_NEAR(Barrel.SpinVelocityDegPerSec[2], C.VelocityAfterTwoSeconds, 1e-3);
        // Taken after two seconds, to compare with the rotation a second later. A spin still at
        // 120 degrees a second has then moved by 120, which no wrap can hide.
        const float Rest = Barrel.RotationDeg[2];
        StepAnim(Anim, 20);
        if (C.VelocityAfterTwoSeconds == 0.0f) {
            EXPECT_EQ(Barrel.RotationDeg[2], Rest);
        } else {
            EXPECT_NE(Barrel.RotationDeg[2], Rest);
        }
    }

    SCOPED_TRACE("a long spin wraps by the remainder, sign kept");
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    Anim.Spin("base", Axis::X, -100.0f);
    StepAnim(Anim, 80); // -400 degrees
    // -400 becomes -40, not 320: the remainder keeps the direction of the spin.
    EXPECT_NEAR(Anim.Pieces()[0].RotationDeg[0], -40.0f, 1e-3);
}

TEST(anim, SleepScriptCarriesOvershootWhenLooping)
{
    const S3OModel Model = AnimModel();
    {
        SCOPED_TRACE("looping");
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.PlayBOSCommands({Cmd(Kind::Sleep, "", Axis::X, 0, 0, 0.1f)});
        int Sleeps = 0;
        for (int I = 0; I < 100; ++I) { // 3 seconds
            const float Before = Anim.BOSScriptWaitRemaining();
            Anim.Update(0.03f);
            // Within a sleep the remaining wait drops by the full 0.03. A smaller drop or a rise
            // means a new sleep was added, and 1e-4 absorbs rounding.
            if (Anim.BOSScriptWaitRemaining() > Before - 0.03f + 1e-4f)
                ++Sleeps;
        }
        EXPECT_TRUE(Anim.IsBOSScriptPlaying());
        // Three seconds hold 30 sleeps of 0.1. Were the overshoot dropped, each sleep would take
        // four steps, or 0.12 seconds, and only about 25 would fit.
        EXPECT_GE(Sleeps, 29);
        EXPECT_LE(Sleeps, 31);
    }
    {
        SCOPED_TRACE("not looping");
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.SetBOSScriptLooping(false);
        Anim.PlayBOSCommands({Cmd(Kind::Sleep, "", Axis::X, 0, 0, 0.1f)});
        StepAnim(Anim, 3, 0.03f); // 0.09 s
        EXPECT_TRUE(Anim.IsBOSScriptPlaying());
        // The step that starts the sleep counts towards it, so the fourth step brings the total to
        // 0.12 seconds and ends the script.
        StepAnim(Anim, 1, 0.03f);
        EXPECT_FALSE(Anim.IsBOSScriptPlaying());
    }
    {
        SCOPED_TRACE("a sleep shorter than the overshoot does not stop the pass");
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.SetBOSScriptLooping(false);
        Anim.PlayBOSCommands({Cmd(Kind::Sleep, "", Axis::X, 0, 0, 0.01f), Cmd(Kind::Hide, "flare")});
        // The sleep uses 0.01 of the step and 0.04 is left over, so Hide runs in the same Update.
        Anim.Update(0.05f);
        EXPECT_FALSE(Anim.Pieces()[3].bVisible);
        EXPECT_FALSE(Anim.IsBOSScriptPlaying());
    }
    {
        SCOPED_TRACE("a wait on an unknown piece passes");
        S3OAnimationInstance Anim;
        Anim.Bind(Model);
        Anim.SetBOSScriptLooping(false);
        Anim.PlayBOSCommands({Cmd(Kind::WaitMove, "ghost"), Cmd(Kind::Hide, "flare")});
        // A zero step is enough, as no time has to pass. If the unknown piece held the wait, the
        // script would hang here for good.
        Anim.Update(0.0f);
        EXPECT_FALSE(Anim.Pieces()[3].bVisible);
        EXPECT_EQ(Anim.ConsumeUnmatchedPieceNames(), std::vector<std::string>({"ghost"}));
    }
}

TEST(anim, ResetPoseAndStopScriptAreIndependent)
{
    const S3OModel Model = AnimModel();
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    Anim.SetBOSScriptLooping(false);
    Anim.PlayBOSCommands({Cmd(Kind::Turn, "Turret", Axis::Y, 90.0f, 45.0f), Cmd(Kind::WaitTurn),
                          Cmd(Kind::Hide, "flare")});
    Anim.Spin("base", Axis::Z, 30.0f);
    Anim.Move("barrel", Axis::X, 5.0f, 1.0f);
    Anim.Hide("barrel");
    StepAnim(Anim, 10);
    // After half a second Turret is at 22.5 of 90 degrees, so the script is held at the wait when
    // the pose is reset.
    ASSERT_EQ(Anim.BOSScriptCursor(), 1u);
    Anim.ResetAnimationPose();
    EXPECT_EQ(Anim.BOSScriptCursor(), 1u);
    EXPECT_TRUE(Anim.IsBOSScriptPlaying());
    for (const S3OPieceAnimationState& State : Anim.Pieces()) {
        SCOPED_TRACE(State.Name);
        for (int A = 0; A < 3; ++A) {
            EXPECT_EQ(State.RotationDeg[A], 0.0f);
            EXPECT_EQ(State.Translation[A], 0.0f);
            EXPECT_EQ(State.SpinVelocityDegPerSec[A], 0.0f);
            EXPECT_EQ(State.TurnTargetDeg[A], 0.0f);
            EXPECT_FALSE(State.bTurnTargetActive[A]);
            EXPECT_FALSE(State.bMoveTargetActive[A]);
        }
        EXPECT_TRUE(State.bVisible);
    }
    // No Update has run since the reset, so the reset itself must have rebuilt the world
    // transforms.
    EXPECT_EQ(std::vector<float>(Anim.Pieces()[2].FinalWorldTransform + 12, Anim.Pieces()[2].FinalWorldTransform + 15),
              std::vector<float>({1, 7, 7}));
    // The wait now compares the rest pose with the cleared target, so the script goes on.
    Anim.Update(0.05f);
    EXPECT_FALSE(Anim.Pieces()[3].bVisible);

    Anim.PlayBOSCommands({Cmd(Kind::Sleep, "", Axis::X, 0, 0, 5.0f)});
    // Given directly and not by the script, so stopping the script must leave this turn alone.
    Anim.Turn("Turret", Axis::X, 45.0f, 45.0f);
    Anim.Update(0.05f);
    Anim.StopBOSScript();
    EXPECT_FALSE(Anim.IsBOSScriptPlaying());
    EXPECT_EQ(Anim.BOSScriptCursor(), 0u);
    EXPECT_EQ(Anim.BOSScriptWaitRemaining(), 0.0f);
    Anim.Update(0.05f);
    // Two Updates of 2.25 degrees each, one before the stop and one after it.
    EXPECT_FLOAT_EQ(Anim.Pieces()[1].RotationDeg[0], 4.5f); // the pose goes on moving
}

// An independent reference for one piece's local matrix: the translation, then the turns about X,
// Y and Z, each multiplied on the right. A point is thus turned about Z first and moved last;
// another order would differ once two axes are turned, as on Turret below.
glm::mat4 GlmLocal(const S3OPieceAnimationState& State)
{
    // Degrees to radians, since glm::rotate takes radians.
    const float D = 0.017453292f;
    glm::mat4 M = glm::translate(glm::mat4(1.0f), glm::vec3(State.BaseTranslation[0] + State.Translation[0],
                                                            State.BaseTranslation[1] + State.Translation[1],
                                                            State.BaseTranslation[2] + State.Translation[2]));
    M = glm::rotate(M, State.RotationDeg[0] * D, glm::vec3(1, 0, 0));
    M = glm::rotate(M, State.RotationDeg[1] * D, glm::vec3(0, 1, 0));
    M = glm::rotate(M, State.RotationDeg[2] * D, glm::vec3(0, 0, 1));
    return M;
}

TEST(anim, WorldTransformsMatchGlm)
{
    const S3OModel Model = AnimModel();
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    // Each speed here covers its target in one 0.05 step, for example 1800 × 0.05 = 90, so three
    // steps leave all pieces settled.
    Anim.Turn("base", Axis::Y, 90.0f, 1800.0f);
    Anim.Turn("Turret", Axis::X, 30.0f, 600.0f);
    Anim.Turn("Turret", Axis::Z, -20.0f, 400.0f);
    Anim.Move("Turret", Axis::Y, 1.5f, 30.0f);
    Anim.Turn("barrel", Axis::Y, 45.0f, 900.0f);
    Anim.Move("flare", Axis::Z, -2.0f, 40.0f);
    StepAnim(Anim, 3);
    ASSERT_NEAR(Anim.Pieces()[0].RotationDeg[1], 90.0f, 1e-4);
    std::vector<glm::mat4> World;
    for (const S3OPieceAnimationState& State : Anim.Pieces()) {
        SCOPED_TRACE(State.Name);
        const glm::mat4 Local = GlmLocal(State);
        // Pre-order guarantees that the parent's matrix is already in World when a child needs it.
        // The parent stands on the left, so its turn also carries the child's offset.
        World.push_back(State.ParentIndex < 0 ? Local : World[static_cast<std::size_t>(State.ParentIndex)] * Local);
        const float* Expected = glm::value_ptr(World.back());
        for (int I = 0; I < 16; ++I)
            EXPECT_NEAR(State.FinalWorldTransform[I], Expected[I], 1e-4) << "element " << I;
    }
    // The child under the base turned about Y: its Y offset stays, its X and Z follow the turn.
    const float* Flare = Anim.Pieces()[3].FinalWorldTransform;
    // The flare's local offset is (-1, 0, -2). A quarter turn about Y maps (x, y, z) to (z, y,
    // -x), giving (-2, 0, 1), and the base's (1, 2, 3) is then added.
    EXPECT_NEAR(Flare[12], 1.0f + -2.0f, 1e-4);
    EXPECT_NEAR(Flare[13], 2.0f, 1e-4);
    EXPECT_NEAR(Flare[14], 3.0f + 1.0f, 1e-4);
}

} // namespace
