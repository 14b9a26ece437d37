#pragma once
// Sanitizer builds: SDL and EGL unload Mesa's GL drivers at shutdown, after which
// LeakSanitizer can no longer name the drivers' process-lifetime allocations and no
// suppression matches them. Keeping the drivers loaded to exit leaves them nameable.
// Does nothing in other builds.

#include <dlfcn.h>

namespace sdl_compat {

inline void PinGLDriversForLeakReports()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char* Library : {"libGLX_mesa.so.0", "libEGL_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        ::dlopen(Library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
#endif
}

} // namespace sdl_compat
