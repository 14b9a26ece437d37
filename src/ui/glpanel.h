#pragma once
// GLPanel: the container widget. Owns children under integer keys, keeps their stacking
// order, draws a background, its children clipped to its rectangle and a border that shows
// focus, passes keys and text on to its children (ascending key order) and moves keyboard
// focus among chosen children with Tab.
//
// Files: glpanel.cpp (children, keys, Tab ring, state), glpanel_view.cpp (rectangles,
// layout, rendering, hit test); glpanel_layout_utils.h builds rows.
//
// ChildOrder lists keys back (drawn first) to front and may hold a key without a child
// (BringChildToFront does not check); every walk over it skips such keys. GUI thread only.
//
// Child retirement: a child may be removed by its own handler (a button whose click slot
// removes it, a composite rebuilding its chips or rows from a slot), so the caller up the
// stack (Signal::emit, the child's EventMouseClick) still runs on it. RemoveChild,
// ClearChildren and AddChild over an occupied key therefore only detach the child at once:
// its key, drawing order, layout hints, pointer interaction and Tab ring entries (with its
// descendants') go, GetChild stops returning it, and its key is free for a new child. The
// detached child gets no further input or drawing: every walk of the panel over its children
// (render, overlay, pointer, keys, text) walks a snapshot and skips a child that is no longer
// the one under its key. Its Destroy and deletion come later, outside any child's call: at
// the start of the panel's next Render or MouseProcessing, in its Destroy and in its
// destructor. Every composite widget relies on this rule.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ui/glchildwindow.h"

class GLPanel : public GLChildWindow
{
public:
    enum LayoutMode
    {
        LayoutNone = 0,
        LayoutHorizontal = 1,
        LayoutVertical = 2,
    };
    enum AnchorPreset
    {
        AnchorNone = 0,
        AnchorTopLeft = 1,
        AnchorTopCenter = 2,
        AnchorTopRight = 3,
        AnchorCenterLeft = 4,
        AnchorCenter = 5,
        AnchorCenterRight = 6,
        AnchorBottomLeft = 7,
        AnchorBottomCenter = 8,
        AnchorBottomRight = 9,
        AnchorFill = 10,
    };
    // Bit set.
    enum ChildInteractMode
    {
        InteractNone = 0,
        InteractMove = 1,
        InteractResizeLeft = 2,
        InteractResizeRight = 4,
        InteractResizeTop = 8,
        InteractResizeBottom = 16,
    };
    enum PointerCaptureMode
    {
        PointerCaptureNone = 0,
        PointerCaptureChildInteract = 1,
        PointerCaptureSelfInteract = 2,
    };
    // The running move or resize of a child or of the panel itself.
    struct PointerInteractionState
    {
        PointerCaptureMode CaptureMode = PointerCaptureNone;
        int ChildKey = -1;
        int InteractMode = InteractNone;
        double StartMouseX = 0.0, StartMouseY = 0.0;
        double StartSX1 = 0.0, StartSY1 = 0.0;
        double StartSX2 = 1.0, StartSY2 = 1.0;
    };
    using ChildMapType = std::map<int, std::unique_ptr<GLChildWindow>>;

    GLPanel();
    explicit GLPanel(int iChildWindowID);
    // Deletes the children still owned, without their Destroy.
    ~GLPanel() override;

    // ---- Life cycle ----------------------------------------------------------------------
    // Base Init, then the background and border colours.
    bool Init() override;
    // ClearChildren, base Destroy, then the two colours.
    void Destroy() override;

