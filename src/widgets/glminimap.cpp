// Sections, in order: [Values], [Pointer], [Drawing]
#include "widgets/glminimap.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;

namespace Value = GLValueControl;

// Screen size in pixels, each at least 1.
void ScreenPx(double& W, double& H)
{
    Draw::ScreenSize(W, H);
}

// A widget that drags takes the pointer for the frame.
void ClaimPointer()
{
    // Without the core object there is no cursor to set and nobody to tell that the pointer is
    // taken, so the drag simply goes on unclaimed.
    if (!p || !p->pTarvik)
        return;
    p->pTarvik->SetChildWindowCursor(Tarvik::CursorMove);
    p->pTarvik->MarkChildWindowProcessed();
}

} // namespace

GLMiniMap::GLMiniMap() = default;

GLMiniMap::GLMiniMap(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLMiniMap::~GLMiniMap()
{
    // Frees the colours even when Destroy was not called; after Destroy the pointers are null and
    // deleting them does nothing.
    DeleteColours();
}

bool GLMiniMap::Init()
{
    GLChildWindow::Init();
    // A repeated Init would otherwise overwrite the owned pointers and leak the earlier colours.
    DeleteColours();
    const GLColor Info = GLTheme::SemanticAccent(GLTheme::ToneInfo);
    pBackgroundColor = new GLColor(0.04f, 0.07f, 0.12f, 1.0f);
    pTrackColor = new GLColor(0.1f, 0.16f, 0.25f, 1.0f);
    pViewportColor = new GLColor(Info.R, Info.G, Info.B, 0.3f);
    pViewportBorderColor = new GLColor(GLTheme::PrimaryTextColor());
    pHandleColor = new GLColor(GLTheme::PrimaryTextColor());
    pHandleHoverColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pFocusColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneDanger));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    ClampState();
    return true;
}

