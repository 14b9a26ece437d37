// The post-process passes on headless GL: the composite against the directly drawn frame, the
// shimmer mask of an aircraft, bloom only at High with its switches, the pass switches' Count,
// the flame's shimmer strip, the throttle, and GPU times read without waiting, from the
// viewport's own query ring and from GPUProfiler scopes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/gpu_profiler.h"
#include "ostrel_env.h"
#include "text/ttf.h"

namespace {

using ostrel_test::kSize;
using tarvik_test::RGBA8;

class passes : public ostrel_test::OstrelScene
{
protected:
    void TearDown() override
    {
        GPUProfiler::Get()->ReleaseGLObjects();
        GPUProfiler::Get()->SetEnabled(true);
        OstrelScene::TearDown();
    }
    static bool Black(const RGBA8& P) { return P.R == 0 && P.G == 0 && P.B == 0; }
};

} // namespace

TEST_F(passes, CompositeEqualsTheDirectFrameWhereTheMaskIsZero)
{
    LoadMap();
    AddAircraft();
    // Medium: no bloom, so only the mask can change a pixel.
    View.ApplyJetEffectsPreset(JetExhaustQuality::Medium, 1.0f, "Medium");
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, false);
    Frame();
    const std::vector<RGBA8> Direct = GL.ReadAll();
    EXPECT_EQ(View.JetSceneFbo, 0u);

    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, true);
    Frame();
    ASSERT_NE(View.JetSceneFbo, 0u) << View.JetShaderStatus;
    EXPECT_EQ(View.JetTargetWidth, kSize);
    const std::vector<RGBA8> Post = GL.ReadAll();
    int W = 0, H = 0;
    const std::vector<RGBA8> Mask = ReadTexture(View.JetShimmerMask, W, H);
    ASSERT_EQ(W, kSize);
    ASSERT_EQ(H, kSize);
    int Masked = 0, Compared = 0;
    for (std::size_t I = 0; I < Mask.size(); ++I) {
        if (Mask[I].R != 0 || Mask[I].G != 0) {
            ++Masked;
            continue;
        }
        ++Compared;
        ASSERT_LE(std::abs(Post[I].R - Direct[I].R), 1) << I << " " << Post[I] << " vs " << Direct[I];
        ASSERT_LE(std::abs(Post[I].G - Direct[I].G), 1) << I;
        ASSERT_LE(std::abs(Post[I].B - Direct[I].B), 1) << I;
    }
    // The aircraft's exhaust marks part of the view, and most of it stays untouched.
    EXPECT_GT(Masked, 30);
    EXPECT_GT(Compared, kSize * kSize / 2);
    // The mask is (s, s / 2, 0): red leads green.
    for (const RGBA8& M : Mask)
        if (M.R != 0 || M.G != 0)
            ASSERT_GE(M.R, M.G);
}

TEST_F(passes, BloomOnlyAtHighWithBothSwitches)
{
    struct Case
    {
        const char* Name;
        JetExhaustQuality Quality;
        bool bPass, bSetting;
        bool bBloom;
    };
    const Case Cases[] = {
        {"high", JetExhaustQuality::High, true, true, true},
        {"medium", JetExhaustQuality::Medium, true, true, false},
        {"pass off", JetExhaustQuality::High, false, true, false},
        {"setting off", JetExhaustQuality::High, true, false, false},
    };
    ASSERT_TRUE(View.EnsureJetPostProcess(64, 64)) << View.JetShaderStatus;
    for (const Case& C : Cases) {
        // A white scene: well above the bright-pass threshold.
        glBindFramebuffer(GL_FRAMEBUFFER, View.JetSceneFbo);
        glViewport(0, 0, 64, 64);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        JetExhaustDebugSettings& S = View.JetExhausts.Debug();
        S.Quality = C.Quality;
        S.BloomEnabled = C.bSetting;
        View.SetPostProcessPassEnabled(OstrelPostProcessPass::Bloom, C.bPass);
        View.RenderJetBloomPass();
        int W = 0, H = 0;
        const std::vector<RGBA8> Bloom = ReadTexture(View.JetBloomTextureA, W, H);
        ASSERT_EQ(W, 32);
        const RGBA8 Centre = Bloom[std::size_t(16 * W + 16)];
        if (C.bBloom) {
            // 0.28 of white through a blur whose weights add up to 1.
            EXPECT_NEAR(Centre.R, 71, 3) << C.Name;
        } else {
            for (const RGBA8& T : Bloom)
                ASSERT_TRUE(Black(T)) << C.Name << " " << T;
        }
        View.CompositeJetPostProcess(GL.Framebuffer(), 0, 0, kSize, kSize);
        GLfloat Uniform = -1.0f;
        glGetUniformfv(View.JetCompositeProgram, glGetUniformLocation(View.JetCompositeProgram, "bloom"), &Uniform);
        EXPECT_FLOAT_EQ(Uniform, C.bBloom ? 0.85f : 0.0f) << C.Name;
    }
}

