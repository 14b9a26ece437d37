// The Commander's connect prompt (F11) in each of its states, each also maximised: a location
// typed and a password being typed (which shows nothing), the wait for the server, the
// question about an unknown host key with its type and fingerprint, and a connect that failed
// (a loopback port nobody listens on), the prompt back with the location and the reason on the
// status line.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudconnect.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudprompt.h"
#include "platform/sdl_compat_keys.h"
#include "sftp_peers.h"
#include "widgets/gltextinput.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;
using M = DIVazaduvudPromptMode;

// A server name and folder as long as people give them.
const char kConnectHost[] = "backup-server.northern-region.example.org";
const std::string kConnectLocation =
    std::string("sftp://archivist@") + kConnectHost + ":2222/srv/projects-archive/quarterly-reports-2026";

DIVazaduvudPanel& ConnectPanel(GLWindow& Window)
{
    return *static_cast<CommanderWindow&>(Window).GetPanel();
}

void TypeConnectLocation(WindowProbe& Probe, GLWindow& Window)
{
    DIVazaduvudPanel& Panel = ConnectPanel(Window);
    Panel.BeginConnectPrompt();
    ASSERT_EQ(Panel.ActivePrompt, M::Connect);
    Panel.pPromptInput->SetText(kConnectLocation, false);
    Panel.pPromptInput->SetCursorToEnd();
    // Tab to the password, which is then typed.
    Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_TAB)});
    ASSERT_TRUE(Panel.pPromptPasswordInput->bHasFocus);
    Panel.pPromptPasswordInput->SetText("correct horse battery staple", false);
    Panel.pPromptPasswordInput->SetCursorToEnd();
}

const bool kConnectPromptState = layout_test::AddStateAndMaximized("Commander", "connect-prompt", TypeConnectLocation);

// The wait: an attempt that is never run stands for a server that does not answer yet.
const bool kConnectingState =
    layout_test::AddStateAndMaximized("Commander", "connect-waiting", [](WindowProbe&, GLWindow& Window) {
        DIVazaduvudPanel& Panel = ConnectPanel(Window);
        DIVazaduvudRemoteConnectionRequest Request;
        Request.Host = kConnectHost;
        Request.Port = 2222;
        Panel.ConnectAttempt = std::make_shared<DIVazaduvudConnectAttempt>(Request);
        const DIVazaduvudPromptSpec Wait = DIVazaduvudBuildConnectingPrompt(kConnectHost);
        Panel.OpenPrompt(Wait);
        Panel.SetStatusTextInternal(Wait.PromptText, true);
        ASSERT_EQ(Panel.ActivePrompt, M::Connecting);
    });

// The longest key type OpenSSH offers, with a fingerprint of the length ssh-keygen writes.
const bool kHostKeyState =
    layout_test::AddStateAndMaximized("Commander", "connect-host-key", [](WindowProbe&, GLWindow& Window) {
        DIVazaduvudPanel& Panel = ConnectPanel(Window);
        const DIVazaduvudRemoteHostKey Key{"ecdsa-sha2-nistp521", "SHA256:k3JqQmL8vR0tXyZ2aBcDeFgHiJkLmNoPqRsTuVwXyZ0"};
        Panel.OpenPrompt(DIVazaduvudBuildHostKeyPrompt(kConnectHost, 2222, Key));
        Panel.SetStatusTextInternal(std::string("Unknown host key for ") + kConnectHost + ".", true);
        ASSERT_EQ(Panel.ActivePrompt, M::ConnectHostKey);
    });

// A real connect to a loopback port that refuses it: the prompt comes back with the location.
const bool kConnectFailedState =
    layout_test::AddStateAndMaximized("Commander", "connect-failed", [](WindowProbe& Probe, GLWindow& Window) {
        DIVazaduvudPanel& Panel = ConnectPanel(Window);
        Panel.BeginConnectPrompt();
        const std::string Port = std::to_string(tarvik_test::FreeLoopbackPort());
        Panel.pPromptInput->SetText("sftp://archivist@127.0.0.1:" + Port + "/srv/projects-archive", false);
        Panel.ConfirmPrompt();
        for (int Frame = 0; Frame < 100 && Panel.IsConnecting(); ++Frame)
            Probe.Settle(100);
        ASSERT_FALSE(Panel.IsConnecting()) << "the refused connect did not end";
        ASSERT_EQ(Panel.ActivePrompt, M::Connect);
    });

} // namespace
