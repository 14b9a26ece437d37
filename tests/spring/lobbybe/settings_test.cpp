// The lobby settings in a temporary home: defaults, the file with its damaged forms, the
// environment, both rule sets, saves that are atomic and owner-only, a file that cannot be
// read or kept aside and is never written over, and the private data folder that no other
// user can have made first.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "locked_folder.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_settings.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using springlobby::Settings;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

// Variables that could feed a value into the settings or folders. SetUp unsets them all, so the
// results do not depend on the machine that runs the tests; a new variable read by the settings
// belongs here too.
const char* const kLobbySettingsVariables[] = {
    "SPRING_LOBBY_HOST", "SPRING_LOBBY_PORT", "SPRING_LOBBY_USER", "SPRING_LOBBY_PASSWORD",
    "SPRING_LOBBY_EMAIL", "SPRING_ENGINE", "PR_DOWNLOADER", "CURL", "WGET", "SPRING_MAP_MIRROR_URL",
    "SPRING_ENGINE_MIRROR_URL", "VANTREL_RAPID_REPO_SOURCE", "VANTREL_RAPID_REPO_MASTER",
    "SPRING_LOBBY_WORKDIR", "SPRING_LOBBY_SCRIPTDIR", "SPRING_CONTENT_PATH", "USERPROFILE",
    "LOCALAPPDATA", "APPDATA", "WINEPREFIX", "USERNAME", "USER"};

int LobbyFileMode(const std::string& Path)
{
    // Gives the permission bits with the set-id and sticky bits, or -1 when the path cannot be
    // examined, which equals no real mode. Symbolic links are followed.
    struct stat Status{};
    return ::stat(Path.c_str(), &Status) == 0 ? int(Status.st_mode & 07777) : -1;
}

class settings : public ::testing::Test
{
protected:
    TempDir Dir{"tarvik-lobby-settings"};
    // The entries live as long as the fixture, so the temporary environment still holds while
    // TearDown runs.
    std::vector<std::unique_ptr<ScopedEnv>> Env;

    void SetUp() override
    {
        fs::create_directories(Dir / "home");
        fs::create_directories(Dir / "tmp");
        Set("HOME", Dir / "home");
        Set("TMPDIR", Dir / "tmp");
        Set("XDG_CONFIG_HOME", Dir / "home/.config");
        Set("XDG_DATA_HOME", Dir / "home/.local/share");
        for (const char* Name : kLobbySettingsVariables)
            Set(Name, std::nullopt);
        // Forces the Linux rules, whatever the platform would choose; a test of the Windows rules
        // switches over for itself.
        springlobby::SetForceWindowsRulesOverride(false);
    }
    void TearDown() override
    {
        // The rule override, the file opener and the state of the run belong to the process and
        // not to a Settings object. Left in place they would reach into the next test.
        springlobby::SetForceWindowsRulesOverride(std::nullopt);
        springlobby::SetSettingsFileOpener(nullptr);
        springlobby::StartSettingsRun();
    }

    void Set(const std::string& Name, const std::optional<std::string>& Value)
    {
        Env.push_back(std::make_unique<ScopedEnv>(Name, Value));
    }
    // Written out by hand rather than taken from ConfigPath, so a wrong path there shows up as a
    // missing file.
    std::string ConfigFile() const { return Dir / "home/.config/tarvik/vantrel.json"; }
    void WriteConfig(const std::string& Text, const std::string& Name = "vantrel.json")
    {
        tarvik_test::WriteFile(Dir / ("home/.config/tarvik/" + Name), Text);
    }
};

TEST_F(settings, NoFileGivesTheDefaults)
{
    const Settings S = Settings::LoadDefaults();
    // A plain Settings object has no folders and no buttons; LoadDefaults fills these in. The
    // whole comparison also catches any other field that loading would change.
    Settings Expected;
    Expected.WorkingDirectory = springlobby::SettingsDataDir();
    Expected.ScriptDirectory = springlobby::SettingsDataDir();
    Expected.LobbyTopButtons = {"Login", "Log", "Chat", "Battles", "Room", "Sync", "Downloads", "Settings"};
    EXPECT_EQ(S, Expected);
    EXPECT_EQ(S.ServerPort, 8200);
    EXPECT_EQ(S.Username, "guest");
    EXPECT_EQ(S.RapidRepoSource, "springrts");
    EXPECT_TRUE(S.RapidRepoMasterUrl.empty());
    EXPECT_EQ(S.LastBattleID, -1);
    EXPECT_TRUE(S.AutoLaunchOnStart && S.UnreadyOnGameEnd && !S.LastReady && !S.LastSpectator);
    // The addresses are checked by their beginning or end only, so the host can change without
    // touching this test.
    EXPECT_EQ(std::string(springlobby::kDefaultMapMirrorUrl).rfind("http://", 0), 0u);
    EXPECT_TRUE(std::string(springlobby::kDefaultMapMirrorUrl).ends_with("/files/springrts/maps"));
    EXPECT_TRUE(std::string(springlobby::kDefaultEngineMirrorUrl).ends_with("/releases/download"));
    EXPECT_TRUE(std::string(springlobby::kBrennixRapidMasterUrl).ends_with("/repos.gz"));
    EXPECT_FALSE(fs::exists(ConfigFile())) << "loading never writes the file";
}