TEST_F(passes, PassSwitchesIgnoreCount)
{
    EXPECT_TRUE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer));
    EXPECT_TRUE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::Bloom));
    for (const auto Beyond : {OstrelPostProcessPass::Count, OstrelPostProcessPass(7)}) {
        View.SetPostProcessPassEnabled(Beyond, false);
        View.SetPostProcessPassEnabled(Beyond, true);
        EXPECT_FALSE(View.IsPostProcessPassEnabled(Beyond));
        EXPECT_TRUE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer));
        EXPECT_TRUE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::Bloom));
    }
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::Bloom, false);
    EXPECT_FALSE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::Bloom));
    EXPECT_TRUE(View.IsPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer));
}

TEST_F(passes, FlameShimmerStripGeometry)
{
    struct Case
    {
        const char* Name;
        Vec3D Muzzle, Endpoint;
        std::size_t Floats;
        Vec3D Side; // the unit side vector the strip's first pair spans
    };
    const Case Cases[] = {
        {"no length", {5, 6, 7}, {5, 6, 7}, 0, {0, 0, 0}},
        {"straight up", {0, 0, 0}, {0, 100, 0}, 14 * 7, {1, 0, 0}},
        {"straight down", {0, 50, 0}, {0, -50, 0}, 14 * 7, {1, 0, 0}},
        {"along +z", {0, 0, 0}, {0, 0, 80}, 14 * 7, {-1, 0, 0}},
        {"along +x", {0, 0, 0}, {80, 0, 0}, 14 * 7, {0, 0, 1}},
    };
    for (const Case& C : Cases) {
        const std::vector<float> Strip = GLViewport::BuildFlameShimmerStrip(C.Muzzle, C.Endpoint, 5.0f, 24.0f, 0.0);
        ASSERT_EQ(Strip.size(), C.Floats) << C.Name;
        if (Strip.empty())
            continue;
        // Section 0 at time 0: no wobble, half width 1.65 × 5 + 4 on each side of the muzzle.
        const double Hw = 1.65 * 5.0 + 4.0;
        EXPECT_NEAR(Strip[0] - C.Muzzle.X, C.Side.X * Hw, 1e-4) << C.Name;
        EXPECT_NEAR(Strip[1] - C.Muzzle.Y, C.Side.Y * Hw, 1e-4) << C.Name;
        EXPECT_NEAR(Strip[2] - C.Muzzle.Z, C.Side.Z * Hw, 1e-4) << C.Name;
        EXPECT_NEAR(Strip[7] - C.Muzzle.X, -C.Side.X * Hw, 1e-4) << C.Name;
        EXPECT_NEAR(Strip[9] - C.Muzzle.Z, -C.Side.Z * Hw, 1e-4) << C.Name;
        // Strength (1 − 0.55 t) × 0.68 × (0.28 sin(i) + 0.72): (A, 0.52 A, 0, 1).
        EXPECT_NEAR(Strip[3], 0.68 * 0.72, 1e-5) << C.Name;
        EXPECT_NEAR(Strip[4], 0.52 * 0.68 * 0.72, 1e-5) << C.Name;
        EXPECT_EQ(Strip[5], 0.0f);
        EXPECT_EQ(Strip[6], 1.0f);
        // The last section sits at the endpoint, 1.65 × 24 + 4 wide (its wobble is along the
        // side, so the centre moves only along it).
        const float* Last = &Strip[12 * 7];
        const float* LastB = &Strip[13 * 7];
        EXPECT_NEAR(std::hypot(Last[0] - LastB[0], Last[1] - LastB[1], Last[2] - LastB[2]), 2 * (1.65 * 24 + 4), 1e-3)
            << C.Name;
    }
}

