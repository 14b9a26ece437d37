// The Commander's look: style operations, pane titles and free-space lines, sort toggles,
// the prompt rows, the status text and the per-frame render order.
#include <algorithm>

#include "commander/divazaduvudpanel.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glprogressbar.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"

namespace {

void Set(GLColor* To, float R, float G, float B, float A)
{
    if (To)
        *To = GLColor(R, G, B, A);
}

void Set(GLColor* To, const GLColor& From)
{
    if (To)
        *To = From;
}

GLColor Scaled(const GLColor& C, float Factor)
{
    return GLColor(C.R * Factor, C.G * Factor, C.B * Factor, C.Alpha);
}

} // namespace

// ---- Colours and sizes -------------------------------------------------------------------------

GLColor DIVazaduvudPanel::CommanderTextColorForPreset(int Preset)
{
    if (Preset < 1)
        return GLColor(0.98f, 0.99f, 1.0f, 1.0f);
    if (Preset == 1)
        return GLColor(0.98f, 0.92f, 0.18f, 1.0f);
    return GLColor(0.62f, 0.88f, 1.0f, 1.0f);
}

GLColor DIVazaduvudPanel::CommanderSecondaryTextColorForPreset(int Preset)
{
    GLColor C = Scaled(CommanderTextColorForPreset(Preset), 0.72f);
    C.Alpha = 1.0f;
    return C;
}

GLColor DIVazaduvudPanel::GetTextColor() const
{
    return CommanderTextColorForPreset(TextColorPresetIndex);
}

void DIVazaduvudPanel::SetTextSizePx(int TextPx)
{
    PaneTextPx = PaneSecondaryTextPx = std::clamp(TextPx, 8, 220);
    RefreshStyleForCurrentSettings();
    for (PaneState* P : {&LeftPane, &RightPane})
        if (P->pListView)
            P->pListView->ClampView();
}

void DIVazaduvudPanel::SetTextColorPreset(int Preset)
{
    TextColorPresetIndex = std::clamp(Preset, 0, 2);
    RefreshStyleForCurrentSettings();
}

// ---- Style operations --------------------------------------------------------------------------

void DIVazaduvudPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    GLTheme::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 20);
    if (bHeader)
        Set(pLabel->pBackgroundColor, 0.01f, 0.16f, 0.70f, 1.0f);
    else
        Set(pLabel->pBackgroundColor, 0.01f, 0.10f, 0.55f, 1.0f);
    Set(pLabel->pBorderColor, 0.46f, 0.78f, 1.0f, 1.0f);
    pLabel->bHasBackground = pLabel->bHasBorder = bStatus || bHeader;
    pLabel->PaddingPx = bStatus ? 7.0 : 8.0;
    pLabel->FontPx = 18;
    Set(pLabel->pTextColor, GetTextColor());
}

void DIVazaduvudPanel::StyleButton(GLButton* pButton, bool bDestructive) const
{
    if (!pButton)
        return;
    GLTheme::ApplyEditorButtonStyle(pButton);
    if (bDestructive) {
        Set(pButton->pButtonColor, 0.50f, 0.12f, 0.12f, 0.98f);
        Set(pButton->pButtonColorClicked, 0.78f, 0.18f, 0.14f, 1.0f);
    } else {
        Set(pButton->pButtonColor, 0.02f, 0.16f, 0.72f, 0.98f);
        Set(pButton->pButtonColorClicked, 0.10f, 0.30f, 0.92f, 1.0f);
    }
    Set(pButton->pBorderColor, 0.46f, 0.78f, 1.0f, 1.0f);
    Set(pButton->pBorderColorFocussed, 1.0f, 0.90f, 0.30f, 1.0f);
    pButton->FontPx = 18;
    pButton->TextPaddingPx = 8.0;
    Set(pButton->pTextColor, GetTextColor());
}

void DIVazaduvudPanel::StyleTextInput(GLTextInput* pInput) const
{
    if (!pInput)
        return;
    GLTheme::ApplyEditorTextInputStyle(pInput);
    pInput->MaxLength = 4096;
    Set(pInput->pBackColor, 0.005f, 0.06f, 0.46f, 1.0f);
    Set(pInput->pBorderFocusColor, 1.0f, 0.90f, 0.32f, 1.0f);
    Set(pInput->pTextColor, GetTextColor());
    Set(pInput->pCaretColor, GetTextColor());
    Set(pInput->pPlaceholderColor, CommanderSecondaryTextColorForPreset(TextColorPresetIndex));
    pInput->FontPx = 18;
    pInput->PaddingPx = 8.0;
}

