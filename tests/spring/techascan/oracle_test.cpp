// The searches against std::regex on the patterns they stand for, over generated texts made of
// the keys, quotes, blanks and numbers the patterns care about (small enough for std::regex's
// recursion), and 1 MiB inputs that std::regex could not take at all.
#include <random>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "spring/techa_lua_scan.h"

namespace {

using namespace tarvik_spring::techa_scan;

// Pieces are joined without a separator, so keys also run into letters, digits and underscores,
// which tries the word boundaries. The longest piece has 21 characters, so 400 of them make at
// most 8400, under the 10 KiB the test asserts.
std::string OracleText(std::mt19937& Random)
{
    static const char* const kPieces[] = {
        "canfly",  "CanFly", "objectname", "objectName", "name", "Name", "collisionvolumescales",
        "maxvelocity", "=", "==", " ", "  ", "\t", "\n", "\r\n", "true", "True", "1", "0", "10", "'",
        "\"", "x", "_", "2", "-", ".", "5", ".5", "a.s3o", ",", "{", "}", "--", "core/corveng.s3o",
    };
    std::uniform_int_distribution<int> Count(1, 400);
    std::uniform_int_distribution<std::size_t> Pick(0, std::size(kPieces) - 1);
    std::string Text;
    for (int I = Count(Random); I > 0; --I)
        Text += kPieces[Pick(Random)];
    return Text;
}

std::optional<std::string> OracleGroup(const std::string& Text, const std::regex& Pattern)
{
    std::smatch Match;
    if (!std::regex_search(Text, Match, Pattern))
        return std::nullopt;
    return Match[1].str();
}

// Value is ignored when nothing was found, because the test reuses one view and it may still hold
// an earlier search's result.
std::optional<std::string> OracleOurs(bool bFound, std::string_view Value)
{
    return bFound ? std::optional<std::string>(std::string(Value)) : std::nullopt;
}

TEST(oracle, GeneratedTextsAgreeWithTheRegularExpressions)
{
    const auto Flags = std::regex::ECMAScript | std::regex::icase;
    const std::regex CanFly(R"(canfly\s*=\s*(true|1))", Flags);
    const std::regex Object(R"(objectname\s*=\s*["']([^"']+))", Flags);
    // Both \b demand a whole word: objectname='a.s3o' gives no match here, while NameAsWritten
    // takes a.s3o from it. The value ends at either kind of quote or at the end of the text, so no
    // closing quote is needed.
    const std::regex Name(R"(\bname\b\s*=\s*["']([^"']+))", Flags);
    const std::regex NameAsWritten(R"(name\s*=\s*["']([^"']+))", Flags);
    // The re delimiter is needed because the pattern itself contains )" and would end a plain raw
    // string early. Unlike the names, this value must be closed, and by a double quote.
    const std::regex Volume(R"re(collisionvolumescales\s*=\s*"([^"]+)")re", Flags);
    // A fraction counts only with digits on both sides of the point: -10.5 is taken whole, 5.
    // gives 5, and .5 gives no match.
    const std::regex Velocity(R"(\bmaxvelocity\b\s*=\s*(-?[0-9]+(?:\.[0-9]+)?))", Flags);

    std::mt19937 Random(2026);
    int NameRowsApart = 0;
    for (int Round = 0; Round < 300; ++Round) {
        const std::string Text = OracleText(Random);
        ASSERT_LT(Text.size(), 10u * 1024u);
        std::string_view Value;
        EXPECT_EQ(FindCanFly(Text), std::regex_search(Text, CanFly)) << Text;
        const bool bObject = FindObjectName(Text, Value);
        EXPECT_EQ(OracleOurs(bObject, Value), OracleGroup(Text, Object)) << Text;
        const bool bName = FindDisplayName(Text, Value);
        const std::optional<std::string> OursName = OracleOurs(bName, Value);
        EXPECT_EQ(OursName, OracleGroup(Text, Name)) << Text;
        // Where the pattern as written takes the end of "objectname" instead.
        NameRowsApart += OursName != OracleGroup(Text, NameAsWritten);
        const bool bVolume = FindCollisionVolumeScales(Text, Value);
        EXPECT_EQ(OracleOurs(bVolume, Value), OracleGroup(Text, Volume)) << Text;
        NumberMatch Number;
        const bool bNumber = FindNumberKey(Text, "maxvelocity", 0, Number);
        EXPECT_EQ(OracleOurs(bNumber, Number.Number), OracleGroup(Text, Velocity)) << Text;
    }
    // The generator does reach the rows where the whole word matters.
    EXPECT_GT(NameRowsApart, 0);
}

TEST(oracle, MegabyteInputsStayLinear)
{
    const std::size_t Size = 1u << 20;
    struct Case
    {
        const char* Name;
        std::string Text;
    };
    // Each text makes a search go far before it can decide: to the end for a closing quote, across
    // a megabyte of blanks for an equals sign, or past some 18,000 copies of each key. Starting
    // over to the end from each key would make the work quadratic.
    const Case Cases[] = {
        {"unterminated double quote", "collisionvolumescales = \"" + std::string(Size, 'x')},
        {"unterminated quote after objectname", "objectname = '" + std::string(Size, 'y')},
        {"blanks before the equals sign", "canfly" + std::string(Size, ' ') + "x"},
        {"keys without values", [&] {
             std::string T;
             while (T.size() < Size)
                 T += "name objectname canfly collisionvolumescales maxvelocity ";
             return T;
         }()},
    };
    for (const Case& C : Cases) {
        std::string_view Value;
        NumberMatch Number;
        EXPECT_FALSE(FindCanFly(C.Text)) << C.Name;
        FindDisplayName(C.Text, Value);
        EXPECT_FALSE(FindCollisionVolumeScales(C.Text, Value)) << C.Name;
        EXPECT_FALSE(FindNumberKey(C.Text, "maxvelocity", 0, Number)) << C.Name;
    }
    std::string_view Value;
    // The loop leaves this search out because it succeeds on the second row, where the open quote
    // makes all the y's the value. Cases[1] depends on that row's place.
    ASSERT_TRUE(FindObjectName(Cases[1].Text, Value));
    EXPECT_EQ(Value.size(), Size);
}

} // namespace
