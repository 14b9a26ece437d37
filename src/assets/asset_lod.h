#pragma once
// Levels of detail of a catalogued model: the seven levels, the profile that says how many
// triangles each keeps and at which on-screen size it is chosen, the records the LOD cache and
// its generator exchange, the simplifier that builds levels 1 to 6 from a model's mesh, the
// model's LOD cache ("manifest.json" and "lod.bin" below the LOD cache root) and the
// background generator that fills it.
//
// Apart from AssetLODGenerator, everything here keeps no state (the default profile is a
// constant made once), so the main thread, the scan and the LOD workers call it at the same
// time without locks. Cache files are replaced by rename, so readers never see half a file.
//
// Sections, in order: [Levels], [Profile], [Records], [Geometry], [Simplifier], [Cache],
// [Generator], [Cleanup]

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_library.h"

namespace tarvik::asset_library {

// ----
// [Levels]
// ----

enum class AssetLODLevel : std::uint8_t
{
    LOD0 = 0, // the model as imported
    LOD1 = 1,
    LOD2 = 2,
    LOD3 = 3,
    LOD4 = 4,
    LOD5 = 5,
    LOD6 = 6,   // coarsest
    Auto = 255, // chosen from the on-screen size; never stored. 7..254 are treated like it.
};

inline constexpr int kAssetLODLevelCount = 7;

// 0..6, or -1 for Auto and every value above 6.
int AssetLODIndex(AssetLODLevel Level);
// The default profile's triangle ratio; 1.0 for Auto and every value above 6.
float AssetLODRatio(AssetLODLevel Level);
// "LOD0".."LOD6", "Auto" for 255, "?" for anything else.
std::string AssetLODLevelName(AssetLODLevel Level);

// ----
// [Profile]
// ----
// Values are single precision: the thresholds' arithmetic is float on purpose (264 px stays at
// LOD0 with the default band, which double precision would not give).

struct AssetLODProfile
{
    std::string id;
    float triangleRatios[kAssetLODLevelCount] = {};          // fraction of source triangles kept
    float pixelThresholds[kAssetLODLevelCount - 1] = {};     // smallest size (px) choosing LOD0..LOD5
    float hysteresis = 0.0f;                                 // relative band width around a threshold
};

// The only profile the program uses, made once on first call (thread-safe) and never changed.
const AssetLODProfile& DefaultAssetLODProfile();

// The level for a model ProjectedPixels tall on screen. With a concrete Previous level the
// result moves at most one level per call toward the size's level and keeps Previous inside
// the band (Hysteresis, clamped to 0..0.5); Auto or no level picks by size alone. Negative and
// NaN sizes count as 0.
AssetLODLevel AssetLODAutoLevelForPixels(float ProjectedPixels, AssetLODLevel Previous, float Hysteresis);

// ----
// [Records]
// ----
// The records the LOD cache and generator exchange. All own their data; none points into
// another.

struct AssetLODManifestLevel
{
    int level = 0;
    float targetRatio = 1.0f;
    std::uint64_t triangles = 0;
    std::uint64_t vertices = 0;
    std::string status = "missing"; // "missing", "ready" or "failed"
    std::string error;
};

struct AssetLODManifest
{
    int schemaVersion = kAssetLODCacheSchemaVersion;
    std::string cacheKey;
    std::string sourcePath;          // canonical path text of the model
    std::uint64_t sourceSize = 0;
    std::int64_t sourceModified = 0; // nanoseconds in the cache keys' time base
    std::uint64_t sourceFingerprint = 0;
    std::string profileVersion = kAssetLODProfileVersion;
    std::string simplifierVersion = kAssetLODSimplifierVersion;
    std::filesystem::path manifestPath;
    std::filesystem::path dataPath;
    std::vector<AssetLODManifestLevel> levels;
};

enum class AssetLODJobState : std::uint8_t
{
    Missing = 0,
    Queued = 1,
    Generating = 2,
    Ready = 3,
    Failed = 4,
};

struct AssetLODJobInfo
{
    std::filesystem::path assetPath;
    std::string cacheKey;
    AssetLODJobState state = AssetLODJobState::Missing;
    std::string error;
};

struct AssetLODGenerationReport
{
    std::filesystem::path assetPath;
    std::string cacheKey;
    AssetLODManifest manifest;
    bool success = false;
    bool cacheHit = false; // a current cache existed; nothing was generated
    std::uint64_t elapsedMilliseconds = 0;
    std::string error;
};

// ----
// [Geometry]
// ----
// The geometry of a level; also the content of the LOD data file.

struct AssetLODVertex
{
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float u = 0.0f, v = 0.0f;
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    float tw = 0.0f; // tangent handedness, as in glTF
};

struct AssetLODPrimitive
{
    int mode = 4; // glTF mode: 0 points .. 4 triangles, 5 strip, 6 fan
    std::uint32_t sourcePrimitive = 0;
    std::int32_t nodeIndex = -1;
    std::int32_t meshIndex = -1;
    // Position in the loaded model's primitive list: how a level's primitive finds the full
    // model's primitive and its material.
    std::uint32_t materialSlot = 0;
    std::vector<AssetLODVertex> vertices;
    std::vector<std::uint32_t> indices; // empty: non-indexed drawing
};

struct AssetLODMesh
{
    std::vector<AssetLODPrimitive> primitives; // in the loaded model's order
};

struct AssetLODLevelData
{
    int level = 0;
    float targetRatio = 1.0f;     // the profile's ratio, not the effective one
    std::uint64_t triangles = 0;  // always recomputed from primitives
    std::uint64_t vertices = 0;
    std::vector<AssetLODPrimitive> primitives;
};

// ----
// [Simplifier]
// ----

// Builds the seven levels of Source: level 0 a copy, levels 1 to 6 with every indexed triangle
// list simplified by quadric edge collapse toward the profile's ratio (never below about 100
// triangles for the whole model); other primitives are copied. Every level holds one primitive
// per source primitive with the source's header fields. A level may keep more triangles than
// asked when no acceptable collapse remains. The output depends only on the input.
// On false *Error (when given) says why; the levels already made stay in Levels (discard them).
// ForEach, when given, runs Body(0) .. Body(Count - 1) (in any order, on any threads) and
// returns when all have; the primitives are then simplified through it. The output is the same.
using AssetLODForEach = std::function<void(std::size_t Count, const std::function<void(std::size_t)>& Body)>;
bool GenerateAssetLODLevels(const AssetLODMesh& Source, const AssetLODProfile& Profile,
                            std::vector<AssetLODLevelData>& Levels, std::string* Error = nullptr,
                            const AssetLODForEach& ForEach = {});

// ----
// [Cache]
// ----
// A model's cache is found under the LOD key of the file as it is now, so a changed model
// simply has none. Errors are short lower-case phrases; *Error is set only on failure.

// Reads the model's "manifest.json" and checks that it belongs to the file as it is now and to
// this program's profile, simplifier and schema. Levels come sorted by level. A missing file
// fails with "could not open LOD manifest: <path>".
bool LoadAssetLODManifest(const std::filesystem::path& AssetPath, AssetLODManifest& Manifest,
                          std::string* Error = nullptr);
// True when the manifest loads, all seven levels are "ready" and "lod.bin" exists; only then
// is *Manifest (when given) written.
bool IsAssetLODCacheReady(const std::filesystem::path& AssetPath, AssetLODManifest* Manifest = nullptr,
                          std::string* Error = nullptr);
// LOD0 is loaded from the model itself; LOD1..LOD6 from a ready cache, whose whole data file is
// read and checked on every call. Auto and values above 6 fail. Data is untouched on failure.
bool LoadAssetLODLevel(const std::filesystem::path& AssetPath, AssetLODLevel Level, AssetLODLevelData& Data,
                       std::string* Error = nullptr);

// ----
// [Generator]
// ----
// Builds caches on worker threads and keeps one job per LOD key for its lifetime. Paths are
// taken in canonical form, so "./x.glb" and a symlink to x.glb share one job. Every operation
// may be called from any thread.

class AssetLODGenerator
{
public:
    // 0 workers count as 1.
    explicit AssetLODGenerator(unsigned WorkerCount = 1);
    // Drops the tasks no worker has started and waits for the running ones; unpolled reports
    // are discarded.
    ~AssetLODGenerator();
    AssetLODGenerator(const AssetLODGenerator&) = delete;
    AssetLODGenerator& operator=(const AssetLODGenerator&) = delete;

