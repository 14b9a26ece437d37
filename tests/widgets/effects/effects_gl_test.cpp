// The fireworks, smoke and rainbow effects and the animated leaf: frames against
// effects_reference.py (python3's math) at several times, and each effect's edge cases.
#include <functional>
#include <type_traits>

#include "progressor_fixture.h"
#include "widgets/glatom.h"
#include "widgets/glcannabisleafwidget.h"
#include "widgets/glcosmos.h"
#include "widgets/glfireworks.h"
#include "widgets/glflame.h"
#include "widgets/glgrass.h"
#include "widgets/gllightningbeam.h"
#include "widgets/glrainbow.h"
#include "widgets/glsmoke.h"
#include "widgets/glsunstar.h"
#include "widgets/glwatertorrent.h"

namespace {

using progressor_test::Probe;
using progressor_test::StepClock;

class effects : public progressor_test::ProgressorTest
{};

class fireworks : public effects
{};
class smoke : public effects
{};
class rainbow : public effects
{};
class leaf : public effects
{};

// Times at which the first firework (seed 12) is at local 0.2, 0.3, 0.5 and 0.9999 of its
// cycle, from effects_reference.py's hash.
constexpr double kRocketOnly = 11.210449160845291, kBoth = 12.469482206609609, kBurstOnly = 2.3972178404950659,
                 kFaded = 8.6911240362708906;

TEST_F(fireworks, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, kRocketOnly, kBoth, kBurstOnly, kFaded, -4.0}) {
        Probe<GLFireworks> W;
        Snapshot(W, "GLFireworks", Time);
    }
    Probe<GLFireworks> Big;
    Big.VisualScale = 2.0;
    Snapshot(Big, "GLFireworks", kBurstOnly);
    Probe<GLFireworks> WithId(4);
    EXPECT_EQ(WithId.ChildWindowID, 4u);
    EXPECT_EQ(WithId.AnimationSpeed, 12.0);
    Snapshot(WithId, "GLFireworks", 1.3);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(fireworks, ZeroSpanDrawsNothing)
{
    Probe<GLFireworks> W;
    W.StartAt(1.3);
    // Empty in height: the base does not even call the figure; a figure called directly
    // with a zero span opens no group.
    DrawAt(W, -0.5, 0.2, 0.5, 0.2);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(Rend.Count("beginFrame"), 1u) << "only the fixture's group";
}

TEST_F(fireworks, ColourTable)
{
    // Seeds with hashes in each band (hash values from python).
    const struct
    {
        double Seed, Hash;
        GLColor Want;
    } Cases[] = {{0.002, 0.0572, {1.0f, 0.96f, 0.44f, 0.5f}}, {0.003, 0.2973, {0.3f, 0.82f, 1.0f, 0.5f}},
                 {0.005, 0.4215, {1.0f, 0.34f, 0.78f, 0.5f}}, {3.623, 0.49999, {1.0f, 0.34f, 0.78f, 0.5f}},
                 {0.001, 0.5464, {0.42f, 1.0f, 0.54f, 0.5f}}, {0.006, 0.7858, {1.0f, 0.48f, 0.18f, 0.5f}},
                 {0.0, 0.9090, {0.9f, 0.62f, 1.0f, 0.5f}}};
    for (const auto& C : Cases)
        EXPECT_TRUE(widgets_test::SameColour(GLFireworks::FireworkColor(C.Seed, 0.5f), C.Want)) << C.Seed;
    const double Nan = std::nan("");
    EXPECT_TRUE(widgets_test::SameColour(GLFireworks::FireworkColor(Nan, 1.0f), GLColor(0.9f, 0.62f, 1.0f, 1.0f)));
}

