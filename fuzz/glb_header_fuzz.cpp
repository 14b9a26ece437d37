// Outside bytes as a GLB file for the quick inspection: it must return without throwing or
// crashing, and a failure must leave the statistics at their default.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

namespace {

namespace al = tarvik::asset_library;

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // A memory stream takes the place of the file: seeks and short reads behave alike.
    std::istringstream Input(std::string(reinterpret_cast<const char*>(Data), Size));
    al::AssetStats Stats;
    std::string Error;
    const bool Valid = al::InspectGLBStream(Input, Stats, &Error);
    Require(Valid == Stats.valid);
    if (!Valid) {
        Require(!Error.empty());
        Require(Stats.nodes == 0 && Stats.primitives == 0 && Stats.vertices == 0 && !Stats.hasBounds);
    }
    return 0;
}
