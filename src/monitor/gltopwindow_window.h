#pragma once
// DOZazWindow: the process viewer's top-level window. It holds the connection to the data:
// a telemetry service (the statistics sampler and the GPU monitor) and a process-control
// service, each given by the caller or built and owned here, and one child view that draws
// everything (DOZazView). Every frame BackgroundTick lets the view pull fresh copies,
// keeps the status line current (at most every 0.5 s) and reports damage for the window's
// rectangle when something new is to be shown. Keys pause sampling, switch fast CPU
// sampling, pick the process order and change the sample interval.
//
// Times are seconds of sdl_compat::SDL_GetTicks. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monitor/gltopwindow_view.h"
#include "ui/glwindow.h"

class DesktopProcessControlService;
class DesktopSystemTelemetryService;

class DOZazWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "DOZaz";
    static constexpr std::uint64_t kViewChildID = 39000;

    // Either service may be null: Init then builds and owns one. Nothing starts here.
    explicit DOZazWindow(std::uint64_t InWindowID = 0, DesktopSystemTelemetryService* Service = nullptr,
                         DesktopProcessControlService* ProcessControl = nullptr);
    // Releases the owned process-control service, then the owned telemetry service.
    ~DOZazWindow() override;

    // Starts the telemetry service and creates the view; false (and no view) when the
    // service does not start.
    bool Init() override;
    // Stops the telemetry service only when it is owned; then the base destroys the view.
    void Destroy() override;
    void BackgroundTick() override;
    void Render(double DeltaX, double DeltaY) override;
    // Space, C, M, V, P, N, F, plus and minus without Control or Alt; anything else goes to
    // the base window.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    DOZazView* GetView() const { return pView; }
    DesktopSystemTelemetryService* GetTelemetryService() const { return TelemetryService; }
    DesktopProcessControlService* GetProcessControlService() const { return ProcessControlService; }
    bool IsPaused() const { return bPaused; }

private:
    friend struct DOZazWindowTestAccess;

    // Whether the window must be drawn again: new data to present or a new status line.
    bool RefreshTelemetry(double NowSeconds);
    // The status line's parts as shown, left to right: the sampler's state, the GPU's, the
    // sort (with a view), then the four key hints.
    std::vector<std::string> BuildStatusParts(const SystemStatsSnapshot& Snapshot, double StaleSeconds) const;
    // The parts joined: " | " between them, ", " between the key hints.
    std::string BuildStatusLine(const SystemStatsSnapshot& Snapshot, double StaleSeconds) const;

    std::unique_ptr<DesktopSystemTelemetryService> OwnedTelemetryService;
    std::unique_ptr<DesktopProcessControlService> OwnedProcessControlService;
    DesktopSystemTelemetryService* TelemetryService = nullptr;
    DesktopProcessControlService* ProcessControlService = nullptr;
    DOZazView* pView = nullptr; // owned by the child map
    double LastStatusSeconds = 0.0;
    double LastTelemetryPresentationSeconds = -1.0; // none yet
    bool bPaused = false;
    // The parts of sStatusBarText, fitted to the bar every frame.
    std::vector<std::string> StatusParts;
};
