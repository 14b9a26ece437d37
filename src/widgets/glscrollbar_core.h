#pragma once
// GLScrollBarCore: what the horizontal and the vertical scroll bar share. Both know nothing of
// the content they scroll: the owner sets ThumbRatio (the visible fraction) and Value (the
// position, 0 .. 1), listens to SignalValueChanged and often draws the bar itself at its
// stored rectangle (RenderCurrentBounds). Writing Value emits nothing; the bars emit only
// from MouseProcessing. A press another widget already consumed this frame starts nothing.
//
// The twins differ where their axis does (GLScrollBarH, GLScrollBarV):
//   signals        H: value, drag start and end           V: value only
//   inner pads     H: 3 px at the sides, 0.5 px top/bottom V: 3 px all round
//   clamp fix      H: silent                               V: reported as a change
//   empty rect     H: clears the flags and stops           V: ends a drag, still reports
//   drag offset    H: x - thumb left                        V: y - thumb bottom
//   drag travel    H: the bar's rectangle                  V: the inner track
//   track press    H: jumps the thumb there and drags      V: pages by PageStep
//   thumb outline  H: white, 2 px                          V: none
// GUI thread only.

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLScrollBarCore : public GLChildWindow
{
public:
    ~GLScrollBarCore() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void MouseProcessing() override;

    // Value 0 .. 1 (not finite: 0), PageStep 0 .. 1, ThumbRatio 0.02 .. 1.
    void ClampValue();
    // The thumb (left, top, right, bottom) from the stored rectangle, without the drag delta;
    // at least 9 pixels long unless the inner track is shorter.
    void GetThumbBounds(double& TX1, double& TY1, double& TX2, double& TY2) const;
    // Six-argument Render at the stored rectangle.
    void RenderCurrentBounds(double DeltaX, double DeltaY);

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pTrackColor = nullptr;
    GLColor* pThumbColor = nullptr;
    GLColor* pThumbColorHover = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    double Value = 0.0;
    double PageStep = 0.1;
    double ThumbRatio = 0.2;
    // Pixels.
    double BorderWidth = 5.0;
    bool bDragging = false;
    bool bThumbHover = false;
    // The left button is down over the bar, or a drag runs.
    bool bLeftDown = false;
    Signal<double> SignalValueChanged;

protected:
    GLScrollBarCore(bool bVertical, unsigned long ChildWindowID);

    // The stored rectangle inset by the bar's pads (a dimension the inset empties keeps the
    // full rectangle).
    void GetInnerTrack(double& X1, double& YTop, double& X2, double& YBottom) const;
    virtual double& DragOffset() = 0;
    virtual void EmitDragStart(double V) { (void)V; }
    virtual void EmitDragEnd(double V) { (void)V; }

private:
    const bool bVerticalBar;
};
