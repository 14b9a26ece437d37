// DesktopTarvik's input side: routing events to windows, the pointer step of the frame, and
// the window move and resize captures.
//
// Sections, in order: [Events], [Pointer], [Captures], [Usable area]
#include "shell/desktop_tarvik.h"

#include <algorithm>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "shell/input_events.h"
#include "shell/window_hit.h"
#include "ui/glwindow.h"

namespace {

void Damage(RenderDamageReason Reason)
{
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(Reason);
}

// The pointer in NDC held inside the drawable: a grab dragged past the desktop's edge keeps
// the window edge it drags on the screen.
void ClampedPointer(const Mouse& Pointer, double& X, double& Y)
{
    X = std::clamp(Pointer.X3D, -1.0, 1.0);
    Y = std::clamp(Pointer.Y3D, -1.0, 1.0);
}

bool NewlyPressed(const Mouse& Pointer, int Button)
{
    return Pointer.pButton[Button] && !Pointer.pPrevButton[Button];
}

bool NewlyReleased(const Mouse& Pointer, int Button)
{
    return !Pointer.pButton[Button] && Pointer.pPrevButton[Button];
}

// The wheel's one-frame buttons reach windows through HandleMouseWheel instead.
bool IsWheelButton(int Button)
{
    return Mouse::IsWheel(Button);
}

// A release of a button held since an earlier batch, at another place than the pointer's.
bool IsReleaseElsewhere(const sdl_compat::DesktopEvent& Event, const shell_input::ButtonChange& Change,
                        const Mouse* pMouse, int W, int H)
{
    if (!pMouse || !pMouse->pButton[Change.MouseIndex])
        return false;
    Mouse At = *pMouse;
    At.SetPosition(Event.Pointer.X, Event.Pointer.Y, W, H);
    return At.X != pMouse->X || At.Y != pMouse->Y;
}

bool HasRect(const GLWindow& Window, double X1, double Y1, double X2, double Y2)
{
    return Window.X1 == X1 && Window.Y1 == Y1 && Window.X2 == X2 && Window.Y2 == Y2;
}

} // namespace

// ----
// [Events]
// ----
// ProcessInputEvents, RouteKey, RouteWheel, FrontMostWhere, GetInputCaptureWindow.

