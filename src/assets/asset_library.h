#pragma once
// The asset catalogue: where the asset library program finds models and keeps its own files,
// the cache keys that name a model's thumbnail and LOD cache, the catalogue of models with its
// search, the quick GLB statistics, and the settings and session file.
//
// Apart from AssetIndex, every operation is a free function without state: each call reads the
// environment and the file system afresh, so any thread may call any of them at any time. An
// AssetIndex belongs to the thread that scans into it. Nothing here throws.
//
// Sections, in order: [Locations], [Cache keys], [GLB inspection],
// [Catalogue records and the scan], [Search], [Settings and session], [Asset packs],
// [Organising a pack]

#include <cstddef>
#include <cstdint>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/cache_key.h"

namespace tarvik::asset_library {

// Version texts that enter the cache keys: changing one gives every model a new key, so
// entries made by an older renderer or simplifier are no longer found.
inline constexpr const char* kAssetLibraryRendererVersion = "glb-renderer-v2";
inline constexpr const char* kAssetLODProfileVersion = "tarvik-default-lod-v2";
inline constexpr const char* kAssetLODSimplifierVersion = "qem-edge-collapse-v1";
inline constexpr int kAssetLODCacheSchemaVersion = 2;

// ----
// [Locations]
// ----
// Base directories come from XDG_DATA_HOME / XDG_CACHE_HOME, else HOME, else the working
// directory ("tarvik/" for data, ".tarvik-cache/" for caches). Nothing is created.

// True when the last element's extension, lower-cased, is ".glb". Looks at the name only.
bool IsGLBPath(const std::filesystem::path& Path);

std::filesystem::path UserAssetRoot();              // <data>/tarvik/assets
std::filesystem::path UserAssetLibraryConfigPath(); // <data>/tarvik/asset-library.json
std::filesystem::path AssetThumbnailCacheRoot();    // <cache>/tarvik/asset-thumbnails
std::filesystem::path AssetLODCacheRoot();          // <cache>/tarvik/assets/lod

// Weakly canonical form (existing leading part resolved, symlinks, "." and ".." removed, rest
// normalised lexically); the lexical normal form of Path when resolution fails.
std::filesystem::path CanonicalOrOriginal(const std::filesystem::path& Path);
// Appends the canonical form of Candidate unless a listed path has the same canonical form.
// An empty candidate is ignored.
void AddUniquePath(std::vector<std::filesystem::path>& Paths, const std::filesystem::path& Candidate);
// True when Child is Parent or lies below it, comparing whole path elements as written.
bool IsWithin(const std::filesystem::path& Child, const std::filesystem::path& Parent);

// The roots a scan walks by default, canonical and each once, in priority order: the user
// root, $HOME/tarvik/assets, the two system roots, then the saved additional roots.
std::vector<std::filesystem::path> DefaultAssetRoots();

// ----
// [Cache keys]
// ----
// 16 lower-case hex digits over the canonical path, a version text, the size, the modification
// time and a fingerprint of at most 128 KiB of content. A missing or unreadable file still gets
// a definite key.

// The cache-key hash and its hex form are the system's shared ones (services/cache_key.h).
using tarvik::cache_key::CacheKeyHash;
using tarvik::cache_key::CacheKeyHex;
using tarvik::cache_key::kCacheKeyHashStart;

std::uint64_t ComputeAssetFileFingerprint(const std::filesystem::path& Path);
std::string ComputeAssetCacheKey(const std::filesystem::path& Path, const std::string& RendererVersion);
std::string ComputeAssetLODCacheKey(const std::filesystem::path& Path, const std::string& ProfileVersion);

// Paths of the cache files. An empty key is computed from the file as it is now; callers that
// hold a key pass it so the file is not read again.
std::filesystem::path ThumbnailPathForAsset(const std::filesystem::path& Path, const std::string& CacheKey);
std::filesystem::path AssetLODDataPathForAsset(const std::filesystem::path& Path, const std::string& CacheKey);
std::filesystem::path AssetLODManifestPathForAsset(const std::filesystem::path& Path,
                                                   const std::string& CacheKey);

// ----
// [GLB inspection]
// ----
// A summary of one GLB read from its container header and first JSON chunk only. The binary
// chunk is never read; counts come from the accessor descriptions.

struct AssetStats
{
    std::uint64_t nodes = 0;
    std::uint64_t meshes = 0;
    std::uint64_t primitives = 0;
    std::uint64_t vertices = 0;  // sum of the POSITION accessor counts
    std::uint64_t triangles = 0; // from each primitive's mode and index count
    std::uint64_t materials = 0;
    std::uint64_t textures = 0;
    std::uint64_t animations = 0;
    std::uint64_t skins = 0;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f}; // over every VEC3 accessor with min/max, untransformed
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    bool hasBounds = false;
    bool valid = false;
};

