// The shard loader and the tri-rotor: figures against the reference, shard counts and
// sizes, Time 0 positions, outline counts, and the blend state: the factors the base saved
// come back after a tri-rotor and an orbitals frame, and through the shell's renderer the
// tri-rotor's glow adds over grey while its triangles blend.
#include "progressor_fixture.h"
#include "shell/gl_rend.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressortrirotor.h"

namespace {

using progressor_test::Probe;
using Shards = Probe<GLProgressorShardLoader>;
using TriRotor = Probe<GLProgressorTriRotor>;

class shard : public progressor_test::ProgressorTest
{
protected:
    // Outlines drawn with an alpha, in order.
    size_t OutlinesWithAlpha(float Alpha) const
    {
        size_t N = 0;
        for (const auto& S : Rend.CallsNamed("drawPolyline"))
            N += S.Color.Alpha == Alpha;
        return N;
    }
};

TEST_F(shard, FiguresMatchTheReference)
{
    for (double Time : {0.0, 1.3, 7.9}) {
        Shards A;
        Snapshot(A, "GLProgressorShardLoader", Time);
        Shards AId(1);
        Snapshot(AId, "GLProgressorShardLoader", Time);
        TriRotor B;
        Snapshot(B, "GLProgressorTriRotor", Time);
        TriRotor BId(1);
        Snapshot(BId, "GLProgressorTriRotor", Time);
    }
    TriRotor Wide;
    Wide.SegmentCount = 10;
    Wide.GlowOuterLineWidthPx = 3.0;
    Wide.GlowInnerAlpha = 0.3f;
    Snapshot(Wide, "GLProgressorTriRotor", 1.3);
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(shard, ShardCountsSizesAndStart)
{
    for (const auto& [Count, N] : {std::pair{18, 18u}, std::pair{0, 8u}, std::pair{7, 8u}, std::pair{9, 9u}}) {
        Shards W;
        W.SegmentCount = Count;
        DrawAtPhase(W, 0.0);
        EXPECT_EQ(Shapes().size(), N + 1) << Count;
    }
    // A tiny figure: the circumradius floor.
    Shards Small;
    DrawAtPhase(Small, 0.0, -0.01, 0.01, 0.01, -0.01);
    const auto Tiny = Shapes();
    for (size_t i = 0; i < 18; ++i) {
        const auto& P = Tiny[i].Points;
        const double Cx = (P[0] + P[2] + P[4]) / 3.0, Cy = (P[1] + P[3] + P[5]) / 3.0;
        EXPECT_NEAR(std::hypot(P[0] - Cx, P[1] - Cy), 0.012, 1e-6) << i;
    }
    // Time 0: the first shard at angle 0, 0.42 R out, circumradius 0.24 R, pointing outward.
    Shards W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const double R = 0.42;
    const auto S = Shapes();
    const auto& First = S[0].Points;
    EXPECT_NEAR(First[0], (0.42 + 0.24) * R, 1e-6);
    EXPECT_NEAR(First[1], 0.0, 1e-6);
    const auto& Hub = S.back();
    EXPECT_NEAR(Hub.Points[0], 0.22 * R, 1e-6) << "a hexagon vertex at angle 0";
    EXPECT_NEAR(Hub.Points[1], 0.0, 1e-6);
    EXPECT_TRUE(widgets_test::SameColour(Hub.Color, GLColor(0, 0, 0, 1)));
    Shards Id(4);
    EXPECT_EQ(Id.PhaseValue(), 1.11);
    EXPECT_EQ(Id.SegmentCount, 24);
}

TEST_F(shard, TriRotorOutlines)
{
    const struct
    {
        int Count;
        size_t Glow, Main;
    } Cases[] = {{5, 2, 5}, {10, 5, 10}, {6, 3, 6}, {0, 2, 3}, {11, 5, 11}};
    for (const auto& C : Cases) {
        TriRotor W;
        W.SegmentCount = C.Count;
        DrawAtPhase(W, 0.0);
        EXPECT_EQ(OutlinesWithAlpha(0.2f), C.Glow) << C.Count;
        EXPECT_EQ(OutlinesWithAlpha(0.12f), C.Glow) << C.Count;
        EXPECT_EQ(OutlinesWithAlpha(1.0f), C.Main) << C.Count;
        EXPECT_EQ(Rend.Count("drawTriangles"), 2u);
    }
    // Time 0: every main shell's first vertex at pi/2 - 0.55 t, the largest first.
    TriRotor W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    std::vector<tarvik_test::RendCall> Main;
    for (const auto& S : Rend.CallsNamed("drawPolyline"))
        if (S.Color.Alpha == 1.0f)
            Main.push_back(S);
    ASSERT_EQ(Main.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const double t = (4.0 - double(k)) / 4.0;
        EXPECT_NEAR(std::atan2(Main[k].Points[1], Main[k].Points[0]), GLProgressorCommon::kPi / 2 - 0.55 * t, 1e-6);
        EXPECT_NEAR(std::hypot(Main[k].Points[0], Main[k].Points[1]), (0.64 + 0.34 * t) * 0.42, 1e-6);
    }
    TriRotor Id(2);
    EXPECT_EQ(Id.GlowOuterAlpha, 0.2f);
    EXPECT_EQ(Id.GlowInnerAlpha, 0.12f);
    EXPECT_EQ(Id.OuterLineWidthPx, 1.0);
    EXPECT_EQ(Id.SegmentCount, 24);
}

TEST_F(shard, SavedBlendFactorsComeBackAfterTriRotorAndOrbitals)
{
    for (const bool bBlendIn : {true, false}) {
        bBlendIn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        TriRotor T;
        T.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
        Probe<GLProgressorOrbitals> O;
        O.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
        GLint Src = 0, Dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
        EXPECT_EQ(Src, GLint(GL_ONE)) << bBlendIn;
        EXPECT_EQ(Dst, GLint(GL_ZERO)) << bBlendIn;
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), bBlendIn);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Each blend change inside a figure comes after a flush: the tri-rotor's two, the
    // orbitals' two, and the base's entry and exit for each.
    Rend.Clear();
    glEnable(GL_BLEND);
    TriRotor T;
    T.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Count("flushFrame"), 4u);
    Rend.Clear();
    Probe<GLProgressorOrbitals> O;
    O.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Count("flushFrame"), 4u);
}

