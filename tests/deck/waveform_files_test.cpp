// The waveform cache's files: keys, the exact shard bytes, entry matching against the audio
// file, duration texts, the migration of the one-file-per-track layout, and outside bytes.
#include <algorithm>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace dw = DIDuroWaveform;
using nlohmann::json;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Distance in nanoseconds from the Unix epoch to the origin of the stored file times, which is
// subtracted from Unix time. For example, 1700000000 s and 5 ns is stored as -4737663999999999995,
// so present-day files have negative times.
constexpr std::int64_t kOriginOffset = 6437664000000000000ll;

// Every test starts from an unloaded shard table: the table belongs to the process.
class waveform_files : public ::testing::Test
{
protected:
    void SetUp() override { dw::ResetShardsForTesting(); }
    void TearDown() override { dw::ResetShardsForTesting(); }

    TempDir Dir{"waveform-files"};
    // The folder is only named here, not created. Tests that put files into it directly must
    // create it first.
    fs::path Cache() const { return fs::path(Dir.Path()) / "cache"; }

    // An "audio" file: its bytes do not matter to the disk layer, only size and time.
    std::string Audio(const std::string& Name, const std::string& Bytes = "abcd") const
    {
        // The default content is four bytes long, which is where the size of 4 in the expected
        // shard text comes from.
        const std::string Path = Dir / Name;
        WriteFile(Path, Bytes);
        return Path;
    }
};

