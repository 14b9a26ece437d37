// The File Browser window hands a double-clicked file to xdg-open (a stand-in on PATH here),
// with the path as its one argument; a missing xdg-open, or one that reports a failure, shows
// in the window's status bar.
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "browser_env.h"
#include "commander/divazaduvudlistview.h"
#include "fake_opener.h"
#include "files/file_browser_window.h"

namespace {

using namespace file_browser_test;

class opening : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        fs::create_directories(Dir / "docs/inner");
        Touch(File);
    }
    // Two clicks on the file's row, as a person double-clicks it.
    void DoubleClickFile(FileBrowserWindow& Window)
    {
        GLFileSystemBrowser& B = *Window.GetBrowser();
        B.OpenDirectory(Dir / "docs");
        Access::Ensure(B);
        Window.Render(0.0, 0.0);
        const auto& Entries = B.GetEntries();
        int Index = -1;
        for (std::size_t I = 0; I < Entries.size(); ++I)
            if (Entries[I].Name == fs::path(File).filename().string())
                Index = int(I);
        ASSERT_GE(Index, 0);
        DIVazaduvudListView& List = *B.pList;
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        List.GetInteractiveRect(X1, Y1, X2, Y2);
        const double X = (X1 + X2) / 2;
        std::optional<double> Y;
        for (double At = Y1; At > Y2 && !Y; At -= 0.002)
            if (List.RowIndexFromMouse(X, At) == Index)
                Y = At;
        ASSERT_TRUE(Y) << "the file's row is not on screen";
        List.EventMouseClick(0, X, *Y);
        List.EventMouseClick(0, X, *Y);
    }
    std::string File = Dir / "docs/it's a \"file\" $HOME; -x.txt";
};

} // namespace

TEST_F(opening, ADoubleClickedFileGoesToXdgOpenAndAFailureShowsInTheStatusBar)
{
    const std::string Path = Canonical(File);
    struct Case
    {
        const char* Name;
        std::optional<int> ExitStatus; // none: no xdg-open on PATH
        std::string Status;            // the status bar, after the opener ended
    };
    const Case Cases[] = {
        {"opened", 0, "Opening " + Path},
        {"the opener fails", 3, "xdg-open could not open " + Path + " (exit status 3)"},
        {"no opener", std::nullopt, "Could not open " + Path + ": xdg-open is not installed (package xdg-utils)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Folder = Dir / (std::string("opener-") + C.Name);
        std::optional<tarvik_test::FakeOpener> Opener;
        std::optional<tarvik_test::ScopedEnv> NoOpener;
        if (C.ExitStatus)
            Opener.emplace(Folder, *C.ExitStatus);
        else
            NoOpener.emplace("PATH", Folder);
        FileBrowserWindow Window(60);
        ASSERT_TRUE(Window.Init());
        DoubleClickFile(Window);
        if (HasFatalFailure())
            return;
        if (Opener) {
            EXPECT_EQ(Opener->WaitForRecord(), "1\n" + Path + "\n");
            // Reaped from the window's tick; a failure then shows.
            const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                Window.BackgroundTick();
            } while (Window.sStatusBarText != C.Status && std::chrono::steady_clock::now() < End);
        }
        EXPECT_EQ(Window.sStatusBarText, C.Status);
        Window.Destroy();
    }
}
