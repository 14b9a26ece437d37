// The NVIDIA monitor against the stand-in library: discovery and its status sentences, the
// symbol fallbacks, one sample with its conversions, per-process memory and the sampler
// thread. Sampler cases check the order and count of passes; where time matters they only
// assert lower bounds or generous upper ones.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_nvml/fake_nvml_scenario.h"
#include "monitor/nvml_gpu_monitor.h"
#include "temp_dir.h"
#include "gpu_test_util.h"

namespace {

using namespace std::chrono_literals;
using namespace gpu_test;
using tarvik_test::FakeNvml;
using tarvik_test::FakeNvmlOneDevice;

// Initialises the monitor through one direct read, then makes one sampling pass.
void InitialiseAndPass(NvmlGpuMonitor& Monitor)
{
    // The direct read adds nothing to the history: PassWithoutProcessesEmptiesTheList counts two
    // samples after this helper and one further pass. ASSERT_TRUE needs a function that returns
    // void, and when it fails it leaves this helper, not the calling test.
    GpuTelemetrySample Probe;
    ASSERT_TRUE(Monitor.ReadCurrentSample(&Probe));
    Monitor.RunSamplingPassForTesting();
}

// Compares S field by field with a default-constructed sample, so the missing values are not
// spelled out here. The timestamp is left out on purpose of the rule: a failed read still sets it.
// A field added to GpuTelemetrySample has to be added here by hand, or a stray value in it goes
// unnoticed.
bool AllMissing(const GpuTelemetrySample& S)
{
    const GpuTelemetrySample M;
    return S.TemperatureC == M.TemperatureC && S.GpuUtilizationPercent == M.GpuUtilizationPercent &&
           S.MemoryUtilizationPercent == M.MemoryUtilizationPercent &&
           S.EncoderUtilizationPercent == M.EncoderUtilizationPercent &&
           S.DecoderUtilizationPercent == M.DecoderUtilizationPercent && S.VramUsedBytes == M.VramUsedBytes &&
           S.VramTotalBytes == M.VramTotalBytes && S.Bar1UsedBytes == M.Bar1UsedBytes &&
           S.Bar1TotalBytes == M.Bar1TotalBytes && S.PowerWatts == M.PowerWatts &&
           S.PowerLimitWatts == M.PowerLimitWatts && S.DefaultPowerLimitWatts == M.DefaultPowerLimitWatts &&
           S.MinimumPowerLimitWatts == M.MinimumPowerLimitWatts &&
           S.MaximumPowerLimitWatts == M.MaximumPowerLimitWatts && S.FanPercent == M.FanPercent &&
           S.GraphicsClockMHz == M.GraphicsClockMHz && S.SmClockMHz == M.SmClockMHz &&
           S.MemoryClockMHz == M.MemoryClockMHz && S.VideoClockMHz == M.VideoClockMHz &&
           S.PerformanceState == M.PerformanceState && S.PcieGeneration == M.PcieGeneration &&
           S.PcieWidth == M.PcieWidth && S.PcieReceiveMiBPerSecond == M.PcieReceiveMiBPerSecond &&
           S.PcieTransmitMiBPerSecond == M.PcieTransmitMiBPerSecond &&
           S.PerformanceLimitReasons == M.PerformanceLimitReasons && S.FrameTimeMs == M.FrameTimeMs;
}

// Counts matches by searching again one character after the last hit, so overlapping ones count
// too: "aa" occurs twice in "aaa". Word must not be empty, since an empty word matches at every
// position.
std::size_t Occurrences(const std::string& Text, const std::string& Word)
{
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1))
        ++Count;
    return Count;
}

} // namespace

TEST(nvml, HistoryKeepsTheNewest6000Samples)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    InitialiseAndPass(Monitor);
    // The number is copied out now because the pass that overflows the history drops this very
    // sample.
    const double First = Monitor.Snapshot().front().Samples.front().TimestampSeconds;
    // The helper made pass one and this loop makes 6000 more, so 6001 samples meet a limit of 6000
    // and exactly the first is lost. The later front timestamp shows that the oldest went, not the
    // newest.
    for (int Pass = 1; Pass < 6001; ++Pass)
        Monitor.RunSamplingPassForTesting();
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories.size(), 1u);
    ASSERT_EQ(Histories[0].Samples.size(), 6000u);
    EXPECT_GT(Histories[0].Samples.front().TimestampSeconds, First);

    // The record's own rule, for any monitor that appends.
    GpuTelemetryHistory History;
    // The temperature serves as a serial number. Samples 0 to 6000 go in, number 0 falls out, and
    // 1 and 6000 are left at the two ends.
    for (int Index = 0; Index < 6001; ++Index) {
        GpuTelemetrySample Sample;
        Sample.TemperatureC = Index;
        AppendGpuSample(History, Sample);
    }
    ASSERT_EQ(History.Samples.size(), 6000u);
    EXPECT_EQ(History.Samples.front().TemperatureC, 1);
    EXPECT_EQ(History.Samples.back().TemperatureC, 6000);
}

