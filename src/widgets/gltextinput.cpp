// GLTextInput's model and input: the public text operations, the caret and selection kept on
// code-point boundaries, editing with keys, copy, cut and the asynchronous paste, the cell
// geometry with pointer hits, and the saved state. Drawing is in gltextinput_view.cpp.
//
// Sections, in order: [Public operations], [Invariants and stepping], [Selection], [Editing],
// [Geometry and pointer], [State]
#include "widgets/gltextinput.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glutf8.h"
#include "widgets/gltext_selection.h"
#include "widgets/glwidget_draw.h"
#include "widgets/glwidget_internal.h"

namespace {

// Control bytes (tabs and line breaks included) never enter the field; they are dropped,
// not replaced.
std::string WithoutControlBytes(const std::string& In)
{
    // Works on bytes, yet leaves UTF-8 whole: the bytes of a multi-byte character are all 0x80 or
    // above and pass. "a", tab, "b" becomes "ab".
    std::string Out;
    Out.reserve(In.size());
    for (char c : In) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be dropped
        // without this cast.
        const auto Byte = static_cast<unsigned char>(c);
        if (Byte >= 0x20 && Byte != 0x7F)
            Out.push_back(c);
    }
    return Out;
}

using GLWidgetInternal::ShiftHeld;

} // namespace

GLTextInput::GLTextInput() = default;

GLTextInput::GLTextInput(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLTextInput::~GLTextInput()
{
    ClipboardRequest.Stop();
}

// The colours are allocated once the base class has succeeded. They belong to this object until
// Destroy releases them.
bool GLTextInput::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBackColor = new GLColor(0.10f, 0.12f, 0.18f, 1.0f);
    pBorderColor = new GLColor(0.70f, 0.76f, 0.88f, 1.0f);
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    pTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pPlaceholderColor = new GLColor(0.65f, 0.68f, 0.75f, 1.0f);
    pCaretColor = new GLColor(1.0f, 0.98f, 0.35f, 1.0f);
    pSelectionColor = new GLColor(GLTheme::TextSelectionColor());
    ClampState();
    return true;
}

