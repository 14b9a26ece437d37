// The selection's orders, planned at once (no job system): one vehicle to the point or the
// drivable ring point near it, the golden-angle slots by projection on right, a centroid on
// the waypoint, path orders by arc length, a path whose ends meet, the aircraft alone, a stale
// selection, destroyed vehicles; the order under a screen point with its status texts; the
// aircraft's route and patrol orders at their own altitudes and the patrol input flags.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "route_test_maps.h"
#include "route_view_fixture.h"
#include "spring/airsim.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"

namespace {

using route_test::LoadRouteMapIntoView;
using route_test::MakeFlatRouteMap;
using route_test::MakeRouteMap;

// The first seven slots of the golden-angle spiral, in spacings along (right, forward), to
// three places.
constexpr double kOrSlots[7][2] = {{0, 0},           {-0.531, 0.486}, {0.089, -1.014}, {0.759, 0.990},
                                   {-1.418, -0.251}, {1.358, -0.864}, {-0.458, 1.703}};

void OrExpectNear(const Vec3D& Got, const Vec3D& Want, double Tolerance, const std::string& What)
{
    EXPECT_NEAR(Got.X, Want.X, Tolerance) << What;
    EXPECT_NEAR(Got.Y, Want.Y, Tolerance) << What;
    EXPECT_NEAR(Got.Z, Want.Z, Tolerance) << What;
}

class orders : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 200;
        Screen.Height = 100;
        Root.pCoreSDL = &Screen;
        p = &Root;
        Host.bHasTitleBar = false;
        Host.bInsetChildContentByBorder = false;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        View.pParentGLWindow = &Host;
        View.SX1 = View.SY1 = 0.0;
        View.SX2 = View.SY2 = 1.0;
        const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
        for (std::size_t i = 0; i < All.size(); ++i)
            All[i]->Position = Vec3D{-100.0 + 25.0 * double(i), 0.0, -150.0};
        View.SelectedVehicles.assign(All.size(), false);
    }
    void TearDown() override
    {
        View.Destroy();
        p = nullptr;
    }
    // Spawns the aircraft at their altitudes and selects them.
    void SpawnAir(std::initializer_list<float> Altitudes)
    {
        for (const float Altitude : Altitudes)
            View.AirSimulation.SpawnAircraft().Aircraft.TargetAltitude = Altitude;
        View.bSelectedAirUnit = true;
    }
    const AirCommand& Air(std::size_t i) const { return View.AirSimulation.Units()[i]->ActiveCommand; }

    CoreSDL Screen;
    Core Root;
    GLWindow Host;
    GLViewport View;
};

} // namespace

TEST_F(orders, OneSelectedVehicleGoesToThePointOrTheNearestDrivableRingPoint)
{
    View.SelectedVehicles[2] = true;
    const Vec3D Point{40, 12, 60};
    View.SubmitSelectedVehicleRoute(Point, false);
    OrExpectNear(View.EscortVehicles[1].Target, Point, 0.0, "no map: the point, Y included");
    EXPECT_FALSE(View.MapVehicle.bHasTarget);

    // On the flank of a steep hill: its ring point, planned on the map.
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeRouteMap(64, 64, 8, 0.0f, 300.0f, [&](double X, double Z) {
        return 250.0 * std::max(0.0, 1.0 - std::hypot(X - Point.X - 8.0, Z - Point.Z - 5.0) / 30.0);
    })));
    const Vec3D Ring = View.FindDriveableVehicleWaypoint(Point);
    ASSERT_FALSE(Ring.X == Point.X && Ring.Z == Point.Z);
    const VehicleUnit& Escort = View.EscortVehicles[1];
    const Vec3D From = Escort.Position;
    View.SubmitSelectedVehicleRoute(Point, false);
    // Planned towards the ring point, not the steep one (the two routes end apart).
    const Vec3D Last = Escort.WaypointQueue.empty() ? Escort.Target : Escort.WaypointQueue.back();
    const Vec3D ToRing = View.BuildVehicleRoute(From, Ring, Escort.MaxSlopeDeg).back();
    const Vec3D ToPoint = View.BuildVehicleRoute(From, Point, Escort.MaxSlopeDeg).back();
    ASSERT_FALSE(ToRing.X == ToPoint.X && ToRing.Z == ToPoint.Z);
    OrExpectNear(Last, ToRing, 0.0, "steep point");
    // Level ground: the point itself.
    View.SubmitSelectedVehicleRoute(Vec3D{-150, 0, 150}, false);
    OrExpectNear(Escort.Target, Vec3D{-150, 0, 150}, 0.0, "level point");
}

