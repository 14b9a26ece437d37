// The theme's style functions over the widgets and the panel. They live here, above both, so
// that the theme's own library stays below the widget core.

#include "widgets/gltheme_styles.h"

#include "text/gltheme.h"

#include "ui/glpanel.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace
{
// Only the colour's red, green and blue: the widget keeps the alpha it has.
using GLWidgetDraw::CopyRGB;

// Writes the four components of From into the object To points at; null To is skipped.
void CopyColor(GLColor* To, const GLColor& From)
{
    if (!To)
        return;
    To->R = From.R;
    To->G = From.G;
    To->B = From.B;
    To->Alpha = From.Alpha;
}

struct LabelVariant
{
    int FontPx; // <= 0: the caller's body size
    GLLabel::TextAlign Alignment;
    double PaddingPx;
    GLColor Background;
};

// Header, status, body. The header's border is the overlay border colour, the others' a fixed blue.
const LabelVariant LabelVariants[] = {
    {18, GLLabel::AlignCenter, 8.0, {0.08f, 0.12f, 0.19f, 0.94f}},
    {14, GLLabel::AlignLeft, 10.0, {0.08f, 0.11f, 0.17f, 0.92f}},
    {0, GLLabel::AlignLeft, 10.0, {0.09f, 0.12f, 0.18f, 0.92f}},
};
} // namespace

namespace GLThemeStyles
{

void ApplyOverlayPanelSurface(GLPanel* pPanel)
{
    if (!pPanel)
        return;
    CopyColor(pPanel->pBackgroundColor, GLTheme::OverlaySurfaceColor());
    CopyColor(pPanel->pBorderColor, GLTheme::OverlayBorderColor());
}

void ApplyEditorPanelSurface(GLPanel* pPanel)
{
    if (!pPanel)
        return;
    CopyColor(pPanel->pBackgroundColor, GLColor(0.06f, 0.08f, 0.13f, 0.96f));
    CopyColor(pPanel->pBorderColor, GLTheme::OverlayBorderColor());
}

void ApplyEditorLabelStyle(GLLabel* pLabel, bool bHeader, bool bStatus, int BodyFontPx)
{
    if (!pLabel)
        return;
    const LabelVariant& V = LabelVariants[bHeader ? 0 : (bStatus ? 1 : 2)];
    pLabel->FontPx = V.FontPx > 0 ? V.FontPx : BodyFontPx;
    pLabel->Alignment = V.Alignment;
    pLabel->BorderWidth = 4.0;
    pLabel->PaddingPx = V.PaddingPx;
    pLabel->bHasBackground = true;
    pLabel->bHasBorder = true;
    CopyColor(pLabel->pBackgroundColor, V.Background);
    CopyColor(pLabel->pBorderColor, bHeader ? GLTheme::OverlayBorderColor() : GLColor(0.62f, 0.7f, 0.86f, 1.0f));
    CopyColor(pLabel->pTextColor, GLTheme::PrimaryTextColor());
}

void ApplyEditorTextInputStyle(GLTextInput* pInput)
{
    if (!pInput)
        return;
    pInput->BorderWidth = 4.0;
    pInput->PaddingPx = 8.0;
    CopyRGB(pInput->pBackColor, 0.1f, 0.14f, 0.21f);
    CopyRGB(pInput->pBorderColor, 0.62f, 0.7f, 0.86f);
    CopyRGB(pInput->pBorderFocusColor, 0.98f, 0.94f, 0.32f);
    const GLColor& Text = GLTheme::PrimaryTextColor();
    CopyRGB(pInput->pTextColor, Text.R, Text.G, Text.B);
    CopyRGB(pInput->pPlaceholderColor, 0.6f, 0.66f, 0.78f);
    CopyRGB(pInput->pCaretColor, 1.0f, 0.9f, 0.28f);
    CopyColor(pInput->pSelectionColor, GLColor(0.24f, 0.48f, 0.84f, 0.45f));
}

void ApplyButtonPalette(GLButton* pButton, const GLColor& Fill, const GLColor& Pressed,
                                 const GLColor* pBorder, const GLColor* pText)
{
    if (!pButton)
        return;
    pButton->BorderWidth = 4.0;
    CopyColor(pButton->pButtonColor, Fill);
    CopyColor(pButton->pButtonColorClicked, Pressed);
    CopyColor(pButton->pBorderColor, pBorder ? *pBorder : GLTheme::OverlayBorderColor());
    CopyColor(pButton->pTextColor, pText ? *pText : GLTheme::PrimaryTextColor());
}

void ApplyEditorButtonStyle(GLButton* pButton)
{
    ApplyButtonPalette(pButton, GLColor(0.15f, 0.23f, 0.36f, 1.0f), GLColor(0.26f, 0.4f, 0.6f, 1.0f), nullptr,
                       nullptr);
}

void ApplyTogglePalette(GLToggleButton* pToggle, const GLColor& OnFill, const GLColor& OffFill,
                                 const GLColor* pBorder)
{
    if (!pToggle)
        return;
    pToggle->BorderWidth = 4.0;
    CopyColor(pToggle->pButtonColorOn, OnFill);
    CopyColor(pToggle->pButtonColorOff, OffFill);
    CopyColor(pToggle->pBorderColor, pBorder ? *pBorder : GLTheme::OverlayBorderColor());
}

} // namespace GLThemeStyles
