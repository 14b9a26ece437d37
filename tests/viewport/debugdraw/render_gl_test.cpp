// The overlay drawn on a headless 3.3 context with the shell's renderer and the build's fonts,
// read back: a line lands where the camera projects it, the flag decides depth testing, text
// shows only on the direct pass, a disabled overlay or category draws nothing, and the GL state
// is as it was.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/debug_draw.h"
#include "debugdraw_test_access.h"
#include "gfx/immediate_batch.h"
#include "gfx/scene_camera.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"
#include "text_env.h"

namespace {

using tarvik_test::RGBA8;

// Side of the square surface in pixels, and the row length used to index what ReadAll returns:
// pixel X, Y is at Y * kRdSize + X.
constexpr int kRdSize = 128;

class render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Screen.Width = kRdSize;
        Screen.Height = kRdSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        // The global root pointer is aimed at a member of this fixture, so TearDown has to clear
        // it before the fixture is destroyed.
        p = &Root;
        DebugDraw::Install(&Overlay);
        Camera.SetPerspective(60, 1.0, 0.5, 200);
        // The eye is 20 units from the plane z = 0. With a 60 degree view that plane shows about
        // 11.5 units each side of the centre, or roughly 5.5 pixels a unit, so the shapes in these
        // tests fit on the surface.
        Camera.SetOrbitView(0, 0, 20, 0, 0);
        Camera.SetViewport(0, 0, kRdSize, kRdSize);
    }
    void TearDown() override
    {
        // GL objects are released while the context member still exists. TearDown also runs when
        // SetUp stopped at an ASSERT, so these steps can meet a fixture that was only partly set
        // up.
        Overlay.ReleaseGL();
        DebugDraw::Install(nullptr);
        Renderer.Destroy();
        p = nullptr;
    }

    // One screen frame: cleared, the 3D pass with Scene and then the overlay.
    template <class F> void Frame(bool bDirect, F&& Scene)
    {
        GL.Bind();
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ASSERT_TRUE(Renderer.BeginScreenFrame(kRdSize, kRdSize));
        Renderer.flushFrame();
        glViewport(0, 0, kRdSize, kRdSize);
        Scene();
        // The overlay gets its view from here, not from glViewport, so a test can shrink ViewSize
        // while the GL viewport still spans the whole surface.
        DebugDraw::SetCamera(Camera.Projection(), Camera.View(), 0, 0, ViewSize, ViewSize);
        DebugDraw::Render(bDirect);
        // Scene and the overlay call GL directly, behind the renderer's back, so what it remembers
        // of the GL state is dropped before it ends the frame.
        Renderer.invalidateGLStateCache();
        Renderer.EndScreenFrame();
        glFinish();
        // An ASSERT in a helper leaves only the helper: the test body carries on after a failed
        // Frame, with the failure recorded.
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    void Frame(bool bDirect)
    {
        Frame(bDirect, [] {});
    }

    // Pixels whose channel C (0 R, 1 G, 2 B) is bright while the others are dark.
    static int CountColour(const std::vector<RGBA8>& All, int C)
    {
        int N = 0;
        for (const RGBA8& P : All) {
            // The modulo picks the other two channels: for C = 1 they are 2 and 0. A pixel of 200,
            // 20, 20 counts as red, while white counts as no colour because its other channels are
            // bright too.
            const int V[3] = {P.R, P.G, P.B};
            N += V[C] > 150 && V[(C + 1) % 3] < 90 && V[(C + 2) % 3] < 90;
        }
        return N;
    }
    static int CountLit(const std::vector<RGBA8>& All)
    {
        return int(std::count_if(All.begin(), All.end(), [](const RGBA8& P) { return P.R + P.G + P.B > 60; }));
    }

    text_test::AssetsRoot Assets;
    // Declared ahead of Renderer and Overlay, so it is constructed before them and destroyed after
    // them.
    tarvik_test::HeadlessGL GL{3, 3, kRdSize, kRdSize};
    GLRend Renderer;
    CoreSDL Screen;
    Core Root;
    DebugDrawOverlay Overlay;
    SceneCamera Camera;
    debugdraw_test::FakeClock Clock;
    int ViewSize = kRdSize;
};