TEST_F(passes, ThrottleStaysWithinZeroToOne)
{
    struct Case
    {
        float Speed, MaxSpeed, Want;
    };
    const Case Cases[] = {{30, 60, 0.5f}, {0.5f, 0.2f, 0.5f}, {0.5f, 0.0f, 0.5f}, {100, 60, 1.0f},
                          {-5, 60, 0.0f}, {NAN, 60, 0.0f},   {5, -3, 1.0f}};
    for (const Case& C : Cases)
        EXPECT_FLOAT_EQ(GLViewport::JetShimmerThrottle(C.Speed, C.MaxSpeed), C.Want) << C.Speed << " / " << C.MaxSpeed;
}

TEST_F(passes, GpuTimesArriveWithinThreeFramesWithoutWaiting)
{
    LoadMap();
    AddAircraft();
    // The viewport's own ring while the profiler is off.
    GPUProfiler::Get()->SetEnabled(false);
    View.JetGpuMs.fill(0.0);
    int Frames = 0;
    bool bArrived = false;
    while (Frames < 3 && !bArrived) {
        Frame();
        ++Frames;
        glFlush();
        ASSERT_NE(View.JetSceneFbo, 0u) << View.JetShaderStatus;
        bArrived = View.JetGpuMs[0] > 0.0 && View.JetGpuMs[4] > 0.0;
    }
    // The frame's own poll reads what is ready; one more poll stands for the next frame's.
    if (!bArrived) {
        View.PollJetGpuTimings();
        bArrived = View.JetGpuMs[0] > 0.0 && View.JetGpuMs[4] > 0.0;
    }
    EXPECT_TRUE(bArrived) << "after " << Frames << " frames";
    EXPECT_EQ(View.JetGpuQuerySlot, std::size_t(Frames % 3));

    // A rebuild keeps the measured times and drops the queries.
    const double Scene = View.JetGpuMs[0];
    View.JetPostProcessRenderScale = 0.5f;
    Frame();
    EXPECT_EQ(View.JetTargetWidth, kSize / 2);
    EXPECT_EQ(View.JetGpuMs[0], Scene);

    // With the profiler on, the passes are its "Ostrel" scopes and come back from its snapshots.
    GPUProfiler* Profiler = GPUProfiler::Get();
    Profiler->SetEnabled(true);
    View.JetGpuMs.fill(0.0);
    for (int I = 0; I < 12 && View.JetGpuMs[0] <= 0.0; ++I) {
        Profiler->BeginFrame();
        Frame();
        Profiler->EndFrame();
        glFlush();
    }
    EXPECT_GT(View.JetGpuMs[0], 0.0);
    GPUProfiler::FrameSnapshot Snapshot;
    ASSERT_TRUE(Profiler->GetLatestSnapshot(&Snapshot));
    int Ostrel = 0;
    for (const GPUProfiler::ScopeResult& Scope : Snapshot.Scopes)
        Ostrel += Scope.Category == "Ostrel";
    EXPECT_EQ(Ostrel, 5);
}

