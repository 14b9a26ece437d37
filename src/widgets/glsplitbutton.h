#pragma once
// GLSplitButton: a wide primary face that runs the default action and a narrow arrow face
// ("v") on its right that drops a menu of alternatives under itself. A composite panel: the
// two faces and a popup-only context menu are its children under keys 0, 1 and 2 (ids 34000
// to 34002), restyled and laid out again in every Render. Keeps only the panel's state.
// GUI thread only.
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLContextMenu;

class GLSplitButton : public GLPanel
{
public:
    struct MenuItem
    {
        int ID = 0;
        std::string Label;
        // A disabled entry is listed but cannot be chosen.
        bool bEnabled = true;
    };

    GLSplitButton();
    explicit GLSplitButton(int iChildWindowID);
    ~GLSplitButton() override;

    // The panel dressed, then the faces and the menu; hands the menu the stored entries.
    bool Init() override;
    // Observers cleared, then the panel's Destroy.
    void Destroy() override;
    // Restyles and lays out, then draws as a panel. Windows and panels draw their children
    // through this form; the two-argument one of the panel reaches it too.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    // Copied into the primary face at once when it exists.
    void SetPrimaryText(const std::string& Text);
    // May come before Init, which passes them on.
    void SetMenuItems(const std::vector<MenuItem>& Items);

    std::string PrimaryText = "Action";
    // Share of the width taken by the arrow face; clamped to 0.14..0.40 at every layout.
    double ArrowWidthRatio = 0.22;
    Signal<> SignalPrimaryTriggered;
    // The chosen entry's ID.
    Signal<int> SignalMenuTriggered;

    // Observers of the children the panel owns.
    GLButton* pPrimaryButton = nullptr;
    GLButton* pArrowButton = nullptr;
    GLContextMenu* pMenu = nullptr;
    std::vector<MenuItem> MenuItems;

private:
    void ApplyStyling();
    void UpdateLayout();
    // Opens the menu with its top-left corner at the arrow face's bottom-left corner.
    void OpenMenuFromArrow();
    void PassItemsToMenu();
};
