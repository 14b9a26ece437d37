// The video cache files: ".gaec" (audio envelope, version 4: its runs) and ".gvtc" (timeline
// thumbnails, version 1), little-endian, written in place. A load reads the whole file, checks
// the header against the source's path, size, time and the current parameters, and trusts no
// count further than the bytes that are left.
#include "video/glvideocache.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <sys/stat.h>

#include "services/app_paths.h"
#include "services/cache_key.h"

namespace GLVideoCache {

namespace {

constexpr char kEnvelopeMagic[] = "GLAEC01";
constexpr char kThumbnailMagic[] = "GLVTC01";
// 4: the buckets as runs, the silence between them not stored. An older file is not read, so
// its envelope is made again and written over it.
constexpr std::uint32_t kEnvelopeVersion = 4;
constexpr std::uint32_t kThumbnailVersion = 1;
// No cache of ours comes near this; a larger file is not read.
constexpr std::uintmax_t kMaxCacheFileBytes = 1ull << 30;

class Writer
{
public:
    // Appends the value's own bytes in the machine's order, so the file layout follows T exactly.
    // Calls name T where the source's type may differ from the stored one, as with
    // Put<std::uint64_t> for a size.
    template <typename T> void Put(T Value)
    {
        std::uint8_t Raw[sizeof(T)];
        std::memcpy(Raw, &Value, sizeof(T));
        Bytes.insert(Bytes.end(), Raw, Raw + sizeof(T));
    }
    void PutBytes(const void* Data, std::size_t Count)
    {
        const auto* Begin = static_cast<const std::uint8_t*>(Data);
        Bytes.insert(Bytes.end(), Begin, Begin + Count);
    }
    std::vector<std::uint8_t> Bytes;
};

// Walks a loaded file from front to back. It keeps a reference, so the vector must outlive it and
// stay unchanged. Peek and Skip check nothing: compare the count with Left() first, as GetPath
// does, because the subtraction in Left() would wrap once At passed the end.
class Reader
{
public:
    explicit Reader(const std::vector<std::uint8_t>& Data) : Bytes(Data) {}
    std::size_t Left() const { return Bytes.size() - At; }
    template <typename T> bool Get(T& Value)
    {
        if (Left() < sizeof(T))
            return false;
        std::memcpy(&Value, Bytes.data() + At, sizeof(T));
        At += sizeof(T);
        return true;
    }
    bool GetBytes(void* Out, std::size_t Count)
    {
        if (Left() < Count)
            return false;
        std::memcpy(Out, Bytes.data() + At, Count);
        At += Count;
        return true;
    }
    const std::uint8_t* Peek() const { return Bytes.data() + At; }
    void Skip(std::size_t Count) { At += Count; }

private:
    const std::vector<std::uint8_t>& Bytes;
    std::size_t At = 0;
};

// Writes 28 bytes: seven of magic, a zero, four of version, eight of size and eight of time.
// GetHeader reads them in this order, so the two must change together.
void PutHeader(Writer& Out, const char* Magic, std::uint32_t Version, const FileStamp& Stamp)
{
    Out.PutBytes(Magic, 7);
    Out.Put<std::uint8_t>(0);
    Out.Put(Version);
    Out.Put(Stamp.Size);
    Out.Put(Stamp.TimeNs);
}

void PutPath(Writer& Out, const std::string& Path)
{
    const std::uint32_t Length =
        static_cast<std::uint32_t>(std::min<std::size_t>(Path.size(), std::numeric_limits<std::uint32_t>::max()));
    Out.Put(Length);
    Out.PutBytes(Path.data(), Length);
}

// The magic's first seven bytes (the eighth is not examined), the version and the stamp.
bool GetHeader(Reader& In, const char* Magic, std::uint32_t Version, const FileStamp& Stamp)
{
    char Got[8];
    std::uint32_t GotVersion = 0;
    FileStamp GotStamp;
    return In.GetBytes(Got, 8) && std::memcmp(Got, Magic, 7) == 0 && In.Get(GotVersion) && GotVersion == Version &&
           In.Get(GotStamp.Size) && In.Get(GotStamp.TimeNs) && GotStamp.Size == Stamp.Size &&
           GotStamp.TimeNs == Stamp.TimeNs;
}

// Compares the lengths before the bytes, so the comparison stays within both the file and Path.
// The stored path matters because the file's name is only a hash: two paths with the same hash
// would share one cache file.
bool GetPath(Reader& In, const std::string& Path)
{
    std::uint32_t Length = 0;
    if (!In.Get(Length) || Length != Path.size() || In.Left() < Length)
        return false;
    const bool bSame = std::memcmp(In.Peek(), Path.data(), Length) == 0;
    In.Skip(Length);
    return bSame;
}

} // namespace

bool ReadWholeFile(const std::string& Path, std::vector<std::uint8_t>& Out)
{
    std::error_code Error;
    const std::uintmax_t Size = std::filesystem::file_size(Path, Error);
    if (Error || Size > kMaxCacheFileBytes)
        return false;
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    Out.resize(static_cast<std::size_t>(Size));
    In.read(reinterpret_cast<char*>(Out.data()), static_cast<std::streamsize>(Out.size()));
    // A file that shrank since its size was taken gives fewer bytes, and the excess is cut so that
    // no zeros pass for content. Such a short read sets the fail bit, not the bad bit, so it still
    // returns true.
    Out.resize(static_cast<std::size_t>(In.gcount()));
    return !In.bad();
}

// Writes Bytes over the file at Path (in place), creating its folder; true when all was written.
bool WriteWholeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::error_code Ignored;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
    // Opening empties the old cache before the new one is written. A write cut short leaves a file
    // whose fields or counts ask for more bytes than it has, which the parsers refuse.
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    if (!Out)
        return false;
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // Flushed before the state is tested: a failure to write the last buffered bytes would
    // otherwise show only when the destructor closes the file, after the result is decided.
    Out.flush();
    return static_cast<bool>(Out);
}

