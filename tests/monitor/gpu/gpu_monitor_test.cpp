// The GPU monitor facade over the stand-in NVIDIA library and a fake AMD tree.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "fake_system_tree.h"
#include "monitor/gpu_monitor.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::FakeNvml;
using tarvik_test::FakeNvmlOneDevice;
using tarvik_test::FakeSystemTree;

// The tests compare these texts for equality. They are the two halves of the status expected when
// neither vendor starts, so a changed word in either monitor's message fails the "neither" row
// below.
const std::string kNoNvml = "NVML unavailable / NVIDIA GPU monitoring disabled.";
const std::string kNoDrm = "AMD GPU monitoring unavailable: /sys/class/drm not found.";

// Keeps the snapshot's order, so comparing the result with a list checks which devices are present
// and also their sequence.
std::vector<std::string> Names(const std::vector<GpuTelemetryHistory>& Histories)
{
    std::vector<std::string> Result;
    for (const GpuTelemetryHistory& History : Histories)
        Result.push_back(History.Device.Name);
    return Result;
}

} // namespace

// The two spaces are the separator the facade puts between the vendors' texts. Before a start both
// texts are empty and only the separator is left.
TEST(facade, BeforeAnyStartStatusIsTwoSpaces)
{
    GpuMonitor Monitor;
    EXPECT_EQ(Monitor.Status(), "  ");
    EXPECT_FALSE(Monitor.IsAvailable());
    EXPECT_TRUE(Monitor.Snapshot().empty());
}

TEST(facade, VendorCombinations)
{
    struct Case
    {
        const char* What;
        bool bNvidia;
        bool bAmd;
        bool bStarts;
        std::string Status;
        std::vector<std::string> Names;
    };
    // Expected status rule: if exactly one vendor starts, its text stands alone and the other's
    // failure is left out. If both or neither start, the two texts are joined by two spaces,
    // NVIDIA first.
    const Case Cases[] = {
        {"neither", false, false, false, kNoNvml + "  " + kNoDrm, {}},
        {"NVIDIA only", true, false, true, "NVML active: 2 NVIDIA GPU(s).", {"NVIDIA GeForce RTX Fake", "Second"}},
        {"AMD only", false, true, true, "AMD sysfs active: 1 Radeon GPU(s).", {"AMD Radeon RX 7900 XTX"}},
        {"both", true, true, true, "NVML active: 2 NVIDIA GPU(s).  AMD sysfs active: 1 Radeon GPU(s).",
         {"NVIDIA GeForce RTX Fake", "Second", "AMD Radeon RX 7900 XTX"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + "count 2\ndev1.name Second\n");
        // A path to a file that does not exist makes loading fail, which stands for a machine
        // without the NVIDIA driver. It has to be set before the monitor below starts.
        if (!C.bNvidia)
            SetNvmlLibraryPathForTesting("/nonexistent/libnvidia-ml.so.1");
        FakeSystemTree Tree;
        if (C.bAmd)
            Tree.AddAmdCard();
        GpuMonitor Monitor;
        Monitor.SetInitialSampleDelay(10000ms); // no pass: the order is the device lists'
        // One working vendor is enough for Start to succeed, and IsAvailable and ResumeSampling
        // follow the same rule.
        EXPECT_EQ(Monitor.Start(), C.bStarts);
        EXPECT_EQ(Monitor.IsAvailable(), C.bStarts);
        EXPECT_EQ(Monitor.Status(), C.Status);
        EXPECT_EQ(Names(Monitor.Snapshot()), C.Names);
        Monitor.PauseSampling();
        EXPECT_EQ(Monitor.ResumeSampling(), C.bStarts);
        // After Stop the NVIDIA histories stay readable, the AMD ones are gone.
        Monitor.Stop();
        EXPECT_FALSE(Monitor.IsAvailable());
        const std::vector<std::string> Kept = Names(Monitor.Snapshot());
        // In the "both" row the list shrinks from three names to two, and in the "AMD only" row
        // from one to none.
        EXPECT_EQ(Kept.size(), C.bNvidia ? 2u : 0u);
    }
}

TEST(facade, EveryNvidiaHistoryBeforeAnyAmdOneWhileSampling)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice() + "count 2\ndev1.name Second\n");
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    Tree.AddAmdCard({.Number = 1, .ProductName = "Radeon Two\n"});
    GpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
    // Bounds the polling loop. If it runs out, the loop just ends and the sample counts checked
    // after Stop report the failure.
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    std::vector<GpuTelemetryHistory> Histories;
    do {
        Histories = Monitor.Snapshot();
        // Two NVIDIA and two AMD devices are due on each poll, even before their first sample.
        // ASSERT leaves the test here, so the fixed indexes below cannot run past the end.
        ASSERT_EQ(Histories.size(), 4u);
        EXPECT_EQ(Histories[0].Device.Name, "NVIDIA GeForce RTX Fake");
        EXPECT_EQ(Histories[1].Device.Name, "Second");
        EXPECT_EQ(Histories[2].Device.Index, 0u); // the AMD monitor numbers its own devices
        EXPECT_EQ(Histories[3].Device.Index, 1u);
    } while ((Histories[0].Samples.size() < 3 || Histories[3].Samples.size() < 3) &&
             std::chrono::steady_clock::now() < Deadline);
    Monitor.Stop();
    EXPECT_GE(Histories[0].Samples.size(), 3u);
    EXPECT_GE(Histories[3].Samples.size(), 3u);
}

