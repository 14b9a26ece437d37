// GLTerminalView's input: keys and typed text to bytes, the keyboard grab, the mouse (reports,
// wheel, scroll bar, selection), copying screen text and the asynchronous paste.
//
// Sections, in order: [Keys], [Grab], [Mouse], [Clipboard]
#include "tools/glterminalwindow.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"

namespace sc = sdl_compat;

// The range picks the length, the lead byte takes the top bits and each following byte carries six
// more. 0x20AC falls in the three-byte range: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, so E2 82 AC.
// Codepoint 0 gives a string holding one zero byte, and a value above 0x10FFFF becomes '?'.
std::string CodepointToUtf8(std::uint32_t Codepoint)
{
    std::string Out;
    if (Codepoint < 0x80) {
        Out += static_cast<char>(Codepoint);
    } else if (Codepoint < 0x800) {
        Out += static_cast<char>(0xC0 | (Codepoint >> 6));
        Out += static_cast<char>(0x80 | (Codepoint & 0x3F));
    } else if (Codepoint < 0x10000) {
        Out += static_cast<char>(0xE0 | (Codepoint >> 12));
        Out += static_cast<char>(0x80 | ((Codepoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Codepoint & 0x3F));
    } else if (Codepoint <= 0x10FFFF) {
        Out += static_cast<char>(0xF0 | (Codepoint >> 18));
        Out += static_cast<char>(0x80 | ((Codepoint >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Codepoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Codepoint & 0x3F));
    } else {
        Out += '?';
    }
    return Out;
}

namespace {

constexpr int kKeyInsert = 0x40000049;

constexpr const char* kPasteStart = "\x1b[200~";
constexpr const char* kPasteEnd = "\x1b[201~";
// Both markers are six bytes long, which lets WithoutPasteMarkers compare one tail length against
// either of them.
constexpr std::size_t kPasteMarkerBytes = 6;

// Tells which keys belong to the terminal even when KeyToSequence has no bytes for them. A plain
// 'a' is such a key: it is claimed here, and its character is written by the typed-text methods.
bool IsTerminalInputKey(int KeySym, bool ControlMod, bool AltMod)
{
    if (KeySym >= 32 && KeySym <= 126 && !ControlMod)
        return true;
    switch (KeySym) {
    case sc::SDLK_BACKSPACE:
    case sc::SDLK_TAB:
    case sc::SDLK_RETURN:
    case sc::SDLK_ESCAPE:
    case sc::SDLK_DELETE:
    case kKeyInsert:
    case sc::SDLK_HOME:
    case sc::SDLK_PAGEUP:
    case sc::SDLK_END:
    case sc::SDLK_PAGEDOWN:
    case sc::SDLK_RIGHT:
    case sc::SDLK_LEFT:
    case sc::SDLK_DOWN:
    case sc::SDLK_UP:
    case sc::SDLK_KP_ENTER:
        return true;
    default:
        break;
    }
    // Control+Alt+letter is left out, so without the grab it gets no priority, although
    // KeyToSequence does have bytes for it.
    return ControlMod && !AltMod && KeySym >= 'a' && KeySym <= 'z';
}

// The twelve keys must be consecutive values: KeyToSequence indexes its table with KeySym -
// SDLK_F1, and this range keeps the index within 0 to 11.
bool IsFunctionKey(int KeySym)
{
    return KeySym >= static_cast<int>(sc::SDLK_F1) && KeySym <= static_cast<int>(sc::SDLK_F12);
}

void MarkProcessed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

// The clipboard text with every paste marker taken out, also those that taking one out
// would assemble from its neighbours, so the text cannot end the bracket early.
std::string WithoutPasteMarkers(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    // Only the byte just added can complete a marker, so checking the tail after each one is
    // enough and Out never holds a whole marker between rounds. With an end marker placed inside
    // another one, as in ESC[20, ESC[201~, 1~, the inner one is cut first, Out is back at ESC[20,
    // and the following 1~ completes the outer one, which is cut too.
    for (const char c : Text) {
        Out.push_back(c);
        if (Out.size() >= kPasteMarkerBytes) {
            const char* Tail = Out.data() + Out.size() - kPasteMarkerBytes;
            if (std::equal(Tail, Tail + kPasteMarkerBytes, kPasteEnd) ||
                std::equal(Tail, Tail + kPasteMarkerBytes, kPasteStart))
                Out.resize(Out.size() - kPasteMarkerBytes);
        }
    }
    return Out;
}

} // namespace

// ----
// [Keys]
// ----
// KeyToSequence, WantsPriorityGlobalKey, HandleGlobalKey, typed text.

std::string GLTerminalView::KeyToSequence(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    // The zero byte needs the count constructor: built from a literal the string would be empty,
    // and HandleGlobalKey takes an empty result to mean that there is nothing to send.
    if (ControlMod && !ShiftMod && !AltMod && KeySym == sc::SDLK_SPACE)
        return std::string(1, '\0');

    bool AppCursor = false;
    {
        // Held just long enough to copy the mode. Callers must not hold Mutex already, since
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> Lock(Mutex);
        AppCursor = ApplicationCursorKeys;
    }
    std::string Named;
    switch (KeySym) {
    case sc::SDLK_RETURN:
    case sc::SDLK_KP_ENTER:
        Named = "\r";
        break;
    case sc::SDLK_BACKSPACE:
        Named = "\x7f";
        break;
    case sc::SDLK_TAB:
        // Shift+Tab is the back-tab sequence; with Control held as well it stays a plain tab.
        Named = ShiftMod && !ControlMod ? "\x1b[Z" : "\t";
        break;
    case sc::SDLK_ESCAPE:
        Named = "\x1b";
        break;
    case sc::SDLK_DELETE:
        Named = "\x1b[3~";
        break;
    case kKeyInsert:
        Named = "\x1b[2~";
        break;
    // Home and End follow the cursor-key mode, as the terminfo's khome and kend (after smkx)
    // say.
    case sc::SDLK_HOME:
        Named = AppCursor ? "\x1bOH" : "\x1b[H";
        break;
    case sc::SDLK_END:
        Named = AppCursor ? "\x1bOF" : "\x1b[F";
        break;
    case sc::SDLK_PAGEUP:
        Named = "\x1b[5~";
        break;
    case sc::SDLK_PAGEDOWN:
        Named = "\x1b[6~";
        break;
    case sc::SDLK_UP:
        Named = AppCursor ? "\x1bOA" : "\x1b[A";
        break;
    case sc::SDLK_DOWN:
        Named = AppCursor ? "\x1bOB" : "\x1b[B";
        break;
    case sc::SDLK_RIGHT:
        Named = AppCursor ? "\x1bOC" : "\x1b[C";
        break;
    case sc::SDLK_LEFT:
        Named = AppCursor ? "\x1bOD" : "\x1b[D";
        break;
    default:
        // Modifiers do not change a function key's sequence. F5 has index 4 and sends ESC[15~.
        if (IsFunctionKey(KeySym)) {
            static const char* const kFunctionKeys[12] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                                          "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                                          "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
            Named = kFunctionKeys[KeySym - sc::SDLK_F1];
        }
        break;
    }
    // Alt is expressed by a leading ESC, but only where the sequence does not start with one:
    // Alt+Enter sends ESC CR, while Alt+Up sends the same bytes as Up.
    if (!Named.empty())
        return AltMod && Named[0] != '\x1b' ? "\x1b" + Named : Named;

    // Control maps a letter to its position in the alphabet: 'c' is 0x63, less 0x60 gives 0x03.
    // Shift is not looked at, so Control+Shift+A also sends 0x01; HandleGlobalKey takes out its
    // own Control+Shift shortcuts before it asks for bytes.
    if (ControlMod && KeySym >= 'a' && KeySym <= 'z') {
        const std::string Byte(1, static_cast<char>(KeySym - 0x60));
        return AltMod ? "\x1b" + Byte : Byte;
    }
    // Alt+b sends ESC b and Alt+Shift+b sends ESC B; Shift alters letters only.
    if (AltMod && !ControlMod && KeySym >= 32 && KeySym <= 126) {
        char c = static_cast<char>(KeySym);
        if (ShiftMod && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return std::string("\x1b") + c;
    }
    // Plain printable keys end here with no bytes. Returning them as well would type each
    // character twice, once for the key and once through HandleTextInput.
    return std::string();
}

bool GLTerminalView::HasTerminalFocus() const
{
    return bHasFocus || (pParentGLWindow && pParentGLWindow->bHasFocus);
}

// Only answers whether the view claims the key and changes nothing. Its cases mirror the branches
// of HandleGlobalKey, so a shortcut added there needs its counterpart here to get the same
// priority.
bool GLTerminalView::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    if (!HasTerminalFocus())
        return false;
    if (ShiftMod && !ControlMod && !AltMod && (KeySym == sc::SDLK_PAGEUP || KeySym == sc::SDLK_PAGEDOWN))
        return true;
    if (KeySym == sc::SDLK_ESCAPE && EscapeHandler)
        return true;
    if (ControlMod && ShiftMod && (KeySym == 'c' || KeySym == 'g' || KeySym == 'v'))
        return true;
    // IsTerminalInputKey refuses printable keys under Control, so Control+Space has to be named
    // here or it would be claimed only while the grab is on.
    if (ControlMod && !ShiftMod && !AltMod && (KeySym == 'z' || KeySym == sc::SDLK_SPACE))
        return true;
    if (IsFunctionKey(KeySym))
        return true;
    return KeyboardGrab || IsTerminalInputKey(KeySym, ControlMod, AltMod);
}

bool GLTerminalView::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (!HasTerminalFocus())
        return false;

    if (ShiftMod && !ControlMod && !AltMod && (KeySym == sc::SDLK_PAGEUP || KeySym == sc::SDLK_PAGEDOWN)) {
        std::lock_guard<std::mutex> Lock(Mutex);
        // On the alternate screen the key is not used for scrolling; it drops out of this chain
        // and goes to the program as an ordinary page key.
        if (!AlternateScreen) {
            // A page leaves two rows of overlap: with 24 rows it moves 22 lines. Very small views
            // still move by one. ScrollbackOffset counts lines back from the live screen, so 0 is
            // live and the scrollback size is the oldest position.
            const int Page = std::max(Rows - 2, 1);
            const int Delta = KeySym == sc::SDLK_PAGEUP ? Page : -Page;
            ScrollbackOffset = std::clamp(ScrollbackOffset + Delta, 0, static_cast<int>(Scrollback.size()));
            return true;
        }
    } else if (KeySym == sc::SDLK_ESCAPE && EscapeHandler) {
        // A handler that returns false declines the key, and ESC is then sent to the program as
        // usual.
        if (EscapeHandler())
            return true;
    } else if (ControlMod && ShiftMod) {
        // The letters are compared in lower case although Shift is held. Control+Shift
        // combinations other than these three go on to KeyToSequence.
        if (KeySym == 'g') {
            SetKeyboardGrab(!KeyboardGrab);
            return true;
        }
        if (KeySym == 'c') {
            if (HaveSelection)
                CopySelectedTextToClipboard();
            else
                CopyVisibleTextToClipboard();
            return true;
        }
        if (KeySym == 'v') {
            PasteClipboardToPty();
            return true;
        }
    }
    // Control+Z goes out as the byte 0x1A like every other control letter: the line
    // discipline raises SIGTSTP when the program wants it, and a raw-mode program gets the byte.

    const std::string Bytes = KeyToSequence(KeySym, ShiftMod, ControlMod, AltMod);
    if (!Bytes.empty()) {
        {
            // Sending input brings the view back to the live screen. The lock ends with this
            // block, before WriteToPty is called.
            std::lock_guard<std::mutex> Lock(Mutex);
            ScrollbackOffset = 0;
        }
        WriteToPty(Bytes);
        return true;
    }
    // The key produced no bytes but may still be consumed: with the grab on, every key that gets
    // this far is, otherwise only those the terminal claims.
    return KeyboardGrab || IsTerminalInputKey(KeySym, ControlMod, AltMod);
}

bool GLTerminalView::HandleTextInput(const char* Text)
{
    if (!HasTerminalFocus() || !Text || !*Text)
        return false;
    std::string Kept;
    bool HadDelete = false;
    // Control bytes other than tab are dropped; Enter, Escape and Backspace get their bytes from
    // KeyToSequence. The unsigned comparison matters because UTF-8 bytes from 0x80 up would be
    // negative in a signed char and be dropped as control bytes. "é" followed by a line feed keeps
    // C3 A9 and loses 0A.
    for (const char* c = Text; *c; ++c) {
        const auto Byte = static_cast<unsigned char>(*c);
        if (Byte == 0x7F)
            HadDelete = true;
        else if (Byte >= 0x20 || Byte == '\t')
            Kept.push_back(*c);
    }
    // Text made up of nothing but delete bytes and other dropped bytes counts as handled if a
    // delete was among them, though nothing is written.
    if (Kept.empty())
        return HadDelete;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ScrollbackOffset = 0;
    }
    WriteToPty(Kept);
    return true;
}

