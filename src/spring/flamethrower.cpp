/*
 * Turns "key value" text into a weapon definition and runs the flame stream tick by tick. Each
 * definition line is split into two words that FlameApplyKey routes to a field. UpdateFixed clears
 * the previous tick's results, casts and cuts the stream, lays its segments along it and hurts
 * candidates by their distance from its axis. ExposedLastTick and the burn fields on the vehicles
 * carry the result to UpdateBurnStatuses, which should follow UpdateFixed in the same tick so that
 * the list of exposed vehicles is current.
 */
#include "spring/flamethrower.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

#include "spring/springmap_renderer.h"
#include "spring/vehicleunit.h"

namespace {

constexpr int kFlameTerrainProbes = 16;
// A probe this close above the ground already counts as inside it.
constexpr double kFlameGroundClearance = 1.5;
// A stream of exactly this length is still inactive and harms nobody.
constexpr double kFlameMinActiveLength = 2.0;
// Exactly representable as a float and well inside unsigned int, so the clamped value converts
// unchanged.
constexpr float kFlameMaxTicks = 1000000.0f;

// Plain vector steps for the stream.
Vec3D FlameAdd(const Vec3D& A, const Vec3D& B, double K = 1.0)
{
    return {A.X + B.X * K, A.Y + B.Y * K, A.Z + B.Z * K};
}
Vec3D FlameSub(const Vec3D& A, const Vec3D& B)
{
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
double FlameDot(const Vec3D& A, const Vec3D& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
double FlameLength(const Vec3D& A)
{
    return std::sqrt(FlameDot(A, A));
}

// The word as a float; 0 when it does not begin with a number. Out-of-range values count as
// not finite.
float FlameNumber(std::string_view Word)
{
    // std::from_chars accepts a minus sign but no plus, so "+5" would otherwise read as 0.
    if (!Word.empty() && Word.front() == '+')
        Word.remove_prefix(1);
    float Value = 0.0f;
    // Parsing stops at the first character that does not fit, so "12abc" gives 12.
    const auto [End, Error] = std::from_chars(Word.data(), Word.data() + Word.size(), Value);
    (void)End;
    if (Error == std::errc::result_out_of_range)
        return INFINITY;
    return Error == std::errc() ? Value : 0.0f;
}

void FlameSetFloat(float& Field, std::string_view Word)
{
    const float Value = FlameNumber(Word);
    // from_chars also accepts "inf" and "nan"; this test keeps them out along with the INFINITY
    // that stands for a value such as 1e99.
    if (std::isfinite(Value))
        Field = Value;
}

// max(value, 1) cut to a whole number; clamped in floating point first so the conversion is
// always defined.
void FlameSetTicks(unsigned int& Field, std::string_view Word)
{
    const float Value = FlameNumber(Word);
    // "2.9" gives 2, while "-4" and a word that is not a number both give 1.
    if (std::isfinite(Value))
        Field = unsigned(std::clamp(Value, 1.0f, kFlameMaxTicks));
}

bool FlameFlag(std::string_view Word)
{
    // Any other word, "True" and "on" included, switches the flag off rather than leaving it as it
    // was.
    return Word == "1" || Word == "true" || Word == "yes";
}

void FlameApplyKey(FlamethrowerWeaponDef& Def, std::string_view Key, std::string_view Value)
{
    struct FloatKey
    {
        const char* Name;
        float FlamethrowerWeaponDef::*Field;
    };
    // Pointers to members let one loop serve every float field; a new float key needs only a row
    // here.
    static constexpr FloatKey kFloatKeys[] = {
        {"range", &FlamethrowerWeaponDef::Range},
        {"start_radius", &FlamethrowerWeaponDef::StartRadius},
        {"end_radius", &FlamethrowerWeaponDef::EndRadius},
        {"damage_per_tick", &FlamethrowerWeaponDef::DamagePerTick},
        {"edge_damage_scale", &FlamethrowerWeaponDef::EdgeDamageScale},
        {"burn_damage_per_tick", &FlamethrowerWeaponDef::BurnDamagePerTick},
        {"particle_rate", &FlamethrowerWeaponDef::ParticleRate},
        {"light_intensity", &FlamethrowerWeaponDef::LightIntensity},
        {"light_radius", &FlamethrowerWeaponDef::LightRadius},
    };
    for (const FloatKey& K : kFloatKeys)
        if (Key == K.Name) {
            FlameSetFloat(Def.*K.Field, Value);
            return;
        }
    if (Key == "burn_exposure_ticks")
        FlameSetTicks(Def.BurnExposureTicks, Value);
    else if (Key == "burn_duration_ticks")
        FlameSetTicks(Def.BurnDurationTicks, Value);
    else if (Key == "friendly_fire")
        Def.FriendlyFire = FlameFlag(Value);
    else if (Key == "terrain_collision")
        Def.TerrainCollision = FlameFlag(Value);
}

// Carriage return counts as blank so that a line ending in CR LF yields "true" and not "true\r",
// which FlameFlag would take as false.
bool FlameIsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
}

// The next word of Line from Pos on; empty at the end.
std::string_view FlameNextWord(std::string_view Line, size_t& Pos)
{
    while (Pos < Line.size() && FlameIsBlank(Line[Pos]))
        ++Pos;
    const size_t Start = Pos;
    while (Pos < Line.size() && !FlameIsBlank(Line[Pos]))
        ++Pos;
    // The word is a view into Line, and Pos now stands just behind it, ready for the next call. At
    // the end Start equals Line.size(), which substr accepts and answers with an empty view.
    return Line.substr(Start, Pos - Start);
}

// Both stream hits and burning pass through here, so health never stays below 0 and a destroyed
// vehicle stops burning.
void FlameDamage(VehicleUnit& Unit, float Amount)
{
    Unit.Health -= Amount;
    if (Unit.Health <= 0.0f) {
        Unit.Health = 0.0f;
        Unit.bDestroyed = true;
        Unit.BurnTicks = 0;
    }
}

} // namespace

void ReadFlamethrowerDefinition(std::istream& In, FlamethrowerWeaponDef& Def)
{
    std::string Line;
    while (std::getline(In, Line)) {
        // Key and Value below point into Line as well, so they must be used before the next
        // getline overwrites it.
        std::string_view Text(Line);
        if (const size_t Hash = Text.find('#'); Hash != std::string_view::npos)
            Text = Text.substr(0, Hash);
        size_t Pos = 0;
        const std::string_view Key = FlameNextWord(Text, Pos);
        const std::string_view Value = FlameNextWord(Text, Pos);
        if (!Key.empty() && !Value.empty())
            FlameApplyKey(Def, Key, Value);
    }
}

bool FlamethrowerWeapon::LoadDefinition(const std::string& Filename, std::string* Status)
{
    std::ifstream In(Filename);
    if (!In) {
        if (Status)
            *Status = "using built-in defaults; could not open " + Filename;
        return false;
    }
    ReadFlamethrowerDefinition(In, Def);
    if (Status)
        *Status = "loaded " + Filename;
    return true;
}

void FlamethrowerWeapon::UpdateFixed(const Vec3D& Muzzle, const Vec3D& AimPoint, VehicleUnit& Owner,
                                     const SpringMapRenderer& Terrain, const std::vector<VehicleUnit*>& Candidates)
{
    // Reset ahead of the trigger test: releasing the trigger thus empties ExposedLastTick, and the
    // next UpdateBurnStatuses can forget exposure. The segments are not reset and keep their last
    // layout while Active is false.
    Debug = FlamethrowerDebugCounters{};
    ExposedLastTick.clear();
    FlameMuzzle = Muzzle;
    FlameEndpoint = Muzzle;
    Active = false;
    if (!Trigger || Owner.bDestroyed)
        return;

    const Vec3D Desired = FlameSub(AimPoint, Muzzle);
    const double DesiredLength = FlameLength(Desired);
    // Also stops a NaN aim point.
    if (!(DesiredLength >= 0.0001))
        return;
    const Vec3D Direction{Desired.X / DesiredLength, Desired.Y / DesiredLength, Desired.Z / DesiredLength};
    double Length = std::min(DesiredLength, double(Def.Range));

    if (Def.TerrainCollision)
        for (int i = 1; i <= kFlameTerrainProbes; ++i) {
            // Probes run outwards from the first step, not the muzzle itself, and the first one in
            // the ground wins. With a length of 160 they lie 10 apart, so a hit on the third cuts
            // the stream to 30.
            const double T = double(i) / kFlameTerrainProbes * Length;
            const Vec3D Probe = FlameAdd(Muzzle, Direction, T);
            if (Probe.Y <= double(Terrain.GetTerrainHeight(float(Probe.X), float(Probe.Z))) + kFlameGroundClearance) {
                Length = T;
                break;
            }
        }

    FlameEndpoint = FlameAdd(Muzzle, Direction, Length);
    Active = Length > kFlameMinActiveLength;

    // Radii are spread over the cut length, so a shortened stream still opens to EndRadius. With
    // the defaults its middle has radius 5 + 0.5 * 19 = 14.5 at any length.
    const double RadiusSpan = double(Def.EndRadius) - double(Def.StartRadius);
    for (std::size_t i = 0; i < MaxSegments; ++i) {
        const double From = double(i) / MaxSegments, To = double(i + 1) / MaxSegments;
        FlameSegment& S = StreamSegments[i];
        S.Start = FlameAdd(Muzzle, Direction, Length * From);
        S.End = FlameAdd(Muzzle, Direction, Length * To);
        S.StartRadius = float(Def.StartRadius + From * RadiusSpan);
        S.EndRadius = float(Def.StartRadius + To * RadiusSpan);
    }

    // Besides skipping harmless stubs, this keeps the division by Length below away from zero.
    if (!(Length > kFlameMinActiveLength))
        return;
    ++Debug.DamageVolumeQueries;
    for (VehicleUnit* Candidate : Candidates) {
        if (!Candidate || Candidate == &Owner || Candidate->bDestroyed)
            continue;
        if (!Def.FriendlyFire && Candidate->Team == Owner.Team)
            continue;
        ++Debug.UnitsTested;
        // Clamping measures a vehicle behind the muzzle from the muzzle, and one beyond the end
        // from the endpoint.
        const double Projection = std::clamp(FlameDot(FlameSub(Candidate->Position, Muzzle), Direction), 0.0, Length);
        const double Distance = FlameLength(FlameSub(Candidate->Position, FlameAdd(Muzzle, Direction, Projection)));
        // The vehicle's own radius widens the cone. With the defaults, a vehicle of radius 10
        // halfway along is hit up to 5 + 9.5 + 10 = 24.5 from the axis.
        const double HitRadius = double(Def.StartRadius) + Projection / Length * RadiusSpan + double(Candidate->Radius);
        if (!(Distance <= HitRadius))
            continue;
        ++Candidate->BurnExposureTicks;
        ExposedLastTick.push_back(Candidate);
        // In that example a distance of 12.25 gives coverage 0.5 and 4 damage; at 24.5 coverage is
        // 0, and the edge scale lifts the damage to 3.6.
        const double Coverage = 1.0 - Distance / std::max(HitRadius, 1.0);
        const double Share = std::min(std::max(double(Def.EdgeDamageScale), Coverage), 1.0);
        // This tick is already counted, so a threshold of 3 ignites on the third exposed tick.
        if (Candidate->BurnExposureTicks >= Def.BurnExposureTicks) {
            // Taking the larger value renews a burn without stacking it, and a weaker weapon
            // cannot shorten or soften one already running.
            Candidate->BurnTicks = std::max(Candidate->BurnTicks, Def.BurnDurationTicks);
            Candidate->BurnDamagePerTick = std::max(Candidate->BurnDamagePerTick, Def.BurnDamagePerTick);
        }
        // Applied after the burn is set, because a fatal hit clears BurnTicks and a later
        // assignment would light the wreck again.
        FlameDamage(*Candidate, float(Share * double(Def.DamagePerTick)));
        ++Debug.UnitsHit;
    }
}

void FlamethrowerWeapon::UpdateBurnStatuses(const std::vector<VehicleUnit*>& Units)
{
    for (VehicleUnit* Unit : Units) {
        if (!Unit || Unit->bDestroyed)
            continue;
        // Exposure is kept while the vehicle burns, so touching the stream again renews the burn
        // at once. It is forgotten on the first call that finds the vehicle neither burning nor
        // exposed.
        if (Unit->BurnTicks > 0) {
            // Counted down before the damage: a fatal FlameDamage sets the unsigned BurnTicks to
            // 0, and a decrement after that would wrap. A default burn deals 90 * 1.2 = 108 in
            // all.
            --Unit->BurnTicks;
            FlameDamage(*Unit, Unit->BurnDamagePerTick);
        } else if (std::find(ExposedLastTick.begin(), ExposedLastTick.end(), Unit) == ExposedLastTick.end()) {
            Unit->BurnExposureTicks = 0;
            Unit->BurnDamagePerTick = 0.0f;
        }
    }
}
