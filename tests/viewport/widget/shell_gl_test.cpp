// GLViewport on a headless context: Init makes the colours, the toggle and the rainbow
// texture; Destroy leaves none of the viewport's texture names alive and releases the toggle
// and the colours once (a second Destroy finds nothing); the rainbow's texels equal the HSV
// formula exactly.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gl_fixture.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "gfx/immediate_tex_batch.h"
#include "viewport/glviewport.h"
#include "widgets/gltogglebutton.h"

namespace {

// HSV (h, 0.85, 0.95) as the texture's formula gives it, one channel rounded.
std::array<int, 3> VpRainbowTexel(int X, int Y)
{
    const double Hue = X / 127.0 + 0.2 * Y / 127.0, H = Hue - std::floor(Hue);
    const double C = 0.8075, M = 0.1425, S6 = 6.0 * H, XC = C * (1.0 - std::fabs(std::fmod(S6, 2.0) - 1.0));
    double R = M, G = M, B = M;
    if (S6 < 1)
        R = C + M, G = XC + M;
    else if (S6 < 2)
        R = XC + M, G = C + M;
    else if (S6 < 3)
        G = C + M, B = XC + M;
    else if (S6 < 4)
        G = XC + M, B = C + M;
    else if (S6 < 5)
        R = XC + M, B = C + M;
    else
        R = C + M, B = XC + M;
    return {int(std::lround(255 * R)), int(std::lround(255 * G)), int(std::lround(255 * B))};
}

class shell : public tarvik_test::GLTest
{
};

} // namespace

TEST_F(shell, InitThenDestroyLeavesNoTextureAndReleasesOnce)
{
    GLViewport View(3);
    ASSERT_TRUE(View.Init());
    ASSERT_NE(View.pBackColor, nullptr);
    ASSERT_NE(View.pBorderColor, nullptr);
    EXPECT_FLOAT_EQ(View.pBackColor->B, 0.1f);
    ASSERT_NE(View.pAutoRotateToggle, nullptr);
    EXPECT_EQ(View.pAutoRotateToggle->ChildWindowID, 1184u);
    EXPECT_EQ(View.pAutoRotateToggle->sText, "Rotate");
    EXPECT_TRUE(View.pAutoRotateToggle->bChecked);
    ASSERT_NE(View.RainbowTextureID, 0u);
    // Names of the textures later frames make, standing in for them.
    GLuint Made[2] = {};
    glGenTextures(2, Made);
    for (GLuint T : Made) {
        glBindTexture(GL_TEXTURE_2D, T);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    View.PlasmaSpriteTexture = Made[0];
    View.KrogPlasmaImpactRingTexture = Made[1];
    const GLuint Rainbow = View.RainbowTextureID;
    std::shared_ptr<bool> Job = View.VehicleRouteLifetimeToken;

    View.Destroy();
    for (GLuint T : {Rainbow, Made[0], Made[1]})
        EXPECT_FALSE(glIsTexture(T)) << T;
    EXPECT_EQ(View.RainbowTextureID, 0u);
    EXPECT_EQ(View.PlasmaSpriteTexture, 0u);
    EXPECT_EQ(View.pAutoRotateToggle, nullptr);
    EXPECT_EQ(View.pBackColor, nullptr);
    EXPECT_EQ(View.pBorderColor, nullptr);
    // A route job still holding the token sees it retired.
    EXPECT_FALSE(*Job);
    EXPECT_EQ(View.VehicleRouteRequestSerial, 1u);
    // Nothing left to release twice.
    View.Destroy();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One pair of scene batches for every viewport module, ready on first use and released by the
// renderer's hooks.
TEST_F(shell, TheSceneBatchesAreSharedAndReleasedByTheHooks)
{
    ImmediateBatch& Batch = GetViewportImmBatch();
    ImmediateTexBatch& Tex = GetViewportImmTexBatch();
    EXPECT_TRUE(Batch.IsReady());
    EXPECT_TRUE(Tex.IsReady());
    EXPECT_EQ(&GetViewportImmBatch(), &Batch);
    EXPECT_EQ(&GetViewportImmTexBatch(), &Tex);
    GLReleaseHooks::RunAll();
    EXPECT_FALSE(Batch.IsReady());
    EXPECT_FALSE(Tex.IsReady());
}

// State applied before Init changes only the members; Init then sets the new toggle from them.
TEST_F(shell, StateAppliedBeforeInitReachesTheNewToggle)
{
    GLViewport View;
    View.bShowSpringMapAutoRotateToggle = true;
    View.ApplyExtraState({{"spring_map_auto_rotate", false}});
    EXPECT_EQ(View.pAutoRotateToggle, nullptr);
    ASSERT_TRUE(View.Init());
    EXPECT_FALSE(View.pAutoRotateToggle->bChecked);
    View.Destroy();
}

TEST_F(shell, RainbowTexelsEqualTheHsvFormula)
{
    GLViewport View;
    View.BuildRainbowTexture();
    ASSERT_NE(View.RainbowTextureID, 0u);
    std::vector<unsigned char> Texels(128 * 128 * 4);
    GLuint Fbo = 0;
    glGenFramebuffers(1, &Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, View.RainbowTextureID, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    glDeleteFramebuffers(1, &Fbo);
    GL.Bind();
    struct At
    {
        int X, Y;
    };
    for (const At A : {At{0, 0}, At{127, 0}, At{21, 0}, At{22, 0}, At{64, 64}, At{100, 127}, At{127, 127},
                       At{5, 90}, At{43, 17}, At{85, 3}}) {
        const std::array<int, 3> Want = VpRainbowTexel(A.X, A.Y);
        const unsigned char* Got = &Texels[(std::size_t(A.Y) * 128 + A.X) * 4];
        EXPECT_EQ((std::array<int, 3>{Got[0], Got[1], Got[2]}), Want) << A.X << "," << A.Y;
        EXPECT_EQ(Got[3], 255);
    }
    // Built once: a second call keeps the name.
    const GLuint First = View.RainbowTextureID;
    View.BuildRainbowTexture();
    EXPECT_EQ(View.RainbowTextureID, First);
    View.Destroy();
}
