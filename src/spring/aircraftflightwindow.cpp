// The flight demonstration window: its controls and their layout, the demonstration paths,
// the label texts, model loading and the per-frame step. The 3D view is in
// aircraftflightwindow_view.cpp.
//
// Index
//   FlightNumber           value texts
//   Life cycle             construction, Init, Destroy, BackgroundTick
//   Controls               CreateControl, SyncMotionFromControls
//   Paths                  SetDemoMode, ReversePath
//   Labels                 RefreshLabels
//   Models                 ScanAircraftModels, LoadAircraftModel
//   Frame                  Render
#include "spring/aircraftflightwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/log.h"
#include "core/rend.h"
#include "mesh/glbrenderer.h"
#include "platform/sdl_compat_keys.h"
#include "spring/airsim_debug.h"
#include "spring/s3oviewerwindow_sync.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/gltheme_styles.h"

namespace {

// One decimal below 10, none from 10 on: 8 gives "8.0", 110 "110", -45 "-45.0".
std::string FlightNumber(double Value, const char* Suffix)
{
    char Text[64];
    std::snprintf(Text, sizeof(Text), Value < 10.0 ? "%.1f%s" : "%.0f%s", Value, Suffix);
    return Text;
}

constexpr double kFlightDefaultPathRadius = 110.0;

} // namespace

// ---- Life cycle -----------------------------------------------------------------------------

AircraftFlightWindow::AircraftFlightWindow(unsigned long windowId) : GLWindow(windowId) {}

AircraftFlightWindow::~AircraftFlightWindow() = default;

