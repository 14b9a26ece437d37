// One LOD cache generation: readiness short-cut, the model's cache directory and its lock,
// geometry, levels, "lod.bin" and then "manifest.json", each through a temporary file and a
// rename, and a failure manifest when anything goes wrong.
//
// The lock is the directory ".lock" (creating an existing directory fails, between threads and
// processes alike). Its holder records pid, boot and creation time in ".lock/owner"; a lock
// whose process is gone, that comes from another boot, or that is older than an hour was left
// behind by a generation that died, and is cleared instead of blocking the model for good.
//
// Sections, in order: [Lock], [Report]
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/json_file_utils.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

std::int64_t UnixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ReadSmallFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::string Text;
    std::getline(File, Text, '\0');
    return Text;
}

// ----
// [Lock]
// ----


// A lock without a complete owner record (its holder may be about to write it) ages from the
// directory's own modification time.
bool IsStale(const fs::path& Lock, const std::string& OwnerText)
{
    const std::int64_t Now = UnixSeconds();
    const LockOwner Owner = ParseOwner(OwnerText);
    if (!Owner.known) {
        struct stat Info{};
        if (::stat(Lock.c_str(), &Info) != 0)
            return false; // gone already; the next attempt to take it decides
        return Now - static_cast<std::int64_t>(Info.st_mtim.tv_sec) > kStaleCacheLockSeconds;
    }
    const std::string Boot = CurrentBootId();
    if (!Boot.empty() && Owner.boot != Boot)
        return true;
    if (::kill(static_cast<pid_t>(Owner.pid), 0) != 0 && errno == ESRCH)
        return true;
    // Compared this way round: a record may claim any creation time, and Now minus the
    // smallest would overflow.
    return Owner.created < Now - kStaleCacheLockSeconds;
}

// Moves a stale lock aside and deletes it, unless someone replaced it after OwnerText was read:
// then it is put back. Only the directory that was judged is ever deleted.
void ClearStaleLock(const fs::path& Lock, const std::string& OwnerText)
{
    const fs::path Aside = Lock.string() + ".stale" + TempSuffix();
    if (::rename(Lock.c_str(), Aside.c_str()) != 0)
        return;
    std::error_code Ignored;
    if (ReadSmallFile(Aside / kCacheLockOwnerName) == OwnerText) {
        fs::remove_all(Aside, Ignored);
        return;
    }
    if (::renameat2(AT_FDCWD, Aside.c_str(), AT_FDCWD, Lock.c_str(), RENAME_NOREPLACE) != 0)
        fs::remove_all(Aside, Ignored);
}

class CacheLock
{
public:
    explicit CacheLock(fs::path LockPath) : path(std::move(LockPath))
    {
        locked = TryCreate();
        if (locked || errno != EEXIST)
            return;
        const std::string OwnerText = ReadSmallFile(path / kCacheLockOwnerName);
        if (!IsStale(path, OwnerText))
            return;
        ClearStaleLock(path, OwnerText);
        locked = TryCreate();
    }
    ~CacheLock()
    {
        if (!locked)
            return;
        std::error_code Ignored;
        fs::remove_all(path, Ignored);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

    bool IsLocked() const { return locked; }

private:
    // The directory itself is the lock; the owner record is best effort.
    bool TryCreate()
    {
        if (::mkdir(path.c_str(), 0755) != 0)
            return false;
        const std::string Owner = CacheLockOwnerText(::getpid(), CurrentBootId(), UnixSeconds());
        const fs::path OwnerPath = path / kCacheLockOwnerName;
        tarvik_io::ReplaceFileThroughTemporary(OwnerPath.string(), OwnerPath.string() + TempSuffix(), Owner.data(),
                                               Owner.size());
        return true;
    }

    fs::path path;
    bool locked = false;
};

// ----
// [Report]
// ----

std::uint64_t ElapsedMilliseconds(std::chrono::steady_clock::time_point Start)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count());
}

void MarkFailed(AssetLODGenerationReport& Report, const std::string& Text)
{
    Report.error = Text;
    for (AssetLODManifestLevel& Level : Report.manifest.levels) {
        Level.status = "failed";
        Level.error = Text;
    }
}

// Writes "lod.bin" for Levels; false with Error set on failure.
bool WriteDataFile(const AssetLODManifest& Manifest, const std::vector<AssetLODLevelData>& Levels,
                   std::string& Error)
{
    const std::vector<std::uint8_t> Bytes = EncodeAssetLODCache(Manifest.cacheKey, Levels);
    std::error_code Code;
    fs::create_directories(Manifest.dataPath.parent_path(), Code);
    if (Code) {
        Error = ErrorText("could not create LOD cache directory", Code);
        return false;
    }
    const std::string Temporary = Manifest.dataPath.string() + TempSuffix();
    const tarvik_io::AtomicWriteResult Result =
        tarvik_io::ReplaceFileThroughTemporary(Manifest.dataPath.string(), Temporary, Bytes.data(), Bytes.size());
    switch (Result.failedStep) {
    case tarvik_io::AtomicWriteStep::None:
        return true;
    case tarvik_io::AtomicWriteStep::Open:
        Error = "could not write LOD cache: " + Temporary;
        return false;
    case tarvik_io::AtomicWriteStep::Write:
        Error = "could not finish LOD cache: " + Temporary;
        return false;
    case tarvik_io::AtomicWriteStep::Rename:
        break;
    }
    Error = ErrorText("could not replace LOD cache", Result.code);
    return false;
}

} // namespace

