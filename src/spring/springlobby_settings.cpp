/*
 * Builds the lobby's settings in layers and writes them back as one JSON object. LoadDefaults lays
 * the file over the struct's defaults and the environment over the file, then normalises the
 * result; Save writes the same keys that ApplyJson reads. A file that must not be overwritten is
 * recorded in gHeldSettings, which LoadDefaults, Save and SettingsFileNotice consult under one
 * lock and StartSettingsRun clears. That record applies only while ConfigPath still gives the same
 * path. The folder lookups choose between Windows and Linux places through ForceWindowsRules.
 */
#include "spring/springlobby_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "services/json_file_utils.h"
#include "spring/runtime_platform.h"

namespace springlobby {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An empty variable counts as unset.
std::string EnvString(const char* Name, const std::string& Fallback)
{
    const char* Value = std::getenv(Name);
    return Value && *Value ? std::string(Value) : Fallback;
}

bool EnvSet(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && *Value;
}

// Accepts a drive letter with a colon, as in C:\Games or D:, and a start of two backslashes.
// /home/player/maps fails, and so does \Games with its single backslash.
bool LooksLikeWindowsStylePath(const fs::path& Path)
{
    const std::string Text = Path.string();
    if (Text.size() < 2)
        return false;
    const bool bDrive = std::isalpha(static_cast<unsigned char>(Text[0])) && Text[1] == ':';
    return bDrive || (Text[0] == '\\' && Text[1] == '\\');
}

// A wrong type throws, which ends the reading at that key; a floating value outside the int
// range counts as a wrong type (converting it would be undefined).
int JsonInt(const json& Value)
{
    if (Value.is_number_float()) {
        const double Number = Value.get<double>();
        // The bounds are one wider than int because the conversion cuts off the fraction:
        // 2147483647.5 still becomes INT_MAX, while 2147483648.0 is refused. The negated form also
        // refuses NaN.
        if (!(Number > double(INT_MIN) - 1.0 && Number < double(INT_MAX) + 1.0))
            throw std::out_of_range("number out of range");
    }
    return Value.get<int>();
}

// A missing key or a value that is no array leaves Out as it was. An array replaces it and drops
// what is no string: ["a", 5, "b"] gives a and b, and [] empties the list.
void TakeStringList(const json& Object, const char* Key, std::vector<std::string>& Out)
{
    const auto Found = Object.find(Key);
    if (Found == Object.end() || !Found->is_array())
        return;
    Out.clear();
    for (const json& Element : *Found)
        if (Element.is_string())
            Out.push_back(Element.get<std::string>());
}

// Field order; throws at the first value of the wrong type, keeping what came before.
void ApplyJson(Settings& S, const json& Root)
{
    if (!Root.is_object())
        return;
    // An absent key keeps the field's present value. A key that is there with another type, null
    // included, makes get throw and ends the reading.
    const auto Str = [&](const char* Key, std::string& Field) {
        if (Root.contains(Key))
            Field = Root.at(Key).get<std::string>();
    };
    const auto Int = [&](const char* Key, int& Field) {
        if (Root.contains(Key))
            Field = JsonInt(Root.at(Key));
    };
    const auto Flag = [&](const char* Key, bool& Field) {
        if (Root.contains(Key))
            Field = Root.at(Key).get<bool>();
    };
    const auto Dir = [&](const char* Key, fs::path& Field) {
        if (Root.contains(Key))
            Field = fs::path(Root.at(Key).get<std::string>());
    };
    Str("server_host", S.ServerHost);
    Int("server_port", S.ServerPort);
    Str("username", S.Username);
    Str("password", S.Password);
    Str("registration_email", S.RegistrationEmail);
    Str("engine_executable", S.EngineExecutable);
    Str("pr_downloader_executable", S.PrDownloaderExecutable);
    Str("curl_executable", S.CurlExecutable);
    Str("wget_executable", S.WgetExecutable);
    Str("map_mirror_url", S.MapMirrorUrl);
    Str("engine_mirror_url", S.EngineMirrorUrl);
    Str("rapid_repo_source", S.RapidRepoSource);
    Str("rapid_repo_master_url", S.RapidRepoMasterUrl);
    Int("last_battle_id", S.LastBattleID);
    Str("last_battle_host", S.LastBattleHost);
    Str("last_script_password", S.LastScriptPassword);
    Flag("auto_launch_on_start", S.AutoLaunchOnStart);
    Flag("unready_on_game_end", S.UnreadyOnGameEnd);
    Flag("last_ready", S.LastReady);
    Flag("last_spectator", S.LastSpectator);
    Dir("working_directory", S.WorkingDirectory);
    Dir("script_directory", S.ScriptDirectory);
    // The present paths seed the list, so a file without "content_paths" leaves them unchanged
    // after the assign below.
    std::vector<std::string> Paths;
    for (const fs::path& Path : S.ContentPaths)
        Paths.push_back(Path.string());
    TakeStringList(Root, "content_paths", Paths);
    S.ContentPaths.assign(Paths.begin(), Paths.end());
    TakeStringList(Root, "lobby_top_buttons", S.LobbyTopButtons);
}

// Only FileReadResult::Read counts as success. The error text is dropped, so this suits callers
// that need no cause.
bool ReadWholeFile(const fs::path& Path, std::string& Text, int (*Open)(const char*) = nullptr)
{
    std::string Error;
    return tarvik_io::ReadExistingFile(Path.string(), Text, Error, Open) == tarvik_io::FileReadResult::Read;
}

// The copy holds the passwords, so it is as private as the file; the log line names no value.
// It never replaces an earlier copy, and the same damage read again is kept once. False when
// no copy is kept.
bool KeepDamagedSettingsCopy(const fs::path& Path, const std::string& Text, std::string& Error)
{
    const std::string Target = Path.string();
    // Walks the numbered names from 0 until one cannot be read. An equal text on the way means
    // this damage is already kept.
    for (int Number = 0;; ++Number) {
        const std::string Kept = tarvik_io::AsideFileName(Target, Number);
        std::string KeptText;
        if (!ReadWholeFile(Kept, KeptText))
            break;
        if (KeptText == Text)
            return true;
    }
    // The copy is written under a temporary name and then moved, so a write that fails leaves no
    // partial file under a kept name.
    const std::string Temporary = tarvik_io::TemporaryPathBeside(Target);
    // This text stands when the write itself fails; MoveFileAside gets the same string for its own
    // reason.
    Error = "cannot write it";
    std::string Copy;
    if (tarvik_io::WriteFileAtomically(Temporary, Text.data(), Text.size(), 0600))
        Copy = tarvik_io::MoveFileAside(Temporary, Target, Error);
    if (!Copy.empty()) {
        Log::Get().Write(LogLevel::Warning, "lobby", "settings file could not be read in full; kept a copy as " + Copy);
        return true;
    }
    // Reached when the write or the move failed. A temporary left behind would still hold the
    // passwords.
    std::error_code Ignored;
    fs::remove(Temporary, Ignored);
    return false;
}

int (*gOpenSettingsFile)(const char* Path) = nullptr;

// A settings file this run may not write: it could not be read, or it was damaged and no copy
// of it could be kept. What the window saves stays here.
struct HeldSettings
{
    fs::path Path;
    // Empty until Save is called for the held file. From then on LoadDefaults returns this value
    // as it stands, without reading the file or the environment.
    std::optional<Settings> Saved;
    std::string Notice;
    bool bOpened = false; // damaged rather than unreadable
};
// Guards gHeldSettings. It is not recursive, so HoldSettingsFile must be called with it free.
std::mutex HeldSettingsLock;
std::optional<HeldSettings> gHeldSettings;

// Said once in the log, with the system's reason; the window shows the notice.
void HoldSettingsFile(const fs::path& Path, const std::string& Why, const std::string& Status,
                      const std::string& Error, bool bOpened)
{
    Log::Get().Write(LogLevel::Warning, "lobby",
                     "settings file '" + Path.string() + "' " + Why + " (" + Error +
                         "); this run keeps the settings in memory and leaves the file as it is");
    std::lock_guard<std::mutex> Guard(HeldSettingsLock);
    // Replaces a record for another path, so at most one file is held at a time.
    gHeldSettings = HeldSettings{Path, std::nullopt, "Settings kept in memory: " + Status + ".", bOpened};
}

// std::stoi's reading: leading blanks and a sign, trailing characters ignored.
bool ReadPort(const std::string& Text, int& Port)
{
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
    // a good number. " 8300x" gives 8300; "x" leaves End at the start and fails with Port
    // untouched.
    errno = 0;
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 10);
    if (End == Text.c_str() || errno == ERANGE || Value < INT_MIN || Value > INT_MAX)
        return false;
    Port = static_cast<int>(Value);
    return true;
}

