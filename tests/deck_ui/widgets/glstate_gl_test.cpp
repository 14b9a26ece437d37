// The deck widgets through the shell's GL renderer in the headless context: each hands back
// the depth test as it found it, leaves no texture on unit 0 and raises no GL error; the
// seek bar's played and unplayed bars read back on either side of its thumb.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/diduro_volume_slider.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"

namespace deck_glstate_test {

using tarvik_test::RGBA8;

constexpr int kW = 400, kH = 40;

class glstate : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kW;
        Screen.Height = kH;
        Root.pCoreSDL = &Screen;
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Root.pRend = &Renderer;
        GL.Bind();
    }
    void TearDown() override
    {
        Renderer.Destroy();
        p = nullptr;
    }
    // One screen frame with Draw inside a group of the renderer, as a window draws.
    void ScreenFrame(const std::function<void()>& Draw)
    {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        ASSERT_TRUE(Renderer.beginFrame());
        Draw();
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
    }
    // The read-back at an NDC point.
    RGBA8 At(double X, double Y) const
    {
        return GL.ReadPixel(int((X + 1.0) * 0.5 * kW), int((Y + 1.0) * 0.5 * kH));
    }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    CoreSDL Screen;
    Core Root;
    GLRend Renderer;
};

TEST_F(glstate, WidgetsHandBackDepthTestAndNoTexture)
{
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    const unsigned char Pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);

    const auto Icon = [](int Kind, bool bMuted) {
        auto B = std::make_unique<DIDuroIconButton>(3);
        B->Icon = static_cast<DIDuroIconButton::IconKind>(Kind);
        B->bMuted = bMuted;
        B->sText = "Shuffle";
        return std::unique_ptr<GLChildWindow>(std::move(B));
    };
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<GLChildWindow>()>>> Widgets = {
        {"seek bar",
         [] {
             auto S = std::make_unique<DIDuroSeekBar>(1);
             S->SetWaveformPeaks({0.2f, 0.9f, 0.5f});
             S->Value = 0.4;
             return std::unique_ptr<GLChildWindow>(std::move(S));
         }},
        {"seek bar without peaks", [] { return std::unique_ptr<GLChildWindow>(std::make_unique<DIDuroSeekBar>(1)); }},
        {"volume slider",
         [] {
             auto V = std::make_unique<DIDuroVolumeSlider>(2);
             V->Value = 0.6;
             return std::unique_ptr<GLChildWindow>(std::move(V));
         }},
        {"shuffle", [&] { return Icon(DIDuroIconButton::IconShuffle, false); }},
        {"loop", [&] { return Icon(DIDuroIconButton::IconLoop, false); }},
        {"loudspeaker, muted", [&] { return Icon(DIDuroIconButton::IconVolume, true); }},
        {"rescan", [&] { return Icon(DIDuroIconButton::IconRescan, false); }},
    };
    for (const auto& [Name, Make] : Widgets)
        for (const bool bDepth : {false, true}) {
            const std::string Case = Name + (bDepth ? ", depth on" : ", depth off");
            std::unique_ptr<GLChildWindow> W = Make();
            ASSERT_TRUE(W->Init()) << Case;
            ScreenFrame([&] {
                glBindTexture(GL_TEXTURE_2D, Texture);
                bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                Renderer.invalidateGLStateCache();
                W->Render(-0.9, 0.6, 0.9, -0.6, 0.0, 0.0);
                EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth) << Case;
                GLint Bound = -1;
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
                EXPECT_EQ(Bound, 0) << Case;
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Case;
            });
            W->Destroy();
            glDisable(GL_DEPTH_TEST);
        }
    glDeleteTextures(1, &Texture);
}

// a over b, as the renderer blends (source alpha, one minus source alpha).
GLColor Over(const GLColor& A, const GLColor& B)
{
    const float K = A.Alpha;
    return GLColor(A.R * K + B.R * (1 - K), A.G * K + B.G * (1 - K), A.B * K + B.B * (1 - K), 1.0f);
}

bool Near(const RGBA8& Pixel, const GLColor& C, int Tol = 3)
{
    const auto Byte = [](float V) { return int(V * 255.0f + 0.5f); };
    return std::abs(Pixel.R - Byte(C.R)) <= Tol && std::abs(Pixel.G - Byte(C.G)) <= Tol &&
           std::abs(Pixel.B - Byte(C.B)) <= Tol;
}

TEST_F(glstate, PlayedBarsLeftOfTheThumbUnplayedRightOfIt)
{
    DIDuroSeekBar Bar(1);
    ASSERT_TRUE(Bar.Init());
    // Two full-height bars: the first ends at 39 % of the well, the second starts at its middle.
    Bar.SetWaveformPeaks({1.0f, 1.0f});
    Bar.Value = 0.5;
    ScreenFrame([&] { Bar.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); });

    const double InsetX = 12.0 / kW, InX1 = -1.0 + InsetX, InW = 2.0 - 2.0 * InsetX;
    const GLColor Well(0.018f, 0.026f, 0.028f, 1.0f);
    const GLColor Played(0.22f, 0.92f, 0.72f, 0.96f), Unplayed(0.08f, 0.34f, 0.31f, 0.84f);
    const GLColor Overlay(0.1f, 0.78f, 0.64f, 0.2f);
    // Between ticks and clear of the diamond (50 pixels either side of the middle).
    const RGBA8 Left = At(InX1 + 0.22 * InW, 0.0), Right = At(InX1 + 0.78 * InW, 0.0);
    EXPECT_TRUE(Near(Left, Over(Overlay, Over(Played, Well)))) << Left;
    EXPECT_TRUE(Near(Right, Over(Unplayed, Well))) << Right;
    // The played bar reads as (0.22, 0.92, 0.72) under the overlay's fifth: green well above red.
    EXPECT_GT(Left.G, 3 * Left.R);
    EXPECT_GT(Left.G, Right.G);
    Bar.Destroy();
}

} // namespace deck_glstate_test
