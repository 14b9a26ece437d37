// The deck panel's layout hints, re-applied every frame, the playlist list's columns, and the
// playlist tab strip: how many tabs fit, which window of them shows, how wide each is, and
// the strip's rebuild.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_edit.h"
#include "deck_ui/gldeckpanel_text.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltogglebutton.h"

namespace {

// A weight hint alone: a fixed size restored from saved state would win over it.
void DeckLayoutWeightOnly(GLPanel* Parent, int Key, double Weight)
{
    Parent->ClearChildLayoutHints(Key);
    Parent->SetChildLayoutWeight(Key, Weight);
}

constexpr double kDIDuroBrowserHeaderHeightPx = 32.0;
constexpr double kDIDuroBrowserEqHeightPx = 167.5;
constexpr double kDIDuroSpectrumHeightPx = 163.0;
constexpr double kDIDuroPlaylistTabGapPx = 3.0;
constexpr double kDIDuroPlaylistTabMinWidthPx = 112.0;
// Bounds the number of tabs shown and also the removal loop in RefreshTabs, so both must use this
// constant, or old tabs would stay in the row.
constexpr int kDIDuroPlaylistTabMaxVisible = 12;
constexpr double kDIDuroPlaylistTabAddButtonWidthPx = 50.0;
constexpr double kDIDuroPlaylistTabRadioButtonWidthPx = 92.0;
constexpr double kDIDuroPlaylistHeaderHintPx = 34.0;
constexpr double kPlaylistDisplayToggleWidthPx = 156.0;
constexpr double kDeleteConfirmToggleWidthPx = 160.0;
// Fixed controls beside the tabs: spacer, rescan, "+", "Radio" and their gaps; the scroll
// buttons add 2 x 34 px.
constexpr double kDIDuroTabFixedWithScrollPx = 306.0;
constexpr double kDIDuroTabFixedWithoutScrollPx = 238.0;
constexpr double kDIDuroTabMinScale = 0.55;
constexpr double kDIDuroTabMinWidthPx = 48.0;
// Tab slots take the keys 100 to 111. The row's other children use 196 to 202, out of reach of the
// loop that removes the tabs.
constexpr int kDIDuroTabKeyBase = 100;
constexpr int kDIDuroTabIdBase = 18100;

// The tab row's host window width in pixels (at least 1), from the drawable width.
double DeckTabRowWindowWidthPx(const GLPanel* TabRow)
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    if (!TabRow || !TabRow->pParentGLWindow)
        return 1.0;
    const GLWindow* Window = TabRow->pParentGLWindow;
    // Window coordinates run from -1 to 1 across the drawable, hence the half: a window from -0.5
    // to 0.5 on a 1920 px drawable is 960 px wide.
    return std::max(W * (Window->X2 - Window->X1) * 0.5, 1.0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout hints
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::ApplyPlaylistHeaderLayout()
{
    if (!pPlaylistHeaderRow)
        return;
    // Old hints go first, so that a size left over from earlier cannot compete with the weight of
    // child 1.
    for (int Key : {1, 2, 3})
        pPlaylistHeaderRow->ClearChildLayoutHints(Key);
    pPlaylistHeaderRow->SetChildLayoutWeight(1, 1.0);
    pPlaylistHeaderRow->SetChildLayoutFixedPx(2, kPlaylistDisplayToggleWidthPx);
    pPlaylistHeaderRow->SetChildLayoutFixedPx(3, kDeleteConfirmToggleWidthPx);
    if (pDeleteConfirmToggle) {
        pDeleteConfirmToggle->ResizeHandlePx = 0.0;
        pDeleteConfirmToggle->MinWidthPx = kDeleteConfirmToggleWidthPx;
        pDeleteConfirmToggle->bResizable = false;
        pDeleteConfirmToggle->bDraggable = false;
    }
}

void DIDuroPanel::ApplyBrowserLayout()
{
    if (pBrowserColumn) {
        pBrowserColumn->SetChildLayoutFixedPx(2, kDIDuroBrowserHeaderHeightPx);
        // Child 3 has the only weight set here, so it takes the height that the fixed children
        // leave and changes with the window.
        DeckLayoutWeightOnly(pBrowserColumn, 3, 1.0);
        pBrowserColumn->SetChildLayoutFixedPx(4, kDIDuroBrowserEqHeightPx);
    }
    if (pBrowserEqRow)
        DeckLayoutWeightOnly(pBrowserEqRow, 1, 1.0);
}

void DIDuroPanel::ApplyPlaylistAnalyzerLayout()
{
    if (!pPlaylistColumn)
        return;
    // Built at 44 px; from the first frame on the header row is 34 px.
    pPlaylistColumn->SetChildLayoutFixedPx(1, kDIDuroPlaylistHeaderHintPx);
    DeckLayoutWeightOnly(pPlaylistColumn, 2, 1.0);
    pPlaylistColumn->SetChildLayoutFixedPx(3, kDIDuroSpectrumHeightPx);
}

void DIDuroPanel::ApplyLowerTransportLayout()
{
    if (!pPanRow)
        return;
    pPanRow->GapPx = 6.0;
    // Volume icon, slider (weight), Undo, Redo, Enqueue, Remove, Rename, Delete, shuffle, loop.
    static constexpr double FixedPx[] = {52.0, 0.0, 108.0, 108.0, 172.0, 156.0, 144.0, 144.0, 48.0, 48.0};
    for (int Key = 1; Key <= 10; ++Key) {
        if (Key == 2)
            DeckLayoutWeightOnly(pPanRow, Key, 1.0);
        else
            pPanRow->SetChildLayoutFixedPx(Key, FixedPx[Key - 1]);
    }
}

void DIDuroPanel::UpdatePlaylistDisplayMode()
{
    if (pPlaylistList) {
        // The list view's file columns are reused for tracks: the name column shows a path or a
        // file name, and the date column carries the track length.
        pPlaylistList->ColumnHeaders[DIVazaduvudListView::ColumnName] = bPlaylistShowFullPath ? "FilePath" : "FileName";
        pPlaylistList->ColumnHeaders[DIVazaduvudListView::ColumnSize] = "Size";
        pPlaylistList->ColumnHeaders[DIVazaduvudListView::ColumnDate] = "Length";
        pPlaylistList->ColumnVisible[DIVazaduvudListView::ColumnExtension] = false;
        pPlaylistList->ColumnVisible[DIVazaduvudListView::ColumnPermissions] = false;
        pPlaylistList->ColumnHoldsNames[DIVazaduvudListView::ColumnDate] = false; // the length again
        pPlaylistList->SetColumnFractions(gldeckpanel_detail::kPlaylistColumnFractions);
        pPlaylistList->bFitColumnsToContent = true; // the radio's station list had its own shares
    }
    if (pPlaylistDisplayToggle)
        pPlaylistDisplayToggle->SetSelectedIndex(bPlaylistShowFullPath ? 1 : 0, false);
}

// ---------------------------------------------------------------------------------------------
// Playlist tabs
// ---------------------------------------------------------------------------------------------

int DIDuroPanel::ComputeVisiblePlaylistTabCount() const
{
    // Counts how many tabs of minimum width fit into the row. It returns 0 when there is nothing
    // to lay out, which callers must treat as an empty strip and not as a width problem.
    const int Total = static_cast<int>(PlaylistManager.Playlists.size());
    if (Total <= 0 || !pTabRow || !p || !pTabRow->pParentGLWindow)
        return 0;
    const double RowPx = DeckTabRowWindowWidthPx(pTabRow);
    const double Slot = kDIDuroPlaylistTabMinWidthPx + kDIDuroPlaylistTabGapPx;
    // A slot is 112 + 3 = 115 px. A row of 1000 px leaves 772 px, which holds 6 tabs. The outer
    // max keeps one tab even in a very narrow row, and a row of 1700 px is held to 12 by the limit
    // below.
    const int MaxVisible = std::max(static_cast<int>(std::floor(std::max(RowPx - 228.0, 0.0) / Slot)), 1);
    return std::min({Total, kDIDuroPlaylistTabMaxVisible, MaxVisible});
}

// Moves the window of tabs by the least amount that brings Index into it. With 10 playlists, 6
// visible and the scroll at 0, index 7 moves the start to 2, which shows 2 to 7.
void DIDuroPanel::EnsurePlaylistTabVisible(int Index)
{
    const int Total = static_cast<int>(PlaylistManager.Playlists.size());
    const int Visible = ComputeVisiblePlaylistTabCount();
    if (Total <= 0 || Visible <= 0) {
        PlaylistTabScrollIndex = 0;
        return;
    }
    int Start = PlaylistTabScrollIndex;
    if (Index < Start)
        Start = Index;
    if (Index >= Start + Visible)
        Start = Index - Visible + 1;
    // The clamp also pulls the window back when playlists were removed or more tabs fit than
    // before, so no empty slots remain at the end.
    PlaylistTabScrollIndex = std::clamp(Start, 0, std::max(Total - Visible, 0));
}

void DIDuroPanel::ScrollPlaylistTabs(int Delta)
{
    const int Total = static_cast<int>(PlaylistManager.Playlists.size());
    const int Visible = ComputeVisiblePlaylistTabCount();
    // Scrolling means something only while some tabs are hidden; otherwise the strip returns to
    // the start.
    if (Visible > 0 && Visible < Total)
        PlaylistTabScrollIndex = std::clamp(PlaylistTabScrollIndex + Delta, 0, Total - Visible);
    else
        PlaylistTabScrollIndex = 0;
    bRefreshTabsPending = true;
}

// Throws the tab buttons away and builds them anew, while the row's other controls are looked up
// by key and kept. It must therefore not run from a tab's own click handler; those handlers set
// bRefreshTabsPending instead.
void DIDuroPanel::RefreshTabs()
{
    if (!pTabRow)
        return;
    // Emptied before the children go, as it holds plain pointers to the buttons removed by the
    // loop below.
    TabButtons.clear();
    for (int Slot = 0; Slot < kDIDuroPlaylistTabMaxVisible; ++Slot)
        pTabRow->RemoveChild(kDIDuroTabKeyBase + Slot);

    const int Total = static_cast<int>(PlaylistManager.Playlists.size());
    int Visible = ComputeVisiblePlaylistTabCount();
    if (Total > 0 && Visible > 0) {
        PlaylistTabScrollIndex = std::clamp(PlaylistTabScrollIndex, 0, std::max(Total - Visible, 0));
    } else {
        Visible = 0;
        PlaylistTabScrollIndex = 0;
    }
    const bool bShowScroll = Visible < Total;

    const double RowPx = DeckTabRowWindowWidthPx(pTabRow);
    // Stands in for the font's cell width until a renderer with a font exists, so that the tabs
    // can still be measured.
    double CellWidthPx = 12.0;
    if (p && p->pRend && p->pRend->pTTF)
        CellWidthPx = p->pRend->pTTF->GetCellWidth(22);

    std::vector<double> Preferred(static_cast<std::size_t>(Visible), 0.0);
    double Sum = 0.0;
    for (int Slot = 0; Slot < Visible; ++Slot) {
        const int Index = PlaylistTabScrollIndex + Slot;
        if (Index < 0 || Index >= Total)
            continue;
        Preferred[Slot] = gldeckpanel_detail::MeasurePlaylistTabPreferredWidthPx(
            PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Name, CellWidthPx, 14.0);
        Sum += Preferred[Slot];
    }
    const double Fixed = bShowScroll ? kDIDuroTabFixedWithScrollPx : kDIDuroTabFixedWithoutScrollPx;
    // Counts the entries of the child order below: five fixed ones, plus two scroll buttons when
    // shown. One gap fewer than children is taken off: 4 tabs without scrolling in a 1000 px row
    // leave 1000 - 238 - 8 x 3 = 738 px.
    const int ChildCount = Visible + (bShowScroll ? 7 : 5);
    const double Available = std::max(RowPx - Fixed - (ChildCount - 1) * kDIDuroPlaylistTabGapPx, 0.0);
    double Scale = 1.0, Extra = 0.0;
    // Tabs that are too wide shrink by a common factor: 1000 px wanted with 738 px available gives
    // 0.738. The factor stops at 0.55, so beyond that the tabs ask for more than is available.
    // Tabs that fit leave their surplus in Extra.
    if (Sum > Available && Sum > 1e-9) {
        Scale = std::max(Available / Sum, kDIDuroTabMinScale);
        Extra = std::max(Available - Scale * Sum, 0.0);
    } else {
        Extra = std::max(Available - Sum, 0.0);
    }

    for (int Slot = 0; Slot < Visible; ++Slot) {
        const int Index = PlaylistTabScrollIndex + Slot;
        if (Index < 0 || Index >= Total)
            continue;
        auto* Tab = pTabRow->EmplaceChild<GLButton, int>(kDIDuroTabKeyBase + Slot, kDIDuroTabIdBase + Slot);
        Tab->SignalButtonClick.connect([this, Slot] { HandlePlaylistTabClick(Slot); });
        Tab->SignalButtonRightClick.connect([this, Slot] { HandlePlaylistTabRightClick(Slot); });
        // Extra is shared in proportion to the wanted widths. With 738 px available and 500 px
        // wanted, a tab of 125 px gets a quarter of the 238 px left over and ends at 184.5 px. The
        // test on Sum avoids a division by zero.
        const double Width =
            std::max(Scale * Preferred[Slot] + (Sum > 1e-9 ? Preferred[Slot] / Sum * Extra : 0.0), kDIDuroTabMinWidthPx);
        Tab->sText = PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Name;
        StyleRedButton(Tab, Index == PlaylistManager.ActiveIndex);
        pTabRow->SetChildLayoutFixedPx(kDIDuroTabKeyBase + Slot, Width);
        TabButtons.push_back(Tab);
    }

    for (GLButton* Scroll : {pPlaylistTabScrollLeftButton, pPlaylistTabScrollRightButton})
        if (Scroll) {
            // Both buttons appear and vanish together, even at either end of the strip. The child
            // order below reads this visibility, so it must be set first.
            Scroll->bActive = bShowScroll;
            Scroll->bVisible = bShowScroll;
        }

    auto* Spacer = dynamic_cast<GLPanel*>(pTabRow->GetChild(197));
    if (!Spacer)
        Spacer = pTabRow->EmplaceChild<GLPanel, int>(197, 18197);
    Spacer->bHasBackground = false;
    pTabRow->SetChildLayoutFixedPx(197, 0.0);

    auto* Rescan = dynamic_cast<DIDuroIconButton*>(pTabRow->GetChild(201));
    // The click handler is connected only when the button is created. Connecting it on each
    // refresh would make one click open the dialog several times.
    if (!Rescan) {
        Rescan = pTabRow->EmplaceChild<DIDuroIconButton, int>(201, 18201);
        Rescan->SignalButtonClick.connect([this] { OpenRefreshPlaylistsConfirmationDialog(); });
    }
    pRefreshPlaylistButton = Rescan;
    Rescan->Icon = DIDuroIconButton::IconRescan;
    Rescan->sText.clear();
    StyleRedButton(Rescan, false);
    Rescan->bResizable = false;
    Rescan->bDraggable = false;
    Rescan->MinWidthPx = 78.0;
    Rescan->MinHeightPx = 30.0;

    auto* Add = dynamic_cast<GLButton*>(pTabRow->GetChild(199));
    if (!Add) {
        Add = pTabRow->EmplaceChild<GLButton, int>(199, 18199);
        Add->SignalButtonClick.connect([this] { HandleAddPlaylistClick(); });
    }
    Add->sText = "+";
    // The "+" is styled as lit at all times, while the radio button below follows bRadioMode.
    StyleRedButton(Add, true);
    pTabRow->SetChildLayoutFixedPx(199, kDIDuroPlaylistTabAddButtonWidthPx);

    auto* Radio = dynamic_cast<GLButton*>(pTabRow->GetChild(202));
    if (!Radio) {
        Radio = pTabRow->EmplaceChild<GLButton, int>(202, 18202);
        Radio->SignalButtonClick.connect([this] { SetRadioMode(!bRadioMode); });
    }
    pRadioModeButton = Radio;
    Radio->sText = "Radio";
    StyleRedButton(Radio, bRadioMode);
    Radio->FontPx = 18;
    Radio->bScaleFontWithControl = true;
    pTabRow->SetChildLayoutFixedPx(202, kDIDuroPlaylistTabRadioButtonWidthPx);

    // The keys do not sort into the order on screen, so it is spelled out. Three tabs with
    // scrolling give 198, 100, 101, 102, 200, 197, 201, 199, 202, 196; without scrolling, 198 and
    // 200 drop out.
    std::vector<int> Order;
    if (pPlaylistTabScrollLeftButton && pPlaylistTabScrollLeftButton->bVisible)
        Order.push_back(198);
    for (int Slot = 0; Slot < static_cast<int>(TabButtons.size()); ++Slot)
        Order.push_back(kDIDuroTabKeyBase + Slot);
    if (pPlaylistTabScrollRightButton && pPlaylistTabScrollRightButton->bVisible)
        Order.push_back(200);
    for (int Key : {197, 201, 199, 202, 196})
        Order.push_back(Key);
    pTabRow->ChildOrder = Order;
}

// The tab handlers: a slot's playlist is the scroll index at the time of the click plus the
// slot; a click outside the playlists does nothing.
void DIDuroPanel::HandlePlaylistTabClick(int Slot)
{
    const int Index = PlaylistTabScrollIndex + Slot;
    if (Index < 0 || Index >= static_cast<int>(PlaylistManager.Playlists.size()))
        return;
    // An open playlist rename is dropped before the active playlist changes, so it does not stay
    // open across the switch.
    if (RenamePlaylistIndex >= 0)
        CancelRenamePlaylist();
    PlaylistManager.ActiveIndex = Index;
    bBrowserHasFocus = false;
    EnsurePlaylistTabVisible(Index);
    // Rebuilt by the next Render: this click runs inside one of the buttons being replaced.
    bRefreshTabsPending = true;
    RefreshPlaylistRows(true);
    SetStatus("Active playlist: " + PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Name);
    MarkDeckStateChanged();
}

void DIDuroPanel::HandlePlaylistTabRightClick(int Slot)
{
    const int Index = PlaylistTabScrollIndex + Slot;
    // Checked at click time because the list may have become shorter since the strip was built.
    if (Index >= 0 && Index < static_cast<int>(PlaylistManager.Playlists.size()))
        OpenPlaylistContextMenu(Index);
}

void DIDuroPanel::HandleAddPlaylistClick()
{
    PlaylistManager.AddPlaylist(gldeckpanel_detail::NextFreePlaylistName(PlaylistManager.Playlists));
    // Rebuilding at once is possible here, unlike in a tab click: RefreshTabs keeps the "+" button
    // whose click is running.
    RefreshTabs();
    RefreshPlaylistRows(true);
    SetStatus("Created playlist: " + PlaylistManager.ActivePlaylist().Name);
    MarkDeckStateChanged();
}
