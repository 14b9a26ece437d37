/*
 * Turns the bar model into a value range, slots and finally rectangles, lines and text. The main
 * Render works in a fixed order: range, ticks, margins sized from the tick labels, plot rectangle,
 * bars, then text and border. The plot rectangle and value range are stored in members, and the
 * former is what the pointer code tests against. Render also rebuilds the hover while drawing the
 * bars, and RenderOverlay shows the tooltip from that result, so it has to run after Render.
 */
#include "widgets/glbarchart_view.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glbarchart.h"
#include "widgets/gllinechart_view.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

namespace GLBarChartView {

namespace {

// Values beyond this are placed as if at it, so that the span and its padding stay finite.
constexpr double kLargestBound = 1e300;

} // namespace

// Values 20 to 50 with a PaddingFrac of 0.1 become 0 to 50, then -5 to 55. Without data the same
// padding gives -0.1 to 1.1, so the axis can still be drawn.
bool PaddedValueRange(const GLBarChartModel* Model, double PaddingFrac, double& OutMin, double& OutMax)
{
    double Lo = 0.0, Hi = 1.0;
    const bool bData = Model && !Model->Empty() && Model->GetValueBounds(Lo, Hi);
    if (bData) {
        // Two finite ends near the limits of double could still differ by infinity. With the clamp
        // the span is at most 2e300, and even the largest Frac of 1e6 pads it by 2e306, which a
        // double holds.
        Lo = std::clamp(std::min(Lo, 0.0), -kLargestBound, kLargestBound);
        Hi = std::clamp(std::max(Hi, 0.0), -kLargestBound, kLargestBound);
        // As 0 is already included, equal ends here mean that each drawable value is 0.
        GLLineChartView::ExpandFlatRange(Lo, Hi);
    } else {
        Lo = 0.0, Hi = 1.0;
    }
    const double Frac = PaddingFrac > 0.0 && std::isfinite(PaddingFrac) ? std::min(PaddingFrac, 1e6) : 0.0;
    const double Pad = Frac * std::max(Hi - Lo, 1e-9);
    OutMin = Lo - Pad;
    OutMax = Hi + Pad;
    return bData;
}

// A plot 1.0 wide with 4 bars and a gap of 0.18 gives slots of 0.25, gaps of 0.045 and bars of
// 0.205. A count of 0 returns all zeros and avoids the division.
Slots SlotGeometry(double PlotW, std::size_t Count, double BarGapFrac)
{
    Slots S;
    if (Count == 0)
        return S;
    const double Frac = std::isfinite(BarGapFrac) ? std::clamp(BarGapFrac, 0.0, 0.85) : 0.0;
    S.SlotW = PlotW / double(Count);
    S.Gap = S.SlotW * Frac;
    S.BarW = std::max(S.SlotW - S.Gap, 1e-9);
    return S;
}

} // namespace GLBarChartView

// ----
// [GLBarChart: drawing]
// ----

namespace {

namespace Axis = GLLineChartView;
namespace Draw = GLWidgetDraw;

} // namespace

