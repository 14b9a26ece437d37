#pragma once
// GLProgressorHexScanner: nested hexagon outlines turning slowly, crossed by six sweeping radial bars; denser and bolder when small (compact).
#include "widgets/glprogressor_widget.h"

class GLProgressorHexScanner : public GLProgressorWidget
{
public:
    GLProgressorHexScanner();
    explicit GLProgressorHexScanner(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
