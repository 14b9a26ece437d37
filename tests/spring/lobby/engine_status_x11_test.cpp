// The lobby as a new user with Debian's engine package meets it: tarvik_desktop with the
// "Vantrel" window on a private Xvfb over a sandboxed HOME whose lobby settings file is empty
// (only the map mirror is pointed at a loopback folder, so that nothing leaves the machine). The content scan finds the package's engine by itself, the status line names its
// version, and the screenshot of the window stays in the artifacts folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "http_file_server.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

class engine_status : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"lobby-engine-status", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
};

TEST_F(engine_status, ThePackagesEngineIsFoundWithoutSettings)
{
    ASSERT_TRUE(fs::is_regular_file("/usr/games/spring") && fs::is_regular_file("/usr/lib/spring/libunitsync.so"))
        << "install Debian's packages spring and spring-common (scripts/install-deps.sh installs them)";
    // One archive, so that the mirror's index is a real one and no error covers the page.
    fs::create_directories(fs::path(Dir.Path()) / "mirror" / "maps");
    tarvik_test::WriteFile(Dir / "mirror/maps/small_divide.sd7", "7z");
    tarvik_test::HttpFileServer Mirror(Dir / "mirror");
    ASSERT_TRUE(Mirror.Error().empty()) << Mirror.Error();
    tarvik_test::ScopedEnv MirrorUrl{"SPRING_MAP_MIRROR_URL", Mirror.BaseUrl() + "/maps/"};
    const fs::path Settings = fs::path(Dir / "home") / ".config" / "tarvik" / "vantrel.json";
    fs::create_directories(Settings.parent_path());
    std::ofstream{Settings};

    const std::string Output = Dir / "desktop.out";
    tarvik_test::DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                                    {"--window-size", "1600x1000", "--windows", "Vantrel"});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    ASSERT_TRUE(Desktop.WaitFor("[Vantrel] local scan: engines=1 ")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    // The status line refreshes twice a second; a frame for it to land.
    std::this_thread::sleep_for(1500ms);

    const std::string Shot = Dir / "lobby-engine.ppm";
    const std::optional<tarvik_test::RgbImage> Image = tarvik_test::ScreenshotWindow(Window, Shot);
    ASSERT_TRUE(Image);
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/lobby-debian-engine.png";
    RunShell("convert ppm:" + Shot + " png:" + Png + " 2>/dev/null");
    EXPECT_TRUE(fs::exists(Png));
    std::set<unsigned> Colours;
    for (std::size_t i = 0; i + 2 < Image->Rgb.size(); i += 3)
        Colours.insert(unsigned(Image->Rgb[i]) << 16 | unsigned(Image->Rgb[i + 1]) << 8 | Image->Rgb[i + 2]);
    EXPECT_GT(Colours.size(), 16u) << "a drawn window, not a blank one";
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
    EXPECT_EQ(ReadFile(Output).find("engines=0"), std::string::npos);
}

} // namespace
