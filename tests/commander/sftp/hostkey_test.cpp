// Host-key checks against the sandbox's ~/.ssh/known_hosts on a loopback sshd: unknown
// hosts refused or appended, the file never rewritten, changed and revoked keys always
// refused, and the recorded key type preferred when a server has several.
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

// Compared as a whole string in each test that expects it, so its wording is fixed here. It names
// the bare address without the port, although the entries themselves are stored under the
// bracketed name that Name() builds.
const std::string kUnknown =
    "SSH host key for 127.0.0.1 is not in ~/.ssh/known_hosts. Connect once with ssh or sftp to verify it.";
const std::string kMismatch = "SSH host key mismatch for 127.0.0.1. Check ~/.ssh/known_hosts.";

// The mask 07777 drops the file-type bits, so a regular file with owner-only access compares equal
// to 0600. A failed stat gives 0, which equals neither of the modes the tests expect, so a missing
// path fails the check instead of passing it.
mode_t Mode(const std::string& Path)
{
    struct stat Status{};
    return ::stat(Path.c_str(), &Status) == 0 ? (Status.st_mode & 07777) : 0;
}

class hostkey : public SshdTest
{
protected:
    // Runs one complete open. The session is a local and is gone when the call returns, so callers
    // judge by the result, by Error and by what known_hosts holds afterwards. Tests that need to
    // look into a live session must open their own.
    bool OpenSession(bool bTrust, std::string& Error)
    {
        RemoteSession Session;
        return Session.Open(Stored(bTrust), Error);
    }

    // Built anew at each call because the port can change when the server restarts; a stored copy
    // could name the old port. Brackets and port are the form known_hosts uses for a port other
    // than 22.
    std::string Name() const { return "[127.0.0.1]:" + std::to_string(Sshd.Port()); }

    // The line the library writes for the server's key, recorded in a scratch home.
    std::string RecordedLine()
    {
        // The file is saved and removed first, so the trusting open starts with no entries and
        // what is read back is the new record alone. The saved text is put back at the end; each
        // test that calls this then writes its own content anyway.
        const std::string Saved = ReadFile(Sandbox.KnownHostsPath());
        std::filesystem::remove(Sandbox.KnownHostsPath());
        std::string Error;
        // EXPECT and not ASSERT: the ASSERT macros return without a value and cannot be used in a
        // function that returns a string. After a failure the code still goes on to restore the
        // saved file.
        EXPECT_TRUE(OpenSession(true, Error)) << Error;
        const std::string Line = ReadFile(Sandbox.KnownHostsPath());
        WriteFile(Sandbox.KnownHostsPath(), Saved);
        return Line;
    }
};

} // namespace

// Two passes, with no file and with a file that names another host, must end in the same error.
// The refusal must neither create the file in the first pass nor touch a byte of it in the second.
TEST_F(hostkey, AnUnknownHostIsRefusedAndTheFileStaysAsItWas)
{
    InstallClientKey();
    const std::string Other = "other.example ssh-ed25519 "
                              "AAAAC3NzaC1lZDI1NTE5AAAAIFakeFakeFakeFakeFakeFakeFakeFakeFakeFakeFakeF\n";
    for (const bool bFileExists : {false, true}) {
        SCOPED_TRACE(bFileExists ? "file with another host" : "no file");
        // Both passes start from a missing file; removing one that is not there is no error for
        // std::filesystem::remove.
        std::filesystem::remove(Sandbox.KnownHostsPath());
        if (bFileExists)
            WriteFile(Sandbox.KnownHostsPath(), Other);
        std::string Error;
        EXPECT_FALSE(OpenSession(false, Error));
        EXPECT_EQ(Error, kUnknown);
        // One comparison serves both passes: a missing file must still be missing, and an existing
        // one must still exist.
        EXPECT_EQ(std::filesystem::exists(Sandbox.KnownHostsPath()), bFileExists);
        if (bFileExists) {
            EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Other);
        }
    }
}

