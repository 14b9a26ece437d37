// The mirror's text helpers, its source classification and its branch check.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "services/tool_runner.h"
#include "spring/s3oviewerwindow_sync.h"
#include "spring/s3oviewerwindow_sync_internal.h"
#include "temp_dir.h"

using namespace tarvik_spring;

// A home form counts only at the start and as a complete first segment: "~user", "$HOMEX" and a
// $HOME further inside stay as written. Blanks and one pair of quotes go first, and a trailing
// slash is kept.
TEST(text, ExpandUserPathTakesOnlyTheHomeForms)
{
    struct Case
    {
        // An empty optional unsets HOME, which is distinct from setting it to "". In both cases
        // the path must come back unexpanded.
        std::optional<std::string> Home;
        const char* Raw;
        const char* Expected;
    } Cases[] = {
        {"/home/u", "~/games/ta", "/home/u/games/ta"},
        {"/home/u", "~", "/home/u"},
        {"/home/u", "$HOME", "/home/u"},
        {"/home/u", "${HOME}", "/home/u"},
        {"/home/u", "$HOME/ta", "/home/u/ta"},
        {"/home/u", "${HOME}/ta/", "/home/u/ta/"},
        {"/home/u", "  '~/games/ta'  ", "/home/u/games/ta"},
        {"/home/u", "~user/ta", "~user/ta"},
        {"/home/u", "/srv/$HOME/ta", "/srv/$HOME/ta"},
        {"/home/u", "$HOMEX", "$HOMEX"},
        {std::nullopt, "~/games/ta", "~/games/ta"},
        {"", "$HOME", "$HOME"},
    };
    for (const Case& C : Cases) {
        // The guard is made anew for each row, so no HOME value carries over into the next one.
        tarvik_test::ScopedEnv Home("HOME", C.Home);
        EXPECT_EQ(ExpandUserPath(C.Raw), C.Expected) << C.Raw << " with HOME " << C.Home.value_or("(unset)");
    }
}

