// sftp:// URIs: parsing with and without USER, building, parents, joins and typed targets.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "temp_dir.h"

using namespace divazaduvudremote_internal;
using tarvik_test::ScopedEnv;

namespace {

// The tests compare these sentences whole, so rewording an error in the parser fails the rows that
// name it here.
constexpr const char kMissingHost[] = "SFTP path is missing a host.";
constexpr const char kMissingUser[] = "SFTP path is missing a username.";
constexpr const char kBadBracket[] = "Invalid bracketed SFTP host.";
constexpr const char kBadPort[] = "Invalid SFTP port.";

// Error rows leave this as {} and it is never looked at for them. The default port equals the one
// the parser fills in when a URI names none.
struct Parsed
{
    std::string User;
    std::string Host;
    std::uint16_t Port = 22;
    std::string Path;
};

// One URI and what it gives with USER set to "envu", unset and empty. A result is either
// the four fields or an error sentence.
struct ParseCase
{
    std::string Uri;
    std::string WithUser;  // "" when it parses: then Fields holds the answer
    // Also the expectation when USER is set but empty, which must behave the same as unset.
    std::string WithoutUser;
    // One record serves all runs, so a row that takes "envu" from USER needs an error in
    // WithoutUser; otherwise "envu" would be expected with USER unset too.
    Parsed Fields;
};

} // namespace

