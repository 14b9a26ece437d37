/*
 * Turns GPU sample histories into a text summary and a line chart. BackgroundTick requests
 * redraws, Render takes a snapshot through RefreshTelemetry when one is due, and LayoutChildren
 * then sizes the children around the new text. The refresh formats the first history with
 * SummaryText and ChartSeries and replaces the contents of the model the chart shares. Changes in
 * the spin box come back through ApplySampleIntervalMs. Init creates the children, and Destroy
 * nulls their pointers, which the refresh and the layout test before going on.
 */
#include "monitor/gpumonitorwindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow_text_fit.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"

namespace {

constexpr int kSummaryId = 1;
constexpr int kChartId = 2;
constexpr int kSampleLabelId = 3;
constexpr int kSampleSpinId = 4;

template <typename T>
T* Place(T* Child, double SX1, double SY1, double SX2, double SY2)
{
    Child->SX1 = SX1, Child->SY1 = SY1, Child->SX2 = SX2, Child->SY2 = SY2;
    return Child;
}

// A null colour is skipped and alpha keeps its value. The comma operators make the three
// assignments one statement, so all of them depend on the if.
void SetRgb(GLColor* Colour, float R, float G, float B)
{
    if (Colour)
        Colour->R = R, Colour->G = G, Colour->B = B;
}

// Fixed notation with one decimal, whatever the process locale.
std::string OneDecimal(double Value)
{
    std::ostringstream Out;
    Out.imbue(std::locale::classic());
    Out << std::fixed << std::setprecision(1) << Value;
    return Out.str();
}

std::string ClockText(std::int32_t MHz)
{
    return MHz < 0 ? std::string("-") : std::to_string(MHz) + " MHz";
}

std::string SamplingText(int Milliseconds)
{
    return "GPU telemetry sampling every " + std::to_string(Milliseconds) + " ms.";
}

// ChartSeries walks these rows in order, so a row added to Specs becomes another chart line
// without further code.
struct SeriesSpec
{
    const char* Name;
    float R, G, B;
    // The value plotted; false leaves the sample out.
    std::function<bool(const GpuTelemetrySample&, double&)> Value;
};

// A figure below zero is a missing one.
template <typename Field>
std::function<bool(const GpuTelemetrySample&, double&)> IfPresent(Field GpuTelemetrySample::*Member)
{
    // Captures the member pointer by value, so the function can outlive this call. Out is written
    // even when the result is false and must then be ignored: -1 is left out, 0 is plotted.
    return [Member](const GpuTelemetrySample& S, double& Out) {
        Out = static_cast<double>(S.*Member);
        return Out >= 0.0;
    };
}

const std::vector<SeriesSpec>& Specs()
{
    static const std::vector<SeriesSpec> List = {
        {"GPU %", 0.25f, 0.85f, 1.0f, IfPresent(&GpuTelemetrySample::GpuUtilizationPercent)},
        {"Temp C", 1.0f, 0.45f, 0.2f, IfPresent(&GpuTelemetrySample::TemperatureC)},
        {"Power W", 0.95f, 0.82f, 0.25f, IfPresent(&GpuTelemetrySample::PowerWatts)},
        {"Fan %", 0.78f, 0.54f, 1.0f, IfPresent(&GpuTelemetrySample::FanPercent)},
        // A missing figure is 0 bytes and plots as 0.
        {"VRAM GB", 0.55f, 0.95f, 0.45f,
         [](const GpuTelemetrySample& S, double& Out) {
             Out = static_cast<double>(S.VramUsedBytes) / double(1ull << 30);
             return true;
         }},
        {"Frame ms", 1.0f, 0.78f, 0.2f, IfPresent(&GpuTelemetrySample::FrameTimeMs)},
    };
    return List;
}

} // namespace

GpuMonitorWindow::GpuMonitorWindow() = default;

GpuMonitorWindow::GpuMonitorWindow(std::uint64_t WindowId) : GLWindow(WindowId) {}

GpuMonitorWindow::~GpuMonitorWindow()
{
    ChartModel.reset();
    Monitor.Stop();
}

