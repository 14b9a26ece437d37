#pragma once
// GLWindow: the base of every top-level window of the desktop. Keeps the window rectangle
// in NDC, its state flags (each setter reports a real change as a WindowEvent through
// Tarvik::EmitWindowEvent), the border auto-hide timer, the pixel metrics scaled by the
// theme, the title, the status bar's text and fields, and the widgets it owns by key
// (ascending key order is the child order: later keys draw above earlier ones).
//
// Files: glwindow.cpp (model, geometry, metrics, status fields, maximize),
// glwindow_render.cpp (drawing), glwindow_input.cpp (pointer, keys and text).
//
// Life cycle: construct, Init (creates the eight colours), the owner sets the geometry and
// restores saved state, then every frame BackgroundTick, MouseProcessing and Render;
// Destroy before deletion. GUI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <cstddef>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/glchild_tree.h"
#include "ui/glchildwindow.h"

class GLColor;

using GLChildWindowMapType = std::map<int, std::unique_ptr<GLChildWindow>>;

class GLWindow
{
public:
    // ---- Nested types --------------------------------------------------------------------
    enum MaximizeTarget
    {
        // The view screen that holds the window or the pointer.
        MaximizeViewScreen = 0,
        // The whole drawable.
        MaximizeFullViewport = 1,
    };
    enum StatusBarAlign
    {
        StatusBarAlignLeft = 0,
        StatusBarAlignCenter = 1,
        StatusBarAlignRight = 2,
    };
    struct StatusBarField
    {
        std::string Key;
        std::string Text;
        StatusBarAlign Align = StatusBarAlignLeft;
        int Order = 0;
        bool bVisible = true;
    };
    enum TitleBarControlType
    {
        TitleBarControlClose = 0,
        TitleBarControlMinimize = 1,
        TitleBarControlWindowed = 2,
        TitleBarControlMaximize = 3,
    };
    enum PointerCaptureMode
    {
        PointerCaptureNone = 0,
        // A widget is moved or resized with the pointer.
        PointerCaptureChildInteract = 1,
        // The status bar's height is dragged.
        PointerCaptureStatusBarResize = 2,
    };
    struct PointerInteractionState
    {
        PointerCaptureMode CaptureMode = PointerCaptureNone;
        int ChildKey = -1;
        // 1 move; else bits 2 left, 4 right, 8 top, 16 bottom.
        int ChildMode = 0;
        double StartMouseX = 0.0, StartMouseY = 0.0;
        double StartX1 = 0.0, StartY1 = 0.0, StartX2 = 0.0, StartY2 = 0.0;
        double StartHeightPx = 0.0;
    };

    GLWindow();
    explicit GLWindow(std::uint64_t ID);
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // ---- Virtual operations (slot order) -------------------------------------------------
    // Frees the children without Destroy, and colours Destroy did not release.
    virtual ~GLWindow();
    // Creates the colours, the default title and IDString; true. Subclasses call it first.
    virtual bool Init();
    // Destroy on every child in key order, clears the child map, deletes the colours.
    virtual void Destroy();
    // Per-frame work hook (finished jobs, timers, child processes).
    virtual void BackgroundTick() {}
    // The whole window: background, title bar, status bar, border, widgets, debug outline.
    virtual void Render(double DeltaX, double DeltaY);
    // Drawn between the window's own drawing and its widgets.
    virtual void RenderBeforeChildWindows(double DeltaX, double DeltaY) { (void)DeltaX, (void)DeltaY; }
    virtual void EventMouseOver();
    virtual void EventMouseOut();
    virtual void EventMouseClick(int ButtonID, double x, double y);
    virtual void EventMouseRelease(int ButtonID, double x, double y);
    virtual void EventMouseDoubleClick(int ButtonID);
    // Wheel, key-release and capture queries: true when consumed / holding the capture.
    virtual bool HandlePreciseMouseWheel(float DX, float DY) { (void)DX, (void)DY; return false; }
    virtual bool HandleMouseWheel(int DX, int DY) { (void)DX, (void)DY; return false; }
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
    virtual bool IsInputCaptureActive() const { return false; }
    virtual bool HasExclusivePointerCapture() const { return false; }
    virtual bool WantsExclusivePointerCaptureAt(double x, double y) const { (void)x, (void)y; return false; }
    // Keys the window adds to the state object the application stores beside its geometry.
    virtual void SerializeExtraState(nlohmann::json& State) const { (void)State; }
    virtual void ApplyExtraState(const nlohmann::json& State) { (void)State; }
    // Once per frame: routes the pointer to the widgets (ChildWindowMouseProcessingScaling).
    virtual void MouseProcessing();
    // The user asked to close this window (bQuit false: its close box) or to quit the
    // desktop (bQuit true). True lets it go at once. A window holding work the user would
    // lose returns false, asks the user in its own way and answers later through
    // Tarvik::AnswerUserClose; until then nothing closes. A stop signal asks no window.
    virtual bool ConfirmUserClose(bool bQuit)
    {
        (void)bQuit;
        return true;
    }
    // The user asked again while the quit waits on this window's answer; the desktop has
    // restored, raised and focused it. A window whose question lies in another window of its
    // own (a dialog) brings that forward too.
    virtual void BringQuestionForward() {}

