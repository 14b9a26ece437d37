// The Commander window hands F4 (edit) and an activated image to xdg-open (a stand-in on PATH
// here) with the file's path as its one argument; a missing xdg-open shows in the window's
// status bar.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudlistview.h"
#include "core/app_base.h"
#include "fake_opener.h"
#include "panel_env.h"
#include "platform/sdl_compat_keys.h"

namespace {

namespace fs = std::filesystem;
namespace K = sdl_compat;

class opening : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        std::ofstream(Dir / "root/photo.png") << "not really a picture";
        Root.pApp = &TheApp;
        ASSERT_TRUE(Window.Init());
        Window.GetPanel()->RefreshAllPanes();
    }
    void TearDown() override
    {
        Window.Destroy();
        Root.pApp = nullptr;
        PanelTest::TearDown();
    }
    // The left pane's cursor on Name.
    void Cursor(const std::string& Name)
    {
        DIVazaduvudPanel& P = *Window.GetPanel();
        const auto& Entries = P.LeftPane.VisibleEntries;
        for (std::size_t I = 0; I < Entries.size(); ++I)
            if (Entries[I].Name == Name)
                P.LeftPane.pListView->SetSelectedIndex(int(I), true);
        const DIVazaduvudListView& List = *P.LeftPane.pListView;
        ASSERT_GE(List.SelectedIndex, 0);
        ASSERT_EQ(List.GetRows()[std::size_t(List.SelectedIndex)].PathText, Canonical(Dir / ("root/" + Name)));
    }

    AppBase TheApp;
    CommanderWindow Window{62};
};

} // namespace

TEST_F(opening, F4AndAnActivatedImageGoToXdgOpenWithThePath)
{
    struct Case
    {
        const char* Name;
        const char* File;
        int KeySym;
        bool bPriority; // F4 comes ahead of the desktop's bindings
    };
    for (const Case& C : {Case{"F4 edits", "beta.txt", K::SDLK_F4, true},
                          Case{"Return opens the image", "photo.png", K::SDLK_RETURN, false}}) {
        SCOPED_TRACE(C.Name);
        const tarvik_test::FakeOpener Opener(Dir / (std::string("opener-") + C.File));
        Cursor(C.File);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(C.bPriority ? Window.DispatchPriorityGlobalKey(C.KeySym, false, false, false)
                                : Window.DispatchGlobalKey(C.KeySym, false, false, false));
        EXPECT_EQ(Opener.WaitForRecord(), "1\n" + Canonical(Dir / (std::string("root/") + C.File)) + "\n");
    }

    // Without xdg-open the status bar says so, not that the editor is opening.
    const tarvik_test::ScopedEnv NoOpener("PATH", Dir / "no-such-folder");
    Cursor("beta.txt");
    EXPECT_TRUE(Window.DispatchPriorityGlobalKey(K::SDLK_F4, false, false, false));
    EXPECT_EQ(Window.sStatusBarText,
              "Could not open " + Canonical(Dir / "root/beta.txt") + ": xdg-open is not installed (package xdg-utils)");
}
