// The catalogue scan: one record per distinct GLB below the roots, named, categorised, merged
// with its sidecar and pack metadata, keyed for its caches and told its LOD cache state.
//
// Per model the scan costs a few status queries, at most one sidecar read, at most 32
// directories of pack-manifest lookup, one LOD manifest read and the fingerprint reads of the
// two cache keys. No model is parsed.
//
// Sections, in order: [Category keywords], [Metadata sources], [LOD state], [Records]
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <system_error>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uint64_t kProgressInterval = 64;    // entries between progress calls
constexpr int kMaxManifestDirectories = 32;        // pack-manifest lookup, model dir included

// ----
// [Category keywords]
// ----
// Lists are tried in order and the first with a keyword anywhere in the lower-cased stem wins,
// which settles overlaps: "nightfall interceptor" is a spacecraft, "gunship" an aircraft,
// "dragon gate" architecture, "golden gun" a weapon.

constexpr const char* kSpacecraft[] = {"starship", "starfighter", "galactic cruiser", "galactic_cruiser",
                                       "nightfall interceptor", "nightfall_interceptor", "space cruiser",
                                       "spacecraft"};
constexpr const char* kAircraft[] = {"bomber", "chopper", "drone", "gunship", "talonfighter", "p-51",
                                     "p_51", "mustang", "aircraft", "fighter", "interceptor"};
constexpr const char* kVehicles[] = {"battletank", "battle_tank", "buggy", "dirtbike", "dirt_bike",
                                     "jeep", "racer", "vehicle"};
constexpr const char* kNature[] = {"banana", "mushroom", "toadstool", "glowcap", "plant", "petaled",
                                   "flower", "grove"};
constexpr const char* kArchitecture[] = {"church", "dragon gate", "dragon_gate", "pyramid", "watch",
                                         "building", "temple", "castle", "architecture"};
constexpr const char* kCreatures[] = {"lynx", "camel", "jaguar", "lion", "cobra", "tiger", "axolotl",
                                      "bird", "eagle", "hawk", "elephant", "dragon", "beast", "monster",
                                      "minotaur", "viper", "vulcane", "azuryx"};
constexpr const char* kCharacters[] = {"droid", "character", "warrior", "knight", "assassin", "guardian",
                                       "robot", "golem", "bishop", "sorcerer", "nomad", "exosuit",
                                       "cultist", "harlequin", "cyber", "colossus", "dogbot",
                                       "forest lord", "forest_lord", "wraith"};
constexpr const char* kWeapons[] = {"aegis", "axe", "sword", "weapon", "rifle", "gun", "skull clan"};
constexpr const char* kProps[] = {"lighter", "feuerzeug", "sphere", "bitcoin", "easter egg", "easter_egg",
                                  "cristalix", "crystal", "crown", "statue", "solarix", "solar crown",
                                  "golden", "hg", "cosmic", "magic"};

struct CategoryRule
{
    const char* Category;
    std::span<const char* const> Keywords;
};

constexpr CategoryRule kCategoryRules[] = {
    {"spacecraft", kSpacecraft}, {"aircraft", kAircraft},       {"vehicles", kVehicles},
    {"nature", kNature},         {"architecture", kArchitecture}, {"creatures", kCreatures},
    {"characters", kCharacters}, {"weapons", kWeapons},         {"props", kProps},
};

// ----
// [Metadata sources]
// ----

// The first sidecar that is a regular file and parses is applied and ends the search, also
// when it holds no object. D/S.json, then D/metadata/S.json, then D/metadata.json.
void ParseMetadataSidecar(const fs::path& AssetPath, AssetMetadata& Metadata)
{
    const fs::path Directory = AssetPath.parent_path();
    const fs::path Stem = AssetPath.stem();
    const fs::path Candidates[] = {fs::path(AssetPath).replace_extension(".json"),
                                   Directory / "metadata" / (Stem.native() + ".json"),
                                   Directory / "metadata.json"};
    for (const fs::path& Candidate : Candidates) {
        json Value;
        if (!IsRegularFile(Candidate) || !ReadJsonFile(Candidate, Value, nullptr))
            continue;
        ApplyMetadata(Value, Metadata);
        return;
    }
}

