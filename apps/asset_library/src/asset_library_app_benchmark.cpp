// The instanced benchmark's controls: the header button, the inspector with its sliders,
// presets, level buttons, toggles and actions, their click zones, and the statistics of a
// measured frame (texts, histories, the pause decision and the sample line).
#include "asset_library_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "asset_library_app_layout.h"
#include "asset_library_ui_format.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// Upper end of the logarithmic instance slider. It has to stay the logarithm of the base 25000 in
// UpdateBenchmarkSlider, or the knob would be drawn away from where the pointer put it.
constexpr double kLnMaxInstances = 10.126631; // ln 25000
constexpr std::uint64_t kStatsTextIntervalTicks = 250;
// Ticks are milliseconds: these 5000 are the 5 seconds that the status texts of
// FinishMeasuredBenchmarkFrame promise.
constexpr std::uint64_t kProbeDelayTicks = 5000;
constexpr std::uint64_t kSampleIntervalTicks = 1000;

// One index ties three things together: the value here, its label below, and the button number
// that HandleBenchmarkClick computes from x. A new preset needs both tables, the loop bound and
// the click range changed. The last value is also the slider's maximum.
constexpr std::uint32_t kPresets[7] = {1, 100, 500, 1000, 5000, 10000, 25000};
constexpr const char* kPresetLabels[7] = {"1", "100", "500", "1K", "5K", "10K", "25K"};
// Index 0 is the automatic choice and index i above it means level i - 1, so the label "3" at
// index 4 forces LOD3.
constexpr const char* kLevelLabels[8] = {"A", "0", "1", "2", "3", "4", "5", "6"};
// A std::string, so the line table in RenderBenchmarkInspector can bind a reference to it without
// building a temporary every frame.
const std::string kBenchmarkStatsHeading = "PERFORMANCE";
// One line of the performance lines a wheel notch.
constexpr float kBenchmarkStatsScrollStep = 24.0f;

// Both ends count as inside, so a click exactly on a zone's border still hits.
bool Within(float value, float low, float high)
{
    return low <= value && value <= high;
}

} // namespace

// The rectangle is shared by whoever draws the button and by HandleBenchmarkClick, which keeps the
// picture and the click zone equal. In a window 1280 wide it runs from x = 1159 to 1256 and is 28
// pixels high.
UiRect AssetLibraryApp::BenchmarkButtonRect() const
{
    const float top = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport.y1;
    const float w = static_cast<float>(width);
    // Inside the inspector, whose right edge is 16 pixels in from the window's.
    return UiRect{w - 121.0f, top + 8.0f, w - 24.0f, top + 36.0f};
}

// Both sliders span from 24 pixels into the inspector column to width − 28, whatever the
// inspector's drawn width.
float AssetLibraryApp::BenchmarkInstanceSliderPosition() const
{
    const float left = static_cast<float>(width) - kInspectorWidth + 24.0f;
    const float right = static_cast<float>(width) - 28.0f;
    // A count of 0 has no finite logarithm, so it is treated as 1, the left end of the track.
    const double count = std::max<double>(1.0, benchmarkSettings.instanceCount);
    // The scale is logarithmic, so small counts get as much room as large ones: 500 gives 6.215 /
    // 10.127 = 0.61 of the track, although it is only 2% of the maximum.
    const double f = std::clamp(std::log(count) / kLnMaxInstances, 0.0, 1.0);
    return left + (right - left) * static_cast<float>(f);
}

float AssetLibraryApp::BenchmarkSpacingSliderPosition() const
{
    const float left = static_cast<float>(width) - kInspectorWidth + 24.0f;
    const float right = static_cast<float>(width) - 28.0f;
    // Linear from scale 1 at the left end to scale 3 at the right: a scale of 1.5 gives 0.25.
    // UpdateBenchmarkSpacingSlider is the inverse.
    return left + (right - left) * std::clamp((benchmarkSettings.spacingScale - 1.0f) * 0.5f, 0.0f, 1.0f);
}