// One-byte counterpart of HandleTextInput with the same filter: delete is consumed without being
// sent, other control bytes except tab are refused.
bool GLTerminalView::HandleTextInputChar(char c)
{
    if (!HasTerminalFocus())
        return false;
    const auto Byte = static_cast<unsigned char>(c);
    if (Byte == 0x7F)
        return true;
    if (Byte < 0x20 && c != '\t')
        return false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ScrollbackOffset = 0;
    }
    WriteToPty(std::string(1, c));
    return true;
}

// ----
// [Grab]
// ----
// SetKeyboardGrab, UpdateParentStatusText.

void GLTerminalView::SetKeyboardGrab(bool Enabled)
{
    // An unchanged state returns early, so the parent's status text is set only on a real switch.
    if (KeyboardGrab == Enabled)
        return;
    KeyboardGrab = Enabled;
    UpdateParentStatusText();
}

void GLTerminalView::UpdateParentStatusText() const
{
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText(KeyboardGrab ? kStatusTextGrab : kStatusText);
}

// ----
// [Mouse]
// ----
// MouseProcessing, SendMouseReport.

void GLTerminalView::SendMouseReport(int ButtonCode, bool Pressed, int Row, int Col)
{
    std::string Report;
    {
        // Tracking is checked again under the lock because MouseProcessing works from a copy that
        // may be out of date by now. The report is built inside the lock and written after it is
        // released.
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!MouseTracking)
            return;
        // Row and Col count from 0, reports from 1, and the result is kept within the current
        // grid.
        const int c = std::clamp(Col + 1, 1, std::max(Cols, 1));
        const int r = std::clamp(Row + 1, 1, std::max(Rows, 1));
        // In this form a release keeps its button number and differs by the final letter. Wheel up
        // over row 4, column 9 gives ESC[<64;10;5M.
        if (MouseSgrMode) {
            Report = "\x1b[<" + std::to_string(ButtonCode) + ";" + std::to_string(c) + ";" + std::to_string(r) +
                     (Pressed ? "M" : "m");
        } else {
            // The older form has one byte per value, offset by 32, and reports any release as
            // button 3. Column 9 becomes 10 + 32 = 42. A byte ends at 255, so columns beyond the
            // 223rd are all reported as 223.
            const int Button = Pressed ? std::clamp(ButtonCode, 0, 223) : 3;
            Report = "\x1b[M";
            Report += static_cast<char>(32 + Button);
            Report += static_cast<char>(std::clamp(c + 32, 32, 255));
            Report += static_cast<char>(std::clamp(r + 32, 32, 255));
        }
    }
    WriteToPty(Report);
}

