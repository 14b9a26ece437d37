// The lobby window's life cycle and connection bookkeeping without a server, or against a
// port nothing listens on: the server source parser, the status text on the stepped clock,
// the log forms of sent and received lines, the global keys, the page and rate limits, the
// status bar's refresh rate, Init with and without a stored password, a settings file that
// cannot be read (and the older file read in its place), Destroy run once, and the desktop's
// registration of the window and its link opener.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop_windows.h"
#include "build_paths.h"
#include "lobbywindow_fixture.h"
#include "shell/window_registry.h"
#include "spring/springlobby_settings.h"
#include "temp_dir.h"

namespace {

using lobbywin_test::gLobbyWinTicks;

// Drives the lobby window directly: a test writes a settings file, makes a window, steps the tick
// counter by hand and compares the window's own fields, log and status text with the expected
// ones. Make() replaces the fixture's one window, so a reference from an earlier Make() is dead
// after the next. WriteSettings has to come before Init, which reads the file; BackgroundTick then
// refreshes the status text and brings in what the connection reported. The last two tests go
// through the desktop's registry instead, and there SessionAdoptingTarvik owns the windows.
class session : public lobbywin_test::LobbyWindowTest
{
};

// Keeps the windows the registry makes and runs their Init, as the desktop does.
class SessionAdoptingTarvik : public lobbywin_test::NoteTarvik
{
public:
    // The adopted windows are held by raw pointer and belong to this object, so it shuts each down
    // with Destroy before deleting it. This also runs when a failed ASSERT leaves the test early.
    ~SessionAdoptingTarvik() override
    {
        for (GLWindow* W : Adopted) {
            W->Destroy();
            delete W;
        }
    }
    std::vector<GLWindow*> Adopted;
    // Parallel to Adopted: entry i is what Init returned for window i.
    std::vector<bool> InitResults;

protected:
    // Runs inside the registry's Create, so Init has finished and its result is stored by the time
    // Create returns to the test. The window is stored before Init runs, so one whose Init fails
    // is still destroyed with the rest.
    void AdoptWindow(std::uint64_t, GLWindow* W) override
    {
        Adopted.push_back(W);
        InitResults.push_back(W->Init());
    }
};

} // namespace

// Each text is applied to a window set to "before" and 8200, so the table shows which parts a text
// replaces and which it leaves. The window's settings and its state must agree afterwards.
TEST_F(session, ServerSourceTextEdgeCases)
{
    struct Case
    {
        const char* Text;
        const char* Host;
        int Port; // after starting from 8200
    };
    const Case Cases[] = {
        {"  tcp://lobby.example.org:8300/some/path  ", "lobby.example.org", 8300},
        {"lobby.example.org:8300", "lobby.example.org", 8300},
        {"lobby.example.org", "lobby.example.org", 8200},
        {"lobby.example.org:", "lobby.example.org:", 8200},
        {"lobby.example.org:99999", "lobby.example.org", 65535},
        {"lobby.example.org:83a0", "lobby.example.org:83a0", 8200},
        {"lobby.example.org:99999999999999999999999", "lobby.example.org", 8200},
        {"a:b:8301", "a:b", 8301},
        {"host:0", "host", 0},
        {"tcp:///path", "", 8200},
        {"\t \n ", "", 0},
        {"", "", 0},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        W.Settings.ServerHost = "before";
        W.Settings.ServerPort = 8200;
        W.SetServerSourceText(C.Text);
        EXPECT_EQ(W.Settings.ServerHost, C.Host) << '"' << C.Text << '"';
        EXPECT_EQ(W.Settings.ServerPort, C.Port) << '"' << C.Text << '"';
        EXPECT_EQ(W.State.ServerHost, W.Settings.ServerHost);
        EXPECT_EQ(W.State.ServerPort, W.Settings.ServerPort);
    }
}

