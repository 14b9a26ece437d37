// The GPU monitor as a person meets it: tarvik_desktop opens "GPU Monitor" over a sandboxed
// HOME on a private Xvfb, and finds the stand-in NVIDIA library through the loader's search
// path (LD_LIBRARY_PATH), as it would find the driver's. The test changes the device's
// figures every 100 ms; the chart's lines must reach the plot's right edge. The same window
// opened in-process by the window probe on the same drawable size tells where the chart lies.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/core.h"
#include "desktop_run.h"
#include "fake_nvml/fake_nvml_scenario.h"
#include "gpu_test_util.h"
#include "monitor/gpumonitorwindow.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

constexpr int kWidth = 1600, kHeight = 1000;
// Tall enough for all five summary lines at the label's fixed font size.
constexpr double kX1 = -0.9, kY1 = 0.88, kX2 = 0.9, kY2 = -0.92;

struct Rgb
{
    int R = 0, G = 0, B = 0;
};

// The series' line colours, as 8-bit values.
std::vector<Rgb> SeriesColours()
{
    std::vector<Rgb> Out;
    GpuTelemetryHistory One;
    One.Samples.emplace_back();
    for (const GLLineChartSeries& S : GpuMonitorWindow::ChartSeries(One))
        Out.push_back({int(std::lround(S.LineColor.R * 255)), int(std::lround(S.LineColor.G * 255)),
                       int(std::lround(S.LineColor.B * 255))});
    return Out;
}

// The chart's rectangle in pixels from the top-left.
struct PixelBox
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

PixelBox MeasureChart()
{
    PixelBox Out;
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    GLWindow* Window = Probe.Open(GpuMonitorWindow::kRegistryName);
    if (!Probe.Ok() || !Window)
        return Out;
    Window->SetGeometry(kX1, kY1, kX2, kY2);
    Probe.Draw();
    if (const GLChildWindow* Chart = Window->GetChild(2)) {
        Out.Left = int(std::lround((std::min(Chart->LX1, Chart->LX2) + 1.0) * 0.5 * kWidth));
        Out.Right = int(std::lround((std::max(Chart->LX1, Chart->LX2) + 1.0) * 0.5 * kWidth));
        Out.Top = int(std::lround((1.0 - std::max(Chart->LY1, Chart->LY2)) * 0.5 * kHeight));
        Out.Bottom = int(std::lround((1.0 - std::min(Chart->LY1, Chart->LY2)) * 0.5 * kHeight));
    }
    return Out;
}

// The line colours seen in the plot's rightmost fifth, away from the legend above the plot
// and the tick labels below it.
std::set<int> ColoursNearThePlotsRightEdge(const tarvik_test::RgbImage& Shot, const PixelBox& Chart)
{
    static const std::vector<Rgb> Colours = SeriesColours();
    std::set<int> Seen;
    const int X0 = Chart.Right - (Chart.Right - Chart.Left) / 5, X1 = Chart.Right - 24;
    const int Y0 = Chart.Top + 60, Y1 = Chart.Bottom - 70;
    for (int Y = std::max(Y0, 0); Y < std::min(Y1, Shot.Height); ++Y)
        for (int X = std::max(X0, 0); X < std::min(X1, Shot.Width); ++X) {
            const unsigned char* P = &Shot.Rgb[3 * (std::size_t(Y) * Shot.Width + X)];
            for (std::size_t I = 0; I < Colours.size(); ++I)
                if (std::abs(P[0] - Colours[I].R) <= 6 && std::abs(P[1] - Colours[I].G) <= 6 &&
                    std::abs(P[2] - Colours[I].B) <= 6)
                    Seen.insert(int(I));
        }
    return Seen;
}

// The stand-in's folder first on the loader's path.
std::string LoaderPath()
{
    std::string Path = tarvik_test::FakeNvmlDirectory("full");
    if (const char* Before = std::getenv("LD_LIBRARY_PATH"); Before && *Before) {
        Path += ':';
        Path += Before;
    }
    return Path;
}

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("gpu-monitor-e2e") {}
    // One device whose figures move every pass, each series in a band of its own so that
    // the lines do not hide one another.
    std::string Figures(int Step) const
    {
        const int I = Step % 10;
        return gpu_test::EditScenario(tarvik_test::FakeNvmlOneDevice(),
                                      {{"dev0.temp", std::to_string(60 + I)},
                                       {"dev0.util", std::to_string(20 + I) + " 5"},
                                       {"dev0.power_usage", std::to_string(150000 + 2000 * I)},
                                       {"dev0.fan", std::to_string(90 + I)}});
    }

    // The scenario (named by FAKE_NVML_SCENARIO) and the loader's path reach the child.
    tarvik_test::FakeNvml Fake;
    tarvik_test::ScopedEnv Loader{"LD_LIBRARY_PATH", LoaderPath()};
};

TEST_F(window_e2e, ChartFollowsAChangingDevice)
{
    // Where the window opens: its entry in the state file of the "--windows" session.
    SavedWindow Entry;
    Entry.Name = "GPU Monitor";
    Entry.X1 = kX1, Entry.Y1 = kY1, Entry.X2 = kX2, Entry.Y2 = kY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-gpu-monitor.json", {Entry}));
    Fake.Write(Figures(0));
    const PixelBox Chart = MeasureChart();
    ASSERT_GT(Chart.Right - Chart.Left, 200);
    ASSERT_GT(Chart.Bottom - Chart.Top, 200);
    // The measuring window sampled the stand-in too: from here on only the program's calls.
    Fake.ClearLog();

    std::atomic<bool> bStop = false;
    std::thread Changer([&] {
        for (int Step = 1; !bStop; ++Step) {
            Fake.Write(Figures(Step));
            std::this_thread::sleep_for(100ms);
        }
    });
    struct Join
    {
        std::atomic<bool>& bStop;
        std::thread& Thread;
        ~Join()
        {
            bStop = true;
            Thread.join();
        }
    } Joiner{bStop, Changer};

    auto Desktop = StartDesktop(tarvik_test::WindowsArgs("GPU Monitor", kWidth, kHeight));
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    std::this_thread::sleep_for(2s);

    // A loaded machine may be slow to draw: look again until a generous deadline.
    std::set<int> Seen;
    const auto Drawn = [&](const tarvik_test::RgbImage& Image) {
        Seen = ColoursNearThePlotsRightEdge(Image, Chart);
        return Seen.size() >= 2;
    };
    const std::optional<tarvik_test::RgbImage> Shot = Window.ShotUntil("gpu-monitor", Drawn, 60s, 500ms);
    ASSERT_TRUE(Shot);
    Window.KeepPng("gpu-monitor", "gpu-monitor");
    EXPECT_GE(Seen.size(), 2u) << "series colours seen near the plot's right edge: " << Seen.size();
    EXPECT_GT(tarvik_test::DistinctColours(*Shot), 16u);
    EXPECT_TRUE(std::filesystem::exists(std::string(tarvik_test::BuildPath("artifacts")) + "/gpu-monitor.png"));
    EXPECT_EQ(Desktop->Stop(), 0) << ReadFile(Output);
    // The program met the stand-in through the loader, and let it go when the window closed.
    EXPECT_NE(Fake.Log().find("nvmlInit"), std::string::npos) << Fake.Log();
    EXPECT_NE(Fake.Log().find("nvmlShutdown"), std::string::npos) << Fake.Log();
}

} // namespace