void GLMiniMap::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLMiniMap::DeleteColours()
{
    // The list holds the addresses of the members, so each pointer itself is reset to null. Render
    // relies on that: a null pBackgroundColor tells it that there are no colours to draw with.
    for (GLColor** Colour : {&pBackgroundColor, &pTrackColor, &pViewportColor, &pViewportBorderColor, &pHandleColor,
                             &pHandleHoverColor, &pFocusColor, &pBorderColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Values]
// ----

void GLMiniMap::ClampState()
{
    // Written directly, the members may hold NaN or infinities: a bound that is not finite
    // takes the other (both: the default range), a NaN viewport edge the range's end, a NaN
    // focus the range's start.
    Value::OrderRange(MinValue, MaxValue, 0.0, 100.0);
    // The range has to be in order before anything is clamped against it, so OrderRange comes
    // first.
    ViewStartValue = Value::ClampOr(ViewStartValue, MinValue, MaxValue, MinValue);
    ViewEndValue = Value::ClampOr(ViewEndValue, MinValue, MaxValue, MaxValue);
    if (ViewStartValue > ViewEndValue)
        std::swap(ViewStartValue, ViewEndValue);
    // The viewport covers at least 3% of the range and at least one unit: 3 for a range of 0 to
    // 100, but 1 for 0 to 10, where 3% would be 0.3. A range shorter than one unit is filled
    // completely.
    const double MinSpan = std::max(1.0, (MaxValue - MinValue) * 0.03);
    // Grows to the right first, then to the left.
    if (ViewEndValue - ViewStartValue < MinSpan) {
        // In a range of 0 to 100 a viewport of 99 to 99 first grows to 99 to 100, where the range
        // ends. That is still short of 3, so the start moves back to 97.
        ViewEndValue = std::min(ViewStartValue + MinSpan, MaxValue);
        if (ViewEndValue - ViewStartValue < MinSpan)
            ViewStartValue = std::max(ViewEndValue - MinSpan, MinValue);
    }
    FocusValue = Value::ClampOr(FocusValue, MinValue, MaxValue, MinValue);
}

// The bounds may come in either order. The viewport and the focus are pulled into the new range
// without a signal, so a caller that mirrors them has to read them back.
void GLMiniMap::SetRange(double NewMin, double NewMax)
{
    MinValue = std::min(NewMin, NewMax);
    MaxValue = std::max(NewMin, NewMax);
    ClampState();
}

// The old values are compared with the clamped result, not with the request. With 97 to 100 shown
// in a range of 0 to 100, asking for 98 to 105 ends at 97 to 100 again and emits nothing.
void GLMiniMap::SetViewport(double NewStart, double NewEnd, bool bEmitSignal)
{
    const double OldStart = ViewStartValue, OldEnd = ViewEndValue;
    ViewStartValue = NewStart;
    ViewEndValue = NewEnd;
    ClampState();
    if (bEmitSignal && (Value::Moved(OldStart, ViewStartValue) || Value::Moved(OldEnd, ViewEndValue)))
        SignalViewportChanged.emit(ViewStartValue, ViewEndValue);
}

// Only the focus is clamped here, so the viewport is untouched and MinValue and MaxValue must
// already be in order.
void GLMiniMap::SetFocusValue(double NewValue, bool bEmitSignal)
{
    const double Old = FocusValue;
    // The range as it stands; a NaN value gives its start.
    FocusValue = Value::ClampOr(NewValue, MinValue, MaxValue, MinValue);
    if (bEmitSignal && Value::Moved(Old, FocusValue))
        SignalFocusChanged.emit(FocusValue);
}

double GLMiniMap::Clamp01(double V) const
{
    return Value::Fraction01(V);
}

double GLMiniMap::ValueToT(double V) const
{
    return Value::RangeToFraction(V, MinValue, MaxValue);
}

double GLMiniMap::TToValue(double T) const
{
    return Value::FractionToRange(T, MinValue, MaxValue);
}

// The track is inset by 7 pixels on every side: NDC spans 2 units, so 14 / W is 7 px. LY1 is taken
// as the top edge and LY2 as the bottom. The render deltas are not part of these bounds; Render
// adds them when drawing.
void GLMiniMap::GetTrackBounds(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    OutX1 = LX1 + 14.0 / W;
    OutX2 = LX2 - 14.0 / W;
    OutYTop = LY1 - 14.0 / H;
    OutYBottom = LY2 + 14.0 / H;
}

// The vertical extent is that of the track; only the left and right edges follow the viewport
// values.
void GLMiniMap::GetViewportBounds(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    double TX1 = 0.0, TX2 = 0.0;
    GetTrackBounds(TX1, OutYTop, TX2, OutYBottom);
    OutX1 = TX1 + ValueToT(ViewStartValue) * (TX2 - TX1);
    OutX2 = TX1 + ValueToT(ViewEndValue) * (TX2 - TX1);
}

double GLMiniMap::ValueFromMouse(double MouseX) const
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    GetTrackBounds(X1, Top, X2, Bottom);
    // A pointer beyond the track gives the nearest end of the range, which lets a drag run past
    // the widget. The lower limit on the width avoids dividing by zero or a negative number when
    // the widget is narrower than its two insets.
    return TToValue(Clamp01((MouseX - X1) / std::max(X2 - X1, 1e-9)));
}

double GLMiniMap::GripHalfWidth() const
{
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    // The grip is a little wider than the drawn handle: a HandleWidthPx of 10 is drawn 5 px to
    // each side but caught within 6 px.
    return 0.6 * HandleWidthPx * 2.0 / W;
}

// ----
// [Pointer]
// ----

void GLMiniMap::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    GetViewportBounds(X1, Top, X2, Bottom);
    const double Grip = GripHalfWidth();
    const bool bInside = Bottom <= y && y <= Top;
    // A press on a handle or in the viewport only arms the drag; the next frame moves it.
    if (bInside && std::fabs(x - X1) <= Grip) {
        // The handles are tested before the body because their inner halves lie within the
        // viewport. When the viewport is so narrow that both grips cover the pointer, the left one
        // wins.
        ActiveDrag = DragViewportLeft;
    } else if (bInside && std::fabs(x - X2) <= Grip) {
        ActiveDrag = DragViewportRight;
    } else if (bInside && X1 <= x && x <= X2) {
        ActiveDrag = DragViewportBody;
        DragSpanValue = std::max(0.0, ViewEndValue - ViewStartValue);
        // Remembers where in the viewport it was grabbed, so it doesn't jump to the pointer.
        // Pressing at 30 in a viewport of 20 to 50 stores span 30 and offset 10; moving the
        // pointer to 60 then gives 50 to 80.
        DragOffsetValue = std::min(DragSpanValue, std::max(0.0, ValueFromMouse(x) - ViewStartValue));
    } else {
        // Any other press, the margin around the track included, moves the focus at once and keeps
        // it following the pointer.
        ActiveDrag = DragFocus;
        SetFocusValue(ValueFromMouse(x), true);
    }
}

