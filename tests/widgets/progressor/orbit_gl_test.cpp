// The orbitals, spiral and comet dial: figures against the reference, dot counts,
// directions and rates, ticks and their alphas, the spiral's fixed 96 points, VisualScale 0,
// the Time 0 glow and comet head, and the id constructors.
#include "progressor_fixture.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorspiral.h"

namespace {

using progressor_test::Probe;
using Orbitals = Probe<GLProgressorOrbitals>;
using Spiral = Probe<GLProgressorSpiral>;
using CometDial = Probe<GLProgressorCometDial>;

class orbit : public progressor_test::ProgressorTest
{
protected:
    // The orbitals' dots (20-segment discs), in drawing order.
    std::vector<tarvik_test::RendCall> Dots() const
    {
        // Dots are told apart by size alone: 20 triangles of three x, y points are 120 floats. Any
        // other disc with 20 segments would be counted too, and a new segment count for the dots
        // must be changed here as well.
        std::vector<tarvik_test::RendCall> Out;
        for (const auto& S : Shapes())
            if (S.Name == "drawTriangles" && S.Points.size() == 20u * 6)
                Out.push_back(S);
        return Out;
    }
    // Centre of a disc: its first point.
    static double AngleOfDisc(const tarvik_test::RendCall& Disc)
    {
        // Measured from the origin, so it gives the orbit angle only for a figure drawn in a
        // rectangle centred there.
        return std::atan2(Disc.Points[1], Disc.Points[0]);
    }
};

TEST_F(orbit, FiguresMatchTheReference)
{
    // The constructors give different figures: 5 + 7 + 9 = 21 orbital dots by default, against 24
    // + 26 + 28 = 78 with an id.
    for (double Time : {0.0, 1.3, 7.9}) {
        Orbitals A;
        Snapshot(A, "GLProgressorOrbitals", Time);
        Orbitals AId(1);
        Snapshot(AId, "GLProgressorOrbitals", Time);
        Spiral B;
        Snapshot(B, "GLProgressorSpiral", Time);
        Spiral BId(1);
        Snapshot(BId, "GLProgressorSpiral", Time);
        CometDial C;
        Snapshot(C, "GLProgressorCometDial", Time);
        CometDial CId(1);
        Snapshot(CId, "GLProgressorCometDial", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(orbit, OrbitalDotsDirectionsAndRates)
{
    // The dots on orbit k follow max(3, Count + 2k). A count of 0 would give 0, 2 and 4, which
    // become 3, 3 and 4.
    const struct
    {
        int Count;
        size_t Dots[3];
    } Cases[] = {{5, {5, 7, 9}}, {0, {3, 3, 4}}, {24, {24, 26, 28}}};
    for (const auto& C : Cases) {
        Orbitals W;
        W.SegmentCount = C.Count;
        DrawAtPhase(W, 0.0);
        EXPECT_EQ(Dots().size(), C.Dots[0] + C.Dots[1] + C.Dots[2]) << C.Count;
    }
    Orbitals Id(2);
    EXPECT_EQ(Id.SegmentCount, 24);
    EXPECT_EQ(Id.AnimationSpeed, 1.0);
    EXPECT_EQ(Id.PhaseValue(), 0.74);

    // The first dot of each orbit: counter-clockwise, clockwise, counter-clockwise.
    Orbitals W;
    // Small enough that the fastest orbit turns by only 1.36 * 0.25 = 0.34 rad, so no angle wraps
    // round in atan2.
    const double T = 0.25;
    DrawAtPhase(W, T, -0.5, 0.5, 0.5, -0.5);
    const auto D = Dots();
    ASSERT_EQ(D.size(), 21u);
    const double Rates[3] = {0.8, -1.08, 1.36};
    // Dots are drawn orbit by orbit, 5, 7 and 9 of them, so the orbits begin at 0, 5 and 5 + 7 =
    // 12.
    const size_t First[3] = {0, 5, 12};
    for (int Ring = 0; Ring < 3; ++Ring)
        EXPECT_NEAR(AngleOfDisc(D[First[Ring]]), Rates[Ring] * T, 1e-6) << "orbit " << Ring;
}

TEST_F(orbit, CometDialTicks)
{
    // Fewer than 12 ticks are raised to 12, as 0 and 11 show, and 40 passes unchanged. The default
    // is 28.
    for (const auto& [Count, Ticks] : {std::pair{28, 28u}, std::pair{0, 12u}, std::pair{11, 12u}, std::pair{40, 40u}}) {
        CometDial W;
        W.SegmentCount = Count;
        DrawAtPhase(W, 0.0);
        EXPECT_EQ(Rend.Count("drawLine"), Ticks) << Count;
        // All ticks in one group: the first drawing call's group holds every line.
        const auto Lines = Rend.CallsNamed("drawLine");
        EXPECT_EQ(Lines.front().GroupDepth, Lines.back().GroupDepth);
    }
    CometDial W;
    DrawAtPhase(W, 0.0);
    const auto Lines = Rend.CallsNamed("drawLine");
    // Tick i of n has alpha 0.82 * (0.25 + 0.75 * i / n). The first gets 0.205 and the last of 28
    // about 0.798. It stays below 0.82 because the division is by n and not by n - 1.
    EXPECT_NEAR(Lines.front().Color.Alpha, 0.25 * 0.82, 1e-6);
    EXPECT_NEAR(Lines.back().Color.Alpha, 0.82 * (0.25 + 0.75 * 27.0 / 28.0), 1e-6);
    // The first four arguments are the end points of the line and the fifth is its width.
    EXPECT_EQ(Lines.front().Args[4], 2.0f) << "2 px";
    // The comet's head starts at angle 0 at Time 0.
    const auto Head = Rend.CallsNamed("drawTriangles").front();
    // DrawAtPhase is called without a rectangle here, and its default one is centred at (-0.1,
    // 0.025). The offsets move the vertex to that centre before the angle is taken.
    EXPECT_NEAR(std::atan2(Head.Points[1] - 0.025, Head.Points[0] + 0.1), 0.0, 1e-6);
    EXPECT_EQ(Head.Points.size(), 6u * 12) << "20 segments a turn: 6 for 0.22 pi";
}

TEST_F(orbit, SpiralIgnoresSegmentCountAndGlowStartsAtHue013)
{
    Spiral A;
    DrawAtPhase(A, 1.3);
    // Kept as a copy, because the next draw replaces what the renderer has recorded.
    const auto First = Shapes();
    Spiral B;
    B.SegmentCount = 3;
    DrawAtPhase(B, 1.3);
    const auto Second = Shapes();
    // 96 trail points are joined by 95 segments, and 17 further shapes follow. Equal sizes are
    // asserted before the loop, which indexes both lists with the same i.
    ASSERT_EQ(First.size(), 95u + 16 + 1);
    ASSERT_EQ(Second.size(), First.size());
    for (size_t i = 0; i < First.size(); ++i)
        EXPECT_EQ(First[i].Points, Second[i].Points) << i;
    EXPECT_EQ(Rend.Count("drawPolyline"), 95u);

    Orbitals O;
    DrawAtPhase(O, 0.0);
    // The glow is the first shape drawn, so it is compared with index 0. At another phase its hue
    // would have moved on.
    const GLColor Glow = GLProgressorCommon::HsvColor(0.13, 0.78, 1, float(0.15));
    EXPECT_TRUE(widgets_test::SameColour(Shapes()[0].Color, Glow));
}

TEST_F(orbit, VisualScaleZero)
{
    Orbitals O;
    // A scale of 0 makes the radius 0. Discs and rings are then left out entirely, while lines are
    // still submitted with both ends in one place, so the three figures below end with different
    // counts.
    O.VisualScale = 0.0;
    DrawAtPhase(O, 1.3);
    EXPECT_TRUE(Shapes().empty()) << "no disc and no ring";
    Spiral S;
    S.VisualScale = 0.0;
    DrawAtPhase(S, 1.3);
    const auto Lines = Shapes();
    // Of the 112 shapes at normal scale only the trail is left; the other 17 are gone.
    ASSERT_EQ(Lines.size(), 95u) << "zero-length trail segments only";
    for (const auto& L : Lines)
        EXPECT_EQ(L.Points[0], L.Points[2]);
    CometDial C;
    C.VisualScale = 0.0;
    DrawAtPhase(C, 1.3);
    // The total equals the number of tick lines checked next, so nothing of the comet itself is
    // drawn.
    EXPECT_EQ(Shapes().size(), 28u);
    EXPECT_EQ(Rend.Count("drawLine"), 28u);
}

} // namespace
