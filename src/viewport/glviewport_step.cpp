// GLViewport's Spring scene frame step: the time step, the jet-effect keys, the aircraft, the
// viewport keys, the ground vehicles with their reservations, collisions, flamethrower and
// route refresh, the walk animations of the Krog and the Corak; the weapons follow in
// glviewport_weapons. Also the two effect operations the jet keys call.
//
// Keys come from one keyboard snapshot and one modifier state per frame; every key but the
// arrows and the flamethrower's F acts once per press through its held flag.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow_sync.h"
#include "ui/glwindow.h"
#include "viewport/techa_asset_paths.h"

namespace {

constexpr double kStepDegToRad = 3.14159265358979323846 / 180.0;
constexpr float kStepMaxSeconds = 0.05f;
constexpr float kCombatStepSeconds = 1.0f / 30.0f;
constexpr float kCombatAccumulatorCap = 0.25f;
constexpr float kRouteRefreshCooldownSeconds = 1.25f;

// A bool setting inverted once per press of a key, reported as "<Label> on." or " off.".
void StepToggleKey(const GLViewport& View, bool bDown, bool& bHeld, bool& Setting, const char* Label)
{
    if (bDown && !bHeld) {
        Setting = !Setting;
        if (View.pParentGLWindow)
            View.pParentGLWindow->SetStatusBarText(std::string(Label) + (Setting ? " on." : " off."));
    }
    bHeld = bDown;
}

// True once per press: the frame in which the key is down while its held flag is clear.
bool StepPressed(bool bDown, bool& bHeld)
{
    const bool bPressed = bDown && !bHeld;
    bHeld = bDown;
    return bPressed;
}

// The horizontal unit heading of a vehicle: where it wants to drive, else where it moves.
void StepVehicleHeading(const VehicleUnit& Vehicle, double& X, double& Z)
{
    X = Vehicle.DriveDirection.X, Z = Vehicle.DriveDirection.Z;
    double Length = std::hypot(X, Z);
    if (Length <= 1e-5) {
        X = Vehicle.Velocity.X, Z = Vehicle.Velocity.Z;
        Length = std::hypot(X, Z);
    }
    if (Length <= 1e-5) {
        X = Z = 0.0;
        return;
    }
    X /= Length, Z /= Length;
}

// One legged unit's walk cycle: the script starts when it walks faster than 1 and the pose
// returns to rest when it slows. A script that does not load is remembered as failed until the
// next map load, so it is neither read nor logged again on every walking frame.
void StepWalkAnimation(bool bModelLoaded, const VehicleUnit& Walker, S3OAnimationInstance& Animation, bool& bActive,
                       bool& bFailed, const char* ScriptFile, const char* LogName, float Dt)
{
    const bool bWalking = bModelLoaded && std::hypot(Walker.Velocity.X, Walker.Velocity.Z) > 1.0;
    if (bWalking) {
        if (!bActive && !bFailed) {
            const std::string Path = TechAJoinPath(TechAAssetSync::DefaultCachePath(),
                                                   std::string(".source/techannihilation_TA_master/scripts/") +
                                                       ScriptFile);
            std::string Status;
            bActive = Animation.LoadBOSScript(Path, "walklegs", Status);
            bFailed = !bActive;
            if (p)
                Core::Info("%s walk animation: %s\n", LogName, Status.c_str());
        }
        Animation.Update(Dt);
        return;
    }
    if (bActive) {
        Animation.StopBOSScript();
        Animation.ResetAnimationPose();
        bActive = false;
    }
}

} // namespace

bool GLViewport::IsHostWindowFocused() const
{
    return p && p->pTarvik && pParentGLWindow && p->pTarvik->GetFocusedWindow() == pParentGLWindow;
}

