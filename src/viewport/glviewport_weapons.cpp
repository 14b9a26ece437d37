// GLViewport's unit weapons, stepped by the frame step: the map vehicle's ballistic plasma
// cannon with its shots and impacts, the Krog's beam (timed, or fired by hand with F) and its
// five-shot plasma burst (G), and the Absolutor and Corak laser timers the drawing reads.
// Ranges are horizontal distances from a unit to its target; times are application seconds.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "platform/sdl_compat_keys.h"

namespace {

constexpr double kWpnDegToRad = 3.14159265358979323846 / 180.0;

// Cannon of the map vehicle.
constexpr double kPlasmaMinRange = 4.0;
constexpr double kPlasmaMinFlight = 0.42, kPlasmaMaxFlight = 2.6;
constexpr double kPlasmaMuzzleHeight = 18.0;
constexpr double kPlasmaReloadSeconds = 1.25;
constexpr float kPlasmaMaxAge = 3.0f;
constexpr float kPlasmaObstacleDamage = 34.0f;
constexpr float kImpactLifetime = 0.65f;

// The Krog.
constexpr double kKrogBeamRange = 950.0, kKrogBeamCooldown = 8.0, kKrogBeamVisible = 0.3;
constexpr double kKrogBurstRange = 700.0, kKrogBurstInterval = 0.04;
constexpr int kKrogBurstShots = 5;
constexpr double kKrogShotSpeed = 900.0, kKrogMinFlight = 0.12, kKrogMaxFlight = 0.85;
constexpr double kKrogShotGravity = 90.0, kKrogShotHeight = 42.0, kKrogShotAboveGround = 10.0;
constexpr double kKrogFanStep = 0.5 * 0.26365294791784455; // radians between neighbouring shots
constexpr float kKrogShotMaxAge = 2.2f;

double WpnRange(const VehicleUnit& Unit)
{
    return std::hypot(Unit.Target.X - Unit.Position.X, Unit.Target.Z - Unit.Position.Z);
}

} // namespace

