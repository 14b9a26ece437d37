// The deck panel's layout hints (suite layout) and its playlist tab strip (suite tabs): how
// many tabs fit a window, which window of playlists shows, the tabs' widths and the strip's
// child order, and the wheel over the strip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "deck_ui/gldeckpanel_text.h"
#include "widgets/glbutton.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltogglebutton.h"

namespace {

using deck_panel_test::DeckCoreTest;

double LayoutFixedHint(const GLPanel& Parent, int Key)
{
    const auto It = Parent.AutoLayoutFixedPx.find(Key);
    return It == Parent.AutoLayoutFixedPx.end() ? -1.0 : It->second;
}
double LayoutWeightHint(const GLPanel& Parent, int Key)
{
    const auto It = Parent.AutoLayoutWeights.find(Key);
    return It == Parent.AutoLayoutWeights.end() ? -1.0 : It->second;
}

class layout : public DeckCoreTest
{
};

// The host window is the whole drawable, so the drawable's width is the window's.
class tabs : public DeckCoreTest
{
protected:
    DIDuroPanel& MakeDeckWithPlaylists(int WindowWidthPx, int Count, const std::string& Prefix = "P")
    {
        Screen.Width = WindowWidthPx;
        DIDuroPanel& Deck = MakePanel();
        SetPlaylists(Count, Prefix);
        return Deck;
    }
    void SetPlaylists(int Count, const std::string& Prefix)
    {
        Panel->PlaylistManager.Playlists.clear();
        for (int i = 0; i < Count; ++i)
            Panel->PlaylistManager.Playlists.push_back({Prefix + std::to_string(i), {}, -1});
        Panel->PlaylistManager.ActiveIndex = 0;
    }
};

} // namespace

TEST_F(layout, FourFunctionsSetTheirHintsFromTheFirstFrame)
{
    DIDuroPanel& Deck = MakePanel();
    EXPECT_EQ(LayoutFixedHint(*Deck.pPlaylistColumn, 1), 44.0); // as built
    // Restored state or a stray edit may have changed any of them; the frame puts them back.
    Deck.pPlaylistHeaderRow->SetChildLayoutWeight(2, 5.0);
    Deck.pBrowserColumn->SetChildLayoutFixedPx(4, 10.0);
    Deck.pPanRow->GapPx = 30.0;
    Deck.pPanRow->SetChildLayoutFixedPx(2, 99.0);
    RenderFrame();

    struct Hint
    {
        const char* Name;
        GLPanel* Parent;
        int Key;
        double FixedPx; // -1: none
        double Weight;  // -1: none
    };
    const Hint Hints[] = {
        {"header label", Deck.pPlaylistHeaderRow, 1, -1.0, 1.0},
        {"display toggle", Deck.pPlaylistHeaderRow, 2, 156.0, -1.0},
        {"confirm toggle", Deck.pPlaylistHeaderRow, 3, 160.0, -1.0},
        {"browser header", Deck.pBrowserColumn, 2, 32.0, -1.0},
        {"browser list", Deck.pBrowserColumn, 3, -1.0, 1.0},
        {"equaliser row", Deck.pBrowserColumn, 4, 167.5, -1.0},
        {"equaliser", Deck.pBrowserEqRow, 1, -1.0, 1.0},
        {"playlist header", Deck.pPlaylistColumn, 1, 34.0, -1.0},
        {"playlist list", Deck.pPlaylistColumn, 2, -1.0, 1.0},
        {"spectrum", Deck.pPlaylistColumn, 3, 163.0, -1.0},
        {"volume icon", Deck.pPanRow, 1, 52.0, -1.0},
        {"volume slider", Deck.pPanRow, 2, -1.0, 1.0}, // the stray fixed size is gone
        {"Undo", Deck.pPanRow, 3, 108.0, -1.0},
        {"Redo", Deck.pPanRow, 4, 108.0, -1.0},
        {"Enqueue", Deck.pPanRow, 5, 172.0, -1.0},
        {"Remove", Deck.pPanRow, 6, 156.0, -1.0},
        {"Rename", Deck.pPanRow, 7, 144.0, -1.0},
        {"Delete", Deck.pPanRow, 8, 144.0, -1.0},
        {"shuffle", Deck.pPanRow, 9, 48.0, -1.0},
        {"loop", Deck.pPanRow, 10, 48.0, -1.0},
    };
    for (const Hint& H : Hints) {
        SCOPED_TRACE(H.Name);
        EXPECT_EQ(LayoutFixedHint(*H.Parent, H.Key), H.FixedPx);
        EXPECT_EQ(LayoutWeightHint(*H.Parent, H.Key), H.Weight);
    }
    EXPECT_EQ(Deck.pPanRow->GapPx, 6.0);
    EXPECT_EQ(Deck.pDeleteConfirmToggle->ResizeHandlePx, 0.0);
    EXPECT_EQ(Deck.pDeleteConfirmToggle->MinWidthPx, 160.0);
    EXPECT_FALSE(Deck.pDeleteConfirmToggle->bResizable);
    EXPECT_FALSE(Deck.pDeleteConfirmToggle->bDraggable);

    // Without the rows nothing is touched and nothing breaks.
    DIDuroPanel Bare;
    Bare.ApplyPlaylistHeaderLayout();
    Bare.ApplyBrowserLayout();
    Bare.ApplyPlaylistAnalyzerLayout();
    Bare.ApplyLowerTransportLayout();
    Bare.UpdatePlaylistDisplayMode();
    EXPECT_EQ(Bare.ComputeVisiblePlaylistTabCount(), 0);
}

