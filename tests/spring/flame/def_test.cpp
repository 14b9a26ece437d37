// The flamethrower definition file: the built-in defaults, the line grammar (comments, case,
// flags, extra words, later lines winning), the two status texts, and values that are not
// finite or out of range, which must never reach a conversion or a target's health.
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "spring/flamethrower.h"
#include "temp_dir.h"

namespace {

class def : public testing::Test
{
protected:
    // Loads Text from a real file over a weapon with the built-in defaults.
    FlamethrowerWeaponDef Loaded(const std::string& Text)
    {
        // Every call writes the same path again, so a test can load many texts in a row.
        const std::string Path = Dir / "unit.flame";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load. Binary mode keeps the carriage return of the CRLF case as written.
        std::ofstream(Path, std::ios::binary) << Text;
        // A new weapon per call, so nothing from one text carries over into the next.
        FlamethrowerWeapon Weapon;
        std::string Status;
        EXPECT_TRUE(Weapon.LoadDefinition(Path, &Status));
        EXPECT_EQ(Status, "loaded " + Path);
        // Returned by value, because the weapon lives only in this function.
        return Weapon.Definition();
    }

    tarvik_test::TempDir Dir{"tarvik-flame-def"};
};

TEST_F(def, BuiltInDefaults)
{
    // The definition is copied out before the temporary weapon is gone. The other tests lean on
    // these values: a range still at 230 there means that a line was ignored.
    const FlamethrowerWeaponDef D = FlamethrowerWeapon().Definition();
    EXPECT_EQ(D.Range, 230.0f);
    EXPECT_EQ(D.StartRadius, 5.0f);
    EXPECT_EQ(D.EndRadius, 24.0f);
    EXPECT_EQ(D.DamagePerTick, 8.0f);
    EXPECT_EQ(D.EdgeDamageScale, 0.45f);
    EXPECT_EQ(D.BurnExposureTicks, 3u);
    EXPECT_EQ(D.BurnDurationTicks, 90u);
    EXPECT_EQ(D.BurnDamagePerTick, 1.2f);
    EXPECT_FALSE(D.FriendlyFire);
    EXPECT_TRUE(D.TerrainCollision);
    EXPECT_EQ(D.ParticleRate, 72.0f);
    EXPECT_EQ(D.LightIntensity, 2.2f);
    EXPECT_EQ(D.LightRadius, 85.0f);
}

TEST_F(def, LineGrammar)
{
    using Check = std::function<bool(const FlamethrowerWeaponDef&)>;
    struct Case
    {
        const char* Text;
        // Takes the whole definition, so a row can check several fields that were set by one text.
        Check Holds;
    };
    // Keys are case-sensitive, and a key without a value is ignored. A word that is no number
    // gives 0, while 12abc gives its leading 12. Tick counts drop their fraction, so 5.9 becomes
    // 5, and 0.5 is raised to 1. Flags are on for true, yes and 1; TRUE and on switch them off,
    // which the row with 1 first makes visible because the default is already off.
    const Case Cases[] = {
        {"range 300 # longer\n", [](auto& D) { return D.Range == 300.0f; }},
        {"  range\t300\r\n", [](auto& D) { return D.Range == 300.0f; }},
        {"# range 300\n", [](auto& D) { return D.Range == 230.0f; }},
        {"range#300\n", [](auto& D) { return D.Range == 230.0f; }},
        {"range\n", [](auto& D) { return D.Range == 230.0f; }},
        {"Range 300\n", [](auto& D) { return D.Range == 230.0f; }},
        {"range 300 400\n", [](auto& D) { return D.Range == 300.0f; }},
        {"range 300\nrange 120\n", [](auto& D) { return D.Range == 120.0f; }},
        {"range many\n", [](auto& D) { return D.Range == 0.0f; }},
        {"range 12abc\n", [](auto& D) { return D.Range == 12.0f; }},
        {"range +5.5\n", [](auto& D) { return D.Range == 5.5f; }},
        {"start_radius 7\nend_radius 30\n", [](auto& D) { return D.StartRadius == 7.0f && D.EndRadius == 30.0f; }},
        {"damage_per_tick 2.5\nedge_damage_scale 0.2\nburn_damage_per_tick 3\n",
         [](auto& D) { return D.DamagePerTick == 2.5f && D.EdgeDamageScale == 0.2f && D.BurnDamagePerTick == 3.0f; }},
        {"particle_rate 10\nlight_intensity 1\nlight_radius 5\n",
         [](auto& D) { return D.ParticleRate == 10.0f && D.LightIntensity == 1.0f && D.LightRadius == 5.0f; }},
        {"burn_exposure_ticks 5.9\nburn_duration_ticks 20\n",
         [](auto& D) { return D.BurnExposureTicks == 5u && D.BurnDurationTicks == 20u; }},
        {"burn_duration_ticks 0.5\n", [](auto& D) { return D.BurnDurationTicks == 1u; }},
        {"friendly_fire TRUE\n", [](auto& D) { return !D.FriendlyFire; }},
        {"friendly_fire true\n", [](auto& D) { return D.FriendlyFire; }},
        {"friendly_fire yes\n", [](auto& D) { return D.FriendlyFire; }},
        {"friendly_fire 1\n", [](auto& D) { return D.FriendlyFire; }},
        {"friendly_fire 1\nfriendly_fire on\n", [](auto& D) { return !D.FriendlyFire; }},
        {"terrain_collision no\n", [](auto& D) { return !D.TerrainCollision; }},
        {"terrain_collision 0\nterrain_collision yes\n", [](auto& D) { return D.TerrainCollision; }},
    };
    for (const Case& C : Cases)
        EXPECT_TRUE(C.Holds(Loaded(C.Text))) << C.Text;
}

// Values that are not finite keep the field; tick counts stay in 1 .. 1,000,000.
TEST_F(def, ValuesOutOfRangeAreHeld)
{
    struct Case
    {
        const char* Value;
        unsigned Exposure, Duration; // expected from the defaults 3 and 90
    };
    // 1e30 still fits a float and is cut to the upper limit, but 1e50 does not and is treated like
    // infinity, so the defaults stay. -5 and 0.5 both end at the lower limit of 1.
    const Case Cases[] = {
        {"1e30", 1000000u, 1000000u}, {"inf", 3u, 90u}, {"-inf", 3u, 90u}, {"nan", 3u, 90u},
        {"1e50", 3u, 90u},            {"-5", 1u, 1u},    {"0.5", 1u, 1u},   {"1000001", 1000000u, 1000000u},
    };
    for (const Case& C : Cases) {
        const std::string V = C.Value;
        const FlamethrowerWeaponDef D = Loaded("burn_exposure_ticks " + V + "\nburn_duration_ticks " + V + "\n");
        EXPECT_EQ(D.BurnExposureTicks, C.Exposure) << V;
        EXPECT_EQ(D.BurnDurationTicks, C.Duration) << V;
    }
    // The plain float fields have to reject the same values, since a single NaN damage would turn
    // any health it is subtracted from into NaN.
    for (const char* V : {"nan", "inf", "-inf", "1e50"}) {
        const FlamethrowerWeaponDef D =
            Loaded(std::string("damage_per_tick ") + V + "\nrange " + V + "\nburn_damage_per_tick " + V + "\n");
        EXPECT_EQ(D.DamagePerTick, 8.0f) << V;
        EXPECT_EQ(D.Range, 230.0f) << V;
        EXPECT_EQ(D.BurnDamagePerTick, 1.2f) << V;
    }
    // A finite value after a rejected one still counts.
    EXPECT_EQ(Loaded("damage_per_tick nan\ndamage_per_tick 5\n").DamagePerTick, 5.0f);
}

TEST_F(def, MissingFileKeepsTheDefinition)
{
    FlamethrowerWeapon Weapon;
    // Differs from the default of 230, so a failed load that reset the definition would be
    // noticed.
    Weapon.Definition().Range = 99.0f;
    const std::string Path = Dir / "absent.flame";
    std::string Status;
    EXPECT_FALSE(Weapon.LoadDefinition(Path, &Status));
    EXPECT_EQ(Status, "using built-in defaults; could not open " + Path);
    EXPECT_EQ(Weapon.Definition().Range, 99.0f);
    EXPECT_EQ(Weapon.Definition().DamagePerTick, 8.0f);
    // No status wanted.
    EXPECT_FALSE(Weapon.LoadDefinition(Path, nullptr));

    // Keys a file leaves out keep what the weapon held.
    const std::string Partial = Dir / "partial.flame";
    // Sets a single key, and the stream is closed again before the load.
    std::ofstream(Partial) << "end_radius 40\n";
    EXPECT_TRUE(Weapon.LoadDefinition(Partial, nullptr));
    // Still the 99 set at the start: loading writes over the held definition key by key and does
    // not begin from the defaults.
    EXPECT_EQ(Weapon.Definition().Range, 99.0f);
    EXPECT_EQ(Weapon.Definition().EndRadius, 40.0f);
}

} // namespace
