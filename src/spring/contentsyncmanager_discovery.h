#pragma once
// Which program files the content sync workers run and which folder receives downloads, under
// the Linux rules or the Windows ones (ForceWindowsRules, asked at every decision). Host tools
// (curl, wget, tar, 7-Zip) need the host's execute permission; pr-downloader belongs with the
// engine and is judged by the active rules. Nothing is cached: every call reads the
// environment and the file system afresh, never raises, and answers "" for not found.
// Internal to the content sync module; its tests include this header.

#include <filesystem>
#include <string>
#include <vector>

#include "spring/springlobby_settings.h"

namespace springlobby {

// The user's home ("." when nothing names one); under the Windows rules the Windows profile,
// possibly inside a Wine prefix.
std::string Home();
// The first content path, else the engine's default data folder below Home(). Not created.
std::filesystem::path ContentWritePath(const Settings& S);

// A regular file (links followed) the host may execute.
bool HostIsExecutableFile(const std::filesystem::path& Path);
// Under the Windows rules a regular file ending in ".exe" (any case), else as the host test.
bool IsExecutableFile(const std::filesystem::path& Path);

// The configured path when it passes, else PATH's folders (an empty element is the working
// folder), then under the Windows rules the Git, 7-Zip and Windows folders of drive C.
std::string FindHostExecutable(const std::string& Configured, const std::vector<std::string>& Names);
// The configured pr-downloader, else the engine's folder, its "bin" and its parent, then every
// folder below the engine roots, then PATH.
std::string FindExecutableNearEngine(const Settings& S, const std::vector<std::string>& Names);

std::vector<std::filesystem::path> DefaultEngineSearchRoots();
std::filesystem::path WineDriveCRoot();
// PATH alone, by the active rules' test; Configured is tried first when not empty.
std::string FindExecutable(const std::string& Configured, const std::vector<std::string>& Names);

} // namespace springlobby
