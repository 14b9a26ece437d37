#pragma once
// Finds local engines, maps and games below the content folders and the engine a system
// package installed. Reads only a few named members of each archive, each bounded; the only
// program it runs is a system engine asked for its version.

#include <filesystem>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

// Where an engine installed as a system package is looked for besides the engine folders:
// Root/usr/games/spring (Debian's package, its data in Root/usr/share/games/spring) and, with
// bSearchPath, a "spring" program in each folder of PATH. Such an engine's version is what it
// prints for "--version". Process-wide; tests point it at a tree of their own.
struct SystemEngineLocations
{
    std::filesystem::path Root = "/";
    bool bSearchPath = true;
};
void SetSystemEngineLocations(const SystemEngineLocations& Locations);
SystemEngineLocations GetSystemEngineLocations();

class LocalContentScanner
{
public:
    // Safe on any thread: it reads only its argument, the environment and the file system.
    LocalContentDatabase Scan(const Settings& S) const;
};

} // namespace springlobby
