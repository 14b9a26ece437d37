/*
 * Gives value widgets one frame's pointer state, a shared mark for a press that is already taken,
 * shapes and range arithmetic. The shape calls open no group themselves, so they belong between
 * the caller's beginFrame and endFrame. Pointer, mark and shapes reach their objects through the
 * global p and fall back to defaults or do nothing when a link is null. The arithmetic keeps no
 * state and settles NaN and infinity before any result can reach a layout.
 */
#include "widgets/glvaluecontrol.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "widgets/glwidget_draw.h"

namespace GLValueControl {

namespace {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

void RenderPlaced(GLChildWindow& Widget, double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(Widget, X1, YTop, X2, YBottom))
        Widget.Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

PointerFrame ReadPointer()
{
    PointerFrame F;
    const Mouse* M = p ? p->pMouse : nullptr;
    if (!M)
        return F;
    F.bValid = true;
    F.X = M->X3D;
    F.Y = M->Y3D;
    F.bDown = M->pButton[0];
    // Press and release are edges between two frames: a button held for three frames gives bDown
    // three times but bPressed just in the first.
    F.bPressed = M->pButton[0] && !M->pPrevButton[0];
    F.bReleased = !M->pButton[0] && M->pPrevButton[0];
    return F;
}

bool PressConsumed()
{
    return p && p->pTarvik && p->pTarvik->IsChildWindowProcessed();
}

void MarkConsumed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

bool Inside(double X, double Y, double L, double T, double R, double B)
{
    // Y grows upward, so B is the smaller value; swapped T and B match nothing, and neither does a
    // NaN coordinate.
    return L <= X && X <= R && B <= Y && Y <= T;
}

void FillRect(double L, double T, double R, double B, const GLColor& Colour)
{
    if (Rend* Rd = Renderer())
        Rd->drawRect(float(L), float(T), float(R), float(B), Colour);
}

void Outline(double L, double T, double R, double B, const GLColor& Colour, double Width)
{
    if (Rend* Rd = Renderer())
        Rd->drawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)}, Colour,
                         float(Width), true);
}

void Line(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width)
{
    if (Rend* Rd = Renderer())
        Rd->drawLine(float(X1), float(Y1), float(X2), float(Y2), Colour, float(Width));
}

void OrderRange(double& Min, double& Max, double DefaultMin, double DefaultMax)
{
    const bool bMinOk = std::isfinite(Min), bMaxOk = std::isfinite(Max);
    if (!bMinOk && !bMaxOk) {
        Min = DefaultMin;
        Max = DefaultMax;
    } else if (!bMinOk) {
        Min = Max;
    } else if (!bMaxOk) {
        Max = Min;
    }
    // Runs after the repairs above, so reversed defaults are put in order too.
    if (Min > Max)
        std::swap(Min, Max);
}

double ClampOr(double V, double Lo, double Hi, double NaNValue)
{
    // Both comparisons below are false for NaN and would hand V back unchanged, hence the test up
    // front. Infinities need no such case: they clamp to an end.
    if (std::isnan(V))
        return NaNValue;
    return V < Lo ? Lo : (V > Hi ? Hi : V);
}

double SnapToStep(double V, double Min, double Step)
{
    // Written as a negation so that a NaN Step is caught along with zero and negative ones.
    if (!(Step > 0.0) || !std::isfinite(Step))
        return V;
    // The result can pass the end of a range, since no maximum is known here: Min 0, Step 4 and V
    // 10 give 2.5 steps, rounded to 3, so 12.
    return Min + std::round((V - Min) / Step) * Step;
}

double Fraction01(double V)
{
    // Positive infinity gives 0 as well, not 1.
    if (!std::isfinite(V) || V < 0.0)
        return 0.0;
    return std::min(V, 1.0);
}

double RangeToFraction(double V, double Min, double Max)
{
    const double Span = Max - Min;
    if (!(Span > 1e-12))
        return 0.0;
    return Fraction01((V - Min) / Span);
}

double FractionToRange(double T, double Min, double Max)
{
    return Min + (Max - Min) * Fraction01(T);
}

bool Moved(double Old, double New)
{
    // A difference with NaN compares false, which would hide a change to or from NaN.
    if (std::isnan(Old) || std::isnan(New))
        return std::isnan(Old) != std::isnan(New);
    return std::fabs(New - Old) > 1e-12;
}

} // namespace GLValueControl
