// The deck panel's construction: the widget tree BuildUi makes (keys, ids, sizes, visibility),
// who owns the media service, the browser's start folder, the signal wiring driven through
// each widget's own signal, the overlays outside the layout, the equaliser value tip's timer
// and the order of Destroy.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "commander/divazaduvudops.h"
#include "deck_panel_core.h"
#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "deck_ui/diduro_volume_slider.h"
#include "video/glmediacontrols.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gltooltip.h"

namespace {

using deck_panel_test::DeckCoreTest;

// The listener captures the fixture itself. DeckCoreTest::TearDown destroys the panel before the
// fixture's members go, so no status signal can reach StatusLines after it is gone.
class build : public DeckCoreTest
{
protected:
    // Holds every sentence the panel emits, in order. It only grows, so a test clears it before
    // the step whose lines it compares as a whole.
    std::vector<std::string> StatusLines;
    // MakePanel has already run Init when the listener is connected, so sentences emitted during
    // Init are not recorded. A test that needs those must connect its listener first, as the last
    // test here does.
    DIDuroPanel& MakeListenedPanel()
    {
        DIDuroPanel& Deck = MakePanel();
        Deck.SignalStatusChanged.connect([this](std::string Text) { StatusLines.push_back(Text); });
        return Deck;
    }
};

// Gives null for a null parent, and also when the child is of some other type, because the cast
// then fails. A comparison with an expected panel therefore fails instead of reading a wrong
// object.
GLPanel* BuildChildPanel(GLPanel* Parent, int Key)
{
    return Parent ? dynamic_cast<GLPanel*>(Parent->GetChild(Key)) : nullptr;
}

// -1: no hint of that kind.
double BuildFixedHint(const GLPanel& Parent, int Key)
{
    // find leaves the const map untouched and tells a missing hint from a stored 0: the closed
    // radio row has a real hint of 0.0, while the main row has none and yields -1.0.
    const auto It = Parent.AutoLayoutFixedPx.find(Key);
    return It == Parent.AutoLayoutFixedPx.end() ? -1.0 : It->second;
}
// Weights are looked up the same way as fixed sizes. A real weight is never negative in the table
// below, so -1.0 cannot be mistaken for one.
double BuildWeightHint(const GLPanel& Parent, int Key)
{
    const auto It = Parent.AutoLayoutWeights.find(Key);
    return It == Parent.AutoLayoutWeights.end() ? -1.0 : It->second;
}

} // namespace

