// The Quadrix text model: the line map with its end blanks, StrPos, the cursor moves and the
// edits, grid-size changes through the joystick, and a random test against a plain string.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/joystick.h"
#include "viewport/quadrix.h"

namespace {

// A grid on Text, cursor at line Line, column Column, no scroll unless the grid needs it.
void QxModelSetText(Quadrix& Q, const std::string& Text, int Line = 0, int Column = 0)
{
    Q.StrData = Text;
    Q.ParseStringMap();
    Q.Scroll_X = Q.Scroll_Y = 0;
    Q.Cursor = {0, 0};
    Q.SetCursorPos(Column, Line);
}

std::vector<std::string> QxModelLines(const Quadrix& Q)
{
    std::vector<std::string> Out;
    for (const auto& [Number, Text] : Q.StrMap) {
        EXPECT_EQ(Number, int(Out.size()));
        Out.push_back(Text);
    }
    return Out;
}

// A core with a joystick whose axes the test sets; no renderer, so renders only size the grid.
class model : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pJoystick = &Stick;
        p = &Root;
    }
    void TearDown() override { p = nullptr; }
    void Axes(float X, float Y)
    {
        Stick.Axes[2] = X;
        Stick.Axes[3] = Y;
    }

    Joystick Stick;
    Core Root;
    Quadrix Q;
};

} // namespace

TEST_F(model, InitMapsThePatternIntoTwoLines)
{
    ASSERT_TRUE(Q.Init());
    ASSERT_EQ(Q.StrData.size(), 128u);
    const std::vector<std::string> Lines = QxModelLines(Q);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].size(), 11u);
    EXPECT_EQ(Lines[1].size(), 118u);
    EXPECT_EQ(Lines[0], std::string("\0\1\2\3\4\5\6\7\10\11 ", 11));
    EXPECT_EQ(Lines[1].front(), '\13');
    EXPECT_EQ(Lines[1].substr(116), "\177 ");
    EXPECT_EQ(Q.Size_X, 32 * 16);
    EXPECT_EQ(Q.Size_Y, 8 * 32);
}

TEST_F(model, TextsGiveLinesWithOneEndBlankEach)
{
    struct Case
    {
        std::string Text;
        std::vector<std::string> Lines;
    };
    for (const Case& C : {Case{"", {}}, Case{"ab\ncd", {"ab ", "cd "}}, Case{"ab\n", {"ab ", " "}},
                          Case{"\n\n", {" ", " ", " "}}, Case{"x", {"x "}}}) {
        SCOPED_TRACE(C.Text);
        Q.StrData = C.Text;
        Q.ParseStringMap();
        EXPECT_EQ(QxModelLines(Q), C.Lines);
        std::size_t Sum = 0;
        for (const std::string& L : C.Lines)
            Sum += L.size();
        EXPECT_EQ(Sum, C.Text.empty() ? 0 : C.Text.size() + 1);
    }
}

TEST_F(model, StrPosAndGetCharFollowTheCursor)
{
    QxModelSetText(Q, "ab\ncd", 1, 1);
    EXPECT_EQ(Q.StrPos, 4u);
    EXPECT_EQ(Q.GetChar(), 'd');
    Q.End();
    EXPECT_EQ(Q.Cursor.X, 2);
    EXPECT_EQ(Q.StrPos, 5u);
    EXPECT_EQ(Q.GetChar(), ' ');
    // The first line's end cell is its "\n".
    QxModelSetText(Q, "ab\ncd", 0, 9);
    EXPECT_EQ(Q.Cursor.X, 2);
    EXPECT_EQ(Q.StrPos, 2u);
    EXPECT_EQ(Q.GetChar(), '\n');
    Q.StrPos = 9;
    EXPECT_EQ(Q.GetChar(), '\0');
    // An empty text: the cursor at the origin.
    QxModelSetText(Q, "", 3, 3);
    EXPECT_EQ(Q.Cursor.X, 0);
    EXPECT_EQ(Q.Cursor.Y, 0);
    EXPECT_EQ(Q.StrPos, 0u);
}

