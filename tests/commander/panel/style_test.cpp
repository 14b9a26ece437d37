// The Commander's look: text size and colour presets, pane titles, the free-space line, the
// inputs kept while edited, the prompt rows per mode, and a restyle that keeps Init's look.
#include <gtest/gtest.h>

#include "panel_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace {

using M = DIVazaduvudPromptMode;
// Adds nothing to the panel fixture and only gives these tests a suite of their own. They make a
// panel, call its setters or write its fields directly, and read the resulting look from the
// widgets without rendering a frame.
class style : public commander_test::PanelTest
{
};

TEST_F(style, TextSizeIsClampedAndSizesRows)
{
    DIVazaduvudPanel& P = Make();
    // Each entry is the requested size, then the resulting text size and row height. Text is held
    // within 8 to 220, and a row is the text plus 6 but at least 20: a request for 4 gives text 8,
    // and 8 + 6 = 14 is raised to 20.
    const std::pair<int, std::pair<int, double>> Cases[] = {
        {4, {8, 20}}, {500, {220, 226}}, {18, {18, 24}}, {14, {14, 20}}, {30, {30, 36}}};
    for (const auto& [In, Out] : Cases) {
        P.SetTextSizePx(In);
        EXPECT_EQ(P.GetTextSizePx(), Out.first) << In;
        EXPECT_EQ(P.PaneSecondaryTextPx, Out.first);
        for (DIVazaduvudListView* L : {P.LeftPane.pListView, P.RightPane.pListView}) {
            EXPECT_EQ(L->FontPx, Out.first);
            EXPECT_EQ(L->RowHeightPx, Out.second) << In;
            // The header follows the same sum with a floor of 24, so text 18 gives exactly 24 and
            // text 30 gives 36.
            EXPECT_EQ(L->HeaderHeightPx, std::max(Out.first + 6, 24));
        }
    }
}

TEST_F(style, ColourPresetsAreClamped)
{
    DIVazaduvudPanel& P = Make();
    // Presets run from 0 to 2, so 7 ends as 2 and -3 below as 0.
    P.SetTextColorPreset(7);
    EXPECT_EQ(P.GetTextColorPreset(), 2);
    // Different channels are read from a list, a button and later an input, so one preset call has
    // to reach every kind of widget checked here. The secondary colour is the main one times 0.72,
    // which makes its green 0.88 * 0.72 = 0.6336.
    EXPECT_NEAR(P.LeftPane.pListView->pTextColor->R, 0.62f, 1e-6);
    EXPECT_NEAR(P.pCopyButton->pTextColor->G, 0.88f, 1e-6);
    EXPECT_NEAR(P.LeftPane.pListView->pSecondaryTextColor->G, 0.88f * 0.72f, 1e-6);
    P.SetTextColorPreset(-3);
    EXPECT_EQ(P.GetTextColorPreset(), 0);
    EXPECT_NEAR(P.GetTextColor().R, 0.98f, 1e-6);
    P.SetTextColorPreset(1);
    EXPECT_NEAR(P.pPromptInput->pTextColor->B, 0.18f, 1e-6);
}

TEST_F(style, ActiveTitleAndDimmedPassiveTitle)
{
    DIVazaduvudPanel& P = Make();
    EXPECT_EQ(P.LeftPane.pTitleLabel->sText, "LEFT ACTIVE");
    EXPECT_EQ(P.RightPane.pTitleLabel->sText, "RIGHT");
    EXPECT_NEAR(P.LeftPane.pTitleLabel->pBackgroundColor->B, 0.82f, 1e-6);
    EXPECT_NEAR(P.RightPane.pTitleLabel->pBackgroundColor->B, 0.60f, 1e-6);
    EXPECT_NEAR(P.LeftPane.pTitleLabel->pTextColor->R, 0.98f, 1e-6);
    // The passive title keeps the text colour of the preset, scaled by 0.62: 0.98 becomes about
    // 0.61.
    EXPECT_NEAR(P.RightPane.pTitleLabel->pTextColor->R, 0.98f * 0.62f, 1e-6);
    EXPECT_NEAR(P.LeftPane.pFreeSpaceLabel->pBorderColor->G, 0.90f, 1e-6);
    EXPECT_NEAR(P.LeftPane.pListView->pBackColor->B, 0.52f, 1e-6);
    // The second argument is false, so the titles and the selection colour must follow the active
    // pane without the call asking for list focus.
    P.SetActivePane(DIVazaduvudPanel::PaneRight, false);
    EXPECT_EQ(P.LeftPane.pTitleLabel->sText, "LEFT");
    EXPECT_EQ(P.RightPane.pTitleLabel->sText, "RIGHT ACTIVE");
    EXPECT_TRUE(P.RightPane.pListView->bUseActiveSelectionColor);
    EXPECT_FALSE(P.LeftPane.pListView->bDrawKeyboardSelection);
}

