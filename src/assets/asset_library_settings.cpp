// The settings and session file "asset-library.json": three sections with a load and a save
// each. Every save is a read-modify-write of the whole file that replaces only its own keys.
//
// Sections, in order: [Reading], [Writing], [Additional roots], [Frame-rate limit], [Session]
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <system_error>

#include "services/json_file_utils.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ----
// [Reading]
// ----
// Anything missing, damaged or of the wrong JSON type counts as absent.

// The settings document when the file reads and holds an object.
std::optional<json> ReadSettingsObject()
{
    json Root;
    if (!ReadJsonFile(UserAssetLibraryConfigPath(), Root, nullptr) || !Root.is_object())
        return std::nullopt;
    return Root;
}

// Low 32 bits of a JSON integer, signed or unsigned (so 4294967297 gives 1).
std::int32_t LowBits(const json& Value)
{
    const std::uint64_t Bits =
        Value.is_number_unsigned() ? Value.get<std::uint64_t>() : static_cast<std::uint64_t>(Value.get<std::int64_t>());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits));
}

// A JSON number as a finite 32-bit float. Values that round beyond the float range are not
// finite; the bound is checked first because converting them is undefined.
std::optional<float> FiniteFloat(const json& Value)
{
    if (!Value.is_number())
        return std::nullopt;
    const double Wide = Value.get<double>();
    constexpr double kRoundsToInfinity = 0x1.ffffffp127; // FLT_MAX plus half an ulp
    if (!(std::fabs(Wide) < kRoundsToInfinity))
        return std::nullopt;
    return static_cast<float>(Wide);
}

bool ReadBool(const json& Session, const char* Key, bool Fallback)
{
    const auto It = Session.find(Key);
    return It != Session.end() && It->is_boolean() ? It->get<bool>() : Fallback;
}

std::int32_t ReadInt(const json& Session, const char* Key, std::int32_t Fallback, std::int32_t Min, std::int32_t Max)
{
    const auto It = Session.find(Key);
    if (It == Session.end() || !It->is_number_integer())
        return Fallback;
    return std::clamp(LowBits(*It), Min, Max);
}

float ReadFloat(const json& Session, const char* Key, float Fallback, float Min, float Max)
{
    const auto It = Session.find(Key);
    if (It == Session.end())
        return Fallback;
    const std::optional<float> Value = FiniteFloat(*It);
    return Value ? std::clamp(*Value, Min, Max) : Fallback;
}

void ReadString(const json& Session, const char* Key, std::string& Field)
{
    const auto It = Session.find(Key);
    if (It != Session.end() && It->is_string())
        Field = It->get<std::string>();
}

// Only an array of exactly three elements counts; each element that is not a finite number
// keeps its 0.
void ReadTarget(const json& Session, float (&Target)[3])
{
    const auto It = Session.find("target");
    if (It == Session.end() || !It->is_array() || It->size() != 3)
        return;
    for (std::size_t Index = 0; Index < 3; ++Index)
        if (const std::optional<float> Value = FiniteFloat((*It)[Index]))
            Target[Index] = std::clamp(*Value, -1e8f, 1e8f);
}

// ----
// [Writing]
// ----

// Moves a settings file that exists but is unusable aside (never over an earlier kept copy),
// so that the save that is about to replace it does not destroy what the user may still want
// to recover.
bool KeepDamagedFile(const fs::path& Path)
{
    std::error_code Error;
    if (!fs::exists(fs::symlink_status(Path, Error)))
        return true;
    std::string Reason;
    return !tarvik_io::MoveFileAside(Path.string(), Reason).empty();
}

// The common save: create the folder, read the current object (or start empty), let Apply set
// the owned members, and replace the file atomically.
template <typename ApplyFn>
bool SaveSettings(ApplyFn&& Apply, std::string* Error)
{
    const fs::path Path = UserAssetLibraryConfigPath();
    std::error_code DirectoryError;
    fs::create_directories(Path.parent_path(), DirectoryError);
    if (DirectoryError) {
        if (Error)
            *Error = DirectoryError.message();
        return false;
    }

    json Root;
    if (!ReadJsonFile(Path, Root, nullptr) || !Root.is_object()) {
        if (!KeepDamagedFile(Path)) {
            if (Error)
                *Error = "could not write " + Path.string();
            return false;
        }
        Root = json::object();
    }
    Root["schema_version"] = 1;
    Apply(Root);

    // Temporary file, fsync and rename: a failed write leaves the previous file intact.
    // Invalid UTF-8 in texts or paths is written as U+FFFD, so a save never throws.
    if (!tarvik_io::WriteJsonAtomically(Path.string(), Root)) {
        if (Error)
            *Error = "could not finish writing " + Path.string();
        return false;
    }
    return true;
}

