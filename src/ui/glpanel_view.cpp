// GLPanel: rectangles, drawing and the hit test.
#include "ui/glpanel.h"

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glchild_tree.h"
#include "ui/glwindow.h"

namespace {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

void GLPanel::GetInnerRect(double& X1, double& YTop, double& X2, double& YBottom) const
{
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    // Half the NDC length of PaddingPx: the padding is applied at half weight.
    X1 = LX1 + PaddingPx / Width;
    X2 = LX2 - PaddingPx / Width;
    YTop = LY1 - PaddingPx / Height;
    YBottom = LY2 + PaddingPx / Height;
}

void GLPanel::GetChildRect(const GLChildWindow* pChild, double& X1, double& Y1, double& X2, double& Y2) const
{
    double IX1, IYTop, IX2, IYBottom;
    GetInnerRect(IX1, IYTop, IX2, IYBottom);
    if (!pChild) {
        X1 = IX1, Y1 = IYTop, X2 = IX2, Y2 = IYBottom;
        return;
    }
    X1 = IX1 + pChild->SX1 * (IX2 - IX1);
    X2 = IX1 + pChild->SX2 * (IX2 - IX1);
    Y1 = IYTop + pChild->SY1 * (IYBottom - IYTop);
    Y2 = IYTop + pChild->SY2 * (IYBottom - IYTop);
}

bool GLPanel::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    for (int Key : ChildOrder) {
        const GLChildWindow* Child = GetChild(Key);
        if (Child && Child->bVisible && Child->bActive && Child->ContainsPoint(X, Y))
            return true;
    }
    return false;
}

void GLPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;
    Rend* R = Renderer();
    if (!R)
        return;
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX;
    const double YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;

    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);

    if (bHasBackground && pBackgroundColor)
        R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), *pBackgroundColor);
    const bool bClipped = bClipChildren && R->PushScissor(float(X1), float(YTop), float(X2), float(YBottom));
    for (int Key : ChildOrder) {
        GLChildWindow* Child = GetChild(Key);
        if (!Child || !Child->bVisible)
            continue;
        double CX1, CY1, CX2, CY2;
        GetChildRect(Child, CX1, CY1, CX2, CY2);
        R->flushFrame(); // the child draws under this clip, not under what was batched before
        Child->Render(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
    }
    if (bClipped)
        R->PopScissor();

    if (bHasBorder && (bHasFocus || pBorderColor)) {
        double Width = 1.0, Height = 1.0;
        DrawableSizePx(Width, Height);
        const double U = bDrawBorderInside ? BorderWidth / Width : 0.0;
        const double V = bDrawBorderInside ? BorderWidth / Height : 0.0;
        const GLColor& Colour = bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor;
        const std::vector<float> Points = {float(X1 + U), float(YTop - V), float(X2 - U), float(YTop - V),
                                           float(X2 - U), float(YBottom + V), float(X1 + U), float(YBottom + V)};
        R->drawPolyline(Points, Colour, float(BorderWidth), true);
    }

    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

void GLPanel::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;
    for (int Key : ChildOrder) {
        GLChildWindow* Child = GetChild(Key);
        if (!Child || !Child->bVisible)
            continue;
        double CX1, CY1, CX2, CY2;
        GetChildRect(Child, CX1, CY1, CX2, CY2);
        Child->RenderOverlay(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
    }
}

void GLPanel::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& W = *pParentGLWindow;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const double InsetX = 0.5 * W.BorderWidth / Width;
    const double InsetY = 0.5 * W.BorderWidth / Height;
    // Same placement as the base widget, with the host's border inset always applied.
    const double Left = W.X1 + InsetX + (W.X2 - W.X1) * SX1;
    const double Right = W.X1 + (W.X2 - W.X1 - InsetX) * SX2;
    const double Top = W.Y1 + (W.Y2 - W.Y1) * SY1 - (W.bHasTitleBar ? W.TitleBarHeight : InsetY);
    const double Bottom = W.Y1 + (W.Y2 - W.Y1 + InsetY) * SY2;
    if (Right > Left && Top > Bottom)
        Render(Left, Top, Right, Bottom, DeltaX, DeltaY);
}
