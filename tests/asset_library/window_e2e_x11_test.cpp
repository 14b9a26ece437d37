// The asset library program as a person starts it, on the test display: its EGL and OpenGL
// start-up lines, SIGTERM ending it with status 0 after saving the session, start-up
// failures that leave the settings file alone, the NVIDIA PRIME checks on a Mesa machine and
// the header's folder button handing the user asset root to the desktop's opener.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test_access.h"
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

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

// Loaded CI machines start Mesa slowly; nothing here waits on a short clock.
constexpr auto kDeadline = 120s;

std::string ShellOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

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

// One run of tarvik_asset_library with standard error in a file.
class ProgramRun
{
public:
    // Runs the program with this process's environment, the home's HOME and XDG_*, the x11
    // driver and Changes on top (nullopt removes a variable).
    ProgramRun(const Home& home, const std::vector<std::string>& args,
               std::map<std::string, std::optional<std::string>> changes)
        : logPath(home.root / "stderr.log")
    {
        changes.emplace("SDL_VIDEODRIVER", "x11");
        changes.emplace("__NV_PRIME_RENDER_OFFLOAD", std::nullopt);
        for (const auto& [name, value] : home.Environment())
            changes.emplace(name, value);
        const std::vector<std::string> env = asset_library_test::EnvironmentWith(changes);

        pid = ::fork();
        if (pid == 0) {
            const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0)
                ::dup2(out, 2);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
            }
            std::vector<char*> argv{const_cast<char*>(TARVIK_ASSET_LIBRARY_EXE)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& each : env)
                envp.push_back(const_cast<char*>(each.c_str()));
            envp.push_back(nullptr);
            ::execve(TARVIK_ASSET_LIBRARY_EXE, argv.data(), envp.data());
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

    void Signal(int signal) { ::kill(pid, signal); }
    pid_t Pid() const { return pid; }

private:
    std::string logPath;
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

class window_e2e : public testing::Test
{
protected:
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
    tarvik_test::TestDisplay display;
    _XDisplay* keepAlive = nullptr;
};

const std::vector<std::string> kStartupLines = {"Tarvik Asset Library EGL: vendor=", " version=", " visual=0x",
                                                "Tarvik Asset Library OpenGL: vendor=", " renderer="};

TEST_F(window_e2e, StartsWithNativeEGLAndSavesTheSessionOnSigterm)
{
    Home home;
    ProgramRun run(home, {}, {});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    ASSERT_TRUE(fs::exists(home.Settings())) << run.Log();
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(home.Settings()));
    EXPECT_TRUE(saved.contains("session"));
    EXPECT_EQ(run.Log().find("startup failed"), std::string::npos) << run.Log();
}

TEST_F(window_e2e, WithoutDisplayStartupFailsAndLeavesTheSessionFile)
{
    Home home;
    fs::create_directories(home.Settings().parent_path());
    const std::string original = "{\"session\": {\"show_grid\": false, \"yaw\": 1.5}, \"fps_limit\": 75}\n";
    WriteFile(home.Settings(), original);
    ProgramRun run(home, {}, {{"DISPLAY", std::nullopt}});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(run.Log().find("Tarvik Asset Library startup failed: EGL startup failed: "), std::string::npos)
        << run.Log();
    EXPECT_EQ(ReadFile(home.Settings()), original);
}

TEST_F(window_e2e, OneOffFpsLimitIsNotSaved)
{
    Home home;
    fs::create_directories(home.Settings().parent_path());
    WriteFile(home.Settings(), R"({"fps_limit": 60, "session": {"fps_limit": 90}})");
    ProgramRun run(home, {"--fps-limit", "30"}, {});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(home.Settings()));
    EXPECT_EQ(saved["fps_limit"], 60);
    EXPECT_EQ(saved["session"]["fps_limit"], 90);
}

TEST_F(window_e2e, DamagedSettingsFileStartsWithDefaults)
{
    Home home;
    fs::create_directories(home.Settings().parent_path());
    WriteFile(home.Settings(), "{\"session\": {\"yaw\": ");
    ProgramRun run(home, {}, {});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST_F(window_e2e, PrimeRequestOnMesaFallsBackToGLXThenRefusesTheVendor)
{
    // No NVIDIA GPU here: the EGL vendor is refused, SDL's GLX context comes up, and its
    // Mesa vendor is refused in turn.
    Home home;
    ProgramRun run(home, {}, {{"__NV_PRIME_RENDER_OFFLOAD", "1"}});
    EXPECT_EQ(run.Wait(), 1) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("Tarvik Asset Library EGL X11 unavailable (NVIDIA PRIME requested but EGL selected vendor "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("; using NVIDIA PRIME GLX fallback."), std::string::npos) << log;
    EXPECT_NE(log.find("Tarvik Asset Library startup failed: NVIDIA PRIME requested but OpenGL selected vendor "),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(home.Settings()));
}

TEST_F(window_e2e, FolderButtonStartsTheOpenerWithTheUserAssetRoot)
{
    Home home;
    const std::string bin = home.root / "bin";
    fs::create_directories(bin);
    const std::string record = home.root / "xdg-open-arguments";
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                                     ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ProgramRun run(home, {}, {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();

    const std::string window =
        ShellOutput("xdotool search --sync --onlyvisible --pid " + std::to_string(run.Pid()) + " 2>/dev/null | head -n1");
    ASSERT_FALSE(window.empty());
    // The header's folder button: x 284..356, y 16..44 in window pixels.
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end) {
        std::system(("xdotool mousemove --window " + window + " 320 30 click 1 2>/dev/null").c_str());
        for (int wait = 0; wait < 40 && !fs::exists(record); ++wait)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(fs::exists(record)) << run.Log();
    EXPECT_EQ(ReadFile(record), home.UserAssets().string() + "\n");
    EXPECT_TRUE(fs::is_directory(home.UserAssets()));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST_F(window_e2e, MissingFontFailsAfterTheWindowOpened)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    fs::create_directories(tarvik::asset_library::UserAssetLibraryConfigPath().parent_path());
    const std::string original = "{\"session\": {\"show_grid\": false}}";
    WriteFile(tarvik::asset_library::UserAssetLibraryConfigPath(), original);

    TempDir fonts;
    tarvik::asset_library_app::AssetLibraryApp app({}, {}, {}, tarvik::asset_library::LoadAssetLibrarySessionState());
    Access::SetFontCandidates(app, {fonts / "missing.ttf", fonts / "also-missing.ttf"});
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.Status(), "failed to initialize OpenGL/UI resources");
    EXPECT_EQ(ReadFile(tarvik::asset_library::UserAssetLibraryConfigPath()), original);
    fs::remove(tarvik::asset_library::UserAssetLibraryConfigPath());
}

} // namespace
