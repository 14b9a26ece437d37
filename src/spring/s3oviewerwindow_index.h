#pragma once
// The unit definition index: TechA's Lua unit files under a cache root turned into plain
// records, without running Lua. Values are taken from the file text wherever their key first
// stands, by small scanners (no std::regex over outside files: it recurses per character).

#include <string>
#include <string_view>
#include <vector>

struct TechAUnitDef
{
    std::string InternalName;
    std::string DisplayName;
    std::string Description;
    std::string Faction; // "Arm", "Core", "TLL", "Talon", "GOK" or "Rumad"
    std::string ObjectName;
    std::string SourceLuaPath;
    std::string ResolvedModelPath; // empty when no model file was found
    std::string WeaponSummary;
    std::vector<std::string> WeaponDetails;
    double BuildCostMetal = 0.0;
    double BuildCostEnergy = 0.0;
    double BuildTime = 0.0;
    double MaxDamage = 0.0;
    double MaxVelocity = 0.0;
    double Acceleration = 0.0;
    double BrakeRate = 0.0;
    double TurnRate = 0.0;
    double SightDistance = 0.0;
    double RadarDistance = 0.0;
};

class TechAUnitIndex
{
public:
    // Re-reads every unit file below CachePath/"units"; true when a unit was indexed.
    bool Rebuild(const std::string& CachePath);
    bool ParseUnitFile(const std::string& Path, TechAUnitDef& OutUnit) const;
    // A file inside CacheRoot/"objects3d" only; empty when none is found.
    std::string ResolveModelPath(const std::string& ObjectName) const;
    const TechAUnitDef* UnitAt(int Index) const;
    void Clear();

    std::vector<TechAUnitDef> Units;
    std::string LastLog;
    std::string CacheRoot;
};

namespace tarvik_spring {

// Unit files larger than this are counted as found and not indexed.
inline constexpr unsigned long long UnitFileMaxBytes = 16ull * 1024 * 1024;

// "-" for 0, negative or not a number; the integer when within 0.001 of one; else two decimals.
std::string FormatStat(double Value);
// Without leading and trailing space, tab, line feed, vertical tab, form feed and return.
std::string TrimCopy(std::string_view Text);
// Folder / Relative, lexically normal, when Relative (a name taken from a unit file) stays
// inside Folder: no root, no leading "..", not Folder itself; else empty.
std::string PathInsideFolder(const std::string& Folder, const std::string& Relative);

} // namespace tarvik_spring
