#pragma once
// DesktopTarvik: the desktop's application object. Owns the top-level windows by id with
// their stacking order (bottom to top), keyboard focus and the window event dispatcher, and
// runs one turn of the desktop per Frame call.
//
// Frame order:
//   1. Input: Mouse::BeginFrame, OnInputBeginFrame, then each event in arrival order goes to
//      the Mouse/Joystick, to OnInputKeyboardEvent or OnInputMouseEvent, and text input to
//      the focused window's HandleTextInput. Any input marks the frame damaged (Input).
//   2. Main-thread callbacks of the job system.
//   3. BackgroundTick of every window, bottom to top.
//   4. Pointer: the per-frame flags are cleared, then MouseProcessing runs top to bottom, so
//      the front-most window sees the pointer first and can mark it processed.
//   5. Drawing, only when something was invalidated: visible windows bottom to top, each
//      with its drag-preview offset, then OnRenderAfterWindows (top panel, toasts).
//   6. The chosen cursor is shown.
// Windows removed during a frame are Destroy()ed at once and deleted when the frame ends,
// so a window may close itself from its own callbacks.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/tarvik.h"
#include "ui/window_events.h"

union SDL_Event;
struct SDL_Window;

class DesktopTarvik : public Tarvik
{
public:
    DesktopTarvik();
    // Deletes windows still held without Destroy: call DestroyAllWindows while the GL
    // context exists.
    ~DesktopTarvik() override;

    // ---- Frame ---------------------------------------------------------------------------
    // One turn of the desktop (see above). True when the frame was drawn and wants a swap.
    bool Frame(const std::vector<SDL_Event>& Events);

    // Sets the view screens from SDL's displays as the window covers them; call at start-up
    // and when the window moves or the displays change.
    void RefreshViewScreens(SDL_Window* Window);

    // Input hooks, set by the desktop program (the input actions module plugs in here).
    std::function<void()> OnInputBeginFrame;
    std::function<void(const SDL_Event&)> OnInputKeyboardEvent;
    std::function<void(const SDL_Event&)> OnInputMouseEvent;
    // Drawn after the windows inside the same screen frame.
    std::function<void()> OnRenderAfterWindows;
    // Shows the cursor kind; defaults to SDL's system cursors.
    std::function<void(int Kind)> OnApplyCursor;

    // ---- Windows -------------------------------------------------------------------------
    GLWindow* GetWindow(std::uint64_t WindowId) const override;
    // Destroyed event, Destroy() and deletion. False when no window has the id.
    bool DestroyWindow(std::uint64_t WindowId);
    // Every window, top to bottom.
    void DestroyAllWindows();
    // Ids bottom to top.
    const std::vector<std::uint64_t>& GetStackingOrder() const { return Stacking; }
    // Moves the window to the top; ZOrderChanged when it moved.
    bool RaiseWindow(std::uint64_t WindowId);

    void FocusChildWindow(std::uint64_t WindowId, GLChildWindow* Widget) override;
    void ClearWindowFocus() override;
    GLWindow* GetFocusedWindow() const override;
    bool ActivateWindow(std::uint64_t WindowId, bool bRaise, bool bFocus, bool bRestoreIconified) override;
    bool IsAWindowAboveCoordinate(std::uint64_t WindowId) const override;
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t WindowId, double X1, double YTop, double X2, double YBottom,
                                            bool bOnlyOpaque) const override;
    void EmitWindowEvent(WindowEvent Event) override;
    WindowEventDispatcher& GetWindowEventDispatcher() { return Dispatcher; }

protected:
    void AdoptWindow(std::uint64_t WindowId, GLWindow* Window) override;

private:
    void Emit(std::uint64_t WindowId, WindowEventType Type, bool bOld = false, bool bNew = false);
    void SetFocusedWindow(std::uint64_t WindowId);
    // Destroyed event and Destroy(); the object goes to Graveyard or is deleted at once.
    void RetireWindow(std::uint64_t WindowId);
    // Windows above WindowId, lowest first; empty when it is unknown.
    std::vector<const GLWindow*> WindowsAbove(std::uint64_t WindowId) const;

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
};
