#pragma once
// GLChildWindow: the base of every widget. Holds the placement, colour, flags, identity, the
// double-click memory and the JSON state protocol, and defines the virtual operations through
// which windows and panels drive widgets. Most base operations do nothing.
//
// Coordinates are NDC of the whole drawable (x right, y up). LX1..LY2 is the absolute
// rectangle (left, top, right, bottom) a host last laid the widget out at, without the
// window-drag offset; SX1..SY2 is the persistent placement as fractions of the parent's
// content rectangle, y from the top down.
//
// Drawing rule: idle frames are not drawn. A widget whose look changes without input
// (animation, a finished job, an uploaded thumbnail, an arrived paste, text that follows its
// end) calls p->pRend->invalidateRectNDC or invalidateFullFrame with the fitting
// RenderDamageReason (Animation for animation) every frame it changes (core/rend.h).
//
// Life cycle: construct, attach to a host (pParentGLWindow), Init, frames, OnHostWindowClosing,
// Destroy (releases the colour on the GUI thread), delete. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class GLColor;
class GLWindow;

class GLChildWindow
{
public:
    using json = nlohmann::json;

    // What GetStatePersistenceFlags() asks to save.
    enum StatePersistenceFlag : unsigned
    {
        PersistNone = 0,
        PersistGeometry = 1,     // "sx1", "sy1", "sx2", "sy2"
        PersistActivity = 2,     // "active"
        PersistVisibility = 4,   // "visible"
        PersistDebugOverlay = 8, // "debug_overlay"
        PersistExtraState = 16,  // SerializeExtraState / ApplyExtraState
        PersistDefault = 31,
    };
    // Supplied by whoever saves or restores a window; containers call them for children.
    using StateSerializer = std::function<json(const GLChildWindow*)>;
    using StateApplier = std::function<void(GLChildWindow*, const json&)>;

    // Seconds on a monotonic clock; tests replace it to place clicks exactly.
    using ClickClock = double (*)();
    // Null restores the monotonic clock.
    static void SetClickClock(ClickClock Clock);

    GLChildWindow();
    explicit GLChildWindow(unsigned long ChildWindowID);
    // Frees only the strings: owners call Destroy first to release the colour.
    virtual ~GLChildWindow();

    // ---- Life cycle ----------------------------------------------------------------------
    // Creates pColor and builds IDString; runs after attachment to the host. Subclasses call
    // it first.
    virtual bool Init();
    // Deletes pColor.
    virtual void Destroy();
    virtual void BackgroundTick() {}
    // The host window is closing.
    virtual void OnHostWindowClosing() {}