// Turns a pointer position into a count, the inverse of BenchmarkInstanceSliderPosition. It
// changes the setting alone; benchmarkScene keeps its old instances until RebuildBenchmarkScene
// runs, so the number shown and the formation drawn can differ during a drag.
void AssetLibraryApp::UpdateBenchmarkSlider(float x)
{
    const float left = static_cast<float>(width) - kInspectorWidth + 24.0f;
    const float right = static_cast<float>(width) - 28.0f;
    const double f = std::clamp(static_cast<double>((x - left) / (right - left)), 0.0, 1.0);
    // The left end gives 25000^0 = 1 and the right end 25000. The middle gives 25000^0.5 = 158.1,
    // rounded to 158.
    const auto count = static_cast<std::uint32_t>(ClampBenchmarkInstanceCount(std::llround(std::pow(25000.0, f))));
    if (count == benchmarkSettings.instanceCount)
        return;
    // Has to be worked out before the assignment below overwrites the old count.
    const bool lighter = count < benchmarkSettings.instanceCount;
    benchmarkSettings.instanceCount = count;
    // A lighter load is retried at once; the formation follows on release.
    if (lighter && benchmarkWorkloadPaused)
        ResumeBenchmarkWorkload();
}

void AssetLibraryApp::UpdateBenchmarkSpacingSlider(float x)
{
    const float left = static_cast<float>(width) - kInspectorWidth + 24.0f;
    const float right = static_cast<float>(width) - 28.0f;
    const float f = std::clamp((x - left) / (right - left), 0.0f, 1.0f);
    const float spacing = ClampBenchmarkSpacing(1.0f + 2.0f * f);
    // Steps under half of the second decimal that the label shows are dropped, so a trembling
    // pointer does not keep changing the setting. As with the count, the formation is not rebuilt
    // here.
    if (std::fabs(spacing - benchmarkSettings.spacingScale) >= 0.005f)
        benchmarkSettings.spacingScale = spacing;
}

