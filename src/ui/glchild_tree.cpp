#include "ui/glchild_tree.h"

#include "ui/glchildwindow.h"

#include "core/core.h"

GLDirectChildHit FindTopmostDirectChildAtPoint(const std::vector<int>& Order,
                                               const std::function<GLChildWindow*(int)>& Resolve,
                                               const std::function<void(GLChildWindow*)>& Prepare, double X,
                                               double Y)
{
    GLDirectChildHit Hit;
    if (!Resolve)
        return Hit;
    for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
        GLChildWindow* Child = Resolve(*It);
        if (!Child || !Child->bVisible || !Child->bActive)
            continue;
        if (Prepare)
            Prepare(Child);
        const bool bInside = X >= Child->LX1 && X <= Child->LX2 && Y <= Child->LY1 && Y >= Child->LY2;
        if (bInside) {
            Hit.Key = *It;
            Hit.Child = Child;
            return Hit;
        }
    }
    return Hit;
}

GLDirectChildHit FindPopupDirectChildAtPoint(const std::vector<int>& Order,
                                             const std::function<GLChildWindow*(int)>& Resolve,
                                             const std::function<void(GLChildWindow*)>& Prepare, double X, double Y)
{
    GLDirectChildHit Hit;
    if (!Resolve)
        return Hit;
    for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
        GLChildWindow* Child = Resolve(*It);
        if (!Child || !Child->bVisible || !Child->bActive)
            continue;
        if (Prepare)
            Prepare(Child);
        if (Child->ContainsPoint(X, Y) && !Child->GLChildWindow::ContainsPoint(X, Y)) {
            Hit.Key = *It;
            Hit.Child = Child;
            return Hit;
        }
    }
    return Hit;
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
        OutWidth = p->pCoreSDL->Width > 1 ? p->pCoreSDL->Width : 1;
        OutHeight = p->pCoreSDL->Height > 1 ? p->pCoreSDL->Height : 1;
    }
}
