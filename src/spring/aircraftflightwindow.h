#pragma once
// AircraftFlightWindow: the "Flight Sim" window. One aircraft of its own air simulation flies
// a demonstration path (figure eight, square patrol, circle) around the world origin while
// eight sliders tune its flight; a dropdown picks the TechA model it is drawn with. The left
// 71.5 % of the content is a 3D view (camera, ground grid, debug drawing), the right column
// the controls.
//
// Files: aircraftflightwindow.cpp (controls, demonstration paths, labels, model loading, the
// frame step), aircraftflightwindow_view.cpp (camera input, the view rectangle, the frame
// camera and the drawing), aircraftflightwindow_scan.cpp (the model list).
//
// It always animates: while shown and not iconified every frame reports Animation damage.
// Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/math3d.h"
#include "spring/aircraftflightwindow_scan.h"
#include "spring/airsim.h"
#include "spring/s3oviewerwindow.h"
#include "ui/glwindow.h"

class GLButton;
class GLDropdown;
class GLLabel;
class GLSlider;
class SceneCamera;

class AircraftFlightWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Flight Sim";

    enum Control : int
    {
        Radius = 0,
        Height = 1,
        Speed = 2,
        MaxAccel = 3,
        TurnRate = 4,
        MaxBank = 5,
        ClimbRate = 6,
        WaypointRadius = 7,
        Count = 8,
    };

    // Widget ids: control c owns 7000 + 3c (name), 7001 + 3c (value) and 7002 + 3c (slider).
    static constexpr int kFirstControlId = 7000;
    static constexpr int kModelCaptionId = 7098;
    static constexpr int kAircraftDropdownId = 7099;
    static constexpr int kMovementDropdownId = 7100;
    static constexpr int kResetButtonId = 7110;
    static constexpr int kDirectionButtonId = 7111;
    static constexpr int kModelLabelId = 7112;

    // Top of control c's name row (fractions of the window from its top edge). The rows sit
    // below the movement dropdown and above the buttons, each slider right below its own
    // name and value (above them it read as the slider of the row before).
    static double ControlRowY(int c) { return 0.165 + 0.07 * c; }
    // The slider's top and bottom below the row's top.
    static constexpr double kSliderTop = 0.038, kSliderBottom = 0.066;

    explicit AircraftFlightWindow(unsigned long windowId = 0);
    ~AircraftFlightWindow() override;

    bool Init() override;
    void Destroy() override;
    // Animation damage for the window while shown and not iconified.
    void BackgroundTick() override;
    // Steps the simulation by the tick clock, refreshes the labels, draws the window and its
    // widgets, then the 3D view.
    void Render(double DeltaX, double DeltaY) override;
    // Window moves and widgets first, then orbit (left drag), pan (middle drag) and zoom
    // (wheel) of the camera inside the view.
    void MouseProcessing() override;

    // ---- View (aircraftflightwindow_view.cpp) --------------------------------------------
    // The view rectangle in NDC (y up): the left 71.5 % of the content, 8 px in at top and
    // bottom. False without a core object or its screen.
    bool WorldViewRect(double& X1, double& YTop, double& X2, double& YBottom) const;
    bool IsPointerInWorldView() const;
    // This frame's camera for a pixel rectangle: 48 degrees, near 0.1, far
    // max(2000, 5 x path radius + distance), the orbit view of the camera fields.
    SceneCamera FrameCamera(int X, int Y, int Width, int Height) const;
    double FarPlane() const;
    void RenderFlightWorld(double DeltaX, double DeltaY);
    void DrawAircraft(const SceneCamera& Camera) const;
    void SubmitDebugGeometry() const;
    // 15 / max(1, radius), held to 0.12 .. 0.72.
    static double ModelScale(double ModelRadius);

    // ---- State (public for the view and the tests; changed through the operations) --------
    AirSimSystem Simulation;
    AirUnit* pAircraft = nullptr;
    Vec3D DemoOrigin{0.0, 0.0, 0.0};
    // Used only as a model loader; never shown.
    TechAUnitBrowserWindow AssetLoader{0};
    std::array<GLSlider*, Count> Sliders{};
    std::array<GLLabel*, Count> ValueLabels{};
    GLLabel* pModelLabel = nullptr;
    GLDropdown* pAircraftDropdown = nullptr;
    GLDropdown* pMovementDropdown = nullptr;
    GLButton* pResetButton = nullptr;
    GLButton* pDirectionButton = nullptr;
    bool bHasAircraftModel = false;
    std::string ModelStatus;
    std::uint64_t LastUpdateMs = 0;
    double LastFrameDeltaSeconds = 1.0 / 60.0;
    double CameraDistance = 270.0;
    double CameraHeight = 7.0;
    double CameraYawDeg = -32.0;
    double CameraPitchDeg = 24.0;
    double PanOffsetX = 0.0, PanOffsetY = 0.0;
    bool bOrbitDragging = false, bPanDragging = false;
    int LastDragX = 0, LastDragY = 0;
    std::vector<AircraftModel> AircraftModels;
    int LoadedModelIndex = -1;
    // The view's ground grid, origin cross and navigation drawing. Not GLWindow's
    // bDebugOverlay, which outlines every widget with its id over the controls.
    bool bDrawDebugGeometry = true;
    // Whether the last DrawAircraft bound the model's texture.
    mutable bool bLastDrawTextured = false;

private:
    friend struct AircraftFlightWindowTestAccess;

    void CreateControl(Control Id, const char* Name, double Min, double Max, double Value, double Y);
    void SyncMotionFromControls();
    void SetDemoMode(AirMovementMode Mode, bool bResetPosition);
    void ReversePath();
    void RefreshLabels();
    void LoadAircraftModel(int Index);
    void ScanAircraftModels();
    // The Radius slider's value, 110 without it.
    double PathRadius() const;
};
