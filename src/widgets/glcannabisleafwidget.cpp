/*
 * Draws an animated five-part leaf in a rectangle whose Y axis points up, so the top is the larger
 * Y. Both Render overloads lead to RenderWithPreviewDelta, which flushes the renderer's pending
 * batch, sets depth, texture and blending directly in OpenGL, advances the phase and calls
 * RenderLeaf. That paints backdrop, glow, stem, leaflets and node in this order, since later
 * shapes cover earlier ones. The drawing helpers hold no state: motion comes from the phase passed
 * in as time, shifted by a seed per leaflet.
 */
#include "widgets/glcannabisleafwidget.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "ui/glwindow.h"
#include "widgets/glprogressor_common.h"
#include "widgets/glprogressor_widget.h"

using namespace GLProgressorCommon;

namespace {

struct Leaflet
{
    // AngleDeg is the lean from upright, positive to the left. Length scales 0.54 of the leaf
    // height, Width is the half-width as a share of the leaf width, OffsetY moves the base by a
    // share of the leaf height, and Seed shifts the sine phases so that leaflets do not move in
    // step.
    double AngleDeg, Length, Width, OffsetY, Seed;
};

// Drawn in this order, so the side leaflets overlap the base of the upright one.
constexpr Leaflet kLeaflets[5] = {{0, 1.08, 0.15, 0, 0.1},
                                  {-28, 0.95, 0.138, -0.015, 1.3},
                                  {28, 0.95, 0.138, -0.015, 2.4},
                                  {-55, 0.72, 0.116, -0.04, 3.7},
                                  {55, 0.72, 0.116, -0.04, 4.6}};

// Local X across the leaflet, local Y along it: Angle 0 points straight up.
Point RotatePt(double X, double Y, double Angle, double Cx, double Cy)
{
    // A positive angle turns counter-clockwise: at 90 degrees the local point (0, 1) lands at (-1,
    // 0) from the centre, to the left.
    return {Cx + X * std::cos(Angle) - Y * std::sin(Angle), Cy + X * std::sin(Angle) + Y * std::cos(Angle)};
}

// Blend factors for the groups that follow; the batch goes out first under the old ones.
void SetBlendFunc(GLenum Dst)
{
    if (p && p->pRend)
        p->pRend->flushFrame();
    glBlendFunc(GL_SRC_ALPHA, Dst);
}

// Flushes first for the same reason as SetBlendFunc: queued shapes are drawn with the state in
// force when the batch goes out, not when they were queued.
void SetBlending(bool bOn)
{
    if (p && p->pRend)
        p->pRend->flushFrame();
    bOn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}

// Builds the blade as 72 flat-coloured strips between 73 cross sections from base (t = 0) to tip
// (t = 1). Width is a half-width, applied to each side of a midline that bends with time.
void DrawFilledLeaflet(double Cx, double Cy, double Length, double Width, double AngleRad, double Time, double Seed,
                       const GLColor& BaseColor, const GLColor& MidColor, const GLColor& TipColor)
{
    Rend* R = BeginShape();
    if (!R)
        return;
    // Multiplied by t below, so the gust is zero at the base and strongest at the tip.
    const double Gust = 0.045 * Width * std::sin(0.7 * Time + 2.2 * Seed);
    Point PrevLeft{}, PrevRight{};
    GLColor PrevC;
    for (int i = 0; i <= 72; ++i) {
        const double t = i / 72.0, Inv = 1.0 - t;
        const double CenterBend = 0.035 * Width * std::sin(2.0 * t + 0.35 * Time + 1.7 * Seed) * (0.15 + 0.85 * t);
        const double Wind = Gust * t, MidLine = Length * t;
        const double Profile = std::pow(std::sin(kPi * t), 0.55);
        // Zero at both ends, widest a little below the middle.
        const double WProfile = Profile * std::pow(Inv, 0.18);
        // A square wave for the teeth. 115 radians over the length make about 18 periods, so the
        // sign flips about every two of the 72 steps; clearly fewer steps would lose teeth.
        const double Tooth = std::sin(115.0 * t + 0.8 * Seed) > 0.0 ? 1.0 : -1.0;
        const double Serr = 0.075 * Width * Tooth * WProfile * (0.15 + 0.85 * Inv);
        const double Fine = 0.018 * Width * WProfile * std::sin(47.0 * t + 1.4 * Time + 2.1 * Seed);
        const double HalfW = Width * WProfile;
        // The ripple is added on the left and subtracted on the right, so a tooth on one edge
        // faces a notch on the other and the total width stays 2 * HalfW.
        const double LeftW = std::max(0.0, HalfW + Serr + Fine), RightW = std::max(0.0, HalfW - Serr - Fine);
        const double Centre = CenterBend + Wind;
        const Point Left = RotatePt(Centre - LeftW, MidLine, AngleRad, Cx, Cy);
        const Point Right = RotatePt(Centre + RightW, MidLine, AngleRad, Cx, Cy);
        // The exponent below 1 moves the gradient along early: halfway up, t = 0.5 gives about
        // 0.61.
        GLColor C = Gradient3(BaseColor, MidColor, TipColor, std::pow(t, 0.72));
        // The last 26 percent is pulled further to the tip colour, with a weight from 0 at t =
        // 0.74 to 1 at the tip.
        if (t > 0.74)
            C = MixColor(C, TipColor, (t - 0.74) / 0.26);
        C.Alpha = float(C.Alpha * (0.84 + 0.16 * Inv));
        if (i > 0) {
            // A strip takes a single colour, so it gets the average of its two ends.
            const GLColor Mid((PrevC.R + C.R) / 2.0f, (PrevC.G + C.G) / 2.0f, (PrevC.B + C.B) / 2.0f,
                              (PrevC.Alpha + C.Alpha) / 2.0f);
            // Two triangles of three corners, two coordinates each, make the 12 floats.
            std::vector<float> Points;
            Points.reserve(12);
            for (const Point& Q : {PrevLeft, PrevRight, Right, PrevLeft, Right, Left})
                PushPoint(Points, Q.first, Q.second);
            R->drawTriangles(Points, Mid);
        }
        PrevLeft = Left, PrevRight = Right, PrevC = C;
    }
    R->endFrame();
}

void DrawLeafVein(double Cx, double Cy, double Length, double Width, double AngleRad, double Time, double Seed,
                  const GLColor& Color)
{
    // Spoke angles count from the X axis while leaflet angles count from upright, hence the added
    // quarter turn.
    DrawSpoke(Cx, Cy, AngleRad + kPi / 2.0, 0.0, Length, 0.022 * Width, Color);
    Rend* R = BeginShape();
    if (!R)
        return;
    // Seven pairs of side veins at t = 0.125 to 0.875. They shorten with the narrowing blade, from
    // 0.39 to 0.21 of Width before the ripple, and their ends rise by 0.035 of the length.
    for (int i = 1; i <= 7; ++i) {
        const double t = 0.125 * i;
        const double Along = Length * t;
        const double Len = (0.42 - 0.24 * t) * Width * (1.0 + 0.08 * std::sin(4.0 * t + 0.8 * Time + Seed));
        const double Curl = 0.03 * Width * std::sin(5.0 * t + 0.55 * Time + 1.4 * Seed);
        const Point Start = RotatePt(Curl, Along, AngleRad, Cx, Cy);
        const Point A = RotatePt(Curl - Len, Along + 0.035 * Length, AngleRad, Cx, Cy);
        const Point B = RotatePt(Curl + Len, Along + 0.035 * Length, AngleRad, Cx, Cy);
        R->drawLine(float(Start.first), float(Start.second), float(A.first), float(A.second), Color, 1.0f);
        R->drawLine(float(Start.first), float(Start.second), float(B.first), float(B.second), Color, 1.0f);
    }
    R->endFrame();
}

} // namespace

