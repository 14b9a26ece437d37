// The debug console as a person meets it: tarvik_desktop opens it over a sandboxed HOME on a
// private Xvfb with the typing focus on its command line; "help" and Return put the command
// list into the log file, and the window shows those entries.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "display.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

constexpr int kWidth = 1400, kHeight = 900;

class e2e : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        std::filesystem::create_directories(Dir / "home");
        std::filesystem::create_directories(Dir / "runtime/state");
        std::filesystem::create_directories(TARVIK_TEST_ARTIFACTS_DIR);
    }
    void TearDown() override
    {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(Pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    void Start()
    {
        const std::vector<std::string> Args = {TARVIK_DESKTOP_BINARY, "--window-size",
                                               std::to_string(kWidth) + "x" + std::to_string(kHeight), "--windows",
                                               "Debug Console", "--info-log", InfoLog};
        const std::string Output = Dir / "desktop.out";
        Pid = ::fork();
        if (Pid == 0) {
            const int Out = ::open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (Out >= 0)
                ::dup2(Out, 1), ::dup2(Out, 2);
            std::vector<char*> Argv;
            for (const std::string& A : Args)
                Argv.push_back(const_cast<char*>(A.c_str()));
            Argv.push_back(nullptr);
            ::execv(TARVIK_DESKTOP_BINARY, Argv.data());
            ::_exit(127);
        }
    }
    bool WaitFor(const std::string& Path, const std::string& Text, std::chrono::seconds Limit = 60s)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < End) {
            if (ReadFile(Path).find(Text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    std::string WindowId() const
    {
        std::string Out;
        if (std::FILE* Pipe =
                ::popen(("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " 2>/dev/null").c_str(), "r")) {
            char Buffer[128];
            if (std::fgets(Buffer, sizeof Buffer, Pipe))
                Out = Buffer;
            ::pclose(Pipe);
        }
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
            Out.pop_back();
        return Out;
    }

    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    TempDir Dir{"console-e2e"};
    ScopedEnv Home{"HOME", Dir / "home"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
    const std::string InfoLog = Dir / "info.log";
    pid_t Pid = -1;
};

TEST_F(e2e, HelpTypedIntoTheCommandLineListsTheCommands)
{
    Start();
    ASSERT_TRUE(WaitFor(InfoLog, "first frame after")) << ReadFile(Dir / "desktop.out");
    std::string Window;
    for (int i = 0; i < 100 && Window.empty(); ++i) {
        Window = WindowId();
        if (Window.empty())
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(Window.empty());
    ASSERT_EQ(RunShell("xdotool mousemove --window " + Window + " 700 60 windowfocus --sync " + Window +
                       " sleep 0.5 type --delay 80 help"),
              0);
    ASSERT_EQ(RunShell("xdotool sleep 0.3 key Return"), 0);
    ASSERT_TRUE(WaitFor(InfoLog, "[Info] Console: help - list the console commands", 30s)) << ReadFile(InfoLog);
    EXPECT_TRUE(WaitFor(InfoLog, "[Info] Console: clear - empty the log", 5s));
    EXPECT_EQ(ReadFile(Dir / "runtime/state/console-history.txt"), "help\n");

    std::this_thread::sleep_for(1s);
    const auto Shot = tarvik_test::ScreenshotWindow(Window, Dir / "console.ppm");
    ASSERT_TRUE(Shot);
    const std::string Png = std::string(TARVIK_TEST_ARTIFACTS_DIR) + "/debug-console.png";
    RunShell("convert ppm:" + (Dir / "console.ppm") + " png:" + Png + " 2>/dev/null");
    std::set<unsigned> Colours;
    for (size_t i = 0; i + 2 < Shot->Rgb.size(); i += 3)
        Colours.insert(unsigned(Shot->Rgb[i]) << 16 | unsigned(Shot->Rgb[i + 1]) << 8 | Shot->Rgb[i + 2]);
    EXPECT_GT(Colours.size(), 16u);
    // The category column's green is drawn: the Console entries are on screen.
    size_t Green = 0;
    for (size_t i = 0; i + 2 < Shot->Rgb.size(); i += 3)
        if (std::abs(int(Shot->Rgb[i]) - 120) < 20 && std::abs(int(Shot->Rgb[i + 1]) - 224) < 20 &&
            std::abs(int(Shot->Rgb[i + 2]) - 143) < 20)
            ++Green;
    EXPECT_GT(Green, 50u);
}

} // namespace
