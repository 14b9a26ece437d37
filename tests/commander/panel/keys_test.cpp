// The panel's key table through HandleGlobalKey with SDL3 key codes: every plain key, the
// locked panes of a foreground transfer, the prompt keys, the keys left to a focused input,
// the thumbnail keys by view mode, F4's priority, and F11 opening the connect prompt only when
// the panes take keys.
#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "transfer_env.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using M = DIVazaduvudPromptMode;
namespace K = sdl_compat;

namespace {

class keys : public commander_test::TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The files are made before the panel, so its first listing already contains them and no
        // refresh is needed.
        for (const char* Name : {"a.txt", "b.txt"})
            WriteFile(fs::path(Dir / "src") / Name, Name);
        fs::create_directories(Dir / "src/sub");
        // The panel takes keys while its host window is active; F4PriorityAndF11 clears bActive
        // and sees the same keys refused.
        Host.bVisible = Host.bActive = true;
        Host.bHasFocus = true;
        MakeOverTrees();
        Panel->SetActivePane(Pane::PaneLeft, true);
    }
    // Returns whether the panel consumed the key. The modifiers come in the order Shift, Ctrl,
    // Alt, so Key(Sym, false, true) is Ctrl plus the key.
    bool Key(int Sym, bool Shift = false, bool Ctrl = false, bool Alt = false)
    {
        return Panel->HandleGlobalKey(Sym, Shift, Ctrl, Alt);
    }
    // Marks are stored as full paths apart from the rows, so the table is rebuilt after the set is
    // emptied.
    void ClearMarks()
    {
        Panel->LeftPane.MarkedPaths.clear();
        Panel->RebuildPaneTable(Pane::PaneLeft);
    }
    // Moves the left cursor to a named entry. The parent link is found by its flag, and an index
    // into VisibleEntries serves as the row index. If no entry matches, the cursor stays where it
    // was.
    void Cursor(const std::string& Name)
    {
        const auto& V = Panel->LeftPane.VisibleEntries;
        for (size_t i = 0; i < V.size(); ++i)
            if (V[i].Name == Name || (Name == ".." && V[i].bParentLink))
                Panel->LeftPane.pListView->SetSelectedIndex(int(i), true);
    }
};

