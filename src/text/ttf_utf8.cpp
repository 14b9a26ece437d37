// UTF-8 decoding and the cell width classes of the text renderer. Text comes from file
// names, titles, terminals and the network, so every byte sequence decodes to something and
// decoding always moves forward.
#include <cstdint>

#include "text/ttf_internal.h"

namespace {

constexpr std::uint32_t kReplacement = '?';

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

bool DecodeUtf8(const char*& Cursor, std::uint32_t& Codepoint)
{
    const auto Lead = static_cast<unsigned char>(*Cursor);
    if (Lead == 0)
        return false;
    ++Cursor;
    if (Lead < 0x80) {
        Codepoint = Lead;
        return true;
    }
    int Continuations = 0;
    std::uint32_t Value = 0;
    if ((Lead & 0xE0) == 0xC0) {
        Continuations = 1;
        Value = Lead & 0x1F;
    } else if ((Lead & 0xF0) == 0xE0) {
        Continuations = 2;
        Value = Lead & 0x0F;
    } else if ((Lead & 0xF8) == 0xF0) {
        Continuations = 3;
        Value = Lead & 0x07;
    } else {
        Codepoint = kReplacement; // stray continuation byte or 0xF8..0xFF
        return true;
    }
    for (int Index = 0; Index < Continuations; ++Index) {
        const auto Next = static_cast<unsigned char>(*Cursor);
        if (Next == 0) {
            Codepoint = kReplacement; // cut off: the zero ends the text at the next call
            return true;
        }
        ++Cursor;
        if ((Next & 0xC0) != 0x80) {
            Codepoint = kReplacement; // the offending byte goes with the sequence
            return true;
        }
        Value = (Value << 6) | (Next & 0x3F);
    }
    // Overlong forms are accepted; they decode to the value they spell.
    if ((Value >= 0xD800 && Value <= 0xDFFF) || Value > 0x10FFFF)
        Value = kReplacement;
    Codepoint = Value;
    return true;
}

int UnicodeCellWidth(std::uint32_t Codepoint)
{
    if (InRanges(kZeroWidth, Codepoint))
        return 0;
    if (InRanges(kDoubleWidth, Codepoint))
        return 2;
    return 1;
}

} // namespace ttf_detail
