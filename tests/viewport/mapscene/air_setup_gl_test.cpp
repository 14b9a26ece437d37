// The Spring aircraft set-up on headless GL after LoadSpringMap with ground units off: the
// guards, the figure eight's radius per map size, the start state, the tuning from corveng.lua
// (missing keys keep the spawn tuning), the exhaust file or its fallback, the model search and
// its reuse, the log lines, and that only the configured directories are read, never the
// working directory. The TechA tree lies under a temporary HOME.
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "mapscene_env.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAsJetFx = "# two nozzles\nemitter = 3, 0, -9, 0, 0, -1, 1.5, 12, 1, 0.3\n"
                                 "emitter = -3, 0, -9, 0, 0, -1, 1.5, 12, 1, 0.3\n";

using mapscene_test::ModelBytes;

class air_setup : public mapscene_test::SceneTest
{
protected:
    void SetUp() override
    {
        mapscene_test::SceneTest::SetUp();
        View.bEnableSpringMapUnits = false;
        View.bEnableSpringMapAirUnits = true;
    }

    const AirUnit& OnlyUnit() const
    {
        static const AirUnit None;
        const auto& Units = View.AirSimulation.Units();
        EXPECT_EQ(Units.size(), 1u);
        return Units.size() == 1 ? *Units[0] : None;
    }
    static std::vector<std::string> OstrelLines(const tarvik_test::LogWatch& Log)
    {
        return LinesStartingWith(Log, "Ostrel");
    }
    static int LoadModelLines(const tarvik_test::LogWatch& Log) { return int(LoadedModelPaths(Log).size()); }

    tarvik_test::TechACacheBuilder CacheTree{Cache}, SourceTree{Source};
};

TEST_F(air_setup, DisabledAirUnitsOrNoMapClearAndSpawnNothing)
{
    View.AirSimulation.SpawnAircraft();
    View.AirSimulation.SpawnAircraft();
    View.SetupSpringAircraft(); // no map
    EXPECT_TRUE(View.AirSimulation.Units().empty());

    LoadMap(64, 64);
    View.bEnableSpringMapAirUnits = false;
    View.AirSimulation.SpawnAircraft();
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    EXPECT_TRUE(View.AirSimulation.Units().empty());
    EXPECT_TRUE(OstrelLines(Log).empty());

    View.bEnableSpringMapAirUnits = true;
    View.SetupSpringAircraft();
    View.SetupSpringAircraft(); // exactly one aircraft per set-up, the old one gone
    EXPECT_EQ(View.AirSimulation.Units().size(), 1u);
}

TEST_F(air_setup, FigureEightRadiusAndStartFollowTheMap)
{
    struct Case
    {
        int SquaresX, SquaresY;
        float Radius;
    };
    const Case Cases[] = {
        {64, 64, 107.52f}, // 42 % of 256
        {8, 8, 80.0f},     // the floor
        {256, 256, 220.0f}, // the cap
        {128, 48, 80.64f}, // the shorter side decides
        {16, 128, 80.0f},
    };
    for (const Case& C : Cases) {
        LoadMap(C.SquaresX, C.SquaresY, 40.0f);
        View.SpringAircraftTerrainClearance = 120.0f;
        View.SetupSpringAircraft();
        const AirUnit& Unit = OnlyUnit();
        const AircraftComponent& A = Unit.Aircraft;
        const float Altitude = View.GetTerrainHeight(0.0f, 0.0f) + 120.0f;
        SCOPED_TRACE(std::to_string(C.SquaresX) + " x " + std::to_string(C.SquaresY));
        EXPECT_FLOAT_EQ(A.OrbitRadius, C.Radius);
        EXPECT_FLOAT_EQ(A.TargetAltitude, Altitude);
        EXPECT_NEAR(Altitude, 160.0f, 0.01f);
        EXPECT_EQ(A.MovementMode, AirMovementMode::FollowPath);
        ASSERT_EQ(Unit.Flight.Navigator.Points.size(), 96u);
        EXPECT_TRUE(Unit.Flight.Navigator.bLooping);
        // The path at the altitude, reaching the radius across X; the start its first point,
        // the map centre.
        double MaxX = 0.0;
        for (const Vec3D& Point : Unit.Flight.Navigator.Points) {
            EXPECT_FLOAT_EQ(float(Point.Y), Altitude);
            MaxX = std::max(MaxX, std::fabs(Point.X));
        }
        EXPECT_NEAR(MaxX, C.Radius, 1e-3);
        EXPECT_NEAR(A.Position.X, 0.0, 1e-4);
        EXPECT_NEAR(A.Position.Z, 0.0, 1e-4);
        EXPECT_FLOAT_EQ(float(A.Position.Y), Altitude);
        EXPECT_EQ(A.Velocity.Z, 52.0);
        EXPECT_EQ(A.Velocity.X, 0.0);
        EXPECT_EQ(A.Forward.Z, 1.0);
        // The spawn tuning, and the cruise values the terrain following restores.
        EXPECT_EQ(A.Speed, 52.0f);
        EXPECT_EQ(A.MinSpeed, 24.0f);
        EXPECT_EQ(A.MaxSpeed, 96.0f);
        EXPECT_EQ(A.DesiredSpeed, 52.0f);
        EXPECT_EQ(A.Acceleration, 28.0f);
        EXPECT_EQ(A.TurnRateDegPerSecond, 72.0f);
        EXPECT_EQ(A.ClimbRate, 28.0f);
        EXPECT_EQ(A.WaypointAcceptanceRadius, 9.0f);
        EXPECT_EQ(Unit.CruiseSpeed, 52.0f);
        EXPECT_EQ(Unit.CruiseClimbRate, 28.0f);
    }
}

