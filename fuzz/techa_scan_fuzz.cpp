// Outside bytes as a TechA unit definition through all the searches: no crash, and every
// value found lies inside the input and holds what its pattern allows.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "spring/techa_lua_scan.h"

namespace {

void TechAScanRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

void TechAScanInside(std::string_view Text, std::string_view Part)
{
    TechAScanRequire(Part.data() >= Text.data() && Part.data() + Part.size() <= Text.data() + Text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace tarvik_spring::techa_scan;
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    (void)FindCanFly(Text);
    std::string_view Value;
    for (auto Find : {&FindObjectName, &FindDisplayName, &FindCollisionVolumeScales})
        if (Find(Text, Value)) {
            TechAScanInside(Text, Value);
            TechAScanRequire(!Value.empty() && Value.find('"') == std::string_view::npos);
        }
    // The keys of the unit index and of the viewport's movement reader.
    for (const char* Key : {"maxvelocity", "acceleration", "brakerate", "turnrate"}) {
        NumberMatch Number;
        if (FindNumberKey(Text, Key, 0, Number)) {
            TechAScanInside(Text, Number.Number);
            TechAScanRequire(Number.Begin < Number.End && Number.End <= Size && !Number.Number.empty());
        }
    }
    return 0;
}
