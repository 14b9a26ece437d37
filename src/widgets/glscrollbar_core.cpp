/*
 * Draws a bar with a movable thumb and turns pointer input into a position from 0 to 1, for either
 * axis. Render stores the rectangle, and MouseProcessing later tests the pointer against geometry
 * derived from it, so input follows the last rendered place. Both obtain the thumb from
 * GetThumbBounds, which keeps picture and hit area in step. The axis flag selects the differing
 * branches, while DragOffset and the drag hooks reach the state and signals of the derived class.
 */
#include "widgets/glscrollbar_core.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

using namespace GLValueControl;

GLScrollBarCore::GLScrollBarCore(bool bVertical, unsigned long ChildWindowID)
    : GLChildWindow(ChildWindowID), bVerticalBar(bVertical)
{
}

GLScrollBarCore::~GLScrollBarCore() = default;

bool GLScrollBarCore::Init()
{
    GLChildWindow::Init();
    pTrackColor = new GLColor(0.25f, 0.25f, 0.25f, 1.0f);
    pThumbColor = new GLColor(0.2f, 0.7f, 0.95f, 1.0f);
    pThumbColorHover = new GLColor(0.35f, 0.8f, 1.0f, 1.0f);
    pBorderColor = new GLColor(0.5f, 0.5f, 0.5f, 1.0f);
    pBorderColorFocussed = new GLColor(GLTheme::FocusBorderColor());
    ClampValue();
    return true;
}

void GLScrollBarCore::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pTrackColor, &pThumbColor, &pThumbColorHover, &pBorderColor, &pBorderColorFocussed}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLScrollBarCore::ClampValue()
{
    // std::clamp would pass a NaN through, hence the test before it. An infinite value also
    // becomes 0, not the nearer end.
    Value = std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
    PageStep = ClampOr(PageStep, 0.0, 1.0, 0.0);
    ThumbRatio = ClampOr(ThumbRatio, 0.02, 1.0, 0.02);
}

void GLScrollBarCore::GetInnerTrack(double& X1, double& YTop, double& X2, double& YBottom) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double PadX = 6.0 / W, PadY = (bVerticalBar ? 6.0 : 1.0) / H;
    X1 = LX1 + PadX;
    X2 = LX2 - PadX;
    // A bar 5 pixels wide with 3 pixels of padding on each side would have a width of -1, so this
    // axis falls back to the full rectangle. The other axis is decided separately.
    if (!(X2 > X1)) {
        X1 = LX1;
        X2 = LX2;
    }
    YTop = LY1 - PadY;
    YBottom = LY2 + PadY;
    if (!(YTop > YBottom)) {
        YTop = LY1;
        YBottom = LY2;
    }
}

void GLScrollBarCore::GetThumbBounds(double& TX1, double& TY1, double& TX2, double& TY2) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    GetInnerTrack(X1, YTop, X2, YBottom);
    // Limited again locally, because this const method can run after the owner wrote Value
    // directly and before ClampValue has seen it.
    const double T = std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
    if (bVerticalBar) {
        const double Length = YTop - YBottom;
        // 18 / H is 9 pixels in NDC. On a track of 200 pixels a ratio of 0.2 gives 40, a ratio of
        // 0.02 would give 4 and is raised to 9, and a track of 6 pixels limits the thumb to 6.
        const double Thumb = std::min(Length, std::max(18.0 / H, ThumbRatio * Length));
        TY2 = YBottom + (Length - Thumb) * T;
        TY1 = TY2 + Thumb;
        TX1 = X1;
        TX2 = X2;
        if (TX1 > TX2)
            std::swap(TX1, TX2);
    } else {
        const double Length = X2 - X1;
        const double Thumb = std::min(Length, std::max(18.0 / W, ThumbRatio * Length));
        TX1 = X1 + (Length - Thumb) * T;
        TX2 = TX1 + Thumb;
        TY1 = YTop;
        TY2 = YBottom;
    }
    // Callers subtract and compare these edges as top above bottom, so the order is restored even
    // for an inverted rectangle.
    if (TY1 < TY2)
        std::swap(TY1, TY2);
}

void GLScrollBarCore::RenderCurrentBounds(double DeltaX, double DeltaY)
{
    Render(LX1, LY1, LX2, LY2, DeltaX, DeltaY);
}

void GLScrollBarCore::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLScrollBarCore::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                             double DeltaY)
{
    // Stored before the early return: passing an empty rectangle thus also stops the bar from
    // taking presses.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    // Corrections made here emit nothing, on either axis.
    ClampValue();
    if (!bVisible || !pTrackColor || !(LX1 < LX2 && LY1 > LY2))
        return;

    // Has to remain a named local declared ahead of the draws, since its lifetime covers them to
    // the end of the method.
    DepthTestOff Depth;
    const double L = LX1 + DeltaX, T = LY1 + DeltaY, R = LX2 + DeltaX, B = LY2 + DeltaY;
    FillRect(L, T, R, B, *pTrackColor);
    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetThumbBounds(TX1, TY1, TX2, TY2);
    TX1 += DeltaX, TX2 += DeltaX, TY1 += DeltaY, TY2 += DeltaY;
    FillRect(TX1, TY1, TX2, TY2, bThumbHover ? *pThumbColorHover : *pThumbColor);
    if (!bVerticalBar)
        Outline(TX1, TY1, TX2, TY2, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 2.0);
    Outline(L, T, R, B, bHasFocus ? *pBorderColorFocussed : *pBorderColor, BorderWidth);
}