void GLBarChart::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostContent(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLBarChart::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // Kept as passed, without the deltas, and stored even while hidden. The plot rectangle below
    // does include the deltas.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    if (!bVisible)
        return;
    const double X1 = std::min(RX1, RX2) + DeltaX, X2 = std::max(RX1, RX2) + DeltaX;
    const double YTop = std::max(RY1, RY2) + DeltaY, YBottom = std::min(RY1, RY2) + DeltaY;
    if (!(X2 > X1 && YTop > YBottom))
        return;

    TTF* Font = Draw::Text();
    const bool bText = Font != nullptr;
    const int FontSize = TextPx();
    const int TitlePx = GLTheme::ScaleTextPx(FontSize + 2, 8, 160);
    // The fixed sizes stand in when there is no font, so the layout is still computed.
    const double CellW = bText ? Draw::CellWidth(Font, FontSize) : 8.0;
    const double CellH = bText ? Draw::CellHeight(Font, FontSize) : 14.0;
    const double TitleCellH = bText ? Draw::CellHeight(Font, TitlePx) : 14.0;
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    // The screen is 2 units across, so at a width of 800 one pixel is 0.0025.
    const double PxW = 2.0 / W, PxH = 2.0 / H;

    const bool bData = GLBarChartView::PaddedValueRange(pModel.get(), YPaddingFrac, CachedMinValue, CachedMaxValue);
    const std::vector<Axis::AxisTick> Ticks = Axis::BuildTicks(CachedMinValue, CachedMaxValue, DesiredYTicks);

    std::size_t LongestTick = 1;
    for (const Axis::AxisTick& T : Ticks)
        LongestTick = std::max(LongestTick, T.Label.size());
    // In pixels: a longest label of 4 characters in 8 pixel cells takes 32 + 24 = 56, and an axis
    // caption adds 4 more cells for 88.
    const double Left = double(LongestTick) * CellW + 14.0 + 10.0 + (YAxisLabel.empty() ? 0.0 : 4.0 * CellW);
    const double Top = 10.0 + (Title.empty() ? 0.0 : TitleCellH + 6.0);
    const double Bottom = 10.0 + (bShowLabels ? CellH + 8.0 : 0.0);
    PlotX1 = X1 + Left * PxW;
    PlotX2 = X2 - 14.0 * PxW;
    PlotY1 = YTop - Top * PxH;
    PlotY2 = YBottom + Bottom * PxH;
    // Too small for the margins: the plot takes the whole rectangle instead of turning inside out.
    if (!(PlotX2 > PlotX1 && PlotY1 > PlotY2))
        PlotX1 = X1, PlotY1 = YTop, PlotX2 = X2, PlotY2 = YBottom;

    // Before Init there is nothing to draw with; the layout above still serves the pointer.
    if (!HasPalette())
        return;
    const GLValueControl::DepthTestOff NoDepth;
    if (bHasBackground)
        Draw::DrawRect(X1, YTop, X2, YBottom, *pBackgroundColor);
    Draw::DrawRect(PlotX1, PlotY1, PlotX2, PlotY2, *pPlotBackColor);
    if (bShowGrid)
        for (const Axis::AxisTick& T : Ticks) {
            const double Y = PlotY2 + T.T * (PlotY1 - PlotY2);
            Draw::DrawLine(PlotX1, Y, PlotX2, Y, *pGridColor, 1.0);
        }
    Draw::DrawLineRect(PlotX1, PlotY1, PlotX2, PlotY2, *pAxisColor, 2.0);

    const double PlotW = std::max(PlotX2 - PlotX1, 1e-9), PlotH = std::max(PlotY1 - PlotY2, 1e-9);
    const double Span = std::max(CachedMaxValue - CachedMinValue, 1e-9);
    // The range includes 0, so this line falls inside the plot. For -5 to 55 it lies 5/60 of the
    // height above the bottom edge.
    const double ZeroY = PlotY2 + (0.0 - CachedMinValue) / Span * PlotH;
    Draw::DrawLine(PlotX1, ZeroY, PlotX2, ZeroY, GLColor(pAxisColor->R, pAxisColor->G, pAxisColor->B, 0.95f), 2.0);

    // Remembered before the reset, so that the end of a hover can be told from a pass that had
    // none.
    const bool bHadHover = Hover.bActive;
    Hover = HoverState{};

    std::size_t Count = 0;
    if (bData && pModel)
        for (const GLBarChartBar& B : pModel->GetBars())
            Count += GLBarChartModel::IsDrawable(B) ? 1 : 0;
    const GLBarChartView::Slots Slot = GLBarChartView::SlotGeometry(PlotW, Count, BarGapFrac);
    if (Count > 0) {
        const GLValueControl::PointerFrame M = GLValueControl::ReadPointer();
        const std::vector<GLBarChartBar>& Bars = pModel->GetBars();
        const double Step = Span / 10.0;
        std::size_t K = 0;
        for (std::size_t I = 0; I < Bars.size(); ++I) {
            const GLBarChartBar& B = Bars[I];
            if (!GLBarChartModel::IsDrawable(B))
                continue;
            const double BarX1 = PlotX1 + double(K++) * Slot.SlotW + 0.5 * Slot.Gap, BarX2 = BarX1 + Slot.BarW;
            const double ValueY = PlotY2 + (B.Value - CachedMinValue) / Span * PlotH;
            // A negative value lies below the zero line, so the two ends swap and the rectangle
            // stays upright.
            const double BarTop = std::max(ZeroY, ValueY), BarBottom = std::min(ZeroY, ValueY);
            // Edges count as inside. With no gap, a pointer on a shared edge can match two bars,
            // and the later one then keeps the hover.
            const bool bHot = M.bValid && BarX1 <= M.X && M.X <= BarX2 && BarBottom <= M.Y && M.Y <= BarTop;
            Draw::DrawRect(BarX1, BarTop, BarX2, BarBottom, B.FillColor);
            Draw::DrawLineRect(BarX1, BarTop, BarX2, BarBottom, bHot ? *pHoverColor : B.BorderColor, bHot ? 3.0 : 2.0);
            const std::string ValueText = Axis::FormatValueForStep(B.Value, Step);
            if (bHot) {
                Hover.bActive = true;
                Hover.BarIndex = std::int32_t(I);
                Hover.Name = B.Name;
                Hover.Value = B.Value;
                Hover.X1 = BarX1, Hover.Y1 = BarTop, Hover.X2 = BarX2, Hover.Y2 = BarBottom;
                Hover.Tooltip = (B.Name.empty() ? std::string("Bar") : B.Name) + "  " + ValueText;
                if (!B.Label.empty())
                    Hover.Tooltip += "  " + B.Label;
            }
            if (bText && bShowValues) {
                // Three quarters of a text cell, placed above the bar for values from 0 up and
                // below it for negative ones.
                const double Off = 2.0 * (0.75 * CellH) / H;
                Font->Text3DC(ValueText.c_str(), float(0.5 * (BarX1 + BarX2)),
                              float(B.Value >= 0.0 ? BarTop + Off : BarBottom - Off), 0.05f, FontSize,
                              *pTickTextColor);
            }
        }
        // Emitted after the loop because a slot may edit or replace the model, which could
        // invalidate Bars in the middle of the iteration.
        if (Hover.bActive)
            SignalHoverBar.emit(Hover.BarIndex, Hover.Name, Hover.Value);
        else if (bHadHover)
            SignalHoverBar.emit(std::int32_t(-1), std::string(), 0.0);
    }

    if (bText) {
        for (const Axis::AxisTick& T : Ticks)
            Font->Text3DR(T.Label.c_str(), float(PlotX1 - 8.0 * PxW), float(PlotY2 + T.T * (PlotY1 - PlotY2)), 0.03f,
                          FontSize, *pTickTextColor);
        if (bShowLabels && Count > 0) {
            // Has to skip the same bars as the drawing loop, or the names drift away from their
            // bars. The slot's centre is also the bar's centre.
            std::size_t K = 0;
            for (const GLBarChartBar& B : pModel->GetBars()) {
                if (!GLBarChartModel::IsDrawable(B))
                    continue;
                const std::string& Name = B.Name.empty() ? std::string("Bar") : B.Name;
                Font->Text3DC(Name.c_str(), float(PlotX1 + (double(K++) + 0.5) * Slot.SlotW),
                              float(PlotY2 - 0.8 * CellH * PxH), 0.03f, FontSize, *pTickTextColor);
            }
        }
        if (!YAxisLabel.empty()) {
            const double Pad = std::isfinite(PaddingPx) ? PaddingPx : 0.0;
            Font->Text3DL(YAxisLabel.c_str(), float(X1 + Pad * PxW), float(PlotY1 + 0.55 * CellH * PxH), 0.03f,
                          FontSize, *pLabelColor);
        }
        if (!Title.empty())
            Font->Text3DC(Title.c_str(), float(0.5 * (X1 + X2)), float(YTop - 0.8 * TitleCellH * PxH), 0.03f, TitlePx,
                          *pTitleColor);
        if (!bData)
            Font->Text3DC(EmptyText.c_str(), float(0.5 * (PlotX1 + PlotX2)), float(0.5 * (PlotY1 + PlotY2)), 0.03f,
                          FontSize, *pLabelColor);
    }

    if (bHasBorder)
        Draw::DrawLineRect(X1, YTop, X2, YBottom, bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor,
                           BorderWidth);
}

void GLBarChart::RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    if (!bVisible || !Hover.bActive || !bShowHover || !HasPalette())
        return;
    const double X1 = std::min(RX1, RX2) + DeltaX, X2 = std::max(RX1, RX2) + DeltaX;
    const double YTop = std::max(RY1, RY2) + DeltaY, YBottom = std::min(RY1, RY2) + DeltaY;
    // The hover's coordinates already include the deltas of the Render that found them, so only
    // the chart's bounds are shifted here.
    Draw::DrawTooltip(Hover.Tooltip, 0.5 * (Hover.X1 + Hover.X2), Hover.Y1, Hover.Y2, X1, YTop, X2, YBottom, TextPx(),
                      *pTooltipBackColor, *pTooltipBorderColor, *pTickTextColor);
}
