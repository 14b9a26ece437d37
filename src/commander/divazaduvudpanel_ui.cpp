// The Commander's look: style operations, pane titles and free-space lines, sort toggles,
// the prompt rows and the pulsing delete confirmation, the status text, the per-frame render
// order and the lightning effect over rows being deleted.
//
// Sections, in order: [Colours and sizes], [Style operations], [Labels and toggles],
// [Transfer gear], [Delete effect], [Row menu], [Rendering]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_draw.h"
#include "commander/divazaduvudpanel_internal.h"
#include "services/printable_text.h"
#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/ttf.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glprogressbar.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"
#include "ui/glutf8.h"

namespace {

// The widgets keep their colours behind pointers. A null one is skipped here, so the style
// operations can set a whole row of colours without checking each.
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

// Only the three colour channels are multiplied and alpha is kept, so a dimmed text stays as
// opaque as it was. Nothing is clamped; the factors used here, 0.62 and 0.72, are below 1 and
// cannot push a channel past its range.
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
    // LY1 and LY2 may come in either order, so the larger is passed as the top and the smaller as
    // the bottom. A widget that has no area yet, because it was not laid out, would report an
    // empty rectangle and its frame would not be drawn; the whole frame is reported instead.
    if (Widget.LX2 > Widget.LX1 && Widget.LY1 != Widget.LY2)
        R->invalidateRectNDC(float(Widget.LX1), float(std::max(Widget.LY1, Widget.LY2)), float(Widget.LX2),
                             float(std::min(Widget.LY1, Widget.LY2)), RenderDamageReason::Animation);
    else
        R->invalidateFullFrame(RenderDamageReason::Animation);
}

// The configured duration in 0..1 s; anything not a positive number is 0.
double ClampedEffectDuration(double Seconds)
{
    // The test is written as "greater than zero" so that a NaN fails it and gives 0 too. 2.5
    // becomes 1.0, 0.45 stays, -1 becomes 0, and 0 means no effect at all to
    // StartDeleteLightningEffect.
    return Seconds > 0.0 ? std::min(Seconds, 1.0) : 0.0;
}

} // namespace

// ----
// [Colours and sizes]
// ----

GLColor DIVazaduvudPanel::CommanderTextColorForPreset(int Preset)
{
    // Every integer gets a colour: near white below 1, yellow for 1, light blue for anything
    // above. SetTextColorPreset stores only 0 to 2, but a caller may pass a number that has not
    // been through it.
    if (Preset < 1)
        return GLColor(0.98f, 0.99f, 1.0f, 1.0f);
    if (Preset == 1)
        return GLColor(0.98f, 0.92f, 0.18f, 1.0f);
    return GLColor(0.62f, 0.88f, 1.0f, 1.0f);
}

GLColor DIVazaduvudPanel::CommanderSecondaryTextColorForPreset(int Preset)
{
    // The secondary text is the preset's colour at 72 percent, so a channel of 0.98 becomes about
    // 0.71. It follows the chosen preset without a table of its own.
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
    // Both pane sizes take the same clamped value: 4 becomes 8 and 500 becomes 220. StyleListView
    // derives the row and header heights from them.
    PaneTextPx = PaneSecondaryTextPx = std::clamp(TextPx, 8, 220);
    RefreshStyleForCurrentSettings();
    // This must follow the restyling, which sets the new row heights. A scroll position that was
    // valid for small rows can lie outside the range of the new ones, so each list limits its view
    // again.
    for (PaneState* P : {&LeftPane, &RightPane})
        if (P->pListView)
            P->pListView->ClampView();
}

void DIVazaduvudPanel::SetTextColorPreset(int Preset)
{
    // The index is limited before it is stored, so the later readers, GetTextColor and the
    // secondary colour, work with 0, 1 or 2. The restyling then carries the new colour to the
    // widgets, which hold copies of it.
    TextColorPresetIndex = std::clamp(Preset, 0, 2);
    RefreshStyleForCurrentSettings();
}

// ----
// [Style operations]
// ----

void DIVazaduvudPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    // The theme's style goes first and the Commander's values after it, in this and the other
    // style operations. In the other order the theme could write over the blue palette, the font
    // size and the padding.
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 20);
    if (bHeader)
        Set(pLabel->pBackgroundColor, 0.01f, 0.16f, 0.70f, 1.0f);
    else
        Set(pLabel->pBackgroundColor, 0.01f, 0.10f, 0.55f, 1.0f);
    Set(pLabel->pBorderColor, 0.46f, 0.78f, 1.0f, 1.0f);
    // The box is drawn for status and header labels only. The background and border colours are
    // set for plain labels as well, so ApplyTitleLook can switch the box on for a pane title
    // without choosing colours.
    pLabel->bHasBackground = pLabel->bHasBorder = bStatus || bHeader;
    pLabel->PaddingPx = bStatus ? 7.0 : 8.0;
    pLabel->FontPx = 18;
    Set(pLabel->pTextColor, GetTextColor());
}

void DIVazaduvudPanel::StyleButton(GLButton* pButton, bool bDestructive) const
{
    if (!pButton)
        return;
    GLThemeStyles::ApplyEditorButtonStyle(pButton);
    // Only the two fill colours depend on bDestructive: dark red for Delete and for cancelling a
    // transfer, blue for the others. Border, font and text are shared, so a button can change
    // between the two looks by being styled again, as UpdatePromptUi does with the confirm button.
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
    GLThemeStyles::ApplyEditorTextInputStyle(pInput);
    // The path fields, the filters and the prompt input are all styled here, so this one limit
    // holds for each of them.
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
    // The range matches the 0..1 progress values of the transfer snapshot, which UpdateTransferUi
    // passes on unscaled. The prefix and the fill colour are what tell the file bar from the
    // overall one.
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
    // The selected row of the active pane has a bright cyan fill, so its text turns nearly black.
    // The light preset colours would be hard to read on it.
    Set(pTarget->pActiveSelectedTextColor, 0.01f, 0.04f, 0.10f, 1.0f);
    Set(pTarget->pActiveSelectedSecondaryTextColor, 0.02f, 0.12f, 0.18f, 1.0f);
    pTarget->FontPx = PaneTextPx;
    pTarget->SecondaryFontPx = PaneSecondaryTextPx;
    pTarget->bShowHeader = true;
    // Heights follow the text with a floor under them. Text of 18 px gives a header and rows of 24
    // px and 4 px of padding; 40 px gives 46, 46 and 7.2; the smallest, 8 px, stops at a 24 px
    // header and 20 px rows.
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
    GLThemeStyles::ApplyEditorButtonStyle(pButton);
    // The shortcut that counts as active gets a yellow fill with dark text, the others red with
    // yellow text. The text colour is fixed in both cases and does not follow the text colour
    // preset, since it has to stand out against these fills.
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
    // Only alignment, box and font size are set. The colours of the pane titles come from
    // UpdatePane, because they depend on which pane is active.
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
    // Widgets that do not exist yet are passed as null and ignored by the style operations, so
    // this can run at any stage of building the panel. It writes neutral colours everywhere, and
    // the calls at its end bring back what depends on the panel's state.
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
        // The status style sets 18 px text and 7 px of padding, so the larger free-space line has
        // to be set after it and again on every restyling.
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
    // Comes last because the styles above treat both panes alike. UpdatePane then gives the active
    // pane its brighter title, list background and yellow border again; without it both would look
    // idle until the next label update.
    UpdatePaneLabels();
}

void DIVazaduvudPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    // One line, whatever a name in it holds: a line feed would put the rest under the key bar.
    // A tab keeps the line whole and stays (it parts the columns of a copied row).
    std::string Line;
    // The text is cut at its tabs and each piece goes through VisibleControls alone, which keeps
    // the tabs out of its reach. "a\tb" gives "a", then the tab, then "b". At the last piece Tab
    // is npos, and npos - Start is still longer than the rest, so substr takes everything that is
    // left.
    for (std::size_t Start = 0;;) {
        const std::size_t Tab = Text.find('\t', Start);
        Line += tarvik_text::VisibleControls(std::string_view(Text).substr(Start, Tab - Start));
        if (Tab == std::string::npos)
            break;
        Line += '\t';
        Start = Tab + 1;
    }
    // The text is read to its end before the member is replaced, so a caller may even pass
    // StatusText itself. The signal gets a copy of its own, which stays whole if a listener sets
    // another status.
    StatusText = std::move(Line);
    if (bEmitSignal)
        SignalStatusChanged.emit(std::string(StatusText));
}