void GLTerminalView::MouseProcessing()
{
    if (!bVisible || !bActive || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double X = M.X3D;
    const double Y = M.Y3D;
    const bool Inside = ContainsPoint(X, Y);
    // A thumb drag goes on when the pointer leaves the view, which also lets the release be
    // noticed out there.
    if (!Inside && !ScrollbarDragging)
        return;

    // Notches that arrived together each count.
    const int UpNotches = M.Presses(Mouse::kWheelUp), DownNotches = M.Presses(Mouse::kWheelDown);
    bool Tracking = false, ButtonMotion = false, AnyMotion = false, Alternate = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Tracking = MouseTracking;
        ButtonMotion = MouseButtonMotion;
        AnyMotion = MouseAnyMotion;
        Alternate = AlternateScreen;
    }
    const bool Shift = (sc::SDL_GetModState() & sc::SDL_KMOD_SHIFT) != 0;
    // Y grows upwards here, so the top edge is the larger value. The alternate screen has no
    // active scroll bar.
    const bool OnScrollbar =
        !Alternate && X >= ScrollbarX1 && X <= ScrollbarX2 && Y <= ScrollbarYTop && Y >= ScrollbarYBottom;
    int Row = 0, Col = 0;
    const bool OnCell = MouseToCell(X, Y, Row, Col);
    // Holding Shift keeps the mouse for the view itself, so text can be selected and history
    // scrolled while a program tracks the mouse.
    const bool Reports = Tracking && !Shift && !OnScrollbar && Inside && OnCell;

    // Wheel, one notch at a time.
    for (int Notch = 0; Notch < UpNotches + DownNotches; ++Notch) {
        // Up notches are handled before down notches: with two up and one down, rounds 0 and 1 go
        // up and round 2 goes down.
        const bool WheelUp = Notch < UpNotches;
        const bool LastNotch = Notch + 1 == UpNotches + DownNotches;
        if (!Alternate) {
            bool Report = false;
            {
                // On the main screen history comes before the program: wheel up scrolls back
                // whenever there is scrollback, and a report is due only at the live position. The
                // offset is read anew for every notch because the one before may have changed it.
                // From offset 3 with tracking on, two down notches first return to 0 and then send
                // one report.
                std::lock_guard<std::mutex> Lock(Mutex);
                const int Size = static_cast<int>(Scrollback.size());
                if (Shift || ScrollbackOffset > 0)
                    ScrollbackOffset = std::clamp(ScrollbackOffset + (WheelUp ? 3 : -3), 0, Size);
                else if (WheelUp && Size > 0)
                    ScrollbackOffset = std::min(3, Size);
                else
                    Report = Reports;
            }
            if (Report) {
                SendMouseReport(WheelUp ? 64 : 65, true, Row, Col);
                MarkProcessed();
                if (LastNotch)
                    return;
                continue;
            }
            MarkProcessed();
        } else if (Reports) {
            SendMouseReport(WheelUp ? 64 : 65, true, Row, Col);
            MarkProcessed();
            if (LastNotch)
                return;
        } else {
            // Programs on the alternate screen without mouse reporting (less, man) scroll by
            // cursor keys; always the normal form.
            WriteToPty(WheelUp ? "\x1b[A\x1b[A\x1b[A" : "\x1b[B\x1b[B\x1b[B");
            MarkProcessed();
        }
    }

    // Reports.
    if (Reports) {
        // A button counts as pressed when it is down now and was up before. The view's own
        // selection is cleared since the click now goes to the program, and the return keeps the
        // selection code below from acting on it too.
        for (int Button = 0; Button < 3; ++Button)
            if (M.pButton[Button] && !M.pPrevButton[Button]) {
                ClearSelection();
                SendMouseReport(Button, true, Row, Col);
                MarkProcessed();
                return;
            }
        for (int Button = 0; Button < 3; ++Button)
            if (!M.pButton[Button] && M.pPrevButton[Button]) {
                SendMouseReport(Button, false, Row, Col);
                MarkProcessed();
                return;
            }
        const bool Moved = M.X != M.PrevX || M.Y != M.PrevY;
        const bool AnyHeld = M.pButton[0] || M.pButton[1] || M.pButton[2];
        // Movement with no button held is reported only when the program asked for all motion.
        if (Moved && (AnyMotion || (ButtonMotion && AnyHeld))) {
            // Motion is 32 plus the button number, or 35 with none held. It is sent as pressed,
            // because the older form would otherwise replace the code with 3.
            const int Code = M.pButton[0] ? 32 : M.pButton[1] ? 33 : M.pButton[2] ? 34 : 35;
            SendMouseReport(Code, true, Row, Col);
            MarkProcessed();
            return;
        }
    }

    // Scroll bar: the thumb's top maps linearly to the offset, bottom = live, top = oldest.
    const bool LeftPressed = M.pButton[0] && !M.pPrevButton[0];
    const bool LeftHeld = M.pButton[0];
    // Moves the thumb and derives the offset from it. With a track from 0 to 100 and a thumb of
    // 20, the top can lie between 20 and 100; a wanted top of 60 gives (60 - 20) / 80 = 0.5, so
    // 200 lines of history yield offset 100. A thumb filling the track leaves no travel and gives
    // 0, the live screen. It locks Mutex itself, so it must be called without it.
    const auto ThumbTopTo = [this](double WantedTop) {
        const double Thumb = std::max(ScrollbarThumbYTop - ScrollbarThumbYBottom, 0.001);
        const double Track = std::max(ScrollbarYTop - ScrollbarYBottom, 0.001);
        const double Travel = std::max(Track - Thumb, 0.0);
        const double Lowest = ScrollbarYBottom + Thumb;
        const double Top = std::clamp(WantedTop, Lowest, std::max(Lowest, ScrollbarYTop));
        const double Fraction = Travel > 0.0 ? (Top - Lowest) / Travel : 0.0;
        ScrollbarThumbYTop = Top;
        ScrollbarThumbYBottom = Top - Thumb;
        std::lock_guard<std::mutex> Lock(Mutex);
        const int Size = static_cast<int>(Scrollback.size());
        ScrollbackOffset = std::clamp(static_cast<int>(std::lround(Fraction * Size)), 0, Size);
    };
    if (OnScrollbar && LeftPressed) {
        // A press on the thumb starts a drag and remembers how far below the thumb's top it was
        // taken, so the thumb does not jump. A press elsewhere on the track centres the thumb
        // there without starting a drag: at Y 50 a thumb of 20 gets its top at 60.
        if (Y >= ScrollbarThumbYBottom && Y <= ScrollbarThumbYTop) {
            ScrollbarDragging = true;
            ScrollbarDragOffsetY = ScrollbarThumbYTop - Y;
        } else {
            ThumbTopTo(Y + 0.5 * std::max(ScrollbarThumbYTop - ScrollbarThumbYBottom, 0.001));
        }
        MarkProcessed();
    } else if (LeftHeld && ScrollbarDragging) {
        ThumbTopTo(Y + ScrollbarDragOffsetY);
        MarkProcessed();
    }
    if (!LeftHeld)
        ScrollbarDragging = false;

    // Selection, in view cells.
    if (OnScrollbar || !Inside || !OnCell || ScrollbarDragging)
        return;
    // A press only sets the anchor; HaveSelection stays false until the pointer is seen held over
    // a cell in a later call.
    if (LeftPressed) {
        Selecting = true;
        HaveSelection = false;
        SelectionAnchorRow = SelectionFocusRow = Row;
        SelectionAnchorCol = SelectionFocusCol = Col;
        MarkProcessed();
    } else if (LeftHeld && Selecting) {
        HaveSelection = true;
        SelectionFocusRow = Row;
        SelectionFocusCol = Col;
        MarkProcessed();
    } else if (!LeftHeld && M.pPrevButton[0] && Selecting) {
        Selecting = false;
        SelectionFocusRow = Row;
        SelectionFocusCol = Col;
        // While held, even the anchor cell alone counts as a selection. The release decides anew,
        // so a click that ends on its own cell selects nothing and leaves the clipboard alone.
        HaveSelection = SelectionFocusRow != SelectionAnchorRow || SelectionFocusCol != SelectionAnchorCol;
        // The selection reaches the clipboard as soon as the button is released.
        if (HaveSelection)
            CopySelectedTextToClipboard();
        MarkProcessed();
    }
}

