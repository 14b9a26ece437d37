#pragma once
// GpuMonitorWindow: the "GPU Monitor" tool window. It owns its GpuMonitor, so opening the
// window starts GPU sampling and closing it stops both samplers. It shows the first GPU the
// monitor reports: five summary lines of the newest sample, and a chart of six quantities
// over that GPU's whole history, with a spin box for the sampling interval.
//
// The desktop draws only what changed, so while the window is visible and not minimised it
// reports Telemetry damage for its rectangle every frame; each drawn frame takes a fresh
// snapshot at most every 100 ms of ticks (sdl_compat::SDL_GetTicks, 64-bit). With no GPU
// and no data to show, it draws the monitors' status once and rests until that changes.
//
// GUI thread only; the histories the samplers write reach it as copies (Snapshot).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monitor/gpu_monitor.h"
#include "ui/glwindow.h"
#include "widgets/gllinechart.h"

class GLLabel;
class GLSpinBox;

class GpuMonitorWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "GPU Monitor";
    // Ticks between two snapshots, at least.
    static constexpr std::uint64_t kRefreshIntervalMs = 100;
    // The spin box's range; values from elsewhere are clamped to it too.
    static constexpr int kMinSampleIntervalMs = 100;
    static constexpr int kMaxSampleIntervalMs = 1000;
    static constexpr int kDefaultSampleIntervalMs = 250;

    GpuMonitorWindow();
    explicit GpuMonitorWindow(std::uint64_t WindowId);
    // Stops both samplers (again, after Destroy).
    ~GpuMonitorWindow() override;

    // Builds the four children and starts sampling; false (and nothing more) when the
    // base's Init fails.
    bool Init() override;
    // Stops sampling, forgets the widgets and the model, then the base's Destroy.
    void Destroy() override;
    // Telemetry damage for the window while it is visible and not minimised and has data or
    // a status it has not drawn.
    void BackgroundTick() override;
    // Refreshes when due, then draws as the base does.
    void Render(double DeltaX, double DeltaY) override;

    // The summary and the chart from a fresh snapshot; nothing after Destroy.
    void RefreshTelemetry();
    // Places the four children for the window's size and the summary's text (every frame):
    // the fixed fractions where their text fits; else the caption and the spin box as wide
    // as their text, the summary beside them wrapped to its width and as tall as its lines,
    // the chart below it. Nothing without a text renderer or after Destroy.
    void LayoutChildren();
    // Rounded and clamped to 100..1000 ms, given to the monitor, named in the status bar,
    // then a refresh.
    void ApplySampleIntervalMs(double Milliseconds);

    // Whether a frame at NowMs ticks refreshes after one at LastRefreshSeconds. Decided in
    // whole milliseconds: seconds as doubles put 100 ms apart often differ by a hair under
    // 0.1. A tick source that went back (tests replace it) starts afresh.
    static bool IsRefreshDue(std::uint64_t NowMs, double LastRefreshSeconds);
    // The five summary lines of History's newest sample (History holds one at least).
    static std::string SummaryText(const GpuTelemetryHistory& History);
    // The six chart series over every sample of History, oldest first.
    static std::vector<GLLineChartSeries> ChartSeries(const GpuTelemetryHistory& History);

private:
    friend struct GpuMonitorWindowAccess; // tests

    GpuMonitor Monitor;
    // Owned by the child map; observed here.
    GLLabel* pSummary = nullptr;
    GLLabel* pSampleLabel = nullptr;
    GLSpinBox* pSampleSpin = nullptr;
    GLLineChart* pChart = nullptr;
    // Shared with the chart.
    std::shared_ptr<GLLineChartModel> ChartModel;
    // Seconds of the tick counter at the last refresh.
    double LastRefreshSeconds = 0.0;
    // The last refresh found no history: the summary holds the monitors' status.
    bool bDrawnWithoutData = false;
};
