// Sections, in order: [Windows], [User close and quit], [Focus], [Occlusion], [Frame]
#include "shell/desktop_tarvik.h"

#include <algorithm>

#include "core/core.h"
#include "core/log.h"
#include "core/job_system.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "shell/input_events.h"
#include "shell/view_screens.h"
#include "shell/window_hit.h"
#include "ui/glwindow.h"

namespace {

// Depth-first search by address. Wanted is only compared, never read through, so the question can
// be asked about a widget that may already be gone.
bool TreeHolds(GLChildWindow* Node, const GLChildWindow* Wanted)
{
    if (!Node)
        return false;
    if (Node == Wanted)
        return true;
    bool bFound = false;
    // The walk over the children cannot be stopped early; once bFound is set, the remaining calls
    // just skip the recursion.
    Node->ForEachDirectChild([&](GLChildWindow* Child) { bFound = bFound || TreeHolds(Child, Wanted); });
    return bFound;
}

bool WindowHolds(const GLWindow& Window, const GLChildWindow* Wanted)
{
    for (const auto& [Key, Child] : Window.GLChildWindowMap) {
        if (TreeHolds(Child.get(), Wanted))
            return true;
    }
    return false;
}

} // namespace

DesktopTarvik::DesktopTarvik() : OnApplyCursor(shell_input::ApplySystemCursor) {}

DesktopTarvik::~DesktopTarvik() = default;

// The new layout has to be stored before the maximized windows are refitted, because their refit
// follows the screens.
void DesktopTarvik::RefreshViewScreens(const sdl_compat::GLWindow& Window)
{
    ViewScreenLayout Layout = QueryViewScreens(Window);
    SetViewScreens(std::move(Layout.Screens), Layout.Main);
    RefreshMaximizedWindows();
}

void DesktopTarvik::RefreshMaximizedWindows()
{
    // Each refit emits GeometryChanged only when the rectangle moved, which damages the frame.
    const std::vector<std::uint64_t> Order = Stacking;
    // Works on a copy because a refit can emit events, and a listener may raise or close windows;
    // each id is looked up again for the same reason.
    for (std::uint64_t Id : Order) {
        if (GLWindow* Window = GetWindow(Id); Window && Window->bMaximized)
            Window->RefreshMaximizedGeometry();
    }
}

// ----
// [Windows]
// ----

GLWindow* DesktopTarvik::GetWindow(std::uint64_t WindowId) const
{
    const auto It = Windows.find(WindowId);
    return It == Windows.end() ? nullptr : It->second.get();
}

std::vector<std::uint64_t> DesktopTarvik::GetWindowIdsFrontToBack() const
{
    // Stacking runs from back to front, its last entry being the front window, so {3, 1, 2} comes
    // out as 2, 1, 3.
    return std::vector<std::uint64_t>(Stacking.rbegin(), Stacking.rend());
}

std::vector<std::uint64_t> DesktopTarvik::GetWindowIds() const
{
    std::vector<std::uint64_t> Ids = Stacking;
    std::sort(Ids.begin(), Ids.end());
    return Ids;
}

void DesktopTarvik::Emit(std::uint64_t WindowId, WindowEventType Type, bool bOld, bool bNew)
{
    WindowEvent Event;
    Event.WindowID = WindowId;
    Event.Type = Type;
    Event.OldValue = bOld;
    Event.NewValue = bNew;
    EmitWindowEvent(std::move(Event));
}

// The frame is damaged before the listeners run, so a change is drawn even when nobody listens for
// it.
void DesktopTarvik::EmitWindowEvent(WindowEvent Event)
{
    DamageFor(Event);
    Dispatcher.Emit(Event);
}