TEST_F(render, LineLightsThePixelsItsEndsProjectTo)
{
    const Vec3D A{-4, -3, 0}, B{5, 2, 0};
    DebugDraw::Line(A, B, GLColor(1, 0, 0, 1), 0, false);
    Frame(true);
    const std::vector<RGBA8> All = GL.ReadAll();
    Vec3D PA, PB;
    ASSERT_TRUE(Camera.WorldToPixel(A, PA));
    ASSERT_TRUE(Camera.WorldToPixel(B, PB));
    // Every point along the projected segment has a red pixel within one pixel of it.
    for (double t = 0.05; t <= 0.95; t += 0.05) {
        // The cast drops the fraction, which can put the point a pixel off the drawn line; the 3
        // by 3 search below absorbs that. Starting at t = 0.05 and stopping by 0.95 keeps clear of
        // the ends, where rasterisation may leave out the last pixel.
        const int X = int(PA.X + t * (PB.X - PA.X)), Y = int(PA.Y + t * (PB.Y - PA.Y));
        bool bFound = false;
        for (int dy = -1; dy <= 1 && !bFound; ++dy)
            for (int dx = -1; dx <= 1 && !bFound; ++dx) {
                // No bounds check is needed: the ends project to x of about 42 and 92 on a surface
                // 128 wide, far from the edges.
                const RGBA8& P = All[size_t((Y + dy) * kRdSize + X + dx)];
                bFound = P.R > 150 && P.G < 90;
            }
        EXPECT_TRUE(bFound) << "t " << t << " at " << X << "," << Y;
    }
    // Nothing far from it: the corners stay clear.
    EXPECT_EQ(GL.ReadPixel(2, kRdSize - 3), (RGBA8{0, 0, 0, 255}));
    // The line climbs towards the other two corners, so this pair stays black even if it were
    // drawn too long.
    EXPECT_EQ(GL.ReadPixel(kRdSize - 3, 2), (RGBA8{0, 0, 0, 255}));
    // One-frame: gone from the next frame.
    Frame(true);
    EXPECT_EQ(CountColour(GL.ReadAll(), 0), 0);
}

TEST_F(render, FlagDecidesWhetherNearerGeometryHidesAnItem)
{
    ImmediateBatch Wall;
    ASSERT_TRUE(Wall.Init());
    // An opaque grey wall at z = 5 (nearer the eye at z = 20) over the whole view; a red
    // depth-tested cross and a green one drawn over the scene, both at z = 0 behind it.
    DebugDraw::Cross({-3, 0, 0}, 4, GLColor(1, 0, 0, 1), 0, true);
    DebugDraw::Cross({3, 0, 0}, 4, GLColor(0, 1, 0, 1), 0, false);
    Frame(true, [&] {
        // The wall must write depth as well as colour; with the mask off, the red cross would have
        // nothing to fail against.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        Wall.SetProjection(Camera.Projection());
        Wall.SetView(Camera.View());
        Wall.Begin(ImmediateBatch::PrimitiveType::TriangleFan);
        // 0.2 is stored as about 51, too dark to count as a bright channel, so the wall adds
        // nothing to the red or green counts.
        Wall.Color(0.2f, 0.2f, 0.2f, 1);
        // At z = 5 the eye is 15 away and sees about 8.7 units each side, so corners at 50 cover
        // the view completely.
        for (auto [X, Y] : {std::pair{-50.0f, -50.0f}, {50.0f, -50.0f}, {50.0f, 50.0f}, {-50.0f, 50.0f}})
            Wall.Vertex(X, Y, 5);
        Wall.End();
    });
    const std::vector<RGBA8> All = GL.ReadAll();
    EXPECT_EQ(CountColour(All, 0), 0) << "the depth-tested cross shows through the wall";
    // Also guards the check above: a red count of zero means something only if the overlay did
    // draw in this frame.
    EXPECT_GT(CountColour(All, 1), 10) << "the cross over the scene is hidden";
    Wall.Destroy();
}