TEST_F(session, ConnectionStatusTextInEveryBranch)
{
    // The stepped clock counts milliseconds and the window's deadlines are in seconds, so the
    // 100000 ticks set by SetUp give 100.0 here.
    const double Now = double(gLobbyWinTicks) * 0.001;
    struct Case
    {
        const char* Name;
        double ReconnectAt; // 0 unarmed, else seconds from now
        bool Connected, LoggedIn, Relogin, Stale;
        int Current, Desired;
        const char* RejoinHost; // "" for none
        const char* Expected;
    };
    // Several rows set more than one condition to fix which one wins. An armed reconnect shows
    // only while disconnected. Once logged in, stale room state comes before the current room, the
    // current room before the desired one, and the desired room before the host waited for. The
    // countdown rounds up, so 1.2 s shows as 2s and 0.4 s as 1s, and an overdue one stops at 0s.
    const Case Cases[] = {
        {"reconnect, room", 2.0, false, false, true, true, -1, 12, "", "reconnecting in 2s | will rejoin room 12"},
        {"reconnect rounds up", 1.2, false, false, true, false, -1, -1, "", "reconnecting in 2s"},
        {"reconnect, host", 0.4, false, false, true, false, -1, -1, "hosty", "reconnecting in 1s | waiting for hosty"},
        {"reconnect overdue", -3.0, false, false, true, false, -1, -1, "", "reconnecting in 0s"},
        {"disconnected", 0.0, false, false, false, false, -1, 12, "", "disconnected"},
        {"armed but connected", 2.0, true, false, false, false, -1, -1, "", "connected | not logged in"},
        {"handshake", 0.0, true, false, true, false, -1, -1, "", "connected | waiting for login handshake"},
        {"logged in", 0.0, true, true, false, false, -1, -1, "", "connected | logged in"},
        {"restoring", 0.0, true, true, false, true, 3, 12, "hosty", "connected | logged in | restoring room 12"},
        {"room", 0.0, true, true, false, false, 7, 12, "hosty", "connected | logged in | room 7"},
        {"joining", 0.0, true, true, false, false, -1, 5, "hosty", "connected | logged in | joining room 5"},
        {"waiting", 0.0, true, true, false, false, -1, -1, "hosty", "connected | logged in | waiting for hosty"},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        // Zero means unarmed and must stay exactly 0.0; adding Now would turn it into a deadline
        // of 100.0 that is already due. A row with 2.0 gets 102.0, and the overdue row gets 97.0.
        W.AutoReconnectAtSeconds = C.ReconnectAt == 0.0 ? 0.0 : Now + C.ReconnectAt;
        W.State.Connected = C.Connected;
        W.State.LoggedIn = C.LoggedIn;
        W.AutoReloginAfterReconnect = C.Relogin;
        W.RoomStateStale = C.Stale;
        W.CurrentBattleID = C.Current;
        W.DesiredBattleID = C.Desired;
        if (*C.RejoinHost)
            W.RejoinTarget.Restore(C.RejoinHost);
        EXPECT_EQ(W.GetConnectionStatusText(), C.Expected) << C.Name;
    }
}

