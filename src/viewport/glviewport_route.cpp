// GLViewport's vehicle routes: the grid planner (glviewport_route.h), the route plan jobs with
// their request serial, lifetime token, queue and give-up, and the whole-group waypoint orders.
#include "viewport/glviewport_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <utility>

#include "core/core.h"
#include "core/job_system.h"
#include "platform/sdl_compat_keys.h"
#include "viewport/glviewport.h"

// ---- Planner ----

namespace {

// Turns goals on the terrain into waypoint lists and gives them to the vehicles. A group order is
// spread into one goal per vehicle and copied into a job, which plans on a worker thread, or on
// the calling thread when no job system runs. Planning snaps both ends to drivable cells, tries
// the straight drive, searches the grid only if that fails, and then drops needless corners.
// Orders that come while a plan is busy wait in a queue, and their start points are read only when
// their turn comes. Vehicles are matched to goals, flags and routes by index alone, so those lists
// must keep the order of GetControllableVehicles.
constexpr float kVpRouteRadToDeg = float(180.0 / 3.14159265358979323846);
constexpr double kVpRouteDiagonal = 1.41421356237;

// Sample offsets round a point, in units of the clearance.
constexpr double kVpRouteSamples[9][2] = {
    {0.0, 0.0},      {1.0, 0.0},     {-1.0, 0.0},    {0.0, 1.0},       {0.0, -1.0},
    {0.707, 0.707},  {-0.707, 0.707}, {0.707, -0.707}, {-0.707, -0.707},
};

// Straight moves first, then diagonals; the order decides ties between equal-cost parents.
constexpr int kVpRouteNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Height is left out: grid points carry Y = 0 while a caller's goal may not, so a 3D length would
// mix the two.
double VpRouteDistance(const Vec3D& A, const Vec3D& B)
{
    return std::hypot(B.X - A.X, B.Z - A.Z);
}

} // namespace

VehicleRouteGrid VehicleRouteGrid::For(const SpringMapLoader& Map, float MaxSlopeDeg, float VehicleRadius)
{
    VehicleRouteGrid G;
    G.Width = double(Map.MapSquaresX) * Map.SquareSize;
    G.Depth = double(Map.MapSquaresY) * Map.SquareSize;
    G.MinX = -G.Width * 0.5;
    G.MinZ = -G.Depth * 0.5;
    G.SquareSize = Map.SquareSize;
    // The step grows with the map to bound the cell count and never drops below 16. A map of 128
    // squares of size 8 is 1024 wide: max(12, 4.65, 16) gives 16, and NX becomes 64 + 1 = 65.
    G.Step = std::max({1.5 * G.SquareSize, G.Width / 220.0, G.Depth / 220.0, 16.0});
    G.NX = std::max(2, int(std::ceil(G.Width / G.Step)) + 1);
    G.NZ = std::max(2, int(std::ceil(G.Depth / G.Step)) + 1);
    // The cap of 0.35 step keeps the samples of neighbouring grid points from overlapping. With
    // step 16, a vehicle of radius 20 is tested with a clearance of 5.6, not 20.
    G.Clearance = std::min(std::max(double(VehicleRadius), 1.5 * G.SquareSize), 0.35 * G.Step);
    // Plans keep two degrees below the vehicle's limit, so a limit of 30 allows 28; limits under 3
    // all end at 1.
    G.AllowedSlopeDeg = std::max(1.0f, MaxSlopeDeg - 2.0f);
    return G;
}

Vec3D VehicleRouteGrid::Point(int X, int Z) const
{
    // The last step may be cut short by the edge. On a map 1000 wide with step 16 there are 64
    // columns, and the last would lie at 1008 from the left edge without the min.
    return Vec3D{std::min(MinX + X * Step, MinX + Width), 0.0, std::min(MinZ + Z * Step, MinZ + Depth)};
}

VehicleRouteDriveability::VehicleRouteDriveability(const SpringMapLoader& InMap, const VehicleRouteGrid& Grid)
    : Map(InMap), G(Grid), Cells(std::size_t(Grid.Count()), std::int8_t(-1))
{
}

