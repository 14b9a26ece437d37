// Removal of LOD caches: the stale ones after a catalogue scan, and all of one model's caches
// together with the model. A cache directory is only ever recognised through its own manifest
// (its "cache_key" naming the directory), so nothing else placed in the cache root is removed.
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The source path that Directory's manifest names, when the manifest reads as an object whose
// "cache_key" is the directory's name; members of another type make it unreadable.
std::optional<std::string> CacheSourcePath(const fs::path& Directory)
{
    const fs::path Manifest = Directory / "manifest.json";
    json Value;
    if (!IsRegularFile(Manifest) || !ReadJson(Manifest, Value, nullptr) || !Value.is_object())
        return std::nullopt;
    const auto Key = Value.find("cache_key");
    if (Key == Value.end() || !Key->is_string() || Key->get_ref<const std::string&>().empty() ||
        Key->get_ref<const std::string&>() != Directory.filename().string())
        return std::nullopt;
    const auto Source = Value.find("source");
    if (Source == Value.end())
        return std::string();
    if (!Source->is_object())
        return std::nullopt;
    const auto Path = Source->find("path");
    if (Path == Source->end())
        return std::string();
    if (!Path->is_string())
        return std::nullopt;
    return Path->get<std::string>();
}

// The entries directly inside Root; false with the system's message when the listing cannot
// be started or continued.
bool ListCacheRoot(const fs::path& Root, std::vector<fs::directory_entry>& Entries, std::string* Error)
{
    std::error_code Code;
    fs::directory_iterator It(Root, fs::directory_options::skip_permission_denied, Code);
    for (const fs::directory_iterator End; !Code && It != End; It.increment(Code))
        Entries.push_back(*It);
    if (Code)
        return FailWith(Error, Code.message());
    return true;
}

// Existing roots in canonical form, each once; the first missing one fails the call.
bool ResolveExplicitRoots(const std::vector<fs::path>& Given, std::vector<fs::path>& Roots, std::string* Error)
{
    for (const fs::path& Root : Given) {
        std::error_code Code;
        if (!fs::exists(fs::status(Root, Code)))
            return FailWith(Error, "asset root does not exist: " + Root.string());
        AddUniquePath(Roots, Root);
    }
    return true;
}

} // namespace

bool CleanStaleAssetLODCaches(const std::vector<fs::path>& AssetRoots, bool DryRun,
                              std::vector<AssetLODCacheRemoval>& Removed, std::string* Error)
{
    Removed.clear();
    const bool Explicit = !AssetRoots.empty();
    std::vector<fs::path> Roots;
    if (!Explicit)
        Roots = DefaultAssetRoots();
    else if (!ResolveExplicitRoots(AssetRoots, Roots, Error))
        return false;

    AssetIndex Index;
    Index.Scan(Roots);
    std::map<std::string, std::string> LiveKeys; // canonical path text -> current LOD key
    for (const AssetRecord& Record : Index.Records())
        LiveKeys[CanonicalOrOriginal(Record.path).string()] = Record.lodCacheKey;

    const fs::path CacheRoot = AssetLODCacheRoot();
    if (!IsDirectory(CacheRoot))
        return true;
    std::vector<fs::directory_entry> Entries;
    if (!ListCacheRoot(CacheRoot, Entries, Error))
        return false;

    for (const fs::directory_entry& Entry : Entries) {
        std::error_code Code;
        if (!Entry.is_directory(Code))
            continue;
        const std::optional<std::string> Source = CacheSourcePath(Entry.path());
        if (!Source)
            continue;
        // With explicit roots, models elsewhere are none of this call's business.
        if (Explicit && std::none_of(Roots.begin(), Roots.end(),
                                     [&](const fs::path& Root) { return IsWithin(*Source, Root); }))
            continue;
        const auto Live = LiveKeys.find(*Source);
        if (Live != LiveKeys.end() && Live->second == Entry.path().filename().string())
            continue;
        if (!DryRun) {
            fs::remove_all(Entry.path(), Code);
            if (Code)
                return FailWith(Error, "could not remove stale LOD cache " + Entry.path().string() + ": " + Code.message());
        }
        Removed.push_back({Entry.path(), *Source});
    }
    return true;
}

bool CleanStaleAssetLODCaches(const std::vector<fs::path>& AssetRoots, std::size_t& Removed, std::string* Error)
{
    std::vector<AssetLODCacheRemoval> Directories;
    const bool Done = CleanStaleAssetLODCaches(AssetRoots, false, Directories, Error);
    Removed = Directories.size();
    return Done;
}

bool DeleteAssetAndLODCaches(const fs::path& AssetPath, std::size_t& RemovedCacheDirectories, std::string* Error)
{
    RemovedCacheDirectories = 0;
    const fs::path Canonical = CanonicalOrOriginal(AssetPath);
    std::error_code Code;
    const fs::file_status Status = fs::status(Canonical, Code);
    if (!fs::is_regular_file(Status))
        return FailWith(Error, Code ? Code.message() : "asset is not a regular file");

    // The current key depends on the file's size, time and contents: compute it while it exists.
    std::vector<fs::path> Directories;
    const fs::path CacheRoot = AssetLODCacheRoot();
    const fs::path Current = CacheRoot / ComputeAssetLODCacheKey(Canonical, kAssetLODProfileVersion);
    if (IsDirectory(Current))
        Directories.push_back(Current);
    if (IsDirectory(CacheRoot)) {
        std::vector<fs::directory_entry> Entries;
        if (!ListCacheRoot(CacheRoot, Entries, Error))
            return false;
        for (const fs::directory_entry& Entry : Entries) {
            if (Entry.is_symlink(Code) || !Entry.is_directory(Code))
                continue;
            const std::optional<std::string> Source = CacheSourcePath(Entry.path());
            if (Source && *Source == Canonical.string() &&
                std::find(Directories.begin(), Directories.end(), Entry.path()) == Directories.end())
                Directories.push_back(Entry.path());
        }
    }

    // A lock left by a generation that died does not hold the deletion off.
    for (const fs::path& Directory : Directories) {
        const fs::path Lock = Directory / kCacheLockName;
        const fs::file_status LockStatus = fs::symlink_status(Lock, Code);
        if (Code && LockStatus.type() != fs::file_type::not_found)
            return FailWith(Error, Code.message());
        if (fs::exists(LockStatus) && !IsCacheLockStale(Lock))
            return FailWith(Error, "LOD cache is locked: " + Directory.string());
    }

    // A symbolic link is removed itself; the file it points to belongs to someone else's path.
    const bool IsLink = fs::is_symlink(fs::symlink_status(AssetPath, Code));
    const fs::path Target = IsLink ? AssetPath : Canonical;
    if (!fs::remove(Target, Code))
        return FailWith(Error, Code ? Code.message() : "asset was not removed");

    for (const fs::path& Directory : Directories) {
        fs::remove_all(Directory, Code);
        if (Code)
            return FailWith(Error, "asset deleted, but could not remove LOD cache " + Directory.string() + ": " +
                                   Code.message());
        ++RemovedCacheDirectories;
    }
    return true;
}

} // namespace tarvik::asset_library
