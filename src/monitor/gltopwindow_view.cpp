// DOZazView: data refresh, page layout, drawing primitives and number formats.
//
// Sections, in order: [Colours], [Data], [Page], [Primitives], [Formats]

#include "monitor/gltopwindow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

#include "core/core.h"
#include "core/printf_text.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"

// ----
// [Colours]
// ----
// Text colours and the fixed colours of the panel furniture.

const GLColor kTopTextPrimary(0.08f, 1.0f, 0.2f, 1.0f);
const GLColor kTopTextSecondary(0.06f, 0.88f, 0.16f, 1.0f);
const GLColor kTopTextHeader(0.0f, 1.0f, 0.1f, 1.0f);
const GLColor kTopTextDim(0.02f, 0.62f, 0.1f, 0.9f);
const GLColor kTopTextHot(0.38f, 1.0f, 0.08f, 1.0f);
const GLColor kTopTextEnded(0.62f, 0.66f, 0.68f, 1.0f);
const GLColor kTopPanelTitle(1.0f, 0.05f, 0.04f, 1.0f);
const GLColor kTopTextValue(1.0f, 0.95f, 0.02f, 1.0f);

namespace {

const GLColor kViewBackground(0.01f, 0.014f, 0.02f, 1.0f);
const GLColor kPanelFill(0.025f, 0.035f, 0.048f, 0.96f);
const GLColor kPanelTopEdge(0.14f, 0.55f, 0.72f, 1.0f);
const GLColor kPanelEdge(0.08f, 0.2f, 0.28f, 1.0f);
const GLColor kBarTrack(0.055f, 0.07f, 0.088f, 1.0f);
const GLColor kChartBackground(0.01f, 0.016f, 0.024f, 1.0f);

constexpr const char* kNoGpuMonitorText = "GPU monitoring unavailable.";
// GPU histories are long (up to 6000 samples per device): they are copied at most this often.
constexpr double kGpuSnapshotIntervalSeconds = 0.5;

// What the left column's panels hold below their charts (the CPU panel's core rows aside),
// and the room between panels.
constexpr double kCpuBelowChart =
    kCpuChartSeparatorGap + kCpuCoreTopGap + kCpuCoreBaselineOffset + kCpuCoreBottomPadding;
constexpr double kPanelBelowChart = 0.022;
constexpr double kPanelGap = 0.012;
constexpr double kMinimumChartHeight = 0.12;

// Charts draw at most this many segments, however long the history.
constexpr long kMinHistoryPoints = 64;
constexpr long kMaxHistoryPoints = 180;

int ScaledFontPx(int FontPx)
{
    return GLTheme::ScaleTextPx(FontPx, 8, 128);
}

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

bool AllFinite(std::initializer_list<double> Values)
{
    for (double Value : Values)
        if (!std::isfinite(Value))
            return false;
    return true;
}

} // namespace

DOZazView::DOZazView(unsigned long ChildID) : GLChildWindow(ChildID) {}

DOZazView::~DOZazView() = default;

// ----
// [Data]
// ----
// RefreshData.

DOZazView::DataRefreshResult DOZazView::RefreshData(double NowSeconds)
{
    DataRefreshResult Result;
    if (Sampler) {
        const double PreviousTimestamp = CachedSnapshotTimestampSeconds;
        const double PreviousProcessTimestamp = CachedSnapshot.ProcessTimestampSeconds;
        if (Sampler->SnapshotIfChanged(PreviousTimestamp, CachedSnapshot)) {
            CachedSnapshotTimestampSeconds = CachedSnapshot.TimestampSeconds;
            Result.CpuChanged = true;
            Result.FullSnapshotChanged =
                PreviousTimestamp < 0.0 || CachedSnapshot.ProcessTimestampSeconds != PreviousProcessTimestamp;
        }
    }

    if (!GpuTelemetry) {
        if (LastGpuSnapshotSeconds < 0.0) {
            CachedGpuHistories.clear();
            CachedGpuProcessVramBytes.clear();
            CachedGpuStatus = kNoGpuMonitorText;
            LastGpuSnapshotSeconds = NowSeconds;
            Result.GpuChanged = true;
        }
        return Result;
    }
    if (LastGpuSnapshotSeconds >= 0.0 && NowSeconds - LastGpuSnapshotSeconds < kGpuSnapshotIntervalSeconds)
        return Result;
    CachedGpuHistories = GpuTelemetry->Snapshot();
    CachedGpuStatus = GpuTelemetry->Status();
    CachedGpuProcessVramBytes.clear();
    for (const GpuTelemetryHistory& History : CachedGpuHistories)
        for (const GpuProcessMemory& Entry : History.ProcessMemory)
            if (Entry.Pid >= 1 && Entry.VramUsedBytes != 0)
                CachedGpuProcessVramBytes[Entry.Pid] += Entry.VramUsedBytes;
    LastGpuSnapshotSeconds = NowSeconds;
    Result.GpuChanged = true;
    return Result;
}