namespace {

std::string CachePath(const std::string& Directory, const std::string& Path, const char* Extension)
{
    const std::string Key = Path.empty() ? std::string("unknown") : Path;
    const std::string Name = tarvik::cache_key::CacheKeyHex(tarvik::cache_key::CacheKeyHash(Key.data(), Key.size()));
    return (std::filesystem::path(Directory) / (Name + Extension)).string();
}

} // namespace

// Leaves Out as it was when stat fails. A source whose size or time has changed gets another
// stamp, and GetHeader then refuses the cache made for the old one.
bool GetVideoFileStamp(const std::string& Path, FileStamp& Out)
{
    struct stat Info{};
    if (::stat(Path.c_str(), &Info) != 0)
        return false;
    Out.Size = static_cast<std::uint64_t>(Info.st_size);
    Out.TimeNs = tarvik::cache_key::CacheKeyFileTime(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec);
    return true;
}

std::string AudioEnvelopeCachePathForFile(const std::string& Path)
{
    return CachePath(AppPaths::AudioEnvelopeCacheDir(), Path, ".gaec");
}

std::string TimelineThumbnailCachePathForFile(const std::string& Path)
{
    return CachePath(AppPaths::VideoThumbnailCacheDir(), Path, ".gvtc");
}

// The fields before the runs take 49 bytes and the path, within what is reserved. Each run is its
// first bucket, its count and eight bytes a bucket: a run of three takes 16 + 24 = 40 bytes, its
// five units of cost.
std::vector<std::uint8_t> SerializeAudioEnvelope(const std::string& Path, const FileStamp& Stamp, double Width,
                                                 const Envelope& Buckets)
{
    Writer Out;
    // Eight bytes a unit of cost, besides the header and path: written once, not regrown.
    Out.Bytes.reserve(64 + Path.size() + 8 * EnvelopeCost(Buckets));
    PutHeader(Out, kEnvelopeMagic, kEnvelopeVersion, Stamp);
    Out.Put(Width);
    PutPath(Out, Path);
    Out.Put<std::uint8_t>(1);
    Out.Put<std::uint64_t>(Buckets.GetRuns().size());
    for (const GLVideoEnvelope::Run& R : Buckets.GetRuns()) {
        Out.Put<std::uint64_t>(R.First);
        Out.Put<std::uint64_t>(R.Buckets.size());
        for (const Bucket& B : R.Buckets) {
            Out.Put(B.MinValue);
            Out.Put(B.MaxValue);
        }
    }
    // A plain return does not move a member, so without std::move the whole buffer would be
    // copied.
    return std::move(Out.Bytes);
}

