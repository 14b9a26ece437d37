#pragma once
// The lobby's persistent settings: server and account, engine and download tools, download
// sources, the battle last joined, launch behaviour, the engine's folders, extra content
// folders and the order of the page buttons. Kept in "vantrel.json", owner-only, because it
// holds the account and script passwords; neither is ever logged.

#include <filesystem>
#include <string>
#include <vector>

namespace springlobby {

inline constexpr const char* kDefaultLobbyServerHost = "lobby.springrts.com";
// The second lobby preset: the TechA community's server (the login page's captions name both).
inline constexpr const char* kTechALobbyServerHost = "lobby.techa-rts.com";
inline constexpr const char* kDefaultMapMirrorUrl = "http://springfiles.springrts.com/files/springrts/maps";
inline constexpr const char* kDefaultEngineMirrorUrl = "https://github.com/spring/spring/releases/download";
// The alternate rapid source's index, shared with the lobby's rapid-source choice.
inline constexpr const char* kBrennixRapidMasterUrl = "https://repos.brennix.net/repos.gz";
inline constexpr const char* kDefaultRapidRepoSource = "springrts";
inline constexpr const char* kBrennixRapidRepoSource = "brennix";

struct Settings
{
    std::string ServerHost = kDefaultLobbyServerHost;
    int ServerPort = 8200;
    std::string Username = "guest";
    std::string Password;
    std::string RegistrationEmail;
    std::string EngineExecutable;
    std::string PrDownloaderExecutable;
    std::string CurlExecutable;
    std::string WgetExecutable;
    std::string MapMirrorUrl = kDefaultMapMirrorUrl;
    std::string EngineMirrorUrl = kDefaultEngineMirrorUrl;
    std::string RapidRepoSource = kDefaultRapidRepoSource;
    std::string RapidRepoMasterUrl;
    int LastBattleID = -1;
    std::string LastBattleHost;
    std::string LastScriptPassword;
    bool AutoLaunchOnStart = true;
    bool UnreadyOnGameEnd = true;
    bool LastReady = false;
    bool LastSpectator = false;
    std::filesystem::path WorkingDirectory;
    std::filesystem::path ScriptDirectory;
    std::vector<std::filesystem::path> ContentPaths;
    std::vector<std::string> LobbyTopButtons;

    // Defaults, then the settings file, then the environment, then normalisation. Never
    // fails and never writes the settings file; a damaged one is copied to "vantrel.json.bad"
    // (the first free "vantrel.json.N.bad" beside earlier copies; the same damage once). A
    // file that exists but cannot be read, or a damaged one no copy of which can be kept, is
    // held: this run never writes over it (said once in the log, SettingsFileNotice says
    // why), starts from the defaults and keeps what Save is given in memory. The older
    // "spring_lobby.json" is read when "vantrel.json" is missing or cannot be opened.
    static Settings LoadDefaults();
    // Writes the settings file atomically, owner-only. False on any write error, and for a
    // held file, which keeps these settings in memory for the next LoadDefaults instead.
    bool Save() const;

    bool operator==(const Settings&) const = default;
};

// The folders of the current rule set (ForceWindowsRules); the environment is read afresh.
std::filesystem::path HomeDir();
std::filesystem::path SettingsBaseDir();
// Under Linux rules a private folder ("tarvik-spring-lobby-XXXXXX", 0700, in the system
// temporary folder) made once per process; a fixed shared name could be taken by another
// user first. Empty when it cannot be made.
std::filesystem::path SettingsDataDir();
std::filesystem::path ConfigPath();

// Why this run keeps the settings in memory, as a sentence for a status line; empty while the
// file is used.
std::string SettingsFileNotice();
// What opens the settings files for reading, with ::open's contract (a descriptor, or -1 and
// errno); null: ::open. Tests give one that fails as a file its user may not read.
void SetSettingsFileOpener(int (*Open)(const char* Path));
// A new run: settings held in memory by the last one are forgotten and the file read again.
void StartSettingsRun();

// The eight page names in their default order.
const std::vector<std::string>& DefaultLobbyTopButtons();

} // namespace springlobby
