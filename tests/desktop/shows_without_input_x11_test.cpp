// Every registered window shows what it holds without waiting for input. tarvik_desktop runs
// on a private 1280 x 800 Xvfb with the pointer resting on the top panel (where no window sees
// it) and a home holding note.txt and sub/. Each window is opened one of three ways: by a
// click on its top panel entry (through "More (n)" and the keys for those the panel has no
// room for), from the window menu by keys, or at start. After 7 s without input the screen
// below the panel is photographed; then the pointer moves off the panel onto the right end of
// the global status bar, where it changes nothing a window shows but lets every window see
// the pointer again, and the still picture must be one of those taken after it (a blinking
// caret shows one of its two phases in each). A window that showed stale
// content until the pointer moved fails, its two pictures kept in build/test-artifacts/.
//
// The windows run in a few desktops, one per case: a case opens its group of windows one
// after another in one desktop (at start: a desktop each).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/tarvik.h"
#include "desktop_run.h"
#include "display.h"
#include "idle_states.h"
#include "shell/desktop_tarvik.h"
#include "shell/top_panel.h"
#include "temp_dir.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::DesktopWindow;
using tarvik_test::RgbImage;
using tarvik_test::ScopedEnv;

constexpr int kShotW = 1280, kShotH = 800;
constexpr auto kStill = 7s;
// Pictures after the pointer moved: a caret blinking at 2 Hz shows both phases in them.
constexpr int kAfterShots = 8;
constexpr auto kAfterInterval = 200ms;
constexpr int kGroups = 5;
// Besides the animating windows: the process viewer shows live figures sampled every 100 ms,
// which differ between any two pictures taken apart.
const char* const kLive = "DOZaz";


enum class OpenedBy
{
    TopPanel,
    WindowMenu,
    Start,
};

struct Case
{
    OpenedBy Path;
    int Group;
};

const char* PathName(OpenedBy Path)
{
    switch (Path) {
    case OpenedBy::TopPanel: return "TopPanel";
    case OpenedBy::WindowMenu: return "WindowMenu";
    case OpenedBy::Start: return "Start";
    }
    return "";
}

// Names the case in the test list, which ctest's names carry.
void PrintTo(const Case& C, std::ostream* Out)
{
    *Out << PathName(C.Path) << ", group " << C.Group;
}

// The top panel as the desktop lays it out on the test's screen.
struct PanelLayout
{
    int HeightPx = 0;
    // Centre of each registered name's entry; names in the overflow have none.
    std::vector<int> EntryCentreX;
    int OverflowCentreX = -1;
    std::vector<std::string> Overflow;
    bool bOk = false;
};

const PanelLayout& Panel()
{
    static const PanelLayout Layout = [] {
        PanelLayout Out;
        // Laid out in process, away from the display the desktop uses.
        ScopedEnv NoDisplay{"DISPLAY", std::nullopt};
        tarvik_test::WindowProbe Probe(kShotW, kShotH);
        if (!Probe.Ok())
            return Out;
        Out.HeightPx = int(Probe.Desktop().GetTopPanelHeightPx());
        for (const TopPanelEntry& Entry : Probe.Panel().Entries()) {
            const int Centre = int((Entry.LeftPx + Entry.RightPx) / 2);
            if (Entry.bOverflow)
                Out.OverflowCentreX = Centre;
            else
                Out.EntryCentreX.push_back(Centre);
        }
        Out.Overflow = Probe.Panel().OverflowNames();
        Out.bOk = Out.HeightPx > 0 && !Out.EntryCentreX.empty();
        return Out;
    }();
    return Layout;
}

// The names a group tests, in the registry's order.
std::vector<std::string> GroupNames(int Group)
{
    std::vector<std::string> Out;
    int Index = 0;
    for (const std::string& Name : tarvik_test::WindowProbe::RegisteredNames())
        if (!tarvik_test::AnimatingWindows().count(Name) && Name != kLive && Index++ % kGroups == Group)
            Out.push_back(Name);
    return Out;
}

std::string Safe(const std::string& Name)
{
    std::string Out;
    for (char C : Name)
        Out += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    return Out;
}

