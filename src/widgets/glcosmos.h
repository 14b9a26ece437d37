#pragma once
// GLCosmos: a small deep-space scene: glow, warping nebula wisps, three layers of drifting,
// twinkling stars, bright stars with cross flares, and a spacecraft that wanders with an
// exhaust trail and fires glowing bolts. Stars and nebulae take their soft glow from a
// 128 x 128 radial halo texture shared by all cosmos widgets: each widget that obtained it
// holds a reference, and the last one to go deletes it (never a name that is no longer the
// shared one). Each widget owns its exhaust trail.
#include <deque>

#include "widgets/glprogressor_widget.h"

class GLCosmos : public GLProgressorWidget
{
public:
    struct TrailSample
    {
        double X = 0.0, Y = 0.0, Time = 0.0;
    };
    struct ShipTrail
    {
        std::deque<TrailSample> Samples;
        double LastSampleTime = -1.0;
    };

    GLCosmos();
    explicit GLCosmos(unsigned long InChildWindowID);

    bool Init() override;
    void Destroy() override;
    void BuildHaloTexture();

    // The shared halo texture, 0 while none exists.
    static unsigned SharedHaloTexture();

    unsigned HaloTextureID = 0;
    ShipTrail Trail;

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;

private:
    bool bHoldsHaloReference = false;
};