// MaskSentLine is called on a window because it falls back on the settings: a LOGIN without its
// password logs the configured name, and a REGISTER without an address logs the configured one.
// The settings therefore hold values that differ from those in the lines, so the log shows which
// source was used.
TEST_F(session, SentAndReceivedLinesAreLoggedWithSecretsMasked)
{
    SpringLobbyWindow& W = Make();
    W.Settings.Username = "cfguser";
    W.Settings.RegistrationEmail = "cfg@example.org";
    struct Case
    {
        const char* Line;
        const char* Logged;
    };
    // A bare command is logged as it is, with no mask suggesting an argument that was not sent.
    // JOINBATTLE keeps the battle id and masks each word after it, while the LOGIN form ends at "0
    // *", so the client description is left out.
    const Case Sent[] = {
        {"LOGIN alice c2VjcmV0 0 * Vantrel 1.0\t0\tsp", "> LOGIN alice ******** 0 *"},
        {"LOGIN alice", "> LOGIN cfguser ******** 0 *"},
        {"LOGIN", "> LOGIN"},
        {"REGISTER bob c2VjcmV0 bob@example.org", "> REGISTER bob ******** bob@example.org"},
        {"REGISTER bob c2VjcmV0", "> REGISTER bob ******** cfg@example.org"},
        {"REGISTER", "> REGISTER"},
        {"CONFIRMAGREEMENT 1234", "> CONFIRMAGREEMENT ********"},
        {"CONFIRMAGREEMENT", "> CONFIRMAGREEMENT"},
        {"JOINBATTLE 12", "> JOINBATTLE 12"},
        {"JOINBATTLE 12 *", "> JOINBATTLE 12 ********"},
        {"JOINBATTLE 12 * deadbeef", "> JOINBATTLE 12 ******** ********"},
        {"SAY main hello there", "> SAY main hello there"},
    };
    for (const Case& C : Sent)
        EXPECT_EQ(W.MaskSentLine(C.Line), C.Logged) << C.Line;
    // Masking starts after the user name and covers each further word. The command must match as a
    // whole word, so JOINEDBATTLEX passes through unchanged, and so does chat that happens to
    // contain the same word.
    const Case Received[] = {
        {"JOINEDBATTLE 12 alice deadbeef", "< JOINEDBATTLE 12 alice ********"},
        {"JOINEDBATTLE 12 alice", "< JOINEDBATTLE 12 alice"},
        {"JOINEDBATTLE 12 alice dead beef", "< JOINEDBATTLE 12 alice ******** ********"},
        {"JOINEDBATTLEX 12 alice deadbeef", "< JOINEDBATTLEX 12 alice deadbeef"},
        {"SAID main bob deadbeef", "< SAID main bob deadbeef"},
    };
    for (const Case& C : Received)
        EXPECT_EQ(SpringLobbyWindow::MaskReceivedLine(C.Line), C.Logged) << C.Line;
}

// The empty password keeps Init from connecting by itself, so a "connecting to" line can only come
// from a key. The closed port lets the attempt start without a server.
TEST_F(session, GlobalKeys)
{
    WriteSettings(ClosedPort(), "alice", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    using LF = SpringLobbyWindow::LoginField;
    struct Case
    {
        const char* Name;
        bool Modal;
        LF Field;
        int Key;
        bool Control;
        bool Consumed, ModalAfter, Connects;
    };
    // An open modal takes the key whatever else is set: 'c' does not connect, with or without
    // Control, and '3' does not reach the login field or the tabs. Escape and Enter are taken as
    // well, but close it. Without a modal, an active login field turns 'c' into typed text.
    const Case Cases[] = {
        {"modal eats a letter", true, LF::None, 'a', false, true, true, false},
        {"modal eats c", true, LF::None, 'c', false, true, true, false},
        {"modal eats Control+c", true, LF::None, 'c', true, true, true, false},
        {"modal eats a digit", true, LF::Username, '3', false, true, true, false},
        {"Escape closes", true, LF::None, int(sdl_compat::SDLK_ESCAPE), false, true, false, false},
        {"Enter closes", true, LF::Username, int(sdl_compat::SDLK_RETURN), false, true, false, false},
        {"c with a field types", false, LF::Username, 'c', false, true, false, false},
        {"c connects", false, LF::None, 'c', false, true, false, true},
    };
    for (const Case& C : Cases) {
        // The rows share one window, so the connection and the log are reset first; otherwise the
        // connect line of one row would count for the next.
        W.Client.Disconnect();
        W.State.ServerLog.clear();
        W.ModalVisible = C.Modal;
        W.ActiveLoginField = C.Field;
        EXPECT_EQ(W.HandleGlobalKey(C.Key, false, C.Control, false), C.Consumed) << C.Name;
        EXPECT_EQ(W.ModalVisible, C.ModalAfter) << C.Name;
        EXPECT_EQ(LoggedPrefix("connecting to 127.0.0.1:"), C.Connects) << C.Name;
    }
    // The digits select pages only with no modal open and no field active, so both are cleared
    // here whatever the last row left behind.
    W.ModalVisible = false;
    W.ActiveLoginField = LF::None;
    // The key codes of the digits are consecutive, so SDLK_1 + Tab runs from '1' to '8' and
    // selects pages 0 to 7.
    for (int Tab = 0; Tab < 8; ++Tab) {
        EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_1) + Tab, false, false, false));
        EXPECT_EQ(W.ActiveTab, Tab);
    }
}