fs::path WineUserDir()
{
    fs::path Prefix;
    if (EnvSet("WINEPREFIX"))
        Prefix = std::getenv("WINEPREFIX");
    else if (EnvSet("HOME"))
        Prefix = fs::path(std::getenv("HOME")) / ".wine";
    else
        Prefix = ".wine";
    const std::string User = EnvString("USERNAME", EnvString("USER", "kessor"));
    return Prefix / "drive_c" / "users" / User;
}

// Guards the folder and its owner, which belong together: the path counts only in the process
// whose id is stored with it.
std::mutex PrivateDataDirLock;
fs::path PrivateDataDir;
pid_t PrivateDataDirOwner = 0;

// At a normal exit the folder goes only when empty: what the engine left there is kept.
void RemoveEmptyPrivateDataDir()
{
    std::lock_guard<std::mutex> Guard(PrivateDataDirLock);
    // rmdir refuses a folder that still has entries, which is what keeps the engine's files. The
    // owner test stops a forked child from removing its parent's folder when the child exits.
    if (PrivateDataDirOwner == ::getpid() && !PrivateDataDir.empty())
        ::rmdir(PrivateDataDir.c_str());
}

// mkdtemp makes the folder 0700 under a name nobody could have taken before.
fs::path LinuxPrivateDataDir()
{
    std::lock_guard<std::mutex> Guard(PrivateDataDirLock);
    std::error_code Gone;
    // A forked child makes its own; one removed meanwhile is made anew.
    if (PrivateDataDirOwner == ::getpid() && !PrivateDataDir.empty() &&
        fs::symlink_status(PrivateDataDir, Gone).type() == fs::file_type::directory)
        return PrivateDataDir;
    // symlink_status above does not follow links, so a link found in the folder's place leads here
    // and a new folder is made.
    std::error_code Error;
    const fs::path Base = fs::temp_directory_path(Error);
    if (Error)
        return {};
    std::string Template = (Base / "tarvik-spring-lobby-XXXXXX").string();
    // mkdtemp replaces the X letters inside the string itself, so Template must be writable and
    // holds the real path afterwards.
    if (::mkdtemp(Template.data()) == nullptr)
        return {};
    // The static registers the handler once, however often the folder is made anew. The handler
    // reads the path when it runs, so it acts on the latest folder.
    static const bool bExitHook = std::atexit(RemoveEmptyPrivateDataDir) == 0;
    (void)bExitHook;
    PrivateDataDir = Template;
    PrivateDataDirOwner = ::getpid();
    return PrivateDataDir;
}

} // namespace