// The order of the two opens is the point. The first, with trust, has to create the directory and
// the file; the second, without trust, can succeed only if the line just written is found and
// matches, and it must not add another.
TEST_F(hostkey, TrustRecordsOneLineThatOpenSshFindsAndTheNextOpenMatches)
{
    // ~/.ssh is missing, so the agent holds the key for the login.
    ASSERT_FALSE(std::filesystem::exists(Sandbox.SshDirectory()));
    tarvik_test::SshAgentFixture Agent;
    std::string Error;
    ASSERT_TRUE(Agent.Start(Error)) << Error;
    ASSERT_TRUE(Agent.Add(Sshd.ClientKey()));
    ASSERT_TRUE(OpenSession(true, Error)) << Error;

    // Both were missing before the open, so these modes are the ones it gave them: access for the
    // owner and nobody else.
    EXPECT_EQ(Mode(Sandbox.SshDirectory()), 0700u);
    EXPECT_EQ(Mode(Sandbox.KnownHostsPath()), 0600u);
    const auto Recorded = sftp_test::Lines(ReadFile(Sandbox.KnownHostsPath()));
    ASSERT_EQ(Recorded.size(), 1u);
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" test. The same idiom is used for the other prefixes below.
    EXPECT_EQ(Recorded[0].rfind(Name() + " ssh-ed25519 ", 0), 0u) << Recorded[0];

    std::string Found;
    // ssh-keygen -F looks a host up in the given file and prints the lines it finds. That checks
    // the recorded name against OpenSSH's own reader, not just against this program's.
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
    // Body stops without a line feed so that the two cases differ in that single byte. In the
    // second one the writer has to add the line feed first; otherwise the new entry would run on
    // from the other.example key and both lines would be spoiled.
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
        // Trust is on, so the host missing from Before is appended. Comparing the whole file with
        // After then shows both that the old bytes survived and that exactly one record was added.
        ASSERT_TRUE(OpenSession(true, Error)) << Error;
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), C.After);
    }
}

TEST_F(hostkey, AnEntryAfterAMalformedLineStillVerifiesWithoutTrust)
{
    InstallClientKey();
    const std::string Line = RecordedLine();
    // Four lines: a comment, a hashed name with no key after it, plain prose, and the real entry
    // last. With trust off, the open can succeed only if reading goes on past the bad lines, so a
    // reader that stopped at the first one would report an unknown host.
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
    // ssh-keygen -H rewrites the file in place with each host name replaced by a salted hash in
    // the form |1|salt|hash. The prefix check below makes sure that happened, or the open would
    // merely test a plain entry again.
    ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-q", "-H", "-f", Sandbox.KnownHostsPath()}));
    const std::string Hashed = ReadFile(Sandbox.KnownHostsPath());
    ASSERT_EQ(Hashed.rfind("|1|", 0), 0u) << Hashed;
    std::string Error;
    EXPECT_TRUE(OpenSession(false, Error)) << Error;

    // The same entry with its hash cut short names no host.
    const std::size_t Blank = Hashed.find(' ');
    // The hash is the last part of the name field, just before the first blank. A 20-byte
    // HMAC-SHA1 takes 28 base64 characters; cutting 8 and adding 4 leaves 24, which decode to 18
    // bytes. The text is still valid base64, so the length is what rules it out.
    WriteFile(Sandbox.KnownHostsPath(), Hashed.substr(0, Blank - 8) + "AAAA" + Hashed.substr(Blank));
    EXPECT_FALSE(OpenSession(false, Error));
    // The key on the line is still the server's own, yet the answer is "unknown" and not
    // "mismatch", because no entry names this host any more.
    EXPECT_EQ(Error, kUnknown);
}

