#pragma once
// GLFlame: a fire over an opaque black backdrop: a red glow behind five stacked flickering flame tongues, a pulsing core and sixteen rising sparks. A pure function of the rectangle and the phase.
#include "widgets/glprogressor_widget.h"

class GLFlame : public GLProgressorWidget
{
public:
    GLFlame();
    explicit GLFlame(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