// The nearest "manifest.json" between the model's directory and the root, both included:
// its general "metadata", then its "assets" entry for the model. A manifest that cannot be
// read ends the lookup. A "manifest.json" that is no regular file counts as unreadable, so a
// FIFO of that name cannot stall the scan.
void LoadManifestForAsset(const fs::path& AssetPath, const fs::path& Root, AssetMetadata& Metadata)
{
    // AssetPath and Root come canonical from the scan, so every parent of the model is too and
    // compares as is; canonicalising again would cost a dozen system calls per model.
    fs::path Directory = AssetPath.parent_path();
    for (int Examined = 1; !Directory.empty(); ++Examined) {
        const fs::path Manifest = Directory / "manifest.json";
        std::error_code Error;
        if (fs::exists(fs::symlink_status(Manifest, Error))) {
            json Value;
            if (!IsRegularFile(Manifest) || !ReadJsonFile(Manifest, Value, nullptr) || !Value.is_object())
                return;
            const auto General = Value.find("metadata");
            if (General != Value.end() && General->is_object())
                ApplyMetadata(*General, Metadata);
            const auto Assets = Value.find("assets");
            if (Assets == Value.end() || !Assets->is_array())
                return;
            const std::string Relative = AssetPath.lexically_relative(Directory).generic_string();
            for (const json& Entry : *Assets) {
                if (Entry.is_string()) {
                    if (Entry.get_ref<const std::string&>() == Relative)
                        return;
                } else if (Entry.is_object() && JsonString(Entry, "path", "") == Relative) {
                    ApplyMetadata(Entry, Metadata);
                    return;
                }
            }
            return;
        }
        if (Directory == Root || Examined >= kMaxManifestDirectories)
            return;
        Directory = Directory.parent_path();
    }
}

void ApplyMetadataToRecord(const AssetMetadata& Metadata, AssetRecord& Record)
{
    Record.metadata = Metadata;
    if (!Metadata.name.empty())
        Record.name = Metadata.name;
    if (!Metadata.category.empty())
        Record.category = Metadata.category;
    if (!Metadata.tags.empty())
        Record.tags = Metadata.tags;
}

// ----
// [LOD state]
// ----
// A manifest with a member of an unexpected type is unusable as a whole: the record keeps the
// default state, as for a manifest that is missing.

// Reads an optional member of type Check; Fallback when absent, false when of another type.
template <typename T, typename Check>
bool Member(const json& Object, const char* Key, T Fallback, Check IsType, T& Value)
{
    const auto It = Object.find(Key);
    if (It == Object.end()) {
        Value = Fallback;
        return true;
    }
    if (!IsType(*It))
        return false;
    Value = It->template get<T>();
    return true;
}

bool IsInteger(const json& Value) { return Value.is_number_integer(); }
bool IsUnsigned(const json& Value) { return Value.is_number_unsigned(); }
bool IsString(const json& Value) { return Value.is_string(); }

// False when the manifest is unusable; Info is then left in an undefined state.
bool ReadLODInfo(const json& Manifest, const std::string& CacheKey, const fs::path& AssetPath, AssetLODInfo& Info)
{
    std::int64_t Schema = 0;
    std::string Key;
    if (!Member<std::int64_t>(Manifest, "schema_version", 0, IsInteger, Schema) ||
        !Member<std::string>(Manifest, "cache_key", "", IsString, Key))
        return false;
    if (Schema != kAssetLODCacheSchemaVersion || Key != CacheKey)
        return false;

    const auto Profile = Manifest.find("profile");
    if (Profile != Manifest.end()) {
        if (!Profile->is_object() || !Member<std::string>(*Profile, "version", "", IsString, Info.profile))
            return false;
    }
    Info.status = "manifest";

    const auto Levels = Manifest.find("levels");
    if (Levels != Manifest.end() && !Levels->is_array())
        return true; // a manifest, but no level list to judge
    const std::size_t LevelCount = Levels != Manifest.end() ? Levels->size() : 0;
    bool AllReady = LevelCount == Info.available.size();
    bool AnyFailed = false;
    for (std::size_t Index = 0; Index < LevelCount; ++Index) {
        const json& Level = (*Levels)[Index];
        if (!Level.is_object())
            return false;
        const auto LevelIt = Level.find("level");
        if (LevelIt == Level.end()) {
            AllReady = false;
            continue;
        }
        if (!LevelIt->is_number_integer())
            return false;
        if (LevelIt->is_number_unsigned() ? LevelIt->get<std::uint64_t>() > 6
                                          : (LevelIt->get<std::int64_t>() < 0 || LevelIt->get<std::int64_t>() > 6)) {
            AllReady = false;
            continue;
        }
        const std::size_t Slot = LevelIt->get<std::size_t>();
        std::string Status;
        if (!Member<std::uint64_t>(Level, "triangles", 0, IsUnsigned, Info.triangles[Slot]) ||
            !Member<std::string>(Level, "status", "", IsString, Status))
            return false;
        Info.available[Slot] = Status == "ready";
        AnyFailed = AnyFailed || Status == "failed";
        AllReady = AllReady && Info.available[Slot];
    }
    Info.cacheValid = AllReady && IsRegularFile(AssetLODDataPathForAsset(AssetPath, CacheKey));
    Info.status = Info.cacheValid ? "ready" : AnyFailed ? "failed" : "stale";
    return true;
}

void LoadAssetLODInfo(const fs::path& AssetPath, const std::string& CacheKey, AssetLODInfo& Info)
{
    Info = AssetLODInfo{};
    const fs::path Path = AssetLODManifestPathForAsset(AssetPath, CacheKey);
    json Manifest;
    if (!IsRegularFile(Path) || !ReadJsonFile(Path, Manifest, nullptr) || !Manifest.is_object())
        return;
    if (!ReadLODInfo(Manifest, CacheKey, AssetPath, Info))
        Info = AssetLODInfo{};
}

