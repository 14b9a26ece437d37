#pragma once
// GLCannabisLeafWidget: one animated palmate leaf of five serrated leaflets on a short stem,
// over a dark backdrop with a soft green glow. The leaflets sway, their edges ripple and
// their shading drifts, driven by a phase clock of its own (whole units per second, read
// through the indicators' settable clock). Saves no state.
//
// Redraw: every drawn frame at a speed other than 0 reports Animation damage for its
// rectangle, as the indicators do.
#include <chrono>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"

class GLCannabisLeafWidget : public GLChildWindow
{
public:
    GLCannabisLeafWidget();
    explicit GLCannabisLeafWidget(unsigned long InChildWindowID);

    bool Init() override;
    void Destroy() override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    const char* GetStateType() const override { return "GLCannabisLeafWidget"; }
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    double AnimationSpeed = 1.25;
    double VisualScale = 1.1;
    GLColor BackdropColor{0.0f, 0.0f, 0.0f, 1.0f};
    GLColor StemColor{0.035f, 0.105f, 0.03f, 1.0f};
    GLColor LeafBaseColor{0.015f, 0.095f, 0.03f, 1.0f};
    GLColor LeafMidColor{0.045f, 0.27f, 0.075f, 1.0f};
    GLColor LeafHighlightColor{0.24f, 0.5f, 0.1f, 1.0f};
    GLColor VeinColor{0.055f, 0.16f, 0.04f, 1.0f};

protected:
    // Tests read the phase.
    double Phase = 0.0;

private:
    double AdvancePhase();
    void RenderWithPreviewDelta(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY);
    void RenderLeaf(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY, double Time);

    bool bPhaseClockInitialized = false;
    std::chrono::steady_clock::time_point LastPhaseTick{};
};
