// GLTimelineTrackView: life cycle, the mapping between values and the visible window, tracks,
// clips and markers with their lookups, header and row geometry, the pointer and drawing. The
// owner keeps the data and clicks and drags only emit selection, trim, delete and marker
// requests, so the whole widget fits in one file.
//
// Sections, in order: [Values], [Tracks, clips, markers], [Geometry], [Pointer], [Drawing]
#include "video/gltimelinetrackview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

using GLValueControl::Inside;
using GLWidgetDraw::WithAlpha;

namespace {

// Shows a window onto a larger value range, with clips in rows, markers and a playhead, and turns
// pointer positions into values and signals. GetTimelineBounds feeds GetTrackRowBounds, both feed
// GetClipBounds, and these boxes serve drawing as well as hit tests; they rest on the rectangle
// that Render stored. EventMouseClick starts a playhead or trim drag, MouseProcessing carries it
// on with each poll, and a release ends it. Selection, hover and the trim drag hold indices into
// Tracks, so they name a position rather than a particular clip. ClampState repairs range, view,
// playhead and selection after changes.
constexpr double kSamePlayheadValue = 1e-12;

void ScreenPx(double& W, double& H)
{
    GLWidgetDraw::ScreenSize(W, H);
}

} // namespace

GLTimelineTrackView::GLTimelineTrackView() = default;

GLTimelineTrackView::GLTimelineTrackView(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(long(iChildWindowID)))
{
}

GLTimelineTrackView::~GLTimelineTrackView()
{
    DeleteColours();
}

bool GLTimelineTrackView::Init()
{
    GLChildWindow::Init();
    DeleteColours();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pHeaderColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pTrackColor = new GLColor(0.08f, 0.12f, 0.20f, 1.0f);
    pTrackAltColor = new GLColor(0.10f, 0.14f, 0.24f, 1.0f);
    pMutedTrackColor = new GLColor(0.10f, 0.10f, 0.14f, 1.0f);
    pGridColor = new GLColor(0.34f, 0.46f, 0.62f, 0.60f);
    pClipBorderColor = new GLColor(WithAlpha(GLTheme::PrimaryTextColor(), 0.95f));
    pSelectedClipColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pMutedTextColor = new GLColor(GLTheme::MutedTextColor());
    pPlayheadColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneDanger));
    pMarkerColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    ClampState();
    return true;
}

void GLTimelineTrackView::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLTimelineTrackView::DeleteColours()
{
    for (GLColor** C : {&pBackgroundColor, &pHeaderColor, &pTrackColor, &pTrackAltColor, &pMutedTrackColor,
                        &pGridColor, &pClipBorderColor, &pSelectedClipColor, &pTextColor, &pMutedTextColor,
                        &pPlayheadColor, &pMarkerColor, &pBorderColor}) {
        delete *C;
        *C = nullptr;
    }
}

// ----
// [Values]
// ----

double GLTimelineTrackView::Clamp01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

double GLTimelineTrackView::VisibleSpan() const
{
    // The floor keeps divisions by the span defined when the range has no length, where the view
    // start and end stay equal.
    return std::max(ViewEndValue - ViewStartValue, 1e-9);
}

double GLTimelineTrackView::ValueToT(double V) const
{
    // Values outside the view are pinned to its edges: in a view of 20 to 60, 30 gives 0.25 and 80
    // gives 1. Markers and the playhead outside the view are therefore drawn at the nearest lane
    // edge.
    return Clamp01((V - ViewStartValue) / VisibleSpan());
}

double GLTimelineTrackView::MouseToValue(double X) const
{
    const Box Lane = GetTimelineBounds();
    // A pointer beyond the lane yields the visible start or end, so a drag past the edge does not
    // scroll the view.
    return ViewStartValue + VisibleSpan() * Clamp01((X - Lane.X1) / std::max(Lane.X2 - Lane.X1, 1e-9));
}

// Tests only that the indices still exist. After the tracks are replaced the same pair may name
// another clip, and it stays selected. No signal tells of a cleared selection.
void GLTimelineTrackView::ClampSelection()
{
    if (!GetClip(SelectedClip.TrackIndex, SelectedClip.ClipIndex))
        SelectedClip = ClipHit();
}