// Missing keys keep the spawn tuning (the record is seeded with it in the file's units); the
// floors and the cap hold for what the file gives.
TEST_F(air_setup, MotionFromTheUnitDefinition)
{
    struct Case
    {
        const char* Text;
        float MaxSpeed, MinSpeed, Acceleration, Turn;
    };
    const Case Cases[] = {
        {"return { corveng = { maxvelocity = 3.2 } }", 96.0f, 33.6f, 28.0f, 72.0f},
        {"return { corveng = { turnrate = 600 } }", 96.0f, 33.6f, 28.0f, 98.876953125f},
        {"return { corveng = { turnRate = 20000 } }", 96.0f, 33.6f, 28.0f, 360.0f},
        {"return { corveng = { maxVelocity = 0.1, acceleration = 0.001, turnrate = 10 } }", 12.0f, 4.2f, 4.0f, 5.0f},
        {"return { corveng = { maxvelocity = 6, acceleration = 0.1, brakerate = 9 } }", 180.0f, 63.0f, 90.0f, 72.0f},
    };
    LoadMap(64, 64);
    for (const Case& C : Cases) {
        CacheTree.AddUnitText("corveng.lua", C.Text);
        View.SetupSpringAircraft();
        const AirUnit& Unit = OnlyUnit();
        const AircraftComponent& A = Unit.Aircraft;
        SCOPED_TRACE(C.Text);
        EXPECT_FLOAT_EQ(A.MaxSpeed, C.MaxSpeed);
        EXPECT_FLOAT_EQ(A.MinSpeed, C.MinSpeed);
        EXPECT_FLOAT_EQ(A.DesiredSpeed, C.MaxSpeed);
        EXPECT_FLOAT_EQ(A.Acceleration, C.Acceleration);
        EXPECT_FLOAT_EQ(A.TurnRateDegPerSecond, C.Turn);
        EXPECT_EQ(A.Speed, 52.0f);
        EXPECT_FLOAT_EQ(Unit.CruiseSpeed, C.MaxSpeed);
        EXPECT_EQ(Unit.CruiseClimbRate, 28.0f);
    }

    // A definition without keys passes to the next candidate; with none readable the spawn
    // tuning stays and no motion line is written.
    CacheTree.AddUnitText("corveng.lua", "return { corveng = { name = 'Talon' } }");
    const std::string SourceDefinition =
        SourceTree.AddUnitText("corveng.lua", "return { corveng = { maxvelocity = 4 } }");
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    EXPECT_FLOAT_EQ(OnlyUnit().Aircraft.MaxSpeed, 120.0f);
    const std::vector<std::string> Lines = OstrelLines(Log);
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines[0], "Ostrel air motion from TechA unit definition '" + SourceDefinition +
                            "': maxSpeed=120.00 accel=28.00 turn=72.00 deg/s (authored 436.91)");

    fs::remove(SourceDefinition);
    Log.Reset();
    View.SetupSpringAircraft();
    EXPECT_EQ(OnlyUnit().Aircraft.MaxSpeed, 96.0f);
    EXPECT_EQ(OnlyUnit().Aircraft.DesiredSpeed, 52.0f);
    for (const std::string& Line : OstrelLines(Log))
        EXPECT_EQ(Line.find("air motion"), std::string::npos) << Line;
}

