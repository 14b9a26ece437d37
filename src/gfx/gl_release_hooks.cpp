#include "gfx/gl_release_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace GLReleaseHooks {

namespace {

std::mutex& HooksMutex()
{
    static std::mutex Mutex;
    return Mutex;
}

std::vector<Hook>& Hooks()
{
    static std::vector<Hook> List;
    return List;
}

} // namespace

void Add(Hook Release)
{
    const std::lock_guard<std::mutex> Lock(HooksMutex());
    std::vector<Hook>& List = Hooks();
    if (Release && std::find(List.begin(), List.end(), Release) == List.end())
        List.push_back(Release);
}

void RunAll()
{
    // Run outside the lock: a release may add a hook of its own.
    std::vector<Hook> List;
    {
        const std::lock_guard<std::mutex> Lock(HooksMutex());
        List = Hooks();
    }
    for (Hook Release : List)
        Release();
}

} // namespace GLReleaseHooks
