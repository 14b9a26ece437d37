// GLViewport's aircraft on a Spring map: the set-up of the scene's one TechA Talon and the
// terrain following that runs before every air step.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/core.h"
#include "services/app_paths.h"
#include "spring/airsim_debug.h"
#include "viewport/glviewport_readers_internal.h"
#include "viewport/techa_asset_paths.h"

namespace {

// TechA definitions count per game frame, 30 frames to the second, and turn in 65536 angle
// units to a full circle.
constexpr float kAirFramesPerSecond = 30.0f;
constexpr float kAirDegreesPerHeadingUnit = 360.0f / 65536.0f; // 0.0054931640625
constexpr float kMaxTerrainClimbRate = 180.0f;

// The spawn tuning of the Talon, also the values a definition without some keys keeps.
constexpr float kAirStartSpeed = 52.0f, kAirMinSpeed = 24.0f, kAirMaxSpeed = 96.0f, kAirAcceleration = 28.0f,
                kAirTurnRate = 72.0f, kAirClimbRate = 28.0f, kAirAcceptanceRadius = 9.0f;

// The exhaust file, from the configured assets, then the runtime directory.
std::vector<std::string> AirExhaustCandidates()
{
    std::vector<std::string> Out;
    for (const std::string& Root : {AppPaths::AssetsDir(), AppPaths::RuntimeDir()}) {
        const std::string Path = TechAJoinPath(Root, "ostrel/effects/corveng.jetfx");
        if (!Path.empty())
            Out.push_back(Path);
    }
    return Out;
}

// The terrain under a horizontal point, clamped into the map first.
float AirTerrainAt(const SpringMapRenderer& Map, float HalfWidth, float HalfLength, float X, float Z)
{
    return Map.GetTerrainHeight(std::clamp(X, -HalfWidth, HalfWidth), std::clamp(Z, -HalfLength, HalfLength));
}

} // namespace