TEST_F(style, FreeSpaceLine)
{
    DIVazaduvudPanel& P = Make();
    EXPECT_EQ(P.LeftPane.pFreeSpaceLabel->sText.rfind("Free: ", 0), 0u);
    EXPECT_NE(P.LeftPane.FreeSpaceText, "Free: N/A");

    // The directory is written straight into the field, past any navigation. UpdatePaneLabels has
    // to notice the change by itself, and an audio CD address has no free space to show.
    P.LeftPane.CurrentDirectory = "cdda:///dev/sr0";
    P.UpdatePaneLabels();
    EXPECT_EQ(P.LeftPane.pFreeSpaceLabel->sText, "Free: N/A");

    // A failed query shows N/A and is not retried while the directory stays.
    const std::string Gone = Dir / "gone";
    std::filesystem::create_directories(Gone);
    P.LeftPane.CurrentDirectory = Gone;
    // Removed before the update, so the query meets a path that no longer exists.
    std::filesystem::remove(Gone);
    P.UpdatePaneLabels();
    EXPECT_EQ(P.LeftPane.FreeSpaceText, "Free: N/A");
    // The directory is back and a query would now succeed, but the failed answer is kept like any
    // other until the directory field changes.
    std::filesystem::create_directories(Gone);
    P.UpdatePaneLabels();
    EXPECT_EQ(P.LeftPane.FreeSpaceText, "Free: N/A");
    P.LeftPane.CurrentDirectory = Canonical(Dir / "root");
    P.UpdatePaneLabels();
    EXPECT_NE(P.LeftPane.FreeSpaceText, "Free: N/A");
}

TEST_F(style, FreeSpaceQueriedOncePerDirectoryChange)
{
    DIVazaduvudPanel& P = Make();
    // A sentinel text survives every update while the directory stays.
    P.LeftPane.FreeSpaceText = "Free: sentinel";
    for (int i = 0; i < 3; ++i)
        P.UpdatePaneLabels();
    EXPECT_EQ(P.LeftPane.pFreeSpaceLabel->sText, "Free: sentinel");
    P.LeftPane.CurrentDirectory = Canonical(Dir / "root/alpha");
    P.UpdatePaneLabels();
    EXPECT_NE(P.LeftPane.FreeSpaceText, "Free: sentinel");
    // FreeSpaceDirectory records which directory the text belongs to. An update compares by it, so
    // it has to move along with the text.
    EXPECT_EQ(P.LeftPane.FreeSpaceDirectory, P.LeftPane.CurrentDirectory);
    // A refresh empties the cache, so the next update asks again.
    P.LeftPane.FreeSpaceText = "Free: sentinel";
    // The directory is the same as before, so only the emptied cache can bring a new text, and it
    // is there without a further UpdatePaneLabels call from the test.
    P.RefreshPane(DIVazaduvudPanel::PaneLeft);
    EXPECT_NE(P.LeftPane.FreeSpaceText, "Free: sentinel");
}

TEST_F(style, FocusedPathInputIsNotOverwritten)
{
    DIVazaduvudPanel& P = Make();
    GLTextInput* In = P.RightPane.pPathInput;
    EXPECT_EQ(In->Text, P.RightPane.CurrentDirectory);
    // While the input has focus an update must leave it alone, or half-typed paths would be lost
    // whenever the labels are refreshed.
    In->bHasFocus = true;
    In->SetText("/typing/half", false);
    P.UpdatePaneLabels();
    EXPECT_EQ(In->Text, "/typing/half");
    // Once the focus is gone the next update puts the pane's directory back, and the text that was
    // never submitted is dropped.
    In->bHasFocus = false;
    P.UpdatePaneLabels();
    EXPECT_EQ(In->Text, P.RightPane.CurrentDirectory);
}

