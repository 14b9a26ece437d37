// The waveform cache's disk layer: keys, the 256 shard files, entry matching and the
// migration of the older one-file-per-track layout.
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"

#include <array>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <utility>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "services/cache_key.h"
#include "services/json_file_utils.h"

namespace DIDuroWaveform {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Deeper documents are refused on reading: writing a shard serialises recursively, so a
// crafted file nested a hundred thousand levels would otherwise overflow the stack later.
// Entries are two levels deep; other members carried along get generous room. A shard holds
// its entries one level down, so whatever a legacy file gave it reads back.
constexpr int kMaxEntryDepth = 256;
constexpr int kMaxShardDepth = kMaxEntryDepth + 1;

// One shard file in memory, its Json mapping cache keys to entries. Mutex guards both other
// members and is also held while the file is written, so the file and the memory copy change in
// step.
struct ShardState
{
    std::mutex Mutex;
    bool bLoaded = false;
    json Json = json::object();
};

std::array<ShardState, 256>& Shards()
{
    // Built on first use, which C++ makes thread-safe, and never resized, so references to its
    // elements stay valid while other threads use the table.
    static std::array<ShardState, 256> Table;
    return Table;
}

ShardState& ShardForKey(const std::string& Key)
{
    return Shards()[static_cast<std::size_t>(ShardIndexForKey(Key))];
}

// Where the first JSON object of Text ends (one past its closing brace), or npos when Text
// does not start with an object, never closes it or nests too deep.
std::size_t FirstObjectEnd(const std::string& Text, int MaxDepth)
{
    std::size_t Index = 0;
    if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Index = 3; // the parser accepts a byte-order mark
    while (Index < Text.size() && (Text[Index] == ' ' || Text[Index] == '\t' || Text[Index] == '\n' ||
                                   Text[Index] == '\r'))
        ++Index;
    if (Index >= Text.size() || Text[Index] != '{')
        return std::string::npos;
    int Depth = 0;
    bool bInString = false;
    for (; Index < Text.size(); ++Index) {
        const char C = Text[Index];
        // Braces and brackets inside a string must not change the depth, as in {"a":"}"}.
        if (bInString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (C == '\\')
                ++Index;
            else if (C == '"')
                bInString = false;
        } else if (C == '"') {
            bInString = true;
        } else if (C == '{' || C == '[') {
            // Objects and arrays share one count. With a limit of 256, the 257th level is refused
            // here, before the parser sees the text.
            if (++Depth > MaxDepth)
                return std::string::npos;
        } else if (C == '}' || C == ']') {
            // For {"a":[1]}xyz the depth goes 1, 2, 1, 0 and the result is 9, so the trailing text
            // is ignored. Mismatched bracket kinds are not noticed here; the parser rejects them.
            if (--Depth == 0)
                return Index + 1;
        }
    }
    return std::string::npos;
}

bool ReadJsonObject(const fs::path& Path, int MaxDepth, json& OutJson)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const std::size_t End = FirstObjectEnd(Text, MaxDepth);
    if (End == std::string::npos)
        return false;
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object
    // and so fails the next test. OutJson is assigned only on success.
    json Parsed = json::parse(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(End), nullptr, false);
    if (!Parsed.is_object())
        return false;
    OutJson = std::move(Parsed);
    return true;
}

// The caller holds the shard's mutex. A shard is read once; a missing or broken file is empty.
void LoadShardIfNeeded(const fs::path& CacheDirectory, const std::string& Key, ShardState& Shard)
{
    if (Shard.bLoaded)
        return;
    if (!ReadJsonObject(ShardPathForKey(CacheDirectory, Key), kMaxShardDepth, Shard.Json))
        Shard.Json = json::object();
    // Set after a failed read too, so a missing file is not opened again at each lookup. From here
    // on the memory copy is the authority, and later outside changes to the file go unseen.
    Shard.bLoaded = true;
}

