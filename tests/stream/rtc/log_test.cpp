// The streaming log: its line and header formats, the cleaning of messages, a logs folder that
// is missing or a file that cannot be opened, and many writers at once.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rtc_sandbox.h"
#include "stream/rtc_stream_log.h"

using RTC::StreamingLog;
using RTC::StreamingLogSanitize;
using rtc_test::LogRecord;
using rtc_test::SplitLines;

namespace {

// regex_match must cover the whole line, so a record whose message merely contains the header's
// text is not counted. The cast turns count_if's signed result into the unsigned type the tests
// compare with.
std::size_t CountHeaders(const std::vector<std::string>& Lines)
{
    return static_cast<std::size_t>(std::count_if(Lines.begin(), Lines.end(), [](const std::string& Line) {
        return std::regex_match(Line, rtc_test::HeaderLinePattern());
    }));
}

// Each header is preceded by an empty line, every other line is a record.
void ExpectWellFormed(const std::vector<std::string>& Lines)
{
    // The pairing is checked from both sides: a header needs a blank line before it and a blank
    // line needs a header after it. EXPECT lets the loop go on, so one run reports every bad line.
    for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
        const std::string& Line = Lines[Index];
        if (std::regex_match(Line, rtc_test::HeaderLinePattern())) {
            // The index test comes first and short-circuits, so a header on the first line fails
            // the check without reading before the start of the vector.
            EXPECT_TRUE(Index > 0 && Lines[Index - 1].empty()) << "header without a blank line at " << Index;
        } else if (Line.empty()) {
            EXPECT_TRUE(Index + 1 < Lines.size() && std::regex_match(Lines[Index + 1], rtc_test::HeaderLinePattern()))
                << "blank line not before a header at " << Index;
        } else {
            EXPECT_TRUE(std::regex_match(Line, rtc_test::LogLinePattern())) << Line;
        }
    }
}

} // namespace

