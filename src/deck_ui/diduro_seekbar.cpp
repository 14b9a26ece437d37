/*
 * Paints a horizontal seek control from back to front: frame and well, waveform bars or
 * placeholders, played tint, ticks, border, position band and thumb. Render stores the rectangle
 * it was given, and the peak setters later use it through ReportDamage to redraw just that area.
 * The sizes are in NDC, where the screen is 2 units wide and high, so n / SW stands for n / 2
 * pixels.
 */
#include "deck_ui/diduro_seekbar.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/diduro_deck_draw.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

namespace {

const GLColor kBackground(0.01f, 0.012f, 0.01f, 1.0f);
const GLColor kOuterLight(0.28f, 0.36f, 0.34f, 1.0f);
const GLColor kOuterDark(0.015f, 0.025f, 0.025f, 1.0f);
const GLColor kWell(0.018f, 0.026f, 0.028f, 1.0f);
const GLColor kWellLeftEdge(0.16f, 0.24f, 0.24f, 0.55f);
const GLColor kWellDarkEdges(0.006f, 0.01f, 0.012f, 1.0f);
const GLColor kPlayedBar(0.22f, 0.92f, 0.72f, 0.96f);
const GLColor kUnplayedBar(0.08f, 0.34f, 0.31f, 0.84f);
const GLColor kPlaceholderBar(0.07f, 0.26f, 0.24f, 0.65f);
const GLColor kPlayedOverlay(0.1f, 0.78f, 0.64f, 0.2f);
const GLColor kQuarterTick(0.68f, 1.0f, 0.92f, 0.65f);
const GLColor kSixteenthTick(0.7f, 0.92f, 0.86f, 0.25f);
const GLColor kBorderFocused(1.0f, 0.9f, 0.22f, 1.0f);
const GLColor kBorder(0.1f, 0.22f, 0.1f, 1.0f);
const GLColor kPositionBand(0.72f, 0.18f, 1.0f, 0.62f);

// The placeholder wave divides by 79, the last bar's index, so this count and that number have to
// change together.
constexpr int kPlaceholderBars = 80;

void SeekRect(double X1, double YTop, double X2, double YBottom, const GLColor& Colour)
{
    DrawRectNdc(float(X1), float(YTop), float(X2), float(YBottom), Colour);
}

void SeekLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour)
{
    DrawLineNdc(float(X1), float(Y1), float(X2), float(Y2), Colour, 1.0f);
}

// Half the bar's height: below 0.02 (and not a number) a 2 % sliver, above 1 full height.
double PeakHalfHeight(float V, double WaveformH)
{
    // The NaN test is needed because both comparisons are false for NaN, which would otherwise
    // reach the last line and become the bar's height. A peak of 0.5 gives 0.25 of WaveformH on
    // each side of the centre line.
    if (std::isnan(V) || V < 0.02f)
        return 0.02 * WaveformH / 2.0;
    if (V > 1.0f)
        return WaveformH / 2.0;
    return V * WaveformH / 2.0;
}

} // namespace

DIDuroSeekBar::DIDuroSeekBar() = default;

DIDuroSeekBar::DIDuroSeekBar(int iChildWindowID) : GLScrollBarH(iChildWindowID) {}

DIDuroSeekBar::~DIDuroSeekBar() = default;

// The deck hands over its peaks every frame: only a change asks for a frame.
void DIDuroSeekBar::SetWaveformPeaks(const std::vector<float>& Peaks)
{
    // Sizes are compared first because std::equal reads as many elements from the second range as
    // the first one has. NaN counts as equal to NaN here; otherwise a single one in the peaks
    // would ask for a new frame on every call.
    if (Peaks.size() == WaveformPeaks.size() &&
        std::equal(Peaks.begin(), Peaks.end(), WaveformPeaks.begin(),
                   [](float A, float B) { return A == B || (std::isnan(A) && std::isnan(B)); }))
        return;
    WaveformPeaks = Peaks;
    ReportDamage();
}

void DIDuroSeekBar::ClearWaveformPeaks()
{
    // Clearing an already empty list changes nothing on screen, so repeated calls ask for no
    // frames.
    if (WaveformPeaks.empty())
        return;
    WaveformPeaks.clear();
    ReportDamage();
}

void DIDuroSeekBar::ReportDamage() const
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    // The rectangle is the one from the latest Render call, with y pointing up. While it is empty
    // or inverted there is no area to name, so the full frame is invalidated instead.
    if (LX1 < LX2 && LY2 < LY1)
        R->invalidateRectNDC(float(LX1), float(LY1), float(LX2), float(LY2), RenderDamageReason::Animation);
    else
        R->invalidateFullFrame(RenderDamageReason::Animation);
}

