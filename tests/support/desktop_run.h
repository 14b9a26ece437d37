#pragma once
// One run of a desktop program (tarvik_desktop) as a child process, for the "x11" tests that
// meet it as a person does: its output goes to a file, the test waits for lines of it, finds
// its X window, and stops it with a signal. The destructor kills a run still going.
//
//   tarvik_test::DesktopRun Run(TARVIK_DESKTOP_BINARY, Dir / "desktop.log", {"--windows", "Terminal"});
//   ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
//   const std::string Window = Run.WindowId();
//   EXPECT_EQ(Run.Stop(), 0);
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <sys/types.h>

#include "temp_dir.h"

namespace tarvik_test {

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

    // Sends Signal and waits; the exit status, or -1 for a crash or a hang.
    int Stop(int Signal = SIGTERM);

    // The X id of the program's first visible window; empty when it shows none.
    std::string WindowId() const;

private:
    bool Exited() const;

    std::string LogPath;
    pid_t Pid = -1;
};

} // namespace tarvik_test
