#pragma once
// GLProgressorGearPulse: four nested star-toothed gears turning forwards at different speeds inside a larger counter-turning gear.
#include "widgets/glprogressor_widget.h"

class GLProgressorGearPulse : public GLProgressorWidget
{
public:
    GLProgressorGearPulse();
    explicit GLProgressorGearPulse(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