// An integer member: absent gives Default; another JSON type gives false.
template <typename T> bool ReadInteger(const json& Object, const char* Name, T Default, T& Out)
{
    const auto It = Object.find(Name);
    if (It == Object.end()) {
        Out = Default;
        return true;
    }
    // The unsigned case must come first, because is_number_integer is true for unsigned numbers as
    // well. Read as a signed 64-bit member, 9223372036854775808 is refused here instead of
    // wrapping to a negative number.
    if (It->is_number_unsigned()) {
        const std::uint64_t Value = It->get<std::uint64_t>();
        if (Value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return false;
        Out = static_cast<T>(Value);
        return true;
    }
    if (It->is_number_integer()) {
        const std::int64_t Value = It->get<std::int64_t>();
        // A minimum of 0 marks T as unsigned, so a size of -1 is refused instead of turning into a
        // huge value. Fractions such as 12.5 match neither branch and end in false.
        if (Value < 0 && std::numeric_limits<T>::min() == 0)
            return false;
        Out = static_cast<T>(Value);
        return true;
    }
    return false;
}

float ClampPeak(double Value)
{
    // NaN becomes 0.
    return Value > 0.0 ? (Value < 1.0 ? static_cast<float>(Value) : 1.0f) : 0.0f;
}

// A legacy file that may be folded into the shards: named by the key of the path it holds
// (lower-case hex), valid JSON, and still matching its audio file.
bool ReadLegacyEntry(const fs::directory_entry& Entry, json& OutContent)
{
    std::error_code Error;
    if (!Entry.is_regular_file(Error))
        return false;
    const fs::path& File = Entry.path();
    if (File.extension() != ".json" || File.stem().string().size() != 16)
        return false;
    if (!ReadJsonFile(File, OutContent))
        return false;
    const auto Path = OutContent.find("path");
    if (Path == OutContent.end() || !Path->is_string())
        return false;
    const std::string& AudioPath = Path->get_ref<const std::string&>();
    return !AudioPath.empty() && CacheJsonMatchesPath(AudioPath, OutContent) &&
           CacheKeyForPath(AudioPath) == File.stem().string();
}

void RemoveQuietly(const fs::path& Path)
{
    std::error_code Ignored;
    fs::remove(Path, Ignored);
}

} // namespace

std::string CacheKeyForPath(const std::string& Path)
{
    // Hashes the path text exactly as spelled, so two spellings of one file are separate tracks.
    // Should two paths share a key, CacheJsonMatchesPath still tells them apart by the stored
    // path.
    return tarvik::cache_key::CacheKeyHex(tarvik::cache_key::CacheKeyHash(Path.data(), Path.size()));
}

int ShardIndexForKey(const std::string& Key)
{
    // The first two hex digits pick the shard: "a3" gives 10 * 16 + 3 = 163. A key that is too
    // short or not hex goes to shard 0.
    if (Key.size() < 2)
        return 0;
    const int High = tarvik::cache_key::HexDigitValue(Key[0]);
    const int Low = tarvik::cache_key::HexDigitValue(Key[1]);
    return High < 0 || Low < 0 ? 0 : High * 16 + Low;
}

fs::path ShardPathForKey(const fs::path& CacheDirectory, const std::string& Key)
{
    // Uses the same two characters as ShardIndexForKey, so shard 163 belongs to a3.json. The two
    // must change together, or a shard's mutex would no longer guard its file.
    return CacheDirectory / "shards" / (Key.substr(0, 2) + ".json");
}

fs::path CachePathForFile(const fs::path& CacheDirectory, const std::string& Path)
{
    return CacheDirectory / (CacheKeyForPath(Path) + ".json");
}

std::uint64_t FileSizeForPath(const std::string& Path)
{
    struct stat Info{};
    // A missing file and anything that is not a regular file count as size 0.
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return 0;
    return static_cast<std::uint64_t>(Info.st_size);
}

std::int64_t FileMtimeForPath(const std::string& Path)
{
    struct stat Info{};
    if (::stat(Path.c_str(), &Info) != 0)
        return 0;
    return tarvik::cache_key::CacheKeyFileTime(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec);
}

bool ReadJsonFile(const fs::path& Path, json& OutJson)
{
    return ReadJsonObject(Path, kMaxEntryDepth, OutJson);
}

// An entry counts only for the exact path, size and modification time it was made for. Times are
// compared for equality, so a file replaced by an older copy invalidates its entry too.
bool CacheJsonMatchesPath(const std::string& Path, const json& Json)
{
    if (!Json.is_object())
        return false;
    const auto Stored = Json.find("path");
    if (Stored != Json.end() && !Stored->is_string())
        return false;
    const std::string StoredPath = Stored == Json.end() ? std::string() : Stored->get<std::string>();
    std::uint64_t Size = 0;
    std::int64_t Mtime = 0;
    // An absent path reads as empty and absent numbers as 0. The stored path is compared and the
    // numbers are read first, so the file is not queried for an entry that already failed.
    return StoredPath == Path && ReadInteger<std::uint64_t>(Json, "size", 0, Size) &&
           ReadInteger<std::int64_t>(Json, "mtime", 0, Mtime) && Size == FileSizeForPath(Path) &&
           Mtime == FileMtimeForPath(Path);
}