bool VehicleRouteDriveability::PointDriveable(double X, double Z) const
{
    // Only the centre has to lie on the map; samples round a point near the edge may reach past
    // it.
    if (X < G.MinX || Z < G.MinZ || X > G.MinX + G.Width || Z > G.MinZ + G.Depth)
        return false;
    // The height probes reach half a square to each side, and at least 1, which also keeps the
    // division by H below valid.
    const float H = float(std::max(G.SquareSize * 0.5, 1.0));
    for (const auto& Offset : kVpRouteSamples) {
        const float SX = float(X + Offset[0] * G.Clearance), SZ = float(Z + Offset[1] * G.Clearance);
        const float NY = float(SnapshotTerrainNormal(Map, SX, SZ).Y);
        // Rounding can lift Y just above 1, where acos gives NaN; a NaN slope would compare as not
        // too steep and let the point through. A normal with Y = 0.866 stands for about 30
        // degrees.
        const float NormalSlope = std::acos(std::clamp(NY, -1.0f, 1.0f)) * kVpRouteRadToDeg;
        const float C = SnapshotTerrainHeight(Map, SX, SZ);
        const float M = std::max({std::fabs(C - SnapshotTerrainHeight(Map, SX - H, SZ)),
                                  std::fabs(C - SnapshotTerrainHeight(Map, SX + H, SZ)),
                                  std::fabs(C - SnapshotTerrainHeight(Map, SX, SZ - H)),
                                  std::fabs(C - SnapshotTerrainHeight(Map, SX, SZ + H))});
        // The largest rise to one of the four probes, as an angle: a rise of 3 over H = 4 is about
        // 36.9 degrees. It catches steps between neighbouring heights that the normal at the
        // sample may not show.
        const float HeightSlope = std::atan(M / H) * kVpRouteRadToDeg;
        if (std::max(NormalSlope, HeightSlope) > G.AllowedSlopeDeg)
            return false;
    }
    return true;
}

bool VehicleRouteDriveability::Driveable(int X, int Z)
{
    if (X < 0 || Z < 0 || X >= G.NX || Z >= G.NZ)
        return false;
    // Row by row, the same index as the search's node numbers. The reference lets the first query
    // store its verdict, so this method changes the object, and one instance must not be shared
    // between threads.
    std::int8_t& Cell = Cells[std::size_t(Z) * std::size_t(G.NX) + std::size_t(X)];
    if (Cell < 0) {
        const Vec3D P = G.Point(X, Z);
        Cell = PointDriveable(P.X, P.Z) ? 1 : 0;
    }
    return Cell == 1;
}

bool VehicleRouteDriveability::EdgeDriveable(int AX, int AZ, int BX, int BZ) const
{
    // Ends are not tested here; the search has already asked Driveable for both. The result is not
    // cached.
    const Vec3D A = G.Point(AX, AZ), B = G.Point(BX, BZ);
    return PointDriveable((A.X + B.X) * 0.5, (A.Z + B.Z) * 0.5);
}

bool VehicleRouteDriveability::SegmentDriveable(const Vec3D& A, const Vec3D& B) const
{
    const double Distance = VpRouteDistance(A, B);
    // With step 16 and squares of 8 the spacing is max(8, 7.2) = 8, so a segment of 100 gets 13
    // intervals and 14 points. The minimum of 1 keeps T defined when A and B coincide.
    const int Samples = std::max(1, int(std::ceil(Distance / std::max(G.SquareSize, 0.45 * G.Step))));
    for (int i = 0; i <= Samples; ++i) {
        const double T = double(i) / double(Samples);
        if (!PointDriveable(A.X + (B.X - A.X) * T, A.Z + (B.Z - A.Z) * T))
            return false;
    }
    return true;
}

