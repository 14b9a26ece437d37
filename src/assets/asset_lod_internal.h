#pragma once
// Internals of the LOD cache shared by its sources, the tests, the fuzzers and the benchmark:
// the mesh loader, the "lod.bin" codec, the manifest's construction and text, the file-writing
// helpers and one generation. The application uses asset_lod.h only.
//
// Sections, in order: [Geometry of a model], [lod.bin], [Manifest and file writing],
// [Generation]

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_lod.h"

namespace tarvik::asset_library {

// ----
// [Geometry of a model]
// ----

// The GLB's scene-space primitives in the importer's order, each remembering its position as
// its material slot. Empty with Error set ("CPU GLB load failed" when the importer gave no
// message) when the file does not load. Embedded images are decoded and dropped.
AssetLODMesh LoadCpuMesh(const std::filesystem::path& AssetPath, std::string& Error);

// ----
// [lod.bin]
// ----
// Little-endian 32-bit fields, "GLOD", schema 2, the key, seven level records.

inline constexpr std::uint32_t kCacheMagic = 0x444F4C47;           // bytes "GLOD"
inline constexpr std::uint32_t kMaxCachePrimitives = 0x100000;     // per level
inline constexpr std::uint32_t kMaxCacheVertices = 0x4000000;      // per primitive and per file
inline constexpr std::uint32_t kMaxCacheIndices = 0xC000000;       // per primitive and per file

// The whole file for Levels (as GenerateAssetLODLevels makes them); level 0 keeps no geometry.
std::vector<std::uint8_t> EncodeAssetLODCache(const std::string& CacheKey,
                                              const std::vector<AssetLODLevelData>& Levels);
// Decodes and checks a whole file whose key must be ExpectedKey. On success Levels holds the
// seven records in file order; on failure *Error (when given) says why and Levels is unusable.
// Counts are checked against the bytes left before anything is reserved.
bool DecodeAssetLODCache(std::span<const std::uint8_t> Bytes, const std::string& ExpectedKey,
                         std::vector<AssetLODLevelData>& Levels, std::string* Error);

// ----
// [Manifest and file writing]
// ----

// Text followed by ": " and Code's message when Code holds an error.
std::string ErrorText(const std::string& Text, std::error_code Code);
// ".tmp-<steady clock ns>-<thread id hash>": names the temporary file of one write.
std::string TempSuffix();

// The model as it is now with all seven levels "missing".
AssetLODManifest BuildManifest(const std::filesystem::path& AssetPath, const std::string& CacheKey);
// The document's exact text: sorted keys, two-space indent, floats widened to double and
// written shortest with ".0" when integral, invalid UTF-8 replaced by U+FFFD, final newline.
std::string ManifestText(const AssetLODManifest& Manifest);
// Writes ManifestText to manifestPath through a temporary file and a rename.
bool WriteManifest(const AssetLODManifest& Manifest, std::string* Error);
// One JSON value from Path; trailing text is not examined.
bool ReadJson(const std::filesystem::path& Path, nlohmann::json& Value, std::string* Error);

// ----
// [Generation]
// ----

// Name of the lock directory in a model's cache directory, and of its owner record inside it.
inline constexpr const char* kCacheLockName = ".lock";
inline constexpr const char* kCacheLockOwnerName = "owner";
// A lock older than this is taken as left behind, whatever its owner.
inline constexpr std::int64_t kStaleCacheLockSeconds = 3600;

// The owner record a lock holder writes: "pid <n>\nboot <id>\ncreated <unix seconds>\n".
std::string CacheLockOwnerText(long Pid, const std::string& BootId, std::int64_t CreatedUnixSeconds);
// An owner record read back: its fields in any order, up to the first unknown word.
struct LockOwner
{
    long pid = 0;
    std::string boot;
    std::int64_t created = 0;
    bool known = false; // pid (above 0), boot and created were all there
};
LockOwner ParseOwner(const std::string& Text);
// This boot's identifier from the kernel; empty when unknown.
std::string CurrentBootId();
// True when the lock directory Lock was left behind: its owner is gone, from another boot, or
// the lock is older than kStaleCacheLockSeconds. A lock that vanished counts as not stale.
bool IsCacheLockStale(const std::filesystem::path& Lock);

// Brings one model's cache up to date on the calling thread (see AssetLODGenerator).
// ForEach as for GenerateAssetLODLevels.
AssetLODGenerationReport GenerateNowImpl(const std::filesystem::path& RequestedPath, bool Regenerate,
                                         const AssetLODForEach& ForEach = {});

} // namespace tarvik::asset_library
