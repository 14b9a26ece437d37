#include "gfx/gl_proc_loader.h"

#include <EGL/egl.h>

#include "platform/sdl_compat.h"

void* TarvikGetGLProcAddress(const char* Name)
{
    if (!Name)
        return nullptr;
    // EGL covers both programs' contexts; SDL catches a GLX context made through SDL.
    if (void* Address = reinterpret_cast<void*>(eglGetProcAddress(Name)))
        return Address;
    return sdl_compat::GLGetProcAddress(Name);
}