bool AircraftFlightWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    sTitleBarText = kRegistryName;
    bHasStatusBar = true;
    // Below this the control column's names no longer fit beside their values.
    MinWidthPx = 1000.0;
    MinHeightPx = 640.0;
    // Opened wider and taller where the screen has room, so the wrapped label under the
    // buttons holds its lines whole.
    DefaultWidthPx = 1200.0;
    DefaultHeightPx = 760.0;
    SetStatusBarText("Figure-eight mode: reusable waypoint-steered air unit around world origin.");

    pAircraft = &Simulation.SpawnAircraft();
    pAircraft->Aircraft.Position = Vec3D{0.0, 8.0, 0.0};
    pAircraft->Aircraft.TargetAltitude = 8.0f;
    const AircraftComponent& A = pAircraft->Aircraft;

    CreateControl(Radius, "Path radius", 12.0, 260.0, kFlightDefaultPathRadius, ControlRowY(Radius));
    CreateControl(Height, "Target altitude", -8.0, 40.0, A.TargetAltitude, ControlRowY(Height));
    CreateControl(Speed, "Cruise speed", 1.0, 60.0, A.DesiredSpeed, ControlRowY(Speed));
    CreateControl(MaxAccel, "Acceleration", 1.0, 80.0, A.Acceleration, ControlRowY(MaxAccel));
    CreateControl(TurnRate, "Turn rate", 15.0, 220.0, A.TurnRateDegPerSecond, ControlRowY(TurnRate));
    CreateControl(MaxBank, "Max bank", 0.0, 75.0, A.MaxBankAngleDeg, ControlRowY(MaxBank));
    CreateControl(ClimbRate, "Climb rate", 1.0, 45.0, A.ClimbRate, ControlRowY(ClimbRate));
    CreateControl(WaypointRadius, "Waypoint radius", 1.0, 30.0, A.WaypointAcceptanceRadius,
                  ControlRowY(WaypointRadius));

    auto* Caption = EmplaceChild<GLLabel>(kModelCaptionId, kModelCaptionId);
    Caption->SX1 = 0.735, Caption->SY1 = 0.015, Caption->SX2 = 0.985, Caption->SY2 = 0.05;
    GLThemeStyles::ApplyEditorLabelStyle(Caption, false, false, 14);
    Caption->Alignment = GLLabel::AlignLeft;
    Caption->sText = "Aircraft model";

    pAircraftDropdown = EmplaceChild<GLDropdown>(kAircraftDropdownId, kAircraftDropdownId);
    pAircraftDropdown->SX1 = 0.735, pAircraftDropdown->SY1 = 0.055;
    pAircraftDropdown->SX2 = 0.985, pAircraftDropdown->SY2 = 0.105;
    pAircraftDropdown->FontPx = 14;
    pAircraftDropdown->MaxVisibleItems = 10;
    pAircraftDropdown->EmptyText = "No aircraft";
    pAircraftDropdown->SignalSelectionChanged.connect([this](int Index) { LoadAircraftModel(Index); });

    pMovementDropdown = EmplaceChild<GLDropdown>(kMovementDropdownId, kMovementDropdownId);
    pMovementDropdown->SX1 = 0.735, pMovementDropdown->SY1 = 0.105;
    pMovementDropdown->SX2 = 0.985, pMovementDropdown->SY2 = 0.155;
    pMovementDropdown->FontPx = 14;
    pMovementDropdown->SetItems({"Figure eight", "Patrol", "Orbit"});
    pMovementDropdown->SetSelectedIndex(0, false);
    pMovementDropdown->SignalSelectionChanged.connect([this](int Index) {
        SetDemoMode(Index == 1 ? AirMovementMode::Patrol
                    : Index == 2 ? AirMovementMode::Orbit
                                 : AirMovementMode::FollowPath,
                    true);
        // The status bar names the path flown now, not the one the window opened with.
        static const char* const kModeNames[] = {"Figure-eight", "Patrol", "Orbit"};
        SetStatusBarText(std::string(kModeNames[std::clamp(Index, 0, 2)]) +
                         " mode: reusable waypoint-steered air unit around world origin.");
    });

    pResetButton = EmplaceChild<GLButton>(kResetButtonId, kResetButtonId);
    pResetButton->SX1 = 0.735, pResetButton->SY1 = 0.733, pResetButton->SX2 = 0.855, pResetButton->SY2 = 0.783;
    GLThemeStyles::ApplyEditorButtonStyle(pResetButton);
    pResetButton->sText = "Reset flight";
    pResetButton->FontPx = 15;
    pResetButton->SignalButtonClick.connect([this] {
        SyncMotionFromControls();
        SetDemoMode(pAircraft ? pAircraft->Aircraft.MovementMode : AirMovementMode::FollowPath, true);
    });

    pDirectionButton = EmplaceChild<GLButton>(kDirectionButtonId, kDirectionButtonId);
    pDirectionButton->SX1 = 0.865, pDirectionButton->SY1 = 0.733;
    pDirectionButton->SX2 = 0.985, pDirectionButton->SY2 = 0.783;
    GLThemeStyles::ApplyEditorButtonStyle(pDirectionButton);
    pDirectionButton->FontPx = 14;
    pDirectionButton->SignalButtonClick.connect([this] {
        ReversePath();
        RefreshLabels();
    });

    pModelLabel = EmplaceChild<GLLabel>(kModelLabelId, kModelLabelId);
    // Its two lines (model status; mode, heading and bank) are longer than the column is wide:
    // they wrap at spaces, and the rest of the column below the buttons holds the five lines
    // they take at the default size, from the top so the text stays put as numbers change.
    pModelLabel->SX1 = 0.735, pModelLabel->SY1 = 0.79, pModelLabel->SX2 = 0.985, pModelLabel->SY2 = 0.99;
    GLThemeStyles::ApplyEditorLabelStyle(pModelLabel, false, true, 13);
    pModelLabel->Alignment = GLLabel::AlignLeft;
    pModelLabel->VerticalAlignment = GLLabel::VerticalAlignTop;
    pModelLabel->PaddingPx = 5.0;
    pModelLabel->bWrapText = true;
    pModelLabel->bScaleFontWithControl = false;

    ScanAircraftModels();
    SetDemoMode(AirMovementMode::FollowPath, true);
    Log::Get().WriteAt(LogLevel::Info, "Flight", "Ostrel air-unit figure-eight demo initialized.", __FILE__,
                       __func__, __LINE__);
    RefreshLabels();
    return true;
}

