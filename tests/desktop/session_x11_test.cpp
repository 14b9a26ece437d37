// tarvik_desktop as a person meets it, on a private Xvfb: it starts and draws, the About
// window moves when its title bar is dragged, SIGINT and SIGTERM end it with status 0 after
// saving the window state, a restart puts windows back where they were, and a damaged
// state file is kept aside while the desktop starts with defaults.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/core.h"
#include "desktop_run.h"
#include "display.h"
#include "shell/window_state_file.h"
#include "ui/glwindow.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

constexpr int kWidth = 1024, kHeight = 640;
// The About window's title bar colour, (0.20, 0.36, 0.62) in bytes.
constexpr int kTitleR = 51, kTitleG = 92, kTitleB = 158;

int Shell(const std::string& Command)
{
    return tarvik_test::RunShell(Command);
}

using Image = tarvik_test::RgbImage;

std::optional<Image> Screenshot(const std::string& WindowId, const std::string& Path)
{
    return tarvik_test::ScreenshotWindow(WindowId, Path);
}

// Top-left pixel of the region in the About title bar's colour; nullopt when none shows.
std::optional<std::pair<int, int>> FindTitleBar(const Image& Shot)
{
    // The image's width and height lie one past the last valid pixel, so Left keeps its start
    // value only if no pixel matched, which is what the check after the loops relies on.
    int Left = Shot.Width, Top = Shot.Height;
    for (int Y = 0; Y < Shot.Height; ++Y) {
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            // Each channel may be off by up to 4, so a slightly different shade of the title bar
            // still counts, for example red from 47 to 55.
            if (std::abs(Px[0] - kTitleR) <= 4 && std::abs(Px[1] - kTitleG) <= 4 && std::abs(Px[2] - kTitleB) <= 4) {
                // Left and Top are minimised separately, so the result is the corner of the box
                // around the matching pixels; that corner pixel need not match itself.
                Left = std::min(Left, X);
                Top = std::min(Top, Y);
            }
        }
    }
    if (Left == Shot.Width)
        return std::nullopt;
    return std::make_pair(Left, Top);
}

// GoogleTest builds a new fixture for each test, so the display, the temporary directory and the
// log counter start afresh and no state file passes from one test to another.
class session : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        // Several tests put a state file here before their first desktop starts, so the directory
        // has to exist by then.
        std::filesystem::create_directories(Dir / "runtime/state");
    }

    std::vector<std::string> Args(std::vector<std::string> More = {}) const
    {
        std::vector<std::string> All{"--window-size", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        All.insert(All.end(), More.begin(), More.end());
        return All;
    }
    std::string StateFile() const { return Dir / "runtime/state/window-state.json"; }
    // Each call moves the counter on (run-1.log, then run-2.log), so a test that starts two
    // desktops keeps their output apart. Call it once per run.
    std::string NextLog() { return Dir / ("run-" + std::to_string(++Runs) + ".log"); }

    std::vector<SavedWindow> ReadState(const std::string& Path) const
    {
        std::vector<SavedWindow> Windows;
        std::string Error;
        // A fatal ASSERT needs a void function, so a parse error is only recorded here and the
        // caller carries on with whatever was read. That is why callers assert the size before
        // they index the result.
        EXPECT_TRUE(ParseWindowState(ReadFile(Path), Windows, nullptr, &Error)) << Path << ": " << Error;
        return Windows;
    }

    // Corners are in -1..1 with y upward: X1, Y1 is the top left and X2, Y2 the bottom right, so
    // Y1 must be the larger y.
    static void WriteAboutAt(const std::string& Path, double X1, double Y1, double X2, double Y2)
    {
        SavedWindow About;
        About.Name = "About";
        About.X1 = X1, About.Y1 = Y1, About.X2 = X2, About.Y2 = Y2;
        ASSERT_TRUE(SaveWindowStateFile(Path, {About}));
    }

    // A private display: the drag must not meet the pointer or windows of tests running
    // beside this one on a shared server.
    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    TempDir Dir{"tarvik-desktop"};
    // Members are initialised in the order they are declared, so this must stay below Dir, whose
    // path it uses.
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
    int Runs = 0;
};