void DIVazaduvudPanel::StyleProgressBar(GLProgressBar* pProgressBar, bool bFileBar) const
{
    if (!pProgressBar)
        return;
    pProgressBar->SetRange(0.0, 1.0);
    pProgressBar->BorderWidth = 2.0;
    pProgressBar->bShowText = true;
    pProgressBar->bShowPercentText = true;
    pProgressBar->sTextPrefix = bFileBar ? "File " : "Overall ";
    pProgressBar->FontPx = 18;
    Set(pProgressBar->pTrackColor, 0.05f, 0.08f, 0.13f, 1.0f);
    if (bFileBar)
        Set(pProgressBar->pFillColor, 0.26f, 0.54f, 0.88f, 1.0f);
    else
        Set(pProgressBar->pFillColor, 0.78f, 0.56f, 0.20f, 1.0f);
    Set(pProgressBar->pBorderColor, 0.74f, 0.82f, 0.94f, 1.0f);
    Set(pProgressBar->pTextColor, GetTextColor());
}

void DIVazaduvudPanel::StyleListView(DIVazaduvudListView* pTarget) const
{
    if (!pTarget)
        return;
    const GLColor Text = GetTextColor();
    const GLColor Secondary = CommanderSecondaryTextColorForPreset(TextColorPresetIndex);
    Set(pTarget->pBackColor, 0.005f, 0.06f, 0.46f, 1.0f);
    Set(pTarget->pBorderColor, 0.46f, 0.78f, 1.0f, 1.0f);
    Set(pTarget->pHoverColor, 0.05f, 0.20f, 0.76f, 1.0f);
    Set(pTarget->pSelectedColor, 0.03f, 0.14f, 0.68f, 1.0f);
    Set(pTarget->pActiveSelectedColor, 0.0f, 0.78f, 0.84f, 1.0f);
    Set(pTarget->pMarkedColor, 0.04f, 0.24f, 0.72f, 1.0f);
    Set(pTarget->pMarkedSelectedColor, 0.06f, 0.20f, 0.72f, 1.0f);
    Set(pTarget->pActiveMarkedSelectedColor, 0.0f, 0.68f, 0.58f, 1.0f);
    Set(pTarget->pDirectoryTextColor, Text);
    Set(pTarget->pTextColor, Text);
    Set(pTarget->pSecondaryTextColor, Secondary);
    Set(pTarget->pActiveSelectedTextColor, 0.01f, 0.04f, 0.10f, 1.0f);
    Set(pTarget->pActiveSelectedSecondaryTextColor, 0.02f, 0.12f, 0.18f, 1.0f);
    pTarget->FontPx = PaneTextPx;
    pTarget->SecondaryFontPx = PaneSecondaryTextPx;
    pTarget->bShowHeader = true;
    pTarget->HeaderHeightPx = std::max(PaneTextPx + 6, 24);
    pTarget->RowHeightPx = std::max(PaneTextPx + 6, 20);
    pTarget->RowPaddingPx = std::max(PaneTextPx * 0.18, 4.0);
    pTarget->RowGapPx = 0.0;
    if (GLScrollBarV* Bar = pTarget->pScrollV) {
        Set(Bar->pTrackColor, 0.005f, 0.05f, 0.36f, 1.0f);
        Set(Bar->pThumbColor, 0.94f, 0.84f, 0.20f, 1.0f);
        Set(Bar->pThumbColorHover, 1.0f, 0.94f, 0.30f, 1.0f);
        Set(Bar->pBorderColor, 0.36f, 0.66f, 1.0f, 1.0f);
        Set(Bar->pBorderColorFocussed, 0.96f, 0.86f, 0.34f, 1.0f);
    }
}

void DIVazaduvudPanel::StyleMountButton(GLButton* pButton, bool bActiveShortcut) const
{
    if (!pButton)
        return;
    GLTheme::ApplyEditorButtonStyle(pButton);
    if (bActiveShortcut) {
        Set(pButton->pButtonColor, 0.94f, 0.84f, 0.20f, 1.0f);
        Set(pButton->pButtonColorFocussed, 1.0f, 0.94f, 0.28f, 1.0f);
        Set(pButton->pButtonColorClicked, 1.0f, 0.92f, 0.18f, 1.0f);
        Set(pButton->pTextColor, 0.01f, 0.04f, 0.10f, 1.0f);
    } else {
        Set(pButton->pButtonColor, 0.50f, 0.12f, 0.12f, 1.0f);
        Set(pButton->pButtonColorFocussed, 0.78f, 0.18f, 0.14f, 1.0f);
        Set(pButton->pTextColor, 0.99f, 0.93f, 0.30f, 1.0f);
    }
    Set(pButton->pBorderColor, 0.48f, 0.58f, 0.74f, 1.0f);
    Set(pButton->pBorderColorFocussed, 1.0f, 0.90f, 0.22f, 1.0f);
    pButton->FontPx = 18;
    pButton->TextPaddingPx = 5.0;
    pButton->Alignment = GLButton::TextAlignCenter;
}

