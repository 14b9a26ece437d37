// The unitsync bridge: the library search, loading and the calls the lobby makes.
//
// [SECTION] Text helpers
// [SECTION] Library search (UnitsyncLibraryCandidates, FindUnitsyncLibraryPath)
// [SECTION] springsettings.cfg and Wine paths
// [SECTION] Reader life cycle (Load, ResolveSymbols, PreloadDependencies)
// [SECTION] Reads (GetSides, LoadSidePicture, MapChecksumMatches)
// [SECTION] Scores and identities
#include "spring/springlobby_unitsync.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "gfx/image_decode.h"
#include "services/json_file_utils.h"
#include "spring/battle_rejoin.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] Text helpers

std::string UnitsyncLower(std::string Text)
{
    // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
    // unchanged.
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string UnitsyncTrim(const std::string& Text)
{
    const char* Space = " \t\r\n\f\v";
    const std::size_t First = Text.find_first_not_of(Space);
    // Text of blanks alone ends here, since npos is no valid start for substr. "  a b " gives "a
    // b".
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(Space) - First + 1);
}

// Keeps the order of first insertion, which matters because the callers try the names from front
// to back. Empty values are dropped, so callers can add optional fields without testing them.
void UnitsyncAddUnique(std::vector<std::string>& List, const std::string& Value)
{
    if (Value.empty())
        return;
    for (const std::string& Existing : List)
        if (Existing == Value)
            return;
    List.push_back(Value);
}

bool UnitsyncIsRegularFile(const fs::path& Path)
{
    std::error_code Ec;
    return fs::is_regular_file(Path, Ec);
}

bool UnitsyncIsLibraryName(const std::string& Name)
{
    // The prefix includes the last dot: libunitsync.so.1 is accepted and libunitsync.so1 is not.
    return Name == "libunitsync.so" || Name.rfind("libunitsync.so.", 0) == 0;
}

// The order is the priority within each lookup: BuildSidePicturePaths and FindSidePictureMatches
// both walk the folders from the front.
const char* const kUnitsyncPictureDirs[8] = {"sidepics",     "sidedata",     "LuaUI/Images",          "LuaUI/Images/factions",
                                             "LuaUI/Icons",  "luaui/images", "luaui/images/factions", "luaui/icons"};
// Keep in step with the patterns in FindSidePictureMatches and the extensions that
// ScoreFactionArchiveEntry accepts.
const char* const kUnitsyncPictureExts[4] = {".png", ".jpg", ".jpeg", ".bmp"};

// [SECTION] Library search

void UnitsyncAddEngineDirs(std::vector<fs::path>& Out, const fs::path& Executable)
{
    if (Executable.empty())
        return;
    // For /opt/spring/bin/spring this adds /opt/spring/bin, /opt/spring/bin/lib, /opt/spring and
    // /opt/spring/lib, in that order.
    const fs::path P = Executable.parent_path();
    const fs::path Q = P.parent_path();
    Out.push_back(P);
    Out.push_back(P / "lib");
    Out.push_back(Q);
    Out.push_back(Q / "lib");
}

// The first libunitsync.so in C, else anywhere below it; empty when none.
fs::path UnitsyncSearchCandidate(const fs::path& C)
{
    // The cheap test comes before the walk and takes the plain name only; the walk below also
    // takes versioned names.
    const fs::path Direct = C / "libunitsync.so";
    if (UnitsyncIsRegularFile(Direct))
        return Direct;
    std::error_code Ec;
    if (!fs::is_directory(C, Ec))
        return {};
    // Links to folders are not followed, so the walk cannot run in circles. An error ends it
    // through Ec instead of throwing, and the candidate then gives no library.
    fs::recursive_directory_iterator It(C, fs::directory_options::none, Ec);
    const fs::recursive_directory_iterator End;
    while (!Ec && It != End) {
        const fs::path Entry = It->path();
        if (UnitsyncIsLibraryName(Entry.filename().string()) && UnitsyncIsRegularFile(Entry))
            return Entry;
        It.increment(Ec);
    }
    return {};
}

// The walk under a big candidate (the Debian engine's /usr) costs far more than the lookup;
// the result is kept per set of inputs and checked to still be a regular file.
struct UnitsyncSearchCache
{
    std::mutex Mutex;
    // Key and Found change together under Mutex. An empty Found is stored too but does not count
    // as a hit, so a failed search is repeated at the next call.
    std::string Key;
    fs::path Found;
};

