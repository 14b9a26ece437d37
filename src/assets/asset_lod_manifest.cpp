// The LOD manifest "manifest.json": construction from the model file, its exact text, atomic
// writing, reading and the readiness test.
//
// The reader accepts only the member types the writer produces; a member of another type
// fails the load with its name, so a damaged or forged manifest is an error, never a throw.
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "services/json_file_utils.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The result is false on every path, so a check can end in "return Fail(...)" and set its message
// in the same statement. Error may be null, and then the text is dropped.
bool Fail(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
    return false;
}

// Text as it reads back from the manifest: invalid UTF-8 comes back as U+FFFD, so a model
// whose path is not UTF-8 still compares equal to its own manifest.
std::string StoredText(const std::string& Text)
{
    // The replace handler is essential: dump's default handler throws on invalid UTF-8. A lone
    // 0xFF byte is written as U+FFFD, and parsing turns that into the three bytes EF BF BD, which
    // is also what reading the manifest gives.
    return json::parse(json(Text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

// ----
// [Typed members]
// ----
// Each leaves Value as it is when Key is absent and returns false when Key holds another type
// (or an integer out of Value's range).

bool Member(const json& Object, const char* Key, std::string& Value)
{
    const auto It = Object.find(Key);
    // An absent key counts as success, so the value the caller put in beforehand decides what
    // absence means.
    if (It == Object.end())
        return true;
    if (!It->is_string())
        return false;
    Value = It->get<std::string>();
    return true;
}

bool Member(const json& Object, const char* Key, std::uint64_t& Value)
{
    const auto It = Object.find(Key);
    if (It == Object.end())
        return true;
    // The parser stores a non-negative integer literal as unsigned, so 5 passes, while -5 (signed)
    // and 5.0 (floating point) are refused.
    if (!It->is_number_unsigned())
        return false;
    Value = It->get<std::uint64_t>();
    return true;
}

bool Member(const json& Object, const char* Key, std::int64_t& Value)
{
    const auto It = Object.find(Key);
    if (It == Object.end())
        return true;
    if (!It->is_number_integer())
        return false;
    // is_number_integer accepts signed and unsigned values alike, so the upper bound needs its own
    // test: 9223372036854775808 fits an unsigned field but would turn negative in the conversion
    // below.
    if (It->is_number_unsigned() &&
        It->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    Value = It->get<std::int64_t>();
    return true;
}

bool Member(const json& Object, const char* Key, float& Value)
{
    const auto It = Object.find(Key);
    if (It == Object.end())
        return true;
    if (!It->is_number())
        return false;
    // Integers are accepted too, so 1 reads as 1.0f. The writer widened a float to double, so
    // narrowing it here gives back the same float.
    Value = static_cast<float>(It->get<double>());
    return true;
}

// An object member; an empty object when absent, false when of another type.
bool ObjectMember(const json& Object, const char* Key, const json*& Value)
{
    // The empty object is static because Value keeps pointing at it after the return. When the
    // member exists, Value points into Object instead, which must then outlive it.
    static const json Empty = json::object();
    const auto It = Object.find(Key);
    Value = &Empty;
    if (It == Object.end())
        return true;
    if (!It->is_object())
        return false;
    Value = &*It;
    return true;
}

std::string TypeError(const char* Key)
{
    // Callers also use this text for an integer out of range, since Member reports both cases as
    // false.
    return std::string("LOD manifest member has an unexpected type: ") + Key;
}

// The manifest's body once its schema and key are known to match; Manifest arrives built.
bool ReadManifestBody(const json& Value, AssetLODManifest& Manifest, std::string* Error)
{
    const json* Profile = nullptr;
    const json* Source = nullptr;
    if (!ObjectMember(Value, "profile", Profile))
        return Fail(Error, TypeError("profile"));
    if (!ObjectMember(Value, "source", Source))
        return Fail(Error, TypeError("source"));
    // Cleared so that an absent version reads as empty text in the identity test below, not as
    // whatever Manifest arrived with.
    Manifest.profileVersion.clear();
    Manifest.simplifierVersion.clear();
    if (!Member(*Profile, "version", Manifest.profileVersion))
        return Fail(Error, TypeError("version"));
    if (!Member(Value, "simplifier", Manifest.simplifierVersion))
        return Fail(Error, TypeError("simplifier"));

    // The file's source fields go into locals because Manifest already holds the values measured
    // from the model now. Reading into Manifest would overwrite one side of the comparison.
    std::string Path;
    std::uint64_t Size = 0, Fingerprint = 0;
    std::int64_t Modified = 0;
    if (!Member(*Source, "path", Path))
        return Fail(Error, TypeError("path"));
    if (!Member(*Source, "size", Size))
        return Fail(Error, TypeError("size"));
    if (!Member(*Source, "modified", Modified))
        return Fail(Error, TypeError("modified"));
    if (!Member(*Source, "fingerprint", Fingerprint))
        return Fail(Error, TypeError("fingerprint"));
    // One difference is enough to reject the cache: a model rewritten with the same size still
    // fails if its modification time or fingerprint moved. The path goes through StoredText
    // because the file holds the repaired text.
    if (Path != StoredText(Manifest.sourcePath) || Size != Manifest.sourceSize ||
        Modified != Manifest.sourceModified || Fingerprint != Manifest.sourceFingerprint ||
        Manifest.profileVersion != kAssetLODProfileVersion || Manifest.simplifierVersion != kAssetLODSimplifierVersion)
        return Fail(Error, "LOD manifest source or generator identity is stale");

    std::string DataFile;
    if (!Member(Value, "data_file", DataFile))
        return Fail(Error, TypeError("data_file"));
    // The name is only compared, never followed: dataPath stays the one BuildManifest derived, so
    // an entry such as "../lod.bin" is refused rather than opened.
    if (DataFile.empty() || DataFile != Manifest.dataPath.filename().string())
        return Fail(Error, "LOD manifest data file is invalid");

    const auto Levels = Value.find("levels");
    if (Levels == Value.end() || !Levels->is_array() || Levels->size() != kAssetLODLevelCount)
        return Fail(Error, "LOD manifest has an invalid level list");
    // BuildManifest filled the list with placeholder levels; without the clear, the file's entries
    // would be appended after them. A failure further down leaves the list partly filled, so
    // Manifest is usable only when the result is true.
    Manifest.levels.clear();
    for (const json& Element : *Levels) {
        if (!Element.is_object())
            return Fail(Error, "LOD manifest level is not an object");
        AssetLODManifestLevel Level;
        // Starting at -1 makes an entry without "level" fail the range test below instead of
        // passing as level 0.
        std::int64_t Number = -1;
        Level.targetRatio = 0.0f;
        if (!Member(Element, "level", Number))
            return Fail(Error, TypeError("level"));
        if (!Member(Element, "target_ratio", Level.targetRatio))
            return Fail(Error, TypeError("target_ratio"));
        if (!Member(Element, "triangles", Level.triangles))
            return Fail(Error, TypeError("triangles"));
        if (!Member(Element, "vertices", Level.vertices))
            return Fail(Error, TypeError("vertices"));
        // An absent status keeps the default "missing", so such a level can't count as ready.
        if (!Member(Element, "status", Level.status))
            return Fail(Error, TypeError("status"));
        if (!Member(Element, "error", Level.error))
            return Fail(Error, TypeError("error"));
        // The range is tested on the 64-bit value, before the cast to int: 4294967298 would
        // otherwise commonly narrow to 2 and pass for a real level.
        if (Number < 0 || Number >= kAssetLODLevelCount)
            return Fail(Error, "LOD manifest level index is invalid");
        Level.level = static_cast<int>(Number);
        Manifest.levels.push_back(std::move(Level));
    }
    // Stable: entries sharing a level number keep their order in the file.
    std::stable_sort(Manifest.levels.begin(), Manifest.levels.end(),
                     [](const AssetLODManifestLevel& A, const AssetLODManifestLevel& B) { return A.level < B.level; });
    return true;
}

json ManifestJson(const AssetLODManifest& Manifest)
{
    const auto Wide = [](float Value) { return static_cast<double>(Value); };
    // Ratios, thresholds and hysteresis are written from the default profile, and the reader
    // doesn't compare them. Only the version string ties a manifest to its profile, so changed
    // numbers under an unchanged version leave old manifests accepted.
    const AssetLODProfile& Profile = DefaultAssetLODProfile();

    // Created as an array explicitly, because a default json value is null and an empty list would
    // be written as null.
    json Levels = json::array();
    for (const AssetLODManifestLevel& Level : Manifest.levels)
        Levels.push_back({{"level", Level.level},
                          {"target_ratio", Wide(Level.targetRatio)},
                          {"triangles", Level.triangles},
                          {"vertices", Level.vertices},
                          {"status", Level.status},
                          {"error", Level.error}});
    json Ratios = json::array();
    for (float Ratio : Profile.triangleRatios)
        Ratios.push_back(Wide(Ratio));
    json Thresholds = json::array();
    for (float Threshold : Profile.pixelThresholds)
        Thresholds.push_back(Wide(Threshold));

    // json objects keep their members sorted by name, which gives the file's member order.
    return {{"cache_key", Manifest.cacheKey},
            {"data_file", Manifest.dataPath.filename().string()},
            {"levels", std::move(Levels)},
            {"profile",
             {{"version", Manifest.profileVersion},
              {"ratios", std::move(Ratios)},
              {"pixel_thresholds", std::move(Thresholds)},
              {"hysteresis", Wide(Profile.hysteresis)}}},
            {"schema_version", Manifest.schemaVersion},
            {"simplifier", Manifest.simplifierVersion},
            {"source",
             {{"path", Manifest.sourcePath},
              {"size", Manifest.sourceSize},
              {"modified", Manifest.sourceModified},
              {"fingerprint", Manifest.sourceFingerprint}}}};
}

} // namespace

std::string ErrorText(const std::string& Text, std::error_code Code)
{
    return Code ? Text + ": " + Code.message() : Text;
}

std::string TempSuffix()
{
    // The clock reading separates successive writes of one thread, and the thread hash separates
    // threads that write at the same tick. A steady clock doesn't step back when the system time
    // is set.
    const auto Now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const std::uint64_t Thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return ".tmp-" + std::to_string(Now.count()) + "-" + std::to_string(Thread);
}

AssetLODManifest BuildManifest(const fs::path& AssetPath, const std::string& CacheKey)
{
    AssetLODManifest Manifest;
    const fs::path Canonical = CanonicalOrOriginal(AssetPath);
    Manifest.cacheKey = CacheKey;
    Manifest.sourcePath = Canonical.string();
    // Both paths follow from the given CacheKey, which isn't recomputed here, so the caller must
    // pass the key that belongs to this same path.
    Manifest.manifestPath = AssetLODManifestPathForAsset(Canonical, CacheKey);
    Manifest.dataPath = AssetLODDataPathForAsset(Canonical, CacheKey);
    const FileState State = QueryFileState(Canonical);
    Manifest.sourceSize = State.Size;
    Manifest.sourceModified = State.Modified;
    // The fingerprint is computed from the model on each call, and LoadAssetLODManifest comes
    // through here, so a readiness test pays for it as well.
    Manifest.sourceFingerprint = ComputeAssetFileFingerprint(Canonical);
    // Levels are added in rising order, so a level's position equals its number. Status is left at
    // its default.
    for (int Index = 0; Index < kAssetLODLevelCount; ++Index) {
        AssetLODManifestLevel Level;
        Level.level = Index;
        Level.targetRatio = DefaultAssetLODProfile().triangleRatios[Index];
        Manifest.levels.push_back(std::move(Level));
    }
    return Manifest;
}

std::string ManifestText(const AssetLODManifest& Manifest)
{
    return tarvik_io::JsonFileText(ManifestJson(Manifest));
}

bool WriteManifest(const AssetLODManifest& Manifest, std::string* Error)
{
    std::error_code Code;
    // A directory that already exists is not an error here, so repeated writes pass.
    fs::create_directories(Manifest.manifestPath.parent_path(), Code);
    if (Code)
        return Fail(Error, ErrorText("could not create LOD manifest directory", Code));
    // The suffix is appended to the full manifest path, which keeps the temporary file in the same
    // directory and so lets the rename stay within one file system.
    const std::string Temporary = Manifest.manifestPath.string() + TempSuffix();
    const std::string Text = ManifestText(Manifest);
    const tarvik_io::AtomicWriteResult Result =
        tarvik_io::ReplaceFileThroughTemporary(Manifest.manifestPath.string(), Temporary, Text.data(), Text.size());
    // Open and write failures name the temporary file. A rename failure leaves the switch and is
    // reported with the system's message.
    switch (Result.failedStep) {
    case tarvik_io::AtomicWriteStep::None:
        return true;
    case tarvik_io::AtomicWriteStep::Open:
        return Fail(Error, "could not write LOD manifest: " + Temporary);
    case tarvik_io::AtomicWriteStep::Write:
        return Fail(Error, "could not finish LOD manifest: " + Temporary);
    case tarvik_io::AtomicWriteStep::Rename:
        break;
    }
    return Fail(Error, ErrorText("could not replace LOD manifest", Result.code));
}

bool ReadJson(const fs::path& Path, json& Value, std::string* Error)
{
    // Binary mode hands the parser the bytes as stored, without line-end translation.
    std::ifstream File(Path, std::ios::binary);
    if (!File.is_open())
        return Fail(Error, "could not open LOD manifest: " + Path.string());
    std::string Description;
    if (!ParseJsonValue(File, Value, &Description))
        return Fail(Error, "invalid LOD manifest: " + Description);
    return true;
}

bool LoadAssetLODManifest(const fs::path& AssetPath, AssetLODManifest& Manifest, std::string* Error)
{
    // Reset first, so a failed load can't leave another model's data in the caller's object.
    Manifest = AssetLODManifest{};
    const fs::path Canonical = CanonicalOrOriginal(AssetPath);
    const std::string ExpectedKey = ComputeAssetLODCacheKey(Canonical, kAssetLODProfileVersion);
    const fs::path Path = AssetLODManifestPathForAsset(Canonical, ExpectedKey);
    json Value;
    if (!ReadJson(Path, Value, Error))
        return false;

    // Valid JSON need not be an object: a file holding just [] parses and is turned away here,
    // before members are looked up.
    if (!Value.is_object())
        return Fail(Error, "LOD manifest schema or cache key mismatch");
    std::int64_t Schema = 0;
    std::string Key;
    if (!Member(Value, "schema_version", Schema))
        return Fail(Error, TypeError("schema_version"));
    if (!Member(Value, "cache_key", Key))
        return Fail(Error, TypeError("cache_key"));
    // This comes before BuildManifest, so a manifest of another schema or key is rejected without
    // fingerprinting the model. Absent members arrive as 0 and empty text and face the same
    // comparison.
    if (Schema != kAssetLODCacheSchemaVersion || Key != ExpectedKey)
        return Fail(Error, "LOD manifest schema or cache key mismatch");

    // Manifest now describes the model as it is on disk, which is what ReadManifestBody compares
    // the file against.
    Manifest = BuildManifest(Canonical, ExpectedKey);
    Manifest.manifestPath = Path;
    Manifest.schemaVersion = static_cast<int>(Schema);
    return ReadManifestBody(Value, Manifest, Error);
}

bool IsAssetLODCacheReady(const fs::path& AssetPath, AssetLODManifest* Manifest, std::string* Error)
{
    // Loading into a local leaves the caller's Manifest untouched unless the cache turns out
    // ready.
    AssetLODManifest Loaded;
    if (!LoadAssetLODManifest(AssetPath, Loaded, Error))
        return false;
    // all_of is true for an empty list, but a successful load guarantees exactly
    // kAssetLODLevelCount entries. One "failed" or "missing" level makes the whole cache not
    // ready.
    const bool AllReady = std::all_of(Loaded.levels.begin(), Loaded.levels.end(),
                                      [](const AssetLODManifestLevel& Level) { return Level.status == "ready"; });
    // Only the presence of the data file is tested; its contents are not decoded here.
    if (!AllReady || !IsRegularFile(Loaded.dataPath))
        return Fail(Error, "LOD cache is incomplete");
    if (Manifest)
        *Manifest = std::move(Loaded);
    return true;
}

} // namespace tarvik::asset_library
