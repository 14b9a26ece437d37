// The GL renderer drawing into a headless 3.3 core context, checked by reading pixels back.
#include <GL/gl.h>

#include <memory>

#include "../text/text_env.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"

namespace {

using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;

constexpr int kSize = 64;
const RGBA8 kBlack{0, 0, 0, 255};
const RGBA8 kRed{255, 0, 0, 255};
const RGBA8 kGreen{0, 255, 0, 255};
const RGBA8 kBlue{0, 0, 255, 255};
const RGBA8 kWhite{255, 255, 255, 255};

class rend : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
        ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
    }

    void TearDown() override
    {
        if (Texture)
            glDeleteTextures(1, &Texture);
        Renderer.Destroy();
    }

    // Ends the screen frame and waits for the GPU.
    void Finish()
    {
        Renderer.EndScreenFrame();
        glFinish();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    void Fill(const GLColor& Color)
    {
        ASSERT_TRUE(Renderer.beginFrame());
        Renderer.drawRect(-1, 1, 1, -1, Color);
        Renderer.endFrame();
    }

    // Pixels of column X that hold Colour, counted over the whole height.
    int CountInColumn(int X, const RGBA8& Colour) const
    {
        int N = 0;
        for (int Y = 0; Y < kSize; ++Y)
            N += GL.ReadPixel(X, Y) == Colour;
        return N;
    }

    // 2 x 2 texels, first row uploaded: red, green; second: blue, white. Sampled nearest.
    GLuint MakeTexture()
    {
        const unsigned char Texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &Texture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Renderer.invalidateGLStateCache();
        return Texture;
    }

    HeadlessGL GL{3, 3, kSize, kSize};
    GLRend Renderer;
    GLuint Texture = 0;
};

TEST_F(rend, FilledRectangleCoversExactlyItsPixels)
{
    ASSERT_TRUE(Renderer.beginFrame());
    EXPECT_TRUE(Renderer.drawRect(-0.5f, 0.5f, 0.5f, -0.5f, GLColor(1, 0, 0, 1)));
    Renderer.endFrame();
    Finish();
    // NDC -0.5..0.5 is pixels 16..47.
    EXPECT_EQ(GL.ReadPixel(16, 16), kRed);
    EXPECT_EQ(GL.ReadPixel(47, 47), kRed);
    EXPECT_EQ(GL.ReadPixel(15, 32), kBlack);
    EXPECT_EQ(GL.ReadPixel(48, 32), kBlack);
    EXPECT_EQ(GL.ReadPixel(32, 48), kBlack);
}

TEST_F(rend, EndFrameSubmitsTheBatchWithoutFlush)
{
    Fill(GLColor(0, 1, 0, 1));
    glFinish();
    EXPECT_EQ(GL.ReadPixel(5, 5), kGreen);
    Finish();
}

TEST_F(rend, LineIsAsWideAsAskedInPixels)
{
    struct Case
    {
        float Width;
        bool bVertical;
    };
    for (const Case& C : {Case{2, false}, Case{4, false}, Case{8, false}, Case{4, true}, Case{6, true}}) {
        SCOPED_TRACE(testing::Message() << "width " << C.Width << (C.bVertical ? " vertical" : " horizontal"));
        Renderer.BeginScreenFrame(kSize, kSize);
        ASSERT_TRUE(Renderer.beginFrame());
        if (C.bVertical)
            EXPECT_TRUE(Renderer.drawLine(0, -0.9f, 0, 0.9f, GLColor(1, 1, 1, 1), C.Width));
        else
            EXPECT_TRUE(Renderer.drawLine(-0.9f, 0, 0.9f, 0, GLColor(1, 1, 1, 1), C.Width));
        Renderer.endFrame();
        Finish();
        int Covered = 0;
        for (int i = 0; i < kSize; ++i)
            Covered += (C.bVertical ? GL.ReadPixel(i, 32) : GL.ReadPixel(32, i)) == kWhite;
        EXPECT_EQ(Covered, int(C.Width));
    }
}

