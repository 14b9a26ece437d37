/*
 * Paints a slider's value as flat rectangles and lines while GLSlider keeps the value and handles
 * the input. Render stores the layout rectangle, clamps the value, turns it into a position with
 * ValueToT and then paints back to front: background, edges, scale, value band, border, thumb. Y
 * grows upwards, so the top edge has the larger Y.
 */
#include "deck_ui/diduro_volume_slider.h"

#include <algorithm>

#include "core/core.h"
#include "deck_ui/diduro_deck_draw.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

namespace {

const GLColor kVolumeBackground(0.0f, 0.0f, 0.0f, 1.0f);
const GLColor kVolumeLightEdges(1.0f, 1.0f, 0.45f, 1.0f);
const GLColor kVolumeDarkEdges(0.0f, 0.75f, 0.0f, 1.0f);
const GLColor kLowThird(1.0f, 0.0f, 0.0f, 1.0f);
const GLColor kMiddleThird(1.0f, 1.0f, 0.0f, 1.0f);
const GLColor kHighThird(0.0f, 0.75f, 0.0f, 1.0f);
const GLColor kValueBand(0.72f, 0.18f, 1.0f, 1.0f);
const GLColor kVolumeBorderFocused(1.0f, 1.0f, 0.0f, 1.0f);
const GLColor kVolumeBorder(0.0f, 0.75f, 0.0f, 1.0f);

void VolumeRect(double X1, double YTop, double X2, double YBottom, const GLColor& Colour)
{
    DrawRectNdc(float(X1), float(YTop), float(X2), float(YBottom), Colour);
}

void VolumeLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour)
{
    DrawLineNdc(float(X1), float(Y1), float(X2), float(Y2), Colour, 1.0f);
}

} // namespace

DIDuroVolumeSlider::DIDuroVolumeSlider() = default;

DIDuroVolumeSlider::DIDuroVolumeSlider(int iChildWindowID) : GLSlider(iChildWindowID) {}

DIDuroVolumeSlider::~DIDuroVolumeSlider() = default;

void DIDuroVolumeSlider::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                double DeltaY)
{
    // Stored without the delta and before the early return, so the members follow the layout even
    // in a frame that draws nothing.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampValue();
    // Written as negated comparisons so that a NaN edge is turned away along with an empty or
    // inverted rectangle.
    if (!bVisible || !(LX1 < LX2) || !(LY2 < LY1) || !p || !p->pRend)
        return;
    const DIDuroFlatDrawing Flat;

    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    const double W = std::max(X2 - X1, 1e-9), H = std::max(YTop - YBottom, 1e-9);
    // The relative limits keep the scale from inverting on a tiny slider: at least 93 % of the
    // width and 52 % of the height remain between the insets.
    const double InsetX = std::min(8.0 / SW, 0.035 * W), InsetY = std::min(5.0 / SH, 0.24 * H);
    const double IX1 = X1 + InsetX, IX2 = X2 - InsetX, IY1 = YTop - InsetY, IY2 = YBottom + InsetY;
    const double T = ValueToT();
    const double FillX = IX1 + T * (IX2 - IX1);
    const double Third = (IX2 - IX1) / 3.0;

    VolumeRect(X1, YTop, X2, YBottom, kVolumeBackground);
    VolumeLine(X1, YTop, X2, YTop, kVolumeLightEdges);
    VolumeLine(X1, YTop, X1, YBottom, kVolumeLightEdges);
    VolumeLine(X1, YBottom, X2, YBottom, kVolumeDarkEdges);
    VolumeLine(X2, YTop, X2, YBottom, kVolumeDarkEdges);
    // The scale shows whatever the value; the value is the band and the thumb.
    VolumeRect(IX1, IY1, IX1 + Third, IY2, kLowThird);
    VolumeRect(IX1 + Third, IY1, IX1 + 2.0 * Third, IY2, kMiddleThird);
    // Ends at IX2 itself rather than at three times Third, so rounding leaves no gap at the right
    // end.
    VolumeRect(IX1 + 2.0 * Third, IY1, IX2, IY2, kHighThird);
    // Cut at the slider's edges, because on a narrow slider the inset is smaller than half the
    // band.
    VolumeRect(std::max(FillX - 6.0 / SW, X1), YTop, std::min(FillX + 6.0 / SW, X2), YBottom, kValueBand);
    GLWidgetDraw::DrawOutlineLines(X1, YTop, X2, YBottom, bHasFocus ? kVolumeBorderFocused : kVolumeBorder,
                                   BorderWidth);

    // The slider's own thumb rectangle: 2 pixels in from the edges, at least 8 pixels long.
    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetThumbBounds(TX1, TY1, TX2, TY2);
    // The thumb bounds come without the delta, so it is added here; only their horizontal middle
    // is used.
    DIDuroDrawDiamondThumb(0.5 * (TX1 + TX2) + DeltaX, YTop, YBottom, BorderWidth,
                           DIDuroThumbLookOf(bDragging, bThumbHover), pThumbHoverColor);
}
