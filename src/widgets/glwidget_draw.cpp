/*
 * Places widgets in their host window, draws flat shapes through the global renderer and wraps
 * OpenGL switches in scope objects. The shape helpers end in InGroup, which pairs beginFrame with
 * endFrame around one piece of drawing. Because shapes are batched, the scope objects flush before
 * they change a switch; otherwise queued shapes would be drawn under the wrong state. The tooltip
 * combines these parts: it measures, places, turns the depth test off and draws. The caret helpers
 * keep no state of their own and ask the renderer for a frame at the next blink edge.
 */
#include "widgets/glwidget_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>

#include "core/core.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"

namespace GLWidgetDraw {

namespace {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

// endFrame runs only after beginFrame has accepted; a refused group is neither drawn into nor
// closed. Draw gets a reference, so the lambdas need no null check.
template <typename Fn>
void InGroup(Fn&& Draw)
{
    Rend* R = Renderer();
    if (!R || !R->beginFrame())
        return;
    Draw(*R);
    R->endFrame();
}

float Clamp01(float V)
{
    return std::clamp(V, 0.0f, 1.0f);
}

} // namespace

bool PlaceInHostWindow(const GLChildWindow& Widget, double& X1, double& YTop, double& X2, double& YBottom)
{
    // Here the outputs are left untouched, whereas an empty rectangle at the end returns false
    // with them already written. Callers must use them only on true.
    if (!Widget.bVisible || !Widget.pParentGLWindow)
        return false;
    const GLWindow& Win = *Widget.pParentGLWindow;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double HX = 0.5 * Win.BorderWidth / W;
    const double HY = 0.5 * Win.BorderWidth / H;
    // SX1 and SX2 are fractions of the window's width. The left inset is added whole, the right
    // one is scaled by SX2: for a window from 0 to 1 with HX 0.01, fractions 0.5 and 1 give 0.51
    // and 0.99.
    X1 = Win.X1 + HX + (Win.X2 - Win.X1) * Widget.SX1;
    X2 = Win.X1 + (Win.X2 - HX - Win.X1) * Widget.SX2;
    // Y1 is the window's top and Y2 its bottom, so Y2 - Y1 is negative and a growing fraction
    // moves down. From 1 to -1 with SY1 = 0.25 and a title bar of 0.1, the top is 1 - 0.5 - 0.1 =
    // 0.4.
    YTop = Win.Y1 + (Win.Y2 - Win.Y1) * Widget.SY1 - (Win.bHasTitleBar ? Win.TitleBarHeight : HY);
    YBottom = Win.Y1 + (Win.Y2 - Win.Y1 + HY) * Widget.SY2;
    return X2 > X1 && YTop > YBottom;
}

bool PlaceInHostContent(const GLChildWindow& Widget, double& X1, double& YTop, double& X2, double& YBottom)
{
    // A missing host goes this way too; PlaceInHostWindow rejects it, so the code below can
    // dereference the pointer.
    if (!Widget.pParentGLWindow || Widget.pParentGLWindow->bInsetChildContentByBorder)
        return PlaceInHostWindow(Widget, X1, YTop, X2, YBottom);
    if (!Widget.bVisible)
        return false;
    const GLWindow& Win = *Widget.pParentGLWindow;
    X1 = Win.X1 + (Win.X2 - Win.X1) * Widget.SX1;
    X2 = Win.X1 + (Win.X2 - Win.X1) * Widget.SX2;
    YTop = Win.Y1 + (Win.Y2 - Win.Y1) * Widget.SY1 - (Win.bHasTitleBar ? Win.TitleBarHeight : 0.0);
    YBottom = Win.Y1 + (Win.Y2 - Win.Y1) * Widget.SY2;
    return X2 > X1 && YTop > YBottom;
}

void ScreenSize(double& W, double& H)
{
    DrawableSizePx(W, H);
}

void DrawLineRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width)
{
    DrawPolyline({float(X1), float(Y1), float(X2), float(Y1), float(X2), float(Y2), float(X1), float(Y2)}, Colour,
                 Width, true);
}

void DrawTriangles(const std::vector<float>& Points, const GLColor& Colour)
{
    // Tested outside InGroup, so an empty list does not even open a group.
    if (!Points.empty())
        InGroup([&](Rend& R) { R.drawTriangles(Points, Colour); });
}

void DrawPolyline(const std::vector<float>& Points, const GLColor& Colour, double Width, bool bClosed)
{
    if (!Points.empty())
        InGroup([&](Rend& R) { R.drawPolyline(Points, Colour, float(Width), bClosed); });
}

void DrawRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour)
{
    InGroup([&](Rend& R) { R.drawRect(float(X1), float(Y1), float(X2), float(Y2), Colour); });
}

void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double Width)
{
    InGroup([&](Rend& R) { R.drawLine(float(X1), float(Y1), float(X2), float(Y2), Colour, float(Width)); });
}