void GLTimelineTrackView::ClampState()
{
    // std::clamp needs its lower bound not to exceed the upper one, so the range is ordered before
    // anything is clamped to it.
    if (MinValue > MaxValue)
        std::swap(MinValue, MaxValue);
    ViewStartValue = std::clamp(ViewStartValue, MinValue, MaxValue);
    ViewEndValue = std::clamp(ViewEndValue, MinValue, MaxValue);
    // An empty or reversed view is rebuilt from its start with a tenth of the range, but at least
    // 1. In 0 to 100, 50 to 50 becomes 50 to 60; 100 to 100 has no room to the right, so the start
    // moves back to 90.
    if (ViewStartValue >= ViewEndValue) {
        const double Span = std::max((MaxValue - MinValue) * 0.1, 1.0);
        ViewEndValue = std::min(ViewStartValue + Span, MaxValue);
        if (ViewStartValue >= ViewEndValue)
            ViewStartValue = std::max(ViewEndValue - Span, MinValue);
    }
    PlayheadValue = std::clamp(PlayheadValue, MinValue, MaxValue);
    if (TickCount <= 1)
        TickCount = 2;
    ClampSelection();
}

void GLTimelineTrackView::SetRange(double NewMin, double NewMax)
{
    MinValue = std::min(NewMin, NewMax);
    MaxValue = std::max(NewMin, NewMax);
    // The view is only cut, not scaled, to the new range: 20 to 60 becomes 20 to 50 for a range of
    // 0 to 50. For 80 to 100 both ends land on 80, and the rebuild gives 80 to 82.
    ClampState();
}

void GLTimelineTrackView::SetViewport(double NewStart, double NewEnd)
{
    ViewStartValue = NewStart;
    ViewEndValue = NewEnd;
    ClampState();
}

void GLTimelineTrackView::SetPlayhead(double NewValue, bool bEmitSignal)
{
    const double Old = PlayheadValue;
    // Limited to the whole range, not the view, so the playhead can lie outside the visible part.
    // NaN becomes MinValue, since std::max keeps its first argument when the comparison is false.
    PlayheadValue = std::min(MaxValue, std::max(MinValue, NewValue));
    if (bEmitSignal && std::fabs(PlayheadValue - Old) > kSamePlayheadValue)
        SignalPlayheadChanged.emit(PlayheadValue);
}

// ----
// [Tracks, clips, markers]
// ----

void GLTimelineTrackView::SetTracks(const std::vector<Track>& NewTracks)
{
    Tracks = NewTracks;
    // Hover is dropped because the next poll finds it again. A running trim drag is left alone, so
    // it continues when an owner answers a trim request with new tracks.
    HoveredClip = ClipHit();
    ClampSelection();
}

void GLTimelineTrackView::SetMarkers(const std::vector<Marker>& NewMarkers)
{
    Markers = NewMarkers;
    // Indices from FindMarkerNearValue refer to this sorted order, not to the caller's. Markers of
    // equal value may end up in either order, as std::sort is not stable.
    std::sort(Markers.begin(), Markers.end(), [](const Marker& A, const Marker& B) { return A.Value < B.Value; });
}

const GLTimelineTrackView::Clip* GLTimelineTrackView::GetClip(int TrackIndex, int ClipIndex) const
{
    if (TrackIndex < 0 || TrackIndex >= int(Tracks.size()))
        return nullptr;
    const auto& Clips = Tracks[size_t(TrackIndex)].Clips;
    if (ClipIndex < 0 || ClipIndex >= int(Clips.size()))
        return nullptr;
    return &Clips[size_t(ClipIndex)];
}

// Bad indices clear the selection and return false without a signal. Choosing the clip that is
// already selected returns true, also without a signal, so listeners hear only of a new choice.
bool GLTimelineTrackView::SetSelectedClip(int TrackIndex, int ClipIndex, bool bEmitSignal)
{
    const Clip* C = GetClip(TrackIndex, ClipIndex);
    if (!C) {
        SelectedClip = ClipHit();
        return false;
    }
    if (SelectedClip.TrackIndex == TrackIndex && SelectedClip.ClipIndex == ClipIndex)
        return true;
    SelectedClip = {TrackIndex, ClipIndex};
    if (bEmitSignal)
        SignalClipSelected.emit(TrackIndex, C->ID);
    return true;
}

