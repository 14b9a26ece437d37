// The debug curve: evaluation, sampling, and what Render3D asks of the renderer, recorded.
#include <cmath>

#include <gtest/gtest.h>

#include "core/core.h"
#include "gfx_desktop/bezier.h"
#include "recording_rend.h"

namespace {

using tarvik_test::RecordingRend;

// Checks a cubic curve by evaluating it, by sampling its path and by reading back the calls that
// Render3D makes. The fixture points the global p at a Core whose pRend is a recording renderer,
// so Render3D draws into a list of calls that the tests compare. A render also moves the curve's
// ends: afterwards P0 and P3 are expected at (-1, 0.25) and (1, 0.25) instead of the default (-2,
// 0) and (2, 0). Evaluation tests therefore run on a curve that has not been rendered.
void ExpectPoint(const Point3D& P, double X, double Y, double Z)
{
    EXPECT_NEAR(P.X, X, 1e-12);
    EXPECT_NEAR(P.Y, Y, 1e-12);
    EXPECT_NEAR(P.Z, Z, 1e-12);
}

class bezier : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pRend = &Rend;
        // 0.5 and 0.25 are exact in binary, so coordinates that depend on them can be compared
        // closely.
        Rend.sinFrame = 0.5f;
        Rend.cosFrame = 0.25f;
        p = &Root;
    }
    // Root is a member of the fixture, so p would dangle in the next test if it were left set.
    void TearDown() override { p = nullptr; }

    RecordingRend Rend;
    Core Root;
    Bezier Curve;
};

TEST_F(bezier, PointsOnTheDefaultCurve)
{
    ExpectPoint(*Curve.GetPoint(0.0f), -2, 0, 0);
    // The expected points imply P1 = (-1, 1) and P2 = (1, -1), so the controls cancel at the
    // middle: (P0 + 3 P1 + 3 P2 + P3) / 8 = 0.
    ExpectPoint(*Curve.GetPoint(0.5f), 0, 0, 0);
    ExpectPoint(*Curve.GetPoint(1.0f), 2, 0, 0);
    // t = 0.25: 27/64 P0 + 27/64 P1 + 9/64 P2 + 1/64 P3.
    ExpectPoint(*Curve.GetPoint(0.25f), -1.09375, 0.28125, 0);
    // Not clamped: t = 2 extrapolates (-P0 + 6 P1 - 12 P2 + 8 P3).
    ExpectPoint(*Curve.GetPoint(2.0f), 0, 18, 0);
}

TEST_F(bezier, PathLeavesOutTheEndPoint)
{
    const auto Path = Curve.GetPath();
    ASSERT_EQ(Path->size(), 100u);
    ExpectPoint(Path->front(), -2, 0, 0);
    for (const Point3D& P : *Path)
        EXPECT_FALSE(P.X == 2.0 && P.Y == 0.0 && P.Z == 0.0);
    EXPECT_LT(Path->back().X, 2.0);

    Curve.Steps = 0;
    EXPECT_TRUE(Curve.GetPath()->empty());
    // A negative count is treated like zero: an empty path, not a huge size.
    Curve.Steps = -3;
    EXPECT_TRUE(Curve.GetPath()->empty());
}

TEST_F(bezier, PointsThenPolylineFromTheMovedEnds)
{
    Curve.bPoints = true;
    Curve.Render3D();
    ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawRect", "drawRect", "drawRect",
                                                      "endFrame", "beginFrame", "drawPolyline", "endFrame"}));
    ExpectPoint(Curve.P0, -1, 0.25, 0);
    ExpectPoint(Curve.P3, 1, 0.25, 0);

    const auto Squares = Rend.CallsNamed("drawRect");
    const Point3D* Controls[] = {&Curve.P0, &Curve.P1, &Curve.P2, &Curve.P3};
    for (size_t i = 0; i < 4; ++i) {
        // Narrowed to float before the 0.01 offset is applied, since the comparison below is
        // exact.
        const float X = float(Controls[i]->X), Y = float(Controls[i]->Y);
        EXPECT_EQ(Squares[i].Args, (std::vector<float>{X - 0.01f, Y + 0.01f, X + 0.01f, Y - 0.01f}));
        EXPECT_EQ(Squares[i].Color.R, 1.0f);
        EXPECT_EQ(Squares[i].Color.Alpha, 1.0f);
    }

    const auto Line = Rend.CallsNamed("drawPolyline")[0];
    ASSERT_EQ(Line.Points.size(), 202u); // 101 points
    EXPECT_FLOAT_EQ(Line.Points[0], -1.0f);
    EXPECT_FLOAT_EQ(Line.Points[1], 0.25f);
    EXPECT_NEAR(Line.Points[200], 1.0f, 1e-5f);
    EXPECT_NEAR(Line.Points[201], 0.25f, 1e-5f);
    EXPECT_FALSE(Line.bFlag); // open
    EXPECT_EQ(Line.Args, (std::vector<float>{1.0f}));
    EXPECT_EQ(Line.Color.G, 1.0f);
}

TEST_F(bezier, StepCountsShapeThePolyline)
{
    struct Case
    {
        int Steps;
        size_t Points;
    };
    for (const Case C : {Case{1, 2}, Case{0, 1}, Case{-2, 1}}) {
        Rend.Clear();
        Curve.Steps = C.Steps;
        Curve.Render3D();
        EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawPolyline", "endFrame"}));
        const auto Line = Rend.CallsNamed("drawPolyline");
        ASSERT_EQ(Line.size(), 1u);
        ASSERT_EQ(Line[0].Points.size(), 2 * C.Points) << C.Steps;
        // The curve is rendered three times here and P0 is still at -1, so repeated renders do not
        // shift the ends further.
        EXPECT_FLOAT_EQ(Line[0].Points[0], -1.0f);
        if (C.Points == 2) {
            EXPECT_FLOAT_EQ(Line[0].Points[2], 1.0f); // B(1) = P3
        }
    }
}

TEST_F(bezier, RefusedGroupsAndMissingRendererDrawNothing)
{
    Curve.bPoints = true;
    // The refused first group draws no squares and gets no endFrame, yet the polyline's group
    // still follows.
    Rend.FailNextBeginFrames(1);
    Curve.Render3D();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "beginFrame", "drawPolyline", "endFrame"}));
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    Rend.Clear();
    Root.pRend = nullptr;
    Curve.Render3D();
    p = nullptr;
    Curve.Render3D();
    EXPECT_TRUE(Rend.Calls().empty());
}

} // namespace