void DrawOutline(double L, double T, double R, double B, const GLColor& Colour, double Width)
{
    InGroup([&](Rend& Rd) {
        const float l = float(L), t = float(T), r = float(R), b = float(B), w = float(Width);
        Rd.drawLine(l, t, r, t, Colour, w);
        Rd.drawLine(r, t, r, b, Colour, w);
        Rd.drawLine(r, b, l, b, Colour, w);
        Rd.drawLine(l, b, l, t, Colour, w);
    });
}

void DrawOutlineLines(double L, double T, double R, double B, const GLColor& Colour, double Width)
{
    DrawLine(L, T, R, T, Colour, Width);
    DrawLine(R, T, R, B, Colour, Width);
    DrawLine(R, B, L, B, Colour, Width);
    DrawLine(L, B, L, T, Colour, Width);
}

void DrawCross(double L, double T, double R, double B, double InsetFraction, const GLColor& Colour, double Width)
{
    // T - B is the positive height, as Y grows upward; the insets are therefore subtracted from
    // the top and added to the bottom.
    const double DX = InsetFraction * (R - L), DY = InsetFraction * (T - B);
    DrawLine(L + DX, T - DY, R - DX, B + DY, Colour, Width);
    DrawLine(R - DX, T - DY, L + DX, B + DY, Colour, Width);
}

void DrawTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, const GLColor& Colour)
{
    InGroup([&](Rend& R) {
        R.drawTriangles({float(X1), float(Y1), float(X2), float(Y2), float(X3), float(Y3)}, Colour);
    });
}

