#pragma once
// GLProgressorRing: a glowing core inside a ring of short segments whose brightness follows a rotating lead and whose thickness ripples, with a bright leading arc.
#include "widgets/glprogressor_widget.h"

class GLProgressorRing : public GLProgressorWidget
{
public:
    GLProgressorRing();
    explicit GLProgressorRing(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