    // ---- Children ------------------------------------------------------------------------
    GLChildWindow* GetChild(int Key);
    const GLChildWindow* GetChild(int Key) const;
    // Builds a T under Key (a child already there is Destroy()ed and deleted), attaches it
    // to this window and runs its Init (result ignored). The window owns the child.
    template <typename T, typename... Args>
    T* EmplaceChild(int Key, Args&&... Arguments)
    {
        return EmplaceChildPrepared<T>(Key, nullptr, std::forward<Args>(Arguments)...);
    }
    // The same, with Prepare (when given) run on the attached child just before its Init: a
    // host connects to what the child reports from its Init.
    template <typename T, typename Prepare, typename... Args>
    T* EmplaceChildPrepared(int Key, const Prepare& BeforeInit, Args&&... Arguments)
    {
        auto Child = std::make_unique<T>(std::forward<Args>(Arguments)...);
        T* Raw = Child.get();
        std::unique_ptr<GLChildWindow>& Slot = GLChildWindowMap[Key];
        if (Slot)
            Slot->Destroy();
        Slot = std::move(Child);
        PropagateParentWindowRecursive(Raw, this);
        if constexpr (!std::is_same_v<Prepare, std::nullptr_t>) {
            if (BeforeInit)
                BeforeInit(*Raw);
        }
        Raw->Init();
        return Raw;
    }
    // Copies the components into pColor (after Init).
    void SetColor(GLColor* pNewColor);

    // ---- State setters: an event only on a real change -----------------------------------
    void SetVisible(bool bState);
    void SetActive(bool bState);
    void SetIconified(bool bState);
    void SetSticky(bool bState);
    void SetAlwaysOnTop(bool bState);
    // Clamped to 0.2..1.0; changes below 0.0001 are ignored; also sets pColor's alpha.
    void SetWindowOpacity(float Opacity);
    void SetTitle(const std::string& Title);

    // ---- Geometry ------------------------------------------------------------------------
    // A resizable window orders the corners and widens axes below the minimum size around
    // their centre. On a change: Resized (top-left unchanged) or Moved, then GeometryChanged.
    void SetGeometry(double NewX1, double NewY1, double NewX2, double NewY2);
    void SetPresentationGeometry(double NewX1, double NewY1, double NewX2, double NewY2);
    void ClearPresentationGeometry();
    // Grows the window around its centre to the minimum size; no event.
    void EnforceMinimumSize();

    // ---- Border auto-hide ----------------------------------------------------------------
    void SetBorderAutoHideEnabled(bool bEnabled, double DelaySec);
    // Shows the auto-hiding border again for its delay (when auto-hide is on).
    void TouchBorderAutoHide();
    // bShowBorder follows the timer (when auto-hide is on).
    void UpdateBorderAutoHide();
    // The millisecond tick BorderAutoHideUntilMs counts in (monotonic).
    static std::uint64_t NowMs();

    // ---- Metrics (pixels scaled by the theme, or NDC) ------------------------------------
    double GetScaledBorderWidthPx() const;
    // A quarter of the exact conversion 2 x px / W: the border is drawn centred on the edge.
    double GetScaledBorderWidthNDCX() const;
    double GetScaledBorderWidthNDCY() const;
    double GetMinWidthNDC() const;
    double GetMinHeightNDC() const;
    double GetScaledResizeHandlePx() const;
    double GetScaledTitleBarHeight() const;
    double GetScaledStatusBarBorderWidthPx() const;
    double GetScaledStatusBarPaddingPx() const;
    // The status text's size: StatusBarFontPx, else 0.6 of the bar's set height; scaled.
    int GetStatusBarFontPx() const;
    // Pixels of the bar above the window border: its set height, grown to hold
    // StatusBarTextLines lines of its text below the outline along its top (without a text
    // renderer, the set height).
    double GetStatusBarShownHeightPx() const;
    // The shown height and the strip of the bar that the window border covers.
    double GetStatusBarHeightNDC() const;

