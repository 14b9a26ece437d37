#include "widgets/glcomposite.h"

#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glpanel.h"
#include "widgets/glbutton.h"
#include "widgets/glspinbox.h"
#include "widgets/glwidget_draw.h"

namespace GLComposite {

void Place(GLChildWindow* Child, double X1, double Y1, double X2, double Y2)
{
    if (Child)
        Child->SX1 = X1, Child->SY1 = Y1, Child->SX2 = X2, Child->SY2 = Y2;
}

void Dress(GLPanel& Panel, const GLColor& Background, const GLColor& Border, double PaddingPx, bool bClipChildren)
{
    Panel.bHasBackground = Panel.bHasBorder = true;
    Panel.bClipChildren = bClipChildren;
    Panel.PaddingPx = PaddingPx;
    Panel.GapPx = 0.0;
    GLWidgetDraw::CopyColour(Panel.pBackgroundColor, Background);
    GLWidgetDraw::CopyColour(Panel.pBorderColor, Border);
}

void DressOverlay(GLPanel& Panel, double PaddingPx, double GapPx)
{
    Panel.bHasBackground = Panel.bHasBorder = true;
    Panel.bClipChildren = false;
    Panel.PaddingPx = PaddingPx;
    Panel.GapPx = GapPx;
    GLThemeStyles::ApplyOverlayPanelSurface(&Panel);
}

void InspectorSpinBox(GLSpinBox* Spin)
{
    if (!Spin)
        return;
    using GLWidgetDraw::CopyRGB;
    Spin->BorderWidth = 4.0;
    CopyRGB(Spin->pBackColor, 0.10f, 0.13f, 0.20f);
    CopyRGB(Spin->pBorderColor, 0.60f, 0.70f, 0.90f);
    CopyRGB(Spin->pButtonColor, 0.24f, 0.34f, 0.54f);
    CopyRGB(Spin->pButtonHoverColor, 0.34f, 0.48f, 0.74f);
    CopyRGB(Spin->pTextColor, 0.97f, 0.98f, 1.0f);
    CopyRGB(Spin->pButtonTextColor, 1.0f, 0.90f, 0.28f);
}

void ButtonColours(GLButton* Button, const GLColor& Body, const GLColor& Pressed, const GLColor& Border,
                   const GLColor& Text)
{
    if (!Button)
        return;
    using GLWidgetDraw::CopyRGB;
    CopyRGB(Button->pButtonColor, Body.R, Body.G, Body.B);
    CopyRGB(Button->pButtonColorClicked, Pressed.R, Pressed.G, Pressed.B);
    CopyRGB(Button->pBorderColor, Border.R, Border.G, Border.B);
    CopyRGB(Button->pTextColor, Text.R, Text.G, Text.B);
}

void FoldAsciiInPlace(std::string& Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
}

std::string FoldAscii(const std::string& Text)
{
    std::string Folded(Text);
    FoldAsciiInPlace(Folded);
    return Folded;
}

} // namespace GLComposite