bool GLTimelineTrackView::GetSelectedClipIndices(int& OutTrackIndex, int& OutClipIndex) const
{
    if (!GetSelectedClip())
        return false;
    OutTrackIndex = SelectedClip.TrackIndex;
    OutClipIndex = SelectedClip.ClipIndex;
    return true;
}

const GLTimelineTrackView::Clip* GLTimelineTrackView::FindClipAtValue(double Value, int* OutTrackIndex,
                                                                      int* OutClipIndex) const
{
    for (size_t t = 0; t < Tracks.size(); ++t) {
        const auto& Clips = Tracks[t].Clips;
        for (size_t c = 0; c < Clips.size(); ++c) {
            const bool bLast = c + 1 == Clips.size();
            const Clip& C = Clips[c];
            // The end is exclusive so that touching clips do not both match: with 0 to 10 and 10
            // to 20, 10 belongs to the second. The last clip of a track includes its end, so 20
            // still finds it.
            if (C.StartValue <= Value && (Value < C.EndValue || (bLast && Value <= C.EndValue))) {
                if (OutTrackIndex)
                    *OutTrackIndex = int(t);
                if (OutClipIndex)
                    *OutClipIndex = int(c);
                return &C;
            }
        }
    }
    return nullptr;
}

int GLTimelineTrackView::FindMarkerNearValue(double Value, double ToleranceValue) const
{
    // Without a given tolerance, 1.2 percent of the view is used, but at least 0.08: a span of 40
    // gives 0.48, while a span of 5 would give 0.06 and gets 0.08.
    double Tolerance = ToleranceValue > 0.0 ? ToleranceValue : std::max(VisibleSpan() * 0.012, 0.08);
    int Best = -1;
    for (size_t i = 0; i < Markers.size(); ++i) {
        const double Distance = std::fabs(Markers[i].Value - Value);
        // At equal distance the later marker wins.
        if (Distance <= Tolerance) {
            // The limit shrinks to the best distance so far. For value 10.3 and markers at 10 and
            // 10.4 it falls from 0.48 to 0.3 and then 0.1, leaving the second.
            Tolerance = Distance;
            Best = int(i);
        }
    }
    return Best;
}

// ----
// [Geometry]
// ----

GLTimelineTrackView::Box GLTimelineTrackView::GetHeaderBounds() const
{
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    return {LX1, LY1, LX2, LY1 - 2.0 * HeaderHeightPx / H};
}

GLTimelineTrackView::Box GLTimelineTrackView::GetTimelineBounds() const
{
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    return {LX1 + 2.0 * LabelWidthPx / W + 10.0 / W, GetHeaderBounds().YBottom, LX2 - 10.0 / W, LY2 + 10.0 / H};
}

bool GLTimelineTrackView::GetTrackRowBounds(int TrackIndex, Box& Out) const
{
    if (TrackIndex < 0 || TrackIndex >= int(Tracks.size()))
        return false;
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    const Box Lane = GetTimelineBounds();
    const double GapY = 2.0 * RowGapPx / H;
    const double Available = Lane.YTop - GapY - Lane.YBottom;
    if (!(Available > 0.0))
        return false;
    const int Rows = std::max<int>(1, int(Tracks.size()));
    // One gap is already taken off above the first row, leaving Rows - 1 between rows, so the last
    // row ends at the lane bottom. A lane height of 1 with gap 0.02 and three tracks gives (0.98 -
    // 0.04) / 3, about 0.313.
    const double RowH = (Available - (Rows - 1) * GapY) / Rows;
    Out.X1 = LX1 + 8.0 / W;
    Out.X2 = LX2 - 8.0 / W;
    Out.YTop = Lane.YTop - GapY - TrackIndex * (GapY + RowH);
    Out.YBottom = Out.YTop - RowH;
    return Out.X2 > Out.X1 && RowH > 0.0;
}

