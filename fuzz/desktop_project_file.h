#pragma once
// The desktop project's file for the fuzz targets that load or adopt into it: HOME and the
// path roots in a private work folder, made once per process.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop_project.h"
#include "services/app_paths.h"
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
