// The post-process targets and programs on headless GL: target and bloom sizes with their
// memory figure, the two override folders (assets before runtime, empty, oversized and
// non-regular files ignored, the working directory never read), a reload before any target,
// failed builds with their status texts, a directly drawn frame meanwhile, no rebuild until a
// size change, a reload request or a map load, and zero handles after every failure.
#include <filesystem>
#include <functional>
#include <string>

#include "ostrel_env.h"

namespace {

using ostrel_test::kSize;
using tarvik_test::RGBA8;

// A composite that paints one colour, to tell which source was compiled.
std::string TgSolidComposite(const char* Rgb)
{
    return std::string("#version 330\nin vec2 uv;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(") + Rgb +
           ", 1.0); }\n";
}

class targets : public ostrel_test::OstrelScene
{
protected:
    // The composite of the current targets into the whole test framebuffer, its centre pixel.
    RGBA8 CompositeCentre()
    {
        View.CompositeJetPostProcess(GL.Framebuffer(), 0, 0, kSize, kSize);
        return GL.ReadPixel(kSize / 2, kSize / 2);
    }
};

} // namespace

TEST_F(targets, SizesBloomHalvesAndMemory)
{
    struct Case
    {
        int W, H, HW, HH;
    };
    const Case Cases[] = {{3, 2, 1, 1}, {4, 4, 2, 2}, {5, 9, 2, 4}, {1, 1, 1, 1}, {640, 360, 320, 180}};
    for (const Case& C : Cases) {
        ASSERT_TRUE(View.EnsureJetPostProcess(C.W, C.H)) << C.W << "x" << C.H << " " << View.JetShaderStatus;
        EXPECT_EQ(View.JetTargetWidth, C.W);
        EXPECT_EQ(View.JetTargetHeight, C.H);
        EXPECT_DOUBLE_EQ(View.JetFramebufferMiB, C.W * C.H * 14.0 / 1048576.0);
        EXPECT_EQ(View.JetShaderStatus, "Built-in fallback");
        int W = 0, H = 0;
        glBindTexture(GL_TEXTURE_2D, View.JetBloomTextureA);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
        EXPECT_EQ(W, C.HW) << C.W << "x" << C.H;
        EXPECT_EQ(H, C.HH) << C.W << "x" << C.H;
        glBindTexture(GL_TEXTURE_2D, View.JetSceneDepth);
        GLint Format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &Format);
        EXPECT_EQ(Format, GL_DEPTH_COMPONENT24);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The same size again builds nothing.
    const std::uint64_t Compiles = View.JetShaderCompileCount;
    const GLuint Fbo = View.JetSceneFbo;
    EXPECT_TRUE(View.EnsureJetPostProcess(640, 360));
    EXPECT_EQ(View.JetShaderCompileCount, Compiles);
    EXPECT_EQ(View.JetSceneFbo, Fbo);
    View.DestroyJetPostProcess();
    EXPECT_TRUE(HandlesAndSizesZero());
}

