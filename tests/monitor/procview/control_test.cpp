// The process-control policy against real processes: children of the test, pid 1, the
// test itself, kernel threads and a request from an unprivileged user.
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "monitor/desktop_process_control_service.h"
#include "monitor/systemstatssampler_internal.h"
#include "procview_child.h"
#include "temp_dir.h"

namespace {

using Service = DesktopProcessControlService;
using Code = DesktopProcessControlService::ResultCode;
using Action = DesktopProcessControlService::Action;
using procview_test::Child;

} // namespace

// The result code only says that the signal was sent, so the test also waits for the child's end
// and asks which signal caused it.
TEST(control, TerminateEndsAChild)
{
    Child Sleeper({"sleep", "300"});
    ASSERT_GT(Sleeper.Id(), 0);
    // Until the exec has happened the child still carries another name, and a request for "sleep"
    // would be refused as a mismatch.
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const Service Control;
    const auto Result = Control.Request(Sleeper.Id(), Sleeper.StartTime(), "sleep", Action::Terminate);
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
    // Seeing the name sleep proves that the shell has set its trap and is gone. A SIGTERM sent
    // earlier could end the shell.
    ASSERT_EQ(Stubborn.WaitForName("sleep"), "sleep");
    const Service Control;
    EXPECT_EQ(Control.Request(Stubborn.Id(), Stubborn.StartTime(), "sleep", Action::Terminate).Code, Code::Sent);
    // An ignored signal is dropped when it is sent: nothing can end the child later.
    EXPECT_TRUE(Stubborn.IsRunning());
    const auto Result = Control.Request(Stubborn.Id(), Stubborn.StartTime(), "sleep", Action::Kill);
    EXPECT_EQ(Result.Code, Code::Sent) << Result.Message;
    EXPECT_NE(Result.Message.find("SIGKILL"), std::string::npos) << Result.Message;
    // SIGKILL cannot be ignored, so the trap that held off the first request does not help here.
    EXPECT_EQ(Stubborn.WaitForSignal(), SIGKILL);
}