TEST(uri, ParsesWithUserSetUnsetAndEmpty)
{
    // The rows fix the order of the steps. The authority ends at the first "/" and the user at the
    // last "@", so "a@b@h" gives user "a@b". Decoding comes after that, and once only: "u%40x"
    // becomes "u@x" without moving the split, and "h%2541" becomes "h%41", not "hA". Leading zeros
    // in a port are fine, so ":0002222" reads as 2222. The row with a NUL byte passes a length of
    // 3, because a plain literal would end at the NUL and lose the "x".
    const std::vector<ParseCase> Cases = {
        {"sftp://u@h/x", "", "", {"u", "h", 22, "/x"}},
        // No user in the URI: USER fills in.
        {"sftp://h/x", "", kMissingUser, {"envu", "h", 22, "/x"}},
        {"sftp://@h/x", "", kMissingUser, {"envu", "h", 22, "/x"}},
        {"sftp://h", "", kMissingUser, {"envu", "h", 22, "/"}},
        {"sftp://h/", "", kMissingUser, {"envu", "h", 22, "/"}},
        {"sftp://u@h", "", "", {"u", "h", 22, "/"}},
        // An empty authority is a missing host before any user check.
        {"sftp:///x", kMissingHost, kMissingHost, {}},
        {"sftp://", kMissingHost, kMissingHost, {}},
        // With an authority the user comes first.
        {"sftp://u@/x", kMissingHost, kMissingHost, {}},
        {"sftp://u@:22/x", kMissingHost, kMissingHost, {}},
        {"sftp://@/x", kMissingHost, kMissingUser, {}},
        {"sftp://:22/x", kMissingHost, kMissingUser, {}},
        {"sftp://a@b@h/x", "", "", {"a@b", "h", 22, "/x"}},
        // Ports.
        {"sftp://u@h:/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:0/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:65536/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:2a/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:+22/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:-1/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:99999999999999999999/x", kBadPort, kBadPort, {}},
        {"sftp://u@h:65535/x", "", "", {"u", "h", 65535, "/x"}},
        {"sftp://u@h:0002222", "", "", {"u", "h", 2222, "/"}},
        // Bracketed hosts.
        {"sftp://u@[fe80::1]:2222/x", "", "", {"u", "fe80::1", 2222, "/x"}},
        {"sftp://u@[fe80::1]/x", "", "", {"u", "fe80::1", 22, "/x"}},
        {"sftp://u@[fe80::1]", "", "", {"u", "fe80::1", 22, "/"}},
        {"sftp://u@[]/x", kBadBracket, kBadBracket, {}},
        {"sftp://u@[fe80::1/x", kBadBracket, kBadBracket, {}},
        {"sftp://u@[fe80::1]x/", kBadPort, kBadPort, {}},
        {"sftp://u@[fe80::1]:/x", kBadPort, kBadPort, {}},
        {"sftp://u@[h%2541]/x", "", "", {"u", "h%41", 22, "/x"}},
        // Unbracketed IPv6: several ":" read no port.
        {"sftp://u@fe80::1/x", "", "", {"u", "fe80::1", 22, "/x"}},
        {"sftp://u@fe80::1:2222/x", "", "", {"u", "fe80::1:2222", 22, "/x"}},
        // Escapes: decoded after the split, a malformed one kept.
        {"sftp://u%20v@h/a%2Fb%zz", "", "", {"u v", "h", 22, "/a/b%zz"}},
        {"sftp://u%40x@h%2Fy/p%", "", "", {"u@x", "h/y", 22, "/p%"}},
        {"sftp://u@h/%2", "", "", {"u", "h", 22, "/%2"}},
        {"sftp://u@h/%00x", "", "", {"u", "h", 22, std::string("/\0x", 3)}},
        {"sftp://%2b@h/a+b", "", "", {"+", "h", 22, "/a+b"}},
        {"sftp://u@h/\xff\xfe", "", "", {"u", "h", 22, "/\xff\xfe"}},
    };
    for (const std::optional<std::string>& UserValue :
         {std::optional<std::string>("envu"), std::optional<std::string>(), std::optional<std::string>("")}) {
        // Declared inside the loop so that its value holds for the whole pass over the table.
        ScopedEnv User("USER", UserValue);
        for (const ParseCase& Test : Cases) {
            const std::string& Expected = UserValue && !UserValue->empty() ? Test.WithUser : Test.WithoutUser;
            // None of these starting values occurs as an expected result, so an output that is not
            // written on success, or is written on failure, shows up.
            std::string UserOut = "keep", HostOut = "keep", PathOut = "keep", Error = "old";
            std::uint16_t PortOut = 7;
            const bool bParsed = DIVazaduvudParseRemotePath(Test.Uri, UserOut, HostOut, PortOut, PathOut, Error);
            const std::string Where = Test.Uri + " with USER " + (UserValue ? "\"" + *UserValue + "\"" : "unset");
            // An empty sentence means the URI must parse. The assertion ends the test on failure,
            // as the outputs would then say nothing about the fields.
            if (Expected.empty()) {
                ASSERT_TRUE(bParsed) << Where << ": " << Error;
                EXPECT_EQ(UserOut, Test.Fields.User) << Where;
                EXPECT_EQ(HostOut, Test.Fields.Host) << Where;
                EXPECT_EQ(PortOut, Test.Fields.Port) << Where;
                EXPECT_EQ(PathOut, Test.Fields.Path) << Where;
            } else {
                EXPECT_FALSE(bParsed) << Where;
                EXPECT_EQ(Error, Expected) << Where;
                // A failed parse leaves the outputs alone.
                EXPECT_EQ(UserOut + HostOut + PathOut, "keepkeepkeep") << Where;
                EXPECT_EQ(PortOut, 7) << Where;
            }
        }
    }
}

TEST(uri, OnlyTheLowerCaseSchemeIsRemote)
{
    ScopedEnv User("USER", "envu");
    const std::vector<std::pair<std::string, bool>> Cases = {
        {"sftp://h/x", true}, {"sftp://", true}, {"SFTP://h/x", false}, {"sftp:/h/x", false},
        {"ftp://h/x", false}, {"", false},         {"/home/u", false},   {"sftp:", false},
    };
    for (const auto& [Path, bRemote] : Cases) {
        EXPECT_EQ(DIVazaduvudIsRemotePath(Path), bRemote) << Path;
        // Just the non-remote rows go on to the parser, to show that both functions agree on what
        // is not an SFTP path.
        if (!bRemote) {
            ParsedRemotePath Output;
            std::string Error;
            EXPECT_FALSE(ParseRemotePathImpl(Path, Output, Error)) << Path;
            EXPECT_EQ(Error, "Not an SFTP path.") << Path;
        }
    }
}

