// Sections, in order: [Values], [Saved state], [Geometry], [Pointer], [Drawing]
#include "video/gltimelinerangeeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

using GLValueControl::Inside;
using GLWidgetDraw::WithAlpha;

namespace {

// Keeps an in value, an out value and a playhead inside a numeric range and lets the pointer edit
// them. Render stores the widget rectangle in LX1, LY1, LX2 and LY2, and the geometry helpers work
// from it, so MouseProcessing tests the pointer against the last stored layout. A press picks one
// ActiveDrag and stores offsets; later polls turn the pointer into a value, limit it and emit a
// signal if it moved. ClampValues is the shared repair step after values are set in bulk.
// Differences up to kSameValue count as no change.
constexpr double kSameValue = 1e-12;

} // namespace

GLTimelineRangeEditor::GLTimelineRangeEditor() = default;

GLTimelineRangeEditor::GLTimelineRangeEditor(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(long(iChildWindowID)))
{
}

GLTimelineRangeEditor::~GLTimelineRangeEditor()
{
    DeleteColours();
}

bool GLTimelineRangeEditor::Init()
{
    GLChildWindow::Init();
    // Frees the set from an earlier Init, so calling Init again does not leak the old colours.
    DeleteColours();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pLaneColor = new GLColor(0.12f, 0.18f, 0.28f, 1.0f);
    pSelectionColor = new GLColor(WithAlpha(GLTheme::SemanticAccent(GLTheme::ToneInfo), 0.92f));
    pHandleColor = new GLColor(GLTheme::PrimaryTextColor());
    pHandleHoverColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pPlayheadColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneDanger));
    pTickColor = new GLColor(0.54f, 0.66f, 0.84f, 0.80f);
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    ClampValues();
    return true;
}

void GLTimelineRangeEditor::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLTimelineRangeEditor::DeleteColours()
{
    for (GLColor** C : {&pBackgroundColor, &pLaneColor, &pSelectionColor, &pHandleColor, &pHandleHoverColor,
                        &pPlayheadColor, &pTickColor, &pBorderColor, &pTextColor}) {
        delete *C;
        *C = nullptr;
    }
}

// ----
// [Values]
// ----

