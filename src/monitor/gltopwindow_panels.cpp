// DOZazView: the CPU, memory, disk, network and GPU panels, drawn from the view's copies.
//
// Sections, in order: [Rows], [CPU], [Memory], [I/O], [GPU]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/dozaz_gpu_metrics.h"
#include "monitor/gltopwindow_view.h"
#include "text/gltheme.h"
#include "widgets/glbutton.h"

namespace {

const GLColor kCpuHistoryColor(0.18f, 0.92f, 0.96f, 1.0f);
const GLColor kCpuSeparatorColor(0.18f, 0.55f, 0.68f, 0.9f);
const GLColor kRamBarColor(0.0f, 1.0f, 0.82f, 1.0f);
const GLColor kMemoryColor(0.54f, 0.95f, 0.44f, 1.0f); // memory history and the VRAM bar
const GLColor kSwapBarColor(1.0f, 0.7f, 0.04f, 1.0f);
const GLColor kDiskReadColor(1.0f, 0.74f, 0.22f, 1.0f);
const GLColor kDiskWriteColor(0.94f, 0.36f, 0.22f, 1.0f);
const GLColor kNetworkDownColor(0.24f, 0.7f, 1.0f, 1.0f);
const GLColor kNetworkUpColor(0.62f, 1.0f, 0.42f, 1.0f);

// The GPU panel's series, in legend order.
enum GpuSeries
{
    // The values index the colour table, the name table and the series arrays. A new series
    // therefore goes before SeriesCount, with its entry in the same place of both tables and a
    // step in CollectGpuSeries.
    SeriesGpu,
    SeriesMem,
    SeriesTemp,
    SeriesFan,
    SeriesPwr,
    SeriesFrame,
    SeriesCount
};
const GLColor kGpuSeriesColors[SeriesCount] = {
    GLColor(0.25f, 0.85f, 1.0f, 1.0f), GLColor(0.55f, 0.95f, 0.45f, 1.0f), GLColor(1.0f, 0.45f, 0.2f, 1.0f),
    GLColor(0.78f, 0.54f, 1.0f, 1.0f), GLColor(1.0f, 0.78f, 0.2f, 1.0f),  GLColor(1.0f, 0.38f, 0.72f, 1.0f),
};
const char* const kGpuSeriesNames[SeriesCount] = {"GPU", "MEM", "TEMP", "FAN", "PWR", "FRAME"};

// No chart draws more than this many values (DrawHistory's 180 segments).
constexpr std::size_t kChartValues = 181;

constexpr double kPanelInset = 0.012;

// What the rows may show, for measuring them: their labels and the characters of numbers.
constexpr const char* kNumberGlyphs = " 0123456789.%/-";
// Names of devices: any letter and digit.
constexpr const char* kNameGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The result stands in for a row when its height is measured and is not drawn itself. It has to
// hold the characters the row can show, so a new label or unit belongs in the sample too.
DOZazView::TextLine RowSample(const std::string& Labels, int FontPx)
{
    return {Labels + kNumberGlyphs, FontPx};
}
constexpr double kChartScaleRoom = 0.07; // right of a chart, for its percent labels

// Takes KiB, of which 1048576 make one GiB: 8388608 gives "8.0G".
std::string Gib(std::uint64_t Kib)
{
    return DOZazView::FormatPrintf("%.1fG", double(Kib) / 1048576.0);
}

// ----
// [Rows]
// ----
// Label and value rows.

struct RowItem
{
    // The colour is held by address, so it must outlive the row; the callers pass constants of
    // namespace scope.
    std::string Text;
    const GLColor* Color;
};

// Keeps the address of Color, so a temporary must not be passed here.
RowItem Label(std::string Text, const GLColor& Color = kTopTextPrimary)
{
    return {std::move(Text), &Color};
}

RowItem Value(std::string Text)
{
    return {std::move(Text), &kTopTextValue};
}

// Gaps count only between items: three items have two. The empty case is set apart because size()
// - 1 would wrap around to a huge number.
double RowWidth(const DOZazView& View, const std::vector<RowItem>& Items, int FontPx, double Gap)
{
    double Width = Items.empty() ? 0.0 : Gap * double(Items.size() - 1);
    for (const RowItem& Item : Items)
        Width += View.MeasureTextNdc(Item.Text, FontPx);
    return Width;
}

// Each item at the previous one's end plus the gap; returns where the next would start.
double DrawRow(const DOZazView& View, const std::vector<RowItem>& Items, double X, double Y, int FontPx, double Gap)
{
    for (const RowItem& Item : Items) {
        View.DrawText(Item.Text, X, Y, FontPx, *Item.Color);
        X += View.MeasureTextNdc(Item.Text, FontPx) + Gap;
    }
    return X;
}

// The HSV colour of saturation 0.92 and value 1 at Hue (0..1).
GLColor CoreHue(double Hue)
{
    // Expects Hue below 1. For 0.618, X6 is 3.708: sector 3 with F = 0.708, so Q is about 0.35 and
    // the colour is (0.08, 0.35, 1.0), a blue.
    const double X6 = 6.0 * Hue;
    const double Sector = std::floor(X6);
    const double F = X6 - Sector;
    // The lowest channel, 1 - 0.92: what the saturation leaves of the full value.
    const float P = 0.08f;
    const float Q = float(1.0 - 0.92 * F);
    const float T = float(1.0 - 0.92 * (1.0 - F));
    switch (int(Sector)) {
    case 0:
        return GLColor(1.0f, T, P, 1.0f);
    case 1:
        return GLColor(Q, 1.0f, P, 1.0f);
    case 2:
        return GLColor(P, 1.0f, T, 1.0f);
    case 3:
        return GLColor(P, Q, 1.0f, 1.0f);
    case 4:
        return GLColor(T, P, 1.0f, 1.0f);
    default:
        return GLColor(1.0f, P, Q, 1.0f);
    }
}

} // namespace

