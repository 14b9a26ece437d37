#pragma once
// GLFireworks: a decorative night sky on the indicator base: dark backdrop, faint glow,
// twinkling stars, six fireworks on cycles of their own (rocket with a smoke trail, burst of
// sparks with a shock ring and halo, drooping and fading) and falling streaks. A pure
// function of the rectangle and the phase; what looks random is a fixed hash.
#include "widgets/glprogressor_widget.h"

class GLFireworks : public GLProgressorWidget
{
public:
    GLFireworks();
    explicit GLFireworks(unsigned long InChildWindowID);

    // The burst colour table: one of six colours picked by the seed's hash.
    static GLColor FireworkColor(double Seed, float Alpha);

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override;

private:
    void DrawLaunch(double X1, double YTop, double X2, double YBottom, double Cx, double Cy, double Local, double Seed,
                    double Span) const;
    void DrawBurst(double Cx, double Cy, double Span, double Local, double Seed) const;
};