// ----
// [Clipboard]
// ----
// The two copies, the paste and its bracket.

std::string GLTerminalView::ShownRowText(int ViewRow, int FromCol, int ToCol) const
{
    // Reads the scrollback, the grid and the offset without locking, so the caller must hold
    // Mutex. Both copy methods do; locking here again would deadlock them.
    const int Size = static_cast<int>(Scrollback.size());
    const int Offset = AlternateScreen ? 0 : std::min(std::max(ScrollbackOffset, 0), Size);
    const Cell* Line = nullptr;
    int LineCols = 0;
    if (ViewRow < Offset) {
        const std::vector<Cell>& Back = Scrollback[static_cast<std::size_t>(Size - Offset + ViewRow)];
        Line = Back.data();
        LineCols = static_cast<int>(Back.size());
    } else if (ViewRow - Offset < Rows && GridReady()) {
        Line = Grid.data() + static_cast<std::size_t>(ViewRow - Offset) * Cols;
        LineCols = Cols;
    }
    // Right halves of wide characters are skipped; cells a short line lacks read as spaces.
    std::vector<std::uint32_t> Codepoints;
    // ToCol is inclusive. A scrollback line can be shorter than the view is wide, and without a
    // ready grid there is no line at all, hence the check before each cell is read.
    for (int c = std::max(FromCol, 0); c <= std::min(ToCol, Cols - 1); ++c) {
        const std::uint32_t Cp = Line && c < LineCols ? Line[c].Codepoint : 32;
        if (Cp != 0)
            Codepoints.push_back(Cp);
    }
    // Padding at the end of a row is not copied, so a blank row gives an empty string.
    while (!Codepoints.empty() && Codepoints.back() == 32)
        Codepoints.pop_back();
    std::string Text;
    for (const std::uint32_t Cp : Codepoints)
        Text += CodepointToUtf8(Cp);
    return Text;
}