// Draws from the inspector's rectangle, while HandleBenchmarkClick computes its zones from the
// window's width, so a control moved here has to be moved there too. Drawing also refreshes the
// statistics texts and sets benchmarkStatsMaxScroll, on which ScrollBenchmarkStats depends.
void AssetLibraryApp::RenderBenchmarkInspector(const UiRect& inspector, const AssetRecord& asset)
{
    const float x0 = inspector.x1 + 12.0f;
    const float xr = inspector.x2 - 12.0f;
    const float T = inspector.y1;

    ui.Text(ui.FitTextMiddle(asset.name, 18, xr - x0), x0, T + 46.0f, 18, 0.9f, 0.95f, 1.0f, 1.0f,
            mesh_splitter::MeshSplitterUI::TextRole::List);
    ui.Text("INSTANCES  " + FormatCount(benchmarkSettings.instanceCount), x0, T + 78.0f, 13, 0.62f, 0.78f, 0.92f,
            1.0f);
    // The knob is an absolute x, as the two slider position methods return it, and not a fraction.
    // The second rectangle fills the track up to the knob.
    auto slider = [&](float y, float knob) {
        ui.Rect(UiRect{x0 + 12.0f, y, xr - 12.0f, y + 4.0f}, 0.16f, 0.24f, 0.34f, 1.0f);
        ui.Rect(UiRect{x0 + 12.0f, y, knob, y + 4.0f}, 0.24f, 0.56f, 0.88f, 1.0f);
        ui.Rect(UiRect{knob - 4.0f, y - 4.0f, knob + 4.0f, y + 8.0f}, 0.72f, 0.86f, 0.98f, 1.0f);
    };
    slider(T + 98.0f, BenchmarkInstanceSliderPosition());
    for (int i = 0; i < 7; ++i) {
        const float x = x0 + 43.0f * static_cast<float>(i);
        RenderButton(kPresetLabels[i], UiRect{x, T + 112.0f, x + 41.0f, T + 139.0f},
                     benchmarkSettings.instanceCount == kPresets[i], 13);
    }

    ui.Text("LOD QUALITY", x0, T + 150.0f, 13, 0.55f, 0.76f, 0.94f, 1.0f);
    for (int i = 0; i < 8; ++i) {
        const float x = x0 + 37.0f * static_cast<float>(i);
        // Auto has no level number to compare, so it is tested by itself; the other buttons
        // compare the level's index with i - 1.
        const bool active = i == 0 ? benchmarkSettings.lod == AssetLODLevel::Auto
                                   : AssetLODIndex(benchmarkSettings.lod) == i - 1;
        RenderButton(kLevelLabels[i], UiRect{x, T + 168.0f, x + 35.0f, T + 195.0f}, active, 13);
    }

    char spacing[32];
    std::snprintf(spacing, sizeof spacing, "%.2f", static_cast<double>(benchmarkSettings.spacingScale));
    ui.Text(std::string("SPACING  ") + spacing + "x", x0, T + 207.0f, 13, 0.62f, 0.78f, 0.92f, 1.0f);
    slider(T + 227.0f, BenchmarkSpacingSliderPosition());

    const float toggleTop = T + 251.0f;
    const float toggleBottom = T + 279.0f;
    // The toggles' labels name the current state, not what a click would do.
    RenderButton(benchmarkSettings.frustumCulling ? "Cull ON" : "Cull OFF", UiRect{x0, toggleTop, x0 + 96.0f, toggleBottom},
                 benchmarkSettings.frustumCulling, 13);
    RenderButton(benchmarkSettings.autoRotate ? "Rotate ON" : "Rotate OFF",
                 UiRect{x0 + 102.0f, toggleTop, x0 + 208.0f, toggleBottom}, benchmarkSettings.autoRotate, 13);
    RenderButton(benchmarkSettings.showStats ? "Stats ON" : "Stats OFF", UiRect{x0 + 214.0f, toggleTop, xr, toggleBottom},
                 benchmarkSettings.showStats, 13);
    RenderButton("Frame benchmark", UiRect{x0, T + 289.0f, x0 + 150.0f, T + 317.0f}, false, 13);
    RenderButton("Reset view", UiRect{x0 + 156.0f, T + 289.0f, xr, T + 317.0f}, false, 13);

    // y moves down by 24 for each warning shown, so with both of them the statistics start at T +
    // 379 instead of T + 331.
    float y = T + 331.0f;
    // Negative for Auto, which therefore never shows the warning below: ChooseLevel falls back to
    // finer levels by itself, whereas a forced level that is missing draws nothing.
    const int forced = AssetLODIndex(benchmarkSettings.lod);
    if (forced >= 0 && !benchmarkLODAvailable[static_cast<std::size_t>(forced)]) {
        ui.Text("Selected LOD is unavailable", x0, y, 13, 0.9f, 0.56f, 0.52f, 1.0f);
        y += 24.0f;
    }
    if (benchmarkWorkloadPaused) {
        ui.Text(benchmarkPauseReason == BenchmarkPauseReason::InsufficientVram
                    ? "INSUFFICIENT VRAM: lower units or LOD"
                    : "WORKLOAD PAUSED: lower units or LOD",
                x0, y, 12, 0.96f, 0.66f, 0.42f, 1.0f);
        y += 24.0f;
    }
    if (!benchmarkSettings.showStats)
        return;
    // Refreshed before the lines are measured below, so heights and contents belong to the same
    // texts.
    RefreshBenchmarkStatsText();
    // The lines stand between the warnings and the controls below the inspector (viewports,
    // cinema, frame limit). Where the room is shorter than they are, they scroll under the
    // wheel (HandleMouseWheel), clamped so the last one can come up to the room's foot; a
    // line partly out of the room is left out, as a list leaves a half row.
    const float bottom = ViewportPanelRect().y1 - 2.0f;
    const struct
    {
        const std::string& text;
        float offset;
        int size;
        float r, g, b;
    } lines[] = {
        {kBenchmarkStatsHeading, 0.0f, 14, 0.55f, 0.76f, 0.94f},
        {benchmarkStatsText.fps, 26.0f, 14, 0.88f, 0.9f, 0.96f},
        {benchmarkStatsText.frame, 51.0f, 13, 0.88f, 0.9f, 0.96f},
        {benchmarkStatsText.instances, 75.0f, 13, 0.88f, 0.9f, 0.96f},
        {benchmarkStatsText.triangles, 99.0f, 13, 0.88f, 0.9f, 0.96f},
        {benchmarkStatsText.throughput, 123.0f, 13, 0.62f, 0.78f, 0.92f},
    };
    const float contentHeight = lines[5].offset + ui.TextHeight(lines[5].text, lines[5].size);
    // With 139 pixels of content and 100 of room the scroll may reach 39. A room that fits
    // everything gives 0, which also turns off the bar and the wheel.
    benchmarkStatsMaxScroll = std::max(0.0f, contentHeight - (bottom - y));
    // The stored scroll is clamped on every draw, because a resized window or a new warning
    // changes the room without any wheel event.
    benchmarkStatsScroll = std::clamp(benchmarkStatsScroll, 0.0f, benchmarkStatsMaxScroll);
    for (const auto& line : lines) {
        const float top = y + line.offset - benchmarkStatsScroll;
        // The half pixel on both sides absorbs rounding, so a line that exactly touches an edge is
        // not dropped.
        if (top >= y - 0.5f && top + ui.TextHeight(line.text, line.size) <= bottom + 0.5f)
            ui.Text(line.text, x0, top, line.size, line.r, line.g, line.b, 1.0f);
    }
    // Where they scroll, a thin bar at the room's right edge shows how far.
    if (benchmarkStatsMaxScroll > 0.0f && bottom > y) {
        const float room = bottom - y;
        // The thumb takes the share of the room that the room has of the content: 100 of 139
        // pixels gives about 72. The floor of 12 keeps it visible.
        const float thumb = std::max(12.0f, room * room / contentHeight);
        // The thumb travels only through the room it leaves free, so it touches the foot exactly
        // at the maximum scroll. The enclosing test keeps the divisor above zero.
        const float thumbTop = y + (room - thumb) * (benchmarkStatsScroll / benchmarkStatsMaxScroll);
        ui.Rect(UiRect{xr + 4.0f, y, xr + 7.0f, bottom}, 0.1f, 0.15f, 0.22f, 1.0f);
        ui.Rect(UiRect{xr + 4.0f, thumbTop, xr + 7.0f, thumbTop + thumb}, 0.3f, 0.46f, 0.64f, 1.0f);
    }
}

