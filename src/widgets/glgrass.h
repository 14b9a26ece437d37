#pragma once
// GLGrass: a meadow of 76 grass blades in three shades of green along the bottom of the rectangle, each swaying in its own wind, over a dark backdrop and a soft ground glow. Draws under the base's additive blending.
#include "widgets/glprogressor_widget.h"

class GLGrass : public GLProgressorWidget
{
public:
    GLGrass();
    explicit GLGrass(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