// ParseRemotePathImpl treats its output differently from DIVazaduvudParseRemotePath: a failure
// overwrites the record instead of leaving it as it was.
TEST(uri, FailedParsesResetTheRecord)
{
    ParsedRemotePath Output{"old", "old", 2222, "/old"};
    std::string Error = "old";
    EXPECT_FALSE(ParseRemotePathImpl("sftp://u@h:0/x", Output, Error));
    EXPECT_EQ(Error, kBadPort);
    // The old 2222 must be gone, and the rejected 0 must not have been stored either.
    EXPECT_EQ(Output.Port, 22);
    // The same record and error string are used again, so this also shows that a success clears
    // the earlier message.
    EXPECT_TRUE(ParseRemotePathImpl("sftp://u@h/x", Output, Error));
    EXPECT_EQ(Error, "");
}

TEST(uri, BuildsTheCanonicalForm)
{
    struct Case
    {
        std::string User, Host;
        std::uint16_t Port;
        std::string Path, Expected;
    };
    // The user part and the port are written even when the user is empty or the port is 22, so
    // equal locations give equal text. A path without a leading "/" gets one, and an empty path
    // becomes "/". A host with ":" goes into brackets with its "%" left as it is, while other
    // hosts are encoded, so "h/y" becomes "h%2Fy".
    const std::vector<Case> Cases = {
        {"u v", "h", 22, "my file", "sftp://u%20v@h:22/my%20file"},
        {"u", "fe80::1", 2222, "/x", "sftp://u@[fe80::1]:2222/x"},
        {"u", "fe80::1%eth0", 22, "/", "sftp://u@[fe80::1%eth0]:22/"},
        {"u", "h", 22, "", "sftp://u@h:22/"},
        {"", "h", 22, "/x", "sftp://@h:22/x"},
        {"a@b", "h/y", 80, "/a b/c~d", "sftp://a%40b@h%2Fy:80/a%20b/c~d"},
        {"\xC3\xA9", "Host.Example-1_~", 65535, "/%", "sftp://%C3%A9@Host.Example-1_~:65535/%25"},
        {"u", "h", 22, "rel/dir", "sftp://u@h:22/rel/dir"},
    };
    for (const Case& Test : Cases)
        EXPECT_EQ(BuildRemoteUri(Test.User, Test.Host, Test.Port, Test.Path), Test.Expected) << Test.Expected;
    // This overload takes the user, host and port from the record and the path from its second
    // argument; the record's own path must not appear.
    const ParsedRemotePath Parsed{"u", "h", 2222, "/ignored"};
    EXPECT_EQ(BuildRemoteUri(Parsed, "/d"), "sftp://u@h:2222/d");
}

TEST(uri, PercentCodingPieces)
{
    // In the authority "/", ":" and "@" are separators and have to be encoded; in a path "/" has
    // to survive, as the next line checks.
    EXPECT_EQ(PercentEncodeAuthorityPart("a/b:c@d"), "a%2Fb%3Ac%40d");
    EXPECT_EQ(PercentEncodePath("/a b/\x01\xff"), "/a%20b/%01%FF");
    // A "%" without two hex digits after it is kept and reading goes on at the next character. In
    // "%%41" the first "%" is followed by "%4", so it stays, and then "%41" gives "A": "%A". A "+"
    // is not a space.
    const std::vector<std::pair<std::string, std::string>> Decoded = {
        {"%41%2f%2F", "A//"}, {"%", "%"}, {"%4", "%4"}, {"%4g", "%4g"}, {"a%", "a%"}, {"+%2B", "++"}, {"%%41", "%A"},
    };
    for (const auto& [Text, Expected] : Decoded)
        EXPECT_EQ(PercentDecode(Text), Expected) << Text;
    std::uint16_t Port = 9;
    // 4294967318 is 2^32 + 22, so a parser that let a 32-bit value wrap would take it for port 22;
    // 65536 would likewise wrap to 0 in 16 bits.
    for (const char* Bad : {"", "0", "65536", " 22", "22 ", "+1", "4294967318"})
        EXPECT_FALSE(ParsePort(Bad, Port)) << Bad;
    // A rejected text leaves the caller's port untouched.
    EXPECT_EQ(Port, 9);
    EXPECT_TRUE(ParsePort("1", Port));
    EXPECT_EQ(Port, 1);
}

