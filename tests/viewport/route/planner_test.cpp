// The route planner on maps built in memory: no map and a map whose heightmap has the wrong
// size, flat ground, start and goal in one cell, the grid's step, clearance and slope rules,
// a steep goal snapped in ring order, the goal kept off a nearby last cell, walled goals, the
// corner rule and the tie rules on a grid with one blocked cell, and on 50 random height
// fields the A* cost against Boost Graph's over the same graph and rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "route_bgl_astar.h"
#include "route_test_maps.h"
#include "route_view_fixture.h"
#include "viewport/glviewport_route.h"

namespace {

using route_test::MakeFlatRouteMap;
using route_test::MakeRouteMap;

constexpr float kRpSlope = 32.0f, kRpRadius = 18.0f;

void RpExpectPoint(const Vec3D& Got, const Vec3D& Want, const std::string& What)
{
    EXPECT_EQ(Got.X, Want.X) << What;
    EXPECT_EQ(Got.Y, Want.Y) << What;
    EXPECT_EQ(Got.Z, Want.Z) << What;
}

SpringMapLoader RpRidgeMap()
{
    return route_test::MakeRidgeRouteMap();
}

// The drivable cell nearest P by ring, then row, then column, found by testing every cell.
int RpNearestByBruteForce(VehicleRouteDriveability& Drive, const Vec3D& P)
{
    const VehicleRouteGrid& G = Drive.Grid();
    const int CX = int(std::clamp<long long>(std::llround((P.X - G.MinX) / G.Step), 0, G.NX - 1));
    const int CZ = int(std::clamp<long long>(std::llround((P.Z - G.MinZ) / G.Step), 0, G.NZ - 1));
    std::tuple<int, int, int> Best{1 << 30, 0, 0};
    int Found = -1;
    for (int Z = 0; Z < G.NZ; ++Z)
        for (int X = 0; X < G.NX; ++X) {
            const Vec3D Q = G.Point(X, Z);
            if (!Drive.PointDriveable(Q.X, Q.Z))
                continue;
            const std::tuple<int, int, int> Key{std::max(std::abs(X - CX), std::abs(Z - CZ)), Z, X};
            if (Key < Best)
                Best = Key, Found = Z * G.NX + X;
        }
    return Found;
}

// Each step of Cells (after Start) is a grid move the rules allow; returns the summed cost.
double RpCheckedPathCost(VehicleRouteDriveability& Drive, int Start, const std::vector<int>& Cells)
{
    const VehicleRouteGrid& G = Drive.Grid();
    double Cost = 0.0;
    int From = Start;
    for (const int To : Cells) {
        const int AX = From % G.NX, AZ = From / G.NX, BX = To % G.NX, BZ = To / G.NX;
        EXPECT_LE(std::abs(BX - AX), 1);
        EXPECT_LE(std::abs(BZ - AZ), 1);
        EXPECT_TRUE(Drive.Driveable(BX, BZ));
        EXPECT_TRUE(Drive.EdgeDriveable(AX, AZ, BX, BZ));
        const bool bDiagonal = AX != BX && AZ != BZ;
        if (bDiagonal) {
            EXPECT_TRUE(Drive.Driveable(BX, AZ)) << "corner cut at " << From << " -> " << To;
            EXPECT_TRUE(Drive.Driveable(AX, BZ)) << "corner cut at " << From << " -> " << To;
        }
        Cost += bDiagonal ? G.Step * 1.41421356237 : G.Step;
        From = To;
    }
    return Cost;
}

} // namespace

TEST(planner, WithoutAUsableMapTheGoalAlone)
{
    // The straight line meets the wall at x = -175.
    const Vec3D Start{-200, 0, -200}, Goal{-150, 7.5, 200};
    const std::vector<Vec3D> Unloaded = BuildVehicleRouteFromMapSnapshot(SpringMapLoader{}, Start, Goal, kRpSlope, kRpRadius);
    ASSERT_EQ(Unloaded.size(), 1u);
    RpExpectPoint(Unloaded[0], Goal, "no map");

    // One sample short: every height reads 0, so the wall is not there.
    SpringMapLoader Short = RpRidgeMap();
    Short.HeightMap.pop_back();
    EXPECT_EQ(SnapshotTerrainHeight(Short, 100.0f, 0.0f), 0.0f);
    EXPECT_EQ(SnapshotTerrainNormal(Short, 100.0f, 0.0f).Y, 1.0);
    const std::vector<Vec3D> Flat = BuildVehicleRouteFromMapSnapshot(Short, Start, Goal, kRpSlope, kRpRadius);
    ASSERT_EQ(Flat.size(), 1u);
    RpExpectPoint(Flat[0], Goal, "short heightmap");
    // The whole map still stands: across the wall it is a detour.
    EXPECT_GT(BuildVehicleRouteFromMapSnapshot(RpRidgeMap(), Start, Goal, kRpSlope, kRpRadius).size(), 1u);
}