TEST_F(keys, PlainKeyTable)
{
    // One key press: Before prepares the pane, then the key is sent, then Check looks at the
    // effect. Name appears in the trace of a failure.
    struct Row
    {
        const char* Name;
        int Sym;
        bool bShift;
        std::function<void()> Before;
        std::function<void()> Check;
    };
    const std::string Src = Canonical(Dir / "src");
    // The rows share one panel and depend on their order. Return enters sub, Backspace in the next
    // row leaves it again, and the keypad Enter and Tab rows undo their own change inside Check so
    // that later rows start in "src" on the left.
    const Row Rows[] = {
        {"F2 rename", K::SDLK_F2, false, [&] { Cursor("a.txt"); }, [&] { EXPECT_EQ(Panel->ActivePrompt, M::Rename); }},
        {"F5 copy", K::SDLK_F5, false, [&] { Cursor("a.txt"); }, [&] { EXPECT_EQ(Panel->ActivePrompt, M::Copy); }},
        {"Shift+F5 refresh", K::SDLK_F5, true, [] {},
         [&] {
             EXPECT_EQ(Panel->ActivePrompt, M::None);
             EXPECT_EQ(Statuses.back(), "File panes refreshed.");
         }},
        {"F6 move", K::SDLK_F6, false, [&] { Cursor("a.txt"); }, [&] { EXPECT_EQ(Panel->ActivePrompt, M::Move); }},
        {"F7 mkdir", K::SDLK_F7, false, [] {}, [&] { EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory); }},
        {"F8 trash", K::SDLK_F8, false, [&] { Cursor("a.txt"); },
         [&] {
             // F8 and Shift+F8 open the same prompt and differ in bActiveDeleteUsesTrash, so the
             // mode alone does not tell whether files can be restored.
             EXPECT_EQ(Panel->ActivePrompt, M::DeleteConfirm);
             EXPECT_TRUE(Panel->bActiveDeleteUsesTrash);
         }},
        {"Shift+F8 delete", K::SDLK_F8, true, [&] { Cursor("a.txt"); },
         [&] {
             EXPECT_EQ(Panel->ActivePrompt, M::DeleteConfirm);
             EXPECT_FALSE(Panel->bActiveDeleteUsesTrash);
             // The confirm button is relabelled for a permanent delete; it is built with the
             // caption "Confirm".
             EXPECT_EQ(Panel->pPromptConfirmButton->sText, "Delete");
         }},
        {"Shift+8 marks all", K::SDLK_8, true, [] {},
         [&] { EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), 3u); }},
        {"keypad * marks all", K::SDLK_KP_MULTIPLY, false, [&] { ClearMarks(); },
         [&] { EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), 3u); }},
        {"Space marks and moves on", K::SDLK_SPACE, false, [&] { ClearMarks(); Cursor("a.txt"); },
         [&] { EXPECT_EQ(Panel->LeftPane.MarkedPaths.count(Src + "/a.txt"), 1u); }},
        {"Insert marks", K::SDLK_INSERT, false, [&] { ClearMarks(); Cursor("b.txt"); },
         [&] { EXPECT_EQ(Panel->LeftPane.MarkedPaths.count(Src + "/b.txt"), 1u); }},
        {"Return enters", K::SDLK_RETURN, false, [&] { Cursor("sub"); },
         [&] { EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Src + "/sub"); }},
        {"Backspace goes up", K::SDLK_BACKSPACE, false, [] {},
         [&] { EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Src); }},
        {"keypad Enter enters", K::SDLK_KP_ENTER, false, [&] { Cursor("sub"); },
         [&] {
             EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Src + "/sub");
             Panel->NavigateUp(Pane::PaneLeft);
         }},
        {"Tab switches panes", K::SDLK_TAB, false, [] {},
         [&] {
             EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
             EXPECT_TRUE(Panel->RightPane.pListView->bHasFocus);
             Panel->SetActivePane(Pane::PaneLeft, true);
         }},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        // A prompt left open by the row before would change who gets the key: PromptKeys shows F5
        // refused while one is open.
        Panel->ClosePrompt(true);
        R.Before();
        EXPECT_TRUE(Key(R.Sym, R.bShift));
        R.Check();
    }
    Panel->ClosePrompt(true);
    // Not bound: 8 without Shift, the free function keys, and modified keys.
    for (int Sym : {int(K::SDLK_8), int(K::SDLK_F1), int(K::SDLK_F3), int(K::SDLK_F9), int(K::SDLK_F10),
                    int(K::SDLK_F12), int('x')})
        EXPECT_FALSE(Key(Sym)) << Sym;
    EXPECT_FALSE(Key(K::SDLK_F11, false, true, false));
    EXPECT_FALSE(Key(K::SDLK_F5, false, false, true));
    EXPECT_FALSE(Key(K::SDLK_F5, false, true, false));
    // The refused keys must not have opened a prompt either.
    EXPECT_EQ(Panel->ActivePrompt, M::None);
}

