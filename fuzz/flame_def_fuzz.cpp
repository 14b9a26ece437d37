// Outside bytes as a flamethrower definition file, read by the stream half LoadDefinition
// wraps. Nothing may throw or crash, and afterwards every number of the definition is finite
// and both tick counts lie in 1 .. 1,000,000, whatever the file said.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "spring/flamethrower.h"

namespace {

void FlameFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::istringstream In(std::string(reinterpret_cast<const char*>(Data), Size));
    FlamethrowerWeaponDef Def;
    ReadFlamethrowerDefinition(In, Def);
    for (float V : {Def.Range, Def.StartRadius, Def.EndRadius, Def.DamagePerTick, Def.EdgeDamageScale,
                    Def.BurnDamagePerTick, Def.ParticleRate, Def.LightIntensity, Def.LightRadius})
        FlameFuzzRequire(std::isfinite(V));
    for (unsigned Ticks : {Def.BurnExposureTicks, Def.BurnDurationTicks})
        FlameFuzzRequire(Ticks >= 1u && Ticks <= 1000000u);
    return 0;
}