void GLTerminalView::CopyVisibleTextToClipboard() const
{
    std::string Text;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Every row ends in a line feed, the last one and blank ones included, whereas a copied
        // selection has them only between rows.
        for (int Row = 0; Row < Rows; ++Row)
            Text += ShownRowText(Row, 0, Cols - 1) + "\n";
    }
    DesktopClipboard::WriteText(Text);
}

void GLTerminalView::CopySelectedTextToClipboard() const
{
    if (!HaveSelection) {
        DesktopClipboard::WriteText(std::string());
        return;
    }
    int StartRow = SelectionAnchorRow, StartCol = SelectionAnchorCol;
    int EndRow = SelectionFocusRow, EndCol = SelectionFocusCol;
    // A drag can run backwards, so the ends are put in reading order: anchor (5,10) and focus
    // (3,2) become start (3,2) and end (5,10).
    if (EndRow < StartRow || (EndRow == StartRow && EndCol < StartCol)) {
        std::swap(StartRow, EndRow);
        std::swap(StartCol, EndCol);
    }
    if (StartRow == EndRow && StartCol == EndCol)
        return;
    std::string Text;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // The first row starts at StartCol, the last ends at EndCol and those between are taken
        // whole. Rows are view rows, matched to lines by the scroll position at the time of
        // copying.
        for (int Row = StartRow; Row <= EndRow; ++Row) {
            if (Row > StartRow)
                Text += "\n";
            Text += ShownRowText(Row, Row == StartRow ? StartCol : 0, Row == EndRow ? EndCol : Cols - 1);
        }
    }
    DesktopClipboard::WriteText(Text);
}

void GLTerminalView::PasteClipboardToPty()
{
    // Text already waiting from an earlier request is sent before the new one starts, which keeps
    // pastes in order. The new text goes out only when ApplyClipboardRequest is called again and
    // finds it ready.
    ApplyClipboardRequest();
    ClipboardRequest.Start();
}

void GLTerminalView::ApplyClipboardRequest()
{
    std::string Text;
    // With nothing to deliver, the scroll position stays as it is and no empty pair of markers is
    // sent.
    if (!ClipboardRequest.Take(Text) || Text.empty())
        return;
    bool Bracketed = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ScrollbackOffset = 0;
        // The mode is read when the text is delivered, not when the paste was asked for, since the
        // program may have switched it in between.
        Bracketed = BracketedPaste;
    }
    // Line feeds and control bytes pass unchanged; inside a bracket no marker may survive, or
    // what follows an early end would run as typed input.
    if (Bracketed)
        Text = kPasteStart + WithoutPasteMarkers(Text) + kPasteEnd;
    WriteToPty(Text);
}

void GLTerminalView::StopClipboardRequest()
{
    ClipboardRequest.Stop();
}
