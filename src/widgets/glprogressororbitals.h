#pragma once
// GLProgressorOrbitals: a glowing core with three rings of dots orbiting in alternating directions.
#include "widgets/glprogressor_widget.h"

class GLProgressorOrbitals : public GLProgressorWidget
{
public:
    GLProgressorOrbitals();
    explicit GLProgressorOrbitals(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
