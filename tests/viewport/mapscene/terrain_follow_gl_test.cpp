// The aircraft's terrain following on synthetic maps with walls and single peaks: how far it
// looks ahead, the target altitude, the climb-rate boost with its cap and the slow-down, the
// cruise values restored each call, which modes walk the route, a finished path, and route
// points and aircraft beyond the map edge.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "viewport/glviewport.h"

namespace {

constexpr float kTfMaxHeight = 400.0f;

struct TfPeak
{
    int Column, Row;
    float Height;
};

class terrain_follow : public tarvik_test::GLTest
{
protected:
    void TearDown() override { View.Destroy(); }

    // 64 x 64 squares of SquareSize, flat at 0 but for the peaks (one raised vertex each) and,
    // with WallRow >= 0, every row from WallRow on at WallHeight.
    void LoadMap(int SquareSize, const std::vector<TfPeak>& Peaks, int WallRow = -1, float WallHeight = 0.0f)
    {
        spring_test::TestMapSpec Spec;
        Spec.SquareSize = SquareSize;
        Spec.MaxHeight = kTfMaxHeight;
        Spec.Sample = [Peaks, WallRow, WallHeight](int Column, int Row) -> std::uint16_t {
            for (const TfPeak& Peak : Peaks)
                if (Peak.Column == Column && Peak.Row == Row)
                    return spring_test::TestMapSampleFor(Peak.Height, 0.0f, kTfMaxHeight);
            if (WallRow >= 0 && Row >= WallRow)
                return spring_test::TestMapSampleFor(WallHeight, 0.0f, kTfMaxHeight);
            return 0;
        };
        ASSERT_TRUE(View.LoadSpringMap(spring_test::WriteTestMap(Dir.Path(), "m" + std::to_string(Maps++), Spec)))
            << View.GetSpringMapLoadError();
    }

    // An aircraft at (X, Y, Z) heading along (HX, 0, HZ), cruising at 52 with the set-up's
    // tuning.
    static AirUnit Craft(double X, double Y, double Z, double HX, double HZ, float Speed = 52.0f)
    {
        AirUnit Unit;
        AircraftComponent& A = Unit.Aircraft;
        A.Position = Vec3D(X, Y, Z);
        A.Forward = Vec3D(HX, 0.0, HZ);
        A.Speed = Speed;
        A.MinSpeed = 24.0f;
        A.DesiredSpeed = 52.0f;
        A.ClimbRate = 28.0f;
        Unit.CruiseSpeed = 52.0f;
        Unit.CruiseClimbRate = 28.0f;
        return Unit;
    }

