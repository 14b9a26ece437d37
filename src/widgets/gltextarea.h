#pragma once
// GLTextArea: a multi-line UTF-8 text box with a caret, anchor-and-caret selection, a byte
// limit, a read-only mode, wrapping of long lines into visual rows (a pure character wrap on
// the monospace cell grid), an attached vertical scroll bar, a scroll-sync peer, an optional
// per-line syntax-colouring callback and optional inline colour tokens ("{#FF8800}", "{red}",
// "{-}") that can be shown as colours and hidden from editing.
//
// Modules: gltextarea.cpp (life cycle, keys, mouse, clipboard), gltextarea_text.cpp (text
// model and editing), gltextarea_view.cpp (metrics, scrolling, hit test, drawing). GUI
// thread only.
//
// Keys (with focus, Alt not held) resolve to GLKeyAction values that GLDispatchKeyAction
// routes to the area's own handler:
//   Left MoveLeft, Right MoveRight, Up MoveUp, Down MoveDown, Page Up PagePrev,
//   Page Down PageNext, Home MoveHome, End MoveEnd (with Ctrl: the whole text's ends),
//   Backspace DeleteBackward, Delete DeleteForward, Tab Edit (inserts a tab),
//   Return and keypad Enter Confirm (a line break; with Ctrl: SignalSubmitted),
//   Escape Cancel (gives up focus).
// Ctrl+A selects all, Ctrl+C copies (the visible text in InlineColorsDisplay mode), Ctrl+X
// cuts (the stored text, tokens included), Ctrl+V starts an asynchronous clipboard read
// whose text is inserted at the start of a later render.
//
// Positions: a raw index is a byte offset into Text. Within a line, positions are display
// columns, except in InlineColorsDisplay mode, where they are byte offsets into the line's
// visible text (tokens removed); there a multi-byte character is stepped over, deleted and
// kept on one row as a whole, and rows are measured on the visible text.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/desktop_clipboard.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/glkeyaction.h"
#include "ui/signalslot.h"

class GLScrollBarV;

class GLTextArea : public GLChildWindow
{
public:
    enum InlineColorMode : std::uint32_t
    {
        InlineColorsDisabled = 0,
        InlineColorsDisplay = 1,
        // Treated as InlineColorsDisabled: tokens are ordinary text.
        InlineColorsEdit = 2,
    };

    struct SyntaxSpan
    {
        // Byte offsets into one line's stored text, End exclusive.
        int Start = 0;
        int End = 0;
        GLColor Color;
    };
    // (line index, the line's stored text without its break) -> spans in increasing order.
    using SyntaxHighlighter = std::function<std::vector<SyntaxSpan>(int, const std::string&)>;

    GLTextArea();
    explicit GLTextArea(int iChildWindowID);
    // Stops a running clipboard read (joins its worker); touches neither colours nor GL.
    ~GLTextArea() override;

    // Creates the colours and establishes the invariants.
    bool Init() override;
    // Stops the clipboard read, then deletes the colours.
    void Destroy() override;

    // Placement in the host window, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Collects a finished paste, clamps the state and draws.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void EventMouseOut() override;
    // Left button only: focus, caret (Shift+click extends the selection), drag start.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // Typed text: only when active, visible and focused (else false); read-only swallows it.
    bool HandleTextInput(const char* Input) override;
    bool HandleTextInputChar(char c) override;
    // Scroll bar read-back, wheel and drag selection.
    void MouseProcessing() override;

    // ---- Text and selection --------------------------------------------------------------
    // Replaces the text (cut to MaxLength at a character boundary); the caret keeps its byte
    // offset where it can and the selection collapses. Does not scroll; ignores bReadOnly.
    void SetText(const std::string& NewText, bool bEmitSignal);
    bool HasTextSelection() const;
    // The selection, or (CursorPos, CursorPos) without one.
    void GetTextSelection(int& Start, int& End) const;
    void SetTextSelection(int Anchor, int Caret);
    void ClearTextSelection();
    // The stored bytes of the selection, tokens included.
    std::string SelectedText() const;
    void ReplaceTextSelection(const std::string& Replacement, bool bEmitSignal);
    void GetCursorLineColumn(int& Line, int& Column) const;

    // ---- View ----------------------------------------------------------------------------
    // Scrolls to the last row now, or at the first frame with a valid rectangle.
    void ScrollToEnd();
    // Not owned; null detaches. Synchronised at once.
    void AttachScrollBar(GLScrollBarV* v);

    // ---- Fields --------------------------------------------------------------------------
    std::string Text;
    std::string Placeholder = "Type multi-line text...";
    // Bytes; 0 or less becomes 1 at the next clamp.
    int MaxLength = 65536;
    int CursorPos = 0;
    int ScrollRow = 0;
    int MouseWheelRows = 3;
    bool bReadOnly = false;
    InlineColorMode ColorMode = InlineColorsDisabled;
    bool ForceScrollBarVisible = false;
    bool bWordWrap = true;
    // Wrapped rows end after a space where the row has one, so words stay whole; a word
    // longer than a row is still cut where the row ends.
    bool bWrapAtSpaces = false;
    // Not used in InlineColorsDisplay mode.
    SyntaxHighlighter HighlightSyntaxLine;
    // Owned; null until Init.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pPlaceholderColor = nullptr;
    GLColor* pCaretColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    bool bHasBorder = true;
    // Pixels, not scaled by the theme.
    double BorderWidth = 5.0;
    double PaddingPx = 6.0;
    // 0 or less: a tenth of the widget's height, 9..42.
    int FontPx = 0;
    // Row height in font cells, 1..2 after the next clamp.
    double LineSpacing = 1.25;
    // Caret blink half-period, 120..2000 after the next clamp.
    std::uint64_t BlinkIntervalMs = 530;
    // Observers the owner keeps alive.
    GLScrollBarV* pScrollV = nullptr;
    GLTextArea* pScrollSyncPeer = nullptr;