struct LobbySettingsCase
{
    const char* Name;
    const char* File; // nullptr: no file
    std::vector<std::pair<std::string, std::string>> Environment;
    // Receives the settings loaded with both the file and the environment of the case in place.
    std::function<void(const Settings&)> Check;
};

TEST_F(settings, FileAndEnvironmentCases)
{
    const std::string Master = springlobby::kBrennixRapidMasterUrl;
    // Each entry gives one file, or none, and the variables to set on top of it. The environment
    // is applied after the file and wins over it where its value is usable.
    const std::vector<LobbySettingsCase> Cases = {
        {"empty button list", R"({"lobby_top_buttons": []})", {},
         [](const Settings& S) { EXPECT_EQ(S.LobbyTopButtons, springlobby::DefaultLobbyTopButtons()); }},
        {"non-strings skipped", R"({"lobby_top_buttons": ["Chat", 3, "Login"]})", {},
         [](const Settings& S) { EXPECT_EQ(S.LobbyTopButtons, (std::vector<std::string>{"Chat", "Login"})); }},
        {"string port stops the reading",
         R"({"server_host": "h.example", "server_port": "8300", "username": "ann", "password": "pw"})", {},
         [](const Settings& S) {
             // The fields are read in a fixed order until one has the wrong type. The host comes
             // before the port and is kept; user name and password come after it and keep their
             // defaults although their values are sound.
             EXPECT_EQ(S.ServerHost, "h.example");
             EXPECT_EQ(S.ServerPort, 8200);
             EXPECT_EQ(S.Username, "guest");
             EXPECT_EQ(S.Password, "");
         }},
        {"trailing text is a parse error", R"({"username": "ann"} x)", {},
         [](const Settings& S) { EXPECT_EQ(S.Username, "guest"); }},
        {"boolean and floating ports", R"({"server_port": 8300.7, "last_battle_id": true})", {},
         [](const Settings& S) {
             // Numbers are converted rather than refused: 8300.7 loses its fraction and true
             // counts as 1. Only a text in place of the port stops the reading.
             EXPECT_EQ(S.ServerPort, 8300);
             EXPECT_EQ(S.LastBattleID, 1);
         }},
        {"port 8300x", nullptr, {{"SPRING_LOBBY_PORT", "8300x"}},
         [](const Settings& S) { EXPECT_EQ(S.ServerPort, 8300); }},
        {"port abc", R"({"server_port": 8301})", {{"SPRING_LOBBY_PORT", "abc"}},
         [](const Settings& S) { EXPECT_EQ(S.ServerPort, 8301); }},
        {"port beyond int", nullptr, {{"SPRING_LOBBY_PORT", "99999999999"}},
         [](const Settings& S) { EXPECT_EQ(S.ServerPort, 8200); }},
        {"port 0 from the file", R"({"server_port": 0})", {},
         [](const Settings& S) { EXPECT_EQ(S.ServerPort, 0); }},
        {"port 70000 from the environment", nullptr, {{"SPRING_LOBBY_PORT", " 70000"}},
         [](const Settings& S) { EXPECT_EQ(S.ServerPort, 70000); }},
        {"capital Brennix", R"({"rapid_repo_source": "Brennix", "rapid_repo_master_url": "https://x/repos.gz"})", {},
         [](const Settings& S) {
             // The source name is compared with its case. "Brennix" is not known, so the source
             // falls back to springrts, and the master address given with it is dropped.
             EXPECT_EQ(S.RapidRepoSource, "springrts");
             EXPECT_EQ(S.RapidRepoMasterUrl, "");
         }},
        {"brennix without master", R"({"rapid_repo_source": "brennix"})", {},
         [Master](const Settings& S) {
             // The source alone is enough: an empty master address is filled with the built-in
             // one.
             EXPECT_EQ(S.RapidRepoSource, "brennix");
             EXPECT_EQ(S.RapidRepoMasterUrl, Master);
         }},
        {"built-in master picks brennix", R"({"rapid_repo_source": "springrts"})",
         {{"VANTREL_RAPID_REPO_MASTER", Master}},
         [Master](const Settings& S) {
             // Here the address decides: the built-in master in the environment overrules the
             // source named in the file.
             EXPECT_EQ(S.RapidRepoSource, "brennix");
             EXPECT_EQ(S.RapidRepoMasterUrl, Master);
         }},
        {"other master keeps springrts", R"({"rapid_repo_source": "springrts"})",
         {{"VANTREL_RAPID_REPO_MASTER", "https://other/repos.gz"}},
         [](const Settings& S) {
             // With springrts as the source, a foreign master address is cleared rather than
             // stored beside it.
             EXPECT_EQ(S.RapidRepoSource, "springrts");
             EXPECT_EQ(S.RapidRepoMasterUrl, "");
         }},
        {"file folders never survive", R"({"working_directory": "/srv/w", "script_directory": "/srv/s"})", {},
         [](const Settings& S) {
             // Both folders in the file are ignored and replaced by the data folder, which on
             // Linux is made anew for each process. The next case shows that the environment can
             // still set them.
             EXPECT_EQ(S.WorkingDirectory, springlobby::SettingsDataDir());
             EXPECT_EQ(S.ScriptDirectory, springlobby::SettingsDataDir());
         }},
        {"folders from the environment", nullptr,
         {{"SPRING_LOBBY_WORKDIR", "/srv/w"}, {"SPRING_LOBBY_SCRIPTDIR", "/srv/s"}},
         [](const Settings& S) {
             EXPECT_EQ(S.WorkingDirectory, fs::path("/srv/w"));
             EXPECT_EQ(S.ScriptDirectory, fs::path("/srv/s"));
         }},
        {"content path appended whole", R"({"content_paths": ["/a"]})", {{"SPRING_CONTENT_PATH", "/m1:/m2"}},
         [](const Settings& S) { EXPECT_EQ(S.ContentPaths, (std::vector<fs::path>{"/a", "/m1:/m2"})); }},
        {"environment overrides and empty counts as unset", R"({"username": "ann", "password": "pw"})",
         {{"SPRING_LOBBY_USER", "bob"}, {"SPRING_LOBBY_PASSWORD", ""}, {"CURL", "/bin/curl"}},
         [](const Settings& S) {
             // An empty variable does not erase the password from the file.
             EXPECT_EQ(S.Username, "bob");
             EXPECT_EQ(S.Password, "pw");
             EXPECT_EQ(S.CurlExecutable, "/bin/curl");
         }},
        {"not an object", R"([1, 2])", {}, [](const Settings& S) { EXPECT_EQ(S.Username, "guest"); }},
    };
    for (const LobbySettingsCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::error_code Ignored;
        // Each case starts without the file of the one before; with the error code a missing file
        // is no problem and nothing is thrown.
        fs::remove(ConfigFile(), Ignored);
        if (Case.File)
            WriteConfig(Case.File);
        // Declared inside the loop, so the variables of a case are restored before the next one
        // begins.
        std::vector<std::unique_ptr<ScopedEnv>> CaseEnv;
        for (const auto& [Name, Value] : Case.Environment)
            CaseEnv.push_back(std::make_unique<ScopedEnv>(Name, Value));
        Case.Check(Settings::LoadDefaults());
    }
}

