// The unit browser window class on a window built with an id and never initialised, the way
// the flight and viewport windows use it: its defaults, the sync token's lifetime, the path
// text, the camera fit and the zoom label.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/core.h"
#include "spring/s3oviewerwindow.h"
#include "widgets/gllabel.h"

namespace {

// The fields that ResetCamera, SetLoadPathText and RefreshUiText may change, and a digest of
// the others (which must stay as constructed).
std::string ClassUntouchedDigest(const TechAUnitBrowserWindow& W)
{
    std::string Out = W.ErrorMessage + "|" + W.sStatusBarText + "|" + W.sTitleBarText + "|" + W.LoadedModel.FilePath +
                      "|" + std::to_string(W.MeshVertices.size()) + "|" + std::to_string(W.DiffuseTextureID) + "|" +
                      std::to_string(W.SelectedUnitIndex) + "|" + W.TechACachePath + "|" + W.TechARepoPath + "|" +
                      std::to_string(W.bAutoRotate) + std::to_string(W.bAnimationEnabled) +
                      std::to_string(W.bMeshDirty) + std::to_string(W.bHasBounds) + std::to_string(W.bOrbitDragging) +
                      std::to_string(W.GLChildWindowMap.size()) + "|" + std::to_string(W.ZoomStep) + "|" +
                      std::to_string(W.OrbitSensitivityDegPerPx) + "|" + std::to_string(W.KeyRepeatLastSec);
    for (float V : W.BoundsMin)
        Out += "," + std::to_string(V);
    for (float V : W.BoundsMax)
        Out += "," + std::to_string(V);
    return Out;
}

// A core with a 1024 x 768 screen, installed as p for the test's length.
class ClassScreen
{
public:
    ClassScreen()
    {
        Screen.Width = 1024;
        Screen.Height = 768;
        Root.pCoreSDL = &Screen;
        p = &Root;
    }
    ~ClassScreen() { p = nullptr; }

    CoreSDL Screen;
    Core Root;
};

} // namespace