// ----
// [Page]
// ----
// Render, ComputeLeftPanelLayout and the core grid's geometry.

void DOZazView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    LX1 = RX1;
    LY1 = RY1;
    LX2 = RX2;
    LY2 = RY2;
    Rend* R = Renderer();
    if (!bVisible || !Sampler || !R || !R->beginFrame())
        return;
    const double X1 = RX1 + DeltaX;
    const double X2 = RX2 + DeltaX;
    const double YTop = RY1 + DeltaY;
    const double YBottom = RY2 + DeltaY;
    DrawRect(X1, YTop, X2, YBottom, kViewBackground);

    const LeftPanelLayout L = ComputeLeftPanelLayout(CachedSnapshot, X1, YTop, X2, YBottom);
    DrawCpuPanel(CachedSnapshot, L.CpuX1, L.CpuY1, L.CpuX2, L.CpuY2, L.ChartHeight);
    DrawMemoryPanel(CachedSnapshot, L.CpuX1, L.MemoryY1, L.CpuX2, L.MemoryY2, L.ChartHeight);
    DrawGpuPanel(CachedGpuHistories, CachedGpuStatus, L.CpuX1, L.GpuY1, L.CpuX2, L.GpuY2, L.ChartHeight);

    // Right column: the process list over the disk and network panels, which take the
    // bottom quarter.
    const double RightX1 = L.CpuX2 + kPanelGap;
    const double RightX2 = X2 - 0.014;
    const double IoTop = YBottom + 0.02 + 0.25 * (YTop - YBottom);
    DrawProcessPanel(CachedSnapshot, RightX1, YTop - 0.02, RightX2, IoTop + kPanelGap);
    const double Mid = RightX1 + 0.5 * (RightX2 - RightX1 - kPanelGap);
    DrawIoPanel(CachedSnapshot, RightX1, IoTop, Mid, YBottom + 0.02, false);
    DrawIoPanel(CachedSnapshot, Mid + kPanelGap, IoTop, RightX2, YBottom + 0.02, true);
    R->endFrame();
}

DOZazView::LeftPanelLayout DOZazView::ComputeLeftPanelLayout(const SystemStatsSnapshot& Snapshot, double X1,
                                                             double Y1, double X2, double Y2) const
{
    const double LeftTop = Y1 - 0.02;
    const double LeftBottom = Y2 + 0.02;
    const std::size_t Cores = Snapshot.CpuCores.size();
    const std::size_t Columns = static_cast<std::size_t>(CpuCoreColumnCount(Cores));
    const std::size_t Rows = (Cores + Columns - 1) / Columns;
    const double CoreRowsOffset = static_cast<double>(std::max<std::size_t>(Rows, 1) - 1) * CpuCoreRowPitch();

    LeftPanelLayout L;
    L.CpuX1 = X1 + 0.014;
    L.CpuX2 = X1 + 0.42 * (X2 - X1);
    // The panels' heights without their charts: their rows (which grow where the fonts need
    // more room than the fixed offsets give) and what lies below the charts.
    const double CpuFixed = -CpuPanelRows(0.0, L.CpuX2 - L.CpuX1).ChartTop + kCpuBelowChart;
    const double MemoryFixed = -MemoryPanelRows(0.0).ChartTop + kPanelBelowChart;
    const double GpuFixed = -GpuPanelRows(0.0).ChartTop + kPanelBelowChart;
    // The three charts share what the fixed parts leave; below the minimum the column runs
    // past the bottom of the view.
    L.ChartHeight = std::max(
        (LeftTop - LeftBottom - CoreRowsOffset - CpuFixed - MemoryFixed - GpuFixed - 2.0 * kPanelGap) / 3.0,
        kMinimumChartHeight);
    L.CpuY1 = LeftTop;
    L.CpuY2 = LeftTop - (CpuFixed + L.ChartHeight + CoreRowsOffset);
    L.MemoryY1 = L.CpuY2 - kPanelGap;
    L.MemoryY2 = L.MemoryY1 - (MemoryFixed + L.ChartHeight);
    L.GpuY1 = L.MemoryY2 - kPanelGap;
    L.GpuY2 = L.GpuY1 - (GpuFixed + L.ChartHeight);
    return L;
}