// Three outcomes have to be told apart while the dialog is in front: keys consumed without effect,
// keys refused, and keys that act on the dialog.
TEST_F(keys, ATransferInFrontLocksThePanes)
{
    auto Job = HoldJob(false, 100, 10);
    // A frame lets the panel notice the job and bring up its dialog.
    Frame();
    Cursor("a.txt");
    // Consumed, yet no Copy prompt opens, although the cursor is on a file that could be copied.
    EXPECT_TRUE(Key(K::SDLK_F5));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_TRUE(Key(K::SDLK_BACKSPACE));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Canonical(Dir / "src"));
    // Unlike F5 and Backspace, these are reported as not consumed, so whoever handles keys next
    // can still use them.
    EXPECT_FALSE(Key(K::SDLK_RETURN));
    EXPECT_FALSE(Key(K::SDLK_SPACE));
    EXPECT_FALSE(Key(K::SDLK_KP_ENTER));
    for (int Sym : {K::SDLK_F1, K::SDLK_F4, K::SDLK_F11, K::SDLK_F12})
        EXPECT_FALSE(Key(Sym)) << Sym;
    // Tab moves between the dialog's two buttons.
    ASSERT_TRUE(Panel->pTransferCancelButton->bHasFocus);
    EXPECT_TRUE(Key(K::SDLK_TAB));
    EXPECT_TRUE(Panel->pTransferBackgroundButton->bHasFocus);
    // Escape asks for a cancel and no more. The held job goes on until the test finishes it, which
    // is why the dialog can still be sent to the background below.
    EXPECT_TRUE(Key(K::SDLK_ESCAPE));
    EXPECT_TRUE(Job->IsCancelRequested());
    EXPECT_EQ(Statuses.back(), "Cancel requested for active transfer.");
    // In the background the panes take keys again.
    Panel->MoveTransferToBackground();
    EXPECT_TRUE(Key(K::SDLK_F7));
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory);
    Job->FinishCanceled("Canceled");
}

TEST_F(keys, PromptKeys)
{
    Cursor("a.txt");
    EXPECT_TRUE(Key(K::SDLK_F2));
    EXPECT_FALSE(Key('q')); // the input takes the text
    // The pane's own bindings are off while the prompt is open, including F5, which would
    // otherwise start a copy.
    EXPECT_FALSE(Key(K::SDLK_F5));
    EXPECT_TRUE(Key(K::SDLK_ESCAPE));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_TRUE(Key(K::SDLK_F7));
    Panel->pPromptInput->SetText("made", false);
    // Return confirms the prompt, and the directory exists as soon as the call returns.
    EXPECT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::is_directory(Dir / "src/made"));
    EXPECT_TRUE(Key(K::SDLK_F7));
    Panel->pPromptInput->SetText("made2", false);
    EXPECT_TRUE(Key(K::SDLK_KP_ENTER));
    EXPECT_TRUE(fs::is_directory(Dir / "src/made2"));
    // Ctrl+. toggles hidden entries only without a prompt.
    EXPECT_TRUE(Key(K::SDLK_F7));
    // Refused while the prompt is open, and the flag stays false. The same key works once the
    // prompt is closed.
    EXPECT_FALSE(Key('.', false, true));
    EXPECT_FALSE(Panel->bShowHiddenEntries);
    Panel->ClosePrompt(true);
    EXPECT_TRUE(Key('.', false, true));
    EXPECT_TRUE(Panel->bShowHiddenEntries);
    // Shift added to the combination makes it unbound.
    EXPECT_FALSE(Key('.', true, true));
}

TEST_F(keys, AFocusedInputKeepsItsKeys)
{
    // Focus is moved by setting the flags directly. The cursor goes to a.txt so that F5 would have
    // something to copy and the refusal can come from the focused filter alone.
    Panel->LeftPane.pListView->bHasFocus = false;
    Panel->LeftPane.pFilterInput->bHasFocus = true;
    Cursor("a.txt");
    EXPECT_FALSE(Key(K::SDLK_F5));
    EXPECT_FALSE(Key(K::SDLK_RETURN));
    EXPECT_FALSE(Key(K::SDLK_SPACE, false, true));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    // With focus back on the list, the same F5 on the same file opens the prompt.
    Panel->LeftPane.pFilterInput->bHasFocus = false;
    Panel->LeftPane.pListView->bHasFocus = true;
    EXPECT_TRUE(Key(K::SDLK_F5));
    EXPECT_EQ(Panel->ActivePrompt, M::Copy);
}

