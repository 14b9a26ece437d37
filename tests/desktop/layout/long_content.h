#pragma once
// Long content for the layout audit: a window's filler puts long paths and names, many rows or
// many devices into a window that is open and settled. Each window's filler lives in a file
// of its own (long_content_<window>_gl_test.cpp) and adds itself at start-up as the window's
// "long" and "long-maximized" states (window_states.h); other states of the window may start from the same filler:
//
//   const bool kAdded = layout_test::AddLongContent("cd_ripper", [](WindowProbe& Probe, GLWindow& Window) {...});
#include <map>
#include <string>

#include "window_states.h"

namespace layout_test {

inline std::map<std::string, Filler>& LongContentFillers()
{
    static std::map<std::string, Filler> Fillers;
    return Fillers;
}

inline bool AddLongContent(const std::string& WindowName, Filler Fill)
{
    AddStateAndMaximized(WindowName, "long", Fill);
    return LongContentFillers().emplace(WindowName, std::move(Fill)).second;
}

} // namespace layout_test
