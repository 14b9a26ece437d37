// DIVazaduvudPanel's frame: construction, the widget tree of both panes and the action row,
// focus and the active pane, listing a pane's directory into its list view, opening and closing
// a prompt, and the saved state. The look, the actions and the mount bar live in the _ui,
// _actions and _input files, each over the tree built here.
//
// Sections, in order: [Tree], [Focus], [Listing], [Prompt], [Saved state]
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glpanel_layout_utils.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glprogressbar.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"

namespace divazaduvudpanel_internal {

// Clears the flag of every descendant but not of Widget itself: a caller that passes the panel
// leaves the panel's own bHasFocus as it was. A null Widget is a no-op.
void ClearFocusRecursive(GLChildWindow* Widget)
{
    if (!Widget)
        return;
    Widget->ForEachDirectChild([](GLChildWindow* Child) {
        if (Child) {
            Child->bHasFocus = false;
            ClearFocusRecursive(Child);
        }
    });
}

// Gives W the focus without taking it from anyone in this panel's tree, so callers that need a
// single focused widget run ClearFocusRecursive first. A null W is ignored, which lets callers
// pass members that may not be built.
void FocusWidget(GLChildWindow* W)
{
    if (!W)
        return;
    if (p && p->pTarvik && W->pParentGLWindow)
        p->pTarvik->FocusChildWindow(W->pParentGLWindow->WindowID, W);
    // Set here as well, because the call above is skipped when the application object, pTarvik or
    // the parent window is absent. The focus tests in this file read only this flag.
    W->bHasFocus = true;
}

} // namespace divazaduvudpanel_internal

namespace {

using divazaduvudpanel_internal::ClearFocusRecursive;
using divazaduvudpanel_internal::FocusWidget;

const GLColor CommanderBlue(0.015f, 0.075f, 0.54f, 1.0f);

// Looks through all levels below Widget, but not at Widget's own flag. Widget must not be null.
bool AnyFocused(const GLChildWindow* Widget)
{
    bool bFound = false;
    Widget->ForEachDirectChild([&](const GLChildWindow* Child) {
        // The walk over the children cannot be broken off from inside the callback, so bFound
        // keeps later siblings from being searched once a hit is known.
        if (!bFound && Child && (Child->bHasFocus || AnyFocused(Child)))
            bFound = true;
    });
    return bFound;
}

// Accepts null, so panes without widgets can be asked and the function can serve as the predicate
// for the mount buttons below.
bool Focused(const GLChildWindow* W)
{
    return W && W->bHasFocus;
}

// Names the pane's controls one by one. A focusable control added to a pane has to be added here
// too, or focus in it will not make that pane the active one through UpdateActivePaneFromFocus.
bool PaneHasFocus(const DIVazaduvudPanel::PaneState& P)
{
    if (Focused(P.pListView) || Focused(P.pPathInput) || Focused(P.pPathCopyButton) || Focused(P.pFilterInput) ||
        Focused(P.pViewModeButton) || Focused(P.pSortModeButton) || Focused(P.pTitleRow) ||
        Focused(P.pMountPrevButton) || Focused(P.pMountNextButton))
        return true;
    return std::any_of(P.MountButtons.begin(), P.MountButtons.end(), Focused);
}

} // namespace

DIVazaduvudPanel::DIVazaduvudPanel() = default;

DIVazaduvudPanel::DIVazaduvudPanel(int ChildWindowID) : GLPanel(ChildWindowID) {}

// Raises only the cancel flag of the current size-walk state, which covers a panel that goes away
// without Destroy. After a Destroy this is the fresh state made there, so setting it does no harm
// to anything running.
DIVazaduvudPanel::~DIVazaduvudPanel()
{
    DirectorySizeWorkState->bCancel = true;
}

// A finished job may still be held in ActiveTransferJob; it does not count as active.
bool DIVazaduvudPanel::HasActiveTransfer() const
{
    return ActiveTransferJob && !ActiveTransferJob->IsFinished();
}

// A range test on the enumerator values: the conflict modes must stay next to each other, with
// TransferConflict first and TransferConflictRename last. A mode placed between them counts as a
// conflict prompt, one placed outside does not.
bool DIVazaduvudPanel::IsActiveTransferConflictPrompt() const
{
    const int Mode = int(ActivePrompt);
    return Mode >= int(DIVazaduvudPromptMode::TransferConflict) &&
           Mode <= int(DIVazaduvudPromptMode::TransferConflictRename);
}

std::vector<DIVazaduvudTransferJobSnapshot> DIVazaduvudPanel::CollectActiveTransferJobSnapshots()
{
    return CollectActiveDIVazaduvudTransferJobSnapshots();
}

// Chooses the first directories as {left, right}. A root of /srv/work gives /srv/work on the left
// and /srv on the right; an empty root gives the home directory on both sides.
std::pair<std::string, std::string> DIVazaduvudPanel::StartDirectories(const std::string& CanonicalRoot)
{
    const std::string Left = CanonicalRoot.empty() ? DIVazaduvudHomeDirectoryPath() : CanonicalRoot;
    std::string Right;
    if (!CanonicalRoot.empty()) {
        const std::filesystem::path RootPath(CanonicalRoot);
        const std::filesystem::path Parent = RootPath.parent_path();
        // The parent of "/" is "/" again, and a bare relative name has an empty parent. In both
        // cases the right pane shows the root itself.
        Right = (!Parent.empty() && Parent != RootPath) ? DIVazaduvudCanonicalizePath(Parent.string())
                                                        : CanonicalRoot;
    }
    if (Right.empty())
        Right = DIVazaduvudHomeDirectoryPath();
    // Reached when the home directory is unknown as well; the right pane then repeats the left
    // one, which may itself be empty.
    if (Right.empty())
        Right = Left;
    return {Left, Right};
}

// ----
// [Tree]
// ----

