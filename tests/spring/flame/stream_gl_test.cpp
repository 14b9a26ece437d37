// The flame stream on the shared test maps: casting and the muzzle case, terrain cuts (the
// ridge wall, its gap, a stream cut short at the first probe), the eight segments, cone damage
// from the edge floor to the axis, burning in the owner's call order, friendly fire, skipped
// candidates and the counters.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/flamethrower.h"
#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

class stream : public VehicleMapTest
{
protected:
    void SetUp() override
    {
        VehicleMapTest::SetUp();
        Load(spring_test::WriteFlatPlainMap(Dir.Path()));
        Owner.Team = 0;
        Weapon.SetTrigger(true);
    }

    // An enemy (team 1) at P with the given radius.
    static VehicleUnit Enemy(const Vec3D& P, float Radius = 18.0f)
    {
        VehicleUnit U;
        U.Position = P;
        U.Radius = Radius;
        U.Team = 1;
        return U;
    }

    void Fire(const Vec3D& Muzzle, const Vec3D& Aim, const std::vector<VehicleUnit*>& Candidates)
    {
        Weapon.UpdateFixed(Muzzle, Aim, Owner, Terrain, Candidates);
    }

    FlamethrowerWeapon Weapon;
    VehicleUnit Owner;
};

bool SamePoint(const Vec3D& A, const Vec3D& B, double Tolerance = 1e-9)
{
    return std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance;
}

TEST_F(stream, NoStreamWithoutTriggerOwnerOrDirection)
{
    const Vec3D Muzzle{0, 20, 0};
    VehicleUnit Target = Enemy({0, 20, 50});
    std::vector<VehicleUnit*> Candidates{&Target};

    struct Case
    {
        const char* Name;
        bool bTrigger, bOwnerDestroyed;
        Vec3D Aim;
    };
    const Case Cases[] = {
        {"aim on the muzzle", true, false, Vec3D{0.00005, 20, 0}},
        {"aim NaN", true, false, Vec3D{NAN, 20, 0}},
        {"trigger released", false, false, Vec3D{0, 20, 100}},
        {"owner destroyed", true, true, Vec3D{0, 20, 100}},
    };
    for (const Case& C : Cases) {
        // A live stream first, so the case has something to stop.
        Weapon.SetTrigger(true);
        Owner.bDestroyed = false;
        Fire(Muzzle, {0, 20, 100}, Candidates);
        ASSERT_TRUE(Weapon.IsActive());

        Weapon.SetTrigger(C.bTrigger);
        Owner.bDestroyed = C.bOwnerDestroyed;
        const float Health = Target.Health;
        Fire(Muzzle, C.Aim, Candidates);
        EXPECT_FALSE(Weapon.IsActive()) << C.Name;
        EXPECT_TRUE(SamePoint(Weapon.Endpoint(), Muzzle)) << C.Name;
        EXPECT_TRUE(SamePoint(Weapon.Muzzle(), Muzzle)) << C.Name;
        EXPECT_EQ(Target.Health, Health) << C.Name;
        EXPECT_EQ(Weapon.Counters().DamageVolumeQueries, 0u) << C.Name;
        EXPECT_EQ(Weapon.Counters().UnitsTested, 0u) << C.Name;
    }
}

TEST_F(stream, RangeAndSegments)
{
    const Vec3D Muzzle{-200, 20, 0};
    Fire(Muzzle, {200, 20, 0}, {});
    ASSERT_TRUE(Weapon.IsActive());
    EXPECT_TRUE(SamePoint(Weapon.Endpoint(), {30, 20, 0}, 1e-9)); // cut to the range of 230
    ASSERT_EQ(Weapon.SegmentCount(), FlamethrowerWeapon::MaxSegments);
    for (std::size_t i = 0; i < FlamethrowerWeapon::MaxSegments; ++i) {
        const FlameSegment& S = Weapon.Segments()[i];
        EXPECT_NEAR(S.Start.X, -200.0 + 230.0 * double(i) / 8.0, 1e-9) << i;
        EXPECT_NEAR(S.End.X, -200.0 + 230.0 * double(i + 1) / 8.0, 1e-9) << i;
        EXPECT_NEAR(S.StartRadius, 5.0 + 19.0 * double(i) / 8.0, 1e-5) << i;
        EXPECT_NEAR(S.EndRadius, 5.0 + 19.0 * double(i + 1) / 8.0, 1e-5) << i;
    }
    EXPECT_EQ(Weapon.Counters().DamageVolumeQueries, 1u);
}

