// GLLineChartModel and GLLineChart: the model's bounds, the chart's life cycle, model and
// modes, the horizontal view with its minimum span and follow-to-end, the saved state, drawing
// and the pointer with its hover. Axis ticks, point reduction and the mappings are pure
// routines in gllinechart_view.cpp, kept apart because the bar chart shares them.
//
// Sections, in order: [GLLineChartModel], [GLLineChart: life cycle], [Model and modes], [View],
// [State], [Drawing], [Pointer]
#include "widgets/gllinechart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/gllinechart_view.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"
#include "widgets/glwidget_internal.h"

namespace {

// Bounds the widening steps, caps the minimum span and starts the hover search as a distance no
// real one exceeds.
constexpr double kLargest = std::numeric_limits<double>::max();

// Both coordinates must pass. A NaN taken first would stick in RunningRange, because later
// comparisons with it are false, and an infinity would stretch the bounds without end.
bool Finite(const GLLineChartPoint& P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y);
}

// Data bounds of one flat X get half a unit on each side, so a single sample has a view.
void PadFlatBounds(double& Min, double& Max)
{
    // A single sample at X = 5 becomes 4.5 to 5.5. Ranges wider than the tolerance stay as they
    // are.
    if (std::fabs(Max - Min) <= 1e-9) {
        Min -= 0.5;
        Max += 0.5;
    }
}

// Widens [Min, Max] (finite, ordered) to at least Span (finite, positive). Ordinary values
// just move Max; at magnitudes where Span is below the spacing of doubles the sum rounds back
// and Max steps to the next double, and past the top of the range the view hangs from the
// largest double instead.
void WidenToSpan(double& Min, double& Max, double Span)
{
    if (Max - Min >= Span)
        return;
    Max = Min + Span;
    // Example: at Min = 1e17 doubles are 16 apart, so adding a Span of 1 gives Min again and a
    // width of zero; one step up makes the width 16. The step count is fixed so that the loop ends
    // in any case.
    for (int Step = 0; Step < 4 && std::isfinite(Max) && Max - Min < Span; ++Step)
        Max = std::nextafter(Max, kLargest);
    if (std::isfinite(Max) && Max - Min >= Span)
        return;
    // Reached when Min + Span overflowed to infinity. Hanging the range from the top keeps both
    // ends finite, which the mappings need.
    Max = kLargest;
    Min = Max - Span;
    for (int Step = 0; Step < 4 && Max - Min < Span; ++Step)
        Min = std::nextafter(Min, -kLargest);
}

// The smallest and largest of the values it is given.
struct RunningRange
{
    void Include(double V)
    {
        // The first value sets both ends. Starting from the zeros in the fields would put 0 into
        // the range of data that lies wholly above or below it.
        if (!bFound) {
            Min = Max = V;
            bFound = true;
        } else {
            Min = std::min(Min, V);
            Max = std::max(Max, V);
        }
    }
    // Outputs untouched when nothing was included.
    bool Write(double& OutMin, double& OutMax) const
    {
        // Callers preset their outputs, as AssignViewFromData does with 0 and 1, and rely on those
        // values surviving a false return.
        if (bFound)
            OutMin = Min, OutMax = Max;
        return bFound;
    }

    bool bFound = false;
    double Min = 0.0, Max = 0.0;
};

// Over the visible series' finite points; Pick reads X or Y.
template <typename Pick>
bool Bounds(const std::vector<GLLineChartSeries>& Series, Pick Value, double& OutMin, double& OutMax)
{
    RunningRange Range;
    for (const GLLineChartSeries& S : Series) {
        if (!S.bVisible)
            continue;
        // A point with a finite X but a NaN Y is left out of the X bounds as well, so the view
        // does not stretch to samples that cannot be drawn.
        for (const GLLineChartPoint& P : S.Points)
            if (Finite(P))
                Range.Include(Value(P));
    }
    return Range.Write(OutMin, OutMax);
}

// A saved boolean; a missing key, null or another type keeps Field.
void ReadBool(const nlohmann::json& j, const char* Key, bool& Field)
{
    const auto It = j.find(Key);
    if (It != j.end() && It->is_boolean())
        Field = It->get<bool>();
}

// A saved number of any JSON number type; anything else keeps Field.
void ReadNumber(const nlohmann::json& j, const char* Key, double& Field)
{
    const auto It = j.find(Key);
    // Integers count too and are converted. A NaN or infinity written out by nlohmann::json
    // becomes null, which fails this test and keeps Field.
    if (It != j.end() && It->is_number())
        Field = It->get<double>();
}

} // namespace

// ----
// [GLLineChartModel]
// ----

void GLLineChartModel::Clear()
{
    Series.clear();
}

// A chart holding this model is not told. It rereads the bounds when it renders and clamps its
// view to them, but keeps its range until FitViewToData or SetModel, and its minimum span until
// one of the calls that recompute it.
void GLLineChartModel::SetSeries(std::vector<GLLineChartSeries> NewSeries)
{
    Series = std::move(NewSeries);
}

void GLLineChartModel::AddSeries(GLLineChartSeries NewSeries)
{
    Series.push_back(std::move(NewSeries));
}

// Only asks whether a visible series stores points, not whether they are finite. A false result
// therefore does not promise that GetXBounds or GetYBounds finds anything, and callers must still
// test those.
bool GLLineChartModel::Empty() const
{
    return std::none_of(Series.begin(), Series.end(),
                        [](const GLLineChartSeries& S) { return S.bVisible && !S.Points.empty(); });
}

bool GLLineChartModel::GetXBounds(double& OutMin, double& OutMax) const
{
    return Bounds(Series, [](const GLLineChartPoint& P) { return P.X; }, OutMin, OutMax);
}

bool GLLineChartModel::GetYBounds(double& OutMin, double& OutMax) const
{
    return Bounds(Series, [](const GLLineChartPoint& P) { return P.Y; }, OutMin, OutMax);
}