bool DIVazaduvudPanel::Init()
{
    // Works in a fixed order: build the tree, check it, connect the buttons, choose the
    // directories, then list them. The later steps use widgets made by the earlier ones, so a new
    // widget belongs before the check and its signals after it.
    GLPanel::Init();
    Layout = LayoutVertical;
    bAutoLayout = true;
    GapPx = 2.0;
    PaddingPx = 0.0;
    BorderWidth = 0.0;
    bHasBackground = true;
    bHasBorder = false;
    GLThemeStyles::ApplyEditorPanelSurface(this);
    *pBackgroundColor = CommanderBlue;

    // The content column and the transfer overlay are siblings under the panel. That lets the
    // overlay span the whole panel instead of taking a place in the column.
    pContentLayout = EmplaceChild<GLPanel>(14, 17014);
    pTransferOverlay = EmplaceChild<DIVazaduvudTransferOverlay>(11, 17011);
    GLPanelLayout::ConfigureRootColumn(pContentLayout, 2.0, 0.0);
    pContentLayout->bHasBorder = false;
    pContentLayout->BorderWidth = 0.0;
    *pContentLayout->pBackgroundColor = CommanderBlue;

    // The first number given to a child is its key in the parent, and the layout calls name the
    // child by that key. Changing a key means changing both calls, or the size goes to no child or
    // to the wrong one.
    GLPanel* C = pContentLayout;
    pPaneRow = GLPanelLayout::EmplaceRow(C, 15, 17015, 12.0, 0.0);
    // The pane row is the only weighted child, so it gets the height the fixed ones leave. As set
    // here those take 48 + 34 + 44 + 34 + 34 = 194 px, gaps not counted.
    C->SetChildLayoutWeight(15, 1.0);
    pActionRow = GLPanelLayout::EmplaceRow(C, 16, 17016, 8.0, 0.0);
    C->SetChildLayoutFixedPx(16, 48.0);
    pPromptLabel = C->EmplaceChild<GLLabel>(5, 17005);
    C->SetChildLayoutFixedPx(5, 34.0);
    pConflictDetailsRow = GLPanelLayout::EmplaceRow(C, 20, 17020, 8.0, 0.0);
    // Zero height: the conflict rows take no room from the panes until a height is set for them.
    C->SetChildLayoutFixedPx(20, 0.0);
    pPromptRow = GLPanelLayout::EmplaceRow(C, 17, 17017, 8.0, 0.0);
    C->SetChildLayoutFixedPx(17, 44.0);
    pConflictRow1 = GLPanelLayout::EmplaceRow(C, 18, 17018, 6.0, 0.0);
    C->SetChildLayoutFixedPx(18, 0.0);
    pConflictRow2 = GLPanelLayout::EmplaceRow(C, 19, 17019, 6.0, 0.0);
    C->SetChildLayoutFixedPx(19, 0.0);
    pHintLabel = C->EmplaceChild<GLLabel>(10, 17010);
    C->SetChildLayoutFixedPx(10, 34.0);
    pTransferRestoreButton = C->EmplaceChild<GLButton>(12, 17012);
    C->SetChildLayoutFixedPx(12, 34.0);

    // Gives the child with this key an equal share of its row and hands the widget back, so
    // creation, weight and assignment fit one expression. The child already exists when the weight
    // is set, because the argument is evaluated before the body runs.
    auto AddWeighted = [](GLPanel* Row, int Key, auto* Widget) {
        Row->SetChildLayoutWeight(Key, 1.0);
        return Widget;
    };
    pConflictSourceLabel = AddWeighted(pConflictDetailsRow, 1, pConflictDetailsRow->EmplaceChild<GLLabel>(1, 17051));
    pConflictDestinationLabel =
        AddWeighted(pConflictDetailsRow, 2, pConflictDetailsRow->EmplaceChild<GLLabel>(2, 17052));
    // The position in this array fixes both key and child ID: Rename gets 1 and 17001, Delete gets
    // 6 and 17006. Reordering the entries renumbers the buttons.
    GLButton** ActionButtons[] = {&pRenameButton, &pEditButton, &pCopyButton,
                                  &pMoveButton,   &pMkdirButton, &pDeleteButton};
    for (int i = 0; i < 6; ++i)
        *ActionButtons[i] = AddWeighted(pActionRow, i + 1, pActionRow->EmplaceChild<GLButton>(i + 1, 17001 + i));
    pPromptInput = AddWeighted(pPromptRow, 6, pPromptRow->EmplaceChild<GLTextInput>(6, 17006));
    pPromptPasswordInput = AddWeighted(pPromptRow, 10, pPromptRow->EmplaceChild<GLTextInput>(10, 17060));
    // A location is longer than a password: two thirds of the row.
    pPromptRow->SetChildLayoutWeight(10, 0.5);
    // Confirm, Skip and Cancel take 142 + 112 + 106 = 360 px. In a row of 1000 px with everything
    // shown, 640 px less the gaps remain for the two inputs, about 427 for the text and 213 for
    // the password.
    pPromptConfirmButton = pPromptRow->EmplaceChild<GLButton>(7, 17007);
    pPromptRow->SetChildLayoutFixedPx(7, 142.0);
    pPromptSkipButton = pPromptRow->EmplaceChild<GLButton>(9, 17009);
    pPromptRow->SetChildLayoutFixedPx(9, 112.0);
    pPromptCancelButton = pPromptRow->EmplaceChild<GLButton>(8, 17008);
    pPromptRow->SetChildLayoutFixedPx(8, 106.0);
    // Numbered like the action row, here from 17041 to 17045. The second row goes on from 17046,
    // so a sixth button in this row would take an ID already used there.
    GLButton** Row1[] = {&pConflictPrimaryButton, &pConflictSkipButton, &pConflictRenameButton,
                         &pConflictOverwriteAllButton, &pConflictMergeAllButton};
    for (int i = 0; i < 5; ++i)
        *Row1[i] = AddWeighted(pConflictRow1, i + 1, pConflictRow1->EmplaceChild<GLButton>(i + 1, 17041 + i));
    GLButton** Row2[] = {&pConflictSkipAllButton, &pConflictCompareButton, &pConflictOverwriteOlderButton,
                         &pConflictCancelButton};
    for (int i = 0; i < 4; ++i)
        *Row2[i] = AddWeighted(pConflictRow2, i + 1, pConflictRow2->EmplaceChild<GLButton>(i + 1, 17046 + i));

    // The panes have to be built before the completeness check below, which also looks at their
    // widgets.
    InitializePaneWidgets(LeftPane, pPaneRow, 100, 17100);
    InitializePaneWidgets(RightPane, pPaneRow, 200, 17200);

    // Transfer overlay and its dialog.
    pTransferOverlay->SX1 = 0.0, pTransferOverlay->SY1 = 0.0, pTransferOverlay->SX2 = 1.0, pTransferOverlay->SY2 = 1.0;
    *pTransferOverlay->pBackgroundColor = GLColor(0.02f, 0.03f, 0.05f, 0.68f);
    pTransferOverlay->bHasBackground = true;
    pTransferOverlay->bHasBorder = false;
    pTransferOverlay->bClipChildren = false;
    pTransferDialog = pTransferOverlay->EmplaceChild<GLPanel>(0, 17020);
    // Fractions of the overlay, which itself spans the panel: 72% of the width and 64% of the
    // height. On a panel of 1600 by 1000 px the dialog is 1152 by 640.
    pTransferDialog->SX1 = 0.14, pTransferDialog->SX2 = 0.86, pTransferDialog->SY1 = 0.16, pTransferDialog->SY2 = 0.80;
    // Opaque: the panes' text would show through it between the lines.
    *pTransferDialog->pBackgroundColor = GLColor(0.08f, 0.11f, 0.17f, 1.0f);
    pTransferDialog->bHasBorder = true;
    pTransferDialog->BorderWidth = 4.0;
    *pTransferDialog->pBorderColor = GLColor(0.86f, 0.74f, 0.28f, 1.0f);
    pTransferDialog->bClipChildren = false;
    pTransferDialog->bAutoLayout = false;
    pTransferDialog->Layout = LayoutVertical;
    pTransferDialog->PaddingPx = 18.0;
    pTransferDialog->GapPx = 10.0;
    GLPanel* D = pTransferDialog;
    pTransferTitleLabel = D->EmplaceChild<GLLabel>(0, 17021);
    pTransferStageLabel = D->EmplaceChild<GLLabel>(1, 17022);
    pTransferPathLabel = D->EmplaceChild<GLLabel>(2, 17023);
    pTransferOverallProgressBar = D->EmplaceChild<GLProgressBar>(3, 17024);
    pTransferFileProgressBar = D->EmplaceChild<GLProgressBar>(4, 17025);
    pTransferOverallStatsLabel = D->EmplaceChild<GLLabel>(5, 17026);
    pTransferIoStatsLabel = D->EmplaceChild<GLLabel>(6, 17027);
    pTransferHintLabel = D->EmplaceChild<GLLabel>(7, 17028);
    GLPanel* ButtonRow = GLPanelLayout::EmplaceRow(D, 10, 17031, 12.0, 0.0);
    pTransferBackgroundButton = AddWeighted(ButtonRow, 8, ButtonRow->EmplaceChild<GLButton>(8, 17030));
    pTransferCancelButton = AddWeighted(ButtonRow, 9, ButtonRow->EmplaceChild<GLButton>(9, 17029));
    // The index is the child's key, 0 to 7 in the order the labels and bars were created above.
    // The path label has the tallest line, 50 px. The button row has key 10 and gets its height
    // separately.
    const double DialogHeights[] = {38, 30, 50, 18, 18, 28, 28, 28};
    for (int k = 0; k < 8; ++k)
        D->SetChildLayoutFixedPx(k, DialogHeights[k]);
    D->SetChildLayoutFixedPx(10, 40.0);

    // When a widget checked here is absent, Init ends with false before the panel's own buttons
    // are connected and before any directory is read.
    const bool bComplete =
        pRenameButton && pEditButton && pCopyButton && pMoveButton && pMkdirButton && pDeleteButton && pPromptLabel &&
        pPromptInput && pPromptConfirmButton && pPromptSkipButton && pPromptCancelButton && pConflictDetailsRow &&
        pConflictSourceLabel && pConflictDestinationLabel && pConflictRow1 && pConflictRow2 &&
        pConflictPrimaryButton && pConflictSkipButton && pConflictCancelButton && pConflictMergeAllButton &&
        pConflictSkipAllButton && pConflictRenameButton && pConflictOverwriteAllButton && pConflictCompareButton &&
        pConflictOverwriteOlderButton && pHintLabel && pTransferOverlay && pTransferDialog && pTransferTitleLabel &&
        pTransferStageLabel && pTransferPathLabel && pTransferOverallProgressBar && pTransferFileProgressBar &&
        pTransferOverallStatsLabel && pTransferIoStatsLabel && pTransferHintLabel && pTransferCancelButton &&
        pTransferBackgroundButton && pTransferRestoreButton;
    // The same test for one pane, limited to the controls named here; the mount buttons and the
    // labels are not part of it.
    auto PaneComplete = [](const PaneState& P) {
        return P.pTitleRow && P.pViewModeButton && P.pPathInput && P.pFilterInput && P.pListView &&
               P.pSortModeButton;
    };
    if (!bComplete || !PaneComplete(LeftPane) || !PaneComplete(RightPane))
        return false;

    // Texts and connections.
    struct ButtonSetup
    {
        GLButton* Button;
        const char* Text;
        bool bDestructive;
        std::function<void()> OnClick;
    };
    using Action = DIVazaduvudTransferConflictAction;
    // One line per button with its caption, its style and its click handler; the loop below
    // applies them. The handlers capture this, so they act on the panel's state at the time of the
    // click.
    const ButtonSetup Buttons[] = {
        {pRenameButton, "F2 Rename", false, [this] { BeginRenamePrompt(); }},
        {pEditButton, "F4 VURire", false, [this] { EditSelectedEntry(); }},
        {pCopyButton, "F5 Copy", false, [this] { BeginCopyPrompt(); }},
        {pMoveButton, "F6 Move", false, [this] { BeginMovePrompt(); }},
        {pMkdirButton, "F7 Mkdir", false, [this] { BeginMakeDirectoryPrompt(); }},
        {pDeleteButton, "F8 Delete", true, [this] { BeginDeletePrompt(true); }},
        {pPromptConfirmButton, "Confirm", false, [this] { ConfirmPrompt(); }},
        {pPromptSkipButton, "Skip All", false, [this] { HandlePromptSkip(); }},
        {pPromptCancelButton, "Cancel", false, [this] { HandlePromptCancel(); }},
        {pConflictPrimaryButton, "Overwrite", false,
         [this] {
             // The kind of conflict is read when the button is pressed, not when it is connected.
             // One button therefore merges for a directory conflict and overwrites for any other
             // kind.
             HandleConflictButton(ActiveTransferConflict.Kind == DIVazaduvudTransferConflictKind::Directory
                                      ? Action::Merge
                                      : Action::Overwrite);
         }},
        {pConflictSkipButton, "Skip", false, [this] { HandleConflictButton(Action::Skip); }},
        {pConflictCancelButton, "Cancel", false, [this] { HandleConflictButton(Action::Cancel); }},
        {pConflictMergeAllButton, "Merge All", false, [this] { HandleConflictButton(Action::MergeAll); }},
        {pConflictSkipAllButton, "Skip All", false, [this] { HandleConflictButton(Action::SkipAll); }},
        {pConflictRenameButton, "Rename", false, [this] { HandleConflictButton(Action::Rename); }},
        {pConflictOverwriteAllButton, "Overwrite All", false, [this] { HandleConflictButton(Action::OverwriteAll); }},
        {pConflictCompareButton, "Compare By Content", false,
         [this] { HandleConflictButton(Action::CompareByContent); }},
        {pConflictOverwriteOlderButton, "Overwrite All Older", false,
         [this] { HandleConflictButton(Action::OverwriteAllOlder); }},
        {pTransferRestoreButton, "Restore Transfer", false, [this] { RestoreTransferToForeground(); }},
        {pTransferBackgroundButton, "Run in Background", false, [this] { MoveTransferToBackground(); }},
        {pTransferCancelButton, "Cancel", true, [this] { RequestActiveTransferCancel(); }},
    };
    // The font size follows StyleButton so that 18 px holds whatever size the style may have set.
    for (const ButtonSetup& B : Buttons) {
        B.Button->sText = B.Text;
        StyleButton(B.Button, B.bDestructive);
        B.Button->FontPx = 18;
        B.Button->SignalButtonClick.connect(B.OnClick);
    }
    pPromptInput->Placeholder = "Target path...";
    StyleTextInput(pPromptInput);
    // Submitting the text takes the same path as the Confirm button, so both end in ConfirmPrompt.
    pPromptInput->SignalSubmitted.connect([this](const std::string&) { ConfirmPrompt(); });

    StyleLabel(pPromptLabel, false, false);
    pPromptLabel->FontPx = 18;
    // The question's bar is a fixed 34 or 38 px: text grown with the bar would hang below it,
    // under the prompt row.
    pPromptLabel->bScaleFontWithControl = false;
    pPromptLabel->bWrapText = true;
    pPromptLabel->VerticalAlignment = GLLabel::VerticalAlignTop;
    pPromptLabel->MaxVisibleLines = 8;
    for (GLLabel* L : {pConflictSourceLabel, pConflictDestinationLabel}) {
        StyleLabel(L, false, false);
        L->FontPx = 20;
        // One line per item, each fitted to the label (FitConflictDetails); a line the fit
        // has not reached yet ends in "...".
        L->bScaleFontWithControl = false;
        L->bWrapText = false;
        L->bElideLines = true;
        L->bHasBackground = true;
        L->bHasBorder = true;
        L->VerticalAlignment = GLLabel::VerticalAlignTop;
        L->MaxVisibleLines = 0;
        L->PaddingPx = 12.0;
        *L->pBackgroundColor = GLColor(0.025f, 0.105f, 0.42f, 1.0f);
        *L->pBorderColor = GLColor(0.28f, 0.48f, 0.82f, 1.0f);
    }
    StyleLabel(pHintLabel, false, false);
    // The hint starts empty and hidden, though its 34 px are already set in the column.
    pHintLabel->sText.clear();
    pHintLabel->Alignment = GLLabel::AlignCenter;
    pHintLabel->FontPx = 18;
    pHintLabel->bVisible = false;
    StyleLabel(pTransferTitleLabel, false, true);
    for (GLLabel* L : {pTransferStageLabel, pTransferPathLabel, pTransferOverallStatsLabel, pTransferIoStatsLabel,
                       pTransferHintLabel})
        StyleLabel(L, false, false);
    // Runs after StyleLabel, so that no background, border or size from the style remains: the
    // lines stand directly on the dialog's own surface.
    for (GLLabel* L : {pTransferTitleLabel, pTransferStageLabel, pTransferPathLabel, pTransferOverallStatsLabel,
                       pTransferIoStatsLabel, pTransferHintLabel}) {
        L->bHasBackground = false;
        L->bHasBorder = false;
        L->FontPx = 18;
    }
    pTransferTitleLabel->Alignment = GLLabel::AlignLeft;
    StyleProgressBar(pTransferOverallProgressBar, false);
    StyleProgressBar(pTransferFileProgressBar, true);

    // The root is made canonical first because StartDirectories compares it with its parent and
    // takes it over unchanged as the left directory.
    const std::string Root = DIVazaduvudCanonicalizePath(AppPaths::ProjectRoot());
    const auto [Left, Right] = StartDirectories(Root);
    LeftPane.CurrentDirectory = Left;
    RightPane.CurrentDirectory = Right;

    // Both calls bring the new widgets in line with the current state, no prompt and no transfer
    // dialog, before the first listing.
    UpdatePromptUi();
    UpdateTransferDialogVisibility(false);
    // While the startup loading screen is up, Init only leaves a note that the panes still have to
    // be listed and returns without reading a directory. Otherwise both panes are listed here.
    if (p && p->bStartupLoadingVisible)
        bInitialPaneRefreshPending = true;
    else
        RefreshAllPanes();
    // Comes last because it needs both list views. No prompt is open at this point, so the left
    // list also gets the focus.
    SetActivePane(PaneLeft, true);
    return true;
}