int DOZazView::CpuCoreColumnCount(std::size_t Cores)
{
    return Cores > 7 ? 4 : 2;
}

double DOZazView::CpuCoreRowPitch()
{
    return std::max(2.0 * (ScaledFontPx(14) + 3) / ScreenHeightPx(), kCpuCoreRowPitchMinimum);
}

double DOZazView::ScreenWidthPx()
{
    if (!p || !p->pCoreSDL)
        return 1920.0;
    return std::max(p->pCoreSDL->Width, 1);
}

double DOZazView::ScreenHeightPx()
{
    if (!p || !p->pCoreSDL)
        return 1080.0;
    return std::max(p->pCoreSDL->Height, 1);
}

// ----
// [Primitives]
// ----
// Shapes, text, panels, bars, histories, chart grids.

// Every primitive drops a shape with a coordinate that is not finite: figures from the kernel
// and drivers may be NaN or infinite, and the renderer must never see them.

void DOZazView::DrawRect(double X1, double YTop, double X2, double YBottom, const GLColor& Color) const
{
    Rend* R = Renderer();
    if (!R || Color.Alpha <= 0.0f || !AllFinite({X1, YTop, X2, YBottom}))
        return;
    R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), Color);
}

void DOZazView::DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Color, double WidthPx) const
{
    Rend* R = Renderer();
    if (!R || Color.Alpha <= 0.0f || !AllFinite({X1, Y1, X2, Y2, WidthPx}))
        return;
    R->drawLine(float(X1), float(Y1), float(X2), float(Y2), Color, float(WidthPx));
}

void DOZazView::DrawText(const std::string& Text, double X, double Y, int FontPx, const GLColor& Color) const
{
    Rend* R = Renderer();
    if (!R || !R->pTTF || Text.empty() || !AllFinite({X, Y}))
        return;
    R->pTTF->Text3DL(Text.c_str(), float(X), float(Y), 0.0f, ScaledFontPx(FontPx), Color);
}

namespace {

// NDC width of one text cell at a font size: the TTF's cell, or an estimate without one.
double CellWidthNdc(int FontPx)
{
    const int Scaled = ScaledFontPx(FontPx);
    Rend* R = Renderer();
    const int Cell = R && R->pTTF ? std::max(1, R->pTTF->GetCellWidth(Scaled))
                                  : std::max(1L, std::lround(0.62 * Scaled));
    return 2.0 * Cell / DOZazView::ScreenWidthPx();
}

// The most cells that fit in Width. The epsilon keeps a width measured from n cells at n.
int CellsWithin(double Width, double CellNdc)
{
    if (!(Width > 0.0))
        return 0;
    const double Cells = std::floor(Width / CellNdc + 1e-9);
    return Cells >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(Cells);
}

} // namespace

// Names from /proc and sysfs may hold any bytes: text is measured in display cells and cut
// only between characters, so a cut never splits a UTF-8 sequence.
double DOZazView::MeasureTextNdc(const std::string& Text, int FontPx) const
{
    if (Text.empty())
        return 0.0;
    return CellWidthNdc(FontPx) * GLUtf8::DisplayWidth(Text);
}

std::string DOZazView::ElideText(const std::string& Text, int FontPx, double MaxWidth) const
{
    if (Text.empty() || !(MaxWidth > 0.0))
        return std::string();
    if (MeasureTextNdc(Text, FontPx) <= MaxWidth)
        return Text;
    const double Cell = CellWidthNdc(FontPx);
    const int Cells = CellsWithin(MaxWidth, Cell);
    if (Cells < 3) // not even "..." fits: as many characters as "M" cells fit, no ellipsis
        return GLUtf8::TruncateToWidth(Text, CellsWithin(MaxWidth, std::max(Cell, 0.0001)), false);
    return GLUtf8::TruncateToWidth(Text, Cells, true);
}

double DOZazView::LabelGap(int FontPx) const
{
    return std::max(0.75 * MeasureTextNdc(" ", FontPx), 0.006);
}

