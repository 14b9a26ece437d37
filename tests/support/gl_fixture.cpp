#include "gl_fixture.h"

#include <ostream>

#include <EGL/eglext.h>

#include "gfx/gl_program.h"
#include "gfx/gl_release_hooks.h"

namespace tarvik_test {

std::ostream& operator<<(std::ostream& Out, const RGBA8& Pixel)
{
    return Out << "rgba(" << int(Pixel.R) << ", " << int(Pixel.G) << ", " << int(Pixel.B) << ", "
               << int(Pixel.A) << ")";
}

HeadlessGL::HeadlessGL(int Major, int Minor, int Width, int Height) : W(Width), H(Height)
{
    Display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (Display == EGL_NO_DISPLAY) {
        Error = "no surfaceless EGL display";
        return;
    }
    if (!eglInitialize(Display, nullptr, nullptr)) {
        Error = "eglInitialize failed";
        Display = EGL_NO_DISPLAY;
        return;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Error = "eglBindAPI(OpenGL) failed";
        return;
    }
    const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, Major, EGL_CONTEXT_MINOR_VERSION, Minor,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    // Surfaceless: no config, no surface; all drawing goes to our own FBO.
    Context = eglCreateContext(Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttribs);
    if (Context == EGL_NO_CONTEXT) {
        Error = "cannot create a " + std::to_string(Major) + "." + std::to_string(Minor) + " core context";
        return;
    }
    if (!eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context)) {
        Error = "eglMakeCurrent failed";
        return;
    }

    glGenFramebuffers(1, &Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glGenRenderbuffers(1, &Colour);
    glBindRenderbuffer(GL_RENDERBUFFER, Colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour);
    glGenRenderbuffers(1, &DepthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, DepthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, DepthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Error = "test framebuffer incomplete";
        return;
    }
    Bind();
}

HeadlessGL::~HeadlessGL()
{
    if (Display == EGL_NO_DISPLAY)
        return;
    if (Context != EGL_NO_CONTEXT) {
        // The modules' shared GL objects (static batches, caches) made in this context go
        // with it, as the renderer's teardown lets them go: the next context makes its own
        // instead of drawing with names this one gave out.
        if (eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context))
            GLReleaseHooks::RunAll();
        if (Fbo) {
            glDeleteFramebuffers(1, &Fbo);
            glDeleteRenderbuffers(1, &Colour);
            glDeleteRenderbuffers(1, &DepthStencil);
        }
        eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(Display, Context);
    }
    // No eglTerminate: the surfaceless display is one per process, and terminating it would
    // unload Mesa's driver, so every fixture would load it again and leak reports from it
    // would lose their module names.
}

void HeadlessGL::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glViewport(0, 0, W, H);
}

RGBA8 HeadlessGL::ReadPixel(int X, int Y) const
{
    RGBA8 Pixel;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &Pixel);
    return Pixel;
}

std::vector<RGBA8> HeadlessGL::ReadAll() const
{
    std::vector<RGBA8> Pixels(static_cast<std::size_t>(W) * H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    return Pixels;
}

GLuint BuildProgram(const char* VertexSource, const char* FragmentSource, std::string* Log)
{
    return BuildGLProgram(VertexSource, FragmentSource, Log);
}

} // namespace tarvik_test