void AircraftFlightWindow::Destroy()
{
    Sliders.fill(nullptr);
    ValueLabels.fill(nullptr);
    pDirectionButton = nullptr;
    pAircraft = nullptr;
    pModelLabel = nullptr;
    pAircraftDropdown = nullptr;
    pMovementDropdown = nullptr;
    pResetButton = nullptr;
    GLWindow::Destroy();
}

void AircraftFlightWindow::BackgroundTick()
{
    if (!bVisible || bIconified)
        return;
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Animation);
}

// ---- Controls -------------------------------------------------------------------------------

void AircraftFlightWindow::CreateControl(Control Id, const char* Name, double Min, double Max, double Value,
                                         double Y)
{
    const int c = int(Id);
    auto* NameLabel = EmplaceChild<GLLabel>(kFirstControlId + 3 * c, kFirstControlId + 3 * c);
    // The value takes the room its longest text needs ("-8.0", "75 deg", "220 deg/s" at the
    // minimum width), the name the rest of the row.
    const double ValueW = Id == TurnRate ? 0.1 : Id == MaxBank ? 0.075 : 0.045;
    NameLabel->SX1 = 0.735, NameLabel->SY1 = Y, NameLabel->SX2 = 0.98 - ValueW, NameLabel->SY2 = Y + 0.035;
    GLThemeStyles::ApplyEditorLabelStyle(NameLabel, false, false, 14);
    NameLabel->Alignment = GLLabel::AlignLeft;
    NameLabel->sText = Name;
    // At the style's size the longest name fits the column of a window of the minimum width;
    // grown with the row it would run under the value.
    NameLabel->bScaleFontWithControl = false;
    NameLabel->bElideLines = true;

    auto* ValueLabel = EmplaceChild<GLLabel>(kFirstControlId + 3 * c + 1, kFirstControlId + 3 * c + 1);
    ValueLabel->SX1 = 0.985 - ValueW, ValueLabel->SY1 = Y, ValueLabel->SX2 = 0.985, ValueLabel->SY2 = Y + 0.035;
    GLThemeStyles::ApplyEditorLabelStyle(ValueLabel, false, false, 14);
    ValueLabel->Alignment = GLLabel::AlignRight;
    ValueLabel->bScaleFontWithControl = false;
    ValueLabel->PaddingPx = 2.0;

    auto* Slider = EmplaceChild<GLSlider>(kFirstControlId + 3 * c + 2, kFirstControlId + 3 * c + 2);
    Slider->SX1 = 0.735, Slider->SY1 = Y + kSliderTop, Slider->SX2 = 0.985, Slider->SY2 = Y + kSliderBottom;
    Slider->SetRange(Min, Max);
    Slider->SetValue(Value, false);
    Slider->Step = (Max - Min) / 200.0;
    Slider->ThumbRatio = 0.08;
    Slider->bDirectTrackClick = true;
    Slider->SignalValueChanged.connect([this](double) {
        SyncMotionFromControls();
        RefreshLabels();
    });
    Sliders[std::size_t(c)] = Slider;
    ValueLabels[std::size_t(c)] = ValueLabel;
}

