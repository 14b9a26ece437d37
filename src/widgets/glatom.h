#pragma once
// GLAtom: a stylised atom: three tilted elliptic orbits in the figure colours, an electron circling on each, and a pulsing nucleus. Draws under the base's additive blending.
#include "widgets/glprogressor_widget.h"

class GLAtom : public GLProgressorWidget
{
public:
    GLAtom();
    explicit GLAtom(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
