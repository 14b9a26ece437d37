#pragma once
// GLProgressorWave: a turning star of radial bars whose lengths ripple, with a dark hub and a short arc.
#include "widgets/glprogressor_widget.h"

class GLProgressorWave : public GLProgressorWidget
{
public:
    GLProgressorWave();
    explicit GLProgressorWave(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
