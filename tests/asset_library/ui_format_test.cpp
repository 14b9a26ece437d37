// The interface's short texts: counts, frame rates, durations, shortened names (never cut
// inside a UTF-8 character) and the scan panel's bar.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "asset_library_ui_format.h"

namespace {

using namespace tarvik::asset_library_app;

// True when the text is well-formed UTF-8.
bool ValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the character's length: 110 means two bytes, 1110 three,
        // 11110 four. A continuation byte such as 0x80 matches none of them and gives 0, which
        // fails the text.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Tested before the loop below, so text[i + k] stays inside the string when the last
        // character is cut short.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(ui_format, Counts)
{
    // 999 and 1000 lie on either side of the first comma; the last value is the largest 64-bit
    // count, whose 20 digits need six commas.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FormatCount(value), expected) << value;
}

TEST(ui_format, FramesPerSecondAndMilliseconds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A rate that is zero, negative or not finite has no number to show. From 100 up the decimal
    // is dropped.
    const std::pair<double, const char*> fps[] = {
        {0.0, "-"}, {-3.0, "-"}, {nan, "-"}, {inf, "-"}, {59.94, "59.9"}, {99.5, "99.5"}, {100.0, "100"}, {144.4, "144"},
    };
    for (const auto& [value, expected] : fps)
        EXPECT_EQ(FormatFps(value), expected) << value;
    // The unrounded value picks the number of decimals: 9.999 is below 10, keeps two and reads
    // "10.00 ms", while 10.0 gets one.
    const std::pair<double, const char*> ms[] = {
        {0.0, "-"}, {nan, "-"}, {-inf, "-"}, {4.256, "4.26 ms"}, {9.999, "10.00 ms"}, {10.0, "10.0 ms"},
        {16.66, "16.7 ms"}, {250.0, "250.0 ms"},
    };
    for (const auto& [value, expected] : ms)
        EXPECT_EQ(FormatMilliseconds(value), expected) << value;
}

TEST(ui_format, ShortenCutsBytesButNeverInsideACharacter)
{
    struct Case
    {
        std::string text;
        std::size_t maxLength;
        std::string expected;
    };
    // The limit counts the three dots too: 5 leaves two bytes of text. At 3 or less the text is
    // cut without dots. Three "€" at 8 leave five bytes, which end inside the second "€", so one
    // remains.
    const std::vector<Case> cases = {
        {"abcdefgh", 5, "ab..."},
        {"abcdefgh", 3, "abc"},
        {"abc", 3, "abc"},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefgh", 0, ""},
        {"abcdefgh", 4, "a..."},
        // "ä" is two bytes, "€" three: the cut backs off to the character's start.
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 6, "\xC3\xA4..."},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 8, "\xE2\x82\xAC..."},
        {"\xE2\x82\xAC\xE2\x82\xAC", 2, ""},
        {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "a..."},
    };
    for (const Case& c : cases) {
        const std::string shortened = Shorten(c.text, c.maxLength);
        EXPECT_EQ(shortened, c.expected) << c.text << " to " << c.maxLength;
        EXPECT_LE(shortened.size(), std::max<std::size_t>(c.maxLength, 0));
    }

    // A long name of multi-byte characters, at every limit: valid UTF-8 within the limit.
    std::string name;
    // Each round adds 2 + 3 + 4 = 9 bytes, 108 in all, so the limits below fall at every offset
    // within each character length.
    for (int i = 0; i < 12; ++i)
        name += "\xD0\x9C\xE6\xA8\xA1\xF0\x9F\x9A\x80"; // Cyrillic, CJK, emoji
    for (std::size_t limit = 0; limit <= name.size() + 1; ++limit) {
        const std::string shortened = Shorten(name, limit);
        EXPECT_TRUE(ValidUtf8(shortened)) << limit;
        EXPECT_LE(shortened.size(), limit);
    }

    // Text that is not UTF-8 at all is still cut within the limit.
    const std::string junk(40, '\x80');
    // Every byte is a continuation byte, so backing off finds no character start; the exact size
    // shows that the cut doesn't shrink to nothing.
    EXPECT_EQ(Shorten(junk, 21).size(), 21u);
}

TEST(ui_format, ScanProgressFraction)
{
    EXPECT_FLOAT_EQ(ScanProgressFraction(0, false), 0.0f);
    EXPECT_FLOAT_EQ(ScanProgressFraction(512, false), 0.5f);
    // A running scan stops at 0.94 however large its count; only the finished flag fills the bar,
    // even with no entries.
    EXPECT_FLOAT_EQ(ScanProgressFraction(100000, false), 0.94f);
    EXPECT_FLOAT_EQ(ScanProgressFraction(std::numeric_limits<std::uint64_t>::max(), false), 0.94f);
    EXPECT_FLOAT_EQ(ScanProgressFraction(512, true), 1.0f);
    EXPECT_FLOAT_EQ(ScanProgressFraction(0, true), 1.0f);
}

} // namespace