void AircraftFlightWindow::SyncMotionFromControls()
{
    if (!pAircraft)
        return;
    AircraftComponent& A = pAircraft->Aircraft;
    struct Binding
    {
        Control Id;
        float AircraftComponent::*Field;
    };
    static constexpr Binding Bindings[] = {
        {Height, &AircraftComponent::TargetAltitude},
        {Speed, &AircraftComponent::DesiredSpeed},
        {MaxAccel, &AircraftComponent::Acceleration},
        {TurnRate, &AircraftComponent::TurnRateDegPerSecond},
        {MaxBank, &AircraftComponent::MaxBankAngleDeg},
        {ClimbRate, &AircraftComponent::ClimbRate},
        {WaypointRadius, &AircraftComponent::WaypointAcceptanceRadius},
    };
    for (const Binding& B : Bindings)
        if (const GLSlider* Slider = Sliders[std::size_t(B.Id)])
            A.*B.Field = float(Slider->Value);
    // Rebuilds the path with the new radius and altitude, the aircraft where it is.
    SetDemoMode(A.MovementMode, false);
}

double AircraftFlightWindow::PathRadius() const
{
    return Sliders[Radius] ? Sliders[Radius]->Value : kFlightDefaultPathRadius;
}

// ---- Paths ----------------------------------------------------------------------------------

void AircraftFlightWindow::SetDemoMode(AirMovementMode Mode, bool bResetPosition)
{
    if (!pAircraft)
        return;
    AircraftComponent& A = pAircraft->Aircraft;
    const float PathRadiusF = float(PathRadius());
    const float Altitude = A.TargetAltitude;
    std::vector<Vec3D> Path;
    if (Mode == AirMovementMode::Patrol) {
        Path = AirDebugRenderer::MakePatrolPath(DemoOrigin, PathRadiusF, Altitude);
    } else if (Mode == AirMovementMode::Orbit) {
        Path = AirDebugRenderer::MakeOrbitPath(DemoOrigin, PathRadiusF, Altitude, 48);
        // The orbit controller steers by its centre and radius, not by the path's points:
        // without these the "Path radius" slider would not change the circle flown.
        A.OrbitCenter = DemoOrigin;
        A.OrbitRadius = PathRadiusF;
    } else {
        Path = AirDebugRenderer::MakeFigureEightPath(DemoOrigin, PathRadiusF, Altitude, 96);
        Mode = AirMovementMode::FollowPath;
    }
    WaypointNavigator& Navigator = pAircraft->Flight.Navigator;
    Navigator.SetPath(std::move(Path), true);
    A.MovementMode = Mode;
    A.CurrentWaypointIndex = 0;
    if (!bResetPosition)
        return;
    if (const Vec3D* First = Navigator.CurrentTarget())
        A.Position = *First;
    A.Forward = Vec3D{0.0, 0.0, 1.0};
    A.BankAngleDeg = 0.0f;
    A.Velocity = Vec3D{0.0, 0.0, double(A.DesiredSpeed)};
    A.Speed = A.DesiredSpeed;
}

void AircraftFlightWindow::ReversePath()
{
    if (!pAircraft)
        return;
    WaypointNavigator& Navigator = pAircraft->Flight.Navigator;
    std::vector<Vec3D> Reversed(Navigator.Path().rbegin(), Navigator.Path().rend());
    Navigator.SetPath(std::move(Reversed), true);
    pAircraft->Aircraft.CurrentWaypointIndex = 0;
}

// ---- Labels ---------------------------------------------------------------------------------

void AircraftFlightWindow::RefreshLabels()
{
    if (!pAircraft)
        return;
    const AircraftComponent& A = pAircraft->Aircraft;
    const std::string Texts[Count] = {
        FlightNumber(PathRadius(), ""),
        FlightNumber(A.TargetAltitude, ""),
        FlightNumber(A.DesiredSpeed, ""),
        FlightNumber(A.Acceleration, ""),
        FlightNumber(A.TurnRateDegPerSecond, " deg/s"),
        FlightNumber(A.MaxBankAngleDeg, " deg"),
        FlightNumber(A.ClimbRate, ""),
        FlightNumber(A.WaypointAcceptanceRadius, ""),
    };
    for (int c = 0; c < Count; ++c)
        if (GLLabel* Label = ValueLabels[std::size_t(c)])
            Label->sText = Texts[c];
    if (pDirectionButton)
        pDirectionButton->sText = "Reverse path";
    if (pModelLabel) {
        const float Heading = float(std::atan2(A.Forward.X, A.Forward.Z) * 180.0 / 3.14159265358979323846);
        pModelLabel->sText = ModelStatus + "\n" + AirMovementModeName(A.MovementMode) + "  heading " +
                             FlightNumber(Heading, " deg") + "  bank " + FlightNumber(A.BankAngleDeg, " deg");
    }
}

