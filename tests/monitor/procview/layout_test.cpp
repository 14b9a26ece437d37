// The process viewer's page layout on a 1920 x 1080 drawable, its data refresh from a real
// sampler on a fake /proc and a real GPU monitor on fake amdgpu cards, and when the window
// presents new data.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "monitor/dozaz_refresh_policy.h"
#include "monitor/systemstatssampler_internal.h"
#include "procview_env.h"

namespace {

using namespace std::chrono_literals;
using procview_test::ProcviewTest;
using tarvik_test::FakeSystemTree;

class layout : public ProcviewTest
{
};

SystemStatsSnapshot WithCores(int Count)
{
    SystemStatsSnapshot S;
    for (int i = 0; i < Count; ++i)
        S.CpuCores.push_back({"cpu" + std::to_string(i), 10.0});
    return S;
}

// Two CPUs, memory and one network interface, the counters scaled by Step.
void WriteMachine(const FakeSystemTree& Tree, int Step)
{
    std::string Stat = "cpu  " + std::to_string(100 * Step) + " 0 0 " + std::to_string(300 * Step) + " 0 0 0 0 0 0\n";
    for (int Cpu = 0; Cpu < 2; ++Cpu)
        Stat += "cpu" + std::to_string(Cpu) + " " + std::to_string(50 * Step) + " 0 0 " + std::to_string(150 * Step) +
                " 0 0 0 0 0 0\n";
    Tree.Write(Tree.Proc("stat"), Stat + "intr 1\n");
    Tree.Write(Tree.Proc("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    Tree.Write(Tree.Proc("net/dev"), "h1\nh2\n  eth0: " + std::to_string(1000 * Step) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

std::string VmInfo(const std::vector<std::pair<int, int>>& PidsAndMiB)
{
    std::string Text;
    for (const auto& [Pid, MiB] : PidsAndMiB)
        Text += "pid " + std::to_string(Pid) + " command app:\n\tvram usage: " + std::to_string(MiB) + " MiB\n";
    return Text;
}

// Polls the monitor until Ready holds for its histories (generous: the machine is shared).
template <typename Pred>
bool WaitForGpu(const GpuMonitor& Monitor, Pred Ready)
{
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Ready(Monitor.Snapshot()))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool HasProcess(const std::vector<GpuTelemetryHistory>& Histories, std::size_t Device, int Pid,
                std::uint64_t Bytes)
{
    if (Histories.size() <= Device)
        return false;
    for (const GpuProcessMemory& Entry : Histories[Device].ProcessMemory)
        if (Entry.Pid == Pid && Entry.VramUsedBytes == Bytes)
            return true;
    return false;
}

constexpr std::uint64_t kBytesPerMiB = 1024ull * 1024ull;

} // namespace

TEST_F(layout, LeftColumnFollowsTheCoreGrid)
{
    // 1080 pixels: a core row is max(2 x (14 + 3) / 1080, 0.034) = 0.034 high.
    ASSERT_DOUBLE_EQ(DOZazView::CpuCoreRowPitch(), 0.034);
    const struct
    {
        int Cores;
        int Columns;
        int Rows;
    } Cases[] = {{8, 4, 2}, {7, 2, 4}, {1, 2, 1}, {0, 2, 0}, {32, 4, 8}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Cores) + " cores");
        EXPECT_EQ(DOZazView::CpuCoreColumnCount(std::size_t(C.Cores)), C.Columns);
        const double RowsOffset = std::max(C.Rows - 1, 0) * 0.034;
        const DOZazView::LeftPanelLayout L = View.ComputeLeftPanelLayout(WithCores(C.Cores), -1.0, 1.0, 1.0, -1.0);
        const double Chart = std::max((1.96 - RowsOffset - 0.165 - 0.162 - 0.188 - 0.024) / 3.0, 0.12);
        EXPECT_NEAR(L.ChartHeight, Chart, 1e-12);
        EXPECT_NEAR(L.CpuX1, -0.986, 1e-12);
        EXPECT_NEAR(L.CpuX2, -0.16, 1e-12);
        EXPECT_NEAR(L.CpuY1, 0.98, 1e-12);
        EXPECT_NEAR(L.CpuY2, 0.98 - 0.165 - Chart - RowsOffset, 1e-12);
        EXPECT_NEAR(L.MemoryY1, L.CpuY2 - 0.012, 1e-12);
        EXPECT_NEAR(L.MemoryY2, L.MemoryY1 - 0.162 - Chart, 1e-12);
        EXPECT_NEAR(L.GpuY1, L.MemoryY2 - 0.012, 1e-12);
        EXPECT_NEAR(L.GpuY2, L.GpuY1 - 0.188 - Chart, 1e-12);
        // Room enough: the column ends 0.02 above the bottom.
        if (Chart > 0.12) {
            EXPECT_NEAR(L.GpuY2, -0.98, 1e-12);
        }
    }
}

TEST_F(layout, ChartsKeepTheirMinimumHeightInAShortView)
{
    // 0.6 high: the fixed parts alone need more, so the column runs past the bottom.
    const DOZazView::LeftPanelLayout L = View.ComputeLeftPanelLayout(WithCores(8), -1.0, 0.3, 1.0, -0.3);
    EXPECT_DOUBLE_EQ(L.ChartHeight, 0.12);
    EXPECT_LT(L.GpuY2, -0.3);
    EXPECT_NEAR(L.CpuY1 - L.GpuY2, 0.165 + 0.034 + 0.162 + 0.188 + 0.024 + 3 * 0.12, 1e-12);
}

TEST_F(layout, PagePlacesSixPanels)
{
    Snapshot() = WithCores(8);
    Rend.Clear();
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(View.LX1, -1.0);
    EXPECT_EQ(View.LY2, -1.0);

    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_FALSE(Rects.empty());
    EXPECT_EQ(std::vector<float>(Rects[0].Args.begin(), Rects[0].Args.end()),
              (std::vector<float>{-1.0f, 1.0f, 1.0f, -1.0f}))
        << "view background first";
    // Panel fills, in drawing order: CPU, memory, GPU, processes, disk, network.
    const GLColor Fill(0.025f, 0.035f, 0.048f, 0.96f);
    const auto Panels = CallsIn("drawRect", Fill);
    ASSERT_EQ(Panels.size(), 6u);
    const DOZazView::LeftPanelLayout L = View.ComputeLeftPanelLayout(Snapshot(), -1.0, 1.0, 1.0, -1.0);
    const double RX1 = L.CpuX2 + 0.012, RX2 = 1.0 - 0.014;
    const double IoTop = -1.0 + 0.02 + 0.25 * 2.0;
    const double Mid = RX1 + 0.5 * (RX2 - RX1 - 0.012);
    const std::vector<std::vector<double>> Want = {
        {L.CpuX1, L.CpuY1, L.CpuX2, L.CpuY2},     {L.CpuX1, L.MemoryY1, L.CpuX2, L.MemoryY2},
        {L.CpuX1, L.GpuY1, L.CpuX2, L.GpuY2},     {RX1, 0.98, RX2, IoTop + 0.012},
        {RX1, IoTop, Mid, -0.98},                  {Mid + 0.012, IoTop, RX2, -0.98},
    };
    for (std::size_t i = 0; i < Want.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(Panels[i].Args[k], Want[i][k], 1e-6) << "panel " << i << " edge " << k;

    // The drag delta moves the drawing, not the recorded rectangle.
    Rend.Clear();
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.1, -0.05);
    EXPECT_NEAR(Rend.CallsNamed("drawRect")[0].Args[0], -0.9, 1e-6);
    EXPECT_NEAR(Rend.CallsNamed("drawRect")[0].Args[1], 0.95, 1e-6);
    EXPECT_EQ(View.LX1, -1.0);
}

TEST_F(layout, NothingIsDrawnWithoutWhatTheViewNeeds)
{
    const struct
    {
        const char* What;
        bool bVisible;
        bool bSampler;
        int FailedBegins;
    } Cases[] = {
        {"hidden", false, true, 0},
        {"no sampler", true, false, 0},
        {"refused draw group", true, true, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        View.bVisible = C.bVisible;
        View.SetSampler(C.bSampler ? &IdleSampler : nullptr);
        Rend.Clear();
        Rend.FailNextBeginFrames(C.FailedBegins);
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        EXPECT_TRUE(Rend.CallsNamed("drawRect").empty());
        EXPECT_TRUE(Rend.CallsNamed("endFrame").empty());
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
}

TEST_F(layout, RefreshReportsWhatChanged)
{
    FakeSystemTree Tree;
    WriteMachine(Tree, 1);
    SystemStatsSampler Sampler;
    View.SetSampler(&Sampler);

    // Before any sample: no statistics; without a GPU monitor the unavailable text, once.
    DOZazView::DataRefreshResult R = View.RefreshData(10.0);
    EXPECT_FALSE(R.CpuChanged);
    EXPECT_FALSE(R.FullSnapshotChanged);
    EXPECT_TRUE(R.GpuChanged);
    EXPECT_EQ(View.GetCachedGpuStatus(), "GPU monitoring unavailable.");
    EXPECT_TRUE(View.GetCachedGpuHistories().empty());

    // The first snapshot counts as a whole one, even when the fast CPU sample came first and
    // brought no process table.
    SystemStatsSamplerTestAccess::SampleCpuOnly(Sampler);
    R = View.RefreshData(10.1);
    EXPECT_TRUE(R.CpuChanged);
    EXPECT_TRUE(R.FullSnapshotChanged) << "the first snapshot";
    EXPECT_FALSE(R.GpuChanged) << "the unavailable text is set once";
    EXPECT_EQ(View.GetCachedSnapshot().ProcessTimestampSeconds, 0.0);

    // Nothing new: nothing changed.
    R = View.RefreshData(10.2);
    EXPECT_FALSE(R.CpuChanged || R.FullSnapshotChanged || R.GpuChanged);

    // A full sample brings a new process table.
    SystemStatsSamplerTestAccess::SampleOnce(Sampler);
    R = View.RefreshData(10.3);
    EXPECT_TRUE(R.CpuChanged);
    EXPECT_TRUE(R.FullSnapshotChanged);
    EXPECT_EQ(View.GetCachedSnapshot().Memory.MemTotalKb, 1000u);

    // A fast CPU sample: the CPU figures only.
    WriteMachine(Tree, 2);
    SystemStatsSamplerTestAccess::SampleCpuOnly(Sampler);
    R = View.RefreshData(10.4);
    EXPECT_TRUE(R.CpuChanged);
    EXPECT_FALSE(R.FullSnapshotChanged);
    EXPECT_EQ(View.GetCachedSnapshot().CpuCores.size(), 2u);
    EXPECT_EQ(View.GetCachedSnapshot().Memory.MemTotalKb, 1000u) << "the rest of the copy stays";

    // A sampler on a fresh view: its first snapshot is a whole one too.
    DOZazView Fresh(39001);
    Fresh.SetSampler(&Sampler);
    R = Fresh.RefreshData(10.5);
    EXPECT_TRUE(R.CpuChanged && R.FullSnapshotChanged);
}

TEST_F(layout, GpuCopiesAtMostEveryHalfSecondAndSumsProcessesOverDevices)
{
    SetNvmlLibraryPathForTesting("/nonexistent/libnvidia-ml.so.1");
    FakeSystemTree Tree;
    Tree.AddAmdCard();
    Tree.AddAmdCard({.Number = 1, .ProductName = "Radeon Two\n"});
    Tree.Write(Tree.Debug("dri/0/amdgpu_vm_info"), VmInfo({{1234, 12}, {77, 3}}));
    Tree.Write(Tree.Debug("dri/1/amdgpu_vm_info"), VmInfo({{1234, 20}, {88, 5}}));
    GpuMonitor Monitor;
    Monitor.SetSampleInterval(100ms);
    Monitor.SetInitialSampleDelay(0ms);
    ASSERT_TRUE(Monitor.Start());
    ASSERT_TRUE(WaitForGpu(Monitor, [](const std::vector<GpuTelemetryHistory>& H) {
        return HasProcess(H, 0, 1234, 12 * kBytesPerMiB) && HasProcess(H, 1, 1234, 20 * kBytesPerMiB);
    }));
    View.SetGpuMonitor(&Monitor);

    DOZazView::DataRefreshResult R = View.RefreshData(100.0);
    EXPECT_TRUE(R.GpuChanged);
    EXPECT_EQ(View.GetCachedGpuHistories().size(), 2u);
    EXPECT_EQ(View.GetCachedGpuStatus(), Monitor.Status());
    const std::unordered_map<int, std::uint64_t> Want = {
        {1234, 32 * kBytesPerMiB}, {77, 3 * kBytesPerMiB}, {88, 5 * kBytesPerMiB}};
    EXPECT_EQ(View.GetCachedGpuProcessVramBytes(), Want);

    // New figures from the monitor reach the view only 0.5 s of its clock after the last copy.
    Tree.Write(Tree.Debug("dri/1/amdgpu_vm_info"), VmInfo({{1234, 40}}));
    ASSERT_TRUE(WaitForGpu(Monitor, [](const std::vector<GpuTelemetryHistory>& H) {
        return HasProcess(H, 1, 1234, 40 * kBytesPerMiB);
    }));
    for (double Now : {100.1, 100.49}) {
        R = View.RefreshData(Now);
        EXPECT_FALSE(R.GpuChanged) << Now;
        EXPECT_EQ(View.GetCachedGpuProcessVramBytes(), Want) << Now;
    }
    R = View.RefreshData(100.5);
    EXPECT_TRUE(R.GpuChanged);
    const std::unordered_map<int, std::uint64_t> After = {{1234, 52 * kBytesPerMiB}, {77, 3 * kBytesPerMiB}};
    EXPECT_EQ(View.GetCachedGpuProcessVramBytes(), After);
    Monitor.Stop();
    SetNvmlLibraryPathForTesting("");
}

TEST_F(layout, CpuOnlyChangesArePresentedFourTimesASecond)
{
    // The fast CPU mode: a CPU change every 50 ms, no new process table.
    double Last = -1.0;
    std::vector<double> Presented;
    for (int Tick = 0; Tick <= 40; ++Tick) {
        const double Now = 3.0 + Tick * 0.05;
        if (DOZazRefreshPolicy::ShouldPresent(true, false, false, Now, Last)) {
            Presented.push_back(Now);
            Last = Now;
        }
    }
    ASSERT_GE(Presented.size(), 8u);
    EXPECT_DOUBLE_EQ(Presented.front(), 3.0) << "the first change shows at once";
    for (std::size_t i = 1; i < Presented.size(); ++i)
        EXPECT_GE(Presented[i] - Presented[i - 1], 0.25 - 1e-9);

    // A new process table or new GPU figures show at once; no change never does.
    EXPECT_TRUE(DOZazRefreshPolicy::ShouldPresent(false, true, false, 3.01, 3.0));
    EXPECT_TRUE(DOZazRefreshPolicy::ShouldPresent(false, false, true, 3.01, 3.0));
    EXPECT_FALSE(DOZazRefreshPolicy::ShouldPresent(false, false, false, 9.0, 3.0));
    EXPECT_FALSE(DOZazRefreshPolicy::ShouldPresent(true, false, false, 3.2, 3.0));
    EXPECT_TRUE(DOZazRefreshPolicy::ShouldPresent(true, false, false, 3.25, 3.0));
}
