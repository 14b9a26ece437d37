#pragma once
// One run of a desktop program (tarvik_desktop) as a child process, for the "x11" tests that
// meet it as a person does: its output goes to a file, the test waits for lines of it, finds
// its X window, and stops it with a signal. The destructor kills a run still going.
//
//   tarvik_test::DesktopSandbox Box{"terminal-e2e", tarvik_test::BuildPath("artifacts")};
//   tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Box.Dir / "desktop.log",
//                               tarvik_test::WindowsArgs("Terminal", 1280, 800));
//   const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Box.Dir);
//   ASSERT_TRUE(Window.Ok()) << Run.Output();
//   ASSERT_TRUE(Window.Click(200, 100));
//   const tarvik_test::RgbImage Shot = Window.ShotUntil("typed", [](const tarvik_test::RgbImage&) { return true; });
//   Window.KeepPng("typed", "terminal");   // build/test-artifacts/terminal.png
//   EXPECT_EQ(Run.Stop(), 0);
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "display.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace tarvik_test {

// What an end-to-end test of the desktop starts from: a private X display (the shared one
// unset), a temporary folder with "home" and "runtime/state", HOME and TARVIK_RUNTIME_DIR
// pointed there, and the build's artifacts folder created.
struct DesktopSandbox
{
    explicit DesktopSandbox(const std::string& Prefix, const std::string& ArtifactsDir);

    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    TestDisplay Display;
    TempDir Dir;
    ScopedEnv Home;
    ScopedEnv Runtime;
};

// The window-state file of a --windows session in StateDir ("window-state-session-..."),
// written when such a run stopped; empty when there is none.
std::string SessionStateFile(const std::string& StateDir);
// Sets the rectangle (NDC) of the window saved under Name in that file, so that the next run
// opens it there; false with Error when the file or the entry is missing.
bool PlaceSessionWindow(const std::string& StateDir, const std::string& Name, double X1, double Y1, double X2,
                        double Y2, std::string& Error);
// Moves the pointer to pixel (X, Y) of the X window, then presses and releases Button apart,
// each with time for a frame of its own; false when xdotool failed.
bool ClickInWindow(const std::string& Window, int X, int Y, int Button = 1);

// tarvik_desktop's arguments for a session of only the Names windows ("Media Bin,Video") on a
// Width x Height drawable; Extra goes before --windows.
std::vector<std::string> WindowsArgs(const std::string& Names, int Width, int Height,
                                     const std::vector<std::string>& Extra = {});

// Pixels of a picture from the top-left; Right and Bottom are outside. The default box is the
// whole picture.
struct PixelBox
{
    int Left = 0, Top = 0, Right = 1 << 30, Bottom = 1 << 30;
    int CentreX() const { return (Left + Right) / 2; }
    int CentreY() const { return (Top + Bottom) / 2; }
};
// An NDC rectangle (corners in either order) on a Width x Height drawable, rounded to pixels:
// where a window measured in-process lies on the desktop's screen of the same size.
PixelBox NdcToPixels(double X1, double Y1, double X2, double Y2, int Width, int Height);
// The same for a child window's rectangle (GLChildWindow's LX1 .. LY2).
template <typename Child>
PixelBox ChildPixels(const Child& C, int Width, int Height)
{
    return NdcToPixels(C.LX1, C.LY1, C.LX2, C.LY2, Width, Height);
}
// Pixels of Box that differ between two pictures by more than Tolerance on some channel; -1
// when their sizes differ.
int ChangedPixels(const RgbImage& A, const RgbImage& B, const PixelBox& Box = {}, int Tolerance = 0);
// Pixels of Box within Tolerance of (R, G, B) on every channel.
int ColourPixels(const RgbImage& Image, const PixelBox& Box, int R, int G, int B, int Tolerance);
// How many colours a picture holds: a drawn window holds many, a blank or half-drawn one few.
std::size_t DistinctColours(const RgbImage& Image);

