// The mount bar under each pane's filter: one shared shortcut list, a scroll offset per pane,
// the highlight of the mount that holds the pane's directory, and opening a shortcut
// (mounting a drive through udisksctl first). The panel's keys and its own pointer handling:
// the row menu, the transfer dialog's buttons and the overlay in front of the panes.
//
// Sections, in order: [Keys], [Pointer]
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"
#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glbutton.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltextinput.h"

namespace divazaduvudpanel_internal {

namespace {

// Works on the text alone: "." and ".." are resolved without touching the disk, so symbolic links
// are not followed. "/mnt/a/../b/" becomes "/mnt/b/" and then "/mnt/b"; the size test keeps the
// root from being stripped to nothing.
std::string NormalizePlain(const std::string& Path)
{
    std::string Text = std::filesystem::path(Path).lexically_normal().string();
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    return Text;
}

} // namespace

std::string NormalizeMountComparisonPath(const std::string& Path)
{
    if (Path.empty())
        return {};
    // A URI cannot go through NormalizePlain whole, because normalising would collapse the "//"
    // after the scheme.
    const size_t Scheme = Path.find("://");
    if (Scheme == std::string::npos)
        return NormalizePlain(Path);
    const size_t Slash = Path.find('/', Scheme + 3);
    if (Slash == std::string::npos)
        return Path;
    std::string Remote = NormalizePlain(Path.substr(Slash));
    if (Remote.empty())
        Remote = "/";
    return Path.substr(0, Slash) + Remote;
}

bool IsPathWithinMount(const std::string& CurrentPath, const std::string& MountPath)
{
    const std::string Current = NormalizeMountComparisonPath(CurrentPath);
    const std::string Mount = NormalizeMountComparisonPath(MountPath);
    // An empty path lies in no mount and holds nothing, not even another empty path.
    if (Current.empty() || Mount.empty())
        return false;
    if (Current == Mount)
        return true;
    // Equal paths have already returned, so a mount that holds the path must be strictly shorter.
    // This also keeps the index Mount.size() below within Current.
    if (Mount.size() >= Current.size() || Current.compare(0, Mount.size(), Mount) != 0)
        return false;
    // The prefix must end at a component boundary: "/mnt/usb" holds "/mnt/usb/a", where index 8 is
    // "/", but not "/mnt/usb2", where it is "2". The root already ends in "/", so it needs no
    // further separator.
    return Mount.back() == '/' || Current[Mount.size()] == '/';
}

} // namespace divazaduvudpanel_internal

namespace {

// Focus is dropped together with activity, since a mount button that kept it would still count in
// PaneInputHasFocus and hold back the pane keys.
void Deactivate(GLChildWindow* W, bool bHide)
{
    if (!W)
        return;
    W->bActive = false;
    W->bHasFocus = false;
    if (bHide)
        W->bVisible = false;
}

} // namespace

void DIVazaduvudPanel::RefreshMountShortcuts()
{
    MountShortcuts = DIVazaduvudBuildMountShortcuts();
    UpdateMountShortcutButtons();
}

// Works from the list already held; only RefreshMountShortcuts builds it anew.
void DIVazaduvudPanel::RefreshMountButtonStyles()
{
    UpdateMountShortcutButtons();
}