void GLViewport::SetupSpringAircraft()
{
    AirSimulation.Clear();
    if (!bEnableSpringMapAirUnits || !SpringMap.IsLoaded())
        return;

    const SpringMapLoader& Map = SpringMap.GetMap();
    const float Width = float(Map.MapSquaresX) * float(Map.SquareSize);
    const float Length = float(Map.MapSquaresY) * float(Map.SquareSize);
    // 42 % of the smaller half extent, kept between 80 and 220.
    const float Radius = std::max(std::min(std::min(Width * 0.5f * 0.42f, Length * 0.5f * 0.42f), 220.0f), 80.0f);
    const float Altitude = SpringMap.GetTerrainHeight(0.0f, 0.0f) + SpringAircraftTerrainClearance;

    const TechASearchRoots Roots = TechAAssetSearchRoots();
    if (!bAirUnitModelLoaded)
        bAirUnitModelLoaded =
            LoadTechAModelFromCandidates(AirUnitAssetLoader, TechAModelCandidates(Roots, "corveng.s3o", true));

    AirUnit& Unit = AirSimulation.SpawnAircraft();
    AircraftComponent& Craft = Unit.Aircraft;
    Craft.OrbitCenter = Vec3D(0.0, 0.0, 0.0);
    Craft.TargetAltitude = Altitude;
    Craft.OrbitRadius = Radius;
    Craft.Speed = kAirStartSpeed;
    Craft.MinSpeed = kAirMinSpeed;
    Craft.MaxSpeed = kAirMaxSpeed;
    Craft.DesiredSpeed = kAirStartSpeed;
    Craft.Acceleration = kAirAcceleration;
    Craft.TurnRateDegPerSecond = kAirTurnRate;
    Craft.ClimbRate = kAirClimbRate;
    Craft.WaypointAcceptanceRadius = kAirAcceptanceRadius;

    for (const std::string& Definition : TechAUnitDefinitionCandidates(Roots, "corveng.lua")) {
        // Seeded with the tuning above in the definition's units, so a key the file lacks
        // keeps that value rather than falling to the floors below.
        tarvik_viewport::TechAMovementStats Stats;
        Stats.MaxVelocity = kAirMaxSpeed / kAirFramesPerSecond;
        Stats.Acceleration = kAirAcceleration / (kAirFramesPerSecond * kAirFramesPerSecond);
        Stats.TurnRate = kAirTurnRate / (kAirDegreesPerHeadingUnit * kAirFramesPerSecond);
        if (!tarvik_viewport::LoadTechAMovementStats(Definition, Stats))
            continue;
        Craft.MaxSpeed = std::max(12.0f, Stats.MaxVelocity * kAirFramesPerSecond);
        Craft.Acceleration = std::max(4.0f, Stats.Acceleration * kAirFramesPerSecond * kAirFramesPerSecond);
        Craft.MinSpeed = 0.35f * Craft.MaxSpeed;
        Craft.DesiredSpeed = Craft.MaxSpeed;
        Craft.TurnRateDegPerSecond =
            std::min(360.0f, std::max(5.0f, Stats.TurnRate * kAirDegreesPerHeadingUnit * kAirFramesPerSecond));
        if (p)
            Core::Info("Ostrel air motion from TechA unit definition '%s': maxSpeed=%.2f accel=%.2f turn=%.2f deg/s "
                       "(authored %.2f)\n",
                       Definition.c_str(), double(Craft.MaxSpeed), double(Craft.Acceleration),
                       double(Craft.TurnRateDegPerSecond), double(Stats.TurnRate));
        break;
    }
    Unit.CruiseSpeed = Craft.DesiredSpeed;
    Unit.CruiseClimbRate = Craft.ClimbRate;

    std::string ExhaustError;
    bool bExhaustLoaded = false;
    for (const std::string& Candidate : AirExhaustCandidates()) {
        ExhaustError.clear();
        if (!LoadJetExhaustConfigFile(Candidate, Unit.ExhaustConfig, &ExhaustError))
            continue;
        bExhaustLoaded = true;
        Unit.ExhaustDefinitionPath = Candidate;
        if (p)
            Core::Info("Ostrel jet effects loaded: %s\n", ExhaustError.empty() ? "corveng.jetfx" : ExhaustError.c_str());
        break;
    }
    if (!bExhaustLoaded) {
        JetExhaustEmitterConfig Nozzle;
        Nozzle.LocalNozzle = Vec3D(0.0, 0.0, -20.0);
        Nozzle.LocalDirection = Vec3D(0.0, 0.0, -1.0);
        Nozzle.CoreRadius = 2.0f;
        Nozzle.BaseLength = 16.0f;
        Nozzle.Brightness = 1.0f;
        Nozzle.ShimmerStrength = 0.25f;
        Unit.ExhaustConfig.Emitters.assign(1, Nozzle);
        if (p)
            Core::Info("Ostrel jet effects: %s; using generic fallback\n", ExhaustError.c_str());
    }

    Craft.MovementMode = AirMovementMode::FollowPath;
    Unit.Flight.Navigator.SetPath(AirDebugRenderer::MakeFigureEightPath(Vec3D(0.0, 0.0, 0.0), Radius, Altitude, 96),
                                  true);
    if (const Vec3D* Start = Unit.Flight.Navigator.CurrentTarget())
        Craft.Position = *Start;
    Craft.Velocity = Vec3D(0.0, 0.0, Craft.Speed);
    Craft.Forward = Vec3D(0.0, 0.0, 1.0);

    if (p)
        Core::Info("Ostrel air unit initialized: Vorir Iduraded=%s, figure-eight radius=%.1f clearance=%.1f\n",
                   bAirUnitModelLoaded ? "loaded" : "unavailable", double(Radius),
                   double(SpringAircraftTerrainClearance));
}

