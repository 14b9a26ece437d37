// The Commander's look: style operations, pane titles and free-space lines, sort toggles,
// the prompt rows and the pulsing delete confirmation, the status text, the per-frame render
// order and the lightning effect over rows being deleted.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_draw.h"
#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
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

// The desktop draws only on damage: an animation reports its area every frame it moves.
void ReportAnimationDamage(const GLChildWindow& Widget)
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    if (Widget.LX2 > Widget.LX1 && Widget.LY1 != Widget.LY2)
        R->invalidateRectNDC(float(Widget.LX1), float(std::max(Widget.LY1, Widget.LY2)), float(Widget.LX2),
                             float(std::min(Widget.LY1, Widget.LY2)), RenderDamageReason::Animation);
    else
        R->invalidateFullFrame(RenderDamageReason::Animation);
}

// The configured duration in 0..1 s; anything not a positive number is 0.
double ClampedEffectDuration(double Seconds)
{
    return Seconds > 0.0 ? std::min(Seconds, 1.0) : 0.0;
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

void DIVazaduvudPanel::UpdateDeletePromptVisuals()
{
    if (!pPromptConfirmButton)
        return;
    if (!DIVazaduvudPromptIsDelete(ActivePrompt)) {
        pPromptConfirmButton->BorderWidth = 5.0;
        return;
    }
    const double Seconds = double(sdl_compat::SDL_GetTicks()) / 1000.0;
    const float Pulse = float(std::sin(Seconds * 10.0) * 0.5 + 0.5);
    pPromptConfirmButton->BorderWidth = 6.5;
    Set(pPromptConfirmButton->pBorderColor, 0.58f, 0.10f, 0.10f, 1.0f);
    Set(pPromptConfirmButton->pBorderColorFocussed, 0.82f + 0.18f * Pulse, 0.05f + 0.15f * Pulse,
        0.05f + 0.12f * Pulse, 1.0f);
    ReportAnimationDamage(*this);
}

// ---- Delete effect -------------------------------------------------------------------------------

double DIVazaduvudPanel::HashToUnit(double Value)
{
    const double X = std::sin(Value) * 43758.5453123;
    return X - std::floor(X);
}

bool DIVazaduvudPanel::CollectDeleteSelectionRects(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                                   PaneID SourcePane, std::vector<DeleteLightningRect>& OutRects) const
{
    OutRects.clear();
    const PaneState& P = Pane(SourcePane);
    if (!P.pListView)
        return false;
    std::set<std::string> Paths;
    for (const DIVazaduvudOperationEntry& E : Entries)
        Paths.insert(E.Path);
    const size_t Count = std::min(P.VisibleEntries.size(), P.pListView->GetRows().size());
    for (size_t i = 0; i < Count; ++i) {
        DIVazaduvudListView::ItemRect Rect;
        if (Paths.count(P.VisibleEntries[i].Path) && P.pListView->GetItemRect(int(i), &Rect))
            OutRects.push_back({Rect.X1, Rect.YTop, Rect.X2, Rect.YBottom});
    }
    return !OutRects.empty();
}

void DIVazaduvudPanel::StartDeleteLightningEffect(std::vector<DeleteLightningRect> Rects,
                                                  std::function<void()> CommitAction)
{
    if (Rects.empty() || !CommitAction)
        return;
    const double Duration = ClampedEffectDuration(DeleteLightningDurationSec);
    if (Duration <= 0.0) {
        CommitAction();
        return;
    }
    DeleteLightningEffect.Rects = std::move(Rects);
    DeleteLightningEffect.CommitAction = std::move(CommitAction);
    DeleteLightningEffect.StartMs = sdl_compat::SDL_GetTicks();
    DeleteLightningEffect.DurationSec = Duration;
    DeleteLightningEffect.bActive = true;
    ReportAnimationDamage(*this);
}

void DIVazaduvudPanel::UpdateDeleteLightningEffect()
{
    PendingDeleteLightningEffect& E = DeleteLightningEffect;
    if (!E.bActive)
        return;
    const std::uint64_t DurationMs = std::uint64_t(std::llround(ClampedEffectDuration(E.DurationSec) * 1000.0));
    if (sdl_compat::SDL_GetTicks() < E.StartMs + DurationMs)
        return;
    std::function<void()> Action = std::move(E.CommitAction);
    E = PendingDeleteLightningEffect();
    // The frame after the last one of the effect must show the rows without it.
    ReportAnimationDamage(*this);
    if (Action)
        Action();
}

void DIVazaduvudPanel::RenderDeleteLightningEffect(double DeltaX, double DeltaY)
{
    using namespace DIVazaduvudPanelDraw;
    const PendingDeleteLightningEffect& E = DeleteLightningEffect;
    if (!E.bActive)
        return;
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    const double Duration = ClampedEffectDuration(E.DurationSec);
    const double Elapsed = Now > E.StartMs ? double(Now - E.StartMs) : 0.0;
    const double Phase = Duration > 0.0 ? std::clamp(Elapsed / (Duration * 1000.0), 0.0, 1.0) : 1.0;
    const double NowMs = double(Now);
    ReportAnimationDamage(*this);

    OverlayGLState State;
    if (Rend* R = p ? p->pRend : nullptr) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        R->invalidateGLStateCache();
    }
    for (size_t Index = 0; Index < E.Rects.size(); ++Index) {
        const DeleteLightningRect& Rect = E.Rects[Index];
        const double X1 = Rect.X1 + DeltaX, X2 = Rect.X2 + DeltaX;
        const double YTop = Rect.YTop + DeltaY, YBottom = Rect.YBottom + DeltaY;
        if (!(X1 < X2) || !(YTop > YBottom))
            continue;
        const double J = double(Index);
        const double Width = X2 - X1, Height = YTop - YBottom, CenterY = (YTop + YBottom) * 0.5;
        const int Segments = int(std::clamp<long long>(std::llround(Width * 120.0), 10, 28));
        const double Pulse = 0.5 * std::sin(12.0 * Phase + 0.03 * NowMs + J) + 0.5;
        const double Flash = std::pow(0.5 * std::sin(22.0 * Phase + 0.11 * NowMs + 0.37 * J) + 0.5, 4.0);
        const double Twitch = 0.015 + 0.011 * Pulse;
        const double Amplitude = std::max(0.004, 0.18 * Height) * (0.9 * Pulse + 0.7);

        std::vector<float> Points;
        Points.reserve(size_t(Segments + 1) * 2);
        for (int k = 0; k <= Segments; ++k) {
            const double t = double(k) / Segments;
            const double NoiseA = HashToUnit(9.13 * k + 13.7 * J + 7.0 * Phase);
            const double NoiseB = HashToUnit(1.91 * k + 3.1 * J + 0.005 * NowMs);
            const double Wave = std::sin(12.0 * t + 16.0 * Phase + 0.055 * NowMs + 0.7 * J);
            const double x = X1 + t * Width + Twitch * std::sin(8.0 * t + J + 10.0 * Phase);
            const double y = CenterY + Amplitude * ((NoiseA - 0.5) * 0.95 + (NoiseB - 0.5) * 0.55 + 0.5 * Wave);
            Points.push_back(float(x));
            Points.push_back(float(y));
        }
        DrawPolyline(Points, GLColor(0.0f, 0.35f, 1.0f, 0.18f), 9.0);
        DrawPolyline(Points, GLColor(0.10f, 0.62f, 1.0f, 0.66f), 4.0);
        DrawPolyline(Points, GLColor(0.22f, 0.78f, 1.0f, 0.92f), 1.5);

        for (int k = 1; k < Segments; ++k) {
            const double tk = double(k) / Segments;
            const double Near = std::max(0.0, 1.0 - std::abs(tk - Phase) / 0.14);
            const double Trail = Phase >= tk ? std::clamp(1.0 - (Phase - tk) / 0.42, 0.0, 1.0) : 0.0;
            const double P = std::max(Near, Trail);
            if (P <= 0.02)
                continue;
            const double px = Points[size_t(k) * 2], py = Points[size_t(k) * 2 + 1];
            const double dy = ((Index + size_t(k)) % 2 == 0) ? Height : -Height;
            const double Ax = px + Width * (0.045 + 0.035 * P), Ay = py + dy * (0.11 + 0.13 * P);
            const double Bx = px - 0.42 * Width * (0.045 + 0.035 * P), By = py - dy * (0.08 + 0.09 * P);
            DrawLine(px, py, Ax, Ay, GLColor(0.0f, 0.46f, 1.0f, float(0.38 + 0.42 * P)), 2.4);
            DrawLine(px, py, Ax, Ay, GLColor(0.20f, 0.74f, 1.0f, float(0.54 + 0.30 * P)), 1.1);
            DrawLine(px, py, Bx, By, GLColor(0.0f, 0.32f, 0.96f, float(0.24 + 0.20 * P)), 1.0);
            DrawLine(px, py, Bx, By, GLColor(0.82f, 0.92f, 1.0f, float(0.26 + 0.18 * P)), 0.9);
            if (P > 0.55 && Flash > 0.12)
                DrawLine(px, py, Ax + 0.012 * Width * Flash, Ay - 0.025 * Height * Flash,
                         GLColor(1.0f, 1.0f, 1.0f, float(std::min(1.0, 0.2 + 0.55 * Flash))), 1.6);
        }

        const long long HeadIndex = std::min<long long>(Segments, std::max<long long>(0, std::llround(Phase * Segments)));
        const double hx = Points[size_t(HeadIndex) * 2], hy = Points[size_t(HeadIndex) * 2 + 1];
        DrawLine(hx - 0.012 * Width, hy, hx + 0.014 * Width, hy, GLColor(0.02f, 0.58f, 1.0f, 0.82f), 6.0);
        DrawLine(hx - 0.01 * Width, hy, hx + 0.012 * Width, hy,
                 GLColor(1.0f, 1.0f, 1.0f, float(std::min(1.0, 0.55 + 0.45 * Flash))), 2.2);
    }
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
