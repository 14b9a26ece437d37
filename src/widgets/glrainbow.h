#pragma once
// GLRainbow: a seven-band rainbow arch standing on the lower edge of the rectangle, its bands
// breathing gently in brightness, with a pale inner highlight, over an additive backdrop.
#include "widgets/glprogressor_widget.h"

class GLRainbow : public GLProgressorWidget
{
public:
    GLRainbow();
    explicit GLRainbow(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