bool GpuMonitorWindow::Init()
{
    if (!GLWindow::Init())
        return false;

    sTitleBarText = "GPU Monitor";
    bHasStatusBar = true;
    // Room for the five summary lines beside the controls and a chart under them.
    MinWidthPx = 820.0;
    MinHeightPx = 560.0;
    // The five summary lines unwrapped beside the interval control, however wide the figures
    // grow; held to the screen.
    DefaultWidthPx = 1040.0;
    if (pColor)
        *pColor = GLColor(0.035f, 0.055f, 0.09f, 1.0f);
    SetRgb(pBorderColor, 0.3f, 0.46f, 0.68f);
    SetRgb(pTitleBarColor, 0.08f, 0.16f, 0.28f);
    SetRgb(pTitleBarTextColor, 0.92f, 0.96f, 1.0f);

    pSummary = EmplaceChild<GLLabel>(kSummaryId, kSummaryId);
    pSampleLabel = EmplaceChild<GLLabel>(kSampleLabelId, kSampleLabelId);
    pSampleSpin = EmplaceChild<GLSpinBox>(kSampleSpinId, kSampleSpinId);
    pChart = EmplaceChild<GLLineChart>(kChartId, kChartId);

    ChartModel = std::make_shared<GLLineChartModel>();
    // Set before Start below, so that sampling begins at this interval and not at the sampler
    // thread's own default of 1000 ms.
    Monitor.SetSampleInterval(std::chrono::milliseconds(kDefaultSampleIntervalMs));

    Place(pSummary, 0.03, 0.03, 0.76, 0.205);
    pSummary->FontPx = 15;
    pSummary->MaxVisibleLines = 5;
    pSummary->Alignment = GLLabel::AlignLeft;
    pSummary->VerticalAlignment = GLLabel::VerticalAlignTop;
    pSummary->PaddingPx = 4.0;
    pSummary->bScaleFontWithControl = false;
    // LayoutChildren turns wrapping on: only a line too wide for the summary breaks.
    pSummary->bWrapText = false;
    pSummary->sText.clear();

    Place(pSampleLabel, 0.77, 0.035, 0.87, 0.09);
    pSampleLabel->FontPx = 13;
    pSampleLabel->bHasBackground = false;
    pSampleLabel->bHasBorder = false;
    pSampleLabel->PaddingPx = 2.0;
    pSampleLabel->bScaleFontWithControl = false;
    pSampleLabel->Alignment = GLLabel::AlignLeft;
    pSampleLabel->sText = "Sample";

    Place(pSampleSpin, 0.87, 0.03, 0.97, 0.095);
    pSampleSpin->MinValue = kMinSampleIntervalMs;
    pSampleSpin->MaxValue = kMaxSampleIntervalMs;
    pSampleSpin->Step = 50;
    pSampleSpin->Precision = 0;
    pSampleSpin->bIntegerMode = true;
    pSampleSpin->sSuffix = " ms";
    SetRgb(pSampleSpin->pBackColor, 0.1f, 0.14f, 0.21f);
    SetRgb(pSampleSpin->pBorderColor, 0.62f, 0.7f, 0.86f);
    SetRgb(pSampleSpin->pButtonColor, 0.18f, 0.26f, 0.4f);
    SetRgb(pSampleSpin->pButtonHoverColor, 0.26f, 0.38f, 0.56f);
    SetRgb(pSampleSpin->pTextColor, 0.96f, 0.98f, 1.0f);
    SetRgb(pSampleSpin->pButtonTextColor, 0.96f, 0.98f, 1.0f);
    pSampleSpin->SetValue(kDefaultSampleIntervalMs, false);
    // Connected only after the starting value is in place, so setting that value cannot run
    // ApplySampleIntervalMs before the monitor has started.
    pSampleSpin->SignalValueChanged.connect([this](double Value) { ApplySampleIntervalMs(Value); });

    Place(pChart, 0.03, 0.225, 0.97, 0.96);
    pChart->SetModel(ChartModel);
    pChart->SetInfiniteMode(true);
    pChart->SetFollowToEnd(true);
    pChart->SetSmoothLines(false);
    pChart->XAxisLabel = "Time (s)";
    // The series' names carry their units.
    pChart->YAxisLabel = "Value";

    // A failed Start does not fail Init: the window still opens and shows the monitors' own
    // status. One vendor's success is enough for the sampling text.
    SetStatusBarText(Monitor.Start() ? SamplingText(kDefaultSampleIntervalMs) : Monitor.Status());
    return true;
}