TEST(nvml, PassWithoutProcessesEmptiesTheList)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice() + "dev0.compute_procs 1234:104857600\n");
    NvmlGpuMonitor Monitor;
    InitialiseAndPass(Monitor);
    ASSERT_EQ(Monitor.Snapshot()[0].ProcessMemory.size(), 1u);
    // Write replaces the whole scenario, so the process line is gone for the next pass. The
    // monitor must then clear its list instead of keeping process 1234, while the samples go on
    // growing to two.
    Fake.Write(FakeNvmlOneDevice());
    Monitor.RunSamplingPassForTesting();
    const auto Histories = Monitor.Snapshot();
    EXPECT_TRUE(Histories[0].ProcessMemory.empty());
    EXPECT_EQ(Histories[0].Samples.size(), 2u);
}

TEST(nvml, DiscoveryStatusSentences)
{
    const std::string Healthy = FakeNvmlOneDevice();
    struct Case
    {
        const char* What;
        std::string Library; // empty: the full variant
        std::string Scenario;
        bool bStarts;
        std::string Status;
        std::vector<std::string> Names;
    };
    // The first five cases end without a usable device and Start must fail; the other three start.
    // A device without a name or with a null handle is left out of the histories and of the number
    // in the status, so "count 2" can still give "1 NVIDIA GPU(s)".
    const Case Cases[] = {
        {"no library", "/nonexistent/libnvidia-ml.so.1", Healthy, false,
         "NVML unavailable / NVIDIA GPU monitoring disabled.", {}},
        {"init refused", "", "init.result 1\n" + Healthy, false, "NVML initialization failed.", {}},
        {"count 0", "", "count 0\n", false, "No NVIDIA GPU found.", {}},
        {"count query fails", "", Healthy + "count.result 999\n", false, "No NVIDIA GPU found.", {}},
        {"no device has a name", "", "count 1\n", false, "No NVIDIA GPU found.", {}},
        {"second device refuses its name", "", Healthy + "count 2\n", true, "NVML active: 1 NVIDIA GPU(s).",
         {"NVIDIA GeForce RTX Fake"}},
        {"null handle skipped", "", Healthy + "count 2\ndev0.handle null\ndev1.name Second\n", true,
         "NVML active: 1 NVIDIA GPU(s).", {"Second"}},
        {"two devices", "", Healthy + "count 2\ndev1.name Second\n", true, "NVML active: 2 NVIDIA GPU(s).",
         {"NVIDIA GeForce RTX Fake", "Second"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(C.Scenario);
        // The override has to be in place before Start, which is where the library is loaded. An
        // empty Library keeps the variant that FakeNvml chose.
        if (!C.Library.empty())
            SetNvmlLibraryPathForTesting(C.Library);
        NvmlGpuMonitor Monitor;
        EXPECT_EQ(Monitor.Start(), C.bStarts);
        EXPECT_EQ(Monitor.Status(), C.Status);
        EXPECT_EQ(Monitor.IsAvailable(), C.bStarts);
        Monitor.PauseSampling();
        const auto Histories = Monitor.Snapshot();
        // Fatal on purpose of the loop below, which uses one index for both lists and would run
        // past Names if the sizes differed.
        ASSERT_EQ(Histories.size(), C.Names.size());
        for (std::size_t Index = 0; Index < Histories.size(); ++Index)
            EXPECT_EQ(Histories[Index].Device.Name, C.Names[Index]);
        // Stop is also called after the failed starts, where it must be harmless and must not log
        // a shutdown.
        Monitor.Stop();
        // The library is closed after a failed start and shut down once after a good one.
        const std::string Log = Fake.Log();
        EXPECT_EQ(Occurrences(Log, "nvmlShutdown"), C.bStarts ? 1u : 0u) << Log;
    }
}

TEST(nvml, SecondDeviceRefusingItsNameLeavesIndexZero)
{
    // Here the name query itself returns an error, while the table above just leaves the second
    // name unset. Initialisation goes through ReadCurrentSample instead of Start, so both ways in
    // must skip the device alike.
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice() + "count 2\ndev1.name.result 3\n");
    NvmlGpuMonitor Monitor;
    GpuTelemetrySample Sample;
    ASSERT_TRUE(Monitor.ReadCurrentSample(&Sample));
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories.size(), 1u);
    EXPECT_EQ(Histories[0].Device.Index, 0u);
    EXPECT_EQ(Monitor.Status(), "NVML active: 1 NVIDIA GPU(s).");
}

