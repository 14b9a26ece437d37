/*
 * Forwards static calls straight to the members of a GLTextArea the caller owns, so the widget's
 * own code does the work and nothing is stored here. Calls that depend on glyph size resolve the
 * font size anew each time, so a changed FontPx or rectangle shows in the next call. The line
 * index behaves differently: after a direct write to Text it stays as it was until Clamp or an
 * edit through the widget brings it up to date.
 */
#pragma once
// The text area's private model, for its tests, the fuzz target and the benchmark.
#include <string>
#include <utility>
#include <vector>

#include "widgets/gltextarea.h"

struct GLTextAreaAccess
{
    using Rows = std::vector<std::pair<int, int>>;
    static void Clamp(GLTextArea& T) { T.ClampState(); }
    // Returns the widget's own vector by reference, so copy it before an edit if old and new
    // starts are to be compared. It is empty on a freshly constructed widget.
    static const std::vector<int>& LineStarts(const GLTextArea& T) { return T.LineStarts; }
    static int Normalize(const GLTextArea& T, int i) { return T.NormalizeUtf8Index(i); }
    static int Next(const GLTextArea& T, int i) { return T.NextUtf8Index(i); }
    static int Previous(const GLTextArea& T, int i) { return T.PreviousUtf8Index(i); }
    static int LineCount(const GLTextArea& T) { return T.LineCount(); }
    static int LineStart(const GLTextArea& T, int Line) { return T.LineStart(Line); }
    static int LineEnd(const GLTextArea& T, int Line) { return T.LineEnd(Line); }
    // The index is a raw byte offset. In "ab\n", 2 gives (0, 2), before the break, and 3 gives (1,
    // 0).
    static std::pair<int, int> LineCol(const GLTextArea& T, int Index)
    {
        std::pair<int, int> R;
        T.GetLineColFromIndex(Index, R.first, R.second);
        return R;
    }
    static int IndexFromLineCol(const GLTextArea& T, int Line, int Col) { return T.IndexFromLineCol(Line, Col); }
    static std::string DisplayLineText(const GLTextArea& T, int Line) { return T.DisplayLineText(Line); }
    static int DisplayLineLength(const GLTextArea& T, int Line) { return T.DisplayLineLength(Line); }
    static int DisplayCol(const GLTextArea& T, int Line, int Raw) { return T.DisplayColFromRawIndex(Line, Raw); }
    static int RawFromCol(const GLTextArea& T, int Line, int Col) { return T.RawIndexFromDisplayCol(Line, Col); }
    static int PrevDisplayChar(const GLTextArea& T, int Raw) { return T.PreviousDisplayCharRawIndex(Raw); }
    static int NextDisplayChar(const GLTextArea& T, int Raw) { return T.NextDisplayCharRawIndex(Raw); }
    static int FontPx(const GLTextArea& T) { return T.ResolvedFontPx(); }
    static double Advance(const GLTextArea& T) { return T.CharAdvanceNorm(T.ResolvedFontPx()); }
    static int ColsPerRow(const GLTextArea& T) { return T.DisplayColsPerVisualRow(T.ResolvedFontPx()); }
    // Takes the column limit from the caller, not from the widget's rectangle. Each pair is
    // (start, length) in bytes of the line's visible text: "{red}abcdef{-}gh" in display mode at 4
    // columns gives (0, 4) and (4, 4).
    static Rows RowsForLine(const GLTextArea& T, int Line, int Cols) { return T.WrappedRowsForLine(Line, Cols); }
    static int RowCount(const GLTextArea& T) { return T.WrappedDisplayRowCount(T.ResolvedFontPx()); }
    // (line, start, length) of a visual row.
    static std::vector<int> RowInfo(const GLTextArea& T, int Row)
    {
        std::vector<int> R(3);
        T.GetWrappedRowInfo(Row, T.ResolvedFontPx(), R[0], R[1], R[2]);
        return R;
    }
    static std::pair<int, int> RowCol(const GLTextArea& T, int Raw)
    {
        std::pair<int, int> R;
        T.GetWrappedRowColFromRawIndex(Raw, T.ResolvedFontPx(), R.first, R.second);
        return R;
    }
    // Does not always undo RowCol: in "abcdefgh" at 4 columns, (1, 0) gives raw 4, but RowCol
    // turns 4 into (0, 4).
    static int RawFromRowCol(const GLTextArea& T, int Row, int Col)
    {
        return T.RawIndexFromWrappedRowCol(Row, Col, T.ResolvedFontPx());
    }
    static int VisibleRows(const GLTextArea& T) { return T.VisibleRows(T.ResolvedFontPx()); }
    static int MaxScrollRow(const GLTextArea& T) { return T.MaxScrollRow(T.ResolvedFontPx()); }
    static double RowHeight(const GLTextArea& T) { return T.RowHeightNorm(T.ResolvedFontPx()); }
    static bool HasSelection(const GLTextArea& T) { return T.HasSelection(); }
    static int Anchor(const GLTextArea& T) { return T.SelectionAnchor; }
    static int Caret(const GLTextArea& T) { return T.SelectionCaret; }
    // Stores both ends unchecked, so a test can set up states such as a missing end (-1) or one
    // past the text, which Clamp then corrects.
    static void SetSelectionEnds(GLTextArea& T, int Anchor, int Caret)
    {
        T.SelectionAnchor = Anchor;
        T.SelectionCaret = Caret;
    }
    static int PreferredColumn(const GLTextArea& T) { return T.PreferredColumn; }
    static bool CaretVisible(const GLTextArea& T) { return T.bCaretVisible; }
    static std::uint64_t LastBlink(const GLTextArea& T) { return T.LastBlinkToggleMs; }
    static void MoveTo(GLTextArea& T, int Raw, bool Shift) { T.MoveCursorTo(Raw, Shift); }
    static void ClearSelection(GLTextArea& T, bool Collapse) { T.ClearSelection(Collapse); }
    static void DeleteSelection(GLTextArea& T, bool Emit) { T.DeleteSelection(Emit); }
    static void Insert(GLTextArea& T, const std::string& S, bool Emit) { T.InsertTextAtCursor(S, Emit); }
    static void DeleteCharAt(GLTextArea& T, int Raw, bool Emit) { T.DeleteDisplayCharAtRawIndex(Raw, Emit); }
    static void DeleteRange(GLTextArea& T, int Start, int End, bool Emit)
    {
        T.DeleteDisplayCharsInRawRange(Start, End, Emit);
    }
    static int Hit(const GLTextArea& T, double X, double Y) { return T.HitCursorPos(X, Y, T.ResolvedFontPx()); }
    static void Collect(GLTextArea& T) { T.ApplyClipboardRequest(); }
    static bool ReadRunning(const GLTextArea& T) { return T.ClipboardRequest.Running(); }
    static bool Dragging(const GLTextArea& T) { return T.bDragSelecting; }
    // Sets only the flag; nothing is recomputed or dropped by this call.
    static void SetRowCache(GLTextArea& T, bool bOn) { T.bRowCacheEnabled = bOn; }
    static bool ScrollToEndPending(const GLTextArea& T) { return T.bScrollToEndPending; }
    static std::string Sanitize(const GLTextArea& T, const std::string& S) { return T.SanitizeClipboardText(S); }
};
