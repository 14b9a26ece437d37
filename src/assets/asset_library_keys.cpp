// Cache keys and cache file paths. A key costs one canonicalisation, one stat and at most
// 128 KiB of reading, whatever the model's size.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFingerprintWindow = 65536;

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
    FileState State;
    State.Size = static_cast<std::uint64_t>(Info.st_size);
    State.Modified = tarvik::cache_key::CacheKeyFileTime(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec);
    return State;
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
