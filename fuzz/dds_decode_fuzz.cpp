// Outside bytes as a DDS texture: the decoder must fail with a message or give exactly
// width x height RGBA pixels within the side limit, and the team-colour bake must leave every
// pixel opaque.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "spring/s3oviewerwindow_texture.h"
#include "text/glcolor.h"

namespace {

void DDSFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    if (!tarvik_spring::DecodeDDSBytes(Data, Size, Pixels, Width, Height, Error)) {
        DDSFuzzRequire(!Error.empty() && Pixels.empty() && Width == 0 && Height == 0);
        return 0;
    }
    DDSFuzzRequire(Width >= 1 && Width <= tarvik_spring::DDSMaxSide && Height >= 1 &&
                   Height <= tarvik_spring::DDSMaxSide);
    DDSFuzzRequire(Pixels.size() == std::size_t(Width) * std::size_t(Height) * 4);
    tarvik_spring::BakeTeamColor(Pixels, GLColor(0.18f, 0.88f, 0.30f, 1.0f));
    for (std::size_t I = 3; I < Pixels.size(); I += 4)
        DDSFuzzRequire(Pixels[I] == 255);
    return 0;
}