namespace {

constexpr double kPanelTitleOffset = 0.026;
constexpr int kPanelTitlePx = 18;

double OnePixelNdcY()
{
    return 2.0 / DOZazView::ScreenHeightPx();
}

// Ink that reaches this far into what lies above it is let pass: less than the layout
// audit's pixel, so that a fixed place is kept only where nothing shows an overlap.
double InkToleranceNdcY()
{
    return 0.5 * OnePixelNdcY();
}

// A line moved clear of what lies above it keeps this much air under it.
double MovedLineAirNdcY()
{
    return 2.0 * OnePixelNdcY();
}

// How far a line's ink reaches above and below the Y it is drawn at (NDC); false without a
// text renderer or without ink.
bool LineInk(const DOZazView::TextLine& Line, double& Above, double& Below)
{
    Rend* R = Renderer();
    if (!R || !R->pTTF)
        return false;
    const int Px = ScaledFontPx(Line.FontPx);
    int Top = 0, Bottom = 0;
    if (!R->pTTF->GetInkRows(Line.Sample.c_str(), Px, Top, Bottom))
        return false;
    const double Middle = 0.5 * R->pTTF->GetCellHeight(Px);
    Above = (Middle - Top) * OnePixelNdcY();
    Below = (Bottom - Middle) * OnePixelNdcY();
    return true;
}

} // namespace

// The fixed offsets were laid out for a tall screen: on a shorter one the same NDC is fewer
// pixels while the fonts keep their size, so each line is checked against the ink of the one
// above it.
double DOZazView::LineBelow(double AboveY, const TextLine& Above, double FixedY, const TextLine& Line) const
{
    double AboveUp = 0.0, AboveDown = 0.0, Up = 0.0, Down = 0.0;
    if (!LineInk(Above, AboveUp, AboveDown) || !LineInk(Line, Up, Down))
        return FixedY;
    const double Meet = AboveY - AboveDown - Up;
    return FixedY <= Meet + InkToleranceNdcY() ? FixedY : Meet - MovedLineAirNdcY();
}

double DOZazView::ShapeBelow(double LineY, const TextLine& Line, double FixedY) const
{
    double Up = 0.0, Down = 0.0;
    if (!LineInk(Line, Up, Down))
        return FixedY;
    const double InkBottom = LineY - Down;
    return FixedY <= InkBottom + InkToleranceNdcY() ? FixedY : InkBottom - MovedLineAirNdcY();
}

double DOZazView::LineBelowShape(double ShapeBottom, double FixedY, const TextLine& Line) const
{
    double Up = 0.0, Down = 0.0;
    if (!LineInk(Line, Up, Down))
        return FixedY;
    const double Meet = ShapeBottom - Up;
    return FixedY <= Meet + InkToleranceNdcY() ? FixedY : Meet - MovedLineAirNdcY();
}

double DOZazView::PanelTitleY(double YTop) const
{
    return YTop - kPanelTitleOffset;
}

DOZazView::TextLine DOZazView::PanelTitleLine(const std::string& Title)
{
    return {Title, kPanelTitlePx};
}

void DOZazView::DrawPanel(double X1, double YTop, double X2, double YBottom, const std::string& Title) const
{
    DrawRect(X1, YTop, X2, YBottom, kPanelFill);
    DrawLine(X1, YTop, X2, YTop, kPanelTopEdge, 2.0);
    DrawLine(X1, YBottom, X2, YBottom, kPanelEdge, 1.0);
    DrawLine(X1, YTop, X1, YBottom, kPanelEdge, 1.0);
    DrawLine(X2, YTop, X2, YBottom, kPanelEdge, 1.0);
    DrawText(Title, X1 + 0.01, PanelTitleY(YTop), kPanelTitlePx, kTopPanelTitle);
}

void DOZazView::DrawBar(double X1, double YTop, double X2, double YBottom, double Fraction, const GLColor& Color) const
{
    if (!std::isfinite(Fraction) || Fraction < 0.0)
        Fraction = 0.0;
    Fraction = std::min(Fraction, 1.0);
    DrawRect(X1, YTop, X2, YBottom, kBarTrack);
    if (Fraction > 0.0)
        DrawRect(X1, YTop, X1 + (X2 - X1) * Fraction, YBottom, Color);
}

void DOZazView::DrawHistory(const std::deque<double>& Values, double X1, double YTop, double X2, double YBottom,
                            double MaxValue, const GLColor& Color, bool bBackground) const
{
    if (bBackground)
        DrawRect(X1, YTop, X2, YBottom, kChartBackground);
    Rend* R = Renderer();
    if (!R || Color.Alpha <= 0.0f || Values.size() < 2 || !(MaxValue > 0.0) || !std::isfinite(MaxValue) ||
        !AllFinite({X1, YTop, X2, YBottom}))
        return;
    const long Points =
        std::clamp(std::lround(std::max(X2 - X1, 0.001) * ScreenWidthPx() * 0.22), kMinHistoryPoints, kMaxHistoryPoints);
    const double Step = (X2 - X1) / double(Points);
    const std::size_t Count = std::min<std::size_t>(std::size_t(Points) + 1, Values.size());
    const std::size_t First = Values.size() - Count;
    std::vector<float> Line;
    Line.reserve(Count * 2);
    for (std::size_t k = 0; k < Count; ++k) {
        const double Value = Values[First + k];
        if (!std::isfinite(Value))
            continue;
        const double X = X2 - double(Count - 1 - k) * Step;
        const double Y = YBottom + std::clamp(Value / MaxValue, 0.0, 1.0) * (YTop - YBottom);
        Line.push_back(float(X));
        Line.push_back(float(Y));
    }
    if (Line.size() >= 4)
        R->drawPolyline(Line, Color, 1.6f, false);
}