void GLTextInput::Destroy()
{
    // The paste request is stopped before the window and its colours are taken down.
    ClipboardRequest.Stop();
    GLChildWindow::Destroy();
    // Goes through the addresses of the members so that each one is nulled as well as deleted; a
    // second Destroy then deletes null pointers, which does nothing.
    for (GLColor** Colour : {&pBackColor, &pBorderColor, &pBorderFocusColor, &pTextColor, &pPlaceholderColor,
                             &pCaretColor, &pSelectionColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Public operations]
// ----

void GLTextInput::SetText(const std::string& NewText, bool bEmitSignal)
{
    Text = NewText;
    // MaxLength counts bytes, not characters, so the cut is placed where no character is split.
    if (static_cast<int>(Text.size()) > MaxLength)
        Text.resize(static_cast<size_t>(GLUtf8::ValidPrefixLength(Text, MaxLength)));
    // The caret keeps its byte offset as far as the new text allows; it does not go to the end.
    // SetCursorToEnd does that.
    CursorPos = NormalizeUtf8Index(CursorPos);
    // Has to follow the line above, since it collapses the selection onto the caret's new
    // position.
    ClearSelection(true);
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

void GLTextInput::SetCursorToEnd()
{
    CursorPos = SelectionAnchor = SelectionCaret = static_cast<int>(Text.size());
    RestartBlink();
}

void GLTextInput::SelectAll()
{
    SelectionAnchor = 0;
    CursorPos = SelectionCaret = static_cast<int>(Text.size());
    RestartBlink();
}

// Begin may lie past End: the anchor stays at Begin and the caret goes to End, so SelectRange(5,
// 2) leaves the caret at 2. Out-of-range values are cut to the text, and both ends are moved to
// character boundaries.
void GLTextInput::SelectRange(int Begin, int End)
{
    const int Size = static_cast<int>(Text.size());
    SelectionAnchor = NormalizeUtf8Index(std::clamp(Begin, 0, Size));
    CursorPos = SelectionCaret = NormalizeUtf8Index(std::clamp(End, 0, Size));
    RestartBlink();
}

void GLTextInput::SetCaretBlinkEnabled(bool bEnabled)
{
    bBlinkCaret = bEnabled;
    RestartBlink();
}

// Both fields are set together, so the caret shows at once and stays for a full interval before it
// is toggled.
void GLTextInput::RestartBlink()
{
    bCaretVisible = true;
    LastBlinkToggleMs = sdl_compat::SDL_GetTicks();
}

// ----
// [Invariants and stepping]
// ----

void GLTextInput::ClampState()
{
    if (MaxLength <= 0)
        MaxLength = 1;
    // The text is cut before the indexes are normalised, because they have to fit the text that
    // remains.
    if (static_cast<int>(Text.size()) > MaxLength)
        Text.resize(static_cast<size_t>(GLUtf8::ValidPrefixLength(Text, MaxLength)));
    CursorPos = NormalizeUtf8Index(CursorPos);
    BlinkIntervalMs = std::clamp<std::uint64_t>(BlinkIntervalMs, 120, 2000);
    // A negative end means that no selection is set. Both ends then go to the caret, which was
    // normalised above, so an empty selection sits at a valid place.
    if (SelectionAnchor < 0 || SelectionCaret < 0)
        SelectionAnchor = SelectionCaret = CursorPos;
    SelectionAnchor = NormalizeUtf8Index(SelectionAnchor);
    SelectionCaret = NormalizeUtf8Index(SelectionCaret);
}

// Character boundaries; stray bytes count as characters of their own (GLUtf8).
int GLTextInput::NormalizeUtf8Index(int Index) const
{
    // An index inside a character moves to that character's first byte: 1 in a text that begins
    // with a two-byte character becomes 0.
    return GLUtf8::CharStart(Text, Index);
}

int GLTextInput::PreviousUtf8Index(int Index) const
{
    return GLUtf8::PrevCharIndex(Text, Index);
}

int GLTextInput::NextUtf8Index(int Index) const
{
    return GLUtf8::NextCharIndex(Text, Index);
}

// ----
// [Selection]
// ----

bool GLTextInput::HasSelection() const
{
    return GLTextSelection::Exists(SelectionAnchor, SelectionCaret);
}

void GLTextInput::GetSelectionRange(int& Start, int& End) const
{
    // The ends are normalised on the way out, since callers use them directly to erase or copy
    // bytes.
    GLTextSelection::Range(SelectionAnchor, SelectionCaret, [this](int i) { return NormalizeUtf8Index(i); }, Start, End);
}

// Collapsing leaves an empty selection at the caret, ready to be extended. Passing false stores
// -1, the mark for no anchor that ClampState and MouseProcessing test for.
void GLTextInput::ClearSelection(bool bCollapseToCursor)
{
    SelectionAnchor = SelectionCaret = bCollapseToCursor ? CursorPos : -1;
}

// Keys and mouse presses both move the caret through here, so Shift acts in the same way for both.
void GLTextInput::MoveCursor(int NewCursor, bool ShiftMod)
{
    GLTextSelection::MoveCaret(CursorPos, SelectionAnchor, SelectionCaret, NewCursor, ShiftMod,
                               [this](int i) { return NormalizeUtf8Index(i); });
}

// Changes the text alone and returns where the erased part began, or -1 if nothing was erased. The
// caret and selection still refer to the old text afterwards, so the caller has to go on with
// CollapseCaretAfterEdit.
int GLTextInput::EraseSelection()
{
    if (!HasSelection())
        return -1;
    int Start = 0, End = 0;
    GetSelectionRange(Start, End);
    // Two different ends can meet once both are moved to the start of the same character.
    if (Start >= End)
        return -1;
    Text.erase(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    return Start;
}

// The signal goes out last, so its receivers find the text, caret and selection already
// consistent.
void GLTextInput::DeleteSelection(bool bEmitSignal)
{
    const int Start = EraseSelection();
    if (Start < 0)
        return;
    CollapseCaretAfterEdit(Start);
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

// ----
// [Editing]
// ----

void GLTextInput::CollapseCaretAfterEdit(int Index)
{
    // Normalised against the edited text: removing bytes can bring stray ones together into one
    // character, with Index in its middle.
    CursorPos = SelectionAnchor = SelectionCaret = NormalizeUtf8Index(Index);
}

void GLTextInput::InsertText(const std::string& Input, bool bEmitSignal)
{
    if (bReadOnly)
        return;
    // Replacing text goes where the selection started, even when the bytes either side of it
    // joined into one character: the new text parts them again.
    int At = EraseSelection();
    if (At >= 0)
        CollapseCaretAfterEdit(At);
    else
        At = NormalizeUtf8Index(CursorPos);
    // Measured after the selection is gone, so the space it took is available. With MaxLength 10,
    // a full field and 4 bytes selected, Room is 4.
    const int Length = static_cast<int>(Text.size());
    if (Input.empty() || Length >= MaxLength)
        return;
    const int Room = MaxLength - Length;
    // Takes only whole characters: with Room 4, two characters of three bytes each give n = 3, and
    // the second is left out.
    const int n = GLUtf8::ValidPrefixLength(Input, std::min(Room, static_cast<int>(Input.size())));
    if (n <= 0)
        return;
    Text.insert(static_cast<size_t>(At), Input, 0, static_cast<size_t>(n));
    CollapseCaretAfterEdit(At + n);
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

// Without a selection the whole text is copied. The password test lies with the caller, as
// HandleGlobalKey does it.
void GLTextInput::CopyToClipboard()
{
    std::string Copied = Text;
    if (HasSelection()) {
        int Start = 0, End = 0;
        GetSelectionRange(Start, End);
        Copied = Text.substr(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    }
    DesktopClipboard::WriteText(Copied);
    SignalClipboardDebug.emit(Copied);
}

// Returns whether the field has used the key. Caret and editing keys come first and work with or
// without Control, then the Control shortcuts, and last the printable keys, which are claimed but
// not inserted.
bool GLTextInput::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    if (!Focused() || AltMod)
        return false;
    const auto Key = static_cast<SDL_Keycode>(KeySym);
    const int Length = static_cast<int>(Text.size());
    switch (Key) {
    case SDLK_HOME:
        MoveCursor(0, ShiftMod);
        return true;
    case SDLK_END:
        MoveCursor(Length, ShiftMod);
        return true;
    case SDLK_LEFT:
        MoveCursor(PreviousUtf8Index(CursorPos), ShiftMod);
        return true;
    case SDLK_RIGHT:
        MoveCursor(NextUtf8Index(CursorPos), ShiftMod);
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The text and the focus stay as they are; what submitting means is left to the receivers.
        SignalSubmitted.emit(Text);
        return true;
    case SDLK_ESCAPE:
        bHasFocus = false;
        return true;
    case SDLK_BACKSPACE:
        // A read-only field still claims the key, so that it does not act elsewhere while the
        // field has the focus.
        if (bReadOnly)
            return true;
        if (HasSelection()) {
            DeleteSelection(true);
        } else if (CursorPos > 0 && !Text.empty()) {
            // Removes a whole character, however many bytes it has: with the caret at 3 behind a
            // three-byte character, Previous is 0 and 3 bytes go.
            const int Previous = PreviousUtf8Index(CursorPos);
            Text.erase(static_cast<size_t>(Previous), static_cast<size_t>(CursorPos - Previous));
            CollapseCaretAfterEdit(Previous);
            SignalTextChanged.emit(Text);
        }
        return true;
    case SDLK_DELETE:
        if (bReadOnly)
            return true;
        if (HasSelection()) {
            DeleteSelection(true);
        } else if (CursorPos < Length) {
            const int Next = NextUtf8Index(CursorPos);
            Text.erase(static_cast<size_t>(CursorPos), static_cast<size_t>(Next - CursorPos));
            // The caret keeps its number, but the bytes now on either side of it may form one
            // character, so it is normalised again.
            CollapseCaretAfterEdit(CursorPos);
            SignalTextChanged.emit(Text);
        }
        return true;
    default:
        break;
    }
    if (ControlMod) {
        switch (Key) {
        case SDLK_A:
            SelectionAnchor = 0;
            CursorPos = SelectionCaret = Length;
            return true;
        case SDLK_C:
            // A password never leaves the field.
            if (!bPasswordMode)
                CopyToClipboard();
            return true;
        case SDLK_X:
            // Cutting would also copy, so in password mode the key is claimed and nothing happens.
            if (bPasswordMode)
                return true;
            // Copying has to come before the deletion. In a read-only field, cut thus acts as
            // copy.
            CopyToClipboard();
            if (!bReadOnly) {
                // Mirrors CopyToClipboard: with no selection the whole text was copied, so the
                // whole text is removed.
                if (HasSelection()) {
                    DeleteSelection(true);
                } else if (!Text.empty()) {
                    Text.clear();
                    CursorPos = SelectionAnchor = SelectionCaret = 0;
                    SignalTextChanged.emit(Text);
                }
            }
            RestartBlink();
            return true;
        case SDLK_V:
            // A paste that has already finished is taken first, before the same request object is
            // started again. The new text arrives later, through ApplyClipboardRequest.
            ApplyClipboardRequest();
            ClipboardRequest.Start();
            return true;
        default:
            return false;
        }
    }
    // Printable keys arrive again as text input.
    return Key >= 0x20 && Key <= 0x7E;
}

bool GLTextInput::HandleTextInput(const char* Input)
{
    if (!Focused())
        return false;
    if (bReadOnly)
        return true;
    // A null Input counts as empty text: nothing is inserted, but the event is still claimed.
    const std::string Filtered = WithoutControlBytes(Input ? std::string(Input) : std::string());
    if (!Filtered.empty())
        InsertText(Filtered, true);
    RestartBlink();
    return true;
}

bool GLTextInput::HandleTextInputChar(char c)
{
    if (!Focused())
        return false;
    const auto Byte = static_cast<unsigned char>(c);
    // Only printable ASCII is inserted. A single byte from 0x80 up would be just a piece of a
    // UTF-8 character, so it is claimed and dropped.
    if (bReadOnly || Byte < 0x20 || Byte > 0x7E)
        return true;
    InsertText(std::string(1, c), true);
    RestartBlink();
    return true;
}

void GLTextInput::ApplyClipboardRequest()
{
    std::string Raw;
    if (!ClipboardRequest.Take(Raw))
        return;
    // A password pasted in is a secret from here on.
    if (!bPasswordMode)
        SignalClipboardDebug.emit(Raw);
    // The focus or the read-only state may have changed since the paste was asked for. The text
    // has been taken by now, so it is dropped rather than kept for later.
    if (!bHasFocus || bReadOnly)
        return;
    const std::string Filtered = WithoutControlBytes(Raw);
    if (!Filtered.empty())
        InsertText(Filtered, true);
    RestartBlink();
}

// ----
// [Geometry and pointer]
// ----

int GLTextInput::EffectiveFontPx() const
{
    int Px = FontPx;
    if (Px <= 0) {
        double W = 1.0, H = 1.0;
        GLWidgetDraw::ScreenSize(W, H);
        // The screen is 2 units high, so a field 0.1 high on 1000 pixels measures 50 pixels, of
        // which kTextHeightShare is taken. A preset FontPx skips this but is limited to 8 to 220
        // all the same.
        Px = static_cast<int>(std::floor(kTextHeightShare * std::fabs(LY1 - LY2) * H / 2.0));
    }
    return std::clamp(Px, 8, 220);
}

double GLTextInput::CharAdvanceNorm(int pixelHeight) const
{
    const int Px = std::max(pixelHeight, 1);
    TTF* Font = GLWidgetDraw::Text();
    const int Cell = Font ? GLWidgetDraw::CellWidth(Font, Px)
                          : std::max(1, static_cast<int>(std::lround(Px * 0.5)));
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // A cell of 8 pixels on a screen 800 wide is 0.02 of its 2 units.
    return 2.0 * Cell / W;
}

// Turns a pointer position into a byte index at a character boundary. Only x counts, as the field
// has a single row.
int GLTextInput::HitCursorPos(double mx) const
{
    if (!(LX2 > LX1) || !(LY1 > LY2))
        return 0;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double Pad = 2.0 * PaddingPx / W;
    const double Adv = std::max(CharAdvanceNorm(EffectiveFontPx()), 1e-9);
    const int PrefixColumns = GLUtf8::DisplayWidth(sPrefix, 0, -1);
    // The prefix scrolls along with the text, so column 0 of the text lies at the prefix's width
    // less the scrolled columns. With a prefix of 2, ScrollColumns 5 and an advance of 0.02, a
    // pointer 0.1 right of the padding is at column 8.
    const double Col = std::round((mx - (X1 + Pad + (PrefixColumns - ScrollColumns) * Adv)) / Adv);
    // Far-off pointers give huge columns; the text has at most a few hundred.
    const double Target = std::clamp(Col, 0.0, 1e9);
    const int Length = static_cast<int>(Text.size());
    double c = 0.0;
    for (int Pos = 0; Pos < Length;) {
        const int Next = NextUtf8Index(Pos);
        const int w = GLUtf8::CellWidth(GLUtf8::DecodeCodepoint(Text, Pos, Length));
        // The nearer edge of a wide character wins, and its middle goes to the far side: for width
        // 2 at column 3, Target 4 gives Next. A zero-width character cannot match, since Target is
        // not below c here, so the caret lands behind it.
        if (Target < c + w)
            return 2.0 * (Target - c) < w ? Pos : Next;
        c += w;
        Pos = Next;
    }
    return Length;
}

void GLTextInput::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    // The base class handles the click before the caret moves. Buttons other than 0 do not reach
    // it from here.
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    MoveCursor(HitCursorPos(x), ShiftHeld());
    bDragSelecting = true;
    RestartBlink();
}

// Polls the button state on each call: a press inside starts a selection, holding the button
// extends it, and release ends it.
void GLTextInput::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const bool bInside = ContainsPoint(M.X3D, M.Y3D);
    const bool bDown = M.pButton[0];
    const bool bWas = M.pPrevButton[0];
    const auto MarkProcessed = [] {
        if (p && p->pTarvik)
            p->pTarvik->MarkChildWindowProcessed();
    };
    // Release ends the drag wherever the pointer is, even outside the field.
    if (!bDown) {
        bDragSelecting = false;
        return;
    }
    // Only the change from up to down counts, so a button pressed elsewhere and then moved into
    // the field does not start a selection.
    if (!bWas && bInside) {
        MoveCursor(HitCursorPos(M.X3D), ShiftHeld());
        bDragSelecting = true;
        RestartBlink();
        MarkProcessed();
    }
    // Does not ask for bInside, so a drag goes on past the field's edge; HitCursorPos then gives
    // the nearest end of the text or a place between.
    if (bDragSelecting) {
        const int Pos = HitCursorPos(M.X3D);
        if (Pos != CursorPos) {
            // The anchor takes the old caret position, so this has to come before CursorPos is
            // overwritten.
            if (SelectionAnchor < 0)
                SelectionAnchor = CursorPos;
            CursorPos = SelectionCaret = Pos;
        }
        MarkProcessed();
    } else if (bInside) {
        MarkProcessed();
    }
}

void GLTextInput::EventMouseOut()
{
    // The drag is left alone here: it may continue outside, and MouseProcessing ends it on
    // release.
    bHasMouseOver = false;
}

// ----
// [State]
// ----

unsigned GLTextInput::GetStatePersistenceFlags() const
{
    // In password mode the extra state, which holds the text, is not marked for saving.
    return bPasswordMode ? PersistNone : PersistExtraState;
}

bool GLTextInput::CanApplyStateVersion(int SavedVersion) const
{
    // Version 1 is accepted because MigrateExtraState can bring it up to date.
    return SavedVersion == 1 || SavedVersion == GetStateVersion();
}

bool GLTextInput::MigrateExtraState(json& j, int SavedVersion) const
{
    if (SavedVersion != 1)
        return GLChildWindow::MigrateExtraState(j, SavedVersion);
    if (j.is_object()) {
        const auto TextIt = j.find("text");
        const auto CursorIt = j.find("cursor_pos");
        const bool bHasCursor = CursorIt != j.end() && CursorIt->is_number_integer();
        // A version 1 state may lack the caret; it is then put at the end of the saved text, so
        // "hello" gives 5. A caret that is present is kept.
        if (!bHasCursor && TextIt != j.end() && TextIt->is_string())
            j["cursor_pos"] = TextIt->get_ref<const std::string&>().size();
    }
    // Indexing by a key turns a null json into an object but throws on arrays and plain values, so
    // those are passed over; ApplyExtraState ignores them too.
    if (j.is_object() || j.is_null())
        j["state_version"] = 2;
    return true;
}

void GLTextInput::SerializeExtraState(json& j) const
{
    j["text"] = Text;
    // A byte offset into the text, not a count of characters.
    j["cursor_pos"] = CursorPos;
}

// A missing entry or one of the wrong type leaves the current value in place. Restoring does not
// emit SignalTextChanged.
void GLTextInput::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        const auto TextIt = j.find("text");
        if (TextIt != j.end() && TextIt->is_string())
            Text = TextIt->get<std::string>();
        const auto CursorIt = j.find("cursor_pos");
        if (CursorIt != j.end() && CursorIt->is_number_integer()) {
            // Any integer: clamped to the text below.
            if (CursorIt->is_number_unsigned()) {
                // Read as unsigned first, because a value above the signed 64-bit range would turn
                // negative if read as signed. 3000000000 becomes INT32_MAX here and the end of the
                // text after ClampState.
                const auto V = CursorIt->get<std::uint64_t>();
                CursorPos = V > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(V);
            } else {
                const auto V = CursorIt->get<std::int64_t>();
                CursorPos = static_cast<int>(std::clamp<std::int64_t>(V, INT32_MIN, INT32_MAX));
            }
        }
    }
    // Cuts the text to MaxLength and moves the caret into it. ClearSelection has to follow, as it
    // copies the caret's final position.
    ClampState();
    ClearSelection(true);
}
