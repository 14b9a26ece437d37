// Long content for the process viewer and the GPU monitor: a machine under a fake /proc with
// 2,000 processes of 60-character names, sixteen cores, several disks and interfaces, and
// four GPUs of the stand-in NVIDIA library with 60-character names and processes on them.
// The windows are open already: the fake /proc replaces the system roots (the sampler reads
// them afresh on every pass) and the GPU monitors are restarted on the stand-in library.
// What a filler sets up lives until its test ends.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "fake_system_tree.h"
#include "long_content.h"
#include "monitor/desktop_system_telemetry_service.h"
#include "monitor/gltopwindow_window.h"
#include "monitor/gpumonitorwindow.h"

// The GPU monitor window keeps its monitor to itself.
struct GpuMonitorWindowAccess
{
    static GpuMonitor& Monitor(GpuMonitorWindow& Window) { return Window.Monitor; }
};

namespace {

using namespace std::chrono_literals;

// Text of exactly Length characters: Stem, then dashes and the number's digits.
std::string MonitorLongName(const std::string& Stem, int Number, std::size_t Length = 60)
{
    const std::string Tail = "-" + std::to_string(Number);
    std::string Name = Stem;
    while (Name.size() + Tail.size() < Length)
        Name += Name.size() % 9 == 8 ? '-' : char('a' + Name.size() % 26);
    return (Name + Tail).substr(0, Length);
}

void WriteMonitorFakeMachine(const tarvik_test::FakeSystemTree& Tree)
{
    std::string Stat = "cpu  4000000 1000 900000 9000000 20000 0 3000 0 0 0\n";
    for (int Cpu = 0; Cpu < 16; ++Cpu)
        Stat += "cpu" + std::to_string(Cpu) + " 250000 60 56000 560000 1200 0 180 0 0 0\n";
    Tree.Write(Tree.Proc("stat"), Stat + "intr 1\nctxt 1\nbtime 1\nprocesses 2000\nprocs_running 7\n");
    Tree.Write(Tree.Proc("meminfo"), "MemTotal:       65843244 kB\nMemFree:        12345678 kB\n"
                                     "MemAvailable:   23456789 kB\nCached:         20123456 kB\n"
                                     "SwapTotal:      33554428 kB\nSwapFree:       30000000 kB\n");
    Tree.Write(Tree.Proc("loadavg"), "112.34 108.90 99.99 7/2000 99999\n");
    Tree.Write(Tree.Proc("uptime"), "8123456.78 9000000.00\n");
    std::string Disks;
    int Minor = 0;
    for (const char* Name : {"nvme0n1", "nvme1n1", "sda", "sdb", "sdc", "mmcblk0"}) {
        Tree.AddBlockDevice(Name);
        Disks += "259 " + std::to_string(Minor++) + " " + Name + " 123456 0 987654321 0 65432 0 123456789 0 0 0 0\n";
    }
    Tree.Write(Tree.Proc("diskstats"), Disks);
    std::string Net = "Inter-|   Receive\n face |bytes\n";
    for (const char* Name : {"enp5s0f1np1", "wlp0s20f3", "br-0123456789a", "docker0", "veth1a2b3c4d"})
        Net += std::string("  ") + Name + ": 98765432109 0 0 0 0 0 0 0 12345678901 0 0 0 0 0 0 0\n";
    Tree.Write(Tree.Proc("net/dev"), Net);

    // 2,000 processes: every name 60 characters, a few running, memory from megabytes to
    // gigabytes, root and an ordinary user.
    for (int Index = 0; Index < 2000; ++Index) {
        const int Pid = 1000 + Index * 7;
        const std::string Name = MonitorLongName("worker-process-with-a-long-descriptive-name", Pid);
        const char State = Index % 97 == 0 ? 'R' : 'S';
        const std::string Directory = Tree.Proc(std::to_string(Pid));
        const std::string Id = std::to_string(Pid);
        Tree.Write(Directory + "/stat", Id + " (" + Name + ") " + State + " 1 " + Id + " " + Id +
                                            " 0 -1 4194560 100 0 0 0 " + std::to_string(1000 + Index * 13) +
                                            " 0 0 0 20 0 1 0 1234 12345678 300 1\n");
        Tree.Write(Directory + "/cmdline", "");
        const std::uint64_t RssKb = 1024 + std::uint64_t(Index % 50) * 300000;
        const std::string Uid = Index % 3 == 0 ? "0" : "1000";
        Tree.Write(Directory + "/status", "Name:\t" + Name + "\nUid:\t" + Uid + "\t" + Uid + "\t0\t0\nVmRSS:\t" +
                                              std::to_string(RssKb) + " kB\n");
    }
}

// Four GPUs like the stand-in's one, each with a 60-character name and processes of the fake
// machine on it.
std::string MonitorFourGpus()
{
    const std::string One = tarvik_test::FakeNvmlOneDevice();
    std::string Scenario = "driver 550.54.14\ncount 4\n";
    for (int Device = 0; Device < 4; ++Device) {
        const std::string Prefix = "dev" + std::to_string(Device) + ".";
        std::size_t Start = 0;
        while (Start < One.size()) {
            const std::size_t End = One.find('\n', Start);
            const std::string Line = One.substr(Start, End - Start);
            Start = End == std::string::npos ? One.size() : End + 1;
            if (Line.rfind("dev0.", 0) != 0)
                continue;
            const std::string Key = Line.substr(5, Line.find(' ') - 5);
            std::string Value = Line.substr(Line.find(' ') + 1);
            if (Key == "name")
                Value = MonitorLongName("NVIDIA GeForce RTX Fake Ultra Extreme Founders Edition", Device);
            if (Key == "uuid")
                Value = "GPU-8a1f0c2e-1111-2222-3333-44445555666" + std::to_string(Device);
            if (Key == "pci_bus_id")
                Value = "00000000:0" + std::to_string(Device + 1) + ":00.0";
            if (Key == "pci_bus_id_legacy")
                Value = "0000:0" + std::to_string(Device + 1) + ":00.0";
            Scenario += Prefix + Key + " " + Value + "\n";
        }
        Scenario += Prefix + "compute_procs " + std::to_string(1000 + 7 * Device) + ":2147483648 " +
                    std::to_string(1070 + 7 * Device) + ":734003200\n";
    }
    return Scenario;
}

// The stand-in library with four GPUs, for monitors started from now on.
void UseMonitorFakeGpus()
{
    // Dropped when the test ends, after the probe (and with it the window's samplers) is gone.
    layout_test::HoldUntilTestEnds(std::make_unique<tarvik_test::FakeNvml>()).Write(MonitorFourGpus());
}

void RestartMonitorOnFakeGpus(GpuMonitor& Monitor)
{
    Monitor.Stop();
    Monitor.SetInitialSampleDelay(0ms);
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.Start());
}

