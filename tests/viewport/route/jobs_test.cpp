// Route plans on the real job system and its main-thread queue: orders in quick succession
// queued and chained, a cleared map and a destroyed viewport while a plan is pending, the
// inline plan without a running pool, the give-up on a fake tick behind blocked workers and
// after the pool stopped, orders for no vehicle or only destroyed ones; applying plans as a
// table, the single-vehicle route, the drivable waypoint search and the group waypoint slots.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/job_system.h"
#include "platform/sdl_compat_keys.h"
#include "route_test_maps.h"
#include "route_view_fixture.h"
#include "viewport/glviewport.h"
#include "viewport/glviewport_route.h"

namespace {

using route_test::LoadRouteMapIntoView;
using route_test::MakeFlatRouteMap;
using route_test::MakeRidgeRouteMap;
using route_test::MakeRouteMap;

// Fake clock in milliseconds. It is a global because the tick source is a plain function pointer
// with nowhere to carry state. SetUp puts it back to 1000, and it moves only when a test adds to
// it.
std::uint64_t gJbTicks = 1000;
std::uint64_t JbFakeTicks()
{
    return gJbTicks;
}

// Target first, then the queue.
std::vector<Vec3D> JbOrders(const VehicleUnit& V)
{
    std::vector<Vec3D> Out;
    if (V.bHasTarget)
        Out.push_back(V.Target);
    // The queue is copied even when there is no target, so waypoints left behind without one still
    // show up in a comparison.
    Out.insert(Out.end(), V.WaypointQueue.begin(), V.WaypointQueue.end());
    return Out;
}

void JbExpectPoints(const std::vector<Vec3D>& Got, const std::vector<Vec3D>& Want, const std::string& What)
{
    // A size mismatch leaves this helper before the loop can index past the shorter list. It does
    // not end the calling test, which goes on with its next check.
    ASSERT_EQ(Got.size(), Want.size()) << What;
    for (std::size_t i = 0; i < Got.size(); ++i) {
        EXPECT_NEAR(Got[i].X, Want[i].X, 1e-9) << What << " point " << i;
        EXPECT_NEAR(Got[i].Y, Want[i].Y, 1e-9) << What << " point " << i;
        EXPECT_NEAR(Got[i].Z, Want[i].Z, 1e-9) << What << " point " << i;
    }
}

// Indices follow GetControllableVehicles: 0 is the map vehicle, 1 and 2 the escorts, 3 the Krog
// vehicle. They are not range-checked, so an index must be below the vehicle count.
std::vector<bool> JbOnly(const GLViewport& View, std::initializer_list<std::size_t> Indices)
{
    std::vector<bool> Flags(View.GetControllableVehicles().size(), false);
    for (const std::size_t i : Indices)
        Flags[i] = true;
    return Flags;
}

// Fixture with a real pool of two workers, a hand-driven clock and the global core pointer p aimed
// at its own Root. Results of jobs reach the viewport only when the test thread runs the
// main-thread callbacks, so between two calls of Pump the viewport's pending state cannot change
// by itself.
class jobs : public testing::Test
{
protected:
    void SetUp() override
    {
        p = &Root;
        Root.pJobSystem = &Jobs;
        ASSERT_TRUE(Jobs.Start());
        gJbTicks = 1000;
        sdl_compat::SetTickSource(&JbFakeTicks);
        const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
        // Places the vehicles 40 apart at z = -150: vehicle 0 at x = -200, vehicle 1 at -160, and
        // so on. Nothing here steps the simulation, so a test can rebuild the expected route from
        // these positions afterwards.
        for (std::size_t i = 0; i < All.size(); ++i)
            All[i]->Position = Vec3D{-200.0 + 40.0 * double(i), 0.0, -150.0};
    }
    void TearDown() override
    {
        View.Destroy();
        // The gate has to open before the pool stops: a worker still waiting in a blocker could
        // never finish. Callbacks left over are then run while Root and the job system still
        // exist, and p is cleared last.
        Open();
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }
    std::vector<Vec3D> Goals(const Vec3D& Point) const
    {
        // One goal per controllable vehicle, since a submission whose goal count does not match is
        // refused. Which of them count is decided by the flags.
        return std::vector<Vec3D>(View.GetControllableVehicles().size(), Point);
    }
    // Runs main-thread callbacks until Done; the bound only guards against a hang.
    bool Pump(const std::function<bool()>& Done)
    {
        // At least 60 s in steps of 1 ms. Callbacks run before Done is asked, so Done sees their
        // effects in the same round. Pump does not call ApplyCompletedVehicleRoutePlan; a plan
        // that lands here was applied by its callback.
        for (int i = 0; i < 60000; ++i) {
            CallbacksRun += Jobs.RunMainThreadCallbacks();
            if (Done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Done();
    }
    // Both workers wait for Open, so jobs queued meanwhile stay queued.
    void BlockWorkers()
    {
        // Each blocker holds its own copy of the shared future, so a single set_value releases
        // them together. Blockers count as completed jobs later, which is why the tests below
        // expect two more completions than they have plans.
        for (unsigned i = 0; i < Jobs.WorkerCount(); ++i)
            ASSERT_TRUE(Jobs.Enqueue([Gate = Opened] { Gate.wait(); }, "blocker"));
        // Waits until the blockers are really running, not just queued; only then is no worker
        // free to take a plan.
        ASSERT_TRUE(Pump([&] { return Jobs.GetSnapshot().ActiveJobs.size() == Jobs.WorkerCount(); }));
    }
    void Open()
    {
        // Setting a promise twice throws, and TearDown calls this again after tests that have
        // opened the gate themselves.
        if (!bOpened)
            Gate.set_value();
        bOpened = true;
    }

    Core Root;
    JobSystem Jobs{2};
    GLViewport View;
    // Must be declared before Opened, whose initialiser takes the future from it.
    std::promise<void> Gate;
    std::shared_future<void> Opened = Gate.get_future().share();
    bool bOpened = false;
    std::size_t CallbacksRun = 0;
};

} // namespace

TEST_F(jobs, TwoOrdersInQuickSuccessionAreBothAppliedInOrder)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeRidgeRouteMap()));
    VehicleUnit& Lead = View.MapVehicle;
    const Vec3D North{-150, 0, 150}, Further{-100, 0, 200};
    const std::uint64_t Serial = View.VehicleRouteRequestSerial;
    View.SubmitVehicleRoutePlan(Goals(North), JbOnly(View, {0}), false);
    EXPECT_TRUE(View.bVehicleRoutePending);
    View.SubmitVehicleRoutePlan(Goals(Further), JbOnly(View, {0}), true);
    // The first plan still counts as pending even if its worker has finished, because no callback
    // has run yet. The second order therefore goes to the queue whatever the thread timing.
    EXPECT_EQ(View.QueuedVehicleRoutePlans.size(), 1u);
    EXPECT_TRUE(View.IsVehicleRoutePlanBusy());
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy(); }));

    // The append started from the end of the first route: one straight leg on the north side.
    std::vector<Vec3D> Want = View.BuildVehicleRoute(Lead.Position, North, Lead.MaxSlopeDeg);
    // Guards the test itself: with a one-point route, an append planned from the vehicle's
    // position could look the same as one planned from the route's end.
    ASSERT_GT(Want.size(), 1u) << "the first order detours through the gap";
    Want.push_back(Further);
    JbExpectPoints(JbOrders(Lead), Want, "both orders");
    EXPECT_EQ(View.VehicleRouteRequestSerial, Serial + 2);
    const JobSnapshot Snap = Jobs.GetSnapshot();
    // No blockers in this test, so the two entries are the two plans, each run as a job of its
    // own.
    ASSERT_EQ(Snap.RecentJobs.size(), 2u);
    for (const JobInfo& Job : Snap.RecentJobs)
        EXPECT_EQ(Job.Label, "vehicle path route");
    // Other vehicles were not flagged.
    EXPECT_FALSE(View.EscortVehicles[0].bHasTarget);
}

