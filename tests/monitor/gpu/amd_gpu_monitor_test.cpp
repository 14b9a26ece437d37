// The AMD monitor on fake sysfs, hwmon and debugfs trees (no machine here has an amdgpu
// device): discovery, the file readers, one sample with its conversions, per-process VRAM
// from amdgpu_vm_info and the sampler's life cycle.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_system_tree.h"
#include "monitor/amd_gpu_monitor.h"
#include "monitor/amd_gpu_monitor_internal.h"
#include "temp_dir.h"
#include "gpu_test_util.h"

namespace {

using namespace std::chrono_literals;
using namespace gpu_test;
using namespace amd_gpu;
using tarvik_test::FakeSystemTree;
namespace fs = std::filesystem;

// kMiB and this constant keep the expected sizes in bytes: 1024 * 2^20 is 2^30, so 8 * kGiB in
// VmInfoTable is 8589934592.
constexpr std::uint64_t kGiB = 1024 * kMiB;

// Keeps the snapshot's order, so comparing the result with a list checks the order of the devices
// as well as their names.
std::vector<std::string> Names(const AmdGpuMonitor& Monitor)
{
    std::vector<std::string> Result;
    for (const GpuTelemetryHistory& History : Monitor.Snapshot())
        Result.push_back(History.Device.Name);
    return Result;
}

} // namespace

TEST(amd, NoDrmDirectory)
{
    FakeSystemTree Tree;
    AmdGpuMonitor Monitor;
    EXPECT_FALSE(Monitor.Start());
    EXPECT_EQ(Monitor.Status(), "AMD GPU monitoring unavailable: /sys/class/drm not found.");
    EXPECT_FALSE(Monitor.IsAvailable());
    EXPECT_TRUE(Monitor.Snapshot().empty());
    // A file in its place is no directory either.
    Tree.Write(Tree.Sys("class/drm"), "");
    // The same monitor is started again on purpose: a failed Start must leave it able to try
    // discovery afresh and report the same failure.
    EXPECT_FALSE(Monitor.Start());
    EXPECT_EQ(Monitor.Status(), "AMD GPU monitoring unavailable: /sys/class/drm not found.");
}

