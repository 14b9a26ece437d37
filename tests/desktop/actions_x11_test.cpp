// The desktop by keyboard, on a private Xvfb: tarvik_desktop started without flags acts on
// the desktop-wide keys (Super+E, Ctrl+`, Alt+Tab, PrintScreen, F1, Super+Space) and on a
// click on the top panel's "Tarvik" label. Each effect is read from the desktop's log, the
// screenshots folder and the window-state file it saves on exit; the open menu is kept as
// build/test-artifacts/desktop-menu.png.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "display.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

class actions : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        std::filesystem::create_directories(Dir / "runtime/state");
    }

    std::string StateFile() const { return Dir / "runtime/state/window-state.json"; }

    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    TempDir Dir{"tarvik-actions"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
};

TEST_F(actions, DesktopKeysAndThePanelLabelAct)
{
    DesktopRun Run(tarvik_test::BuildPath("desktop"), Dir / "run.log", {});
    // Pictures taken with xwd and kept as build/test-artifacts/<Name>.png.
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    auto Key = [&](const std::string& Keys) { ASSERT_TRUE(Window.Key(Keys)) << Keys; };

    struct Step
    {
        const char* Keys;
        const char* Effect; // the log line the desktop writes when it acted
    };
    const Step Steps[] = {
        {"super+e", "action OpenDIVazaduvud"},
        {"ctrl+grave", "'Terminal' shown"},
        // Most recent first: Terminal, Commander, About.
        {"alt+Tab", "switched to 'Commander'"},
        {"Print", "screenshot saved to"},
        {"F1", "'About' shown"},
    };
    for (const Step& Item : Steps) {
        SCOPED_TRACE(Item.Keys);
        Key(Item.Keys);
        EXPECT_TRUE(Run.WaitFor(Item.Effect, 20s)) << Run.Output();
    }
    EXPECT_TRUE(std::filesystem::exists(Dir / "runtime/screenshots/screenshot00000.png")) << Run.Output();

    // The label opens the window menu; Super+Space closes it (and would open it).
    ASSERT_TRUE(Window.Click(20, 10));
    ASSERT_TRUE(Run.WaitFor("window menu open", 20s)) << Run.Output();
    std::this_thread::sleep_for(500ms);
    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    const std::optional<tarvik_test::RgbImage> Shot = Window.TryShot("desktop-menu");
    ASSERT_TRUE(Shot.has_value());
    Key("super+space");
    EXPECT_TRUE(Run.WaitFor("action ToggleStartMenu", 20s)) << Run.Output();

    ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    std::vector<SavedWindow> Saved;
    std::string Error;
    ASSERT_TRUE(ParseWindowState(ReadFile(StateFile()), Saved, nullptr, &Error)) << Error;
    std::vector<std::string> Names;
    for (const SavedWindow& Entry : Saved)
        Names.push_back(Entry.Name);
    for (const char* Name : {"About", "Commander", "Terminal"})
        EXPECT_NE(std::find(Names.begin(), Names.end(), Name), Names.end()) << Name;
    EXPECT_EQ(Names.size(), 3u) << "the menu is not saved";
}

} // namespace
