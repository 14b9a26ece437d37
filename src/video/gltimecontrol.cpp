// GLTimeControl: construction, palette and input (the seek drag, the display-mode toggle,
// double-click editing and the keys).
//
// Sections, in order: [Pointer], [Keys]
#include "video/gltimecontrol.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "ui/glgeometry.h"
#include "ui/glkeyaction.h"
#include "video/gltimecontrol_internal.h"

using gltimecontrol_detail::Notify;

namespace {

// The pointing hand while the pointer is over the control or drags its playhead.
constexpr int kHandCursor = Tarvik::CursorHand;

void ClaimPointer(bool bCursor)
{
    // Does nothing until the core and its pTarvik exist. With bCursor false the pointer is claimed
    // but the cursor shape is left alone.
    if (!p || !p->pTarvik)
        return;
    if (bCursor)
        p->pTarvik->SetChildWindowCursor(kHandCursor);
    p->pTarvik->MarkChildWindowProcessed();
}

// The time control's keys: Backspace and Delete remove a marker; the letters i, o, m, c and l
// are its editing commands, told apart by the key itself.
GLKeyAction ResolveTimeControlAction(int KeySym)
{
    switch (static_cast<sdl_compat::SDL_Keycode>(KeySym)) {
    case sdl_compat::SDLK_BACKSPACE: return GLKeyAction::DeleteBackward;
    case sdl_compat::SDLK_DELETE: return GLKeyAction::DeleteForward;
    case sdl_compat::SDLK_I:
    case sdl_compat::SDLK_O:
    case sdl_compat::SDLK_M:
    case sdl_compat::SDLK_C:
    case sdl_compat::SDLK_L: return GLKeyAction::Edit;
    default: return GLKeyAction::None;
    }
}

} // namespace

GLTimeControl::GLTimeControl() = default;

GLTimeControl::GLTimeControl(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(long(iChildWindowID)))
{
}

GLTimeControl::~GLTimeControl()
{
    DeleteColours();
}

bool GLTimeControl::Init()
{
    GLChildWindow::Init();
    // Makes a second Init free the earlier palette instead of leaking it.
    DeleteColours();
    pBackColor = new GLColor(0.05f, 0.07f, 0.10f, 1.0f);
    pGraphBackColor = new GLColor(0.08f, 0.12f, 0.18f, 1.0f);
    pPlayedColor = new GLColor(0.16f, 0.38f, 0.58f, 0.46f);
    pWaveColor = new GLColor(0.28f, 0.84f, 0.98f, 0.95f);
    pTickColor = new GLColor(0.72f, 0.78f, 0.90f, 0.55f);
    pTextColor = new GLColor(0.92f, 0.95f, 0.99f, 1.0f);
    pCursorColor = new GLColor(1.0f, 0.90f, 0.26f, 1.0f);
    pCursorPreviewColor = new GLColor(1.0f, 0.58f, 0.18f, 1.0f);
    pRangeFillColor = new GLColor(0.92f, 0.74f, 0.20f, 0.18f);
    pRangeInColor = new GLColor(0.30f, 0.96f, 0.56f, 0.98f);
    pRangeOutColor = new GLColor(1.0f, 0.46f, 0.32f, 0.98f);
    pBorderColor = new GLColor(0.54f, 0.60f, 0.74f, 1.0f);
    // A copy taken at this moment: a focus colour changed in the theme later shows up here after
    // the next Init.
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    ClampState();
    return true;
}

void GLTimeControl::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLTimeControl::DeleteColours()
{
    for (GLColor** C : {&pBackColor, &pGraphBackColor, &pPlayedColor, &pWaveColor, &pTickColor, &pTextColor,
                        &pCursorColor, &pCursorPreviewColor, &pRangeFillColor, &pRangeInColor, &pRangeOutColor,
                        &pBorderColor, &pBorderFocusColor}) {
        delete *C;
        *C = nullptr;
    }
}

// ----
// [Pointer]
// ----