// Looks in the shard first and then for a file of the older layout, which it folds into the shard.
// It locks the shard itself, so a caller must not hold that mutex. The result is a copy that stays
// valid after the lock is released.
bool LoadCacheJson(const fs::path& CacheDirectory, const std::string& Path, json& OutJson)
{
    const std::string Key = CacheKeyForPath(Path);
    ShardState& Shard = ShardForKey(Key);
    const std::lock_guard<std::mutex> Lock(Shard.Mutex);
    LoadShardIfNeeded(CacheDirectory, Key, Shard);

    const auto It = Shard.Json.find(Key);
    // An outdated entry is not erased; the search goes on to the older file, and the next write
    // for this path replaces it.
    if (It != Shard.Json.end() && CacheJsonMatchesPath(Path, *It)) {
        OutJson = *It;
        return true;
    }

    // Lazy migration of the older layout.
    const fs::path Legacy = CachePathForFile(CacheDirectory, Path);
    json Content;
    if (!ReadJsonFile(Legacy, Content) || !CacheJsonMatchesPath(Path, Content))
        return false;
    Shard.Json[Key] = Content;
    // The old file goes only once the shard is on disk. If the write fails, the entry is served
    // from memory and the old file remains for a later run.
    if (WriteJsonAtomically(ShardPathForKey(CacheDirectory, Key), Shard.Json))
        RemoveQuietly(Legacy);
    OutJson = std::move(Content);
    return true;
}

// Replaces the whole entry of a path, so callers wanting to keep other members load the entry,
// change it and pass it back. Json is taken by value because it is stamped and then moved into the
// shard.
void WriteCacheJson(const fs::path& CacheDirectory, const std::string& Path, json Json)
{
    const std::string Key = CacheKeyForPath(Path);
    ShardState& Shard = ShardForKey(Key);
    const std::lock_guard<std::mutex> Lock(Shard.Mutex);
    LoadShardIfNeeded(CacheDirectory, Key, Shard);

    // An entry made for another state of the file is dropped whole, duration text included.
    if (!Json.is_object() || ((Json.contains("path") || Json.contains("size") || Json.contains("mtime")) &&
                              !CacheJsonMatchesPath(Path, Json)))
        Json = json::object();
    // The identity is always taken from the file as it is now, so callers supply just their own
    // members. An object holding only a duration text is accepted as new and gets its path, size
    // and time here.
    Json["path"] = Path;
    Json["size"] = FileSizeForPath(Path);
    Json["mtime"] = FileMtimeForPath(Path);
    Shard.Json[Key] = std::move(Json);
    WriteJsonAtomically(ShardPathForKey(CacheDirectory, Key), Shard.Json);
    RemoveQuietly(CachePathForFile(CacheDirectory, Path));
}

bool LoadDiskCache(const fs::path& CacheDirectory, const std::string& Path, DIDuroAudioWaveform& OutWaveform)
{
    json Entry;
    if (!LoadCacheJson(CacheDirectory, Path, Entry))
        return false;
    const auto Peaks = Entry.find("peaks");
    if (Peaks == Entry.end() || !Peaks->is_array())
        return false;
    // Collected apart from OutWaveform, so an unusable element in the middle of the list leaves
    // the caller's waveform as it was.
    std::vector<float> Values;
    Values.reserve(Peaks->size());
    for (const json& Element : *Peaks) {
        // JSON booleans are not numbers to the library, so they need their own branch; true counts
        // as full level.
        if (Element.is_boolean())
            Values.push_back(Element.get<bool>() ? 1.0f : 0.0f);
        else if (Element.is_number())
            Values.push_back(ClampPeak(Element.get<double>()));
        else
            return false;
    }
    OutWaveform.Peaks = std::move(Values);
    // An empty list is not a usable waveform; the false result makes LoadOrGenerate decode the
    // file.
    OutWaveform.bReady = !OutWaveform.Peaks.empty();
    return OutWaveform.bReady;
}