TEST_F(passes, PostProcessedFrameRestoresTheStateAndShowsNoFrameRate)
{
    LoadMap();
    AddAircraft();
    View.bShowPerfOverlay = true;
    std::vector<std::string> Texts;
    TTF::SetDrawObserver([](void* User, const TTF::DrawnRun& Run) {
        static_cast<std::vector<std::string>*>(User)->push_back(Run.Text);
    }, &Texts);
    struct Case
    {
        const char* Name;
        bool bPost;
    };
    for (const Case C : {Case{"direct", false}, Case{"post", true}}) {
        View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, C.bPost);
        Texts.clear();
        GL.Bind();
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE3);
        glViewport(3, 4, 50, 60);
        glScissor(5, 6, 70, 80);
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        GLint Fbo = -1, Program = -1, Active = 0, Vp[4] = {}, Sc[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &Fbo);
        glGetIntegerv(GL_CURRENT_PROGRAM, &Program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &Active);
        glGetIntegerv(GL_VIEWPORT, Vp);
        glGetIntegerv(GL_SCISSOR_BOX, Sc);
        EXPECT_EQ(View.JetSceneFbo != 0, C.bPost) << C.Name;
        EXPECT_EQ(GLuint(Fbo), GL.Framebuffer()) << C.Name;
        // The post-process puts back the program it found; a direct frame binds none of its own.
        if (C.bPost)
            EXPECT_EQ(Program, 0) << C.Name;
        EXPECT_EQ(Active, GL_TEXTURE3) << C.Name;
        EXPECT_EQ(Vp[0], 3) << C.Name;
        EXPECT_EQ(Vp[3], 60) << C.Name;
        EXPECT_EQ(Sc[2], 70) << C.Name;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << C.Name;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << C.Name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << C.Name;
        // The frame-rate text only in the direct frame.
        const bool bFps = !Texts.empty() && Texts[0].rfind("FPS", 0) == 0;
        EXPECT_EQ(bFps, !C.bPost) << C.Name;
        glActiveTexture(GL_TEXTURE0);
    }
    TTF::SetDrawObserver(nullptr, nullptr);
}

TEST_F(passes, SoftContrailsFadeWhereTheyMeetTheScene)
{
    JetExhaustDebugSettings& S = View.JetExhausts.Debug();
    S.ContrailsEnabled = true;
    S.Quality = JetExhaustQuality::High;
    JetExhaustConfig Config;
    JetExhaustEmitterConfig Nozzle;
    Nozzle.CoreRadius = 4.0f;
    Config.Emitters = {Nozzle};
    for (int I = 0; I < 20; ++I) {
        View.JetExhausts.EmitContrail(Config, Vec3D(0, 0, 0), nullptr, 0.1f, 1.0f, 0.05f, true);
        View.JetExhausts.Update(0.001f);
    }
    ASSERT_GT(View.JetExhausts.ParticleCount(), 0u);
    ASSERT_TRUE(View.EnsureJetPostProcess(64, 64)) << View.JetShaderStatus;
    // Looking straight down on the flat contrail quads from 5 units, near 1 and far 10: they
    // lie at a window depth of about 0.889.
    View.FrameCamera.SetPerspective(50.0, 1.0, 1.0, 10.0);
    View.FrameCamera.SetOrbitView(0.0, 0.0, 5.0, 90.0, 0.0);
    // The brightest blue the pass leaves over black, for a scene at that depth behind.
    const auto Brightest = [&](double SceneDepth) {
        glBindFramebuffer(GL_FRAMEBUFFER, View.JetSceneFbo);
        glViewport(0, 0, 64, 64);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(SceneDepth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        View.RenderJetSoftParticles();
        glDisable(GL_DEPTH_TEST);
        int W = 0, H = 0, Max = 0;
        for (const RGBA8& T : ReadTexture(View.JetSceneColor, W, H))
            Max = std::max(Max, int(T.B));
        return Max;
    };
    // Far behind: the stacked quads at full strength. Just behind (0.0005 in depth): faded to
    // about a twentieth each. In front of them: hidden by the depth test.
    const int Far = Brightest(1.0), Near = Brightest(0.8895), Hidden = Brightest(0.5);
    EXPECT_GT(Far, 120);
    EXPECT_GT(Near, 0);
    EXPECT_LT(Near * 3, Far);
    EXPECT_EQ(Hidden, 0);
    // The pass leaves no program and unit 0 selected.
    GLint Program = -1, Active = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &Program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &Active);
    EXPECT_EQ(Program, 0);
    EXPECT_EQ(Active, GL_TEXTURE0);
}
