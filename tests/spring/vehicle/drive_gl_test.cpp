// Driving on the shared test maps: the tick clamp, arrival and the reach distance, waypoint
// advance past a goal, turning in place, over-steep ground, the map edge, stuck detection with
// its wiggle and refresh request, the braking curve into the final goal, and the attitude on a
// tilted plane.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

// Checks one vehicle at a time against exact or tightly bracketed numbers, mostly with hand-picked
// state and few ticks. The fixture puts a flat plain into Terrain before every test, and tests
// that need slopes or a wall load another map over it. Units come from Placed, which reads the
// ground height from Terrain, so the map has to be loaded first. Tests then either call Update
// directly, to see the effect of a tick alone, or go through Step and Run, which also resolve
// contacts. Expected values follow from the unit's default tuning, such as radius 18, acceleration
// 42 and a turn rate of 110 degrees a second.
class drive : public VehicleMapTest
{
protected:
    void SetUp() override
    {
        VehicleMapTest::SetUp();
        // A failed assertion inside Load is fatal, and gtest skips the test body after a fatal
        // failure in SetUp.
        Load(spring_test::WriteFlatPlainMap(Dir.Path()));
    }
};

TEST_F(drive, LongTicksAreSimulatedAsFiftyMilliseconds)
{
    VehicleUnit Long = Placed(0, -100);
    Long.SetWaypoint(Vec3D{0, 0, 200});
    // Copied after the order is given, so the two units differ in nothing but the tick length they
    // are fed.
    VehicleUnit Short = Long;
    for (int Tick = 0; Tick < 10; ++Tick) {
        Long.Update(0.2f, Terrain, nullptr, nullptr, nullptr);
        Short.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
    }
    // Unclamped, the ten ticks would be 2 s against 0.5 s. Exact equality is right because both
    // units must do the same arithmetic with the same step.
    EXPECT_EQ(Long.Position.Z, Short.Position.Z);
    EXPECT_EQ(Long.Velocity.Z, Short.Velocity.Z);
    // Two units that never moved would also compare equal, so this shows that they drove.
    EXPECT_GT(Short.Position.Z, -100.0);

    // No time, or no map, changes nothing.
    VehicleUnit Still = Short;
    Still.Update(0.0f, Terrain, nullptr, nullptr, nullptr);
    Still.Update(-1.0f, Terrain, nullptr, nullptr, nullptr);
    // LoadMap is never called on this renderer, which makes it the no-map case.
    SpringMapRenderer Empty;
    Still.Update(0.05f, Empty, nullptr, nullptr, nullptr);
    EXPECT_EQ(Still.Position.Z, Short.Position.Z);
    EXPECT_EQ(Still.Velocity.Z, Short.Velocity.Z);
}

TEST_F(drive, WaypointOrdersStartOrExtendTheRoute)
{
    VehicleUnit Unit = Placed(0, 0);
    Unit.bHasYieldTarget = true;
    Unit.YieldSeconds = 2.0f;
    Unit.bHasDetourTarget = true;
    Unit.DetourSeconds = 1.0f;
    Unit.DetourWaypoints = {Vec3D{1, 0, 1}};
    Unit.WaypointQueue = {Vec3D{9, 0, 9}}; // left from an earlier route
    // Without a target, queueing starts the route and keeps the queue.
    Unit.QueueWaypoint(Vec3D{10, 0, 0});
    EXPECT_TRUE(Unit.bHasTarget);
    EXPECT_EQ(Unit.Target.X, 10.0);
    // The one entry is the old (9, 0, 9). The new point became the target and was not queued as
    // well.
    EXPECT_EQ(Unit.WaypointQueue.size(), 1u);
    EXPECT_FALSE(Unit.bHasYieldTarget);
    EXPECT_EQ(Unit.YieldSeconds, 0.0f);
    EXPECT_FALSE(Unit.bHasDetourTarget);
    EXPECT_EQ(Unit.DetourSeconds, 0.0f);
    EXPECT_TRUE(Unit.DetourWaypoints.empty());
    // With one, it appends.
    Unit.QueueWaypoint(Vec3D{20, 0, 0});
    EXPECT_EQ(Unit.Target.X, 10.0);
    // Fatal, because back() on an empty vector is undefined. The order is now the old point, then
    // 20.
    ASSERT_EQ(Unit.WaypointQueue.size(), 2u);
    EXPECT_EQ(Unit.WaypointQueue.back().X, 20.0);
    // SetWaypoint starts over.
    Unit.bHasYieldTarget = true;
    Unit.SetWaypoint(Vec3D{30, 0, 0});
    EXPECT_EQ(Unit.Target.X, 30.0);
    EXPECT_TRUE(Unit.WaypointQueue.empty());
    EXPECT_FALSE(Unit.bHasYieldTarget);
}

