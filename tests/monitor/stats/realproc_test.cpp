// The readers against the machine's real kernel, compared with what procps, coreutils and
// iproute2 report from the same files. Counters are read back to back, so small
// differences are allowed where the kernel keeps counting.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "monitor/systemstatssampler_internal.h"
#include "services/system_roots.h"

namespace {

using namespace system_stats;

// Returns what the command writes to standard output. A pipe that cannot be opened gives an empty
// string and the exit status is dropped, so a missing tool shows up in the caller's checks, not
// here.
std::string RunCommand(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t Read = 0;
        // The count is passed on because fread adds no terminator and may fill less than the
        // buffer.
        while ((Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
            Output.append(Buffer, Read);
        ::pclose(Pipe);
    }
    return Output;
}

class realproc : public testing::Test
{
protected:
    void SetUp() override { SetSystemRoots({}); }
};

} // namespace

TEST_F(realproc, MemTotalAgreesWithFree)
{
    SystemMemoryStats Memory;
    ASSERT_TRUE(ReadMemory(Memory));
    std::istringstream Free(RunCommand("free -k"));
    std::string Line;
    std::uint64_t Total = 0;
    // The "Mem:" prefix is four characters long, so substr(4) leaves the columns, the total first.
    // Without such a line Total stays 0 and cannot match a real figure.
    while (std::getline(Free, Line))
        if (Line.rfind("Mem:", 0) == 0)
            std::istringstream(Line.substr(4)) >> Total;
    EXPECT_EQ(Memory.MemTotalKb, Total);
    EXPECT_GT(Memory.MemAvailableKb, 0u);
}

TEST_F(realproc, LoadAveragesAreTheFileFields)
{
    // No load average is negative, so a reader that leaves these alone cannot match the file.
    double L1 = -1, L5 = -1, L15 = -1;
    // The kernel refreshes the figures every 5 s: read the file around the call until both
    // readings agree.
    for (int Attempt = 0; Attempt < 5; ++Attempt) {
        std::ifstream Before("/proc/loadavg");
        double B1 = 0, B5 = 0, B15 = 0;
        Before >> B1 >> B5 >> B15;
        ReadLoadAverage(L1, L5, L15);
        std::ifstream After("/proc/loadavg");
        double A1 = 0, A5 = 0, A15 = 0;
        After >> A1 >> A5 >> A15;
        // Equal readings on both sides mean the call in between saw the same figures; otherwise
        // the attempt is thrown away and repeated.
        if (A1 == B1 && A5 == B5 && A15 == B15) {
            EXPECT_DOUBLE_EQ(L1, A1);
            EXPECT_DOUBLE_EQ(L5, A5);
            EXPECT_DOUBLE_EQ(L15, A15);
            return;
        }
    }
    FAIL() << "/proc/loadavg changed under every attempt";
}

TEST_F(realproc, CpuLinesOfProcStat)
{
    std::vector<CpuTimes> Times;
    ASSERT_TRUE(ReadCpuTimes(Times));
    std::ifstream Stat("/proc/stat");
    std::string Line;
    std::size_t PerCpu = 0;
    while (std::getline(Stat, Line))
        if (Line.size() > 3 && Line.rfind("cpu", 0) == 0 && std::isdigit(static_cast<unsigned char>(Line[3])))
            ++PerCpu;
    // The extra entry is the "cpu" total line, held first as Times[0]: 8 CPUs give 9 entries.
    EXPECT_EQ(Times.size(), PerCpu + 1);
    EXPECT_GT(CpuTotalTicks(Times[0]), 0u);
    EXPECT_GT(ReadUptimeSeconds(), 0.0);
}

TEST_F(realproc, FilesystemsAgreeWithDf)
{
    std::map<std::string, std::string> Df; // target -> type
    std::istringstream Output(RunCommand("df -B1 --output=target,fstype 2>/dev/null"));
    std::string Line;
    std::getline(Output, Line); // header
    while (std::getline(Output, Line)) {
        // The type is the last word; the target may hold spaces.
        const std::size_t Space = Line.find_last_of(' ');
        if (Space == std::string::npos)
            continue;
        std::string Target = Line.substr(0, Space);
        // df pads its columns, so "/boot    vfat" is cut at the last space into "/boot   " and
        // "vfat"; this strips the padding that remains.
        Target.erase(Target.find_last_not_of(' ') + 1);
        Df[Target] = Line.substr(Space + 1);
    }
    const auto Filesystems = ReadFilesystems();
    EXPECT_LE(Filesystems.size(), 6u);
    for (const SystemFilesystemStats& Fs : Filesystems) {
        SCOPED_TRACE(Fs.MountPoint);
        // Has to come before the lookup with [], which would add an empty type for an unknown
        // mount point.
        ASSERT_TRUE(Df.count(Fs.MountPoint));
        EXPECT_EQ(Df[Fs.MountPoint], Fs.FsType);
        EXPECT_GT(Fs.TotalBytes, 0u);
    }
}

TEST_F(realproc, NetworkCountersAgreeWithIp)
{
    // With exceptions switched off, broken or empty output gives a discarded value, which the
    // is_array check turns into a plain test failure.
    const auto Links = nlohmann::json::parse(RunCommand("ip -j -s link show"), nullptr, false);
    const auto Net = ReadNetCounters();
    ASSERT_TRUE(Links.is_array());
    EXPECT_FALSE(Net.count("lo"));
    std::size_t Compared = 0;
    for (const auto& Link : Links) {
        const std::string Name = Link.value("ifname", "");
        if (Name == "lo" || !Link.contains("stats64"))
            continue;
        SCOPED_TRACE(Name);
        ASSERT_TRUE(Net.count(Name));
        // Doubles, for the tolerance: at 500,000,000 bytes the two may differ by 1,000,000 +
        // 5,000,000.
        const double Rx = Link["stats64"]["rx"]["bytes"].get<double>();
        const double Tx = Link["stats64"]["tx"]["bytes"].get<double>();
        // Read back to back: allow what a busy link moves meanwhile.
        EXPECT_NEAR(static_cast<double>(Net.at(Name).RxBytes), Rx, 1e6 + Rx * 0.01);
        EXPECT_NEAR(static_cast<double>(Net.at(Name).TxBytes), Tx, 1e6 + Tx * 0.01);
        ++Compared;
    }
    // The loop shows that ip's links are in Net; equal counts show that Net holds no interface
    // besides them.
    EXPECT_EQ(Compared, Net.size());
}