void DIVazaduvudPanel::InitializePaneWidgets(PaneState& TargetPane, GLPanel* pParentRow, int BaseKey,
                                             int BaseChildID)
{
    const int K = BaseKey, I = BaseChildID;
    // The side is told by address, so TargetPane has to be the member itself. A copy of LeftPane
    // would be taken for the right pane.
    const PaneID ID = &TargetPane == &LeftPane ? PaneLeft : PaneRight;
    PaneState& P = TargetPane;

    P.pContainer = pParentRow->EmplaceChild<GLPanel>(K, I + 40);
    pParentRow->SetChildLayoutWeight(K, 1.0);
    GLPanelLayout::ConfigureLinearPanel(P.pContainer, LayoutVertical, 6.0, 0.0);
    GLPanel* C = P.pContainer;
    // Sizes are set by key ahead of the children that carry those keys. The fixed rows take 34 +
    // 40 + 40 + 40 + 42 + 38 = 234 px, and the list row, the only weighted one, gets the rest: in
    // a pane 800 px high that is 566 px less the gaps.
    const std::pair<int, double> Fixed[] = {{K + 1, 34}, {K + 6, 40}, {K + 7, 40}, {K + 8, 40}, {K + 9, 42}, {K + 15, 38}};
    for (const auto& [Key, Px] : Fixed)
        C->SetChildLayoutFixedPx(Key, Px);
    C->SetChildLayoutWeight(K + 3, 1.0);

    P.pTitleRow = GLPanelLayout::EmplaceRow(C, K + 1, I, 8.0, 0.0);
    P.pTitleLabel = P.pTitleRow->EmplaceChild<GLLabel>(K + 10, I + 1);
    P.pTitleRow->SetChildLayoutWeight(K + 10, 1.0);
    P.pViewModeButton = P.pTitleRow->EmplaceChild<GLMultiToggleButton>(K + 11, I + 2);
    // Room for "Thumbnails" at the theme's text size beside the two swatches.
    P.pTitleRow->SetChildLayoutFixedPx(K + 11, 208.0);

    P.pPathRow = GLPanelLayout::EmplaceRow(C, K + 6, I + 4, 6.0, 0.0);
    P.pPathInput = P.pPathRow->EmplaceChild<GLTextInput>(K + 12, I + 44);
    P.pPathRow->SetChildLayoutWeight(K + 12, 1.0);
    P.pPathCopyButton = P.pPathRow->EmplaceChild<GLButton>(K + 13, I + 45);
    P.pPathRow->SetChildLayoutFixedPx(K + 13, 44.0);

    P.pFilterInput = C->EmplaceChild<GLTextInput>(K + 7, I + 5);

    P.pMountRow = GLPanelLayout::EmplaceRow(C, K + 9, I + 42, 4.0, 0.0);
    P.pMountPrevButton = P.pMountRow->EmplaceChild<GLButton>(K + 18, I + 98);
    P.pMountRow->SetChildLayoutFixedPx(K + 18, 34.0);
    // Emptied first, so that building the pane again does not leave pointers to earlier buttons.
    // The index in this vector is the slot number the click handlers below use.
    P.MountButtons.clear();
    // The number of slots is fixed. When there are more shortcuts than slots, MountShortcutOffset
    // decides which one the first slot stands for.
    for (int n = 0; n < int(MountSlotCount); ++n) {
        P.MountButtons.push_back(P.pMountRow->EmplaceChild<GLButton>(K + 20 + n, I + 100 + n));
        P.pMountRow->SetChildLayoutWeight(K + 20 + n, 1.0);
    }
    // Created after the slots but with key K + 19, below theirs; its fixed width is tied to the
    // key, not to the place in the row.
    P.pMountNextButton = P.pMountRow->EmplaceChild<GLButton>(K + 19, I + 99);
    P.pMountRow->SetChildLayoutFixedPx(K + 19, 34.0);

    P.pListRow = GLPanelLayout::EmplaceRow(C, K + 3, I + 41, 8.0, 0.0);
    P.pListView = P.pListRow->EmplaceChild<DIVazaduvudListView>(K + 4, I + 2);
    P.pListRow->SetChildLayoutWeight(K + 4, 1.0);
    P.pScrollBar = P.pListRow->EmplaceChild<GLScrollBarV>(K + 5, I + 3);
    P.pListRow->SetChildLayoutFixedPx(K + 5, 24.0);

    P.pSortModeButton = C->EmplaceChild<GLMultiToggleButton>(K + 8, I + 6);
    P.pFreeSpaceLabel = C->EmplaceChild<GLLabel>(K + 15, I + 46);

    // Styles and texts.
    StyleLabel(P.pTitleLabel, false, false);
    P.pTitleLabel->bHasBackground = true;
    P.pTitleLabel->bHasBorder = true;
    P.pTitleLabel->Alignment = GLLabel::AlignCenter;
    P.pTitleLabel->FontPx = 18;
    StyleLabel(P.pFreeSpaceLabel, true, false);
    P.pFreeSpaceLabel->Alignment = GLLabel::AlignLeft;
    P.pFreeSpaceLabel->FontPx = 24;
    // 24 px fits its 38 px bar; grown with the bar it would double and be cut at the bottom.
    P.pFreeSpaceLabel->bScaleFontWithControl = false;
    P.pFreeSpaceLabel->PaddingPx = 6.0;
    // Index 0 is the details view and index 1 the thumbnails; the handler below treats every index
    // above 0 as thumbnails.
    P.pViewModeButton->SetOptions(std::vector<GLMultiToggleButton::Option>{
        {"Details", GLColor(0.52f, 0.68f, 0.96f, 1.0f)}, {"Thumbs", GLColor(0.26f, 0.74f, 0.46f, 1.0f)}});
    // The order has to match the values of DIVazaduvudSortMode, since the handler casts the index
    // straight to that type. Swapping two options here would make each caption sort by the other's
    // rule.
    P.pSortModeButton->SetOptions(std::vector<GLMultiToggleButton::Option>{
        {"Name Asc", GLColor(0.82f, 0.76f, 0.26f, 1.0f)},
        {"Name Desc", GLColor(0.70f, 0.66f, 0.24f, 1.0f)},
        {"Ext Asc", GLColor(0.48f, 0.72f, 0.92f, 1.0f)},
        {"Ext Desc", GLColor(0.34f, 0.60f, 0.84f, 1.0f)},
        {"Size Asc", GLColor(0.42f, 0.73f, 0.96f, 1.0f)},
        {"Size Desc", GLColor(0.26f, 0.62f, 0.94f, 1.0f)},
        {"Date Asc", GLColor(0.38f, 0.82f, 0.56f, 1.0f)},
        {"Date Desc", GLColor(0.26f, 0.72f, 0.46f, 1.0f)}});
    for (GLMultiToggleButton* T : {P.pViewModeButton, P.pSortModeButton}) {
        T->FontPx = 18;
        T->BorderWidth = 3.0;
        T->TextPaddingPx = 8.0;
        T->IndicatorGapPx = 4.0;
        T->IndicatorPaddingPx = 5.0;
    }
    // Swatches no larger than they need be, leaving the caption after them room at the
    // theme's text size.
    P.pViewModeButton->IndicatorMaxHeightRatio = 0.67;
    P.pSortModeButton->IndicatorMaxHeightRatio = 0.55;
    StyleTextInput(P.pPathInput);
    P.pPathInput->Placeholder = "Path...";
    P.pPathInput->FontPx = 18;
    StyleButton(P.pPathCopyButton, false);
    // The arrow points to the pane that receives the directory: the left pane copies to the right
    // and the other way round.
    P.pPathCopyButton->sText = ID == PaneLeft ? ">" : "<";
    P.pPathCopyButton->FontPx = 18;
    P.pPathCopyButton->TextPaddingPx = 4.0;
    StyleTextInput(P.pFilterInput);
    P.pFilterInput->Placeholder = "Filter names, paths, or patterns like *.cpp";
    P.pFilterInput->FontPx = 18;
    // The slots stay blank until the mount shortcuts fill them.
    for (GLButton* B : P.MountButtons) {
        StyleMountButton(B, false);
        B->sText.clear();
    }
    StyleMountButton(P.pMountPrevButton, false);
    StyleMountButton(P.pMountNextButton, false);
    P.pMountPrevButton->sText = "<";
    P.pMountNextButton->sText = ">";
    P.pMountPrevButton->FontPx = 18;
    P.pMountNextButton->FontPx = 18;
    StyleListView(P.pListView);
    // Uses whatever ActivePane holds while the tree is being built. Init calls SetActivePane
    // afterwards, which sets both flags again for both lists.
    P.pListView->bUseActiveSelectionColor = ID == ActivePane;
    P.pListView->bDrawKeyboardSelection = ID == ActivePane;
    P.pListView->bShiftSelectionToggleMode = true;
    P.pListView->bShiftSelectionToggleCurrentBeforeMove = true;
    P.pListView->bPreserveMarksOnCursorMove = true;
    // Sizes and dates shown whole; the name gives way.
    P.pListView->bFitColumnsToContent = true;
    // Needs the list and the scroll bar, so it stands after both have been created.
    P.pListView->AttachScrollBar(P.pScrollBar);

    // Connections.
    DIVazaduvudListView* List = P.pListView;
    // The handlers keep the PaneID and find the pane again when they run, so they work on its
    // state at that moment.
    List->SignalHeaderClicked.connect([this, ID](int Column) { HandleListHeaderClicked(ID, Column); });
    List->SignalRowContextRequested.connect(
        [this, ID](int Row, int Column, double X, double Y) { OpenRowContextMenu(ID, Row, Column, X, Y); });
    // The pane becomes active but its list does not take the focus, so the button can be operated
    // several times in a row. The clamp keeps the index within the eight sort modes, so -1 becomes
    // 0.
    P.pSortModeButton->SignalSelectionChanged.connect([this, ID](int Index) {
        SetActivePane(ID, false);
        ApplySortModeToPane(ID, DIVazaduvudSortMode(std::clamp(Index, 0, 7)));
    });
    P.pViewModeButton->SignalSelectionChanged.connect([this, ID](int Index) {
        SetActivePane(ID, false);
        ApplyViewMode(ID, Index > 0 ? DIVazaduvudListView::ViewThumbnails : DIVazaduvudListView::ViewDetails);
    });
    // The offset is read at the click, not here, so the buttons follow the scrolling: with an
    // offset of 3, slot 2 opens shortcut 5.
    for (size_t n = 0; n < P.MountButtons.size(); ++n)
        P.MountButtons[n]->SignalButtonClick.connect(
            [this, ID, n] { ActivateMountShortcut(ID, n + Pane(ID).MountShortcutOffset); });
    P.pMountPrevButton->SignalButtonClick.connect([this, ID] { ScrollMountShortcuts(ID, -1); });
    P.pMountNextButton->SignalButtonClick.connect([this, ID] { ScrollMountShortcuts(ID, +1); });
    P.pPathInput->SignalSubmitted.connect([this, ID](const std::string&) { ApplyPathInput(ID); });
    P.pPathCopyButton->SignalButtonClick.connect([this, ID] { CopyCurrentDirectoryToOtherPane(ID); });
    // Filters on each change of the text and leaves the focus in the input, so typing can go on.
    P.pFilterInput->SignalTextChanged.connect([this, ID](const std::string& Text) { ApplyFilterInput(ID, Text); });
    // Submitting applies the text once more before the focus moves, so the list that receives the
    // focus already shows the filtered rows.
    P.pFilterInput->SignalSubmitted.connect([this, ID](const std::string& Text) {
        ApplyFilterInput(ID, Text);
        SetActivePane(ID, true);
    });
    // RebuildPaneTable sets the selection too and raises bSyncingUi around it. Without this test,
    // refilling the passive pane could make it the active one.
    List->SignalSelectionChanged.connect([this, ID](int) {
        if (bSyncingUi)
            return;
        SetActivePane(ID, false);
        SyncSelectionFromTable(ID);
    });
    List->SignalItemActivated.connect([this, ID](int) { ActivateSelectedEntry(ID); });
    List->SignalItemNavigateUp.connect([this, ID](int) { NavigateUp(ID); });
}

