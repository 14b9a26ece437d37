// The process table on fake /proc trees and on the real kernel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "monitor/systemstatssampler_internal.h"
#include "services/system_roots.h"

namespace {

using namespace system_stats;
using namespace std::string_literals;
using tarvik_test::FakeSystemTree;

// A stat line as the kernel writes it: pid (comm) state, then 49 more fields with utime and
// stime where the kernel puts them.
std::string StatLine(int Pid, const std::string& Command, char State, std::uint64_t UserTicks, std::uint64_t SystemTicks)
{
    // The text is one valid stat line up to field 25. The start time 1234 is the twentieth value
    // after the closing parenthesis, which makes it field 22, and the tests that expect StartTime
    // 1234 rely on that position.
    std::ostringstream Line;
    // Ten numbers stand between the state and utime, so utime lands in field 14 and stime in field
    // 15. Adding or dropping one here shifts the tick counts and the start time together.
    Line << Pid << " (" << Command << ") " << State << " 1 " << Pid << " " << Pid << " 0 -1 4194560 100 0 0 0 "
         << UserTicks << " " << SystemTicks << " 0 0 20 0 1 0 1234 12345678 300 18446744073709551615\n";
    return Line.str();
}

// Puts all the ticks in utime and none in stime, so the CpuTicks read back equal Ticks. The table
// test calls it twice for pid 10 with different ticks to make that process advance between two
// reads.
void AddProcess(const FakeSystemTree& Tree, int Pid, const std::string& Command, const std::string& CommandLine,
                std::uint64_t Ticks, std::uint32_t Uid = 0, std::uint64_t RssKb = 1000, char State = 'S')
{
    const std::string Directory = Tree.Proc(std::to_string(Pid));
    Tree.Write(Directory + "/stat", StatLine(Pid, Command, State, Ticks, 0));
    Tree.Write(Directory + "/cmdline", CommandLine);
    // The real and the effective uid are written alike, so a test does not depend on which one is
    // read. VmRSS is the source of RssKb: the stat line carries a resident size of 300 pages,
    // while the tests expect the 1000 kB given here.
    Tree.Write(Directory + "/status", "Name:\t" + Command + "\nUid:\t" + std::to_string(Uid) + "\t" +
                                          std::to_string(Uid) + "\t0\t0\nVmRSS:\t   " + std::to_string(RssKb) +
                                          " kB\n");
}

// The result points into the caller's vector, so it goes stale once that vector is assigned again.
// It is null when no row has the pid.
const SystemProcessStats* Find(const std::vector<SystemProcessStats>& Rows, int Pid)
{
    for (const SystemProcessStats& Row : Rows)
        if (Row.Pid == Pid)
            return &Row;
    return nullptr;
}

} // namespace

TEST(procs, DisplayNamesAndParsing)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* What;
        std::string Command;
        std::string CommandLine; // NUL-separated
        std::string Name;
    };
    // The s suffix keeps the NULs inside the literals; without it the string would end at the
    // first one. "weird) (name" shows that the name ends at the last closing parenthesis, not the
    // first. A "/bin/" argument has nothing after its last slash, so the name comes from the stat
    // file, as it does for an empty command line.
    const Case Cases[] = {
        {"name with ') '", "weird) (name", "", "weird) (name"},
        {"renderer", "app", "/opt/app/bin/app\0--no-sandbox\0--type=renderer\0"s, "app (renderer)"},
        {"no type", "app", "/opt/app/bin/app\0--no-sandbox\0"s, "app"},
        {"--type= alone", "app", "/opt/app/bin/app\0--type=\0"s, "app"},
        {"kernel thread", "kworker/0:1", "", "kworker/0:1"},
        {"first argument ends in a slash", "sh", "/bin/\0-c\0"s, "sh"},
        {"no NUL at all", "bash", "/usr/bin/bash", "bash"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // The reader takes only a pid, not the tree, so the tree object has to be alive while the
        // reader runs. A new one per case keeps files of one case out of the next.
        FakeSystemTree Tree;
        AddProcess(Tree, 321, C.Command, C.CommandLine, 5);
        ProcessRaw Raw;
        Raw.Pid = 321;
        ASSERT_TRUE(ReadProcessRaw(321, Raw));
        EXPECT_EQ(Raw.Name, C.Name);
        EXPECT_EQ(Raw.State, 'S');
        EXPECT_EQ(Raw.CpuTicks, 5u);
        EXPECT_EQ(Raw.RssKb, 1000u);
        EXPECT_EQ(Raw.StartTime, 1234u) << "field 22";
    }
}