void GpuMonitorWindow::Destroy()
{
    // Sampling stops before anything is torn down. The pointers only observe children that the
    // base destroys, so they are cleared first and a later refresh or layout returns early.
    Monitor.Stop();
    pSummary = nullptr;
    pSampleLabel = nullptr;
    pSampleSpin = nullptr;
    pChart = nullptr;
    ChartModel.reset();
    GLWindow::Destroy();
}

void GpuMonitorWindow::BackgroundTick()
{
    if (!bVisible || bIconified)
        return;
    // Nothing to sample: the status drawn last stands until the monitors say otherwise.
    if (bDrawnWithoutData && Monitor.Status() == pSummary->sText && Monitor.Snapshot().empty())
        return;
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}

bool GpuMonitorWindow::IsRefreshDue(std::uint64_t NowMs, double LastRefreshSeconds)
{
    // Rounding recovers the whole tick count that Render stored as seconds: 1.25 becomes 1250, so
    // a frame at 1349 is 99 ms later and not due, while 1350 is. The comparison NowMs < LastMs
    // comes first because the unsigned subtraction would wrap.
    const auto LastMs = static_cast<std::uint64_t>(std::llround(std::max(LastRefreshSeconds, 0.0) * 1000.0));
    return NowMs < LastMs || NowMs - LastMs >= kRefreshIntervalMs;
}

void GpuMonitorWindow::Render(double DeltaX, double DeltaY)
{
    const std::uint64_t NowMs = sdl_compat::SDL_GetTicks();
    if (IsRefreshDue(NowMs, LastRefreshSeconds)) {
        LastRefreshSeconds = double(NowMs) * 0.001;
        RefreshTelemetry();
    }
    // Placed after the refresh, because the layout measures the summary's new text, and before the
    // base draws the children at these positions.
    LayoutChildren();
    // Each vendor's state is a part of its own, the second dropped whole on a narrow bar:
    // the summary above shows both.
    const std::vector<std::string> Parts = GLWindowTextFit::SplitStatusParts(sStatusBarText, "  ");
    if (!Parts.empty() && sStatusBarText.find('\n') == std::string::npos)
        FitStatusBarParts(Parts, {1});
    GLWindow::Render(DeltaX, DeltaY);
}

