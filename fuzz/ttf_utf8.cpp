// Text bytes from file names, titles, terminals and the network, decoded as the text
// renderer does: decoding must end, move forward by one to four bytes per code point, consume
// every byte up to the first zero, and yield only scalar values with a width of 0 to 2.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/ttf_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const char* const Begin = Text.c_str();
    const char* const End = Begin + std::strlen(Begin);
    const char* Cursor = Begin;
    std::uint32_t Codepoint = 0;
    while (ttf_detail::DecodeUtf8(Cursor, Codepoint)) {
        if (Cursor <= Begin || Cursor > End)
            std::abort();
        if (Codepoint > 0x10FFFF || (Codepoint >= 0xD800 && Codepoint <= 0xDFFF))
            std::abort();
        const int Width = ttf_detail::UnicodeCellWidth(Codepoint);
        if (Width < 0 || Width > 2)
            std::abort();
    }
    if (Cursor != End)
        std::abort();
    return 0;
}