TEST_F(orders, TwoSelectedVehiclesTakeTheWaypointAndTheFirstSpiralSlot)
{
    View.SelectedVehicles[0] = View.SelectedVehicles[1] = true;
    View.MapVehicle.Position = Vec3D{50, 0, 0};
    View.EscortVehicles[0].Position = Vec3D{-50, 0, 0};
    View.EscortVehicles[0].Radius = 30.0f;
    const Vec3D Waypoint{0, 0, 300};
    View.SubmitSelectedVehicleRoute(Waypoint, false);
    // Forward +Z, right +X: the escort lies towards -right and takes the waypoint.
    const double Spacing = std::max(30.0 * 1.58, 20.0);
    OrExpectNear(View.EscortVehicles[0].Target, Waypoint, 0.0, "slot 0");
    OrExpectNear(View.MapVehicle.Target, Vec3D{kOrSlots[1][0] * Spacing, 0, 300 + kOrSlots[1][1] * Spacing},
                 1e-3 * Spacing, "slot 1");
    EXPECT_NEAR(std::hypot(View.MapVehicle.Target.X, View.MapVehicle.Target.Z - 300), 0.72 * Spacing, 1e-9);
}

TEST_F(orders, SlotsFollowTheGoldenAngleSpiralInProjectionOrder)
{
    View.RaiderVehicles.resize(2);
    const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
    ASSERT_EQ(All.size(), 7u);
    View.SelectedVehicles.assign(7, true);
    // Spread along -X (right is +X when facing +Z): vehicle i lies at projection -10 i.
    for (std::size_t i = 0; i < All.size(); ++i) {
        All[i]->Position = Vec3D{-10.0 * double(i) + 30.0, 0.0, -100.0};
        All[i]->Radius = 10.0f;
    }
    const Vec3D Waypoint{0, 0, 200};
    View.SubmitSelectedVehicleRoute(Waypoint, false);
    const double Spacing = 20.0; // max(10 × 1.58, 20)
    for (std::size_t k = 0; k < 7; ++k) {
        // The centroid is at x = 0, so forward is +Z exactly.
        const VehicleUnit& V = *All[6 - k];
        OrExpectNear(V.Target, Vec3D{kOrSlots[k][0] * Spacing, 0, 200 + kOrSlots[k][1] * Spacing}, 1e-3 * Spacing,
                     "slot " + std::to_string(k));
    }
}

TEST_F(orders, ACentroidOnTheWaypointFacesPlusZ)
{
    View.SelectedVehicles[0] = View.SelectedVehicles[1] = true;
    View.MapVehicle.Position = Vec3D{-30, 0, 40};
    View.EscortVehicles[0].Position = Vec3D{30, 0, 40};
    const Vec3D Waypoint{0, 0, 40};
    View.SubmitSelectedVehicleRoute(Waypoint, true);
    const double Spacing = std::max(18.0 * 1.58, 20.0);
    OrExpectNear(View.MapVehicle.Target, Waypoint, 0.0, "slot 0");
    OrExpectNear(View.EscortVehicles[0].Target,
                 Vec3D{kOrSlots[1][0] * Spacing, 0, 40 + kOrSlots[1][1] * Spacing}, 1e-3 * Spacing, "slot 1");
}

TEST_F(orders, PathOrdersSpreadTheSelectionByArcLength)
{
    const std::vector<Vec3D> Path = {{0, 0, 0}, {100, 0, 0}, {100, 0, 300}};
    // One vehicle: the middle of the 400 units.
    View.SelectedVehicles[3] = true;
    View.SubmitSelectedVehicleFormationRoute(Path, false);
    OrExpectNear(View.KrogVehicle.Target, Vec3D{100, 0, 100}, 1e-9, "middle");

    // Three: the rearmost along start-to-end gets the start, the foremost the end.
    View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
    View.SelectedVehicles[0] = View.SelectedVehicles[1] = View.SelectedVehicles[4] = true;
    View.MapVehicle.Position = Vec3D{300, 0, 400};   // foremost
    View.EscortVehicles[0].Position = Vec3D{-50, 0, -200}; // rearmost
    View.PyroVehicle.Position = Vec3D{0, 0, 50};
    View.SubmitSelectedVehicleFormationRoute(Path, false);
    OrExpectNear(View.EscortVehicles[0].Target, Vec3D{0, 0, 0}, 1e-9, "start");
    OrExpectNear(View.PyroVehicle.Target, Vec3D{100, 0, 100}, 1e-9, "half way");
    OrExpectNear(View.MapVehicle.Target, Vec3D{100, 0, 300}, 1e-9, "end");
    EXPECT_FALSE(View.KrogVehicle.WaypointQueue.size() > 0) << "unselected vehicles keep their orders";
    OrExpectNear(View.KrogVehicle.Target, Vec3D{100, 0, 100}, 1e-9, "unselected");
}

