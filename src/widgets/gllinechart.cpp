#include "widgets/gllinechart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "text/gltheme.h"
#include "widgets/gllinechart_view.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

bool Finite(const GLLineChartPoint& P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y);
}

// Data bounds of one flat X get half a unit on each side, so a single sample has a view.
void PadFlatBounds(double& Min, double& Max)
{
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
    for (int Step = 0; Step < 4 && std::isfinite(Max) && Max - Min < Span; ++Step)
        Max = std::nextafter(Max, kLargest);
    if (std::isfinite(Max) && Max - Min >= Span)
        return;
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
    if (It != j.end() && It->is_number())
        Field = It->get<double>();
}

} // namespace

// ---- GLLineChartModel ----------------------------------------------------------------------

void GLLineChartModel::Clear()
{
    Series.clear();
}

void GLLineChartModel::SetSeries(std::vector<GLLineChartSeries> NewSeries)
{
    Series = std::move(NewSeries);
}

void GLLineChartModel::AddSeries(GLLineChartSeries NewSeries)
{
    Series.push_back(std::move(NewSeries));
}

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

bool GLLineChartModel::GetVisibleYBounds(double XMin, double XMax, double& OutMin, double& OutMax) const
{
    RunningRange Range;
    auto Include = [&Range](double Y) {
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
            if (XMin <= A.X && A.X <= XMax)
                Include(A.Y);
            if (I + 1 >= End || !Finite(S.Points[I + 1]))
                continue;
            const GLLineChartPoint& B = S.Points[I + 1];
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

// ---- GLLineChart: life cycle ---------------------------------------------------------------

GLLineChart::GLLineChart() = default;

GLLineChart::GLLineChart(int id) : GLChildWindow(static_cast<unsigned long>(id)) {}

bool GLLineChart::Init()
{
    GLChildWindow::Init();
    const GLColor& Muted = GLTheme::MutedTextColor();
    const GLColor& Primary = GLTheme::PrimaryTextColor();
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
        delete *Colour;
        *Colour = nullptr;
    }
}

// ---- Model and modes -----------------------------------------------------------------------

void GLLineChart::SetModel(std::shared_ptr<GLLineChartModel> Model)
{
    pModel = Model ? std::move(Model) : std::make_shared<GLLineChartModel>();
    bViewInitialized = false;
    UpdateMinViewSpan();
    ClearHoverState();
}

void GLLineChart::SetAreaMode(bool bOn)
{
    bAreaMode = bOn;
}

void GLLineChart::SetSmoothLines(bool bOn)
{
    bSmoothLines = bOn;
    ClearHoverState();
}

void GLLineChart::SetInfiniteMode(bool bOn)
{
    bInfiniteMode = bOn;
    ClearHoverState();
}

void GLLineChart::SetFollowToEnd(bool bOn)
{
    bFollowToEnd = bOn;
    // Every call re-snaps: owners call it after appending samples to jump to the newest.
    if (bOn) {
        UpdateMinViewSpan();
        SnapViewToDataEnd();
        ClampViewToData();
        EmitViewChanged();
    }
    ClearHoverState();
}

// ---- View ----------------------------------------------------------------------------------

void GLLineChart::SetViewXRange(double Min, double Max, bool bEmit)
{
    bViewInitialized = true;
    ViewXMin = Min;
    ViewXMax = Max;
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
    MinViewSpan = Span <= 1e-9 ? 1.0 : std::max(Span / 1000.0, 1e-6);
}

double GLLineChart::EffectiveMinSpan() const
{
    // NaN or tiny: the floor. Infinite (written by an owner, or data spanning the whole
    // double range) could never be met by a finite view.
    if (!(MinViewSpan > 1e-9))
        return 1e-9;
    return std::min(MinViewSpan, kLargest / 4.0);
}

bool GLLineChart::DataXBounds(double& OutMin, double& OutMax) const
{
    return pModel && pModel->GetXBounds(OutMin, OutMax);
}

void GLLineChart::ClampViewToData()
{
    if (!std::isfinite(ViewXMin) || !std::isfinite(ViewXMax)) {
        ViewXMin = 0.0;
        ViewXMax = 1.0;
    } else if (ViewXMin > ViewXMax) {
        std::swap(ViewXMin, ViewXMax);
    }
    const double MinSpan = EffectiveMinSpan();
    WidenToSpan(ViewXMin, ViewXMax, MinSpan);

    double DataMin = 0.0, DataMax = 0.0;
    if (!DataXBounds(DataMin, DataMax))
        return;
    PadFlatBounds(DataMin, DataMax);
    const double DataSpan = DataMax - DataMin;
    const double ViewSpan = ViewXMax - ViewXMin;
    if (ViewSpan >= DataSpan) {
        ViewXMin = DataMin;
        ViewXMax = DataMax;
    } else if (bInfiniteMode && bFollowToEnd) {
        // Same width, stuck to the newest data.
        ViewXMax = DataMax;
        ViewXMin = std::max(DataMin, DataMax - ViewSpan);
    } else {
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
    if (!(ViewXMax > ViewXMin) || ViewXMax - ViewXMin < Floor)
        WidenToSpan(ViewXMin, ViewXMax, Floor > 0.0 ? Floor : MinSpan);
}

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

void GLLineChart::ClearHoverState()
{
    if (Hover.bActive)
        SignalHoverValue.emit(std::int32_t(-1), 0.0, 0.0);
    Hover = HoverState{};
}

// ---- State ---------------------------------------------------------------------------------

void GLLineChart::SerializeExtraState(json& j) const
{
    j["area_mode"] = bAreaMode;
    j["smooth_lines"] = bSmoothLines;
    j["infinite_mode"] = bInfiniteMode;
    j["follow_to_end"] = bFollowToEnd;
    j["auto_fit_y"] = bAutoFitY;
    j["view_initialized"] = bViewInitialized;
    if (bViewInitialized) {
        j["view_x_min"] = ViewXMin;
        j["view_x_max"] = ViewXMax;
    }
}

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
    double Min = ViewXMin, Max = ViewXMax;
    ReadNumber(j, "view_x_min", Min);
    ReadNumber(j, "view_x_max", Max);
    ViewXMin = Min;
    bViewInitialized = true;
    ViewXMax = Max;
    ClampViewToData();
}
