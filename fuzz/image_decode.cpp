// Image bytes from outside (user folders, model files, game archives): decoding either
// succeeds with exactly width x height x 4 bytes and sides within the limits, or fails with
// an error text; every surface the image library hands our code is freed. Inputs that start
// with "<" also go through a ".svg" file and the SVG route.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/image_decode.h"
#include "image_surfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace image_fuzz;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    const bool Ok = LoadImageRGBAFromMemory(Data, Size, Pixels, Width, Height, &Error);
    ExpectEverySurfaceFreed("memory");
    Check(Ok, Pixels, Width, Height, Error, kMaxImageSide);

    if (Size > 0 && Data[0] == '<') {
        static const std::string Path = ScratchDir() + "/in.svg";
        if (!WriteScratch(Path, Data, Size))
            std::abort();
        Pixels.clear();
        Error.clear();
        const bool SvgOk = LoadImageRGBAFromFile(Path, Pixels, Width, Height, &Error);
        ExpectEverySurfaceFreed("file");
        Check(SvgOk, Pixels, Width, Height, Error, kMaxSvgSide);
    }
    return 0;
}