TEST(amd, VendorAndDriverTests)
{
    // Each case begins with a card that discovery accepts and changes just the files its label
    // speaks of, so the first row, which edits nothing, proves the starting point.
    struct Case
    {
        const char* What;
        // Runs after the card is built and before discovery. Device is the path AddAmdCard
        // returned, the directory that holds vendor, uevent, driver and hwmon.
        std::function<void(FakeSystemTree&, const std::string& Device)> Edit;
        bool bAccepted;
    };
    const Case Cases[] = {
        {"amdgpu", [](FakeSystemTree&, const std::string&) {}, true},
        {"NVIDIA vendor", [](FakeSystemTree& T, const std::string& D) { T.Write(D + "/vendor", "0x10de\n"); }, false},
        {"Intel vendor", [](FakeSystemTree& T, const std::string& D) { T.Write(D + "/vendor", "0x8086\n"); }, false},
        {"capitals and a line feed", [](FakeSystemTree& T, const std::string& D) { T.Write(D + "/vendor", "0X1002\n"); },
         true},
        {"no vendor file", [](FakeSystemTree& T, const std::string& D) { T.Remove(D + "/vendor"); }, false},
        {"vendor with a suffix", [](FakeSystemTree& T, const std::string& D) { T.Write(D + "/vendor", "0x10021\n"); },
         false},
        {"bound to radeon",
         [](FakeSystemTree& T, const std::string& D) {
             // The driver link, the uevent line and the hwmon name can each identify amdgpu, so
             // all three are changed here. Leaving one as it was would make the rejection depend
             // on which source is asked first.
             T.Link(D + "/driver", "../../../../bus/pci/drivers/radeon");
             T.Write(D + "/uevent", "DRIVER=radeon\n");
             T.Write(D + "/hwmon/hwmon5/name", "radeon\n");
         },
         false},
        {"uevent fallback",
         [](FakeSystemTree& T, const std::string& D) {
             // With the link gone and the hwmon name spoiled, the DRIVER line in uevent is the one
             // source left, and it must be enough by itself.
             T.Remove(D + "/driver");
             T.Write(D + "/hwmon/hwmon5/name", "other\n");
         },
         true},
        {"uevent line with a carriage return",
         [](FakeSystemTree& T, const std::string& D) {
             // The DRIVER line has to match exactly: the carriage return makes it "amdgpu\r",
             // which is no match. The hwmon name is changed too, or the next fallback would accept
             // the card after all.
             T.Remove(D + "/driver");
             T.Write(D + "/uevent", "PCI_CLASS=30000\nDRIVER=amdgpu\r\n");
             T.Write(D + "/hwmon/hwmon5/name", "other\n");
         },
         false},
        {"hwmon name fallback",
         [](FakeSystemTree& T, const std::string& D) {
             // No link and no DRIVER line remain, so acceptance can come from the hwmon name
             // alone, which this case leaves untouched.
             T.Remove(D + "/driver");
             T.Write(D + "/uevent", "PCI_CLASS=30000\n");
         },
         true},
        {"no device directory", [](FakeSystemTree& T, const std::string& D) { T.Remove(D); }, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A new tree and a new monitor for each case keep one case's edits out of the next, and a
        // monitor that has already found a card would not look again.
        FakeSystemTree Tree;
        const std::string Device = Tree.AddAmdCard();
        C.Edit(Tree, Device);
        AmdGpuMonitor Monitor;
        EXPECT_EQ(Monitor.InitializeForTesting(), C.bAccepted);
        // One flag decides both the return value and the text, so a monitor that rejects a card
        // but still reports it as active fails here.
        EXPECT_EQ(Monitor.Status(), C.bAccepted ? "AMD sysfs active: 1 Radeon GPU(s)." : "No AMD amdgpu GPU found.");
    }
}

TEST(amd, OnlyCardEntriesAreExamined)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    // Connectors and render nodes never count, even with an AMD device under them.
    for (const char* Entry : {"card0-DP-1", "renderD128", "controlD64"}) {
        // Each entry gets a valid AMD vendor and an amdgpu driver line, so its name is the only
        // ground left for passing it over. With poorer files the test would pass for the wrong
        // reason.
        const std::string Device = Tree.Sys(std::string("class/drm/") + Entry + "/device");
        Tree.Write(Device + "/vendor", "0x1002\n");
        Tree.Write(Device + "/uevent", "DRIVER=amdgpu\n");
    }
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    EXPECT_EQ(Monitor.Status(), "AMD sysfs active: 1 Radeon GPU(s).");
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories.size(), 1u);
    EXPECT_EQ(Histories[0].Device.Index, 0u);
    EXPECT_EQ(Histories[0].Device.Name, "AMD Radeon RX 7900 XTX");
    // Discovery lists the device but takes no sample; samples come from sampling passes.
    EXPECT_TRUE(Histories[0].Samples.empty());
    EXPECT_TRUE(Histories[0].Device.Uuid.empty());
    // A second discovery changes nothing.
    Tree.AddAmdCard({.Number = 1});
    // The call succeeds because a device is already known, and card1 stays unseen. A rescan needs
    // a Stop first, as StopForgetsAndStartRediscovers shows.
    EXPECT_TRUE(Monitor.InitializeForTesting());
    EXPECT_EQ(Monitor.Snapshot().size(), 1u);
}

TEST(amd, TwoCardsInListingOrder)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard({.Number = 0, .ProductName = "First\n"});
    Tree.AddAmdCard({.Number = 1, .ProductName = "Second\n"});
    std::vector<std::string> Listed;
    // The order of a directory_iterator is unspecified, so the expected order is taken from the
    // same directory at run time. A fixed "First, Second" could fail on another file system.
    for (const auto& Entry : fs::directory_iterator(Tree.Sys("class/drm"))) {
        const std::string Name = Entry.path().filename().string();
        if (Name == "card0")
            Listed.push_back("First");
        if (Name == "card1")
            Listed.push_back("Second");
    }
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    EXPECT_EQ(Monitor.Status(), "AMD sysfs active: 2 Radeon GPU(s).");
    EXPECT_EQ(Names(Monitor), Listed);
    const auto Histories = Monitor.Snapshot();
    // Index is the position in the order of discovery, not the number in the card's name: if card1
    // is listed first, it gets index 0.
    EXPECT_EQ(Histories[0].Device.Index, 0u);
    EXPECT_EQ(Histories[1].Device.Index, 1u);
}