TEST_F(layout, DisplayModeSetsColumnsAndToggle)
{
    DIDuroPanel& Deck = MakePanel();
    for (bool bFull : {true, false}) {
        Deck.bPlaylistShowFullPath = bFull;
        Deck.UpdatePlaylistDisplayMode();
        EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[0], bFull ? "FilePath" : "FileName");
        EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[2], "Size");
        EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[3], "Length");
        EXPECT_FALSE(Deck.pPlaylistList->ColumnVisible[1]);
        EXPECT_FALSE(Deck.pPlaylistList->ColumnVisible[4]);
        // The list keeps the shares scaled to a sum of 1.
        const auto Shown = Deck.pPlaylistList->GetColumnFractions();
        for (std::size_t i = 0; i < Shown.size(); ++i)
            EXPECT_NEAR(Shown[i], gldeckpanel_detail::kPlaylistColumnFractions[i] / 1.02, 1e-9) << i;
        EXPECT_EQ(Deck.pPlaylistDisplayToggle->GetSelectedIndex(), bFull ? 1 : 0);
    }
}

TEST_F(tabs, VisibleCountFollowsTheWindowWidth)
{
    struct Case
    {
        int WidthPx, Playlists, Expected;
    };
    const Case Cases[] = {{700, 20, 4}, {300, 20, 1}, {5000, 20, 12}, {5000, 40, 12}, {5000, 3, 3}, {700, 0, 0}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.WidthPx) + " px, " + std::to_string(C.Playlists) + " playlists");
        Screen.Width = C.WidthPx;
        if (!Panel)
            MakePanel();
        SetPlaylists(C.Playlists, "P");
        EXPECT_EQ(Panel->ComputeVisiblePlaylistTabCount(), C.Expected);
        RenderFrame(); // the count changed: the strip is rebuilt
        EXPECT_EQ(static_cast<int>(Panel->TabButtons.size()), C.Expected);
    }
    // No playlists: no tab, no scroll buttons, the fixed controls still there.
    EXPECT_EQ(Panel->PlaylistTabScrollIndex, 0);
    EXPECT_FALSE(Panel->pPlaylistTabScrollLeftButton->bVisible);
    for (int Key : {197, 201, 199, 202})
        EXPECT_NE(Panel->pTabRow->GetChild(Key), nullptr) << Key;
}

