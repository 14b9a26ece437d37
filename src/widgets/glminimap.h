#pragma once
// GLMiniMap: a one-dimensional overview strip of a value range (MinValue .. MaxValue, say a
// time line): coloured segments show how a quantity spreads over the range, thin markers flag
// single values, a translucent viewport shows the part the owner displays, and a vertical
// focus line marks one value. Dragging the viewport's body or either edge (grabbed within
// 0.6 x HandleWidthPx pixels of it) moves the viewport; a press anywhere else moves the focus
// there and keeps moving it while the button is held. Both are reported through signals.
//
// Invariants after ClampState (SetRange, SetViewport, Init and every drawn frame):
// MinValue <= ViewStartValue <= ViewEndValue <= MaxValue, the viewport at least
// max(1, 3 % of the range) long (or the whole range when shorter), the focus inside the
// range. The value members may be written directly: the next frame brings them back without
// a signal. Saves nothing of its own. Main thread only.

#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLMiniMap : public GLChildWindow
{
public:
    struct Segment
    {
        double StartValue = 0.0;
        double EndValue = 0.0;
        // Height as a fraction of the track, shown within 0.18 .. 1.
        double Level = 1.0;
        GLColor Color;
    };
    struct Marker
    {
        double Value = 0.0;
        GLColor Color;
    };
    enum DragMode
    {
        DragNone = 0,
        DragViewportLeft = 1,
        DragViewportRight = 2,
        DragViewportBody = 3,
        DragFocus = 4,
    };

    GLMiniMap();
    explicit GLMiniMap(int iChildWindowID);
    ~GLMiniMap() override;

    // The palette, then ClampState.
    bool Init() override;
    void Destroy() override;
    // Placement in the host window (always inset by half its border).
    void Render(double DeltaX, double DeltaY) override;
    // OffsetY1 is the top.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void EventMouseOut() override;
    // Button 0 starts an edge, body or focus drag.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    // The running drag and the hover flags.
    void MouseProcessing() override;

    // The smaller value becomes the start; no signal.
    void SetRange(double NewMin, double NewMax);
    // Emits SignalViewportChanged with the clamped viewport when it moved (and bEmitSignal).
    void SetViewport(double NewStart, double NewEnd, bool bEmitSignal);
    // Clamped to the range as it stands; emits when it moved (and bEmitSignal).
    void SetFocusValue(double NewValue, bool bEmitSignal);
    // Copies, unsorted and unclamped (values outside the range draw pinned to its ends).
    void SetSegments(const std::vector<Segment>& NewSegments) { Segments = NewSegments; }
    void SetMarkers(const std::vector<Marker>& NewMarkers) { Markers = NewMarkers; }
    void ClampState();

    DragMode GetActiveDrag() const { return ActiveDrag; }
    bool IsHoveringLeftHandle() const { return bHoverLeftHandle; }
    bool IsHoveringRightHandle() const { return bHoverRightHandle; }
    bool IsHoveringViewport() const { return bHoverViewport; }
    bool IsHoveringFocus() const { return bHoverFocus; }

    // ---- Fields --------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pTrackColor = nullptr;
    GLColor* pViewportColor = nullptr;
    GLColor* pViewportBorderColor = nullptr;
    GLColor* pHandleColor = nullptr;
    GLColor* pHandleHoverColor = nullptr;
    GLColor* pFocusColor = nullptr;
    GLColor* pBorderColor = nullptr;
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double ViewStartValue = 12.0;
    double ViewEndValue = 52.0;
    double FocusValue = 24.0;
    // Pixels.
    double BorderWidth = 5.0;
    double HandleWidthPx = 14.0;
    Signal<double, double> SignalViewportChanged;
    Signal<double> SignalFocusChanged;

private:
    friend struct GLMiniMapAccess; // tests look at the track geometry

    double Clamp01(double Value) const;
    double ValueToT(double Value) const;
    double TToValue(double T) const;
    // The stored rectangle inset by 7 pixels on every side.
    void GetTrackBounds(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    void GetViewportBounds(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    double ValueFromMouse(double MouseX) const;
    // Half the grab zone of an edge in normalised units.
    double GripHalfWidth() const;
    void DeleteColours();

    std::vector<Segment> Segments;
    std::vector<Marker> Markers;
    DragMode ActiveDrag = DragNone;
    bool bHoverViewport = false;
    bool bHoverLeftHandle = false;
    bool bHoverRightHandle = false;
    bool bHoverFocus = false;
    double DragOffsetValue = 0.0;
    double DragSpanValue = 0.0;
};
