// DIVazaduvudRemoteConnect on a loopback sshd: the request's defaults, the starting
// directory, and what the registry keeps after a second or a failed connect.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using tarvik_test::ScopedEnv;

namespace {

// Gives each test a running server that accepts the client's key, plus helpers that build requests
// and the URIs expected back.
class connect : public sftp_test::SshdTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called here,
        // before the client key is installed.
        SshdTest::SetUp();
        InstallClientKey();
        // The host key is recorded by the first connect of each test.
    }

    DIVazaduvudRemoteConnectionRequest Request(const std::string& Path, const std::string& Password = "") const
    {
        // Trust is on and no fingerprint is given, so the unknown host key is accepted without a
        // question.
        return {"127.0.0.1", Sandbox.User(), Password, Path, Sshd.Port(), true};
    }

    // Links in the path are resolved, because the layer reports the canonical path and the tests
    // compare text.
    std::string Login() const { return std::filesystem::canonical(Sshd.LoginDirectory()).string(); }

    std::string Uri(const std::string& Path) const
    {
        // Path follows the port directly and so has to begin with "/".
        return "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Sshd.Port()) + Path;
    }
};

} // namespace

TEST_F(connect, TheRequestsDefaultsAreFilledIn)
{
    struct Case
    {
        const char* Name;
        DIVazaduvudRemoteConnectionRequest Request;
        std::optional<std::string> UserVariable; // nullopt: USER unset
        bool bSucceeds;
        std::string Text; // the error, or the info's RootPath
    };
    const std::string Port = std::to_string(Sshd.Port());
    const std::string User = Sandbox.User();
    // An empty path and "~" are different requests: the first gives the root, the second the login
    // directory. An empty USER counts as no user, just as an unset one does.
    const Case Cases[] = {
        {"empty host", {"", User, "", "/", Sshd.Port(), true}, User, false, "SFTP host cannot be empty."},
        {"no user and no USER", {"127.0.0.1", "", "", "/", Sshd.Port(), true}, std::nullopt, false,
         "SFTP username cannot be empty."},
        {"no user and an empty USER", {"127.0.0.1", "", "", "/", Sshd.Port(), true}, "", false,
         "SFTP username cannot be empty."},
        {"user from USER", {"127.0.0.1", "", "", "/", Sshd.Port(), true}, User, true, Uri("/")},
        {"empty path is the root", {"127.0.0.1", User, "", "", Sshd.Port(), true}, User, true, Uri("/")},
        {"tilde is the login directory", {"127.0.0.1", User, "", "~", Sshd.Port(), true}, User, true, Uri(Login())},
        {"dot is the login directory", {"127.0.0.1", User, "", ".", Sshd.Port(), true}, User, true, Uri(Login())},
        {"a path is made canonical", {"127.0.0.1", User, "", Login() + "/./", Sshd.Port(), true}, User, true,
         Uri(Login())},
        // Nothing listens on port 22 here: the failure shows the port a 0 stands for.
        {"port 0 is 22", {"127.0.0.1", User, "", "/", 0, true}, User, false, "Could not connect to 127.0.0.1:22"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Set inside the loop, so that each row runs with its own USER value.
        ScopedEnv UserVariable("USER", C.UserVariable);
        // The stale values show that a success clears the old error and a failure clears both
        // fields of the info.
        DIVazaduvudRemoteConnectionInfo Info{"stale", "stale"};
        std::string Error = "stale";
        const bool bConnected = DIVazaduvudRemoteConnect(C.Request, Info, Error);
        EXPECT_EQ(bConnected, C.bSucceeds) << Error;
        if (C.bSucceeds) {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(Info.RootPath, C.Text);
            // The label holds the user that was filled in, even where the request left it empty,
            // but neither port nor path.
            EXPECT_EQ(Info.Label, "SSH " + User + "@127.0.0.1");
        } else {
            EXPECT_EQ(Error, C.Text);
            EXPECT_EQ(Info.RootPath, "");
            EXPECT_EQ(Info.Label, "");
        }
    }
}

TEST_F(connect, ARegularFileIsRefusedAsTheStartingDirectory)
{
    // The request names the file without a directory; the error below shows that it was resolved
    // against the login directory.
    tarvik_test::WriteFile(Sshd.LoginDirectory() + "/plain.txt", "text");
    DIVazaduvudRemoteConnectionInfo Info;
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteConnect(Request("plain.txt"), Info, Error));
    EXPECT_EQ(Error, "Remote connection path is not a directory: " + Login() + "/plain.txt");
    EXPECT_TRUE(DIVazaduvudRemoteMountShortcuts().empty());

    // A missing path fails earlier, when it is inspected, so the text carries the server's status
    // instead of the complaint about a non-directory.
    EXPECT_FALSE(DIVazaduvudRemoteConnect(Request(Login() + "/missing"), Info, Error));
    EXPECT_EQ(Error, "Could not inspect remote path '" + Login() + "/missing': SFTP error 2 (NO_SUCH_FILE)");
}

