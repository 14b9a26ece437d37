#pragma once
// GLBarChart: one vertical bar per category over a shared value axis (ticks, grid, a zero
// line the bars rise from or hang below), value and category labels, a title, an axis
// caption, and a highlight and tooltip for the bar under the pointer. The data lives in a
// GLBarChartModel shared with the owner, who may edit it between frames (main thread); every
// drawing pass reads it afresh.
//
// A bar is drawable when visible with a finite value; the others take no slot but keep their
// index. The hover is found inside the drawing pass, which emits SignalHoverBar in every pass
// while a bar is hovered.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

struct GLBarChartBar
{
    // "Bar" is shown when empty.
    std::string Name;
    // Appended to the tooltip when not empty.
    std::string Label;
    double Value = 0.0;
    GLColor FillColor{0.25f, 0.62f, 0.95f, 1.0f};
    GLColor BorderColor{0.05f, 0.07f, 0.1f, 1.0f};
    bool bVisible = true;
};

class GLBarChartModel
{
public:
    const std::vector<GLBarChartBar>& GetBars() const { return Bars; }
    std::vector<GLBarChartBar>& MutableBars() { return Bars; }
    void Clear() { Bars.clear(); }
    void SetBars(std::vector<GLBarChartBar> NewBars) { Bars = std::move(NewBars); }
    void AddBar(GLBarChartBar Bar) { Bars.push_back(std::move(Bar)); }

    static bool IsDrawable(const GLBarChartBar& B);
    // No bar is drawable.
    bool Empty() const;
    // Over the drawable bars; false (outputs untouched) without one.
    bool GetValueBounds(double& OutMinValue, double& OutMaxValue) const;

private:
    std::vector<GLBarChartBar> Bars;
};

class GLBarChart : public GLChildWindow
{
public:
    struct HoverState
    {
        bool bActive = false;
        // Index in the model, hidden bars counted.
        std::int32_t BarIndex = -1;
        // As stored (empty stays empty).
        std::string Name;
        double Value = 0.0;
        // The hovered bar, NDC: left, top, right, bottom.
        double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
        std::string Tooltip;
    };

    GLBarChart();
    explicit GLBarChart(int id);
    ~GLBarChart() override;

    // The base's result; on success an empty model unless one is set, and the palette.
    bool Init() override;
    // Deletes the palette (twice is harmless), then the base.
    void Destroy() override;
    // Null becomes a new empty model; the hover is cleared without a signal.
    void SetModel(std::shared_ptr<GLBarChartModel> Model);

    void Render(double DeltaX, double DeltaY) override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // The hovered bar's tooltip.
    void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Inside the plot: claims the pointer (cursor kind 11); in the margins: clears the hover.
    void MouseProcessing() override;
    void EventMouseOut() override;
    const char* GetStateType() const override { return "bar_chart"; }

    Signal<std::int32_t, std::string, double> SignalHoverBar;

    std::shared_ptr<GLBarChartModel> pModel;
    // Owned, copies taken at Init; null before.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pPlotBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pGridColor = nullptr;
    GLColor* pAxisColor = nullptr;
    GLColor* pTickTextColor = nullptr;
    GLColor* pTitleColor = nullptr;
    GLColor* pLabelColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pTooltipBackColor = nullptr;
    GLColor* pTooltipBorderColor = nullptr;
    bool bHasBackground = true;
    bool bHasBorder = true;
    bool bShowGrid = true;
    bool bShowLabels = true;
    bool bShowValues = true;
    // The tooltip only; highlight and signal always follow the pointer.
    bool bShowHover = true;
    // Pixels.
    double BorderWidth = 5.0;
    // From the left edge to the axis caption.
    double PaddingPx = 8.0;
    // Of each slot, clamped to 0..0.85 when drawing.
    double BarGapFrac = 0.18;
    // Of the value span, below and above; negative counts as 0.
    double YPaddingFrac = 0.1;
    // At least 2 are used.
    std::int32_t DesiredYTicks = 5;
    // 0 or less: the renderer's small font.
    std::int32_t FontPx = 0;
    std::string Title;
    std::string YAxisLabel;
    std::string EmptyText = "No bar data";

protected:
    // Edges included; the plot of the last drawing pass.
    bool IsInsidePlot(double X, double Y) const;
    // Resets the hover; emits (-1, "", 0) when one was active and bEmitSignal.
    void ClearHoverState(bool bEmitSignal);
    // The drawing pass finds the hover; kept for callers of the widget protocol.
    void UpdateHoverState(double, double) {}
    bool HasPalette() const;
    int TextPx() const;

    HoverState Hover;
    // NDC, PlotY1 the top; written by every drawing pass.
    double PlotX1 = 0.0;
    double PlotY1 = 0.0;
    double PlotX2 = 0.0;
    double PlotY2 = 0.0;
    // The padded value range of the last drawing pass.
    double CachedMinValue = 0.0;
    double CachedMaxValue = 1.0;
};
