// The TechA unit-definition readers of the viewport's set-ups.
#include "viewport/glviewport_readers_internal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "spring/s3oviewerwindow_index.h"
#include "spring/springmap_files.h"
#include "spring/techa_lua_scan.h"

namespace tarvik_viewport {

namespace {

// The whole file, or false; the same cap as the unit definition index.
bool ReadersLoadText(const std::string& Path, std::string& Out)
{
    std::vector<std::uint8_t> Bytes;
    if (!tarvik_spring::ReadMapFileBytes(Path, tarvik_spring::UnitFileMaxBytes, true, Bytes))
        return false;
    Out.assign(Bytes.begin(), Bytes.end());
    return true;
}

} // namespace

bool LoadTechAMovementStats(const std::string& unitFile, TechAMovementStats& outStats)
{
    std::string Text;
    if (!ReadersLoadText(unitFile, Text))
        return false;
    // The first "key = number" of the text; a number beyond the float range reads as no key.
    const auto readField = [&Text](std::string_view key, float& outValue) {
        tarvik_spring::techa_scan::NumberMatch Match;
        if (!tarvik_spring::techa_scan::FindNumberKey(Text, key, 0, Match))
            return false;
        float Value = 0.0f;
        const char* End = Match.Number.data() + Match.Number.size();
        const auto [Ptr, Error] = std::from_chars(Match.Number.data(), End, Value);
        if (Error != std::errc() || Ptr != End)
            return false;
        outValue = Value;
        return true;
    };
    bool bAny = false;
    // Every key is tried, also after one failed.
    bAny |= readField("maxvelocity", outStats.MaxVelocity);
    bAny |= readField("acceleration", outStats.Acceleration);
    bAny |= readField("brakerate", outStats.BrakeRate);
    bAny |= readField("turnrate", outStats.TurnRate);
    return bAny;
}

bool LoadTechACollisionRadius(const std::string& unitFile, float& outRadius)
{
    std::string Text;
    if (!ReadersLoadText(unitFile, Text))
        return false;
    std::string_view Scales;
    if (!tarvik_spring::techa_scan::FindCollisionVolumeScales(Text, Scales))
        return false;
    // As a text stream reads three floats, in the C locale whatever the process uses.
    std::istringstream In{std::string(Scales)};
    In.imbue(std::locale::classic());
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    if (!(In >> X >> Y >> Z))
        return false;
    if (!(X > 0.0f) || !(Z > 0.0f))
        return false;
    outRadius = 0.5f * std::hypot(X, Z);
    return true;
}

} // namespace tarvik_viewport