TEST(nvml, LoaderFindsTheSonameOnItsSearchPath)
{
    // A separate process is needed because the dynamic loader takes LD_LIBRARY_PATH from the
    // environment at program start; changing it inside this test would not alter the search. The
    // probe prints after Stop, so its output also relies on status and histories outliving the
    // sampler.
    const std::string Probe = tarvik_test::BuildPath("nvml_status_probe");
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    EXPECT_EQ(RunCommand("LD_LIBRARY_PATH=" + tarvik_test::FakeNvmlDirectory("full") + " " + Probe),
              "started\nNVML active: 1 NVIDIA GPU(s).\n0 NVIDIA GeForce RTX Fake\n");
    EXPECT_EQ(RunCommand("LD_LIBRARY_PATH=" + tarvik_test::FakeNvmlDirectory("plain") + " " + Probe),
              "started\nNVML active: 1 NVIDIA GPU(s).\n0 NVIDIA GeForce RTX Fake\n");
    // Without the stand-in on the search path the machine's own loader answers; none of
    // the project's machines has the driver.
    if (void* Real = ::dlopen("libnvidia-ml.so.1", RTLD_LAZY)) {
        ::dlclose(Real);
        GTEST_SKIP() << "this machine has an NVIDIA driver";
    }
    // An empty folder on the search path makes the lookup fail. The probe then prints two lines
    // and no device line, because there are no histories.
    tarvik_test::TempDir Empty;
    EXPECT_EQ(RunCommand("LD_LIBRARY_PATH=" + Empty.Path() + " " + Probe),
              "failed\nNVML unavailable / NVIDIA GPU monitoring disabled.\n");
}

TEST(nvml, PlainNamesAreUsedWhenVersionedOnesAreAbsent)
{
    // The "plain" variant offers the unversioned names. A missing PCI query must leave the bus id
    // empty without costing the device its place, and the process query must work through its
    // fallback as well.
    FakeNvml Fake("plain");
    Fake.Write(FakeNvmlOneDevice() + "dev0.compute_procs 4321:1048576\n");
    NvmlGpuMonitor Monitor;
    GpuTelemetrySample Sample;
    ASSERT_TRUE(Monitor.ReadCurrentSample(&Sample));
    EXPECT_EQ(Monitor.Status(), "NVML active: 1 NVIDIA GPU(s).");
    EXPECT_EQ(Sample.TemperatureC, 61);
    Monitor.RunSamplingPassForTesting();
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories.size(), 1u);
    // The PCI query exists only as _v3.
    EXPECT_EQ(Histories[0].Device.PciBusId, "");
    ASSERT_EQ(Histories[0].ProcessMemory.size(), 1u);
    EXPECT_EQ(Histories[0].ProcessMemory[0].Pid, 4321);
    EXPECT_EQ(Histories[0].ProcessMemory[0].VramUsedBytes, kMiB);
}