UnitsyncSearchCache& UnitsyncSearchMemo()
{
    static UnitsyncSearchCache Cache;
    return Cache;
}

std::string UnitsyncSearchKey(const std::vector<fs::path>& Candidates)
{
    std::string Key;
    for (const fs::path& C : Candidates) {
        Key += C.string();
        // A path cannot contain a zero byte, so the lists {a, bc} and {ab, c} get different keys.
        Key.push_back('\0');
    }
    return Key;
}

// [SECTION] springsettings.cfg and Wine paths

std::string UnitsyncSlashesToBackslashes(std::string Text)
{
    for (char& C : Text)
        if (C == '/')
            C = '\\';
    return Text;
}

std::string UnitsyncEnv(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value ? std::string(Value) : std::string();
}

} // namespace

std::vector<fs::path> UnitsyncLibraryCandidates(const springlobby::Settings& Settings,
                                                const springlobby::LocalContentDatabase& Content)
{
    // The order is the search priority: configured engine, scanned engines, data folder, scanned
    // folders. Repeats and empty entries are possible here, and SearchUnitsyncLibrary skips them.
    std::vector<fs::path> Out;
    if (!Settings.EngineExecutable.empty())
        UnitsyncAddEngineDirs(Out, fs::path(Settings.EngineExecutable));
    for (const springlobby::LocalEngine& Engine : Content.Engines)
        UnitsyncAddEngineDirs(Out, Engine.path);
    const fs::path Data = springlobby::DefaultSpringDataDir();
    Out.push_back(Data / "engine");
    Out.push_back(Data / "engines");
    for (const fs::path& S : Content.ScannedPaths) {
        Out.push_back(S / "engine");
        Out.push_back(S / "engines");
        Out.push_back(S / "engine" / "linux64");
    }
    return Out;
}

fs::path SearchUnitsyncLibrary(const springlobby::Settings& Settings, const springlobby::LocalContentDatabase& Content,
                               std::vector<fs::path>* Searched)
{
    std::vector<fs::path> Tried;
    for (const fs::path& C : UnitsyncLibraryCandidates(Settings, Content)) {
        if (C.empty())
            continue;
        std::error_code Ec;
        // Candidates are compared in canonical form, so a folder reached both through a link and
        // by its real name is walked once. Where that form cannot be made, the path itself serves.
        fs::path Identity = fs::weakly_canonical(C, Ec);
        if (Ec)
            Identity = C;
        if (std::find(Tried.begin(), Tried.end(), Identity) != Tried.end())
            continue;
        Tried.push_back(Identity);
        // Records the path as given, not its canonical form, and only for candidates really
        // searched, the successful one included.
        if (Searched)
            Searched->push_back(C);
        fs::path Found = UnitsyncSearchCandidate(C);
        if (!Found.empty())
            return Found;
    }
    return {};
}

fs::path FindUnitsyncLibraryPath(const springlobby::Settings& Settings, const springlobby::LocalContentDatabase& Content)
{
    const std::string Key = UnitsyncSearchKey(UnitsyncLibraryCandidates(Settings, Content));
    UnitsyncSearchCache& Memo = UnitsyncSearchMemo();
    {
        std::lock_guard<std::mutex> Lock(Memo.Mutex);
        if (Memo.Key == Key && !Memo.Found.empty() && UnitsyncIsRegularFile(Memo.Found))
            return Memo.Found;
    }
    // The search runs without the lock, so a long walk does not block other callers. Two callers
    // may both walk; the one that finishes last sets the memo.
    const fs::path Found = SearchUnitsyncLibrary(Settings, Content, nullptr);
    std::lock_guard<std::mutex> Lock(Memo.Mutex);
    Memo.Key = Key;
    Memo.Found = Found;
    return Found;
}

