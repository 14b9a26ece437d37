// Outside bytes as a waveform cache shard and as a legacy one-file-per-track entry, through
// the shard load, LoadDiskCache, the duration-text read, the migration's filter and the next
// shard write. Nothing may throw or crash; loaded peaks stay in [0, 1]; a shard written reads
// back with its entry and leaves no temporary file.
//
// The audio file is "track.flac" relative to a private working folder, 4 bytes with a fixed
// modification time, so seeds can hold entries that match it (key bd3bfb652a805c6a, size 4,
// mtime -4737664000000000000).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
namespace dw = DIDuroWaveform;

const std::string kTrack = "track.flac";
const fs::path kCache = "cache";

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

void WriteBytes(const fs::path& Path, const std::uint8_t* Data, std::size_t Size)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

void EnterWorkFolder()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    Require(::chdir(FuzzWorkFolder("waveform-shard-fuzz").c_str()) == 0);
    const std::uint8_t Audio[4] = {'f', 'L', 'a', 'C'};
    WriteBytes(kTrack, Audio, sizeof Audio);
    const timespec Times[2] = {{1700000000, 0}, {1700000000, 0}};
    Require(::utimensat(AT_FDCWD, kTrack.c_str(), Times, 0) == 0);
    fs::create_directories(kCache / "shards");
}

void CheckPeaks(const DIDuroAudioWaveform& Waveform)
{
    Require(Waveform.bReady == !Waveform.Peaks.empty());
    for (float Peak : Waveform.Peaks)
        Require(Peak >= 0.0f && Peak <= 1.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    EnterWorkFolder();
    const std::string Key = dw::CacheKeyForPath(kTrack);
    const fs::path Shard = dw::ShardPathForKey(kCache, Key);
    const fs::path Legacy = dw::CachePathForFile(kCache, kTrack);
    std::error_code Ignored;
    fs::remove_all(kCache / "shards", Ignored);
    fs::create_directories(kCache / "shards");

    // Lazy path: the bytes as the shard, then as the legacy file.
    WriteBytes(Shard, Data, Size);
    WriteBytes(Legacy, Data, Size);
    dw::ResetShardsForTesting();
    {
        DIDuroAudioWaveformCache Object(kCache, nullptr);
        DIDuroAudioWaveform Waveform;
        dw::LoadDiskCache(kCache, kTrack, Waveform);
        CheckPeaks(Waveform);
        std::string Text;
        Object.GetCachedDurationText(kTrack, Text);
        std::vector<float> Peaks;
        Object.LoadCachedOnly(kTrack, Peaks);
        nlohmann::json Entry;
        if (dw::ReadJsonFile(Legacy, Entry))
            dw::ReadDurationText(Entry, Text);
    }

    // Bulk path: the bytes as the legacy file beside the unchanged shard file.
    WriteBytes(Shard, Data, Size);
    WriteBytes(Legacy, Data, Size);
    dw::ResetShardsForTesting();
    dw::MigrateLegacyCache(kCache);
    if (!fs::exists(Legacy)) {
        // Migrated: the shard written reads back with the entry.
        dw::ResetShardsForTesting();
        nlohmann::json Entry;
        Require(dw::LoadCacheJson(kCache, kTrack, Entry));
    }

    // The next write keeps whatever the shard held and stays readable.
    DIDuroAudioWaveformCache Object(kCache, nullptr);
    Object.StoreDurationText(kTrack, "1:23");
    DIDuroAudioWaveform Saved;
    Saved.Peaks = {0.5f, 1.0f};
    Saved.bReady = true;
    dw::SaveDiskCache(kCache, kTrack, Saved);
    Require(!fs::exists(Shard.string() + ".tmp"));
    dw::ResetShardsForTesting();
    DIDuroAudioWaveform Loaded;
    Require(dw::LoadDiskCache(kCache, kTrack, Loaded) && Loaded.Peaks == Saved.Peaks);
    std::string Text;
    Require(Object.GetCachedDurationText(kTrack, Text) && Text == "1:23");
    return 0;
}