class shows_without_input : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        ASSERT_TRUE(Panel().bOk) << "the top panel could not be laid out in process";
        std::filesystem::create_directories(Dir / "runtime/state");
        std::filesystem::create_directories(Dir / "home/sub");
        tarvik_test::WriteFile(Dir / "home/note.txt", "a note\n");
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        // On the panel before the desktop starts, so that no window ever sees it.
        ASSERT_EQ(tarvik_test::RunShell("xdotool mousemove " + std::to_string(kParkX) + " " + std::to_string(ParkY())), 0);
    }

    static int ParkY() { return Panel().HeightPx / 2; }

    // Waits without input, then holds the still picture against those taken once the pointer
    // left the panel.
    void ExpectShownWithoutInput(const DesktopRun& Run, const DesktopWindow& Window, const std::string& Label)
    {
        std::this_thread::sleep_for(kStill);
        const std::string Still = "shows-" + Label + "-still";
        const std::optional<RgbImage> StillShot = Window.TryShot(Still);
        ASSERT_TRUE(StillShot.has_value()) << Label;
        // Off the panel, onto the global status bar's right end, which no window covers; then
        // back, ready for the next window.
        ASSERT_TRUE(Window.MoveTo(kParkX, kShotH - 4)) << Label;
        const tarvik_test::PixelBox Below{0, Panel().HeightPx, kShotW, kShotH};
        int Fewest = -1;
        const std::string After = "shows-" + Label + "-after-move";
        for (int Shot = 0; Shot < kAfterShots && Fewest != 0; ++Shot) {
            std::this_thread::sleep_for(kAfterInterval);
            const std::optional<RgbImage> Moved = Window.TryShot(After);
            ASSERT_TRUE(Moved.has_value()) << Label;
            const int Changed = tarvik_test::ChangedPixels(*StillShot, *Moved, Below);
            Fewest = Fewest < 0 ? Changed : std::min(Fewest, Changed);
        }
        Window.KeepPng(Still, Still);
        if (Fewest != 0)
            Window.KeepPng(After, After);
        ASSERT_TRUE(Window.MoveTo(kParkX, ParkY())) << Label;
        EXPECT_EQ(Fewest, 0) << Label << ": after " << std::chrono::duration<double>(kStill).count()
                             << " s without input the screen differs from what it shows once the pointer moved, in "
                             << Fewest << " pixels (build/test-artifacts/" << Still << ".png, " << After << ".png)\n"
                             << Run.Output().substr(std::max<std::ptrdiff_t>(0, std::ptrdiff_t(Run.Output().size()) - 3000));
    }

    // Opens the menu (by the keys Open, or by a click on the panel's overflow entry when Open is
    // empty) and picks the Index-th of its rows with the arrow keys.
    static void PickFromMenu(const DesktopRun& Run, const DesktopWindow& Window, const std::string& Open,
                             size_t Index, const std::string& Name)
    {
        const std::string Picked = "window menu picked '" + Name + "'";
        const size_t Opened = Run.CountInOutput("window menu open (");
        if (!Open.empty())
            ASSERT_TRUE(Window.Key(Open));
        else
            ASSERT_TRUE(Window.Click(Panel().OverflowCentreX, ParkY()));
        ASSERT_TRUE(Run.WaitForMore("window menu open (", Opened)) << Run.Output();
        std::string Keys;
        for (size_t Step = 0; Step <= Index; ++Step)
            Keys += " Down";
        ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 40" + Keys + " Return"));
        ASSERT_TRUE(Run.WaitFor(Picked, 20s)) << Run.Output();
    }

    static constexpr int kParkX = kShotW - 8;
    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display{"1280x800x24"};
    tarvik_test::TempDir Dir{"tarvik-shows-without-input"};
    ScopedEnv Home{"HOME", Dir / "home"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
};

TEST_P(shows_without_input, Windows)
{
    const Case& C = GetParam();
    const std::vector<std::string> Names = GroupNames(C.Group);
    ASSERT_FALSE(Names.empty());
    const std::vector<std::string> All = tarvik_test::WindowProbe::RegisteredNames();
    if (C.Path == OpenedBy::Start) {
        for (const std::string& Name : Names) {
            DesktopRun Run(tarvik_test::BuildPath("desktop"), Dir / ("start-" + Safe(Name) + ".log"),
                           {"--windows", Name});
            const DesktopWindow Window(Run.WaitForFirstWindow(), Dir);
            ASSERT_TRUE(Window.Ok()) << Run.Output();
            ExpectShownWithoutInput(Run, Window, std::string("start-") + Safe(Name));
            EXPECT_EQ(Run.Stop(), 0) << Run.Output();
        }
        return;
    }
    DesktopRun Run(tarvik_test::BuildPath("desktop"), Dir / "desktop.log", {"--windows", "About"});
    const DesktopWindow Window(Run.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    for (const std::string& Name : Names) {
        const size_t Index = size_t(std::find(All.begin(), All.end(), Name) - All.begin());
        const std::vector<std::string>& Overflow = Panel().Overflow;
        const auto InOverflow = std::find(Overflow.begin(), Overflow.end(), Name);
        if (C.Path == OpenedBy::WindowMenu) {
            PickFromMenu(Run, Window, "super+space", Index, Name);
        } else if (InOverflow != Overflow.end()) {
            PickFromMenu(Run, Window, "", size_t(InOverflow - Overflow.begin()), Name);
        } else {
            ASSERT_LT(Index, Panel().EntryCentreX.size());
            ASSERT_TRUE(Window.Click(Panel().EntryCentreX[Index], ParkY())) << Name;
        }
        ExpectShownWithoutInput(Run, Window, std::string(PathName(C.Path)) + "-" + Safe(Name));
    }
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

std::vector<Case> Cases()
{
    std::vector<Case> Out;
    for (OpenedBy Path : {OpenedBy::TopPanel, OpenedBy::WindowMenu, OpenedBy::Start})
        for (int Group = 0; Group < kGroups; ++Group)
            Out.push_back({Path, Group});
    return Out;
}

INSTANTIATE_TEST_SUITE_P(paths, shows_without_input, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& Info) {
                             return std::string(PathName(Info.param.Path)) + "_" + std::to_string(Info.param.Group);
                         });

} // namespace
