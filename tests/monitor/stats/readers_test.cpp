// The kernel readers of the statistics sampler on fake /proc and /sys trees.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "system_sandbox.h"
#include "monitor/systemstatssampler_internal.h"

namespace {

using namespace system_stats;
using tarvik_test::FakeSystemTree;

// Sorts the names so that a comparison does not depend on the order in which the map yields them.
std::vector<std::string> Keys(const auto& Map)
{
    std::vector<std::string> Result;
    for (const auto& [Name, Value] : Map)
        Result.push_back(Name);
    std::sort(Result.begin(), Result.end());
    return Result;
}

} // namespace

TEST(readers, CpuTimes)
{
    FakeSystemTree Tree;
    std::vector<CpuTimes> Times;
    EXPECT_FALSE(ReadCpuTimes(Times)); // no /proc/stat

    // The interrupt line ends the list, so cpu2 behind it is not read and three entries remain:
    // the aggregate, cpu0 and cpu1.
    Tree.Write(Tree.Proc("stat"), "cpu  10 20 30 400 50 6 7 8 9 10\n"
                                  "cpu0 1 2 3 4 5 6 7 8 9 10\n"
                                  "cpu1 11 12 13 14 15 16 17 18 19 20\n"
                                  "intr 12345 1 2 3\n"
                                  "cpu2 1 1 1 1 1 1 1 1 1 1\n");
    ASSERT_TRUE(ReadCpuTimes(Times));
    ASSERT_EQ(Times.size(), 3u);
    EXPECT_EQ(Times[0].Idle, 400u);
    EXPECT_EQ(Times[0].GuestNice, 10u);
    // Entry 0 is the aggregate, which puts cpu1 at index 2.
    EXPECT_EQ(Times[2].User, 11u);
    // The total is the sum of all ten columns, the two guest columns included: 531 for the first
    // eight, plus 9 and 10.
    EXPECT_EQ(CpuTotalTicks(Times[0]), 550u);

    // A short aggregate line; bad counters are 0 alone.
    Tree.Write(Tree.Proc("stat"), "cpu 1 2 3\ncpu0 -5 x 99999999999999999999999 4\n");
    ASSERT_TRUE(ReadCpuTimes(Times));
    // Two entries after the three of the call before: the vector is filled anew and not appended
    // to.
    ASSERT_EQ(Times.size(), 2u);
    EXPECT_EQ(Times[0].User, 1u);
    EXPECT_EQ(Times[0].Nice, 2u);
    EXPECT_EQ(Times[0].System, 3u);
    EXPECT_EQ(Times[0].Idle, 0u);
    EXPECT_EQ(Times[0].GuestNice, 0u);
    EXPECT_EQ(Times[1].User, 0u);
    EXPECT_EQ(Times[1].Nice, 0u);
    EXPECT_EQ(Times[1].System, 0u);
    // The fourth column is still read into the fourth field after three bad ones, so a bad counter
    // does not shift those behind it.
    EXPECT_EQ(Times[1].Idle, 4u);

    // Reading stops at a short line or one that is not a CPU's.
    Tree.Write(Tree.Proc("stat"), "cp\ncpu 1 2 3\n");
    // The first line already ends the reading, so the good line after it is never reached, and
    // finding no CPU at all counts as a failure.
    EXPECT_FALSE(ReadCpuTimes(Times));
}