// Whatever the event, the whole frame is invalidated; the type only picks the reason passed along.
// Without a renderer there is nothing to damage.
void DesktopTarvik::DamageFor(const WindowEvent& Event)
{
    Rend* pRend = p ? p->pRend : nullptr;
    if (!pRend)
        return;
    RenderDamageReason Reason = RenderDamageReason::FullInvalidate;
    if (Event.Type == WindowEventType::Moved)
        Reason = RenderDamageReason::WindowMove;
    else if (Event.Type == WindowEventType::Resized)
        Reason = RenderDamageReason::WindowResize;
    else if (Event.Type == WindowEventType::GeometryChanged) {
        const WindowEventGeometry &Old = Event.OldGeometry, &New = Event.NewGeometry;
        // Compares sizes, with Y1 as the top edge and Y2 as the bottom. With the height unchanged,
        // X going from 0.0..0.5 to 0.25..0.75 keeps the width 0.5 and counts as a move; 0.0..0.75
        // counts as a resize.
        const bool bSameSize = New.X2 - New.X1 == Old.X2 - Old.X1 && New.Y1 - New.Y2 == Old.Y1 - Old.Y2;
        Reason = bSameSize ? RenderDamageReason::WindowMove : RenderDamageReason::WindowResize;
    }
    pRend->invalidateFullFrame(Reason);
}

// The one way a window leaves the desktop. The leaving hook sees it still registered, then every
// record of its id is dropped, then Destroyed goes out and the window itself is torn down. An
// unknown id does nothing.
void DesktopTarvik::RetireWindow(std::uint64_t WindowId)
{
    if (!bClosingAll && OnWindowLeaving) {
        if (const GLWindow* Leaving = GetWindow(WindowId))
            OnWindowLeaving(*Leaving);
    }
    // Looked up only after the hook has run, since the hook may change the map and leave an
    // earlier iterator stale.
    const auto It = Windows.find(WindowId);
    if (It == Windows.end())
        return;
    // Ownership moves out of the map before Destroyed is emitted, so listeners asking GetWindow
    // for this id get null, while the object lives on for Destroy below.
    std::unique_ptr<GLWindow> Window = std::move(It->second);
    Windows.erase(It);
    Stacking.erase(std::remove(Stacking.begin(), Stacking.end(), WindowId), Stacking.end());
    const bool bHadFocus = FocusedWindowId == WindowId;
    // Cleared directly rather than through SetFocusedWindow, so the leaving window gets no Blurred
    // event.
    if (bHadFocus)
        FocusedWindowId = 0;
    if (FocusedWidgetWindowId == WindowId) {
        FocusedWidget = nullptr;
        FocusedWidgetWindowId = 0;
    }
    // Only a move or resize capture ends here; other kinds of pointer capture are left alone.
    if (PointerCaptureWindowID == WindowId &&
        (PointerCapture == PointerCaptureMoveWindow || PointerCapture == PointerCaptureResizeWindow))
        EndWindowCapture();
    if (LastPressWindowId == WindowId)
        LastPressWindowId = 0;
    for (std::uint64_t& Pressed : PressWindowId) {
        if (Pressed == WindowId)
            Pressed = 0;
    }
    // A window opened under the same id before the release did not see the press.
    for (int Button = 0; Button < Mouse::kButtonCount; ++Button) {
        std::vector<std::uint64_t>& Seen = PressSeenBy[Button];
        Seen.erase(std::remove(Seen.begin(), Seen.end(), WindowId), Seen.end());
        if (PressOwnerId[Button] == WindowId)
            PressOwnerId[Button] = 0;
    }
    UserCloseWaiting.erase(std::remove(UserCloseWaiting.begin(), UserCloseWaiting.end(), WindowId),
                           UserCloseWaiting.end());
    Emit(WindowId, WindowEventType::Destroyed);
    Window->Destroy();
    // A handler of this very window may still be running further up the stack during a frame, so
    // the object is parked until Frame ends. Outside a frame it is freed when this method returns.
    if (bInFrame)
        Graveyard.push_back(std::move(Window));
    // Typing goes on into the window now in front, not nowhere.
    if (bHadFocus && !bClosingAll)
        FocusFrontMostOtherThan(WindowId);
}

// ----
// [User close and quit]
// ----

