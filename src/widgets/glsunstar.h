#pragma once
// GLSunStar: a glowing sun of layered halos, thirty flickering flame rays, seven orbiting corona arcs, a disc of twelve rippling rings from white-yellow to orange, and a bright core. A pure function of the rectangle and the phase.
#include "widgets/glprogressor_widget.h"

class GLSunStar : public GLProgressorWidget
{
public:
    GLSunStar();
    explicit GLSunStar(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
