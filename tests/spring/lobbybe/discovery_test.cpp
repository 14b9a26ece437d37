// Program and content folder discovery on temporary trees with a controlled PATH, home, Wine
// prefix and rule set: the home and content folder tables, the two executable tests, the PATH
// walk with its empty elements, the Windows tool folders, the folders near the engine and
// below the engine roots, and walks that meet an unreadable folder or a dangling link (run
// as an unprivileged user, since root may open any folder).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "spring/contentsyncmanager_discovery.h"
#include "spring/contentsyncmanager_runner.h"
#include "spring/runtime_platform.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace springlobby;
using tarvik_test::ScopedEnv;

const char* const kDiscoveryVariables[] = {"HOME",    "PATH",     "USERPROFILE", "LOCALAPPDATA", "APPDATA",
                                           "USERNAME", "USER",    "WINEPREFIX",  "PROGRAMFILES",
                                           "PROGRAMFILES(X86)"};

class discovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* Name : kDiscoveryVariables)
            Set(Name, std::nullopt);
        SetForceWindowsRulesOverride(false);
        Previous = fs::current_path();
        fs::create_directories(Dir / "cwd");
        fs::current_path(Dir / "cwd");
    }
    void TearDown() override
    {
        fs::current_path(Previous);
        SetForceWindowsRulesOverride(std::nullopt);
        Env.clear();
    }
    void Set(const std::string& Name, const std::optional<std::string>& Value)
    {
        Env.push_back(std::make_unique<ScopedEnv>(Name, Value));
    }
    // A file with the given mode, its folders made.
    std::string Tool(const std::string& Relative, mode_t Mode = 0755) const
    {
        const std::string Path = Dir / Relative;
        fs::create_directories(fs::path(Path).parent_path());
        tarvik_test::WriteFile(Path, "#!/bin/sh\n");
        chmod(Path.c_str(), Mode);
        return Path;
    }

    tarvik_test::TempDir Dir{"tarvik-lobby-discovery"};
    std::vector<std::unique_ptr<ScopedEnv>> Env;
    fs::path Previous;
};

} // namespace

TEST_F(discovery, HomeAndContentWritePathFollowTheRules)
{
    using Vars = std::vector<std::pair<std::string, std::string>>;
    const struct
    {
        bool bWindows;
        Vars Set;
        std::string Home;
        std::string Content;
    } Cases[] = {
        {false, {{"HOME", "/home/u"}}, "/home/u", "/home/u/.config/spring"},
        {false, {}, ".", "./.config/spring"},
        {false, {{"HOME", ""}}, ".", "./.config/spring"},
        {true, {{"LOCALAPPDATA", "/x"}}, "/x", "/x/AppData/Local/Spring"},
        {true, {{"USERPROFILE", "/p"}, {"LOCALAPPDATA", "/x"}, {"APPDATA", "/y"}}, "/p", "/p/AppData/Local/Spring"},
        {true, {{"USERPROFILE", ""}, {"APPDATA", "/y"}}, "/y", "/y/AppData/Local/Spring"},
        {true, {{"HOME", "/home/u"}}, "/home/u/.wine/drive_c/users/kessor",
         "/home/u/.wine/drive_c/users/kessor/AppData/Local/Spring"},
        {true, {{"HOME", "/home/u"}, {"WINEPREFIX", "/w"}, {"USER", "ann"}}, "/w/drive_c/users/ann",
         "/w/drive_c/users/ann/AppData/Local/Spring"},
        {true, {{"WINEPREFIX", "/w"}, {"USER", "ann"}, {"USERNAME", "bo"}}, "/w/drive_c/users/bo",
         "/w/drive_c/users/bo/AppData/Local/Spring"},
        {true, {{"USER", "ann"}}, ".", "./AppData/Local/Spring"},
    };
    for (const auto& Case : Cases) {
        std::vector<std::unique_ptr<ScopedEnv>> Scoped;
        for (const auto& [Name, Value] : Case.Set)
            Scoped.push_back(std::make_unique<ScopedEnv>(Name, Value));
        SetForceWindowsRulesOverride(Case.bWindows);
        EXPECT_EQ(Home(), Case.Home) << Case.Home;
        EXPECT_EQ(ContentWritePath(Settings{}).string(), Case.Content) << Case.Home;
        Settings WithPaths;
        WithPaths.ContentPaths = {"/data/spring", "/other"};
        EXPECT_EQ(ContentWritePath(WithPaths), fs::path("/data/spring"));
    }
}