int VehicleRouteDriveability::NearestDriveable(const Vec3D& P)
{
    // Rounds to the nearest grid point and clamps, so a position off the map starts from the
    // closest edge cell.
    const int CX = int(std::clamp<long long>(std::llround((P.X - G.MinX) / G.Step), 0, G.NX - 1));
    const int CZ = int(std::clamp<long long>(std::llround((P.Z - G.MinZ) / G.Step), 0, G.NZ - 1));
    // No cell is farther from the centre than max(NX, NZ) - 1 columns or rows, so these rings
    // cover the whole grid even from a corner.
    const int Rings = std::max(G.NX, G.NZ);
    for (int R = 0; R < Rings; ++R) {
        const int X0 = std::max(0, CX - R), X1 = std::min(G.NX - 1, CX + R);
        for (int Z = std::max(0, CZ - R); Z <= std::min(G.NZ - 1, CZ + R); ++Z) {
            // Rows inside the ring meet it only at its two side columns.
            const bool bEdgeRow = std::abs(Z - CZ) == R;
            // Inner rows jump from the left side to the right one. When the grid's border leaves a
            // single column, X1 - X0 is 0 and the loop would never end, hence the step of 1.
            for (int X = X0; X <= X1; X += bEdgeRow || X1 == X0 ? 1 : X1 - X0) {
                // At the border X0 or X1 may be a clipped column inside the ring, which an earlier
                // ring has already tested.
                if (!bEdgeRow && std::abs(X - CX) != R)
                    continue;
                // Rings are square, so the first hit need not be the closest by distance: a corner
                // at ring 2 lies 2.83 steps away, yet it is taken before a cell 3 steps straight
                // ahead is looked at, and also before other cells of its own ring.
                if (Driveable(X, Z))
                    return Z * G.NX + X;
            }
        }
    }
    return -1;
}

void VehicleRouteDriveability::FillAll()
{
    for (int Z = 0; Z < G.NZ; ++Z)
        for (int X = 0; X < G.NX; ++X)
            Driveable(X, Z);
}

VehicleRouteSearch SearchVehicleRouteGrid(VehicleRouteDriveability& Drive, int StartNode, int GoalNode)
{
    const VehicleRouteGrid& G = Drive.Grid();
    const int NX = G.NX, NZ = G.NZ;
    const std::size_t Count = std::size_t(G.Count());
    std::vector<double> Cost(Count, 1e30);
    std::vector<int> Parent(Count, -1);
    std::vector<std::uint8_t> Closed(Count, 0);
    using Entry = std::pair<double, int>;
    // Pairs order by cost, then by the smaller cell index. Superseded entries stay queued and
    // are skipped when popped.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> Open;
    // The estimate is the straight distance to this point. Moves cost at least their real length,
    // also the shortened ones at the map edge, so apart from rounding it never overestimates and a
    // closed cell need not be reopened.
    const Vec3D GoalPoint = G.PointOf(GoalNode);
    Cost[std::size_t(StartNode)] = 0.0;
    Open.push({0.0, StartNode});
    while (!Open.empty()) {
        const int Current = Open.top().second;
        Open.pop();
        if (Closed[std::size_t(Current)])
            continue;
        Closed[std::size_t(Current)] = 1;
        // The search ends when the goal is popped, not when it is first reached, since a cheaper
        // way to it could still be queued.
        if (Current == GoalNode)
            break;
        const int CX = Current % NX, CZ = Current / NX;
        for (const auto& D : kVpRouteNeighbours) {
            const int X = CX + D[0], Z = CZ + D[1];
            if (X < 0 || Z < 0 || X >= NX || Z >= NZ)
                continue;
            const int Next = Z * NX + X;
            // Tested before the terrain: a closed cell is skipped whatever it holds, and each
            // edge midpoint is then sampled at most once.
            if (Closed[std::size_t(Next)] || !Drive.Driveable(X, Z))
                continue;
            const bool bDiagonal = D[0] != 0 && D[1] != 0;
            // No corner cutting: going from (3,3) to (4,4) needs both (4,3) and (3,4) to be
            // drivable.
            if (bDiagonal && !(Drive.Driveable(CX + D[0], CZ) && Drive.Driveable(CX, CZ + D[1])))
                continue;
            if (!Drive.EdgeDriveable(CX, CZ, X, Z))
                continue;
            const double NewCost = Cost[std::size_t(Current)] + (bDiagonal ? G.Step * kVpRouteDiagonal : G.Step);
            // Strictly less, so the first parent found is kept on equal cost and the route is the
            // same on each run.
            if (NewCost < Cost[std::size_t(Next)]) {
                Cost[std::size_t(Next)] = NewCost;
                Parent[std::size_t(Next)] = Current;
                Open.push({NewCost + VpRouteDistance(G.Point(X, Z), GoalPoint), Next});
            }
        }
    }
    VehicleRouteSearch Out;
    // A goal that was queued is always popped sooner or later, so an unclosed goal means the queue
    // ran dry without a route.
    Out.bFound = Closed[std::size_t(GoalNode)] != 0;
    if (!Out.bFound)
        return Out;
    Out.Cost = Cost[std::size_t(GoalNode)];
    // Follows the parents back from the goal, leaving the start out; equal start and goal
    // therefore give a found result with no cells.
    for (int Node = GoalNode; Node >= 0 && Node != StartNode; Node = Parent[std::size_t(Node)])
        Out.Cells.push_back(Node);
    std::reverse(Out.Cells.begin(), Out.Cells.end());
    return Out;
}