// Returns true when the wheel was used here, false with nothing changed otherwise. The limit is
// the one stored by the last drawn inspector.
bool AssetLibraryApp::ScrollBenchmarkStats(float x, float y, float notches)
{
    if (!benchmarkSettings.enabled || !benchmarkSettings.showStats || benchmarkStatsMaxScroll <= 0.0f)
        return false;
    if (!ToUiRect(ComputeAssetPreviewLayout(width, height, kInspectorWidth).Inspector).Contains(x, y) ||
        y >= ViewportPanelRect().y1)
        return false;
    // Positive notches move towards the first line: from a scroll of 30 one notch gives 6, and the
    // next stops at 0.
    benchmarkStatsScroll = std::clamp(benchmarkStatsScroll - kBenchmarkStatsScrollStep * notches, 0.0f,
                                      benchmarkStatsMaxScroll);
    return true;
}

// The hit rows from the presets down lie 2 px below the drawn ones, and the column takes
// clicks from width − kInspectorWidth even where a narrow window draws the inspector
// further right.
bool AssetLibraryApp::HandleBenchmarkClick(float x, float y)
{
    // Tested before the mode check, since this button is also what turns the mode on.
    if (BenchmarkButtonRect().Contains(x, y)) {
        SetBenchmarkEnabled(!benchmarkSettings.enabled);
        return true;
    }
    if (!benchmarkSettings.enabled)
        return false;

    const float b = static_cast<float>(width) - kInspectorWidth;
    const float c = b + 12.0f;
    const float e = static_cast<float>(width) - 28.0f;
    const float V = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport.y1;

    if (Within(x, c + 8.0f, e - 4.0f) && Within(y, V + 92.0f, V + 110.0f)) {
        benchmarkSliderDragging = true;
        UpdateBenchmarkSlider(x);
        return true;
    }
    // The width of 301 is seven steps of 43, so the 2-pixel gap after a button belongs to that
    // button. Testing c <= x first keeps the quotient from being negative, which could not be
    // converted to an unsigned index.
    if (Within(y, V + 114.0f, V + 141.0f) && c <= x && x < c + 301.0f) {
        // A click at c + 100 gives 2.33, cut to 2, the preset 500.
        const auto i = static_cast<std::size_t>((x - c) / 43.0f);
        if (i <= 6) {
            benchmarkSettings.instanceCount = kPresets[i];
            CommitBenchmarkSceneSettings();
        }
        return true;
    }
    if (Within(y, V + 170.0f, V + 197.0f) && c <= x && x < c + 296.0f) {
        const auto i = static_cast<int>((x - c) / 37.0f);
        if (i <= 7) {
            // A click at c + 80 gives 80 / 37 = 2.16, cut to 2, which is LOD1. The cast relies on
            // the enum values running from LOD0 = 0 upwards.
            benchmarkSettings.lod = i == 0 ? AssetLODLevel::Auto : static_cast<AssetLODLevel>(i - 1);
            if (benchmarkWorkloadPaused)
                ResumeBenchmarkWorkload();
            // The scene stays as it is; the instances only have to be sorted into levels again.
            MarkAllBenchmarkGroupsDirty();
        }
        return true;
    }
    if (Within(x, c + 8.0f, e - 4.0f) && Within(y, V + 223.0f, V + 241.0f)) {
        benchmarkSpacingDragging = true;
        UpdateBenchmarkSpacingSlider(x);
        return true;
    }
    if (Within(y, V + 253.0f, V + 281.0f)) {
        if (Within(x, c, c + 96.0f)) {
            benchmarkSettings.frustumCulling = !benchmarkSettings.frustumCulling;
            // The groups hold just the instances that passed the culling test, so they are out of
            // date once it is switched.
            MarkAllBenchmarkGroupsDirty();
        } else if (Within(x, c + 102.0f, c + 208.0f)) {
            benchmarkSettings.autoRotate = !benchmarkSettings.autoRotate;
        } else if (Within(x, c + 214.0f, e)) {
            benchmarkSettings.showStats = !benchmarkSettings.showStats;
        }
    } else if (Within(y, V + 291.0f, V + 319.0f)) {
        if (Within(x, c, c + 150.0f))
            FrameBenchmark();
        else if (Within(x, c + 156.0f, e))
            ResetBenchmarkView();
    }
    // Clicks between the controls are reported as handled too, so that they do not act on what
    // else might react at that place.
    return x >= b && y >= V;
}

