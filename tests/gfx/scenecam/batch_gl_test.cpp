// The textured and point batcher on a headless 3.3 core context, checked by reading pixels
// back: texel x colour, a pixel-sized point at a camera's projected position, strip and fan
// rewriting, the caller's bindings and the no-Init path.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/scene_camera.h"
#include "gl_fixture.h"
#include "scenecam_test_access.h"

namespace {

using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;
using TexAccess = ImmediateTexBatchTestAccess;
using TexType = ImmediateTexBatch::PrimitiveType;

// Draws small shapes through ImmediateTexBatch and compares the pixels, the batch's stored
// vertices or the caller's GL bindings with what they should be. The fixture opens and clears the
// context; a test that draws calls Init, sets texture and colour, sends vertices between Begin and
// End, and finishes before it reads back. Vertex picks up the texture coordinate set before it, so
// the order of those calls matters. This number is the side of the square render target in pixels,
// while the textures themselves are 2 x 2.
constexpr int kTexSize = 64;
// Must stay equal to the clear colour in SetUp, since an untouched pixel is recognised by it.
const RGBA8 kTexClear{0, 0, 0, 255};

// One step of slack per channel covers rounding: 0.5 * 255 is 127.5, which may be stored as 127 or
// 128.
bool NearPixel(const RGBA8& A, const RGBA8& B)
{
    return std::abs(A.R - B.R) <= 1 && std::abs(A.G - B.G) <= 1 && std::abs(A.B - B.B) <= 1 &&
           std::abs(A.A - B.A) <= 1;
}

// Taking the array by reference fixes its length at compile time to 2 * 2 * 4 bytes. The caller
// owns the returned name and deletes it.
GLuint MakeTexture2x2(const std::uint8_t (&Texels)[16])
{
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels);
    // GL's default minifying filter wants mipmaps, and with level 0 alone the texture would be
    // incomplete and sample as black. Nearest also keeps the four texels from blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unbinds from whichever unit is active, so a test that sets up bindings of its own must
    // create its textures first.
    glBindTexture(GL_TEXTURE_2D, 0);
    return Texture;
}

class batch : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no GL call is made without a
        // context.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Runs while the context member is still alive, and also after a test that never called Init.
    void TearDown() override { Batch.Destroy(); }

    // Covers the whole target, as the batch's default matrices leave clip coordinates unchanged.
    // The corners go round counter-clockwise, and (X + 1) / 2 turns -1 and 1 into texture
    // coordinates 0 and 1.
    void FullQuad()
    {
        Batch.Begin(TexType::TriangleFan);
        // The first corner names the pair type, and the bare braces after it take their type from
        // there.
        for (auto [X, Y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            Batch.TexCoord((X + 1) / 2, (Y + 1) / 2);
            Batch.Vertex(X, Y, 0);
        }
        Batch.End();
    }

    // Declared before the batch, so it is destroyed after it.
    HeadlessGL GL{3, 3, kTexSize, kTexSize};
    ImmediateTexBatch Batch;
};

