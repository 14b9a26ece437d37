// GLViewportNav: layout, drawing, hover, press and hold-repeat of the navigation buttons.
#include "viewport/glviewportnav.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"

namespace {

// Draws a panel of eleven camera buttons and turns mouse presses on them into navigation steps for
// the target viewport. The button table drives both sides: the inner Render draws from it and
// HitButton searches it, so a changed entry moves picture and click area together. Render stores
// the panel rectangle in LX1, LY1, LX2 and LY2, and MouseProcessing tests the pointer against it,
// so drawing has to come before input. MouseProcessing sets HoverButtonID and ActiveButtonID,
// which the next Render reads to brighten buttons. Device y grows upwards (LY1 is the top) while
// the table's v grows downwards.
enum VnGroup
{
    VnZoom,
    VnReset,
    VnRotate,
    VnPan,
};

struct VnButton
{
    int Action;
    double U1, V1, U2, V2; // fractions of the panel, v from the top
    VnGroup Group;
};

// In drawing order.
constexpr VnButton kVnButtons[11] = {
    {GLViewport::NavZoomIn, 0.04, 0.04, 0.31, 0.20, VnZoom},
    {GLViewport::NavReset, 0.345, 0.04, 0.655, 0.20, VnReset},
    {GLViewport::NavZoomOut, 0.69, 0.04, 0.96, 0.20, VnZoom},
    {GLViewport::NavRotateUp, 0.04, 0.26, 0.96, 0.35, VnRotate},
    {GLViewport::NavRotateLeft, 0.04, 0.37, 0.48, 0.46, VnRotate},
    {GLViewport::NavRotateRight, 0.52, 0.37, 0.96, 0.46, VnRotate},
    {GLViewport::NavRotateDown, 0.04, 0.48, 0.96, 0.57, VnRotate},
    {GLViewport::NavPanUp, 0.04, 0.64, 0.96, 0.73, VnPan},
    {GLViewport::NavPanLeft, 0.04, 0.75, 0.48, 0.84, VnPan},
    {GLViewport::NavPanRight, 0.52, 0.75, 0.96, 0.84, VnPan},
    {GLViewport::NavPanDown, 0.04, 0.86, 0.96, 0.95, VnPan},
};

// VnPan leaves the switch and shares the last return with any value outside the enum, so a colour
// always comes back.
GLColor VnGroupFill(VnGroup Group)
{
    switch (Group) {
    case VnZoom:
        return GLColor(0.42f, 0.28f, 0.70f, 0.92f);
    case VnReset:
        return GLColor(0.36f, 0.36f, 0.40f, 0.92f);
    case VnRotate:
        return GLColor(0.80f, 0.44f, 0.18f, 0.92f);
    case VnPan:
        break;
    }
    return GLColor(0.20f, 0.56f, 0.88f, 0.92f);
}

// Each fill and line is a renderer group of its own.
void VnRect(float X1, float YTop, float X2, float YBottom, const GLColor& Colour)
{
    // When beginFrame refuses, nothing is drawn and endFrame is not called, which keeps the two
    // paired.
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return;
    p->pRend->drawRect(X1, YTop, X2, YBottom, Colour);
    p->pRend->endFrame();
}

void VnLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour, float WidthPx)
{
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return;
    p->pRend->drawLine(float(X1), float(Y1), float(X2), float(Y2), Colour, WidthPx);
    p->pRend->endFrame();
}

// Top, right, bottom, left.
void VnOutline(double X1, double YTop, double X2, double YBottom, const GLColor& Colour, float WidthPx)
{
    VnLine(X1, YTop, X2, YTop, Colour, WidthPx);
    VnLine(X2, YTop, X2, YBottom, Colour, WidthPx);
    VnLine(X2, YBottom, X1, YBottom, Colour, WidthPx);
    VnLine(X1, YBottom, X1, YTop, Colour, WidthPx);
}