void GLViewport::UpdateSpringUnitWeapons(const bool* Keys, double TimeSeconds)
{
    // ---- Krog keys: only with the Krog selected and the viewport focused ----
    bool bManualBeam = false, bBurstRequest = false;
    if (SelectedVehicles.size() >= 4 && SelectedVehicles[3] && bHasFocus) {
        const bool bF = Keys[sdl_compat::SDL_SCANCODE_F], bG = Keys[sdl_compat::SDL_SCANCODE_G];
        bManualBeam = bF && !bKrogBeamFireKeyHeld;
        bBurstRequest = bG && !bKrogPlasmaFireKeyHeld;
        bKrogBeamFireKeyHeld = bF;
        bKrogPlasmaFireKeyHeld = bG;
    } else {
        bKrogBeamFireKeyHeld = bKrogPlasmaFireKeyHeld = false;
    }

    // ---- Krog beam and burst queue ----
    if (KrogVehicle.bHasTarget) {
        const double Range = WpnRange(KrogVehicle);
        if (Range <= kKrogBeamRange) {
            // A manual request fires even during the cooldown.
            if (TimeSeconds >= NextKrogBeamSeconds || bManualBeam) {
                NextKrogBeamSeconds = TimeSeconds + kKrogBeamCooldown;
                KrogBeamUntilSeconds = TimeSeconds + kKrogBeamVisible;
                if (p)
                    Core::Info("Corkrog ATAD beam fired: range=%.1f%s\n", Range, bManualBeam ? " (manual)" : "");
            }
            // A new request restarts a running burst.
            if (bBurstRequest && Range <= kKrogBurstRange) {
                KrogPlasmaBurstRemaining = kKrogBurstShots;
                NextKrogPlasmaBurstSeconds = TimeSeconds;
                if (p)
                    Core::Info("Corkrog Gauss/plasma burst queued: range=%.1f\n", Range);
            }
        }
    }

    // ---- Lasers: timers only, the drawing shows them ----
    const VehicleUnit& Absolutor = EscortVehicles[0];
    if (Absolutor.bHasTarget && WpnRange(Absolutor) <= 500.0 && TimeSeconds >= NextAbsolutorLaserSeconds) {
        NextAbsolutorLaserSeconds = TimeSeconds + 0.55;
        AbsolutorLaserUntilSeconds = TimeSeconds + 0.15;
    }
    const VehicleUnit& Corak = EscortVehicles[1];
    if (Corak.bHasTarget && WpnRange(Corak) <= 240.0 && TimeSeconds >= NextCorakLaserSeconds) {
        bCorakFireLeft = !bCorakFireLeft;
        NextCorakLaserSeconds = TimeSeconds + 0.5;
        CorakLaserUntilSeconds = TimeSeconds + 0.1;
    }

    // ---- Krog burst shots: every overdue shot fires in this frame ----
    while (KrogPlasmaBurstRemaining >= 1 && TimeSeconds >= NextKrogPlasmaBurstSeconds && KrogVehicle.bHasTarget) {
        const int Shot = kKrogBurstShots - KrogPlasmaBurstRemaining;
        const double Yaw = double(KrogVehicle.YawDeg) * kWpnDegToRad;
        const double Side = 0.52 * double(KrogVehicle.Radius) * (Shot % 2 ? -1.0 : 1.0);
        const Vec3D Start(KrogVehicle.Position.X + std::cos(Yaw) * Side, KrogVehicle.Position.Y + kKrogShotHeight,
                          KrogVehicle.Position.Z - std::sin(Yaw) * Side);
        const double DX = KrogVehicle.Target.X - Start.X, DZ = KrogVehicle.Target.Z - Start.Z;
        const double Distance = std::hypot(DX, DZ);
        // The five shots fan out symmetrically round the target direction.
        const double Heading = std::atan2(DX, DZ) + double(Shot - 2) * kKrogFanStep;
        const double OffsetX = Distance * std::sin(Heading), OffsetZ = Distance * std::cos(Heading);
        const double Flight = std::clamp(Distance / kKrogShotSpeed, kKrogMinFlight, kKrogMaxFlight);
        const double Ground = SpringMap.GetTerrainHeight(float(Start.X + OffsetX), float(Start.Z + OffsetZ));
        KrogPlasmaProjectile Projectile;
        Projectile.Position = Start;
        // Arrives above the ground at the landing point under the shot's gravity.
        Projectile.Velocity =
            Vec3D(OffsetX / Flight,
                  (Ground + kKrogShotAboveGround - Start.Y + 0.5 * kKrogShotGravity * Flight * Flight) / Flight,
                  OffsetZ / Flight);
        KrogPlasmaProjectiles.push_back(Projectile);
        KrogPlasmaBurstRemaining -= 1;
        NextKrogPlasmaBurstSeconds += kKrogBurstInterval;
    }
}

