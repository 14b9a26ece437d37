// The filter grammar against glibc's fnmatch, and the browser's text functions.
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <gtest/gtest.h>

#include "browser_env.h"

using namespace file_browser_test;
using namespace glfsb;

namespace {

// Checks the pattern matcher, the formatters and the path helpers by direct calls, without a
// browser. Where the system has its own answer the tests compare with it: fnmatch for patterns and
// the stat command for permissions; the other cases use fixed texts. RunCommand serves the stat
// comparison: it collects a shell command's standard output, strips trailing line ends so that
// lengths can be compared, and returns an empty string if the pipe cannot be opened. Files are
// made in temporary directories, and changes to HOME or the working directory are undone within
// the test.
std::string RunCommand(const std::string& Command)
{
    std::string Out;
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (!Pipe)
        return Out;
    char Buffer[256];
    while (std::fgets(Buffer, sizeof(Buffer), Pipe))
        Out += Buffer;
    ::pclose(Pipe);
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
        Out.pop_back();
    return Out;
}

} // namespace

TEST(pattern, EachAlternativeAgreesWithFnmatch)
{
    // No "[" and no "\": there the two grammars differ on purpose.
    const char* Patterns[] = {"*",     "*.cpp", "*.H",    "?.h",   "a*b*c", "*a*",   "a?c", "**",
                              "*.tar.gz", "abc", "?*",    "*?",    "A*",    ".*",    "x*.h*", "*x"};
    // Each name meets each pattern, the empty name included. For "é.cpp" it makes no difference
    // whether é counts as one character or two bytes: "?*" and "*?" match either way.
    const char* Names[] = {"",       "a",     "abc",     "ABC",     "x.h",   "X.H",     "main.cpp", "MAIN.CPP",
                           "x.hpp",  ".hidden", "a.tar.gz", "aXbYc",  "ac",    "abbc",    "x",        "xx",
                           "é.cpp", "a b.h", "ab"};
    for (const char* Pattern : Patterns)
        for (const char* Name : Names) {
            SCOPED_TRACE(std::string(Pattern) + " vs '" + Name + "'");
            // A dot at the start is an ordinary character here, as with fnmatch without FNM_PERIOD.
            const bool bExpected = ::fnmatch(Pattern, Name, FNM_CASEFOLD) == 0;
            // The argument order is the reverse of fnmatch's: name first, then pattern.
            EXPECT_EQ(PatternMatches(Name, Pattern), bExpected);
        }
}

TEST(pattern, AlternativesTrimmingAndTrailingSeparator)
{
    EXPECT_TRUE(PatternMatches("MAIN.CPP", "*.cpp;*.h"));
    EXPECT_TRUE(PatternMatches("x.h", "*.cpp;*.h"));
    // An alternative has to cover the whole name; "*.h" does not accept "x.hpp" on its first
    // letters.
    EXPECT_FALSE(PatternMatches("x.hpp", "*.cpp;*.h"));
    // The blank after ";" is trimmed; kept, it would demand a name that starts with a space.
    EXPECT_TRUE(PatternMatches("photo.JPG", "*.png; *.jpg"));
    EXPECT_FALSE(PatternMatches("notes.txt", "*.png; *.jpg"));
    // A trailing ";" adds an empty alternative, which matches every name.
    EXPECT_TRUE(PatternMatches("notes.txt", "*.png;"));
    EXPECT_TRUE(PatternMatches("anything", ""));
    // Trimming leaves an empty pattern, which matches like the one above.
    EXPECT_TRUE(PatternMatches("anything", "  "));
    EXPECT_TRUE(PatternMatches("", "*"));
    EXPECT_TRUE(PatternMatches("", "***"));
    // "?" needs exactly one character, whereas "*" is content with none.
    EXPECT_FALSE(PatternMatches("", "?"));
    EXPECT_FALSE(PatternMatches("", "a*"));
}

TEST(pattern, FormatFileSize)
{
    // Bytes have no decimals, values below 10 in their unit have two, and larger ones have one. TB
    // is the last unit: 2 << 50 bytes is 2^51, and divided by 2^40 that is 2048 TB.
    const std::pair<std::uintmax_t, const char*> Rows[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {10240, "10.0 KB"},
        {static_cast<std::uintmax_t>(10.5 * 1024 * 1024), "10.5 MB"},
        {std::uintmax_t(1) << 30, "1.00 GB"},
        {std::uintmax_t(2) << 50, "2048.0 TB"},
    };
    for (const auto& [Bytes, Text] : Rows)
        EXPECT_EQ(FormatFileSize(Bytes), Text) << Bytes;
}

TEST(pattern, FormatPermissionsAgreesWithStat)
{
    tarvik_test::TempDir Dir("file-browser-perms");
    const std::string File = Dir / "f";
    Touch(File);
    // Mode 0000 works too, because stat needs access to the directory, not read permission on the
    // file.
    for (unsigned Mode : {0000u, 0750u, 0644u, 0777u, 0421u, 0111u, 0640u, 0007u}) {
        SCOPED_TRACE(Mode);
        ASSERT_EQ(::chmod(File.c_str(), Mode), 0);
        const std::string Stat = RunCommand("stat -c %A '" + File + "'");
        // RunCommand may return an empty string, on which substr(1) would throw. Ten characters
        // are the file type plus nine permission flags; the comparison drops the type.
        ASSERT_EQ(Stat.size(), 10u);
        EXPECT_EQ(FormatPermissions(fs::status(File).permissions()), Stat.substr(1));
    }
    // Octal digit by digit: 7 is rwx, 5 is r-x, 0 is ---.
    EXPECT_EQ(FormatPermissions(fs::perms(0750)), "rwxr-x---");
}

