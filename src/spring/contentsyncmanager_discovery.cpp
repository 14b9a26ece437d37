/*
 * Finds programs and folders by reading the environment and the file system at each call, under
 * Linux or Windows rules. The searches take folders in a fixed order, from PATH, the engine's
 * surroundings or drive C, and try the wanted names in each until one passes a test. That test is
 * passed in as a function, so the same search serves host tools and programs judged by the active
 * rules. Home() and WineDriveCRoot() turn environment variables into the base folders that other
 * paths are built on. No state is kept between calls.
 */
#include "spring/contentsyncmanager_discovery.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "spring/runtime_platform.h"

namespace springlobby {
namespace {

namespace fs = std::filesystem;

// Set means present and not empty.
std::optional<std::string> DiscoverySetVariable(const char* Name)
{
    // The text is copied before returning, because a later change to the environment may
    // invalidate the pointer getenv gave.
    const char* Value = std::getenv(Name);
    if (!Value || !*Value)
        return std::nullopt;
    return std::string(Value);
}

// Present, even if empty.
std::optional<std::string> DiscoveryPresentVariable(const char* Name)
{
    const char* Value = std::getenv(Name);
    if (!Value)
        return std::nullopt;
    return std::string(Value);
}

bool DiscoveryIsRegularFile(const fs::path& Path)
{
    // status() with an error code reports a failure instead of throwing, and it follows links, so
    // a link to a regular file passes and a broken one does not.
    std::error_code Error;
    return fs::is_regular_file(fs::status(Path, Error)) && !Error;
}

using DiscoveryExecutableTest = bool (*)(const fs::path&);

// D/N, then under the Windows rules D/N.exe (D/N again when N already holds ".exe").
std::string DiscoveryTryNamesIn(const fs::path& Folder, const std::vector<std::string>& Names, DiscoveryExecutableTest Test)
{
    // The order of Names is the preference within one folder. Under the Windows rules both forms
    // of a name are tried before the next name.
    for (const std::string& Name : Names) {
        const fs::path First = Folder / Name;
        if (Test(First))
            return First.string();
        if (!ForceWindowsRules())
            continue;
        const fs::path Second = Name.find(".exe") != std::string::npos ? First : Folder / (Name + ".exe");
        if (Test(Second))
            return Second.string();
    }
    return {};
}

// PATH split at every ":"; a leading or doubled colon is the working folder, a trailing one
// adds nothing. Unset gives nullopt.
std::optional<std::vector<fs::path>> DiscoveryPathFolders()
{
    const std::optional<std::string> Path = DiscoveryPresentVariable("PATH");
    if (!Path)
        return std::nullopt;
    std::vector<fs::path> Folders;
    std::size_t Start = 0;
    // "/a::/b" gives "/a", "" and "/b". For "/a:" Start reaches the size after the first piece, so
    // nothing follows it. An empty PATH gives an empty list, which still counts as present.
    while (Start < Path->size()) {
        std::size_t End = Path->find(':', Start);
        if (End == std::string::npos)
            End = Path->size();
        Folders.emplace_back(Path->substr(Start, End - Start));
        Start = End + 1;
    }
    return Folders;
}

// Folder order outranks name order: the second name in an early folder wins over the first name in
// a later one. bPathPresent lets the caller tell an unset PATH from a search that found nothing.
std::string DiscoverySearchPath(const std::vector<std::string>& Names, DiscoveryExecutableTest Test, bool& bPathPresent)
{
    const std::optional<std::vector<fs::path>> Folders = DiscoveryPathFolders();
    bPathPresent = Folders.has_value();
    if (!Folders)
        return {};
    for (const fs::path& Folder : *Folders)
        if (std::string Found = DiscoveryTryNamesIn(Folder, Names, Test); !Found.empty())
            return Found;
    return {};
}

// Every folder below Root in walk order (a folder before its subfolders); the first error
// ends this root's walk with what was collected so far.
void DiscoveryCollectFoldersBelow(const fs::path& Root, std::vector<fs::path>& Out)
{
    std::error_code Error;
    // Default options: links to folders are listed but not entered, so a link cycle cannot trap
    // the walk, and a folder that may not be read is an error that ends it. Root itself is not
    // added.
    fs::recursive_directory_iterator It(Root, Error);
    for (const fs::recursive_directory_iterator End; !Error && It != End; It.increment(Error)) {
        const bool bFolder = It->is_directory(Error);
        if (Error)
            return;
        if (bFolder)
            Out.push_back(It->path());
    }
}

} // namespace

// Under the Windows rules the profile variables win, in the order listed. Otherwise a path inside
// a Wine prefix is built: WINEPREFIX "/w" and USERNAME "u" give "/w/drive_c/users/u", and without
// WINEPREFIX the prefix is ".wine" below HOME. Variables that are set but empty are passed over.
std::string Home()
{
    if (!ForceWindowsRules())
        return DiscoverySetVariable("HOME").value_or(".");
    for (const char* Name : {"USERPROFILE", "LOCALAPPDATA", "APPDATA"})
        if (std::optional<std::string> Value = DiscoverySetVariable(Name))
            return *Value;
    const std::string User = DiscoverySetVariable("USERNAME").value_or(DiscoverySetVariable("USER").value_or("kessor"));
    if (const std::optional<std::string> Prefix = DiscoverySetVariable("WINEPREFIX"))
        return (fs::path(*Prefix) / "drive_c" / "users" / User).string();
    if (const std::optional<std::string> HomeFolder = DiscoverySetVariable("HOME"))
        return (fs::path(*HomeFolder) / ".wine" / "drive_c" / "users" / User).string();
    return ".";
}

fs::path ContentWritePath(const Settings& S)
{
    if (!S.ContentPaths.empty())
        return S.ContentPaths.front();
    if (ForceWindowsRules())
        return fs::path(Home()) / "AppData" / "Local" / "Spring";
    return fs::path(Home()) / ".config" / "spring";
}

// Ignores the active rules on purpose of its callers' needs: the permission asked is that of the
// running process on this host.
bool HostIsExecutableFile(const fs::path& Path)
{
    return DiscoveryIsRegularFile(Path) && ::access(Path.c_str(), X_OK) == 0;
}

// Under the Windows rules the name decides and the execute permission is not asked: "TOOL.EXE"
// passes, a file without an extension does not.
bool IsExecutableFile(const fs::path& Path)
{
    if (!DiscoveryIsRegularFile(Path))
        return false;
    if (!ForceWindowsRules())
        return ::access(Path.c_str(), X_OK) == 0;
    // A name whose only dot leads it ("._x") has no extension; extension() says the same.
    std::string Extension = Path.filename().extension().string();
    for (char& C : Extension)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Extension == ".exe";
}

std::string FindHostExecutable(const std::string& Configured, const std::vector<std::string>& Names)
{
    if (!Configured.empty() && HostIsExecutableFile(Configured))
        return Configured;
    bool bPathPresent = false;
    // An unset PATH ends the search here with "", before the drive C folders. A PATH that is set
    // but has no match goes on to them under the Windows rules.
    if (std::string Found = DiscoverySearchPath(Names, HostIsExecutableFile, bPathPresent); !Found.empty() || !bPathPresent)
        return Found;
    if (!ForceWindowsRules())
        return {};
    const fs::path C = WineDriveCRoot();
    const fs::path ToolFolders[] = {
        C / "Program Files" / "Git" / "mingw64" / "bin",
        C / "Program Files" / "Git" / "usr" / "bin",
        C / "Program Files" / "Git" / "bin",
        C / "Program Files (x86)" / "Git" / "mingw64" / "bin",
        C / "Program Files (x86)" / "Git" / "usr" / "bin",
        C / "Program Files" / "7-Zip",
        C / "Program Files (x86)" / "7-Zip",
        C / "Windows" / "System32",
        C / "Windows",
    };
    for (const fs::path& Folder : ToolFolders)
        if (std::string Found = DiscoveryTryNamesIn(Folder, Names, HostIsExecutableFile); !Found.empty())
            return Found;
    return {};
}

// The order of Folders is the preference, so programs beside the configured engine win over those
// below the default roots. For the engine "/opt/e/spring" the first three entries are "/opt/e",
// "/opt/e/bin" and "/opt".
std::string FindExecutableNearEngine(const Settings& S, const std::vector<std::string>& Names)
{
    if (!S.PrDownloaderExecutable.empty() && IsExecutableFile(S.PrDownloaderExecutable))
        return S.PrDownloaderExecutable;
    // The whole list, every root walked, comes before the first test.
    std::vector<fs::path> Folders;
    if (!S.EngineExecutable.empty()) {
        const fs::path EngineFolder = fs::path(S.EngineExecutable).parent_path();
        Folders.push_back(EngineFolder);
        Folders.push_back(EngineFolder / "bin");
        Folders.push_back(EngineFolder.parent_path());
    }
    for (const fs::path& Root : DefaultEngineSearchRoots()) {
        std::error_code Error;
        // A root that does not exist or cannot be examined is skipped, and the remaining roots are
        // still walked.
        if (!fs::exists(fs::status(Root, Error)) || Error)
            continue;
        DiscoveryCollectFoldersBelow(Root, Folders);
    }
    for (const fs::path& Folder : Folders) {
        // An engine path without a folder part has an empty parent, which would make the names
        // relative to the working folder.
        if (Folder.empty())
            continue;
        if (std::string Found = DiscoveryTryNamesIn(Folder, Names, IsExecutableFile); !Found.empty())
            return Found;
    }
    // The configured path is left empty because it has already been tried above.
    return FindExecutable({}, Names);
}

std::vector<fs::path> DefaultEngineSearchRoots()
{
    const fs::path H = Home();
    if (!ForceWindowsRules())
        return {H / ".spring" / "engine", H / ".config" / "spring" / "engine", H / ".local" / "share" / "spring" / "engine",
                H / ".local" / "share" / "Recoil" / "engine"};
    const fs::path L = DiscoveryPresentVariable("LOCALAPPDATA").value_or((H / "AppData" / "Local").string());
    const fs::path P = DiscoveryPresentVariable("PROGRAMFILES").value_or((H / "Program Files").string());
    // Without this variable X equals P, and the last two roots repeat the two before them. The
    // repeat costs a second walk but cannot change the result, since the first match wins.
    const fs::path X = DiscoveryPresentVariable("PROGRAMFILES(X86)").value_or(P.string());
    return {
        L / "Spring" / "engine",
        L / "Recoil" / "engine",
        H / "AppData" / "Roaming" / "Spring" / "engine",
        H / "AppData" / "Roaming" / "Recoil" / "engine",
        H / "Documents" / "My Games" / "Spring" / "engine",
        H / "Documents" / "My Games" / "Recoil" / "engine",
        H / "My Documents" / "My Games" / "Spring" / "engine",
        H / "My Documents" / "My Games" / "Recoil" / "engine",
        P / "Spring" / "engine",
        P / "Recoil" / "engine",
        X / "Spring" / "engine",
        X / "Recoil" / "engine",
    };
}

fs::path WineDriveCRoot()
{
    if (const std::optional<std::string> Prefix = DiscoverySetVariable("WINEPREFIX"))
        return fs::path(*Prefix) / "drive_c";
    if (const std::optional<std::string> HomeFolder = DiscoverySetVariable("HOME"))
        return fs::path(*HomeFolder) / ".wine" / "drive_c";
    return fs::path(".wine") / "drive_c";
}

std::string FindExecutable(const std::string& Configured, const std::vector<std::string>& Names)
{
    if (!Configured.empty() && IsExecutableFile(Configured))
        return Configured;
    bool bPathPresent = false;
    return DiscoverySearchPath(Names, IsExecutableFile, bPathPresent);
}

} // namespace springlobby
