// Cache keys and cache file paths. A key costs one canonicalisation, one stat and at most
// 128 KiB of reading, whatever the model's size.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <cerrno>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCacheKeyHashPrime = 0x100000001B3ull;
constexpr std::uint64_t kFingerprintWindow = 65536;

// The key's time origin is 2174-01-01 00:00:00 UTC, kept for compatibility with stored keys:
// Unix-epoch nanoseconds minus this offset. Computed from the Unix time explicitly so it does
// not depend on any library clock's epoch.
constexpr std::int64_t kKeyEpochOffsetNanoseconds = 6437664000000000000ll;

// Feeds up to Count bytes from Offset into the hash; a short read feeds what was read.
std::uint64_t HashWindow(int Fd, std::uint64_t Offset, std::uint64_t Count, std::uint64_t State)
{
    std::vector<unsigned char> Buffer(Count);
    std::uint64_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = ::pread(Fd, Buffer.data() + Done, Count - Done, static_cast<off_t>(Offset + Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Done += static_cast<std::uint64_t>(Got);
    }
    return CacheKeyHash(Buffer.data(), Done, State);
}

std::string KeyFor(const fs::path& Path, const std::string& Given, const char* Version, bool LOD)
{
    if (!Given.empty())
        return Given;
    return LOD ? ComputeAssetLODCacheKey(Path, Version) : ComputeAssetCacheKey(Path, Version);
}

} // namespace

FileState QueryFileState(const fs::path& Path)
{
    struct stat Info{};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return {};
    // 128-bit so a far-future time cannot overflow; saturates to the 64-bit range.
    const __int128 Nanoseconds = static_cast<__int128>(Info.st_mtim.tv_sec) * 1000000000 +
                                 Info.st_mtim.tv_nsec - kKeyEpochOffsetNanoseconds;
    const __int128 Low = std::numeric_limits<std::int64_t>::min();
    const __int128 High = std::numeric_limits<std::int64_t>::max();
    FileState State;
    State.Size = static_cast<std::uint64_t>(Info.st_size);
    State.Modified = static_cast<std::int64_t>(Nanoseconds < Low ? Low : Nanoseconds > High ? High : Nanoseconds);
    return State;
}

std::uint64_t CacheKeyHash(const void* Data, std::size_t Size, std::uint64_t State)
{
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    for (std::size_t Index = 0; Index < Size; ++Index) {
        State ^= Bytes[Index];
        State *= kCacheKeyHashPrime;
    }
    return State;
}

std::string CacheKeyHex(std::uint64_t Hash)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string Text(16, '0');
    for (int Index = 15; Index >= 0; --Index, Hash >>= 4)
        Text[static_cast<std::size_t>(Index)] = kDigits[Hash & 0xF];
    return Text;
}

std::uint64_t FileFingerprint(const fs::path& Path, std::uint64_t Size)
{
    // O_NONBLOCK: a FIFO named like a model must not stall a scan; regular files ignore it.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return 0;
    std::uint64_t State = HashWindow(Fd, 0, Size < kFingerprintWindow ? Size : kFingerprintWindow,
                                     kCacheKeyHashStart);
    // Files between 64 KiB and 128 KiB have overlapping windows; those bytes enter twice.
    if (Size > kFingerprintWindow)
        State = HashWindow(Fd, Size - kFingerprintWindow, kFingerprintWindow, State);
    ::close(Fd);
    return State;
}

std::uint64_t ComputeAssetFileFingerprint(const fs::path& Path)
{
    const fs::path Canonical = CanonicalOrOriginal(Path);
    return FileFingerprint(Canonical, QueryFileState(Canonical).Size);
}

std::string ComputeAssetCacheKey(const fs::path& Path, const std::string& RendererVersion)
{
    const fs::path Canonical = CanonicalOrOriginal(Path);
    const FileState State = QueryFileState(Canonical);
    const std::string Fields[] = {Canonical.native(), RendererVersion, std::to_string(State.Size),
                                  std::to_string(State.Modified),
                                  std::to_string(FileFingerprint(Canonical, State.Size))};
    // Each field ends in one zero byte, so neighbouring fields cannot run into each other.
    std::uint64_t Hash = kCacheKeyHashStart;
    for (const std::string& Field : Fields)
        Hash = CacheKeyHash(Field.c_str(), Field.size() + 1, Hash);
    return CacheKeyHex(Hash);
}

std::string ComputeAssetLODCacheKey(const fs::path& Path, const std::string& ProfileVersion)
{
    const std::string Version = "asset-lod/" + ProfileVersion + "/" + kAssetLODSimplifierVersion + "/schema-" +
                                std::to_string(kAssetLODCacheSchemaVersion);
    return ComputeAssetCacheKey(Path, Version);
}

fs::path ThumbnailPathForAsset(const fs::path& Path, const std::string& CacheKey)
{
    return AssetThumbnailCacheRoot() / (KeyFor(Path, CacheKey, kAssetLibraryRendererVersion, false) + ".png");
}

fs::path AssetLODDataPathForAsset(const fs::path& Path, const std::string& CacheKey)
{
    return AssetLODCacheRoot() / KeyFor(Path, CacheKey, kAssetLODProfileVersion, true) / "lod.bin";
}

fs::path AssetLODManifestPathForAsset(const fs::path& Path, const std::string& CacheKey)
{
    return AssetLODCacheRoot() / KeyFor(Path, CacheKey, kAssetLODProfileVersion, true) / "manifest.json";
}

} // namespace tarvik::asset_library
