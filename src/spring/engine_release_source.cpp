#include "spring/engine_release_source.h"

#include <mutex>

#include "spring/springlobby_settings.h"

namespace springlobby {
namespace {

std::mutex EngineReleaseSourceMutex;
std::optional<EngineReleaseSource> EngineReleaseSourceOverride;

} // namespace

EngineReleaseSource CurrentEngineReleaseSource()
{
    std::lock_guard<std::mutex> Lock(EngineReleaseSourceMutex);
    if (EngineReleaseSourceOverride)
        return *EngineReleaseSourceOverride;
    return {kDefaultEngineMirrorUrl, "https://api.github.com/repos/spring/spring/releases/tags/"};
}

void SetEngineReleaseSourceOverride(std::optional<EngineReleaseSource> Source)
{
    std::lock_guard<std::mutex> Lock(EngineReleaseSourceMutex);
    EngineReleaseSourceOverride = std::move(Source);
}

} // namespace springlobby
