// The unit browser's camera, focus and key routing: the pointer through the core's Mouse, the
// keys polled by scancode so that a held key turns the camera on every frame.

#include <algorithm>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow.h"
#include "widgets/gllistbox.h"
#include "widgets/gltabs.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"

namespace {

// Brings a yaw back into -180 to 180: 190 becomes -170 and -190 becomes 170, while both limits
// stay as they are.
double S3OInputWrapYaw(double Yaw)
{
    while (Yaw > 180.0)
        Yaw -= 360.0;
    while (Yaw < -180.0)
        Yaw += 360.0;
    return Yaw;
}

void S3OInputMarkConsumed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

} // namespace

// Tests the view area, which is a part of the content rectangle set by the kView fractions. Y
// grows upwards here: CY1 is the upper edge, so both fractions are taken downwards from it.
bool TechAUnitBrowserWindow::IsMouseInsideContent() const
{
    if (bIconified || !p || !p->pMouse)
        return false;
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    // The max keeps a rectangle with negative width or height from turning the area inside out; it
    // shrinks to a line instead.
    const double Right = CX1 + kViewRight * std::max(0.0, CX2 - CX1);
    const double Top = CY1 - kViewTop * std::max(0.0, CY1 - CY2);
    const double Bottom = CY1 - kViewBottom * std::max(0.0, CY1 - CY2);
    const double MX = p->pMouse->X3D, MY = p->pMouse->Y3D;
    return MX >= CX1 && MX <= Right && MY <= Top && MY >= Bottom;
}

void TechAUnitBrowserWindow::UpdateCameraInput()
{
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const bool bInside = IsMouseInsideContent();

    if (M.pButton[0]) {
        // A drag has to begin with a fresh press inside the view. Once begun it goes on outside
        // it, as the branch below does not test bInside.
        if (!M.pPrevButton[0] && bInside) {
            bOrbitDragging = true;
            LastMouseX = int(M.X), LastMouseY = int(M.Y);
            S3OInputMarkConsumed();
        } else if (bOrbitDragging) {
            // The movement is measured from the last call, so the position must be stored anew
            // each time, or the same pixels would turn the camera again.
            const int DX = int(M.X) - LastMouseX, DY = int(M.Y) - LastMouseY;
            LastMouseX = int(M.X), LastMouseY = int(M.Y);
            OrbitYawDeg = S3OInputWrapYaw(OrbitYawDeg + DX * OrbitSensitivityDegPerPx);
            // Pitch stops short of straight up and down, while yaw runs round without limit.
            OrbitPitchDeg = std::clamp(OrbitPitchDeg + DY * OrbitSensitivityDegPerPx, -89.0, 89.0);
            S3OInputMarkConsumed();
        }
    } else {
        bOrbitDragging = false;
    }

    // Every notch of the frame zooms.
    const int WheelUp = M.Presses(Mouse::kWheelUp), WheelDown = M.Presses(Mouse::kWheelDown);
    if ((WheelUp > 0 || WheelDown > 0) && bInside) {
        // Notches up and down cancel out: three up and one down bring the camera two steps closer.
        CameraDistance = std::clamp(CameraDistance + (WheelDown - WheelUp) * ZoomStep, MinCameraDistance,
                                    MaxCameraDistance);
        RefreshZoomLabel();
        S3OInputMarkConsumed();
    }

    if (!bInside && !bHasFocus)
        return;
    const double NowSec = double(sdl_compat::SDL_GetTicks()) / 1000.0;
    double StepDeg = 0.0, StepDistance = 0.0;
    // No earlier time is known, so the step is that of 16 ms at the speeds used below: 72 * 0.016
    // = 1.152 degrees and 2.4 * 0.016 = 0.0384 of distance.
    if (KeyRepeatLastSec <= 0.0) {
        StepDeg = 1.152, StepDistance = 0.0384;
    } else {
        // Steps follow the time passed, so the speed does not depend on the frame rate: 10 ms turn
        // 0.72 degrees. Above 50 ms the step is held at 72 * 0.05 = 3.6 degrees, so a long pause
        // does not make the camera jump.
        const double Elapsed = NowSec - KeyRepeatLastSec;
        if (Elapsed < 0.0)
            StepDeg = 0.0, StepDistance = 0.0;
        else if (Elapsed > 0.05)
            StepDeg = 3.6, StepDistance = 0.12;
        else
            StepDeg = 72.0 * Elapsed, StepDistance = 2.4 * Elapsed;
    }
    // Stored even when no key is down, so that a key pressed later starts with the step of one
    // frame.
    KeyRepeatLastSec = NowSec;

    const bool* Keys = sdl_compat::SDL_GetKeyboardState(nullptr);
    const auto Held = [Keys](sdl_compat::SDL_Scancode Code) { return Keys && Keys[Code]; };
    if (Held(sdl_compat::SDL_SCANCODE_LEFT))
        OrbitYawDeg = S3OInputWrapYaw(OrbitYawDeg - StepDeg);
    if (Held(sdl_compat::SDL_SCANCODE_RIGHT))
        OrbitYawDeg = S3OInputWrapYaw(OrbitYawDeg + StepDeg);
    // Up and Down also move the selection in the unit list, so they tilt the camera just when the
    // list has no claim on them. Left and Right have no such conflict.
    if (!UnitListOwnsArrowKeys()) {
        if (Held(sdl_compat::SDL_SCANCODE_UP))
            OrbitPitchDeg = std::clamp(OrbitPitchDeg - StepDeg, -89.0, 89.0);
        if (Held(sdl_compat::SDL_SCANCODE_DOWN))
            OrbitPitchDeg = std::clamp(OrbitPitchDeg + StepDeg, -89.0, 89.0);
    }
    if (Held(sdl_compat::SDL_SCANCODE_EQUALS) || Held(sdl_compat::SDL_SCANCODE_KP_PLUS))
        CameraDistance = std::clamp(CameraDistance - StepDistance, MinCameraDistance, MaxCameraDistance);
    if (Held(sdl_compat::SDL_SCANCODE_MINUS) || Held(sdl_compat::SDL_SCANCODE_KP_MINUS))
        CameraDistance = std::clamp(CameraDistance + StepDistance, MinCameraDistance, MaxCameraDistance);
    if (Held(sdl_compat::SDL_SCANCODE_R))
        ResetCamera();
    RefreshZoomLabel();
}

