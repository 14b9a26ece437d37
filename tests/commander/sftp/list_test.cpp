// Remote listing and free space on the loopback sshd (compared with the same machine's
// file system) and on the scripted server (names and attributes sshd never sends).
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote_ops.h"
#include "sftp_fixture.h"
#include "system_sandbox.h"

using namespace divazaduvudremote_internal;
using tarvik_test::WriteFile;

namespace {

// Registers the server's connection after the base SetUp, because listing and free space work on
// registered connections and refuse others with "no longer active".
class list : public sftp_test::SshdTest
{
protected:
    void SetUp() override
    {
        SshdTest::SetUp();
        Register();
    }

    // EXPECT and not ASSERT, as the function returns a value. A failed listing is reported here
    // but the test goes on, so callers check the number of entries before they index into them.
    std::vector<DIVazaduvudEntry> List(const std::string& Path, std::string& Resolved)
    {
        std::vector<DIVazaduvudEntry> Entries;
        std::string Error;
        EXPECT_TRUE(DIVazaduvudRemoteList(Path, Entries, Resolved, Error)) << Error;
        return Entries;
    }
};

// Passes true to the base and adds no SetUp of its own, so its test has to call Register() before
// asking for anything.
class list_without_extensions : public sftp_test::SshdTest
{
protected:
    list_without_extensions() : SshdTest(true) {}
};

// Returns a pointer into the caller's vector, or null when no entry has that name. The pointer is
// good until the vector changes, which is why the scripted test is done with its pointers before
// it lists into the same vector again.
const DIVazaduvudEntry* Find(const std::vector<DIVazaduvudEntry>& Entries, const std::string& Name)
{
    for (const DIVazaduvudEntry& Entry : Entries)
        if (Entry.Name == Name)
            return &Entry;
    return nullptr;
}

} // namespace

TEST_F(list, TheRootHasNoParentAndAnyOtherDirectoryHasItFirst)
{
    std::string Resolved;
    const auto Root = List(Uri("/"), Resolved);
    EXPECT_EQ(Resolved, Uri("/"));
    ASSERT_FALSE(Root.empty());
    for (const DIVazaduvudEntry& Entry : Root) {
        EXPECT_FALSE(Entry.bParentLink) << Entry.Name;
        EXPECT_NE(Entry.Name, "..");
        EXPECT_NE(Entry.Name, ".");
    }
    EXPECT_NE(Find(Root, "tmp"), nullptr);

    // "~" and a trailing "." resolve to the login directory; ".." stays first whatever sorts
    // before it.
    WriteFile(Login() + "/!first", "x");
    // A blank and "!" both sort before "." in ASCII, so a plain sort by name would put ".." third.
    // It must still come first, followed by the directory and then the file.
    std::filesystem::create_directories(Login() + "/ adir");
    for (const std::string& Typed : {Uri(Login()), Uri(Login() + "/."), Uri(Login() + "/ adir/..")}) {
        SCOPED_TRACE(Typed);
        const auto Entries = List(Typed, Resolved);
        EXPECT_EQ(Resolved, Uri(Login()));
        // At least three, not exactly: the login directory may hold other entries, and the checks
        // below look at the first three places.
        ASSERT_GE(Entries.size(), 3u);
        EXPECT_EQ(Entries[0].Name, "..");
        EXPECT_TRUE(Entries[0].bParentLink);
        EXPECT_TRUE(Entries[0].bDirectory);
        EXPECT_EQ(Entries[0].Path, Uri(std::filesystem::path(Login()).parent_path().string()));
        EXPECT_EQ(Entries[0].TypeLabel, "Dir");
        EXPECT_EQ(Entries[0].SizeLabel, "-");
        EXPECT_EQ(Entries[0].ModifiedLabel, "-");
        EXPECT_EQ(Entries[1].Name, " adir");
        EXPECT_EQ(Entries[2].Name, "!first");
    }
}

