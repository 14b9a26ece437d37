#pragma once
// GLClipControlPanel: named, coloured clips of a video's timeline. "Save Range" turns the In/Out
// range of a video window's time control into a saved clip; the table lists the clips, and the
// selected one is renamed, deleted, loaded back onto the timeline (opening its file when
// another one plays), jumped to at In or Out, or exported. Every action reports one sentence
// in the status line and through SignalStatusChanged.
//
// The panel never holds a video window: every action and every frame looks the target up
// again through the application (ResolveTargetVideoWindow), falling back to the main video
// window's fixed id. The host keeps the clip list through the project calls (or the widget
// state "clip_control_panel", which writes the same keys); the panel writes no file itself.
//
// Files: glclipcontrolpanel.cpp (construction, Init, styles, state, per-frame calls,
// Destroy), glclipcontrolpanel_actions.cpp (actions, table model, column fitting, live
// labels, export). Main thread only, apart from the export job.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLScrollBarV;
class GLTable;
class GLTableModel;
class GLTextInput;
class GLTimeControl;
class GLVideoWindow;

class GLClipControlPanel : public GLPanel
{
public:
    // The job-system label an export runs under.
    static constexpr const char* kExportJobLabel = "clip export";

    struct SavedClip
    {
        std::string Name;
        std::string SourcePath;
        // The file name of SourcePath, shown in the table.
        std::string SourceLabel;
        // "Custom" when loaded without one.
        std::string ColorName;
        // 0 .. 1.
        float ColorR = 0.98f, ColorG = 0.56f, ColorB = 0.22f, ColorA = 1.0f;
        // Seconds; StartSec <= EndSec for every clip the panel holds.
        double StartSec = 0.0;
        double EndSec = 0.0;
    };

    struct ColorPreset
    {
        const char* Name = "";
        float R = 0.0f, G = 0.0f, B = 0.0f;
    };

    struct ExportStatus
    {
        bool bInProgress = false;
        std::string Message;
    };

    // Column widths in pixels of a table, before they become fractions.
    struct ColumnFit
    {
        std::vector<std::string> Headers;
        std::vector<std::vector<std::string>> Rows;
        int CellWidthPx = 1;
        double ColPaddingPx = 0.0;
        double AvailablePx = 1.0;
    };

    GLClipControlPanel();
    explicit GLClipControlPanel(int iChildWindowID);
    ~GLClipControlPanel() override;

    // ---- Life cycle and frames (glclipcontrolpanel.cpp) ------------------------------------
    // False when a widget cannot be created.
    bool Init() override;
    // Shows a result that already arrived, orphans a running export, drops the widgets; the
    // clips and the status text stay.
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    void MouseProcessing() override;

    // ---- State -----------------------------------------------------------------------------
    const char* GetStateType() const override { return "clip_control_panel"; }
    // The panel's keys, then the four project keys in the same object.
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    // "next_clip_ordinal", "pending_name", "selected_row", "clips"; other keys of j stay. j
    // is an object (made one when it is not). Texts are written as valid UTF-8.
    void SerializeProjectState(json& j) const;
    // Outside data: wrong types count as absent, entries without a numeric range are
    // dropped, colours clamped, reversed ranges swapped; never throws.
    void ApplyProjectState(const json& j);
    // Empties the list; the status text stays.
    void ClearProjectState();

    // ---- Status ----------------------------------------------------------------------------
    const std::string& GetStatusText() const { return StatusText; }
    // Taken under ExportMutex; the message is the status text while an export runs.
    ExportStatus GetExportStatus() const;

    // ---- Actions (glclipcontrolpanel_actions.cpp) ------------------------------------------
    void SaveCurrentRangeAsClip();
    void RenameSelectedClip();
    void AddCurrentMarker();
    void ClearCurrentRange();
    void LoadSelectedClip();
    void JumpToSelectedClip();
    void JumpOutSelectedClip();
    void ExportSelectedClip();
    void DeleteSelectedClip();

    // ---- Selection and targets -------------------------------------------------------------
    // The table's active row, else its selected row; -1 when neither indexes a clip.
    int SelectedClipIndex() const;
    SavedClip* SelectedClip();
    const SavedClip* SelectedClip() const;
    void SyncNameInputFromSelection();
    // A visible, active, not iconified video window from the front, the focused one first;
    // else the main video window; null without an application.
    GLVideoWindow* ResolveTargetVideoWindow() const;
    // That window's time control (its child 0).
    GLTimeControl* ResolveTargetTimeline() const;
    // Opens the clip's file in the window unless it already plays it; false (reported) when
    // the file is missing or does not open, leaving the current video as it was.
    bool EnsureClipSourceLoaded(const SavedClip& Clip, GLVideoWindow* pVideoWindow);

    // ---- View (glclipcontrolpanel_actions.cpp) ---------------------------------------------
    void RebuildTableModel();
    void UpdateTableColumnLayout();
    void UpdateLiveLabels();

