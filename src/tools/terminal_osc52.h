#pragma once
// OSC 52 clipboard writes from program output: "52;c;" followed by standard base64.
// Only the clipboard selection "c" is accepted, and never the query "?", so the terminal
// cannot be made to report the clipboard to whatever runs in it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace GLTerminalOsc52 {

// Payloads of at most this many base64 bytes, decoded texts of at most 1 MiB.
constexpr std::size_t kMaxPayloadBytes = 1398104;
constexpr std::size_t kMaxDecodedBytes = 1048576;

// The 6-bit value of a base64 character; -1 for anything else ('=' included).
inline int Base64Value(char Character)
{
    const auto c = static_cast<unsigned char>(Character);
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes the OSC string (without the leading "ESC ]") of a clipboard write into Text. False,
// with Text empty, for another selection, a query, a byte outside the alphabet, an alphabet
// character after padding, a dangling character or a text over 1 MiB.
inline bool DecodeClipboardWrite(const std::string& Osc, std::string& Text)
{
    Text.clear();
    static constexpr char kPrefix[] = "52;c;";
    constexpr std::size_t kPrefixBytes = sizeof(kPrefix) - 1;
    if (Osc.size() < kPrefixBytes + 1 || Osc.size() > kPrefixBytes + kMaxPayloadBytes)
        return false;
    if (Osc.compare(0, kPrefixBytes, kPrefix) != 0)
        return false;

    std::uint32_t Bits = 0;
    int BitCount = 0;
    bool Padding = false;
    for (std::size_t i = kPrefixBytes; i < Osc.size(); ++i) {
        if (Osc[i] == '=') {
            Padding = true;
            continue;
        }
        const int Value = Base64Value(Osc[i]);
        if (Value < 0 || Padding) {
            Text.clear();
            return false;
        }
        Bits = (Bits << 6) | static_cast<std::uint32_t>(Value);
        BitCount += 6;
        if (BitCount >= 8) {
            BitCount -= 8;
            Text.push_back(static_cast<char>((Bits >> BitCount) & 0xFFu));
            Bits &= (1u << BitCount) - 1u;
            if (Text.size() > kMaxDecodedBytes) {
                Text.clear();
                return false;
            }
        }
    }
    // One character alone carries no whole byte: the payload was cut.
    if (BitCount == 6) {
        Text.clear();
        return false;
    }
    return true;
}

} // namespace GLTerminalOsc52