TEST(nvml, DeviceIdentity)
{
    struct Case
    {
        const char* What;
        std::string Extra;
        std::string Architecture;
        std::string PciBusId;
    };
    // An architecture code outside the known ones gives "Unknown", while a failed query gives an
    // empty text, so the two can be told apart. In the last case the bus id is empty and the
    // shorter legacy form is used in its place.
    const Case Cases[] = {
        {"Ada", "", "Ada", "00000000:01:00.0"},
        {"Kepler", "dev0.arch 2\n", "Kepler", "00000000:01:00.0"},
        {"Blackwell", "dev0.arch 10\n", "Blackwell", "00000000:01:00.0"},
        {"code 11", "dev0.arch 11\n", "Unknown", "00000000:01:00.0"},
        {"code 1", "dev0.arch 1\n", "Unknown", "00000000:01:00.0"},
        {"failed query", "dev0.arch.result 3\n", "", "00000000:01:00.0"},
        {"legacy bus id", "dev0.pci_bus_id \n", "Ada", "0000:01:00.0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + C.Extra);
        NvmlGpuMonitor Monitor;
        ASSERT_TRUE(Monitor.Start());
        // The identity is read after Stop, which ends the sampler but keeps the histories. Using
        // at(0) turns a missing device into an exception instead of an invalid access.
        Monitor.Stop();
        const GpuDeviceInfo Device = Monitor.Snapshot().at(0).Device;
        EXPECT_EQ(Device.Architecture, C.Architecture);
        EXPECT_EQ(Device.PciBusId, C.PciBusId);
        EXPECT_EQ(Device.DriverVersion, "550.54.14");
        EXPECT_EQ(Device.Uuid, "GPU-8a1f0c2e-1111-2222-3333-444455556666");
        EXPECT_EQ(Device.VbiosVersion, "95.02.18.80.5F");
        EXPECT_EQ(Device.Bar1TotalBytes, 268435456u);
    }
}

TEST(nvml, TextsFilledToTheBufferEndAreNotReadPast)
{
    FakeNvml Fake;
    // Text that fills its buffer has no terminating zero, so the length must be bounded by the
    // buffer: 96 for the name, 128 for the other two. The VBIOS line asks for 500 letters and must
    // still yield 128.
    Fake.Write(FakeNvmlOneDevice() + "dev0.name.fill 96\ndev0.uuid.fill 128\ndev0.vbios.fill 500\n");
    NvmlGpuMonitor Monitor;
    ASSERT_TRUE(Monitor.Start());
    Monitor.Stop();
    const GpuDeviceInfo Device = Monitor.Snapshot().at(0).Device;
    EXPECT_EQ(Device.Name, std::string(96, 'N'));
    EXPECT_EQ(Device.Uuid, std::string(128, 'N'));
    EXPECT_EQ(Device.VbiosVersion, std::string(128, 'N'));
}

TEST(nvml, OneSampleWithItsUnits)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    GpuTelemetrySample S;
    // The clock is read before and after the sample, so the timestamp must lie between the two.
    // This holds because the monitor's timestamps and NowSeconds are on the same time scale.
    const double Before = NowSeconds();
    ASSERT_TRUE(Monitor.ReadCurrentSample(&S));
    EXPECT_GE(S.TimestampSeconds, Before);
    EXPECT_LE(S.TimestampSeconds, NowSeconds());
    EXPECT_EQ(S.TemperatureC, 61);
    EXPECT_EQ(S.GpuUtilizationPercent, 42);
    EXPECT_EQ(S.MemoryUtilizationPercent, 17);
    EXPECT_EQ(S.VramTotalBytes, 25769803776u);
    EXPECT_EQ(S.VramUsedBytes, 5769803776u);
    EXPECT_EQ(S.Bar1TotalBytes, 268435456u);
    EXPECT_EQ(S.Bar1UsedBytes, 68435456u);
    // NVML reports power in milliwatts. Half a watt is a good probe for the conversion, because an
    // integer division of 500 by 1000 would give 0.
    EXPECT_DOUBLE_EQ(S.PowerWatts, 0.5);
    EXPECT_DOUBLE_EQ(S.PowerLimitWatts, 450.0);
    EXPECT_DOUBLE_EQ(S.DefaultPowerLimitWatts, 450.0);
    EXPECT_DOUBLE_EQ(S.MinimumPowerLimitWatts, 150.0);
    EXPECT_DOUBLE_EQ(S.MaximumPowerLimitWatts, 600.0);
    EXPECT_EQ(S.FanPercent, 35);
    EXPECT_EQ(S.GraphicsClockMHz, 2520);
    EXPECT_EQ(S.SmClockMHz, 2505);
    EXPECT_EQ(S.MemoryClockMHz, 10501);
    EXPECT_EQ(S.VideoClockMHz, 1950);
    EXPECT_EQ(S.PerformanceState, 2);
    EXPECT_EQ(S.EncoderUtilizationPercent, 5);
    EXPECT_EQ(S.DecoderUtilizationPercent, 7);
    EXPECT_EQ(S.PcieGeneration, 4);
    EXPECT_EQ(S.PcieWidth, 16);
    EXPECT_DOUBLE_EQ(S.PcieReceiveMiBPerSecond, 2.0);
    EXPECT_DOUBLE_EQ(S.PcieTransmitMiBPerSecond, 1.0);
    EXPECT_EQ(S.PerformanceLimitReasons, 4u);
    // No frame was drawn in this process.
    EXPECT_DOUBLE_EQ(S.FrameTimeMs, -1.0);

    // The configured limit answers when the enforced one fails.
    Fake.Write(FakeNvmlOneDevice() + "dev0.enforced_limit.result 3\n");
    // The same monitor sees the new scenario without a restart. The limit falls from the enforced
    // 450 W to the configured 400 W, so the two sources cannot be confused.
    ASSERT_TRUE(Monitor.ReadCurrentSample(0, &S));
    EXPECT_DOUBLE_EQ(S.PowerLimitWatts, 400.0);
    // A device index the library does not know.
    EXPECT_FALSE(Monitor.ReadCurrentSample(3, &S));
    // A null target is refused with false and must not be written to.
    EXPECT_FALSE(Monitor.ReadCurrentSample(nullptr));
}

