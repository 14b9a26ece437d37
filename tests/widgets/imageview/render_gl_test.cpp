// GLImage drawn by the shell's GL renderer into a headless FBO with the 200 x 100 fixture:
// texture parameters, both halves where contain puts them, a zoomed and panned view clipped
// to its area, GL state as found, the minimap's view rectangle, and uploads refused by the
// texture size limit.
#include <GL/gl.h>

#include <string>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "image_fixtures.h"
#include "log_watch.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "widgets/glimage.h"
#include "widgets/gltexture_upload.h"

namespace {

using tarvik_test::RGBA8;
using namespace image_test;

// Square on purpose: one scale maps NDC to pixels on both axes, and a 200 x 100 image fitted by
// contain fills the width and half the height.
constexpr int kSize = 200;
const RGBA8 kClear{0, 0, 0, 255};

// Members are built in declared order and destroyed in reverse. The GL context therefore exists
// before the renderer and the image and outlives both, and Scope can take the renderer's address.
// Keep GL first when adding members.
class render : public testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs, so the
    // clean-up has to cope with a partly finished setup.
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        ASSERT_TRUE(Img.Init());
        // With no border, a pixel read inside the area can come only from the background or the
        // image.
        Img.bHasBorder = false;
        *Img.pBackgroundColor = GLColor(0.2f, 0.2f, 0.2f, 1.0f);
    }
    void TearDown() override
    {
        // The image gives up its texture while the context and the renderer are still up, so this
        // comes before Renderer.Destroy().
        Img.Destroy();
        // The limit is static and would carry over into the next test; 0 lifts it.
        GLTextureUpload::SetMaxSideForTesting(0);
        Renderer.Destroy();
    }
    // Draws the widget at an NDC rectangle inside a renderer group; Before runs just before.
    template <typename Fn>
    void Frame(double X1, double YTop, double X2, double YBottom, Fn&& Before)
    {
        // A failed ASSERT returns from Frame alone. The calling test goes on and would then
        // compare values left from an earlier frame.
        ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
        ASSERT_TRUE(Renderer.beginFrame());
        Before();
        // Read after Before(), so state changed on purpose by the test counts as found and not as
        // a change made by the widget.
        Found = Read();
        Img.Render(X1, YTop, X2, YBottom, 0, 0);
        // Taken before endFrame(), which may change GL state itself and would hide what the widget
        // left.
        Left = Read();
        Error = glGetError();
        // Before() may have turned the depth test on; it must not stay on for the end of this
        // frame or for the next one.
        glDisable(GL_DEPTH_TEST);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
    }
    void Frame(double X1, double YTop, double X2, double YBottom)
    {
        Frame(X1, YTop, X2, YBottom, [] {});
    }
    // The scissor box is compared even while the scissor test is off, because GL keeps the box and
    // a later enable would clip to it.
    struct State
    {
        GLboolean bDepth = GL_FALSE, bScissor = GL_FALSE, bStencil = GL_FALSE;
        GLint Box[4] = {0, 0, 0, 0};
        bool operator==(const State& O) const
        {
            return bDepth == O.bDepth && bScissor == O.bScissor && bStencil == O.bStencil && Box[0] == O.Box[0] &&
                   Box[1] == O.Box[1] && Box[2] == O.Box[2] && Box[3] == O.Box[3];
        }
    };
    static State Read()
    {
        State S;
        S.bDepth = glIsEnabled(GL_DEPTH_TEST);
        S.bScissor = glIsEnabled(GL_SCISSOR_TEST);
        S.bStencil = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, S.Box);
        return S;
    }
    // The pixel at NDC (X, Y).
    RGBA8 At(double X, double Y) const
    {
        // Y is not flipped, as GL counts rows from the bottom: (-0.5, 0) reads pixel (50, 100).
        // Keep X and Y below 1, since 1 maps to 200, one past the last pixel.
        return GL.ReadPixel(int((X + 1) * 0.5 * kSize), int((Y + 1) * 0.5 * kSize));
    }

    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kSize, kSize};
    tarvik_test::TempDir Dir;
    Fixtures Files{Dir};
    GLImage Img{3};
    // GL state just before and right after the widget's render.
    State Found, Left;
    GLenum Error = GL_NO_ERROR;
};

