// The radar and ring indicators: figures against the reference, the radar's wedge and
// waves, the ring's segment floor and lead brightness, VisualScale 0.
#include "progressor_fixture.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"

namespace {

using progressor_test::Probe;
using Radar = Probe<GLProgressorRadar>;
using Ring = Probe<GLProgressorRing>;

class radar_ring : public progressor_test::ProgressorTest
{
protected:
    static double AngleOf(const tarvik_test::RendCall& Call, size_t Point)
    {
        return std::atan2(Call.Points[2 * Point + 1], Call.Points[2 * Point]);
    }
};

TEST_F(radar_ring, FiguresMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, -1.3}) {
        Radar R;
        Snapshot(R, "GLProgressorRadar", Time);
        Radar RId(2);
        Snapshot(RId, "GLProgressorRadar", Time);
        Ring G;
        Snapshot(G, "GLProgressorRing", Time);
        Ring GId(2);
        Snapshot(GId, "GLProgressorRing", Time);
    }
    Ring Few;
    Few.SegmentCount = 3;
    Snapshot(Few, "GLProgressorRing", 1.3);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(radar_ring, Defaults)
{
    Radar R;
    EXPECT_EQ(R.AnimationSpeed, 0.9);
    EXPECT_EQ(R.LineThicknessPx, 3.0);
    EXPECT_EQ(R.SegmentCount, 24);
    Ring G;
    EXPECT_EQ(G.AnimationSpeed, 1.15);
    EXPECT_EQ(G.LineThicknessPx, 5.5);
    EXPECT_EQ(G.SegmentCount, 28);
    Ring GId(4);
    EXPECT_EQ(GId.SegmentCount, 24);
    EXPECT_EQ(GId.LineThicknessPx, 4.0);
    EXPECT_EQ(GId.AnimationSpeed, 1.0);
}

TEST_F(radar_ring, RadarWedgeAndWavesAtTimeZero)
{
    Radar R;
    DrawAtPhase(R, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    // Dot, four grid rings, seven trail bars, six waves of two rings, the wedge.
    ASSERT_EQ(S.size(), 1u + 4 + 7 + 12 + 1);
    const auto& Wedge = S.back();
    EXPECT_NEAR(AngleOf(Wedge, 0), -0.55, 1e-6);
    EXPECT_NEAR(AngleOf(Wedge, Wedge.Points.size() / 2 - 1), 0.19, 1e-6);
    const double Rad = 0.42;
    for (int i = 0; i < 6; ++i) {
        const auto& Wave = S[12 + 2 * size_t(i)];
        const double Want = (0.16 + 0.62 * std::fmod(0.18 * i, 1.0)) * Rad;
        EXPECT_NEAR(std::hypot(Wave.Points[0], Wave.Points[1]), Want, 1e-6) << "wave " << i;
    }
    // A negative time runs the waves below 0.16 R, without a clamp: the first one (0.0112 R)
    // falls inside the centre dot and its two rings vanish, the second sits at 0.1228 R.
    DrawAtPhase(R, -1.0, -0.5, 0.5, 0.5, -0.5);
    const auto Back = Shapes();
    ASSERT_EQ(Back.size(), 23u);
    EXPECT_NEAR(std::hypot(Back[12].Points[0], Back[12].Points[1]), 0.1228 * Rad, 1e-6);
}

TEST_F(radar_ring, RingSegmentsAndLead)
{
    const struct
    {
        int Count, Segments;
    } Counts[] = {{0, 10}, {4, 10}, {9, 10}, {10, 10}, {28, 28}, {-3, 10}};
    for (const auto& C : Counts) {
        Ring G;
        G.SegmentCount = C.Count;
        DrawAtPhase(G, 0.0);
        // Five glow discs, two core discs, the segments, the lead, the cap.
        EXPECT_EQ(Shapes().size(), size_t(5 + 2 + C.Segments + 2)) << "SegmentCount " << C.Count;
    }
    Ring G;
    DrawAtPhase(G, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    // At Time 0 the lead is at angle 0: the first segment is the brightest.
    EXPECT_EQ(S[7].Color.Alpha, 0.74f);
    float Brightest = 0.0f;
    for (size_t i = 7; i < 7 + 28; ++i)
        Brightest = std::max(Brightest, S[i].Color.Alpha);
    EXPECT_EQ(Brightest, 0.74f);
    // Segment 14 is half a turn away: the floor.
    EXPECT_EQ(S[7 + 14].Color.Alpha, 0.12f);
    // Segment 27 is just behind the lead: the difference is not wrapped, 0.9 x 6.06 rad.
    EXPECT_NEAR(S[7 + 27].Color.Alpha, 0.12 + 0.62 * std::max(0.0, std::cos(0.9 * (GLProgressorCommon::kTau * 27 / 28))),
                1e-6);
    // Each segment covers 62 % of its slot.
    const auto& First = S[7];
    EXPECT_NEAR(AngleOf(First, First.Points.size() / 2 - 1), GLProgressorCommon::kTau / 28 * 0.62, 1e-6);
}

TEST_F(radar_ring, VisualScaleZero)
{
    Radar R;
    R.VisualScale = 0.0;
    DrawAtPhase(R, 0.0);
    const auto S = Shapes();
    ASSERT_EQ(S.size(), 7u) << "only the trail bars, of length 0";
    for (const auto& Bar : S)
        for (size_t i = 0; i < Bar.Points.size(); i += 2)
            EXPECT_FLOAT_EQ(Bar.Points[i], float(-0.1)) << "all at the centre";
    Ring G;
    G.VisualScale = 0.0;
    DrawAtPhase(G, 0.0);
    ASSERT_EQ(Shapes().size(), 28u + 1) << "segments and lead as tiny rings";
    Snapshot(G, "GLProgressorRing", 1.3);
    EXPECT_TRUE(SnapshotsMatch());
}

} // namespace
