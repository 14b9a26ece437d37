#pragma once
// The states a window is audited in: each state's filler puts content into a window that is
// open and settled (a page chosen, lists filled, a model loaded, a question asked). A window's
// states live in a file of their own (states_<area>_gl_test.cpp) and add themselves at
// start-up:
//
//   const bool kAdded = layout_test::AddStates("Vantrel", {{"Battles", [](WindowProbe&, GLWindow&) {...}}});
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "window_probe.h"

class GLWindow;

namespace layout_test {

struct WindowState
{
    using FillFunction = std::function<void(tarvik_test::WindowProbe& Probe, GLWindow& Window)>;
    std::string Name;
    FillFunction Fill;
};

struct WindowStates
{
    std::string WindowName;
    std::vector<WindowState> States;
};

// Name with every character but letters and digits as '_': a test's or a file's name.
inline std::string FileName(const std::string& Name)
{
    std::string Out;
    for (char C : Name)
        Out += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    return Out;
}

inline std::vector<WindowStates>& StateTable()
{
    static std::vector<WindowStates> Table;
    return Table;
}

inline bool AddStates(const std::string& WindowName, std::vector<WindowState> States)
{
    StateTable().push_back({WindowName, std::move(States)});
    return true;
}

} // namespace layout_test