TEST_F(discovery, TheExecutableTestsOfBothRuleSets)
{
    const std::string Plain = Tool("t/TOOL.EXE", 0644);
    const std::string Runnable = Tool("t/tool", 0755);
    const std::string RunnableExe = Tool("t/run.Exe", 0755);
    const std::string DotOnly = Tool("t/.exe", 0755);
    fs::create_directories(Dir / "t/x.exe");
    fs::create_symlink(Dir / "t/missing.exe", Dir / "t/dangling.exe");
    fs::create_symlink(Runnable, Dir / "t/link");
    const struct
    {
        std::string Path;
        bool bHostLinux, bNearLinux, bHostWindows, bNearWindows;
    } Cases[] = {
        {Plain, false, false, false, true},
        {Runnable, true, true, true, false},
        {RunnableExe, true, true, true, true},
        {DotOnly, true, true, true, false}, // its only dot leads the name: no extension
        {Dir / "t/x.exe", false, false, false, false},
        {Dir / "t/dangling.exe", false, false, false, false},
        {Dir / "t/link", true, true, true, false},
        {Dir / "t/none", false, false, false, false},
    };
    for (const auto& Case : Cases) {
        SetForceWindowsRulesOverride(false);
        EXPECT_EQ(HostIsExecutableFile(Case.Path), Case.bHostLinux) << Case.Path;
        EXPECT_EQ(IsExecutableFile(Case.Path), Case.bNearLinux) << Case.Path;
        SetForceWindowsRulesOverride(true);
        EXPECT_EQ(HostIsExecutableFile(Case.Path), Case.bHostWindows) << Case.Path;
        EXPECT_EQ(IsExecutableFile(Case.Path), Case.bNearWindows) << Case.Path;
    }
}

TEST_F(discovery, PathElementsAreTriedInOrderWithTheWorkingFolderForEmptyOnes)
{
    // "/a::/b": /a/curl, then curl in the working folder, then /b/curl.
    Set("PATH", Dir / "a" + "::" + Dir / "b" + ":");
    const std::string InA = Tool("a/curl");
    Tool("cwd/curl");
    const std::string InB = Tool("b/curl");
    EXPECT_EQ(FindHostExecutable("", {"curl"}), InA);
    fs::remove(InA);
    EXPECT_EQ(FindHostExecutable("", {"curl"}), "curl");
    EXPECT_EQ(FindExecutable("", {"curl"}), "curl");
    fs::remove(Dir / "cwd/curl");
    EXPECT_EQ(FindHostExecutable("", {"curl"}), InB);
    // Folders first, then names: a 7za in an earlier folder beats a 7z in a later one.
    const std::string Za = Tool("a/7za");
    Tool("b/7z");
    EXPECT_EQ(FindHostExecutable("", {"7z", "7za", "7zr"}), Za);
    // A configured path that fails is passed over; one that passes is taken as given.
    const std::string NotRunnable = Tool("conf/curl", 0644);
    EXPECT_EQ(FindHostExecutable(NotRunnable, {"curl"}), InB);
    EXPECT_EQ(FindHostExecutable(Dir / "a/7za", {"curl"}), Za);
    Set("PATH", "");
    EXPECT_EQ(FindHostExecutable("", {"curl"}), "");
    Set("PATH", std::nullopt);
    EXPECT_EQ(FindHostExecutable("", {"curl"}), "");
}

