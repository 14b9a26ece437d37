#pragma once
// GLSmoke: a dark backdrop and 34 soft smoke puffs that rise from the bottom edge, swell,
// drift sideways and fade. A pure function of the rectangle and the phase.
#include "widgets/glprogressor_widget.h"

class GLSmoke : public GLProgressorWidget
{
public:
    GLSmoke();
    explicit GLSmoke(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
