// GLTextArea's editing: SetText and its limit, the public selection operations, inserting
// within MaxLength, deleting (tokens survive in Display mode), the clipboard clean-up, typed
// text, the read-only rules and one consistent SignalTextChanged per edit.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "textarea_env.h"

namespace {

using namespace textarea_test;

// Each test changes the text area T, through its public operations or through the private ones
// reached by A, then compares text, caret and selection. Take hands over the signals recorded
// since its last call, so a test also proves that an edit signalled exactly once or not at all.
// Offsets here are byte offsets, and tokens such as {red} count towards them.
class edit : public TextAreaTest
{
};

TEST_F(edit, SetTextCutsAtTheLimit)
{
    // 65535 ASCII bytes, then a 2-byte character straddling the default limit.
    std::string Long(65535, 'a');
    // The two bytes land at offsets 65535 and 65536, so a cut at 65536 bytes would keep half a
    // character. The expected length is therefore 65535, and the caret at 70000 is pulled back to
    // that end.
    Long += kE;
    Long += std::string(70000 - Long.size(), 'b');
    T->CursorPos = 70000;
    T->SetText(Long, true);
    EXPECT_EQ(T->Text.size(), 65535u);
    EXPECT_EQ(T->CursorPos, 65535);
    EXPECT_EQ(Take().size(), 1u);
    // A plain cut at 65536 bytes when nothing straddles it.
    T->SetText(std::string(70000, 'z'), false);
    EXPECT_EQ(T->Text.size(), 65536u);
    EXPECT_EQ(Take(), Strings{});
    // The caret keeps its byte offset where it can; the selection collapses; no scrolling.
    T->ScrollRow = 7;
    T->SetTextSelection(1, 3);
    T->ScrollRow = 7;
    // Offset 3 is the start of y, after x and the two bytes of é, so the caret from the old
    // selection may stay. The line break at byte 5 starts the second line at 6.
    T->SetText("x" + kE + "yz\nw", false);
    EXPECT_EQ(T->CursorPos, 3);
    EXPECT_FALSE(T->HasTextSelection());
    EXPECT_EQ(T->ScrollRow, 7);
    EXPECT_EQ(A::LineStarts(*T), (std::vector<int>{0, 6}));
    T->CursorPos = 2; // inside é
    T->SetText(T->Text, false);
    EXPECT_EQ(T->CursorPos, 1);
}

TEST_F(edit, SanitizeClipboardText)
{
    struct Case
    {
        std::string Raw;
        std::string Clean;
    };
    // A carriage return with its line feed counts as one break and a lone one as a break too, so
    // the third case reads as three breaks. Bytes 0x7F and above pass through, even when they are
    // not valid UTF-8. The case with an embedded zero byte gives its length explicitly, since a
    // plain literal would end at the zero.
    const std::vector<Case> Cases = {
        {"a\r\nb\rc\x01", "a\nb\nc"},
        {"a\tb\r\nc", "a\tb\nc"},
        {"\r\r\n\n", "\n\n\n"},
        {"x\x7F" + kE + "\x1B\x00y", "x\x7F" + kE},
        {std::string("p\x00q", 3), "pq"},
        {"\x80\xFF", "\x80\xFF"},
        {"", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(A::Sanitize(*T, C.Raw), C.Clean) << testing::PrintToString(C.Raw);
    // Typed text goes through the same clean-up.
    EXPECT_TRUE(T->HandleTextInput("a\rb\r\nc\x01"));
    EXPECT_EQ(T->Text, "a\nb\nc");
    EXPECT_EQ(T->CursorPos, 5);
    EXPECT_EQ(Take(), Strings{"changed:a\nb\nc"});
}

TEST_F(edit, InsertWithinMaxLength)
{
    struct Case
    {
        std::string Before;
        int Caret;
        int MaxLength;
        std::string Inserted;
        std::string After;
        int NewCaret;
        bool bSignal;
    };
    // MaxLength counts bytes, and only whole characters go in. In the second case 3 of 5 bytes are
    // used: é takes the remaining 2, the 3-byte euro sign is dropped, and the caret moves from 3
    // to 5.
    const std::vector<Case> Cases = {
        {"ab", 1, 100, "XY", "aXYb", 3, true},
        {"abc", 3, 5, kE + kEuro, "abc" + kE, 5, true},  // 2 bytes of room: only é
        {"abcd", 4, 5, kE, "abcd", 4, false},           // 1 byte of room: nothing fits
        {"abcde", 2, 5, "x", "abcde", 2, false},        // no room
        {"", 0, 10, "a\n" + kEuro, "a\n" + kEuro, 5, true},
        {"ab", 1, 100, "", "ab", 1, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Before + " + " + C.Inserted);
        T->MaxLength = C.MaxLength;
        Load(C.Before);
        T->CursorPos = C.Caret;
        // CursorPos was written directly, so the selection is collapsed afterwards; the insertion
        // must start with nothing selected to replace.
        A::ClearSelection(*T, true);
        A::Insert(*T, C.Inserted, true);
        EXPECT_EQ(T->Text, C.After);
        EXPECT_EQ(T->CursorPos, C.NewCaret);
        EXPECT_EQ(Take(), C.bSignal ? Strings{"changed:" + C.After} : Strings{});
    }
}

TEST_F(edit, ReplacingASelectionFiresOnce)
{
    Load("hello world");
    T->SetTextSelection(0, 5);
    EXPECT_EQ(T->SelectedText(), "hello");
    T->ReplaceTextSelection("bye", true);
    EXPECT_EQ(T->Text, "bye world");
    EXPECT_EQ(T->CursorPos, 3);
    EXPECT_FALSE(T->HasTextSelection());
    EXPECT_EQ(Take(), Strings{"changed:bye world"});
    // With no room left the selection still goes, silently.
    T->MaxLength = 9;
    // Removing bytes 3 to 9 leaves "bye" and 6 bytes of room, so only "toolon" fits. The room is
    // measured after the selection has gone, and the removal and the insertion share one signal.
    T->SetTextSelection(3, 9);
    T->ReplaceTextSelection("toolongforthelimit!", true);
    EXPECT_EQ(T->Text, "byetoolon");
    EXPECT_EQ(Take(), Strings{"changed:byetoolon"});
}

TEST_F(edit, SelectionOperations)
{
    Load("abcde");
    // The first argument is the anchor and the second the caret, each clamped to the text: 10
    // becomes 5. GetTextSelection returns the ends in ascending order, while anchor and caret keep
    // their direction.
    T->SetTextSelection(10, 2);
    int s = -1, e = -1;
    T->GetTextSelection(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(A::Anchor(*T), 5);
    EXPECT_EQ(A::Caret(*T), 2);
    EXPECT_EQ(T->CursorPos, 2);
    EXPECT_EQ(T->SelectedText(), "cde");
    T->ClearTextSelection();
    EXPECT_FALSE(T->HasTextSelection());
    EXPECT_EQ(A::Anchor(*T), 2);
    EXPECT_EQ(T->SelectedText(), "");
    // Ends inside a character are moved to its start.
    Load("a" + kE + "b");
    // Byte 2 is the second byte of é, so the anchor moves back to 1; the negative caret is clamped
    // to 0.
    T->SetTextSelection(2, -5);
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(T->CursorPos, 0);
    // In Display mode the selected text keeps its tokens.
    Load("x{red}y{-}z", GLTextArea::InlineColorsDisplay);
    T->SetTextSelection(0, 11);
    EXPECT_EQ(T->SelectedText(), "x{red}y{-}z");
}

TEST_F(edit, SetTextSelectionScrollsToTheCaret)
{
    Columns(10, 3);
    std::string Lines;
    for (int i = 0; i < 20; ++i)
        Lines += "line" + std::to_string(i) + "\n";
    Load(Lines);
    // The caret ends up on row 12 with three rows shown, so the smallest scroll that reveals it
    // shows rows 10 to 12.
    T->SetTextSelection(0, A::LineStart(*T, 12));
    EXPECT_EQ(T->ScrollRow, 10);
    T->SetTextSelection(0, 0);
    EXPECT_EQ(T->ScrollRow, 0);
}

TEST_F(edit, Deletions)
{
    struct Case
    {
        const char* Name;
        GLTextArea::InlineColorMode Mode;
        std::string Before;
        std::function<void(GLTextArea&)> Edit;
        std::string After;
        int Caret;
    };
    // The ends are set directly because SetTextSelection would clamp them, and the case below with
    // an end of -1 needs the invalid value to reach DeleteSelection.
    const auto Select = [](int a, int b) {
        return [a, b](GLTextArea& T) {
            A::SetSelectionEnds(T, a, b);
            A::DeleteSelection(T, true);
        };
    };
    const auto At = [](int i) { return [i](GLTextArea& T) { A::DeleteCharAt(T, i, true); }; };
    // A range is clamped to the text but not reordered: 3 to 1 deletes nothing, whereas a
    // selection made backwards, as from 4 to 1, is deleted normally.
    const auto Range = [](int a, int b) { return [a, b](GLTextArea& T) { A::DeleteRange(T, a, b, true); }; };
    // In "ax{red}yb" bytes 1 to 8 cover x, the token and y. Display mode removes just x and y;
    // Edit mode treats the token as ordinary text and removes it too. In the multi-byte case index
    // 2 lies inside the euro sign, so the whole character goes and the caret lands on its start at
    // 1.
    const std::vector<Case> Cases = {
        {"selection", GLTextArea::InlineColorsDisabled, "abcdef", Select(4, 1), "aef", 1},
        {"selection keeps the token", GLTextArea::InlineColorsDisplay, "ax{red}yb", Select(1, 8), "a{red}b", 1},
        {"edit mode deletes tokens", GLTextArea::InlineColorsEdit, "ax{red}yb", Select(1, 8), "ab", 1},
        {"tokens outside the range", GLTextArea::InlineColorsDisplay, "{red}ab{-}cd", Range(6, 11), "{red}a{-}d", 6},
        {"range clamped", GLTextArea::InlineColorsDisplay, "abc", Range(-4, 2), "c", 0},
        {"range past the end", GLTextArea::InlineColorsDisplay, "abc{-}", Range(1, 99), "a{-}", 1},
        {"char at index", GLTextArea::InlineColorsDisplay, "ab\ncd", At(2), "abcd", 2},
        {"multi-byte char", GLTextArea::InlineColorsDisabled, "a" + kEuro + "b", At(2), "ab", 1},
        {"char at the end", GLTextArea::InlineColorsDisabled, "ab", At(1), "a", 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Load(C.Before, C.Mode);
        C.Edit(*T);
        EXPECT_EQ(T->Text, C.After);
        EXPECT_EQ(T->CursorPos, C.Caret);
        EXPECT_FALSE(T->HasTextSelection());
        EXPECT_EQ(Take(), Strings{"changed:" + C.After});
    }
    // Nothing to delete: no change, no signal.
    const std::vector<std::function<void(GLTextArea&)>> Nothing = {Select(2, 2), Select(-1, 3), At(-1), At(3),
                                                                    Range(2, 2), Range(3, 1)};
    for (const auto& Edit : Nothing) {
        Load("abc");
        T->CursorPos = 1;
        Edit(*T);
        EXPECT_EQ(T->Text, "abc");
        EXPECT_EQ(Take(), Strings{});
    }
}

// Removing what stood between two stray bytes joins them into one character: the caret
// lands on its start, not inside it.
TEST_F(edit, DeletionThatJoinsStrayBytesKeepsTheCaretOnABoundary)
{
    for (auto Mode : {GLTextArea::InlineColorsDisabled, GLTextArea::InlineColorsDisplay}) {
        Load("x\xC3z\xA9y", Mode);
        // Once z is gone, bytes C3 and A9 are neighbours and form é at 1 to 2. The deletion point,
        // 2, is now inside that character, so the caret has to step back to 1.
        A::DeleteCharAt(*T, 2, true);
        EXPECT_EQ(T->Text, "x" + kE + "y");
        EXPECT_EQ(T->CursorPos, 1);
        Load("x\xC3z\xA9y", Mode);
        T->SetTextSelection(2, 3);
        A::DeleteSelection(*T, true);
        EXPECT_EQ(T->CursorPos, 1);
        // The anchor must step back with the caret; left at 2, it would leave a selection nobody
        // made.
        EXPECT_EQ(A::Anchor(*T), 1);
    }
}

TEST_F(edit, DisplayModeInsertPlacesTheCaretAfterTheVisibleText)
{
    Load("{red}x", GLTextArea::InlineColorsDisplay);
    T->CursorPos = 0;
    A::ClearSelection(*T, true);
    A::Insert(*T, "ab", true);
    EXPECT_EQ(T->Text, "ab{red}x");
    int Line = 0, Col = 0;
    // The visible column is checked instead of the byte offset, because offsets 2 and 7, before
    // and after the token, both follow two visible characters.
    T->GetCursorLineColumn(Line, Col);
    EXPECT_EQ(Col, 2);
    // A pasted line break puts the caret on the new line, after what follows the break.
    Load("{red}xy", GLTextArea::InlineColorsDisplay);
    // Offset 6 lies between x and y. The 7 inserted bytes put the caret at 13, before y; on the
    // new line the token {-} takes no column, so the column is 2.
    T->CursorPos = 6;
    A::ClearSelection(*T, true);
    A::Insert(*T, "1\n{-}23", true);
    EXPECT_EQ(T->Text, "{red}x1\n{-}23y");
    T->GetCursorLineColumn(Line, Col);
    EXPECT_EQ(Line, 1);
    EXPECT_EQ(Col, 2);
    EXPECT_EQ(T->CursorPos, 13);
}

// Every slot sees the text, caret and line index already consistent, once per edit.
TEST_F(edit, SignalAfterTheModelIsConsistent)
{
    int Calls = 0;
    T->SignalTextChanged.connect([&](std::string S) {
        ++Calls;
        EXPECT_EQ(S, T->Text);
        EXPECT_GE(T->CursorPos, 0);
        EXPECT_LE(T->CursorPos, int(T->Text.size()));
        // Normalising a caret that already stands on a valid position must not move it.
        EXPECT_EQ(A::Normalize(*T, T->CursorPos), T->CursorPos);
        std::vector<int> Starts{0};
        for (size_t i = 0; i < S.size(); ++i)
            if (S[i] == '\n')
                Starts.push_back(int(i) + 1);
        EXPECT_EQ(A::LineStarts(*T), Starts);
        EXPECT_FALSE(T->HasTextSelection());
    });
    // The edits build on each other: "one\ntwo" becomes "o\n\nwo", then "wo", then "o", then
    // empty, before the last three insert text again. Reordering them can turn one into an edit
    // that changes nothing, which would not signal.
    const std::vector<std::function<void()>> Edits = {
        [&] { T->SetText("one\ntwo", true); },
        [&] { T->SetTextSelection(1, 5), A::Insert(*T, "\n\n", true); },
        [&] { T->SetTextSelection(0, 3), A::DeleteSelection(*T, true); },
        [&] { A::DeleteCharAt(*T, 0, true); },
        [&] { T->ColorMode = GLTextArea::InlineColorsDisplay, A::DeleteRange(*T, 0, 2, true); },
        [&] { T->SetTextSelection(0, 2), T->ReplaceTextSelection("{red}x\ny", true); },
        [&] { T->HandleTextInput("z\r\n"); },
        [&] { T->HandleTextInputChar('q'); },
    };
    for (size_t i = 0; i < Edits.size(); ++i) {
        Calls = 0;
        Edits[i]();
        EXPECT_EQ(Calls, 1) << "edit " << i;
    }
}

TEST_F(edit, TypedCharacters)
{
    struct Case
    {
        char c;
        std::string After;
    };
    // A single typed carriage return or line feed is dropped here, unlike in HandleTextInput,
    // which turns it into a line break.
    const std::vector<Case> Cases = {{'a', "a"}, {'\t', "\t"}, {'\r', ""}, {'\n', ""}, {'\x01', ""}, {'\x7F', "\x7F"}};
    for (size_t i = 0; i < Cases.size(); ++i) {
        const Case& C = Cases[i];
        Load("");
        const std::uint64_t Before = A::LastBlink(*T);
        // A fresh tick for each case makes a restarted blink distinguishable from the time left by
        // earlier cases.
        gTicks = 5000 + i;
        EXPECT_TRUE(T->HandleTextInputChar(C.c)) << int(C.c);
        EXPECT_EQ(T->Text, C.After) << int(C.c);
        // Only an insertion restarts the blink.
        EXPECT_EQ(A::LastBlink(*T), C.After.empty() ? Before : gTicks) << int(C.c);
    }
    T->SetText("", false);
    Take();
    // Not focused, hidden or inactive: not handled at all.
    for (bool GLChildWindow::*Flag : {&GLChildWindow::bHasFocus, &GLChildWindow::bVisible, &GLChildWindow::bActive}) {
        T->*Flag = false;
        EXPECT_FALSE(T->HandleTextInputChar('a'));
        EXPECT_FALSE(T->HandleTextInput("a"));
        T->*Flag = true;
    }
    EXPECT_EQ(T->Text, "");
    // A null text still counts as handled when the area can take input; it inserts nothing and
    // signals nothing.
    EXPECT_TRUE(T->HandleTextInput(nullptr));
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(edit, TypingRestartsTheBlinkAndKeepsTheCaretInView)
{
    Columns(10, 2);
    Load("a\nb\nc\nd");
    // The caret stands after d on the fourth row, outside the two rows shown from the top, so
    // typing has to scroll to row 2.
    T->CursorPos = 7;
    A::ClearSelection(*T, true);
    gTicks = 4242;
    EXPECT_TRUE(T->HandleTextInput("!"));
    EXPECT_EQ(T->ScrollRow, 2);
    EXPECT_TRUE(A::CaretVisible(*T));
    EXPECT_EQ(A::LastBlink(*T), 4242u);
}

TEST_F(edit, ReadOnly)
{
    T->bReadOnly = true;
    Load("abc");
    T->CursorPos = 1;
    A::ClearSelection(*T, true);
    // A read-only area still reports typed input as handled, although the text stays as it is.
    EXPECT_TRUE(T->HandleTextInputChar('x'));
    EXPECT_TRUE(T->HandleTextInput("xyz"));
    A::Insert(*T, "x", true);
    // The refused replacement leaves this selection in place, and the DeleteSelection further down
    // relies on it to turn "abc" into "c".
    T->SetTextSelection(0, 2);
    T->ReplaceTextSelection("q", true);
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), Strings{});
    // SetText and the delete operations leave the read-only check to their callers.
    A::DeleteSelection(*T, true);
    EXPECT_EQ(T->Text, "c");
    A::DeleteCharAt(*T, 0, true);
    T->SetText("new", true);
    EXPECT_EQ(Take(), (Strings{"changed:c", "changed:", "changed:new"}));
}

} // namespace