TEST_F(hostkey, ARegeneratedHostKeyIsAMismatchWithAndWithoutTrust)
{
    InstallClientKey();
    // Read before the restart, to hold the key the server is about to give up. Name() is called
    // after the restart, so the entry joins the old key to the port in use now.
    const std::string OldKey = ReadFile(Sshd.WorkDirectory() + "/ssh_host_ed25519_key.pub");
    std::string Error;
    ASSERT_TRUE(Sshd.RestartWithNewHostKey(Error)) << Error;
    // The entry a client made before the server was re-keyed.
    const std::string Content = Name() + " " + OldKey;
    WriteFile(Sandbox.KnownHostsPath(), Content);
    // Trust covers a host that has no entry. Here there is one with a different key, so both
    // passes must give the same mismatch, and the trusting one must not append the new key.
    for (const bool bTrust : {false, true}) {
        SCOPED_TRACE(bTrust ? "trusted" : "not trusted");
        EXPECT_FALSE(OpenSession(bTrust, Error));
        EXPECT_EQ(Error, kMismatch);
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Content);
    }
}

// A revoked key is refused before any other judgement: over a matching entry, under any host
// pattern, with and without trust; the text names the line, and the file keeps every byte.
TEST_F(hostkey, ARevokedKeyIsRefusedWhateverElseTheFileSaysAndTheFileStays)
{
    InstallClientKey();
    const std::string Line = RecordedLine();
    ASSERT_FALSE(Line.empty());
    const std::string Key = Sshd.HostPublicKey("ed25519");
    // Ends with its own line feed, so each use adds exactly one line to the numbers expected
    // below.
    const std::string Other = "other.example ssh-ed25519 "
                              "AAAAC3NzaC1lZDI1NTE5AAAAIOtherOtherOtherOtherOtherOtherOtherOtherOth\n";
    struct Case
    {
        const char* Name;
        std::string Content;
        int Line;
    };
    // Line numbers count from 1 and include comments and other hosts: in the first case "# hosts"
    // is 1, other.example is 2 and the marker is 3. The second puts a good entry ahead of the
    // marker, which must still win. The third uses a host pattern that does not match this server,
    // and leading blanks, tabs and a missing final line feed.
    const Case Cases[] = {
        {"revoked for this host only", "# hosts\n" + Other + "@revoked " + Name() + " " + Key + "\n", 3},
        {"revoked everywhere, after a matching entry", Line + "@revoked * " + Key + "\n", 2},
        {"indented, tab-separated, no line feed at the end", Other + Other + "  @revoked\tnowhere.example\t" + Key, 3},
    };
    for (const Case& C : Cases)
        for (const bool bTrust : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (bTrust ? ", trusted" : ", not trusted"));
            // Written again before each pass, so that neither pass depends on what the one before
            // it left behind.
            WriteFile(Sandbox.KnownHostsPath(), C.Content);
            std::string Error;
            EXPECT_FALSE(OpenSession(bTrust, Error));
            EXPECT_EQ(Error,
                      "SSH host key for 127.0.0.1 is revoked by ~/.ssh/known_hosts:" + std::to_string(C.Line) + ".");
            EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), C.Content);
        }
}

// "@cert-authority" lines name no host key: the host stays unknown, and recording it keeps
// them as they were.
TEST_F(hostkey, CertificateAuthorityLinesAreIgnoredAndKept)
{
    InstallClientKey();
    // The line carries this host's own name and its real key. If the marker were skipped and the
    // rest read as an ordinary entry, the first open would succeed instead of reporting an unknown
    // host.
    const std::string Content = "@cert-authority " + Name() + " " + Sshd.HostPublicKey("ed25519") + "\n";
    WriteFile(Sandbox.KnownHostsPath(), Content);
    std::string Error;
    EXPECT_FALSE(OpenSession(false, Error));
    EXPECT_EQ(Error, kUnknown);
    EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Content);
    ASSERT_TRUE(OpenSession(true, Error)) << Error;
    const auto Lines = sftp_test::Lines(ReadFile(Sandbox.KnownHostsPath()));
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0] + "\n", Content);
    EXPECT_EQ(Lines[1].rfind(Name() + " ssh-ed25519 ", 0), 0u) << Lines[1];
}

TEST_F(hostkey, WithoutAHomeTheOpenFailsAfterTheHandshake)
{
    // Trust is on and the open must still fail, since without a home there is no known_hosts to
    // consult or to write. No client key is installed, because the open has to end at the host
    // check.
    tarvik_test::ScopedEnv NoHome("HOME", std::nullopt);
    std::string Error;
    EXPECT_FALSE(OpenSession(true, Error));
    EXPECT_EQ(Error, "SSH host verification needs a home directory.");
}