void DIVazaduvudPanel::Destroy()
{
    // The worker is shut down first, while the job and the widgets that belong to the transfer are
    // still in place.
    ShutdownTransferWorker();
    // Size walks still running stop early, and their completions find no panel to write to.
    DirectorySizeWorkState->bCancel = true;
    // The old state keeps its raised flag for whoever still shares it, and the panel gets a new
    // one. Lowering the flag on the old state instead would let running walks carry on.
    DirectorySizeWorkState = std::make_shared<DirectorySizeWork>();
    Lifetime.Reset();
    PendingDirectorySizePaths.clear();
    CloseRowContextMenu();
    pHeaderLabel = nullptr;
    // The pointers are only set to null, not deleted: the widgets were made by EmplaceChild and
    // belong to the tree. A pointer member added to Init needs its entry in one of these lists.
    for (GLPanel** W : {&pContentLayout, &pPaneRow, &pActionRow, &pPromptRow, &pConflictDetailsRow, &pConflictRow1,
                        &pConflictRow2, &pTransferOverlay, &pTransferDialog})
        *W = nullptr;
    for (GLButton** W :
         {&pRenameButton, &pEditButton, &pCopyButton, &pMoveButton, &pMkdirButton, &pDeleteButton,
          &pPromptConfirmButton, &pPromptSkipButton, &pPromptCancelButton, &pConflictPrimaryButton,
          &pConflictSkipButton, &pConflictCancelButton, &pConflictMergeAllButton, &pConflictSkipAllButton,
          &pConflictRenameButton, &pConflictOverwriteAllButton, &pConflictCompareButton,
          &pConflictOverwriteOlderButton, &pTransferCancelButton, &pTransferBackgroundButton,
          &pTransferRestoreButton})
        *W = nullptr;
    for (GLLabel** W : {&pPromptLabel, &pConflictSourceLabel, &pConflictDestinationLabel, &pHintLabel,
                        &pTransferTitleLabel, &pTransferStageLabel, &pTransferPathLabel, &pTransferOverallStatsLabel,
                        &pTransferIoStatsLabel, &pTransferHintLabel})
        *W = nullptr;
    pPromptInput = pPromptPasswordInput = nullptr;
    // A connect still running ends on its worker; its result is dropped with the panel.
    ConnectAttempt.reset();
    PendingHostKeyRequest.reset();
    pTransferOverallProgressBar = pTransferFileProgressBar = nullptr;
    // Replaces the whole pane state: the widget pointers go, and with them the directory, filter,
    // selection and marks. State to be saved has to be taken with SerializeState before this
    // point.
    LeftPane = PaneState();
    RightPane = PaneState();
    ActiveTransferJob.reset();
    StatusText.clear();
    // A delete still waiting for its effect is dropped: its panes are gone.
    DeleteLightningEffect = PendingDeleteLightningEffect();
    // The base class comes last, when the members above no longer point into the tree it takes
    // down.
    GLPanel::Destroy();
}