struct DriveReachCase
{
    float Radius, Acceptance;
    double Distance;
    bool bArrives;
};

TEST_F(drive, ArrivalComesWithinTheReachDistance)
{
    const DriveReachCase Cases[] = {
        {18, 0, 15.2, true}, {18, 0, 15.4, false}, {18, 30, 29.9, true},
        {18, 30, 30.1, false}, {0.5f, 0, 0.9, true}, {0.5f, 0, 1.1, false},
    };
    for (const DriveReachCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Radius) + " " + std::to_string(Case.Distance));
        VehicleUnit Unit = Placed(0, 0);
        Unit.Radius = Case.Radius;
        Unit.WaypointAcceptanceRadius = Case.Acceptance;
        Unit.SetWaypoint(Vec3D{0, 0, Case.Distance});
        // Non-default progress values, so that the reset on arrival shows. A LastTargetDistance of
        // -1 means that no distance is remembered.
        Unit.StuckSeconds = 0.5f;
        Unit.LastTargetDistance = 40.0f;
        Unit.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
        // Nothing is queued, so arriving leaves the unit without a target.
        EXPECT_EQ(Unit.bHasTarget, !Case.bArrives);
        if (Case.bArrives) {
            EXPECT_EQ(Unit.StuckSeconds, 0.0f);
            EXPECT_EQ(Unit.LastTargetDistance, -1.0f);
        }
    }
}

TEST_F(drive, DrivenRouteEndsStoppedAtItsLastPoint)
{
    VehicleUnit Unit = Placed(-150, -150);
    Unit.SetWaypoint(Vec3D{-150, 0, 100});
    Unit.QueueWaypoint(Vec3D{100, 0, 100});
    std::vector<VehicleUnit*> Units{&Unit};
    // At most 1800 ticks, 30 s of driving for two legs of 250; a unit that never arrives fails
    // below and does not hang the test.
    for (int Tick = 0; Tick < 60 * 30 && Unit.bHasTarget; ++Tick)
        Step(Units, 1.0f / 60.0f);
    EXPECT_FALSE(Unit.bHasTarget);
    EXPECT_TRUE(Unit.WaypointQueue.empty());
    EXPECT_LE(HorizontalDistance(Unit.Position, Vec3D{100, 0, 100}), 15.3 + 1e-6);
    EXPECT_EQ(Unit.StuckSeconds, 0.0f);
    EXPECT_EQ(Unit.LastTargetDistance, -1.0f);
    // The target is dropped while the unit may still be rolling, so it gets time to brake to rest.
    Run(Units, 3.0);
    EXPECT_LT(HorizontalSpeed(Unit), 1e-6);
}

struct DriveOvershootCase
{
    double Speed;
    bool bAdvances;
};