void DIVazaduvudPanel::ApplyTitleLook()
{
    for (PaneState* P : {&LeftPane, &RightPane}) {
        if (GLLabel* Title = P->pTitleLabel) {
            Title->Alignment = GLLabel::AlignCenter;
            Title->bHasBackground = true;
            Title->bHasBorder = true;
            Title->FontPx = 18;
        }
    }
    if (pTransferTitleLabel) {
        pTransferTitleLabel->Alignment = GLLabel::AlignLeft;
        pTransferTitleLabel->bHasBackground = false;
        pTransferTitleLabel->bHasBorder = false;
        pTransferTitleLabel->FontPx = 18;
    }
}

void DIVazaduvudPanel::RefreshStyleForCurrentSettings()
{
    StyleLabel(pHeaderLabel, false, true);
    for (GLButton* B : {pRenameButton, pEditButton, pCopyButton, pMoveButton, pMkdirButton})
        StyleButton(B, false);
    StyleButton(pDeleteButton, true);
    StyleLabel(pPromptLabel, false, false);
    StyleTextInput(pPromptInput);
    for (GLButton* B : {pPromptConfirmButton, pPromptSkipButton, pPromptCancelButton, pConflictPrimaryButton,
                        pConflictSkipButton, pConflictCancelButton, pConflictMergeAllButton, pConflictSkipAllButton,
                        pConflictRenameButton, pConflictOverwriteAllButton, pConflictCompareButton,
                        pConflictOverwriteOlderButton})
        StyleButton(B, false);
    StyleLabel(pHintLabel, false, false);
    StyleButton(pTransferRestoreButton, false);
    StyleLabel(pTransferTitleLabel, false, true);
    StyleLabel(pTransferStageLabel, false, false);
    StyleLabel(pTransferPathLabel, false, false);
    StyleProgressBar(pTransferOverallProgressBar, false);
    StyleProgressBar(pTransferFileProgressBar, true);
    for (GLLabel* L : {pTransferOverallStatsLabel, pTransferIoStatsLabel, pTransferHintLabel})
        StyleLabel(L, false, false);
    StyleButton(pTransferBackgroundButton, false);
    StyleButton(pTransferCancelButton, true);
    UpdateMountShortcutButtons();
    for (PaneState* P : {&LeftPane, &RightPane}) {
        StyleLabel(P->pTitleLabel, false, false);
        if (P->pFreeSpaceLabel) {
            StyleLabel(P->pFreeSpaceLabel, true, false);
            P->pFreeSpaceLabel->Alignment = GLLabel::AlignLeft;
            P->pFreeSpaceLabel->FontPx = 24;
            P->pFreeSpaceLabel->PaddingPx = 6.0;
        }
        StyleTextInput(P->pPathInput);
        StyleButton(P->pPathCopyButton, false);
        StyleTextInput(P->pFilterInput);
        StyleListView(P->pListView);
    }
    // The plain and header styles would leave the pane titles left aligned and bare and give
    // the transfer title a box: keep the look the panel opened with.
    ApplyTitleLook();
    UpdatePaneLabels();
}

void DIVazaduvudPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    StatusText = Text;
    if (bEmitSignal)
        SignalStatusChanged.emit(std::string(StatusText));
}

// ---- Labels and toggles --------------------------------------------------------------------------

