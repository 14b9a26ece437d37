// The console's command line on the real Log: submitting, repeating and completing commands,
// the history and its plain-text file, the settings file and the developer settings.
#include <filesystem>

#include "console_fixture.h"

namespace console_test {
namespace {

namespace fs = std::filesystem;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

// Commands go into a real console window, and the tests judge them by what comes out: entries in
// the process-wide Log, the widgets' state, and the history and settings files under the test's
// own runtime folder. The window reads both files while Open() creates it, so a test that supplies
// a file writes it first, and one that checks persistence destroys window 7 and opens it again.
// ConsoleLines() reads replies back from the Log, and WriteSettings() plants a settings file. The
// Log outlives a window, so counts of replies hold only for what was logged since the last
// Clear().
class commands : public ConsoleTest
{
protected:
    // Matches at position 0 only, because rfind with a start of 0 cannot look further right; the
    // empty default therefore takes every entry of the Console category. The messages keep the
    // Log's order, which the exact vector comparisons rely on.
    std::vector<std::string> ConsoleLines(const std::string& Prefix = "")
    {
        std::vector<std::string> Out;
        for (const Log::Entry& Entry : Log::Get().Entries())
            if (Entry.Category == "Console" && Entry.Message.rfind(Prefix, 0) == 0)
                Out.push_back(Entry.Message);
        return Out;
    }
    void WriteSettings(const std::string& Text)
    {
        // The runtime folder is new for each test, so the parent folder may not exist yet. Calling
        // this again when it does exist is harmless.
        fs::create_directories(fs::path(DebugConsoleWindow::SettingsPath()).parent_path());
        WriteFile(DebugConsoleWindow::SettingsPath(), Text);
    }
};

TEST_F(commands, SubmittedCommandsAreTrimmedRecordedAndRun)
{
    DebugConsoleWindow& W = Open();
    A::pCommand(W)->SetText("   help \t", false);
    // Emitting the signal by hand tests the connection the window made to its command line; the
    // later submissions call SubmitCommand directly.
    A::pCommand(W)->SignalSubmitted.emit(A::pCommand(W)->Text);
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"help"}));
    EXPECT_EQ(A::pCommand(W)->Text, "");
    EXPECT_EQ(ConsoleLines("help - "), (std::vector<std::string>{"help - list the console commands"}));
    EXPECT_EQ(ConsoleLines("clear - ").size(), 1u);
    bool bShown = false;
    // Neither a rebuild nor a draw happens before this loop, so the submission itself has to
    // refresh the filtered list.
    for (const Log::Entry& Entry : A::FilteredEntries(W))
        bShown = bShown || Entry.Message.rfind("help - ", 0) == 0;
    EXPECT_TRUE(bShown) << "the view shows what the command logged at once";
    EXPECT_EQ(ReadFile(DebugConsoleWindow::HistoryPath()), "help\n");

    A::pCommand(W)->SetText("  \t ", false);
    // Blank input is refused before anything is touched: the history stays at one entry and the
    // typed blanks stay in the line, whereas a real command empties it.
    A::Submit(W, A::pCommand(W)->Text);
    EXPECT_EQ(W.CommandHistorySnapshot().size(), 1u) << "white space alone does nothing";
    EXPECT_EQ(A::pCommand(W)->Text, "  \t ");

    A::Submit(W, "no-such-command now");
    // The reply names the first word, not the argument "now". Being a prefix match, the check
    // leaves open what follows the name.
    EXPECT_EQ(ConsoleLines("Unknown command: no-such-command").size(), 1u);
}

TEST_F(commands, AnInstalledDispatcherRunsInsteadOfTheLog)
{
    DebugConsoleWindow& W = Open();
    std::vector<std::string> Seen;
    // A dispatcher receives the trimmed command and an empty string to fill. The null second
    // argument installs no completer.
    W.SetCommandDispatcher(
        [&](const std::string& Command, std::string* Output) {
            Seen.push_back(Command);
            EXPECT_TRUE(Output && Output->empty());
            *Output = "ignored";
            return true;
        },
        nullptr);
    A::Submit(W, " help ");
    EXPECT_EQ(Seen, (std::vector<std::string>{"help"}));
    EXPECT_TRUE(ConsoleLines("help - ").empty());
}

