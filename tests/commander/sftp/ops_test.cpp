// Remote delete, rename, new directory and directory size on the loopback sshd, checked
// against the same machine's file system.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote_ops.h"
#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Each test prepares files directly on disk below the login directory, runs the operation through
// an sftp URI on the same files, and looks at the disk again. The remote code is thus never used
// to check itself.
class ops : public sftp_test::SshdTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the base set-up has to be called explicitly,
        // and before Register().
        SshdTest::SetUp();
        Register();
    }

    DIVazaduvudOperationEntry Item(const std::string& Local) const
    {
        // is_directory follows links, so a link to a directory is passed as a directory. For a
        // path that does not exist it returns false without throwing, which lets a test build an
        // entry for a missing file.
        return {fs::path(Local).filename().string(), Uri(Local), fs::is_directory(Local)};
    }

    // The counts of the last session summary in the log.
    std::string LastSummary() const
    {
        // Searched from the end, so summaries of earlier sessions in the same log are passed over.
        // The result starts at "event=", without time and thread; if there is no summary it is
        // empty and the caller's search fails.
        const auto Records = sftp_test::Lines(LogText());
        for (auto Record = Records.rbegin(); Record != Records.rend(); ++Record)
            if (Record->find(" event=sftp_operation_summary ") != std::string::npos)
                return Record->substr(Record->find(" event=") + 1);
        return "";
    }

    std::uint64_t SizeOf(const std::string& Local, std::string& Error) const
    {
        std::uint64_t Size = 0;
        Error.clear();
        // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in
        // a function that returns one. After a failure the caller still gets Size and goes on.
        EXPECT_TRUE(DIVazaduvudRemoteCalculateDirectorySize(Uri(Local), Size, Error)) << Error;
        return Size;
    }
};

} // namespace

TEST_F(ops, DeleteRemovesTreesDepthFirstAndLinksWithoutTheirTargets)
{
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteDelete({}, Error));
    EXPECT_EQ(Error, "Nothing selected to delete.");

    // Kept lies outside everything that is deleted but is reached by two links: one selected
    // directly, one deep inside the tree. Following either would remove inner/file.
    const std::string Kept = Login() + "/kept";
    fs::create_directories(Kept + "/inner");
    WriteFile(Kept + "/inner/file", "stays");
    fs::create_directory_symlink(Kept, Login() + "/link-to-kept");
    const std::string Tree = Login() + "/tree";
    fs::create_directories(Tree + "/a/b/c");
    WriteFile(Tree + "/a/b/c/deep", "1");
    WriteFile(Tree + "/a/top", "2");
    fs::create_directories(Tree + "/empty");
    fs::create_symlink(Kept, Tree + "/a/b/inner-link");

    // The link's entry says "directory", since Item() looks through it. The delete must still
    // remove the link itself and not descend into it.
    ASSERT_TRUE(DIVazaduvudRemoteDelete({Item(Login() + "/link-to-kept"), Item(Tree)}, Error)) << Error;
    // symlink_status looks at the link itself. A plain exists() would also be false for a link
    // left dangling, and so would hide that one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Login() + "/link-to-kept")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Tree)));
    EXPECT_EQ(ReadFile(Kept + "/inner/file"), "stays");

    WriteFile(Login() + "/single", "x");
    EXPECT_FALSE(DIVazaduvudRemoteDelete({Item(Login() + "/missing")}, Error));
    EXPECT_EQ(Error, "Could not inspect remote path '" + Login() + "/missing': SFTP error 2 (NO_SUCH_FILE)");
}

TEST_F(ops, ADeleteThatMixesConnectionsHasDeletedTheEntriesBeforeIt)
{
    WriteFile(Login() + "/first", "1");
    WriteFile(Login() + "/second", "2");
    // Same host, port and existing file; the user alone makes it another connection.
    const std::string Other = "sftp://someone-else@127.0.0.1:" + std::to_string(Sshd.Port()) + Login() + "/second";
    std::string Error;
    // Entries are handled in order and the mismatch is noticed on reaching it: the first file is
    // already gone and is not brought back, the second is untouched.
    EXPECT_FALSE(DIVazaduvudRemoteDelete({Item(Login() + "/first"), {"second", Other, false}}, Error));
    EXPECT_EQ(Error, "Remote delete cannot mix SFTP connections.");
    EXPECT_FALSE(fs::exists(Login() + "/first"));
    EXPECT_EQ(ReadFile(Login() + "/second"), "2");

    // Written again because the previous call deleted it. An entry with an empty URI is reported
    // as another connection as well.
    WriteFile(Login() + "/first", "1");
    EXPECT_FALSE(DIVazaduvudRemoteDelete({Item(Login() + "/first"), {"empty", "", false}}, Error));
    EXPECT_EQ(Error, "Remote delete cannot mix SFTP connections.");
}