// ----
// [Focus]
// ----

bool DIVazaduvudPanel::HasCommanderFocus() const
{
    // The window must exist, be visible and active and not be iconified. A flag left set in a
    // window that is in the background therefore does not count.
    const GLWindow* Host = pParentGLWindow;
    if (!Host || !Host->bVisible || !Host->bActive || Host->bIconified)
        return false;
    // Focus on the window or on the panel itself is enough, even when no child has it. This is the
    // case in which EnsureFocusTarget picks a child.
    if (bHasFocus || Host->bHasFocus)
        return true;
    return HasChildFocus();
}

bool DIVazaduvudPanel::HasChildFocus() const
{
    // The panel's own flag is not looked at, so true means that some widget inside has the focus.
    return AnyFocused(this);
}

void DIVazaduvudPanel::SetActivePane(PaneID ID, bool bFocusTable)
{
    // Changes the active side and the look of both lists; bFocusTable also asks for the keyboard
    // focus. The lists may still be null, in which case only the side is recorded for them.
    ActivePane = ID;
    if (LeftPane.pListView) {
        LeftPane.pListView->bUseActiveSelectionColor = ID == PaneLeft;
        LeftPane.pListView->bDrawKeyboardSelection = ID == PaneLeft;
    }
    if (RightPane.pListView) {
        RightPane.pListView->bUseActiveSelectionColor = ID == PaneRight;
        RightPane.pListView->bDrawKeyboardSelection = ID == PaneRight;
    }
    UpdatePaneLabels();
    // While a prompt is open the wish for focus is ignored, so the keys stay with the prompt.
    // ClosePrompt sets the mode to None before it calls this, which is what lets the list take the
    // focus again.
    if (bFocusTable && ActivePrompt == DIVazaduvudPromptMode::None) {
        ClearFocusRecursive(this);
        FocusWidget(Pane(ID).pListView);
    }
}