// Gives the path as a Wine program sees it. With the prefix /home/player/.wine, the path
// /home/player/.wine/drive_c/games/spring becomes C:\games\spring, and /opt/spring becomes
// Z:\opt\spring.
std::string ToWindowsVisiblePath(const fs::path& Path)
{
    const std::string Text = Path.string();
    if (Text.size() >= 2 && std::isalpha(static_cast<unsigned char>(Text[0])) && Text[1] == ':')
        return UnitsyncSlashesToBackslashes(Text);

    std::string Prefix = UnitsyncEnv("WINEPREFIX");
    if (Prefix.empty()) {
        const std::string Home = UnitsyncEnv("HOME");
        Prefix = Home.empty() ? std::string(".wine") : (fs::path(Home) / ".wine").string();
    }

    std::error_code Ec;
    // The weak form also works for a path that does not exist yet. The absolute path and then the
    // path as given are the fallbacks.
    fs::path Full = fs::weakly_canonical(Path, Ec);
    if (Ec) {
        Full = fs::absolute(Path, Ec);
        if (Ec)
            Full = Path;
    }
    const std::string FullText = Full.string();
    for (char Letter = 'c'; Letter <= 'z'; ++Letter) {
        const std::string Drive = Prefix + "/drive_" + Letter;
        if (FullText != Drive && FullText.rfind(Drive + "/", 0) != 0)
            continue;
        std::string Rest = FullText.substr(Drive.size());
        // When no character other than a slash is left, the search gives npos; the min turns that
        // into erasing whatever remains.
        Rest.erase(0, std::min(Rest.find_first_not_of('/'), Rest.size()));
        return std::string(1, static_cast<char>(Letter - 'a' + 'A')) + ":\\" + UnitsyncSlashesToBackslashes(Rest);
    }
    // Wine maps Z: to the root folder by default, so the whole path follows it.
    return "Z:" + UnitsyncSlashesToBackslashes(FullText);
}

