#pragma once
// GLWindow: the base of every top-level window. So far only what the application object
// (window ownership, stacking, focus, the frame) and the widget base (content placement,
// drag state, border auto-hide) need; the window model completes it in place. The virtual
// operations stand in their final slot order.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/glchildwindow.h"

using GLChildWindowMapType = std::map<int, std::unique_ptr<GLChildWindow>>;

class GLWindow
{
public:
    GLWindow() = default;
    explicit GLWindow(std::uint64_t ID) : WindowID(ID) {}
    // Children are deleted without Destroy.
    virtual ~GLWindow();

    // ---- Life cycle ----------------------------------------------------------------------
    // Builds IDString; true.
    virtual bool Init();
    // Destroy on every child in key order, then clears the child map.
    virtual void Destroy();
    // Per-frame work hook (finished jobs, timers, child processes).
    virtual void BackgroundTick() {}

    // ---- Drawing -------------------------------------------------------------------------
    virtual void Render(double DeltaX, double DeltaY) { (void)DeltaX, (void)DeltaY; }
    virtual void RenderBeforeChildWindows(double DeltaX, double DeltaY) { (void)DeltaX, (void)DeltaY; }

    // ---- Pointer -------------------------------------------------------------------------
    virtual void EventMouseOver() { bHasMouseOver = true; }
    virtual void EventMouseOut() { bHasMouseOver = false; }
    virtual void EventMouseClick(int ButtonID, double x, double y) { (void)ButtonID, (void)x, (void)y; }
    virtual void EventMouseRelease(int ButtonID, double x, double y) { (void)ButtonID, (void)x, (void)y; }
    virtual void EventMouseDoubleClick(int ButtonID) { (void)ButtonID; }
    virtual bool HandlePreciseMouseWheel(float DX, float DY) { (void)DX, (void)DY; return false; }
    virtual bool HandleMouseWheel(int DX, int DY) { (void)DX, (void)DY; return false; }

    // ---- Keys and text -------------------------------------------------------------------
    virtual bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
    {
        (void)KeySym, (void)Shift, (void)Control, (void)Alt;
        return false;
    }
    virtual bool HandleTextInput(const char* Text) { (void)Text; return false; }
    virtual bool HandleGlobalKeyRelease(int KeySym, bool Shift, bool Control, bool Alt)
    {
        (void)KeySym, (void)Shift, (void)Control, (void)Alt;
        return false;
    }

    // ---- Capture -------------------------------------------------------------------------
    virtual bool IsInputCaptureActive() const { return false; }
    virtual bool HasExclusivePointerCapture() const { return false; }
    virtual bool WantsExclusivePointerCaptureAt(double x, double y) const { (void)x, (void)y; return false; }

    // ---- Extra state ---------------------------------------------------------------------
    virtual void SerializeExtraState(nlohmann::json& State) const { (void)State; }
    virtual void ApplyExtraState(const nlohmann::json& State) { (void)State; }

    // Once per frame, for the window's own pointer handling.
    virtual void MouseProcessing() {}

    // ---- State ---------------------------------------------------------------------------
    std::uint64_t WindowID = 0;
    // Pointer, key and text handling need both; drawing needs bVisible.
    bool bActive = true, bVisible = true;
    // Minimised: only the title strip is drawn.
    bool bIconified = false;
    // Counts for IsScreenRectOccludedByWindowsAbove(..., bOnlyOpaque = true).
    bool bOcclusionOpaque = false;
    // Window rectangle in NDC: left, top, right, bottom (Y1 > Y2).
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    bool bHasFocus = false;
    // The border outline is drawn.
    bool bShowBorder = true;
    // Pixels before scaling.
    double BorderWidth = 20.0;
    // Border auto-hide: after a touch the border shows for BorderAutoHideDelaySec seconds.
    bool bBorderAutoHideEnabled = false;
    double BorderAutoHideDelaySec = 5.0;
    // Content is inset by the border.
    bool bInsetChildContentByBorder = true;
    // True while the application moves the window.
    bool bMoving = false;
    // A title bar is drawn and reserved.
    bool bHasTitleBar = true;
    bool bHasMouseOver = false;
    // Title bar height in NDC before the UI scale.
    double TitleBarHeight = 0.06;
    // Owned widgets by key; ascending key order is the child order.
    GLChildWindowMapType GLChildWindowMap;
    // Decimal WindowID followed by ":".
    std::string IDString;
    // Tick in milliseconds until which the auto-hiding border shows.
    std::uint64_t BorderAutoHideUntilMs = 0;

    // Shows the auto-hiding border again for its delay (when auto-hide is on).
    void TouchBorderAutoHide();
    // The millisecond tick BorderAutoHideUntilMs counts in (monotonic).
    static std::uint64_t NowMs();
};