const bool kDozazFilled = layout_test::AddLongContent("DOZaz", [](tarvik_test::WindowProbe&, GLWindow& Window) {
    auto* Viewer = dynamic_cast<DOZazWindow*>(&Window);
    ASSERT_NE(Viewer, nullptr);
    ASSERT_NE(Viewer->GetTelemetryService(), nullptr);
    WriteMonitorFakeMachine(layout_test::HoldUntilTestEnds(std::make_unique<tarvik_test::FakeSystemTree>()));
    UseMonitorFakeGpus();
    DesktopSystemTelemetryService& Service = *Viewer->GetTelemetryService();
    Service.SetSampleInterval(100ms);
    RestartMonitorOnFakeGpus(Service.LegacyGpuMonitor());
});

const bool kGpuMonitorFilled =
    layout_test::AddLongContent("GPU Monitor", [](tarvik_test::WindowProbe&, GLWindow& Window) {
        auto* Monitor = dynamic_cast<GpuMonitorWindow*>(&Window);
        ASSERT_NE(Monitor, nullptr);
        UseMonitorFakeGpus();
        RestartMonitorOnFakeGpus(GpuMonitorWindowAccess::Monitor(*Monitor));
        // The interval the spin box shows, named in the status bar as the window does.
        Monitor->ApplySampleIntervalMs(GpuMonitorWindow::kDefaultSampleIntervalMs);
    });

} // namespace
