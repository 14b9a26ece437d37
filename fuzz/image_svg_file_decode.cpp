// SVG files from outside (user folders, icon themes, thumbnails) through the vector route of
// LoadImageRGBAFromFile: the same bytes under ".svg", ".svgz" and ".SVGZ", whatever they
// start with (gzip, a byte order mark, white space, no "<" at all). Each decoding either
// gives exactly width x height x 4 premultiplied bytes with sides in 1..kMaxSvgSide, or
// fails with an error text; a document that expands to more than a draw may cost is refused
// within the decoder's bound instead of holding the caller.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/image_decode.h"
#include "image_surfaces.h"

namespace {

constexpr const char* kNames[] = {"in.svg", "in.svgz", "in.SVGZ"};

// Premultiplied alpha: no colour byte above its alpha.
void CheckPremultiplied(const std::vector<std::uint8_t>& Pixels)
{
    for (std::size_t At = 0; At + 3 < Pixels.size(); At += 4)
        if (Pixels[At] > Pixels[At + 3] || Pixels[At + 1] > Pixels[At + 3] || Pixels[At + 2] > Pixels[At + 3])
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace image_fuzz;
    DecodeFileUnderEachName(Data, Size, kNames,
                            [](const char*, bool Ok, const std::vector<std::uint8_t>& Pixels, int Width, int Height,
                               const std::string& Error) {
                                Check(Ok, Pixels, Width, Height, Error, kMaxSvgSide);
                                if (Ok)
                                    CheckPremultiplied(Pixels);
                                else if (!Pixels.empty() || Width != 0 || Height != 0)
                                    std::abort(); // a failing SVG leaves an empty buffer and no size
                            });
    return 0;
}
