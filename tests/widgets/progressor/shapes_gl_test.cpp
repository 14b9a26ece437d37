// The shape helpers and the hue colour: point counts, segment rules, degenerate shapes,
// refused groups, and HsvColor against python's colorsys.
#include <cstdio>

#include "progressor_fixture.h"

namespace {

namespace Common = GLProgressorCommon;

// The helpers take no renderer argument, so the tests read what was drawn from the fixture's
// recorder.
class shapes : public progressor_test::ProgressorTest
{
protected:
    // The one shape a helper drew, inside its own group; fails when there is not exactly one.
    tarvik_test::RendCall Only()
    {
        // The recorder is not cleared here, so a test has to call Rend.Clear() between two shapes
        // or both are counted. EXPECT is used because ASSERT needs a function returning void; the
        // empty call returned at the end avoids reading S[0] from an empty list.
        const auto S = Shapes();
        EXPECT_EQ(S.size(), 1u);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
        return S.empty() ? tarvik_test::RendCall{} : S[0];
    }
    const GLColor Red{1, 0, 0, 1};
};

TEST_F(shapes, CircleAndRingCounts)
{
    // 24 segments give 24 triangles, hence 72 points of two floats. The rim point checked below is
    // the first triangle's second corner, at x = 0.1 + 0.3.
    Common::DrawCircle(0.1, 0.2, 0.3, Red, 24);
    const auto Disc = Only();
    EXPECT_EQ(Disc.Name, "drawTriangles");
    EXPECT_EQ(Disc.Points.size(), 72u * 2);
    EXPECT_FLOAT_EQ(Disc.Points[2], 0.4f) << "first rim point on +x";
    EXPECT_FLOAT_EQ(Disc.Points[3], 0.2f);

    // Segments is meant for a full turn and shrinks with the sweep, but not below six; each one
    // takes two triangles, or six points. A quarter of 64 is 16 segments and 96 points, while a
    // sweep of 0.01 would come to about 0.1 segments and gets six, or 36 points. An empty or
    // inverted ring and a sweep of zero or less draw nothing.
    const struct
    {
        double Inner, Outer, Sweep;
        int Segments;
        size_t Points; // 0: nothing drawn
    } Rings[] = {
        {0.1, 0.2, Common::kTau / 4, 24, 36}, {0.1, 0.2, Common::kTau / 4, 64, 96}, {0.1, 0.2, 0.01, 64, 36},
        {0.2, 0.2, Common::kTau, 24, 0},      {0.3, 0.2, Common::kTau, 24, 0},     {0.1, 0.2, 0.0, 24, 0},
        {0.1, 0.2, -1.0, 24, 0},              {0.1, 0.2, Common::kTau, 72, 432},
    };
    for (const auto& R : Rings) {
        Rend.Clear();
        Common::DrawRing(0, 0, R.Inner, R.Outer, 0.5, R.Sweep, Red, R.Segments);
        if (R.Points == 0) {
            // Not even a group may be opened for a degenerate ring, which is why all calls are
            // checked and not just shapes.
            EXPECT_TRUE(Rend.Calls().empty()) << "inner " << R.Inner << " outer " << R.Outer << " sweep " << R.Sweep;
            continue;
        }
        const auto Call = Only();
        EXPECT_EQ(Call.Points.size(), R.Points * 2) << "sweep " << R.Sweep << " segments " << R.Segments;
        // First triangle: outer and inner point at the start angle.
        EXPECT_FLOAT_EQ(Call.Points[0], float(std::cos(0.5) * R.Outer));
        EXPECT_FLOAT_EQ(Call.Points[3], float(std::sin(0.5) * R.Inner));
    }
    Rend.Clear();
    Common::DrawCircle(0, 0, 0.0, Red, 24);
    Common::DrawCircle(0, 0, -0.1, Red, 24);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(shapes, PolygonsTrianglesSpokesAndPolylines)
{
    Common::DrawPolygon(0, 0, 0.5, 2, 0.0, Red, true);
    EXPECT_TRUE(Rend.Calls().empty()) << "two sides draw nothing";
    // A filled polygon takes two triangles fewer than it has sides.
    Common::DrawPolygon(0, 0, 0.5, 6, 0.0, Red, true);
    auto Call = Only();
    EXPECT_EQ(Call.Points.size(), 4u * 3 * 2) << "four triangles";
    EXPECT_FLOAT_EQ(Call.Points[0], 0.5f) << "first vertex at the angle, no quarter turn";
    Rend.Clear();
    Common::DrawPolygon(0, 0, 0.5, 6, 0.0, Red, false);
    Call = Only();
    EXPECT_EQ(Call.Name, "drawPolyline");
    // Six points without a repeat of the first: the closed flag supplies the last edge.
    EXPECT_EQ(Call.Points.size(), 12u);
    EXPECT_TRUE(Call.bFlag) << "closed";
    EXPECT_EQ(Call.Args.back(), 1.0f) << "width 1";

    Rend.Clear();
    // Angle 0 points up here, whereas DrawPolygon starts on +x. The first vertex is at y = 0.2 +
    // 0.3, and its x is compared with a tolerance because the quarter turn is subject to rounding.
    Common::DrawTriangle(0.1, 0.2, 0.3, 0.0, Red, true, 2.0f);
    Call = Only();
    EXPECT_EQ(Call.Name, "drawTriangles");
    EXPECT_NEAR(Call.Points[0], 0.1f, 1e-7);
    EXPECT_FLOAT_EQ(Call.Points[1], 0.5f) << "first vertex straight up";
    Rend.Clear();
    Common::DrawTriangle(0.1, 0.2, 0.3, 0.0, Red, false, 3.5f);
    Call = Only();
    EXPECT_EQ(Call.Name, "drawPolyline");
    EXPECT_TRUE(Call.bFlag);
    EXPECT_EQ(Call.Args.back(), 3.5f);

    Rend.Clear();
    Common::DrawSpoke(0, 0, 0.0, 0.1, 0.5, 0.02, Red);
    Call = Only();
    // The 0.02 is half the width: the bar reaches from y = 0.02 to -0.02. Its two triangles share
    // the diagonal from the inner upper to the outer lower corner.
    const std::vector<float> Spoke = {0.1f, 0.02f, 0.5f, 0.02f, 0.5f, -0.02f, 0.1f, 0.02f, 0.5f, -0.02f, 0.1f, -0.02f};
    ASSERT_EQ(Call.Points.size(), Spoke.size());
    for (size_t i = 0; i < Spoke.size(); ++i)
        EXPECT_NEAR(Call.Points[i], Spoke[i], 1e-7) << i;

    Rend.Clear();
    Common::DrawPolyline({{0.0, 0.0}}, Red);
    EXPECT_TRUE(Rend.Calls().empty()) << "one point draws nothing";
    Common::DrawPolyline({{0.0, 0.0}, {0.5, 0.25}, {0.75, 0.0}}, Red);
    Call = Only();
    EXPECT_EQ(Call.Name, "drawPolyline");
    EXPECT_FALSE(Call.bFlag);
    EXPECT_EQ(Call.Points, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.25f, 0.75f, 0.0f}));
}