void GLMiniMap::EventMouseRelease(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseRelease(ButtonID, x, y);
    // Releasing another button leaves the drag running.
    if (ButtonID == 0)
        ActiveDrag = DragNone;
}

void GLMiniMap::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    // A drag may leave the widget, so the highlights stay until it has ended.
    if (ActiveDrag != DragNone)
        return;
    bHoverViewport = bHoverLeftHandle = bHoverRightHandle = bHoverFocus = false;
}

void GLMiniMap::MouseProcessing()
{
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    // The polled button also ends the drag, so it doesn't hang on when no release event reaches
    // the widget. This comes before the switch, so the frame that sees the button up moves
    // nothing.
    if (ActiveDrag != DragNone && !M.pButton[0])
        ActiveDrag = DragNone;

    // The bounds before this frame's drag moves them.
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    GetViewportBounds(X1, Top, X2, Bottom);
    double TX1 = 0.0, TTop = 0.0, TX2 = 0.0, TBottom = 0.0;
    GetTrackBounds(TX1, TTop, TX2, TBottom);
    const double FocusX = TX1 + ValueToT(FocusValue) * (TX2 - TX1);
    const double MX = M.X3D, MY = M.Y3D;

    switch (ActiveDrag) {
    case DragViewportLeft:
        SetViewport(ValueFromMouse(MX), ViewEndValue, true);
        break;
    case DragViewportRight:
        SetViewport(ViewStartValue, ValueFromMouse(MX), true);
        break;
    case DragViewportBody: {
        // Keeps its length and stops at the ends of the range.
        const double Start = std::min(MaxValue - DragSpanValue, std::max(MinValue, ValueFromMouse(MX) - DragOffsetValue));
        // With a range of 0 to 100, span 30 and offset 10, a pointer at 95 asks for a start of 85.
        // The limit of 100 - 30 holds it at 70, so the viewport stops at 70 to 100 instead of
        // being cut short by the clamp.
        SetViewport(Start, Start + DragSpanValue, true);
        break;
    }
    case DragFocus:
        SetFocusValue(ValueFromMouse(MX), true);
        break;
    case DragNone:
        break;
    }
    if (ActiveDrag != DragNone)
        ClaimPointer();

    const double Grip = GripHalfWidth();
    const bool bInside = Bottom <= MY && MY <= Top;
    // Several flags can be set at once, since a grip overlaps the viewport. The focus test below
    // compares x only, so it also holds above and below the track.
    bHoverLeftHandle = std::fabs(MX - X1) <= Grip && bInside;
    bHoverRightHandle = std::fabs(MX - X2) <= Grip && bInside;
    bHoverViewport = X1 <= MX && MX <= X2 && bInside;
    bHoverFocus = std::fabs(MX - FocusX) <= Grip;
}

// ----
// [Drawing]
// ----

