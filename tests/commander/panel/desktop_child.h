#pragma once
// tarvik_desktop as a child process of an X11 test: started with its output in a log file,
// its visible window found by process id, killed and reaped by its own id at the end.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace commander_test {

class DesktopChild
{
public:
    DesktopChild() = default;
    DesktopChild(const DesktopChild&) = delete;
    DesktopChild& operator=(const DesktopChild&) = delete;
    ~DesktopChild()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    // Args[0] is the program.
    void Start(const std::vector<std::string>& Args, const std::string& Log)
    {
        Pid = ::fork();
        if (Pid == 0) {
            const int Out = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (Out >= 0)
                ::dup2(Out, 1), ::dup2(Out, 2);
            std::vector<char*> Argv;
            for (const std::string& A : Args)
                Argv.push_back(const_cast<char*>(A.c_str()));
            Argv.push_back(nullptr);
            ::execv(Argv[0], Argv.data());
            ::_exit(127);
        }
    }
    // The visible window of the child; empty before it maps one.
    std::string WindowId() const
    {
        std::string Out;
        const std::string Command = "xdotool search --onlyvisible --pid " + std::to_string(Pid) + " 2>/dev/null";
        if (std::FILE* Pipe = ::popen(Command.c_str(), "r")) {
            char Buffer[128];
            if (std::fgets(Buffer, sizeof Buffer, Pipe))
                Out = Buffer;
            ::pclose(Pipe);
        }
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
            Out.pop_back();
        return Out;
    }

private:
    pid_t Pid = -1;
};

} // namespace commander_test
