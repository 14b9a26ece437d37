// The engine data folder under both rule sets (HOME unset falls back to the passwd home), the
// executable test, the shown engine path, display paths, joining and the ".0" rule.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "spring/contentsyncmanager.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

namespace {

// Tables of inputs and expected results drive the path and text helpers, with the rule set forced
// row by row so that Windows behaviour is checked on any host. Environment variables are replaced
// for one row at a time, and files are made in a temporary folder with exact modes. The forced
// rule set would carry over into later cases, so TearDown clears it.
class content_paths : public ::testing::Test
{
protected:
    void TearDown() override { springlobby::SetForceWindowsRulesOverride(std::nullopt); }
};

// Works out the expected home from the real user's passwd entry, so the rows hold for whichever
// account runs them; without an entry it gives "/".
std::string PathsTestPasswdHome()
{
    const passwd* Entry = getpwuid(getuid());
    return Entry && Entry->pw_dir ? Entry->pw_dir : "/";
}

// The mode is set by chmod after the write because the umask would take bits away from a mode
// given at creation.
void PathsTestWrite(const std::string& Path, mode_t Mode)
{
    tarvik_test::WriteFile(Path, "x");
    chmod(Path.c_str(), Mode);
}

} // namespace

TEST_F(content_paths, DefaultSpringDataDirFollowsEachRuleRow)
{
    struct Row
    {
        bool bWindows;
        // nullopt means the variable is unset, which is a different input from one set to an empty
        // string; the rows use both.
        std::optional<std::string> LocalAppData, UserProfile, WinePrefix, Home, UserName, User;
        std::string Expected;
    };
    const std::string Temp = fs::temp_directory_path().string();
    // The Windows rows step down the order of preference: LOCALAPPDATA, USERPROFILE, WINEPREFIX,
    // then ".wine" below HOME, and the temporary folder when nothing is set. An empty value counts
    // as unset: LOCALAPPDATA "" leads to "/p", and USERNAME "" makes USER's "v" the folder name.
    const std::vector<Row> Rows = {
        {false, {}, {}, {}, "/h", {}, {}, "/h/.spring"},
        {false, {}, {}, {}, std::nullopt, {}, {}, PathsTestPasswdHome() + "/.spring"},
        {false, {}, {}, {}, "", {}, {}, PathsTestPasswdHome() + "/.spring"},
        {true, "/l", "/p", "/w", "/h", "u", "v", "/l/Spring"},
        {true, "", "/p", "/w", "/h", "u", "v", "/p/Documents/My Games/Spring"},
        {true, {}, {}, "/w", "/h", "u", "v", "/w/drive_c/users/u/AppData/Local/Spring"},
        {true, {}, {}, "/w", "/h", "", "v", "/w/drive_c/users/v/AppData/Local/Spring"},
        {true, {}, {}, {}, "/h", {}, {}, "/h/.wine/drive_c/users/kessor/AppData/Local/Spring"},
        {true, {}, {}, {}, {}, {}, {}, (fs::path(Temp) / "Spring").string()},
    };
    for (const Row& R : Rows) {
        springlobby::SetForceWindowsRulesOverride(R.bWindows);
        // Each row sets or unsets all six, so the machine's own values cannot decide a result.
        ScopedEnv A("LOCALAPPDATA", R.LocalAppData), B("USERPROFILE", R.UserProfile), C("WINEPREFIX", R.WinePrefix),
            D("HOME", R.Home), E("USERNAME", R.UserName), F("USER", R.User);
        EXPECT_EQ(springlobby::DefaultSpringDataDir().string(), R.Expected) << R.Expected;
    }
}

