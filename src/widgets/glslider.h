#pragma once
// GLSlider: the single-thumb value control. A horizontal or vertical track (vertical ones have
// their minimum at the bottom) with a filled part up to the value, a draggable thumb and a
// border. A press on the thumb drags it until the left button is released, wherever the
// pointer goes; a press on the track pages by PageStep x range (or, on a vertical slider with
// bDirectTrackClick, jumps the thumb to the pointer and drags). A press another widget
// already consumed this frame starts nothing. No keys, no wheel; persists no value of its own.
//
// Owners set the public members directly; ClampValue restores the invariants at every draw:
// MinValue <= Value <= MaxValue, 0.02 <= ThumbRatio <= 1, 0 <= PageStep <= 1. GUI thread only.

#include <cstdint>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLSlider : public GLChildWindow
{
public:
    enum Orientation : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    GLSlider();
    explicit GLSlider(int iChildWindowID);
    ~GLSlider() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void MouseProcessing() override;

    // Stored in ascending order, then clamped; emits nothing.
    void SetRange(double MinV, double MaxV);
    // Snaps to the step grid from MinValue (before clamping), clamps, and emits
    // SignalValueChanged when asked and the value moved by more than 1e-12.
    void SetValue(double NewValue, bool bEmitSignal);
    void ClampValue();
    // Value to track position 0 .. 1 and back.
    double ValueToT() const;
    double TToValue(double T) const;
    // The thumb (left, top, right, bottom) from the last drawn rectangle, without the drag
    // delta: inside a 2-pixel inset, at least 8 pixels long unless the inset track is shorter.
    void GetThumbBounds(double& TX1, double& TY1, double& TX2, double& TY2) const;

    // ---- Fields --------------------------------------------------------------------------
    Orientation Mode = Horizontal;
    // Owned; from Init to Destroy.
    GLColor* pTrackColor = nullptr;
    GLColor* pFillColor = nullptr;
    GLColor* pThumbColor = nullptr;
    GLColor* pThumbHoverColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    double MinValue = 0.0;
    double MaxValue = 1.0;
    double Value = 0.0;
    // 0 or less: continuous.
    double Step = 0.0;
    // Track-click step as a fraction of the range.
    double PageStep = 0.1;
    // Thumb length over the track length.
    double ThumbRatio = 0.1;
    // Pixels.
    double BorderWidth = 5.0;
    // Vertical sliders only: a track press jumps the thumb there and drags.
    bool bDirectTrackClick = false;
    bool bDragging = false;
    bool bThumbHover = false;
    // The left button is down over the slider, or a drag runs.
    bool bLeftDown = false;
    // Pointer to the thumb's leading edge when the drag began: x - left, or top - y.
    double DragOffset = 0.0;
    Signal<double> SignalValueChanged;
    Signal<double> SignalDragStart;
    Signal<double> SignalDragEnd;

private:
    // A press inside the slider (IY1, IY2: the interactive rectangle's top and bottom).
    void BeginPress(double X, double Y, double TX1, double TY1, double TX2, double TY2, double IY1, double IY2,
                    bool bOnThumb);
};