// The buttons are fixed slots and the list moves behind them: slot i shows shortcut i +
// MountShortcutOffset. Both panes share the list but keep their own offset and highlight. Run it
// after any change to the list, an offset or a pane's directory, or the labels and highlight go
// stale.
void DIVazaduvudPanel::UpdateMountShortcutButtons()
{
    using divazaduvudpanel_internal::IsPathWithinMount;
    using divazaduvudpanel_internal::NormalizeMountComparisonPath;
    for (PaneState* P : {&LeftPane, &RightPane}) {
        const size_t V = P->MountButtons.size(), N = MountShortcuts.size();
        if (V < N) {
            const size_t MaxOffset = N - V;
            // The list may have become shorter since the offset was set. With 5 slots and 8
            // shortcuts the largest offset is 3, which shows shortcuts 3 to 7.
            P->MountShortcutOffset = std::min(P->MountShortcutOffset, MaxOffset);
            for (GLButton* Arrow : {P->pMountPrevButton, P->pMountNextButton})
                if (Arrow)
                    Arrow->bVisible = true;
            if (GLButton* Prev = P->pMountPrevButton) {
                // At either end of the list the arrow stays visible but goes inactive and gives up
                // focus.
                Prev->bActive = P->MountShortcutOffset > 0;
                if (!Prev->bActive)
                    Prev->bHasFocus = false;
            }
            if (GLButton* Next = P->pMountNextButton) {
                Next->bActive = P->MountShortcutOffset < MaxOffset;
                if (!Next->bActive)
                    Next->bHasFocus = false;
            }
        } else {
            // Everything fits, so there is nothing to scroll and the arrows disappear.
            P->MountShortcutOffset = 0;
            Deactivate(P->pMountPrevButton, true);
            Deactivate(P->pMountNextButton, true);
        }

        const std::string Current = NormalizeMountComparisonPath(P->CurrentDirectory);
        for (size_t i = 0; i < V; ++i) {
            GLButton* Slot = P->MountButtons[i];
            if (!Slot)
                continue;
            const size_t Index = i + P->MountShortcutOffset;
            // Happens only when there are more slots than shortcuts; the spare slot is emptied so
            // that no old label or highlight remains.
            if (Index >= N) {
                Deactivate(Slot, true);
                Slot->sText.clear();
                StyleMountButton(Slot, false);
                continue;
            }
            const DIVazaduvudMountShortcut& S = MountShortcuts[Index];
            Slot->bVisible = true;
            Slot->bActive = true;
            Slot->sText = S.Label;
            bool bHighlight = IsPathWithinMount(Current, S.TargetPath);
            if (bHighlight) {
                const size_t Length = NormalizeMountComparisonPath(S.TargetPath).size();
                // The longest mount holding the directory wins. In "/mnt/usb/a" both "/" and
                // "/mnt/usb" match, and "/" loses with length 1 against 8. The whole list is
                // searched, so a more specific mount scrolled out of view still takes the
                // highlight from a visible one. Shortcuts with the same target are equally long
                // and are highlighted together.
                for (const DIVazaduvudMountShortcut& Other : MountShortcuts)
                    if (NormalizeMountComparisonPath(Other.TargetPath).size() > Length &&
                        IsPathWithinMount(Current, Other.TargetPath)) {
                        bHighlight = false;
                        break;
                    }
            }
            StyleMountButton(Slot, bHighlight);
        }
    }
}

void DIVazaduvudPanel::ScrollMountShortcuts(PaneID ID, int Direction)
{
    PaneState& P = Pane(ID);
    const size_t V = P.MountButtons.size(), N = MountShortcuts.size();
    // Without this test N - V below could wrap around, both being unsigned.
    if (V == 0 || V >= N)
        return;
    if (Direction < 0 && P.MountShortcutOffset > 0)
        --P.MountShortcutOffset;
    else if (Direction > 0 && P.MountShortcutOffset < N - V)
        ++P.MountShortcutOffset;
    UpdateMountShortcutButtons();
    // The pane becomes the active one even if its offset was already at the end and did not move.
    SetActivePane(ID, false);
}