void DesktopTarvik::ProcessInputEvents(const std::vector<sdl_compat::DesktopEvent>& Events, int W, int H)
{
    Mouse* pMouse = p ? p->pMouse : nullptr;
    if (pMouse)
        pMouse->BeginFrame();
    if (OnInputBeginFrame)
        OnInputBeginFrame();
    std::fill(std::begin(bPressTimed), std::end(bPressTimed), false);

    std::vector<sdl_compat::DesktopEvent> Batch;
    Batch.swap(DeferredEvents);
    Batch.insert(Batch.end(), Events.begin(), Events.end());
    bool bPressedInBatch[Mouse::kButtonCount] = {};
    bool bReleasedInBatch[Mouse::kButtonCount] = {};
    bool bMovedInBatch = false;
    for (size_t Index = 0; Index < Batch.size(); ++Index) {
        shell_input::ButtonChange Change;
        bool bButton = shell_input::ButtonChangeOf(Batch[Index], Change) && Change.MouseIndex >= 0;
        // A release away from where the windows last saw the pointer moves it there first.
        if (bButton && !Change.bDown && !bMovedInBatch && IsReleaseElsewhere(Batch[Index], Change, pMouse, W, H)) {
            sdl_compat::DesktopEvent Move = Batch[Index];
            Move.Kind = sdl_compat::DesktopEventKind::MouseMotion;
            Batch.insert(Batch.begin() + std::ptrdiff_t(Index), Move);
            bButton = false;
        }
        const sdl_compat::DesktopEvent& Event = Batch[Index];
        // Mouse keeps one state per frame: a release after a press of this batch would erase
        // the press before any window saw it, and a press after a release (the second half of
        // a double click) would leave the button held as it was, so no window saw that press.
        const bool bUndoes = bButton && (Change.bDown ? bReleasedInBatch[Change.MouseIndex]
                                                      : bPressedInBatch[Change.MouseIndex]);
        // A move after a press would carry the press away from where it happened before any
        // window saw it (a press on a column divider landing on the heading beside it).
        const bool bMovesPress = Event.Kind == sdl_compat::DesktopEventKind::MouseMotion &&
                                 std::any_of(std::begin(bPressedInBatch), std::end(bPressedInBatch),
                                             [](bool bPressed) { return bPressed; });
        // A release after a move of this batch would end a drag before any window saw its last
        // stretch: a quick drag would select, move or resize nothing, however far it went.
        const bool bEndsDragUnseen = bButton && !Change.bDown && bMovedInBatch && pMouse &&
                                     pMouse->pButton[Change.MouseIndex];
        // Keys go to the focused window at once, buttons only when the windows look at the
        // frame's mouse state: a key after a press or release of this batch would reach the
        // window before the click (Control+A typed right after a click into a field, on a
        // frame slow enough to hold both, went to the field focused before).
        const shell_input::EventKind Kind = shell_input::Classify(Event);
        const bool bKeyBeforeItsClick =
            (Kind == shell_input::EventKind::Keyboard || Kind == shell_input::EventKind::TextInput) &&
            (std::any_of(std::begin(bPressedInBatch), std::end(bPressedInBatch), [](bool b) { return b; }) ||
             std::any_of(std::begin(bReleasedInBatch), std::end(bReleasedInBatch), [](bool b) { return b; }));
        if (bUndoes || bMovesPress || bEndsDragUnseen || bKeyBeforeItsClick) {
            DeferredEvents.assign(Batch.begin() + std::ptrdiff_t(Index), Batch.end());
            break;
        }
        if (bButton && !Change.bDown)
            bReleasedInBatch[Change.MouseIndex] = true;
        if (bButton && Change.bDown) {
            bPressedInBatch[Change.MouseIndex] = true;
            PressTimeMs[Change.MouseIndex] = Change.TimeMs;
            bPressTimed[Change.MouseIndex] = true;
        }

        const unsigned OldX = pMouse ? pMouse->X : 0, OldY = pMouse ? pMouse->Y : 0;
        shell_input::ApplyToInputState(Event, pMouse, p ? p->pJoystick : nullptr, W, H);
        bMovedInBatch = bMovedInBatch || (pMouse && (pMouse->X != OldX || pMouse->Y != OldY));
        if (Kind == shell_input::EventKind::Keyboard) {
            if (OnInputKeyboardEvent)
                OnInputKeyboardEvent(Event);
            const bool bDesktopKey = RouteKey(Event);
            // A press's text follows it (before or after its release); the next press owns
            // the text after that.
            if (Event.Kind == sdl_compat::DesktopEventKind::KeyDown)
                bDropTextOfKey = bDesktopKey;
        } else if (Kind == shell_input::EventKind::MouseEvent) {
            if (OnInputMouseEvent)
                OnInputMouseEvent(Event);
            RouteWheel(Event);
        } else if (Kind == shell_input::EventKind::TextInput) {
            GLWindow* Focused = GetFocusedWindow();
            if (bDropTextOfKey)
                bDropTextOfKey = false;
            else if (Focused && Focused->bVisible && Focused->bActive)
                Focused->DispatchTextInput(shell_input::TextOf(Event));
        }
        if (Kind != shell_input::EventKind::Other)
            Damage(RenderDamageReason::Input);
    }
}