TEST_F(settings, WindowsRulesFilterPathsAndPrograms)
{
    springlobby::SetForceWindowsRulesOverride(true);
    Set("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    // The raw string leaves the backslashes to the JSON reader, which halves them: the last path
    // is \\server\share once read.
    WriteConfig(R"({"content_paths": ["/home/u/maps", "D:\\Games", "\\\\server\\share"],
                    "engine_executable": "/usr/bin/spring", "pr_downloader_executable": "C:\\Spring\\pr.exe",
                    "curl_executable": "/usr/bin/curl"})");
    // The file was written to the Linux place. With APPDATA set to that folder, the Windows rules
    // look for it in the subfolder Vantrel, so it is moved there before loading.
    Set("APPDATA", (Dir / "home/.config/tarvik").c_str());
    // APPDATA names the settings folder's parent under Windows rules.
    fs::create_directories(Dir / "home/.config/tarvik/Vantrel");
    fs::rename(ConfigFile(), Dir / "home/.config/tarvik/Vantrel/vantrel.json");
    const Settings S = Settings::LoadDefaults();
    // Paths with a drive letter and network shares stay, and the one starting with a single slash
    // is dropped. The engine path is cleared by the same rule, but curl's path is not filtered.
    EXPECT_EQ(S.ContentPaths, (std::vector<fs::path>{"D:\\Games", "\\\\server\\share"}));
    EXPECT_EQ(S.EngineExecutable, "");
    EXPECT_EQ(S.PrDownloaderExecutable, "C:\\Spring\\pr.exe");
    EXPECT_EQ(S.CurlExecutable, "/usr/bin/curl");
    EXPECT_EQ(S.WorkingDirectory, fs::path("C:\\Users\\u\\AppData\\Local") / "Vantrel");

    Set("SPRING_LOBBY_WORKDIR", "/tmp/w");
    Set("SPRING_ENGINE", "C:\\Spring\\spring.exe");
    const Settings T = Settings::LoadDefaults();
    // The folder from the environment is filtered as well: /tmp/w is refused and the default
    // stays, while the engine with a drive letter is accepted.
    EXPECT_EQ(T.WorkingDirectory, fs::path("C:\\Users\\u\\AppData\\Local") / "Vantrel");
    EXPECT_EQ(T.EngineExecutable, "C:\\Spring\\spring.exe");
}

