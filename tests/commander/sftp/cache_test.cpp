// The per-session set of remote directories known to exist.
#include <string>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"

using Cache = DIVazaduvudRemoteDirectoryCache;

TEST(cache, NormalizeAndParent)
{
    // Leading ".." parts of a relative path are kept, while above the root they vanish. In
    // "a/../.." the first ".." cancels "a" and the second stays, giving "..".
    const std::pair<std::string, std::string> Normal[] = {
        {"", "."},           {".", "."},          {"/", "/"},          {"/a/./b/../c/", "/a/c"},
        {"//a//b", "/a/b"},  {"/..", "/"},        {"/../../x", "/x"},  {"../x", "../x"},
        {"a/../..", ".."},   {"../../a/..", "../.."}, {"./a/./", "a"}, {"a/b/../../..", ".."},
        {"///", "/"},        {"/a/b/..", "/a"},   {"..", ".."},        {"a/./b", "a/b"},
    };
    for (const auto& [Path, Expected] : Normal) {
        EXPECT_EQ(Cache::Normalize(Path), Expected) << Path;
        // A normalized path must come out unchanged when normalized again, as stored and looked-up
        // paths have to match.
        EXPECT_EQ(Cache::Normalize(Expected), Expected) << Expected;
    }
    // "/" and "." are their own parents, so a walk upwards has a fixed point to stop at.
    const std::pair<std::string, std::string> Parents[] = {
        {"/", "/"}, {".", "."}, {"/a", "/"}, {"/a/b", "/a"}, {"a/b", "a"}, {"a", "."}, {"..", "."}, {"../x", ".."},
    };
    for (const auto& [Path, Expected] : Parents)
        EXPECT_EQ(Cache::Parent(Path), Expected) << Path;
}

TEST(cache, RememberStoresEveryAncestorAndCountsLookups)
{
    Cache C;
    EXPECT_FALSE(C.Contains("/a")); // an empty cache misses
    EXPECT_EQ(C.Misses(), 1u);

    C.Remember("/a//b/./c/");
    EXPECT_EQ(C.Size(), 4u); // /a/b/c, /a/b, /a and /
    C.Remember("/a/b");
    EXPECT_EQ(C.Size(), 4u);
    for (const char* Known : {"/", "/a", "/a/b/", "/a/x/../b/c"})
        EXPECT_TRUE(C.Contains(Known)) << Known;
    EXPECT_FALSE(C.Contains("/a/b/c/d"));
    // Four hits from the loop; the two misses are the lookup in the empty cache and "/a/b/c/d".
    EXPECT_EQ(C.Hits(), 4u);
    EXPECT_EQ(C.Misses(), 2u);

    Cache Relative;
    Relative.Remember("x/y");
    EXPECT_EQ(Relative.Size(), 3u); // x/y, x and .
    EXPECT_TRUE(Relative.Contains("."));
    EXPECT_TRUE(Relative.Contains(""));
    EXPECT_FALSE(Relative.Contains("/x"));
}

TEST(cache, ForgetTreeRemovesWholeComponentsOnly)
{
    Cache C;
    C.Remember("/a/b/c");
    C.Remember("/ab/x");
    C.Remember("/z");
    ASSERT_TRUE(C.Contains("/a/b/c"));
    // Taken after the lookup above, so its hit is already included.
    const std::uint64_t Hits = C.Hits(), Misses = C.Misses();

    C.ForgetTree("/a/");
    EXPECT_FALSE(C.Contains("/a"));
    EXPECT_FALSE(C.Contains("/a/b"));
    EXPECT_FALSE(C.Contains("/a/b/c"));
    EXPECT_TRUE(C.Contains("/ab"));
    EXPECT_TRUE(C.Contains("/ab/x"));
    EXPECT_TRUE(C.Contains("/"));
    // Seven paths were stored, and three of them went with "/a".
    EXPECT_EQ(C.Size(), 4u); // /, /ab, /ab/x, /z

    C.ForgetTree("/never/stored");
    EXPECT_EQ(C.Size(), 4u);

    const std::uint64_t HitsBefore = C.Hits(), MissesBefore = C.Misses();
    // "/x/.." normalizes to "/", and the tree under the root is everything.
    C.ForgetTree("/x/..");
    EXPECT_EQ(C.Size(), 0u);
    EXPECT_EQ(C.Hits(), HitsBefore); // forgetting leaves the counters alone
    EXPECT_EQ(C.Misses(), MissesBefore);
    // Since the first snapshot there were three lookups under "/a", all misses, and three hits:
    // "/ab", "/ab/x" and "/".
    EXPECT_EQ(Hits + 3, C.Hits());
    EXPECT_EQ(Misses + 3, C.Misses());
}
