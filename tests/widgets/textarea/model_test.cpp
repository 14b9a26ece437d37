// GLTextArea's text model: the line index, line/column and visual-row mapping, the pure
// character wrap and the wrap at spaces, the colour-token grammar and visible-text
// projection, stepping over stray bytes and multi-byte visible characters, the selection
// primitives and ClampState.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "textarea_env.h"
#include "widgets/gltextarea_internal.h"

namespace {

using namespace textarea_test;

const std::string kZhong = "\xE4\xB8\xAD";  // U+4E2D, 2 columns
const std::string kAcute = "\xCC\x81";      // U+0301, combining, 0 columns

class model : public TextAreaTest
{
};

TEST_F(model, ConstructedValues)
{
    GLTextArea Fresh;
    EXPECT_EQ(Fresh.Placeholder, "Type multi-line text...");
    EXPECT_EQ(Fresh.MaxLength, 65536);
    EXPECT_EQ(Fresh.MouseWheelRows, 3);
    EXPECT_EQ(Fresh.ColorMode, GLTextArea::InlineColorsDisabled);
    EXPECT_TRUE(Fresh.bWordWrap);
    EXPECT_TRUE(Fresh.bHasBorder);
    EXPECT_EQ(Fresh.BorderWidth, 5.0);
    EXPECT_EQ(Fresh.PaddingPx, 6.0);
    EXPECT_EQ(Fresh.FontPx, 0);
    EXPECT_EQ(Fresh.LineSpacing, 1.25);
    EXPECT_EQ(Fresh.BlinkIntervalMs, 530u);
    EXPECT_EQ(Fresh.pBackColor, nullptr);
    EXPECT_EQ(Fresh.pScrollV, nullptr);
    EXPECT_EQ(A::Anchor(Fresh), -1);
    EXPECT_EQ(A::Caret(Fresh), -1);
    EXPECT_EQ(A::PreferredColumn(Fresh), -1);
    EXPECT_TRUE(A::LineStarts(Fresh).empty());
    EXPECT_EQ(static_cast<std::uint32_t>(GLTextArea::InlineColorsEdit), 2u);
    GLTextArea Negative(-2);
    EXPECT_EQ(Negative.ChildWindowID, ~std::uint64_t(1));
    ASSERT_NE(T->pSelectionColor, nullptr);
    EXPECT_FLOAT_EQ(T->pSelectionColor->Alpha, 0.60f);
    EXPECT_FLOAT_EQ(T->pBackColor->R, 0.09f);
}

TEST_F(model, LineIndex)
{
    struct Case
    {
        std::string Text;
        std::vector<int> Starts;
        std::vector<int> Ends;
    };
    const std::vector<Case> Cases = {
        {"", {0}, {0}},
        {"ab\n", {0, 3}, {2, 3}},
        {"a\nb", {0, 2}, {1, 3}},
        {"\n\n", {0, 1, 2}, {0, 1, 2}},
        {"abc", {0}, {3}},
        {"x\n" + kE + "\n", {0, 2, 5}, {1, 4, 5}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        Load(C.Text);
        EXPECT_EQ(A::LineStarts(*T), C.Starts);
        ASSERT_EQ(A::LineCount(*T), int(C.Ends.size()));
        for (int Line = 0; Line < int(C.Ends.size()); ++Line) {
            EXPECT_EQ(A::LineStart(*T, Line), C.Starts[Line]);
            EXPECT_EQ(A::LineEnd(*T, Line), C.Ends[Line]);
        }
        // Out-of-range lines clamp to the first and last.
        EXPECT_EQ(A::LineStart(*T, -3), 0);
        EXPECT_EQ(A::LineEnd(*T, 99), int(C.Text.size()));
    }
    // A raw index on a line break belongs to the line the break ends.
    Load("ab\n");
    EXPECT_EQ(A::LineCol(*T, 2), std::make_pair(0, 2));
    EXPECT_EQ(A::LineCol(*T, 3), std::make_pair(1, 0));
    EXPECT_EQ(A::LineCol(*T, 99), std::make_pair(1, 0));
    EXPECT_EQ(A::IndexFromLineCol(*T, 0, 9), 2);
    EXPECT_EQ(A::IndexFromLineCol(*T, 5, 0), 3);
    // A stale index after a direct write never reaches past the text.
    T->Text = "a";
    EXPECT_LE(A::LineStart(*T, 1), 1);
    EXPECT_LE(A::LineEnd(*T, 0), 1);
}

TEST_F(model, EmptyText)
{
    Load("", GLTextArea::InlineColorsDisplay);
    EXPECT_EQ(A::LineCount(*T), 1);
    EXPECT_EQ(A::RowsForLine(*T, 0, 4), (Rows{{0, 0}}));
    EXPECT_EQ(A::RowCount(*T), 1);
    EXPECT_EQ(A::PrevDisplayChar(*T, 0), -1);
    EXPECT_EQ(A::NextDisplayChar(*T, 0), -1);
    EXPECT_EQ(A::RowInfo(*T, 5), (std::vector<int>{0, 0, 0}));
}

TEST_F(model, WrapRows)
{
    struct Case
    {
        std::string Line;
        int Cols;
        Rows Expected;
    };
    const std::vector<Case> Cases = {
        {"abcdefgh", 4, {{0, 4}, {4, 4}}},
        {"abcd", 4, {{0, 4}}},             // no empty second row
        {"abcde", 4, {{0, 4}, {4, 1}}},
        {"ab" + kZhong, 3, {{0, 2}, {2, 2}}}, // a wide character does not fit after two
        {"e" + kAcute, 1, {{0, 1}}},       // a combining mark never starts a row
        {kZhong, 1, {{0, 2}}},             // wider than the limit: a row of its own
        {kZhong + kAcute + "x", 1, {{0, 2}, {2, 1}}},
        {"a\tb", 2, {{0, 2}}},             // a tab counts 0 columns
        {"ab  cd", 3, {{0, 3}, {3, 3}}},   // spaces are ordinary characters
        {"", 4, {{0, 0}}},
        {"abc", 0, {{0, 1}, {1, 1}, {2, 1}}}, // the limit is at least 1
        {"\x80\xFF" "ab", 2, {{0, 2}, {2, 2}}}, // a stray byte is one column
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line + " / " + std::to_string(C.Cols));
        Load(C.Line);
        EXPECT_EQ(A::RowsForLine(*T, 0, C.Cols), C.Expected);
    }
}

// With bWrapAtSpaces a row ends after its last space, so a word that does not fit starts the
// next row whole; a word longer than a row is still cut where the row ends.
TEST_F(model, WrapAtSpacesKeepsWordsWhole)
{
    struct Case
    {
        std::string Line;
        int Cols;
        Rows Expected;
    };
    const std::vector<Case> Cases = {
        {"is absent", 6, {{0, 3}, {3, 6}}},             // not "is abs" / "ent"
        {"ab cd ef", 5, {{0, 3}, {3, 5}}},
        {"abcd", 4, {{0, 4}}},
        {"abcdefgh ij", 4, {{0, 4}, {4, 4}, {8, 3}}},   // no space in a row: cut at its end
        {"ab cdefghij", 4, {{0, 3}, {3, 4}, {7, 4}}},   // the long word cut once it fills a row
        {"ab  cd", 3, {{0, 3}, {3, 3}}},
        {" abc" + kZhong, 4, {{0, 1}, {1, 3}, {4, 2}}}, // the carried word and a wide character
        {"", 4, {{0, 0}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line + " / " + std::to_string(C.Cols));
        Load(C.Line);
        T->bWrapAtSpaces = true;
        EXPECT_EQ(A::RowsForLine(*T, 0, C.Cols), C.Expected);
        T->bWrapAtSpaces = false;
    }
}

TEST_F(model, ColumnsAndRawIndices)
{
    // ab, then a 2-column character: both of its columns map to its first byte.
    Load("ab" + kZhong + "c");
    EXPECT_EQ(A::DisplayLineLength(*T, 0), 5);
    EXPECT_EQ(A::RawFromCol(*T, 0, 2), 2);
    EXPECT_EQ(A::RawFromCol(*T, 0, 3), 2);
    EXPECT_EQ(A::RawFromCol(*T, 0, 4), 5);
    EXPECT_EQ(A::RawFromCol(*T, 0, 99), 6);
    EXPECT_EQ(A::RawFromCol(*T, 0, -4), 0);
    EXPECT_EQ(A::DisplayCol(*T, 0, 5), 4);
    EXPECT_EQ(A::DisplayCol(*T, 0, 3), 2); // inside the character: its start
    // The combining mark adds no column and stays after its letter.
    Load("e" + kAcute + "x");
    EXPECT_EQ(A::DisplayLineLength(*T, 0), 2);
    EXPECT_EQ(A::DisplayCol(*T, 0, 3), 1);
    EXPECT_EQ(A::RawFromCol(*T, 0, 1), 3);
}

TEST_F(model, VisualRowMapping)
{
    Columns(4);
    Load("abcdefgh\nxy");
    ASSERT_EQ(A::ColsPerRow(*T), 4);
    EXPECT_EQ(A::RowCount(*T), 3);
    // The boundary belongs to the end of the earlier row.
    EXPECT_EQ(A::RowCol(*T, 4), std::make_pair(0, 4));
    EXPECT_EQ(A::RowCol(*T, 5), std::make_pair(1, 1));
    EXPECT_EQ(A::RowCol(*T, 8), std::make_pair(1, 4));
    EXPECT_EQ(A::RowCol(*T, 10), std::make_pair(2, 1));
    EXPECT_EQ(A::RowInfo(*T, 1), (std::vector<int>{0, 4, 4}));
    EXPECT_EQ(A::RowInfo(*T, 2), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(A::RowInfo(*T, 99), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(A::RawFromRowCol(*T, 1, 0), 4);
    EXPECT_EQ(A::RawFromRowCol(*T, 1, 99), 8);
    EXPECT_EQ(A::RawFromRowCol(*T, 2, -1), 9);
    // Without wrap each line is one row, cut at the widget's width.
    T->bWordWrap = false;
    EXPECT_EQ(A::RowCount(*T), 2);
    EXPECT_EQ(A::RowInfo(*T, 0), (std::vector<int>{0, 0, 4}));
    EXPECT_EQ(A::RowCol(*T, 7), std::make_pair(0, 7));
    // An invalid rectangle gives one column per row.
    T->bWordWrap = true;
    T->LX2 = T->LX1;
    EXPECT_EQ(A::ColsPerRow(*T), 1);
    EXPECT_EQ(A::RowCount(*T), 10);
}

TEST_F(model, PaddingNarrowsRows)
{
    // 10 columns of 0.02; 10 pixels of padding take 0.01 on each side.
    Columns(10);
    EXPECT_EQ(A::ColsPerRow(*T), 10);
    T->PaddingPx = 10.0;
    EXPECT_EQ(A::ColsPerRow(*T), 9);
    // Without a fixed size the font follows the height: 105 pixels high gives 10 pixels.
    T->FontPx = 0;
    T->LY1 = 0.21, T->LY2 = -0.21;
    EXPECT_EQ(A::FontPx(*T), 10);
    EXPECT_DOUBLE_EQ(A::Advance(*T), 0.01);
}

TEST_F(model, Tokens)
{
    struct Case
    {
        std::string Line;
        std::string Visible;
    };
    const std::vector<Case> Cases = {
        {"{Red}x", "x"},           {"{GRAY}x", "x"},        {"{grey}{gray}x", "x"},
        {"{#00ff80}x", "x"},        {"{#ABCDEF}x", "x"},     {"{-}x", "x"},
        {"{magenta}x", "x"},        {"{ red}x", "{ red}x"},  {"{#12345}x", "{#12345}x"},
        {"{#1234567}x", "{#1234567}x"}, {"{#12G456}x", "{#12G456}x"}, {"{}x", "{}x"},
        {"{red x", "{red x"},       {"{{red}x", "{x"},       {"{redd}x", "{redd}x"},
        {"a}{b}{-}", "a}{b}"},      {"{red\n}x", "{red"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        Load(C.Line, GLTextArea::InlineColorsDisplay);
        EXPECT_EQ(A::DisplayLineText(*T, 0), C.Visible);
    }
}

TEST_F(model, TokenColours)
{
    using namespace GLTextAreaText;
    const std::string S = "{red}{#00FF80}{-}{Black}{nope}";
    GLColor C;
    bool bReset = false;
    ASSERT_TRUE(MatchInlineColorToken(S, 0, 5, &C, &bReset));
    EXPECT_FALSE(bReset);
    EXPECT_FLOAT_EQ(C.R, 1.0f);
    EXPECT_FLOAT_EQ(C.G, 0.24f);
    ASSERT_TRUE(MatchInlineColorToken(S, 5, 14, &C, &bReset));
    EXPECT_FLOAT_EQ(C.G, 1.0f);
    EXPECT_FLOAT_EQ(C.B, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(C.Alpha, 1.0f);
    ASSERT_TRUE(MatchInlineColorToken(S, 14, 17, &C, &bReset));
    EXPECT_TRUE(bReset);
    ASSERT_TRUE(MatchInlineColorToken(S, 17, 24, &C, &bReset));
    EXPECT_FLOAT_EQ(C.R, 0.05f);
    EXPECT_FALSE(MatchInlineColorToken(S, 24, 30));
    EXPECT_FALSE(MatchInlineColorToken(S, 0, 31));
    EXPECT_FALSE(MatchInlineColorToken(S, -1, 5));
    EXPECT_FALSE(MatchInlineColorToken(S, 1, 5));
}

TEST_F(model, Projection)
{
    const std::string Line = "{#00ff80}hi{-}!";
    std::string Visible;
    std::vector<int> Raw;
    GLTextAreaText::BuildDisplayProjectionForRange(Line, 0, 99, &Visible, &Raw);
    EXPECT_EQ(Visible, "hi!");
    EXPECT_EQ(Raw, (std::vector<int>{9, 10, 14}));
    // A token cut by the range's end is text.
    GLTextAreaText::BuildDisplayProjectionForRange(Line, 0, 8, &Visible, &Raw);
    EXPECT_EQ(Visible, "{#00ff80");

    Load(Line, GLTextArea::InlineColorsDisplay);
    EXPECT_EQ(A::DisplayLineLength(*T, 0), 3);
    EXPECT_EQ(A::DisplayCol(*T, 0, 10), 1);
    EXPECT_EQ(A::DisplayCol(*T, 0, 11), 2); // inside {-}: after "hi"
    EXPECT_EQ(A::RawFromCol(*T, 0, 2), 14);
    EXPECT_EQ(A::RawFromCol(*T, 0, 3), 15);
    EXPECT_EQ(A::NextDisplayChar(*T, 0), 9);
    EXPECT_EQ(A::PrevDisplayChar(*T, 15), 14);
    for (auto Mode : {GLTextArea::InlineColorsDisabled, GLTextArea::InlineColorsEdit}) {
        Load(Line, Mode);
        EXPECT_EQ(A::DisplayLineLength(*T, 0), 15);
        EXPECT_EQ(A::DisplayLineText(*T, 0), "hi!"); // the projection in every mode
    }
}

TEST_F(model, DisplayModeRows)
{
    // Rows are measured on the visible text: tokens take no room.
    Columns(4);
    Load("{red}abcdef{-}gh\nx", GLTextArea::InlineColorsDisplay);
    EXPECT_EQ(A::RowsForLine(*T, 0, 4), (Rows{{0, 4}, {4, 4}}));
    EXPECT_EQ(A::RowCount(*T), 3);
    EXPECT_EQ(A::RowCol(*T, 9), std::make_pair(0, 4)); // before "e"
    EXPECT_EQ(A::RowCol(*T, 10), std::make_pair(1, 1));
    EXPECT_EQ(A::RawFromRowCol(*T, 1, 2), 14);          // "g", after {-}
    T->bWordWrap = false;
    EXPECT_EQ(A::RowInfo(*T, 0), (std::vector<int>{0, 0, 4}));
}

// "{red}é{-}x": é is two visible bytes and one character.
TEST_F(model, MultiByteVisibleCharacters)
{
    const std::string S = "{red}" + kE + "{-}x"; // é at 5..6, x at 10
    Load(S, GLTextArea::InlineColorsDisplay);
    EXPECT_EQ(A::DisplayLineText(*T, 0), kE + "x");
    EXPECT_EQ(A::DisplayLineLength(*T, 0), 3);
    EXPECT_EQ(A::NextDisplayChar(*T, 0), 5);
    EXPECT_EQ(A::NextDisplayChar(*T, 7), 10);
    EXPECT_EQ(A::PrevDisplayChar(*T, 10), 5); // the whole é, not its second byte
    EXPECT_EQ(A::DisplayCol(*T, 0, 6), 0);    // inside é: at its start
    EXPECT_EQ(A::RawFromCol(*T, 0, 1), 5);
    EXPECT_EQ(A::IndexFromLineCol(*T, 0, 3), 11);
    // A row of one column holds the whole é.
    EXPECT_EQ(A::RowsForLine(*T, 0, 1), (Rows{{0, 2}, {2, 1}}));
    // Deleting the character removes both bytes and keeps the text valid.
    A::DeleteCharAt(*T, 5, false);
    EXPECT_EQ(T->Text, "{red}{-}x");
    EXPECT_EQ(T->CursorPos, 5);
    // A range ending inside a character takes the ends to character starts.
    Load("{red}" + kE + kE + "{-}", GLTextArea::InlineColorsDisplay);
    A::DeleteRange(*T, 6, 8, false);
    EXPECT_EQ(T->Text, "{red}" + kE + "{-}");
}

TEST_F(model, StrayBytesAlwaysStep)
{
    // "é\x80": the stray byte after a complete character is a character of its own.
    Load(kE + "\x80");
    EXPECT_EQ(A::Next(*T, 2), 3);
    EXPECT_EQ(A::Next(*T, 0), 2);
    EXPECT_EQ(A::Previous(*T, 3), 2);
    EXPECT_EQ(A::Normalize(*T, 2), 2);
    EXPECT_EQ(A::Normalize(*T, 1), 0);
    const std::vector<std::string> Texts = {
        kE + "\x80",    "\x80\x80\x80\x80\x80", "\xC3", "\xF0\x9F\x98", "a\xE2\x82", "\xFF\xFE" + kZhong,
        kEuro + "\xBF", "\xF4\x8F\xBF\xBF\xBF",  kZhong + kAcute,
    };
    for (const std::string& S : Texts) {
        SCOPED_TRACE(testing::PrintToString(S));
        Load(S);
        const int Size = int(S.size());
        // Forward and backward walks over every offset end and agree.
        std::vector<int> Forward, Backward;
        for (int i = 0; i < Size; i = A::Next(*T, i)) {
            ASSERT_LT(Forward.size(), S.size());
            Forward.push_back(i);
        }
        for (int i = Size; i > 0;) {
            i = A::Previous(*T, i);
            Backward.insert(Backward.begin(), i);
            ASSERT_LE(Backward.size(), S.size());
        }
        EXPECT_EQ(Forward, Backward);
        for (int i = 0; i <= Size; ++i) {
            EXPECT_GT(A::Next(*T, i), i < Size ? i : i - 1);
            EXPECT_EQ(A::Normalize(*T, A::Normalize(*T, i)), A::Normalize(*T, i));
        }
    }
}

TEST_F(model, PrefixKeepsStrayBytes)
{
    using GLTextAreaText::ValidUtf8PrefixLength;
    struct Case
    {
        std::string Text;
        int Limit;
        int Expected;
    };
    const std::vector<Case> Cases = {
        {"abc", 2, 2},     {kE + kEuro, 2, 2},    {kE + kEuro, 4, 2},  {kE + kEuro, 5, 5},
        {"\x80" "ab", 3, 3}, {"a\xC3" "b", 3, 1}, {"\xFF" "a", 2, 2},  {"abc", -1, 0},
        {"abc", 99, 3},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ValidUtf8PrefixLength(C.Text, C.Limit), C.Expected) << testing::PrintToString(C.Text);
    // An invalid byte measures as its own code point: one column.
    EXPECT_EQ(GLTextAreaText::DisplayColumnsForRange("\x80\xFF" + kZhong, 0, 99), 4);
    EXPECT_EQ(GLTextAreaText::DecodeUtf8Codepoint("\xE9", 0, 1), 0xE9u);
    EXPECT_EQ(GLTextAreaText::DecodeUtf8Codepoint("a", 1, 1), std::uint32_t('?'));
}

TEST_F(model, CursorAndSelectionPrimitives)
{
    Load("abcdefgh");
    T->CursorPos = 1;
    A::ClearSelection(*T, false);
    A::MoveTo(*T, 5, true);
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(A::Caret(*T), 5);
    EXPECT_EQ(T->CursorPos, 5);
    A::MoveTo(*T, 3, true); // shrinks from the anchor
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(T->SelectedText(), "bc");
    A::MoveTo(*T, 2, false);
    EXPECT_EQ(A::Anchor(*T), 2);
    EXPECT_EQ(A::Caret(*T), 2);
    EXPECT_FALSE(A::HasSelection(*T));
    int Line = -1, Column = -1;
    T->GetCursorLineColumn(Line, Column);
    EXPECT_EQ(Line, 0);
    EXPECT_EQ(Column, 2);
    // Both ends below 0, or equal: no selection.
    A::SetSelectionEnds(*T, -1, 4);
    EXPECT_FALSE(A::HasSelection(*T));
    int s = -1, e = -1;
    T->GetTextSelection(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 2);
}

TEST_F(model, ClampStateOrder)
{
    // The text is cut first, so the caret is normalised against the cut text, the line index
    // describes it, and a missing selection end collapses to the corrected caret.
    T->Text = "ab\ncd" + kE;
    T->MaxLength = 6;
    T->CursorPos = 100;
    A::SetSelectionEnds(*T, -1, 7);
    T->BlinkIntervalMs = 5;
    T->LineSpacing = 3.0;
    T->MouseWheelRows = 0;
    A::Clamp(*T);
    EXPECT_EQ(T->Text, "ab\ncd");
    EXPECT_EQ(T->CursorPos, 5);
    EXPECT_EQ(A::LineStarts(*T), (std::vector<int>{0, 3}));
    EXPECT_EQ(A::Anchor(*T), 5);
    EXPECT_EQ(A::Caret(*T), 5);
    EXPECT_EQ(T->BlinkIntervalMs, 120u);
    EXPECT_EQ(T->LineSpacing, 2.0);
    EXPECT_EQ(T->MouseWheelRows, 1);

    // Both ends present: each is normalised, none replaced.
    T->Text = "x" + kE + "y";
    T->CursorPos = 2;
    A::SetSelectionEnds(*T, 2, 99);
    T->BlinkIntervalMs = 9000;
    T->LineSpacing = 0.2;
    T->MaxLength = 0;
    A::Clamp(*T);
    EXPECT_EQ(T->MaxLength, 1);
    EXPECT_EQ(T->Text, "x");
    EXPECT_EQ(T->CursorPos, 1);
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(A::Caret(*T), 1);
    EXPECT_EQ(T->BlinkIntervalMs, 2000u);
    EXPECT_EQ(T->LineSpacing, 1.0);
}

} // namespace
