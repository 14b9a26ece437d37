#pragma once
// Long content for the layout audit: a window's filler puts long paths and names, many rows or
// many devices into a window that is open and settled. Each window's filler lives in a file
// of its own (long_content_<window>_gl_test.cpp) and adds itself at start-up:
//
//   const bool kAdded = layout_test::AddLongContent("cd_ripper", [](WindowProbe& Probe, GLWindow& Window) {...});
#include <functional>
#include <map>
#include <string>

#include "window_probe.h"

class GLWindow;

namespace layout_test {

using Filler = std::function<void(tarvik_test::WindowProbe& Probe, GLWindow& Window)>;

inline std::map<std::string, Filler>& LongContentFillers()
{
    static std::map<std::string, Filler> Fillers;
    return Fillers;
}

inline bool AddLongContent(const std::string& WindowName, Filler Fill)
{
    return LongContentFillers().emplace(WindowName, std::move(Fill)).second;
}

} // namespace layout_test
