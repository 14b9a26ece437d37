#pragma once
// Boost Graph's A* over the route planner's grid, the yardstick of its tests and benchmark:
// the grid's eight-neighbour graph as an adjacency list weighted like the planner's moves,
// seen through a filter that applies the planner's drivability, corner and edge-midpoint
// rules (lazily through the planner's cache, or after VehicleRouteDriveability::FillAll).
// Test and benchmark code only.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include "viewport/glviewport_route.h"

namespace route_test {

using RouteBglGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                            boost::property<boost::edge_weight_t, double>>;
using RouteBglVertex = boost::graph_traits<RouteBglGraph>::vertex_descriptor;
using RouteBglEdge = boost::graph_traits<RouteBglGraph>::edge_descriptor;

// The full grid graph of a planner grid; the same neighbour order and move costs.
inline RouteBglGraph MakeRouteBglGraph(const VehicleRouteGrid& Grid)
{
    RouteBglGraph G(std::size_t(Grid.Count()));
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int Z = 0; Z < Grid.NZ; ++Z)
        for (int X = 0; X < Grid.NX; ++X)
            for (const auto& D : kSteps) {
                const int NX = X + D[0], NZ = Z + D[1];
                if (NX < 0 || NZ < 0 || NX >= Grid.NX || NZ >= Grid.NZ)
                    continue;
                const bool bDiagonal = D[0] != 0 && D[1] != 0;
                boost::add_edge(RouteBglVertex(Z * Grid.NX + X), RouteBglVertex(NZ * Grid.NX + NX),
                                bDiagonal ? Grid.Step * 1.41421356237 : Grid.Step, G);
            }
    return G;
}

struct RouteBglEdgeFilter
{
    const RouteBglGraph* Graph = nullptr;
    VehicleRouteDriveability* Drive = nullptr;

    bool operator()(const RouteBglEdge& E) const
    {
        const int NX = Drive->Grid().NX;
        const int A = int(boost::source(E, *Graph)), B = int(boost::target(E, *Graph));
        const int AX = A % NX, AZ = A / NX, BX = B % NX, BZ = B / NX;
        if (!Drive->Driveable(BX, BZ))
            return false;
        if (AX != BX && AZ != BZ && !(Drive->Driveable(BX, AZ) && Drive->Driveable(AX, BZ)))
            return false;
        return Drive->EdgeDriveable(AX, AZ, BX, BZ);
    }
};

using RouteBglFiltered = boost::filtered_graph<RouteBglGraph, RouteBglEdgeFilter>;

struct RouteBglHeuristic : boost::astar_heuristic<RouteBglFiltered, double>
{
    const VehicleRouteGrid* Grid = nullptr;
    Vec3D Goal;
    double operator()(RouteBglVertex V) const
    {
        const Vec3D P = Grid->PointOf(int(V));
        return std::hypot(P.X - Goal.X, P.Z - Goal.Z);
    }
};

struct RouteBglGoalReached
{
};

struct RouteBglVisitor : boost::default_astar_visitor
{
    RouteBglVertex Goal = 0;
    template <class Graph> void examine_vertex(RouteBglVertex V, const Graph&) const
    {
        if (V == Goal)
            throw RouteBglGoalReached{};
    }
};

// The planner's search contract (cells after the start, the cost) answered by Boost's A*.
inline VehicleRouteSearch SearchRouteWithBgl(const RouteBglGraph& Graph, VehicleRouteDriveability& Drive, int Start,
                                             int Goal)
{
    RouteBglFiltered Filtered(Graph, RouteBglEdgeFilter{&Graph, &Drive});
    const std::size_t Count = boost::num_vertices(Graph);
    std::vector<RouteBglVertex> Predecessor(Count);
    std::vector<double> Distance(Count, 0.0);
    RouteBglHeuristic Heuristic;
    Heuristic.Grid = &Drive.Grid();
    Heuristic.Goal = Drive.Grid().PointOf(Goal);
    RouteBglVisitor Visitor;
    Visitor.Goal = RouteBglVertex(Goal);
    const auto Index = boost::get(boost::vertex_index, Graph);
    VehicleRouteSearch Out;
    try {
        boost::astar_search(Filtered, RouteBglVertex(Start), Heuristic,
                            boost::predecessor_map(boost::make_iterator_property_map(Predecessor.begin(), Index))
                                .distance_map(boost::make_iterator_property_map(Distance.begin(), Index))
                                .visitor(Visitor));
    } catch (const RouteBglGoalReached&) {
        Out.bFound = true;
    }
    if (!Out.bFound)
        return Out;
    Out.Cost = Distance[std::size_t(Goal)];
    for (RouteBglVertex V = RouteBglVertex(Goal); int(V) != Start; V = Predecessor[V])
        Out.Cells.push_back(int(V));
    std::reverse(Out.Cells.begin(), Out.Cells.end());
    return Out;
}

// PlanVehicleRoute's search hook: User is the RouteBglGraph of the grid.
inline VehicleRouteSearch RouteBglSearchHook(VehicleRouteDriveability& Drive, int Start, int Goal, void* User)
{
    return SearchRouteWithBgl(*static_cast<const RouteBglGraph*>(User), Drive, Start, Goal);
}

} // namespace route_test
