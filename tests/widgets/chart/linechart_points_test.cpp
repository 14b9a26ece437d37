// From a series to the points that are drawn: clipping to the view, decimation in infinite
// mode, smoothing, and the mappings to NDC and pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/gllinechart.h"
#include "widgets/gllinechart_view.h"

#include "linechart_data.h"

namespace {

using namespace GLLineChartView;

std::vector<std::pair<double, double>> Pairs(const std::vector<VisiblePoint>& Points)
{
    std::vector<std::pair<double, double>> Out;
    for (const VisiblePoint& P : Points)
        Out.emplace_back(P.X, P.Y);
    return Out;
}

TEST(points, ClippedExactlyAtTheViewEdges)
{
    using P = std::vector<std::pair<double, double>>;
    struct Case
    {
        const char* Name;
        P In;
        double XMin, XMax;
        P Want;
    };
    const Case Cases[] = {
        {"segment crossing both edges", {{0, 0}, {10, 100}}, 2, 4, {{2, 20}, {4, 40}}},
        {"inner points kept once", {{0, 0}, {1, 10}, {2, 0}, {3, 10}}, 0.5, 2.5, {{0.5, 5}, {1, 10}, {2, 0}, {2.5, 5}}},
        {"vertical step inside", {{0, 0}, {3, 1}, {3, 5}, {6, 5}}, 0, 6, {{0, 0}, {3, 1}, {3, 5}, {6, 5}}},
        {"vertical step right of the view", {{3, 1}, {3, 5}}, 0, 2, {}},
        {"vertical step left of the view", {{3, 1}, {3, 5}}, 4, 6, {}},
        {"vertical step on the view edge", {{3, 1}, {3, 5}}, 3, 6, {{3, 1}, {3, 5}}},
        {"one point inside", {{5, 7}}, 4, 6, {{5, 7}}},
        {"one point outside", {{5, 7}}, 6, 8, {}},
        {"one non-finite point", {{5, kNaN}}, 4, 6, {}},
        {"segments touching a non-finite point skipped", {{0, 0}, {1, kNaN}, {2, 2}, {3, 3}}, 0, 3, {{2, 2}, {3, 3}}},
        {"infinite X skipped", {{0, 0}, {1, 1}, {kInf, 2}}, 0, 3, {{0, 0}, {1, 1}}},
        {"view beyond the data", {{0, 0}, {1, 1}}, 5, 6, {}},
        {"duplicate X inside", {{0, 0}, {1, 1}, {1, 1}, {2, 0}}, 0, 2, {{0, 0}, {1, 1}, {2, 0}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<VisiblePoint> Out = BuildVisiblePoints(Series(C.In), C.XMin, C.XMax);
        // Exact: the edges are the view's own values, and shared points appear once.
        EXPECT_EQ(Pairs(Out), C.Want);
    }
}

// Points out of X order give wrong lines but never a read outside the series (ASan builds
// catch one), and nothing non-finite.
TEST(points, UnorderedSeriesStaysInsideTheList)
{
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Value(-100, 100);
    for (int Round = 0; Round < 200; ++Round) {
        GLLineChartSeries S;
        const int Count = 1 + Round % 17;
        for (int I = 0; I < Count; ++I)
            S.Points.push_back({Value(Random), Value(Random), ""});
        const double A = Value(Random), B = Value(Random);
        for (const bool bInfinite : {false, true})
            for (const bool bSmooth : {false, true})
                for (const VisiblePoint& P : BuildSeriesRenderPoints(S, A, B, bSmooth, bInfinite, 4))
                    ASSERT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y));
    }
}

// Every bucket of the plot's pixel columns keeps its first, lowest, highest and last sample.
TEST(points, InfiniteModeDecimatesToThePixelColumns)
{
    std::mt19937 Random(11);
    std::normal_distribution<double> Noise(0, 1);
    GLLineChartSeries S;
    for (int I = 0; I < 10000; ++I) {
        // Noise with a few spikes that must survive.
        const double Spike = I % 997 == 0 ? 50.0 : 0.0;
        S.Points.push_back({double(I), Noise(Random) + Spike, ""});
    }
    const double XMin = 0, XMax = 9999;
    const std::vector<VisiblePoint> Out = BuildSeriesRenderPoints(S, XMin, XMax, false, true, 100);
    EXPECT_LE(Out.size(), 402u);
    EXPECT_GE(Out.size(), 200u);
    EXPECT_TRUE(std::is_sorted(Out.begin(), Out.end(), [](auto& A, auto& B) { return A.X < B.X; }));

    std::set<std::pair<double, double>> Kept;
    for (const VisiblePoint& P : Out)
        Kept.insert({P.X, P.Y});
    const double Width = (XMax - XMin) / 100;
    std::size_t Next = 0;
    for (int K = 0; K < 100; ++K) {
        const double End = K == 99 ? XMax : XMin + K * Width + Width;
        std::vector<GLLineChartPoint> Bucket;
        while (Next < S.Points.size() && (K == 99 ? S.Points[Next].X <= End : S.Points[Next].X < End))
            Bucket.push_back(S.Points[Next++]);
        ASSERT_FALSE(Bucket.empty());
        auto ByY = [](auto& A, auto& B) { return A.Y < B.Y; };
        const auto Low = std::min_element(Bucket.begin(), Bucket.end(), ByY);
        const auto High = std::max_element(Bucket.begin(), Bucket.end(), ByY);
        for (const GLLineChartPoint* P : {&Bucket.front(), &*Low, &*High, &Bucket.back()})
            EXPECT_TRUE(Kept.count({P->X, P->Y})) << "bucket " << K << " point " << P->X;
    }
    EXPECT_EQ(Next, S.Points.size());
}

TEST(points, DecimationLeavesShortListsAndOtherModesAlone)
{
    GLLineChartSeries S;
    for (int I = 0; I < 150; ++I)
        S.Points.push_back({double(I), std::sin(I * 0.3), ""});
    std::vector<std::pair<double, double>> All;
    for (const GLLineChartPoint& P : S.Points)
        All.emplace_back(P.X, P.Y);
    EXPECT_EQ(Pairs(BuildSeriesRenderPoints(S, 0, 149, false, true, 100)), All);

    // Outside infinite mode nothing is decimated, however long the series.
    GLLineChartSeries Long;
    for (int I = 0; I < 5000; ++I)
        Long.Points.push_back({double(I), double(I % 7), ""});
    EXPECT_EQ(BuildSeriesRenderPoints(Long, 0, 4999, false, false, 100).size(), 5000u);
}

TEST(points, DecimationBucketsFollowThePlotWidth)
{
    const std::pair<double, std::int32_t> Cases[] = {
        {100, 100}, {99.6, 100}, {1600, 1600}, {3, 8}, {0, 8}, {-50, 8}, {kNaN, 8}, {1e300, MaxDecimationBuckets},
        {kInf, MaxDecimationBuckets},
    };
    for (const auto& [Width, Buckets] : Cases)
        EXPECT_EQ(DecimationBuckets(Width), Buckets) << Width;

    // A million points in a 1600-pixel plot: at most 4 per column plus the two ends.
    GLLineChartSeries S;
    S.Points.reserve(1000000);
    for (int I = 0; I < 1000000; ++I)
        S.Points.push_back({I * 0.001, double((std::int64_t(I) * 7919) % 1000), ""});
    EXPECT_LE(BuildSeriesRenderPoints(S, 0, 999.999, false, true, 1600).size(), 4u * 1600 + 2);
    EXPECT_LE(BuildSeriesRenderPoints(S, 0, 999.999, true, true, 1600).size(), 8u * (4 * 1600 + 1) + 1);
}

TEST(points, SmoothingStaysOnTheLineAndEndsOnEachPoint)
{
    const std::vector<VisiblePoint> Line = {{0, 0}, {1, 2}, {2, 4}};
    const std::vector<VisiblePoint> Out = BuildRenderPoints(Line, true);
    ASSERT_EQ(Out.size(), 17u);
    for (const VisiblePoint& P : Out)
        EXPECT_NEAR(P.Y, 2 * P.X, 1e-12);
    EXPECT_EQ(Out.front().X, 0);
    EXPECT_EQ(Out[8].X, 1);
    EXPECT_EQ(Out[8].Y, 2);
    EXPECT_EQ(Out.back().X, 2);
    EXPECT_EQ(Out.back().Y, 4);

    // Unsmoothed, or too short to smooth: unchanged.
    EXPECT_EQ(Pairs(BuildRenderPoints(Line, false)), Pairs(Line));
    const std::vector<VisiblePoint> Two = {{0, 0}, {1, 5}};
    EXPECT_EQ(Pairs(BuildRenderPoints(Two, true)), Pairs(Two));
    EXPECT_TRUE(BuildRenderPoints({}, true).empty());

    // An overshooting curve never runs backwards in X.
    const std::vector<VisiblePoint> Zig = {{0, 0}, {0.01, 100}, {5, -100}, {5.01, 0}};
    const std::vector<VisiblePoint> Curve = BuildRenderPoints(Zig, true);
    EXPECT_TRUE(std::is_sorted(Curve.begin(), Curve.end(), [](auto& A, auto& B) { return A.X < B.X; }));
}

TEST(points, CatmullRomPassesThroughTheInnerPoints)
{
    const VisiblePoint P0{-1, 3}, P1{0, 1}, P2{2, -2}, P3{5, 4};
    const VisiblePoint A = CatmullRomPoint(P0, P1, P2, P3, 0);
    const VisiblePoint B = CatmullRomPoint(P0, P1, P2, P3, 1);
    EXPECT_DOUBLE_EQ(A.X, P1.X);
    EXPECT_DOUBLE_EQ(A.Y, P1.Y);
    EXPECT_DOUBLE_EQ(B.X, P2.X);
    EXPECT_DOUBLE_EQ(B.Y, P2.Y);
}

TEST(points, PushUniquePointMergesAndSkips)
{
    std::vector<VisiblePoint> Points;
    PushUniquePoint(Points, 1, 1);
    PushUniquePoint(Points, 1 + 5e-10, 1 - 5e-10);  // closer than 1e-9 in both: merged
    PushUniquePoint(Points, 1 + 5e-10, 1.5);        // apart in Y: kept
    PushUniquePoint(Points, kNaN, 2);
    PushUniquePoint(Points, 3, kInf);
    EXPECT_EQ(Pairs(Points), (std::vector<std::pair<double, double>>{{1, 1}, {1 + 5e-10, 1.5}}));
}

// Outside data that the owner may hand over: nothing non-finite ever comes out.
TEST(points, AwkwardSeriesGiveOnlyFinitePoints)
{
    using P = std::vector<std::pair<double, double>>;
    const P Cases[] = {
        {},
        {{kNaN, kNaN}},
        {{0, 1e308}, {1, -1e308}, {2, 1e308}, {3, -1e308}},
        {{-1e308, 0}, {1e308, 1}},
        {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
        {{0, kInf}, {1, 1}, {kNaN, 2}, {3, 3}, {4, -kInf}, {5, 5}},
    };
    for (const P& In : Cases) {
        const GLLineChartSeries S = Series(In);
        for (const auto& [XMin, XMax] : {std::pair{-1e308, 1e308}, {0.0, 3.0}, {kNaN, 1.0}, {3.0, 0.0}})
            for (const bool bInfinite : {false, true})
                for (const bool bSmooth : {false, true})
                    for (const VisiblePoint& Out : BuildSeriesRenderPoints(S, XMin, XMax, bSmooth, bInfinite, 100))
                        EXPECT_TRUE(std::isfinite(Out.X) && std::isfinite(Out.Y));
    }
    // The huge swings keep their samples rather than losing them to overflow.
    const GLLineChartSeries Swing = Series(Cases[2]);
    EXPECT_EQ(BuildSeriesRenderPoints(Swing, 0, 3, true, false, 100).size(), 25u);
}

TEST(points, MappingToNdcAndPixels)
{
    // Plot from x -0.5 to 0.5 and y -0.25 (bottom) to 0.75 (top); view [10, 20], Y range [0, 4].
    const PlotMapping Map(10, 20, 0, 4, -0.5, 0.75, 0.5, -0.25);
    EXPECT_DOUBLE_EQ(Map.MapX(10), -0.5);
    EXPECT_DOUBLE_EQ(Map.MapX(15), 0.0);
    EXPECT_DOUBLE_EQ(Map.MapX(20), 0.5);
    EXPECT_DOUBLE_EQ(Map.MapY(0), -0.25);
    EXPECT_DOUBLE_EQ(Map.MapY(4), 0.75);

    // A degenerate view and plot (all zero before the first frame) divide by nothing.
    const PlotMapping Flat(5, 5, 1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(std::isfinite(Flat.MapX(7)) && std::isfinite(Flat.MapY(-3)));

    EXPECT_DOUBLE_EQ(NdcToPixelX(-1, 800), 0);
    EXPECT_DOUBLE_EQ(NdcToPixelX(1, 800), 800);
    EXPECT_DOUBLE_EQ(NdcToPixelX(0, 0), 0.5);  // a missing size counts as 1 pixel
    EXPECT_DOUBLE_EQ(NdcToPixelY(1, 600), 0);  // top edge
    EXPECT_DOUBLE_EQ(NdcToPixelY(-1, 600), 600);
}

} // namespace
