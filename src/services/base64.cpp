/*
 * Turns bytes into base64 text three at a time, packing each group into 24 bits and reading it
 * back as 6-bit alphabet indexes.
 */
#include "base64.h"

#include <cstdint>

namespace tarvik_io {

std::string Base64Encode(std::string_view Bytes, bool bPad)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Out;
    Out.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t At = 0; At < Bytes.size(); At += 3) {
        const std::size_t Left = Bytes.size() - At;
        // The unsigned cast keeps bytes from 0x80 up from sign-extending over the group's higher
        // bits.
        std::uint32_t Group = std::uint32_t(static_cast<unsigned char>(Bytes[At])) << 16;
        if (Left > 1)
            Group |= std::uint32_t(static_cast<unsigned char>(Bytes[At + 1])) << 8;
        if (Left > 2)
            Group |= std::uint32_t(static_cast<unsigned char>(Bytes[At + 2]));
        Out += kAlphabet[(Group >> 18) & 63];
        Out += kAlphabet[(Group >> 12) & 63];
        // A lone byte 0x4D gives indexes 19 and 16, so "TQ==" with padding and "TQ" without.
        if (Left > 1)
            Out += kAlphabet[(Group >> 6) & 63];
        else if (bPad)
            Out += '=';
        if (Left > 2)
            Out += kAlphabet[Group & 63];
        else if (bPad)
            Out += '=';
    }
    return Out;
}

} // namespace tarvik_io
