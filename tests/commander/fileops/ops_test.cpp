// Rename, directory creation, directory size and the type-preserving move.
#include <atomic>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudops_internal.h"
#include "fileops_fixture.h"

namespace {

using namespace fileops_test;
using divazaduvudops_internal::MovePathPreservingType;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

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
        const Result R = Rename(C.Path, C.Target);
        EXPECT_FALSE(R.bOk);
        EXPECT_EQ(R.Message, C.Message);
        EXPECT_EQ(R.Selected, "");
    }
    EXPECT_EQ(ReadFile(At("a.txt")), "a");
    EXPECT_FALSE(Exists(OnOther("a.txt")));
}

TEST_F(rename, RenamesAndRelocations)
{
    WriteFile(At("a.txt"), "a");
    Result R = Rename(At("a.txt"), "b.txt");
    EXPECT_TRUE(R.bOk) << R.Message;
    EXPECT_EQ(R.Selected, At("b.txt"));
    R = Rename(At("b.txt"), "sub/deeper/c.txt");
    EXPECT_TRUE(R.bOk) << R.Message;
    EXPECT_EQ(R.Selected, At("sub/deeper/c.txt"));
    EXPECT_EQ(ReadFile(At("sub/deeper/c.txt")), "a");

    // A file renamed to "newname/": the directory is made, then the rename fails (Linux
    // reports the trailing separator of a file's new name as not a directory).
    R = Rename(At("sub/deeper/c.txt"), "newname/");
    EXPECT_FALSE(R.bOk);
    EXPECT_EQ(R.Message, "Rename failed: Not a directory");
    EXPECT_TRUE(fs::is_directory(At("newname")));
    // A directory given the same target replaces the empty directory.
    fs::create_directory(At("folder"));
    fs::remove(At("newname"));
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
    EXPECT_EQ(R.Selected, At("renamed"));
    EXPECT_TRUE(IsLink(At("renamed")));
}

TEST_F(rename, CreateDirectory)
{
    WriteFile(At("file"), "f");
    std::string Selected = "stale", Message;
    EXPECT_TRUE(DIVazaduvudCreateDirectory(" a/b/c ", Root, Selected, Message));
    EXPECT_EQ(Selected, At("a/b/c"));
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    EXPECT_TRUE(DIVazaduvudCreateDirectory("a/b", Root, Selected, Message));
    EXPECT_EQ(Selected, At("a/b"));
    EXPECT_EQ(Message, "");
    EXPECT_FALSE(DIVazaduvudCreateDirectory("file", Root, Selected, Message));
    EXPECT_EQ(Message, "Failed to create directory: Not a directory");
    EXPECT_EQ(Selected, "");
    EXPECT_FALSE(DIVazaduvudCreateDirectory("  ", Root, Selected, Message));
    EXPECT_EQ(Message, "Directory path cannot be empty.");
}

// ctest groups: fileops.mkdir and fileops.size also match their own suites.
using mkdir = rename;

TEST_F(mkdir, OnAReadOnlyFileSystemFails)
{
    fs::create_directory(At("ro"));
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
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("tree"), {}), 20u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize("", {}), 0u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("tree/ten"), [] { return true; }), 0u);
    EXPECT_EQ(DIVazaduvudCalculateDirectorySize(At("missing"), {}), 0u);
    int Asked = 0;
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
    const ino_t Inode = InodeOf(At("src"));
    std::string Message;
    ASSERT_TRUE(MovePathPreservingType(At("src"), At("deeper/dst"), true, Message)) << Message;
    EXPECT_EQ(InodeOf(At("deeper/dst")), Inode);
    EXPECT_FALSE(Exists(At("src")));
    ExpectTree(At("deeper/dst"));
    // Never over an existing entry.
    WriteFile(At("one"), "1");
    WriteFile(At("two"), "2");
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
        ScopedImmutable Pin(At("src/private/pinned"));
        EXPECT_FALSE(MovePathPreservingType(At("src"), OnOther("dst"), true, Message));
    }
    EXPECT_EQ(Message, "Failed to remove original '" + At("src") + "' after copying: Operation not permitted");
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

} // namespace