// Walks one table of expected widgets, then checks what the table cannot express: child order, the
// favourite rows, the menus, the value tip and the starting state. No frame is rendered, so it
// sees only what construction left behind.
TEST_F(build, TreeHoldsEveryRowWithItsIdSizeAndVisibility)
{
    DIDuroPanel& Deck = MakePanel();

    struct Row
    {
        const char* Name;
        GLPanel* Parent;
        // The lookup goes by parent and key, never by id, because ids repeat: 18011 is both the
        // playlist header row and the header inside it, and 18030 is both the radio Add button and
        // the transport's top row.
        int Key;
        unsigned long long Id;
        double FixedPx;   // -1: none
        double Weight;    // -1: none
        bool bVisible;
        // Both sides are compared as plain addresses. The member pointer becomes void directly
        // from its own widget type, so the two match only while GLChildWindow sits at the very
        // start of that type. A base placed before it would break the comparison, though the
        // widget is the same.
        const void* Member; // the member pointer the child must be, or null to skip
    };
    GLPanel* Tab = Deck.pTabRow;
    GLPanel* Main = Deck.pMainRow;
    // Filling the table only copies pointers out of the panel, so it must come after MakePanel. A
    // parent that was never built is copied as null and reported by name in the loop below.
    const Row Rows[] = {
        {"tab row", &Deck, 1, 18001, 44.0, -1.0, true, Deck.pTabRow},
        {"radio row", &Deck, 5, 18028, 0.0, -1.0, false, Deck.pRadioControlRow},
        {"now playing", &Deck, 2, 18004, 48.0, -1.0, true, Deck.pNowPlayingRow},
        {"main row", &Deck, 3, 18002, -1.0, 1.0, true, Deck.pMainRow},
        {"transport", &Deck, 4, 18003, 136.0, -1.0, true, Deck.pTransportRow},
        {"rename overlay", &Deck, 90, 18090, -1.0, -1.0, false, Deck.pRenameOverlay},
        {"confirm overlay", &Deck, 91, 18097, -1.0, -1.0, false, Deck.pDeleteConfirmOverlay},
        {"<", Tab, 198, 18198, 34.0, -1.0, false, Deck.pPlaylistTabScrollLeftButton},
        {">", Tab, 200, 18200, 34.0, -1.0, false, Deck.pPlaylistTabScrollRightButton},
        {"rescan", Tab, 201, 18201, 78.0, -1.0, true, Deck.pRefreshPlaylistButton},
        {"+", Tab, 199, 18199, 50.0, -1.0, true, nullptr},
        {"Radio", Tab, 202, 18202, 92.0, -1.0, true, Deck.pRadioModeButton},
        {"tab menu", Tab, 196, 18196, -1.0, -1.0, false, Deck.pPlaylistContextMenu},
        {"radio input", Deck.pRadioControlRow, 1, 18029, -1.0, 1.0, true, Deck.pRadioUrlInput},
        {"radio Add", Deck.pRadioControlRow, 2, 18030, 76.0, -1.0, true, Deck.pRadioAddButton},
        {"radio Find", Deck.pRadioControlRow, 3, 18037, 82.0, -1.0, true, Deck.pRadioFindButton},
        {"radio Rename", Deck.pRadioControlRow, 4, 18031, 132.0, -1.0, true, Deck.pRadioRenameButton},
        {"radio Play", Deck.pRadioControlRow, 5, 18032, 82.0, -1.0, true, Deck.pRadioPlayButton},
        {"radio Stop", Deck.pRadioControlRow, 6, 18033, 82.0, -1.0, true, Deck.pRadioStopButton},
        {"radio *", Deck.pRadioControlRow, 7, 18034, 70.0, -1.0, true, Deck.pRadioFavouriteButton},
        {"radio Delete", Deck.pRadioControlRow, 8, 18035, 116.0, -1.0, true, Deck.pRadioDeleteButton},
        {"radio REC", Deck.pRadioControlRow, 9, 18036, 116.0, -1.0, true, Deck.pRadioRecordButton},
        {"now label", Deck.pNowPlayingRow, 1, 18005, 320.0, -1.0, true, Deck.pNowPlayingLabel},
        {"track label", Deck.pNowPlayingRow, 2, 18006, -1.0, 1.0, true, Deck.pNowPlayingTrackLabel},
        {"playlist column", Main, 1, 18010, -1.0, 0.53, true, Deck.pPlaylistColumn},
        {"browser column", Main, 2, 18020, -1.0, 0.47, true, Deck.pBrowserColumn},
        {"row menu", Main, 197, 18197, 0.0, -1.0, false, Deck.pRowContextMenu},
        {"playlist header row", Deck.pPlaylistColumn, 1, 18011, 44.0, -1.0, true, Deck.pPlaylistHeaderRow},
        {"playlist list row", Deck.pPlaylistColumn, 2, 18012, -1.0, 1.0, true, Deck.pPlaylistListRow},
        {"spectrum row", Deck.pPlaylistColumn, 3, 18015, 163.0, -1.0, true, Deck.pPlaylistSpectrumRow},
        {"playlist header", Deck.pPlaylistHeaderRow, 1, 18011, -1.0, -1.0, true, Deck.pPlaylistHeader},
        {"display toggle", Deck.pPlaylistHeaderRow, 2, 18017, -1.0, -1.0, true, Deck.pPlaylistDisplayToggle},
        {"confirm toggle", Deck.pPlaylistHeaderRow, 3, 18018, -1.0, -1.0, true, Deck.pDeleteConfirmToggle},
        {"playlist list", Deck.pPlaylistListRow, 1, 18013, -1.0, 1.0, true, Deck.pPlaylistList},
        {"playlist scroll", Deck.pPlaylistListRow, 2, 18014, 20.0, -1.0, true, Deck.pPlaylistScroll},
        {"analyser", Deck.pPlaylistSpectrumRow, 1, 18016, -1.0, 1.0, true, Deck.pSpectrumAnalyzer},
        {"favourites", Deck.pBrowserColumn, 1, 18021, 90.0, -1.0, true, Deck.pBrowserFavouriteRow},
        {"browser header row", Deck.pBrowserColumn, 2, 18026, 32.0, -1.0, true, Deck.pBrowserHeaderRow},
        {"browser list row", Deck.pBrowserColumn, 3, 18022, -1.0, 1.0, true, Deck.pBrowserListRow},
        {"eq row", Deck.pBrowserColumn, 4, 18027, 167.5, -1.0, true, Deck.pBrowserEqRow},
        {"favourite menu", Deck.pBrowserFavouriteRow, 99, 18079, 0.0, -1.0, false, Deck.pFavouriteContextMenu},
        {"browser header", Deck.pBrowserHeaderRow, 1, 18025, -1.0, 1.0, true, Deck.pBrowserHeader},
        {"browser list", Deck.pBrowserListRow, 1, 18023, -1.0, 1.0, true, Deck.pBrowserList},
        {"browser scroll", Deck.pBrowserListRow, 2, 18024, 20.0, -1.0, true, Deck.pBrowserScroll},
        {"equaliser", Deck.pBrowserEqRow, 1, 18027, -1.0, 1.0, true, Deck.pEqualizerPanel},
        {"top row", Deck.pTransportRow, 1, 18030, 76.0, -1.0, true, Deck.pTransportTopRow},
        {"pan row", Deck.pTransportRow, 2, 18041, -1.0, 1.0, true, Deck.pPanRow},
        {"transport bar", Deck.pTransportTopRow, 1, 18031, 340.0, -1.0, true, Deck.pTransportControls},
        {"seek bar", Deck.pTransportTopRow, 2, 18033, -1.0, 1.0, true, Deck.pSeekScrollBar},
        {"volume icon", Deck.pPanRow, 1, 18034, 52.0, -1.0, true, Deck.pVolumeLabel},
        {"volume slider", Deck.pPanRow, 2, 18035, -1.0, 1.0, true, Deck.pVolumeSlider},
        {"Undo", Deck.pPanRow, 3, 18042, 108.0, -1.0, true, Deck.pUndoButton},
        {"Redo", Deck.pPanRow, 4, 18043, 108.0, -1.0, true, Deck.pRedoButton},
        {"Enqueue", Deck.pPanRow, 5, 18038, 172.0, -1.0, true, Deck.pEnqueueButton},
        {"Remove", Deck.pPanRow, 6, 18039, 156.0, -1.0, true, Deck.pRemoveButton},
        {"Rename", Deck.pPanRow, 7, 18044, 144.0, -1.0, true, Deck.pRenameButton},
        {"Delete", Deck.pPanRow, 8, 18040, 144.0, -1.0, true, Deck.pDeleteButton},
        {"shuffle", Deck.pPanRow, 9, 18036, 48.0, -1.0, true, Deck.pShuffleButton},
        {"loop", Deck.pPanRow, 10, 18037, 48.0, -1.0, true, Deck.pLoopButton},
        {"rename dialog", Deck.pRenameOverlay, 1, 18091, -1.0, -1.0, false, Deck.pRenameDialog},
        {"confirm dialog", Deck.pDeleteConfirmOverlay, 1, 18098, -1.0, -1.0, false, Deck.pDeleteConfirmDialog},
        {"rename title", Deck.pRenameDialog, 1, 18092, 42.0, -1.0, true, Deck.pRenameTitleLabel},
        {"rename input", Deck.pRenameDialog, 2, 18093, 46.0, -1.0, false, Deck.pPlaylistRenameInput},
        {"confirm title", Deck.pDeleteConfirmDialog, 1, 18099, 210.0, -1.0, true, Deck.pDeleteConfirmTitleLabel},
    };
    for (const Row& R : Rows) {
        // Adds the row's name to a failure message, since every row fails on the same source
        // lines.
        SCOPED_TRACE(R.Name);
        // An ASSERT leaves the whole test, not just this row, so the rows after a missing parent
        // are not checked. It has to stop here because the next step dereferences the parent.
        ASSERT_NE(R.Parent, nullptr);
        GLChildWindow* Child = R.Parent->GetChild(R.Key);
        ASSERT_NE(Child, nullptr);
        if (R.Member)
            EXPECT_EQ(static_cast<const void*>(Child), R.Member);
        EXPECT_EQ(Child->ChildWindowID, R.Id);
        // Compared for every row, so -1.0 demands that no fixed size exists.
        EXPECT_EQ(BuildFixedHint(*R.Parent, R.Key), R.FixedPx);
        // Unlike the fixed size, a weight of -1.0 skips the check. Exact comparison works for
        // values such as 0.53 because the same literal gives the same double on both sides.
        if (R.Weight >= 0.0)
            EXPECT_EQ(BuildWeightHint(*R.Parent, R.Key), R.Weight);
        // This is the widget's own flag, not whether it can be seen: the confirm title is expected
        // to be true while the dialog around it is expected to be false.
        EXPECT_EQ(Child->bVisible, R.bVisible);
    }

    // The rows in layout order, overlays last and kept out of the layout.
    EXPECT_EQ(Deck.ChildOrder, (std::vector<int>{1, 5, 2, 3, 4, 90, 91}));
    EXPECT_TRUE(Deck.IsChildLayoutExempt(90));
    EXPECT_TRUE(Deck.IsChildLayoutExempt(91));
    EXPECT_EQ(Deck.Layout, GLPanel::LayoutVertical);
    // The closed radio row must be inactive as well as hidden and zero pixels high.
    EXPECT_FALSE(Deck.pRadioControlRow->bActive);
    // The header row's children get their sizes from the first frame on (layout suite).
    // Two favourite rows of 44 px, each with its button; "+" beside the first.
    ASSERT_EQ(Deck.pBrowserFavouriteRows.size(), 2u);
    ASSERT_EQ(Deck.FavouriteButtons.size(), 2u);
    // Keys and ids both follow the index. For i = 1 the row has key 2 and id 180212, and its
    // button has key 11 inside that row and id 18061.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Deck.pBrowserFavouriteRows[i], BuildChildPanel(Deck.pBrowserFavouriteRow, i + 1));
        EXPECT_EQ(Deck.pBrowserFavouriteRows[i]->ChildWindowID, 180211u + i);
        EXPECT_EQ(Deck.pBrowserFavouriteRows[i]->GetChild(10 + i), Deck.FavouriteButtons[i]);
        EXPECT_EQ(Deck.FavouriteButtons[i]->ChildWindowID, 18060u + i);
    }
    EXPECT_EQ(Deck.pBrowserFavouriteRows[0]->GetChild(20), Deck.pAddFavouriteButton);
    // The confirmation buttons sit between two spacers.
    GLPanel* ConfirmRow = BuildChildPanel(Deck.pDeleteConfirmDialog, 2);
    // No panel member points at this row, so it is fetched by key and must be checked before its
    // children are read.
    ASSERT_NE(ConfirmRow, nullptr);
    EXPECT_EQ(ConfirmRow->ChildOrder, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ConfirmRow->GetChild(2), Deck.pDeleteConfirmYesButton);
    EXPECT_EQ(ConfirmRow->GetChild(3), Deck.pDeleteConfirmNoButton);

    // Menus: no trigger, closed, with their items.
    for (GLContextMenu* Menu : {Deck.pFavouriteContextMenu, Deck.pPlaylistContextMenu, Deck.pRowContextMenu}) {
        EXPECT_FALSE(Menu->bRenderTrigger);
        EXPECT_FALSE(Menu->bActive);
        EXPECT_FALSE(Menu->bOpen);
    }
    // The value tip is owned outside the tree, closed and hidden.
    ASSERT_NE(Deck.pEqualizerValueTip, nullptr);
    EXPECT_EQ(Deck.pEqualizerValueTip->ChildWindowID, 18110u);
    EXPECT_FALSE(Deck.pEqualizerValueTip->bOpen);
    EXPECT_FALSE(Deck.pEqualizerValueTip->bVisible);
    EXPECT_EQ(Deck.pEqualizerValueTip->FixedWidthPx, 124.0);
    EXPECT_EQ(Deck.pEqualizerValueTip->FixedHeightPx, 36.0);

    // Initial states.
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, "");
    // Index 0 is the file name display and goes with the FileName header checked below; selecting
    // index 1 changes that header to FilePath.
    EXPECT_EQ(Deck.pPlaylistDisplayToggle->GetSelectedIndex(), 0);
    EXPECT_TRUE(Deck.pDeleteConfirmToggle->bChecked);
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[0], "FileName");
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[3], "Length");
    EXPECT_FALSE(Deck.pPlaylistList->ColumnVisible[1]);
    // Each list must hold the very bar that sits beside it at key 2, or the visible bar and the
    // list would scroll apart.
    EXPECT_EQ(Deck.pPlaylistList->pScrollV, Deck.pPlaylistScroll);
    EXPECT_EQ(Deck.pBrowserList->pScrollV, Deck.pBrowserScroll);
    EXPECT_TRUE(Deck.pBrowserList->bShiftSelectionToggleMode);
    // The slider reaches past the default volume of 1.0, so code that reads it must not take 1.0
    // as the top.
    EXPECT_EQ(Deck.pVolumeSlider->MaxValue, 1.5);
    EXPECT_EQ(Deck.pVolumeSlider->Value, 1.0); // no player: the default volume
    EXPECT_EQ(Deck.pRadioUrlInput->Placeholder, "Stream URL or station search");
    EXPECT_EQ(Deck.TabFocusOrder, (std::vector<GLChildWindow*>{Deck.pPlaylistList, Deck.pBrowserList}));
}

