#pragma once
// GLDropdown: a combo box. A one-line header shows the selected item's text with an arrow at
// its right end; the popup list opens below the header (or above it, bPopupAbove), shows up
// to MaxVisibleItems rows of the header's height, and scrolls by the wheel, the keys or an
// attached vertical scroll bar (not owned; visible only while the popup is open and the list
// does not fit). The header draws in the normal pass, the popup in RenderOverlay so it covers
// sibling widgets; ContainsPoint takes in the open popup so the host routes clicks on it here.
//
// The items live in a shared GLStringListModel. A non-empty list always has a selection; the
// indices are clamped against the model at every render, pointer frame and key (ClampView).
// Saved "selected_index" and "scroll_index" applied while the list is empty wait for items.
// An open empty list shows one row of EmptyText. One popup is open at a time: opening one
// closes the one open before; Escape closes an open popup ahead of its window's own keys.
// Drawing lives in gldropdown_view.cpp. GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"
#include "widgets/gldropdown_geometry.h"
#include "widgets/gllist_common.h"
#include "widgets/glstringlistmodel.h"

class GLColor;
class GLScrollBarV;

class GLDropdown : public GLChildWindow
{
public:
    GLDropdown();
    explicit GLDropdown(int iChildWindowID);
    ~GLDropdown() override;

    bool Init() override;
    void Destroy() override;

    // Stores the rectangle, clamps and couples the bar, and draws the header inside the
    // caller's draw group.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The popup, above every widget of the window.
    void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Placement in the host window, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;

    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // Escape while the popup is open.
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const override;

    // Extra state only, and nothing at all without bPersistSelectionState.
    unsigned GetStatePersistenceFlags() const override;
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    // The header, or the open popup (with the window's drag offset).
    bool ContainsPoint(double X, double Y) const override;
    void MouseProcessing() override;

    // ---- Items ---------------------------------------------------------------------------
    // Shares Model; null gives the dropdown a new empty model of its own. Silent.
    void SetModel(const std::shared_ptr<GLStringListModel>& Model);
    const std::shared_ptr<GLStringListModel>& GetModel() const { return pModel; }
    const std::vector<std::string>& GetItems() const { return pModel->GetItems(); }
    const std::string* GetItem(int Index) const { return pModel->ItemAt(Index); }
    int ItemCount() const { return pModel->Count(); }
    // Replace, append and empty the current model's items; all silent.
    void SetItems(const std::vector<std::string>& NewItems);
    void AddItem(const std::string& Item);
    void ClearItems();

    // ---- Selection and popup -------------------------------------------------------------
    // Clamped into the list (-1 when it is empty); emits only on a change. Neither scrolls
    // nor closes the popup.
    void SetSelectedIndex(int Index, bool bEmitSignal);
    // Opening closes any other dropdown's popup (with its signal); a change asks for a frame.
    void SetExpanded(bool bOpen, bool bEmitSignal);
    // Null detaches.
    void AttachScrollBar(GLScrollBarV* v);
    int MaxScrollIndex() const;
    // The popup's rows and side as they fit in the host window (the screen without one).
    GLDropdownGeometry::Placement PopupPlacement() const;
    int ShownRowCount() const { return PopupPlacement().Rows; }
    // One popup row: as tall as the header, or as its text where a large text scale makes
    // the text taller, so that no row's text meets the next.
    double PopupRowHeight() const;
    void ClampView();
    // Left, top, right, bottom of the popup, without offsets.
    void GetPopupRect(double& PX1, double& PY1, double& PX2, double& PY2) const;
    // The item under the point on the open popup (the lower edge belongs to the last shown
    // row), or -1.
    int HitTestPopupIndex(double mx, double my) const;
    void SyncScrollBarFromView();
    void SyncViewFromScrollBar();
    void RenderPopupOverlay(double DeltaX, double DeltaY);

    // Pixel size of the header's and the rows' text, from the header height.
    int TextPx() const;

    // ---- Fields --------------------------------------------------------------------------
    int SelectedIndex = -1;
    // The one row of an open empty list, in the theme's dim text.
    std::string EmptyText = "(none)";
    int HoverIndex = -1;
    int ScrollIndex = 0;
    int MaxVisibleItems = 6;
    int MouseWheelRows = 1;
    bool bExpanded = false;
    bool bCloseOnSelect = true;
    bool bPopupAbove = false;
    bool bPersistSelectionState = true;
    // Owned; from Init to Destroy.
    GLColor* pHeaderColor = nullptr;
    GLColor* pHeaderHoverColor = nullptr;
    GLColor* pPopupColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pRowHoverColor = nullptr;
    GLColor* pRowSelectedColor = nullptr;
    GLColor* pArrowColor = nullptr;
    bool bHasBorder = true;
    // Pixels.
    double BorderWidth = 5.0;
    double RowPaddingPx = 6.0;
    // 0 or less: from the header height.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    // Not owned.
    GLScrollBarV* pScrollV = nullptr;
    Signal<int> SignalSelectionChanged;
    Signal<bool> SignalExpandedChanged;

private:

    // The popup rectangle moved by the window's drag offset.
    void GetInteractivePopupRect(double& PX1, double& PY1, double& PX2, double& PY2) const;
    bool PopupShown() const { return bExpanded; }
    bool BarShownAt(double X, double Y) const;
    void ScrollBy(int Rows);
    // Header text or row text at (X, Y) in the text size, clipped by the caller; a text
    // running past Right (NDC) ends in "..." before it.
    void DrawText(const std::string& Text, double X, double Y, double Right, const GLColor& Colour) const;
    void DrawBorder(double X1, double Top, double X2, double Bottom) const;

    std::shared_ptr<GLStringListModel> pModel;
    bool bHeaderHover = false;
    bool bScrollBarCapture = false;
    GLListCommon::PendingIndices Pending;
};