// ----
// [Labels and toggles]
// ----

void DIVazaduvudPanel::UpdatePane(PaneID ID)
{
    // Brings every widget of one pane in line with its state: title, free space, path, filter,
    // view mode and list colours. It reads the state and writes the widgets, so it may be called
    // again at any time. The one part of the state it changes is the stored free-space line.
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
    // The free-space text is kept together with the folder it belongs to, and a new query starts
    // only when the folder differs or the text is empty. QueryRemoteFreeSpace stores the folder
    // and "Free: ..." before its work begins, so further updates find a match and do not ask the
    // server again. RunRemoteAction empties both fields to force a fresh answer.
    if (IsRemotePane(ID) && (P.FreeSpaceDirectory != P.CurrentDirectory || P.FreeSpaceText.empty())) {
        QueryRemoteFreeSpace(ID);
    } else if (P.FreeSpaceDirectory != P.CurrentDirectory || P.FreeSpaceText.empty()) {
        P.FreeSpaceDirectory = P.CurrentDirectory;
        DIVazaduvudDiskSpaceInfo Info;
        std::string Error;
        // An empty path and an audio CD path are settled before the disk is asked, thanks to the
        // order of the conditions. "Free: N/A" is stored like a real figure, so a failed query is
        // not repeated on each update, only after a change of folder or a cleared text.
        if (P.CurrentDirectory.empty() || DIVazaduvudIsCddaPath(P.CurrentDirectory) ||
            !DIVazaduvudQueryDiskSpace(P.CurrentDirectory, Info, &Error))
            P.FreeSpaceText = "Free: N/A";
        else
            P.FreeSpaceText = "Free: " + DIVazaduvudFormatFileSize(Info.AvailableBytes);
    }
    if (P.pFreeSpaceLabel) {
        // For a server's folder this may still be the "Free: ..." placeholder. The completion step
        // of the query writes the label itself when the figure arrives.
        P.pFreeSpaceLabel->sText = P.FreeSpaceText;
        Set(P.pFreeSpaceLabel->pBackgroundColor, bActivePane ? GLColor(0.015f, 0.16f, 0.72f, 0.96f)
                                                             : GLColor(0.015f, 0.10f, 0.54f, 0.96f));
        Set(P.pFreeSpaceLabel->pBorderColor,
            bActivePane ? GLColor(1.0f, 0.90f, 0.22f, 1.0f) : GLColor(0.48f, 0.78f, 1.0f, 1.0f));
        Set(P.pFreeSpaceLabel->pTextColor, bActivePane ? Text : Idle);
    }
    // A field with the focus is left alone, or an update in the middle of typing would replace
    // what the user has entered. It catches up at the first update after the focus has gone. The
    // comparison avoids resetting a field that already shows the right text.
    if (P.pPathInput && !P.pPathInput->bHasFocus) {
        const std::string Shown = divazaduvudpanel_internal::PathFieldText(P.CurrentDirectory);
        if (P.pPathInput->Text != Shown)
            P.pPathInput->SetText(Shown, false);
    }
    if (P.pFilterInput && !P.pFilterInput->bHasFocus && P.pFilterInput->Text != P.FilterText)
        P.pFilterInput->SetText(P.FilterText, false);
    // The enum value serves directly as the button's index, so the order of the button's entries
    // has to follow the order of the view modes.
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
    // Both calls refresh controls that depend on the panes as well, so a change of folder, active
    // pane or sort mode can be shown with this one operation.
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
            // Modes 0 to 7 are pairs, two for each list column: 4 and 5 both give column 2, and
            // the odd one sets the direction flag. A new mode placed among these values would
            // shift the pairs after it. Any other mode falls back to column 0 with the flag clear.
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
    // Everything below is worked out from ActivePrompt and bActiveConflictMultipleItems alone, and
    // every widget is either shown or hidden explicitly. Nothing of the previous prompt has to be
    // undone, but the function must run after each change of those two.
    const bool bAny = ActivePrompt != M::None;
    // The conflict questions use two button rows of their own in place of the ordinary prompt row.
    // The rename prompt of a conflict shows the details of both files too, but it needs the text
    // input and so keeps the ordinary row; that is why bDetails is wider than bConflictRows.
    const bool bConflictRows = ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict;
    const bool bDetails = bConflictRows || ActivePrompt == M::TransferConflictRename;
    const bool bDirectory = ActivePrompt == M::TransferDirectoryConflict;
    // A file conflict offers Skip, Rename and the choices for all files only when the transfer has
    // several items. With a single file, just Overwrite and Cancel remain.
    const bool bFullFileMenu = ActivePrompt == M::TransferFileConflict && bActiveConflictMultipleItems;
    GLPanel* C = pContentLayout;
    auto Show = [](GLChildWindow* W, bool bShow) {
        if (W)
            W->bVisible = bShow;
    };
    // Also takes the focus away, so that a button which was focused in an earlier prompt does not
    // come back focused when its row is shown again.
    auto Plain = [this](GLButton* B) {
        if (B) {
            B->bHasFocus = false;
            StyleButton(B, false);
        }
    };

    Show(pPromptLabel, bAny);
    if (C) {
        // The numbers are child indexes in the content layout, so adding a child before them means
        // changing them here. Hiding a widget does not give its height back, hence the 0.0 for
        // unused rows. An ordinary prompt takes one row of 44 px, a conflict question two of 44 px
        // plus 160 px for the details.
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
    // Hiding the input does not clear its focus flag, so it is cleared by hand; otherwise an
    // invisible field would still count as the focused one.
    if (pPromptInput && !bInput)
        pPromptInput->bHasFocus = false;

    Show(pPromptConfirmButton, bAny && !bConflictRows);
    if (pPromptConfirmButton) {
        // For a delete question and for the plain transfer conflict the confirm button starts with
        // the focus and in the red style. For the other prompts it loses both, since the same
        // button serves them all.
        const bool bStrong = DIVazaduvudPromptIsDelete(ActivePrompt) || ActivePrompt == M::TransferConflict;
        pPromptConfirmButton->bHasFocus = bStrong;
        StyleButton(pPromptConfirmButton, bStrong);
    }
    Show(pPromptSkipButton, ActivePrompt == M::TransferConflict);
    Plain(pPromptSkipButton);
    Show(pPromptCancelButton, bAny && !bConflictRows);
    Plain(pPromptCancelButton);

    Show(pConflictPrimaryButton, bConflictRows);
    // One button carries both meanings: the way to go on is to merge for an existing directory and
    // to overwrite for an existing file.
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
    UpdateConnectPromptUi();
    // Stays at the end, when the visibility and focus of every prompt widget are settled, so the
    // tab order is built from the final state.
    UpdateCommanderTabFocusOrder();
}

void DIVazaduvudPanel::ApplyTransferDialogLayout()
{
    if (!pTransferDialog)
        return;
    // With automatic layout on, the dialog would place its children itself and the fractions below
    // would have no effect.
    pTransferDialog->bAutoLayout = false;
    struct Place
    {
        GLChildWindow* Child;
        double YFrom, YTo, XTo;
    };
    // The fractions are measured from the dialog's top left corner; each entry holds top, bottom
    // and right edge, and all share a left edge of 0.02. The columns that end at 0.66 or 0.68
    // leave room for the gear card, which RenderTransferProgressGear draws from 0.775 to 0.98 of
    // the width and 0.14 to 0.82 of the height. Changing one side means checking the other.
    const Place Places[] = {
        {pTransferTitleLabel, 0.01, 0.02, 0.66},         {pTransferStageLabel, 0.06, 0.16, 0.66},
        {pTransferPathLabel, 0.18, 0.30, 0.66},          {pTransferOverallProgressBar, 0.35, 0.44, 0.68},
        {pTransferFileProgressBar, 0.48, 0.57, 0.68},    {pTransferOverallStatsLabel, 0.62, 0.70, 0.66},
        // The hint lies below the gear card, so it takes the dialog's width, as the buttons do.
        {pTransferIoStatsLabel, 0.72, 0.80, 0.66},       {pTransferHintLabel, 0.82, 0.89, 0.98},
        {pTransferDialog->GetChild(10), 0.92, 0.99, 0.98},
    };
    for (const Place& P : Places) {
        if (!P.Child)
            continue;
        P.Child->SX1 = 0.02;
        P.Child->SX2 = P.XTo;
        P.Child->SY1 = P.YFrom;
        P.Child->SY2 = P.YTo;
    }
}

void DIVazaduvudPanel::UpdateTransferDialogVisibility(bool bDialogVisible)
{
    if (bDialogVisible)
        ApplyTransferDialogLayout();
    // Read before the loop below overwrites the flags. It tells the first showing, which moves the
    // focus to Cancel, from the calls that repeat it every frame.
    const bool bWasVisible = pTransferOverlay && pTransferOverlay->bVisible && pTransferDialog &&
                             pTransferDialog->bVisible;
    for (GLChildWindow* W : std::initializer_list<GLChildWindow*>{
             pTransferOverlay, pTransferDialog, pTransferStageLabel, pTransferPathLabel, pTransferOverallProgressBar,
             pTransferFileProgressBar, pTransferOverallStatsLabel, pTransferIoStatsLabel, pTransferHintLabel,
             pTransferCancelButton, pTransferBackgroundButton})
        if (W)
            W->bVisible = bDialogVisible;
    // The title stays hidden even with the dialog open, although UpdateTransferUi keeps filling
    // its text.
    if (pTransferTitleLabel)
        pTransferTitleLabel->bVisible = false;
    if (!bDialogVisible) {
        // The dialog's buttons must not keep the focus while they are hidden. The restore button
        // is hidden here only if no transfer is left; with one running in the background,
        // UpdateTransferUi decides about it.
        for (GLButton* B : {pTransferCancelButton, pTransferBackgroundButton})
            if (B)
                B->bHasFocus = false;
        if (pTransferRestoreButton && !HasActiveTransfer())
            pTransferRestoreButton->bVisible = false;
        UpdateCommanderTabFocusOrder();
        return;
    }
    if (bWasVisible)
        return; // Tab moves between the two buttons
    // The focus is cleared in the whole panel first, so that a list or field under the dialog does
    // not stay focused beside the Cancel button.
    divazaduvudpanel_internal::ClearFocusRecursive(this);
    divazaduvudpanel_internal::FocusWidget(pTransferCancelButton);
    if (pTransferBackgroundButton)
        pTransferBackgroundButton->bHasFocus = false;
    UpdateCommanderTabFocusOrder();
    if (pTransferOverlay)
        BringChildToFront(11);
}

void DIVazaduvudPanel::UpdateTransferUi()
{
    // Without a job everything the last one left is reset: the gear's angle and byte count, the
    // dialog and the restore button. This branch runs every frame while no transfer is active, so
    // it does nothing that depends on being run once.
    if (!ActiveTransferJob) {
        pTransferGearTrackedJob = nullptr;
        TransferGearLastDoneBytes = 0;
        TransferGearAngle = 0.0;
        UpdateTransferDialogVisibility(false);
        if (pTransferRestoreButton)
            pTransferRestoreButton->bVisible = false;
        if (pHintLabel)
            pHintLabel->bVisible = false;
        return;
    }
    // Progress and conflict questions arrive without input: keep the frames coming.
    ReportAnimationDamage(*this);
    // One snapshot serves the whole update, so texts, bars and buttons show the same moment even
    // while the job moves on.
    const DIVazaduvudTransferUiSnapshot Snap = ActiveTransferJob->MakeUiSnapshot();
    DIVazaduvudTransferConflict Conflict;
    // A conflict becomes a question only when no other prompt is open. Until then it is simply
    // asked for again in the next frame, so a rename the user has begun is not pushed aside.
    if (ActivePrompt == DIVazaduvudPromptMode::None && ActiveTransferJob->GetPendingConflict(Conflict))
        OpenTransferConflictPrompt(Conflict);
    // Comes after the conflict check, so the dialog gives way in the same frame in which the
    // question opens, and returns by itself once the question is closed.
    UpdateTransferDialogVisibility(bTransferDialogForeground && !IsActiveTransferConflictPrompt());

    auto SetText = [](GLLabel* L, const std::string& Text) {
        if (L)
            L->sText = Text;
    };
    SetText(pTransferTitleLabel, Snap.TitleText);
    SetText(pTransferStageLabel, Snap.StageText);
    SetText(pTransferPathLabel, Snap.PathText);
    // The whole path is kept apart from the label's text, because FitTransferDialogText shortens
    // it to the label's width and must start from the full one each time.
    TransferCurrentPath = Snap.CurrentPath;
    SetText(pTransferOverallStatsLabel, Snap.OverallText);
    SetText(pTransferIoStatsLabel, Snap.IoText);
    SetText(pTransferHintLabel, Snap.HintText);
    for (auto [Bar, Value] : {std::pair{pTransferOverallProgressBar, Snap.OverallProgress01},
                              std::pair{pTransferFileProgressBar, Snap.FileProgress01}}) {
        if (Bar) {
            Bar->SetRange(0.0, 1.0);
            Bar->SetValue(Value);
        }
    }
    // Cancel works once: after the request the button reads "Canceling" and is inactive until the
    // job has ended.
    if (pTransferCancelButton) {
        pTransferCancelButton->sText = Snap.bCancelRequested ? "Canceling" : "Cancel";
        pTransferCancelButton->bActive = !Snap.bCancelRequested && !Snap.bFinished;
    }
    if (pTransferBackgroundButton) {
        pTransferBackgroundButton->sText = "Run in Background";
        pTransferBackgroundButton->bActive = !Snap.bFinished;
    }
    if (pTransferRestoreButton) {
        // The restore button appears only for a running transfer in the background and while no
        // prompt is open. Its text is renewed only when it is visible.
        pTransferRestoreButton->bVisible =
            !bTransferDialogForeground && !Snap.bFinished && ActivePrompt == DIVazaduvudPromptMode::None;
        pTransferRestoreButton->bHasFocus = false;
        pTransferRestoreButton->bActive = !Snap.bFinished;
        if (pTransferRestoreButton->bVisible)
            pTransferRestoreButton->sText = divazaduvudpanel_internal::TransferRestoreText(
                ActiveTransferJob->IsMove(), Snap.OverallProgress01, Snap.IoText);
    }
    if (pHintLabel)
        pHintLabel->bVisible = false;
    UpdateCommanderTabFocusOrder();
    // Kept as the last step because it releases the job. Nothing after this point may use
    // ActiveTransferJob without checking it again.
    if (Snap.bFinished)
        CompleteActiveTransferIfReady();
}

void DIVazaduvudPanel::CompleteActiveTransferIfReady()
{
    // The job is finished exactly once: this function resets it below, so a second call returns
    // here.
    if (!ActiveTransferJob || !ActiveTransferJob->IsFinished())
        return;
    const DIVazaduvudTransferUiSnapshot Snap = ActiveTransferJob->MakeUiSnapshot();
    if (Snap.bSucceeded) {
        // The marks are cleared before the panes are refreshed, so the new rows are built without
        // them. They stay after a failure or a cancelled transfer, and the user can start again
        // with the same selection.
        if (bActiveTransferClearsMarks)
            Pane(ActiveTransferSourcePane).MarkedPaths.clear();
        RefreshAllPanes();
        // DoneItems also counts items that were skipped or merged, so they are taken off to get
        // what was written: 10 done with 2 skipped and 1 merged gives 7. The comparison keeps the
        // subtraction from going below zero, which in an unsigned number would become a huge
        // count.
        const std::uint64_t Left = Snap.SkippedItems + Snap.MergedItems;
        SetStatusTextInternal(divazaduvudpanel_internal::TransferOutcomeText(
                                  ActiveTransferJob->IsMove(), Snap.DoneItems > Left ? Snap.DoneItems - Left : 0,
                                  Snap.SkippedItems),
                              true);
    } else {
        // A transfer that failed or was cancelled may have written some of its items already, so
        // the panes are read again here as well.
        RefreshAllPanes();
        SetStatusTextInternal(Snap.StageText, true);
    }
    // Everything needed from the job has been read by now. It is released before the prompt and
    // the dialog are closed, so those steps already see a panel without a transfer.
    ActiveTransferJob.reset();
    // A question of the ended job can no longer be answered: left open, none of its buttons
    // (Cancel included) would do anything.
    if (ActivePrompt == DIVazaduvudPromptMode::TransferDirectoryConflict ||
        ActivePrompt == DIVazaduvudPromptMode::TransferFileConflict ||
        ActivePrompt == DIVazaduvudPromptMode::TransferConflictRename)
        ClosePrompt(false);
    bActiveTransferClearsMarks = false;
    bTransferDialogForeground = false;
    UpdateTransferDialogVisibility(false);
    // The next transfer uses the same buttons, so the "Canceling" text and the inactive state of
    // this one are taken back.
    if (pTransferCancelButton) {
        pTransferCancelButton->sText = "Cancel";
        pTransferCancelButton->bActive = true;
    }
    if (pTransferBackgroundButton)
        pTransferBackgroundButton->bActive = true;
    if (pTransferRestoreButton)
        pTransferRestoreButton->bVisible = false;
    // The frame after the last one of the dialog must show the panes without it.
    ReportAnimationDamage(*this);
    SetActivePane(ActivePane, true);
}

void DIVazaduvudPanel::MoveTransferToBackground()
{
    if (!HasActiveTransfer())
        return;
    // Only the way it is shown changes; the job itself is not touched. The restore button follows
    // with the next UpdateTransferUi, which reads this flag.
    bTransferDialogForeground = false;
    UpdateTransferDialogVisibility(false);
    SetStatusTextInternal("Transfer running in background.", true);
    SetActivePane(ActivePane, true);
}

void DIVazaduvudPanel::RestoreTransferToForeground()
{
    if (!HasActiveTransfer())
        return;
    // The flag keeps the dialog open over the coming frames; the call after it only saves waiting
    // for the next one. If a conflict question is open, the next UpdateTransferUi hides the dialog
    // again until it is answered.
    bTransferDialogForeground = true;
    UpdateTransferDialogVisibility(true);
    SetStatusTextInternal("Transfer dialog restored.", true);
}

void DIVazaduvudPanel::RequestActiveTransferCancel()
{
    if (!HasActiveTransfer())
        return;
    // This only asks the job to stop. It remains the active transfer until it reports that it has
    // finished, and CompleteActiveTransferIfReady does the cleaning up then. The button is changed
    // at once so the click shows an effect before the next snapshot.
    ActiveTransferJob->RequestCancel();
    if (pTransferCancelButton) {
        pTransferCancelButton->sText = "Canceling";
        pTransferCancelButton->bActive = false;
    }
    SetStatusTextInternal("Cancel requested for active transfer.", true);
}

// ----
// [Transfer gear]
// ----

namespace divazaduvudpanel_internal {

std::string TransferOutcomeText(bool bMove, std::uint64_t WrittenItems, std::uint64_t SkippedItems)
{
    // Three forms, by the counts. Without skipped items no number is given: "Copied items
    // successfully." Seven written and two skipped give "Copied 7 items, 2 skipped."; none written
    // and one skipped in a move gives "Nothing moved: 1 item skipped."
    const char* Verb = bMove ? "Moved" : "Copied";
    if (SkippedItems == 0)
        return std::string(Verb) + " items successfully.";
    const auto Items = [](std::uint64_t N) { return std::to_string(N) + (N == 1 ? " item" : " items"); };
    if (WrittenItems == 0)
        return std::string(bMove ? "Nothing moved: " : "Nothing copied: ") + Items(SkippedItems) + " skipped.";
    return std::string(Verb) + " " + Items(WrittenItems) + ", " + std::to_string(SkippedItems) + " skipped.";
}

std::string TransferPausedText(bool bMove, bool bDirectory)
{
    return std::string(bMove ? "Move" : "Copy") + " paused: " + (bDirectory ? "directory" : "file") +
           " already exists.";
}

std::string TransferRestoreText(bool bMove, double OverallProgress01, const std::string& IoText)
{
    // The dashes stay when the progress is not a finite number, since rounding such a value to an
    // integer gives no usable result. Otherwise 0.426 in a move reads "Restore Move 43% | "
    // followed by the I/O text, and values outside 0..1 are limited first.
    std::string Percent = "--";
    if (std::isfinite(OverallProgress01))
        Percent = std::to_string(std::llround(std::clamp(OverallProgress01, 0.0, 1.0) * 100.0)) + "%";
    return std::string("Restore ") + (bMove ? "Move" : "Copy") + " " + Percent + " | " + IoText;
}

std::string TransferGearPercentText(double Progress01)
{
    // A progress that is not finite counts as 0. At least two digits are written, so 0.07 gives
    // "07%" and the text keeps its width from 00% to 99%; only "100%" is one cell longer.
    const double P = std::isfinite(Progress01) ? std::clamp(Progress01, 0.0, 1.0) : 0.0;
    char Text[16];
    std::snprintf(Text, sizeof(Text), "%02d%%", int(std::lround(P * 100.0)));
    return Text;
}

void DrawTransferGearShape(double Cx, double Cy, double InnerR, double OuterR, int Teeth, double Angle,
                           const GLColor& Colour, double AspectX)
{
    // The gear is a fan of triangles around the centre, two for each tooth. Their outer corners
    // alternate between the two radii, one triangle ending where the next begins, which makes a
    // closed star with as many points as teeth. Twelve teeth give 24 triangles of 15 degrees each.
    // Zero or negative teeth draw nothing.
    const int Steps = 2 * Teeth;
    if (Steps <= 0)
        return;
    std::vector<float> Points;
    // Six floats for each triangle: three corners with x and y.
    Points.reserve(size_t(Steps) * 6);
    constexpr double TwoPi = 6.283185307179586;
    for (int i = 0; i < Steps; ++i) {
        const double A0 = i * TwoPi / Steps + Angle, A1 = (i + 1) * TwoPi / Steps + Angle;
        const double R0 = i % 2 == 0 ? OuterR : InnerR, R1 = i % 2 == 0 ? InnerR : OuterR;
        Points.insert(Points.end(), {float(Cx), float(Cy), float(Cx + std::cos(A0) * R0 * AspectX),
                                     float(Cy + std::sin(A0) * R0), float(Cx + std::cos(A1) * R1 * AspectX),
                                     float(Cy + std::sin(A1) * R1)});
    }
    DIVazaduvudPanelDraw::DrawTriangles(Points, Colour);
}

void DrawTransferGearRing(double Cx, double Cy, double InnerR, double OuterR, double StartA, double SweepA,
                          const GLColor& Colour, double AspectX)
{
    // Both conditions are negated comparisons, so a NaN also ends here. A sweep of zero draws
    // nothing, which is how the progress ring stays empty at the start of a transfer.
    if (!(InnerR < OuterR) || !(SweepA > 0.0))
        return;
    constexpr double TwoPi = 6.283185307179586;
    // A full turn gets 72 segments, or 5 degrees each, and shorter arcs proportionally fewer, but
    // at least 8. A quarter turn takes 18; an arc of 2 percent would need only 2 and gets 8.
    const int Segments = std::max(8, int(std::ceil(72.0 * std::abs(SweepA) / TwoPi)));
    std::vector<float> Points;
    Points.reserve(size_t(Segments) * 12);
    for (int i = 0; i < Segments; ++i) {
        const double A0 = StartA + SweepA * i / Segments, A1 = StartA + SweepA * (i + 1) / Segments;
        const float Ix0 = float(Cx + std::cos(A0) * InnerR * AspectX), Iy0 = float(Cy + std::sin(A0) * InnerR);
        const float Ox0 = float(Cx + std::cos(A0) * OuterR * AspectX), Oy0 = float(Cy + std::sin(A0) * OuterR);
        const float Ix1 = float(Cx + std::cos(A1) * InnerR * AspectX), Iy1 = float(Cy + std::sin(A1) * InnerR);
        const float Ox1 = float(Cx + std::cos(A1) * OuterR * AspectX), Oy1 = float(Cy + std::sin(A1) * OuterR);
        // Each segment is a quad between the two radii, split into two triangles along the
        // diagonal from the inner start to the outer end.
        Points.insert(Points.end(), {Ix0, Iy0, Ox0, Oy0, Ox1, Oy1, Ix0, Iy0, Ox1, Oy1, Ix1, Iy1});
    }
    DIVazaduvudPanelDraw::DrawTriangles(Points, Colour);
}

} // namespace divazaduvudpanel_internal

void DIVazaduvudPanel::RenderTransferProgressGear(double DeltaX, double DeltaY)
{
    using namespace divazaduvudpanel_internal;
    if (!ActiveTransferJob || !bTransferDialogForeground || !pTransferDialog || !pTransferDialog->bVisible ||
        !pTransferOverlay || !pTransferOverlay->bVisible || !p || !p->pCoreSDL)
        return;
    const double X1 = pTransferDialog->LX1 + DeltaX, X2 = pTransferDialog->LX2 + DeltaX;
    // The vertical edges may come in either order, as in ReportAnimationDamage. From here on Y1 is
    // the top, the larger value, and H is positive for a dialog that has been laid out.
    const double Y1 = std::max(pTransferDialog->LY1, pTransferDialog->LY2) + DeltaY;
    const double Y2 = std::min(pTransferDialog->LY1, pTransferDialog->LY2) + DeltaY;
    const double W = X2 - X1, H = Y1 - Y2;
    if (!(W > 0.0) || !(H > 0.0))
        return;
    const double ScreenW = std::max(1, p->pCoreSDL->Width), ScreenH = std::max(1, p->pCoreSDL->Height);
    const DIVazaduvudTransferUiSnapshot Snap = ActiveTransferJob->MakeUiSnapshot();

    // The card fills the part of the dialog that ApplyTransferDialogLayout leaves free beside the
    // labels. It is painted in the dialog's own background colour, so its edge does not show.
    const double CardX1 = X2 - 0.225 * W, CardX2 = X2 - 0.02 * W;
    const double CardTop = Y1 - 0.14 * H, CardBottom = Y2 + 0.18 * H;
    DIVazaduvudPanelDraw::DrawRect(CardX1, CardTop, CardX2, CardBottom,
                                   pTransferDialog->pBackgroundColor ? *pTransferDialog->pBackgroundColor
                                                                     : GLColor(0.08f, 0.11f, 0.17f, 1.0f));
    // Radii are heights in NDC; x is scaled by the screen's aspect so the gear stays round.
    const double CardWPx = (CardX2 - CardX1) * ScreenW * 0.5, CardHPx = (CardTop - CardBottom) * ScreenH * 0.5;
    // The smaller side of the card decides. A card of 300 by 400 px gives a radius of 102 px; on a
    // screen 1080 px high that is 102 * 2 / 1080, about 0.189, because the screen's height spans 2
    // units. At 1920 by 1080 x is then scaled by 0.5625.
    const double RadiusPx = 0.34 * std::min(CardWPx, CardHPx);
    if (!(RadiusPx > 0.0))
        return;
    const double Radius = RadiusPx * 2.0 / ScreenH;
    const double AspectX = ScreenH / ScreenW;

    DIVazaduvudPanelDraw::OverlayGLState State;
    constexpr double TwoPi = 6.283185307179586;
    // The angle follows the bytes done and not the clock, so the gear stands still when the
    // transfer stalls. 2^33 bytes, 8 GiB, make one full turn of the base angle, so 1 GiB moves it
    // 45 degrees. The remainder keeps the angle within one turn.
    if (pTransferGearTrackedJob == ActiveTransferJob.get() && Snap.DoneBytes >= TransferGearLastDoneBytes) {
        TransferGearAngle += double(Snap.DoneBytes - TransferGearLastDoneBytes) * std::ldexp(1.0, -33) * TwoPi;
        TransferGearAngle = std::fmod(TransferGearAngle, TwoPi);
        TransferGearLastDoneBytes = Snap.DoneBytes;
    } else {
        // Another job, or a byte count smaller than the last, starts again at angle 0. The stored
        // pointer is only compared with the current job and not followed.
        pTransferGearTrackedJob = ActiveTransferJob.get();
        TransferGearLastDoneBytes = Snap.DoneBytes;
        TransferGearAngle = 0.0;
    }
    const double Angle = TransferGearAngle;
    const double Cx = (CardX1 + CardX2) * 0.5, Cy = (CardTop + CardBottom) * 0.54;
    const double Progress = std::isfinite(Snap.OverallProgress01) ? std::clamp(Snap.OverallProgress01, 0.0, 1.0) : 0.0;

    // Four translucent gears are laid over each other, each larger, a little faster and more
    // opaque than the one before. Adding i to the angle, in radians, keeps their teeth from lining
    // up. The green gear after them turns the other way.
    for (int i = 0; i < 4; ++i)
        DrawTransferGearShape(Cx, Cy, (0.47 + 0.08 * i) * Radius, (0.58 + 0.08 * i) * Radius, 12,
                              (0.9 + 0.18 * i) * Angle + i, GLColor(0.22f, 0.46f, 0.98f, float(0.10 + 0.07 * i)),
                              AspectX);
    DrawTransferGearShape(Cx, Cy, 0.58 * Radius, 0.82 * Radius, 14, -1.28 * Angle,
                          GLColor(0.08f, 0.78f, 0.45f, 0.66f), AspectX);
    {
        // The dark hub covers the centre, where all the fans meet, and gives the percentage a
        // plain ground. Its radius of 0.36 ends just inside the yellow ring, which begins at 0.40.
        std::vector<float> Disc;
        const double HubR = 0.36 * Radius;
        for (int i = 0; i < 48; ++i) {
            const double A0 = i * TwoPi / 48, A1 = (i + 1) * TwoPi / 48;
            Disc.insert(Disc.end(), {float(Cx), float(Cy), float(Cx + std::cos(A0) * HubR * AspectX),
                                     float(Cy + std::sin(A0) * HubR), float(Cx + std::cos(A1) * HubR * AspectX),
                                     float(Cy + std::sin(A1) * HubR)});
        }
        DIVazaduvudPanelDraw::DrawTriangles(Disc, GLColor(0.03f, 0.05f, 0.08f, 0.94f));
    }
    // This ring turns with the gear, and its length grows from 22 percent of a circle at the start
    // to 78 percent at the end; at half the transfer it is exactly half a circle.
    DrawTransferGearRing(Cx, Cy, 0.40 * Radius, 0.50 * Radius, 1.5 * Angle, (0.22 + 0.56 * Progress) * TwoPi,
                         GLColor(1.0f, 0.88f, 0.20f, 0.82f), AspectX);
    if (Rend* R = p->pRend; R && R->pTTF) {
        const std::string Text = TransferGearPercentText(Progress);
        const double CellW = std::max(1, R->pTTF->GetCellWidth(26));
        // Centres the text. Half its width in pixels is n * cell / 2, and a pixel is 2 / ScreenW
        // units, so the shift is n * cell / ScreenW. "42%" with cells of 14 px on 1920 px starts
        // about 0.022 left of the centre. The baseline lies about 9 px below it, roughly a third
        // of the 26 px text.
        const double TextX = Cx - double(Text.size()) * CellW / ScreenW;
        const double TextY = Cy - 26.0 * 0.34 * 2.0 / ScreenH;
        R->pTTF->Text3DL(Text.c_str(), float(TextX), float(TextY), 0.58f, 26, GLColor(0.95f, 0.98f, 1.0f, 0.96f));
    }
    // The outer ring is the real progress indicator: it starts at the bottom, at minus 90 degrees,
    // grows counterclockwise and closes at 100 percent. It fades once a cancel has been requested.
    DrawTransferGearRing(Cx, Cy, 0.86 * Radius, 0.96 * Radius, -TwoPi / 4.0, Progress * TwoPi,
                         GLColor(0.98f, 0.82f, 0.22f, Snap.bCancelRequested ? 0.5f : 0.86f), AspectX);
}

void DIVazaduvudPanel::UpdateDeletePromptVisuals()
{
    if (!pPromptConfirmButton)
        return;
    // The confirm button is shared by all prompts, so outside a delete question its ordinary
    // border width is put back. This runs every frame and thus also covers the moment the delete
    // prompt closes.
    if (!DIVazaduvudPromptIsDelete(ActivePrompt)) {
        pPromptConfirmButton->BorderWidth = 5.0;
        return;
    }
    const double Seconds = double(sdl_compat::SDL_GetTicks()) / 1000.0;
    // Maps the sine from -1..1 to 0..1. At 10 radians a second one pulse takes about 0.63 s.
    const float Pulse = float(std::sin(Seconds * 10.0) * 0.5 + 0.5);
    pPromptConfirmButton->BorderWidth = 6.5;
    Set(pPromptConfirmButton->pBorderColor, 0.58f, 0.10f, 0.10f, 1.0f);
    // Only the border for the focused state pulses, from dark red to a brighter one; the other
    // border stays still. UpdatePromptUi gives this button the focus when a delete question opens,
    // so the pulse is seen at once, and it stops when the focus moves to Cancel.
    Set(pPromptConfirmButton->pBorderColorFocussed, 0.82f + 0.18f * Pulse, 0.05f + 0.15f * Pulse,
        0.05f + 0.12f * Pulse, 1.0f);
    ReportAnimationDamage(*this);
}

// ----
// [Delete effect]
// ----

double DIVazaduvudPanel::HashToUnit(double Value)
{
    // A repeatable noise: the digits behind the decimal point of a large multiple of the sine. The
    // same input gives the same result, so the bolt needs no stored random numbers. Taking off the
    // floor keeps negative values in 0..1 too: -3.25 gives 0.75.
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
    // A set of paths, so each visible row is checked with one lookup however many entries are to
    // be deleted.
    std::set<std::string> Paths;
    for (const DIVazaduvudOperationEntry& E : Entries)
        Paths.insert(E.Path);
    // The rows and the visible entries are matched by index. The shorter length limits the loop in
    // case one of the two lists has been rebuilt and the other has not.
    const size_t Count = std::min(P.VisibleEntries.size(), P.pListView->GetRows().size());
    for (size_t i = 0; i < Count; ++i) {
        DIVazaduvudListView::ItemRect Rect;
        // A row for which the list gives no rectangle is left out. The result may hold fewer
        // rectangles than entries; it serves the drawing only and is no measure of what will be
        // deleted.
        if (Paths.count(P.VisibleEntries[i].Path) && P.pListView->GetItemRect(int(i), &Rect))
            OutRects.push_back({Rect.X1, Rect.YTop, Rect.X2, Rect.YBottom});
    }
    return !OutRects.empty();
}

void DIVazaduvudPanel::StartDeleteLightningEffect(std::vector<DeleteLightningRect> Rects,
                                                  std::function<void()> CommitAction)
{
    // Without rectangles the function returns and does not run CommitAction. A caller for whom
    // CollectDeleteSelectionRects found nothing has to carry out the deletion itself.
    if (Rects.empty() || !CommitAction)
        return;
    const double Duration = ClampedEffectDuration(DeleteLightningDurationSec);
    // With the effect turned off by a duration of 0 the action runs at once, before this function
    // returns. Otherwise it is stored and runs in a later frame, so the caller cannot count on the
    // rows being gone when the call comes back.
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
    // The duration is limited again and turned into whole milliseconds, the unit of the tick
    // counter: 0.45 s becomes 450.
    const std::uint64_t DurationMs = std::uint64_t(std::llround(ClampedEffectDuration(E.DurationSec) * 1000.0));
    if (sdl_compat::SDL_GetTicks() < E.StartMs + DurationMs)
        return;
    // The action is taken out and the effect reset before the action runs. It can then start a new
    // effect or redraw the panel without meeting the old one, and it cannot be run a second time.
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
    // The start is compared before subtracting, since the tick values are unsigned and a
    // difference below zero would become a huge number.
    const double Elapsed = Now > E.StartMs ? double(Now - E.StartMs) : 0.0;
    // Phase runs from 0 to 1 over the effect and drives the head of the bolt from the left edge of
    // a row to the right. It stays at 1 if a frame comes late.
    const double Phase = Duration > 0.0 ? std::clamp(Elapsed / (Duration * 1000.0), 0.0, 1.0) : 1.0;
    const double NowMs = double(Now);
    ReportAnimationDamage(*this);

    OverlayGLState State;
    if (Rend* R = p ? p->pRend : nullptr) {
        // Additive blending makes overlapping strokes brighter, which gives the glow. The call
        // goes straight to OpenGL, so the renderer's record of the current state is declared out
        // of date after it.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        R->invalidateGLStateCache();
    }
    for (size_t Index = 0; Index < E.Rects.size(); ++Index) {
        const DeleteLightningRect& Rect = E.Rects[Index];
        const double X1 = Rect.X1 + DeltaX, X2 = Rect.X2 + DeltaX;
        const double YTop = Rect.YTop + DeltaY, YBottom = Rect.YBottom + DeltaY;
        // An empty or reversed rectangle is passed over, and one with a NaN as well, because the
        // comparisons are negated.
        if (!(X1 < X2) || !(YTop > YBottom))
            continue;
        const double J = double(Index);
        const double Width = X2 - X1, Height = YTop - YBottom, CenterY = (YTop + YBottom) * 0.5;
        // Wider rows get more points, within limits: a width of 0.2 gives 24 segments, 0.05 would
        // give 6 and gets 10, and 1.0 stops at 28.
        const int Segments = int(std::clamp<long long>(std::llround(Width * 120.0), 10, 28));
        // The row's index J shifts every wave, so several rows flicker out of step. The fourth
        // power in Flash keeps it near zero most of the time with short peaks: a half becomes
        // 0.0625.
        const double Pulse = 0.5 * std::sin(12.0 * Phase + 0.03 * NowMs + J) + 0.5;
        const double Flash = std::pow(0.5 * std::sin(22.0 * Phase + 0.11 * NowMs + 0.37 * J) + 0.5, 4.0);
        const double Twitch = 0.015 + 0.011 * Pulse;
        const double Amplitude = std::max(0.004, 0.18 * Height) * (0.9 * Pulse + 0.7);

        std::vector<float> Points;
        Points.reserve(size_t(Segments + 1) * 2);
        for (int k = 0; k <= Segments; ++k) {
            const double t = double(k) / Segments;
            // The first noise changes with the phase, the second with the clock, and both differ
            // from point to point. Centred around zero and added to the wave, they move a point at
            // most 1.25 times Amplitude away from the middle of the row.
            const double NoiseA = HashToUnit(9.13 * k + 13.7 * J + 7.0 * Phase);
            const double NoiseB = HashToUnit(1.91 * k + 3.1 * J + 0.005 * NowMs);
            const double Wave = std::sin(12.0 * t + 16.0 * Phase + 0.055 * NowMs + 0.7 * J);
            const double x = X1 + t * Width + Twitch * std::sin(8.0 * t + J + 10.0 * Phase);
            const double y = CenterY + Amplitude * ((NoiseA - 0.5) * 0.95 + (NoiseB - 0.5) * 0.55 + 0.5 * Wave);
            Points.push_back(float(x));
            Points.push_back(float(y));
        }
        // The same line is drawn three times, from wide and faint to thin and bright, so that the
        // additive passes build a halo around a bright core.
        DrawPolyline(Points, GLColor(0.0f, 0.35f, 1.0f, 0.18f), 9.0);
        DrawPolyline(Points, GLColor(0.10f, 0.62f, 1.0f, 0.66f), 4.0);
        DrawPolyline(Points, GLColor(0.22f, 0.78f, 1.0f, 0.92f), 1.5);

        for (int k = 1; k < Segments; ++k) {
            const double tk = double(k) / Segments;
            // The strength of the side branches at a point. Near covers 0.14 on both sides of the
            // head, Trail fades over 0.42 behind it. With Phase at 0.5, the point at 0.4 gets
            // max(0.29, 0.76) = 0.76 and the point at 0.6 gets 0.29, so the branches light up
            // shortly before the head arrives and die away after it.
            const double Near = std::max(0.0, 1.0 - std::abs(tk - Phase) / 0.14);
            const double Trail = Phase >= tk ? std::clamp(1.0 - (Phase - tk) / 0.42, 0.0, 1.0) : 0.0;
            const double P = std::max(Near, Trail);
            if (P <= 0.02)
                continue;
            const double px = Points[size_t(k) * 2], py = Points[size_t(k) * 2 + 1];
            // Neighbouring points send their branches up and down in turn, and adding the row's
            // index swaps the pattern from one row to the next. The second, shorter branch goes
            // the opposite way.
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

        // The point nearest to the head. The limits keep it between 0 and Segments, the last index
        // of the Segments + 1 points.
        const long long HeadIndex = std::min<long long>(Segments, std::max<long long>(0, std::llround(Phase * Segments)));
        const double hx = Points[size_t(HeadIndex) * 2], hy = Points[size_t(HeadIndex) * 2 + 1];
        DrawLine(hx - 0.012 * Width, hy, hx + 0.014 * Width, hy, GLColor(0.02f, 0.58f, 1.0f, 0.82f), 6.0);
        DrawLine(hx - 0.01 * Width, hy, hx + 0.012 * Width, hy,
                 GLColor(1.0f, 1.0f, 1.0f, float(std::min(1.0, 0.55 + 0.45 * Flash))), 2.2);
    }
}

// ----
// [Row menu]
// ----

void DIVazaduvudPanel::RenderRowContextMenu(double DeltaX, double DeltaY)
{
    Rend* R = p ? p->pRend : nullptr;
    if (!bRowContextMenuOpen || !R || !R->pTTF || !p->pCoreSDL)
        return;
    // The number of texts is repeated below as the 6 of the loop and the 5 that limits the hover
    // index. A new item means changing those as well, and the order here is the one the hover
    // index refers to.
    static const char* const Items[] = {"Copy File Name", "Copy Size",      "Copy Date",
                                        "Copy Full Path", "Copy Row",       "Open Image Viewer"};
    const int FontPx = GLTheme::ScaleTextPx(18, 8, 256);
    const double W = std::max(1, p->pCoreSDL->Width);
    const double H = std::max(1, p->pCoreSDL->Height);
    double X1, YTop, X2, YBottom, RowH;
    RowContextMenuRect(X1, YTop, X2, YBottom, RowH);
    // The rectangle comes without the offset of this drawing pass, which is added before the mouse
    // is compared with it. The highlight then matches what is on the screen.
    X1 += DeltaX, X2 += DeltaX, YTop += DeltaY, YBottom += DeltaY;
    const Mouse* M = p->pMouse;
    ContextMenuHoverIndex = -1;
    // The rows are counted down from the top: with rows of 0.05 and the top at 0.40, a mouse at
    // 0.27 gives 2.6 and so item 2, "Copy Date". Exactly on the bottom edge the division gives 6,
    // which the limit turns into the last item. Outside the menu the index stays -1 and no row is
    // lit.
    if (M && M->X3D >= X1 && M->X3D <= X2 && M->Y3D <= YTop && M->Y3D >= YBottom)
        ContextMenuHoverIndex = std::clamp(int(std::floor((YTop - M->Y3D) / RowH)), 0, 5);

    DIVazaduvudPanelDraw::OverlayGLState State;
    // No texture may be bound while the plain rectangles are drawn, or it could tint their
    // colours.
    glBindTexture(GL_TEXTURE_2D, 0);
    DIVazaduvudPanelDraw::DrawRect(X1, YTop, X2, YBottom, GLColor(0.05f, 0.08f, 0.13f, 0.98f));
    DIVazaduvudPanelDraw::DrawLineRect(X1, YTop, X2, YBottom, GLColor(0.86f, 0.74f, 0.28f, 1.0f), 2.0);
    const double CellH = std::max(1, R->pTTF->GetCellHeight(FontPx)) * 2.0 / H;
    for (int i = 0; i < 6; ++i) {
        const double RowTop = YTop - i * RowH;
        if (i == ContextMenuHoverIndex)
            DIVazaduvudPanelDraw::DrawRect(X1, RowTop, X2, RowTop - RowH, GLColor(0.22f, 0.34f, 0.56f, 1.0f));
        // The baseline lies 0.35 of a cell below the middle of the row, which puts the letters
        // about in its centre. The left margin of 24 / W is 12 px, since the width spans 2 units.
        const double Baseline = RowTop - RowH * 0.5 - CellH * 0.35;
        R->pTTF->Text3DL(Items[i], float(X1 + 24.0 / W), float(Baseline), 0.43f, FontPx,
                         GLColor(0.96f, 0.98f, 1.0f, 1.0f));
    }
}

// ----
// [Rendering]
// ----

void DIVazaduvudPanel::RunFrameUpdates()
{
    // The first reading of the folders waits until the startup screen has gone. The flag is
    // cleared before the refresh, so it happens once.
    if (bInitialPaneRefreshPending && (!p || !p->bStartupLoadingVisible)) {
        bInitialPaneRefreshPending = false;
        RefreshAllPanes();
    }
    UpdateActivePaneFromFocus();
    // The order matters: the transfer update can open a question or hide widgets that had the
    // focus, and EnsureFocusTarget after it deals with a focus that was lost that way. The pulse
    // comes last, so that it writes over colours a restyled confirm button has just received.
    UpdateTransferUi();
    EnsureFocusTarget();
    UpdateDeletePromptVisuals();
}

void DIVazaduvudPanel::RunFrameOverlays(double DeltaX, double DeltaY)
{
    if (DeleteLightningEffect.bActive) {
        // Drawn first and updated after, so the frame in which the time runs out still shows the
        // bolt at its end. Only then does the stored deletion run, which may rebuild the rows.
        RenderDeleteLightningEffect(DeltaX, DeltaY);
        UpdateDeleteLightningEffect();
    }
    RenderTransferProgressGear(DeltaX, DeltaY);
}

bool DIVazaduvudPanel::FitConflictDetails()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!Font || !p->pCoreSDL || !pConflictSourceLabel || !pConflictDestinationLabel ||
        !pConflictSourceLabel->bVisible)
        return false;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    GLLabel& Sample = *pConflictSourceLabel;
    // The layout works in units of which the screen spans 2, hence the division by 2 when changing
    // to pixels. Only the source label is measured for the test below; it stands for both sides.
    const double WidthPx = std::fabs(Sample.LX2 - Sample.LX1) * W / 2.0;
    const double HeightPx = std::fabs(Sample.LY1 - Sample.LY2) * H / 2.0;
    // Nothing is done before the first layout or while the box keeps its size to within half a
    // pixel. A new pair of texts in a box of the same size is therefore fitted only if the stored
    // sizes have been reset.
    if (WidthPx <= 1.0 || HeightPx <= 1.0 ||
        (std::fabs(WidthPx - ConflictFitWidthPx) < 0.5 && std::fabs(HeightPx - ConflictFitHeightPx) < 0.5))
        return false;
    ConflictFitWidthPx = WidthPx, ConflictFitHeightPx = HeightPx;
    constexpr int kLargestPx = 20, kSmallestPx = 10;
    const std::pair<GLLabel*, const std::string*> Sides[] = {{pConflictSourceLabel, &ConflictSourceText},
                                                             {pConflictDestinationLabel, &ConflictDestinationText}};
    std::vector<std::string> Lines[2];
    int Cells[2] = {};
    for (int Side = 0; Side < 2; ++Side) {
        GLLabel* Label = Sides[Side].first;
        Lines[Side] = SplitLabelLines(*Sides[Side].second);
        const double Room = std::fabs(Label->LY1 - Label->LY2) * H / 2.0 - 2.0 * Label->PaddingPx;
        int Px = kLargestPx;
        // The largest size from 20 down to 10 px at which all lines fit one above the other, with
        // 15 percent for the spacing. Six lines with cells 20 px high need 138 px. At 10 px the
        // search ends, whether they fit or not.
        while (Px > kSmallestPx && 1.15 * Font->GetCellHeight(Px) * double(Lines[Side].size()) > Room)
            --Px;
        Label->FontPx = Px;
        const double Across = std::fabs(Label->LX2 - Label->LX1) * W / 2.0 - 2.0 * Label->PaddingPx;
        // How many characters fit in one line, which is the limit for the shortening below: 500 px
        // with cells of 11 px give 45.
        Cells[Side] = int(std::floor(Across / std::max(Font->GetCellWidth(Px), 1)));
    }
    // The two sides are read against each other: a line that must be cut is cut together
    // with its fellow, whole or cut, so two paths alike but for a folder keep that folder.
    std::string Text[2];
    for (size_t Line = 0; Line < std::max(Lines[0].size(), Lines[1].size()); ++Line) {
        std::string Shown[2];
        for (int Side = 0; Side < 2; ++Side)
            if (Line < Lines[Side].size())
                Shown[Side] = GLUtf8::ElideMiddle(Lines[Side][Line], Cells[Side]);
        if (Line < Lines[0].size() && Line < Lines[1].size()) {
            const std::string Pair[2] = {Lines[0][Line], Lines[1][Line]};
            // Only a side that did not fit is replaced; a line that is short enough stays whole
            // even if its fellow is cut. Both full lines are passed, and each side takes its own
            // part from the result, made for its own number of cells.
            for (int Side = 0; Side < 2; ++Side)
                if (Shown[Side] != Lines[Side][Line])
                    Shown[Side] = GLUtf8::ElideMiddleApart(Pair, Cells[Side])[size_t(Side)];
        }
        for (int Side = 0; Side < 2; ++Side)
            if (Line < Lines[Side].size())
                Text[Side] += (Line == 0 ? "" : "\n") + Shown[Side];
    }
    // The labels are filled from the stored full texts each time, not from what they show, so
    // making the window wider brings back the parts that were cut.
    for (int Side = 0; Side < 2; ++Side)
        Sides[Side].first->sText = Text[Side];
    return true;
}