TEST_F(tabs, EnsureVisibleAndScrollMoveTheWindowOfTabs)
{
    DIDuroPanel& Deck = MakeDeckWithPlaylists(700, 12);
    ASSERT_EQ(Deck.ComputeVisiblePlaylistTabCount(), 4);
    struct Case
    {
        int Start, Index, Expected;
    };
    const Case Cases[] = {{2, 9, 6}, {2, 1, 1}, {2, 3, 2}, {2, 11, 8}, {2, -5, 0}, {2, 40, 8}};
    for (const Case& C : Cases) {
        Deck.PlaylistTabScrollIndex = C.Start;
        Deck.EnsurePlaylistTabVisible(C.Index);
        EXPECT_EQ(Deck.PlaylistTabScrollIndex, C.Expected) << C.Index;
    }

    Deck.PlaylistTabScrollIndex = 7;
    Deck.bRefreshTabsPending = false;
    Deck.ScrollPlaylistTabs(5);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 8);
    EXPECT_TRUE(Deck.bRefreshTabsPending);
    Deck.ScrollPlaylistTabs(-20);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);

    // All fit: scrolling goes back to 0 but still asks for a rebuild.
    SetPlaylists(3, "P");
    Deck.PlaylistTabScrollIndex = 2;
    Deck.bRefreshTabsPending = false;
    Deck.ScrollPlaylistTabs(5);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);
    EXPECT_TRUE(Deck.bRefreshTabsPending);
    SetPlaylists(0, "P");
    Deck.PlaylistTabScrollIndex = 2;
    Deck.EnsurePlaylistTabVisible(1);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);
}

TEST_F(tabs, PreferredWidthCountsTerminalCells)
{
    using gldeckpanel_detail::MeasurePlaylistTabPreferredWidthPx;
    struct Case
    {
        const char* Label;
        double CellPx, Expected;
    };
    const Case Cases[] = {
        {"A", 12.0, 112.0},                                  // 44 raised to the minimum
        {"Abcdefghij", 12.0, 152.0},                         // 10 cells
        {"\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2"
         "\xE6\xBC\xA2",
         12.0, 272.0},                                       // ten wide characters: 20 cells
        {"", 12.0, 112.0},                                   // counted as one cell
        {"Abcdefghij", 0.0, 112.0},                          // a cell is at least 1 px
    };
    for (const Case& C : Cases)
        EXPECT_EQ(MeasurePlaylistTabPreferredWidthPx(C.Label, C.CellPx, 14.0), C.Expected) << C.Label;
}

