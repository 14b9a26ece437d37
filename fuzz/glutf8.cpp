// Text from file names, titles and the network measured and cut by the widget toolkit's UTF-8
// helpers, with arbitrary bounds: results stay within the text, and for valid UTF-8 the
// truncated text is valid UTF-8 no wider than asked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/glutf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // The first eight bytes choose the bounds; the rest is the text.
    if (Size < 8)
        return 0;
    std::int16_t Bounds[4];
    std::memcpy(Bounds, Data, sizeof(Bounds));
    const std::string Text(reinterpret_cast<const char*>(Data + 8), Size - 8);
    const int Length = static_cast<int>(Text.size());

    const int Prefix = GLUtf8::ValidPrefixLength(Text, Bounds[0]);
    if (Prefix < 0 || Prefix > Length || Prefix > (Bounds[0] < 0 ? 0 : Bounds[0]))
        std::abort();
    // A prefix is made of complete sequences only: measured on its own it stays valid.
    if (GLUtf8::ValidPrefixLength(Text.substr(0, size_t(Prefix)), Prefix) != Prefix)
        std::abort();

    const int Width = GLUtf8::DisplayWidth(Text, Bounds[1], Bounds[2]);
    if (Width < 0 || Width > 2 * Length)
        std::abort();

    const bool bEllipsis = Bounds[3] & 1;
    const int Columns = Bounds[3] / 2;
    const std::string Cut = GLUtf8::TruncateToWidth(Text, Columns, bEllipsis);
    const bool bValid = GLUtf8::ValidPrefixLength(Text, Length) == Length;
    if (Columns < 1) {
        if (!Cut.empty())
            std::abort();
    } else if (Cut == Text) {
        if (GLUtf8::DisplayWidth(Text) > Columns)
            std::abort();
    } else {
        // The cut keeps a prefix of the text, then maybe "...".
        const bool bDots = bEllipsis && Columns > 2;
        const size_t Kept = Cut.size() - (bDots ? 3 : 0);
        if (Kept > Text.size() || Text.compare(0, Kept, Cut, 0, Kept) != 0)
            std::abort();
        if (bDots && Cut.compare(Kept, 3, "...") != 0)
            std::abort();
        if (bValid && (GLUtf8::ValidPrefixLength(Cut, int(Cut.size())) != int(Cut.size()) ||
                       GLUtf8::DisplayWidth(Cut) > Columns))
            std::abort();
    }
    return 0;
}