TEST(procs, BrokenStatFiles)
{
    struct Case
    {
        const char* What;
        std::string Stat;
        // When this is false only the return value is checked, not what a refused read leaves in
        // Raw.
        bool bRead;
        std::uint64_t StartTime = 0;
    };
    // The read needs everything up to stime, that is the state and twelve numbers: "too few
    // fields" stops after ten, "minimal" has exactly twelve and its ticks are 4 + 6 = 10. A bad
    // utime or stime fails the whole read, but a missing or bad start time only leaves 0. In the
    // last case the 9 after the -7 must not be taken in its place.
    const Case Cases[] = {
        {"empty", "", false},
        {"no parentheses", "12 comm S 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", false},
        {"closing before opening", "12 )comm( S 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", false},
        {"too few fields", "12 (comm) S 1 2 3 4 5 6 7 8 9 10\n", false},
        {"utime beyond 64 bits", "12 (comm) S 1 2 3 4 5 6 7 8 9 10 99999999999999999999999 1\n", false},
        {"negative stime", "12 (comm) S 1 2 3 4 5 6 7 8 9 10 4 -1\n", false},
        {"nothing after the name", "12 (comm)", false},
        {"minimal", "12 (comm) R 1 2 3 4 5 6 7 8 9 10 4 6\n", true},
        {"up to the start time", "12 (comm) R 1 2 3 4 5 6 7 8 9 10 4 6 0 0 20 0 1 0 777\n", true, 777},
        {"start time not a number", "12 (comm) R 1 2 3 4 5 6 7 8 9 10 4 6 0 0 20 0 1 0 -7 9\n", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeSystemTree Tree;
        Tree.Write(Tree.Proc("12/stat"), C.Stat);
        ProcessRaw Raw;
        EXPECT_EQ(ReadProcessRaw(12, Raw), C.bRead);
        if (C.bRead) {
            EXPECT_EQ(Raw.State, 'R');
            EXPECT_EQ(Raw.CpuTicks, 10u);
            EXPECT_EQ(Raw.Uid, 0u); // no status file: defaults
            EXPECT_EQ(Raw.Name, "comm");
            EXPECT_EQ(Raw.StartTime, C.StartTime);
        }
    }
    // No directory for pid 99 exists at all, which is also what a reader meets when a process
    // exits between being listed and being read.
    FakeSystemTree Tree;
    ProcessRaw Raw;
    EXPECT_FALSE(ReadProcessRaw(99, Raw));
}

TEST(procs, CpuPercentFormulas)
{
    struct Case
    {
        // Delta is the process's own ticks, DeltaTotal the ticks of all CPUs together over the
        // same interval.
        std::uint64_t Delta, DeltaTotal;
        double Seconds;
        int Cpus;
        long Hz;
        double Percent;
    };
    // With a total the result is Delta / DeltaTotal * Cpus * 100, so 125 of 400 ticks on four CPUs
    // is 125%. Without one it is Delta / (Seconds * Hz) * 100, so 25 ticks in 0.5 s at 100 Hz is
    // 50%, and the CPU count plays no part. The limit is 999 and not 100 per CPU: 500% on four
    // CPUs passes unchanged.
    const Case Cases[] = {
        {100, 400, 0.5, 4, 100, 100.0},   // one CPU of four fully used
        {125, 400, 0.5, 4, 100, 125.0},
        {500, 400, 0.5, 4, 100, 500.0},
        {5000, 400, 0.5, 4, 100, 999.0},  // clamped
        {25, 0, 0.5, 4, 100, 50.0},       // no aggregate delta: by time
        {25, 0, 0.0, 4, 100, 0.0},        // neither
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(ProcessCpuPercent(C.Delta, C.DeltaTotal, C.Seconds, C.Cpus, C.Hz), C.Percent);
}

TEST(procs, TableOnAFakeTree)
{
    FakeSystemTree Tree;
    AddProcess(Tree, 10, "init", "/sbin/init\0"s, 1000, 0, 4000);
    AddProcess(Tree, 20, "worker", "/usr/bin/worker\0"s, 500, 1234, 1000, 'R');
    // Neither "self", which is not a number, nor pid 30 with its unreadable stat may produce a
    // row; the size check of 2 below covers both.
    Tree.Write(Tree.Proc("self/stat"), StatLine(1, "self", 'S', 1, 1));
    Tree.Write(Tree.Proc("meminfo"), "MemTotal: 8000 kB\n");
    Tree.Write(Tree.Proc("30/stat"), "garbage");
    SystemStatsSampler Sampler;
    // The arguments are the seconds since the last read, the ticks of all CPUs in that time and
    // the total memory in kB. With 8000 kB in all, the 4000 kB of pid 10 make 50%.
    auto Rows = SystemStatsSamplerTestAccess::ReadProcesses(Sampler, 0.5, 400, 8000);
    ASSERT_EQ(Rows.size(), 2u);
    for (const SystemProcessStats& Row : Rows)
        EXPECT_EQ(Row.CpuPercent, 0.0); // the first read knows no previous ticks
    EXPECT_DOUBLE_EQ(Find(Rows, 10)->MemPercent, 50.0);
    EXPECT_EQ(Find(Rows, 10)->User, "root");
    EXPECT_EQ(Find(Rows, 20)->User, "1234"); // no user database entry
    EXPECT_EQ(Find(Rows, 20)->State, 'R');
    EXPECT_EQ(Find(Rows, 20)->StartTime, 1234u);

    // 100 ticks more for init; a process born meanwhile shows 0.
    AddProcess(Tree, 10, "init", "/sbin/init\0"s, 1100, 0, 4000);
    // If its 50 ticks were counted from zero, this process would show 100% at 100 Hz, although
    // nobody knows when they were spent.
    AddProcess(Tree, 40, "new", "/bin/new\0"s, 50);
    // The same Sampler must be used again, since it holds the ticks of the first read. A total of
    // 0 selects the calculation by time, and a memory total of 0 must give 0% instead of a
    // division by zero.
    Rows = SystemStatsSamplerTestAccess::ReadProcesses(Sampler, 0.5, 0, 0);
    EXPECT_GT(Find(Rows, 10)->CpuPercent, 0.0);
    // The CPU count of 1 is arbitrary because the calculation by time ignores it. At 100 Hz, 100
    // ticks in half a second come to 200%.
    EXPECT_DOUBLE_EQ(Find(Rows, 10)->CpuPercent,
                     ProcessCpuPercent(100, 0, 0.5, 1, ::sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(Find(Rows, 40)->CpuPercent, 0.0);
    EXPECT_EQ(Find(Rows, 10)->MemPercent, 0.0); // MemTotalKb 0
    // The name cache is never cleared.
    EXPECT_EQ(SystemStatsSamplerTestAccess::UserNameForUid(Sampler, 1234), "1234");
}

TEST(procs, TableIsCappedAt2048Rows)
{
    FakeSystemTree Tree;
    // 3000 processes, well above the limit. They have only a stat file, which is enough for a row
    // because the status and cmdline files are optional.
    for (int Pid = 100; Pid < 3100; ++Pid) {
        const std::string Directory = Tree.Proc(std::to_string(Pid));
        Tree.Write(Directory + "/stat", StatLine(Pid, "p", 'S', 1, 1));
    }
    SystemStatsSampler Sampler;
    const auto Rows = SystemStatsSamplerTestAccess::ReadProcesses(Sampler, 0.5, 0, 1000);
    EXPECT_EQ(Rows.size(), 2048u);
}

// The real kernel: a busy child reads about one CPU, and the rows agree with ps.
TEST(procs, BusyChildOnTheRealKernel)
{
    // Empty roots lead the readers to the machine's own /proc, whatever tree an earlier test had
    // set up.
    SetSystemRoots({});
    const pid_t Child = ::fork();
    // The child must never return into the test program. If the exec fails, _exit ends it without
    // running the parent's exit handlers or flushing its copied output buffers.
    if (Child == 0) {
        ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(Child, 0);
    SystemStatsSampler Sampler;
    SystemMemoryStats Memory;
    ASSERT_TRUE(ReadMemory(Memory));
    // Reads the child's counters without going through the sampler, so the sampler's percentage
    // can be held against a figure worked out separately.
    const auto ChildTicks = [&] {
        ProcessRaw Raw;
        return ReadProcessRaw(Child, Raw) ? Raw.CpuTicks : 0;
    };
    // The CPU totals are read just before each of the two table reads, so their difference covers
    // nearly the same second as the ticks of each process.
    std::vector<CpuTimes> Before;
    ASSERT_TRUE(ReadCpuTimes(Before));
    const std::uint64_t TicksBefore = ChildTicks();
    const auto Start = std::chrono::steady_clock::now();
    // This call only stores the ticks of every process for the next one. Its rows would all show
    // 0%, so they are dropped and the zero interval does no harm.
    SystemStatsSamplerTestAccess::ReadProcesses(Sampler, 0.0, 0, Memory.MemTotalKb);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<CpuTimes> After;
    ASSERT_TRUE(ReadCpuTimes(After));
    // Entry 0 is the aggregate "cpu" line, so the difference counts the ticks of all CPUs.
    const auto Rows = SystemStatsSamplerTestAccess::ReadProcesses(
        Sampler, 1.0, CpuTotalTicks(After[0]) - CpuTotalTicks(Before[0]), Memory.MemTotalKb);
    // The measured time is used instead of the nominal second, as the sleep and the reads may take
    // longer. For example, 95 ticks in 1.05 s at 100 Hz is about 90.5%.
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // What the child really got, from its own counters and the wall clock.
    const double Received = (ChildTicks() - TicksBefore) * 100.0 / (::sysconf(_SC_CLK_TCK) * Seconds);
    // The "=" after each column name suppresses the header, so the output is nothing but triples
    // of pid, state and memory in kB. It is taken right after the table read, to leave processes
    // little time to change. If ps cannot be started the text is empty and the last check of the
    // test fails.
    const std::string Ps = [] {
        std::string Output;
        if (FILE* Pipe = ::popen("ps -eo pid=,stat=,rss=", "r")) {
            char Buffer[256];
            while (std::fgets(Buffer, sizeof Buffer, Pipe))
                Output += Buffer;
            ::pclose(Pipe);
        }
        return Output;
    }();
    const double UptimeSeconds = ReadUptimeSeconds();
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);

    // The child is already killed and reaped here, so a failing ASSERT from this point on leaves
    // no busy loop behind. Its row is still there because Rows was filled while it ran.
    const SystemProcessStats* Busy = Find(Rows, Child);
    ASSERT_NE(Busy, nullptr);
    // Both the program's file name and the first argument are "sh", so this holds even where
    // /bin/sh is a link to another shell.
    EXPECT_EQ(Busy->Name, "sh");
    // Started a moment ago, in clock ticks after boot.
    const double StartedSeconds = static_cast<double>(Busy->StartTime) / ::sysconf(_SC_CLK_TCK);
    EXPECT_LE(StartedSeconds, UptimeSeconds + 0.5);
    // The 30 s leave room for a slow machine, yet a start time taken from a wrong field or in a
    // wrong unit would most likely fall outside.
    EXPECT_GE(StartedSeconds, UptimeSeconds - 30.0);
    // The child has one thread and cannot use more than one CPU; the 15 points absorb the small
    // shift between reading the totals and reading the process.
    EXPECT_LE(Busy->CpuPercent, 115.0);
    // About one CPU when the machine gave the child one; a machine loaded by other work
    // gives it less, and the figure must then match what it got.
    if (Received >= 60.0) {
        EXPECT_GE(Busy->CpuPercent, 50.0);
    } else {
        EXPECT_NEAR(Busy->CpuPercent, Received, 15.0);
    }

    // Sleeping processes keep their state and memory between our read and ps's.
    std::istringstream Lines(Ps);
    int Pid = 0;
    std::string State;
    std::uint64_t Rss = 0;
    std::size_t Compared = 0;
    while (Lines >> Pid >> State >> Rss) {
        const SystemProcessStats* Row = Find(Rows, Pid);
        // Leaves out processes without a row, the test itself, whose memory changes as it works,
        // and those not sleeping or idle in both readings. ps appends further letters to the
        // state, as in "Ss+", so only the first is compared.
        if (!Row || Pid == ::getpid() || (State[0] != 'S' && State[0] != 'I') || Row->State != State[0])
            continue;
        SCOPED_TRACE(Pid);
        // The tolerance is 64 kB plus a tenth: a process with 10000 kB may differ by 1064.
        EXPECT_NEAR(static_cast<double>(Row->RssKb), static_cast<double>(Rss), 64.0 + Rss * 0.1);
        ++Compared;
    }
    // Most rows are sleeping processes, and those agree with ps on their state.
    std::size_t Sleeping = 0;
    // The first stream has been read to its end, so the same text is parsed again to count the
    // sleeping processes that have a row.
    std::istringstream Again(Ps);
    while (Again >> Pid >> State >> Rss)
        if ((State[0] == 'S' || State[0] == 'I') && Find(Rows, Pid))
            ++Sleeping;
    // At least nine in ten must have been compared: with 200 sleeping processes, 180 or more. Some
    // may change state between the two readings.
    EXPECT_GE(Compared * 10, Sleeping * 9);
    // Without this the ratio above would also hold for 0 of 0, when ps gave nothing.
    EXPECT_GT(Compared, 3u);
}

// The sort orders are strict weak orderings: irreflexive, and transitive in both "before"
// and "equivalent", over random triples with loads close together.
TEST(sampler, ComparatorsAreStrictWeakOrderings)
{
    // The fixed seed makes a failure repeatable. The value ranges are small on purpose: ties and
    // chains have to turn up often, or the conditions in the loop would rarely be met.
    std::mt19937 Random(12345);
    std::uniform_int_distribution<int> Load(0, 40);
    std::uniform_int_distribution<int> Rss(0, 3);
    std::uniform_int_distribution<int> Pid(1, 4);
    const auto Make = [&] {
        SystemProcessStats Row;
        // Such steps expose an order that calls two loads equal when they differ by less than
        // 0.01: 0 and 0.006 would tie, as would 0.006 and 0.012, but 0 and 0.012 would not, so
        // equivalence would not be transitive.
        Row.CpuPercent = Load(Random) * 0.003; // steps below the 0.01 granularity
        Row.RssKb = static_cast<std::uint64_t>(Rss(Random));
        Row.Pid = Pid(Random);
        Row.Name = std::string(1, static_cast<char>('a' + Rss(Random)));
        return Row;
    };
    using Order = bool (*)(const SystemProcessStats&, const SystemProcessStats&);
    for (Order Less : {Order(ProcessesByCpuOrder), Order(ProcessesByMemoryOrder), Order(ProcessesByPidOrder),
                       Order(ProcessesByNameOrder)}) {
        // This is how std::sort understands equality: neither row comes before the other.
        const auto Equivalent = [&](const auto& A, const auto& B) { return !Less(A, B) && !Less(B, A); };
        for (int Trial = 0; Trial < 20000; ++Trial) {
            const SystemProcessStats A = Make(), B = Make(), C = Make();
            ASSERT_FALSE(Less(A, A));
            if (Less(A, B) && Less(B, C)) {
                ASSERT_TRUE(Less(A, C));
            }
            if (Equivalent(A, B) && Equivalent(B, C)) {
                ASSERT_TRUE(Equivalent(A, C));
            }
        }
    }
    // The rule's own cases: 0.01 apart counts as a difference, less is the same load.
    SystemProcessStats High, Low;
    High.CpuPercent = 5.02;
    Low.CpuPercent = 5.0;
    // The row with more CPU gets less memory, so the first check below can only pass if load
    // outranks memory, and the second only if memory decides once the loads tie.
    High.RssKb = 1;
    Low.RssKb = 2;
    EXPECT_TRUE(ProcessesByCpuOrder(High, Low));
    Low.CpuPercent = 5.019;
    EXPECT_TRUE(ProcessesByCpuOrder(Low, High)); // the same load in hundredths: more memory first
    SystemProcessStats Same = Low;
    // The two rows now differ in nothing but the pid, so the lower pid must come first in both
    // orders.
    Same.Pid = Low.Pid + 1;
    EXPECT_TRUE(ProcessesByMemoryOrder(Low, Same));
    EXPECT_TRUE(ProcessesByNameOrder(Low, Same));
}
