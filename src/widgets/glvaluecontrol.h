#pragma once
// What the value controls (progress bar, sliders, range slider, scroll bars, status badge)
// share: their pointer frame, the consumed-press mark, the depth test switched off while they
// draw, primitives issued straight into the caller's renderer group, and the number rules
// (ranges, clamps and step snapping that survive NaN and infinity). GUI thread only.

#include <algorithm>

#include "widgets/glwidget_draw.h"

class GLColor;
class GLChildWindow;

namespace GLValueControl {

// The two-argument Render of a widget: places it in its host window's content area and calls
// its six-argument Render there; nothing when hidden, without a host or for an empty place.
void RenderPlaced(GLChildWindow& Widget, double DeltaX, double DeltaY);

// The left button and the pointer of this frame; bValid false without core or Mouse.
struct PointerFrame
{
    bool bValid = false;
    double X = 0.0, Y = 0.0;
    bool bDown = false;
    bool bPressed = false;  // down now, up before
    bool bReleased = false; // up now, down before
};
PointerFrame ReadPointer();

// Another widget already consumed this frame's pointer event.
bool PressConsumed();
void MarkConsumed();

// Inclusive point-in-rectangle test (left, top, right, bottom).
bool Inside(double X, double Y, double L, double T, double R, double B);

// While alive the OpenGL depth test is off; switched on again only when it was on.
using DepthTestOff = GLWidgetDraw::DepthTestOff;

// Straight into the caller's renderer group; nothing without a renderer.
void FillRect(double L, double T, double R, double B, const GLColor& Colour);
// A closed polyline through top-left, top-right, bottom-right and bottom-left.
void Outline(double L, double T, double R, double B, const GLColor& Colour, double Width);
void Line(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width);

// Puts Min and Max in order. An end that is not finite takes the other end (an empty range);
// both not finite give DefaultMin .. DefaultMax.
void OrderRange(double& Min, double& Max, double DefaultMin, double DefaultMax);
// V within Lo .. Hi (Lo <= Hi); NaN gives NaNValue.
double ClampOr(double V, double Lo, double Hi, double NaNValue);
// Min + n x Step, n the nearest whole number of steps from Min (halves away from zero). V
// itself when Step is not a positive finite number.
double SnapToStep(double V, double Min, double Step);
// V within 0 .. 1; not finite gives 0.
double Fraction01(double V);
// Where V lies in Min .. Max as 0 .. 1 (Fraction01 of it); 0 for a range of 1e-12 or less.
double RangeToFraction(double V, double Min, double Max);
// Min + (Max - Min) x Fraction01(T).
double FractionToRange(double T, double Min, double Max);
// max(Lo, min(V, Hi)): Lo wins when Hi < Lo, so a span shorter than a thumb pins to its low
// end.
inline double Pin(double V, double Lo, double Hi) { return std::max(Lo, std::min(V, Hi)); }
// Moved by more than 1e-12; a NaN on either side counts as moved unless both are NaN.
bool Moved(double Old, double New);

} // namespace GLValueControl
