// The lobby window's login against the scripted lobby server: a login asked for before the
// greeting waits for it, the greeting sends it, the acceptance joins "main" and saves the
// settings; a closed session is reconnected once, 2 s later on the lobby clock, and logs in
// again by itself; a failed reconnect arms no other. Received lines carrying a script
// password are logged masked in the session log and in the core's log. Bad server lines
// neither crash nor leave half a login.
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"
#include "spring/lobbyprotocol.h"

namespace {

using lobbywin_test::gLobbyWinTicks;

class wire_login : public lobbywin_test::LobbyWindowTest
{
protected:
    bool CoreLogHas(const std::string& Text) const
    {
        for (const std::string& Line : CoreLog.Lines())
            if (Line.find(Text) != std::string::npos)
                return true;
        return false;
    }
    bool AnyLogHolds(const std::string& Text) const
    {
        for (const std::string& Line : LogTexts())
            if (Line.find(Text) != std::string::npos)
                return true;
        return CoreLogHas(Text);
    }
};

constexpr const char* kWireLoginAccepted = R"(S: TASSERVER 0.38 * 8201 0
C: LOGIN alice *
S: ACCEPTED alice
C: MYSTATUS 0
C: JOIN main
C: CHANNELS
)";

} // namespace

TEST_F(wire_login, LoginWaitsForTheGreetingThenJoinsMain)
{
    StartServer(R"(N: 400
S: TASSERVER 0.38 * 8201 0
C: LOGIN Alice0 *
S: ACCEPTED alice
C: MYSTATUS 0
C: JOIN main
C: CHANNELS
S: JOINEDBATTLE 12 alice deadbeef
)");
    WriteSettings(Server.Port(), "Alice0", "");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    W.ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return W.State.Connected; }));
    ASSERT_FALSE(W.ServerHelloReceived) << "the greeting came too early for this test";
    W.Login();
    EXPECT_TRUE(Logged("login queued until server handshake"));
    EXPECT_TRUE(Server.ClientLines().empty());

    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ASSERT_TRUE(TickUntil([&] { return Logged("< JOINEDBATTLE 12 alice ********"); }));
    ExpectScriptPassed();
    const std::vector<std::string> Expected = {springlobby::LobbyProtocol::SerializeLogin(W.Settings).replace(6, 5, "Alice0"),
                                               "MYSTATUS 0", "JOIN main", "CHANNELS"};
    EXPECT_EQ(Server.ClientLines(), Expected);
    EXPECT_EQ(W.State.Username, "alice");
    EXPECT_EQ(springlobby::Settings::LoadDefaults().Username, "alice") << "the acceptance saves the settings";
    EXPECT_TRUE(Logged("> LOGIN Alice0 ******** 0 *"));
    EXPECT_TRUE(CoreLogHas("[Vantrel] < JOINEDBATTLE 12 alice ********"));
    EXPECT_FALSE(AnyLogHolds("deadbeef")) << "the script password reached a log";
    // The server put us in room 12 (with no other room asked for).
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | logged in | room 12");
}

TEST_F(wire_login, AClosedSessionReconnectsOnceTwoSecondsLater)
{
    StartServer(std::string(kWireLoginAccepted) + "CLOSE\nACCEPT\n" + kWireLoginAccepted);
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    EXPECT_TRUE(Logged("auto connecting as alice"));
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("DISCONNECTED "); }));
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    int Disconnects = 0;
    for (const std::string& Line : LogTexts())
        Disconnects += Line.rfind("DISCONNECTED ", 0) == 0;
    EXPECT_EQ(Disconnects, 1);
    EXPECT_EQ(W.GetConnectionStatusText(), "reconnecting in 2s");
    EXPECT_FALSE(Logged("auto reconnecting to lobby server"));

    gLobbyWinTicks += 1999;
    W.BackgroundTick();
    EXPECT_EQ(W.GetConnectionStatusText(), "reconnecting in 1s");
    EXPECT_FALSE(Logged("auto reconnecting to lobby server"));

    gLobbyWinTicks += 1;
    W.BackgroundTick();
    EXPECT_TRUE(Logged("auto reconnecting to lobby server"));
    EXPECT_EQ(W.AutoReconnectAtSeconds, 0.0);
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ExpectScriptPassed();
    const std::string Login = springlobby::LobbyProtocol::SerializeLogin(W.Settings);
    const std::vector<std::string> Expected = {Login, "MYSTATUS 0", "JOIN main", "CHANNELS",
                                               Login, "MYSTATUS 0", "JOIN main", "CHANNELS"};
    EXPECT_EQ(Server.ClientLines(), Expected);
}