// Out and HeldWidth are set only once every check has passed. A file with no runs at all is
// accepted here; GLVideoLoadAudioEnvelopeCache then finds no samples in it and returns false.
bool ParseAudioEnvelope(const std::vector<std::uint8_t>& Bytes, const std::string& Path, const FileStamp& Stamp,
                        double Width, Envelope& Out, double* HeldWidth)
{
    Reader In(Bytes);
    double GotWidth = 0;
    std::uint8_t Available = 0;
    std::uint64_t RunCount = 0;
    if (!GetHeader(In, kEnvelopeMagic, kEnvelopeVersion, Stamp) || !In.Get(GotWidth) ||
        !IsDoubledWidth(GotWidth, Width) || !GetPath(In, Path) || !In.Get(Available) || Available == 0 ||
        !In.Get(RunCount))
        return false;
    // A run takes at least 24 bytes: its first bucket, its count and one bucket.
    if (RunCount > In.Left() / 24)
        return false;
    // Runs are kept as they are read: the count alone makes nothing. An envelope larger than
    // one is made (an older file's) is made again.
    std::vector<GLVideoEnvelope::Run> Runs;
    std::size_t Cost = 0;
    for (std::uint64_t Index = 0; Index < RunCount; ++Index) {
        std::uint64_t First = 0, Count = 0;
        // The count is checked before the resize below, at eight bytes a bucket: with 80 bytes
        // left, 10 buckets pass and 11 do not. A count of zero, or a run that starts before the
        // previous one ends, gets past this and is refused by Assign.
        if (!In.Get(First) || !In.Get(Count) || First > kMaxEnvelopeBuckets || Count > kMaxEnvelopeBuckets ||
            Count > In.Left() / 8)
            return false;
        // Tested after each run, so the sum cannot overflow and the run that goes over is never
        // allocated. A single run may hold 5,399,998 buckets, which with its two units is exactly
        // the limit.
        Cost += static_cast<std::size_t>(Count) + 2;
        if (Cost > kMaxEnvelopeCost)
            return false;
        GLVideoEnvelope::Run& R = Runs.emplace_back();
        R.First = static_cast<std::size_t>(First);
        R.Buckets.resize(static_cast<std::size_t>(Count));
        for (Bucket& B : R.Buckets)
            if (!In.Get(B.MinValue) || !In.Get(B.MaxValue))
                return false;
    }
    if (!Out.Assign(std::move(Runs), kMaxEnvelopeBuckets))
        return false;
    if (HeldWidth)
        *HeldWidth = GotWidth;
    return true;
}

// The request is stored after the header, so thumbnails made for another size or count are refused
// on load. Each record is 24 bytes and its pixels: one with 36,864 bytes of pixels takes 36,888.
std::vector<std::uint8_t> SerializeTimelineThumbnails(const std::string& Path, const FileStamp& Stamp,
                                                      const ThumbnailRequest& Request,
                                                      const std::vector<GLVideo::TimelineThumbnail>& Thumbnails)
{
    Writer Out;
    PutHeader(Out, kThumbnailMagic, kThumbnailVersion, Stamp);
    Out.Put<std::int32_t>(Request.Width);
    Out.Put<std::int32_t>(Request.Height);
    Out.Put<std::int32_t>(Request.Count);
    PutPath(Out, Path);
    Out.Put<std::uint64_t>(Thumbnails.size());
    for (const GLVideo::TimelineThumbnail& T : Thumbnails) {
        Out.Put(T.TimeSec);
        Out.Put<std::int32_t>(T.Width);
        Out.Put<std::int32_t>(T.Height);
        Out.Put<std::uint64_t>(T.PixelsBGRA.size());
        Out.PutBytes(T.PixelsBGRA.data(), T.PixelsBGRA.size());
    }
    return std::move(Out.Bytes);
}

