// The list cuts its texts with the toolkit's GLUtf8 helpers; these are its cases.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "commander/divazaduvudlistview_internal.h"
#include "ui/glutf8.h"

namespace {

TEST(utf8, TruncateToWidth)
{
    const std::string Wide = "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80"; // three CJK characters, 2 columns each
    struct Case
    {
        std::string In;
        int Columns;
        bool bEllipsis;
        std::string Out;
    };
    const Case Cases[] = {
        {"abcdefgh", 5, true, "ab..."},
        {"abcdefgh", 3, true, "..."},
        {"abcdefgh", 2, true, "ab"},
        {"abc", 3, true, "abc"},
        {"abcdefgh", 0, true, ""},
        {"abcdefgh", -4, false, ""},
        {"", 5, true, ""},
        {Wide, 5, true, "\xE4\xB8\x80..."},
        {Wide, 5, false, "\xE4\xB8\x80\xE4\xB8\x80"},
        // A combining accent right after the last character taken stays with it.
        {"abe\xCC\x81xyz", 5, true, "ab..."},
        {"ae\xCC\x81xyzw", 5, true, "ae\xCC\x81..."},
        // A lone 0xFF is one column and stays as it is.
        {"a\xFF", 2, true, "a\xFF"},
        {"ab\xFF" "cdef", 6, true, "ab\xFF..."},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::TruncateToWidth(C.In, C.Columns, C.bEllipsis), C.Out) << C.In << " " << C.Columns;
    EXPECT_EQ(GLUtf8::DisplayWidth("a\x80" "b"), 3); // each stray byte is one column
    EXPECT_EQ(GLUtf8::DisplayWidth(Wide), 6);
}

TEST(utf8, ColumnTextFitting)
{
    namespace lvi = divazaduvudlistview_internal;
    // 100 px with 8 px padding each side and 7 px cells: floor(84 / 7) = 12 columns.
    EXPECT_EQ(lvi::ColumnTextChars(100, 8, 7), 12);
    EXPECT_EQ(GLUtf8::TruncateToWidth("abcdefghijklmnopqrstuv", lvi::ColumnTextChars(100, 8, 7), true),
              "abcdefghi...");
    // Too narrow for any character, and bad metrics: nothing.
    EXPECT_EQ(lvi::ColumnTextChars(10, 8, 7), 0);
    EXPECT_EQ(lvi::ColumnTextChars(-50, 8, 7), 0);
    EXPECT_EQ(lvi::ColumnTextChars(100, 8, 0), 84);
    EXPECT_EQ(lvi::ColumnTextChars(std::nan(""), 8, 7), 0);
}

TEST(utf8, ReplaceInvalidKeepsValidText)
{
    const std::pair<std::string, std::string> Cases[] = {
        {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xE4\xB8", "a\xEF\xBF\xBD\xEF\xBF\xBD"}, // a cut sequence
        {"", ""}};
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(GLUtf8::ReplaceInvalid(In), Out);
}

} // namespace