struct LobbyFolderCase
{
    const char* Name;
    bool bWindows;
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment;
    std::string Home, Base, Data; // empty Data: the private Linux folder
};

TEST_F(settings, FoldersUnderBothRuleSets)
{
    // Under Windows rules a missing folder variable is replaced by another that is set, and
    // without any of them the paths are built inside a Wine prefix. The Linux cases also show that
    // XDG_CONFIG_HOME is not consulted: the fixture sets it, yet the base follows HOME. An empty
    // HOME counts as unset and gives the current folder.
    const std::vector<LobbyFolderCase> Cases = {
        {"linux", false, {{"HOME", "/h"}}, "/h", "/h/.config/tarvik", ""},
        {"linux without home", false, {{"HOME", std::nullopt}}, ".", "./.config/tarvik", ""},
        {"linux empty home", false, {{"HOME", ""}}, ".", "./.config/tarvik", ""},
        {"windows profile", true, {{"USERPROFILE", "C:/P"}, {"APPDATA", "C:/R"}, {"LOCALAPPDATA", "C:/L"}},
         "C:/P", "C:/R/Vantrel", "C:/L/Vantrel"},
        {"windows local only", true, {{"LOCALAPPDATA", "C:/L"}}, "C:/L", "C:/L/Vantrel", "C:/L/Vantrel"},
        {"windows roaming only", true, {{"APPDATA", "C:/R"}}, "C:/R", "C:/R/Vantrel", "C:/R/Vantrel"},
        {"wine prefix", true, {{"WINEPREFIX", "/w"}, {"USERNAME", "ann"}}, "/w/drive_c/users/ann",
         "/w/drive_c/users/ann/AppData/Roaming/Vantrel", "/w/drive_c/users/ann/AppData/Local/Vantrel"},
        {"wine in home", true, {{"HOME", "/h"}, {"USER", "bob"}}, "/h/.wine/drive_c/users/bob",
         "/h/.wine/drive_c/users/bob/AppData/Roaming/Vantrel", "/h/.wine/drive_c/users/bob/AppData/Local/Vantrel"},
        {"wine nothing set", true, {{"HOME", std::nullopt}}, ".wine/drive_c/users/kessor",
         ".wine/drive_c/users/kessor/AppData/Roaming/Vantrel", ".wine/drive_c/users/kessor/AppData/Local/Vantrel"},
    };
    for (const LobbyFolderCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        springlobby::SetForceWindowsRulesOverride(Case.bWindows);
        std::vector<std::unique_ptr<ScopedEnv>> CaseEnv;
        for (const auto& [Name, Value] : Case.Environment)
            CaseEnv.push_back(std::make_unique<ScopedEnv>(Name, Value));
        EXPECT_EQ(springlobby::HomeDir(), fs::path(Case.Home));
        EXPECT_EQ(springlobby::SettingsBaseDir(), fs::path(Case.Base));
        EXPECT_EQ(springlobby::ConfigPath(), fs::path(Case.Base) / "vantrel.json");
        // The Linux data folder has a name that differs from process to process, so it cannot be
        // listed here and has a test of its own.
        if (!Case.Data.empty()) {
            EXPECT_EQ(springlobby::SettingsDataDir(), fs::path(Case.Data));
        }
    }
}

