// The structured log: levels, the bounded ring, snapshots, the log file, the entry fields the
// debug console shows, saved snapshots and the console commands.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/log.h"
#include "temp_dir.h"

namespace {

// Each test builds its own Log, so sequence numbers and frames start afresh and the tests can run
// in any order. Entries go in through the write calls and come back as snapshots, file text or
// command results, which are compared with exact values. The sequence number ties these together:
// a write returns it, the ring keeps it and filters select by it. Console commands answer into the
// same log they act on.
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
    // A write below the minimum level returns 0 and uses up no sequence number, so the next kept
    // entry gets 1.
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
    // With room for three, writing 1 to 5 pushes out 1 and 2; the snapshot then runs from oldest
    // to newest, 3, 4, 5.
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
    // The bound is exclusive and both conditions must hold. Of the retained entries, 3 is odd but
    // not after 3, and 4 is even, so just 5 is left.
    Newer.AfterSequence = 3;
    Newer.Category = "odd";
    const auto Odd = Journal.Snapshot(Newer);
    ASSERT_EQ(Odd.size(), 1u);
    EXPECT_EQ(Odd[0].Message, "entry 5");

    // Shrinking takes effect at once and drops the oldest entries, not the newest.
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
    // Opening a file does not copy entries already in the ring, so this one must stay out of it.
    Journal.Write(LogLevel::Info, "early", "before the file");
    std::string Error;
    ASSERT_TRUE(Journal.OpenFile(Dir / "tarvik.log", &Error)) << Error;
    EXPECT_EQ(Journal.FilePath(), Dir / "tarvik.log");
    Journal.Write(LogLevel::Warning, "net", "connection lost");
    // The message's own newline is dropped before the line ending is added; otherwise the count
    // below would be 3.
    Journal.Write(LogLevel::Error, "deck", "no output device\n");
    // The file is read while the log still has it open, so a line must have reached it by the time
    // the write returns.
    const std::string Text = tarvik_test::ReadFile(Dir / "tarvik.log");
    EXPECT_EQ(Text.find("before the file"), std::string::npos);
    EXPECT_NE(Text.find(" [Warning] net: connection lost\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find(" [Error] deck: no output device\n"), std::string::npos) << Text;
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 2);

    Journal.CloseFile();
    Journal.Write(LogLevel::Info, "late", "after close");
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "tarvik.log"), Text);

    // OpenFile fails when the parent folder is missing, whereas SaveSnapshot creates it.
    EXPECT_FALSE(Journal.OpenFile(Dir / "missing/dir/tarvik.log", &Error));
    EXPECT_NE(Error.find("cannot open log file"), std::string::npos);
}

TEST(log, EntriesCarryFrameTimeSourceAndThread)
{
    Log Journal;
    Journal.Write(LogLevel::Info, "a", "first");
    Journal.AdvanceFrame();
    Journal.AdvanceFrame();
    Journal.WriteAt(LogLevel::Debug, "b", "second", "src/x.cpp", "Run", 42);
    // Joining at once puts the third entry in place before the entries are read, while still
    // giving it another thread's ID.
    std::thread([&] {
        Journal.Info("a", "third");
    }).join();
    const auto All = Journal.Entries();
    ASSERT_EQ(All.size(), 3u);
    EXPECT_EQ(All[0].Frame, 0u);
    EXPECT_EQ(All[1].Frame, 2u);
    EXPECT_EQ(All[1].File, "src/x.cpp");
    EXPECT_EQ(All[1].Function, "Run");
    EXPECT_EQ(All[1].Line, 42);
    EXPECT_EQ(All[0].File, "");
    EXPECT_GE(All[0].TimestampSeconds, 0.0);
    EXPECT_LE(All[0].TimestampSeconds, All[1].TimestampSeconds);
    EXPECT_FALSE(All[0].ThreadID.empty());
    EXPECT_EQ(All[0].ThreadID, All[1].ThreadID);
    EXPECT_NE(All[0].ThreadID, All[2].ThreadID);
    EXPECT_EQ(Journal.Categories(), (std::vector<std::string>{"a", "b"}));

    // The newest retained entry; none after clearing.
    EXPECT_EQ(Journal.LatestSequence(), 3u);
    Journal.Clear();
    EXPECT_EQ(Journal.LatestSequence(), 0u);
    EXPECT_TRUE(Journal.Categories().empty());
    // The 0 after clearing describes an empty ring, not the counter, which goes on from 3 to 4.
    Journal.Debug("c", "fourth");
    EXPECT_EQ(Journal.LatestSequence(), 4u);

    // Restarted: empty, and times and frames count from the restart; sequences go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Journal.AdvanceFrame();
    // Taken before the restart, while Since is measured after the write, so the entry's time
    // cannot exceed Since. A clock that was not restarted would already include the 30 ms sleep
    // and normally fail the check.
    const auto Before = std::chrono::steady_clock::now();
    Journal.Restart();
    EXPECT_EQ(Journal.Size(), 0u);
    EXPECT_EQ(Journal.FrameNumber(), 0u);
    Journal.Info("d", "fifth");
    const double Since = std::chrono::duration<double>(std::chrono::steady_clock::now() - Before).count();
    const auto Fresh = Journal.Entries();
    ASSERT_EQ(Fresh.size(), 1u);
    EXPECT_EQ(Fresh[0].Sequence, 5u);
    EXPECT_EQ(Fresh[0].Frame, 0u);
    EXPECT_GE(Fresh[0].TimestampSeconds, 0.0);
    EXPECT_LE(Fresh[0].TimestampSeconds, Since + 1e-6);
}

