#pragma once
// GLTabs: a tab container. A header strip of equally wide tabs across the top and, below it,
// the page of the active tab. Each tab owns one GLPanel page; only the active page takes
// part in pointer routing, keys, text, overlay drawing and child iteration (the others stay
// alive and receive nothing). A left click on an enabled tab or SetActiveTab switches and
// reports through SignalTabChanged. Saves "active_tab" and every page's state under "tabs".
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLColor;
class TTF;

class GLTabs : public GLChildWindow
{
public:
    struct Tab
    {
        std::string Label;
        // Never null after AddTab; readers still tolerate null.
        std::unique_ptr<GLPanel> Content;
        // A disabled tab is drawn but cannot be hit or activated.
        bool Enabled = true;
    };

    GLTabs();
    explicit GLTabs(int iChildWindowID);
    // Deletes the pages without their Destroy.
    ~GLTabs() override;

    // Base Init, then the palette.
    bool Init() override;
    // Clears the tabs (each page's Destroy, then deletion), base Destroy, palette.
    void Destroy() override;

    // ---- Tabs ----------------------------------------------------------------------------
    // Appends a tab; a null page becomes a new GLPanel with id 100 + the tab count. The page
    // gets the container's host window (so add pages after attaching the container), its
    // Init, and no background or border of its own. The first tab becomes active. Returns
    // the new index; no signal.
    int AddTab(const std::string& Label, std::unique_ptr<GLPanel> pContent = nullptr);
    // Out of range does nothing. The active index keeps its number unless it falls off the
    // end (then the last tab), and is -1 when no tab is left. No signal.
    void RemoveTab(int Index);
    // Every page's Destroy, then all tabs go; ActiveTab and HoverTab become -1.
    void ClearTabs();
    // Nothing for an index out of range, a disabled tab or the active one; emits only when
    // asked.
    void SetActiveTab(int Index, bool bEmitSignal);
    GLPanel* GetActivePanel();
    const GLPanel* GetActivePanel() const;

    // ---- Geometry (left, top, right, bottom), from the last drawn rectangle ----------------
    void GetHeaderRect(double& HX1, double& HY1, double& HX2, double& HY2) const;
    void GetContentRect(double& CX1, double& CY1, double& CX2, double& CY2) const;
    void GetTabRect(int Index, double& TX1, double& TY1, double& TX2, double& TY2) const;
    // The lowest enabled tab holding the point (edges included), else -1.
    int HitTestTab(double mx, double my) const;
    static bool PointInRect(double X, double Y, double X1, double Y1, double X2, double Y2);
    // The label size in a tab of TabWPx x TabHPx pixels: the largest size from 8 up to
    // min(24, 0.48 x height) (theme-scaled, at most 220) whose cells fit the label with a
    // 14 x 8 pixel margin; 8 when none does (the label then overflows).
    static int LabelTextPx(TTF* Font, const std::string& Label, double TabWPx, double TabHPx);
    // The least tab height in pixels at which LabelTextPx reaches the theme's text size
    // (Rend::FontSmallerPx, theme-scaled) with PaddingPx above and below the label.
    static double HeaderPxForThemeText(TTF* Font, double PaddingPx);

    // ---- Drawing -------------------------------------------------------------------------
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    // The active page clipped to the content area.
    void RenderTabContent(double DeltaX, double DeltaY);

    // ---- Pointer -------------------------------------------------------------------------
    void MouseProcessing() override;
    // Left button only: an enabled tab switches; clicks reach the page through
    // MouseProcessing.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseOut() override;
    // The container's rectangle, or the active page's hit area (its popups).
    bool ContainsPoint(double X, double Y) const override;

    // ---- Keys, text, children: the container first, then the active page ---------------
    bool DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool DispatchTextInput(const char* Text) override;
    bool DispatchTextInputChar(char c) override;
    void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) override;
    void ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const override;

    // ---- State: "active_tab" and "tabs" ([{"index", "content"}]) ----------------------------
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    // Values of the wrong type are ignored; nothing throws.
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pHeaderBackColor = nullptr;
    GLColor* pHeaderBorderColor = nullptr;
    GLColor* pTabColor = nullptr;
    GLColor* pTabHoverColor = nullptr;
    GLColor* pTabActiveColor = nullptr;
    GLColor* pTabTextColor = nullptr;
    GLColor* pContentBorderColor = nullptr;
    std::vector<Tab> Tabs;
    // -1 when no tab is left after a removal or clear.
    int ActiveTab = 0;
    // Enabled tab under the pointer, -1 for none.
    int HoverTab = -1;
    // Header height over the widget height, used within 0.05..0.6.
    double HeaderRatio = 0.18;
    // Above 0: the header is at least as tall as labels at the theme's text size need, with
    // this many pixels (UI-scaled) above and below them, up to 0.6 of the widget. 0: the
    // ratio alone.
    double HeaderTextPaddingPx = 0.0;
    // Gap between tabs: HeaderGapPx / W in NDC (a 4-pixel setting is a 2-pixel gap).
    double HeaderGapPx = 4.0;
    // Outline width in pixels.
    double BorderWidth = 5.0;
    bool bDrawBorders = true;
    Signal<int> SignalTabChanged;

private:
    // EventMouseClick ran the base click for this frame's press in the page area already.
    bool bContentPressTaken = false;
};