TEST_F(jobs, ClearingTheMapWhilePendingDiscardsThePlanAndTheNextOrderRuns)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    BlockWorkers();
    View.SubmitVehicleRoutePlan(Goals({50, 0, 50}), JbOnly(View, {0}), false);
    View.SubmitVehicleRoutePlan(Goals({60, 0, 60}), JbOnly(View, {0}), true);
    ASSERT_TRUE(View.bVehicleRoutePending);
    // Clearing ends the pending state at once, although the job still sits behind the blockers and
    // will deliver a result later.
    View.ClearSpringMap();
    EXPECT_FALSE(View.IsVehicleRoutePlanBusy());
    // Taken at once; planned without a map, so straight to the goal.
    const Vec3D Next{-70, 0, 30};
    // Sent as an append on purpose: a replacing order would wipe out the points at (50, 50) or
    // (60, 60) and hide that an old plan had been applied.
    View.SubmitVehicleRoutePlan(Goals(Next), JbOnly(View, {0}), true);
    EXPECT_TRUE(View.bVehicleRoutePending);
    Open();
    // Four completions are two blockers, the stale plan and the new one; the dropped order never
    // became a job. Waiting for "not busy" alone could end while the stale job was still running.
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy() && Jobs.GetSnapshot().TotalCompleted == 4; }));
    // A job may post its callback just after Pump's last round, so the queue is drained once more
    // before the orders are compared.
    Jobs.RunMainThreadCallbacks();
    // The first plan came back stale, the queued one was dropped: the append is alone.
    JbExpectPoints(JbOrders(View.MapVehicle), {Next}, "after the clear");
}