bool ParseTimelineThumbnails(const std::vector<std::uint8_t>& Bytes, const std::string& Path, const FileStamp& Stamp,
                             const ThumbnailRequest& Request, std::vector<GLVideo::TimelineThumbnail>& Out)
{
    Reader In(Bytes);
    std::int32_t W = 0, H = 0, N = 0;
    std::uint64_t Count = 0;
    if (!GetHeader(In, kThumbnailMagic, kThumbnailVersion, Stamp) || !In.Get(W) || !In.Get(H) || !In.Get(N) ||
        W != Request.Width || H != Request.Height || N != Request.Count || !GetPath(In, Path) || !In.Get(Count) ||
        Count == 0)
        return false;
    // A record takes at least 24 bytes.
    if (Count > In.Left() / 24)
        return false;
    // Allocated in one go, which the check above bounds: 2,400 bytes left allow at most 100
    // entries.
    std::vector<GLVideo::TimelineThumbnail> List(static_cast<std::size_t>(Count));
    for (GLVideo::TimelineThumbnail& T : List) {
        std::int32_t Width = 0, Height = 0;
        std::uint64_t PixelBytes = 0;
        if (!In.Get(T.TimeSec) || !In.Get(Width) || !In.Get(Height) || !In.Get(PixelBytes) || PixelBytes > In.Left())
            return false;
        T.Width = Width;
        T.Height = Height;
        T.PixelsBGRA.assign(In.Peek(), In.Peek() + PixelBytes);
        In.Skip(static_cast<std::size_t>(PixelBytes));
    }
    // Swapped in only after the last record, so a file that fails midway leaves Out unchanged.
    Out.swap(List);
    return true;
}

} // namespace GLVideoCache

namespace gc = GLVideoCache;

// The stamp is read from the source at the time of saving. The file is written after the lock is
// released, so a slow disk does not hold up a thread waiting for the envelope.
bool GLVideoSaveAudioEnvelopeCache(const GLVideo* Video)
{
    gc::FileStamp Stamp;
    if (!Video || Video->pFilename.empty() || !gc::GetVideoFileStamp(Video->pFilename, Stamp))
        return false;
    std::vector<std::uint8_t> Bytes;
    {
        // Written out under the lock, as fast as a copy of the buckets and without one.
        std::lock_guard<std::mutex> Lock(Video->AudioEnvelopeMutex);
        if (Video->AudioEnvelopeBuckets.empty() || !Video->bAudioEnvelopeAvailable)
            return false;
        // The held width, which may be a doubling of the one asked for, is the one that describes
        // these buckets; on load it is compared through IsDoubledWidth.
        Bytes = gc::SerializeAudioEnvelope(Video->pFilename, Stamp, Video->AudioEnvelopeHeldBucketSec,
                                           Video->AudioEnvelopeBuckets);
    }
    return gc::WriteWholeFile(gc::AudioEnvelopeCachePathForFile(Video->pFilename), Bytes);
}

