#pragma once
// GLProgressorShardLoader: a ring of triangular shards breathing in size while the ring turns, around a turning black hexagon.
#include "widgets/glprogressor_widget.h"

class GLProgressorShardLoader : public GLProgressorWidget
{
public:
    GLProgressorShardLoader();
    explicit GLProgressorShardLoader(unsigned long InChildWindowID);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
