// Contacts: units on one spot, obstacles touched while driving away or into them, a heavy
// driver pushing a light idle unit, pairs out of reach, momentum through the correction and
// impulse terms, and a property run of random crowds on every test map.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_maps.h"

namespace {

using namespace vehicle_test;

// Adds nothing to the base fixture. Tests that call Update load a map themselves; the others call
// only the static contact functions, which take no terrain, and set by hand the velocities and
// drive values that Update would otherwise produce.
class collide : public VehicleMapTest
{
};

TEST_F(collide, UnitsOnOneSpotPartAlongXByListOrder)
{
    // Default units all start at the origin, so there is no direction between them to push along.
    // With three, the pairs that include the last unit act on the first two as well, and those
    // must still end up apart.
    for (const int Count : {2, 3}) {
        SCOPED_TRACE(Count);
        // Sized once and never grown, so the pointers in List stay valid.
        std::vector<VehicleUnit> Units(static_cast<std::size_t>(Count));
        std::vector<VehicleUnit*> List;
        for (VehicleUnit& Unit : Units)
            List.push_back(&Unit);
        VehicleUnit::ResolveVehicleCollisions(List);
        for (const VehicleUnit& Unit : Units)
            EXPECT_EQ(Unit.Position.Z, 0.0);
        // Pair (0, 1) is odd: the first goes to −x, the second to +x.
        EXPECT_LT(Units[0].Position.X, 0.0);
        EXPECT_GT(Units[1].Position.X, 0.0);
        // Two default radii of 18 make a contact distance of 36.
        EXPECT_GE(std::abs(Units[1].Position.X - Units[0].Position.X), 36.0 - 1e-6);
    }
}

TEST_F(collide, ObstacleTakesOnlyTheInwardVelocity)
{
    const std::vector<VehicleObstacle> Obstacles{{Vec3D{0, 0, 0}, 10.0f, 50.0f}};
    struct ObstacleCase
    {
        const char* Name;
        Vec3D Velocity;
        Vec3D After;
    };
    // The unit stands on the +x side, so outward is +x. From {-20, 0, 5} only the −20 is removed;
    // the 5 along the surface stays.
    const ObstacleCase Cases[] = {
        {"driving away", {20, 0, 5}, {20, 0, 5}},
        {"driving in", {-20, 0, 5}, {0, 0, 5}},
        {"along", {0, 0, 30}, {0, 0, 30}},
    };
    for (const ObstacleCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        VehicleUnit Unit;
        Unit.Position = Vec3D{20, 3, 0}; // 8 inside contact (10 + 18)
        Unit.Velocity = Case.Velocity;
        VehicleUnit::ResolveObstacleCollisions(Unit, Obstacles);
        EXPECT_DOUBLE_EQ(Unit.Position.X, 28.0);
        // The push is horizontal, so the height must stay.
        EXPECT_EQ(Unit.Position.Y, 3.0);
        EXPECT_DOUBLE_EQ(Unit.Velocity.X, Case.After.X);
        EXPECT_DOUBLE_EQ(Unit.Velocity.Z, Case.After.Z);
    }
}

TEST_F(collide, HeavyDriverPushesALightIdleUnitAside)
{
    // The two speeds reach both branches of the limit below: 0.85 × 72 = 61.2 is above 18, while
    // 0.85 × 10 = 8.5 is below it, so 18 applies.
    for (const float LightSpeed : {72.0f, 10.0f}) {
        SCOPED_TRACE(LightSpeed);
        VehicleUnit Heavy;
        Heavy.Mass = 12.0f;
        Heavy.MaxSpeed = 90.0f;
        Heavy.DriveIntent = 1.0f;
        Heavy.DriveDirection = Vec3D{1, 0, 0};
        Heavy.MovementPriority = 14.0f;
        Heavy.Velocity = Vec3D{80, 0, 0};
        VehicleUnit Light;
        // About 34.06 from the heavy unit, so the two overlap by nearly 2. The z of 2 puts the
        // light unit slightly to one side of the driving line.
        Light.Position = Vec3D{34, 0, 2};
        Light.MaxSpeed = LightSpeed;
        std::vector<VehicleUnit*> Pair{&Heavy, &Light};
        // Five passes with no Update between them: the push may build up from pass to pass, but
        // must stay under the limit.
        for (int Tick = 0; Tick < 5; ++Tick)
            VehicleUnit::ResolveVehicleCollisions(Pair);
        const double External = std::hypot(Light.ExternalVelocity.X, Light.ExternalVelocity.Z);
        EXPECT_GT(External, 1.0);
        EXPECT_LE(External, std::max(0.85 * LightSpeed, 18.0) + 1e-9);
        ASSERT_TRUE(Light.bHasYieldTarget);
        EXPECT_GE(HorizontalDistance(Light.YieldTarget, Light.Position), 24.0 - 1e-9);
        EXPECT_GE(Light.YieldSeconds, 0.62f);
        // Making way is one-sided: the driver must not be told to yield to the idle unit.
        EXPECT_FALSE(Heavy.bHasYieldTarget);
    }
}

TEST_F(collide, PairsBeyondContactPlusEightAreUntouched)
{
    VehicleUnit A;
    // The units race towards each other at 400 and A is driving, so only the distance can be the
    // reason that nothing happens.
    A.Velocity = Vec3D{200, 0, 0};
    A.DriveIntent = 1.0f;
    A.DriveDirection = Vec3D{1, 0, 0};
    VehicleUnit B;
    // Contact is at 36 and the reach ends at 44; 44.01 lies just outside.
    B.Position = Vec3D{36 + 8.01, 0, 0};
    B.Velocity = Vec3D{-200, 0, 0};
    const VehicleUnit A0 = A;
    const VehicleUnit B0 = B;
    // The null entry checks as well that the list may have gaps.
    VehicleUnit::ResolveVehicleCollisions({&A, &B, nullptr});
    EXPECT_EQ(A.Position.X, A0.Position.X);
    EXPECT_EQ(B.Position.X, B0.Position.X);
    EXPECT_EQ(A.Velocity.X, A0.Velocity.X);
    EXPECT_EQ(B.Velocity.X, B0.Velocity.X);
    EXPECT_EQ(B.ExternalVelocity.X, 0.0);
    EXPECT_FALSE(B.bHasYieldTarget);
}

TEST_F(collide, HeadOnPairsKeepTheirMomentum)
{
    struct MomentumCase
    {
        float MassA, MassB;
    };
    // Equal and very unequal masses, because a correction shared out without regard to mass would
    // pass with equal ones only.
    for (const MomentumCase& Case : {MomentumCase{1, 1}, MomentumCase{1, 3}, MomentumCase{0.5f, 7}}) {
        SCOPED_TRACE(std::to_string(Case.MassA) + " " + std::to_string(Case.MassB));
        VehicleUnit A;
        A.Mass = Case.MassA;
        A.Position = Vec3D{0, 0, 0};
        A.Velocity = Vec3D{30, 0, 4};
        VehicleUnit B;
        B.Mass = Case.MassB;
        // The distance is about 30.15 against a contact distance of 36, so both the position
        // correction and the impulse have work to do.
        B.Position = Vec3D{30, 0, 3};
        B.Velocity = Vec3D{-25, 0, -6};
        // Reads the units by reference, so the same call gives the sums before and after the
        // contact. With masses 1 and 1 the sums are 30 − 25 = 5 along x and 4 − 6 = −2 along z.
        const auto Momentum = [&](bool bX) {
            return A.Mass * (bX ? A.Velocity.X : A.Velocity.Z) + B.Mass * (bX ? B.Velocity.X : B.Velocity.Z);
        };
        const double PX = Momentum(true);
        const double PZ = Momentum(false);
        // The mass-weighted positions must hold too: the units are moved apart in inverse
        // proportion to their masses, which leaves the common centre in place.
        const double CX = A.Mass * A.Position.X + B.Mass * B.Position.X;
        const double CZ = A.Mass * A.Position.Z + B.Mass * B.Position.Z;
        VehicleUnit::ResolveVehicleCollisions({&A, &B});
        EXPECT_NEAR(Momentum(true), PX, 1e-9);
        EXPECT_NEAR(Momentum(false), PZ, 1e-9);
        EXPECT_NEAR(A.Mass * A.Position.X + B.Mass * B.Position.X, CX, 1e-9);
        EXPECT_NEAR(A.Mass * A.Position.Z + B.Mass * B.Position.Z, CZ, 1e-9);
        // They bounced apart.
        EXPECT_GE((B.Velocity.X - A.Velocity.X) * (B.Position.X - A.Position.X) +
                      (B.Velocity.Z - A.Velocity.Z) * (B.Position.Z - A.Position.Z),
                  0.0);
    }
}

struct CollideMapCase
{
    const char* Name;
    // Takes the folder to write into and returns what Load needs to open the map.
    std::string (*Write)(const std::string&);
};

// Fixes the slope argument at 32, so that the tilted map fits the one-argument pointer in
// CollideMapCase.
std::string CollideTiltedAtTheLimit(const std::string& Folder)
{
    return spring_test::WriteTiltedPlaneMap(Folder, 32.0f);
}

// Ground slope in degrees, from the angle between the terrain normal and the vertical: a normal
// with Y 1 gives 0, one with Y 0.5 gives 60.
double CollideSlope(const SpringMapRenderer& Terrain, const Vec3D& At)
{
    const Vec3D N = Terrain.GetTerrainNormal(float(At.X), float(At.Z));
    // Rounding can put Y slightly above 1, where acos returns NaN. Comparisons with NaN are false,
    // so steep ground could then go unnoticed.
    return std::acos(std::clamp(N.Y, -1.0, 1.0)) * 180.0 / M_PI;
}

TEST_F(collide, RandomCrowdsStayFiniteInsideTheMapAndOffSteepGround)
{
    const CollideMapCase Maps[] = {
        {"flat plain", &spring_test::WriteFlatPlainMap},
        {"ridge wall", &spring_test::WriteRidgeWallMap},
        {"tilted at the limit", &CollideTiltedAtTheLimit},
        {"bowl", &spring_test::WriteBowlMap},
    };
    // One generator serves all maps and rounds, so adding, removing or reordering a draw changes
    // every crowd after it.
    std::mt19937 Random(20261219);
    const auto Uniform = [&](double Low, double High) { return std::uniform_real_distribution<double>(Low, High)(Random); };
    for (const CollideMapCase& Map : Maps) {
        Load(Map.Write(Dir.Path()));
        for (int Round = 0; Round < 3; ++Round) {
            // The smallest crowd, a full one, and one of 3 to 39 units, since the conversion to
            // int cuts off the fraction.
            const int Count = Round == 0 ? 2 : Round == 1 ? 40 : int(Uniform(3, 40));
            SCOPED_TRACE(std::string(Map.Name) + ", " + std::to_string(Count) + " units");
            std::vector<VehicleUnit> Units(static_cast<std::size_t>(Count));
            for (std::size_t I = 0; I < Units.size(); ++I) {
                VehicleUnit& U = Units[I];
                // The remainders below spread zero radius, mass and speed over the crowd, and some
                // units get more than one: unit 13 has neither mass nor speed. Crowds of two are
                // too small to contain any of these.
                U.Radius = float(I % 7 == 3 ? 0.0 : Uniform(1, 40));
                U.Mass = float(I % 9 == 4 ? 0.0 : Uniform(0.05, 10));
                U.MaxSpeed = float(I % 8 == 5 ? 0.0 : Uniform(5, 120));
                U.bCanTurnInPlace = I % 3 == 0;
                // The map reaches 256 from its centre. A unit of radius 40 therefore starts within
                // ±215, one unit clear of the edge limit checked below.
                const double Half = 256.0 - U.Radius - 1.0;
                // Start on ground the unit may stand on.
                for (int Try = 0; Try == 0 || (Try < 1000 && CollideSlope(Terrain, U.Position) > U.MaxSlopeDeg + 1e-3); ++Try)
                    U.Position = Vec3D{Uniform(-Half, Half), 0, Uniform(-Half, Half)};
                // The search gives up after 1000 draws, so its last position still needs checking.
                // The small tolerance lets ground tilted exactly to the limit pass despite
                // rounding.
                ASSERT_LE(CollideSlope(Terrain, U.Position), U.MaxSlopeDeg + 1e-3);
                // The copied place was drawn for the neighbour's radius and may be too near the
                // edge for this one, so the first Update has to bring the unit inside.
                if (I % 11 == 6 && I > 0)
                    U.Position = Units[I - 1].Position; // coincident
                // Done last, when X and Z no longer change.
                U.Position.Y = Terrain.GetTerrainHeight(float(U.Position.X), float(U.Position.Z));
                U.YawDeg = float(Uniform(-180, 180));
                // Units 7, 17, 27 and 37 are sent to where they already stand. Other goals are not
                // checked for slope, so some may lie where the unit cannot go.
                const Vec3D Goal = I % 10 == 7 ? U.Position : Vec3D{Uniform(-250, 250), 0, Uniform(-250, 250)};
                U.SetWaypoint(Goal);
                if (I % 4 == 1)
                    U.QueueWaypoint(Vec3D{Uniform(-250, 250), 0, Uniform(-250, 250)});
            }
            std::vector<VehicleUnit*> List;
            for (VehicleUnit& U : Units)
                List.push_back(&U);
            // The second obstacle has radius 0, so contact with it depends on the unit's radius
            // alone.
            const std::vector<VehicleObstacle> Obstacles{{Vec3D{60, 0, 60}, 20.0f, 100.0f}, {Vec3D{-80, 0, 40}, 0.0f, 1.0f}};
            // Time for which each unit has been standing on too steep ground without a break.
            std::vector<double> SteepSeconds(Units.size(), 0.0);
            const float Dt = 1.0f / 30.0f;
            // 600 ticks of 1/30 s, or 20 s per crowd.
            for (int Tick = 0; Tick < 20 * 30; ++Tick) {
                for (std::size_t I = 0; I < Units.size(); ++I) {
                    VehicleUnit& U = Units[I];
                    // Units move one after another, so later ones already see the new positions of
                    // earlier ones.
                    U.Update(Dt, Terrain, &Obstacles, &List, nullptr);
                    ASSERT_TRUE(AllFinite(U)) << "unit " << I << " tick " << Tick;
                    ASSERT_LE(std::abs(U.Position.X), 256.0 - U.Radius + 1e-6) << "unit " << I << " tick " << Tick;
                    ASSERT_LE(std::abs(U.Position.Z), 256.0 - U.Radius + 1e-6) << "unit " << I << " tick " << Tick;
                    // Units that can drive and want to: an idle one has no route to renew, one
                    // of speed 0 never drives anywhere. The clock runs while the unit stands:
                    // one that ran onto a wall faster than it can brake is still moving there,
                    // and one that others keep shoving makes progress by their pushes now and
                    // then; both hold its stuck time down until they stop.
                    bool bPushed = U.ExternalVelocity.X != 0.0 || U.ExternalVelocity.Z != 0.0;
                    // Uses the contact distance plus 8, the reach within which the pair contacts
                    // can act on a unit.
                    for (const VehicleUnit& Other : Units)
                        bPushed = bPushed || (&Other != &U && HorizontalDistance(Other.Position, U.Position) <
                                                                  double(U.Radius) + Other.Radius + 8.0);
                    const bool bStanding = HorizontalSpeed(U) < 1.0;
                    const bool bSteep = U.bHasTarget && U.MaxSpeed > 0.0f && !bPushed && bStanding &&
                                        CollideSlope(Terrain, U.Position) > U.MaxSlopeDeg + 1e-3;
                    // Any tick that misses one of the conditions starts the count again.
                    SteepSeconds[I] = bSteep ? SteepSeconds[I] + Dt : 0.0;
                    // 1.2 s are 36 ticks, so from the 37th on the unit must have asked for a new
                    // route. The 1e-6 absorbs the rounding of the summed tick lengths.
                    ASSERT_FALSE(SteepSeconds[I] > 1.2 + 1e-6 && !U.bNeedsRouteRefresh)
                        << "unit " << I << " tick " << Tick << " on " << CollideSlope(Terrain, U.Position) << " stuck "
                        << U.StuckSeconds << " final "
                        << HorizontalDistance(U.Position, U.WaypointQueue.empty() ? U.Target : U.WaypointQueue.back())
                        << " speed " << HorizontalSpeed(U) << " max " << U.MaxSpeed << " radius " << U.Radius;
                }
                // Contacts run after all units have moved, obstacles before pairs. They may push a
                // unit past the edge, so only finiteness is checked after them; the edge is
                // checked again after the next Update.
                for (VehicleUnit* U : List)
                    VehicleUnit::ResolveObstacleCollisions(*U, Obstacles);
                VehicleUnit::ResolveVehicleCollisions(List);
                for (const VehicleUnit& U : Units)
                    ASSERT_TRUE(AllFinite(U)) << "after contacts, tick " << Tick;
            }
        }
    }
}

// The contact resolution prunes pairs with a grid over positions; a packed crowd (pushes
// large enough to rebin mid-pass, coincident units, radius 0, a null entry) must come out
// bit for bit as the plain pair loop leaves it.
TEST_F(collide, PairPruningLeavesACrowdBitIdentical)
{
    Load(spring_test::WriteFlatPlainMap(Dir.Path()));
    const auto Run = [&](bool bPruning) {
        // Created inside the lambda, so both runs draw the same crowd.
        std::mt19937 Random(7);
        const auto Uniform = [&](double Low, double High) {
            return std::uniform_real_distribution<double>(Low, High)(Random);
        };
        std::vector<VehicleUnit> Units(120);
        std::vector<VehicleUnit*> List;
        for (std::size_t I = 0; I < Units.size(); ++I) {
            VehicleUnit& U = Units[I];
            U.Radius = float(I % 13 == 5 ? 0.0 : Uniform(4, 36));
            U.Mass = float(Uniform(0.05, 8));
            U.MaxSpeed = float(Uniform(20, 110));
            // 120 units on a 240 by 240 square have 480 square units each, while a radius of 20
            // covers about 1257, so many overlap from the start.
            U.Position = I % 17 == 9 ? Units[I - 1].Position : Vec3D{Uniform(-120, 120), 0, Uniform(-120, 120)};
            U.SetWaypoint(Vec3D{Uniform(-200, 200), 0, Uniform(-200, 200)});
            List.push_back(&U);
            if (I == 60)
                List.push_back(nullptr);
        }
        // The flag is static and so shared by every unit in the process. It is set back to true
        // below, or later tests would run without pruning.
        VehicleUnit::bPairPruning = bPruning;
        // The crowd evolves for 4 s, so a single wrongly skipped or reordered pair feeds into the
        // following ticks and shows in the final state.
        for (int Tick = 0; Tick < 240; ++Tick) {
            for (VehicleUnit& U : Units)
                U.Update(1.0f / 60.0f, Terrain, nullptr, &List, nullptr);
            VehicleUnit::ResolveVehicleCollisions(List);
        }
        VehicleUnit::bPairPruning = true;
        return StateOf(Units);
    };
    const std::vector<double> Plain = Run(false);
    const std::vector<double> Pruned = Run(true);
    // Compared exactly, without a tolerance. Pruning may leave out only pairs that would change
    // nothing, and must keep the order of the others, because each contact moves units that later
    // pairs read. The result is −1 when no value differs.
    const long long First = FirstStateDifference(Plain, Pruned);
    EXPECT_EQ(First, -1) << "value " << First;
}

} // namespace