bool GLVideoSaveTimelineThumbnailCache(const GLVideo* Video)
{
    gc::FileStamp Stamp;
    if (!Video || Video->pFilename.empty() || !gc::GetVideoFileStamp(Video->pFilename, Stamp))
        return false;
    std::vector<GLVideo::TimelineThumbnail> List;
    {
        std::lock_guard<std::mutex> Lock(Video->TimelineThumbnailMutex);
        // An empty list is not written, as the parser refuses a count of zero.
        if (Video->TimelineThumbnails.empty())
            return false;
        List = Video->TimelineThumbnails;
    }
    const gc::ThumbnailRequest Request{Video->TimelineThumbnailWidth, Video->TimelineThumbnailHeight,
                                       Video->TimelineThumbnailCount};
    return gc::WriteWholeFile(gc::TimelineThumbnailCachePathForFile(Video->pFilename),
                          gc::SerializeTimelineThumbnails(Video->pFilename, Stamp, Request, List));
}

// Takes the lock twice, briefly: once for the width asked for, once to swap the result in. Reading
// and parsing lie between, without it, and work on locals, so a refused file leaves the object as
// it was.
bool GLVideoLoadAudioEnvelopeCache(GLVideo* Video)
{
    gc::FileStamp Stamp;
    if (!Video || Video->pFilename.empty() || !gc::GetVideoFileStamp(Video->pFilename, Stamp))
        return false;
    std::vector<std::uint8_t> Bytes;
    gc::Envelope Buckets;
    double Width = 0;
    {
        std::lock_guard<std::mutex> Lock(Video->AudioEnvelopeMutex);
        Width = Video->AudioEnvelopeBucketSec;
    }
    double HeldWidth = Width;
    if (!gc::ReadWholeFile(gc::AudioEnvelopeCachePathForFile(Video->pFilename), Bytes) ||
        !gc::ParseAudioEnvelope(Bytes, Video->pFilename, Stamp, Width, Buckets, &HeldWidth))
        return false;
    gc::Bucket All;
    // Span() is one past the last bucket, which Range allows since it clamps to each run's end. An
    // envelope without samples gives false: it is still swapped in, but marked unavailable with
    // progress 0.
    const bool bAvailable = Buckets.Range(0, Buckets.Span(), All);
    {
        std::lock_guard<std::mutex> Lock(Video->AudioEnvelopeMutex);
        // The old buckets move into the local and are freed when the function returns, after the
        // lock. The swap also brings a decoded-frame count of 0, as these buckets were read and
        // not decoded.
        Video->AudioEnvelopeBuckets.swap(Buckets);
        Video->AudioEnvelopeHeldBucketSec = HeldWidth;
        // The levels belong to the buckets just replaced, so they go under the same lock;
        // otherwise a thread taking it in between could pair new buckets with old levels.
        Video->AudioEnvelopeMipLevels.clear();
        Video->bAudioEnvelopeMipDirty = true;
        Video->bAudioEnvelopeAvailable = bAvailable;
    }
    Video->AudioEnvelopePreloadProgress = bAvailable ? 1.0 : 0.0;
    return bAvailable;
}

bool GLVideoLoadTimelineThumbnailCache(GLVideo* Video)
{
    gc::FileStamp Stamp;
    if (!Video || Video->pFilename.empty() || !gc::GetVideoFileStamp(Video->pFilename, Stamp))
        return false;
    std::vector<std::uint8_t> Bytes;
    std::vector<GLVideo::TimelineThumbnail> List;
    const gc::ThumbnailRequest Request{Video->TimelineThumbnailWidth, Video->TimelineThumbnailHeight,
                                       Video->TimelineThumbnailCount};
    if (!gc::ReadWholeFile(gc::TimelineThumbnailCachePathForFile(Video->pFilename), Bytes) ||
        !gc::ParseTimelineThumbnails(Bytes, Video->pFilename, Stamp, Request, List))
        return false;
    {
        std::lock_guard<std::mutex> Lock(Video->TimelineThumbnailMutex);
        Video->TimelineThumbnails.swap(List);
        // Changed under the same lock as the list, so whoever holds the lock sees the new list
        // together with its new number.
        Video->TimelineThumbnailRevision = GLVideo::NextTimelineThumbnailRevision();
    }
    Video->TimelineThumbnailPreloadProgress = 1.0;
    return true;
}