TEST_F(orders, APathWhoseEndsMeetIsAPointOrderAfterTheAircraftsPath)
{
    SpawnAir({120.0f});
    ASSERT_TRUE(SubmitAirMoveCommand(*View.AirSimulation.Units()[0], {{-500, 120, -500}}, false));
    View.SelectedVehicles[0] = View.SelectedVehicles[1] = true;
    const std::vector<Vec3D> Loop = {{0, 5, 0}, {80, 5, 0}, {80, 5, 80}, {0, 5, 0.00005}};
    View.SubmitSelectedVehicleFormationRoute(Loop, true);
    // The aircraft got the whole loop, then the end point again (dropped as a repeat).
    const std::vector<Vec3D>& Points = Air(0).Points;
    ASSERT_EQ(Points.size(), 5u);
    OrExpectNear(Points[2], Vec3D{80, 120, 0}, 0.0, "loop corner at altitude");
    // The vehicles: a point order to the end, the spiral round it.
    OrExpectNear(View.MapVehicle.Target, Vec3D{0, 0, 0.00005}, 1e-12, "point order");
    EXPECT_TRUE(View.EscortVehicles[0].bHasTarget);

    // A one-point path is the same point order.
    View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
    View.SelectedVehicles[4] = true;
    View.SubmitSelectedVehicleFormationRoute({{33, 4, 44}}, false);
    OrExpectNear(View.PyroVehicle.Target, Vec3D{33, 4, 44}, 0.0, "one point");
    View.SubmitSelectedVehicleFormationRoute({}, false);
    OrExpectNear(View.PyroVehicle.Target, Vec3D{33, 4, 44}, 0.0, "no point: nothing");
}

TEST_F(orders, OnlyTheAircraftSelectedGetsOnlyTheAirRoute)
{
    SpawnAir({120.0f, 300.0f});
    const std::uint64_t Serial = View.VehicleRouteRequestSerial;
    const std::vector<Vec3D> Path = {{0, 50, 0}, {100, 50, 0}, {100, 50, 100}};
    View.SubmitSelectedVehicleFormationRoute(Path, false);
    View.SubmitSelectedVehicleRoute({20, 0, 20}, true);
    for (const VehicleUnit* V : View.GetControllableVehicles())
        EXPECT_FALSE(V->bHasTarget);
    EXPECT_EQ(View.VehicleRouteRequestSerial, Serial) << "no plan started";
    ASSERT_EQ(Air(0).Points.size(), 4u);
    OrExpectNear(Air(0).Points[3], Vec3D{20, 120, 20}, 0.0, "appended point");
    OrExpectNear(Air(1).Points[1], Vec3D{100, 300, 0}, 0.0, "second aircraft");
}

TEST_F(orders, AStaleSelectionIsClearedAndDestroyedVehiclesTakeNoOrders)
{
    View.SelectedVehicles = {true, true};
    View.SubmitSelectedVehicleRoute({10, 0, 10}, false);
    EXPECT_EQ(View.SelectedVehicles, std::vector<bool>(5, false));
    for (const VehicleUnit* V : View.GetControllableVehicles())
        EXPECT_FALSE(V->bHasTarget);
    View.SelectedVehicles = {true};
    View.SubmitSelectedVehicleFormationRoute({{0, 0, 0}, {50, 0, 0}}, false);
    EXPECT_EQ(View.SelectedVehicles, std::vector<bool>(5, false));
    EXPECT_FALSE(View.MapVehicle.bHasTarget);

    // Destroyed and selected: no route, and no slot; the other takes the waypoint.
    View.SelectedVehicles = {true, true, false, false, false};
    View.MapVehicle.bDestroyed = true;
    View.MapVehicle.Position = Vec3D{-300, 0, 0};
    const Vec3D Waypoint{60, 0, 90};
    View.SubmitSelectedVehicleRoute(Waypoint, false);
    EXPECT_FALSE(View.MapVehicle.bHasTarget);
    OrExpectNear(View.EscortVehicles[0].Target, Waypoint, 0.0, "survivor");
    View.SubmitSelectedVehicleFormationRoute({{0, 0, 0}, {50, 0, 0}}, false);
    EXPECT_FALSE(View.MapVehicle.bHasTarget);
    OrExpectNear(View.EscortVehicles[0].Target, Vec3D{25, 0, 0}, 1e-9, "survivor on the path");
}

