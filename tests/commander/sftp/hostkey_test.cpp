// Host-key checks against the sandbox's ~/.ssh/known_hosts on a loopback sshd: unknown
// hosts refused or appended, the file never rewritten, changed keys always refused.
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using sftp_test::SshdTest;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

namespace {

const std::string kUnknown =
    "SSH host key for 127.0.0.1 is not in ~/.ssh/known_hosts. Connect once with ssh or sftp to verify it.";
const std::string kMismatch = "SSH host key mismatch for 127.0.0.1. Check ~/.ssh/known_hosts.";

mode_t Mode(const std::string& Path)
{
    struct stat Status{};
    return ::stat(Path.c_str(), &Status) == 0 ? (Status.st_mode & 07777) : 0;
}

class hostkey : public SshdTest
{
protected:
    bool OpenSession(bool bTrust, std::string& Error)
    {
        RemoteSession Session;
        return Session.Open(Stored(bTrust), Error);
    }

    std::string Name() const { return "[127.0.0.1]:" + std::to_string(Sshd.Port()); }

    // The line the library writes for the server's key, recorded in a scratch home.
    std::string RecordedLine()
    {
        const std::string Saved = ReadFile(Sandbox.KnownHostsPath());
        std::filesystem::remove(Sandbox.KnownHostsPath());
        std::string Error;
        EXPECT_TRUE(OpenSession(true, Error)) << Error;
        const std::string Line = ReadFile(Sandbox.KnownHostsPath());
        WriteFile(Sandbox.KnownHostsPath(), Saved);
        return Line;
    }
};

} // namespace

TEST_F(hostkey, AnUnknownHostIsRefusedAndTheFileStaysAsItWas)
{
    InstallClientKey();
    const std::string Other = "other.example ssh-ed25519 "
                              "AAAAC3NzaC1lZDI1NTE5AAAAIFakeFakeFakeFakeFakeFakeFakeFakeFakeFakeFakeF\n";
    for (const bool bFileExists : {false, true}) {
        SCOPED_TRACE(bFileExists ? "file with another host" : "no file");
        std::filesystem::remove(Sandbox.KnownHostsPath());
        if (bFileExists)
            WriteFile(Sandbox.KnownHostsPath(), Other);
        std::string Error;
        EXPECT_FALSE(OpenSession(false, Error));
        EXPECT_EQ(Error, kUnknown);
        EXPECT_EQ(std::filesystem::exists(Sandbox.KnownHostsPath()), bFileExists);
        if (bFileExists) {
            EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Other);
        }
    }
}

TEST_F(hostkey, TrustRecordsOneLineThatOpenSshFindsAndTheNextOpenMatches)
{
    // ~/.ssh is missing, so the agent holds the key for the login.
    ASSERT_FALSE(std::filesystem::exists(Sandbox.SshDirectory()));
    tarvik_test::SshAgentFixture Agent;
    std::string Error;
    ASSERT_TRUE(Agent.Start(Error)) << Error;
    ASSERT_TRUE(Agent.Add(Sshd.ClientKey()));
    ASSERT_TRUE(OpenSession(true, Error)) << Error;

    EXPECT_EQ(Mode(Sandbox.SshDirectory()), 0700u);
    EXPECT_EQ(Mode(Sandbox.KnownHostsPath()), 0600u);
    const auto Recorded = sftp_test::Lines(ReadFile(Sandbox.KnownHostsPath()));
    ASSERT_EQ(Recorded.size(), 1u);
    EXPECT_EQ(Recorded[0].rfind(Name() + " ssh-ed25519 ", 0), 0u) << Recorded[0];

    std::string Found;
    EXPECT_TRUE(tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-F", Name(), "-f", Sandbox.KnownHostsPath()}, &Found));
    EXPECT_NE(Found.find("ssh-ed25519"), std::string::npos) << Found;

    EXPECT_TRUE(OpenSession(false, Error)) << Error;
    EXPECT_EQ(sftp_test::Lines(ReadFile(Sandbox.KnownHostsPath())).size(), 1u);
}

TEST_F(hostkey, AFileWithCommentsAndBadLinesKeepsEveryByteAndGainsOneLine)
{
    InstallClientKey();
    const std::string Line = RecordedLine();
    ASSERT_FALSE(Line.empty());
    const std::string Body = "# my hosts\n"
                             "this line is not a known-hosts entry\n"
                             "other.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOtherOtherOtherOtherOtherOtherOtherOtherOth";
    struct Case
    {
        const char* Name;
        std::string Before;
        std::string After;
    };
    const Case Cases[] = {
        {"ends with a line feed", Body + "\n", Body + "\n" + Line},
        {"last line without its line feed", Body, Body + "\n" + Line},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Sandbox.KnownHostsPath(), C.Before);
        std::string Error;
        ASSERT_TRUE(OpenSession(true, Error)) << Error;
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), C.After);
    }
}

