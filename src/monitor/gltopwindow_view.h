#pragma once
// DOZazView: the one child view of the process viewer window. It keeps copies of the
// statistics sampler's snapshot and of the GPU monitor's histories and draws the whole
// viewer every frame as six panels on one dark background, with plain rectangles, lines,
// polylines and left-aligned text through p->pRend and its TTF; it has no child widgets.
//
//   [View]      data refresh, page layout, primitives, number formats (gltopwindow_view.cpp)
//   [Panels]    CPU, memory, GPU, disk and network panels (gltopwindow_panels.cpp)
//   [Processes] process list, its scrolling and the process actions (gltopwindow_list.cpp)
//
// Coordinates are NDC (x right, y up); a rectangle is x1, yTop, x2, yBottom. Font sizes are
// pixels before theme scaling. Text is measured on the TTF's fixed cell grid in display
// cells (two for wide characters), never by glyph layout; rows under one another are kept
// apart by the ink rows of their glyphs (LineBelow).
//
// GUI thread only. The sampler and the GPU monitor are read only through their copying
// snapshot operations, in RefreshData; Render only reads the copies.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "monitor/gpu_monitor.h"
#include "monitor/systemstatssampler.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"

class DesktopProcessControlService;

// Text colours.
extern const GLColor kTopTextPrimary;   // labels
extern const GLColor kTopTextSecondary; // secondary labels and notes
extern const GLColor kTopTextHeader;    // process list header
extern const GLColor kTopTextDim;       // chart scale labels
extern const GLColor kTopTextHot;       // the first visible process row
extern const GLColor kTopTextEnded;     // a held process row whose process has ended
extern const GLColor kTopPanelTitle;    // panel titles
extern const GLColor kTopTextValue;     // values

// The CPU panel's fixed parts; their sum is the panel's height without chart and core rows.
inline constexpr double kCpuChartTopOffset = 0.107;
inline constexpr double kCpuChartSeparatorGap = 0.012;
inline constexpr double kCpuCoreTopGap = 0.022;
inline constexpr double kCpuCoreBaselineOffset = 0.004;
inline constexpr double kCpuCoreBottomPadding = 0.02;
inline constexpr double kCpuCoreRowPitchMinimum = 0.034;
inline constexpr double kCpuCoreBarHeightFraction = 1.0 / 3.0;

class DOZazView : public GLChildWindow
{
public:
    enum class SortMode : int
    {
        Cpu = 0,
        Memory = 1,
        Vram = 2,
        Pid = 3,
        Name = 4,
    };

    enum class ProcessAction : int
    {
        Terminate = 0,
        Kill = 1,
    };

    // One action button of the last drawn frame. The hit rectangle is the button widened
    // by 0.012 left and right and 0.006 at top and bottom. Pid and StartTime name the
    // process of the row drawn there; bEnded marks a held row whose process has gone.
    struct ProcessButtonHit
    {
        double X1 = 0.0;
        double YTop = 0.0;
        double X2 = 0.0;
        double YBottom = 0.0;
        int Pid = 0;
        ProcessAction Action = ProcessAction::Terminate;
        std::string Name;
        double HitX1 = 0.0;
        double HitYTop = 0.0;
        double HitX2 = 0.0;
        double HitYBottom = 0.0;
        std::uint64_t StartTime = 0;
        bool bEnded = false;
    };

    // One row of the process list as last drawn, in list order.
    struct ShownProcess
    {
        SystemProcessStats Stats; // the latest values; the last ones read for an ended process
        bool bEnded = false;
    };

    struct DataRefreshResult
    {
        bool CpuChanged = false;
        bool FullSnapshotChanged = false; // the first snapshot or a new process table
        bool GpuChanged = false;
    };

    // The left column: three panels sharing CpuX1 and CpuX2, each from its Y1 (top) down to
    // its Y2, with one chart height for all three.
    struct LeftPanelLayout
    {
        double CpuX1 = 0.0;
        double CpuY1 = 0.0;
        double CpuX2 = 0.0;
        double CpuY2 = 0.0;
        double MemoryY1 = 0.0;
        double MemoryY2 = 0.0;
        double GpuY1 = 0.0;
        double GpuY2 = 0.0;
        double ChartHeight = 0.0;
    };

    explicit DOZazView(unsigned long ChildID);
    ~DOZazView() override;

    // ---- Sources (not owned) -------------------------------------------------------------
    void SetSampler(SystemStatsSampler* InSampler) { Sampler = InSampler; }
    void SetGpuMonitor(GpuMonitor* InGpuTelemetry) { GpuTelemetry = InGpuTelemetry; }
    void SetProcessControl(DesktopProcessControlService* InProcessControl) { ProcessControl = InProcessControl; }

