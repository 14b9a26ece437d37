// Sections, in order: [Actions], [Keys]
#include "tools/debug_console_window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "services/desktop_clipboard.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

// Builds the debug console's controls and turns clicks, typing and keys into changes of its
// filters, its command line and the shared log. Init creates the children, connects their signals
// and then loads the stored history and settings. Handlers change a filter field first and call
// RebuildLog afterwards; the copy actions then read FilteredEntries, so they act on what passed
// the filters. Short messages go through ShowNotice and end by time in BackgroundTick or at the
// next input. Destroy saves the history and drops the child pointers, which many methods therefore
// test for null.
std::string Lower(const std::string& Text)
{
    std::string Out = Text;
    // Works byte by byte. std::tolower accepts only values of an unsigned char (or EOF), and the
    // bytes of a UTF-8 character can be negative as plain char, hence the cast.
    for (char& C : Out)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Out;
}

// The two captions must be in place before SetToggleState, which copies one of them into sText.
// With bAutoText off, the handler connected here keeps the caption in step with user clicks. It is
// connected before the handlers Init adds to the same signal, and it captures the toggle that owns
// that signal.
void StyleToggle(GLToggleButton* Toggle, const std::string& OnText, const std::string& OffText, bool bChecked)
{
    GLThemeStyles::ApplyEditorButtonStyle(Toggle);
    Toggle->bAutoText = false;
    Toggle->FontPx = 12;
    Toggle->TextPaddingPx = 3.0;
    Toggle->sTextOn = OnText;
    Toggle->sTextOff = OffText;
    DebugConsoleWindow::SetToggleState(Toggle, bChecked);
    Toggle->SignalToggled.connect([Toggle](bool bOn) { Toggle->sText = bOn ? Toggle->sTextOn : Toggle->sTextOff; });
}

void StyleButton(GLButton* Button, const std::string& Text)
{
    GLThemeStyles::ApplyEditorButtonStyle(Button);
    Button->sText = Text;
    Button->FontPx = 12;
    Button->TextPaddingPx = 3.0;
}

// Coordinates are shares of the window, with y counted from the top: the search field starts at
// 0.035, the command line at 0.78. Returning the child with its own type lets creation, placement
// and assignment stand in one statement.
template <typename T>
T* Place(T* Child, double SX1, double SY1, double SX2, double SY2)
{
    Child->SX1 = SX1, Child->SY1 = SY1, Child->SX2 = SX2, Child->SY2 = SY2;
    return Child;
}

} // namespace

DebugConsoleWindow::DebugConsoleWindow() = default;

DebugConsoleWindow::DebugConsoleWindow(std::uint64_t inWindowID) : GLWindow(inWindowID) {}

DebugConsoleWindow::~DebugConsoleWindow() = default;

// The name is fixed, so each save goes to the same path in the logs directory.
std::string DebugConsoleWindow::SnapshotPath()
{
    return (std::filesystem::path(AppPaths::LogsDir()) / "console-snapshot.log").string();
}

// Cuts at a character's start, so the result can be shorter than MaxBytes: a three-byte "aé"
// limited to 2 bytes becomes "a", because byte 2 lies inside the second character. Text that
// already fits is returned unchanged.
std::string DebugConsoleWindow::CutUtf8(const std::string& Text, size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return Text;
    return Text.substr(0, size_t(GLUtf8::CharStart(Text, int(MaxBytes))));
}