std::vector<Vec3D> PlanVehicleRoute(VehicleRouteDriveability& Drive, const Vec3D& Start, const Vec3D& Goal,
                                    VehicleRouteSearchFn Search, void* User)
{
    const VehicleRouteGrid& G = Drive.Grid();
    // The route is tested from the snapped start cell, and that cell itself is not among the
    // waypoints returned.
    const int StartNode = Drive.NearestDriveable(Start), GoalNode = Drive.NearestDriveable(Goal);
    if (StartNode < 0 || GoalNode < 0)
        return {};
    const Vec3D RouteStart = G.PointOf(StartNode), RouteGoal = G.PointOf(GoalNode);
    if (Drive.SegmentDriveable(RouteStart, RouteGoal)) {
        // The exact goal replaces its grid point only if it can be stood on and driven to;
        // otherwise the vehicle stops at the cell next to it.
        if (Drive.PointDriveable(Goal.X, Goal.Z) && Drive.SegmentDriveable(RouteStart, Goal))
            return {Goal};
        return {RouteGoal};
    }
    const VehicleRouteSearch Found =
        Search ? Search(Drive, StartNode, GoalNode, User) : SearchVehicleRouteGrid(Drive, StartNode, GoalNode);
    if (!Found.bFound)
        return {};
    std::vector<Vec3D> Reconstructed;
    Reconstructed.reserve(Found.Cells.size() + 1);
    for (const int Cell : Found.Cells)
        Reconstructed.push_back(G.PointOf(Cell));
    // A search may report success with no cells; the route must still hold a waypoint, because
    // callers take an empty one for no route.
    if (Reconstructed.empty())
        Reconstructed.push_back(RouteGoal);
    else if (Drive.PointDriveable(Goal.X, Goal.Z) && VpRouteDistance(Reconstructed.back(), Goal) > 0.35 * G.Step)
        Reconstructed.push_back(Goal);

    // String pulling: from each kept point straight to the farthest point it can reach.
    std::vector<Vec3D> Path;
    Path.reserve(Reconstructed.size() + 1);
    Path.push_back(RouteStart);
    Path.insert(Path.end(), Reconstructed.begin(), Reconstructed.end());
    std::vector<Vec3D> Smoothed;
    for (std::size_t i = 0; i + 1 < Path.size();) {
        // The next point is the fallback without a test, so the loop always moves on. That matters
        // because the segment test can refuse a leg the search took: a diagonal of 22.6 is sampled
        // at thirds here, but only at its midpoint there.
        std::size_t Best = i + 1;
        // Tried from the far end, so the first success is the longest leg. For S, a, b, c, g,
        // where S reaches b but not c or g, and b reaches g, the result is b, g.
        for (std::size_t j = Path.size() - 1; j > i; --j)
            if (Drive.SegmentDriveable(Path[i], Path[j])) {
                Best = j;
                break;
            }
        Smoothed.push_back(Path[Best]);
        i = Best;
    }
    return Smoothed.empty() ? Reconstructed : Smoothed;
}

