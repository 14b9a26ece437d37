// Keys, clicks, the wheel and header separator drags of DIVazaduvudListView.
#include "commander/divazaduvudlistview.h"

#include <algorithm>
#include <cstdint>

#include "commander/divazaduvudlistview_internal.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glkeyaction.h"

using namespace divazaduvudlistview_internal;

namespace {

// The list's keys in the shared action vocabulary; everything else passes through.
GLKeyAction ResolveCommanderListAction(int KeySym)
{
    using namespace sdl_compat;
    switch (static_cast<SDL_Keycode>(KeySym)) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return GLKeyAction::Activate;
    case SDLK_DOWN: return GLKeyAction::MoveDown;
    case SDLK_UP: return GLKeyAction::MoveUp;
    case SDLK_PAGEDOWN: return GLKeyAction::PageNext;
    case SDLK_PAGEUP: return GLKeyAction::PagePrev;
    case SDLK_HOME: return GLKeyAction::SelectFirst;
    case SDLK_END: return GLKeyAction::SelectLast;
    default: return GLKeyAction::PassThrough;
    }
}

// Only the key itself is compared: Shift makes no difference here, and HandleGlobalKey has turned
// Ctrl and Alt away before it asks.
bool IsZoomOut(int KeySym)
{
    using namespace sdl_compat;
    const auto Key = static_cast<SDL_Keycode>(KeySym);
    return Key == SDLK_LEFTBRACKET || Key == SDLK_MINUS || Key == SDLK_KP_MINUS;
}

bool IsZoomIn(int KeySym)
{
    using namespace sdl_compat;
    const auto Key = static_cast<SDL_Keycode>(KeySym);
    return Key == SDLK_EQUALS || Key == SDLK_RIGHTBRACKET || Key == SDLK_KP_PLUS;
}

// Null until the global p and its pTarvik are both set, so callers test the result before they
// touch the cursor.
Tarvik* App()
{
    return p ? p->pTarvik : nullptr;
}

Mouse* Pointer()
{
    return p ? p->pMouse : nullptr;
}

} // namespace