TEST_F(build, PanelOwnsOnlyTheServiceItMadeAndMapsMediaActions)
{
    {
        // The explicit null selects a panel with its own service. MakePanel without an argument
        // passes the scripted Media instead.
        DIDuroPanel& Own = MakePanel(nullptr);
        ASSERT_NE(Own.OwnedMediaService, nullptr);
        EXPECT_EQ(Own.MediaService, Own.OwnedMediaService.get());
        // Zero stands for no registration, which is also what Destroy leaves behind.
        EXPECT_NE(Own.MediaActionHandlerToken, 0u);
        // Destroy and reset are both done here by hand. If the panel were left in place, the next
        // MakePanel would call Destroy on it a second time. The reference Own is dangling after
        // the reset, hence the inner block.
        Own.Destroy();
        Panel.reset(); // frees the service it made (a leak shows under the address sanitizer)
    }

    DIDuroPanel& Given = MakePanel(&Media);
    EXPECT_EQ(Given.OwnedMediaService, nullptr);
    EXPECT_EQ(Given.MediaService, &Media);
    EXPECT_EQ(Media.CountCalls("RegisterExternalActionHandler"), 1);
    // The keys themselves do nothing yet: the handler answers as the panel's key handler.
    EXPECT_FALSE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::NoAction));
    Given.Destroy();
    Panel.reset();
    // The given service outlives the panel and is still usable.
    Media.ClearCalls();
    Media.Stop();
    EXPECT_EQ(Media.CountCalls("Stop"), 1);
    // PlayPause is a real action, yet nobody may answer it now. A handler still registered would
    // call into the freed panel.
    EXPECT_FALSE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::PlayPause));
}

