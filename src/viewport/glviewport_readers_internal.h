#pragma once
// The viewport's readers of TechA unit definitions (Lua files such as "corraid.lua"), shared by
// the aircraft and ground set-ups and reached by their tests. No Lua is run: the file text is
// searched with the techa_lua_scan helpers, over the whole text (comments and nested tables
// included), so the first occurrence of a key wins wherever it stands. Files above 16 MiB and
// files that cannot be read count as missing. No state, no logging, nothing throws.

#include <string>

namespace tarvik_viewport {

// In the definition's own units: per game frame (30 to the second) for speeds, per frame
// squared for accelerations, 65536 angle units to a full turn per frame for the turn rate.
struct TechAMovementStats
{
    float MaxVelocity = 0.0f;  // "maxvelocity"
    float Acceleration = 0.0f; // "acceleration"
    float BrakeRate = 0.0f;    // "brakerate"
    float TurnRate = 0.0f;     // "turnrate"
};

// Each key as a whole word in any case, "=" with optional blanks, then -?[0-9]+(\.[0-9]+)?.
// A field whose key is found and whose number fits a float is overwritten, the others keep
// what the caller put there. True when any of the four was read.
bool LoadTechAMovementStats(const std::string& unitFile, TechAMovementStats& outStats);

// collisionvolumescales = "x y z": 0.5 x hypot(x, z), the circle through the corners of the
// footprint. False (outRadius untouched) without three readable numbers or with x or z not
// above 0.
bool LoadTechACollisionRadius(const std::string& unitFile, float& outRadius);

} // namespace tarvik_viewport