TEST_F(list, FieldsMatchTheLocalFileSystem)
{
    const std::string Dir = Login() + "/fields";
    std::filesystem::create_directories(Dir + "/sub");
    // 1536 bytes is 1.5 times 1024, which gives the label "1.5 KB" checked at the end.
    WriteFile(Dir + "/data.bin", std::string(1536, 'x'));
    WriteFile(Dir + "/empty", "");
    std::filesystem::create_directory_symlink("sub", Dir + "/link-to-dir");
    // The target does not exist, so a listing that followed links would have no size or time for
    // this entry.
    std::filesystem::create_symlink("/nowhere/at/all", Dir + "/dangling");
    // A fixed time in the past, so that a listing that reported the current time could not match
    // by accident.
    const utimbuf Times{1700000000, 1700000000};
    ASSERT_EQ(::utime((Dir + "/data.bin").c_str(), &Times), 0);

    std::string Resolved;
    const auto Entries = List(Uri(Dir), Resolved);
    ASSERT_EQ(Entries.size(), 6u);
    // The parent comes first, then directories, then everything else by name. "link-to-dir" sorts
    // among the files even though it leads to a directory.
    const std::vector<std::string> Order = {"..", "sub", "dangling", "data.bin", "empty", "link-to-dir"};
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
        EXPECT_EQ(Entries[Index].Name, Order[Index]);
    for (const DIVazaduvudEntry& Entry : Entries) {
        if (Entry.bParentLink)
            continue;
        SCOPED_TRACE(Entry.Name);
        const std::string Local = Dir + "/" + Entry.Name;
        struct stat Status{};
        // lstat describes the link itself, as the listing is expected to, and it works for the
        // dangling one, where stat would fail. The size of a link is the length of its target: 3
        // for "sub" and 15 for "/nowhere/at/all".
        ASSERT_EQ(::lstat(Local.c_str(), &Status), 0);
        EXPECT_EQ(Entry.Path, Uri(Local));
        EXPECT_TRUE(Entry.bExists);
        EXPECT_EQ(Entry.bDirectory, S_ISDIR(Status.st_mode));
        EXPECT_EQ(Entry.TypeLabel, S_ISDIR(Status.st_mode) ? "Dir" : "File");
        if (S_ISDIR(Status.st_mode)) {
            // The file system does report a size for a directory, but the listing must leave it
            // out and show "-".
            EXPECT_FALSE(Entry.bHasSize);
            EXPECT_EQ(Entry.SizeLabel, "-");
        } else {
            EXPECT_TRUE(Entry.bHasSize);
            EXPECT_EQ(Entry.SizeBytes, static_cast<std::uintmax_t>(Status.st_size));
            EXPECT_EQ(Entry.SizeLabel, DIVazaduvudFormatFileSize(static_cast<std::uintmax_t>(Status.st_size)));
        }
        EXPECT_TRUE(Entry.bHasModifiedTime);
        EXPECT_EQ(Entry.ModifiedTicks, static_cast<std::int64_t>(Status.st_mtime));
        EXPECT_EQ(Entry.ModifiedLabel, FormatRemoteTime(static_cast<std::uint64_t>(Status.st_mtime)));
    }
    EXPECT_EQ(Find(Entries, "data.bin")->ModifiedTicks, 1700000000);
    EXPECT_EQ(Find(Entries, "data.bin")->SizeLabel, "1.5 KB");
    // A link is a "File" whatever it points to.
    EXPECT_FALSE(Find(Entries, "link-to-dir")->bDirectory);
}

