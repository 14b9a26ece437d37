// The console's action buttons: copying through the clipboard's write provider, saving a
// snapshot into the logs folder, a failing save, and "Open File" starting xdg-open without a
// shell and reaping it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "console_fixture.h"
#include "fake_opener.h"
#include "services/desktop_clipboard.h"

namespace console_test {
namespace {

class actions : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // Stands in for the system clipboard and keeps each text in order; returning true reports
        // the copy as done.
        DesktopClipboard::SetWriteTextProvider([this](const std::string& Text) {
            Clipboard.push_back(Text);
            return true;
        });
    }
    void TearDown() override
    {
        // The provider holds this fixture's address, so it must be removed before the fixture
        // goes, or a later copy would write into a destroyed vector.
        DesktopClipboard::SetWriteTextProvider(nullptr);
        ConsoleTest::TearDown();
    }
    std::vector<std::string> Clipboard;
};

TEST_F(actions, CopyLastAndCopyAllPutTheShownEntriesOnTheClipboard)
{
    DebugConsoleWindow& W = Open();
    A::pCopyLast(W)->SignalButtonClick.emit();
    EXPECT_TRUE(Clipboard.empty()) << "nothing shown, nothing copied";
    // Unlike copying the last entry, copying all still writes when nothing is shown, and what it
    // writes is an empty text.
    A::pCopyAll(W)->SignalButtonClick.emit();
    EXPECT_EQ(Clipboard, (std::vector<std::string>{""}));
    Clipboard.clear();

    Write(LogLevel::Info, "a", "first");
    Write(LogLevel::Trace, "b", "hidden");
    Write(LogLevel::Error, "c", "last");
    // Unchecking the trace filter hides the middle entry from the window, but the log keeps it.
    // All therefore has three entries, of which 0 and 2 are shown.
    A::pTrace(W)->SetChecked(false, true);
    const std::vector<Log::Entry> All = Log::Get().Entries();
    A::pCopyLast(W)->SignalButtonClick.emit();
    ASSERT_EQ(Clipboard.size(), 1u);
    EXPECT_EQ(Clipboard[0], Log::FormatEntry(All[2], true, true, true, true));
    EXPECT_NE(Clipboard[0].find("[Error] [c] last"), std::string::npos) << Clipboard[0];
    EXPECT_EQ(A::pStatus(W)->sText, "Copied latest visible log entry");
    A::pCopyAll(W)->SignalButtonClick.emit();
    ASSERT_EQ(Clipboard.size(), 2u);
    // Copying all ends every entry with a newline, the last one included, while copying the last
    // entry adds none.
    EXPECT_EQ(Clipboard[1], Log::FormatEntry(All[0], true, true, true, true) + "\n" +
                                Log::FormatEntry(All[2], true, true, true, true) + "\n");
    EXPECT_EQ(A::pStatus(W)->sText, "Copied visible log entries");
}

TEST_F(actions, SaveWritesTheSnapshotIntoTheLogsFolder)
{
    Write(LogLevel::Warning, "disk", "almost full");
    DebugConsoleWindow& W = Open();
    A::pSave(W)->SignalButtonClick.emit();
    const std::string Path = AppPaths::LogsDir() + "/console-snapshot.log";
    EXPECT_EQ(A::pStatus(W)->sText, "Saved " + Path);
    EXPECT_EQ(W.sStatusBarText, "Saved " + Path);
    ASSERT_TRUE(std::filesystem::exists(Path));
    // The newline in the searched text shows that the line ends right after the message.
    EXPECT_NE(tarvik_test::ReadFile(Path).find("[Warning] [disk] almost full\n"), std::string::npos);
}

TEST_F(actions, TheSaveConfirmationStaysUntilTheNextActionOrItsTime)
{
    DebugConsoleWindow& W = Open();
    const std::string Saved = "Saved " + AppPaths::LogsDir() + "/console-snapshot.log";
    // The press on the button: its own click and frame leave the confirmation.
    auto Save = [&] {
        A::pSave(W)->SignalButtonClick.emit();
        // The same press also reaches the window as a click, after the button's signal. Since a
        // click normally dismisses the confirmation, this one must be told apart from the next.
        W.EventMouseClick(0, 0.0, 0.0);
        DrawConsole();
    };
    Save();
    EXPECT_EQ(A::pStatus(W)->sText, Saved);
    // New entries and the refresh time pass: the counts wait.
    Write(LogLevel::Info, "a", "after the save");
    // This step has to stay below kNoticeMs, or the confirmation could run out here by time.
    TickNow += 1000;
    DrawConsole();
    EXPECT_EQ(A::pStatus(W)->sText, Saved);
    EXPECT_EQ(W.sStatusBarText, Saved);
    // The next click, anywhere, brings the counts back.
    W.EventMouseClick(0, 0.0, 0.0);
    // Position 1 means that exactly one character, a single-digit count, stands before the words.
    EXPECT_EQ(A::pStatus(W)->sText.find(" shown / "), 1u) << A::pStatus(W)->sText;

    // Left alone, it goes when its time is up, with a frame to show the counts.
    Save();
    EXPECT_EQ(A::pStatus(W)->sText, Saved);
    // Tests the edge of the time limit: at kNoticeMs - 1 after the save the confirmation is still
    // there, and one tick later, at kNoticeMs, it is gone.
    TickNow += DebugConsoleWindow::kNoticeMs - 1;
    Rend.Clear();
    W.BackgroundTick();
    EXPECT_EQ(A::pStatus(W)->sText, Saved);
    TickNow += 1;
    // Forgets earlier renderer calls, so the single invalidation counted below comes from this
    // tick alone. The tick changes the text itself; no frame is drawn first.
    Rend.Clear();
    W.BackgroundTick();
    EXPECT_EQ(Rend.CallsNamed("invalidateRectNDC").size(), 1u);
    EXPECT_NE(A::pStatus(W)->sText.find(" shown / "), std::string::npos) << A::pStatus(W)->sText;

    // A key is an action too.
    Save();
    W.HandleGlobalKey(sdl_compat::SDLK_PAGEUP, false, false, false);
    EXPECT_NE(A::pStatus(W)->sText.find(" shown / "), std::string::npos) << A::pStatus(W)->sText;
}

