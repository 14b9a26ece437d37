#pragma once
// Levels of detail of a catalogued model: the seven levels, the profile that says how many
// triangles each keeps and at which on-screen size it is chosen, the records the LOD cache and
// its generator exchange, and the simplifier that builds levels 1 to 6 from a model's mesh.
//
// Everything here is a pure function of its arguments (the default profile is a constant made
// once), so the main thread and the LOD workers call it at the same time without locks.
//
//   Levels      AssetLODLevel, AssetLODIndex, AssetLODRatio, AssetLODLevelName
//   Profile     AssetLODProfile, DefaultAssetLODProfile, AssetLODAutoLevelForPixels
//   Records     AssetLODManifest(Level), AssetLODJobState, AssetLODJobInfo, AssetLODGenerationReport
//   Geometry    AssetLODVertex, AssetLODPrimitive, AssetLODMesh, AssetLODLevelData
//   Simplifier  GenerateAssetLODLevels

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_library.h"

namespace tarvik::asset_library {

// ---------------------------------------------------------------------------------------------
// Levels.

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

// ---------------------------------------------------------------------------------------------
// Profile. Values are single precision: the thresholds' arithmetic is float on purpose (264 px
// stays at LOD0 with the default band, which double precision would not give).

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

// ---------------------------------------------------------------------------------------------
// Records of the LOD cache and generator. All own their data; none points into another.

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

// ---------------------------------------------------------------------------------------------
// Geometry of a level; also the content of the LOD data file.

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

// ---------------------------------------------------------------------------------------------
// Simplifier.

// Builds the seven levels of Source: level 0 a copy, levels 1 to 6 with every indexed triangle
// list simplified by quadric edge collapse toward the profile's ratio (never below about 100
// triangles for the whole model); other primitives are copied. Every level holds one primitive
// per source primitive with the source's header fields. A level may keep more triangles than
// asked when no acceptable collapse remains. The output depends only on the input.
// On false *Error (when given) says why; the levels already made stay in Levels (discard them).
bool GenerateAssetLODLevels(const AssetLODMesh& Source, const AssetLODProfile& Profile,
                            std::vector<AssetLODLevelData>& Levels, std::string* Error = nullptr);

} // namespace tarvik::asset_library