// ----
// [CPU]
// ----
// Header row (full or compact), uptime row, chart, per-core grid.

namespace {

// One sample for the full and the compact header, so the rows below stay in place when the panel
// switches between them.
DOZazView::TextLine CpuHeaderLine(int FontPx)
{
    return RowSample("Total Load Pwr CMHzW", FontPx);
}

// DrawCpuPanel also takes the font size of the uptime row from here, so the measured and the drawn
// size cannot drift apart.
const DOZazView::TextLine kCpuUptimeLine = RowSample("Up R/T hmd", 15);

} // namespace

// Places the rows from the top down, each from the one above it, so a change to one row moves
// everything below. The font size chosen here is returned as well, because DrawCpuPanel must draw
// with the size that was measured.
DOZazView::CpuRows DOZazView::CpuPanelRows(double YTop, double Width) const
{
    CpuRows Rows;
    Rows.FontPx = Width < 0.55 ? 14 : 16;
    const TextLine Header = CpuHeaderLine(Rows.FontPx);
    Rows.HeaderY = LineBelow(PanelTitleY(YTop), PanelTitleLine("CPU"), YTop - 0.052, Header);
    Rows.UptimeY = LineBelow(Rows.HeaderY, Header, Rows.HeaderY - 0.028, kCpuUptimeLine);
    // The 0.08 is the sum of the two offsets above, 0.052 and 0.028. With the rows at those
    // offsets the chart starts exactly kCpuChartTopOffset below the panel's top; changing either
    // offset means changing this number.
    Rows.ChartTop = ShapeBelow(Rows.UptimeY, kCpuUptimeLine, Rows.UptimeY - (kCpuChartTopOffset - 0.08));
    return Rows;
}

void DOZazView::DrawCpuPanel(const SystemStatsSnapshot& S, double X1, double YTop, double X2, double YBottom,
                             double ChartHeight) const
{
    DrawPanel(X1, YTop, X2, YBottom, "CPU");
    const double Left = X1 + kPanelInset;
    const double Right = X2 - kPanelInset;
    const CpuRows Rows = CpuPanelRows(YTop, X2 - X1);
    const int FontPx = Rows.FontPx;
    const double Gap = LabelGap(FontPx);

    const std::string Total = FormatPrintf("%.1f%%", S.CpuTotalPercent);
    const std::string Load = FormatPrintf("%.2f %.2f %.2f", S.LoadAverage1, S.LoadAverage5, S.LoadAverage15);
    std::string TempFreq;
    // A negative temperature or frequency means that there is none, and the reading is left out.
    // The separating blank is added only when both are there.
    if (S.CpuTemperatureC >= 0.0)
        TempFreq = FormatPrintf("%.0fC", S.CpuTemperatureC);
    if (S.CpuFrequencyMHz >= 0.0) {
        if (!TempFreq.empty())
            TempFreq += ' ';
        TempFreq += FormatPrintf("%.0fMHz", S.CpuFrequencyMHz);
    }
    // Unlike temperature and frequency, a missing power shows as a dash, so its label always has
    // something beside it.
    const std::string Power =
        std::isfinite(S.CpuPowerWatts) && S.CpuPowerWatts >= 0.0 ? FormatPrintf("%.1fW", S.CpuPowerWatts) : "-";

    // Header row; when it does not fit, a compact row whose last value joins power, load and
    // temperature, cut to the room the first three items leave (the joined text is wider
    // than the items it replaces, so uncut it could never fit where the full row did not);
    // when not even that fits, no header row.
    const double HeaderY = Rows.HeaderY;
    std::vector<RowItem> Header = {Label("Total"), Value(Total), Label("Load"), Value(Load)};
    if (!TempFreq.empty())
        Header.push_back(Value(TempFreq));
    Header.push_back(Label("Pwr"));
    Header.push_back(Value(Power));
    if (Left + RowWidth(*this, Header, FontPx, Gap) <= Right) {
        DrawRow(*this, Header, Left, HeaderY, FontPx, Gap);
    } else {
        std::string Joined = "Pwr " + Power + " " + Load;
        if (!TempFreq.empty())
            Joined += " " + TempFreq;
        std::vector<RowItem> Compact = {Label("Total"), Value(Total), Label("Load")};
        // Where the joined value starts: after the three items and one more gap, because RowWidth
        // counts no gap behind the last item.
        const double JoinedX = Left + RowWidth(*this, Compact, FontPx, Gap) + Gap;
        Compact.push_back(Value(ElideText(Joined, FontPx, Right - JoinedX)));
        // The cut can leave nothing at all, and a bare "Load" label would then promise a value
        // that is not there.
        if (!Compact.back().Text.empty() && Left + RowWidth(*this, Compact, FontPx, Gap) <= Right)
            DrawRow(*this, Compact, Left, HeaderY, FontPx, Gap);
    }

    // R/T stands before the running and the total number of processes, as in "3/412".
    DrawRow(*this,
            {Label("Up", kTopTextSecondary), Value(FormatUptime(S.UptimeSeconds)), Label("R/T", kTopTextSecondary),
             Value(FormatPrintf("%d/%d", S.RunningProcessCount, S.ProcessCount))},
            Left, Rows.UptimeY, kCpuUptimeLine.FontPx, Gap);

    const double ChartTop = Rows.ChartTop;
    const double ChartBottom = ChartTop - ChartHeight;
    // The chart stops kChartScaleRoom short of the right edge for its percent labels. Grid and
    // history must get the same rectangle and the same maximum of 100, or the line would not match
    // the labels.
    DrawChartGrid(Left, ChartTop, Right - kChartScaleRoom, ChartBottom, 100.0);
    DrawHistory(S.CpuHistory, Left, ChartTop, Right - kChartScaleRoom, ChartBottom, 100.0, kCpuHistoryColor, false);

    const double SeparatorY = ChartBottom - kCpuChartSeparatorGap;
    DrawLine(Left, SeparatorY, Right, SeparatorY, kCpuSeparatorColor, 1.4);

    // Per-core grid: label "i:NN%" and a bar in a hue of its own. Stepping the hue by the
    // golden ratio gives consecutive cores well separated colours however many there are.
    const std::size_t Cores = S.CpuCores.size();
    // Without core figures the panel ends at the separator. The return also keeps Cores - 1 below
    // from wrapping around.
    if (Cores == 0)
        return;
    const std::size_t Columns = std::size_t(CpuCoreColumnCount(Cores));
    const double RowPitch = CpuCoreRowPitch();
    const double CoreTop = SeparatorY - kCpuCoreTopGap;
    const double ColumnGap = std::clamp(0.12 * RowPitch, 0.004, 0.012);
    // The columns share the width left after the gaps: 0.60 with four columns and gaps of 0.01
    // gives 0.57 / 4 = 0.1425 each. The floor keeps the width positive in a very narrow panel.
    const double ColumnWidth = std::max((Right - Left - double(Columns - 1) * ColumnGap) / double(Columns), 0.001);
    // The label of the highest core at full load stands for the widest label, so all bars begin at
    // the same distance from their column's edge and do not move with the load.
    const double LabelWidth = MeasureTextNdc(std::to_string(Cores - 1) + ":100%", 14);
    const double SpaceWidth = std::max(0.65 * MeasureTextNdc(" ", 14), 0.004);
    const double BarHeight = RowPitch * kCpuCoreBarHeightFraction;
    for (std::size_t i = 0; i < Cores; ++i) {
        // The grid fills row by row: with 4 columns, core 6 goes to column 2 of row 1, both
        // counted from 0.
        const double X = Left + double(i % Columns) * (ColumnWidth + ColumnGap);
        const double XEnd = X + ColumnWidth;
        const double Y = CoreTop - double(i / Columns) * RowPitch - kCpuCoreBaselineOffset;
        const double Raw = S.CpuCores[i].UsagePercent;
        // A figure that is not finite counts as 0; clamping alone would let NaN through to the
        // label and the bar.
        const double Usage = std::isfinite(Raw) ? std::clamp(Raw, 0.0, 100.0) : 0.0;
        DrawText(FormatPrintf("%zu:%.0f%%", i, Usage), X, Y, 14, kTopTextValue);
        const double BarX = X + LabelWidth + SpaceWidth;
        // A column with 0.012 or less left beside its label shows the label alone.
        if (XEnd > BarX + 0.012) {
            // The first cores get the hues 0, 0.618 and 0.236. The remainder keeps the value below
            // 1, as CoreHue expects.
            const double Hue = std::fmod(double(i) * 0.6180339887498949, 1.0);
            DrawBar(BarX, Y + BarHeight / 2.0, XEnd, Y - BarHeight / 2.0, Usage / 100.0, CoreHue(Hue));
        }
    }
}