bool DesktopTarvik::RouteKey(const sdl_compat::DesktopEvent& Event)
{
    shell_input::KeyPress Key;
    if (!shell_input::KeyPressOf(Event, Key))
        return false;
    // A window taking raw input gets the key itself, ahead of widgets and focus.
    if (GLWindow* Capturing = GetInputCaptureWindow()) {
        if (Key.bDown)
            Capturing->HandleGlobalKey(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt);
        else
            Capturing->HandleGlobalKeyRelease(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt);
        return false;
    }
    if (Key.bDown && OnDesktopKey && OnDesktopKey(Event))
        return true;
    GLWindow* Focused = GetFocusedWindow();
    if (!Focused || !Focused->bVisible || !Focused->bActive) {
        if (Key.bDown && OnUnhandledKey)
            OnUnhandledKey(Event);
        return false;
    }
    if (!Key.bDown) {
        Focused->HandleGlobalKeyRelease(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt);
        return false;
    }
    const std::uint64_t Id = Focused->WindowID;
    if (Focused->DispatchPriorityGlobalKey(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt))
        return false;
    // A priority handler may have closed the window.
    if (GetWindow(Id) != Focused)
        return false;
    if (!Focused->DispatchGlobalKey(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt) && OnUnhandledKey)
        OnUnhandledKey(Event);
    return false;
}

void DesktopTarvik::RouteWheel(const sdl_compat::DesktopEvent& Event)
{
    shell_input::WheelTurn Turn;
    const Mouse* pMouse = p ? p->pMouse : nullptr;
    if (!pMouse || !shell_input::WheelTurnOf(Event, Turn) || PointerCapture == PointerCaptureMoveWindow ||
        PointerCapture == PointerCaptureResizeWindow)
        return;
    GLWindow* Window = FrontMostWhere([](const GLWindow& W) { return W.HasExclusivePointerCapture(); });
    if (!Window)
        Window = GetWindow(WindowIdAt(pMouse->X3D, pMouse->Y3D, false));
    // Smooth-scrolling windows take the precise amounts; the others whole steps.
    if (Window && Window->bActive && !Window->HandlePreciseMouseWheel(Turn.PreciseX, Turn.PreciseY))
        Window->HandleMouseWheel(Turn.StepsX, Turn.StepsY);
}

GLWindow* DesktopTarvik::FrontMostWhere(bool (*Test)(const GLWindow&)) const
{
    for (auto It = Stacking.rbegin(); It != Stacking.rend(); ++It) {
        GLWindow* Window = GetWindow(*It);
        if (Window && Window->bVisible && Window->bActive && Test(*Window))
            return Window;
    }
    return nullptr;
}

GLWindow* DesktopTarvik::GetInputCaptureWindow() const
{
    return FrontMostWhere([](const GLWindow& W) { return W.IsInputCaptureActive(); });
}

// ----
// [Pointer]
// ----
// ProcessPointer, RunWindowMouseProcessing, WindowMouseProcessing, the presses followed,
// SendWindowPointerEvents, SendRawPointerEvents, PressOnWindow, ClickTitleControl,
// UpdateTitleControlHover.

void DesktopTarvik::ProcessPointer()
{
    Mouse* pMouse = p ? p->pMouse : nullptr;
    FollowPressesOfFrame();
    bool bPressAfterMove = false;
    for (int Button = 0; pMouse && Button < Mouse::kButtonCount; ++Button)
        bPressAfterMove |= !IsWheelButton(Button) && NewlyPressed(*pMouse, Button);
    bPressAfterMove = bPressAfterMove && (pMouse->X != pMouse->PrevX || pMouse->Y != pMouse->PrevY);
    if (bPressAfterMove) {
        // The pointer arrived with the press: the window under it first sees it there with the
        // buttons as they were, so that the hover a click handler reads is the one at the
        // press, not the last frame's. The press follows with the motion already seen.
        const Mouse AtPress = *pMouse;
        std::copy(std::begin(AtPress.pPrevButton), std::end(AtPress.pPrevButton), pMouse->pButton);
        pMouse->pButton[Mouse::kWheelUp] = pMouse->pButton[Mouse::kWheelDown] = false;
        pMouse->WheelUpNotches = pMouse->WheelDownNotches = 0;
        HoverPass();
        *pMouse = AtPress;
        pMouse->PrevX = AtPress.X;
        pMouse->PrevY = AtPress.Y;
    }
    ProcessPointerPass();
}