void DrawTexturedQuad(unsigned Texture, double X1, double Y1, double X2, double Y2, double U1, double V1, double U2,
                      double V2)
{
    InGroup([&](Rend& R) {
        R.drawTexturedQuad(Texture, float(X1), float(Y1), float(X2), float(Y2), float(U1), float(V1), float(U2),
                           float(V2), GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
    });
}

// Clips must not be nested: the destructor turns the stencil test off without looking at its
// earlier state, so the end of an inner clip would end the outer one as well.
StencilClip::StencilClip(double X1, double Y1, double X2, double Y2)
{
    Rend* R = Renderer();
    // What was batched before is drawn without the clip.
    if (R)
        R->flushFrame();
    glEnable(GL_STENCIL_TEST);
    if (R)
        R->DefineStencil(float(X1), float(Y1), float(X2), float(Y2));
}

StencilClip::~StencilClip()
{
    Rend* R = Renderer();
    // The clipped shapes may still be queued; they have to be drawn while the test is on.
    if (R)
        R->flushFrame();
    glDisable(GL_STENCIL_TEST);
    // The switch was made with a direct GL call, so the renderer's cached idea of the state can no
    // longer be relied on.
    if (R)
        R->invalidateGLStateCache();
}

ScissorOn::ScissorOn()
{
    // The earlier state decides for both ends of the scope: if the test was on, constructor and
    // destructor both do nothing, which lets these objects nest.
    bWasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (bWasOn)
        return;
    if (Rend* R = Renderer())
        R->flushFrame();
    glEnable(GL_SCISSOR_TEST);
}

ScissorOn::~ScissorOn()
{
    if (bWasOn)
        return;
    Rend* R = Renderer();
    // Draws what was queued during the scope while the scissor still applies.
    if (R)
        R->flushFrame();
    glDisable(GL_SCISSOR_TEST);
    if (R)
        R->invalidateGLStateCache();
}

DepthTestOff::DepthTestOff()
{
    // With the test already off there is no flush and no switch, so a nested instance costs one
    // query and leaves the restoring to the outer one.
    bWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (!bWasOn)
        return;
    Rend* R = Renderer();
    if (R)
        R->flushFrame();
    glDisable(GL_DEPTH_TEST);
    if (R)
        R->invalidateGLStateCache();
}

DepthTestOff::~DepthTestOff()
{
    if (!bWasOn)
        return;
    Rend* R = Renderer();
    // Shapes queued during the scope must be drawn before the depth test returns.
    if (R)
        R->flushFrame();
    glEnable(GL_DEPTH_TEST);
    if (R)
        R->invalidateGLStateCache();
}

TooltipRect PlaceTooltip(double CentreX, double AnchorTop, double AnchorBottom, double BoxW, double BoxH, double Gap,
                         double Left, double Top, double Right, double Bottom)
{
    TooltipRect Box;
    // Tries above the anchor first. With AnchorTop 0.8, Gap 0.05, BoxH 0.2 and Top 1, the box
    // would end at 1.05, so it moves below: AnchorBottom 0.6 puts its top at 0.55 and its bottom
    // at 0.35.
    double BoxTop = AnchorTop + Gap + BoxH;
    if (BoxTop > Top)
        BoxTop = AnchorBottom - Gap;
    // std::clamp needs its low bound no greater than its high one. When the box is wider than the
    // area, Right - BoxW falls below Left; the max then makes both bounds Left. The min in the
    // next line does the same for the top edge.
    Box.X1 = std::clamp(CentreX - 0.5 * BoxW, Left, std::max(Left, Right - BoxW));
    Box.Y1 = std::clamp(BoxTop, std::min(Top, Bottom + BoxH), Top);
    Box.X2 = Box.X1 + BoxW;
    Box.Y2 = Box.Y1 - BoxH;
    return Box;
}

void DrawTooltip(const std::string& Text, double CentreX, double AnchorTop, double AnchorBottom, double Left,
                 double Top, double Right, double Bottom, int Px, const GLColor& Back, const GLColor& Border,
                 const GLColor& TextColour)
{
    TTF* Font = GLWidgetDraw::Text();
    if (!Font)
        return;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // Coordinates span 2 units across the screen, hence the factor 2 over W. Ten cells of 8 px
    // plus 16 px padding are 96 px, which is 0.1 on a screen 1920 px wide.
    const double BoxW = 2.0 * (double(Text.size()) * CellWidth(Font, Px) + 16.0) / W;
    const double BoxH = 2.0 * (CellHeight(Font, Px) + 12.0) / H;
    const TooltipRect Box = PlaceTooltip(CentreX, AnchorTop, AnchorBottom, BoxW, BoxH, 20.0 / H, Left, Top, Right,
                                         Bottom);
    // Lives to the end of the function, so it covers the box, the outline and the text.
    const DepthTestOff NoDepth;
    DrawRect(Box.X1, Box.Y1, Box.X2, Box.Y2, Back);
    DrawLineRect(Box.X1, Box.Y1, Box.X2, Box.Y2, Border, 2.0);
    Font->Text3DL(Text.c_str(), float(Box.X1 + 16.0 / W), float(0.5 * (Box.Y1 + Box.Y2)), 0.1f, Px, TextColour);
}

TTF* Text()
{
    Rend* R = Renderer();
    return R ? R->pTTF : nullptr;
}

int CellWidth(TTF* Font, int Px)
{
    // The floor of 1 lets callers divide by the result, even without a font.
    return Font ? std::max(1, Font->GetCellWidth(Px)) : 1;
}

int CellHeight(TTF* Font, int Px)
{
    return Font ? std::max(1, Font->GetCellHeight(Px)) : 1;
}

GLColor WithAlpha(const GLColor& C, float Alpha)
{
    return GLColor(C.R, C.G, C.B, Alpha);
}

GLColor Brighten(const GLColor& C, float Amount)
{
    return GLColor(Clamp01(C.R + Amount), Clamp01(C.G + Amount), Clamp01(C.B + Amount), C.Alpha);
}

GLColor Darken(const GLColor& C, float Amount, float Factor)
{
    return GLColor(Clamp01(C.R - Amount), Clamp01(C.G - Amount), Clamp01(C.B - Amount), Clamp01(C.Alpha * Factor));
}

void CopyRGB(GLColor* To, float R, float G, float B)
{
    if (!To)
        return;
    To->R = R;
    To->G = G;
    To->B = B;
}

void CopyColour(GLColor* To, const GLColor& From)
{
    if (To)
        *To = From;
}

bool AdvanceCaretBlink(bool& bVisible, std::uint64_t& LastToggleMs, std::uint64_t IntervalMs, std::uint64_t NowMs)
{
    // A late call flips once, however many intervals went by: with an interval of 500 and a last
    // toggle at 1000, a call at 2600 flips once and counts on from 2600.
    if (NowMs - LastToggleMs >= IntervalMs) {
        bVisible = !bVisible;
        LastToggleMs = NowMs;
    }
    if (Rend* R = p ? p->pRend : nullptr) {
        const std::uint64_t Edge = LastToggleMs + IntervalMs;
        // The times are unsigned, so the comparison keeps the difference from wrapping; an
        // IntervalMs of 0 gives a wait of 0.
        const auto Left = std::chrono::milliseconds(Edge > NowMs ? Edge - NowMs : 0);
        R->invalidateFullFrameAt(Rend::Clock::now() + Left, RenderDamageReason::Cursor);
    }
    return bVisible;
}

bool ClockCaretShown(std::uint64_t NowMs, std::uint64_t PhaseMs)
{
    // Keeps the remainder and the division below from dividing by zero.
    PhaseMs = std::max<std::uint64_t>(PhaseMs, 1);
    // At 1230 ms with a phase of 500, 230 ms have passed and the frame is asked for in 270; 1230 /
    // 500 is 2, even, so the caret shows. Exactly on an edge the wait is a whole phase, never 0.
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateFullFrameAt(Rend::Clock::now() + std::chrono::milliseconds(PhaseMs - NowMs % PhaseMs),
                                 RenderDamageReason::Cursor);
    return (NowMs / PhaseMs) % 2 == 0;
}

} // namespace GLWidgetDraw
