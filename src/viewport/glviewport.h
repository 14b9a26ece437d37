#pragma once
// GLViewport: the widget that shows a 3D scene inside a top-level window. One frame draws one
// scene source: the listeners of SignalRenderViewport, an OBJ model, a Spring map with its
// units or the demonstration tetrahedron (the default). Everything on a Spring map (vehicles,
// aircraft, weapons, routes, effects) is state of this class too; its operations live in the
// modules named after it (glviewport: class, life cycle, keys and local coordinates).
//
// Local coordinates ("01") run from 0 to 1 across the rendered rectangle, x right and y down
// from its top edge; local pixels from 0 to the pixel width or height minus 1.
//
// The owner constructs it, makes it a window's child, calls Init before the first frame and
// Destroy before deleting it; the destructor releases no GL object. Main thread only, except
// VehicleRouteLifetimeToken, which route jobs hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "math/math3d.h"
#include "gfx/scene_camera.h"
#include "mesh/objimporter.h"
#include "mesh/objrenderer.h"
#include "spring/airsim.h"
#include "spring/flamethrower.h"
#include "spring/jetexhaust.h"
#include "spring/s3oanimation.h"
#include "spring/s3oviewerwindow.h"
#include "spring/springmap_renderer.h"
#include "spring/vehicleunit.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;
class GLToggleButton;
class ImmediateBatch;
class ImmediateTexBatch;

// The scene batches every viewport module draws through, so the camera the frame sets once
// reaches every pass: created on first use, initialised whenever they have no program yet.
ImmediateBatch& GetViewportImmBatch();
ImmediateTexBatch& GetViewportImmTexBatch();

enum class OstrelPostProcessPass : std::size_t
{
    HeatShimmer = 0,
    Bloom = 1,
    Count = 2,
};

class GLViewport : public GLChildWindow
{
public:
    // The navigation panel's buttons; 0 is none.
    enum NavAction : unsigned
    {
        NavZoomIn = 1,
        NavZoomOut = 2,
        NavReset = 3,
        NavRotateUp = 4,
        NavRotateDown = 5,
        NavRotateLeft = 6,
        NavRotateRight = 7,
        NavPanUp = 8,
        NavPanDown = 9,
        NavPanLeft = 10,
        NavPanRight = 11,
    };

    struct VehicleRoutePlan
    {
        bool Append = false;
        std::vector<bool> Active;
        std::vector<std::vector<Vec3D>> Routes;
    };
    // World units, units per second, seconds.
    struct PlasmaProjectile
    {
        Vec3D Position, Velocity;
        float Age = 0.0f;
    };
    struct KrogPlasmaProjectile
    {
        Vec3D Position, Velocity;
        float Age = 0.0f;
    };
    struct PlasmaImpact
    {
        Vec3D Position;
        float Age = 0.0f;
    };

    static constexpr int kAutoRotateToggleId = 1184;

    GLViewport();
    explicit GLViewport(int ID);
    ~GLViewport() override;

    // ---- Life cycle ----
    // Colours, the auto-rotate toggle and the rainbow texture; always true.
    bool Init() override;
    // Route jobs retired, the base, the viewport's textures, the toggle and the colours.
    void Destroy() override;