void DesktopTarvik::HoverPass()
{
    BeginPointerFrame();
    if (PointerCapture != PointerCaptureNone || (OnPointerBeforeWindows && OnPointerBeforeWindows()))
        return;
    GLWindow* Target = FrontMostWhere([](const GLWindow& W) { return W.HasExclusivePointerCapture(); });
    if (!Target)
        Target = GetWindow(WindowIdAt(p->pMouse->X3D, p->pMouse->Y3D, true));
    if (Target)
        WindowMouseProcessing(*Target);
}

void DesktopTarvik::ProcessPointerPass()
{
    BeginPointerFrame();
    HoveredTitleControlWindowID = 0;
    bHoverClose = bHoverMinimize = bHoverWindowed = bHoverMaximize = false;
    const Mouse* pMouse = p ? p->pMouse : nullptr;
    if (!pMouse)
        return;

    // A running move or resize owns the pointer until the button is released.
    if (PointerCapture == PointerCaptureMoveWindow) {
        ContinueMove();
        return;
    }
    if (PointerCapture == PointerCaptureResizeWindow) {
        ContinueResize();
        return;
    }
    if (OnPointerBeforeWindows && OnPointerBeforeWindows())
        return;
    if (GLWindow* Exclusive = FrontMostWhere([](const GLWindow& W) { return W.HasExclusivePointerCapture(); })) {
        NotePressesSeenBy({Exclusive->WindowID}, Exclusive->WindowID);
        WindowMouseProcessing(*Exclusive);
        if (GetWindow(Exclusive->WindowID) == Exclusive)
            SendRawPointerEvents(*Exclusive, false);
        return;
    }

    const std::uint64_t HitId = WindowIdAt(pMouse->X3D, pMouse->Y3D, true);
    // The window under the pointer when its widgets see the press is the one pressed, even
    // when they open another window there.
    const std::uint64_t UnderId = WindowIdAt(pMouse->X3D, pMouse->Y3D, false);
    // So are the windows that see the press: a window its widgets raise or open over the
    // pointer sees neither the rest of this frame's press nor its release.
    NotePressesSeenBy(WindowsReachedByPointer(), UnderId);
    RunWindowMouseProcessing(HitId);
    if (PointerCapture == PointerCaptureResizeWindow) {
        // A window handed its edge resize over at this press.
        ActivateWindow(PointerCaptureWindowID, true, true, false);
        ContinueResize();
        return;
    }
    // Another capture of the desktop (the global status bar, panning) keeps windows quiet.
    if (!HasTopLevelPointerCapture())
        SendWindowPointerEvents(HitId, UnderId);
}

void DesktopTarvik::RunWindowMouseProcessing(std::uint64_t HitId)
{
    std::vector<std::uint64_t> Order;
    Order.reserve(Stacking.size());
    if (HitId)
        Order.push_back(HitId);
    for (auto It = Stacking.rbegin(); It != Stacking.rend(); ++It) {
        if (*It != HitId)
            Order.push_back(*It);
    }
    const bool bCapturedBefore = HasTopLevelPointerCapture();
    RaisedByWidgets.clear();
    bNoteRaises = true;
    for (std::uint64_t Id : Order) {
        if (GLWindow* Window = GetWindow(Id))
            WindowMouseProcessing(*Window);
        // Once a window took the pointer for its resize, windows below must not see the press.
        if (!bCapturedBefore && HasTopLevelPointerCapture())
            break;
    }
    bNoteRaises = false;
    FocusAfterWidgets = FocusedWindowId;
}

