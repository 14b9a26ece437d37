/*
 * Draws the blades as tapering ribbons of five segments, shaped by hashes of the blade's index and
 * bent by a sine of the time. The render method paints the backdrop and glow, gathers the blades'
 * vertices into three lists by shade and sends each list in one call. Nothing is kept between
 * frames, so a blade holds its place only because its hashes repeat.
 */
#include "widgets/glgrass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

double GrassHash01(double V)
{
    return HashUnit(V, 73.157, 19.813, 43758.5453123);
}

} // namespace

GLGrass::GLGrass()
{
    AnimationSpeed = 5.0;
    VisualScale = 1.0;
    SegmentCount = 48;
    BackdropColor = GLColor(0.012f, 0.042f, 0.018f, 1.0f);
}

GLGrass::GLGrass(unsigned long InChildWindowID) : GLGrass()
{
    ChildWindowID = InChildWindowID;
}

void GLGrass::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                               double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Width = X2 - X1, Height = YTop - YBottom;
    // Written as negations so that a NaN size also returns.
    if (!(Width > 0.0) || !(Height > 0.0))
        return;
    // The blades are drawn only inside the outer group, so a refused group draws nothing.
    Rend* R = BeginShape();
    if (!R)
        return;
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    DrawCircle((X1 + X2) / 2.0, YBottom + 0.06 * Height, 0.42 * std::min(Width, Height),
               GLColor(0.045f, 0.075f, 0.022f, 0.8f), 48);

    std::vector<float> Dark, Mid, Bright;
    // Floats for 20, 40 and 16 blades, each 5 segments of 6 points with 2 coordinates: 20 * 30 =
    // 600 points for Dark.
    Dark.reserve(600 * 2);
    Mid.reserve(1200 * 2);
    Bright.reserve(480 * 2);
    for (int i = 0; i < 76; ++i) {
        const double Seed = 2.719 * i + 0.61;
        const double Lane = GrassHash01(Seed);
        const double BaseX = X1 + Width * (0.12 + 0.76 * Lane);
        const double BaseY = YBottom + Height * (0.075 + 0.035 * GrassHash01(Seed + 1));
        const double BladeHeight = Height * (0.28 + 0.48 * GrassHash01(Seed + 2));
        const double BaseWidth = Width * (0.0038 + 0.0055 * GrassHash01(Seed + 3));
        const double Lean = (GrassHash01(Seed + 4) - 0.5) * Width * 0.075;
        const double WindPhase = Seed + Time * (0.72 + 0.3 * GrassHash01(Seed + 5));
        const double WindAmount = Width * (0.03 + 0.042 * GrassHash01(Seed + 6));
        // The wind bends the tip most; the tip has zero width.
        const auto Edge = [&](double t, double Side) {
            // The lean grows with t, the wind with its square, and the last term bulges the
            // middle; at t = 0 the sum is zero, so the root stays put.
            const double X = BaseX + Lean * t + WindAmount * std::sin(WindPhase + 2.8 * t) * t * t +
                             0.16 * WindAmount * std::sin(kPi * t);
            const double Half = BaseWidth * std::pow(1.0 - t, 0.62);
            return std::pair<float, float>(float(X + Side * Half), float(BaseY + BladeHeight * t));
        };
        // The test for 5 comes first, so multiples of 15 go to Bright and not to Dark.
        std::vector<float>& List = i % 5 == 0 ? Bright : i % 3 == 0 ? Dark : Mid;
        for (int s = 0; s < 5; ++s) {
            const double T0 = s / 5.0, T1 = (s + 1) / 5.0;
            const auto R0 = Edge(T0, 1.0), L0 = Edge(T0, -1.0), R1 = Edge(T1, 1.0), L1 = Edge(T1, -1.0);
            // In the top segment R1 and L1 coincide, so the second triangle has no area.
            for (const auto& Q : {R0, L0, R1, R1, L0, L1}) {
                List.push_back(Q.first);
                List.push_back(Q.second);
            }
        }
    }
    R->drawTriangles(Dark, GLColor(0.035f, 0.26f, 0.055f, 1.0f));
    R->drawTriangles(Mid, GLColor(0.1f, 0.53f, 0.095f, 1.0f));
    R->drawTriangles(Bright, GLColor(0.32f, 0.76f, 0.14f, 1.0f));
    R->endFrame();
}
