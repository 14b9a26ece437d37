#pragma once
// The lobby window for the chat tests: the window fixture plus a ring tone that plays on SDL's
// disk audio driver (a file in the temporary HOME, written at the pace of real playback), and
// a session connected to the scripted lobby server and marked logged in as alice, so that what
// the window sends can be read off the server's record.
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"
#include "platform/sdl_compat_audio.h"
#include "spring/lobbystate.h"

namespace lobbychat_test {

class LobbyChatTest : public lobbywin_test::LobbyWindowTest
{
protected:
    void TearDown() override
    {
        LobbyWindowTest::TearDown();
        sdl_compat::ShutdownAudio();
    }

    // A window without a connection, configured as alice.
    SpringLobbyWindow& Offline()
    {
        WriteSettings(ClosedPort(), "alice", "");
        SpringLobbyWindow& W = Make();
        EXPECT_TRUE(W.Init());
        return W;
    }
    // A window connected to a server running Transcript, logged in as alice without a login
    // exchange (the greeting and the acceptance are not what these tests are about).
    SpringLobbyWindow& Online(const std::string& Transcript)
    {
        StartServer(Transcript);
        WriteSettings(Server.Port(), "alice", "");
        SpringLobbyWindow& W = Make();
        EXPECT_TRUE(W.Init());
        W.ConnectToServer();
        EXPECT_TRUE(TickUntil([&] { return W.State.Connected; }));
        W.State.LoggedIn = true;
        W.State.Username = "alice";
        return W;
    }
    // The lines the client sent, without the keep-alive.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> Lines;
        for (const std::string& Line : Server.ClientLines())
            if (Line != "PING")
                Lines.push_back(Line);
        return Lines;
    }
    std::vector<Tarvik::Notification> Notes() { return App.TakeNotifications(); }
    // Messages of a channel as "sender: text".
    std::vector<std::string> ChannelLines(const std::string& Name) const
    {
        std::vector<std::string> Lines;
        for (const springlobby::ChannelState& Channel : Window->State.Channels)
            if (Channel.Name == Name)
                for (const springlobby::ChatMessage& M : Channel.Messages)
                    Lines.push_back(M.Sender + ": " + M.Text);
        return Lines;
    }
    bool HasChannel(const std::string& Name) const
    {
        for (const springlobby::ChannelState& Channel : Window->State.Channels)
            if (Channel.Name == Name)
                return true;
        return false;
    }

    tarvik_test::ScopedEnv AudioDriver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv AudioFile{"SDL_DISKAUDIOFILE", Home / "ring.raw"};
};

} // namespace lobbychat_test