TEST(pattern, TypeLabelsAndSecondaryTexts)
{
    tarvik_test::TempDir Dir("file-browser-types");
    fs::create_directories(Dir / "folder.d");
    Touch(Dir / "notes.txt");
    Touch(Dir / "README");
    fs::create_symlink(Dir / "notes.txt", Dir / "link.txt");
    fs::create_symlink(Dir / "missing", Dir / "broken");
    // The directory flag wins over the ".d" that looks like an extension.
    EXPECT_EQ(EntryTypeLabel(fs::directory_entry(Dir / "folder.d"), true), "Folder");
    EXPECT_EQ(EntryTypeLabel(fs::directory_entry(Dir / "notes.txt"), false), ".txt");
    EXPECT_EQ(EntryTypeLabel(fs::directory_entry(Dir / "README"), false), "File");
    // Being a link wins over the .txt extension, and the next case shows that the target need not
    // exist.
    EXPECT_EQ(EntryTypeLabel(fs::directory_entry(Dir / "link.txt"), false), "Link");
    EXPECT_EQ(EntryTypeLabel(fs::directory_entry(Dir / "broken"), false), "Link");

    const auto Time = fs::last_write_time(Dir / "notes.txt");
    const std::string T = FormatModifiedTime(Time);
    ASSERT_EQ(T.size(), 16u); // "%Y-%m-%d %H:%M"
    EXPECT_EQ(BuildEntrySecondaryText(true, 0, Time, true), "Dir | " + T);
    EXPECT_EQ(BuildEntrySecondaryText(false, 1536, Time, true), "1.50 KB | " + T);
    // Unreadable replaces the time, and for files the size as well: the 10 bytes below do not
    // appear.
    EXPECT_EQ(BuildEntrySecondaryText(true, 0, Time, false), "Dir | unreadable");
    EXPECT_EQ(BuildEntrySecondaryText(false, 10, Time, false), "File | unreadable");
    // The minimum file time means that no time is known, so the separator and the time are left
    // out.
    EXPECT_EQ(BuildEntrySecondaryText(true, 0, fs::file_time_type::min(), true), "Dir");
    EXPECT_EQ(BuildEntrySecondaryText(false, 512, fs::file_time_type::min(), true), "512 B");

    // Ticks are milliseconds of the system clock.
    const std::int64_t Ticks = FileTimeToTicks(Time);
    const std::int64_t Now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // One hour is 3,600,000 ms. The file clock may count from another epoch than the system clock,
    // so a value passed on without conversion could miss this range by years.
    EXPECT_LE(std::llabs(Now - Ticks), 3600 * 1000);

    // The last argument picks the opening words: false for a directory that could not be read,
    // true for a listing that broke off part way.
    EXPECT_EQ(FormatDirectoryAccessError("/x", std::make_error_code(std::errc::permission_denied), false),
              "Cannot read directory: /x (Permission denied)");
    EXPECT_EQ(FormatDirectoryAccessError("/x", std::make_error_code(std::errc::io_error), true),
              "Directory listing incomplete: /x (Input/output error)");
}

TEST(pattern, PathFunctions)
{
    tarvik_test::TempDir Dir("file-browser-paths");
    fs::create_directories(Dir / "a/b");
    Touch(Dir / "a/file");
    const std::string A = fs::canonical(Dir / "a").string();
    EXPECT_EQ(TrimCopy("  x y \t\n"), "x y");
    // Blank input stays empty instead of turning into the current directory.
    EXPECT_EQ(CanonicalizePath("   "), "");
    EXPECT_EQ(CanonicalizePath(Dir / "a/./b/../b"), A + "/b");
    // "missing" does not exist, so its ".." is resolved in the text alone; the final x need not
    // exist either.
    EXPECT_EQ(CanonicalizePath(Dir / "a/missing/../x"), A + "/x");
    // A file resolves to the folder that holds it, and a missing path climbs to its nearest
    // existing parent: deeper, then missing, then a.
    EXPECT_EQ(ResolveDirectoryPath(Dir / "a/file"), A);
    EXPECT_EQ(ResolveDirectoryPath(Dir / "a/missing/deeper"), A);
    {
        tarvik_test::ScopedEnv Home("HOME", Dir / "a/b");
        EXPECT_EQ(HomeDirectoryPath(), A + "/b");
        // With no path given, the home directory is used, so this must run while HOME is
        // overridden.
        EXPECT_EQ(ResolveDirectoryPath(""), A + "/b");
    }
    {
        tarvik_test::ScopedEnv Home("HOME", "");
        // HOME set but empty falls back to the root.
        EXPECT_EQ(HomeDirectoryPath(), "/");
    }
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the temporary directory goes away.
    const fs::path Old = fs::current_path();
    fs::current_path(Dir / "a");
    EXPECT_EQ(ResolveDirectoryPath("b"), A + "/b");
    fs::current_path(Old);
}
