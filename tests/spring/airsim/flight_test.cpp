// The flight model: the frame's sub-steps, the navigator and the path follower, turn rates,
// speed limits, orbits, the attitude against GLM's quaternions, a steady turn's radius, an
// orbit that settles on its circle, and a property test over random orders and frame times.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "spring/airsim.h"

namespace {

// Checks the flight model from its single parts up to whole simulated flights. The smaller tests
// call the sub-step splitter, the navigator, the turn rate or the steering directly and compare
// with hand-computed values. The larger ones give a unit an order, run AirSimSystem::Update for
// many frames and read the aircraft's state back. Each test builds its own objects, so the tests
// share no state. The helpers measure distance on the ground plane, fit a circle to a turn and
// check that a vector is finite.
double FlightHorizontal(const Vec3D& A, const Vec3D& B)
{
    return std::hypot(A.X - B.X, A.Z - B.Z);
}

TEST(flight, FramesSplitIntoSixtiethsAndTheRemainder)
{
    struct Case
    {
        float Frame;
        int FullSteps;
        float Last; // the step after the full ones; 0 for none
        float LastTolerance;
    };
    // The 0.02 frame yields one sixtieth and then about 0.0033. Zero, negative and NaN frames must
    // yield no step at all, so a bad frame time never reaches the integration.
    const Case Cases[] = {
        {1.0f, 15, 1e-8f, 1e-7f},   // clamped to 0.25 s: 15 steps and the rounding step
        {0.25f, 15, 1e-8f, 1e-7f},
        {0.02f, 1, 0.02f - 1.0f / 60.0f, 1e-6f},
        {1.0f / 60.0f, 1, 0.0f, 0.0f}, // one step, the remainder being exactly a sixtieth
        {0.005f, 0, 0.005f, 0.0f},
        {0.0f, 0, 0.0f, 0.0f},
        {-1.0f, 0, 0.0f, 0.0f},
        {std::nanf(""), 0, 0.0f, 0.0f},
    };
    for (const Case& C : Cases) {
        std::vector<float> Steps;
        AirSimSystem::ForEachSubStep(C.Frame, [&](float Step) { Steps.push_back(Step); });
        int Full = 0;
        // The exact float comparison is deliberate: a step counts as full only if it is the
        // constant itself, so the loop stops at the first shorter one.
        while (Full < int(Steps.size()) && Steps[size_t(Full)] == AirSimSystem::kSubStepSeconds)
            ++Full;
        EXPECT_EQ(Full, C.FullSteps) << C.Frame;
        if (C.Last > 0.0f) {
            ASSERT_EQ(Steps.size(), size_t(Full) + 1) << C.Frame;
            EXPECT_NEAR(Steps.back(), C.Last, C.LastTolerance) << C.Frame;
            // A remainder step must be positive even where the tolerance around the expected
            // length would admit zero, as it does for the 0.25 s frame.
            EXPECT_GT(Steps.back(), 0.0f);
        } else {
            EXPECT_EQ(Steps.size(), size_t(Full)) << C.Frame;
        }
    }
}

TEST(flight, IdleUnitsAndEmptyFramesStayPut)
{
    AirSimSystem Sim;
    AirUnit& Unit = Sim.SpawnAircraft();
    Unit.Aircraft.Position = {10, 20, 30};
    // The nonzero velocity gives the check its force: without an order the update must not carry
    // the aircraft along it.
    Unit.Aircraft.Velocity = {5, 1, 5};
    Sim.Update(0.1f);
    EXPECT_EQ(Unit.Aircraft.Position.X, 10);
    EXPECT_EQ(Unit.Aircraft.Position.Z, 30);
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{100, 8, 30}}, false));
    // Even with an order in place, a negative and a zero frame leave the aircraft where it is;
    // only the 0.1 s frame that follows moves it.
    Sim.Update(-0.5f);
    Sim.Update(0.0f);
    EXPECT_EQ(Unit.Aircraft.Position.X, 10);
    Sim.Update(0.1f);
    // The target lies along +X at the same Z, yet Z is what changes: a new aircraft heads along +Z
    // and has to fly an arc towards the target.
    EXPECT_NE(Unit.Aircraft.Position.Z, 30);
}

