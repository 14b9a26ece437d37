#include "video/gljobspanel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "camera/glcameraview.h"
#include "camera/v4l2_capture.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudtransfer.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "video/frame_recorder.h"
#include "video/glclipcontrolpanel.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"
#include "video/glvideowindow.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glwidget_draw.h"

namespace {

// Recent jobs shown at most.
constexpr std::size_t kJobsPanelRecentRows = 8;

enum JobsPanelKey
{
    JobsPanelKeyHeader = 0,
    JobsPanelKeySummary = 1,
    JobsPanelKeyTable = 2,
    JobsPanelKeyTableScroll = 3,
    JobsPanelKeyTableHScroll = 4,
    JobsPanelKeyStatus = 5,
    JobsPanelKeyHint = 6,
};

// The table's left edge, its right edge beside its vertical bar, and where it ends while the
// bar is hidden (the bar's right edge).
constexpr double kJobsPanelTableLeft = 0.02;
constexpr double kJobsPanelTableRightWithBar = 0.94;
constexpr double kJobsPanelTableRight = 0.98;

void JobsPanelPlace(GLChildWindow* pChild, double SX1, double SY1, double SX2, double SY2)
{
    pChild->SX1 = SX1, pChild->SY1 = SY1, pChild->SX2 = SX2, pChild->SY2 = SY2;
}

// A visible, active widget of type T, and those under it, depth first.
template <typename T>
void CollectChildrenOfTypeRecursive(GLChildWindow* pChild, std::vector<T*>& Out)
{
    if (!pChild || !pChild->bVisible || !pChild->bActive)
        return;
    if (T* Match = dynamic_cast<T*>(pChild))
        Out.push_back(Match);
    pChild->ForEachDirectChild([&Out](GLChildWindow* pNext) { CollectChildrenOfTypeRecursive(pNext, Out); });
}

// The widgets of type T in the visible, active top-level windows, in ascending window id.
template <typename T>
std::vector<T*> CollectWindowChildrenOfType(Tarvik* App)
{
    std::vector<T*> Found;
    if (!App)
        return Found;
    for (const std::uint64_t Id : App->GetWindowIds()) {
        GLWindow* Window = App->GetWindow(Id);
        if (!Window || !Window->bVisible || !Window->bActive)
            continue;
        for (auto& [Key, pChild] : Window->GLChildWindowMap)
            CollectChildrenOfTypeRecursive(pChild.get(), Found);
    }
    return Found;
}

// File name, then the rate, then any further piece, joined by " | ".
std::string JobsPanelRecorderDetail(const std::string& FileName, double Fps, const std::string& Extra = {})
{
    std::string Detail;
    const auto Append = [&Detail](const std::string& Piece) {
        if (!Detail.empty())
            Detail += " | ";
        Detail += Piece;
    };
    if (!FileName.empty())
        Append(FileName);
    if (Fps > 0.0) {
        std::ostringstream Rate;
        Rate << Fps << " fps";
        Append(Rate.str());
    }
    if (!Extra.empty())
        Append(Extra);
    return Detail;
}

std::string JobsPanelId(const JobInfo& Info)
{
    return "id " + std::to_string(Info.Id);
}

void JobsPanelAddJobSystemRows(const JobSystem& Jobs, std::vector<GLJobsPanel::JobRow>& Out)
{
    const JobSystem::Snapshot S = Jobs.GetSnapshot();
    const bool bActive = !S.ActiveJobs.empty() || S.PendingWorkerJobs != 0 || S.PendingMainThreadCallbacks != 0;
    Out.push_back({"System", "JobSystem", bActive ? "Active" : "Idle", GLJobsPanel::FormatPercent(S.WorkerUtilization01),
                   std::to_string(S.WorkerCount) + " workers | queued " + std::to_string(S.PendingWorkerJobs) +
                       " | callbacks " + std::to_string(S.PendingMainThreadCallbacks) + " | completed " +
                       std::to_string(S.TotalCompleted) + " | failed " + std::to_string(S.TotalFailed)});
    for (const JobInfo& Info : S.ActiveJobs)
        Out.push_back({"Worker " + std::to_string(Info.WorkerIndex), Info.Label, "Running",
                       GLJobsPanel::FormatMilliseconds(Info.AgeMs), JobsPanelId(Info)});
    for (const JobInfo& Info : S.QueuedJobs)
        Out.push_back({"Queue", Info.Label, "Queued", GLJobsPanel::FormatMilliseconds(Info.AgeMs), JobsPanelId(Info)});
    for (std::size_t I = 0; I < S.RecentJobs.size() && I < kJobsPanelRecentRows; ++I) {
        const JobInfo& Info = S.RecentJobs[I];
        Out.push_back({"Recent", Info.Label, Info.bFailed ? "Failed" : Info.bCancelled ? "Cancelled" : "Done",
                       GLJobsPanel::FormatMilliseconds(Info.DurationMs),
                       JobsPanelId(Info) + " | worker " + std::to_string(Info.WorkerIndex)});
    }
}

void JobsPanelAddVideoRows(const Tarvik& App, std::vector<GLJobsPanel::JobRow>& Out)
{
    // Hidden windows too: their caches and recordings run on.
    for (const std::uint64_t Id : App.GetWindowIds()) {
        const auto* Window = dynamic_cast<const GLVideoWindow*>(App.GetWindow(Id));
        if (!Window || !Window->pGLVideo)
            continue;
        const GLVideo& Video = *Window->pGLVideo;
        std::string Source = GLJobsPanel::BaseNameFromPath(Video.pFilename);
        if (Source.empty())
            Source = "Video";
        if (Video.IsAudioEnvelopePreloading())
            Out.push_back({Source, "Waveform Cache", "Running",
                           GLJobsPanel::FormatPercent(Video.GetAudioEnvelopePreloadProgress()),
                           "Building audio envelope cache"});
        if (Video.IsTimelineThumbnailPreloading())
            Out.push_back({Source, "Thumbnail Cache", "Running",
                           GLJobsPanel::FormatPercent(Video.GetTimelineThumbnailPreloadProgress()),
                           "Extracting timeline thumbnails"});
        const GLVideo::RecordingStatus Recording = Video.GetRecordingStatus();
        if (Recording.bRecording)
            Out.push_back({Source, "Source Recorder", "Recording", "Live",
                           JobsPanelRecorderDetail(Recording.FileName, Recording.SourceFPS)});
    }
}

// The count says what runs now: the job system's own line sums up the rows under it, and a
// finished or failed job is history.
bool JobsPanelRowRuns(const GLJobsPanel::JobRow& Row)
{
    if (Row.Source == "System")
        return false;
    return Row.State != "Idle" && Row.State != "Done" && Row.State != "Failed" && Row.State != "Cancelled";
}

// A running or queued job of the job system, listed under its label.
bool JobsPanelPoolRow(const GLJobsPanel::JobRow& Row)
{
    return Row.Source == "Queue" || Row.Source.rfind("Worker ", 0) == 0;
}

// Work that a feature lists in a row of its own while a job-system job of the given label
// does it: the feature's row and the job's row are one job. The recorders' rows are work on
// threads of their own and count by themselves.
struct JobsPanelPooledWork
{
    const char* Job;
    const char* PoolLabel;
};
constexpr JobsPanelPooledWork kJobsPanelPooledWork[] = {
    {"Export", GLClipControlPanel::kExportJobLabel},
    {"Waveform Cache", GLVideoCache::kAudioEnvelopeJobLabel},
    {"Thumbnail Cache", GLVideoCache::kThumbnailJobLabel},
    // The file manager's transfers (its "commander copy" and "commander move" jobs).
    {"Copy", "commander copy"},
    {"Move", "commander move"},
};

// Each job once: every pool row counts, and a feature row counts only when no pool row of its
// job's label is left to stand for it (its work runs inline when the job system is stopped).
std::size_t JobsPanelActiveJobs(const std::vector<GLJobsPanel::JobRow>& Rows)
{
    std::map<std::string, std::size_t> Unclaimed;
    std::size_t Active = 0;
    for (const GLJobsPanel::JobRow& Row : Rows)
        if (JobsPanelPoolRow(Row) && JobsPanelRowRuns(Row)) {
            ++Active;
            ++Unclaimed[Row.Job];
        }
    for (const GLJobsPanel::JobRow& Row : Rows) {
        if (JobsPanelPoolRow(Row) || !JobsPanelRowRuns(Row))
            continue;
        bool bClaimed = false;
        for (const JobsPanelPooledWork& Work : kJobsPanelPooledWork) {
            if (Row.Job != Work.Job)
                continue;
            const auto It = Unclaimed.find(Work.PoolLabel);
            if (It != Unclaimed.end() && It->second > 0) {
                --It->second;
                bClaimed = true;
            }
            break;
        }
        Active += !bClaimed;
    }
    return Active;
}

} // namespace