const std::vector<std::string>& DefaultLobbyTopButtons()
{
    static const std::vector<std::string> Buttons = {"Login", "Log",       "Chat",     "Battles",
                                                     "Room",  "Sync",      "Downloads", "Settings"};
    return Buttons;
}

fs::path HomeDir()
{
    if (!ForceWindowsRules())
        return EnvString("HOME", ".");
    // The profile folder comes first. The two application data folders serve as home only when it
    // is unset, and the Wine prefix is the last resort.
    for (const char* Name : {"USERPROFILE", "LOCALAPPDATA", "APPDATA"})
        if (EnvSet(Name))
            return std::getenv(Name);
    return WineUserDir();
}

fs::path SettingsBaseDir()
{
    if (!ForceWindowsRules())
        return HomeDir() / ".config" / "tarvik";
    // APPDATA comes first here and LOCALAPPDATA first in SettingsDataDir, so with both set the
    // settings file and the data folder have different parents.
    if (EnvSet("APPDATA"))
        return fs::path(std::getenv("APPDATA")) / "Vantrel";
    if (EnvSet("LOCALAPPDATA"))
        return fs::path(std::getenv("LOCALAPPDATA")) / "Vantrel";
    return HomeDir() / "AppData" / "Roaming" / "Vantrel";
}

fs::path SettingsDataDir()
{
    if (!ForceWindowsRules())
        return LinuxPrivateDataDir();
    if (EnvSet("LOCALAPPDATA"))
        return fs::path(std::getenv("LOCALAPPDATA")) / "Vantrel";
    if (EnvSet("APPDATA"))
        return fs::path(std::getenv("APPDATA")) / "Vantrel";
    return HomeDir() / "AppData" / "Local" / "Vantrel";
}

fs::path ConfigPath() { return SettingsBaseDir() / "vantrel.json"; }

