// One table for each search over unit definition text: what matches, which value is taken
// when several could be, letter case, quotes, blanks and line ends, and the whole-word rule of
// "name" (never the end of "objectname").
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "spring/techa_lua_scan.h"

namespace {

using namespace tarvik_spring::techa_scan;

// The search takes the value by its first characters: "10" flies because it starts with 1, and
// "trueish" because it starts with true, while "tru" and a quoted 'true' do not count. An entry
// that does not match is passed over, so "canfly = 0 canfly = 1" flies. Neither a Lua comment nor
// a letter glued in front, as in "xcanfly", hides an entry.
TEST(search, CanFly)
{
    struct Case
    {
        const char* Text;
        bool bFlies;
    };
    const Case Cases[] = {
        {"canFly = True,", true},       {"canfly=1", true},           {"CANFLY\n=\n\ttrue", true},
        {"canfly = 10", true},          {"canfly = 0", false},        {"canfly = false", false},
        {"canfly = 'true'", false},     {"xcanfly = true", true},     {"canfly == true", false},
        {"canfly = 0 canfly = 1", true}, {"-- canfly = true\n", true}, {"", false},
        {"canfly", false},              {"canfly = tru", false},      {"canfly = trueish", true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FindCanFly(C.Text), C.bFlies) << C.Text;
}

TEST(search, QuotedValues)
{
    using Finder = bool (*)(std::string_view, std::string_view&);
    struct Case
    {
        const char* Name;
        Finder Find;
        const char* Text;
        // An empty optional means the search must return false and leave its output as it was.
        std::optional<std::string> Value;
    };
    // The searches differ in what closes a value. FindObjectName accepts either quote at either
    // end, and even the end of a line does not stop it: the unclosed row yields "a.s3o\nnext".
    // FindCollisionVolumeScales needs a double quote on both sides. An empty quoted object name is
    // skipped in favour of a later entry.
    const Case Cases[] = {
        {"object, double", FindObjectName, "objectName = \"corveng.s3o\",", "corveng.s3o"},
        {"object, single", FindObjectName, "objectname='core/corveng.s3o'", "core/corveng.s3o"},
        {"object, case", FindObjectName, "OBJECTNAME\t=\n 'a.s3o'", "a.s3o"},
        {"object, mixed quotes", FindObjectName, "objectname = \"a.s3o'", "a.s3o"},
        {"object, open to the end", FindObjectName, "objectname = \"a.s3o\nnext", "a.s3o\nnext"},
        {"object, empty then later", FindObjectName, "objectname = '' objectname = 'b.s3o'", "b.s3o"},
        {"object, glued", FindObjectName, "myobjectname = 'c.s3o'", "c.s3o"},
        {"object, unquoted", FindObjectName, "objectname = corveng", std::nullopt},
        {"object, first wins", FindObjectName, "objectname='a' objectname='b'", "a"},
        {"name", FindDisplayName, "name = \"Vengeance\",", "Vengeance"},
        {"name, single", FindDisplayName, "Name='Fighter'", "Fighter"},
        {"name, not the end of objectname", FindDisplayName, "objectname = 'x.s3o', name = 'Real'", "Real"},
        {"name, only objectname", FindDisplayName, "objectname = 'x.s3o'", std::nullopt},
        {"name, glued after", FindDisplayName, "name2 = 'no' name = 'yes'", "yes"},
        {"name, underscore", FindDisplayName, "unit_name = 'no'", std::nullopt},
        {"name, after a dot", FindDisplayName, "unit.name = 'yes'", "yes"},
        {"volume", FindCollisionVolumeScales, "collisionVolumeScales = \"30 20 36\",", "30 20 36"},
        {"volume, single quotes", FindCollisionVolumeScales, "collisionvolumescales = '30 20 36'", std::nullopt},
        {"volume, unterminated", FindCollisionVolumeScales, "collisionvolumescales = \"30 20 36", std::nullopt},
        {"volume, a table", FindCollisionVolumeScales, "collisionvolumescales = {30, 20, 36}", std::nullopt},
        {"volume, glued", FindCollisionVolumeScales, "xcollisionvolumescales=\"1 2 3\"", "1 2 3"},
        {"volume, empty", FindCollisionVolumeScales, "collisionvolumescales = \"\"", std::nullopt},
    };
    for (const Case& C : Cases) {
        // This sentinel shows whether a failed search wrote to its output. Text is a string
        // literal, so a view into it stays valid for the comparisons below.
        std::string_view Value = "untouched";
        const bool bFound = C.Find(C.Text, Value);
        // The assertion has to be fatal: a match where none was expected would otherwise reach the
        // dereference of an empty optional below.
        ASSERT_EQ(bFound, C.Value.has_value()) << C.Name;
        if (bFound) {
            EXPECT_EQ(Value, *C.Value) << C.Name;
        } else {
            EXPECT_EQ(Value, "untouched") << C.Name;
        }
    }
}

// Keys are passed in lower case and match text in other letter case, but only as whole words:
// neither "maxvelocity2" nor "mymaxvelocity" answers to "maxvelocity".
TEST(search, NumberKeys)
{
    struct Case
    {
        const char* Text;
        const char* Key;
        std::optional<std::string> Number;
    };
    // A number is an optional minus directly followed by digits, with a fraction only if digits
    // follow the point. So "1e3" gives 1, "2." gives 2, "- 7" gives nothing, and ".5" is passed
    // over for the later 0.7.
    const Case Cases[] = {
        {"maxvelocity=2.53", "maxvelocity", "2.53"},
        {"turnRate = 512,", "turnrate", "512"},
        {"maxVelocity = -1.5", "maxvelocity", "-1.5"},
        {"-- acceleration = 0.1\nacceleration = 0.2", "acceleration", "0.1"},
        {"maxvelocity2 = 3 mymaxvelocity = 4", "maxvelocity", std::nullopt},
        {"brakerate = .5 brakerate = 0.7", "brakerate", "0.7"},
        {"turnrate = 1e3", "turnrate", "1"},
        {"turnrate = 2.", "turnrate", "2"},
        {"turnrate = '5'", "turnrate", std::nullopt},
        {"turnrate\n\t=\n 7", "turnrate", "7"},
        {"turnrate = - 7", "turnrate", std::nullopt},
    };
    for (const Case& C : Cases) {
        NumberMatch Match;
        const bool bFound = FindNumberKey(C.Text, C.Key, 0, Match);
        ASSERT_EQ(bFound, C.Number.has_value()) << C.Text;
        if (bFound) {
            EXPECT_EQ(Match.Number, *C.Number) << C.Text;
        }
    }
    // From skips earlier entries.
    NumberMatch Second;
    // Starting at offset 1 steps past the first "a" at offset 0. The second entry begins at 6 and
    // its digit sits at 10, so End is 11, one past the match. Both offsets count from the start of
    // the whole text, not from the starting offset.
    ASSERT_TRUE(FindNumberKey("a = 1 a = 2", "a", 1, Second));
    EXPECT_EQ(Second.Number, "2");
    EXPECT_EQ(Second.Begin, 6u);
    EXPECT_EQ(Second.End, 11u);
}

} // namespace
