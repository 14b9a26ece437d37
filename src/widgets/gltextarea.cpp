// GLTextArea's life cycle and input: construction, colours, keys, copy, cut and the
// asynchronous paste, click, Shift+click, drag selection and the wheel.
//
// Sections, in order: [Keys], [Clipboard], [Mouse]
#include "widgets/gltextarea.h"

#include <algorithm>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextarea_internal.h"
#include "widgets/glwidget_internal.h"

// Keys, clipboard and mouse all end up as changes to the caret, the selection, the text or
// ScrollRow. HandleGlobalKey deals with the Ctrl letter shortcuts itself and passes other mapped
// keys through the dispatcher to ExecuteKeyAction. A paste takes two steps: the key starts the
// read, and ApplyClipboardRequest inserts the result later. A click sets bDragSelecting, which
// MouseProcessing then uses to extend the selection for as long as the button is held. After a
// caret move, EnsureCursorVisible has to come before SyncScrollBarFromView, so that the bar
// receives the final scroll position.
GLTextArea::GLTextArea() = default;

GLTextArea::GLTextArea(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(static_cast<long>(iChildWindowID)))
{
}

GLTextArea::~GLTextArea()
{
    ClipboardRequest.Stop();
}

bool GLTextArea::Init()
{
    // If the base class fails, no colour has been allocated yet.
    if (!GLChildWindow::Init())
        return false;
    pBackColor = new GLColor(0.09f, 0.11f, 0.16f, 1.0f);
    pBorderColor = new GLColor(0.70f, 0.76f, 0.88f, 1.0f);
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    pTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pPlaceholderColor = new GLColor(0.62f, 0.66f, 0.75f, 1.0f);
    pCaretColor = new GLColor(1.0f, 0.98f, 0.35f, 1.0f);
    pSelectionColor = new GLColor(0.25f, 0.45f, 0.90f, 0.60f);
    ClampState();
    return true;
}