TEST_F(session, SignalsStopTheDesktopCleanlyAndSaveItsWindows)
{
    for (const int Signal : {SIGTERM, SIGINT}) {
        // Both signals share one runtime directory. Without this the second pass would start from
        // the first one's saved windows, and its check could pass on the old file.
        std::filesystem::remove(StateFile());
        DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args());
        ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
        EXPECT_EQ(Run.Stop(Signal), 0) << "signal " << Signal << "\n" << Run.Output();
        EXPECT_NE(Run.Output().find("stopping on signal " + std::to_string(Signal)), std::string::npos);

        const std::vector<SavedWindow> Saved = ReadState(StateFile());
        ASSERT_EQ(Saved.size(), 1u) << "the About window opens when nothing else does";
        EXPECT_EQ(Saved[0].Name, "About");
        EXPECT_LT(Saved[0].X1, Saved[0].X2);
        EXPECT_GT(Saved[0].Y1, Saved[0].Y2);
    }
    EXPECT_NE(ReadFile(Dir / "runtime/logs/infolog.txt").find("first frame after"), std::string::npos)
        << "the log file lives in the logs directory";
}

TEST_F(session, RestartPutsWindowsBackWhereTheyWere)
{
    // The left edge falls at pixel 153.6, so a desktop that rounded windows to whole pixels would
    // save about -0.6992 and fail the near-exact comparison below.
    WriteAboutAt(StateFile(), -0.7, 0.6, 0.1, -0.3);
    DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args());
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    const std::vector<SavedWindow> Saved = ReadState(StateFile());
    ASSERT_EQ(Saved.size(), 1u);
    EXPECT_EQ(Saved[0].Name, "About");
    EXPECT_DOUBLE_EQ(Saved[0].X1, -0.7);
    EXPECT_DOUBLE_EQ(Saved[0].Y1, 0.6);
    EXPECT_DOUBLE_EQ(Saved[0].X2, 0.1);
    EXPECT_DOUBLE_EQ(Saved[0].Y2, -0.3);
}

TEST_F(session, DamagedStateFileIsKeptAsideAndTheDesktopStarts)
{
    // The text breaks off inside a string, so it cannot parse as JSON.
    const std::string Damaged = "{\"format\": \"tarvik-window-state\", \"windows\": [{\"name\": \"Ab";
    WriteFile(StateFile(), Damaged);
    DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args());
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    // Checked while the desktop is still running, which shows that the copy is made at start and
    // not by the save at exit.
    EXPECT_EQ(ReadFile(StateFile() + ".bad"), Damaged);
    EXPECT_NE(Run.Output().find("kept aside as '" + StateFile() + ".bad'"), std::string::npos) << Run.Output();
    ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    const std::vector<SavedWindow> Saved = ReadState(StateFile());
    ASSERT_EQ(Saved.size(), 1u) << "started with the default window";
    EXPECT_EQ(Saved[0].Name, "About");
    EXPECT_EQ(ReadFile(StateFile() + ".bad"), Damaged) << "the save did not touch the damaged copy";
}

TEST_F(session, WindowsListSkipsUnknownNamesAndKeepsItsOwnStateFile)
{
    // The list mixes an unknown name with a known one in lower case after a space; the saved
    // window must still be called "About". The state file's name is built from the whole list, the
    // skipped name included.
    DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args({"--windows", "Nope, about"}));
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    EXPECT_NE(Run.Output().find("unknown window 'Nope' skipped"), std::string::npos) << Run.Output();
    ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    const std::vector<SavedWindow> Saved = ReadState(Dir / "runtime/state/window-state-session-nope-about.json");
    ASSERT_EQ(Saved.size(), 1u);
    EXPECT_EQ(Saved[0].Name, "About");
    EXPECT_FALSE(std::filesystem::exists(StateFile())) << "the default session's file is left alone";
}

