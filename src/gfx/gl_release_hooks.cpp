#include "gfx/gl_release_hooks.h"

#include <algorithm>
#include <vector>

namespace GLReleaseHooks {

namespace {

std::vector<Hook>& Hooks()
{
    static std::vector<Hook> List;
    return List;
}

} // namespace

void Add(Hook Release)
{
    std::vector<Hook>& List = Hooks();
    if (Release && std::find(List.begin(), List.end(), Release) == List.end())
        List.push_back(Release);
}

void RunAll()
{
    for (Hook Release : Hooks())
        Release();
}

} // namespace GLReleaseHooks