TEST_F(content_paths, IsExecutablePathByRules)
{
    TempDir Dir;
    PathsTestWrite(Dir / "run", 0755);
    PathsTestWrite(Dir / "plain", 0644);
    PathsTestWrite(Dir / "Game.EXE", 0644);
    // A folder normally carries execute bits and this one has the right ending too, so under
    // either rule set it fails for not being a file.
    fs::create_directory(Dir / "folder.exe");
    struct Row
    {
        bool bWindows;
        std::string Name;
        bool bExpected;
    };
    // The mode decides for "run" under Linux rules, the ending for "Game.EXE" under Windows rules,
    // where 0644 is enough and case does not matter.
    const std::vector<Row> Rows = {
        {false, "run", true},      {false, "plain", false},     {false, "missing", false}, {false, "folder.exe", false},
        {true, "Game.EXE", true},  {true, "run", false},        {true, "folder.exe", false}, {true, "missing.exe", false},
    };
    for (const Row& R : Rows) {
        springlobby::SetForceWindowsRulesOverride(R.bWindows);
        EXPECT_EQ(springlobby::IsExecutablePath(Dir / R.Name), R.bExpected) << R.Name << " windows=" << R.bWindows;
    }
    EXPECT_FALSE(springlobby::IsExecutablePath(""));
}

TEST_F(content_paths, DisplayedEnginePathPrefersConfiguredThenFirstExecutable)
{
    TempDir Dir;
    PathsTestWrite(Dir / "a", 0644);
    PathsTestWrite(Dir / "b", 0755);
    springlobby::LocalContentDatabase Db;
    Db.Engines = {{"1", Dir / "a", springlobby::EnginePlatform::Linux}, {"2", Dir / "b", springlobby::EnginePlatform::Linux}};
    springlobby::Settings S;
    // Results come back with links resolved, and the temporary folder itself may lie behind one.
    const std::string Canonical = fs::weakly_canonical(Dir.Path()).string();
    // "a" is listed first but has mode 0644, so the choice moves on to "b".
    EXPECT_EQ(springlobby::ResolveDisplayedEnginePath(S, Db), Canonical + "/b");
    // A configured path wins even though "a" is not executable, and "x" need not exist for
    // "x/../a" to collapse to "a".
    S.EngineExecutable = Dir / "x/../a";
    EXPECT_EQ(springlobby::ResolveDisplayedEnginePath(S, Db), Canonical + "/a");
    S.EngineExecutable.clear();
    // Without "b" the database holds no executable engine, which leaves the placeholder text.
    Db.Engines.pop_back();
    EXPECT_EQ(springlobby::ResolveDisplayedEnginePath(S, Db), "(auto)");
}

TEST_F(content_paths, FullDisplayPathJoinAndDotZero)
{
    EXPECT_EQ(springlobby::FullDisplayPath(""), "");
    EXPECT_EQ(springlobby::FullDisplayPath("rel/../x"), (fs::current_path() / "x").string());
    EXPECT_EQ(springlobby::FullDisplayPath("/no/such/./y"), "/no/such/y");

    EXPECT_EQ(springlobby::JoinStrings({}, ", "), "");
    EXPECT_EQ(springlobby::JoinStrings({"a"}, ", "), "a");
    EXPECT_EQ(springlobby::JoinStrings({"a", "", "c"}, ", "), "a, , c");

    // One final ".0" is removed and no more: "1.0.0" gives "1.0", not "1". "2.00" ends in "00" and
    // "0" has no dot, so both stay.
    const std::vector<std::pair<std::string, std::string>> Versions = {
        {"105.0", "105"}, {"1.0.0", "1.0"}, {"0", "0"}, {".0", ""}, {"2.00", "2.00"}, {"2.0a", "2.0a"}, {"", ""}};
    for (const auto& [In, Out] : Versions)
        EXPECT_EQ(springlobby::StripTrailingDotZeroVersion(In), Out) << In;

    EXPECT_EQ(springlobby::EnginePlatformText(springlobby::EnginePlatform::Linux), "linux");
    // A number without an enumerator must still yield a text.
    EXPECT_EQ(springlobby::EnginePlatformText(static_cast<springlobby::EnginePlatform>(9)), "unknown");
    EXPECT_EQ(springlobby::SyncStatusText(springlobby::BattleSyncStatus::MissingMap), "missing map");
}
