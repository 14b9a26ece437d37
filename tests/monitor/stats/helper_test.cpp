// The CPU power helper: where the sampler finds it, its line protocol, its start throttle and
// how it is stopped. The helper is looked up beside the running program, so every case runs
// one DISABLED_ scenario below from a copy of this program in a folder of its own, with the
// scripted helper (tests/support/fake_cpu_power_helper.sh) installed where the case wants it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_system_tree.h"
#include "monitor/systemstatssampler_internal.h"
#include "services/system_roots.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Access = SystemStatsSamplerTestAccess;
using tarvik_test::FakeSystemTree;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

const std::string kHelper = "tarvik_cpu_power_helper";
const std::string kIntel = "devices/virtual/powercap/intel-rapl/intel-rapl:0";

// ---- Parent side: a copy of this program with the helper where a case puts it ----

enum class Install
{
    Nowhere,
    Beside,
    // Only under ../libexec/tarvik/, with a file of the helper's name beside the program
    // that may not be executed.
    LibexecOnly,
};

class InstalledCopy
{
public:
    explicit InstalledCopy(Install Where)
    {
        char Self[4096] = {};
        const ssize_t Length = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
        EXPECT_GT(Length, 0);
        fs::create_directories(Folder / "bin");
        Program = Folder / "bin/sysmon_helper_test";
        fs::copy_file(Self, Program);
        const std::string Script = tarvik_test::SourcePath("tests/support/fake_cpu_power_helper.sh");
        if (Where == Install::Beside)
            InstallHelper(Folder / ("bin/" + kHelper), fs::perms(0755));
        if (Where == Install::LibexecOnly) {
            fs::create_directories(Folder / "libexec/tarvik");
            InstallHelper(Folder / ("libexec/tarvik/" + kHelper), fs::perms(0755));
            InstallHelper(Folder / ("bin/" + kHelper), fs::perms(0644));
        }
        // An unprivileged run must reach and start everything.
        for (const std::string& Dir : {Folder.Path(), Folder / "bin", Folder / "libexec", Folder / "libexec/tarvik"})
            ::chmod(Dir.c_str(), 0755);
    }

