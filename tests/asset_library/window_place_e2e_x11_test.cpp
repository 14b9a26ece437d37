// The asset library program on a 1280 x 800 screen, as a laptop user meets it: its window
// opens whole and centred at the default, a saved or the --window-size size, each held to the
// screen; a one-off size is not saved; a malformed size ends the program with status 2.
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "display.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
namespace fs = std::filesystem;
using asset_library_test::Home;
using asset_library_test::kDeadline;
using asset_library_test::ProgramRun;

const std::vector<std::string> kPlacedStartupLines = {"Tarvik Asset Library EGL: vendor=", "Tarvik Asset Library OpenGL: vendor="};

// The program on a 1280 x 800 screen.
class window_e2e_small : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Ok()) << display.ErrorText();
        keepAlive = XOpenDisplay(display.Name().c_str());
        ASSERT_NE(keepAlive, nullptr);
    }
    void TearDown() override
    {
        if (keepAlive)
            XCloseDisplay(keepAlive);
    }
    // The program's window as xdotool reads it: x, y, width, height on the screen.
    static std::optional<std::array<int, 4>> Geometry(ProgramRun& Run)
    {
        const std::string Id = Run.Window();
        if (Id.empty())
            return std::nullopt;
        std::array<int, 4> Box{};
        const std::string Text = tarvik_test::ShellOutput("xdotool getwindowgeometry " + Id);
        if (std::sscanf(Text.c_str(), "Window %*s Position: %d,%d (screen: %*d) Geometry: %dx%d", &Box[0], &Box[1],
                        &Box[2], &Box[3]) != 4)
            return std::nullopt;
        return Box;
    }

    tarvik_test::ScopedEnv sharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay display{"1280x800x24"};
    tarvik_test::ScopedEnv ownDisplay{"DISPLAY", display.Name()};
    _XDisplay* keepAlive = nullptr;
};

// The default 1440 x 900, a saved size and the option each open whole on the screen, held to
// it and centred; the option's size is not saved over the session's, a size the user made is.
TEST_F(window_e2e_small, OpensInsideTheScreenAtASizeThatFits)
{
    struct Case
    {
        const char* What;
        std::optional<std::pair<int, int>> Saved;
        std::vector<std::string> Args;
        std::array<int, 4> Expected; // x, y, width, height
    };
    const Case Cases[] = {
        {"default larger than the screen", std::nullopt, {}, {0, 0, 1280, 800}},
        {"saved size", std::pair{1000, 700}, {}, {140, 50, 1000, 700}},
        {"saved size larger than the screen", std::pair{2560, 1440}, {}, {0, 0, 1280, 800}},
        {"option over the saved size", std::pair{1000, 700}, {"--window-size", "800x600"}, {240, 100, 800, 600}},
        {"option larger than the screen", std::nullopt, {"--window-size", "1600x1200"}, {0, 0, 1280, 800}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Home home;
        if (C.Saved) {
            fs::create_directories(home.Settings().parent_path());
            std::ofstream(home.Settings()) << R"({"schema_version": 1, "session": {"window_width": )" << C.Saved->first
                                           << R"(, "window_height": )" << C.Saved->second << "}}";
        }
        ProgramRun run(home, C.Args, {{"DISPLAY", display.Name()}});
        ASSERT_TRUE(run.WaitForLog(kPlacedStartupLines)) << run.Log();
        const std::optional<std::array<int, 4>> Shown = Geometry(run);
        ASSERT_TRUE(Shown.has_value()) << run.Log();
        EXPECT_EQ(*Shown, C.Expected);
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Log();
        // Nothing was resized: the session keeps what it had.
        const nlohmann::json Saved = nlohmann::json::parse(ReadFile(home.Settings()));
        EXPECT_EQ(Saved["session"].value("window_width", -1), C.Saved ? C.Saved->first : 0);
    }
}

TEST_F(window_e2e_small, AMalformedWindowSizeExitsWithTwo)
{
    for (const char* Bad : {"1280", "1280x", "wide", "0x0", "1280x800x2"}) {
        Home home;
        ProgramRun run(home, {"--window-size", Bad}, {{"DISPLAY", display.Name()}});
        EXPECT_EQ(run.Wait(), 2) << Bad << run.Log();
        EXPECT_NE(run.Log().find(std::string("Invalid window size: ") + Bad), std::string::npos) << run.Log();
        EXPECT_FALSE(fs::exists(home.Settings())) << Bad;
    }
}

} // namespace