bool GLTimelineTrackView::GetClipBounds(int TrackIndex, int ClipIndex, Box& Out) const
{
    const Clip* C = GetClip(TrackIndex, ClipIndex);
    Box Row;
    if (!C || !GetTrackRowBounds(TrackIndex, Row))
        return false;
    // Only the visible part gets a box: in a view of 20 to 60, a clip from 10 to 30 covers 20 to
    // 30, the first quarter of the lane. A clip wholly outside gets none and so can be neither
    // drawn nor hit.
    const double DrawStart = std::max(ViewStartValue, C->StartValue);
    const double DrawEnd = std::min(ViewEndValue, C->EndValue);
    if (!(DrawStart < DrawEnd))
        return false;
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    const Box Lane = GetTimelineBounds();
    Out.X1 = Lane.X1 + ValueToT(DrawStart) * (Lane.X2 - Lane.X1);
    Out.X2 = Lane.X1 + ValueToT(DrawEnd) * (Lane.X2 - Lane.X1);
    Out.YTop = Row.YTop - 6.0 / H;
    Out.YBottom = Row.YBottom + 6.0 / H;
    return Out.X2 > Out.X1 && Out.YTop > Out.YBottom;
}

GLTimelineTrackView::ClipHit GLTimelineTrackView::FindClipAt(double X, double Y) const
{
    for (size_t t = 0; t < Tracks.size(); ++t)
        for (size_t c = 0; c < Tracks[t].Clips.size(); ++c) {
            Box B;
            if (GetClipBounds(int(t), int(c), B) && Inside(X, Y, B.X1, B.YTop, B.X2, B.YBottom))
                return {int(t), int(c)};
        }
    return {};
}

// Only the selected clip has trim handles, so a clip has to be selected before it can be trimmed.
GLTimelineTrackView::TrimHandleHit GLTimelineTrackView::FindTrimHandleAt(double X, double Y) const
{
    Box B;
    if (!GetClipBounds(SelectedClip.TrackIndex, SelectedClip.ClipIndex, B) || Y > B.YTop || Y < B.YBottom)
        return {};
    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    // Must match the handle width drawn in Render, or the visible handle and the active zone
    // differ.
    const double HW = 6.0 / W;
    // On a clip narrower than two handles the start handle wins.
    if (B.X1 <= X && X <= B.X1 + HW)
        return {SelectedClip.TrackIndex, SelectedClip.ClipIndex, true};
    if (B.X2 - HW <= X && X <= B.X2)
        return {SelectedClip.TrackIndex, SelectedClip.ClipIndex, false};
    return {};
}

// ----
// [Pointer]
// ----

void GLTimelineTrackView::MouseProcessing()
{
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const bool bDown = M.pButton[0];
    // The button is polled here as well as handled in EventMouseRelease, so a drag also ends when
    // that event does not arrive.
    if (bDraggingPlayhead) {
        if (bDown)
            SetPlayhead(MouseToValue(M.X3D), true);
        else
            bDraggingPlayhead = false;
    }
    if (DraggingTrimHandle.IsValid()) {
        // Every frame the button is held, moved or not: the owner trims and hands back tracks.
        if (bDown)
            SignalClipTrimRequested.emit(DraggingTrimHandle.TrackIndex, DraggingTrimHandle.ClipIndex,
                                         MouseToValue(M.X3D), DraggingTrimHandle.bTrimIn);
        else
            DraggingTrimHandle = TrimHandleHit();
    }
    // Comes after the trim signal, because its handler may have replaced the tracks.
    HoveredClip = FindClipAt(M.X3D, M.Y3D);
}

void GLTimelineTrackView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    const ClipHit Hit = FindClipAt(x, y);
    // Tested against the selection as it was before this click. Pressing the edge of an unselected
    // clip therefore selects it and starts no trim.
    const TrimHandleHit Trim = FindTrimHandleAt(x, y);
    const Box Lane = GetTimelineBounds();
    // The height reaches up to LY1, so the header above the lane also takes playhead and marker
    // clicks.
    const bool bInTimeline = Lane.X1 <= x && x <= Lane.X2 && LY2 <= y && y <= LY1;
    const bool bOnClip = Hit.TrackIndex >= 0 && Hit.ClipIndex >= 0;
    if (ButtonID == 2) {
        if (bOnClip) {
            SetSelectedClip(Hit.TrackIndex, Hit.ClipIndex, false);
            SignalClipDeleteRequested.emit(Hit.TrackIndex, Hit.ClipIndex);
        } else if (bInTimeline) {
            SignalMarkerToggleRequested.emit(MouseToValue(x));
        }
        return;
    }
    if (ButtonID != 0)
        return;
    // Comes before the clip test because the handles lie inside the clip. The return keeps this
    // press from moving the playhead as well.
    if (Trim.IsValid()) {
        SetSelectedClip(Trim.TrackIndex, Trim.ClipIndex, true);
        DraggingTrimHandle = Trim;
        SignalClipTrimRequested.emit(Trim.TrackIndex, Trim.ClipIndex, MouseToValue(x), Trim.bTrimIn);
        return;
    }
    // No return here: a press on a clip selects it and also moves the playhead.
    if (bOnClip)
        SetSelectedClip(Hit.TrackIndex, Hit.ClipIndex, true);
    if (bInTimeline) {
        SetPlayhead(MouseToValue(x), true);
        bDraggingPlayhead = true;
    }
}