TEST_F(discovery, WindowsRulesTryTheExeNameAndTheToolFolders)
{
    SetForceWindowsRulesOverride(true);
    Set("PATH", Dir / "one" + ":" + Dir / "two");
    const std::string Exe = Tool("one/tool.exe");
    Tool("two/tool");
    EXPECT_EQ(FindHostExecutable("", {"tool"}), Exe); // tool, then tool.exe, in each folder
    Tool("one/x.exe.exe");
    EXPECT_EQ(FindHostExecutable("", {"x.exe"}), ""); // no second extension
    EXPECT_EQ(FindExecutable("", {"tool"}), Exe);

    // PATH present, even empty, leads on to drive C's tool folders; absent it does not.
    Set("WINEPREFIX", Dir / "prefix");
    const std::string System32 = Tool("prefix/drive_c/Windows/System32/curl.exe");
    const std::string Git = Tool("prefix/drive_c/Program Files/Git/usr/bin/curl.exe");
    Set("PATH", std::nullopt);
    EXPECT_EQ(FindHostExecutable("", {"curl"}), "");
    Set("PATH", "");
    EXPECT_EQ(FindHostExecutable("", {"curl"}), Git);
    fs::remove(Git);
    EXPECT_EQ(FindHostExecutable("", {"curl"}), System32);
    EXPECT_EQ(WineDriveCRoot(), fs::path(Dir / "prefix/drive_c"));
    Set("WINEPREFIX", std::nullopt);
    Set("HOME", "/home/u");
    EXPECT_EQ(WineDriveCRoot(), fs::path("/home/u/.wine/drive_c"));
    Set("HOME", std::nullopt);
    EXPECT_EQ(WineDriveCRoot(), fs::path(".wine/drive_c"));
}

TEST_F(discovery, EngineSearchRootsOfBothRuleSets)
{
    Set("HOME", "/home/u");
    const std::vector<fs::path> Linux = {"/home/u/.spring/engine", "/home/u/.config/spring/engine",
                                         "/home/u/.local/share/spring/engine", "/home/u/.local/share/Recoil/engine"};
    EXPECT_EQ(DefaultEngineSearchRoots(), Linux);

    SetForceWindowsRulesOverride(true);
    Set("USERPROFILE", "/h");
    const std::vector<fs::path> Fallbacks = {
        "/h/AppData/Local/Spring/engine",           "/h/AppData/Local/Recoil/engine",
        "/h/AppData/Roaming/Spring/engine",         "/h/AppData/Roaming/Recoil/engine",
        "/h/Documents/My Games/Spring/engine",      "/h/Documents/My Games/Recoil/engine",
        "/h/My Documents/My Games/Spring/engine",   "/h/My Documents/My Games/Recoil/engine",
        "/h/Program Files/Spring/engine",           "/h/Program Files/Recoil/engine",
        "/h/Program Files/Spring/engine",           "/h/Program Files/Recoil/engine",
    };
    EXPECT_EQ(DefaultEngineSearchRoots(), Fallbacks);
    // Present counts, even empty.
    Set("LOCALAPPDATA", "");
    Set("PROGRAMFILES", "/pf");
    Set("PROGRAMFILES(X86)", "/pf86");
    const std::vector<fs::path> Roots = DefaultEngineSearchRoots();
    ASSERT_EQ(Roots.size(), 12u);
    EXPECT_EQ(Roots[0], fs::path("Spring/engine"));
    EXPECT_EQ(Roots[8], fs::path("/pf/Spring/engine"));
    EXPECT_EQ(Roots[11], fs::path("/pf86/Recoil/engine"));
}