TEST(control, ProtectedProcesses)
{
    const Service Control;
    system_stats::ProcessRaw Self;
    // The test passes its own true start time and name, so that a refusal can come only from the
    // protection and not from a mismatch.
    ASSERT_TRUE(system_stats::ReadProcessRaw(::getpid(), Self));
    struct Case
    {
        int Pid;
        std::uint64_t Start;
        std::string Name;
    };
    // Pids 0 and -4 must be stopped before any signal call: kill takes 0 as the caller's own
    // process group and -4 as process group 4. The rows must answer ProtectedProcess whatever name
    // and start time they carry.
    for (const Case& Each :
         std::vector<Case>{{1, 0, "init"}, {0, 0, "swapper"}, {-4, 0, "x"}, {::getpid(), Self.StartTime, Self.Name}}) {
        for (const Action Kind : {Action::Terminate, Action::Kill}) {
            const auto Result = Control.Request(Each.Pid, Each.Start, Each.Name, Kind);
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
    std::uint64_t KernelStart = 0;
    if (DIR* Proc = ::opendir("/proc")) {
        while (const dirent* Entry = ::readdir(Proc)) {
            const int Pid = std::atoi(Entry->d_name);
            system_stats::ProcessRaw Raw;
            // atoi gives 0 for entries such as "self", so Pid > 1 passes over them together with
            // pid 1. The flag bit is what tells a kernel thread from an ordinary process.
            if (Pid > 1 && system_stats::ReadProcessRaw(Pid, Raw) && (Raw.KernelFlags & 0x00200000)) {
                KernelPid = Pid;
                KernelName = Raw.Name;
                // The thread's real name and start time go into the request, so that identity
                // cannot be the reason for the refusal.
                KernelStart = Raw.StartTime;
                break;
            }
        }
        ::closedir(Proc);
    }
    if (KernelPid == 0)
        GTEST_SKIP() << "no kernel thread is visible in this pid namespace";
    const auto Result = Service().Request(KernelPid, KernelStart, KernelName, Action::Kill);
    EXPECT_EQ(Result.Code, Code::ProtectedProcess) << Result.Message;
}

TEST(control, NameMismatchSignalsNothing)
{
    Child Sleeper({"sleep", "300"});
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const Service Control;
    // Another name, a prefix, a longer name and an empty one: the names must match as a whole. The
    // start time is correct in each request, so the name alone decides.
    for (const std::string& Shown : {std::string("bash"), std::string("slee"), std::string("sleep (x)"), std::string()}) {
        const auto Result = Control.Request(Sleeper.Id(), Sleeper.StartTime(), Shown, Action::Kill);
        EXPECT_EQ(Result.Code, Code::IdentityMismatch) << "'" << Shown << "': " << Result.Message;
    }
    EXPECT_TRUE(Sleeper.IsRunning());
}

// A pid the list showed for one process and that now names another (a reused pid) under
// the same name: only the start time tells them apart.
TEST(control, StartTimeMismatchSignalsNothing)
{
    Child Sleeper({"sleep", "300"});
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    const std::uint64_t Start = Sleeper.StartTime();
    // Start is unsigned, and at zero Start - 1 would wrap round to a huge number.
    ASSERT_GT(Start, 0u);
    const Service Control;
    // One tick off on either side is already another process. Zero, which the probe sends when it
    // cannot read a process, is no wildcard either.
    for (const std::uint64_t Shown : {Start - 1, Start + 1, std::uint64_t{0}})
        for (const Action Kind : {Action::Terminate, Action::Kill}) {
            const auto Result = Control.Request(Sleeper.Id(), Shown, "sleep", Kind);
            EXPECT_EQ(Result.Code, Code::IdentityMismatch) << Shown << ": " << Result.Message;
            EXPECT_NE(Result.Message.find("Nothing sent"), std::string::npos) << Result.Message;
        }
    EXPECT_TRUE(Sleeper.IsRunning());
}

TEST(control, EndedProcessIsNotFound)
{
    // The id of a process that has already ended. NotFound must be the answer, not a mismatch,
    // although the start time given is 0.
    const pid_t Gone = tarvik_test::DeadProcessId();
    for (const Action Kind : {Action::Terminate, Action::Kill}) {
        const auto Result = Service().Request(Gone, 0, "sleep", Kind);
        EXPECT_EQ(Result.Code, Code::NotFound) << Result.Message;
    }
}

TEST(control, UnprivilegedUserGetsPermissionDenied)
{
    // The child has to belong to root for the refusal to come from the system, and only root may
    // switch to another user through setpriv.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a root-owned process and setpriv to an unprivileged user";
    if (tarvik_test::ShellOutput("command -v setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed";
    Child Sleeper({"sleep", "300"});
    ASSERT_EQ(Sleeper.WaitForName("sleep"), "sleep");
    // The probe runs as user 65534 and reads the start time itself, so the identity matches and
    // only the permission is lacking. Error output is merged in, so that a failure of setpriv
    // shows up in the test's message.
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
    // With bash -c the argument after the script becomes $0, so the odd bytes reach exec -a
    // without being quoted in the script. The process then runs sleep under that name.
    Child Sleeper({"bash", "-c", "exec -a \"$0\" sleep 300", Odd});
    ASSERT_GT(Sleeper.Id(), 0);
    ASSERT_EQ(Sleeper.WaitForName(Odd), Odd);
    const auto Result = Service().Request(Sleeper.Id(), Sleeper.StartTime(), Odd, Action::Terminate);
    EXPECT_EQ(Result.Code, Code::Sent) << Result.Message;
    EXPECT_EQ(Result.Message.find('\n'), std::string::npos) << Result.Message;
    // Only the message is altered, with the line feed shown as a question mark. The comparison
    // used the raw bytes, or the request would not have been sent.
    EXPECT_NE(Result.Message.find("we?ird"), std::string::npos) << Result.Message;
    EXPECT_EQ(Sleeper.WaitForSignal(), SIGTERM);
}
