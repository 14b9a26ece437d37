#pragma once
// GLLineChart: series of (X, Y) samples drawn as lines or areas in a plot with grid, ticks,
// legend and title. The data lives in a GLLineChartModel shared with the owner, who may
// change it between frames (main thread); the chart reads it afresh every frame. The chart
// keeps its own horizontal view range; the vertical range follows the data every frame.
//
// View rules: the view is never narrower than MinViewSpan (a thousandth of the data's width,
// recomputed by SetModel, FitViewToData, SetFollowToEnd(true) and the first initialisation)
// and never shows more than the data. Infinite mode with follow-to-end keeps the view's width
// stuck to the newest data; infinite mode also decimates each series to the plot's pixel
// columns. Frames move the view but never emit; the setters emit where stated.
//
// Series must hold ascending X (equal X allowed); points with a non-finite X or Y are skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

struct GLLineChartPoint
{
    double X = 0.0;
    double Y = 0.0;
    // Carried with the point; the chart never reads it.
    std::string Label;
};

struct GLLineChartSeries
{
    // "Series" is shown when empty.
    std::string Name;
    // Ascending X.
    std::vector<GLLineChartPoint> Points;
    GLColor LineColor{0.25f, 0.82f, 1.0f, 1.0f};
    // Area mode.
    GLColor FillColor{0.25f, 0.82f, 1.0f, 0.18f};
    // Invisible series are ignored by bounds, drawing, legend and hover but keep their index.
    bool bVisible = true;
};

class GLLineChartModel
{
public:
    const std::vector<GLLineChartSeries>& GetSeries() const { return Series; }
    std::vector<GLLineChartSeries>& MutableSeries() { return Series; }

    void Clear();
    void SetSeries(std::vector<GLLineChartSeries> NewSeries);
    void AddSeries(GLLineChartSeries NewSeries);

    // No visible series holds a point (finite or not).
    bool Empty() const;
    // Over the points of visible series whose X and Y are both finite; false (outputs
    // untouched) when there is none.
    bool GetXBounds(double& OutMin, double& OutMax) const;
    bool GetYBounds(double& OutMin, double& OutMax) const;
    // The Y range drawn between two X positions, including where lines cross them.
    bool GetVisibleYBounds(double XMin, double XMax, double& OutMin, double& OutMax) const;

private:
    std::vector<GLLineChartSeries> Series;
};

class GLLineChart : public GLChildWindow
{
public:
    struct HoverState
    {
        bool bActive = false;
        std::int32_t SeriesIndex = -1;
        // Data units.
        double X = 0.0;
        double Y = 0.0;
        // NDC.
        double PlotX = 0.0;
        double PlotY = 0.0;
        double DistancePx = 0.0;
        std::string Tooltip;
    };

    GLLineChart();
    explicit GLLineChart(int id);

    // ---- Life cycle ----------------------------------------------------------------------
    // Creates the palette, and an empty model unless one was set before.
    bool Init() override;
    void Destroy() override;

    // ---- Model and modes -----------------------------------------------------------------
    // Shares the model (null: a new empty one); the view starts afresh at the next frame.
    void SetModel(std::shared_ptr<GLLineChartModel> Model);
    void SetAreaMode(bool bOn);
    void SetSmoothLines(bool bOn);
    void SetInfiniteMode(bool bOn);
    // On: snaps the view to the end of the data and emits, every call.
    void SetFollowToEnd(bool bOn);

    // ---- View ----------------------------------------------------------------------------
    // Clamped to the data and the minimum span.
    void SetViewXRange(double Min, double Max, bool bEmit);
    void FitViewToData(bool bEmit);

