/*
 * Wraps SDL2's video, window and OpenGL calls, turning SDL's status codes into a bool or an empty
 * GLWindow plus a reason text. InitVideo comes first, CreateGLWindow then fills a GLWindow that
 * the size and swap calls borrow, and DestroyGLWindow ends it before ShutdownVideo. The one state
 * kept here is a per-thread guard that frees SDL's thread-local data.
 */
#include "platform/sdl_compat.h"

#include <SDL.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {

void ReleaseSdlStateAtThreadExit()
{
    struct Release
    {
        ~Release() { SDL_TLSCleanup(); }
    };
    // Constructed on a thread's first call, so its destructor runs once when that thread ends;
    // later calls add nothing.
    static thread_local Release AtExit;
    (void)AtExit;
}

void ClearThreadError()
{
    ReleaseSdlStateAtThreadExit();
    SDL_ClearError();
}

bool InitVideo(std::string* Error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        SetError(Error, std::string("cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    return true;
}

void ShutdownVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Ends every SDL subsystem whatever its start count, audio included, so this belongs last.
    SDL_Quit();
}

std::string LastError()
{
    const char* Text = SDL_GetError();
    return Text ? Text : "";
}

bool SDL_OpenURL(const std::string& Url)
{
    // Without the leading :: this would find the wrapper itself, since a char pointer converts to
    // std::string, and recurse.
    return ::SDL_OpenURL(Url.c_str()) == 0;
}

GLWindow CreateGLWindow(const GLWindowSpec& Spec, std::string* Error)
{
    GLWindow Result;
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, Spec.GLMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, Spec.GLMinor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (Spec.Resizable)
        Flags |= SDL_WINDOW_RESIZABLE;
    Flags |= Spec.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    Result.Window = SDL_CreateWindow(Spec.Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     Spec.Width, Spec.Height, Flags);
    if (!Result.Window) {
        SetError(Error, std::string("cannot create window: ") + SDL_GetError());
        return {};
    }
    Result.Context = SDL_GL_CreateContext(Result.Window);
    if (!Result.Context) {
        SetError(Error, "cannot create OpenGL " + std::to_string(Spec.GLMajor) + "." +
                            std::to_string(Spec.GLMinor) + " core context: " + SDL_GetError());
        // Runs after the reason is built, as SDL calls here could replace the error text.
        SDL_DestroyWindow(Result.Window);
        return {};
    }
    SDL_GL_MakeCurrent(Result.Window, Result.Context);
    return Result;
}

void DestroyGLWindow(GLWindow& Window)
{
    // The context goes before its window; the reset below makes a second call do nothing.
    if (Window.Context)
        SDL_GL_DeleteContext(Window.Context);
    if (Window.Window)
        SDL_DestroyWindow(Window.Window);
    Window = {};
}

void GetDrawableSize(const GLWindow& Window, int& Width, int& Height)
{
    SDL_GL_GetDrawableSize(Window.Window, &Width, &Height);
}

void SwapWindow(const GLWindow& Window)
{
    SDL_GL_SwapWindow(Window.Window);
}

std::string VideoDriverName()
{
    const char* Name = SDL_GetCurrentVideoDriver();
    return Name ? Name : "";
}

void* GLGetProcAddress(const char* Name)
{
    return SDL_GL_GetProcAddress(Name);
}

} // namespace sdl_compat