void DesktopTarvik::RequestUserClose(std::uint64_t WindowId)
{
    GLWindow* Window = GetWindow(WindowId);
    if (!Window)
        return;
    Emit(WindowId, WindowEventType::CloseRequested);
    // A CloseRequested listener may have closed the window or put another under the same id;
    // comparing the pointer catches both.
    if (GetWindow(WindowId) != Window)
        return;
    // True lets the window go at once. False leaves it open with its id waiting, until
    // AnswerUserClose brings the decision.
    if (Window->ConfirmUserClose(false)) {
        DestroyWindow(WindowId);
        return;
    }
    // Listed once however often the close is requested, so one answer settles it.
    if (std::find(UserCloseWaiting.begin(), UserCloseWaiting.end(), WindowId) == UserCloseWaiting.end())
        UserCloseWaiting.push_back(WindowId);
}

void DesktopTarvik::RequestUserQuit()
{
    if (bUserQuitAgreed)
        return;
    if (UserQuitWaitingId != 0) {
        // Asked again while a window's question waits: the question comes forward again, its
        // window restored if it was minimised meanwhile.
        if (GLWindow* Window = GetWindow(UserQuitWaitingId)) {
            PresentForAnswer(UserQuitWaitingId);
            Window->BringQuestionForward();
        }
        return;
    }
    // The order is fixed at this moment: windows opened while a question waits are not added to
    // this round.
    UserQuitQueue = GetWindowIdsFrontToBack();
    AdvanceUserQuit();
}

// Asks the queued windows in turn and stops at the first that needs an answer;
// ApplyUserCloseAnswers resumes it. With queue 2, 1, 3 where only 1 has a question, 2 agrees, 1
// waits and 3 stays queued; a yes from 1 then asks 3 and the quit is agreed. No window is closed
// here.
void DesktopTarvik::AdvanceUserQuit()
{
    UserQuitWaitingId = 0;
    while (!UserQuitQueue.empty()) {
        const std::uint64_t Id = UserQuitQueue.front();
        // Removed before the window is asked, so a resumed walk starts with the next one.
        UserQuitQueue.erase(UserQuitQueue.begin());
        GLWindow* Window = GetWindow(Id);
        // Windows that closed since the queue was made are passed over as agreeing.
        if (Window && !Window->ConfirmUserClose(true)) {
            UserQuitWaitingId = Id;
            return;
        }
    }
    bUserQuitAgreed = true;
    // The loop looks at the flag before its next wait.
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}

// Only records the answer, because it may come from a handler of the window it would destroy. The
// damage asks for a frame, and Frame applies the answer between its steps.
void DesktopTarvik::AnswerUserClose(std::uint64_t WindowId, bool bProceed)
{
    UserCloseAnswers.emplace_back(WindowId, bProceed);
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}

void DesktopTarvik::ApplyUserCloseAnswers()
{
    // A window that closed while the quit waited for it has nothing left to lose.
    if (UserQuitWaitingId != 0 && !GetWindow(UserQuitWaitingId))
        AdvanceUserQuit();
    std::vector<std::pair<std::uint64_t, bool>> Answers;
    // Swapped out first: destroying a window may queue further answers, which would otherwise grow
    // the list being walked. Those wait for the next call.
    Answers.swap(UserCloseAnswers);
    for (const auto& [Id, bProceed] : Answers) {
        // A quit waiting on this window takes the answer ahead of a single close. The zero test
        // keeps an answer for id 0 from matching when no quit waits.
        if (Id == UserQuitWaitingId && UserQuitWaitingId != 0) {
            if (bProceed) {
                AdvanceUserQuit();
            } else {
                // One refusal cancels the whole quit. Windows that already agreed stay open and
                // are asked again by the next request.
                UserQuitQueue.clear();
                UserQuitWaitingId = 0;
            }
            continue;
        }
        const auto It = std::find(UserCloseWaiting.begin(), UserCloseWaiting.end(), Id);
        // An answer nobody waits for, such as a second one for the same close, is dropped.
        if (It == UserCloseWaiting.end())
            continue;
        UserCloseWaiting.erase(It);
        if (bProceed)
            DestroyWindow(Id);
    }
}