TEST_F(build, BrowserStartsInMusicElseHomeWithTwoFavourites)
{
    // The fixture points HOME at this folder and creates it without a Music folder inside, which
    // is the first case.
    const std::filesystem::path Home = std::string(Dir / "home");
    {
        DIDuroPanel& Deck = MakePanel();
        // The expected path goes through the same canonical form the browser uses, so a symbolic
        // link in the temporary directory's path does not make the two differ.
        EXPECT_EQ(Deck.BrowserDirectory.string(), DIVazaduvudCanonicalizePath(Home.string()));
        ASSERT_EQ(Deck.FavouritePaths.size(), 2u);
        EXPECT_EQ(Deck.FavouritePaths[0], Deck.BrowserDirectory);
        // The second favourite starts as an empty slot, not as a copy of the first.
        EXPECT_TRUE(Deck.FavouritePaths[1].empty());
        Deck.Destroy();
        Panel.reset();
    }
    // Music appears only once the first panel is gone, so the second panel is the one that has to
    // find it.
    std::filesystem::create_directories(Home / "Music");
    DIDuroPanel& Deck = MakePanel();
    EXPECT_EQ(Deck.BrowserDirectory.string(), DIVazaduvudCanonicalizePath((Home / "Music").string()));
    ASSERT_EQ(Deck.FavouritePaths.size(), 2u);
    EXPECT_EQ(Deck.FavouritePaths[0], Deck.BrowserDirectory);
}