// Takes the Y of points inside the view plus the height of each line where it crosses a view edge.
// With neighbouring points (0, 0) and (10, 100) and a view of 4 to 6, no point is inside, but the
// crossings give 40 and 60, so a zoomed view between two samples still has a Y range.
bool GLLineChartModel::GetVisibleYBounds(double XMin, double XMax, double& OutMin, double& OutMax) const
{
    RunningRange Range;
    auto Include = [&Range](double Y) {
        // The points are already checked; this catches interpolated values, since B.Y - A.Y can
        // overflow to infinity for very large samples.
        if (std::isfinite(Y))
            Range.Include(Y);
    };
    for (const GLLineChartSeries& S : Series) {
        if (!S.bVisible || S.Points.empty())
            continue;
        std::size_t Begin = 0, End = 0;
        GLLineChartView::SeriesWindow(S.Points, XMin, XMax, Begin, End);
        for (std::size_t I = Begin; I < End; ++I) {
            const GLLineChartPoint& A = S.Points[I];
            if (!Finite(A))
                continue;
            // A point of the window that lies outside the view does not count itself; it only
            // serves as an end of a segment crossing an edge.
            if (XMin <= A.X && A.X <= XMax)
                Include(A.Y);
            // A segment needs two finite ends, so a NaN sample leaves a gap instead of a line to
            // interpolate along.
            if (I + 1 >= End || !Finite(S.Points[I + 1]))
                continue;
            const GLLineChartPoint& B = S.Points[I + 1];
            // A vertical step would divide by almost zero below. Nothing is lost, because the ends
            // inside the view are counted as points.
            if (std::fabs(B.X - A.X) <= 1e-12)
                continue;
            // Where the line crosses a view edge, its value there is visible too.
            for (const double Edge : {XMin, XMax})
                if ((A.X < Edge && Edge < B.X) || (A.X > Edge && Edge > B.X))
                    Include(A.Y + (Edge - A.X) / (B.X - A.X) * (B.Y - A.Y));
        }
    }
    return Range.Write(OutMin, OutMax);
}

// ----
// [GLLineChart: life cycle]
// ----

GLLineChart::GLLineChart() = default;

GLLineChart::GLLineChart(int id) : GLChildWindow(static_cast<unsigned long>(id)) {}

bool GLLineChart::Init()
{
    GLChildWindow::Init();
    const GLColor& Muted = GLTheme::MutedTextColor();
    const GLColor& Primary = GLTheme::PrimaryTextColor();
    // The chart owns these colours until Destroy. They are copies, so the alpha or tint of one can
    // be changed without touching the theme.
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pPlotBackColor = new GLColor(0.03f, 0.05f, 0.09f, 1.0f);
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pGridColor = new GLColor(0.18f, 0.25f, 0.38f, 0.9f);
    pAxisColor = new GLColor(Muted.R, Muted.G, Muted.B, 1.0f);
    pTickTextColor = new GLColor(Muted);
    pTitleColor = new GLColor(Primary);
    pLabelColor = new GLColor(Muted);
    pHoverColor = new GLColor(Primary);
    pTooltipBackColor = new GLColor(0.03f, 0.04f, 0.07f, 0.96f);
    pTooltipBorderColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    // A model given before Init is kept; otherwise an empty one stands in, so drawing and hover
    // have something to read.
    if (!pModel)
        pModel = std::make_shared<GLLineChartModel>();
    return true;
}

void GLLineChart::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pBackgroundColor, &pPlotBackColor, &pBorderColor, &pGridColor, &pAxisColor,
                             &pTickTextColor, &pTitleColor, &pLabelColor, &pHoverColor, &pTooltipBackColor,
                             &pTooltipBorderColor})
    {
        // Nulling each pointer makes a second Destroy harmless to it, and the null plot colour is
        // what stops Render from drawing afterwards.
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Model and modes]
// ----

void GLLineChart::SetModel(std::shared_ptr<GLLineChartModel> Model)
{
    // A null argument is replaced by an empty model, so after this call pModel is set.
    pModel = Model ? std::move(Model) : std::make_shared<GLLineChartModel>();
    // The old range means nothing for new data. The next Render fits the view, unless
    // SetViewXRange comes first; the minimum span is refreshed right away because that call clamps
    // with it.
    bViewInitialized = false;
    UpdateMinViewSpan();
    ClearHoverState();
}

void GLLineChart::SetAreaMode(bool bOn)
{
    bAreaMode = bOn;
}

// Smoothing changes the points the line runs through, so a hover point found on the old curve may
// no longer lie on the new one. Area mode only adds a fill and can leave the hover alone.
void GLLineChart::SetSmoothLines(bool bOn)
{
    bSmoothLines = bOn;
    ClearHoverState();
}

void GLLineChart::SetInfiniteMode(bool bOn)
{
    // Together with bFollowToEnd this makes Render stick the view to the newest data each frame;
    // either flag alone does not.
    bInfiniteMode = bOn;
    ClearHoverState();
}

void GLLineChart::SetFollowToEnd(bool bOn)
{
    bFollowToEnd = bOn;
    // Every call re-snaps: owners call it after appending samples to jump to the newest.
    if (bOn) {
        // The order matters: the snap reads the minimum span, the clamp then repairs rounding from
        // the snap, and listeners get the final range.
        UpdateMinViewSpan();
        SnapViewToDataEnd();
        ClampViewToData();
        EmitViewChanged();
    }
    ClearHoverState();
}

// ----
// [View]
// ----

void GLLineChart::SetViewXRange(double Min, double Max, bool bEmit)
{
    // Marked before anything else can render, so EnsureViewInitialized does not replace the
    // caller's range with the full data.
    bViewInitialized = true;
    ViewXMin = Min;
    ViewXMax = Max;
    // Clamping before the signal means listeners hear the range in use, which can differ from the
    // one asked for: reversed ends are swapped, and in infinite follow mode only the requested
    // width survives.
    ClampViewToData();
    ClearHoverState();
    if (bEmit)
        EmitViewChanged();
}