void DesktopTarvik::WindowMouseProcessing(GLWindow& Window)
{
    Mouse* pMouse = p ? p->pMouse : nullptr;
    if (!pMouse) {
        Window.MouseProcessing();
        return;
    }
    // Windows and their widgets poll the Mouse themselves, so the buttons are hidden in it
    // for the length of the call.
    bool bHidden[Mouse::kButtonCount] = {};
    bool bDown[Mouse::kButtonCount] = {}, bWasDown[Mouse::kButtonCount] = {};
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button) {
        const std::vector<std::uint64_t>& Seen = PressSeenBy[Button];
        if (!bPressFollowed[Button] || std::find(Seen.begin(), Seen.end(), Window.WindowID) != Seen.end())
            continue;
        bHidden[Button] = true;
        bDown[Button] = pMouse->pButton[Button];
        bWasDown[Button] = pMouse->pPrevButton[Button];
        pMouse->pButton[Button] = pMouse->pPrevButton[Button] = false;
    }
    Window.MouseProcessing();
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button) {
        if (bHidden[Button]) {
            pMouse->pButton[Button] = bDown[Button];
            pMouse->pPrevButton[Button] = bWasDown[Button];
        }
    }
}

void DesktopTarvik::FollowPressesOfFrame()
{
    const Mouse* pMouse = p ? p->pMouse : nullptr;
    for (int Button = 0; pMouse && Button < Mouse::kButtonCount; ++Button) {
        if (IsWheelButton(Button))
            continue;
        if (NewlyPressed(*pMouse, Button) || (!pMouse->pButton[Button] && !pMouse->pPrevButton[Button])) {
            bPressFollowed[Button] = NewlyPressed(*pMouse, Button);
            PressSeenBy[Button].clear();
            PressOwnerId[Button] = 0;
        }
    }
}

void DesktopTarvik::NotePressesSeenBy(const std::vector<std::uint64_t>& Ids, std::uint64_t Owner)
{
    const Mouse* pMouse = p ? p->pMouse : nullptr;
    for (int Button = 0; pMouse && Button < Mouse::kButtonCount; ++Button) {
        if (!bPressFollowed[Button] || !NewlyPressed(*pMouse, Button))
            continue;
        PressSeenBy[Button] = Ids;
        PressOwnerId[Button] = Owner;
    }
}

std::vector<std::uint64_t> DesktopTarvik::WindowsReachedByPointer() const
{
    std::vector<std::uint64_t> Reached;
    const Mouse* pMouse = p ? p->pMouse : nullptr;
    for (auto It = Stacking.rbegin(); pMouse && It != Stacking.rend(); ++It) {
        const GLWindow* Window = GetWindow(*It);
        if (!Window || !Window->bVisible)
            continue;
        Reached.push_back(*It);
        // As IsAWindowAboveCoordinate: the windows below are covered at the pointer.
        if (window_hit::Covers(*Window, pMouse->X3D, pMouse->Y3D))
            break;
    }
    return Reached;
}

bool DesktopTarvik::HoldsPointerPress(std::uint64_t WindowId) const
{
    for (int Button = 0; WindowId != 0 && Button < Mouse::kButtonCount; ++Button) {
        if (bPressFollowed[Button] && PressOwnerId[Button] == WindowId)
            return true;
    }
    return false;
}

void DesktopTarvik::SendWindowPointerEvents(std::uint64_t HitId, std::uint64_t UnderId)
{
    if (GLWindow* Capturing = GetInputCaptureWindow()) {
        SendRawPointerEvents(*Capturing, true);
        return;
    }
    const Mouse& Pointer = *p->pMouse;
    // The resize band just outside a window belongs to its resize alone; clicks and title
    // controls go to the window really under the pointer (UnderId).
    UpdateTitleControlHover(UnderId);
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button) {
        if (IsWheelButton(Button) || !NewlyPressed(Pointer, Button))
            continue;
        PressWindowId[Button] = 0;
        GLWindow* Under = GetWindow(UnderId);
        if (!Under || !Under->bActive)
            continue;
        PressWindowId[Button] = UnderId;
        PressOnWindow(*Under, Button);
    }
    // A release goes to the window that had the press, wherever the pointer is now.
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button) {
        if (IsWheelButton(Button) || !NewlyReleased(Pointer, Button))
            continue;
        GLWindow* Window = GetWindow(PressWindowId[Button]);
        PressWindowId[Button] = 0;
        if (Window && Window->bActive)
            Window->EventMouseRelease(Button, Pointer.X3D, Pointer.Y3D);
    }
    if (PointerCapture != PointerCaptureNone || IsChildWindowCursorClaimed())
        return;
    if (const GLWindow* Hit = GetWindow(HitId)) {
        if (const int Edges = window_hit::ResizeEdgesAt(*Hit, Pointer.X3D, Pointer.Y3D))
            SetCursor(window_hit::CursorForResizeEdges(Edges), false);
    }
}

