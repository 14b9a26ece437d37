// Move and patrol orders: repeats dropped, appends and replacements, orbits from one-point
// patrols, the start of a patrol, and refusals that change nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/airsim.h"

namespace {

std::vector<double> OrdersXs(const std::vector<Vec3D>& Points)
{
    std::vector<double> Out;
    for (const Vec3D& P : Points)
        Out.push_back(P.X);
    return Out;
}

TEST(orders, MoveDropsRepeatsAndReplaces)
{
    AirUnit Unit;
    EXPECT_FALSE(SubmitAirMoveCommand(Unit, {}, false));
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::None);
    EXPECT_FALSE(Unit.bHasActiveOrder);

    // All within 1.0 of the first (Y ignored): a one-point order.
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{10, 0, 10}, {10.5, 50, 10.5}, {10.7, -9, 10}}, false));
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::Move);
    EXPECT_EQ(OrdersXs(Unit.ActiveCommand.Points), (std::vector<double>{10}));
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::FollowPath);
    EXPECT_TRUE(Unit.bHasActiveOrder);

    // Only consecutive repeats go; a point may come back later.
    Unit.Aircraft.OrbitCenter = {5, 5, 5};
    Unit.Aircraft.CurrentWaypointIndex = 3;
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{0, 0, 0}, {0.9, 0, 0}, {20, 0, 0}, {0, 0, 0}}, false));
    EXPECT_EQ(OrdersXs(Unit.ActiveCommand.Points), (std::vector<double>{0, 20, 0}));
    EXPECT_EQ(OrdersXs(Unit.Flight.Navigator.Path()), (std::vector<double>{0, 20, 0}));
    EXPECT_FALSE(Unit.Flight.Navigator.IsLooping());
    EXPECT_EQ(Unit.Aircraft.CurrentWaypointIndex, 0u);
    EXPECT_EQ(Unit.Aircraft.OrbitCenter.X, 0);
    EXPECT_EQ(Unit.ActiveOrderDestination.X, 0);
}

TEST(orders, QueuedMovesExtendTheOrderAndTheNavigatorWithoutRepeats)
{
    AirUnit Unit;
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{0, 0, 0}, {100, 0, 0}}, false));
    // The navigator finished the path: its index stays, so the new points resume it.
    Unit.Flight.Navigator.Index = 2;
    // The navigator's last point gained a neighbour the command lacks.
    Unit.Flight.Navigator.AppendPoint({200, 0, 0});
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{200.5, 0, 0}, {300, 0, 0}}, true));
    EXPECT_EQ(OrdersXs(Unit.ActiveCommand.Points), (std::vector<double>{0, 100, 200.5, 300}));
    EXPECT_EQ(OrdersXs(Unit.Flight.Navigator.Path()), (std::vector<double>{0, 100, 200, 300}));
    EXPECT_EQ(Unit.Flight.Navigator.Index, 2u);
    EXPECT_EQ(Unit.ActiveOrderDestination.X, 300);
    // A finished move turns Idle but keeps its order, so a later queued move still appends.
    Unit.Aircraft.MovementMode = AirMovementMode::Idle;
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{400, 0, 0}}, true));
    EXPECT_EQ(Unit.ActiveCommand.Points.size(), 5u);
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::FollowPath);
}

TEST(orders, PatrolsStartLoopAndOrbit)
{
    // At the aircraft's own position: an orbit around it at the patrol point's altitude.
    AirUnit Unit;
    Unit.Aircraft.Position = {50, 8, -20};
    ASSERT_TRUE(SubmitAirPatrolCommand(Unit, {50.5, 90, -20}, false, 1.0f));
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Orbit);
    EXPECT_EQ(Unit.Aircraft.OrbitCenter.X, 50);
    EXPECT_EQ(Unit.Aircraft.OrbitCenter.Y, 90);
    EXPECT_TRUE(Unit.Flight.Navigator.IsLooping());
    // Extending the orbit: a two-point patrol; the centre stays where it was.
    ASSERT_TRUE(SubmitAirPatrolCommand(Unit, {150, 90, -20}, true, 1.0f));
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Patrol);
    EXPECT_EQ(Unit.Aircraft.OrbitCenter.X, 50);
    EXPECT_EQ(OrdersXs(Unit.Flight.Navigator.Path()), (std::vector<double>{50, 150}));
    EXPECT_EQ(Unit.ActiveOrderDestination.X, 150);
    // A queued point repeating the last one is refused and changes nothing.
    Unit.Aircraft.MovementMode = AirMovementMode::Idle;
    EXPECT_FALSE(SubmitAirPatrolCommand(Unit, {150.4, 0, -20.4}, true, 1.0f));
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Idle);
    EXPECT_EQ(Unit.ActiveCommand.Points.size(), 2u);
    // A negative tolerance counts as 0: a point 0.4 away is a new one.
    EXPECT_TRUE(SubmitAirPatrolCommand(Unit, {150.4, 0, -20}, true, -5.0f));
    EXPECT_EQ(Unit.ActiveCommand.Points.size(), 3u);
}

TEST(orders, PatrolAfterAMoveStartsAtTheMovesEndAndTypesReplaceEachOther)
{
    AirUnit Unit;
    Unit.Aircraft.Position = {-500, 8, -500};
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{0, 8, 0}, {100, 8, 0}}, false));
    // Queued onto a move, a patrol does not append: it starts a circuit at the move's end.
    ASSERT_TRUE(SubmitAirPatrolCommand(Unit, {100, 8, 100}, true, 1.0f));
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::Patrol);
    EXPECT_EQ(OrdersXs(Unit.ActiveCommand.Points), (std::vector<double>{100, 100}));
    EXPECT_EQ(Unit.ActiveCommand.Points[1].Z, 100);
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Patrol);
    EXPECT_EQ(Unit.Aircraft.CurrentWaypointIndex, 0u);
    // A queued move while a patrol runs replaces it.
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{7, 8, 7}}, true));
    EXPECT_EQ(Unit.ActiveCommand.Type, AirCommandType::Move);
    EXPECT_EQ(OrdersXs(Unit.ActiveCommand.Points), (std::vector<double>{7}));
    EXPECT_FALSE(Unit.Flight.Navigator.IsLooping());
}

} // namespace