GLJobsPanel::GLJobsPanel() = default;

GLJobsPanel::GLJobsPanel(int iChildWindowID) : GLPanel(iChildWindowID) {}

bool GLJobsPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    bHasBackground = true;
    bHasBorder = true;
    BorderWidth = 4.0;
    PaddingPx = 10.0;
    GapPx = 8.0;
    GLThemeStyles::ApplyEditorPanelSurface(this);

    pHeaderLabel = EmplaceChild<GLLabel>(JobsPanelKeyHeader, 9000);
    pSummaryLabel = EmplaceChild<GLLabel>(JobsPanelKeySummary, 9001);
    pTable = EmplaceChild<GLTable>(JobsPanelKeyTable, 9002);
    pTableScroll = EmplaceChild<GLScrollBarV>(JobsPanelKeyTableScroll, 9003);
    pTableHScroll = EmplaceChild<GLScrollBarH>(JobsPanelKeyTableHScroll, 9004);
    pStatusLabel = EmplaceChild<GLLabel>(JobsPanelKeyStatus, 9005);
    pHintLabel = EmplaceChild<GLLabel>(JobsPanelKeyHint, 9006);
    if (!pHeaderLabel || !pSummaryLabel || !pTable || !pTableScroll || !pTableHScroll || !pStatusLabel)
        return false;

    JobsPanelPlace(pHeaderLabel, 0.025, 0.025, 0.97, 0.085);
    pHeaderLabel->sText = "Jobs";
    StyleLabel(pHeaderLabel, false, true);
    JobsPanelPlace(pSummaryLabel, 0.025, 0.095, 0.97, 0.155);
    StyleLabel(pSummaryLabel, false, false);

    JobsPanelPlace(pTable, kJobsPanelTableLeft, 0.175, kJobsPanelTableRightWithBar, 0.895);
    StyleTable(pTable);
    pTable->bEditable = false;
    pTable->bHasCellSelection = false;
    pTable->MouseWheelRows = 2;
    JobsPanelPlace(pTableScroll, kJobsPanelTableRightWithBar + 0.01, 0.175, kJobsPanelTableRight, 0.895);
    pTable->AttachScrollBar(pTableScroll);
    JobsPanelPlace(pTableHScroll, kJobsPanelTableLeft, 0.905, kJobsPanelTableRightWithBar, 0.935);
    pTable->AttachHScrollBar(pTableHScroll);
    pTableModel = std::make_shared<GLTableModel>();
    pTableModel->SetHeaders({"Source", "Job", "State", "Progress/Time", "Detail"});
    pTable->SetModel(pTableModel);
    // Until the first frame sizes the columns to their texts (FitColumns): wider Job and
    // Progress/Time columns than an even share.
    pTable->SetColumnFractions({0.09, 0.15, 0.09, 0.125, 0.545});

    JobsPanelPlace(pStatusLabel, 0.025, 0.945, 0.975, 0.985);
    StyleLabel(pStatusLabel, true, false);
    if (pHintLabel) {
        pHintLabel->bActive = false;
        pHintLabel->bVisible = false;
        pHintLabel->sText.clear();
        StyleLabel(pHintLabel, false, false);
        pHintLabel->Alignment = GLLabel::AlignCenter;
        pHintLabel->FontPx = 13;
    }

    SetTabFocusOrder({pTable});
    SetStatusTextInternal("Polling background work queues.", false);
    EnsureUiUpToDate(true);
    return true;
}

