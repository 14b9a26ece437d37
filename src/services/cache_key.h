#pragma once
// The system's one cache-key hash. Every cache that names its entries after their inputs
// (model thumbnails and LOD caches, waveform peaks, video caches) uses it, so a key computed
// in one place is found in another. Stored caches depend on every value here. Pure functions:
// any thread, no state, no throw.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvik::cache_key {

// The hash has the structure of 64-bit FNV-1a but starts from 0x14650FB0739D0383, not the
// published basis 0xCBF29CE484222325: one decimal digit was lost long ago and the keys on
// disk were made with it.
inline constexpr std::uint64_t kCacheKeyHashStart = 0x14650FB0739D0383ull;

// Feeds Size bytes into State and returns the new state; chain calls to hash several pieces.
std::uint64_t CacheKeyHash(const void* Data, std::size_t Size, std::uint64_t State = kCacheKeyHashStart);

// Exactly 16 lower-case hex digits, zero-padded.
std::string CacheKeyHex(std::uint64_t Hash);

// A file time as the keys record it: nanoseconds counted from 2174-01-01 00:00:00 UTC, that is
// Unix-epoch nanoseconds minus 6,437,664,000,000,000,000, so present-day times are negative.
// Takes the Unix time (seconds and nanoseconds, as stat gives them) rather than a library
// clock, whose epoch differs between standard libraries. Saturates to the 64-bit range.
std::int64_t CacheKeyFileTime(std::int64_t UnixSeconds, std::int64_t Nanoseconds);

// The value of one hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    return -1;
}

} // namespace tarvik::cache_key