TEST_F(settings, HomeUnsetPutsTheFileBelowTheCurrentFolder)
{
    Set("HOME", std::nullopt);
    // The current folder belongs to the whole process. It is put back right after the save and
    // before any check, so a failure cannot leave later tests inside a folder that is about to be
    // deleted.
    const fs::path Before = fs::current_path();
    fs::current_path(Dir.Path());
    Settings S;
    S.Username = "here";
    const bool bSaved = S.Save();
    fs::current_path(Before);
    EXPECT_TRUE(bSaved);
    EXPECT_TRUE(fs::is_regular_file(Dir / ".config/tarvik/vantrel.json"));
}

TEST_F(settings, OlderFileIsReadAndLeftUntouched)
{
    const std::string Older = R"({"username": "old-name", "server_port": 8123})";
    // The older name is read when the current file does not exist. Saving writes the current name
    // only, and from then on that file is the one loaded.
    WriteConfig(Older, "spring_lobby.json");
    const Settings S = Settings::LoadDefaults();
    EXPECT_EQ(S.Username, "old-name");
    EXPECT_EQ(S.ServerPort, 8123);
    ASSERT_TRUE(S.Save());
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "home/.config/tarvik/spring_lobby.json"), Older);
    EXPECT_TRUE(fs::exists(ConfigFile()));
    EXPECT_EQ(Settings::LoadDefaults(), S);
}

TEST_F(settings, SavedFileMatchesTheGoldenFileAndIsOwnerOnly)
{
    Settings S;
    S.ServerHost = "lobby.example";
    S.Password = "s3cret";
    S.LastScriptPassword = "sp";
    S.WorkingDirectory = "/srv/work";
    S.ScriptDirectory = "/srv/script";
    S.ContentPaths = {"/a", "/b"};
    S.RegistrationEmail = "\xc3\xa9@example";
    ASSERT_TRUE(S.Save());
    // Compared byte for byte: keys in alphabetical order, two spaces of indentation, UTF-8 text
    // left unescaped and a line break at the end. The button list is empty because this object was
    // not made by LoadDefaults. A new saved field must be added here in its sorted place.
    const std::string Golden = std::string("{\n") +
        "  \"auto_launch_on_start\": true,\n"
        "  \"content_paths\": [\n    \"/a\",\n    \"/b\"\n  ],\n"
        "  \"curl_executable\": \"\",\n"
        "  \"engine_executable\": \"\",\n"
        "  \"engine_mirror_url\": \"" + springlobby::kDefaultEngineMirrorUrl + "\",\n"
        "  \"last_battle_host\": \"\",\n"
        "  \"last_battle_id\": -1,\n"
        "  \"last_ready\": false,\n"
        "  \"last_script_password\": \"sp\",\n"
        "  \"last_spectator\": false,\n"
        "  \"lobby_top_buttons\": [],\n"
        "  \"map_mirror_url\": \"" + springlobby::kDefaultMapMirrorUrl + "\",\n"
        "  \"password\": \"s3cret\",\n"
        "  \"pr_downloader_executable\": \"\",\n"
        "  \"rapid_repo_master_url\": \"\",\n"
        "  \"rapid_repo_source\": \"springrts\",\n"
        "  \"registration_email\": \"\xc3\xa9@example\",\n"
        "  \"script_directory\": \"/srv/script\",\n"
        "  \"server_host\": \"lobby.example\",\n"
        "  \"server_port\": 8200,\n"
        "  \"unready_on_game_end\": true,\n"
        "  \"username\": \"guest\",\n"
        "  \"wget_executable\": \"\",\n"
        "  \"working_directory\": \"/srv/work\"\n"
        "}\n";
    EXPECT_EQ(tarvik_test::ReadFile(ConfigFile()), Golden);
    // The file holds the passwords as plain text, so nobody but the owner may read it.
    EXPECT_EQ(LobbyFileMode(ConfigFile()), 0600);

    // An existing file readable by others becomes owner-only too.
    ::chmod(ConfigFile().c_str(), 0644);
    ASSERT_TRUE(S.Save());
    EXPECT_EQ(LobbyFileMode(ConfigFile()), 0600);
}

