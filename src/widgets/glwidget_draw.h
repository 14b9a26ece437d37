#pragma once
// Drawing helpers shared by the basic controls: placement in the host window, one renderer
// group per primitive, the stencil clip, text cell metrics and colour shifts.
//
// Every Draw* call opens a group of its own and draws nothing without a core, a renderer or
// when beginFrame refuses. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "text/glcolor.h"

class GLChildWindow;
class TTF;

namespace GLWidgetDraw {

// The widget's rectangle in its host window's content area: hx = 0.5 x the window's border
// width over the screen width (hy alike), whatever the window's content inset says; the
// title bar replaces hy at the top. False (nothing to draw) when the widget is hidden, has
// no host or the rectangle is empty.
bool PlaceInHostWindow(const GLChildWindow& Widget, double& X1, double& YTop, double& X2, double& YBottom);
// The same, with the border inset only where the host insets its content
// (bInsetChildContentByBorder).
bool PlaceInHostContent(const GLChildWindow& Widget, double& X1, double& YTop, double& X2, double& YBottom);

// Screen size in pixels, each at least 1.
void ScreenSize(double& W, double& H);

// A drawn caret's blink at NowMs (SDL ticks): flips bVisible when IntervalMs has passed since
// LastToggleMs (which then becomes NowMs) and asks for the frame of the next edge, so a still
// field costs two frames a second. Returns bVisible.
bool AdvanceCaretBlink(bool& bVisible, std::uint64_t& LastToggleMs, std::uint64_t IntervalMs, std::uint64_t NowMs);
// A caret that blinks on the clock (on in even half-periods of PhaseMs since SDL start): true
// while it shows at NowMs; asks for the frame of the next edge.
bool ClockCaretShown(std::uint64_t NowMs, std::uint64_t PhaseMs = 500);

void DrawRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour);
void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width);
// Top, right, bottom, left, as four lines in one group.
void DrawOutline(double L, double T, double R, double B, const GLColor& Colour, double Width);
// The same four lines, each in a group of its own (views whose every primitive is one group).
void DrawOutlineLines(double L, double T, double R, double B, const GLColor& Colour, double Width);
// An X over the rectangle, its arms InsetFraction of the width and height in from each corner.
void DrawCross(double L, double T, double R, double B, double InsetFraction, const GLColor& Colour, double Width);
// A closed polyline around the rectangle, in one group.
void DrawLineRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width);
// Flat (x, y) lists, in one group each; empty lists draw nothing.
void DrawTriangles(const std::vector<float>& Points, const GLColor& Colour);
void DrawPolyline(const std::vector<float>& Points, const GLColor& Colour, double Width, bool bClosed);
void DrawTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, const GLColor& Colour);
void DrawTexturedQuad(unsigned Texture, double X1, double Y1, double X2, double Y2, double U1, double V1, double U2,
                      double V2);

// A BoxW x BoxH tooltip box centred over CentreX, Gap above AnchorTop, or Gap below
// AnchorBottom when that would pass Top; then kept inside [Left, Right] x [Bottom, Top] (left
// and top edges win when the box is larger than the widget).
struct TooltipRect
{
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
};
TooltipRect PlaceTooltip(double CentreX, double AnchorTop, double AnchorBottom, double BoxW, double BoxH, double Gap,
                         double Left, double Top, double Right, double Bottom);
// One line of text in such a box (10 px from the anchor, 8 px padding, a 2-px closed outline),
// with the depth test off; nothing without a text renderer.
void DrawTooltip(const std::string& Text, double CentreX, double AnchorTop, double AnchorBottom, double Left,
                 double Top, double Right, double Bottom, int Px, const GLColor& Back, const GLColor& Border,
                 const GLColor& TextColour);

// While alive, drawing passes only inside the rectangle (the stencil test is on).
class StencilClip
{
public:
    StencilClip(double X1, double Y1, double X2, double Y2);
    ~StencilClip();
    StencilClip(const StencilClip&) = delete;
    StencilClip& operator=(const StencilClip&) = delete;
};

// While alive, the scissor test is on; the box stays as the window set it. Switched off
// again only when it was off before.
class ScissorOn
{
public:
    ScissorOn();
    ~ScissorOn();
    ScissorOn(const ScissorOn&) = delete;
    ScissorOn& operator=(const ScissorOn&) = delete;

private:
    bool bWasOn = true;
};

// While alive, the depth test is off (batched flat drawing would otherwise fail it); on
// again afterwards only when it was on before. Flushes the batch around each switch.
class DepthTestOff
{
public:
    DepthTestOff();
    ~DepthTestOff();
    DepthTestOff(const DepthTestOff&) = delete;
    DepthTestOff& operator=(const DepthTestOff&) = delete;

private:
    bool bWasOn = false;
};

// The renderer's text renderer; null without core, renderer or text.
TTF* Text();
// Cell metrics of a text size, at least 1.
int CellWidth(TTF* Font, int Px);
int CellHeight(TTF* Font, int Px);

// The colour's R, G and B with another alpha.
GLColor WithAlpha(const GLColor& C, float Alpha);
// R, G and B plus Amount, each clamped to 0..1; alpha kept.
GLColor Brighten(const GLColor& C, float Amount);
// R, G and B minus Amount, clamped to 0..1; alpha times Factor, clamped to 0..1.
GLColor Darken(const GLColor& C, float Amount, float Factor);
// Sets red, green and blue of an owned colour, keeping its alpha; null is skipped.
void CopyRGB(GLColor* To, float R, float G, float B);
// Copies the four components into an owned colour; null is skipped.
void CopyColour(GLColor* To, const GLColor& From);

} // namespace GLWidgetDraw