bool DebugConsoleWindow::Init()
{
    GLWindow::Init();
    // A path set before Init is kept; only an empty one gets the default. This has to precede
    // LoadHistory below.
    if (CommandHistoryFile.empty())
        CommandHistoryFile = HistoryPath();
    sTitleBarText = "Debug Console";
    bHasStatusBar = true;
    StatusBarHeightPx = 24.0;
    MinWidthPx = 820.0;
    MinHeightPx = 500.0;
    // Room for the message column beside the time, frame, level and category columns.
    DefaultWidthPx = 1200.0;
    DefaultHeightPx = 680.0;

    // Child ids are offsets from this base: 1 to 5 for the fields here, 6 to 17 for the toggles
    // and 18 to 24 for the buttons. A new control needs an offset outside these.
    const int B = kBaseChildID;
    // Widened to its placeholder by LayoutToolbar; the toggles of its row follow it.
    pSearch = Place(EmplaceChild<GLSearchBox>(B + 1, B + 1), 0.02, 0.035, 0.42, 0.095);
    pSearch->Placeholder = "Search text, category, or severity";

    pLog = Place(EmplaceChild<GLTextArea>(B + 2, B + 2), 0.02, 0.16, 0.965, 0.76);
    // The text area is hidden and inactive but still holds the log's layout: its rectangle serves
    // as the click area in EventMouseClick, and the wrap toggle sets its bWordWrap.
    pLog->bVisible = false;
    pLog->bActive = false;
    pLog->bReadOnly = true;
    pLog->FontPx = 15;
    pLog->PaddingPx = 8.0;
    pLog->LineSpacing = 1.18;
    pLog->ForceScrollBarVisible = true;
    pLog->bWordWrap = false;

    pScroll = Place(EmplaceChild<GLScrollBarV>(B + 3, B + 3), 0.97, 0.16, 0.988, 0.76);
    pLog->AttachScrollBar(pScroll);

    pCommand = Place(EmplaceChild<GLTextInput>(B + 4, B + 4), 0.02, 0.78, 0.988, 0.845);
    pCommand->FontPx = 22;
    pCommand->Placeholder = "Enter command, e.g. help";
    GLThemeStyles::ApplyEditorTextInputStyle(pCommand);

    pStatus = Place(EmplaceChild<GLLabel>(B + 5, B + 5), 0.02, 0.855, 0.988, 0.9);
    GLThemeStyles::ApplyEditorLabelStyle(pStatus, false, true, 12);
    pStatus->Alignment = GLLabel::AlignLeft;
    // Sized by FitStatusText every frame instead of growing with the label.
    pStatus->bScaleFontWithControl = false;

    // Each row names the pointer member to fill, so the loop below both creates the control and
    // stores it. The signal connections further down dereference these members and must stay after
    // the loops.
    struct ToggleSpec
    {
        GLToggleButton** Member;
        int Id;
        double SX1, SY1, SX2, SY2;
        const char* On;
        const char* Off;
        bool bChecked;
    };
    const ToggleSpec Toggles[] = {
        {&pAutoScroll, 6, 0.44, 0.035, 0.515, 0.095, "Auto", "Manual", true},
        {&pPause, 7, 0.525, 0.035, 0.6, 0.095, "Paused", "Live", false},
        {&pTimestamp, 8, 0.61, 0.035, 0.685, 0.095, "Time", "No Time", true},
        {&pCategory, 9, 0.695, 0.035, 0.76, 0.095, "Cat", "No Cat", true},
        {&pSeverity, 10, 0.77, 0.035, 0.845, 0.095, "Level", "No Level", true},
        // At the end of the second row: the search field takes the first row's room.
        {&pWrap, 11, 0.855, 0.105, 0.965, 0.15, "Wrap", "No Wrap", false},
        {&pTrace, 12, 0.02, 0.105, 0.085, 0.15, "Trace", "Trace", true},
        {&pDebug, 13, 0.095, 0.105, 0.16, 0.15, "Debug", "Debug", true},
        {&pInfo, 14, 0.17, 0.105, 0.23, 0.15, "Info", "Info", true},
        {&pWarning, 15, 0.24, 0.105, 0.305, 0.15, "Warn", "Warn", true},
        {&pError, 16, 0.315, 0.105, 0.38, 0.15, "Error", "Error", true},
        {&pCritical, 17, 0.39, 0.105, 0.455, 0.15, "Crit", "Crit", true},
    };
    for (const ToggleSpec& Spec : Toggles) {
        *Spec.Member = Place(EmplaceChild<GLToggleButton>(B + Spec.Id, B + Spec.Id), Spec.SX1, Spec.SY1,
                             Spec.SX2, Spec.SY2);
        StyleToggle(*Spec.Member, Spec.On, Spec.Off, Spec.bChecked);
    }

    struct ButtonSpec
    {
        GLButton** Member;
        int Id;
        double SX1, SY1, SX2, SY2;
        const char* Text;
    };
    const ButtonSpec Buttons[] = {
        {&pCategoryFilter, 18, 0.47, 0.105, 0.61, 0.15, "Cat: All"},
        {&pResetFilters, 19, 0.625, 0.105, 0.76, 0.15, "Reset Filters"},
        {&pClear, 20, 0.775, 0.105, 0.835, 0.15, "Clear"},
        {&pCopyLast, 21, 0.02, 0.905, 0.13, 0.96, "Copy Last"},
        {&pCopyAll, 22, 0.145, 0.905, 0.245, 0.96, "Copy All"},
        {&pSave, 23, 0.26, 0.905, 0.34, 0.96, "Save"},
        {&pOpen, 24, 0.355, 0.905, 0.475, 0.96, "Open File"},
    };
    for (const ButtonSpec& Spec : Buttons) {
        *Spec.Member =
            Place(EmplaceChild<GLButton>(B + Spec.Id, B + Spec.Id), Spec.SX1, Spec.SY1, Spec.SX2, Spec.SY2);
        StyleButton(*Spec.Member, Spec.Text);
    }

    // ---- Signals ---------------------------------------------------------------------------
    pSearch->SignalSearchChanged.connect([this](std::string Text) {
        SearchText = Lower(Text);
        RebuildLog(true);
    });
    pCommand->SignalSubmitted.connect([this](std::string Text) { SubmitCommand(Text); });
    // These four keep no field of their own: the state is the toggle's bChecked, so saving and
    // rebuilding is all there is to do.
    for (GLToggleButton* Toggle : {pAutoScroll, pTimestamp, pCategory, pSeverity})
        Toggle->SignalToggled.connect([this](bool) {
            SaveSettings();
            RebuildLog(true);
        });
    // Pausing copies the entries as they are at that moment, and the flag says whether the copy
    // counts. Both are set before the rebuild. Going live again only drops the flag; the old copy
    // stays in memory until the next pause or ClearLog.
    pPause->SignalToggled.connect([this](bool bOn) {
        bPausedSnapshotValid = bOn;
        if (bOn)
            PausedSnapshot = Log::Get().Entries();
        RebuildLog(true);
    });
    pWrap->SignalToggled.connect([this](bool bOn) {
        if (pLog)
            pLog->bWordWrap = bOn;
        SaveSettings();
        RebuildLog(true);
    });
    // The order must match the numeric log levels 0 to 5, because the position in this array is
    // the index into SeverityEnabled, as in SetMinimumLogLevel.
    GLToggleButton* Levels[6] = {pTrace, pDebug, pInfo, pWarning, pError, pCritical};
    for (size_t Level = 0; Level < 6; ++Level)
        Levels[Level]->SignalToggled.connect([this, Level](bool bOn) {
            SeverityEnabled[Level] = bOn;
            SaveSettings();
            RebuildLog(true);
        });
    pCategoryFilter->SignalButtonClick.connect([this] { CycleCategoryFilter(); });
    pResetFilters->SignalButtonClick.connect([this] { ResetFilters(); });
    pClear->SignalButtonClick.connect([this] { ClearLog(); });
    pCopyLast->SignalButtonClick.connect([this] { CopyLast(); });
    pCopyAll->SignalButtonClick.connect([this] { CopyAll(); });
    pSave->SignalButtonClick.connect([this] { SaveLog(); });
    pOpen->SignalButtonClick.connect([this] { OpenLogFile(); });

    // Loading waits until the controls exist and CommandHistoryFile is set. The filter captions
    // and the log are then brought up to date with what was loaded.
    LoadHistory();
    LoadSettings();
    UpdateFilterButtons();
    RebuildLog(true);
    return true;
}

