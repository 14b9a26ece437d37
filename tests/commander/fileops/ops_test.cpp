// Rename, directory creation, directory size and the type-preserving move, also killed
// halfway across file systems.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudops_internal.h"
#include "fileops_fixture.h"

namespace {

using namespace fileops_test;
using divazaduvudops_internal::MovePathPreservingType;
using tarvik_test::ReadFile;
using tarvik_test::SameFileContent;
using tarvik_test::WriteFile;

// Wraps the rename call with Root as its base directory, so a relative target is expected below
// Root whatever folder the source sits in.
class rename : public FileopsTest
{
protected:
    struct Result
    {
        bool bOk;
        std::string Selected;
        std::string Message;
    };
    Result Rename(const std::string& Path, const std::string& Target, bool bDirectory = false)
    {
        Result R{};
        // Filled beforehand so that an empty Selected after a refusal proves the call cleared it
        // and did not just leave it alone.
        R.Selected = "stale";
        R.Message = "";
        R.bOk = DIVazaduvudRenameEntry({"", Path, bDirectory}, Target, Root, R.Selected, R.Message);
        return R;
    }
};

TEST_F(rename, RefusalsInTheirOrder)
{
    WriteFile(At("a.txt"), "a");
    WriteFile(At("b.txt"), "b");
    fs::create_directory(At("dir"));
    fs::create_directory(At("dir2"));
    struct Case
    {
        std::string Path;
        std::string Target;
        std::string Message;
    };
    // Rows that break two rules at once pin the order of the checks. The first has neither path
    // nor target and must report the missing selection. The second has an empty target too, but
    // the audio track refusal comes first. Renaming dir to itself is refused for naming an
    // existing directory, before the same-path check that a.txt reaches. The b.txt/x row fails
    // while its parent is made, since b.txt is a regular file, so no rename is tried.
    const Case Cases[] = {
        {"", "   ", "Nothing selected to rename."},
        {"cdda:///dev/sr0/track1", "", "Audio CD tracks cannot be renamed. Copy them to disk first."},
        {At("a.txt"), " \t ", "Rename target cannot be empty."},
        {At("dir"), "dir2", "Rename target must include a file or directory name."},
        {At("dir"), "dir", "Rename target must include a file or directory name."},
        {At("a.txt"), "a.txt", "Rename target matches the current path."},
        {At("a.txt"), "b.txt", "Rename target already exists."},
        {At("a.txt"), "b.txt/x", "Failed to create rename target directory: Not a directory"},
        {At("missing"), "c.txt", "Rename failed: No such file or directory"},
        {At("a.txt"), Other + "/a.txt", "Rename failed: Invalid cross-device link"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path + " -> " + C.Target);
        // bDirectory stays false for the two dir rows as well, so their refusal does not need the
        // caller to flag a directory.
        const Result R = Rename(C.Path, C.Target);
        EXPECT_FALSE(R.bOk);
        EXPECT_EQ(R.Message, C.Message);
        EXPECT_EQ(R.Selected, "");
    }
    // The last row shows that a rename across file systems is reported and not turned into a copy:
    // the source keeps its content and nothing arrives on the tmpfs.
    EXPECT_EQ(ReadFile(At("a.txt")), "a");
    EXPECT_FALSE(Exists(OnOther("a.txt")));
}

TEST_F(rename, RenamesAndRelocations)
{
    WriteFile(At("a.txt"), "a");
    Result R = Rename(At("a.txt"), "b.txt");
    EXPECT_TRUE(R.bOk) << R.Message;
    EXPECT_EQ(R.Selected, At("b.txt"));
    // Neither sub nor sub/deeper exists yet; the rename has to make the missing parents itself.
    R = Rename(At("b.txt"), "sub/deeper/c.txt");
    EXPECT_TRUE(R.bOk) << R.Message;
    EXPECT_EQ(R.Selected, At("sub/deeper/c.txt"));
    EXPECT_EQ(ReadFile(At("sub/deeper/c.txt")), "a");

    // A file renamed to "newname/": the directory is made, then the rename fails (Linux
    // reports the trailing separator of a file's new name as not a directory).
    R = Rename(At("sub/deeper/c.txt"), "newname/");
    EXPECT_FALSE(R.bOk);
    EXPECT_EQ(R.Message, "Rename failed: Not a directory");
    // The new directory is not taken back when the rename after it fails, so a caller can find an
    // empty folder left behind. It also lies below Root, not beside the file in sub/deeper.
    EXPECT_TRUE(fs::is_directory(At("newname")));
    // A directory given the same target replaces the empty directory.
    fs::create_directory(At("folder"));
    fs::remove(At("newname"));
    // The trailing separator makes newname2 itself the parent to create, and rename(2) then
    // accepts it as the target because a directory may replace an empty directory.
    R = Rename(At("folder"), "newname2/", true);
    EXPECT_TRUE(R.bOk) << R.Message;
}

TEST_F(rename, ARenamedLinkIsSelectedAtItsNewPlace)
{
    fs::create_directory(At("elsewhere"));
    WriteFile(At("elsewhere/target"), "t");
    fs::create_symlink(At("elsewhere/target"), At("link"));
    const Result R = Rename(At("link"), "renamed");
    ASSERT_TRUE(R.bOk) << R.Message;
    // Resolving the result through the link would give elsewhere/target here, and the pane would
    // select the wrong entry.
    EXPECT_EQ(R.Selected, At("renamed"));
    EXPECT_TRUE(IsLink(At("renamed")));
}

TEST_F(rename, CreateDirectory)
{
    WriteFile(At("file"), "f");
    std::string Selected = "stale", Message;
    // A name's own spaces stay: " a" and "c " are the names typed.
    EXPECT_TRUE(DIVazaduvudCreateDirectory(" a/b/c ", Root, Selected, Message));
    EXPECT_EQ(Selected, At(" a/b/c "));
    EXPECT_TRUE(fs::is_directory(At(" a/b/c ")));
    EXPECT_TRUE(DIVazaduvudCreateDirectory("a/b/c", Root, Selected, Message));
    EXPECT_EQ(Selected, At("a/b/c"));
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    // a/b already exists from the call before. Asking for an existing directory succeeds and
    // selects it, while an existing regular file of that name, as below, is an error.
    EXPECT_TRUE(DIVazaduvudCreateDirectory("a/b", Root, Selected, Message));
    EXPECT_EQ(Selected, At("a/b"));
    EXPECT_EQ(Message, "");
    EXPECT_FALSE(DIVazaduvudCreateDirectory("file", Root, Selected, Message));
    EXPECT_EQ(Message, "Failed to create directory: Not a directory");
    // Selected still held a/b from the success before, so the empty value shows that a failure
    // resets it.
    EXPECT_EQ(Selected, "");
    // Spaces at the ends of a name are kept, but a text of nothing except spaces counts as nothing
    // typed.
    EXPECT_FALSE(DIVazaduvudCreateDirectory("  ", Root, Selected, Message));
    EXPECT_EQ(Message, "Directory path cannot be empty.");
}

// ctest groups: fileops.mkdir and fileops.size also match their own suites.
using mkdir = rename;

TEST_F(mkdir, OnAReadOnlyFileSystemFails)
{
    fs::create_directory(At("ro"));
    // A read-only mount refuses writes to root as well, which directory permission bits would not
    // do.
    tarvik_test::ScopedTmpfs ReadOnly(At("ro"), 1 << 20, true);
    std::string Selected, Message;
    EXPECT_FALSE(DIVazaduvudCreateDirectory(At("ro/new"), Root, Selected, Message));
    EXPECT_EQ(Message, "Failed to create directory: Read-only file system");
}

using size = FileopsTest;

TEST_F(size, TotalsCancelAndLinks)
{
    fs::create_directories(At("tree/sub"));
    WriteFile(At("tree/ten"), "0123456789");
    fs::create_symlink("ten", At("tree/tenlink"));
    fs::create_directory_symlink("/usr", At("tree/outside"));
    fs::create_symlink("loop2", At("tree/loop1"));
    fs::create_symlink("loop1", At("tree/loop2"));
    fs::create_directory_symlink("..", At("tree/sub/up")); // a directory loop
    ::mkfifo(At("tree/fifo").c_str(), 0644);
    // The 20 bytes are the ten of the file plus ten more through tenlink, as a link to a file
    // counts with its target's size. Everything else adds nothing: outside is not walked, or /usr
    // would swell the total, the link loops and the fifo count as zero, and sub/up does not send
    // the walk round again.
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("tree"), {}), 20u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize("", {}), 0u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("tree/ten"), [] { return true; }), 0u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("missing"), {}), 0u);
    int Asked = 0;
    // The callback says cancel the first time it is asked. The walk must stop there, so it is
    // asked once, and the result is 0, not a partial sum.
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("tree"), [&] { return ++Asked > 0; }), 0u);
    EXPECT_EQ(Asked, 1);
    // A link to a directory is walked like the directory.
    fs::create_directory_symlink("tree", At("treelink"));
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("treelink"), {}), 20u);
}

