#pragma once
// One run of a desktop program (tarvik_desktop) as a child process, for the "x11" tests that
// meet it as a person does: its output goes to a file, the test waits for lines of it, finds
// its X window, and stops it with a signal. The destructor kills a run still going.
//
//   tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Dir / "desktop.log", {"--windows", "Terminal"});
//   ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
//   const std::string Window = Run.WindowId();
//   EXPECT_EQ(Run.Stop(), 0);
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "display.h"
#include "temp_dir.h"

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

    // Sends Signal and waits; the exit status, or -1 for a crash or a hang.
    int Stop(int Signal = SIGTERM);

    // Once the first frame showed: MeasureIdleProgram.
    IdleFigures MeasureIdle(std::chrono::milliseconds Settle, std::chrono::milliseconds Span) const;

    // The X id of the program's first visible window; empty when it shows none.
    std::string WindowId() const;
    // WindowId once the window shows, polled until Limit.
    std::string WaitForWindowId(std::chrono::milliseconds Limit = std::chrono::seconds(30)) const;

private:
    bool Exited() const;

    std::string LogPath;
    pid_t Pid = -1;
};

} // namespace tarvik_test
