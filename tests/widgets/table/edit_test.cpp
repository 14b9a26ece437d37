// GLTable editing and clipboard text: copy, paste, delete, the edit keys over UTF-8, whole
// text input, the asynchronous paste through a scripted read provider, and the damage the
// table reports for frames nobody else asks for.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "services/desktop_clipboard.h"
#include "table_input_env.h"

namespace {

using namespace table_test;
using A = GLTableTestAccess;
using Rows = GLTableModel::RowList;

std::string gClipboard;
std::atomic<bool> gRelease{true};

class edit : public TableInputTest
{
protected:
    void SetUp() override
    {
        TableInputTest::SetUp();
        gClipboard.clear();
        gRelease = true;
        DesktopClipboard::SetWriteTextProvider([this](const std::string& S) {
            Written.push_back(S);
            return true;
        });
        DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>& Stopping, std::string& Out) {
            while (!Stopping && !gRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (Stopping)
                return false;
            Out = gClipboard;
            return true;
        });
    }
    void TearDown() override
    {
        gRelease = true;
        TableInputTest::TearDown();
        DesktopClipboard::SetWriteTextProvider(nullptr);
        DesktopClipboard::SetReadTextProvider(nullptr);
    }
    // A table of 5 columns over Rows rows of "r.c" texts.
    GLTable* Five(int RowCount)
    {
        GLTable* T = MakeLaidOut(RowCount, 5);
        return T;
    }
    void WaitReadDone(const GLTable& T)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (A::ReadRunning(T) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(A::ReadRunning(T));
    }
    // Ctrl+V, the read finished, then the frame that applies it.
    void PasteByKey(GLTable& T, const std::string& Clip)
    {
        gClipboard = Clip;
        ASSERT_TRUE(Key(T, keys::SDLK_V, false, true));
        WaitReadDone(T);
        DrawFourteen(T);
    }
    static std::string Cell(const GLTable& T, int R, int C)
    {
        const std::string* S = T.GetCell(R, C);
        return S ? *S : "<absent>";
    }
    std::vector<std::string> Written;
};

TEST_F(edit, CopyJoinsCellsWithTabsAndRowsWithLineFeeds)
{
    GLTable* T = MakeLaidOut(0, 2);
    T->SetRows({{"a", "b"}, {"c"}});
    T->SetSelectionRange(0, 0, 1, 1);
    EXPECT_EQ(T->BuildSelectionTSV(), "a\tb\nc\t");
    // Without a selection the active cell alone; with neither, nothing.
    T->bHasCellSelection = false;
    T->ActiveRow = 1, T->ActiveCol = 0;
    EXPECT_EQ(T->BuildSelectionTSV(), "c");
    T->ActiveRow = -1;
    EXPECT_TRUE(Key(*T, keys::SDLK_C, false, true));
    EXPECT_EQ(Written, (std::vector<std::string>{""}));
}

TEST_F(edit, PasteAtTheActiveCellFitsTheColumns)
{
    struct Case
    {
        int Col;
        int LastCol;
        std::vector<std::string> Row2, Row3;
    };
    for (const Case& C : {Case{1, 3, {"r2c0", "a", "b", "c", "r2c4"}, {"r3c0", "d", "e", "f", "r3c4"}},
                          Case{3, 4, {"r2c0", "r2c1", "r2c2", "a", "b"}, {"r3c0", "r3c1", "r3c2", "d", "e"}}}) {
        GLTable* T = Five(5);
        T->SetSelectionSingle(2, C.Col);
        T->bHasCellSelection = false; // the active cell is the target
        T->PasteTSV("a\tb\tc\nd\te\tf");
        EXPECT_EQ(T->GetRows()[2], C.Row2) << C.Col;
        EXPECT_EQ(T->GetRows()[3], C.Row3) << C.Col;
        EXPECT_EQ(T->RowCount(), 5);
        EXPECT_EQ(Selection(*T), (std::vector<int>{2, C.Col, 3, C.LastCol, 3, C.LastCol}));
    }
}

