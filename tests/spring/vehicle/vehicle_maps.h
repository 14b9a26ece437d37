#pragma once
// The vehicle tests' fixture: a shared test map loaded by the terrain renderer on headless
// EGL, units placed on its ground, and a scene step as the viewport runs it (every Update in
// list order, then obstacle and vehicle contacts).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "spring/springmap_renderer.h"
#include "spring/vehicleunit.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace vehicle_test {

class VehicleMapTest : public tarvik_test::GLTest
{
protected:
    void TearDown() override { ReleaseSpringMapRenderResources(); }

    void Load(const std::string& Path)
    {
        ASSERT_TRUE(Terrain.LoadMap(Path)) << Terrain.GetLastError();
        ASSERT_TRUE(Terrain.IsLoaded());
        ASSERT_GT(Terrain.GetIndexCount(), 0);
    }

    // Standing on the ground at (X, Z), facing YawDeg.
    VehicleUnit Placed(double X, double Z, float YawDeg = 0.0f) const
    {
        VehicleUnit Unit;
        Unit.Position = Vec3D{X, Terrain.GetTerrainHeight(float(X), float(Z)), Z};
        Unit.YawDeg = YawDeg;
        return Unit;
    }

    // Seconds of ticks of Dt over Units (pointers into the caller's storage).
    void Run(std::vector<VehicleUnit*>& Units, double Seconds, float Dt = 1.0f / 60.0f,
             const std::vector<VehicleObstacle>* Obstacles = nullptr,
             const std::vector<VehicleReservation>* Reservations = nullptr)
    {
        for (int Tick = 0; Tick < int(std::lround(Seconds / Dt)); ++Tick)
            Step(Units, Dt, Obstacles, Reservations);
    }

    void Step(std::vector<VehicleUnit*>& Units, float Dt, const std::vector<VehicleObstacle>* Obstacles = nullptr,
              const std::vector<VehicleReservation>* Reservations = nullptr)
    {
        for (VehicleUnit* Unit : Units)
            Unit->Update(Dt, Terrain, Obstacles, &Units, Reservations);
        if (Obstacles)
            for (VehicleUnit* Unit : Units)
                VehicleUnit::ResolveObstacleCollisions(*Unit, *Obstacles);
        VehicleUnit::ResolveVehicleCollisions(Units);
    }

    tarvik_test::TempDir Dir{"tarvik-vehicle"};
    SpringMapRenderer Terrain;
};

inline double HorizontalSpeed(const VehicleUnit& Unit)
{
    return std::hypot(Unit.Velocity.X, Unit.Velocity.Z);
}

inline double HorizontalDistance(const Vec3D& A, const Vec3D& B)
{
    return std::hypot(A.X - B.X, A.Z - B.Z);
}

inline bool FiniteVec(const Vec3D& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Every number the unit holds is finite.
inline bool AllFinite(const VehicleUnit& U)
{
    for (const Vec3D* V : {&U.Position, &U.Velocity, &U.ExternalVelocity, &U.Acceleration, &U.DriveDirection, &U.Target,
                           &U.YieldDirection, &U.YieldTarget, &U.DetourTarget})
        if (!FiniteVec(*V))
            return false;
    for (const std::vector<Vec3D>* List : {&U.WaypointQueue, &U.DetourWaypoints})
        for (const Vec3D& V : *List)
            if (!FiniteVec(V))
                return false;
    for (float F : {U.YawDeg, U.PitchDeg, U.RollDeg, U.TurretYawDeg, U.TurretPitchDeg, U.GunRecoil, U.StuckSeconds,
                    U.LastTargetDistance, U.TerrainAvoidSeconds, U.TerrainAvoidYawBiasDeg, U.UnitAvoidSeconds,
                    U.UnitAvoidYawBiasDeg, U.UnitAvoidSide, U.DriveIntent, U.YieldSeconds, U.DetourSeconds,
                    U.RouteRefreshCooldown, U.MovementPriority})
        if (!std::isfinite(F))
            return false;
    return true;
}

// Every field of every unit, in field order, as exact doubles (lists as their length and
// points): two runs agree bit for bit when these compare equal with memcmp.
inline std::vector<double> StateOf(const std::vector<VehicleUnit>& Units)
{
    std::vector<double> State;
    const auto Point = [&](const Vec3D& V) { State.insert(State.end(), {V.X, V.Y, V.Z}); };
    const auto Points = [&](const std::vector<Vec3D>& List) {
        State.push_back(double(List.size()));
        for (const Vec3D& V : List)
            Point(V);
    };
    for (const VehicleUnit& U : Units) {
        for (const Vec3D* V : {&U.Position, &U.Velocity, &U.ExternalVelocity, &U.Acceleration, &U.DriveDirection, &U.Target})
            Point(*V);
        Points(U.WaypointQueue);
        for (float F : {U.YawDeg, U.PitchDeg, U.RollDeg, U.TurretYawDeg, U.TurretPitchDeg, U.GunRecoil, U.Radius, U.Mass,
                        U.MaxSpeed, U.AccelerationRate, U.BrakeRate, U.TurnRateDegPerSec, U.TurretTurnRateDegPerSec,
                        U.ProjectileSpeed, U.ProjectileGravity, U.Gravity, U.MaxSlopeDeg, U.TerrainClearance,
                        U.WaypointAcceptanceRadius})
            State.push_back(F);
        for (bool B : {U.bCanTurnInPlace, U.bDetourAvoidanceEnabled, U.bHasTarget})
            State.push_back(B ? 1.0 : 0.0);
        for (float F : {U.StuckSeconds, U.LastTargetDistance, U.TerrainAvoidSeconds, U.TerrainAvoidYawBiasDeg,
                        U.UnitAvoidSeconds, U.UnitAvoidYawBiasDeg, U.UnitAvoidSide, U.DriveIntent, U.YieldSeconds})
            State.push_back(F);
        Point(U.YieldDirection);
        Point(U.YieldTarget);
        State.push_back(U.bHasYieldTarget ? 1.0 : 0.0);
        Point(U.DetourTarget);
        Points(U.DetourWaypoints);
        State.push_back(U.bHasDetourTarget ? 1.0 : 0.0);
        State.push_back(U.DetourSeconds);
        State.push_back(U.bNeedsRouteRefresh ? 1.0 : 0.0);
        for (float F : {U.RouteRefreshCooldown, U.MovementPriority, U.MaxHealth, U.Health})
            State.push_back(F);
        State.push_back(U.Team);
        State.push_back(U.BurnTicks);
        State.push_back(U.BurnExposureTicks);
        State.push_back(U.BurnDamagePerTick);
        State.push_back(U.bDestroyed ? 1.0 : 0.0);
    }
    return State;
}

// FNV-1a over the bits of a state.
inline std::uint64_t StateDigest(const std::vector<double>& State)
{
    std::uint64_t Hash = 14695981039346656037ull;
    for (double V : State) {
        std::uint64_t Bits = 0;
        std::memcpy(&Bits, &V, sizeof Bits);
        for (int Byte = 0; Byte < 8; ++Byte) {
            Hash ^= (Bits >> (8 * Byte)) & 0xff;
            Hash *= 1099511628211ull;
        }
    }
    return Hash;
}

// The index of the first value two states differ in by their bits, or −1.
inline long long FirstStateDifference(const std::vector<double>& A, const std::vector<double>& B)
{
    if (A.size() != B.size())
        return 0;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (std::memcmp(&A[I], &B[I], sizeof(double)) != 0)
            return (long long)I;
    return -1;
}

} // namespace vehicle_test