void GLViewport::AircraftRotationMatrix(const Quat& Q, float Out[16])
{
    const float W = Q.w, X = Q.x, Y = Q.y, Z = Q.z;
    Out[0] = 1.0f - 2.0f * (Y * Y + Z * Z);
    Out[1] = 2.0f * (X * Y + W * Z);
    Out[2] = 2.0f * (X * Z - W * Y);
    Out[4] = 2.0f * (X * Y - W * Z);
    Out[5] = 1.0f - 2.0f * (X * X + Z * Z);
    Out[6] = 2.0f * (Y * Z + W * X);
    Out[8] = 2.0f * (X * Z + W * Y);
    Out[9] = 2.0f * (Y * Z - W * X);
    Out[10] = 1.0f - 2.0f * (X * X + Y * Y);
    Out[3] = Out[7] = Out[11] = Out[12] = Out[13] = Out[14] = 0.0f;
    Out[15] = 1.0f;
}

// ---- Effect presets and definition reload ----

// ---- Frame step ----

void GLViewport::UpdateSpringVehicle(double TimeSeconds)
{
    using namespace sdl_compat;

    // Time step: whole milliseconds, unsigned, so a clock that went back also gives the cap.
    const std::uint64_t NowMs = std::uint64_t(std::llround(TimeSeconds * 1000.0));
    float Dt = 1.0f / 60.0f;
    if (VehicleLastUpdateMs != 0)
        Dt = float(std::min(double(NowMs - VehicleLastUpdateMs) * 0.001, double(kStepMaxSeconds)));
    VehicleLastUpdateMs = NowMs;

    const bool* Keys = SDL_GetKeyboardState(nullptr);
    const SDL_Keymod Mods = SDL_GetModState();
    const bool bCtrl = (Mods & SDL_KMOD_CTRL) != 0, bShift = (Mods & SDL_KMOD_SHIFT) != 0,
               bAlt = (Mods & SDL_KMOD_ALT) != 0;

    // ---- Jet-effect keys, in table order ----
    if (bEnableSpringMapAirUnits && IsHostWindowFocused()) {
        JetExhaustDebugSettings& S = JetExhausts.Debug();
        StepToggleKey(*this, Keys[SDL_SCANCODE_F6], bJetEffectsToggleKeyHeld, S.Enabled, "Jet exhaust effects");
        StepToggleKey(*this, Keys[SDL_SCANCODE_F7], bJetShimmerToggleKeyHeld, S.ShimmerEnabled, "Jet shimmer");
        StepToggleKey(*this, Keys[SDL_SCANCODE_F8], bJetAttachmentsToggleKeyHeld, S.ShowAttachments,
                      "Jet attachment points");
        const bool bCtrlShift = bCtrl && bShift;
        if (StepPressed(bCtrlShift && Keys[SDL_SCANCODE_E], bJetPanelToggleKeyHeld)) {
            bShowJetEffectsPanel = !bShowJetEffectsPanel;
            pParentGLWindow->SetStatusBarText(bShowJetEffectsPanel ? "Ostrel effects panel shown."
                                                                    : "Ostrel effects panel hidden.");
        }
        if (StepPressed(bCtrlShift && Keys[SDL_SCANCODE_R], bJetShaderReloadKeyHeld))
            bJetShaderReloadPending = true;
        if (StepPressed(bCtrlShift && Keys[SDL_SCANCODE_L], bJetConfigReloadKeyHeld))
            ReloadSelectedJetEffectDefinitions();
        if (StepPressed(bCtrl && Keys[SDL_SCANCODE_1], bJetPreset1KeyHeld))
            ApplyJetEffectsPreset(JetExhaustQuality::Low, 0.5f, "Low");
        if (StepPressed(bCtrl && Keys[SDL_SCANCODE_2], bJetPreset2KeyHeld))
            ApplyJetEffectsPreset(JetExhaustQuality::Medium, 0.75f, "Medium");
        if (StepPressed(bCtrl && Keys[SDL_SCANCODE_3], bJetPreset3KeyHeld))
            ApplyJetEffectsPreset(JetExhaustQuality::High, 1.0f, "High");
        // The length is shown on every bracket press, also one that meets a limit.
        bool bLengthPressed = false;
        if (StepPressed(Keys[SDL_SCANCODE_LEFTBRACKET], bJetLengthDownKeyHeld)) {
            S.LengthScale = std::max(0.1f, S.LengthScale - 0.1f);
            bLengthPressed = true;
        }
        if (StepPressed(Keys[SDL_SCANCODE_RIGHTBRACKET], bJetLengthUpKeyHeld)) {
            S.LengthScale = std::min(4.0f, S.LengthScale + 0.1f);
            bLengthPressed = true;
        }
        if (StepPressed(Keys[SDL_SCANCODE_COMMA], bJetBrightnessDownKeyHeld))
            S.BrightnessScale = std::max(0.1f, S.BrightnessScale - 0.1f);
        if (StepPressed(Keys[SDL_SCANCODE_PERIOD], bJetBrightnessUpKeyHeld))
            S.BrightnessScale = std::min(4.0f, S.BrightnessScale + 0.1f);
        if (StepPressed(Keys[SDL_SCANCODE_MINUS], bJetDistortionDownKeyHeld))
            S.DistortionScale = std::max(0.05f, S.DistortionScale - 0.05f);
        if (StepPressed(Keys[SDL_SCANCODE_EQUALS], bJetDistortionUpKeyHeld))
            S.DistortionScale = std::min(2.0f, S.DistortionScale + 0.05f);
        if (bLengthPressed && pParentGLWindow)
            pParentGLWindow->SetStatusBarText("Jet flame length " +
                                              std::to_string(std::lround(S.LengthScale * 100.0f)) + "%.");
    }
    // The panel key's flag follows the key also while the gate is shut.
    if (!(bCtrl && bShift && Keys[SDL_SCANCODE_E]))
        bJetPanelToggleKeyHeld = false;

    // ---- Aircraft ----
    if (bEnableSpringMapAirUnits) {
        const std::vector<std::unique_ptr<AirUnit>>& Units = AirSimulation.Units();
        for (const std::unique_ptr<AirUnit>& Unit : Units)
            if (Unit)
                UpdateSpringAircraftTerrainNavigation(*Unit);
        AirSimulation.Update(Dt);
        JetExhausts.Update(Dt);
        const float ModelScale = std::clamp(38.0f / std::max(1.0f, AirUnitAssetLoader.Model().Radius), 0.08f, 1.2f);
        for (const std::unique_ptr<AirUnit>& Unit : Units) {
            if (!Unit)
                continue;
            const AircraftComponent& Craft = Unit->Aircraft;
            float Rotation[16];
            AircraftRotationMatrix(Craft.Orientation, Rotation);
            const float Throttle = std::clamp(Craft.Speed / std::max(1.0f, Craft.MaxSpeed), 0.0f, 1.0f);
            JetExhausts.EmitContrail(Unit->ExhaustConfig, Craft.Position, Rotation, ModelScale, Throttle, Dt, true);
        }
        for (const std::unique_ptr<AirUnit>& Unit : Units) {
            if (!Unit)
                continue;
            AircraftComponent& Craft = Unit->Aircraft;
            const double Floor =
                double(SpringMap.GetTerrainHeight(float(Craft.Position.X), float(Craft.Position.Z))) +
                double(SpringAircraftTerrainClearance);
            if (Floor > Craft.Position.Y) {
                Craft.Position.Y = Floor;
                if (Craft.Velocity.Y < 0.0)
                    Craft.Velocity.Y = 0.0;
            }
        }
        // A finished move order leaves the aircraft circling its last point.
        for (const std::unique_ptr<AirUnit>& Unit : Units) {
            if (!Unit || !Unit->bHasActiveOrder || Unit->Aircraft.MovementMode != AirMovementMode::Idle ||
                Unit->ActiveCommand.Type == AirCommandType::Patrol)
                continue;
            Unit->Aircraft.MovementMode = AirMovementMode::Orbit;
            Unit->Aircraft.OrbitCenter = Unit->ActiveOrderDestination;
            Unit->bHasActiveOrder = false;
        }
    }

    // ---- Viewport keys ----
    if (bHasFocus) {
        if (StepPressed(bAlt && Keys[SDL_SCANCODE_D], bBezierDetourToggleKeyHeld)) {
            bBezierDetourAvoidanceEnabled = !bBezierDetourAvoidanceEnabled;
            if (pParentGLWindow)
                pParentGLWindow->SetStatusBarText(bBezierDetourAvoidanceEnabled ? "Unit avoidance enabled."
                                                                                 : "Unit avoidance disabled.");
        }
        const double Strafe = double(Keys[SDL_SCANCODE_RIGHT]) - double(Keys[SDL_SCANCODE_LEFT]);
        const double Forward = double(Keys[SDL_SCANCODE_UP]) - double(Keys[SDL_SCANCODE_DOWN]);
        if (Strafe != 0.0 || Forward != 0.0) {
            const double Speed = std::max(CameraDistance * SpringMapArrowPanSpeed, 80.0) * (bShift ? 3.0 : 1.0);
            const double Yaw =
                (OrbitYawDeg + (bAutoRotateSpringMap ? TimeSeconds * RotationSpeedDegPerSec : 0.0)) * kStepDegToRad;
            const double Scale = Speed * double(Dt) / std::max(1.0, std::hypot(Strafe, Forward));
            SpringMapPanX += (std::cos(Yaw) * Strafe + std::sin(Yaw) * Forward) * Scale;
            SpringMapPanZ += (std::sin(Yaw) * Strafe - std::cos(Yaw) * Forward) * Scale;
        }
    } else {
        bBezierDetourToggleKeyHeld = false;
    }

    // ---- Ground vehicles ----
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    for (VehicleUnit* Vehicle : Vehicles) {
        Vehicle->bDetourAvoidanceEnabled = bBezierDetourAvoidanceEnabled;
        if (!bBezierDetourAvoidanceEnabled && Vehicle->bHasDetourTarget) {
            Vehicle->bHasDetourTarget = false;
            Vehicle->DetourSeconds = 0.0f;
            Vehicle->DetourWaypoints.clear();
        }
        // A wreck stands where it died.
        if (Vehicle->bDestroyed)
            Vehicle->Velocity = Vehicle->ExternalVelocity = Vehicle->DriveDirection = Vec3D(0.0, 0.0, 0.0);
    }

    // Two points ahead of every living vehicle, the nearer first.
    std::vector<VehicleReservation>& Reservations = VehicleReservations;
    Reservations.clear();
    Reservations.reserve(Vehicles.size() * 2);
    for (const VehicleUnit* Vehicle : Vehicles) {
        if (Vehicle->bDestroyed)
            continue;
        double HX = 0.0, HZ = 0.0;
        StepVehicleHeading(*Vehicle, HX, HZ);
        for (const double K : {0.45, 0.9}) {
            const double Ahead = std::max(double(Vehicle->MaxSpeed) * K * (0.35 + 0.65 * double(Vehicle->DriveIntent)),
                                          1.25 * double(Vehicle->Radius));
            VehicleReservation R;
            R.Owner = Vehicle;
            R.Position = Vec3D(Vehicle->Position.X + HX * Ahead, 0.0, Vehicle->Position.Z + HZ * Ahead);
            R.Radius = Vehicle->Radius;
            R.Priority = Vehicle->MovementPriority;
            Reservations.push_back(R);
        }
    }

    ApplyCompletedVehicleRoutePlan();

    for (VehicleUnit* Vehicle : Vehicles)
        if (!Vehicle->bDestroyed)
            Vehicle->Update(Dt, SpringMap, &VehicleObstacles, &Vehicles, &Reservations);

    // Wrecks take no part in the contacts: null entries are skipped.
    std::vector<VehicleUnit*> Living = Vehicles;
    for (VehicleUnit*& Vehicle : Living)
        if (Vehicle->bDestroyed)
            Vehicle = nullptr;
    VehicleUnit::ResolveVehicleCollisions(Living);
    for (VehicleUnit* Vehicle : Living)
        if (Vehicle)
            VehicleUnit::ResolveObstacleCollisions(*Vehicle, VehicleObstacles);

    // The flamethrower at a fixed 30 steps a second whatever the frame rate.
    PyroCombatAccumulator = std::min(PyroCombatAccumulator + Dt, kCombatAccumulatorCap);
    while (PyroCombatAccumulator >= kCombatStepSeconds) {
        PyroCombatAccumulator -= kCombatStepSeconds;
        const bool bTrigger = SelectedVehicles.size() >= 5 && SelectedVehicles[4] && bHasFocus &&
                              Keys[SDL_SCANCODE_F] && !PyroVehicle.bDestroyed;
        PyroFlamethrower.SetTrigger(bTrigger);
        const double ModelRadius = std::max(1.0, double(PyroAssetLoader.Model().Radius));
        const double Scale = bPyroModelLoaded ? std::clamp(30.0 / ModelRadius, 0.04, 1.2) : 1.0;
        const double Yaw = double(PyroVehicle.YawDeg) * kStepDegToRad;
        const Vec3D Normal =
            SpringMap.GetTerrainNormal(float(PyroVehicle.Position.X), float(PyroVehicle.Position.Z));
        const double SinYaw = std::sin(Yaw), CosYaw = std::cos(Yaw);
        const Vec3D Muzzle(PyroVehicle.Position.X + Scale * (14.75 * Normal.X + 14.25 * SinYaw - 7.5 * CosYaw),
                           PyroVehicle.Position.Y + Scale * (14.75 * Normal.Y),
                           PyroVehicle.Position.Z + Scale * (14.75 * Normal.Z + 14.25 * CosYaw + 7.5 * SinYaw));
        const double Range = double(PyroFlamethrower.Definition().Range);
        const Vec3D Aim(Muzzle.X + Range * SinYaw, Muzzle.Y, Muzzle.Z + Range * CosYaw);
        PyroFlamethrower.UpdateFixed(Muzzle, Aim, PyroVehicle, SpringMap, Vehicles);
        PyroFlamethrower.UpdateBurnStatuses(Vehicles);
    }

    // Stuck vehicles ask for a new route, at most once per cooldown each, never while a plan
    // is pending or queued.
    if (!IsVehicleRoutePlanBusy()) {
        std::vector<Vec3D> Targets(Vehicles.size(), Vec3D(0.0, 0.0, 0.0));
        std::vector<bool> Active(Vehicles.size(), false);
        bool bAny = false;
        for (std::size_t I = 0; I < Vehicles.size(); ++I) {
            VehicleUnit& Vehicle = *Vehicles[I];
            if (Vehicle.bDestroyed || !Vehicle.bHasTarget || !Vehicle.bNeedsRouteRefresh ||
                Vehicle.RouteRefreshCooldown > 0.0f)
                continue;
            Targets[I] = Vehicle.Target;
            Active[I] = true;
            Vehicle.bNeedsRouteRefresh = false;
            Vehicle.RouteRefreshCooldown = kRouteRefreshCooldownSeconds;
            bAny = true;
        }
        if (bAny)
            SubmitVehicleRoutePlan(Targets, Active, false);
    }

    UpdateSpringUnitWeapons(Keys, TimeSeconds);

    StepWalkAnimation(bKrogModelLoaded, KrogVehicle, KrogAnimation, bKrogWalkAnimationActive, bKrogWalkScriptFailed,
                      "corkrog.bos", "Corkrog", Dt);
    StepWalkAnimation(bCorakModelLoaded, EscortVehicles[1], CorakAnimation, bCorakWalkAnimationActive,
                      bCorakWalkScriptFailed, "corak.bos", "Corak", Dt);

    UpdatePlasmaProjectiles(Dt, TimeSeconds);
    UpdateKrogPlasmaProjectiles(Dt);
}