    // Runs scenario DISABLED_<Name> of this program from the copy, behind Prefix (setpriv).
    void Run(const std::string& Name, std::vector<std::string> Prefix = {}) const
    {
        Prefix.insert(Prefix.end(), {Program, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=helper.DISABLED_" + Name});
        const std::atomic<bool> NoCancel{false};
        const CommandResult Result = RunCommand(Prefix, NoCancel);
        EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
        EXPECT_NE(Result.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Result.Output;
    }

private:
    void InstallHelper(const std::string& Path, fs::perms Mode) const
    {
        fs::copy_file(tarvik_test::SourcePath("tests/support/fake_cpu_power_helper.sh"), Path);
        fs::permissions(Path, Mode);
    }

    TempDir Folder{"sysmon-helper"};
    std::string Program;
};

// ---- Scenario side ----

// One marker line per helper start: its process id and the descriptors it found open.
struct HelperStart
{
    pid_t Pid = 0;
    std::vector<int> Descriptors;
};

std::vector<HelperStart> ReadStarts(const std::string& Marker)
{
    std::vector<HelperStart> Result;
    std::ifstream In(Marker);
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream Words(Line);
        std::string Word;
        HelperStart Start;
        if (!(Words >> Word >> Start.Pid) || Word != "start")
            continue;
        int Fd = 0;
        while (Words >> Fd)
            Start.Descriptors.push_back(Fd);
        Result.push_back(Start);
    }
    return Result;
}

// Still running and ours: not yet reaped.
bool Running(pid_t Pid)
{
    int Status = 0;
    return ::waitpid(Pid, &Status, WNOHANG) == 0;
}

// Reaped already: no zombie left, nothing left to wait for.
bool Reaped(pid_t Pid)
{
    int Status = 0;
    errno = 0;
    return ::waitpid(Pid, &Status, WNOHANG) == -1 && errno == ECHILD;
}

double Read(SystemStatsSampler& Sampler, double NowSeconds)
{
    return Access::ReadCpuPowerWatts(Sampler, NowSeconds);
}

// A scenario's surroundings: a machine without powercap (so the helper is the source) and
// a marker file the helper reports its starts to.
struct HelperScene
{
    FakeSystemTree Tree;
    TempDir Folder{"sysmon-helper-marker"};
    ScopedEnv Marker{"FAKE_POWER_HELPER_MARKER", Folder / "starts"};

    std::vector<HelperStart> Starts() const { return ReadStarts(Folder / "starts"); }
};

std::atomic<int> Forks{0};

} // namespace

// The reply lines alone (the fuzz target runs the same function).
TEST(helper, ReplyLines)
{
    const struct
    {
        std::string Line;
        double Watts;
        bool bStop;
    } Cases[] = {
        {"power 12.5", 12.5, false},  {"power 0", 0.0, false},         {"power -3", -1.0, false},
        {"power inf", -1.0, false},   {"power nan", -1.0, false},      {"unavailable", -1.0, false},
        {"power abc", -1.0, true},    {"power ", -1.0, true},          {"power 12.5 W", -1.0, true},
        {"power 1e999", -1.0, true},  {"Power 3", -1.0, true},         {"unavailable ", -1.0, true},
        {"", -1.0, true},             {"power12.5", -1.0, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        const system_stats::PowerHelperReply Reply = system_stats::InterpretPowerHelperReply(Case.Line);
        EXPECT_EQ(Reply.Watts, Case.Watts);
        EXPECT_EQ(Reply.bStopHelper, Case.bStop);
    }
}

TEST(helper, RepliesFromTheHelperBesideTheProgram)
{
    InstalledCopy(Install::Beside).Run("Replies");
}

TEST(helper, SilentHelperIsStoppedAndRestartedNoSoonerThanFiveSeconds)
{
    InstalledCopy(Install::Beside).Run("Silence");
}

TEST(helper, NoHelperInstalledNeverForks)
{
    InstalledCopy(Install::Nowhere).Run("NoHelper");
}

TEST(helper, LibexecCandidate)
{
    InstalledCopy(Install::LibexecOnly).Run("Libexec");
}

TEST(helper, StopKillsAHelperThatIgnoresQuit)
{
    InstalledCopy(Install::Beside).Run("StopBound");
}

TEST(helper, HighDescriptorsStayWithTheSampler)
{
    InstalledCopy(Install::Beside).Run("Descriptors");
}

TEST(helper, SamplerPublishesTheHelperFigureAndStopsItsHelpers)
{
    InstalledCopy(Install::Beside).Run("Sampler");
}

// As root every energy counter is readable; an ordinary user whose counter is mode 000 gets
// no package domain, so the helper is asked.
TEST(helper, UnreadableEnergyCounterFallsBackToTheHelper)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the scenario as another user";
    FakeSystemTree Tree;
    Tree.AddPowercapDomain(kIntel, "package-0", 1000000, 262143328850);
    const std::string Energy = Tree.Sys(kIntel + "/energy_uj");
    Tree.OpenToEveryone(Energy);
    // The scenario's user owns the counter, so it can open it up later on.
    ASSERT_EQ(::chown(Energy.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(Energy.c_str(), 0), 0);
    ScopedEnv Root("SYSMON_FAKE_ROOT", Tree.Root());
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 12.5");
    InstalledCopy(Install::Beside).Run("UnreadableEnergy",
                                       {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
}

// ---- Scenarios (run from an installed copy by the cases above) ----

TEST(helper, DISABLED_Replies)
{
    const struct
    {
        std::string Reply;
        double Watts;
        bool bKeepsRunning;
    } Cases[] = {
        {"power 12.5", 12.5, true},
        {"power -3", -1.0, true},
        {"unavailable", -1.0, true},
        {"power 12.5" + std::string(86, '0'), 12.5, true}, // 96 characters: the longest allowed
        {"power abc", -1.0, false},
        {"power " + std::string(94, '1'), -1.0, false}, // 100 characters
        {"hello", -1.0, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reply);
        HelperScene Scene;
        ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", Case.Reply);
        SystemStatsSampler Sampler;
        EXPECT_EQ(Read(Sampler, 100.0), Case.Watts);
        auto Started = Scene.Starts();
        ASSERT_EQ(Started.size(), 1u);
        const pid_t Pid = Started[0].Pid;
        if (Case.bKeepsRunning) {
            EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), Pid);
            EXPECT_TRUE(Running(Pid));
            EXPECT_EQ(Read(Sampler, 100.5), Case.Watts); // the same helper answers again
            EXPECT_EQ(Scene.Starts().size(), 1u);
            Access::StopCpuPowerHelper(Sampler);
        } else {
            EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), -1);
        }
        EXPECT_TRUE(Reaped(Pid));
    }
}