std::string RewriteSpringDataLines(const std::string& Text, const std::string& Value)
{
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    // A final newline does not produce an extra empty line. A text that is already right therefore
    // comes out unchanged, which the New == Old test in EnsureUnitsyncSpringDataConfig depends on.
    while (Start < Text.size()) {
        const std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    bool Matched = false;
    for (std::string& Line : Lines) {
        const std::size_t Eq = Line.find('=');
        // Case and surrounding blanks do not matter: " springdata = x" is replaced by a line with
        // the exact spelling. Each matching line is rewritten, so repeated entries cannot
        // disagree, and the others keep their text.
        const std::string Key = UnitsyncLower(UnitsyncTrim(Eq == std::string::npos ? Line : Line.substr(0, Eq)));
        if (Key == "springdata") {
            Line = "SpringData=" + Value;
            Matched = true;
        }
    }
    // Reached with an empty text too, which then becomes this one line.
    if (!Matched)
        Lines.push_back("SpringData=" + Value);
    std::string Out;
    for (const std::string& Line : Lines)
        Out += Line + "\n";
    return Out;
}

void EnsureUnitsyncSpringDataConfig(const springlobby::Settings& Settings, const fs::path& LibraryPath)
{
    if (!springlobby::ForceWindowsRules() || LibraryPath.empty())
        return;
    const fs::path Dir = LibraryPath.parent_path();
    // The value names two folders with a semicolon between them. For the content path /data and a
    // library in /opt/spring, outside the Wine prefix, it is Z:\data;Z:\opt\spring.
    const fs::path Data =
        Settings.ContentPaths.empty() ? springlobby::DefaultSpringDataDir() : fs::path(Settings.ContentPaths.front());
    const std::string Value = ToWindowsVisiblePath(Data) + ";" + ToWindowsVisiblePath(Dir);
    const fs::path File = Dir / "springsettings.cfg";

    // Stays empty when there is no file yet, so New then holds just the SpringData line.
    std::string Old;
    {
        std::ifstream In(File, std::ios::binary);
        if (In) {
            std::ostringstream Buffer;
            Buffer << In.rdbuf();
            Old = Buffer.str();
        }
    }
    const std::string New = RewriteSpringDataLines(Old, Value);
    // The engine's own settings live in the same file: replace it whole or not at all, and
    // leave it alone when the line is already right.
    if (New == Old)
        return;
    tarvik_io::WriteFileAtomically(File.string(), New.data(), New.size());
}

// [SECTION] Reader life cycle

UnitsyncSidePictureReader* UnitsyncReader()
{
    // One reader serves the process. Its Mutex puts the public calls in sequence, because the
    // archives one call maps decide what another would read.
    static UnitsyncSidePictureReader Reader;
    return &Reader;
}

UnitsyncSidePictureReader::~UnitsyncSidePictureReader()
{
    // UnInit must run while the library is still mapped. The dependencies are closed last, since
    // the library may need their symbols while it unloads.
    if (UnInitFn && Initialized)
        UnInitFn();
    if (Handle)
        dlclose(Handle);
    for (void* Dep : DependencyHandles)
        if (Dep)
            dlclose(Dep);
}

template <typename Fn> Fn UnitsyncSidePictureReader::Symbol(const char* Name) const
{
    // dlsym gives null for a name the library lacks, so a result must be tested before it is
    // called.
    return reinterpret_cast<Fn>(dlsym(Handle, Name));
}

bool UnitsyncSidePictureReader::ResolveSymbols()
{
    InitFn = Symbol<InitFunc>("Init");
    UnInitFn = Symbol<VoidFunc>("UnInit");
    RemoveAllArchivesFn = Symbol<VoidFunc>("RemoveAllArchives");
    AddAllArchivesFn = Symbol<AddArchiveFunc>("AddAllArchives");
    GetSideCountFn = Symbol<CountFunc>("GetSideCount");
    GetSideNameFn = Symbol<NameFunc>("GetSideName");
    OpenFileVFSFn = Symbol<OpenFileFunc>("OpenFileVFS");
    CloseFileVFSFn = Symbol<CloseFileFunc>("CloseFileVFS");
    ReadFileVFSFn = Symbol<ReadFileFunc>("ReadFileVFS");
    FileSizeVFSFn = Symbol<FileSizeFunc>("FileSizeVFS");
    InitDirListVFSFn = Symbol<InitDirListFunc>("InitDirListVFS");
    FindFilesVFSFn = Symbol<FindFilesFunc>("FindFilesVFS");
    GetNextErrorFn = Symbol<ErrorFunc>("GetNextError");
    GetMapChecksumFromNameFn = Symbol<MapChecksumFromNameFunc>("GetMapChecksumFromName");
    // The five functions not listed are optional: RemoveAllArchives, InitDirListVFS, FindFilesVFS,
    // GetNextError and GetMapChecksumFromName. Their users test the pointer first.
    return InitFn && UnInitFn && AddAllArchivesFn && GetSideCountFn && GetSideNameFn && OpenFileVFSFn
           && CloseFileVFSFn && ReadFileVFSFn && FileSizeVFSFn;
}

void UnitsyncSidePictureReader::PreloadDependencies()
{
    // The handles outlive a change of library, so a later Load does not open them again.
    if (!DependencyHandles.empty())
        return;
    // unitsync's archive code needs LZMA's symbols global before it is opened.
    void* Lzma = dlopen("liblzma.so.5", RTLD_NOW | RTLD_GLOBAL);
    if (!Lzma)
        Lzma = dlopen("liblzma.so", RTLD_NOW | RTLD_GLOBAL);
    // Finding neither is no error at this point. If the library really needs the symbols, RTLD_NOW
    // makes its own dlopen in Load fail with a text.
    if (Lzma)
        DependencyHandles.push_back(Lzma);
}

bool UnitsyncSidePictureReader::Load(const springlobby::Settings& Settings,
                                     const springlobby::LocalContentDatabase& Content)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const fs::path Found = FindUnitsyncLibraryPath(Settings, Content);
    // A failed search leaves a library that is already loaded as it is.
    if (Found.empty()) {
        LastError = "libunitsync.so not found";
        return false;
    }
    // An initialised library at the same path is kept, and neither its configuration nor Init is
    // touched again. One whose last attempt failed is closed and opened anew, so each Load is a
    // fresh try.
    if (Handle && Found == LibraryPath) {
        if (Initialized)
            return true;
        dlclose(Handle);
        Handle = nullptr;
    } else {
        // The old library must release its state before its code is unmapped.
        if (UnInitFn && Initialized)
            UnInitFn();
        Initialized = false;
        if (Handle) {
            dlclose(Handle);
            Handle = nullptr;
        }
    }

    LibraryPath = Found;
    // The order matters: the SpringData line has to be on disk before Init runs, and the LZMA
    // symbols have to be global before dlopen resolves the library.
    EnsureUnitsyncSpringDataConfig(Settings, LibraryPath);
    PreloadDependencies();
    // Clears an older error, so the text read after a failed dlopen belongs to this call.
    dlerror();
    Handle = dlopen(LibraryPath.c_str(), RTLD_NOW);
    if (!Handle) {
        const char* Text = dlerror();
        LastError = Text ? Text : "dlopen failed";
        return false;
    }
    // On failure the handle stays open with Initialized false. The reads then refuse to work, and
    // the next Load or the destructor closes the handle.
    if (!ResolveSymbols()) {
        LastError = "libunitsync.so missing required symbols";
        return false;
    }
    // The engine's Init changes the process's working folder to its write folder; the lobby
    // resolves relative paths (the working folder's assets among them) against the old one.
    const int WorkingFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int Status = InitFn(false, 0);
    // Going back by descriptor works even if the folder was renamed meanwhile. When it could not
    // be opened, no return is tried.
    if (WorkingFolder >= 0) {
        if (::fchdir(WorkingFolder) != 0)
            LastError = "unitsync Init left the working folder";
        ::close(WorkingFolder);
    }
    // For this function nonzero is success and zero is failure.
    if (Status != 0) {
        Initialized = true;
        return true;
    }
    LastError = ReadUnitsyncError();
    if (LastError.empty())
        LastError = "unitsync Init failed";
    return false;
}