// ShortcutIndex counts in the shared list, not in the visible slots, so a caller starting from a
// button must add the pane's offset.
void DIVazaduvudPanel::ActivateMountShortcut(PaneID ID, size_t ShortcutIndex)
{
    if (ShortcutIndex >= MountShortcuts.size())
        return;
    // A copy: a successful mount rebuilds the list.
    const DIVazaduvudMountShortcut Shortcut = MountShortcuts[ShortcutIndex];
    SetActivePane(ID, false);
    if (!Shortcut.bMountableDevice) {
        NavigateToPath(ID, Shortcut.TargetPath, false, DirectoryNavigation::Default);
        return;
    }
    // The device may have been mounted since the list was built, so this is looked up first and a
    // second mount is not attempted.
    std::string MountPoint = DIVazaduvudFindMountedPath(Shortcut.DevicePath);
    if (!MountPoint.empty()) {
        SetStatusTextInternal("Mounted " + Shortcut.Label + " at " + MountPoint, true);
        NavigateToPath(ID, MountPoint, false, DirectoryNavigation::Default);
        return;
    }
    SetStatusTextInternal("Mounting " + Shortcut.Label + " using udisksctl...", true);
    std::string Error;
    if (!DIVazaduvudMountDevice(Shortcut.DevicePath, MountPoint, Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    // Comes before the test for an empty mount point, so the bar is rebuilt after every successful
    // mount, even one that reported no path.
    RefreshMountShortcuts();
    if (MountPoint.empty()) {
        SetStatusTextInternal("Mounted " + Shortcut.Label + ", but no mount point was reported.", true);
        return;
    }
    SetStatusTextInternal("Mounted " + Shortcut.Label + " at " + MountPoint, true);
    NavigateToPath(ID, MountPoint, false, DirectoryNavigation::Default);
}

// ----
// [Keys]
// ----

namespace {

// A focused widget of the pane that takes keys of its own.
bool PaneInputHasFocus(const DIVazaduvudPanel::PaneState& P)
{
    auto Focused = [](const GLChildWindow* W) { return W && W->bHasFocus; };
    if (Focused(P.pPathInput) || Focused(P.pFilterInput) || Focused(P.pSortModeButton))
        return true;
    return std::any_of(P.MountButtons.begin(), P.MountButtons.end(), Focused);
}

} // namespace

// Claims F4 without modifiers only in a state where HandleGlobalKey would carry it through to
// EditSelectedEntry. A condition added to one of them that affects F4 belongs in the other too.
bool DIVazaduvudPanel::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    if (KeySym != sdl_compat::SDLK_F4 || ShiftMod || ControlMod || AltMod)
        return false;
    return HasCommanderFocus() && ActivePrompt == DIVazaduvudPromptMode::None &&
           !(HasActiveTransfer() && bTransferDialogForeground) && !PaneInputHasFocus(Pane(ActivePane));
}

// True means the key is used up, false leaves it to others. From the transfer dialog on, the order
// of the blocks is their priority: dialog, prompt, focused widget, then the pane keys, so a later
// block can rely on the earlier ones not applying.
bool DIVazaduvudPanel::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    namespace K = sdl_compat;
    if (!HasCommanderFocus())
        return false;
    const bool bCtrlOnly = ControlMod && !AltMod;
    const bool bPrompt = ActivePrompt != DIVazaduvudPromptMode::None;
    if (!bPrompt && !ControlMod && !AltMod) {
        PaneState& P = Pane(ActivePane);
        const bool bShrink = KeySym == '[' || KeySym == '-' || KeySym == K::SDLK_KP_MINUS;
        const bool bGrow = KeySym == '=' || KeySym == ']' || KeySym == K::SDLK_KP_PLUS;
        if ((bShrink || bGrow) && P.CurrentViewMode == DIVazaduvudListView::ViewThumbnails) {
            ApplyThumbnailSize(ActivePane, P.ThumbnailSizePx + (bGrow ? 16.0 : -16.0));
            return true;
        }
    } else if (bCtrlOnly && KeySym == '.' && !ShiftMod && !bPrompt) {
        ToggleShowHiddenEntries();
        return true;
    }

    // A conflict question is left out here so that its Return and Escape can reach the prompt
    // block below.
    if (HasActiveTransfer() && bTransferDialogForeground && !IsActiveTransferConflictPrompt()) {
        switch (KeySym) {
        case K::SDLK_TAB:
            return GLPanel::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
        case K::SDLK_RETURN:
        case K::SDLK_SPACE:
            return false; // the focused dialog button takes them
        case K::SDLK_ESCAPE:
            RequestActiveTransferCancel();
            return true;
        // F5 to F8 are not in this list; they fall to the default and are swallowed, so no further
        // copy, move, new directory or delete starts from the keyboard behind the dialog.
        case K::SDLK_F1: case K::SDLK_F2: case K::SDLK_F3: case K::SDLK_F4: case K::SDLK_F9:
        case K::SDLK_F10: case K::SDLK_F11: case K::SDLK_F12: case K::SDLK_KP_ENTER:
            return false;
        default:
            return true; // the panes are locked while the dialog is in front
        }
    }
    if (bPrompt) {
        switch (KeySym) {
        case K::SDLK_TAB:
            return GLPanel::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
        case K::SDLK_RETURN:
        case K::SDLK_KP_ENTER:
            ConfirmPrompt();
            return true;
        case K::SDLK_ESCAPE:
            HandlePromptCancel();
            return true;
        // Returning here rather than going on keeps pane keys such as Backspace or F8 from acting
        // behind the prompt.
        default:
            return false;
        }
    }
    // Without this, Backspace in the path field would navigate up and Space on a focused button
    // would mark an entry.
    if (PaneInputHasFocus(Pane(ActivePane)))
        return false;
    if (bCtrlOnly) {
        if (KeySym == K::SDLK_SPACE && !ShiftMod) {
            CalculateDirectorySizesForActivePane();
            return true;
        }
        return false;
    }
    if (ControlMod || AltMod)
        return false;
    switch (KeySym) {
    case K::SDLK_BACKSPACE:
        NavigateUp(ActivePane);
        return true;
    case K::SDLK_TAB:
        SetActivePane(PassivePane(), true);
        return true;
    case K::SDLK_RETURN:
    case K::SDLK_KP_ENTER:
        ActivateSelectedEntry(ActivePane);
        return true;
    case K::SDLK_SPACE:
    case K::SDLK_INSERT:
        ToggleMarkOnActivePane();
        return true;
    // Shift+8 is "*" on a US layout, matching the keypad's multiply key; a plain 8 is left
    // unhandled.
    case K::SDLK_8:
        if (!ShiftMod)
            return false;
        SelectAllInActivePane();
        return true;
    case K::SDLK_KP_MULTIPLY:
        SelectAllInActivePane();
        return true;
    case K::SDLK_F2:
        BeginRenamePrompt();
        return true;
    case K::SDLK_F4:
        EditSelectedEntry();
        return true;
    case K::SDLK_F5:
        if (ShiftMod) {
            RefreshAllPanes();
            SetStatusTextInternal("File panes refreshed.", true);
        } else {
            BeginCopyPrompt();
        }
        return true;
    case K::SDLK_F6:
        BeginMovePrompt();
        return true;
    case K::SDLK_F7:
        BeginMakeDirectoryPrompt();
        return true;
    case K::SDLK_F8:
        BeginDeletePrompt(!ShiftMod);
        return true;
    case K::SDLK_F11:
        // The key the SFTP layer's "no longer active" message names.
        BeginConnectPrompt();
        return true;
    default:
        return false;
    }
}

