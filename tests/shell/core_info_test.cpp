// Core::Info from many threads: every line arrives whole on standard error and in the log.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/log.h"
#include "temp_dir.h"

namespace {

// Sends file descriptor 2 into a file while alive.
class StderrCapture
{
public:
    // Flushes first, so text still buffered goes to the old target. Saved keeps a duplicate of
    // that target for the destructor, and after dup2 descriptor 2 holds the file open by itself.
    explicit StderrCapture(const std::string& Path)
    {
        std::fflush(stderr);
        Saved = ::dup(STDERR_FILENO);
        const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(Fd, STDERR_FILENO);
        ::close(Fd);
    }
    ~StderrCapture()
    {
        // The flush must come before descriptor 2 is switched back, or buffered text would miss
        // the file.
        std::fflush(stderr);
        ::dup2(Saved, STDERR_FILENO);
        ::close(Saved);
    }

private:
    int Saved = -1;
};

TEST(core_info, LinesFromManyThreadsStayWhole)
{
    tarvik_test::TempDir Dir;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    // Longer than one stdio buffer chunk and than Core's small format buffer.
    const std::string Payload(700, 'x');
    const std::uint64_t Before = Log::Get().LatestSequence();
    {
        // The block ends only after all threads are joined, so the capture is complete and
        // standard error restored before the file is read.
        StderrCapture Capture(Dir / "stderr.txt");
        std::vector<std::thread> Threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is copied because the loop goes on changing it; Payload can be a
            // reference since it outlives the threads.
            Threads.emplace_back([t, &Payload] {
                for (int i = 0; i < kLines; ++i)
                    Core::Info("[Test] thread %d line %d %s", t, i, Payload.c_str());
            });
        }
        for (std::thread& Thread : Threads)
            Thread.join();
    }
    std::istringstream Lines(tarvik_test::ReadFile(Dir / "stderr.txt"));
    const std::regex Whole("\\[Test\\] thread ([0-9]+) line ([0-9]+) x{700}");
    std::vector<std::vector<bool>> Seen(kThreads, std::vector<bool>(kLines, false));
    std::string Line;
    int Count = 0;
    while (std::getline(Lines, Line)) {
        std::smatch Match;
        // regex_match needs the entire line to fit, so two mixed lines or a payload of 699
        // characters fail.
        ASSERT_TRUE(std::regex_match(Line, Match, Whole)) << "torn line: " << Line.substr(0, 80);
        Seen[std::stoi(Match[1])][std::stoi(Match[2])] = true;
        ++Count;
    }
    // 8 * 200 = 1600 lines. Together with the check that each pair was seen, this rules out both
    // lost and repeated lines.
    EXPECT_EQ(Count, kThreads * kLines);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(std::count(Seen[t].begin(), Seen[t].end(), true), kLines) << "thread " << t;

    LogFilter Ours;
    Ours.AfterSequence = Before;
    Ours.Category = "core";
    const auto Entries = Log::Get().Snapshot(Ours);
    EXPECT_EQ(Entries.size(), size_t(kThreads * kLines));
    EXPECT_EQ(Entries.back().Level, LogLevel::Info);
    EXPECT_EQ(Entries.back().Message.back(), 'x') << "the newline stays out of the entry";
}

TEST(core_info, RateIsClampedIntoRange)
{
    const struct
    {
        float In, Out;
    } Cases[] = {{60, 60}, {0, Core::kMinRate}, {-5, Core::kMinRate}, {1e9f, Core::kMaxRate},
                 {std::numeric_limits<float>::quiet_NaN(), Core::kDefaultRate}, {144, 144}};
    // NaN compares false with any bound, so it has its own expected result, the default rate,
    // while 0 and -5 go to the minimum.
    for (const auto& C : Cases) {
        Core Root;
        Root.Rate = C.In;
        Root.ClampRuntimeSettings();
        EXPECT_EQ(Root.Rate, C.Out) << "from " << C.In;
    }
}

} // namespace