void DIVazaduvudPanel::UpdateActivePaneFromFocus()
{
    // A focus flag in the passive pane is enough to switch sides, whatever the active pane holds.
    // The focus itself is left where it is, hence false. With flags set in both panes, repeated
    // calls would switch back and forth.
    if (PaneHasFocus(LeftPane) && ActivePane == PaneRight)
        SetActivePane(PaneLeft, false);
    else if (PaneHasFocus(RightPane) && ActivePane == PaneLeft)
        SetActivePane(PaneRight, false);
}

void DIVazaduvudPanel::UpdateCommanderTabFocusOrder()
{
    using M = DIVazaduvudPromptMode;
    // The conflict prompts are tested before the running transfer, because they come up while a
    // job is still active; tested later, Tab would go round the buttons of the transfer dialog
    // instead. Delete and connect prompts need their own lists and so stand before the general
    // case.
    std::vector<GLChildWindow*> Order;
    if (ActivePrompt == M::TransferConflict) {
        Order = {pPromptConfirmButton, pPromptSkipButton, pPromptCancelButton};
    } else if (ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict) {
        // Which of these buttons are shown depends on the conflict, so only the visible ones are
        // taken, in this order and with Cancel last.
        for (GLButton* B : {pConflictPrimaryButton, pConflictSkipButton, pConflictRenameButton,
                            pConflictOverwriteAllButton, pConflictMergeAllButton, pConflictSkipAllButton,
                            pConflictCompareButton, pConflictOverwriteOlderButton, pConflictCancelButton})
            if (B && B->bVisible)
                Order.push_back(B);
    } else if (ActivePrompt == M::TransferConflictRename) {
        Order = {pPromptInput, pPromptConfirmButton, pPromptCancelButton};
    } else if (HasActiveTransfer() && bTransferDialogForeground) {
        Order = {pTransferCancelButton, pTransferBackgroundButton};
    } else if (DIVazaduvudPromptIsDelete(ActivePrompt)) {
        Order = {pPromptConfirmButton, pPromptCancelButton};
    } else if (DIVazaduvudPromptIsConnect(ActivePrompt)) {
        Order = ConnectPromptFocusOrder();
    } else if (ActivePrompt != M::None) {
        Order = {pPromptInput, pPromptConfirmButton, pPromptCancelButton};
    }
    // With no prompt and no transfer in the foreground the list is empty, which also removes the
    // order of a prompt that has been closed.
    SetTabFocusOrder(Order);
}

