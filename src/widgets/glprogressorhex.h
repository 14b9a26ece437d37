#pragma once
// GLProgressorHex: three rings of six glowing hexagon tiles revolving around the centre at different speeds, a highlight walking from tile to tile, thin rings between the layers.
#include "widgets/glprogressor_widget.h"

class GLProgressorHex : public GLProgressorWidget
{
public:
    GLProgressorHex();
    explicit GLProgressorHex(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
