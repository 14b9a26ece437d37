#include "services/utf8_decode.h"

namespace tarvik_io {
namespace {

constexpr std::uint32_t kReplacement = '?';

} // namespace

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

} // namespace tarvik_io