TEST_F(render, ContainShowsBothHalvesWithTheTextureRules)
{
    for (bool bLinear : {true, false}) {
        SCOPED_TRACE(bLinear ? "linear" : "nearest");
        // Set before SetImage() because the filters are then read back from the texture that this
        // load made. The last pass leaves nearest on for the frame drawn below.
        Img.bImageLinearFilter = bLinear;
        ASSERT_TRUE(Img.SetImage(Files.Halves));
        EXPECT_EQ(Img.ImageWidth, 200);
        EXPECT_EQ(Img.ImageHeight, 100);
        ASSERT_TRUE(glIsTexture(Img.ImageTexID));
        glBindTexture(GL_TEXTURE_2D, Img.ImageTexID);
        GLint Min = 0, Mag = 0, S = 0, T = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &Mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &S);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &T);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(Min, bLinear ? GL_LINEAR : GL_NEAREST);
        EXPECT_EQ(Mag, bLinear ? GL_LINEAR : GL_NEAREST);
        EXPECT_EQ(S, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(T, GL_CLAMP_TO_EDGE);
    }
    // Contain on the square screen: full width, rows -0.5..0.5, red left, blue right.
    Img.FitMode = GLImage::FitContain;
    Frame(-1, 1, 1, -1);
    EXPECT_EQ(Error, GLenum(GL_NO_ERROR));
    // The background of 0.2 set in SetUp gives 0.2 x 255 = 51.
    const RGBA8 Back{51, 51, 51, 255};
    EXPECT_EQ(At(-0.5, 0.0), kLeftRed);
    EXPECT_EQ(At(0.5, 0.0), kRightBlue);
    // The image covers pixel rows 50 to 149. Y of 0.45 and -0.45 lie just inside it, while 0.6 and
    // -0.6 below lie just outside and must show the background.
    EXPECT_EQ(At(-0.9, 0.45), kLeftRed);
    EXPECT_EQ(At(0.9, -0.45), kRightBlue);
    EXPECT_EQ(At(0.0, 0.6), Back);
    EXPECT_EQ(At(0.0, -0.6), Back);
}

TEST_F(render, ZoomedPannedViewStaysInItsAreaAndStateIsAsFound)
{
    ASSERT_TRUE(Img.SetImage(Files.Halves));
    Img.bHasBackground = false;
    // No layout pass runs here, so the test sets the L bounds itself, to the same rectangle it
    // hands to Frame.
    Img.LX1 = -0.5, Img.LY1 = 0.5, Img.LX2 = 0.5, Img.LY2 = -0.5;
    Img.SetZoom(2.0);
    Img.PanX = 0.5; // u 0.25 .. 0.75: red on the left half of the area, blue on the right
    for (int Case = 0; Case < 2; ++Case) {
        SCOPED_TRACE(Case == 0 ? "no caller clip, depth on" : "a caller clip, depth off");
        const bool bClip = Case == 1;
        bool bPushed = false;
        Frame(-0.5, 0.5, 0.5, -0.5, [&] {
            if (bClip) {
                // A clip the renderer has applied: something drawn under it first.
                bPushed = Renderer.PushScissor(-0.9f, 0.9f, 0.9f, -0.9f);
                // The rectangle lies outside the clip of -0.9..0.9, so it leaves no pixel but
                // gives the flush something to draw.
                Renderer.drawRect(-0.95f, 0.95f, -0.94f, 0.94f, GLColor(0, 0, 0, 1));
                Renderer.flushFrame();
                glDisable(GL_DEPTH_TEST);
            } else {
                // An unusual box, so that a widget resetting it to the whole screen would be
                // noticed.
                glScissor(3, 4, 50, 60);
                glEnable(GL_DEPTH_TEST);
            }
        });
        if (bPushed)
            Renderer.PopScissor();
        EXPECT_EQ(Error, GLenum(GL_NO_ERROR));
        EXPECT_TRUE(Left == Found) << "depth " << int(Left.bDepth) << " scissor " << int(Left.bScissor) << " stencil "
                                   << int(Left.bStencil) << " box " << Left.Box[0] << "," << Left.Box[1] << ","
                                   << Left.Box[2] << "," << Left.Box[3];
        // Checks that Before() took effect; otherwise two equal default states would pass the
        // comparison above.
        EXPECT_EQ(Found.bDepth, bClip ? GL_FALSE : GL_TRUE);
        if (!bClip) {
            EXPECT_EQ(Found.Box[0], 3);
            EXPECT_EQ(Found.Box[3], 60);
        }
        // At X = -0.3 the view shows u = 0.25 + 0.2 x 0.5 = 0.35, in the red half; X = 0.3 gives
        // 0.65, in the blue half.
        EXPECT_EQ(At(-0.3, 0.0), kLeftRed);
        EXPECT_EQ(At(0.3, 0.0), kRightBlue);
        EXPECT_EQ(At(-0.3, -0.45), kLeftRed);
        // The zoomed image reaches past the area on every side but is not drawn there.
        for (const auto& [X, Y] : {std::pair{-0.6, 0.0}, {0.6, 0.0}, {0.0, 0.6}, {0.0, -0.6}, {0.7, -0.7}})
            EXPECT_EQ(At(X, Y), kClear) << X << "," << Y;
    }
}