TEST(readers, CpuUsagePercent)
{
    const auto Times = [](std::uint64_t Busy, std::uint64_t Idle, std::uint64_t Iowait) {
        CpuTimes T;
        T.User = Busy;
        T.Idle = Idle;
        T.Iowait = Iowait;
        return T;
    };
    struct Case
    {
        CpuTimes Previous, Now;
        double Percent;
    };
    // Idle time includes Iowait. In the first case 100 ticks passed and 50 of them were idle,
    // which leaves 50% busy. In the last the total grows by 50 while idle falls from 150 to 100;
    // taking that fall as 0 gives 100% and not 200%.
    const Case Cases[] = {
        {Times(200, 700, 100), Times(250, 740, 110), 50.0}, // totals 1000 -> 1100, idle 800 -> 850
        {Times(250, 740, 110), Times(200, 700, 100), 0.0},  // the total went down
        {Times(100, 100, 0), Times(100, 100, 0), 0.0},      // no ticks at all
        {Times(100, 100, 50), Times(200, 100, 0), 100.0},   // idle went down: counts as 0
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(CpuUsagePercent(C.Previous, C.Now), C.Percent);
}

TEST(readers, CpuTemperature)
{
    struct Zone
    {
        std::string Type;
        std::string Temperature;
    };
    struct Case
    {
        const char* What;
        std::vector<Zone> Zones;
        double Celsius;
    };
    // Zones report either degrees or thousandths: "60" is 60 degrees and "45000" is 45, so in the
    // second case the smaller number is the hotter zone. Readings that are out of range or no
    // number drop out, and even a CPU zone then gives way to another, as with 200000 against 41.
    // When nothing usable is left the result is -1.
    const Case Cases[] = {
        {"CPU zone wins over a hotter one", {{"acpitz", "60"}, {"x86_pkg_temp", "48000"}}, 48.0},
        {"hottest without a CPU zone", {{"acpitz", "60"}, {"iwlwifi_1", "45000"}}, 60.0},
        {"200 degrees ignored", {{"x86_pkg_temp", "200000"}, {"acpitz", "41"}}, 41.0},
        {"-30 ignored", {{"cpu-thermal", "-30"}}, -1.0},
        {"not a number", {{"cpu-thermal", "warm"}, {"acpitz", "nan"}}, -1.0},
        {"k10temp in capitals", {{"acpitz", "70"}, {"K10TEMP", "55.5"}}, 55.5},
        {"no zones", {}, -1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeSystemTree Tree;
        // Zones are listed in whatever order the directory gives; the CPU rule must not
        // depend on it, so each case holds at most one CPU-type zone.
        for (std::size_t Index = 0; Index < C.Zones.size(); ++Index)
            Tree.AddThermalZone(static_cast<int>(Index), C.Zones[Index].Type, C.Zones[Index].Temperature);
        EXPECT_DOUBLE_EQ(ReadCpuTemperatureC(), C.Celsius);
    }
}

TEST(readers, CpuFrequency)
{
    FakeSystemTree Tree;
    EXPECT_DOUBLE_EQ(ReadCpuFrequencyMHz(), -1.0);
    // The files hold kHz and the result is the mean in MHz: (2400 + 1200) / 2 = 1800.
    Tree.AddCpu(0, "2400000");
    Tree.AddCpu(1, "1200000");
    // An empty or unreadable figure is left out of the mean. Counted as 0, these two CPUs would
    // halve the result to 900.
    Tree.AddCpu(2, "");
    Tree.AddCpu(3, "unknown");
    // This path and the next two are not directories named "cpu" plus a number. Their figure is
    // far above the others, so taking in just one of them would visibly raise the mean.
    Tree.Write(Tree.Sys("devices/system/cpu/cpufreq/scaling_cur_freq"), "9999999\n");
    Tree.Write(Tree.Sys("devices/system/cpu/cpuidle/cpufreq/scaling_cur_freq"), "9999999\n");
    Tree.Write(Tree.Sys("devices/system/cpu/cpu4x/cpufreq/scaling_cur_freq"), "9999999\n");
    EXPECT_DOUBLE_EQ(ReadCpuFrequencyMHz(), 1800.0);
}

TEST(readers, Memory)
{
    FakeSystemTree Tree;
    SystemMemoryStats Memory;
    EXPECT_FALSE(ReadMemory(Memory));
    Tree.Write(Tree.Proc("meminfo"), "MemTotal:       16318412 kB\n"
                                     "MemFree:         1234567 kB\n"
                                     "MemAvailable:    9876543 kB\n"
                                     "Buffers:          111111 kB\n"
                                     "Cached:          2222222 kB\n"
                                     "SwapCached:        33333 kB\n"
                                     "SwapTotal:       4194300 kB\n"
                                     "SwapFree:        -12 kB\n");
    // Set beforehand to show that the negative figure is stored as 0 and does not just leave the
    // old value in place.
    Memory.SwapFreeKb = 77;
    ASSERT_TRUE(ReadMemory(Memory));
    EXPECT_EQ(Memory.MemTotalKb, 16318412u);
    EXPECT_EQ(Memory.MemFreeKb, 1234567u);
    EXPECT_EQ(Memory.MemAvailableKb, 9876543u);
    EXPECT_EQ(Memory.BuffersKb, 111111u);
    EXPECT_EQ(Memory.CachedKb, 2222222u); // not SwapCached
    EXPECT_EQ(Memory.SwapTotalKb, 4194300u);
    EXPECT_EQ(Memory.SwapFreeKb, 0u); // a negative figure reads as 0

    // Missing keys leave their fields as they were.
    SystemMemoryStats Kept;
    Kept.CachedKb = 5;
    Tree.Write(Tree.Proc("meminfo"), "MemTotal: 100 kB\n");
    ASSERT_TRUE(ReadMemory(Kept));
    EXPECT_EQ(Kept.CachedKb, 5u);
    Tree.Write(Tree.Proc("meminfo"), "MemFree: 100 kB\n");
    SystemMemoryStats Empty;
    // A file without MemTotal is a failure even though another key was read.
    EXPECT_FALSE(ReadMemory(Empty));
}

TEST(readers, LoadAverageAndUptime)
{
    FakeSystemTree Tree;
    double L1 = 7, L5 = 8, L15 = 9;
    // The three values keep what the caller put in, unlike the uptime, which is returned and falls
    // back to 0.
    ReadLoadAverage(L1, L5, L15);
    EXPECT_EQ(L1 + L5 + L15, 24.0); // unchanged without the file
    EXPECT_DOUBLE_EQ(ReadUptimeSeconds(), 0.0);
    Tree.Write(Tree.Proc("loadavg"), "0.52 1.25 2.00 3/812 41234\n");
    Tree.Write(Tree.Proc("uptime"), "35141.27 270011.45\n");
    ReadLoadAverage(L1, L5, L15);
    EXPECT_DOUBLE_EQ(L1, 0.52);
    EXPECT_DOUBLE_EQ(L5, 1.25);
    EXPECT_DOUBLE_EQ(L15, 2.0);
    EXPECT_DOUBLE_EQ(ReadUptimeSeconds(), 35141.27);
    // Text in place of the number gives 0 again, the same as a missing file.
    Tree.Write(Tree.Proc("uptime"), "soon\n");
    EXPECT_DOUBLE_EQ(ReadUptimeSeconds(), 0.0);
}

TEST(readers, DiskCounters)
{
    FakeSystemTree Tree;
    // Only these names exist as block devices. The partition sda1 and the disk sdb are in the
    // counters file below but not here, so they must not be counted.
    for (const char* Device : {"sda", "nvme0n1", "loop0", "ram0", "zram0"})
        Tree.AddBlockDevice(Device);
    // Sectors read are the third number after the name and sectors written the seventh. loop0 and
    // ram0 are left out although their devices exist, while zram0 counts. The last two lines are
    // malformed and must be skipped without ending the read.
    Tree.Write(Tree.Proc("diskstats"),
               "   8       0 sda 100 0 2000 10 50 0 4000 20 0 0 0\n"
               "   8       1 sda1 90 0 1800 10 40 0 3000 20 0 0 0\n"
               " 259       0 nvme0n1 1 2 10 4 5 6 20 8 9 10 11\n"
               "   7       0 loop0 1 0 1000 0 0 0 0 0 0 0 0\n"
               "   1       0 ram0 1 0 1000 0 0 0 0 0 0 0 0\n"
               " 252       0 zram0 1 0 8 0 1 0 16 0 0 0 0\n"
               "   8      16 sdb 1 0 1000 0 0 0 0 0 0 0 0\n"
               " x 0 sdq 1 0 1 0 0 0 0\n"
               "   8       0 short 1 2\n");
    const auto Disks = ReadDiskCounters();
    EXPECT_EQ(Keys(Disks), (std::vector<std::string>{"nvme0n1", "sda", "zram0"}));
    // The kernel counts in units of 512 bytes here, whatever the sector size of the disk.
    EXPECT_EQ(Disks.at("sda").ReadBytes, 2000u * 512);
    EXPECT_EQ(Disks.at("sda").WriteBytes, 4000u * 512);
    EXPECT_EQ(Disks.at("nvme0n1").ReadBytes, 10u * 512);
    const DiskTotals Totals = ReadDiskTotals();
    // sda1 repeats sectors of sda, so adding it would count them twice. Without it there are 2018
    // sectors, or 1033216 bytes.
    EXPECT_EQ(Totals.ReadBytes, (2000u + 10u + 8u) * 512);
    EXPECT_EQ(Totals.WriteBytes, (4000u + 20u + 16u) * 512);
}

TEST(readers, NetCounters)
{
    FakeSystemTree Tree;
    EXPECT_TRUE(ReadNetCounters().empty());
    // The name ends at the colon, with or without a space after it, as wlan0 shows. Bytes received
    // are the first number and bytes sent the ninth, so tun0, with just one number, is kept with 0
    // sent. Lines without a colon, the two headers among them, are passed over.
    Tree.Write(Tree.Proc("net/dev"),
               "Inter-|   Receive                                                |  Transmit\n"
               " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
               "    lo: 999 1 0 0 0 0 0 0 999 1 0 0 0 0 0 0\n"
               "  eth0: 1000 5 0 0 0 0 0 0 2000 7 0 0 0 0 0 0\n"
               "wlan0:300 1 0 0 0 0 0 0 400 1 0 0 0 0 0 0\n"
               "  tun0: 12\n"
               "no colon here\n");
    const auto Net = ReadNetCounters();
    EXPECT_EQ(Keys(Net), (std::vector<std::string>{"eth0", "tun0", "wlan0"}));
    EXPECT_EQ(Net.at("eth0").RxBytes, 1000u);
    EXPECT_EQ(Net.at("eth0").TxBytes, 2000u);
    EXPECT_EQ(Net.at("wlan0").TxBytes, 400u);
    EXPECT_EQ(Net.at("tun0").TxBytes, 0u);
    // 1000 + 300 + 12; the 999 bytes of the loopback interface are not part of the total.
    EXPECT_EQ(ReadNetTotals().RxBytes, 1312u);
}

TEST(readers, Filesystems)
{
    FakeSystemTree Tree;
    EXPECT_TRUE(ReadFilesystems().empty());
    // statvfs needs real filesystems: eight small tmpfs mounts of the test's own (it runs
    // as root), disk<N> holding N + 1 MiB, listed in the fake mounts file as ext4.
    std::string Mounts;
    // Declared after Tree and so destroyed before it: the mounts held here are released before the
    // tree that contains their mount points.
    std::vector<std::unique_ptr<tarvik_test::ScopedTmpfs>> Disks;
    for (int Index = 0; Index < 8; ++Index) {
        const std::string Point = Tree.Root() + "/mnt/disk" + std::to_string(Index);
        Tree.MakeDirectory(Point);
        Disks.push_back(std::make_unique<tarvik_test::ScopedTmpfs>(Point, 16u << 20));
        // The fill makes each disk one MiB fuller than the one before, up to 8 of 16 MiB on disk7,
        // which gives the list a definite order.
        tarvik_test::WriteFile(Point + "/fill", std::string((Index + 1) << 20, 'x'));
        Mounts += "/dev/sd" + std::string(1, char('a' + Index)) + "1 " + Point + " ext4 rw 0 0\n";
    }
    // None of the five lines that follow may add a row: a memory filesystem, a network one, a
    // device listed a second time, a mount point that does not exist and a line with too few
    // fields.
    Tree.MakeDirectory(Tree.Root() + "/mnt/ram");
    Mounts += "tmpfs " + Tree.Root() + "/mnt/ram tmpfs rw 0 0\n";
    Mounts += "server:/export " + Tree.Root() + "/mnt/ram nfs rw 0 0\n";
    Mounts += "/dev/sda1 " + Tree.Root() + "/mnt/disk0 ext4 rw,bind 0 0\n";
    Mounts += "/dev/sdz1 " + Tree.Root() + "/mnt/missing ext4 rw 0 0\n";
    Mounts += "short line\n";
    Tree.Write(Tree.Proc("mounts"), Mounts);
    const auto Filesystems = ReadFilesystems();
    // Eight disks qualify but the list is limited to six, so disk1 and disk0, the two least full,
    // fall out.
    ASSERT_EQ(Filesystems.size(), 6u);
    for (std::size_t Index = 0; Index < Filesystems.size(); ++Index) {
        // The fullest first: disk7 down to disk2.
        EXPECT_EQ(Filesystems[Index].MountPoint, Tree.Root() + "/mnt/disk" + std::to_string(7 - Index));
        EXPECT_EQ(Filesystems[Index].FsType, "ext4");
        EXPECT_EQ(Filesystems[Index].TotalBytes, 16u << 20);
        // Row 0 is disk7 with 8 MiB of data, row 5 is disk2 with 3. The check is an upper bound
        // because the filesystem may use some space beyond the file itself.
        EXPECT_LE(Filesystems[Index].AvailableBytes, Filesystems[Index].TotalBytes - ((8 - Index) << 20));
    }
    // The type alone decides here, with no mount involved.
    EXPECT_FALSE(IsInterestingFilesystem("tmpfs"));
    EXPECT_FALSE(IsInterestingFilesystem("fuse.gvfsd-fuse"));
    EXPECT_TRUE(IsInterestingFilesystem("btrfs"));
}

// The kernel writes white space and backslashes in mount points as octal escapes; statvfs
// needs the real path, so a disk mounted at "My Disk" is listed (decoded) once.
TEST(readers, EscapedMountPoints)
{
    FakeSystemTree Tree;
    const std::string Spaced = Tree.Root() + "/media/My Disk";
    // The name holds a real tab and one real backslash, the characters that the mounts file below
    // has to spell as \011 and \134.
    const std::string Odd = Tree.Root() + "/media/tab\there\\back";
    Tree.MakeDirectory(Spaced);
    Tree.MakeDirectory(Odd);
    // The doubled backslash puts the four characters \040 into the file, not a space. The same
    // line appears twice and must give one row.
    Tree.Write(Tree.Proc("mounts"), "/dev/sdb1 " + Tree.Root() + "/media/My\\040Disk ext4 rw 0 0\n" +
                                        "/dev/sdb1 " + Tree.Root() + "/media/My\\040Disk ext4 rw 0 0\n" +
                                        "/dev/sdc1 " + Tree.Root() + "/media/tab\\011here\\134back vfat rw 0 0\n");
    const auto Filesystems = ReadFilesystems();
    ASSERT_EQ(Filesystems.size(), 2u);
    // Both directories lie on the same filesystem and are equally full, so fullness does not
    // settle their order; the points are sorted before they are compared.
    std::vector<std::string> Points = {Filesystems[0].MountPoint, Filesystems[1].MountPoint};
    std::sort(Points.begin(), Points.end());
    EXPECT_EQ(Points, (std::vector<std::string>{Spaced, Odd}));

    // Only the escapes for white space and the backslash are decoded, so \041 stays as it is. The
    // backslash that comes out of \134 is not read again as the start of another escape.
    EXPECT_EQ(DecodeMountPoint("/a\\040b\\012c\\134\\041"), "/a b\nc\\\\041");
    // An escape needs three digits; one cut short at the end of the text is kept unchanged, and
    // nothing is read past the end.
    EXPECT_EQ(DecodeMountPoint("/trailing\\04"), "/trailing\\04");
}
