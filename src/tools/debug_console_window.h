#pragma once
// DebugConsoleWindow: the tool window that shows the application log (Log::Get()) and runs
// console commands.
//
//   [View]      the newest 240 entries that pass the severity, category and text filters,
//               oldest first; pause freezes a copy of the whole log; the rows are drawn as
//               coloured columns over the hidden log area's rectangle, from text runs that
//               are cached until the entries, rows, font, columns or rectangle change; a
//               message longer than its column wraps onto further rows when word wrap is
//               on or it is the console's own output (category "Console"), else it is cut
//               with "..." (debug_console_window_view.cpp)
//   [Actions]   filters, clear, copy, save, open with xdg-open, the keys
//               (debug_console_window.cpp)
//   [Commands]  submitting, completion, repeat, the history and its plain-text file, the
//               "debug-console.json" view settings and the developer settings
//               (debug_console_window_commands.cpp)
//
// GUI thread only. Other threads may write to the log; BackgroundTick reports damage when
// the newest entry changed since the last drawn frame.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "services/file_opener.h"
#include "text/ttf.h"
#include "ui/glwindow.h"

class GLButton;
class GLLabel;
class GLScrollBarV;
class GLSearchBox;
class GLTextArea;
class GLTextInput;
class GLToggleButton;

class DebugConsoleWindow : public GLWindow
{
public:
    // The command line's text and an output string (starts empty; ignored) -> handled.
    using CommandDispatcher = std::function<bool(const std::string& Command, std::string* Output)>;
    // The command line's text -> completions.
    using CommandCompleter = std::function<std::vector<std::string>(const std::string& Text)>;

    static constexpr const char* kRegistryName = "Debug Console";
    static constexpr int kBaseChildID = 89300;
    static constexpr size_t kMaxVisibleConsoleEntries = 240;
    static constexpr std::uint64_t kStatusRefreshMs = 250;
    // How long a confirmation ("Saved …") stays in the status line when nothing is done.
    static constexpr std::uint64_t kNoticeMs = 4000;

    DebugConsoleWindow();
    explicit DebugConsoleWindow(std::uint64_t inWindowID);
    ~DebugConsoleWindow() override;

    bool Init() override;
    // Writes the command history, drops the child pointers, then the base's Destroy.
    void Destroy() override;
    // Rebuilds when the log changed, draws the window, then the log rows.
    void Render(double deltaX, double deltaY) override;
    bool HandleGlobalKey(int keySym, bool shiftMod, bool controlMod, bool altMod) override;
    // Typing with no field focused goes to the command line.
    bool HandleTextInput(const char* Text) override;
    // A click in the log takes the typing focus off the command line.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Reaps finished viewers and reports damage when the log changed since the last frame
    // or a confirmation's time is up.
    void BackgroundTick() override;

    void SetCloseHandler(std::function<void()> Handler) { CloseConsole = std::move(Handler); }
    void FocusCommandInput();
    // Not saved to the settings file.
    void SetMinimumLogLevel(Log::Level level);
    void SetCategoryFilter(const std::string& category);

    void SetCommandDispatcher(CommandDispatcher dispatcher, CommandCompleter completer);
    void ApplyDeveloperSettings(int logFontPx, size_t maxHistoryLines, bool rememberHistory, bool showTimestamps,
                                const std::string& historyFile);
    void ClearCommandHistory();
    std::vector<std::string> CommandHistorySnapshot() const { return CommandHistory; }

    // "state/console-history.txt" and "state/debug-console.json" under the runtime folder;
    // "console-snapshot.log" in the logs folder.
    static std::string HistoryPath();
    static std::string SettingsPath();
    static std::string SnapshotPath();

    // Sets a toggle's state without a signal; its caption names the new state.
    static void SetToggleState(GLToggleButton* Toggle, bool bChecked);
    // A column text cut to at most MaxBytes without splitting a UTF-8 character.
    static std::string CutUtf8(const std::string& Text, size_t MaxBytes);

    // The clock of the slow-frame measurement; tests step it.
    std::function<std::chrono::steady_clock::time_point()> SteadyNow = [] { return std::chrono::steady_clock::now(); };

private:
    friend struct DebugConsoleAccess; // tests and the settings fuzz target

    // ---- View (debug_console_window_view.cpp) -----------------------------------------------
    void SetStatus(const std::string& text);
    // A confirmation or error of an action: it holds the status line, over the counts, until
    // the next user action or kNoticeMs.
    void ShowNotice(const std::string& text);
    // Back to the counts; true when a notice was shown.
    bool EndNotice();
    void ShowCounts();
    void RebuildLog(bool force);
    // Counts the refresh interval held back show once it has passed; while drawing, the
    // frame then is asked for.
    void CatchUpCounts();
    bool EntryPassesFilter(const Log::Entry& entry) const;
    void RenderLogBody(double deltaX, double deltaY);
    void FitStatusText();
    // The search field as wide as its placeholder needs at its font (at least its share of
    // Init), the toggles of its row placed after it, narrowed only when the row is short.
    void LayoutToolbar();
    void UpdateFilterButtons();

