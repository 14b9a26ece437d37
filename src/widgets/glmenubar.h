#pragma once
// GLMenuBar: a horizontal strip of top-level menus loaded from a JSON menu description, with
// drop-down popups and nested submenus that open by click, hover, Alt and mnemonic letters
// and are walked with the arrow keys. Activating a leaf emits SignalMenuItemClick(top-level
// menu label as written, entry identifier) before the menu closes; the bar runs no command.
// Popups draw in the overlay pass and ContainsPoint covers them, so the host routes the
// pointer to the bar while a popup lies over other widgets.
//
// Menu description: a root array of menu objects, or an object whose "menus" is that array.
// A menu object has "label" (string, required; '&' marks the mnemonic, "&&" shows one '&'),
// optionally "id" (string), "enabled" and "separator" (booleans) and "entries" (array of
// menu objects). An entry without "id" reports its label. Nesting stops at 32 levels (a
// top-level menu is level 1).
//
// Geometry: unlike other widgets the bar keeps LY1 as its bottom edge and LY2 as its top
// (hit tests take the corners in either order). Paths are index lists: [top menu, row,
// row in the submenu, ...]. Main thread only.

#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

struct GLMenuItem
{
    std::string Label;
    // Filled with Label for entries that name none.
    std::string ID;
    bool bEnabled = true;
    bool bSeparator = false;
    std::vector<GLMenuItem> Entries;
};

class GLMenuBar : public GLChildWindow
{
public:
    // Deepest item a description may hold; a top-level menu is level 1.
    static constexpr int MaxNestingLevel = 32;

    GLMenuBar();
    explicit GLMenuBar(int iChildWindowID);
    ~GLMenuBar() override;

    bool Init() override;
    void Destroy() override;

    // Replaces the menus and closes the menu. On failure no menus stay, the result is false
    // and *pError (when given) holds the reason; it is untouched on success.
    bool SetEntriesFromJSON(const std::string& JsonText, std::string* pError);

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The popups; the arguments are not used.
    void RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    // Forgets the hover; an open menu stays open.
    void EventMouseOut() override;
    // Left button only.
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // The bar or a row of an open popup.
    bool ContainsPoint(double X, double Y) const override;
    void MouseProcessing() override;

    // The label without its mnemonic markers.
    static std::string DisplayLabel(const std::string& Label);
    // Lower-case letter or digit after the first marker, else the first letter or digit, else 0.
    static char ExtractMnemonic(const std::string& Label);

    bool IsMenuOpen() const;
    // Null for an empty path or an index out of range.
    const GLMenuItem* GetItemByPath(const std::vector<int>& Path) const;

    // ---- Fields --------------------------------------------------------------------------
    std::vector<GLMenuItem> Menus;
    // Owned; from Init to Destroy.
    GLColor* pBarColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pPopupColor = nullptr;
    GLColor* pPopupHoverColor = nullptr;
    GLColor* pPopupTextColor = nullptr;
    // Plain pixels.
    double BorderWidth = 5.0;
    double PopupWidthPx = 200.0;
    double RowHeightPx = 24.0;
    double PaddingPx = 10.0;
    int FontPx = 14;
    // (top-level menu label as written, entry identifier).
    Signal<std::string, std::string> SignalMenuItemClick;
    int HoverTopIndex = -1;
    // Boundaries of the top items in NDC, rebuilt by every render.
    std::vector<double> TopItemX;
    // The open menu and its keyboard selection; empty while closed.
    std::vector<int> ActivePath;
    // The popup row under the pointer or the keyboard selection.
    std::vector<int> HoverPath;

private:
    static bool PointInRect(double x, double y, double x1, double y1, double x2, double y2);
    double BarBottom() const;
    double BarTop() const;
    int HitTopItem(double x) const;
    double EstimateTopItemWidth(const std::string& Label) const;
    void RebuildTopItems();
    bool ParseMenuItem(const json& j, GLMenuItem& OutItem, bool bTopLevel, int Level, std::string& Err);
    void CloseMenu();
    void OpenTopMenu(int Index);
    const std::vector<GLMenuItem>* GetEntriesForPathDepth(int Depth) const;
    // The entries of the deepest open popup; null while closed or without a row index.
    const std::vector<GLMenuItem>* CurrentLevel() const;
    bool SelectFirstEnabledInCurrentLevel();
    bool MoveCurrentSelection(int Delta);
    bool OpenCurrentSubmenu();
    bool ActivateCurrentSelection();
    // Emits for the leaf at Path, then closes the menu.
    void EmitAndClose(const std::vector<int>& Path);
    // A press or click on top item Index: toggles it or opens it.
    void PressTopItem(int Index);
    // A press or click on the popup row at Path.
    void PressPopupRow(const std::vector<int>& Path);

    // One popup as drawn: its box, top edge, row height and entries.
    struct PopupBox
    {
        double Left = 0.0, Right = 0.0, Top = 0.0, RowH = 0.0;
        const std::vector<GLMenuItem>* Entries = nullptr;
    };
    // The open popups from depth 1, stopping at the first missing or empty list.
    std::vector<PopupBox> OpenPopups() const;
    std::vector<int> HitPopupPath(double x, double y) const;
    bool TryOpenTopByMnemonic(char cLower);
    bool TryPickCurrentLevelByMnemonic(char cLower);
    void RenderPopupOverlay();
};