// The history is saved before anything is torn down. The pointers are cleared ahead of the base
// class's Destroy, so later calls meet null instead of a stale child.
void DebugConsoleWindow::Destroy()
{
    SaveHistory();
    pSearch = nullptr;
    pLog = nullptr;
    pScroll = nullptr;
    pCommand = nullptr;
    pStatus = nullptr;
    pAutoScroll = pPause = pTimestamp = pCategory = pSeverity = pWrap = nullptr;
    pTrace = pDebug = pInfo = pWarning = pError = pCritical = nullptr;
    pCategoryFilter = pResetFilters = pClear = pCopyLast = pCopyAll = pSave = pOpen = nullptr;
    GLWindow::Destroy();
}

// Does nothing before Init, after Destroy or without an application. The old focus is cleared
// first, since the flags set below have to be the last word. They are set directly as well, so a
// window the application does not hold under its id still gets a focused command line.
void DebugConsoleWindow::FocusCommandInput()
{
    Tarvik* App = p ? p->pTarvik : nullptr;
    if (!pCommand || !App)
        return;
    App->ClearWindowFocus();
    // Through the application when it holds this window, so that typing reaches the line.
    if (App->GetWindow(WindowID) == this)
        App->FocusChildWindow(WindowID, pCommand);
    bHasFocus = true;
    pCommand->bHasFocus = true;
    pCommand->SetCursorToEnd();
}

