// Outside bytes as a model's "manifest.json": loaded and checked for readiness against a model
// file of this run. Neither may throw or crash, whatever the JSON holds.
//
// The identity of the model differs per run, so the seeds (manifests the generator wrote) carry
// placeholders that are replaced before the file is written: @KEY@, @PATH@, @SIZE@,
// @MODIFIED@ and @FINGERPRINT@. That lets mutations reach the checks after the identity.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "assets/asset_lod.h"

namespace {

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;

struct Model
{
    fs::path path;
    fs::path manifest;
    std::string key, size, modified, fingerprint;
};

// A model file and an empty data file in a private cache, made once per process.
const Model& TheModel()
{
    static const Model Made = [] {
        const fs::path Root = fs::temp_directory_path() / ("lod-manifest-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(Root);
        ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
        Model M;
        M.path = fs::canonical(Root) / "model.glb";
        std::ofstream(M.path, std::ios::binary) << "glTF model bytes";
        M.key = al::ComputeAssetLODCacheKey(M.path, al::kAssetLODProfileVersion);
        M.manifest = al::AssetLODManifestPathForAsset(M.path, M.key);
        fs::create_directories(M.manifest.parent_path());
        std::ofstream(al::AssetLODDataPathForAsset(M.path, M.key), std::ios::binary);
        const al::FileState State = al::QueryFileState(M.path);
        M.size = std::to_string(State.Size);
        M.modified = std::to_string(State.Modified);
        M.fingerprint = std::to_string(al::ComputeAssetFileFingerprint(M.path));
        return M;
    }();
    return Made;
}

void ReplaceAll(std::string& Text, const std::string& From, const std::string& To)
{
    for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const Model& M = TheModel();
    std::string Text(reinterpret_cast<const char*>(Data), Size);
    ReplaceAll(Text, "@KEY@", M.key);
    ReplaceAll(Text, "@PATH@", M.path.string());
    ReplaceAll(Text, "@SIZE@", M.size);
    ReplaceAll(Text, "@MODIFIED@", M.modified);
    ReplaceAll(Text, "@FINGERPRINT@", M.fingerprint);
    std::ofstream(M.manifest, std::ios::binary | std::ios::trunc) << Text;

    al::AssetLODManifest Manifest;
    std::string Error;
    if (al::LoadAssetLODManifest(M.path, Manifest, &Error)) {
        if (Manifest.levels.size() != al::kAssetLODLevelCount)
            std::abort();
        for (std::size_t Index = 1; Index < Manifest.levels.size(); ++Index)
            if (Manifest.levels[Index - 1].level > Manifest.levels[Index].level)
                std::abort();
    } else if (Error.empty()) {
        std::abort();
    }
    al::IsAssetLODCacheReady(M.path, nullptr, &Error);
    return 0;
}
