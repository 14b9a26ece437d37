// Which pane is active, who gets focus when nobody has it, and the Tab order per mode.
#include <gtest/gtest.h>

#include "panel_env.h"
#include "widgets/glbutton.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltextinput.h"

namespace {

using M = DIVazaduvudPromptMode;

class focus : public commander_test::PanelTest
{
protected:
    // The host window has focus before a test calls Make, since the panel hands out focus only in
    // a focused window.
    void SetUp() override
    {
        PanelTest::SetUp();
        Host.bHasFocus = true;
    }
    // Writes the flags directly, the panel's own included, so the application is not told and
    // App.Focus keeps its last entry. std::function gives the lambda a name it can call itself by.
    void ClearAllFocus(DIVazaduvudPanel& P)
    {
        std::function<void(GLChildWindow*)> Clear = [&](GLChildWindow* W) {
            W->bHasFocus = false;
            W->ForEachDirectChild([&](GLChildWindow* C) { Clear(C); });
        };
        Clear(&P);
    }
    // Walks all descendants, parents before their children, but not the panel itself. Comparing
    // the result with a one-element list therefore also proves that no second widget holds focus.
    std::vector<GLChildWindow*> Focused(DIVazaduvudPanel& P)
    {
        std::vector<GLChildWindow*> Out;
        std::function<void(GLChildWindow*)> Walk = [&](GLChildWindow* W) {
            W->ForEachDirectChild([&](GLChildWindow* C) {
                if (C->bHasFocus)
                    Out.push_back(C);
                Walk(C);
            });
        };
        Walk(&P);
        return Out;
    }
};

TEST_F(focus, CommanderFocusNeedsAVisibleActiveWindow)
{
    DIVazaduvudPanel& P = Make();
    // Focus of the host window or of a child is enough, but an iconified or missing window
    // overrules both. The steps below remove one condition at a time.
    EXPECT_TRUE(P.HasCommanderFocus());
    Host.bIconified = true;
    EXPECT_FALSE(P.HasCommanderFocus());
    Host.bIconified = false;
    Host.bHasFocus = false;
    EXPECT_TRUE(P.HasCommanderFocus()); // the list holds focus
    ClearAllFocus(P);
    EXPECT_FALSE(P.HasChildFocus());
    // Now neither the window nor a child has focus, so nothing is left to count.
    EXPECT_FALSE(P.HasCommanderFocus());
    P.RightPane.pMountPrevButton->bHasFocus = true; // deep in a row
    EXPECT_TRUE(P.HasChildFocus());
    P.pParentGLWindow = nullptr;
    EXPECT_FALSE(P.HasCommanderFocus());
    // Put back so that whatever runs after the test body finds the panel with its window again.
    P.pParentGLWindow = &Host;
}

TEST_F(focus, PassiveSortToggleActivatesItsPaneWithoutTakingFocus)
{
    DIVazaduvudPanel& P = Make();
    ASSERT_TRUE(P.LeftPane.pListView->bHasFocus);
    // Emits the signal as a selection change would, on the pane that is not active. Only
    // ActivePane may change; the left list must go on receiving the keys.
    P.RightPane.pSortModeButton->SignalSelectionChanged.emit(3);
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneRight);
    EXPECT_TRUE(P.LeftPane.pListView->bHasFocus);
    EXPECT_FALSE(P.RightPane.pListView->bHasFocus);
}

TEST_F(focus, FocusedWidgetMakesItsPaneActiveWithoutMovingFocus)
{
    DIVazaduvudPanel& P = Make();
    ClearAllFocus(P);
    P.RightPane.pPathInput->bHasFocus = true;
    // Derives the pane from whichever widget holds the flag; it must not pass focus on to that
    // pane's list.
    P.UpdateActivePaneFromFocus();
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneRight);
    EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{P.RightPane.pPathInput}));
    // Cleared before the left button is set: with two focused widgets the result would depend on
    // which one is found first.
    P.RightPane.pPathInput->bHasFocus = false;
    P.LeftPane.MountButtons[5]->bHasFocus = true;
    P.UpdateActivePaneFromFocus();
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneLeft);
}