void GLTimeControl::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    ClampState();
    // With no valid rectangle a mouse position cannot be mapped to a time, so a running drag ends
    // without a commit.
    if (!GLGeometry::IsValidRect(LX1, LY1, LX2, LY2)) {
        bDragging = bLeftDown = bHover = bCursorHover = false;
        return;
    }
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double MX = M.X3D, MY = M.Y3D;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    // The delta moves the hit area along with a host window being dragged. Y points up, which
    // makes LY2 the lower bound.
    const bool bInside = LX1 + DX <= MX && MX <= LX2 + DX && LY2 + DY <= MY && MY <= LY1 + DY;
    if (bInside) {
        bHover = true;
        // Kept after the pointer leaves; EventMouseDoubleClick and HandleGlobalKey read it later,
        // since neither receives a position.
        HoverTimeSec = TimeForMouse(MX);
        HoveredMarkerIndex = FindMarkerNearTime(HoverTimeSec);
        double W = 1.0, H = 1.0;
        gltimecontrol_detail::ScreenSizePx(W, H);
        // The grab zone on each side is three playhead widths but at least 6: a width of 2 gives
        // 6, a width of 4 gives 12. On a screen 1200 wide, 6 becomes 0.005.
        const double CursorPad = std::max(3.0 * CursorWidthPx, 6.0) / W;
        bCursorHover = std::fabs(MX - CursorXForTime(DisplayedTimeSec())) <= CursorPad;
    } else {
        bHover = false;
        HoveredMarkerIndex = -1;
        bCursorHover = false;
    }

    const bool bDown = M.pButton[0], bWasDown = M.pPrevButton[0];
    // A drag starts on the down edge inside the control, so a button already held when the pointer
    // enters does not seek.
    if (bDown && !bWasDown && bInside) {
        // Focus is cleared before bHasFocus is set; in the opposite order the clearing could take
        // away the focus just claimed.
        if (p->pTarvik)
            p->pTarvik->ClearWindowFocus();
        bHasFocus = true;
        bDragging = true;
        PreviewTimeSec = TimeForMouse(MX);
        SignalSeekPreview.emit(PreviewTimeSec);
        ClaimPointer(false);
    }
    // There is no bInside test, so the drag keeps seeking after the pointer has left the control.
    if (bDragging && bDown) {
        // Also the press frame: its preview goes out a second time.
        PreviewTimeSec = TimeForMouse(MX);
        SignalSeekPreview.emit(PreviewTimeSec);
        ClaimPointer(true);
    }
    if (!bDown) {
        if (bDragging && bWasDown) {
            // Taken again from the release frame's position, so movement since the last preview is
            // part of the committed time.
            PreviewTimeSec = TimeForMouse(MX);
            SignalSeekCommitted.emit(PreviewTimeSec);
        }
        // A drag whose release was missed ends without a commit.
        bDragging = false;
    }
    // Also true for a button pressed elsewhere and held while over the control, although no drag
    // is running then.
    bLeftDown = bDown && (bInside || bDragging);
    if (bInside)
        ClaimPointer(true);
}

void GLTimeControl::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    // The left button needs nothing here, because MouseProcessing polls it for the seek drag.
    if (ButtonID != 2)
        return;
    // Toggled before the message is built, so both labels describe the new mode.
    ToggleDisplayMode();
    Notify("Time Control",
           std::string("Display: ") + EffectiveDisplayModeLabel() + " (requested " + RequestedDisplayModeLabel() + ")",
           1800);
}

void GLTimeControl::EventMouseDoubleClick(int ButtonID)
{
    GLChildWindow::EventMouseDoubleClick(ButtonID);
    if (ButtonID != 0)
        return;
    // The event carries just a button number, so the modifiers are read from the current keyboard
    // state. With Shift and Ctrl both held, Shift wins and sets the In point.
    const sdl_compat::SDL_Keymod Mods = sdl_compat::SDL_GetModState();
    const double T = HoverTimeSec;
    if (Mods & sdl_compat::SDL_KMOD_SHIFT)
        SetInPoint(T, true);
    else if (Mods & sdl_compat::SDL_KMOD_CTRL)
        SetOutPoint(T, true);
    else
        AddMarker(T);
}

void GLTimeControl::EventMouseOut()
{
    // bDragging is left alone, so MouseProcessing can still commit the drag. With bHover false,
    // the keys act at the displayed time instead of the old hover time.
    bHasMouseOver = false;
    bHover = false;
    bCursorHover = false;
    HoveredMarkerIndex = -1;
}

// ----
// [Keys]
// ----

bool GLTimeControl::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod; // the letters act with and without Shift
    // Returning false reports the key as unhandled, which keeps Ctrl and Alt combinations out of
    // these commands.
    if (!bHasFocus || ControlMod || AltMod)
        return false;
    // The letters act where the pointer is, or at the playhead (the preview during a drag) when it
    // is elsewhere.
    const double T = bHover ? HoverTimeSec : DisplayedTimeSec();
    return GLDispatchKeyAction(ResolveTimeControlAction(KeySym), [&](GLKeyAction Action) {
        // A hovered marker comes first; otherwise the one near the displayed time is tried. The
        // result of the removal becomes the result for the key.
        if (Action == GLKeyAction::DeleteBackward || Action == GLKeyAction::DeleteForward)
            return RemoveMarkerAtIndex(HoveredMarkerIndex >= 0 ? HoveredMarkerIndex
                                                               : FindMarkerNearTime(DisplayedTimeSec()));
        // All five letters resolve to the same Edit action, so the key itself has to be examined
        // again to tell them apart.
        switch (static_cast<sdl_compat::SDL_Keycode>(KeySym)) {
        case sdl_compat::SDLK_I: SetInPoint(T, true); return true;
        case sdl_compat::SDLK_O: SetOutPoint(T, true); return true;
        case sdl_compat::SDLK_M: AddMarker(T); return true;
        case sdl_compat::SDLK_C: ClearRange(true); return true;
        case sdl_compat::SDLK_L:
            // The flag flips whether or not a range is set.
            bLoopRange = !bLoopRange;
            Notify("Timeline Range", std::string("Loop: ") + (bLoopRange ? "On" : "Off"), 1700);
            return true;
        default: return false;
        }
    });
}