void DesktopTarvik::SendRawPointerEvents(GLWindow& Window, bool bWheel)
{
    const Mouse& Pointer = *p->pMouse;
    const std::uint64_t Id = Window.WindowID;
    for (int Button = 0; Button < Mouse::kButtonCount && GetWindow(Id) == &Window; ++Button) {
        if (IsWheelButton(Button) && !bWheel)
            continue;
        if (IsWheelButton(Button)) {
            // Every notch of the frame, one at a time.
            for (int Press = Pointer.Presses(Button); Press > 0 && GetWindow(Id) == &Window; --Press)
                Window.EventMouseClick(Button, Pointer.X3D, Pointer.Y3D);
        } else if (NewlyPressed(Pointer, Button)) {
            PressWindowId[Button] = Id;
            Window.EventMouseClick(Button, Pointer.X3D, Pointer.Y3D);
        } else if (NewlyReleased(Pointer, Button)) {
            // Only the release of its own press: one that began elsewhere belongs there.
            const bool bOwn = PressWindowId[Button] == Id;
            PressWindowId[Button] = 0;
            if (bOwn)
                Window.EventMouseRelease(Button, Pointer.X3D, Pointer.Y3D);
        }
    }
}

void DesktopTarvik::PressOnWindow(GLWindow& Window, int Button)
{
    const Mouse& Pointer = *p->pMouse;
    const double X = Pointer.X3D, Y = Pointer.Y3D;
    const std::uint64_t Id = Window.WindowID;
    const std::uint64_t TimeMs = bPressTimed[Button] ? PressTimeMs[Button] : shell_input::NowMs();
    if (Button == 0) {
        if (const int Control = window_hit::TitleControlAt(Window, X, Y); Control >= 0) {
            LastPressWindowId = 0;
            ClickTitleControl(Window, Control);
            return;
        }
        const bool bOnTitle = window_hit::InTitleStrip(Window, X, Y);
        if (bOnTitle || !IsChildFocusRaiseSuppressed()) {
            ActivateWindow(Id, true, true, false);
            // A window its widgets opened at this press (a file dialog) stays in front.
            KeepRaisedByWidgetsAbove(Id);
        }
        if (Window.bIconified && bOnTitle) {
            // Restoring is not the first half of a double click (which would maximize).
            LastPressWindowId = 0;
            Window.SetIconified(false);
            return;
        }
    }

    Window.EventMouseClick(Button, X, Y);
    if (GetWindow(Id) != &Window)
        return;
    const bool bDouble = LastPressWindowId == Id && LastPressButton == Button && TimeMs >= LastPressMs &&
                         TimeMs - LastPressMs <= kDoubleClickMs;
    if (bDouble) {
        // A third press starts a new pair.
        LastPressWindowId = 0;
        Window.EventMouseDoubleClick(Button);
        if (GetWindow(Id) != &Window)
            return;
    } else {
        LastPressWindowId = Id;
        LastPressButton = Button;
        LastPressMs = TimeMs;
    }

    const bool bOnHandle = window_hit::InTitleStrip(Window, X, Y) || window_hit::OnTitlelessMoveHandle(Window, X, Y);
    if (Button == 0 && bOnHandle && Window.bVisible && Window.bDraggable && !Window.bMaximized &&
        !Window.bIconified && PointerCapture == PointerCaptureNone)
        BeginMove(Window);
}

