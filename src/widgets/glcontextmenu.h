#pragma once
// GLContextMenu: a one-level popup list of items with integer ids. As a trigger control (the
// default) it draws a small labelled box that opens the popup below itself on a left click
// or at the pointer on a right click; as a popup-only menu (bRenderTrigger cleared) it stays
// hidden until the owner calls OpenAt and hides again when it closes. The popup is drawn in
// the overlay pass, kept inside its host window and +-0.98 NDC by moving (never flipping),
// a list taller than that room scrolling, driven by keys, and
// while open claims every pointer position so that a click anywhere reaches it. With
// MaxMenuHeightPx set, a longer list shows as many whole rows as fit that height (and the
// screen) and scrolls: with ScrollBy (the owner's wheel), and with the keys, which keep the
// highlighted row in view.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/glgeometry.h"
#include "ui/signalslot.h"

class GLColor;

class GLContextMenu : public GLChildWindow
{
public:
    struct Item
    {
        int ID = 0;
        std::string Label;
        // Only enabled rows are highlighted by keys, activated or get the hand cursor.
        bool bEnabled = true;
        // A thin divider row; never highlighted or activated.
        bool bSeparator = false;
    };

    GLContextMenu();
    explicit GLContextMenu(int iChildWindowID);
    ~GLContextMenu() override;

    // Palette and the trigger's label.
    bool Init() override;
    void Destroy() override;

    // The trigger, in place (records the rectangle as passed).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The popup; only the deltas are used.
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    // Button 0 left, 2 right.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // SDL3 key codes; a closed menu takes no key. Up, Down, Home, End, Page Up and Page Down
    // move the highlight, Return picks it, Escape closes.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    bool ContainsPoint(double X, double Y) const override;
    void MouseProcessing() override;
    bool TakesLinearLayoutPlace() const override { return bRenderTrigger; }

    // Copies the items and forgets the highlight; an open menu stays open.
    void SetItems(const std::vector<Item>& NewItems);
    // Opens with the top-left corner at (X, Y) when there are items (emitting SignalOpened
    // every time); without items the menu stays closed and a popup-only one hides. With
    // ConsumeOpeningPrimaryClick the next left click is swallowed (the click that opened it).
    void OpenAt(double X, double Y, bool ConsumeOpeningPrimaryClick);
    void OpenAt(double X, double Y) { OpenAt(X, Y, false); }
    // SignalClosed only when it was open; a popup-only menu hides itself.
    void Close();
    // The popup rectangle; false when closed or empty.
    bool GetOpenRect(GLGeometry::Rect& outRect) const;
    const std::vector<Item>& GetItems() const { return Items; }
    int GetHoverIndex() const { return HoverIndex; }
    // Scrolls the open list by Rows (above 0 towards its end); false when it did not move.
    bool ScrollBy(int Rows);
    // The first row shown and the number of rows shown (all of them when nothing scrolls).
    int GetFirstShownRow() const { return FirstRow; }
    int GetShownRowCount() const;

    // ---- Fields --------------------------------------------------------------------------
    std::string sLabel;
    // Owned; from Init to Destroy.
    GLColor* pTriggerBackColor = nullptr;
    GLColor* pTriggerBorderColor = nullptr;
    GLColor* pTriggerTextColor = nullptr;
    GLColor* pMenuBackColor = nullptr;
    // Popup outline and separator lines.
    GLColor* pMenuBorderColor = nullptr;
    GLColor* pMenuTextColor = nullptr;
    GLColor* pMenuHoverColor = nullptr;
    GLColor* pMenuDisabledTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 10.0;
    double MenuPaddingPx = 10.0;
    // 0 or less: from the longest label.
    double MenuWidthPx = 0.0;
    // Separator rows are 10 pixels.
    double MenuRowHeightPx = 34.0;
    // Above 0: the popup is at most this tall and scrolls; 0 or less: it shows every row.
    double MaxMenuHeightPx = 0.0;
    // 0 or less: the renderer's smaller font size, at least 10.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    // Draws the trigger and stays visible and active while closed; only then does a linear
    // layout give it a place.
    bool bRenderTrigger = true;
    // While open, ContainsPoint holds everywhere.
    bool bClaimOutsideClicks = true;
    // The open popup stays inside its host window (below its title bar) where the host has
    // room for it, and scrolls where the window is too short for every row; off, only the
    // screen's margins bound it (a host that sizes itself to the menu).
    bool bKeepInsideHostWindow = true;
    bool bOpen = false;
    Signal<int> SignalItemSelected;
    Signal<> SignalOpened;
    Signal<> SignalClosed;

private:
    double ComputeMenuWidthNdc() const;
    double ComputeMenuHeightNdc() const;
    double RowHeightPx(size_t Index) const;
    // Rows from FirstRow that fit the height the popup may take.
    int RowsThatFit(int From) const;
    void KeepRowInView(int Index);
    GLGeometry::Rect ComputeMenuRect() const;
    // Where the open popup may lie: the screen within its margins, and the host window when
    // bKeepInsideHostWindow.
    GLGeometry::Rect ComputeRoomRect() const;
    int HitTestItem(double X, double Y) const;
    int FindSelectableItem(int Start, int Direction) const;
    void MoveHighlight(int Direction);
    void ActivateItem(int Index);
    bool Selectable(int Index) const;
    int TextPx() const;

    std::vector<Item> Items;
    double MenuOpenX = 0.0, MenuOpenY = 0.0;
    int HoverIndex = -1;
    int FirstRow = 0;
    bool IgnoreNextPrimaryClick = false;
    // The highlight was moved by keys; a pointer that does not move leaves it alone.
    bool KeyboardNavigationActive = false;
    double LastPointerX = 0.0, LastPointerY = 0.0;
};