void GLScrollBarCore::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // The vertical bar reports a clamp correction as a change, the horizontal one does not.
    double Old = Value;
    ClampValue();
    if (!bVerticalBar)
        Old = Value;
    // Compares with the value from the start of the call, so several writes in one frame lead to
    // at most one SignalValueChanged, carrying the final value.
    const auto ReportChange = [&] {
        if (Moved(Old, Value))
            SignalValueChanged.emit(Value);
    };

    if (!(LX2 > LX1) || !(LY1 > LY2)) {
        // A collapsed bar ends a running drag without a signal and takes no press.
        bDragging = bLeftDown = bThumbHover = false;
        if (bVerticalBar)
            ReportChange();
        return;
    }
    const PointerFrame M = ReadPointer();
    if (!M.bValid) {
        ReportChange();
        return;
    }
    // Claimed on each frame of the drag, before any hit test, because the pointer may be far
    // outside the bar by then.
    if (bDragging)
        MarkConsumed();

    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetThumbBounds(TX1, TY1, TX2, TY2);
    // GetThumbBounds leaves the delta out, so it is added here, as Render does, to test the thumb
    // where it is drawn.
    TX1 += DX, TX2 += DX, TY1 += DY, TY2 += DY;
    double IX1 = 0.0, IY1 = 0.0, IX2 = 0.0, IY2 = 0.0;
    GetInteractiveRect(IX1, IY1, IX2, IY2);
    // Travel space: the bar's rectangle horizontally, the inner track vertically.
    double SpaceStart = IX1, SpaceEnd = IX2;
    if (bVerticalBar) {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
        GetInnerTrack(X1, YTop, X2, YBottom);
        SpaceStart = YBottom + DY;
        SpaceEnd = YTop + DY;
    }
    const double Thumb = bVerticalBar ? TY1 - TY2 : TX2 - TX1;
    const double Pointer = bVerticalBar ? M.Y : M.X;
    const auto PlaceLeadingEdge = [&](double Edge) {
        // The thumb's own length is no part of the travel. With a space from 0 to 1 and a thumb of
        // 0.2, an edge at 0.4 gives 0.4 / 0.8 = 0.5, and an edge at 0.9 is pinned to 0.8 and gives
        // 1. A thumb that fills the space has nowhere to go and yields 0.
        const double Travel = (SpaceEnd - SpaceStart) - Thumb;
        const double Lead = Pin(Edge, SpaceStart, SpaceEnd - Thumb);
        // Exactly 1 at the far end, whatever the rounding of the division says.
        if (Travel > 0.0)
            Value = Lead >= SpaceEnd - Thumb ? 1.0 : (Lead - SpaceStart) / Travel;
        else
            Value = 0.0;
        ClampValue();
    };

    const bool bInsideTrack = Inside(M.X, M.Y, IX1, IY1, IX2, IY2);
    const bool bInsideThumb = Inside(M.X, M.Y, TX1, TY1, TX2, TY2);
    bThumbHover = bInsideThumb;

    // A press a widget above already took (a popup over the bar) is not ours.
    if (M.bPressed && bInsideTrack && !bDragging && !PressConsumed()) {
        MarkConsumed();
        bHasFocus = true;
        if (bInsideThumb) {
            bDragging = true;
            // Remembers where the thumb was gripped, measured from the edge that PlaceLeadingEdge
            // positions, so the thumb does not jump when the drag starts.
            DragOffset() = Pointer - (bVerticalBar ? TY2 : TX1);
            EmitDragStart(Value);
        } else if (bVerticalBar) {
            // One page per press, with no drag started, so holding the button does not repeat it.
            // The direction depends on the side of the thumb's middle; 0.95 plus a step of 0.1 is
            // then clamped to 1.
            Value += M.Y > 0.5 * (TY1 + TY2) ? PageStep : -PageStep;
            ClampValue();
        } else if ((SpaceEnd - SpaceStart) - Thumb > 0.0) {
            PlaceLeadingEdge(M.X - Thumb / 2.0);
            bDragging = true;
            // The edge is computed back from Value because the jump may have been pinned. With a
            // space from 0 to 1 and a thumb of 0.2, a press at 0.05 wants the edge at -0.05 but
            // gets 0; the offset is then 0.05, not half a thumb, and the grip matches what is
            // shown.
            const double Left = SpaceStart + Value * ((SpaceEnd - SpaceStart) - Thumb);
            DragOffset() = M.X - Left;
            EmitDragStart(Value);
        }
    }

    // The frame of the release sees its place too: the last move may have come with it.
    if (bDragging && (M.bDown || M.bReleased))
        PlaceLeadingEdge(Pointer - DragOffset());
    // Comes after the last placement so that the drag's end carries the final position. It is
    // emitted ahead of ReportChange, so listeners get the end of the drag before that frame's
    // value change.
    if (!M.bDown) {
        // The release ends the drag; also one this bar did not see happen.
        if (bDragging)
            EmitDragEnd(Value);
        bDragging = false;
    }
    bLeftDown = M.bDown && (bInsideTrack || bDragging);
    ReportChange();
}