std::vector<Vec3D> BuildVehicleRouteFromMapSnapshot(const SpringMapLoader& Map, const Vec3D& Start, const Vec3D& Goal,
                                                    float MaxSlopeDeg, float VehicleRadius)
{
    if (!Map.bLoaded)
        return {Goal};
    // The cached verdicts depend on the slope limit and radius, so each call gets its own cache
    // and none is carried from one vehicle to the next.
    VehicleRouteDriveability Drive(Map, VehicleRouteGrid::For(Map, MaxSlopeDeg, VehicleRadius));
    return PlanVehicleRoute(Drive, Start, Goal);
}

std::vector<Vec3D> GLViewport::BuildVehicleRoute(const Vec3D& Start, const Vec3D& Goal, float MaxSlopeDeg) const
{
    // The renderer's queries are the snapshot's on its own map, so one planner serves both.
    if (!SpringMap.IsLoaded())
        return {Goal};
    // The clearance comes from MapVehicle for whichever vehicle is planned; only the slope limit
    // is the caller's. Plans at once on the calling thread.
    return BuildVehicleRouteFromMapSnapshot(SpringMap.GetMap(), Start, Goal, MaxSlopeDeg, MapVehicle.Radius);
}

// ---- Route plan jobs ----

// The inputs of one plan, copied on the main thread; Run reads nothing else, on any thread.
struct GLViewport::VehicleRoutePlanJob
{
    SpringMapLoader Map;
    // These lists and the two below run parallel, one entry per controllable vehicle, including
    // those that take no part.
    std::vector<Vec3D> Starts, Goals;
    std::vector<float> SlopeLimits;
    std::vector<bool> Active;
    bool bAppend = false;
    float RouteRadius = 0.0f;

    VehicleRoutePlan Run() const
    {
        VehicleRoutePlan Plan;
        Plan.Append = bAppend;
        Plan.Active = Active;
        Plan.Routes.resize(Active.size());
        // Inactive vehicles keep an empty route. Plan.Active tells them from active ones without a
        // route, which a replacing order stops.
        for (std::size_t i = 0; i < Active.size(); ++i)
            if (Active[i])
                Plan.Routes[i] = BuildVehicleRouteFromMapSnapshot(Map, Starts[i], Goals[i], SlopeLimits[i], RouteRadius);
        return Plan;
    }
};

namespace {

// Where a new leg starts: behind the last order when appending, else where the vehicle is.
Vec3D VpRouteStartOf(const VehicleUnit& Vehicle, bool bAppend)
{
    if (bAppend) {
        // Last queued point first, then the current target, so the new leg continues where the
        // vehicle will end up, not where it is now.
        if (!Vehicle.WaypointQueue.empty())
            return Vehicle.WaypointQueue.back();
        if (Vehicle.bHasTarget)
            return Vehicle.Target;
    }
    return Vehicle.Position;
}

// An empty route stops a replaced vehicle and leaves an appended one as it was.
void VpRouteGive(VehicleUnit& Vehicle, const std::vector<Vec3D>& Route, bool bAppend)
{
    if (Route.empty()) {
        if (!bAppend) {
            Vehicle.bHasTarget = false;
            Vehicle.WaypointQueue.clear();
            Vehicle.Velocity.X = 0.0;
            Vehicle.Velocity.Z = 0.0;
        }
        return;
    }
    // The first point replaces or joins the vehicle's orders; the rest must be queued in either
    // case, or each would replace the one before.
    if (bAppend)
        Vehicle.QueueWaypoint(Route.front());
    else
        Vehicle.SetWaypoint(Route.front());
    for (std::size_t i = 1; i < Route.size(); ++i)
        Vehicle.QueueWaypoint(Route[i]);
}

// Flags of vehicles that take the order: flagged and not destroyed.
std::vector<bool> VpRouteOrderable(const std::vector<VehicleUnit*>& Vehicles, const std::vector<bool>& Active)
{
    std::vector<bool> Out(Vehicles.size(), false);
    // Vehicles beyond the end of Active count as not flagged.
    for (std::size_t i = 0; i < Vehicles.size() && i < Active.size(); ++i)
        Out[i] = Active[i] && !Vehicles[i]->bDestroyed;
    return Out;
}

bool VpRouteAny(const std::vector<bool>& Flags)
{
    return std::find(Flags.begin(), Flags.end(), true) != Flags.end();
}

} // namespace