// Centre (Cx, Cy) and half extents in device coordinates, y up.
void VnIcon(int Action, double Cx, double Cy, double Hw, double Hh, const GLColor& Colour)
{
    constexpr float W = 2.2f;
    switch (Action) {
    case GLViewport::NavZoomOut:
        VnLine(Cx - Hw, Cy, Cx + Hw, Cy, Colour, W);
        return;
    case GLViewport::NavReset:
        VnLine(Cx - Hw, Cy + Hh, Cx + Hw, Cy - Hh, Colour, W);
        VnLine(Cx - Hw, Cy - Hh, Cx + Hw, Cy + Hh, Colour, W);
        return;
    case GLViewport::NavRotateUp:
    case GLViewport::NavPanUp:
    case GLViewport::NavRotateDown:
    case GLViewport::NavPanDown: {
        // Dir mirrors one arrow for up and down. With Dir = 1 the shaft runs from Cy - Hh to Cy +
        // Hh, and the two barbs go back from the tip to Cy + 0.35 Hh, 0.55 Hw to either side.
        const double Dir = Action == GLViewport::NavRotateUp || Action == GLViewport::NavPanUp ? 1.0 : -1.0;
        const double TipY = Cy + Dir * Hh;
        VnLine(Cx, Cy - Dir * Hh, Cx, TipY, Colour, W);
        VnLine(Cx, TipY, Cx - 0.55 * Hw, TipY - Dir * 0.65 * Hh, Colour, W);
        VnLine(Cx, TipY, Cx + 0.55 * Hw, TipY - Dir * 0.65 * Hh, Colour, W);
        return;
    }
    case GLViewport::NavRotateLeft:
    case GLViewport::NavPanLeft:
    case GLViewport::NavRotateRight:
    case GLViewport::NavPanRight: {
        const double Dir = Action == GLViewport::NavRotateLeft || Action == GLViewport::NavPanLeft ? -1.0 : 1.0;
        const double TipX = Cx + Dir * Hw;
        VnLine(Cx - Dir * Hw, Cy, TipX, Cy, Colour, W);
        VnLine(TipX, Cy, TipX - Dir * 0.65 * Hw, Cy + 0.55 * Hh, Colour, W);
        VnLine(TipX, Cy, TipX - Dir * 0.65 * Hw, Cy - 0.55 * Hh, Colour, W);
        return;
    }
    default: // NavZoomIn and any action without an icon of its own: a plus
        VnLine(Cx - Hw, Cy, Cx + Hw, Cy, Colour, W);
        VnLine(Cx, Cy - Hh, Cx, Cy + Hh, Colour, W);
        return;
    }
}

// Marks the mouse input as used by this panel. MouseProcessing calls it for a press or hold inside
// the panel, gaps included, but with the button up only over a navigation button.
void VnConsume()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

} // namespace

GLViewportNav::GLViewportNav() = default;

