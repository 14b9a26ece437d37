// The layout audit runs on a fixed machine: a fake /proc and /sys with a few processes,
// disks, interfaces and one mount, and the stand-in NVIDIA library with one card, installed
// for the whole program, so the windows that show the machine's live state (DOZaz's
// processes and GPU panels, the Commander's mounts, the GPU monitors' cards, the ripper's
// drives) draw what the test gives them, whatever else runs beside it or the machine has.
// Among its processes is an sshd whose command line reads "... 0 of 200-200 startups": DOZaz's
// NAME column cuts a name at its end, and a figure cut there is the column's cut. A filler
// that needs more (the long content) installs a tree of its own over this one.
#include <csignal>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "fake_system_tree.h"
#include "ui/glwindow.h"
#include "window_probe.h"

namespace {

void WriteFixedProcess(const tarvik_test::FakeSystemTree& Tree, int Pid, const std::string& Comm,
                       const std::string& CommandLine, std::uint64_t RssKb)
{
    const std::string Id = std::to_string(Pid);
    const std::string Directory = Tree.Proc(Id);
    Tree.Write(Directory + "/stat", Id + " (" + Comm + ") S 1 " + Id + " " + Id +
                                        " 0 -1 4194560 100 0 0 0 1200 300 0 0 20 0 1 0 1234 12345678 300 1\n");
    Tree.Write(Directory + "/cmdline", CommandLine);
    Tree.Write(Directory + "/status",
               "Name:\t" + Comm + "\nUid:\t0\t0\t0\t0\nVmRSS:\t" + std::to_string(RssKb) + " kB\n");
}

class FixedMachine : public testing::Environment
{
public:
    void SetUp() override
    {
        Tree = std::make_unique<tarvik_test::FakeSystemTree>();
        const tarvik_test::FakeSystemTree& T = *Tree;
        std::string Stat = "cpu  400000 100 90000 900000 2000 0 300 0 0 0\n";
        for (int Cpu = 0; Cpu < 4; ++Cpu)
            Stat += "cpu" + std::to_string(Cpu) + " 100000 25 22500 225000 500 0 75 0 0 0\n";
        T.Write(T.Proc("stat"), Stat + "intr 1\nctxt 1\nbtime 1\nprocesses 6\nprocs_running 1\n");
        T.Write(T.Proc("meminfo"), "MemTotal:       16384000 kB\nMemFree:         8192000 kB\n"
                                   "MemAvailable:   12288000 kB\nCached:          2048000 kB\n"
                                   "SwapTotal:       2097148 kB\nSwapFree:        2097148 kB\n");
        T.Write(T.Proc("loadavg"), "0.52 0.40 0.31 1/6 600\n");
        T.Write(T.Proc("uptime"), "12345.67 40000.00\n");
        T.AddBlockDevice("sda");
        T.Write(T.Proc("diskstats"), "8 0 sda 12345 0 987654 0 6543 0 123456 0 0 0 0\n");
        T.Write(T.Proc("net/dev"), "Inter-|   Receive\n face |bytes\n"
                                   "  eth0: 123456789 0 0 0 0 0 0 0 98765432 0 0 0 0 0 0 0\n");
        T.Write(T.Proc("mounts"), "/dev/sda1 / ext4 rw,relatime 0 0\n");
        T.Write(T.Proc("self/mountinfo"), "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        const std::string Nul(1, '\0');
        WriteFixedProcess(T, 1, "systemd", "/sbin/init" + Nul, 12000);
        WriteFixedProcess(T, 20, "kworker/0:1", "", 0);
        WriteFixedProcess(T, 412, "sshd",
                          "sshd: /usr/sbin/sshd -D -f /tmp/sftp-peer.Qx81Zt/sshd_config [listener] 0 of 200-200 startups",
                          8200);
        WriteFixedProcess(T, 530, "tarvik_desktop", "/usr/bin/tarvik_desktop" + Nul + "--windows" + Nul + "DOZaz" + Nul,
                          245000);
        WriteFixedProcess(T, 531, "renderer", "/opt/viewer/bin/viewer" + Nul + "--type=renderer" + Nul, 88000);
        WriteFixedProcess(T, 600, "bash", "-bash" + Nul, 5200);
        Nvml = std::make_unique<tarvik_test::FakeNvml>();
        Nvml->Write(tarvik_test::FakeNvmlOneDevice());
    }
    void TearDown() override
    {
        Nvml.reset();
        Tree.reset();
    }

private:
    std::unique_ptr<tarvik_test::FakeSystemTree> Tree;
    std::unique_ptr<tarvik_test::FakeNvml> Nvml;
};

[[maybe_unused]] const testing::Environment* const kFixedMachine = testing::AddGlobalTestEnvironment(new FixedMachine);

// A process with a long command line runs beside the audit (as an SFTP test's sshd does):
// DOZaz shows the fixed list, not it, and its states pass at every size, the fixed sshd's
// command line cut at its end included.
TEST(fixed_machine, DOZazShowsTheTestsListBesideAnotherProcess)
{
    const char* const Beside = "peer: /opt/beside/bin/listener [listener] 0 of 200-200 startups";
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        execl("/bin/sleep", Beside, "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1440, 900}, std::pair{1920, 1080}}) {
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + (bMaximized ? " maximized" : " opened"));
            tarvik_test::WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("DOZaz");
            ASSERT_NE(Window, nullptr);
            if (bMaximized)
                Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
            Probe.Settle(900);
            const tarvik_test::FrameText Frame = Probe.Draw();
            bool bFixedSshd = false;
            for (const tarvik_test::TextRunBox& Run : Frame.Runs) {
                EXPECT_EQ(Run.Text.find("listener [listener]"), std::string::npos) << Run.Text;
                bFixedSshd = bFixedSshd || Run.Text.rfind("sshd_config [l", 0) == 0;
            }
            EXPECT_TRUE(bFixedSshd) << "the fixed list's sshd is shown";
            const auto Problems = tarvik_test::AuditTextLayout(Frame, Probe.WindowRect(*Window));
            EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);
        }
    }
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
}

// The GPU panels show the stand-in library's one card, not what the machine's own library
// (or its absence) reports, and pass the audit at every size.
TEST(fixed_machine, GpuPanelsShowTheStandInsCard)
{
    for (const char* Name : {"GPU Monitor", "DOZaz"}) {
        for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
            SCOPED_TRACE(std::string(Name) + " at " + std::to_string(W));
            tarvik_test::WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open(Name);
            ASSERT_NE(Window, nullptr);
            Probe.Settle(900);
            const tarvik_test::FrameText Frame = Probe.Draw();
            bool bCard = false, bUnavailable = false;
            for (const tarvik_test::TextRunBox& Run : Frame.Runs) {
                bCard = bCard || Run.Text.find("RTX Fake") != std::string::npos;
                bUnavailable = bUnavailable || Run.Text.find("NVML unavailable") != std::string::npos;
            }
            EXPECT_TRUE(bCard) << "the stand-in's card is shown";
            EXPECT_FALSE(bUnavailable);
            const auto Problems = tarvik_test::AuditTextLayout(Frame, Probe.WindowRect(*Window));
            EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);
        }
    }
}

} // namespace
