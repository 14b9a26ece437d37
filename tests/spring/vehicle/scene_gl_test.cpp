// A scripted crossing of the ridge wall through its gap: a block of twenty vehicles and five
// others, routed through the gap to goals on the far side past two obstacles, for 60 s at
// 1/60 s as the viewport steps them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

class scene : public VehicleMapTest
{
};

// As the route planner would give it: funnel in, through the gap, fan out to the goal.
void RouteThroughTheGap(VehicleUnit& Unit, double GoalX, double GoalZ)
{
    Unit.SetWaypoint(Vec3D{Unit.Position.X / 2, 0, -90});
    Unit.QueueWaypoint(Vec3D{0, 0, -45});
    Unit.QueueWaypoint(Vec3D{0, 0, 45});
    Unit.QueueWaypoint(Vec3D{GoalX / 2, 0, 90});
    Unit.QueueWaypoint(Vec3D{GoalX, 0, GoalZ});
}

TEST_F(scene, CrowdCrossesTheRidgeThroughItsGap)
{
    Load(spring_test::WriteRidgeWallMap(Dir.Path()));
    std::vector<VehicleUnit> Units;
    // The block: five columns of four rows in the south, goals in a block in the north.
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 5; ++Column) {
            VehicleUnit Unit = Placed(-100 + Column * 50, -220 + Row * 45);
            Unit.Team = 1;
            RouteThroughTheGap(Unit, -120.0 + Column * 60, 110.0 + Row * 40);
            Units.push_back(Unit);
        }
    // Five others: heavier and larger, a turn-in-place walker, a light fast one.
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
        Units.push_back(Unit);
    }
    ASSERT_EQ(Units.size(), 25u);
    const std::vector<VehicleObstacle> Obstacles{{Vec3D{-60, 0, -120}, 14.0f, 100.0f}, {Vec3D{80, 0, -150}, 20.0f, 100.0f}};
    std::vector<VehicleUnit*> List;
    for (VehicleUnit& Unit : Units)
        List.push_back(&Unit);

    const float Dt = 1.0f / 60.0f;
    for (int Tick = 0; Tick < 60 * 60; ++Tick) {
        // Reservations as the viewport publishes them: the next stretch of each driving unit.
        std::vector<VehicleReservation> Reservations;
        for (const VehicleUnit& Unit : Units)
            if (Unit.bHasTarget)
                Reservations.push_back({&Unit, Vec3D{Unit.Position.X + Unit.Velocity.X * 0.5, 0, Unit.Position.Z + Unit.Velocity.Z * 0.5},
                                        Unit.Radius, Unit.MovementPriority});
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

} // namespace