using move = FileopsTest;

TEST_F(move, OnOneFileSystemItIsOneRename)
{
    MakeTree(At("src"));
    // A rename keeps the inode number while a copy gets a new one, so comparing it tells the two
    // apart. The target's parent, deeper, is missing and has to be made first.
    const ino_t Inode = InodeOf(At("src"));
    std::string Message;
    ASSERT_TRUE(MovePathPreservingType(At("src"), At("deeper/dst"), true, Message)) << Message;
    EXPECT_EQ(InodeOf(At("deeper/dst")), Inode);
    EXPECT_FALSE(Exists(At("src")));
    ExpectTree(At("deeper/dst"));
    // Never over an existing entry.
    WriteFile(At("one"), "1");
    WriteFile(At("two"), "2");
    // Plain rename(2) would silently replace the file two, so the move has to ask for a rename
    // that fails when the target exists.
    EXPECT_FALSE(MovePathPreservingType(At("one"), At("two"), false, Message));
    EXPECT_EQ(Message, "Failed to move '" + At("one") + "': File exists");
    EXPECT_EQ(ReadFile(At("two")), "2");
}

TEST_F(move, TreesCrossFileSystemsWithLinksAndModes)
{
    MakeTree(At("src"));
    std::string Message;
    ASSERT_TRUE(MovePathPreservingType(At("src"), OnOther("dst"), true, Message)) << Message;
    EXPECT_FALSE(Exists(At("src")));
    ExpectTree(OnOther("dst"));
    EXPECT_TRUE(fs::exists("/usr/bin")); // nothing reached through a link was touched
    // The way back starts on the tmpfs, so copying and removing are exercised with source and
    // destination file systems swapped.
    ASSERT_TRUE(MovePathPreservingType(OnOther("dst"), At("back"), true, Message)) << Message;
    ExpectTree(At("back"));
    EXPECT_FALSE(Exists(OnOther("dst")));
}