TEST_F(rend, PolylineAndTrianglesDraw)
{
    ASSERT_TRUE(Renderer.beginFrame());
    // A closed square outline 2 px wide around pixels 16..48, and a triangle in the corner.
    EXPECT_TRUE(Renderer.drawPolyline({-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f}, GLColor(1, 0, 0, 1), 2,
                                      true));
    EXPECT_TRUE(Renderer.drawTriangles({-1, -1, -0.75f, -1, -1, -0.75f}, GLColor(0, 0, 1, 1)));
    EXPECT_FALSE(Renderer.drawTriangles({0, 0, 1, 1}, GLColor(0, 0, 1, 1)));
    Renderer.endFrame();
    Finish();
    EXPECT_EQ(GL.ReadPixel(16, 32), kRed);  // left edge, closing segment
    EXPECT_EQ(GL.ReadPixel(32, 47), kRed);  // top edge
    EXPECT_EQ(GL.ReadPixel(32, 32), kBlack);  // inside stays empty
    EXPECT_EQ(GL.ReadPixel(1, 1), kBlue);
}

// Quadrant colours at (top-left, top-right, bottom-left, bottom-right).
void ExpectQuadrants(const HeadlessGL& GL, RGBA8 TL, RGBA8 TR, RGBA8 BL, RGBA8 BR)
{
    EXPECT_EQ(GL.ReadPixel(8, 56), TL);
    EXPECT_EQ(GL.ReadPixel(56, 56), TR);
    EXPECT_EQ(GL.ReadPixel(8, 8), BL);
    EXPECT_EQ(GL.ReadPixel(56, 8), BR);
}

TEST_F(rend, QuadMapsFirstCornerToFirstUV)
{
    MakeTexture();
    struct Case
    {
        const char* Name;
        float U1, V1, U2, V2;
        RGBA8 TL, TR, BL, BR;
    };
    const Case Cases[] = {
        {"as stored", 0, 0, 1, 1, kRed, kGreen, kBlue, kWhite},
        {"flipped vertically (text atlas)", 0, 1, 1, 0, kBlue, kWhite, kRed, kGreen},
        {"mirrored", 1, 0, 0, 1, kGreen, kRed, kWhite, kBlue},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Renderer.BeginScreenFrame(kSize, kSize);
        ASSERT_TRUE(Renderer.beginFrame());
        // (X1, Y1) is the top-left corner.
        EXPECT_TRUE(Renderer.drawTexturedQuad(Texture, -1, 1, 1, -1, C.U1, C.V1, C.U2, C.V2, GLColor(1, 1, 1, 1), 0,
                                              false));
        Renderer.endFrame();
        Finish();
        ExpectQuadrants(GL, C.TL, C.TR, C.BL, C.BR);
    }
}

TEST_F(rend, BatchedQuadsAndColourMultiply)
{
    MakeTexture();
    std::vector<RendTexturedQuad> Quads = {
        {-1, 1, 0, 0, 0, 0, 0.5f, 0.5f},  // top-left quarter: the red texel
        {0, 0, 1, -1, 0.5f, 0.5f, 1, 1},  // bottom-right quarter: the white texel
    };
    ASSERT_TRUE(Renderer.beginFrame());
    EXPECT_TRUE(Renderer.drawTexturedQuads(Texture, Quads, GLColor(1, 1, 0, 1)));
    EXPECT_FALSE(Renderer.drawTexturedQuads(0, Quads, GLColor(1, 1, 1, 1)));
    Renderer.endFrame();
    Finish();
    ExpectQuadrants(GL, kRed, kBlack, kBlack, RGBA8{255, 255, 0, 255});
}

