#pragma once
// GLProgressorGear: three concentric rings turning backwards, crossed by radial teeth bars that pulse in length and brightness.
#include "widgets/glprogressor_widget.h"

class GLProgressorGear : public GLProgressorWidget
{
public:
    GLProgressorGear();
    explicit GLProgressorGear(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
