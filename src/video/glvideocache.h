#pragma once
// The video's audio envelope and timeline thumbnails: the rules of the envelope's buckets and
// level pyramid, the thumbnail times, the two preload decoders, and their cache files
// (".gaec" version 4 and ".gvtc" version 1, little-endian, named after the cache-key hash of
// the source path as written).
//
// Cache and media files are outside data: every count is checked against the bytes left
// before anything is allocated for it. The envelope's memory and cache file follow the sound
// decoded, not the time its timestamps span: its buckets keep the width asked for while the
// samples decoded fill them (a bucket for every sample frame, or kMinEnvelopeCost whatever
// the sound), up to kMaxEnvelopeCost; past that they get wider, twice, four times ... the
// width asked for. A slow rate or a long claimed time thus costs what a short sound does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "video/glvideo.h"

// The preload decoders (run by the preload jobs): true when a result was stored.
bool GLVideoPreloadAudioEnvelope(GLVideo* Video);
bool GLVideoPreloadTimelineThumbnails(GLVideo* Video);

// Cache files: saves write the whole file in place (true when every write succeeded); loads
// take a valid cache into the object (true when loaded).
bool GLVideoSaveAudioEnvelopeCache(const GLVideo* Video);
bool GLVideoSaveTimelineThumbnailCache(const GLVideo* Video);
bool GLVideoLoadAudioEnvelopeCache(GLVideo* Video);
bool GLVideoLoadTimelineThumbnailCache(GLVideo* Video);

namespace GLVideoCache {

using Bucket = GLVideo::AudioEnvelopeBucket;
using Envelope = GLVideoEnvelope::Buckets;
using GLVideoEnvelope::IsEmpty;

// The last bucket index an envelope takes (4 h 40 min of 2 ms buckets): blocks beyond it are
// ignored.
inline constexpr std::size_t kMaxEnvelopeBuckets = 8388608;
// What the buckets held may cost, in 8-byte units: one a bucket, two a run (its place in the
// cache file). Any sound may take kMinEnvelopeCost: 960,000 bytes of cache file, a little
// more in memory, 2 ms buckets for four minutes. Beyond it a unit needs a sample frame
// decoded, up to kMaxEnvelopeCost: 2 ms buckets for three hours, a feature film's length, in
// 43 MB of cache file (a little over twice that in memory once the level pyramid is drawn
// from); a longer sound gets wider buckets.
inline constexpr std::size_t kMinEnvelopeCost = 120000;
inline constexpr std::size_t kMaxEnvelopeCost = 5400000;
inline constexpr int kMaxThumbnails = 48;
inline constexpr int kThumbnailPacketLimit = 800;
// The job-system labels the two preloads run under.
inline constexpr const char* kAudioEnvelopeJobLabel = "video audio envelope preload";
inline constexpr const char* kThumbnailJobLabel = "video timeline thumbnail preload";

// The buckets a time range touches: first = floor(max(s, 0) / w), last = floor(max(e - 1e-9,
// max(s, 0)) / w), times ordered first. False for non-finite times or w <= 0.000001.
bool EnvelopeIndexRange(double StartSec, double EndSec, double Width, std::size_t& First, std::size_t& Last);
// Merges a block of Frames sample frames into the buckets of Width it covers, growing them as
// needed (a block beyond kMaxEnvelopeBuckets is ignored). When that would cost more than
// EnvelopeBudget of the frames merged so far, the buckets held first merge in pairs and Width
// doubles, as often as needed. False when nothing was stored.
bool AccumulateEnvelope(Envelope& Buckets, double StartSec, double EndSec, float MinSample, float MaxSample,
                        double& Width, std::uint64_t Frames = 0);
// The cost of the buckets held, in the units of kMaxEnvelopeCost.
std::size_t EnvelopeCost(const Envelope& Buckets);
// What buckets filled from DecodedFrames sample frames may cost: the frames, within
// kMinEnvelopeCost .. kMaxEnvelopeCost.
std::size_t EnvelopeBudget(std::uint64_t DecodedFrames);
// Whether buckets of HeldWidth are those of Width doubled k times (k >= 0, within 1e-9 each).
bool IsDoubledWidth(double HeldWidth, double Width);
// Whether sound that ends at DecodedEndSec does not bear out a claimed duration: it ends
// before half of it, or more than a second past twice it.
bool DurationNotBorneOut(double ClaimedSec, double DecodedEndSec);
// Level 0 is the buckets; each next level merges pairs, until a level of at most one bucket.
void BuildEnvelopeLevels(const Envelope& Buckets, std::vector<Envelope>& Levels);
// The same with level 0 left empty, for an owner that reads the buckets themselves there: a
// long sound's buckets are not held twice.
void BuildCoarserEnvelopeLevels(const Envelope& Buckets, std::vector<Envelope>& Levels);

// The time of thumbnail Index of Count (already clamped to 1..48) for a file of
// DurationSec; RequestedCount is the count asked for.
double ThumbnailTargetSec(int Index, int Count, int RequestedCount, double DurationSec);

// Size and last-write time (the cache key's nanosecond count) of a file; false when either
// cannot be read.
struct FileStamp
{
    std::uint64_t Size = 0;
    std::int64_t TimeNs = 0;
};
bool GetVideoFileStamp(const std::string& Path, FileStamp& Out);

// Hex64 of the cache-key hash of Path ("unknown" when empty) plus the extension, in the
// folder the AppPaths name.
std::string AudioEnvelopeCachePathForFile(const std::string& Path);
std::string TimelineThumbnailCachePathForFile(const std::string& Path);

// The two formats as bytes, and their parsers: a parse accepts only a file whose header
// matches the expected path, stamp and parameters; every count is bounded by the bytes left.
std::vector<std::uint8_t> SerializeAudioEnvelope(const std::string& Path, const FileStamp& Stamp, double Width,
                                                 const Envelope& Buckets);
// An envelope made for Width whose buckets are Width doubled (IsDoubledWidth) is taken, with
// its width in *HeldWidth (when given); one that costs more than kMaxEnvelopeCost is not (its
// buckets are backed by the file's own bytes).
bool ParseAudioEnvelope(const std::vector<std::uint8_t>& Bytes, const std::string& Path, const FileStamp& Stamp,
                        double Width, Envelope& Out, double* HeldWidth = nullptr);
struct ThumbnailRequest
{
    int Width = 128;
    int Height = 72;
    int Count = 14;
};
std::vector<std::uint8_t> SerializeTimelineThumbnails(const std::string& Path, const FileStamp& Stamp,
                                                      const ThumbnailRequest& Request,
                                                      const std::vector<GLVideo::TimelineThumbnail>& Thumbnails);
bool ParseTimelineThumbnails(const std::vector<std::uint8_t>& Bytes, const std::string& Path, const FileStamp& Stamp,
                             const ThumbnailRequest& Request, std::vector<GLVideo::TimelineThumbnail>& Out);

// The whole file (at most 1 GiB), or false; Bytes written over Path in place, its folder
// created, true when every byte was written.
bool ReadWholeFile(const std::string& Path, std::vector<std::uint8_t>& Out);
bool WriteWholeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

} // namespace GLVideoCache