// Enables the given level and those above it: level 3 turns 0 to 2 off and leaves 3 to 5 on.
// Values outside 0 to 5 are clamped, so at least the highest level stays enabled. Does not call
// SaveSettings itself, unlike the level toggles.
void DebugConsoleWindow::SetMinimumLogLevel(Log::Level level)
{
    const int Min = std::clamp(int(level), 0, 5);
    for (int Level = 0; Level < 6; ++Level)
        SeverityEnabled[size_t(Level)] = Level >= Min;
    UpdateFilterButtons();
    RebuildLog(true);
}

// An empty string means all categories. The name is not checked against the log's categories; one
// that is not among them is dropped at the next CycleCategoryFilter.
void DebugConsoleWindow::SetCategoryFilter(const std::string& category)
{
    CategoryFilter = category;
    UpdateFilterButtons();
    RebuildLog(true);
}

// A missing toggle counts as on, so nothing is switched off merely because the controls do not
// exist.
bool DebugConsoleWindow::ToggleOn(const GLToggleButton* Toggle) const
{
    return !Toggle || Toggle->bChecked;
}

// The caption always names the current state, also when the state is set without a signal.
void DebugConsoleWindow::SetToggleState(GLToggleButton* Toggle, bool bChecked)
{
    if (!Toggle)
        return;
    // The false keeps the signal quiet, so the handler from StyleToggle does not run and the
    // caption has to be set by hand on the next line.
    Toggle->SetChecked(bChecked, false);
    Toggle->sText = bChecked ? Toggle->sTextOn : Toggle->sTextOff;
}

// ----
// [Actions]
// ----

void DebugConsoleWindow::CycleCategoryFilter()
{
    // Steps through the sorted names and then back to all: with "Audio" and "Net", the filter goes
    // from empty to "Audio", "Net" and empty again. "Console" is taken out first, so cycling never
    // stops on it. A filter that is no longer in the list also returns to empty.
    std::vector<std::string> Names = Log::Get().Categories();
    Names.erase(std::remove(Names.begin(), Names.end(), std::string("Console")), Names.end());
    std::sort(Names.begin(), Names.end());
    if (Names.empty()) {
        CategoryFilter.clear();
    } else if (CategoryFilter.empty()) {
        CategoryFilter = Names.front();
    } else {
        const auto It = std::find(Names.begin(), Names.end(), CategoryFilter);
        if (It == Names.end() || It + 1 == Names.end())
            CategoryFilter.clear();
        else
            CategoryFilter = *(It + 1);
    }
    UpdateFilterButtons();
    SaveSettings();
    RebuildLog(true);
}