TEST_F(ops, RenameRefusesAnExistingTargetAndAnotherConnection)
{
    WriteFile(Login() + "/old.txt", "old");
    WriteFile(Login() + "/taken.txt", "taken");
    const std::string Base = Uri(Login());
    // A stale value shows that a refused rename clears the selection and does not merely leave it
    // alone.
    std::string Selected = "stale";
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteRename(Item(Login() + "/old.txt"), "taken.txt", Base, Selected, Error));
    EXPECT_EQ(Error, "Rename target already exists.");
    EXPECT_EQ(Selected, "");
    EXPECT_EQ(ReadFile(Login() + "/old.txt"), "old");
    EXPECT_EQ(ReadFile(Login() + "/taken.txt"), "taken");

    // The new name may be typed as a complete URI, but one for another user is refused.
    const std::string Elsewhere = "sftp://other@127.0.0.1:" + std::to_string(Sshd.Port()) + Login() + "/new.txt";
    EXPECT_FALSE(DIVazaduvudRemoteRename(Item(Login() + "/old.txt"), Elsewhere, Base, Selected, Error));
    EXPECT_EQ(Error, "Remote rename must stay on the same SFTP connection.");
    // The source is given as a plain path here, so it is refused before the new name matters.
    EXPECT_FALSE(DIVazaduvudRemoteRename({"x", Login() + "/old.txt", false}, "new.txt", Base, Selected, Error));
    EXPECT_EQ(Error, "Remote rename requires an SFTP source.");

    fs::create_directories(Login() + "/into");
    struct Case
    {
        const char* Typed;
        std::string Expected; // local path after the rename
    };
    // A bare name lands in the base directory. A leading slash does not mean the root of the
    // machine: "/into/moved.txt" ends up below the login directory.
    const Case Cases[] = {
        {"new.txt", Login() + "/new.txt"},
        {"/into/moved.txt", Login() + "/into/moved.txt"},
    };
    // The cases are chained: the second renames what the first produced, so their order matters.
    // "into" was created above because the rename is not expected to make it.
    std::string Current = Login() + "/old.txt";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        ASSERT_TRUE(DIVazaduvudRemoteRename(Item(Current), C.Typed, Base, Selected, Error)) << Error;
        EXPECT_EQ(Selected, Uri(C.Expected));
        EXPECT_EQ(ReadFile(C.Expected), "old");
        EXPECT_FALSE(fs::exists(Current));
        Current = C.Expected;
    }
}

TEST_F(ops, NewDirectoryCreatesMissingLevelsAndAcceptsAnExistingOne)
{
    const std::string Base = Uri(Login());
    fs::create_directories(Login() + "/exists");
    std::string Selected;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudRemoteCreateDirectory("exists", Base, Selected, Error)) << Error;
    EXPECT_EQ(Selected, Uri(Login() + "/exists"));
    // The blanks on both sides keep the count exact: " mkdir=0 " does not match a longer number.
    // The directory existed, so no mkdir was sent, yet the call succeeds and selects it.
    EXPECT_NE(LastSummary().find(" mkdir=0 "), std::string::npos) << LastSummary();

    ASSERT_TRUE(DIVazaduvudRemoteCreateDirectory("one/two/three", Base, Selected, Error)) << Error;
    EXPECT_EQ(Selected, Uri(Login() + "/one/two/three"));
    EXPECT_TRUE(fs::is_directory(Login() + "/one/two/three"));
    // One mkdir for each missing level: one, one/two and one/two/three.
    EXPECT_NE(LastSummary().find(" mkdir=3 "), std::string::npos) << LastSummary();

    WriteFile(Login() + "/file", "x");
    EXPECT_FALSE(DIVazaduvudRemoteCreateDirectory("file/below", Base, Selected, Error));
    // The text names the component that is in the way, not the whole requested path, and the
    // selection of the previous success is cleared.
    EXPECT_EQ(Error, "Remote path component is not a directory: " + Login() + "/file");
    EXPECT_EQ(Selected, "");
}