double GLTimelineRangeEditor::Clamp01(double V)
{
    // NaN and both infinities become 0, so a broken ratio lands on the left end instead of
    // spreading into the coordinates.
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

// The grid starts at MinValue, not at 0: with MinValue 5 and Step 10, 18 is 1.3 steps, rounds to 1
// and returns 15. The result can pass the range end, so callers clamp after snapping: from 0 to
// 100 with Step 40, 100 is 2.5 steps and returns 120.
double GLTimelineRangeEditor::SnapValue(double V) const
{
    if (!(Step > 0.0))
        return V;
    // std::round takes halves away from zero.
    return MinValue + std::round((V - MinValue) / Step) * Step;
}

double GLTimelineRangeEditor::ValueToT(double V) const
{
    if (MaxValue - MinValue <= kSameValue)
        return 0.0;
    return Clamp01((V - MinValue) / (MaxValue - MinValue));
}

double GLTimelineRangeEditor::TToValue(double T) const
{
    return MinValue + (MaxValue - MinValue) * Clamp01(T);
}

void GLTimelineRangeEditor::ClampValues()
{
    if (MinValue > MaxValue)
        std::swap(MinValue, MaxValue);
    // MinValue as the first argument of std::max matters: a comparison with NaN is false, so a NaN
    // value becomes MinValue.
    InValue = std::min(MaxValue, std::max(MinValue, SnapValue(InValue)));
    OutValue = std::min(MaxValue, std::max(MinValue, SnapValue(OutValue)));
    if (InValue > OutValue)
        std::swap(InValue, OutValue);
    PlayheadValue = std::min(MaxValue, std::max(MinValue, SnapValue(PlayheadValue)));
    HandleWidthPx = std::max(HandleWidthPx, 10.0);
    TickCount = std::max(TickCount, 2);
}

// Takes the values saved before the edit and compares after clamping, so a request that is limited
// back to the old place stays silent. Both values are sent even if one moved.
void GLTimelineRangeEditor::EmitRangeIfChanged(double OldIn, double OldOut)
{
    if (std::fabs(OldIn - InValue) > kSameValue || std::fabs(OldOut - OutValue) > kSameValue)
        SignalRangeChanged.emit(InValue, OutValue);
}

void GLTimelineRangeEditor::SetRange(double NewMin, double NewMax)
{
    MinValue = std::min(NewMin, NewMax);
    MaxValue = std::max(NewMin, NewMax);
    // Values outside the new range are pulled in for good: with no snapping, 18, 72 and 36 become
    // 40, 60 and 40 for a range of 40 to 60, and widening it again does not bring them back.
    ClampValues();
}

void GLTimelineRangeEditor::SetSelection(double NewIn, double NewOut, bool bEmitSignal)
{
    const double OldIn = InValue, OldOut = OutValue;
    InValue = NewIn;
    OutValue = NewOut;
    ClampValues();
    if (bEmitSignal)
        EmitRangeIfChanged(OldIn, OldOut);
}

void GLTimelineRangeEditor::SetPlayhead(double NewValue, bool bEmitSignal)
{
    const double Old = PlayheadValue;
    PlayheadValue = std::min(MaxValue, std::max(MinValue, SnapValue(NewValue)));
    if (bEmitSignal && std::fabs(PlayheadValue - Old) > kSameValue)
        SignalPlayheadChanged.emit(PlayheadValue);
}

// ----
// [Saved state]
// ----

void GLTimelineRangeEditor::SerializeExtraState(json& j) const
{
    j["in_value"] = InValue;
    j["out_value"] = OutValue;
    j["playhead_value"] = PlayheadValue;
}

void GLTimelineRangeEditor::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        const auto Take = [&j](const char* Key, double& Field) {
            const auto It = j.find(Key);
            if (It != j.end() && It->is_number())
                Field = It->get<double>();
        };
        Take("in_value", InValue);
        Take("out_value", OutValue);
        Take("playhead_value", PlayheadValue);
    }
    ClampValues();
    bHoverInHandle = bHoverOutHandle = bHoverPlayhead = bHoverBody = false;
    // The drag offsets were measured from the values just replaced, so the drag ends here. A
    // button still held does not resume it, because a drag starts only on a new press.
    ActiveDrag = DragNone;
}

// ----
// [Geometry]
// ----

GLTimelineRangeEditor::Box GLTimelineRangeEditor::GetTrackBounds() const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    return {LX1 + 16.0 / W, LY1 - 18.0 / H, LX2 - 16.0 / W, LY2 + 24.0 / H};
}

GLTimelineRangeEditor::Box GLTimelineRangeEditor::GetHandleBounds(bool bOutHandle) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const Box Track = GetTrackBounds();
    const double TrackW = std::max(Track.X2 - Track.X1, 1e-9);
    const double HW = std::min(2.0 * HandleWidthPx / W, TrackW);
    const double Centre = Track.X1 + ValueToT(bOutHandle ? OutValue : InValue) * TrackW;
    // The centre follows the value, but the handle is pushed back inside the track at either end.
    // At MinValue with a width of 0.02, Left would be 0.01 before the track, so it moves to the
    // track start. The width cap above keeps the upper limit from falling below the lower one.
    const double Left = std::min(std::max(Centre - 0.5 * HW, Track.X1), Track.X2 - HW);
    return {Left, Track.YTop + 6.0 / H, Left + HW, Track.YBottom - 6.0 / H};
}

double GLTimelineRangeEditor::ValueFromMouse(double X) const
{
    const Box Track = GetTrackBounds();
    return SnapValue(TToValue(Clamp01((X - Track.X1) / std::max(Track.X2 - Track.X1, 1e-9))));
}

// ----
// [Pointer]
// ----

void GLTimelineRangeEditor::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    if (ActiveDrag == DragNone)
        bHoverInHandle = bHoverOutHandle = bHoverPlayhead = bHoverBody = false;
}

