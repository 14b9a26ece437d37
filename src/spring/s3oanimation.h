#pragma once
// Piece animation of one bound S3O model, the way unit scripts of the Spring engine move
// pieces: turns and moves towards targets at a speed, spins with an optional deceleration,
// show and hide, and a flattened script of such commands with sleeps and waits. Angles in
// degrees, speeds per second, times in seconds. The instance points into the bound model:
// its owner binds it again whenever the model is replaced.

#include <cstddef>
#include <string>
#include <vector>

struct S3OModel;
struct S3OPiece;

enum class S3OAnimationAxis
{
    X = 0,
    Y = 1,
    Z = 2,
};

struct S3OPieceAnimationState
{
    std::string Name;
    const S3OPiece* Piece = nullptr;
    int ParentIndex = -1;
    float BaseTranslation[3] = {};
    float Translation[3] = {};
    float RotationDeg[3] = {};
    float SpinVelocityDegPerSec[3] = {};
    float SpinTargetDegPerSec[3] = {};
    float SpinDecelerationDegPerSec2[3] = {}; // 0: Update leaves the spin speed as it is
    float MoveTarget[3] = {};
    float MoveSpeed[3] = {};
    float TurnTargetDeg[3] = {};
    float TurnSpeedDegPerSec[3] = {};
    bool bMoveTargetActive[3] = {};
    bool bTurnTargetActive[3] = {};
    bool bVisible = true;
    float FinalWorldTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major
};

class S3OAnimationInstance
{
public:
    struct BOSCommand
    {
        enum class Kind
        {
            Turn = 0,
            Move = 1,
            Spin = 2,
            StopSpin = 3,
            Show = 4,
            Hide = 5,
            Sleep = 6,
            WaitTurn = 7,
            WaitMove = 8,
        };
        Kind Type = Kind::Turn;
        std::string Piece;
        S3OAnimationAxis Axis = S3OAnimationAxis::X;
        float Target = 0.0f;
        float Speed = 0.0f; // for StopSpin the deceleration
        float SleepSeconds = 0.0f;
    };

    // Binding
    void Bind(const S3OModel& Model);
    void Clear();
    bool IsBound() const { return pModel != nullptr; }

    // Piece states, parents before their children
    const std::vector<S3OPieceAnimationState>& Pieces() const { return PieceStates; }
    std::vector<S3OPieceAnimationState>& Pieces() { return PieceStates; }
    const S3OPieceAnimationState* StateForPiece(const S3OPiece* Piece) const;
    // Case-insensitive over A to Z; an unknown name is recorded once.
    S3OPieceAnimationState* FindPiece(const std::string& Name);

    // Piece commands; an unknown piece name does nothing but be recorded
    void Turn(const std::string& Name, S3OAnimationAxis Axis, float TargetDeg, float SpeedDegPerSec);
    void Move(const std::string& Name, S3OAnimationAxis Axis, float Target, float Speed);
    void Spin(const std::string& Name, S3OAnimationAxis Axis, float SpeedDegPerSec);
    void StopSpin(const std::string& Name, S3OAnimationAxis Axis, float DecelerationDegPerSec2);
    void Show(const std::string& Name);
    void Hide(const std::string& Name);

    // Advances script and motion by Seconds, taken as 0 when negative and at most 0.05.
    void Update(float Seconds);

    // Script
    // Cuts Routine out of the BOS source at Path and plays its recognised statements in a
    // loop (s3oanimation_bos.cpp). Stops and resets the pose whatever the outcome; Message
    // gets the success or failure text.
    bool LoadBOSScript(const std::string& Path, const std::string& Routine, std::string& Message);
    // Plays Commands from the first (looping as set); the script loader ends with this.
    void PlayBOSCommands(std::vector<BOSCommand> Commands);
    bool IsBOSScriptPlaying() const { return bBOSScriptPlaying; }
    void SetBOSScriptLooping(bool bLoop) { bBOSScriptLooping = bLoop; }
    void StopBOSScript();
    std::size_t BOSScriptCursor() const { return BOSCursor; }
    float BOSScriptWaitRemaining() const { return BOSWaitRemaining; }

    // Every piece back to its rest pose; the script goes on from where it stands.
    void ResetAnimationPose();
    std::vector<std::string> ConsumeUnmatchedPieceNames();

private:
    void BuildPieceStates(const S3OPiece& Piece, int Parent);
    void UpdateFinalTransforms();
    int IndexOf(const S3OPiece* Piece) const;
    void RunBOSScript();
    void ExecuteBOSCommand(const BOSCommand& Command);

    const S3OModel* pModel = nullptr;
    std::vector<S3OPieceAnimationState> PieceStates;
    std::vector<std::string> UnmatchedPieceNames;
    std::vector<BOSCommand> BOSCommands;
    std::size_t BOSCursor = 0;
    float BOSWaitRemaining = 0.0f; // may go negative: the overshoot counts against the next sleep
    bool bBOSScriptPlaying = false;
    bool bBOSScriptLooping = true;
};
