#pragma once
// GLCurveEditor: edits a curve through control points in the unit square (Y = 0 at the
// bottom). A press on empty plot space adds a point and starts dragging it, a press near a
// point selects and drags it (never within 0.01 of its neighbours in X), a double click
// removes the hovered point (never below two). Draws the plot, grid, curve, markers, border
// and a status line straight to the renderer, within its caller's draw group. The points are
// not saved. GUI thread only.
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLCurveEditor : public GLChildWindow
{
public:
    struct Point
    {
        double X = 0.0;
        double Y = 0.0;
    };

    GLCurveEditor();
    explicit GLCurveEditor(int iChildWindowID);
    ~GLCurveEditor() override;

    // Colours and the default points, without a signal.
    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Placed in the host window as a panel is.
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    void EventMouseDoubleClick(int ButtonID) override;
    void MouseProcessing() override;

    // Fewer than two points become (0, 0) and (1, 1); coordinates are clamped to 0..1 (NaN and
    // infinities to 0) and sorted by X; a running drag ends.
    void SetPoints(const std::vector<Point>& NewPoints, bool bEmitSignal);
    const std::vector<Point>& GetPoints() const { return Points; }
    int GetSelectedIndex() const { return SelectedIndex; }
    int GetHoverIndex() const { return HoverIndex; }
    // Plot rectangle (left, top, right, bottom) of the stored rectangle.
    void GetPlotBounds(double& X1, double& Y1, double& X2, double& Y2) const;
    void PointToScreen(const Point& In, double& X, double& Y) const;
    // The status line as drawn.
    std::string StatusText() const;

    // Owned; from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pPlotBackColor = nullptr;
    GLColor* pGridColor = nullptr;
    GLColor* pCurveColor = nullptr;
    GLColor* pPointColor = nullptr;
    GLColor* pPointSelectedColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    double PointSizePx = 12.0;
    // Intervals; 0 draws one line at the plot's left (bottom) edge, negative none.
    int GridDivisionsX = 8;
    int GridDivisionsY = 4;
    // Below 1: 14.
    int FontPx = 0;
    Signal<> SignalCurveChanged;
    Signal<int> SignalPointSelected;

private:
    void SortAndClampPoints();
    Point ScreenToPoint(double MouseX, double MouseY) const;
    int FindNearestPoint(double MouseX, double MouseY, double MaxDistancePx) const;
    void EmitCurveChanged();

    std::vector<Point> Points;
    int HoverIndex = -1;
    int SelectedIndex = -1;
    int ActiveDragIndex = -1;
    // A double click removed a point: the press that carried it adds none (hosts deliver the
    // click before the frame's pointer processing).
    bool bPressTakenByRemoval = false;
};