// Authentication can use the client key, so the passwords serve to tell which request the registry
// holds.
TEST_F(connect, ASecondConnectReplacesThePasswordAndAFailedOneLeavesTheEntry)
{
    DIVazaduvudRemoteConnectionInfo Info;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudRemoteConnect(Request("~", "first"), Info, Error)) << Error;
    ASSERT_TRUE(DIVazaduvudRemoteConnect(Request("/", "second"), Info, Error)) << Error;

    ParsedRemotePath Parsed;
    StoredConnection Stored;
    // The path asked for was never connected to: the entry is found by user, host and port. That
    // is why the connect to "/" replaced the one to "~" instead of adding a second entry.
    ASSERT_TRUE(LookupConnection(Uri("/anything"), Parsed, Stored, Error)) << Error;
    EXPECT_EQ(Stored.Request.Password, "second");
    EXPECT_EQ(Stored.RootPath, "/");

    tarvik_test::WriteFile(Sshd.LoginDirectory() + "/plain.txt", "text");
    // This connect fails over its path, after the server was reached. The stored password and root
    // must still be those of the second connect.
    EXPECT_FALSE(DIVazaduvudRemoteConnect(Request("plain.txt", "third"), Info, Error));
    // Info was filled by the second connect, so the failed one has to empty it.
    EXPECT_EQ(Info.RootPath, "");
    ASSERT_TRUE(LookupConnection(Uri("/"), Parsed, Stored, Error)) << Error;
    EXPECT_EQ(Stored.Request.Password, "second");
    EXPECT_EQ(Stored.RootPath, "/");
    // The stored session works with what the registry holds.
    RemoteSession Session;
    EXPECT_TRUE(Session.Open(Stored, Error)) << Error;
}

TEST_F(connect, TheShortcutListsTheConnectionWithItsResolvedRoot)
{
    DIVazaduvudRemoteConnectionInfo Info;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudRemoteConnect(Request("~"), Info, Error)) << Error;
    const auto Shortcuts = DIVazaduvudRemoteMountShortcuts();
    // Has to stop the test on failure, since the lines below index the first element.
    ASSERT_EQ(Shortcuts.size(), 1u);
    EXPECT_EQ(Shortcuts[0].Label, "SSH " + Sandbox.User() + "@127.0.0.1");
    // The shortcut holds the resolved directory, not the "~" that was requested, so it names the
    // same place as the info returned to the caller.
    EXPECT_EQ(Shortcuts[0].TargetPath, Uri(Login()));
    EXPECT_EQ(Shortcuts[0].TargetPath, Info.RootPath);
    // A remote connection has no local device behind it, so the device path is empty and both
    // device flags are off.
    EXPECT_EQ(Shortcuts[0].DevicePath, "");
    EXPECT_FALSE(Shortcuts[0].bMountableDevice);
    EXPECT_FALSE(Shortcuts[0].bCddaDevice);
}