TEST(uri, ParentPaths)
{
    ScopedEnv User("USER", "envu");
    // The result is rebuilt in canonical form, so a port appears even where the input had none.
    // The root is its own parent, which means a caller walking upwards has to stop when the result
    // no longer changes. Text that is local or does not parse gives "".
    const std::vector<std::pair<std::string, std::string>> Uris = {
        {"sftp://u@h:22/home/u", "sftp://u@h:22/home"},
        {"sftp://u@h:22/home", "sftp://u@h:22/"},
        {"sftp://u@h:22/", "sftp://u@h:22/"},
        {"sftp://u@h/home/u/", "sftp://u@h:22/home"},
        {"sftp://h:2222/a%20b/c", "sftp://envu@h:2222/a%20b"},
        {"sftp://u@[::1]/a/b", "sftp://u@[::1]:22/a"},
        {"/home/u", ""},
        {"sftp://u@h:0/x", ""},
    };
    for (const auto& [Uri, Expected] : Uris)
        EXPECT_EQ(DIVazaduvudRemoteParentPath(Uri), Expected) << Uri;

    // Trailing slashes go first, then the text is cut at its last "/": "/a/b//" becomes "/a/b" and
    // then "/a". With no slash left to cut at, the answer is "/". "/home" gives "", not "/", so a
    // caller has to accept an empty path as the root, as BuildRemoteUri does. Inner double slashes
    // are not folded: "a//b" gives "a/".
    const std::vector<std::pair<std::string, std::string>> Directories = {
        {"/home/user", "/home"}, {"/home", ""},  {"a/b", "a"},   {"a", "/"},        {"ab", "/"},
        {"", "/"},               {".", "/"},     {"/", "/"},     {"///", "/"},      {"/a/b//", "/a"},
        {"//x", "/"},            {"a//b", "a/"}, {"./x", "."},
    };
    for (const auto& [Directory, Expected] : Directories)
        EXPECT_EQ(RemoteParentDirectory(Directory), Expected) << Directory;
}

TEST(uri, JoinsAndTypedTargets)
{
    // An empty directory and "." both stand for the root. Exactly one "/" is put between the
    // parts, an empty name leaves the directory with a trailing "/", and ".." is joined as text
    // without being resolved.
    const std::vector<std::tuple<std::string, std::string, std::string>> Joins = {
        {"/", "f", "/f"}, {"/a/", "f", "/a/f"}, {"/a", "f", "/a/f"}, {"", "f", "/f"},
        {".", "f", "/f"}, {"a", "f", "a/f"},    {"/a", "", "/a/"},   {"/a", "../x", "/a/../x"},
    };
    for (const auto& [Directory, Name, Expected] : Joins)
        EXPECT_EQ(JoinRemoteDirectory(Directory, Name), Expected) << Directory << " + " << Name;

    ScopedEnv User("USER", std::nullopt);
    struct Case
    {
        std::string Target, Base;
        bool bResolved;
        std::string Expected;
    };
    const std::vector<Case> Cases = {
        {"/tmp/n", "sftp://u@h:22/base", true, "sftp://u@h:22/base/tmp/n"},
        {"n", "sftp://u@h:22/", true, "sftp://u@h:22/n"},
        {"n", "sftp://u@h", true, "sftp://u@h:22/n"},
        {"///n m", "sftp://u@h:2222/base/", true, "sftp://u@h:2222/base/n%20m"},
        {"", "sftp://u@h/base", true, "sftp://u@h:22/base/"},
        // An sftp:// text comes back as typed, not even parsed.
        {"sftp://other@x:1/y", "not a uri", true, "sftp://other@x:1/y"},
        {"sftp://", "sftp://u@h/b", true, "sftp://"},
        {"n", "/local/dir", false, ""},
        {"n", "sftp://h/x", false, ""}, // no user: USER is unset here
        {"n", "", false, ""},
    };
    for (const Case& Test : Cases) {
        std::string Output = "keep", Error = "old";
        EXPECT_EQ(ResolveRemoteTarget(Test.Target, Test.Base, Output, Error), Test.bResolved) << Test.Target;
        // The return value decides which string counts: a failure leaves Output alone, and a
        // success leaves the old Error in place instead of clearing it.
        EXPECT_EQ(Output, Test.bResolved ? Test.Expected : "keep") << Test.Target;
        EXPECT_EQ(Error, Test.bResolved ? "old" : "Remote target requires an SFTP destination.") << Test.Target;
    }
}

