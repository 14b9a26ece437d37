/*
 * Builds the parts of a cache key: a byte hash that can be chained, its fixed-width hex text, and
 * a file time shifted to the keys' own epoch.
 */
#include "services/cache_key.h"

#include <limits>

namespace tarvik::cache_key {
namespace {

constexpr std::uint64_t kCacheKeyHashPrime = 0x100000001B3ull;
constexpr std::int64_t kKeyEpochOffsetNanoseconds = 6437664000000000000ll;

} // namespace

std::uint64_t CacheKeyHash(const void* Data, std::size_t Size, std::uint64_t State)
{
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    for (std::size_t Index = 0; Index < Size; ++Index) {
        // The XOR comes before the multiply, which wraps modulo 2^64; swapping them would change
        // the stored keys.
        State ^= Bytes[Index];
        State *= kCacheKeyHashPrime;
    }
    return State;
}

std::string CacheKeyHex(std::uint64_t Hash)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string Text(16, '0');
    // Fills from the lowest digit leftwards, so 0x2F becomes fourteen zeros and "2f".
    for (int Index = 15; Index >= 0; --Index, Hash >>= 4)
        Text[static_cast<std::size_t>(Index)] = kDigits[Hash & 0xF];
    return Text;
}

std::int64_t CacheKeyFileTime(std::int64_t UnixSeconds, std::int64_t Nanoseconds)
{
    // 128-bit so a far-future time cannot overflow before it saturates.
    const __int128 Value =
        static_cast<__int128>(UnixSeconds) * 1000000000 + Nanoseconds - kKeyEpochOffsetNanoseconds;
    // The epoch shift leaves less room below: Unix seconds under about -2,785,708,037 clamp to
    // Low.
    const __int128 Low = std::numeric_limits<std::int64_t>::min();
    const __int128 High = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(Value < Low ? Low : Value > High ? High : Value);
}

} // namespace tarvik::cache_key
