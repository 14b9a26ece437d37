#include "spring/runtime_platform.h"

#include <atomic>

namespace springlobby {
namespace {

// -1 no override, 0 false, 1 true; atomic so a scan thread may ask while a test sets it.
std::atomic<int> RuntimePlatformOverride{-1};

} // namespace

bool ForceWindowsRules()
{
    const int Forced = RuntimePlatformOverride.load(std::memory_order_relaxed);
    if (Forced >= 0)
        return Forced == 1;
    return false; // a Linux build
}

void SetForceWindowsRulesOverride(std::optional<bool> Answer)
{
    RuntimePlatformOverride.store(Answer ? (*Answer ? 1 : 0) : -1, std::memory_order_relaxed);
}

} // namespace springlobby