TEST_F(hostkey, AnEntryAfterAMalformedLineStillVerifiesWithoutTrust)
{
    InstallClientKey();
    const std::string Line = RecordedLine();
    const std::string Content = "# comment\n|1|broken|hash ssh-ed25519\nnot a key at all\n" + Line;
    WriteFile(Sandbox.KnownHostsPath(), Content);
    std::string Error;
    EXPECT_TRUE(OpenSession(false, Error)) << Error;
    EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Content);
}

TEST_F(hostkey, HashedEntriesVerifyAndAHashOfTheWrongLengthIsSkipped)
{
    InstallClientKey();
    const std::string Line = RecordedLine();
    WriteFile(Sandbox.KnownHostsPath(), Line);
    ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-q", "-H", "-f", Sandbox.KnownHostsPath()}));
    const std::string Hashed = ReadFile(Sandbox.KnownHostsPath());
    ASSERT_EQ(Hashed.rfind("|1|", 0), 0u) << Hashed;
    std::string Error;
    EXPECT_TRUE(OpenSession(false, Error)) << Error;

    // The same entry with its hash cut short names no host.
    const std::size_t Blank = Hashed.find(' ');
    WriteFile(Sandbox.KnownHostsPath(), Hashed.substr(0, Blank - 8) + "AAAA" + Hashed.substr(Blank));
    EXPECT_FALSE(OpenSession(false, Error));
    EXPECT_EQ(Error, kUnknown);
}

TEST_F(hostkey, ARegeneratedHostKeyIsAMismatchWithAndWithoutTrust)
{
    InstallClientKey();
    const std::string OldKey = ReadFile(Sshd.WorkDirectory() + "/ssh_host_ed25519_key.pub");
    std::string Error;
    ASSERT_TRUE(Sshd.RestartWithNewHostKey(Error)) << Error;
    // The entry a client made before the server was re-keyed.
    const std::string Content = Name() + " " + OldKey;
    WriteFile(Sandbox.KnownHostsPath(), Content);
    for (const bool bTrust : {false, true}) {
        SCOPED_TRACE(bTrust ? "trusted" : "not trusted");
        EXPECT_FALSE(OpenSession(bTrust, Error));
        EXPECT_EQ(Error, kMismatch);
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Content);
    }
}

TEST_F(hostkey, WithoutAHomeTheOpenFailsAfterTheHandshake)
{
    tarvik_test::ScopedEnv NoHome("HOME", std::nullopt);
    std::string Error;
    EXPECT_FALSE(OpenSession(true, Error));
    EXPECT_EQ(Error, "SSH host verification needs a home directory.");
}

TEST(hostkey_names, TheBareHostForPort22AndBracketsOtherwise)
{
    struct Case
    {
        const char* Host;
        unsigned Port;
        const char* Name;
    };
    const Case Cases[] = {
        {"example.org", 22, "example.org"},
        {"example.org", 2222, "[example.org]:2222"},
        {"127.0.0.1", 22, "127.0.0.1"},
        {"127.0.0.1", 65535, "[127.0.0.1]:65535"},
        {"::1", 22, "::1"},
        {"::1", 2200, "[::1]:2200"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(KnownHostName(C.Host, C.Port), C.Name) << C.Host << " " << C.Port;
}