void DesktopTarvik::FocusFrontMostOtherThan(std::uint64_t Except)
{
    for (auto It = Stacking.rbegin(); It != Stacking.rend(); ++It) {
        const GLWindow* Window = GetWindow(*It);
        if (*It != Except && Window && Window->bVisible && Window->bActive && !Window->bIconified) {
            SetFocusedWindow(*It);
            return;
        }
    }
    // No window qualifies, so the focus is cleared; 0 stands for no window.
    SetFocusedWindow(0);
}

// Takes ownership of Window and makes it the front one. A window already under this id is retired
// first, with its own Destroyed event before the new one's Created.
void DesktopTarvik::AdoptWindow(std::uint64_t WindowId, GLWindow* Window)
{
    std::unique_ptr<GLWindow> Owned(Window);
    RetireWindow(WindowId);
    Windows[WindowId] = std::move(Owned);
    Stacking.push_back(WindowId);
    NoteRaisedByWidgets(WindowId);
    // Init runs with the window already registered, so it can be found by its id. A failed Init is
    // only logged: the window stays and Created is still emitted.
    if (!Window->Init())
        Core::Info("(WW) DesktopTarvik::EmplaceWindow() - window %lu did not initialise\n",
                   static_cast<unsigned long>(WindowId));
    Emit(WindowId, WindowEventType::Created);
}

bool DesktopTarvik::DestroyWindow(std::uint64_t WindowId)
{
    if (!GetWindow(WindowId))
        return false;
    RetireWindow(WindowId);
    return true;
}

void DesktopTarvik::DestroyAllWindows()
{
    // The flag stops RetireWindow from calling the leaving hook and from passing the focus to a
    // window that is about to go as well.
    bClosingAll = true;
    while (!Stacking.empty())
        RetireWindow(Stacking.back());
    bClosingAll = false;
}

bool DesktopTarvik::RaiseWindow(std::uint64_t WindowId)
{
    const auto It = std::find(Stacking.begin(), Stacking.end(), WindowId);
    if (It == Stacking.end())
        return false;
    // A window already in front keeps its place without an event, yet the raise is still noted
    // below.
    if (It + 1 != Stacking.end()) {
        Stacking.erase(It);
        Stacking.push_back(WindowId);
        Emit(WindowId, WindowEventType::ZOrderChanged);
    }
    NoteRaisedByWidgets(WindowId);
    return true;
}

void DesktopTarvik::NoteRaisedByWidgets(std::uint64_t WindowId)
{
    if (!bNoteRaises)
        return;
    // Each id is held once, at its latest raise: raises of 4, 7, 4 leave 7, 4.
    RaisedByWidgets.erase(std::remove(RaisedByWidgets.begin(), RaisedByWidgets.end(), WindowId), RaisedByWidgets.end());
    RaisedByWidgets.push_back(WindowId);
}

// Puts windows that widgets raised back over the pressed one, in the order they were raised. With
// stacking {4, 7, 2}, raised {4, 7} and 2 pressed, raising 4 gives {7, 2, 4} and raising 7 gives
// {2, 4, 7}.
void DesktopTarvik::KeepRaisedByWidgetsAbove(std::uint64_t PressedId)
{
    // Moved out before the loop, because RaiseWindow may note its own raises in the member while
    // this list is walked.
    const std::vector<std::uint64_t> Raised = std::move(RaisedByWidgets);
    RaisedByWidgets.clear();
    for (std::uint64_t Id : Raised) {
        const GLWindow* Window = GetWindow(Id);
        if (Id != PressedId && Window && Window->bVisible)
            RaiseWindow(Id);
    }
    // The focus moves only to a window that is still there and was itself raised by a widget;
    // otherwise it stays put.
    if (FocusAfterWidgets != PressedId && GetWindow(FocusAfterWidgets) &&
        std::find(Raised.begin(), Raised.end(), FocusAfterWidgets) != Raised.end())
        SetFocusedWindow(FocusAfterWidgets);
}

// ----
// [Focus]
// ----