void DIVazaduvudTransferOverlay::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                        double DeltaX, double DeltaY)
{
    // Over the panes as a window over another: the dialog hides what lies under it.
    if (bVisible && p && p->pRend)
        p->pRend->BeginCoveringLayer();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

bool DIVazaduvudPanel::FitTransferDialogText()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!Font || !p->pCoreSDL || !pTransferOverlay || !pTransferDialog || !pTransferDialog->bVisible ||
        !ActiveTransferJob || !pTransferPathLabel)
        return false;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const auto WidthPx = [&](const GLChildWindow& C) { return std::fabs(C.LX2 - C.LX1) * W / 2.0; };
    const auto HeightPx = [&](const GLChildWindow& C) { return std::fabs(C.LY1 - C.LY2) * H / 2.0; };
    const double OverlayW = WidthPx(*pTransferOverlay), OverlayH = HeightPx(*pTransferOverlay);
    if (OverlayW <= 1.0 || OverlayH <= 1.0 || WidthPx(*pTransferPathLabel) <= 1.0)
        return false;
    // Another job or a resized panel starts the fitting over at the smallest width and with no
    // size chosen. Within one job the dialog only gets wider and its text only smaller; otherwise
    // both would jump with every change in the length of the figures.
    if (pTransferFitJob != ActiveTransferJob.get() || std::fabs(OverlayW - TransferFitOverlayWidthPx) > 0.5 ||
        std::fabs(OverlayH - TransferFitOverlayHeightPx) > 0.5) {
        pTransferFitJob = ActiveTransferJob.get();
        TransferFitOverlayWidthPx = OverlayW, TransferFitOverlayHeightPx = OverlayH;
        TransferDialogWidth01 = 0.72;
        TransferTextPx = 0;
    }
    // The path is shortened to its label; every other line is shown whole.
    GLLabel* const Lines[] = {pTransferStageLabel, pTransferOverallStatsLabel, pTransferIoStatsLabel,
                              pTransferHintLabel};
    constexpr int kThemePx = 18, kLargestPx = 40;
    // The base sizes go through the theme's text scaling before they are measured. The floor of 1
    // keeps the divisions below from dividing by zero.
    const auto Cell = [&](int Px) { return std::max(Font->GetCellWidth(GLTheme::ScaleTextPx(Px, 8, 256)), 1); };
    const auto Across = [&](const GLLabel& L) { return WidthPx(L) - 2.0 * std::max(L.PaddingPx, 0.0); };

    // Wide enough for every line at the theme's size, up to nearly the whole panel.
    double Wanted = TransferDialogWidth01;
    for (GLLabel* L : Lines)
        if (L && Across(*L) > 1.0) {
            // One spare cell is added to each line. The label's width grows in proportion to the
            // dialog, so the dialog is scaled by needed over present width: at 0.72, a label of
            // 500 px with 16 px of padding and a line of 560 px asks for 0.72 * 576 / 500, about
            // 0.83.
            const double Needed = (GLUtf8::DisplayWidth(L->sText) + 1) * double(Cell(kThemePx));
            Wanted = std::max(Wanted, TransferDialogWidth01 * (Needed + WidthPx(*L) - Across(*L)) / WidthPx(*L));
        }
    const double Width01 = std::clamp(Wanted, 0.72, 0.98);
    // The rows' heights set the size as they would for the label alone; a line that would not
    // fit its width takes it down, never below the theme's size.
    int Px = kLargestPx;
    for (; Px > kThemePx; --Px) {
        bool bFits = true;
        for (GLLabel* L : Lines) {
            if (!L)
                continue;
            // The size the label's height allows: 48 px with a small font of 16 gives 18 * 48 /
            // 19.2 = 45. The factor is held between 0.5 and 4, so the result lies between 9 and
            // 72. A size is accepted only if every line passes both this and the width test.
            const int ByHeight = int(std::lround(
                kThemePx *
                std::clamp(HeightPx(*L) / std::max(1.0, 1.2 * (p->pRend ? p->pRend->FontSmallPx : 16)), 0.5, 4.0)));
            const double Scale = Width01 / TransferDialogWidth01; // the labels after this frame's widening
            bFits = bFits && Px <= ByHeight &&
                    (GLUtf8::DisplayWidth(L->sText) + 1) * double(Cell(Px)) <= Across(*L) * Scale;
        }
        if (bFits)
            break;
    }
    // A size already chosen for this job may shrink but not grow; 0 means none has been chosen
    // yet.
    if (TransferTextPx > 0)
        Px = std::min(Px, TransferTextPx);
    // Compared before the new values are stored. The result tells Render whether the frame just
    // laid out is already out of date.
    const bool bChanged = Px != TransferTextPx || Width01 != TransferDialogWidth01;
    TransferTextPx = Px;
    TransferDialogWidth01 = Width01;
    // The dialog stays centred: a width of 0.72 reaches from 0.14 to 0.86, the widest, 0.98, from
    // 0.01 to 0.99.
    pTransferDialog->SX1 = 0.5 - 0.5 * Width01;
    pTransferDialog->SX2 = 0.5 + 0.5 * Width01;
    for (GLLabel* L : {pTransferStageLabel, pTransferPathLabel, pTransferOverallStatsLabel, pTransferIoStatsLabel,
                       pTransferHintLabel})
        if (L) {
            // The label's own scaling is turned off, or it would change the common size again
            // according to its height.
            L->bScaleFontWithControl = false;
            L->FontPx = Px;
        }
    // "Current: " stays; the whole path loses its middle, as much as its room asks.
    if (!TransferCurrentPath.empty()) {
        static const std::string kPrefix = "Current: ";
        // One cell is left spare and the prefix takes 9: a label with room for 60 cells leaves 50
        // for the path. Broken UTF-8 is replaced before measuring, since a file name may hold any
        // bytes.
        const int Cells = int(std::floor(Across(*pTransferPathLabel) / Cell(Px))) - 1;
        pTransferPathLabel->sText =
            kPrefix + GLUtf8::ElideMiddle(GLUtf8::ReplaceInvalid(TransferCurrentPath), Cells - int(kPrefix.size()));
    }
    return bChanged;
}

void DIVazaduvudPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    RunFrameUpdates();
    // Fitted twice, before and after the drawing. This first pass uses the rectangles of the last
    // layout, so a changed text is usually right in the same frame; the second sees the rectangles
    // that GLPanel::Render has just computed.
    FitConflictDetails();
    FitTransferDialogText();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    // Laid out afresh: a label of another size is fitted for the next frame.
    const bool bConflictRefit = FitConflictDetails();
    // The function call stands first in the condition on purpose of its effect: with the flag in
    // front, a conflict refit would skip the transfer dialog's fitting in this frame.
    if ((FitTransferDialogText() || bConflictRefit) && p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Unknown);
    // The effects go over the finished panel, which is why they come after everything the base
    // class draws.
    RunFrameOverlays(DeltaX, DeltaY);
}

void DIVazaduvudPanel::Render(double DeltaX, double DeltaY)
{
    // This form only draws. The frame updates, the fitting and the overlays belong to the form
    // with six arguments, so none of them runs twice if a frame uses both.
    GLPanel::Render(DeltaX, DeltaY);
}

void DIVazaduvudPanel::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                     double DeltaX, double DeltaY)
{
    GLPanel::RenderOverlay(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    // The menu belongs to the overlay pass and comes after the children's overlays, so it lies on
    // top of them and of both panes.
    RenderRowContextMenu(DeltaX, DeltaY);
}