TEST_F(jobs, DestroyingTheViewportWhilePendingLeavesTheCallbackHarmless)
{
    // On the heap, so that the viewport can be freed while its job is still queued; the fixture's
    // own View lives too long for that.
    auto Doomed = std::make_unique<GLViewport>();
    ASSERT_TRUE(LoadRouteMapIntoView(*Doomed, MakeFlatRouteMap()));
    BlockWorkers();
    std::vector<bool> Flags(Doomed->GetControllableVehicles().size(), true);
    Doomed->SubmitVehicleRoutePlan(std::vector<Vec3D>(Flags.size(), Vec3D{40, 0, 40}), Flags, false);
    Doomed->SubmitVehicleRoutePlan(std::vector<Vec3D>(Flags.size(), Vec3D{80, 0, 40}), Flags, true);
    ASSERT_TRUE(Doomed->bVehicleRoutePending);
    Doomed->Destroy();
    EXPECT_FALSE(Doomed->IsVehicleRoutePlanBusy());
    // The token must be empty before the object goes: a late callback cannot look into a freed
    // viewport to learn that it is gone.
    EXPECT_FALSE(Doomed->VehicleRouteLifetimeToken);
    Doomed.reset();
    Open();
    // Two blockers and the first plan. The second order was still in the viewport's queue and went
    // with it.
    ASSERT_TRUE(Pump([&] { return Jobs.GetSnapshot().TotalCompleted == 3; }));
    CallbacksRun += Jobs.RunMainThreadCallbacks();
    // The count includes the rounds inside BlockWorkers, so it also shows that blockers post no
    // callback.
    EXPECT_EQ(CallbacksRun, 1u) << "the plan's callback ran and found the viewport gone";
}