// Covers search text, category and levels only; pause, wrap and the column toggles keep their
// state. The search field is emptied without its signal, as the single rebuild at the end serves
// all the changes.
void DebugConsoleWindow::ResetFilters()
{
    SearchText.clear();
    if (pSearch)
        pSearch->SetText("", false);
    CategoryFilter.clear();
    SeverityEnabled.fill(true);
    UpdateFilterButtons();
    SaveSettings();
    RebuildLog(true);
}

// Empties the shared log itself, not just this window's view of it. The filters stay as they are.
void DebugConsoleWindow::ClearLog()
{
    Log::Get().Clear();
    PausedSnapshot.clear();
    bPausedSnapshotValid = false;
    RebuildLog(true);
}

void DebugConsoleWindow::CopyLast()
{
    if (FilteredEntries.empty())
        return;
    // All four format flags are on, whatever the column toggles show; CopyAll does the same.
    DesktopClipboard::WriteText(Log::FormatEntry(FilteredEntries.back(), true, true, true, true));
    ShowNotice("Copied latest visible log entry");
}

void DebugConsoleWindow::CopyAll()
{
    std::string Text;
    for (const Log::Entry& Entry : FilteredEntries)
        Text += Log::FormatEntry(Entry, true, true, true, true) + "\n";
    DesktopClipboard::WriteText(Text);
    ShowNotice("Copied visible log entries");
}

void DebugConsoleWindow::SaveLog()
{
    const std::string Path = SnapshotPath();
    std::string Error;
    if (Log::Get().SaveSnapshot(Path, &Error))
        ShowNotice("Saved " + Path);
    else
        ShowNotice(Error);
}

void DebugConsoleWindow::OpenLogFile()
{
    const std::string Path = Log::Get().CurrentLogFilePath();
    if (Path.empty())
        return;
    // An empty result means the viewer was started; otherwise the text is the error to show.
    // BackgroundTick calls Reap on the same Viewers object.
    const std::string Error = Viewers.Open(Path);
    ShowNotice(Error.empty() ? "Opening " + Path : Error);
}

// Viewers and notices are handled before the visibility test, so they are also dealt with while
// the window is hidden or iconified.
void DebugConsoleWindow::BackgroundTick()
{
    Viewers.Reap();
    if (NoticeUntilMs != 0) {
        const std::uint64_t Now = sdl_compat::SDL_GetTicks();
        if (Now >= NoticeUntilMs) {
            EndNotice();
            if (Rend* R = p ? p->pRend : nullptr)
                R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
        } else if (p) {
            // Asks for a turn in time to end the notice even if nothing else happens: with
            // NoticeUntilMs at 5000 and Now at 3800, within 1200 ms. The unsigned subtraction
            // cannot wrap, as this branch has Now below the limit.
            p->RequestTurnWithin(std::chrono::milliseconds(NoticeUntilMs - Now));
        }
    }
    if (!bVisible || bIconified)
        return;
    // DrawnSequence is only compared here, not advanced, so each tick requests a repaint until it
    // has caught up with the log.
    const std::uint64_t Latest = Log::Get().LatestSequence();
    if (Latest == DrawnSequence)
        return;
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}

// ----
// [Keys]
// ----