void DIDuroSeekBar::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampValue();
    // The negated comparisons also turn away NaN coordinates. The rectangle and the clamped value
    // are already stored by now, even for a hidden bar.
    if (!bVisible || !(LX1 < LX2) || !(LY2 < LY1) || !p || !p->pRend)
        return;
    const DIDuroFlatDrawing Flat;

    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    const double W = std::max(X2 - X1, 1e-9), H = std::max(YTop - YBottom, 1e-9);
    // Spans the outer width, not the inset well: from -0.9 to 0.9, a Value of 0.25 gives -0.45.
    const double CX = X1 + std::clamp(Value, 0.0, 1.0) * W;
    // Insets are 6 pixels at the sides and 2.5 at top and bottom. The proportional caps take over
    // on bars narrower than about 133 pixels or lower than 12.5, so the insets cannot use up the
    // well.
    const double InsetX = std::min(12.0 / SW, 0.045 * W), InsetY = std::min(5.0 / SH, 0.2 * H);
    const double InX1 = X1 + InsetX, InX2 = X2 - InsetX, InTop = YTop - InsetY, InBottom = YBottom + InsetY;
    const double InW = InX2 - InX1, InH = std::max(InTop - InBottom, 1e-9);
    const double CentreY = 0.5 * (InTop + InBottom);
    const double WaveformH = 0.88 * InH;

    // Frame and well.
    SeekRect(X1, YTop, X2, YBottom, kBackground);
    SeekLine(X1, YTop, X2, YTop, kOuterLight);
    SeekLine(X1, YTop, X1, YBottom, kOuterLight);
    SeekLine(X1, YBottom, X2, YBottom, kOuterDark);
    SeekLine(X2, YTop, X2, YBottom, kOuterDark);
    SeekRect(InX1, InTop, InX2, InBottom, kWell);
    SeekLine(InX1, InTop, InX1, InBottom, kWellLeftEdge);
    SeekLine(InX1, InBottom, InX2, InBottom, kWellDarkEdges);
    SeekLine(InX2, InTop, InX2, InBottom, kWellDarkEdges);

    if (!WaveformPeaks.empty()) {
        const size_t N = WaveformPeaks.size();
        const double BarW = InW / double(N);
        for (size_t i = 0; i < N; ++i) {
            const double Half = PeakHalfHeight(WaveformPeaks[i], WaveformH);
            const double BX1 = InX1 + double(i) * BarW;
            // The half-pixel minimum would push the last bars of a long track past the well.
            const double BX2 = std::min(BX1 + std::max(1.0 / SW, 0.78 * BarW), InX2);
            // A bar counts as played only once the position has reached its right edge, so the one
            // being crossed keeps the unplayed colour.
            SeekRect(BX1, CentreY + Half, BX2, CentreY - Half, CX >= BX2 ? kPlayedBar : kUnplayedBar);
        }
    } else {
        // Bar starts spread over the well less one bar, so the last one ends at its edge
        // instead of past it.
        const double BarW = InW / 180.0;
        for (int i = 0; i < kPlaceholderBars; ++i) {
            const double BX1 = InX1 + (InW - BarW) * i / double(kPlaceholderBars - 1);
            // The phase runs from 0 to 32 radians, about five waves. The bracket dips to -0.1, and
            // abs folds that back into a positive height; the tallest bars have a half height of
            // 0.18 of WaveformH.
            const double Half = std::abs((0.45 + 0.55 * std::sin(32.0 * i / 79.0)) * 0.18 * WaveformH);
            SeekRect(BX1, CentreY + Half, BX1 + BarW, CentreY - Half, kPlaceholderBar);
        }
    }

    SeekRect(InX1, InTop, CX, InBottom, kPlayedOverlay);

    // Runs from 1 to 15, as 0 and 16 would fall on the well's own edges. Steps 4, 8 and 12 are the
    // quarters, with ticks 0.78 of the well's height; the others get 0.58.
    for (int i = 1; i < 16; ++i) {
        const double TX = InX1 + i * InW / 16.0;
        const bool bQuarter = i % 4 == 0;
        const double Gap = (bQuarter ? 0.11 : 0.21) * InH;
        SeekLine(TX, InTop - Gap, TX, InBottom + Gap, bQuarter ? kQuarterTick : kSixteenthTick);
    }

    GLWidgetDraw::DrawOutlineLines(X1, YTop, X2, YBottom, bHasFocus ? kBorderFocused : kBorder, BorderWidth);

    // Three pixels to each side of the position, cut at the bar's ends: at Value 0 only the right
    // half remains.
    SeekRect(std::max(CX - 6.0 / SW, X1), YTop, std::min(CX + 6.0 / SW, X2), YBottom, kPositionBand);

    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetThumbBounds(TX1, TY1, TX2, TY2);
    // Only the thumb's horizontal centre is taken from its bounds, with DeltaX added as for the
    // rest; its height is always the full bar.
    DIDuroDrawDiamondThumb(0.5 * (TX1 + TX2) + DeltaX, YTop, YBottom, BorderWidth,
                           DIDuroThumbLookOf(bDragging, bThumbHover), pThumbColorHover);
}
