// Image files from outside (user folders, lobby maps and icons, model textures) through
// LoadImageRGBAFromFile: the same bytes under every name the decoder or the image library
// tells formats apart by, since a ".tga" name alone makes the library read TGA and ".svg"
// takes the vector route. Each decoding either succeeds with exactly width x height x 4
// bytes and sides within the limits, or fails with an error text; every surface the image
// library hands our code is freed, and no header makes it allocate what the file cannot hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/image_decode.h"
#include "image_surfaces.h"

namespace {

// The raster names SDL_image knows, in both cases where the case matters to a reader, and
// one without an extension.
constexpr const char* kNames[] = {"in.png", "in.jpg", "in.jpeg", "in.bmp", "in.gif", "in.tga", "in.TGA",
                                  "in.ppm", "in.pgm",  "in.pbm", "in.pnm", "in.qoi", "in.webp", "in.tif",
                                  "in.tiff", "in.pcx", "in.xcf", "in.lbm", "in.iff", "in.xpm", "in.xv",
                                  "in.ico", "in.cur", "in"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace image_fuzz;
    DecodeFileUnderEachName(Data, Size, kNames,
                            [](const char* Name, bool Ok, const std::vector<std::uint8_t>& Pixels, int Width,
                               int Height, const std::string& Error) {
                                ExpectEverySurfaceFreed(Name);
                                Check(Ok, Pixels, Width, Height, Error, kMaxImageSide);
                            });
    return 0;
}
