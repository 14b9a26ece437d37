// The forked filesystem probe: answers, failures, the deadline and its killed child.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commander/divazaduvudpane_internal.h"

namespace {

using divazaduvudpane_internal::RunFilesystemProbe;
using nlohmann::json;
using namespace std::chrono_literals;

// Whether Pid is still a child of this process (any thread), zombie or not.
bool IsChildOfThisProcess(pid_t Pid)
{
    // Linux lists children under the thread that forked them, so each thread of the process has to
    // be looked at. If the directory cannot be opened the answer is "no child", and the waitpid
    // check in ExpectChildGone has to decide.
    DIR* Tasks = ::opendir("/proc/self/task");
    if (!Tasks)
        return false;
    bool bFound = false;
    while (dirent* Task = ::readdir(Tasks)) {
        if (Task->d_name[0] == '.')
            continue;
        // A thread may end between the directory read and this open. The stream then yields
        // nothing and the loop moves on.
        std::ifstream Children(std::string("/proc/self/task/") + Task->d_name + "/children");
        pid_t Child;
        while (Children >> Child)
            bFound = bFound || Child == Pid;
    }
    ::closedir(Tasks);
    return bFound;
}

// The probe's child, found through a pid file it writes itself before it stalls.
pid_t ReadPidFile(const std::string& Path)
{
    // A missing or empty file gives 0, which ExpectChildGone rejects.
    std::ifstream Stream(Path);
    pid_t Pid = 0;
    Stream >> Pid;
    return Pid;
}

std::string PidFile()
{
    // Needs HOME to be set. The name contains the caller's process id, so it has to be built
    // before the fork: the child would get a different name.
    return std::string(std::getenv("HOME")) + "/probe-child-" + std::to_string(::getpid()) + ".pid";
}

json StallingProbe(const std::string& Path)
{
    // The temporary stream is closed at the end of this statement, so the id is in the file before
    // the sleep starts.
    std::ofstream(Path) << ::getpid();
    // Longer than the 30 seconds named in the timeout message, so the child does not answer by
    // itself first.
    std::this_thread::sleep_for(40s);
    return json::object();
}

// The killed child disappears without a zombie: no longer our child, and waitpid knows
// nothing of it (the reaper took it).
void ExpectChildGone(pid_t Pid)
{
    // Stops here on 0, which waitpid would take to mean any child in the caller's process group.
    ASSERT_GT(Pid, 0);
    // Reaping may finish only after the probe has returned, so the check polls for up to 20
    // seconds.
    const auto GiveUp = std::chrono::steady_clock::now() + 20s;
    while (IsChildOfThisProcess(Pid) && std::chrono::steady_clock::now() < GiveUp)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(IsChildOfThisProcess(Pid));
    errno = 0;
    // A running child would give 0 and a zombie its own id. -1 with ECHILD means that the process
    // has no such child left.
    EXPECT_EQ(::waitpid(Pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

void ExpectDeadline(std::chrono::milliseconds Deadline)
{
    // Both deadline tests build the same name when run in one process, so the old file is removed
    // first. Otherwise a stale id could be read.
    const std::string Path = PidFile();
    ::unlink(Path.c_str());
    json Result = "untouched";
    std::string Message;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunFilesystemProbe([&] { return StallingProbe(Path); }, Result, &Message, Deadline));
    EXPECT_GE(std::chrono::steady_clock::now() - Start, Deadline);
    EXPECT_EQ(Message, "Network drive did not respond within 30 seconds.");
    EXPECT_EQ(Result, "untouched");
    ExpectChildGone(ReadPidFile(Path));
}

TEST(probe, AnswersAreJudgedAsThePartsSay)
{
    struct Case
    {
        const char* Label;
        divazaduvudpane_internal::ProbeFunction Probe;
        bool bSuccess;
        json Result;
        std::string Message;
    };
    // Only an "error" key or an exception makes a failure; a plain number counts as success.
    // Exceptions come back as an object with their text under "error", and calling an empty
    // std::function throws one too. Message is written on failure only, so "keep" survives each
    // success.
    const Case Cases[] = {
        {"object", [] { return json{{"count", 3}}; }, true, json{{"count", 3}}, "keep"},
        {"not an object", [] { return json(42); }, true, json(42), "keep"},
        {"error text", [] { return json{{"error", "disk on fire"}}; }, false, json{{"error", "disk on fire"}},
         "disk on fire"},
        {"error not a text", [] { return json{{"error", 7}}; }, false, json{{"error", 7}},
         "Filesystem probe failed."},
        {"throws", []() -> json { throw std::runtime_error("no such share"); }, false,
         json{{"error", "no such share"}}, "no such share"},
        {"empty function", {}, false, json{{"error", "bad_function_call"}}, "bad_function_call"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        json Result = "untouched";
        std::string Message = "keep";
        EXPECT_EQ(RunFilesystemProbe(C.Probe, Result, &Message), C.bSuccess);
        EXPECT_EQ(Result, C.Result);
        EXPECT_EQ(Message, C.Message);
        // Without a message pointer the outcome is the same.
        json Quiet;
        EXPECT_EQ(RunFilesystemProbe(C.Probe, Quiet, nullptr), C.bSuccess);
    }
}

TEST(probe, TextThatIsNotUtf8FailsWithTheSerialisersDescription)
{
    json Result;
    std::string Message;
    EXPECT_FALSE(RunFilesystemProbe([] { return json{{"name", "caf\xE9"}}; }, Result, &Message));
    // The serialiser throws on the lone byte, and its text comes back as an ordinary error. The
    // full wording belongs to the JSON library, so just this part is checked.
    EXPECT_NE(Message.find("UTF-8"), std::string::npos) << Message;
    EXPECT_TRUE(Result.contains("error"));
}

TEST(probe, ACrashedChildGivesTheInvalidResponseMessage)
{
    json Result = "untouched";
    std::string Message;
    // The child dies before it writes an answer. With nothing to parse, Result keeps its old
    // value, unlike after a reported error.
    EXPECT_FALSE(RunFilesystemProbe([]() -> json { std::abort(); }, Result, &Message));
    EXPECT_EQ(Message, "Filesystem probe returned an invalid response.");
    EXPECT_EQ(Result, "untouched");
    // Something outside the standard exceptions: the child writes nothing and exits.
    EXPECT_FALSE(RunFilesystemProbe([]() -> json { throw 5; }, Result, &Message));
    EXPECT_EQ(Message, "Filesystem probe returned an invalid response.");
}

TEST(probe, SeveralMegabytesArriveWhole)
{
    // Far more than a pipe holds by default, so the answer cannot arrive in one piece and has to
    // be read while the child is still writing.
    std::string Big(5 * 1024 * 1024, 'a');
    // A step of 4097, one more than a common block size, puts the marks at shifting offsets, so a
    // lost or swapped block shows. Index 4097 gives 'p', since 4097 % 26 is 15.
    for (std::size_t Index = 0; Index < Big.size(); Index += 4097)
        Big[Index] = static_cast<char>('a' + Index % 26);
    json Result;
    std::string Message = "keep";
    ASSERT_TRUE(RunFilesystemProbe([&] { return json{{"blob", Big}}; }, Result, &Message));
    EXPECT_EQ(Result["blob"].get<std::string>(), Big);
    EXPECT_EQ(Message, "keep");
}

TEST(probe, ManyQuickAnswersAreReadCompletelyAndLeaveNoChildren)
{
    for (int Round = 0; Round < 50; ++Round) {
        json Result;
        ASSERT_TRUE(RunFilesystemProbe([Round] { return json{{"round", Round}}; }, Result, nullptr));
        EXPECT_EQ(Result["round"], Round);
    }
    // Read once, without polling: after a successful answer the child must already be reaped when
    // the call returns.
    std::ifstream Children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    std::string Listed;
    Children >> Listed;
    EXPECT_EQ(Listed, "");
}

// A child forked while another thread holds a lock the probe needs would wait on it for
// good (as a sleeping lock or a spinning one); it is replaced by a child of a later moment
// instead of costing the whole deadline.
TEST(probe, AChildStuckOnALockHeldAtTheForkIsReplaced)
{
    // A fork copies memory but only the calling thread. The child thus gets a held lock without
    // the thread that would release it.
    std::mutex Sleeping;
    std::atomic<bool> bSpinHeld{false};
    struct Case
    {
        const char* Label;
        std::function<void()> Hold, Release;
        std::function<void()> Take;
    };
    const Case Cases[] = {
        {"sleeping lock", [&] { Sleeping.lock(); }, [&] { Sleeping.unlock(); },
         [&] { std::lock_guard<std::mutex> Taken(Sleeping); }},
        {"spinning lock", [&] { bSpinHeld = true; }, [&] { bSpinHeld = false; },
         [&] {
             while (bSpinHeld.load())
                 std::this_thread::yield();
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        std::atomic<bool> bHeld{false};
        std::thread Holder([&] {
            C.Hold();
            bHeld = true;
            std::this_thread::sleep_for(500ms);
            C.Release();
        });
        // The probe may start only once the lock is held, otherwise the first child could take it
        // and nothing would be tested.
        while (!bHeld)
            std::this_thread::yield();
        json Result;
        std::string Message = "keep";
        // The lock is released after 500 ms, well within the 20 second limit. A child forked after
        // that finds its copy free and answers, so success here depends on a replacement.
        const bool bAnswered = RunFilesystemProbe(
            [&] {
                C.Take();
                return json{{"taken", true}};
            },
            Result, &Message, 20s);
        // Joined before the checks, as the holder uses bHeld and C from this round.
        Holder.join();
        EXPECT_TRUE(bAnswered) << Message;
        EXPECT_EQ(Result, (json{{"taken", true}}));
        EXPECT_EQ(Message, "keep");
        // Stopped children are reaped.
        std::ifstream Children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
        std::string Listed;
        Children >> Listed;
        EXPECT_EQ(Listed, "");
    }
}

TEST(probe, AStalledChildIsKilledAtAShortDeadline)
{
    ExpectDeadline(2s);
}

TEST(probe, AStalledChildIsKilledAtTheRealDeadline)
{
    // Waits out the full production limit, so this test is slow by design.
    ExpectDeadline(divazaduvudpane_internal::ProbeDeadline);
}

} // namespace