TEST(flight, NavigatorTargetsAndAcceptance)
{
    WaypointNavigator Nav;
    EXPECT_EQ(Nav.CurrentTarget(), nullptr);
    EXPECT_EQ(Nav.NextTarget(), nullptr);
    // 99 is a marker value: on an empty path the call returns false and must leave the output
    // index alone.
    size_t Index = 99;
    EXPECT_FALSE(Nav.AdvanceIfReached({}, {}, 7, 0, Index));
    EXPECT_EQ(Index, 99u);
    Nav.SetPath({{0, 0, 10}}, false);
    ASSERT_NE(Nav.CurrentTarget(), nullptr);
    EXPECT_EQ(Nav.NextTarget(), nullptr) << "a one-point path has no next target";
    // Outside the acceptance distance and flying towards it: not reached.
    EXPECT_FALSE(Nav.AdvanceIfReached({0, 0, 0}, {0, 0, 5}, 7, 0, Index));
    // With a target present the index is written even when nothing was reached, so the marker
    // gives way to 0.
    EXPECT_EQ(Index, 0u);
    // A turn radius larger than the acceptance radius widens it.
    EXPECT_TRUE(Nav.AdvanceIfReached({0, 0, 0}, {0, 0, 5}, 7, 10.5f, Index));
    // On a path that does not loop, reaching the last point moves the index to the path's size,
    // and that is the state without a target.
    EXPECT_EQ(Index, 1u);
    EXPECT_FALSE(Nav.HasTarget());
    // Behind the travel: passed, however far.
    Nav.SetPath({{0, 0, -500}, {0, 0, 100}}, true);
    EXPECT_TRUE(Nav.AdvanceIfReached({0, 0, 0}, {0, 0, 5}, 7, 0, Index));
    EXPECT_EQ(Index, 1u);
    EXPECT_EQ(Nav.NextTarget(), &Nav.Path()[0]) << "a looping path wraps";
    // The aircraft stands exactly on point 1, so distance alone reaches it, and the index wraps
    // from 1 to 0.
    EXPECT_TRUE(Nav.AdvanceIfReached({0, 0, 100}, {0, 0, 5}, 7, 0, Index));
    EXPECT_EQ(Index, 0u);
    // Too slow to have passed anything.
    EXPECT_FALSE(Nav.AdvanceIfReached({0, 0, 0}, {0, 0, 0.05}, 7, 0, Index));
}

TEST(flight, APointBehindTheTravelIsSkipped)
{
    AirSimSystem Sim;
    AirUnit& Unit = Sim.SpawnAircraft();
    Unit.Aircraft.Position = {0, 8, 0};
    // The passed-point check looks at the velocity, so it is set by hand; an aircraft at rest
    // would have no travel for the first point to lie behind.
    Unit.Aircraft.Velocity = {0, 0, 12};
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{0, 8, -200}, {0, 8, 300}}, false));
    Sim.Update(1.0f / 60.0f);
    // A single sub-step is enough to drop the first point, 200 behind, although it is far outside
    // any acceptance distance here.
    EXPECT_EQ(Unit.Aircraft.CurrentWaypointIndex, 1u);
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::FollowPath);
}