// The X window of a desktop run, driven and photographed as a person meets it: input through
// xdotool at pixels of the window, pictures kept in Dir as <Name>.ppm. With bXwd they are
// taken with xwd and each also kept as build/test-artifacts/<Name>.png.
class DesktopWindow
{
public:
    DesktopWindow(std::string Id, std::string Dir, bool bXwd = false);
    DesktopWindow(std::string Id, const TempDir& Dir, bool bXwd = false)
        : DesktopWindow(std::move(Id), Dir.Path(), bXwd)
    {
    }

    // False when the run showed no window.
    bool Ok() const { return !WindowId.empty(); }
    const std::string& Id() const { return WindowId; }

    // xdotool with the window focused first, so that keys reach it; false when it failed.
    bool Xdotool(const std::string& Args) const;
    // Keys ("ctrl+s", "F4") with the modifiers xdotool finds held released first.
    bool Key(const std::string& Keys) const;
    // Text typed a letter every DelayMs.
    bool Type(const std::string& Text, int DelayMs = 20) const;
    // The pointer to (X, Y) of the window, once the move has happened.
    bool MoveTo(int X, int Y) const;
    // As ClickInWindow: the pointer rests on the spot before, between and after.
    bool Click(int X, int Y, int Button = 1) const;
    // Button held from (X1, Y1) through the middle to (X2, Y2), a frame's pause at each step.
    bool Drag(int X1, int Y1, int X2, int Y2, int Button = 1) const;

    // The window's picture now; nullopt when it could not be taken.
    std::optional<RgbImage> TryShot(const std::string& Name) const;
    // The same, a test failure naming it (and an empty picture) when it could not be taken.
    RgbImage Shot(const std::string& Name) const;
    // Pictures every Interval until Done holds on one or Limit has passed: a loaded machine
    // may be slow to draw. The last picture taken; nullopt when none could be.
    std::optional<RgbImage> ShotUntil(const std::string& Name, const std::function<bool(const RgbImage&)>& Done,
                                      std::chrono::milliseconds Limit = std::chrono::seconds(20),
                                      std::chrono::milliseconds Interval = std::chrono::milliseconds(300)) const;
    // ShotUntil more than Pixels of Where differ from Before; the last picture, empty when
    // none could be taken.
    RgbImage ShotOnceChanged(const std::string& Name, const RgbImage& Before, const PixelBox& Where, int Pixels,
                             std::chrono::milliseconds Limit = std::chrono::seconds(20)) const;
    // The picture once Where has held still over two shots (a loaded machine draws late; a
    // caret may blink elsewhere); empty when none could be taken.
    RgbImage ShotOnceStill(const std::string& Name, const PixelBox& Where,
                           std::chrono::milliseconds Limit = std::chrono::seconds(20),
                           std::chrono::milliseconds Interval = std::chrono::milliseconds(400)) const;
    // The picture Name kept as build/test-artifacts/<Png>.png, for a person to look at.
    bool KeepPng(const std::string& Name, const std::string& Png) const;

private:
    std::string WindowId;
    std::string Dir;
    bool bXwd = false;
};

// What a desktop left without input did over a measured span: the frames it drew between
// two counts (timed by its own clock) and the processor time it took (user and system) over
// the wall time of the span.
struct IdleFigures
{
    double WallSeconds = 0.0;
    unsigned long long Frames = 0;
    double CpuSeconds = 0.0;
    double CpuWallSeconds = 0.0;
    // Empty when both counts were read.
    std::string Error;

    double CpuPerCore() const { return CpuWallSeconds > 0.0 ? CpuSeconds / CpuWallSeconds : 0.0; }
    double FramesPerSecond() const { return WallSeconds > 0.0 ? double(Frames) / WallSeconds : 0.0; }
};

