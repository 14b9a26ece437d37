#pragma once
// DesktopTarvik: the desktop's application object. Owns the top-level windows by id with
// their stacking order (bottom to top), keyboard focus and the window event dispatcher,
// moves and resizes windows with the pointer, and runs one turn of the desktop per Frame.
//
// Frame order:
//   1. Input: Mouse::BeginFrame, OnInputBeginFrame, then each event in arrival order goes to
//      the Mouse/Joystick and to OnInputKeyboardEvent or OnInputMouseEvent; keys then go to
//      the focused window (DispatchPriorityGlobalKey, then DispatchGlobalKey; releases to
//      HandleGlobalKeyRelease), text to its DispatchTextInput, the wheel to the window under
//      the pointer (HandleMouseWheel). A button released in the same batch that pressed it
//      waits, with everything after it, for the next frame (HasDeferredInput), so that no
//      click is lost between two pointer polls; so do a move after a press, and a release
//      after a move (a release elsewhere is preceded by a move there), so that every drag is
//      seen held at its end before it ends. Any input damages the frame (Input). Then
//      the answers windows gave to closes and quits the user asked for are acted on.
//   2. Main-thread callbacks of the job system.
//   3. BackgroundTick of every window, bottom to top; then windows that ask for it are
//      clamped into the usable area.
//   4. Pointer: a press at a place the windows have not seen the pointer at yet is preceded
//      by a pass of the window under the pointer without it, so hover is the press's own.
//      Then the per-frame flags are cleared; OnPointerBeforeWindows may take the pointer. While a window is moved or resized the capture owns the pointer and no
//      window processes it; a window with HasExclusivePointerCapture gets it alone.
//      Otherwise MouseProcessing runs for the front-most window under the pointer first,
//      then for the others top to bottom (stopping when one starts an edge resize), and then
//      the window-level events: title controls, raise and focus, EventMouseClick /
//      EventMouseRelease / EventMouseDoubleClick, the title-bar move, and the edge cursors.
//      A window taking raw input (GetInputCaptureWindow) gets every click and key instead.
//      A button belongs to the windows its press reached (those not covered at the pointer
//      then) until its release: a window raised or opened over the pointer meanwhile reads
//      the button as up in MouseProcessing and gets no release, and the window pressed keeps
//      the pointer for its drag under other windows (HoldsPointerPress).
//      The answers given meanwhile to closes and quits are acted on.
//   5. Drawing, only when something was invalidated: visible windows bottom to top, each
//      with its drag-preview offset, then OnRenderAfterWindows (top panel, toasts).
//   6. The chosen cursor is shown.
// Every window event damages the frame (moves and resizes with their own reasons).
// Windows removed during a frame are Destroy()ed at once and deleted when the frame ends,
// so a window may close itself from its own callbacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_desktop_events.h"
#include "ui/window_events.h"

namespace sdl_compat {
struct GLWindow;
}

class DesktopTarvik : public Tarvik
{
public:
    DesktopTarvik();
    // Deletes windows still held without Destroy: call DestroyAllWindows while the GL
    // context exists.
    ~DesktopTarvik() override;

    // ---- Frame ---------------------------------------------------------------------------
    // One turn of the desktop (see above). True when the frame was drawn and wants a swap.
    bool Frame(const std::vector<sdl_compat::DesktopEvent>& Events);
    // Events held back for the next Frame (a click pressed and released in one batch, a drag
    // released in the batch that moved it): the
    // main loop should run another turn without waiting for new events.
    bool HasDeferredInput() const { return !DeferredEvents.empty(); }

    // Sets the view screens from the displays as the window covers them, then refits the
    // maximized windows; call at start-up and when the window moves or the displays change.
    void RefreshViewScreens(const sdl_compat::GLWindow& Window);
    // Refits every maximized window to its screen; call after the top panel, the global
    // status bar or the reserves changed.
    void RefreshMaximizedWindows();