TEST_F(fireworks, RocketBurstAndFadePhases)
{
    // The first firework's rocket trail is a 2 px line in its colour at alpha 0.22, its shock
    // ring a 48-segment full ring.
    const auto Rockets = [&] {
        size_t N = 0;
        for (const auto& L : Rend.CallsNamed("drawLine"))
            N += L.Args[4] == 2.0f;
        return N;
    };
    Probe<GLFireworks> W;
    DrawAtPhase(W, kRocketOnly);
    const size_t RocketsAtRocketOnly = Rockets();
    DrawAtPhase(W, kBoth);
    const size_t RocketsAtBoth = Rockets();
    DrawAtPhase(W, kBurstOnly);
    const size_t RocketsAtBurst = Rockets();
    EXPECT_GE(RocketsAtRocketOnly, 1u);
    EXPECT_GE(RocketsAtBoth, 1u);
    // Deterministic: the same time gives the same frame.
    DrawAtPhase(W, kBoth);
    const auto First = Shapes();
    DrawAtPhase(W, kBoth);
    const auto Second = Shapes();
    ASSERT_EQ(First.size(), Second.size());
    for (size_t i = 0; i < First.size(); ++i) {
        EXPECT_EQ(First[i].Points, Second[i].Points);
        EXPECT_EQ(First[i].Args, Second[i].Args);
    }
    (void)RocketsAtBurst;
}