    Signal<std::string> SignalTextChanged;
    Signal<std::string> SignalSubmitted;
    Signal<std::string> SignalClipboardDebug;

private:
    friend struct GLTextAreaAccess; // tests, fuzz target and benchmark look at the model

    // ---- Model (gltextarea_text.cpp) -----------------------------------------------------
    void ClampState();
    void RebuildLineStarts();
    int NormalizeUtf8Index(int Index) const;
    int PreviousUtf8Index(int Index) const;
    int NextUtf8Index(int Index) const;
    int DisplayColumnsForRange(const std::string& Value, int Start, int End) const;
    int LineCount() const;
    int LineStart(int Line) const;
    int LineEnd(int Line) const;
    int LineLength(int Line) const;
    void GetLineColFromIndex(int Index, int& OutLine, int& OutCol) const;
    int IndexFromLineCol(int Line, int Col) const;
    std::string DisplayLineText(int Line) const;
    int DisplayLineLength(int Line) const;
    int DisplayColFromRawIndex(int Line, int RawIndex) const;
    int RawIndexFromDisplayCol(int Line, int DisplayCol) const;
    int PreviousDisplayCharRawIndex(int RawIndex) const;
    int NextDisplayCharRawIndex(int RawIndex) const;
    int DisplayColsPerVisualRow(int pixelHeight) const;
    std::vector<std::pair<int, int>> WrappedRowsForLine(int Line, int ColumnsPerRow) const;
    int WrappedDisplayRowCount(int pixelHeight) const;
    void GetWrappedRowInfo(int VisualRow, int pixelHeight, int& OutLine, int& OutStartDisplayCol,
                           int& OutRowDisplayLen) const;
    void GetWrappedRowColFromRawIndex(int RawIndex, int pixelHeight, int& OutVisualRow, int& OutColWithinRow) const;
    int RawIndexFromWrappedRowCol(int VisualRow, int ColWithinRow, int pixelHeight) const;
    bool HasSelection() const;
    void GetSelectionRange(int& Start, int& End) const;
    void ClearSelection(bool bCollapseToCursor);
    void MoveCursorTo(int NewCursor, bool ShiftMod);

    // ---- Editing (gltextarea_text.cpp) ---------------------------------------------------
    void DeleteSelection(bool bEmitSignal);
    void InsertTextAtCursor(const std::string& s, bool bEmitSignal);
    void DeleteDisplayCharAtRawIndex(int RawIndex, bool bEmitSignal);
    void DeleteDisplayCharsInRawRange(int RawStart, int RawEnd, bool bEmitSignal);
    std::string SanitizeClipboardText(const std::string& raw) const;
    bool AcceptsTyping() const { return bActive && bVisible && bHasFocus; }
    // Keeps the caret in view and restarts its blink in the visible phase.
    void AfterTyping();

    // ---- Input (gltextarea.cpp) -----------------------------------------------------------
    bool ExecuteKeyAction(GLKeyAction Action, bool ShiftMod, bool ControlMod, int Px);
    void CopyToClipboard();
    void CutToClipboard(int Px);
    void ApplyClipboardRequest();
    void RestartBlink();

    // ---- View (gltextarea_view.cpp) ------------------------------------------------------
    int HitCursorPos(double mx, double my, int pixelHeight) const;
    // Columns from a row's start to a position within it (positions are visible bytes in
    // Display mode, columns otherwise), and back.
    int RowPositionToColumns(int Line, int Start, int Position) const;
    int RowColumnsToPosition(int Line, int Start, int Width, int Columns) const;
    int ResolvedFontPx() const;
    double CharAdvanceNorm(int pixelHeight) const;
    double RowHeightNorm(int pixelHeight) const;
    int VisibleRows(int pixelHeight) const;
    int MaxScrollRow(int pixelHeight) const;
    void EnsureCursorVisible(int pixelHeight);
    void SyncViewFromScrollBar(int pixelHeight);
    void SyncScrollBarFromView(int pixelHeight);
    void FollowWithPeer();
    bool RectValid() const { return LX2 > LX1 && LY1 > LY2; }

    // The wrapped rows of the whole text, rebuilt when the text, its line index, the mode or
    // the row width changed; every query answers as the uncached walk would.
    struct RowTable
    {
        std::string Text;
        std::vector<int> LineStarts;
        InlineColorMode Mode = InlineColorsDisabled;
        int Columns = -1;
        // Per line its first row, and the total at the end.
        std::vector<int> LineFirstRow;
        std::vector<std::pair<int, int>> Rows;
    };
    const RowTable& WrappedRows(int Columns) const;
    bool bRowCacheEnabled = true;
    mutable RowTable RowCache;

    bool bCaretVisible = true;
    bool bScrollToEndPending = false;
    std::uint64_t LastBlinkToggleMs = 0;
    bool bDragSelecting = false;
    int SelectionAnchor = -1;
    int SelectionCaret = -1;
    int PreferredColumn = -1;
    std::vector<int> LineStarts;
    DesktopClipboard::TextRequest ClipboardRequest;
};