void GLLineChart::FitViewToData(bool bEmit)
{
    UpdateMinViewSpan();
    AssignViewFromData();
    bViewInitialized = true;
    ClearHoverState();
    if (bEmit)
        EmitViewChanged();
}

// Runs from Render, so data added after construction is there when the first view is chosen.
// Unlike FitViewToData it sends no signal and leaves an existing view alone.
void GLLineChart::EnsureViewInitialized()
{
    if (bViewInitialized)
        return;
    UpdateMinViewSpan();
    AssignViewFromData();
    bViewInitialized = true;
}

void GLLineChart::AssignViewFromData()
{
    // These defaults become the view when there is no finite data, giving the axes a range from 0
    // to 1.
    double Min = 0.0, Max = 1.0;
    if (DataXBounds(Min, Max))
        PadFlatBounds(Min, Max);
    ViewXMin = Min;
    ViewXMax = Max;
}

void GLLineChart::UpdateMinViewSpan()
{
    double Min = 0.0, Max = 0.0;
    if (!DataXBounds(Min, Max)) {
        MinViewSpan = 1.0;
        return;
    }
    const double Span = std::fabs(Max - Min);
    // Zooming stops at a thousandth of the data: a span of 500 gives 0.5, while 0.0005 would give
    // 5e-7 and is raised to 1e-6. Flat data gets 1, the width PadFlatBounds gives it.
    MinViewSpan = Span <= 1e-9 ? 1.0 : std::max(Span / 1000.0, 1e-6);
}

double GLLineChart::EffectiveMinSpan() const
{
    // NaN or tiny: the floor. Infinite (written by an owner, or data spanning the whole
    // double range) could never be met by a finite view.
    if (!(MinViewSpan > 1e-9))
        return 1e-9;
    // A quarter of the double range leaves WidenToSpan room to place a view of this width with
    // both ends finite.
    return std::min(MinViewSpan, kLargest / 4.0);
}

bool GLLineChart::DataXBounds(double& OutMin, double& OutMax) const
{
    return pModel && pModel->GetXBounds(OutMin, OutMax);
}

// Repairs the view in stages: finite and ordered, then wide enough, then moved inside the data,
// then checked again for rounding. Each stage relies on the one before it. It can run repeatedly,
// and Render calls it every frame because the model may have changed since the last one.
void GLLineChart::ClampViewToData()
{
    // NaN would make the comparisons below false and slip through them, so a broken view is
    // replaced first.
    if (!std::isfinite(ViewXMin) || !std::isfinite(ViewXMax)) {
        ViewXMin = 0.0;
        ViewXMax = 1.0;
    } else if (ViewXMin > ViewXMax) {
        std::swap(ViewXMin, ViewXMax);
    }
    const double MinSpan = EffectiveMinSpan();
    // Widening comes before the shifts, which carry the width over, so they need not handle the
    // minimum span themselves.
    WidenToSpan(ViewXMin, ViewXMax, MinSpan);

    double DataMin = 0.0, DataMax = 0.0;
    // Without data there is nothing to stay inside of, and the repaired range is kept until data
    // arrives.
    if (!DataXBounds(DataMin, DataMax))
        return;
    PadFlatBounds(DataMin, DataMax);
    const double DataSpan = DataMax - DataMin;
    const double ViewSpan = ViewXMax - ViewXMin;
    // A view wider than the data cannot be shifted inside it, so it shows all of it: -5 to 20 over
    // data 0 to 10 becomes 0 to 10.
    if (ViewSpan >= DataSpan) {
        ViewXMin = DataMin;
        ViewXMax = DataMax;
    } else if (bInfiniteMode && bFollowToEnd) {
        // Same width, stuck to the newest data.
        ViewXMax = DataMax;
        ViewXMin = std::max(DataMin, DataMax - ViewSpan);
    } else {
        // Both cases shift the view without changing its width. Over data 0 to 100, a view of -20
        // to 30 becomes 0 to 50, and one of 80 to 130 becomes 50 to 100.
        if (ViewXMin < DataMin) {
            ViewXMin = DataMin;
            ViewXMax = DataMin + ViewSpan;
        }
        if (ViewXMax > DataMax) {
            ViewXMin = DataMax - ViewSpan;
            ViewXMax = DataMax;
        }
    }
    // Shifting by the data's bounds rounds: at X around 1.7e9 the width can come out a
    // spacing short of the minimum, and where the flat padding is lost to precision (X around
    // 1e17) it is zero. Only data narrower than the minimum span may give a narrower view.
    const double Floor = std::min(MinSpan, DataSpan);
    // If the padded data has no width, Floor is zero and the minimum span is used instead, so the
    // view still gets a positive width.
    if (!(ViewXMax > ViewXMin) || ViewXMax - ViewXMin < Floor)
        WidenToSpan(ViewXMin, ViewXMax, Floor > 0.0 ? Floor : MinSpan);
}

// Keeps the width and drops the position: over data 0 to 100, a view of 10 to 30 becomes 80 to
// 100. Without finite data the view is left alone.
void GLLineChart::SnapViewToDataEnd()
{
    double DataMin = 0.0, DataMax = 0.0;
    if (!DataXBounds(DataMin, DataMax))
        return;
    PadFlatBounds(DataMin, DataMax);
    const double MinSpan = EffectiveMinSpan();
    const double ViewSpan = ViewXMax - ViewXMin;
    // A non-finite view (NaN width) snaps with the minimum span.
    const double Span = ViewSpan > MinSpan ? ViewSpan : MinSpan;
    if (Span >= DataMax - DataMin) {
        ViewXMin = DataMin;
        ViewXMax = DataMax;
    } else {
        ViewXMin = DataMax - Span;
        ViewXMax = DataMax;
    }
}

