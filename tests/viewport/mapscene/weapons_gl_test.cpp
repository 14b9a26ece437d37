// The unit weapons on headless GL over synthetic flat maps with the whole roster: the map
// vehicle's cannon (minimum range, flight-time limits, the ballistic aim checked against the
// analytic landing point, obstacle hits and the three-second limit), the Krog's manual beam and
// burst by the F and G keys with their ranges, the burst's fan and timing, the Krog shots'
// limit, and the laser timers of the Absolutor and the Corak.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "mapscene_env.h"
#include "platform/sdl_compat_keys.h"

namespace {

class weapons : public mapscene_test::SceneTest
{
protected:
    void SetUp() override
    {
        mapscene_test::SceneTest::SetUp();
        LoadMap(128, 128, 40.0f);
        for (VehicleUnit* V : View.GetControllableVehicles()) {
            V->bHasTarget = false;
            V->WaypointQueue.clear();
        }
        View.VehicleObstacles.clear();
    }

    // Aims Unit at a point Range away along +X.
    static void Aim(VehicleUnit& Unit, double Range)
    {
        Unit.bHasTarget = true;
        Unit.Target = Vec3D(Unit.Position.X + Range, 0.0, Unit.Position.Z);
    }
    void Weapons(double T, std::initializer_list<sdl_compat::SDL_Scancode> Down = {})
    {
        std::array<bool, sdl_compat::SDL_SCANCODE_COUNT> Keys{};
        for (const sdl_compat::SDL_Scancode Key : Down)
            Keys[std::size_t(Key)] = true;
        View.UpdateSpringUnitWeapons(Keys.data(), T);
    }
    // The flat map's height.
    double Ground() const { return double(View.GetTerrainHeight(0.0f, 0.0f)); }
    void SelectKrog()
    {
        View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
        View.SelectedVehicles[3] = true;
        View.bHasFocus = true;
    }
};

TEST_F(weapons, CannonRangeAndFlightTime)
{
    VehicleUnit& Gun = View.MapVehicle;
    struct Case
    {
        double Range;
        std::size_t Shots;
        double Flight; // expected flight time of the shot
    };
    const Case Cases[] = {
        {4.0, 0, 0.0},                // at 4 or closer: no shot
        {10.0, 1, 0.42},              // 10 / 220 is below the floor
        {110.0, 1, 0.5},              // the speed's own time
        {1000.0, 1, 2.6},             // beyond the ceiling
    };
    double T = 50.0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Range);
        View.PlasmaProjectiles.clear();
        Aim(Gun, C.Range);
        Gun.GunRecoil = 0.0f;
        View.UpdatePlasmaProjectiles(0.0f, T);
        // The reload restarts whether or not the cannon fired.
        EXPECT_EQ(View.NextPlasmaShotSeconds, T + 1.25);
        ASSERT_EQ(View.PlasmaProjectiles.size(), C.Shots);
        EXPECT_EQ(Gun.GunRecoil, C.Shots ? 7.0f : 0.0f);
        if (C.Shots) {
            const GLViewport::PlasmaProjectile& Shot = View.PlasmaProjectiles[0];
            EXPECT_NEAR(Shot.Velocity.X, C.Range / C.Flight, 1e-9);
            EXPECT_EQ(Shot.Position.Y, Gun.Position.Y + 18.0);
            // Ballistic: y(Flight) is the target's ground.
            const double G = Gun.ProjectileGravity;
            EXPECT_NEAR(Shot.Position.Y + Shot.Velocity.Y * C.Flight - 0.5 * G * C.Flight * C.Flight, Ground(),
                        1e-9);
        }
        // Within the reload nothing fires.
        View.PlasmaProjectiles.clear();
        View.UpdatePlasmaProjectiles(0.0f, T + 1.2);
        EXPECT_TRUE(View.PlasmaProjectiles.empty());
        T += 10.0;
    }
}

