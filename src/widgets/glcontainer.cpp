#include "widgets/glcontainer.h"

#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "ui/glchildwindow.h"

namespace GLContainer {

void DrawFrame(double L, double T, double R, double B, const GLColor& Colour, double Width)
{
    Rend* Renderer = p ? p->pRend : nullptr;
    if (!Renderer || !Renderer->beginFrame())
        return;
    const std::vector<float> Points = {float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)};
    Renderer->drawPolyline(Points, Colour, float(Width), true);
    Renderer->endFrame();
}

void SetRect(GLChildWindow& Child, double X1, double YTop, double X2, double YBottom)
{
    Child.LX1 = X1;
    Child.LY1 = YTop;
    Child.LX2 = X2;
    Child.LY2 = YBottom;
}

void DeliverPointerFrame(GLChildWindow& Child)
{
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double X = M.X3D, Y = M.Y3D;
    if (M.X != M.PrevX || M.Y != M.PrevY)
        Child.EventMouseOver();
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button)
        for (int Press = M.Presses(Button); Press > 0; --Press)
            Child.EventMouseClick(Button, X, Y);
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button)
        if (!M.pButton[Button] && M.pPrevButton[Button])
            Child.EventMouseRelease(Button, X, Y);
}

bool PointerConsumed()
{
    return p && p->pTarvik && p->pTarvik->IsChildWindowProcessed();
}

void MarkPointerConsumed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

} // namespace GLContainer