GLViewportNav::GLViewportNav(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

bool GLViewportNav::Init()
{
    // Deleting first lets Init run again without leaking the earlier colours; Destroy leaves null
    // pointers, on which delete does nothing.
    delete pColor;
    delete pBackColor;
    delete pBorderColor;
    pColor = new GLColor(0.0f, 0.0f, 0.0f, 0.0f);
    pBackColor = new GLColor(0.04f, 0.06f, 0.11f, 0.72f);
    pBorderColor = new GLColor(0.62f, 0.72f, 0.92f, 1.0f);
    return true;
}

void GLViewportNav::Destroy()
{
    delete pColor;
    delete pBackColor;
    delete pBorderColor;
    pColor = pBackColor = pBorderColor = nullptr;
}

void GLViewportNav::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& Host = *pParentGLWindow;
    // The lower limit of 1 keeps the border divisions below defined when there is no core object
    // or its size is zero.
    const int W = p && p->pCoreSDL ? std::max(1, p->pCoreSDL->Width) : 1;
    const int H = p && p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 1;
    const double Bx = 0.5 * Host.BorderWidth / W, By = 0.5 * Host.BorderWidth / H;
    // SX1 = 0 lands on the host's left edge plus Bx and SX2 = 1 on its right edge minus Bx, so a
    // full-size panel stays inside the frame.
    const double X1 = Host.X1 + Bx + (Host.X2 - Host.X1) * SX1;
    const double X2 = Host.X1 + (Host.X2 - Bx - Host.X1) * SX2;
    const double YTop = Host.bHasTitleBar ? Host.Y1 + (Host.Y2 - Host.Y1) * SY1 - Host.TitleBarHeight
                                          : Host.Y1 - By + (Host.Y2 - Host.Y1) * SY1;
    const double YBottom = Host.Y1 + (Host.Y2 + By - Host.Y1) * SY2;
    if (X2 > X1 && YTop > YBottom)
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLViewportNav::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    if (!bVisible)
        return;
    // Kept without DeltaX and DeltaY, which shift only the drawing; the mouse test uses this
    // unshifted rectangle.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    // Both flags are read before they are changed, so that the end of the call can put them back
    // for whatever draws next.
    const bool bBlendWasOn = glIsEnabled(GL_BLEND), bDepthWasOn = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const float PX1 = float(LX1 + DeltaX), PYT = float(LY1 + DeltaY), PX2 = float(LX2 + DeltaX),
                PYB = float(LY2 + DeltaY);
    if (pBackColor)
        VnRect(PX1, PYT, PX2, PYB, *pBackColor);
    const GLColor Outline(0.92f, 0.95f, 1.0f, 0.95f), Icon(0.92f, 0.95f, 1.0f, 0.98f);
    for (const VnButton& B : kVnButtons) {
        const double BX1 = LX1 + B.U1 * (LX2 - LX1) + DeltaX, BX2 = LX1 + B.U2 * (LX2 - LX1) + DeltaX;
        // LY2 - LY1 is negative, so a growing v moves down. For a panel from -0.2 (top) to -0.8, v
        // 0.04 to 0.20 gives y -0.224 to -0.32.
        const double BYT = LY1 + B.V1 * (LY2 - LY1) + DeltaY, BYB = LY1 + B.V2 * (LY2 - LY1) + DeltaY;
        GLColor Fill = VnGroupFill(B.Group);
        if (B.Action == HoverButtonID || B.Action == ActiveButtonID) {
            // Capped at full intensity: the pan blue of 0.88 would become 1.04 and stays at 1.0,
            // while its red goes from 0.20 to 0.36.
            Fill.R = std::min(1.0f, Fill.R + 0.16f);
            Fill.G = std::min(1.0f, Fill.G + 0.16f);
            Fill.B = std::min(1.0f, Fill.B + 0.16f);
        }
        VnRect(float(BX1), float(BYT), float(BX2), float(BYB), Fill);
        VnOutline(BX1, BYT, BX2, BYB, Outline, 1.6f);
        // Half extents of 0.26 make the icon span 52 % of the button each way, centred.
        VnIcon(B.Action, 0.5 * (BX1 + BX2), 0.5 * (BYT + BYB), 0.26 * (BX2 - BX1), 0.26 * (BYT - BYB), Icon);
    }
    if (pBorderColor)
        VnOutline(PX1, PYT, PX2, PYB, *pBorderColor, float(BorderWidth));

    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
}

int GLViewportNav::HitButton(double U01, double V01, bool* pbInsidePanel) const
{
    const bool bInside = U01 >= 0.0 && U01 <= 1.0 && V01 >= 0.0 && V01 <= 1.0;
    if (pbInsidePanel)
        *pbInsidePanel = bInside;
    if (!bInside)
        return 0;
    // The table's rectangles do not overlap, so the search order does not affect the result. The
    // point (0.5, 0.4) falls between rotate left (up to 0.48) and rotate right (from 0.52) and
    // gives 0, with pbInsidePanel still true.
    for (const VnButton& B : kVnButtons)
        if (U01 >= B.U1 && U01 <= B.U2 && V01 >= B.V1 && V01 <= B.V2)
            return B.Action;
    return 0;
}