// ----
// [Memory]
// ----
// RAM and swap rows with bars, free and cache row, chart.

namespace {

// "RAM" or "Swap" with "used/total percent" elided to the panel and, where there is room, a
// bar right of the full value text.
void DrawMemoryRow(const DOZazView& View, const std::string& Name, std::uint64_t Used, std::uint64_t Total,
                   double Percent, double X1, double Left, double Right, double Y, double BarTop, double BarBottom,
                   int FontPx, const GLColor& BarColor)
{
    const double Gap = View.LabelGap(FontPx);
    View.DrawText(Name, Left, Y, FontPx, kTopTextPrimary);
    const double ValueX = Left + View.MeasureTextNdc(Name, FontPx) + Gap;
    // Reads like "7.5G/15.6G 48%". The whole text is kept because the bar's place below is
    // measured from it, not from the cut text.
    const std::string Text = DOZazView::FormatPrintf("%s/%s %.0f%%", Gib(Used).c_str(), Gib(Total).c_str(), Percent);
    View.DrawText(View.ElideText(Text, FontPx, Right - ValueX), ValueX, Y, FontPx, kTopTextValue);
    // The least start of 0.205 from the panel's edge lines up the RAM and swap bars as long as
    // both texts are short enough. A longer text pushes its own bar to the right.
    const double BarX = std::max(ValueX + View.MeasureTextNdc(Text, FontPx) + 0.012, X1 + 0.205);
    if (Right > BarX + 0.02)
        View.DrawBar(BarX, BarTop, Right, BarBottom, Percent / 100.0, BarColor);
}

} // namespace

namespace {

// These samples also carry the rows' font sizes: DrawMemoryPanel draws with the FontPx given here.
const DOZazView::TextLine kRamLine = RowSample("RAM G", 15);
const DOZazView::TextLine kSwapLine = RowSample("Swap G", 14);
const DOZazView::TextLine kFreeLine = RowSample("Free Cache G", 13);
// The bars' edges above and below their row's centre.
constexpr double kRamBarUp = 0.01, kRamBarDown = 0.012;
constexpr double kSwapBarUp = 0.008, kSwapBarDown = 0.012;

} // namespace

