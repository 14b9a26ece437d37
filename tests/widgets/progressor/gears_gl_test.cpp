// The gear, pulsing gear and meshing gears indicators: figures against the reference,
// teeth and segment counts, directions, Time 0 positions and the id constructors.
#include "progressor_fixture.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressormultigear.h"

namespace {

using progressor_test::Probe;
using Gear = Probe<GLProgressorGear>;
using GearPulse = Probe<GLProgressorGearPulse>;
using MultiGear = Probe<GLProgressorMultiGear>;

class gears : public progressor_test::ProgressorTest
{
protected:
    // Direction of one vertex as seen from (Cx, Cy). Points holds x and y in turn, so vertex n is
    // at 2n and 2n + 1. The result lies within -pi..pi, and larger expected angles must be brought
    // into that range before comparing.
    static double Angle(const tarvik_test::RendCall& Call, size_t Point, double Cx, double Cy)
    {
        return std::atan2(Call.Points[2 * Point + 1] - Cy, Call.Points[2 * Point] - Cx);
    }
};

TEST_F(gears, FiguresMatchTheReference)
{
    // Both constructors are drawn at each time because their defaults differ: a pulsing gear has
    // 12 segments by default and 24 when made with an id.
    for (double Time : {0.0, 1.3, 7.9}) {
        Gear A;
        Snapshot(A, "GLProgressorGear", Time);
        Gear AId(1);
        Snapshot(AId, "GLProgressorGear", Time);
        GearPulse B;
        Snapshot(B, "GLProgressorGearPulse", Time);
        GearPulse BId(1);
        Snapshot(BId, "GLProgressorGearPulse", Time);
        MultiGear C;
        Snapshot(C, "GLProgressorMultiGear", Time);
        MultiGear CId(1);
        Snapshot(CId, "GLProgressorMultiGear", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(gears, GearTeethAndRingSegments)
{
    const struct
    {
        // Counts below 8 are raised to 8 teeth, so 0 and 3 draw the same number as 8. Larger
        // counts are used as they are.
        int Count, Teeth;
    } Cases[] = {{14, 14}, {3, 8}, {0, 8}, {8, 8}, {24, 24}};
    for (const auto& C : Cases) {
        Gear G;
        G.SegmentCount = C.Count;
        DrawAtPhase(G, 0.0);
        const auto S = Shapes();
        // Two shapes come first, then three rings, then one shape per tooth: 14 teeth make 19. The
        // rings are therefore at indices 2 to 4, each with two segments per tooth and 12 floats
        // (two triangles) per segment.
        ASSERT_EQ(S.size(), size_t(2 + 3 + C.Teeth)) << C.Count;
        for (int L = 0; L < 3; ++L)
            EXPECT_EQ(S[2 + size_t(L)].Points.size(), size_t(2 * C.Teeth) * 12) << "ring " << L;
    }
    // The ring width floor decides at the default thickness on a wide screen.
    Screen.Width = 1920;
    Gear G;
    // The rectangle is centred on the origin, so the distance of a ring vertex from the origin is
    // its radius. The first vertex lies on the outer edge and the second on the inner one.
    DrawAtPhase(G, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto Ring0 = Shapes()[2];
    const double Outer = std::hypot(Ring0.Points[0], Ring0.Points[1]);
    const double Inner = std::hypot(Ring0.Points[2], Ring0.Points[3]);
    EXPECT_NEAR(Outer - Inner, 0.018, 1e-6);
    Gear Id(3);
    EXPECT_EQ(Id.SegmentCount, 24);
    EXPECT_EQ(Id.PhaseValue(), 0.0);
}

TEST_F(gears, PulsingGearPointsDirectionsAndStartPhase)
{
    GearPulse G;
    EXPECT_EQ(G.PhaseValue(), 0.37);
    EXPECT_EQ(G.SegmentCount, 12);
    // DrawAt leaves the phase alone, unlike the DrawAtPhase calls elsewhere, so the start value
    // set by the constructor reaches the figure.
    DrawAt(G, -0.5, 0.5, 0.5, -0.5);
    ASSERT_EQ(G.Times, std::vector<double>{0.37}) << "the first frame draws at the start phase";
    const auto S = Shapes();
    ASSERT_EQ(S.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(S[size_t(i)].Points.size(), 24u * 6) << "12 points";
    EXPECT_EQ(S[4].Points.size(), 28u * 6) << "14 points";
    // Inner gear i turns at 0.9 + 0.18 i counter-clockwise, the outer one at 1.28 clockwise.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Angle(S[size_t(i)], 1, 0, 0), std::remainder((0.9 + 0.18 * i) * 0.37 + i, GLProgressorCommon::kTau),
                    1e-6);
    // -0.474 is within the range of atan2 and can be compared directly. Inner gear 3 is at 1.44 *
    // 0.37 + 3 = 3.533, past pi, which is why the loop above takes the remainder, -2.750.
    EXPECT_NEAR(Angle(S[4], 1, 0, 0), -1.28 * 0.37, 1e-6);
    GearPulse Id(8);
    EXPECT_EQ(Id.PhaseValue(), 0.37);
    EXPECT_EQ(Id.SegmentCount, 24);
}

TEST_F(gears, MeshingGearsOrbitsTeethAndStart)
{
    // The teeth on orbit k follow max(8, Count + 2k). A count of 4 would give 4, 6 and 8, and all
    // end up as 8; a count of 10 gives 10, 12 and 14.
    const struct
    {
        int Count;
        int Teeth[3];
    } Cases[] = {{4, {8, 8, 8}}, {10, {10, 12, 14}}, {24, {24, 26, 28}}, {0, {8, 8, 8}}};
    for (const auto& C : Cases) {
        MultiGear M;
        M.SegmentCount = C.Count;
        DrawAtPhase(M, 0.0, -0.5, 0.5, 0.5, -0.5);
        const auto S = Shapes();
        // Hub, backdrop, track; 3 + 4 + 5 gears with rim and axle; six struts.
        ASSERT_EQ(S.size(), size_t(3 + 12 * 3 + 6));
        // Index of the current gear in the drawing order. It moves on by 3 per gear (gear, rim,
        // axle), so after 12 gears it is 3 + 36 = 39, the first strut.
        size_t At = 3;
        for (int k = 0; k < 3; ++k) {
            // The 1 x 1 rectangle gives a radius of 0.42, which puts the orbits at 0.1428, 0.2184
            // and 0.294. The gear's first vertex is its centre and has to lie at that distance.
            const double Orbit = (0.34 + 0.18 * k) * 0.42;
            for (int i = 0; i < 3 + k; ++i, At += 3) {
                EXPECT_EQ(S[At].Points.size(), size_t(2 * C.Teeth[k]) * 6) << "orbit " << k;
                if (i == 0) {
                    EXPECT_NEAR(S[At].Points[0], Orbit, 1e-6) << "first gear of orbit " << k << " on +x";
                    EXPECT_NEAR(S[At].Points[1], 0.0, 1e-6);
                }
            }
        }
        // The bar's outer end: the middle of its second and third point.
        const auto& Strut = S[At].Points;
        // The sum of the two vertices stands in for their middle, as halving both coordinates
        // would not change the angle.
        EXPECT_NEAR(std::atan2(Strut[3] + Strut[5], Strut[2] + Strut[4]), 0.0, 1e-6) << "first strut along +x";
    }
    // Orbits: inner and outer clockwise, the middle counter-clockwise, 0.95 rad per unit.
    MultiGear M;
    DrawAtPhase(M, 0.1, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    // The first gears of the orbits are at 3, 3 + 3 * 3 = 12 and 3 + (3 + 4) * 3 = 24. At phase
    // 0.1 they have turned by 0.95 * 0.1 = 0.095; the default AnimationSpeed of 0.92 has no part
    // in it.
    EXPECT_NEAR(std::atan2(S[3].Points[1], S[3].Points[0]), -0.095, 1e-6);
    EXPECT_NEAR(std::atan2(S[3 + 9].Points[1], S[3 + 9].Points[0]), 0.095, 1e-6);
    EXPECT_NEAR(std::atan2(S[3 + 21].Points[1], S[3 + 21].Points[0]), -0.095, 1e-6);
    MultiGear Id(2);
    EXPECT_EQ(Id.AnimationSpeed, 1.0);
    EXPECT_EQ(M.AnimationSpeed, 0.92);
}

} // namespace