namespace {

// Names a pane shows as they are, each of which the location holds encoded.
const char* const kAwkwardNames[] = {
    "remote file \xC3\x9Cn\xC3\xAF \xE2\x9C\x93.txt", "hash#1.txt", "lit%20name.txt", "pct 100%.txt", "q?.txt",
    "-leading dash", "it's \"quoted\"", "   ", "a@b:c", "plain.txt", "trail  ", " lead",
};

} // namespace

// The one way between a folder's location, a name in it and the path on the server: the name
// goes in as it is, is encoded once, and comes out as it went in; a status line and a prompt
// show it as it is, and what a prompt shows reads back to the same location.
TEST(uri, LocationsAndTheNamesInThem)
{
    // Each folder names its user, so USER plays no part here. Between them they cover the root, an
    // escape in the path, a trailing slash, an escaped user, a bracketed host and a literal "%" in
    // a directory.
    for (const char* Folder : {"sftp://u@h:22/", "sftp://u@h:2222/srv/dir%20x", "sftp://u%20v@[fe80::1]:22/a%25b/"}) {
        ParsedRemotePath Base;
        std::string Error;
        ASSERT_TRUE(ParseRemotePathImpl(Folder, Base, Error)) << Folder;
        for (const char* Name : kAwkwardNames) {
            // For "/srv/dir%20x" and the name "lit%20name.txt" the folder is already encoded and
            // the name is not. The location ends in "/srv/dir%20x/lit%2520name.txt", which parses
            // to the server path "/srv/dir x/lit%20name.txt".
            const std::string Location = DIVazaduvudRemoteChildLocation(Folder, Name);
            ParsedRemotePath Parsed;
            ASSERT_TRUE(ParseRemotePathImpl(Location, Parsed, Error)) << Location;
            EXPECT_EQ(Parsed.Path, JoinRemoteDirectory(Base.Path, Name)) << Location;
            EXPECT_EQ(Parsed.User, Base.User);
            EXPECT_EQ(Parsed.Host, Base.Host);
            EXPECT_EQ(Parsed.Port, Base.Port);
            EXPECT_EQ(DIVazaduvudRemoteLocationName(Location), Name) << Location;
            // Encoded once: the builder's own form, and a name's "%" is never left bare.
            EXPECT_EQ(Location, BuildRemoteUri(Parsed, Parsed.Path));

            // The status text holds decoded parts and leaves out the port, so it cannot be read
            // back as a location. For the third folder and "plain.txt" it is "u
            // v@[fe80::1]:/a%b/plain.txt".
            const std::string Server = (Base.Host.find(':') != std::string::npos ? "[" + Base.Host + "]" : Base.Host);
            EXPECT_EQ(DIVazaduvudRemoteStatusLocation(Location), Base.User + "@" + Server + ":" + Parsed.Path);
            // Unlike the status line, the prompt text has to lead back to the location. Its path
            // is literal, while the user is still read with escapes, so the user "u v" and a "%20"
            // inside a name must both survive the round trip.
            const std::string Shown = DIVazaduvudRemotePromptLocation(Location);
            EXPECT_NE(Shown.find(Parsed.Path), std::string::npos) << Shown;
            std::string Read;
            ASSERT_TRUE(DIVazaduvudReadPromptLocation(Shown, Read, Error)) << Shown << ": " << Error;
            EXPECT_EQ(Read, Location) << Shown;
        }
    }
    EXPECT_EQ(DIVazaduvudRemoteChildLocation("sftp://u@h:22/a", "lit%20name.txt"), "sftp://u@h:22/a/lit%2520name.txt");
    EXPECT_EQ(DIVazaduvudRemoteLocationName("sftp://u@h:22/a/lit%2520name.txt"), "lit%20name.txt");
    // A trailing "/" does not count as an empty name; the last real part is returned, decoded.
    EXPECT_EQ(DIVazaduvudRemoteLocationName("sftp://u@h:22/a/dir%20x/"), "dir x");
    EXPECT_EQ(DIVazaduvudRemoteLocationName("sftp://u@h:22/"), "");
    // Local paths have no remote name or child and give "", whereas the status function two lines
    // further on hands them back unchanged.
    EXPECT_EQ(DIVazaduvudRemoteLocationName("/local/a.txt"), "");
    EXPECT_EQ(DIVazaduvudRemoteChildLocation("/local", "a"), "");
    EXPECT_EQ(DIVazaduvudRemoteStatusLocation("/local/a b"), "/local/a b");
    EXPECT_EQ(DIVazaduvudRemotePromptLocation("sftp://u@h:22/new%20folder%20x"), "sftp://u@h:22/new folder x");
}