TEST_F(list, ARegularFileAndAnUnregisteredConnectionAreRefused)
{
    WriteFile(Login() + "/plain.txt", "text");
    // Both outputs start with something in them, so finding them empty afterwards proves that the
    // failed call cleared them.
    std::vector<DIVazaduvudEntry> Entries{DIVazaduvudEntry{}};
    std::string Resolved = "stale";
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteList(Uri(Login() + "/plain.txt"), Entries, Resolved, Error));
    EXPECT_EQ(Error, "Remote path is not a directory: " + Login() + "/plain.txt");
    EXPECT_TRUE(Entries.empty());
    EXPECT_EQ(Resolved, "");

    // Same server and port but another user, so a registered connection is found by its user as
    // well as its address.
    const std::string Other = "sftp://nobody@127.0.0.1:" + std::to_string(Sshd.Port()) + "/";
    EXPECT_FALSE(DIVazaduvudRemoteList(Other, Entries, Resolved, Error));
    EXPECT_EQ(Error, "SFTP connection is no longer active. Press F11 to reconnect.");
    EXPECT_FALSE(DIVazaduvudRemoteList("/local/path", Entries, Resolved, Error));
    EXPECT_EQ(Error, "Not an SFTP path.");
}

TEST_F(list, FreeSpaceIsTheProductOfTheFileSystemsCounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private tmpfs needs root";
    // A file system of the test's own, so nothing else changes its free space meanwhile.
    const std::string Mount = Login() + "/space";
    std::filesystem::create_directories(Mount);
    // An 8 MiB file system. The 1 MiB file written next makes free space differ from capacity, so
    // a mix-up of the two would show.
    tarvik_test::ScopedTmpfs Space(Mount, 8u << 20);
    WriteFile(Mount + "/used", std::string(1u << 20, 'u'));

    DIVazaduvudDiskSpaceInfo Info;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudRemoteDiskSpace(Uri(Mount), Info, Error)) << Error;
    std::string Counts;
    // %b, %f and %a are the total, free and available blocks, counted in units of %S, the
    // fundamental block size, hence the products below. With 4096-byte units, 8 MiB is 2048
    // blocks.
    ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/stat", "-f", "-c", "%b %f %a %S", Mount}, &Counts));
    std::uint64_t Blocks = 0, Free = 0, Available = 0, Fragment = 0;
    ASSERT_EQ(std::sscanf(Counts.c_str(), "%lu %lu %lu %lu", &Blocks, &Free, &Available, &Fragment), 4) << Counts;
    EXPECT_EQ(Info.CapacityBytes, Blocks * Fragment);
    EXPECT_EQ(Info.FreeBytes, Free * Fragment);
    EXPECT_EQ(Info.AvailableBytes, Available * Fragment);
    EXPECT_EQ(Info.CapacityBytes, 8u << 20);
}

TEST_F(list_without_extensions, FreeSpaceWithoutTheStatvfsExtensionIsUnavailable)
{
    Register();
    // Starts with nonzero values, so the zeros below show that a failed query resets all three
    // instead of leaving old numbers.
    DIVazaduvudDiskSpaceInfo Info{1, 2, 3};
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteDiskSpace(Uri(Login()), Info, Error));
    EXPECT_EQ(Error.rfind("Remote filesystem statistics are unavailable", 0), 0u) << Error;
    EXPECT_EQ(Info.CapacityBytes, 0u);
    EXPECT_EQ(Info.FreeBytes, 0u);
    EXPECT_EQ(Info.AvailableBytes, 0u);
}

