// The console's command line: submitting, completion, repeat, the history file, the view
// settings file and the developer settings.
#include "tools/debug_console_window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

std::string StateFile(const char* Name)
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "state" / Name).string();
}

// Strips whitespace at both ends only: "  log  info " becomes "log  info", and a blank text
// becomes empty because Begin runs up to End and the second loop stops there.
std::string Trim(const std::string& Text)
{
    // The cast keeps bytes of UTF-8 characters from reaching isspace as negative values, which is
    // undefined behaviour.
    const auto Space = [](char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; };
    size_t Begin = 0, End = Text.size();
    while (Begin < End && Space(Text[Begin]))
        ++Begin;
    while (End > Begin && Space(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

// A stored bool, or the default when the key is missing or holds another type.
bool BoolOr(const nlohmann::json& Root, const char* Key, bool Default)
{
    if (!Root.is_object())
        return Default;
    const auto It = Root.find(Key);
    return It != Root.end() && It->is_boolean() ? It->get<bool>() : Default;
}

} // namespace

std::string DebugConsoleWindow::HistoryPath()
{
    return StateFile("console-history.txt");
}

std::string DebugConsoleWindow::SettingsPath()
{
    return StateFile("debug-console.json");
}

std::string DebugConsoleWindow::ActiveHistoryPath() const
{
    return CommandHistoryFile.empty() ? HistoryPath() : CommandHistoryFile;
}

void DebugConsoleWindow::SetCommandDispatcher(CommandDispatcher dispatcher, CommandCompleter completer)
{
    DispatchCommand = std::move(dispatcher);
    CompleteCommand = std::move(completer);
}

void DebugConsoleWindow::TrimHistory()
{
    // The oldest commands are at the front: with 130 entries and a limit of 128, the first two go.
    if (CommandHistory.size() > MaxCommandHistory)
        CommandHistory.erase(CommandHistory.begin(),
                             CommandHistory.begin() + std::ptrdiff_t(CommandHistory.size() - MaxCommandHistory));
}

void DebugConsoleWindow::SubmitCommand(const std::string& command)
{
    const std::string Trimmed = Trim(command);
    if (Trimmed.empty())
        return;
    // Recorded before dispatch, so a command that clears the history removes its own entry too.
    // Repeats of the same command are kept as separate entries.
    CommandHistory.push_back(Trimmed);
    TrimHistory();
    // Trimming shifts the entries, so an index kept from before could point to another command.
    HistoryCursor = -1;
    if (pCommand)
        pCommand->SetText("", false);
    // Neither the returned flag nor Output is used: what a command has to say reaches the user
    // through the log. Without a dispatcher the log's own commands run.
    if (DispatchCommand) {
        std::string Output;
        DispatchCommand(Trimmed, &Output);
    } else {
        Log::Get().ExecuteCommand(Trimmed, nullptr);
    }
    // Saved after the dispatch, so changes the command made to the history or its settings count.
    SaveHistory();
    // Forced, so the counts refresh at once unless a notice holds the status line.
    RebuildLog(true);
}

void DebugConsoleWindow::RepeatLastCommand()
{
    if (!CommandHistory.empty()) {
        // Copied because SubmitCommand appends to and trims the vector that back() refers into.
        const std::string Last = CommandHistory.back();
        SubmitCommand(Last);
    }
}

void DebugConsoleWindow::AutocompleteCommand()
{
    if (!pCommand)
        return;
    std::vector<std::string> Candidates;
    if (CompleteCommand) {
        Candidates = CompleteCommand(pCommand->Text);
    } else {
        std::string Typed = pCommand->Text;
        for (char& C : Typed)
            C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        // Without a completer only the command name is completed: once a space is typed there are
        // no candidates, and an empty line does not list everything.
        if (!Typed.empty() && Typed.find(' ') == std::string::npos)
            for (const auto& [Name, Description] : Log::Get().Commands())
                if (Name.compare(0, Typed.size(), Typed) == 0)
                    Candidates.push_back(Name);
    }
    if (Candidates.empty())
        return;
    // The added space lets arguments follow directly. With several matches the typed text stays as
    // it is and the names go to the log.
    if (Candidates.size() == 1) {
        pCommand->SetText(Candidates.front() + " ", false);
        pCommand->SetCursorToEnd();
        return;
    }
    std::string Message = "matches:";
    for (const std::string& Candidate : Candidates)
        Message += " " + Candidate;
    Log::Get().Info("Console", Message);
    RebuildLog(true);
}

void DebugConsoleWindow::LoadHistory()
{
    if (!RememberCommandHistory)
        return;
    std::ifstream In(ActiveHistoryPath(), std::ios::binary);
    std::string Line;
    // Appends to what is in memory, so a caller that reloads must clear the list first. The whole
    // file is read before trimming, which keeps its newest lines.
    while (In && std::getline(In, Line))
        if (!Line.empty())
            CommandHistory.push_back(Line);
    TrimHistory();
}

// Written in place: a plain list the user may also edit.
void DebugConsoleWindow::SaveHistory()
{
    if (!RememberCommandHistory)
        return;
    const std::filesystem::path Path = ActiveHistoryPath();
    std::error_code Code;
    // A bare file name has no folder to create. The error code overload reports failure without
    // throwing, and the history then stays in memory only.
    if (Path.has_parent_path()) {
        std::filesystem::create_directories(Path.parent_path(), Code);
        if (Code)
            return;
    }
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    if (!Out)
        return;
    for (const std::string& Entry : CommandHistory)
        Out << Entry << '\n';
}

void DebugConsoleWindow::LoadSettings()
{
    std::ifstream In(SettingsPath(), std::ios::binary);
    if (!In)
        return;
    // With exceptions off, malformed JSON yields a discarded value, and the view keeps its present
    // state.
    const nlohmann::json Root = nlohmann::json::parse(In, nullptr, false);
    if (Root.is_discarded())
        return;
    // A key missing from a readable file sets its toggle to the default given here, not to its
    // present state.
    SetToggleState(pAutoScroll, BoolOr(Root, "auto_scroll", true));
    SetToggleState(pTimestamp, BoolOr(Root, "show_timestamp", true));
    SetToggleState(pCategory, BoolOr(Root, "show_category", true));
    SetToggleState(pSeverity, BoolOr(Root, "show_severity", true));
    SetToggleState(pWrap, BoolOr(Root, "word_wrap", false));
    // The row layout reads the wrap flag from the log widget, not from the toggle, so the two must
    // be kept equal.
    if (pLog)
        pLog->bWordWrap = pWrap && pWrap->bChecked;
    CategoryFilter.clear();
    if (Root.is_object()) {
        if (const auto It = Root.find("category_filter"); It != Root.end() && It->is_string())
            CategoryFilter = It->get<std::string>();
        // Entries are matched by level index. A short array such as [false, true] sets the first
        // two levels, and the others keep their values, as do entries that are not booleans.
        if (const auto It = Root.find("severity_enabled"); It != Root.end() && It->is_array())
            for (size_t Level = 0; Level < 6 && Level < It->size(); ++Level)
                if ((*It)[Level].is_boolean())
                    SeverityEnabled[Level] = (*It)[Level].get<bool>();
    }
}

// Pause and the search text are not stored.
void DebugConsoleWindow::SaveSettings()
{
    nlohmann::json Root = nlohmann::json::object();
    Root["version"] = 1;
    Root["auto_scroll"] = ToggleOn(pAutoScroll);
    Root["show_timestamp"] = ToggleOn(pTimestamp);
    Root["show_category"] = ToggleOn(pCategory);
    Root["show_severity"] = ToggleOn(pSeverity);
    Root["word_wrap"] = ToggleOn(pWrap);
    Root["category_filter"] = CategoryFilter;
    Root["severity_enabled"] = nlohmann::json::array();
    for (bool bEnabled : SeverityEnabled)
        Root["severity_enabled"].push_back(bEnabled);
    tarvik_io::WriteJsonAtomically(SettingsPath(), Root);
}

void DebugConsoleWindow::ClearCommandHistory()
{
    CommandHistory.clear();
    HistoryCursor = -1;
    // With remembering off this writes nothing, so an existing history file keeps its lines.
    SaveHistory();
}

void DebugConsoleWindow::ApplyDeveloperSettings(int logFontPx, size_t maxHistoryLines, bool rememberHistory,
                                                bool showTimestamps, const std::string& historyFile)
{
    const bool bWasRemembering = RememberCommandHistory;
    RememberCommandHistory = rememberHistory;
    MaxCommandHistory = std::clamp<size_t>(maxHistoryLines, 1, 65536);
    // An empty name keeps the file already in use; it does not switch back to the default path.
    const bool bFileChanged = !historyFile.empty() && historyFile != CommandHistoryFile;
    if (bFileChanged)
        CommandHistoryFile = historyFile;
    // Turning remembering off empties the list in memory but leaves the file alone. Turning it on,
    // or changing the file, replaces the list with the file's lines; otherwise the commands in
    // memory stay.
    if (!rememberHistory) {
        CommandHistory.clear();
        HistoryCursor = -1;
    } else if (bFileChanged || !bWasRemembering) {
        CommandHistory.clear();
        HistoryCursor = -1;
        LoadHistory();
    }
    // Applies a lowered limit even when nothing was reloaded.
    TrimHistory();
    // The log font stays within 8 to 48, so the command line gets 12 to 52.
    const int Font = std::clamp(logFontPx, 8, 48);
    if (pLog)
        pLog->FontPx = Font;
    if (pCommand) {
        pCommand->FontPx = Font + 4;
        pCommand->SetCursorToEnd();
    }
    SetToggleState(pTimestamp, showTimestamps);
    // RebuildLog raises the render revision above 0, so text runs cached with the earlier font or
    // columns cannot match and are built again.
    CachedRenderRevision = 0;
    RebuildLog(true);
}