TEST(flight, OnePointPathEndsIdleWithinTheAcceptanceDistance)
{
    AirSimSystem Sim;
    AirUnit& Unit = Sim.SpawnAircraft();
    Unit.Aircraft.Position = {0, 8, 0};
    const Vec3D Goal{0, 8, 150};
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {Goal}, false));
    double Closest = 1e9;
    // The loop ends as soon as the unit turns Idle; 600 frames of 0.05 s cap the flight at 30 s
    // should it never arrive.
    for (int i = 0; i < 600 && Unit.Aircraft.MovementMode != AirMovementMode::Idle; ++i) {
        Sim.Update(0.05f);
        Closest = std::min(Closest, FlightHorizontal(Unit.Aircraft.Position, Goal));
    }
    EXPECT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Idle);
    // The bound is the acceptance radius of 7 with half a unit of slack.
    EXPECT_LE(Closest, 7.5);
    EXPECT_EQ(Unit.Aircraft.CurrentWaypointIndex, 1u);
}

TEST(flight, TurnRateFollowsTheLateralAcceleration)
{
    struct Case
    {
        float Speed, MaxLateral, RefSpeed;
        double Want;
    };
    const double Deg = 57.2957763671875;
    // With a lateral limit the rate is acceleration over speed in radians: 30 / 15 = 2 rad/s,
    // about 114.6 deg/s. Without one it is 95 deg/s scaled by reference speed over speed, where a
    // reference of 0 gives the same result as 60. Speed 4 is raised to 8 first, giving 712.5.
    const Case Cases[] = {
        {12, 0, 0, 475.0},       // 95 deg/s at 60, five times faster at a fifth of the speed
        {60, 0, 0, 95.0},
        {4, 0, 0, 95.0 * 60 / 8}, // below MinSpeed: counted at MinSpeed
        {30, 30, 0, 30.0 / 30 * Deg},
        {15, 30, 0, 30.0 / 15 * Deg},
        {30, 0, 30, 95.0},       // at the reference speed the authored rate applies
    };
    for (const Case& C : Cases) {
        AircraftComponent A;
        A.Speed = C.Speed;
        A.MaxLateralAcceleration = C.MaxLateral;
        A.TurnAuthorityReferenceSpeed = C.RefSpeed;
        EXPECT_NEAR(EffectiveTurnRateDegPerSecond(A), C.Want, C.Want * 1e-4) << C.Speed << " " << C.MaxLateral;
    }
}

TEST(flight, DesiredSpeedIsFlownWithinTheLimits)
{
    struct Case
    {
        float Desired, Min, Max, Want;
    };
    // The last case sets the minimum, 50, above the maximum, 40: the maximum wins.
    for (const Case& C : {Case{200, 8, 60, 60}, {2, 8, 60, 8}, {30, 8, 60, 30}, {30, 50, 40, 40}}) {
        AirSimSystem Sim;
        AirUnit& Unit = Sim.SpawnAircraft();
        Unit.Aircraft.DesiredSpeed = C.Desired;
        Unit.Aircraft.MinSpeed = C.Min;
        Unit.Aircraft.MaxSpeed = C.Max;
        ASSERT_TRUE(SubmitAirPatrolCommand(Unit, {0, 8, 0}, false, 1.0f));
        // Forty frames of 0.25 s give the speed 10 s to settle, since it is compared with the
        // wanted value to within 1e-3.
        for (int i = 0; i < 40; ++i)
            Sim.Update(0.25f);
        EXPECT_NEAR(Unit.Aircraft.Speed, C.Want, 1e-3) << C.Desired;
    }
}