TEST(log, FormatEntryAndSaveSnapshot)
{
    LogEntry Entry;
    Entry.Frame = 12;
    Entry.TimestampSeconds = 3.25;
    Entry.Level = LogLevel::Warning;
    Entry.Category = "net";
    Entry.Message = "slow";
    // Seconds are padded to nine characters with three decimals. The third flag shows the level
    // and the fourth the category.
    EXPECT_EQ(Log::FormatEntry(Entry, true, true, true, true), "[    3.250] [F12] [Warning] [net] slow");
    EXPECT_EQ(Log::FormatEntry(Entry, false, false, true, false), "[Warning] slow");
    EXPECT_EQ(Log::FormatEntry(Entry, false, false, false, false), "slow");

    tarvik_test::TempDir Dir;
    Log Journal;
    Journal.Write(LogLevel::Info, "one", "a");
    Journal.Write(LogLevel::Error, "two", "b");
    std::string Error;
    ASSERT_TRUE(Journal.SaveSnapshot(Dir / "new/folder/snap.log", &Error)) << Error;
    const std::string Text = tarvik_test::ReadFile(Dir / "new/folder/snap.log");
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 2);
    EXPECT_NE(Text.find("[Info] [one] a\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("[Error] [two] b\n"), std::string::npos) << Text;

    // A folder already standing at the target path makes the save fail.
    std::filesystem::create_directories(Dir / "taken");
    EXPECT_FALSE(Journal.SaveSnapshot(Dir / "taken", &Error));
    // Searching backwards from position 0 matches at the start only, so the reason after the colon
    // may vary.
    EXPECT_EQ(Error.rfind("Could not save " + (Dir / "taken") + ": ", 0), 0u) << Error;
}

TEST(log, ConsoleCommands)
{
    Log Journal;
    const auto Names = [&] {
        std::vector<std::string> Out;
        for (const auto& [Name, Description] : Journal.Commands())
            Out.push_back(Name);
        return Out;
    };
    EXPECT_EQ(Names(), (std::vector<std::string>{"help", "clear"}));
    std::vector<std::string> Arguments;
    // The handler must allow a null Output, since commands can be run without one.
    Journal.RegisterCommand("say", "repeat the words", [&](const std::string& Args, std::string* Output) {
        Arguments.push_back(Args);
        if (Output)
            *Output += Args;
        return true;
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"help", "clear", "say"}));

    std::string Output;
    // Blanks around the name and at the end are stripped, but the two spaces between the words
    // reach the handler.
    EXPECT_TRUE(Journal.ExecuteCommand("  say   hello  world \n", &Output));
    EXPECT_EQ(Arguments, (std::vector<std::string>{"hello  world"}));
    EXPECT_EQ(Output, "hello  world");

    // With no output string, the help text can still be read from the log, one "Console" entry per
    // command in registration order.
    EXPECT_TRUE(Journal.ExecuteCommand("help", nullptr));
    std::vector<std::string> Help;
    for (const LogEntry& Entry : Journal.Entries())
        if (Entry.Category == "Console")
            Help.push_back(Entry.Message);
    EXPECT_EQ(Help, (std::vector<std::string>{"help - list the console commands", "clear - empty the log",
                                              "say - repeat the words"}));

    EXPECT_FALSE(Journal.ExecuteCommand("Say hi", nullptr)) << "names are matched exactly";
    EXPECT_EQ(Journal.Entries().back().Message, "Unknown command: Say (try help)");
    EXPECT_EQ(Journal.Entries().back().Level, LogLevel::Warning);
    // A line of blanks names no command and counts as a failure.
    EXPECT_FALSE(Journal.ExecuteCommand("   ", nullptr));

    // The log is empty afterwards, so running the command leaves no entry of its own.
    EXPECT_TRUE(Journal.ExecuteCommand("clear", nullptr));
    EXPECT_TRUE(Journal.Entries().empty());
}

} // namespace