void DIVazaduvudPanel::EnsureFocusTarget()
{
    using M = DIVazaduvudPromptMode;
    // Done before the early return, so the Tab order is up to date even when the focus needs no
    // change.
    UpdateCommanderTabFocusOrder();
    // Focus already held by a child is never moved, and a window without focus does not take it.
    // Only a panel that has the focus with no child holding it goes on.
    if (!HasCommanderFocus() || HasChildFocus())
        return;
    // A hidden target gets nothing; no other widget is tried in its place.
    auto FocusIfVisible = [](GLChildWindow* W) {
        if (W && W->bVisible)
            FocusWidget(W);
    };
    if (ActivePrompt == M::TransferConflict)
        FocusIfVisible(pPromptConfirmButton);
    else if (ActivePrompt == M::TransferConflictRename)
        FocusIfVisible(pPromptInput);
    else if (ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict)
        FocusIfVisible(pConflictPrimaryButton);
    else if (HasActiveTransfer() && bTransferDialogForeground) {
        // Cancel is the default target in the transfer dialog. The flag of the other button is
        // lowered so that only one of the two shows the focus.
        if (pTransferCancelButton && pTransferCancelButton->bVisible) {
            FocusWidget(pTransferCancelButton);
            if (pTransferBackgroundButton)
                pTransferBackgroundButton->bHasFocus = false;
        }
    } else if (ActivePrompt != M::None && pPromptInput && pPromptInput->bVisible)
        FocusWidget(pPromptInput);
    else
        FocusIfVisible(Pane(ActivePane).pListView);
}

// ----
// [Listing]
// ----

void DIVazaduvudPanel::RefreshPane(PaneID ID)
{
    // Reads the directory again and rebuilds the table. For a change of marks or selection alone,
    // RebuildPaneTable is enough and does not touch the file system.
    PaneState& P = Pane(ID);
    // Both are emptied together, so the free space of an earlier directory is not shown for the
    // new one.
    P.FreeSpaceDirectory.clear();
    P.FreeSpaceText.clear();
    if (DIVazaduvudIsRemotePath(P.CurrentDirectory)) {
        RefreshRemotePane(ID);
    } else {
        std::string Error;
        DIVazaduvudRefreshPaneEntries(P.CurrentDirectory, P.SelectedPath, P.Entries, P.MarkedPaths,
                                      P.CurrentSortMode, AppPaths::ProjectRoot(), &Error);
        // A failed listing is only reported. The steps below still run, so the table shows what
        // P.Entries holds after the attempt.
        if (!Error.empty())
            SetStatusTextInternal(Error, true);
    }
    // The order matters: sizes already known go into the entries first, then the filter picks from
    // them, and the table is built last from P.VisibleEntries.
    ApplyDirectorySizeCache(P);
    ApplyPaneFilter(P);
    RebuildPaneTable(ID);
}

void DIVazaduvudPanel::RefreshAllPanes()
{
    // The left pane is listed before the right one, and an error in the first does not keep the
    // second from being read. The labels and the sort buttons follow once both have their new
    // state.
    RefreshMountShortcuts();
    RefreshPane(PaneLeft);
    RefreshPane(PaneRight);
    UpdatePaneLabels();
    UpdateSortModeUi();
}

void DIVazaduvudPanel::RebuildPaneTable(PaneID ID)
{
    // Builds the rows from the entries that passed the filter, without a new listing. Does nothing
    // for a pane whose list view does not exist.
    PaneState& P = Pane(ID);
    if (!P.pListView)
        return;
    ApplyDirectorySizeCache(P);
    int Index = -1;
    // May change P.SelectedPath. If the filter hides the selected b.txt and leaves a.txt and
    // c.txt, the selection moves to a.txt and Index is 0; with no visible entries the path is
    // emptied and Index stays -1.
    std::vector<DIVazaduvudListView::RowData> Rows =
        DIVazaduvudBuildListRows(P.VisibleEntries, P.MarkedPaths, P.SelectedPath, &Index);
    // Raised while the list is filled, so that the handler of SignalSelectionChanged does not take
    // these changes for the user's.
    bSyncingUi = true;
    P.pListView->SetRows(Rows);
    P.pListView->SetSelectedIndex(Index, false);
    bSyncingUi = false;
    UpdatePaneLabels();
}

// ----
// [Prompt]
// ----

void DIVazaduvudPanel::OpenPrompt(const DIVazaduvudPromptSpec& Spec)
{
    using M = DIVazaduvudPromptMode;
    // Kept because the test below has to tell a prompt being opened from one that is only shown
    // again.
    const M Previous = ActivePrompt;
    ActivePrompt = Spec.Mode;
    // Any earlier conflict is dropped here. Whoever opens a conflict prompt has to fill in
    // ActiveTransferConflict after this call; set before it, the value would be lost.
    ActiveTransferConflict = DIVazaduvudTransferConflict();
    bActiveConflictMultipleItems = false;
    if (pPromptLabel) {
        pPromptLabel->sText = Spec.PromptText;
        pPromptLabel->FontPx = 18;
    }
    // When the same mode is opened again, for instance to show another message, the text the user
    // has typed stays as it is.
    if (pPromptInput && Spec.Mode != Previous) {
        pPromptInput->SetText(Spec.InitialText, false);
        // What a user is expected to replace is selected, so typing replaces it; arrow keys
        // and clicks keep the text.
        if (Spec.SelectEnd > Spec.SelectBegin)
            pPromptInput->SelectRange(int(Spec.SelectBegin), int(Spec.SelectEnd));
        else if (Spec.Mode == M::Rename || Spec.Mode == M::MakeDirectory || Spec.Mode == M::Connect)
            pPromptInput->SetCursorToEnd();
    }
    if (pPromptConfirmButton)
        pPromptConfirmButton->sText = Spec.ConfirmText;
    // Comes before the focus is given out, because the choice below depends on whether the input
    // is visible.
    UpdatePromptUi();
    ClearFocusRecursive(this);
    // These prompts are answered with a button, so Confirm gets the focus. The others go to the
    // input when it is shown; if it is not, no widget has the focus after this.
    if (DIVazaduvudPromptIsDelete(Spec.Mode) || Spec.Mode == M::TransferConflict) {
        FocusWidget(pPromptConfirmButton);
    } else if (pPromptInput && pPromptInput->bVisible) {
        FocusWidget(pPromptInput);
    }
    UpdateCommanderTabFocusOrder();
}

