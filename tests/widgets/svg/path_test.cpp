// SVG path data: commands, relative forms, implicit repetition, subpath flushing, the error
// rules, Bézier flattening and arcs against an endpoint-to-centre reference.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "svg_test_util.h"
#include "widgets/glsvg_internal.h"

using namespace GLSVGInternal;
using namespace svg_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ParseResult
{
    bool bOk = false;
    std::vector<GLSVG::Contour> Contours;
};

ParseResult ParsePath(const std::string& Data, std::size_t MaxPoints = kMaxDocumentPoints)
{
    ParseResult R;
    PathParser Parser(Data, MaxPoints);
    R.bOk = Parser.Parse(R.Contours);
    return R;
}

struct PathCase
{
    const char* Data;
    bool bOk;
    std::vector<ExpectedContour> Want;
};

TEST(path, CommandsGiveExactPoints)
{
    const std::vector<PathCase> Cases = {
        {"M 0 0 L 10 0 L 10 10 Z", true, {{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true}}},
        // Implicit lines after M, absolute and relative.
        {"M 0 0 10 0 10 10", true, {{{{0, 0}, {10, 0}, {10, 10}}, false}}},
        {"m 5 5 1 0 0 1", true, {{{{5, 5}, {6, 5}, {6, 6}}, false}}},
        {"M10,10 h 5 v 5", true, {{{{10, 10}, {15, 10}, {15, 15}}, false}}},
        {"M10 10 H 20 V 30 h -5", true, {{{{10, 10}, {20, 10}, {20, 30}, {15, 30}}, false}}},
        // Implicit repetition of L and l.
        {"M0 0 L 1 1 2 2 l 1 0 1 0", true, {{{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}, false}}},
        // No M: the origin is not part of the contour.
        {"L 10 10 L 20 20", true, {{{{10, 10}, {20, 20}}, false}}},
        // A lone M, and M x y Z (two points), give nothing.
        {"M 0 0 Z", true, {}},
        {"M 0 0", true, {}},
        {"M 0 0 M 5 5 L 6 6", true, {{{{5, 5}, {6, 6}}, false}}},
        // Z does not flush: drawing on after it continues the same closed subpath.
        {"M 0 0 L 10 0 L 10 10 Z L 0 10 Z", true, {{{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}, {0, 0}}, true}}},
        // A closed contour always ends on its first point, also when drawing goes on after
        // Z or the data has no M.
        {"M 0 0 L 10 0 Z L 5 5", true, {{{{0, 0}, {10, 0}, {0, 0}, {5, 5}, {0, 0}}, true}}},
        {"L 10 10 L 20 20 Z", true, {{{{10, 10}, {20, 20}, {0, 0}, {10, 10}}, true}}},
        // After z the current point is the subpath's start, so m is relative to it.
        {"m 0 0 l 10 0 l 0 10 z m 1 1 l 1 0",
         true,
         {{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true}, {{{1, 1}, {2, 1}}, false}}},
        // Numbers without separators: a sign starts a new number, so does a second point.
        {"M10-5L1e2,0 .5.5", true, {{{{10, -5}, {100, 0}, {0.5, 0.5}}, false}}},
        // A letter that is no command is skipped when no number follows it.
        {"M0 0 L5 5 x L6 6", true, {{{{0, 0}, {5, 5}, {6, 6}}, false}}},
        // A zero radius and an arc ending on its start are single points.
        {"M 0 0 A 0 5 0 0 1 10 0", true, {{{{0, 0}, {10, 0}}, false}}},
        {"M 0 0 L 5 0 A 5 5 0 0 1 5 0", true, {{{{0, 0}, {5, 0}, {5, 0}}, false}}},

        // Errors: the pending subpath is dropped, flushed ones remain.
        {"M 0 0 L 10 10 L 5 -", false, {}},
        {"M 0 0 L 1 1 M 2 2 L 3 -", false, {{{{0, 0}, {1, 1}}, false}}},
        {"M 0 0 L 1 1 M 2 2 L 3 .", false, {{{{0, 0}, {1, 1}}, false}}},
        {"10 10 L 5 5", false, {}},
        {"M 0 0 L 1 1 % 2", false, {}},
        {"M 0 0 L 1 1 Z 5 5", false, {}},
        {"M0 0 L 1 1 x 5", false, {}},
        {"M 0", false, {}},
        // Non-finite numbers are no numbers.
        {"M 0 0 L 10 nan", false, {}},
        {"M 0 0 L 1e999 0", false, {}},
        {"M 0 0 L 5 5 M 1 1 L -inf 0", false, {{{{0, 0}, {5, 5}}, false}}},
        {"M 0 0 L 5 5 M 1 1 L 2 +infinity", false, {{{{0, 0}, {5, 5}}, false}}},
    };
    for (const PathCase& Case : Cases) {
        const ParseResult R = ParsePath(Case.Data);
        EXPECT_EQ(R.bOk, Case.bOk) << Case.Data;
        EXPECT_TRUE(SameContours(R.Contours, Case.Want)) << Case.Data << " gave " << Describe(R.Contours);
    }
}