// Each row has text and perhaps a bar, and the two reach down by different amounts. So a row is
// first placed under the text above it and then checked against the lower edge of the bar above
// it.
DOZazView::MemoryRows DOZazView::MemoryPanelRows(double YTop) const
{
    MemoryRows Rows;
    Rows.RamY = LineBelow(PanelTitleY(YTop), PanelTitleLine("MEMORY"), YTop - 0.052, kRamLine);
    // The swap bar, drawn after the RAM row, starts below the RAM row's ink.
    const double SwapY = LineBelow(Rows.RamY, kRamLine, Rows.RamY - 0.03, kSwapLine);
    // The call deals with the bar's top edge, which lies kSwapBarUp above the row's centre. The
    // offset is added on the way in and taken off again to get back to the centre.
    Rows.SwapY = ShapeBelow(Rows.RamY, kRamLine, SwapY + kSwapBarUp) - kSwapBarUp;
    // Now the swap text against the RAM bar, whose lower edge is kRamBarDown below the RAM row's
    // centre.
    Rows.SwapY = LineBelowShape(Rows.RamY - kRamBarDown, Rows.SwapY, kSwapLine);
    Rows.FreeY = LineBelow(Rows.SwapY, kSwapLine, Rows.SwapY - 0.031, kFreeLine);
    // The same check for the free row, against the lower edge of the swap bar.
    Rows.FreeY = LineBelowShape(Rows.SwapY - kSwapBarDown, Rows.FreeY, kFreeLine);
    Rows.ChartTop = ShapeBelow(Rows.FreeY, kFreeLine, Rows.FreeY - 0.027);
    return Rows;
}

void DOZazView::DrawMemoryPanel(const SystemStatsSnapshot& S, double X1, double YTop, double X2, double YBottom,
                                double ChartHeight) const
{
    DrawPanel(X1, YTop, X2, YBottom, "MEMORY");
    const double Left = X1 + kPanelInset;
    const double Right = X2 - kPanelInset;
    const SystemMemoryStats& M = S.Memory;

    // Used is the total less what is available, not less what is free, so cache that the system
    // can give back does not count: 16 GiB with 12 available is 25 %. The comparison comes first
    // because the unsigned difference would wrap around if available exceeded the total.
    const std::uint64_t Used = M.MemAvailableKb < M.MemTotalKb ? M.MemTotalKb - M.MemAvailableKb : 0;
    // Used is above 0 only when the total is too, so this one test also covers a total of 0 before
    // the division.
    const double MemPercent = Used == 0 ? 0.0 : double(Used) * 100.0 / double(M.MemTotalKb);
    const std::uint64_t SwapUsed = M.SwapFreeKb < M.SwapTotalKb ? M.SwapTotalKb - M.SwapFreeKb : 0;
    // A machine without swap has a total of 0 and shows 0 %.
    const double SwapPercent = M.SwapTotalKb == 0 ? 0.0 : double(SwapUsed) * 100.0 / double(M.SwapTotalKb);

    const MemoryRows Rows = MemoryPanelRows(YTop);
    DrawMemoryRow(*this, "RAM", Used, M.MemTotalKb, MemPercent, X1, Left, Right, Rows.RamY, Rows.RamY + kRamBarUp,
                  Rows.RamY - kRamBarDown, kRamLine.FontPx, kRamBarColor);
    DrawMemoryRow(*this, "Swap", SwapUsed, M.SwapTotalKb, SwapPercent, X1, Left, Right, Rows.SwapY,
                  Rows.SwapY + kSwapBarUp, Rows.SwapY - kSwapBarDown, kSwapLine.FontPx, kSwapBarColor);

    const int SmallPx = kFreeLine.FontPx;
    const double Gap = LabelGap(SmallPx);
    // DrawRow returns where the next item would start. The cache figure is drawn on its own from
    // there, so that it can be cut to the rest of the row.
    const double CacheX = DrawRow(*this, {Label("Free", kTopTextSecondary), Value(Gib(M.MemFreeKb)),
                                          Label("Cache", kTopTextSecondary)},
                                  Left, Rows.FreeY, SmallPx, Gap);
    DrawText(ElideText(Gib(M.CachedKb), SmallPx, Right - CacheX), CacheX, Rows.FreeY, SmallPx, kTopTextValue);

    const double ChartTop = Rows.ChartTop;
    DrawChartGrid(Left, ChartTop, Right - kChartScaleRoom, ChartTop - ChartHeight, 100.0);
    DrawHistory(S.MemoryHistory, Left, ChartTop, Right - kChartScaleRoom, ChartTop - ChartHeight, 100.0, kMemoryColor,
                false);
}

// ----
// [I/O]
// ----
// Disk or network rates, chart, device table.

namespace {

// The larger finite value of two histories, at least 1: both lines share one scale.
double SharedScale(const std::deque<double>& A, const std::deque<double>& B)
{
    // Starting at 1 keeps the scale above 0 for idle or empty histories. Values that are not
    // finite are passed over, as one infinity would flatten both lines.
    double Scale = 1.0;
    for (const std::deque<double>* History : {&A, &B})
        for (double Value : *History)
            if (std::isfinite(Value))
                Scale = std::max(Scale, Value);
    return Scale;
}

// One line of the device table, for a disk or a network interface alike. Name points into the
// snapshot, so an entry must not outlive it.
struct IoEntry
{
    const std::string* Name;
    double Rate1;
    double Rate2;
};

} // namespace