void GLLineChart::EmitViewChanged()
{
    SignalViewChanged.emit(ViewXMin, ViewXMax);
}

// The signal with index -1 goes out only when a hover was active, so callers can clear on every
// pointer move without flooding listeners.
void GLLineChart::ClearHoverState()
{
    if (Hover.bActive)
        SignalHoverValue.emit(std::int32_t(-1), 0.0, 0.0);
    Hover = HoverState{};
}

// ----
// [State]
// ----

void GLLineChart::SerializeExtraState(json& j) const
{
    // These keys must match the ones ApplyExtraState reads; a key changed on one side is silently
    // ignored on loading.
    j["area_mode"] = bAreaMode;
    j["smooth_lines"] = bSmoothLines;
    j["infinite_mode"] = bInfiniteMode;
    j["follow_to_end"] = bFollowToEnd;
    j["auto_fit_y"] = bAutoFitY;
    j["view_initialized"] = bViewInitialized;
    // Before the first fit the range holds no choice worth saving. Without these two keys a
    // restored chart fits itself to its data.
    if (bViewInitialized) {
        j["view_x_min"] = ViewXMin;
        j["view_x_max"] = ViewXMax;
    }
}

// Each field is taken only if present and of the right type, so partial or older state leaves the
// rest unchanged. Apply it after SetModel, which marks the view as uninitialised and so discards a
// restored range.
void GLLineChart::ApplyExtraState(const json& j)
{
    if (!j.is_object())
        return;
    ReadBool(j, "area_mode", bAreaMode);
    ReadBool(j, "smooth_lines", bSmoothLines);
    ReadBool(j, "infinite_mode", bInfiniteMode);
    ReadBool(j, "follow_to_end", bFollowToEnd);
    ReadBool(j, "auto_fit_y", bAutoFitY);
    bool bSavedView = false;
    ReadBool(j, "view_initialized", bSavedView);
    if (!bSavedView)
        return;
    // Starting from the current range means a missing or unusable bound keeps its present value.
    double Min = ViewXMin, Max = ViewXMax;
    ReadNumber(j, "view_x_min", Min);
    ReadNumber(j, "view_x_max", Max);
    ViewXMin = Min;
    bViewInitialized = true;
    ViewXMax = Max;
    // Saved bounds may be reversed or lie outside today's data. If the data comes later, the clamp
    // in Render fits them then.
    ClampViewToData();
}

// ----
// [Drawing]
// ----

namespace {

namespace View = GLLineChartView;
namespace Draw = GLWidgetDraw;

// Fallback text metrics without a text renderer.
constexpr int kFallbackCellW = 8;
// With these sizes the layout still works without a font, so the plot rectangle used by the
// pointer code stays sensible.
constexpr int kFallbackCellH = 14;

using GLWidgetInternal::Renderer;

GLColor Opaque(const GLColor& C, float Alpha = 1.0f)
{
    return GLColor(C.R, C.G, C.B, Alpha);
}

// A square Side pixels wide centred on (X, Y), in its own group.
void DrawSquare(double X, double Y, double Side, double PxW, double PxH, const GLColor& Colour)
{
    // PxW and PxH are the size of one pixel in screen coordinates, so the square stays square
    // whatever the window's shape. Y grows upwards, hence the plus for the top edge.
    const double HX = 0.5 * Side * PxW, HY = 0.5 * Side * PxH;
    Draw::DrawRect(X - HX, Y + HY, X + HX, Y - HY, Colour);
}

// Does nothing while either pointer is null, so the pointer code need not check for itself.
void ClaimPointer()
{
    if (p && p->pTarvik)
        p->pTarvik->SetChildWindowCursorAndMarkProcessed(11);
}

} // namespace

int GLLineChart::TextPx() const
{
    // A positive FontPx is the owner's choice; zero or less falls back to the renderer's small
    // font, or 16 without a renderer.
    if (FontPx > 0)
        return GLTheme::ScaleTextPx(FontPx, 8, 128);
    const Rend* R = Renderer();
    return R ? R->FontSmallPx : 16;
}

// The screen is 2 units wide, so a plot 1.0 wide on a 1920-pixel screen is 960 pixels. Drawing and
// hover both pass this to the point reduction, so they work on the same line.
double GLLineChart::PlotPixelWidth() const
{
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    return std::fabs(PlotX2 - PlotX1) * 0.5 * W;
}

void GLLineChart::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

