#pragma once
// GLProgressorTriRotor: nested triangle outlines twisting against each other with an
// additive green glow, and two filled triangles spinning in opposite directions inside.
#include "widgets/glprogressor_widget.h"

class GLProgressorTriRotor : public GLProgressorWidget
{
public:
    GLProgressorTriRotor();
    explicit GLProgressorTriRotor(unsigned long InChildWindowID);

    double GlowOuterLineWidthPx = 1.0;
    double GlowInnerLineWidthPx = 1.0;
    double OuterLineWidthPx = 1.0;
    float GlowOuterAlpha = 0.2f;
    float GlowInnerAlpha = 0.12f;

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;
};
