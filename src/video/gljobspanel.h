#pragma once
// GLJobsPanel: one read-only table of everything the desktop does in the background: the
// job system (its summary, running, queued and recent jobs), the file manager's transfers,
// each video window's cache builds and source recording, the screen recorder, the camera
// recorders of visible camera views and the exports of visible clip panels. Nothing reports
// to it: it polls every source itself, at most every 160 ms, from Render and
// MouseProcessing, and rewrites its table only when some cell changed. The summary counts
// what runs (running, queued, recording, transferring, exporting; not the job system's own
// line, nor finished jobs) and is also the status text. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLLabel;
class GLScrollBarH;
class GLScrollBarV;
class GLTable;
class GLTableModel;

class GLJobsPanel : public GLPanel
{
public:
    using Clock = std::chrono::steady_clock;

    // The five cells of one table row, in column order.
    struct JobRow
    {
        std::string Source, Job, State, Progress, Detail;
        bool operator==(const JobRow&) const = default;
    };

    static constexpr auto kRefreshInterval = std::chrono::milliseconds(160);

    GLJobsPanel();
    explicit GLJobsPanel(int iChildWindowID);

    bool Init() override;
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    const char* GetStateType() const override { return "jobs_panel"; }
    void MouseProcessing() override;

    const std::string& GetStatusText() const { return StatusText; }
    const std::vector<JobRow>& GetRows() const { return Rows; }
    // Grows each time the rows are replaced: a window that polls the panel redraws then.
    std::uint64_t GetRowsRevision() const { return RowsRevision; }

    static std::string BaseNameFromPath(const std::string& Path);
    static std::string FormatPercent(double Value01);
    static std::string FormatMilliseconds(double Milliseconds);

    // The summary whenever it changes.
    Signal<std::string> SignalStatusChanged;
    // The gate's clock; null is the steady clock. For tests.
    std::function<Clock::time_point()> SteadyNow;

    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pSummaryLabel = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pTableScroll = nullptr;
    GLScrollBarH* pTableHScroll = nullptr;
    GLLabel* pStatusLabel = nullptr;
    GLLabel* pHintLabel = nullptr;
    std::shared_ptr<GLTableModel> pTableModel;

private:
    // The jobs window polls through the gate while nothing is drawn.
    friend class JobsWindow;

    void EnsureUiUpToDate(bool bForce);
    void RefreshJobs();
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleTable(GLTable* pTarget) const;
    // The table over the scroll bar's place while the bar is hidden, and its columns sized to
    // their texts (FitColumns), from the last frame's rows and width; true when either moved.
    bool LayOutTable();
    void FitColumns(double TableWidthPx);
    // After a frame: damage for one more when the layout moved with what it drew.
    void AskFrameForNewLayout();

    std::vector<JobRow> Rows;
    // The rows and table width the columns were last sized for.
    std::uint64_t FittedRowsRevision = 0;
    double FittedWidthPx = 0.0;
    // The table's right placement in the last frame drawn (LX1..LX2).
    double DrawnTableSX2 = 0.94;
    std::string StatusText;
    Clock::time_point LastPollTime{};
    std::uint64_t RowsRevision = 0;
};
