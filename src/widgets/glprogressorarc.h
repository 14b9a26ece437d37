#pragma once
// GLProgressorArc: a spinning comet of coloured arcs around a dark hub (twelve sweeping
// layers, twelve trailing layers, one bright lead), with an optional two-line readout in
// the middle: a label over the frame rate the core measures, changed at most
// CenterValueRefreshHz times per second.
#include <string>

#include "widgets/glprogressor_widget.h"

class GLProgressorArc : public GLProgressorWidget
{
public:
    GLProgressorArc();
    explicit GLProgressorArc(unsigned long InChildWindowID);

    // Label and value pixel sizes of the readout for a drawable height and figure radius.
    static void ReadoutSizes(double HeightPx, double Radius, int& LabelPx, int& ValuePx);

    bool bShowCenterText = false;
    std::string CenterLabelText = "FPS";
    GLColor CenterLabelColor{0.98f, 0.92f, 0.3f, 1.0f};
    GLColor CenterValueColor{0.96f, 0.98f, 1.0f, 1.0f};
    double CenterValueRefreshHz = 5.0;
    double DisplayedCenterFPS = 0.0;
    bool bCenterFPSClockInitialized = false;
    SteadyTime LastCenterFPSUpdateTime{};

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
    bool AnimatesWithoutPhase() const override { return bShowCenterText; }

private:
    void RenderReadout(double Cx, double Cy, double R);
};