TEST_F(settings, DamagedFileIsKeptAsideWithItsPassword)
{
    // The port is a text, so reading stops there and the password never reaches the Settings
    // object. A later save would then lose it for good, which is why the damaged bytes are copied
    // aside.
    const std::string Damaged = R"({"server_host": "h", "server_port": "8200", "password": "keep-me"})";
    WriteConfig(Damaged);
    WriteConfig("older copy", "vantrel.json.bad");
    const Settings S = Settings::LoadDefaults();
    EXPECT_EQ(S.ServerHost, "h");
    EXPECT_EQ(S.Password, "");
    // The name .bad is already taken by the older copy, so this one goes to .1.bad.
    const std::string Bad = ConfigFile() + ".bad", Copy = ConfigFile() + ".1.bad";
    EXPECT_EQ(tarvik_test::ReadFile(Bad), "older copy") << "an earlier copy is never replaced";
    EXPECT_EQ(tarvik_test::ReadFile(Copy), Damaged);
    EXPECT_EQ(LobbyFileMode(Copy), 0600);
    EXPECT_EQ(tarvik_test::ReadFile(ConfigFile()), Damaged) << "loading leaves the file itself";

    // The same damage read again is kept once; another damaged file gets a copy of its own.
    Settings::LoadDefaults();
    // The copies are compared by content; without that, each start with the same damaged file
    // would add another one.
    EXPECT_FALSE(fs::exists(ConfigFile() + ".2.bad"));
    const std::string Other = R"({"username": 5})";
    WriteConfig(Other);
    Settings::LoadDefaults();
    EXPECT_EQ(tarvik_test::ReadFile(ConfigFile() + ".2.bad"), Other);
    EXPECT_EQ(tarvik_test::ReadFile(Copy), Damaged);
    // The copy is made without leaving its temporary file behind.
    EXPECT_TRUE(tarvik_test::EntriesStartingWith(fs::path(ConfigFile()).parent_path(), "vantrel.json.tmp").empty());

    // A sound file, or the older file, makes no copy.
    for (const std::string& Kept : {Bad, Copy, ConfigFile() + ".2.bad"})
        fs::remove(Kept);
    // The copies are removed first, so any that appears below was made by these two loads.
    WriteConfig(R"({"username": "fine"})");
    Settings::LoadDefaults();
    fs::remove(ConfigFile());
    WriteConfig("{broken", "spring_lobby.json");
    Settings::LoadDefaults();
    EXPECT_FALSE(fs::exists(Bad));
    EXPECT_FALSE(fs::exists(Copy));
}

TEST_F(settings, KilledSaveLeavesTheOldOrTheNewFileWhole)
{
    Settings Old;
    Old.Username = "old";
    ASSERT_TRUE(Old.Save());
    const std::string OldText = tarvik_test::ReadFile(ConfigFile());
    Settings New;
    New.Username = "new";
    // 2000 paths make the new file long, so that a kill has a better chance of landing in the
    // middle of writing it.
    New.ContentPaths.assign(2000, fs::path("/a/long/content/folder/name"));
    std::string NewText;
    // Odd rounds save the new settings and even ones the old. The wait grows from 200 to 6050
    // microseconds, which moves the kill across different points of a save.
    for (int Round = 0; Round < 40; ++Round) {
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        // The child saves without end and leaves this loop only by being killed, so it never goes
        // on into the parent's checks.
        if (Child == 0) {
            for (;;)
                (Round % 2 ? New : Old).Save();
        }
        // Kill at a varying point of its saves; no timing is asserted.
        ::usleep(static_cast<useconds_t>(200 + Round * 150));
        ::kill(Child, SIGKILL);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        const std::string Text = tarvik_test::ReadFile(ConfigFile());
        // The first text that differs from the old one is taken as the new file. Whether it was
        // whole is settled at the end, when it is compared with the result of a save that was
        // allowed to finish.
        if (NewText.empty() && Text != OldText)
            NewText = Text;
        EXPECT_TRUE(Text == OldText || Text == NewText) << "round " << Round;
        EXPECT_EQ(LobbyFileMode(ConfigFile()), 0600);
    }
    ASSERT_TRUE(New.Save());
    const std::string Final = tarvik_test::ReadFile(ConfigFile());
    // Stays empty if every kill came before a new file was in place; then there is nothing to
    // compare.
    if (!NewText.empty()) {
        EXPECT_EQ(NewText, Final);
    }
}

TEST_F(settings, UnwritableFolderGivesFalse)
{
    // A file where the settings folder belongs defeats even a superuser.
    tarvik_test::WriteFile(Dir / "home/.config/tarvik", "not a folder");
    Settings S;
    // The failure comes back as a plain false and not as an exception.
    EXPECT_FALSE(S.Save());
}

// Root reads a file of mode 000; these fail the open as the system would.
int LobbySettingsOpenDenied(const char*)
{
    // The replacement behaves like open: it returns -1 and leaves the reason in errno.
    errno = EACCES;
    return -1;
}
int LobbySettingsOpenFailsWithIoError(const char*)
{
    errno = EIO;
    return -1;
}