// Draws both panels with one layout; bNetwork selects the labels, figures, histories, colours and
// devices. In each pair the first is received or read, the second sent or written, and the order
// must be the same in all of them.
void DOZazView::DrawIoPanel(const SystemStatsSnapshot& S, double X1, double YTop, double X2, double YBottom,
                            bool bNetwork) const
{
    DrawPanel(X1, YTop, X2, YBottom, bNetwork ? "NETWORK" : "DISK");
    const double Width = X2 - X1;
    const double Left = X1 + kPanelInset;
    const double Right = X2 - kPanelInset;

    const std::string Label1 = bNetwork ? "Down" : "Read";
    const std::string Label2 = bNetwork ? "Up" : "Write";
    const std::string Rate1 = FormatBytesPerSec(bNetwork ? S.NetworkRxBytesPerSec : S.DiskReadBytesPerSec);
    const std::string Rate2 = FormatBytesPerSec(bNetwork ? S.NetworkTxBytesPerSec : S.DiskWriteBytesPerSec);
    const int FontPx = Width < 0.48 ? 14 : 18;
    const double Gap = LabelGap(FontPx);

    const std::vector<RowItem> Row = {Label(Label1), Value(Rate1), Label(Label2), Value(Rate2)};
    const TextLine Title = PanelTitleLine(bNetwork ? "NETWORK" : "DISK");
    const TextLine Line1 = RowSample(Label1 + " KMGB/s", FontPx);
    const TextLine Line2 = RowSample(Label2 + " KMGB/s", FontPx);
    double ChartTop = 0.0;
    // Both rates go on one row when they fit, otherwise each gets its own. The chart's top follows
    // from the lower row, so the chart gives up the height that the second row takes.
    if (Left + RowWidth(*this, Row, FontPx, Gap) <= Right) {
        const TextLine Both = RowSample(Label1 + " " + Label2 + " KMGB/s", FontPx);
        const double RowY = LineBelow(PanelTitleY(YTop), Title, YTop - 0.05, Both);
        DrawRow(*this, Row, Left, RowY, FontPx, Gap);
        ChartTop = ShapeBelow(RowY, Both, RowY - 0.027);
    } else {
        const double Row1Y = LineBelow(PanelTitleY(YTop), Title, YTop - 0.046, Line1);
        const double Row2Y = LineBelow(Row1Y, Line1, Row1Y - 0.025, Line2);
        DrawText(Label1 + " " + Rate1, Left, Row1Y, FontPx, kTopTextValue);
        DrawText(Label2 + " " + Rate2, Left, Row2Y, FontPx, kTopTextValue);
        ChartTop = ShapeBelow(Row2Y, Line2, Row2Y - 0.032);
    }

    const std::deque<double>& History1 = bNetwork ? S.NetworkRxHistory : S.DiskReadHistory;
    const std::deque<double>& History2 = bNetwork ? S.NetworkTxHistory : S.DiskWriteHistory;
    // The lowest 0.12 of the panel is kept for the device table, whose first row below starts from
    // the same figure.
    const double ChartBottom = YBottom + 0.12;
    const double Scale = SharedScale(History1, History2);
    // This chart has no percent labels, as its scale follows the data, so it may use the full
    // width up to Right.
    DrawChartGridLines(Left, ChartTop, Right, ChartBottom);
    DrawHistory(History1, Left, ChartTop, Right, ChartBottom, Scale, bNetwork ? kNetworkDownColor : kDiskReadColor,
                false);
    DrawHistory(History2, Left, ChartTop, Right, ChartBottom, Scale, bNetwork ? kNetworkUpColor : kDiskWriteColor,
                false);

    // Device table under the chart.
    std::vector<IoEntry> Entries;
    if (bNetwork) {
        for (const SystemNetworkInterfaceStats& N : S.NetworkInterfaces)
            Entries.push_back({&N.Name, N.RxBytesPerSec, N.TxBytesPerSec});
    } else {
        for (const SystemDiskStats& D : S.Disks)
            Entries.push_back({&D.Name, D.ReadBytesPerSec, D.WriteBytesPerSec});
    }
    const std::string Short1 = bNetwork ? "D" : "R";
    const std::string Short2 = bNetwork ? "U" : "W";
    // The rate columns hold the widest rate shown; the table takes 16 px where its rows fit
    // the panel with their names whole, else 12 px (names then cut to what is left).
    std::vector<std::string> Names = {bNetwork ? "enp000000000" : "nvme0n1"};
    // The fixed texts give the columns a least width, which they keep when there are no devices or
    // all are idle. The panel's total rates are included because they can be wider than the rate
    // of a single device.
    std::vector<std::string> Rates1 = {"0 B/s", Rate1}, Rates2 = {"0 B/s", Rate2};
    for (const IoEntry& Entry : Entries) {
        Names.push_back(*Entry.Name);
        Rates1.push_back(FormatBytesPerSec(Entry.Rate1));
        Rates2.push_back(FormatBytesPerSec(Entry.Rate2));
    }
    const auto Widest = [this](const std::vector<std::string>& Texts, int Px) {
        double Most = 0.0;
        for (const std::string& Text : Texts)
            Most = std::max(Most, MeasureTextNdc(Text, Px));
        return Most;
    };
    // The width of everything but the name. The four gaps are those between the five columns:
    // name, letter, rate, letter, rate.
    const auto RatesWidth = [&](int Px) {
        return MeasureTextNdc(Short1, Px) + Widest(Rates1, Px) + MeasureTextNdc(Short2, Px) + Widest(Rates2, Px) +
               4.0 * LabelGap(Px);
    };
    const int TablePx = Width >= 0.42 && Widest(Names, 16) + RatesWidth(16) <= Right - Left ? 16 : 12;
    const double TableGap = LabelGap(TablePx);
    const double RowPitch = std::max(2.2 * GLTheme::ScaleTextPx(TablePx, 8, 128) / ScreenHeightPx(), 0.032);
    const double NameWidth = Widest(Names, TablePx);
    const double RateWidth1 = Widest(Rates1, TablePx);
    const double RateWidth2 = Widest(Rates2, TablePx);
    const double Short1Width = MeasureTextNdc(Short1, TablePx);
    const double Short2Width = MeasureTextNdc(Short2, TablePx);
    // The name gets what the rates leave, at least 0.035 so that a piece of it stays readable, but
    // no more than the widest name needs, so the rates stay close to the names.
    const double NameColumn = std::min(std::max(Right - Left - RatesWidth(TablePx), 0.035), NameWidth);
    const double Short1X = Left + NameColumn + TableGap;
    const double Rate1X = Short1X + Short1Width + TableGap;
    const double Short2X = Rate1X + RateWidth1 + TableGap;
    const double Rate2X = Short2X + Short2Width + TableGap;

    double Y = YBottom + 0.12 - 0.024;
    for (const IoEntry& Entry : Entries) {
        // Rows stop before the panel's lower edge, and devices beyond that are not shown. At the
        // least pitch of 0.032 the rows lie 0.096, 0.064 and 0.032 above the bottom, so three fit.
        if (!(Y > YBottom + 0.016))
            break;
        DrawText(ElideText(*Entry.Name, TablePx, NameColumn), Left, Y, TablePx, kTopTextSecondary);
        DrawText(Short1, Short1X, Y, TablePx, kTopTextSecondary);
        DrawText(ElideText(FormatBytesPerSec(Entry.Rate1), TablePx, RateWidth1), Rate1X, Y, TablePx, kTopTextValue);
        DrawText(Short2, Short2X, Y, TablePx, kTopTextSecondary);
        DrawText(ElideText(FormatBytesPerSec(Entry.Rate2), TablePx, RateWidth2), Rate2X, Y, TablePx, kTopTextValue);
        Y -= RowPitch;
    }
}