TEST(planner, FlatGroundIsADirectDriveToTheGoalWithItsY)
{
    const SpringMapLoader Map = MakeFlatRouteMap();
    const struct
    {
        Vec3D Start, Goal;
    } Cases[] = {
        {{-200, 0, -200}, {210, 12.5, 190}},
        {{0, 3, 0}, {-255, -4, 255}},
        {{100, 0, -30}, {101.5, 0, -30.25}},
        {{-250, 0, 250}, {250, 99, -250}},
    };
    for (const auto& C : Cases) {
        const std::vector<Vec3D> Route = BuildVehicleRouteFromMapSnapshot(Map, C.Start, C.Goal, kRpSlope, kRpRadius);
        ASSERT_EQ(Route.size(), 1u);
        RpExpectPoint(Route[0], C.Goal, "flat");
    }
}

TEST(planner, StartAndGoalInOneCell)
{
    const SpringMapLoader Map = MakeFlatRouteMap();
    // Both round to cell (22, 22) at (96, 96).
    const std::vector<Vec3D> Inside =
        BuildVehicleRouteFromMapSnapshot(Map, {95, 0, 97}, {99.5, 4, 93}, kRpSlope, kRpRadius);
    ASSERT_EQ(Inside.size(), 1u);
    RpExpectPoint(Inside[0], Vec3D{99.5, 4, 93}, "drivable goal");
    // A goal past the map edge is not drivable: the corner cell, pulled onto the edge.
    const std::vector<Vec3D> Outside =
        BuildVehicleRouteFromMapSnapshot(Map, {254, 0, 254}, {262, 3, 262}, kRpSlope, kRpRadius);
    ASSERT_EQ(Outside.size(), 1u);
    RpExpectPoint(Outside[0], Vec3D{256, 0, 256}, "goal off the map");
}

TEST(planner, GridStepClearanceAndAllowedSlope)
{
    const struct
    {
        int SquaresX, SquaresY, SquareSize;
        float Slope, Radius;
        double Step;
        int NX, NZ;
        double Clearance;
        float Allowed;
    } Cases[] = {
        {64, 64, 8, 32.0f, 18.0f, 16.0, 33, 33, 0.35 * 16.0, 30.0f},
        {1024, 1024, 8, 32.0f, 18.0f, 8192.0 / 220.0, 221, 221, 0.35 * 8192.0 / 220.0, 30.0f},
        {1024, 1024, 8, 3.0f, 2.0f, 8192.0 / 220.0, 221, 221, 12.0, 1.0f},
        {64, 32, 16, 2.0f, 40.0f, 24.0, 44, 23, 0.35 * 24.0, 1.0f},
        {1024, 250, 8, 0.0f, 5.0f, 8192.0 / 220.0, 221, 55, 12.0, 1.0f},
        {2, 2, 1, 10.0f, 0.5f, 16.0, 2, 2, 1.5, 8.0f},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SquaresX) + "x" + std::to_string(C.SquaresY) + "x" + std::to_string(C.SquareSize));
        const VehicleRouteGrid G = VehicleRouteGrid::For(MakeRouteMap(C.SquaresX, C.SquaresY, C.SquareSize, 0, 1, nullptr),
                                                         C.Slope, C.Radius);
        EXPECT_DOUBLE_EQ(G.Step, C.Step);
        EXPECT_EQ(G.NX, C.NX);
        EXPECT_EQ(G.NZ, C.NZ);
        EXPECT_DOUBLE_EQ(G.Clearance, C.Clearance);
        EXPECT_EQ(G.AllowedSlopeDeg, C.Allowed);
        // The last point stands on the edge, never past it.
        EXPECT_EQ(G.Point(G.NX - 1, G.NZ - 1).X, G.Width * 0.5);
        EXPECT_EQ(G.Point(G.NX - 1, G.NZ - 1).Z, G.Depth * 0.5);
    }

    // A plane of 1.5 degrees: too steep with 3 degrees (1 allowed), fine with 4 (2 allowed).
    const double Rise = std::tan(1.5 * 3.14159265358979 / 180.0);
    const SpringMapLoader Tilted =
        MakeRouteMap(64, 64, 8, 0.0f, 20.0f, [Rise](double, double Z) { return (Z + 256.0) * Rise; });
    EXPECT_TRUE(BuildVehicleRouteFromMapSnapshot(Tilted, {-100, 0, -100}, {100, 0, 100}, 3.0f, kRpRadius).empty());
    EXPECT_EQ(BuildVehicleRouteFromMapSnapshot(Tilted, {-100, 0, -100}, {100, 0, 100}, 4.0f, kRpRadius).size(), 1u);
}

