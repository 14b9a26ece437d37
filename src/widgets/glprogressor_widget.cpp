/*
 * Runs the frame of the animated figures: places the widget in its host, advances a time-driven
 * phase, sets up GL blending and hands the rectangle and phase to the subclass through
 * RenderProgressor. The short Render works out the rectangle and forwards to the long one, which
 * wraps the figure in renderer flushes so that queued geometry and GL state stay in step. The
 * clock pointer and the speed multiplier are shared by the whole process, while the phase and its
 * last tick belong to each widget.
 */
#include "widgets/glprogressor_widget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "ui/glwindow.h"

namespace {

GLProgressorWidget::SteadyTime SteadyNow()
{
    return std::chrono::steady_clock::now();
}

// Not null at any time, because SetPhaseClock turns null into SteadyNow; PhaseClockNow can
// therefore call it unchecked.
GLProgressorWidget::PhaseClock gPhaseClock = SteadyNow;

} // namespace

double GLProgressorWidget::GlobalAnimationSpeedMultiplier = 1.0;

// Widgets keep their last tick when the clock changes, so the next step of one that has already
// ticked is the difference between the two clocks.
void GLProgressorWidget::SetPhaseClock(PhaseClock Clock)
{
    gPhaseClock = Clock ? Clock : SteadyNow;
}

GLProgressorWidget::SteadyTime GLProgressorWidget::PhaseClockNow()
{
    return gPhaseClock();
}

GLProgressorWidget::GLProgressorWidget() = default;

GLProgressorWidget::GLProgressorWidget(unsigned long InChildWindowID) : GLChildWindow(InChildWindowID) {}

// The base runs first, so the values set here are the ones that remain.
bool GLProgressorWidget::Init()
{
    GLChildWindow::Init();
    bResizable = false;
    bDraggable = false;
    bActive = true;
    bVisible = true;
    MinWidthPx = 96.0;
    MinHeightPx = 96.0;
    return true;
}

void GLProgressorWidget::Destroy()
{
    GLChildWindow::Destroy();
}

void GLProgressorWidget::SetTuning(double Speed, double ThicknessPx, double Scale, int Segments,
                                   const GLColor& Primary, const GLColor& Secondary, const GLColor& Accent)
{
    AnimationSpeed = Speed;
    LineThicknessPx = ThicknessPx;
    VisualScale = Scale;
    SegmentCount = Segments;
    PrimaryColor = Primary;
    SecondaryColor = Secondary;
    AccentColor = Accent;
}

// Leaves GL_BLEND itself alone and puts nothing back. A figure may switch factors while drawing,
// since Render enables blending beforehand and restores the saved factors afterwards.
void GLProgressorWidget::SetAdditiveBlend(bool bAdditive)
{
    if (p && p->pRend)
        p->pRend->flushFrame();
    glBlendFunc(GL_SRC_ALPHA, bAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void GLProgressorWidget::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                double DeltaY)
{
    // Kept without the drag offset, and stored even when the call then draws nothing.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;

    // The renderer's batch goes out under its own state before the blend changes below, and
    // its state stays applied so the additive factors hold for the figure's groups.
    Rend* R = p ? p->pRend : nullptr;
    if (R)
        R->flushFrame();
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST);
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    // GL_BLEND_SRC/DST of old GL are the RGB factors of a core context.
    GLint SavedSrc = GL_SRC_ALPHA, SavedDst = GL_ONE_MINUS_SRC_ALPHA;
    glGetIntegerv(GL_BLEND_SRC_RGB, &SavedSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &SavedDst);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (bDepthWasOn)
        glDisable(GL_DEPTH_TEST);
    if (!bBlendWasOn)
        glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    // While the host is being dragged and the caller gave no offset, the preview offset is used.
    // It goes into the rectangle, so the figure gets zero deltas and isn't shifted twice.
    double Dx = DeltaX, Dy = DeltaY;
    if (DeltaX == 0.0 && DeltaY == 0.0 && pParentGLWindow && pParentGLWindow->bMoving)
        GetActiveWindowPreviewDelta(Dx, Dy);
    const double Time = AdvancePhase();
    RenderProgressor(LX1 + Dx, LY1 + Dy, LX2 + Dx, LY2 + Dy, 0.0, 0.0, Time);

    // The figure's groups must go out before the factors are restored, or they would be drawn
    // without additive blending.
    if (R)
        R->flushFrame();
    glBlendFunc(GLenum(SavedSrc), GLenum(SavedDst));
    if (bDepthWasOn) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
    } else if (!bBlendWasOn) {
        glDisable(GL_BLEND);
    }
    if (R) {
        // The GL calls above bypass the renderer, so what it remembers of the state may no longer
        // hold.
        R->invalidateGLStateCache();
        const double Scale = IgnoreGlobalAnimationSpeedMultiplier ? 1.0 : GlobalAnimationSpeedMultiplier;
        if (AnimationSpeed * Scale != 0.0 || AnimatesWithoutPhase())
            R->invalidateRectNDC(float(LX1 + Dx), float(LY1 + Dy), float(LX2 + Dx), float(LY2 + Dy),
                                 RenderDamageReason::Animation);
    }
}