// A file the run never saw whole is never written over: the run starts from the defaults,
// says why once, keeps every save in memory (the next load returns it), and leaves the file
// as it was, also once it could be read or written again; the next run reads it.
TEST_F(settings, AFileThatCannotBeReadOrKeptAsideIsNeverWrittenOver)
{
    // Sound would give "ann" and port 8301 if it were read, so the defaults found below prove that
    // nothing of it was used. Damaged breaks off in the middle of the JSON.
    const std::string Sound = R"({"username": "ann", "password": "secret", "server_port": 8301})";
    const std::string Damaged = R"({"username": "ann", "password": )";
    enum class Fault
    {
        Denied,
        IoError,
        Fifo,
        // This file can be read but not copied aside, as its folder takes no new names.
        // Overwriting it would destroy the last copy of its password.
        DamagedInLockedFolder,
    };
    const struct
    {
        const char* What;
        Fault Kind;
        const char* Said;
    } Cases[] = {
        {"no permission", Fault::Denied, "cannot be read"},
        {"an I/O error", Fault::IoError, "cannot be read"},
        {"a FIFO in its place", Fault::Fifo, "cannot be read"},
        {"damaged, in a folder that takes no new names", Fault::DamagedInLockedFolder, "cannot be kept aside"},
    };
    const std::string Folder = Dir / "home/.config/tarvik";
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Forgets the settings held in memory by the case before; otherwise the load below would
        // return those.
        springlobby::StartSettingsRun();
        fs::remove(ConfigFile());
        const std::string Bytes = Case.Kind == Fault::DamagedInLockedFolder ? Damaged : Sound;
        // Optional so that the lock can be taken in one case and released in the middle of it.
        std::optional<tarvik_test::LockedFolder> Lock;
        switch (Case.Kind) {
        case Fault::Denied:
            WriteConfig(Bytes);
            // Other users get the real refusal through mode 000; for root it has to be simulated.
            if (::geteuid() == 0)
                springlobby::SetSettingsFileOpener(LobbySettingsOpenDenied);
            else
                ASSERT_EQ(::chmod(ConfigFile().c_str(), 0), 0);
            break;
        case Fault::IoError:
            WriteConfig(Bytes);
            springlobby::SetSettingsFileOpener(LobbySettingsOpenFailsWithIoError);
            break;
        case Fault::Fifo:
            fs::create_directories(Folder);
            // An ordinary open for reading would block here, since no process writes to the FIFO.
            // Loading has to notice what it is and return.
            ASSERT_EQ(::mkfifo(ConfigFile().c_str(), 0600), 0);
            break;
        case Fault::DamagedInLockedFolder:
            WriteConfig(Bytes);
            Lock.emplace(Folder);
            // The skip leaves the whole test, but this is the last case and the others have run by
            // then.
            if (!Lock->Locked())
                GTEST_SKIP() << "this file system cannot lock a folder";
            break;
        }

        Settings S = Settings::LoadDefaults();
        EXPECT_EQ(S.Username, "guest") << "the defaults";
        EXPECT_EQ(S.Password, "");
        EXPECT_NE(springlobby::SettingsFileNotice().find(Case.Said), std::string::npos)
            << springlobby::SettingsFileNotice();
        S.Username = "bob";
        S.AutoLaunchOnStart = false;
        // False tells the caller that nothing reached the disk, although the settings are kept for
        // the rest of the run.
        EXPECT_FALSE(S.Save()) << "nothing written";
        const Settings Again = Settings::LoadDefaults();
        EXPECT_EQ(Again, S) << "kept in memory";

        // Readable and writable again, within the same run: still never written over.
        Lock.reset();
        springlobby::SetSettingsFileOpener(nullptr);
        ::chmod(ConfigFile().c_str(), 0600);
        S.Username = "carol";
        // The fault is gone by now, so a refusal here comes from what the run remembers and not
        // from the file system.
        EXPECT_FALSE(S.Save());
        EXPECT_EQ(Settings::LoadDefaults().Username, "carol");
        if (Case.Kind == Fault::Fifo) {
            // Only the type is checked, because reading the FIFO would wait for a writer.
            EXPECT_EQ(fs::status(ConfigFile()).type(), fs::file_type::fifo) << "the FIFO is left in its place";
            fs::remove(ConfigFile());
        } else {
            EXPECT_EQ(tarvik_test::ReadFile(ConfigFile()), Bytes) << "the file is as it was";
        }
        // The dot at the end of the prefix leaves out the file itself but catches every .bad copy
        // and temporary file.
        EXPECT_TRUE(tarvik_test::EntriesStartingWith(Folder, "vantrel.json.").empty()) << "no copy, no temporary";

        // The next run reads the file again.
        springlobby::StartSettingsRun();
        EXPECT_EQ(springlobby::SettingsFileNotice(), "");
        // The FIFO has been removed and the damaged file is still broken, so only these two cases
        // have a sound file to read again.
        if (Case.Kind == Fault::Denied || Case.Kind == Fault::IoError) {
            EXPECT_EQ(Settings::LoadDefaults().Username, "ann");
        }
    }
}