TEST_F(stream, CutShortAtTheFirstProbeIsInactive)
{
    // 1 above flat ground: the first probe, 30/16 along, is within 1.5 of the terrain.
    const Vec3D Muzzle{0, 1, 0};
    VehicleUnit Target = Enemy({1, 1, 0});
    Fire(Muzzle, {30, 1, 0}, {&Target});
    EXPECT_FALSE(Weapon.IsActive());
    EXPECT_TRUE(SamePoint(Weapon.Endpoint(), {30.0 / 16.0, 1, 0}, 1e-9));
    EXPECT_EQ(Target.Health, 100.0f);
    EXPECT_EQ(Target.BurnExposureTicks, 0u);
    EXPECT_EQ(Weapon.Counters().DamageVolumeQueries, 0u);
    // The segments are laid out all the same.
    EXPECT_TRUE(SamePoint(Weapon.Segments()[0].Start, Muzzle));
    EXPECT_TRUE(SamePoint(Weapon.Segments()[7].End, Weapon.Endpoint(), 1e-9));
    EXPECT_NEAR(Weapon.Segments()[3].End.X, 30.0 / 16.0 / 2.0, 1e-9);
}

TEST_F(stream, TheRidgeWallCutsTheStreamAndTheGapLetsItThrough)
{
    SpringMapRenderer Ridge;
    ASSERT_TRUE(Ridge.LoadMap(spring_test::WriteRidgeWallMap(Dir.Path()))) << Ridge.GetLastError();
    struct Case
    {
        const char* Name;
        double X;
        bool bCollision;
        double MinZ, MaxZ; // where the stream ends
    };
    const Case Cases[] = {
        {"wall", 120.0, true, -30.0, -10.0},
        {"gap", 0.0, true, 99.999, 100.001},
        {"wall, collision off", 120.0, false, 99.999, 100.001},
    };
    for (const Case& C : Cases) {
        Weapon.Definition().TerrainCollision = C.bCollision;
        VehicleUnit Behind = Enemy({C.X, 20, 80});
        Weapon.UpdateFixed({C.X, 20, -100}, {C.X, 20, 100}, Owner, Ridge, {&Behind});
        EXPECT_TRUE(Weapon.IsActive()) << C.Name;
        EXPECT_GE(Weapon.Endpoint().Z, C.MinZ) << C.Name;
        EXPECT_LE(Weapon.Endpoint().Z, C.MaxZ) << C.Name;
        // Only a stream that reaches past the wall burns what stands behind it.
        EXPECT_EQ(Behind.Health < 100.0f, C.MaxZ > 50.0) << C.Name;
    }
}

TEST_F(stream, DamageRunsFromTheEdgeFloorToTheAxis)
{
    const Vec3D Muzzle{-100, 20, 0}, Aim{100, 20, 0};
    // Half way along the hit radius is 5 + 9.5 + the target's 0.5: 15.
    struct Case
    {
        const char* Name;
        Vec3D Position;
        float Damage; // -1: missed
    };
    const Case Cases[] = {
        {"on the axis", {0, 20, 0}, 8.0f},
        {"at the edge", {0, 20, 15}, 0.45f * 8.0f},
        {"just outside", {0, 20, 15.01}, -1.0f},
        {"half way out", {0, 20, 7.5}, 0.5f * 8.0f},
        {"behind the muzzle", {-105, 20, 0}, 0.45f * 8.0f}, // coverage 1 - 5 / 5.5 is below the floor
        {"past the end", {130, 20, 0}, -1.0f},
    };
    for (const Case& C : Cases) {
        VehicleUnit Target = Enemy(C.Position, 0.5f);
        Fire(Muzzle, Aim, {&Target});
        if (C.Damage < 0.0f) {
            EXPECT_EQ(Target.Health, 100.0f) << C.Name;
            EXPECT_EQ(Weapon.Counters().UnitsHit, 0u) << C.Name;
        } else {
            EXPECT_NEAR(100.0f - Target.Health, C.Damage, 1e-4) << C.Name;
            EXPECT_EQ(Target.BurnExposureTicks, 1u) << C.Name;
            EXPECT_EQ(Weapon.Counters().UnitsHit, 1u) << C.Name;
        }
        EXPECT_EQ(Weapon.Counters().UnitsTested, 1u) << C.Name;
    }
}