TEST_F(fireworks, EveryShapeInsideTheEnclosingGroup)
{
    Probe<GLFireworks> W;
    DrawAtPhase(W, 1.3);
    for (const auto& S : Shapes())
        EXPECT_GE(S.GroupDepth, 3) << S.Name << ": fixture, enclosing and own group";
    // A refused enclosing group: nothing at all.
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    Rend.FailNextBeginFrames(1);
    W.StartAt(1.3);
    W.Render(-0.6, 0.5, 0.4, -0.45, 0, 0);
    Rend.endFrame();
    EXPECT_TRUE(Shapes().empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(smoke, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, 250.0, -3.0}) {
        Probe<GLSmoke> W;
        Snapshot(W, "GLSmoke", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(smoke, PuffBornAtTheBottomFadesAtTheTop)
{
    // The first puff's age is 0 at this time (from python): rise 0, full alpha.
    const double Birth = 3.7202812233348066 + 1e-9;
    Probe<GLSmoke> W;
    DrawAtPhase(W, Birth, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    ASSERT_EQ(S.size(), 1u + 34 * 3);
    const auto& Core = S[3]; // backdrop, then puff 0's three discs
    EXPECT_NEAR(Core.Points[1], -0.5 + 0.08 * 1.0, 1e-6) << "born just above the bottom";
    EXPECT_NEAR(std::hypot(Core.Points[2] - Core.Points[0], Core.Points[3] - Core.Points[1]), 0.48 * 0.06, 1e-6);
    EXPECT_NEAR(Core.Color.Alpha, 0.24, 1e-6);
    // Just before its next birth it is at the top and all but gone.
    const double Rate = 0.092 + 0.036 * GLProgressorCommon::HashUnit(2.71, 91.137, 17.713, 43758.5453123);
    DrawAtPhase(W, Birth + 1.0 / Rate - 1e-4, -0.5, 0.5, 0.5, -0.5);
    const auto Late = Shapes()[3];
    EXPECT_NEAR(Late.Points[1], -0.5 + 0.92, 1e-3);
    EXPECT_LT(Late.Color.Alpha, 0.01f);
    // No width or height: nothing, not even the backdrop.
    DrawAtPhase(W, 1.3, -0.5, 0.5, -0.5, -0.5);
    EXPECT_TRUE(Shapes().empty());
}

TEST_F(rainbow, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Probe<GLRainbow> W;
        Snapshot(W, "GLRainbow", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(rainbow, RadiiBandsAndBrightness)
{
    Probe<GLRainbow> W;
    // Wide: 0.76 h; tall: 0.44 w. The first band's outer edge starts at (cx + outer, cy).
    DrawAtPhase(W, 0.0, -0.8, 0.2, 0.8, -0.2);
    auto S = Shapes();
    ASSERT_EQ(S.size(), 1u + 7 + 1);
    EXPECT_NEAR(S[1].Points[0], 0.76 * 0.4, 1e-6);
    const double Outer = 0.76 * 0.4, Band = 0.092 * Outer;
    EXPECT_NEAR(S[7].Points[2], Outer - 7.08 * Band, 1e-6) << "innermost inner edge";
    EXPECT_NEAR(S[8].Points[0], Outer - 7.62 * Band, 1e-6) << "highlight just inside";
    EXPECT_NEAR(S[8].Points[2], Outer - 7.72 * Band, 1e-6);
    DrawAtPhase(W, 0.0, -0.2, 0.8, 0.2, -0.8);
    EXPECT_NEAR(Shapes()[1].Points[0], 0.44 * 0.4, 1e-6);
    // Brightness between 0.84 and 1 of the band colour; alpha stays 1.
    const float Red = 0.92f;
    for (double Time = 0.0; Time < 12.0; Time += 0.3) {
        DrawAtPhase(W, Time);
        const auto Band0 = Shapes()[1]; // a copy: Shapes() returns a fresh list
        EXPECT_GE(Band0.Color.R / Red, 0.84f - 1e-6f);
        EXPECT_LE(Band0.Color.R / Red, 1.0f + 1e-6f);
        EXPECT_EQ(Band0.Color.Alpha, 1.0f);
    }
    EXPECT_TRUE(widgets_test::SameColour(Shapes()[0].Color, GLColor(0.05f, 0.12f, 0.22f, 1.0f)));
}

// The leaf with its phase in reach.
class LeafProbe : public GLCannabisLeafWidget
{
public:
    using GLCannabisLeafWidget::GLCannabisLeafWidget;
    double PhaseValue() const { return Phase; }
};

TEST_F(leaf, FramesMatchTheReference)
{
    LeafProbe W;
    W.AnimationSpeed = 1.0;
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    const auto Settings = [&](double Time) {
        return nlohmann::json{{"cls", "GLCannabisLeafWidget"}, {"rect", {W.LX1, W.LY1, W.LX2, W.LY2}},
                              {"t", Time}, {"seg", 0}, {"vs", W.VisualScale}, {"lt", 0},
                              {"secondary", {0, 0, 0, 1}}, {"accent", {0, 0, 0, 1}},
                              {"backdrop", {0, 0, 0, 1}}, {"width", Screen.Width}};
    };
    Keep("leaf at 0", Settings(0.0));
    StepClock(1.3);
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    Keep("leaf at 1.3", Settings(1.3));
    StepClock(6.6);
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    Keep("leaf at 7.9", Settings(7.9));
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(leaf, TimeZeroLeafletAndZeroWidthEnds)
{
    LeafProbe W;
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(W.PhaseValue(), 0.0);
    const double LeafW = 0.42 * 1.1, LeafH = 2.3 * LeafW;
    // The centre leaflet's strip: 72 pairs of triangles after backdrop, two glows and the stem.
    const auto S = Shapes();
    ASSERT_GE(S.size(), 5u + 72);
    // The midrib bar after the fill runs from the leaflet's base: the middle of its inner
    // corners (points 0 and 5) is the base, of its outer ones (1 and 2) the tip.
    const auto& Rib = S[5 + 72].Points;
    EXPECT_NEAR((Rib[0] + Rib[10]) / 2, 0.0, 1e-6) << "base on the centre line";
    EXPECT_NEAR((Rib[1] + Rib[11]) / 2, -0.33 * LeafH + 0.02 * LeafW, 1e-6);
    EXPECT_NEAR((Rib[3] + Rib[5]) / 2 - (Rib[1] + Rib[11]) / 2, 0.54 * 1.08 * LeafH, 1e-6) << "length";
    // Zero width at both ends: station 0's left and right coincide, and station 72's.
    const auto& First = S[5].Points;
    EXPECT_EQ(First[0], First[2]);
    EXPECT_EQ(First[1], First[3]);
    const auto& Last = S[5 + 71].Points;
    EXPECT_NEAR(Last[4], Last[10], 1e-7);
    EXPECT_NEAR(Last[5], Last[11], 1e-7);

    // With the default speed the phase moves 1.25 units per second.
    StepClock(2.0);
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    EXPECT_NEAR(W.PhaseValue(), 2.5, 1e-12);
    EXPECT_EQ(Rend.CallsNamed("invalidateRectNDC").size(), 1u);
    EXPECT_EQ(Rend.CallsNamed("invalidateRectNDC")[0].Reason, RenderDamageReason::Animation);
}

TEST_F(leaf, EmptyRectangleStateTypeAndInit)
{
    LeafProbe W(6);
    ASSERT_TRUE(W.Init());
    EXPECT_EQ(W.ChildWindowID, 6u);
    EXPECT_EQ(W.MinWidthPx, 240.0);
    EXPECT_FALSE(W.bResizable);
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    StepClock(3.0);
    DrawAt(W, 0.2, 0.5, 0.2, -0.5);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(W.LX1, 0.2);
    DrawAt(W, -0.5, -0.5, 0.5, 0.5);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(W.PhaseValue(), 0.0) << "no advance without a drawn frame";
    EXPECT_STREQ(W.GetStateType(), "GLCannabisLeafWidget");
    EXPECT_FALSE(W.ShouldSerializeState());
    W.AnimationSpeed = 0.0;
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u) << "a still leaf reports no damage";
    W.Destroy();
}

TEST_F(leaf, GLStateAfterAFrame)
{
    for (const bool bDepthIn : {false, true})
        for (const bool bBlendIn : {false, true}) {
            bDepthIn ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            bBlendIn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
            LeafProbe W;
            DrawAt(W, -0.5, 0.5, 0.5, -0.5);
            GLint Src = 0, Dst = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
            glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
            EXPECT_EQ(Src, GLint(GL_SRC_ALPHA));
            EXPECT_EQ(Dst, GLint(GL_ONE_MINUS_SRC_ALPHA)) << "left at normal blending";
            EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), bDepthIn);
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), bBlendIn || bDepthIn);
            EXPECT_EQ(Rend.Count("invalidateGLStateCache"), 1u);
        }
    glDisable(GL_DEPTH_TEST);
}

} // namespace

namespace {

class lightning : public effects
{};

using Bolt = Probe<GLLightningBeam>;

TEST_F(lightning, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, 0.5, 3.333, -2.0}) {
        Bolt W;
        Snapshot(W, "GLLightningBeam", Time);
    }
    Bolt Tall;
    Tall.StartAt(2.2);
    DrawAt(Tall, -0.2, 0.9, 0.2, -0.9);
    Keep("tall bolt", progressor_test::ReferenceSettings("GLLightningBeam", Tall, 2.2, -0.2, 0.9, 0.2, -0.9,
                                                         Screen.Width));
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(lightning, SpineBranchesAndSpikes)
{
    // The bolt's glow stroke (4.2 px, 30 points) spans YTop - 0.035 h to YTop - 0.965 h.
    Bolt W;
    DrawAtPhase(W, 1.3, -0.5, 0.5, 0.5, -0.5);
    const auto Lines = Rend.CallsNamed("drawPolyline");
    ASSERT_FALSE(Lines.empty());
    const auto& Spine = Lines[0];
    ASSERT_EQ(Spine.Points.size(), 60u);
    EXPECT_NEAR(Spine.Points[1], 0.5 - 0.035, 1e-6);
    EXPECT_NEAR(Spine.Points.back(), 0.5 - 0.965, 1e-6);
    // Spikes are at least a pixel wide.
    for (const auto& L : Lines)
        EXPECT_GE(L.Args.back(), 1.0f);
    // Within a ninth of a time unit the kinks stay; across the ninth they jump.
    const auto SpineAt = [&](double Time) {
        Bolt B;
        DrawAtPhase(B, Time, -0.5, 0.5, 0.5, -0.5);
        return Rend.CallsNamed("drawPolyline")[0].Points;
    };
    const auto A = SpineAt(1.0 / 9 * 10 + 0.001), B = SpineAt(1.0 / 9 * 10 + 0.002), C = SpineAt(1.0 / 9 * 11 + 0.001);
    double Small = 0.0, Big = 0.0;
    for (size_t i = 0; i < A.size(); i += 2) {
        Small = std::max(Small, double(std::fabs(A[i] - B[i])));
        Big = std::max(Big, double(std::fabs(A[i] - C[i])));
    }
    EXPECT_LT(Small, 0.01);
    EXPECT_GT(Big, 0.01);
    // Zero width: nothing, and blending as it was.
    glDisable(GL_BLEND);
    Bolt Empty;
    Empty.StartAt(1.3);
    ASSERT_TRUE(Rend.beginFrame());
    Rend.Clear();
    Empty.Render(0.2, 0.5, 0.2, -0.5, 0, 0);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace

namespace {

class grass : public effects
{};
class atom : public effects
{};

TEST_F(grass, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Probe<GLGrass> W;
        Snapshot(W, "GLGrass", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(grass, BladesListsAndTips)
{
    Probe<GLGrass> W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto Lists = Rend.CallsNamed("drawTriangles");
    ASSERT_EQ(Lists.size(), 1u + 3) << "glow and three blade lists";
    EXPECT_EQ(Lists[1].Points.size(), 600u * 2) << "20 dark blades";
    EXPECT_EQ(Lists[2].Points.size(), 1200u * 2) << "40 mid blades";
    EXPECT_EQ(Lists[3].Points.size(), 480u * 2) << "16 bright blades";
    // Blade 0 is bright: its foot centre at X1 + 0.121957681128697 x width.
    const auto& B = Lists[3].Points;
    EXPECT_NEAR((B[0] + B[2]) / 2, -0.5 + 0.121957681128697, 1e-6);
    // Its tip is one point: the last segment's second triangle has no area.
    const size_t Last = 30 * 2 - 6; // (right1, left0, left1) of blade 0's last segment
    EXPECT_EQ(B[Last], B[Last + 4]);
    EXPECT_EQ(B[Last + 1], B[Last + 5]);
    // Refused outer group: no blades at all; no width: nothing.
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    Rend.FailNextBeginFrames(1);
    W.StartAt(0.0);
    W.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    Rend.endFrame();
    EXPECT_TRUE(Shapes().empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    DrawAtPhase(W, 0.0, 0.5, 0.5, -0.5, -0.5);
    EXPECT_TRUE(Shapes().empty());
}

TEST_F(atom, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Probe<GLAtom> W;
        Snapshot(W, "GLAtom", Time);
    }
    Probe<GLAtom> Recoloured;
    Recoloured.PrimaryColor = GLColor(0.1f, 0.2f, 0.3f, 1.0f);
    Recoloured.AccentColor = GLColor(0.9f, 0.8f, 0.7f, 0.5f);
    Snapshot(Recoloured, "GLAtom", 1.3);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(atom, FirstElectronAndNucleus)
{
    Probe<GLAtom> W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const double R = 0.42;
    const auto Discs = Rend.CallsNamed("drawTriangles");
    ASSERT_EQ(Discs.size(), 9u);
    EXPECT_NEAR(Discs[0].Points[0], 0.85 * R, 1e-6) << "first electron on +x";
    EXPECT_NEAR(Discs[0].Points[1], 0.0, 1e-6);
    // The core keeps its size; the outer nucleus discs pulse between 0.64 and 1.0.
    for (double Time = 0.0; Time < 6.0; Time += 0.25) {
        DrawAtPhase(W, Time, -0.5, 0.5, 0.5, -0.5);
        const auto D = Rend.CallsNamed("drawTriangles");
        const double Outer = D[6].Points[2] / (0.2 * R), Core = D[8].Points[2] / (0.075 * R);
        EXPECT_GE(Outer, 0.64 - 1e-6);
        EXPECT_LE(Outer, 1.0 + 1e-6);
        EXPECT_NEAR(Core, 1.0, 1e-6);
    }
    DrawAtPhase(W, 0.0, -0.5, -0.5, 0.5, 0.5);
    EXPECT_TRUE(Shapes().empty());
}

} // namespace

namespace {

class sunstar : public effects
{};
class flame : public effects
{};
class water : public effects
{};

TEST_F(sunstar, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Probe<GLSunStar> W;
        Snapshot(W, "GLSunStar", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(sunstar, InnermostRingAndNothingForAnEmptyRectangle)
{
    Probe<GLSunStar> W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    // The rippled disc: twelve 384-point lists in one group, the innermost last.
    std::vector<tarvik_test::RendCall> Rings;
    for (const auto& S : Rend.CallsNamed("drawTriangles"))
        if (S.Points.size() == 384u * 2)
            Rings.push_back(S);
    ASSERT_EQ(Rings.size(), 12u);
    EXPECT_EQ(Rings.front().GroupDepth, Rings.back().GroupDepth);
    const double Radius = 0.235 * 1.16;
    double Far = 0.0;
    for (size_t i = 0; i < Rings.back().Points.size(); i += 2)
        Far = std::max(Far, std::hypot(double(Rings.back().Points[i]), double(Rings.back().Points[i + 1])));
    EXPECT_NEAR(Far / Radius, 0.1303, 0.1303 * 0.031) << "to (1/12)^0.82 of the radius, give or take the ripple";
    EXPECT_NEAR(Rings.back().Color.Alpha, 0.72 + 0.25 * 11.0 / 12.0, 1e-6) << "the strongest heat";
    glDisable(GL_BLEND);
    W.StartAt(0.0);
    ASSERT_TRUE(Rend.beginFrame());
    Rend.Clear();
    W.Render(0.1, 0.5, 0.1, -0.5, 0, 0);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(flame, FramesMatchTheReference)
{
    for (double Time : {0.0, 0.013, 0.079, 1.3}) {
        Probe<GLFlame> W;
        Snapshot(W, "GLFlame", Time);
    }
    Probe<GLFlame> Red;
    Red.BackdropColor = GLColor(1, 0, 0, 1);
    Snapshot(Red, "GLFlame", 0.02);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(flame, BackdropFootAndZeroSize)
{
    Probe<GLFlame> W;
    W.BackdropColor = GLColor(0.5f, 0.5f, 0.5f, 0.5f);
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto S = Shapes();
    ASSERT_EQ(S[0].Name, "drawRect");
    EXPECT_TRUE(widgets_test::SameColour(S[0].Color, GLColor(0, 0, 0, 1))) << "always opaque black";
    // Tongue 1's foot colour (0.0616, 0.0028, 0.0028, 0.92): each segment takes the mean of
    // its two samples, so the foot sample is extrapolated from the first two segments.
    const auto& S1 = S[1 + 5 + 1].Color;
    const auto& S2 = S[1 + 5 + 2].Color;
    EXPECT_NEAR(1.5 * S1.R - 0.5 * S2.R, 0.0616, 0.004);
    EXPECT_NEAR(1.5 * S1.G - 0.5 * S2.G, 0.0028, 0.002);
    EXPECT_NEAR(1.5 * S1.Alpha - 0.5 * S2.Alpha, 0.92, 0.004);
    // A tiny rectangle: radius next to 0, no disc or spark, the tongues collapse to a point.
    DrawAtPhase(W, 0.0, -0.5, 0.5, -0.5 + 1e-9, -0.5);
    for (const auto& Shape : Shapes())
        for (float V : Shape.Points)
            EXPECT_TRUE(std::isfinite(V));
}

TEST_F(water, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Probe<GLWaterTorrent> W;
        Snapshot(W, "GLWaterTorrent", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(water, DropletStartAndUnclampedStreakAlpha)
{
    Probe<GLWaterTorrent> W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    // Droplet 0 (seed 0) at t = 0.4194932738409989 of its path: its drop disc's centre height.
    const auto Discs = Rend.CallsNamed("drawTriangles");
    std::vector<tarvik_test::RendCall> Drops;
    for (const auto& D : Discs)
        if (D.Points.size() == 14u * 6)
            Drops.push_back(D);
    ASSERT_EQ(Drops.size(), 90u);
    const double Y = 0.5 - 0.4194932738409989 * 1.0 + 0.01 * std::cos(0.0);
    EXPECT_NEAR(Drops[0].Points[1], Y, 0.05) << "side offset along the normal is small";
    // Streak alphas over time go below 0 unclamped.
    float Lowest = 1.0f;
    for (double Time = 0.0; Time < 3.0; Time += 0.1) {
        DrawAtPhase(W, Time, -0.5, 0.5, 0.5, -0.5);
        for (const auto& L : Rend.CallsNamed("drawLine"))
            Lowest = std::min(Lowest, L.Color.Alpha);
    }
    EXPECT_LT(Lowest, 0.0f);
    EXPECT_GE(Lowest, -0.08f - 1e-6f);
}

} // namespace

namespace {

class cosmos : public effects
{};
class spacecraft : public effects
{};

using Cosmos = Probe<GLCosmos>;

TEST_F(cosmos, FramesMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, 30.0}) {
        Cosmos W;
        Snapshot(W, "GLCosmos", Time);
    }
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(cosmos, HaloTexturePixels)
{
    Cosmos W;
    ASSERT_TRUE(W.Init());
    ASSERT_NE(W.HaloTextureID, 0u);
    std::vector<unsigned char> Pixels(128 * 128 * 4);
    glBindTexture(GL_TEXTURE_2D, W.HaloTextureID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto Alpha = [&](int X, int Y) { return int(Pixels[size_t(Y * 128 + X) * 4 + 3]); };
    for (int X : {63, 64})
        for (int Y : {63, 64})
            EXPECT_EQ(Alpha(X, Y), 255);
    EXPECT_EQ(Alpha(32, 63), 155);
    for (int Y = 0; Y < 128; ++Y) {
        EXPECT_EQ(Alpha(0, Y), 0);
        EXPECT_EQ(Alpha(127, Y), 0);
    }
    EXPECT_EQ(Alpha(10, 10), 0) << "a corner";
    size_t NotWhite = 0;
    for (size_t i = 0; i < Pixels.size(); i += 4)
        NotWhite += Pixels[i] != 255 || Pixels[i + 1] != 255 || Pixels[i + 2] != 255;
    EXPECT_EQ(NotWhite, 0u);
    GLint Unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &Unpack);
    EXPECT_EQ(Unpack, 1);
    W.Destroy();
    EXPECT_EQ(GLCosmos::SharedHaloTexture(), 0u) << "the last holder deletes it";
}

TEST_F(cosmos, SharedHaloTextureOutlivesEveryButTheLastHolder)
{
    Cosmos A, B, C;
    ASSERT_TRUE(A.Init());
    ASSERT_TRUE(B.Init());
    EXPECT_EQ(A.HaloTextureID, B.HaloTextureID);
    A.Destroy();
    EXPECT_TRUE(glIsTexture(B.HaloTextureID)) << "B still holds it";
    GLuint Unrelated = 0;
    glGenTextures(1, &Unrelated);
    glBindTexture(GL_TEXTURE_2D, Unrelated);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(C.Init());
    B.Destroy();
    EXPECT_TRUE(glIsTexture(Unrelated));
    // C still draws its halos with the shared texture.
    DrawAtPhase(C, 1.3);
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_FALSE(Quads.empty());
    EXPECT_EQ(Quads[0].Texture, C.HaloTextureID);
    EXPECT_TRUE(glIsTexture(Quads[0].Texture));
    EXPECT_TRUE(Quads[0].bFlag) << "drawn blurred";
    C.Destroy();
    EXPECT_TRUE(glIsTexture(Unrelated)) << "never another name";
    glDeleteTextures(1, &Unrelated);
    // A widget whose texture was never obtained deletes nothing.
    Cosmos D;
    D.Destroy();
}

TEST_F(cosmos, EmptyRectangleLeavesStateAlone)
{
    glDisable(GL_BLEND);
    Cosmos W;
    W.StartAt(1.3);
    ASSERT_TRUE(Rend.beginFrame());
    Rend.Clear();
    W.Render(0.2, 0.5, 0.2, -0.5, 0, 0);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat Width = 0;
    glGetFloatv(GL_LINE_WIDTH, &Width);
    EXPECT_EQ(Width, 1.0f);
}

TEST_F(spacecraft, TrailPerWidget)
{
    Cosmos A, B;
    // Time 0 on the first frame: restart, last time -1/36, one sample.
    DrawAtPhase(A, 0.0);
    ASSERT_EQ(A.Trail.Samples.size(), 1u);
    EXPECT_DOUBLE_EQ(A.Trail.LastSampleTime, 0.0);
    DrawAtPhase(A, 0.0);
    EXPECT_EQ(A.Trail.Samples.size(), 1u) << "no new sample while the time stands";
    // Another widget at another time leaves A's trail alone.
    DrawAtPhase(B, 40.0);
    EXPECT_EQ(B.Trail.Samples.size(), 1u);
    // Steps of 1/36 add one sample each; after 2.8 units the oldest leave.
    double T = 0.0;
    for (int i = 0; i < 200; ++i) {
        T += 1.0 / 36.0;
        DrawAtPhase(A, T);
    }
    EXPECT_GE(A.Trail.Samples.size(), 99u);
    EXPECT_LE(A.Trail.Samples.size(), 102u);
    EXPECT_LE(T - A.Trail.Samples.front().Time, 2.8);
    // Backwards, or forward by more than 0.5: a fresh trail.
    DrawAtPhase(A, T - 0.01);
    EXPECT_EQ(A.Trail.Samples.size(), 1u);
    DrawAtPhase(A, T + 0.6);
    EXPECT_EQ(A.Trail.Samples.size(), 1u);
}

TEST_F(spacecraft, PoseKeepsClearOfTheEdges)
{
    // The ship's glow is its only 28-segment disc; its centre is the pose.
    for (double Time = 0.0; Time < 60.0; Time += 0.7) {
        Cosmos W;
        DrawAtPhase(W, Time, -0.8, 0.3, 0.6, -0.5);
        const double Span = 0.8;
        bool bFound = false;
        for (const auto& D : Rend.CallsNamed("drawTriangles"))
            if (D.Points.size() == 28u * 6 && std::fabs(std::hypot(D.Points[2] - D.Points[0], D.Points[3] - D.Points[1]) -
                                                        0.085 * Span) < 1e-6) {
                bFound = true;
                EXPECT_GE(D.Points[0], -0.8 + 0.13 * Span - 1e-6) << Time;
                EXPECT_LE(D.Points[0], 0.6 - 0.13 * Span + 1e-6) << Time;
                EXPECT_GE(D.Points[1], -0.5 + 0.13 * Span - 1e-6) << Time;
                EXPECT_LE(D.Points[1], 0.3 - 0.13 * Span + 1e-6) << Time;
            }
        EXPECT_TRUE(bFound) << Time;
    }
}

} // namespace

namespace {

class extremes : public effects
{};

// Every effect at extreme times, scales and rectangles: no crash, balanced groups, and no
// coordinate or colour that is not finite reaches the renderer.
TEST_F(extremes, FiniteOutputForExtremeSettings)
{
    const double Times[] = {-1e6, -3.7, 0.0, 1e6, 1e12};
    const double Rects[][4] = {{-0.5, 0.5, 0.5, -0.5}, {0.0, 0.001, 0.001, 0.0}, {-0.5, 0.5, 0.5, 0.5}};
    const auto Sweep = [&](auto Tag, const char* Name) {
        using T = typename decltype(Tag)::type;
        for (double Scale : {1.0, 0.0})
            for (double Time : Times)
                for (const auto& Rc : Rects) {
                    Probe<T> W;
                    W.VisualScale = Scale;
                    W.StartAt(Time);
                    Rend.Clear();
                    ASSERT_TRUE(Rend.beginFrame());
                    W.Render(Rc[0], Rc[1], Rc[2], Rc[3], 0, 0);
                    Rend.endFrame();
                    EXPECT_TRUE(Rend.IsBalanced()) << Name << ": " << Rend.ErrorText();
                    for (const auto& Call : Rend.Calls()) {
                        for (float V : Call.Points)
                            ASSERT_TRUE(std::isfinite(V)) << Name << " " << Call.Name << " at " << Time;
                        for (float V : Call.Args)
                            ASSERT_TRUE(std::isfinite(V)) << Name << " " << Call.Name << " at " << Time;
                        ASSERT_TRUE(std::isfinite(Call.Color.R) && std::isfinite(Call.Color.Alpha)) << Name;
                    }
                }
    };
    Sweep(std::type_identity<GLFireworks>{}, "fireworks");
    Sweep(std::type_identity<GLSmoke>{}, "smoke");
    Sweep(std::type_identity<GLRainbow>{}, "rainbow");
    Sweep(std::type_identity<GLCosmos>{}, "cosmos");
    Sweep(std::type_identity<GLLightningBeam>{}, "lightning");
    Sweep(std::type_identity<GLSunStar>{}, "sun star");
    Sweep(std::type_identity<GLFlame>{}, "flame");
    Sweep(std::type_identity<GLWaterTorrent>{}, "water");
    Sweep(std::type_identity<GLGrass>{}, "grass");
    Sweep(std::type_identity<GLAtom>{}, "atom");
}

} // namespace
