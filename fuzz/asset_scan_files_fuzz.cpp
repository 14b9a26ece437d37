// The files a catalogue scan reads beside a model come from packs anyone can make: its
// sidecar, the pack's "manifest.json", its LOD cache manifest and the manifests of other
// cache folders, which the stale-cache cleanup reads. The input holds the four texts,
// separated by NUL bytes; "@KEY@" and "@PATH@" stand for the model's LOD cache key and path,
// so that mutations reach the checks behind the identity. Neither the scan nor the cleanup
// may throw or crash, the scan finds the one model, and the cleanup removes nothing but
// cache folders.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "assets/asset_library.h"
#include "assets/asset_lod.h"
#include "fuzz_check.h"
#include "work_folder.h"

namespace {

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;

struct Tree
{
    fs::path base, root, model, sidecar, packManifest, cacheRoot, lodManifest, otherManifest;
    std::string key;
};

const Tree& TheTree()
{
    static const Tree Made = [] {
        Tree T;
        T.base = FuzzWorkFolder("asset-scan-files-fuzz");
        fs::create_directories(T.base / "assets/pack/sub");
        T.base = fs::canonical(T.base);
        ::setenv("XDG_CACHE_HOME", (T.base / "cache").c_str(), 1);
        T.root = T.base / "assets";
        T.model = T.root / "pack/sub/Fighter Ünïcødé.glb";
        std::ofstream(T.model, std::ios::binary) << "glTF model bytes";
        T.sidecar = T.root / "pack/sub/Fighter Ünïcødé.json";
        T.packManifest = T.root / "pack/manifest.json";
        T.cacheRoot = al::AssetLODCacheRoot();
        T.key = al::ComputeAssetLODCacheKey(T.model, al::kAssetLODProfileVersion);
        T.lodManifest = al::AssetLODManifestPathForAsset(T.model, T.key);
        T.otherManifest = T.cacheRoot / "0123456789abcdef" / "manifest.json";
        return T;
    }();
    return Made;
}

std::string Substitute(std::string Text, const Tree& T)
{
    const std::pair<std::string, std::string> Holes[] = {{"@KEY@", T.key}, {"@PATH@", T.model.string()}};
    for (const auto& [Hole, Value] : Holes)
        for (std::size_t At = 0; (At = Text.find(Hole, At)) != std::string::npos; At += Value.size())
            Text.replace(At, Hole.size(), Value);
    return Text;
}

void Write(const fs::path& Path, const std::string& Text)
{
    std::error_code Ignored;
    fs::create_directories(Path.parent_path(), Ignored);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const Tree& T = TheTree();
    std::vector<std::string> Parts(4);
    std::size_t Part = 0;
    for (std::size_t Index = 0; Index < Size; ++Index) {
        if (Data[Index] == 0 && Part + 1 < Parts.size())
            ++Part;
        else
            Parts[Part].push_back(char(Data[Index]));
    }
    const fs::path Files[] = {T.sidecar, T.packManifest, T.lodManifest, T.otherManifest};
    for (std::size_t Index = 0; Index < Parts.size(); ++Index)
        Write(Files[Index], Substitute(Parts[Index], T));

    al::AssetIndex Index;
    std::string Error;
    FUZZ_CHECK(Index.Scan({T.root}, &Error));
    FUZZ_CHECK(Index.Records().size() == 1);
    const al::AssetRecord& Record = Index.Records().front();
    FUZZ_CHECK(Record.path == T.model && Record.lodCacheKey == T.key);
    FUZZ_CHECK(!Record.lod.cacheValid || Record.lod.status == "ready");
    (void)al::MatchesFilter(Record, "fighter", "");

    std::vector<al::AssetLODCacheRemoval> Removed;
    (void)al::CleanStaleAssetLODCaches({T.root}, true, Removed, &Error);
    Removed.clear();
    (void)al::CleanStaleAssetLODCaches({T.root}, false, Removed, &Error);
    for (const al::AssetLODCacheRemoval& Gone : Removed)
        FUZZ_CHECK(Gone.directory.parent_path() == T.cacheRoot);
    // The model and the pack's own files are never a cache.
    std::error_code Code;
    FUZZ_CHECK(fs::exists(T.model, Code) && fs::exists(T.sidecar, Code) && fs::exists(T.packManifest, Code));
    return 0;
}
