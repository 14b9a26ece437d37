#pragma once
// GLPieChart: a disc cut into one wedge per slice, a legend table beside it (swatch, value,
// percent), a title, a total line, and a highlight, an outward shift and a tooltip for the
// slice under the pointer. The data lives in a GLPieChartModel shared with the owner, who may
// edit it between frames (main thread); every drawing pass reads it afresh.
//
// A slice is drawable when visible with a finite value above 0; the others are left out
// everywhere but keep their index. The hover is found inside the drawing pass, which emits
// SignalHoverSlice in every pass while a slice is hovered.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

struct GLPieChartSlice
{
    // "Slice" is shown when empty.
    std::string Name;
    // Appended to the tooltip when not empty.
    std::string Label;
    double Value = 0.0;
    GLColor FillColor{0.25f, 0.62f, 0.95f, 1.0f};
    GLColor BorderColor{0.05f, 0.07f, 0.1f, 1.0f};
    bool bVisible = true;
};

class GLPieChartModel
{
public:
    const std::vector<GLPieChartSlice>& GetSlices() const { return Slices; }
    std::vector<GLPieChartSlice>& MutableSlices() { return Slices; }
    void Clear() { Slices.clear(); }
    void SetSlices(std::vector<GLPieChartSlice> NewSlices) { Slices = std::move(NewSlices); }
    void AddSlice(GLPieChartSlice Slice) { Slices.push_back(std::move(Slice)); }

    static bool IsDrawable(const GLPieChartSlice& S);
    // No slice is drawable.
    bool Empty() const;
    // Sum over the drawable slices; 0 without one.
    double GetTotalValue() const;

private:
    std::vector<GLPieChartSlice> Slices;
};

class GLPieChart : public GLChildWindow
{
public:
    struct HoverState
    {
        bool bActive = false;
        // From a legend row rather than the disc.
        bool bLegend = false;
        // Index in the model, non-drawable slices counted.
        std::int32_t SliceIndex = -1;
        // As stored (empty stays empty).
        std::string Name;
        double Value = 0.0;
        // Share of the total, 0..1.
        double Percent = 0.0;
        // NDC point the tooltip attaches to.
        double AnchorX = 0.0;
        double AnchorY = 0.0;
        std::string Tooltip;
    };

    struct LegendRow
    {
        std::int32_t SliceIndex = -1;
        // NDC: left, top, right, bottom.
        double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    };

    GLPieChart();
    explicit GLPieChart(int id);
    ~GLPieChart() override;

    // The base's result; on success an empty model unless one is set, and the palette.
    bool Init() override;
    // Deletes the palette (twice is harmless), then the base.
    void Destroy() override;
    // Null becomes a new empty model; the hover is cleared without a signal.
    void SetModel(std::shared_ptr<GLPieChartModel> Model);

    void Render(double DeltaX, double DeltaY) override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // The hovered slice's tooltip.
    void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Sets bHasMouseOver over the disc or a legend row; the drawing pass finds the slice.
    void MouseProcessing() override;
    void EventMouseOut() override;
    // A hit for host picking only while the application allows transform editing.
    bool ContainsPoint(double X, double Y) const override;
    const char* GetStateType() const override { return "pie_chart"; }

    Signal<std::int32_t, std::string, double, double> SignalHoverSlice;

    std::shared_ptr<GLPieChartModel> pModel;
    // Owned, copies taken at Init; null before.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTitleColor = nullptr;
    GLColor* pLabelColor = nullptr;
    GLColor* pLegendBackColor = nullptr;
    GLColor* pLegendBorderColor = nullptr;
    GLColor* pLegendTextColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pTooltipBackColor = nullptr;
    GLColor* pTooltipBorderColor = nullptr;
    bool bHasBackground = true;
    bool bHasBorder = true;
    bool bShowLegend = true;
    // The tooltip only; highlight, shift and signal always follow the pointer.
    bool bShowHover = true;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 10.0;
    // Of the content width, clamped to 0.25..0.65 when drawing.
    double LegendWidthFrac = 0.4;
    // Disc diameter over the pie area's smaller side.
    double PieRadiusFrac = 0.88;
    // Pixels.
    double HoverOffsetPx = 8.0;
    double LegendRowGapPx = 4.0;
    // 0 or less: the renderer's small font.
    std::int32_t FontPx = 0;
    std::string Title;
    std::string EmptyText = "No pie data";

protected:
    // Over the last pass's disc (inside the widget) or any of its legend rows.
    bool IsInteractivePoint(double X, double Y) const;
    // Resets the hover; emits (-1, "", 0, 0) when one was active and bEmitSignal.
    void ClearHoverState(bool bEmitSignal);
    bool HasPalette() const;
    int TextPx() const;

    HoverState Hover;
    std::vector<LegendRow> LegendRows;
    // Of the last drawing pass, NDC; one radius on both axes.
    double PieCenterX = 0.0;
    double PieCenterY = 0.0;
    double PieRadius = 0.0;
    double LegendX1 = 0.0;
    double LegendY1 = 0.0;
    double LegendX2 = 0.0;
    double LegendY2 = 0.0;
    // Text size the legend was fitted to in the last pass (tests read it).
    int LegendFontPx = 0;
};