bool TechAUnitBrowserWindow::UnitListOwnsArrowKeys() const
{
    if (!pFactionTabs)
        return false;
    const int Active = pFactionTabs->ActiveTab;
    // ActiveTab may lie outside the array, so it is checked before it is used as an index.
    if (Active < 0 || Active >= FactionTabCount)
        return false;
    const FactionTabState& Tab = FactionTabs[size_t(Active)];
    return bHasFocus || bUnitListKeyboardActive || pFactionTabs->bHasFocus || (Tab.pPanel && Tab.pPanel->bHasFocus) ||
           (Tab.pList && Tab.pList->bHasFocus);
}

bool TechAUnitBrowserWindow::HasFocusedTextEntry() const
{
    return (pPathInput && pPathInput->bHasFocus) || (pRepoPathInput && pRepoPathInput->bHasFocus) ||
           (pCachePathInput && pCachePathInput->bHasFocus) || (pStatsText && pStatsText->bHasFocus);
}

bool TechAUnitBrowserWindow::HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
{
    const auto Key = sdl_compat::SDL_Keycode(KeySym);
    // Shift is let through and passed on to the list; with Control or Alt the key is reported as
    // not handled.
    if ((Key != sdl_compat::SDLK_DOWN && Key != sdl_compat::SDLK_UP) || Control || Alt)
        return false;
    if (HasFocusedTextEntry() || !bUnitListKeyboardActive || !pFactionTabs)
        return false;
    const int Active = pFactionTabs->ActiveTab;
    if (Active < 0 || Active >= FactionTabCount || !FactionTabs[size_t(Active)].pList)
        return false;
    GLListBox* List = FactionTabs[size_t(Active)].pList;
    // The list is made the navigation target before it receives the key.
    GLListBox::SetKeyboardNavigationTarget(List);
    return List->HandleGlobalKey(KeySym, Shift, false, false);
}

void TechAUnitBrowserWindow::MouseProcessing()
{
    const Mouse* M = p ? p->pMouse : nullptr;
    bool bHandled = false;
    if (M && M->pButton[0] && !M->pPrevButton[0]) {
        // Each new left press first takes the keyboard from the list; it is given back below when
        // the press lands in the content of the active tab.
        bUnitListKeyboardActive = false;
        GLListBox::SetKeyboardNavigationTarget(nullptr);
        const int Active = pFactionTabs ? pFactionTabs->ActiveTab : -1;
        if (pFactionTabs && pFactionTabs->bVisible && pFactionTabs->bActive && Active >= 0 &&
            Active < FactionTabCount) {
            double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
            pFactionTabs->GetContentRect(CX1, CY1, CX2, CY2);
            if (M->X3D >= CX1 && M->X3D <= CX2 && M->Y3D <= CY1 && M->Y3D >= CY2) {
                // The base class and ClearWindowFocus run before the focus flags are set, so that
                // the flags set here have the last word.
                GLWindow::MouseProcessing();
                if (p->pTarvik)
                    p->pTarvik->ClearWindowFocus();
                GLListBox* List = FactionTabs[size_t(Active)].pList;
                bHasFocus = true;
                pFactionTabs->bHasFocus = true;
                if (List)
                    List->bHasFocus = true;
                bUnitListKeyboardActive = true;
                GLListBox::SetKeyboardNavigationTarget(List);
                bHandled = true;
            }
        }
    }
    // The base class has already run in the handled case and must not process the same press
    // twice.
    if (!bHandled)
        GLWindow::MouseProcessing();
    // Runs last, so the arrow keys are shared out by the focus this press has just set.
    UpdateCameraInput();
}

void TechAUnitBrowserWindow::EventMouseClick(int ButtonID, double x, double y)
{
    GLWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown)
        UpdateCameraInput();
}

void TechAUnitBrowserWindow::EventMouseRelease(int ButtonID, double x, double y)
{
    GLWindow::EventMouseRelease(ButtonID, x, y);
    if (ButtonID == 0)
        bOrbitDragging = false;
}

void TechAUnitBrowserWindow::EventMouseOut()
{
    GLWindow::EventMouseOut();
    bOrbitDragging = false;
    // Makes the next key step count as a first one, 1.152 degrees, instead of the 3.6 that the
    // long gap would give.
    KeyRepeatLastSec = 0.0;
}
