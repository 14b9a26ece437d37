#pragma once
// tarvik_desktop as a child process for end-to-end tests under X: started with its output in
// a file, waited on through what it writes, found by xdotool, and stopped by its own process
// id (SIGTERM, so that it saves its window state, then SIGKILL after a grace period).
//
//   tarvik_test::DesktopProcess Desktop(TARVIK_DESKTOP_BINARY, {"--windows", "Keybinds"}, Dir / "out.txt");
//   ASSERT_TRUE(Desktop.WaitForText(Dir / "out.txt", "first frame after"));
//   const std::string Window = Desktop.WaitForWindowId();

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

class DesktopProcess
{
public:
    // Starts Binary with Args; standard output and error go to OutputFile.
    DesktopProcess(const std::string& Binary, const std::vector<std::string>& Args, const std::string& OutputFile);
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    pid_t Pid() const { return ChildPid; }
    // True once File holds Text; polls every 100 ms until Limit.
    static bool WaitForText(const std::string& File, const std::string& Text,
                            std::chrono::seconds Limit = std::chrono::seconds(60));
    // The X window id of the program's visible window (xdotool's decimal form); empty when
    // none showed within Limit.
    std::string WaitForWindowId(std::chrono::seconds Limit = std::chrono::seconds(30)) const;
    // SIGTERM, up to 10 s to end, then SIGKILL; waits for it. True when it ended on its own
    // with status 0.
    bool Stop();

private:
    pid_t ChildPid = -1;
};

} // namespace tarvik_test
