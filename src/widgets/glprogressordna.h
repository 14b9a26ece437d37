#pragma once
// GLProgressorDNA: a vertical double helix with twisting strands, beads and turning rungs.
#include "widgets/glprogressor_widget.h"

class GLProgressorDNA : public GLProgressorWidget
{
public:
    GLProgressorDNA();
    explicit GLProgressorDNA(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
