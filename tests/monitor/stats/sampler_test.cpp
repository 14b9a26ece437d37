// The statistics sampler's operations and full samples on fake trees.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "monitor/systemstatssampler_internal.h"

namespace {

using namespace std::chrono_literals;
using namespace system_stats;
using tarvik_test::FakeSystemTree;

// A small machine: two CPUs, memory, the disks and interfaces given, counters scaled by Step.
void WriteMachine(const FakeSystemTree& Tree, int Step, int Cpus = 2, int Disks = 1)
{
    // Of the 400 ticks a step adds, 100 are user time and 300 idle, so the load between two steps
    // is 25 %. The per-CPU lines keep the same ratio with 50 and 150.
    std::string Stat = "cpu  " + std::to_string(100 * Step) + " 0 0 " + std::to_string(300 * Step) + " 0 0 0 0 0 0\n";
    for (int Cpu = 0; Cpu < Cpus; ++Cpu)
        Stat += "cpu" + std::to_string(Cpu) + " " + std::to_string(50 * Step) + " 0 0 " + std::to_string(150 * Step) +
                " 0 0 0 0 0 0\n";
    Tree.Write(Tree.Proc("stat"), Stat + "intr 1\n");
    // 750 of 1000 kB are in use, which the samples report as 75 %.
    Tree.Write(Tree.Proc("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    std::string Diskstats;
    for (int Disk = 0; Disk < Disks; ++Disk) {
        const std::string Name = "sd" + std::string(1, char('a' + Disk));
        Tree.AddBlockDevice(Name);
        // disk N reads N + 1 sectors more per step
        Diskstats += "8 0 " + Name + " 1 0 " + std::to_string((Disk + 1) * Step) + " 0 1 0 " + std::to_string(Step) +
                     " 0 0 0 0\n";
    }
    Tree.Write(Tree.Proc("diskstats"), Diskstats);
    // Two heading lines come first, as in the kernel's file. Received bytes are the first number
    // and sent bytes the ninth, so receiving grows twice as fast.
    Tree.Write(Tree.Proc("net/dev"), "h1\nh2\n  eth0: " + std::to_string(1000 * Step) + " 0 0 0 0 0 0 0 " +
                                         std::to_string(500 * Step) + " 0 0 0 0 0 0 0\n");
}

} // namespace

TEST(sampler, SettingsAreClamped)
{
    SystemStatsSampler Sampler;
    EXPECT_EQ(Sampler.GetSampleInterval(), 500ms);
    EXPECT_EQ(Sampler.GetCpuSampleInterval(), 100ms);
    // Values out of range are moved to the nearer limit, not refused: 100 to 5000 ms here, 50 to
    // 1000 ms for the CPU interval.
    Sampler.SetSampleInterval(50ms);
    EXPECT_EQ(Sampler.GetSampleInterval(), 100ms);
    Sampler.SetSampleInterval(10s);
    EXPECT_EQ(Sampler.GetSampleInterval(), 5000ms);
    Sampler.SetCpuSampleInterval(10ms);
    EXPECT_EQ(Sampler.GetCpuSampleInterval(), 50ms);
    Sampler.SetCpuSampleInterval(5s);
    EXPECT_EQ(Sampler.GetCpuSampleInterval(), 1000ms);
    Sampler.SetFastCpuMode(true);
    EXPECT_TRUE(Sampler.GetFastCpuMode());
}

TEST(sampler, FirstAndSecondSample)
{
    FakeSystemTree Tree;
    WriteMachine(Tree, 1);
    SystemStatsSampler Sampler;
    SystemStatsSnapshot Held;
    Held.Status = "mine";
    // Before the first sample the age is infinite and there is nothing to copy, so Held has to
    // keep its own content.
    EXPECT_EQ(Sampler.SecondsSinceLastSample(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(Sampler.SnapshotIfChanged(0.0, Held));
    EXPECT_EQ(Held.Status, "mine");

    // Samples without Start having been called, so the test decides what the files hold at each
    // sample.
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    SystemStatsSnapshot First = Sampler.Snapshot();
    EXPECT_GT(First.TimestampSeconds, 0.0);
    // CPU load and transfer rates are differences between two readings, so one sample gives zeros
    // and adds nothing to their histories. Memory is an absolute figure and enters its history at
    // once.
    EXPECT_EQ(First.CpuTotalPercent, 0.0);
    EXPECT_TRUE(First.CpuCores.empty());
    EXPECT_EQ(First.DiskReadBytesPerSec, 0.0);
    EXPECT_TRUE(First.CpuHistory.empty());
    EXPECT_TRUE(First.DiskReadHistory.empty());
    EXPECT_TRUE(First.NetworkRxHistory.empty());
    ASSERT_EQ(First.MemoryHistory.size(), 1u);
    EXPECT_DOUBLE_EQ(First.MemoryHistory[0], 75.0);
    EXPECT_EQ(First.Status, "Sampling /proc and /sys/block every 500 ms");
    EXPECT_GE(Sampler.SecondsSinceLastSample(), 0.0);

    // The same time stamp: nothing to copy.
    EXPECT_TRUE(Sampler.SnapshotIfChanged(0.0, Held));
    EXPECT_FALSE(Sampler.SnapshotIfChanged(Held.TimestampSeconds, Held));

    // Lets time pass between the samples, since the rates are taken over it.
    std::this_thread::sleep_for(20ms);
    WriteMachine(Tree, 2, 3); // a third CPU came online
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    const SystemStatsSnapshot Second = Sampler.Snapshot();
    // 200 - 100 busy ticks out of 800 - 400 in all.
    EXPECT_DOUBLE_EQ(Second.CpuTotalPercent, 25.0);
    ASSERT_EQ(Second.CpuCores.size(), 3u);
    EXPECT_EQ(Second.CpuCores[0].Name, "cpu0");
    EXPECT_DOUBLE_EQ(Second.CpuCores[0].UsagePercent, 25.0);
    EXPECT_EQ(Second.CpuCores[2].Name, "cpu2");
    // cpu2 has no earlier reading to compare with. Its line alone, 100 busy of 400 ticks, would
    // give 25 %, so the zero shows that raw counters are not taken for a load.
    EXPECT_DOUBLE_EQ(Second.CpuCores[2].UsagePercent, 0.0);
    EXPECT_EQ(Second.CpuHistory.size(), 1u);
    EXPECT_EQ(Second.MemoryHistory.size(), 2u);
    EXPECT_EQ(Second.DiskReadHistory.size(), 1u);
    EXPECT_GT(Second.DiskReadBytesPerSec, 0.0);
    EXPECT_GT(Second.NetworkRxBytesPerSec, Second.NetworkTxBytesPerSec);
    ASSERT_EQ(Second.NetworkInterfaces.size(), 1u);
    EXPECT_EQ(Second.NetworkInterfaces[0].Name, "eth0");
    // Held still carries the first sample's time stamp, so the second sample counts as new.
    EXPECT_TRUE(Sampler.SnapshotIfChanged(Held.TimestampSeconds, Held));
    EXPECT_EQ(Held.CpuCores.size(), 3u);

    // Without /proc/stat the rest is still published.
    Tree.Remove(Tree.Proc("stat"));
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    EXPECT_EQ(Sampler.Snapshot().Status, "Unable to read /proc/stat");
    EXPECT_EQ(Sampler.Snapshot().MemoryHistory.size(), 3u);
}

TEST(sampler, BusiestSixDisksAndNewDisksAbsent)
{
    FakeSystemTree Tree;
    // Eight disks, sda to sdh, read 1 to 8 sectors per step and write equal amounts, so the reads
    // alone decide the order.
    WriteMachine(Tree, 1, 2, 8);
    SystemStatsSampler Sampler;
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    std::this_thread::sleep_for(20ms);
    WriteMachine(Tree, 2, 2, 8);
    // A ninth disk appears between the samples.
    Tree.AddBlockDevice("sdz");
    // Appended after WriteMachine, which rewrites the whole file. The large counters would put sdz
    // first if a disk without an earlier reading were ranked.
    Tree.Write(Tree.Proc("diskstats"), tarvik_test::ReadFile(Tree.Proc("diskstats")) + "8 0 sdz 1 0 99999 0 1 0 99999 0 0 0 0\n");
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    const auto Disks = Sampler.Snapshot().Disks;
    ASSERT_EQ(Disks.size(), 6u);
    // Busiest first: index 0 is sdh with 8 sectors, index 5 is sdc with 3; sdb and sda drop out.
    for (std::size_t Index = 0; Index < Disks.size(); ++Index)
        EXPECT_EQ(Disks[Index].Name, "sd" + std::string(1, char('h' - Index)));
}

TEST(sampler, HistoriesKeep1200FiniteValues)
{
    std::deque<double> History;
    // Pushes 0 to 1299; the oldest 100 are dropped, which leaves 100 to 1299.
    for (int Index = 0; Index < 1300; ++Index)
        SystemStatsSampler::PushHistory(History, Index, 1200);
    ASSERT_EQ(History.size(), 1200u);
    EXPECT_EQ(History.front(), 100.0);
    SystemStatsSampler::PushHistory(History, std::nan(""), 1200);
    SystemStatsSampler::PushHistory(History, std::numeric_limits<double>::infinity(), 1200);
    EXPECT_EQ(History.back(), 1299.0);
    // Trimming runs even when nothing is appended.
    SystemStatsSampler::PushHistory(History, std::nan(""), 1000);
    EXPECT_EQ(History.size(), 1000u);
    // 1299 is still the newest value, so the 1000 that remain start at 300.
    EXPECT_EQ(History.front(), 300.0);
}

TEST(sampler, PowerKeepsThePreviousFigureAndStartResetsIt)
{
    FakeSystemTree Tree;
    WriteMachine(Tree, 1);
    const std::string Domain = "devices/virtual/powercap/intel-rapl/intel-rapl:0";
    Tree.AddPowercapDomain(Domain, "package-0", 1000000, 262143328850);
    SystemStatsSampler Sampler;
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    EXPECT_EQ(Sampler.Snapshot().CpuPowerWatts, -1.0); // the first reading only stores
    std::this_thread::sleep_for(50ms);
    // The figure is the rise in energy over the time passed, which differs from run to run, so the
    // test asks for a positive value and no exact one.
    Tree.Write(Tree.Sys(Domain + "/energy_uj"), "9000000\n");
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    const double Watts = Sampler.Snapshot().CpuPowerWatts;
    EXPECT_GT(Watts, 0.0);
    Tree.Write(Tree.Sys(Domain + "/energy_uj"), "broken\n");
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    EXPECT_EQ(Sampler.Snapshot().CpuPowerWatts, Watts);
    EXPECT_EQ(Sampler.CpuSummarySnapshot().CpuPowerWatts, Watts);

    EXPECT_TRUE(Sampler.Start());
    EXPECT_TRUE(Sampler.Start());
    EXPECT_TRUE(Sampler.IsRunning());
    EXPECT_FALSE(Sampler.RestartIfStopped());
    Sampler.Stop();
    EXPECT_FALSE(Sampler.IsRunning());
    EXPECT_FALSE(Sampler.IsWorkerAlive());
    // The energy file still holds "broken", so the worker cannot have produced a new figure; -1 is
    // the reset value.
    EXPECT_EQ(Sampler.Snapshot().CpuPowerWatts, -1.0);
}

// Both threads and a reader at once (run under ThreadSanitizer).
TEST(sampler, ThreadsAndReaders)
{
    FakeSystemTree Tree;
    WriteMachine(Tree, 1);
    // Declared after the tree and therefore destroyed before it, also when an ASSERT leaves the
    // test early.
    SystemStatsSampler Sampler;
    Sampler.SetSampleInterval(100ms);
    Sampler.SetCpuSampleInterval(50ms);
    Sampler.SetFastCpuMode(true);
    ASSERT_TRUE(Sampler.Start());
    SystemStatsSnapshot Held;
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    int Step = 1;
    // Five CPU history entries are enough; the deadline keeps a stuck worker from hanging the
    // test.
    while (Sampler.Snapshot().CpuHistory.size() < 5 && std::chrono::steady_clock::now() < Deadline) {
        WriteMachine(Tree, ++Step);
        Sampler.SnapshotIfChanged(Held.TimestampSeconds, Held);
        std::this_thread::sleep_for(20ms);
    }
    Sampler.Stop();
    // At least five, because more may arrive before Stop takes effect. A run that ended at the
    // deadline fails here, and the history has to outlive Stop.
    EXPECT_GE(Sampler.Snapshot().CpuHistory.size(), 5u);
    EXPECT_TRUE(Sampler.RestartIfStopped());
    Sampler.Stop();
}