TEST_F(jobs, WithoutARunningJobSystemThePlanIsAppliedBeforeSubmitReturns)
{
    // Constructed but not started, and local to this test.
    JobSystem Stopped(1);
    Core Bare;
    const struct
    {
        const char* Name;
        Core* Root;
    } Cases[] = {{"no core", nullptr}, {"no job system", &Bare}, {"a pool not started", &Root}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        p = C.Root;
        // Set for each row but only reached in the last, the one where p points to Root.
        Root.pJobSystem = &Stopped;
        GLViewport Local;
        ASSERT_TRUE(LoadRouteMapIntoView(Local, MakeRidgeRouteMap()));
        Local.MapVehicle.Position = Vec3D{-200, 0, -150};
        const Vec3D Goal{-150, 0, 150};
        std::vector<bool> Flags(Local.GetControllableVehicles().size(), false);
        Flags[0] = true;
        Local.SubmitVehicleRoutePlan(std::vector<Vec3D>(Flags.size(), Goal), Flags, false);
        EXPECT_FALSE(Local.IsVehicleRoutePlanBusy());
        // A fresh viewport per row starts its serial at zero, so the absolute value can be checked
        // here.
        EXPECT_EQ(Local.VehicleRouteRequestSerial, 2u) << "the load's clear and the submission";
        JbExpectPoints(JbOrders(Local.MapVehicle),
                       Local.BuildVehicleRoute(Vec3D{-200, 0, -150}, Goal, Local.MapVehicle.MaxSlopeDeg), C.Name);
        // More than a target means the ridge was planned round; a straight line to the goal would
        // leave the queue empty.
        EXPECT_GT(Local.MapVehicle.WaypointQueue.size(), 0u);
        Local.Destroy();
    }
    // Bare and Stopped end with this function, so the globals must point back to the fixture's
    // objects before TearDown uses them.
    p = &Root;
    Root.pJobSystem = &Jobs;
    // The fixture's pool was running all the while, so a plan sent to it by mistake would be
    // counted here.
    EXPECT_EQ(Jobs.GetSnapshot().TotalQueued, 0u);
}

TEST_F(jobs, APlanHeldBehindBlockedWorkersIsGivenUpAfterFiveSeconds)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    BlockWorkers();
    const Vec3D First{40, 0, 40}, Second{80, 0, -20};
    // Both orders append, so a plan applied twice would leave First in the list twice.
    View.SubmitVehicleRoutePlan(Goals(First), JbOnly(View, {0}), true);
    View.SubmitVehicleRoutePlan(Goals(Second), JbOnly(View, {0}), true);
    const std::uint64_t Serial = View.VehicleRouteRequestSerial;
    // Submitted at 1000, looked at first at 6000 (exactly 5000 elapsed, still waiting), then at
    // 6001, which is over the limit.
    gJbTicks += 5000;
    View.ApplyCompletedVehicleRoutePlan();
    EXPECT_TRUE(View.bVehicleRoutePending) << "5 s is not more than 5 s";
    EXPECT_FALSE(View.MapVehicle.bHasTarget);
    gJbTicks += 1;
    View.ApplyCompletedVehicleRoutePlan();
    // Planned here; the queued order started on a job of its own.
    JbExpectPoints(JbOrders(View.MapVehicle), {First}, "given up");
    // No order was submitted since Serial was read: giving up the first plan and starting the
    // queued one account for the two steps. The late result then carries an outdated number.
    EXPECT_EQ(View.VehicleRouteRequestSerial, Serial + 2);
    EXPECT_TRUE(View.bVehicleRoutePending);
    EXPECT_TRUE(View.QueuedVehicleRoutePlans.empty());
    Open();
    // The fake clock stands still from here on, so the second plan cannot time out however long
    // Pump waits in real time. The four completions are two blockers, the late first plan and the
    // second.
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy() && Jobs.GetSnapshot().TotalCompleted == 4; }));
    Jobs.RunMainThreadCallbacks();
    // The late first plan is not appended a second time.
    JbExpectPoints(JbOrders(View.MapVehicle), {First, Second}, "after the late result");
}