void DesktopTarvik::ClickTitleControl(GLWindow& Window, int Control)
{
    const std::uint64_t Id = Window.WindowID;
    switch (Control) {
    case GLWindow::TitleBarControlClose: RequestUserClose(Id); break;
    case GLWindow::TitleBarControlMinimize:
        Window.SetIconified(true);
        if (FocusedWindowId == Id)
            FocusFrontMostOtherThan(Id);
        break;
    case GLWindow::TitleBarControlMaximize:
        ActivateWindow(Id, true, true, false);
        Window.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
        break;
    case GLWindow::TitleBarControlWindowed:
        ActivateWindow(Id, true, true, false);
        Window.SetIconified(false);
        Window.SetMaximized(false, Window.GetMaximizeTarget(), true);
        break;
    default: break;
    }
}

void DesktopTarvik::UpdateTitleControlHover(std::uint64_t HitId)
{
    const GLWindow* Window = GetWindow(HitId);
    if (!Window || !Window->bActive)
        return;
    const int Control = window_hit::TitleControlAt(*Window, p->pMouse->X3D, p->pMouse->Y3D);
    if (Control < 0)
        return;
    HoveredTitleControlWindowID = HitId;
    bHoverClose = Control == GLWindow::TitleBarControlClose;
    bHoverMinimize = Control == GLWindow::TitleBarControlMinimize;
    bHoverWindowed = Control == GLWindow::TitleBarControlWindowed;
    bHoverMaximize = Control == GLWindow::TitleBarControlMaximize;
}

// ----
// [Captures]
// ----
// BeginMove, ContinueMove, ContinueResize, EndWindowCapture, SettleWindow.

void DesktopTarvik::BeginMove(GLWindow& Window)
{
    PointerCapture = PointerCaptureMoveWindow;
    PointerCaptureWindowID = Window.WindowID;
    Window.bMoving = true;
    DragPreviewOffsetX = DragPreviewOffsetY = 0.0;
    ClampedPointer(*p->pMouse, CaptureStartMouseX, CaptureStartMouseY);
}

void DesktopTarvik::ContinueMove()
{
    GLWindow* Window = GetWindow(PointerCaptureWindowID);
    if (!Window || !Window->bVisible) {
        EndWindowCapture();
        return;
    }
    // A move begun by someone else's capture starts where the pointer is now.
    if (!Window->bMoving)
        BeginMove(*Window);
    const Mouse& Pointer = *p->pMouse;
    double X = 0.0, Y = 0.0;
    ClampedPointer(Pointer, X, Y);
    const double DX = X - CaptureStartMouseX, DY = Y - CaptureStartMouseY;
    if (Pointer.pButton[0]) {
        SetCursor(CursorMove, false);
        if (DX != DragPreviewOffsetX || DY != DragPreviewOffsetY) {
            DragPreviewOffsetX = DX;
            DragPreviewOffsetY = DY;
            Damage(RenderDamageReason::WindowMove);
        }
        return;
    }
    EndWindowCapture();
    Damage(RenderDamageReason::WindowMove);
    const std::uint64_t Id = Window->WindowID;
    SettleWindow(*Window, Window->X1 + DX, Window->Y1 + DY, Window->X2 + DX, Window->Y2 + DY);
    // The press went to the window as a click; its release follows.
    if (PressWindowId[0] == Id && GetWindow(Id) == Window) {
        PressWindowId[0] = 0;
        Window->EventMouseRelease(0, Pointer.X3D, Pointer.Y3D);
    }
}

