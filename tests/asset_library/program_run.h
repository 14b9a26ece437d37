#pragma once
// The built asset library program run on the test display with a private home: its
// environment, its standard error and its end. Tests that drive the window derive their
// fixture from DisplayTest.
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "child_process.h"
#include "display.h"
#include "temp_dir.h"

// Xlib's two calls the fixture needs; its header's macros (Bool, None, Status) clash with
// the test framework's names.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char*);
int XCloseDisplay(_XDisplay*);
}

namespace asset_library_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;

// Loaded CI machines start Mesa slowly; nothing here waits on a short clock.
constexpr auto kDeadline = 120s;

// The standard output of a shell command, without its trailing newlines and spaces.
using tarvik_test::ShellOutput;

// A private home for one run of the program: HOME and the XDG directories inside it.
struct Home
{
    TempDir root{"tarvik-asset-home"};

    fs::path Settings() const { return fs::path(root / "data/tarvik/asset-library.json"); }
    fs::path UserAssets() const { return fs::path(root / "data/tarvik/assets"); }
    std::map<std::string, std::optional<std::string>> Environment() const
    {
        return {{"HOME", root.Path()},
                {"XDG_DATA_HOME", root / "data"},
                {"XDG_CACHE_HOME", root / "cache"},
                {"XDG_CONFIG_HOME", root / "config"},
                {"XDG_STATE_HOME", root / "state"}};
    }
};

// One run of tarvik_asset_library with standard error and standard output in files.
class ProgramRun
{
public:
    // Runs the program with this process's environment, the home's HOME and XDG_*, the x11
    // driver and Changes on top (nullopt removes a variable).
    ProgramRun(const Home& home, const std::vector<std::string>& args,
               std::map<std::string, std::optional<std::string>> changes)
        : logPath(home.root / "stderr.log"), outputPath(home.root / "stdout.log")
    {
        changes.emplace("SDL_VIDEODRIVER", "x11");
        changes.emplace("__NV_PRIME_RENDER_OFFLOAD", std::nullopt);
        for (const auto& [name, value] : home.Environment())
            changes.emplace(name, value);
        const std::vector<std::string> env = asset_library_test::EnvironmentWith(changes);

        const char* const program = tarvik_test::BuildPath("asset_library");
        pid = ::fork();
        if (pid == 0) {
            const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0)
                ::dup2(out, 2);
            const int stdoutFile = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (stdoutFile >= 0)
                ::dup2(stdoutFile, 1);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0)
                ::dup2(null, 0);
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& each : env)
                envp.push_back(const_cast<char*>(each.c_str()));
            envp.push_back(nullptr);
            ::execve(program, argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~ProgramRun()
    {
        if (pid > 0 && !exitStatus) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string Log() const { return ReadFile(logPath); }
    std::string Output() const { return ReadFile(outputPath); }

    // True once standard error holds every text, or false at the deadline or when the
    // program ended first.
    bool WaitForLog(const std::vector<std::string>& texts)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            const std::string log = Log();
            bool all = true;
            for (const std::string& text : texts)
                all = all && log.find(text) != std::string::npos;
            if (all)
                return true;
            if (Ended())
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool Ended()
    {
        if (exitStatus)
            return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            exitStatus = status;
        return exitStatus.has_value();
    }

    // The exit status, or -1 when it did not end by the deadline or ended by a signal.
    int Wait()
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (!Ended() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        if (!exitStatus)
            return -1;
        return WIFEXITED(*exitStatus) ? WEXITSTATUS(*exitStatus) : -1;
    }

    // The program's visible window (xdotool's id), or empty when none appeared by the
    // deadline or the program ended first.
    std::string Window()
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end && !Ended()) {
            const std::string window =
                ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
            if (!window.empty())
                return window;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // How the program stands, for failure messages: "running", "exited with N" or "ended by
    // signal N".
    std::string State()
    {
        if (!Ended())
            return "running";
        if (WIFEXITED(*exitStatus))
            return "exited with " + std::to_string(WEXITSTATUS(*exitStatus));
        return "ended by signal " + std::to_string(WTERMSIG(*exitStatus));
    }

    void Signal(int signal) { ::kill(pid, signal); }
    pid_t Pid() const { return pid; }

private:
    std::string logPath;
    std::string outputPath;
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

// Each test has an Xvfb of its own: keys typed and pointer presses of a test running beside
// it on a shared server would reach whichever window is focused or on top.
class DisplayTest : public testing::Test
{
protected:
    // Screen as TestDisplay takes it ("WIDTHxHEIGHTxDEPTH").
    explicit DisplayTest(const std::string& screen = "1920x1080x24") : display(screen) {}
    void SetUp() override
    {
        ASSERT_TRUE(display.Ok()) << display.ErrorText();
        // A server whose last client leaves resets, refusing connections for a moment; a
        // desktop always has clients, so the test keeps one too.
        keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr);
    }
    void TearDown() override
    {
        if (keepAlive)
            XCloseDisplay(keepAlive);
    }
    tarvik_test::ScopedEnv sharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay display;
    _XDisplay* keepAlive = nullptr;
};

} // namespace asset_library_test