TEST_F(rend, NestedScissorsClipToTheirIntersection)
{
    ASSERT_TRUE(Renderer.beginFrame());
    ASSERT_TRUE(Renderer.PushScissor(-1, 1, 0, -1));   // left half
    ASSERT_TRUE(Renderer.PushScissor(-1, 0, 1, -1));   // bottom half
    Renderer.drawRect(-1, 1, 1, -1, GLColor(0, 1, 0, 1));
    Renderer.PopScissor();
    Renderer.drawRect(-1, 1, 1, 0, GLColor(0, 0, 1, 1));  // top strip under the left-half clip
    Renderer.PopScissor();
    Renderer.drawRect(0.875f, -0.875f, 1, -1, GLColor(1, 0, 0, 1));  // unclipped again
    Renderer.endFrame();
    EXPECT_FALSE(Renderer.PushScissor(0.5f, 0, -0.5f, 0.5f));  // inverted: refused
    EXPECT_EQ(Renderer.GetScissorDepth(), 0u);
    Finish();
    ExpectQuadrants(GL, kBlue, kBlack, kGreen, kBlack);
    EXPECT_EQ(GL.ReadPixel(62, 2), kRed);
}

TEST_F(rend, StencilKeepsDrawingInsideTheRectangle)
{
    ASSERT_TRUE(Renderer.beginFrame());
    Renderer.flushFrame();
    glEnable(GL_STENCIL_TEST);
    Renderer.DefineStencil(-0.5f, 0.5f, 0.5f, -0.5f);
    Renderer.drawRect(-1, 1, 1, -1, GLColor(1, 0, 0, 1));
    Renderer.flushFrame();
    glDisable(GL_STENCIL_TEST);
    Renderer.invalidateGLStateCache();
    Renderer.endFrame();
    Finish();
    EXPECT_EQ(GL.ReadPixel(32, 32), kRed);
    EXPECT_EQ(GL.ReadPixel(17, 46), kRed);
    EXPECT_EQ(GL.ReadPixel(8, 8), kBlack);
    EXPECT_EQ(GL.ReadPixel(56, 56), kBlack);
}

TEST_F(rend, StateChangedBetweenGroupsDoesNotLeakIntoBatch)
{
    // A widget switches blending off and leaves a foreign program bound, then says so.
    Fill(GLColor(0, 0, 1, 1));
    glDisable(GL_BLEND);
    glUseProgram(0);
    Renderer.invalidateGLStateCache();
    // Half-transparent red over blue blends only when the renderer restored its state.
    Fill(GLColor(1, 0, 0, 0.5f));
    Finish();
    const RGBA8 Pixel = GL.ReadPixel(32, 32);
    EXPECT_NEAR(Pixel.R, 128, 2);
    EXPECT_NEAR(Pixel.B, 128, 2);
}

TEST_F(rend, FlushLeavesItsStateAppliedForRawBlendChanges)
{
    // The widget before ended with raw GL and said so; nothing is batched now.
    Fill(GLColor(0.25f, 0.25f, 0.25f, 1));
    glDisable(GL_BLEND);
    Renderer.invalidateGLStateCache();
    // The next one flushes, then switches to additive blending for its own groups.
    Renderer.flushFrame();
    GLboolean bBlend = GL_FALSE;
    glGetBooleanv(GL_BLEND, &bBlend);
    EXPECT_TRUE(bBlend) << "flushFrame applies the renderer's state even with an empty batch";
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    Fill(GLColor(0.5f, 0, 0, 1));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Renderer.invalidateGLStateCache();
    Finish();
    const RGBA8 Pixel = GL.ReadPixel(32, 32);
    EXPECT_NEAR(Pixel.R, 191, 2) << "red added to the grey";
    EXPECT_NEAR(Pixel.G, 64, 2);
}

TEST_F(rend, LifeCycleOwnsTextAndReadback)
{
    ASSERT_NE(Renderer.pTTF, nullptr);
    EXPECT_NE(Renderer.pReadbackQueue, nullptr);
    EXPECT_NE(Renderer.pBezier, nullptr);
    EXPECT_TRUE(Renderer.isModernRendererReady());
    Finish();
    Renderer.Destroy();
    EXPECT_FALSE(Renderer.beginFrame());
    std::string Error;
    ASSERT_TRUE(Renderer.Init(&Error)) << Error;
    EXPECT_TRUE(Renderer.beginFrame());
    Renderer.endFrame();
}