TEST_F(targets, OverrideFoldersAssetsFirstUsableFilesOnly)
{
    struct Case
    {
        const char* Name;
        const char* Assets;  // composite.frag under assets: null none, "" empty
        const char* Runtime; // likewise under runtime
        int R, G, B;         // the composite's colour; -1: the built-in one
        const char* Status;
    };
    const Case Cases[] = {
        {"assets wins", "1.0, 0.0, 0.0", "0.0, 1.0, 0.0", 255, 0, 0, "External shaders loaded"},
        {"runtime alone", nullptr, "0.0, 1.0, 0.0", 0, 255, 0, "External shaders loaded"},
        {"empty assets file", "", "0.0, 0.0, 1.0", 0, 0, 255, "External shaders loaded"},
        {"both empty", "", "", -1, -1, -1, "Built-in fallback"},
        {"none", nullptr, nullptr, -1, -1, -1, "Built-in fallback"},
    };
    for (const Case& C : Cases) {
        RemoveShaders();
        if (C.Assets)
            WriteShader("assets", "composite.frag", *C.Assets ? TgSolidComposite(C.Assets) : "");
        if (C.Runtime)
            WriteShader("runtime", "composite.frag", *C.Runtime ? TgSolidComposite(C.Runtime) : "");
        View.DestroyJetPostProcess();
        ASSERT_TRUE(View.EnsureJetPostProcess(8, 8)) << C.Name << ": " << View.JetShaderStatus;
        EXPECT_EQ(View.JetShaderStatus, C.Status) << C.Name;
        const RGBA8 Got = CompositeCentre();
        if (C.R >= 0)
            EXPECT_EQ(Got, (RGBA8{std::uint8_t(C.R), std::uint8_t(C.G), std::uint8_t(C.B), 255})) << C.Name;
        else // the built-in composite shows the (empty, black) scene target
            EXPECT_EQ(Got, (RGBA8{0, 0, 0, 255})) << C.Name;
    }

    // Files that are not usable count as missing: a folder of that name, a file above 1 MiB,
    // and GLSL in the working directory's assets/shaders/ostrel.
    RemoveShaders();
    std::filesystem::create_directories(Assets.Path("assets/shaders/ostrel/composite.frag"));
    std::string Huge = TgSolidComposite("1.0, 1.0, 0.0");
    Huge.append(1024 * 1024, ' ');
    WriteShader("runtime", "composite.frag", Huge);
    const std::string Cwd = Assets.Path("cwd");
    std::filesystem::create_directories(Cwd + "/assets/shaders/ostrel");
    std::ofstream(Cwd + "/assets/shaders/ostrel/composite.frag") << TgSolidComposite("1.0, 0.0, 1.0");
    std::filesystem::create_directories(Cwd + "/runtime/shaders/ostrel");
    std::ofstream(Cwd + "/runtime/shaders/ostrel/composite.frag") << TgSolidComposite("1.0, 0.0, 1.0");
    const std::filesystem::path Before = std::filesystem::current_path();
    std::filesystem::current_path(Cwd);
    View.DestroyJetPostProcess();
    const bool bBuilt = View.EnsureJetPostProcess(8, 8);
    std::filesystem::current_path(Before);
    ASSERT_TRUE(bBuilt) << View.JetShaderStatus;
    EXPECT_EQ(View.JetShaderStatus, "Built-in fallback");
    EXPECT_EQ(CompositeCentre(), (RGBA8{0, 0, 0, 255}));
}

TEST_F(targets, ReloadBeforeAnyTargetIsDroppedSilently)
{
    Host.sStatusBarText = "before";
    EXPECT_FALSE(View.ReloadJetPostProcessShaders());
    EXPECT_EQ(Host.sStatusBarText, "before");
    // Through the frame: the request is cleared and nothing is built or reported.
    View.bJetShaderReloadPending = true;
    Frame();
    EXPECT_FALSE(View.bJetShaderReloadPending);
    EXPECT_EQ(View.JetShaderCompileCount, 0u);
    EXPECT_EQ(Host.sStatusBarText, "before");

    // With targets the reload rebuilds them at their size and says so.
    ASSERT_TRUE(View.EnsureJetPostProcess(16, 12));
    const std::uint64_t Compiles = View.JetShaderCompileCount;
    EXPECT_TRUE(View.ReloadJetPostProcessShaders());
    EXPECT_EQ(View.JetTargetWidth, 16);
    EXPECT_EQ(View.JetTargetHeight, 12);
    EXPECT_GT(View.JetShaderCompileCount, Compiles);
    EXPECT_EQ(Host.sStatusBarText, "Ostrel post-process shaders reloaded.");
}

