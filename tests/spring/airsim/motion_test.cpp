// The stand-alone aircraft motion: frame clamps, the start on the circuit and the acceleration
// limit.
#include <cmath>

#include <gtest/gtest.h>

#include "spring/aircraftflightcontroller.h"

namespace {

// Drives AircraftMotion by itself, without units or orders. The helper fills in the tuning and
// then calls Reset, which derives position, heading and velocity from it, so the tuning has to
// come first. The tests step that state with Update and compare it with hand-computed values or
// with bounds.
AircraftMotion MotionTuned(bool bClockwise)
{
    AircraftMotion M;
    M.Origin = {10, 5, -20};
    M.Speed = 40;
    M.OrbitRadius = 120;
    M.OrbitHeight = 30;
    M.MaxAcceleration = 60;
    M.TurnSmoothing = 2;
    M.MaxBankAngleDeg = 45;
    M.PitchSmoothing = 3;
    M.Clockwise = bClockwise;
    M.Reset();
    return M;
}

TEST(motion, ResetPutsTheAircraftOnTheCrossingPointAlongTheCircuit)
{
    for (bool bClockwise : {false, true}) {
        const AircraftMotion M = MotionTuned(bClockwise);
        EXPECT_EQ(M.Position.X, 10);
        EXPECT_EQ(M.Position.Y, 35);
        EXPECT_EQ(M.Position.Z, -20);
        EXPECT_EQ(M.HeadingDeg, bClockwise ? -135 : 45);
        // Speed 40 along the diagonal is 40 / sqrt 2, about 28.28, on both X and Z. Clockwise
        // flips both signs, which is the heading 45 - 180 = -135.
        const double v = (bClockwise ? -1 : 1) * 40 * 0.70710678;
        EXPECT_DOUBLE_EQ(M.Velocity.X, v);
        EXPECT_DOUBLE_EQ(M.Velocity.Z, v);
        EXPECT_EQ(M.FlightPhaseRad, 0);
        // Heading 45 about +Y: (cos 22.5, 0, sin 22.5, 0).
        EXPECT_NEAR(M.Orientation.w, std::cos(M.HeadingDeg * M_PI / 360), 1e-6);
        EXPECT_NEAR(M.Orientation.y, std::sin(M.HeadingDeg * M_PI / 360), 1e-6);
        // The circuit's own direction at t = 0 is (1, 0, 1) / sqrt 2, times the direction.
        AircraftMotion Next = M;
        Next.Update(0.01);
        EXPECT_NEAR(std::atan2(Next.Velocity.X, Next.Velocity.Z) * 180 / M_PI, M.HeadingDeg, 2.0);
    }
}

TEST(motion, FramesAreClampedAndNegativeOnesDoNothing)
{
    AircraftMotion Long = MotionTuned(false), Capped = MotionTuned(false), Still = MotionTuned(false);
    Long.Update(1.0);
    Capped.Update(0.05);
    EXPECT_DOUBLE_EQ(Long.FlightPhaseRad, Capped.FlightPhaseRad);
    EXPECT_DOUBLE_EQ(Long.Position.X, Capped.Position.X);
    // The phase advances by the distance flown over 0.8 x OrbitRadius: 2 / 96, about 0.0208 rad.
    EXPECT_NEAR(Capped.FlightPhaseRad, 40 * 0.05 / (0.8 * 120), 1e-12);
    const Vec3D Before = Still.Position;
    Still.Update(-1.0);
    Still.Update(0.0);
    EXPECT_EQ(Still.Position.X, Before.X);
    EXPECT_EQ(Still.FlightPhaseRad, 0);
    // With mode 1 selected, even a frame of positive length leaves the position alone.
    Still.FlightMode = AircraftMotion::Mode(1);
    Still.Update(0.05);
    EXPECT_EQ(Still.Position.X, Before.X);
}

TEST(motion, TinyAccelerationLimitKeepsTheVelocity)
{
    AircraftMotion M = MotionTuned(false);
    M.MaxAcceleration = 1e-3;
    const Vec3D V = M.Velocity;
    M.Update(0.05);
    const double Change = std::sqrt((M.Velocity.X - V.X) * (M.Velocity.X - V.X) + (M.Velocity.Z - V.Z) * (M.Velocity.Z - V.Z));
    // A limit of 1e-3 over 0.05 s allows a change of 5e-5, however far the wanted velocity is from
    // the current one.
    EXPECT_LE(Change, 1e-3 * 0.05 + 1e-12);
    EXPECT_LE(std::sqrt(M.Acceleration.X * M.Acceleration.X + M.Acceleration.Y * M.Acceleration.Y +
                        M.Acceleration.Z * M.Acceleration.Z),
              1e-3 + 1e-9);
}

TEST(motion, LongFlightStaysNearTheCircuitWithBoundedAngles)
{
    AircraftMotion M = MotionTuned(true);
    double Worst = 0;
    for (int i = 0; i < 20000; ++i) {
        M.Update(0.02);
        // Over 400 s the phase has to wrap: it may be negative when clockwise, but never exceeds
        // one turn in size.
        ASSERT_LE(std::fabs(M.FlightPhaseRad), 2 * M_PI + 1e-9);
        ASSERT_LE(std::fabs(M.BankDeg), 45 + 1e-9);
        // The first 40 s are left out of the distance check, which then allows up to 180 from the
        // origin at X = 10, Z = -20.
        if (i > 2000)
            Worst = std::max(Worst, std::hypot(M.Position.X - 10, M.Position.Z + 20));
    }
    EXPECT_LT(Worst, 1.5 * 120);
}

} // namespace
