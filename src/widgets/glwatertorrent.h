#pragma once
// GLWaterTorrent: a stream of water falling along a meandering path from the top edge to the bottom: glow, three ribbons, foam lines, droplets and streaks, all additive. A pure function of the rectangle and the phase.
#include "widgets/glprogressor_widget.h"

class GLWaterTorrent : public GLProgressorWidget
{
public:
    GLWaterTorrent();
    explicit GLWaterTorrent(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