TEST_F(weapons, PlasmaShotLandsAtTheTarget)
{
    VehicleUnit& Gun = View.MapVehicle;
    Aim(Gun, 300.0);
    constexpr float kDt = 1.0f / 60.0f;
    View.UpdatePlasmaProjectiles(kDt, 10.0);
    ASSERT_EQ(View.PlasmaProjectiles.size(), 1u);
    const double Vx = View.PlasmaProjectiles[0].Velocity.X;
    Gun.bHasTarget = false;
    for (int I = 0; I < 400 && View.PlasmaImpacts.empty(); ++I)
        View.UpdatePlasmaProjectiles(kDt, 10.0 + I * kDt);
    ASSERT_EQ(View.PlasmaImpacts.size(), 1u);
    EXPECT_TRUE(View.PlasmaProjectiles.empty());
    const GLViewport::PlasmaImpact& Impact = View.PlasmaImpacts[0];
    // Sub-steps land the shot within one step's travel of the aim point, on its ground.
    EXPECT_NEAR(Impact.Position.X, Gun.Target.X, Vx * kDt);
    EXPECT_NEAR(Impact.Position.Z, Gun.Target.Z, 1e-9);
    EXPECT_EQ(Impact.Position.Y, Ground());
    // Impacts fade after 0.65 s (aged once already in the frame of the hit).
    for (int I = 0; I < 37; ++I)
        View.UpdatePlasmaProjectiles(kDt, 20.0);
    EXPECT_EQ(View.PlasmaImpacts.size(), 1u);
    for (int I = 0; I < 3; ++I)
        View.UpdatePlasmaProjectiles(kDt, 20.0);
    EXPECT_TRUE(View.PlasmaImpacts.empty());
}

TEST_F(weapons, ShotsOverAnObstacleHitIt)
{
    VehicleUnit& Gun = View.MapVehicle;
    struct Case
    {
        float Health;
        bool bRemoved;
    };
    for (const Case C : {Case{100.0f, false}, Case{34.0f, true}}) {
        SCOPED_TRACE(C.Health);
        View.PlasmaProjectiles.clear();
        View.PlasmaImpacts.clear();
        // Far below the shot's path, high in its arc: the circle counts at any height.
        const Vec3D At(Gun.Position.X + 450.0, 0.0, Gun.Position.Z + 10.0);
        View.VehicleObstacles = {VehicleObstacle{Vec3D(Gun.Position.X - 300.0, 0.0, Gun.Position.Z), 20.0f, 50.0f},
                                 VehicleObstacle{At, 20.0f, C.Health}};
        Aim(Gun, 900.0);
        View.NextPlasmaShotSeconds = 0.0;
        View.UpdatePlasmaProjectiles(0.0f, 100.0);
        Gun.bHasTarget = false;
        ASSERT_EQ(View.PlasmaProjectiles.size(), 1u);
        double HighestY = 0.0;
        for (int I = 0; I < 200 && !View.PlasmaProjectiles.empty(); ++I) {
            HighestY = std::max(HighestY, View.PlasmaProjectiles[0].Position.Y);
            View.UpdatePlasmaProjectiles(1.0f / 60.0f, 100.0);
        }
        ASSERT_TRUE(View.PlasmaProjectiles.empty());
        EXPECT_GT(HighestY, Ground() + 60.0);
        ASSERT_EQ(View.PlasmaImpacts.size(), 1u);
        EXPECT_EQ(View.PlasmaImpacts[0].Position.X, At.X);
        EXPECT_EQ(View.PlasmaImpacts[0].Position.Y, Ground());
        EXPECT_EQ(View.PlasmaImpacts[0].Position.Z, At.Z);
        if (C.bRemoved) {
            ASSERT_EQ(View.VehicleObstacles.size(), 1u);
            EXPECT_EQ(View.VehicleObstacles[0].Health, 50.0f);
        } else {
            ASSERT_EQ(View.VehicleObstacles.size(), 2u);
            EXPECT_EQ(View.VehicleObstacles[1].Health, 66.0f);
        }
    }
}

TEST_F(weapons, ShotsInTheAirEndAfterTheirLimit)
{
    // Floating without gravity: the map vehicle's shot ends after 3 s, a Krog shot (gravity
    // 90) far above the ground after 2.2 s, each with an impact on the ground below.
    View.MapVehicle.ProjectileGravity = 0.0f;
    GLViewport::PlasmaProjectile Shot;
    Shot.Position = Vec3D(30.0, 500.0, -20.0);
    View.PlasmaProjectiles = {Shot};
    GLViewport::KrogPlasmaProjectile KrogShot;
    KrogShot.Position = Vec3D(-50.0, 1.0e6, 60.0);
    View.KrogPlasmaProjectiles = {KrogShot};
    struct Case
    {
        int Steps; // of 0.25 s each, in total
        std::size_t Plasma, Krog;
    };
    const Case Cases[] = {{8, 1, 1}, {9, 1, 0}, {12, 1, 0}, {13, 0, 0}};
    int Done = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Steps);
        for (; Done < C.Steps; ++Done) {
            View.UpdatePlasmaProjectiles(0.25f, 1.0);
            View.UpdateKrogPlasmaProjectiles(0.25f);
        }
        EXPECT_EQ(View.PlasmaProjectiles.size(), C.Plasma);
        EXPECT_EQ(View.KrogPlasmaProjectiles.size(), C.Krog);
    }
    // The Krog shot's mark, aged out by now, was on the ground below it; the map vehicle's is new.
    ASSERT_EQ(View.PlasmaImpacts.size(), 1u);
    EXPECT_EQ(View.PlasmaImpacts[0].Position.X, 30.0);
    EXPECT_EQ(View.PlasmaImpacts[0].Position.Y, Ground());
    EXPECT_EQ(View.PlasmaImpacts[0].Position.Z, -20.0);
}

