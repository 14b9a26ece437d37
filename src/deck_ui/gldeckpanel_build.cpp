// The deck panel's widget tree: BuildUi's rows, columns, overlays, context menus and the
// equaliser value tip, then the signal wiring that connects each widget to the panel.
//
// Sections: [Rows] tab row, radio row, now-playing row; [Main] playlist and browser columns;
// [Transport] top and lower rows; [Overlays] rename and confirmation dialogs; [Menus];
// [Wiring].
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "deck_ui/diduro_volume_slider.h"
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "ui/glpanel_layout_utils.h"
#include "video/glmediacontrols.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gltooltip.h"

namespace {

// Indexed by band number in the status text of the band handler, in the order of
// EqualizerBandGainsDb. If the band count grows, the new places hold null pointers until labels
// are added.
constexpr const char* kDeckBuildBandLabels[DesktopMediaService::EqualizerBandCount] = {
    "31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "16 kHz"};
// The limit in both directions: the band handler clamps stored gains to -18 to +18 dB.
constexpr double kDeckBuildEqMaxGainDb = 18.0;

// Key names the child within Parent, so the caller sizes the finished column through Parent with
// that same Key. A null Parent gives null back.
GLPanel* DeckBuildColumn(GLPanel* Parent, int Key, int Id, double GapPx, double PaddingPx)
{
    if (!Parent)
        return nullptr;
    GLPanel* Column = Parent->EmplaceChild<GLPanel>(Key, Id);
    GLPanelLayout::ConfigureLinearPanel(Column, GLPanel::LayoutVertical, GapPx, PaddingPx);
    return Column;
}

// Overlays cover the whole panel, drawn over the rows, never laid out with them.
GLPanel* DeckBuildOverlay(GLPanel* Parent, int Key, int Id)
{
    GLPanel* Overlay = Parent->EmplaceChild<GLPanel>(Key, Id);
    // The corners are fractions of the parent, so 0 to 1 on both axes covers it at whatever size
    // it has.
    Overlay->SX1 = 0.0, Overlay->SY1 = 0.0, Overlay->SX2 = 1.0, Overlay->SY2 = 1.0;
    if (Overlay->pBackgroundColor)
        *Overlay->pBackgroundColor = GLColor(0.02f, 0.03f, 0.05f, 0.66f);
    Overlay->bHasBackground = true;
    Overlay->bHasBorder = false;
    Overlay->bClipChildren = false;
    // With no layout of its own, the overlay leaves its dialog where the dialog's own corner
    // fractions put it.
    Overlay->bAutoLayout = false;
    Overlay->Layout = GLPanel::LayoutNone;
    // The parent stacks its children vertically; without the exemption the overlay would be given
    // a place in that stack.
    Parent->SetChildLayoutExempt(Key, true);
    // Hidden until its dialog opens.
    Overlay->bVisible = false;
    Overlay->bActive = false;
    return Overlay;
}

// Draws no trigger of its own and starts hidden; the menu appears when code opens it at a point.
// The number in each item is what SignalItemSelected hands to the handlers in ConnectUiSignals, so
// the two must agree.
GLContextMenu* DeckBuildMenu(GLPanel* Parent, int Key, int Id, const std::vector<GLContextMenu::Item>& Items)
{
    if (!Parent)
        return nullptr;
    auto* Menu = Parent->EmplaceChild<GLContextMenu>(Key, Id);
    Menu->bRenderTrigger = false;
    Menu->bActive = false;
    Menu->bVisible = false;
    Menu->SetItems(Items);
    return Menu;
}

// Creates the button and fixes its width in Row in one step. Styling is left to the caller, and a
// null Row gives null.
GLButton* DeckBuildButton(GLPanel* Row, int Key, int Id, const char* Text, double WidthPx)
{
    if (!Row)
        return nullptr;
    auto* Button = Row->EmplaceChild<GLButton>(Key, Id);
    Button->sText = Text;
    Row->SetChildLayoutFixedPx(Key, WidthPx);
    return Button;
}

} // namespace

// Builds top down, since a row must exist before its children are placed in it. The handlers are
// connected last: by then the widgets they use exist, and the starting values set along the way
// cannot reach them and mark the deck state as changed.
void DIDuroPanel::BuildUi()
{
    Layout = LayoutVertical;
    bAutoLayout = true;
    PaddingPx = 0.0;
    GapPx = 0.0;
    bClipChildren = true;
    StyleBackdropPanel(this);

    // ---- [Rows] ------------------------------------------------------------------------
    pTabRow = GLPanelLayout::EmplaceRow(this, 1, 18001, 3.0, 0.0);
    SetChildLayoutFixedPx(1, 44.0);
    StyleBackdropPanel(pTabRow);
    pRadioControlRow = GLPanelLayout::EmplaceRow(this, 5, 18028, 4.0, 3.0);
    // The radio row starts with no height as well as hidden, so it leaves no empty band under the
    // tabs.
    SetChildLayoutFixedPx(5, 0.0);
    StyleBackdropPanel(pRadioControlRow);
    pRadioControlRow->bActive = false;
    pRadioControlRow->bVisible = false;
    pNowPlayingRow = GLPanelLayout::EmplaceRow(this, 2, 18004, 12.0, 0.0);
    SetChildLayoutFixedPx(2, 48.0);
    StyleBackdropPanel(pNowPlayingRow);
    pMainRow = GLPanelLayout::EmplaceRow(this, 3, 18002, 0.0, 0.0);
    // The one weighted row, which takes the height the fixed rows leave. They add up to 44 + 0 +
    // 48 + 136 = 228, so a panel 800 px high gives the lists 572.
    SetChildLayoutWeight(3, 1.0);
    StyleBackdropPanel(pMainRow);
    pTransportRow = DeckBuildColumn(this, 4, 18003, 6.0, 0.0);
    SetChildLayoutFixedPx(4, 136.0);
    StyleBackdropPanel(pTransportRow);

    // Tab row: the fixed controls; RefreshTabs adds the tabs, "+" and "Radio".
    for (GLButton** Scroll : {&pPlaylistTabScrollLeftButton, &pPlaylistTabScrollRightButton}) {
        // Compares the address of the member and not the button it points to, so the test works
        // before either button exists.
        const bool bLeft = Scroll == &pPlaylistTabScrollLeftButton;
        *Scroll = DeckBuildButton(pTabRow, bLeft ? 198 : 200, bLeft ? 18198 : 18200, bLeft ? "<" : ">", 34.0);
        StyleRedButton(*Scroll, true);
        (*Scroll)->MinWidthPx = 34.0;
        (*Scroll)->MinHeightPx = 30.0;
    }
    pRefreshPlaylistButton = pTabRow->EmplaceChild<DIDuroIconButton>(201, 18201);
    pRefreshPlaylistButton->Icon = DIDuroIconButton::IconRescan;
    // This button shows an icon, so its text is emptied.
    pRefreshPlaylistButton->sText.clear();
    pTabRow->SetChildLayoutFixedPx(201, 78.0);
    StyleRedButton(pRefreshPlaylistButton, true);
    pRefreshPlaylistButton->MinWidthPx = 78.0;
    pRefreshPlaylistButton->MinHeightPx = 30.0;
    // Items 1 and 2 act on ContextPlaylistIndex, which must hold the clicked tab before the menu
    // opens.
    pPlaylistContextMenu = DeckBuildMenu(pTabRow, 196, 18196, {{1, "Rename playlist"}, {2, "Delete playlist"}});

    // Radio row.
    pRadioUrlInput = pRadioControlRow->EmplaceChild<GLTextInput>(1, 18029);
    // The input takes the width the eight buttons leave. Their fixed widths add up to 756 px
    // before gaps, so a narrow panel squeezes the input first.
    pRadioControlRow->SetChildLayoutWeight(1, 1.0);
    StyleTextInput(pRadioUrlInput);
    pRadioUrlInput->PaddingPx = 6.0;
    pRadioUrlInput->Placeholder = "Stream URL or station search";
    struct RadioButtonRow
    {
        // Points at the panel's member, so that the loop below can store the button it has just
        // created there.
        GLButton** Member;
        int Key, Id;
        const char* Text;
        double WidthPx;
        // A styling flag for StyleRadioButton; it is not the widget's own bActive.
        bool bActive;
    };
    const RadioButtonRow RadioButtons[] = {
        {&pRadioAddButton, 2, 18030, "Add", 76.0, true},       {&pRadioFindButton, 3, 18037, "Find", 82.0, true},
        {&pRadioRenameButton, 4, 18031, "Rename", 132.0, false}, {&pRadioPlayButton, 5, 18032, "Play", 82.0, true},
        {&pRadioStopButton, 6, 18033, "Stop", 82.0, false},    {&pRadioFavouriteButton, 7, 18034, "*", 70.0, false},
        {&pRadioDeleteButton, 8, 18035, "Delete", 116.0, false}, {&pRadioRecordButton, 9, 18036, "REC", 116.0, false},
    };
    for (const RadioButtonRow& Row : RadioButtons) {
        *Row.Member = DeckBuildButton(pRadioControlRow, Row.Key, Row.Id, Row.Text, Row.WidthPx);
        StyleRadioButton(*Row.Member, Row.bActive);
    }

    // Now-playing row.
    pNowPlayingLabel = pNowPlayingRow->EmplaceChild<GLLabel>(1, 18005);
    pNowPlayingRow->SetChildLayoutFixedPx(1, 320.0);
    pNowPlayingTrackLabel = pNowPlayingRow->EmplaceChild<GLLabel>(2, 18006);
    // The track text gets what is left beside the 320 px label.
    pNowPlayingRow->SetChildLayoutWeight(2, 1.0);
    StyleNowPlayingStrip();

    // ---- [Main] ------------------------------------------------------------------------
    pPlaylistColumn = DeckBuildColumn(pMainRow, 1, 18010, 0.0, 0.0);
    // With 0.53 here and 0.47 for the browser, and no gap between them, a row 1000 px wide splits
    // into 530 and 470.
    pMainRow->SetChildLayoutWeight(1, 0.53);
    StylePanel(pPlaylistColumn, false);
    pBrowserColumn = DeckBuildColumn(pMainRow, 2, 18020, 0.0, 0.0);
    pMainRow->SetChildLayoutWeight(2, 0.47);
    StylePanel(pBrowserColumn, false);
    pRowContextMenu = DeckBuildMenu(pMainRow, 197, 18197, {{1, "Edit"}});
    // The menu is a child of a laid-out row; a fixed width of zero keeps it from taking space from
    // the two columns.
    pMainRow->SetChildLayoutFixedPx(197, 0.0);

    pPlaylistHeaderRow = GLPanelLayout::EmplaceRow(pPlaylistColumn, 1, 18011, 2.0, 0.0);
    pPlaylistColumn->SetChildLayoutFixedPx(1, 44.0);
    pPlaylistListRow = GLPanelLayout::EmplaceRow(pPlaylistColumn, 2, 18012, 0.0, 0.0);
    // The list takes the height between the 44 px header row and the 163 px analyser row.
    pPlaylistColumn->SetChildLayoutWeight(2, 1.0);
    // The analyser draws its 2 px axes across its own edges, and the frames drawn after it
    // reach into the row: its own 5 px border 2.5 px, the column's 3 px border 1.5 px. Padding
    // 8 (4 px, applied at half weight) keeps the whole axis clear of both and of the row's
    // clip.
    pPlaylistSpectrumRow = GLPanelLayout::EmplaceRow(pPlaylistColumn, 3, 18015, 0.0, 8.0);
    pPlaylistColumn->SetChildLayoutFixedPx(3, 163.0);

    pPlaylistHeader = pPlaylistHeaderRow->EmplaceChild<DIDuroHeadingLabel>(1, 18011);
    pPlaylistHeader->sText.clear(); // the playlist's name and count come with its rows
    StyleLabel(pPlaylistHeader, true);
    // The style colours are reached through pointers that may be null, hence the test before each
    // write here and below.
    if (pPlaylistHeader->pTextColor)
        *pPlaylistHeader->pTextColor = GetPlaylistNormalTextColor();
    // One line in the header row at its own size (grown with the row it ran past the row's
    // bottom); a long name or the scan progress ends in "...".
    pPlaylistHeader->bScaleFontWithControl = false;
    pPlaylistHeader->bElideLines = true;

    pPlaylistDisplayToggle = pPlaylistHeaderRow->EmplaceChild<GLMultiToggleButton>(2, 18017);
    // The options are numbered in the order they are added: Name is 0 and Path is 1. The selection
    // handler tests for 1, so a new option must go after these two or that test must change with
    // it.
    pPlaylistDisplayToggle->ClearOptions();
    pPlaylistDisplayToggle->AddOption("Name", GLColor(1.0f, 0.0f, 0.0f, 1.0f));
    pPlaylistDisplayToggle->AddOption("Path", GLColor(0.0f, 1.0f, 0.0f, 1.0f));
    pPlaylistDisplayToggle->bAutoText = true;
    pPlaylistDisplayToggle->IndicatorGapPx = 4.0;
    pPlaylistDisplayToggle->IndicatorPaddingPx = 2.0;
    pPlaylistDisplayToggle->IndicatorMaxHeightRatio = 0.9;
    pPlaylistDisplayToggle->IndicatorTextGapPx = 6.0;
    // Keeps room for the text beside the indicators, which may take up to 0.9 of the button's
    // height.
    pPlaylistDisplayToggle->bReserveTextSpaceForIndicators = true;
    pPlaylistDisplayToggle->Alignment = GLButton::TextAlignCenter;
    pPlaylistDisplayToggle->FontPx = 18;
    pPlaylistDisplayToggle->bScaleFontWithControl = true;
    pPlaylistDisplayToggle->TextPaddingPx = 6.0;
    pPlaylistDisplayToggle->MinWidthPx = 156.0;
    pPlaylistDisplayToggle->MinHeightPx = 32.0;
    pPlaylistDisplayToggle->bResizable = false;
    pPlaylistDisplayToggle->bDraggable = false;
    StyleButton(pPlaylistDisplayToggle, false);
    if (pPlaylistDisplayToggle->pTextColor)
        *pPlaylistDisplayToggle->pTextColor = GetPlaylistNormalTextColor();
    // Normal, focused and clicked borders are made the same black, so the frame does not change
    // colour with the button's state.
    for (GLColor* Border : {pPlaylistDisplayToggle->pBorderColor, pPlaylistDisplayToggle->pBorderColorFocussed,
                            pPlaylistDisplayToggle->pBorderColorClicked})
        if (Border)
            *Border = GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (pPlaylistDisplayToggle->pIndicatorBorderColor)
        *pPlaylistDisplayToggle->pIndicatorBorderColor = GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (pPlaylistDisplayToggle->pIndicatorMarkColor)
        *pPlaylistDisplayToggle->pIndicatorMarkColor = GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    pPlaylistDisplayToggle->SetSelectedIndex(0, false);

    pDeleteConfirmToggle = pPlaylistHeaderRow->EmplaceChild<GLToggleButton>(3, 18018);
    pDeleteConfirmToggle->sTextOn = "Confirm On";
    pDeleteConfirmToggle->sTextOff = "Confirm Off";
    pDeleteConfirmToggle->bAutoText = true;
    pDeleteConfirmToggle->bShowIndicator = true;
    pDeleteConfirmToggle->bDrawCheckX = true;
    pDeleteConfirmToggle->IndicatorRatio = 0.22;
    pDeleteConfirmToggle->Alignment = GLButton::TextAlignCenter;
    pDeleteConfirmToggle->FontPx = 14;
    pDeleteConfirmToggle->bScaleFontWithControl = false;
    pDeleteConfirmToggle->TextPaddingPx = 6.0;
    pDeleteConfirmToggle->MinWidthPx = 160.0;
    pDeleteConfirmToggle->MinHeightPx = 32.0;
    pDeleteConfirmToggle->bResizable = false;
    pDeleteConfirmToggle->bDraggable = false;
    StyleButton(pDeleteConfirmToggle, false);
    {
        const GLColor On(0.0f, 0.75f, 0.0f, 1.0f);
        const GLColor Off(0.26f, 0.16f, 0.08f, 1.0f);
        // The palette goes on first and the single colours after it, so that the black text and
        // the green hover and indicator are what remains.
        GLThemeStyles::ApplyTogglePalette(pDeleteConfirmToggle, On, Off, nullptr);
        if (pDeleteConfirmToggle->pTextColor)
            *pDeleteConfirmToggle->pTextColor = GLColor(0.0f, 0.0f, 0.0f, 1.0f);
        for (GLColor* Colour : {pDeleteConfirmToggle->pButtonColorOnHover, pDeleteConfirmToggle->pIndicatorColorOn})
            if (Colour)
                *Colour = On;
    }
    // Shows the setting the panel already holds. The handler is not connected yet, so this causes
    // no status text and no state change.
    pDeleteConfirmToggle->SetChecked(bDeleteConfirmationEnabled, false);

    pPlaylistList = pPlaylistListRow->EmplaceChild<DIVazaduvudListView>(1, 18013);
    pPlaylistListRow->SetChildLayoutWeight(1, 1.0);
    StyleList(pPlaylistList);
    pPlaylistScroll = pPlaylistListRow->EmplaceChild<GLScrollBarV>(2, 18014);
    pPlaylistListRow->SetChildLayoutFixedPx(2, 20.0);
    // Needs pPlaylistList, so it follows the creation of the list.
    UpdatePlaylistDisplayMode();
    pPlaylistList->ColumnHeaders[DIVazaduvudListView::ColumnName] = bPlaylistShowFullPath ? "FilePath" : "FileName";
    // The date column is reused for the track length; code that fills playlist rows has to put the
    // length there.
    pPlaylistList->ColumnHeaders[DIVazaduvudListView::ColumnDate] = "Length";
    pPlaylistList->ColumnVisible[DIVazaduvudListView::ColumnExtension] = false;
    pPlaylistList->ColumnVisible[DIVazaduvudListView::ColumnPermissions] = false;
    pPlaylistList->SetColumnFractions(gldeckpanel_detail::kPlaylistColumnFractions);
    // Size and Length as wide as their texts, the name the rest (ending in "..." there).
    pPlaylistList->bFitColumnsToContent = true;
    // The scroll bar is a sibling of the list in the row, not a part of it, so the two must be
    // linked explicitly.
    pPlaylistList->AttachScrollBar(pPlaylistScroll);

    pSpectrumAnalyzer = pPlaylistSpectrumRow->EmplaceChild<DIDuroSpectrumAnalyzer>(1, 18016);
    pPlaylistSpectrumRow->SetChildLayoutWeight(1, 1.0);

    pBrowserFavouriteRow = DeckBuildColumn(pBrowserColumn, 1, 18021, 2.0, 0.0);
    pBrowserHeaderRow = GLPanelLayout::EmplaceRow(pBrowserColumn, 2, 18026, 0.0, 0.0);
    pBrowserColumn->SetChildLayoutFixedPx(2, 32.0);
    pBrowserListRow = GLPanelLayout::EmplaceRow(pBrowserColumn, 3, 18022, 0.0, 0.0);
    // Of the browser column's parts the list is the weighted one; the folder line above it and the
    // equaliser below it keep fixed heights.
    pBrowserColumn->SetChildLayoutWeight(3, 1.0);
    pBrowserEqRow = GLPanelLayout::EmplaceRow(pBrowserColumn, 4, 18027, 0.0, 0.0);
    pBrowserColumn->SetChildLayoutFixedPx(4, 167.5);

    // The loop below appends to both lists, so they are emptied first to keep pointers from an
    // earlier build out.
    pBrowserFavouriteRows.clear();
    FavouriteButtons.clear();
    // Two rows with one slot button each. A button's place in FavouriteButtons is its slot in
    // FavouritePaths, which ConnectUiSignals relies on when it binds the clicks.
    for (int i = 0; i < 2; ++i) {
        GLPanel* Row = GLPanelLayout::EmplaceRow(pBrowserFavouriteRow, i + 1, 180211 + i, 2.0, 0.0);
        pBrowserFavouriteRow->SetChildLayoutFixedPx(i + 1, 44.0);
        pBrowserFavouriteRows.push_back(Row);
        auto* Favourite = Row->EmplaceChild<GLButton>(10 + i, 18060 + i);
        Row->SetChildLayoutWeight(10 + i, 1.0);
        FavouriteButtons.push_back(Favourite);
        // The "+" button shares the first row: it keeps 38 px and the weighted slot button takes
        // the rest, so the first slot is narrower than the second.
        if (i == 0) {
            pAddFavouriteButton = DeckBuildButton(Row, 20, 18070, "+", 38.0);
            StyleRedButton(pAddFavouriteButton, true);
        }
    }
    UpdateFavouriteLayout();
    // One menu serves both slots; ContextFavouriteIndex tells the handler which slot it was opened
    // for.
    pFavouriteContextMenu = DeckBuildMenu(pBrowserFavouriteRow, 99, 18079,
                                          {{1, "Open favourite"}, {2, "Set to current path"}, {3, "Clear favourite"}});
    // The menu sits in a laid-out column, so it is given no height.
    pBrowserFavouriteRow->SetChildLayoutFixedPx(99, 0.0);

    pBrowserHeader = pBrowserHeaderRow->EmplaceChild<GLLabel>(1, 18025);
    pBrowserHeader->sText.clear(); // the folder comes with the browser's rows
    pBrowserHeaderRow->SetChildLayoutWeight(1, 1.0);
    StyleLabel(pBrowserHeader, true);
    pBrowserHeader->Alignment = GLLabel::AlignLeft;
    pBrowserHeader->bElideLines = true; // a deep folder or a long stream status ends in "..."
    pBrowserHeader->FontPx = 0;          // and follows the row's height
    if (pBrowserHeader->pTextColor)
        *pBrowserHeader->pTextColor = GetPlaylistNormalTextColor();

    pBrowserList = pBrowserListRow->EmplaceChild<DIVazaduvudListView>(1, 18023);
    pBrowserListRow->SetChildLayoutWeight(1, 1.0);
    StyleList(pBrowserList);
    pBrowserList->bShiftSelectionToggleMode = true;
    // RefreshBrowserRows sets the same visible columns and fractions again for a folder listing; a
    // change here alone would last until the next refresh.
    pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnExtension] = false;
    pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnDate] = false;
    pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnPermissions] = false;
    pBrowserList->SetColumnFractions({0.84, 0.0, 0.16, 0.0, 0.01});
    pBrowserList->bFitColumnsToContent = true;
    pBrowserScroll = pBrowserListRow->EmplaceChild<GLScrollBarV>(2, 18024);
    pBrowserListRow->SetChildLayoutFixedPx(2, 20.0);
    pBrowserList->AttachScrollBar(pBrowserScroll);

    pEqualizerPanel = pBrowserEqRow->EmplaceChild<DIDuroEqualizerPanel>(1, 18027);
    pBrowserEqRow->SetChildLayoutWeight(1, 1.0);

    // ---- [Transport] -------------------------------------------------------------------
    pTransportTopRow = GLPanelLayout::EmplaceRow(pTransportRow, 1, 18030, 12.0, 0.0);
    pTransportRow->SetChildLayoutFixedPx(1, 76.0);
    pPanRow = GLPanelLayout::EmplaceRow(pTransportRow, 2, 18041, 6.0, 0.0);
    // The lower row gets what is left of the 136 px: 136 less 76 for the top row and 6 for the gap
    // makes 54.
    pTransportRow->SetChildLayoutWeight(2, 1.0);

    pTransportControls = pTransportTopRow->EmplaceChild<GLMediaControls>(1, 18031);
    pTransportTopRow->SetChildLayoutFixedPx(1, 340.0);
    pTransportControls->bDrawPanelBorder = false;
    pTransportControls->bDrawButtonBorders = true;
    pTransportControls->bRainbowIcons = true;
    pTransportControls->PaddingPx = 2.0;
    pTransportControls->GapPx = 5.0;
    pTransportControls->IconPaddingPx = 9.0;
    pTransportControls->MinWidthPx = 220.0;
    pTransportControls->MinHeightPx = 54.0;
    pTransportControls->bResizable = true;
    pTransportControls->bDraggable = false;
    pTransportControls->ResizeHandlePx = 14.0;

    pSeekScrollBar = pTransportTopRow->EmplaceChild<DIDuroSeekBar>(2, 18033);
    // The seek bar takes the width beside the 340 px of media controls.
    pTransportTopRow->SetChildLayoutWeight(2, 1.0);
    StyleSeekScrollBar(pSeekScrollBar);
    // The bar's value is a fraction of the track from 0 to 1, not seconds; SeekFromBar does the
    // conversion.
    pSeekScrollBar->Value = 0.0;
    pSeekScrollBar->MinWidthPx = 180.0;
    pSeekScrollBar->MinHeightPx = 34.0;
    pSeekScrollBar->bResizable = true;
    pSeekScrollBar->bDraggable = false;
    pSeekScrollBar->ResizeHandlePx = 14.0;

    // Despite its name this is a button: a click on it runs ToggleMute.
    pVolumeLabel = pPanRow->EmplaceChild<DIDuroIconButton>(1, 18034);
    pVolumeLabel->Icon = DIDuroIconButton::IconVolume;
    pVolumeLabel->sText.clear();
    pVolumeLabel->bToggled = false;
    pVolumeLabel->bMuted = false;
    StyleButton(pVolumeLabel, false);
    pVolumeLabel->MinWidthPx = 60.0;
    pVolumeLabel->MinHeightPx = 32.0;

    pVolumeSlider = pPanRow->EmplaceChild<DIDuroVolumeSlider>(2, 18035);
    StyleSlider(pVolumeSlider, false);
    // Normal volume, 1.0, lies at two thirds of the travel; the last third amplifies up to 1.5.
    pVolumeSlider->SetRange(0.0, 1.5);
    pVolumeSlider->Step = 0.01;
    pVolumeSlider->ThumbRatio = 0.08;
    pVolumeSlider->MinWidthPx = 180.0;
    pVolumeSlider->MinHeightPx = 32.0;
    pVolumeSlider->bResizable = true;
    pVolumeSlider->ResizeHandlePx = 14.0;
    {
        bool Playing = false, Paused = false;
        double Position = 0.0, Duration = 0.0, Volume = 1.0;
        // The flags and times are required by the call but not used here. Volume is set again on
        // failure, so nothing the call may have written to it counts.
        if (!GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume))
            Volume = 1.0;
        pVolumeSlider->SetValue(Volume, false);
        // Read back from the slider, so the mute state follows the value the slider really holds
        // and not the one it was offered.
        const double Shown = pVolumeSlider->Value;
        bMuted = Shown <= 0.0;
        // A start at zero counts as muted and leaves VolumeBeforeMute alone; storing 0 there would
        // lose the level to go back to.
        if (Shown > 0.0)
            VolumeBeforeMute = Shown;
    }

    // Like the radio table but without widths, since ApplyLowerTransportLayout is called once the
    // row is complete.
    struct LowerButtonRow
    {
        GLButton** Member;
        int Key, Id;
        const char* Text;
        bool bActive;
    };
    const LowerButtonRow LowerButtons[] = {
        {&pUndoButton, 3, 18042, "Undo", false},      {&pRedoButton, 4, 18043, "Redo", false},
        {&pEnqueueButton, 5, 18038, "Enqueue", true}, {&pRemoveButton, 6, 18039, "Remove", true},
        {&pRenameButton, 7, 18044, "Rename", true},   {&pDeleteButton, 8, 18040, "Delete", true},
    };
    // Keys 3 to 8 continue after the volume button and slider at 1 and 2; shuffle and loop follow
    // at 9 and 10.
    for (const LowerButtonRow& Row : LowerButtons) {
        GLButton* Button = pPanRow->EmplaceChild<GLButton>(Row.Key, Row.Id);
        Button->sText = Row.Text;
        StyleRedButton(Button, Row.bActive);
        Button->BorderWidth = 2.0;
        Button->TextPaddingPx = 5.0;
        Button->FontPx = 28;
        Button->bScaleFontWithControl = true;
        Button->bResizable = false;
        *Row.Member = Button;
    }
    for (DIDuroIconButton** Mode : {&pShuffleButton, &pLoopButton}) {
        const bool bShuffle = Mode == &pShuffleButton;
        auto* Button = pPanRow->EmplaceChild<DIDuroIconButton>(bShuffle ? 9 : 10, bShuffle ? 18036 : 18037);
        Button->Icon = bShuffle ? DIDuroIconButton::IconShuffle : DIDuroIconButton::IconLoop;
        Button->sText.clear();
        Button->bRainbow = false;
        // The toggled look comes from the stored play modes, and the red or green style is chosen
        // from that same flag.
        Button->bToggled = bShuffle ? bShufflePlay : bLoopPlaylist;
        StyleRedGreenButton(Button, Button->bToggled);
        Button->MinWidthPx = 44.0;
        Button->MinHeightPx = 32.0;
        Button->ResizeHandlePx = 12.0;
        *Mode = Button;
    }
    // Runs after the last of the row's ten children is created, so that the layout finds them all.
    // The three updates after it bring the buttons in line with the current state.
    ApplyLowerTransportLayout();
    UpdateUndoRedoButtons();
    UpdatePlaybackModeButtons();
    UpdateVolumeButtonState();

    // ---- [Overlays] --------------------------------------------------------------------
    pRenameOverlay = DeckBuildOverlay(this, 90, 18090);
    pRenameDialog = pRenameOverlay->EmplaceChild<GLPanel>(1, 18091);
    // Centred: 0.24 to 0.76 is 52 percent of the width, and 0.34 to 0.66 is 32 percent of the
    // height.
    pRenameDialog->SX1 = 0.24, pRenameDialog->SY1 = 0.34, pRenameDialog->SX2 = 0.76, pRenameDialog->SY2 = 0.66;
    StylePanel(pRenameDialog, true);
    // The overlay lays out nothing, but the dialog does stack its title, input and button row.
    // Their heights of 42, 46 and 44 and two gaps of 10 need 152 px before padding.
    GLPanelLayout::ConfigureLinearPanel(pRenameDialog, GLPanel::LayoutVertical, 10.0, 18.0);
    pRenameDialog->bHasBackground = true;
    pRenameTitleLabel = pRenameDialog->EmplaceChild<GLLabel>(1, 18092);
    pRenameTitleLabel->sText = "Rename playlist";
    StyleLabel(pRenameTitleLabel, true);
    pRenameDialog->SetChildLayoutFixedPx(1, 42.0);
    pPlaylistRenameInput = pRenameDialog->EmplaceChild<GLTextInput>(2, 18093);
    StyleTextInput(pPlaylistRenameInput);
    pPlaylistRenameInput->Placeholder = "Playlist name";
    pRenameDialog->SetChildLayoutFixedPx(2, 46.0);
    GLPanel* RenameButtons = GLPanelLayout::EmplaceRow(pRenameDialog, 3, 18094, 10.0, 0.0);
    pRenameDialog->SetChildLayoutFixedPx(3, 44.0);
    pRenameConfirmButton = DeckBuildButton(RenameButtons, 2, 18095, "Rename", 140.0);
    StyleButton(pRenameConfirmButton, true);
    pRenameCancelButton = DeckBuildButton(RenameButtons, 3, 18096, "Cancel", 120.0);
    StyleButton(pRenameCancelButton, false);
    // Closed until its owner opens it; the key routing tests the dialog and the input.
    for (GLChildWindow* Closed : std::initializer_list<GLChildWindow*>{pRenameDialog, pPlaylistRenameInput}) {
        Closed->bVisible = false;
        Closed->bActive = false;
    }
    UpdateRenameDialogVisibility(false);

    pDeleteConfirmOverlay = DeckBuildOverlay(this, 91, 18097);
    pDeleteConfirmDialog = pDeleteConfirmOverlay->EmplaceChild<GLPanel>(1, 18098);
    // Much larger than the rename dialog, 92 percent of the width and 76 percent of the height,
    // which leaves room for a long question.
    pDeleteConfirmDialog->SX1 = 0.04, pDeleteConfirmDialog->SY1 = 0.12;
    pDeleteConfirmDialog->SX2 = 0.96, pDeleteConfirmDialog->SY2 = 0.88;
    StylePanel(pDeleteConfirmDialog, true);
    GLPanelLayout::ConfigureLinearPanel(pDeleteConfirmDialog, GLPanel::LayoutVertical, 10.0, 18.0);
    pDeleteConfirmDialog->bHasBackground = true;
    pDeleteConfirmTitleLabel = pDeleteConfirmDialog->EmplaceChild<GLLabel>(1, 18099);
    pDeleteConfirmTitleLabel->sText = "Move selected item(s) to DIDuro trash?";
    StyleLabel(pDeleteConfirmTitleLabel, true);
    pDeleteConfirmTitleLabel->FontPx = 28;
    // The text keeps size 28 and wraps to at most three lines within the 210 px set below, rather
    // than growing with the label.
    pDeleteConfirmTitleLabel->bScaleFontWithControl = false;
    pDeleteConfirmTitleLabel->bWrapText = true;
    pDeleteConfirmTitleLabel->MaxVisibleLines = 3;
    pDeleteConfirmTitleLabel->Alignment = GLLabel::AlignCenter;
    pDeleteConfirmDialog->SetChildLayoutFixedPx(1, 210.0);
    GLPanel* ConfirmButtons = GLPanelLayout::EmplaceRow(pDeleteConfirmDialog, 2, 18100, 10.0, 0.0);
    pDeleteConfirmDialog->SetChildLayoutFixedPx(2, 60.0);
    // Two invisible spacers of equal weight centre the buttons. In a row 600 px wide, two buttons
    // of 120 and three gaps of 10 leave 330, so each spacer gets 165.
    for (int Key : {1, 4}) {
        GLPanel* Spacer = ConfirmButtons->EmplaceChild<GLPanel>(Key, Key == 1 ? 18103 : 18104);
        Spacer->bHasBackground = false;
        Spacer->bHasBorder = false;
        ConfirmButtons->SetChildLayoutWeight(Key, 1.0);
    }
    pDeleteConfirmYesButton = DeckBuildButton(ConfirmButtons, 2, 18101, "Yes", 120.0);
    StyleButton(pDeleteConfirmYesButton, false);
    pDeleteConfirmNoButton = DeckBuildButton(ConfirmButtons, 3, 18102, "No", 120.0);
    StyleButton(pDeleteConfirmNoButton, false);
    // Spacers were added first; the buttons sit between them.
    ConfirmButtons->ChildOrder = {1, 2, 3, 4};
    // Called once both buttons exist, after their plain style is set, so its colours come last.
    UpdateDeleteConfirmButtonStyles();
    pDeleteConfirmDialog->bVisible = false;
    pDeleteConfirmDialog->bActive = false;
    UpdateDeleteConfirmDialogVisibility(false);

    // Key 5, the radio row, belongs directly under the tabs although its number is higher. The
    // overlays 90 and 91 stay at the end, after the rows they cover. A new direct child needs a
    // place in this list.
    ChildOrder = {1, 5, 2, 3, 4, 90, 91};
    UpdateNowPlayingLabel(std::string());

    // ---- [Menus] -----------------------------------------------------------------------
    // The equaliser value tip lives outside the tree and is drawn by Render over it.
    pEqualizerValueTip = std::make_unique<GLToolTip>(18110);
    // As the tip has no parent in the tree, its window is set by hand, and that happens before
    // Init.
    pEqualizerValueTip->pParentGLWindow = pParentGLWindow;
    pEqualizerValueTip->Init();
    pEqualizerValueTip->bActive = false;
    pEqualizerValueTip->bVisible = false;
    pEqualizerValueTip->Hide();
    if (pEqualizerValueTip->pBackColor)
        *pEqualizerValueTip->pBackColor = GLColor(0.02f, 0.02f, 0.02f, 0.92f);
    if (pEqualizerValueTip->pBorderColor)
        *pEqualizerValueTip->pBorderColor = GLColor(0.95f, 0.90f, 0.18f, 1.0f);
    if (pEqualizerValueTip->pTextColor)
        *pEqualizerValueTip->pTextColor = GLColor(1.0f, 0.94f, 0.18f, 1.0f);
    pEqualizerValueTip->BorderWidth = 2.0;
    pEqualizerValueTip->PaddingPx = 8.0;
    pEqualizerValueTip->MarginPx = 6.0;
    // A fixed size keeps the tip from changing shape as the gain text grows or shrinks while a
    // band is moved.
    pEqualizerValueTip->FixedWidthPx = 124.0;
    pEqualizerValueTip->FixedHeightPx = 36.0;
    pEqualizerValueTip->FontPx = 14;
    pEqualizerValueTip->bScaleFontWithControl = true;

    ApplyBrowserLayout();
    // The stored gains go to the equaliser before its signals are connected, so loading them does
    // not look like a change by the user.
    ApplyEqualizerStateToPanel();
    // Tab moves between the two lists; the buttons and inputs are not part of this order.
    SetTabFocusOrder({pPlaylistList, pBrowserList});

    ConnectUiSignals();
}

