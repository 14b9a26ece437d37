// Sections, in order: [Values], [Drawing], [Pointer and state]
#include "widgets/glrangeslider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

using namespace GLValueControl;

GLRangeSlider::GLRangeSlider() = default;

GLRangeSlider::GLRangeSlider(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLRangeSlider::~GLRangeSlider() = default;

bool GLRangeSlider::Init()
{
    // The base is set up before this class adds its colours. Render takes a null pTrackColor to
    // mean that there is nothing to draw with.
    GLChildWindow::Init();
    pTrackColor = new GLColor(0.12f, 0.15f, 0.22f, 1.0f);
    pSelectionColor = new GLColor(0.22f, 0.66f, 0.92f, 1.0f);
    pThumbColor = new GLColor(0.92f, 0.94f, 1.0f, 1.0f);
    pThumbHoverColor = new GLColor(1.0f, 0.86f, 0.24f, 1.0f);
    pBorderColor = new GLColor(0.68f, 0.76f, 0.92f, 1.0f);
    pBorderColorFocussed = new GLColor(GLTheme::FocusBorderColor());
    ClampValues();
    return true;
}

void GLRangeSlider::Destroy()
{
    GLChildWindow::Destroy();
    // Walks the addresses of the pointers, not their values, so each field itself becomes null and
    // a repeated call deletes nothing twice.
    for (GLColor** Colour :
         {&pTrackColor, &pSelectionColor, &pThumbColor, &pThumbHoverColor, &pBorderColor, &pBorderColorFocussed}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Values]
// ----

void GLRangeSlider::SetRange(double MinV, double MaxV)
{
    // Put in order by the clamp, which also settles ends that are not numbers.
    MinValue = MinV;
    MaxValue = MaxV;
    // LowValue and HighValue are pulled into the new range here as well, without a signal.
    ClampValues();
}

void GLRangeSlider::SetValues(double LowV, double HighV, bool bEmitSignal)
{
    // Compared with the values after clamping, so a request that is clamped back to the old state
    // stays silent: with HighValue already at a MaxValue of 1, asking for 1.4 gives 1 again and no
    // signal.
    const double OldLow = LowValue, OldHigh = HighValue;
    LowValue = LowV;
    HighValue = HighV;
    ClampValues();
    if (bEmitSignal && (Moved(OldLow, LowValue) || Moved(OldHigh, HighValue)))
        SignalRangeChanged.emit(LowValue, HighValue);
}

void GLRangeSlider::ClampValues()
{
    // The range must be settled first, because snapping counts from MinValue and clamping uses
    // both ends.
    OrderRange(MinValue, MaxValue, 0.0, 1.0);
    // Written as a negation so that a NaN width also becomes 10.
    if (!(ThumbWidthPx >= 10.0))
        ThumbWidthPx = 10.0;
    if (LowValue > HighValue)
        std::swap(LowValue, HighValue);
    // Clamping follows snapping because the grid need not meet MaxValue: for 0 to 1 in steps of
    // 0.3 the grid points around the end are 0.9 and 1.2, and a snap past the end has to come back
    // to 1.
    LowValue = ClampOr(SnapValue(LowValue), MinValue, MaxValue, MinValue);
    HighValue = ClampOr(SnapValue(HighValue), MinValue, MaxValue, MaxValue);
    // Checked again because both values were just rewritten, and callers rely on LowValue <=
    // HighValue from here on.
    if (LowValue > HighValue)
        std::swap(LowValue, HighValue);
}

double GLRangeSlider::Clamp01(double Value) const
{
    return GLValueControl::Fraction01(Value);
}

double GLRangeSlider::ValueToT(double Value) const
{
    return GLValueControl::RangeToFraction(Value, MinValue, MaxValue);
}

double GLRangeSlider::TToValue(double T) const
{
    return GLValueControl::FractionToRange(T, MinValue, MaxValue);
}

double GLRangeSlider::SnapValue(double Value) const
{
    // The grid starts at MinValue, not at zero: a minimum of 5 and a step of 10 give 5, 15, 25.
    return SnapToStep(Value, MinValue, Step);
}

void GLRangeSlider::ThumbGeometry(double TrackW, double& ThumbW, double& Travel) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // NDC spans 2 units across the screen, so one pixel is 2 / W: 18 pixels on a screen 1800 wide
    // are 0.02. The thumb never grows wider than the track, in which case Travel is 0.
    ThumbW = std::min(ThumbWidthPx * 2.0 / W, TrackW);
    Travel = std::max(TrackW - ThumbW, 0.0);
}

double GLRangeSlider::ValueFromMouse(double MouseX) const
{
    double TX1 = 0.0, TY1 = 0.0, TX2 = 0.0, TY2 = 0.0;
    GetTrackBounds(TX1, TY1, TX2, TY2);
    const double TrackW = std::max(TX2 - TX1, 1e-9);
    double ThumbW = 0.0, Travel = 0.0;
    ThumbGeometry(TrackW, ThumbW, Travel);
    // Inverse of GetThumbBounds: half a thumb is taken off so that the pointer marks the thumb's
    // centre. With a track from 0 to 1 and a thumb of 0.1, x = 0.5 gives (0.5 - 0.05) / 0.9 = 0.5.
    // The floor of 1e-9 prevents a division by zero when the thumb fills the track.
    const double T = Clamp01((MouseX - TX1 - ThumbW / 2.0) / std::max(TrackW - ThumbW, 1e-9));
    // Snapped but not clamped again, so a snap may lie past an end; SetValues corrects that when
    // the value is stored.
    return SnapValue(TToValue(T));
}

void GLRangeSlider::GetTrackBounds(double& TX1, double& TY1, double& TX2, double& TY2) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // On a very narrow slider the insets can cross and leave TX2 below TX1; both users of this
    // method therefore floor the width at 1e-9 themselves.
    TX1 = LX1 + 8.0 / W;
    TX2 = LX2 - 8.0 / W;
    TY1 = LY1 - 6.0 / H;
    TY2 = LY2 + 6.0 / H;
}