// Settles the layout before drawing: the view decides the Y range and ticks, the tick labels
// decide the margins, and the margins decide the plot rectangle. That rectangle is kept in PlotX1
// to PlotY2, where IsInsidePlot, panning, zooming and hover read it until the next frame.
void GLLineChart::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // The corners are stored without the offset and even while hidden; DeltaX and DeltaY move only
    // what is drawn and the plot rectangle.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    if (!bVisible)
        return;
    const double Left = std::min(RX1, RX2) + DeltaX, Right = std::max(RX1, RX2) + DeltaX;
    const double Top = std::max(RY1, RY2) + DeltaY, Bottom = std::min(RY1, RY2) + DeltaY;
    // Written as a negation so that NaN corners leave here too.
    if (!(Right > Left && Top > Bottom))
        return;

    EnsureViewInitialized();
    ClampViewToData();
    // Samples may have been added since the last frame, so following snaps again each time. No
    // signal is sent for this movement.
    if (bInfiniteMode && bFollowToEnd) {
        SnapViewToDataEnd();
        ClampViewToData();
    }

    TTF* Font = Draw::Text();
    const bool bText = Font != nullptr;
    const int Px = TextPx();
    const int TitlePx = GLTheme::ScaleTextPx(Px + 2, 8, 160);
    const double CellW = bText ? Draw::CellWidth(Font, Px) : kFallbackCellW;
    const double CellH = bText ? Draw::CellHeight(Font, Px) : kFallbackCellH;
    const double TitleCellH = bText ? Draw::CellHeight(Font, TitlePx) : kFallbackCellH;

    double YMin = 0.0, YMax = 1.0;
    const bool bHasData =
        View::PaddedYRange(pModel.get(), bAutoFitY, YPaddingFrac, ViewXMin, ViewXMax, YMin, YMax);
    CachedYMin = YMin;
    CachedYMax = YMax;
    const std::vector<View::AxisTick> YTicks = View::BuildTicks(YMin, YMax, DesiredYTicks);
    const std::vector<View::AxisTick> XTicks = View::BuildTicks(ViewXMin, ViewXMax, DesiredXTicks);

    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    // Size of one pixel in screen units, for example 2 / 800 = 0.0025. Margins are worked out in
    // pixels and converted with these.
    const double PxW = 2.0 / W, PxH = 2.0 / H;
    std::size_t LongestY = 1;
    for (const View::AxisTick& T : YTicks)
        LongestY = std::max(LongestY, T.Label.size());
    const double WidthPx = (Right - Left) / PxW;
    // Room for the widest Y label: five characters of 8 pixels give 40 + 24 = 64. The labels end 8
    // pixels left of the plot.
    const double MarginL = double(LongestY) * CellW + 24.0;
    // The last X label is centred on its tick: the right margin keeps it off the border.
    double MarginR = 14.0;
    if (!XTicks.empty()) {
        const View::AxisTick& Last = XTicks.back();
        const double PlotW0 = std::max(WidthPx - MarginL - MarginR, 0.0);
        // Example: in 600 pixels with a left margin of 64, the trial plot is 522 wide. A
        // six-character label of 8-pixel cells at T = 1 with a border of 2 needs 1 + 2 + 24 = 27,
        // so the margin grows from 14 to 27. At T = 0.9 the label has 52 pixels to spare and 14
        // stays.
        MarginR = std::max(MarginR, 0.5 * BorderWidth + 2.0 + 0.5 * double(Last.Label.size()) * CellW -
                                        (1.0 - Last.T) * PlotW0);
    }
    // Legend entries, right to left from the plot's right end, in rows over the plot: an
    // entry that would reach the Y axis title (first row) or the left padding starts a row
    // above. Offsets are pixels left of the plot's right end.
    struct LegendEntry
    {
        const GLLineChartSeries* Series;
        std::string Name;
        int Row;
        double X0;
    };
    std::vector<LegendEntry> Legend;
    if (bShowLegend && pModel) {
        const double Reach = WidthPx - MarginR - PaddingPx;
        const double FirstRowReach =
            Reach - (YAxisLabel.empty() ? 0.0 : double(YAxisLabel.size()) * CellW + 16.0);
        double Cursor = -PaddingPx;
        int Row = 0;
        const std::vector<GLLineChartSeries>& All = pModel->GetSeries();
        // Entries are placed from the right, so walking the series backwards makes each row read
        // left to right in series order.
        for (auto It = All.rbegin(); It != All.rend(); ++It) {
            if (!It->bVisible)
                continue;
            std::string Name = It->Name.empty() ? std::string("Series") : It->Name;
            // A 14 px swatch, 8 px, the name.
            const double EntryW = 14.0 + 8.0 + double(Name.size()) * CellW;
            // An entry too long for any row still goes into an empty one; without this test it
            // would leave that row blank and move up for nothing.
            const bool bRowUsed = Cursor < -PaddingPx;
            // EntryW - Cursor is how far left the entry would reach. With 8-pixel cells, padding
            // 10 and two five-letter names, the first takes 62 pixels and starts at -72, the
            // cursor moves to -88, and the second needs 150.
            if (bRowUsed && EntryW - Cursor > (Row == 0 ? FirstRowReach : Reach)) {
                ++Row;
                Cursor = -PaddingPx;
            }
            const double X0 = Cursor - EntryW;
            // Holds a pointer into the series, so they must not change before the legend is drawn
            // further down.
            Legend.push_back({&*It, std::move(Name), Row, X0});
            Cursor = X0 - 16.0;
        }
    }
    // Rows only ever grow while placing, so the last entry has the highest one.
    const int LegendRows = Legend.empty() ? 0 : Legend.back().Row + 1;
    // The first row also holds the Y axis title.
    const int TopRows = std::max(LegendRows, YAxisLabel.empty() ? 0 : 1);
    // With a cell height of 14, one row and no title this is 10 + 22 = 32 pixels. The row height
    // of CellH + 8 must match the legend's spacing in the text part below.
    const double MarginT = 10.0 + TopRows * (CellH + 8.0) + (Title.empty() ? 0.0 : TitleCellH + 6.0);
    const double MarginB = 10.0 + CellH + 8.0 + (XAxisLabel.empty() ? 0.0 : CellH + 6.0);
    PlotX1 = Left + MarginL * PxW;
    PlotX2 = Right - MarginR * PxW;
    PlotY1 = Top - MarginT * PxH;
    PlotY2 = Bottom + MarginB * PxH;
    // In a widget too small for its margins the plot takes the whole rectangle, so its width and
    // height stay positive for the mappings.
    if (!(PlotX2 > PlotX1 && PlotY1 > PlotY2)) {
        PlotX1 = Left, PlotX2 = Right, PlotY1 = Top, PlotY2 = Bottom;
    }

    Rend* R = Renderer();
    // Placed after the layout, so the plot rectangle is up to date even when nothing can be drawn.
    // The colour is null before Init and after Destroy.
    if (!R || !pPlotBackColor)
        return;
    const GLValueControl::DepthTestOff NoDepth;

    if (bHasBackground)
        Draw::DrawRect(Left, Top, Right, Bottom, *pBackgroundColor);
    Draw::DrawRect(PlotX1, PlotY1, PlotX2, PlotY2, *pPlotBackColor);
    const double PlotW = PlotX2 - PlotX1, PlotH = PlotY1 - PlotY2;
    if (bShowGrid) {
        for (const View::AxisTick& T : XTicks) {
            // T is the tick's fraction of the axis, 0 at the left; for Y ticks it counts up from
            // the bottom edge, PlotY2.
            const double X = PlotX1 + T.T * PlotW;
            Draw::DrawLine(X, PlotY1, X, PlotY2, *pGridColor, 1.0);
        }
        for (const View::AxisTick& T : YTicks) {
            const double Y = PlotY2 + T.T * PlotH;
            Draw::DrawLine(PlotX1, Y, PlotX2, Y, *pGridColor, 1.0);
        }
    }
    Draw::DrawOutline(PlotX1, PlotY1, PlotX2, PlotY2, *pAxisColor, 2.0);

    if (bHasData) {
        const View::PlotMapping Map(ViewXMin, ViewXMax, YMin, YMax, PlotX1, PlotY1, PlotX2, PlotY2);
        // The area fill starts at zero when the range contains it, otherwise at the lower edge: -5
        // to 10 fills from 0, 20 to 50 from 20. A base outside the range would lie outside the
        // plot.
        const double Base = (YMin > 0.0 || YMax < 0.0) ? YMin : 0.0;
        const float BaseY = float(Map.MapY(Base));
        const double PixelWidth = PlotPixelWidth();
        // Lives until the end of this block, so lines and the hover cross stay within the plot
        // while the labels drawn later may lie outside it.
        const Draw::StencilClip Clip(PlotX1, PlotY1, PlotX2, PlotY2);
        for (const GLLineChartSeries& S : pModel->GetSeries()) {
            if (!S.bVisible || S.Points.empty())
                continue;
            const std::vector<View::VisiblePoint> Pts =
                View::BuildSeriesRenderPoints(S, ViewXMin, ViewXMax, bSmoothLines, bInfiniteMode, PixelWidth);
            if (Pts.empty())
                continue;
            // One point makes no segment, so it is shown as a small square instead of vanishing.
            if (Pts.size() == 1) {
                DrawSquare(Map.MapX(Pts[0].X), Map.MapY(Pts[0].Y), 6.0, PxW, PxH, Opaque(S.LineColor));
                continue;
            }
            std::vector<float> Line;
            Line.reserve(2 * Pts.size());
            for (const View::VisiblePoint& V : Pts) {
                Line.push_back(float(Map.MapX(V.X)));
                Line.push_back(float(Map.MapY(V.Y)));
            }
            if (bAreaMode) {
                std::vector<float> Tris;
                // Each segment is two triangles of three X, Y pairs, 12 floats, and N points make
                // N - 1 segments.
                Tris.reserve(12 * (Pts.size() - 1));
                for (std::size_t I = 2; I < Line.size(); I += 2) {
                    const float PX = Line[I - 2], PY = Line[I - 1], CX = Line[I], CY = Line[I + 1];
                    Tris.insert(Tris.end(), {PX, BaseY, PX, PY, CX, BaseY, CX, BaseY, PX, PY, CX, CY});
                }
                // The fill goes first so that the line lies on top of it. endFrame is called only
                // after beginFrame succeeded.
                if (R->beginFrame()) {
                    R->drawTriangles(Tris, S.FillColor);
                    R->endFrame();
                }
            }
            if (R->beginFrame()) {
                R->drawPolyline(Line, S.LineColor, 3.0f, false);
                R->endFrame();
            }
        }
        if (Hover.bActive && bShowHoverMarker) {
            const GLColor Cross = Opaque(*pHoverColor, 0.55f);
            Draw::DrawLine(Hover.PlotX, PlotY1, Hover.PlotX, PlotY2, Cross, 1.5);
            Draw::DrawLine(PlotX1, Hover.PlotY, PlotX2, Hover.PlotY, Cross, 1.5);
            DrawSquare(Hover.PlotX, Hover.PlotY, 8.0, PxW, PxH, Opaque(*pHoverColor));
        }
    }

    if (bText) {
        const float Z = 0.03f;
        for (const View::AxisTick& T : XTicks)
            Font->Text3DC(T.Label.c_str(), float(PlotX1 + T.T * PlotW), float(PlotY2 - 0.75 * CellH * PxH), Z, Px,
                          *pTickTextColor);
        for (const View::AxisTick& T : YTicks)
            Font->Text3DR(T.Label.c_str(), float(PlotX1 - 8.0 * PxW), float(PlotY2 + T.T * PlotH), Z, Px,
                          *pTickTextColor);
        if (!XAxisLabel.empty())
            Font->Text3DC(XAxisLabel.c_str(), float(0.5 * (PlotX1 + PlotX2)), float(Bottom + 0.8 * CellH * PxH), Z,
                          Px, *pLabelColor);
        // The Y axis title and the first legend row share this height, which is why the layout
        // shortens the first row when there is a title.
        const float RowY = float(PlotY1 + 0.55 * CellH * PxH);
        if (!YAxisLabel.empty())
            Font->Text3DL(YAxisLabel.c_str(), float(Left + PaddingPx * PxW), RowY, Z, Px, *pLabelColor);
        if (!Title.empty())
            Font->Text3DC(Title.c_str(), float(0.5 * (Left + Right)), float(Top - 0.8 * TitleCellH * PxH), Z, TitlePx,
                          *pTitleColor);
        for (const LegendEntry& Entry : Legend) {
            // Turns the stored pixel offset into a position. The name starts 22 pixels in, the 14
            // of the swatch plus the gap of 8 counted in EntryW.
            const double X0 = PlotX2 + Entry.X0 * PxW;
            const float Y = float(RowY + Entry.Row * (CellH + 8.0) * PxH);
            Font->Text3DL(Entry.Name.c_str(), float(X0 + 22.0 * PxW), Y, Z, Px, *pTickTextColor);
            Draw::DrawLine(X0, Y, X0 + 14.0 * PxW, Y, Opaque(Entry.Series->LineColor), 4.0);
        }
        if (!bHasData)
            Font->Text3DC(EmptyText.c_str(), float(0.5 * (PlotX1 + PlotX2)), float(0.5 * (PlotY1 + PlotY2)), Z, Px,
                          *pLabelColor);
    }

    if (bHasBorder) {
        // Updated every frame because the focus can change between frames. The border comes last,
        // over everything else.
        GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
        Draw::DrawOutline(Left, Top, Right, Bottom, *pBorderColor, BorderWidth);
    }
}