void DOZazView::DrawChartGrid(double X1, double YTop, double X2, double YBottom, double MaxPercent) const
{
    DrawRect(X1, YTop, X2, YBottom, kChartBackground);
    for (int i = 0; i <= 4; ++i) {
        const bool bEdge = i == 0 || i == 4;
        const double Value = i * 0.25 * MaxPercent;
        const double Y = YBottom + (YTop - YBottom) * Value / std::max(MaxPercent, 1.0);
        DrawLine(X1, Y, X2, Y, GLColor(0.36f, 0.66f, 0.78f, bEdge ? 0.68f : 0.46f), bEdge ? 1.7 : 1.2);
        DrawText(FormatPrintf("%.0f%%", Value), X2 + 0.008, Y + 0.007, 12, kTopTextDim);
    }
    for (int j = 1; j <= 5; ++j) {
        const double X = X1 + j * (X2 - X1) / 6.0;
        DrawLine(X, YTop, X, YBottom, GLColor(0.28f, 0.52f, 0.64f, 0.34f), 1.1);
    }
}

void DOZazView::DrawChartGridLines(double X1, double YTop, double X2, double YBottom) const
{
    DrawRect(X1, YTop, X2, YBottom, kChartBackground);
    for (int i = 0; i <= 4; ++i) {
        const bool bEdge = i == 0 || i == 4;
        const double Y = YBottom + i * 0.25 * (YTop - YBottom);
        DrawLine(X1, Y, X2, Y, GLColor(0.34f, 0.62f, 0.74f, bEdge ? 0.64f : 0.42f), bEdge ? 1.6 : 1.2);
    }
    for (int j = 1; j <= 5; ++j) {
        const double X = X1 + j * (X2 - X1) / 6.0;
        DrawLine(X, YTop, X, YBottom, GLColor(0.26f, 0.48f, 0.6f, 0.32f), 1.1);
    }
}

// ----
// [Formats]
// ----
// Number formats.

std::string DOZazView::FormatPrintf(const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    std::string Text = VFormatText(Format, Args);
    va_end(Args);
    return Text;
}

std::string DOZazView::FormatBytesPerSec(double BytesPerSec)
{
    if (BytesPerSec < 1024.0)
        return FormatPrintf("%.0f %s", BytesPerSec, "B/s");
    static const char* const kUnits[] = {"B/s", "KB/s", "MB/s", "GB/s"};
    int Unit = 0;
    while (Unit < 3 && BytesPerSec >= 1024.0) {
        BytesPerSec /= 1024.0;
        ++Unit;
    }
    return FormatPrintf("%.1f %s", BytesPerSec, kUnits[Unit]);
}

std::string DOZazView::FormatProcessVram(std::uint64_t Bytes)
{
    if (Bytes == 0)
        return "-";
    const double MiB = double(Bytes) / 1048576.0;
    return MiB >= 1024.0 ? FormatPrintf("%.1fG", MiB / 1024.0) : FormatPrintf("%.0fM", MiB);
}

std::string DOZazView::FormatProcessMemory(std::uint64_t Kib)
{
    return Kib < 1048576 ? FormatPrintf("%.0fM", double(Kib) / 1024.0) : FormatPrintf("%.1fG", double(Kib) / 1048576.0);
}

std::string DOZazView::FormatUptime(double Seconds)
{
    // Whole seconds; a negative or not-a-number time reads as 0, an absurd one is capped.
    const double Whole = Seconds >= 0.0 ? std::min(std::trunc(Seconds), 9.0e15) : 0.0;
    const long long S = static_cast<long long>(Whole);
    const long long Days = S / 86400;
    const long long Hours = S / 3600 - 24 * Days;
    const long long Minutes = (S / 60) % 60;
    if (Days == 0)
        return FormatPrintf("%02lldh %02lldm", Hours, Minutes);
    return FormatPrintf("%lldd %02lldh %02lldm", Days, Hours, Minutes);
}

std::string DOZazView::FormatGpuClock(int MHz)
{
    return MHz < 0 ? std::string("-") : std::to_string(MHz) + "M";
}
