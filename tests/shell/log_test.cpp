// The structured log: levels, the bounded ring, snapshots and the log file.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "temp_dir.h"

namespace {

// Checks the log through its public calls: each test builds its own Log, writes to it and reads
// the result back through Snapshot, Size or the file on disk. Write returns a sequence number, or
// 0 for an entry below the minimum level, and these numbers show which entries outlived the ring,
// a filter or a Clear. The file is a second output that gets what is written between OpenFile and
// CloseFile.
TEST(log, LevelsHaveTheirNamesAndMinimumFilters)
{
    const struct
    {
        LogLevel Level;
        int Value;
        const char* Name;
    } Cases[] = {{LogLevel::Trace, 0, "Trace"}, {LogLevel::Debug, 1, "Debug"},     {LogLevel::Info, 2, "Info"},
                 {LogLevel::Warning, 3, "Warning"}, {LogLevel::Error, 4, "Error"}, {LogLevel::Critical, 5, "Critical"}};
    for (const auto& C : Cases) {
        EXPECT_EQ(int(C.Level), C.Value);
        EXPECT_STREQ(Log::LevelName(C.Level), C.Name);
    }

    Log Journal;
    Journal.SetMinLevel(LogLevel::Warning);
    // A dropped entry uses up no number: the Warning after it still gets 1.
    EXPECT_EQ(Journal.Write(LogLevel::Info, "ui", "dropped"), 0u);
    EXPECT_EQ(Journal.Write(LogLevel::Warning, "ui", "kept"), 1u);
    EXPECT_EQ(Journal.Write(LogLevel::Critical, "ui", "kept too"), 2u);
    ASSERT_EQ(Journal.Size(), 2u);

    LogFilter ErrorsOnly;
    ErrorsOnly.MinLevel = LogLevel::Error;
    const auto Errors = Journal.Snapshot(ErrorsOnly);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Message, "kept too");
}

TEST(log, RingKeepsTheNewestEntriesWithTheirSequence)
{
    // Five writes into room for three leave entries 3, 4 and 5, oldest first in the snapshot.
    Log Journal(3);
    for (int i = 1; i <= 5; ++i)
        Journal.Writef(LogLevel::Info, i % 2 ? "odd" : "even", "entry %d\n", i);
    const auto All = Journal.Snapshot();
    ASSERT_EQ(All.size(), 3u);
    EXPECT_EQ(All[0].Sequence, 3u);
    EXPECT_EQ(All[0].Message, "entry 3") << "one trailing newline is dropped";
    EXPECT_EQ(All[2].Sequence, 5u);
    EXPECT_EQ(Journal.LatestSequence(), 5u);

    LogFilter Newer;
    // The bound is exclusive and joins with the category: of 3, 4 and 5 it leaves 4 and 5, and
    // only 5 is odd.
    Newer.AfterSequence = 3;
    Newer.Category = "odd";
    const auto Odd = Journal.Snapshot(Newer);
    ASSERT_EQ(Odd.size(), 1u);
    EXPECT_EQ(Odd[0].Message, "entry 5");

    // Shrinking drops the oldest entries at once, without waiting for the next write.
    Journal.SetCapacity(1);
    ASSERT_EQ(Journal.Size(), 1u);
    EXPECT_EQ(Journal.Snapshot()[0].Sequence, 5u);
    Journal.Clear();
    EXPECT_EQ(Journal.Size(), 0u);
    EXPECT_EQ(Journal.Write(LogLevel::Info, "x", "after clear"), 6u) << "sequence numbers are never reused";
}

TEST(log, FileGetsOneLinePerEntry)
{
    tarvik_test::TempDir Dir;
    Log Journal;
    Journal.Write(LogLevel::Info, "early", "before the file");
    std::string Error;
    ASSERT_TRUE(Journal.OpenFile(Dir / "tarvik.log", &Error)) << Error;
    EXPECT_EQ(Journal.FilePath(), Dir / "tarvik.log");
    Journal.Write(LogLevel::Warning, "net", "connection lost");
    Journal.Write(LogLevel::Error, "deck", "no output device\n");
    // The log still has the file open here, so a line must be readable as soon as its Write
    // returns.
    const std::string Text = tarvik_test::ReadFile(Dir / "tarvik.log");
    EXPECT_EQ(Text.find("before the file"), std::string::npos);
    EXPECT_NE(Text.find(" [Warning] net: connection lost\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find(" [Error] deck: no output device\n"), std::string::npos) << Text;
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 2);

    Journal.CloseFile();
    Journal.Write(LogLevel::Info, "late", "after close");
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "tarvik.log"), Text);

    EXPECT_FALSE(Journal.OpenFile(Dir / "missing/dir/tarvik.log", &Error));
    EXPECT_NE(Error.find("cannot open log file"), std::string::npos);
}

} // namespace
