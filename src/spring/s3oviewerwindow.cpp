#include "spring/s3oviewerwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

constexpr double S3OViewPi = 3.14159265358979323846;

// The model view's width over its height in pixels; false without a screen to measure.
bool S3OViewAspect(const TechAUnitBrowserWindow& Window, double& OutAspect)
{
    if (!p || !p->pCoreSDL)
        return false;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    Window.GetChildContentRect(X1, Y1, X2, Y2);
    const double W = std::max(1, p->pCoreSDL->Width);
    const double H = std::max(1, p->pCoreSDL->Height);
    const double WidthPx = std::max(0.525 * std::max(0.0, X2 - X1) * 0.5 * W, 0.000001);
    const double HeightPx = std::max(0.805 * std::max(0.0, Y1 - Y2) * 0.5 * H, 0.000001);
    OutAspect = WidthPx / HeightPx;
    return true;
}

} // namespace

TechAUnitBrowserWindow::TechAUnitBrowserWindow()
    : TechAUnitBrowserWindow(0)
{
}

TechAUnitBrowserWindow::TechAUnitBrowserWindow(std::uint64_t ID)
    : GLWindow(ID), TechASyncLifetimeToken(std::make_shared<std::atomic<bool>>(true))
{
}

TechAUnitBrowserWindow::~TechAUnitBrowserWindow()
{
    // A sync job still running sees the window gone, and none is halfway through an update.
    ShutdownTechASyncWorker();
}

void TechAUnitBrowserWindow::SetLoadPathText(const std::string& Path, bool bEmitSignal)
{
    ModelPathText = Path;
    if (pPathInput)
        pPathInput->SetText(Path, bEmitSignal);
}

std::string TechAUnitBrowserWindow::CurrentLoadText() const
{
    return pPathInput ? pPathInput->Text : ModelPathText;
}

void TechAUnitBrowserWindow::OpenBrowserForModel()
{
    SignalBrowseRequested.emit();
}

void TechAUnitBrowserWindow::RefreshAutoRotateButton()
{
    if (!pAutoRotateButton)
        return;
    pAutoRotateButton->SetChecked(bAutoRotate, false);
    pAutoRotateButton->sText = "Rotate";
}

void TechAUnitBrowserWindow::RefreshUiText()
{
    RefreshAutoRotateButton();
    RefreshZoomLabel();
}

void TechAUnitBrowserWindow::ResetCamera()
{
    OrbitYawDeg = 35.0;
    OrbitPitchDeg = 30.0;
    if (!bHasBounds) {
        CameraDistance = DefaultCameraDistance;
        RefreshZoomLabel();
        return;
    }
    double Extent[3] = {};
    double Largest = 0.0;
    for (int Axis = 0; Axis < 3; ++Axis) {
        Extent[Axis] = double(BoundsMax[Axis]) - double(BoundsMin[Axis]);
        Largest = std::max(Largest, Extent[Axis]);
    }
    double Radius = 0.5 * std::sqrt(Extent[0] * Extent[0] + Extent[1] * Extent[1] + Extent[2] * Extent[2]);
    // The view draws the model scaled so that its largest side is 5.75.
    if (Largest > 0.000001)
        Radius *= 5.75 / Largest;
    Radius = std::max(Radius, 0.25);

    const double TwentyDeg = 20.0 * S3OViewPi / 180.0;
    double HalfAngle = TwentyDeg;
    double Aspect = 1.0;
    if (S3OViewAspect(*this, Aspect)) {
        // A narrow view fits the model by its horizontal angle.
        const double H = std::atan(std::max(Aspect, 0.05) * std::tan(TwentyDeg));
        HalfAngle = H > TwentyDeg ? TwentyDeg : (H > 0.02 ? H : 0.02);
    }
    const double Distance = Radius / std::sin(HalfAngle) * 1.12;
    CameraDistance = Distance;
    DefaultCameraDistance = Distance;
    MinCameraDistance = std::max(0.12 * Distance, 0.2);
    MaxCameraDistance = std::max(Distance + 20.0, 12.0 * Distance);
    RefreshZoomLabel();
}

void TechAUnitBrowserWindow::RefreshZoomLabel()
{
    if (!pZoomLabel)
        return;
    double Zoom = 100.0;
    if (DefaultCameraDistance > 0.000001)
        Zoom = std::clamp(DefaultCameraDistance / std::max(CameraDistance, 0.000001) * 100.0, 10.0, 500.0);
    char Text[64];
    std::snprintf(Text, sizeof(Text), "Zoom: %.0f%%", Zoom);
    pZoomLabel->sText = Text;
}