// ----
// [Records]
// ----

AssetRecord BuildRecord(const fs::path& Path, const fs::path& Root)
{
    AssetRecord Record;
    Record.path = Path;
    Record.root = Root;
    Record.relativePath = Path.lexically_relative(Root).generic_string();
    if (Record.relativePath.empty())
        Record.relativePath = Path.filename().generic_string();
    Record.name = DisplayNameForAsset(Path);
    Record.category = InferAssetCategory(Path);

    // A failing query leaves the library's error values (all bits set, the earliest time).
    std::error_code Error;
    Record.fileSize = fs::file_size(Path, Error);
    Record.modified = fs::last_write_time(Path, Error);

    AssetMetadata Metadata;
    Metadata.name = Record.name;
    Metadata.category = Record.category;
    ParseMetadataSidecar(Path, Metadata);
    LoadManifestForAsset(Path, Root, Metadata);
    ApplyMetadataToRecord(Metadata, Record);

    Record.cacheKey = ComputeAssetCacheKey(Path, kAssetLibraryRendererVersion);
    Record.thumbnailPath = ThumbnailPathForAsset(Path, Record.cacheKey);
    Record.lodCacheKey = ComputeAssetLODCacheKey(Path, kAssetLODProfileVersion);
    Record.lodManifestPath = AssetLODManifestPathForAsset(Path, Record.lodCacheKey);
    LoadAssetLODInfo(Path, Record.lodCacheKey, Record.lod);
    return Record;
}

// Lower-cased name, then path text; byte-wise on unsigned bytes, as std::string compares.
void SortCatalogue(std::vector<AssetRecord>& Records)
{
    std::vector<std::string> Keys;
    Keys.reserve(Records.size());
    for (const AssetRecord& Record : Records)
        Keys.push_back(Lower(Record.name));
    std::vector<std::size_t> Order(Records.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    std::sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
        if (const int Compared = Keys[A].compare(Keys[B]))
            return Compared < 0;
        return Records[A].path.native() < Records[B].path.native();
    });
    std::vector<AssetRecord> Sorted;
    Sorted.reserve(Records.size());
    for (std::size_t Index : Order)
        Sorted.push_back(std::move(Records[Index]));
    Records = std::move(Sorted);
}

} // namespace

std::string InferAssetCategory(const fs::path& Path)
{
    const std::string Stem = Lower(Path.stem().string());
    for (const CategoryRule& Rule : kCategoryRules)
        if (ContainsAny(Stem, Rule.Keywords))
            return Rule.Category;
    return "misc";
}

std::string DisplayNameForAsset(const fs::path& Path)
{
    std::string Name = Path.stem().string();
    if (Name.empty())
        return Path.filename().string();
    std::replace(Name.begin(), Name.end(), '_', ' ');
    std::replace(Name.begin(), Name.end(), '-', ' ');
    return Name;
}

bool AssetIndex::Scan(const std::vector<fs::path>& RequestedRoots, std::string* Error,
                      const AssetScanProgress& Progress)
{
    roots.clear();
    records.clear();
    std::vector<fs::path> NormalizedRoots;
    for (const fs::path& Root : RequestedRoots)
        AddUniquePath(NormalizedRoots, Root);

    std::uint64_t EntriesScanned = 0;
    std::set<std::string> Seen; // canonical paths, across all roots
    std::vector<std::string> ScanErrors;
    const auto Options = fs::directory_options::skip_permission_denied;

    for (const fs::path& Root : NormalizedRoots) {
        if (!IsDirectory(Root))
            continue;
        roots.push_back(Root);

        // A walker that cannot go on becomes the end iterator, which ends this root's walk.
        std::error_code Walk;
        for (fs::recursive_directory_iterator It(Root, Options, Walk), End; It != End; It.increment(Walk)) {
            ++EntriesScanned;
            if (Progress && EntriesScanned % kProgressInterval == 0)
                Progress(EntriesScanned, records.size());
            if (Walk) {
                ScanErrors.push_back(Walk.message());
                Walk.clear();
                continue;
            }
            // The name first: it costs no system call, the status query does.
            if (!IsGLBPath(It->path()))
                continue;
            std::error_code Status;
            if (!fs::is_regular_file(It->status(Status)))
                continue;
            fs::path Canonical = CanonicalOrOriginal(It->path());
            if (!Seen.insert(Canonical.native()).second)
                continue;
            records.push_back(BuildRecord(Canonical, Root));
            records.back().walkPath = It->path();
        }
    }

    SortCatalogue(records);
    if (Progress)
        Progress(EntriesScanned, records.size());
    if (Error && !ScanErrors.empty())
        *Error = ScanErrors.front();
    return true;
}

} // namespace tarvik::asset_library