    tarvik_test::TempDir Dir{"tarvik-mapscene-terrain"};
    int Maps = 0;
    GLViewport View;
};

// The look-ahead is Speed x 4 s within 180 and 1200: a wall just inside it is seen, one just
// beyond it is not. Squares of 32 give a map 2048 long; the wall starts rising at z = 640.
TEST_F(terrain_follow, LookAheadDistanceFollowsTheSpeed)
{
    LoadMap(32, {}, 53, 200.0f);
    const float WallFoot = 640.0f;
    struct Case
    {
        float Speed, LookAhead;
    };
    const Case Cases[] = {{52.0f, 208.0f}, {20.0f, 180.0f}, {300.0f, 1200.0f}, {400.0f, 1200.0f}, {0.0f, 180.0f}};
    for (const Case& C : Cases) {
        for (float Margin : {4.0f, -4.0f}) {
            // Margin 4: the last sample lies 4 into the wall's slope (a quarter of 32 x 1/8 up).
            AirUnit Unit = Craft(0.0, 500.0, WallFoot - C.LookAhead + Margin, 0.0, 1.0, C.Speed);
            View.UpdateSpringAircraftTerrainNavigation(Unit);
            const float Seen = Margin > 0.0f ? View.GetTerrainHeight(0.0f, WallFoot + Margin) : 0.0f;
            EXPECT_NEAR(Unit.Aircraft.TargetAltitude, Seen + 120.0f, 1e-3)
                << "speed " << C.Speed << " margin " << Margin;
            if (Margin > 0.0f) {
                EXPECT_GT(Seen, 20.0f);
            }
        }
    }
}

// On a plateau the highest ground is right below: the target is its height plus the
// clearance, and last frame's boost and slow-down give way to the cruise values.
TEST_F(terrain_follow, HighestGroundBelowKeepsTheCruiseValues)
{
    LoadMap(8, {}, 40, 150.0f); // from z = 64 on
    AirUnit Unit = Craft(0.0, 10.0, 200.0, 0.0, 1.0);
    Unit.Aircraft.ClimbRate = 170.0f;
    Unit.Aircraft.DesiredSpeed = 30.0f;
    View.UpdateSpringAircraftTerrainNavigation(Unit);
    EXPECT_NEAR(Unit.Aircraft.TargetAltitude, View.GetTerrainHeight(0.0f, 200.0f) + 120.0f, 1e-4);
    EXPECT_NEAR(Unit.Aircraft.TargetAltitude, 270.0f, 0.01f);
    EXPECT_EQ(Unit.Aircraft.ClimbRate, 28.0f);
    EXPECT_EQ(Unit.Aircraft.DesiredSpeed, 52.0f);

    // Cruise values not yet recorded are taken from the unit as it flies.
    AirUnit Fresh = Craft(0.0, 10.0, 200.0, 0.0, 1.0);
    Fresh.CruiseSpeed = 0.0f;
    Fresh.CruiseClimbRate = -1.0f;
    Fresh.Aircraft.DesiredSpeed = 61.0f;
    Fresh.Aircraft.ClimbRate = 33.0f;
    View.UpdateSpringAircraftTerrainNavigation(Fresh);
    EXPECT_EQ(Fresh.CruiseSpeed, 61.0f);
    EXPECT_EQ(Fresh.CruiseClimbRate, 33.0f);
    EXPECT_EQ(Fresh.Aircraft.DesiredSpeed, 61.0f);

    // Without a map nothing changes at all.
    View.ClearSpringMap();
    AirUnit Idle = Craft(0.0, 10.0, 200.0, 0.0, 1.0);
    Idle.Aircraft.TargetAltitude = 3.0f;
    Idle.Aircraft.DesiredSpeed = 30.0f;
    View.UpdateSpringAircraftTerrainNavigation(Idle);
    EXPECT_EQ(Idle.Aircraft.TargetAltitude, 3.0f);
    EXPECT_EQ(Idle.Aircraft.DesiredSpeed, 30.0f);
}

// A peak (the vertex at x 0, z 96) reached by the route's first waypoint, the route then
// turning away: 100 ahead the climb needed in time is just below the cap, 50 ahead it is twice
// that, so the rate is capped and the unit slows down.
TEST_F(terrain_follow, ClimbBoostCapAndSlowDownBeforeAPeak)
{
    LoadMap(8, {{32, 44, 180.0f}});
    const float Peak = View.GetTerrainHeight(0.0f, 96.0f);
    ASSERT_NEAR(Peak, 180.0f, 0.01f);
    struct Case
    {
        float Ahead;
        float ClimbRate, DesiredSpeed; // expected figures, to 0.1
    };
    const Case Cases[] = {{100.0f, 179.4f, 52.0f}, {50.0f, 180.0f, 26.4f}};
    for (const Case& C : Cases) {
        AirUnit Unit = Craft(0.0, 0.0, 96.0 - C.Ahead, 0.0, 1.0);
        Unit.Aircraft.MovementMode = AirMovementMode::FollowPath;
        Unit.Flight.Navigator.SetPath({Vec3D(0.0, 0.0, 96.0), Vec3D(200.0, 0.0, 96.0)}, false);
        View.UpdateSpringAircraftTerrainNavigation(Unit);
        const float Climb = Peak + 120.0f;
        const float Required = Climb / std::max(0.18f, C.Ahead / 52.0f) * 1.15f;
        SCOPED_TRACE(C.Ahead);
        EXPECT_FLOAT_EQ(Unit.Aircraft.TargetAltitude, Climb);
        EXPECT_FLOAT_EQ(Unit.Aircraft.ClimbRate, std::min(180.0f, Required));
        EXPECT_NEAR(Unit.Aircraft.ClimbRate, C.ClimbRate, 0.1f);
        const float Slow = Required > 180.0f ? std::max(24.0f, std::min(52.0f, C.Ahead * 180.0f / Climb * 0.88f)) : 52.0f;
        EXPECT_FLOAT_EQ(Unit.Aircraft.DesiredSpeed, Slow);
        EXPECT_NEAR(Unit.Aircraft.DesiredSpeed, C.DesiredSpeed, 0.05f);
        EXPECT_EQ(Unit.Aircraft.Speed, 52.0f);
    }

    // The slow-down never goes below MinSpeed, and a boost lasts one call.
    AirUnit Unit = Craft(0.0, 0.0, 96.0 - 20.0, 0.0, 1.0);
    Unit.Aircraft.MovementMode = AirMovementMode::FollowPath;
    Unit.Flight.Navigator.SetPath({Vec3D(0.0, 0.0, 96.0), Vec3D(200.0, 0.0, 96.0)}, false);
    View.UpdateSpringAircraftTerrainNavigation(Unit);
    EXPECT_EQ(Unit.Aircraft.DesiredSpeed, 24.0f);
    EXPECT_EQ(Unit.Aircraft.ClimbRate, 180.0f);
    Unit.Aircraft.Position.Y = 400.0; // now well above: no boost, cruise again
    View.UpdateSpringAircraftTerrainNavigation(Unit);
    EXPECT_EQ(Unit.Aircraft.ClimbRate, 28.0f);
    EXPECT_EQ(Unit.Aircraft.DesiredSpeed, 52.0f);
}

// Peak A (200 high) 96 along the route at x = 96, peak B (100 high) 96 along the heading at
// x = -96: only FollowPath and Patrol walk the route, from the current waypoint on, and a
// finished path walks none of it.
TEST_F(terrain_follow, WhichModesWalkTheRoute)
{
    LoadMap(8, {{44, 32, 200.0f}, {20, 32, 100.0f}});
    const float A = View.GetTerrainHeight(96.0f, 0.0f), B = View.GetTerrainHeight(-96.0f, 0.0f);
    struct Case
    {
        AirMovementMode Mode;
        std::size_t WaypointIndex;
        float Highest;
    };
    const Case Cases[] = {
        {AirMovementMode::FollowPath, 0, A}, {AirMovementMode::Patrol, 0, A},
        {AirMovementMode::Orbit, 0, B},      {AirMovementMode::Idle, 0, B},
        {AirMovementMode::FollowPath, 2, B}, // finished
        {AirMovementMode::Patrol, 9, B},     // beyond the path
        // The peak's leg already flown: the second leg (315 long) takes the whole look-ahead
        // over flat ground, and the heading is not reached.
        {AirMovementMode::FollowPath, 1, 0.0f},
    };
    for (const Case& C : Cases) {
        AirUnit Unit = Craft(0.0, 500.0, 0.0, -1.0, 0.0);
        Unit.Aircraft.MovementMode = C.Mode;
        Unit.Flight.Navigator.SetPath({Vec3D(96.0, 0.0, 0.0), Vec3D(96.0, 0.0, 300.0)}, true);
        Unit.Aircraft.CurrentWaypointIndex = C.WaypointIndex;
        View.UpdateSpringAircraftTerrainNavigation(Unit);
        EXPECT_FLOAT_EQ(Unit.Aircraft.TargetAltitude, C.Highest + 120.0f)
            << AirMovementModeName(C.Mode) << " at waypoint " << C.WaypointIndex;
    }
    EXPECT_NEAR(A, 200.0f, 0.01f);
    EXPECT_NEAR(B, 100.0f, 0.01f);
}

// The map's last row (z = 256) stands 90 high. Route points and an aircraft beyond the map
// sample the edge; so does a heading that leaves it.
TEST_F(terrain_follow, BeyondTheMapSamplesTheEdge)
{
    LoadMap(8, {}, 64, 90.0f);
    const float Edge = View.GetTerrainHeight(0.0f, 256.0f);
    ASSERT_NEAR(Edge, 90.0f, 0.01f);
    struct Case
    {
        const char* Name;
        Vec3D Position;
        std::vector<Vec3D> Route;
    };
    const Case Cases[] = {
        {"route point beyond the edge", Vec3D(-100.0, 500.0, 150.0), {Vec3D(-100.0, 0.0, 900.0)}},
        {"route running along beyond the edge", Vec3D(0.0, 500.0, 200.0),
         {Vec3D(0.0, 0.0, 400.0), Vec3D(300.0, 0.0, 400.0)}},
        {"aircraft beyond the edge", Vec3D(50.0, 500.0, 700.0), {Vec3D(50.0, 0.0, 900.0)}},
        {"aircraft beyond a corner", Vec3D(900.0, 500.0, 900.0), {Vec3D(1000.0, 0.0, 900.0)}},
    };
    for (const Case& C : Cases) {
        AirUnit Unit = Craft(C.Position.X, C.Position.Y, C.Position.Z, 0.0, -1.0);
        Unit.Aircraft.MovementMode = AirMovementMode::FollowPath;
        Unit.Flight.Navigator.SetPath(C.Route, false);
        View.UpdateSpringAircraftTerrainNavigation(Unit);
        EXPECT_NEAR(Unit.Aircraft.TargetAltitude, Edge + 120.0f, 1e-3) << C.Name;
    }
    // Heading back into the map from far beyond: the look-ahead ends before the map starts.
    AirUnit Far = Craft(0.0, 500.0, 2000.0, 0.0, -1.0);
    View.UpdateSpringAircraftTerrainNavigation(Far);
    EXPECT_NEAR(Far.Aircraft.TargetAltitude, Edge + 120.0f, 1e-3);
}

} // namespace