LockOwner ParseOwner(const std::string& Text)
{
    LockOwner Owner;
    std::istringstream Lines(Text);
    std::string Name;
    bool HasPid = false, HasBoot = false, HasCreated = false;
    while (Lines >> Name) {
        if (Name == "pid")
            HasPid = static_cast<bool>(Lines >> Owner.pid);
        else if (Name == "boot")
            HasBoot = static_cast<bool>(Lines >> Owner.boot);
        else if (Name == "created")
            HasCreated = static_cast<bool>(Lines >> Owner.created);
        else
            break;
    }
    Owner.known = HasPid && HasBoot && HasCreated && Owner.pid > 0;
    return Owner;
}

std::string CacheLockOwnerText(long Pid, const std::string& BootId, std::int64_t CreatedUnixSeconds)
{
    return "pid " + std::to_string(Pid) + "\nboot " + (BootId.empty() ? "-" : BootId) + "\ncreated " +
           std::to_string(CreatedUnixSeconds) + "\n";
}

std::string CurrentBootId()
{
    std::string Id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    while (!Id.empty() && (Id.back() == '\n' || Id.back() == ' '))
        Id.pop_back();
    return Id;
}

bool IsCacheLockStale(const fs::path& Lock)
{
    return IsStale(Lock, ReadSmallFile(Lock / kCacheLockOwnerName));
}

AssetLODGenerationReport GenerateNowImpl(const fs::path& RequestedPath, bool Regenerate, const AssetLODForEach& ForEach)
{
    const auto Start = std::chrono::steady_clock::now();
    AssetLODGenerationReport Report;
    Report.assetPath = CanonicalOrOriginal(RequestedPath);
    Report.cacheKey = ComputeAssetLODCacheKey(Report.assetPath, kAssetLODProfileVersion);

    const auto CacheHit = [&](AssetLODManifest Existing) {
        Report.manifest = std::move(Existing);
        Report.success = true;
        Report.cacheHit = true;
        Report.elapsedMilliseconds = ElapsedMilliseconds(Start);
        return Report;
    };
    // Records the failure in the report and, when WriteFile, in the manifest on disk.
    const auto Failed = [&](const std::string& Text, bool WriteFile) {
        MarkFailed(Report, Text);
        if (WriteFile)
            WriteManifest(Report.manifest, nullptr);
        Report.elapsedMilliseconds = ElapsedMilliseconds(Start);
        return Report;
    };

    AssetLODManifest Existing;
    if (!Regenerate && IsAssetLODCacheReady(Report.assetPath, &Existing))
        return CacheHit(std::move(Existing));

    Report.manifest = BuildManifest(Report.assetPath, Report.cacheKey);
    const fs::path Root = AssetLODCacheRoot();
    std::error_code Code;
    fs::create_directories(Root, Code);
    if (Code)
        return Failed(ErrorText("could not create LOD cache root", Code), true);
    const fs::path CacheDirectory = Root / Report.cacheKey;
    fs::create_directory(CacheDirectory, Code);
    if (Code)
        return Failed(ErrorText("could not create per-asset LOD cache directory", Code), true);

    CacheLock Lock(CacheDirectory / kCacheLockName);
    if (!Lock.IsLocked()) {
        // The holder may have just finished. Its manifest, finished or coming, is left alone.
        if (IsAssetLODCacheReady(Report.assetPath, &Existing))
            return CacheHit(std::move(Existing));
        return Failed("LOD cache is locked by another generator", false);
    }

    std::string Error;
    const AssetLODMesh Mesh = LoadCpuMesh(Report.assetPath, Error);
    if (!Error.empty())
        return Failed(Error, true);
    std::vector<AssetLODLevelData> Levels;
    if (!GenerateAssetLODLevels(Mesh, DefaultAssetLODProfile(), Levels, &Error, ForEach))
        return Failed(Error.empty() ? "LOD generation failed" : Error, true);
    for (const AssetLODLevelData& Level : Levels) {
        if (Level.level < 0 || Level.level >= static_cast<int>(Report.manifest.levels.size()))
            continue;
        AssetLODManifestLevel& Entry = Report.manifest.levels[static_cast<std::size_t>(Level.level)];
        Entry.triangles = Level.triangles;
        Entry.vertices = Level.vertices;
        Entry.status = "ready";
    }

    if (!WriteDataFile(Report.manifest, Levels, Error) || !WriteManifest(Report.manifest, &Error))
        return Failed(Error, true);
    Report.success = true;
    Report.elapsedMilliseconds = ElapsedMilliseconds(Start);
    return Report;
}

} // namespace tarvik::asset_library