TEST_F(jobs, APlanWhoseJobSystemStoppedIsGivenUp)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    const Vec3D Goal{40, 0, 40};
    View.SubmitVehicleRoutePlan(Goals(Goal), JbOnly(View, {0}), true);
    ASSERT_TRUE(View.bVehicleRoutePending);
    Jobs.Stop();
    // The clock has not moved, so it is the stopped pool and not the five-second limit that ends
    // the wait.
    View.ApplyCompletedVehicleRoutePlan();
    EXPECT_FALSE(View.IsVehicleRoutePlanBusy());
    JbExpectPoints(JbOrders(View.MapVehicle), {Goal}, "given up");
    // The job's callback outlives the pool's stop and can still be run, so the viewport has to
    // turn its result away.
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    JbExpectPoints(JbOrders(View.MapVehicle), {Goal}, "the late result discarded");
    // A new order waits for nothing and runs at once.
    View.SubmitVehicleRoutePlan(Goals({-40, 0, 40}), JbOnly(View, {0}), true);
    JbExpectPoints(JbOrders(View.MapVehicle), {Goal, {-40, 0, 40}}, "next order");
}

TEST_F(jobs, AnOrderForNoVehicleStartsNothing)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    const std::size_t N = View.GetControllableVehicles().size();
    // Index 3, used by the second row below: flagged, but not able to take an order.
    View.KrogVehicle.bDestroyed = true;
    const std::uint64_t Serial = View.VehicleRouteRequestSerial;
    const struct
    {
        const char* Name;
        std::vector<Vec3D> Goals;
        std::vector<bool> Active;
    } Cases[] = {
        {"no flag (only the aircraft selected)", Goals({10, 0, 10}), std::vector<bool>(N, false)},
        {"only a destroyed vehicle", Goals({10, 0, 10}), JbOnly(View, {3})},
        {"one goal short", std::vector<Vec3D>(N - 1), std::vector<bool>(N, true)},
        {"one flag too many", Goals({10, 0, 10}), std::vector<bool>(N + 1, true)},
    };
    for (const auto& C : Cases) {
        View.SubmitVehicleRoutePlan(C.Goals, C.Active, false);
        EXPECT_FALSE(View.IsVehicleRoutePlanBusy()) << C.Name;
        // An unchanged serial shows the order was refused before it was given a number, so it
        // cannot make an earlier plan stale either.
        EXPECT_EQ(View.VehicleRouteRequestSerial, Serial) << C.Name;
    }
    EXPECT_EQ(Jobs.GetSnapshot().TotalQueued, 0u);
    // Nor do they queue behind a pending plan.
    BlockWorkers();
    // A valid order first, so that the same four cases now meet a pending plan and would have to
    // be refused before the queueing step.
    View.SubmitVehicleRoutePlan(Goals({10, 0, 10}), JbOnly(View, {0}), false);
    for (const auto& C : Cases)
        View.SubmitVehicleRoutePlan(C.Goals, C.Active, false);
    EXPECT_TRUE(View.QueuedVehicleRoutePlans.empty());
}

TEST_F(jobs, DestroyedVehiclesAreNeverPlanned)
{
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeFlatRouteMap()));
    View.EscortVehicles[0].bDestroyed = true;
    // The destroyed escort sits between two live vehicles: it is skipped without the order failing
    // and without shifting its neighbours' goals.
    View.SubmitVehicleRoutePlan(Goals({30, 0, 30}), JbOnly(View, {0, 1, 2}), false);
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy(); }));
    EXPECT_TRUE(View.MapVehicle.bHasTarget);
    EXPECT_FALSE(View.EscortVehicles[0].bHasTarget);
    EXPECT_TRUE(View.EscortVehicles[1].bHasTarget);
    // Nor by the single-vehicle route.
    EXPECT_FALSE(View.AssignVehicleRoute(View.EscortVehicles[0], {60, 0, 60}, false));
    EXPECT_FALSE(View.EscortVehicles[0].bHasTarget);
}