void GLViewport::UpdatePlasmaProjectiles(float dt, double timeSeconds)
{
    // ---- The cannon: aimed so that the shot lands on the target's ground ----
    if (MapVehicle.bHasTarget && timeSeconds >= NextPlasmaShotSeconds) {
        const double Range = WpnRange(MapVehicle);
        if (Range > kPlasmaMinRange) {
            const double Flight =
                std::clamp(Range / double(MapVehicle.ProjectileSpeed), kPlasmaMinFlight, kPlasmaMaxFlight);
            const Vec3D& From = MapVehicle.Position;
            const Vec3D Start(From.X, From.Y + kPlasmaMuzzleHeight, From.Z);
            const double Ground =
                SpringMap.GetTerrainHeight(float(MapVehicle.Target.X), float(MapVehicle.Target.Z));
            PlasmaProjectile Projectile;
            Projectile.Position = Start;
            Projectile.Velocity = Vec3D(
                (MapVehicle.Target.X - Start.X) / Flight,
                (Ground - Start.Y + double(MapVehicle.ProjectileGravity) * 0.5 * Flight * Flight) / Flight,
                (MapVehicle.Target.Z - Start.Z) / Flight);
            PlasmaProjectiles.push_back(Projectile);
            MapVehicle.GunRecoil = 7.0f;
        }
        // The reload restarts whether or not the cannon fired.
        NextPlasmaShotSeconds = timeSeconds + kPlasmaReloadSeconds;
    }

    for (PlasmaProjectile& Shot : PlasmaProjectiles) {
        Shot.Velocity.Y -= double(MapVehicle.ProjectileGravity) * double(dt);
        Shot.Age += dt;
        Shot.Position.X += Shot.Velocity.X * double(dt);
        Shot.Position.Y += Shot.Velocity.Y * double(dt);
        Shot.Position.Z += Shot.Velocity.Z * double(dt);
    }

    // Hits: the first obstacle whose circle holds the shot (at any height), else the ground.
    for (std::size_t I = 0; I < PlasmaProjectiles.size();) {
        const PlasmaProjectile& Shot = PlasmaProjectiles[I];
        const double Ground = SpringMap.GetTerrainHeight(float(Shot.Position.X), float(Shot.Position.Z));
        const auto Hit = std::find_if(VehicleObstacles.begin(), VehicleObstacles.end(), [&](const VehicleObstacle& O) {
            return double(O.Radius) >= std::hypot(Shot.Position.X - O.Position.X, Shot.Position.Z - O.Position.Z);
        });
        if (Hit != VehicleObstacles.end()) {
            Hit->Health -= kPlasmaObstacleDamage;
            PlasmaImpact Impact;
            Impact.Position = Vec3D(Hit->Position.X,
                                    double(SpringMap.GetTerrainHeight(float(Hit->Position.X), float(Hit->Position.Z))),
                                    Hit->Position.Z);
            PlasmaImpacts.push_back(Impact);
            if (Hit->Health <= 0.0f)
                VehicleObstacles.erase(Hit);
            PlasmaProjectiles.erase(PlasmaProjectiles.begin() + std::ptrdiff_t(I));
            continue;
        }
        if (Shot.Age > kPlasmaMaxAge || Ground >= Shot.Position.Y) {
            PlasmaImpact Impact;
            Impact.Position = Vec3D(Shot.Position.X, Ground, Shot.Position.Z);
            PlasmaImpacts.push_back(Impact);
            PlasmaProjectiles.erase(PlasmaProjectiles.begin() + std::ptrdiff_t(I));
            continue;
        }
        ++I;
    }

    for (PlasmaImpact& Impact : PlasmaImpacts)
        Impact.Age += dt;
    PlasmaImpacts.erase(std::remove_if(PlasmaImpacts.begin(), PlasmaImpacts.end(),
                                       [](const PlasmaImpact& Impact) { return Impact.Age > kImpactLifetime; }),
                        PlasmaImpacts.end());
}

void GLViewport::UpdateKrogPlasmaProjectiles(float dt)
{
    // Impacts added here are first aged in the next frame; Krog shots spare the obstacles.
    for (std::size_t I = 0; I < KrogPlasmaProjectiles.size();) {
        KrogPlasmaProjectile& Shot = KrogPlasmaProjectiles[I];
        Shot.Velocity.Y -= kKrogShotGravity * double(dt);
        Shot.Position.X += Shot.Velocity.X * double(dt);
        Shot.Position.Y += Shot.Velocity.Y * double(dt);
        Shot.Position.Z += Shot.Velocity.Z * double(dt);
        Shot.Age += dt;
        const double Ground = SpringMap.GetTerrainHeight(float(Shot.Position.X), float(Shot.Position.Z));
        if (Shot.Age > kKrogShotMaxAge || Ground >= Shot.Position.Y) {
            PlasmaImpact Impact;
            Impact.Position = Vec3D(Shot.Position.X, Ground, Shot.Position.Z);
            PlasmaImpacts.push_back(Impact);
            KrogPlasmaProjectiles.erase(KrogPlasmaProjectiles.begin() + std::ptrdiff_t(I));
            continue;
        }
        ++I;
    }
}