TEST(planner, ASteepGoalSnapsToTheNearestDrivableCellInRingOrder)
{
    // A steep mound round the goal, flat elsewhere.
    const Vec3D Goal{70, 0, 40};
    const SpringMapLoader Map = MakeRouteMap(64, 64, 8, 0.0f, 300.0f, [&](double X, double Z) {
        return 250.0 * std::max(0.0, 1.0 - std::hypot(X - Goal.X, Z - Goal.Z) / 45.0);
    });
    VehicleRouteDriveability Drive(Map, VehicleRouteGrid::For(Map, kRpSlope, kRpRadius));
    ASSERT_FALSE(Drive.PointDriveable(Goal.X, Goal.Z));
    const int Expected = RpNearestByBruteForce(Drive, Goal);
    ASSERT_GE(Expected, 0);
    EXPECT_EQ(Drive.NearestDriveable(Goal), Expected);
    const Vec3D Cell = Drive.Grid().PointOf(Expected);
    EXPECT_GT(std::hypot(Cell.X - Goal.X, Cell.Z - Goal.Z), 16.0);

    for (const Vec3D& Start : {Vec3D{-200, 0, -200}, Vec3D{200, 0, -150}, Vec3D{-100, 0, 220}}) {
        const std::vector<Vec3D> Route = BuildVehicleRouteFromMapSnapshot(Map, Start, Goal, kRpSlope, kRpRadius);
        ASSERT_FALSE(Route.empty());
        RpExpectPoint(Route.back(), Cell, "snapped goal");
        for (const Vec3D& P : Route)
            EXPECT_FALSE(P.X == Goal.X && P.Z == Goal.Z) << "the steep goal is never appended";
    }
}

TEST(planner, TheGoalIsAppendedOnlyFarFromTheLastCell)
{
    const SpringMapLoader Map = RpRidgeMap();
    const Vec3D Start{-200, 0, -150};
    // Both goals round to the cell at (96, 160); 0.35 step is 5.6.
    const struct
    {
        Vec3D Goal;
        bool bAppended;
    } Cases[] = {
        {{99, 2, 162}, false},
        {{96, 0, 165.5}, false},
        {{103, 5, 160}, true},
        {{96, -3, 153.5}, true},
    };
    for (const auto& C : Cases) {
        const std::vector<Vec3D> Route = BuildVehicleRouteFromMapSnapshot(Map, Start, C.Goal, kRpSlope, kRpRadius);
        ASSERT_GE(Route.size(), 2u) << "a detour through the gap";
        RpExpectPoint(Route.back(), C.bAppended ? C.Goal : Vec3D{96, 0, 160}, C.bAppended ? "appended" : "cell");
    }
}

TEST(planner, AGoalWalledInHasNoRoute)
{
    // Level ground inside a ring wall 24 thick round (100, 100).
    const SpringMapLoader Walled = MakeRouteMap(64, 64, 8, 0.0f, 200.0f, [](double X, double Z) {
        return std::fabs(std::hypot(X - 100.0, Z - 100.0) - 70.0) < 12.0 ? 150.0 : 0.0;
    });
    EXPECT_TRUE(BuildVehicleRouteFromMapSnapshot(Walled, {-150, 0, -150}, {100, 0, 100}, kRpSlope, kRpRadius).empty());
    // From inside, inside is reachable.
    EXPECT_EQ(BuildVehicleRouteFromMapSnapshot(Walled, {90, 0, 110}, {110, 0, 95}, kRpSlope, kRpRadius).size(), 1u);
    // No drivable cell anywhere.
    const SpringMapLoader Steep =
        MakeRouteMap(64, 64, 8, 0.0f, 600.0f, [](double X, double) { return X + 256.0; });
    EXPECT_TRUE(BuildVehicleRouteFromMapSnapshot(Steep, {0, 0, 0}, {50, 0, 50}, kRpSlope, kRpRadius).empty());
}

