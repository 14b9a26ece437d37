// A connect the user stopped waiting for leaves nothing behind. The tree's sshd has its
// listener stopped, so the connect hangs before the server's greeting; the wait is given up
// (Escape, the panel closed, or given up and started again), then the server goes on and the
// abandoned connect succeeds late: it registers nothing, changes no pane and puts nothing on
// the mount bar, and a newer attempt is not disturbed by it.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "commander/divazaduvudconnect.h"
#include "commander/divazaduvudremote.h"
#include "panel_env.h"
#include "platform/sdl_compat_keys.h"
#include "poll_until.h"
#include "sftp_peers.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using M = DIVazaduvudPromptMode;
using Outcome = DIVazaduvudConnectAttempt::Outcome;
namespace K = sdl_compat;

bool WaitForAttempt(const std::shared_ptr<DIVazaduvudConnectAttempt>& Attempt)
{
    return tarvik_test::PollUntil([&] { return Attempt->IsFinished(); });
}

class connect_wait : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        std::string Error;
        ASSERT_TRUE(Sshd.Start(Error)) << Error;
        ASSERT_TRUE(Sandbox.InstallKey(Sshd.ClientKey(), "id_ed25519"));
        // The host is known, so the connect asks no question.
        fs::create_directories(Sandbox.SshDirectory());
        std::ofstream(Sandbox.KnownHostsPath())
            << "[127.0.0.1]:" << Sshd.Port() << " " << Sshd.HostPublicKey("ed25519") << "\n";
        Login = fs::canonical(Sshd.LoginDirectory()).string();
        std::ofstream(Login + "/remote.txt") << "r";
        Host.bVisible = Host.bActive = Host.bHasFocus = true;
        MakeListed();
        Panel->SetActivePane(DIVazaduvudPanel::PaneLeft, true);
    }
    void TearDown() override
    {
        if (bListenerStopped)
            ::kill(Sshd.Pid(), SIGCONT);
        PanelTest::TearDown();
    }
    std::string Uri() const { return "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Sshd.Port()) + Login; }
    bool Registered() const
    {
        for (const DIVazaduvudMountShortcut& S : DIVazaduvudRemoteMountShortcuts())
            if (S.TargetPath == Uri())
                return true;
        return false;
    }
    bool OnMountBar() const
    {
        for (const DIVazaduvudMountShortcut& S : Panel->MountShortcuts)
            if (S.TargetPath == Uri())
                return true;
        for (const DIVazaduvudPanel::PaneState* P : {&Panel->LeftPane, &Panel->RightPane})
            for (const GLButton* B : P->MountButtons)
                if (B->bVisible && B->sText.find("127.0.0.1") != std::string::npos)
                    return true;
        return false;
    }
    // F11, the server's folder, Enter: the wait, the listener stopped before it.
    std::shared_ptr<DIVazaduvudConnectAttempt> StartStalled()
    {
        if (!bListenerStopped)
            ::kill(Sshd.Pid(), SIGSTOP);
        bListenerStopped = true;
        EXPECT_TRUE(Panel->HandleGlobalKey(K::SDLK_F11, false, false, false));
        EXPECT_EQ(Panel->ActivePrompt, M::Connect);
        Panel->pPromptInput->SetText(Uri(), false);
        Panel->ConfirmPrompt();
        EXPECT_EQ(Panel->ActivePrompt, M::Connecting);
        EXPECT_NE(Panel->ConnectAttempt, nullptr);
        return Panel->ConnectAttempt;
    }
    void ResumeListener()
    {
        ::kill(Sshd.Pid(), SIGCONT);
        bListenerStopped = false;
    }
    // The abandoned attempt did reach the server: without that the test proves nothing.
    static void ExpectLateSuccess(const std::shared_ptr<DIVazaduvudConnectAttempt>& Attempt)
    {
        ASSERT_TRUE(WaitForAttempt(Attempt)) << "the connect did not end";
        const DIVazaduvudConnectAttempt::Result Late = Attempt->TakeResult();
        EXPECT_EQ(Late.State, Outcome::Connected) << Late.ErrorMessage;
    }

    tarvik_test::SshSandbox Sandbox;
    tarvik_test::ScopedEnv LogVariable{"TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/sftp.log"};
    tarvik_test::SshdFixture Sshd;
    std::string Login;
    bool bListenerStopped = false;
};

TEST_F(connect_wait, AConnectGivenUpRegistersNothingWhenItSucceedsLate)
{
    const std::string Before = Panel->LeftPane.CurrentDirectory;
    const auto Attempt = StartStalled();
    ASSERT_NE(Attempt, nullptr);
    EXPECT_TRUE(Panel->HandleGlobalKey(K::SDLK_ESCAPE, false, false, false));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Statuses.back(), "Stopped waiting for 127.0.0.1.");
    EXPECT_FALSE(Panel->IsConnecting());

    ResumeListener();
    ExpectLateSuccess(Attempt);
    // The frames after it: nothing to take.
    EXPECT_FALSE(Panel->PollConnectAttempt());
    Panel->RefreshMountShortcuts();
    EXPECT_FALSE(Registered());
    EXPECT_FALSE(OnMountBar());
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Before);
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Statuses.back(), "Stopped waiting for 127.0.0.1.");
    std::vector<DIVazaduvudEntry> Entries;
    std::string Resolved, Error;
    EXPECT_FALSE(DIVazaduvudRemoteList(Uri(), Entries, Resolved, Error));
    EXPECT_EQ(Error, "SFTP connection is no longer active. Press F11 to reconnect.");
}

TEST_F(connect_wait, AConnectWhosePanelClosedRegistersNothing)
{
    const auto Attempt = StartStalled();
    ASSERT_NE(Attempt, nullptr);
    Panel->Destroy();
    Panel.reset();
    ResumeListener();
    ExpectLateSuccess(Attempt);
    EXPECT_FALSE(Registered());
}

TEST_F(connect_wait, AConnectGivenUpLeavesTheNextOneAlone)
{
    const auto First = StartStalled();
    ASSERT_NE(First, nullptr);
    EXPECT_TRUE(Panel->HandleGlobalKey(K::SDLK_ESCAPE, false, false, false));
    const auto Second = StartStalled();
    ASSERT_NE(Second, nullptr);
    ASSERT_NE(First, Second);

    ResumeListener();
    ASSERT_TRUE(WaitForAttempt(First));
    ASSERT_TRUE(WaitForAttempt(Second));
    // Only the attempt the panel waits for is taken, and it is the one that registers.
    EXPECT_TRUE(Panel->PollConnectAttempt());
    EXPECT_FALSE(Panel->PollConnectAttempt());
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(First->TakeResult().State, Outcome::Connected);
    EXPECT_EQ(Second->TakeResult().State, Outcome::Running) << "the panel took it";
    EXPECT_TRUE(Registered());
    EXPECT_TRUE(OnMountBar());
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri());
    // The status names the folder as status lines name a server's place.
    EXPECT_EQ(Statuses.back(), "Connected: SSH " + Sandbox.User() + "@127.0.0.1 at " +
                                   DIVazaduvudRemoteStatusLocation(Uri()));
}

} // namespace