TEST_F(move, LinksCrossAsLinks)
{
    WriteFile(At("target"), "t");
    fs::create_symlink(At("target"), At("filelink"));
    fs::create_symlink("nowhere", At("dangling"));
    fs::create_directory(At("dir"));
    fs::create_directory_symlink(At("dir"), At("dirlink"));
    WriteFile(At("dir/inside"), "i");
    std::string Message;
    // bDirectory false, and true for a link the pane followed to a directory.
    ASSERT_TRUE(MovePathPreservingType(At("filelink"), OnOther("filelink"), false, Message)) << Message;
    ASSERT_TRUE(MovePathPreservingType(At("dangling"), OnOther("dangling"), false, Message)) << Message;
    // Following this link would copy the contents of dir and then delete them at the source; the
    // check on dir/inside below would catch that.
    ASSERT_TRUE(MovePathPreservingType(At("dirlink"), OnOther("dirlink"), true, Message)) << Message;
    for (const char* Name : {"filelink", "dangling", "dirlink"}) {
        EXPECT_TRUE(IsLink(OnOther(Name))) << Name;
        EXPECT_FALSE(Exists(At(Name))) << Name;
    }
    EXPECT_EQ(ReadFile(At("dir/inside")), "i");
    EXPECT_EQ(ReadFile(At("target")), "t");
}

TEST_F(move, AFileCopyKeepsItsBitsAndNeverReplaces)
{
    WriteFile(At("private"), "p");
    ::chmod(At("private").c_str(), 0600);
    WriteFile(At("script"), "#!/bin/sh\n");
    ::chmod(At("script").c_str(), 0755);
    std::string Message;
    ASSERT_TRUE(MovePathPreservingType(At("private"), OnOther("private"), false, Message));
    ASSERT_TRUE(MovePathPreservingType(At("script"), OnOther("script"), false, Message));
    EXPECT_EQ(ModeOf(OnOther("private")), 0600u);
    EXPECT_EQ(ModeOf(OnOther("script")), 0755u);
    WriteFile(At("again"), "new");
    WriteFile(OnOther("again"), "old");
    // The error speaks of copying, not moving as on one file system, because here the refusal
    // comes from creating the destination file. Both files must keep their own content.
    EXPECT_FALSE(MovePathPreservingType(At("again"), OnOther("again"), false, Message));
    EXPECT_EQ(Message, "Failed to copy '" + At("again") + "': File exists");
    EXPECT_EQ(ReadFile(At("again")), "new");
    EXPECT_EQ(ReadFile(OnOther("again")), "old");
}