TEST_F(style, PromptRowsPerMode)
{
    DIVazaduvudPanel& P = Make();
    // One expected look of the prompt area. The order of Visible must match the Seen array built
    // in the loop, as the two are compared position by position.
    struct Row
    {
        M Mode;
        bool bMultiple;
        // label, details, prompt row, conflict rows, input, confirm, skip, cancel, primary,
        // skip+skip all, merge all, full file menu
        std::array<bool, 12> Visible;
        double LabelPx, DetailsPx, PromptRowPx, ConflictPx;
        const char* Primary;
        bool bConfirmFocusedRed;
    };
    // The plain prompts use a 34 px label and the 44 px prompt row. The directory and file
    // conflicts trade that row for 160 px of details and two 44 px button rows, and the conflict
    // rename shows the details together with the prompt row. With several items, a file conflict
    // also gains the skip pair and the full file menu.
    const Row Table[] = {
        {M::None, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", false},
        {M::Copy, false, {1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", false},
        {M::Move, false, {1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", false},
        {M::Rename, false, {1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", false},
        {M::MakeDirectory, false, {1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", false},
        {M::DeleteConfirm, false, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", true},
        {M::TransferConflict, false, {1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0}, 34, 0, 44, 0, "Overwrite", true},
        {M::TransferDirectoryConflict, false, {1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0}, 38, 160, 0, 44, "Merge", false},
        {M::TransferFileConflict, false, {1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, 38, 160, 0, 44, "Overwrite", false},
        {M::TransferFileConflict, true, {1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}, 38, 160, 0, 44, "Overwrite", false},
        {M::TransferConflictRename, false, {1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 38, 160, 44, 0, "Overwrite", false},
    };
    for (const Row& R : Table) {
        // The last digit of the trace tells whether several items were set, and the digits before
        // it are the mode.
        SCOPED_TRACE(int(R.Mode) * 10 + R.bMultiple);
        P.ActivePrompt = R.Mode;
        P.bActiveConflictMultipleItems = R.bMultiple;
        // Focus is given in each round, so the last check of the loop shows that the update took
        // it away and not that it was never there.
        P.pPromptInput->bHasFocus = true;
        P.UpdatePromptUi();
        // Widgets that belong together share one flag joined by &&, so a true here means that the
        // whole group is visible.
        const std::array<bool, 12> Seen = {
            P.pPromptLabel->bVisible,
            P.pConflictDetailsRow->bVisible && P.pConflictSourceLabel->bVisible &&
                P.pConflictDestinationLabel->bVisible,
            P.pPromptRow->bVisible,
            P.pConflictRow1->bVisible && P.pConflictRow2->bVisible,
            P.pPromptInput->bVisible,
            P.pPromptConfirmButton->bVisible,
            P.pPromptSkipButton->bVisible,
            P.pPromptCancelButton->bVisible,
            P.pConflictPrimaryButton->bVisible && P.pConflictCancelButton->bVisible,
            P.pConflictSkipButton->bVisible && P.pConflictSkipAllButton->bVisible,
            P.pConflictMergeAllButton->bVisible,
            P.pConflictRenameButton->bVisible && P.pConflictOverwriteAllButton->bVisible &&
                P.pConflictCompareButton->bVisible && P.pConflictOverwriteOlderButton->bVisible,
        };
        EXPECT_EQ(Seen, R.Visible);
        // Partly visible groups would hide behind the && above: check singles too.
        EXPECT_EQ(P.pConflictSkipButton->bVisible, R.Visible[9]);
        EXPECT_EQ(P.pConflictRenameButton->bVisible, R.Visible[11]);
        EXPECT_FALSE(P.pHintLabel->bVisible);
        // The keys are the layout's row numbers: 5 is the label, 20 the details, 17 the prompt
        // row, 18 and 19 the two conflict rows. Renumbering the rows in the panel means changing
        // them here too.
        const auto& Fixed = P.pContentLayout->AutoLayoutFixedPx;
        EXPECT_EQ(Fixed.at(5), R.LabelPx);
        EXPECT_EQ(Fixed.at(20), R.DetailsPx);
        EXPECT_EQ(Fixed.at(17), R.PromptRowPx);
        EXPECT_EQ(Fixed.at(18), R.ConflictPx);
        EXPECT_EQ(Fixed.at(19), R.ConflictPx);
        // The confirm button's focus is checked only in the modes that show the button; the three
        // left out have it hidden.
        if (R.Mode != M::None && R.Mode != M::TransferDirectoryConflict && R.Mode != M::TransferFileConflict) {
            EXPECT_EQ(P.pPromptConfirmButton->bHasFocus, R.bConfirmFocusedRed);
        }
        // The colour is checked in every mode, so the red of a delete or transfer conflict must
        // also be undone when the next mode comes up.
        EXPECT_NEAR(P.pPromptConfirmButton->pButtonColor->R, R.bConfirmFocusedRed ? 0.50f : 0.02f, 1e-6);
        // Primary is read only for the two modes that show the conflict rows; in the other rows of
        // the table its text has no effect.
        if (R.Mode == M::TransferDirectoryConflict || R.Mode == M::TransferFileConflict) {
            EXPECT_EQ(P.pConflictPrimaryButton->sText, R.Primary);
        }
        // Position 4 is the input. A hidden input that kept the focus would go on holding it where
        // nobody can see it.
        if (!R.Visible[4]) {
            EXPECT_FALSE(P.pPromptInput->bHasFocus);
        }
    }
}

TEST_F(style, RestyleKeepsInitsTitleLook)
{
    DIVazaduvudPanel& P = Make();
    // Collects the four properties that a restyle must not touch, so that a single comparison
    // covers them all.
    auto Look = [](const GLLabel* L) {
        return std::make_tuple(int(L->Alignment), L->bHasBackground, L->bHasBorder, L->FontPx);
    };
    const auto Left = Look(P.LeftPane.pTitleLabel), Transfer = Look(P.pTransferTitleLabel);
    // The snapshot is pinned to fixed values first; comparing before with after alone would also
    // pass if Init had set the wrong look.
    EXPECT_EQ(Left, std::make_tuple(int(GLLabel::AlignCenter), true, true, 18));
    EXPECT_EQ(Transfer, std::make_tuple(int(GLLabel::AlignLeft), false, false, 18));
    P.SetTextSizePx(30);
    P.SetTextColorPreset(1);
    // The title font stays at 18 although the text size is now 30.
    EXPECT_EQ(Look(P.LeftPane.pTitleLabel), Left);
    EXPECT_EQ(Look(P.RightPane.pTitleLabel), Left);
    EXPECT_EQ(Look(P.pTransferTitleLabel), Transfer);
    // The titles still show which pane is active after the restyle.
    EXPECT_EQ(P.LeftPane.pTitleLabel->sText, "LEFT ACTIVE");
    EXPECT_NEAR(P.LeftPane.pTitleLabel->pBackgroundColor->B, 0.82f, 1e-6);
    // At text size 30 the free-space label has 24, neither the title's 18 nor the 30 of the lists.
    EXPECT_EQ(P.LeftPane.pFreeSpaceLabel->FontPx, 24);
}

TEST_F(style, StatusSignal)
{
    DIVazaduvudPanel& P = Make();
    std::vector<std::string> Seen;
    // Two listeners with different prefixes, so the final comparison shows that each was called
    // once and in the order they were connected.
    P.SignalStatusChanged.connect([&](const std::string& T) { Seen.push_back("a:" + T); });
    P.SignalStatusChanged.connect([&](const std::string& T) { Seen.push_back("b:" + T); });
    // With false the text still changes, but no listener is told.
    P.SetStatusTextInternal("quiet", false);
    EXPECT_EQ(P.StatusText, "quiet");
    EXPECT_TRUE(Seen.empty());
    P.SetStatusTextInternal("loud", true);
    EXPECT_EQ(Seen, (std::vector<std::string>{"a:loud", "b:loud"}));
}

} // namespace