// ----
// [Pointer]
// ----

void DIVazaduvudPanel::RowContextMenuRect(double& X1, double& YTop, double& X2, double& YBottom, double& RowH) const
{
    // Results are in coordinates from -1 to 1 with y pointing up, so a pixel length becomes 2 *
    // length / window size. The size is held to at least 1 to keep the divisions defined.
    double W = 1.0, H = 1.0;
    if (p && p->pCoreSDL) {
        W = std::max(1, p->pCoreSDL->Width);
        H = std::max(1, p->pCoreSDL->Height);
    }
    // Fallback of 220 pixels when there is no font to measure.
    double Width = 440.0 / W;
    if (p && p->pRend && p->pRend->pTTF) {
        const int Cell = std::max(1, p->pRend->pTTF->GetCellWidth(GLTheme::ScaleTextPx(16, 8, 256)));
        // Room for 18 character cells plus 32 pixels: a cell of 10 gives 212 pixels, which is
        // about 0.22 in a window 1920 wide.
        Width = (18.0 * Cell + 32.0) * 2.0 / W;
    }
    // Each row is 30 pixels high.
    RowH = 60.0 / H;
    X1 = ContextMenuX;
    X2 = X1 + Width;
    // The menu is moved, not narrowed: with X1 at 0.90 and a width of 0.22 the right edge would be
    // 1.12, so both edges go left by 0.14. The bottom edge is treated alike by moving the menu up.
    if (X2 > 0.98) {
        X1 -= X2 - 0.98;
        X2 = 0.98;
    }
    YTop = ContextMenuY;
    // Six rows; the hover clamp in MouseProcessing must change along with this number.
    YBottom = YTop - 6.0 * RowH;
    if (YBottom < -0.98) {
        YTop += -0.98 - YBottom;
        YBottom = -0.98;
    }
}

namespace {

bool Inside(const GLChildWindow* W, double X, double Y)
{
    if (!W)
        return false;
    // The two y values may be stored in either order, so they are sorted before the test.
    const double Top = std::max(W->LY1, W->LY2), Bottom = std::min(W->LY1, W->LY2);
    return X >= W->LX1 && X <= W->LX2 && Y <= Top && Y >= Bottom;
}

// This frame's rectangle of a child placed by its fractions inside its parent's padding, as
// the toolkit lays it out when it draws.
void PlaceInside(const GLPanel* Parent, GLChildWindow* Child)
{
    if (!Parent || !Child)
        return;
    double X1, Y1, X2, Y2;
    Parent->GetChildRect(Child, X1, Y1, X2, Y2);
    Child->LX1 = X1, Child->LY1 = Y1, Child->LX2 = X2, Child->LY2 = Y2;
}

} // namespace

