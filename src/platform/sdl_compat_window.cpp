/*
 * Puts SDL2's hint, window, OpenGL, input and cursor calls behind SDL3-style functions, mostly by
 * turning zero-for-success into bool. For OpenGL the order matters: SetCoreGLAttributes, then a
 * window made with OpenGL set, then CreateGLContext, then MakeGLCurrent before the swap calls. The
 * cursor cache in ShowSystemCursor is the only state kept here.
 */
#include "platform/sdl_compat_window.h"

#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_compat {
namespace {

// SDL3's hint names that SDL2 spells differently.
const char* SDL2HintName(const char* Name)
{
    // A null name skips strcmp, which must not be given one, and is passed on unchanged.
    if (Name && std::strcmp(Name, "SDL_VIDEO_FORCE_EGL") == 0)
        return SDL_HINT_VIDEO_X11_FORCE_EGL;
    return Name;
}

SDL_SystemCursor SDL2CursorOf(SystemCursor Cursor)
{
    switch (Cursor) {
    case SystemCursor::ResizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::ResizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::ResizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::ResizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::Hand: return SDL_SYSTEM_CURSOR_HAND;
    // Takes Arrow and any value without a case of its own.
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

bool SetHintOverride(const char* Name, const char* Value)
{
    // Override priority also beats an environment variable of the same name.
    return SDL_SetHintWithPriority(SDL2HintName(Name), Value, SDL_HINT_OVERRIDE) == SDL_TRUE;
}

bool SetHintDefault(const char* Name, const char* Value)
{
    // False need not mean an error: SDL also refuses when the environment or a higher priority has
    // already set the hint.
    return SDL_SetHintWithPriority(SDL2HintName(Name), Value, SDL_HINT_DEFAULT) == SDL_TRUE;
}

bool InitVideoAndEvents()
{
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

bool VideoInitialized()
{
    // SDL_WasInit returns a mask of the running subsystems asked about, not a bool.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void QuitAll()
{
    SDL_Quit();
}

void SetCoreGLAttributes(int Major, int Minor)
{
    // SDL stores these values and reads them when it creates a window or context, so calling this
    // later does not change existing ones.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, Major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, Minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
}

SDL_Window* CreateAppWindowAt(const char* Title, int X, int Y, int Width, int Height, bool OpenGL)
{
    // With high DPI allowed, the drawable can have more pixels than the window size asked for, so
    // GetWindowSize and GetWindowSizeInPixels may differ.
    Uint32 Flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (OpenGL)
        Flags |= SDL_WINDOW_OPENGL;
    return SDL_CreateWindow(Title, X, Y, Width, Height, Flags);
}

SDL_Window* CreateAppWindow(const char* Title, int Width, int Height, bool OpenGL)
{
    return CreateAppWindowAt(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, OpenGL);
}

void DestroyAppWindow(SDL_Window* Window)
{
    if (Window)
        SDL_DestroyWindow(Window);
}

bool GetX11WindowHandles(SDL_Window* Window, void*& Display, unsigned long& XWindow)
{
    // Cleared first, so the early returns leave no stale handles with the caller.
    Display = nullptr;
    XWindow = 0;
    if (!Window)
        return false;
    SDL_SysWMinfo Info;
    // SDL reads the version to learn which layout of the struct the caller was built with, so it
    // must be filled in before the query.
    SDL_VERSION(&Info.version);
    // Info.info is a union; its x11 member holds meaningful data only when the subsystem is X11.
    if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11)
        return false;
    Display = Info.info.x11.display;
    XWindow = Info.info.x11.window;
    return Display != nullptr && XWindow != 0;
}

SDL_GLContext CreateGLContext(SDL_Window* Window)
{
    return SDL_GL_CreateContext(Window);
}

bool MakeGLCurrent(SDL_Window* Window, SDL_GLContext Context)
{
    return SDL_GL_MakeCurrent(Window, Context) == 0;
}

void DeleteGLContext(SDL_GLContext Context)
{
    if (Context)
        SDL_GL_DeleteContext(Context);
}

void SwapGLWindow(SDL_Window* Window)
{
    SDL_GL_SwapWindow(Window);
}

bool SetGLSwapInterval(int Interval)
{
    // Acts on the current context, so MakeGLCurrent comes first. An interval of -1 asks for
    // adaptive sync, which gives false where it is unsupported.
    return SDL_GL_SetSwapInterval(Interval) == 0;
}

void GetWindowSizeInPixels(SDL_Window* Window, int& Width, int& Height)
{
    // A null window reports 0 by 0 instead of leaving the outputs unset.
    Width = Height = 0;
    if (Window)
        SDL_GetWindowSizeInPixels(Window, &Width, &Height);
}

void GetWindowSize(SDL_Window* Window, int& Width, int& Height)
{
    Width = Height = 0;
    if (Window)
        SDL_GetWindowSize(Window, &Width, &Height);
}

void StartTextInput(SDL_Window*)
{
    SDL_StartTextInput();
}

void StopTextInput(SDL_Window*)
{
    SDL_StopTextInput();
}

bool CaptureMouse(bool Enabled)
{
    return SDL_CaptureMouse(Enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

std::uint64_t GetTicks()
{
    return SDL_GetTicks64();
}

void ShowSystemCursor(SystemCursor Cursor)
{
    // Indexed by SDL's cursor id, and filled the first time a shape is asked for.
    static SDL_Cursor* Cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    // No cursor id is -1, so the first call gets past the comparison below.
    static int Shown = -1;
    const SDL_SystemCursor Which = SDL2CursorOf(Cursor);
    if (Shown == int(Which))
        return;
    if (!Cursors[Which])
        Cursors[Which] = SDL_CreateSystemCursor(Which);
    // Without a video subsystem there is no cursor to set.
    if (!Cursors[Which])
        return;
    SDL_SetCursor(Cursors[Which]);
    // Recorded only once the cursor is set. If creating Move fails while Hand is shown, this still
    // says Hand, and the next request for Move tries again.
    Shown = int(Which);
}

} // namespace sdl_compat