// Resets Stats, then fills it. False with *Error (when given) on a file that cannot be opened,
// a broken container, an unparsable JSON chunk or JSON members of an unexpected type.
bool InspectGLB(const std::filesystem::path& Path, AssetStats& Stats, std::string* Error = nullptr);

// ----
// [Catalogue records and the scan]
// ----

struct AssetMetadata
{
    std::string name;
    std::string category;
    std::vector<std::string> tags;
    std::string creator;
    std::string source;
    std::string sourceUrl;
    std::string license;
    std::string downloadDate; // kept as written
    std::string notes;
};

// The model's LOD cache as its manifest on disk describes it; entries are levels 0..6.
struct AssetLODInfo
{
    bool cacheValid = false; // all seven levels ready and lod.bin present
    bool generating = false; // set by the application while a LOD job runs
    std::array<std::uint64_t, 7> triangles{};
    std::array<bool, 7> available{};
    std::string profile;
    std::string status; // "", "manifest", "ready", "stale" or "failed"
};

struct AssetRecord
{
    std::filesystem::path path;  // canonical
    // Where the walk met the model: a symbolic link's own path when it was reached through one
    // (what a deletion removes, never the target); empty for records not made by a scan.
    std::filesystem::path walkPath;
    std::filesystem::path root;  // the canonical root the scan found it under
    std::string relativePath;    // "/"-separated; may hold ".." for a model reached by a symlink
    std::string name;
    std::string category = "Uncategorized"; // a scan always replaces it
    std::vector<std::string> tags;
    AssetMetadata metadata;
    std::uint64_t fileSize = 0;
    std::filesystem::file_time_type modified{};
    std::string cacheKey;
    std::filesystem::path thumbnailPath;
    std::string lodCacheKey;
    std::filesystem::path lodManifestPath;
    AssetLODInfo lod;
    AssetStats stats; // empty after a scan; filled by the application with InspectGLB
};

// Called with (entries scanned, records found) every 64 entries and once at the end.
using AssetScanProgress = std::function<void(std::uint64_t, std::uint64_t)>;

class AssetIndex
{
public:
    // Replaces roots and records with those found below RequestedRoots (each root once, in
    // canonical form), sorted by lower-cased name, then path. Always true: the first walker
    // error met goes to *Error (when given), which is otherwise left untouched.
    bool Scan(const std::vector<std::filesystem::path>& RequestedRoots, std::string* Error = nullptr,
              const AssetScanProgress& Progress = {});

    const std::vector<AssetRecord>& Records() const { return records; }
    std::vector<AssetRecord>& RecordsMutable() { return records; }
    const std::vector<std::filesystem::path>& Roots() const { return roots; }

private:
    std::vector<std::filesystem::path> roots;
    std::vector<AssetRecord> records;
};

// The category of the first keyword list that matches the lower-cased file stem; "misc" when
// none does. Directories never count.
std::string InferAssetCategory(const std::filesystem::path& Path);
// The file stem with "_" and "-" turned into spaces; the file name when the stem is empty.
std::string DisplayNameForAsset(const std::filesystem::path& Path);

// ----
// [Search]
// ----

// Category: exact, case-insensitive (empty means any). Query: trimmed, lower-cased, found as
// one substring of "name relativePath category" plus " tag" per tag, lower-cased.
bool MatchesFilter(const AssetRecord& Asset, const std::string& Query, const std::string& Category);
// The canonical path of the first regular file named Filename below the roots (the default
// roots when RequestedRoots is empty), earlier roots first; empty when there is none.
std::filesystem::path FindAssetByFilename(const std::string& Filename,
                                          const std::vector<std::filesystem::path>& RequestedRoots);

// ----
// [Settings and session]
// ----
// Kept in "asset-library.json". Loads treat anything missing, damaged or of the wrong type as
// absent. Saves rewrite the file atomically, replace only the keys they own and keep every
// other top-level key; on failure they return false, set *Error when given and leave the
// previous file as it was.