// Background state is brought up to date first, then the pointer is offered from front to back:
// row menu, transfer overlay, ordinary widgets. An early return keeps a click from also reaching
// what lies behind.
void DIVazaduvudPanel::MouseProcessing()
{
    UpdateActivePaneFromFocus();
    UpdateTransferUi();
    PollConnectAttempt();
    EnsureFocusTarget();
    Mouse* M = p ? p->pMouse : nullptr;
    Tarvik* App = p ? p->pTarvik : nullptr;
    auto MarkProcessed = [App] {
        if (App)
            App->MarkChildWindowProcessed();
    };
    if (M && bRowContextMenuOpen) {
        // True only in the frame in which the button goes down, so holding it does not repeat the
        // action.
        const bool bLeft = M->pButton[0] && !M->pPrevButton[0];
        const bool bRight = M->pButton[2] && !M->pPrevButton[2];
        double X1, YTop, X2, YBottom, RowH;
        RowContextMenuRect(X1, YTop, X2, YBottom, RowH);
        const double X = M->X3D, Y = M->Y3D;
        if (X >= X1 && X <= X2 && Y <= YTop && Y >= YBottom) {
            // With YTop 0.5, RowH 0.1 and Y 0.27 the quotient is 2.3, giving row 2. The clamp
            // matters on the bottom edge, which still counts as inside but divides to 6.
            ContextMenuHoverIndex = std::clamp(int(std::floor((YTop - Y) / RowH)), 0, 5);
            MarkProcessed();
            if (bLeft) {
                // Menu items are numbered from 1, hover rows from 0.
                HandleRowContextMenuItem(ContextMenuHoverIndex + 1);
                return;
            }
            if (bRight) {
                CloseRowContextMenu();
                return;
            }
        } else {
            ContextMenuHoverIndex = -1;
            // A press outside only closes the menu; it is used up and does not also select or
            // activate what is under the pointer.
            if (bLeft || bRight) {
                CloseRowContextMenu();
                MarkProcessed();
                return;
            }
        }
    }
    if (M && HasActiveTransfer() && bTransferDialogForeground && pTransferOverlay && pTransferDialog &&
        pTransferOverlay->bVisible) {
        // Outermost first, since each rectangle is derived from its parent's. Hit tests below read
        // these rectangles, so they must be placed before the loop. If child 10 is not a panel,
        // Row is null and the two buttons keep the rectangles they had.
        PlaceInside(this, pTransferOverlay);
        PlaceInside(pTransferOverlay, pTransferDialog);
        GLPanel* Row = dynamic_cast<GLPanel*>(pTransferDialog->GetChild(10));
        PlaceInside(pTransferDialog, Row);
        PlaceInside(Row, pTransferBackgroundButton);
        PlaceInside(Row, pTransferCancelButton);
        const bool bLeft = M->pButton[0] && !M->pPrevButton[0];
        const double X = M->X3D, Y = M->Y3D;
        struct Target
        {
            GLButton* Button;
            void (DIVazaduvudPanel::*Action)();
        };
        for (const Target& T : {Target{pTransferBackgroundButton, &DIVazaduvudPanel::MoveTransferToBackground},
                                Target{pTransferCancelButton, &DIVazaduvudPanel::RequestActiveTransferCancel}}) {
            if (!T.Button)
                continue;
            // Hover is updated even for an inactive button, but the action also needs bActive.
            const bool bOver = T.Button->bVisible && Inside(T.Button, X, Y);
            T.Button->bHasMouseOver = bOver;
            if (bOver && bLeft && T.Button->bActive) {
                (this->*T.Action)();
                MarkProcessed();
                return;
            }
        }
        // The overlay takes the pointer wherever it covers the panel, so the panes beneath do not
        // react while the dialog is in front.
        if (Inside(pTransferOverlay, X, Y)) {
            MarkProcessed();
            return;
        }
    }
    GLPanel::MouseProcessing();
}