void AssetLibraryApp::RefreshBenchmarkStatsText()
{
    RefreshBenchmarkStatsText(sdl_compat::GetTicks());
}

void AssetLibraryApp::RefreshBenchmarkStatsText(std::uint64_t ticks)
{
    // A stored time of 0 means that no text is current; RebuildBenchmarkScene and
    // SetBenchmarkEnabled write it to force new texts at once. Otherwise texts made at 1000 stay
    // until 1250, which keeps the digits readable at high frame rates.
    if (lastBenchmarkStatsTextTicks != 0 && ticks - lastBenchmarkStatsTextTicks < kStatsTextIntervalTicks)
        return;
    lastBenchmarkStatsTextTicks = ticks;
    benchmarkStatsText.fps = "FPS " + FormatFps(benchmarkHistory.CurrentFps()) + "  avg " +
                             FormatFps(benchmarkHistory.AverageFps()) + "  1% " +
                             FormatFps(benchmarkHistory.OnePercentLowFps());
    benchmarkStatsText.frame =
        "CPU " + FormatMilliseconds(benchmarkCpuFrameMs) + "   GPU " + FormatMilliseconds(benchmarkGpuMs);
    benchmarkStatsText.instances = FormatCount(benchmarkAggregateVisibleInstances) + " visible   " +
                                   FormatCount(benchmarkAggregateCulledInstances) + " culled";
    benchmarkStatsText.triangles = FormatCount(benchmarkAggregateSubmittedTriangles) + " triangles/frame";
    // A negative value could not be converted to the unsigned count below.
    const double perSecond = std::max(0.0, benchmarkThroughputHistory.AverageTrianglesPerSecond());
    benchmarkStatsText.throughput =
        FormatCount(static_cast<std::uint64_t>(perSecond)) + " triangles/sec (10s avg)";
}

