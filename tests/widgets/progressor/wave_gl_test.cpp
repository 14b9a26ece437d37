// The wave, pulse and helix indicators: figures against the reference, bar counts and the
// half-width floor, the pulse discs at Time 0, the helix rows and strands.
#include "progressor_fixture.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorwave.h"

namespace {

using progressor_test::Probe;
using Wave = Probe<GLProgressorWave>;
using Pulse = Probe<GLProgressorPulse>;
using DNA = Probe<GLProgressorDNA>;

class wave : public progressor_test::ProgressorTest
{};

TEST_F(wave, FiguresMatchTheReference)
{
    // Each time takes six snapshots, a default and an Id 1 instance of three widgets, so eighteen
    // are recorded before the single verdict after the loop.
    for (double Time : {0.0, 1.3, 7.9}) {
        Wave A;
        Snapshot(A, "GLProgressorWave", Time);
        Wave AId(1);
        Snapshot(AId, "GLProgressorWave", Time);
        Pulse B;
        Snapshot(B, "GLProgressorPulse", Time);
        Pulse BId(1);
        Snapshot(BId, "GLProgressorPulse", Time);
        DNA C;
        Snapshot(C, "GLProgressorDNA", Time);
        DNA CId(1);
        Snapshot(CId, "GLProgressorDNA", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(wave, BarsAndTheirHalfWidthFloor)
{
    // Counts below 12 are raised to 12, so 0 and 11 both give twelve bars, while 13 passes through
    // unchanged.
    for (const auto& [Count, Bars] : {std::pair{48, 48u}, std::pair{0, 12u}, std::pair{11, 12u}, std::pair{13, 13u}}) {
        Wave W;
        W.SegmentCount = Count;
        W.LineThicknessPx = 1.0; // 0.45 x 0.002: the floor decides
        DrawAtPhase(W, 1.3, -0.5, 0.5, 0.5, -0.5);
        const auto S = Shapes();
        // The two shapes beyond the bars are the hub and the arc, which is why 13 segments give 15
        // shapes.
        ASSERT_EQ(S.size(), Bars + 2) << Count;
        // A bar's half width: half the distance between its two inner corners.
        const auto& Bar = S[1];
        // Points is a flat x, y list, so indices 0 and 10 are the x of the first and sixth
        // corners. A thickness of 1 would give only 0.0009, far below the 0.006 floor.
        const double Half = 0.5 * std::hypot(Bar.Points[0] - Bar.Points[10], Bar.Points[1] - Bar.Points[11]);
        EXPECT_NEAR(Half, 0.006, 1e-6);
    }
}

TEST_F(wave, PulseDiscsAtTimeZero)
{
    Pulse W;
    W.SegmentCount = 40; // ignored
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    ASSERT_EQ(S.size(), 4u + 1 + 1);
    // The radii follow 0.18 + 0.75 * phase, for example 0.18 + 0.75 * 0.25 = 0.3675. The alpha
    // falls as the disc grows: the same phase gives 0.2 + 0.68 * 0.75 = 0.71.
    const double Radii[4] = {0.18, 0.3675, 0.555, 0.7425};
    const double Phases[4] = {0.0, 0.25, 0.5, 0.75};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(S[size_t(i)].Points[2], Radii[i] * 0.42, 1e-6) << i;
        EXPECT_NEAR(S[size_t(i)].Color.Alpha, 0.2 + 0.68 * (1.0 - Phases[i]), 1e-6) << i;
    }
}

TEST_F(wave, HelixRowsAndStrands)
{
    for (const auto& [Count, Rows] : {std::pair{14, 14}, std::pair{3, 8}, std::pair{8, 8}}) {
        DNA W;
        W.SegmentCount = Count;
        DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
        const double R = 0.42 * 1.3;
        const auto Strands = Rend.CallsNamed("drawPolyline");
        ASSERT_EQ(Strands.size(), 2u);
        // Each row adds one x, y pair to a strand, and row counts below 8 are raised to 8, so a
        // count of 3 expects 16 numbers.
        ASSERT_EQ(Strands[0].Points.size(), size_t(2 * Rows)) << Count;
        // Two beads per row and one rung fewer than the rows make 3 * Rows - 1. For 14 rows that
        // is 41, and 44 with the strands and the centre.
        EXPECT_EQ(Shapes().size(), size_t(3 * Rows - 1 + 2 + 1)) << "beads, rungs, strands, centre";
        EXPECT_NEAR(Strands[0].Points[1], 0.72 * R, 1e-6) << "first row";
        EXPECT_NEAR(Strands[0].Points.back(), -0.72 * R, 1e-6) << "last row";
        // At Time 0 the first row's beads lie 0.22 R either side of the centre line.
        EXPECT_NEAR(Strands[0].Points[0], -0.22 * R, 1e-6);
        EXPECT_NEAR(Strands[1].Points[0], 0.22 * R, 1e-6);
    }
    // The strands never touch: the gap stays between 0.08 R and 0.8 R.
    for (double Time = -3.0; Time < 10.0; Time += 0.37) {
        DNA W;
        DrawAtPhase(W, Time, -0.5, 0.5, 0.5, -0.5);
        const auto Strands = Rend.CallsNamed("drawPolyline");
        const double R = 0.42 * 1.3;
        for (size_t i = 0; i < Strands[0].Points.size(); i += 2) {
            // The difference is signed, so the lower bound also fails if the strands swap sides.
            const double Gap = Strands[1].Points[i] - Strands[0].Points[i];
            EXPECT_GE(Gap, 0.08 * R - 1e-6) << Time;
            EXPECT_LE(Gap, 0.8 * R + 1e-6) << Time;
        }
    }
}

TEST_F(wave, VisualScaleZeroStillIssuesBarsAndStrands)
{
    Wave W;
    W.VisualScale = 0.0;
    DrawAtPhase(W, 1.3);
    EXPECT_EQ(Shapes().size(), 48u) << "bars of length 0, no hub and no arc";
    DNA D;
    D.VisualScale = 0.0;
    DrawAtPhase(D, 1.3);
    // The default 14 rows leave 13 rungs between them.
    EXPECT_EQ(Shapes().size(), 13u + 2) << "rungs and strands";
    Pulse P;
    P.VisualScale = 0.0;
    DrawAtPhase(P, 1.3);
    EXPECT_TRUE(Shapes().empty());
}

} // namespace