    // ---- Children ------------------------------------------------------------------------
    // A null child is ignored. A child already under Key is destroyed first; the new one goes
    // in front and gets the panel's host window (descendants included) before its Init.
    void AddChild(int Key, std::unique_ptr<GLChildWindow> pChild, bool bInitChild);
    // Takes ownership of pChild.
    void AddChild(int Key, GLChildWindow* pChild, bool bInitChild);
    // Retires the child (see the header comment): its key leaves the order, the hints and,
    // with all its descendants, the Tab ring at once; Destroy and deletion follow later.
    // Unknown keys do nothing.
    void RemoveChild(int Key);
    // Retires every child, in ascending key order.
    void ClearChildren();
    // Children detached but not yet destroyed.
    size_t RetiredChildCount() const { return RetiredChildren.size(); }
    GLChildWindow* GetChild(int Key);
    const GLChildWindow* GetChild(int Key) const;
    // Back to front, keys without child skipped.
    void ForEachChild(const std::function<void(int, GLChildWindow*)>& Fn);
    void ForEachChild(const std::function<void(int, const GLChildWindow*)>& Fn) const;
    // Ascending key order.
    void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) override;
    void ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const override;
    // Neither checks that Key has a child.
    void BringChildToFront(int Key);
    void SendChildToBack(int Key);

    // Creates T(Args...), adds it under Key with Init (replacing a child there) and returns it;
    // the panel owns it.
    template <typename T, typename... Args>
    T* EmplaceChild(int Key, Args&&... CtorArgs)
    {
        T* Child = new T(std::forward<Args>(CtorArgs)...);
        AddChild(Key, Child, true);
        return Child;
    }

    // ---- Layout: fractions of the inner rectangle; no setter lays out by itself ------------
    // Stored as max(value, 0); NaN stores 0.
    void SetChildLayoutWeight(int Key, double Weight);
    void SetChildLayoutFixedPx(int Key, double FixedPx);
    void ClearChildLayoutHints(int Key);
    // An exempt child keeps the placement it was given: ApplyLinearLayout neither places it
    // nor counts it (overlays over a laid-out panel).
    void SetChildLayoutExempt(int Key, bool bExempt);
    bool IsChildLayoutExempt(int Key) const { return AutoLayoutExempt.count(Key) != 0; }
    // Lines the visible children up along Layout, back to front, with fixed sizes (shrunk to
    // fit), weights and gaps. Hidden children keep their fractions.
    void ApplyLinearLayout();
    // Margins limited to 0..0.49.
    void FillChild(int Key, double MarginXFrac, double MarginYFrac);
    // Size and margins limited to 0..1; the margin also shifts a centred child.
    void AnchorChild(int Key, AnchorPreset Anchor, double WidthFrac, double HeightFrac, double MarginXFrac,
                     double MarginYFrac);

    // ---- Tab focus -----------------------------------------------------------------------
    // Keeps the non-null entries in order; not owned, not checked to be children.
    void SetTabFocusOrder(const std::vector<GLChildWindow*>& Targets);
    // Moves focus to the next (previous) visible, active entry after the focused one; false
    // when there is none.
    bool CycleTabFocus(bool bReverse);

    // ---- Geometry ------------------------------------------------------------------------
    // LX1..LY2 shrunk by PaddingPx / drawable size on each side.
    void GetInnerRect(double& X1, double& YTop, double& X2, double& YBottom) const;
    // The child's fractions over the inner rectangle; SY 0 is the inner top.
    void GetChildRect(const GLChildWindow* pChild, double& X1, double& Y1, double& X2, double& Y2) const;
    // The panel itself, or any visible, active child (even one reaching outside).
    bool ContainsPoint(double X, double Y) const override;

    // ---- Rendering -----------------------------------------------------------------------
    // Draws within the caller's draw group: background, children under the panel's clip (a
    // flush before each), then the border (FocusBorderColor while focused).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    // Placement in the host window (always inset by half its border); nothing without a host.
    void Render(double DeltaX, double DeltaY) override;

    // ---- Pointer (glpanel_input.cpp) ------------------------------------------------------
    // Once per frame: hover, clicks and releases for the child under the pointer, every
    // child's own processing, raising a clicked child, and, while the application allows
    // transform editing, moving and resizing children and the panel itself.
    void MouseProcessing() override;
    // Button 0 inside the panel where no child lies: the base click (focus, double click).
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Ends interactions unless the left button is held; children with the pointer get theirs.
    void EventMouseOut() override;
    // The ChildInteractMode a press at (mx, my) would start on the rectangle (left, top,
    // right, bottom): the top-left corner moves a draggable child, edges resize.
    int HitChildResizeMode(const GLChildWindow* pChild, double CX1, double CY1, double CX2, double CY2, double mx,
                           double my) const;
    // False for a null child or no mode.
    bool BeginChildInteraction(int Key, GLChildWindow* pChild, int Mode, double MouseX, double MouseY);
    // Moves or resizes the captured child within the inner rectangle; false when nothing was
    // changed (a move during auto layout, or the target gone, which ends the interaction).
    bool UpdateActiveChildInteraction(double MouseX, double MouseY);
    void EndChildInteraction();
    bool BeginSelfInteraction(int Mode, double MouseX, double MouseY);
    // Moves or resizes the panel within its host window's rectangle.
    bool UpdateSelfInteraction(double MouseX, double MouseY);
    void EndSelfInteraction();

    // ---- Keys and text -------------------------------------------------------------------
    // Tab / Shift+Tab (no Control, no Alt) cycle the ring while an entry or the panel is
    // focused.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // The panel first, then every child in ascending key order until one consumes it.
    bool DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool DispatchTextInput(const char* Text) override;
    bool DispatchTextInputChar(char c) override;

    // ---- State: a "children" array by child key, layout hints in the extra state ----------
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    int GetStateVersion() const override { return 2; }
    // Version 1 states are taken unchanged.
    bool MigrateExtraState(json& j, int SavedVersion) const override;
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; null until Init. The base pColor exists but the panel draws with these.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pBorderColor = nullptr;
    bool bHasBackground = true;
    bool bHasBorder = true;
    // Inset the border line by its width.
    bool bDrawBorderInside = false;
    bool bClipChildren = true;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 8.0;
    double GapPx = 8.0;
    LayoutMode Layout = LayoutNone;
    // Run the linear layout before every render and mouse pass.
    bool bAutoLayout = false;
    ChildMapType ChildMap;
    std::vector<int> ChildOrder;
    // Per child key, never negative.
    std::map<int, double> AutoLayoutWeights;
    std::map<int, double> AutoLayoutFixedPx;
    std::set<int> AutoLayoutExempt;
    PointerInteractionState PointerInteraction;
    // Not owned: RemoveChild purges a removed child and its descendants.
    std::vector<GLChildWindow*> TabFocusOrder;