// An index below the range goes to page 0 and one above it to page 7, so -3 gives 0 and 12 gives
// 7.
TEST_F(session, PagesClampToTheEightPages)
{
    SpringLobbyWindow& W = Make();
    const int Cases[][2] = {{-3, 0}, {0, 0}, {4, 4}, {7, 7}, {12, 7}};
    for (const auto& C : Cases) {
        W.SetActiveTab(C[0]);
        EXPECT_EQ(W.ActiveTab, C[1]) << C[0];
    }
}

// The rate lives in the core object that the global p points at, here the fixture's Root. A step
// past either limit leaves the rate at the limit and still logs it, so 1000 plus 1 logs "rate set
// to 1000".
TEST_F(session, RateStaysWithinOneToAThousand)
{
    SpringLobbyWindow& W = Make();
    struct Case
    {
        float Start;
        int Delta;
        float Result;
        const char* Logged;
    };
    const Case Cases[] = {
        {1000.0f, +1, 1000.0f, "rate set to 1000"},
        {1.0f, -1, 1.0f, "rate set to 1"},
        {60.0f, +1, 61.0f, "rate set to 61"},
    };
    for (const Case& C : Cases) {
        Root.Rate = C.Start;
        W.State.ServerLog.clear();
        W.AdjustRate(C.Delta);
        EXPECT_EQ(Root.Rate, C.Result);
        EXPECT_EQ(LogTexts(), std::vector<std::string>{C.Logged});
    }
    // Without a core there is no rate to change: the call must return without touching p and log
    // nothing. TearDown puts the saved pointer back.
    p = nullptr;
    W.State.ServerLog.clear();
    W.AdjustRate(+1);
    EXPECT_TRUE(W.State.ServerLog.empty());
}

// The version in brackets belongs to the engine that would be used by default. With nothing
// configured that is 106.0, since the executable listed for 105.0 does not exist. A configured
// path outside the list gives the count alone.
TEST_F(session, StatusBarNamesTheDefaultEnginesVersion)
{
    WriteSettings(ClosedPort(), "alice", "");
    SpringLobbyWindow& W = Make();
    const std::string Engine = tarvik_test::BuildPath("fake_engine");
    const struct
    {
        const char* What;
        // The second row spells the engine's path through directories that need not exist, so it
        // matches only if the path is normalized as text. substr(1) drops the leading slash of the
        // absolute path, which the prefix already supplies.
        std::string Configured;
        std::string Shown;
    } Cases[] = {
        {"the first runnable engine", "", " | engines 2 (106.0) maps 0 games 0"},
        {"the configured one", "/elsewhere/../nowhere/../" + Engine.substr(1), " | engines 2 (106.0) maps 0 games 0"},
        {"a configured engine the scan did not find", "/opt/spring/spring", " | engines 2 maps 0 games 0"},
    };
    for (const auto& C : Cases) {
        W.ContentDb.Engines = {{"105.0", "/missing/spring", springlobby::EnginePlatform::Linux},
                               {"106.0", Engine, springlobby::EnginePlatform::Linux}};
        W.Settings.EngineExecutable = C.Configured;
        // A full second is more than the refresh interval, so the next tick must rebuild the
        // status text rather than keep the previous row's.
        gLobbyWinTicks += 1000;
        W.BackgroundTick();
        EXPECT_NE(W.sStatusBarText.find(C.Shown), std::string::npos) << C.What << ": " << W.sStatusBarText;
    }
}

