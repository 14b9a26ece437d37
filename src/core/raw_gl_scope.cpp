/*
 * The constructor and destructor each look the renderer up through p, so no Rend pointer is kept
 * between them.
 */
#include "core/raw_gl_scope.h"

#include "core/core.h"
#include "core/rend.h"

namespace {

Rend* RawScopeRenderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

RawGLScope::RawGLScope()
{
    if (Rend* R = RawScopeRenderer())
        R->flushFrame();
}

RawGLScope::~RawGLScope()
{
    if (Rend* R = RawScopeRenderer())
        R->invalidateGLStateCache();
}
