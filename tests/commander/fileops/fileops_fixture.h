#pragma once
// A scratch tree on the test's file system with a tmpfs mounted inside it (a second file
// system for real), and helpers to look at what landed where.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system_sandbox.h"
#include "temp_dir.h"

namespace fileops_test {

namespace fs = std::filesystem;

inline void SetImmutable(const std::string& Path, bool bOn)
{
    const std::string Command = std::string("chattr ") + (bOn ? "+i" : "-i") + " '" + Path + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
}

// Clears the immutable flag again however the test ends.
class ScopedImmutable
{
public:
    explicit ScopedImmutable(std::string Path) : Path(std::move(Path)) { SetImmutable(this->Path, true); }
    ~ScopedImmutable() { std::system(("chattr -i '" + Path + "' 2>/dev/null").c_str()); }

private:
    std::string Path;
};

inline mode_t ModeOf(const std::string& Path)
{
    struct stat Status{};
    ::lstat(Path.c_str(), &Status);
    return Status.st_mode & 07777;
}

inline ino_t InodeOf(const std::string& Path)
{
    struct stat Status{};
    ::lstat(Path.c_str(), &Status);
    return Status.st_ino;
}

inline bool IsLink(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 && S_ISLNK(Status.st_mode);
}

inline bool Exists(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0;
}

class FileopsTest : public ::testing::Test
{
protected:
    tarvik_test::TempDir Temp{"tarvik-fileops"};
    std::string Root = fs::canonical(Temp.Path()).native();
    std::string Other = Root + "/other"; // a tmpfs: another file system
    std::unique_ptr<tarvik_test::ScopedTmpfs> OtherMount;

    void SetUp() override
    {
        fs::create_directory(Other);
        OtherMount = std::make_unique<tarvik_test::ScopedTmpfs>(Other, 64u << 20);
    }
    void TearDown() override { OtherMount.reset(); }

    std::string At(const std::string& Relative) const { return Root + "/" + Relative; }
    std::string OnOther(const std::string& Relative) const { return Other + "/" + Relative; }

    // A tree with a 0600 file, a 0700 directory, a relative link, a dangling link and a
    // link to a directory outside the tree.
    void MakeTree(const std::string& Top)
    {
        fs::create_directories(Top + "/private");
        tarvik_test::WriteFile(Top + "/secret.txt", "secret");
        ::chmod((Top + "/secret.txt").c_str(), 0600);
        ::chmod((Top + "/private").c_str(), 0700);
        tarvik_test::WriteFile(Top + "/private/note", "note");
        fs::create_symlink("secret.txt", Top + "/link");
        fs::create_symlink("nowhere", Top + "/dangling");
        fs::create_directory_symlink("/usr", Top + "/usrlink");
    }

    void ExpectTree(const std::string& Top)
    {
        EXPECT_EQ(tarvik_test::ReadFile(Top + "/secret.txt"), "secret");
        EXPECT_EQ(ModeOf(Top + "/secret.txt"), 0600u);
        EXPECT_EQ(ModeOf(Top + "/private"), 0700u);
        EXPECT_EQ(tarvik_test::ReadFile(Top + "/private/note"), "note");
        EXPECT_TRUE(IsLink(Top + "/link"));
        EXPECT_EQ(fs::read_symlink(Top + "/link"), "secret.txt");
        EXPECT_TRUE(IsLink(Top + "/dangling"));
        EXPECT_EQ(fs::read_symlink(Top + "/dangling"), "nowhere");
        EXPECT_TRUE(IsLink(Top + "/usrlink"));
    }
};

} // namespace fileops_test