void GLViewport::UpdateSpringAircraftTerrainNavigation(AirUnit& airUnit)
{
    if (!SpringMap.IsLoaded())
        return;
    AircraftComponent& Craft = airUnit.Aircraft;

    // The frame's slow-down or steep climb lasts one frame: start from the cruise values.
    if (airUnit.CruiseSpeed <= 0.0f)
        airUnit.CruiseSpeed = Craft.DesiredSpeed;
    if (airUnit.CruiseClimbRate <= 0.0f)
        airUnit.CruiseClimbRate = Craft.ClimbRate;
    Craft.DesiredSpeed = airUnit.CruiseSpeed;
    Craft.ClimbRate = airUnit.CruiseClimbRate;

    const SpringMapLoader& Map = SpringMap.GetMap();
    const float HalfWidth = float(Map.MapSquaresX) * float(Map.SquareSize) / 2.0f;
    const float HalfLength = float(Map.MapSquaresY) * float(Map.SquareSize) / 2.0f;
    const float Step = std::max(16.0f, 1.5f * float(Map.SquareSize));

    float Remaining = std::min(SpringAircraftTerrainLookAheadMaxDistance,
                               std::max(SpringAircraftTerrainLookAheadMinDistance,
                                        Craft.Speed * SpringAircraftTerrainLookAheadSeconds));
    float FromX = float(Craft.Position.X), FromZ = float(Craft.Position.Z);
    float Travelled = 0.0f;
    float Highest = AirTerrainAt(SpringMap, HalfWidth, HalfLength, FromX, FromZ);
    float HighestDistance = 0.0f;

    // One leg of the walk towards (ToX, ToZ), as far as the look-ahead still reaches. Among
    // equal heights the nearest stays.
    const auto sampleSegment = [&](float ToX, float ToZ) {
        if (Remaining <= 0.01f)
            return;
        const float DX = ToX - FromX, DZ = ToZ - FromZ;
        const float SegmentLength = std::hypot(DX, DZ);
        if (SegmentLength <= 0.01f)
            return;
        const float Travel = std::min(Remaining, SegmentLength);
        const int Count = std::max(1, int(std::ceil(Travel / Step)));
        for (int K = 1; K <= Count; ++K) {
            const float T = float(K) * Travel / float(Count);
            const float H = AirTerrainAt(SpringMap, HalfWidth, HalfLength, FromX + DX * T / SegmentLength,
                                         FromZ + DZ * T / SegmentLength);
            if (H > Highest) {
                Highest = H;
                HighestDistance = Travelled + T;
            }
        }
        FromX += DX * Travel / SegmentLength;
        FromZ += DZ * Travel / SegmentLength;
        Remaining -= Travel;
        Travelled += Travel;
    };

    // The route ahead, not wrapping round a looping path, then straight on along the heading.
    if (Craft.MovementMode == AirMovementMode::FollowPath || Craft.MovementMode == AirMovementMode::Patrol) {
        const std::vector<Vec3D>& Points = airUnit.Flight.Navigator.Points;
        for (std::size_t I = std::min(Craft.CurrentWaypointIndex, Points.size()); I < Points.size() && Remaining > 0.01f;
             ++I)
            sampleSegment(float(Points[I].X), float(Points[I].Z));
    }
    const float HeadingLength = std::hypot(float(Craft.Forward.X), float(Craft.Forward.Z));
    if (Remaining > 0.01f && HeadingLength > 0.001f)
        sampleSegment(FromX + float(Craft.Forward.X) / HeadingLength * Remaining,
                      FromZ + float(Craft.Forward.Z) / HeadingLength * Remaining);

    Craft.TargetAltitude = Highest + SpringAircraftTerrainClearance;
    const float ClimbNeeded = std::max(0.0f, Craft.TargetAltitude - float(Craft.Position.Y));
    // The highest ground right below: the controller climbs at its cruise rate.
    if (ClimbNeeded <= 0.01f || HighestDistance <= 0.01f)
        return;
    const float TimeToPeak = std::max(0.18f, HighestDistance / std::max(1.0f, Craft.Speed));
    const float RequiredClimbRate = ClimbNeeded / TimeToPeak * 1.15f;
    Craft.ClimbRate = std::max(airUnit.CruiseClimbRate, std::min(kMaxTerrainClimbRate, RequiredClimbRate));
    // Even the steepest climb is late: slow down so that it reaches the height in time, with a
    // 12 % margin.
    if (RequiredClimbRate > kMaxTerrainClimbRate)
        Craft.DesiredSpeed = std::max(
            Craft.MinSpeed, std::min(airUnit.CruiseSpeed, HighestDistance * kMaxTerrainClimbRate / ClimbNeeded * 0.88f));
}
