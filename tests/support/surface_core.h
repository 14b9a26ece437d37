#pragma once
// One application window drawn as the desktop draws it, without starting tarvik_desktop: an
// SDL GL window on the test display, the shell's GLRend drawing into it, and the core (p) over
// a DesktopTarvik whose top panel and global status bar are off, so that the window alone
// fills the picture. For the "x11" tests that drive a window in-process and read its pixels.
//
//   tarvik_test::SurfaceCore Desk;
//   const std::string Error = Desk.Open("tarvik ripper test", 1280, 800);
//   ASSERT_TRUE(Error.empty()) << Error;
//   Desk.App.EmplaceWindow<AudioCDRipperWindow>(Id, Id);
//   if (Desk.App.Frame(Events)) sdl_compat::SwapWindow(Desk.Surface);
//
// Header only: the tests that use it link the shell already.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core_wiring.h"
#include "gl_fixture.h"
#include "platform/sdl_compat.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "ui/glwindow.h"

namespace tarvik_test {

struct SurfaceCore
{
    SurfaceCore() = default;
    SurfaceCore(const SurfaceCore&) = delete;
    SurfaceCore& operator=(const SurfaceCore&) = delete;
    ~SurfaceCore() { Close(); }

    // The window titled Title of Width x Height pixels and the core over it; empty, or what
    // failed (a drawable of another size fails too: the tests' pixel positions assume it).
    std::string Open(const char* Title, int Width, int Height)
    {
        std::string Error;
        if (!sdl_compat::InitVideo(&Error))
            return Error;
        bVideo = true;
        sdl_compat::GLWindowSpec Spec;
        Spec.Title = Title;
        Spec.Width = Width;
        Spec.Height = Height;
        Spec.Resizable = false;
        Surface = sdl_compat::CreateGLWindow(Spec, &Error);
        if (!Surface)
            return Error;
        sdl_compat::GetDrawableSize(Surface, W, H);
        if (W != Width || H != Height)
            return "drawable of " + std::to_string(W) + "x" + std::to_string(H);
        // Kept only once it is up: a renderer that failed to start has nothing to destroy.
        auto Started = std::make_unique<GLRend>();
        if (!Started->Init(&Error))
            return Error;
        Renderer = std::move(Started);
        WireCore(Root, Screen, W, H, Renderer.get(), App, &Pointer);
        App.OnApplyCursor = nullptr;
        return std::string();
    }

    // Window drawn in full into the back buffer, read into Pixels (W x H, rows bottom to top)
    // and shown; false, Pixels blank, when the frame could not begin.
    bool DrawAndRead(GLWindow& Window, std::vector<RGBA8>& Pixels)
    {
        Pixels.assign(std::size_t(W) * std::size_t(H), RGBA8{});
        if (!Renderer->BeginScreenFrame(W, H))
            return false;
        Window.Render(0.0, 0.0);
        Renderer->EndScreenFrame();
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
        sdl_compat::SwapWindow(Surface);
        return true;
    }

    // The windows, the renderer's GL objects (while its context is current), the core and
    // the SDL window, in that order; again is harmless.
    void Close()
    {
        App.DestroyAllWindows();
        if (Renderer)
            Renderer->Destroy();
        Renderer.reset();
        if (p == &Root)
            p = nullptr;
        if (Surface)
            sdl_compat::DestroyGLWindow(Surface);
        if (bVideo)
            sdl_compat::ShutdownVideo();
        bVideo = false;
    }

    sdl_compat::GLWindow Surface;
    int W = 0, H = 0;
    std::unique_ptr<GLRend> Renderer;
    CoreSDL Screen;
    DesktopTarvik App;
    Mouse Pointer;
    Core Root;

private:
    bool bVideo = false;
};

} // namespace tarvik_test
