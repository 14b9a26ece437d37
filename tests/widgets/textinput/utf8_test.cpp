// GLUtf8 measuring and cutting, and the text input's caret stepping over any bytes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "textinput_access.h"
#include "ui/glutf8.h"

namespace {

using A = GLTextInputAccess;

TEST(utf8, ValidPrefixLength)
{
    struct Case { std::string Text; int End; int Want; };
    const Case Cases[] = {
        {"abc", 10, 3},
        {"a\xC3\xA9", 2, 1},                 // the second character would be cut
        {"a\xFF" "bcd", 10, 1},              // stops at an invalid lead whatever follows
        {"a\xFF" "bcd", 2, 1},
        {"abc", 0, 0},
        {"abc", -4, 0},
        {"\xE6\x97\xA5x", 3, 3},
        {"\xF0\x9F\x98\x80", 3, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::ValidPrefixLength(C.Text, C.End), C.Want) << C.Text << " end " << C.End;
}

TEST(utf8, DisplayWidth)
{
    struct Case { std::string Text; int Want; };
    const Case Cases[] = {
        {"a", 1},
        {"\xC3\xA9", 1},               // U+00E9
        {"e\xCC\x81", 1},              // e + combining acute
        {"\xE6\x97\xA5", 2},           // U+65E5
        {"\xF0\x9F\x98\x80", 2},       // U+1F600
        {"\t", 0},
        {"\xEF\xB8\xA0", 0},           // U+FE20
        {"\xEF\xB8\xB0", 2},           // U+FE30
        {"a\x80" "b", 3},              // a stray continuation byte is one column
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::DisplayWidth(C.Text, 0, -1), C.Want) << C.Text;
}

// Normalize, Previous and Next at every offset of texts well-formed and not.
TEST(utf8, Stepping)
{
    struct Case { std::string Text; int Index; int Normal, Previous, Next; };
    const Case Cases[] = {
        {"h\xC3\xA9llo", 0, 0, 0, 1},
        {"h\xC3\xA9llo", 1, 1, 0, 3},
        {"h\xC3\xA9llo", 2, 1, 0, 3},   // inside U+00E9: its start
        {"h\xC3\xA9llo", 3, 3, 1, 4},
        {"h\xC3\xA9llo", 6, 6, 5, 6},
        {"h\xC3\xA9llo", 99, 6, 5, 6},
        {"h\xC3\xA9llo", -5, 0, 0, 1},
        {"\xF0\x9F\x98\x80x", 2, 0, 0, 4},
        {"\xF0\x9F\x98\x80x", 4, 4, 0, 5},
        {"\xE6\x97", 0, 0, 0, 1},        // cut-off sequence: one byte at a time
        {"\xE6\x97", 1, 1, 0, 2},
        {"\xFF" "a", 0, 0, 0, 1},
        {"a\x80" "b", 1, 1, 0, 2},       // stray continuation byte: a character of its own
        {"a\x80" "b", 2, 2, 1, 3},
        {"\xC3\xA9\x80\x80", 2, 2, 0, 3},
        {"\xC3\xA9\x80\x80", 3, 3, 2, 4},
        {"", 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        GLTextInput T;
        T.Text = C.Text;
        EXPECT_EQ(A::Normalize(T, C.Index), C.Normal) << C.Text << " @" << C.Index;
        EXPECT_EQ(A::Previous(T, C.Index), C.Previous) << C.Text << " @" << C.Index;
        EXPECT_EQ(A::Next(T, C.Index), C.Next) << C.Text << " @" << C.Index;
    }
}

// Every offset below the length steps forward, whatever the bytes.
TEST(utf8, NextAlwaysAdvances)
{
    GLTextInput T;
    for (int a = 0; a < 256; ++a)
        for (int b : {0x41, 0x80, 0xBF, 0xC3, 0xE6, 0xF0, 0xFF}) {
            T.Text = std::string{char(a), char(b), char(0x80), char(b)};
            for (int i = 0; i < int(T.Text.size()); ++i)
                ASSERT_GT(A::Next(T, i), i) << a << " " << b << " @" << i;
        }
}

TEST(utf8, RightStepsOverStrayContinuationByte)
{
    GLTextInput T;
    T.Init();
    T.bHasFocus = true;
    T.SetText("a\x80" "b", false);
    T.CursorPos = 1;
    ASSERT_TRUE(T.HandleGlobalKey(0x4000004F, false, false, false)); // Right
    EXPECT_EQ(T.CursorPos, 2);
    A::Clamp(T);
    EXPECT_EQ(T.CursorPos, 2);
    ASSERT_TRUE(T.HandleGlobalKey(0x4000004F, false, false, false));
    EXPECT_EQ(T.CursorPos, 3);
    T.Destroy();
}

} // namespace

namespace {

// The character drawn at each cell of a run laid out from column First (-1: none; the cell a
// wide character or the mark spans after its first points back to the same start).
std::vector<int> CellStarts(const std::string& Run, int First, int Total, std::vector<std::string>& Chars)
{
    std::vector<int> Cells(size_t(std::max(Total, 0)), -1);
    const int Length = int(Run.size());
    int Column = First;
    for (int Pos = 0; Pos < Length;) {
        const int Next = GLUtf8::NextCharIndex(Run, Pos);
        const int Width = GLUtf8::DisplayWidth(Run, Pos, Next);
        for (int Cell = 0; Cell < Width; ++Cell)
            if (Column + Cell >= 0 && Column + Cell < Total)
                Cells[size_t(Column + Cell)] = int(Chars.size());
        Chars.push_back(Run.substr(size_t(Pos), size_t(Next - Pos)));
        Column += Width;
        Pos = Next;
    }
    return Cells;
}

} // namespace

TEST(utf8, ScrollToCaretDrawsTheCaretsNeighboursAsThemselves)
{
    // Latin, wide CJK, combining marks, wide and narrow mixed so that a mark half covers a
    // wide character, masks of a password.
    const std::string Lines[] = {
        std::string(60, 'H'),
        [] { std::string S; for (int i = 0; i < 30; ++i) S += "\xE6\x97\xA5"; return S; }(),
        [] { std::string S; for (int i = 0; i < 30; ++i) S += "e\xCC\x81x"; return S; }(),
        [] { std::string S; for (int i = 0; i < 20; ++i) S += "a\xE6\x97\xA5" "bc"; return S; }(),
        std::string(45, '*'),
    };
    for (const std::string& Line : Lines)
        for (const std::string Mark : {std::string("..."), std::string("\xE2\x80\xA6")})
            for (const double Fit : {3.0, 7.5, 16.0, 23.4, 40.0}) {
                const int Total = GLUtf8::DisplayWidth(Line);
                const int MarkCells = GLUtf8::DisplayWidth(Mark);
                // The caret walks to the end and back, the scroll carried along as a field keeps it.
                std::vector<int> Carets;
                for (int Pos = 0; Pos <= int(Line.size()); Pos = GLUtf8::NextCharIndex(Line, Pos)) {
                    Carets.push_back(Pos);
                    if (Pos == int(Line.size()))
                        break;
                }
                const std::vector<int> Forth = Carets;
                Carets.insert(Carets.end(), Forth.rbegin(), Forth.rend());
                double Scroll = 0.0;
                for (const int Caret : Carets) {
                    const int Column = GLUtf8::DisplayWidth(Line, 0, Caret);
                    const GLUtf8::ScrolledLine Out = GLUtf8::ScrollToCaret(Line, Column, Fit, Scroll, Mark);
                    Scroll = Out.ScrollColumns;
                    const std::string Case = "fit " + std::to_string(Fit) + ", caret at " + std::to_string(Column) +
                                             ", scroll " + std::to_string(Scroll) + ", shown '" + Out.Shown + "'";
                    ASSERT_GE(Scroll, 0.0) << Case;
                    ASSERT_LE(Scroll, std::max(Total - Fit, 0.0) + 1e-9) << Case;
                    EXPECT_GE(Column, Scroll - 1e-9) << Case;
                    EXPECT_LE(Column, Scroll + Fit + 1e-9) << Case;
                    EXPECT_LE(GLUtf8::DisplayWidth(Out.Shown), int(Fit + 1e-9)) << Case;
                    // Where the box has room for both marks and the neighbours, the three cells
                    // either side of the caret show the line's own characters.
                    if (Fit < 2.0 * (3 + MarkCells + 2))
                        continue;
                    std::vector<std::string> LineChars, ShownChars;
                    const std::vector<int> Want = CellStarts(Line, 0, Total, LineChars);
                    const std::vector<int> Got = CellStarts(Out.Shown, Out.ShownColumn, Total, ShownChars);
                    for (int Cell = std::max(Column - 3, 0); Cell < std::min(Column + 3, Total); ++Cell) {
                        ASSERT_GE(Got[size_t(Cell)], 0) << Case << ": cell " << Cell << " not drawn";
                        EXPECT_EQ(ShownChars[size_t(Got[size_t(Cell)])], LineChars[size_t(Want[size_t(Cell)])])
                            << Case << ": cell " << Cell;
                    }
                }
            }
}
