#pragma once
// Windows in a state a person leaves them in, for the idle frame test and bench/idle_cpu:
// the window opened alone by tarvik_desktop, then one click (or none). Each should rest.
#include <set>
#include <string>
#include <vector>

#include "desktop_run.h"
#include "tools/debug_console_window.h"
#include "window_probe.h"

namespace tarvik_test {

// Windows whose default content moves by itself: the flight demonstration flies its aircraft
// and the viewport turns its demonstration tetrahedron. (The unit browser turns only a model
// it shows.)
inline const std::set<std::string>& AnimatingWindows()
{
    static const std::set<std::string> Names = {"Flight Sim", "Viewport"};
    return Names;
}

struct IdleState
{
    const char* Label;
    const char* Window;
    // The child clicked into once the window shows; 0 for none.
    int ClickChild = 0;
};

inline std::vector<IdleState> IdleStates()
{
    return {
        // The test machines have no GPU: nothing to sample.
        {"GPU Monitor without a GPU", "GPU Monitor", 0},
        // The log takes the focus off the command line, whose caret would blink.
        {"Debug Console after a click into its log", DebugConsoleWindow::kRegistryName,
         DebugConsoleWindow::kBaseChildID + 2},
    };
}

// The click of State on the running desktop; false when it could not be made.
inline bool EnterIdleState(const IdleState& State, const DesktopRun& Run, int Width, int Height)
{
    if (State.ClickChild == 0)
        return true;
    int X = 0, Y = 0;
    if (!WindowProbe::ChildCentre(State.Window, State.ClickChild, Width, Height, X, Y))
        return false;
    const std::string Window = Run.WaitForWindowId();
    return !Window.empty() && ClickInWindow(Window, X, Y);
}

} // namespace tarvik_test
