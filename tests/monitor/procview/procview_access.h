#pragma once
// The process viewer's copies, for its tests and benchmark: they stand in for what
// RefreshData would have pulled from a sampler and a GPU monitor.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "monitor/gltopwindow_view.h"

struct DOZazViewTestAccess
{
    static SystemStatsSnapshot& Snapshot(DOZazView& View) { return View.CachedSnapshot; }
    static std::vector<GpuTelemetryHistory>& GpuHistories(DOZazView& View) { return View.CachedGpuHistories; }
    static std::string& GpuStatus(DOZazView& View) { return View.CachedGpuStatus; }
    static std::unordered_map<int, std::uint64_t>& GpuProcessVram(DOZazView& View)
    {
        return View.CachedGpuProcessVramBytes;
    }

    // The process list's state of the last drawn frame.
    static int& Scroll(DOZazView& View) { return View.ProcessScroll; }
    static int ScrollMax(const DOZazView& View) { return View.ProcessScrollMax; }
    static const std::vector<DOZazView::ProcessButtonHit>& Hits(const DOZazView& View)
    {
        return View.ProcessButtonHits;
    }
    static bool ScrollbarVisible(const DOZazView& View) { return View.ProcessScrollbarVisible; }
    static bool Dragging(const DOZazView& View) { return View.ProcessScrollbarDragging; }
    struct Scrollbar
    {
        double X1, YTop, X2, YBottom, ThumbTop, ThumbBottom;
    };
    static Scrollbar Bar(const DOZazView& View)
    {
        return {View.ProcessScrollbarX1,       View.ProcessScrollbarYTop,        View.ProcessScrollbarX2,
                View.ProcessScrollbarYBottom, View.ProcessScrollbarThumbYTop, View.ProcessScrollbarThumbYBottom};
    }
};
