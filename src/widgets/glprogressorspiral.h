#pragma once
// GLProgressorSpiral: a rainbow spiral trail with beads, turning as a whole.
#include "widgets/glprogressor_widget.h"

class GLProgressorSpiral : public GLProgressorWidget
{
public:
    GLProgressorSpiral();
    explicit GLProgressorSpiral(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
