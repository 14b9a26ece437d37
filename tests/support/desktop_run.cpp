#include "desktop_run.h"

#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "temp_dir.h"
#include "x11_screenshot.h"

namespace tarvik_test {

std::string SessionStateFile(const std::string& StateDir)
{
    std::error_code Code;
    for (const auto& Entry : std::filesystem::directory_iterator(StateDir, Code))
        if (Entry.path().filename().string().rfind("window-state-session-", 0) == 0)
            return Entry.path().string();
    return std::string();
}

bool PlaceSessionWindow(const std::string& StateDir, const std::string& Name, double X1, double Y1, double X2,
                        double Y2, std::string& Error)
{
    const std::string File = SessionStateFile(StateDir);
    if (File.empty()) {
        Error = "no session window-state file in " + StateDir;
        return false;
    }
    nlohmann::json State = nlohmann::json::parse(ReadFile(File), nullptr, false);
    if (!State.is_object() || !State["windows"].is_array()) {
        Error = "no window list in " + File;
        return false;
    }
    bool bPlaced = false;
    for (nlohmann::json& Entry : State["windows"])
        if (Entry.is_object() && Entry.value("name", "") == Name) {
            Entry["x1"] = X1, Entry["y1"] = Y1, Entry["x2"] = X2, Entry["y2"] = Y2;
            bPlaced = true;
        }
    if (!bPlaced) {
        Error = "no window '" + Name + "' in " + State.dump();
        return false;
    }
    WriteFile(File, State.dump(2));
    return true;
}

bool ClickInWindow(const std::string& Window, int X, int Y, int Button)
{
    const std::string B = std::to_string(Button);
    return RunShell("xdotool mousemove --sync --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) +
                    " sleep 0.5 mousedown " + B + " sleep 0.5 mouseup " + B + " sleep 0.8") == 0;
}

DesktopSandbox::DesktopSandbox(const std::string& Prefix, const std::string& ArtifactsDir)
    : Dir(Prefix), Home("HOME", Dir / "home"), Runtime("TARVIK_RUNTIME_DIR", Dir / "runtime")
{
    std::error_code Code;
    std::filesystem::create_directories(Dir / "home", Code);
    std::filesystem::create_directories(Dir / "runtime/state", Code);
    std::filesystem::create_directories(ArtifactsDir, Code);
}

DesktopRun::DesktopRun(const std::string& Binary, const std::string& LogPath, const std::vector<std::string>& Args)
    : LogPath(LogPath)
{
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(Binary.c_str()));
    for (const std::string& Arg : Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    Pid = ::fork();
    if (Pid == 0) {
        const int Out = ::open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Out >= 0) {
            ::dup2(Out, 1);
            ::dup2(Out, 2);
        }
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
}

DesktopRun::~DesktopRun()
{
    if (Pid > 0) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
}

std::string DesktopRun::Output() const
{
    return ReadFile(LogPath);
}

bool DesktopRun::WaitFor(const std::string& Text, std::chrono::milliseconds Limit) const
{
    return WaitForIn(LogPath, Text, Limit);
}

bool DesktopRun::WaitForIn(const std::string& File, const std::string& Text, std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        if (ReadFile(File).find(Text) != std::string::npos)
            return true;
        if (Exited())
            return ReadFile(File).find(Text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int DesktopRun::Stop(int Signal)
{
    if (Pid <= 0)
        return -1;
    ::kill(Pid, Signal);
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < End) {
        int Status = 0;
        if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
            Pid = -1;
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string DesktopRun::WindowId() const
{
    const std::string Ids = ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " 2>/dev/null");
    return Ids.substr(0, Ids.find('\n'));
}

std::string DesktopRun::WaitForWindowId(std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        const std::string Id = WindowId();
        if (!Id.empty() || Exited())
            return Id;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::string();
}

bool DesktopRun::Exited() const
{
    siginfo_t Info = {};
    return ::waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 && Info.si_pid == Pid;
}

} // namespace tarvik_test