// Puts the workload on hold and plans the next attempt: a pause at 12000 allows a probe from 17000
// on. A probe that fails comes through here again, which clears its request and moves the next one
// another 5 seconds away.
void AssetLibraryApp::PauseBenchmarkWorkload(BenchmarkPauseReason reason, std::uint64_t ticks)
{
    benchmarkWorkloadPaused = true;
    benchmarkPauseReason = reason;
    benchmarkResumeProbeRequested = false;
    nextBenchmarkResumeProbeTicks = ticks + kProbeDelayTicks;
    // A paused program waits for the display instead of spinning.
    SetSwapInterval(1);
}

// Expects the aggregate counters to hold this frame's values already, since the throughput history
// and the sample line read them.
void AssetLibraryApp::FinishMeasuredBenchmarkFrame(double intervalMs, double cpuFrameMs, bool outOfMemory, bool probe,
                                                   std::uint64_t ticks)
{
    benchmarkCpuFrameMs = cpuFrameMs;
    // Without a positive interval there is no frame time to derive a rate from, so the histories
    // skip the frame; the pause decision below is still made.
    if (intervalMs > 0.0) {
        benchmarkHistory.AddFrameMilliseconds(intervalMs);
        benchmarkThroughputHistory.AddFrame(intervalMs, benchmarkAggregateSubmittedTriangles);
    }
    // The order matters: lack of memory outranks a slow frame, and a probe counts as a success
    // only when the frame had neither.
    if (outOfMemory) {
        PauseBenchmarkWorkload(BenchmarkPauseReason::InsufficientVram, ticks);
        status = "Insufficient VRAM while rendering; retrying in 5 seconds (or lower instances/LOD)";
    } else if (BenchmarkFrameShouldPause(cpuFrameMs)) {
        PauseBenchmarkWorkload(BenchmarkPauseReason::SlowFrame, ticks);
        status = "Benchmark workload paused after a " + FormatMilliseconds(cpuFrameMs) +
                 " frame; retrying in 5 seconds (or lower instances/LOD)";
    } else if (probe) {
        // Clears the same pause state as ResumeBenchmarkWorkload, but with its own status text and
        // without forgetting when the last frame started.
        benchmarkResumeProbeRequested = false;
        benchmarkWorkloadPaused = false;
        benchmarkPauseReason = BenchmarkPauseReason::NotPaused;
        nextBenchmarkResumeProbeTicks = 0;
        SetSwapInterval(0);
        status = "Benchmark workload resumed after a successful 5-second probe";
    }

    if (ticks - lastBenchmarkLogTicks >= kSampleIntervalTicks) {
        std::cout << "Benchmark sample: fps=" << benchmarkHistory.CurrentFps() << " cpu_ms=" << benchmarkCpuFrameMs
                  << " gpu_ms=" << benchmarkGpuMs << " visible=" << benchmarkAggregateVisibleInstances
                  << " culled=" << benchmarkAggregateCulledInstances
                  << " unavailable=" << benchmarkAggregateUnavailableInstances
                  << " tris=" << benchmarkAggregateSubmittedTriangles << " draws=" << benchmarkAggregateDrawCalls
                  << '\n'
                  << std::flush;
        // Set to the current time, not advanced by one interval, so a long stall is followed by
        // one sample and not by a burst: a sample due at 6000 but written at 6200 makes the next
        // due at 7200.
        lastBenchmarkLogTicks = ticks;
    }
}

} // namespace tarvik::asset_library_app