void GLTimelineRangeEditor::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double X = M.X3D, Y = M.Y3D;
    const bool bDown = M.pButton[0], bPressed = bDown && !M.pPrevButton[0];
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);

    const Box Track = GetTrackBounds();
    const Box In = GetHandleBounds(false), Out = GetHandleBounds(true);
    const double TrackW = std::max(Track.X2 - Track.X1, 1e-9);
    const double PlayX = Track.X1 + ValueToT(PlayheadValue) * TrackW;
    const bool bInTrackHeight = Track.YBottom <= Y && Y <= Track.YTop;
    bHoverInHandle = Inside(X, Y, In.X1, In.YTop, In.X2, In.YBottom);
    bHoverOutHandle = Inside(X, Y, Out.X1, Out.YTop, Out.X2, Out.YBottom);
    // The grab zone is at least 0.01 to each side; 8 / W is larger only on screens narrower than
    // 800 pixels.
    bHoverPlayhead = std::fabs(X - PlayX) <= std::max(8.0 / W, 0.01) && bInTrackHeight;
    bHoverBody = In.X2 <= X && X <= Out.X1 && bInTrackHeight;

    if (bPressed) {
        const double Under = ValueFromMouse(X);
        // The order settles overlaps: handles come before the playhead, and the playhead before
        // the band it may stand in.
        if (bHoverInHandle) {
            ActiveDrag = DragInHandle;
            // Keeps the grabbed point under the pointer: grabbing 18 at 20 stores 2, and moving to
            // 30 gives 28 instead of a jump to 30.
            DragMouseOffset = Under - InValue;
        } else if (bHoverOutHandle) {
            ActiveDrag = DragOutHandle;
            DragMouseOffset = Under - OutValue;
        } else if (bHoverPlayhead) {
            ActiveDrag = DragPlayhead;
            DragMouseOffset = Under - PlayheadValue;
        } else if (bHoverBody) {
            ActiveDrag = DragBody;
            DragMouseOffset = Under - InValue;
            DragSpan = OutValue - InValue;
            // Kept for the whole drag, so a playhead stopped at the range end regains its
            // distance: with in 18 and playhead 90 the offset is 72; at in 46 it is held at 100,
            // and back at 18 it returns to 90.
            DragPlayheadOffset = PlayheadValue - InValue;
        } else if (Inside(X, Y, Track.X1, Track.YTop, Track.X2, Track.YBottom)) {
            SetPlayhead(Under, true);
        }
    }

    if (!bDown) {
        ActiveDrag = DragNone;
        return;
    }
    if (ActiveDrag == DragNone)
        return;
    const double V = ValueFromMouse(X) - DragMouseOffset;
    const double OldIn = InValue, OldOut = OutValue;
    switch (ActiveDrag) {
    case DragInHandle:
        // Stops at the other handle instead of crossing it: with out at 72, a pointer value of 80
        // leaves in at 72.
        InValue = std::min(OutValue, std::max(MinValue, SnapValue(V)));
        EmitRangeIfChanged(OldIn, OldOut);
        break;
    case DragOutHandle:
        OutValue = std::min(MaxValue, std::max(InValue, SnapValue(V)));
        EmitRangeIfChanged(OldIn, OldOut);
        break;
    case DragPlayhead: SetPlayhead(V, true); break;
    case DragBody: {
        // The start is limited so that the whole span fits: with a span of 54 in 0 to 100 it stops
        // at 46. If the end is still cut, the start moves back to keep the span.
        double NewIn = std::min(MaxValue - DragSpan, std::max(MinValue, V));
        const double NewOut = std::min(MaxValue, std::max(MinValue, NewIn + DragSpan));
        if (DragSpan > NewOut - NewIn)
            NewIn = NewOut - DragSpan;
        InValue = SnapValue(NewIn);
        OutValue = SnapValue(NewOut);
        ClampValues();
        EmitRangeIfChanged(OldIn, OldOut);
        // Uses the snapped in value and comes after the range signal, so range listeners run
        // before the playhead has followed.
        SetPlayhead(InValue + DragPlayheadOffset, true);
        break;
    }
    default: break;
    }
}

// ----
// [Drawing]
// ----

