#pragma once
// The bridge to the engine's content library, unitsync (libunitsync.so): found beside the
// configured or scanned engines, opened at run time (never linked), and asked for a game's
// side names, a side's picture and a map's checksum. One process-wide reader; every call into
// the library happens under its mutex.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

class UnitsyncSidePictureReader
{
public:
    UnitsyncSidePictureReader() = default;
    ~UnitsyncSidePictureReader();
    UnitsyncSidePictureReader(const UnitsyncSidePictureReader&) = delete;
    UnitsyncSidePictureReader& operator=(const UnitsyncSidePictureReader&) = delete;

    // True when the library the search finds now is initialised; cheap when it already is.
    bool Load(const springlobby::Settings& Settings, const springlobby::LocalContentDatabase& Content);
    // The game's side names as the library reports them; empty when unavailable.
    std::vector<std::string> GetSides(const springlobby::LocalGame& Game);
    // The side's picture from the game's archives, decoded to RGBA8.
    bool LoadSidePicture(const springlobby::LocalGame& Game, const std::string& Side, std::vector<std::uint8_t>& Pixels,
                         int& Width, int& Height);
    // True when mounting the map's archive makes the library report Checksum (never 0) for
    // one of the map's names.
    bool MapChecksumMatches(const springlobby::LocalMap& Map, const std::string& WantedName, std::uint32_t Checksum);
    // Each map's checksum as the library reports it for the map's archive, in decimal; a map
    // it reports none for keeps its own. Nothing changes while the library is not ready.
    void FillMapChecksums(std::vector<springlobby::LocalMap>& Maps);
    // The last failure's text; a success does not clear it.
    const std::string& Error() const { return LastError; }

private:
    using InitFunc = int (*)(bool, int);
    using VoidFunc = void (*)();
    using AddArchiveFunc = void (*)(const char*);
    using CountFunc = int (*)();
    using NameFunc = const char* (*)(int);
    using OpenFileFunc = int (*)(const char*);
    using CloseFileFunc = void (*)(int);
    using ReadFileFunc = int (*)(int, unsigned char*, int);
    using FileSizeFunc = int (*)(int);
    using InitDirListFunc = int (*)(const char*, const char*, const char*);
    using FindFilesFunc = int (*)(int, char*, int);
    using ErrorFunc = const char* (*)();
    using MapChecksumFromNameFunc = int (*)(const char*);

    // Each of these expects Mutex to be held.
    bool ResolveSymbols();
    void PreloadDependencies();
    void ResetVfs();
    bool MapGameArchives(const springlobby::LocalGame& Game);
    std::vector<std::string> BuildSidePicturePaths(const std::string& Side) const;
    std::vector<std::string> FindSidePictureMatches(const std::string& Side);
    bool ReadVfsFile(const std::string& Path, std::vector<unsigned char>& Bytes);
    std::string ReadUnitsyncError();
    // Offers Found every checksum (never 0) the library reports for the map, archive by
    // archive and name by name, until Found takes one; leaves the file system empty.
    bool FindMapChecksum(const springlobby::LocalMap& Map, const std::string& WantedName,
                         const std::function<bool(std::uint32_t)>& Found);
    template <typename Fn> Fn Symbol(const char* Name) const;

    std::mutex Mutex;
    void* Handle = nullptr;
    std::vector<void*> DependencyHandles;
    bool Initialized = false;
    std::filesystem::path LibraryPath;
    std::string LastError;

    InitFunc InitFn = nullptr;
    VoidFunc UnInitFn = nullptr;
    VoidFunc RemoveAllArchivesFn = nullptr;
    AddArchiveFunc AddAllArchivesFn = nullptr;
    CountFunc GetSideCountFn = nullptr;
    NameFunc GetSideNameFn = nullptr;
    OpenFileFunc OpenFileVFSFn = nullptr;
    CloseFileFunc CloseFileVFSFn = nullptr;
    ReadFileFunc ReadFileVFSFn = nullptr;
    FileSizeFunc FileSizeVFSFn = nullptr;
    InitDirListFunc InitDirListVFSFn = nullptr;
    FindFilesFunc FindFilesVFSFn = nullptr;
    ErrorFunc GetNextErrorFn = nullptr;
    MapChecksumFromNameFunc GetMapChecksumFromNameFn = nullptr;
};

// The one reader of the process, created on first use.
UnitsyncSidePictureReader* UnitsyncReader();

// Side pictures and archive entries are read whole only up to this size.
inline constexpr std::size_t kUnitsyncMaxPictureBytes = 8u * 1024u * 1024u;

// The library file to load: libunitsync.so beside, or anywhere under, the engine folders the
// settings and the scan name, then the data folder's engine folders; empty when none. The
// walk is cached per set of inputs while the file found stays a regular file.
std::filesystem::path FindUnitsyncLibraryPath(const springlobby::Settings& Settings,
                                              const springlobby::LocalContentDatabase& Content);
// The same search without the cache; Searched (when set) gets each folder walked, in order.
std::filesystem::path SearchUnitsyncLibrary(const springlobby::Settings& Settings,
                                            const springlobby::LocalContentDatabase& Content,
                                            std::vector<std::filesystem::path>* Searched);
// The folders FindUnitsyncLibraryPath tries, in order, before duplicates are dropped.
std::vector<std::filesystem::path> UnitsyncLibraryCandidates(const springlobby::Settings& Settings,
                                                             const springlobby::LocalContentDatabase& Content);

// Under Windows rules: the SpringData line of springsettings.cfg beside the library names the
// data folder and the library's folder, as a program under Wine sees them.
void EnsureUnitsyncSpringDataConfig(const springlobby::Settings& Settings, const std::filesystem::path& LibraryPath);
// The settings text with every SpringData line (key compared trimmed and lower-cased) set to
// Value, one appended when none; each line ends in a line feed.
std::string RewriteSpringDataLines(const std::string& Text, const std::string& Value);
// The path as a Windows program under Wine sees it: a drive of the prefix, else Z:.
std::string ToWindowsVisiblePath(const std::filesystem::path& Path);

// How well an archive or VFS path names the faction's picture: 100, 90, 80, 60 or 0.
int ScoreFactionArchiveEntry(const std::string& EntryPath, const std::string& Faction);
// The map's normalised path, "|checksum=" and its checksum: a cache identity.
std::string LocalMapIdentity(const springlobby::LocalMap& Map);
