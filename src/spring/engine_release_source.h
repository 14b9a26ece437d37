#pragma once
// Where the engine's releases live: the release-download base (the default engine mirror)
// and GitHub's query for one release by its tag. Tests point both at a loopback server.

#include <optional>
#include <string>

namespace springlobby {

struct EngineReleaseSource
{
    std::string DownloadBase; // a release's files lie at DownloadBase/tag/name
    std::string TagQueryBase; // followed by the encoded tag
};

EngineReleaseSource CurrentEngineReleaseSource();
// Tests replace both addresses; nullopt returns to the built-in ones.
void SetEngineReleaseSourceOverride(std::optional<EngineReleaseSource> Source);

} // namespace springlobby