// ----
// [GPU]
// ----
// The first device: name, summary, energy per frame, VRAM, clocks, legend, chart.

namespace {

// The six series of a history, oldest first, each with only the samples that carry its
// figure. Only the newest values that a chart can show are collected: a history holds up
// to 6000 samples and this runs every frame.
void CollectGpuSeries(const GpuTelemetryHistory& History, std::deque<double> (&Series)[SeriesCount])
{
    // The samples are walked from newest to oldest, so pushing at the front leaves each series
    // oldest first. Once a series is full, older values are ignored.
    const auto Add = [&Series](int Which, double Value) {
        if (Series[Which].size() < kChartValues)
            Series[Which].push_front(Value);
    };
    for (auto It = History.Samples.rbegin(); It != History.Samples.rend(); ++It) {
        const GpuTelemetrySample& S = *It;
        // Negative readings and a total of 0 mean that the sample lacks the figure. It is skipped
        // rather than entered as 0, so the series can have different lengths.
        if (S.GpuUtilizationPercent >= 0)
            Add(SeriesGpu, S.GpuUtilizationPercent);
        if (S.VramTotalBytes != 0)
            Add(SeriesMem, double(S.VramUsedBytes) * 100.0 / double(S.VramTotalBytes));
        if (S.TemperatureC >= 0)
            Add(SeriesTemp, S.TemperatureC);
        if (S.FanPercent >= 0)
            Add(SeriesFan, S.FanPercent);
        if (const double Pwr = DOZazGpuMetrics::ComputePowerPercent(S.PowerWatts, S.PowerLimitWatts); Pwr >= 0.0)
            Add(SeriesPwr, Pwr);
        if (std::isfinite(S.FrameTimeMs) && S.FrameTimeMs >= 0.0)
            Add(SeriesFrame, S.FrameTimeMs);
        // The walk ends early only when all six series are full; a single short one lets it go on
        // to the oldest sample.
        bool bFull = true;
        for (const std::deque<double>& Values : Series)
            bFull = bFull && Values.size() >= kChartValues;
        if (bFull)
            break;
    }
}

// The summary's readings, "GPU u%", "Mem m%", "Tt C", then the fan and the power (with its
// limit) where the sample has them.
std::vector<std::string> GpuSummary(const GpuTelemetrySample& S)
{
    // The device's own memory reading serves only as a fallback. When the total is known the share
    // of used VRAM replaces it, in line with the MEM series of the chart: 6 of 8 GiB gives 75.
    int Mem = S.MemoryUtilizationPercent;
    if (S.VramTotalBytes != 0) {
        const double Quotient = double(S.VramUsedBytes) * 100.0 / double(S.VramTotalBytes);
        if (Quotient >= 0.0)
            Mem = int(std::lround(Quotient));
    }
    // These three are always present and the optional ones follow. The order matters, since
    // FitParts drops readings from the end first.
    std::vector<std::string> Parts = {DOZazView::FormatPrintf("GPU %d%%", S.GpuUtilizationPercent),
                                      DOZazView::FormatPrintf("Mem %d%%", Mem),
                                      DOZazView::FormatPrintf("T%dC", S.TemperatureC)};
    if (S.FanPercent >= 0)
        Parts.push_back(DOZazView::FormatPrintf("F%d%%", S.FanPercent));
    // The limit is shown only when it is above 0, as in "P142.3/250W"; otherwise the power stands
    // alone.
    if (S.PowerWatts >= 0.0 && S.PowerLimitWatts > 0.0)
        Parts.push_back(DOZazView::FormatPrintf("P%.1f/%.0fW", S.PowerWatts, S.PowerLimitWatts));
    else if (S.PowerWatts >= 0.0)
        Parts.push_back(DOZazView::FormatPrintf("P%.1fW", S.PowerWatts));
    return Parts;
}

std::string EnergyPerFrame(const GpuTelemetrySample& S)
{
    // Milliseconds times watts are millijoules, hence the 1000: 16 ms at 200 W gives "3.200J". A
    // frame time of 0 counts as no frame and gives a dash.
    if (S.PowerWatts >= 0.0 && S.FrameTimeMs > 0.0 && std::isfinite(S.PowerWatts) && std::isfinite(S.FrameTimeMs))
        return DOZazView::FormatPrintf("%.3fJ", S.FrameTimeMs * S.PowerWatts / 1000.0);
    return "-";
}

// The readings are separated by single blanks because DrawGpuPanel splits the row there and drops
// whole words from its end. A blank inside a reading would let it be torn apart.
std::string ClockRow(const GpuTelemetrySample& S)
{
    std::string Row = "G";
    Row += DOZazView::FormatGpuClock(S.GraphicsClockMHz);
    Row += " SM";
    Row += DOZazView::FormatGpuClock(S.SmClockMHz);
    Row += " M";
    Row += DOZazView::FormatGpuClock(S.MemoryClockMHz);
    Row += " P";
    // State 0 is a real state, so only a negative value becomes a dash.
    Row += S.PerformanceState < 0 ? std::string("-") : std::to_string(S.PerformanceState);
    Row += " FT";
    Row += std::isfinite(S.FrameTimeMs) && S.FrameTimeMs >= 0.0 ? DOZazView::FormatPrintf("%.1fms", S.FrameTimeMs)
                                                                 : std::string("-");
    return Row;
}

} // namespace