void DesktopTarvik::SetFocusedWindow(std::uint64_t WindowId)
{
    if (FocusedWindowId == WindowId)
        return;
    // Blurred goes out while FocusedWindowId still names the old window, Focused once it names the
    // new one. An id without a window emits no Focused.
    if (GLWindow* Old = GetWindow(FocusedWindowId)) {
        Old->bHasFocus = false;
        Emit(FocusedWindowId, WindowEventType::Blurred, true, false);
    }
    FocusedWindowId = WindowId;
    if (GLWindow* New = GetWindow(WindowId)) {
        New->bHasFocus = true;
        Emit(WindowId, WindowEventType::Focused, false, true);
    }
}

// Gives the keys to one widget and brings its window forward; an iconified window stays iconified.
// A null Widget activates the window and leaves no focused widget recorded.
void DesktopTarvik::FocusChildWindow(std::uint64_t WindowId, GLChildWindow* Widget)
{
    GLWindow* Window = GetWindow(WindowId);
    if (!Window)
        return;
    ActivateWindow(WindowId, true, true, false);
    // The recorded widget may have been deleted since, so its flag is touched only after it is
    // found in its window's tree.
    if (FocusedWidget && FocusedWidget != Widget) {
        const GLWindow* Holder = GetWindow(FocusedWidgetWindowId);
        if (Holder && WindowHolds(*Holder, FocusedWidget))
            FocusedWidget->bHasFocus = false;
    }
    FocusedWidget = Widget;
    FocusedWidgetWindowId = Widget ? WindowId : 0;
    // Also a widget its window focused by itself: one widget of the window takes the keys.
    if (Widget) {
        Window->ClearWidgetFocus(Widget);
        Widget->bHasFocus = true;
    }
}

void DesktopTarvik::ClearWindowFocus()
{
    SetFocusedWindow(0);
}

GLWindow* DesktopTarvik::GetFocusedWindow() const
{
    return GetWindow(FocusedWindowId);
}

bool DesktopTarvik::ActivateWindow(std::uint64_t WindowId, bool bRaise, bool bFocus, bool bRestoreIconified)
{
    GLWindow* Window = GetWindow(WindowId);
    if (!Window)
        return false;
    // Restoring comes before raising and focusing, so listeners hear Restored first.
    if (bRestoreIconified && Window->bIconified) {
        Window->bIconified = false;
        Emit(WindowId, WindowEventType::Restored, true, false);
    }
    if (bRaise)
        RaiseWindow(WindowId);
    if (bFocus)
        SetFocusedWindow(WindowId);
    return true;
}

// ----
// [Occlusion]
// ----

std::vector<const GLWindow*> DesktopTarvik::WindowsAbove(std::uint64_t WindowId) const
{
    std::vector<const GLWindow*> Above;
    const auto It = std::find(Stacking.begin(), Stacking.end(), WindowId);
    if (It == Stacking.end())
        return Above;
    for (auto Upper = It + 1; Upper != Stacking.end(); ++Upper) {
        const GLWindow* Window = GetWindow(*Upper);
        // An iconified window shows only its title strip; it is not counted as covering.
        if (Window && Window->bVisible && !Window->bIconified)
            Above.push_back(Window);
    }
    return Above;
}

bool DesktopTarvik::IsAWindowAboveCoordinate(std::uint64_t WindowId) const
{
    if (!p || !p->pMouse)
        return false;
    // The pointer's position in the same coordinates as the window rectangles.
    const double X = p->pMouse->X3D, Y = p->pMouse->Y3D;
    const auto It = std::find(Stacking.begin(), Stacking.end(), WindowId);
    if (It == Stacking.end())
        return false;
    // An iconified window above covers the pointer with its title strip.
    for (auto Upper = It + 1; Upper != Stacking.end(); ++Upper) {
        const GLWindow* Window = GetWindow(*Upper);
        if (Window && Window->bVisible && window_hit::Covers(*Window, X, Y))
            return true;
    }
    return false;
}