// Sets access and modification time to the same value. A failed assertion leaves only this helper,
// not the calling test.
void SetMtime(const std::string& Path, std::int64_t Seconds, long Nanoseconds)
{
    const timespec Times[2] = {{Seconds, Nanoseconds}, {Seconds, Nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

DIDuroAudioWaveform Waveform(std::vector<float> Peaks)
{
    DIDuroAudioWaveform Result;
    Result.Peaks = std::move(Peaks);
    Result.bReady = true;
    return Result;
}

// Names "<Stem>-N.flac" in Dir until Count of them have keys in one shard.
std::vector<std::string> NamesInOneShard(const TempDir& Dir, const std::string& Stem, std::size_t Count)
{
    // The names are searched for because keys depend on the temporary folder's path. The search
    // must end: with 256 shards, two names share one after 257 tries at the latest. The files
    // themselves are not created.
    std::map<int, std::vector<std::string>> ByShard;
    for (int N = 0;; ++N) {
        const std::string Path = Dir / (Stem + "-" + std::to_string(N) + ".flac");
        auto& Names = ByShard[dw::ShardIndexForKey(dw::CacheKeyForPath(Path))];
        Names.push_back(Path);
        if (Names.size() == Count)
            return Names;
    }
}

// The entry a legacy file of the older layout holds for an existing audio file.
json LegacyEntry(const std::string& Path, std::vector<float> Peaks)
{
    // Size and time are read at the moment of the call, so the audio file must already have its
    // final content. Changing it afterwards is how a test makes the entry stale.
    return {{"path", Path},
            {"size", dw::FileSizeForPath(Path)},
            {"mtime", dw::FileMtimeForPath(Path)},
            {"peaks", Peaks}};
}

// Counts files renamed into a folder, by name.
class RenameWatch
{
public:
    // The folder must already exist, and renames made before this point are not seen. Non-blocking
    // mode lets Take stop when no event is left instead of waiting for one.
    explicit RenameWatch(const fs::path& Folder)
    {
        Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(Fd, Folder.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() { ::close(Fd); }

    // Returns the renames since the previous call and empties the queue. The kernel queues an
    // event as part of the rename, so everything done before the call is included without waiting.
    std::map<std::string, int> Take()
    {
        std::map<std::string, int> Counts;
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // the event structure.
        alignas(inotify_event) char Buffer[8192];
        for (;;) {
            const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
            // An empty queue makes read return -1, which is the normal end of the loop; any other
            // error ends it too.
            if (Got <= 0)
                return Counts;
            for (char* At = Buffer; At < Buffer + Got;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(At);
                // The length covers the name together with its padding of zero bytes, and the map
                // key stops at the first zero. The step to the next event must add the full
                // length, since events vary in size.
                if (Event->len > 0)
                    ++Counts[Event->name];
                At += sizeof(inotify_event) + Event->len;
            }
        }
    }

private:
    int Fd = -1;
};

// Pins the keys and the file names built from them. If either changed, entries already on disk
// would no longer be found.
TEST_F(waveform_files, KeysAndFileNamesFollowTheCacheKeyHash)
{
    struct Case
    {
        std::string Path;
        std::string Key;
    };
    // Key "e16801510db89efd" gives "/c/shards/e1.json" in the sharded layout and
    // "/c/e16801510db89efd.json" in the older one. An empty path has a key as well.
    for (const Case& C : std::vector<Case>{{"abc", "e16801510db89efd"},
                                           {"", "14650fb0739d0383"},
                                           {"unknown", "7af8c5b4c52e91a3"}}) {
        EXPECT_EQ(dw::CacheKeyForPath(C.Path), C.Key) << C.Path;
        EXPECT_EQ(dw::ShardPathForKey("/c", C.Key), fs::path("/c/shards/" + C.Key.substr(0, 2) + ".json"));
        EXPECT_EQ(dw::CachePathForFile("/c", C.Path), fs::path("/c/" + C.Key + ".json"));
    }
    // The first two hex digits are the shard number, here 0xe1 = 225. A key with fewer than two
    // digits falls into shard 0, so "f" does not give 15.
    EXPECT_EQ(dw::ShardIndexForKey("e16801510db89efd"), 0xe1);
    EXPECT_EQ(dw::ShardIndexForKey("f"), 0);
    // One file spelled two ways is two entries.
    EXPECT_NE(dw::CacheKeyForPath("/m/a.flac"), dw::CacheKeyForPath("/m/./a.flac"));
}

TEST_F(waveform_files, FileTimeIsUnixNanosecondsFromThe2174Origin)
{
    const std::string Path = Audio("a.flac", "12345");
    struct Case
    {
        std::int64_t Seconds;
        long Nanoseconds;
    };
    // A present-day time, the Unix epoch and a moment just after the origin. The last gives a
    // small positive value: 5 s and 7 ns past the origin is 5000000007.
    for (const Case& C : std::vector<Case>{{1700000000, 123456789}, {0, 0}, {6437664000 + 5, 7}}) {
        SetMtime(Path, C.Seconds, C.Nanoseconds);
        EXPECT_EQ(dw::FileMtimeForPath(Path), C.Seconds * 1000000000 + C.Nanoseconds - kOriginOffset) << C.Seconds;
    }
    EXPECT_EQ(dw::FileSizeForPath(Path), 5u);
    // Missing files report 0 instead of failing. For the time, 0 is also the valid value of the
    // origin itself, so it does not prove that a file is missing.
    EXPECT_EQ(dw::FileMtimeForPath(Dir / "missing"), 0);
    EXPECT_EQ(dw::FileSizeForPath(Dir / "missing"), 0u);
}

TEST_F(waveform_files, ShardIsCompactSortedAndHasNoFinalLineFeed)
{
    // The name contains a non-ASCII letter to show that paths are written as plain UTF-8, not as
    // escape sequences.
    const std::string Path = Audio("ä.flac");
    // A fixed time makes the expected text computable, down to the last nanosecond.
    SetMtime(Path, 1700000000, 5);
    DIDuroAudioWaveformCache Object(Cache(), nullptr);
    Object.StoreDurationText(Path, "3:25");
    // The peaks join the entry that already holds the duration text; the audio file has not
    // changed, so both belong to the same entry.
    ASSERT_TRUE(dw::SaveDiskCache(Cache(), Path, Waveform({0.5f, 0.0f, 1.0f})));

    const std::string Key = dw::CacheKeyForPath(Path);
    // The three levels are exact in binary, so they print as short decimals. A value such as 0.1f
    // would print with many digits.
    const std::string Expected = "{\"" + Key + "\":{\"duration_text\":\"3:25\",\"mtime\":" +
                                 std::to_string(1700000000ll * 1000000000 + 5 - kOriginOffset) + ",\"path\":\"" +
                                 Path + "\",\"peaks\":[0.5,0.0,1.0],\"size\":4}}";
    const fs::path Shard = dw::ShardPathForKey(Cache(), Key);
    EXPECT_EQ(ReadFile(Shard.string()), Expected);
    EXPECT_FALSE(fs::exists(Shard.string() + ".tmp"));

    // A second process reads it back.
    dw::ResetShardsForTesting();
    DIDuroAudioWaveform Loaded;
    ASSERT_TRUE(dw::LoadDiskCache(Cache(), Path, Loaded));
    EXPECT_EQ(Loaded.Peaks, (std::vector<float>{0.5f, 0.0f, 1.0f}));
    std::string Text;
    EXPECT_TRUE(Object.GetCachedDurationText(Path, Text));
    EXPECT_EQ(Text, "3:25");
}

// An entry is valid only while both size and modification time equal those of the audio file.
// After a change both the peaks and the duration text are misses, and the caller's text is left
// alone.
TEST_F(waveform_files, ChangedAudioFileNoLongerMatchesAndItsNextSaveReplacesTheEntry)
{
    struct Case
    {
        const char* Name;
        void (*Change)(const std::string&);
    };
    // Each case changes one property only: the first writes five bytes instead of four and sets
    // the old time again, the second keeps the bytes and moves the time by one second.
    const Case Cases[] = {
        {"size", [](const std::string& P) { WriteFile(P, "abcde"); SetMtime(P, 1600000000, 0); }},
        {"mtime", [](const std::string& P) { SetMtime(P, 1600000001, 0); }},
    };
    for (const Case& C : Cases) {
        const std::string Path = Audio(std::string(C.Name) + ".flac");
        SetMtime(Path, 1600000000, 0);
        DIDuroAudioWaveformCache Object(Cache(), nullptr);
        Object.StoreDurationText(Path, "1:00");
        ASSERT_TRUE(dw::SaveDiskCache(Cache(), Path, Waveform({0.25f})));

        C.Change(Path);
        DIDuroAudioWaveform Loaded;
        std::string Text = "unchanged";
        EXPECT_FALSE(dw::LoadDiskCache(Cache(), Path, Loaded)) << C.Name;
        EXPECT_FALSE(Object.GetCachedDurationText(Path, Text)) << C.Name;
        EXPECT_EQ(Text, "unchanged");

        // Saving for the changed file must not merge into the old entry, since its duration text
        // describes the earlier content.
        ASSERT_TRUE(dw::SaveDiskCache(Cache(), Path, Waveform({0.75f})));
        json Entry;
        ASSERT_TRUE(dw::LoadCacheJson(Cache(), Path, Entry));
        EXPECT_FALSE(Entry.contains("duration_text")) << C.Name << ": the stale entry is dropped whole";
        EXPECT_EQ(Entry["size"], dw::FileSizeForPath(Path));
        EXPECT_EQ(Entry["peaks"], json::array({0.75f}));
    }
}

// Duration and peaks arrive independently, so an entry may hold either the text alone or both.
// Each reader looks only for its own part.
TEST_F(waveform_files, DurationTextMakesAnEntryWithoutPeaksThatLaterPeaksKeep)
{
    const std::string Path = Audio("t.flac");
    DIDuroAudioWaveformCache Object(Cache(), nullptr);
    const fs::path Shard = dw::ShardPathForKey(Cache(), dw::CacheKeyForPath(Path));

    Object.StoreDurationText(Path, "--:--");
    Object.StoreDurationText(Path, "");
    Object.StoreDurationText("", "2:00");
    EXPECT_FALSE(fs::exists(Shard)) << "placeholders and empty texts store nothing";

    Object.StoreDurationText(Path, "4:33");
    json Entry;
    ASSERT_TRUE(dw::LoadCacheJson(Cache(), Path, Entry));
    // The member names come out sorted, so the list shows both what is stored and that no empty
    // "peaks" member was added.
    std::vector<std::string> Members;
    for (const auto& Item : Entry.items())
        Members.push_back(Item.key());
    EXPECT_EQ(Members, (std::vector<std::string>{"duration_text", "mtime", "path", "size"}));
    DIDuroAudioWaveform Loaded;
    EXPECT_FALSE(dw::LoadDiskCache(Cache(), Path, Loaded)) << "no peaks yet";
    std::vector<float> Peaks = {9.0f};
    EXPECT_FALSE(Object.LoadCachedOnly(Path, Peaks));
    EXPECT_EQ(Peaks, std::vector<float>{9.0f});

    // Comparing the whole file shows that a placeholder cannot replace a known duration.
    const std::string Before = ReadFile(Shard.string());
    Object.StoreDurationText(Path, "--:--");
    EXPECT_EQ(ReadFile(Shard.string()), Before);

    // The audio file is unchanged, so the peaks are added and "4:33" survives, in contrast to the
    // changed file in the test above.
    ASSERT_TRUE(dw::SaveDiskCache(Cache(), Path, Waveform({0.5f, 0.25f})));
    std::string Text;
    EXPECT_TRUE(Object.GetCachedDurationText(Path, Text));
    EXPECT_EQ(Text, "4:33");
    EXPECT_TRUE(Object.LoadCachedOnly(Path, Peaks));
    EXPECT_EQ(Peaks, (std::vector<float>{0.5f, 0.25f}));

    // An empty peaks array is a miss for the waveform but still gives the text.
    ASSERT_TRUE(dw::SaveDiskCache(Cache(), Path, Waveform({})));
    // The reset makes both reads below use the stored file, not what is still in memory.
    dw::ResetShardsForTesting();
    EXPECT_FALSE(dw::LoadDiskCache(Cache(), Path, Loaded));
    EXPECT_TRUE(Object.GetCachedDurationText(Path, Text));
}

// Reading through LoadDiskCache is enough to migrate a single track: with no shard entry it falls
// back to the older file, moves that entry into the shard and removes the old file.
TEST_F(waveform_files, LegacyFileIsMigratedOnFirstRead)
{
    const std::string Path = Audio("old.flac");
    fs::create_directories(Cache());
    const fs::path Legacy = dw::CachePathForFile(Cache(), Path);
    // The added line feed shows that text ending in a newline is still read.
    WriteFile(Legacy.string(), LegacyEntry(Path, {0.5f, 1.0f}).dump() + "\n");

    DIDuroAudioWaveform Loaded;
    ASSERT_TRUE(dw::LoadDiskCache(Cache(), Path, Loaded));
    EXPECT_EQ(Loaded.Peaks, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FALSE(fs::exists(Legacy));
    const json Shard = json::parse(ReadFile(dw::ShardPathForKey(Cache(), dw::CacheKeyForPath(Path)).string()));
    EXPECT_EQ(Shard[dw::CacheKeyForPath(Path)]["peaks"], json::array({0.5, 1.0}));
}

// Entries that share a shard must be written together. Legacy files whose name, size or time does
// not fit stay where they are, and so does a file that is not a cache entry.
TEST_F(waveform_files, BulkMigrationWritesEachShardOnceAndLeavesWhatDoesNotQualify)
{
    // The shard folder is created here because the watch below can only be set on an existing
    // folder.
    fs::create_directories(Cache() / "shards");
    const std::vector<std::string> Same = NamesInOneShard(Dir, "same", 2);
    std::string Other;
    // The third track must fall into another shard, so that the migration has two files to write.
    for (int N = 0; Other.empty(); ++N) {
        const std::string Candidate = Dir / ("other-" + std::to_string(N) + ".flac");
        if (dw::ShardIndexForKey(dw::CacheKeyForPath(Candidate)) != dw::ShardIndexForKey(dw::CacheKeyForPath(Same[0])))
            Other = Candidate;
    }
    for (const std::string& Path : {Same[0], Same[1], Other}) {
        // The audio file comes first, because the entry records its size and time.
        WriteFile(Path, "audio");
        WriteFile(dw::CachePathForFile(Cache(), Path).string(), LegacyEntry(Path, {0.5f}).dump());
    }
    // Named with upper-case digits: never its computed key. The key depends on the temporary
    // folder, so the name is chosen until its key has a letter to raise.
    std::string Upper;
    std::string UpperName;
    // A key made up only of digits looks the same in upper case and would be migrated normally, so
    // such names are skipped.
    for (int N = 0; UpperName.empty() || UpperName == dw::CacheKeyForPath(Upper); ++N) {
        Upper = Dir / ("upper-" + std::to_string(N) + ".flac");
        UpperName = dw::CacheKeyForPath(Upper);
        std::transform(UpperName.begin(), UpperName.end(), UpperName.begin(), ::toupper);
    }
    Audio(fs::path(Upper).filename().string());
    const fs::path UpperFile = Cache() / (UpperName + ".json");
    // The entry itself is valid for its audio file; only the upper-case name keeps it from being
    // migrated.
    WriteFile(UpperFile.string(), LegacyEntry(Upper, {0.5f}).dump());
    // Its audio file changed after the entry was made.
    const std::string Changed = Audio("changed.flac");
    const fs::path ChangedFile = dw::CachePathForFile(Cache(), Changed);
    // The entry records 4 bytes, and the file then grows to 12, so the sizes no longer agree.
    WriteFile(ChangedFile.string(), LegacyEntry(Changed, {0.5f}).dump());
    WriteFile(Changed, "longer audio");
    // Not a cache file at all.
    WriteFile((Cache() / "notes.json").string(), "{}");

    // Set after all preparation, so it counts only the renames of the migration itself.
    RenameWatch Watch(Cache() / "shards");
    dw::MigrateLegacyCache(Cache());
    const std::string SameShard = dw::CacheKeyForPath(Same[0]).substr(0, 2) + ".json";
    const std::string OtherShard = dw::CacheKeyForPath(Other).substr(0, 2) + ".json";
    const std::map<std::string, int> Writes = Watch.Take();
    // Three migrated entries but only two renames. The exact comparison also rules out a shard
    // written for any of the files left behind.
    EXPECT_EQ(Writes, (std::map<std::string, int>{{SameShard, 1}, {OtherShard, 1}}));

    for (const std::string& Path : {Same[0], Same[1], Other}) {
        EXPECT_FALSE(fs::exists(dw::CachePathForFile(Cache(), Path))) << Path;
        // Without the reset, the entries could be answered from the table the migration left in
        // memory.
        dw::ResetShardsForTesting();
        DIDuroAudioWaveform Loaded;
        EXPECT_TRUE(dw::LoadDiskCache(Cache(), Path, Loaded)) << Path;
    }
    EXPECT_TRUE(fs::exists(UpperFile));
    EXPECT_TRUE(fs::exists(ChangedFile));
    EXPECT_TRUE(fs::exists(Cache() / "notes.json"));

    // The changed file's stale legacy entry goes when its path is next written.
    dw::SaveDiskCache(Cache(), Changed, Waveform({0.1f}));
    EXPECT_FALSE(fs::exists(ChangedFile));
}

// JSON text must be UTF-8, so an entry with such a path cannot be written. It must not keep its
// neighbours in the same shard from being saved.
TEST_F(waveform_files, EntryWithAStrayByteStaysInMemoryButOutOfTheShardFile)
{
    // Two paths of one shard; the first holds a byte that is not UTF-8.
    std::string Bad, Good;
    const std::string BadBase = Dir / "bad\xFF";
    // About one name in 256 falls into a given shard, so 2000 candidates nearly always contain a
    // match. If not, the outer loop goes on with another bad name.
    for (int N = 0; Good.empty(); ++N) {
        Bad = BadBase + std::to_string(N) + ".flac";
        const int Shard = dw::ShardIndexForKey(dw::CacheKeyForPath(Bad));
        for (int M = 0; M < 2000 && Good.empty(); ++M) {
            const std::string Candidate = Dir / ("good-" + std::to_string(M) + ".flac");
            if (dw::ShardIndexForKey(dw::CacheKeyForPath(Candidate)) == Shard)
                Good = Candidate;
        }
    }
    WriteFile(Bad, "abcd");
    WriteFile(Good, "abcd");
    DIDuroAudioWaveformCache Object(Cache(), nullptr);
    // The writes alternate, so the shard is saved both before and after the bad entry joins it.
    // Saving that entry still reports success, although it stays out of the file.
    Object.StoreDurationText(Good, "1:00");
    ASSERT_TRUE(dw::SaveDiskCache(Cache(), Bad, Waveform({0.5f})));
    Object.StoreDurationText(Bad, "2:00");
    ASSERT_TRUE(dw::SaveDiskCache(Cache(), Good, Waveform({0.25f})));

    DIDuroAudioWaveform Loaded;
    EXPECT_TRUE(dw::LoadDiskCache(Cache(), Bad, Loaded)) << "kept in memory";
    const std::string Text = ReadFile(dw::ShardPathForKey(Cache(), dw::CacheKeyForPath(Good)).string());
    const json Shard = json::parse(Text);
    EXPECT_EQ(Shard.size(), 1u);
    EXPECT_TRUE(Shard.contains(dw::CacheKeyForPath(Good)));

    // With the table gone, only what reached the file is left: the bad path is now a miss, and the
    // good one has its peaks.
    dw::ResetShardsForTesting();
    EXPECT_FALSE(dw::LoadDiskCache(Cache(), Bad, Loaded));
    ASSERT_TRUE(dw::LoadDiskCache(Cache(), Good, Loaded));
    EXPECT_EQ(Loaded.Peaks, std::vector<float>{0.25f});
}

// Shard files may hold anything, so each fault must end as a miss and must not block the next
// write. Harmless deviations are still read.
TEST_F(waveform_files, OutsideBytesCountAsMissesOrEmptyShards)
{
    const std::string Path = Audio("x.flac");
    const std::string Key = dw::CacheKeyForPath(Path);
    // The shard text of this file's entry with Patch merged in.
    const auto Shard = [&](const json& Patch) {
        // Starts from an entry that matches the audio file, so the member given in Patch is the
        // only thing that can turn a hit into a miss.
        json Entry = LegacyEntry(Path, {});
        Entry.erase("peaks");
        Entry.update(Patch);
        // The inner pair of key and value makes this an object with one member, which is the form
        // of a shard.
        return json{{Key, Entry}}.dump();
    };
    const std::string Valid = Shard({{"peaks", {0.5}}});
    // Nested 200,000 levels deep. The text is well-formed and has valid peaks, so in the "too
    // deep" case the depth alone causes the miss.
    const std::string Nested = std::string(200000, '[') + std::string(200000, ']');
    struct Case
    {
        std::string Name;
        std::string Shard;
        bool bHit;
        std::vector<float> Peaks;
    };
    // One bad value spoils the whole entry: [0.5, "x"] gives no peaks at all, not a shortened
    // list. Numbers out of range are corrected instead: 2.5 becomes 1, -1 becomes 0, and true and
    // false read as 1 and 0.
    const std::vector<Case> Cases = {
        {"empty file", "", false, {}},
        {"not json", "peaks!", false, {}},
        {"array root", "[1,2]", false, {}},
        {"truncated", Valid.substr(0, Valid.size() - 3), false, {}},
        {"path of the wrong type", Shard({{"path", 5}, {"peaks", {0.5}}}), false, {}},
        {"size of the wrong type", Shard({{"size", "4"}, {"peaks", {0.5}}}), false, {}},
        {"negative size", Shard({{"size", -4}, {"peaks", {0.5}}}), false, {}},
        {"mtime of the wrong type", Shard({{"mtime", 1.5}, {"peaks", {0.5}}}), false, {}},
        {"peaks not an array", Shard({{"peaks", json::object()}}), false, {}},
        {"peak of the wrong type", Shard({{"peaks", {0.5, "x"}}}), false, {}},
        {"too deep", Valid.substr(0, Valid.size() - 2) + ",\"deep\":" + Nested + "}}", false, {}},
        {"levels clamped, booleans read", Shard({{"peaks", {2.5, -1, true, false, 0.5}}}), true,
         {1.0f, 0.0f, 1.0f, 0.0f, 0.5f}},
        {"text after the object", Valid + "\ntrailing [", true, {0.5f}},
        {"byte-order mark", "\xEF\xBB\xBF" + Valid, true, {0.5f}},
    };
    for (const Case& C : Cases) {
        // Each case replaces the same shard file, so the table must be emptied or the previous
        // case would answer.
        dw::ResetShardsForTesting();
        const fs::path File = dw::ShardPathForKey(Cache(), Key);
        fs::create_directories(File.parent_path());
        WriteFile(File.string(), C.Shard);
        DIDuroAudioWaveform Loaded;
        EXPECT_EQ(dw::LoadDiskCache(Cache(), Path, Loaded), C.bHit) << C.Name;
        // Peaks are compared for hits only; what Loaded holds after a miss is not tested.
        if (C.bHit) {
            EXPECT_EQ(Loaded.Peaks, C.Peaks) << C.Name;
        }
        // The next write of the shard replaces what could not be read.
        dw::SaveDiskCache(Cache(), Path, Waveform({0.125f}));
        dw::ResetShardsForTesting();
        ASSERT_TRUE(dw::LoadDiskCache(Cache(), Path, Loaded)) << C.Name;
        EXPECT_EQ(Loaded.Peaks, std::vector<float>{0.125f}) << C.Name;
    }
}

} // namespace