void GLMiniMap::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLMiniMap::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY)
{
    // The rectangle is stored even while the widget is hidden. The deltas stay out of it and are
    // added in each draw call, so the pointer code works with the undisplaced position.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible)
        return;
    // Has to run before any bounds are worked out, because the positions below are derived from
    // the range and the viewport.
    ClampState();
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !pBackgroundColor)
        return;
    // A named local lasts until the function returns, so it covers every draw call below; an
    // unnamed temporary would end on this line.
    const Draw::DepthTestOff NoDepth;
    // The renderer's idea of the bound texture goes with the unbinding.
    R->flushFrame();
    // The queued drawing is flushed first, so it still goes out with the texture it was queued
    // for.
    glBindTexture(GL_TEXTURE_2D, 0);
    R->invalidateGLStateCache();

    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    const double DX = DeltaX, DY = DeltaY;
    Draw::DrawRect(LX1 + DX, LY1 + DY, LX2 + DX, LY2 + DY, *pBackgroundColor);

    double TX1 = 0.0, TTop = 0.0, TX2 = 0.0, TBottom = 0.0;
    GetTrackBounds(TX1, TTop, TX2, TBottom);
    const double TW = TX2 - TX1, TH = TTop - TBottom;
    Draw::DrawRect(TX1 + DX, TTop + DY, TX2 + DX, TBottom + DY, *pTrackColor);

    for (const Segment& S : Segments) {
        const double SX1 = TX1 + ValueToT(S.StartValue) * TW, SX2 = TX1 + ValueToT(S.EndValue) * TW;
        // Even a level of 0 leaves a bar 18% of the track high. NaN is caught first because
        // std::clamp would hand it through unchanged.
        const double Level = std::isnan(S.Level) ? 0.18 : std::clamp(S.Level, 0.18, 1.0);
        Draw::DrawRect(SX1 + DX, TBottom + Level * TH + DY, SX2 + DX, TBottom + DY,
                       GLColor(S.Color.R, S.Color.G, S.Color.B, 0.92f));
    }
    for (const Marker& Mk : Markers) {
        const double X = TX1 + ValueToT(Mk.Value) * TW;
        Draw::DrawLine(X + DX, TTop + DY, X + DX, TBottom + DY, Mk.Color, 2.0);
    }

    double VX1 = 0.0, VTop = 0.0, VX2 = 0.0, VBottom = 0.0;
    GetViewportBounds(VX1, VTop, VX2, VBottom);
    // Drawn after the segments and markers with an alpha of 0.3, so they show through it.
    Draw::DrawRect(VX1 + DX, VTop + DY, VX2 + DX, VBottom + DY, *pViewportColor);
    Draw::DrawOutlineLines(VX1 + DX, VTop + DY, VX2 + DX, VBottom + DY, *pViewportBorderColor, 3.0);

    const double Half = 0.5 * HandleWidthPx * 2.0 / W;
    // The handle being dragged stays lit even when the pointer has run ahead of it, for instance
    // at the end of the range.
    const bool bLeftLit = bHoverLeftHandle || ActiveDrag == DragViewportLeft;
    const bool bRightLit = bHoverRightHandle || ActiveDrag == DragViewportRight;
    Draw::DrawRect(VX1 - Half + DX, VTop + DY, VX1 + Half + DX, VBottom + DY,
                   bLeftLit ? *pHandleHoverColor : *pHandleColor);
    Draw::DrawRect(VX2 - Half + DX, VTop + DY, VX2 + Half + DX, VBottom + DY,
                   bRightLit ? *pHandleHoverColor : *pHandleColor);

    const double FX = TX1 + ValueToT(FocusValue) * TW;
    // Drawn after the handles so they can't cover it, and reaching 0.006 NDC past the track at
    // both ends.
    Draw::DrawLine(FX + DX, TTop + 0.006 + DY, FX + DX, TBottom - 0.006 + DY, *pFocusColor, 3.0);

    // The border colour is settled anew every frame, before the outline below reads it; keyboard
    // focus and the pointer count alike.
    GLTheme::ApplyBorderColor(pBorderColor, bHasFocus || bHasMouseOver);
    Draw::DrawOutlineLines(LX1 + DX, LY1 + DY, LX2 + DX, LY2 + DY, *pBorderColor, BorderWidth);
}
