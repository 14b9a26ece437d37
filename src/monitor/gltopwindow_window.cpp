// DOZazWindow: services, view, per-frame refresh, status line and keys.

#include "monitor/gltopwindow_window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "monitor/desktop_process_control_service.h"
#include "monitor/desktop_system_telemetry_service.h"
#include "monitor/dozaz_refresh_policy.h"
#include "platform/sdl_compat_keys.h"

namespace {

constexpr double kStatusIntervalSeconds = 0.5;
constexpr double kStaleAfterSeconds = 3.0;
constexpr std::chrono::milliseconds kIntervalStep{100};

// SDL key codes.
constexpr int kKeySpace = 32;
constexpr int kKeyPlus = 43;
constexpr int kKeyMinus = 45;
constexpr int kKeyEquals = 61;
constexpr int kKeyC = 99;
constexpr int kKeyF = 102;
constexpr int kKeyM = 109;
constexpr int kKeyN = 110;
constexpr int kKeyP = 112;
constexpr int kKeyV = 118;
constexpr int kKeyPadMinus = 0x40000056;
constexpr int kKeyPadPlus = 0x40000057;

constexpr const char* kStartupStatus =
    "DOZaz fast CPU sampling every 100 ms; full /proc scan every 500 ms; GPU telemetry when available.";

// The status line ends in this many key hints.
constexpr size_t kKeyHints = 4;

std::string JoinStatusParts(const std::vector<std::string>& Parts)
{
    std::string Line;
    for (size_t Index = 0; Index < Parts.size(); ++Index) {
        if (Index > 0)
            Line += Index + kKeyHints > Parts.size() ? ", " : " | ";
        Line += Parts[Index];
    }
    return Line;
}

} // namespace

DOZazWindow::DOZazWindow(std::uint64_t InWindowID, DesktopSystemTelemetryService* Service,
                         DesktopProcessControlService* ProcessControl)
    : GLWindow(InWindowID), TelemetryService(Service), ProcessControlService(ProcessControl)
{
}

DOZazWindow::~DOZazWindow()
{
    OwnedProcessControlService.reset();
    OwnedTelemetryService.reset();
}

bool DOZazWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle("DOZaz");
    bHasStatusBar = true;
    StatusBarFontPx = 22;
    StatusBarHeightPx = 36.0;
    MinWidthPx = 1100.0;
    MinHeightPx = 720.0;
    // Six panels side by side: as much of the screen as the desktop gives a new window, so
    // that the process names keep more than their first letters.
    DefaultWidthPx = 1600.0;
    DefaultHeightPx = 1000.0;

    if (!TelemetryService) {
        OwnedTelemetryService = std::make_unique<DesktopSystemTelemetryService>();
        TelemetryService = OwnedTelemetryService.get();
    }
    if (!ProcessControlService) {
        OwnedProcessControlService = std::make_unique<DesktopProcessControlService>();
        ProcessControlService = OwnedProcessControlService.get();
    }
    if (!TelemetryService->Start())
        return false;

    pView = EmplaceChild<DOZazView>(0, static_cast<unsigned long>(kViewChildID));
    pView->SX1 = 0.0;
    pView->SY1 = 0.0;
    pView->SX2 = 1.0;
    pView->SY2 = 1.0;
    // The view is the whole content area: its edges are no resize handles.
    pView->bResizable = false;
    pView->bDraggable = false;
    pView->SetSampler(&TelemetryService->LegacySampler());
    pView->SetGpuMonitor(&TelemetryService->LegacyGpuMonitor());
    pView->SetProcessControl(ProcessControlService);
    SetStatusBarText(kStartupStatus);
    // Its clauses are the parts until the first sample's line.
    StatusParts.clear();
    for (std::string Rest = kStartupStatus;;) {
        const size_t End = Rest.find("; ");
        StatusParts.push_back(Rest.substr(0, End));
        if (End == std::string::npos)
            break;
        Rest.erase(0, End + 2);
    }
    return true;
}

void DOZazWindow::Destroy()
{
    if (OwnedTelemetryService)
        OwnedTelemetryService->Stop();
    pView = nullptr;
    GLWindow::Destroy();
}

void DOZazWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    if (!bVisible || bIconified)
        return;
    const double Now = static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
    if (RefreshTelemetry(Now) && p && p->pRend)
        p->pRend->invalidateRectNDC(static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2),
                                    static_cast<float>(Y2), RenderDamageReason::Telemetry);
}