// A grid of 16-unit cells over squares of 2 with one blocked cell B at (1, 1): the diagonal
// past B from (1, 0) to (2, 1) is drivable, cell and midpoint, but never taken; the two
// mirrored detours round B cost the same, and the tie rules pick the one through the lower
// cell indices.
TEST(planner, DiagonalsNeverCutACornerAndTiesGoToTheLowerIndex)
{
    const SpringMapLoader Map = MakeRouteMap(128, 128, 2, 0.0f, 100.0f, [](double X, double Z) {
        return X == -112.0 && Z == -112.0 ? 100.0 : 0.0;
    });
    VehicleRouteDriveability Drive(Map, VehicleRouteGrid::For(Map, kRpSlope, 1.0f));
    const VehicleRouteGrid& G = Drive.Grid();
    ASSERT_EQ(G.NX, 17);
    ASSERT_EQ(G.Step, 16.0);
    ASSERT_FALSE(Drive.Driveable(1, 1));
    const std::pair<int, int> Free[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (const auto& [X, Z] : Free)
        ASSERT_TRUE(Drive.Driveable(X, Z)) << X << "," << Z;
    ASSERT_TRUE(Drive.EdgeDriveable(1, 0, 2, 1));
    ASSERT_TRUE(Drive.EdgeDriveable(0, 1, 1, 2));

    const VehicleRouteSearch Found = SearchVehicleRouteGrid(Drive, 0, 2 * 17 + 2);
    ASSERT_TRUE(Found.bFound);
    EXPECT_EQ(Found.Cost, 64.0);
    EXPECT_EQ(Found.Cells, (std::vector<int>{1, 2, 19, 36}));
}

TEST(planner, SearchCostsEqualBoostGraphsOnRandomFields)
{
    int Routes = 0, NoRoutes = 0, CornerCandidates = 0;
    for (std::uint32_t Seed = 1; Seed <= 50; ++Seed) {
        SCOPED_TRACE("field " + std::to_string(Seed));
        Vec3D Walled;
        const int Squares = 48 + int(Seed % 3) * 24;
        const SpringMapLoader Map = route_test::MakeRandomRouteField(Seed, Squares, 8, &Walled);
        const VehicleRouteGrid Grid = VehicleRouteGrid::For(Map, kRpSlope, kRpRadius);
        const double Half = Squares * 4.0;
        std::mt19937 Random(Seed * 7919u);
        std::uniform_real_distribution<double> Coord(-Half, Half);
        const Vec3D Start{Coord(Random), 0, Coord(Random)};
        const Vec3D Goal = Seed % 2 ? Walled : Vec3D{Coord(Random), 0, Coord(Random)};

        VehicleRouteDriveability Ours(Map, Grid), Theirs(Map, Grid);
        const int StartNode = Ours.NearestDriveable(Start), GoalNode = Ours.NearestDriveable(Goal);
        ASSERT_GE(StartNode, 0);
        ASSERT_GE(GoalNode, 0);
        const VehicleRouteSearch Mine = SearchVehicleRouteGrid(Ours, StartNode, GoalNode);
        const route_test::RouteBglGraph Graph = route_test::MakeRouteBglGraph(Grid);
        const VehicleRouteSearch Bgl = route_test::SearchRouteWithBgl(Graph, Theirs, StartNode, GoalNode);
        ASSERT_EQ(Mine.bFound, Bgl.bFound);
        (Mine.bFound ? Routes : NoRoutes) += 1;
        if (Mine.bFound) {
            EXPECT_NEAR(Mine.Cost, Bgl.Cost, 1e-6);
            EXPECT_NEAR(RpCheckedPathCost(Ours, StartNode, Mine.Cells), Mine.Cost, 1e-6);
        }
        // The planner agrees on whether a route exists, whichever engine searches.
        VehicleRouteDriveability PlanOurs(Map, Grid), PlanTheirs(Map, Grid);
        const std::vector<Vec3D> RouteOurs = PlanVehicleRoute(PlanOurs, Start, Goal);
        const std::vector<Vec3D> RouteTheirs = PlanVehicleRoute(PlanTheirs, Start, Goal, route_test::RouteBglSearchHook,
                                                                const_cast<route_test::RouteBglGraph*>(&Graph));
        ASSERT_EQ(RouteOurs.empty(), RouteTheirs.empty());
        if (!RouteOurs.empty())
            RpExpectPoint(RouteOurs.back(), RouteTheirs.back(), "route end");
        // Diagonals past a blocked corner that are drivable themselves: the rule had work.
        for (int Z = 0; Z + 1 < Grid.NZ; ++Z)
            for (int X = 0; X + 1 < Grid.NX; ++X)
                if (Ours.Driveable(X, Z) && Ours.Driveable(X + 1, Z + 1) && !Ours.Driveable(X + 1, Z) &&
                    Ours.EdgeDriveable(X, Z, X + 1, Z + 1))
                    ++CornerCandidates;
    }
    EXPECT_GE(Routes, 10);
    EXPECT_GE(NoRoutes, 3);
    EXPECT_GT(CornerCandidates, 0);
}