void GLViewport::SubmitVehicleRoutePlan(const std::vector<Vec3D>& Goals, const std::vector<bool>& Active, bool bAppend)
{
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    // The lists are matched by index, so an order of another size cannot be assigned and is
    // dropped without a message.
    if (Goals.size() != Vehicles.size() || Active.size() != Vehicles.size())
        return;
    if (!VpRouteAny(VpRouteOrderable(Vehicles, Active)))
        return;
    // A plan that will never come back must not hold this order up.
    ApplyCompletedVehicleRoutePlan();
    QueuedVehicleRoutePlan Order{Goals, Active, bAppend};
    // A replacing order waits as well; it does not cancel the plan under way.
    if (IsVehicleRoutePlanBusy()) {
        QueuedVehicleRoutePlans.push_back(std::move(Order));
        return;
    }
    StartVehicleRoutePlan(Order);
}

void GLViewport::StartVehicleRoutePlan(const QueuedVehicleRoutePlan& Order)
{
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    // The set of vehicles may have changed while the order was queued. Leaving before the pending
    // flag is set lets StartQueuedVehicleRoutePlans go on to the next order.
    if (Order.Goals.size() != Vehicles.size() || Order.Active.size() != Vehicles.size())
        return;
    // Taken now, not when the order was given: a vehicle destroyed meanwhile drops out.
    std::vector<bool> Active = VpRouteOrderable(Vehicles, Order.Active);
    if (!VpRouteAny(Active))
        return;
    auto Job = std::make_shared<VehicleRoutePlanJob>();
    Job->Starts.reserve(Vehicles.size());
    Job->SlopeLimits.reserve(Vehicles.size());
    for (const VehicleUnit* Vehicle : Vehicles) {
        Job->Starts.push_back(VpRouteStartOf(*Vehicle, Order.bAppend));
        Job->SlopeLimits.push_back(Vehicle->MaxSlopeDeg);
    }
    Job->Goals = Order.Goals;
    Job->Active = std::move(Active);
    Job->bAppend = Order.bAppend;
    Job->Map = SpringMap.GetMap();
    Job->RouteRadius = MapVehicle.Radius;

    bVehicleRoutePending = true;
    // The callback compares this number with the current one, so a raised serial makes an earlier
    // result void.
    const std::uint64_t Serial = ++VehicleRouteRequestSerial;
    const std::weak_ptr<bool> Token = VehicleRouteLifetimeToken;
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (Jobs && Jobs->IsRunning()) {
        // Kept so that ApplyCompletedVehicleRoutePlan can run the same job itself if the callback
        // does not come.
        PendingVehicleRoutePlan = Job;
        VehicleRoutePendingSinceMs = sdl_compat::SDL_GetTicks();
        const bool bQueued = Jobs->Enqueue(
            [this, Serial, Token, Job, Jobs] {
                // On the worker only the job's own copies are read; no member of the viewport is
                // touched before the main-thread callback.
                VehicleRoutePlan Plan = Job->Run();
                Jobs->EnqueueMainThread([this, Serial, Token, Plan = std::move(Plan)] {
                    // Must come before any use of this: the viewport may be gone by now, and only
                    // the token, held on its own, can tell.
                    const std::shared_ptr<bool> Alive = Token.lock();
                    if (!Alive || !*Alive)
                        return;
                    // The pending flag and the kept job are left alone here, because they may
                    // already belong to a newer plan.
                    if (VehicleRouteRequestSerial != Serial)
                        return;
                    // The flag is cleared first, since the queue starts nothing while it is set.
                    // The plan is applied before the queue goes on, since an appended order starts
                    // at the end of the waypoints given here.
                    bVehicleRoutePending = false;
                    PendingVehicleRoutePlan.reset();
                    ApplyVehicleRoutePlan(Plan);
                    StartQueuedVehicleRoutePlans();
                });
            },
            "vehicle path route");
        if (bQueued)
            return;
        // The pool stopped between the two calls.
        PendingVehicleRoutePlan.reset();
    }
    // Reached without a running job system or when the enqueue failed; the caller waits for the
    // whole plan.
    const VehicleRoutePlan Plan = Job->Run();
    bVehicleRoutePending = false;
    ApplyVehicleRoutePlan(Plan);
}