// ---- Models ---------------------------------------------------------------------------------

void AircraftFlightWindow::ScanAircraftModels()
{
    AircraftModels = ScanTechAAircraftModels(TechAAssetSync::DefaultCachePath());
    if (!pAircraftDropdown) {
        ModelStatus = kNoAircraftModelsStatus;
        return;
    }
    std::vector<std::string> Labels;
    Labels.reserve(AircraftModels.size());
    for (const AircraftModel& Model : AircraftModels)
        Labels.push_back(Model.Label);
    pAircraftDropdown->SetItems(Labels);
    const int Preferred = PreferredAircraftModel(AircraftModels);
    if (Preferred < 0) {
        ModelStatus = kNoAircraftModelsStatus;
        return;
    }
    pAircraftDropdown->SetSelectedIndex(Preferred, false);
    LoadAircraftModel(Preferred);
}

void AircraftFlightWindow::LoadAircraftModel(int Index)
{
    if (Index < 0 || Index >= int(AircraftModels.size()))
        return;
    const AircraftModel& Entry = AircraftModels[std::size_t(Index)];
    // The mesh renderer keys its buffers by array address and counts: a new model in the
    // loader's storage must not be drawn with the old one's.
    const auto& OldVertices = AssetLoader.RenderVertices();
    const auto& OldIndices = AssetLoader.RenderIndices();
    if (!OldVertices.empty() && !OldIndices.empty())
        GetMeshRenderer().InvalidateMesh(OldVertices.data(), std::uint32_t(OldVertices.size()), OldIndices.data(),
                                         std::uint32_t(OldIndices.size()));
    const bool bLoaded = AssetLoader.LoadModel(Entry.Path) && !AssetLoader.RenderVertices().empty();
    if (bLoaded)
        AssetLoader.EnsureDiffuseTextureUploaded();
    bHasAircraftModel = bLoaded;
    LoadedModelIndex = Index;
    if (pAircraftDropdown && pAircraftDropdown->SelectedIndex != Index)
        pAircraftDropdown->SetSelectedIndex(Index, false);
    if (!bLoaded)
        ModelStatus = "Could not load: " + Entry.Label;
    else if (AssetLoader.DiffuseTexture() != 0)
        ModelStatus = "Model: " + Entry.Label + " (textured)";
    else
        ModelStatus = "Model: " + Entry.Label + " (diffuse texture upload failed)";
    SetStatusBarText(bLoaded ? "Aircraft loaded: " + Entry.Label : ModelStatus);
}

// ---- Frame ----------------------------------------------------------------------------------

void AircraftFlightWindow::Render(double DeltaX, double DeltaY)
{
    // The dropdown always shows the model in use, also after a failed load.
    if (pAircraftDropdown && LoadedModelIndex >= 0 && pAircraftDropdown->SelectedIndex != LoadedModelIndex)
        pAircraftDropdown->SetSelectedIndex(LoadedModelIndex, false);
    // A stall slows the flight down rather than making it jump.
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    const double Dt = LastUpdateMs == 0 ? 1.0 / 60.0 : std::min(0.05, double(Now - LastUpdateMs) * 0.001);
    LastUpdateMs = Now;
    LastFrameDeltaSeconds = Dt;
    Simulation.Update(float(Dt));
    RefreshLabels();
    GLWindow::Render(DeltaX, DeltaY);
    RenderFlightWorld(DeltaX, DeltaY);
}