Settings Settings::LoadDefaults()
{
    const fs::path Current = ConfigPath();
    bool bHeld = false, bHeldOpened = false;
    {
        // The held state is read in a short block and the lock released, because HoldSettingsFile
        // takes the same lock further down.
        std::lock_guard<std::mutex> Guard(HeldSettingsLock);
        if (gHeldSettings && gHeldSettings->Path == Current) {
            // What Save was last given is the newest state, so nothing is laid over it.
            if (gHeldSettings->Saved)
                return *gHeldSettings->Saved;
            bHeld = true;
            bHeldOpened = gHeldSettings->bOpened;
        }
    }

    Settings S;
    std::string Text, Error;
    // A file already held is not opened again. Treating it as unreadable follows the same path
    // without logging a second time.
    const tarvik_io::FileReadResult Read =
        bHeld ? tarvik_io::FileReadResult::Unreadable
              : tarvik_io::ReadExistingFile(Current.string(), Text, Error, gOpenSettingsFile);
    if (Read == tarvik_io::FileReadResult::Unreadable && !bHeld)
        HoldSettingsFile(Current, "cannot be read", "the settings file cannot be read", Error, false);
    const bool bCurrentFile = Read == tarvik_io::FileReadResult::Read;
    if (!bCurrentFile)
        Text.clear(); // a read that failed part way leaves what it got
    // The older file stands in for a settings file that is missing or cannot be opened; saves
    // for an unreadable one stay held, so reading the older file loses nothing.
    if (bCurrentFile ||
        (!bHeldOpened && ReadWholeFile(SettingsBaseDir() / "spring_lobby.json", Text, gOpenSettingsFile))) {
        // Catches a parse error as well as a wrong type inside ApplyJson. After a parse error S
        // still has its defaults, because ApplyJson never ran; after a wrong type the fields read
        // earlier stay set.
        try {
            ApplyJson(S, json::parse(Text));
        } catch (const std::exception&) {
            // Only the current file is copied or held. Damage in the older file just ends its
            // reading.
            if (bCurrentFile && !KeepDamagedSettingsCopy(Current, Text, Error))
                HoldSettingsFile(Current, "could not be read in full and no copy of it can be kept",
                                 "the damaged settings file cannot be kept aside", Error, true);
        }
    }

    // Passing the present value as the fallback keeps it when the variable is unset or empty.
    S.ServerHost = EnvString("SPRING_LOBBY_HOST", S.ServerHost);
    // Text that ReadPort refuses leaves the port from the file or the defaults.
    if (EnvSet("SPRING_LOBBY_PORT"))
        ReadPort(std::getenv("SPRING_LOBBY_PORT"), S.ServerPort);
    S.Username = EnvString("SPRING_LOBBY_USER", S.Username);
    S.Password = EnvString("SPRING_LOBBY_PASSWORD", S.Password);
    S.RegistrationEmail = EnvString("SPRING_LOBBY_EMAIL", S.RegistrationEmail);
    S.EngineExecutable = EnvString("SPRING_ENGINE", S.EngineExecutable);
    S.PrDownloaderExecutable = EnvString("PR_DOWNLOADER", S.PrDownloaderExecutable);
    S.CurlExecutable = EnvString("CURL", S.CurlExecutable);
    S.WgetExecutable = EnvString("WGET", S.WgetExecutable);
    S.MapMirrorUrl = EnvString("SPRING_MAP_MIRROR_URL", S.MapMirrorUrl);
    S.EngineMirrorUrl = EnvString("SPRING_ENGINE_MIRROR_URL", S.EngineMirrorUrl);

    const bool bSourceVar = EnvSet("VANTREL_RAPID_REPO_SOURCE");
    const bool bMasterVar = EnvSet("VANTREL_RAPID_REPO_MASTER");
    S.RapidRepoSource = EnvString("VANTREL_RAPID_REPO_SOURCE", S.RapidRepoSource);
    S.RapidRepoMasterUrl = EnvString("VANTREL_RAPID_REPO_MASTER", S.RapidRepoMasterUrl);
    // Naming only the brennix index selects its source too. When the source variable is set as
    // well, it decides alone.
    if (!bSourceVar && bMasterVar && S.RapidRepoMasterUrl == kBrennixRapidMasterUrl)
        S.RapidRepoSource = kBrennixRapidRepoSource;
    // Two states are possible after this: the default source with no index, or brennix with one.
    // Another source name becomes the default and its index is cleared, while brennix keeps an
    // index of its own if it has one.
    if (S.RapidRepoSource != kBrennixRapidRepoSource) {
        S.RapidRepoSource = kDefaultRapidRepoSource;
        S.RapidRepoMasterUrl.clear();
    } else if (S.RapidRepoMasterUrl.empty()) {
        S.RapidRepoMasterUrl = kBrennixRapidMasterUrl;
    }

    // Both folders are set afresh, whatever the file said. Under Linux rules a folder saved by an
    // earlier run was private to that process.
    const fs::path DataDir = SettingsDataDir();
    S.WorkingDirectory = EnvSet("SPRING_LOBBY_WORKDIR") ? fs::path(std::getenv("SPRING_LOBBY_WORKDIR")) : DataDir;
    S.ScriptDirectory = EnvSet("SPRING_LOBBY_SCRIPTDIR") ? fs::path(std::getenv("SPRING_LOBBY_SCRIPTDIR")) : DataDir;

    // Appended last, so the first path from the file stays at the front, where
    // EnsureUnitsyncSpringDataConfig takes its data folder.
    if (EnvSet("SPRING_CONTENT_PATH"))
        S.ContentPaths.emplace_back(std::getenv("SPRING_CONTENT_PATH"));

    // Under Windows rules a path such as /usr/bin/spring does not qualify: content paths are
    // dropped, the two folders return to DataDir, and the engine and pr-downloader become unset.
    // The curl and wget programs are left as they are.
    if (ForceWindowsRules()) {
        std::vector<fs::path> Kept;
        for (const fs::path& Path : S.ContentPaths)
            if (LooksLikeWindowsStylePath(Path))
                Kept.push_back(Path);
        S.ContentPaths = std::move(Kept);
        for (fs::path* Dir : {&S.WorkingDirectory, &S.ScriptDirectory})
            if (!Dir->empty() && !LooksLikeWindowsStylePath(*Dir))
                *Dir = DataDir;
        for (std::string* Program : {&S.EngineExecutable, &S.PrDownloaderExecutable})
            if (!Program->empty() && !LooksLikeWindowsStylePath(*Program))
                Program->clear();
    }

    if (S.LobbyTopButtons.empty())
        S.LobbyTopButtons = DefaultLobbyTopButtons();
    return S;
}