json SessionToJson(const AssetLibrarySessionState& State)
{
    // Floats are widened to double first, so 0.55f is written with its 32-bit digits.
    const auto Wide = [](float Value) { return static_cast<double>(Value); };
    json Session = json::object();
    Session["version"] = 1;
    Session["benchmark_mode"] = State.benchmarkMode;
    Session["cinema_mode"] = State.cinemaMode;
    Session["auto_rotate"] = State.autoRotate;
    Session["show_grid"] = State.showGrid;
    Session["show_lighting"] = State.showLighting;
    Session["compare_mode"] = State.compareMode;
    Session["benchmark_auto_rotate"] = State.benchmarkAutoRotate;
    Session["benchmark_frustum_culling"] = State.benchmarkFrustumCulling;
    Session["benchmark_show_stats"] = State.benchmarkShowStats;
    Session["benchmark_instances"] = std::clamp<std::uint32_t>(State.benchmarkInstances, 1, 25000);
    Session["benchmark_spacing"] = Wide(std::clamp(State.benchmarkSpacing, 1.0f, 3.0f));
    Session["benchmark_lod"] = std::clamp(State.benchmarkLod, -1, 6);
    Session["requested_lod"] = std::clamp(State.requestedLod, -1, 6);
    Session["view_mode"] = std::clamp(State.viewMode, 0, 2);
    Session["fps_limit"] = std::clamp<std::uint32_t>(State.fpsLimit, 1, 1000);
    Session["cinema_interval_seconds"] = std::clamp<std::uint32_t>(State.cinemaIntervalSeconds, 5, 600);
    Session["viewport_count"] = std::clamp<std::uint32_t>(State.viewportCount, 1, 16);
    Session["window_width"] = std::clamp(State.windowWidth, 0, 16384);
    Session["window_height"] = std::clamp(State.windowHeight, 0, 16384);
    Session["selected_asset"] = State.selectedAssetPath;
    Session["category"] = State.category;
    Session["search"] = State.search;
    Session["preview_scroll"] = Wide(State.previewScroll > 0.0f ? State.previewScroll : 0.0f);
    Session["yaw"] = Wide(State.yaw);
    Session["pitch"] = Wide(State.pitch);
    Session["distance"] = Wide(State.distance > 0.001f ? State.distance : 0.001f);
    Session["target"] = json::array({Wide(State.target[0]), Wide(State.target[1]), Wide(State.target[2])});
    return Session;
}

} // namespace

bool ParseJsonValue(std::istream& Input, json& Value, std::string* Description)
{
    try {
        // operator>> stops after the first complete value; trailing text is not an error.
        Input >> Value;
    } catch (const std::exception& Failure) {
        if (Description)
            *Description = Failure.what();
        return false;
    }
    return true;
}

bool ReadJsonFile(const fs::path& Path, json& Value, std::string* Error)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File.is_open()) {
        if (Error)
            *Error = "could not open " + Path.string();
        return false;
    }
    std::string Description;
    if (!ParseJsonValue(File, Value, &Description)) {
        if (Error)
            *Error = Path.string() + ": " + Description;
        return false;
    }
    return true;
}

// ----
// [Additional roots]
// ----

std::vector<fs::path> LoadAdditionalAssetRoots()
{
    std::vector<fs::path> Roots;
    const std::optional<json> Root = ReadSettingsObject();
    if (!Root)
        return Roots;
    const auto It = Root->find("additional_roots");
    if (It == Root->end() || !It->is_array())
        return Roots;
    for (const json& Entry : *It)
        if (Entry.is_string() && !Entry.get_ref<const std::string&>().empty())
            AddUniquePath(Roots, fs::path(Entry.get<std::string>()));
    return Roots;
}

bool SaveAdditionalAssetRoots(const std::vector<fs::path>& Roots, std::string* Error)
{
    json Texts = json::array();
    std::vector<std::string> Seen;
    for (const fs::path& Root : Roots) {
        if (Root.empty())
            continue;
        std::string Text = CanonicalOrOriginal(Root).string();
        if (std::find(Seen.begin(), Seen.end(), Text) != Seen.end())
            continue;
        Seen.push_back(Text);
        Texts.push_back(std::move(Text));
    }
    return SaveSettings([&](json& Root) { Root["additional_roots"] = std::move(Texts); }, Error);
}

// ----
// [Frame-rate limit]
// ----

