// Sections, in order: [Values], [Drawing], [Pointer]
#include "widgets/glslider.h"

#include <algorithm>
#include <cmath>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

using namespace GLValueControl;

namespace {

// Where an edge pinned between Lo and Hi lies, 0 .. 1; exactly 1 at Hi, whatever the rounding
// of the division says, so that a drag past the end gives the maximum itself.
double EdgeToT(double Edge, double Lo, double Hi, double Travel)
{
    // Both callers pass Hi - Lo as Travel and have checked that it is above zero, so the division
    // has a real divisor.
    return Edge >= Hi ? 1.0 : (Edge - Lo) / Travel;
}

} // namespace

GLSlider::GLSlider() = default;

GLSlider::GLSlider(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLSlider::~GLSlider() = default;

bool GLSlider::Init()
{
    GLChildWindow::Init();
    pTrackColor = new GLColor(0.2f, 0.2f, 0.22f, 1.0f);
    pFillColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneInfo));
    pThumbColor = new GLColor(0.3f, 0.75f, 0.95f, 1.0f);
    pThumbHoverColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pBorderColorFocussed = new GLColor(GLTheme::FocusBorderColor());
    ClampValue();
    return true;
}

void GLSlider::Destroy()
{
    // Nulling each pointer after its delete matters twice: Render takes a null pTrackColor as the
    // sign that there are no colours to draw with, and a second pass over the members only deletes
    // nulls.
    GLChildWindow::Destroy();
    for (GLColor** Colour :
         {&pTrackColor, &pFillColor, &pThumbColor, &pThumbHoverColor, &pBorderColor, &pBorderColorFocussed}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Values]
// ----

void GLSlider::SetRange(double MinV, double MaxV)
{
    // Put in order by the clamp, which also settles ends that are not numbers.
    MinValue = MinV;
    MaxValue = MaxV;
    // Value is clamped to the new range but not snapped again; only SetValue applies Step.
    ClampValue();
}

void GLSlider::SetValue(double NewValue, bool bEmitSignal)
{
    const double Old = Value;
    // The clamp follows the snap and has the last word: with a range of 0 to 10 and Step 4, a grid
    // point of 12 ends up as 10. Old is compared with the final result, so pushing further against
    // an end that is already reached emits nothing.
    Value = SnapToStep(NewValue, MinValue, Step);
    ClampValue();
    if (bEmitSignal && Moved(Old, Value))
        SignalValueChanged.emit(Value);
}

void GLSlider::ClampValue()
{
    // The two ends must be settled first, because Value is clamped against them on the next line.
    OrderRange(MinValue, MaxValue, 0.0, 1.0);
    Value = ClampOr(Value, MinValue, MaxValue, MinValue);
    ThumbRatio = ClampOr(ThumbRatio, 0.02, 1.0, 0.02);
    PageStep = ClampOr(PageStep, 0.0, 1.0, 0.0);
}

// With MinValue 20, MaxValue 60 and Value 30 the result is 10 / 40 = 0.25.
double GLSlider::ValueToT() const
{
    const double Span = MaxValue - MinValue;
    // Written as a negated comparison so that a NaN span is caught together with an empty one;
    // both put the thumb at the start instead of dividing.
    if (!(Span > 1e-12))
        return 0.0;
    const double T = (Value - MinValue) / Span;
    if (!std::isfinite(T) || T < 0.0)
        return 0.0;
    return std::min(T, 1.0);
}

// The inverse of ValueToT: 0.25 on a range of 20 to 60 gives 30. A T that is not finite counts as
// 0 and gives MinValue.
double GLSlider::TToValue(double T) const
{
    if (!std::isfinite(T) || T < 0.0)
        T = 0.0;
    return MinValue + (MaxValue - MinValue) * std::min(T, 1.0);
}

// Coordinates run over 2 units per screen, so 4 / W is two pixels and 16 / W is eight. On an 800
// pixel wide screen, a track from -0.5 to 0.5 is inset to -0.495 .. 0.495; with ThumbRatio 0.1 the
// thumb is 0.099 long, and at T = 0.5 it spans -0.0495 .. 0.0495.
void GLSlider::GetThumbBounds(double& TX1, double& TY1, double& TX2, double& TY2) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double X1 = LX1 + 4.0 / W, X2 = LX2 - 4.0 / W;
    const double YTop = LY1 - 4.0 / H, YBottom = LY2 + 4.0 / H;
    const double T = ValueToT();
    if (Mode == Vertical) {
        const double Span = std::max(YTop - YBottom, 1e-9);
        // The outer min keeps the thumb within the inset track even when eight pixels do not fit,
        // so Span - Length cannot go negative.
        const double Length = std::min(Span, std::max(16.0 / H, ThumbRatio * Span));
        TX1 = X1;
        TX2 = X2;
        // Y grows upwards, so T = 0 rests the thumb on the bottom and T = 1 brings its top edge to
        // YTop.
        TY1 = YBottom + Length + (Span - Length) * T;
        TY2 = TY1 - Length;
        return;
    }
    const double Span = std::max(X2 - X1, 1e-9);
    const double Length = std::min(Span, std::max(16.0 / W, ThumbRatio * Span));
    TX1 = X1 + (Span - Length) * T;
    TX2 = TX1 + Length;
    TY1 = YTop;
    TY2 = YBottom;
}

// ----
// [Drawing]
// ----

