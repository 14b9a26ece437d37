// Outside bytes as a model's "lod.bin", through the decoder LoadAssetLODLevel runs on the file
// it read, with the key the manifest expects. It must return without throwing or crashing, and
// must not reserve more memory than the bytes can hold (libFuzzer's RSS limit catches that).
// Seeds are files the generator wrote, their key replaced by kFuzzKey so they get past it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/asset_lod_internal.h"

namespace {

namespace al = tarvik::asset_library;

const std::string kFuzzKey = "0123456789abcdef";

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<al::AssetLODLevelData> Levels;
    std::string Error;
    if (!al::DecodeAssetLODCache({Data, Size}, kFuzzKey, Levels, &Error)) {
        Require(!Error.empty());
        return 0;
    }
    // A decoded file keeps every index inside its primitive.
    Require(Levels.size() == al::kAssetLODLevelCount);
    for (const al::AssetLODLevelData& Level : Levels)
        for (const al::AssetLODPrimitive& Primitive : Level.primitives)
            for (std::uint32_t Index : Primitive.indices)
                Require(Index < Primitive.vertices.size());
    return 0;
}