TEST_F(keys, ThumbnailKeysActOnlyInThumbnailView)
{
    // In the list view these keys are not consumed and stay free for others.
    for (int Sym : {int('['), int('-'), int(K::SDLK_KP_MINUS), int('='), int(']'), int(K::SDLK_KP_PLUS)})
        EXPECT_FALSE(Key(Sym)) << Sym;
    Panel->ApplyViewMode(Pane::PaneLeft, DIVazaduvudListView::ViewThumbnails);
    // One press changes the size by 16 px: 128 becomes 112.
    EXPECT_TRUE(Key('-'));
    EXPECT_EQ(Panel->LeftPane.ThumbnailSizePx, 112.0);
    // Two more steps give 112 - 32 = 80.
    EXPECT_TRUE(Key(K::SDLK_KP_MINUS));
    EXPECT_TRUE(Key('['));
    EXPECT_EQ(Panel->LeftPane.ThumbnailSizePx, 80.0);
    // A further step would give 64 but stops at the lower limit of 72. The key still counts as
    // consumed.
    EXPECT_TRUE(Key('['));
    EXPECT_EQ(Panel->LeftPane.ThumbnailSizePx, 72.0);
    for (int Sym : {int('='), int(']'), int(K::SDLK_KP_PLUS)})
        EXPECT_TRUE(Key(Sym));
    // Three steps up from the limit: 72 + 48 = 120.
    EXPECT_EQ(Panel->LeftPane.ThumbnailSizePx, 120.0);
    EXPECT_FALSE(Key('-', false, true)); // not with Control
}

TEST_F(keys, F4PriorityAndF11)
{
    Cursor("a.txt");
    // Plain F4 asks to be handled ahead of other receivers; with Shift or Ctrl it does not.
    EXPECT_TRUE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, true, false, false));
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, true, false));
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F5, false, false, false));
    std::vector<std::string> Edited;
    // Records the paths asked for, so the count also shows when no request was made.
    Panel->SignalEditFileRequested.connect([&](const std::string& Path) { Edited.push_back(Path); });
    EXPECT_TRUE(Key(K::SDLK_F4));
    EXPECT_EQ(Edited, std::vector<std::string>{Canonical(Dir / "src/a.txt")});
    EXPECT_EQ(Statuses.back(), "Opening VURire: " + Canonical(Dir / "src/a.txt"));
    // On the parent link the key is consumed and answered with a status, but no edit request goes
    // out.
    Cursor("..");
    EXPECT_TRUE(Key(K::SDLK_F4));
    EXPECT_EQ(Statuses.back(), "Select a regular file to edit.");
    EXPECT_EQ(Edited.size(), 1u);

    // From here one condition at a time takes the priority away: an open prompt, a focused input,
    // a transfer in front, an inactive window. Each is undone before the next, so a refusal has a
    // single cause.
    Panel->BeginMakeDirectoryPrompt();
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    Panel->ClosePrompt(true);
    Panel->LeftPane.pPathInput->bHasFocus = true;
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    Panel->LeftPane.pPathInput->bHasFocus = false;
    auto Job = HoldJob(false, 100, 10);
    // The lock applies without a call to Frame() after HoldJob().
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    Panel->MoveTransferToBackground();
    EXPECT_TRUE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    Host.bActive = false; // the Commander's window is not the active one
    EXPECT_FALSE(Panel->WantsPriorityGlobalKey(K::SDLK_F4, false, false, false));
    EXPECT_FALSE(Key(K::SDLK_F5));
    Host.bActive = true;
    // F11 opens the connect prompt while the panes take keys (a transfer in the background
    // included); in front of a transfer's dialog or another prompt it is not consumed.
    EXPECT_TRUE(Key(K::SDLK_F11));
    EXPECT_EQ(Panel->ActivePrompt, M::Connect);
    EXPECT_TRUE(Panel->pPromptPasswordInput->bVisible);
    EXPECT_TRUE(Panel->pPromptPasswordInput->bPasswordMode);
    EXPECT_TRUE(Key(K::SDLK_ESCAPE));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    // Closing the prompt hides the password field again, so later prompts that share the input row
    // do not show it.
    EXPECT_FALSE(Panel->pPromptPasswordInput->bVisible);
    Panel->RestoreTransferToForeground();
    EXPECT_FALSE(Key(K::SDLK_F11));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    Panel->BeginMakeDirectoryPrompt();
    EXPECT_FALSE(Key(K::SDLK_F11));
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory);
    Job->FinishSuccess("Done");
}

} // namespace
