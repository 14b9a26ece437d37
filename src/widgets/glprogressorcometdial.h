#pragma once
// GLProgressorCometDial: a dial of fading tick marks turning one way and a comet of arc segments chasing the other way around a dark centre.
#include "widgets/glprogressor_widget.h"

class GLProgressorCometDial : public GLProgressorWidget
{
public:
    GLProgressorCometDial();
    explicit GLProgressorCometDial(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
