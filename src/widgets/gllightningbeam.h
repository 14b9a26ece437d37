#pragma once
// GLLightningBeam: a crackling vertical lightning bolt from near the top to near the bottom
// of the rectangle, with a pulsing glow, flickering side branches that sometimes fork,
// spikes, two sparks running down the bolt and bright nodes. A pure function of the
// rectangle and the phase; its jagged shapes come from a hash of seeds that step with time.
#include "widgets/glprogressor_widget.h"

class GLLightningBeam : public GLProgressorWidget
{
public:
    GLLightningBeam();
    explicit GLLightningBeam(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
