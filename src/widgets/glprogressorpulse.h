#pragma once
// GLProgressorPulse: four overlapping discs growing from the centre and fading, a core and a turning arc.
#include "widgets/glprogressor_widget.h"

class GLProgressorPulse : public GLProgressorWidget
{
public:
    GLProgressorPulse();
    explicit GLProgressorPulse(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
