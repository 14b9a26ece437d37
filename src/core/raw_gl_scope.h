#pragma once
// RawGLScope: brackets GL work done outside the renderer. While alive, raw GL state may
// change: the renderer's batch is flushed first and its GL state cache invalidated afterwards.
// Without a core object or renderer it does nothing. Scopes nest.

class RawGLScope
{
public:
    RawGLScope();
    ~RawGLScope();
    RawGLScope(const RawGLScope&) = delete;
    RawGLScope& operator=(const RawGLScope&) = delete;
};