// Drives the equaliser through its own signals and checks three effects of each change: the stored
// gain, the call to the service and the status line.
TEST_F(build, EqualiserSignalsStoreRoundedGainsAndTellTheService)
{
    DIDuroPanel& Deck = MakeListenedPanel();
    Media.ClearCalls();
    struct Case
    {
        std::uint64_t Band;
        double Gain;
        double Stored; // NaN: band ignored
        const char* Status;
    };
    // Gains snap to half decibels and stay at or above -18: 7.3 becomes 7.5, -19.0 is held at
    // -18.0, and 0.2 becomes 0, which is written without sign or decimals. Bands run from 0 to 9,
    // so band 10 must change nothing.
    const Case Cases[] = {
        {2, 7.3, 7.5, "EQ band 125 Hz changed to +7.5 dB"},
        {9, -19.0, -18.0, "EQ band 16 kHz changed to -18.0 dB"},
        {0, 0.2, 0.0, "EQ band 31 Hz changed to 0 dB"},
        {10, 5.0, std::nan(""), nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Band);
        StatusLines.clear();
        // Calls pile up over the cases, so each case measures the difference and not the total.
        const int Before = Media.CountCalls("SetEqualizer");
        Deck.pEqualizerPanel->SignalBandChanged.emit(C.Band, C.Gain);
        // The null status marks the ignored band. The continue also keeps band 10 from indexing
        // the gains further down, and its NaN is never compared, as NaN equals nothing.
        if (!C.Status) {
            EXPECT_TRUE(StatusLines.empty());
            EXPECT_EQ(Media.CountCalls("SetEqualizer"), Before);
            continue;
        }
        EXPECT_EQ(Deck.EqualizerBandGainsDb[C.Band], C.Stored);
        EXPECT_EQ(Media.CountCalls("SetEqualizer"), Before + 1);
        ASSERT_EQ(StatusLines.size(), 1u);
        EXPECT_EQ(StatusLines[0], C.Status);
    }

    StatusLines.clear();
    Deck.pEqualizerPanel->SignalEnabledChanged.emit(false);
    EXPECT_FALSE(Deck.bEqualizerEnabled);
    // Bands 2 and 9 still hold 7.5 and -18.0 from the cases above, so the zeros checked next come
    // from the reset.
    Deck.pEqualizerPanel->SignalResetRequested.emit();
    for (double Gain : Deck.EqualizerBandGainsDb)
        EXPECT_EQ(Gain, 0.0);
    EXPECT_EQ(StatusLines, (std::vector<std::string>{"EQ disabled", "EQ reset to flat."}));
    // The last call is the one made by the reset. Its first argument is recorded as text and must
    // still be false: a reset flattens the gains but does not switch the equaliser back on.
    const auto Last = Media.CallsNamed("SetEqualizer").back();
    ASSERT_FALSE(Last.Args.empty());
    EXPECT_EQ(Last.Args[0], "false");
}

