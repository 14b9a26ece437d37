// The Spring ground-unit set-up on headless GL, run by the map loads: obstacles and the first
// waypoint per map size, the roster and the raider block, the corraid's size and motion from
// its model and unit definition (floors, caps, missing keys), the Corak's clearance and the
// Krog's size from their models, what a second map load repeats, every log line, the
// formation slots once the first plan is applied, air units alone on both load paths, and that
// the flame definition and the local models come from the configured directories only.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "mapscene_env.h"

namespace fs = std::filesystem;

namespace {

using mapscene_test::ModelBytes;

constexpr const char* kGsFlame = "range 300\nstart_radius 6\n";

class ground_setup : public mapscene_test::SceneTest
{
protected:
    std::string CorraidModel(float Radius) { return CacheTree.AddModel("core/corraid.s3o", ModelBytes(Radius)); }
    std::string CorraidDefinition(const std::string& Text) { return CacheTree.AddUnitText("corraid.lua", Text); }
    std::string FlamePath() const { return AppPaths::AssetsDir() + "/ostrel/units/corpyro.flame"; }
    static std::vector<std::string> SetupLines(const tarvik_test::LogWatch& Log)
    {
        std::vector<std::string> Out;
        for (const std::string& Line : Log.Lines())
            if (Line.rfind("Spring vehicle", 0) == 0 || Line.rfind("Ostrel Core Pyro", 0) == 0)
                Out.push_back(Line);
        return Out;
    }
    float Ground(double X, double Z) const { return View.GetTerrainHeight(float(X), float(Z)); }