namespace {

// A device name can hold nearly any character, so its sample takes all letters and digits instead
// of a few labels.
const DOZazView::TextLine kGpuNameLine = {kNameGlyphs, 14};
const DOZazView::TextLine kGpuSummaryLine = RowSample("GPU Mem T C F P W", 13);
const DOZazView::TextLine kGpuVramLine = RowSample("VRAM G SM M P FT ms", 13);
const DOZazView::TextLine kGpuLegendLine = {"GPU MEM PWR TEMP FAN FRAME", 12};
// The VRAM bar's edges above and below its row's centre; legend labels above the legend's y.
constexpr double kVramBarUp = 0.009, kVramBarDown = 0.011;
constexpr double kLegendLabelRise = 0.01;

} // namespace

// Works from the title down like the other panels. DrawGpuPanel uses it only when there is a
// sample to show; its notes are placed by their own rule.
DOZazView::GpuRows DOZazView::GpuPanelRows(double YTop) const
{
    GpuRows Rows;
    Rows.NameY = LineBelow(PanelTitleY(YTop), PanelTitleLine("GPU"), YTop - 0.052, kGpuNameLine);
    Rows.SummaryY = LineBelow(Rows.NameY, kGpuNameLine, Rows.NameY - 0.03, kGpuSummaryLine);
    Rows.VramY = LineBelow(Rows.SummaryY, kGpuSummaryLine, Rows.SummaryY - 0.03, kGpuVramLine);
    // The label's position is worked out first, against the text and then the bar of the VRAM row.
    // LegendY is derived from it, and drawing adds the same kLegendLabelRise back.
    double LabelY = LineBelow(Rows.VramY, kGpuVramLine, Rows.VramY - 0.018, kGpuLegendLine);
    LabelY = LineBelowShape(Rows.VramY - kVramBarDown, LabelY, kGpuLegendLine);
    Rows.LegendY = LabelY - kLegendLabelRise;
    Rows.ChartTop = ShapeBelow(LabelY, kGpuLegendLine, LabelY - 0.036);
    return Rows;
}

