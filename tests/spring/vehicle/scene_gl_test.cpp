// Crowds as the viewport steps them: a scripted crossing of the ridge wall through its gap (a
// block of twenty vehicles and five others, routed to goals on the far side past two
// obstacles, 60 s at 1/60 s), and two hundred mixed vehicles crossing a map with a steep mound,
// replayed with and without the pair pruning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

// As the route planner would give it: funnel in, through the gap, fan out to the goal.
void RouteThroughTheGap(VehicleUnit& Unit, double GoalX, double GoalZ)
{
    Unit.SetWaypoint(Vec3D{Unit.Position.X / 2, 0, -90});
    Unit.QueueWaypoint(Vec3D{0, 0, -45});
    Unit.QueueWaypoint(Vec3D{0, 0, 45});
    Unit.QueueWaypoint(Vec3D{GoalX / 2, 0, 90});
    Unit.QueueWaypoint(Vec3D{GoalX, 0, GoalZ});
}

// Reservations as the viewport publishes them: the next stretch of each driving unit.
std::vector<VehicleReservation> SceneReservations(const std::vector<VehicleUnit>& Units)
{
    std::vector<VehicleReservation> Reservations;
    for (const VehicleUnit& Unit : Units)
        if (Unit.bHasTarget)
            Reservations.push_back({&Unit, Vec3D{Unit.Position.X + Unit.Velocity.X * 0.5, 0, Unit.Position.Z + Unit.Velocity.Z * 0.5},
                                    Unit.Radius, Unit.MovementPriority});
    return Reservations;
}

// Uniform numbers from splitmix64: the same sequence from every standard library.
struct SceneRandom
{
    std::uint64_t State;

    double Uniform(double Low, double High)
    {
        std::uint64_t Z = (State += 0x9e3779b97f4a7c15ull);
        Z = (Z ^ (Z >> 30)) * 0xbf58476d1ce4e5b9ull;
        Z = (Z ^ (Z >> 27)) * 0x94d049bb133111ebull;
        Z ^= Z >> 31;
        return Low + (High - Low) * double(Z >> 11) * 0x1.0p-53;
    }
};

struct SceneCrowd
{
    std::vector<VehicleUnit> Units;
    std::vector<VehicleObstacle> Obstacles;
};

class scene : public VehicleMapTest
{
public:
    // The ridge crossing: a block of twenty in the south and five others (heavier and
    // larger, a turn-in-place walker, a light fast one).
    SceneCrowd RidgeCrossing()
    {
        Load(spring_test::WriteRidgeWallMap(Dir.Path()));
        SceneCrowd Crowd;
        for (int Row = 0; Row < 4; ++Row)
            for (int Column = 0; Column < 5; ++Column) {
                VehicleUnit Unit = Placed(-100 + Column * 50, -220 + Row * 45);
                Unit.Team = 1;
                RouteThroughTheGap(Unit, -120.0 + Column * 60, 110.0 + Row * 40);
                Crowd.Units.push_back(Unit);
            }
        struct Other
        {
            double X, Z;
            float Radius, Mass, Speed;
            bool bTurnInPlace;
            double GoalX, GoalZ;
        };
        const Other Others[] = {
            {-210, -120, 28, 6, 50, false, 200, 200}, {210, -120, 28, 6, 50, false, -200, 200},
            {-200, -40, 16, 1, 110, false, 0, 230},   {200, -50, 22, 3, 60, true, 150, 150},
            {0, -120, 12, 0.5f, 90, false, -200, 140},
        };
        for (const Other& O : Others) {
            VehicleUnit Unit = Placed(O.X, O.Z);
            Unit.Radius = O.Radius;
            Unit.Mass = O.Mass;
            Unit.MaxSpeed = O.Speed;
            Unit.bCanTurnInPlace = O.bTurnInPlace;
            Unit.Team = 2;
            RouteThroughTheGap(Unit, O.GoalX, O.GoalZ);
            Crowd.Units.push_back(Unit);
        }
        Crowd.Obstacles = {{Vec3D{-60, 0, -120}, 14.0f, 100.0f}, {Vec3D{80, 0, -150}, 20.0f, 100.0f}};
        return Crowd;
    }

    // Two hundred mixed vehicles on a 128 × 128-square map with a mound too steep to climb in
    // the middle: most are routed over its top to the far side, some go straight there, some
    // stand idle in the way; four obstacles.
    SceneCrowd MoundCrossing()
    {
        spring_test::TestMapSpec Spec;
        Spec.SquaresX = 128;
        Spec.SquaresY = 128;
        Spec.bMinimap = false;
        Spec.Sample = [](int Column, int Row) {
            const double Across = std::hypot(Column * 8.0 - 512.0, Row * 8.0 - 512.0);
            return spring_test::TestMapSampleFor(float(std::max(0.0, 100.0 * (1.0 - Across / 70.0))), 0.0f, 100.0f);
        };
        Load(spring_test::WriteTestMap(Dir.Path(), "mound128", Spec));
        SceneCrowd Crowd;
        SceneRandom Random{211};
        for (int I = 0; I < 200; ++I) {
            const double X = Random.Uniform(-460, 460), Z = Random.Uniform(-460, 460);
            VehicleUnit Unit = Placed(X, Z, float(Random.Uniform(-180, 180)));
            Unit.Radius = float(Random.Uniform(8, 30));
            Unit.Mass = float(Random.Uniform(0.5, 6));
            Unit.MaxSpeed = float(Random.Uniform(40, 100));
            Unit.bCanTurnInPlace = I % 7 == 3;
            Unit.bDetourAvoidanceEnabled = I % 11 != 4;
            Unit.Team = I % 3;
            if (I % 5 == 2) {
                Unit.SetWaypoint(Vec3D{-X, 0, -Z});
            } else if (I % 13 != 6) {
                Unit.SetWaypoint(Vec3D{Random.Uniform(-100, 100), 0, Random.Uniform(-100, 100)});
                Unit.QueueWaypoint(Vec3D{-X, 0, -Z});
            }
            Crowd.Units.push_back(Unit);
        }
        Crowd.Obstacles = {{Vec3D{250, 0, 0}, 24.0f, 100.0f},
                           {Vec3D{-250, 0, 0}, 30.0f, 100.0f},
                           {Vec3D{0, 0, 250}, 20.0f, 100.0f},
                           {Vec3D{0, 0, -250}, 0.0f, 100.0f}};
        return Crowd;
    }