    // Queues a generation; false when the model is already queued or running, or (unless
    // Regenerate) its cache is ready, which Query then reports as Ready.
    bool Request(const std::filesystem::path& RequestedPath, bool Regenerate = false);
    // The job's state; for a model without a job, what its cache on disk says (a failure
    // manifest gives Failed with the first failed level's error).
    AssetLODJobInfo Query(const std::filesystem::path& AssetPath) const;
    // The reports finished since the last call, in finishing order; each is returned once.
    std::vector<AssetLODGenerationReport> Poll();
    // As Poll, but waits up to Wait for a report when none is there yet.
    std::vector<AssetLODGenerationReport> Poll(std::chrono::milliseconds Wait);
    // One generation on the caller's thread; updates the job but gives no report to Poll.
    AssetLODGenerationReport GenerateNow(const std::filesystem::path& AssetPath, bool Regenerate = false);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// ----
// [Cleanup]
// ----
// Both run on the calling thread and take no lock. A cache directory belongs to the model its
// "manifest.json" names ("source" -> "path") only when its "cache_key" equals the directory's
// name; anything else in the cache root (files, directories without a readable manifest or with
// a foreign key) is never touched by the cleanup.

// One cache directory the cleanup removed (or, in a dry run, would remove).
struct AssetLODCacheRemoval
{
    std::filesystem::path directory;
    std::string sourcePath; // the model its manifest names
};

// Scans AssetRoots (the default roots when empty) and removes every cache whose model was not
// found or has another key now. With explicit roots only caches of models below one of them
// are candidates, and a root that does not exist fails the call before anything is removed.
// Removed counts the directories gone, also after a failure. False on a listing error or a
// directory that cannot be removed; no LOD cache root is no error.
bool CleanStaleAssetLODCaches(const std::vector<std::filesystem::path>& AssetRoots, std::size_t& Removed,
                              std::string* Error = nullptr);
// The same, listing each directory removed; with DryRun it only lists what would go.
bool CleanStaleAssetLODCaches(const std::vector<std::filesystem::path>& AssetRoots, bool DryRun,
                              std::vector<AssetLODCacheRemoval>& Removed, std::string* Error = nullptr);

// Deletes the model file and every cache built from it (its current key and every directory
// whose manifest names it). Refuses, removing nothing, while one of those caches holds a live
// ".lock". When AssetPath is a symbolic link the link is removed, never its target (the
// target's caches go). Removed counts the cache directories gone.
bool DeleteAssetAndLODCaches(const std::filesystem::path& AssetPath, std::size_t& RemovedCacheDirectories,
                             std::string* Error = nullptr);

} // namespace tarvik::asset_library
