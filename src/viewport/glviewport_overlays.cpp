// GLViewport's order overlays: the selection rectangle while it is dragged and the formation
// drag's line with the slot markers where the selected units will go, both in device
// coordinates over the viewport's rectangle through the shell's renderer; and the effects
// panel's rectangle and presets, which the pointer poll clicks.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"

namespace {

// A local 01 point in device coordinates of the widget's rectangle.
void VpOvlToNdc(const GLViewport& View, double X01, double Y01, float& X, float& Y)
{
    // Plain interpolation without a clamp: with LX1 = -0.5 and LX2 = 0.5, X01 = 0.25 gives X =
    // -0.25, and an X01 above 1 lands outside the rectangle.
    X = float(View.LX1 + X01 * (View.LX2 - View.LX1));
    Y = float(View.LY1 + Y01 * (View.LY2 - View.LY1));
}

// A non-null result means a frame is open and the caller must reach endFrame(); on null the caller
// just leaves.
Rend* VpOvlBeginFrame()
{
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return nullptr;
    return p->pRend;
}

} // namespace

void GLViewport::RenderUnitSelectionOverlay() const
{
    if (!bEnableSpringMapUnits || !bUnitSelectionDragging)
        return;
    // A drag may run in any direction, so the corners are sorted: from 0.7 back to 0.2 gives MinX
    // 0.2 and MaxX 0.7.
    const double MinX = std::min(UnitSelectionStartX01, UnitSelectionEndX01);
    const double MaxX = std::max(UnitSelectionStartX01, UnitSelectionEndX01);
    const double MinY = std::min(UnitSelectionStartY01, UnitSelectionEndY01);
    const double MaxY = std::max(UnitSelectionStartY01, UnitSelectionEndY01);
    // Both sides must be tiny to skip the drawing; a drag of 0.2 by 0 still shows as a line.
    // Testing before the frame is opened means this return owes no endFrame().
    if (MaxX - MinX < 0.001 && MaxY - MinY < 0.001)
        return;
    Rend* R = VpOvlBeginFrame();
    if (!R)
        return;
    float X1, Y1, X2, Y2;
    VpOvlToNdc(*this, MinX, MinY, X1, Y1);
    VpOvlToNdc(*this, MaxX, MaxY, X2, Y2);
    R->drawRect(X1, Y1, X2, Y2, GLColor(0.18f, 0.82f, 1.0f, 0.12f));
    const GLColor Edge(0.3f, 0.92f, 1.0f, 0.96f);
    R->drawLine(X1, Y1, X2, Y1, Edge, 1.5f);
    R->drawLine(X2, Y1, X2, Y2, Edge, 1.5f);
    R->drawLine(X2, Y2, X1, Y2, Edge, 1.5f);
    R->drawLine(X1, Y2, X1, Y1, Edge, 1.5f);
    R->endFrame();
}

void GLViewport::RenderFormationOrderOverlay() const
{
    if (!bEnableSpringMapUnits || !bFormationOrderDragging)
        return;
    Rend* R = VpOvlBeginFrame();
    if (!R)
        return;
    const GLColor PathColour(1.0f, 0.9f, 0.22f, 0.96f), Marker(0.24f, 0.95f, 1.0f, 0.9f);
    const std::vector<double>& PX = FormationOrderPathX01;
    const std::vector<double>& PY = FormationOrderPathY01;
    // Without two matched points the straight line from start to end replaces the path, for the
    // line here and for the markers below.
    const bool bPath = PX.size() > 1 && PX.size() == PY.size();
    float AX, AY, BX, BY;
    if (bPath) {
        for (std::size_t I = 1; I < PX.size(); ++I) {
            VpOvlToNdc(*this, PX[I - 1], PY[I - 1], AX, AY);
            VpOvlToNdc(*this, PX[I], PY[I], BX, BY);
            R->drawLine(AX, AY, BX, BY, PathColour, 2.0f);
        }
    } else {
        VpOvlToNdc(*this, FormationOrderStartX01, FormationOrderStartY01, AX, AY);
        VpOvlToNdc(*this, FormationOrderEndX01, FormationOrderEndY01, BX, BY);
        R->drawLine(AX, AY, BX, BY, PathColour, 2.0f);
    }

    // The selected ground units, the aircraft not counted: the orders skip destroyed ones.
    const std::vector<const VehicleUnit*> Vehicles = GetControllableVehicles();
    int Selected = 0;
    // The two lists are matched by index, and the shorter one ends the count.
    for (std::size_t I = 0; I < Vehicles.size() && I < SelectedVehicles.size(); ++I)
        Selected += SelectedVehicles[I] && !Vehicles[I]->bDestroyed;
    const int N = std::max(Selected, 1);
    std::vector<double> Cumulative;
    if (bPath) {
        // Running length at each path point, in local 01 units: (0,0), (0.3,0), (0.3,0.1) give 0,
        // 0.3, 0.4.
        Cumulative.assign(PX.size(), 0.0);
        for (std::size_t I = 1; I < PX.size(); ++I)
            Cumulative[I] = Cumulative[I - 1] + std::hypot(PX[I] - PX[I - 1], PY[I] - PY[I - 1]);
    }
    for (int K = 0; K < N; ++K) {
        // Three units sit at 0, 0.5 and 1 of the length. A lone one, or the single marker shown
        // when none is selected, takes the middle, which also avoids dividing by N - 1 = 0.
        const double F = Selected <= 1 ? 0.5 : double(K) / double(N - 1);
        double X = FormationOrderStartX01 + (FormationOrderEndX01 - FormationOrderStartX01) * F;
        double Y = FormationOrderStartY01 + (FormationOrderEndY01 - FormationOrderStartY01) * F;
        if (bPath) {
            const double S = F * Cumulative.back();
            std::size_t I = 1;
            while (I + 1 < Cumulative.size() && Cumulative[I] < S)
                ++I;
            // Repeated points make a segment of no length; the 1e-9 floor turns 0 / 0 into T = 0.
            const double T =
                std::clamp((S - Cumulative[I - 1]) / std::max(Cumulative[I] - Cumulative[I - 1], 1e-9), 0.0, 1.0);
            X = PX[I - 1] + (PX[I] - PX[I - 1]) * T;
            Y = PY[I - 1] + (PY[I] - PY[I - 1]) * T;
        }
        float SX, SY;
        VpOvlToNdc(*this, X, Y, SX, SY);
        R->drawLine(SX - 0.008f, SY, SX + 0.008f, SY, Marker, 1.5f);
        R->drawLine(SX, SY - 0.008f, SX, SY + 0.008f, Marker, 1.5f);
    }
    R->endFrame();
}
