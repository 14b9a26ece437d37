#pragma once
// The waveform cache's file layer and decoder, for the cache object, its tests, fuzzer and
// benchmark.
//
// Layout under the cache directory:
//   shards/xx.json        every entry whose key starts with the two hex digits xx; one compact
//                         JSON object {key: entry}, keys sorted, no final line feed
//   shards/xx.json.tmp    a shard while it is replaced
//   <16 hex digits>.json  one entry of the older layout: read, migrated, deleted, never written
// An entry is {"path", "size", "mtime", "peaks", "duration_text", ...}; other members are
// carried along. It belongs to its path only while size and mtime still match the file.
//
// Each shard is read once per process and then held in memory under its own mutex; every
// change rewrites the whole shard file. No function reports an error or throws: missing,
// unreadable or malformed files count as a miss or an empty shard.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct DIDuroAudioWaveform;

namespace DIDuroWaveform {

// Keys: the system's cache-key hash over the path's bytes, as 16 lower-case hex digits.
std::string CacheKeyForPath(const std::string& Path);
int ShardIndexForKey(const std::string& Key);
std::filesystem::path ShardPathForKey(const std::filesystem::path& CacheDirectory, const std::string& Key);
// The entry's file in the older one-file-per-track layout.
std::filesystem::path CachePathForFile(const std::filesystem::path& CacheDirectory, const std::string& Path);

// What an entry records of the audio file; 0 when the file cannot be queried. The time is in
// the cache key's unit (nanoseconds from 2174-01-01 UTC, negative today).
std::uint64_t FileSizeForPath(const std::string& Path);
std::int64_t FileMtimeForPath(const std::string& Path);

// One JSON object from a file, text after it ignored; false for anything else.
bool ReadJsonFile(const std::filesystem::path& Path, nlohmann::json& OutJson);
// Json is an object whose path, size and mtime are those of Path now.
bool CacheJsonMatchesPath(const std::string& Path, const nlohmann::json& Json);

// The entry of Path from its shard, else from its legacy file (moved into the shard then).
bool LoadCacheJson(const std::filesystem::path& CacheDirectory, const std::string& Path, nlohmann::json& OutJson);
// Stamps path, size and mtime into Json (dropping it first when it belongs to another file
// state), stores it in the shard, rewrites the shard and deletes the legacy file.
void WriteCacheJson(const std::filesystem::path& CacheDirectory, const std::string& Path, nlohmann::json Json);

bool LoadDiskCache(const std::filesystem::path& CacheDirectory, const std::string& Path,
                   DIDuroAudioWaveform& OutWaveform);
// Keeps the entry's other members (the duration text).
bool SaveDiskCache(const std::filesystem::path& CacheDirectory, const std::string& Path,
                   const DIDuroAudioWaveform& Waveform);
// An entry's non-empty "duration_text" string.
bool ReadDurationText(const nlohmann::json& Entry, std::string& OutDurationText);

// The compact text of a shard. An entry holding text that is not UTF-8 stays in memory but is
// left out, so the file stays JSON for the others.
std::string ShardText(const nlohmann::json& Shard);
// Creates the parent folder, then replaces Path through Path + ".tmp".
bool WriteJsonAtomically(const std::filesystem::path& Path, const nlohmann::json& Json);

// Folds every qualifying legacy file of CacheDirectory into the shards, one write per shard.
void MigrateLegacyCache(const std::filesystem::path& CacheDirectory);

// kWaveformBins absolute peaks over the file's reported duration (50 ms bins when it reports
// none). False, with all zeros, when nothing could be decoded.
bool GenerateWaveform(const std::string& Path, std::vector<float>& OutPeaks);

// Forgets every loaded shard, so a test or fuzz run can switch cache directory.
void ResetShardsForTesting();

} // namespace DIDuroWaveform