// The viewer's state between runs. A default-constructed record is the default session.
struct AssetLibrarySessionState
{
    bool benchmarkMode = false;
    bool cinemaMode = false;
    bool autoRotate = false;
    bool showGrid = true;
    bool showLighting = true;
    bool compareMode = false;
    bool benchmarkAutoRotate = true;
    bool benchmarkFrustumCulling = true;
    bool benchmarkShowStats = true;
    std::uint32_t benchmarkInstances = 1000;
    float benchmarkSpacing = 1.0f;
    std::int32_t benchmarkLod = -1; // -1 automatic, 0..6 a fixed level
    std::int32_t requestedLod = -1; // same coding
    std::int32_t viewMode = 0;      // 0 textured, 1 solid, 2 wireframe
    std::uint32_t fpsLimit = 120;
    std::uint32_t cinemaIntervalSeconds = 30;
    std::uint32_t viewportCount = 1;
    // The viewer window's last size in screen units; 0 when none was kept.
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    std::string selectedAssetPath;
    std::string category = "All";
    std::string search;
    float previewScroll = 0.0f;
    float yaw = 0.55f;   // radians
    float pitch = 0.22f; // radians
    float distance = 4.0f;
    float target[3] = {0.0f, 0.0f, 0.0f};
};

std::vector<std::filesystem::path> LoadAdditionalAssetRoots();
bool SaveAdditionalAssetRoots(const std::vector<std::filesystem::path>& Roots, std::string* Error = nullptr);

// Only an integer 1..1000 counts; anything else yields nothing (not clamped).
std::optional<std::uint32_t> LoadAssetLibraryFpsLimit();
// Stores Fps unchanged; callers pass 1..1000.
bool SaveAssetLibraryFpsLimit(std::uint32_t Fps, std::string* Error = nullptr);

// Out-of-range session values are clamped on load and on save; the session's frame-rate limit
// is also saved as the top-level one.
std::optional<AssetLibrarySessionState> LoadAssetLibrarySessionState();
bool SaveAssetLibrarySessionState(const AssetLibrarySessionState& State, std::string* Error = nullptr);

// ----
// [Asset packs]
// ----
// A directory with models below it and "manifest.json" at its root.

// One pack manifest as read; texts are owned, assets are the paths exactly as written
// (relative to the manifest's directory, "/"-separated).
struct AssetPackManifest
{
    std::string id;
    std::string name;
    std::string version;
    std::string description;
    std::string license;
    std::vector<std::string> assets;
    std::filesystem::path path; // the manifest file read
};

// Resets Manifest, then fills it. Fails on an unreadable file, an identifier that is not a
// safe pack id, or the first unsafe asset path; what was read before the failure stays.
bool LoadAssetPackManifest(const std::filesystem::path& ManifestPath, AssetPackManifest& Manifest,
                           std::string* Error = nullptr);
// Not empty, not rooted, and no "." or ".." component (with "/" as separator).
bool IsSafeAssetRelativePath(const std::string& Value);

// ----
// [Organising a pack]
// ----
// The loose GLB files of one directory go into a pack: each goes to
// <pack>/models/<category>/<file name> and gains an entry in the pack's "manifest.json". Every
// check and the whole plan come before the first move; a dry run stops there.

// Written into a pack manifest that has no schema_version.
inline constexpr int kAssetLibrarySchemaVersion = 1;

struct AssetOrganizationOptions
{
    bool dryRun = false;
    std::string categoryOverride; // when not blank: every model's category, trimmed and lower-cased
};

struct AssetOrganizationEntry
{
    std::filesystem::path sourcePath;
    std::filesystem::path destinationPath;
    std::string name;
    std::string category;         // the folder used
    std::string proposedCategory; // the inferred one; differs only under an override
};

struct AssetOrganizationResult
{
    std::vector<AssetOrganizationEntry> entries; // the plan, in order
    std::size_t moved = 0;
    bool dryRun = false;
};

// True when the run (or dry run) completed. A failure before the first move leaves the disk
// untouched. A move that fails midway leaves the models moved before it in the pack, and the
// manifest then lists exactly those; the error names the failing file and the moved ones.
bool OrganizeRootGLBs(const std::filesystem::path& SourceRoot, const std::filesystem::path& PackRoot,
                      const std::string& PackID, AssetOrganizationResult& Result,
                      const AssetOrganizationOptions& Options, std::string* Error = nullptr);
bool OrganizeRootGLBs(const std::filesystem::path& SourceRoot, const std::filesystem::path& PackRoot,
                      const std::string& PackID, AssetOrganizationResult& Result, bool DryRun,
                      std::string* Error = nullptr);

} // namespace tarvik::asset_library