TEST_F(wire_login, AFailedReconnectArmsNoOther)
{
    StartServer(std::string(kWireLoginAccepted) + "CLOSE\n");
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("DISCONNECTED "); }));
    ExpectScriptPassed();
    W.Settings.ServerPort = ClosedPort();
    gLobbyWinTicks += 2000;
    W.BackgroundTick();
    EXPECT_EQ(LogCount("auto reconnecting to lobby server"), 1);
    const auto Disconnects = [&] {
        int Count = 0;
        for (const std::string& Line : LogTexts())
            Count += Line.rfind("DISCONNECTED ", 0) == 0;
        return Count;
    };
    ASSERT_TRUE(TickUntil([&] { return Disconnects() == 2; }));
    EXPECT_EQ(W.AutoReconnectAtSeconds, 0.0);
    EXPECT_EQ(W.GetConnectionStatusText(), "disconnected");
    gLobbyWinTicks += 10000;
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    EXPECT_EQ(LogCount("auto reconnecting to lobby server"), 1);
}

TEST_F(wire_login, BadServerLinesLeaveNoHalfLogin)
{
    const std::string Huge(64 * 1024, 'n');
    struct Case
    {
        std::string Line;
        bool Hello, LoggedIn;
        std::string User;   // the session's name afterwards
        std::string Logged; // a log line that must be there; empty for none
    };
    const Case Cases[] = {
        {"TASSERVER", true, false, "cfg", ""},
        {"ACCEPTED", false, true, "cfg", ""},
        {"ACCEPTED " + Huge, false, true, Huge, ""},
        {"ACCEPTED \xff\xfe\xc3(bad", false, true, "\xff\xfe\xc3(bad", ""},
        {"DENIED", false, false, "cfg", "login/confirmation denied: server denied request"},
        {"REGISTRATIONDENIED", false, false, "cfg", "registration denied: server refused registration"},
        {"ACCEPTEDX alice", false, false, "cfg", ""},
    };
    for (const Case& C : Cases) {
        WriteSettings(ClosedPort(), "cfg", "");
        SpringLobbyWindow& W = Make();
        ASSERT_TRUE(W.Init());
        EXPECT_NO_THROW(W.ApplyProtocolLine(C.Line)) << C.Line.substr(0, 40);
        EXPECT_EQ(W.ServerHelloReceived, C.Hello) << C.Line.substr(0, 40);
        EXPECT_EQ(W.State.LoggedIn, C.LoggedIn) << C.Line.substr(0, 40);
        EXPECT_EQ(W.State.Username, C.User) << C.Line.substr(0, 40);
        if (!C.Logged.empty()) {
            EXPECT_TRUE(Logged(C.Logged)) << C.Line.substr(0, 40);
        }
        if (C.LoggedIn) {
            EXPECT_EQ(W.Settings.Username, C.User);
            EXPECT_FALSE(springlobby::Settings::LoadDefaults().Username.empty()) << "the settings were not saved";
        }
        // A later line still works: the session did not stop half way.
        W.ApplyProtocolLine("DENIED nope");
        EXPECT_FALSE(W.State.LoggedIn);
        EXPECT_TRUE(Logged("login/confirmation denied: nope"));
    }
}

TEST_F(wire_login, AHostTypedOverASelectedOneIsTheOneConnectedTo)
{
    // The host field held another server's name: select all, type the server's address,
    // press Connect; the server sees the login.
    StartServer(kWireLoginAccepted);
    // The start's own connection goes nowhere: port 1.
    WriteSettings(1, "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    W.Settings.ServerHost = W.State.ServerHost = "lobby.springrts.com";
    W.Settings.ServerPort = W.State.ServerPort = Server.Port();
    W.SetActiveLoginField(SpringLobbyWindow::LoginField::Host);
    EXPECT_TRUE(W.HandleGlobalKey('a', false, true, false));
    EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_BACKSPACE), false, false, false));
    W.HandleLoginTextInput("127.0.0.1");
    EXPECT_EQ(W.Settings.ServerHost, "127.0.0.1");
    W.ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ExpectScriptPassed();
}

TEST_F(wire_login, TheLobbyFieldAsShownIsConnectedToWithoutEnter)
{
    // The lobby field edits "host:port" as a draft; Connect takes what it shows. The start's
    // own connection goes nowhere: port 1.
    StartServer(kWireLoginAccepted);
    WriteSettings(1, "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    W.SetActiveLoginField(SpringLobbyWindow::LoginField::ServerSource);
    W.HandleGlobalKey('a', false, true, false);
    W.HandleLoginTextInput("127.0.0.1:" + std::to_string(Server.Port()));
    EXPECT_EQ(W.ServerSourceDraft, "127.0.0.1:" + std::to_string(Server.Port()));
    W.ConnectToServer();
    EXPECT_EQ(W.Settings.ServerPort, Server.Port());
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ExpectScriptPassed();
}
