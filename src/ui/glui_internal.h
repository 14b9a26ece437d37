#pragma once
// The running core's renderer and application, shared by the window, panel and widget-base
// sources; not part of the ui interface.

#include "core/core.h"

namespace GLUiInternal {

// Null without a core.
inline Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

// Null without a core.
inline Tarvik* App()
{
    return p ? p->pTarvik : nullptr;
}

} // namespace GLUiInternal
