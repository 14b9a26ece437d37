// Catalogue text helpers work on bytes with the "C" locale's classes only.
#include <array>

#include <gtest/gtest.h>

#include "assets/asset_library_internal.h"

namespace al = tarvik::asset_library;

namespace {

TEST(text, LowerFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(al::Lower("Model.GLB"), "model.glb");
    EXPECT_EQ(al::Lower("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9") << "UTF-8 É keeps its bytes";
    // The explicit length 3 keeps the embedded NUL; built from the plain literal, both strings
    // would end before it and only the first letter would be compared.
    EXPECT_EQ(al::Lower(std::string("A\0B", 3)), std::string("a\0b", 3));
    // @ and [ are 0x40 and 0x5B, just outside A-Z; the backquote and { are 0x60 and 0x7B, just
    // outside a-z. A range one too wide would change one of them.
    EXPECT_EQ(al::Lower("@[`{"), "@[`{") << "the neighbours of A-Z and a-z are not letters";
}

TEST(text, TrimRemovesTheSixAsciiSpacesAtBothEnds)
{
    struct Case
    {
        std::string In, Out;
    };
    const Case Cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ", "a b"},
        {"\ta\n", "a"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"}, // no-break space is not white space here
    };
    for (const Case& C : Cases)
        EXPECT_EQ(al::Trim(C.In), C.Out) << '"' << C.In << '"';
}

TEST(text, ContainsAnyIsCaseSensitiveAndAnEmptyNeedleAlwaysOccurs)
{
    EXPECT_TRUE(al::ContainsAny("", {""}));
    // No needles means no match, unlike the single empty needle above.
    EXPECT_FALSE(al::ContainsAny("anything", {}));
    EXPECT_FALSE(al::ContainsAny("Abc", {"ab"}));
    EXPECT_TRUE(al::ContainsAny("tree_pine_01", {"rock", "pine"}));
    const std::array<const char*, 2> Table = {"wall", "floor"};
    EXPECT_TRUE(al::ContainsAny("stone_floor", Table));
    // The text holds just the first three letters of floor, and a needle has to occur whole.
    EXPECT_FALSE(al::ContainsAny("stone_flo", Table));
}

} // namespace
