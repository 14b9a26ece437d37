/*
 * Unpacks the payload files of a map archive into a cache folder whose name is derived from the
 * archive file. The main function opens that folder, then streams the entries in archive order:
 * each name is normalised and filtered, its target is opened step by step from the folder's
 * descriptor, and the data is copied in chunks under one byte budget for the whole call.
 * Descriptors and the libarchive handle sit in owner types, so early returns release them. The
 * first failed write or read of entry data ends the run.
 */
#include "spring/springmap_archive.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/app_paths.h"
#include "services/cache_key.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kArchiveBlockBytes = 10240;
constexpr std::size_t kArchiveChunkBytes = 32768;

// Case matters for the map files (a mixed-case extension is not one); mapinfo.lua is found in
// any case because games ship it both ways.
bool IsMapPayload(const fs::path& Path)
{
    static constexpr const char* kPayloadExtensions[] = {".smf", ".SMF", ".smt", ".SMT", ".smd", ".SMD"};
    const std::string Extension = Path.extension().string();
    for (const char* Wanted : kPayloadExtensions)
        if (Extension == Wanted)
            return true;
    // Only the file name counts, so mapinfo.lua matches in any folder. Lowercasing by hand covers
    // ASCII only and does not depend on the locale.
    std::string Name = Path.filename().string();
    for (char& C : Name)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Name == "mapinfo.lua";
}

bool IsSmfPath(const fs::path& Path)
{
    const std::string Extension = Path.extension().string();
    return Extension == ".smf" || Extension == ".SMF";
}

// The entry's path inside the key folder, or empty when it must not be written: no name, a
// root, a ".." left after normalising, or nothing but folders.
fs::path SafeEntryPath(const char* Name)
{
    if (Name == nullptr || *Name == '\0')
        return {};
    const fs::path Stored(Name);
    if (Stored.has_root_directory() || Stored.has_root_name())
        return {};
    // Works on the text alone, without touching the disk: "maps/./a.smf" becomes "maps/a.smf",
    // "a/../b.smf" becomes "b.smf", while "maps/../../x.smf" becomes "../x.smf" and is refused.
    // "maps/" has an empty file name and is refused too.
    const fs::path Normal = Stored.lexically_normal();
    if (Normal.empty() || Normal.begin()->string() == ".." || Normal.filename().empty() || Normal == ".")
        return {};
    for (const fs::path& Part : Normal)
        if (Part == "..")
            return {};
    return Normal;
}

// Only regular files: links could point anywhere, devices and FIFOs are no map data.
bool IsPlainFileEntry(archive_entry* Entry)
{
    // The link fields are tested as well because a hard-link entry can carry the regular-file
    // type.
    return archive_entry_filetype(Entry) == AE_IFREG && archive_entry_hardlink(Entry) == nullptr &&
           archive_entry_symlink(Entry) == nullptr;
}

// Sole owner of one descriptor, with -1 for none. It cannot be copied, since two owners would
// close the same number twice. Get() only lends it; after Release() the caller must close it.
class ArchivePayloadFd
{
public:
    explicit ArchivePayloadFd(int Fd = -1) : Fd(Fd) {}
    ~ArchivePayloadFd() { Reset(); }
    ArchivePayloadFd(const ArchivePayloadFd&) = delete;
    ArchivePayloadFd& operator=(const ArchivePayloadFd&) = delete;
    int Get() const { return Fd; }
    void Reset(int New = -1)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = New;
    }
    int Release()
    {
        const int Old = Fd;
        Fd = -1;
        return Old;
    }

private:
    int Fd = -1;
};

