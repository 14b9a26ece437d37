#pragma once
// A ground vehicle driving over a Spring map: it follows a target and a queue of waypoints,
// steers around obstacles, other vehicles and the space they reserve, plans short curved
// detours around a blocker, refuses slopes it cannot climb, notices when it is stuck, yields
// to vehicles that push it, aims its turret and settles pitch and roll on the terrain. Plain
// data with public fields; one Update per vehicle per tick on the main thread, then the owner
// resolves contacts with the two static operations. Angles in degrees, speeds in world units
// per second; yaw 0 faces +Z, 90 faces +X.

#include <vector>

#include "math/math3d.h"

class SpringMapRenderer;

// A circle vehicles avoid and are pushed out of; Health is the owner's.
struct VehicleObstacle
{
    Vec3D Position;
    float Radius = 0.0f;
    float Health = 0.0f;
};

// Space a vehicle intends to drive through, published by its owner every tick.
struct VehicleReservation
{
    const void* Owner = nullptr;
    Vec3D Position;
    float Radius = 0.0f;
    float Priority = 0.0f;
};

class VehicleUnit
{
public:
    // One movement step of at most 0.05 s. Any list may be null; Units may hold null entries
    // and this unit. Does nothing without a loaded map with a mesh.
    void Update(float DeltaSeconds, const SpringMapRenderer& Terrain, const std::vector<VehicleObstacle>* Obstacles,
                const std::vector<VehicleUnit*>* Units, const std::vector<VehicleReservation>* Reservations);

    // Drive to Point, dropping the queue, any yield and any detour.
    void SetWaypoint(const Vec3D& Point);
    // Append Point to the route; without a target it becomes the target (the queue kept).
    void QueueWaypoint(const Vec3D& Point);

    // Contacts after every Update of a tick, in X and Z only.
    static void ResolveObstacleCollisions(VehicleUnit& Vehicle, const std::vector<VehicleObstacle>& Obstacles);
    // Six passes over every pair in list order; null entries are skipped.
    static void ResolveVehicleCollisions(std::vector<VehicleUnit*> Vehicles);
    // Pair pruning: cheap distance rejects in Update's scans over the units and a grid over
    // positions for the contacts; the results are the same without it (it can be switched
    // off to show that).
    static bool bPairPruning;

    Vec3D Position;         // on the ground, Y including TerrainClearance
    Vec3D Velocity;         // X and Z follow the heading, Y carries gravity
    Vec3D ExternalVelocity; // pushes and impacts (X and Z), decaying
    Vec3D Acceleration;     // velocity change per second in the last update
    Vec3D DriveDirection;   // horizontal unit direction wanted this tick, zero when not driving
    Vec3D Target;
    std::vector<Vec3D> WaypointQueue; // after Target, front first
    float YawDeg = 0.0f;
    float PitchDeg = 0.0f;
    float RollDeg = 0.0f;
    float TurretYawDeg = 0.0f; // relative to the hull
    float TurretPitchDeg = 0.0f;
    float GunRecoil = 0.0f;
    float Radius = 18.0f;
    float Mass = 1.0f; // at least 0.05 is used
    float MaxSpeed = 72.0f;
    float AccelerationRate = 42.0f; // also shapes the braking curve into the final goal
    float BrakeRate = 42.0f;
    float TurnRateDegPerSec = 110.0f;
    float TurretTurnRateDegPerSec = 120.0f;
    float ProjectileSpeed = 220.0f;
    float ProjectileGravity = 90.0f;
    float Gravity = 180.0f;
    float MaxSlopeDeg = 32.0f;
    float TerrainClearance = 0.0f;
    float WaypointAcceptanceRadius = 0.0f;
    bool bCanTurnInPlace = false;
    bool bDetourAvoidanceEnabled = true; // unit avoidance, detours and reservation avoidance
    bool bHasTarget = false;
    float StuckSeconds = 0.0f;
    float LastTargetDistance = -1.0f; // −1: not measured
    float TerrainAvoidSeconds = 0.0f;
    float TerrainAvoidYawBiasDeg = 0.0f; // −90 or +90
    float UnitAvoidSeconds = 0.0f;
    float UnitAvoidYawBiasDeg = 0.0f;
    float UnitAvoidSide = 0.0f; // −1, +1, 0 for none
    float DriveIntent = 0.0f;   // 0 to 1, read by the collision resolution
    float YieldSeconds = 0.0f;
    Vec3D YieldDirection;
    Vec3D YieldTarget;
    bool bHasYieldTarget = false;
    Vec3D DetourTarget;
    std::vector<Vec3D> DetourWaypoints;
    bool bHasDetourTarget = false;
    float DetourSeconds = 0.0f;
    bool bNeedsRouteRefresh = false;   // the route planner replans and clears it
    float RouteRefreshCooldown = 0.0f; // set by the planner, counts down here
    float MovementPriority = 1.0f;     // Mass, + 2 while driving to a target
    float MaxHealth = 100.0f;
    float Health = 100.0f;
    int Team = 0;
    unsigned int BurnTicks = 0;
    unsigned int BurnExposureTicks = 0;
    float BurnDamagePerTick = 0.0f;
    bool bDestroyed = false;

private:
    struct UpdateContext;
    void UpdateIdle(UpdateContext& Context);
    void UpdateDriving(UpdateContext& Context);
    void AvoidUnits(UpdateContext& Context);
    void PlanDetour(UpdateContext& Context, const VehicleUnit& Blocker, float Side, float HullDistance);
    void FinishUpdate(UpdateContext& Context);
    void EndDetour();
};
