// The process-control policy against real processes: children of the test, pid 1, the
// test itself, kernel threads and a request from an unprivileged user.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "monitor/desktop_process_control_service.h"
#include "monitor/systemstatssampler_internal.h"
#include "temp_dir.h"

extern char** environ;

namespace {

using Service = DesktopProcessControlService;
using Code = DesktopProcessControlService::ResultCode;
using Action = DesktopProcessControlService::Action;

// A child running Argv, reaped by the destructor (killed first when still running).
class Child
{
public:
    explicit Child(std::vector<std::string> Argv)
    {
        std::vector<char*> Pointers;
        for (std::string& Word : Argv)
            Pointers.push_back(Word.data());
        Pointers.push_back(nullptr);
        if (::posix_spawnp(&Pid, Pointers[0], nullptr, nullptr, Pointers.data(), environ) != 0)
            Pid = -1;
    }
    ~Child()
    {
        if (Pid > 0 && !bReaped) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    pid_t Id() const { return Pid; }

    // The name the process list shows for it, once it is Expected (after its exec); the
    // last name read when that does not happen within a generous deadline.
    std::string WaitForName(const std::string& Expected) const
    {
        std::string Name;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < Deadline) {
            system_stats::ProcessRaw Raw;
            if (system_stats::ReadProcessRaw(Pid, Raw))
                Name = Raw.Name;
            if (Name == Expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Name;
    }

    // True when it has not ended (reaps it when it has, keeping its status).
    bool IsRunning()
    {
        if (bReaped)
            return false;
        const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
        bReaped = Done == Pid;
        return !bReaped;
    }
    // Waits for its end; the signal that ended it, 0 when it exited.
    int WaitForSignal()
    {
        if (!bReaped) {
            ::waitpid(Pid, &Status, 0);
            bReaped = true;
        }
        return WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    }

private:
    pid_t Pid = -1;
    int Status = 0;
    bool bReaped = false;
};

} // namespace

TEST(control, TerminateEndsAChild)
{
    Child Sleeper({"sleep", "300"});
    ASSERT_GT(Sleeper.Id(), 0);
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const Service Control;
    const auto Result = Control.Request(Sleeper.Id(), "sleep", Action::Terminate);
    EXPECT_EQ(Result.Code, Code::Sent) << Result.Message;
    EXPECT_NE(Result.Message.find("sleep"), std::string::npos) << Result.Message;
    EXPECT_NE(Result.Message.find(std::to_string(Sleeper.Id())), std::string::npos) << Result.Message;
    EXPECT_EQ(Sleeper.WaitForSignal(), SIGTERM);
}

TEST(control, IgnoredTerminateThenKill)
{
    // The trap is set before the exec, so a process named sleep already ignores SIGTERM.
    Child Stubborn({"sh", "-c", "trap '' TERM; exec sleep 300"});
    ASSERT_GT(Stubborn.Id(), 0);
    ASSERT_EQ(Stubborn.WaitForName("sleep"), "sleep");
    const Service Control;
    EXPECT_EQ(Control.Request(Stubborn.Id(), "sleep", Action::Terminate).Code, Code::Sent);
    // An ignored signal is dropped when it is sent: nothing can end the child later.
    EXPECT_TRUE(Stubborn.IsRunning());
    const auto Result = Control.Request(Stubborn.Id(), "sleep", Action::Kill);
    EXPECT_EQ(Result.Code, Code::Sent) << Result.Message;
    EXPECT_NE(Result.Message.find("SIGKILL"), std::string::npos) << Result.Message;
    EXPECT_EQ(Stubborn.WaitForSignal(), SIGKILL);
}

TEST(control, ProtectedProcesses)
{
    const Service Control;
    system_stats::ProcessRaw Self;
    ASSERT_TRUE(system_stats::ReadProcessRaw(::getpid(), Self));
    struct Case
    {
        int Pid;
        std::string Name;
    };
    for (const Case& Each : std::vector<Case>{{1, "init"}, {0, "swapper"}, {-4, "x"}, {::getpid(), Self.Name}}) {
        for (const Action Kind : {Action::Terminate, Action::Kill}) {
            const auto Result = Control.Request(Each.Pid, Each.Name, Kind);
            EXPECT_EQ(Result.Code, Code::ProtectedProcess) << Each.Pid << ": " << Result.Message;
            EXPECT_NE(Result.Message.find(std::to_string(Each.Pid)), std::string::npos) << Result.Message;
        }
    }
}

TEST(control, KernelThreadIsProtected)
{
    // Kernel threads are visible only where the test shares the host's pid namespace.
    int KernelPid = 0;
    std::string KernelName;
    if (DIR* Proc = ::opendir("/proc")) {
        while (const dirent* Entry = ::readdir(Proc)) {
            const int Pid = std::atoi(Entry->d_name);
            system_stats::ProcessRaw Raw;
            if (Pid > 1 && system_stats::ReadProcessRaw(Pid, Raw) && (Raw.KernelFlags & 0x00200000)) {
                KernelPid = Pid;
                KernelName = Raw.Name;
                break;
            }
        }
        ::closedir(Proc);
    }
    if (KernelPid == 0)
        GTEST_SKIP() << "no kernel thread is visible in this pid namespace";
    const auto Result = Service().Request(KernelPid, KernelName, Action::Kill);
    EXPECT_EQ(Result.Code, Code::ProtectedProcess) << Result.Message;
}

TEST(control, NameMismatchSignalsNothing)
{
    Child Sleeper({"sleep", "300"});
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const Service Control;
    for (const std::string& Shown : {std::string("bash"), std::string("slee"), std::string("sleep (x)"), std::string()}) {
        const auto Result = Control.Request(Sleeper.Id(), Shown, Action::Kill);
        EXPECT_EQ(Result.Code, Code::IdentityMismatch) << "'" << Shown << "': " << Result.Message;
    }
    EXPECT_TRUE(Sleeper.IsRunning());
}

TEST(control, EndedProcessIsNotFound)
{
    const pid_t Gone = tarvik_test::DeadProcessId();
    for (const Action Kind : {Action::Terminate, Action::Kill}) {
        const auto Result = Service().Request(Gone, "sleep", Kind);
        EXPECT_EQ(Result.Code, Code::NotFound) << Result.Message;
    }
}

TEST(control, UnprivilegedUserGetsPermissionDenied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a root-owned process and setpriv to an unprivileged user";
    if (tarvik_test::ShellOutput("command -v setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed";
    Child Sleeper({"sleep", "300"});
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const std::string Output = tarvik_test::ShellOutput(
        "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(tarvik_test::BuildPath("control_probe")) + " " +
        std::to_string(Sleeper.Id()) + " sleep kill 2>&1");
    EXPECT_EQ(Output.substr(0, Output.find('\n')), "PermissionDenied") << Output;
    EXPECT_NE(Output.find("sleep"), std::string::npos) << Output;
    EXPECT_TRUE(Sleeper.IsRunning());
}

TEST(control, AnyBytesInANameStillMatchAndStayOnOneLine)
{
    // Program names come from the command line: a line feed and a byte that is not UTF-8.
    const std::string Odd = "we\nird\xff";
    Child Sleeper({"bash", "-c", "exec -a \"$0\" sleep 300", Odd});
    ASSERT_GT(Sleeper.Id(), 0);
    ASSERT_EQ(Sleeper.WaitForName(Odd), Odd);
    const auto Result = Service().Request(Sleeper.Id(), Odd, Action::Terminate);
    EXPECT_EQ(Result.Code, Code::Sent) << Result.Message;
    EXPECT_EQ(Result.Message.find('\n'), std::string::npos) << Result.Message;
    EXPECT_NE(Result.Message.find("we?ird"), std::string::npos) << Result.Message;
    EXPECT_EQ(Sleeper.WaitForSignal(), SIGTERM);
}