// Draws the tooltip from the state left by UpdateHoverState, apart from Render and outside its
// plot clip, so the box may extend past the plot.
void GLLineChart::RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    TTF* Font = Draw::Text();
    if (!bVisible || !Hover.bActive || !Font || !pTooltipBackColor)
        return;
    const double Left = std::min(RX1, RX2) + DeltaX, Right = std::max(RX1, RX2) + DeltaX;
    const double Bottom = std::min(RY1, RY2) + DeltaY, Top = std::max(RY1, RY2) + DeltaY;
    const int Px = TextPx();
    const double CW = Draw::CellWidth(Font, Px), CH = Draw::CellHeight(Font, Px);
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    const double PxW = 2.0 / W, PxH = 2.0 / H;
    // A text of 20 characters at 8 pixels gives 160 + 16 = 176, leaving 8 pixels on each side; the
    // text is drawn 8 pixels in to match.
    const double BoxW = (CW * double(Hover.Tooltip.size()) + 16.0) * PxW;
    const double BoxH = (CH + 12.0) * PxH;
    const Draw::TooltipRect Box =
        Draw::PlaceTooltip(Hover.PlotX, Hover.PlotY, Hover.PlotY, BoxW, BoxH, 10.0 * PxH, Left, Top, Right, Bottom);
    const double X = Box.X1, BoxTop = Box.Y1, BoxBottom = Box.Y2;

    const GLValueControl::DepthTestOff NoDepth;
    Draw::DrawRect(X, BoxTop, X + BoxW, BoxBottom, *pTooltipBackColor);
    Draw::DrawOutline(X, BoxTop, X + BoxW, BoxBottom, *pTooltipBorderColor, 2.0);
    Font->Text3DL(Hover.Tooltip.c_str(), float(X + 8.0 * PxW), float(0.5 * (BoxTop + BoxBottom)), 0.1f, Px,
                  *pTickTextColor);
}

