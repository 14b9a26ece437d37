// Avoidance on the flat test plain: the detour curve around a blocker ahead (and the plain
// avoidance it switches off), a blocker whose both sides are taken, reservations ahead by
// priority, predicted crowding choosing a side, and yielding to a point.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

// Fixture that loads the flat map before each test, so the ground gives no reason to turn and a
// sideways DriveDirection comes from avoidance. The tests place units by hand, call Update with
// just the lists they need and pass null for the others.
class avoid : public VehicleMapTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because Load and Dir belong to it.
        VehicleMapTest::SetUp();
        Load(spring_test::WriteFlatPlainMap(Dir.Path()));
    }
};

TEST_F(avoid, BlockerAheadGetsADetourThatTurnsPlainAvoidanceOff)
{
    VehicleUnit Unit = Placed(0, -150);
    Unit.SetWaypoint(Vec3D{0, 0, 200});
    // Stands 70 ahead, exactly on the line from the unit to its waypoint.
    VehicleUnit Blocker = Placed(0, -80);
    std::vector<VehicleUnit*> Units{&Unit, &Blocker};
    Unit.Update(0.05f, Terrain, nullptr, &Units, nullptr);
    ASSERT_TRUE(Unit.bHasDetourTarget);
    // The point being driven to is held in DetourTarget, apart from the queue, so the curve has
    // one point more than DetourWaypoints.
    EXPECT_LE(Unit.DetourWaypoints.size() + 1, 6u);
    EXPECT_FLOAT_EQ(Unit.DetourSeconds, 1.7f);
    EXPECT_EQ(Unit.UnitAvoidSide, -1.0f);
    // The curve bends to the chosen side (−x) and runs forward.
    EXPECT_LT(Unit.DetourTarget.X, -10.0);
    EXPECT_GT(Unit.DetourTarget.Z, Unit.Position.Z);
    for (const Vec3D& Point : Unit.DetourWaypoints)
        EXPECT_LT(Point.X, 0.0);

    // An obstacle, a unit and a reservation that would all bend the steering: on the detour
    // the unit drives straight at its detour point.
    const std::vector<VehicleObstacle> Obstacles{{Vec3D{-30, 0, -140}, 12.0f, 100.0f}};
    // Owned by Blocker, because a unit ignores its own reservation and the entry would then prove
    // nothing.
    const std::vector<VehicleReservation> Reservations{{&Blocker, Vec3D{-20, 0, -110}, 20.0f, 50.0f}};
    VehicleUnit Side = Placed(30, -110);
    std::vector<VehicleUnit*> Crowd{&Unit, &Blocker, &Side};
    for (int Tick = 0; Tick < 5 && Unit.bHasDetourTarget; ++Tick) {
        Unit.Update(0.05f, Terrain, &Obstacles, &Crowd, &Reservations);
        // Once the detour has ended in this tick, DetourTarget no longer says where the unit is
        // heading.
        if (!Unit.bHasDetourTarget)
            break;
        // The direction was chosen before the unit moved, so the tick's movement is taken back
        // first. At 40 per second that is 40 × 0.05 = 2 units.
        const double DX = Unit.DetourTarget.X - (Unit.Position.X - Unit.Velocity.X * 0.05);
        const double DZ = Unit.DetourTarget.Z - (Unit.Position.Z - Unit.Velocity.Z * 0.05);
        const double Length = std::hypot(DX, DZ);
        EXPECT_NEAR(Unit.DriveDirection.X, DX / Length, 1e-9) << Tick;
        EXPECT_NEAR(Unit.DriveDirection.Z, DZ / Length, 1e-9) << Tick;
    }
}

TEST_F(avoid, BlockerWithBothSidesTakenGivesNoDetour)
{
    // Parked units stand on the first sample of the curve on either side.
    VehicleUnit Unit = Placed(0, -150);
    Unit.SetWaypoint(Vec3D{0, 0, 200});
    VehicleUnit Blocker = Placed(0, -80);
    // Left and Right mirror each other at x ±42.25, 22.74 ahead of the unit. They are tied to the
    // shape of the curve: if that changes, these numbers must follow, or a side becomes free
    // again.
    VehicleUnit Left = Placed(-42.25, -127.26);
    VehicleUnit Right = Placed(42.25, -127.26);
    std::vector<VehicleUnit*> Units{&Unit, &Blocker, &Left, &Right};
    Unit.Update(0.05f, Terrain, nullptr, &Units, nullptr);
    EXPECT_FALSE(Unit.bHasDetourTarget);
    EXPECT_TRUE(Unit.DetourWaypoints.empty());
    // Plain avoidance instead: pushed to the chosen side.
    EXPECT_EQ(Unit.UnitAvoidSide, -1.0f);
    EXPECT_LT(Unit.DriveDirection.X, 0.0);
    // Three more seconds with all four units look only for values that are no longer finite.
    Run(Units, 3.0);
    for (const VehicleUnit* Each : Units)
        EXPECT_TRUE(AllFinite(*Each));
}

struct AvoidReservationCase
{
    const char* Name;
    // The unit stands at z −100 and drives towards +z, so −40 is 60 ahead, −160 is 60 behind and
    // 10 is 110 ahead.
    double Z;
    float Priority;
    bool bOwn;
    bool bSteers;
};