TEST_F(jobs, PlansReplaceOrExtendOrders)
{
    const Vec3D A{1, 0, 2}, B{3, 0, 4}, Old{9, 0, 9}, Older{8, 0, 8};
    const struct
    {
        const char* Name;
        bool bHasTarget, bAppend;
        std::vector<Vec3D> Route;
        std::vector<Vec3D> Want;
        // bStopped: the horizontal velocity is zeroed. bDetourKept: the detour flag set below is
        // still there after the plan.
        bool bStopped, bDetourKept;
    } Cases[] = {
        {"replace", true, false, {A, B}, {A, B}, false, false},
        {"replace with no route stops", true, false, {}, {}, true, true},
        {"append behind the orders", true, true, {A, B}, {Old, Older, A, B}, false, true},
        {"append with no route keeps the orders", true, true, {}, {Old, Older}, false, true},
        {"append without a target", false, true, {A, B}, {A, Older, B}, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLViewport View;
        VehicleUnit& V = View.MapVehicle;
        V.bHasTarget = C.bHasTarget;
        // Set even in the row without a target, where it must be ignored: A becomes the target,
        // the leftover Older stays first in the queue and B goes behind it.
        V.Target = Old;
        V.WaypointQueue = {Older};
        // The Y part stands for a fall; stopping clears X and Z and must leave it alone.
        V.Velocity = Vec3D{3, -9.5, 4};
        V.DetourWaypoints = {Vec3D{5, 0, 5}};
        V.bHasDetourTarget = true;
        GLViewport::VehicleRoutePlan Plan;
        Plan.Append = C.bAppend;
        // Covers two vehicles only. The first escort has a route but no flag, the second lies
        // beyond the end of both lists; neither may receive an order or cause a read past the end.
        Plan.Active = {true, false};
        Plan.Routes = {C.Route, {A}};
        View.ApplyVehicleRoutePlan(Plan);
        JbExpectPoints(JbOrders(V), C.Want, C.Name);
        if (C.bStopped) {
            EXPECT_EQ(V.Velocity.X, 0.0);
            EXPECT_EQ(V.Velocity.Z, 0.0);
            EXPECT_EQ(V.Velocity.Y, -9.5);
        } else {
            EXPECT_EQ(V.Velocity.X, 3.0);
        }
        // A new target drops the detour; appending behind one leaves it.
        EXPECT_EQ(V.bHasDetourTarget, C.bDetourKept);
        // Unflagged and uncovered vehicles are untouched.
        EXPECT_FALSE(View.EscortVehicles[0].bHasTarget);
        EXPECT_FALSE(View.EscortVehicles[1].bHasTarget);
    }
}

TEST_F(jobs, AssignVehicleRoutePlansOneVehicleAtOnce)
{
    // The ridge, and level ground walled in round (100, 100).
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeRouteMap(64, 64, 8, 0.0f, 200.0f, [](double X, double Z) {
        // A ring wall 150 high, from 48 to 72 units round (150, 150). The ground inside is level,
        // so a goal there is drivable in itself but cannot be reached.
        if (std::fabs(std::hypot(X - 150.0, Z - 150.0) - 60.0) < 12.0)
            return 150.0;
        // The ridge runs along X within 16 of z = 0, with a gap where |X| is below 40.
        return std::fabs(Z) <= 16.0 && std::fabs(X) >= 40.0 ? 150.0 : 0.0;
    })));
    VehicleUnit& Escort = View.EscortVehicles[1];
    Escort.Position = Vec3D{-200, 0, -150};
    const Vec3D North{-150, 0, 150};
    ASSERT_TRUE(View.AssignVehicleRoute(Escort, North, false));
    // The escort has not moved, so planning again from the same place must give the same route.
    const std::vector<Vec3D> Route = View.BuildVehicleRoute(Escort.Position, North, Escort.MaxSlopeDeg);
    JbExpectPoints(JbOrders(Escort), Route, "replace");
    // Appended from the route's end.
    ASSERT_TRUE(View.AssignVehicleRoute(Escort, {-100, 0, 200}, true));
    EXPECT_EQ(JbOrders(Escort).size(), Route.size() + 1);
    EXPECT_FALSE(View.IsVehicleRoutePlanBusy());
    // No route: kept on append, stopped on replace.
    EXPECT_FALSE(View.AssignVehicleRoute(Escort, {150, 0, 150}, true));
    // The failed append returns false, as the failed replace below does, but only the replace
    // takes the old orders away.
    EXPECT_EQ(JbOrders(Escort).size(), Route.size() + 1);
    EXPECT_FALSE(View.AssignVehicleRoute(Escort, {150, 0, 150}, false));
    EXPECT_TRUE(JbOrders(Escort).empty());
    EXPECT_EQ(Jobs.GetSnapshot().TotalQueued, 0u);
}