    tarvik_test::TechACacheBuilder CacheTree{Cache}, SourceTree{Source};
};

// The slot of vehicle I of N round Target (Part of the waypoint order): columns to the right,
// rows along the way from the map vehicle, spaced by its size.
Vec3D GsSlot(const GLViewport& View, const Vec3D& Target, std::size_t I, std::size_t N)
{
    double FX = Target.X - View.MapVehicle.Position.X, FZ = Target.Z - View.MapVehicle.Position.Z;
    const double Length = std::hypot(FX, FZ);
    if (Length > 1e-5) {
        FX /= Length;
        FZ /= Length;
    } else {
        FX = 0.0;
        FZ = 1.0;
    }
    const double RX = FZ, RZ = -FX;
    const double Spacing = std::max(double(View.MapVehicle.Radius) * 2.35, 42.0);
    const double Slot = double(I) - double(N - 1) * 0.5;
    const double Row = std::floor((Slot + 10.0) / 5.0) - 2.0;
    const double Col = Slot - Row * 5.0;
    return Vec3D(Target.X + RX * Col * Spacing - FX * Row * Spacing, 0.0,
                 Target.Z + RZ * Col * Spacing - FZ * Row * Spacing);
}

TEST_F(ground_setup, ObstaclesAndFirstWaypointFollowTheMap)
{
    struct Case
    {
        int SquaresX, SquaresY;
        double O1X, O1Z, O2X, O2Z, WX, WZ;
    };
    const Case Cases[] = {
        {64, 64, 87.04, 46.08, 128.0, 107.52, 184.32, 148.48},
        {128, 128, 110.0, 70.0, 165.0, 130.0, 240.0, 180.0}, // every one at its cap
        {98, 98, 110.0, 70.0, 165.0, 130.0, 240.0, 180.0},   // the caps hold from 333.34 and 388.89
        {96, 64, 110.0, 46.08, 165.0, 107.52, 240.0, 148.48},
    };
    for (const Case& C : Cases) {
        LoadMap(C.SquaresX, C.SquaresY);
        SCOPED_TRACE(std::to_string(C.SquaresX) + " x " + std::to_string(C.SquaresY));
        ASSERT_EQ(View.VehicleObstacles.size(), 2u);
        const VehicleObstacle &A = View.VehicleObstacles[0], &B = View.VehicleObstacles[1];
        EXPECT_DOUBLE_EQ(A.Position.X, C.O1X);
        EXPECT_DOUBLE_EQ(A.Position.Z, C.O1Z);
        EXPECT_DOUBLE_EQ(B.Position.X, C.O2X);
        EXPECT_DOUBLE_EQ(B.Position.Z, C.O2Z);
        EXPECT_EQ(A.Position.Y, 0.0);
        EXPECT_EQ(B.Position.Y, 0.0);
        EXPECT_EQ(A.Radius, 30.0f);
        EXPECT_EQ(B.Radius, 24.0f);
        EXPECT_EQ(A.Health, 100.0f);
        EXPECT_EQ(B.Health, 100.0f);
        // Of 25 vehicles the thirteenth has the slot on the waypoint itself.
        const std::vector<VehicleUnit*> Units = View.GetControllableVehicles();
        ASSERT_EQ(Units.size(), 25u);
        EXPECT_TRUE(Units[12]->bHasTarget);
        EXPECT_NEAR(Units[12]->Target.X, C.WX, 1e-9);
        EXPECT_NEAR(Units[12]->Target.Z, C.WZ, 1e-9);
    }
}

TEST_F(ground_setup, RosterRaiderBlockAndSceneReset)
{
    LoadMap(64, 64, 30.0f);
    // Left over from a previous scene: all of it goes, the laser timers stay.
    View.PlasmaProjectiles.resize(3);
    View.KrogPlasmaProjectiles.resize(2);
    View.PlasmaImpacts.resize(4);
    View.NextPlasmaShotSeconds = View.NextKrogBeamSeconds = View.KrogBeamUntilSeconds = 9.0;
    View.NextKrogPlasmaBurstSeconds = 9.0;
    View.KrogPlasmaBurstRemaining = 5;
    View.NextCorakLaserSeconds = 7.0;
    View.PyroCombatAccumulator = 0.5f;
    View.SelectedVehicles.assign(3, true);
    View.SelectedVehicleIndex = 2;
    View.VehicleLastUpdateMs = 1234;
    View.MapVehicle.Position = Vec3D(99.0, 0.0, 99.0);
    LoadMap(64, 64, 30.0f);
    EXPECT_TRUE(View.PlasmaProjectiles.empty() && View.KrogPlasmaProjectiles.empty() && View.PlasmaImpacts.empty());
    EXPECT_EQ(View.NextPlasmaShotSeconds + View.NextKrogBeamSeconds + View.KrogBeamUntilSeconds +
                  View.NextKrogPlasmaBurstSeconds,
              0.0);
    EXPECT_EQ(View.KrogPlasmaBurstRemaining, 0);
    EXPECT_EQ(View.NextCorakLaserSeconds, 7.0);
    EXPECT_EQ(View.PyroCombatAccumulator, 0.0f);
    EXPECT_EQ(View.VehicleLastUpdateMs, 0u);
    std::vector<bool> Selected(25, false);
    Selected[0] = true;
    EXPECT_EQ(View.SelectedVehicles, Selected);
    EXPECT_EQ(View.SelectedVehicleIndex, 0);

    struct Unit
    {
        const VehicleUnit* V;
        double X, Z;
        float Radius, Mass, MaxSpeed, Accel, Brake, Turn, Slope, MaxHealth;
    };
    const Unit Units[] = {
        {&View.MapVehicle, 0, 0, 18.0f, 1.2f, 72.0f, 42.0f, 42.0f, 110.0f, 32.0f, 100.0f},
        {&View.EscortVehicles[0], -46, -44, 25.0f, 2.1f, 94.5f, 28.0f, 40.0f, 49.4f, 28.0f, 100.0f},
        {&View.EscortVehicles[1], 46, -44, 15.5f, 0.85f, 84.0f, 48.0f, 60.0f, 199.4f, 35.0f, 100.0f},
        {&View.KrogVehicle, -92, 58, 34.0f, 7.5f, 36.0f, 22.0f, 34.0f, 72.0f, 28.0f, 100.0f},
        {&View.PyroVehicle, 70, -20, 12.5f, 1.7f, 54.0f, 38.0f, 62.0f, 114.5f, 17.0f, 960.0f},
    };
    for (const Unit& U : Units) {
        SCOPED_TRACE(std::to_string(U.X) + ", " + std::to_string(U.Z));
        EXPECT_EQ(U.V->Position.X, U.X);
        EXPECT_EQ(U.V->Position.Z, U.Z);
        EXPECT_EQ(float(U.V->Position.Y), Ground(U.X, U.Z)); // no Corak model: on the ground
        EXPECT_EQ(U.V->Radius, U.Radius);
        EXPECT_EQ(U.V->Mass, U.Mass);
        EXPECT_EQ(U.V->MaxSpeed, U.MaxSpeed);
        EXPECT_EQ(U.V->AccelerationRate, U.Accel);
        EXPECT_EQ(U.V->BrakeRate, U.Brake);
        EXPECT_EQ(U.V->TurnRateDegPerSec, U.Turn);
        EXPECT_EQ(U.V->MaxSlopeDeg, U.Slope);
        EXPECT_EQ(U.V->MaxHealth, U.MaxHealth);
        EXPECT_EQ(U.V->Health, U.MaxHealth);
        EXPECT_EQ(U.V->Team, 0);
        EXPECT_EQ(U.V->MovementPriority, 1.0f);
        EXPECT_EQ(U.V->TerrainClearance, 0.0f);
        EXPECT_EQ(U.V->bCanTurnInPlace, U.V == &View.EscortVehicles[0]);
    }

    // Four rows of five, the same on every map; the only units of team 1.
    ASSERT_EQ(View.RaiderVehicles.size(), 20u);
    const std::pair<std::size_t, std::pair<double, double>> Corners[] = {
        {0, {-68, -118}}, {4, {68, -118}}, {5, {-68, -156}}, {19, {68, -232}}, {12, {0, -194}}};
    for (const auto& [I, XZ] : Corners) {
        EXPECT_EQ(View.RaiderVehicles[I].Position.X, XZ.first) << I;
        EXPECT_EQ(View.RaiderVehicles[I].Position.Z, XZ.second) << I;
    }
    for (std::size_t I = 0; I < 20; ++I) {
        const VehicleUnit& R = View.RaiderVehicles[I];
        EXPECT_FLOAT_EQ(R.MovementPriority, 0.5f + 0.01f * float(I)) << I;
        EXPECT_EQ(float(R.Position.Y), Ground(R.Position.X, R.Position.Z)) << I;
        EXPECT_EQ(R.Team, 1);
        EXPECT_EQ(R.MaxHealth, 180.0f);
        EXPECT_EQ(R.Health, 180.0f);
        EXPECT_EQ(R.Mass, 1.2f);
        EXPECT_EQ(R.MaxSlopeDeg, 32.0f);
        EXPECT_EQ(R.YawDeg, 0.0f);
    }
    EXPECT_FLOAT_EQ(View.RaiderVehicles[19].MovementPriority, 0.69f);
}

// No corraid model: the built-in size and tuning, and the summary names a proxy.
TEST_F(ground_setup, WithoutTheCorraidModelTheBuiltInTuningStays)
{
    CorraidDefinition("return { corraid = { maxvelocity = 2.5, collisionvolumescales = \"30 20 36\" } }");
    tarvik_test::LogWatch Log;
    LoadMap(64, 64);
    EXPECT_FALSE(View.bVehicleModelLoaded);
    EXPECT_EQ(View.MapVehicle.Radius, 18.0f);
    for (const VehicleUnit* V : {&View.MapVehicle, &View.RaiderVehicles[0], &View.RaiderVehicles[19]}) {
        EXPECT_EQ(V->MaxSpeed, 72.0f);
        EXPECT_EQ(V->AccelerationRate, 42.0f);
        EXPECT_EQ(V->BrakeRate, 42.0f);
        EXPECT_EQ(V->TurnRateDegPerSec, 110.0f);
    }
    for (const VehicleUnit& R : View.RaiderVehicles)
        EXPECT_FLOAT_EQ(R.Radius, 11.16f);
    const std::vector<std::string> Lines = SetupLines(Log);
    ASSERT_FALSE(Lines.empty());
    EXPECT_NE(Lines.back().find("corraid=proxy corkrog=unavailable"), std::string::npos) << Lines.back();
    for (const std::string& Line : Lines)
        EXPECT_EQ(Line.find("from TechA"), std::string::npos) << Line;
}

// The corraid model of radius 40 sizes the unit; its definition may give the radius and the
// motion, each within its floor and cap, keys it lacks keeping the built-in values.
TEST_F(ground_setup, CorraidSizeAndMotionFromModelAndDefinition)
{
    CorraidModel(40.0f);
    struct Case
    {
        const char* Definition; // null: none
        float Radius, MaxSpeed, Accel, Brake, Turn;
    };
    const Case Cases[] = {
        {nullptr, 19.8f, 72.0f, 42.0f, 42.0f, 110.0f},
        {"maxvelocity = 2.5, acceleration = 0.03, brakerate = 0.02, turnrate = 500", 19.8f, 75.0f, 27.0f, 27.0f,
         82.3974609375f},
        {"maxvelocity = 0.1", 19.8f, 12.0f, 42.0f, 42.0f, 110.0f},
        {"turnrate = 100000", 19.8f, 72.0f, 42.0f, 42.0f, 360.0f},
        {"turnrate = 10", 19.8f, 72.0f, 42.0f, 42.0f, 5.0f},
        {"acceleration = 0.001, brakerate = 0.5", 19.8f, 72.0f, 4.0f, 450.0f, 110.0f},
        {"collisionvolumescales = \"30 20 36\"", 23.4307f, 72.0f, 42.0f, 42.0f, 110.0f},
        {"collisionvolumescales = \"4 1 4\"", 6.0f, 72.0f, 42.0f, 42.0f, 110.0f}, // the floor of 6
    };
    for (const Case& C : Cases) {
        fs::remove(Cache + "/units/corraid.lua");
        if (C.Definition)
            CorraidDefinition(std::string("return { corraid = { ") + C.Definition + " } }");
        LoadMap(64, 64);
        SCOPED_TRACE(C.Definition ? C.Definition : "no definition");
        ASSERT_TRUE(View.bVehicleModelLoaded);
        EXPECT_NEAR(View.MapVehicle.Radius, C.Radius, 1e-3f);
        for (const VehicleUnit* V : {&View.MapVehicle, &View.RaiderVehicles[0], &View.RaiderVehicles[19]}) {
            EXPECT_FLOAT_EQ(V->MaxSpeed, C.MaxSpeed);
            EXPECT_FLOAT_EQ(V->AccelerationRate, C.Accel);
            EXPECT_FLOAT_EQ(V->BrakeRate, C.Brake);
            EXPECT_FLOAT_EQ(V->TurnRateDegPerSec, C.Turn);
        }
        for (const VehicleUnit& R : View.RaiderVehicles)
            EXPECT_FLOAT_EQ(R.Radius, std::max(8.0f, 0.62f * View.MapVehicle.Radius));
        // The escorts keep their own.
        EXPECT_EQ(View.EscortVehicles[0].MaxSpeed, 94.5f);
        EXPECT_EQ(View.EscortVehicles[1].Radius, 15.5f);
    }
    fs::remove(Cache + "/units/corraid.lua");
    LoadMap(64, 64);
    EXPECT_FLOAT_EQ(View.RaiderVehicles[0].Radius, 12.276f);

    // A cache definition without keys passes to the sources' one.
    CorraidDefinition("return { corraid = { name = 'Raider' } }");
    SourceTree.AddUnitText("corraid.lua", "return { corraid = { maxvelocity = 3 } }");
    LoadMap(64, 64);
    EXPECT_FLOAT_EQ(View.MapVehicle.MaxSpeed, 90.0f);
}

TEST_F(ground_setup, CorakClearanceAndKrogSizeFromTheirModels)
{
    struct Case
    {
        float CorakRadius, CorakHeight, Clearance;
        float KrogRadius, Radius;
    };
    const Case Cases[] = {
        {20.0f, 30.0f, 22.0f, 50.0f, 20.4f},   // scales 1.2: 30 x 0.5 x 1.2 + 4, 50 x 1.2 x 0.34
        {100.0f, 30.0f, 12.0f, 10.0f, 20.0f},  // the floors
        {140.0f, 400.0f, 44.0f, 400.0f, 29.92f}, // scale 0.2 and 0.22
    };
    for (const Case& C : Cases) {
        CacheTree.AddModel("core/corak.s3o", ModelBytes(C.CorakRadius, 3, C.CorakHeight));
        CacheTree.AddModel("core/corkrog.s3o", ModelBytes(C.KrogRadius));
        View.bCorakModelLoaded = View.bKrogModelLoaded = false;
        LoadMap(64, 64, 25.0f);
        SCOPED_TRACE(C.CorakRadius);
        const VehicleUnit& Corak = View.EscortVehicles[1];
        EXPECT_FLOAT_EQ(Corak.TerrainClearance, C.Clearance);
        EXPECT_FLOAT_EQ(float(Corak.Position.Y), Ground(46.0, -44.0) + C.Clearance);
        EXPECT_FLOAT_EQ(View.KrogVehicle.Radius, C.Radius);
    }
}

// After all models have loaded, a second map reads only the corraid again (its flag goes with
// the map), writes no Pyro line, reads the flame definition again and starts every unit anew.
TEST_F(ground_setup, SecondMapReadsOnlyTheCorraidModelAgain)
{
    const std::string Corraid = CorraidModel(40.0f);
    for (const char* Name : {"corkrog", "corpyro", "corak", "corabsolutor"})
        CacheTree.AddCubeModel(std::string("core/") + Name + ".s3o");
    CorraidDefinition("return { corraid = { maxvelocity = 2.5 } }");
    Put(FlamePath(), kGsFlame);
    LoadMap(64, 64);
    EXPECT_EQ(View.PyroFlamethrower.Definition().Range, 300.0f);

    Put(FlamePath(), "range 120\n");
    View.MapVehicle.Position = Vec3D(50.0, 0.0, 50.0);
    View.MapVehicle.MaxSpeed = 5.0f;
    tarvik_test::LogWatch Log;
    LoadMap(64, 64);
    EXPECT_EQ(LoadedModelPaths(Log), std::vector<std::string>{Corraid});
    EXPECT_EQ(View.PyroFlamethrower.Definition().Range, 120.0f);
    EXPECT_EQ(View.MapVehicle.Position.X, 0.0);
    EXPECT_EQ(View.MapVehicle.Position.Z, 0.0);
    EXPECT_FLOAT_EQ(View.MapVehicle.MaxSpeed, 75.0f);
    const std::vector<std::string> Lines = SetupLines(Log);
    for (const std::string& Line : Lines)
        EXPECT_NE(Line.rfind("Ostrel Core Pyro", 0), 0u) << Line;
    ASSERT_FALSE(Lines.empty());
    EXPECT_NE(Lines.back().find("corraid=loaded corkrog=loaded"), std::string::npos);
}

TEST_F(ground_setup, EveryLogLineMatchesItsFormat)
{
    const std::string Model = CorraidModel(40.0f);
    CacheTree.AddCubeModel("core/corkrog.s3o");
    CacheTree.AddCubeModel("core/corpyro.s3o");
    const std::string Definition = CorraidDefinition(
        "return { corraid = { maxvelocity = 2.5, acceleration = 0.03, brakerate = 0.02, turnrate = 500,\n"
        "  collisionvolumescales = \"30 20 36\" } }");
    Put(FlamePath(), kGsFlame);
    tarvik_test::LogWatch Log;
    LoadMap(128, 128);
    char Summary[160];
    std::snprintf(Summary, sizeof(Summary), "waypoint=(%.1f, %.1f)", View.MapVehicle.Target.X,
                  View.MapVehicle.Target.Z);
    const std::vector<std::string> Want = {
        "Ostrel Core Pyro: model loaded; flame definition loaded " + FlamePath(),
        "Spring vehicle collision radius from TechA unit definition '" + Definition + "': 23.43",
        "Spring vehicle motion from TechA unit definition '" + Definition +
            "': maxSpeed=75.00 accel=27.00 brake=27.00 turn=82.40 deg/s (authored 500.00)",
        "Spring vehicle collision radius from TechA S3O '" + Model + "': 23.43",
        std::string("Spring vehicle initialized at map origin; ") + Summary + ", corraid=loaded corkrog=loaded",
    };
    EXPECT_EQ(SetupLines(Log), Want);

    // A model without a definition, and a Pyro without its model and flame file.
    fs::remove(Definition);
    fs::remove(FlamePath());
    fs::remove(Cache + "/objects3d/core/corpyro.s3o");
    View.bPyroModelLoaded = false;
    Log.Reset();
    LoadMap(128, 128);
    std::snprintf(Summary, sizeof(Summary), "waypoint=(%.1f, %.1f)", View.MapVehicle.Target.X,
                  View.MapVehicle.Target.Z);
    const std::vector<std::string> WantMissing = {
        "Ostrel Core Pyro: model unavailable; flame definition using built-in defaults; could not open " +
            FlamePath(),
        "Spring vehicle motion stats not found in TechA unit definition; using fallback movement tuning.",
        "Spring vehicle collision radius from TechA S3O '" + Model + "': 19.80",
        std::string("Spring vehicle initialized at map origin; ") + Summary + ", corraid=loaded corkrog=loaded",
    };
    EXPECT_EQ(SetupLines(Log), WantMissing);

    // Without the core object the set-up writes none of its lines (the model loader logs on).
    p = nullptr;
    Log.Reset();
    LoadMap(64, 64);
    EXPECT_TRUE(SetupLines(Log).empty());
    EXPECT_EQ(View.RaiderVehicles.size(), 20u);
    p = &Root;
}

// No job system runs here, so the first plan is applied before the load returns: every
// controllable vehicle drives to its slot round the first waypoint (flat, open ground: the
// goal alone).
TEST_F(ground_setup, FirstPlanSendsEveryVehicleToItsSlot)
{
    LoadMap(128, 128);
    const std::vector<VehicleUnit*> Units = View.GetControllableVehicles();
    ASSERT_EQ(Units.size(), 25u);
    EXPECT_FALSE(View.bVehicleRoutePending);
    for (std::size_t I = 0; I < Units.size(); ++I) {
        const Vec3D Slot = GsSlot(View, Vec3D(240.0, 0.0, 180.0), I, Units.size());
        SCOPED_TRACE(I);
        EXPECT_TRUE(Units[I]->bHasTarget);
        EXPECT_TRUE(Units[I]->WaypointQueue.empty());
        EXPECT_NEAR(Units[I]->Target.X, Slot.X, 1e-6);
        EXPECT_NEAR(Units[I]->Target.Z, Slot.Z, 1e-6);
    }
}

// Air units alone: both loads set the scene up, with its one aircraft and the ground roster;
// with neither kind enabled nothing is set up.
TEST_F(ground_setup, AirUnitsAloneOnBothLoadPaths)
{
    View.bEnableSpringMapUnits = false;
    View.bEnableSpringMapAirUnits = true;
    const std::string Path = WriteMap(64, 64);
    ASSERT_TRUE(View.LoadSpringMap(Path));
    EXPECT_EQ(View.AirSimulation.Units().size(), 1u);
    EXPECT_EQ(View.RaiderVehicles.size(), 20u);

    View.RaiderVehicles.clear();
    ASSERT_TRUE(View.LoadPreparedSpringMap(SpringMapRenderer::PrepareMap(Path, false)));
    EXPECT_EQ(View.AirSimulation.Units().size(), 1u);
    EXPECT_EQ(View.RaiderVehicles.size(), 20u);

    View.bEnableSpringMapAirUnits = false;
    View.RaiderVehicles.clear();
    ASSERT_TRUE(View.LoadPreparedSpringMap(SpringMapRenderer::PrepareMap(Path, false)));
    ASSERT_TRUE(View.LoadSpringMap(Path));
    EXPECT_TRUE(View.AirSimulation.Units().empty());
    EXPECT_TRUE(View.RaiderVehicles.empty());

    View.bEnableSpringMapUnits = true;
    ASSERT_TRUE(View.LoadPreparedSpringMap(SpringMapRenderer::PrepareMap(Path, false)));
    EXPECT_TRUE(View.AirSimulation.Units().empty());
    EXPECT_EQ(View.RaiderVehicles.size(), 20u);
}

// The flame definition and the corraid's local model folder are the configured assets and
// runtime directories; the same names below the working directory are never read.
TEST_F(ground_setup, WorkingDirectoryIsNeverRead)
{
    const std::string Work = Top + "/work";
    Put(Work + "/assets/ostrel/units/corpyro.flame", kGsFlame);
    Put(Work + "/runtime/s3o/corraid.s3o", ModelBytes(40.0f));
    const fs::path Before = fs::current_path();
    ASSERT_EQ(::chdir(Work.c_str()), 0);
    LoadMap(64, 64);
    const bool bModel = View.bVehicleModelLoaded;
    const float Range = View.PyroFlamethrower.Definition().Range;

    Put(FlamePath(), kGsFlame);
    const std::string Local = Put(AppPaths::RuntimeDir() + "/s3o/corraid.s3o", ModelBytes(40.0f));
    LoadMap(64, 64);
    const bool bModelConfigured = View.bVehicleModelLoaded;
    const float RangeConfigured = View.PyroFlamethrower.Definition().Range;
    ASSERT_EQ(::chdir(Before.c_str()), 0);

    EXPECT_FALSE(bModel);
    EXPECT_EQ(Range, FlamethrowerWeaponDef{}.Range);
    EXPECT_TRUE(bModelConfigured);
    EXPECT_EQ(View.VehicleAssetLoader.Model().FilePath, Local);
    EXPECT_EQ(RangeConfigured, 300.0f);
}

} // namespace