TEST_F(move, AFifoInTheTreeFailsAndLeavesTheSourceWhole)
{
    MakeTree(At("src"));
    ::mkfifo(At("src/private/zfifo").c_str(), 0644);
    std::string Message;
    // A fifo cannot be copied, and it sits deep in the tree. The original may be removed only once
    // the whole tree has been copied, so the failure costs the source nothing. The message names
    // the top of the tree, not the fifo.
    EXPECT_FALSE(MovePathPreservingType(At("src"), OnOther("dst"), true, Message));
    EXPECT_EQ(Message, "Failed to copy '" + At("src") + "': Operation not supported");
    ExpectTree(At("src"));
    EXPECT_TRUE(Exists(At("src/private/zfifo")));
}

TEST_F(move, ARemovalThatFailsAfterTheCopyKeepsTheDestinationWhole)
{
    MakeTree(At("src"));
    WriteFile(At("src/private/pinned"), "pinned");
    std::string Message;
    {
        // An immutable file cannot be unlinked even by root, so the copy succeeds and the removal
        // fails. The inner block ends before the checks, which clears the flag again.
        ScopedImmutable Pin(At("src/private/pinned"));
        EXPECT_FALSE(MovePathPreservingType(At("src"), OnOther("dst"), true, Message));
    }
    EXPECT_EQ(Message, "Failed to remove original '" + At("src") + "' after copying: Operation not permitted");
    // Removing a tree can fail after some of its entries are already gone, so the destination may
    // be the only complete copy and has to stay.
    ExpectTree(OnOther("dst"));
    EXPECT_EQ(ReadFile(OnOther("dst/private/pinned")), "pinned");
    // A single file: the copy goes again and the source stays.
    WriteFile(At("single"), "s");
    {
        ScopedImmutable Pin(At("single"));
        EXPECT_FALSE(MovePathPreservingType(At("single"), OnOther("single"), false, Message));
    }
    EXPECT_EQ(Message, "Failed to remove original '" + At("single") + "' after copying: Operation not permitted");
    EXPECT_FALSE(Exists(OnOther("single")));
    EXPECT_EQ(ReadFile(At("single")), "s");
}

// 48 MiB with three MiB of data, one of them at the very end.
void MakeSparseFile(const std::string& Path)
{
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
    ASSERT_GE(Fd, 0);
    // The last MiB starts at 47 and ends at 48, which sets the file size. The gaps from 1 to 20
    // and from 21 to 47 MiB are never written and stay holes, 45 MiB together. Each block gets its
    // own letter, a, u and v, so data landing at a wrong offset shows up in a comparison.
    for (const off_t Offset : {off_t(0), off_t(20) << 20, off_t(47) << 20}) {
        const std::string Data(1 << 20, static_cast<char>('a' + (Offset >> 20) % 26));
        ASSERT_EQ(::pwrite(Fd, Data.data(), Data.size(), Offset), static_cast<ssize_t>(Data.size()));
    }
    ::close(Fd);
}

TEST_F(move, AFileCrossingKeepsItsHolesAndTheTreeItsTimes)
{
    MakeSparseFile(At("sparse"));
    // The move takes the source away, so an identical twin is kept to compare the result with.
    MakeSparseFile(At("sparse.ref"));
    MakeTree(At("src"));
    // The nanoseconds are not zero, so a copy that carries over whole seconds only is noticed.
    const timespec Time{1234567890, 987654321};
    const timespec Times[2] = {Time, Time};
    // The times are set without following links, so src/link gets its own time and secret.txt is
    // not touched through it.
    for (const char* Relative : {"sparse", "src/secret.txt", "src/link", "src/private", "src"})
        ASSERT_EQ(::utimensat(AT_FDCWD, At(Relative).c_str(), Times, AT_SYMLINK_NOFOLLOW), 0) << Relative;
    struct stat Source{};
    ASSERT_EQ(::stat(At("sparse").c_str(), &Source), 0);
    std::string Message;
    ASSERT_TRUE(MovePathPreservingType(At("sparse"), OnOther("sparse"), false, Message)) << Message;
    ASSERT_TRUE(MovePathPreservingType(At("src"), OnOther("src"), true, Message)) << Message;
    struct stat Moved{};
    ASSERT_EQ(::stat(OnOther("sparse").c_str(), &Moved), 0);
    EXPECT_EQ(Moved.st_size, Source.st_size);
    // Holes filled with zeros would still read back the same, so only the allocated blocks reveal
    // them: about 3 MiB if kept, 48 MiB if written out. The 64 KiB leaves room for the two file
    // systems allocating differently.
    EXPECT_LE(Moved.st_blocks * 512, Source.st_blocks * 512 + 64 * 1024);
    EXPECT_TRUE(SameFileContent(OnOther("sparse"), At("sparse.ref")));
    EXPECT_EQ(ModeOf(OnOther("sparse")), 0640u);
    ExpectTree(OnOther("src"));
    // Creating entries in a directory changes its modification time, so src and src/private match
    // only if their times are set after their contents are in place.
    for (const char* Relative : {"sparse", "src/secret.txt", "src/link", "src/private", "src"}) {
        struct stat Status{};
        ASSERT_EQ(::lstat(OnOther(Relative).c_str(), &Status), 0) << Relative;
        EXPECT_EQ(Status.st_mtim.tv_sec, Time.tv_sec) << Relative;
        EXPECT_EQ(Status.st_mtim.tv_nsec, Time.tv_nsec) << Relative;
    }
}