TEST_F(orders, TheOrderUnderAScreenPointShowsItsStatus)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    View.FrameCamera.SetViewport(0, 0, 200, 100);
    Vec3D Ground;
    ASSERT_TRUE(View.ScreenToSpringMapWorld(0.5, 0.5, Ground));

    View.bEnableSpringMapUnits = false;
    View.SelectedVehicles[0] = true;
    EXPECT_FALSE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, false)) << "units off";
    View.bEnableSpringMapUnits = true;
    EXPECT_FALSE(View.SetSpringVehicleWaypointFromScreen(1.5, 0.0, false)) << "off the viewport";
    View.SelectedVehicles[0] = false;
    EXPECT_FALSE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, false)) << "nothing selected";
    EXPECT_EQ(Host.sStatusBarText, "");

    View.SelectedVehicles[0] = true;
    ASSERT_TRUE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, false));
    EXPECT_EQ(Host.sStatusBarText, "Selected units ordered to waypoint.");
    OrExpectNear(View.MapVehicle.Target, Ground, 1e-9, "the ground under the centre");
    ASSERT_TRUE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, true));
    EXPECT_EQ(Host.sStatusBarText, "Waypoint queued for selected units.");
    EXPECT_EQ(View.MapVehicle.WaypointQueue.size(), 1u);

    // Only the aircraft selected: an order all the same.
    View.SelectedVehicles[0] = false;
    SpawnAir({150.0f});
    Host.sStatusBarText.clear();
    ASSERT_TRUE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, false));
    EXPECT_EQ(Host.sStatusBarText, "Selected units ordered to waypoint.");
    ASSERT_EQ(Air(0).Points.size(), 1u);
    OrExpectNear(Air(0).Points[0], Vec3D{Ground.X, 150, Ground.Z}, 1e-9, "aircraft at its altitude");
    // Without a host window (the widget's own rectangle then) the order still goes, silently.
    View.pParentGLWindow = nullptr;
    View.LX1 = -1.0, View.LY1 = 1.0, View.LX2 = 1.0, View.LY2 = -1.0;
    EXPECT_TRUE(View.SetSpringVehicleWaypointFromScreen(0.0, 0.0, true));
    EXPECT_EQ(Air(0).Points.size(), 1u) << "the same point again";
}

TEST_F(orders, AirOrdersKeepEachAircraftAtItsOwnAltitude)
{
    for (const float Altitude : {120.0f, 300.0f})
        View.AirSimulation.SpawnAircraft().Aircraft.TargetAltitude = Altitude;
    View.bPatrolCommandMode = View.bPatrolRoutePlaced = true;
    // Not selected: nothing changes, the patrol flags included.
    View.SubmitSelectedAirRoute({{10, 55, 10}}, false);
    View.SubmitSelectedAirPatrol({10, 55, 10}, false);
    EXPECT_TRUE(View.bPatrolCommandMode && View.bPatrolRoutePlaced);
    EXPECT_EQ(Air(0).Type, AirCommandType::None);
    View.bSelectedAirUnit = true;
    View.SubmitSelectedAirRoute({}, false);
    EXPECT_TRUE(View.bPatrolCommandMode && View.bPatrolRoutePlaced) << "an empty route";
    EXPECT_EQ(Air(0).Type, AirCommandType::None);
    View.SubmitSelectedAirRoute({{10, 55, 10}}, true);
    EXPECT_TRUE(View.bPatrolCommandMode && View.bPatrolRoutePlaced) << "an append";

    View.SubmitSelectedAirRoute({{10, 55, 10}, {200, -40, 30}}, false);
    EXPECT_FALSE(View.bPatrolCommandMode || View.bPatrolRoutePlaced);
    for (std::size_t i = 0; i < 2; ++i) {
        const double Altitude = i == 0 ? 120.0 : 300.0;
        ASSERT_EQ(Air(i).Points.size(), 2u);
        OrExpectNear(Air(i).Points[0], Vec3D{10, Altitude, 10}, 0.0, "route " + std::to_string(i));
        OrExpectNear(Air(i).Points[1], Vec3D{200, Altitude, 30}, 0.0, "route " + std::to_string(i));
    }
    View.SubmitSelectedAirPatrol({-70, 999, 40}, false);
    for (std::size_t i = 0; i < 2; ++i) {
        const double Altitude = i == 0 ? 120.0 : 300.0;
        EXPECT_EQ(Air(i).Type, AirCommandType::Patrol);
        OrExpectNear(Air(i).Points.back(), Vec3D{-70, Altitude, 40}, 0.0, "patrol " + std::to_string(i));
    }
}
