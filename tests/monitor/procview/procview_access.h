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
};