    // ---- Derived rectangles (NDC, y up) --------------------------------------------------
    bool GetStatusBarRect(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    // The part of the status bar its text is laid out in: inside the window border and the
    // bar's outline. False as GetStatusBarRect.
    bool GetStatusBarTextRect(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    // False (outputs untouched) without a visible title bar. Slots right to left: close,
    // windowed, maximize, minimize.
    bool GetTitleBarControlRect(TitleBarControlType Type, double& OutX1, double& OutYTop, double& OutX2,
                                double& OutYBottom) const;
    // The area widgets are placed in.
    void GetChildContentRect(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const;
    // A widget's absolute rectangle from its placement fractions; zeros for null.
    void GetChildRectScaling(const GLChildWindow* pChild, double& X1Out, double& Y1Out, double& X2Out,
                             double& Y2Out) const;

    // ---- Status bar ----------------------------------------------------------------------
    // Empty key: nothing. A field with empty text is kept but hidden.
    void SetStatusBarField(const std::string& Key, const std::string& Text, StatusBarAlign Align, int Order);
    void ClearStatusBarField(const std::string& Key);
    void ClearStatusBarFields();
    // Raw text; single-line text split at "|" into the legacy left, centre and right fields.
    void SetStatusBarText(const std::string& Text);
    // In place of the fields SetStatusBarText made: Parts[0] on the left and, on the right, the
    // other parts that fit whole on the bar's line at the window's width now, three cells
    // clear of the left part, in their own order joined with " | ". They are taken in
    // KeepOrder (indices into Parts, most wanted first) while they fit, so a part is dropped
    // whole rather than cut. Parts[0] is taken first unless KeepOrder places index 0 later:
    // then the parts before it are fitted beside four cells of it. Parts[0] too long for the
    // room left is cut in its middle (GLUtf8::ElideMiddle), so a path keeps its file name.
    // Without a text renderer all are kept whole. sStatusBarText stays; call it before each
    // draw, as the width may change.
    void FitStatusBarParts(const std::vector<std::string>& Parts, const std::vector<size_t>& KeepOrder);
    // In place of the fields SetStatusBarText made: the whole one-line text on the left (a
    // "|" in it is its own), wrapped at the window's width now over up to kMaxStatusLines
    // lines (GLWindowTextFit::WrapStatusLine), and StatusBarTextLines set to hold them. For a
    // window whose sentences name files and causes that must not be cut away. Call it before
    // each draw, as the width may change.
    void WrapStatusBarText();

    // ---- Maximize and the usable area ----------------------------------------------------
    void SetWindowedBounds(double NX1, double NY1, double NX2, double NY2);
    void GetWindowedBounds(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const;
    bool HasWindowedBounds() const { return bHasWindowedBounds; }
    bool NeedsUsableViewportClamp() const { return bNeedsUsableViewportClamp; }
    void SetUsableViewportClampEnabled(bool bEnabled) { bNeedsUsableViewportClamp = bEnabled; }
    // Keeps the window (and its windowed bounds) inside the usable area; no event.
    void ClampToUsableViewport();
    // Always ends with GeometryChanged, even when the rectangle stayed the same.
    void SetMaximized(bool bState, MaximizeTarget Target, bool UsePointer);
    void ToggleMaximized();
    MaximizeTarget GetMaximizeTarget() const { return MaximizedTarget; }
    // While maximized: follows changes of the screens and reserves.
    void RefreshMaximizedGeometry();

    // ---- Drawing -------------------------------------------------------------------------
    void RenderChildWindows(double DeltaX, double DeltaY);
    void RenderStatusBar(double DeltaX, double DeltaY) const;

    // ---- Pointer -------------------------------------------------------------------------
    void ChildWindowMouseProcessingScaling();
    // Older routine placing widgets by their Justification; kept, not called.
    void ChildWindowMouseProcessing();
    // 1 move (top-left corner of a draggable widget), else the edge bits; 0 for none.
    int HitChildResizeMode(const GLChildWindow* pChild, double CX1, double CY1, double CX2, double CY2, double mx,
                           double my) const;
    bool BeginChildInteraction(int Key, GLChildWindow* pChild, int Mode, double MouseX, double MouseY, double CX1,
                               double CY1, double CX2, double CY2);
    bool UpdateActiveChildInteraction(double MouseX, double MouseY);
    void EndChildInteraction();
    bool HandleTitleBarDoubleClick(int ButtonID, double mx, double my);
    // Edges (Tarvik::PointerResizeMask) whose resize band holds the point; 0 for a window
    // that cannot be resized now (not resizable, iconified or maximized). The application
    // uses the same bands for its hover cursors.
    int TopLevelResizeEdgesAt(double X, double Y) const;
    // The top-left handle by which a draggable window without a title bar is moved.
    bool OnTopLevelMoveHandle(double X, double Y) const;
    // Tarvik cursor kind for a set of window edges; corners before single edges.
    static int CursorFromTopLevelResizeMask(int Mask);

    // ---- Keys and text (the window must be visible and active) ---------------------------
    bool DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod);
    bool DispatchPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod);
    // Whether a widget would take the key through DispatchPriorityGlobalKey.
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const;
    bool DispatchTextInput(const char* Text);
    // Stops at the first widget that consumes the character.
    bool DispatchTextInputChar(char c);
    // One widget has the keyboard: every widget of the window but Keeper (null: all) loses
    // its focus, so that no other takes the keys meant for it or draws a focus frame.
    void ClearWidgetFocus(const GLChildWindow* Keeper);

    // ---- Fields --------------------------------------------------------------------------
    std::uint64_t WindowID = 0;
    // Pointer, key and text handling need both; drawing needs bVisible.
    bool bActive = true, bVisible = true;
    // Minimised: only the title strip is drawn.
    bool bIconified = false;
    // Held for the application.
    bool bSticky = false, bAlwaysOnTop = false;
    // Shows a native surface: pointer-occlusion tests and border handles are skipped.
    bool bNativeSurface = false;
    // 0.2 to 1.0.
    float WindowOpacity = 1.0f;
    // A rectangle at which the application presents the window.
    bool bHasPresentationGeometry = false;
    double PresentationX1 = 0.0, PresentationY1 = 0.0, PresentationX2 = 0.0, PresentationY2 = 0.0;
    // Counts for IsScreenRectOccludedByWindowsAbove(..., bOnlyOpaque = true).
    bool bOcclusionOpaque = false;
    // Window rectangle in NDC: left, top, right, bottom (Y1 > Y2).
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    // Background, border, border when focused (also the hover colour of title controls).
    GLColor* pColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    bool bHasFocus = false;
    bool bDebugOverlay = false;
    bool bShowBorder = true;
    // Pixels before scaling.
    double BorderWidth = 20.0;
    double ResizeHandlePx = 8.0;
    double MinWidthPx = 0.0, MinHeightPx = 0.0;
    // The size a new window opens at when the screen has room (0: the desktop's choice, which
    // these only enlarge); never beyond the usable area.
    double DefaultWidthPx = 0.0, DefaultHeightPx = 0.0;
    // After a touch the border shows for BorderAutoHideDelaySec seconds.
    bool bBorderAutoHideEnabled = false;
    double BorderAutoHideDelaySec = 5.0;
    bool bResizable = true;
    bool bDraggable = true;
    bool bInsetChildContentByBorder = true;
    // True while the application moves the window.
    bool bMoving = false;
    bool bHasTitleBar = true;
    bool bHasMouseOver = false;
    bool bMaximized = false;
    std::string sTitleBarText;
    char sTBText[1024] = {};
    GLColor* pTitleBarColor = nullptr;
    GLColor* pTitleBarTextColor = nullptr;
    // Null in the base class.
    GLColor* pControlsColor = nullptr;
    // Title bar height in NDC before the UI scale.
    double TitleBarHeight = 0.06;
    // Largest title font size.
    int TitleBarFontPx = 22;
    bool bHasStatusBar = false;
    std::string sStatusBarText;
    GLColor* pStatusBarColor = nullptr;
    GLColor* pStatusBarBorderColor = nullptr;
    GLColor* pStatusBarTextColor = nullptr;
    // Pixels before scaling.
    double StatusBarHeightPx = 22.0, StatusBarBorderWidth = 5.0, StatusBarPaddingPx = 6.0;
    // 0 or less: derived from the bar height.
    int StatusBarFontPx = 0;
    // Lines of text the bar is tall enough for, whatever its set height (at least 1): a
    // window that wraps its status sets it.
    int StatusBarTextLines = 1;
    std::map<std::string, StatusBarField> StatusBarFields;
    // Owned widgets by key; ascending key order is the child order.
    GLChildWindowMapType GLChildWindowMap;
    // Decimal WindowID followed by ":".
    std::string IDString;
    PointerInteractionState PointerInteraction;
    bool bHasWindowedBounds = false;
    // The application should call ClampToUsableViewport.
    bool bNeedsUsableViewportClamp = true;
    MaximizeTarget MaximizedTarget = MaximizeViewScreen;
    // The rectangle to restore from maximized.
    double WindowedX1 = 0.0, WindowedY1 = 0.0, WindowedX2 = 0.0, WindowedY2 = 0.0;
    // Tick in milliseconds until which the auto-hiding border shows.
    std::uint64_t BorderAutoHideUntilMs = 0;
};