TEST_F(render, TextShowsOnlyOnTheDirectPass)
{
    // One-frame text, so it has to be submitted again before each Frame.
    auto SubmitText = [] { DebugDraw::Text({0, 0, 0}, "WWWW", GLColor(1, 1, 1, 1), 0, false); };
    SubmitText();
    Frame(false);
    EXPECT_EQ(CountLit(GL.ReadAll()), 0);
    // The effects pass dropped that frame's text.
    EXPECT_EQ(DebugDraw::GetStats().TextCount, 0u);
    SubmitText();
    Frame(true);
    const int Lit = CountLit(GL.ReadAll());
    // The same text is visible here, so the zero on the effects pass was not caused by missing
    // fonts or a bad position.
    EXPECT_GT(Lit, 20);
    // A view in the bottom-left quarter: text wider than the view is cut at its edges.
    ViewSize = kRdSize / 4;
    DebugDraw::Text({0, 0, 0}, "WWWWWWWWWWWW", GLColor(1, 1, 1, 1), 0, false);
    Frame(true);
    const std::vector<RGBA8> All = GL.ReadAll();
    int Inside = 0, Outside = 0;
    for (int Y = 0; Y < kRdSize; ++Y)
        for (int X = 0; X < kRdSize; ++X) {
            const RGBA8& P = All[size_t(Y * kRdSize + X)];
            // Any lit pixel is tallied by whether it lies in the 32 by 32 view, pixels 0 to 31 on
            // both axes.
            if (P.R + P.G + P.B > 60)
                ++(X < ViewSize && Y < ViewSize ? Inside : Outside);
        }
    EXPECT_GT(Inside, 10);
    // The GL viewport covers all 128 pixels, so it cannot be what keeps the text inside the view.
    EXPECT_EQ(Outside, 0);
}

TEST_F(render, DisabledOverlayOrCategoryDrawsNothing)
{
    // The line and the text take the default General category and the cross names Terrain, so both
    // have to be off before nothing is drawn.
    auto Submit = [] {
        DebugDraw::Line({-5, 0, 0}, {5, 0, 0}, GLColor(1, 0, 0, 1), 0, false);
        DebugDraw::Cross({0, 0, 0}, 6, GLColor(1, 0, 0, 1), 0, true, DebugDraw::Terrain);
        DebugDraw::Text({0, 0, 0}, "WWWW", GLColor(1, 0, 0, 1), 0, false);
    };
    DebugDraw::SetEnabled(false);
    Submit();
    Frame(true);
    EXPECT_EQ(CountLit(GL.ReadAll()), 0);
    DebugDraw::SetEnabled(true);
    DebugDraw::SetCategoryEnabled(DebugDraw::General, false);
    DebugDraw::SetCategoryEnabled(DebugDraw::Terrain, false);
    // Submitted anew because the frame above already used up its one-frame items, even with the
    // overlay disabled.
    Submit();
    Frame(true);
    EXPECT_EQ(CountLit(GL.ReadAll()), 0);
    // The same submission with the categories on draws.
    DebugDraw::SetCategoryEnabled(DebugDraw::General, true);
    DebugDraw::SetCategoryEnabled(DebugDraw::Terrain, true);
    Submit();
    Frame(true);
    // The control case: the batch that gave zero twice is visible once nothing is switched off.
    EXPECT_GT(CountColour(GL.ReadAll(), 0), 20);
}

