// tarvik_desktop entry point. The shell, its windows and applications are not built yet:
// for now the program opens its OpenGL surface, draws the empty desktop and says so.
#include <cstdio>
#include <cstring>
#include <string>

#include <GL/gl.h>
#include <SDL.h>

#include "platform/sdl_compat.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarvik_desktop [--help]\n"
    "\n"
    "The Tarvik desktop shell, drawn with OpenGL.\n"
    "This build shows an empty desktop only: windows, the top panel and the applications\n"
    "are not available yet. Close the window or press Ctrl+Q to quit.\n";

// Needs a current OpenGL context. The drawable size is asked for on each call, so a resize takes
// effect at the next draw without any stored size.
void DrawDesktop(const sdl_compat::GLWindow& Window)
{
    int Width = 0, Height = 0;
    sdl_compat::GetDrawableSize(Window, Width, Height);
    glViewport(0, 0, Width, Height);
    // glClear obeys the scissor box, so the test must be off for the background to cover the whole
    // surface.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.12f, 0.14f, 0.18f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The strip where the top panel will sit.
    glEnable(GL_SCISSOR_TEST);
    // The scissor origin is the bottom left corner, so the top strip starts at Height - 28: rows
    // 872 to 899 of a 900 pixel surface.
    glScissor(0, Height - 28, Width, 28);
    glClearColor(0.20f, 0.23f, 0.29f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    sdl_compat::SwapWindow(Window);
}

} // namespace

int main(int argc, char** argv)
{
    // The first argument decides, since both outcomes return: 0 for help, 2 for anything else.
    // This runs before video starts, so help needs no display.
    for (int Index = 1; Index < argc; ++Index) {
        if (!std::strcmp(argv[Index], "--help") || !std::strcmp(argv[Index], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "tarvik_desktop: unknown option '%s'\n%s", argv[Index], kUsage);
        return 2;
    }

    std::string Error;
    if (!sdl_compat::InitVideo(&Error)) {
        std::fprintf(stderr, "tarvik_desktop: %s\n", Error.c_str());
        return 1;
    }
    sdl_compat::GLWindowSpec Spec;
    Spec.Title = "Tarvik";
    sdl_compat::GLWindow Window = sdl_compat::CreateGLWindow(Spec, &Error);
    if (!Window) {
        std::fprintf(stderr, "tarvik_desktop: %s\n", Error.c_str());
        // Video is already up here, unlike in the failure above, so it has to be shut down before
        // leaving.
        sdl_compat::ShutdownVideo();
        return 1;
    }
    std::fprintf(stderr, "tarvik_desktop: showing the empty desktop; windows and applications are "
                         "not available in this build yet\n");

    // Draw only when the surface needs it: at start, on expose and on resize.
    bool Running = true;
    // Starts true so that the first frame is drawn before the loop blocks waiting for an event.
    bool Dirty = true;
    while (Running) {
        if (Dirty) {
            DrawDesktop(Window);
            Dirty = false;
        }
        SDL_Event Event;
        if (!SDL_WaitEvent(&Event))
            break;
        // Handles the event just received, then drains the queue, so a burst of resize events
        // costs one redraw instead of one each.
        do {
            switch (Event.type) {
            case SDL_QUIT:
                Running = false;
                break;
            case SDL_WINDOWEVENT:
                if (Event.window.event == SDL_WINDOWEVENT_CLOSE)
                    Running = false;
                else if (Event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    Dirty = true;
                break;
            case SDL_KEYDOWN:
                // KMOD_CTRL covers the left and right keys, and other modifiers held along with it
                // do not matter.
                if (Event.key.keysym.sym == SDLK_q && (Event.key.keysym.mod & KMOD_CTRL))
                    Running = false;
                break;
            default:
                break;
            }
        } while (SDL_PollEvent(&Event));
    }

    // The window goes first, while the video system it belongs to is still running.
    sdl_compat::DestroyGLWindow(Window);
    sdl_compat::ShutdownVideo();
    return 0;
}