void GLViewportNav::ApplyAction(int ButtonID, double StepScale)
{
    if (pTargetViewport)
        pTargetViewport->ApplyNavigationAction(ButtonID, StepScale);
}

void GLViewportNav::MouseProcessing()
{
    // The rectangle test holds input back until a Render has stored a panel with a real area.
    if (!bActive || !bVisible || !pTargetViewport || !(LX2 > LX1 && LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double X = M.X3D, Y = M.Y3D;
    const bool bDown = M.pButton[0], bWasDown = M.pPrevButton[0];
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    auto Release = [this] {
        ActiveButtonID = 0;
        LastRepeatMs = 0;
    };
    // Leaving the panel ends a hold for good: coming back with the button still down finds no
    // active button and no new press, so nothing repeats until the next click.
    if (X < LX1 || X > LX2 || Y < LY2 || Y > LY1) {
        HoverButtonID = 0;
        Release();
        return;
    }
    bHasMouseOver = true;
    const double U = std::clamp((X - LX1) / std::max(LX2 - LX1, 1e-9), 0.0, 1.0);
    // Flips y into v from the top: with LY1 = -0.2 and LY2 = -0.8, Y = -0.26 gives 0.1, in the
    // zoom row. The clamp keeps rounding from pushing an edge point outside the panel.
    const double V = std::clamp((LY1 - Y) / std::max(LY1 - LY2, 1e-9), 0.0, 1.0);
    HoverButtonID = HitButton(U, V);
    // Only the change from up to down counts as a press; it applies one whole step at once and
    // arms the repeat.
    if (bDown && !bWasDown) {
        if (HoverButtonID > 0) {
            ApplyAction(HoverButtonID, 1.0);
            ActiveButtonID = HoverButtonID;
            LastRepeatMs = Now;
            HoldStartAtMs = Now + std::uint64_t(std::llround(std::max(HoldStartDelayMs, 1.0)));
        } else {
            Release();
        }
        VnConsume();
    } else if (bDown) {
        // Zero here means the press began elsewhere or in a gap, or the hold has already ended;
        // dragging onto a button does not start it.
        if (ActiveButtonID != 0) {
            if (HoverButtonID != ActiveButtonID) {
                Release();
            } else if (Now >= HoldStartAtMs) {
                // The first repeat counts from the end of the delay, later ones from the last
                // step. Pressed at 1000 with a 90 ms delay, a frame at 1100 covers 10 ms from
                // 1090, and one at 1116 covers 16 ms.
                const std::uint64_t Start = std::max(HoldStartAtMs, LastRepeatMs);
                if (Now > Start) {
                    const double Dt = double(Now - Start) / 1000.0;
                    // With HoldDefaultStepsPerSec at 12 the rate equals the target's
                    // NavHoldStepsPerSec: 24 steps per second over 16 ms gives 0.384 of a step.
                    // Scaling by elapsed time keeps the speed independent of the frame rate.
                    ApplyAction(ActiveButtonID, std::max(pTargetViewport->NavHoldStepsPerSec, 1.0) / 12.0 *
                                                    std::max(HoldDefaultStepsPerSec, 1.0) * Dt);
                    LastRepeatMs = Now;
                }
            }
        }
        VnConsume();
    } else {
        if (ActiveButtonID != 0 || bWasDown)
            Release();
        if (HoverButtonID > 0)
            VnConsume();
    }
}

void GLViewportNav::EventMouseOut()
{
    bHasMouseOver = false;
    // With no active button the old HoldStartAtMs is not consulted, and the next press on a button
    // sets it anew.
    HoverButtonID = ActiveButtonID = 0;
    LastRepeatMs = 0;
}
