#pragma once
// The kinematic flight model of the 3D scene: air units that fly waypoint paths, loop patrol
// circuits and orbit a point, with smoothed heading, speed, altitude, pitch and bank. Plain
// main-thread classes without drawing or input. AirSimSystem owns the units and steps them in
// fixed sub-steps; owners set tuning, give orders (SubmitAirMoveCommand,
// SubmitAirPatrolCommand), call Update with the frame time and read the state for drawing.
//
// ReturnToBase and AttackRun are flown by the path follower like FollowPath and Patrol; only
// Idle and Orbit are treated apart.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "math/math3d.h"
#include "spring/aircraftflightcontroller.h"
#include "spring/jetexhaust.h"

enum class AirMovementMode : int
{
    Idle = 0,
    FollowPath = 1,
    Patrol = 2,
    Orbit = 3,
    ReturnToBase = 4,
    AttackRun = 5,
};

// "Idle", "Follow path", "Patrol", "Orbit", "Return to base", "Attack run"; else "Unknown".
const char* AirMovementModeName(AirMovementMode Mode);

// State and tuning of one aircraft; the defaults are those of a spawned unit. Speeds in world
// units per second, accelerations per second squared, smoothing values rates per second used
// as exp(-rate x dt).
struct AircraftComponent
{
    Vec3D Position{0.0, 0.0, 0.0};
    // Rewritten by every steering step.
    Vec3D Velocity{0.0, 0.0, 0.0};
    // Horizontal unit heading; Y stays 0.
    Vec3D Forward{0.0, 0.0, 1.0};
    Vec3D OrbitCenter{0.0, 0.0, 0.0};
    Quat Orientation{1.0f, 0.0f, 0.0f, 0.0f};
    float Speed = 12.0f;
    float MinSpeed = 8.0f;
    float MaxSpeed = 60.0f;
    float DesiredSpeed = 12.0f;
    float Acceleration = 18.0f;
    // At the reference speed (TurnAuthorityReferenceSpeed, or MaxSpeed when that is 0 or less).
    float TurnRateDegPerSecond = 95.0f;
    float TurnAuthorityReferenceSpeed = 0.0f;
    // Above 0 it replaces the lateral acceleration derived from the turn rate.
    float MaxLateralAcceleration = 0.0f;
    float PitchAngleDeg = 0.0f;
    float BankAngleDeg = 0.0f;
    float MaxBankAngleDeg = 42.0f;
    float BankStrength = 0.825f;
    // The vertical speed changes by at most twice this per second.
    float ClimbRate = 12.0f;
    float TargetAltitude = 8.0f;
    float WaypointAcceptanceRadius = 7.0f;
    float OrbitRadius = 110.0f;
    bool OrbitClockwise = false;
    float WaypointLookAheadSeconds = 0.85f;
    float TurnRadiusAcceptanceFactor = 0.45f;
    float SteeringDirectionSmoothing = 7.0f;
    float YawSmoothing = 8.0f;
    float PitchSmoothing = 6.0f;
    float BankSmoothing = 8.0f;
    // The navigator's index, written by every acceptance test.
    std::size_t CurrentWaypointIndex = 0;
    AirMovementMode MovementMode = AirMovementMode::Idle;
    bool DebugDrawEnabled = true;
};

// Degrees per second at the current speed: a constant lateral acceleration, so faster when
// slow.
float EffectiveTurnRateDegPerSecond(const AircraftComponent& Aircraft);

enum class AirCommandType : int
{
    None = 0,
    Move = 1,
    Patrol = 2,
};

struct AirCommand
{
    AirCommandType Type = AirCommandType::None;
    // In input order; a patrol's start point first.
    std::vector<Vec3D> Points;
};

struct AirUnit
{
    AircraftComponent Aircraft;
    FlightController Flight;
    // The last point of the current order.
    Vec3D ActiveOrderDestination{0.0, 0.0, 0.0};
    AirCommand ActiveCommand;
    JetExhaustConfig ExhaustConfig;
    std::string ExhaustDefinitionPath;
    // Recorded by the owner's terrain following; 0 until then.
    float CruiseSpeed = 0.0f;
    float CruiseClimbRate = 0.0f;
    bool bHasActiveOrder = false;
};

class AirSimSystem
{
public:
    // Sub-steps of a frame: 1/60 s each, the last one what remains.
    static constexpr float kSubStepSeconds = 1.0f / 60.0f;
    static constexpr float kMaxFrameSeconds = 0.25f;

    // A unit with the defaults; it never moves in memory until Clear.
    AirUnit& SpawnAircraft();
    void Clear() { AirUnits.clear(); }
    // The frame time clamped to 0 .. 0.25 s, flown in sub-steps by every unit in spawn order.
    // Allocates nothing.
    void Update(float deltaSeconds);
    const std::vector<std::unique_ptr<AirUnit>>& Units() const { return AirUnits; }

    // Calls Step with each sub-step of a frame of DeltaSeconds, in single precision as Update
    // counts them.
    template <class StepFn> static void ForEachSubStep(float DeltaSeconds, StepFn&& Step)
    {
        float Remaining = DeltaSeconds > 0.0f ? (DeltaSeconds < kMaxFrameSeconds ? DeltaSeconds : kMaxFrameSeconds) : 0.0f;
        while (Remaining > 0.0f) {
            const float Sub = kSubStepSeconds < Remaining ? kSubStepSeconds : Remaining;
            Step(Sub);
            Remaining -= Sub;
        }
    }

private:
    std::vector<std::unique_ptr<AirUnit>> AirUnits;
};

// ---- Orders -------------------------------------------------------------------------------
// Two points are the same when their horizontal distance is at most the tolerance.
// A move along the points (consecutive repeats within 1.0 dropped); with append and a running
// move order the points extend it. False (no change) for an empty list.
bool SubmitAirMoveCommand(AirUnit& unit, std::vector<Vec3D> points, bool append);
// A patrol circuit through the point, or with append and a running patrol one more point; a
// one-point circuit is an orbit around that point. False (no change) when a queued point
// repeats the circuit's last one.
bool SubmitAirPatrolCommand(AirUnit& unit, const Vec3D& point, bool append, float duplicateEpsilon);