TEST(flight, OrbitFromTheCentreTakesItsDirectionFromTheHeading)
{
    // Within 0.1 of the centre, heading +Z: the radial direction is the heading turned a
    // quarter, (1, 0). Counter-clockwise the aim lies along the heading, clockwise against it,
    // each with the full sideways correction 0.85 x OrbitRadius: aims (93.5, +20) and (93.5, -20).
    Vec3D Smoothed[2];
    for (int Clockwise = 0; Clockwise < 2; ++Clockwise) {
        AircraftComponent A;
        A.MovementMode = AirMovementMode::Orbit;
        A.OrbitClockwise = Clockwise != 0;
        A.Position = {0, 8, 0};
        A.OrbitCenter = {0.05, 8, 0};
        FlightController Flight;
        // One sub-step only, so the smoothed direction still shows a single blend from the initial
        // heading and can be computed by hand below.
        Flight.Update(A, 1.0f / 60.0f);
        EXPECT_EQ(A.MovementMode, AirMovementMode::Orbit);
        EXPECT_GT(A.Forward.X, 0.0) << "turns towards the radial side";
        Smoothed[Clockwise] = Flight.SmoothedSteeringDirection;
    }
    // alpha = 1 - exp(-7 / 60) of the requested direction mixed into the heading.
    const double Alpha = 1.0 - std::exp(-7.0 / 60.0);
    // The aircraft starts 0.05 from the centre, so the radius error is 110 - 0.05 and the sideways
    // part of the aim about 93.46; with 20 along the heading the aim is about 95.57 long.
    const double Len = std::hypot(0.85 * (110 - 0.05), 20.0);
    for (int Clockwise = 0; Clockwise < 2; ++Clockwise) {
        // The heading (0, 1) adds 1 - alpha to Z alone, and the aim's unit vector adds alpha of
        // itself. With alpha about 0.110, X is about 0.108 and Z about 0.913 counter-clockwise or
        // 0.867 clockwise, before both are normalised.
        const double X = Alpha * 0.85 * (110 - 0.05) / Len, Z = (1 - Alpha) + Alpha * (Clockwise ? -20 : 20) / Len;
        EXPECT_NEAR(Smoothed[Clockwise].X, X / std::hypot(X, Z), 1e-5) << Clockwise;
        EXPECT_NEAR(Smoothed[Clockwise].Z, Z / std::hypot(X, Z), 1e-5) << Clockwise;
    }
}

TEST(flight, OrientationIsYawThenPitchThenBankAsGlmComposesThem)
{
    for (double Yaw = -180; Yaw <= 180; Yaw += 45)
        for (double Pitch = -60; Pitch <= 60; Pitch += 30)
            for (double Bank = -42; Bank <= 42; Bank += 21) {
                const Quat Q = AircraftOrientation(Yaw, Pitch, Bank);
                // A quaternion product applies its rightmost factor first, so the bank about Z
                // acts in the aircraft's own frame, then the pitch about X, then the yaw about Y.
                const glm::dquat G = glm::angleAxis(glm::radians(Yaw), glm::dvec3(0, 1, 0)) *
                                     glm::angleAxis(glm::radians(Pitch), glm::dvec3(1, 0, 0)) *
                                     glm::angleAxis(glm::radians(Bank), glm::dvec3(0, 0, 1));
                // The components are compared directly, so the sign must agree as well: q and -q
                // are the same rotation, but -q would fail here.
                EXPECT_NEAR(Q.w, G.w, 1e-6) << Yaw << " " << Pitch << " " << Bank;
                EXPECT_NEAR(Q.x, G.x, 1e-6) << Yaw << " " << Pitch << " " << Bank;
                EXPECT_NEAR(Q.y, G.y, 1e-6) << Yaw << " " << Pitch << " " << Bank;
                EXPECT_NEAR(Q.z, G.z, 1e-6) << Yaw << " " << Pitch << " " << Bank;
            }
    // The steering writes the same attitude: level flight along +X is a yaw of 90 degrees.
    AircraftComponent A;
    A.Forward = {1, 0, 0};
    A.Position = {0, 8, 0};
    A.YawSmoothing = 0;
    A.PitchSmoothing = 0;
    A.BankSmoothing = 0;
    // The target is straight ahead at the aircraft's own height, so there is no turn or climb to
    // fly and one step is enough to read the attitude.
    SteeringBehaviour().Update(A, {100, 8, 0}, AltitudeController(), 1.0f / 60.0f);
    const glm::dquat G = glm::angleAxis(glm::radians(90.0), glm::dvec3(0, 1, 0));
    EXPECT_NEAR(A.Orientation.w, G.w, 1e-6);
    EXPECT_NEAR(A.Orientation.y, G.y, 1e-6);
}

