#pragma once
// Outside text quoted in a one-line message (an argument in a usage error): control bytes are
// shown as "\xNN", so a line feed or a terminal escape in it cannot split or restyle the line.

#include <string>
#include <string_view>

namespace tarvik_text {

inline std::string VisibleControls(std::string_view Text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Text.size());
    for (const char Byte : Text) {
        const auto Code = static_cast<unsigned char>(Byte);
        if (Code < 0x20 || Code == 0x7F) {
            Out += "\\x";
            Out += kHex[Code >> 4];
            Out += kHex[Code & 15];
        } else {
            Out += Byte;
        }
    }
    return Out;
}

} // namespace tarvik_text
