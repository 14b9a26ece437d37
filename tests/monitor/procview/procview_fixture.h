/*
 * Builds process tables by hand and scripts the services around the window, so a test decides each
 * input and can check what was asked in return. Process makes the rows and SnapshotOf arranges
 * them into the lists a view reads. RecordingProcessControl keeps the requests it gets, while
 * ScriptedTelemetryService counts lifecycle calls and answers state queries from fields the test
 * sets.
 */
#pragma once
// Shared pieces of the process viewer's list, window and service tests: access to the
// window's private state, process tables, and stand-ins for the two outside services.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "monitor/desktop_process_control_service.h"
#include "monitor/desktop_system_telemetry_service.h"
#include "monitor/gltopwindow_view.h"
#include "monitor/gltopwindow_window.h"
#include "monitor/systemstatssampler_internal.h"
#include "procview_access.h"

struct DOZazWindowTestAccess
{
    // Now comes from the caller, so a test can step through time without waiting.
    static bool RefreshTelemetry(DOZazWindow& Window, double Now) { return Window.RefreshTelemetry(Now); }
    static double LastPresentation(const DOZazWindow& Window) { return Window.LastTelemetryPresentationSeconds; }
    static bool OwnsTelemetry(const DOZazWindow& Window) { return Window.OwnedTelemetryService != nullptr; }
    static bool OwnsProcessControl(const DOZazWindow& Window) { return Window.OwnedProcessControlService != nullptr; }
};

namespace procview_test {

inline SystemProcessStats Process(int Pid, const std::string& Name, double Cpu = 0.0, std::uint64_t RssKb = 0)
{
    SystemProcessStats Row;
    Row.Pid = Pid;
    Row.Name = Name;
    // Pids seven apart share a user: 3 and 10 both give "user3".
    Row.User = "user" + std::to_string(Pid % 7);
    Row.State = 'S';
    Row.CpuPercent = Cpu;
    Row.RssKb = RssKb;
    // Differs for each pid (42 gives 50042), so a recorded request shows whether it carried the
    // start time of its own row.
    Row.StartTime = 50000 + static_cast<std::uint64_t>(Pid);
    return Row;
}

// A snapshot holding Rows with the sampler's four sorted lists.
inline SystemStatsSnapshot SnapshotOf(const std::vector<SystemProcessStats>& Rows)
{
    SystemStatsSnapshot Snapshot;
    // Both times are fixed, so two snapshots built here carry equal timestamps unless the test
    // changes them.
    Snapshot.TimestampSeconds = 1.0;
    Snapshot.ProcessTimestampSeconds = 1.0;
    Snapshot.Processes = Rows;
    Snapshot.ProcessesByCpu = Rows;
    // Uses the sampler's own comparator rather than a copy of its rule; std::sort is not stable,
    // so rows it ranks equal may land in either order.
    std::sort(Snapshot.ProcessesByCpu.begin(), Snapshot.ProcessesByCpu.end(), system_stats::ProcessesByCpuOrder);
    Snapshot.ProcessesByMemory = Rows;
    std::sort(Snapshot.ProcessesByMemory.begin(), Snapshot.ProcessesByMemory.end(),
              system_stats::ProcessesByMemoryOrder);
    Snapshot.ProcessesByPid = Rows;
    std::sort(Snapshot.ProcessesByPid.begin(), Snapshot.ProcessesByPid.end(), system_stats::ProcessesByPidOrder);
    Snapshot.ProcessesByName = Rows;
    std::sort(Snapshot.ProcessesByName.begin(), Snapshot.ProcessesByName.end(), system_stats::ProcessesByNameOrder);
    return Snapshot;
}

// Records every request and answers with a fixed message; signals nothing.
class RecordingProcessControl : public DesktopProcessControlService
{
public:
    struct Call
    {
        int Pid;
        std::uint64_t StartTime;
        std::string Name;
        Action RequestedAction;
    };
    Result Request(int Pid, std::uint64_t StartTime, const std::string& Name, Action RequestedAction) const override
    {
        // Const in the interface, hence the mutable list; repeated requests are kept, in order of
        // arrival.
        Calls.push_back({Pid, StartTime, Name, RequestedAction});
        return {ResultCode::Sent, "answer for " + std::to_string(Pid)};
    }
    mutable std::vector<Call> Calls;
};

// A telemetry service whose sampler never runs threads: tests feed it samples themselves,
// and script what the window asks about the sampler's state.
class ScriptedTelemetryService : public DesktopSystemTelemetryService
{
public:
    bool Start() override
    {
        // Counted before the outcome is known, so failed starts are included; a failure leaves
        // Started untouched.
        ++StartCalls;
        if (!bStartSucceeds)
            return false;
        Sampler.SetFastCpuMode(true);
        Started = true;
        return true;
    }
    void Stop() override
    {
        ++StopCalls;
        Started = false;
    }
    void Pause() override
    {
        ++PauseCalls;
        Paused = true;
    }
    void Resume() override
    {
        ++ResumeCalls;
        Paused = false;
    }
    // Independent of Start, Stop and Pause: it changes only when the test sets bRunning.
    bool IsRunning() const override { return bRunning; }
    // Does not grow with time; a test raises Stale to act out a stalled sampler.
    double SecondsSinceLastSample() const override { return Stale; }
    bool IsGpuAvailable() const override { return false; }
    std::string GpuStatus() const override { return "no GPU here"; }

    bool bStartSucceeds = true;
    bool bRunning = true;
    double Stale = 0.1;
    int StartCalls = 0, StopCalls = 0, PauseCalls = 0, ResumeCalls = 0;
};

} // namespace procview_test
