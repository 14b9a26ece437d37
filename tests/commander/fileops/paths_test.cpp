// The file manager's path rules on a real temporary tree: symbolic and hard links, missing
// tails, a regular file used as a directory, a loop of links, over-long names, and the home
// directory with and without HOME and a passwd entry.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// Root/dir/file, Root/dir/hard (hard link to file), Root/link -> dir, Root/filelink ->
// dir/file, Root/loop1 <-> Root/loop2, Root/dangling -> nothing, Root/home.
class paths : public testing::Test
{
protected:
    void SetUp() override
    {
        Root = fs::canonical(Temp.Path()).native();
        fs::create_directories(Root + "/dir");
        fs::create_directories(Root + "/home");
        tarvik_test::WriteFile(Root + "/dir/file", "x");
        fs::create_hard_link(Root + "/dir/file", Root + "/dir/hard");
        fs::create_directory_symlink("dir", Root + "/link");
        fs::create_symlink(Root + "/dir/file", Root + "/filelink");
        fs::create_symlink("loop2", Root + "/loop1");
        fs::create_symlink("loop1", Root + "/loop2");
        fs::create_symlink("nowhere", Root + "/dangling");
        PreviousDirectory = fs::current_path();
        fs::current_path(Root + "/dir");
    }

    void TearDown() override { fs::current_path(PreviousDirectory); }

    tarvik_test::TempDir Temp{"tarvik-fileops"};
    std::string Root;
    fs::path PreviousDirectory;
};

const std::string kLongName(300, 'n'); // longer than any file system's name limit

} // namespace

TEST_F(paths, TrimTextDropsOnlyCLocaleWhitespace)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {" \t a b\r\n", "a b"},
        {"   ", ""},
        {"", ""},
        {"\v\fx y\v", "x y"},
        {"a\tb", "a\tb"},
        {"\xC2\xA0name\xC2\xA0", "\xC2\xA0name\xC2\xA0"}, // no-break spaces stay
        {" \xff\x01 ", "\xff\x01"},
        {std::string(" \0 ", 3), std::string("\0", 1)},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(DIVazaduvudTrimText(Text), Expected) << "[" << Text << "]";
}

// A typed target keeps a name's own spaces at either end ("a " is not "a", "/d/  " names a
// folder of two spaces); only what cannot be part of a name goes. Trimmed as before, a
// download of "a " became a folder "a" holding it.
TEST_F(paths, ATypedTargetKeepsANamesOwnSpaces)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"a ", "a "},
        {" a", " a"},
        {"  a  ", "  a  "},
        {"/dir/a ", "/dir/a "},
        {"/dir/  ", "/dir/  "},
        {"/dir/ lead/end ", "/dir/ lead/end "},
        {"sub/b.txt  ", "sub/b.txt  "},
        // Nothing typed.
        {"", ""},
        {"   ", ""},
        {" \t\r\n", ""},
        // A pasted line's tab or line break goes, with the white space it starts; the spaces
        // before a trailing one stay a name's.
        {"a \n", "a "},
        {"/dir/x\r\n", "/dir/x"},
        {"\ta", "a"},
        {"\t a", "a"},
        // Nothing comes before a path from the root, from home or with a scheme.
        {"  /tmp/x", "/tmp/x"},
        {" ~/x ", "~/x "},
        {" ~", "~"},
        {"  sftp://u@h:22/a ", "sftp://u@h:22/a "},
        {" ~alice", " ~alice"},
        {"\xC2\xA0name\xC2\xA0", "\xC2\xA0name\xC2\xA0"},
    };
    for (const auto& [Text, Expected] : Cases) {
        EXPECT_EQ(DIVazaduvudReadTargetText(Text), Expected) << "[" << Text << "]";
        // Read once is read: a caller that reads again changes nothing.
        EXPECT_EQ(DIVazaduvudReadTargetText(Expected), Expected) << "[" << Text << "]";
    }
}