    // Seconds of the viewport's ticks at 1/60 s (reservations, every Update, obstacle and
    // vehicle contacts) over a list with a null entry; the state of every unit at the end.
    std::vector<double> Replay(SceneCrowd Crowd, double Seconds)
    {
        std::vector<VehicleUnit*> List;
        for (VehicleUnit& Unit : Crowd.Units)
            List.push_back(&Unit);
        List.insert(List.begin() + std::ptrdiff_t(List.size() / 2), nullptr);
        for (int Tick = 0; Tick < int(std::lround(Seconds * 60)); ++Tick) {
            const std::vector<VehicleReservation> Reservations = SceneReservations(Crowd.Units);
            for (VehicleUnit* Unit : List)
                if (Unit)
                    Unit->Update(1.0f / 60.0f, Terrain, &Crowd.Obstacles, &List, &Reservations);
            for (VehicleUnit* Unit : List)
                if (Unit)
                    VehicleUnit::ResolveObstacleCollisions(*Unit, Crowd.Obstacles);
            VehicleUnit::ResolveVehicleCollisions(List);
        }
        return StateOf(Crowd.Units);
    }
};

TEST_F(scene, CrowdCrossesTheRidgeThroughItsGap)
{
    SceneCrowd Crowd = RidgeCrossing();
    std::vector<VehicleUnit>& Units = Crowd.Units;
    const std::vector<VehicleObstacle>& Obstacles = Crowd.Obstacles;
    ASSERT_EQ(Units.size(), 25u);
    std::vector<VehicleUnit*> List;
    for (VehicleUnit& Unit : Units)
        List.push_back(&Unit);

    const float Dt = 1.0f / 60.0f;
    for (int Tick = 0; Tick < 60 * 60; ++Tick) {
        const std::vector<VehicleReservation> Reservations = SceneReservations(Units);
        for (std::size_t I = 0; I < Units.size(); ++I) {
            Units[I].Update(Dt, Terrain, &Obstacles, &List, &Reservations);
            ASSERT_TRUE(AllFinite(Units[I])) << "vehicle " << I << " tick " << Tick;
            ASSERT_LE(std::abs(Units[I].Position.X), 256.0 - Units[I].Radius + 1e-6) << I;
            ASSERT_LE(std::abs(Units[I].Position.Z), 256.0 - Units[I].Radius + 1e-6) << I;
        }
        for (VehicleUnit* Unit : List)
            VehicleUnit::ResolveObstacleCollisions(*Unit, Obstacles);
        VehicleUnit::ResolveVehicleCollisions(List);
    }
    int Arrived = 0;
    for (std::size_t I = 0; I < Units.size(); ++I) {
        const VehicleUnit& Unit = Units[I];
        EXPECT_TRUE(!Unit.bHasTarget || Unit.bNeedsRouteRefresh)
            << "vehicle " << I << " at " << Unit.Position.X << "," << Unit.Position.Z << " queue "
            << Unit.WaypointQueue.size() << " stuck " << Unit.StuckSeconds;
        if (!Unit.bHasTarget) {
            ++Arrived;
            EXPECT_GT(Unit.Position.Z, 16.0) << "vehicle " << I << " arrived on the wrong side";
        }
    }
    EXPECT_GT(Arrived, 0);
}

struct SceneReplayCase
{
    const char* Name;
    SceneCrowd (scene::*Build)();
    double Seconds;
    std::uint64_t Digest; // of the state at the end, as this model leaves it
};

// Digests of the crowds' end states; a deliberate change of the model renews them. They hold
// for IEEE doubles without fused multiply-adds and this C library's maths functions.
const SceneReplayCase kSceneReplays[] = {
    {"ridge crossing", &scene::RidgeCrossing, 60.0, 0x52d650b2ec72b1e9ull},
    {"mound crossing", &scene::MoundCrossing, 20.0, 0xca65b5b2b1823d3bull},
};

// Update's scans over the units and the contact resolution skip far pairs by cheap bounds and
// a grid; both crowds must end bit for bit as with every pair visited.
TEST_F(scene, PairPruningLeavesTheCrowdsBitIdentical)
{
    for (const SceneReplayCase& C : kSceneReplays) {
        SCOPED_TRACE(C.Name);
        const SceneCrowd Crowd = (this->*C.Build)();
        VehicleUnit::bPairPruning = false;
        const std::vector<double> Plain = Replay(Crowd, C.Seconds);
        VehicleUnit::bPairPruning = true;
        const std::vector<double> Pruned = Replay(Crowd, C.Seconds);
        const long long First = FirstStateDifference(Plain, Pruned);
        EXPECT_EQ(First, -1) << "value " << First;
    }
}

// Both crowds end as they did before the pair scans were pruned.
TEST_F(scene, CrowdsEndInTheirRecordedStates)
{
    for (const SceneReplayCase& C : kSceneReplays) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(StateDigest(Replay((this->*C.Build)(), C.Seconds)), C.Digest);
    }
}

} // namespace