void GLTextArea::Destroy()
{
    ClipboardRequest.Stop();
    GLChildWindow::Destroy();
    // The loop runs over the addresses of the pointers so that it can null them as well; a second
    // Destroy then deletes only null pointers, which does nothing.
    for (GLColor** Colour : {&pBackColor, &pBorderColor, &pBorderFocusColor, &pTextColor, &pPlaceholderColor,
                             &pCaretColor, &pSelectionColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Keys]
// ----

namespace {

bool IsPrintableTextKey(int KeySym)
{
    return KeySym >= 32 && KeySym <= 126;
}

// The mapping written down in the header.
GLKeyAction ResolveTextAreaAction(int KeySym)
{
    using namespace sdl_compat;
    switch (static_cast<SDL_Keycode>(KeySym)) {
    case SDLK_LEFT: return GLKeyAction::MoveLeft;
    case SDLK_RIGHT: return GLKeyAction::MoveRight;
    case SDLK_UP: return GLKeyAction::MoveUp;
    case SDLK_DOWN: return GLKeyAction::MoveDown;
    case SDLK_PAGEUP: return GLKeyAction::PagePrev;
    case SDLK_PAGEDOWN: return GLKeyAction::PageNext;
    case SDLK_HOME: return GLKeyAction::MoveHome;
    case SDLK_END: return GLKeyAction::MoveEnd;
    case SDLK_BACKSPACE: return GLKeyAction::DeleteBackward;
    case SDLK_DELETE: return GLKeyAction::DeleteForward;
    case SDLK_TAB: return GLKeyAction::Edit;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return GLKeyAction::Confirm;
    case SDLK_ESCAPE: return GLKeyAction::Cancel;
    default: return GLKeyAction::None;
    }
}

using GLWidgetInternal::ShiftHeld;

} // namespace

// Starts the visible phase afresh, so the caret does not vanish right after a key or click.
void GLTextArea::RestartBlink()
{
    bCaretVisible = true;
    LastBlinkToggleMs = sdl_compat::SDL_GetTicks();
}

bool GLTextArea::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    // False leaves the key to the caller, as the area takes keys only while it is active, visible
    // and focused.
    if (!AcceptsTyping() || AltMod)
        return false;
    const int Px = ResolvedFontPx();
    const bool bDisplay = ColorMode == InlineColorsDisplay;
    if (ControlMod) {
        switch (static_cast<SDL_Keycode>(KeySym)) {
        // In Display mode both ends are worked out from display positions, the same way as for
        // Ctrl+Home and Ctrl+End, instead of being byte 0 and the text size.
        case SDLK_A: {
            const int Last = LineCount() - 1;
            SelectionAnchor = bDisplay ? IndexFromLineCol(0, 0) : 0;
            SelectionCaret = bDisplay ? IndexFromLineCol(Last, DisplayLineLength(Last)) : static_cast<int>(Text.size());
            CursorPos = SelectionCaret;
            EnsureCursorVisible(Px);
            SyncScrollBarFromView(Px);
            return true;
        }
        case SDLK_C: CopyToClipboard(); return true;
        case SDLK_X: CutToClipboard(Px); return true;
        case SDLK_V:
            // Collects an earlier read that has already finished before Start asks for the next
            // one.
            ApplyClipboardRequest();
            ClipboardRequest.Start();
            return true;
        // Other Ctrl combinations go on to the action table, which is how Ctrl+Home, Ctrl+End and
        // Ctrl+Return reach ExecuteKeyAction.
        default: break;
        }
    }
    const GLKeyAction Action = ResolveTextAreaAction(KeySym);
    // A printable key is reported as handled but inserts nothing here; its character comes in
    // through the text input methods. With Ctrl held it is left to the caller.
    if (Action == GLKeyAction::None)
        return !ControlMod && IsPrintableTextKey(KeySym);
    return GLDispatchKeyAction(Action, [&](GLKeyAction A) {
        if (!ExecuteKeyAction(A, ShiftMod, ControlMod, Px))
            return false;
        EnsureCursorVisible(Px);
        SyncScrollBarFromView(Px);
        RestartBlink();
        return true;
    });
}

// Returns true for every action it knows, even if nothing changes, as with Delete in a read-only
// area, so the key still counts as used.
bool GLTextArea::ExecuteKeyAction(GLKeyAction Action, bool ShiftMod, bool ControlMod, int Px)
{
    const bool bDisplay = ColorMode == InlineColorsDisplay;
    const int Size = static_cast<int>(Text.size());
    const auto Vertical = [&](int Rows) {
        int Row = 0, Col = 0;
        GetWrappedRowColFromRawIndex(CursorPos, Px, Row, Col);
        // -1 means that no column is remembered. The first vertical move stores it and the
        // following ones reuse it: going from column 20 across a row of 5 characters, the next row
        // is again asked for column 20. The other caret moves and the edits below reset it.
        if (PreferredColumn < 0)
            PreferredColumn = Col;
        MoveCursorTo(RawIndexFromWrappedRowCol(Row + Rows, PreferredColumn, Px), ShiftMod);
    };
    switch (Action) {
    case GLKeyAction::MoveLeft:
        if (bDisplay) {
            const int Target = PreviousDisplayCharRawIndex(CursorPos);
            // A negative target means there is no visible character before the caret, so it goes
            // to the first display position.
            MoveCursorTo(Target >= 0 ? Target : IndexFromLineCol(0, 0), ShiftMod);
        } else {
            MoveCursorTo(PreviousUtf8Index(CursorPos), ShiftMod);
        }
        PreferredColumn = -1;
        return true;
    case GLKeyAction::MoveRight:
        if (bDisplay) {
            // Past the whole visible character, however many bytes it has.
            const int Next = NextDisplayCharRawIndex(CursorPos);
            // Next can lie beyond hidden tokens: with the caret at 4 in front of "{red}x", Next is
            // 9 and the caret lands on 10. If no visible character follows, it goes to the end of
            // the text.
            MoveCursorTo(Next >= 0 ? NextUtf8Index(Next) : Size, ShiftMod);
        } else {
            MoveCursorTo(NextUtf8Index(CursorPos), ShiftMod);
        }
        PreferredColumn = -1;
        return true;
    case GLKeyAction::MoveUp: Vertical(-1); return true;
    case GLKeyAction::MoveDown: Vertical(1); return true;
    case GLKeyAction::PagePrev: Vertical(-VisibleRows(Px)); return true;
    case GLKeyAction::PageNext: Vertical(VisibleRows(Px)); return true;
    case GLKeyAction::MoveHome:
    case GLKeyAction::MoveEnd: {
        const bool bHome = Action == GLKeyAction::MoveHome;
        int Target = 0;
        if (ControlMod) {
            const int Last = LineCount() - 1;
            Target = bHome ? (bDisplay ? IndexFromLineCol(0, 0) : 0)
                           : (bDisplay ? IndexFromLineCol(Last, DisplayLineLength(Last)) : Size);
        } else {
            int Line = 0, Col = 0;
            // Without Ctrl, Home and End use the stored line and not the wrapped row: on a line
            // wrapped into three rows, End goes to the end of the third.
            GetLineColFromIndex(CursorPos, Line, Col);
            Target = bHome ? LineStart(Line) : LineEnd(Line);
        }
        MoveCursorTo(Target, ShiftMod);
        PreferredColumn = -1;
        return true;
    }
    case GLKeyAction::DeleteBackward:
    case GLKeyAction::DeleteForward: {
        if (bReadOnly)
            return true;
        PreferredColumn = -1;
        const bool bBack = Action == GLKeyAction::DeleteBackward;
        // A selection takes precedence, so both keys delete just the selection and no neighbouring
        // character.
        if (HasSelection()) {
            DeleteSelection(true);
        } else if (bDisplay) {
            const int At = bBack ? PreviousDisplayCharRawIndex(CursorPos) : NextDisplayCharRawIndex(CursorPos);
            if (At >= 0)
                DeleteDisplayCharAtRawIndex(At, true);
        } else if (bBack ? CursorPos > 0 : CursorPos < Size) {
            // Both ends lie on character boundaries, so a character is never split: Backspace at 5
            // behind a three-byte character gives From 2 and To 5.
            const int From = bBack ? PreviousUtf8Index(CursorPos) : NormalizeUtf8Index(CursorPos);
            const int To = bBack ? NormalizeUtf8Index(CursorPos) : NextUtf8Index(CursorPos);
            Text.erase(static_cast<size_t>(From), static_cast<size_t>(To - From));
            // The caret has to be set before ClearSelection collapses the selection onto it, and
            // the line index is rebuilt before the signal so that listeners find it matching the
            // text.
            CursorPos = NormalizeUtf8Index(From);
            ClearSelection(true);
            RebuildLineStarts();
            SignalTextChanged.emit(Text);
        }
        return true;
    }
    case GLKeyAction::Edit:
        if (!bReadOnly)
            InsertTextAtCursor("\t", true);
        PreferredColumn = -1;
        return true;
    case GLKeyAction::Confirm:
        // Submitting does not change the text, so it works in a read-only area too.
        if (ControlMod)
            SignalSubmitted.emit(Text);
        else if (!bReadOnly)
            InsertTextAtCursor("\n", true);
        PreferredColumn = -1;
        return true;
    case GLKeyAction::Cancel:
        bHasFocus = false;
        return true;
    default:
        return false;
    }
}

// ----
// [Clipboard]
// ----

void GLTextArea::CopyToClipboard()
{
    // Without a selection the whole text is copied.
    int Start = 0, End = static_cast<int>(Text.size());
    if (HasSelection())
        GetSelectionRange(Start, End);
    std::string Copied;
    if (ColorMode == InlineColorsDisplay)
        GLTextAreaText::BuildDisplayProjectionForRange(Text, Start, End, &Copied, nullptr);
    else
        Copied = Text.substr(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    DesktopClipboard::WriteText(Copied);
    SignalClipboardDebug.emit(Copied);
}

void GLTextArea::CutToClipboard(int Px)
{
    const bool bSelection = HasSelection();
    const std::string Cut = bSelection ? SelectedText() : Text;
    DesktopClipboard::WriteText(Cut);
    SignalClipboardDebug.emit(Cut);
    // In a read-only area the text has been written to the clipboard by now but stays in place.
    if (!bReadOnly) {
        if (bSelection)
            DeleteSelection(true);
        else if (!Text.empty() && ColorMode == InlineColorsDisplay)
            DeleteDisplayCharsInRawRange(0, static_cast<int>(Text.size()), true);
        else if (!Text.empty())
            SetText("", true);
    }
    EnsureCursorVisible(Px);
    SyncScrollBarFromView(Px);
    RestartBlink();
}

void GLTextArea::ApplyClipboardRequest()
{
    std::string Raw;
    if (!ClipboardRequest.Take(Raw))
        return;
    // The signal comes before the focus test, so it also reports text that is then dropped because
    // the area lost focus while the read was running.
    SignalClipboardDebug.emit(Raw);
    if (!bHasFocus)
        return;
    if (!bReadOnly && !Raw.empty()) {
        InsertTextAtCursor(SanitizeClipboardText(Raw), true);
        const int Px = ResolvedFontPx();
        EnsureCursorVisible(Px);
        SyncScrollBarFromView(Px);
    }
    RestartBlink();
}

// ----
// [Mouse]
// ----

void GLTextArea::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    const int Px = ResolvedFontPx();
    // With Shift held the click extends the selection to the hit position; without it the caret
    // just moves there.
    MoveCursorTo(HitCursorPos(x, y, Px), ShiftHeld());
    EnsureCursorVisible(Px);
    SyncScrollBarFromView(Px);
    bDragSelecting = true;
    RestartBlink();
}

void GLTextArea::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)x, (void)y;
    if (ButtonID == 0)
        bDragSelecting = false;
}