TEST_F(settings, InvalidUtf8IsWrittenAsReplacementCharacter)
{
    Settings S;
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    S.Username = "a\xff" "b";
    ASSERT_TRUE(S.Save());
    // The bytes ef bf bd are U+FFFD in UTF-8. The original byte is lost, and loading gives the
    // replaced name.
    EXPECT_NE(tarvik_test::ReadFile(ConfigFile()).find("\"username\": \"a\xef\xbf\xbd" "b\""), std::string::npos);
    EXPECT_EQ(Settings::LoadDefaults().Username, "a\xef\xbf\xbd" "b");
}

// The private folder as the child saw it, read through a pipe.
std::string LobbyDataDirOfChild()
{
    // A second process is needed because the folder is chosen once per process. Gives an empty
    // text when no pipe can be made.
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {};
    const pid_t Child = ::fork();
    // The child sends its path and leaves by _exit, so it runs none of the test program's exit
    // handlers.
    if (Child == 0) {
        const std::string Path = springlobby::SettingsDataDir().string();
        ssize_t Ignored = ::write(Pipe[1], Path.data(), Path.size());
        (void)Ignored;
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Path;
    char Buffer[512];
    // Reads until the end of the pipe, which comes only because the parent has closed its own
    // writing end above; otherwise the loop would wait for ever.
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Path.append(Buffer, std::size_t(Got));
    ::close(Pipe[0]);
    ::waitpid(Child, nullptr, 0);
    return Path;
}

TEST_F(settings, DataFolderIsPrivateToTheProcess)
{
    // What another local user could have put at the shared fixed name first.
    const fs::path Fixed = fs::path(Dir / "tmp") / "tarvik-spring-lobby";
    // The link at the fixed name points here, so anything written through it would show up in this
    // folder. The last check of the test finds it empty.
    fs::create_directories(Dir / "elsewhere");
    fs::create_directory_symlink(Dir / "elsewhere", Fixed);
    const std::string Foreign = Dir / "tmp/tarvik-spring-lobby-foreign";
    // The second name starts with the same prefix as the private folder, is open to everyone and
    // belongs to another user after the chown. A search by prefix alone could pick it up.
    ASSERT_EQ(std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 0777 '" + Foreign +
                           "' 2>/dev/null || mkdir -m 0777 '" + Foreign + "'").c_str()) >= 0, true);
    ASSERT_EQ(::chown(Foreign.c_str(), 65534, 65534), 0);

    const fs::path Mine = springlobby::SettingsDataDir();
    ASSERT_FALSE(Mine.empty());
    EXPECT_EQ(Mine.parent_path(), fs::path(Dir / "tmp"));
    EXPECT_TRUE(Mine.filename().string().starts_with("tarvik-spring-lobby-"));
    // The six X stand for the part that varies, so the length is fixed while the text is not.
    EXPECT_EQ(Mine.filename().string().size(), std::string("tarvik-spring-lobby-XXXXXX").size());
    EXPECT_NE(Mine, Fixed);
    EXPECT_NE(Mine, fs::path(Foreign));
    // symlink_status does not follow links, so a link to a folder would fail here where a plain
    // status would accept it. lstat below checks the owner in the same way.
    EXPECT_EQ(fs::symlink_status(Mine).type(), fs::file_type::directory);
    EXPECT_EQ(LobbyFileMode(Mine.string()), 0700);
    struct stat Status{};
    ASSERT_EQ(::lstat(Mine.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_uid, ::getuid());
    // A new folder on each call would scatter the files of one run over several places.
    EXPECT_EQ(springlobby::SettingsDataDir(), Mine) << "reused within the process";
    EXPECT_EQ(Settings::LoadDefaults().WorkingDirectory, Mine);

    // The parent has already chosen its folder when it forks, so the children inherit that choice
    // in memory. They must still get folders of their own, which means that the stored path has to
    // be tied to the process.
    const std::string First = LobbyDataDirOfChild();
    const std::string Second = LobbyDataDirOfChild();
    EXPECT_FALSE(First.empty());
    EXPECT_NE(First, Second);
    EXPECT_NE(First, Mine.string());
    EXPECT_TRUE(fs::is_empty(Dir / "elsewhere"));
}

} // namespace