    // ---- Data ----------------------------------------------------------------------------
    // Pulls a new statistics snapshot when the sampler has one, and the GPU histories at
    // most every 0.5 s of NowSeconds; called every frame of a visible window.
    DataRefreshResult RefreshData(double NowSeconds);

    const SystemStatsSnapshot& GetCachedSnapshot() const { return CachedSnapshot; }
    const std::vector<GpuTelemetryHistory>& GetCachedGpuHistories() const { return CachedGpuHistories; }
    const std::string& GetCachedGpuStatus() const { return CachedGpuStatus; }
    const std::unordered_map<int, std::uint64_t>& GetCachedGpuProcessVramBytes() const
    {
        return CachedGpuProcessVramBytes;
    }

    // ---- Widget hooks --------------------------------------------------------------------
    // Draws the whole view; nothing when hidden, without a sampler or renderer, or when the
    // renderer refuses the draw group.
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // The base's click handling, then the process action button under the pointer.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Wheel and scroll bar of the process list.
    void MouseProcessing() override;

    // ---- Layout --------------------------------------------------------------------------
    LeftPanelLayout ComputeLeftPanelLayout(const SystemStatsSnapshot& Snapshot, double X1, double Y1, double X2,
                                           double Y2) const;
    // 4 columns for more than 7 cores, else 2.
    static int CpuCoreColumnCount(std::size_t Cores);
    // NDC height of one row of the per-core grid at the current screen height.
    static double CpuCoreRowPitch();
    // The drawable size in pixels (at least 1); 1920 x 1080 without a window state.
    static double ScreenWidthPx();
    static double ScreenHeightPx();

    // ---- Primitives ----------------------------------------------------------------------
    void DrawRect(double X1, double YTop, double X2, double YBottom, const GLColor& Color) const;
    void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Color, double WidthPx) const;
    void DrawText(const std::string& Text, double X, double Y, int FontPx, const GLColor& Color) const;
    // Width of the text in NDC: its display cells times the TTF cell width.
    double MeasureTextNdc(const std::string& Text, int FontPx) const;
    // The text cut to MaxWidth on a character boundary, with "..." when there is room for it.
    std::string ElideText(const std::string& Text, int FontPx, double MaxWidth) const;
    // The gap between the items of a label and value row.
    double LabelGap(int FontPx) const;

    // ---- Stacked lines -------------------------------------------------------------------
    // A line of text as the stacking measures it: its text, or a sample holding the
    // characters it may show, and its font size.
    struct TextLine
    {
        std::string Sample;
        int FontPx = 0;
    };
    // Where a line's centre goes under the line Above centred at AboveY: FixedY while their
    // ink stays clear (an overlap of half a pixel is let pass), else two pixels below where the
    // two would meet. Y is up. Measured with the TTF's glyph ink; FixedY without a text renderer.
    double LineBelow(double AboveY, const TextLine& Above, double FixedY, const TextLine& Line) const;
    // Where a shape (a chart, a bar) may start under a line: FixedY, or two pixels below the
    // line's ink where that reaches lower.
    double ShapeBelow(double LineY, const TextLine& Line, double FixedY) const;
    // Where a line's centre goes under a shape ending at ShapeBottom, as ShapeBelow.
    double LineBelowShape(double ShapeBottom, double FixedY, const TextLine& Line) const;
    // A panel's title, as DrawPanel places it.
    double PanelTitleY(double YTop) const;
    static TextLine PanelTitleLine(const std::string& Title);
    void DrawPanel(double X1, double YTop, double X2, double YBottom, const std::string& Title) const;
    // Fraction not finite or negative: an empty bar.
    void DrawBar(double X1, double YTop, double X2, double YBottom, double Fraction, const GLColor& Color) const;
    // At most 181 points, the newest value on the right edge.
    void DrawHistory(const std::deque<double>& Values, double X1, double YTop, double X2, double YBottom,
                     double MaxValue, const GLColor& Color, bool bBackground) const;
    // Background, labelled percent lines and vertical lines.
    void DrawChartGrid(double X1, double YTop, double X2, double YBottom, double MaxPercent) const;
    // The same without labels.
    void DrawChartGridLines(double X1, double YTop, double X2, double YBottom) const;

    // ---- Panel rows ----------------------------------------------------------------------
    // Where the rows of a panel of the given width and top go: the fixed offsets where they
    // fit, lower where the fonts need more room (see LineBelow). Y is up.
    struct CpuRows
    {
        double HeaderY = 0.0;
        double UptimeY = 0.0;
        double ChartTop = 0.0;
        int FontPx = 16; // header row
    };
    CpuRows CpuPanelRows(double YTop, double Width) const;
    struct MemoryRows
    {
        double RamY = 0.0;
        double SwapY = 0.0;
        double FreeY = 0.0;
        double ChartTop = 0.0;
    };
    MemoryRows MemoryPanelRows(double YTop) const;
    struct GpuRows
    {
        double NameY = 0.0;
        double SummaryY = 0.0;
        double VramY = 0.0;
        double LegendY = 0.0; // legend labels are drawn 0.01 above it
        double ChartTop = 0.0;
    };
    GpuRows GpuPanelRows(double YTop) const;

    // ---- Statistic panels ----------------------------------------------------------------
    void DrawCpuPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom,
                      double ChartHeight) const;
    void DrawMemoryPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom,
                         double ChartHeight) const;
    void DrawGpuPanel(const std::vector<GpuTelemetryHistory>& Histories, const std::string& Status, double X1,
                      double YTop, double X2, double YBottom, double ChartHeight) const;
    // The disk panel, or with bNetwork the network panel.
    void DrawIoPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom,
                     bool bNetwork) const;

    // ---- Process list --------------------------------------------------------------------
    // Also limits ProcessScroll and rebuilds the hit list and the scroll bar geometry.
    // While the pointer rests on the panel (or drags its thumb) the rows keep the order and
    // place they were last drawn in: a row's values still change, a process that ends stays
    // as a marked row, new processes join at the end. A press then acts on the process the
    // user saw there, never on one that slid under the pointer.
    void DrawProcessPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom);
    void DrawProcessActionButton(const ProcessButtonHit& Hit, bool bHovered) const;
    // What the hovered button does, in a word on its own backing at X.
    void DrawProcessActionWord(const ProcessButtonHit& Hit, double X) const;
    // Sends the request and shows its message in the host window's status bar.
    // A button of an ended row only says so.
    void InvokeProcessAction(const ProcessButtonHit& Hit);
    // "CPU", "MEM", "VRAM", "PID" or "NAME".
    const char* SortModeName() const;
    // Also scrolls the list back to its first row and lets go of held rows.
    void SetSortMode(SortMode Mode);
    SortMode GetSortMode() const;

    // ---- Number formats ------------------------------------------------------------------
    static std::string FormatBytesPerSec(double BytesPerSec);
    static std::string FormatProcessVram(std::uint64_t Bytes);
    static std::string FormatProcessMemory(std::uint64_t Kib);
    static std::string FormatUptime(double Seconds);
    static std::string FormatGpuClock(int MHz);
    // printf into a string.
    static std::string FormatPrintf(const char* Format, ...) __attribute__((format(printf, 1, 2)));