TEST_F(batch, QuadShowsEachTexelTimesTheColour)
{
    ASSERT_TRUE(Batch.Init());
    // Rows bottom to top: red, green / blue, white.
    const std::uint8_t Texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const GLuint Texture = MakeTexture2x2(Texels);
    Batch.SetTexture(Texture);
    // Halving green alone separates multiplying from replacing: the white texel becomes 255, 128,
    // 255 while the red one stays as it was.
    Batch.Color(1.0f, 0.5f, 1.0f, 1.0f);
    FullQuad();
    glFinish();
    struct Probe
    {
        int X, Y;
        RGBA8 Want;
    };
    // Each texel fills a 32 x 32 quarter of the target, and 16 and 48 are the middles of those
    // quarters, far from any edge.
    const Probe Probes[] = {
        {16, 16, {255, 0, 0, 255}}, {48, 16, {0, 128, 0, 255}}, {16, 48, {0, 0, 255, 255}}, {48, 48, {255, 128, 255, 255}}};
    for (const Probe& P : Probes)
        EXPECT_TRUE(NearPixel(GL.ReadPixel(P.X, P.Y), P.Want)) << P.X << "," << P.Y << ": " << GL.ReadPixel(P.X, P.Y);

    // Texture 0: the colour alone.
    Batch.SetTexture(0);
    Batch.Color(0.0f, 1.0f, 1.0f, 1.0f);
    FullQuad();
    glFinish();
    // An exact comparison is possible here, because 0 and 1 convert to 0 and 255 without rounding.
    EXPECT_EQ(GL.ReadPixel(16, 16), (RGBA8{0, 255, 255, 255}));
    glDeleteTextures(1, &Texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, PointCoversItsPixelSizeAtTheCamerasProjection)
{
    ASSERT_TRUE(Batch.Init());
    SceneCamera Camera;
    Camera.SetPerspective(50, 1.0, 0.1, 500);
    Camera.SetOrbitView(0, 0, 40, 30, 25, {3, 0, -2});
    Camera.SetViewport(0, 0, kTexSize, kTexSize);
    Batch.SetProjection(Camera.Projection());
    Batch.SetView(Camera.View());
    const Vec3D World{5, 2, -6};
    Vec3D Pixel;
    // The camera's own projection supplies the expected centre, so the batch's shader and the
    // camera maths check each other.
    ASSERT_TRUE(Camera.WorldToPixel(World, Pixel));

    // Untextured and textured points come from different programs; both take the size.
    const std::uint8_t White[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const GLuint Texture = MakeTexture2x2(White);
    for (const GLuint Drawn : {GLuint(0), Texture}) {
        SCOPED_TRACE(Drawn == 0 ? "untextured" : "textured");
        // Without a fresh clear the block of the first round would still be counted in the second.
        glClear(GL_COLOR_BUFFER_BIT);
        Batch.SetTexture(Drawn);
        Batch.SetPointSize(9);
        Batch.Begin(TexType::Points);
        Batch.Color(1, 1, 1, 1);
        Batch.TexCoord(0.25f, 0.25f);
        Batch.Vertex(float(World.X), float(World.Y), float(World.Z));
        Batch.End();
        glFinish();

        // The bounds start inside out, so the first lit pixel sets all four, and MaxX stays -1 if
        // nothing was drawn.
        int MinX = kTexSize, MinY = kTexSize, MaxX = -1, MaxY = -1;
        const std::vector<RGBA8> All = GL.ReadAll();
        for (int y = 0; y < kTexSize; ++y)
            for (int x = 0; x < kTexSize; ++x)
                if (All[size_t(y * kTexSize + x)].R > 128) {
                    MinX = std::min(MinX, x);
                    MaxX = std::max(MaxX, x);
                    MinY = std::min(MinY, y);
                    MaxY = std::max(MaxY, y);
                }
        ASSERT_GE(MaxX, 0) << "no point drawn";
        EXPECT_NEAR(MaxX - MinX + 1, 9, 1);
        EXPECT_NEAR(MaxY - MinY + 1, 9, 1);
        // The + 1 gives the centre of the covered area and not of the pixel indices: columns 10 to
        // 18 span 10 to 19, and (10 + 18 + 1) / 2 = 14.5.
        EXPECT_NEAR((MinX + MaxX + 1) / 2.0, Pixel.X, 1.0);
        EXPECT_NEAR((MinY + MaxY + 1) / 2.0, Pixel.Y, 1.0);
        // The block is solid: every pixel inside the bounds is lit.
        for (int y = MinY; y <= MaxY; ++y)
            for (int x = MinX; x <= MaxX; ++x)
                ASSERT_GT(All[size_t(y * kTexSize + x)].R, 128) << x << "," << y;
        // Program point size is the caller's again.
        EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    }
    glDeleteTextures(1, &Texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, StripsAndFansBecomeTriangleListsWithTheirWinding)
{
    ASSERT_TRUE(Batch.Init());
    struct Case
    {
        TexType Type;
        int Count;
        std::vector<int> Want; // vertex numbers, carried in u
    };
    // In the strip's second triangle two vertices trade places, 1, 3, 2 and not 1, 2, 3, which
    // keeps it facing the same way as the first. The fan repeats vertex 0 in each triangle. Two
    // vertices make no triangle and leave an empty list, while points pass through as they are.
    const Case Cases[] = {
        {TexType::TriangleStrip, 4, {0, 1, 2, 1, 3, 2}},
        {TexType::TriangleFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {TexType::TriangleStrip, 2, {}},
        {TexType::TriangleFan, 2, {}},
        {TexType::Points, 3, {0, 1, 2}},
    };
    for (const Case& C : Cases) {
        // Begin has to drop the vertices of the case before, or they would turn up at the front of
        // Got.
        Batch.Begin(C.Type);
        for (int i = 0; i < C.Count; ++i) {
            Batch.TexCoord(float(i), 0);
            Batch.Vertex(0.01f * float(i), 0, 0);
        }
        Batch.End();
        // The list can still be read after End, already rewritten, and its type then reads
        // Triangles for strips and fans alike.
        std::vector<int> Got;
        for (const ImmediateTexBatch::VertexData& V : TexAccess::Vertices(Batch))
            Got.push_back(int(V.u));
        EXPECT_EQ(Got, C.Want) << "type " << int(C.Type) << " of " << C.Count;
        EXPECT_EQ(TexAccess::Type(Batch), C.Type == TexType::Points ? TexType::Points : TexType::Triangles);
    }
    // A strip over the whole target fills it.
    Batch.Begin(TexType::TriangleStrip);
    Batch.Color(0, 0, 1, 1);
    // Strip order zigzags between the bottom and top edges. Losing the second triangle would leave
    // half of the target black.
    for (auto [X, Y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}})
        Batch.Vertex(X, Y, 0);
    Batch.End();
    glFinish();
    for (const RGBA8& Pixel : GL.ReadAll())
        ASSERT_EQ(Pixel, (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, CallersBindingsAreBoundAgainAfterwards)
{
    // Init comes before the caller's bindings are made, so the checks below concern drawing alone.
    ASSERT_TRUE(Batch.Init());
    const GLuint Program = tarvik_test::BuildProgram(
        "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n");
    ASSERT_NE(Program, 0u);
    const std::uint8_t Texels[16] = {};
    // Three separate textures tell the possible mistakes apart: the batch's own texture left on
    // unit 0, or a binding put back on the wrong unit.
    const GLuint Mine = MakeTexture2x2(Texels), Drawn = MakeTexture2x2(Texels), OnUnit3 = MakeTexture2x2(Texels);
    GLuint Vao = 0, Buffer = 0;
    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Buffer);
    glUseProgram(Program);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Mine);
    // Leaving unit 3 active means a batch that simply ends on unit 0 fails the check.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, OnUnit3);

    // Points are included because they are drawn by other programs than the rest. With four
    // vertices GL ignores the one left over from the triangle.
    for (TexType Type : {TexType::Triangles, TexType::Points, TexType::Lines}) {
        Batch.SetTexture(Drawn);
        Batch.Begin(Type);
        Batch.Vertex(-1, -1, 0);
        Batch.Vertex(1, -1, 0);
        Batch.Vertex(1, 1, 0);
        Batch.Vertex(-1, 1, 0);
        Batch.End();

        GLint Current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &Current);
        EXPECT_EQ(GLuint(Current), Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &Current);
        EXPECT_EQ(GLuint(Current), Vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &Current);
        EXPECT_EQ(GLuint(Current), Buffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &Current);
        EXPECT_EQ(GLenum(Current), GLenum(GL_TEXTURE3));
        // Reads the binding of unit 3, so it has to come before the switch to unit 0 just below.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Current);
        EXPECT_EQ(GLuint(Current), OnUnit3);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Current);
        EXPECT_EQ(GLuint(Current), Mine);
        // The next round must start from the state this one started from.
        glActiveTexture(GL_TEXTURE3);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glActiveTexture(GL_TEXTURE0);
    // A program in use is not really deleted until it stops being current, so it is released
    // first.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &Buffer);
    glDeleteVertexArrays(1, &Vao);
    const GLuint Textures[3] = {Mine, Drawn, OnUnit3};
    glDeleteTextures(3, Textures);
    glDeleteProgram(Program);
}

TEST_F(batch, EndBeforeInitMakesNoGLCall)
{
    // With the array buffer unbound, any upload would raise GL_INVALID_OPERATION; a texture
    // bound to unit 0 would change GL_TEXTURE_BINDING_2D.
    Batch.SetTexture(12345);
    Batch.Begin(TexType::Points);
    Batch.SetPointSize(20);
    Batch.Vertex(0, 0, 0);
    Batch.End();
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Starting at -1 keeps a query that wrote nothing from passing as an unbound texture.
    GLint Bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    EXPECT_EQ(Bound, 0);
    // A point at the origin would land here, in the middle of the target.
    EXPECT_EQ(GL.ReadPixel(32, 32), kTexClear);
    // The vertex was recorded although it was not drawn, so Begin and Vertex work without Init.
    EXPECT_EQ(TexAccess::Vertices(Batch).size(), 1u);
}

} // namespace