// Through the shell's renderer on a grey target.
TEST(shard_rend, TriRotorGlowAddsWhileItsTrianglesBlend)
{
    constexpr int kSize = 256;
    tarvik_test::HeadlessGL GL(3, 3, kSize, kSize);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    GLRend Renderer;
    std::string Error;
    ASSERT_TRUE(Renderer.Init(&Error)) << Error;
    GL.Bind();
    CoreSDL Screen;
    Screen.Width = kSize;
    Screen.Height = kSize;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    p = &Root;
    ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
    ASSERT_TRUE(Renderer.beginFrame());
    Renderer.drawRect(-1, 1, 1, -1, GLColor(0.25f, 0.25f, 0.25f, 1));
    Renderer.endFrame();
    // The widget before ends with raw GL, as the rule says.
    glDisable(GL_BLEND);
    Renderer.invalidateGLStateCache();
    GLProgressorTriRotor W;
    W.GlowOuterLineWidthPx = 3.0;
    ASSERT_TRUE(Renderer.beginFrame());
    W.Render(-1, 1, 1, -1, 0, 0);
    Renderer.endFrame();
    Renderer.EndScreenFrame();
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto Pixels = GL.ReadAll();
    // Grey plus green: only the additive glow gives it (blended, its red would drop to 51).
    size_t Glow = 0;
    for (const auto& Px : Pixels)
        Glow += Px.R >= 62 && Px.R <= 66 && Px.B >= 62 && Px.B <= 66 && Px.G >= 100;
    EXPECT_GT(Glow, 20u);
    // Inside the large green triangle, outside the small one: blended by alpha 0.88.
    const double R = 0.42 * 2.0;
    const auto Inner = GL.ReadPixel(kSize / 2, int((0.4 * R + 1.0) * 0.5 * kSize));
    EXPECT_LE(Inner.R, 12) << Inner;
    EXPECT_GE(Inner.G, 225) << Inner;
    Renderer.Destroy();
    p = nullptr;
}

} // namespace