// ---- [Wiring] -------------------------------------------------------------------------------

void DIDuroPanel::ConnectUiSignals()
{
    if (pSpectrumAnalyzer)
        pSpectrumAnalyzer->SignalStatus.connect([this](std::string Text) { SetStatus(Text); });
    for (std::size_t i = 0; i < FavouriteButtons.size(); ++i) {
        // Each handler captures its own copy of the index. A reference to the loop counter would
        // be dangling by the time of the click.
        const int Index = static_cast<int>(i);
        FavouriteButtons[i]->SignalButtonClick.connect([this, Index] { OpenFavourite(Index); });
        FavouriteButtons[i]->SignalButtonRightClick.connect([this, Index] { OpenFavouriteContextMenu(Index); });
    }
    if (pAddFavouriteButton)
        pAddFavouriteButton->SignalButtonClick.connect([this] { AddCurrentPathToFavourites(); });
    if (pFavouriteContextMenu)
        pFavouriteContextMenu->SignalItemSelected.connect([this](int Item) {
            // Negative means that no slot has been chosen for the menu, and the item is then
            // ignored.
            if (ContextFavouriteIndex < 0)
                return;
            if (Item == 1)
                OpenFavourite(ContextFavouriteIndex);
            else if (Item == 2)
                SetFavouriteToCurrentPath(ContextFavouriteIndex);
            else if (Item == 3)
                ClearFavourite(ContextFavouriteIndex);
        });
    if (pPlaylistDisplayToggle)
        pPlaylistDisplayToggle->SignalSelectionChanged.connect([this](int Index) {
            // Index 1 is "Path", the second option added in BuildUi. The flag must be set before
            // the two calls after it, so that the rows are rebuilt in the new mode.
            bPlaylistShowFullPath = Index == 1;
            UpdatePlaylistDisplayMode();
            RefreshPlaylistRows(false);
            SetStatus(std::string("Playlist display: ") + (bPlaylistShowFullPath ? "full path" : "file name"));
            MarkDeckStateChanged();
        });
    if (pDeleteConfirmToggle)
        pDeleteConfirmToggle->SignalToggled.connect([this](bool bChecked) {
            bDeleteConfirmationEnabled = bChecked;
            SetStatus(std::string("Delete confirmation: ") + (bChecked ? "on" : "off"));
            MarkDeckStateChanged();
        });
    if (pRadioUrlInput)
        pRadioUrlInput->SignalSubmitted.connect([this](std::string) {
            // Enter has two meanings: text that looks like a web address is added as a station,
            // and other text renames the selected station. A search needs the Find button.
            if (pRadioUrlInput && gldeckpanel_detail::LooksLikeHttpUrl(pRadioUrlInput->Text))
                AddRadioStationFromInput();
            else
                RenameSelectedRadioStationFromInput();
        });
    // The buttons whose slot takes no argument. Those that pass a value, such as delete and tab
    // scrolling, are wired one by one outside the table. Icon buttons fit in as well, since they
    // are GLButtons.
    const std::pair<GLButton*, void (DIDuroPanel::*)()> ButtonSlots[] = {
        {pRadioAddButton, &DIDuroPanel::AddRadioStationFromInput},
        {pRadioFindButton, &DIDuroPanel::SearchRadioStationsFromInput},
        {pRadioRenameButton, &DIDuroPanel::RenameSelectedRadioStationFromInput},
        {pRadioPlayButton, &DIDuroPanel::PlaySelectedRadioStation},
        {pRadioStopButton, &DIDuroPanel::StopRadioPlayback},
        {pRadioFavouriteButton, &DIDuroPanel::ToggleSelectedRadioFavourite},
        {pRadioDeleteButton, &DIDuroPanel::DeleteSelectedRadioStation},
        {pRadioRecordButton, &DIDuroPanel::ToggleRadioRecording},
        {pUndoButton, &DIDuroPanel::UndoLastAction},
        {pRedoButton, &DIDuroPanel::RedoLastAction},
        {pEnqueueButton, &DIDuroPanel::EnqueueSelectedBrowserEntry},
        {pRemoveButton, &DIDuroPanel::RemoveSelectedPlaylistEntry},
        {pRenameButton, &DIDuroPanel::BeginRenameSelectedItem},
        {pShuffleButton, &DIDuroPanel::ToggleShuffle},
        {pLoopButton, &DIDuroPanel::ToggleLoop},
        {pVolumeLabel, &DIDuroPanel::ToggleMute},
        {pRefreshPlaylistButton, &DIDuroPanel::OpenRefreshPlaylistsConfirmationDialog},
        {pRenameConfirmButton, &DIDuroPanel::CommitRenamePlaylist},
        {pRenameCancelButton, &DIDuroPanel::CancelRenamePlaylist},
        {pDeleteConfirmYesButton, &DIDuroPanel::ConfirmActiveConfirmationDialog},
        {pDeleteConfirmNoButton, &DIDuroPanel::CancelDeleteConfirmation},
    };
    // Buttons that were not created are skipped. Slot is captured by an initialiser because C++17
    // does not let a lambda capture a structured binding by its plain name.
    for (const auto& [Button, Slot] : ButtonSlots)
        if (Button)
            Button->SignalButtonClick.connect([this, Slot = Slot] { (this->*Slot)(); });
    if (pDeleteButton)
        pDeleteButton->SignalButtonClick.connect([this] { DeleteSelectedItem(false); });
    // The argument is the direction: -1 for the left button and +1 for the right.
    if (pPlaylistTabScrollLeftButton)
        pPlaylistTabScrollLeftButton->SignalButtonClick.connect([this] { ScrollPlaylistTabs(-1); });
    if (pPlaylistTabScrollRightButton)
        pPlaylistTabScrollRightButton->SignalButtonClick.connect([this] { ScrollPlaylistTabs(+1); });

    if (pPlaylistList) {
        pPlaylistList->SignalSelectionChanged.connect([this](int Index) {
            // bBrowserHasFocus records which list was used last. The handlers of both lists set it
            // first, before any early return.
            bBrowserHasFocus = false;
            // The same list shows the stations in radio mode. The index then means a station and
            // must not be written into the active playlist, hence the return.
            if (bRadioMode) {
                SelectedRadioStationIndex = Index;
                RefreshRadioDetailRows();
                return;
            }
            // With no playlists there is no active one to write to, so the selection stays in the
            // view alone.
            if (!PlaylistManager.Playlists.empty())
                PlaylistManager.ActivePlaylist().SelectedIndex = Index;
            SyncPlaylistMarksFromView();
            LoadSelectedPlaylistWaveformFromCache();
            // The selection is taken over either way; with bSuppressAutoSave set it just does not
            // mark the deck state as changed.
            if (!bSuppressAutoSave)
                MarkDeckStateChanged();
        });
        pPlaylistList->SignalItemActivated.connect([this](int) {
            bBrowserHasFocus = false;
            if (bRadioMode)
                PlaySelectedRadioStation();
            else
                PlaySelectedTrack();
        });
        pPlaylistList->SignalRowContextRequested.connect([this](int Index, int, double X, double Y) {
            bBrowserHasFocus = false;
            if (!bRadioMode)
                OpenRowContextMenu(false, Index, X, Y);
        });
    }
    if (pBrowserList) {
        pBrowserList->SignalSelectionChanged.connect([this](int) { bBrowserHasFocus = true; });
        pBrowserList->SignalItemActivated.connect([this](int) {
            bBrowserHasFocus = true;
            // In radio mode the rows are not folder entries, so activating one must not open a
            // path from BrowserEntries.
            if (!bRadioMode)
                ActivateSelectedBrowserEntry();
        });
        pBrowserList->SignalRowContextRequested.connect([this](int Index, int, double X, double Y) {
            bBrowserHasFocus = true;
            if (!bRadioMode)
                OpenRowContextMenu(true, Index, X, Y);
        });
    }

    if (pEqualizerPanel) {
        pEqualizerPanel->SignalBandChanged.connect([this](std::uint64_t Band, double GainDb) {
            // Band is unsigned, so this one comparison covers every bad index before it is used
            // for the gains and the label.
            if (Band >= EqualizerBandGainsDb.size())
                return;
            // Rounds to the nearest half decibel: 3.3 doubled is 6.6, which rounds to 7 and gives
            // 3.5. Likewise -2.2 becomes -2.0.
            double Stored = std::round(2.0 * GainDb) / 2.0;
            // Has to come before the clamp, which would let NaN through and turn infinity into 18
            // dB. Both become 0 here.
            if (!std::isfinite(Stored))
                Stored = 0.0;
            Stored = std::clamp(Stored, -kDeckBuildEqMaxGainDb, kDeckBuildEqMaxGainDb);
            EqualizerBandGainsDb[Band] = Stored;
            // The service is handed the full set of gains together with the on/off flag, so a band
            // moved while the equaliser is off changes the gains without switching it on.
            if (MediaService)
                MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
            ShowEqualizerValueTip(Band, Stored);
            SetStatus(std::string("EQ band ") + kDeckBuildBandLabels[Band] + " changed to " +
                      gldeckpanel_detail::FormatEqualizerBandGain(Stored));
            QueueEqualizerStateSave();
        });
        pEqualizerPanel->SignalEnabledChanged.connect([this](bool bEnabled) {
            // The flag alone changes; the gains are kept, so switching off and on again brings the
            // same curve back.
            bEqualizerEnabled = bEnabled;
            if (MediaService)
                MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
            SetStatus(std::string("EQ ") + (bEnabled ? "enabled" : "disabled"));
            QueueEqualizerStateSave();
        });
        pEqualizerPanel->SignalResetRequested.connect([this] {
            // Flattens the gains but leaves the equaliser on or off as it was. The tip is hidden
            // below, because it may still show a gain from before the reset.
            EqualizerBandGainsDb.fill(0.0);
            if (MediaService)
                MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
            HideEqualizerValueTip();
            SetStatus("EQ reset to flat.");
            QueueEqualizerStateSave();
        });
    }

    if (pTransportControls)
        pTransportControls->SignalButtonClick.connect([this](int Button) {
            switch (Button) {
            case GLMediaControls::ButtonPrevious: PreviousTrack(); break;
            case GLMediaControls::ButtonPause: {
                // Only pauses: a paused or stopped deck stays as it is.
                bool Playing = false, Paused = false;
                double Position = 0.0, Duration = 0.0, Volume = 0.0;
                // The order of the conditions matters: TogglePause comes last and is reached only
                // while playing and not paused. Called on a paused deck, the toggle would resume
                // it.
                if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) && Playing && !Paused &&
                    MediaService && MediaService->TogglePause())
                    SetStatus("Paused.");
                break;
            }
            case GLMediaControls::ButtonPlay: PlayPause(); break;
            case GLMediaControls::ButtonStop: StopPlayback(); break;
            case GLMediaControls::ButtonNext: NextTrack(); break;
            default: break;
            }
        });
    if (pSeekScrollBar) {
        pSeekScrollBar->SignalValueChanged.connect([this](double V) {
            // During a drag the changes are ignored and the release below seeks once. Changes
            // without a drag seek at once.
            if (pSeekScrollBar && !pSeekScrollBar->bDragging)
                SeekFromBar(V);
        });
        pSeekScrollBar->SignalDragEnd.connect([this](double V) { SeekFromBar(V); });
    }
    if (pVolumeSlider) {
        pVolumeSlider->SignalValueChanged.connect([this](double V) {
            // The same split as for the seek bar: a drag sets the volume when it ends, other
            // changes set it immediately.
            if (pVolumeSlider && !pVolumeSlider->bDragging)
                SetVolume(V, false, true);
        });
        pVolumeSlider->SignalDragEnd.connect([this](double V) { SetVolume(V, false, true); });
    }
    if (pPlaylistRenameInput)
        pPlaylistRenameInput->SignalSubmitted.connect([this](std::string) { CommitRenamePlaylist(); });
    if (pPlaylistContextMenu)
        pPlaylistContextMenu->SignalItemSelected.connect([this](int Item) {
            // Negative means that no tab has been chosen for the menu. Items 1 and 2 are the
            // rename and delete entries from BuildUi.
            if (ContextPlaylistIndex < 0)
                return;
            if (Item == 1)
                BeginRenamePlaylist(ContextPlaylistIndex);
            else if (Item == 2)
                DeletePlaylist(ContextPlaylistIndex);
        });
    if (pRowContextMenu)
        pRowContextMenu->SignalItemSelected.connect([this](int Item) {
            if (Item == 1)
                EditContextRow();
        });
}

// Turns the bar's fraction into seconds and seeks there: 0.25 of a 240 s track is 60 s. Without a
// snapshot or a length there is nothing to scale by, and the call does nothing.
void DIDuroPanel::SeekFromBar(double Value)
{
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    // Written as a negated comparison so that a NaN duration is turned away along with zero and
    // negative ones.
    if (!GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) || !(Duration > 0.0))
        return;
    // A value that is not finite goes to the start of the track, and one beyond the ends is held
    // there: 1.2 seeks to the end.
    const double Target = std::clamp(std::isfinite(Value) ? Value : 0.0, 0.0, 1.0) * Duration;
    // The position is recorded for the session just when the seek was accepted; after a refusal
    // the session keeps the old one.
    if (SeekPlaybackTo(Target)) {
        PlaybackSession.SetLastPositionSeconds(Target);
        MarkDeckStateChanged();
    }
}