// Snapshot of the GL state that a render could disturb. A field added here must also be read in
// Read and appended in Flat, or the comparison will not notice it.
struct RdGLState
{
    GLint Viewport[4], Scissor[4], DepthFunc, BlendSrc, BlendDst, Program, Vao, Buffer, ActiveUnit, Texture;
    GLboolean bDepth, bBlend, bScissor, bStencil, DepthMask;
    GLfloat LineWidth;

    static RdGLState Read()
    {
        RdGLState S{};
        glGetIntegerv(GL_VIEWPORT, S.Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, S.Scissor);
        glGetIntegerv(GL_DEPTH_FUNC, &S.DepthFunc);
        glGetIntegerv(GL_BLEND_SRC_RGB, &S.BlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &S.BlendDst);
        glGetIntegerv(GL_CURRENT_PROGRAM, &S.Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &S.Vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &S.Buffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &S.ActiveUnit);
        // Reports the binding of the active unit alone, so a change on another unit would go
        // unseen.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &S.Texture);
        S.bDepth = glIsEnabled(GL_DEPTH_TEST);
        S.bBlend = glIsEnabled(GL_BLEND);
        S.bScissor = glIsEnabled(GL_SCISSOR_TEST);
        S.bStencil = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &S.DepthMask);
        glGetFloatv(GL_LINE_WIDTH, &S.LineWidth);
        return S;
    }
    // One flat list gives both snapshots a ready-made equality and a printable difference.
    std::vector<long> Flat() const
    {
        std::vector<long> Out(Viewport, Viewport + 4);
        Out.insert(Out.end(), Scissor, Scissor + 4);
        for (GLint V : {DepthFunc, BlendSrc, BlendDst, Program, Vao, Buffer, ActiveUnit, Texture})
            Out.push_back(V);
        for (GLboolean B : {bDepth, bBlend, bScissor, bStencil, DepthMask})
            Out.push_back(B);
        // Scaled before the cast so fractions survive: 1.5 becomes 1500, where a plain cast would
        // turn it into 1 and hide a change from 1.0.
        Out.push_back(long(LineWidth * 1000));
        return Out;
    }
};

TEST_F(render, GLStateIsAsItWasBefore)
{
    DebugDraw::SubmitDemo({0, 0, 0}, 5, 0);
    DebugDraw::PathWidth({{-5, -5, 0}, {5, 5, 0}}, GLColor(1, 1, 0, 1), 2.0f, 0, true);
    // Both this width and the path's 2.0 differ from the 1.0 the caller sets below, so a width
    // left behind can show up as a difference.
    DebugDraw::SetLineWidth(1.5f);
    // Real object names, never 0, so a render that simply unbinds everything at the end would fail
    // the comparison.
    GLuint Vao = 0, Buffer = 0, Texture = 0;
    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Buffer);
    glGenTextures(1, &Texture);
    std::vector<long> Before, After;
    Frame(true, [&] {
        // Unusual settings of the caller's, each one Render touches.
        glViewport(3, 4, 100, 90);
        glScissor(1, 2, 110, 120);
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_GREATER);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindVertexArray(Vao);
        glBindBuffer(GL_ARRAY_BUFFER, Buffer);
        // Unit 2 is selected before the texture is bound, because glBindTexture acts on the active
        // unit.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glLineWidth(1.0f);
        Before = RdGLState::Read().Flat();
        DebugDraw::SetCamera(Camera.Projection(), Camera.View(), 0, 0, kRdSize, kRdSize);
        // The one-frame items are drawn and dropped here; the Render that Frame makes afterwards
        // has none of them left.
        DebugDraw::Render(true);
        After = RdGLState::Read().Flat();
        // Plain settings again for the rest of Frame, taken after the second snapshot so they
        // cannot affect the comparison.
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    });
    EXPECT_EQ(Before, After);
    EXPECT_GT(CountLit(GL.ReadAll()), 20) << "the demo was drawn";
    glDeleteTextures(1, &Texture);
    glDeleteBuffers(1, &Buffer);
    glDeleteVertexArrays(1, &Vao);
}

} // namespace