std::optional<std::uint32_t> LoadAssetLibraryFpsLimit()
{
    const std::optional<json> Root = ReadSettingsObject();
    if (!Root)
        return std::nullopt;
    const auto It = Root->find("fps_limit");
    if (It == Root->end() || !It->is_number_integer())
        return std::nullopt;
    // Unsigned values beyond the signed range are out of range too, so no wrap-around.
    if (It->is_number_unsigned()) {
        const std::uint64_t Value = It->get<std::uint64_t>();
        return Value >= 1 && Value <= 1000 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(Value))
                                           : std::nullopt;
    }
    const std::int64_t Value = It->get<std::int64_t>();
    return Value >= 1 && Value <= 1000 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(Value))
                                       : std::nullopt;
}

bool SaveAssetLibraryFpsLimit(std::uint32_t Fps, std::string* Error)
{
    return SaveSettings([&](json& Root) { Root["fps_limit"] = Fps; }, Error);
}

// ----
// [Session]
// ----

std::optional<AssetLibrarySessionState> LoadAssetLibrarySessionState()
{
    const std::optional<json> Root = ReadSettingsObject();
    if (!Root)
        return std::nullopt;
    const auto It = Root->find("session");
    if (It == Root->end() || !It->is_object())
        return std::nullopt;
    const json& Session = *It;

    AssetLibrarySessionState State;
    State.benchmarkMode = ReadBool(Session, "benchmark_mode", State.benchmarkMode);
    State.cinemaMode = ReadBool(Session, "cinema_mode", State.cinemaMode);
    State.autoRotate = ReadBool(Session, "auto_rotate", State.autoRotate);
    State.showGrid = ReadBool(Session, "show_grid", State.showGrid);
    State.showLighting = ReadBool(Session, "show_lighting", State.showLighting);
    State.compareMode = ReadBool(Session, "compare_mode", State.compareMode);
    State.benchmarkAutoRotate = ReadBool(Session, "benchmark_auto_rotate", State.benchmarkAutoRotate);
    State.benchmarkFrustumCulling = ReadBool(Session, "benchmark_frustum_culling", State.benchmarkFrustumCulling);
    State.benchmarkShowStats = ReadBool(Session, "benchmark_show_stats", State.benchmarkShowStats);
    State.benchmarkInstances = static_cast<std::uint32_t>(
        ReadInt(Session, "benchmark_instances", static_cast<std::int32_t>(State.benchmarkInstances), 1, 25000));
    State.benchmarkSpacing = ReadFloat(Session, "benchmark_spacing", State.benchmarkSpacing, 1.0f, 3.0f);
    State.benchmarkLod = ReadInt(Session, "benchmark_lod", State.benchmarkLod, -1, 6);
    State.requestedLod = ReadInt(Session, "requested_lod", State.requestedLod, -1, 6);
    State.viewMode = ReadInt(Session, "view_mode", State.viewMode, 0, 2);
    State.fpsLimit =
        static_cast<std::uint32_t>(ReadInt(Session, "fps_limit", static_cast<std::int32_t>(State.fpsLimit), 1, 1000));
    State.cinemaIntervalSeconds = static_cast<std::uint32_t>(ReadInt(
        Session, "cinema_interval_seconds", static_cast<std::int32_t>(State.cinemaIntervalSeconds), 5, 600));
    State.viewportCount = static_cast<std::uint32_t>(
        ReadInt(Session, "viewport_count", static_cast<std::int32_t>(State.viewportCount), 1, 16));
    State.windowWidth = ReadInt(Session, "window_width", State.windowWidth, 0, 16384);
    State.windowHeight = ReadInt(Session, "window_height", State.windowHeight, 0, 16384);
    ReadString(Session, "selected_asset", State.selectedAssetPath);
    ReadString(Session, "category", State.category);
    ReadString(Session, "search", State.search);
    State.previewScroll = ReadFloat(Session, "preview_scroll", State.previewScroll, 0.0f, 1e8f);
    State.yaw = ReadFloat(Session, "yaw", State.yaw, -1000.0f, 1000.0f);
    State.pitch = ReadFloat(Session, "pitch", State.pitch, -1.45f, 1.45f);
    State.distance = ReadFloat(Session, "distance", State.distance, 0.001f, 1e8f);
    ReadTarget(Session, State.target);
    return State;
}

bool SaveAssetLibrarySessionState(const AssetLibrarySessionState& State, std::string* Error)
{
    return SaveSettings(
        [&](json& Root) {
            Root["fps_limit"] = std::clamp<std::uint32_t>(State.fpsLimit, 1, 1000);
            Root["session"] = SessionToJson(State);
        },
        Error);
}

} // namespace tarvik::asset_library