void DesktopTarvik::ContinueResize()
{
    GLWindow* Window = GetWindow(PointerCaptureWindowID);
    const Mouse& Pointer = *p->pMouse;
    if (!Window || !Window->bVisible || Window->bIconified || Window->bMaximized) {
        EndWindowCapture();
        return;
    }
    double X = 0.0, Y = 0.0;
    ClampedPointer(Pointer, X, Y);
    if (ResizeTrackedWindowId != Window->WindowID) {
        ResizeTrackedWindowId = Window->WindowID;
        CaptureStartMouseX = X, CaptureStartMouseY = Y;
        ResizeStartX1 = Window->X1, ResizeStartY1 = Window->Y1;
        ResizeStartX2 = Window->X2, ResizeStartY2 = Window->Y2;
    }
    // The dragged edges follow the pointer and stop at the minimum size; the others stay.
    // The release's place counts too: the last move may have come with it.
    const double DX = X - CaptureStartMouseX, DY = Y - CaptureStartMouseY;
    const double MinW = Window->GetMinWidthNDC(), MinH = Window->GetMinHeightNDC();
    double X1 = ResizeStartX1, Y1 = ResizeStartY1, X2 = ResizeStartX2, Y2 = ResizeStartY2;
    if (PointerResizeEdges & PointerResizeLeft)
        X1 = std::min(ResizeStartX1 + DX, ResizeStartX2 - MinW);
    if (PointerResizeEdges & PointerResizeRight)
        X2 = std::max(ResizeStartX2 + DX, ResizeStartX1 + MinW);
    if (PointerResizeEdges & PointerResizeTop)
        Y1 = std::max(ResizeStartY1 + DY, ResizeStartY2 + MinH);
    if (PointerResizeEdges & PointerResizeBottom)
        Y2 = std::min(ResizeStartY2 + DY, ResizeStartY1 - MinH);
    if (!Pointer.pButton[0]) {
        EndWindowCapture();
        if (!HasRect(*Window, X1, Y1, X2, Y2))
            Damage(RenderDamageReason::WindowResize);
        SettleWindow(*Window, X1, Y1, X2, Y2);
        return;
    }
    SetCursor(window_hit::CursorForResizeEdges(PointerResizeEdges), false);
    if (HasRect(*Window, X1, Y1, X2, Y2))
        return;
    Window->SetGeometry(X1, Y1, X2, Y2);
    Damage(RenderDamageReason::WindowResize);
}

void DesktopTarvik::EndWindowCapture()
{
    if (GLWindow* Window = GetWindow(PointerCaptureWindowID))
        Window->bMoving = false;
    PointerCapture = PointerCaptureNone;
    PointerCaptureWindowID = 0;
    PointerResizeEdges = 0;
    bPointerResizeEdge = bPointerResizeCorner = false;
    DragPreviewOffsetX = DragPreviewOffsetY = 0.0;
    ResizeTrackedWindowId = 0;
}

// A window dropped partly outside the usable area (under the top panel, off the screen)
// comes back inside it, so that its title bar stays within reach; one Moved/Resized and
// GeometryChanged pair reports the final rectangle.
void DesktopTarvik::SettleWindow(GLWindow& Window, double X1, double Y1, double X2, double Y2)
{
    const double OldX1 = Window.X1, OldY1 = Window.Y1, OldX2 = Window.X2, OldY2 = Window.Y2;
    const bool bWantedClamp = Window.NeedsUsableViewportClamp();
    Window.X1 = X1, Window.Y1 = Y1, Window.X2 = X2, Window.Y2 = Y2;
    Window.ClampToUsableViewport();
    Window.SetUsableViewportClampEnabled(bWantedClamp);
    X1 = Window.X1, Y1 = Window.Y1, X2 = Window.X2, Y2 = Window.Y2;
    Window.X1 = OldX1, Window.Y1 = OldY1, Window.X2 = OldX2, Window.Y2 = OldY2;
    Window.SetGeometry(X1, Y1, X2, Y2);
}

// ----
// [Usable area]
// ----
// KeepWindowsUsable.

void DesktopTarvik::KeepWindowsUsable()
{
    const std::vector<std::uint64_t> Order = Stacking;
    for (std::uint64_t Id : Order) {
        GLWindow* Window = GetWindow(Id);
        if (!Window || !Window->NeedsUsableViewportClamp())
            continue;
        const double X1 = Window->X1, Y1 = Window->Y1, X2 = Window->X2, Y2 = Window->Y2;
        Window->ClampToUsableViewport();
        if (HasRect(*Window, X1, Y1, X2, Y2))
            continue;
        const bool bSameSize = Window->X2 - Window->X1 == X2 - X1 && Window->Y1 - Window->Y2 == Y1 - Y2;
        Damage(bSameSize ? RenderDamageReason::WindowMove : RenderDamageReason::WindowResize);
    }
}
