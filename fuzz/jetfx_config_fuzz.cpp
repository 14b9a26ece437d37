// Outside bytes as a jet exhaust configuration through LoadJetExhaustConfigText. Nothing may
// throw or crash; a success holds at least one emitter with every value finite, radius and
// length above 0, a unit direction, brightness and shimmer within their ranges and ordered
// throttles in 0..1; a failure names its cause and leaves the caller's configuration alone.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spring/jetexhaust.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool FiniteAsFloat(double Value)
{
    return std::isfinite(float(Value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    JetExhaustConfig Config;
    Config.Emitters.resize(3);
    Config.IdleThrottle = 0.5f;
    Config.AfterburnerThrottle = 0.25f; // out of order on purpose: a failure must not touch it
    std::string Error;
    if (!LoadJetExhaustConfigText(Text, Config, &Error)) {
        Require(!Error.empty());
        Require(Config.Emitters.size() == 3 && Config.IdleThrottle == 0.5f && Config.AfterburnerThrottle == 0.25f);
        return 0;
    }
    Require(Error.empty());
    Require(!Config.Emitters.empty());
    for (const JetExhaustEmitterConfig& E : Config.Emitters) {
        Require(FiniteAsFloat(E.LocalNozzle.X) && FiniteAsFloat(E.LocalNozzle.Y) && FiniteAsFloat(E.LocalNozzle.Z));
        const Vec3D& D = E.LocalDirection;
        Require(std::fabs(std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z) - 1.0) < 1e-9);
        Require(std::isfinite(E.CoreRadius) && E.CoreRadius > 0.0f);
        Require(std::isfinite(E.BaseLength) && E.BaseLength > 0.0f);
        Require(E.Brightness >= 0.0f && E.Brightness <= 8.0f);
        Require(E.ShimmerStrength >= 0.0f && E.ShimmerStrength <= 2.0f);
    }
    Require(Config.IdleThrottle >= 0.0f && Config.IdleThrottle <= Config.AfterburnerThrottle &&
            Config.AfterburnerThrottle <= 1.0f);
    return 0;
}