TEST_F(targets, FailedBuildsReportEveryFailureAndReleaseEverything)
{
    // Compiles, but a program without main() does not link.
    const std::string Unlinked = "#version 330\nout vec4 fragColor;\nvoid helper() { fragColor = vec4(1.0); }\n";
    struct Case
    {
        const char* File;
        std::string Text;
        const char* Prefix;
    };
    const Case Cases[] = {
        {"composite.frag", "#version 330\nvoid main() { this is not glsl }\n", "Shader compile: "},
        {"fullscreen.vert", "#version 330\nvoid main() { gl_Position = nope; }\n", "Shader compile: "},
        {"bloom_extract.frag", "#version 330\nvoid main( {\n", "Shader compile: "},
        {"composite.frag", Unlinked, "Composite link: "},
        {"soft_particles.frag", Unlinked, "Soft-particle link: "},
        {"bloom_extract.frag", Unlinked, "Bloom link: "},
        {"bloom_blur.frag", Unlinked, "Bloom link: "},
    };
    for (const Case& C : Cases) {
        RemoveShaders();
        WriteShader("assets", C.File, C.Text);
        View.DestroyJetPostProcess();
        View.ForgetJetPostProcessFailure();
        EXPECT_FALSE(View.EnsureJetPostProcess(32, 32)) << C.File;
        EXPECT_EQ(View.JetShaderStatus.rfind(C.Prefix, 0), 0u) << C.File << ": " << View.JetShaderStatus;
        // The driver's log follows, not the placeholder.
        EXPECT_GT(View.JetShaderStatus.size(), std::string(C.Prefix).size() + 4) << C.File;
        EXPECT_EQ(View.JetShaderStatus.find("unknown error"), std::string::npos) << C.File;
        EXPECT_TRUE(HandlesAndSizesZero()) << C.File;
    }
}

TEST_F(targets, BrokenCompositeDrawsDirectlyAndWaitsForAReason)
{
    LoadMap();
    // The directly drawn frame, for comparison.
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, false);
    Frame();
    const std::vector<RGBA8> Direct = GL.ReadAll();
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, true);

    WriteShader("assets", "composite.frag", "#version 330\nvoid main() { broken }\n");
    Frame();
    EXPECT_EQ(View.JetShaderStatus.rfind("Shader compile: ", 0), 0u) << View.JetShaderStatus;
    EXPECT_TRUE(HandlesAndSizesZero());
    EXPECT_EQ(GL.ReadAll(), Direct);
    const std::uint64_t AfterFailure = View.JetShaderCompileCount;
    EXPECT_GT(AfterFailure, 0u);
    for (int I = 0; I < 10; ++I)
        Frame();
    EXPECT_EQ(View.JetShaderCompileCount, AfterFailure) << "a failed build is retried every frame";
    EXPECT_EQ(GL.ReadAll(), Direct);

    struct Reason
    {
        const char* Name;
        std::function<void()> Give;
    };
    const Reason Reasons[] = {
        {"shader reload request", [&] { View.bJetShaderReloadPending = true; }},
        {"effect definition reload", [&] { View.ReloadSelectedJetEffectDefinitions(); }},
        {"size change",
         [&] { View.JetPostProcessRenderScale = View.JetPostProcessRenderScale == 1.0f ? 0.75f : 1.0f; }},
        {"map load", [&] { LoadMap(); }},
    };
    for (const Reason& R : Reasons) {
        const std::uint64_t Before = View.JetShaderCompileCount;
        R.Give();
        Frame();
        EXPECT_GT(View.JetShaderCompileCount, Before) << R.Name;
        const std::uint64_t Retried = View.JetShaderCompileCount;
        Frame();
        Frame();
        EXPECT_EQ(View.JetShaderCompileCount, Retried) << R.Name;
    }

    // Mended: the next request builds the post-process, from the embedded sources again.
    RemoveShaders();
    View.bJetShaderReloadPending = true;
    Frame();
    EXPECT_NE(View.JetSceneFbo, 0u);
    EXPECT_EQ(View.JetShaderStatus, "Built-in fallback");
}
