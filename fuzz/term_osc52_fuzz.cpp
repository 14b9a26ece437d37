// OSC 52 strings come from program output: any string is decoded within the 1 MiB bound, and
// any bytes, base64-encoded into a clipboard write, decode back to themselves.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/terminal_osc52.h"

namespace {

// Encodes with the standard alphabet and "=" padding, so the output length is a multiple of four
// and empty input gives an empty string.
std::string Base64(const std::string& Bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Out;
    size_t i = 0;
    for (; i + 3 <= Bytes.size(); i += 3) {
        // Each byte goes through uint8_t first: where char is signed, a byte such as 0xFF would
        // otherwise widen to a negative int and overwrite the bits of its neighbours.
        const std::uint32_t v = (std::uint8_t(Bytes[i]) << 16) | (std::uint8_t(Bytes[i + 1]) << 8) | std::uint8_t(Bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            Out.push_back(kAlphabet[(v >> s) & 63]);
    }
    // One or two bytes may be left over; the missing low bits count as zero. "M" (0x4D) gives the
    // digits 19 and 16, hence "TQ==".
    if (i + 1 == Bytes.size()) {
        const std::uint32_t v = std::uint8_t(Bytes[i]) << 16;
        Out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == Bytes.size()) {
        const std::uint32_t v = (std::uint8_t(Bytes[i]) << 16) | (std::uint8_t(Bytes[i + 1]) << 8);
        Out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);

    std::string Text;
    const bool Accepted = GLTerminalOsc52::DecodeClipboardWrite(Input, Text);
    // A refused string must leave the output empty, not partly decoded.
    if (Text.size() > GLTerminalOsc52::kMaxDecodedBytes || (!Accepted && !Text.empty()))
        std::abort();
    // An input shorter than the prefix compares unequal, so accepting one aborts too.
    if (Accepted && Input.compare(0, 5, "52;c;") != 0)
        std::abort();

    std::string Back;
    // For empty input either verdict passes, but Back must still come out empty below.
    if (!GLTerminalOsc52::DecodeClipboardWrite("52;c;" + Base64(Input), Back) && !Input.empty())
        std::abort();
    if (Back != Input)
        std::abort();
    return 0;
}