void GLTextArea::EventMouseOut()
{
    // bDragSelecting is left alone, so a drag that leaves the area goes on selecting.
    bHasMouseOver = false;
}

void GLTextArea::MouseProcessing()
{
    if (!bActive || !bVisible || !RectValid() || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const int Px = ResolvedFontPx();
    // The bar is read before it is written. While the user holds it, writing back is skipped, so
    // that the view does not work against the drag.
    SyncViewFromScrollBar(Px);
    if (!(pScrollV && (pScrollV->bDragging || pScrollV->bLeftDown)))
        SyncScrollBarFromView(Px);
    const auto MarkProcessed = [] {
        if (p && p->pTarvik)
            p->pTarvik->MarkChildWindowProcessed();
    };
    const bool bInside = ContainsPoint(M.X3D, M.Y3D);
    if (bInside)
        bHasMouseOver = true;
    // Every notch of the frame scrolls.
    const int Notches = M.Presses(Mouse::kWheelDown) - M.Presses(Mouse::kWheelUp);
    // Both counts are tested instead of their difference, so one notch up and one down in the same
    // frame still mark the window as processed.
    if ((bInside || bHasFocus) && (M.Presses(Mouse::kWheelUp) > 0 || M.Presses(Mouse::kWheelDown) > 0)) {
        // Three notches down and one up with MouseWheelRows 3 scroll by 6 rows, before the clamp
        // to the valid range.
        ScrollRow += Notches * MouseWheelRows;
        ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow(Px));
        SyncScrollBarFromView(Px);
        MarkProcessed();
    }
    const bool bLeft = M.pButton[0];
    if (bDragSelecting && bLeft) {
        // The position is not tested against the rectangle, so the selection follows the pointer
        // outside the area as well.
        MoveCursorTo(HitCursorPos(M.X3D, M.Y3D, Px), true);
        EnsureCursorVisible(Px);
        SyncScrollBarFromView(Px);
        MarkProcessed();
    }
    // The button state is checked every frame, so the drag ends even if no release event reaches
    // this area.
    if (!bLeft)
        bDragSelecting = false;
    if (bLeft && bInside)
        MarkProcessed();
}