TEST_F(air_setup, ExhaustFileOrTheOneNozzleFallback)
{
    LoadMap(64, 64);
    const std::string InAssets = AppPaths::AssetsDir() + "/ostrel/effects/corveng.jetfx";
    const std::string InRuntime = AppPaths::RuntimeDir() + "/ostrel/effects/corveng.jetfx";

    // None: one emitter 20 behind the model origin, blowing backwards, and no path to reload.
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    {
        const AirUnit& Unit = OnlyUnit();
        ASSERT_EQ(Unit.ExhaustConfig.Emitters.size(), 1u);
        const JetExhaustEmitterConfig& E = Unit.ExhaustConfig.Emitters[0];
        EXPECT_EQ(E.LocalNozzle.X, 0.0);
        EXPECT_EQ(E.LocalNozzle.Y, 0.0);
        EXPECT_EQ(E.LocalNozzle.Z, -20.0);
        EXPECT_EQ(E.LocalDirection.Z, -1.0);
        EXPECT_EQ(E.CoreRadius, 2.0f);
        EXPECT_EQ(E.BaseLength, 16.0f);
        EXPECT_EQ(E.Brightness, 1.0f);
        EXPECT_EQ(E.ShimmerStrength, 0.25f);
        EXPECT_EQ(Unit.ExhaustConfig.IdleThrottle, JetExhaustConfig{}.IdleThrottle);
        EXPECT_TRUE(Unit.ExhaustDefinitionPath.empty());
        const std::vector<std::string> Lines = OstrelLines(Log);
        ASSERT_EQ(Lines.size(), 2u);
        EXPECT_EQ(Lines[0], "Ostrel jet effects: could not open " + InRuntime + "; using generic fallback");
    }

    // The runtime directory's file alone, then the assets' one before it.
    struct Case
    {
        bool bAssets, bRuntime;
        std::string Want;
    };
    const Case Cases[] = {{false, true, InRuntime}, {true, true, InAssets}, {true, false, InAssets}};
    for (const Case& C : Cases) {
        fs::remove(InAssets);
        fs::remove(InRuntime);
        if (C.bAssets)
            Put(InAssets, kAsJetFx);
        if (C.bRuntime)
            Put(InRuntime, kAsJetFx);
        Log.Reset();
        View.SetupSpringAircraft();
        const AirUnit& Unit = OnlyUnit();
        EXPECT_EQ(Unit.ExhaustDefinitionPath, C.Want);
        ASSERT_EQ(Unit.ExhaustConfig.Emitters.size(), 2u);
        EXPECT_EQ(Unit.ExhaustConfig.Emitters[0].LocalNozzle.X, 3.0);
        const std::vector<std::string> Lines = OstrelLines(Log);
        ASSERT_EQ(Lines.size(), 2u);
        EXPECT_EQ(Lines[0], "Ostrel jet effects loaded: corveng.jetfx");
    }

    // A file that does not parse passes to the next candidate.
    Put(InAssets, "emitter = 1, 2\n");
    Put(InRuntime, kAsJetFx);
    View.SetupSpringAircraft();
    EXPECT_EQ(OnlyUnit().ExhaustDefinitionPath, InRuntime);
}

TEST_F(air_setup, ModelSearchOrderAndReuse)
{
    LoadMap(64, 64);
    const std::string InCache = Cache + "/objects3d/core/corveng.s3o";
    const std::string InSource = SourceTree.AddModel("core/corveng.s3o", ModelBytes(12.0f));
    const std::string InLocal = AppPaths::RuntimeDir() + "/s3o/corveng.s3o";

    // The local folder comes first, the cache before the source tree; an empty file, a file
    // that is no model and a model without vertices pass to the next candidate.
    struct Case
    {
        std::optional<std::string> Local;
        bool bCache;
        std::string Want;
        float WantRadius;
    };
    const Case Cases[] = {
        {ModelBytes(10.0f), true, InLocal, 10.0f},
        {std::nullopt, true, InCache, 11.0f},
        {std::nullopt, false, InSource, 12.0f},
        {std::string(), true, InCache, 11.0f},
        {std::string("not an S3O model at all"), true, InCache, 11.0f},
        {ModelBytes(13.0f, 0), false, InSource, 12.0f},
    };
    for (const Case& C : Cases) {
        fs::remove(InLocal);
        if (C.Local)
            Put(InLocal, *C.Local);
        fs::remove(InCache);
        if (C.bCache)
            CacheTree.AddModel("core/corveng.s3o", ModelBytes(11.0f));
        View.bAirUnitModelLoaded = false;
        View.SetupSpringAircraft();
        SCOPED_TRACE(C.Want);
        EXPECT_TRUE(View.bAirUnitModelLoaded);
        EXPECT_EQ(View.AirUnitAssetLoader.Model().FilePath, C.Want);
        EXPECT_FLOAT_EQ(View.AirUnitAssetLoader.Model().Radius, C.WantRadius);
        EXPECT_FALSE(View.AirUnitAssetLoader.RenderVertices().empty());
    }

    // Loaded once: a second set-up reads no model and still reports it.
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    EXPECT_EQ(LoadModelLines(Log), 0);
    EXPECT_EQ(View.AirUnitAssetLoader.Model().FilePath, InSource);
    const std::vector<std::string> Lines = OstrelLines(Log);
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.back(), "Ostrel air unit initialized: Vorir Iduraded=loaded, figure-eight radius=107.5 "
                            "clearance=120.0");
}