// Shows either a note or the full panel: no device gives the status text, and a device without
// samples gives a waiting note. Past those two returns there is at least one sample, which the
// text rows take their figures from.
void DOZazView::DrawGpuPanel(const std::vector<GpuTelemetryHistory>& Histories, const std::string& Status,
                             double X1, double YTop, double X2, double YBottom, double ChartHeight) const
{
    DrawPanel(X1, YTop, X2, YBottom, "GPU");
    const double Left = X1 + kPanelInset;
    const double Right = X2 - kPanelInset;

    // Without samples a note in place of the rows, wrapped to the panel's width; a line that
    // would fall below the panel is not drawn, the last shown one elided.
    const auto DrawNote = [&](const std::string& Text) {
        // The widest usual letter sets the number of characters per line, so wrapped lines tend to
        // come out shorter than the panel. The tiny floor keeps the division below away from 0.
        const double Cell = std::max(MeasureTextNdc("M", 15), 1e-6);
        const int Cells = std::max(1, int(std::floor((Right - Left) / Cell)));
        const std::vector<std::string> Lines = WrapLabelLines(Text, Cells);
        // A line step of 1.25 times the 15 px font, turned into view units: 0.0375 on a screen
        // 1000 px high.
        const double Step = 2.0 * 15.0 * 1.25 / ScreenHeightPx();
        double Y = 0.0;
        for (std::size_t I = 0; I < Lines.size(); ++I) {
            Y = I == 0 ? LineBelow(PanelTitleY(YTop), PanelTitleLine("GPU"), YTop - 0.058, {Lines[0], 15})
                       : LineBelow(Y, {Lines[I - 1], 15}, Y - Step, {Lines[I], 15});
            // The note also ends here when less than two steps remain down to the panel's edge. If
            // text is left over, the line gets dots, added before the cut so that they count
            // towards the width.
            const bool bLast = I + 1 == Lines.size() || Y - 2.0 * Step < YBottom;
            DrawText(bLast && I + 1 < Lines.size() ? ElideText(Lines[I] + " ...", 15, Right - Left) : Lines[I], Left,
                     Y, 15, kTopTextSecondary);
            if (bLast)
                break;
        }
    };
    // The monitor's own status explains the lack of devices best; the fixed sentence is for an
    // empty status.
    if (Histories.empty()) {
        DrawNote(Status.empty() ? "NVML unavailable / NVIDIA GPU monitoring disabled." : Status);
        return;
    }
    // Only the first device of the monitor's list is shown.
    const GpuTelemetryHistory& History = Histories.front();
    if (History.Samples.empty()) {
        DrawNote(History.Device.Name + " \u2014 waiting for telemetry");
        return;
    }
    const GpuRows Rows = GpuPanelRows(YTop);

    std::deque<double> Series[SeriesCount];
    CollectGpuSeries(History, Series);
    // The newest sample. The text rows show only its figures, while the chart shows the collected
    // series.
    const GpuTelemetrySample& S = History.Samples.back();

    DrawText(ElideText(History.Device.Name, 14, Right - Left), Left, Rows.NameY, 14, kTopTextPrimary);

    // A narrow panel drops whole readings from a row's end rather than cutting a number; only
    // a first reading wider than the row is cut.
    const auto FitParts = [&](const std::vector<std::string>& Parts, int Px, double Width) {
        std::string Line;
        for (const std::string& Part : Parts) {
            std::string Next = Line.empty() ? Part : Line + " " + Part;
            // Stops at the first reading that does not fit instead of trying later, shorter ones,
            // so what remains is an unbroken start of the row.
            if (MeasureTextNdc(Next, Px) > Width)
                break;
            Line = std::move(Next);
        }
        return Line.empty() && !Parts.empty() ? ElideText(Parts.front(), Px, Width) : Line;
    };
    const auto Words = [](const std::string& Text) {
        std::vector<std::string> Out;
        for (size_t Start = 0; Start < Text.size();) {
            // find returns npos behind the last blank, which the min turns into the end of the
            // text; Start then passes the end and the loop stops. Several blanks in a row give no
            // empty words.
            const size_t End = std::min(Text.find(' ', Start), Text.size());
            if (End > Start)
                Out.push_back(Text.substr(Start, End - Start));
            Start = End + 1;
        }
        return Out;
    };

    // The energy per frame beside the summary only while both show whole.
    const std::vector<std::string> Summary = GpuSummary(S);
    std::string WholeSummary;
    for (const std::string& Part : Summary)
        WholeSummary += (WholeSummary.empty() ? "" : " ") + Part;
    const std::string EText = "E/Frame " + EnergyPerFrame(S);
    const double EX = Right - MeasureTextNdc(EText, 11);
    // Measured against the whole summary, not the fitted one. Otherwise the energy could appear
    // beside a summary that had already lost readings.
    const bool bEnergy = Left + MeasureTextNdc(WholeSummary, 13) + 0.012 <= EX;
    DrawText(FitParts(Summary, 13, Right - Left), Left, Rows.SummaryY, 13, kTopTextValue);
    if (bEnergy)
        DrawText(EText, EX, Rows.SummaryY, 11, kTopTextValue);

    const double Gap2 = std::max(1.5 * MeasureTextNdc(" ", 11), 0.014);
    // Half the row, less the gap, for the VRAM text with its bar; the clocks take the rest.
    const double ColumnWidth = std::max(0.5 * (Right - Left - Gap2), 0.0);
    const std::string Clocks = ClockRow(S);
    // A total of 0 means that the VRAM size is not known. The clocks then get the whole row, and
    // the division for the bar is not reached.
    if (S.VramTotalBytes != 0) {
        const double Gib = 1024.0 * 1024.0 * 1024.0;
        const std::string Vram =
            FormatPrintf("VRAM %.1f/%.1fG", double(S.VramUsedBytes) / Gib, double(S.VramTotalBytes) / Gib);
        DrawText(ElideText(Vram, 13, ColumnWidth), Left, Rows.VramY, 13, kTopTextSecondary);
        // The least start of 0.125 keeps the bar from shifting while the text is short. As in the
        // memory rows, the uncut text is measured.
        const double BarX = std::max(Left + MeasureTextNdc(Vram, 13) + 0.01, Left + 0.125);
        // The clocks take what they need of the bar's half, down to no bar.
        const double Column2 =
            std::min(Left + ColumnWidth, std::max(Right - Gap2 - MeasureTextNdc(Clocks, 11), BarX));
        // Column2 is the bar's right end. With Left 0, Right 0.60, a gap of 0.02, BarX 0.15 and
        // clocks 0.35 wide, half the row would end at 0.29, but the clocks need 0.37 with their
        // gap. The bar ends at 0.23 and the clocks start at 0.25. A bar of 0.02 or less is left
        // out.
        if (Column2 > BarX + 0.02)
            DrawBar(BarX, Rows.VramY + kVramBarUp, Column2, Rows.VramY - kVramBarDown,
                    double(S.VramUsedBytes) / double(S.VramTotalBytes), kMemoryColor);
        const double ClockX = Column2 + Gap2;
        DrawText(FitParts(Words(Clocks), 11, std::max(Right - ClockX, 0.0)), ClockX, Rows.VramY, 11,
                 kTopTextSecondary);
    } else {
        DrawText(FitParts(Words(Clocks), 11, Right - Left), Left, Rows.VramY, 11, kTopTextSecondary);
    }

    // Legend: an entry that does not fit is skipped, a later shorter one may still fit.
    const double LegendY = Rows.LegendY;
    double X = Left;
    for (int Which : {SeriesGpu, SeriesMem, SeriesPwr, SeriesTemp, SeriesFan, SeriesFrame}) {
        // These three keep their place in the legend even without values, so it does not jump when
        // readings come and go. The others appear only with data.
        const bool bAlways = Which == SeriesGpu || Which == SeriesMem || Which == SeriesTemp;
        if (!bAlways && Series[Which].empty())
            continue;
        const double LabelWidth = MeasureTextNdc(kGpuSeriesNames[Which], 12);
        // The line sample of 0.018, a space of 0.006 and the label. The same sum appears as 0.024
        // below, so the three numbers change together.
        if (X + 0.018 + 0.006 + LabelWidth > Right)
            continue;
        DrawLine(X, LegendY + 0.005, X + 0.018, LegendY + 0.005, kGpuSeriesColors[Which], 2.2);
        DrawText(kGpuSeriesNames[Which], X + 0.024, LegendY + kLegendLabelRise, 12, kTopTextSecondary);
        X += 0.024 + LabelWidth + 0.014;
    }

    // Temperatures in degrees and frame times in milliseconds share the percent scale.
    const double ChartTop = Rows.ChartTop;
    // Leaves room for the percent labels, as in the CPU and memory charts. The grid and all six
    // series use this one rectangle.
    const double ChartRight = Right - kChartScaleRoom;
    const double ChartBottom = ChartTop - ChartHeight;
    DrawChartGrid(Left, ChartTop, ChartRight, ChartBottom, 100.0);
    for (int Which : {SeriesGpu, SeriesMem, SeriesTemp, SeriesFan, SeriesPwr, SeriesFrame})
        DrawHistory(Series[Which], Left, ChartTop, ChartRight, ChartBottom, 100.0, kGpuSeriesColors[Which], false);
}