GLCannabisLeafWidget::GLCannabisLeafWidget() = default;

GLCannabisLeafWidget::GLCannabisLeafWidget(unsigned long InChildWindowID) : GLCannabisLeafWidget()
{
    ChildWindowID = InChildWindowID;
}

bool GLCannabisLeafWidget::Init()
{
    // The base runs first so that the flags and minimum size set below are the ones that stay.
    GLChildWindow::Init();
    bResizable = false;
    bDraggable = false;
    bActive = true;
    bVisible = true;
    MinWidthPx = 240.0;
    MinHeightPx = 240.0;
    return true;
}

void GLCannabisLeafWidget::Destroy()
{
    GLChildWindow::Destroy();
}

void GLCannabisLeafWidget::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    RenderWithPreviewDelta(RX1, RY1, RX2, RY2, DeltaX, DeltaY);
}

void GLCannabisLeafWidget::Render(double DeltaX, double DeltaY)
{
    // Without a rectangle from the caller, the placement in the host is looked up. A hidden widget
    // or a failed lookup draws nothing and leaves the phase alone.
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (bVisible && GLProgressorWidget::PlacementInHost(*this, X1, YTop, X2, YBottom))
        RenderWithPreviewDelta(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

double GLCannabisLeafWidget::AdvancePhase()
{
    // Whole units per second: no hundredths and no global multiplier.
    Phase += GLProgressorWidget::PhaseClockStep(bPhaseClockInitialized, LastPhaseTick) * AnimationSpeed;
    return Phase;
}

void GLCannabisLeafWidget::RenderWithPreviewDelta(double RX1, double RY1, double RX2, double RY2, double DeltaX,
                                                  double DeltaY)
{
    // Stored before the checks and without the drag offset, so the rectangle is current even when
    // nothing is drawn.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    // Written as negated comparisons so that NaN coordinates are rejected along with empty or
    // inverted rectangles.
    if (!bVisible || !(RX1 < RX2) || !(RY2 < RY1))
        return;
    Rend* R = p ? p->pRend : nullptr;
    // Shapes queued earlier must go out before the direct OpenGL changes below, or they would be
    // drawn with this widget's state.
    if (R)
        R->flushFrame();
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST);
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (bDepthWasOn)
        glDisable(GL_DEPTH_TEST);
    if (!bBlendWasOn)
        glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // An explicit offset from the caller wins. The window's preview offset is fetched just when
    // both deltas are zero and the parent is being moved.
    double Dx = DeltaX, Dy = DeltaY;
    if (DeltaX == 0.0 && DeltaY == 0.0 && pParentGLWindow && pParentGLWindow->bMoving)
        GetActiveWindowPreviewDelta(Dx, Dy);
    // The offset is already in the rectangle, so RenderLeaf gets zero deltas. The phase moves on
    // once per drawn frame here.
    RenderLeaf(LX1 + Dx, LY1 + Dy, LX2 + Dx, LY2 + Dy, 0.0, 0.0, AdvancePhase());

    // Sends the leaf out while its own blending and depth settings still hold.
    if (R)
        R->flushFrame();
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
    else if (!bBlendWasOn)
        glDisable(GL_BLEND);
    if (R) {
        // State was changed behind the renderer's back, so what it remembers of it can no longer
        // be relied on.
        R->invalidateGLStateCache();
        if (AnimationSpeed != 0.0)
            R->invalidateRectNDC(float(LX1 + Dx), float(LY1 + Dy), float(LX2 + Dx), float(LY2 + Dy),
                                 RenderDamageReason::Animation);
    }
}

void GLCannabisLeafWidget::RenderLeaf(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                      double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double T = Time;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    // Every size below derives from this unit, taken from the shorter side: a 1.0 by 0.8 rectangle
    // at scale 1.1 gives 0.8 * 0.42 * 1.1, about 0.37, and a leaf height of about 0.85.
    const double LeafW = std::min(std::fabs(X2 - X1), std::fabs(YTop - YBottom)) * 0.42 * VisualScale;
    const double LeafH = 2.3 * LeafW;
    const double Sway = std::sin(0.75 * T) * LeafW * 0.035;
    const double Tilt = std::sin(0.43 * T) * 0.035;

    // The backdrop replaces what is behind; the glow adds; the leaf blends.
    const bool bBlend = glIsEnabled(GL_BLEND);
    if (bBlend) {
        // Turning blending back on flushes, so the backdrop is drawn while blending is still off.
        SetBlending(false);
        DrawRect(X1, YBottom, X2, YTop, BackdropColor);
        SetBlending(true);
        SetBlendFunc(GL_ONE);
    } else {
        DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    }
    DrawCircle(Cx, Cy - 0.12 * LeafH, 0.72 * LeafW, GLColor(0.005f, 0.018f, 0.006f, 0.42f), 36);
    DrawCircle(Cx, Cy + 0.16 * LeafH, 0.46 * LeafW, GLColor(0.035f, 0.15f, 0.04f, 0.22f), 36);
    if (bBlend)
        SetBlendFunc(GL_ONE_MINUS_SRC_ALPHA);

    // The node is where the leaflets meet. The stem runs from 0.58 to 0.30 leaf heights below the
    // centre and so reaches just past the node at 0.33.
    const double NodeX = Cx + 0.3 * Sway, NodeY = Cy - 0.33 * LeafH;
    DrawSpoke(Cx, Cy - 0.58 * LeafH, kPi / 2.0 + 0.2 * Tilt, 0.0, 0.28 * LeafH, 0.03 * LeafW, StemColor);
    DrawSpoke(NodeX, NodeY - 0.04 * LeafH, kPi / 2.0 + 0.1 * Tilt, 0.0, 0.08 * LeafH, 0.018 * LeafW, StemColor);

    const GLColor MidColor = Gradient3(LeafBaseColor, LeafMidColor, LeafHighlightColor, 0.55);
    const GLColor TipColor = MixColor(LeafHighlightColor, GLColor(0.34f, 0.58f, 0.13f, 1.0f), 0.64);
    for (const Leaflet& L : kLeaflets) {
        const double Angle = Tilt + L.AngleDeg * kPi / 180.0;
        const double Length = 0.54 * LeafH * L.Length, Width = LeafW * L.Width;
        // Shifts the base slightly outward in the direction the leaflet leans, so the five do not
        // start at one point.
        const double BaseX = NodeX + std::sin(-Angle) * LeafW * 0.03;
        const double BaseY = NodeY + LeafH * L.OffsetY + std::cos(Angle) * LeafW * 0.02;
        const double LocalAngle = Angle + std::sin(0.42 * T + L.Seed) * LeafW * 0.035 * 0.02;
        // The gradient position swings between 0 and 0.30, so the base shade drifts without
        // leaving the dark end.
        const GLColor BaseColor = Gradient3(LeafBaseColor, LeafMidColor, LeafHighlightColor,
                                            0.15 + 0.15 * std::sin(L.Seed + 0.33 * T));
        DrawFilledLeaflet(BaseX, BaseY, Length, Width, LocalAngle, T, L.Seed, BaseColor, MidColor, TipColor);
        DrawLeafVein(BaseX, BaseY, Length, Width, LocalAngle, T, L.Seed, VeinColor);
        // A second, smaller and translucent set of veins; the shifted seed keeps its ripple out of
        // step with the first.
        DrawLeafVein(BaseX, BaseY, 0.84 * Length, 0.76 * Width, LocalAngle, T, L.Seed + 0.5,
                     GLColor(0.1f, 0.25f, 0.06f, 0.62f));
    }
    // Drawn last to cover the joint of the leaflet bases.
    DrawCircle(NodeX, NodeY + 0.02 * LeafH, 0.1 * LeafW, GLColor(0.24f, 0.48f, 0.1f, 0.7f), 24);
    DrawCircle(NodeX, NodeY + 0.1 * LeafH, 0.17 * LeafW, GLColor(0.08f, 0.24f, 0.07f, 0.26f), 24);
}