TEST_F(edit, LineEndsAndTrailingLineEnd)
{
    struct Case
    {
        std::string Text;
        std::vector<std::string> Column; // column 1 of rows 2.., "<absent>" past the table
        int LastRow;
    };
    const std::vector<Case> Cases = {
        {"x\ny", {"x", "y", "r4c1"}, 3},
        {"x\r\ny", {"x", "y", "r4c1"}, 3},
        {"x\ry", {"x", "y", "r4c1"}, 3},
        // A trailing line end ends the last row and adds none.
        {"x\n", {"x", "r3c1"}, 2},
        {"x\r\n", {"x", "r3c1"}, 2},
        // An empty line inside is a row holding one empty cell.
        {"x\n\ny", {"x", "", "y"}, 4},
        {"\n", {"", "r3c1"}, 2},
    };
    for (const Case& C : Cases) {
        GLTable* T = Five(5);
        T->SetSelectionSingle(2, 1);
        T->PasteTSV(C.Text);
        for (size_t k = 0; k < C.Column.size(); ++k)
            EXPECT_EQ(Cell(*T, 2 + int(k), 1), C.Column[k]) << testing::PrintToString(C.Text) << " row " << 2 + k;
        EXPECT_EQ(T->RowCount(), 5) << testing::PrintToString(C.Text);
        EXPECT_EQ(Selection(*T), (std::vector<int>{2, 1, C.LastRow, 1, C.LastRow, 1}))
            << testing::PrintToString(C.Text);
    }
}

TEST_F(edit, PasteGrowsRowsNeverColumnsAndKeepsTextAsItIs)
{
    GLTable* T = Five(10);
    T->SetSelectionSingle(8, 0);
    T->PasteTSV("1\n2\n3\n4");
    EXPECT_EQ(T->RowCount(), 12);
    EXPECT_EQ(T->GetRows()[11], (std::vector<std::string>{"4"}));
    EXPECT_EQ(T->ActiveRow, 11);
    EXPECT_EQ(T->ColumnCount(), 5);

    // Quotes are no quoting; a tab inside a copied cell comes back as a boundary.
    T->GetModel()->SetCell(0, 0, "say \"hi\"");
    T->GetModel()->SetCell(0, 1, "a\tb");
    T->SetSelectionRange(0, 0, 0, 1);
    const std::string Copied = T->BuildSelectionTSV();
    EXPECT_EQ(Copied, "say \"hi\"\ta\tb");
    T->SetSelectionSingle(1, 0);
    T->PasteTSV(Copied);
    EXPECT_EQ(T->GetRows()[1], (std::vector<std::string>{"say \"hi\"", "a", "b", "r1c3", "r1c4"}));

    // Not editable or empty: nothing.
    T->bEditable = false;
    T->PasteTSV("zzz");
    EXPECT_EQ(Cell(*T, 1, 0), "say \"hi\"");
    T->bEditable = true;
    T->PasteTSV("");
    EXPECT_EQ(Cell(*T, 1, 0), "say \"hi\"");
}

TEST_F(edit, DeleteEmptiesTheRangeWithoutSignals)
{
    GLTable* T = Five(4);
    T->SetRows({{"a", "b", "c", "d", "e"}, {"f"}});
    int Signals = 0;
    T->SignalCellEdited.connect([&](int, int, std::string) { ++Signals; });
    T->SignalCellEditChanged.connect([&](int, int, std::string) { ++Signals; });
    T->SignalCellSelected.connect([&](int, int) { ++Signals; });
    T->SetSelectionRange(0, 1, 1, 2);
    EXPECT_TRUE(Key(*T, keys::SDLK_DELETE));
    EXPECT_EQ(T->GetRows()[0], (std::vector<std::string>{"a", "", "", "d", "e"}));
    EXPECT_EQ(T->GetRows()[1], (std::vector<std::string>{"f", "", ""}));
    // Cut copies first.
    T->GetModel()->SetCell(0, 3, "cut me");
    T->SetSelectionSingle(0, 3);
    EXPECT_TRUE(Key(*T, keys::SDLK_X, false, true));
    EXPECT_EQ(Written, (std::vector<std::string>{"cut me"}));
    EXPECT_EQ(Cell(*T, 0, 3), "");
    EXPECT_EQ(Signals, 0);
}