void DIVazaduvudPanel::UpdatePane(PaneID ID)
{
    PaneState& P = Pane(ID);
    const bool bActivePane = ActivePane == ID;
    const GLColor Text = GetTextColor();
    const GLColor Idle = Scaled(Text, 0.62f);
    if (P.pTitleLabel) {
        P.pTitleLabel->sText = std::string(ID == PaneLeft ? "LEFT" : "RIGHT") + (bActivePane ? " ACTIVE" : "");
        Set(P.pTitleLabel->pBackgroundColor, bActivePane ? GLColor(0.02f, 0.22f, 0.82f, 0.96f)
                                                         : GLColor(0.01f, 0.11f, 0.60f, 0.96f));
        Set(P.pTitleLabel->pTextColor, bActivePane ? Text : Idle);
    }
    if (P.FreeSpaceDirectory != P.CurrentDirectory || P.FreeSpaceText.empty()) {
        P.FreeSpaceDirectory = P.CurrentDirectory;
        DIVazaduvudDiskSpaceInfo Info;
        std::string Error;
        if (P.CurrentDirectory.empty() || DIVazaduvudIsCddaPath(P.CurrentDirectory) ||
            !DIVazaduvudQueryDiskSpace(P.CurrentDirectory, Info, &Error))
            P.FreeSpaceText = "Free: N/A";
        else
            P.FreeSpaceText = "Free: " + DIVazaduvudFormatFileSize(Info.AvailableBytes);
    }
    if (P.pFreeSpaceLabel) {
        P.pFreeSpaceLabel->sText = P.FreeSpaceText;
        Set(P.pFreeSpaceLabel->pBackgroundColor, bActivePane ? GLColor(0.015f, 0.16f, 0.72f, 0.96f)
                                                             : GLColor(0.015f, 0.10f, 0.54f, 0.96f));
        Set(P.pFreeSpaceLabel->pBorderColor,
            bActivePane ? GLColor(1.0f, 0.90f, 0.22f, 1.0f) : GLColor(0.48f, 0.78f, 1.0f, 1.0f));
        Set(P.pFreeSpaceLabel->pTextColor, bActivePane ? Text : Idle);
    }
    if (P.pPathInput && !P.pPathInput->bHasFocus && P.pPathInput->Text != P.CurrentDirectory)
        P.pPathInput->SetText(P.CurrentDirectory, false);
    if (P.pFilterInput && !P.pFilterInput->bHasFocus && P.pFilterInput->Text != P.FilterText)
        P.pFilterInput->SetText(P.FilterText, false);
    if (P.pViewModeButton)
        P.pViewModeButton->SetSelectedIndex(int(P.CurrentViewMode), false);
    if (P.pListView) {
        P.pListView->SetViewMode(P.CurrentViewMode);
        P.pListView->SetThumbnailSizePx(P.ThumbnailSizePx);
        Set(P.pListView->pBackColor, bActivePane ? GLColor(0.005f, 0.07f, 0.52f, 1.0f)
                                                 : GLColor(0.005f, 0.045f, 0.38f, 1.0f));
        Set(P.pListView->pBorderColor,
            bActivePane ? GLColor(1.0f, 0.90f, 0.22f, 1.0f) : GLColor(0.40f, 0.72f, 1.0f, 1.0f));
    }
}

void DIVazaduvudPanel::UpdatePaneLabels()
{
    UpdatePane(PaneLeft);
    UpdatePane(PaneRight);
    UpdateMountShortcutButtons();
    UpdateSortModeUi();
}

void DIVazaduvudPanel::UpdateSortModeUi()
{
    for (PaneID ID : {PaneLeft, PaneRight}) {
        PaneState& P = Pane(ID);
        const int Mode = int(P.CurrentSortMode);
        if (P.pSortModeButton) {
            P.pSortModeButton->SetSelectedIndex(Mode, false);
            P.pSortModeButton->sText = std::string(ID == PaneLeft ? "Left" : "Right") + " Sort: " +
                                       DIVazaduvudSortModeLabel(P.CurrentSortMode);
        }
        if (P.pListView) {
            if (Mode >= 0 && Mode <= 7)
                P.pListView->SetSortIndicator(Mode / 2, Mode % 2 == 1);
            else
                P.pListView->SetSortIndicator(0, false);
        }
    }
}