void GLTimelineRangeEditor::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLTimelineRangeEditor::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // Stored without the deltas and before the early return, so pointer tests use the unshifted
    // position; drawing adds the deltas itself.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    // One colour stands for all nine, because Init creates them together and DeleteColours clears
    // them together.
    if (!bVisible || !pBackgroundColor)
        return;
    // The fields are public and may have changed since the last call; the tick loop divides by
    // TickCount - 1 and needs at least 2.
    ClampValues();
    const auto F = [](double V) { return float(V); };
    const double DX = DeltaX, DY = DeltaY;
    const double X1 = RX1 + DX, YTop = RY1 + DY, X2 = RX2 + DX, YBottom = RY2 + DY;
    const Box Track = GetTrackBounds();
    const double TX1 = Track.X1 + DX, TX2 = Track.X2 + DX, TTop = Track.YTop + DY, TBottom = Track.YBottom + DY;
    const double TrackW = std::max(Track.X2 - Track.X1, 1e-9);

    DrawRectNdc(F(X1), F(YTop), F(X2), F(YBottom), *pBackgroundColor);
    DrawRectNdc(F(TX1), F(TTop), F(TX2), F(TBottom), *pLaneColor);
    DrawRectNdc(F(TX1 + ValueToT(InValue) * TrackW), F(TTop), F(TX1 + ValueToT(OutValue) * TrackW), F(TBottom),
                *pSelectionColor);

    for (int i = 0; i < TickCount; ++i) {
        const double X = TX1 + (double(i) / (TickCount - 1)) * TrackW;
        DrawLineNdc(F(X), F(TTop + 0.01), F(X), F(TBottom - 0.01), *pTickColor, 1.5f);
    }

    const GLColor Grip(0.08f, 0.12f, 0.18f, 1.0f);
    for (const bool bOut : {false, true}) {
        const Box Handle = GetHandleBounds(bOut);
        // A dragged handle stays lit after the pointer has left it.
        const bool bLit = bOut ? (bHoverOutHandle || ActiveDrag == DragOutHandle)
                               : (bHoverInHandle || ActiveDrag == DragInHandle);
        const double HX1 = Handle.X1 + DX, HX2 = Handle.X2 + DX, HTop = Handle.YTop + DY, HBottom = Handle.YBottom + DY;
        DrawRectNdc(F(HX1), F(HTop), F(HX2), F(HBottom), bLit ? *pHandleHoverColor : *pHandleColor);
        const double Centre = 0.5 * (HX1 + HX2);
        for (const double GX : {Centre - 0.003, Centre + 0.003})
            DrawLineNdc(F(GX), F(HTop - 0.002), F(GX), F(HBottom + 0.002), Grip, 1.0f);
    }

    const double PX = TX1 + ValueToT(PlayheadValue) * TrackW;
    DrawLineNdc(F(PX), F(TTop + 0.02), F(PX), F(TBottom - 0.02), *pPlayheadColor, 3.0f);
    DrawTriangleNdc(F(PX), F(TTop + 0.04), F(PX - 0.01), F(TTop + 0.018), F(PX + 0.01), F(TTop + 0.018),
                    *pPlayheadColor);

    GLTheme::ApplyBorderColor(pBorderColor, bHasFocus || bHasMouseOver);
    GLWidgetDraw::DrawOutlineLines(X1, YTop, X2, YBottom, *pBorderColor, BorderWidth);

    if (TTF* Font = GLWidgetDraw::Text()) {
        char Status[160];
        // snprintf cuts the text at the buffer size, which very large values can reach.
        std::snprintf(Status, sizeof Status, "In %.1f   Out %.1f   Play %.1f", InValue, OutValue, PlayheadValue);
        const int Px = GLTheme::ScaleTextPx(FontPx < 1 ? 15 : FontPx, 10, 22);
        GLWidgetDraw::StencilClip Clip(X1 + 0.01, YTop - 0.01, X2 - 0.01, YBottom + 0.01);
        Font->Text3DL(Status, F(X1 + 0.016), F(YTop - 0.045), 0.1f, Px, *pTextColor);
    }
}
