#pragma once
// Headless OpenGL for tests labelled "gl": EGL on Mesa's surfaceless platform (no display
// needed), a core context of the asked version, and an FBO to draw into and read back.

#include <cstdint>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

namespace tarvik_test {

struct RGBA8
{
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
    bool operator==(const RGBA8&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const RGBA8& Pixel);

// Owns the EGL display, context and a colour+depth-stencil FBO of Width x Height, bound and
// current from construction on. Its end runs the GL release hooks in the context first, as
// the renderer's Destroy does.
class HeadlessGL
{
public:
    HeadlessGL(int Major = 4, int Minor = 5, int Width = 64, int Height = 64);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool Ok() const { return Error.empty(); }
    const std::string& ErrorText() const { return Error; }
    int Width() const { return W; }
    int Height() const { return H; }
    GLuint Framebuffer() const { return Fbo; }

    // Binds the FBO and sets the viewport to it.
    void Bind() const;
    // Pixel at (X, Y) counted from the bottom-left, as OpenGL does.
    RGBA8 ReadPixel(int X, int Y) const;
    // The whole FBO, rows bottom to top.
    std::vector<RGBA8> ReadAll() const;

private:
    std::string Error;
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
    GLuint Fbo = 0, Colour = 0, DepthStencil = 0;
    int W = 0, H = 0;
};

// Base fixture: a 4.5 core context per test. Use HeadlessGL directly for 3.3.
class GLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    }

    HeadlessGL GL;
};

// Compiles and links a program; returns 0 and fills Log on failure.
GLuint BuildProgram(const char* VertexSource, const char* FragmentSource, std::string* Log = nullptr);

} // namespace tarvik_test