// Host Y1 is the top, so Height is negative. With Y1 0.5, Y2 -0.5, SY1 0.25, SY2 0.75 and a title
// bar of 0.05, YTop is 0.5 - 0.25 - 0.05 = 0.2 and YBottom is -0.25.
bool GLProgressorWidget::PlacementInHost(const GLChildWindow& Widget, double& X1, double& YTop, double& X2,
                                         double& YBottom)
{
    if (!Widget.pParentGLWindow)
        return false;
    const GLWindow& W = *Widget.pParentGLWindow;
    const double Width = W.X2 - W.X1, Height = W.Y2 - W.Y1;
    X1 = W.X1 + Widget.SX1 * Width;
    YTop = W.Y1 + Widget.SY1 * Height - (W.bHasTitleBar ? W.TitleBarHeight : 0.0);
    X2 = W.X1 + Widget.SX2 * Width;
    YBottom = W.Y1 + Widget.SY2 * Height;
    return X1 < X2 && YTop > YBottom;
}

double GLProgressorWidget::PhaseClockStep(bool& bInitialized, SteadyTime& Last)
{
    const SteadyTime Now = PhaseClockNow();
    double Dt = 0.0;
    if (bInitialized)
        Dt = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Now - Last).count()) / 1000000000.0;
    bInitialized = true;
    Last = Now;
    return Dt;
}

void GLProgressorWidget::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (bVisible && PlacementInHost(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

// Runs only for frames that are drawn, so the first step after a hidden spell covers all of it and
// the figure jumps ahead. At speed 1.28 and multiplier 1, one second adds 0.0128.
double GLProgressorWidget::AdvancePhase()
{
    const double Dt = PhaseClockStep(bPhaseClockInitialized, LastPhaseTick);
    const double Scale = IgnoreGlobalAnimationSpeedMultiplier ? 1.0 : GlobalAnimationSpeedMultiplier;
    Phase += Dt * AnimationSpeed * 0.01 * Scale;
    return Phase;
}

// At scale 1 the diameter is 84% of the shorter side: 0.5 by 0.4 gives a radius of 0.168.
double GLProgressorWidget::GetRadius(double X1, double YTop, double X2, double YBottom) const
{
    return std::min(std::fabs(X2 - X1), std::fabs(YTop - YBottom)) * 0.42 * VisualScale;
}

double GLProgressorWidget::GetThickness(double Radius) const
{
    // NDC spans 2 across the width, so 4 px at 1600 px is 0.005.
    const double PxToNdc = p && p->pCoreSDL ? 2.0 / std::max(1.0, double(p->pCoreSDL->Width)) : 2.0;
    const double T = Radius > 0.0 ? LineThicknessPx * PxToNdc : 0.0;
    return std::max(T, 0.0025);
}
