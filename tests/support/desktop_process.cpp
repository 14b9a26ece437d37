/*
 * Prepares a private environment and runs a program in a forked child, whose output file and
 * visible window are then polled for. The sandbox has to exist before the process, because the
 * child inherits the environment at the fork. ChildPid is the shared state: once Stop has reaped
 * the child it is -1, so a second Stop does nothing and returns false.
 */
#include "desktop_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace tarvik_test {

// Members are built in the order the class declares them, so Dir exists before Home and Runtime
// take paths from it.
DesktopSandbox::DesktopSandbox(const std::string& Prefix, const std::string& ArtifactsDir)
    : Dir(Prefix), Home("HOME", Dir / "home"), Runtime("TARVIK_RUNTIME_DIR", Dir / "runtime")
{
    std::error_code Code;
    std::filesystem::create_directories(Dir / "home", Code);
    std::filesystem::create_directories(Dir / "runtime/state", Code);
    std::filesystem::create_directories(ArtifactsDir, Code);
}

DesktopProcess::DesktopProcess(const std::string& Binary, const std::vector<std::string>& Args,
                               const std::string& OutputFile)
{
    // Argv points into the strings of All, so All must not change once Argv is being filled.
    std::vector<std::string> All = {Binary};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& A : All)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    ChildPid = ::fork();
    if (ChildPid == 0) {
        // One open file behind both streams keeps their output in sequence. If execv fails, _exit
        // ends the child without running the parent's exit handlers or flushing its copied
        // buffers.
        const int Out = ::open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Out >= 0)
            ::dup2(Out, 1), ::dup2(Out, 2);
        ::execv(Binary.c_str(), Argv.data());
        ::_exit(127);
    }
}

DesktopProcess::~DesktopProcess()
{
    Stop();
}

bool DesktopProcess::WaitForText(const std::string& File, const std::string& Text, std::chrono::seconds Limit)
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        if (ReadFile(File).find(Text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string DesktopProcess::WaitForWindowId(std::chrono::seconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (ChildPid > 0 && std::chrono::steady_clock::now() < End) {
        std::string Out;
        const std::string Command = "xdotool search --onlyvisible --pid " + std::to_string(ChildPid) + " 2>/dev/null";
        if (std::FILE* Pipe = ::popen(Command.c_str(), "r")) {
            char Buffer[128];
            // Only the first id is read, even if several windows are visible.
            if (std::fgets(Buffer, sizeof Buffer, Pipe))
                Out = Buffer;
            ::pclose(Pipe);
        }
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
            Out.pop_back();
        if (!Out.empty())
            return Out;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

bool DesktopProcess::Stop()
{
    if (ChildPid <= 0)
        return false;
    ::kill(ChildPid, SIGTERM);
    int Status = 0;
    pid_t Done = 0;
    // waitpid gives 0 while the child still runs; 100 rounds of 100 ms make the 10 s grace period.
    for (int i = 0; i < 100 && (Done = ::waitpid(ChildPid, &Status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Done == 0) {
        ::kill(ChildPid, SIGKILL);
        ::waitpid(ChildPid, &Status, 0);
    }
    ChildPid = -1;
    // Done is still 0 after a SIGKILL, so a forced end is never reported as a good one.
    return Done > 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

} // namespace tarvik_test