void GLJobsPanel::Destroy()
{
    pHeaderLabel = pSummaryLabel = pStatusLabel = pHintLabel = nullptr;
    pTable = nullptr;
    pTableScroll = nullptr;
    pTableHScroll = nullptr;
    pTableModel.reset();
    Rows.clear();
    GLPanel::Destroy();
}

void GLJobsPanel::Render(double DeltaX, double DeltaY)
{
    EnsureUiUpToDate(false);
    LayOutTable();
    GLPanel::Render(DeltaX, DeltaY);
    AskFrameForNewLayout();
}

// What a window calls for its widgets.
void GLJobsPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    EnsureUiUpToDate(false);
    LayOutTable();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    AskFrameForNewLayout();
}

bool GLJobsPanel::LayOutTable()
{
    if (!pTable || !pTableScroll)
        return false;
    // The bar shows only while rows are out of sight (the table's height does not depend on
    // its width); the table takes its place otherwise.
    const bool bBar = pTable->bAlwaysShowScrollBars || pTable->RowCount() > pTable->VisibleRows();
    const double Right = bBar ? kJobsPanelTableRightWithBar : kJobsPanelTableRight;
    bool bChanged = pTable->SX2 != Right;
    pTable->SX2 = Right;
    if (pTableHScroll)
        pTableHScroll->SX2 = Right;
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    // The width last drawn, scaled to this placement.
    const double Placed = pTable->LX2 - pTable->LX1;
    if (!(Placed > 0.0))
        return bChanged;
    const double WidthPx = Placed * W / 2.0 * (Right - pTable->SX1) / std::max(DrawnTableSX2 - pTable->SX1, 1e-6);
    if (RowsRevision != FittedRowsRevision || std::fabs(WidthPx - FittedWidthPx) > 0.5) {
        FitColumns(WidthPx);
        bChanged = true;
    }
    return bChanged;
}