TEST_F(model, EditsAtTheEndCellsAndLineStarts)
{
    struct Case
    {
        const char* Name;
        int Line, Column;
        void (*Edit)(Quadrix&);
        std::string After;
        int CursorX, CursorY;
    };
    const Case Cases[] = {
        {"add on a line's end cell", 0, 2, [](Quadrix& Q) { Q.AddCharacter("x"); }, "abx\ncd", 3, 0},
        {"add on the last end cell", 1, 2, [](Quadrix& Q) { Q.AddCharacter("x"); }, "ab\ncdx", 3, 1},
        {"add a newline", 0, 1, [](Quadrix& Q) { Q.AddCharacter("\n"); }, "a\nb\ncd", 0, 1},
        {"add a zero byte", 0, 0, [](Quadrix& Q) { Q.AddCharacter(std::string(1, '\0').c_str()); },
         std::string("\0ab\ncd", 6), 1, 0},
        {"backspace joins lines", 1, 0, [](Quadrix& Q) { Q.Backspace(); }, "abcd", 2, 0},
        {"backspace in a line", 1, 2, [](Quadrix& Q) { Q.Backspace(); }, "ab\nc", 1, 1},
        {"backspace at the start", 0, 0, [](Quadrix& Q) { Q.Backspace(); }, "ab\ncd", 0, 0},
        {"delete the newline", 0, 2, [](Quadrix& Q) { Q.Delete(); }, "abcd", 2, 0},
        {"delete at the end", 1, 2, [](Quadrix& Q) { Q.Delete(); }, "ab\ncd", 2, 1},
        {"return splits", 1, 1, [](Quadrix& Q) { Q.Return(); }, "ab\nc\nd", 0, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QxModelSetText(Q, "ab\ncd", C.Line, C.Column);
        C.Edit(Q);
        EXPECT_EQ(Q.StrData, C.After);
        EXPECT_EQ(Q.Cursor.X, C.CursorX);
        EXPECT_EQ(Q.Cursor.Y, C.CursorY);
    }
    // Backspace at a line start leaves the cursor on the byte that followed the newline.
    QxModelSetText(Q, "ab\ncd", 1, 0);
    Q.Backspace();
    EXPECT_EQ(Q.GetChar(), 'c');
}

TEST_F(model, CursorRightAtEndCellsAndHomeOnAScrolledLine)
{
    Q.Grid_X = 4;
    // On the last end cell nothing moves.
    QxModelSetText(Q, "ab\ncd", 1, 2);
    Q.CursorRight();
    EXPECT_EQ(Q.Cursor.X, 2);
    EXPECT_EQ(Q.Cursor.Y, 1);
    // The end cell of a long, scrolled line goes to column 0 of the next with no scroll.
    QxModelSetText(Q, "abcdefgh\nxy", 0, 20);
    EXPECT_EQ(Q.Cursor.X, 3);
    EXPECT_EQ(Q.Scroll_X, 5);
    EXPECT_EQ(Q.StrPos, 8u);
    Q.CursorRight();
    EXPECT_EQ(Q.Cursor.X, 0);
    EXPECT_EQ(Q.Cursor.Y, 1);
    EXPECT_EQ(Q.Scroll_X, 0);
    EXPECT_EQ(Q.GetChar(), 'x');
    // Home: first the view's left edge, then the line start.
    QxModelSetText(Q, "abcdefgh\nxy", 0, 20);
    Q.Home();
    EXPECT_EQ(Q.Cursor.X, 0);
    EXPECT_EQ(Q.Scroll_X, 5);
    EXPECT_EQ(Q.GetChar(), 'f');
    Q.Home();
    EXPECT_EQ(Q.Scroll_X, 0);
    EXPECT_EQ(Q.GetChar(), 'a');
}

TEST_F(model, PagingStopsAtTheFirstAndLastLines)
{
    std::string Text;
    for (int I = 0; I < 30; ++I)
        Text += std::to_string(I) + "\n";
    Q.Grid_Y = 8;
    QxModelSetText(Q, Text, 0, 0);
    Q.Scroll_Y = 5;
    Q.Cursor.Y = 0;
    Q.PageUp();
    EXPECT_EQ(Q.Scroll_Y, 0);
    EXPECT_EQ(Q.Cursor.Y, 0);
    EXPECT_EQ(Q.StrPos, 0u);
    // Down: to the bottom row, then a page, then the last line (the empty one after "29\n").
    Q.PageDown();
    EXPECT_EQ(Q.Cursor.Y, 7);
    EXPECT_EQ(Q.Scroll_Y, 0);
    Q.PageDown();
    EXPECT_EQ(Q.Scroll_Y, 8);
    EXPECT_EQ(Q.Cursor.Y, 7);
    for (int I = 0; I < 6; ++I)
        Q.PageDown();
    EXPECT_EQ(Q.Scroll_Y + Q.Cursor.Y, 30);
    EXPECT_EQ(Q.StrPos, Q.StrData.size());
}

// Axes 2 and 3 below about -0.32 leave no cell: nothing moves and nothing throws; a grid that
// shrinks pulls the cursor inside, on the same character.
TEST_F(model, AJoystickGridWithoutCellsOrShrunkKeepsTheCursorReal)
{
    QxModelSetText(Q, "0123456789abcdefghijklmnopqrstuvwxyz\nzz", 0, 30);
    ASSERT_EQ(Q.GetChar(), 'u');
    Q.Render2D();
    EXPECT_EQ(Q.Grid_X, 16);
    EXPECT_EQ(Q.Cursor.X, 15);
    EXPECT_EQ(Q.Scroll_X, 15);
    EXPECT_EQ(Q.GetChar(), 'u');

    Axes(-0.5f, -0.5f);
    Q.Render2D();
    EXPECT_EQ(Q.Grid_X, -9);
    const Point2I Before = Q.Cursor;
    const unsigned Pos = Q.StrPos;
    for (void (Quadrix::*Move)() : {&Quadrix::CursorLeft, &Quadrix::CursorRight, &Quadrix::CursorUp,
                                    &Quadrix::CursorDown, &Quadrix::Home, &Quadrix::End, &Quadrix::PageUp,
                                    &Quadrix::PageDown, &Quadrix::Backspace, &Quadrix::Return})
        (Q.*Move)();
    Q.AddCharacter("q");
    EXPECT_EQ(Q.Cursor.X, Before.X);
    EXPECT_EQ(Q.Cursor.Y, Before.Y);
    EXPECT_EQ(Q.StrPos, Pos);
    EXPECT_EQ(Q.StrData, "0123456789abcdefghijklmnopqrstuvwxyz\nzz");

    // No joystick reads as axes at 0.
    Root.pJoystick = nullptr;
    Q.Render2D();
    EXPECT_EQ(Q.Grid_X, 16);
    EXPECT_EQ(Q.Grid_Y, 16);
}

// Random moves, edits and grid sizes against a plain string: the text always equals the
// string, the cursor stays inside the grid on a real line at or before its end cell, and
// StrPos never passes the text's end.
TEST_F(model, RandomSequencesMatchAPlainString)
{
    std::mt19937 Random(2231);
    std::uniform_int_distribution<int> Op(0, 14), Byte(0, 255);
    std::uniform_real_distribution<float> Axis(-0.45f, 0.6f);
    for (int Sequence = 0; Sequence < 10000; ++Sequence) {
        Quadrix R;
        std::string Model;
        if (Sequence % 3 == 0) {
            R.Init();
            Model = R.StrData;
        }
        Axes(0, 0);
        for (int Step = 0; Step < 40; ++Step) {
            const bool bGrid = R.Grid_X >= 1 && R.Grid_Y >= 1;
            const unsigned Pos = R.StrPos;
            ASSERT_LE(Pos, Model.size());
            switch (Op(Random)) {
            case 0: R.CursorLeft(); break;
            case 1: R.CursorRight(); break;
            case 2: R.CursorUp(); break;
            case 3: R.CursorDown(); break;
            case 4: R.Home(); break;
            case 5: R.End(); break;
            case 6: R.PageUp(); break;
            case 7: R.PageDown(); break;
            case 8:
            case 9: {
                const char C = char(Byte(Random) % 3 == 0 ? '\n' : Byte(Random));
                R.AddCharacter(&C);
                if (bGrid)
                    Model.insert(Pos, 1, C);
                break;
            }
            case 10:
                R.Return();
                if (bGrid)
                    Model.insert(Pos, 1, '\n');
                break;
            case 11:
                R.Backspace();
                if (bGrid && Pos > 0)
                    Model.erase(Pos - 1, 1);
                break;
            case 12:
                R.Delete();
                if (Pos < Model.size())
                    Model.erase(Pos, 1);
                break;
            default:
                Axes(Axis(Random), Axis(Random));
                R.Render2D();
                break;
            }
            ASSERT_EQ(R.StrData, Model) << Sequence << " step " << Step;
            ASSERT_LE(R.StrPos, Model.size());
            if (R.Grid_X < 1 || R.Grid_Y < 1 || Model.empty())
                continue;
            R.ParseStringMap();
            const int Line = R.Scroll_Y + R.Cursor.Y;
            ASSERT_GE(R.Cursor.X, 0);
            ASSERT_LT(R.Cursor.X, R.Grid_X);
            ASSERT_GE(R.Cursor.Y, 0);
            ASSERT_LT(R.Cursor.Y, R.Grid_Y);
            ASSERT_TRUE(R.StrMap.count(Line)) << Sequence << " step " << Step;
            ASSERT_LT(R.Scroll_X + R.Cursor.X, int(R.StrMap[Line].size()));
            const unsigned Kept = R.StrPos;
            R.GetStrPos();
            ASSERT_EQ(R.StrPos, Kept);
        }
    }
}
