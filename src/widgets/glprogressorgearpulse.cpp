/*
 * Layers four star shapes turning counter-clockwise at rising speeds under a fifth turning the
 * other way. Each is filled from the centre, so their light adds up where they overlap.
 */
#include "widgets/glprogressorgearpulse.h"

#include <algorithm>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorGearPulse::GLProgressorGearPulse()
{
    SetTuning(1.0, 4.4, 1.0, 12, GLColor(0.22f, 0.46f, 0.98f, 1.0f), GLColor(0.08f, 0.78f, 0.45f, 1.0f),
              GLColor(1.0f, 0.88f, 0.2f, 1.0f));
    // Sets the pose and hue of the first frame, whose clock step is 0.
    Phase = 0.37;
}

GLProgressorGearPulse::GLProgressorGearPulse(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID)
{
    Phase = 0.37;
}

void GLProgressorGearPulse::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                             double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const int Teeth = std::max(SegmentCount, 8);
    const double Hue = 0.16 * T;

    // Layer i is 0.08 R larger, 0.18 faster and i radians ahead, with alpha rising from 0.22 to
    // 0.52.
    for (int i = 0; i <= 3; ++i)
        DrawGear(Cx, Cy, (0.47 + 0.08 * i) * R, (0.58 + 0.08 * i) * R, Teeth, (0.9 + 0.18 * i) * T + i,
                 HsvColor(Hue + 0.18 * i, 1, 1, float(0.22 + 0.1 * i)));
    // Two extra teeth keep its points from lining up all round with those of the layers beneath.
    DrawGear(Cx, Cy, 0.58 * R, 0.82 * R, Teeth + 2, -1.28 * T, HsvColor(Hue + 0.42, 1, 1, 0.74));
    DrawCircle(Cx, Cy, 0.36 * R, GLColor(0.0f, 0.0f, 0.0f, 1.0f), 48);
}