TEST(nvml, SampleResultRule)
{
    struct Case
    {
        const char* What;
        std::string Variant;
        std::string Extra;
        bool bResult;
    };
    // A read succeeds if the power or the graphics clock was answered. Success goes by the query's
    // result, not by its value: 0 MHz counts in the second case. In the third the other figures,
    // such as temperature, are still there but do not make the read a success.
    const Case Cases[] = {
        {"power read", "full", "", true},
        {"power fails, graphics clock 0 MHz", "full", "dev0.power_usage.result 3\ndev0.clock.0 0\n", true},
        {"power fails, clock fails", "full", "dev0.power_usage.result 3\ndev0.clock.0.result 3\n", false},
        {"only the required functions", "bare", "", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake(C.Variant);
        Fake.Write(FakeNvmlOneDevice() + C.Extra);
        NvmlGpuMonitor Monitor;
        GpuTelemetrySample S;
        EXPECT_EQ(Monitor.ReadCurrentSample(&S), C.bResult);
    }
    // With nothing but the required functions every field holds its missing value.
    FakeNvml Fake("bare");
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    GpuTelemetrySample S;
    // A stale value is planted first, so the check below also proves that a failed read resets the
    // caller's sample instead of leaving old figures in it.
    S.TemperatureC = 99;
    EXPECT_FALSE(Monitor.ReadCurrentSample(&S));
    EXPECT_GT(S.TimestampSeconds, 0.0);
    EXPECT_TRUE(AllMissing(S));
}

TEST(nvml, ProcessMemoryMergesQueriesAndSkipsMarkers)
{
    struct Case
    {
        const char* What;
        std::string Processes;
        std::vector<std::pair<int, std::uint64_t>> Expected;
    };
    // One process may appear in both queries, and the larger figure is kept, not the sum: 100 and
    // 300 MiB give 300, not 400, in whichever order they come. Pid 0, zero bytes, the all-ones
    // marker and amounts above the device's memory are dropped; 25769803777 is one byte more than
    // the 24 GiB total.
    const Case Cases[] = {
        {"compute 100 MiB and graphics 300 MiB",
         "dev0.compute_procs 4242:104857600\ndev0.graphics_procs 4242:314572800\n", {{4242, 300 * kMiB}}},
        {"larger compute figure kept",
         "dev0.compute_procs 4242:314572800\ndev0.graphics_procs 4242:104857600 77:1048576\n",
         {{77, kMiB}, {4242, 300 * kMiB}}},
        {"pid 0", "dev0.compute_procs 0:104857600\n", {}},
        {"all ones", "dev0.graphics_procs 4243:0xFFFFFFFFFFFFFFFF\n", {}},
        {"zero bytes skipped", "dev0.compute_procs 4244:0 4245:1048576\n", {{4245, kMiB}}},
        {"query refused", "dev0.compute_procs 4246:1048576\ndev0.compute_procs.result 4\n", {}},
        {"more than the device holds", "dev0.compute_procs 4247:25769803777\n", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + C.Processes);
        NvmlGpuMonitor Monitor;
        InitialiseAndPass(Monitor);
        // Processes is the helper from gpu_test that turns the monitor's list into pairs, not the
        // case's scenario text of the same name. The expected pairs are in ascending pid order.
        EXPECT_EQ(Processes(Monitor), C.Expected);
    }
}

// Drivers write 16-, 24- or 32-byte entries under the same names; the buffer holds 32 bytes
// an entry and the stride is chosen from what came back. Under ASan the stand-in's writes
// into the buffer are checked too.
TEST(nvml, ProcessEntryStride)
{
    // Several entries are needed, because the first lies at offset 0 and reads correctly with any
    // stride. The second starts at byte 16, 24 or 32, so a wrong choice shows up from there on.
    const std::string Listed = "dev0.compute_procs 1001:104857600 1002:209715200 1003:5242880\n";
    for (int Stride : {16, 24, 32}) {
        SCOPED_TRACE(Stride);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + Listed + "dev0.proc_stride " + std::to_string(Stride) + "\n");
        NvmlGpuMonitor Monitor;
        InitialiseAndPass(Monitor);
        const std::vector<std::pair<int, std::uint64_t>> Expected = {
            {1001, 100 * kMiB}, {1002, 200 * kMiB}, {1003, 5 * kMiB}};
        EXPECT_EQ(Processes(Monitor), Expected);
    }
}

