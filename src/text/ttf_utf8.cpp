// The cell width classes of the text renderer (its UTF-8 decoding is services/utf8_decode).
#include <cstdint>

#include "text/ttf_internal.h"

namespace {

struct Range
{
    std::uint32_t First, Last;
};

// Controls, combining marks and variation selectors: no cell.
constexpr Range kZeroWidth[] = {
    {0x0000, 0x001F}, {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// Wide East Asian forms and emoji: two cells. FE10..FE6F excludes the combining half marks
// FE20..FE2F, which the zero-width table catches first.
constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE6F}, {0xFF00, 0xFFE6}, {0x1F300, 0x1FAFF}, {0x20000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const Range (&Table)[N], std::uint32_t Codepoint)
{
    for (const Range& R : Table)
        if (Codepoint >= R.First && Codepoint <= R.Last)
            return true;
    return false;
}

} // namespace

namespace ttf_detail {

int UnicodeCellWidth(std::uint32_t Codepoint)
{
    if (InRanges(kZeroWidth, Codepoint))
        return 0;
    if (InRanges(kDoubleWidth, Codepoint))
        return 2;
    return 1;
}

} // namespace ttf_detail