// The table's place and columns follow what the last frame drew (its rows, its width): when
// that moves them, the next frame shows them, though nothing else asks for one.
void GLJobsPanel::AskFrameForNewLayout()
{
    if (!pTable)
        return;
    DrawnTableSX2 = pTable->SX2;
    if (LayOutTable() && p && p->pRend)
        p->pRend->invalidateRectNDC(float(LX1), float(LY1), float(LX2), float(LY2), RenderDamageReason::WindowResize);
}

// Source, State and Progress/Time get their longest texts (titles included); Job and Detail
// share the rest: the one that needs less gets what it needs while that leaves the other at
// least half, and the other the rest, so a long job name keeps its middle while a Detail with
// room to spare gives it up.
void GLJobsPanel::FitColumns(double TableWidthPx)
{
    FittedRowsRevision = RowsRevision;
    FittedWidthPx = TableWidthPx;
    TTF* Font = GLWidgetDraw::Text();
    if (!pTable || !Font || !(TableWidthPx > 1.0))
        return;
    const double CellPx = GLWidgetDraw::CellWidth(Font, pTable->ResolvedFontPx());
    const double PadPx = 2.0 * std::max(pTable->ColPaddingPx, 0.0) + 1.0;
    std::vector<double> Need(5, 0.0);
    const auto Widen = [&](std::size_t Column, const std::string& Text) {
        Need[Column] = std::max(Need[Column], GLUtf8::DisplayWidth(Text) * CellPx + PadPx);
    };
    for (std::size_t Column = 0; Column < 5; ++Column)
        if (const std::string* Title = pTable->GetHeader(int(Column)))
            Widen(Column, *Title);
    for (const JobRow& Row : Rows) {
        Widen(0, Row.Source), Widen(1, Row.Job), Widen(2, Row.State), Widen(3, Row.Progress), Widen(4, Row.Detail);
    }
    for (double& Px : Need)
        Px = std::max(Px, pTable->MinColumnWidthPx);
    const double Fixed = Need[0] + Need[2] + Need[3];
    const double Room = TableWidthPx - Fixed;
    std::vector<double> Widths = Need;
    if (Room <= 2.0 * pTable->MinColumnWidthPx) {
        // Too narrow for all: every column in proportion to its need.
    } else if (Need[1] + Need[4] <= Room) {
        Widths[4] = Room - Need[1];
    } else {
        const std::size_t Less = Need[1] <= Need[4] ? 1 : 4, More = Less == 1 ? 4 : 1;
        Widths[Less] = std::min(Need[Less], 0.5 * Room);
        Widths[More] = Room - Widths[Less];
    }
    double Sum = 0.0;
    for (const double Px : Widths)
        Sum += Px;
    // Fractions of the table's width; where the needs exceed it, in proportion to them.
    for (double& Px : Widths)
        Px /= std::max(Sum, TableWidthPx);
    pTable->SetColumnFractions(Widths);
}