TEST_F(paths, EndsWithPathSeparator)
{
    const std::vector<std::pair<std::string, bool>> Cases = {
        {"", false}, {"name", false}, {"a/b", false}, {"dir/", true}, {"dir\\", true}, {"/", true}, {"\\", true},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(DIVazaduvudEndsWithPathSeparator(Text), Expected) << Text;
}

TEST_F(paths, CanonicalizeFollowsWhatExistsAndKeepsTheMissingTail)
{
    const std::string Huge = "/" + std::string(40000, 'a') + "/../b/";
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", ""},
        {Root + "/dir/", Root + "/dir"},
        {"//" + Root.substr(1) + "//dir/./", Root + "/dir"},
        {Root + "/missing/", Root + "/missing/"},
        {Root + "/missing/../x", Root + "/x"},
        {Root + "/link", Root + "/dir"},
        {Root + "/link/file", Root + "/dir/file"},
        {Root + "/link/missing/../hard", Root + "/dir/hard"},
        {Root + "/filelink", Root + "/dir/file"},
        // Relative texts start at the working directory (Root/dir).
        {"file", Root + "/dir/file"},
        {"../link/./missing//y/", Root + "/dir/missing/y/"},
        {"~", Root + "/dir/~"},
        {"~/x", Root + "/dir/~/x"},
        {"a\\b", Root + "/dir/a\\b"},
        // A regular file used as a directory ends what exists.
        {Root + "/dir/file/x", Root + "/dir/file/x"},
        {Root + "/dir/file/../hard", Root + "/dir/hard"},
        // A dangling link stays as written.
        {Root + "/dangling", Root + "/dangling"},
        // A loop of links or an over-long name: only the lexical form.
        {Root + "/loop1/x", Root + "/loop1/x"},
        {Root + "/loop1/../link", Root + "/link"},
        {Root + "/" + kLongName + "/../link", Root + "/link"},
        {Huge, "/b/"},
        {Root + "/\xff\xfe/", Root + "/\xff\xfe/"},
    };
    for (const auto& [Path, Expected] : Cases)
        EXPECT_EQ(DIVazaduvudCanonicalizePath(Path), Expected) << Path.substr(0, 200);
}

TEST_F(paths, CanonicalizeWithoutAWorkingDirectoryLeavesRelativeTextRelative)
{
    fs::create_directory(Root + "/gone");
    fs::current_path(Root + "/gone");
    fs::remove(Root + "/gone");
    EXPECT_EQ(DIVazaduvudCanonicalizePath("x/./y/../z"), "x/z");
    EXPECT_EQ(DIVazaduvudCanonicalizePath(Root + "/link"), Root + "/dir");
}

TEST_F(paths, EquivalentOrSame)
{
    struct Case
    {
        std::string A;
        std::string B;
        bool Expected;
    };
    const std::vector<Case> Cases = {
        {Root + "/dir/file", Root + "/dir/hard", true},
        {Root + "/filelink", Root + "/dir/file", true},
        {Root + "/link", Root + "/dir", true},
        {Root + "/link/hard", Root + "/filelink", true},
        {"file", Root + "/dir/file", true},
        {Root + "/m/b/../c", Root + "/m/c", true},
        {"/nonexistent-a/b/../c", "/nonexistent-a/c", true},
        {"", "", true},
        {Root + "/loop1", Root + "/loop1", true},
        {Root + "/dir/file", Root + "/dir", false},
        {Root + "/missing", Root + "/missing2", false},
        {Root + "/dangling", Root + "/nowhere", false},
        {"", Root, false},
    };
    for (const Case& Test : Cases) {
        EXPECT_EQ(DIVazaduvudPathsEquivalentOrSame(Test.A, Test.B), Test.Expected) << Test.A << " | " << Test.B;
        EXPECT_EQ(DIVazaduvudPathsEquivalentOrSame(Test.B, Test.A), Test.Expected) << Test.B << " | " << Test.A;
    }
}

TEST_F(paths, IsInside)
{
    struct Case
    {
        std::string Parent;
        std::string Child;
        bool Expected;
    };
    const std::vector<Case> Cases = {
        {"/a", "/a", false},
        {"/a", "/ab", false},
        {"/a", "/a/b", true},
        {"/", "/etc", true},
        {"/", "/", false},
        {"", "/a", false},
        {"", "", false},
        {"/a/b", "/a", false},
        {Root + "/link", Root + "/dir/file", true},
        {Root + "/dir", Root + "/link/file", true},
        {Root + "/dir/", Root + "/dir", false},
        {Root + "/dir", Root + "/dir/../dir2", false},
        {Root + "/missing/", Root + "/missing/x", true},
        {Root + "/dir", "file", true},
        {Root + "/dir/file", Root + "/dir/hard", false},
    };
    for (const Case& Test : Cases)
        EXPECT_EQ(DIVazaduvudPathIsInside(Test.Parent, Test.Child), Test.Expected) << Test.Parent << " | " << Test.Child;
}