// Runs of space, tab, carriage return and line feed, mixed or not, become one space. Nothing is
// trimmed, so a leading or trailing run leaves one space behind.
TEST(log, SanitizerFlattensToOneLineAndShrinksSpaceRuns)
{
    struct Case
    {
        const char* Name;
        std::string Input;
        std::string Output;
    };
    // The last row has 1048576 blanks on each side of the letter, so it also runs the cleaning
    // over more than two million bytes, which still shrink to three.
    const Case Cases[] = {
        {"tab and two line feeds", "one\ttwo\n\nthree", "one two three"},
        {"carriage return", "a\r\nb", "a b"},
        {"only whitespace", " \t\r\n  \t", " "},
        {"empty", "", ""},
        {"space runs", "a    b  c", "a b c"},
        {"single leading and trailing space", "  lead and trail  ", " lead and trail "},
        {"other control bytes stay", "v\vf\fb\x07", "v\vf\fb\x07"},
        {"UTF-8 and bytes that are not", "gr\xC3\xBC\xC3\x9F \xFF\xFE", "gr\xC3\xBC\xC3\x9F \xFF\xFE"},
        {"a million blanks", std::string(1 << 20, ' ') + "x" + std::string(1 << 20, '\t'), " x "},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(StreamingLogSanitize(C.Input), C.Output) << C.Name;
}

// The component is written as given, double space included, while the message is cleaned. The
// forged message holds a line feed followed by a complete record; after cleaning it stays inside
// its own line.
TEST(log, LinesCarryTimeComponentThreadAndTheCleanedMessage)
{
    rtc_test::Sandbox Box;
    // Whether the header was written is remembered for the whole process. Without the reset, an
    // earlier test in the same process could have used it up and this fresh file would start with
    // a record.
    RTC::StreamingLogResetHeaderForTesting();
    EXPECT_EQ(RTC::StreamingLogFilePath(), Box.Path("logs/streaming.log"));
    StreamingLog("session", "one\ttwo\n\nthree");
    StreamingLog("with spaces  in it", "  a   b ");
    StreamingLog("bridge.status", "");
    StreamingLog("signaling.client", "forged\n2024-01-01 00:00:00.000 [session] [tid 1] fake");

    const std::vector<std::string> Lines = SplitLines(Box.LogText());
    // A blank line, the header and four records. The records thus sit at indices 2 to 5, and the
    // one with the empty message is index 4.
    ASSERT_EQ(Lines.size(), 6u);
    EXPECT_EQ(Lines[0], "");
    EXPECT_TRUE(std::regex_match(Lines[1], rtc_test::HeaderLinePattern())) << Lines[1];
    ExpectWellFormed(Lines);
    // The line ends in "] " and the line feed for an empty message.
    EXPECT_EQ(Lines[4].substr(Lines[4].size() - 2), "] ");
    EXPECT_EQ(Box.Records(), (std::vector<LogRecord>{
                                 {"session", "one two three"},
                                 {"with spaces  in it", " a b "},
                                 {"bridge.status", ""},
                                 {"signaling.client", "forged 2024-01-01 00:00:00.000 [session] [tid 1] fake"},
                             }));
    // The thread id is the standard library's text for this thread.
    std::ostringstream Id;
    Id << std::this_thread::get_id();
    EXPECT_NE(Lines[2].find(" [tid " + Id.str() + "] "), std::string::npos) << Lines[2];
}

// Each probe is a process of its own that appends to the same sandbox file, so two probes must
// leave two headers even though the file already exists for the second.
TEST(log, TheHeaderComesOncePerProcessRun)
{
    rtc_test::Sandbox Box;
    // Two runs of a fresh process: a header each.
    EXPECT_EQ(Box.Probe({"log", "3"}), "");
    EXPECT_EQ(Box.Probe({"log", "2"}), "");
    std::vector<std::string> Lines = SplitLines(Box.LogText());
    // The first run writes a blank line, a header and 3 records, the second a blank line, a header
    // and 2: 5 + 4 = 9. The second header is therefore at index 6.
    ASSERT_EQ(Lines.size(), 9u);
    EXPECT_EQ(CountHeaders(Lines), 2u);
    EXPECT_TRUE(std::regex_match(Lines[6], rtc_test::HeaderLinePattern()));
    ExpectWellFormed(Lines);

    // This process: one header, whatever the number of lines after it.
    RTC::StreamingLogResetHeaderForTesting();
    for (int Index = 0; Index < 5; ++Index)
        StreamingLog("session", "line");
    Lines = SplitLines(Box.LogText());
    // This process adds a blank line, one header and its 5 records, 7 lines after the 9 of the
    // probes.
    ASSERT_EQ(Lines.size(), 9u + 7u);
    EXPECT_EQ(CountHeaders(Lines), 3u);
    ExpectWellFormed(Lines);
}

TEST(log, AMissingLogsFolderIsCreatedWithItsParents)
{
    rtc_test::Sandbox Box;
    // This overrides the logs folder set by the sandbox. It is declared after the box, so it is
    // undone first and the sandbox's own restore comes last.
    tarvik_test::ScopedEnv Deeper("TARVIK_LOGS_DIR", Box.Path("gone/deeper/logs"));
    // The paths are configured again so that the changed variable takes effect; the sandbox did
    // this once already with its own folder.
    AppPaths::ConfigureFromCLI(0, nullptr);
    // The removal follows the configuration, so the folders are gone at the moment of the log call
    // even if configuring had created them.
    std::filesystem::remove_all(Box.Path("gone"));
    StreamingLog("session", "after the folder went");
    EXPECT_TRUE(std::filesystem::is_directory(Box.Path("gone/deeper/logs")));
    EXPECT_EQ(Box.Messages("session"), std::vector<std::string>{"after the folder went"});
}

TEST(log, AFileThatCannotBeOpenedIsASilentNoOpAndTheHeaderWaits)
{
    rtc_test::Sandbox Box;
    const std::string File = Box.LogFile();
    // A folder under the log file's own name makes opening it for writing fail without relying on
    // file permissions.
    std::filesystem::create_directories(File);
    RTC::StreamingLogResetHeaderForTesting();
    // The call has no result to check. What counts is that it returns, leaves the folder as it was
    // and does not mark the header as written.
    StreamingLog("session", "lost");
    EXPECT_TRUE(std::filesystem::is_directory(File));
    EXPECT_TRUE(std::filesystem::is_empty(File));

    std::filesystem::remove(File);
    StreamingLog("session", "kept");
    const std::vector<std::string> Lines = SplitLines(Box.LogText());
    // A blank line, the header and "kept". Had the failed call used up the header, there would be
    // one line here.
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(CountHeaders(Lines), 1u);
    EXPECT_EQ(Box.Records(), (std::vector<LogRecord>{{"session", "kept"}}));
}

TEST(log, EightThreadsWritingAThousandLinesEachGiveWholeLines)
{
    rtc_test::Sandbox Box;
    RTC::StreamingLogResetHeaderForTesting();
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    std::vector<std::thread> Writers;
    // The lambda takes the writer's number by value, because the loop variable changes while the
    // threads are already running.
    for (int Thread = 0; Thread < kThreads; ++Thread)
        Writers.emplace_back([Thread] {
            for (int Line = 0; Line < kLines; ++Line)
                StreamingLog("bridge", "writer " + std::to_string(Thread) + " line " + std::to_string(Line));
        });
    for (std::thread& Writer : Writers)
        Writer.join();

    const std::vector<std::string> Lines = SplitLines(Box.LogText());
    // 8 writers of 1000 lines plus the blank line and the header make 8002. A torn, merged or lost
    // line changes this count or fails the parsing below.
    ASSERT_EQ(Lines.size(), static_cast<std::size_t>(kThreads * kLines + 2));
    EXPECT_EQ(CountHeaders(Lines), 1u);
    std::vector<int> Next(kThreads, 0); // each writer's lines arrive in its own order
    for (const LogRecord& Record : Box.Records()) {
        ASSERT_EQ(Record.Component, "bridge") << Record.Message;
        int Thread = -1, Line = -1;
        ASSERT_EQ(std::sscanf(Record.Message.c_str(), "writer %d line %d", &Thread, &Line), 2) << Record.Message;
        // The number was read back from the file, so it is range-checked before it indexes Next.
        ASSERT_TRUE(Thread >= 0 && Thread < kThreads);
        EXPECT_EQ(Line, Next[Thread]);
        Next[Thread] = Line + 1;
        // sscanf ignores whatever follows the second number. Rebuilding the message and comparing
        // it whole catches trailing text from another writer.
        EXPECT_EQ(Record.Message, "writer " + std::to_string(Thread) + " line " + std::to_string(Line));
    }
    // Each writer's counter must have reached 1000, which shows that no writer's last lines are
    // missing.
    EXPECT_EQ(Next, std::vector<int>(kThreads, kLines));
}
