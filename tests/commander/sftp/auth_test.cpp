// Login by password, agent and key files, in that order, on a loopback sshd and on the
// scripted server (which takes one fixed password).
#include <string>

#include <gtest/gtest.h>

#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using sftp_test::SshdTest;

namespace {

// One text for every failed login here, whatever was tried, so the tests below compare against the
// whole of it.
const std::string kAllFailed = "SSH authentication failed. Supply a password or use an SSH agent with an unlocked key.";

class auth : public SshdTest
{
protected:
    // The session is local to the call, so each call is a login of its own and leaves no
    // connection for the next.
    bool OpenWith(const std::string& Password, std::string& Error)
    {
        RemoteSession Session;
        return Session.Open(Stored(true, Password), Error);
    }
};

} // namespace

TEST_F(auth, KeyFilesAreTriedByNameAndAKeyWithoutItsPublicHalfIsSkipped)
{
    struct Case
    {
        const char* Name;
        bool bWithPublic;
        bool bSucceeds;
    };
    // The same client key is installed under each name, so only the name and the .pub file decide.
    // The fourth row has a name that works but lacks its public half; the fifth has both halves
    // under a name that is not tried.
    const Case Cases[] = {
        {"id_ed25519", true, true},
        {"id_ecdsa", true, true},
        {"id_rsa", true, true},
        {"id_ed25519", false, false},
        {"id_other", true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + (C.bWithPublic ? " with .pub" : " without .pub"));
        // A key left over from an earlier row would let the failing rows log in.
        std::filesystem::remove_all(Sandbox.SshDirectory());
        ASSERT_TRUE(Sandbox.InstallKey(Sshd.ClientKey(), C.Name, C.bWithPublic));
        std::string Error;
        EXPECT_EQ(OpenWith("", Error), C.bSucceeds) << Error;
        if (!C.bSucceeds) {
            EXPECT_EQ(Error, kAllFailed);
        }
    }
}

TEST_F(auth, AnAgentLogsInWithoutKeyFiles)
{
    tarvik_test::SshAgentFixture Agent;
    std::string Error;
    ASSERT_TRUE(Agent.Start(Error)) << Error;
    // An agent that holds no key fails first, which shows that the login below comes from the key
    // added to it.
    EXPECT_FALSE(OpenWith("", Error));
    EXPECT_EQ(Error, kAllFailed);
    ASSERT_TRUE(Agent.Add(Sshd.ClientKey()));
    EXPECT_TRUE(OpenWith("", Error)) << Error;
}

TEST_F(auth, AWrongPasswordStillTriesTheAgentAndIsNeverLogged)
{
    tarvik_test::SshAgentFixture Agent;
    std::string Error;
    ASSERT_TRUE(Agent.Start(Error)) << Error;
    ASSERT_TRUE(Agent.Add(Sshd.ClientKey()));
    EXPECT_TRUE(OpenWith("wrong-Pa55word", Error)) << Error;
    const std::string Log = LogText();
    // The password attempt must appear in the log; without that, the password's absence from the
    // log would prove nothing.
    EXPECT_NE(Log.find("auth=password"), std::string::npos);
    EXPECT_EQ(Log.find("wrong-Pa55word"), std::string::npos);
}

TEST_F(auth, WithNothingToOfferEveryMethodFailsWithOneText)
{
    std::string Error;
    EXPECT_FALSE(OpenWith("", Error));
    EXPECT_EQ(Error, kAllFailed);
    EXPECT_FALSE(OpenWith("not-the-password", Error));
    EXPECT_EQ(Error, kAllFailed);
}

TEST(auth_password, ThePasswordLogsInOnTheScriptedServerAndAWrongOneFails)
{
    tarvik_test::SshSandbox Sandbox;
    tarvik_test::TempDir Login("tarvik-sftp-login");
    // Points the log at a file in the sandbox before the first session opens, so that both logins
    // can be read back below.
    tarvik_test::ScopedEnv Log("TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/sftp.log");
    tarvik_test::ScriptedSftpServer Server;
    std::string Error;
    ASSERT_TRUE(Server.Start("s3cret-Phrase", Login.Path(), Error)) << Error;
    {
        // Each session has its own scope, so the first is gone before the wrong password is tried.
        RemoteSession Session;
        EXPECT_TRUE(Session.Open(sftp_test::Connection(Sandbox.User(), Server.Port(), true, "s3cret-Phrase"), Error))
            << Error;
    }
    {
        RemoteSession Session;
        EXPECT_FALSE(Session.Open(sftp_test::Connection(Sandbox.User(), Server.Port(), true, "guess"), Error));
        EXPECT_EQ(Error, kAllFailed);
    }
    const std::string Text = tarvik_test::ReadFile(Sandbox.Home() + "/sftp.log");
    EXPECT_NE(Text.find("event=session_open_success"), std::string::npos);
    EXPECT_EQ(Text.find("s3cret-Phrase"), std::string::npos);
}
