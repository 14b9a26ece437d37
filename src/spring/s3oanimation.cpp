/*
 * Turns piece commands into one world matrix for each piece of a bound S3O model. Bind flattens
 * the piece tree into a list of states, and the later steps work on that list. Commands only write
 * targets, speeds and visibility into a state; Update then runs the script as far as it can go,
 * moves the states by one time step and rebuilds the matrices. Script and direct callers share
 * these states, so a later Turn or Move replaces an earlier one on the same piece and axis. Before
 * Bind no piece is found, and a command only records its name.
 */
#include "spring/s3oanimation.h"

#include <algorithm>
#include <cmath>

#include "gfx/immediate_batch.h"
#include "spring/s3oviewerwindow_model.h"

namespace {

// Longest step, in seconds, that one Update takes; after a long pause the animation falls behind
// the clock instead of jumping ahead.
constexpr float S3OAnimMaxStep = 0.05f;
constexpr float S3OAnimDegToRad = 0.017453292f;
// How near its target, in degrees or model units, a piece must be before a script wait lets go.
constexpr float S3OAnimSettled = 0.01f;

// Moves Value towards Target by at most MaxDelta and lands exactly on Target instead of passing
// it: from 10 towards 12 with a MaxDelta of 5 gives 12. MaxDelta must not be negative, which is
// why the commands clamp their speeds to 0.
float S3OAnimApproach(float Value, float Target, float MaxDelta)
{
    if (Value < Target)
        return Value + MaxDelta < Target ? Value + MaxDelta : Target;
    return Value - MaxDelta > Target ? Value - MaxDelta : Target;
}

// Right-handed rotation by Radians about the axis (0 X, 1 Y, 2 Z), column-major.
void S3OAnimRotation(int Axis, float Radians, float* Out)
{
    const float C = std::cos(Radians), S = std::sin(Radians);
    for (int I = 0; I < 16; ++I)
        Out[I] = (I % 5 == 0) ? 1.0f : 0.0f;
    const int A = (Axis + 1) % 3, B = (Axis + 2) % 3; // the plane turned, in right-handed order
    // For Axis 2 the plane is A = 0 and B = 1, so the sine lands in Out[1] and its negative in
    // Out[4].
    Out[A * 4 + A] = C;
    Out[B * 4 + B] = C;
    Out[A * 4 + B] = S;
    Out[B * 4 + A] = -S;
}

std::string S3OAnimLower(const std::string& Text)
{
    std::string Out = Text;
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

} // namespace

// Keeps a pointer to Model and to each of its pieces, so Model must stay alive and unmoved while
// bound. The matrices are built here so that the rest pose can be read before the first Update.
void S3OAnimationInstance::Bind(const S3OModel& Model)
{
    Clear();
    pModel = &Model;
    BuildPieceStates(Model.RootPiece, -1);
    UpdateFinalTransforms();
}

// Drops binding, states and script, but leaves the looping choice as it was set.
void S3OAnimationInstance::Clear()
{
    pModel = nullptr;
    PieceStates.clear();
    UnmatchedPieceNames.clear();
    BOSCommands.clear();
    BOSCursor = 0;
    BOSWaitRemaining = 0.0f;
    bBOSScriptPlaying = false;
}

void S3OAnimationInstance::BuildPieceStates(const S3OPiece& Piece, int Parent)
{
    S3OPieceAnimationState State;
    State.Name = Piece.Name;
    State.Piece = &Piece;
    State.ParentIndex = Parent;
    State.BaseTranslation[0] = Piece.OffsetX;
    State.BaseTranslation[1] = Piece.OffsetY;
    State.BaseTranslation[2] = Piece.OffsetZ;
    // The parent goes in before its children are visited, an order that UpdateFinalTransforms
    // depends on. Children get the parent's index, since push_back may move the states and leave a
    // pointer dangling.
    PieceStates.push_back(std::move(State));
    const int Index = static_cast<int>(PieceStates.size()) - 1;
    for (const S3OPiece& Child : Piece.Children)
        BuildPieceStates(Child, Index);
}

int S3OAnimationInstance::IndexOf(const S3OPiece* Piece) const
{
    for (std::size_t I = 0; I < PieceStates.size(); ++I)
        if (PieceStates[I].Piece == Piece)
            return static_cast<int>(I);
    return -1;
}

const S3OPieceAnimationState* S3OAnimationInstance::StateForPiece(const S3OPiece* Piece) const
{
    const int Index = IndexOf(Piece);
    return Index < 0 ? nullptr : &PieceStates[static_cast<std::size_t>(Index)];
}

S3OPieceAnimationState* S3OAnimationInstance::FindPiece(const std::string& Name)
{
    const std::string Wanted = S3OAnimLower(Name);
    // When several pieces share a name, the first in parent-before-child order is taken. The
    // pointer returned is valid only until the list changes in Bind or Clear.
    for (S3OPieceAnimationState& State : PieceStates)
        if (S3OAnimLower(State.Name) == Wanted)
            return &State;
    // Names are compared exactly here, so a script that loops over an unknown name adds it once
    // and the list does not grow with each pass.
    for (const std::string& Known : UnmatchedPieceNames)
        if (Known == Name)
            return nullptr;
    UnmatchedPieceNames.push_back(Name);
    return nullptr;
}

void S3OAnimationInstance::Turn(const std::string& Name, S3OAnimationAxis Axis, float TargetDeg, float SpeedDegPerSec)
{
    if (S3OPieceAnimationState* State = FindPiece(Name)) {
        const int A = static_cast<int>(Axis);
        State->TurnTargetDeg[A] = TargetDeg;
        // A negative or NaN speed becomes 0, which holds the piece where it is.
        State->TurnSpeedDegPerSec[A] = SpeedDegPerSec > 0.0f ? SpeedDegPerSec : 0.0f;
        // The flag stays set after the piece arrives, so Update goes on holding it at the target
        // until the pose is reset.
        State->bTurnTargetActive[A] = true;
    }
}

void S3OAnimationInstance::Move(const std::string& Name, S3OAnimationAxis Axis, float Target, float Speed)
{
    if (S3OPieceAnimationState* State = FindPiece(Name)) {
        const int A = static_cast<int>(Axis);
        State->MoveTarget[A] = Target;
        State->MoveSpeed[A] = Speed > 0.0f ? Speed : 0.0f;
        State->bMoveTargetActive[A] = true;
    }
}

void S3OAnimationInstance::Spin(const std::string& Name, S3OAnimationAxis Axis, float SpeedDegPerSec)
{
    if (S3OPieceAnimationState* State = FindPiece(Name)) {
        const int A = static_cast<int>(Axis);
        // A spin starts at full speed. Setting the deceleration to 0 also cancels a slowdown left
        // by an earlier StopSpin.
        State->SpinVelocityDegPerSec[A] = SpeedDegPerSec;
        State->SpinTargetDegPerSec[A] = SpeedDegPerSec;
        State->SpinDecelerationDegPerSec2[A] = 0.0f;
    }
}

void S3OAnimationInstance::StopSpin(const std::string& Name, S3OAnimationAxis Axis, float DecelerationDegPerSec2)
{
    if (S3OPieceAnimationState* State = FindPiece(Name)) {
        const int A = static_cast<int>(Axis);
        // The spin runs down in Update: 90 degrees per second with a deceleration of 360 loses 18
        // in each step of 0.05 s and ends after about five.
        State->SpinTargetDegPerSec[A] = 0.0f;
        State->SpinDecelerationDegPerSec2[A] = DecelerationDegPerSec2 > 0.0f ? DecelerationDegPerSec2 : 0.0f;
    }
}

void S3OAnimationInstance::Show(const std::string& Name)
{
    if (S3OPieceAnimationState* State = FindPiece(Name))
        State->bVisible = true;
}

void S3OAnimationInstance::Hide(const std::string& Name)
{
    if (S3OPieceAnimationState* State = FindPiece(Name))
        State->bVisible = false;
}

void S3OAnimationInstance::PlayBOSCommands(std::vector<BOSCommand> Commands)
{
    BOSCommands = std::move(Commands);
    BOSCursor = 0;
    BOSWaitRemaining = 0.0f;
    bBOSScriptPlaying = true;
}

void S3OAnimationInstance::StopBOSScript()
{
    BOSCommands.clear();
    BOSCursor = 0;
    BOSWaitRemaining = 0.0f;
    bBOSScriptPlaying = false;
}

void S3OAnimationInstance::ExecuteBOSCommand(const BOSCommand& Command)
{
    using K = BOSCommand::Kind;
    switch (Command.Type) {
    case K::Turn: Turn(Command.Piece, Command.Axis, Command.Target, Command.Speed); break;
    case K::Move: Move(Command.Piece, Command.Axis, Command.Target, Command.Speed); break;
    case K::Spin: Spin(Command.Piece, Command.Axis, Command.Speed); break;
    case K::StopSpin: StopSpin(Command.Piece, Command.Axis, Command.Speed); break;
    case K::Show: Show(Command.Piece); break;
    case K::Hide: Hide(Command.Piece); break;
    // Added, not assigned, so time already overrun is taken off: with 0.02 s left, a step of 0.05
    // leaves -0.03, and a sleep of 0.1 then lasts 0.07.
    case K::Sleep: BOSWaitRemaining += Command.SleepSeconds; break;
    // RunBOSScript deals with waits itself and does not pass them on to here.
    case K::WaitTurn:
    case K::WaitMove: break;
    }
}

// Runs commands in a row until a sleep has time left, a wait is not met or the list ends. An unmet
// wait returns with the cursor still on it, so the next Update tests it again.
void S3OAnimationInstance::RunBOSScript()
{
    using K = BOSCommand::Kind;
    while (BOSWaitRemaining <= 0.0f && BOSCursor < BOSCommands.size()) {
        const BOSCommand& Command = BOSCommands[BOSCursor];
        if (Command.Type == K::WaitTurn || Command.Type == K::WaitMove) {
            const S3OPieceAnimationState* State = FindPiece(Command.Piece);
            // A wait for an unknown piece is passed over; otherwise the script would hang on it.
            if (State) {
                const int A = static_cast<int>(Command.Axis);
                const float Gap = Command.Type == K::WaitTurn ? State->RotationDeg[A] - State->TurnTargetDeg[A]
                                                              : State->Translation[A] - State->MoveTarget[A];
                if (!(std::fabs(Gap) < S3OAnimSettled))
                    return;
            }
            ++BOSCursor;
            continue;
        }
        ++BOSCursor;
        ExecuteBOSCommand(Command);
    }
    // A final sleep has to run out before the script restarts or ends. The restart only sets the
    // cursor back, and the commands run again in the next Update, so a looping script without
    // sleeps or waits cannot keep this call from returning.
    if (BOSCursor >= BOSCommands.size() && BOSWaitRemaining <= 0.0f) {
        if (bBOSScriptLooping)
            BOSCursor = 0;
        else
            bBOSScriptPlaying = false;
    }
}

void S3OAnimationInstance::Update(float Seconds)
{
    float Step = Seconds > 0.0f ? Seconds : 0.0f; // NaN fails the test too
    if (Step > S3OAnimMaxStep)
        Step = S3OAnimMaxStep;

    // The script goes before the motion, so a new command already moves its piece in this step,
    // while waits see the pose the previous Update left.
    if (bBOSScriptPlaying) {
        BOSWaitRemaining -= Step;
        RunBOSScript();
    }

    for (S3OPieceAnimationState& State : PieceStates) {
        for (int A = 0; A < 3; ++A) {
            if (State.bTurnTargetActive[A])
                State.RotationDeg[A] =
                    S3OAnimApproach(State.RotationDeg[A], State.TurnTargetDeg[A], State.TurnSpeedDegPerSec[A] * Step);
            if (State.bMoveTargetActive[A])
                State.Translation[A] =
                    S3OAnimApproach(State.Translation[A], State.MoveTarget[A], State.MoveSpeed[A] * Step);
            if (State.SpinDecelerationDegPerSec2[A] > 0.0f)
                State.SpinVelocityDegPerSec[A] = S3OAnimApproach(
                    State.SpinVelocityDegPerSec[A], State.SpinTargetDegPerSec[A], State.SpinDecelerationDegPerSec2[A] * Step);
            State.RotationDeg[A] += State.SpinVelocityDegPerSec[A] * Step;
            // Keeps a long spin from growing without bound; 365 becomes 5 and -370 becomes -10.
            // Exactly 360 is left alone, so a turn to 360 can rest on its target.
            if (State.RotationDeg[A] > 360.0f || State.RotationDeg[A] < -360.0f)
                State.RotationDeg[A] = std::fmod(State.RotationDeg[A], 360.0f);
        }
    }
    UpdateFinalTransforms();
}

void S3OAnimationInstance::UpdateFinalTransforms()
{
    // One forward pass is enough because a parent's matrix is already up to date when its children
    // read it.
    for (S3OPieceAnimationState& State : PieceStates) {
        float Local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int A = 0; A < 3; ++A)
            Local[12 + A] = State.BaseTranslation[A] + State.Translation[A];
        // Rotations are joined in the order X, Y, Z; another order changes the pose of a piece
        // turned about more than one axis.
        for (int A = 0; A < 3; ++A) {
            float Rotation[16], Product[16];
            S3OAnimRotation(A, State.RotationDeg[A] * S3OAnimDegToRad, Rotation);
            ImmediateBatchBase::ApplyMatrix(Product, Local, Rotation);
            std::copy(Product, Product + 16, Local);
        }
        if (State.ParentIndex >= 0)
            ImmediateBatchBase::ApplyMatrix(State.FinalWorldTransform,
                                            PieceStates[static_cast<std::size_t>(State.ParentIndex)].FinalWorldTransform,
                                            Local);
        else
            std::copy(Local, Local + 16, State.FinalWorldTransform);
    }
}

void S3OAnimationInstance::ResetAnimationPose()
{
    // Targets, speeds and spins go together with the pose, or the next Update would carry the
    // pieces away from rest again.
    for (S3OPieceAnimationState& State : PieceStates) {
        for (int A = 0; A < 3; ++A) {
            State.Translation[A] = 0.0f;
            State.RotationDeg[A] = 0.0f;
            State.SpinVelocityDegPerSec[A] = 0.0f;
            State.SpinTargetDegPerSec[A] = 0.0f;
            State.SpinDecelerationDegPerSec2[A] = 0.0f;
            State.MoveTarget[A] = 0.0f;
            State.MoveSpeed[A] = 0.0f;
            State.TurnTargetDeg[A] = 0.0f;
            State.TurnSpeedDegPerSec[A] = 0.0f;
            State.bMoveTargetActive[A] = false;
            State.bTurnTargetActive[A] = false;
        }
        State.bVisible = true;
    }
    UpdateFinalTransforms();
}

std::vector<std::string> S3OAnimationInstance::ConsumeUnmatchedPieceNames()
{
    // The swap empties the record, so a name that is still unknown is reported again the next time
    // a command uses it.
    std::vector<std::string> Names;
    Names.swap(UnmatchedPieceNames);
    return Names;
}
