// GLUtf8 measuring and cutting, and the text input's caret stepping over any bytes.
#include <string>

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