    // ---- Frame ---------------------------------------------------------------------------
    // Placed in the host window like every widget, without a fill of its own.
    void Render(double DeltaX, double DeltaY) override;
    // Lays out and draws the plot; stores the plot rectangle and the Y range for the pointer.
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // The hover tooltip, above the other widgets.
    void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Pan while the left button is held, hover read-out over the plot.
    void MouseProcessing() override;
    // Left press inside the plot starts a pan; the wheel (3 up, 4 down) zooms around the pointer.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    // Left: fits the view to the data.
    void EventMouseDoubleClick(int ButtonID) override;
    void EventMouseOut() override;
    // Edges included.
    bool IsInsidePlot(double x, double y) const;
    // Distance in pixels from P to the segment A-B; OutT is the nearest point's parameter.
    static double DistancePointToSegmentPx(double px, double py, double ax, double ay, double bx, double by,
                                           double& OutT);

    // ---- State ---------------------------------------------------------------------------
    const char* GetStateType() const override { return "line_chart"; }
    void SerializeExtraState(json& j) const override;
    // Wrong types keep the current value; never emits.
    void ApplyExtraState(const json& j) override;

    // ---- Signals -------------------------------------------------------------------------
    Signal<double, double> SignalViewChanged;
    // (-1, 0, 0) when an active read-out is cleared.
    Signal<std::int32_t, double, double> SignalHoverValue;

    // ---- Fields --------------------------------------------------------------------------
    std::shared_ptr<GLLineChartModel> pModel;
    // Owned; null until Init.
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
    bool bShowLegend = true;
    bool bAutoFitY = true;
    bool bAreaMode = false;
    bool bSmoothLines = true;
    bool bInfiniteMode = false;
    bool bFollowToEnd = false;
    bool bEnableWheelZoom = true;
    bool bEnableDragPan = true;
    bool bShowHoverMarker = true;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 8.0;
    // Fraction of the span per wheel step.
    double WheelZoomStep = 0.2;
    // Data units; recomputed from the data (see above), an owner's value holds until then.
    double MinViewSpan = 1.0;
    // Pixels.
    double HoverDistancePx = 10.0;
    // Fraction of the Y span added above and below.
    double YPaddingFrac = 0.08;
    std::int32_t DesiredXTicks = 6;
    std::int32_t DesiredYTicks = 5;
    // 0 or less: the renderer's small font.
    std::int32_t FontPx = 0;
    std::string Title;
    std::string XAxisLabel = "X";
    std::string YAxisLabel = "Y";
    std::string EmptyText = "No chart data";

protected:
    // The view rules. Protected so that the frame (drawing, pointer) and tests drive them.
    // Sets the view from the data once (no emit, hover untouched).
    void EnsureViewInitialized();
    void UpdateMinViewSpan();
    // Finite, ordered, at least the minimum span, inside the data.
    void ClampViewToData();
    // Keeps the view's width and moves it onto the newest data.
    void SnapViewToDataEnd();
    void EmitViewChanged();
    // Emits (-1, 0, 0) when a read-out was active, then resets it.
    void ClearHoverState();
    // Snaps the read-out to the nearest drawn line within HoverDistancePx; emits when it
    // changed.
    void UpdateHoverState(double x, double y);

    bool bViewInitialized = false;
    // A left-button pan is in progress.
    bool bDraggingPan = false;
    // Data units.
    double ViewXMin = 0.0;
    double ViewXMax = 1.0;
    // NDC, PlotY1 the top; written by every drawing pass.
    double PlotX1 = 0.0;
    double PlotY1 = 0.0;
    double PlotX2 = 0.0;
    double PlotY2 = 0.0;
    // Padded Y range of the last drawing pass.
    double CachedYMin = 0.0;
    double CachedYMax = 1.0;
    // NDC pointer X at the last pan step.
    double LastDragMouseX = 0.0;
    HoverState Hover;

private:
    // The plot's width in pixels for the decimation of a frame.
    double PlotPixelWidth() const;
    // The text size of the tick labels.
    int TextPx() const;
    // The view assignment shared by initialisation and fit.
    void AssignViewFromData();
    // max(MinViewSpan, 1e-9), sane for any value the owner wrote.
    double EffectiveMinSpan() const;
    bool DataXBounds(double& OutMin, double& OutMax) const;
};
