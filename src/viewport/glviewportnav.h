#pragma once
// GLViewportNav: a stand-alone panel of eleven buttons that drives one GLViewport's camera
// (zoom, reset, rotation, pan) with the viewport's NavAction numbers. A press applies one
// step; holding the button repeats it after HoldStartDelayMs at the target's
// NavHoldStepsPerSec. The creator sets pTargetViewport and places it like any widget; while
// the target is null the panel draws but takes no input. Main thread only.

#include <cstdint>

#include "ui/glchildwindow.h"

class GLColor;
class GLViewport;

class GLViewportNav : public GLChildWindow
{
public:
    GLViewportNav();
    explicit GLViewportNav(int iChildWindowID);

    // The three colours; the widget base's Init is not run. Always true.
    bool Init() override;
    void Destroy() override;
    // Places the panel in its parent window's content area, then draws it.
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void MouseProcessing() override;
    // Ends hover and hold; HoldStartAtMs keeps its value.
    void EventMouseOut() override;

    // The action under a panel point (u from the left, v from the top, 0..1), edges included;
    // 0 between buttons or outside the panel (then false through pbInsidePanel).
    int HitButton(double U01, double V01, bool* pbInsidePanel = nullptr) const;
    // StepScale navigation steps on the target, fractions allowed; nothing without a target.
    void ApplyAction(int ButtonID, double StepScale);

    GLViewport* pTargetViewport = nullptr;
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    double BorderWidth = 5.0; // pixels
    double HoldStartDelayMs = 90.0;
    double HoldDefaultStepsPerSec = 12.0;
    int HoverButtonID = 0;
    int ActiveButtonID = 0;
    std::uint64_t HoldStartAtMs = 0;  // sdl_compat tick from which repeats may run
    std::uint64_t LastRepeatMs = 0;   // tick of the last applied step, 0 = none
};