std::uint64_t DesktopTarvik::WindowIdAt(double X, double Y, bool bWithResizeBand) const
{
    for (auto It = Stacking.rbegin(); It != Stacking.rend(); ++It) {
        const GLWindow* Window = GetWindow(*It);
        if (!Window || !Window->bVisible)
            continue;
        // Searching from the front, the first hit wins: with bWithResizeBand, the band around a
        // front window takes the point ahead of the body of a window behind it.
        if (window_hit::Covers(*Window, X, Y) || (bWithResizeBand && window_hit::ResizeEdgesAt(*Window, X, Y)))
            return *It;
    }
    return 0;
}

// Single-window cover only: a rectangle covered by several windows together is reported as
// visible, which costs a draw but never hides anything.
bool DesktopTarvik::IsScreenRectOccludedByWindowsAbove(std::uint64_t WindowId, double X1, double YTop, double X2,
                                                       double YBottom, bool bOnlyOpaque) const
{
    // Corners may come in either order. Y grows upwards, so the larger value is the top.
    const double L = std::min(X1, X2), R = std::max(X1, X2);
    const double T = std::max(YTop, YBottom), B = std::min(YTop, YBottom);
    for (const GLWindow* Window : WindowsAbove(WindowId)) {
        if (bOnlyOpaque && !Window->bOcclusionOpaque)
            continue;
        if (Window->X1 <= L && Window->X2 >= R && Window->Y1 >= T && Window->Y2 <= B)
            return true;
    }
    return false;
}

// ----
// [Frame]
// ----

bool DesktopTarvik::Frame(const std::vector<sdl_compat::DesktopEvent>& Events)
{
    // While this is set, RetireWindow parks closed windows in Graveyard instead of freeing them.
    bInFrame = true;
    // Entries written from here on carry this frame's number.
    Log::Get().AdvanceFrame();
    Rend* pRend = p ? p->pRend : nullptr;
    // At least 1, so a missing or zero-sized drawable never yields a zero size for the steps
    // below.
    const int W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const int H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;

    // 1. Input; answers given to closes and quits are acted on outside the handlers.
    ProcessInputEvents(Events, W, H);
    ApplyUserCloseAnswers();

    // 2. Results of background jobs
    if (p && p->pJobSystem)
        p->pJobSystem->RunMainThreadCallbacks();

    // 3. Background work; ids are copied because windows may open or close others.
    const std::vector<std::uint64_t> Order = Stacking;
    for (std::uint64_t Id : Order) {
        // Looked up anew for each id, as an earlier window's tick may have closed this one.
        if (GLWindow* Window = GetWindow(Id))
            Window->BackgroundTick();
    }
    KeepWindowsUsable();

    // 4. Pointer; windows it opened are kept usable before they are drawn.
    ProcessPointer();
    // A second pass, so answers given by a click in this frame take effect before drawing.
    ApplyUserCloseAnswers();
    KeepWindowsUsable();

    // 5. Drawing
    bool bDrawn = false;
    // The screen frame is begun only when there is damage. If it cannot begin, nothing is drawn or
    // ended and the result is false.
    if (pRend && pRend->HasDamage() && pRend->BeginScreenFrame(W, H)) {
        // Copied afresh, since the pointer step may have raised, opened or closed windows. Going
        // back to front lets nearer windows paint over farther ones.
        const std::vector<std::uint64_t> DrawOrder = Stacking;
        for (std::uint64_t Id : DrawOrder) {
            GLWindow* Window = GetWindow(Id);
            if (!Window || !Window->bVisible)
                continue;
            double DX = 0.0, DY = 0.0;
            GetDragPreviewOffset(Id, DX, DY);
            if (OnRenderWindow)
                OnRenderWindow(Id);
            Window->Render(DX, DY);
        }
        if (OnRenderAfterWindows)
            OnRenderAfterWindows();
        pRend->EndScreenFrame();
        bDrawn = true;
    }

    // 6. Cursor
    if (OnApplyCursor)
        OnApplyCursor(GetCursorKind());

    // Lowered before the parked windows are freed, so one retired from a destructor is not pushed
    // into the list being cleared.
    bInFrame = false;
    Graveyard.clear();
    return bDrawn;
}