TEST_F(rend, ManyGroupsInAFrameDrawFromTheirOwnVertices)
{
    // Every endFrame submits; later submits of a frame must not draw earlier vertices.
    const GLColor Colours[] = {GLColor(1, 0, 0, 1), GLColor(0, 1, 0, 1), GLColor(0, 0, 1, 1), GLColor(1, 1, 1, 1)};
    for (int Frame = 0; Frame < 3; ++Frame) {
        Renderer.BeginScreenFrame(kSize, kSize);
        for (int Column = 0; Column < 4; ++Column) {
            ASSERT_TRUE(Renderer.beginFrame());
            const float X = -1.0f + 0.5f * float(Column);
            Renderer.drawRect(X, 1, X + 0.5f, -1, Colours[(Column + Frame) % 4]);
            Renderer.endFrame();
        }
        Finish();
        const RGBA8 Expected[] = {kRed, kGreen, kBlue, kWhite};
        for (int Column = 0; Column < 4; ++Column)
            EXPECT_EQ(GL.ReadPixel(8 + 16 * Column, 32), Expected[(Column + Frame) % 4]) << "frame " << Frame;
    }
}

TEST_F(rend, VertexBufferDoesNotGrowAcrossFrames)
{
    size_t Settled = 0;
    for (int Frame = 0; Frame < 6; ++Frame) {
        Renderer.BeginScreenFrame(kSize, kSize);
        ASSERT_TRUE(Renderer.beginFrame());
        for (int i = 0; i < 5000; ++i)
            Renderer.drawRect(-1, 1, -0.9f, 0.9f, GLColor());
        Renderer.endFrame();
        Finish();
        if (Frame == 1)
            Settled = Renderer.GetVertexBufferBytes();
    }
    EXPECT_GT(Settled, 0u);
    EXPECT_EQ(Renderer.GetVertexBufferBytes(), Settled);
}

TEST_F(rend, FrameCounterAdvancesWithScreenFrames)
{
    const std::uint64_t Before = Renderer.Frame;
    Finish();
    ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
    EXPECT_EQ(Renderer.Frame, Before + 1);
    EXPECT_NEAR(Renderer.sinFrame * Renderer.sinFrame + Renderer.cosFrame * Renderer.cosFrame, 1.0f, 1e-5f);
    Finish();
}

// A text engine lent through pTTF is its lender's: Destroy neither releases it nor touches
// it once it is gone, and still releases the renderer's own engine, while the lent one keeps
// working. Under the address sanitizer a touch of a freed engine or library is reported.
TEST(rend_text, DestroyReleasesOnlyTheTextEngineItOwns)
{
    constexpr int kPx = 16;
    HeadlessGL GL{3, 3, kSize, kSize};
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope(&Renderer, kSize, kSize);
    ASSERT_TRUE(Renderer.Init());
    GL.Bind();
    TTF* Own = Renderer.pTTF;
    const GLuint OwnAtlas = Own->GetAtlasTexture(kPx);
    ASSERT_NE(OwnAtlas, 0u);

    // Lent and kept: it is still whole after the renderer's Destroy.
    TTF Kept;
    ASSERT_TRUE(Kept.Init());
    const GLuint KeptAtlas = Kept.GetAtlasTexture(kPx);
    ASSERT_NE(KeptAtlas, 0u);
    Renderer.pTTF = &Kept;
    Renderer.Destroy();
    EXPECT_EQ(glIsTexture(OwnAtlas), GL_FALSE) << "the renderer's own atlas is released";
    EXPECT_EQ(glIsTexture(KeptAtlas), GL_TRUE) << "a lent engine's atlas is its lender's";
    EXPECT_EQ(Kept.GetAtlasTexture(kPx), KeptAtlas);
    // It still opens fonts once the renderer's engine, started first, is gone.
    EXPECT_NE(Kept.GetAtlasTexture(kPx + 4), 0u);

    // Lent, then freed by its lender before the renderer goes.
    ASSERT_TRUE(Renderer.Init());
    GL.Bind();
    auto Gone = std::make_unique<TTF>();
    ASSERT_TRUE(Gone->Init());
    ASSERT_NE(Gone->GetAtlasTexture(kPx), 0u);
    Renderer.pTTF = Gone.get();
    Gone.reset();
    Renderer.Destroy();
    Renderer.pTTF = Own;
}

} // namespace