TEST_F(move, AKilledCrossingLeavesTheSourceWholeAndNoPartOfAFile)
{
    // A 160 MiB file from /dev/shm onto a tmpfs of its own: no disk, and long enough to
    // catch the copy halfway.
    tarvik_test::ScopedEnv Shm("TMPDIR", "/dev/shm");
    tarvik_test::TempDir Memory{"tarvik-fileops-kill"};
    const std::string Source = Memory / "big";
    const std::string Reference = Memory / "big.ref";
    tarvik_test::WritePatternFile(Reference, 160ull << 20, 3);
    fs::create_directory(At("big-fs"));
    tarvik_test::ScopedTmpfs Target(At("big-fs"), 256ull << 20);
    const std::string Destination = At("big-fs/big");
    int Caught = 0;
    for (int Round = 0; Round < 5 && Caught == 0; ++Round) {
        SCOPED_TRACE(Round);
        // A round in which the child finished has moved Source away and left Destination behind.
        // Both are put back to the start, because a move never replaces an existing file.
        fs::copy_file(Reference, Source, fs::copy_options::overwrite_existing);
        fs::remove(Destination);
        const pid_t Child = ::fork();
        // The child leaves through _exit, so no destructor or test teardown runs in it on the tree
        // and mounts it shares with the parent.
        if (Child == 0) {
            // The named temporary, whose leftover the next move sweeps (the unnamed one leaves
            // nothing: transfer.interrupted).
            divazaduvudops_internal::SetUnnamedTemporaries(false);
            std::string Message;
            ::_exit(MovePathPreservingType(Source, Destination, false, Message) ? 0 : 1);
        }
        // Killed as soon as its temporary file shows; a copy that was quicker than the
        // look finished whole, which is no catch.
        const std::string Prefix = ".tarvik-copy-" + std::to_string(Child) + "-";
        int Status = 0;
        // With WNOHANG the result is 0 while the child still runs, so the loop polls until the
        // temporary shows or the child ends by itself.
        while (::waitpid(Child, &Status, WNOHANG) == 0) {
            if (!tarvik_test::EntriesStartingWith(At("big-fs"), Prefix).empty()) {
                ::kill(Child, SIGKILL);
                ::waitpid(Child, &Status, 0);
                break;
            }
        }
        // Looked up again after the child is dead, as it may have finished the file between the
        // sighting and the signal. Only what remains now decides whether this round caught it.
        const bool bLeftTemporary = !tarvik_test::EntriesStartingWith(At("big-fs"), Prefix).empty();
        // Whatever the moment of the kill, a file under the final name must be complete, and
        // without one the source must still be whole.
        if (Exists(Destination)) {
            EXPECT_TRUE(SameFileContent(Destination, Reference));
        } else {
            EXPECT_TRUE(SameFileContent(Source, Reference));
        }
        if (!bLeftTemporary)
            continue;
        ++Caught;
        EXPECT_FALSE(Exists(Destination));
        // The next move across into that directory removes what the killed one left.
        WriteFile(Memory / "small", "small");
        std::string Message;
        // This move runs in another process than the killed one, so the sweep has to recognise
        // leftovers that carry a foreign process id.
        ASSERT_TRUE(MovePathPreservingType(Memory / "small", At("big-fs/small"), false, Message)) << Message;
        EXPECT_TRUE(tarvik_test::EntriesStartingWith(At("big-fs"), ".tarvik-copy-").empty());
    }
    // The loop ends at the first catch, so anything but 1 means that none of the five rounds was
    // interrupted halfway and the sweep was never tested.
    EXPECT_EQ(Caught, 1);
}

} // namespace