bool SaveDiskCache(const fs::path& CacheDirectory, const std::string& Path, const DIDuroAudioWaveform& Waveform)
{
    json Entry = json::object();
    // Loading the current entry first keeps the track's duration text beside the new peaks. When
    // the audio file has changed, the load fails and the entry starts afresh.
    if (!LoadCacheJson(CacheDirectory, Path, Entry))
        Entry = json::object();
    Entry["peaks"] = Waveform.Peaks;
    WriteCacheJson(CacheDirectory, Path, std::move(Entry));
    return true;
}

bool ReadDurationText(const json& Entry, std::string& OutDurationText)
{
    if (!Entry.is_object())
        return false;
    const auto It = Entry.find("duration_text");
    if (It == Entry.end() || !It->is_string() || It->get_ref<const std::string&>().empty())
        return false;
    OutDurationText = It->get<std::string>();
    return true;
}

std::string ShardText(const json& Shard)
{
    // dump throws on text that is not valid UTF-8, which a file path may well contain. The whole
    // shard is tried first, since that normally succeeds.
    try {
        return Shard.dump();
    } catch (const json::exception&) {
    }
    json Writable = json::object();
    for (const auto& [Key, Entry] : Shard.items()) {
        // Key and entry are each tried alone, so one that cannot be written costs only itself and
        // not the rest of the shard. It is left out of the file but stays in the memory copy.
        try {
            (void)json(Key).dump();
            (void)Entry.dump();
            Writable[Key] = Entry;
        } catch (const json::exception&) {
        }
    }
    return Writable.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool WriteJsonAtomically(const fs::path& Path, const json& Json)
{
    std::error_code Error;
    fs::create_directories(Path.parent_path(), Error);
    if (Error)
        return false;
    const std::string Text = ShardText(Json);
    const std::string Target = Path.string();
    // The temporary name is fixed for each target. Callers hold the shard's mutex, which keeps two
    // threads from writing the same temporary file at once.
    return static_cast<bool>(
        tarvik_io::ReplaceFileThroughTemporary(Target, Target + ".tmp", Text.data(), Text.size()));
}

void MigrateLegacyCache(const fs::path& CacheDirectory)
{
    std::error_code Error;
    fs::create_directories(CacheDirectory / "shards", Error);

    struct Item
    {
        fs::path File;
        json Content;
    };
    // Entries are gathered by shard first, so each shard file is rewritten once however many old
    // files go into it. It also means no file is removed while the directory is still being
    // listed.
    std::array<std::vector<Item>, 256> Gathered;
    // The listing does not descend, so the files under shards are not taken for old entries. No
    // shard is locked during it, and lookups can go on meanwhile.
    fs::directory_iterator It(CacheDirectory, Error);
    // A listing error ends the listing; what was gathered is still migrated.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        json Content;
        if (ReadLegacyEntry(*It, Content)) {
            const int Shard = ShardIndexForKey(It->path().stem().string());
            Gathered[static_cast<std::size_t>(Shard)].push_back({It->path(), std::move(Content)});
        }
    }

    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t Index = 0; Index < Gathered.size(); ++Index) {
        if (Gathered[Index].empty())
            continue;
        // Turns the index back into its two digits: 163 gives 163 >> 4 = 10, "a", and 163 & 15 =
        // 3, so "a3". ShardForKey maps that to the same element, and the pair also names the file.
        const std::string Key2{kDigits[Index >> 4], kDigits[Index & 15]};
        ShardState& Shard = ShardForKey(Key2);
        const std::lock_guard<std::mutex> Lock(Shard.Mutex);
        LoadShardIfNeeded(CacheDirectory, Key2, Shard);
        for (const Item& Legacy : Gathered[Index])
            Shard.Json[CacheKeyForPath(Legacy.Content.at("path").get<std::string>())] = Legacy.Content;
        // Old files are removed only after their shard was written; otherwise they all stay and a
        // later run can pick them up again.
        if (WriteJsonAtomically(CacheDirectory / "shards" / (Key2 + ".json"), Shard.Json))
            for (const Item& Legacy : Gathered[Index])
                RemoveQuietly(Legacy.File);
    }
}

void ResetShardsForTesting()
{
    for (ShardState& Shard : Shards()) {
        const std::lock_guard<std::mutex> Lock(Shard.Mutex);
        // Forgets the memory copy only. The files stay, so the next access reads them again,
        // possibly from another cache directory.
        Shard.bLoaded = false;
        Shard.Json = json::object();
    }
}

} // namespace DIDuroWaveform