TEST(class, DefaultsAreAsDeclared)
{
    TechAUnitBrowserWindow W(42);
    EXPECT_EQ(W.WindowID, 42u);
    struct Case
    {
        const char* Name;
        double Value, Expected;
    } Cases[] = {
        {"OrbitYawDeg", W.OrbitYawDeg, 35.0},
        {"OrbitPitchDeg", W.OrbitPitchDeg, -18.0},
        {"CameraDistance", W.CameraDistance, 4.0},
        {"DefaultCameraDistance", W.DefaultCameraDistance, 4.0},
        {"MinCameraDistance", W.MinCameraDistance, 1.2},
        {"MaxCameraDistance", W.MaxCameraDistance, 14.0},
        {"ZoomStep", W.ZoomStep, 0.35},
        {"OrbitSensitivityDegPerPx", W.OrbitSensitivityDegPerPx, 0.28},
        {"KeyRepeatLastSec", W.KeyRepeatLastSec, 0.0},
        {"AnimationLastUpdateSec", W.AnimationLastUpdateSec, 0.0},
        {"SelectedUnitIndex", double(W.SelectedUnitIndex), -1.0},
        {"TeamColor.R", W.TeamColor.R, 0.18f},
        {"TeamColor.G", W.TeamColor.G, 0.88f},
        {"TeamColor.B", W.TeamColor.B, 0.30f},
        {"TeamColor.Alpha", W.TeamColor.Alpha, 1.0f},
        {"DiffuseTextureID", double(W.DiffuseTextureID), 0.0},
        {"DiffuseTextureWidth", double(W.DiffuseTextureWidth), 0.0},
        {"TechASyncGeneration", double(W.TechASyncGeneration.load()), 0.0},
        {"MeshGPU.IndexCount", double(W.MeshGPU.IndexCount), 0.0},
        {"BoundsMax[2]", W.BoundsMax[2], 0.0},
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(C.Value, C.Expected) << C.Name;
    struct Flag
    {
        const char* Name;
        bool Value, Expected;
    } Flags[] = {
        {"bAutoRotate", W.bAutoRotate, true},
        {"bUnitListKeyboardActive", W.bUnitListKeyboardActive, false},
        {"bAnimationEnabled", W.bAnimationEnabled, false},
        {"bMeshDirty", W.bMeshDirty, false},
        {"bOrbitDragging", W.bOrbitDragging, false},
        {"bHasBounds", W.bHasBounds, false},
        {"bDiffuseTextureDirty", W.bDiffuseTextureDirty, false},
        {"bTechASyncRunning", W.TechASync->bTechASyncRunning, false},
        {"bTechASyncFinished", W.TechASync->bTechASyncFinished, false},
        {"bTechASyncSucceeded", W.TechASync->bTechASyncSucceeded, false},
        {"bTechASyncResultConsumed", W.TechASync->bTechASyncResultConsumed, false},
        {"MeshGPU.bReady", W.MeshGPU.bReady, false},
        {"Animation bound", W.Animation.IsBound(), false},
    };
    for (const Flag& F : Flags)
        EXPECT_EQ(F.Value, F.Expected) << F.Name;
    // No widgets until Init.
    EXPECT_EQ(W.pPathInput, nullptr);
    EXPECT_EQ(W.pZoomLabel, nullptr);
    EXPECT_EQ(W.pAutoRotateButton, nullptr);
    EXPECT_EQ(W.pFactionTabs, nullptr);
    for (GLButton* Button : W.pTeamColorButtons)
        EXPECT_EQ(Button, nullptr);
    for (GLButton* Button : W.pScriptActionButtons)
        EXPECT_EQ(Button, nullptr);
    for (const auto& Tab : W.FactionTabs) {
        EXPECT_EQ(Tab.pList, nullptr);
        EXPECT_TRUE(Tab.UnitIndices.empty());
    }
    EXPECT_TRUE(W.GLChildWindowMap.empty());
    EXPECT_TRUE(W.UnitIndex.Units.empty());
    EXPECT_TRUE(W.ModelPathText.empty());
}

TEST(class, TheSyncTokenLivesWithTheWindow)
{
    std::weak_ptr<std::atomic<bool>> Token;
    {
        TechAUnitBrowserWindow Plain;
        EXPECT_EQ(Plain.WindowID, 0u);
        ASSERT_TRUE(Plain.TechASyncLifetimeToken);
        EXPECT_TRUE(Plain.TechASyncLifetimeToken->load());
        Token = Plain.TechASyncLifetimeToken;
        EXPECT_FALSE(Token.expired());
    }
    // A job still holding its weak reference sees the window gone.
    EXPECT_TRUE(Token.expired());
}

TEST(class, WithoutWidgetsOnlyThePathAndTheCameraChange)
{
    ClassScreen Screen;
    TechAUnitBrowserWindow W(5);
    W.bHasBounds = true;
    W.BoundsMin[0] = -1, W.BoundsMin[1] = 0, W.BoundsMin[2] = -1;
    W.BoundsMax[0] = 1, W.BoundsMax[1] = 2, W.BoundsMax[2] = 1;
    const std::string Before = ClassUntouchedDigest(W);
    int Emitted = 0;
    W.SignalBrowseRequested.connect([&] { ++Emitted; });

    W.SetLoadPathText("/models/armcom.s3o", true);
    W.RefreshUiText();
    W.ResetCamera();
    EXPECT_EQ(W.ModelPathText, "/models/armcom.s3o");
    EXPECT_EQ(W.CurrentLoadText(), "/models/armcom.s3o");
    EXPECT_DOUBLE_EQ(W.OrbitYawDeg, 35.0);
    EXPECT_DOUBLE_EQ(W.OrbitPitchDeg, 30.0);
    EXPECT_NE(W.CameraDistance, 4.0);
    EXPECT_EQ(ClassUntouchedDigest(W), Before);
    EXPECT_EQ(Emitted, 0);
    W.OpenBrowserForModel();
    EXPECT_EQ(Emitted, 1);
}

TEST(class, CameraFitsTheBounds)
{
    ClassScreen Screen;
    // A window wider than high: the model view's horizontal angle is the wider one, so the
    // vertical 20 degrees fit. Radius = sqrt(12) / 2 * 5.75 / 2 = 4.98.
    TechAUnitBrowserWindow W(5);
    W.X1 = -0.9, W.Y1 = 0.8, W.X2 = 0.9, W.Y2 = -0.8;
    W.bHasBounds = true;
    for (int Axis = 0; Axis < 3; ++Axis) {
        W.BoundsMin[Axis] = -1.0f + Axis;
        W.BoundsMax[Axis] = 1.0f + Axis;
    }
    W.ResetCamera();
    EXPECT_NEAR(W.CameraDistance, 16.31, 0.005);
    EXPECT_DOUBLE_EQ(W.DefaultCameraDistance, W.CameraDistance);
    EXPECT_NEAR(W.MinCameraDistance, 1.957, 0.005);
    EXPECT_NEAR(W.MaxCameraDistance, 195.7, 0.05);

    // A tall, narrow view fits by its horizontal angle: farther away.
    W.X1 = -0.1, W.X2 = 0.1;
    W.ResetCamera();
    EXPECT_GT(W.CameraDistance, 16.4);

    // A flat model (all sides 0 but one) and a single point: the radius floor of 0.25.
    W.X1 = -0.9, W.X2 = 0.9;
    for (int Axis = 0; Axis < 3; ++Axis)
        W.BoundsMin[Axis] = W.BoundsMax[Axis] = 3.0f;
    W.ResetCamera();
    EXPECT_NEAR(W.CameraDistance, 0.25 / std::sin(20.0 * M_PI / 180.0) * 1.12, 1e-9);
    EXPECT_DOUBLE_EQ(W.MinCameraDistance, 0.2);

    // Without bounds the fitted distance stays and the camera returns to it.
    W.bHasBounds = false;
    W.DefaultCameraDistance = 7.5;
    W.CameraDistance = 2.0;
    W.ResetCamera();
    EXPECT_DOUBLE_EQ(W.CameraDistance, 7.5);
    EXPECT_DOUBLE_EQ(W.OrbitPitchDeg, 30.0);

    // Without a core object the view's angle is 20 degrees.
    p = nullptr;
    W.bHasBounds = true;
    for (int Axis = 0; Axis < 3; ++Axis) {
        W.BoundsMin[Axis] = -1.0f;
        W.BoundsMax[Axis] = 1.0f;
    }
    W.ResetCamera();
    EXPECT_NEAR(W.CameraDistance, 16.31, 0.005);
}

TEST(class, ZoomLabelStaysWithinTenToFiveHundredPercent)
{
    TechAUnitBrowserWindow W(5);
    GLLabel Label(9304);
    W.pZoomLabel = &Label;
    struct Case
    {
        double Default, Current;
        const char* Text;
    } Cases[] = {
        {4.0, 4.0, "Zoom: 100%"},   {4.0, 2.0, "Zoom: 200%"},   {4.0, 0.0, "Zoom: 500%"},
        {4.0, 100.0, "Zoom: 10%"},  {4.0, 3.0, "Zoom: 133%"},   {0.000001, 5.0, "Zoom: 100%"},
        {0.0, 0.0, "Zoom: 100%"},   {-3.0, 1.0, "Zoom: 100%"},  {4.0, -1.0, "Zoom: 500%"},
    };
    for (const Case& C : Cases) {
        W.DefaultCameraDistance = C.Default;
        W.CameraDistance = C.Current;
        W.RefreshZoomLabel();
        EXPECT_EQ(Label.sText, C.Text) << C.Default << " " << C.Current;
    }
    W.pZoomLabel = nullptr;
}