    // Input hooks, set by the desktop program (the input actions module plugs in here).
    std::function<void()> OnInputBeginFrame;
    std::function<void(const sdl_compat::DesktopEvent&)> OnInputKeyboardEvent;
    std::function<void(const sdl_compat::DesktopEvent&)> OnInputMouseEvent;
    // A key press, after OnInputKeyboardEvent, while no window takes raw input: true when the
    // desktop acted on it (a desktop-wide shortcut), and the focused window does not get it.
    std::function<bool(const sdl_compat::DesktopEvent&)> OnDesktopKey;
    // A key press that no window took: none has focus, or the focused window and its
    // children left it (the media keys then go to the deck).
    std::function<void(const sdl_compat::DesktopEvent&)> OnUnhandledKey;
    // Runs before the windows see the pointer (top panel, global status bar); true takes
    // this frame's pointer: no window processes it and no window-level event is sent.
    std::function<bool()> OnPointerBeforeWindows;
    // Runs just before each visible window is drawn, bottom to top: what a frame's drawing
    // belongs to (a layout audit tells windows apart by it).
    std::function<void(std::uint64_t WindowId)> OnRenderWindow;
    // Drawn after the windows inside the same screen frame.
    std::function<void()> OnRenderAfterWindows;
    // Shows the cursor kind; defaults to the system's cursors.
    std::function<void(int Kind)> OnApplyCursor;
    // A window about to go while the desktop runs on (closed by the user or by itself, or
    // replaced under its id), still whole: what it saves can be taken. Not called as every
    // window goes at the end (DestroyAllWindows).
    std::function<void(const GLWindow& Window)> OnWindowLeaving;

    // ---- Windows -------------------------------------------------------------------------
    GLWindow* GetWindow(std::uint64_t WindowId) const override;
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override;
    std::vector<std::uint64_t> GetWindowIds() const override;
    // Destroyed event, Destroy() and deletion. False when no window has the id.
    bool DestroyWindow(std::uint64_t WindowId);
    // Every window, top to bottom.
    void DestroyAllWindows();
    // Ids bottom to top.
    const std::vector<std::uint64_t>& GetStackingOrder() const { return Stacking; }
    // Moves the window to the top; ZOrderChanged when it moved.
    bool RaiseWindow(std::uint64_t WindowId);
    // The front-most visible window at (X, Y) in NDC (an iconified one by its title strip;
    // with bWithResizeBand, also the resize band just outside a resizable window's edges);
    // 0 when none.
    std::uint64_t WindowIdAt(double X, double Y, bool bWithResizeBand) const;

    // The front-most visible, active window that reports IsInputCaptureActive (it is taking
    // raw input, e.g. a key to bind), else null. Keys and clicks go to it alone; the input
    // hooks may skip the desktop's shortcuts while it exists.
    GLWindow* GetInputCaptureWindow() const;

    // Two presses of one button on one window at most this far apart make a double click.
    static constexpr std::uint64_t kDoubleClickMs = 300;

    void FocusChildWindow(std::uint64_t WindowId, GLChildWindow* Widget) override;
    void ClearWindowFocus() override;
    GLWindow* GetFocusedWindow() const override;
    bool ActivateWindow(std::uint64_t WindowId, bool bRaise, bool bFocus, bool bRestoreIconified) override;
    bool IsAWindowAboveCoordinate(std::uint64_t WindowId) const override;
    // The window under the pointer when the button went down, until its release is processed.
    bool HoldsPointerPress(std::uint64_t WindowId) const override;
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t WindowId, double X1, double YTop, double X2, double YBottom,
                                            bool bOnlyOpaque) const override;
    void EmitWindowEvent(WindowEvent Event) override;
    WindowEventDispatcher& GetWindowEventDispatcher() { return Dispatcher; }

    // ---- Closes and quits the user asks for ------------------------------------------------
    // The close box: CloseRequested, then the window closes unless it puts the close off
    // (GLWindow::ConfirmUserClose); it then answers through AnswerUserClose.
    void RequestUserClose(std::uint64_t WindowId);
    // The quit action or the desktop window's close: every window is asked, front-most first,
    // one at a time; a window that puts the quit off is waited for, its Cancel ends the quit.
    // Asked again while a window is waited for, that window's question comes forward again.
    void RequestUserQuit();
    // Every window has agreed to the quit asked for: the main loop ends.
    bool IsUserQuitAgreed() const { return bUserQuitAgreed; }
    // A quit is waiting for a window's answer.
    bool IsUserQuitPending() const { return UserQuitWaitingId != 0; }
    // Queued; acted on at the next point of the frame outside the windows' handlers.
    void AnswerUserClose(std::uint64_t WindowId, bool bProceed) override;