std::string UnitsyncSidePictureReader::ReadUnitsyncError()
{
    // Pending texts "a" and "b" come back as "a; b". Reading uses them up, so a second call
    // straight afterwards gives an empty string.
    std::string Joined;
    if (!GetNextErrorFn)
        return Joined;
    // The library hands out each pending text once, then null.
    while (const char* Text = GetNextErrorFn()) {
        if (!Joined.empty())
            Joined += "; ";
        Joined += Text;
    }
    return Joined;
}

// Clears the archives of an earlier game or map so that they cannot answer for the next one. Does
// nothing when the library lacks the function.
void UnitsyncSidePictureReader::ResetVfs()
{
    if (RemoveAllArchivesFn)
        RemoveAllArchivesFn();
}

// The caller must hold Mutex. Each name is tried alone on an empty file system, and a side count
// above zero is the proof that the archive was found; a game without sides therefore counts as not
// mapped. On success the archives stay mapped for the caller's reads.
bool UnitsyncSidePictureReader::MapGameArchives(const springlobby::LocalGame& Game)
{
    std::vector<std::string> Names;
    UnitsyncAddUnique(Names, Game.archiveName);
    UnitsyncAddUnique(Names, Game.name);
    UnitsyncAddUnique(Names, Game.path.filename().string());
    UnitsyncAddUnique(Names, Game.path.string());
    ResetVfs();
    for (const std::string& Name : Names) {
        AddAllArchivesFn(Name.c_str());
        if (GetSideCountFn() > 0)
            return true;
        ResetVfs();
    }
    LastError = "unitsync could not map game archive for " + Game.name;
    return false;
}

// [SECTION] Reads

std::vector<std::string> UnitsyncSidePictureReader::GetSides(const springlobby::LocalGame& Game)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    std::vector<std::string> Sides;
    // Mapping comes last in this test because it calls the functions checked before it.
    if (!Initialized || !AddAllArchivesFn || !GetSideCountFn || !GetSideNameFn || !MapGameArchives(Game))
        return Sides;
    const int Count = GetSideCountFn();
    for (int i = 0; i < Count; ++i) {
        const char* Name = GetSideNameFn(i);
        // Unnamed sides are skipped, so a position in the result need not equal the library's side
        // index.
        if (Name && *Name)
            Sides.emplace_back(Name);
    }
    return Sides;
}

std::vector<std::string> UnitsyncSidePictureReader::BuildSidePicturePaths(const std::string& Side) const
{
    // For the side Arm the first paths are sidepics/Arm.png, sidepics/side_Arm.png and
    // sidepics/faction_Arm.png. Three forms give 8 * 3 * 4 * 3 = 288 paths. Forms may repeat, as
    // for a side already in lower case, which costs only a second try.
    std::vector<std::string> Forms;
    for (const std::string& Form : {Side, UnitsyncLower(Side), springlobby::NormalizeLobbyIdentity(Side)})
        if (!Form.empty())
            Forms.push_back(Form);
    std::vector<std::string> Paths;
    for (const char* Dir : kUnitsyncPictureDirs)
        for (const std::string& Form : Forms)
            for (const char* Ext : kUnitsyncPictureExts) {
                const std::string Base = std::string(Dir) + "/";
                Paths.push_back(Base + Form + Ext);
                Paths.push_back(Base + "side_" + Form + Ext);
                Paths.push_back(Base + "faction_" + Form + Ext);
            }
    return Paths;
}