TEST_F(edit, CommitSignalsAlwaysEscapeNever)
{
    GLTable* T = Five(3);
    std::vector<std::tuple<int, int, std::string>> Edited;
    T->SignalCellEdited.connect([&](int R, int C, std::string S) { Edited.emplace_back(R, C, S); });
    T->SetSelectionSingle(1, 2);
    EXPECT_TRUE(Key(*T, keys::SDLK_F2));
    ASSERT_TRUE(T->bCellEditMode);
    EXPECT_EQ(T->EditBuffer, "r1c2");
    EXPECT_EQ(T->EditCaretPos, 4);
    EXPECT_TRUE(Key(*T, keys::SDLK_RETURN));
    EXPECT_FALSE(T->bCellEditMode);
    ASSERT_EQ(Edited.size(), 1u);
    EXPECT_EQ(Edited[0], std::make_tuple(1, 2, std::string("r1c2")));

    T->BeginEditCell(1, 2);
    EXPECT_TRUE(T->HandleTextInput("!"));
    EXPECT_TRUE(Key(*T, keys::SDLK_ESCAPE));
    EXPECT_FALSE(T->bCellEditMode);
    EXPECT_EQ(Cell(*T, 1, 2), "r1c2");
    EXPECT_EQ(Edited.size(), 1u);
    EXPECT_EQ(T->EditRow, -1);
    EXPECT_EQ(T->EditBuffer, "");
    // The selection stays after either end.
    EXPECT_EQ(Selection(*T), (std::vector<int>{1, 2, 1, 2, 1, 2}));

    // Keypad Enter and F2 commit too; a commit whose row went away only ends the edit.
    T->BeginEditCell(0, 0);
    EXPECT_TRUE(Key(*T, keys::SDLK_KP_ENTER));
    EXPECT_EQ(Edited.size(), 2u);
    T->BeginEditCell(2, 4);
    T->GetModel()->ResizeRows(2);
    T->CommitEdit();
    EXPECT_FALSE(T->bCellEditMode);
    EXPECT_EQ(Edited.size(), 2u);
    EXPECT_EQ(T->RowCount(), 2);
    // Not editable: no edit starts.
    T->bEditable = false;
    T->BeginEditCell(0, 0);
    EXPECT_FALSE(T->bCellEditMode);
}