TEST_F(build, TogglesListsAndStatusFollowTheirSignals)
{
    DIDuroPanel& Deck = MakeListenedPanel();
    StatusLines.clear();

    Deck.pPlaylistDisplayToggle->SignalSelectionChanged.emit(1);
    EXPECT_TRUE(Deck.bPlaylistShowFullPath);
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[0], "FilePath");
    Deck.pPlaylistDisplayToggle->SignalSelectionChanged.emit(0);
    EXPECT_FALSE(Deck.bPlaylistShowFullPath);
    Deck.pDeleteConfirmToggle->SignalToggled.emit(false);
    EXPECT_FALSE(Deck.bDeleteConfirmationEnabled);
    Deck.pDeleteConfirmToggle->SignalToggled.emit(true);
    // Comparing the whole list checks the order and also that no toggle reported twice.
    EXPECT_EQ(StatusLines, (std::vector<std::string>{"Playlist display: full path", "Playlist display: file name",
                                                     "Delete confirmation: off", "Delete confirmation: on"}));

    // The signals alternate between the two lists, so each expected focus value is the opposite of
    // the one before. A signal that is not wired would leave the old value and fail.
    Deck.pBrowserList->SignalSelectionChanged.emit(0);
    EXPECT_TRUE(Deck.bBrowserHasFocus);
    Deck.pPlaylistList->SignalSelectionChanged.emit(2);
    EXPECT_FALSE(Deck.bBrowserHasFocus);
    // The emitted row number must reach the active playlist, not only the widget.
    EXPECT_EQ(Deck.PlaylistManager.ActivePlaylist().SelectedIndex, 2);
    Deck.pBrowserList->SignalItemActivated.emit(0);
    EXPECT_TRUE(Deck.bBrowserHasFocus);
    Deck.pPlaylistList->SignalItemActivated.emit(0);
    EXPECT_FALSE(Deck.bBrowserHasFocus);
    Deck.pBrowserList->SignalRowContextRequested.emit(0, 0, 0.0, 0.0);
    EXPECT_TRUE(Deck.bBrowserHasFocus);
    Deck.pPlaylistList->SignalRowContextRequested.emit(0, 0, 0.0, 0.0);
    EXPECT_FALSE(Deck.bBrowserHasFocus);

    // The analyser's own sentences become the panel's.
    StatusLines.clear();
    Deck.pSpectrumAnalyzer->SignalStatus.emit("Indicator: Ring");
    EXPECT_EQ(StatusLines, (std::vector<std::string>{"Indicator: Ring"}));
}