TEST_F(air_setup, MissingModelIsRetriedAtTheNextSetUp)
{
    LoadMap(64, 64);
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    EXPECT_FALSE(View.bAirUnitModelLoaded);
    EXPECT_EQ(OnlyUnit().Aircraft.MaxSpeed, 96.0f); // the aircraft is there all the same
    ASSERT_FALSE(OstrelLines(Log).empty());
    EXPECT_EQ(OstrelLines(Log).back(), "Ostrel air unit initialized: Vorir Iduraded=unavailable, "
                                       "figure-eight radius=107.5 clearance=120.0");

    SourceTree.AddModel("core/corveng.s3o", ModelBytes(12.0f));
    Log.Reset();
    View.SpringAircraftTerrainClearance = 75.5f;
    View.SetupSpringAircraft();
    EXPECT_TRUE(View.bAirUnitModelLoaded);
    EXPECT_EQ(LoadModelLines(Log), 1);
    EXPECT_EQ(OstrelLines(Log).back(), "Ostrel air unit initialized: Vorir Iduraded=loaded, "
                                       "figure-eight radius=107.5 clearance=75.5");
}

TEST_F(air_setup, EveryLogLineMatchesItsFormat)
{
    LoadMap(8, 8);
    const std::string Definition = CacheTree.AddUnitText(
        "corveng.lua", "return { corveng = { maxvelocity = 5.5, acceleration = 0.05, turnrate = 600 } }");
    Put(AppPaths::AssetsDir() + "/ostrel/effects/corveng.jetfx", kAsJetFx);
    tarvik_test::LogWatch Log;
    View.SetupSpringAircraft();
    const std::vector<std::string> Want = {
        "Ostrel air motion from TechA unit definition '" + Definition +
            "': maxSpeed=165.00 accel=45.00 turn=98.88 deg/s (authored 600.00)",
        "Ostrel jet effects loaded: corveng.jetfx",
        "Ostrel air unit initialized: Vorir Iduraded=unavailable, figure-eight radius=80.0 clearance=120.0",
    };
    EXPECT_EQ(OstrelLines(Log), Want);

    // Without the core object nothing is logged and the set-up is the same.
    p = nullptr;
    Log.Reset();
    View.SetupSpringAircraft();
    EXPECT_TRUE(OstrelLines(Log).empty());
    EXPECT_FLOAT_EQ(OnlyUnit().Aircraft.MaxSpeed, 165.0f);
    p = &Root;
}

// The model, the definition and the exhaust file come from the configured directories and the
// cache below HOME; the same names in the working directory are never read.
TEST_F(air_setup, WorkingDirectoryIsNeverRead)
{
    LoadMap(64, 64);
    const std::string Work = Top + "/work";
    Put(Work + "/runtime/s3o/corveng.s3o", ModelBytes(10.0f));
    Put(Work + "/assets/ostrel/effects/corveng.jetfx", kAsJetFx);
    Put(Work + "/runtime/ostrel/effects/corveng.jetfx", kAsJetFx);
    const fs::path Before = fs::current_path();
    ASSERT_EQ(::chdir(Work.c_str()), 0);
    View.SetupSpringAircraft();
    const bool bModel = View.bAirUnitModelLoaded;
    const std::size_t Emitters = OnlyUnit().ExhaustConfig.Emitters.size();
    const std::string ExhaustPath = OnlyUnit().ExhaustDefinitionPath;
    const float MaxSpeed = OnlyUnit().Aircraft.MaxSpeed;

    // The same files in the configured places are found, from the same working directory.
    Put(AppPaths::RuntimeDir() + "/s3o/corveng.s3o", ModelBytes(10.0f));
    Put(AppPaths::RuntimeDir() + "/ostrel/effects/corveng.jetfx", kAsJetFx);
    View.SetupSpringAircraft();
    const bool bModelConfigured = View.bAirUnitModelLoaded;
    const std::string ConfiguredPath = OnlyUnit().ExhaustDefinitionPath;
    ASSERT_EQ(::chdir(Before.c_str()), 0);

    EXPECT_FALSE(bModel);
    EXPECT_EQ(Emitters, 1u);
    EXPECT_TRUE(ExhaustPath.empty());
    EXPECT_EQ(MaxSpeed, 96.0f);
    EXPECT_TRUE(bModelConfigured);
    EXPECT_EQ(View.AirUnitAssetLoader.Model().FilePath, AppPaths::RuntimeDir() + "/s3o/corveng.s3o");
    EXPECT_EQ(ConfiguredPath, AppPaths::RuntimeDir() + "/ostrel/effects/corveng.jetfx");
}

} // namespace