TEST_F(tabs, RebuiltStripScalesTabsAndOrdersItsChildren)
{
    // Four long names in 700 px: 392 px each wanted, 438 px left: scaled to 55 %.
    DIDuroPanel& Deck = MakeDeckWithPlaylists(700, 4, std::string(29, 'x'));
    Deck.PlaylistManager.ActiveIndex = 2;
    Deck.RefreshTabs();
    ASSERT_EQ(Deck.TabButtons.size(), 4u);
    for (int Slot = 0; Slot < 4; ++Slot) {
        EXPECT_EQ(Deck.pTabRow->GetChild(100 + Slot), Deck.TabButtons[Slot]);
        EXPECT_EQ(Deck.TabButtons[Slot]->ChildWindowID, 18100u + Slot);
        EXPECT_NEAR(LayoutFixedHint(*Deck.pTabRow, 100 + Slot), 0.55 * 392.0, 1e-9);
        EXPECT_EQ(Deck.TabButtons[Slot]->sText, Deck.PlaylistManager.Playlists[Slot].Name);
    }
    EXPECT_EQ(Deck.pTabRow->ChildOrder, (std::vector<int>{100, 101, 102, 103, 197, 201, 199, 202, 196}));
    EXPECT_EQ(LayoutFixedHint(*Deck.pTabRow, 199), 50.0);
    EXPECT_EQ(LayoutFixedHint(*Deck.pTabRow, 202), 92.0);
    EXPECT_EQ(LayoutFixedHint(*Deck.pTabRow, 197), 0.0);
    EXPECT_EQ(Deck.pRadioModeButton, Deck.pTabRow->GetChild(202));
    EXPECT_EQ(Deck.pRadioModeButton->sText, "Radio");

    // Short names with room to spare share the rest of the row in proportion.
    SetPlaylists(4, "P");
    Deck.RefreshTabs();
    const double Extra = (700.0 - 238.0 - 8 * 3.0 - 4 * 112.0) / 4.0;
    for (int Slot = 0; Slot < 4; ++Slot)
        EXPECT_NEAR(LayoutFixedHint(*Deck.pTabRow, 100 + Slot), 112.0 + Extra, 1e-9);

    // More playlists than fit: the scroll buttons frame the tabs; the fixed controls are the
    // same children as before, their connections kept.
    GLChildWindow* Radio = Deck.pTabRow->GetChild(202);
    GLChildWindow* Add = Deck.pTabRow->GetChild(199);
    SetPlaylists(20, "P");
    Deck.PlaylistTabScrollIndex = 3;
    Deck.RefreshTabs();
    EXPECT_TRUE(Deck.pPlaylistTabScrollLeftButton->bVisible);
    EXPECT_TRUE(Deck.pPlaylistTabScrollRightButton->bActive);
    EXPECT_EQ(Deck.pTabRow->ChildOrder,
              (std::vector<int>{198, 100, 101, 102, 103, 200, 197, 201, 199, 202, 196}));
    EXPECT_EQ(Deck.TabButtons[0]->sText, "P3");
    EXPECT_EQ(Deck.pTabRow->GetChild(202), Radio);
    EXPECT_EQ(Deck.pTabRow->GetChild(199), Add);

    // A tab's click picks its playlist from the scroll index at the time of the click.
    Deck.TabButtons[1]->SignalButtonClick.emit();
    EXPECT_EQ(Deck.PlaylistManager.ActiveIndex, 4);
    EXPECT_TRUE(Deck.bRefreshTabsPending);
    // "+" appends a playlist under the lowest free "Playlist N" and makes it active.
    static_cast<GLButton*>(Add)->SignalButtonClick.emit();
    EXPECT_EQ(Deck.PlaylistManager.Playlists.size(), 21u);
    EXPECT_EQ(Deck.PlaylistManager.ActivePlaylist().Name, "Playlist 1");
}

TEST_F(tabs, WheelOverTheStripScrollsItAndGoesNoFurther)
{
    DIDuroPanel& Deck = MakeDeckWithPlaylists(700, 20);
    std::vector<DIVazaduvudListView::RowData> Rows(200);
    for (std::size_t i = 0; i < Rows.size(); ++i)
        Rows[i].NameText = Rows[i].PathText = "row " + std::to_string(i);
    Deck.pPlaylistList->SetRows(Rows);
    RenderFrame();
    RenderFrame();

    const auto Wheel = [&](bool bUp, const GLChildWindow& Over) {
        Pointer.BeginFrame();
        Pointer.X3D = (Over.LX1 + Over.LX2) / 2.0;
        Pointer.Y3D = (Over.LY1 + Over.LY2) / 2.0;
        Pointer.pButton[bUp ? Mouse::kWheelUp : Mouse::kWheelDown] = true;
        App.BeginPointerFrame();
        Deck.MouseProcessing();
    };
    Wheel(false, *Deck.pTabRow);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 1);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_TRUE(Deck.bRefreshTabsPending);
    // A frame in which the wheel did not turn takes no step.
    Pointer.BeginFrame();
    App.BeginPointerFrame();
    Deck.MouseProcessing();
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 1);
    Wheel(true, *Deck.pTabRow);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);

    // Over the playlist the step reaches the list and leaves the tabs alone.
    const int ListScroll = Deck.pPlaylistList->ScrollIndex;
    Wheel(false, *Deck.pPlaylistList);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);
    EXPECT_GT(Deck.pPlaylistList->ScrollIndex, ListScroll);

    // A hidden panel takes nothing.
    Deck.bVisible = false;
    Wheel(false, *Deck.pTabRow);
    EXPECT_EQ(Deck.PlaylistTabScrollIndex, 0);
}