TEST_F(build, SeekBarSeeksOnceOnReleaseNotWhileDragged)
{
    DIDuroPanel& Deck = MakePanel();
    tarvik_test::FakeMediaService::PlaybackScript Script;
    Script.bHasPlayer = true;
    Script.Playing = true;
    Script.DurationSeconds = 200.0;
    Media.SetPlayback(Script);
    Media.ClearCalls();

    // The flag is set by hand because the signals are emitted without a real pointer drag.
    Deck.pSeekScrollBar->bDragging = true;
    Deck.pSeekScrollBar->SignalValueChanged.emit(0.3);
    Deck.pSeekScrollBar->SignalValueChanged.emit(0.4);
    EXPECT_EQ(Media.CountCalls("Seek"), 0);
    // The flag is still set at this point, so the release has to seek in spite of it. 0.5 of 200
    // seconds gives 100.
    Deck.pSeekScrollBar->SignalDragEnd.emit(0.5);
    const auto Seeks = Media.CallsNamed("Seek");
    ASSERT_EQ(Seeks.size(), 1u);
    // The service records its arguments as text, so the position is converted back before
    // comparing.
    EXPECT_EQ(std::stod(Seeks[0].Args.at(0)), 100.0);
    EXPECT_EQ(Deck.PlaybackSession.LastPosition, 100.0);

    // Not dragged: a move seeks at once; a value past the end is clamped to the duration.
    Deck.pSeekScrollBar->bDragging = false;
    // 1.7 of 200 seconds would be 340, past the end, so 200 is expected.
    Deck.pSeekScrollBar->SignalValueChanged.emit(1.7);
    ASSERT_EQ(Media.CountCalls("Seek"), 2);
    EXPECT_EQ(std::stod(Media.CallsNamed("Seek").back().Args.at(0)), 200.0);

    // Without a known duration nothing seeks.
    Script.DurationSeconds = 0.0;
    Media.SetPlayback(Script);
    // With a duration of 0 a fraction has no position to stand for, so the count must stay at the
    // 2 seeks made so far.
    Deck.pSeekScrollBar->SignalDragEnd.emit(0.5);
    EXPECT_EQ(Media.CountCalls("Seek"), 2);
}