// Returns true when the key was consumed. The tests run from narrow to wide: Alt is refused
// outright, Ctrl is settled next, then Insert, Right, Left and the zoom keys, and what remains
// goes through the shared action table with targets worked out for the current view mode.
bool DIVazaduvudListView::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    if (!bActive || !bVisible || !bHasFocus || AltMod)
        return false;
    // Nothing with Ctrl gets past this block, so Ctrl+Home or Ctrl+Down do not move the selection.
    // Ctrl+A itself is consumed only while bUseActiveSelectionColor is set.
    if (ControlMod) {
        if (KeySym == static_cast<int>(SDLK_A) && bUseActiveSelectionColor) {
            SetAllMarked(true, true);
            return true;
        }
        return false;
    }
    if (KeySym == static_cast<int>(SDLK_INSERT)) {
        ToggleAndAdvanceSelection(true);
        return true;
    }
    const int Count = static_cast<int>(Rows.size());
    if (Count > 0 && KeySym == static_cast<int>(SDLK_RIGHT)) {
        // With rows in the list the key is consumed even when the selected index names none of
        // them; only the signal is held back.
        if (SelectedIndex >= 0 && SelectedIndex < Count)
            SignalItemActivated.emit(SelectedIndex);
        return true;
    }
    if (Count > 0 && KeySym == static_cast<int>(SDLK_LEFT)) {
        // Going up needs no selected row, so the index is sent without a range test; a receiver
        // must check it before using it as a row.
        SignalItemNavigateUp.emit(SelectedIndex);
        return true;
    }
    const bool bThumbnails = CurrentViewMode == ViewThumbnails;
    if (bThumbnails && (IsZoomOut(KeySym) || IsZoomIn(KeySym))) {
        // One press changes the size by 16 pixels, such as 160 to 176. Layout clamps the image
        // width to 72..768 whatever the field holds. In the table view these keys fall through to
        // the dispatch below as PassThrough.
        SetThumbnailSizePx(ThumbnailSizePx + (IsZoomIn(KeySym) ? 16.0 : -16.0));
        return true;
    }

    // Shift extends a selection only where bUseActiveSelectionColor is set; elsewhere it moves
    // like a plain key. The result is true even when the target equals the current row, so a key
    // pressed at either end of the list is still consumed.
    const auto MoveTo = [this, ShiftMod](int Target) {
        if (bUseActiveSelectionColor && ShiftMod)
            ApplyShiftSelectionAt(Target, true);
        else
            SetSelectedIndex(Target, true);
        return true;
    };
    const auto Activate = [this, Count] {
        if (SelectedIndex >= 0 && SelectedIndex < Count)
            SignalItemActivated.emit(SelectedIndex);
        return true;
    };

    if (bThumbnails && Count > 0) {
        // No selection (-1) counts as item 0 here, so with 5 columns Down goes to item 5.
        const int Current = std::clamp(SelectedIndex, 0, Count - 1);
        const int Columns = ThumbnailColumns(*this);
        const long long Page = static_cast<long long>(Columns) * ThumbnailRowsVisible();
        // Targets past either end land on the first or last item instead of keeping their column:
        // with 12 items in 5 columns, Down from 9 aims at 14 and gets 11, and Up from 3 aims at -2
        // and gets 0.
        const auto Clamped = [Count](long long Target) {
            return static_cast<int>(std::clamp<long long>(Target, 0, Count - 1));
        };
        return GLDispatchKeyAction(ResolveCommanderListAction(KeySym), [&](GLKeyAction Action) {
            switch (Action) {
            case GLKeyAction::Activate: return Activate();
            case GLKeyAction::MoveDown: return MoveTo(Clamped(static_cast<long long>(Current) + Columns));
            case GLKeyAction::MoveUp: return MoveTo(Clamped(static_cast<long long>(Current) - Columns));
            case GLKeyAction::PageNext: return MoveTo(Clamped(Current + Page));
            case GLKeyAction::PagePrev: return MoveTo(Clamped(Current - Page));
            case GLKeyAction::SelectFirst: return MoveTo(0);
            case GLKeyAction::SelectLast: return MoveTo(Count - 1);
            default: return false;
            }
        });
    }

    // Details table; on an empty list the targets clamp to -1 in SetSelectedIndex.
    const int Current = SelectedIndex;
    const int Visible = VisibleRows();
    return GLDispatchKeyAction(ResolveCommanderListAction(KeySym), [&](GLKeyAction Action) {
        switch (Action) {
        case GLKeyAction::Activate: return Activate();
        case GLKeyAction::MoveDown: return MoveTo(std::min(std::max(Current + 1, 0), Count - 1));
        case GLKeyAction::MoveUp: return MoveTo(std::max(Current - 1, 0));
        // std::clamp requires its upper bound not to be below the lower one; an empty list would
        // give -1, hence the inner max.
        case GLKeyAction::PageNext: return MoveTo(std::clamp(Current + Visible, 0, std::max(Count - 1, 0)));
        case GLKeyAction::PagePrev: return MoveTo(std::max(Current - Visible, 0));
        case GLKeyAction::SelectFirst: return MoveTo(0);
        case GLKeyAction::SelectLast: return MoveTo(Count - 1);
        default: return false;
        }
    });
}

