/*
 * Forwards static calls one to one to members of GLText, so a test can move the cursor, edit, wrap
 * and scroll without going through input events. The struct holds no state: what a call changes
 * lives in the GLText passed in, and the calls that only read take it const. A member that is not
 * public can be reached here only while GLText names this struct a friend.
 */
#pragma once
// The text grid's private logic, for its tests and the fuzz target.
#include <cstddef>
#include <string>

#include "widgets/gltext.h"

struct GLTextAccess
{
    static void SetCursor(GLText& T, size_t Index, bool Shift) { T.SetCursorIndex(Index, Shift); }
    static void Left(GLText& T, bool Shift) { T.MoveCursorLeft(Shift); }
    static void Right(GLText& T, bool Shift) { T.MoveCursorRight(Shift); }
    static void Up(GLText& T, bool Shift) { T.MoveCursorUp(Shift); }
    static void Down(GLText& T, bool Shift) { T.MoveCursorDown(Shift); }
    static void Home(GLText& T, bool Shift) { T.MoveCursorHome(Shift); }
    static void End(GLText& T, bool Shift) { T.MoveCursorEnd(Shift); }
    static void Backspace(GLText& T) { T.Backspace(); }
    static void DeleteForward(GLText& T) { T.DeleteForward(); }
    static void Insert(GLText& T, const std::string& S) { T.InsertStringAtCursor(S); }
    static void DeleteSelection(GLText& T) { T.DeleteSelectionIfAny(); }
    static void ClearSelection(GLText& T) { T.ClearSelection(); }
    static size_t Pointer(const GLText& T, double X, double Y) { return T.MouseToTextIndex(X, Y); }
    static size_t FromCell(const GLText& T, int Row, int Col, bool Before) { return T.TextIndexFromCell(Row, Col, Before); }
    static size_t LineEnd(const GLText& T, int Row) { return T.LineEndTextIndex(Row); }
    static void Cell(const GLText& T, int& Row, int& Col) { T.GetCellAtCursor(Row, Col); }
    static int MaxScrollRow(const GLText& T) { return T.MaxScrollRow(); }
    static int MaxScrollCol(const GLText& T) { return T.MaxScrollCol(); }
    static void Wrap(GLText& T) { T.WrapToGrid(); }
    static void EnsureVisible(GLText& T) { T.EnsureCursorVisible(); }
    static void Sync(GLText& T) { T.SyncScrollbars(); }
    static void Collect(GLText& T) { T.ApplyClipboardRequest(); }
    // Only asks whether the read is still going, so a test can wait for it to finish and then
    // choose when Collect runs.
    static bool ReadRunning(const GLText& T) { return T.ClipboardRequest.Running(); }

    // Wrapped row r as the grid shows it, trailing empty cells dropped.
    static std::string RowText(const GLText& T, int r)
    {
        std::string Out;
        // A cell with a negative index is skipped wherever it stands, so a position in the result
        // equals the column only when no empty cell comes before it.
        for (int c = 0; c < T.NumCols; ++c)
            if (T.CellIndex(r, c) >= 0)
                Out.push_back(T.CellChar(r, c));
        return Out;
    }
};