TEST_F(focus, FilterSubmitActivatesItsPaneAndFocusesTheList)
{
    DIVazaduvudPanel& P = Make();
    P.RightPane.pFilterInput->bHasFocus = true;
    // The left list still holds the focus Make gave it, so two widgets are focused here.
    // Submitting must clear both and leave only the right list.
    P.RightPane.pFilterInput->SignalSubmitted.emit(std::string("x"));
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneRight);
    EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{P.RightPane.pListView}));
}

TEST_F(focus, SetActivePaneKeepsFocusWhilePromptOpen)
{
    DIVazaduvudPanel& P = Make();
    P.ActivePrompt = M::Copy;
    P.UpdatePromptUi();
    ClearAllFocus(P);
    P.pPromptInput->bHasFocus = true;
    // True asks for focus to move to the pane's list, but an open prompt keeps it, so typing does
    // not leave the input field. The pane itself still changes.
    P.SetActivePane(DIVazaduvudPanel::PaneRight, true);
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneRight);
    EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{P.pPromptInput}));
}

TEST_F(focus, FocusTargetWithinOneFrame)
{
    DIVazaduvudPanel& P = Make();
    struct Case
    {
        M Mode;
        bool bMultiple;
        GLChildWindow* Expected;
    };
    // Prompts that take text focus their input, and conflict prompts focus their first button.
    // DeleteConfirm is the exception among the prompts: focus stays with the active pane's list,
    // not with the confirm button.
    const Case Cases[] = {
        {M::None, false, P.LeftPane.pListView},
        {M::Copy, false, P.pPromptInput},
        {M::MakeDirectory, false, P.pPromptInput},
        {M::DeleteConfirm, false, P.LeftPane.pListView},
        {M::TransferConflict, false, P.pPromptConfirmButton},
        {M::TransferDirectoryConflict, false, P.pConflictPrimaryButton},
        {M::TransferFileConflict, true, P.pConflictPrimaryButton},
        {M::TransferConflictRename, false, P.pPromptInput},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        P.ActivePrompt = C.Mode;
        P.bActiveConflictMultipleItems = C.bMultiple;
        // Brings the prompt's widgets in line with the mode before the frame; assigning
        // ActivePrompt alone does not do that. Focus is cleared after this call, so what is found
        // later was given by Render.
        P.UpdatePromptUi();
        ClearAllFocus(P);
        P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{C.Expected}));
    }
    // Nothing is taken while the window lacks focus.
    P.ActivePrompt = M::None;
    P.UpdatePromptUi();
    ClearAllFocus(P);
    Host.bHasFocus = false;
    // Called directly, so that nothing else a frame does can affect the result.
    P.EnsureFocusTarget();
    EXPECT_TRUE(Focused(P).empty());
    // A focused widget is left alone.
    Host.bHasFocus = true;
    P.RightPane.pSortModeButton->bHasFocus = true;
    P.EnsureFocusTarget();
    EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{P.RightPane.pSortModeButton}));
}

