#pragma once
// Path and text helpers the lobby pages, the content scan and the engine launch share: the
// engine's data folder, the executable test of the active rules, and how paths are shown.

#include <filesystem>
#include <string>
#include <vector>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

// Where the engine keeps its data (unitsync's search, springsettings.cfg). Under Linux rules
// with HOME unset the passwd home, never a relative ".spring".
std::filesystem::path DefaultSpringDataDir();
// The account's home from the passwd database, whatever HOME says; "/" when it names none.
std::filesystem::path PasswdHome();
// Windows rules: an existing regular file ending in ".exe" (any case); else one we may run.
bool IsExecutablePath(const std::filesystem::path& Path);
// The configured engine, else the first scanned one that passes IsExecutablePath, else "(auto)".
std::string ResolveDisplayedEnginePath(const Settings& S, const LocalContentDatabase& Content);
// The scanned engine that path names: the configured one when the scan found it, else the
// first that passes IsExecutablePath; null when none.
const LocalEngine* ResolveDisplayedEngine(const Settings& S, const LocalContentDatabase& Content);
// Absolute and weakly canonical, else absolute, else unchanged; empty stays empty.
std::string FullDisplayPath(const std::filesystem::path& Path);
std::string JoinStrings(const std::vector<std::string>& Values, const char* Sep);

} // namespace springlobby