TEST_F(session, TopPanelReopensAClosedWindow)
{
    const double X1 = -0.5, Y1 = 0.5, X2 = 0.3, Y2 = -0.4;
    WriteAboutAt(StateFile(), X1, Y1, X2, Y2);
    // Where the close control of that window lies, from the window model itself.
    CoreSDL Screen{kWidth, kHeight};
    Core Root;
    Root.pCoreSDL = &Screen;
    // The window model is asked in this process through the global p, which points at a local
    // object for just these few lines.
    p = &Root;
    GLWindow Model;
    Model.X1 = X1, Model.Y1 = Y1, Model.X2 = X2, Model.Y2 = Y2;
    double CL = 0, CT = 0, CR = 0, CB = 0;
    const bool bHasClose = Model.GetTitleBarControlRect(GLWindow::TitleBarControlClose, CL, CT, CR, CB);
    // Reset before the assertion, because a failing ASSERT returns at once and would leave p
    // pointing at a dead local.
    p = nullptr;
    ASSERT_TRUE(bHasClose);
    // The centre of the control, from -1..1 to pixels: the mean of the two edges, plus 1, halved,
    // gives the sum plus 2 over 4. With CL 0.2 and CR 0.3 that is 2.5 / 4 * 1024 = 640; y is
    // flipped, so CT 0.5 and CB 0.25 give 1.25 / 4 * 640 = 200.
    const int CloseX = int((CL + CR + 2.0) / 4.0 * kWidth), CloseY = int((2.0 - CT - CB) / 4.0 * kHeight);
    // The panel's "About" entry follows the 6-letter desktop label; with the panel font's
    // cell 8 to 11 pixels wide it spans at least x 94 to 140, 16 pixels down.
    const int EntryX = 115, EntryY = 16;

    DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args());
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    const std::string Window = Run.WindowId();
    ASSERT_FALSE(Window.empty());
    // The pauses give the desktop time to notice the pointer before the click and to redraw before
    // the screenshot that follows.
    auto Click = [&](int X, int Y) {
        return Shell("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) +
                     " sleep 0.2 click 1 sleep 0.4") == 0;
    };
    ASSERT_TRUE(Click(CloseX, CloseY));
    const std::optional<Image> Closed = Screenshot(Window, Dir / "closed.ppm");
    ASSERT_TRUE(Closed);
    EXPECT_FALSE(FindTitleBar(*Closed)) << "the close control took the window away";

    ASSERT_TRUE(Click(EntryX, EntryY));
    const std::optional<Image> Reopened = Screenshot(Window, Dir / "reopened.ppm");
    ASSERT_TRUE(Reopened);
    EXPECT_TRUE(FindTitleBar(*Reopened)) << "the panel entry opened it again";
    ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    const std::vector<SavedWindow> Saved = ReadState(StateFile());
    ASSERT_EQ(Saved.size(), 1u);
    EXPECT_EQ(Saved[0].Name, "About");
}