void GLViewport::StartQueuedVehicleRoutePlans()
{
    // Stops as soon as an order is under way on a worker, whose callback resumes the queue. Orders
    // that are dropped or planned at once leave the flag clear, so the loop takes the next.
    while (!bVehicleRoutePending && !QueuedVehicleRoutePlans.empty()) {
        const QueuedVehicleRoutePlan Order = std::move(QueuedVehicleRoutePlans.front());
        QueuedVehicleRoutePlans.erase(QueuedVehicleRoutePlans.begin());
        StartVehicleRoutePlan(Order);
    }
}

void GLViewport::ApplyCompletedVehicleRoutePlan()
{
    // Finished plans arrive through their job's callback; this only gives up on the others.
    if (!bVehicleRoutePending || !PendingVehicleRoutePlan)
        return;
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    const bool bStranded = !Jobs || !Jobs->IsRunning();
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // The first comparison guards the unsigned subtraction, which would wrap to a huge wait if the
    // clock read less than the stored time.
    const bool bLate = Now > VehicleRoutePendingSinceMs && Now - VehicleRoutePendingSinceMs > kVehicleRoutePlanTimeoutMs;
    if (!bStranded && !bLate)
        return;
    const std::shared_ptr<const VehicleRoutePlanJob> Job = std::move(PendingVehicleRoutePlan);
    PendingVehicleRoutePlan.reset();
    // The job's result, should it still come, is stale now.
    ++VehicleRouteRequestSerial;
    bVehicleRoutePending = false;
    if (p)
        Core::Info("(WW) GLViewport: vehicle route plan %s; planned on the main thread\n",
                   bLate ? "took more than 5 s" : "lost its job system");
    // Uses the starts copied when the plan was started, not the present positions. The worker may
    // still be in the same job; Run is const and both only read it.
    ApplyVehicleRoutePlan(Job->Run());
    StartQueuedVehicleRoutePlans();
}

void GLViewport::DiscardVehicleRoutePlans()
{
    // A job already running is not stopped; its callback finds another serial and returns.
    // Waypoints the vehicles already have stay.
    ++VehicleRouteRequestSerial;
    bVehicleRoutePending = false;
    QueuedVehicleRoutePlans.clear();
    PendingVehicleRoutePlan.reset();
}

void GLViewport::ApplyVehicleRoutePlan(const VehicleRoutePlan& Plan)
{
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    // The vehicles are fetched anew, so the shortest list bounds the loop in case their number
    // changed during planning.
    const std::size_t N = std::min({Vehicles.size(), Plan.Active.size(), Plan.Routes.size()});
    for (std::size_t i = 0; i < N; ++i)
        if (Plan.Active[i])
            VpRouteGive(*Vehicles[i], Plan.Routes[i], Plan.Append);
}

bool GLViewport::AssignVehicleRoute(VehicleUnit& Vehicle, const Vec3D& Goal, bool bAppend)
{
    // A refused vehicle keeps its orders. A false from the last line differs: without appending,
    // the vehicle has then been stopped.
    if (Vehicle.bDestroyed)
        return false;
    const std::vector<Vec3D> Route = BuildVehicleRoute(VpRouteStartOf(Vehicle, bAppend), Goal, Vehicle.MaxSlopeDeg);
    VpRouteGive(Vehicle, Route, bAppend);
    return !Route.empty();
}

// ---- Waypoint orders ----