TEST_F(focus, ARestoredActivePaneHoldsOverTheFocusTheOtherPaneHad)
{
    using Pane = DIVazaduvudPanel;
    DIVazaduvudPanel& P = Make();
    struct Case
    {
        const char* Active;
        GLChildWindow* FocusedBefore;
        Pane::PaneID Expected;
        GLChildWindow* FocusedAfter;
        const char* Name;
    };
    // A widget of the other pane loses focus to the restored pane's list, since it would otherwise
    // pull the active pane back. A widget of the restored pane, or of neither, keeps its focus.
    const Case Cases[] = {
        {"right", P.LeftPane.pListView, Pane::PaneRight, P.RightPane.pListView, "the list Init focused"},
        {"right", P.LeftPane.pPathInput, Pane::PaneRight, P.RightPane.pListView, "the other pane's path field"},
        {"right", P.LeftPane.MountButtons[2], Pane::PaneRight, P.RightPane.pListView, "the other pane's mount slot"},
        {"right", P.RightPane.pPathInput, Pane::PaneRight, P.RightPane.pPathInput, "the restored pane's field"},
        {"right", P.pCopyButton, Pane::PaneRight, P.pCopyButton, "a button of neither pane"},
        {"right", nullptr, Pane::PaneRight, P.RightPane.pListView, "nothing"},
        {"left", P.RightPane.pFilterInput, Pane::PaneLeft, P.LeftPane.pListView, "the right filter, left restored"},
        {"left", P.LeftPane.pListView, Pane::PaneLeft, P.LeftPane.pListView, "left restored over its own list"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ClearAllFocus(P);
        // Starts from the opposite pane, so the restored value has to make a change. False leaves
        // focus alone, because the case sets it next. The std::string makes this a comparison of
        // text, not of pointers.
        P.SetActivePane(C.Active == std::string("right") ? Pane::PaneLeft : Pane::PaneRight, false);
        if (C.FocusedBefore)
            C.FocusedBefore->bHasFocus = true;
        P.ApplyState({{"active_pane", C.Active}}, nullptr);
        // The second frame shows that the outcome holds and that the old focus does not win the
        // pane back a frame later.
        for (int Frame = 0; Frame < 2; ++Frame)
            P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        EXPECT_EQ(P.ActivePane, C.Expected);
        EXPECT_EQ(Focused(P), (std::vector<GLChildWindow*>{C.FocusedAfter}));
        // The selection colour has to follow the active pane, with just one of the two lists using
        // it.
        EXPECT_EQ(P.Pane(C.Expected).pListView->bUseActiveSelectionColor, true);
        EXPECT_EQ(P.Pane(P.PassivePane()).pListView->bUseActiveSelectionColor, false);
    }

    // Restored into a window without focus: nothing is focused until the window has it, then
    // the restored pane's list.
    Panel->Destroy();
    // P refers to the panel destroyed here, so the rest of the test must use only Q.
    Panel.reset();
    DIVazaduvudPanel& Q = Make();
    ASSERT_TRUE(Q.LeftPane.pListView->bHasFocus);
    Host.bHasFocus = false;
    Q.ApplyState({{"active_pane", "right"}}, nullptr);
    // The left list was focused by Make, and this frame has to take that away without giving focus
    // to the right list yet.
    Q.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(Q.ActivePane, Pane::PaneRight);
    EXPECT_TRUE(Focused(Q).empty());
    Host.bHasFocus = true;
    Q.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(Q.ActivePane, Pane::PaneRight);
    EXPECT_EQ(Focused(Q), (std::vector<GLChildWindow*>{Q.RightPane.pListView}));
    // Must stop the test on failure, since back() on an empty container is undefined.
    ASSERT_FALSE(App.Focus.empty());
    EXPECT_EQ(App.Focus.back().second, Q.RightPane.pListView);
    // A press on the other pane still makes it active.
    ClearAllFocus(Q);
    Q.LeftPane.pListView->bHasFocus = true;
    // The restored pane counts only until it has been given focus. After that the focused widget
    // decides again, so the left list wins here.
    Q.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(Q.ActivePane, Pane::PaneLeft);
}

TEST_F(focus, TheApplicationHearsOfFocusThePanelGives)
{
    // A later click elsewhere unfocuses only what the application knows to be focused.
    DIVazaduvudPanel& P = Make();
    ASSERT_FALSE(App.Focus.empty());
    // Each record pairs the window's id with the widget, and the last one is the current focus as
    // the application knows it.
    EXPECT_EQ(App.Focus.back().first, Host.WindowID);
    EXPECT_EQ(App.Focus.back().second, P.LeftPane.pListView);
    P.RightPane.pFilterInput->SignalSubmitted.emit(std::string());
    EXPECT_EQ(App.Focus.back().second, P.RightPane.pListView);
}

TEST_F(focus, TabOrderPerMode)
{
    DIVazaduvudPanel& P = Make();
    using V = std::vector<GLChildWindow*>;
    struct Case
    {
        M Mode;
        bool bMultiple;
        V Order;
    };
    // Each prompt's order ends with its cancel button. For a file conflict the flag decides: two
    // buttons for a single item, eight for several, where skipping or applying a choice to all
    // makes sense.
    const Case Cases[] = {
        {M::None, false, {}},
        {M::Copy, false, {P.pPromptInput, P.pPromptConfirmButton, P.pPromptCancelButton}},
        {M::Rename, false, {P.pPromptInput, P.pPromptConfirmButton, P.pPromptCancelButton}},
        {M::DeleteConfirm, false, {P.pPromptConfirmButton, P.pPromptCancelButton}},
        {M::TransferConflict, false, {P.pPromptConfirmButton, P.pPromptSkipButton, P.pPromptCancelButton}},
        {M::TransferDirectoryConflict, false,
         {P.pConflictPrimaryButton, P.pConflictSkipButton, P.pConflictMergeAllButton, P.pConflictSkipAllButton,
          P.pConflictCancelButton}},
        {M::TransferFileConflict, false, {P.pConflictPrimaryButton, P.pConflictCancelButton}},
        {M::TransferFileConflict, true,
         {P.pConflictPrimaryButton, P.pConflictSkipButton, P.pConflictRenameButton, P.pConflictOverwriteAllButton,
          P.pConflictSkipAllButton, P.pConflictCompareButton, P.pConflictOverwriteOlderButton,
          P.pConflictCancelButton}},
        {M::TransferConflictRename, false, {P.pPromptInput, P.pPromptConfirmButton, P.pPromptCancelButton}},
    };
    for (const Case& C : Cases) {
        // The flag is added to the mode so that the two TransferFileConflict cases can be told
        // apart in a failure message.
        SCOPED_TRACE(int(C.Mode) * 10 + C.bMultiple);
        P.ActivePrompt = C.Mode;
        P.bActiveConflictMultipleItems = C.bMultiple;
        // This also rebuilds TabFocusOrder, so the loop needs no separate call for it.
        P.UpdatePromptUi();
        EXPECT_EQ(P.TabFocusOrder, C.Order);
    }

    // A running transfer with its dialog in front, no prompt: cancel, then background.
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "src");
    // The job is never run, so it counts as active until the test finishes it by hand.
    P.ActiveTransferJob = Job;
    P.bTransferDialogForeground = true;
    P.ActivePrompt = M::None;
    // Assigning the fields does not change the order; it is worked out anew by this call, which is
    // repeated after each change below.
    P.UpdateCommanderTabFocusOrder();
    EXPECT_EQ(P.TabFocusOrder, (V{P.pTransferCancelButton, P.pTransferBackgroundButton}));
    // The conflict prompts come first; a delete prompt comes after the dialog.
    P.ActivePrompt = M::DeleteConfirm;
    P.UpdateCommanderTabFocusOrder();
    // The running transfer's dialog outranks the delete prompt, so the order is the same as
    // without a prompt.
    EXPECT_EQ(P.TabFocusOrder, (V{P.pTransferCancelButton, P.pTransferBackgroundButton}));
    P.ActivePrompt = M::TransferConflict;
    P.UpdateCommanderTabFocusOrder();
    EXPECT_EQ(P.TabFocusOrder, (V{P.pPromptConfirmButton, P.pPromptSkipButton, P.pPromptCancelButton}));
    // Finished: the transfer no longer counts.
    Job->FinishSuccess("done");
    P.ActivePrompt = M::DeleteConfirm;
    P.UpdateCommanderTabFocusOrder();
    // The job is still set and its dialog flag still true, so it is the finished state that lets
    // the delete prompt have its order.
    EXPECT_EQ(P.TabFocusOrder, (V{P.pPromptConfirmButton, P.pPromptCancelButton}));
    // Drops the panel's share of the job; the local Job keeps it alive until the test returns.
    P.ActiveTransferJob.reset();
}

} // namespace
