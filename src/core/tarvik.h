#pragma once
// Tarvik: the application object (p->pTarvik) as windows and widgets see it. It holds the
// pointer flags and capture, the cursor choice, the screen geometry and reserves, the UI pan
// offset, the title-control hover state, the drag-preview offset and the queued toasts. The
// window owner (shell) implements the operations that need the windows themselves.
//
// Index
//   Types               ViewScreenRect, NotificationType, PointerCaptureMode, ...
//   Windows             GetWindow, window lists, EmplaceWindow, focus, activation, occlusion,
//                       events
//   Pointer and cursor  per-frame flags, SetCursor, capture
//   Screens             view screens, top panel, global status bar
//   Notifications       QueueNotification, TakeNotifications

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class GLWindow;
class GLChildWindow;
struct WindowEvent;

class Tarvik
{
public:
    // ---- Types -------------------------------------------------------------------------
    // Pixels, origin bottom-left.
    struct ViewScreenRect
    {
        int X = 0, Y = 0, Width = 0, Height = 0;
        bool operator==(const ViewScreenRect&) const = default;
    };

    enum NotificationType
    {
        NotificationInfo = 0,
        NotificationSuccess = 1,
        NotificationWarning = 2,
        NotificationError = 3,
    };

    struct Notification
    {
        NotificationType Type = NotificationInfo;
        std::string Title;
        std::string Text;
        int DurationMs = 0;
    };

    enum PointerCaptureMode
    {
        PointerCaptureNone = 0,
        PointerCaptureMoveWindow = 1,
        PointerCaptureResizeWindow = 2,
        PointerCaptureResizeGlobalStatusBar = 3,
        PointerCapturePanUI = 4,
    };

    enum PointerResizeMask
    {
        PointerResizeLeft = 1,
        PointerResizeRight = 2,
        PointerResizeTop = 4,
        PointerResizeBottom = 8,
    };

    // Cursor kinds of SetCursor.
    enum CursorKind
    {
        CursorDefault = 0,
        CursorResizeTopLeft = 1,
        CursorResizeTopRight = 2,
        CursorResizeBottomLeft = 3,
        CursorResizeBottomRight = 4,
        CursorResizeLeft = 5,
        CursorResizeRight = 6,
        CursorResizeTop = 7,
        CursorResizeBottom = 8,
        CursorMove = 11,
        // Pointing hand over something that acts on a click (menu rows).
        CursorHand = 12,
    };

    virtual ~Tarvik();

    // ---- Windows -----------------------------------------------------------------------
    // Null when no window has the id.
    virtual GLWindow* GetWindow(std::uint64_t WindowId) const = 0;
    template <typename T>
    T* GetWindowAs(std::uint64_t WindowId) const
    {
        return dynamic_cast<T*>(GetWindow(WindowId));
    }
    // The ids of every window held, front-most first (stacking order from the top).
    virtual std::vector<std::uint64_t> GetWindowIdsFrontToBack() const = 0;
    // The same ids in ascending order.
    virtual std::vector<std::uint64_t> GetWindowIds() const = 0;

    // Builds a T from Args and gives it WindowId. A window already held under that id gets a
    // Destroyed event, Destroy() and deletion; then the new window's Init() runs, a Created
    // event follows, and the window (owned by the application) is returned.
    template <typename T, typename... Args>
    T* EmplaceWindow(std::uint64_t WindowId, Args&&... Arguments)
    {
        T* Window = new T(std::forward<Args>(Arguments)...);
        Window->WindowID = WindowId;
        AdoptWindow(WindowId, Window);
        return Window;
    }

    // Focuses the window and marks Widget (null: none) as the focused widget.
    virtual void FocusChildWindow(std::uint64_t WindowId, GLChildWindow* Widget) = 0;
    virtual void ClearWindowFocus() = 0;
    virtual GLWindow* GetFocusedWindow() const = 0;
    // A window brought forward only to show itself passes true, true, false: raised to the
    // top with the keyboard focus, an iconified window left iconified.
    virtual bool ActivateWindow(std::uint64_t WindowId, bool bRaise, bool bFocus, bool bRestoreIconified) = 0;
    // A window brought forward for the user to answer or read something (a question, a
    // prompt, a file dialog, a report): restored if iconified, since an iconified window
    // draws only its title strip, then raised and focused.
    bool PresentForAnswer(std::uint64_t WindowId) { return ActivateWindow(WindowId, true, true, true); }
    // Another window above this one covers the pointer.
    virtual bool IsAWindowAboveCoordinate(std::uint64_t WindowId) const = 0;
    // A button pressed on this window is held, or let go this frame: the window keeps the
    // pointer for that drag wherever it goes, under other windows too.
    virtual bool HoldsPointerPress(std::uint64_t WindowId) const
    {
        (void)WindowId;
        return false;
    }
    // True lets a view skip drawing: one visible window above covers the whole rectangle
    // (with bOnlyOpaque, only windows marked bOcclusionOpaque count).
    virtual bool IsScreenRectOccludedByWindowsAbove(std::uint64_t WindowId, double X1, double YTop, double X2,
                                                    double YBottom, bool bOnlyOpaque) const = 0;
    // Hands the event to the application's WindowEventDispatcher.
    virtual void EmitWindowEvent(WindowEvent Event) = 0;
    // A window that put off a close or a quit the user asked for (GLWindow::ConfirmUserClose
    // returned false) answers here once the user has decided: true closes it, or lets the
    // quit go on to the next window; false leaves everything as it was. The window owner acts
    // on the answer after the handler that gave it has returned, so a window may answer from
    // its own callbacks.
    virtual void AnswerUserClose(std::uint64_t WindowId, bool bProceed) { (void)WindowId, (void)bProceed; }

