// GLViewport's ground units on a freshly loaded Spring map: the roster of TechA units at their
// start places, the obstacles, the selection, the aircraft, the unit models and effect
// textures still missing, the corraid's tuning from its unit definition and the first order.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "gfx/image_decode.h"
#include "services/app_paths.h"
#include "viewport/glviewport_readers_internal.h"
#include "viewport/techa_asset_paths.h"

namespace {

// TechA definitions count per game frame, 30 frames to the second, and turn in 65536 angle
// units to a full circle.
constexpr double kSpringVelocityToWorldPerSecond = 30.0;
constexpr double kSpringAccelerationToWorldPerSecond2 = 900.0;
constexpr double kSpringHeadingUnitsPerTurn = 65536.0;
constexpr double kSpringSimulationFramesPerSecond = 30.0;
constexpr double kDegreesPerTurn = 360.0;

struct SetupTuning
{
    float Radius, Mass, MaxSpeed, AccelerationRate, BrakeRate, TurnRateDegPerSec, MaxSlopeDeg;
};

// A default unit at (X, ground, Z) with the roster's tuning.
void SetupPlaceUnit(VehicleUnit& Unit, const SpringMapRenderer& Map, double X, double Z, const SetupTuning& T)
{
    Unit = VehicleUnit{};
    Unit.Position = Vec3D(X, double(Map.GetTerrainHeight(float(X), float(Z))), Z);
    Unit.Radius = T.Radius;
    Unit.Mass = T.Mass;
    Unit.MaxSpeed = T.MaxSpeed;
    Unit.AccelerationRate = T.AccelerationRate;
    Unit.BrakeRate = T.BrakeRate;
    Unit.TurnRateDegPerSec = T.TurnRateDegPerSec;
    Unit.MaxSlopeDeg = T.MaxSlopeDeg;
}

// One effect bitmap into a new linear-filtered texture, once: a field already set is kept, a
// bitmap that does not decode leaves it 0 for the next set-up, and so does an upload the GL
// refuses (its name is deleted, no half-made texture stays).
void SetupLoadTexture(GLuint& Field, const std::string& Path, bool bWrap)
{
    if (Field != 0)
        return;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    if (!LoadImageRGBAFromFile(Path, Pixels, Width, Height))
        return;
    // Errors left by earlier drawing must not be taken for this upload's (bounded: a lost
    // context keeps reporting one).
    for (int I = 0; I < 16 && glGetError() != GL_NO_ERROR; ++I)
        continue;
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (bWrap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows are tightly packed
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    const bool bFailed = glGetError() != GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (bFailed) {
        glDeleteTextures(1, &Texture);
        return;
    }
    Field = Texture;
}

const char* SetupLoadedText(bool bLoaded, const char* Missing)
{
    return bLoaded ? "loaded" : Missing;
}

} // namespace

void GLViewport::SetupSpringVehicle()
{
    const SpringMapLoader& Map = SpringMap.GetMap();
    if (!Map.bLoaded || SpringMap.GetIndexCount() <= 0)
        return;
    const auto Ground = [this](double X, double Z) { return double(SpringMap.GetTerrainHeight(float(X), float(Z))); };

    // The map vehicle (corraid) at the centre; the raiders copy it as it stands here.
    SetupPlaceUnit(MapVehicle, SpringMap, 0.0, 0.0, {18.0f, 1.2f, 72.0f, 42.0f, 42.0f, 110.0f, 32.0f});
    const double XExtent = double(Map.MapSquaresX) * double(Map.SquareSize) * 0.5;
    const double ZExtent = double(Map.MapSquaresY) * double(Map.SquareSize) * 0.5;

    // The escorts: the Absolutor and the Corak.
    SetupPlaceUnit(EscortVehicles[0], SpringMap, -46.0, -44.0, {25.0f, 2.1f, 94.5f, 28.0f, 40.0f, 49.4f, 28.0f});
    EscortVehicles[0].bCanTurnInPlace = true;
    SetupPlaceUnit(EscortVehicles[1], SpringMap, 46.0, -44.0, {15.5f, 0.85f, 84.0f, 48.0f, 60.0f, 199.4f, 35.0f});

    // Twenty raiders of team 1 in four rows of five behind the map vehicle.
    RaiderVehicles.assign(20, VehicleUnit{});
    for (std::size_t I = 0; I < RaiderVehicles.size(); ++I) {
        VehicleUnit& Raider = RaiderVehicles[I];
        Raider = MapVehicle;
        const double X = double(int(I % 5) - 2) * 34.0;
        const double Z = -118.0 - double(I / 5) * 38.0;
        Raider.Position = Vec3D(X, Ground(X, Z), Z);
        Raider.Target = Raider.Position;
        Raider.WaypointQueue.clear();
        Raider.bHasTarget = false;
        Raider.YawDeg = 0.0f;
        Raider.Velocity = Vec3D(0.0, 0.0, 0.0);
        Raider.ExternalVelocity = Vec3D(0.0, 0.0, 0.0);
        Raider.MovementPriority = 0.5f + 0.01f * float(I);
        Raider.MaxHealth = Raider.Health = 180.0f;
        Raider.Team = 1;
    }

    SetupPlaceUnit(KrogVehicle, SpringMap, -92.0, 58.0, {34.0f, 7.5f, 36.0f, 22.0f, 34.0f, 72.0f, 28.0f});

    SetupPlaceUnit(PyroVehicle, SpringMap, 70.0, -20.0, {12.5f, 1.7f, 54.0f, 38.0f, 62.0f, 114.5f, 17.0f});
    PyroVehicle.Team = 0;
    PyroVehicle.MaxHealth = PyroVehicle.Health = 960.0f;
    // Read on every set-up, so edits to the file show with the next map.
    std::string PyroFlameStatus;
    PyroFlamethrower.LoadDefinition(TechAJoinPath(AppPaths::AssetsDir(), "ostrel/units/corpyro.flame"),
                                    &PyroFlameStatus);
    PyroCombatAccumulator = 0.0f;

    SelectedVehicles.assign(RaiderVehicles.size() + 5, false);
    SelectedVehicles[0] = true;
    SelectedVehicleIndex = 0;
    VehicleObstacles = {
        VehicleObstacle{Vec3D(std::min(110.0, 0.34 * XExtent), 0.0, std::min(70.0, 0.18 * ZExtent)), 30.0f, 100.0f},
        VehicleObstacle{Vec3D(std::min(165.0, 0.5 * XExtent), 0.0, std::min(130.0, 0.42 * ZExtent)), 24.0f, 100.0f},
    };

    VehicleLastUpdateMs = 0;
    SetupSpringAircraft();
    PlasmaProjectiles.clear();
    KrogPlasmaProjectiles.clear();
    PlasmaImpacts.clear();
    KrogBeamUntilSeconds = NextKrogPlasmaBurstSeconds = NextPlasmaShotSeconds = NextKrogBeamSeconds = 0.0;
    KrogPlasmaBurstRemaining = 0;

    // Models still missing. The corraid's flag is cleared with every map, the others load once
    // per viewport.
    const TechASearchRoots Roots = TechAAssetSearchRoots();
    if (!bVehicleModelLoaded)
        bVehicleModelLoaded =
            LoadTechAModelFromCandidates(VehicleAssetLoader, TechAModelCandidates(Roots, "corraid.s3o", true));
    if (!bKrogModelLoaded) {
        bKrogModelLoaded =
            LoadTechAModelFromCandidates(KrogAssetLoader, TechAModelCandidates(Roots, "corkrog.s3o", false));
        if (bKrogModelLoaded)
            KrogAnimation.Bind(KrogAssetLoader.Model());
    }
    if (!bPyroModelLoaded) {
        bPyroModelLoaded =
            LoadTechAModelFromCandidates(PyroAssetLoader, TechAModelCandidates(Roots, "corpyro.s3o", false));
        if (p)
            Core::Info("Ostrel Core Pyro: model %s; flame definition %s\n",
                       SetupLoadedText(bPyroModelLoaded, "unavailable"), PyroFlameStatus.c_str());
    }
    if (!bCorakModelLoaded) {
        bCorakModelLoaded =
            LoadTechAModelFromCandidates(CorakAssetLoader, TechAModelCandidates(Roots, "corak.s3o", false));
        if (bCorakModelLoaded)
            CorakAnimation.Bind(CorakAssetLoader.Model());
    }
    if (!bAbsolutorModelLoaded)
        bAbsolutorModelLoaded = LoadTechAModelFromCandidates(AbsolutorAssetLoader,
                                                             TechAModelCandidates(Roots, "corabsolutor.s3o", false));

    // The corraid's size and motion from its model and unit definition.
    if (bVehicleModelLoaded) {
        const S3OModel& Model = VehicleAssetLoader.Model();
        const float ModelRadius = Model.Radius > 1.0f ? Model.Radius : 1.0f;
        const float ModelScale = std::min(1.2f, std::max(0.04f, 36.0f / ModelRadius));
        float CollisionRadius = std::max(6.0f, ModelRadius * ModelScale * 0.55f);
        const std::vector<std::string> UnitDefinitions = TechAUnitDefinitionCandidates(Roots, "corraid.lua");
        for (const std::string& Definition : UnitDefinitions) {
            float AuthoredRadius = 0.0f;
            if (!tarvik_viewport::LoadTechACollisionRadius(Definition, AuthoredRadius))
                continue;
            CollisionRadius = std::max(6.0f, AuthoredRadius);
            if (p)
                Core::Info("Spring vehicle collision radius from TechA unit definition '%s': %.2f\n",
                           Definition.c_str(), double(CollisionRadius));
            break;
        }

        // Seeded with the current tuning in the definition's units, so a missing key keeps it;
        // what one candidate finds carries over to the next.
        tarvik_viewport::TechAMovementStats AuthoredMotion;
        AuthoredMotion.MaxVelocity = float(MapVehicle.MaxSpeed / kSpringVelocityToWorldPerSecond);
        AuthoredMotion.Acceleration = float(MapVehicle.AccelerationRate / kSpringAccelerationToWorldPerSecond2);
        AuthoredMotion.BrakeRate = float(MapVehicle.BrakeRate / kSpringAccelerationToWorldPerSecond2);
        AuthoredMotion.TurnRate = float(MapVehicle.TurnRateDegPerSec * kSpringHeadingUnitsPerTurn /
                                        (kDegreesPerTurn * kSpringSimulationFramesPerSecond));
        bool bHaveMotion = false;
        for (const std::string& Definition : UnitDefinitions) {
            if (!tarvik_viewport::LoadTechAMovementStats(Definition, AuthoredMotion))
                continue;
            bHaveMotion = true;
            const float Speed = std::max(12.0f, float(AuthoredMotion.MaxVelocity * kSpringVelocityToWorldPerSecond));
            const float Acceleration =
                std::max(4.0f, float(AuthoredMotion.Acceleration * kSpringAccelerationToWorldPerSecond2));
            // Braking is never weaker than accelerating.
            const float Brake =
                std::max(float(AuthoredMotion.BrakeRate * kSpringAccelerationToWorldPerSecond2), Acceleration);
            const float Turn = std::min(
                360.0f, std::max(5.0f, float(AuthoredMotion.TurnRate * kDegreesPerTurn / kSpringHeadingUnitsPerTurn *
                                             kSpringSimulationFramesPerSecond)));
            // The raiders are the map vehicle's kind: they drive the same.
            const auto Retune = [&](VehicleUnit& Unit) {
                Unit.MaxSpeed = Speed;
                Unit.AccelerationRate = Acceleration;
                Unit.BrakeRate = Brake;
                Unit.TurnRateDegPerSec = Turn;
            };
            Retune(MapVehicle);
            for (VehicleUnit& Raider : RaiderVehicles)
                Retune(Raider);
            if (p)
                Core::Info("Spring vehicle motion from TechA unit definition '%s': maxSpeed=%.2f accel=%.2f brake=%.2f "
                           "turn=%.2f deg/s (authored %.2f)\n",
                           Definition.c_str(), double(Speed), double(Acceleration), double(Brake), double(Turn),
                           double(AuthoredMotion.TurnRate));
            break;
        }
        if (!bHaveMotion && p)
            Core::Info("Spring vehicle motion stats not found in TechA unit definition; using fallback movement "
                       "tuning.\n");
        MapVehicle.Radius = CollisionRadius;
        if (p)
            Core::Info("Spring vehicle collision radius from TechA S3O '%s': %.2f\n", Model.FilePath.c_str(),
                       double(CollisionRadius));
    }
    for (VehicleUnit& Raider : RaiderVehicles)
        Raider.Radius = std::max(8.0f, 0.62f * MapVehicle.Radius);

    // The Corak hovers: its clearance from the model's height.
    if (bCorakModelLoaded) {
        const S3OModel& Model = CorakAssetLoader.Model();
        const float R1 = Model.Radius > 1.0f ? Model.Radius : 1.0f;
        const float CorakScale = std::min(1.2f, std::max(0.04f, 28.0f / R1));
        VehicleUnit& Corak = EscortVehicles[1];
        Corak.TerrainClearance = std::max(12.0f, Model.Height * 0.5f * CorakScale + 4.0f);
        Corak.Position.Y = Ground(Corak.Position.X, Corak.Position.Z) + double(Corak.TerrainClearance);
    }
    if (bKrogModelLoaded) {
        const float Radius = KrogAssetLoader.Model().Radius;
        const float KrogRadius = Radius > 1.0f ? Radius : 1.0f;
        const float KrogScale = std::min(1.2f, std::max(0.04f, 88.0f / KrogRadius));
        KrogVehicle.Radius = std::max(20.0f, KrogRadius * KrogScale * 0.34f);
    }

    SetVehicleWaypoint(Vec3D(std::min(240.0, 0.72 * XExtent), 0.0, std::min(180.0, 0.58 * ZExtent)));

    // Effect bitmaps of the game sources; the plasma sprite keeps the default wrap.
    const std::string Bitmaps = TechAJoinPath(Roots.SourceTree, "bitmaps");
    SetupLoadTexture(PlasmaSpriteTexture, TechAJoinPath(Bitmaps, "plasmaball/plasmaball01.tga"), false);
    SetupLoadTexture(KrogBeamTexture, TechAJoinPath(Bitmaps, "Type4Beam.tga"), true);
    SetupLoadTexture(AbsolutorBeamTexture, TechAJoinPath(Bitmaps, "beamrifle.tga"), true);
    SetupLoadTexture(FlameSpriteTexture, TechAJoinPath(Bitmaps, "flame1.tga"), true);
    SetupLoadTexture(LaserFlareTexture, TechAJoinPath(Bitmaps, "flare.tga"), true);
    SetupLoadTexture(KrogPlasmaImpactTexture, TechAJoinPath(Bitmaps, "gpl/groundflash.tga"), true);
    SetupLoadTexture(KrogPlasmaImpactRingTexture, TechAJoinPath(Bitmaps, "gpl/lups/groundring.png"), true);

    if (p)
        Core::Info("Spring vehicle initialized at map origin; waypoint=(%.1f, %.1f), corraid=%s corkrog=%s\n",
                   MapVehicle.Target.X, MapVehicle.Target.Z, SetupLoadedText(bVehicleModelLoaded, "proxy"),
                   SetupLoadedText(bKrogModelLoaded, "unavailable"));
}
