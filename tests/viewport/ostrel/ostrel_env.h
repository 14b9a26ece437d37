#pragma once
// The scene the Ostrel tests run in: a 256 x 256 headless 3.3 context with the shell's
// renderer, a private project root (fonts linked into its assets, shader overrides written
// below assets/shaders/ostrel and runtime/shaders/ostrel), a temporary HOME, a fake tick so
// every frame sees the same time, and a viewport filling a host window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "text_env.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"

namespace ostrel_test {

constexpr int kSize = 256;

inline std::uint64_t gTicks = 1000;
inline std::uint64_t FakeTicks()
{
    return gTicks;
}

class OstrelScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        const char* OldHome = std::getenv("HOME");
        SavedHome = OldHome ? OldHome : "";
        std::filesystem::create_directories(Assets.Path("home"));
        setenv("HOME", Assets.Path("home").c_str(), 1);
        Screen.Width = kSize;
        Screen.Height = kSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Renderer.SetTargetSize(kSize, kSize);
        gTicks = 1000;
        sdl_compat::SetTickSource(&FakeTicks);
        Host.WindowID = 7;
        Host.bHasTitleBar = false;
        Host.bInsetChildContentByBorder = false;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        ASSERT_TRUE(View.Init());
        View.pParentGLWindow = &Host;
        View.SX1 = View.SY1 = 0.0;
        View.SX2 = View.SY2 = 1.0;
        View.bHasBorder = false;
        View.bShowNavWidget = false;
        View.bShowPerfOverlay = false;
        GL.Bind();
    }
    void TearDown() override
    {
        View.Destroy();
        sdl_compat::SetTickSource(nullptr);
        Renderer.Destroy();
        p = nullptr;
        setenv("HOME", SavedHome.c_str(), 1);
    }

    // A hilly map whose centre the camera looks at, loaded with no unit set-up (both unit
    // kinds are off while it loads), then the air units switched on: the post-process path.
    void LoadMap()
    {
        spring_test::TestMapSpec Spec;
        Spec.SquaresX = Spec.SquaresY = 64;
        Spec.Sample = [](int Column, int Row) {
            return std::uint16_t(20000 + ((Column * 97 + Row * 57) % 23) * 900);
        };
        View.bEnableSpringMapUnits = false;
        View.bEnableSpringMapAirUnits = false;
        const std::string Path = spring_test::WriteTestMap(Assets.Path("maps"), "m" + std::to_string(Maps++), Spec);
        ASSERT_TRUE(View.LoadSpringMap(Path)) << View.GetSpringMapLoadError();
        View.bAutoRotateSpringMap = false;
        View.bEnableSpringMapAirUnits = true;
    }
    // One aircraft at full throttle over the map centre, with one wide nozzle.
    AirUnit& AddAircraft()
    {
        AirUnit& Unit = View.AirSimulation.SpawnAircraft();
        Unit.Aircraft.Position = Vec3D(0.0, 160.0, 0.0);
        Unit.Aircraft.MaxSpeed = 60.0f;
        Unit.Aircraft.Speed = 60.0f;
        JetExhaustEmitterConfig Nozzle;
        Nozzle.CoreRadius = 14.0f;
        Nozzle.BaseLength = 120.0f;
        Nozzle.ShimmerStrength = 2.0f;
        Unit.ExhaustConfig.Emitters = {Nozzle};
        return Unit;
    }
    void Frame()
    {
        GL.Bind();
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    }
    // A shader override under assets ("assets") or runtime ("runtime").
    void WriteShader(const std::string& Folder, const std::string& Name, const std::string& Text)
    {
        const std::filesystem::path Dir = Assets.Path(Folder + "/shaders/ostrel");
        std::filesystem::create_directories(Dir);
        std::ofstream(Dir / Name, std::ios::binary) << Text;
    }
    void RemoveShaders()
    {
        std::filesystem::remove_all(Assets.Path("assets/shaders"));
        std::filesystem::remove_all(Assets.Path("runtime/shaders"));
    }
    // RGBA8 texels of a 2D texture, rows bottom to top.
    static std::vector<tarvik_test::RGBA8> ReadTexture(GLuint Texture, int& W, int& H)
    {
        glBindTexture(GL_TEXTURE_2D, Texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
        std::vector<tarvik_test::RGBA8> Out(std::size_t(W) * std::size_t(H));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return Out;
    }
    bool HandlesAndSizesZero() const
    {
        const GLViewport& V = View;
        return V.JetSceneFbo == 0 && V.JetSceneColor == 0 && V.JetSceneDepth == 0 && V.JetShimmerFbo == 0 &&
               V.JetShimmerMask == 0 && V.JetBloomFboA == 0 && V.JetBloomFboB == 0 && V.JetBloomTextureA == 0 &&
               V.JetBloomTextureB == 0 && V.JetCompositeProgram == 0 && V.JetSoftParticleProgram == 0 &&
               V.JetBloomExtractProgram == 0 && V.JetBloomBlurProgram == 0 && V.JetTargetWidth == 0 &&
               V.JetTargetHeight == 0 && V.JetFramebufferMiB == 0.0;
    }

    text_test::AssetsRoot Assets;
    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    GLRend Renderer;
    CoreSDL Screen;
    Core Root;
    GLWindow Host;
    GLViewport View;
    std::string SavedHome;
    int Maps = 0;
};

} // namespace ostrel_test