TEST_F(ops, MakeRemoteDirectoriesAsksTheServerOnlyForWhatTheCacheDoesNotKnow)
{
    fs::create_directories(Login() + "/a");
    // Iterating an absolute path yields "/" first and then the names, so /home/x counts as 2. The
    // root is left out because no stat is spent on it.
    std::size_t Levels = 0; // components of the login directory
    for (const auto& Part : fs::path(Login()))
        Levels += Part != "/" ? 1 : 0;

    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::string B = Login() + "/a/b";
    ASSERT_TRUE(MakeRemoteDirectories(Session, B, Error)) << Error;
    EXPECT_TRUE(fs::is_directory(B));
    // Every level of the login directory, then a and b, are each asked for once: 4 calls for
    // /home/x. Just b was missing, hence one mkdir.
    EXPECT_EQ(Session.Counts().StatCalls, Levels + 2);
    EXPECT_EQ(Session.Counts().MkdirCalls, 1u);

    // The doubled slash, the "." and the trailing slash must reduce to the path already cached,
    // otherwise known levels would be asked for again. Only c is new: one more stat and one more
    // mkdir.
    ASSERT_TRUE(MakeRemoteDirectories(Session, Login() + "//a/./b/c/", Error)) << Error;
    EXPECT_TRUE(fs::is_directory(B + "/c"));
    EXPECT_EQ(Session.Counts().StatCalls, Levels + 3);
    EXPECT_EQ(Session.Counts().MkdirCalls, 2u);
    // Misses: every level of the first call, and c; hits: every level of the second but c,
    // and the two lookups here. Entries: each level, a, b, c and the root.
    EXPECT_TRUE(Session.IsKnownRemoteDirectory(B + "/c"));
    EXPECT_TRUE(Session.IsKnownRemoteDirectory("/"));
    // The session is still open, so the summary is requested explicitly. For /home/x it reports 6
    // hits, 5 misses and 6 entries. The two lookups above are among the hits; another one added
    // there changes the expected number.
    Session.LogOperationStatistics();
    EXPECT_NE(LastSummary().find("mkdir=2 open=0 write=0 close=0 directory_cache_hits=" + std::to_string(Levels + 2 + 2) +
                                 " directory_cache_misses=" + std::to_string(Levels + 2 + 1) +
                                 " directory_cache_entries=" + std::to_string(Levels + 3 + 1)),
              std::string::npos)
        << LastSummary();
}

TEST_F(ops, SizeAddsFilesFollowingLinksAsFindDoes)
{
    const std::string Tree = Login() + "/sized";
    fs::create_directories(Tree + "/a/b");
    fs::create_directories(Tree + "/empty");
    WriteFile(Tree + "/one", std::string(1000, '1'));
    WriteFile(Tree + "/a/two", std::string(20000, '2'));
    WriteFile(Tree + "/a/b/three", std::string(3, '3'));
    WriteFile(Login() + "/outside", std::string(777, 'o'));
    // The file behind this link lies outside the tree, so its 777 bytes count only if links to
    // files are followed.
    fs::create_symlink(Login() + "/outside", Tree + "/a/link-to-file");
    // Makes a/b reachable twice, so the 3 bytes of "three" are added twice.
    fs::create_directory_symlink(Tree + "/a/b", Tree + "/link-to-b");

    std::string Error;
    // A plain file is accepted too and gives its own size.
    EXPECT_EQ(SizeOf(Tree + "/one", Error), 1000u);
    EXPECT_EQ(SizeOf(Tree + "/empty", Error), 0u);

    std::string Sizes;
    // find -L follows links as the size calculation does and prints one size per line.
    ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/find", "-L", Tree, "-type", "f", "-printf", "%s\n"}, &Sizes));
    std::uint64_t Expected = 0;
    for (const std::string& Line : sftp_test::Lines(Sizes))
        Expected += Line.empty() ? 0 : std::stoull(Line);
    // Checks find against the sum worked out by hand (21783) first, so a failure shows whether the
    // reference or the remote figure is off.
    EXPECT_EQ(Expected, 1000u + 20000u + 3u + 777u + 3u);
    EXPECT_EQ(SizeOf(Tree, Error), Expected);
}

TEST_F(ops, SizeStopsAtALinkToAnAncestorAndAtTheDepthLimit)
{
    const std::string Tree = Login() + "/looped";
    fs::create_directories(Tree + "/sub");
    WriteFile(Tree + "/sub/file", "abc");
    // The link leads back to the directory where the walk began. The error must name the link,
    // where the loop closes, and not its target.
    fs::create_directory_symlink(Tree, Tree + "/sub/up");
    std::uint64_t Size = 0;
    std::string Error;
    EXPECT_FALSE(DIVazaduvudRemoteCalculateDirectorySize(Uri(Tree), Size, Error));
    EXPECT_EQ(Error, "Symbolic link loop at '" + Tree + "/sub/up'.");

    // A link to a sibling branch is no loop: it is walked (and counted) again.
    fs::remove(Tree + "/sub/up");
    fs::create_directories(Tree + "/other");
    fs::create_directory_symlink(Tree + "/sub", Tree + "/other/again");
    // "abc" is counted once through sub and once through other/again: 3 + 3. Only a directory that
    // is its own ancestor is a loop, not one that was merely visited before.
    EXPECT_EQ(SizeOf(Tree, Error), 6u);

    // 300 levels exceed the limit of 256. One-letter names keep the whole path short enough for
    // the file system calls that create it.
    std::string Deep = Login() + "/deep";
    for (int Level = 0; Level < 300; ++Level)
        Deep += "/d";
    fs::create_directories(Deep);
    std::string Expected = Login() + "/deep";
    // The error names the directory 256 levels below the start, not the bottom of the tree.
    for (int Level = 0; Level < 256; ++Level)
        Expected += "/d";
    EXPECT_FALSE(DIVazaduvudRemoteCalculateDirectorySize(Uri(Login() + "/deep"), Size, Error));
    EXPECT_EQ(Error, "Remote directory tree is too deep: " + Expected);
}