    // ---- Keys and the debug outline ----
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const override;
    // Nothing while air units are enabled.
    void RenderDebugOverlay(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const override;

    // ---- Frame (glviewport_view) ----
    // Places the viewport in its host window's content area, then draws one frame.
    void Render(double DeltaX, double DeltaY) override;
    // One frame in the NDC rectangle (OffsetY1 the top) moved by the drag offset.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Builds the frame's camera: this projection and the view of the current scene source
    // at the frame time, handed to every renderer of the frame.
    void SetPerspective(double FovYDeg, double Aspect, double ZNear, double ZFar) const;
    void RenderDemoTetrahedron(double TSec);
    // The debug overlay's unit items of one frame: the selected ground vehicles (selection
    // marks, their route and target) on a loaded map, and every air unit's navigation state
    // with the selected one's ring and label.
    void SubmitSelectedVehicleDebug() const;
    void SubmitAirUnitDebug() const;
    // The camera of the last drawn frame, rebuilt from its time and pixel rectangle.
    const SceneCamera& GetFrameCamera() const { return FrameCamera; }
    double GetFrameTimeSec() const { return FrameTimeSec; }

    // ---- Picking (glviewport_nav) ----
    // The ground under a 01 point along the ray of the last frame's map camera (its time and
    // pixel size), refined twice against the terrain; Y is 0. False without a map, for a ray
    // parallel to the ground or meeting it behind the eye.
    bool ScreenToSpringMapWorld(double X01, double Y01, Vec3D& OutWorld) const;
    // Where the same ray meets the plane y = Height.
    bool ScreenToSpringMapWorldAtHeight(double X01, double Y01, double Height, Vec3D& OutWorld) const;
    // The map's camera at time TSec for a view of that aspect (the orbit round the map pan).
    void BuildSpringMapCamera(SceneCamera& Camera, double Aspect, double TSec) const;

    // ---- Navigation (glviewport_nav) ----
    // Action 1 to 11 with its step times StepScale (negative or NaN: a zero step; the reset
    // still resets); other numbers do nothing.
    void ApplyNavigationAction(int ActionID, double StepScale) { ApplyNavButtonScaled(ActionID, StepScale); }
    void ApplyNavButtonScaled(int ButtonID, double StepScale);
    void ApplyNavButton(int ButtonID) { ApplyNavButtonScaled(ButtonID, 1.0); }
    // The panel in local 01 coordinates, lower right; false when hidden or degenerate.
    bool GetNavWidgetPanelRect(double& X1, double& Y1, double& X2, double& Y2) const;
    // The action under a local point, 0 for none; edges count as inside.
    int HitNavButton(double LocalX01, double LocalY01, bool* pbInsidePanel) const;
    bool GetAutoRotateToggleRect(double& X1, double& Y1, double& X2, double& Y2) const;
    // The pointer's side of a button: press applies one step and starts the hold, the hold
    // repeats at NavHoldStepsPerSec after 90 ms (true when it applied a step), release ends.
    void PressNavButton(int ButtonID);
    bool UpdateNavButtonHold(bool bLeftHeld);
    void ReleaseNavButton();
    // A left press at a local point: inverts the map's auto-rotation when on the toggle.
    bool ClickAutoRotateToggle(double LocalX01, double LocalY01);
    void SyncAutoRotateToggleState() const;
    void RenderAutoRotateToggleOverlay() const;
    void RenderNavWidgetOverlay() const;

    // ---- Vehicle routes and move orders (glviewport_route, glviewport_nav) ----
    // The route planner on the live map with MapVehicle's radius (see glviewport_route.h).
    std::vector<Vec3D> BuildVehicleRoute(const Vec3D& Start, const Vec3D& Goal, float MaxSlopeDeg) const;
    // One goal and flag per controllable vehicle; other lengths are ignored, destroyed
    // vehicles are never planned, and an order for no vehicle starts nothing. Planned on a
    // "vehicle path route" job over a map copy and applied by a main-thread callback; at once
    // without a running job system. An order given while a plan is pending waits in a queue
    // and starts, in order, when that plan is applied or discarded.
    void SubmitVehicleRoutePlan(const std::vector<Vec3D>& Goals, const std::vector<bool>& Active, bool bAppend);
    void ApplyVehicleRoutePlan(const VehicleRoutePlan& Plan);
    // Per frame: a plan pending for more than 5 s, or whose job system stopped, is given up
    // (its late result discarded) and planned here instead.
    void ApplyCompletedVehicleRoutePlan();
    // A plan pending or queued; the frame's route refresh waits until neither.
    bool IsVehicleRoutePlanBusy() const { return bVehicleRoutePending || !QueuedVehicleRoutePlans.empty(); }
    // One vehicle at once on the live map; false (the vehicle stopped unless appending) when
    // no route was found.
    bool AssignVehicleRoute(VehicleUnit& Vehicle, const Vec3D& Goal, bool bAppend);
    // Requested, or the first point ring by ring round it that MapVehicle can climb (Y 0).
    Vec3D FindDriveableVehicleWaypoint(const Vec3D& Requested) const;
    // Every controllable vehicle to a slot of a five-wide grid behind the waypoint.
    void SetVehicleWaypoint(const Vec3D& Waypoint);
    void QueueVehicleWaypoint(const Vec3D& Waypoint);
    // The selection (and the selected aircraft first) to a point, spread round it on a
    // golden-angle spiral, or along a drawn path by arc length.
    void SubmitSelectedVehicleRoute(const Vec3D& Waypoint, bool bAppend);
    void SubmitSelectedVehicleFormationRoute(const std::vector<Vec3D>& Path, bool bAppend);
    // The selection to the map point under a screen position, with a status text; true when
    // an order was given.
    bool SetSpringVehicleWaypointFromScreen(double GlobalX, double GlobalY, bool bQueueWaypoint);
    // Every aircraft at its own TargetAltitude; nothing unless the air units are selected.
    void SubmitSelectedAirRoute(const std::vector<Vec3D>& Points, bool bAppend);
    void SubmitSelectedAirPatrol(const Vec3D& Point, bool bAppend);
    // Serial moved on, nothing pending or queued: a plan in flight comes back stale.
    void DiscardVehicleRoutePlans();
    // ---- end of vehicle routes and move orders ----

    // ---- Pointer, selection and order overlays (glviewport_nav, glviewport_overlays) ----
    // The per-frame pointer poll: patrol keys, overlay clicks, the navigation hold, patrol
    // clicks, the selection rectangle, orbit, formation orders, pan and drags in progress.
    void MouseProcessing() override;
    // The wheel zooms inside the viewport; a right click on a shown map is only consumed.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Ends the gestures, except a middle or right drag whose button is still held.
    void EventMouseOut() override;
    // Corners in local 01 coordinates; a click (under 0.012 both ways) picks the nearest unit
    // or the aircraft group, a rectangle everything inside its ground quadrilateral. Destroyed
    // vehicles are never selected.
    void SelectVehiclesInScreenRect(double X1, double Y1, double X2, double Y2, bool bAdditive);
    void RenderUnitSelectionOverlay() const;
    void RenderFormationOrderOverlay() const;
    // ---- end of pointer, selection and order overlays ----

    // ---- Spring map (glviewport) ----
    // Replace the shown map: false with the renderer's error logged; the old map is gone
    // either way.
    bool LoadSpringMap(const std::string& FilePath);
    bool LoadPreparedSpringMap(SpringMapRenderer::PreparedMap&& Prepared);
    void ClearSpringMap();
    // Fits the camera to the loaded map; nothing without one.
    void ResetSpringMapCamera();

    // ---- Spring aircraft (glviewport_air) ----
    // Clears the air units; with air units enabled on a loaded map, puts one TechA Talon
    // (corveng) on a looping figure eight over the map centre at terrain + clearance, tuned
    // from its unit definition, with its jet exhaust file or a one-nozzle fallback. The model
    // loads into AirUnitAssetLoader once per viewport; a failed search is tried again.
    void SetupSpringAircraft();
    // Before each air step: the target altitude from the highest terrain within the look-ahead
    // along the route and then the heading; a steep climb raises the climb rate and, beyond
    // 180 per second, slows the unit, both for this frame only. Nothing without a map.
    void UpdateSpringAircraftTerrainNavigation(AirUnit& airUnit);

    // ---- Spring ground units (glviewport_setup) ----
    // Populates a loaded map (nothing without one): the corraid, two escorts, twenty raiders
    // of team 1, the Krog and the Pyro at their start places with their tuning, the obstacles,
    // the selection, the aircraft; the unit models and effect textures still missing; the
    // corraid's size and motion from its model and unit definition; then the first order.
    // Models other than the corraid's, and the textures, load once per viewport.
    void SetupSpringVehicle();

    // ---- Spring scene frame step and unit weapons (glviewport_step, glviewport_weapons) ----
    // One drawn frame of everything on a loaded map at application time TimeSeconds: the jet
    // keys, the aircraft, the viewport keys, the ground vehicles with their collisions, the
    // flamethrower in fixed 1/30 s steps, route refreshes, weapons, walk animations and shots.
    // The step is 1/60 s after a map load, else the time since the last call, at most 0.05 s.
    // Destroyed vehicles keep their place in the list but stand still, push nothing and take
    // no refresh.
    void UpdateSpringVehicle(double TimeSeconds);
    // The map vehicle's cannon, its shots (hitting terrain and obstacles) and the ageing of
    // every impact.
    void UpdatePlasmaProjectiles(float dt, double timeSeconds);
    // The host window is the application's focused window (gates the jet keys).
    bool IsHostWindowFocused() const;
    // The rotation of an orientation as 16 column-major floats, no translation.
    static void AircraftRotationMatrix(const Quat& Q, float Out[16]);
    // Krog keys, beam and burst queue, the laser timers and the burst shots; Keys is the
    // frame's keyboard snapshot by scancode.
    void UpdateSpringUnitWeapons(const bool* Keys, double TimeSeconds);
    void UpdateKrogPlasmaProjectiles(float dt);
    // A walk script that failed to load is not read again until the next map load.
    bool bKrogWalkScriptFailed = false, bCorakWalkScriptFailed = false;
    // The last step's reservations, two per living vehicle in list order, nearer first;
    // rebuilt every frame in place.
    std::vector<VehicleReservation> VehicleReservations;
    // ---- end of Spring scene frame step and unit weapons ----

    // ---- Saved state: the navigation panel, the map's auto-rotation and the jet effects ----
    void SerializeExtraState(json& State) const override;
    // Values of the wrong type keep the member; numbers out of range are clamped; contrails
    // come back off, auto-rotation only with its toggle shown.
    void ApplyExtraState(const json& State) override;

    // ---- OBJ model mode ----
    // Imports FilePath with the current filters (the previous model cleared first).
    bool LoadOBJModel(const std::string& FilePath);
    // The last requested path again, also after a failed load; false when none was requested.
    bool ReloadOBJModel();
    void ClearOBJModel();
    // Makes the loaded model the scene as a new viewport shows it: the map and its units go
    // (a map's camera, clip range and effects would leave the model out of sight) and the
    // camera is a new viewport's. Nothing without a loaded model.
    void ShowOBJModelAsNew();
    // Take effect at the next load.
    void SetOBJObjectNameFilter(const std::vector<std::string>& ContainsList, bool bEnable);
    void SetOBJObjectExcludeFilter(const std::vector<std::string>& ExcludeList, bool bEnable);
    // The importer's exclude rule: a non-empty entry found in the name, ignoring ASCII case.
    bool IsOBJObjectExcluded(const std::string& ObjectName) const;
    // The preset text file of both filters, entries unescaped; false (the old file kept) when
    // it could not be written whole.
    bool SaveOBJFilterPreset(const std::string& FilePath) const;
    // Replaces both filters; false when the file cannot be read. One "\r" before each line end
    // is dropped, so presets saved with CRLF line ends read the same.
    bool LoadOBJFilterPreset(const std::string& FilePath);
    // Smooth, flat, wire, smooth.
    void CycleOBJShadingMode();
    int GetOBJShadingMode() const { return int(OBJModelRenderer.RenderShadingMode); }

    // ---- Local coordinates ----
    // NDC, Y1 the top, without the drag offset: where the host lays the widget out (its own
    // rectangle without a host).
    void GetRenderedViewportRect(GLdouble& X1, GLdouble& Y1, GLdouble& X2, GLdouble& Y2) const;
    // The host window's offset while it is dragged; (0, 0) otherwise.
    void GetActiveWindowPreviewDelta(double& OutDeltaX, double& OutDeltaY) const;
    // Clamped outputs; true when the point lies inside (edges included).
    bool GlobalToLocal01(double GlobalX3D, double GlobalY3D, double& OutX01, double& OutY01) const;
    bool GlobalToLocalPixels(double GlobalX3D, double GlobalY3D, int& OutXPx, int& OutYPx) const;

    // ---- Scene ----
    // The map vehicle, both escorts, the Krog, the Pyro and then the raiders, never skipped.
    std::vector<VehicleUnit*> GetControllableVehicles();
    std::vector<const VehicleUnit*> GetControllableVehicles() const;
    // The 128 x 128 hue ramp; nothing when it exists.
    void BuildRainbowTexture();

    bool HasOBJModel() const { return ImportedOBJ.IsLoaded(); }
    const std::string& GetOBJLoadError() const { return ImportedOBJ.GetLastError(); }
    const std::vector<OBJObjectStat>& GetOBJObjectStats() const { return ImportedOBJ.GetObjectStats(); }
    const std::vector<std::string>& GetOBJPreflightWarnings() const { return ImportedOBJ.GetPreflightWarnings(); }
    const std::vector<std::string>& GetOBJObjectExcludeFilter() const { return OBJObjectNameExcludeFilter; }
    bool HasSpringMap() const { return SpringMap.IsLoaded(); }
    const std::string& GetSpringMapLoadError() const { return SpringMap.GetLastError(); }
    void ToggleSpringMapWireframe() { bSpringMapWireframe = !bSpringMapWireframe; }
    void SetSpringMapSMTTexturing(bool bEnabled) { SpringMap.bPreferSMTTexture = bEnabled; }
    void SetSpringMapForceWater(bool bEnabled) { SpringMap.bForceWaterPlane = bEnabled; }
    float GetTerrainHeight(float X, float Z) const { return SpringMap.GetTerrainHeight(X, Z); }
    Vec3D GetTerrainNormal(float X, float Z) const { return SpringMap.GetTerrainNormal(X, Z); }
    void SetJetEffectsPanelVisible(bool bVisible) { bShowJetEffectsPanel = bVisible; }
    bool IsJetEffectsPanelVisible() const { return bShowJetEffectsPanel; }

    // ---- State, in declaration order ----
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    bool bHasBorder = true;
    double BorderWidth = 5.0; // pixels
    bool bClearColor = true, bClearDepth = true;
    bool bRenderOBJModel = false;
    bool bAutoRotateOBJ = true;
    bool bFilterOBJByObjectName = false;
    std::vector<std::string> OBJObjectNameContainsFilter;
    bool bExcludeOBJByObjectName = false;
    std::vector<std::string> OBJObjectNameExcludeFilter;
    bool bRenderDemoTetrahedron = true;
    bool bRenderSpringMap = false;
    bool bEnableSpringMapUnits = true;
    bool bEnableSpringMapAirUnits = false;
    bool bSpringMapWireframe = false;
    bool bAutoRotateSpringMap = true;
    bool bShowPerfOverlay = true;
    bool bUseRainbowTexture = true;
    // A new viewport's camera, to which ShowOBJModelAsNew returns.
    static constexpr double kNewRotationSpeedDegPerSec = 40.0, kNewCameraDistance = 3.2, kNewNearClip = 0.1,
                            kNewFarClip = 100.0, kNewOrbitYawDeg = 0.0, kNewOrbitPitchDeg = -12.0, kNewZoomStep = 0.25,
                            kNewMinCameraDistance = 1.6, kNewMaxCameraDistance = 8.0;
    double RotationSpeedDegPerSec = kNewRotationSpeedDegPerSec;
    double CameraDistance = kNewCameraDistance;
    double FovYDeg = 50.0;
    double NearClip = kNewNearClip, FarClip = kNewFarClip;
    // Read by nothing.
    double LightOrbitSpeedDegPerSec = 22.0;
    bool bEnableOrbitControls = true;
    double OrbitYawDeg = kNewOrbitYawDeg, OrbitPitchDeg = kNewOrbitPitchDeg;
    double OrbitSensitivityDegPerPx = 0.28;
    double ZoomStep = kNewZoomStep;
    double MinCameraDistance = kNewMinCameraDistance, MaxCameraDistance = kNewMaxCameraDistance;
    double MouseLocalX01 = 0.0, MouseLocalY01 = 0.0;
    int MouseLocalXPx = 0, MouseLocalYPx = 0;
    bool bMouseInsideLocal = false;
    bool bShowNavWidget = true;
    bool bShowSpringMapAutoRotateToggle = false;
    double NavWidgetSize01 = 0.25, NavWidgetMargin01 = 0.02;
    double NavPanStepDeg = 4.5;
    double NavPanStepWorld = 0.03;
    double NavZoomStepMultiplier = 0.3;
    double NavHoldStepsPerSec = 12.0;
    double PanOffsetX = 0.0, PanOffsetY = 0.0;
    double SpringMapPanX = 0.0, SpringMapPanZ = 0.0;
    double SpringMapArrowPanSpeed = 0.75;
    std::string LoadedOBJModelPath;
    Signal<int, int, double> SignalRenderViewport;
    GLuint RainbowTextureID = 0;
    OBJImporter ImportedOBJ;
    OBJRenderer OBJModelRenderer;
    SpringMapRenderer SpringMap;
    AirSimSystem AirSimulation;
    JetExhaustSystem JetExhausts;
    GLuint JetSceneFbo = 0, JetSceneColor = 0, JetSceneDepth = 0, JetShimmerFbo = 0, JetShimmerMask = 0,
           JetCompositeProgram = 0, JetSoftParticleProgram = 0, JetBloomFboA = 0, JetBloomFboB = 0,
           JetBloomTextureA = 0, JetBloomTextureB = 0, JetBloomExtractProgram = 0, JetBloomBlurProgram = 0;
    int JetTargetWidth = 0, JetTargetHeight = 0;
    double JetSceneCpuMs = 0.0, JetShimmerCpuMs = 0.0, JetSoftParticlesCpuMs = 0.0, JetBloomCpuMs = 0.0,
           JetCompositeCpuMs = 0.0;
    std::array<double, 5> JetGpuMs{};
    GLuint JetGpuQueries[5][3] = {};
    bool JetGpuQueryIssued[5][3] = {};
    std::array<bool, 5> JetGpuPassActive{};
    std::size_t JetGpuQuerySlot = 0;
    double JetFramebufferMiB = 0.0;
    double JetFrameBudgetMs = 16.6;
    std::string JetShaderStatus = "Built-in fallback";
    std::string JetEffectStatus = "Effect definition ready";
    std::array<bool, std::size_t(OstrelPostProcessPass::Count)> OstrelPostProcessPasses{true, true};
    TechAUnitBrowserWindow AirUnitAssetLoader{0};
    bool bAirUnitModelLoaded = false;
    float SpringAircraftTerrainClearance = 120.0f;
    float SpringAircraftTerrainLookAheadSeconds = 4.0f;
    float SpringAircraftTerrainLookAheadMinDistance = 180.0f, SpringAircraftTerrainLookAheadMaxDistance = 1200.0f;
    VehicleUnit MapVehicle;
    std::array<VehicleUnit, 2> EscortVehicles;
    std::vector<VehicleUnit> RaiderVehicles;
    VehicleUnit KrogVehicle, PyroVehicle;
    FlamethrowerWeapon PyroFlamethrower;
    float PyroCombatAccumulator = 0.0f;
    std::vector<VehicleObstacle> VehicleObstacles;
    bool bVehicleRoutePending = false;
    std::uint64_t VehicleRouteRequestSerial = 0;
    std::shared_ptr<bool> VehicleRouteLifetimeToken = std::make_shared<bool>(true);
    // ---- Route plan queue (glviewport_route) ----
    struct QueuedVehicleRoutePlan
    {
        std::vector<Vec3D> Goals;
        std::vector<bool> Active;
        bool bAppend = false;
    };
    struct VehicleRoutePlanJob;
    static constexpr std::uint64_t kVehicleRoutePlanTimeoutMs = 5000;
    // Orders given while a plan was pending, oldest first; their starts are taken when they
    // start, so queued appends chain.
    std::vector<QueuedVehicleRoutePlan> QueuedVehicleRoutePlans;
    // The pending plan's inputs, shared read-only with its job, to plan here if it is given up.
    std::shared_ptr<const VehicleRoutePlanJob> PendingVehicleRoutePlan;
    std::uint64_t VehicleRoutePendingSinceMs = 0; // sdl_compat tick
    // Starts Order now: a job, or planned and applied at once.
    void StartVehicleRoutePlan(const QueuedVehicleRoutePlan& Order);
    // Starts queued orders until one is pending or none is left.
    void StartQueuedVehicleRoutePlans();
    // ---- end of route plan queue ----
    TechAUnitBrowserWindow VehicleAssetLoader{0};
    bool bVehicleModelLoaded = false;
    TechAUnitBrowserWindow KrogAssetLoader{0}, PyroAssetLoader{0}, CorakAssetLoader{0}, AbsolutorAssetLoader{0};
    S3OAnimationInstance KrogAnimation, CorakAnimation;
    bool bKrogModelLoaded = false, bPyroModelLoaded = false, bKrogWalkAnimationActive = false,
         bCorakModelLoaded = false, bAbsolutorModelLoaded = false, bCorakWalkAnimationActive = false;
    double NextCorakLaserSeconds = 0.0, CorakLaserUntilSeconds = 0.0, NextAbsolutorLaserSeconds = 0.0,
           AbsolutorLaserUntilSeconds = 0.0;
    bool bCorakFireLeft = false;
    std::uint64_t VehicleLastUpdateMs = 0;
    std::vector<PlasmaProjectile> PlasmaProjectiles;
    std::vector<KrogPlasmaProjectile> KrogPlasmaProjectiles;
    std::vector<PlasmaImpact> PlasmaImpacts;
    GLuint PlasmaSpriteTexture = 0, FlameSpriteTexture = 0, KrogBeamTexture = 0, AbsolutorBeamTexture = 0,
           LaserFlareTexture = 0, KrogPlasmaImpactTexture = 0, KrogPlasmaImpactRingTexture = 0;
    double NextPlasmaShotSeconds = 0.0, NextKrogBeamSeconds = 0.0, KrogBeamUntilSeconds = 0.0;
    bool bKrogBeamFireKeyHeld = false, bKrogPlasmaFireKeyHeld = false;
    bool bBezierDetourAvoidanceEnabled = false, bBezierDetourToggleKeyHeld = false;
    bool bJetEffectsToggleKeyHeld = false, bJetShimmerToggleKeyHeld = false, bJetAttachmentsToggleKeyHeld = false,
         bJetLengthDownKeyHeld = false, bJetLengthUpKeyHeld = false, bJetBrightnessDownKeyHeld = false,
         bJetBrightnessUpKeyHeld = false, bJetDistortionDownKeyHeld = false, bJetDistortionUpKeyHeld = false,
         bJetPreset1KeyHeld = false, bJetPreset2KeyHeld = false, bJetPreset3KeyHeld = false,
         bJetPanelToggleKeyHeld = false, bJetShaderReloadKeyHeld = false, bJetShaderReloadPending = false,
         bJetConfigReloadKeyHeld = false;
    bool bShowJetEffectsPanel = false;
    float JetPostProcessRenderScale = 1.0f;
    int KrogPlasmaBurstRemaining = 0;
    double NextKrogPlasmaBurstSeconds = 0.0;
    std::unique_ptr<GLToggleButton> pAutoRotateToggle;
    bool bOrbitDragging = false, bPanDragging = false, bUnitSelectionDragging = false,
         bFormationOrderDragging = false, bFormationOrderDragMoved = false, bPatrolCommandMode = false,
         bPatrolRoutePlaced = false, bPatrolKeyHeld = false, bPatrolEscapeKeyHeld = false;
    double UnitSelectionStartX01 = 0.0, UnitSelectionStartY01 = 0.0, UnitSelectionEndX01 = 0.0,
           UnitSelectionEndY01 = 0.0;
    double FormationOrderStartX01 = 0.0, FormationOrderStartY01 = 0.0, FormationOrderEndX01 = 0.0,
           FormationOrderEndY01 = 0.0;
    Vec3D FormationOrderStartWorld, FormationOrderEndWorld;
    std::vector<double> FormationOrderPathX01, FormationOrderPathY01;
    std::vector<Vec3D> FormationOrderWorldPath;
    std::vector<bool> SelectedVehicles{true, false, false, false, false};
    bool bSelectedAirUnit = false;
    int OrbitLastLocalX = 0, OrbitLastLocalY = 0, PanLastLocalX = 0, PanLastLocalY = 0;
    unsigned int PanLastMouseX = 0, PanLastMouseY = 0;
    int HoverNavButton = 0, ActiveNavButton = 0;
    std::uint64_t NavRepeatNextMs = 0, NavRepeatLastMs = 0;
    std::uint64_t PerfLastFrameMs = 0;
    double PerfAccumSec = 0.0;
    int PerfFrameCounter = 0;
    double PerfFPS = 0.0;
    int SelectedVehicleIndex = 0;
    // The frame's camera and the time T it was built from; picking reuses both.
    mutable SceneCamera FrameCamera;
    double FrameTimeSec = 0.0;

    // ---- Scene drawing (glviewport_scene) ----
    // Each draws in world space with the frame's camera and changes no simulation state.
    // The ground units: bodies, the Corak laser and the Absolutor and Krog beams, the flames,
    // then the unit, order and selection overlays.
    void RenderSpringVehicle() const;
    // The plasma shots, the Krog's burst shots and the impact marks; with none of them no GL
    // state is touched.
    void RenderPlasmaProjectiles() const;
    // The Pyro's flame stream as camera-facing sprites while its flamethrower is active.
    void RenderFlamethrowerEffects() const;
    // The aircraft with their exhaust; with the air units selected, their routes and rings.
    void RenderSpringAircraft() const;
    // Frees the unit meshes built for the shared mesh renderer; needs their context current.
    void ReleaseSceneMeshes() const;
    // One mesh per model piece and per flat model, built on first draw, rebuilt when the
    // loader's model changes.
    struct SceneMeshCache;
    mutable std::shared_ptr<SceneMeshCache> SceneMeshes;
    // ---- end of scene drawing ----
    // ---- Ostrel post-process (glviewport_post) ----
    // Targets and programs for a W x H post-process; true when usable. A failed build is
    // remembered with its size and not tried again at that size until a shader or effect
    // reload request or the next map load (ForgetJetPostProcessFailure); after any failure
    // every handle and size is 0. Override GLSL is read only from
    // AppPaths::AssetsDir()/shaders/ostrel, then AppPaths::RuntimeDir()/shaders/ostrel:
    // regular, non-empty files of at most 1 MiB.
    bool EnsureJetPostProcess(int Width, int Height);
    // A full rebuild at the current size, rereading the override files; false without one.
    bool ReloadJetPostProcessShaders();
    // Releases targets, programs and timer queries; the measured times and the status stay.
    void DestroyJetPostProcess();
    void ForgetJetPostProcessFailure() { bJetPostProcessFailed = false; }
    // Count and above are ignored (false).
    void SetPostProcessPassEnabled(OstrelPostProcessPass Pass, bool bEnabled);
    bool IsPostProcessPassEnabled(OstrelPostProcessPass Pass) const;
    // Timed passes 0 scene, 1 soft particles, 2 shimmer mask, 3 bloom, 4 composite: scopes of
    // category "Ostrel" of GPUProfiler while it is enabled, else this viewport's own ring of
    // three GL_TIME_ELAPSED queries per pass. Nothing here waits for the GPU.
    void BeginJetGpuPass(std::size_t Pass);
    void EndJetGpuPass(std::size_t Pass);
    void PollJetGpuTimings();
    // The passes of a post-processed frame, in the frame's order.
    void RenderJetSoftParticles() const;
    void RenderJetShimmerMask();
    void RenderFlamethrowerShimmerMask() const;
    void RenderJetBloomPass() const;
    void CompositeJetPostProcess(GLuint DestinationFramebuffer, int ViewX, int ViewY, int Width, int Height) const;
    void BindJetProgram(GLuint Program) const;
    // Speed over max(1, MaxSpeed), clamped to 0 ... 1.
    static float JetShimmerThrottle(float Speed, float MaxSpeed);
    // The flame's shimmer strip at time TSec: 14 vertices of x, y, z, r, g, b, a (7 cross
    // sections, two sides each); none for a flame shorter than 0.0001.
    static std::vector<float> BuildFlameShimmerStrip(const Vec3D& Muzzle, const Vec3D& Endpoint, float StartRadius,
                                                     float EndRadius, double TSec);

    // ---- Effects presets and definition reload (glviewport_post) ----
    // Quality with its switches and the render scale clamped to 0.5 ... 1.0, with a status.
    void ApplyJetEffectsPreset(JetExhaustQuality Quality, float RenderScale, const char* Name);
    // The selected aircraft's exhaust files again; true when at least one was reloaded.
    bool ReloadSelectedJetEffectDefinitions();

    // ---- Effects panel (glviewport_effects_panel) ----
    // The panel in local 01 coordinates while it is shown.
    bool GetJetEffectsPanelRect(double& X1, double& Y1, double& X2, double& Y2) const;
    // The preset button (0 Low, 1 Medium, 2 High) under a local point, -1 for none; edges
    // count as inside.
    int HitJetEffectsPresetButton(double LocalX01, double LocalY01) const;
    // A left press at a local point: true when it lies on the shown panel (edges included),
    // applying the preset of the button under it.
    bool ClickJetEffectsPanel(double LocalX01, double LocalY01);
    void RenderJetEffectsOverlay() const;

    // ---- Ostrel post-process state (glviewport_post) ----
    GLuint JetSoftParticleVao = 0, JetSoftParticleVbo = 0;
    // Shaders compiled since construction; tests count rebuild attempts with it.
    std::uint64_t JetShaderCompileCount = 0;
    bool bJetPostProcessFailed = false;
    int JetFailedWidth = 0, JetFailedHeight = 0;
    // GPUProfiler scope tokens of the running passes, 0 for none.
    std::array<std::uint32_t, 5> JetGpuScopeTokens{};
    // ---- end of Ostrel post-process ----
};