TEST_F(render, MiniMapShowsTheVisibleRegion)
{
    ASSERT_TRUE(Img.SetImage(Files.Halves));
    Img.bShowMiniMap = true;
    Img.MiniMapSizeFrac = 0.5;
    *Img.pMiniMapBackColor = GLColor(0, 1, 0, 1);
    *Img.pMiniMapViewColor = GLColor(1, 1, 0, 1);
    Img.LX1 = -1, Img.LY1 = 1, Img.LX2 = 1, Img.LY2 = -1;
    Img.SetZoom(2.0);
    // The zoomed image is 2 x 2 = 4 wide in NDC, so an offset of 2.0 starts the view at u = 0.5.
    Img.PanX = 2.0, Img.PanY = 0.0; // the right half across, the top half down
    Frame(-1, 1, 1, -1);
    GLImage::MiniMapRects M;
    // Takes the same rectangle as the frame just drawn, so the results say where to look for the
    // minimap's pixels.
    ASSERT_TRUE(Img.ComputeMiniMap(-1, 1, 1, -1, M));
    ASSERT_TRUE(M.bView);
    EXPECT_NEAR(M.VX1, 0.5 * (M.X1 + M.X2), 1e-6);
    EXPECT_NEAR(M.VYBottom, 0.5 * (M.YTop + M.YBottom), 1e-6);
    EXPECT_EQ(At(0.5 * (M.VX1 + M.VX2), 0.5 * (M.VYTop + M.VYBottom)), (RGBA8{255, 255, 0, 255}));
    // Two points outside the view rectangle keep the back colour: one in the left half, one in the
    // right half but below the view.
    EXPECT_EQ(At(M.X1 + 0.25 * (M.X2 - M.X1), 0.5 * (M.YTop + M.YBottom)), (RGBA8{0, 255, 0, 255}));
    EXPECT_EQ(At(M.X1 + 0.75 * (M.X2 - M.X1), M.YBottom + 0.25 * (M.YTop - M.YBottom)), (RGBA8{0, 255, 0, 255}));
}

TEST_F(render, UploadsPastTheSizeLimitLeaveNoImage)
{
    ASSERT_TRUE(Img.SetImage(Files.Halves));
    const unsigned Old = Img.ImageTexID;
    ASSERT_TRUE(glIsTexture(Old));
    tarvik_test::LogWatch Watch;
    // The fixture is 200 wide, so a limit of 150 refuses a file that loaded a moment ago.
    GLTextureUpload::SetMaxSideForTesting(150);
    EXPECT_FALSE(Img.SetImage(Files.Halves));
    EXPECT_FALSE(Img.bImageLoaded);
    EXPECT_EQ(Img.ImageTexID, 0u);
    EXPECT_EQ(Img.ImageWidth, 0);
    EXPECT_TRUE(Img.sImagePath.empty());
    // Checked before the next load, because GL may hand out a freed texture name again.
    EXPECT_FALSE(glIsTexture(Old));
    // The refusal must come from the size check and not from GL rejecting the upload, which would
    // leave an error here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Watch.Lines(), std::vector<std::string>{"<Error> GLImage::SetImage() - Could not load image '" +
                                                      Files.Halves +
                                                      "' (image exceeds the GL texture size limit)"});
    // Within the limit, and once it is lifted, loading works again.
    EXPECT_TRUE(Img.SetImage(Files.Wide));
    GLTextureUpload::SetMaxSideForTesting(0);
    EXPECT_TRUE(Img.SetImage(Files.Halves));
    EXPECT_TRUE(glIsTexture(Img.ImageTexID));
    EXPECT_TRUE(Img.SetImage(Files.Pixel));
    EXPECT_EQ(Img.ImageWidth, 1);
}

} // namespace
