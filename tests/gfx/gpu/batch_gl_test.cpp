// The immediate batcher drawing on a headless 3.3 core context, checked by reading pixels
// back: the transform path, the caller's bindings, the stream storage and the no-Init path.
#include <string>
#include <vector>

#include "gfx/gl_program.h"
#include "gl_fixture.h"
#include "gpu_test_access.h"

namespace {

using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;
using Access = ImmediateBatchTestAccess;
using Type = ImmediateBatch::PrimitiveType;

constexpr int kSize = 64;
const RGBA8 kClear{0, 0, 0, 255};
const RGBA8 kRed{255, 0, 0, 255};

class batch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override { Batch.Destroy(); }

    HeadlessGL GL{3, 3, kSize, kSize};
    ImmediateBatch Batch;
};

TEST_F(batch, FanDrawsWhereProjectionAndModelPutItAndRestoresBindings)
{
    ASSERT_TRUE(Batch.Init());
    // The caller's own program, vertex array and array buffer.
    const GLuint Program = tarvik_test::BuildProgram(
        "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n");
    ASSERT_NE(Program, 0u);
    GLuint Vao = 0, Buffer = 0;
    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Buffer);
    glUseProgram(Program);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);

    // Projection halves everything; the model moves the square right by 0.5 before that.
    const float Half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    Batch.SetProjection(Half);
    Batch.Translate(0.5f, 0, 0);
    Batch.Begin(Type::TriangleFan);
    Batch.Color(1, 0, 0, 1);
    Batch.Vertex(0, 0, 0);
    Batch.Vertex(-0.5f, -0.5f, 0);
    Batch.Vertex(0.5f, -0.5f, 0);
    Batch.Vertex(0.5f, 0.5f, 0);
    Batch.Vertex(-0.5f, 0.5f, 0);
    Batch.Vertex(-0.5f, -0.5f, 0);
    Batch.End();
    glFinish();

    // The square spans x 0 .. 0.5 and y -0.25 .. 0.25 in NDC: pixels 32..48 and 24..40.
    EXPECT_EQ(GL.ReadPixel(40, 32), kRed);
    EXPECT_EQ(GL.ReadPixel(33, 25), kRed);
    EXPECT_EQ(GL.ReadPixel(47, 39), kRed);
    EXPECT_EQ(GL.ReadPixel(28, 32), kClear);
    EXPECT_EQ(GL.ReadPixel(52, 32), kClear);
    EXPECT_EQ(GL.ReadPixel(40, 44), kClear);
    EXPECT_EQ(GL.ReadPixel(40, 20), kClear);

    GLint Current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &Current);
    EXPECT_EQ(GLuint(Current), Program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &Current);
    EXPECT_EQ(GLuint(Current), Vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &Current);
    EXPECT_EQ(GLuint(Current), Buffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &Buffer);
    glDeleteVertexArrays(1, &Vao);
    glDeleteProgram(Program);
}