    // ---- Drawing -------------------------------------------------------------------------
    // Fills the rectangle (moved by the delta) with pColor. Overrides record the rectangle in
    // LX1..LY2 first thing; the base records nothing.
    virtual void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY);
    // After all widgets of the window, without a clip (popups).
    virtual void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
    {
        (void)RX1, (void)RY1, (void)RX2, (void)RY2, (void)DeltaX, (void)DeltaY;
    }
    // Places the widget directly in its host window's content area and fills it.
    virtual void Render(double DeltaX, double DeltaY);

    // ---- Pointer -------------------------------------------------------------------------
    virtual void EventMouseOver();
    virtual void EventMouseOut();
    // Double clicks (same button within 0.3 s) and focus for button 0.
    virtual void EventMouseClick(int ButtonID, double x, double y);
    virtual void EventMouseRelease(int ButtonID, double x, double y);
    virtual void EventMouseDoubleClick(int ButtonID);

    // ---- Keys and text (true: consumed) --------------------------------------------------
    // KeySym is the key code as the application receives it (Tab is 9).
    virtual bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod);
    virtual bool HandleTextInput(const char* Text);
    virtual bool HandleTextInputChar(char c);
    virtual bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const;
    // Visible and active widgets only.
    virtual bool DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod);
    virtual bool DispatchTextInput(const char* Text);
    virtual bool DispatchTextInputChar(char c);
    // The widget takes the keyboard (a prompt's field as the prompt opens): the other widgets
    // of its window lose their focus. Raises nothing; a click goes through the application.
    void TakeKeyboardFocus();
    // False while another window takes the keys: a focused field there shows no caret, since
    // typing cannot reach it, and its window rests until it is active again.
    bool HostTakesKeys() const;

    // ---- Children ------------------------------------------------------------------------
    // Each direct child in the container's order; a plain widget has none.
    virtual void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) { (void)Fn; }
    virtual void ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const { (void)Fn; }
    // Whether a panel's linear layout gives the widget a place; a context menu takes one only
    // while it draws its trigger in place. Lets the layout ask without knowing widget types.
    virtual bool TakesLinearLayoutPlace() const { return true; }

    // ---- State ---------------------------------------------------------------------------
    // Fills j in place (other keys stay); null when nothing persists.
    virtual void SerializeState(json& j, const StateSerializer& SerializeChild) const;
    // Common keys by the fallback rule, then the extra state of the same version, or migrated.
    // Never checks "id" or "type": matching states to widgets is the caller's job.
    virtual void ApplyState(const json& j, const StateApplier& ApplyChild);
    virtual const char* GetStateType() const { return "widget"; }
    virtual unsigned GetStatePersistenceFlags() const { return PersistDefault; }
    virtual bool ShouldSerializeState() const { return GetStatePersistenceFlags() != 0; }
    virtual int GetStateVersion() const { return 1; }
    // For subclasses; ApplyState does not consult it.
    virtual bool CanApplyStateVersion(int SavedVersion) const { return SavedVersion == GetStateVersion(); }
    // Upgrades j from SavedVersion and stamps the current version; false refuses it. The
    // base accepts only its own version.
    virtual bool MigrateExtraState(json& j, int SavedVersion) const;
    virtual void SerializeExtraState(json& j) const { (void)j; }
    virtual void ApplyExtraState(const json& j) { (void)j; }

    // ---- Hit test, per-frame hook, debug -------------------------------------------------
    // Inside the interactive rectangle, edges included.
    virtual bool ContainsPoint(double X, double Y) const;
    virtual void MouseProcessing() {}
    // Outline and id label; needs a current GL context (depth test toggled directly).
    virtual void RenderDebugOverlay(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const;

    // The offset at which the host window is drawn while the user drags it; (0, 0) otherwise.
    void GetActiveWindowPreviewDelta(double& OutDeltaX, double& OutDeltaY) const;
    // LX1..LY2 moved by that offset.
    void GetInteractiveRect(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const;
    // Copies the components; the widget keeps its own colour object.
    void SetColor(GLColor* pNewColor);

    // ---- Fields --------------------------------------------------------------------------
    std::uint64_t ChildWindowID = 0;
    // Takes input: inactive widgets get no keys, text or mouse processing.
    bool bActive = true;
    // Drawn and hit-tested.
    bool bVisible = true;
    double LX1 = 0.0, LY1 = 0.0, LX2 = 0.0, LY2 = 0.0;
    double SX1 = 0.0, SY1 = 0.0, SX2 = 1.0, SY2 = 1.0;
    // Fill of the base rendering; owned, null until Init.
    GLColor* pColor = nullptr;
    bool bHasFocus = false;
    bool bHasMouseOver = false;
    bool bDebugOverlay = false;
    // Host top-level window; not owned.
    GLWindow* pParentGLWindow = nullptr;
    // Anchor name of the window's older child placement.
    std::string Justification = "CenterMiddle";
    // Host window's id string, decimal ChildWindowID, ":" (12:7:); built by Init.
    std::string IDString;
    // A container may resize by the edge handles / move by the top-left handle.
    bool bResizable = true;
    bool bDraggable = true;
    // Pixels: smallest size during interactive resize, edge handle thickness.
    double MinWidthPx = 48.0;
    double MinHeightPx = 28.0;
    double ResizeHandlePx = 8.0;
    // Monotonic seconds of the last click (negative: none) and its button.
    double LastMouseClickTimeSec = -1.0;
    int LastMouseClickButton = -1;
};

// A window's one hosted widget kept in the window's extra state under Key: its own state only
// (its children's are not written and not applied). Apply ignores a missing or non-object entry.
void SerializeHostedState(const GLChildWindow& Widget, nlohmann::json& State, const char* Key);
void ApplyHostedState(GLChildWindow& Widget, const nlohmann::json& State, const char* Key);