TEST_F(weapons, KrogShotsSpareObstaclesAndMarkTheGround)
{
    View.VehicleObstacles = {VehicleObstacle{Vec3D(0.0, 0.0, 0.0), 200.0f, 10.0f}};
    GLViewport::KrogPlasmaProjectile KrogShot;
    KrogShot.Position = Vec3D(12.0, Ground() + 5.0, 8.0);
    KrogShot.Velocity = Vec3D(0.0, -100.0, 0.0);
    View.KrogPlasmaProjectiles = {KrogShot};
    View.UpdateKrogPlasmaProjectiles(0.1f);
    EXPECT_TRUE(View.KrogPlasmaProjectiles.empty());
    ASSERT_EQ(View.PlasmaImpacts.size(), 1u);
    EXPECT_EQ(View.PlasmaImpacts[0].Position.Y, Ground());
    EXPECT_EQ(View.PlasmaImpacts[0].Age, 0.0f);
    ASSERT_EQ(View.VehicleObstacles.size(), 1u);
    EXPECT_EQ(View.VehicleObstacles[0].Health, 10.0f);
}

TEST_F(weapons, KrogBeamByHandWithinItsRange)
{
    VehicleUnit& Krog = View.KrogVehicle;
    SelectKrog();
    struct Case
    {
        const char* Name;
        double Range;
        bool bSelected;
        bool bFired;
    };
    const Case Cases[] = {
        {"at 900 during the cooldown", 900.0, true, true},
        {"at 960", 960.0, true, false},
        {"Krog not selected", 900.0, false, false},
    };
    double T = 200.0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        View.SelectedVehicles[3] = C.bSelected;
        Aim(Krog, C.Range);
        View.NextKrogBeamSeconds = T + 5.0; // on cooldown
        Weapons(T - 0.5); // F up
        tarvik_test::LogWatch Log;
        Weapons(T, {sdl_compat::SDL_SCANCODE_F});
        const std::vector<std::string> Lines = LinesStartingWith(Log, "Corkrog ATAD beam fired");
        if (C.bFired) {
            EXPECT_EQ(View.NextKrogBeamSeconds, T + 8.0);
            EXPECT_EQ(View.KrogBeamUntilSeconds, T + 0.3);
            ASSERT_EQ(Lines.size(), 1u);
            EXPECT_EQ(Lines[0], "Corkrog ATAD beam fired: range=900.0 (manual)");
        } else {
            EXPECT_EQ(View.NextKrogBeamSeconds, T + 5.0);
            EXPECT_TRUE(Lines.empty());
        }
        // Held F is one press.
        View.NextKrogBeamSeconds = T + 5.0;
        Weapons(T + 0.1, {sdl_compat::SDL_SCANCODE_F});
        EXPECT_EQ(View.NextKrogBeamSeconds, T + 5.0);
        T += 20.0;
    }
    // Off cooldown the beam fires by itself, without the suffix.
    View.SelectedVehicles[3] = false;
    Aim(Krog, 300.0);
    View.NextKrogBeamSeconds = 0.0;
    tarvik_test::LogWatch Log;
    Weapons(T);
    const std::vector<std::string> Lines = LinesStartingWith(Log, "Corkrog ATAD beam fired");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "Corkrog ATAD beam fired: range=300.0");
}