TEST_F(discovery, PrDownloaderNearTheEngineThenBelowTheRootsThenOnPath)
{
    Set("HOME", Dir / "home");
    Set("PATH", Dir / "path");
    Settings S;
    const std::vector<std::string> Names = {"pr-downloader", "pr-downloader-static"};
    S.EngineExecutable = Dir / "opt/eng/spring";
    const std::string OnPath = Tool("path/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), OnPath);
    // A root itself is not searched; any folder below it is, at any depth.
    Tool("home/.spring/engine/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), OnPath);
    const std::string Deep = Tool("home/.local/share/Recoil/engine/a/b/c/pr-downloader-static");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), Deep);
    // The engine's folder, its bin and its parent come first: the parent, then bin, then E.
    const std::string Parent = Tool("opt/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), Parent);
    const std::string Bin = Tool("opt/eng/bin/pr-downloader-static");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), Bin);
    const std::string Beside = Tool("opt/eng/pr-downloader-static");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), Beside);
    // The configured one wins when it passes the test, and is passed over when it does not.
    S.PrDownloaderExecutable = Tool("conf/prd", 0644);
    EXPECT_EQ(FindExecutableNearEngine(S, Names), Beside);
    S.PrDownloaderExecutable = Tool("conf/prd2");
    EXPECT_EQ(FindExecutableNearEngine(S, Names), S.PrDownloaderExecutable);

    // A bare engine name leaves only the relative "bin" from the engine step.
    Settings Bare;
    Bare.EngineExecutable = "spring";
    Tool("cwd/bin/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(Bare, Names), "bin/pr-downloader");
    Tool("cwd/pr-downloader"); // "" and the parent "" are skipped, not the working folder
    EXPECT_EQ(FindExecutableNearEngine(Bare, Names), "bin/pr-downloader");

    // Under the Windows rules the ".exe" name counts, without any execute permission.
    SetForceWindowsRulesOverride(true);
    Set("USERPROFILE", Dir / "win");
    const std::string WinExe = Tool("win/AppData/Local/Spring/engine/105.1.1/pr-downloader.exe", 0644);
    EXPECT_EQ(FindExecutableNearEngine(Settings{}, Names), WinExe);
}

TEST_F(discovery, ADanglingLinkEndsOnlyItsRootsWalk)
{
    Set("HOME", Dir / "home");
    Set("PATH", "");
    // The first root holds one folder, which holds only a dangling link: the folder was
    // collected before the walk broke off, and the later roots are still walked.
    fs::create_directories(Dir / "home/.spring/engine/a");
    fs::create_symlink(Dir / "nowhere", Dir / "home/.spring/engine/a/broken");
    const std::string Later = Tool("home/.config/spring/engine/v/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(Settings{}, {"pr-downloader"}), Later);
    const std::string Collected = Tool("home/.spring/engine/a/pr-downloader");
    EXPECT_EQ(FindExecutableNearEngine(Settings{}, {"pr-downloader"}), Collected);
}

// Scenario for the test below, run as an unprivileged user.
TEST_F(discovery, DISABLED_UnreadableFolderScenario)
{
    const char* Root = std::getenv("LOBBY_DISCOVERY_ROOT");
    ASSERT_NE(Root, nullptr);
    Set("HOME", std::string(Root) + "/home");
    Set("PATH", "");
    EXPECT_EQ(FindExecutableNearEngine(Settings{}, {"pr-downloader"}),
              std::string(Root) + "/home/.config/spring/engine/v/pr-downloader");
}

TEST_F(discovery, AnUnreadableFolderEndsOnlyItsRootsWalk)
{
    Tool("home/.spring/engine/locked/pr-downloader");
    Tool("home/.config/spring/engine/v/pr-downloader");
    fs::create_directories(Dir / "tmp");
    for (const std::string& Folder : {Dir.Path(), Dir / "home", Dir / "home/.spring", Dir / "home/.spring/engine",
                                      Dir / "home/.config", Dir / "home/.config/spring", Dir / "home/.config/spring/engine",
                                      Dir / "home/.config/spring/engine/v"})
        chmod(Folder.c_str(), 0755);
    chmod((Dir / "tmp").c_str(), 01777);
    chmod((Dir / "home/.spring/engine/locked").c_str(), 0);
    char Self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", Self, sizeof Self - 1), 0);
    const CommandResult R = RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Self,
                                        "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=discovery.DISABLED_UnreadableFolderScenario"},
                                       {"LOBBY_DISCOVERY_ROOT=" + Dir.Path(), "TMPDIR=" + Dir / "tmp"});
    chmod((Dir / "home/.spring/engine/locked").c_str(), 0755);
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_NE(R.Output.find("[  PASSED  ] 1 test."), std::string::npos) << R.Output;
}