TEST_F(actions, AFailingSaveShowsTheLogsErrorText)
{
    DebugConsoleWindow& W = Open();
    // A folder where the file should go cannot be opened for writing.
    const std::string Path = AppPaths::LogsDir() + "/console-snapshot.log";
    std::filesystem::create_directories(Path);
    std::string Expected;
    // Saving directly to the same blocked path yields the error text to expect, so the test does
    // not depend on the system's wording.
    ASSERT_FALSE(Log::Get().SaveSnapshot(Path, &Expected));
    ASSERT_FALSE(Expected.empty());
    A::pSave(W)->SignalButtonClick.emit();
    EXPECT_EQ(A::pStatus(W)->sText, Expected);
}

class open_file : public actions
{
protected:
    void SetUp() override
    {
        actions::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below could use a Runtime that was never set up.
        if (HasFatalFailure())
            return;
        // Records its argument count and each argument on a line of its own.
        Opener = std::make_unique<tarvik_test::FakeOpener>(Runtime->Dir / "opener");
        Record = Opener->RecordFile();
    }
    void TearDown() override
    {
        // The opener's files live under Runtime's folder, so it is released before the base class
        // tears down.
        Opener.reset();
        actions::TearDown();
    }
    // Polls every 20 ms and returns as soon as Done holds, so the 60 seconds are spent only on
    // failure. Done may do work of its own, as the reaping wait does. The steady clock ignores
    // changes to the system time.
    bool WaitFor(const std::function<bool()>& Done)
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < End) {
            if (Done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string Record;
    std::unique_ptr<tarvik_test::FakeOpener> Opener;
};

TEST_F(open_file, StartsXdgOpenWithThePathAsItsOnlyArgumentAndReapsIt)
{
    // A shell would split this name at the space and the semicolon, expand $HOME and trip over the
    // quotes. The record must show one argument with every character intact.
    const std::string LogPath = Runtime->Dir / "my log's \"copy\" $HOME;.txt";
    std::string Error;
    ASSERT_TRUE(Log::Get().OpenFile(LogPath, &Error)) << Error;
    DebugConsoleWindow& W = Open();
    A::pOpen(W)->SignalButtonClick.emit();
    EXPECT_EQ(A::pStatus(W)->sText, "Opening " + LogPath);
    ASSERT_EQ(A::ViewerPids(W).size(), 1u);
    // The pid is copied now because the window drops it from its list once the process is reaped.
    const pid_t Pid = A::ViewerPids(W)[0];
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Record); }));
    EXPECT_EQ(tarvik_test::ReadFile(Record), "1\n" + LogPath + "\n");
    ASSERT_TRUE(WaitFor([&] {
        // Ended viewers are collected by the background tick, so the wait has to drive it; merely
        // sleeping would leave the list as it is.
        W.BackgroundTick();
        return A::ViewerPids(W).empty();
    })) << "reaped once it ended";
    errno = 0;
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so ESRCH shows that the child was waited for, not just that it ended.
    EXPECT_EQ(::kill(Pid, 0), -1);
    EXPECT_EQ(errno, ESRCH) << "no zombie left";
}

TEST_F(open_file, WithoutALogFileNothingHappens)
{
    DebugConsoleWindow& W = Open();
    Log::Get().CloseFile();
    // Rebuilding before the status is read lets Before already reflect the closed file, so a
    // difference afterwards could only come from the button.
    A::Rebuild(W, true);
    const std::string Before = A::pStatus(W)->sText;
    A::pOpen(W)->SignalButtonClick.emit();
    EXPECT_TRUE(A::ViewerPids(W).empty());
    EXPECT_EQ(A::pStatus(W)->sText, Before);
}

} // namespace
} // namespace console_test
