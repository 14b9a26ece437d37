#pragma once
// Small helpers shared by the widget sources: the running core's renderer, the shift key and
// the input mark. Not part of the widgets' interface.

#include "core/core.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"

namespace GLWidgetInternal {

// Null without a core.
inline Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

inline bool ShiftHeld()
{
    return (sdl_compat::SDL_GetModState() & sdl_compat::SDL_KMOD_SHIFT) != 0;
}

// Nothing without a core or an application.
inline void MarkProcessed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

} // namespace GLWidgetInternal