Vec3D GLViewport::FindDriveableVehicleWaypoint(const Vec3D& Requested) const
{
    if (!SpringMap.IsLoaded())
        return Requested;
    // A lighter test than the planner's: one normal at the point, against MapVehicle's full limit.
    // A point accepted here can still be too steep for the planner, which then snaps to a cell of
    // its own.
    const auto Climbable = [this](double X, double Z) {
        const float NY = float(SpringMap.GetTerrainNormal(float(X), float(Z)).Y);
        return std::acos(std::clamp(NY, -1.0f, 1.0f)) * kVpRouteRadToDeg <= MapVehicle.MaxSlopeDeg;
    };
    if (Climbable(Requested.X, Requested.Z))
        return Requested;
    const float S = float(std::max(SpringMap.GetMap().SquareSize, 8));
    // Circles 2 S apart with a candidate every 15 degrees: with S = 8 the radii run from 16 to
    // 512. The first hit lies on the smallest circle that has one.
    for (int Ring = 1; Ring <= 32; ++Ring) {
        const float Radius = 2.0f * float(Ring) * S;
        for (int i = 0; i < 24; ++i) {
            const double Angle = i * 6.28318530718 / 24.0;
            const double X = Requested.X + std::cos(Angle) * Radius, Z = Requested.Z + std::sin(Angle) * Radius;
            if (Climbable(X, Z))
                return Vec3D{X, 0.0, Z};
        }
    }
    // Nothing climbable in reach: the point goes back unchanged, so callers cannot take the result
    // as proof of drivable ground.
    return Requested;
}

void VehicleWaypointSlot(std::size_t I, std::size_t N, double& Row, double& Col)
{
    // N must be at least 1, as N - 1 is unsigned. For N = 3 the slots are -1, 0 and 1, which gives
    // row -1 column 4, row 0 column 0 and row 0 column 1.
    const double Slot = double(I) - double(N - 1) * 0.5;
    // Adding 10 and taking off 2 rows cancel out, so this is the floor of Slot / 5, and Col stays
    // from 0 to below 5 for negative slots too.
    Row = std::floor((Slot + 10.0) / 5.0) - 2.0;
    Col = Slot - Row * 5.0;
}

namespace {

// Both orders put the vehicles on a grid five wide: column and row of slot i − (n − 1) / 2,
// rows behind the target along forward.
void VpRouteGridOrder(GLViewport& View, const Vec3D& Waypoint, bool bAppend)
{
    const Vec3D Target = View.FindDriveableVehicleWaypoint(Waypoint);
    const std::vector<VehicleUnit*> Vehicles = View.GetControllableVehicles();
    if (Vehicles.empty())
        return;
    const VehicleUnit& Lead = View.MapVehicle;
    Vec3D Forward{Target.X - Lead.Position.X, 0.0, Target.Z - Lead.Position.Z};
    const double Length = std::hypot(Forward.X, Forward.Z);
    // With the target on the lead vehicle there is no direction to normalise, so the grid faces
    // +Z.
    if (Length > 1e-5)
        Forward = Vec3D{Forward.X / Length, 0.0, Forward.Z / Length};
    else
        Forward = Vec3D{0.0, 0.0, 1.0};
    const Vec3D Right{Forward.Z, 0.0, -Forward.X};
    // A radius of 20 gives 47; from about 17.9 downwards the minimum of 42 holds.
    const double Spacing = std::max(double(Lead.Radius) * 2.35, 42.0);
    const std::size_t N = Vehicles.size();
    std::vector<Vec3D> Goals(N);
    for (std::size_t i = 0; i < N; ++i) {
        double Row = 0.0, Col = 0.0;
        VehicleWaypointSlot(i, N, Row, Col);
        // Each slot is moved to climbable ground by itself, so on steep terrain the grid can lose
        // its shape.
        Goals[i] = View.FindDriveableVehicleWaypoint(
            Vec3D{Target.X + Right.X * Col * Spacing - Forward.X * Row * Spacing, 0.0,
                  Target.Z + Right.Z * Col * Spacing - Forward.Z * Row * Spacing});
    }
    // All are flagged here; destroyed vehicles keep their slot in the grid and are sorted out when
    // the order is submitted and started.
    View.SubmitVehicleRoutePlan(Goals, std::vector<bool>(N, true), bAppend);
}

} // namespace

void GLViewport::SetVehicleWaypoint(const Vec3D& Waypoint)
{
    VpRouteGridOrder(*this, Waypoint, false);
}

void GLViewport::QueueVehicleWaypoint(const Vec3D& Waypoint)
{
    VpRouteGridOrder(*this, Waypoint, true);
}
