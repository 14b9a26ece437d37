// Chat against the scripted lobby server: logged in, a channel line and a private line go out
// (the private one echoed locally), and received channel, action, private and ring lines land
// in their channels and notifications; after the connection is lost a line is refused with a
// log line and nothing reaches the wire.
#include <string>
#include <vector>

#include "lobbychat_fixture.h"

namespace {

// Each test gives the scripted server the shared login exchange plus its own ending, writes
// settings that point at that server, and lets Init connect. Ticks then drive the connection until
// a log line or state shows that the script has got far enough. Chat is typed through the same
// text and key handlers for channel and private lines, and results are compared with the channel
// histories, the notifications and the lines the server received.
class wire_chat : public lobbychat_test::LobbyChatTest
{
};

// Ends in a newline so that a test can append further script lines directly.
constexpr const char* kWireChatLogin = R"(S: TASSERVER 0.38 * 8201 0
C: LOGIN alice *
S: ACCEPTED alice
C: MYSTATUS 0
C: JOIN main
C: CHANNELS
)";

TEST_F(wire_chat, LinesGoOutAndComeIn)
{
    StartServer(std::string(kWireChatLogin) + R"(S: SAID main bob hello all
S: SAIDEX main bob waves
S: SAIDPRIVATE bob are you there
S: RING bob
C: SAY main hello
C: SAYPRIVATE bob hi
N: 300
)");
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    // The ring is the last line the server sends before it expects chat, so once it is logged the
    // three lines before it have been handled too.
    ASSERT_TRUE(TickUntil([&] { return Logged("ring notification from bob"); }));
    // An action is stored with a star after the name: "SAIDEX main bob waves" becomes "bob: *
    // waves".
    EXPECT_EQ(ChannelLines("main"), (std::vector<std::string>{"bob: hello all", "bob: * waves"}));
    EXPECT_EQ(ChannelLines("pm:bob"), (std::vector<std::string>{"bob: are you there"}));
    EXPECT_TRUE(W.ShouldFlashChatButton());
    std::vector<std::string> Titles;
    for (const Tarvik::Notification& N : Notes())
        Titles.push_back(N.Title + " | " + N.Text);
    // The two channel lines raise no notification; only the private line and the ring do.
    EXPECT_EQ(Titles, (std::vector<std::string>{"Private message | bob: are you there", "Ring | bob rang you"}));

    W.SelectChannel("main");
    W.SetActiveLoginField(SpringLobbyWindow::LoginField::Chat);
    // The trailing space is typed on purpose: the line expected on the wire is "SAY main hello"
    // without it.
    W.HandleLoginTextInput("hello ");
    EXPECT_TRUE(W.HandleLoginFieldKey(int(sdl_compat::SDLK_RETURN), false));
    W.OpenPrivateChat("bob");
    W.HandleLoginTextInput("hi");
    W.HandleLoginFieldKey(int(sdl_compat::SDLK_RETURN), false);
    EXPECT_EQ(W.ChatDraft, "");
    ExpectScriptPassed();
    const std::vector<std::string> Lines = Sent();
    // Guards the end() - 2 below, which would be invalid with fewer than two lines. Only the tail
    // is compared because the login lines come first.
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Lines.end() - 2, Lines.end()),
              (std::vector<std::string>{"SAY main hello", "SAYPRIVATE bob hi"}));
    EXPECT_EQ(ChannelLines("pm:bob"), (std::vector<std::string>{"bob: are you there", "alice: hi"}));
    EXPECT_EQ(ChannelLines("main").size(), 2u) << "a channel line waits for the server's repeat";
    ASSERT_TRUE(TickUntil([&] { return Logged("> SAYPRIVATE bob hi"); }));
}

TEST_F(wire_chat, AfterTheConnectionIsLostNothingIsSent)
{
    StartServer(std::string(kWireChatLogin) + "CLOSE\n");
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    // Waiting for the login first makes sure the loss hits an established session and not a failed
    // connect.
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn; }));
    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("DISCONNECTED "); }));
    ExpectScriptPassed();
    W.SelectChannel("main");
    W.SetActiveLoginField(SpringLobbyWindow::LoginField::Chat);
    W.HandleLoginTextInput("hello");
    W.HandleLoginFieldKey(int(sdl_compat::SDLK_RETURN), false);
    EXPECT_TRUE(Logged("chat blocked: lobby is reconnecting"));
    // A refused line stays in the draft, while a sent one leaves it empty, so the text is not
    // lost.
    EXPECT_EQ(W.ChatDraft, "hello");
    EXPECT_TRUE(W.ChatHistory.empty());
    // Gives a line that was wrongly queued the chance to go out before the server's record is
    // checked.
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    // The match is on the start of the line, so "SAY" covers SAYPRIVATE as well.
    for (const std::string& Line : Server.ClientLines())
        EXPECT_NE(Line.rfind("SAY", 0), 0u) << Line;
}

} // namespace