// Opens the folder Name below Parent, creating it, refusing a link or anything not a folder.
int OpenRealSubfolder(int Parent, const std::string& Name)
{
    // EEXIST is no failure here, but the name may then belong to anything; the flags of the openat
    // below make it fail unless it is a real folder.
    if (::mkdirat(Parent, Name.c_str(), 0755) != 0 && errno != EEXIST)
        return -1;
    return ::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The target's file, created or truncated, opened without following a link at any step below
// the key folder. -1 on any refusal.
int OpenPayloadTarget(int KeyFolder, const fs::path& Relative)
{
    // Works on a duplicate because each Reset in the walk closes the folder before it, and
    // KeyFolder must stay open for the caller's next entry.
    ArchivePayloadFd Folder(::dup(KeyFolder));
    if (Folder.Get() < 0)
        return -1;
    const fs::path Parent = Relative.parent_path();
    for (const fs::path& Part : Parent) {
        const int Next = OpenRealSubfolder(Folder.Get(), Part.string());
        if (Next < 0)
            return -1;
        Folder.Reset(Next);
    }
    // Non-blocking, so a FIFO planted under the name cannot hold the open; refused below.
    ArchivePayloadFd File(::openat(Folder.Get(), Relative.filename().c_str(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
    struct stat Info = {};
    if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return -1;
    // Truncating waits until fstat has confirmed a regular file, which is why the open has no
    // O_TRUNC. F_SETFL with 0 then takes O_NONBLOCK off again for the writes.
    if (::ftruncate(File.Get(), 0) != 0 || ::fcntl(File.Get(), F_SETFL, 0) != 0)
        return -1;
    return File.Release();
}

bool WriteArchivePayloadBytes(int Fd, const char* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t Done = ::write(Fd, Data, Size);
        if (Done < 0 && errno == EINTR)
            continue;
        // A write may take only part of the data, so the loop goes on with the rest; a result of 0
        // counts as failure, or it could spin forever.
        if (Done <= 0)
            return false;
        Data += Done;
        Size -= static_cast<std::size_t>(Done);
    }
    return true;
}

// Frees the reader on every return path, which also closes the archive file.
struct ArchiveReadCloser
{
    archive* Handle = nullptr;
    ~ArchiveReadCloser()
    {
        if (Handle != nullptr)
            archive_read_free(Handle);
    }
};

} // namespace

std::string SpringMapArchiveCacheKey(const std::string& ArchivePath)
{
    struct stat Info = {};
    if (::stat(ArchivePath.c_str(), &Info) != 0)
        return {};
    // The path goes in as given, so two spellings of it get two folders, and a changed size or
    // time gets a new one.
    const std::string Stamp =
        ArchivePath + ":" + std::to_string(static_cast<long long>(Info.st_size)) + ":" +
        std::to_string(tarvik::cache_key::CacheKeyFileTime(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec));
    return std::to_string(tarvik::cache_key::CacheKeyHash(Stamp.data(), Stamp.size()));
}

bool ExtractSpringMapArchiveInto(const std::string& ArchivePath, const std::string& CacheDir,
                                 std::uint64_t MaxBytes, std::string& OutSMFPath, std::string& OutError)
{
    OutSMFPath.clear();
    OutError.clear();
    struct stat Info = {};
    if (::stat(ArchivePath.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        OutError = "Map archive does not exist: " + ArchivePath;
        return false;
    }
    const std::string Key = SpringMapArchiveCacheKey(ArchivePath);
    const fs::path Folder = fs::path(CacheDir) / Key;
    std::error_code Ignored;
    fs::create_directories(Folder, Ignored); // a failure shows as the first write's failure
    // The cache folder may be a link the user made; below the key folder nothing may be.
    ArchivePayloadFd CacheFd(::open(CacheDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ArchivePayloadFd KeyFd(CacheFd.Get() < 0 ? -1
                                     : ::openat(CacheFd.Get(), Key.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    ArchiveReadCloser Reader{archive_read_new()};
    if (Reader.Handle == nullptr) {
        OutError = "Cannot allocate archive reader";
        return false;
    }
    archive_read_support_filter_all(Reader.Handle);
    archive_read_support_format_all(Reader.Handle);
    if (archive_read_open_filename(Reader.Handle, ArchivePath.c_str(), kArchiveBlockBytes) != ARCHIVE_OK) {
        const char* Text = archive_error_string(Reader.Handle);
        OutError = Text != nullptr ? Text : "";
        return false;
    }

    std::vector<char> Chunk(kArchiveChunkBytes);
    std::uint64_t Written = 0;
    archive_entry* Entry = nullptr;
    while (archive_read_next_header(Reader.Handle, &Entry) == ARCHIVE_OK) {
        const char* Name = archive_entry_pathname(Entry);
        const fs::path Relative = SafeEntryPath(Name);
        if (Relative.empty() || !IsPlainFileEntry(Entry) || !IsMapPayload(Relative)) {
            archive_read_data_skip(Reader.Handle);
            continue;
        }
        const fs::path Target = Folder / Relative;
        // A key folder that could not be opened is reported here, at the first payload entry, as a
        // write failure. Target only serves messages and OutSMFPath; the open goes through
        // descriptors.
        ArchivePayloadFd Out(KeyFd.Get() < 0 ? -1 : OpenPayloadTarget(KeyFd.Get(), Relative));
        if (Out.Get() < 0) {
            OutError = "Cannot write archive cache file: " + Target.string();
            return false;
        }
        bool Ok = true;
        for (;;) {
            const la_ssize_t Got = archive_read_data(Reader.Handle, Chunk.data(), Chunk.size());
            if (Got == 0)
                break;
            // Written never exceeds MaxBytes, so the subtraction cannot wrap, whereas adding Got
            // first could. With MaxBytes 100 and Written 90, a chunk of 20 is refused before any
            // of it is written.
            if (Got < 0 || static_cast<std::uint64_t>(Got) > MaxBytes - Written ||
                !WriteArchivePayloadBytes(Out.Get(), Chunk.data(), static_cast<std::size_t>(Got))) {
                Ok = false;
                break;
            }
            Written += static_cast<std::uint64_t>(Got);
        }
        // Closed by hand because close can report a late write error. Release() keeps the
        // destructor from closing again; when Ok is false it is not reached and the destructor
        // closes.
        if (!Ok || ::close(Out.Release()) != 0) {
            OutError = "Cannot extract map payload: " + std::string(Name);
            return false;
        }
        if (IsSmfPath(Relative))
            OutSMFPath = Target.string();
    }
    if (OutSMFPath.empty()) {
        OutError = "Archive contains no Spring .smf map";
        return false;
    }
    return true;
}

bool ExtractSpringMapArchive(const std::string& ArchivePath, std::string& OutSMFPath, std::string& OutError)
{
    return ExtractSpringMapArchiveInto(ArchivePath, AppPaths::SpringMapArchiveCacheDir(), kSpringMapArchiveMaxBytes,
                                       OutSMFPath, OutError);
}