TEST_F(avoid, ReservationAheadWithPriorityTurnsTheUnitAside)
{
    // The cases that must not steer differ from the first in one value each. Priorities 2.2 and
    // 2.1 lie on either side of the threshold 2.16 worked out below.
    const AvoidReservationCase Cases[] = {
        {"ahead, priority 10", -40, 10.0f, false, true},
        {"ahead, priority 2.2", -40, 2.2f, false, true},
        {"ahead, priority 2.1", -40, 2.1f, false, false},
        {"its own", -40, 10.0f, true, false},
        {"behind", -160, 10.0f, false, false},
        {"beyond the look-ahead", 10, 10.0f, false, false},
    };
    for (const AvoidReservationCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        VehicleUnit Unit = Placed(0, -100);
        Unit.SetWaypoint(Vec3D{0, 0, 200}); // priority 1 + 2; 0.72 × 3 = 2.16
        // Serves only as a foreign owner address; it is in no unit list.
        VehicleUnit Other;
        const std::vector<VehicleReservation> Reservations{
            {Case.bOwn ? static_cast<const void*>(&Unit) : &Other, Vec3D{0, 0, Case.Z}, 20.0f, Case.Priority}};
        Unit.Update(0.05f, Terrain, nullptr, nullptr, &Reservations);
        // The waypoint shares the unit's x, so an undisturbed direction has an X of exactly 0.
        if (Case.bSteers)
            EXPECT_LT(Unit.DriveDirection.X, -0.3);
        else
            EXPECT_EQ(Unit.DriveDirection.X, 0.0);
    }
}

TEST_F(avoid, PredictedCrowdingChoosesASide)
{
    VehicleUnit Unit = Placed(0, -100);
    Unit.SetWaypoint(Vec3D{0, 0, 200});
    // Moving at −40 from x 30, it reaches the unit's line after 0.75 s, 60 ahead of the unit.
    VehicleUnit Crossing = Placed(30, -40, -90);
    // Set by hand, since this unit is never updated itself.
    Crossing.Velocity = Vec3D{-40, 0, 0};
    VehicleUnit Far = Placed(200, 100);
    // First a run without Crossing, to show that Far alone has no effect. Far stays in the second
    // list, so Crossing is the one entry added.
    std::vector<VehicleUnit*> Units{&Unit, &Far};
    Unit.Update(0.05f, Terrain, nullptr, &Units, nullptr);
    EXPECT_EQ(Unit.UnitAvoidSide, 0.0f);
    EXPECT_EQ(Unit.DriveDirection.X, 0.0);

    Units = {&Unit, &Crossing, &Far};
    Unit.Update(0.05f, Terrain, nullptr, &Units, nullptr);
    // Crossing is still on the +x side but heading for −x. Side +1 therefore follows from where it
    // will be, not from where it is.
    EXPECT_EQ(Unit.UnitAvoidSide, 1.0f);
    EXPECT_FALSE(Unit.bHasDetourTarget); // not straight ahead: no blocker
    EXPECT_GT(Unit.DriveDirection.X, 0.0);
    EXPECT_FLOAT_EQ(Unit.UnitAvoidSeconds, 0.35f);
}

TEST_F(avoid, YieldTargetIsDrivenToThenDropped)
{
    struct YieldCase
    {
        const char* Name;
        double TargetX;
        float Seconds;
        bool bReaches;
    };
    for (const YieldCase& Case : {YieldCase{"reached", 40, 5.0f, true}, YieldCase{"timed out", 200, 0.3f, false}}) {
        SCOPED_TRACE(Case.Name);
        VehicleUnit Unit = Placed(0, 0, 90);
        // The yield is set directly and no waypoint is given, so the unit has nothing else to
        // drive to, and the last check expects that no target appears afterwards.
        Unit.bHasYieldTarget = true;
        Unit.YieldTarget = Vec3D{Case.TargetX, 0, 0};
        Unit.YieldDirection = Vec3D{1, 0, 0};
        Unit.YieldSeconds = Case.Seconds;
        std::vector<VehicleUnit*> Units{&Unit};
        double Time = 0.0;
        double DistanceAtDrop = -1.0;
        // 600 ticks are 10 s, twice the longest yield, so a yield that is never dropped fails the
        // check below instead of looping on.
        for (int Tick = 0; Tick < 600 && Unit.bHasYieldTarget; ++Tick) {
            // Measured before the step, so after the loop it holds the distance at the start of
            // the tick that dropped the yield.
            DistanceAtDrop = HorizontalDistance(Unit.Position, Unit.YieldTarget);
            Step(Units, 1.0f / 60.0f);
            if (Unit.bHasYieldTarget) {
                EXPECT_FLOAT_EQ(Unit.DriveIntent, 0.45f);
                EXPECT_GT(Unit.DriveDirection.X, 0.99);
            }
            Time += 1.0 / 60.0;
        }
        EXPECT_FALSE(Unit.bHasYieldTarget);
        // Expected in both cases, so arriving early has to clear what is left of the 5 s.
        EXPECT_EQ(Unit.YieldSeconds, 0.0f);
        if (Case.bReaches) {
            // 18 is the default radius, so arrival counts within 6.3 of the point.
            EXPECT_LE(DistanceAtDrop, 0.35 * 18 + 1e-9);
        } else {
            // Accepts 18 to 20 ticks: the 0.3 s take 18, and the drop may show a tick or two
            // later.
            EXPECT_NEAR(Time, 0.3 + 1.0 / 60.0, 1.5 / 60.0);
            EXPECT_GT(DistanceAtDrop, 150.0);
        }
        EXPECT_FALSE(Unit.bHasTarget);
    }
}

} // namespace