TEST_F(edit, EditKeysStepOverWholeCharacters)
{
    GLTable* T = Five(2);
    std::vector<std::string> Changed;
    T->SignalCellEditChanged.connect([&](int, int, std::string S) { Changed.push_back(S); });
    T->GetModel()->SetCell(0, 0, "a\xE2\x82\xAC" "b"); // a€b
    T->BeginEditCell(0, 0);
    ASSERT_EQ(T->EditCaretPos, 5);
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(T->EditCaretPos, 4);
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(T->EditCaretPos, 1); // over the whole euro sign
    EXPECT_TRUE(Key(*T, keys::SDLK_RIGHT));
    EXPECT_EQ(T->EditCaretPos, 4);
    EXPECT_TRUE(Key(*T, keys::SDLK_BACKSPACE));
    EXPECT_EQ(T->EditBuffer, "ab");
    EXPECT_EQ(T->EditCaretPos, 1);

    // Whole text: one signal for a two-character word, control bytes dropped.
    EXPECT_TRUE(T->HandleTextInput("\xE6\x97\xA5\t\xE6\x9C\xAC")); // 日本
    EXPECT_EQ(T->EditBuffer, "a\xE6\x97\xA5\xE6\x9C\xAC" "b");
    EXPECT_EQ(T->EditCaretPos, 7);
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(T->EditCaretPos, 4);
    EXPECT_TRUE(Key(*T, keys::SDLK_DELETE));
    EXPECT_EQ(T->EditBuffer, "a\xE6\x97\xA5" "b");
    // Ctrl with another key is the key alone.
    EXPECT_TRUE(Key(*T, keys::SDLK_HOME, false, true));
    EXPECT_EQ(T->EditCaretPos, 0);
    EXPECT_TRUE(Key(*T, keys::SDLK_BACKSPACE)); // nothing before the caret, still reported
    EXPECT_TRUE(Key(*T, keys::SDLK_END));
    EXPECT_EQ(T->EditCaretPos, 5);
    EXPECT_TRUE(Key(*T, keys::SDLK_DELETE)); // nothing after it
    EXPECT_EQ(Changed, (std::vector<std::string>{"ab", "a\xE6\x97\xA5\xE6\x9C\xAC" "b", "a\xE6\x97\xA5" "b",
                                                 "a\xE6\x97\xA5" "b", "a\xE6\x97\xA5" "b"}));

    // A stray byte is one character: the caret always moves.
    T->EditBuffer = "x\x80y";
    T->EditCaretPos = 3;
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(T->EditCaretPos, 2);
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(T->EditCaretPos, 1);
    // A caret the owner left inside a character is moved to its start before use.
    T->EditBuffer = "\xE2\x82\xAC";
    T->EditCaretPos = 2;
    EXPECT_TRUE(Key(*T, keys::SDLK_RIGHT));
    EXPECT_EQ(T->EditCaretPos, 3);

    // Keys the edit does not take.
    for (keys::SDL_Keycode K : {keys::SDLK_UP, keys::SDLK_DOWN, keys::SDLK_TAB})
        EXPECT_FALSE(Key(*T, K));
    EXPECT_FALSE(Key(*T, keys::SDLK_A, false, true));
    EXPECT_FALSE(Key(*T, keys::SDLK_X, false, true));
    EXPECT_TRUE(Key(*T, keys::SDLK_C, false, true));
    EXPECT_EQ(Written, (std::vector<std::string>{"\xE2\x82\xAC"}));
}

TEST_F(edit, TypedBytesAndTexts)
{
    GLTable* T = Five(2);
    int Changes = 0;
    T->SignalCellEditChanged.connect([&](int, int, std::string) { ++Changes; });
    EXPECT_FALSE(T->HandleTextInput("x")); // not editing
    EXPECT_FALSE(T->HandleTextInputChar('x'));
    T->BeginEditCell(0, 0);
    T->EditCaretPos = 0;
    EXPECT_TRUE(T->HandleTextInputChar('>'));
    EXPECT_TRUE(T->HandleTextInputChar('\x01'));   // consumed, no effect
    EXPECT_TRUE(T->HandleTextInputChar('\xC3'));   // never half a character
    EXPECT_EQ(T->EditBuffer, ">r0c0");
    EXPECT_EQ(Changes, 1);
    T->bHasFocus = false;
    EXPECT_FALSE(T->HandleTextInput("y"));
    EXPECT_EQ(Changes, 1);
}