TEST(amd, DeviceNames)
{
    struct Case
    {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Files; // name, content ("" = absent)
        std::string Name;
    };
    // The rows walk down the order of preference: product_name, then model, then the PCI device id
    // with the card's entry name, then the entry name alone. A file holding just a line feed
    // counts as having no name, and trailing blanks are trimmed, as in "Radeon Pro W7800  ".
    const Case Cases[] = {
        {"product name", {{"product_name", "Radeon RX 6800\n"}, {"model", "ignored\n"}}, "Radeon RX 6800"},
        {"empty product name, model", {{"product_name", "\n"}, {"model", "Radeon Pro W7800  \n"}}, "Radeon Pro W7800"},
        {"device id", {{"device", "0x73bf\n"}}, "AMD Radeon 0x73bf (card1)"},
        {"empty device id", {{"device", "\n"}}, "AMD Radeon (card1)"},
        {"nothing readable", {}, "AMD Radeon (card1)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeSystemTree Tree;
        const std::string Card = Tree.Sys("class/drm/card1");
        // BuildDeviceName is called directly, so the card needs no vendor or driver files; a bare
        // device directory is enough for the last row.
        Tree.MakeDirectory(Card + "/device");
        for (const auto& [File, Content] : C.Files)
            Tree.Write(Card + "/device/" + File, Content);
        EXPECT_EQ(BuildDeviceName(Card, Card + "/device"), C.Name);
    }
    // Through discovery too.
    FakeSystemTree Tree;
    const std::string Device = Tree.AddAmdCard({.Number = 1, .ProductName = ""});
    Tree.Write(Device + "/device", "0x73bf\n");
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    EXPECT_EQ(Names(Monitor), std::vector<std::string>{"AMD Radeon 0x73bf (card1)"});
}

TEST(amd, HwmonChoice)
{
    FakeSystemTree Tree;
    const std::string Device = Tree.AddAmdCard();
    EXPECT_EQ(FindHwmonPath(Device), Tree.AmdHwmon(0));

    // No entry named amdgpu: the first directory in listing order.
    Tree.Write(Tree.AmdHwmon(0) + "/name", "k10temp\n");
    // A plain file beside the directories must not be taken for the hwmon directory, even if it is
    // listed first.
    Tree.Write(Device + "/hwmon/not-a-directory", "x\n");
    // Works out the expected answer by the same rule, the first entry that is a directory, since
    // the listing order is not known beforehand.
    std::optional<std::string> First;
    for (const auto& Entry : fs::directory_iterator(Device + "/hwmon"))
        if (!First && Entry.is_directory())
            First = Entry.path().string();
    EXPECT_EQ(FindHwmonPath(Device), First);

    // An hwmon directory with no entries and a missing one must give the same answer, and neither
    // may raise an error: a card without sensors is still usable, as DeviceWithoutHwmon shows.
    Tree.Remove(Device + "/hwmon");
    Tree.MakeDirectory(Device + "/hwmon");
    EXPECT_EQ(FindHwmonPath(Device), std::nullopt);
    Tree.Remove(Device + "/hwmon");
    EXPECT_EQ(FindHwmonPath(Device), std::nullopt);
}

TEST(amd, DebugfsPathForCard)
{
    FakeSystemTree Tree;
    Tree.Write(Tree.Debug("dri/0/amdgpu_vm_info"), "");
    Tree.Write(Tree.Debug("dri/12/amdgpu_vm_info"), "");
    struct Case
    {
        const char* Entry;
        std::string Path;
    };
    // The digits after "card" choose the directory under dri, so card12 must lead to dri/12 and
    // not to dri/1. The whole rest of the name has to be a number, which rules out card1a, and the
    // file has to exist, which rules out card3.
    const Case Cases[] = {
        {"card0", Tree.Debug("dri/0/amdgpu_vm_info")},
        {"card12", Tree.Debug("dri/12/amdgpu_vm_info")},
        {"card3", ""},      // no such file
        {"card", ""},       // no number
        {"cardX", ""},      // not a number
        {"card1a", ""},
        {"renderD128", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DebugfsVmInfoPathForCard(C.Entry), C.Path) << C.Entry;
}

TEST(amd, ReadNumberFile)
{
    tarvik_test::TempDir Folder;
    struct Case
    {
        std::optional<std::string> Content; // nullopt: no file
        std::optional<std::int32_t> Signed;
        std::optional<std::uint64_t> Unsigned;
    };
    // Parsing starts at the first character and stops at the first one that is no digit: "12abc"
    // gives 12, while a leading blank or plus sign gives nothing. A value outside the type's range
    // also gives nothing instead of wrapping: 99999999999 is above the int32 maximum of 2147483647
    // but fits in 64 bits, and 18446744073709551616 is 2^64, one too many for uint64.
    const Case Cases[] = {
        {"42", 42, 42},
        {"42\n", 42, 42},
        {"-7", -7, std::nullopt},
        {" 42", std::nullopt, std::nullopt},
        {"+42", std::nullopt, std::nullopt},
        {"12abc", 12, 12},
        {"1234 watts", 1234, 1234},
        {"", std::nullopt, std::nullopt},
        {"\n", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"99999999999", std::nullopt, 99999999999ull},
        {"18446744073709551615", std::nullopt, std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        // Every case has its own file name. With a shared one, the case without a file would read
        // what the case before it had written.
        const std::string Path = Folder / ("value" + std::to_string(Index++));
        if (C.Content)
            tarvik_test::WriteFile(Path, *C.Content);
        SCOPED_TRACE(C.Content.value_or("(no file)"));
        EXPECT_EQ(ReadNumberFile<std::int32_t>(Path), C.Signed);
        EXPECT_EQ(ReadNumberFile<std::uint64_t>(Path), C.Unsigned);
    }
    // Only the first line counts; trailing white space goes, leading white space stays.
    tarvik_test::WriteFile(Folder / "text", "  first line \t\r\nsecond\n");
    EXPECT_EQ(ReadTextFile(Folder / "text"), std::optional<std::string>("  first line"));
    tarvik_test::WriteFile(Folder / "empty", "");
    EXPECT_EQ(ReadTextFile(Folder / "empty"), std::optional<std::string>(""));
    // A missing file gives nullopt, while an empty one gives a value, so callers can tell the two
    // apart.
    EXPECT_EQ(ReadTextFile(Folder / "missing"), std::nullopt);
    // An oversized line is cut, never read whole.
    tarvik_test::WriteFile(Folder / "huge", std::string(1 << 20, '7'));
    // The file holds 1048576 characters on one line and 65536 of them are kept.
    EXPECT_EQ(ReadTextFile(Folder / "huge")->size(), 64u * 1024u);
    // What is left after the cut is still a run of 65536 sevens, far beyond uint64, so the number
    // reader must report nothing and not a shortened value.
    EXPECT_EQ(ReadNumberFile<std::uint64_t>(Folder / "huge"), std::nullopt);
}

TEST(amd, ReadDpmClockMHz)
{
    tarvik_test::TempDir Folder;
    struct Case
    {
        std::string Table;
        std::optional<std::int32_t> Clock;
    };
    // The clock is the number after the colon on a line marked with an asterisk, and blanks before
    // the number are allowed. A marked line without a usable number is passed over and the search
    // goes on: "1: *" yields to 1000, and -5 yields to 7. Without any mark, no clock is reported,
    // even if the table lists some.
    const Case Cases[] = {
        {"0: 500Mhz\n1: 800Mhz *\n2: 1000Mhz\n", 800},
        {"0: 500Mhz\n1: 800Mhz\n2: 1000Mhz\n", std::nullopt},
        {"0: 500Mhz\n1: *\n2: 1000Mhz *\n", 1000},
        {"*0 500Mhz\n", std::nullopt},
        {"1:   96Mhz *", 96},
        {"0: -5Mhz *\n1: 7Mhz *\n", 7},
        {"0: 99999999999Mhz *\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Table);
        tarvik_test::WriteFile(Folder / "pp_dpm_sclk", C.Table);
        EXPECT_EQ(ReadDpmClockMHz(Folder / "pp_dpm_sclk"), C.Clock);
    }
    EXPECT_EQ(ReadDpmClockMHz(Folder / "missing"), std::nullopt);
}

TEST(amd, OneSampleWithItsConversions)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    Monitor.RunSamplingPassForTesting();
    // The at() calls throw if the device or the sample is missing, so the test fails cleanly
    // instead of reading past the end of a vector.
    const GpuTelemetrySample S = Monitor.Snapshot().at(0).Samples.at(0);
    EXPECT_GT(S.TimestampSeconds, 0.0);
    EXPECT_EQ(S.TemperatureC, 52);
    EXPECT_EQ(S.GpuUtilizationPercent, 37);
    EXPECT_EQ(S.MemoryUtilizationPercent, 12);
    EXPECT_EQ(S.VramUsedBytes, 2147483648u);
    // Exactly 24560 MiB. The figure is above 2^32, so a 32-bit step anywhere on the way would show
    // up here.
    EXPECT_EQ(S.VramTotalBytes, 25753026560u);
    EXPECT_DOUBLE_EQ(S.PowerWatts, 145.0);
    // The higher limit, power1_cap_max, is preferred. SampleFieldTable removes that file and then
    // gets 300 W.
    EXPECT_DOUBLE_EQ(S.PowerLimitWatts, 339.0);
    EXPECT_EQ(S.FanPercent, 50);
    EXPECT_EQ(S.GraphicsClockMHz, 2100);
    EXPECT_EQ(S.MemoryClockMHz, 1249);
    // -1 stands for a value that was not obtained, in whole numbers and in doubles alike. Byte
    // counts are unsigned and use 0 instead.
    EXPECT_DOUBLE_EQ(S.FrameTimeMs, -1.0);
    // Never read for AMD.
    EXPECT_EQ(S.EncoderUtilizationPercent, -1);
    EXPECT_EQ(S.SmClockMHz, -1);
    EXPECT_EQ(S.PcieGeneration, -1);
    EXPECT_EQ(S.Bar1TotalBytes, 0u);
    EXPECT_DOUBLE_EQ(S.DefaultPowerLimitWatts, -1.0);
}

TEST(amd, SampleFieldTable)
{
    struct Case
    {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Hwmon;  // file, content ("" = remove)
        std::vector<std::pair<std::string, std::string>> Device; // file, content ("" = remove)
        std::function<void(const GpuTelemetrySample&)> Check;
    };
    // Raw values are scaled, then limited. Fan duty is a share of 255: 128 * 100 / 255 is 50.2 and
    // becomes 50, while 300 would give 117 and is held at 100. Temperatures are in thousandths of
    // a degree and lose their fraction towards zero, so 45500 gives 45 and -2500 gives -2, not -3.
    // Power is in microwatts: 99500000 is 99.5 W.
    const Case Cases[] = {
        {"pwm 128", {{"pwm1", "128\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.FanPercent, 50); }},
        {"pwm 255", {{"pwm1", "255\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.FanPercent, 100); }},
        {"pwm 0", {{"pwm1", "0\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.FanPercent, 0); }},
        {"pwm 300", {{"pwm1", "300\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.FanPercent, 100); }},
        {"45.5 degrees", {{"temp1_input", "45500\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.TemperatureC, 45); }},
        {"-2.5 degrees", {{"temp1_input", "-2500\n"}}, {}, [](const auto& S) { EXPECT_EQ(S.TemperatureC, -2); }},
        {"busy 150 and -3", {}, {{"gpu_busy_percent", "150\n"}, {"mem_busy_percent", "-3\n"}},
         [](const auto& S) {
             EXPECT_EQ(S.GpuUtilizationPercent, 100);
             // A negative reading is raised to 0, not turned into -1, because -1 would mean that
             // the file could not be read.
             EXPECT_EQ(S.MemoryUtilizationPercent, 0);
         }},
        {"cap alone", {{"power1_cap_max", ""}}, {}, [](const auto& S) { EXPECT_DOUBLE_EQ(S.PowerLimitWatts, 300.0); }},
        {"power input when no average", {{"power1_average", ""}, {"power1_input", "99500000\n"}}, {},
         [](const auto& S) { EXPECT_DOUBLE_EQ(S.PowerWatts, 99.5); }},
        {"2.1 GHz wins over the DPM table", {}, {{"pp_dpm_sclk", "0: 500Mhz *\n"}},
         [](const auto& S) { EXPECT_EQ(S.GraphicsClockMHz, 2100); }},
        {"DPM tables when hwmon has no clocks", {{"freq1_input", ""}, {"freq2_input", "garbage\n"}}, {},
         [](const auto& S) {
             // A removed file and an unreadable one lead to the same fallback: freq1_input is gone
             // and freq2_input holds garbage, and both clocks come from the DPM tables.
             EXPECT_EQ(S.GraphicsClockMHz, 1800);
             EXPECT_EQ(S.MemoryClockMHz, 1249);
         }},
        {"malformed files", {{"temp1_input", "hot\n"}}, {{"mem_info_vram_used", "-5\n"}, {"gpu_busy_percent", ""}},
         [](const auto& S) {
             EXPECT_EQ(S.TemperatureC, -1);
             // "-5" is no unsigned number, so the reading fails and the field keeps its 0 for
             // unknown. It must not wrap to a huge byte count.
             EXPECT_EQ(S.VramUsedBytes, 0u);
             EXPECT_EQ(S.GpuUtilizationPercent, -1);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeSystemTree Tree;
        const std::string Device = Tree.AddAmdCard();
        AmdGpuMonitor Monitor;
        // Discovery runs before the edits, so every change has to be picked up by the sampling
        // pass itself. The monitor may keep paths from discovery, but not file contents.
        ASSERT_TRUE(Monitor.InitializeForTesting());
        const auto Apply = [&](const std::string& Folder, const auto& Files) {
            for (const auto& [File, Content] : Files) {
                // Removal is chosen by empty content, so this table cannot describe a file that
                // exists and is empty.
                if (Content.empty())
                    Tree.Remove(Folder + "/" + File);
                else
                    Tree.Write(Folder + "/" + File, Content);
            }
        };
        Apply(Tree.AmdHwmon(0), C.Hwmon);
        Apply(Device, C.Device);
        Monitor.RunSamplingPassForTesting();
        C.Check(Monitor.Snapshot().at(0).Samples.at(0));
    }
}

TEST(amd, DeviceWithoutHwmon)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard({.bHwmon = false});
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    Monitor.RunSamplingPassForTesting();
    const GpuTelemetrySample S = Monitor.Snapshot().at(0).Samples.at(0);
    EXPECT_EQ(S.TemperatureC, -1);
    EXPECT_EQ(S.FanPercent, -1);
    EXPECT_DOUBLE_EQ(S.PowerWatts, -1.0);
    EXPECT_DOUBLE_EQ(S.PowerLimitWatts, -1.0);
    // The clocks have a second source in the card's own directory, the DPM tables, so they survive
    // the loss of hwmon. Temperature, fan and power have none and stay at -1.
    EXPECT_EQ(S.GraphicsClockMHz, 1800);
    EXPECT_EQ(S.MemoryClockMHz, 1249);
    EXPECT_EQ(S.GpuUtilizationPercent, 37);

    // A device removed while the monitor runs: missing values, time stamp still set.
    Tree.Remove(Tree.Sys("class/drm/card0"));
    Monitor.RunSamplingPassForTesting();
    // The vanished card keeps its place and its history, and the new pass adds a second sample,
    // which is why index 1 is read.
    const GpuTelemetrySample Gone = Monitor.Snapshot().at(0).Samples.at(1);
    EXPECT_GT(Gone.TimestampSeconds, 0.0);
    EXPECT_EQ(Gone.GpuUtilizationPercent, -1);
    EXPECT_EQ(Gone.GraphicsClockMHz, -1);
}

TEST(amd, VmInfoTable)
{
    const std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        const char* What;
        std::string Text;
        // Pid and bytes in ascending order, since the test sorts what it has read before
        // comparing.
        std::vector<std::pair<int, std::uint64_t>> Expected;
    };
    // A pid or process line sets the owner of the vram lines after it. Each vram line adds its
    // largest figure, so "1 MiB of 2 MiB" adds 2 MiB, and repeated pids are summed. Units count in
    // steps of 1024, GB included. 17179869184 GiB is 2^34 * 2^30 = 2^64 and is dropped, while one
    // GiB less still fits; adding that figure twice stops at the maximum. A pid too large for int
    // owns nothing, so its vram line is lost.
    const Case Cases[] = {
        {"12 MiB and 4096 KiB", "pid 1234 command Xorg:\n\tvram usage: 12 MiB\n\tVRAM 4096 KiB\n", {{1234, 16 * kMiB}}},
        {"total without used", "pid 5\nvram total: 8 GiB\n", {}},
        {"used total", "pid 5\nVRAM used total: 8 GiB\n", {{5, 8 * kGiB}}},
        {"lines before any pid", "vram 5 MiB\npid 7\nvram 1 MiB\n", {{7, kMiB}}},
        {"process 0 keeps the current one", "pid 7\nvram 1 MiB\nprocess 0 idle\nvram 2 MiB\n", {{7, 3 * kMiB}}},
        {"process word", "Process 31 firefox\nvram 2 MiB\n", {{31, 2 * kMiB}}},
        {"1.5 GB", "pid 8\nvram: 1.5 GB\n", {{8, 3 * kGiB / 2}}},
        {"no unit", "pid 9\nvram: 100\n", {{9, 100}}},
        {"pid and vram on one line", "pid 12 vram 3 MiB\n", {{12, 3 * kMiB}}},
        {"largest figure of a line", "pid 13\nvram 1 MiB of 2 MiB\n", {{13, 2 * kMiB}}},
        {"numbers before vram ignored", "pid 14\n900 GiB then vram 1 KiB\n", {{14, 1024}}},
        {"pid too large", "pid 99999999999\nvram 1 MiB\n", {}},
        {"2^64 bytes passed over", "pid 10\nvram 17179869184 GiB\n", {}},
        {"99999999999 GiB passed over", "pid 10\nvram 99999999999 GiB\n", {}},
        {"just below 2^64", "pid 10\nvram 17179869183 GiB\n", {{10, 17179869183ull * kGiB}}},
        {"sum saturates", "pid 11\nvram 17179869183 GiB\nvram 17179869183 GiB\n", {{11, Max}}},
        {"digits beyond any double", "pid 15\nvram " + std::string(400, '9') + " B\nvram 1 KiB\n", {{15, 1024}}},
        {"two processes", "pid 1\nvram 1 KiB\npid 2\nvram 2 KiB\npid 1\nvram 1 KiB\n", {{1, 2048}, {2, 2048}}},
    };
    tarvik_test::TempDir Folder;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        tarvik_test::WriteFile(Folder / "amdgpu_vm_info", C.Text);
        std::vector<std::pair<int, std::uint64_t>> Seen;
        for (const GpuProcessMemory& Entry : ReadAmdProcessMemory(Folder / "amdgpu_vm_info"))
            Seen.push_back({Entry.Pid, Entry.VramUsedBytes});
        // The order in which the reader returns processes is not part of its contract here, so
        // both sides are compared sorted.
        std::sort(Seen.begin(), Seen.end());
        EXPECT_EQ(Seen, C.Expected);
    }
    EXPECT_TRUE(ReadAmdProcessMemory("").empty());
    // An unreadable file gives an empty list, not an error, so a pass can go on for a user who may
    // not read debugfs.
    EXPECT_TRUE(ReadAmdProcessMemory(Folder / "missing").empty());
    EXPECT_DOUBLE_EQ(UnitMultiplier("GiB"), 1073741824.0);
    EXPECT_DOUBLE_EQ(UnitMultiplier("b"), 1.0);
    EXPECT_DOUBLE_EQ(UnitMultiplier(""), 1.0);
}

TEST(amd, PassReplacesProcessMemory)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    Monitor.RunSamplingPassForTesting();
    auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories[0].ProcessMemory.size(), 1u);
    EXPECT_EQ(Histories[0].ProcessMemory[0].Pid, 1234);
    EXPECT_EQ(Histories[0].ProcessMemory[0].VramUsedBytes, 16 * kMiB);
    // The file still exists but names no process. The list from the pass before must disappear, or
    // processes that have ended would seem to hold memory for ever.
    Tree.Write(Tree.Debug("dri/0/amdgpu_vm_info"), "no clients\n");
    Monitor.RunSamplingPassForTesting();
    Histories = Monitor.Snapshot();
    EXPECT_TRUE(Histories[0].ProcessMemory.empty());
}

TEST(amd, HistoryKeepsTheNewest6000Samples)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard({.bHwmon = false, .bVmInfo = false});
    AmdGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.InitializeForTesting());
    Monitor.RunSamplingPassForTesting();
    Monitor.RunSamplingPassForTesting();
    // Taken while the history is still short; it should be the oldest sample left once the first
    // one has been pushed out.
    const double Second = Monitor.Snapshot()[0].Samples[1].TimestampSeconds;
    // Two passes are done already and the loop adds 5999, which makes 6001, one more than the
    // limit. Exactly one sample is dropped, and it must be the oldest.
    for (int Pass = 2; Pass < 6001; ++Pass)
        Monitor.RunSamplingPassForTesting();
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories[0].Samples.size(), 6000u);
    // Exact comparison of doubles is right here: both sides are the same stored value and nothing
    // is recalculated.
    EXPECT_EQ(Histories[0].Samples.front().TimestampSeconds, Second);
}

TEST(amd, SettingsAreClamped)
{
    AmdGpuMonitor Monitor;
    // The first two checks fix the defaults of a new monitor, before any setter has run.
    EXPECT_EQ(Monitor.SampleIntervalForTesting(), 1000ms);
    EXPECT_EQ(Monitor.InitialSampleDelayForTesting(), 0ms);
    Monitor.SetSampleInterval(50ms);
    // Values out of range are moved to the nearest limit, not refused. The interval runs from 100
    // to 10000 ms; the delay has the same upper limit but may be 0.
    EXPECT_EQ(Monitor.SampleIntervalForTesting(), 100ms);
    Monitor.SetSampleInterval(20000ms);
    EXPECT_EQ(Monitor.SampleIntervalForTesting(), 10000ms);
    Monitor.SetInitialSampleDelay(-5ms);
    EXPECT_EQ(Monitor.InitialSampleDelayForTesting(), 0ms);
    Monitor.SetInitialSampleDelay(20000ms);
    EXPECT_EQ(Monitor.InitialSampleDelayForTesting(), 10000ms);
}

TEST(amd, PauseDuringTheInitialDelayEndsWithoutAPass)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    AmdGpuMonitor Monitor;
    // The monitor is handed over before it has been started, with its card already in place, so
    // that discovery can succeed when the helper runs it.
    CheckPauseDuringTheDelay(Monitor);
}

TEST(amd, StopForgetsAndStartRediscovers)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    AmdGpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
    // Start on a running monitor reports success and leaves the sampler at work.
    EXPECT_TRUE(Monitor.Start());
    // Waiting for two samples proves that the sampler repeats its pass; a single one could come
    // from the first pass alone.
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 2; }));
    Monitor.Stop();
    EXPECT_FALSE(Monitor.IsAvailable());
    EXPECT_TRUE(Monitor.Snapshot().empty());
    // Stop clears the devices and their histories but leaves the last status text, so the text
    // alone does not tell whether the monitor is running. IsAvailable does.
    EXPECT_EQ(Monitor.Status(), "AMD sysfs active: 1 Radeon GPU(s).");

    Tree.AddAmdCard({.Number = 1, .ProductName = "Second\n"});
    // Ten seconds is the longest delay allowed. It holds back the first pass, so the histories
    // seen after Start are empty because they are new, not because of lucky timing.
    Monitor.SetInitialSampleDelay(10000ms);
    ASSERT_TRUE(Monitor.Start());
    // The snapshot has to come before Stop, which empties the list.
    const auto Histories = Monitor.Snapshot();
    Monitor.Stop();
    ASSERT_EQ(Histories.size(), 2u);
    for (const GpuTelemetryHistory& History : Histories)
        EXPECT_TRUE(History.Samples.empty());
    EXPECT_EQ(Monitor.Status(), "AMD sysfs active: 2 Radeon GPU(s).");
}

TEST(amd, NewIntervalDuringTheInitialDelayRestartsIt)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    AmdGpuMonitor Monitor;
    // The monitor still has its default settings here; the helper makes every change to the
    // interval and the delay.
    CheckNewIntervalRestartsTheDelay(Monitor);
}

// debugfs is readable by root only: an ordinary user's monitor finds the GPU but no
// per-process figures.
TEST(amd, DebugfsNotVisibleToAnOrdinaryUser)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    Tree.OpenToEveryone(Tree.Debug("dri"));
    // Comes after OpenToEveryone so that 0700 is the mode dri ends up with; in the other order the
    // directory could be opened again.
    ASSERT_EQ(::chmod(Tree.Debug("dri").c_str(), 0700), 0);
    // The monitor runs in a separate program because the user is changed for a whole process. The
    // two roots are passed as arguments, since the child does not share this process's objects.
    const std::string Command = std::string(tarvik_test::BuildPath("amd_probe")) + " " + Tree.Sys() + " " + Tree.Debug();
    // The control run: the same command without a change of user finds one process, so the 0 below
    // can come only from the missing permission.
    EXPECT_EQ(RunCommand(Command),
              "AMD sysfs active: 1 Radeon GPU(s).\n0 AMD Radeon RX 7900 XTX processes=1\n");
    // Changing to user 65534 needs root rights, so this test has to run as root. The GPU must
    // still be found, because sysfs stays readable and only dri is closed.
    EXPECT_EQ(RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + Command),
              "AMD sysfs active: 1 Radeon GPU(s).\n0 AMD Radeon RX 7900 XTX processes=0\n");
}

// Readers and the sampler meet only under the monitor's lock (run under ThreadSanitizer).
TEST(amd, SnapshotWhileSampling)
{
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    Tree.AddAmdCard({.Number = 1});
    AmdGpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
    // The lambda receives the histories and the status read while the sampler is running, so its
    // checks must hold at any moment, including before the first pass.
    EXPECT_TRUE(ReadWhileSampling(Monitor, 5, [](const auto& Histories, const std::string& Status) {
        for (const GpuTelemetryHistory& History : Histories)
            if (!History.Samples.empty()) {
                // The fake temperature never changes, so any other value would mean that a
                // half-written sample was seen. The check for emptiness comes first because back()
                // on an empty vector is undefined.
                EXPECT_EQ(History.Samples.back().TemperatureC, 52);
            }
        EXPECT_EQ(Status, "AMD sysfs active: 2 Radeon GPU(s).");
    }));
    Monitor.Stop();
}
