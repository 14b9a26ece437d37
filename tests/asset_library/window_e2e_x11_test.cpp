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
#include "program_run.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;
using namespace asset_library_test;

// Runs the built program as a child process on the test display and judges it by its log, its exit
// status and its settings file. Most tests give the child its own Home, wait for the start-up
// lines, send SIGTERM and read what was saved; the start-up failures are left to end by themselves
// with status 1. The last test runs the app inside the test process instead, because it replaces
// the font list through Access.
class window_e2e : public asset_library_test::DisplayTest
{
};

// Fragments without the values after them, since vendor, version, visual and renderer differ
// between machines and drivers.
const std::vector<std::string> kStartupLines = {"Tarvik Asset Library EGL: vendor=", " version=", " visual=0x",
                                                "Tarvik Asset Library OpenGL: vendor=", " renderer="};

TEST_F(window_e2e, StartsWithNativeEGLAndSavesTheSessionOnSigterm)
{
    Home home;
    ProgramRun run(home, {}, {});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();
    // Sent after the start-up lines were seen: a signal that arrives before the program handles it
    // would kill the process, and there would be no status 0 or saved session to check.
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    ASSERT_TRUE(fs::exists(home.Settings())) << run.Log();
    // The parser throws on malformed text, so a file cut short while saving fails the test here.
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(home.Settings()));
    EXPECT_TRUE(saved.contains("session"));
    EXPECT_EQ(run.Log().find("startup failed"), std::string::npos) << run.Log();
}

TEST_F(window_e2e, WithoutDisplayStartupFailsAndLeavesTheSessionFile)
{
    Home home;
    fs::create_directories(home.Settings().parent_path());
    // Compared byte for byte at the end, spacing and final newline included, so even a rewrite
    // with the same values is likely to show.
    const std::string original = "{\"session\": {\"show_grid\": false, \"yaw\": 1.5}, \"fps_limit\": 75}\n";
    WriteFile(home.Settings(), original);
    ProgramRun run(home, {}, {{"DISPLAY", std::nullopt}});
    // No signal is sent: the program has to give up by itself.
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(run.Log().find("Tarvik Asset Library startup failed: EGL startup failed: "), std::string::npos)
        << run.Log();
    EXPECT_EQ(ReadFile(home.Settings()), original);
}

TEST_F(window_e2e, OneOffFpsLimitIsNotSaved)
{
    Home home;
    fs::create_directories(home.Settings().parent_path());
    // Three different numbers keep the sources apart: 60 at the top level, 90 in the session and
    // 30 from the command line. A saved 30 would mean the one-off limit leaked into the file.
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
    // Cut off in the middle of a value, so it cannot be parsed at all; start-up has to carry on
    // regardless.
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
    // The text searched for stops before the vendor's name, which depends on the installed driver.
    EXPECT_NE(log.find("Tarvik Asset Library EGL X11 unavailable (NVIDIA PRIME requested but EGL selected vendor "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("; using NVIDIA PRIME GLX fallback."), std::string::npos) << log;
    EXPECT_NE(log.find("Tarvik Asset Library startup failed: NVIDIA PRIME requested but OpenGL selected vendor "),
              std::string::npos)
        << log;
    // This run began without a settings file, so the failed start must not create one; the test
    // without a display covers a file that already exists.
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
    // The directory goes first so that this script is found before an installed opener; the rest
    // of PATH stays because the script itself needs mv.
    ProgramRun run(home, {}, {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_TRUE(run.WaitForLog(kStartupLines)) << run.Log();

    // With --sync the search waits for a visible window, as the log lines alone do not prove that
    // it is mapped.
    const std::string window =
        ShellOutput("xdotool search --sync --onlyvisible --pid " + std::to_string(run.Pid()) + " 2>/dev/null | head -n1");
    ASSERT_FALSE(window.empty());
    // The header's folder button: x 284..356, y 16..44 in window pixels.
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    // The click at (320, 30), the middle of the button, is repeated because an early one may be
    // lost before the window takes input. After each, the record gets up to 40 waits of 50 ms, two
    // seconds.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end) {
        std::system(("xdotool mousemove --window " + window + " 320 30 click 1 2>/dev/null").c_str());
        for (int wait = 0; wait < 40 && !fs::exists(record); ++wait)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(fs::exists(record)) << run.Log();
    // The exact match also proves that there was one argument: a second would have added a line.
    EXPECT_EQ(ReadFile(record), home.UserAssets().string() + "\n");
    EXPECT_TRUE(fs::is_directory(home.UserAssets()));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST_F(window_e2e, MissingFontFailsAfterTheWindowOpened)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    // Running in this process, the app uses this process's own settings path and not a Home, which
    // is why the file is removed at the end.
    fs::create_directories(tarvik::asset_library::UserAssetLibraryConfigPath().parent_path());
    const std::string original = "{\"session\": {\"show_grid\": false}}";
    WriteFile(tarvik::asset_library::UserAssetLibraryConfigPath(), original);

    TempDir fonts;
    tarvik::asset_library_app::AssetLibraryApp app({}, {}, {}, tarvik::asset_library::LoadAssetLibrarySessionState());
    // Neither file exists, so the font list runs out and initialisation fails inside Run.
    Access::SetFontCandidates(app, {fonts / "missing.ttf", fonts / "also-missing.ttf"});
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.Status(), "failed to initialize OpenGL/UI resources");
    // The session was loaded from this file before the failure, and returning from Run with 1 must
    // not write it back.
    EXPECT_EQ(ReadFile(tarvik::asset_library::UserAssetLibraryConfigPath()), original);
    fs::remove(tarvik::asset_library::UserAssetLibraryConfigPath());
}

} // namespace