    // ---- Pointer and cursor ------------------------------------------------------------
    // Clears the per-frame pointer flags and the cursor choice; the window owner calls it
    // before pointer processing.
    void BeginPointerFrame();

    void MarkChildWindowProcessed() { bChildWindowProcessed = true; }
    bool IsChildWindowProcessed() const { return bChildWindowProcessed; }
    bool IsPrimaryDragActive() const { return bPrimaryDragActive; }
    bool IsChildWindowCursorClaimed() const { return bChildWindowCursorClaimed; }
    bool IsChildFocusRaiseSuppressed() const { return bChildFocusRaiseSuppressed; }
    bool HasTopLevelPointerCapture() const { return PointerCapture != PointerCaptureNone; }

    // Kind as CursorKind; an unknown kind means the default. Claim marks it chosen by a widget.
    void SetCursor(int Kind, bool bClaim);
    void SetChildWindowCursor(int Kind) { SetCursor(Kind, true); }
    void SetChildWindowCursorAndMarkProcessed(int Kind)
    {
        SetCursor(Kind, true);
        MarkChildWindowProcessed();
    }
    int GetCursorKind() const { return CursorKindNow; }

    // The offset by which WindowId is drawn while the user drags it; (0, 0) for any other
    // window.
    void GetDragPreviewOffset(std::uint64_t WindowId, double& OutX, double& OutY) const;

    // ---- Screens -----------------------------------------------------------------------
    // The view screens (one per display) and the main one; with none set, the whole drawable.
    std::vector<ViewScreenRect> GetViewScreens() const;
    ViewScreenRect GetMainViewScreen() const;
    void SetViewScreens(std::vector<ViewScreenRect> Screens, size_t MainIndex);
    double GetTopPanelHeightPx() const { return TopPanelHeightPx; }
    double GetGlobalStatusBarRenderedHeightPx() const { return bGlobalStatusBarVisible ? GlobalStatusBarHeightPx : 0.0; }

    // ---- Notifications -----------------------------------------------------------------
    // Any thread. Queued now, drawn by the desktop program.
    void QueueNotification(NotificationType Type, const std::string& Title, const std::string& Text, int DurationMs);
    // Oldest first; empties the queue.
    std::vector<Notification> TakeNotifications();

    // ---- State read and written by windows and widgets --------------------------------
    // Widgets and the status bar may be moved and resized with the pointer.
    bool bAllowTransformEdit = false;
    // Per frame: a widget consumed this frame's pointer event / chose the cursor.
    bool bChildWindowProcessed = false;
    bool bChildWindowCursorClaimed = false;
    // A primary-button drag is in progress somewhere in the UI.
    bool bPrimaryDragActive = false;
    // Clicking a widget does not raise and focus its window.
    bool bChildFocusRaiseSuppressed = false;

    // The application's pointer capture.
    PointerCaptureMode PointerCapture = PointerCaptureNone;
    std::uint64_t PointerCaptureWindowID = 0;
    int PointerResizeEdges = 0;
    bool bPointerResizeEdge = false;
    bool bPointerResizeCorner = false;

    // Added to the render offset of every window (NDC).
    double UiPanOffsetX = 0.0, UiPanOffsetY = 0.0;

    // Title control under the pointer.
    std::uint64_t HoveredTitleControlWindowID = 0;
    bool bHoverClose = false, bHoverMinimize = false, bHoverWindowed = false, bHoverMaximize = false;

    // Drawn offset (NDC) of the window being dragged (PointerCaptureWindowID while
    // PointerCapture is PointerCaptureMoveWindow).
    double DragPreviewOffsetX = 0.0, DragPreviewOffsetY = 0.0;

    // Areas the desktop program reserves; maximize leaves them free.
    bool bTopPanelVisible = true;
    bool bGlobalStatusBarVisible = true;
    bool bGlobalStatusBarAtTop = false;
    double TopPanelHeightPx = 32.0;
    double GlobalStatusBarHeightPx = 24.0;
    double ReservedTopPx = 0.0, ReservedBottomPx = 0.0;

protected:
    // Takes ownership of Window under WindowId; see EmplaceWindow.
    virtual void AdoptWindow(std::uint64_t WindowId, GLWindow* Window) = 0;

private:
    int CursorKindNow = CursorDefault;
    std::vector<ViewScreenRect> ViewScreens;
    size_t MainViewScreen = 0;
    std::mutex NotificationMutex;
    std::vector<Notification> Notifications;
};