TEST_F(session, DraggingTheTitleBarMovesTheWindowAndARestartKeepsIt)
{
    // About at a known place: left edge 256 px, top edge 160 px in the 1024 x 640 drawable.
    const double X1 = -0.5, Y1 = 0.5, X2 = 0.3, Y2 = -0.4;
    const int LeftPx = 256, TopPx = 160;
    // In window coordinates the drag is 0.293 to the right and 0.3125 down, which leaves the right
    // edge at 0.593 and the bottom at -0.7125, still on the screen.
    const int DX = 150, DY = 100;
    WriteAboutAt(StateFile(), X1, Y1, X2, Y2);

    // Declared outside the block because After is compared again once the first desktop has ended
    // and a second one has started.
    std::pair<int, int> Before, After;
    {
        DesktopRun Run(tarvik_test::BuildPath("desktop"), NextLog(), Args());
        ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
        const std::string Window = Run.WindowId();
        ASSERT_FALSE(Window.empty()) << "no visible window of the desktop";
        std::this_thread::sleep_for(300ms);
        const std::optional<Image> First = Screenshot(Window, Dir / "before.ppm");
        ASSERT_TRUE(First) << "no screenshot";
        ASSERT_EQ(First->Width, kWidth);
        const auto Found = FindTitleBar(*First);
        ASSERT_TRUE(Found) << "the About title bar is not on screen";
        Before = *Found;
        // The absolute position gets a wide margin; the drag itself is judged by the difference of
        // two screenshots, where a constant offset cancels out, so 2 pixels are enough there.
        EXPECT_NEAR(Before.first, LeftPx, 12);
        EXPECT_NEAR(Before.second, TopPx, 12);

        // Press in the title bar's empty left part, move in steps, release.
        const int PressX = LeftPx + 80, PressY = TopPx + 12;
        auto Move = [&](int X, int Y) {
            return " mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) + " sleep 0.15";
        };
        // One xdotool call carries the whole gesture: press at (336, 172), pass through (386,
        // 205), release at (486, 272). The stop on the way makes the desktop see motion with the
        // button held, not a single jump.
        const std::string Drag = "xdotool" + Move(PressX, PressY) + " mousedown 1 sleep 0.2" +
                                 Move(PressX + DX / 3, PressY + DY / 3) + Move(PressX + DX, PressY + DY) +
                                 " mouseup 1 sleep 0.4";
        ASSERT_EQ(Shell(Drag), 0) << Drag;
        const std::optional<Image> Second = Screenshot(Window, Dir / "after.ppm");
        ASSERT_TRUE(Second);
        const auto Moved = FindTitleBar(*Second);
        ASSERT_TRUE(Moved) << "the About title bar is gone after the drag";
        After = *Moved;
        EXPECT_NEAR(After.first - Before.first, DX, 2) << "moved right by the drag";
        EXPECT_NEAR(After.second - Before.second, DY, 2) << "moved down by the drag";
        ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    }

    const std::vector<SavedWindow> Saved = ReadState(StateFile());
    ASSERT_EQ(Saved.size(), 1u);
    // 150 pixels are 150 * 2 / 1024 = 0.29296875, so X1 becomes -0.20703125. Y1 goes down from 0.5
    // to 0.1875, since pixel rows grow downward and y upward. The tolerance is far below one
    // pixel, about 0.002.
    EXPECT_NEAR(Saved[0].X1, X1 + DX * 2.0 / kWidth, 1e-6);
    EXPECT_NEAR(Saved[0].Y1, Y1 - DY * 2.0 / kHeight, 1e-6);
    EXPECT_NEAR(Saved[0].X2 - Saved[0].X1, X2 - X1, 1e-6) << "moved, not resized";

    // No state is written in between, so this desktop can only take the position from what the
    // first one saved.
    DesktopRun Again(tarvik_test::BuildPath("desktop"), NextLog(), Args());
    ASSERT_TRUE(Again.WaitFor("first frame after")) << Again.Output();
    std::this_thread::sleep_for(300ms);
    const std::optional<Image> Restored = Screenshot(Again.WindowId(), Dir / "restored.ppm");
    ASSERT_TRUE(Restored);
    const auto Found = FindTitleBar(*Restored);
    ASSERT_TRUE(Found);
    // Held against After, the place the drag ended, so a restart that returned to the position
    // before the drag would fail by about 150 pixels.
    EXPECT_NEAR(Found->first, After.first, 1);
    EXPECT_NEAR(Found->second, After.second, 1);
    EXPECT_EQ(Again.Stop(), 0) << Again.Output();
}

} // namespace
