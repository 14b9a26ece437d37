// What the Commander's connect prompt needs of the layer: the typed location read into a
// request, the host key a server presents (as ssh-keygen shows it), a trust that holds only
// for the key the user was shown, and the attempt a worker runs.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "commander/divazaduvudconnect.h"
#include "commander/divazaduvudremote.h"
#include "sftp_fixture.h"

namespace {

// One row of the table below. Text is parsed, bOk and Error are checked for each row, and User,
// Host, Port and Path are compared only when bOk is true, so refused rows carry placeholders
// there.
struct LocationCase
{
    const char* Text;
    bool bOk;
    const char* User; // "$" for the USER variable
    const char* Host;
    unsigned Port;
    const char* Path;
    const char* Error;
};

TEST(connect_prompt, LocationsAsTyped)
{
    // USER gets a fixed name so that rows without a user, such as "example.org", expect "me"
    // whoever runs the test.
    const tarvik_test::ScopedEnv UserVariable("USER", std::string("me"));
    const LocationCase Cases[] = {
        {"root@127.0.0.1:2222/", true, "root", "127.0.0.1", 2222, "/", ""},
        {"sftp://root@127.0.0.1:2222/srv/x", true, "root", "127.0.0.1", 2222, "/srv/x", ""},
        {"example.org", true, "me", "example.org", 22, "~", ""},
        {"sftp://u@[fe80::1]:2200", true, "u", "fe80::1", 2200, "~", ""},
        {"u@h/%7Eu/My%20Files", true, "u", "h", 22, "/~u/My Files", ""},
        // A location typed after a prefilled "sftp://<user>@" is the location meant.
        {"sftp://root@sftp://127.0.0.1:2222/srv/x", true, "me", "127.0.0.1", 2222, "/srv/x", ""},
        {"sftp://sftp://u@h:2200", true, "u", "h", 2200, "~", ""},
        {"root@sftp://h/", true, "me", "h", 22, "/", ""},
        {"u@h:0/x", false, "", "", 0, "", "Invalid SFTP port."},
        {"u@h:65536/", false, "", "", 0, "", "Invalid SFTP port."},
        {"", false, "", "", 0, "", "SFTP path is missing a host."},
        {"u@/x", false, "", "", 0, "", "SFTP path is missing a host."},
        {"ftp://h/x", false, "", "", 0, "", "Not an SFTP path."},
        {"u@[fe80::1/x", false, "", "", 0, "", "Invalid bracketed SFTP host."},
    };
    for (const LocationCase& C : Cases) {
        DIVazaduvudRemoteConnectionRequest Request;
        // A password from an earlier use must not reach the newly typed host, so the parser has to
        // clear it, for refused text as well.
        Request.Password = "left over";
        std::string Error;
        EXPECT_EQ(DIVazaduvudParseConnectLocation(C.Text, Request, Error), C.bOk) << C.Text;
        EXPECT_EQ(Error, C.Error) << C.Text;
        EXPECT_TRUE(Request.Password.empty()) << C.Text;
        EXPECT_FALSE(Request.TrustUnknownHostKey) << C.Text;
        if (!C.bOk)
            continue;
        EXPECT_EQ(Request.User, C.User) << C.Text;
        EXPECT_EQ(Request.Host, C.Host) << C.Text;
        EXPECT_EQ(Request.Port, C.Port) << C.Text;
        EXPECT_EQ(Request.RemotePath, C.Path) << C.Text;
    }
    // Without USER a bare host has no user to fall back on, so the same kind of text that passed
    // above is now refused.
    const tarvik_test::ScopedEnv NoUser("USER", std::nullopt);
    DIVazaduvudRemoteConnectionRequest Request;
    std::string Error;
    EXPECT_FALSE(DIVazaduvudParseConnectLocation("h", Request, Error));
    EXPECT_EQ(Error, "SFTP path is missing a username.");
}

// The prompt recognizes the question by the wording of the error, so a change to that message has
// to be made in the predicate too.
TEST(connect_prompt, OnlyTheUnknownKeyRefusalIsAQuestion)
{
    EXPECT_TRUE(DIVazaduvudIsUnknownHostKeyError(
        "SSH host key for h is not in ~/.ssh/known_hosts. Connect once with ssh or sftp to verify it."));
    // The mismatch and revoked texts also start with "SSH host key" and name known_hosts. Matching
    // on either part alone would offer to trust a key that has to be refused.
    for (const char* Other : {"SSH host key mismatch for h. Check ~/.ssh/known_hosts.",
                              "SSH host key for h is revoked by ~/.ssh/known_hosts:3.", "Could not connect to h:22",
                              "SSH authentication failed. Supply a password or use an SSH agent with an unlocked key.",
                              ""})
        EXPECT_FALSE(DIVazaduvudIsUnknownHostKeyError(Other)) << Other;
}

class connect_prompt_sshd : public sftp_test::SshdTest
{
protected:
    // Gives an independent reading of the server's key to compare with. From a line such as "256
    // SHA256:abc host (ECDSA)" it cuts "SHA256:abc", from the marker to the next space. It returns
    // "" when ssh-keygen fails or prints no marker.
    std::string KeygenFingerprint(const std::string& Type) const
    {
        const std::string File = Sandbox.Home() + "/host.pub";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before ssh-keygen reads it.
        std::ofstream(File) << Sshd.HostPublicKey(Type) << "\n";
        std::string Output;
        if (!tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", File}, &Output))
            return "";
        const size_t Start = Output.find("SHA256:");
        return Start == std::string::npos ? "" : Output.substr(Start, Output.find(' ', Start) - Start);
    }
    DIVazaduvudRemoteConnectionRequest Request(bool bTrust, const std::string& Fingerprint = "") const
    {
        // The values are positional: host, user, password, path, port, trust. The port is read at
        // each call, so a request belongs to the server as it runs at that moment.
        DIVazaduvudRemoteConnectionRequest R{"127.0.0.1", Sandbox.User(), "", "~", Sshd.Port(), bTrust};
        R.TrustedHostKeyFingerprint = Fingerprint;
        return R;
    }
};

TEST_F(connect_prompt_sshd, HostKeyReadAsSshKeygenShowsIt)
{
    // The server is restarted with a single key type, which leaves no choice about the key it
    // presents.
    Sshd.Stop();
    Sshd.SetHostKeyTypes({"ecdsa"});
    std::string Error;
    ASSERT_TRUE(Sshd.Start(Error)) << Error;
    DIVazaduvudRemoteHostKey Key;
    ASSERT_TRUE(DIVazaduvudRemoteReadHostKey(Request(false), Key, Error)) << Error;
    EXPECT_EQ(Key.Type, "ecdsa-sha2-nistp256");
    EXPECT_EQ(Key.Fingerprint, KeygenFingerprint("ecdsa"));
    // Reading the key records nothing.
    EXPECT_FALSE(std::filesystem::exists(Sandbox.KnownHostsPath()));

    tarvik_test::SshdFixture Closed;
    DIVazaduvudRemoteConnectionRequest Nobody = Request(false);
    Nobody.Port = tarvik_test::FreeLoopbackPort();
    // Key still holds the result of the successful read, so the empty fingerprint below shows that
    // a failed read clears it.
    EXPECT_FALSE(DIVazaduvudRemoteReadHostKey(Nobody, Key, Error));
    EXPECT_EQ(Error, "Could not connect to 127.0.0.1:" + std::to_string(Nobody.Port));
    EXPECT_TRUE(Key.Fingerprint.empty());
}

// A SHA-256 digest of 32 bytes takes 43 base64 characters without padding, so the made-up
// fingerprint has the right form and is refused for its value alone.
TEST_F(connect_prompt_sshd, TrustHoldsOnlyForTheKeyShown)
{
    InstallClientKey();
    const std::string Shown = KeygenFingerprint("ed25519");
    // An empty fingerprint would turn the last connect into one that accepts whichever key is
    // presented, and the test would prove nothing.
    ASSERT_FALSE(Shown.empty());
    DIVazaduvudRemoteConnectionInfo Info;
    std::string Error;
    // The server presents another key than the one the user trusted: refused, nothing kept.
    EXPECT_FALSE(DIVazaduvudRemoteConnect(Request(true, "SHA256:" + std::string(43, 'A')), Info, Error));
    EXPECT_EQ(Error, "SSH host key for 127.0.0.1 changed while it was being confirmed. Connect again to check the new "
                     "key.");
    EXPECT_FALSE(std::filesystem::exists(Sandbox.KnownHostsPath()));
    // The refused connect must not appear among the shortcuts either. The colon and the slash
    // around the port keep it from matching part of a longer number.
    for (const DIVazaduvudMountShortcut& S : DIVazaduvudRemoteMountShortcuts())
        EXPECT_EQ(S.TargetPath.find(":" + std::to_string(Sshd.Port()) + "/"), std::string::npos) << S.TargetPath;

    ASSERT_TRUE(DIVazaduvudRemoteConnect(Request(true, Shown), Info, Error)) << Error;
    // known_hosts writes a host on a port other than 22 as "[host]:port".
    EXPECT_NE(tarvik_test::ReadFile(Sandbox.KnownHostsPath()).find("[127.0.0.1]:" + std::to_string(Sshd.Port())),
              std::string::npos);
}

// Follows the prompt's whole path: a first attempt ends in a question, its retry request is
// completed with the shown fingerprint, a second attempt connects, and the caller registers the
// result.
TEST_F(connect_prompt_sshd, AttemptAsksAboutAnUnknownKeyThenConnectsAndLists)
{
    InstallClientKey();
    std::ofstream(Login() + "/listed.txt") << "x";
    DIVazaduvudRemoteConnectionRequest First = Request(false);
    // The client key is installed as well, so this password acts as a marker: it must survive into
    // the retry request and stay out of the log.
    First.Password = "Attempt-Secret-99";
    DIVazaduvudConnectAttempt Asking(First);
    // Run is called on the test's own thread, so the attempt is finished when it returns.
    Asking.Run();
    ASSERT_TRUE(Asking.IsFinished());
    DIVazaduvudConnectAttempt::Result Question = Asking.TakeResult();
    ASSERT_EQ(Question.State, DIVazaduvudConnectAttempt::Outcome::UnknownHostKey) << Question.ErrorMessage;
    EXPECT_EQ(Question.HostKey.Fingerprint, KeygenFingerprint("ed25519"));
    EXPECT_EQ(Question.RetryRequest.Password, "Attempt-Secret-99");
    EXPECT_FALSE(std::filesystem::exists(Sandbox.KnownHostsPath()));
    // A result can be taken once; after that the attempt reports Running again.
    EXPECT_EQ(Asking.TakeResult().State, DIVazaduvudConnectAttempt::Outcome::Running);

    // The retry starts from the returned request, so the user need not type the password again,
    // and the fingerprint ties the trust to the key that was shown.
    DIVazaduvudRemoteConnectionRequest Trusting = Question.RetryRequest;
    Trusting.TrustUnknownHostKey = true;
    Trusting.TrustedHostKeyFingerprint = Question.HostKey.Fingerprint;
    DIVazaduvudConnectAttempt Connecting(Trusting);
    Connecting.Run();
    DIVazaduvudConnectAttempt::Result Done = Connecting.TakeResult();
    ASSERT_EQ(Done.State, DIVazaduvudConnectAttempt::Outcome::Connected) << Done.ErrorMessage;
    EXPECT_EQ(Done.Connection.Info.RootPath, Uri(Login()));
    EXPECT_TRUE(Done.Connection.ListError.empty()) << Done.Connection.ListError;
    bool bListed = false;
    for (const DIVazaduvudEntry& E : Done.Connection.Entries)
        bListed |= E.Name == "listed.txt";
    EXPECT_TRUE(bListed);
    // The attempt registers nothing; its taker does.
    const auto Registered = [&] {
        // The shortcuts are fetched anew at each call, so the same check serves before and after
        // the registration.
        for (const DIVazaduvudMountShortcut& S : DIVazaduvudRemoteMountShortcuts())
            if (S.TargetPath == Uri(Login()))
                return true;
        return false;
    };
    std::vector<DIVazaduvudEntry> Entries;
    std::string Resolved, Error;
    EXPECT_FALSE(Registered());
    // A successful attempt is not enough for listing by URI: the same call fails here and succeeds
    // once the connection is registered.
    EXPECT_FALSE(DIVazaduvudRemoteList(Uri(Login()), Entries, Resolved, Error));
    DIVazaduvudRemoteRegisterConnection(Done.Connection);
    EXPECT_TRUE(Registered());
    EXPECT_TRUE(DIVazaduvudRemoteList(Uri(Login()), Entries, Resolved, Error)) << Error;
    // Checked last, so that the log covers both attempts, the registration and the listings.
    EXPECT_EQ(LogText().find("Attempt-Secret-99"), std::string::npos);
}

} // namespace
