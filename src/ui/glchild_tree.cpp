/*
 * Searches a container's children for the one under a point, and hands a window pointer down a
 * widget tree. The public searches share a single walk, FindFrontChild, and differ in the test
 * they pass to it. FindPointerChildAtPoint chains two of them, so popups win over rectangles.
 * DrawableSizePx stands apart and supplies the divisor for pixel to NDC conversion.
 */
#include "ui/glchild_tree.h"

#include "ui/glchildwindow.h"

#include "core/core.h"

namespace {

// The front-most visible, active child (Order runs back to front) that Hits accepts once
// prepared.
GLDirectChildHit FindFrontChild(const std::vector<int>& Order, const std::function<GLChildWindow*(int)>& Resolve,
                                const std::function<void(GLChildWindow*)>& Prepare,
                                const std::function<bool(const GLChildWindow&)>& Hits)
{
    GLDirectChildHit Hit;
    if (!Resolve)
        return Hit;
    // With Order {3, 7, 5} the keys are tried as 5, 7, 3, and the first accepted child ends the
    // walk.
    for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
        GLChildWindow* Child = Resolve(*It);
        if (!Child || !Child->bVisible || !Child->bActive)
            continue;
        // Must precede the test, which reads the rectangle stored here. Children behind the hit
        // are not prepared.
        if (Prepare)
            Prepare(Child);
        if (Hits(*Child)) {
            Hit.Key = *It;
            Hit.Child = Child;
            return Hit;
        }
    }
    return Hit;
}

} // namespace

GLDirectChildHit FindTopmostDirectChildAtPoint(const std::vector<int>& Order,
                                               const std::function<GLChildWindow*(int)>& Resolve,
                                               const std::function<void(GLChildWindow*)>& Prepare, double X,
                                               double Y)
{
    return FindFrontChild(Order, Resolve, Prepare, [X, Y](const GLChildWindow& Child) {
        return X >= Child.LX1 && X <= Child.LX2 && Y <= Child.LY1 && Y >= Child.LY2;
    });
}

GLDirectChildHit FindPopupDirectChildAtPoint(const std::vector<int>& Order,
                                             const std::function<GLChildWindow*(int)>& Resolve,
                                             const std::function<void(GLChildWindow*)>& Prepare, double X, double Y)
{
    return FindFrontChild(Order, Resolve, Prepare, [X, Y](const GLChildWindow& Child) {
        // The qualified call skips virtual dispatch, so only area added by an override of
        // ContainsPoint counts.
        return Child.ContainsPoint(X, Y) && !Child.GLChildWindow::ContainsPoint(X, Y);
    });
}

GLDirectChildHit FindPointerChildAtPoint(const std::vector<int>& Order,
                                         const std::function<GLChildWindow*(int)>& Resolve,
                                         const std::function<void(GLChildWindow*)>& Prepare, double X, double Y)
{
    // A full pass over popups comes first, so Prepare can run twice for a child.
    const GLDirectChildHit Popup = FindPopupDirectChildAtPoint(Order, Resolve, Prepare, X, Y);
    return Popup.Child ? Popup : FindTopmostDirectChildAtPoint(Order, Resolve, Prepare, X, Y);
}

void PropagateParentWindowRecursive(GLChildWindow* Child, GLWindow* Window)
{
    if (!Child)
        return;
    Child->pParentGLWindow = Window;
    Child->ForEachDirectChild([Window](GLChildWindow* Grandchild) { PropagateParentWindowRecursive(Grandchild, Window); });
}

void DrawableSizePx(double& OutWidth, double& OutHeight)
{
    OutWidth = 1.0;
    OutHeight = 1.0;
    if (p && p->pCoreSDL) {
        // A zero size becomes 1, which keeps divisions by it finite.
        OutWidth = p->pCoreSDL->Width > 1 ? p->pCoreSDL->Width : 1;
        OutHeight = p->pCoreSDL->Height > 1 ? p->pCoreSDL->Height : 1;
    }
}