void GLRangeSlider::GetThumbBounds(bool bHighThumb, double& TX1, double& TY1, double& TX2, double& TY2) const
{
    double X1 = 0.0, X2 = 0.0;
    GetTrackBounds(X1, TY1, X2, TY2);
    double ThumbW = 0.0, Travel = 0.0;
    ThumbGeometry(std::max(X2 - X1, 1e-9), ThumbW, Travel);
    // The fraction scales Travel, not the track width, so at 1 the thumb's right edge meets the
    // track's end. For a track of 1.0 and a thumb of 0.1, fraction 0.5 puts the thumb at 0.45 to
    // 0.55. Equal values give identical rectangles.
    TX1 = X1 + ValueToT(bHighThumb ? HighValue : LowValue) * Travel;
    TX2 = TX1 + ThumbW;
}

// ----
// [Drawing]
// ----

void GLRangeSlider::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLRangeSlider::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    // Stored without the delta and before any early return, since the bounds methods and
    // MouseProcessing work from this rectangle, even when nothing is drawn.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !pTrackColor)
        return;
    // The fields are public and may have been written directly since the last frame, so the
    // invariants are restored before geometry is derived from them.
    ClampValues();
    if (!(LX2 > LX1) || !(LY1 > LY2))
        return;

    FillRect(LX1 + DeltaX, LY1 + DeltaY, LX2 + DeltaX, LY2 + DeltaY, *pTrackColor);
    double L[4], H[4];
    GetThumbBounds(false, L[0], L[1], L[2], L[3]);
    GetThumbBounds(true, H[0], H[1], H[2], H[3]);
    // Runs from the low thumb's left edge to the high thumb's right edge, and is painted before
    // the thumbs so that they stay on top.
    FillRect(L[0] + DeltaX, L[1] + DeltaY, H[2] + DeltaX, L[3] + DeltaY, *pSelectionColor);
    const GLColor Grip(0.1f, 0.12f, 0.18f, 1.0f);
    const auto Thumb = [&](const double* B, bool bHot) {
        FillRect(B[0] + DeltaX, B[1] + DeltaY, B[2] + DeltaX, B[3] + DeltaY, bHot ? *pThumbHoverColor : *pThumbColor);
        const double CX = 0.5 * (B[0] + B[2]) + DeltaX;
        Line(CX, B[1] - 0.002 + DeltaY, CX, B[3] + 0.002 + DeltaY, Grip, 1.0);
    };
    // The drag test keeps a thumb highlighted when the pointer has run ahead of it, for instance
    // past the end of the track.
    Thumb(L, bHoverLowThumb || ActiveDrag == DragLowThumb);
    Thumb(H, bHoverHighThumb || ActiveDrag == DragHighThumb);
    Outline(LX1 + DeltaX, LY1 + DeltaY, LX2 + DeltaX, LY2 + DeltaY, bHasFocus ? *pBorderColorFocussed : *pBorderColor,
            BorderWidth);
}

// ----
// [Pointer and state]
// ----

void GLRangeSlider::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    bHoverLowThumb = bHoverHighThumb = bHoverBody = false;
}

