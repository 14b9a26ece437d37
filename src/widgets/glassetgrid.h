#pragma once
// GLAssetGrid: asset entries laid out as a grid of tiles. Each tile shows a coloured preview
// band with a play glyph and an optional meta badge, and under it a title and a muted
// subtitle. A left click selects a tile and emits SignalItemClicked (also for the tile already
// selected); a double click emits SignalItemDoubleClicked with the tile the first click
// selected, since the base reports the double click before the second click is handled.
//
// No scrolling: every tile is laid out at once, and rows that do not fit spill below the
// widget, unclipped. A grid with items always has a selection after AddItem, SetItems or a
// state restore. Saves "selected_index" only (persistence flags PersistExtraState). Main
// thread only.

#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLAssetGrid : public GLChildWindow
{
public:
    struct Item
    {
        // The owner's identifier; the grid reports indices, not this.
        int ID = 0;
        std::string Title;
        std::string Subtitle;
        // Badge at the top right of the preview; empty draws none.
        std::string Meta;
        // Preview colour; drawn at alpha 0.92.
        GLColor Accent;
        // Carried for the owner; drawing and input ignore it.
        bool bEnabled = true;
    };

    GLAssetGrid();
    explicit GLAssetGrid(int iChildWindowID);
    ~GLAssetGrid() override;

    bool Init() override;
    void Destroy() override;

    // Placement in the host window (always inset by half its border), then the six-argument
    // render.
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseDoubleClick(int ButtonID) override;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;
    void MouseProcessing() override;

    // Appends a copy; the first item becomes selected (no signal).
    void AddItem(const Item& NewItem);
    // Replaces the items; the selection and hover are kept when still inside (no signal).
    void SetItems(const std::vector<Item>& NewItems);
    void ClearItems();
    const std::vector<Item>& GetItems() const { return Items; }
    int GetSelectedIndex() const { return SelectedIndex; }
    int GetHoveredIndex() const { return HoveredIndex; }
    // Outside the items: -1 without a signal. Otherwise selects it and, with bEmitSignal,
    // emits SignalItemClicked even when it was selected already.
    void SetSelectedIndex(int Index, bool bEmitSignal);

    // ---- Fields --------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTileColor = nullptr;
    GLColor* pTileBorderColor = nullptr;
    GLColor* pTileHoverColor = nullptr;
    GLColor* pTileSelectedColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pMutedTextColor = nullptr;
    // Pixels: outline of the widget and of each tile.
    double BorderWidth = 5.0;
    double PaddingPx = 12.0;
    double GapPx = 10.0;
    // Below this tile width a column is dropped.
    double MinTileWidthPx = 180.0;
    // 0 or less: no limit.
    double MaxTileHeightPx = 220.0;
    // Used within 0.2 .. 0.8.
    double PreviewHeightRatio = 0.5;
    int MaxColumns = 4;
    // 0 or less: 16, 13 and 11.
    int TitleFontPx = 0;
    int SubtitleFontPx = 0;
    int MetaFontPx = 0;
    bool bDrawBackground = true;
    Signal<int> SignalItemClicked;
    Signal<int> SignalItemDoubleClicked;

private:
    friend struct GLAssetGridAccess; // tests look at the layout

    int ComputeColumnCount() const;
    // The tile's rectangle in the widget's own coordinates (without the drawing delta).
    bool GetItemRect(int Index, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    // First tile containing the point, edges included; -1 for none.
    int FindItemAt(double X, double Y) const;
    void DrawTile(int Index, double X1, double YTop, double X2, double YBottom);
    void DeleteColours();

    std::vector<Item> Items;
    int HoveredIndex = -1;
    int SelectedIndex = -1;
};