TEST_F(shapes, GearAlternatesOuterAndInnerPoints)
{
    // Five teeth make ten steps of one triangle each. Floats 2 to 5 are the first triangle's rim
    // points, outer then inner; the second triangle starts at float 6, so 8 and 9 are its first
    // rim point.
    Common::DrawGear(0, 0, 0.2, 0.4, 5, 0.0, Red);
    const auto Call = Only();
    ASSERT_EQ(Call.Points.size(), 10u * 3 * 2);
    EXPECT_FLOAT_EQ(Call.Points[2], 0.4f) << "even step starts on the outer radius";
    EXPECT_NEAR(std::hypot(Call.Points[4], Call.Points[5]), 0.2, 1e-6);
    EXPECT_NEAR(std::hypot(Call.Points[8], Call.Points[9]), 0.2, 1e-6) << "odd step starts on the inner radius";
}

TEST_F(shapes, NothingWithoutRendererOrAfterARefusal)
{
    // Each helper gets arguments that would draw something, so an empty recording is due to the
    // renderer and not to a degenerate shape.
    const auto DrawAll = [&] {
        Common::DrawRect(0, 0.5, 0.5, 0, Red);
        Common::DrawCircle(0, 0, 0.3, Red, 24);
        Common::DrawRing(0, 0, 0.1, 0.2, 0, 1, Red, 24);
        Common::DrawTriangle(0, 0, 0.3, 0, Red, false, 1);
        Common::DrawPolygon(0, 0, 0.3, 5, 0, Red, true);
        Common::DrawSpoke(0, 0, 0, 0.1, 0.2, 0.01, Red);
        Common::DrawPolyline({{0, 0}, {1, 1}}, Red);
        Common::DrawGear(0, 0, 0.1, 0.2, 8, 0, Red);
    };
    Rend.bFailAllBeginFrames = true;
    DrawAll();
    // Each of the eight helpers asks for one group. A refused group must not be ended, or the
    // brackets would no longer balance.
    EXPECT_EQ(Rend.Count("beginFrame"), 8u);
    EXPECT_EQ(Rend.Count("endFrame"), 0u);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Rend.bFailAllBeginFrames = false;
    Rend.Clear();
    p->pRend = nullptr;
    DrawAll();
    p->pRend = &Rend;
    EXPECT_TRUE(Rend.Calls().empty());
    p = nullptr;
    // No check follows: the calls just have to return.
    DrawAll(); // no core at all
}

