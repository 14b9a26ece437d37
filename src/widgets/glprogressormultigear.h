#pragma once
// GLProgressorMultiGear: a hub on a faint track, three orbits of three, four and five small spinning gears circling it in alternating directions, and six breathing struts.
#include "widgets/glprogressor_widget.h"

class GLProgressorMultiGear : public GLProgressorWidget
{
public:
    GLProgressorMultiGear();
    explicit GLProgressorMultiGear(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