void GLTimelineTrackView::EventMouseRelease(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseRelease(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    bDraggingPlayhead = false;
    DraggingTrimHandle = TrimHandleHit();
}

void GLTimelineTrackView::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    if (!bDraggingPlayhead)
        HoveredClip = ClipHit();
}

// ----
// [Drawing]
// ----

void GLTimelineTrackView::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLTimelineTrackView::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || !pBackgroundColor)
        return;
    ClampState();
    Rend* R = p ? p->pRend : nullptr;
    // Order matters around the direct GL call: work queued in the renderer goes out first, and its
    // cached state is dropped afterwards because the texture binding changed without it.
    if (R)
        R->flushFrame();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (R)
        R->invalidateGLStateCache();

    double W = 1.0, H = 1.0;
    ScreenPx(W, H);
    const double DX = DeltaX, DY = DeltaY;
    const auto F = [](double V) { return float(V); };
    // Rect and Outline add the deltas themselves and take unshifted boxes; lines, triangles and
    // text are drawn directly and need them added at the call.
    const auto Rect = [&](const Box& B, const GLColor& C) {
        DrawRectNdc(F(B.X1 + DX), F(B.YTop + DY), F(B.X2 + DX), F(B.YBottom + DY), C);
    };
    const auto Outline = [&](const Box& B, const GLColor& C, double Width) {
        GLWidgetDraw::DrawOutlineLines(B.X1 + DX, B.YTop + DY, B.X2 + DX, B.YBottom + DY, C, Width);
    };
    const Box Whole{LX1, LY1, LX2, LY2};
    const Box Header = GetHeaderBounds();
    const Box Lane = GetTimelineBounds();
    const double LaneW = Lane.X2 - Lane.X1;
    const auto LaneX = [&](double V) { return Lane.X1 + ValueToT(V) * LaneW; };

    Rect(Whole, *pBackgroundColor);
    Rect(Header, *pHeaderColor);
    for (int i = 0; i < TickCount; ++i) {
        const double X = Lane.X1 + double(i) / (TickCount - 1) * LaneW + DX;
        DrawLineNdc(F(X), F(LY1 + DY), F(X), F(LY2 + DY), *pGridColor, 1.5f);
    }

    for (size_t t = 0; t < Tracks.size(); ++t) {
        Box Row;
        if (!GetTrackRowBounds(int(t), Row))
            continue;
        Rect(Row, Tracks[t].bMuted ? *pMutedTrackColor : (t % 2 ? *pTrackAltColor : *pTrackColor));
        for (size_t c = 0; c < Tracks[t].Clips.size(); ++c) {
            Box B;
            if (!GetClipBounds(int(t), int(c), B))
                continue;
            const bool bSelected = SelectedClip.TrackIndex == int(t) && SelectedClip.ClipIndex == int(c);
            const bool bHovered = HoveredClip.TrackIndex == int(t) && HoveredClip.ClipIndex == int(c);
            const float Boost = bSelected ? 0.18f : (bHovered ? 0.08f : 0.0f);
            const GLColor& Base = Tracks[t].Clips[c].Color;
            Rect(B, GLColor(std::min(1.0f, Base.R + Boost), std::min(1.0f, Base.G + Boost),
                            std::min(1.0f, Base.B + Boost), 0.96f));
            if (!bSelected) {
                Outline(B, *pClipBorderColor, 3.0);
                continue;
            }
            Outline(B, *pSelectedClipColor, 3.0);
            const GLColor Handle = WithAlpha(*pSelectedClipColor, 0.98f);
            const double HW = 6.0 / W, MidY = 0.5 * (B.YTop + B.YBottom) + DY;
            Rect({B.X1, B.YTop, B.X1 + HW, B.YBottom}, Handle);
            Rect({B.X2 - HW, B.YTop, B.X2, B.YBottom}, Handle);
            DrawLineNdc(F(B.X1 + HW + DX), F(MidY), F(B.X1 + HW + 0.012 + DX), F(MidY), Handle, 2.0f);
            DrawLineNdc(F(B.X2 - HW + DX), F(MidY), F(B.X2 - HW - 0.012 + DX), F(MidY), Handle, 2.0f);
        }
    }

    for (const Marker& M : Markers) {
        const double X = LaneX(M.Value) + DX;
        DrawLineNdc(F(X), F(Header.YBottom + DY), F(X), F(Lane.YBottom + DY), M.Color, 2.0f);
        DrawTriangleNdc(F(X), F(Header.YBottom + 0.002 + DY), F(X - 7.0 / W), F(Header.YBottom - 10.0 / H + DY),
                        F(X + 7.0 / W), F(Header.YBottom - 10.0 / H + DY), M.Color);
    }

    const double PX = LaneX(PlayheadValue) + DX;
    DrawLineNdc(F(PX), F(LY1 + DY), F(PX), F(Lane.YBottom + DY), *pPlayheadColor, 3.0f);

    GLTheme::ApplyBorderColor(pBorderColor, bHasFocus || bHasMouseOver);
    Outline(Whole, *pBorderColor, BorderWidth);

    TTF* Font = GLWidgetDraw::Text();
    // Text comes last; anything added below this point would be missing when there is no font.
    if (!Font)
        return;
    const int Px = GLTheme::ScaleTextPx(FontPx > 0 ? FontPx : 14, 9, 22);
    const double HeaderMidY = 0.5 * (Header.YTop + Header.YBottom) + DY;
    for (int i = 0; i < TickCount; ++i) {
        const double T = double(i) / (TickCount - 1);
        char Label[32];
        // Labels show the view's values at the grid lines: 20 to 60 with five ticks gives 20s,
        // 30s, 40s, 50s and 60s. They are rounded to whole numbers, so in a short view neighbours
        // can read the same.
        std::snprintf(Label, sizeof Label, "%.0fs", ViewStartValue + VisibleSpan() * T);
        Font->Text3DC(Label, F(Lane.X1 + T * LaneW + DX), F(HeaderMidY), 0.1f, Px, *pMutedTextColor);
    }
    const GLColor ClipText(0.98f, 0.99f, 1.0f, 0.98f);
    for (size_t t = 0; t < Tracks.size(); ++t) {
        Box Row;
        if (!GetTrackRowBounds(int(t), Row))
            continue;
        const double RowMid = 0.5 * (Row.YTop + Row.YBottom) + DY;
        {
            // The braces end the life of this clip region before the clip labels set up their own.
            // Its right edge stops short of the lane, so a long track label does not run into it.
            GLWidgetDraw::StencilClip Clip(Row.X1 + 0.008 + DX, Row.YTop - 0.004 + DY, Lane.X1 - 0.01 + DX,
                                           Row.YBottom + 0.004 + DY);
            Font->Text3DL(Tracks[t].Label.c_str(), F(Row.X1 + 0.014 + DX), F(RowMid), 0.1f, Px, *pTextColor);
        }
        for (size_t c = 0; c < Tracks[t].Clips.size(); ++c) {
            Box B;
            if (!GetClipBounds(int(t), int(c), B))
                continue;
            GLWidgetDraw::StencilClip Clip(B.X1 + 0.006 + DX, B.YTop - 0.004 + DY, B.X2 - 0.006 + DX,
                                           B.YBottom + 0.004 + DY);
            Font->Text3DC(Tracks[t].Clips[c].Label.c_str(), F(0.5 * (B.X1 + B.X2) + DX),
                          F(0.5 * (B.YTop + B.YBottom) + DY), 0.1f, Px, ClipText);
        }
    }
}