TEST(facade, SettingsReachBothMonitors)
{
    GpuMonitor Monitor;
    struct Case
    {
        std::chrono::milliseconds Interval;
        std::chrono::milliseconds Delay;
        std::chrono::milliseconds StoredInterval;
        std::chrono::milliseconds StoredDelay;
    };
    // Intervals are limited to 100 to 10000 ms and delays to 0 to 10000 ms: 50 becomes 100, -5
    // becomes 0, 20000 becomes 10000, and values inside the range are kept.
    const Case Cases[] = {
        {50ms, -5ms, 100ms, 0ms},
        {20000ms, 20000ms, 10000ms, 10000ms},
        {2500ms, 3000ms, 2500ms, 3000ms},
    };
    for (const Case& C : Cases) {
        Monitor.SetSampleInterval(C.Interval);
        Monitor.SetInitialSampleDelay(C.Delay);
        EXPECT_EQ(Monitor.NvidiaMonitor()->SampleIntervalForTesting(), C.StoredInterval);
        EXPECT_EQ(Monitor.NvidiaMonitor()->InitialSampleDelayForTesting(), C.StoredDelay);
        EXPECT_EQ(Monitor.AmdMonitorForTesting()->SampleIntervalForTesting(), C.StoredInterval);
        EXPECT_EQ(Monitor.AmdMonitorForTesting()->InitialSampleDelayForTesting(), C.StoredDelay);
    }
}

TEST(facade, NvidiaMonitorReachesTheControl)
{
    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    FakeSystemTree Tree;
    GpuMonitor Monitor;
    GpuPowerCapabilities Caps;
    // Start is not called in this test. Asking for the power capabilities is enough to bring up
    // the NVIDIA side, as the availability and status checks at the end confirm.
    ASSERT_TRUE(Monitor.NvidiaMonitor()->GetPowerCapabilities(0, &Caps));
    EXPECT_EQ(Caps.State, GpuCapabilityState::Supported);
    const GpuMonitor& Const = Monitor;
    EXPECT_EQ(Const.NvidiaMonitor(), Monitor.NvidiaMonitor());
    EXPECT_TRUE(Const.NvidiaMonitor()->IsAvailable());
    EXPECT_EQ(Monitor.Status(), "NVML active: 1 NVIDIA GPU(s).");
}