TEST_F(paths, ResolveUserPath)
{
    ScopedEnv Home("HOME", Root + "/link/../home");
    struct Case
    {
        std::string Text;
        std::string Base;
        std::string Expected;
    };
    const std::vector<Case> Cases = {
        {"~", Root + "/base", Root + "/home"},
        {"~/", Root + "/base", Root + "/home"},
        {"~/x", Root + "/base", Root + "/home/x"},
        {"~//x/", Root + "/base", Root + "/home/x/"},
        // "\" is only a separator right after "~": the rest names an entry of home's parent.
        {"~\\docs", Root + "/base", Root + "/home\\docs"},
        {"~alice/x", "/srv", "/srv/~alice/x"},
        {"~alice/x", Root + "/base", Root + "/base/~alice/x"},
        {" ~/x", Root + "/base", Root + "/base/ ~/x"},
        {"$HOME/x", Root + "/base", Root + "/base/$HOME/x"},
        {"file:///etc", Root + "/base", Root + "/base/file:/etc"},
        {"", Root + "/base", ""},
        {"../b", "/a/c", "/a/b"},
        {"../b", Root + "/a/c", Root + "/a/b"},
        {"link/file", Root, Root + "/dir/file"},
        {Root + "/dir/", "/elsewhere", Root + "/dir"},
        {"/etc/", Root + "/base", "/etc"},
        // An empty base joins nothing, not even the working directory.
        {"missing/x", "", "missing/x"},
        {"a/../b/./c", "", "b/c"},
        // An existing relative path is still resolved as realpath resolves it.
        {"hard", "", Root + "/dir/hard"},
        {"loop1/x", Root, Root + "/loop1/x"},
        {kLongName + "/..", Root, Root + "/"},
        {"\xC2\xA0x", Root, Root + "/\xC2\xA0x"},
    };
    for (const Case& Test : Cases)
        EXPECT_EQ(DIVazaduvudResolveUserPath(Test.Text, Test.Base).native(), Test.Expected)
            << Test.Text << " | " << Test.Base;
}

// ---- Home directory --------------------------------------------------------------------

TEST_F(paths, HomeIsCanonicalHomeElseThePasswdHome)
{
    const passwd* Entry = ::getpwuid(::getuid());
    if (!Entry || !Entry->pw_dir || !*Entry->pw_dir)
        GTEST_SKIP() << "this user has no passwd home";
    const std::string PasswdHome = DIVazaduvudCanonicalizePath(Entry->pw_dir);
    ASSERT_FALSE(PasswdHome.empty());

    {
        ScopedEnv Home("HOME", Root + "/link/../home/");
        EXPECT_EQ(DIVazaduvudHomeDirectoryPath(), Root + "/home");
    }
    for (const std::optional<std::string>& Value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv Home("HOME", Value);
        EXPECT_EQ(DIVazaduvudHomeDirectoryPath(), PasswdHome) << (Value ? "empty HOME" : "HOME unset");
        EXPECT_EQ(DIVazaduvudResolveUserPath("~/x", Root).native(),
                  DIVazaduvudCanonicalizePath(PasswdHome + "/x"));
        EXPECT_EQ(DIVazaduvudResolveUserPath("~", Root).native(), PasswdHome);
    }
}

TEST_F(paths, WithoutHomeOrPasswdEntryTildeIsAPlainName)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to become a user without a passwd entry";
    uid_t Stranger = 40000;
    while (::getpwuid(Stranger))
        ++Stranger;

    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        if (::setgid(Stranger) != 0 || ::setuid(Stranger) != 0)
            ::_exit(100);
        ::unsetenv("HOME");
        int Failures = 0;
        Failures |= DIVazaduvudHomeDirectoryPath() != "" ? 1 : 0;
        Failures |= DIVazaduvudResolveUserPath("~/x", "/base").native() != "/base/~/x" ? 2 : 0;
        Failures |= DIVazaduvudResolveUserPath("~", "/base").native() != "/base/~" ? 4 : 0;
        Failures |= DIVazaduvudResolveUserPath("~\\x", "/base").native() != "/base/~\\x" ? 8 : 0;
        ::setenv("HOME", "", 1);
        Failures |= DIVazaduvudHomeDirectoryPath() != "" ? 16 : 0;
        ::_exit(Failures);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "failure bits: 1 home not empty, 2 ~/x, 4 ~, 8 ~\\x, 16 empty HOME, "
                                         "100 setuid";
}
