#pragma once
// GLSplitViewCompare: a before/after comparison strip. A vertical divider at Split (a
// fraction of the width) cuts the widget; the left part is tinted and labelled "Before",
// the right part tinted differently and labelled "After", both faintly hatched. A press of
// the left button anywhere in the widget moves the divider there and starts a drag, which
// follows the pointer (also outside the widget) until the button is released; every move is
// reported through SignalSplitChanged. The hatching's last stripe of each part may overshoot
// the divider or the right edge by up to 0.04 (no clipping). Saves nothing of its own. Main
// thread only.

#include <string>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLSplitViewCompare : public GLChildWindow
{
public:
    GLSplitViewCompare();
    explicit GLSplitViewCompare(int iChildWindowID);
    ~GLSplitViewCompare() override;

    bool Init() override;
    void Destroy() override;
    // Placement in the host window (always inset by half its border).
    void Render(double DeltaX, double DeltaY) override;
    // OffsetY1 is the top.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void EventMouseOut() override;
    // The press, drag and release of the divider, and its hover.
    void MouseProcessing() override;

    // Split within 0 .. 1 (not finite: 0); emits when it moved by more than 1e-9 (and
    // bEmitSignal).
    void SetSplit(double NewSplit, bool bEmitSignal);
    bool IsDragging() const { return bDragging; }
    bool IsHoveringDivider() const { return bHoverDivider; }

    // ---- Fields --------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pLeftColor = nullptr;
    GLColor* pRightColor = nullptr;
    GLColor* pDividerColor = nullptr;
    // The outline without focus or pointer.
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    // 0 is the left edge, 1 the right.
    double Split = 0.5;
    std::string LeftLabel = "Before";
    std::string RightLabel = "After";
    // 0 or less: 16; scaled by the theme within 10 .. 24.
    int FontPx = 0;
    Signal<double> SignalSplitChanged;

private:
    double Clamp01(double Value) const;
    void DeleteColours();

    bool bDragging = false;
    bool bHoverDivider = false;
};
