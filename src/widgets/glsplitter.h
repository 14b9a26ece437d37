#pragma once
// GLSplitter: two panes, side by side or stacked, with a draggable handle between them. Owns
// the widget in each pane and routes pointer events, keys, text and drawing to them, each
// clipped to its pane. Dragging the handle moves the split ratio (reported through
// SignalSplitChanged); the ratio and both panes' states are saved.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <functional>
#include <memory>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLSplitter : public GLChildWindow
{
public:
    enum SplitMode
    {
        // Side by side, first on the left, vertical handle.
        SplitVertical = 0,
        // Stacked, first on top, horizontal handle.
        SplitHorizontal = 1,
    };
    enum PointerCaptureMode
    {
        PointerCaptureNone = 0,
        PointerCaptureHandleDrag = 1,
    };
    struct PointerInteractionState
    {
        PointerCaptureMode CaptureMode = PointerCaptureNone;
        bool bHandleHover = false;
    };

    GLSplitter();
    explicit GLSplitter(int iChildWindowID);
    // Deletes the children without their Destroy.
    ~GLSplitter() override;

    // Base Init, the palette, then ClampRatio.
    bool Init() override;
    // Both children's Destroy and deletion, base Destroy, palette.
    void Destroy() override;

    // ---- Children --------------------------------------------------------------------------
    // Replaces both panes' widgets (null leaves a pane empty). A replaced child gets its
    // Destroy and is deleted; one passed again (in either pane) is kept as it is. New
    // children, first then second, get the splitter's host window and, with bInitChildren,
    // their Init. No signal; the ratio stays.
    void SetChildren(std::unique_ptr<GLChildWindow> pFirstChild, std::unique_ptr<GLChildWindow> pSecondChild,
                     bool bInitChildren);
    // Takes ownership of both.
    void SetChildren(GLChildWindow* pFirstChild, GLChildWindow* pSecondChild, bool bInitChildren);
    GLChildWindow* GetFirstChild() const { return pFirst.get(); }
    GLChildWindow* GetSecondChild() const { return pSecond.get(); }

    // ---- Ratio -----------------------------------------------------------------------------
    // Stores and clamps; emits when asked and the ratio moved by more than 1e-9.
    void SetSplitRatio(double NewRatio, bool bEmitSignal);
    // 0 <= MinRatio <= MaxRatio <= 1 (swapped when crossed), the ratio between them,
    // HandlePx at least 2.
    void ClampRatio();

    // ---- Geometry: first pane, handle, second pane (left, top, right, bottom) -----------------
    void GetRects(double& AX1, double& AY1, double& AX2, double& AY2, double& HX1, double& HY1, double& HX2,
                  double& HY2, double& BX1, double& BY1, double& BX2, double& BY2) const;
    static bool PointInRect(double X, double Y, double X1, double Y1, double X2, double Y2);

    // ---- Drawing ---------------------------------------------------------------------------
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;

    // ---- Pointer ---------------------------------------------------------------------------
    // Handle drag (it keeps the pointer until the left release) and routing to the panes.
    void MouseProcessing() override;
    // Left button on the handle only (focus, double click); panes get theirs from
    // MouseProcessing.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Ends a drag only while the left button is up.
    void EventMouseOut() override;
    void EndHandleDrag();

    // ---- Keys, text, children: the splitter, then the first, then the second -------------------
    bool DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool DispatchTextInput(const char* Text) override;
    bool DispatchTextInputChar(char c) override;
    void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) override;
    void ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const override;

    // ---- State: "split_ratio", "first", "second" ---------------------------------------------
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    // Values of the wrong type are ignored; nothing throws.
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;

    // ---- Fields ----------------------------------------------------------------------------
    SplitMode Mode = SplitVertical;
    // Share of the length without the handle given to the first pane.
    double SplitRatio = 0.5;
    double MinRatio = 0.1;
    double MaxRatio = 0.9;
    // Handle thickness: HandlePx / W (or / H stacked) in NDC, so 10 is 5 pixels; at least 2.
    double HandlePx = 10.0;
    // Outline width in pixels.
    double BorderWidth = 5.0;
    bool bDrawBorder = true;
    // Owned; from Init to Destroy.
    GLColor* pHandleColor = nullptr;
    GLColor* pHandleHoverColor = nullptr;
    GLColor* pBorderColor = nullptr;
    Signal<double> SignalSplitChanged;
    std::unique_ptr<GLChildWindow> pFirst;
    std::unique_ptr<GLChildWindow> pSecond;
    PointerInteractionState PointerInteraction;

private:
    // GetRects as arrays: Pane[0] first, Pane[1] second (left, top, right, bottom).
    struct PaneLayout
    {
        double Pane[2][4];
        double Handle[4];
    };
    PaneLayout GetPaneLayout() const;
    // Stores the rectangle; true (with the ratio clamped) when visible and not empty.
    bool TakeRect(double X1, double YTop, double X2, double YBottom);
    // Children follow the splitter into another host window.
    void FollowHostWindow();
    // The handle moved by the host window's drag offset.
    void GetShiftedHandle(double& X1, double& Y1, double& X2, double& Y2) const;
};