void GpuMonitorWindow::LayoutChildren()
{
    Rend* R = p ? p->pRend : nullptr;
    TTF* Font = R ? R->pTTF : nullptr;
    if (!Font || !pSummary || !pSampleLabel || !pSampleSpin || !pChart || !p->pCoreSDL)
        return;
    double L = 0.0, T = 0.0, Rt = 0.0, B = 0.0;
    GetChildContentRect(L, T, Rt, B);
    // The content rectangle is in NDC, which spans 2 across the screen, hence the half: -0.5 to
    // 0.5 on 1920 px is 960 px. The lower bound of 1 keeps the divisions by W and H defined.
    const double W = std::max(1.0, (Rt - L) * 0.5 * std::max(p->pCoreSDL->Width, 1));
    const double H = std::max(1.0, (T - B) * 0.5 * std::max(p->pCoreSDL->Height, 1));

    // The spin box: its widest value between the two buttons, with 6 px on either side.
    const int SpinPx = std::max(R->FontSmallerPx, 8);
    const std::string Widest = pSampleSpin->sPrefix + pSampleSpin->FormatValue(pSampleSpin->MaxValue) +
                               pSampleSpin->sSuffix;
    // The buttons take their ratio of the width on each side, so the text's width is divided by
    // what remains. Seven cells of 8 px with a ratio of 0.2 need (56 + 12) / 0.6, about 113 px; in
    // a content width of 1000 px the left edge then moves from 0.87 to about 0.857.
    const double SpinW = (GLUtf8::DisplayWidth(Widest) * Font->GetCellWidth(SpinPx) + 12.0) /
                         std::max(1.0 - 2.0 * pSampleSpin->ButtonWidthRatio, 0.2);
    const double ControlsH = std::max(0.065, (Font->GetCellHeight(SpinPx) + 6.0) / H);
    pSampleSpin->SX2 = 0.97;
    pSampleSpin->SX1 = std::min(0.87, 0.97 - SpinW / W);
    pSampleSpin->SY1 = 0.03;
    pSampleSpin->SY2 = 0.03 + ControlsH;

    // The caption left of it, 4 px apart, centred on the same line.
    const int CaptionPx = GLTheme::ScaleTextPx(pSampleLabel->FontPx, 8, 256);
    const double CaptionW =
        GLUtf8::DisplayWidth(pSampleLabel->sText) * Font->GetCellWidth(CaptionPx) + 2.0 * pSampleLabel->PaddingPx + 4.0;
    pSampleLabel->SX2 = pSampleSpin->SX1;
    pSampleLabel->SX1 = std::min(0.77, pSampleLabel->SX2 - CaptionW / W);
    const double CaptionH = std::max(0.055, (Font->GetCellHeight(CaptionPx) + 2.0 * pSampleLabel->PaddingPx) / H);
    const double ControlsMiddle = 0.03 + 0.5 * ControlsH;
    pSampleLabel->SY1 = ControlsMiddle - 0.5 * CaptionH;
    pSampleLabel->SY2 = ControlsMiddle + 0.5 * CaptionH;

    // The summary up to the caption, its lines wrapped as the label wraps them; as tall as
    // its lines, leaving the chart 45 % of the window at least.
    pSummary->SX1 = 0.03;
    pSummary->SX2 = std::max(pSummary->SX1 + 0.05, std::min(0.76, pSampleLabel->SX1 - 0.01));
    const int SummaryPx = GLTheme::ScaleTextPx(pSummary->FontPx, 8, 256);
    const double CellH = std::max(1, Font->GetCellHeight(SummaryPx));
    const double Usable = (pSummary->SX2 - pSummary->SX1) * W - 2.0 * pSummary->PaddingPx;
    // At least four characters, even where the padding leaves no room; 700 px with 9 px cells
    // gives 77.
    const int MaxChars = std::max(4, int(std::floor(Usable / std::max(1, Font->GetCellWidth(SummaryPx)))));
    pSummary->bWrapText = true;
    const int Lines = int(WrapLabelLines(pSummary->sText, MaxChars).size());
    const double Room = std::max(0.205 - 0.03, 0.96 - 0.02 - 0.45 - 0.03);
    const int Fitting = int(std::floor((Room * H - 2.0 * pSummary->PaddingPx - CellH) / (1.15 * CellH))) + 1;
    const int Shown = std::clamp(Lines, 1, std::max(Fitting, 1));
    pSummary->MaxVisibleLines = Shown;
    // The same line spacing turned back into a fraction: five lines at those sizes take (8 + 20 +
    // 92) / 600 = 0.2, so the summary ends at 0.23 and the chart starts at 0.25.
    const double SummaryH = (2.0 * pSummary->PaddingPx + CellH + (Shown - 1) * 1.15 * CellH) / H;
    pSummary->SY1 = 0.03;
    pSummary->SY2 = std::max(0.205, 0.03 + SummaryH);

    pChart->SY1 = pSummary->SY2 + 0.02;
    pChart->SY2 = 0.96;
}