TEST(helper, DISABLED_Silence)
{
    HelperScene Scene;
    std::optional<ScopedEnv> Reply;
    Reply.emplace("FAKE_POWER_HELPER_REPLY", "silent");
    SystemStatsSampler Sampler;
    const auto Asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(Sampler, 100.0), -1.0);
    EXPECT_GE(std::chrono::steady_clock::now() - Asked, std::chrono::milliseconds(240)); // the reply's bound
    ASSERT_EQ(Scene.Starts().size(), 1u);
    EXPECT_TRUE(Reaped(Scene.Starts()[0].Pid));
    EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), -1);

    // At most one start every 5 s.
    Reply.emplace("FAKE_POWER_HELPER_REPLY", "power 7");
    EXPECT_EQ(Read(Sampler, 101.0), -1.0);
    EXPECT_EQ(Read(Sampler, 104.9), -1.0);
    EXPECT_EQ(Scene.Starts().size(), 1u);
    EXPECT_EQ(Read(Sampler, 105.0), 7.0);
    EXPECT_EQ(Scene.Starts().size(), 2u);
}

TEST(helper, DISABLED_NoHelper)
{
    static const bool bCounting = [] {
        ::pthread_atfork(nullptr, [] { ++Forks; }, nullptr);
        return true;
    }();
    (void)bCounting;
    HelperScene Scene;
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 12.5");
    EXPECT_TRUE(system_stats::ResolveCpuPowerHelperPath().empty());
    SystemStatsSampler Sampler;
    for (const double Now : {100.0, 100.5, 105.0, 111.0})
        EXPECT_EQ(Read(Sampler, Now), -1.0);
    EXPECT_EQ(Forks, 0);
    EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), -1);
}

TEST(helper, DISABLED_Libexec)
{
    HelperScene Scene;
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 12.5");
    char Self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", Self, sizeof Self - 1), 0);
    const fs::path Expected = fs::path(Self).parent_path().parent_path() / "libexec/tarvik" / kHelper;
    EXPECT_EQ(system_stats::ResolveCpuPowerHelperPath(), Expected); // the file beside may not be run
    SystemStatsSampler Sampler;
    EXPECT_EQ(Read(Sampler, 100.0), 12.5);
    EXPECT_EQ(Scene.Starts().size(), 1u);
}