TEST_F(commands, HistoryKeepsTheNewestCommandsInItsFile)
{
    DebugConsoleWindow& W = Open();
    // The arguments are the log's font size, the history limit, whether history is remembered,
    // whether times are shown, and the history file. With a limit of 3, submitting a, b, c, d
    // drops a from memory and from the file.
    W.ApplyDeveloperSettings(15, 3, true, true, "");
    for (const char* Command : {"a", "b", "c", "d"})
        A::Submit(W, Command);
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(ReadFile(DebugConsoleWindow::HistoryPath()), "b\nc\nd\n");

    // F5 and Control+R repeat the newest command, appending it again.
    A::pCommand(W)->bHasFocus = true;
    // The list is already full, so each repeat pushes out its oldest entry: b c d becomes c d d
    // here and d d d after the next key. Without focus on the command line F5 would be passed on.
    EXPECT_TRUE(W.HandleGlobalKey(sdl_compat::SDLK_F5, false, false, false));
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"c", "d", "d"}));
    // The three flags are Shift, Control and Alt, so this also shows that holding Shift does not
    // stop Control+R.
    EXPECT_TRUE(W.HandleGlobalKey(sdl_compat::SDLK_R, true, true, false));
    EXPECT_EQ(ReadFile(DebugConsoleWindow::HistoryPath()), "d\nd\nd\n");

    // A later window reads it back; clearing empties the file too.
    App.DestroyWindow(7);
    DebugConsoleWindow& Again = Open();
    EXPECT_EQ(Again.CommandHistorySnapshot(), (std::vector<std::string>{"d", "d", "d"}));
    Again.ClearCommandHistory();
    EXPECT_TRUE(Again.CommandHistorySnapshot().empty());
    EXPECT_EQ(ReadFile(DebugConsoleWindow::HistoryPath()), "");
}

TEST_F(commands, HistoryLinesOfAnyBytesLoadVerbatim)
{
    const std::string Long(100000, 'x');
    // The explicit length covers three raw bytes and the five of " tail". 0xFF and 0xFE occur in
    // no valid UTF-8 text, so any conversion on loading would show.
    const std::string Binary("\x01\xff\xfe tail", 8);
    fs::create_directories(fs::path(DebugConsoleWindow::HistoryPath()).parent_path());
    // Only the line feed separates commands: "first" keeps its carriage return, the empty line is
    // dropped, and the last line counts without a line feed.
    WriteFile(DebugConsoleWindow::HistoryPath(), "first\r\n\n" + Long + "\n" + Binary + "\nno final line feed");
    DebugConsoleWindow& W = Open();
    EXPECT_EQ(W.CommandHistorySnapshot(),
              (std::vector<std::string>{"first\r", Long, Binary, "no final line feed"}));
}

