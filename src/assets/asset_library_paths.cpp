// Asset locations and cache directories. Every call reads the environment afresh, so a changed
// variable takes effect at the next call; nothing here creates a directory.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <cstdlib>
#include <system_error>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset, as the XDG rules ask.
fs::path EnvironmentPath(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && *Value ? fs::path(Value) : fs::path();
}

// HOME is the only source of the home directory (no passwd lookup).
fs::path HomeDirectory()
{
    return EnvironmentPath("HOME");
}

fs::path XDGDirectory(const char* Variable, const fs::path& Fallback)
{
    fs::path Value = EnvironmentPath(Variable);
    return Value.empty() ? Fallback : Value;
}

// When the working directory cannot be determined (it was removed, say) the relative path is
// returned: it names the same place for every later call that resolves it, and no caller has
// to handle an exception.
fs::path WorkingDirectory()
{
    std::error_code Error;
    fs::path Directory = fs::current_path(Error);
    return Error ? fs::path() : Directory;
}

// <XDG variable or $HOME/HomeFallback>/Tail, else <working directory>/NoBaseTail.
fs::path BaseLocation(const char* Variable, const fs::path& HomeFallback, const fs::path& Tail,
                      const fs::path& NoBaseTail)
{
    const fs::path Home = HomeDirectory();
    const fs::path Base = XDGDirectory(Variable, Home.empty() ? fs::path() : Home / HomeFallback);
    if (!Base.empty())
        return Base / Tail;
    return WorkingDirectory() / NoBaseTail;
}

} // namespace

fs::path CanonicalOrOriginal(const fs::path& Path)
{
    std::error_code Error;
    fs::path Canonical = fs::weakly_canonical(Path, Error);
    return Error ? Path.lexically_normal() : Canonical;
}

void AddUniquePath(std::vector<fs::path>& Paths, const fs::path& Candidate)
{
    if (Candidate.empty())
        return;
    fs::path Normalized = CanonicalOrOriginal(Candidate);
    for (const fs::path& Existing : Paths)
        if (Existing == Normalized || CanonicalOrOriginal(Existing) == Normalized)
            return;
    Paths.push_back(std::move(Normalized));
}

bool IsRegularFile(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_regular_file(fs::status(Path, Error));
}

bool IsDirectory(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_directory(fs::status(Path, Error));
}

bool IsGLBPath(const fs::path& Path)
{
    return Lower(Path.filename().extension().string()) == ".glb";
}

fs::path UserAssetRoot()
{
    return BaseLocation("XDG_DATA_HOME", ".local/share", "tarvik/assets", "tarvik/assets");
}

fs::path UserAssetLibraryConfigPath()
{
    return UserAssetRoot().parent_path() / "asset-library.json";
}

fs::path AssetThumbnailCacheRoot()
{
    return BaseLocation("XDG_CACHE_HOME", ".cache", "tarvik/asset-thumbnails", ".tarvik-cache/asset-thumbnails");
}

fs::path AssetLODCacheRoot()
{
    return BaseLocation("XDG_CACHE_HOME", ".cache", "tarvik/assets/lod", ".tarvik-cache/assets/lod");
}

std::vector<fs::path> DefaultAssetRoots()
{
    std::vector<fs::path> Roots;
    AddUniquePath(Roots, UserAssetRoot());
    const fs::path Home = HomeDirectory();
    if (!Home.empty())
        AddUniquePath(Roots, Home / "tarvik/assets");
    AddUniquePath(Roots, "/usr/local/share/tarvik/assets");
    AddUniquePath(Roots, "/usr/share/tarvik/assets");
    for (const fs::path& Extra : LoadAdditionalAssetRoots())
        AddUniquePath(Roots, Extra);
    return Roots;
}

} // namespace tarvik::asset_library