std::string GpuMonitorWindow::SummaryText(const GpuTelemetryHistory& History)
{
    const GpuTelemetrySample& S = History.Samples.back();
    std::string Text = History.Device.Name;
    Text += "\nGPU " + std::to_string(S.GpuUtilizationPercent) + "%  |  Temp " + std::to_string(S.TemperatureC) + " C";
    if (S.FanPercent >= 0)
        Text += "  |  Fan " + std::to_string(S.FanPercent) + "%";
    Text += "  |  Perf State " + (S.PerformanceState < 0 ? std::string("-") : "P" + std::to_string(S.PerformanceState));
    Text += "\nVRAM " + std::to_string(S.VramUsedBytes >> 20) + " / " + std::to_string(S.VramTotalBytes >> 20) +
            " MB  |  Power " + OneDecimal(S.PowerWatts) + " W";
    Text += "\nGraphics Clock " + ClockText(S.GraphicsClockMHz) + "  |  SM Clock " + ClockText(S.SmClockMHz);
    Text += "\nMemory Clock " + ClockText(S.MemoryClockMHz) + "  |  Frame Time " +
            (S.FrameTimeMs < 0.0 ? std::string("-") : OneDecimal(S.FrameTimeMs) + " ms");
    return Text;
}

std::vector<GLLineChartSeries> GpuMonitorWindow::ChartSeries(const GpuTelemetryHistory& History)
{
    std::vector<GLLineChartSeries> All;
    All.reserve(Specs().size());
    for (const SeriesSpec& Spec : Specs()) {
        GLLineChartSeries Series;
        Series.Name = Spec.Name;
        Series.LineColor = GLColor(Spec.R, Spec.G, Spec.B, 1.0f);
        Series.FillColor = GLColor(Spec.R, Spec.G, Spec.B, 0.1f);
        Series.bVisible = true;
        Series.Points.reserve(History.Samples.size());
        for (const GpuTelemetrySample& Sample : History.Samples) {
            double Y = 0.0;
            // A missing figure drops the point from this series alone, so the series can differ in
            // length.
            if (Spec.Value(Sample, Y))
                Series.Points.push_back({Sample.TimestampSeconds, Y, std::string()});
        }
        All.push_back(std::move(Series));
    }
    return All;
}

void GpuMonitorWindow::RefreshTelemetry()
{
    if (!pSummary || !ChartModel)
        return;
    const std::vector<GpuTelemetryHistory> Histories = Monitor.Snapshot();
    bDrawnWithoutData = Histories.empty();
    if (Histories.empty()) {
        // Stored unaltered, because BackgroundTick compares this text with the current status to
        // decide whether the window may rest.
        pSummary->sText = Monitor.Status();
        return;
    }
    const GpuTelemetryHistory& First = Histories.front();
    // SummaryText reads the last sample, so an empty history must leave here. The chart is not
    // touched and keeps the series it had.
    if (First.Samples.empty()) {
        pSummary->sText = First.Device.Name + " \u2014 waiting for telemetry";
        return;
    }
    pSummary->sText = SummaryText(First);

    std::vector<GLLineChartSeries>& Series = ChartModel->MutableSeries();
    // The model is reused between refreshes; without the clear, each refresh would append the same
    // six series again.
    Series.clear();
    for (GLLineChartSeries& One : ChartSeries(First))
        Series.push_back(std::move(One));
    // Applied again now that the points have been replaced; with the flag off, the chart's view is
    // left alone.
    if (pChart && pChart->bFollowToEnd)
        pChart->SetFollowToEnd(true);
}

void GpuMonitorWindow::ApplySampleIntervalMs(double Milliseconds)
{
    // Rounding and clamping come before the cast, since converting NaN or an out-of-range double
    // to int is undefined. 250.4 becomes 250, 40 becomes 100 and 5000 becomes 1000.
    double Rounded = std::round(Milliseconds);
    // NaN too ends at the lower bound.
    if (!(Rounded >= kMinSampleIntervalMs))
        Rounded = kMinSampleIntervalMs;
    if (Rounded > kMaxSampleIntervalMs)
        Rounded = kMaxSampleIntervalMs;
    const int Interval = static_cast<int>(Rounded);
    Monitor.SetSampleInterval(std::chrono::milliseconds(Interval));
    SetStatusBarText(SamplingText(Interval));
    RefreshTelemetry();
}
