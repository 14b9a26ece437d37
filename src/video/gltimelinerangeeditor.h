#pragma once
// GLTimelineRangeEditor: a horizontal slider that edits an In/Out selection and a playhead
// within a numeric range. Two handles mark In and Out, the band between them drags as a
// whole (the playhead riding along), the playhead drags or jumps to a press on the track,
// values snap to Step, and a status line shows the three values. It polls the pointer itself
// every frame and needs no routed clicks.
//
// Pixel lengths are n / screen width (height) except the handle width, which is 2n / width.
// The saved state holds the three values only; restored ones are clamped into the range
// (outside data: a wrong type keeps the current value). Main thread only.

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLTimelineRangeEditor : public GLChildWindow
{
public:
    enum DragMode
    {
        DragNone = 0,
        DragInHandle = 1,
        DragOutHandle = 2,
        DragPlayhead = 3,
        DragBody = 4,
    };

    GLTimelineRangeEditor();
    explicit GLTimelineRangeEditor(int iChildWindowID);
    ~GLTimelineRangeEditor() override;

    // The nine colours, then ClampValues. Always true.
    bool Init() override;
    void Destroy() override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Placement in the host window (half its border inset), then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Hover cleared unless a drag runs.
    void EventMouseOut() override;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;
    void MouseProcessing() override;

    // The smaller becomes MinValue, the larger MaxValue; no signal.
    void SetRange(double NewMin, double NewMax);
    // Emits SignalRangeChanged when asked and In or Out moved.
    void SetSelection(double NewIn, double NewOut, bool bEmitSignal);
    // Snapped and clamped; emits SignalPlayheadChanged when asked and it moved.
    void SetPlayhead(double NewValue, bool bEmitSignal);
    // Min <= In <= Out <= Max, Min <= Playhead <= Max, all snapped; handle width >= 10,
    // tick count >= 2.
    void ClampValues();

    // ---- Fields ---------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pLaneColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    GLColor* pHandleColor = nullptr;
    GLColor* pHandleHoverColor = nullptr;
    GLColor* pPlayheadColor = nullptr;
    GLColor* pTickColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double InValue = 18.0;
    double OutValue = 72.0;
    double PlayheadValue = 36.0;
    // 0 or less: no snapping.
    double Step = 0.0;
    double BorderWidth = 5.0;
    double HandleWidthPx = 16.0;
    int TickCount = 10;
    // Below 1: 15.
    int FontPx = 0;
    Signal<double, double> SignalRangeChanged;
    Signal<double> SignalPlayheadChanged;

private:
    friend struct GLTimelineRangeEditorAccess; // tests reach the geometry

    struct Box
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };

    static double Clamp01(double V);
    double SnapValue(double V) const;
    double ValueToT(double V) const;
    double TToValue(double T) const;
    double ValueFromMouse(double X) const;
    Box GetTrackBounds() const;
    Box GetHandleBounds(bool bOutHandle) const;
    void EmitRangeIfChanged(double OldIn, double OldOut);
    void DeleteColours();

    bool bHoverInHandle = false;
    bool bHoverOutHandle = false;
    bool bHoverPlayhead = false;
    bool bHoverBody = false;
    DragMode ActiveDrag = DragNone;
    double DragMouseOffset = 0.0;
    double DragSpan = 0.0;
    double DragPlayheadOffset = 0.0;
};
