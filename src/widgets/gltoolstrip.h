#pragma once
// GLToolStrip: a horizontal toolbar of push buttons, on/off toggles and thin separators, each
// with an owner-chosen ID (not necessarily unique; the strip never looks items up by it).
// Items share the strip's whole width in proportion to an estimate of their text width in
// bytes. A composite panel: the k-th item after construction or ClearItems is the child
// under key k with id 26100 + k. The item records are the truth: every Render restyles the
// widgets from them, so a toggle shows its recorded state and a disabled item stays inactive.
// GUI thread only.
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLToolStrip : public GLPanel
{
public:
    struct Item
    {
        int ID = 0;
        std::string Label;
        bool bToggle = false;
        bool bChecked = false;
        bool bEnabled = true;
        bool bSeparator = false;
    };
    struct ItemWidget
    {
        Item Spec;
        // The panel key of its widget.
        int Key = -1;
        // Observer of the child the panel owns.
        GLChildWindow* pWidget = nullptr;
    };

    GLToolStrip();
    explicit GLToolStrip(int iChildWindowID);
    ~GLToolStrip() override;

    // Dresses the panel; creates no child.
    bool Init() override;
    // Forgets the items, then the panel's Destroy; the counters stay.
    void Destroy() override;
    // Restyles and lays out, then draws as a panel. Windows and panels draw their children
    // through this form; the two-argument one of the panel reaches it too.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    void AddButton(int ID, const std::string& Label, bool bEnabled);
    void AddToggle(int ID, const std::string& Label, bool bChecked, bool bEnabled);
    void AddSeparator();
    // Removes every item (safe from an item's own slot) and restarts keys at 0 and ids at
    // 26100.
    void ClearItems();

    // Pixels on both sides of a text item in the width estimate.
    double ItemPaddingPx = 14.0;
    double InterItemGapPx = 8.0;
    // A button was pressed: its ID.
    Signal<int> SignalItemTriggered;
    // A toggle changed: its ID and new state.
    Signal<int, bool> SignalToggleChanged;
    int NextKey = 0;
    int NextChildID = 26100;
    // Left to right.
    std::vector<ItemWidget> ItemWidgets;

    // Estimated width: 16 for a separator, else 2 x padding + max(bytes, 3) cells, plus 26
    // for a toggle's indicator; the cell is the renderer's smaller font's, else 12.
    double EstimateItemWidthPx(const Item& Spec) const;

private:
    void ApplyStyling();
    void UpdateLayout();
    // Adds the widget under the next key and id, records the item, restyles and lays out.
    void AppendItem(const Item& Spec, std::unique_ptr<GLChildWindow> Widget);
};
