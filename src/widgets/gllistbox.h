#pragma once
// GLListBox: a single-selection list of VisibleRows equal rows onto the texts of a shared
// GLStringListModel, with a hover highlight, wheel scrolling (through click events), an
// optional attached vertical scroll bar (not owned; the owner shows, hides and places it), Up
// and Down navigation and activation by a double click on one row. One list box, class-wide,
// may take Up and Down without the focus (the keyboard navigation target).
//
// Unlike the dropdown it may have no selection while it has items. Saved "selected_index" and
// "scroll_index" applied while the list is empty wait for items. Drawing goes straight into
// the caller's renderer group. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"
#include "widgets/gllist_common.h"
#include "widgets/glstringlistmodel.h"

class GLColor;
class GLScrollBarV;

class GLListBox : public GLChildWindow
{
public:
    GLListBox();
    explicit GLListBox(int iChildWindowID);
    // Gives up the keyboard navigation target too, for a list box deleted without Destroy.
    ~GLListBox() override;

    bool Init() override;
    // Gives up the keyboard navigation target, then deletes the colours.
    void Destroy() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;

    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    void MouseProcessing() override;

    // ---- Items ---------------------------------------------------------------------------
    // Shares Model; null gives the list box a new empty model of its own. Silent.
    void SetModel(const std::shared_ptr<GLStringListModel>& Model);
    const std::shared_ptr<GLStringListModel>& GetModel() const { return pModel; }
    const std::vector<std::string>& GetItems() const { return pModel->GetItems(); }
    const std::string* GetItem(int Index) const { return pModel->ItemAt(Index); }
    int ItemCount() const { return pModel->Count(); }
    // A selection past the new end moves to the last item. Silent.
    void SetItems(const std::vector<std::string>& NewItems);
    void AddItem(const std::string& Item);
    void ClearItems();

    // ---- Selection, scrolling, keyboard target -------------------------------------------
    // -1 for an empty list, else clamped into it; on a change scrolls it into view and emits
    // (with bEmitSignal).
    void SetSelectedIndex(int Index, bool bEmitSignal);
    void EnsureSelectionVisible();
    // Null clears the target.
    static void SetKeyboardNavigationTarget(GLListBox* pList);
    // Null detaches.
    void AttachScrollBar(GLScrollBarV* v);
    int MaxScrollIndex() const;
    void ClampView();
    // The item under a point (with the window's drag offset), or -1.
    int RowIndexFromMouse(double mx, double my) const;
    void SyncScrollBarFromView();
    void SyncViewFromScrollBar();

    // Pixel size of the row texts.
    int TextPx() const;

    // ---- Fields --------------------------------------------------------------------------
    int SelectedIndex = -1;
    int HoverIndex = -1;
    int ScrollIndex = 0;
    int VisibleRows = 8;
    int MouseWheelRows = 1;
    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pRowHoverColor = nullptr;
    GLColor* pRowSelectedColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pTextSelectedColor = nullptr;
    bool bHasBorder = true;
    bool bKeyboardNavigationEnabled = false;
    // Pixels.
    double BorderWidth = 5.0;
    double RowPaddingPx = 6.0;
    // 0 or less: from the row height.
    int FontPx = 0;
    // An item wider than its row loses its middle instead of its end (names whose start and
    // end both tell them apart).
    bool bElideMiddle = false;
    // Not owned.
    GLScrollBarV* pScrollV = nullptr;
    Signal<int> SignalSelectionChanged;
    Signal<int> SignalItemActivated;
    static GLListBox* pKeyboardNavigationTarget;
    std::uint64_t LastClickMs = 0;
    int LastClickIndex = -1;
    std::uint64_t DoubleClickMs = 350;

private:
    double RowHeight() const;
    void ReleaseNavigationTarget();

    std::shared_ptr<GLStringListModel> pModel;
    GLListCommon::PendingIndices Pending;
};