    // ---- Export (glclipcontrolpanel_actions.cpp) -------------------------------------------
    // Creates the next free "clip_<5 digits>_<stem>.mkv" (an empty placeholder, taken with
    // O_EXCL) under the recordings' "clips" folder, made with its parents; its full path, with
    // the name in OutFileName, or empty (OutFileName too) when no name can be taken.
    static std::string BuildClipExportPath(const std::string& ClipName, std::string& OutFileName);
    // ASCII letters, digits, '-' and '_' kept, ' ' and '.' made '_', every other byte dropped,
    // trailing '_' cut; "clip" when nothing is left.
    static std::string SanitizeFileStem(const std::string& Text);
    // One single-quoted shell word. Only for the command line the log shows: nothing runs a
    // shell.
    static std::string ShellQuote(const std::string& Text);
    // TARVIK_FFMPEG_BIN (trimmed; blank counts as unset), else "ffmpeg" in each PATH element
    // (an empty one is the current directory), else /usr/bin and /usr/sbin. The program as
    // found (a relative setting stays relative), or empty with the reason in OutError.
    static std::string FindFFmpegExecutable(std::string& OutError);
    // End minus start, 0 when not above 0 (NaN too); a clip exports from 0.05 s on.
    static double ClipExportDurationSec(const SavedClip& Clip);
    // The encoder's arguments, Program first: the range from Clip's source into OutputPath,
    // both given as absolute "file:" paths so that no name reads as an option or a protocol.
    static std::vector<std::string> BuildClipExportArguments(const std::string& Program, const SavedClip& Clip,
                                                             const std::string& OutputPath);

    // ---- Helpers ---------------------------------------------------------------------------
    // mm:ss, or h:mm:ss from one hour on; 00:00 for a time that is not finite.
    static std::string FormatTimeLabel(double TimeSec);
    // "Unknown Source" for an empty path; the path itself when it ends in a slash.
    static std::string BaseNameFromPath(const std::string& Path);
    // Amber, Cyan, Green, Yellow, Pink, Violet.
    static const std::vector<ColorPreset>& ClipPalette();
    // Start widths, widened to the texts, shrunk toward the floors when they do not fit.
    static std::vector<double> FitColumnWidthsPx(const ColumnFit& Fit);

    // ---- Fields ----------------------------------------------------------------------------
    Signal<std::string> SignalStatusChanged;
    // Opens the main video window while none is open (the desktop's window registry); empty,
    // a Load needs a video window open.
    std::function<void()> OpenVideoWindow;
    // A Load opened the main video window and brought it in front with the keys.
    Signal<> SignalVideoWindowActivated;
    // Observers; the widgets belong to the panel's children. Null outside Init .. Destroy.
    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pSourceLabel = nullptr;
    GLLabel* pRangeLabel = nullptr;
    GLLabel* pMarkerLabel = nullptr;
    GLLabel* pNameLabel = nullptr;
    GLTextInput* pNameInput = nullptr;
    GLButton* pSaveRangeButton = nullptr;
    GLButton* pRenameButton = nullptr;
    GLButton* pAddMarkerButton = nullptr;
    GLButton* pClearRangeButton = nullptr;
    GLButton* pLoadButton = nullptr;
    GLButton* pJumpButton = nullptr;
    GLButton* pJumpOutButton = nullptr;
    GLButton* pExportButton = nullptr;
    GLButton* pDeleteButton = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pTableScroll = nullptr;
    GLLabel* pStatusLabel = nullptr;
    std::shared_ptr<GLTableModel> pTableModel;
    // In table order.
    std::vector<SavedClip> Clips;
    std::string StatusText;
    // Kept within 1 .. INT_MAX - 1, so counting on never overflows.
    int NextClipOrdinal = 1;
    // Set while the panel writes the name input itself.
    bool bSyncingUi = false;

    // The export's state: the token and the generation let a late result find the panel gone.
    std::shared_ptr<std::atomic<bool>> ExportLifetimeToken;
    std::atomic<std::uint64_t> ExportGeneration{0};
    mutable std::mutex ExportMutex;
    bool bExportInProgress = false;
    bool bExportResultPending = false;
    bool bExportSuccess = false;
    std::string ExportResultMessage;

protected:
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    // Shows a stored export result in the status line and as a toast.
    void PumpExportResult();
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleButton(GLButton* pButton) const;
    void StyleTextInput(GLTextInput* pInput) const;
    void StyleTable(GLTable* pTarget) const;
    // The table's text size before it grows with the table's height.
    static int ClipTableStyleFontPx();

private:
    // The ordinal of a new clip (counted on), its palette entry and its default name.
    int TakeClipOrdinal();
    // Seeks the window's current video to TimeSec.
    static void SeekVideoTo(GLVideoWindow& Window, double TimeSec);
    void SelectRow(int Row);
};