void GLRangeSlider::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // Without an area there is no usable thumb geometry, so a running drag is dropped instead of
    // resuming with old offsets once the slider has a size again.
    if (!(LX2 > LX1) || !(LY1 > LY2)) {
        bHoverLowThumb = bHoverHighThumb = bHoverBody = false;
        ActiveDrag = DragNone;
        return;
    }
    const PointerFrame M = ReadPointer();
    // Hover flags and a running drag stay as they were when there is no valid pointer reading.
    if (!M.bValid)
        return;

    double Lo[4], Hi[4];
    GetThumbBounds(false, Lo[0], Lo[1], Lo[2], Lo[3]);
    GetThumbBounds(true, Hi[0], Hi[1], Hi[2], Hi[3]);
    bHoverLowThumb = Inside(M.X, M.Y, Lo[0], Lo[1], Lo[2], Lo[3]);
    bHoverHighThumb = Inside(M.X, M.Y, Hi[0], Hi[1], Hi[2], Hi[3]);
    bHoverBody = Inside(M.X, M.Y, Lo[2], Lo[1], Hi[0], Lo[3]);

    // A press a widget above already took (a popup over the slider) is not ours.
    if (M.bPressed && !PressConsumed()) {
        bool bTaken = true;
        // The order decides overlaps: where both thumbs lie under the pointer, the low one takes
        // the press.
        if (bHoverLowThumb) {
            ActiveDrag = DragLowThumb;
            // Keeps the thumb from jumping to the pointer. If LowValue is 0.25 and the pointer
            // reads 0.27, the offset is 0.02, and moving to 0.40 later sets 0.38.
            DragMouseOffset = ValueFromMouse(M.X) - LowValue;
        } else if (bHoverHighThumb) {
            ActiveDrag = DragHighThumb;
            DragMouseOffset = ValueFromMouse(M.X) - HighValue;
        } else if (bHoverBody) {
            ActiveDrag = DragBody;
            // Fixed for the whole drag, so that clamping at an end of the range cannot shrink the
            // band bit by bit.
            DragSpan = HighValue - LowValue;
            DragMouseOffset = ValueFromMouse(M.X) - LowValue;
        } else if (ContainsPoint(M.X, M.Y)) {
            // The nearer thumb jumps; a tie moves the low one.
            const double V = ValueFromMouse(M.X);
            // With 0.25 and 0.75 selected, a press at 0.4 is 0.15 from the low value and 0.35 from
            // the high one, so the low one moves. ActiveDrag stays DragNone, so holding the button
            // after such a jump does not drag.
            if (std::fabs(V - HighValue) >= std::fabs(V - LowValue))
                SetValues(V, HighValue, true);
            else
                SetValues(LowValue, V, true);
        } else {
            bTaken = false;
        }
        if (bTaken)
            MarkConsumed();
    }

    if (ActiveDrag != DragNone && M.bDown) {
        const double V = ValueFromMouse(M.X) - DragMouseOffset;
        if (ActiveDrag == DragLowThumb) {
            // Stops at the other thumb. Without the limit ClampValues would swap the crossed
            // values, and the low thumb would push the high one along.
            SetValues(std::min(HighValue, V), HighValue, true);
        } else if (ActiveDrag == DragHighThumb) {
            SetValues(LowValue, std::max(LowValue, V), true);
        } else {
            // Limits the band as a whole: with a range of 0 to 1 and a span of 0.5, a wanted low
            // of 0.7 becomes 0.5, giving 0.5 to 1.0 rather than a band cut off at the end.
            const double Low = std::min(MaxValue - DragSpan, std::max(MinValue, V));
            SetValues(Low, Low + DragSpan, true);
        }
    }
    // The release ends the drag; so does a release this slider did not see.
    if (!M.bDown)
        ActiveDrag = DragNone;
}

void GLRangeSlider::SerializeExtraState(json& j) const
{
    j["low_value"] = LowValue;
    j["high_value"] = HighValue;
}

void GLRangeSlider::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        // A missing key, a value that is not a number or a non-finite one leaves the current value
        // in place, so partial state can be applied.
        const auto Take = [&j](const char* Key, double& Into) {
            const auto It = j.find(Key);
            if (It == j.end() || !It->is_number())
                return;
            const double V = It->get<double>();
            if (std::isfinite(V))
                Into = V;
        };
        Take("low_value", LowValue);
        Take("high_value", HighValue);
    }
    // Runs once after both values are in, so their order in the saved state does not matter. The
    // range is not saved, hence the values are fitted to the one in force now.
    ClampValues();
    bHoverLowThumb = bHoverHighThumb = bHoverBody = false;
    // The drag offset and span refer to the replaced values, so a drag cannot go on from here.
    ActiveDrag = DragNone;
}