TEST(helper, DISABLED_StopBound)
{
    HelperScene Scene;
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 3");
    ScopedEnv Stays("FAKE_POWER_HELPER_QUIT", "ignore");
    SystemStatsSampler Sampler;
    EXPECT_EQ(Read(Sampler, 100.0), 3.0);
    const pid_t Pid = Access::CpuPowerHelperPid(Sampler);
    ASSERT_GT(Pid, 0);
    const auto Begin = std::chrono::steady_clock::now();
    Access::StopCpuPowerHelper(Sampler);
    // Not a timing figure: a helper ignoring "quit" must not hold the stop for good.
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(60));
    EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), -1);
    EXPECT_TRUE(Reaped(Pid));

    // The same through the sampler's destructor.
    pid_t Second = 0;
    {
        SystemStatsSampler Other;
        EXPECT_EQ(Read(Other, 100.0), 3.0);
        Second = Access::CpuPowerHelperPid(Other);
        EXPECT_TRUE(Running(Second));
    }
    EXPECT_TRUE(Reaped(Second));
}

// Descriptors of the sampler's process other than 0 to 2 never reach the helper, however
// high their number.
TEST(helper, DISABLED_Descriptors)
{
    HelperScene Scene;
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 1");
    const int Null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(Null, 0);
    ASSERT_EQ(::dup2(Null, 2000), 2000); // without close-on-exec
    ::close(Null);
    SystemStatsSampler Sampler;
    EXPECT_EQ(Read(Sampler, 100.0), 1.0);
    ::close(2000);
    const auto Started = Scene.Starts();
    ASSERT_EQ(Started.size(), 1u);
    const std::vector<int>& Open = Started[0].Descriptors;
    const auto Has = [&](int Fd) { return std::find(Open.begin(), Open.end(), Fd) != Open.end(); };
    EXPECT_TRUE(Has(3)) << ::testing::PrintToString(Open);
    EXPECT_FALSE(Has(2000)) << ::testing::PrintToString(Open);
}

TEST(helper, DISABLED_Sampler)
{
    HelperScene Scene;
    ScopedEnv Reply("FAKE_POWER_HELPER_REPLY", "power 12.5");
    SystemStatsSampler Sampler;
    Access::SampleOnce(Sampler);
    EXPECT_EQ(Sampler.Snapshot().CpuPowerWatts, 12.5);
    const pid_t First = Access::CpuPowerHelperPid(Sampler);
    ASSERT_GT(First, 0);

    // Start stops the helper before its threads run; the worker starts its own, and Stop
    // leaves none behind.
    ASSERT_TRUE(Sampler.Start());
    EXPECT_TRUE(Reaped(First));
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Scene.Starts().size() < 2 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Sampler.Stop();
    const auto Started = Scene.Starts();
    EXPECT_GE(Started.size(), 2u);
    for (const HelperStart& Start : Started)
        EXPECT_TRUE(Reaped(Start.Pid)) << Start.Pid;
    EXPECT_EQ(Access::CpuPowerHelperPid(Sampler), -1);
}

// Run as an ordinary user over the parent's tree (energy_uj mode 000, owned by this user).
TEST(helper, DISABLED_UnreadableEnergy)
{
    ASSERT_NE(::geteuid(), 0u);
    const char* Root = std::getenv("SYSMON_FAKE_ROOT");
    ASSERT_NE(Root, nullptr);
    SystemRoots Roots;
    Roots.Proc = std::string(Root) + "/proc";
    Roots.Sys = std::string(Root) + "/sys";
    SetSystemRoots(Roots);
    const std::string Energy = Roots.Sys + "/" + kIntel + "/energy_uj";
    {
        SystemStatsSampler Sampler;
        EXPECT_EQ(Read(Sampler, 100.0), 12.5); // no domain qualifies
        ASSERT_EQ(::chmod(Energy.c_str(), 0644), 0);
        EXPECT_EQ(Read(Sampler, 102.0), 12.5); // discovery waits 5 s
        EXPECT_EQ(Read(Sampler, 105.0), -1.0); // found: the first reading only stores, the helper is not asked
        std::ofstream(Energy, std::ios::trunc) << "3000000\n";
        EXPECT_DOUBLE_EQ(Read(Sampler, 106.0), 2.0);
    }
    SetSystemRoots({});
}