TEST_F(weapons, KrogBurstFansFiveShots)
{
    VehicleUnit& Krog = View.KrogVehicle;
    SelectKrog();
    Krog.YawDeg = 0.0f;
    Krog.Radius = 30.0f;
    View.NextKrogBeamSeconds = 1.0e9;
    // At 800 nothing is queued.
    Aim(Krog, 800.0);
    Weapons(10.0, {sdl_compat::SDL_SCANCODE_G});
    Weapons(10.5);
    EXPECT_EQ(View.KrogPlasmaBurstRemaining, 0);
    EXPECT_TRUE(View.KrogPlasmaProjectiles.empty());

    Aim(Krog, 600.0);
    tarvik_test::LogWatch Log;
    constexpr double T = 20.0;
    Weapons(T, {sdl_compat::SDL_SCANCODE_G});
    EXPECT_EQ(LinesStartingWith(Log, "Corkrog Gauss/plasma burst queued"),
              std::vector<std::string>{"Corkrog Gauss/plasma burst queued: range=600.0"});
    ASSERT_EQ(View.KrogPlasmaProjectiles.size(), 1u);
    for (int I = 1; I < 5; ++I) {
        Weapons(T + 0.04 * I - 0.001);
        EXPECT_EQ(View.KrogPlasmaProjectiles.size(), std::size_t(I));
        Weapons(T + 0.04 * I + 1e-9);
        EXPECT_EQ(View.KrogPlasmaProjectiles.size(), std::size_t(I + 1));
    }
    EXPECT_EQ(View.KrogPlasmaBurstRemaining, 0);
    Weapons(T + 1.0);
    ASSERT_EQ(View.KrogPlasmaProjectiles.size(), 5u);
    double LastHeading = -1.0e9;
    for (int I = 0; I < 5; ++I) {
        SCOPED_TRACE(I);
        const GLViewport::KrogPlasmaProjectile& Shot = View.KrogPlasmaProjectiles[std::size_t(I)];
        // Even shots from the right gun (+X at yaw 0), odd from the left, 42 above the Krog.
        EXPECT_NEAR(Shot.Position.X, Krog.Position.X + (I % 2 ? -15.6 : 15.6), 1e-9);
        EXPECT_EQ(Shot.Position.Y, Krog.Position.Y + 42.0);
        const double Heading = std::atan2(Shot.Velocity.X, Shot.Velocity.Z);
        EXPECT_GT(Heading, LastHeading);
        LastHeading = Heading;
        if (I == 2) {
            // Straight at the target.
            const double DX = Krog.Target.X - Shot.Position.X, DZ = Krog.Target.Z - Shot.Position.Z;
            EXPECT_NEAR(Shot.Velocity.X * DZ - Shot.Velocity.Z * DX, 0.0, 1e-6);
            EXPECT_GT(Shot.Velocity.X * DX, 0.0);
        }
    }

    // Overdue shots all fire in one frame; a new request restarts a running burst.
    View.KrogPlasmaProjectiles.clear();
    Weapons(40.0, {sdl_compat::SDL_SCANCODE_G});
    Weapons(40.01);
    Weapons(40.05, {sdl_compat::SDL_SCANCODE_G});
    EXPECT_EQ(View.KrogPlasmaBurstRemaining, 4);
    Weapons(41.0);
    EXPECT_EQ(View.KrogPlasmaProjectiles.size(), 6u);
    EXPECT_EQ(View.KrogPlasmaBurstRemaining, 0);
}

TEST_F(weapons, LaserTimers)
{
    VehicleUnit &Absolutor = View.EscortVehicles[0], &Corak = View.EscortVehicles[1];
    Aim(Absolutor, 600.0);
    Aim(Corak, 300.0);
    Weapons(5.0);
    EXPECT_EQ(View.AbsolutorLaserUntilSeconds, 0.0);
    EXPECT_EQ(View.CorakLaserUntilSeconds, 0.0);

    Aim(Absolutor, 500.0);
    Aim(Corak, 240.0);
    const bool bLeft = View.bCorakFireLeft;
    struct Case
    {
        double T;
        bool bCorakFires, bAbsolutorFires;
    };
    const Case Cases[] = {{10.0, true, true}, {10.3, false, false}, {10.5, true, false}, {10.56, false, true},
                          {11.0, true, false}};
    bool bExpectLeft = bLeft;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.T);
        const double CorakUntil = View.CorakLaserUntilSeconds, AbsolutorUntil = View.AbsolutorLaserUntilSeconds;
        Weapons(C.T);
        if (C.bCorakFires) {
            bExpectLeft = !bExpectLeft;
            EXPECT_EQ(View.NextCorakLaserSeconds, C.T + 0.5);
            EXPECT_EQ(View.CorakLaserUntilSeconds, C.T + 0.1);
        } else {
            EXPECT_EQ(View.CorakLaserUntilSeconds, CorakUntil);
        }
        EXPECT_EQ(View.bCorakFireLeft, bExpectLeft);
        if (C.bAbsolutorFires) {
            EXPECT_EQ(View.NextAbsolutorLaserSeconds, C.T + 0.55);
            EXPECT_EQ(View.AbsolutorLaserUntilSeconds, C.T + 0.15);
        } else {
            EXPECT_EQ(View.AbsolutorLaserUntilSeconds, AbsolutorUntil);
        }
    }
}

} // namespace
