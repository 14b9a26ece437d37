// Pane entries: the eight sort orders, the parent link, mode labels, size texts and the
// name/extension split.
#include <algorithm>
#include <clocale>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"
#include "temp_dir.h"

namespace {

DIVazaduvudEntry File(const std::string& Name, std::optional<std::uintmax_t> Size, std::optional<std::int64_t> Time)
{
    DIVazaduvudEntry Entry;
    Entry.Name = Name;
    Entry.Path = "/p/" + Name;
    Entry.bHasSize = Size.has_value();
    // A size that is not flagged must not count.
    Entry.SizeBytes = Size.value_or(99);
    Entry.bHasModifiedTime = Time.has_value();
    Entry.ModifiedTicks = Time.value_or(999999);
    return Entry;
}

DIVazaduvudEntry Dir(const std::string& Name, std::optional<std::int64_t> Time)
{
    DIVazaduvudEntry Entry = File(Name, 4096, Time);
    Entry.bDirectory = true;
    return Entry;
}

DIVazaduvudEntry Parent()
{
    DIVazaduvudEntry Entry = Dir("..", std::nullopt);
    Entry.bParentLink = true;
    return Entry;
}

std::vector<std::string> Names(const std::vector<DIVazaduvudEntry>& Entries)
{
    std::vector<std::string> Result;
    for (const DIVazaduvudEntry& Entry : Entries)
        Result.push_back(Entry.Name);
    return Result;
}

// Two directories and seven files whose names, extensions, sizes and times give every mode
// a different order. y.TXT has no size, x.txt no time.
std::vector<DIVazaduvudEntry> Fixture()
{
    return {
        File("b", 10, 300),         File("A", 30, 100),      Dir("Zdir", 50),
        File("a", 10, 200),         File("x.txt", 5, std::nullopt), File("y.TXT", std::nullopt, 250),
        Dir("adir", 400),           File("z", 0, 250),       File(".profile", 7, 100),
    };
}

} // namespace