bool Settings::Save() const
{
    const fs::path Path = ConfigPath();
    {
        std::lock_guard<std::mutex> Guard(HeldSettingsLock);
        // Tested before the disk is touched, so a held file gets neither a folder nor a write.
        if (gHeldSettings && gHeldSettings->Path == Path) {
            gHeldSettings->Saved = *this;
            return false;
        }
    }
    // A folder that cannot be made shows up as a failed write below.
    std::error_code Ignored;
    fs::create_directories(Path.parent_path(), Ignored);

    // These keys must match the ones in ApplyJson. A field added on one side only is either not
    // stored or not read back.
    json Root = json::object();
    Root["server_host"] = ServerHost;
    Root["server_port"] = ServerPort;
    Root["username"] = Username;
    Root["password"] = Password;
    Root["registration_email"] = RegistrationEmail;
    Root["engine_executable"] = EngineExecutable;
    Root["pr_downloader_executable"] = PrDownloaderExecutable;
    Root["curl_executable"] = CurlExecutable;
    Root["wget_executable"] = WgetExecutable;
    Root["map_mirror_url"] = MapMirrorUrl;
    Root["engine_mirror_url"] = EngineMirrorUrl;
    Root["rapid_repo_source"] = RapidRepoSource;
    Root["rapid_repo_master_url"] = RapidRepoMasterUrl;
    Root["last_battle_id"] = LastBattleID;
    Root["last_battle_host"] = LastBattleHost;
    Root["last_script_password"] = LastScriptPassword;
    Root["auto_launch_on_start"] = AutoLaunchOnStart;
    Root["unready_on_game_end"] = UnreadyOnGameEnd;
    Root["last_ready"] = LastReady;
    Root["last_spectator"] = LastSpectator;
    Root["working_directory"] = WorkingDirectory.string();
    Root["script_directory"] = ScriptDirectory.string();
    json Paths = json::array();
    for (const fs::path& Path : ContentPaths)
        Paths.push_back(Path.string());
    Root["content_paths"] = std::move(Paths);
    Root["lobby_top_buttons"] = json(LobbyTopButtons.empty() ? json::array() : json(LobbyTopButtons));
    return tarvik_io::WriteJsonAtomically(Path.string(), Root, 0600);
}

std::string SettingsFileNotice()
{
    std::lock_guard<std::mutex> Guard(HeldSettingsLock);
    // The path is worked out again, so the notice disappears when a changed environment moves the
    // settings file elsewhere.
    return gHeldSettings && gHeldSettings->Path == ConfigPath() ? gHeldSettings->Notice : std::string();
}

void SetSettingsFileOpener(int (*Open)(const char* Path))
{
    gOpenSettingsFile = Open;
}

void StartSettingsRun()
{
    std::lock_guard<std::mutex> Guard(HeldSettingsLock);
    gHeldSettings.reset();
}

} // namespace springlobby