TEST_F(commands, CompletionWithoutACompleter)
{
    // Registered commands survive Log::Clear(), which the loop below depends on as it clears the
    // log before each case.
    Log::Get().RegisterCommand("cache-stats", "show cache figures", [](const std::string&, std::string*) { return true; });
    Log::Get().RegisterCommand("cache-clear", "empty the caches", [](const std::string&, std::string*) { return true; });
    DebugConsoleWindow& W = Open();
    A::pCommand(W)->bHasFocus = true;
    struct Case
    {
        std::string Typed, After;
        size_t Matches;
    };
    const Case Cases[] = {
        {"HEL", "help ", 0},         // lower-cased text against the names
        {"he lp", "he lp", 0},       // a blank: no completion
        {"", "", 0},                 // nothing typed
        {"zzz", "zzz", 0},           // no candidate
        {"CACHE", "CACHE", 1},       // two names: one "matches:" entry
    };
    for (const Case& C : Cases) {
        Log::Get().Clear();
        A::pCommand(W)->SetText(C.Typed, false);
        // Tab is consumed in each case, including those where nothing is completed.
        EXPECT_TRUE(W.HandleGlobalKey(sdl_compat::SDLK_TAB, false, false, false));
        EXPECT_EQ(A::pCommand(W)->Text, C.After) << C.Typed;
        EXPECT_EQ(ConsoleLines("matches:").size(), C.Matches) << C.Typed;
    }
    // This reads the log left by the last case, so "CACHE" has to stay at the end of the table.
    // The names come in the order they were registered, not sorted.
    EXPECT_EQ(ConsoleLines("matches:"), (std::vector<std::string>{"matches: cache-stats cache-clear"}));

    // A completer gets the text as typed: the capital letters and the blank, which the built-in
    // completion would fold or refuse, reach it unchanged. Its single answer replaces the line and
    // gains a trailing blank.
    W.SetCommandDispatcher(nullptr, [](const std::string& Text) { return std::vector<std::string>{Text + "-done"}; });
    A::pCommand(W)->SetText("Any Text", false);
    W.HandleGlobalKey(sdl_compat::SDLK_TAB, false, false, false);
    EXPECT_EQ(A::pCommand(W)->Text, "Any Text-done ");
}

TEST_F(commands, SettingsFileHoldsTheViewSettingsInItsExactForm)
{
    DebugConsoleWindow& W = Open();
    EXPECT_FALSE(fs::exists(DebugConsoleWindow::SettingsPath())) << "opening writes nothing";
    A::pWarning(W)->SetChecked(false, true);
    A::pTimestamp(W)->SetChecked(false, true);
    // Both toggles saved at once, with no closing needed. The severity array runs from Trace to
    // Critical, so the false in fourth place is Warning.
    EXPECT_EQ(ReadFile(DebugConsoleWindow::SettingsPath()),
              "{\n"
              "  \"auto_scroll\": true,\n"
              "  \"category_filter\": \"\",\n"
              "  \"severity_enabled\": [\n"
              "    true,\n"
              "    true,\n"
              "    true,\n"
              "    false,\n"
              "    true,\n"
              "    true\n"
              "  ],\n"
              "  \"show_category\": true,\n"
              "  \"show_severity\": true,\n"
              "  \"show_timestamp\": false,\n"
              "  \"version\": 1,\n"
              "  \"word_wrap\": false\n"
              "}\n");
    A::pSearch(W)->SetText("never saved", true);
    EXPECT_EQ(ReadFile(DebugConsoleWindow::SettingsPath()).find("never saved"), std::string::npos);

    // A new window comes back with them.
    A::pWrap(W)->SetChecked(true, true);
    W.SetCategoryFilter("net");
    A::pCategoryFilter(W)->SignalButtonClick.emit(); // no categories: back to all, saved
    App.DestroyWindow(7);
    DebugConsoleWindow& Again = Open();
    EXPECT_FALSE(A::pTimestamp(Again)->bChecked);
    // The caption is checked besides the flag, because loading must bring both into step.
    EXPECT_EQ(A::pTimestamp(Again)->sText, "No Time");
    EXPECT_TRUE(A::pWrap(Again)->bChecked);
    EXPECT_EQ(A::pWrap(Again)->sText, "Wrap");
    EXPECT_TRUE(A::pLog(Again)->bWordWrap);
    EXPECT_FALSE(A::pWarning(Again)->bChecked);
}