TEST(entries, EveryModeOrdersTheFixtureWhateverTheInputOrder)
{
    struct Case
    {
        int Mode;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> Cases = {
        {0, {"..", "adir", "Zdir", ".profile", "A", "a", "b", "x.txt", "y.TXT", "z"}},
        {1, {"..", "Zdir", "adir", "z", "y.TXT", "x.txt", "b", "a", "A", ".profile"}},
        // Empty extensions (hidden files included) first; equal keys fall back to name order.
        {2, {"..", "adir", "Zdir", ".profile", "A", "a", "b", "z", "x.txt", "y.TXT"}},
        // Only the extension key is reversed: ties and directories stay ascending by name.
        {3, {"..", "adir", "Zdir", "x.txt", "y.TXT", ".profile", "A", "a", "b", "z"}},
        // A file without size ties with size 0.
        {4, {"..", "adir", "Zdir", "y.TXT", "z", "x.txt", ".profile", "a", "b", "A"}},
        {5, {"..", "adir", "Zdir", "A", "a", "b", ".profile", "x.txt", "y.TXT", "z"}},
        // Directories are ordered by time too; without a time a file is the oldest.
        {6, {"..", "Zdir", "adir", "x.txt", ".profile", "A", "a", "y.TXT", "z", "b"}},
        {7, {"..", "adir", "Zdir", "b", "y.TXT", "z", "a", ".profile", "A", "x.txt"}},
        // Values outside the enumeration sort like the newest-first date mode.
        {8, {"..", "adir", "Zdir", "b", "y.TXT", "z", "a", ".profile", "A", "x.txt"}},
        {-1, {"..", "adir", "Zdir", "b", "y.TXT", "z", "a", ".profile", "A", "x.txt"}},
    };
    const std::vector<DIVazaduvudEntry> Base = Fixture();
    for (const Case& Test : Cases) {
        for (std::size_t Rotation = 0; Rotation < Base.size(); ++Rotation) {
            std::vector<DIVazaduvudEntry> Entries = {Parent()};
            for (std::size_t Index = 0; Index < Base.size(); ++Index)
                Entries.push_back(Base[(Index + Rotation) % Base.size()]);
            if (Rotation % 2)
                std::reverse(Entries.begin() + 1, Entries.end());
            DIVazaduvudSortEntries(Entries, static_cast<DIVazaduvudSortMode>(Test.Mode));
            EXPECT_EQ(Names(Entries), Test.Expected) << "mode " << Test.Mode << ", rotation " << Rotation;
        }
    }
}

TEST(entries, EntriesKeepTheirFieldsWhenSorted)
{
    std::vector<DIVazaduvudEntry> Entries = Fixture();
    DIVazaduvudSortEntries(Entries, DIVazaduvudSortSizeDesc);
    for (const DIVazaduvudEntry& Entry : Entries)
        EXPECT_EQ(Entry.Path, "/p/" + Entry.Name);
    EXPECT_EQ(Entries.size(), Fixture().size());
}

TEST(entries, OnlyALeadingParentLinkIsPinned)
{
    struct Case
    {
        const char* What;
        std::vector<DIVazaduvudEntry> Entries;
        DIVazaduvudSortMode Mode;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> Cases = {
        {"empty", {}, DIVazaduvudSortNameAsc, {}},
        {"parent alone", {Parent()}, DIVazaduvudSortNameDesc, {".."}},
        {"parent first, descending", {Parent(), Dir("a", 1), Dir("b", 2)}, DIVazaduvudSortNameDesc, {"..", "b", "a"}},
        {"parent first, newest first", {Parent(), Dir("a", 1)}, DIVazaduvudSortDateDesc, {"..", "a"}},
        // Not first: sorted as one more directory, ahead of the files.
        {"parent later", {File("b", 1, 1), Dir("Zdir", 1), Parent()}, DIVazaduvudSortNameDesc, {"Zdir", "..", "b"}},
        {"parent later, oldest first", {Dir("a", 5), Parent()}, DIVazaduvudSortDateAsc, {"..", "a"}},
    };
    for (const Case& Test : Cases) {
        std::vector<DIVazaduvudEntry> Entries = Test.Entries;
        DIVazaduvudSortEntries(Entries, Test.Mode);
        EXPECT_EQ(Names(Entries), Test.Expected) << Test.What;
    }
}

TEST(entries, NamesFoldOnlyAsciiLettersAndCompareAsUnsignedBytes)
{
    // "É" and "é" do not fold into one key; bytes of 128 and above sort after ASCII.
    std::vector<DIVazaduvudEntry> Entries = {File("\xC3\xA9", 1, 1), File("Z", 1, 1), File("\xC3\x89", 1, 1),
                                             File("e", 1, 1), File("E", 1, 1)};
    DIVazaduvudSortEntries(Entries, DIVazaduvudSortNameAsc);
    EXPECT_EQ(Names(Entries), (std::vector<std::string>{"E", "e", "Z", "\xC3\x89", "\xC3\xA9"}));

    const std::vector<std::pair<std::string, std::string>> Lowered = {
        {"ABC xyz", "abc xyz"},
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"@[`{", "@[`{"},
        {"", ""},
    };
    for (const auto& [Text, Expected] : Lowered)
        EXPECT_EQ(divazaduvudpane_internal::LowercaseCopy(Text), Expected) << Text;
}

TEST(entries, SortModeLabels)
{
    const std::vector<std::pair<int, std::string>> Cases = {
        {0, "Name Asc"},      {1, "Name Desc"}, {2, "Extension Asc"}, {3, "Extension Desc"},
        {4, "Size Asc"},      {5, "Size Desc"}, {6, "Date Asc"},      {7, "Date Desc"},
        {8, "Alphabetically"}, {-1, "Alphabetically"}, {INT_MAX, "Alphabetically"}, {INT_MIN, "Alphabetically"},
    };
    for (const auto& [Mode, Label] : Cases)
        EXPECT_EQ(DIVazaduvudSortModeLabel(static_cast<DIVazaduvudSortMode>(Mode)), Label) << Mode;
    EXPECT_STREQ(DIVazaduvudSortModeLabel(DIVazaduvudSortAlphabetical), "Name Asc");
}

TEST(entries, SizeTexts)
{
    constexpr std::uintmax_t KiB = 1024, MiB = KiB * KiB, TiB = MiB * MiB;
    const std::vector<std::pair<std::uintmax_t, std::string>> Cases = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1280, "1.2 KB"},             // 1.25 exactly: the tie goes to the even digit
        {1344, "1.3 KB"},             // 1.3125: not a tie, rounds up
        {1024 + 1024 * 3 / 4, "1.8 KB"}, // 1.75 exactly: even digit upward
        {MiB - 1, "1024.0 KB"},       // the unit is chosen before rounding
        {MiB, "1.0 MB"},
        {5 * MiB / 2, "2.5 MB"},
        {3 * MiB * KiB, "3.0 GB"},
        {TiB, "1.0 TB"},
        {1024 * TiB, "1024.0 TB"},    // TB is the largest unit
        {std::numeric_limits<std::uintmax_t>::max(), "16777216.0 TB"},
    };
    for (const auto& [Size, Text] : Cases)
        EXPECT_EQ(DIVazaduvudFormatFileSize(Size), Text) << Size;
}

TEST(entries, SizeTextUsesADotInAnyLocale)
{
    // A German locale (decimal comma) built into a private folder: the image has only C.
    tarvik_test::TempDir Locales("tarvik-locales");
    const std::string Build = "localedef -i de_DE -f UTF-8 " + (Locales / "de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(Build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
    tarvik_test::ScopedEnv LocPath("LOCPATH", Locales.Path());
    const std::string Previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string Text = DIVazaduvudFormatFileSize(1536);
    const std::string Big = DIVazaduvudFormatFileSize(1024 * 1024 * 1023);
    std::setlocale(LC_ALL, Previous.c_str());
    EXPECT_EQ(Text, "1.5 KB");
    EXPECT_EQ(Big, "1023.0 MB");
}

TEST(entries, NameAndExtensionSplits)
{
    struct Case
    {
        std::string Name;
        bool bDirectory;
        bool bParentLink;
        std::string Base;
        std::string Extension;
    };
    const std::vector<Case> Cases = {
        {".bashrc", false, false, ".bashrc", ""},
        {"file.", false, false, "file.", ""},
        {"archive.tar.gz", false, false, "archive.tar", "gz"},
        {"README", false, false, "README", ""},
        {"a.b", false, false, "a", "b"},
        {"..x", false, false, ".", "x"},
        {"", false, false, "", ""},
        {"docs", true, false, "docs/", ""},
        {"v1.2", true, false, "v1.2/", ""},
        {"anything.txt", true, true, "..", ""},
        {"..", false, true, "..", ""},
    };
    for (const Case& Test : Cases) {
        const auto [Base, Extension] =
            divazaduvudpane_internal::SplitNameAndExtension(Test.Name, Test.bDirectory, Test.bParentLink);
        EXPECT_EQ(Base, Test.Base) << Test.Name;
        EXPECT_EQ(Extension, Test.Extension) << Test.Name;
    }
}
