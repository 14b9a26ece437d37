/*
 * Works out the engine's data folder from the active rule set, the environment and the passwd
 * database, and matches the configured engine with the scanned ones. Both engine lookups lean on
 * FullDisplayPath, which gives paths one spelling to compare and show, and fall back to the first
 * scanned engine that passes IsExecutablePath. The remaining helpers turn lists and enum values
 * into text. Nothing is cached, so a changed environment or disk shows at the next call.
 */
#include "spring/springlobby_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "spring/runtime_platform.h"

namespace fs = std::filesystem;

namespace springlobby {

namespace {

// An empty variable counts as unset, so callers can chain fallbacks on null alone.
const char* PathsEnvValue(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
}

std::string PathsWindowsUserName()
{
    if (const char* Name = PathsEnvValue("USERNAME"))
        return Name;
    if (const char* Name = PathsEnvValue("USER"))
        return Name;
    return "kessor";
}

} // namespace

fs::path PasswdHome()
{
    // getpwuid_r puts the strings that Entry points to in this buffer, so pw_dir must be copied
    // into the returned path before the buffer goes.
    std::vector<char> Buffer(16384);
    passwd Entry{};
    passwd* Found = nullptr;
    // A zero return with Found null means the user has no entry, so both are tested.
    if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_dir &&
        *Found->pw_dir)
        return Found->pw_dir;
    return "/";
}

fs::path DefaultSpringDataDir()
{
    if (!ForceWindowsRules()) {
        if (const char* Home = PathsEnvValue("HOME"))
            return fs::path(Home) / ".spring";
        return PasswdHome() / ".spring";
    }
    if (const char* Local = PathsEnvValue("LOCALAPPDATA"))
        return fs::path(Local) / "Spring";
    if (const char* Profile = PathsEnvValue("USERPROFILE"))
        return fs::path(Profile) / "Documents" / "My Games" / "Spring";
    // With no profile variable the folder lies inside a Wine prefix: HOME=/home/player and
    // USER=player alone give /home/player/.wine/drive_c/users/player/AppData/Local/Spring.
    const std::string User = PathsWindowsUserName();
    if (const char* Prefix = PathsEnvValue("WINEPREFIX"))
        return fs::path(Prefix) / "drive_c" / "users" / User / "AppData" / "Local" / "Spring";
    if (const char* Home = PathsEnvValue("HOME"))
        return fs::path(Home) / ".wine" / "drive_c" / "users" / User / "AppData" / "Local" / "Spring";
    std::error_code Error;
    const fs::path Temp = fs::temp_directory_path(Error);
    return (Error ? fs::path("/tmp") : Temp) / "Spring";
}

bool IsExecutablePath(const fs::path& Path)
{
    std::error_code Error;
    if (Path.empty() || !fs::is_regular_file(Path, Error) || Error)
        return false;
    if (ForceWindowsRules()) {
        std::string Extension = Path.extension().string();
        std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                       [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
        return Extension == ".exe";
    }
    return access(Path.c_str(), X_OK) == 0;
}

std::string ResolveDisplayedEnginePath(const Settings& S, const LocalContentDatabase& Content)
{
    if (!S.EngineExecutable.empty())
        return FullDisplayPath(S.EngineExecutable);
    if (const LocalEngine* Engine = ResolveDisplayedEngine(S, Content))
        return FullDisplayPath(Engine->path);
    return "(auto)";
}

// The result points into Content.Engines and is valid only while that vector is unchanged.
const LocalEngine* ResolveDisplayedEngine(const Settings& S, const LocalContentDatabase& Content)
{
    if (!S.EngineExecutable.empty()) {
        // Both sides take the same form, so /opt/./spring/spring matches a scanned
        // /opt/spring/spring. A configured engine the scan lacks gives null, not another engine,
        // while ResolveDisplayedEnginePath still shows its path.
        const std::string Configured = FullDisplayPath(S.EngineExecutable);
        for (const LocalEngine& Engine : Content.Engines)
            if (FullDisplayPath(Engine.path) == Configured)
                return &Engine;
        return nullptr;
    }
    for (const LocalEngine& Engine : Content.Engines)
        if (IsExecutablePath(Engine.path))
            return &Engine;
    return nullptr;
}

std::string FullDisplayPath(const fs::path& Path)
{
    if (Path.empty())
        return {};
    std::error_code Error;
    // Made absolute first: a relative path whose first part is missing would stay relative.
    fs::path Shown = fs::absolute(Path, Error);
    if (!Error)
        Shown = fs::weakly_canonical(Shown, Error);
    if (!Error)
        return Shown.string();
    // The failed call may have cleared Shown, so the absolute form is computed again.
    Shown = fs::absolute(Path, Error);
    if (!Error)
        return Shown.string();
    return Path.string();
}

std::string JoinStrings(const std::vector<std::string>& Values, const char* Sep)
{
    std::string Joined;
    for (std::size_t I = 0; I < Values.size(); ++I) {
        if (I > 0)
            Joined += Sep;
        Joined += Values[I];
    }
    return Joined;
}

std::string EnginePlatformText(EnginePlatform Platform)
{
    switch (Platform) {
    case EnginePlatform::Windows:
        return "windows";
    case EnginePlatform::Linux:
        return "linux";
    case EnginePlatform::Unknown:
        break;
    }
    // Also covers a value outside the enum, which no case matches.
    return "unknown";
}

std::string SyncStatusText(BattleSyncStatus Status)
{
    switch (Status) {
    case BattleSyncStatus::Ready:
        return "ready";
    case BattleSyncStatus::MissingEngine:
        return "missing engine";
    case BattleSyncStatus::MissingMap:
        return "missing map";
    case BattleSyncStatus::MissingGame:
        return "missing game";
    case BattleSyncStatus::PartiallySynced:
        return "partially synced";
    case BattleSyncStatus::Unknown:
        break;
    }
    return "unknown";
}

} // namespace springlobby
