// Drawing of GLSpinBox: fill, the two buttons with their signs, the border and the value
// text (or the editor's text and its underscore), straight into the caller's renderer group.
#include <algorithm>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glspinbox.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

void GLSpinBox::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

// The rectangle is stored before the early return, so the box knows its latest place even when it
// draws nothing.
void GLSpinBox::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    // Both calls come ahead of the visibility test, so a hidden box still has its value clamped
    // and its hold repeat updated.
    ClampValue();
    UpdateHoldRepeat();
    // The negated comparisons also turn away NaN edges, for which a plain "LX2 <= LX1" would be
    // false and let drawing go on.
    if (!bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !pBackColor)
        return;
    double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0, DX1 = 0, DX2 = 0, IX1 = 0, IX2 = 0;
    GetRects(BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2);
    // The delta goes into the local copies, not into LX1 to LY2, so it cannot add up from frame to
    // frame.
    BX1 += DeltaX, BX2 += DeltaX, DX1 += DeltaX, DX2 += DeltaX, IX1 += DeltaX, IX2 += DeltaX;
    BY1 += DeltaY, BY2 += DeltaY;
    const double MidY = 0.5 * (BY1 + BY2);
    const GLValueControl::DepthTestOff NoDepth;

    GLValueControl::FillRect(BX1, BY1, BX2, BY2, *pBackColor);
    if (bShowButtons) {
        GLValueControl::FillRect(DX1, BY1, DX2, BY2, HoverPart == HitDec ? *pButtonHoverColor : *pButtonColor);
        GLValueControl::FillRect(IX1, BY1, IX2, BY2, HoverPart == HitInc ? *pButtonHoverColor : *pButtonColor);
        // The signs scale with the button: one 0.10 wide gets a bar of 2 * 0.022 = 0.044.
        const double HalfSign = 0.22 * (DX2 - DX1);
        const double HalfBar = 0.22 * (BY1 - BY2);
        const double DecX = 0.5 * (DX1 + DX2), IncX = 0.5 * (IX1 + IX2);
        GLValueControl::Line(DecX - HalfSign, MidY, DecX + HalfSign, MidY, *pButtonTextColor, 2.0);
        GLValueControl::Line(IncX - HalfSign, MidY, IncX + HalfSign, MidY, *pButtonTextColor, 2.0);
        GLValueControl::Line(IncX, MidY - HalfBar, IncX, MidY + HalfBar, *pButtonTextColor, 2.0);
    }
    if (bHasBorder)
        GLValueControl::Outline(BX1, BY1, BX2, BY2, bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor,
                                BorderWidth);

    const Rend* R = p ? p->pRend : nullptr;
    // Without a font the fill, buttons and border are already drawn; just the text is left out.
    TTF* Font = R ? R->pTTF : nullptr;
    if (!Font)
        return;
    const GLWidgetDraw::StencilClip Clip(BX1, BY1, BX2, BY2);
    // An edit shows the raw buffer without prefix or suffix: "12" appears as "12_".
    const std::string Text = bEditing ? EditBuffer + "_" : sPrefix + FormatValue(Value) + sSuffix;
    // With buttons the text is centred in the gap between them, from DX2 to IX1.
    const double TextX = bShowButtons ? 0.5 * (DX2 + IX1) : 0.5 * (BX1 + BX2);
    Font->Text3DC(Text.c_str(), float(TextX), float(MidY), 0.04f, std::max(R->FontSmallerPx, 8), *pTextColor);
}