bool DOZazWindow::RefreshTelemetry(double NowSeconds)
{
    bool bChanged = false;
    if (pView) {
        const DOZazView::DataRefreshResult Result = pView->RefreshData(NowSeconds);
        if (DOZazRefreshPolicy::ShouldPresent(Result.CpuChanged, Result.FullSnapshotChanged, Result.GpuChanged,
                                              NowSeconds, LastTelemetryPresentationSeconds)) {
            LastTelemetryPresentationSeconds = NowSeconds;
            bChanged = true;
        }
    }
    if (NowSeconds - LastStatusSeconds < kStatusIntervalSeconds || !TelemetryService)
        return bChanged;

    LastStatusSeconds = NowSeconds;
    const SystemStatsSnapshot Snapshot = TelemetryService->Snapshot();
    const double Stale = TelemetryService->SecondsSinceLastSample();
    // A sampler that stopped by itself is restarted, at most every 0.5 s; never while paused.
    if (!bPaused && !TelemetryService->IsRunning())
        TelemetryService->Resume();
    std::vector<std::string> Parts = BuildStatusParts(Snapshot, Stale);
    const std::string Line = JoinStatusParts(Parts);
    if (Line != sStatusBarText) {
        SetStatusBarText(Line);
        StatusParts = std::move(Parts);
        bChanged = true;
    }
    return bChanged;
}

std::vector<std::string> DOZazWindow::BuildStatusParts(const SystemStatsSnapshot& Snapshot, double StaleSeconds) const
{
    std::vector<std::string> Parts;
    if (bPaused) {
        Parts.push_back("Paused");
    } else if (std::isfinite(StaleSeconds) && StaleSeconds > kStaleAfterSeconds) {
        char Text[128];
        std::snprintf(Text, sizeof(Text), "DOZaz sampler stale %.1fs", StaleSeconds);
        Parts.push_back(Text);
    } else if (!Snapshot.Status.empty()) {
        Parts.push_back(Snapshot.Status);
    } else {
        Parts.push_back("DOZaz waiting for first sample.");
    }
    Parts.push_back(TelemetryService->IsGpuAvailable() ? std::string("GPU ON") : TelemetryService->GpuStatus());
    if (pView)
        Parts.push_back(std::string("Sort ") + pView->SortModeName());
    Parts.push_back("Space pause");
    Parts.push_back(std::string("F fast CPU ") + (TelemetryService->IsFastCpuMode() ? "ON" : "OFF"));
    Parts.push_back("C/M/V/P/N sort");
    Parts.push_back("+/- interval");
    return Parts;
}

std::string DOZazWindow::BuildStatusLine(const SystemStatsSnapshot& Snapshot, double StaleSeconds) const
{
    return JoinStatusParts(BuildStatusParts(Snapshot, StaleSeconds));
}

void DOZazWindow::Render(double DeltaX, double DeltaY)
{
    // A narrow bar drops the key hints first, last to first, then the GPU's state, then the
    // sort; the sampler's state stays.
    std::vector<size_t> KeepOrder;
    const size_t Count = StatusParts.size();
    const size_t FirstHint = Count > kKeyHints + 1 ? Count - kKeyHints : 1;
    for (size_t Index = FirstHint; Index-- > 1;)
        KeepOrder.push_back(Index);
    for (size_t Index = FirstHint; Index < Count; ++Index)
        KeepOrder.push_back(Index);
    FitStatusBarParts(StatusParts, KeepOrder);
    UpdateBorderAutoHide();
    GLWindow::Render(DeltaX, DeltaY);
}

bool DOZazWindow::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (!pView || ControlMod || AltMod || !TelemetryService)
        return GLWindow::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
    switch (KeySym) {
    case kKeySpace:
        bPaused = !bPaused;
        if (bPaused)
            TelemetryService->Pause();
        else
            TelemetryService->Resume();
        break;
    case kKeyC: pView->SetSortMode(DOZazView::SortMode::Cpu); break;
    case kKeyM: pView->SetSortMode(DOZazView::SortMode::Memory); break;
    case kKeyV: pView->SetSortMode(DOZazView::SortMode::Vram); break;
    case kKeyP: pView->SetSortMode(DOZazView::SortMode::Pid); break;
    case kKeyN: pView->SetSortMode(DOZazView::SortMode::Name); break;
    case kKeyF: TelemetryService->SetFastCpuMode(!TelemetryService->IsFastCpuMode()); break;
    case kKeyPlus:
    case kKeyEquals:
    case kKeyPadPlus: TelemetryService->SetSampleInterval(TelemetryService->SampleInterval() - kIntervalStep); break;
    case kKeyMinus:
    case kKeyPadMinus: TelemetryService->SetSampleInterval(TelemetryService->SampleInterval() + kIntervalStep); break;
    default: return GLWindow::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
    }
    LastStatusSeconds = 0.0;
    return true;
}
