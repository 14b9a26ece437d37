/*
 * Draws a filled and outlined rectangle with one centred text, and passes the host's mouse events
 * on as signals. SetVariant stores the variant and ApplyVariantPalette turns it into colours,
 * written into the three objects that Init allocates and Render reads. A variant set before Init
 * is kept and applied there. After Destroy the pointers are null, and Render then only records its
 * rectangle.
 */
#include "widgets/glstatusbadge.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

GLStatusBadge::GLStatusBadge() = default;

GLStatusBadge::GLStatusBadge(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLStatusBadge::~GLStatusBadge() = default;

bool GLStatusBadge::Init()
{
    GLChildWindow::Init();
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pFillColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneNeutral));
    pBorderColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneNeutral));
    // Replaces any text set earlier, so a caller's own text has to be assigned after Init.
    sText = "Badge";
    ApplyVariantPalette();
    return true;
}

void GLStatusBadge::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pTextColor, &pFillColor, &pBorderColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLStatusBadge::SetVariant(Variant NewVariant)
{
    BadgeVariant = NewVariant;
    ApplyVariantPalette();
}

void GLStatusBadge::ApplyVariantPalette()
{
    // Without the colour objects there is nothing to write to; the choice stays in BadgeVariant
    // for Init to apply.
    if (!pTextColor || !pFillColor || !pBorderColor)
        return;
    GLTheme::SemanticTone Tone = GLTheme::ToneNeutral;
    switch (BadgeVariant) {
    case VariantInfo:
        Tone = GLTheme::ToneInfo;
        break;
    case VariantSuccess:
        Tone = GLTheme::ToneSuccess;
        break;
    case VariantWarning:
        Tone = GLTheme::ToneWarning;
        break;
    case VariantDanger:
        Tone = GLTheme::ToneDanger;
        break;
    default:
        break;
    }
    GLWidgetDraw::CopyColour(pFillColor, GLTheme::SemanticFill(Tone));
    GLWidgetDraw::CopyColour(pBorderColor, GLTheme::SemanticAccent(Tone));
    GLWidgetDraw::CopyColour(pTextColor, GLTheme::PrimaryTextColor());
}

void GLStatusBadge::EventMouseOver()
{
    GLChildWindow::EventMouseOver();
    SignalBadgeMouseOver.emit();
}

void GLStatusBadge::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    SignalBadgeMouseOut.emit();
}

void GLStatusBadge::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID == 0)
        SignalBadgeClick.emit();
}

int GLStatusBadge::TextSizeFor(double HeightPx) const
{
    // A badge 40 pixels high gives 0.56 * 40 = 22.4, so 22.
    if (FontPx <= 0)
        return int(std::floor(0.56 * HeightPx));
    if (!bScaleFontWithControl)
        return FontPx;
    // With a small font of 16 the reference height is 17.6 pixels: a badge of 35.2 doubles FontPx,
    // so 12 becomes 24. The factor stays within 0.5 .. 3, and the lower bound of 1.0 keeps the
    // divisor above zero.
    const double Small = p && p->pRend ? p->pRend->FontSmallPx : 16;
    return int(std::lround(std::clamp(HeightPx / std::max(1.1 * Small, 1.0), 0.5, 3.0) * FontPx));
}

void GLStatusBadge::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLStatusBadge::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !pFillColor)
        return;
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double B = std::min(OffsetY1, OffsetY2) + DeltaY, T = std::max(OffsetY1, OffsetY2) + DeltaY;
    // Written as a negation so that NaN, for which these comparisons are false, also returns here
    // along with empty rectangles.
    if (!(L < R && B < T))
        return;

    GLValueControl::FillRect(L, T, R, B, bHasMouseOver ? GLWidgetDraw::Brighten(*pFillColor, 0.06f) : *pFillColor);
    GLValueControl::Outline(L, T, R, B, (bHasFocus || bHasMouseOver) ? GLTheme::FocusBorderColor() : *pBorderColor,
                            BorderWidth);

    TTF* Font = GLWidgetDraw::Text();
    if (!Font || sText.empty())
        return;
    // Created after the fill and outline, so it applies to the text alone, for as long as the
    // object is in scope.
    GLWidgetDraw::StencilClip Clip(L, T, R, B);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // Normalised height runs over 2 units, hence the half: 0.1 on a screen 1080 high is 54 pixels,
    // which gives a text size of 30 before the theme's scaling.
    const int Size = GLTheme::ScaleTextPx(TextSizeFor((T - B) * H / 2.0), 8, 256);
    Font->Text3DC(sText.c_str(), float(0.5 * (L + R)), float(0.5 * (T + B)), 0.02f, Size, *pTextColor);
}
