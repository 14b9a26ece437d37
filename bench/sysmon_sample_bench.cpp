// One full sample of the statistics sampler (SampleOnce: /proc and /sys, the process table
// and its four sort orders) on the real machine, against procps reading the same files in
// the same run: ps -e -o pid,stat,rss,user,comm and top -b -n 1. Sizes of about 300 and
// about 2000 processes; the missing ones are sleep children, ended afterwards.
//   build/bench/sysmon_sample_bench [--procs N]
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "listing_bench_util.h"
#include "monitor/systemstatssampler_internal.h"

extern char** environ;

namespace {

using listing_bench::MedianMs;

int CountProcesses()
{
    int Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
        const std::string Name = Entry.path().filename().string();
        if (!Name.empty() && std::all_of(Name.begin(), Name.end(), [](unsigned char C) { return std::isdigit(C); }))
            ++Count;
    }
    return Count;
}

// Sleep children that bring the machine to about Target processes; ended by the destructor.
class SleepChildren
{
public:
    explicit SleepChildren(int Target)
    {
        char Sleep[] = "sleep";
        char Seconds[] = "600";
        char* Argv[] = {Sleep, Seconds, nullptr};
        for (int Missing = Target - CountProcesses(); Missing > 0; --Missing) {
            pid_t Pid = 0;
            if (::posix_spawnp(&Pid, "sleep", nullptr, nullptr, Argv, environ) != 0)
                break;
            Children.push_back(Pid);
        }
    }
    ~SleepChildren()
    {
        for (const pid_t Pid : Children)
            ::kill(Pid, SIGKILL);
        for (const pid_t Pid : Children)
            ::waitpid(Pid, nullptr, 0);
    }
    SleepChildren(const SleepChildren&) = delete;
    SleepChildren& operator=(const SleepChildren&) = delete;

private:
    std::vector<pid_t> Children;
};

void RunSize(int Target)
{
    SleepChildren Children(Target);
    const int Processes = CountProcesses();
    SystemStatsSampler Sampler;
    constexpr int kRuns = 7;
    // The warm-up sample gives the next ones a previous reading, as on every later interval.
    const double Ours = MedianMs([&] { SystemStatsSamplerTestAccess::SampleOnce(Sampler); }, kRuns);
    const int Listed = Sampler.Snapshot().ProcessCount;
    const double Ps = MedianMs([] { listing_bench::RunDrained({"ps", "-e", "-o", "pid,stat,rss,user,comm"}); }, kRuns);
    const double Top = MedianMs([] { listing_bench::RunDrained({"top", "-b", "-n", "1"}); }, kRuns);
    std::printf("processes %d (listed %d): SampleOnce %.2f ms, ps %.2f ms, top -b -n 1 %.2f ms (medians of %d)\n",
                Processes, Listed, Ours, Ps, Top, kRuns);
    std::printf("ratio sysmon_sample procs=%d ours/ps=%.2f ours/top=%.2f\n", Processes, Ps > 0 ? Ours / Ps : 0.0,
                Top > 0 ? Ours / Top : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Args Args(argc, argv, {{"--procs", "N", "one size: about N processes (300 and 2000)"}});
    std::vector<int> Sizes = {300, 2000};
    if (Args.Has("--procs"))
        Sizes = {Args.Count("--procs", 1)};
    for (const int Size : Sizes)
        RunSize(Size);
    return 0;
}