// Only one outer pair is removed, so 'it's' keeps its inner quote. A lone quote is both first and
// last character but not a pair, and stays.
TEST(text, StripMatchingQuotesDropsOnlyAPair)
{
    struct Case
    {
        const char* Text;
        const char* Expected;
    } Cases[] = {
        {"'/a b'", "/a b"}, {"\"/a b\"", "/a b"}, {"  \t'x'\n", "x"}, {"'x\"", "'x\""},
        {"'", "'"},         {"''", ""},           {"x'", "x'"},       {"'it's'", "it's"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(StripMatchingQuotes(C.Text), C.Expected) << C.Text;
}

TEST(text, ShellQuoteGivesBackTheSameArgument)
{
    // Each name holds something a shell would act on. The empty one must still arrive as an
    // argument of its own, visible as an empty line at the end.
    const std::vector<std::string> Names = {"plain", "it's", "'''", "a b  c", "$HOME", "`id`", "$(id)",
                                            "line\nfeed", "\\back", "\"double\"", "-n", "*", ""};
    // The inner shell prints each of its arguments on a line. The underscore fills $0, so that the
    // quoted names start at $1 and the first one is not lost.
    std::string Command = "sh -c 'printf \"%s\\n\" \"$@\"' _";
    std::string Expected;
    for (const std::string& Name : Names) {
        Command += " " + ShellQuote(Name);
        Expected += Name + "\n";
    }
    const std::atomic<bool> NoCancel{false};
    const CommandResult R = RunCommand({"/bin/sh", "-c", Command}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, Expected);
    // A quote inside the text closes the quoted part, is added with a backslash, and opens a new
    // part.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

TEST(text, SanitizePathTokenKeepsTheSafeBytes)
{
    struct Case
    {
        // A std::string can carry the row with a NUL byte; a plain C string would end at it, which
        // is why that row also gives its length.
        std::string Value;
        const char* Expected;
    } Cases[] = {
        {"", "repo"},
        {"owner_TA-1.2", "owner_TA-1.2"},
        {"git@host:o/r.git", "git_host_o_r.git"},
        {"a b/c\\d", "a_b_c_d"},
        {std::string("x\0y", 3), "x_y"},
        {"\xc3\xa9", "__"},
    };
    // Replacement works byte by byte, so the two bytes of one accented letter become two
    // underscores. An empty value becomes "repo", which keeps the token usable as a folder name.
    for (const Case& C : Cases)
        EXPECT_EQ(SanitizePathToken(C.Value), C.Expected) << C.Value;
}

TEST(text, OutputLinesAreTrimmedAndCompacted)
{
    std::string Long;
    // The letters repeat only every 26 places, so a cut that is off by a few characters gives a
    // different text.
    for (int I = 0; I < 200; ++I)
        Long += char('a' + I % 26);
    const std::string Compacted = CompactSyncOutputLine(TrimSyncOutputLine("\r\r" + Long + "\r\n\n"));
    // A long line keeps its last 93 characters behind three dots, 96 in all.
    EXPECT_EQ(Compacted, "..." + Long.substr(200 - 93));
    EXPECT_EQ(Compacted.size(), 96u);
    EXPECT_EQ(CompactSyncOutputLine(Long.substr(0, 96)), Long.substr(0, 96));
    // The limit itself is inclusive: 96 characters pass unchanged, while 97 lose their first 4 to
    // make room for the dots.
    EXPECT_EQ(CompactSyncOutputLine(Long.substr(0, 97)), "..." + Long.substr(4, 93));
    EXPECT_EQ(TrimSyncOutputLine("\rto 40%\r"), "to 40%");
    // Carriage returns and newlines are dropped at the ends only; one in the middle stays.
    EXPECT_EQ(TrimSyncOutputLine("a\rb\n"), "a\rb");
    EXPECT_EQ(TrimSyncOutputLine("\r\n"), "");
}

TEST(text, ProcessExitStatusTextNamesTheEnd)
{
    struct Case
    {
        // A raw status in the form wait returns, not an exit code: code 3 is stored as 3 << 8, and
        // a bare 9 means ended by signal 9. -1 stands outside that form and has its own text. A
        // stopped process neither exited nor was killed, so its number is printed as it is: 0x137f
        // is 4991.
        int Status;
        const char* Expected;
    } Cases[] = {
        {-1, "process failed to close"},
        {0, "exit=0"},
        {3 << 8, "exit=3"},
        {9, "signal=9"},
        {0x137f, "status=4991"}, // stopped by SIGSTOP
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ProcessExitStatusText(C.Status), C.Expected) << C.Status;
}

TEST(text, SourcesAreClassifiedByTheirAddressForm)
{
    struct Case
    {
        const char* Source;
        bool bRemote;
        const char* CloneUrl;
        const char* Branch;
        const char* CacheKey;
    } Cases[] = {
        {"/srv/ta", false, "", "", ""},
        {"relative/ta", false, "", "", ""},
        {"ftp://github.com/o/r", false, "", "", ""},
        {"https://github.com/techannihilation/TA/tree/master/", true, "https://github.com/techannihilation/TA.git",
         "master", "techannihilation_TA_master"},
        {"https://github.com/o/r", true, "https://github.com/o/r.git", "", "o_r"},
        {"https://github.com/o/r/", true, "https://github.com/o/r.git", "", "o_r"},
        {"https://github.com/o/r.git", true, "https://github.com/o/r.git", "", "o_r"},
        {"http://github.com/o/r.git/", true, "http://github.com/o/r.git", "", "o_r"},
        {"https://github.com/o/r/tree/dev", true, "https://github.com/o/r.git", "dev", "o_r_dev"},
        {"https://github.com/o/r/tree/dev/sub/dir", true, "https://github.com/o/r.git", "dev", "o_r_dev"},
        {"HTTPS://GitHub.COM/O/R.GIT/TREE/Dev/", true, "HTTPS://GitHub.COM/O/R.git", "Dev", "O_R_Dev"},
        {"Http://GITHUB.com/o/r", true, "Http://GITHUB.com/o/r.git", "", "o_r"},
        {"https://github.com/o/.git", true, "https://github.com/o/.git.git", "", "o_.git"},
        {"https://github.com/o/r/blob/x", true, "https://github.com/o/r/blob/x", "", "https___github.com_o_r_blob_x"},
        {"https://github.com/o/r/tree/", true, "https://github.com/o/r/tree/", "", "https___github.com_o_r_tree_"},
        {"https://github.com/o", true, "https://github.com/o", "", "https___github.com_o"},
        {"https://gitlab.com/o/r", true, "https://gitlab.com/o/r", "", "https___gitlab.com_o_r"},
        {"https://github.com/o/r/tree/dev\nx", true, "https://github.com/o/r/tree/dev\nx", "",
         "https___github.com_o_r_tree_dev_x"},
        {"git@github.com:o/r.git", true, "git@github.com:o/r.git", "", "git_github.com_o_r.git"},
        {"GIT@host:r", true, "GIT@host:r", "", "GIT_host_r"},
    };
    for (const Case& C : Cases) {
        const GitRemoteSource S = ClassifyTechASource(C.Source);
        EXPECT_EQ(S.bRemote, C.bRemote) << C.Source;
        // For a local source only the flag matters here, so the blank columns of those rows are
        // not compared.
        if (!C.bRemote)
            continue;
        EXPECT_EQ(S.CloneUrl, C.CloneUrl) << C.Source;
        EXPECT_EQ(S.Branch, C.Branch) << C.Source;
        EXPECT_EQ(S.CacheKey, C.CacheKey) << C.Source;
    }
}

TEST(text, TheDefaultsNameTheMasterTreeAndAFolderBelowHome)
{
    const GitRemoteSource S = ClassifyTechASource(TechAAssetSync::DefaultSourceRepoPath());
    EXPECT_EQ(S.CacheKey, "techannihilation_TA_master");
    EXPECT_EQ(S.Branch, "master");
    {
        // The inner block ends this guard before the next one unsets HOME, so the two do not
        // overlap.
        tarvik_test::ScopedEnv Home("HOME", std::string("/home/u"));
        EXPECT_EQ(TechAAssetSync::DefaultCachePath(), "/home/u/.local/share/tarvik/TechA");
    }
    tarvik_test::ScopedEnv NoHome("HOME", std::nullopt);
    const std::string Cache = TechAAssetSync::DefaultCachePath();
    // Without HOME the test checks just the last folder name, 6 characters with its slash, and
    // that the path is not built below a home folder.
    EXPECT_EQ(Cache.substr(Cache.size() - 6), "/TechA");
    EXPECT_EQ(Cache.find("/.local/share/tarvik"), std::string::npos);
}

TEST(text, BranchesBreakingGitsRulesAreRefused)
{
    // The names fail for different reasons: a leading hyphen, "..", blanks and control bytes,
    // characters with a meaning in git's revision syntax, a trailing slash, a ".lock" ending, or
    // no text at all.
    const char* Refused[] = {"-x", "--upload-pack=touch", "a..b", "a b", "a\tb", "a\x7f", "a~1", "a^", "a:b",
                             "a?", "a*", "a[b", "a\\b", "a@{1}", "dev/", "dev.lock", ""};
    for (const char* Branch : Refused)
        EXPECT_FALSE(IsValidTechABranch(Branch)) << Branch;
    // These are near misses of the refused names: a hyphen inside, a single dot, an "@" without a
    // brace after it, and a slash in the middle. Bytes above ASCII are accepted too.
    const char* Accepted[] = {"master", "dev", "feature/x", "v1.2", "a-b", "a@b", "a.b", "\xc3\xa9t\xc3\xa9"};
    for (const char* Branch : Accepted)
        EXPECT_TRUE(IsValidTechABranch(Branch)) << Branch;
}