void DIVazaduvudPanel::UpdatePromptUi()
{
    using M = DIVazaduvudPromptMode;
    const bool bAny = ActivePrompt != M::None;
    const bool bConflictRows = ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict;
    const bool bDetails = bConflictRows || ActivePrompt == M::TransferConflictRename;
    const bool bDirectory = ActivePrompt == M::TransferDirectoryConflict;
    const bool bFullFileMenu = ActivePrompt == M::TransferFileConflict && bActiveConflictMultipleItems;
    GLPanel* C = pContentLayout;
    auto Show = [](GLChildWindow* W, bool bShow) {
        if (W)
            W->bVisible = bShow;
    };
    auto Plain = [this](GLButton* B) {
        if (B) {
            B->bHasFocus = false;
            StyleButton(B, false);
        }
    };

    Show(pPromptLabel, bAny);
    if (C) {
        C->SetChildLayoutFixedPx(5, bDetails ? 38.0 : 34.0);
        C->SetChildLayoutFixedPx(20, bDetails ? 160.0 : 0.0);
        C->SetChildLayoutFixedPx(17, bConflictRows ? 0.0 : 44.0);
        C->SetChildLayoutFixedPx(18, bConflictRows ? 44.0 : 0.0);
        C->SetChildLayoutFixedPx(19, bConflictRows ? 44.0 : 0.0);
    }
    Show(pConflictDetailsRow, bDetails);
    Show(pConflictSourceLabel, bDetails);
    Show(pConflictDestinationLabel, bDetails);
    Show(pPromptRow, bAny && !bConflictRows);
    Show(pConflictRow1, bConflictRows);
    Show(pConflictRow2, bConflictRows);

    const bool bInput = DIVazaduvudPromptNeedsTextInput(ActivePrompt);
    Show(pPromptInput, bInput);
    if (pPromptInput && !bInput)
        pPromptInput->bHasFocus = false;

    Show(pPromptConfirmButton, bAny && !bConflictRows);
    if (pPromptConfirmButton) {
        const bool bStrong = DIVazaduvudPromptIsDelete(ActivePrompt) || ActivePrompt == M::TransferConflict;
        pPromptConfirmButton->bHasFocus = bStrong;
        StyleButton(pPromptConfirmButton, bStrong);
    }
    Show(pPromptSkipButton, ActivePrompt == M::TransferConflict);
    Plain(pPromptSkipButton);
    Show(pPromptCancelButton, bAny && !bConflictRows);
    Plain(pPromptCancelButton);

    Show(pConflictPrimaryButton, bConflictRows);
    if (pConflictPrimaryButton)
        pConflictPrimaryButton->sText = bDirectory ? "Merge" : "Overwrite";
    Plain(pConflictPrimaryButton);
    for (GLButton* B : {pConflictSkipButton, pConflictSkipAllButton}) {
        Show(B, bDirectory || bFullFileMenu);
        Plain(B);
    }
    Show(pConflictCancelButton, bConflictRows);
    Plain(pConflictCancelButton);
    Show(pConflictMergeAllButton, bDirectory);
    Plain(pConflictMergeAllButton);
    for (GLButton* B : {pConflictRenameButton, pConflictOverwriteAllButton, pConflictCompareButton,
                        pConflictOverwriteOlderButton}) {
        Show(B, bFullFileMenu);
        Plain(B);
    }
    Show(pHintLabel, false);
    UpdateCommanderTabFocusOrder();
}

void DIVazaduvudPanel::UpdateTransferDialogVisibility(bool bDialogVisible)
{
    // Hiding only: the dialog's layout and focus come with the transfer progress.
    if (bDialogVisible)
        return;
    for (GLChildWindow* W : std::initializer_list<GLChildWindow*>{
             pTransferOverlay, pTransferDialog, pTransferTitleLabel, pTransferStageLabel, pTransferPathLabel,
             pTransferOverallProgressBar, pTransferFileProgressBar, pTransferOverallStatsLabel, pTransferIoStatsLabel,
             pTransferHintLabel, pTransferCancelButton, pTransferBackgroundButton})
        if (W)
            W->bVisible = false;
    for (GLButton* B : {pTransferCancelButton, pTransferBackgroundButton})
        if (B)
            B->bHasFocus = false;
    if (pTransferRestoreButton)
        pTransferRestoreButton->bVisible = HasActiveTransfer() && !bTransferDialogForeground;
    UpdateCommanderTabFocusOrder();
}

// ---- Rendering -----------------------------------------------------------------------------------

void DIVazaduvudPanel::RunFrameUpdates()
{
    if (bInitialPaneRefreshPending && (!p || !p->bStartupLoadingVisible)) {
        bInitialPaneRefreshPending = false;
        RefreshAllPanes();
    }
    UpdateActivePaneFromFocus();
    UpdateTransferUi();
    EnsureFocusTarget();
    UpdateDeletePromptVisuals();
}

void DIVazaduvudPanel::RunFrameOverlays(double DeltaX, double DeltaY)
{
    if (DeleteLightningEffect.bActive) {
        RenderDeleteLightningEffect(DeltaX, DeltaY);
        UpdateDeleteLightningEffect();
    }
    RenderTransferProgressGear(DeltaX, DeltaY);
}

void DIVazaduvudPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    RunFrameUpdates();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    RunFrameOverlays(DeltaX, DeltaY);
}

void DIVazaduvudPanel::Render(double DeltaX, double DeltaY)
{
    GLPanel::Render(DeltaX, DeltaY);
}

void DIVazaduvudPanel::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                     double DeltaX, double DeltaY)
{
    GLPanel::RenderOverlay(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    RenderRowContextMenu(DeltaX, DeltaY);
}

void DIVazaduvudPanel::MouseProcessing()
{
    UpdateActivePaneFromFocus();
    EnsureFocusTarget();
    GLPanel::MouseProcessing();
}