// Fits a circle through the positions of a steady turn: the mean distance to their centroid.
double FlightTurnRadius(const std::vector<Vec3D>& Points)
{
    // The centroid stands in for the circle's centre, which relies on evenly spaced samples that
    // go round the circle; a short arc would pull it towards the arc.
    double CX = 0, CZ = 0;
    for (const Vec3D& P : Points)
        CX += P.X, CZ += P.Z;
    CX /= double(Points.size());
    CZ /= double(Points.size());
    double R = 0;
    for (const Vec3D& P : Points)
        R += std::hypot(P.X - CX, P.Z - CZ);
    return R / double(Points.size());
}

TEST(flight, SteadyTurnHasRadiusSpeedOverTurnRate)
{
    // Steering towards a point always 90 degrees to the left with no yaw smoothing turns at the
    // full effective rate: radius v / w.
    for (float Speed : {12.0f, 30.0f, 60.0f}) {
        AircraftComponent A;
        A.Speed = A.DesiredSpeed = Speed;
        A.Position = {0, 8, 0};
        A.YawSmoothing = 1e6f;
        std::vector<Vec3D> Points;
        const float dt = 1.0f / 240.0f;
        for (int i = 0; i < 4800; ++i) {
            // (-Forward.Z, Forward.X) is the heading turned by a quarter: (0, 1) becomes (-1, 0).
            // It is computed afresh each step, so the aircraft never lines up with the point and
            // the turn never eases off.
            const Vec3D Left{A.Position.X - A.Forward.Z * 50, 8, A.Position.Z + A.Forward.X * 50};
            SteeringBehaviour().Update(A, Left, AltitudeController(), dt);
            // The steering is called without the controller or the system around it, so the test
            // integrates the position from the velocity itself.
            A.Position.X += A.Velocity.X * dt;
            A.Position.Z += A.Velocity.Z * dt;
            // The first 2,400 steps, 10 s, are left out so that the start of the turn does not
            // distort the fitted circle.
            if (i >= 2400)
                Points.push_back(A.Position);
        }
        const double Omega = EffectiveTurnRateDegPerSecond(A) / 57.2957763671875;
        const double Want = Speed / Omega;
        EXPECT_NEAR(FlightTurnRadius(Points), Want, 0.01 * Want) << Speed;
    }
}

TEST(flight, OrbitSettlesOnItsRadius)
{
    for (bool bClockwise : {false, true}) {
        AirSimSystem Sim;
        AirUnit& Unit = Sim.SpawnAircraft();
        Unit.Aircraft.OrbitClockwise = bClockwise;
        const Vec3D Centre{300, 8, 200};
        // A patrol at the aircraft's own position is an orbit around it; then it starts 20 out.
        Unit.Aircraft.Position = Centre;
        ASSERT_TRUE(SubmitAirPatrolCommand(Unit, Centre, false, 1.0f));
        ASSERT_EQ(Unit.Aircraft.MovementMode, AirMovementMode::Orbit);
        // Moving the aircraft after the order leaves the orbit's centre in place and puts the
        // aircraft 90 inside its circle, so it has to work its way out to 110.
        Unit.Aircraft.Position = {Centre.X + 20, 8, Centre.Z};
        // After 30 s to settle, the next 5 s are measured by their worst deviation, so a single
        // excursion of 2.2 or more fails.
        for (int i = 0; i < 30 * 60; ++i)
            Sim.Update(1.0f / 60.0f);
        double Worst = 0;
        for (int i = 0; i < 5 * 60; ++i) {
            Sim.Update(1.0f / 60.0f);
            Worst = std::max(Worst, std::fabs(FlightHorizontal(Unit.Aircraft.Position, Centre) - 110.0));
        }
        EXPECT_LT(Worst, 0.02 * 110) << bClockwise;
    }
}