TEST_F(edit, EditingPadsShortRowsAndKeepsExtraCells)
{
    GLTable* T = Five(0);
    T->SetRows({{"a"}, {"0", "1", "2", "3", "4", "5", "6"}});
    T->BeginEditCell(0, 3);
    EXPECT_EQ(T->GetRows()[0], (std::vector<std::string>{"a", "", "", "", ""}));
    T->HandleTextInput("z");
    T->CommitEditCell();
    EXPECT_EQ(T->GetRows()[0], (std::vector<std::string>{"a", "", "", "z", ""}));
    T->BeginEditCell(1, 99); // clamped to the last column
    EXPECT_EQ(T->EditCol, 4);
    T->CommitEditCell();
    EXPECT_EQ(T->GetRows()[1], (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
}

TEST_F(edit, PasteByKeyLandsAtTheNextFrame)
{
    GLTable* T = Five(6);
    int Signals = 0;
    T->SignalCellEdited.connect([&](int, int, std::string) { ++Signals; });
    T->SignalCellSelected.connect([&](int, int) { ++Signals; });
    T->SetSelectionSingle(1, 1);
    gRelease = false;
    gClipboard = "a\tb\nc\td\n";
    ASSERT_TRUE(Key(*T, keys::SDLK_V, false, true));
    DrawFourteen(*T);
    EXPECT_EQ(Cell(*T, 1, 1), "r1c1"); // still reading
    gRelease = true;
    WaitReadDone(*T);
    EXPECT_EQ(Cell(*T, 1, 1), "r1c1");
    DrawFourteen(*T);
    EXPECT_EQ(T->GetRows()[1], (std::vector<std::string>{"r1c0", "a", "b", "r1c3", "r1c4"}));
    EXPECT_EQ(T->GetRows()[2], (std::vector<std::string>{"r2c0", "c", "d", "r2c3", "r2c4"}));
    EXPECT_EQ(T->GetRows()[3][1], "r3c1");
    EXPECT_EQ(Selection(*T), (std::vector<int>{1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(T->SelectedRow, 2);
    EXPECT_EQ(Signals, 0);

    // While editing: inserted at the caret without tabs and line ends, one signal.
    std::vector<std::string> Changed;
    T->SignalCellEditChanged.connect([&](int, int, std::string S) { Changed.push_back(S); });
    T->BeginEditCell(4, 0);
    T->EditCaretPos = 2;
    PasteByKey(*T, "1\t2\r\n3");
    EXPECT_EQ(T->EditBuffer, "r4123c0");
    EXPECT_EQ(Changed, (std::vector<std::string>{"r4123c0"}));
    T->CancelEditCell();

    // A read that finishes while the table is not focused is dropped.
    T->SetSelectionSingle(0, 0);
    gClipboard = "lost";
    ASSERT_TRUE(Key(*T, keys::SDLK_V, false, true));
    WaitReadDone(*T);
    T->bHasFocus = false;
    DrawFourteen(*T);
    T->bHasFocus = true;
    DrawFourteen(*T);
    EXPECT_EQ(Cell(*T, 0, 0), "r0c0");
}

TEST_F(edit, FramesAreAskedForWhileAPasteIsOnItsWayAndWhileTheCaretBlinks)
{
    GLTable* T = Five(6);
    const auto Rect = [&] {
        return std::make_tuple(float(T->LX1), float(T->LY1), float(T->LX2), float(T->LY2));
    };
    const auto Damage = [&](RenderDamageReason Reason) {
        const RenderDamage D = Rend.ConsumeDamage();
        if (!D.bAny)
            return false;
        EXPECT_EQ(D.ReasonMask, 1u << int(Reason));
        EXPECT_EQ(std::make_tuple(D.X1, D.YTop, D.X2, D.YBottom), Rect());
        return true;
    };
    const auto Idle = [&] { Step(*T, -0.99, 0.99, false); };
    Rend.ConsumeDamage();

    // An idle table asks for nothing.
    Idle();
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);

    // A read in flight: every turn, until the frame that applies it (which asks too).
    T->SetSelectionSingle(0, 0);
    gRelease = false;
    gClipboard = "pasted";
    ASSERT_TRUE(Key(*T, keys::SDLK_V, false, true));
    Idle();
    EXPECT_TRUE(Damage(RenderDamageReason::Input));
    Idle();
    EXPECT_TRUE(Damage(RenderDamageReason::Input));
    gRelease = true;
    WaitReadDone(*T);
    Idle(); // finished but not collected yet
    EXPECT_TRUE(Damage(RenderDamageReason::Input));
    DrawFourteen(*T);
    EXPECT_TRUE(Damage(RenderDamageReason::Input));
    EXPECT_EQ(Cell(*T, 0, 0), "pasted");
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);

    // Editing: a turn in a new caret phase asks for an animation frame, others nothing.
    gTicks = 10000;
    T->BeginEditCell(1, 1);
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);
    gTicks = 10499;
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);
    gTicks = 10500;
    Idle();
    EXPECT_TRUE(Damage(RenderDamageReason::Animation));
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);
    gTicks = 11000;
    Idle();
    EXPECT_TRUE(Damage(RenderDamageReason::Animation));
    T->CommitEditCell();
    gTicks = 11500;
    Idle();
    EXPECT_FALSE(Rend.ConsumeDamage().bAny);
}

} // namespace