// Thirty frames of 100 ms cover three clock seconds, and Step / 10 gives the second a change falls
// in. Each second must show one or two changes: none would mean the bar has stopped, and ten that
// it follows each frame.
TEST_F(session, StatusBarRefreshesAtMostTwiceAClockSecond)
{
    WriteSettings(ClosedPort(), "alice", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    std::vector<int> ChangesPerSecond(3, 0);
    std::string Last = W.sStatusBarText;
    for (int Step = 0; Step < 30; ++Step) {
        // A new battle every frame, so every refresh shows a new count.
        springlobby::BattleInfo Battle;
        Battle.BattleID = Step;
        W.State.Battles.push_back(Battle);
        W.BackgroundTick();
        if (W.sStatusBarText != Last)
            ++ChangesPerSecond[Step / 10];
        Last = W.sStatusBarText;
        gLobbyWinTicks += 100;
    }
    for (int Changes : ChangesPerSecond) {
        EXPECT_GE(Changes, 1);
        EXPECT_LE(Changes, 2);
    }
    EXPECT_EQ(Last.rfind("disconnected | battles ", 0), 0u) << Last;
    EXPECT_NE(Last.find(" | engines 0 maps 0 games 0"), std::string::npos) << Last;
}

// The stored password alone decides whether Init connects and sets the relogin flag. The window's
// title, status bar and view must come out the same in both cases.
TEST_F(session, InitConnectsOnlyWithAStoredPassword)
{
    struct Case
    {
        const char* Password;
        bool Connects;
    };
    const Case Cases[] = {{"", false}, {"secret", true}};
    for (const Case& C : Cases) {
        WriteSettings(ClosedPort(), "alice", C.Password);
        SpringLobbyWindow& W = Make();
        ASSERT_TRUE(W.Init());
        EXPECT_EQ(W.sTitleBarText, "Vantrel");
        EXPECT_TRUE(W.bHasStatusBar);
        EXPECT_EQ(W.pView, W.GetChild(SpringLobbyWindow::kViewChildKey));
        ASSERT_NE(W.pView, nullptr);
        EXPECT_EQ(W.pView->ChildWindowID, 52000u);
        EXPECT_EQ(W.pView->Window, &W);
        EXPECT_EQ(W.AutoReloginAfterReconnect, C.Connects) << C.Password;
        EXPECT_EQ(Logged("auto connecting as alice"), C.Connects) << C.Password;
        if (C.Connects) {
            // The refused port answers with an error and a disconnect; no second try.
            EXPECT_TRUE(TickUntil([&] { return LoggedPrefix("DISCONNECTED "); }));
            // Zero is the unarmed value: a refused first connection must not start the reconnect
            // countdown.
            EXPECT_EQ(W.AutoReconnectAtSeconds, 0.0);
        } else {
            // Nothing can be waited for here, so a run of ticks gives an unwanted connection the
            // chance to show up in the log.
            for (int i = 0; i < 20; ++i)
                W.BackgroundTick();
            EXPECT_FALSE(LoggedPrefix("ERROR "));
            EXPECT_FALSE(LoggedPrefix("DISCONNECTED "));
            EXPECT_EQ(W.GetConnectionStatusText(), "disconnected");
        }
    }
}

// Root reads a file of mode 000: the open fails as it does for its user.
static int SessionSettingsOpenDenied(const char*)
{
    // Keeps the convention of open(2), -1 with the reason in errno, so the caller sees the same
    // failure as a real denied open.
    errno = EACCES;
    return -1;
}

// The window says once why it keeps its settings in memory, its changes live through closing
// and reopening, and neither a change nor the quit writes over the file.
TEST_F(session, AnUnreadableSettingsFileIsNeverWrittenOver)
{
    // The defaults' map mirror is on the internet; this one refuses at once.
    tarvik_test::ScopedEnv Mirror("SPRING_MAP_MIRROR_URL", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/maps");
    WriteSettings(ClosedPort(), "ann", "");
    // Read while the file still opens; it is what the file must match at the end.
    const std::string Bytes = tarvik_test::ReadFile(SettingsPath());
    if (::geteuid() == 0)
        springlobby::SetSettingsFileOpener(SessionSettingsOpenDenied);
    else
        ASSERT_EQ(::chmod(SettingsPath().c_str(), 0), 0);
    // The opener and the settings kept in memory outlive a window, so they would reach later
    // tests. A destructor puts them back even when an ASSERT returns early.
    struct Restore
    {
        ~Restore()
        {
            springlobby::SetSettingsFileOpener(nullptr);
            springlobby::StartSettingsRun();
        }
    } Restored;
    const std::string Notice = "Settings kept in memory: the settings file cannot be read.";

    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    EXPECT_EQ(W.sStatusBarText, Notice);
    EXPECT_EQ(LogCount(Notice), 1) << "said once";
    // The file names "ann", so "guest" shows that the defaults are in use and nothing was taken
    // from the file.
    EXPECT_EQ(W.Settings.Username, "guest");
    // The starting values are noted so that the second window can be checked for their opposites,
    // whatever the defaults are.
    const bool bAutoLaunch = W.Settings.AutoLaunchOnStart, bUnready = W.Settings.UnreadyOnGameEnd;
    W.ToggleAutoLaunchOnStart();
    W.ToggleUnreadyOnGameEnd();
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    // More than the half second between refreshes, so the next tick rebuilds the line. The notice
    // must then stand inside the ordinary status text, where after Init it stood alone.
    gLobbyWinTicks += 600;
    W.BackgroundTick();
    EXPECT_EQ(LogCount(Notice), 1) << "said once";
    EXPECT_NE(W.sStatusBarText.find("disconnected | " + Notice + " | battles 0"), std::string::npos)
        << "kept in the status line: " << W.sStatusBarText;
    // Closing is one of the moments at which settings could be written, so it runs here with two
    // changes still unsaved. The file is compared only after the second window has closed too.
    W.Destroy();
    Window.reset();

    SpringLobbyWindow& Again = Make();
    ASSERT_TRUE(Again.Init());
    EXPECT_EQ(Again.Settings.AutoLaunchOnStart, !bAutoLaunch) << "kept in memory";
    EXPECT_EQ(Again.Settings.UnreadyOnGameEnd, !bUnready);
    EXPECT_EQ(Again.sStatusBarText, Notice);
    Again.Destroy();
    Window.reset();

    // The mode has to be given back before ReadFile, which for an ordinary user would fail on mode
    // 000.
    springlobby::SetSettingsFileOpener(nullptr);
    ::chmod(SettingsPath().c_str(), 0600);
    EXPECT_EQ(tarvik_test::ReadFile(SettingsPath()), Bytes) << "the file is as it was";
    // The trailing dot leaves out the settings file itself and matches files named after it, such
    // as a temporary copy left behind by a save.
    EXPECT_TRUE(tarvik_test::EntriesStartingWith(SettingsPath().parent_path().string(), "vantrel.json.").empty());
}

// Denies only the current settings file, as a mode 000 file does for its user; the older file
// beside it opens.
static int SessionSettingsOpenDeniesCurrent(const char* Path)
{
    // Compares the file name alone, since the directory is a temporary one that differs from run
    // to run.
    if (std::filesystem::path(Path).filename() == "vantrel.json") {
        errno = EACCES;
        return -1;
    }
    return ::open(Path, O_RDONLY | O_CLOEXEC);
}

static std::filesystem::file_time_type SessionModified(const std::filesystem::path& Path)
{
    return std::filesystem::last_write_time(Path);
}

// A settings file that cannot be opened gives way to the older file beside it; neither file is
// written, and the window still says that the settings are kept in memory.
TEST_F(session, AnUnreadableSettingsFileGivesWayToTheOlderFile)
{
    tarvik_test::ScopedEnv Mirror("SPRING_MAP_MIRROR_URL", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/maps");
    WriteSettings(ClosedPort(), "ann", "");
    const std::filesystem::path Older = SettingsPath().parent_path() / "spring_lobby.json";
    {
        nlohmann::json Root;
        Root["server_host"] = "127.0.0.1";
        Root["server_port"] = ClosedPort();
        // A name found in neither the current file ("ann") nor the defaults ("guest"), so the
        // check after Init tells which source was read.
        Root["username"] = "olderann";
        Root["auto_launch_on_start"] = false;
        Root["map_mirror_url"] = "";
        std::ofstream(Older) << Root.dump();
    }
    // Both files a little in the past, so that a rewrite shows in the times too.
    const auto Past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    // Set after both files are written and closed, since a later write would move the times on. A
    // save that put back the same bytes would pass the comparison of contents but not that of
    // times.
    std::filesystem::last_write_time(SettingsPath(), Past);
    std::filesystem::last_write_time(Older, Past);
    const std::string Bytes = tarvik_test::ReadFile(SettingsPath());
    const std::string OlderBytes = tarvik_test::ReadFile(Older);
    springlobby::SetSettingsFileOpener(SessionSettingsOpenDeniesCurrent);
    struct Restore
    {
        ~Restore()
        {
            springlobby::SetSettingsFileOpener(nullptr);
            springlobby::StartSettingsRun();
        }
    } Restored;

    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    EXPECT_EQ(W.Settings.Username, "olderann") << "the older file is read";
    EXPECT_FALSE(W.Settings.AutoLaunchOnStart);
    EXPECT_EQ(W.sStatusBarText, "Settings kept in memory: the settings file cannot be read.");
    // Both changes give the window something to save, so the unchanged files below mean that
    // saving was held back and not that there was nothing to write.
    W.ToggleAutoLaunchOnStart();
    W.ToggleUnreadyOnGameEnd();
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    W.Destroy();
    Window.reset();

    springlobby::SetSettingsFileOpener(nullptr);
    EXPECT_EQ(tarvik_test::ReadFile(SettingsPath()), Bytes) << "the settings file is as it was";
    EXPECT_EQ(tarvik_test::ReadFile(Older), OlderBytes) << "the older file is as it was";
    EXPECT_EQ(SessionModified(SettingsPath()), Past);
    EXPECT_EQ(SessionModified(Older), Past);
    EXPECT_TRUE(tarvik_test::EntriesStartingWith(SettingsPath().parent_path().string(), "vantrel.json.").empty());
    EXPECT_TRUE(tarvik_test::EntriesStartingWith(SettingsPath().parent_path().string(), "spring_lobby.json.").empty());
}

// The fields are set by hand to look like a session with a reconnect, a relaunch and a scan
// pending. Destroy has to clear all of it and drop the view, both as the pointer and as the child
// under its key.
TEST_F(session, DestroyRunsOnceAndInOrder)
{
    WriteSettings(ClosedPort(), "alice", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    W.AutoReconnectAtSeconds = 50.0;
    W.AutoReloginAfterReconnect = true;
    W.PendingReconnectLaunch = true;
    W.State.Connected = true;
    W.LocalScanQueued = true;
    // Init writes lines of its own; without them, whatever is in the log afterwards comes from
    // Destroy.
    W.State.ServerLog.clear();
    W.Destroy();
    EXPECT_TRUE(W.bDestroyed);
    EXPECT_TRUE(W.NetworkSessionShutdown);
    EXPECT_EQ(W.AutoReconnectAtSeconds, 0.0);
    EXPECT_FALSE(W.AutoReloginAfterReconnect);
    EXPECT_FALSE(W.PendingReconnectLaunch);
    EXPECT_FALSE(W.State.Connected);
    EXPECT_FALSE(W.LocalScanQueued);
    EXPECT_EQ(W.pView, nullptr);
    EXPECT_EQ(W.GetChild(SpringLobbyWindow::kViewChildKey), nullptr);
    EXPECT_TRUE(W.State.ServerLog.empty()) << "the shutdown logs nothing";

    // A second call changes nothing.
    W.AutoReconnectAtSeconds = 50.0;
    // These are the opposites of what the first Destroy left, so a second pass through the
    // shutdown would show in at least one of them.
    W.LocalScanQueued = true;
    W.NetworkSessionShutdown = false;
    W.Destroy();
    EXPECT_EQ(W.AutoReconnectAtSeconds, 50.0);
    EXPECT_TRUE(W.LocalScanQueued);
    EXPECT_FALSE(W.NetworkSessionShutdown);
}

// Names are found without regard to letter case, and Find returns the registered spelling. Each
// Create makes a separate window, with ids 900, 901 and 902, and hands it to Desk, which keeps all
// three until the test ends.
TEST_F(session, TheDesktopRegistersVantrel)
{
    WriteSettings(ClosedPort(), "alice", "");
    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {});
    SessionAdoptingTarvik Desk;
    for (const char* Name : {"Vantrel", "vantrel", "VANTREL"}) {
        EXPECT_EQ(Registry.Find(Name), "Vantrel") << Name;
        const std::size_t Before = Desk.Adopted.size();
        GLWindow* Made = Registry.Create(Name, Desk, 900 + Before);
        ASSERT_NE(Made, nullptr) << Name;
        auto* Lobby = dynamic_cast<SpringLobbyWindow*>(Made);
        ASSERT_NE(Lobby, nullptr) << Name;
        ASSERT_EQ(Desk.Adopted.size(), Before + 1);
        EXPECT_TRUE(Desk.InitResults.back()) << Name;
        EXPECT_EQ(Lobby->WindowID, 900 + Before);
        EXPECT_TRUE(static_cast<bool>(Lobby->OnOpenUrlInBrowser));
        EXPECT_EQ(Lobby->sTitleBarText, "Vantrel");
    }
}

// A script named xdg-open stands in for the real one and records the number of its arguments and
// the first of them. The link holds a space, a semicolon and "$(x)", which a shell would split or
// expand, so an unchanged link with a count of 1 shows that none was involved.
TEST_F(session, TheDesktopOpensLinksThroughXdgOpen)
{
    WriteSettings(ClosedPort(), "alice", "");
    const std::filesystem::path Bin = std::filesystem::path(Home.Path()) / "bin";
    const std::filesystem::path Seen = std::filesystem::path(Home.Path()) / "opened.txt";
    std::filesystem::create_directories(Bin);
    {
        // Written to a .part file and then renamed, so once opened.txt exists its content is
        // complete and the wait below can go by existence alone. The inner block closes the script
        // before it is run.
        std::ofstream Script(Bin / "xdg-open");
        Script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << Seen.string() << ".part\"\nmv \"" << Seen.string()
               << ".part\" \"" << Seen.string() << "\"\n";
    }
    std::filesystem::permissions(Bin / "xdg-open", std::filesystem::perms::owner_all);
    // The script's directory comes first, so it is found before an installed xdg-open; the system
    // directories stay for mv.
    tarvik_test::ScopedEnv PathEnv{"PATH", Bin.string() + ":/usr/bin:/bin"};

    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {});
    SessionAdoptingTarvik Desk;
    auto* Lobby = dynamic_cast<SpringLobbyWindow*>(Registry.Create("Vantrel", Desk, 77));
    ASSERT_NE(Lobby, nullptr);
    ASSERT_TRUE(static_cast<bool>(Lobby->OnOpenUrlInBrowser));
    Lobby->OnOpenUrlInBrowser("https://example.org/a b;$(x)");
    // The opener runs as a process of its own, so the result is waited for in real time, up to 10
    // s. If it does not appear, Text stays empty and the comparison fails.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(Seen) && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string Text;
    std::getline(std::ifstream(Seen), Text);
    EXPECT_EQ(Text, "1|https://example.org/a b;$(x)") << "one argument, passed without a shell";
}