void DebugConsoleWindow::EventMouseClick(int ButtonID, double x, double y)
{
    // The old notice ends before the base class passes the click on; the other way round, a notice
    // raised by the clicked button could be removed at once.
    if (!bNoticeFresh)
        EndNotice();
    GLWindow::EventMouseClick(ButtonID, x, y);
    double LX1 = 0, LY1 = 0, LX2 = 0, LY2 = 0;
    if (!pLog || !pCommand || !pCommand->bHasFocus)
        return;
    GetChildRectScaling(pLog, LX1, LY1, LX2, LY2);
    // y grows upwards in these coordinates: LY1 is the log's top edge and the larger value, LY2
    // its bottom.
    if (x < LX1 || x > LX2 || y > LY1 || y < LY2)
        return;
    // The log reads, it takes no text: the line's caret stops and the window can rest.
    if (Tarvik* App = p ? p->pTarvik : nullptr; App && App->GetWindow(WindowID) == this)
        App->FocusChildWindow(WindowID, nullptr);
    pCommand->bHasFocus = false;
}

bool DebugConsoleWindow::HandleTextInput(const char* Text)
{
    if (!bNoticeFresh)
        EndNotice();
    // The search box keeps its focus on an inner input, so that one is asked; otherwise typing a
    // search would jump to the command line.
    const GLTextInput* Search = pSearch ? pSearch->GetInput() : nullptr;
    const bool bFieldFocused = (pCommand && pCommand->bHasFocus) || (Search && Search->bHasFocus);
    // The command line takes it, in the children's turn after this.
    if (!bFieldFocused && Text && *Text)
        FocusCommandInput();
    return false;
}

// Returns true for a key used here and leaves the others to the base class. The plain keys require
// that no modifier is held, so Shift+Tab does not autocomplete.
bool DebugConsoleWindow::HandleGlobalKey(int keySym, bool shiftMod, bool controlMod, bool altMod)
{
    if (!bNoticeFresh)
        EndNotice();
    const bool bFocused = pCommand && pCommand->bHasFocus;
    const bool bPlain = !shiftMod && !controlMod && !altMod;
    if (bPlain) {
        if (keySym == sdl_compat::SDLK_ESCAPE && CloseConsole) {
            CloseConsole();
            return true;
        }
        if (bFocused && keySym == sdl_compat::SDLK_UP) {
            if (!CommandHistory.empty()) {
                // A cursor of -1 means no history entry is being shown. With three commands,
                // repeated Up gives 2, 1, 0 and then stays at 0, the oldest.
                HistoryCursor = HistoryCursor < 0 ? int(CommandHistory.size()) - 1 : std::max(HistoryCursor - 1, 0);
                pCommand->SetText(CommandHistory[size_t(HistoryCursor)], false);
                pCommand->SetCursorToEnd();
            }
            return true;
        }
        if (bFocused && keySym == sdl_compat::SDLK_DOWN) {
            // Down undoes Up: from 1 of three commands it goes to 2, then past the end to -1 with
            // an empty line. At -1 the typed text is left alone, though the key still counts as
            // used.
            if (HistoryCursor != -1 && !CommandHistory.empty()) {
                ++HistoryCursor;
                if (HistoryCursor >= int(CommandHistory.size())) {
                    HistoryCursor = -1;
                    pCommand->SetText("", false);
                } else {
                    pCommand->SetText(CommandHistory[size_t(HistoryCursor)], false);
                    pCommand->SetCursorToEnd();
                }
            }
            return true;
        }
        if (bFocused && keySym == sdl_compat::SDLK_TAB) {
            AutocompleteCommand();
            return true;
        }
        if (bFocused && keySym == sdl_compat::SDLK_F5) {
            RepeatLastCommand();
            return true;
        }
    }
    // Shift is not tested here, so it makes no difference. Ctrl+R needs the command line focused,
    // while Ctrl+L clears the log wherever the focus is.
    if (controlMod && !altMod) {
        if (keySym == sdl_compat::SDLK_R && bFocused) {
            RepeatLastCommand();
            return true;
        }
        if (keySym == sdl_compat::SDLK_L) {
            ClearLog();
            return true;
        }
    }
    return GLWindow::HandleGlobalKey(keySym, shiftMod, controlMod, altMod);
}