// ----
// [Pointer]
// ----

bool GLLineChart::IsInsidePlot(double x, double y) const
{
    // Tests the plot as last laid out by Render, edges included. PlotY1 is the top and therefore
    // the larger Y.
    return PlotX1 <= x && x <= PlotX2 && PlotY2 <= y && y <= PlotY1;
}

void GLLineChart::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    const GLValueControl::PointerFrame M = GLValueControl::ReadPointer();
    if (!M.bValid)
        return;
    if (ContainsPoint(M.X, M.Y))
        bHasMouseOver = true;
    // A drag goes on while the button is held, even after the pointer leaves the plot, and skips
    // hovering.
    if (bDraggingPan) {
        if (M.bDown) {
            // Converts pointer movement into data units: moving 0.16 right on a plot 1.6 wide with
            // a view of 0 to 100 shifts it by 10 to -10 to 90, and the clamp then holds it at the
            // data. The lower limits avoid dividing by or scaling with zero.
            const double Shift =
                (M.X - LastDragMouseX) / std::max(PlotX2 - PlotX1, 1e-9) * std::max(ViewXMax - ViewXMin, 1e-9);
            ViewXMin -= Shift;
            ViewXMax -= Shift;
            ClampViewToData();
            EmitViewChanged();
            // Moved along each time, so every call adds only the movement since the previous one.
            LastDragMouseX = M.X;
            ClearHoverState();
            ClaimPointer();
            return;
        }
        // Ends the drag when the button is found up, even if no release event reached the chart.
        bDraggingPan = false;
    }
    if (IsInsidePlot(M.X, M.Y)) {
        UpdateHoverState(M.X, M.Y);
        ClaimPointer();
    } else {
        ClearHoverState();
    }
    if (!M.bDown)
        bDraggingPan = false;
}

// Button 0 starts a pan; buttons 3 and 4 zoom in and out. Clicks outside the plot are left
// unconsumed.
void GLLineChart::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID == 0) {
        if (!IsInsidePlot(x, y))
            return;
        GLChildWindow::EventMouseClick(0, x, y);
        if (bEnableDragPan) {
            bDraggingPan = true;
            // The first pan step is measured from the press, so the view does not jump.
            LastDragMouseX = x;
            ClaimPointer();
        } else {
            GLValueControl::MarkConsumed();
        }
        return;
    }
    if ((ButtonID != 3 && ButtonID != 4) || !bEnableWheelZoom || !IsInsidePlot(x, y))
        return;
    const double T = View::Clamp01((x - PlotX1) / std::max(PlotX2 - PlotX1, 1e-9));
    const double Span = std::max(ViewXMax - ViewXMin, 1e-9);
    // Dividing and multiplying by the same factor makes one step in and one step out cancel: with
    // a step of 0.25, 100 becomes 80 and then 100 again.
    const double NewSpan = ButtonID == 3 ? Span / (1.0 + WheelZoomStep) : Span * (1.0 + WheelZoomStep);
    // The value under the pointer stays put: at T = 0.25 in a view of 0 to 100 the anchor is 25,
    // and a new span of 80 gives 5 to 85, where 25 is again a quarter of the way along. Clamping
    // at the data's ends can still move it.
    const double Anchor = ViewXMin + Span * T;
    SetViewXRange(Anchor - NewSpan * T, Anchor + NewSpan * (1.0 - T), true);
    // SetViewXRange has just cleared the hover, so it is found again for the new view without
    // waiting for the pointer to move.
    UpdateHoverState(x, y);
    GLValueControl::MarkConsumed();
}