void DIVazaduvudPanel::ClosePrompt(bool bRestorePaneFocus)
{
    // The mode is reset first, since the Tab order and SetActivePane below both read it. The
    // entries waiting for a delete or a transfer go too, so a caller that still needs them has to
    // copy them before closing.
    ActivePrompt = DIVazaduvudPromptMode::None;
    ActiveTransferConflict = DIVazaduvudTransferConflict();
    bActiveConflictMultipleItems = false;
    PendingTransferConflictEntries.clear();
    PendingTransferConflictTargetText.clear();
    bPendingTransferConflictMove = false;
    ActiveDeleteEntries.clear();
    UpdatePromptUi();
    UpdateCommanderTabFocusOrder();
    // Without this the focus remains where the prompt left it; ApplyState uses that to settle the
    // focus itself.
    if (bRestorePaneFocus)
        SetActivePane(ActivePane, true);
}

// ----
// [Saved state]
// ----

void DIVazaduvudPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLPanel::SerializeState(j, SerializeChild);
    // Writing by key needs an object, so anything else the base class or the caller left in j is
    // replaced.
    if (!j.is_object())
        j = json::object();
    j["left_directory"] = LeftPane.CurrentDirectory;
    j["right_directory"] = RightPane.CurrentDirectory;
    j["left_selected_path"] = LeftPane.SelectedPath;
    j["right_selected_path"] = RightPane.SelectedPath;
    // The side is stored as a word and the sort and view modes as integers. New enumerators
    // therefore go at the end, or states saved earlier would be read as other modes. Marks and
    // open prompts are not saved.
    j["active_pane"] = ActivePane == PaneRight ? "right" : "left";
    j["left_sort_mode"] = int(LeftPane.CurrentSortMode);
    j["right_sort_mode"] = int(RightPane.CurrentSortMode);
    j["left_filter"] = LeftPane.FilterText;
    j["right_filter"] = RightPane.FilterText;
    j["left_view_mode"] = int(LeftPane.CurrentViewMode);
    j["right_view_mode"] = int(RightPane.CurrentViewMode);
    j["left_thumb_size"] = double(LeftPane.ThumbnailSizePx);
    j["right_thumb_size"] = double(RightPane.ThumbnailSizePx);
}

namespace {

using json = nlohmann::json;

// Returns null for a missing key and for a j that is no object. The pointer leads into j and holds
// only as long as j is not changed.
const json* FindStateKey(const json& j, const char* Key)
{
    if (!j.is_object())
        return nullptr;
    const auto It = j.find(Key);
    return It == j.end() ? nullptr : &*It;
}

// A missing key or a value of another type leaves Out as it was; an empty string is taken over.
void ReadString(const json& j, const char* Key, std::string& Out)
{
    if (const json* V = FindStateKey(j, Key); V && V->is_string())
        Out = V->get<std::string>();
}

// A JSON integer (signed or unsigned) in 0..Max; floating-point numbers are refused.
void ReadSmallInteger(const json& j, const char* Key, int Max, int& Out)
{
    // With Max 7, the values 0 to 7 are taken, while -1, 8 and 3.0 leave Out alone. 4294967299 is
    // refused too; cut to 32 bits first, it would pass as 3.
    const json* V = FindStateKey(j, Key);
    if (!V || !(V->is_number_integer() || V->is_number_unsigned()))
        return;
    // Checked on the full width: a 32-bit conversion first would wrap large values into range.
    if (V->is_number_unsigned() ? V->get<std::uint64_t>() <= std::uint64_t(Max)
                                : V->get<std::int64_t>() >= 0 && V->get<std::int64_t>() <= Max)
        Out = int(V->get<std::int64_t>());
}

// The result lies in 72..768 in every case: 10 gives 72 and 1000 gives 768. A missing key or a
// non-number keeps Current, which is brought into the range as well.
double ReadThumbnailSize(const json& j, const char* Key, double Current)
{
    double Value = Current;
    if (const json* V = FindStateKey(j, Key); V && V->is_number())
        Value = V->get<double>();
    // True only for NaN, which std::clamp would pass through because every comparison with it is
    // false.
    if (Value != Value)
        Value = 128.0;
    return std::clamp(Value, 72.0, 768.0);
}

} // namespace

void DIVazaduvudPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    // Everything is read into the panes first and shown afterwards by one refresh. A key that is
    // missing or unusable keeps the current value, except that a missing active_pane means the
    // left side.
    GLPanel::ApplyState(j, ApplyChild);
    ReadString(j, "left_directory", LeftPane.CurrentDirectory);
    ReadString(j, "right_directory", RightPane.CurrentDirectory);
    ReadString(j, "left_selected_path", LeftPane.SelectedPath);
    ReadString(j, "right_selected_path", RightPane.SelectedPath);
    // Mode starts as the current sort mode, so a refused value puts the same mode back. The limit
    // 7 is the last of the eight options of the sort button and has to grow with them.
    for (auto [Key, P] : {std::pair{"left_sort_mode", &LeftPane}, std::pair{"right_sort_mode", &RightPane}}) {
        int Mode = int(P->CurrentSortMode);
        ReadSmallInteger(j, Key, 7, Mode);
        P->CurrentSortMode = DIVazaduvudSortMode(Mode);
    }
    ReadString(j, "left_filter", LeftPane.FilterText);
    ReadString(j, "right_filter", RightPane.FilterText);
    for (auto [Key, P] : {std::pair{"left_view_mode", &LeftPane}, std::pair{"right_view_mode", &RightPane}}) {
        int Mode = int(P->CurrentViewMode);
        // Only the two view modes, 0 and 1, are accepted.
        ReadSmallInteger(j, Key, 1, Mode);
        P->CurrentViewMode = DIVazaduvudListView::ViewMode(Mode);
    }
    LeftPane.ThumbnailSizePx = ReadThumbnailSize(j, "left_thumb_size", LeftPane.ThumbnailSizePx);
    RightPane.ThumbnailSizePx = ReadThumbnailSize(j, "right_thumb_size", RightPane.ThumbnailSizePx);
    // Read before the refresh but applied after it. Any value other than the text "right" selects
    // the left pane.
    const json* Active = FindStateKey(j, "active_pane");
    const PaneID Restored = Active && Active->is_string() && Active->get<std::string>() == "right" ? PaneRight : PaneLeft;
    // Marks are paths from the directories shown before, so they must not carry over to the
    // restored ones.
    LeftPane.MarkedPaths.clear();
    RightPane.MarkedPaths.clear();
    // An open prompt refers to entries that are about to be replaced. The focus is not given back
    // here, because ActivePane still names the old side.
    ClosePrompt(false);
    RefreshAllPanes();
    SetActivePane(Restored, false);
    // Focus held in the other pane (its list has it from Init) would make that pane active
    // again on the next frame; without it, the restored pane's list takes the focus when the
    // window has it.
    if (PaneHasFocus(Pane(PassivePane())))
        ClearFocusRecursive(this);
}