void GLJobsPanel::MouseProcessing()
{
    EnsureUiUpToDate(false);
    GLPanel::MouseProcessing();
}

void GLJobsPanel::EnsureUiUpToDate(bool bForce)
{
    const Clock::time_point Now = SteadyNow ? SteadyNow() : Clock::now();
    if (!bForce && LastPollTime != Clock::time_point{} && Now - LastPollTime < kRefreshInterval)
        return;
    LastPollTime = Now;
    RefreshJobs();
}

void GLJobsPanel::RefreshJobs()
{
    std::vector<JobRow> Collected;
    Tarvik* App = p ? p->pTarvik : nullptr;
    if (App) {
        if (p->pJobSystem)
            JobsPanelAddJobSystemRows(*p->pJobSystem, Collected);
        for (const DIVazaduvudTransferJobSnapshot& T : DIVazaduvudPanel::CollectActiveTransferJobSnapshots())
            Collected.push_back({T.Source, T.Job, T.State, T.Progress, T.Detail});
        JobsPanelAddVideoRows(*App, Collected);
        if (p->pRend) {
            const FrameRecorder::StatusSnapshot Screen = p->pRend->GetRecordingStatusSnapshot();
            if (Screen.bRecording) {
                const std::string Audio =
                    Screen.ConfiguredAudioSource == FrameRecorder::AudioSourceMode::None
                        ? std::string()
                        : std::string("AUD ") + FrameRecorder::AudioSourceModeLabel(Screen.ConfiguredAudioSource);
                Collected.push_back({"Screen", "App Recorder", "Recording", "Live",
                                     JobsPanelRecorderDetail(Screen.FileName, Screen.EffectiveCaptureFPS, Audio)});
            }
        }
        for (GLCameraView* View : CollectWindowChildrenOfType<GLCameraView>(App)) {
            const std::shared_ptr<V4L2Capture> Capture = View->GetCapture();
            if (!Capture)
                continue;
            const V4L2Capture::RecordingStatus Recording = Capture->GetRecordingStatus();
            if (!Recording.bRecording)
                continue;
            std::string Source = BaseNameFromPath(Capture->GetActiveDevicePath());
            if (Source.empty())
                Source = "Camera";
            Collected.push_back({Source, "Capture Recorder", "Recording", "Live",
                                 JobsPanelRecorderDetail(Recording.FileName, Recording.CaptureFPS)});
        }
        for (GLClipControlPanel* Panel : CollectWindowChildrenOfType<GLClipControlPanel>(App)) {
            const GLClipControlPanel::ExportStatus Export = Panel->GetExportStatus();
            if (Export.bInProgress)
                Collected.push_back({"Clip List", "Export", "Running", "--",
                                     Export.Message.empty() ? std::string("Exporting selected clip") : Export.Message});
        }
    }
    if (Collected.empty())
        Collected.push_back({"System", "Jobs", "Idle", "-", "No active jobs."});

    if (Collected != Rows) {
        Rows = std::move(Collected);
        ++RowsRevision;
        if (pTableModel) {
            GLTableModel::RowList Cells;
            Cells.reserve(Rows.size());
            for (const JobRow& Row : Rows)
                Cells.push_back({Row.Source, Row.Job, Row.State, Row.Progress, Row.Detail});
            pTableModel->SetRows(Cells);
        }
    }

    const std::size_t Active = JobsPanelActiveJobs(Rows);
    const std::string Summary = Active == 0   ? std::string("Idle.")
                                : Active == 1 ? std::string("1 active job.")
                                              : std::to_string(Active) + " active jobs.";
    if (pSummaryLabel)
        pSummaryLabel->sText = Summary;
    SetStatusTextInternal(Summary, false);
}

void GLJobsPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    const bool bChanged = Text != StatusText;
    if (bChanged)
        StatusText = Text;
    if (pStatusLabel)
        pStatusLabel->sText = StatusText;
    if (bChanged || bEmitSignal)
        SignalStatusChanged.emit(StatusText);
}

// ---- Formats ----

std::string GLJobsPanel::BaseNameFromPath(const std::string& Path)
{
    if (Path.empty())
        return {};
    const std::string Name = std::filesystem::path(Path).filename().string();
    return Name.empty() ? Path : Name;
}

std::string GLJobsPanel::FormatPercent(double Value01)
{
    if (!std::isfinite(Value01))
        return "--";
    return std::to_string(std::lround(std::clamp(Value01, 0.0, 1.0) * 100.0)) + "%";
}

std::string GLJobsPanel::FormatMilliseconds(double Milliseconds)
{
    if (!std::isfinite(Milliseconds))
        return "--";
    char Text[48];
    if (Milliseconds < 1000.0)
        std::snprintf(Text, sizeof Text, "%ld ms", std::lround(std::max(Milliseconds, 0.0)));
    else if (Milliseconds < 60000.0)
        std::snprintf(Text, sizeof Text, "%.2f s", Milliseconds / 1000.0);
    else
        std::snprintf(Text, sizeof Text, "%.1f min", Milliseconds / 60000.0);
    return Text;
}

// ---- Styles ----

void GLJobsPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    pLabel->Alignment = GLLabel::AlignLeft;
    pLabel->bHasBackground = false;
    pLabel->bHasBorder = false;
    pLabel->FontPx = bHeader ? 15 : 12;
    // The sizes as given, not grown with the placement.
    pLabel->bScaleFontWithControl = false;
    if (pLabel->pTextColor)
        *pLabel->pTextColor = bHeader   ? GLColor(0.98f, 0.99f, 1.0f, 1.0f)
                              : bStatus ? GLColor(0.96f, 0.88f, 0.48f, 1.0f)
                                        : GLColor(0.86f, 0.91f, 0.97f, 1.0f);
}

void GLJobsPanel::StyleTable(GLTable* pTarget) const
{
    if (!pTarget)
        return;
    pTarget->FontPx = 11;
    pTarget->bScaleFontWithControl = false;
    pTarget->BorderWidth = 2.0;
    pTarget->RowPaddingPx = 2.0;
    pTarget->ColPaddingPx = 5.0;
    pTarget->HeaderRatio = 0.13;
    pTarget->bEditable = false;
    pTarget->bResizableColumns = true;
    // A long job name leaves out its middle ("...") inside its column.
    pTarget->bElideCellText = true;
    const auto Set = [](GLColor* pColor, float R, float G, float B, float A) {
        if (pColor)
            *pColor = GLColor(R, G, B, A);
    };
    Set(pTarget->pBackColor, 0.04f, 0.06f, 0.10f, 0.98f);
    Set(pTarget->pHeaderColor, 0.10f, 0.16f, 0.24f, 1.0f);
    Set(pTarget->pHeaderTextColor, 0.98f, 0.99f, 1.0f, 1.0f);
    Set(pTarget->pGridColor, 0.28f, 0.36f, 0.48f, 0.85f);
    Set(pTarget->pRowAltColor, 0.07f, 0.09f, 0.15f, 0.82f);
    Set(pTarget->pRowHoverColor, 0.16f, 0.20f, 0.30f, 0.90f);
    Set(pTarget->pRowSelectedColor, 0.18f, 0.24f, 0.34f, 0.95f);
    Set(pTarget->pTextColor, 0.89f, 0.93f, 0.98f, 1.0f);
    Set(pTarget->pBorderColor, 0.70f, 0.78f, 0.92f, 1.0f);
}