TEST_F(build, ShownOverlaysLeaveTheRowsInPlace)
{
    DIDuroPanel& Deck = MakePanel();
    // The first frame gives the rows their rectangles; without it there would be no layout to
    // compare against.
    RenderFrame();
    // Key 5, the radio row, is left out because it is hidden.
    const std::vector<int> RowKeys = {1, 2, 3, 4};
    std::vector<std::array<double, 4>> Before;
    for (int Key : RowKeys) {
        const GLChildWindow* Row = Deck.GetChild(Key);
        Before.push_back({Row->SX1, Row->SY1, Row->SX2, Row->SY2});
    }
    for (GLPanel* Overlay : {Deck.pRenameOverlay, Deck.pDeleteConfirmOverlay}) {
        Overlay->bVisible = true;
        Overlay->bActive = true;
        RenderFrame();
        for (std::size_t i = 0; i < RowKeys.size(); ++i) {
            const GLChildWindow* Row = Deck.GetChild(RowKeys[i]);
            EXPECT_EQ((std::array<double, 4>{Row->SX1, Row->SY1, Row->SX2, Row->SY2}), Before[i]) << RowKeys[i];
        }
        // Screen rectangles run from 0 to 1 across the drawable, unlike the -1 to 1 corners handed
        // to Render, so these values mean full cover.
        EXPECT_EQ((std::array<double, 4>{Overlay->SX1, Overlay->SY1, Overlay->SX2, Overlay->SY2}),
                  (std::array<double, 4>{0.0, 0.0, 1.0, 1.0}));
        // Hidden again so that the second overlay is tested alone.
        Overlay->bVisible = false;
    }
    EXPECT_EQ(Deck.pRenameDialog->SX1, 0.24);
    EXPECT_EQ(Deck.pRenameDialog->SY2, 0.66);
    EXPECT_EQ(Deck.pDeleteConfirmDialog->SX1, 0.04);
    EXPECT_EQ(Deck.pDeleteConfirmDialog->SY2, 0.88);
}

TEST_F(build, ValueTipClosesFiveSecondsAfterTheLastBandChange)
{
    DIDuroPanel& Deck = MakePanel();
    RenderFrame(); // lays out and renders the equaliser, so its sliders have rectangles
    Deck.pEqualizerPanel->SignalBandChanged.emit(3, 4.0);
    ASSERT_TRUE(Deck.pEqualizerValueTip->bOpen);
    EXPECT_EQ(Deck.pEqualizerValueTip->sText, "+4.0 dB");
    // The clock starts at 1000 in the fixture, and five seconds later is 6000.
    EXPECT_EQ(Deck.EqualizerValueTipHideDueMs, 6000u);

    deck_panel_test::gDeckNowMs = 4000;
    Deck.pEqualizerPanel->SignalBandChanged.emit(3, 5.0); // moves the hide time
    // The second change at 4000 moves the due time to 9000. At 8999 the first due time of 6000 is
    // long past, so an open tip proves that it was replaced.
    deck_panel_test::gDeckNowMs = 8999;
    RenderFrame();
    EXPECT_TRUE(Deck.pEqualizerValueTip->bOpen);
    deck_panel_test::gDeckNowMs = 9000;
    // The due moment itself counts as expired. The clock does not run by itself, so each step sets
    // it and then renders a frame.
    RenderFrame();
    EXPECT_FALSE(Deck.pEqualizerValueTip->bOpen);
    EXPECT_EQ(Deck.EqualizerValueTipHideDueMs, 0u);
}

TEST_F(build, InitReportsReadyAndDestroyUnregistersTheHandlerFirst)
{
    // Built by hand because MakePanel runs Init before it returns, which would be too late to hear
    // the ready line. No local rectangle is set, as nothing is rendered.
    Panel = std::make_unique<DIDuroPanel>(7, &Media);
    Panel->pParentGLWindow = &Host;
    Panel->SignalStatusChanged.connect([this](std::string Text) { StatusLines.push_back(Text); });
    Panel->Init();
    ASSERT_FALSE(StatusLines.empty());
    EXPECT_EQ(StatusLines.back(), "DIDuro ready. Add audio files from the source browser.");

    // Saved beforehand because Destroy sets the member back to 0.
    const std::uint64_t Token = Panel->MediaActionHandlerToken;
    Media.ClearCalls();
    Panel->Destroy();
    const auto Calls = Media.Calls();
    ASSERT_FALSE(Calls.empty());
    // Unregistering has to come before anything else is torn down; otherwise a media key could
    // still reach a panel that is half gone.
    EXPECT_EQ(Calls.front().Name, "UnregisterExternalActionHandler");
    EXPECT_EQ(Calls.front().Args, (std::vector<std::string>{std::to_string(Token)}));
    EXPECT_EQ(Media.CountCalls("Stop"), 1);
    EXPECT_EQ(Panel->MediaActionHandlerToken, 0u);
    EXPECT_EQ(Panel->pEqualizerValueTip, nullptr);
    EXPECT_TRUE(Panel->TabButtons.empty());
    // Freed here so that TearDown finds no panel and does not call Destroy again.
    Panel.reset();
}