TEST(nvml, ProcessCountsBeyondTheLimits)
{
    // A reported count above 4096 asks for 4096 entries; the driver then refuses with
    // "insufficient size", and nothing is added.
    struct Case
    {
        const char* What;
        std::string Processes;
        std::size_t Entries;
    };
    // Builds a single scenario line with 300 processes, pids 1001 to 1300, at 1 MiB each. Their
    // sum of 300 MiB stays far below the device's memory.
    std::string Many = "dev0.compute_procs";
    for (int Pid = 1; Pid <= 300; ++Pid)
        Many += " " + std::to_string(Pid + 1000) + ":1048576";
    // The reported count decides what is fetched. With 5000 the capped request is refused, and
    // with 0 there is nothing to fetch, so both leave the list empty although a process is listed.
    // The 300 entries must arrive complete.
    const Case Cases[] = {
        {"count 5000", "dev0.compute_procs 1001:1048576\ndev0.compute_procs.count 5000\n", 0},
        {"300 processes", Many + "\n", 300},
        {"count 0 then one entry", "dev0.compute_procs 1001:1048576\ndev0.compute_procs.count 0\n", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + C.Processes);
        NvmlGpuMonitor Monitor;
        InitialiseAndPass(Monitor);
        EXPECT_EQ(Monitor.Snapshot().at(0).ProcessMemory.size(), C.Entries);
    }
}

TEST(nvml, DeviceWithoutHandleKeepsItsProcessesAndGetsNoSample)
{
    FakeNvml Fake;
    const std::string Two = FakeNvmlOneDevice() + "count 2\ndev1.name Second\ndev1.compute_procs 55:1048576\n";
    Fake.Write(Two);
    NvmlGpuMonitor Monitor;
    InitialiseAndPass(Monitor);
    // The second device loses its handle and at the same time lists pid 66 in place of 55. Finding
    // 55 afterwards shows that the old list was kept, unlike a reachable device without processes,
    // whose list is emptied. Histories can therefore differ in length between devices.
    Fake.Write(Two + "dev1.handle.result 3\ndev1.compute_procs 66:1048576\n");
    Monitor.RunSamplingPassForTesting();
    const auto Histories = Monitor.Snapshot();
    ASSERT_EQ(Histories.size(), 2u);
    EXPECT_EQ(Histories[0].Samples.size(), 2u);
    EXPECT_EQ(Histories[1].Samples.size(), 1u);
    ASSERT_EQ(Histories[1].ProcessMemory.size(), 1u);
    EXPECT_EQ(Histories[1].ProcessMemory[0].Pid, 55);
}

