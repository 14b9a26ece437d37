#pragma once
// The desktop project's file for the fuzz targets that load or adopt into it: HOME and the
// path roots in a private work folder, made once per process.

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_project.h"
#include "services/app_paths.h"
#include "shell/window_state_file.h"
#include "work_folder.h"

inline std::string FuzzDesktopProjectFile(const char* Name)
{
    const std::filesystem::path& Root = FuzzWorkFolder(Name);
    ::setenv("HOME", Root.c_str(), 1);
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Root.string(), (Root / "assets").string(), (Root / "runtime").string());
    AppPaths::ConfigureFromCLI(0, nullptr);
    const std::string File = DesktopProjectFilePath();
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    return File;
}

// The windows of a window-state file as the start-up hands them over: the open ones, then
// the closed ones; none when the file does not parse.
inline std::vector<SavedWindow> FuzzSavedWindows(std::string_view Text)
{
    std::vector<SavedWindow> Windows, Closed;
    if (!ParseWindowState(Text, Windows, nullptr, nullptr, &Closed))
        return {};
    Windows.insert(Windows.end(), std::make_move_iterator(Closed.begin()), std::make_move_iterator(Closed.end()));
    return Windows;
}