TEST(path, CurveStepsFollowTheChordWithinTheirClamp)
{
    struct Case
    {
        Pt From, To;
        int Steps;
    };
    const double Huge = std::numeric_limits<double>::max();
    const std::vector<Case> Cases = {
        {{0, 0}, {0, 0}, 10},     {{0, 0}, {36, 0}, 10},     {{0, 0}, {180, 0}, 10},
        {{0, 0}, {181, 0}, 11},   {{0, 0}, {0, -360}, 20},   {{0, 0}, {1296, 0}, 72},
        {{0, 0}, {2000, 0}, 72},  {{-Huge, 0}, {Huge, 0}, 72}, {{0, 0}, {Huge, Huge}, 72},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PathParser::CurveSteps(C.From, C.To), C.Steps) << C.To.X << "," << C.To.Y;
    // A non-finite point (relative coordinates can overflow) still gives a count in range.
    const double Inf = std::numeric_limits<double>::infinity();
    const int Steps = PathParser::CurveSteps({Inf, 0}, {Inf, 0});
    EXPECT_GE(Steps, kMinCurveSteps);
    EXPECT_LE(Steps, kMaxCurveSteps);
}

TEST(path, BezierSegmentsAreSampledOnTheirBernsteinCurves)
{
    struct Case
    {
        const char* Data;
        std::size_t Count; // points of the one contour
        std::size_t Index; // a point to check
        Pt Want;
    };
    const std::vector<Case> Cases = {
        // 36 units: 2 steps, clamped to 10; t = 0.5 is point 5.
        {"M0 0 Q 18 10 36 0", 11, 5, {18, 5}},
        {"M0 0 Q 18 10 36 0", 11, 10, {36, 0}},
        {"M0 0 C 0 10 30 10 30 0", 11, 5, {15, 7.5}},
        {"M0 0 C 0 0 2000 0 2000 0", 73, 72, {2000, 0}},
        {"m 10 10 c 0 10 30 10 30 0", 11, 5, {25, 17.5}},
        {"m 10 10 q 10 10 20 0", 11, 5, {20, 15}},
        // S after L: the first control is the current point.
        {"M0 0 L 10 0 S 20 10 30 0", 12, 6, {16.25, 3.75}},
        // S after C reflects the second control (10,10) about (10,0) to (10,-10).
        {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", 21, 15, {15, -7.5}},
        {"M0 0 C 0 10 10 10 10 0 s 10 -10 10 0", 21, 15, {15, -7.5}},
        // T after Q reflects the control (10,10) about (20,0) to (30,-10); T alone has its
        // control on the start point.
        {"M0 0 Q 10 10 20 0 T 40 0", 21, 15, {30, -5}},
        {"M0 0 T 20 0", 11, 5, {5, 0}},
        // T after T keeps reflecting: (30,-10) about (40,0) gives (50,10).
        {"M0 0 Q 10 10 20 0 T 40 0 T 60 0", 31, 25, {50, 5}},
    };
    for (const Case& C : Cases) {
        const ParseResult R = ParsePath(C.Data);
        ASSERT_TRUE(R.bOk) << C.Data;
        ASSERT_EQ(R.Contours.size(), 1u) << C.Data;
        const auto& P = R.Contours[0].Points;
        ASSERT_EQ(P.size(), C.Count) << C.Data;
        EXPECT_NEAR(P[C.Index].first, C.Want.X, 1e-9) << C.Data;
        EXPECT_NEAR(P[C.Index].second, C.Want.Y, 1e-9) << C.Data;
    }
}

// ---- Arcs -------------------------------------------------------------------------------

// The endpoint to centre conversion as the SVG 1.1 implementation notes write it (F.6.5 and
// the radii correction of F.6.6), with angles by atan2. Gives the arc's points after the
// start at i/steps of the sweep, steps = max radius · |sweep| / 18 within 8..96.
std::vector<Pt> ReferenceArc(Pt P0, double Rx, double Ry, double PhiDeg, bool bLarge, bool bSweep, Pt P1)
{
    const double Phi = PhiDeg * kPi / 180.0;
    const double X1p = std::cos(Phi) * (P0.X - P1.X) / 2 + std::sin(Phi) * (P0.Y - P1.Y) / 2;
    const double Y1p = -std::sin(Phi) * (P0.X - P1.X) / 2 + std::cos(Phi) * (P0.Y - P1.Y) / 2;
    Rx = std::fabs(Rx);
    Ry = std::fabs(Ry);
    const double Lambda = X1p * X1p / (Rx * Rx) + Y1p * Y1p / (Ry * Ry);
    if (Lambda > 1) {
        Rx *= std::sqrt(Lambda);
        Ry *= std::sqrt(Lambda);
    }
    double Root = (Rx * Rx * Ry * Ry - Rx * Rx * Y1p * Y1p - Ry * Ry * X1p * X1p) /
                  (Rx * Rx * Y1p * Y1p + Ry * Ry * X1p * X1p);
    Root = std::sqrt(std::max(0.0, Root)) * (bLarge != bSweep ? 1 : -1);
    const double Cxp = Root * Rx * Y1p / Ry, Cyp = -Root * Ry * X1p / Rx;
    const double Cx = std::cos(Phi) * Cxp - std::sin(Phi) * Cyp + (P0.X + P1.X) / 2;
    const double Cy = std::sin(Phi) * Cxp + std::cos(Phi) * Cyp + (P0.Y + P1.Y) / 2;
    auto Angle = [](double Ux, double Uy, double Vx, double Vy) {
        return std::atan2(Ux * Vy - Uy * Vx, Ux * Vx + Uy * Vy);
    };
    const double Ux = (X1p - Cxp) / Rx, Uy = (Y1p - Cyp) / Ry;
    const double Vx = (-X1p - Cxp) / Rx, Vy = (-Y1p - Cyp) / Ry;
    const double Theta1 = Angle(1, 0, Ux, Uy);
    double DTheta = std::fmod(Angle(Ux, Uy, Vx, Vy), 2 * kPi);
    if (!bSweep && DTheta > 0)
        DTheta -= 2 * kPi;
    else if (bSweep && DTheta < 0)
        DTheta += 2 * kPi;
    const int Steps = static_cast<int>(std::min(96.0, std::max(8.0, std::ceil(std::max(Rx, Ry) * std::fabs(DTheta) / 18))));
    std::vector<Pt> Out;
    for (int I = 1; I <= Steps; ++I) {
        const double A = Theta1 + DTheta * I / Steps;
        Out.push_back({Cx + Rx * std::cos(Phi) * std::cos(A) - Ry * std::sin(Phi) * std::sin(A),
                       Cy + Rx * std::sin(Phi) * std::cos(A) + Ry * std::cos(Phi) * std::sin(A)});
    }
    return Out;
}

TEST(path, ArcsMatchTheEndpointToCentreConversion)
{
    struct Case
    {
        Pt P0;
        double Rx, Ry, Phi;
        bool bLarge, bSweep;
        Pt P1;
        std::size_t Steps;
    };
    const std::vector<Case> Cases = {
        // Half circle of radius 90: sweep π, 90·π/18 rounded up = 16 steps.
        {{0, 0}, 90, 90, 0, false, true, {180, 0}, 16},
        {{0, 0}, 90, 90, 0, false, false, {180, 0}, 16},
        // The four flag combinations on one pair of circles.
        {{0, 0}, 100, 100, 0, false, false, {100, 100}, 9},
        {{0, 0}, 100, 100, 0, false, true, {100, 100}, 9},
        {{0, 0}, 100, 100, 0, true, false, {100, 100}, 27},
        {{0, 0}, 100, 100, 0, true, true, {100, 100}, 27},
        // A rotated ellipse and a negative radius (its magnitude counts).
        {{10, 20}, 300, 100, 30, true, false, {250, -40}, 0},
        {{0, 0}, -200, 50, -45, false, true, {150, 150}, 0},
        // Radii too small: scaled up to a half ellipse, 8 steps at least.
        {{0, 0}, 1, 1, 0, false, true, {10, 0}, 8},
        {{0, 0}, 1, 3, 0, true, true, {10, 10}, 0},
        // Large radii: at most 96 steps.
        {{0, 0}, 5000, 5000, 0, true, true, {10, 0}, 96},
    };
    for (const Case& C : Cases) {
        std::vector<Pt> Got;
        ArcTo(C.P0, C.Rx, C.Ry, C.Phi, C.bLarge, C.bSweep, C.P1, Got);
        const std::vector<Pt> Want = ReferenceArc(C.P0, C.Rx, C.Ry, C.Phi, C.bLarge, C.bSweep, C.P1);
        ASSERT_EQ(Got.size(), Want.size()) << C.Rx << " " << C.Ry << " to " << C.P1.X << "," << C.P1.Y;
        if (C.Steps) {
            EXPECT_EQ(Got.size(), C.Steps);
        }
        EXPECT_GE(Got.size(), static_cast<std::size_t>(kMinArcSteps));
        EXPECT_LE(Got.size(), static_cast<std::size_t>(kMaxArcSteps));
        for (std::size_t I = 0; I < Got.size(); ++I) {
            EXPECT_NEAR(Got[I].X, Want[I].X, 1e-7) << "point " << I;
            EXPECT_NEAR(Got[I].Y, Want[I].Y, 1e-7) << "point " << I;
        }
        // The last point is the end of the arc.
        EXPECT_NEAR(Got.back().X, C.P1.X, 1e-7);
        EXPECT_NEAR(Got.back().Y, C.P1.Y, 1e-7);
    }

    // With sweep 1 the half circle from (0,0) to (180,0) runs through y = -90 (y grows down).
    std::vector<Pt> Half;
    ArcTo({0, 0}, 90, 90, 0, false, true, {180, 0}, Half);
    EXPECT_NEAR(Half[7].X, 90, 1e-9);
    EXPECT_NEAR(Half[7].Y, -90, 1e-9);
}

TEST(path, ArcCommandsAppendTheirPointsAndEndExactly)
{
    // Relative end point, radii and flags as written; the contour holds the start, the 16
    // arc points, then the line.
    const ParseResult R = ParsePath("M 0 0 a 90 90 0 0 1 180 0 l 0 10");
    ASSERT_TRUE(R.bOk);
    ASSERT_EQ(R.Contours.size(), 1u);
    const auto& P = R.Contours[0].Points;
    ASSERT_EQ(P.size(), 1u + 16u + 1u);
    EXPECT_NEAR(P[16].first, 180, 1e-9);
    EXPECT_DOUBLE_EQ(P[17].first, 180);
    EXPECT_DOUBLE_EQ(P[17].second, 10);
    // Flags are any non-zero number; the arc's rotation and radii are never relative.
    const ParseResult Flags = ParsePath("M 10 10 A 90 90 0 0 2 190 10");
    ASSERT_EQ(Flags.Contours.size(), 1u);
    EXPECT_NEAR(Flags.Contours[0].Points[8].second, -80, 1e-9);

    // Flags are single characters: minified data runs them into the next number.
    const ParseResult Packed = ParsePath("M8 1a7 7 0 100 14A7 7 0 008 1z");
    ASSERT_TRUE(Packed.bOk);
    ASSERT_EQ(Packed.Contours.size(), 1u);
    const auto& C = Packed.Contours[0].Points;
    ASSERT_EQ(C.size(), 1u + 8u + 8u + 1u);
    EXPECT_NEAR(C[4].first, 1, 1e-9);
    EXPECT_NEAR(C[4].second, 8, 1e-9);
    EXPECT_NEAR(C[8].first, 8, 1e-9);
    EXPECT_NEAR(C[8].second, 15, 1e-9);
    EXPECT_NEAR(C[12].first, 15, 1e-9);
    EXPECT_TRUE(Packed.Contours[0].bClosed);
}

TEST(path, HugeCoordinatesKeepStepCountsInRange)
{
    // Finite input that overflows while flattening: the counts stay clamped (no integer
    // conversion of an infinite step count) and the parse ends normally. Whether the
    // points are finite is judged per shape by the document parser.
    const std::vector<std::pair<const char*, std::size_t>> Cases = {
        {"M -1e308 0 A 1 1 0 0 1 1e308 0", 1u + 8u},
        {"M 0 0 A 1e308 1e308 0 1 1 1e-300 0", 1u + 1u},
        {"M 0 0 A 1e308 1e308 0 0 1 1e308 1e308", 1u + 96u},
        {"M -1e308 0 C 0 0 0 0 1e308 0", 1u + 72u},
        {"M 1e308 0 l 1e308 0 q 1 1 2 2", 1u + 1u + 10u},
    };
    for (const auto& [Data, Count] : Cases) {
        const ParseResult R = ParsePath(Data);
        EXPECT_TRUE(R.bOk) << Data;
        ASSERT_EQ(R.Contours.size(), 1u) << Data;
        EXPECT_EQ(R.Contours[0].Points.size(), Count) << Data;
    }
}

TEST(path, PointBudgetStopsTheParse)
{
    const std::string Data = "M0 0 L1 1 L2 2 L3 3";
    PathParser Enough(Data, 4);
    std::vector<GLSVG::Contour> Out;
    EXPECT_TRUE(Enough.Parse(Out));
    EXPECT_EQ(Enough.PointCount(), 4u);
    EXPECT_FALSE(Enough.OverBudget());
    ASSERT_EQ(Out.size(), 1u);

    PathParser Short(Data, 3);
    Out.clear();
    EXPECT_FALSE(Short.Parse(Out));
    EXPECT_TRUE(Short.OverBudget());
    EXPECT_TRUE(Out.empty());

    // The closing point a flush adds counts too.
    const std::string Reopened = "M0 0 L1 0 Z L 2 2";
    PathParser Fits(Reopened, 5);
    Out.clear();
    EXPECT_TRUE(Fits.Parse(Out));
    EXPECT_EQ(Out.size(), 1u);
    PathParser Over(Reopened, 4);
    Out.clear();
    EXPECT_FALSE(Over.Parse(Out));
    EXPECT_TRUE(Over.OverBudget());
    EXPECT_TRUE(Out.empty());

    // An arc's 96 points do not fit in 50: the parse stops before appending them.
    const std::string ArcData = "M0 0 A 5000 5000 0 1 1 10 0";
    PathParser Arc(ArcData, 50);
    Out.clear();
    EXPECT_FALSE(Arc.Parse(Out));
    EXPECT_TRUE(Arc.OverBudget());
    EXPECT_EQ(Arc.PointCount(), 1u);
}

} // namespace