TEST_F(jobs, FindDriveableWaypointSearchesRingsFromPlusXTowardsPlusZ)
{
    // Squares of 2 (rings still 16 apart): a steep disc of radius 40 round the request and a
    // steep blob over the ring-3 points at 0 and 15 degrees.
    const Vec3D Requested{10, 7, 20};
    const auto Steep = [&](double X, double Z) {
        const double DX = X - Requested.X, DZ = Z - Requested.Z;
        // Rings 1 and 2, at 16 and 32, fall inside this disc, whose ground rises 3 per unit of X.
        // Ring 3, at 48, is the first outside it.
        if (std::hypot(DX, DZ) < 40.0)
            return 150.0 + 3.0 * DX;
        // Ring points are 15 degrees apart. At 0 degrees the offset (48, 0) is 6.3 from the blob's
        // centre, at 15 degrees (46.4, 12.4) is 7.4, both inside its 10. At 30 degrees (41.6, 24)
        // is 19.9 away and free. The point at -15 degrees is free too, so a search turning towards
        // -Z would give another answer.
        return std::hypot(DX - 50.0, DZ - 6.0) < 10.0 ? 150.0 + 3.0 * (DX - 50.0) : 0.0;
    };
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeRouteMap(256, 256, 2, 0.0f, 400.0f, Steep)));
    // Two steps of 15 degrees, so the expected point is about (51.6, 44).
    const double Angle = 2 * 6.28318530718 / 24.0;
    const Vec3D Found = View.FindDriveableVehicleWaypoint(Requested);
    EXPECT_NEAR(Found.X, Requested.X + std::cos(Angle) * 48.0, 1e-9);
    // A ring point takes the height of the ground, not the 7 of the request.
    EXPECT_EQ(Found.Y, 0.0);
    EXPECT_NEAR(Found.Z, Requested.Z + std::sin(Angle) * 48.0, 1e-9);

    // A drivable request comes back as it is, Y included.
    const Vec3D Level{-200, 33, -200};
    const Vec3D Same = View.FindDriveableVehicleWaypoint(Level);
    EXPECT_EQ(Same.X, Level.X);
    EXPECT_EQ(Same.Y, Level.Y);
    EXPECT_EQ(Same.Z, Level.Z);

    // Nothing within 32 rings of 16 (2 × 8 on maps of finer squares), all on the map: the
    // request.
    ASSERT_TRUE(LoadRouteMapIntoView(View, MakeRouteMap(600, 600, 2, 0.0f, 2500.0f, [](double X, double) {
                                         // A slope of 2 everywhere. The search reaches 512 from x
                                         // = 10, up to 522 on a map that ends at 600, so
                                         // candidates fail for steepness and not for lying
                                         // outside.
                                         return 2.0 * (X + 600.0);
                                     })));
    const Vec3D Unchanged = View.FindDriveableVehicleWaypoint(Requested);
    EXPECT_EQ(Unchanged.X, Requested.X);
    EXPECT_EQ(Unchanged.Y, Requested.Y);
    EXPECT_EQ(Unchanged.Z, Requested.Z);
    View.ClearSpringMap();
    EXPECT_EQ(View.FindDriveableVehicleWaypoint(Requested).Y, Requested.Y);
}