    // ---- Actions (debug_console_window.cpp) -------------------------------------------------
    void CycleCategoryFilter();
    void ResetFilters();
    void ClearLog();
    void CopyLast();
    void CopyAll();
    void SaveLog();
    void OpenLogFile();
    bool ToggleOn(const GLToggleButton* Toggle) const;

    // ---- Commands (debug_console_window_commands.cpp) ---------------------------------------
    void SubmitCommand(const std::string& command);
    void RepeatLastCommand();
    void AutocompleteCommand();
    void LoadHistory();
    void SaveHistory();
    void LoadSettings();
    void SaveSettings();
    void TrimHistory();
    std::string ActiveHistoryPath() const;

    GLSearchBox* pSearch = nullptr;
    GLTextArea* pLog = nullptr;
    GLScrollBarV* pScroll = nullptr;
    GLTextInput* pCommand = nullptr;
    GLLabel* pStatus = nullptr;
    GLToggleButton* pAutoScroll = nullptr;
    GLToggleButton* pPause = nullptr;
    GLToggleButton* pTimestamp = nullptr;
    GLToggleButton* pCategory = nullptr;
    GLToggleButton* pSeverity = nullptr;
    GLToggleButton* pWrap = nullptr;
    GLToggleButton* pTrace = nullptr;
    GLToggleButton* pDebug = nullptr;
    GLToggleButton* pInfo = nullptr;
    GLToggleButton* pWarning = nullptr;
    GLToggleButton* pError = nullptr;
    GLToggleButton* pCritical = nullptr;
    GLButton* pCategoryFilter = nullptr;
    GLButton* pResetFilters = nullptr;
    GLButton* pClear = nullptr;
    GLButton* pCopyLast = nullptr;
    GLButton* pCopyAll = nullptr;
    GLButton* pSave = nullptr;
    GLButton* pOpen = nullptr;

    std::string SearchText;
    std::vector<Log::Entry> FilteredEntries;
    std::vector<std::string> CommandHistory;
    int HistoryCursor = -1;
    size_t MaxCommandHistory = 128;
    bool RememberCommandHistory = true;
    std::string CommandHistoryFile;
    CommandDispatcher DispatchCommand;
    CommandCompleter CompleteCommand;
    std::function<void()> CloseConsole;
    std::array<bool, 6> SeverityEnabled = {true, true, true, true, true, true};
    std::string CategoryFilter;
    std::uint64_t LastSequence = 0;
    std::uint64_t LastStatusUpdateMs = 0;
    // The log changed since the counts were shown.
    bool bCountsStale = false;
    // The shown notice's end (0: the counts are shown); fresh until the frame after the
    // action that made it, whose own press or key must not end it.
    std::uint64_t NoticeUntilMs = 0;
    bool bNoticeFresh = false;
    std::uint64_t LastSlowRenderLogMs = 0;
    size_t LastSourceCount = 0;
    size_t LastFilteredCount = 0;
    std::uint64_t LogRenderRevision = 0;
    bool bPausedSnapshotValid = false;
    std::vector<Log::Entry> PausedSnapshot;
    std::uint64_t CachedRenderRevision = 0;
    int CachedFirstRow = -1, CachedLastRow = -1;
    int CachedPx = 0;
    bool CachedShowTime = false, CachedShowSeverity = false, CachedShowCategory = false;
    double CachedX1 = 0.0, CachedY1 = 0.0, CachedX2 = 0.0, CachedY2 = 0.0;
    std::vector<TTF::TextRun> CachedTimeRuns, CachedFrameRuns, CachedCategoryRuns;
    std::array<std::vector<TTF::TextRun>, 6> CachedSeverityRuns, CachedMessageRuns;
    // The message rows of every shown entry (wrapped, or one row cut with "..."), kept until
    // the entries, font, columns, wrap flag or log width change: choosing the shown entries
    // needs their row counts every frame.
    std::uint64_t LayoutRevision = 0;
    int LayoutPx = 0;
    bool LayoutShowTime = false, LayoutShowSeverity = false, LayoutShowCategory = false, LayoutWrap = false;
    double LayoutWidth = 0.0;
    std::vector<std::vector<std::string>> EntryMessageRows;
    // Cells of the time, frame, level and category columns: each as wide as its widest text
    // among the shown entries, so that the message column gets the rest of the row.
    std::array<size_t, 4> LayoutColumnCells{};

    // The newest log sequence when the window was last drawn (the damage decision).
    std::uint64_t DrawnSequence = 0;
    // Viewers started by "Open File", reaped from BackgroundTick.
    FileOpener Viewers;
};