TEST_F(drive, PassingAnIntermediateWaypointAtSpeedMovesOn)
{
    for (const DriveOvershootCase& Case : {DriveOvershootCase{1.0, true}, {5.0, true}, {0.9, false}}) {
        SCOPED_TRACE(Case.Speed);
        // Heading +z, the target 30 behind: outside the reach distance but passed.
        VehicleUnit Unit = Placed(0, 0);
        Unit.SetWaypoint(Vec3D{0, 0, -30});
        Unit.QueueWaypoint(Vec3D{0, 0, 200});
        // Set by hand and pointing away from the target. The cases put the limit between 0.9 and
        // 1.0, with 1.0 already counting as passing.
        Unit.Velocity = Vec3D{0, 0, Case.Speed};
        Unit.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
        EXPECT_EQ(Unit.Target.Z, Case.bAdvances ? 200.0 : -30.0);
        EXPECT_EQ(Unit.WaypointQueue.size(), Case.bAdvances ? 0u : 1u);
    }
}

TEST_F(drive, TurnInPlaceUnitStandsWhileTheNormalOneDrives)
{
    for (const bool bTurnInPlace : {true, false}) {
        SCOPED_TRACE(bTurnInPlace);
        VehicleUnit Unit = Placed(0, -200);
        Unit.bCanTurnInPlace = bTurnInPlace;
        // 10 degrees to the right of the heading, far away.
        Unit.SetWaypoint(Vec3D{300 * std::sin(10 * M_PI / 180), 0, -200 + 300 * std::cos(10 * M_PI / 180)});
        Unit.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
        // One tick turns 110 × 0.05 = 5.5 degrees, short of the 10 needed, so the turn rate sets
        // the result and 4.5 degrees of error remain.
        EXPECT_NEAR(Unit.YawDeg, 5.5f, 1e-4f); // 110 degrees a second
        if (bTurnInPlace) {
            EXPECT_EQ(HorizontalSpeed(Unit), 0.0);
        } else {
            // One tick of full acceleration from rest gives 42 × 0.05 = 2.1.
            EXPECT_NEAR(HorizontalSpeed(Unit), 42 * 0.05, 1e-6);
            EXPECT_FLOAT_EQ(Unit.DriveIntent, 1.0f);
        }
    }
}

TEST_F(drive, OverSteepGroundStopsTheUnitButNotItsTurning)
{
    Load(spring_test::WriteTiltedPlaneMap(Dir.Path(), 40.0f));
    VehicleUnit Unit = Placed(0, 0);
    Unit.SetWaypoint(Vec3D{0, 0, 200}); // straight ahead, uphill
    std::vector<VehicleUnit*> Units{&Unit};
    // Ten ticks. Run rounds Seconds / Dt, since 0.05f is not exactly 0.05 and truncating could
    // lose a tick.
    Run(Units, 0.5, 0.05f);
    EXPECT_LT(Unit.YawDeg, -20.0f); // the slope turn; both sides are equally steep
    EXPECT_EQ(Unit.TerrainAvoidYawBiasDeg, -90.0f);
    // Held by the ground, it is stuck and asks for another route.
    Run(Units, 1.0, 0.05f);
    EXPECT_TRUE(Unit.bNeedsRouteRefresh);
    EXPECT_EQ(HorizontalSpeed(Unit), 0.0);
    EXPECT_EQ(HorizontalSpeed(Unit), 0.0);
    EXPECT_NEAR(Unit.Position.X, 0.0, 1e-9);
    EXPECT_NEAR(Unit.Position.Z, 0.0, 1e-9);
}