void GLSlider::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLSlider::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                      double DeltaY)
{
    // The rectangle is stored before the early return and without the delta. GetThumbBounds and
    // MouseProcessing work from it later, and each user adds the window's offset itself.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    ClampValue();
    if (!bVisible || !pTrackColor || !(LX2 > LX1) || !(LY1 > LY2))
        return;

    DepthTestOff Depth;
    const double L = LX1 + DeltaX, T = LY1 + DeltaY, R = LX2 + DeltaX, B = LY2 + DeltaY;
    FillRect(L, T, R, B, *pTrackColor);
    // The fill covers the value's share of the whole track, while the thumb moves over the inset
    // track less its own length. The two edges therefore differ slightly, and the thumb has to be
    // painted after the fill.
    const double Ratio = ValueToT();
    if (Mode == Vertical)
        FillRect(L, B + (T - B) * Ratio, R, B, *pFillColor);
    else
        FillRect(L, T, L + (R - L) * Ratio, B, *pFillColor);

    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetThumbBounds(TX1, TY1, TX2, TY2);
    TX1 += DeltaX, TX2 += DeltaX, TY1 += DeltaY, TY2 += DeltaY;
    FillRect(TX1, TY1, TX2, TY2, bThumbHover ? *pThumbHoverColor : *pThumbColor);
    Outline(TX1, TY1, TX2, TY2, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 2.0);
    Outline(L, T, R, B, bHasFocus ? *pBorderColorFocussed : *pBorderColor, BorderWidth);
}

// ----
// [Pointer]
// ----

void GLSlider::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    if (!(LX2 > LX1) || !(LY1 > LY2)) {
        // Collapsed: a running drag ends without a signal.
        bLeftDown = bDragging = bThumbHover = false;
        return;
    }
    const PointerFrame M = ReadPointer();
    if (!M.bValid)
        return;

    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    // The bounds come back without the window's drag offset, so it is added before they are
    // compared with the pointer.
    GetThumbBounds(TX1, TY1, TX2, TY2);
    TX1 += DX, TX2 += DX, TY1 += DY, TY2 += DY;
    double IX1 = 0.0, IY1 = 0.0, IX2 = 0.0, IY2 = 0.0;
    GetInteractiveRect(IX1, IY1, IX2, IY2);
    const bool bInsideTrack = Inside(M.X, M.Y, IX1, IY1, IX2, IY2);
    const bool bInsideThumb = Inside(M.X, M.Y, TX1, TY1, TX2, TY2);
    bThumbHover = bInsideThumb;

    // A press a widget above already took (a popup over the slider) is not ours.
    if (M.bPressed && bInsideTrack && !bDragging && !PressConsumed())
        BeginPress(M.X, M.Y, TX1, TY1, TX2, TY2, IY1, IY2, bInsideThumb);

    // The frame of the release sees its place too: the last move may have come with it.
    if (bDragging && (M.bDown || M.bReleased)) {
        // Consumed in every frame of the drag, not just at the press, since the pointer may be
        // over other widgets by now.
        MarkConsumed();
        if (Mode == Vertical) {
            const double Length = TY1 - TY2, Travel = (IY1 - IY2) - Length;
            if (Travel > 0.0) {
                // The pointer plus the grab offset is the thumb's wanted top edge, pinned to where
                // it can go. For a track from -0.5 to 0.5 and a thumb 0.1 long, pointer 0.1 and
                // offset 0.05 give Top 0.15 and T = 0.55 / 0.9, about 0.61.
                const double Top = Pin(M.Y + DragOffset, IY2 + Length, IY1);
                SetValue(TToValue(EdgeToT(Top, IY2 + Length, IY1, Travel)), true);
            }
        } else {
            const double Length = TX2 - TX1, Travel = (IX2 - IX1) - Length;
            if (Travel > 0.0) {
                const double Left = Pin(M.X - DragOffset, IX1, IX2 - Length);
                SetValue(TToValue(EdgeToT(Left, IX1, IX2 - Length, Travel)), true);
            }
        }
    }

    // This comes after the position update, so SignalDragEnd carries the value of the release
    // position.
    if (!M.bDown) {
        // The release ends the drag; also one this slider did not see happen.
        if (bDragging)
            SignalDragEnd.emit(Value);
        bDragging = false;
        bLeftDown = false;
    } else {
        bLeftDown = bInsideTrack || bDragging;
    }
}

void GLSlider::BeginPress(double X, double Y, double TX1, double TY1, double TX2, double TY2, double IY1, double IY2,
                          bool bOnThumb)
{
    GLChildWindow::EventMouseClick(0, X, Y);
    MarkConsumed();
    if (bOnThumb) {
        bDragging = true;
        // Keeps the grabbed spot under the pointer: a press at 0.23 on a thumb starting at 0.20
        // stores 0.03, and moving to 0.50 puts the left edge at 0.47.
        DragOffset = Mode == Vertical ? TY1 - Y : X - TX1;
        SignalDragStart.emit(Value);
        return;
    }
    if (Mode == Vertical && bDirectTrackClick) {
        const double Length = TY1 - TY2, Travel = (IY1 - IY2) - Length;
        if (!(Travel > 0.0))
            return;
        // Centres the thumb on the pointer; the offset of half a length stored below keeps it
        // centred as the drag goes on. SetValue runs before SignalDragStart, so that signal
        // reports the value after the jump.
        const double Top = Pin(Y + Length / 2.0, IY2 + Length, IY1);
        SetValue(TToValue(EdgeToT(Top, IY2 + Length, IY1, Travel)), true);
        DragOffset = Length / 2.0;
        bDragging = true;
        SignalDragStart.emit(Value);
        return;
    }
    // On a vertical slider "before" means below the thumb's centre, towards the minimum. With a
    // range of 0 to 200 and PageStep 0.1, a press moves 50 to 30 or 70, and 190 stops at 200.
    const bool bBefore = Mode == Vertical ? Y < 0.5 * (TY1 + TY2) : X < 0.5 * (TX1 + TX2);
    SetValue(Value + (MaxValue - MinValue) * (bBefore ? -PageStep : PageStep), true);
}