TEST_F(batch, TwoVertexStripDrawsNothing)
{
    ASSERT_TRUE(Batch.Init());
    Batch.Begin(Type::TriangleStrip);
    Batch.Color(1, 0, 0, 1);
    Batch.Vertex(-1, -1, 0);
    Batch.Vertex(1, 1, 0);
    Batch.End();
    glFinish();
    EXPECT_TRUE(Access::Vertices(Batch).empty());
    for (const RGBA8& Pixel : GL.ReadAll())
        ASSERT_EQ(Pixel, kClear);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, DrawsTakeAlignedSlotsOfTheStreamAndLargeOnesReallocate)
{
    ASSERT_TRUE(Batch.Init());
    Batch.Begin(Type::Lines);
    for (int i = 0; i < 100; ++i)
        Batch.Vertex(0, 0, 0);
    Batch.End();
    // 100 x 28 = 2800 bytes in a 2816-byte slot of the 4 MiB store.
    EXPECT_EQ(Access::Capacity(Batch), 4194304u);
    EXPECT_EQ(Access::Offset(Batch), 2816u);
    Batch.End(); // the vertices stay: drawn again in the next slot
    EXPECT_EQ(Access::Offset(Batch), 5632u);

    // 150000 x 28 = 4200000 bytes: more than the store, reallocated at its own rounded size.
    Batch.Begin(Type::Lines);
    for (int i = 0; i < 150000; ++i)
        Batch.Vertex(0, 0, 0);
    Batch.End();
    EXPECT_EQ(Access::Capacity(Batch), 4200192u);
    EXPECT_EQ(Access::Offset(Batch), 4200192u);
    // The store is full: the next draw orphans it and starts again at 0.
    Batch.Begin(Type::Lines);
    Batch.Vertex(0, 0, 0);
    Batch.Vertex(1, 1, 0);
    Batch.End();
    EXPECT_EQ(Access::Capacity(Batch), 4200192u);
    EXPECT_EQ(Access::Offset(Batch), 256u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, EndBeforeInitMakesNoGLCall)
{
    // With the array buffer unbound, any upload would raise GL_INVALID_OPERATION.
    Batch.Begin(Type::TriangleFan);
    Batch.Color(1, 0, 0, 1);
    for (float X : {-1.0f, 1.0f, 1.0f, -1.0f})
        Batch.Vertex(X, X, 0);
    Batch.End();
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(GL.ReadPixel(32, 32), kClear);
    EXPECT_EQ(Access::Vertices(Batch).size(), 4u);

    // Init later draws the kept primitive.
    ASSERT_TRUE(Batch.Init());
    Batch.Begin(Type::TriangleFan);
    for (auto [X, Y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        Batch.Vertex(X, Y, 0);
    Batch.End();
    glFinish();
    EXPECT_EQ(GL.ReadPixel(32, 32), kRed);
}

TEST_F(batch, DestroyThenInitWorksAgain)
{
    ASSERT_TRUE(Batch.Init());
    Batch.PushMatrix();
    Batch.Destroy();
    EXPECT_FALSE(Batch.IsReady());
    EXPECT_EQ(Access::Capacity(Batch), 0u);
    ASSERT_TRUE(Batch.Init());
    Batch.Begin(Type::Triangles);
    Batch.Color(1, 0, 0, 1);
    Batch.Vertex(-1, -1, 0);
    Batch.Vertex(3, -1, 0);
    Batch.Vertex(-1, 3, 0);
    Batch.End();
    glFinish();
    EXPECT_EQ(GL.ReadPixel(10, 50), kRed);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(batch, ProgramBuildFailuresAreReportedOnStandardError)
{
    const char* Vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* Fragment = "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n";
    const char* Broken = "#version 330 core\nvoid main() { undeclared = 1; }\n";
    // No main: compiles, does not link.
    const char* NoMain = "#version 330 core\nout vec4 C;\nvoid Helper() { C = vec4(1.0); }\n";
    struct Case
    {
        const char *VertexSource, *FragmentSource;
        std::vector<std::string> Lines;
    };
    const Case Cases[] = {
        {Broken, Fragment, {"Unit: shader compile error (vertex): "}},
        {Broken, Broken, {"Unit: shader compile error (vertex): ", "Unit: shader compile error (fragment): "}},
        {Vertex, NoMain, {"Unit: program link error: "}},
    };
    for (const Case& C : Cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LinkGLProgram("Unit", C.VertexSource, C.FragmentSource), 0u);
        const std::string Err = testing::internal::GetCapturedStderr();
        size_t At = 0;
        for (const std::string& Line : C.Lines) {
            At = Err.find(Line, At);
            EXPECT_NE(At, std::string::npos) << Line << " in " << Err;
        }
    }
    const GLuint Good = LinkGLProgram("Unit", Vertex, Fragment);
    EXPECT_NE(Good, 0u);
    glDeleteProgram(Good);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