TEST_F(drive, TheMapEdgeTakesTheOutwardVelocity)
{
    // 512 wide, radius 18: the centre stays within ±238.
    struct EdgeCase
    {
        double X, Z;
        float Yaw;
        Vec3D Push;
    };
    // Each start is 0.1 inside the limit, and a push of 60 covers 3 units in a tick, so the clamp
    // must act at once. The second, smaller push component runs along the edge.
    const EdgeCase Cases[] = {
        {237.9, 0, 90, {60, 0, 5}}, {-237.9, 0, -90, {-60, 0, 5}}, {0, 237.9, 0, {5, 0, 60}}, {0, -237.9, 180, {5, 0, -60}},
    };
    for (const EdgeCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.X) + "," + std::to_string(Case.Z));
        VehicleUnit Unit = Placed(Case.X, Case.Z, Case.Yaw);
        // Three times the start, for example 713.7, lies off the map, so the unit's own drive also
        // presses outwards.
        Unit.SetWaypoint(Vec3D{Case.X * 3, 0, Case.Z * 3});
        Unit.Velocity = Vec3D{Case.Push.X / 2, 0, Case.Push.Z / 2};
        Unit.ExternalVelocity = Case.Push;
        Unit.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
        EXPECT_LE(std::abs(Unit.Position.X), 238.0);
        EXPECT_LE(std::abs(Unit.Position.Z), 238.0);
        if (Case.X != 0) {
            EXPECT_EQ(Unit.Velocity.X, 0.0);
            EXPECT_EQ(Unit.ExternalVelocity.X, 0.0);
            EXPECT_NE(Unit.ExternalVelocity.Z, 0.0); // along the edge it keeps its push
        } else {
            EXPECT_EQ(Unit.Velocity.Z, 0.0);
            EXPECT_EQ(Unit.ExternalVelocity.Z, 0.0);
            EXPECT_NE(Unit.ExternalVelocity.X, 0.0);
        }
    }
}

TEST_F(drive, HeldUnitWigglesThenAsksForANewRoute)
{
    Load(spring_test::WriteRidgeWallMap(Dir.Path()));
    for (const float Cooldown : {0.0f, 30.0f}) {
        SCOPED_TRACE(Cooldown);
        // Pinned 96 south of the wall (beyond its slope probes), its route straight through it.
        VehicleUnit Unit = Placed(150, -112);
        Unit.SetWaypoint(Vec3D{150, 0, 200});
        Unit.RouteRefreshCooldown = Cooldown;
        // Negative means not seen yet; otherwise it holds the StuckSeconds at which the event
        // first showed.
        float FirstWiggle = -1.0f;
        float FirstRefresh = -1.0f;
        for (int Tick = 0; Tick < 40; ++Tick) {
            const float Before = Unit.StuckSeconds;
            // Undoing each tick's movement denies the unit any progress. With the yaw back at 0
            // and the target dead ahead, a yaw other than 0 after Update can only be the wiggle.
            Unit.Position = Placed(150, -112).Position;
            Unit.Velocity = Vec3D{};
            Unit.YawDeg = 0.0f;
            Unit.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
            if (FirstWiggle < 0 && Unit.YawDeg != 0.0f)
                FirstWiggle = Unit.StuckSeconds;
            if (FirstRefresh < 0 && Unit.bNeedsRouteRefresh)
                FirstRefresh = Unit.StuckSeconds;
            ASSERT_GE(Unit.StuckSeconds, Before) << Tick;
        }
        EXPECT_GT(FirstWiggle, 0.75f);
        // The limit has to be exceeded, which shows up to one tick late; 1e-5 covers the rounding
        // of summed floats.
        EXPECT_LE(FirstWiggle, 0.75f + 0.05f + 1e-5f);
        if (Cooldown == 0.0f) {
            EXPECT_GT(FirstRefresh, 1.15f);
            EXPECT_LE(FirstRefresh, 1.15f + 0.05f + 1e-5f);
        } else {
            // The loop spans 2 s, so a 30 s cooldown outlasts it and no request may appear.
            EXPECT_LT(FirstRefresh, 0.0f);
        }
    }
    // Pushed onto the wall's face, the slope holds it: no progress, so the same request.
    VehicleUnit OnWall = Placed(150, -20);
    OnWall.SetWaypoint(Vec3D{150, 0, 200});
    float FirstRefresh = -1.0f;
    for (int Tick = 0; Tick < 40; ++Tick) {
        OnWall.Update(0.05f, Terrain, nullptr, nullptr, nullptr);
        EXPECT_EQ(HorizontalSpeed(OnWall), 0.0);
        if (FirstRefresh < 0 && OnWall.bNeedsRouteRefresh)
            FirstRefresh = OnWall.StuckSeconds;
    }
    EXPECT_GT(FirstRefresh, 1.15f);
    EXPECT_LE(FirstRefresh, 1.15f + 0.05f + 1e-5f);
}

