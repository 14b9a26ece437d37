#pragma once
// The flame stream of a flamethrower vehicle. Each fixed tick with the trigger held the stream
// runs from the muzzle towards the aim point, is cut where it meets the terrain, is laid out
// as eight cone segments for drawing, damages every enemy vehicle inside the cone and sets
// burning on vehicles that stay exposed. Main thread, at the fixed simulation tick.
//
// Definition file: one "key value" pair a line, "#" starts a comment, further words ignored.
// Keys are case-sensitive (the FlamethrowerWeaponDef field comments give them); numbers are
// read as the C locale reads them, a word that is not a number as 0. A value that is not
// finite leaves its field as it was. Tick counts are max(value, 1), at most 1,000,000, cut to a
// whole number. The flags are true for exactly "1", "true" or "yes".

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "math/math3d.h"

class SpringMapRenderer;
class VehicleUnit;

struct FlamethrowerWeaponDef
{
    float Range = 230.0f;                 // "range"
    float StartRadius = 5.0f;             // "start_radius", cone radius at the muzzle
    float EndRadius = 24.0f;              // "end_radius", at the stream's end
    float DamagePerTick = 8.0f;           // "damage_per_tick", at full coverage
    float EdgeDamageScale = 0.45f;        // "edge_damage_scale", the share at the cone's edge
    unsigned int BurnExposureTicks = 3;   // "burn_exposure_ticks", exposed ticks before burning
    unsigned int BurnDurationTicks = 90;  // "burn_duration_ticks"
    float BurnDamagePerTick = 1.2f;       // "burn_damage_per_tick"
    bool FriendlyFire = false;            // "friendly_fire": the owner's team is hit too
    bool TerrainCollision = true;         // "terrain_collision": the terrain cuts the stream
    float ParticleRate = 72.0f;           // "particle_rate", for the renderer
    float LightIntensity = 2.2f;          // "light_intensity", for the renderer
    float LightRadius = 85.0f;            // "light_radius", for the renderer
};

struct FlameSegment
{
    Vec3D Start;
    Vec3D End;
    float StartRadius = 0.0f;
    float EndRadius = 0.0f;
};

// Counted anew by every UpdateFixed.
struct FlamethrowerDebugCounters
{
    std::uint32_t DamageVolumeQueries = 0;
    std::uint32_t UnitsTested = 0;
    std::uint32_t UnitsHit = 0;
};

// Reads definition lines from In over Def (keys not given keep their values).
void ReadFlamethrowerDefinition(std::istream& In, FlamethrowerWeaponDef& Def);

class FlamethrowerWeapon
{
public:
    static constexpr std::size_t MaxSegments = 8;

    // ---- Definition --------------------------------------------------------------------
    // True and "loaded <file>" when the file opens; otherwise false, "using built-in
    // defaults; could not open <file>" and the definition unchanged. Status may be null.
    bool LoadDefinition(const std::string& Filename, std::string* Status);
    const FlamethrowerWeaponDef& Definition() const { return Def; }
    FlamethrowerWeaponDef& Definition() { return Def; }

    // ---- Fixed tick ----------------------------------------------------------------------
    void SetTrigger(bool bOn) { Trigger = bOn; }
    // Casts, cuts, lays out and applies the stream; Candidates may hold null entries and
    // the owner, both skipped.
    void UpdateFixed(const Vec3D& Muzzle, const Vec3D& AimPoint, VehicleUnit& Owner, const SpringMapRenderer& Terrain,
                     const std::vector<VehicleUnit*>& Candidates);
    // Burning vehicles lose health; those neither burning nor in the stream of the last
    // UpdateFixed forget their exposure, so exposure adds up over consecutive ticks when the
    // owner calls both every tick.
    void UpdateBurnStatuses(const std::vector<VehicleUnit*>& Units);

    // ---- The stream for drawing ----------------------------------------------------------
    bool IsActive() const { return Active; }
    const Vec3D& Muzzle() const { return FlameMuzzle; }
    const Vec3D& Endpoint() const { return FlameEndpoint; }
    const std::array<FlameSegment, MaxSegments>& Segments() const { return StreamSegments; }
    // Every segment is laid out once a tick has cast the stream.
    std::size_t SegmentCount() const { return MaxSegments; }
    const FlamethrowerDebugCounters& Counters() const { return Debug; }

private:
    FlamethrowerWeaponDef Def;
    std::array<FlameSegment, MaxSegments> StreamSegments{};
    Vec3D FlameMuzzle;
    Vec3D FlameEndpoint;
    FlamethrowerDebugCounters Debug;
    bool Trigger = false;
    bool Active = false;
    // Hit by the last UpdateFixed; compared by address only.
    std::vector<const VehicleUnit*> ExposedLastTick;
};