// Takes no account of the position, so letting go outside the plot also ends the pan.
void GLLineChart::EventMouseRelease(int ButtonID, double, double)
{
    if (ButtonID == 0)
        bDraggingPan = false;
}

void GLLineChart::EventMouseDoubleClick(int ButtonID)
{
    if (ButtonID != 0)
        return;
    FitViewToData(true);
    GLValueControl::MarkConsumed();
}

void GLLineChart::EventMouseOut()
{
    bHasMouseOver = false;
    ClearHoverState();
}

// Projects the point onto the segment and returns the distance to the nearest spot, with OutT as
// its fraction from a to b. For a segment from (0, 0) to (10, 0), the point (3, 4) gives 4 at 0.3,
// and (13, 4) gives 5 at 1 because the fraction is held at the end.
double GLLineChart::DistancePointToSegmentPx(double px, double py, double ax, double ay, double bx, double by,
                                             double& OutT)
{
    const double DX = bx - ax, DY = by - ay;
    const double Len2 = DX * DX + DY * DY;
    // A segment of almost no length would divide by zero, so it is treated as the point a.
    if (Len2 <= 1e-9) {
        OutT = 0.0;
        return std::hypot(px - ax, py - ay);
    }
    const double T = std::clamp(((px - ax) * DX + (py - ay) * DY) / Len2, 0.0, 1.0);
    OutT = T;
    return std::hypot(px - (ax + T * DX), py - (ay + T * DY));
}

// Finds the nearest spot on any visible line within HoverDistancePx, measured in pixels because
// the X and Y units are not comparable. It rebuilds the points exactly as Render does, so the
// marker sits on the drawn line.
void GLLineChart::UpdateHoverState(double x, double y)
{
    if (!IsInsidePlot(x, y) || !pModel || pModel->Empty()) {
        ClearHoverState();
        return;
    }
    double YMin = 0.0, YMax = 1.0;
    // Worked out afresh instead of taken from the cached range, since a zoom may have changed the
    // view after the last Render.
    if (!View::PaddedYRange(pModel.get(), bAutoFitY, YPaddingFrac, ViewXMin, ViewXMax, YMin, YMax)) {
        ClearHoverState();
        return;
    }
    const double XSpan = std::max(ViewXMax - ViewXMin, 1e-9), YSpan = YMax - YMin;
    const View::PlotMapping Map(ViewXMin, ViewXMax, YMin, YMax, PlotX1, PlotY1, PlotX2, PlotY2);
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    const double PX = View::NdcToPixelX(x, W), PY = View::NdcToPixelY(y, H);
    const double PixelWidth = PlotPixelWidth();

    double Best = kLargest;
    HoverState Found;
    const std::vector<GLLineChartSeries>& All = pModel->GetSeries();
    for (std::size_t Index = 0; Index < All.size(); ++Index) {
        const GLLineChartSeries& S = All[Index];
        if (!S.bVisible || S.Points.empty())
            continue;
        const std::vector<View::VisiblePoint> Pts =
            View::BuildSeriesRenderPoints(S, ViewXMin, ViewXMax, bSmoothLines, bInfiniteMode, PixelWidth);
        // Starts at 1 because it works on pairs; a series reduced to a single point is drawn but
        // cannot be hovered.
        for (std::size_t I = 1; I < Pts.size(); ++I) {
            const View::VisiblePoint& A = Pts[I - 1];
            const View::VisiblePoint& B = Pts[I];
            const double AX = Map.MapX(A.X), AY = Map.MapY(A.Y), BX = Map.MapX(B.X), BY = Map.MapY(B.Y);
            double T = 0.0;
            const double D = DistancePointToSegmentPx(PX, PY, View::NdcToPixelX(AX, W), View::NdcToPixelY(AY, H),
                                                      View::NdcToPixelX(BX, W), View::NdcToPixelY(BY, H), T);
            // On equal distances the earlier segment and series win. The negation also rejects a
            // NaN distance.
            if (!(D <= HoverDistancePx && D < Best))
                continue;
            Best = D;
            Found.bActive = true;
            Found.SeriesIndex = std::int32_t(Index);
            // Interpolated along the segment, so the reported value may lie between two samples.
            Found.X = A.X + T * (B.X - A.X);
            Found.Y = A.Y + T * (B.Y - A.Y);
            Found.PlotX = AX + T * (BX - AX);
            Found.PlotY = AY + T * (BY - AY);
            Found.DistancePx = D;
            Found.Tooltip = (S.Name.empty() ? std::string("Series") : S.Name) + "  X:" +
                            View::FormatValueForStep(Found.X, XSpan / 10.0) + "  Y:" +
                            View::FormatValueForStep(Found.Y, YSpan / 10.0);
        }
    }
    if (!Found.bActive) {
        ClearHoverState();
        return;
    }
    // Listeners are told only when the series or value changes, so a pointer at rest does not
    // repeat the signal.
    const bool bChanged = !Hover.bActive || Hover.SeriesIndex != Found.SeriesIndex ||
                          std::fabs(Hover.X - Found.X) > 1e-9 || std::fabs(Hover.Y - Found.Y) > 1e-9;
    // Stored even when nothing is signalled, since the marker's place on screen can change while
    // the value stays. Found is moved from here, so the signal reads Hover.
    Hover = std::move(Found);
    if (bChanged)
        SignalHoverValue.emit(Hover.SeriesIndex, Hover.X, Hover.Y);
}