namespace {

// A server with an ECDSA and an Ed25519 host key.
class hostkey_types : public SshdTest
{
protected:
    void SetUp() override
    {
        // The types are set ahead of the base SetUp, just as the changed-key test below sets them
        // ahead of its restart.
        Sshd.SetHostKeyTypes({"ecdsa", "ed25519"});
        SshdTest::SetUp();
        InstallClientKey();
    }
    std::string Name() const { return "[127.0.0.1]:" + std::to_string(Sshd.Port()); }
};

// Asks libssh2 for the key of the finished handshake and keeps only its type. Type starts as
// UNKNOWN, so a session without a key compares unequal to both expected values.
int SessionKeyType(const RemoteSession& Session)
{
    std::size_t Length = 0;
    int Type = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
    libssh2_session_hostkey(Session.SessionHandle(), &Length, &Type);
    return Type;
}

} // namespace

// Whichever type is recorded is the one the key exchange picks, also under a hashed name;
// the file is only read.
TEST_F(hostkey_types, TheRecordedTypeIsTheOneNegotiated)
{
    struct Case
    {
        const char* Type;
        bool bHashed;
        int Expected;
    };
    // Both types are needed: a client with a fixed preference would pass one of them by chance,
    // and only the pair shows that the file decides.
    const Case Cases[] = {
        {"ecdsa", false, LIBSSH2_HOSTKEY_TYPE_ECDSA_256},
        {"ed25519", false, LIBSSH2_HOSTKEY_TYPE_ED25519},
        {"ecdsa", true, LIBSSH2_HOSTKEY_TYPE_ECDSA_256},
        {"ed25519", true, LIBSSH2_HOSTKEY_TYPE_ED25519},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Type) + (C.bHashed ? " hashed" : " plain"));
        WriteFile(Sandbox.KnownHostsPath(), Name() + " " + Sshd.HostPublicKey(C.Type) + "\n");
        if (C.bHashed) {
            ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-q", "-H", "-f", Sandbox.KnownHostsPath()}));
            // ssh-keygen keeps the unhashed text in this ".old" copy; removing it leaves the
            // hashed name as the only record.
            std::filesystem::remove(Sandbox.KnownHostsPath() + ".old");
        }
        // Taken after the hashing step, so the comparison at the end is with the text the opens
        // actually read.
        const std::string Before = ReadFile(Sandbox.KnownHostsPath());
        for (const bool bTrust : {false, true}) {
            // The session stays alive in this scope because its key type is read after the open,
            // and each pass needs a handshake of its own.
            RemoteSession Session;
            std::string Error;
            ASSERT_TRUE(Session.Open(sftp_test::Connection(Sandbox.User(), Sshd.Port(), bTrust), Error)) << Error;
            EXPECT_EQ(SessionKeyType(Session), C.Expected);
        }
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Before);
    }
}

// A server that no longer offers the recorded type has changed its key, trusted or not.
TEST_F(hostkey_types, AServerWithoutTheRecordedTypeIsAChangedKey)
{
    // The recorded key must be fetched while the server still has one of this type, before the
    // types change and the server restarts.
    const std::string EcdsaKey = Sshd.HostPublicKey("ecdsa");
    Sshd.SetHostKeyTypes({"ed25519"});
    std::string Error;
    ASSERT_TRUE(Sshd.RestartWithNewHostKey(Error)) << Error;
    // The port may have moved with the restart.
    const std::string Recorded = "# recorded when the server had an ECDSA key\n" + Name() + " " + EcdsaKey + "\n";
    WriteFile(Sandbox.KnownHostsPath(), Recorded);
    for (const bool bTrust : {false, true}) {
        SCOPED_TRACE(bTrust ? "trusted" : "not trusted");
        RemoteSession Session;
        EXPECT_FALSE(Session.Open(sftp_test::Connection(Sandbox.User(), Sshd.Port(), bTrust), Error));
        // The server's Ed25519 key has no entry of its own, but the host does. Calling it unknown
        // would let the trusting pass append the new key, so the answer has to be a mismatch.
        EXPECT_EQ(Error, kMismatch);
        EXPECT_EQ(ReadFile(Sandbox.KnownHostsPath()), Recorded);
    }
}