TEST_F(commands, SettingsOfTheWrongShapeFallBackToTheDefaults)
{
    struct Case
    {
        std::string File;
        std::array<bool, 6> Severity;
        bool bAutoScroll, bTimestamp;
        std::string Category;
    };
    const std::array<bool, 6> All = {true, true, true, true, true, true};
    // Each value is judged alone: a wrong type keeps that default while its neighbours still load.
    // A three-element severity list sets Trace, Debug and Info and leaves the rest on; in [false,
    // 1, null, false] the 1 and the null leave Debug and Info on.
    const Case Cases[] = {
        {R"({"severity_enabled": [false, false, false]})", {false, false, false, true, true, true}, true, true, ""},
        {R"([false, false, "x"])", All, true, true, ""},
        {R"({"auto_scroll": 0, "show_timestamp": false, "category_filter": "net"})", All, true, false, "net"},
        {R"({"auto_scroll": "no", "category_filter": 5, "severity_enabled": [false, 1, null, false]})",
         {false, true, true, false, true, true}, true, true, ""},
        {"{not json", All, true, true, ""},
        {"", All, true, true, ""},
    };
    for (const Case& C : Cases) {
        WriteSettings(C.File);
        DebugConsoleWindow& W = Open();
        EXPECT_EQ(A::SeverityEnabled(W), C.Severity) << C.File;
        EXPECT_EQ(A::pAutoScroll(W)->bChecked, C.bAutoScroll) << C.File;
        EXPECT_EQ(A::pAutoScroll(W)->sText, C.bAutoScroll ? "Auto" : "Manual") << C.File;
        EXPECT_EQ(A::pTimestamp(W)->bChecked, C.bTimestamp) << C.File;
        EXPECT_EQ(A::CategoryFilter(W), C.Category) << C.File;
        EXPECT_EQ(ReadFile(DebugConsoleWindow::SettingsPath()), C.File) << "loading writes nothing";
        // The next case opens window 7 again, and TearDown() reads Console->WindowID, so the
        // pointer must not outlive the window.
        App.DestroyWindow(7);
        Console = nullptr;
    }
}

TEST_F(commands, DeveloperSettings)
{
    DebugConsoleWindow& W = Open();
    for (const char* Command : {"one", "two", "three"})
        A::Submit(W, Command);
    W.ApplyDeveloperSettings(100, 0, true, false, "");
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"three"}));
    EXPECT_EQ(A::MaxCommandHistory(W), 1u);
    EXPECT_EQ(A::pLog(W)->FontPx, 48);
    EXPECT_EQ(A::pCommand(W)->FontPx, 52);
    EXPECT_FALSE(A::pTimestamp(W)->bChecked);
    EXPECT_EQ(A::pTimestamp(W)->sText, "No Time");
    EXPECT_FALSE(fs::exists(DebugConsoleWindow::SettingsPath())) << "developer settings are not saved";
    W.ApplyDeveloperSettings(2, 100, true, true, "");
    EXPECT_EQ(A::pLog(W)->FontPx, 8);

    // Switched off: emptied in memory, the file untouched.
    A::Submit(W, "kept");
    const std::string File = ReadFile(DebugConsoleWindow::HistoryPath());
    // "one" and "two" are gone from the file as well, since submitting "kept" wrote out the list
    // that the limit of 1 had shortened.
    ASSERT_EQ(File, "three\nkept\n");
    W.ApplyDeveloperSettings(15, 100, false, true, "");
    EXPECT_TRUE(W.CommandHistorySnapshot().empty());
    A::Submit(W, "not remembered");
    EXPECT_EQ(ReadFile(DebugConsoleWindow::HistoryPath()), File);
    // Switched on again: reloaded from the file.
    W.ApplyDeveloperSettings(15, 100, true, true, "");
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"three", "kept"}));

    // Another file: the history comes from it.
    const std::string Other = Runtime->Dir / "other/history.txt";
    fs::create_directories(Runtime->Dir / "other");
    WriteFile(Other, "x\ny\n");
    // A non-empty path replaces the default history file at once, for loading here and for the
    // next submission's write.
    W.ApplyDeveloperSettings(15, 100, true, true, Other);
    EXPECT_EQ(W.CommandHistorySnapshot(), (std::vector<std::string>{"x", "y"}));
    A::Submit(W, "z");
    EXPECT_EQ(ReadFile(Other), "x\ny\nz\n");
}

} // namespace
} // namespace console_test