private:
    friend struct DOZazViewTestAccess;

    // ProcessRows for this frame from the list in the chosen order: that list itself, or
    // with bHold the rows last drawn, refreshed, followed by the processes new to them.
    void ArrangeProcessRows(const std::vector<SystemProcessStats>& Fresh, bool bHold, int VisibleRows);

    SystemStatsSampler* Sampler = nullptr;
    GpuMonitor* GpuTelemetry = nullptr;
    DesktopProcessControlService* ProcessControl = nullptr;

    // Process list state of the last drawn frame.
    int ProcessScroll = 0;
    int ProcessScrollMax = 0;
    SortMode CurrentSortMode = SortMode::Cpu;
    std::vector<ProcessButtonHit> ProcessButtonHits;
    // The whole list as last drawn: the order a hold keeps.
    std::vector<ShownProcess> ProcessRows;
    bool ProcessScrollbarVisible = false;
    bool ProcessScrollbarDragging = false;
    double ProcessScrollbarX1 = 0.0;
    double ProcessScrollbarYTop = 0.0;
    double ProcessScrollbarX2 = 0.0;
    double ProcessScrollbarYBottom = 0.0;
    double ProcessScrollbarThumbYTop = 0.0;
    double ProcessScrollbarThumbYBottom = 0.0;
    double ProcessScrollbarDragOffset = 0.0;

    // Copies of the sources.
    SystemStatsSnapshot CachedSnapshot;
    double CachedSnapshotTimestampSeconds = -1.0;
    std::vector<GpuTelemetryHistory> CachedGpuHistories;
    std::string CachedGpuStatus;
    // Video memory per process id, summed over all devices.
    std::unordered_map<int, std::uint64_t> CachedGpuProcessVramBytes;
    double LastGpuSnapshotSeconds = -1.0;
};