// What is typed into a file action's prompt is taken as typed: "%20" stays "%20", a "?" or
// "#" is part of the name; the user, host and port are read as the parser reads them.
TEST(uri, LocationsTypedIntoAPrompt)
{
    const ScopedEnv UserVariable("USER", std::string("me"));
    // Only the path is literal: in "dir%20lit" the "%" itself is encoded, giving "dir%2520lit".
    // Blanks at the ends of a part belong to the name and are not trimmed, and a missing path
    // becomes "/".
    const std::tuple<const char*, const char*> Cases[] = {
        {"sftp://u@h:22/a/dir%20lit", "sftp://u@h:22/a/dir%2520lit"},
        {"sftp://u@h/a/new folder x", "sftp://u@h:22/a/new%20folder%20x"},
        {"sftp://h:2222/q?.txt", "sftp://me@h:2222/q%3F.txt"},
        {"sftp://u@h:22/hash#1.txt", "sftp://u@h:22/hash%231.txt"},
        {"sftp://u@h", "sftp://u@h:22/"},
        {"sftp://u@h:22/a/end  ", "sftp://u@h:22/a/end%20%20"},
        {"sftp://u@h:22/ lead/  ", "sftp://u@h:22/%20lead/%20%20"},
        {"sftp://u@[fe80::1]:2200/x", "sftp://u@[fe80::1]:2200/x"},
    };
    for (const auto& [Typed, Expected] : Cases) {
        std::string Location = "left over", Error;
        EXPECT_TRUE(DIVazaduvudReadPromptLocation(Typed, Location, Error)) << Typed << ": " << Error;
        EXPECT_EQ(Location, Expected) << Typed;
    }
    // std::pair deduces const char* for the literals and the named arrays alike, which gives the
    // list a single element type.
    for (const auto& [Typed, Message] : {std::pair{"sftp://u@h:0/x", kBadPort}, std::pair{"sftp:///x", kMissingHost},
                                         std::pair{"/local/x", "Not an SFTP path."}}) {
        std::string Location = "left over", Error;
        EXPECT_FALSE(DIVazaduvudReadPromptLocation(Typed, Location, Error)) << Typed;
        EXPECT_EQ(Error, Message) << Typed;
        // A failure empties the location, unlike ResolveRemoteTarget, which leaves its output as
        // it was.
        EXPECT_EQ(Location, "") << Typed;
    }
}
