#pragma once
// GLProgressorRadar: a radar screen: centre dot, grid rings, a fan of glowing trail spokes behind a sweeping wedge and rings expanding outward in waves.
#include "widgets/glprogressor_widget.h"

class GLProgressorRadar : public GLProgressorWidget
{
public:
    GLProgressorRadar();
    explicit GLProgressorRadar(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