TEST_F(shapes, HsvColorMatchesColorsys)
{
    // A grid over hue, saturation and value, beyond their ranges on purpose.
    const double Hues[] = {-0.25, 0.0, 0.1, 1.0 / 3.0, 0.5, 0.75, 0.99, 1.0, 2.6};
    const double Sats[] = {-1.0, 0.0, 0.4, 1.0, 2.0};
    const double Vals[] = {-1.0, 0.0, 0.3, 1.0, 1.5};
    std::string Args;
    // The script's output carries no keys, so the reading loops below have to nest in this same
    // order.
    for (double H : Hues)
        for (double S : Sats)
            for (double V : Vals) {
                char Line[96];
                // 17 significant digits bring a double back unchanged. Three such numbers with
                // separators stay under the 96 characters of the buffer.
                std::snprintf(Line, sizeof(Line), "%.17g,%.17g,%.17g;", H, S, V);
                Args += Line;
            }
    // The slice drops the empty piece after the last semicolon. fmod keeps the sign, so a hue of
    // -0.25 needs the added 1 to become 0.75, while 2.6 becomes 0.6. Saturation and value are
    // clamped first, since colorsys does not do it.
    const std::string Script =
        "import colorsys,math,sys\n"
        "for t in sys.argv[1].split(';')[:-1]:\n"
        "  h,s,v=map(float,t.split(','))\n"
        "  h=math.fmod(h,1.0)\n"
        "  h=h+1.0 if h<0 else h\n"
        "  print('%.17g %.17g %.17g'%colorsys.hsv_to_rgb(h,min(max(s,0),1),min(max(v,0),1)))\n";
    // The script stands in double quotes for the shell and so uses single quotes inside; the
    // single quotes around the arguments keep their semicolons from ending the command.
    const std::string Command = "python3 -c \"" + Script + "\" '" + Args + "'";
    FILE* Pipe = popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    for (double H : Hues)
        for (double S : Sats)
            for (double V : Vals) {
                double R = -1, G = -1, B = -1;
                // One line of three numbers is read per combination, 9 * 5 * 5 = 225 in all; a
                // missing python or a failed script ends the test here.
                ASSERT_EQ(std::fscanf(Pipe, "%lf %lf %lf", &R, &G, &B), 3);
                const GLColor C = Common::HsvColor(H, S, V, 0.7);
                EXPECT_NEAR(C.R, R, 1e-6) << H << " " << S << " " << V;
                EXPECT_NEAR(C.G, G, 1e-6) << H << " " << S << " " << V;
                EXPECT_NEAR(C.B, B, 1e-6) << H << " " << S << " " << V;
                EXPECT_EQ(C.Alpha, 0.7f);
            }
    pclose(Pipe);
    // These fixed colours do not depend on python. The local Red hides the fixture's member of
    // that name.
    const GLColor Red = Common::HsvColor(0, 1, 1, 1);
    EXPECT_TRUE(widgets_test::SameColour(Red, GLColor(1, 0, 0, 1)));
    const GLColor Green = Common::HsvColor(1.0 / 3.0, 1, 1, 0.5);
    EXPECT_NEAR(Green.R, 0.0, 1e-6);
    EXPECT_NEAR(Green.G, 1.0, 1e-6);
    EXPECT_EQ(Green.Alpha, 0.5f);
    EXPECT_EQ(Common::HsvColor(0.2, 1, 1, 3.0).Alpha, 3.0f) << "alpha is not clamped";
    // Saturation 2 is clamped to 1 and value -1 to 0, which gives black whatever the hue.
    const GLColor Black = Common::HsvColor(0.4, 2.0, -1.0, 1);
    EXPECT_EQ(Black.R + Black.G + Black.B, 0.0f);
}

} // namespace