protected:
    void AdoptWindow(std::uint64_t WindowId, GLWindow* Window) override;

private:
    // ---- Input (desktop_tarvik_input.cpp) ------------------------------------------------
    // Steps 1 and 4 of the frame.
    void ProcessInputEvents(const std::vector<sdl_compat::DesktopEvent>& Events, int W, int H);
    void ProcessPointer();
    // One pass of the windows over the pointer as Mouse holds it.
    void ProcessPointerPass();
    // The window under the pointer (or the one taking it whole) sees it move, with no button
    // change.
    void HoverPass();
    // True when a desktop-wide key (OnDesktopKey) took the press.
    bool RouteKey(const sdl_compat::DesktopEvent& Event);
    void RouteWheel(const sdl_compat::DesktopEvent& Event);
    // MouseProcessing of every window, the one under the pointer first.
    void RunWindowMouseProcessing(std::uint64_t HitId);
    // Window.MouseProcessing with the Mouse as the window may see it: a button whose press it
    // did not see reads as up, both now and in the previous frame.
    void WindowMouseProcessing(GLWindow& Window);
    // Buttons that went down this frame start being followed, seen by no window yet; buttons
    // up now and before are no longer followed.
    void FollowPressesOfFrame();
    // The windows that see this frame's new presses: Ids, and among them Owner, the window
    // under the pointer (0 for none).
    void NotePressesSeenBy(const std::vector<std::uint64_t>& Ids, std::uint64_t Owner);
    // The visible windows the pointer reaches, top to bottom: down to the front-most one
    // that covers it, which is the last.
    std::vector<std::uint64_t> WindowsReachedByPointer() const;
    // UnderId: the window really under the pointer, without the resize bands.
    void SendWindowPointerEvents(std::uint64_t HitId, std::uint64_t UnderId);
    // Clicks and releases for a window that takes the pointer whole (no chrome, no raise);
    // with bWheel also the wheel's one-frame buttons.
    void SendRawPointerEvents(GLWindow& Window, bool bWheel);
    // The front-most visible, active window for which Test holds, else null.
    GLWindow* FrontMostWhere(bool (*Test)(const GLWindow&)) const;
    // A newly pressed button on the window (which may close during the call).
    void PressOnWindow(GLWindow& Window, int Button);
    void ClickTitleControl(GLWindow& Window, int Control);
    void BeginMove(GLWindow& Window);
    void ContinueMove();
    void ContinueResize();
    void EndWindowCapture();
    // Applies the rectangle a move or resize ends with, kept inside the usable area.
    void SettleWindow(GLWindow& Window, double X1, double Y1, double X2, double Y2);
    void UpdateTitleControlHover(std::uint64_t HitId);
    void KeepWindowsUsable();

    // ---- Windows -------------------------------------------------------------------------
    void Emit(std::uint64_t WindowId, WindowEventType Type, bool bOld = false, bool bNew = false);
    // Every window event changes what is drawn.
    void DamageFor(const WindowEvent& Event);
    void SetFocusedWindow(std::uint64_t WindowId);
    // The keyboard focus goes to the front-most visible, active, not iconified window other
    // than Except (none when there is no such window).
    void FocusFrontMostOtherThan(std::uint64_t Except);
    // Destroyed event and Destroy(); the object goes to Graveyard or is deleted at once.
    void RetireWindow(std::uint64_t WindowId);
    // A window raised or opened while the windows' widgets handle the pointer (a dialog that a
    // button opened for the user); the press's own raise of the window it landed on comes
    // after them and must not bury them.
    void NoteRaisedByWidgets(std::uint64_t WindowId);
    // After the press raised and focused PressedId: the windows noted come back above it in
    // their order, and the focus goes back to the one of them that had it.
    void KeepRaisedByWidgetsAbove(std::uint64_t PressedId);
    // Windows above WindowId, lowest first; empty when it is unknown.
    std::vector<const GLWindow*> WindowsAbove(std::uint64_t WindowId) const;
    // Asks the windows left in UserQuitQueue until one puts the quit off or all agreed.
    void AdvanceUserQuit();
    // The answers queued by AnswerUserClose, in order.
    void ApplyUserCloseAnswers();

    std::unordered_map<std::uint64_t, std::unique_ptr<GLWindow>> Windows;
    std::vector<std::uint64_t> Stacking;
    std::uint64_t FocusedWindowId = 0;
    // The widget this object last focused, and its window; checked against the window's
    // widget tree before use, so a removed widget is never touched.
    GLChildWindow* FocusedWidget = nullptr;
    std::uint64_t FocusedWidgetWindowId = 0;
    WindowEventDispatcher Dispatcher;
    bool bInFrame = false;
    std::vector<std::unique_ptr<GLWindow>> Graveyard;
    // DestroyAllWindows is running: no focus hand-over between the windows it removes.
    bool bClosingAll = false;
    // While widgets handle the pointer: the windows raised or opened meanwhile, in order, and
    // the window focused at its end.
    bool bNoteRaises = false;
    std::vector<std::uint64_t> RaisedByWidgets;
    std::uint64_t FocusAfterWidgets = 0;
    // Windows that put off a close the user asked for; the answers waiting to be acted on.
    std::vector<std::uint64_t> UserCloseWaiting;
    std::vector<std::pair<std::uint64_t, bool>> UserCloseAnswers;
    // A quit being asked: the windows still to ask, front-most first, and the one asking now.
    std::vector<std::uint64_t> UserQuitQueue;
    std::uint64_t UserQuitWaitingId = 0;
    bool bUserQuitAgreed = false;

    // Input carried to the next frame, and the time of each button's press in this batch
    // (untimed: pressed without an event, e.g. set on Mouse directly).
    std::vector<sdl_compat::DesktopEvent> DeferredEvents;
    // The last key press went to a desktop-wide key: the text it types is not for a window.
    bool bDropTextOfKey = false;
    std::uint64_t PressTimeMs[Mouse::kButtonCount] = {};
    bool bPressTimed[Mouse::kButtonCount] = {};
    // Last press for double clicks; the window each held button was pressed on, for its
    // release.
    std::uint64_t LastPressWindowId = 0;
    int LastPressButton = -1;
    std::uint64_t LastPressMs = 0;
    std::uint64_t PressWindowId[Mouse::kButtonCount] = {};
    // Each button from the frame it went down until its release was processed: the windows
    // that saw the press (only they see it held and let go), and the one it was pressed on.
    bool bPressFollowed[Mouse::kButtonCount] = {};
    std::vector<std::uint64_t> PressSeenBy[Mouse::kButtonCount];
    std::uint64_t PressOwnerId[Mouse::kButtonCount] = {};
    // The window move and resize captures (NDC): the pointer and the rectangle at the start.
    double CaptureStartMouseX = 0.0, CaptureStartMouseY = 0.0;
    double ResizeStartX1 = 0.0, ResizeStartY1 = 0.0, ResizeStartX2 = 0.0, ResizeStartY2 = 0.0;
    // The window whose resize capture has its start values recorded.
    std::uint64_t ResizeTrackedWindowId = 0;
};