protected:
    // Destroys and deletes the retired children, unless a walk over the children is running.
    void ReapRetiredChildren();
    // (key, child) pairs of ChildOrder with a child, back to front, and of ChildMap in key
    // order: what a walk visits while handlers may add, remove or reorder children.
    std::vector<std::pair<int, GLChildWindow*>> SnapshotOrder() const;
    std::vector<std::pair<int, GLChildWindow*>> SnapshotKeys() const;
    // The child is still the one under Key (not retired or replaced meanwhile).
    bool IsLiveChild(int Key, const GLChildWindow* Child) const { return Child && GetChild(Key) == Child; }
    // Counts the walks over the children that are running; retired children are only
    // reaped while none is.
    struct ChildWalk
    {
        explicit ChildWalk(GLPanel& P) : Panel(P) { ++Panel.ChildWalkDepth; }
        ~ChildWalk() { --Panel.ChildWalkDepth; }
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;
        GLPanel& Panel;
    };

private:
    void RetireChild(int Key, std::unique_ptr<GLChildWindow> Child);
    std::vector<std::unique_ptr<GLChildWindow>> RetiredChildren;
    int ChildWalkDepth = 0;
    void EraseFromOrder(int Key);
    // Drops Child and every descendant from the Tab ring, so no entry outlives its widget.
    void PurgeFromTabRing(GLChildWindow* Child);
};