TEST(nvml, NewIntervalGivesAnImmediatePass)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    Monitor.SetSampleInterval(10000ms);
    ASSERT_TRUE(Monitor.Start());
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 1; }));
    // Changing the interval must wake the sleeping sampler at once.
    Monitor.SetSampleInterval(9000ms);
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 2; }));
    // Without the wake-up the second pass would have waited the full 10 s.
    auto Samples = Monitor.Snapshot()[0].Samples;
    // The bound of 9 s excludes the old sleep of 10 s and also a fresh sleep of the new 9 s that
    // started without a pass.
    EXPECT_LT(Samples[1].TimestampSeconds - Samples[0].TimestampSeconds, 9.0);
    // The sleeps that follow use the new interval: three more passes take far less than
    // three of the old 9 s ones.
    Monitor.SetSampleInterval(100ms);
    // Six samples are needed: the first pass, one for each of the two interval changes, and three
    // after ordinary sleeps. Samples 2 to 5 thus span three sleeps, and 27 s is three times the
    // old 9 s.
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 6; }));
    Monitor.Stop();
    Samples = Monitor.Snapshot()[0].Samples;
    EXPECT_LT(Samples[5].TimestampSeconds - Samples[2].TimestampSeconds, 27.0);
    // Equal timestamps are allowed; the order must just not run backwards.
    for (std::size_t Index = 1; Index < Samples.size(); ++Index)
        EXPECT_GE(Samples[Index].TimestampSeconds, Samples[Index - 1].TimestampSeconds);
}

TEST(nvml, NewIntervalDuringTheInitialDelayRestartsIt)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    // The monitor is handed over before any Start, so the shared check can set its delay and
    // interval itself.
    CheckNewIntervalRestartsTheDelay(Monitor);
}

TEST(nvml, PauseDuringTheInitialDelayEndsWithoutAPass)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    // As above, the shared check gets a monitor that has not been started.
    CheckPauseDuringTheDelay(Monitor);
}

TEST(nvml, HistoriesSurviveStopAndTheNextStartReplacesThem)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
    EXPECT_TRUE(Monitor.Start()); // already sampling: nothing changes
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 3; }));
    Monitor.Stop();
    // After Stop the monitor is no longer available, yet its status sentence and histories stay
    // readable. Code that wants to know whether sampling is possible must ask IsAvailable, not the
    // status.
    EXPECT_FALSE(Monitor.IsAvailable());
    EXPECT_EQ(Monitor.Status(), "NVML active: 1 NVIDIA GPU(s).");
    const auto Kept = Monitor.Snapshot();
    ASSERT_EQ(Kept.size(), 1u);
    EXPECT_GE(Kept[0].Samples.size(), 3u);
    // One shutdown also proves that the second Start did not open another session that would need
    // its own.
    EXPECT_EQ(Occurrences(Fake.Log(), "nvmlShutdown"), 1u);

    Fake.Write(FakeNvmlOneDevice() + "count 2\ndev1.name Replacement\n");
    // The long delay holds back the first pass of the new run, so the snapshot taken right after
    // Start can be expected to have no samples. It must be set before Start to apply to this run.
    Monitor.SetInitialSampleDelay(10000ms);
    ASSERT_TRUE(Monitor.Start());
    const auto Fresh = Monitor.Snapshot();
    Monitor.Stop();
    // Two histories, not three: the new run replaces the kept one instead of adding to it, and the
    // old samples of device 0 are gone.
    ASSERT_EQ(Fresh.size(), 2u);
    EXPECT_EQ(Fresh[1].Device.Name, "Replacement");
    EXPECT_TRUE(Fresh[0].Samples.empty());
}

// Readers and the sampler meet only under the monitor's lock (run under ThreadSanitizer).
TEST(nvml, ReadersWhileTheSamplerRuns)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice() + "dev0.compute_procs 1234:1048576\n");
    NvmlGpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
    // The counter is atomic, so the callback needs no lock of its own whichever thread runs it.
    std::atomic<std::size_t> Reads = 0;
    EXPECT_TRUE(ReadWhileSampling(Monitor, 5, [&](const auto& Histories, const std::string& Status) {
        EXPECT_EQ(Status, "NVML active: 1 NVIDIA GPU(s).");
        // A reader may come before the first pass, when the history exists but has no samples;
        // calling back() on an empty vector would be undefined.
        if (!Histories.empty() && !Histories[0].Samples.empty()) {
            EXPECT_EQ(Histories[0].Samples.back().TemperatureC, 61);
        }
        ++Reads;
    }));
    // The control operations take the same lock.
    Monitor.SetSampleInterval(200ms);
    // The sampler is still running here, so the direct read and the capability query compete with
    // its passes until Stop.
    GpuTelemetrySample Direct;
    EXPECT_TRUE(Monitor.ReadCurrentSample(&Direct));
    GpuPowerCapabilities Caps;
    EXPECT_TRUE(Monitor.GetPowerCapabilities(0, &Caps));
    Monitor.Stop();
    // Without at least one call of the callback, the expectations inside it would have passed
    // without checking anything.
    EXPECT_GT(Reads, 0u);
}