TEST_F(jobs, TheWaypointSlotsAreNotCentredOnTheTarget)
{
    // Indexed by vehicle count less one; pairs are row, column. Each entry is i - (N - 1) / 2 laid
    // out in rows of five, with negative values wrapping into row -1. For N = 4 and i = 0 that is
    // -1.5, hence row -1, column 3.5.
    const std::vector<std::vector<std::pair<double, double>>> Table = {
        {{0, 0}},
        {{-1, 4.5}, {0, 0.5}},
        {{-1, 4}, {0, 0}, {0, 1}},
        {{-1, 3.5}, {-1, 4.5}, {0, 0.5}, {0, 1.5}},
        {{-1, 3}, {-1, 4}, {0, 0}, {0, 1}, {0, 2}},
    };
    for (std::size_t N = 1; N <= Table.size(); ++N)
        for (std::size_t i = 0; i < N; ++i) {
            // 9 appears nowhere in the table, so an output left unwritten fails the comparison.
            double Row = 9, Col = 9;
            VehicleWaypointSlot(i, N, Row, Col);
            EXPECT_EQ(Row, Table[N - 1][i].first) << N << " vehicles, slot " << i;
            EXPECT_EQ(Col, Table[N - 1][i].second) << N << " vehicles, slot " << i;
        }
}

TEST_F(jobs, SetAndQueueWaypointOrderEveryVehicleToItsSlot)
{
    // Standing on the target: forward is +Z, right +X.
    const Vec3D Target{10, 0, 20};
    View.MapVehicle.Position = Target;
    View.RaiderVehicles.resize(2);
    // Fetched after the resize, which may move the raiders and adds two of them to the list.
    const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
    ASSERT_EQ(All.size(), 7u);
    // The floor of 42 applies to radii below about 17.9.
    const double Spacing = std::max(View.MapVehicle.Radius * 2.35, 42.0);
    View.SetVehicleWaypoint(Target);
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy(); }));
    std::vector<Vec3D> Slots;
    for (std::size_t i = 0; i < All.size(); ++i) {
        double Row = 0, Col = 0;
        VehicleWaypointSlot(i, All.size(), Row, Col);
        // Row counts backwards from the target, so the minus sign puts row -1 ahead of it. Without
        // a map each route is a single point, and the slot itself is the whole order.
        Slots.push_back(Vec3D{Target.X + Col * Spacing, 0.0, Target.Z - Row * Spacing});
        JbExpectPoints(JbOrders(*All[i]), {Slots.back()}, "set, vehicle " + std::to_string(i));
    }
    // Seven vehicles: slot −3 is a row ahead at column 2, slot 0 on the target.
    EXPECT_NEAR(Slots[0].X, Target.X + 2 * Spacing, 1e-9);
    EXPECT_NEAR(Slots[0].Z, Target.Z + Spacing, 1e-9);
    EXPECT_NEAR(Slots[3].X, Target.X, 1e-9);

    // Queued behind: the same layout round the new target, facing from the map vehicle.
    View.MapVehicle.Position = Vec3D{10, 0, -100};
    const Vec3D Next{10, 0, 300};
    View.QueueVehicleWaypoint(Next);
    ASSERT_TRUE(Pump([&] { return !View.IsVehicleRoutePlanBusy(); }));
    for (std::size_t i = 0; i < All.size(); ++i) {
        double Row = 0, Col = 0;
        VehicleWaypointSlot(i, All.size(), Row, Col);
        // The vehicles have not driven, so the first slot is still the target and the new one
        // stands behind it.
        JbExpectPoints(JbOrders(*All[i]), {Slots[i], Vec3D{Next.X + Col * Spacing, 0.0, Next.Z - Row * Spacing}},
                       "queue, vehicle " + std::to_string(i));
    }
}