TEST_F(drive, SpeedIntoTheFinalGoalFollowsTheBrakingCurve)
{
    for (const float Rate : {42.0f, 24.0f, 160.0f}) {
        SCOPED_TRACE(Rate);
        VehicleUnit Unit = Placed(0, -220);
        Unit.AccelerationRate = Rate;
        Unit.BrakeRate = Rate;
        Unit.SetWaypoint(Vec3D{0, 0, 220});
        const float Dt = 1.0f / 60.0f;
        double Fastest = 0.0;
        for (int Tick = 0; Tick < 60 * 40 && Unit.bHasTarget; ++Tick) {
            // Taken before Update, because the tick chooses its speed from the distance at its
            // start.
            const double Distance = HorizontalDistance(Unit.Position, Unit.Target);
            Unit.Update(Dt, Terrain, nullptr, nullptr, nullptr);
            Fastest = std::max(Fastest, HorizontalSpeed(Unit));
            // Stopping from speed v at a constant rate takes v² / (2 × Rate). At rate 42 and
            // distance 100 that allows about 91.7, and the extra Rate × Dt, here 0.7, grants one
            // tick of lag.
            ASSERT_LE(HorizontalSpeed(Unit), std::sqrt(2.0 * Rate * Distance) + Rate * Dt + 1e-4) << Tick;
        }
        EXPECT_FALSE(Unit.bHasTarget);
        // A crawling unit would meet the bound trivially, so it must also reach real speed.
        EXPECT_GT(Fastest, 30.0);
    }
}

struct DriveAttitudeCase
{
    float Yaw;
    float Pitch, Roll;
};

TEST_F(drive, AttitudeSettlesToTheSlope)
{
    Load(spring_test::WriteTiltedPlaneMap(Dir.Path(), 20.0f));
    // The plane rises towards +z. Facing it pitches the nose up by 20, facing away pitches it
    // down, and standing across it turns the same angle into roll, with the sign set by the side
    // that is uphill.
    const DriveAttitudeCase Cases[] = {{0, 20, 0}, {90, 0, 20}, {180, -20, 0}, {-90, 0, -20}};
    for (const DriveAttitudeCase& Case : Cases) {
        SCOPED_TRACE(Case.Yaw);
        VehicleUnit Unit = Placed(0, 0, Case.Yaw);
        std::vector<VehicleUnit*> Units{&Unit};
        Run(Units, 3.0);
        EXPECT_NEAR(Unit.PitchDeg, Case.Pitch, 0.05f);
        EXPECT_NEAR(Unit.RollDeg, Case.Roll, 0.05f);
        EXPECT_NEAR(Unit.Position.Y, Terrain.GetTerrainHeight(0, 0), 1e-3);
    }
    // Driving uphill at the slope angle it takes.
    Load(spring_test::WriteTiltedPlaneMap(Dir.Path(), 30.0f));
    VehicleUnit Climber = Placed(0, -150);
    Climber.SetWaypoint(Vec3D{0, 0, 200});
    std::vector<VehicleUnit*> Units{&Climber};
    Run(Units, 2.0);
    // More than 50 units in 2 s: a 30 degree slope is still climbed, while the 40 degree one above
    // holds the unit in place.
    EXPECT_GT(Climber.Position.Z, -100.0);
    EXPECT_NEAR(Climber.PitchDeg, 30.0f, 0.1f);
}

} // namespace
