// The headless GL fixture itself: a context without any display, drawing into the FBO.
#include <cstdio>
#include <cstdlib>

#include "gl_fixture.h"
#include "temp_dir.h"

namespace tarvik_test {
namespace {

// Creates headless contexts, draws one triangle into the fixture's framebuffer and reads pixels
// back to show that rendering works. The corners come from gl_VertexID, so no vertex buffer is
// involved. Scale shrinks the oversized triangle so that part of the target stays blue.
const char* kVertex = R"(#version 330 core
const vec2 P[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
uniform vec2 Scale;
void main() { gl_Position = vec4(P[gl_VertexID] * Scale, 0.0, 1.0); }
)";
const char* kFragment = R"(#version 330 core
out vec4 Colour;
void main() { Colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Draws the lower-left half-triangle (x + y < 0 in NDC) in red over blue.
void DrawTriangle(const HeadlessGL& GL)
{
    std::string Log;
    const GLuint Program = BuildProgram(kVertex, kFragment, &Log);
    // ASSERT returns from this helper alone; the calling test goes on to its pixel checks.
    ASSERT_NE(Program, 0u) << Log;
    GLuint Vao = 0;
    glGenVertexArrays(1, &Vao);
    // A core profile refuses to draw without a bound vertex array, even an empty one.
    glBindVertexArray(Vao);
    GL.Bind();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(Program);
    glUniform2f(glGetUniformLocation(Program, "Scale"), 0.5f, 0.5f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    glDeleteVertexArrays(1, &Vao);
    glDeleteProgram(Program);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(gl, CoreContextWithoutDisplayDrawsTriangle)
{
    // Must precede the context's creation, which could otherwise find a display.
    ScopedEnv NoDisplay("DISPLAY", std::nullopt);
    HeadlessGL GL(4, 5, 64, 64);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    const char* Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* Renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(Version, nullptr);
    std::printf("GL_VERSION: %s\nGL_RENDERER: %s\n", Version, Renderer ? Renderer : "?");
    GLint Major = 0, Minor = 0, Profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &Major);
    glGetIntegerv(GL_MINOR_VERSION, &Minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &Profile);
    // Major and minor become one number, 4.5 giving 45, so a newer version passes too.
    EXPECT_GE(Major * 10 + Minor, 45);
    EXPECT_TRUE(Profile & GL_CONTEXT_CORE_PROFILE_BIT);

    DrawTriangle(GL);
    // The triangle (-0.5,-0.5), (1.5,-0.5), (-0.5,1.5) covers the centre-left, not the top-right.
    EXPECT_EQ(GL.ReadPixel(24, 24), (RGBA8{255, 0, 0, 255}));
    // Pixel 60 is at 60.5 / 32 - 1 = 0.89 on both axes; the sum 1.78 lies beyond the edge x + y =
    // 1.
    EXPECT_EQ(GL.ReadPixel(60, 60), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(GL.ReadPixel(2, 2), (RGBA8{0, 0, 255, 255}));
}

TEST(gl, Core33ContextOnRequest)
{
    HeadlessGL GL(3, 3, 16, 16);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    GLint Major = 0, Minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &Major);
    glGetIntegerv(GL_MINOR_VERSION, &Minor);
    EXPECT_GE(Major * 10 + Minor, 33);
    DrawTriangle(GL);
    // Pixel 6 of 16 is at 6.5 / 8 - 1 = -0.19, inside the triangle.
    EXPECT_EQ(GL.ReadPixel(6, 6), (RGBA8{255, 0, 0, 255}));
}

} // namespace
} // namespace tarvik_test