void DIVazaduvudListView::EventMouseClick(int ButtonID, double X, double Y)
{
    if (ButtonID == 3 || ButtonID == 4) {
        // Buttons 3 and 4 are the wheel: 3 scrolls towards the start, 4 towards the end.
        // Thumbnails scroll by pixels, a part of the cell height, and the table by whole rows, at
        // least one even if MouseWheelRows is zero or negative.
        const double Direction = ButtonID == 3 ? -1.0 : 1.0;
        if (CurrentViewMode == ViewThumbnails)
            ThumbnailScrollPx += Direction * std::max(0.28 * ThumbnailCellHeightPx(*this), 24.0);
        else
            ScrollIndex = static_cast<int>(std::clamp<long long>(
                ScrollIndex + static_cast<long long>(Direction) * std::max(MouseWheelRows, 1), 0, MaxScrollIndex()));
        ClampView();
        // The bar must learn the new position now, since MouseProcessing and Render both sync the
        // view from the bar before they write to it.
        SyncScrollBarFromView();
        return;
    }
    if (ButtonID == 0) {
        // Separators are tried before header cells because they lie on the cells' edges; the other
        // way round, starting a resize would emit SignalHeaderClicked.
        const int Separator = SeparatorFromMouse(X, Y);
        if (Separator >= 0) {
            GLChildWindow::EventMouseClick(0, X, Y);
            DragSeparatorIndex = Separator;
            bDraggingSeparator = true;
            bDragStartTaken = false;
            ResizeColumnSeparator(Separator, X);
            return;
        }
        const int Column = HeaderColumnFromMouse(X, Y);
        if (Column >= 0) {
            GLChildWindow::EventMouseClick(0, X, Y);
            SignalHeaderClicked.emit(Column);
            return;
        }
        const int Row = RowIndexFromMouse(X, Y);
        if (Row < 0)
            return;
        GLChildWindow::EventMouseClick(0, X, Y);
        // The event carries no modifiers, so they are read from SDL at this moment. Ctrl wins when
        // Shift is held too.
        const sdl_compat::SDL_Keymod Mods = sdl_compat::SDL_GetModState();
        if (bUseActiveSelectionColor && (Mods & sdl_compat::SDL_KMOD_CTRL))
            ToggleSelectionAt(Row, true);
        else if (bUseActiveSelectionColor && (Mods & sdl_compat::SDL_KMOD_SHIFT))
            SelectRange(Row, true);
        else
            SetSelectedIndex(Row, true);
        // The selection has already changed when a double click emits SignalItemActivated, and the
        // modifiers play no part in it.
        const std::uint64_t Now = sdl_compat::SDL_GetTicks();
        // Unsigned: a clock that went back reads as a long gap, never as a double click.
        if (LastClickIndex == Row && Now - LastClickMs <= DoubleClickMs)
            SignalItemActivated.emit(Row);
        LastClickIndex = Row;
        LastClickMs = Now;
        return;
    }
    if (ButtonID == 2) {
        const int Row = RowIndexFromMouse(X, Y);
        if (Row < 0)
            return;
        GLChildWindow::EventMouseClick(2, X, Y);
        // Selecting comes before the signal, so a receiver already finds the clicked row selected.
        SetSelectedIndex(Row, true);
        SignalRowContextRequested.emit(Row, ColumnFromMouse(X), X, Y);
    }
}

void DIVazaduvudListView::EventMouseRelease(int ButtonID, double X, double Y)
{
    if (ButtonID == 0) {
        bDraggingSeparator = false;
        DragSeparatorIndex = -1;
        bDragStartTaken = false;
    }
    GLChildWindow::EventMouseRelease(ButtonID, X, Y);
}

void DIVazaduvudListView::EventMouseOut()
{
    bHasMouseOver = false;
    HoverIndex = -1;
}

void DIVazaduvudListView::MouseProcessing()
{
    if (!bActive || !bVisible || !HasRect(*this))
        return;
    const Mouse* M = Pointer();
    Tarvik* Application = App();
    // A missing pointer counts as a released button. That ends a running drag and is also why the
    // drag branch may use M without a test.
    const bool bLeftDown = M && M->pButton[0];
    if (bDraggingSeparator) {
        // Wherever the pointer is: a drag continues outside the list and ends on any release.
        if (bLeftDown) {
            ResizeColumnSeparator(DragSeparatorIndex, M->X3D);
            if (Application)
                Application->SetChildWindowCursorAndMarkProcessed(Tarvik::CursorResizeLeft);
        } else {
            bDraggingSeparator = false;
            DragSeparatorIndex = -1;
            bDragStartTaken = false;
        }
    }
    // The order matters: the view first takes over a position set on the bar, then the bar gets
    // the resulting one. Hover is looked up afterwards, against the rows now in place.
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    if (!M || !ContainsPoint(M->X3D, M->Y3D)) {
        HoverIndex = -1;
        return;
    }
    bHasMouseOver = true;
    HoverIndex = RowIndexFromMouse(M->X3D, M->Y3D);
    if (Application && SeparatorFromMouse(M->X3D, M->Y3D) >= 0) {
        Application->SetChildWindowCursor(Tarvik::CursorResizeLeft);
        Application->MarkChildWindowProcessed();
    }
    if (Application && bLeftDown)
        Application->MarkChildWindowProcessed();
}
