// DOZaz with the pointer resting on its process list while a process ends: the rows hold
// still and the ended one stays, grey, "ended" where its CPU share was, until the pointer
// leaves. The machine is a small fake /proc of its own, sampled every 100 ms.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "monitor/desktop_system_telemetry_service.h"
#include "monitor/gltopwindow_window.h"
#include "window_states.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::FakeSystemTree;
using tarvik_test::WindowProbe;


void WriteProcess(const FakeSystemTree& Tree, int Pid, const std::string& Comm, const std::string& CommandLine,
                  std::uint64_t RssKb)
{
    const std::string Id = std::to_string(Pid);
    const std::string Directory = Tree.Proc(Id);
    Tree.Write(Directory + "/stat", Id + " (" + Comm + ") S 1 " + Id + " " + Id +
                                        " 0 -1 4194560 100 0 0 0 1200 300 0 0 20 0 1 0 " + std::to_string(5000 + Pid) +
                                        " 12345678 300 1\n");
    Tree.Write(Directory + "/cmdline", CommandLine);
    Tree.Write(Directory + "/status",
               "Name:\t" + Comm + "\nUid:\t1000\t1000\t0\t0\nVmRSS:\t" + std::to_string(RssKb) + " kB\n");
}

const bool kHeldEnded = layout_test::AddState("DOZaz", "held-ended", [](WindowProbe& Probe, GLWindow& Window) {
    auto* Viewer = dynamic_cast<DOZazWindow*>(&Window);
    ASSERT_NE(Viewer, nullptr);
    ASSERT_NE(Viewer->GetTelemetryService(), nullptr);
    // The machine lives until the test ends (after the probe and its sampler are gone).
    const FakeSystemTree& T = layout_test::HoldUntilTestEnds(std::make_unique<FakeSystemTree>());
    std::string Stat = "cpu  400000 100 90000 900000 2000 0 300 0 0 0\n";
    for (int Cpu = 0; Cpu < 4; ++Cpu)
        Stat += "cpu" + std::to_string(Cpu) + " 100000 25 22500 225000 500 0 75 0 0 0\n";
    T.Write(T.Proc("stat"), Stat + "intr 1\nctxt 1\nbtime 1\nprocesses 9\nprocs_running 1\n");
    T.Write(T.Proc("meminfo"), "MemTotal:       16384000 kB\nMemFree:         8192000 kB\n"
                               "MemAvailable:   12288000 kB\nCached:          2048000 kB\n"
                               "SwapTotal:       2097148 kB\nSwapFree:        2097148 kB\n");
    T.Write(T.Proc("loadavg"), "0.52 0.40 0.31 1/9 4300\n");
    T.Write(T.Proc("uptime"), "12345.67 40000.00\n");
    const std::string Nul(1, '\0');
    WriteProcess(T, 1, "systemd", "/sbin/init" + Nul, 12000);
    WriteProcess(T, 612, "pipewire", "/usr/bin/pipewire" + Nul, 14200);
    WriteProcess(T, 618, "wireplumber", "/usr/bin/wireplumber" + Nul, 22100);
    WriteProcess(T, 700, "bash", "-bash" + Nul, 5200);
    WriteProcess(T, 4242, "sleep", "sleep" + Nul + "1000" + Nul, 1800);
    WriteProcess(T, 4250, "make", "make" + Nul + "-j8" + Nul, 9100);
    WriteProcess(T, 4251, "cc1plus", "/usr/libexec/gcc/cc1plus" + Nul, 310000);
    Viewer->GetTelemetryService()->SetSampleInterval(100ms);
    ASSERT_TRUE(Viewer->HandleGlobalKey('p', false, false, false)); // PID order
    Probe.Settle(600);

    // The pointer onto sleep's row, then sleep ends and a newcomer starts above it.
    const tarvik_test::FrameText Before = Probe.Draw();
    const tarvik_test::TextRunBox* Sleep = nullptr;
    for (const tarvik_test::TextRunBox& Run : Before.Runs)
        if (Run.Text == "sleep")
            Sleep = &Run;
    ASSERT_NE(Sleep, nullptr) << "the list shows sleep";
    const int X = int(0.5f * (Sleep->Left + Sleep->Right)), Y = int(0.5f * (Sleep->Top + Sleep->Bottom));
    Probe.Send({tarvik_test::PointerMove(X, Y)});
    Probe.Settle(200);
    T.Remove(T.Proc("4242"));
    WriteProcess(T, 4100, "ssh-agent", "ssh-agent" + Nul, 2400);
    Probe.Settle(600);

    const tarvik_test::FrameText Held = Probe.Draw();
    EXPECT_TRUE(tarvik_test::TextDrawn(Held, "ended"));
    bool bSleepInPlace = false;
    for (const tarvik_test::TextRunBox& Run : Held.Runs)
        bSleepInPlace = bSleepInPlace || (Run.Text == "sleep" && Run.Top == Sleep->Top);
    EXPECT_TRUE(bSleepInPlace) << "the ended row stays where it was";
});

} // namespace