bool FlightFinite(const Vec3D& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

TEST(flight, RandomOrdersAndFramesKeepTheStateSound)
{
    // The fixed seed makes a run repeatable with the same standard library, so the sequence and
    // frame printed on failure lead back to the same orders.
    std::mt19937 Random(210);
    std::uniform_real_distribution<double> Coord(-800, 800);
    std::uniform_real_distribution<float> Unit01(0, 1);
    for (int Sequence = 0; Sequence < 1000; ++Sequence) {
        AirSimSystem Sim;
        AirUnit& Unit = Sim.SpawnAircraft();
        Unit.Aircraft.Position = {Coord(Random), 20 * Unit01(Random), Coord(Random)};
        // The range of -10 to 90 goes past both speed limits on purpose.
        Unit.Aircraft.DesiredSpeed = 100 * Unit01(Random) - 10;
        Unit.Aircraft.OrbitClockwise = Unit01(Random) < 0.5f;
        for (int Frame = 0; Frame < 40; ++Frame) {
            // One roll picks the frame's order: 10% a move, 10% a patrol, 2% a patrol at the
            // aircraft's own position, which makes an orbit, and otherwise none, so orders also
            // get time to be flown.
            const float Roll = Unit01(Random);
            const Vec3D Point{Coord(Random), 50 * Unit01(Random), Coord(Random)};
            const bool bAppend = Unit01(Random) < 0.5f;
            if (Roll < 0.1f)
                SubmitAirMoveCommand(Unit, {Point, {Point.X + 5, Point.Y, Point.Z}}, bAppend);
            else if (Roll < 0.2f)
                SubmitAirPatrolCommand(Unit, Point, bAppend, 1.0f);
            else if (Roll < 0.22f)
                SubmitAirPatrolCommand(Unit, Unit.Aircraft.Position, false, 1.0f);
            Unit.Aircraft.TargetAltitude = 100 * Unit01(Random);
            // Frames reach 0.3 s, past the 0.25 s clamp, so clamped and ordinary frames are mixed.
            Sim.Update(0.3f * Unit01(Random));
            const AircraftComponent& A = Unit.Aircraft;
            ASSERT_TRUE(FlightFinite(A.Position) && FlightFinite(A.Velocity) && FlightFinite(A.Forward))
                << Sequence << "/" << Frame;
            ASSERT_TRUE(std::isfinite(A.Speed) && std::isfinite(A.PitchAngleDeg) && std::isfinite(A.BankAngleDeg) &&
                        std::isfinite(A.Orientation.w) && std::isfinite(A.Orientation.x) &&
                        std::isfinite(A.Orientation.y) && std::isfinite(A.Orientation.z))
                << Sequence << "/" << Frame;
            // Forward must stay a unit vector on the ground plane; climbing shows in the pitch
            // angle and never in Forward.Y.
            ASSERT_NEAR(std::hypot(A.Forward.X, A.Forward.Z), 1.0, 1e-6) << Sequence << "/" << Frame;
            ASSERT_EQ(A.Forward.Y, 0.0);
            ASSERT_GE(A.Speed, std::min(A.MinSpeed, 12.0f) - 1e-4f) << Sequence << "/" << Frame;
            ASSERT_LE(A.Speed, A.MaxSpeed + 1e-4f) << Sequence << "/" << Frame;
            ASSERT_LE(std::fabs(A.BankAngleDeg), A.MaxBankAngleDeg + 1e-3f);
        }
    }
}

TEST(flight, ModeNames)
{
    struct Name
    {
        int Mode;
        const char* Text;
    };
    // The literal numbers pin the order of the enumerators, and the values just past either end
    // must still give a name.
    for (const Name& N : {Name{0, "Idle"}, {1, "Follow path"}, {2, "Patrol"}, {3, "Orbit"}, {4, "Return to base"},
                          {5, "Attack run"}, {6, "Unknown"}, {-1, "Unknown"}})
        EXPECT_STREQ(AirMovementModeName(AirMovementMode(N.Mode)), N.Text);
}

} // namespace
