#pragma once
// Finds local engines, maps and games below the content folders. Reads only a few named
// members of each archive, each bounded, and never runs an engine.

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

class LocalContentScanner
{
public:
    // Safe on any thread: it reads only its argument, the environment and the file system.
    LocalContentDatabase Scan(const Settings& S) const;
};

} // namespace springlobby