// The marker lines of known_hosts never reach the library's collection; "@revoked" ones with
// a readable key are kept with their line numbers.
TEST(hostkey_lines, MarkersAreReadApartFromEntries)
{
    // This test has no server fixture, so it sets the library up itself. The session never
    // connects; libssh2 needs one to create a known-hosts collection.
    ASSERT_EQ(InitializeSshLibrary(), 0);
    LIBSSH2_SESSION* Session = libssh2_session_init();
    ASSERT_NE(Session, nullptr);
    const std::string Key = "AAAAC3NzaC1lZDI1NTE5AAAAICwhrnzYjD2kdoBgbt0fk7tVT2p+SiaFnMbtc4+FqErT";
    // An Ed25519 key blob: the type's name, then the 32 bytes of the key, each with its length.
    const std::string Head("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19);
    struct Case
    {
        const char* Name;
        std::string Text;
        std::size_t Accepted;
        std::vector<std::size_t> RevokedLines;
    };
    const Case Cases[] = {
        {"plain entry", "host ssh-ed25519 " + Key + "\n", 1, {}},
        {"revoked", "host ssh-ed25519 " + Key + "\n@revoked host ssh-ed25519 " + Key + "\n", 1, {2}},
        {"revoked with blanks and a comment", "\n \t@revoked\thost ssh-ed25519 " + Key + " old laptop\r\n", 0, {2}},
        {"revoked without its key", "@revoked host ssh-ed25519\n", 0, {}},
        {"revoked with a key that is no base64", "@revoked host ssh-ed25519 AAAA*AAA\n", 0, {}},
        {"a marker of another name", "@revokedx host ssh-ed25519 " + Key + "\n", 0, {}},
        {"certificate authority", "@cert-authority *.example ssh-ed25519 " + Key + "\n", 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new collection for each case starts the counts at zero. It belongs to Session, so it
        // is freed in the loop, before the session is.
        LIBSSH2_KNOWNHOSTS* Hosts = libssh2_knownhost_init(Session);
        ASSERT_NE(Hosts, nullptr);
        std::vector<RevokedHostKey> Revoked;
        EXPECT_EQ(ReadKnownHostsText(Hosts, C.Text, &Revoked), C.Accepted);
        std::vector<std::size_t> Lines;
        for (const RevokedHostKey& Each : Revoked) {
            Lines.push_back(Each.Line);
            // Head covers the first 19 bytes: 4 for a length, 11 for the name and 4 for the second
            // length. With the 32 bytes of the key that makes 51.
            EXPECT_EQ(Each.Blob.size(), 51u);
            EXPECT_EQ(Each.Blob.substr(0, 19), Head);
        }
        EXPECT_EQ(Lines, C.RevokedLines);
        // Nothing of a marker line became an entry.
        libssh2_knownhost* Entry = nullptr;
        std::size_t Entries = 0;
        // A null previous entry asks for the first one, and each result is passed back in to get
        // the next. The call returns 0 while there is an entry, so the walk ends after the last,
        // and at once for an empty collection.
        while (libssh2_knownhost_get(Hosts, &Entry, Entry) == 0)
            ++Entries;
        EXPECT_EQ(Entries, C.Accepted);
        libssh2_knownhost_free(Hosts);
    }
    libssh2_session_free(Session);
}

TEST(hostkey_names, TheBareHostForPort22AndBracketsOtherwise)
{
    struct Case
    {
        const char* Host;
        unsigned Port;
        const char* Name;
    };
    // Port 22 gives the host unchanged, even an IPv6 address with its colons. With another port
    // the brackets keep the address apart from the number, so ::1 and 2200 become [::1]:2200.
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