std::vector<std::string> UnitsyncSidePictureReader::FindSidePictureMatches(const std::string& Side)
{
    std::vector<std::string> Found;
    // Without the listing functions LoadSidePicture still has the built names to try.
    if (!InitDirListVFSFn || !FindFilesVFSFn)
        return Found;
    static const char* const Patterns[4] = {"*.png", "*.jpg", "*.jpeg", "*.bmp"};
    for (const char* Dir : kUnitsyncPictureDirs)
        for (const char* Pattern : Patterns) {
            if (InitDirListVFSFn(Dir, Pattern, "M") < 0)
                continue;
            char Name[1024] = {};
            int Index = FindFilesVFSFn(0, Name, sizeof(Name));
            while (Index > 0 && Name[0] != '\0') {
                // The library may fill the whole buffer; never read past it.
                const std::string Path(Name, strnlen(Name, sizeof(Name)));
                // The score is only a filter here: an entry with 60 is kept like one with 100, and
                // the order stays that of the folders and patterns.
                if (ScoreFactionArchiveEntry(Path, Side) != 0)
                    Found.push_back(Path);
                // Cleared before each further call, so a call that writes no name ends the loop
                // instead of repeating the last one.
                Name[0] = '\0';
                Index = FindFilesVFSFn(Index, Name, sizeof(Name));
            }
        }
    return Found;
}

bool UnitsyncSidePictureReader::ReadVfsFile(const std::string& Path, std::vector<unsigned char>& Bytes)
{
    const int File = OpenFileVFSFn(Path.c_str());
    if (File <= 0)
        return false;
    const int Size = FileSizeVFSFn(File);
    // Refuses empty and oversized files before memory is reserved for them. The file is open by
    // now, so this exit has to close it too.
    if (Size < 1 || static_cast<std::size_t>(Size) > kUnitsyncMaxPictureBytes) {
        CloseFileVFSFn(File);
        return false;
    }
    Bytes.assign(static_cast<std::size_t>(Size), 0);
    int Done = 0;
    // The library may deliver a file in pieces: 1000 bytes as 600 and then 400 end with Done at
    // 1000. A read that stops early leaves Done below Size, and the result is false.
    while (Done < Size) {
        const int Got = ReadFileVFSFn(File, Bytes.data() + Done, Size - Done);
        if (Got <= 0)
            break;
        // The min keeps Done within Size even if the library reports more bytes than were asked
        // for.
        Done += std::min(Got, Size - Done);
    }
    CloseFileVFSFn(File);
    return Done == Size;
}

bool UnitsyncSidePictureReader::LoadSidePicture(const springlobby::LocalGame& Game, const std::string& Side,
                                                std::vector<std::uint8_t>& Pixels, int& Width, int& Height)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!Initialized || !AddAllArchivesFn || !OpenFileVFSFn || !ReadFileVFSFn || !FileSizeVFSFn || !CloseFileVFSFn)
        return false;
    if (!MapGameArchives(Game))
        return false;
    // Built names come before listed ones. The first file that can be read and decoded wins, so a
    // damaged picture only passes the turn to the next path.
    std::vector<std::string> Paths = BuildSidePicturePaths(Side);
    for (std::string& Listed : FindSidePictureMatches(Side))
        Paths.push_back(std::move(Listed));
    std::vector<unsigned char> Bytes;
    for (const std::string& Path : Paths) {
        if (!ReadVfsFile(Path, Bytes))
            continue;
        if (LoadImageRGBAFromMemory(Bytes.data(), Bytes.size(), Pixels, Width, Height, nullptr))
            return true;
    }
    // Collects what the failed tries left in the library's error queue; it may be empty.
    LastError = ReadUnitsyncError();
    return false;
}

