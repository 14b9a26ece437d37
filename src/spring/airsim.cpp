/*
 * Turns move and patrol orders into unit state, derives the speed-dependent turn rate and steps
 * every unit's flight controller. An order is written twice, into the unit's command for display
 * and extension and into the navigator that steers, so both lists have to change together. The
 * mode and destination are then set from the finished command. Update later hands each unit's
 * aircraft state to its controller, one sub-step at a time.
 */
#include "spring/airsim.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAirDeg = 57.2957763671875f;

// Height is ignored: two points 50 apart in Y alone count as the same.
bool AirSamePoint(const Vec3D& A, const Vec3D& B, double Tolerance)
{
    return std::hypot(A.X - B.X, A.Z - B.Z) <= Tolerance;
}

} // namespace

const char* AirMovementModeName(AirMovementMode Mode)
{
    switch (Mode) {
    case AirMovementMode::Idle:
        return "Idle";
    case AirMovementMode::FollowPath:
        return "Follow path";
    case AirMovementMode::Patrol:
        return "Patrol";
    case AirMovementMode::Orbit:
        return "Orbit";
    case AirMovementMode::ReturnToBase:
        return "Return to base";
    case AirMovementMode::AttackRun:
        return "Attack run";
    }
    return "Unknown";
}

// With the defaults the lateral acceleration is 95 / 57.3 x 60, about 99.5, which gives 95 degrees
// per second at speed 60 and 475 at speed 12. The 0.01 floors keep the division from reaching
// zero.
float EffectiveTurnRateDegPerSecond(const AircraftComponent& Aircraft)
{
    const float Reference =
        std::max(Aircraft.TurnAuthorityReferenceSpeed > 0.0f ? Aircraft.TurnAuthorityReferenceSpeed : Aircraft.MaxSpeed,
                 0.01f);
    const float Current = std::max(std::max(Aircraft.Speed, Aircraft.MinSpeed), 0.01f);
    const float Lateral = Aircraft.MaxLateralAcceleration > 0.0f
                              ? Aircraft.MaxLateralAcceleration
                              : std::max(Aircraft.TurnRateDegPerSecond, 0.0f) / kAirDeg * Reference;
    return Lateral / Current * kAirDeg;
}

AirUnit& AirSimSystem::SpawnAircraft()
{
    // Each unit has its own heap allocation, so references handed out earlier survive the vector's
    // growth.
    AirUnits.push_back(std::make_unique<AirUnit>());
    return *AirUnits.back();
}

void AirSimSystem::Update(float deltaSeconds)
{
    // All units finish one sub-step before any begins the next.
    ForEachSubStep(deltaSeconds, [this](float Step) {
        for (const std::unique_ptr<AirUnit>& Unit : AirUnits)
            Unit->Flight.Update(Unit->Aircraft, Step);
    });
}

bool SubmitAirMoveCommand(AirUnit& unit, std::vector<Vec3D> points, bool append)
{
    constexpr double kMoveTolerance = 1.0;
    std::vector<Vec3D> Kept;
    Kept.reserve(points.size());
    // Each point is compared with the last one kept, not the last one given: for X = 0, 0.6, 1.2
    // the second is dropped and the third stays.
    for (const Vec3D& Point : points)
        if (Kept.empty() || !AirSamePoint(Point, Kept.back(), kMoveTolerance))
            Kept.push_back(Point);
    if (Kept.empty())
        return false;

    AirCommand& Command = unit.ActiveCommand;
    WaypointNavigator& Navigator = unit.Flight.Navigator;
    if (append && Command.Type == AirCommandType::Move) {
        for (const Vec3D& Point : Kept)
            if (Command.Points.empty() || !AirSamePoint(Point, Command.Points.back(), kMoveTolerance))
                Command.Points.push_back(Point);
        // The navigator keeps its index: a finished path resumes with the new points.
        for (const Vec3D& Point : Kept)
            if (Navigator.Path().empty() || !AirSamePoint(Point, Navigator.Path().back(), kMoveTolerance))
                Navigator.AppendPoint(Point);
    } else {
        Command.Type = AirCommandType::Move;
        // Copied before the move below empties Kept.
        Command.Points = Kept;
        Navigator.SetPath(std::move(Kept), false);
        unit.Aircraft.CurrentWaypointIndex = 0;
    }
    unit.Aircraft.OrbitCenter = {0.0, 0.0, 0.0};
    unit.Aircraft.MovementMode = AirMovementMode::FollowPath;
    unit.ActiveOrderDestination = Command.Points.back();
    unit.bHasActiveOrder = true;
    return true;
}

bool SubmitAirPatrolCommand(AirUnit& unit, const Vec3D& point, bool append, float duplicateEpsilon)
{
    const double Tolerance = std::max(duplicateEpsilon, 0.0f);
    AirCommand& Command = unit.ActiveCommand;
    WaypointNavigator& Navigator = unit.Flight.Navigator;
    if (append && Command.Type == AirCommandType::Patrol) {
        // Returns before anything is written, so a refused point leaves order and mode alone.
        if (!Command.Points.empty() && AirSamePoint(Command.Points.back(), point, Tolerance))
            return false;
        Command.Points.push_back(point);
        Navigator.AppendPoint(point);
    } else {
        // A patrol after a move starts where the move ends, else under the aircraft.
        Vec3D Start{unit.Aircraft.Position.X, point.Y, unit.Aircraft.Position.Z};
        if (Command.Type == AirCommandType::Move && !Command.Points.empty())
            Start = Command.Points.back();
        Command.Type = AirCommandType::Patrol;
        Command.Points.assign(1, Start);
        // A point on the start leaves a one-point circuit, which becomes an orbit below.
        if (!AirSamePoint(point, Start, Tolerance))
            Command.Points.push_back(point);
        Navigator.SetPath(Command.Points, true);
        unit.Aircraft.CurrentWaypointIndex = 0;
    }
    // Tested after both branches, so appending a second point turns an orbit into a patrol.
    if (Command.Points.size() == 1) {
        unit.Aircraft.OrbitCenter = Command.Points.front();
        unit.Aircraft.MovementMode = AirMovementMode::Orbit;
    } else {
        unit.Aircraft.MovementMode = AirMovementMode::Patrol;
    }
    unit.ActiveOrderDestination = Command.Points.back();
    unit.bHasActiveOrder = true;
    return true;
}
