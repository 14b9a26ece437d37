// The hexagon indicators: figures against the reference, the highlight's walk, the rings
// between layers, the scanner's compact form and ring counts, the id constructors.
#include "progressor_fixture.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"

namespace {

using progressor_test::Probe;
using Hex = Probe<GLProgressorHex>;
using Scanner = Probe<GLProgressorHexScanner>;

class hex : public progressor_test::ProgressorTest
{
protected:
    // A square figure of radius R at VisualScale 1, centred at the origin.
    template <typename T>
    void DrawWithRadius(Probe<T>& W, double R, double Time)
    {
        const double Half = R / 0.42 / 2.0;
        DrawAtPhase(W, Time, -Half, Half, Half, -Half);
    }
    size_t Count(const std::string& Name) const
    {
        size_t N = 0;
        for (const auto& S : Shapes())
            N += S.Name == Name;
        return N;
    }
};

TEST_F(hex, FiguresMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Hex A;
        Snapshot(A, "GLProgressorHex", Time);
        Hex AId(1);
        Snapshot(AId, "GLProgressorHex", Time);
        Scanner B;
        Snapshot(B, "GLProgressorHexScanner", Time);
        Scanner BId(1);
        Snapshot(BId, "GLProgressorHexScanner", Time);
        Scanner Small;
        Small.VisualScale = 0.3;
        Snapshot(Small, "GLProgressorHexScanner", Time);
    }
    Scanner Four;
    Four.SegmentCount = 4;
    Snapshot(Four, "GLProgressorHexScanner", 1.3);
    Hex Twelve;
    Twelve.SegmentCount = 12;
    Snapshot(Twelve, "GLProgressorHex", 7.9);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(hex, HighlightWalksOneAndAHalfLayersAtSixSegments)
{
    // Tiles are three hexagons each; the first of tile (k, i) is shape 1 + 18 k + 3 i (+1 ring
    // after layers 0 and 1).
    const auto TileAlpha = [&](int k, int i) { return Shapes()[size_t(1 + 18 * k + (k > 0 ? k : 0) + 3 * i)].Color.Alpha; };
    float ThirdLayerBest = 0.0f;
    for (double Walk = 0.0; Walk < 6.0; Walk += 0.05) {
        Hex W;
        DrawAtPhase(W, Walk / 1.4);
        for (int i = 0; i < 6; ++i)
            ThirdLayerBest = std::max(ThirdLayerBest, TileAlpha(2, i));
    }
    EXPECT_LE(ThirdLayerBest, float(0.82 + 0.14 * 0.5) + 1e-6f) << "the third layer is never fully lit";
    EXPECT_GT(ThirdLayerBest, 0.82f);
    // At a walk of 6 (0.25 x 6 = 1.5) tile 3 of the middle layer is at full highlight.
    Hex W;
    DrawAtPhase(W, 5.999999 / 1.4);
    EXPECT_NEAR(TileAlpha(1, 3), 0.96f, 1e-5);
    // A longer walk reaches the third layer.
    Hex Long;
    Long.SegmentCount = 12;
    DrawAtPhase(Long, 9.0 / 1.4);
    EXPECT_NEAR(TileAlpha(2, 1), float(0.82 + 0.14 * (1.0 - std::fabs(2.0 + 1.0 / 6.0 - 2.25))), 1e-6);
}

TEST_F(hex, TwoRingsBetweenLayers)
{
    Hex W;
    DrawAtPhase(W, 1.3);
    const auto S = Shapes();
    // Backdrop, then 18 hexagons per layer and a ring after the first two layers.
    ASSERT_EQ(S.size(), 1u + 3 * 18 + 2);
    EXPECT_EQ(S[1 + 18].Points.size(), 72u * 12) << "ring after the first layer";
    EXPECT_EQ(S[1 + 18 + 1 + 18].Points.size(), 72u * 12) << "ring after the second layer";
    EXPECT_EQ(S.back().Name, "drawPolyline") << "no ring after the third";
}

TEST_F(hex, ScannerCompactBelowRadiusPointTwo)
{
    const struct
    {
        int Count;
        size_t Compact, Normal;
    } Cases[] = {{6, 6, 6}, {12, 7, 9}, {4, 4, 4}, {0, 4, 4}, {24, 7, 9}};
    for (const auto& C : Cases) {
        Scanner W;
        W.SegmentCount = C.Count;
        DrawWithRadius(W, 0.19, 0.0);
        const auto S = Shapes();
        EXPECT_EQ(Count("drawPolyline"), 2 * C.Compact) << "compact, SegmentCount " << C.Count;
        EXPECT_TRUE(widgets_test::SameColour(S[0].Color, GLColor(0, 0, 0, 1))) << "black core";
        EXPECT_NEAR(std::hypot(S[0].Points[2], S[0].Points[3]), 0.22 * 0.19, 1e-6);
        DrawWithRadius(W, 0.2, 0.0);
        EXPECT_EQ(Count("drawPolyline"), 2 * C.Normal) << "normal, SegmentCount " << C.Count;
        EXPECT_NEAR(std::hypot(Shapes()[0].Points[2], Shapes()[0].Points[3]), 0.18 * 0.2, 1e-6);
    }
}

TEST_F(hex, VisualScaleZeroAndIdConstructors)
{
    Hex W;
    W.VisualScale = 0.0;
    DrawAtPhase(W, 1.3);
    EXPECT_EQ(Count("drawTriangles"), 36u) << "hexagons collapse to points, no disc or ring";
    Scanner S;
    S.VisualScale = 0.0;
    DrawAtPhase(S, 1.3);
    EXPECT_EQ(Count("drawPolyline"), 12u);
    EXPECT_EQ(Count("drawTriangles"), 6u) << "bars of length 0";

    Hex Default;
    EXPECT_EQ(Default.VisualScale, 2.15);
    EXPECT_EQ(Default.PhaseValue(), 0.0);
    Hex WithId(3);
    EXPECT_EQ(WithId.VisualScale, 1.0);
    Scanner ScanDefault;
    EXPECT_EQ(ScanDefault.PhaseValue(), 1.48);
    Scanner ScanId(3);
    EXPECT_EQ(ScanId.PhaseValue(), 1.48);
    DrawAt(ScanId, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(ScanId.Times, std::vector<double>{1.48});
    EXPECT_EQ(Count("drawPolyline"), 18u) << "24 capped to 9 rings";
}

} // namespace