TEST(list_scripted, NamesAndAttributesSshdNeverSends)
{
    const sftp_test::ScopedRegistry Registry;
    tarvik_test::SshSandbox Sandbox;
    tarvik_test::TempDir Login("tarvik-sftp-login");
    // Symbolic links in the temporary path are resolved once here, and this one string is used for
    // the listing keys, for the server's login directory and in the last error text.
    const std::string Home = std::filesystem::canonical(Login.Path()).string();
    std::filesystem::create_directories(Home + "/scripted");
    std::filesystem::create_directories(Home + "/refused");
    tarvik_test::ScriptedSftpServer Server;
    using Entry = tarvik_test::ScriptedSftpServer::Entry;
    // After the name come size, mode and modification time, where {} means not sent. Of the ten
    // entries, four must disappear: ".", "..", the name with a slash and the empty name. The other
    // six and the listing's own parent link make the seven names expected below.
    Server.Listings[Home + "/scripted"] = {
        Entry{"bare", {}, {}, {}},
        Entry{".", 0, 040755, 1},
        Entry{"..", 0, 040755, 1},
        Entry{"a/b", 5, 0100644, 1},
        Entry{"", 5, 0100644, 1},
        Entry{"caf\xe9", 7, 0100644, 1700000000},
        Entry{"dir-with-size", 4096, 040755, 1700000000},
        Entry{"epoch", 3, 0100644, 0},
        Entry{"far-future", 3, 0100644, 0xFFFFFFFFu},
        Entry{"size-only", 9, {}, {}},
    };
    // Status 30 has no name in the client's error text, so it is reported with its number and
    // UNKNOWN.
    Server.OpenDirectoryAnswers[Home + "/refused"] = 30;
    std::string Error;
    ASSERT_TRUE(Server.Start("pw", Home, Error)) << Error;
    DIVazaduvudRemoteConnectionInfo Info;
    ASSERT_TRUE(DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "pw", "~", Server.Port(), true}, Info, Error))
        << Error;

    std::vector<DIVazaduvudEntry> Entries;
    std::string Resolved;
    ASSERT_TRUE(DIVazaduvudRemoteList(Info.RootPath + "/scripted", Entries, Resolved, Error)) << Error;
    std::vector<std::string> Names;
    for (const DIVazaduvudEntry& Item : Entries)
        Names.push_back(Item.Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"..", "dir-with-size", "bare", "caf\xe9", "epoch", "far-future",
                                               "size-only"}));

    // With no attributes sent, the entry is still listed: it counts as a file, and size and time
    // are marked as absent and not given as zero.
    const DIVazaduvudEntry* Bare = Find(Entries, "bare");
    ASSERT_NE(Bare, nullptr);
    EXPECT_EQ(Bare->TypeLabel, "File");
    EXPECT_FALSE(Bare->bHasSize);
    EXPECT_FALSE(Bare->bHasModifiedTime);
    EXPECT_EQ(Bare->SizeLabel, "-");
    EXPECT_EQ(Bare->ModifiedLabel, "-");

    const DIVazaduvudEntry* Latin1 = Find(Entries, "caf\xe9");
    ASSERT_NE(Latin1, nullptr);
    // The byte E9 alone is not valid UTF-8. The name keeps it as it came, while the path, being a
    // URI, writes it as %E9.
    EXPECT_EQ(Latin1->Path, Info.RootPath + "/scripted/caf%E9");
    EXPECT_EQ(Latin1->SizeBytes, 7u);

    const DIVazaduvudEntry* Directory = Find(Entries, "dir-with-size");
    // The server did send 4096 for this directory, and it is ignored as it is for directories on
    // sshd.
    EXPECT_TRUE(Directory->bDirectory);
    EXPECT_FALSE(Directory->bHasSize);
    EXPECT_EQ(Directory->SizeLabel, "-");

    const DIVazaduvudEntry* Epoch = Find(Entries, "epoch");
    // Zero is a time the server sent, so the flag is set and the ticks are 0, yet the label is "-"
    // as if there were none. Only the flag tells this entry from "bare".
    EXPECT_TRUE(Epoch->bHasModifiedTime);
    EXPECT_EQ(Epoch->ModifiedTicks, 0);
    EXPECT_EQ(Epoch->ModifiedLabel, "-");
    // The largest 32-bit time must stay 4294967295 in the 64-bit field; going through a signed
    // 32-bit value would turn it into -1.
    EXPECT_EQ(Find(Entries, "far-future")->ModifiedTicks, 0xFFFFFFFFll);
    EXPECT_EQ(Find(Entries, "size-only")->TypeLabel, "File");
    EXPECT_EQ(Find(Entries, "size-only")->SizeBytes, 9u);

    EXPECT_FALSE(DIVazaduvudRemoteList(Info.RootPath + "/refused", Entries, Resolved, Error));
    // The message gives the plain path on the server, not the URI that was asked for.
    EXPECT_EQ(Error, "Could not list remote directory '" + Home + "/refused': SFTP error 30 (UNKNOWN)");
}
