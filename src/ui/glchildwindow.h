#pragma once
// GLChildWindow: the base of every widget. So far only what the application object and the
// child-tree helpers need; the widget base completes it in place.
//
// Drawing rule: idle frames are not drawn. A widget whose look changes without input
// (animation, a finished job, an uploaded thumbnail, an arrived paste, text that follows its
// end) calls p->pRend->invalidateRectNDC or invalidateFullFrame with the fitting
// RenderDamageReason (Animation for animation) every frame it changes (core/rend.h).

#include <cstdint>
#include <functional>

class GLWindow;

class GLChildWindow
{
public:
    GLChildWindow() = default;
    explicit GLChildWindow(std::uint64_t ID) : ChildWindowID(ID) {}
    virtual ~GLChildWindow() = default;

    virtual bool Init() { return true; }
    virtual void Destroy() {}
    // Calls Fn for each direct child in the container's order; a plain widget has none.
    virtual void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) { (void)Fn; }

    std::uint64_t ChildWindowID = 0;
    bool bActive = true;
    bool bVisible = true;
    // Absolute rectangle in NDC as last laid out (left, top, right, bottom).
    double LX1 = 0.0, LY1 = 0.0, LX2 = 0.0, LY2 = 0.0;
    // Placement: fractions of the parent's content rectangle, y from the top down.
    double SX1 = 0.0, SY1 = 0.0, SX2 = 1.0, SY2 = 1.0;
    bool bHasFocus = false;
    bool bHasMouseOver = false;
    // Host top-level window; not owned.
    GLWindow* pParentGLWindow = nullptr;
};