bool UnitsyncSidePictureReader::FindMapChecksum(const springlobby::LocalMap& Map, const std::string& WantedName,
                                                const std::function<bool(std::uint32_t)>& Found)
{
    // The caller must hold Mutex and have tested the function pointers. Each archive is combined
    // with each map name, at most 3 * 6 = 18 lookups. A map "Delta" with archive name delta.sd7
    // and path /maps/delta.sd7 gives the names Delta, delta.sd7 and delta, then WantedName if it
    // is new.
    std::vector<std::string> MapNames;
    UnitsyncAddUnique(MapNames, Map.name);
    UnitsyncAddUnique(MapNames, Map.archiveName);
    UnitsyncAddUnique(MapNames, fs::path(Map.archiveName).stem().string());
    UnitsyncAddUnique(MapNames, Map.path.filename().string());
    UnitsyncAddUnique(MapNames, Map.path.stem().string());
    UnitsyncAddUnique(MapNames, WantedName);
    std::vector<std::string> Archives;
    UnitsyncAddUnique(Archives, Map.path.string());
    UnitsyncAddUnique(Archives, Map.archiveName);
    UnitsyncAddUnique(Archives, Map.name);
    for (const std::string& Archive : Archives) {
        ResetVfs();
        AddAllArchivesFn(Archive.c_str());
        for (const std::string& Name : MapNames) {
            const std::uint32_t Got = static_cast<std::uint32_t>(GetMapChecksumFromNameFn(Name.c_str()));
            // Zero means the library has no checksum for this name. Found decides whether the
            // search ends: when it returns false, the next name is tried.
            if (Got != 0 && Found(Got)) {
                ResetVfs();
                return true;
            }
        }
    }
    // Both ways out empty the file system, so no map archive stays mapped for a later read.
    ResetVfs();
    return false;
}

bool UnitsyncSidePictureReader::MapChecksumMatches(const springlobby::LocalMap& Map, const std::string& WantedName,
                                                   std::uint32_t Checksum)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!Initialized || !AddAllArchivesFn || !GetMapChecksumFromNameFn)
        return false;
    // A differing checksum does not end the search, since another archive or name may still give
    // the wanted one.
    return FindMapChecksum(Map, WantedName, [&](std::uint32_t Got) { return Got == Checksum; });
}

void UnitsyncSidePictureReader::FillMapChecksums(std::vector<springlobby::LocalMap>& Maps)
{
    // Held for the whole list, so other calls on the reader wait until the last map is done.
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!Initialized || !AddAllArchivesFn || !GetMapChecksumFromNameFn)
        return;
    for (springlobby::LocalMap& Map : Maps)
        FindMapChecksum(Map, {}, [&](std::uint32_t Got) {
            // The first nonzero checksum is taken and stored as decimal text. A map for which none
            // is found keeps the value it had.
            Map.checksum = std::to_string(Got);
            return true;
        });
}

// [SECTION] Scores and identities

int ScoreFactionArchiveEntry(const std::string& EntryPath, const std::string& Faction)
{
    const std::string W = springlobby::NormalizeLobbyIdentity(Faction);
    // An empty search text would be found in every path, so it is refused before the partial
    // matches below.
    if (W.empty())
        return 0;
    const fs::path Path(EntryPath);
    const std::string Ext = UnitsyncLower(Path.extension().string());
    if (Ext != ".png" && Ext != ".jpg" && Ext != ".jpeg" && Ext != ".bmp")
        return 0;
    const std::string L = UnitsyncLower(EntryPath);
    const std::string N = springlobby::NormalizeLobbyIdentity(EntryPath);
    const std::string S = springlobby::NormalizeLobbyIdentity(Path.stem().string());
    const bool InSidepics = L.find("sidepics/") != std::string::npos;
    // For the faction arm, sidepics/arm.png scores 100, luaui/icons/arm.png scores 80 and arm.tga
    // was already turned away with 0.
    if (InSidepics && S == W)
        return 100;
    // The leading slash limits this to a sidepics folder inside another folder. At the top level
    // the same partial match falls through to 60, because "sidepics/" contains "side".
    if (L.find("/sidepics/") != std::string::npos && N.find(W) != std::string::npos)
        return 90;
    if (!InSidepics && S == W)
        return 80;
    if ((L.find("side") != std::string::npos || L.find("faction") != std::string::npos) && N.find(W) != std::string::npos)
        return 60;
    return 0;
}

std::string LocalMapIdentity(const springlobby::LocalMap& Map)
{
    // The path is tidied as text without touching the disk, so this works for a missing file too.
    // /maps/./a.sd7 with checksum 7 gives /maps/a.sd7|checksum=7, and a changed checksum gives a
    // new identity.
    return Map.path.lexically_normal().string() + "|checksum=" + Map.checksum;
}