TEST_F(stream, BurningStartsOnTheThirdExposedTickInTheOwnersOrder)
{
    const Vec3D Muzzle{-100, 20, 0}, Aim{100, 20, 0};
    VehicleUnit Target = Enemy({0, 20, 0});
    Target.Health = 1000.0f;
    std::vector<VehicleUnit*> Units{&Owner, &Target};
    // Each tick as the scene runs it: the stream, then burning.
    for (int Tick = 1; Tick <= 3; ++Tick) {
        Fire(Muzzle, Aim, Units);
        Weapon.UpdateBurnStatuses(Units);
        EXPECT_EQ(Target.BurnExposureTicks, unsigned(Tick)) << Tick;
        EXPECT_EQ(Target.BurnTicks, Tick < 3 ? 0u : 89u) << Tick;
    }
    EXPECT_FLOAT_EQ(Target.BurnDamagePerTick, 1.2f);
    EXPECT_NEAR(Target.Health, 1000.0f - 3 * 8.0f - 1.2f, 1e-3);

    // Out of the stream it burns out the rest of its 90 ticks at 1.2.
    Weapon.SetTrigger(false);
    const float Before = Target.Health;
    for (int Tick = 0; Tick < 89; ++Tick) {
        Fire(Muzzle, Aim, Units);
        Weapon.UpdateBurnStatuses(Units);
    }
    EXPECT_EQ(Target.BurnTicks, 0u);
    EXPECT_NEAR(Before - Target.Health, 89 * 1.2f, 1e-2);
    EXPECT_EQ(Target.BurnExposureTicks, 3u); // kept until a tick without burning
    Weapon.UpdateBurnStatuses(Units);
    EXPECT_EQ(Target.BurnExposureTicks, 0u);
    EXPECT_EQ(Target.BurnDamagePerTick, 0.0f);
    EXPECT_NEAR(Before - Target.Health, 89 * 1.2f, 1e-2);

    // A tick out of the stream breaks the count.
    Weapon.SetTrigger(true);
    Fire(Muzzle, Aim, Units);
    Weapon.UpdateBurnStatuses(Units);
    Fire(Muzzle, {100, 20, 300}, Units); // aimed away
    Weapon.UpdateBurnStatuses(Units);
    EXPECT_EQ(Target.BurnExposureTicks, 0u);
}

TEST_F(stream, DeathEndsBurning)
{
    VehicleUnit Target = Enemy({0, 20, 0});
    Target.Health = 5.0f;
    Target.BurnExposureTicks = 2; // this hit sets burning, then kills
    Fire({-100, 20, 0}, {100, 20, 0}, {&Target});
    EXPECT_TRUE(Target.bDestroyed);
    EXPECT_EQ(Target.Health, 0.0f);
    EXPECT_EQ(Target.BurnTicks, 0u);

    VehicleUnit Burning = Enemy({0, 20, 300});
    Burning.Health = 1.0f;
    Burning.BurnTicks = 10;
    Burning.BurnDamagePerTick = 1.2f;
    Weapon.UpdateBurnStatuses({&Burning, nullptr});
    EXPECT_TRUE(Burning.bDestroyed);
    EXPECT_EQ(Burning.Health, 0.0f);
    EXPECT_EQ(Burning.BurnTicks, 0u);
}

TEST_F(stream, CandidatesAndCounters)
{
    const Vec3D Muzzle{-100, 20, 0}, Aim{100, 20, 0};
    VehicleUnit Hit1 = Enemy({0, 20, 0}), Hit2 = Enemy({50, 20, 3}), Miss = Enemy({0, 20, 200});
    VehicleUnit Friend = Enemy({10, 20, 0});
    Friend.Team = Owner.Team;
    VehicleUnit Dead = Enemy({20, 20, 0});
    Dead.bDestroyed = true;
    Dead.Health = 50.0f;
    std::vector<VehicleUnit*> Candidates{&Hit1, nullptr, &Owner, &Friend, &Dead, &Miss, &Hit2};
    Owner.Position = Vec3D{-90, 20, 0}; // inside its own stream

    Fire(Muzzle, Aim, Candidates);
    EXPECT_EQ(Weapon.Counters().DamageVolumeQueries, 1u);
    EXPECT_EQ(Weapon.Counters().UnitsTested, 3u);
    EXPECT_EQ(Weapon.Counters().UnitsHit, 2u);
    EXPECT_LT(Hit1.Health, 100.0f);
    EXPECT_LT(Hit2.Health, 100.0f);
    EXPECT_EQ(Friend.Health, 100.0f);
    EXPECT_EQ(Owner.Health, 100.0f);
    EXPECT_EQ(Dead.Health, 50.0f);
    EXPECT_EQ(Miss.Health, 100.0f);

    // Friendly fire takes the owner's team too, never the owner.
    Weapon.Definition().FriendlyFire = true;
    Fire(Muzzle, Aim, Candidates);
    EXPECT_EQ(Weapon.Counters().UnitsTested, 4u);
    EXPECT_EQ(Weapon.Counters().UnitsHit, 3u);
    EXPECT_LT(Friend.Health, 100.0f);
    EXPECT_EQ(Owner.Health, 100.0f);
}

} // namespace