// Processor seconds (user and system) process Pid used so far; negative when unreadable.
double ProcessCpuSeconds(pid_t Pid);
// Asks the running Program (tarvik_desktop, the asset library) for its frame count with
// SIGUSR1 and reads the line it then writes into LogPath ("<Program>: N frames drawn after T
// ms"): the frames drawn so far and the milliseconds since its start; false when none came.
bool AskFrameCount(pid_t Pid, const std::string& LogPath, const std::string& Program, unsigned long long& Frames,
                   double& Ms, std::chrono::milliseconds Limit = std::chrono::seconds(10));
// True once Program drew Count more frames than when asked (AskFrameCount), however slowly
// a loaded machine draws them; false at Limit or when it does not answer. A test that waits
// for motion or a blink waits by this, not by the clock.
bool WaitForProgramFrames(pid_t Pid, const std::string& LogPath, const std::string& Program,
                          unsigned long long Count, std::chrono::milliseconds Limit = std::chrono::seconds(30));
// After Settle for start-up work to land: the frames Program drew and the processor time it
// took over Span with no input.
IdleFigures MeasureIdleProgram(pid_t Pid, const std::string& LogPath, const std::string& Program,
                               std::chrono::milliseconds Settle, std::chrono::milliseconds Span);

class DesktopRun
{
public:
    DesktopRun(const std::string& Binary, const std::string& LogPath, const std::vector<std::string>& Args);
    ~DesktopRun();
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    pid_t Id() const { return Pid; }
    std::string Output() const;

    // True once Text appeared in the output (false early when the program ended without it).
    bool WaitFor(const std::string& Text, std::chrono::milliseconds Limit = std::chrono::seconds(60)) const;
    // The same for a file the program writes (its info log, a state file).
    bool WaitForIn(const std::string& File, const std::string& Text,
                   std::chrono::milliseconds Limit = std::chrono::seconds(60)) const;
    // How often Text appears in the output so far.
    std::size_t CountInOutput(const std::string& Text) const;
    // True once Text appeared more than Times times (false early when the program ended).
    bool WaitForMore(const std::string& Text, std::size_t Times,
                     std::chrono::milliseconds Limit = std::chrono::seconds(20)) const;

    // WaitForProgramFrames of this run's desktop.
    bool WaitForFrames(unsigned long long Count, std::chrono::milliseconds Limit = std::chrono::seconds(30)) const;

    // Sends Signal and waits; the exit status, or -1 for a crash or a hang.
    int Stop(int Signal = SIGTERM);

    // Once the first frame showed: MeasureIdleProgram.
    IdleFigures MeasureIdle(std::chrono::milliseconds Settle, std::chrono::milliseconds Span) const;

    // The X id of the program's first visible window; empty when it shows none.
    std::string WindowId() const;
    // WindowId once the window shows, polled until Limit.
    std::string WaitForWindowId(std::chrono::milliseconds Limit = std::chrono::seconds(30)) const;
    // WaitForWindowId once the first frame is drawn (its window may map before it draws);
    // empty when either does not come.
    std::string WaitForFirstWindow() const;

private:
    bool Exited() const;

    std::string LogPath;
    pid_t Pid = -1;
};

// A test of the desktop in a DesktopSandbox named after Prefix, which fails at once when the
// private display did not start. The desktop's output goes to Output, in the sandbox Dir.
class DesktopTest : public testing::Test
{
protected:
    explicit DesktopTest(const std::string& Prefix) : Box(Prefix, BuildPath("artifacts")) {}
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }
    // tarvik_desktop with Args, writing to Output.
    std::unique_ptr<DesktopRun> StartDesktop(const std::vector<std::string>& Args) const
    {
        return std::make_unique<DesktopRun>(BuildPath("desktop"), Output, Args);
    }

    DesktopSandbox Box;
    const TempDir& Dir = Box.Dir;
    const std::string Output = Dir / "desktop.out";
};

} // namespace tarvik_test
