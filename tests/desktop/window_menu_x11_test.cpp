// The window menu as a new user meets it on a 1280 x 800 Xvfb: tarvik_desktop opens at the
// screen's size, Super+Space opens the menu, the wheel over it brings the last registered
// window into view and a click opens it; the arrow keys reach it too and Return opens it;
// Escape closes the menu. Where the last row lies is read from the same menu laid out in
// process on a screen of the same size. The scrolled menu is kept as
// build/test-artifacts/desktop-window-menu-scrolled.png.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "display.h"
#include "platform/sdl_compat_desktop_events.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_tarvik.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "widgets/glcontextmenu.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

constexpr int kMenuScreenW = 1280, kMenuScreenH = 800;

// Where the last row of the menu scrolled to its end lies, in pixels of the screen.
struct MenuLastRow
{
    int X = 0, Y = 0;
    int MenuLeft = 0, MenuTop = 0, MenuBottom = 0;
};

std::optional<MenuLastRow> LastRowOfScrolledMenu()
{
    tarvik_test::WindowProbe Probe(kMenuScreenW, kMenuScreenH);
    if (!Probe.Ok())
        return std::nullopt;
    Probe.Actions().OpenWindowMenu();
    GLWindow* Host = Probe.Desktop().GetWindow(DesktopActions::kMenuWindowId);
    if (!Host)
        return std::nullopt;
    GLContextMenu* Menu = nullptr;
    for (const auto& [Key, Child] : Host->GLChildWindowMap)
        Menu = Menu ? Menu : dynamic_cast<GLContextMenu*>(Child.get());
    if (!Menu || !Menu->ScrollBy(1000))
        return std::nullopt; // the menu fits: nothing to test the wheel on
    const tarvik_test::PixelRectF Rect = Probe.WindowRect(*Host);
    MenuLastRow Row;
    Row.X = int(Rect.Left + 40);
    Row.Y = int(Rect.Bottom - Menu->MenuRowHeightPx * 0.5);
    Row.MenuLeft = int(Rect.Left), Row.MenuTop = int(Rect.Top), Row.MenuBottom = int(Rect.Bottom);
    return Row;
}

class window_menu : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        std::filesystem::create_directories(Dir / "runtime/state");
        std::filesystem::create_directories(Dir / "home");
    }

    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display{"1280x800x24"};
    TempDir Dir{"tarvik-window-menu"};
    ScopedEnv Home{"HOME", Dir / "home"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
};

TEST_F(window_menu, TheLastWindowIsReachedByWheelAndByKeys)
{
    const std::vector<std::string> Names = tarvik_test::WindowProbe::RegisteredNames();
    ASSERT_FALSE(Names.empty());
    const std::string Last = Names.back();
    // Laid out in process before the display is used by the desktop.
    std::optional<MenuLastRow> Row;
    {
        ScopedEnv NoDisplayForProbe{"DISPLAY", std::nullopt};
        Row = LastRowOfScrolledMenu();
    }
    ASSERT_TRUE(Row.has_value()) << "the menu does not need to scroll at " << kMenuScreenW << " x " << kMenuScreenH;

    DesktopRun Run(tarvik_test::BuildPath("desktop"), Dir / "run.log", {});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    ASSERT_NE(Run.Output().find("(" + std::to_string(kMenuScreenW) + "x" + std::to_string(kMenuScreenH)), std::string::npos)
        << "the desktop does not fill the screen: " << Run.Output();
    // Pictures taken with xwd and kept as build/test-artifacts/<Name>.png.
    const tarvik_test::DesktopWindow Window(Run.WaitForWindowId(), Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    auto Shell = [&](const std::string& Command) {
        ASSERT_EQ(tarvik_test::RunShell(Command), 0) << Command;
    };
    auto Key = [&](const std::string& Keys) {
        ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 60 " + Keys)) << Keys;
    };
    auto MoveTo = [&](int X, int Y) {
        ASSERT_TRUE(Window.MoveTo(X, Y));
        std::this_thread::sleep_for(300ms);
    };
    const std::string Picked = "window menu picked '" + Last + "'";

    // The wheel, then a click on the last row.
    Key("super+space");
    ASSERT_TRUE(Run.WaitFor("window menu open", 20s)) << Run.Output();
    MoveTo(Row->X, (Row->MenuTop + Row->MenuBottom) / 2);
    for (size_t Turn = 0; Turn < Names.size(); ++Turn)
        Shell("xdotool click 5 sleep 0.05");
    MoveTo(Row->X, Row->Y);
    std::this_thread::sleep_for(200ms);
    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    const std::optional<tarvik_test::RgbImage> Shot = Window.TryShot("desktop-window-menu-scrolled");
    ASSERT_TRUE(Shot.has_value());
    EXPECT_EQ(Shot->Width, kMenuScreenW);
    EXPECT_EQ(Shot->Height, kMenuScreenH);
    ASSERT_TRUE(Window.Click(Row->X, Row->Y));
    ASSERT_TRUE(Run.WaitFor(Picked, 20s)) << Run.Output();

    // The arrow keys from the top, one row each, then Return; the pointer away from the menu,
    // whose row under it would be the highlight to start from.
    MoveTo(kMenuScreenW - 40, kMenuScreenH / 2);
    const size_t Opened = Run.CountInOutput("window menu open (");
    Key("super+space");
    ASSERT_TRUE(Run.WaitForMore("window menu open (", Opened, 20s)) << Run.Output();
    std::string Downs;
    for (size_t Step = 0; Step < Names.size(); ++Step)
        Downs += " Down";
    Key(Downs + " Return");
    Run.WaitForMore(Picked, 1, 20s);
    EXPECT_EQ(Run.CountInOutput(Picked), 2u) << Run.Output();

    // Escape closes it.
    const size_t Closed = Run.CountInOutput("window menu closed");
    Key("super+space");
    std::this_thread::sleep_for(500ms);
    Key("Escape");
    EXPECT_TRUE(Run.WaitForMore("window menu closed", Closed, 20s)) << Run.Output();
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

} // namespace
