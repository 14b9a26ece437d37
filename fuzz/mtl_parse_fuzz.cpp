// MTL text from anywhere: LoadMTL's reader on the bytes must end without a crash and keep
// only named materials, each either textured by path or with a finite colour.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "mesh/objimporter_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace OBJImporterInternal;
    std::istringstream In(std::string(reinterpret_cast<const char*>(Data), Size));
    const MaterialLibrary Library = ParseMTL(In, "models");
    for (const auto& [Name, Material] : Library) {
        if (Name.empty() || Material.DiffuseTextureID != 0)
            std::abort();
        for (const float Channel : Material.Diffuse)
            if (!std::isfinite(Channel))
                std::abort();
        (void)MakeFallbackImage(Material);
    }
    return 0;
}
