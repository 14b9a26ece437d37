// The shared cache-key hash and the keys' file time.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "services/cache_key.h"

namespace ck = tarvik::cache_key;

namespace {

TEST(cache_key, HashVectorsAndHexForm)
{
    struct Case
    {
        // A std::string keeps its length, so the single NUL byte below is hashed as one byte and
        // not as empty input.
        std::string Bytes;
        const char* Hex;
    };
    for (const Case& C : {Case{"", "14650fb0739d0383"}, Case{std::string(1, '\0'), "44bd2bd473ccf799"},
                          Case{"abc", "e16801510db89efd"}}) {
        EXPECT_EQ(ck::CacheKeyHex(ck::CacheKeyHash(C.Bytes.data(), C.Bytes.size())), C.Hex);
    }
    // Hashing in pieces equals hashing at once.
    EXPECT_EQ(ck::CacheKeyHash("bc", 2, ck::CacheKeyHash("a", 1)), ck::CacheKeyHash("abc", 3));
    // Small values are padded with leading zeros to 16 digits.
    EXPECT_EQ(ck::CacheKeyHex(0x1234), "0000000000001234");
}

TEST(cache_key, FileTimeCountsFrom2174AndSaturates)
{
    // Nanoseconds from 1970 to the start of 2174: 74510 days of 86400 s.
    constexpr std::int64_t kOffset = 6437664000000000000ll;
    EXPECT_EQ(ck::CacheKeyFileTime(0, 0), -kOffset);
    EXPECT_EQ(ck::CacheKeyFileTime(1700000000, 123456789), 1700000000123456789ll - kOffset);
    // These seconds equal the offset exactly, so just the 1 ns is left.
    EXPECT_EQ(ck::CacheKeyFileTime(6437664000, 1), 1);
    // Seconds this large overflow 64 bits once scaled to nanoseconds, so the result must clamp,
    // not wrap.
    EXPECT_EQ(ck::CacheKeyFileTime(std::numeric_limits<std::int64_t>::max(), 0),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ck::CacheKeyFileTime(std::numeric_limits<std::int64_t>::min(), 0),
              std::numeric_limits<std::int64_t>::min());
}

} // namespace
