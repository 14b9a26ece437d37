#pragma once
// GLProgressorWidget: the base of the animated indicators and effects. It owns the phase
// clock, a palette of four colours and the tuning values, sets additive blending around
// each frame and has the subclass draw the figure through RenderProgressor. Indicators
// save no widget state.
//
// Redraw: every drawn frame of a figure that moves (effective speed not 0, or a subclass
// that keeps animating otherwise) reports Animation damage for its rectangle, so it keeps
// animating on an otherwise idle desktop.
//
// The phase clock reads a steady clock that tests replace (SetPhaseClock) to step time.
#include <chrono>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"

class GLProgressorWidget : public GLChildWindow
{
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using PhaseClock = SteadyTime (*)();
    // Null restores std::chrono::steady_clock.
    static void SetPhaseClock(PhaseClock Clock);
    // The clock of the phase and of every other timing of the indicators and effects.
    static SteadyTime PhaseClockNow();
    // Seconds on that clock since Last (0 on the first call, which sets bInitialized); Last
    // becomes now.
    static double PhaseClockStep(bool& bInitialized, SteadyTime& Last);
    // The rectangle a widget takes in its host window from SX1..SY2 (a title bar lowers only
    // the top; no border inset); false without a host or for an empty rectangle.
    static bool PlacementInHost(const GLChildWindow& Widget, double& X1, double& YTop, double& X2, double& YBottom);

    GLProgressorWidget();
    explicit GLProgressorWidget(unsigned long InChildWindowID);
    ~GLProgressorWidget() override = default;

    bool Init() override;
    void Destroy() override;
    // OffsetY1 is the top, OffsetY2 the bottom.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    const char* GetStateType() const override { return "GLProgressorWidget"; }
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    bool IgnoreGlobalAnimationSpeedMultiplier = false;
    // Phase units per second, in hundredths.
    double AnimationSpeed = 1.0;
    double LineThicknessPx = 4.0;
    double VisualScale = 1.0;
    int SegmentCount = 24;
    GLColor PrimaryColor{0.24f, 0.82f, 1.0f, 1.0f};
    GLColor SecondaryColor{1.0f, 0.72f, 0.22f, 1.0f};
    GLColor AccentColor{1.0f, 0.24f, 0.18f, 1.0f};
    GLColor BackdropColor{0.0f, 0.0f, 0.0f, 1.0f};

    // Process-wide factor on every indicator that does not ignore it.
    static double GlobalAnimationSpeedMultiplier;

protected:
    // Advances the phase by the time since the last call (0 on the first) and returns it.
    double AdvancePhase();
    double GetRadius(double X1, double YTop, double X2, double YBottom) const;
    // LineThicknessPx in NDC of the drawable width, at least 0.0025.
    double GetThickness(double Radius) const;
    // One frame of the figure; the base passes DeltaX and DeltaY 0 and Time the phase.
    virtual void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                  double Time) = 0;
    // True when the figure changes from frame to frame even at speed 0 (a live readout).
    virtual bool AnimatesWithoutPhase() const { return false; }
    // A variant's own defaults, set by its constructor without an id.
    void SetTuning(double Speed, double ThicknessPx, double Scale, int Segments, const GLColor& Primary,
                   const GLColor& Secondary, const GLColor& Accent);
    // Blend factors for the following groups: additive (SRC_ALPHA, ONE) or normal. Flushes
    // first so groups already issued keep the factors they were made under.
    static void SetAdditiveBlend(bool bAdditive);

    double Phase = 0.0;
    bool bPhaseClockInitialized = false;
    SteadyTime LastPhaseTick{};
};
