// A constructed deck panel: the initial value of every member group, both constructors, the
// state protocol's numbers, the enumerations' values, and that every member function the deck
// works on is declared and defined (taking its address needs both).
#include <gtest/gtest.h>

#include <string>

#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_scan.h"
#include "fake_media_service.h"

namespace {

// Each argument has its own pointer type, since the member functions differ in signature, so the
// pack is deduced element by element. A name with several overloads cannot be passed bare, because
// nothing here tells the compiler which overload is meant; it would need a cast to one signature.
// Static members arrive as plain function pointers and are counted the same way.
template <typename... Members>
int CountDefinedMembers(Members... Pointers)
{
    // A fold over + adds 1 for each pointer, so two arguments give 1 + 1 = 2. The address of a
    // function is never null, so the sum equals the number of arguments. The fold has no value for
    // an empty pack: a call without arguments does not compile.
    return ((Pointers != nullptr ? 1 : 0) + ...);
}

// Takes the panel as const GLPanel&, so it also accepts the const DIDuroPanel objects of the tests
// below. Only the callback's calls are counted; the child pointers are neither kept nor looked at.
int DirectChildCount(const GLPanel& Panel)
{
    // The lambda captures this local by reference, so the total is complete once the walk has
    // returned.
    int Count = 0;
    Panel.ForEachDirectChild([&Count](const GLChildWindow*) { ++Count; });
    return Count;
}

} // namespace

// No Init call comes between construction and the checks, so every value here is the work of the
// constructor and the member initialisers alone. A member that gets a new default has to be
// changed here as well. EXPECT is used where later checks can still run after a mismatch, ASSERT
// where they would read something that is not there.
TEST(model, ConstructedPanelHoldsNoWidgetsAndTheInitialState)
{
    // Being const, the panel can only be read: no check can alter the state that a later one looks
    // at.
    const DIDuroPanel Panel;

    // Built without arguments, the panel has no service at all: neither one borrowed from a caller
    // nor one of its own. Code that runs before a service is set has to cope with the null
    // pointer.
    EXPECT_EQ(Panel.MediaService, nullptr);
    EXPECT_EQ(Panel.OwnedMediaService, nullptr);
    EXPECT_EQ(Panel.MediaActionHandlerToken, 0u);
    // Complements the pointer checks that follow: a child added without being stored in one of
    // those members would still show up in this count.
    EXPECT_EQ(DirectChildCount(Panel), 0);
    // The widgets have different classes, and a braced list in a range-for needs one common
    // element type, hence the cast of each to const void*. pEqualizerValueTip is held by a smart
    // pointer, so its raw pointer is taken with get(). A new widget member is covered only once it
    // is added to this list.
    for (const void* Widget : {static_cast<const void*>(Panel.pTabRow), static_cast<const void*>(Panel.pMainRow),
                               static_cast<const void*>(Panel.pRadioControlRow),
                               static_cast<const void*>(Panel.pRenameOverlay),
                               static_cast<const void*>(Panel.pDeleteConfirmOverlay),
                               static_cast<const void*>(Panel.pPlaylistList), static_cast<const void*>(Panel.pBrowserList),
                               static_cast<const void*>(Panel.pSpectrumAnalyzer),
                               static_cast<const void*>(Panel.pEqualizerPanel),
                               static_cast<const void*>(Panel.pTransportControls),
                               static_cast<const void*>(Panel.pVolumeSlider), static_cast<const void*>(Panel.pSeekScrollBar),
                               static_cast<const void*>(Panel.pRadioModeButton),
                               static_cast<const void*>(Panel.pRadioRecordButton),
                               static_cast<const void*>(Panel.pRowContextMenu),
                               static_cast<const void*>(Panel.pStaleReportPanel),
                               static_cast<const void*>(Panel.pStaleReportWindow),
                               static_cast<const void*>(Panel.pEqualizerValueTip.get())})
        EXPECT_EQ(Widget, nullptr);
    // The containers that refer to widgets start empty too, matching the null pointers above and
    // the child count of 0.
    EXPECT_TRUE(Panel.pBrowserFavouriteRows.empty());
    EXPECT_TRUE(Panel.TabButtons.empty());
    EXPECT_TRUE(Panel.FavouriteButtons.empty());

    // Playlists: the manager's own defaults, nothing playing, the resume record cleared with
    // resuming off.
    EXPECT_EQ(Panel.PlaylistManager.Playlists.size(), DIDuroPlaylistManager().Playlists.size());
    // The active index starts at 0 while the playing index starts at -1. The two are separate: one
    // playlist can be the active one while none is playing, so neither may stand in for the other.
    EXPECT_EQ(Panel.PlaylistManager.ActiveIndex, 0);
    EXPECT_EQ(Panel.PlayingPlaylistIndex, -1);
    EXPECT_FALSE(Panel.PlaybackSession.ResumeOnStartup);
    EXPECT_EQ(Panel.PlaybackSession.LastPosition, 0.0);
    // -1 stands for nothing restored. 0 would not do, since it is a valid index and would name the
    // first playlist or the first track.
    EXPECT_EQ(Panel.PlaybackSession.RestoredPlaylist, -1);
    EXPECT_EQ(Panel.PlaybackSession.RestoredTrack, -1);
    EXPECT_TRUE(Panel.PlaybackSession.RestoredPath.empty());
    // With no seek pending and a last position of 0.0, the record holds nothing that would move
    // playback in a new panel.
    EXPECT_FALSE(Panel.PlaybackSession.PendingSeek);

    // Browser, context and dialogs.
    EXPECT_TRUE(Panel.BrowserDirectory.empty());
    EXPECT_TRUE(Panel.FavouritePaths.empty());
    EXPECT_TRUE(Panel.BrowserEntries.empty());
    EXPECT_TRUE(Panel.BrowserReturnSelectionByDirectory.empty());
    EXPECT_FALSE(Panel.bBrowserHasFocus);
    // All four are indices into lists that count from 0, so -1 is the value that selects no entry.
    // The list copies plain ints; an index of another type would need a cast to join it.
    for (const int Index :
         {Panel.ContextFavouriteIndex, Panel.ContextPlaylistIndex, Panel.ContextRowIndex, Panel.RenamePlaylistIndex})
        EXPECT_EQ(Index, -1);
    EXPECT_FALSE(Panel.bContextRowIsBrowser);
    // The mode has to agree with the overlays: pRenameOverlay and pDeleteConfirmOverlay are null
    // at this point, and None is the one mode that needs no dialog.
    EXPECT_EQ(Panel.ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::None);
    // The source path, the base directory and the browser flag describe one item to rename and
    // belong together; with the mode at None they carry no leftover target.
    EXPECT_TRUE(Panel.RenameItemSourcePath.empty());
    EXPECT_TRUE(Panel.RenameItemBaseDirectory.empty());
    EXPECT_FALSE(Panel.bRenameItemSourceIsBrowser);
    EXPECT_EQ(Panel.ActiveConfirmationDialogMode, DIDuroPanel::ConfirmationDialogMode::None);
    EXPECT_TRUE(Panel.ConfirmationDialogTitle.empty());

    // Tabs, display, modes and switches.
    EXPECT_EQ(Panel.PlaylistTabScrollIndex, 0);
    EXPECT_FALSE(Panel.bRefreshTabsPending);
    EXPECT_FALSE(Panel.bPlaylistShowFullPath);
    // Compared with the enumerator and not with 0, so this line states which theme is the default,
    // while the EnumerationValues test fixes its number. Renumbering the themes and choosing
    // another default therefore fail in different tests.
    EXPECT_EQ(Panel.PlaylistTheme, DIDuroPanel::PlaylistButtonThemeClassic);
    // The secondary text starts 2 px smaller than the main text, 20 against 22. They are two
    // members, so changing one default leaves the other as it is.
    EXPECT_EQ(Panel.PlaylistTextPx, 22);
    EXPECT_EQ(Panel.PlaylistSecondaryTextPx, 20);
    // Preset 1 is PlaylistButtonTextColorPresetYellow in the table of EnumerationValues. The
    // normal text has an index of its own, which starts at 0, so the two colours are chosen
    // independently.
    EXPECT_EQ(Panel.PlaylistButtonTextColorPresetIndex, 1);
    EXPECT_EQ(Panel.PlaylistNormalTextColorPresetIndex, 0);
    EXPECT_FALSE(Panel.bRadioMode);
    EXPECT_FALSE(Panel.bShufflePlay);
    EXPECT_FALSE(Panel.bLoopPlaylist);
    // This switch and the equaliser's start on, unlike the mode switches above them. A member left
    // to zero initialisation would be wrong for both, so their defaults have to be written out.
    EXPECT_TRUE(Panel.bDeleteConfirmationEnabled);
    EXPECT_TRUE(Panel.bEqualizerEnabled);
    // ASSERT, because the loop below would pass on an empty container without having compared
    // anything. Each of the ten gains starts at 0 dB, which is a factor of 10^(0/20) = 1 and
    // leaves a band's level unchanged.
    ASSERT_EQ(Panel.EqualizerBandGainsDb.size(), 10u);
    for (const double Gain : Panel.EqualizerBandGainsDb)
        EXPECT_EQ(Gain, 0.0);
    EXPECT_FALSE(Panel.bMuted);
    // Starts at 1.0 and not at 0.0, although nothing has been muted yet, so the member holds a
    // usable volume from the beginning.
    EXPECT_EQ(Panel.VolumeBeforeMute, 1.0);

    // Deferred saves and timers.
    EXPECT_FALSE(Panel.bSuppressAutoSave);
    // No save is pending, and the matching due times below are 0. The flag is what tells the two
    // cases apart: a due time of 0 alone already lies in the past for any running clock.
    EXPECT_FALSE(Panel.bDeckStateSavePending);
    EXPECT_FALSE(Panel.bEqualizerStateSavePending);
    // The nine members share one type, which the braced list requires; a member of another type,
    // an atomic for instance, would stop it from compiling. LastRadioStreamRevision and
    // RadioSearchGeneration are counters and not times, and sit here only because they have the
    // same type and the same start value.
    for (const std::uint64_t Ms : {Panel.DeckStateSaveDueMs, Panel.EqualizerStateSaveDueMs,
                                   Panel.EqualizerValueTipHideDueMs, Panel.NextSpectrumSampleUpdateMs,
                                   Panel.SeekUiResyncHoldUntilMs, Panel.LastBackgroundTickMs,
                                   Panel.LastRadioRecordingUiUpdateMs, Panel.LastRadioStreamRevision,
                                   Panel.RadioSearchGeneration})
        EXPECT_EQ(Ms, 0u);
    // This is the version of the state that was loaded, not the one the panel writes: it starts at
    // 1, while GetStateVersion returns 7 in the StateProtocolAndConstants test. Mixing the two up
    // would make a new panel look as if it had loaded current state.
    EXPECT_EQ(Panel.LoadedProjectStateVersion, 1);

    // Radio.
    EXPECT_EQ(Panel.SelectedRadioStationIndex, -1);
    EXPECT_TRUE(Panel.RadioTitleHistory.empty());
    EXPECT_TRUE(Panel.LastRadioNowPlaying.empty());
    // This flag and the next are read through load(), unlike the plain bool switches above.
    EXPECT_FALSE(Panel.bRadioRowsDirty.load());
    EXPECT_FALSE(Panel.bRadioSearchRunning.load());
    EXPECT_TRUE(Panel.LastRadioSearchQuery.empty());
    EXPECT_TRUE(Panel.RadioRecordingDirectory.empty());

    // Seek waveform and the duration probe.
    EXPECT_TRUE(Panel.SeekWaveformPath.empty());
    EXPECT_TRUE(Panel.DurationProbeQueuedPaths.empty());
    // The probe record exists from construction on, unlike the widgets, so code may use it before
    // anything is built. ASSERT ends the test here if it is null; the lines below dereference it,
    // and going on would bring down the whole test program instead of failing one test.
    ASSERT_NE(Panel.DurationProbe, nullptr);
    EXPECT_TRUE(Panel.DurationProbe->Results.empty());
    EXPECT_FALSE(Panel.DurationProbe->bStop.load());
    EXPECT_EQ(Panel.DurationProbe->Total.load(), 0);
    EXPECT_EQ(Panel.DurationProbe->Done.load(), 0);
    // The probe's generation is a member of the shared record and separate from
    // RadioSearchGeneration, which is checked above; both start at 0.
    EXPECT_EQ(Panel.DurationProbe->Generation.load(), 0u);
    // Two plain members of the panel, not of the probe record: no scan is running, and no row
    // waits to be redrawn with a new length.
    EXPECT_FALSE(Panel.bDurationProbeRunning);
    EXPECT_FALSE(Panel.bDurationProbeRowsDirty);

    // Stale entries, delete effect and undo.
    EXPECT_TRUE(Panel.LastStaleRemovalReport.empty());
    // The panel's duration setting and the effect's own DurationSec, checked below, are two
    // members that both start at 1 second. Changing one default does not change the other.
    EXPECT_EQ(Panel.DeleteLightningDurationSec, 1.0);
    EXPECT_TRUE(Panel.DeleteLightningEffect.Rects.empty());
    // Asks only whether an action is set and does not call it. An idle effect has none, so there
    // is nothing to run for it.
    EXPECT_FALSE(static_cast<bool>(Panel.DeleteLightningEffect.CommitAction));
    EXPECT_EQ(Panel.DeleteLightningEffect.StartMs, 0u);
    EXPECT_EQ(Panel.DeleteLightningEffect.DurationSec, 1.0);
    // An idle effect already has a duration of 1.0, so a non-zero duration does not mean that one
    // is running; bActive is the member that says so.
    EXPECT_FALSE(Panel.DeleteLightningEffect.bActive);
    EXPECT_TRUE(Panel.UndoStack.empty());
    EXPECT_TRUE(Panel.RedoStack.empty());
    // With both stacks empty, a new panel has no step to take back or repeat, and the flag shows
    // that it is not in the middle of one.
    EXPECT_FALSE(Panel.bApplyingUndoRedo);
}

// Covers the constructor with an id and a service, using a real and a null service, and the one
// without arguments. The service is declared outside the inner block so that it outlives both
// panels and can still be used after their destructors have run.
TEST(model, ConstructorsTakeTheIdAndTheServiceAsGiven)
{
    tarvik_test::FakeMediaService Service;
    {
        // The id 0 is an ordinary argument here: the checks below expect it to be kept and not
        // replaced by a generated one.
        DIDuroPanel Given(0, &Service);
        EXPECT_EQ(Given.MediaService, &Service);
        // The given pointer is only borrowed: MediaService holds it while the owning member stays
        // null.
        EXPECT_EQ(Given.OwnedMediaService, nullptr);
        EXPECT_EQ(Given.ChildWindowID, 0u);
        EXPECT_EQ(DirectChildCount(Given), 0);

        // A null service is accepted and stays null; the constructor does not create a service in
        // its place.
        const DIDuroPanel Numbered(18000, nullptr);
        EXPECT_EQ(Numbered.MediaService, nullptr);
        EXPECT_EQ(Numbered.ChildWindowID, 18000u);
    }
    // A panel given a service never frees it.
    Service.ClearCalls();
    // Called by the test itself after both panels are gone. The calls were cleared first, so any
    // Stop made while a panel was being destroyed does not count, and the 1 expected next can only
    // come from this line.
    Service.Stop();
    EXPECT_EQ(Service.CountCalls("Stop"), 1);

    const DIDuroPanel Default;
    // Two separately built objects have the same id, so the default is a fixed value inherited
    // from GLPanel and not one drawn from a running counter.
    EXPECT_EQ(Default.ChildWindowID, GLPanel().ChildWindowID);
}

// These numbers are part of how a panel's state is described to the widget base class. Raising the
// version or changing the flags in the panel has to go together with a change here.
TEST(model, StateProtocolAndConstants)
{
    const DIDuroPanel Panel;
    // The calls go through the base class reference, the way code that knows only GLChildWindow
    // makes them. A function that the panel merely hides, without overriding the base's, would not
    // be reached this way.
    const GLChildWindow& AsWidget = Panel;
    // 31 is 16 + 8 + 4 + 2 + 1, the five lowest bits set. The next line ties the same value to
    // PersistDefault, so a change of that constant is noticed here even if the panel follows it.
    EXPECT_EQ(AsWidget.GetStatePersistenceFlags(), 31u);
    EXPECT_EQ(AsWidget.GetStatePersistenceFlags(), static_cast<unsigned>(GLChildWindow::PersistDefault));
    EXPECT_EQ(AsWidget.GetStateVersion(), 7);
    // Compares the text and not the pointers. The deck reports the same type as a plain GLPanel,
    // so the type string alone does not tell the two apart.
    EXPECT_STREQ(AsWidget.GetStateType(), GLPanel().GetStateType());
    EXPECT_EQ(DIDuroPanel::MaxUndoHistory, 100u);
}

// Fixes each enumerator to its number, so that inserting one in the middle is noticed. A theme
// added before Neon, for example, would move Neon from 3 to 4 and fail case 3 and every theme case
// after it; a new theme belongs just before PlaylistButtonThemeCount.
TEST(model, EnumerationValues)
{
    struct Case
    {
        // An int, so that enumerators of different enumerations fit in one table. The theme and
        // colour values convert by themselves; the two dialog modes are cast explicitly.
        int Value;
        int Expected;
    };
    // The two Count entries equal the number of real values before them, 12 themes and 3 colours,
    // because both enumerations start at 0 and have no gaps. Adding a value changes its Count
    // entry as well.
    const Case Cases[] = {
        {DIDuroPanel::PlaylistButtonThemeClassic, 0},
        {DIDuroPanel::PlaylistButtonThemeBevel, 1},
        {DIDuroPanel::PlaylistButtonThemeSteel, 2},
        {DIDuroPanel::PlaylistButtonThemeNeon, 3},
        {DIDuroPanel::PlaylistButtonThemeEmber, 4},
        {DIDuroPanel::PlaylistButtonThemeRainbowRed, 5},
        {DIDuroPanel::PlaylistButtonThemeRainbowOrange, 6},
        {DIDuroPanel::PlaylistButtonThemeRainbowYellow, 7},
        {DIDuroPanel::PlaylistButtonThemeRainbowGreen, 8},
        {DIDuroPanel::PlaylistButtonThemeRainbowCyan, 9},
        {DIDuroPanel::PlaylistButtonThemeRainbowBlue, 10},
        {DIDuroPanel::PlaylistButtonThemeRainbowPurple, 11},
        {DIDuroPanel::PlaylistButtonThemeCount, 12},
        {DIDuroPanel::PlaylistButtonTextColorPresetGreen, 0},
        {DIDuroPanel::PlaylistButtonTextColorPresetYellow, 1},
        {DIDuroPanel::PlaylistButtonTextColorPresetWhite, 2},
        {DIDuroPanel::PlaylistButtonTextColorPresetCount, 3},
        {static_cast<int>(DIDuroPanel::RenameDialogMode::None), 0},
        {static_cast<int>(DIDuroPanel::RenameDialogMode::Playlist), 1},
        {static_cast<int>(DIDuroPanel::RenameDialogMode::Item), 2},
        {static_cast<int>(DIDuroPanel::ConfirmationDialogMode::None), 0},
        {static_cast<int>(DIDuroPanel::ConfirmationDialogMode::DeleteSelectedItems), 1},
        {static_cast<int>(DIDuroPanel::ConfirmationDialogMode::RefreshStalePlaylists), 2},
    };
    // The message gives the position in the table, counted from 0: cases 0 to 12 are the themes,
    // 13 to 16 the text colours, 17 to 19 the rename modes and 20 to 22 the confirmation modes.
    for (std::size_t i = 0; i < std::size(Cases); ++i)
        EXPECT_EQ(Cases[i].Value, Cases[i].Expected) << "case " << i;
}

// Each record is a const object without an initialiser. The language allows that only if no member
// would be left uninitialised or the class has its own default constructor, so a plain number
// added without a default can already stop this test from compiling.
TEST(model, NestedRecordsStartEmpty)
{
    const DIDuroPanel::DeleteLightningRect Rect;
    // With all four edges at 0.0 the rectangle has no width and no height, so an unfilled one
    // covers no area.
    EXPECT_EQ(Rect.X1, 0.0);
    EXPECT_EQ(Rect.YTop, 0.0);
    EXPECT_EQ(Rect.X2, 0.0);
    EXPECT_EQ(Rect.YBottom, 0.0);
    const DIDuroPanel::UndoCommand Command;
    EXPECT_TRUE(Command.Name.empty());
    // A default command has neither action set. Whoever builds one has to fill in both directions
    // before it can be undone and then redone.
    EXPECT_FALSE(static_cast<bool>(Command.Undo));
    EXPECT_FALSE(static_cast<bool>(Command.Redo));
    const DIDuroPanel::TrashDeleteSnapshot Snapshot;
    EXPECT_TRUE(Snapshot.OriginalPath.empty());
    EXPECT_TRUE(Snapshot.TrashPath.empty());
    EXPECT_TRUE(Snapshot.RemovedTracks.empty());
    const DIDuroPanel::PlaylistTrackSnapshot Track;
    // The track inside a new snapshot shows "--:--" as its length and not an empty text, so
    // testing for an empty string does not find a track of unknown length. The probe result below
    // is different: its DurationText does start empty.
    EXPECT_EQ(Track.Track.DurationText, "--:--");
    const DIDuroPanel::DurationProbeResult Result;
    EXPECT_TRUE(Result.Path.empty() && Result.DurationText.empty());
    const DIDuroPanel::StaleRemovalReportEntry Entry;
    EXPECT_TRUE(Entry.PlaylistName.empty() && Entry.FilePath.empty());
}

// Most of the check happens before the test runs: a name that is not declared fails to compile,
// and one without a definition fails to link. A function inherited from a base class also
// satisfies the list, so it does not show whether the panel overrides it.
TEST(model, EveryNamedMemberFunctionIsDeclaredAndDefined)
{
    // The names are sorted by character code, capitals before small letters, which is why
    // PlayPause comes before PlaylistButtonTextColorPresetName. Keeping that order makes a missing
    // or doubled entry easy to spot.
    const int Count = CountDefinedMembers(
                                 &DIDuroPanel::ActivateSelectedBrowserEntry,
                                 &DIDuroPanel::AddCurrentPathToFavourites,
                                 &DIDuroPanel::AddRadioStationFromInput,
                                 &DIDuroPanel::AddTrackToActivePlaylist,
                                 &DIDuroPanel::AdjustVolume,
                                 &DIDuroPanel::ApplyBrowserLayout,
                                 &DIDuroPanel::ApplyDurationProbeResults,
                                 &DIDuroPanel::ApplyEqualizerStateToPanel,
                                 &DIDuroPanel::ApplyLowerTransportLayout,
                                 &DIDuroPanel::ApplyPendingSessionSeek,
                                 &DIDuroPanel::ApplyPlaylistAnalyzerLayout,
                                 &DIDuroPanel::ApplyPlaylistHeaderLayout,
                                 &DIDuroPanel::ApplyProjectState,
                                 &DIDuroPanel::ApplyRenamedPathToLibrary,
                                 &DIDuroPanel::ApplyState,
                                 &DIDuroPanel::AutoSaveProjectState,
                                 &DIDuroPanel::BackgroundTick,
                                 &DIDuroPanel::BeginRenamePlaylist,
                                 &DIDuroPanel::BeginRenameSelectedItem,
                                 &DIDuroPanel::BuildBrowserRows,
                                 &DIDuroPanel::BuildPlaylistRows,
                                 &DIDuroPanel::BuildRadioDetailRows,
                                 &DIDuroPanel::BuildRadioStationRows,
                                 &DIDuroPanel::BuildTrackEntry,
                                 &DIDuroPanel::CancelDeleteConfirmation,
                                 &DIDuroPanel::CancelRenamePlaylist,
                                 &DIDuroPanel::CancelRenameSelectedItem,
                                 &DIDuroPanel::ClearFavourite,
                                 &DIDuroPanel::ClearProjectState,
                                 &DIDuroPanel::CollectDeleteSelectionTargets,
                                 &DIDuroPanel::CommitDeleteSelection,
                                 &DIDuroPanel::CommitRemoveSelectedPlaylistEntry,
                                 &DIDuroPanel::CommitRenamePlaylist,
                                 &DIDuroPanel::CommitRenameSelectedItem,
                                 &DIDuroPanel::ComputeVisiblePlaylistTabCount,
                                 &DIDuroPanel::ConfirmActiveConfirmationDialog,
                                 &DIDuroPanel::DefaultStaleRemovalReportPath,
                                 &DIDuroPanel::DeletePathAndSyncPlaylists,
                                 &DIDuroPanel::DeletePlaylist,
                                 &DIDuroPanel::DeleteSelectedItem,
                                 &DIDuroPanel::DeleteSelectedRadioStation,
                                 &DIDuroPanel::Destroy,
                                 &DIDuroPanel::EditContextRow,
                                 &DIDuroPanel::EnqueuePath,
                                 &DIDuroPanel::EnqueueSelectedBrowserEntry,
                                 &DIDuroPanel::EnsureKeyboardPaneFocus,
                                 &DIDuroPanel::EnsurePlaylistTabVisible,
                                 &DIDuroPanel::EnsureStaleRemovalReportWindow,
                                 &DIDuroPanel::FavouriteLabelForPath,
                                 &DIDuroPanel::FlushDeckStateSave,
                                 &DIDuroPanel::FlushEqualizerStateSave,
                                 &DIDuroPanel::GetPlaybackSnapshot,
                                 &DIDuroPanel::GetPlaylistButtonTextColor,
                                 &DIDuroPanel::GetPlaylistButtonTextColorPreset,
                                 &DIDuroPanel::GetPlaylistButtonTheme,
                                 &DIDuroPanel::GetPlaylistNormalTextColor,
                                 &DIDuroPanel::GetPlaylistNormalTextColorPreset,
                                 &DIDuroPanel::GetRadioRecordingDirectory,
                                 &DIDuroPanel::GetStatePersistenceFlags,
                                 &DIDuroPanel::GetStateVersion,
                                 &DIDuroPanel::GetTextSizePx,
                                 &DIDuroPanel::HandleGlobalKey,
                                 &DIDuroPanel::HideEqualizerValueTip,
                                 &DIDuroPanel::Init,
                                 &DIDuroPanel::IsSupportedAudioPath,
                                 &DIDuroPanel::LegacyPlaylistPathForName,
                                 &DIDuroPanel::LoadPlaylistM3U8,
                                 &DIDuroPanel::LoadRuntimeState,
                                 &DIDuroPanel::LoadSelectedPlaylistWaveformFromCache,
                                 &DIDuroPanel::MarkDeckStateChanged,
                                 &DIDuroPanel::MigrateExtraState,
                                 &DIDuroPanel::MigrateLegacyTrashDirectory,
                                 &DIDuroPanel::MouseProcessing,
                                 &DIDuroPanel::MoveFilePath,
                                 &DIDuroPanel::MovePathToTrash,
                                 &DIDuroPanel::NavigateBrowserTo,
                                 &DIDuroPanel::NextTrack,
                                 &DIDuroPanel::OnHostWindowClosing,
                                 &DIDuroPanel::OpenDeleteConfirmationDialog,
                                 &DIDuroPanel::OpenFavourite,
                                 &DIDuroPanel::OpenFavouriteContextMenu,
                                 &DIDuroPanel::OpenPlaylistContextMenu,
                                 &DIDuroPanel::OpenRefreshPlaylistsConfirmationDialog,
                                 &DIDuroPanel::OpenRowContextMenu,
                                 &DIDuroPanel::PlayPause,
                                 &DIDuroPanel::PlaySelectedRadioStation,
                                 &DIDuroPanel::PlaySelectedTrack,
                                 &DIDuroPanel::PlaySelectedTrackAt,
                                 &DIDuroPanel::PlaylistButtonTextColorPresetName,
                                 &DIDuroPanel::PlaylistButtonThemeName,
                                 &DIDuroPanel::PlaylistPathForName,
                                 &DIDuroPanel::PreviousTrack,
                                 &DIDuroPanel::ProbeAudioDurationText,
                                 &DIDuroPanel::ProcessBackgroundPlayback,
                                 &DIDuroPanel::ProcessDurationProbeBudget,
                                 &DIDuroPanel::PushUndoCommand,
                                 &DIDuroPanel::QueueDeckStateSave,
                                 &DIDuroPanel::QueueEqualizerStateSave,
                                 &DIDuroPanel::QueueRadioRecordingSegmentTitle,
                                 &DIDuroPanel::QueueVisibleDurationProbes,
                                 &DIDuroPanel::QueueVisibleWaveformRequests,
                                 &DIDuroPanel::RedoDeletedFileSnapshot,
                                 &DIDuroPanel::RedoLastAction,
                                 &DIDuroPanel::RefreshBrowserRows,
                                 &DIDuroPanel::RefreshFavouriteButtons,
                                 &DIDuroPanel::RefreshPlaylistButtonStyles,
                                 &DIDuroPanel::RefreshPlaylistRows,
                                 &DIDuroPanel::RefreshPlaylistsForMissingFiles,
                                 &DIDuroPanel::RefreshRadioDetailRows,
                                 &DIDuroPanel::RefreshRadioRows,
                                 &DIDuroPanel::RefreshRadioStationRows,
                                 &DIDuroPanel::RefreshTabs,
                                 &DIDuroPanel::RememberBrowserSelectionForCurrentDirectory,
                                 &DIDuroPanel::RemovePlaylistSnapshotTracks,
                                 &DIDuroPanel::RemoveSelectedPlaylistEntry,
                                 &DIDuroPanel::RenameSelectedRadioStationFromInput,
                                 &DIDuroPanel::Render,
                                 &DIDuroPanel::RenderDeleteLightningEffect,
                                 &DIDuroPanel::RestoreBrowserSelectionForCurrentDirectory,
                                 &DIDuroPanel::RestoreDeletedFileSnapshot,
                                 &DIDuroPanel::RestorePlaybackSession,
                                 &DIDuroPanel::RestorePlaylistSnapshots,
                                 &DIDuroPanel::RuntimeDeckDirectory,
                                 &DIDuroPanel::RuntimePlaylistDirectory,
                                 &DIDuroPanel::RuntimeRadioRecordingsDirectory,
                                 &DIDuroPanel::RuntimeRadioStationsFile,
                                 &DIDuroPanel::RuntimeStateFile,
                                 &DIDuroPanel::RuntimeTrashDirectory,
                                 &DIDuroPanel::SavePlaylistM3U8,
                                 &DIDuroPanel::SaveRuntimeState,
                                 &DIDuroPanel::ScrollPlaylistTabs,
                                 &DIDuroPanel::SearchRadioStationsFromInput,
                                 &DIDuroPanel::SeekPlaybackBy,
                                 &DIDuroPanel::SeekPlaybackTo,
                                 &DIDuroPanel::SerializeProjectState,
                                 &DIDuroPanel::SetFavouriteToCurrentPath,
                                 &DIDuroPanel::SetPlaylistButtonTextColorPreset,
                                 &DIDuroPanel::SetPlaylistButtonTheme,
                                 &DIDuroPanel::SetPlaylistNormalTextColorPreset,
                                 &DIDuroPanel::SetRadioMode,
                                 &DIDuroPanel::SetRadioRecordingDirectory,
                                 &DIDuroPanel::SetStatus,
                                 &DIDuroPanel::SetTextSizePx,
                                 &DIDuroPanel::SetVolume,
                                 &DIDuroPanel::ShowEqualizerValueTip,
                                 &DIDuroPanel::ShowStaleRemovalReport,
                                 &DIDuroPanel::StartDeleteLightningEffect,
                                 &DIDuroPanel::StartDurationScanForActivePlaylist,
                                 &DIDuroPanel::StartRadioRecording,
                                 &DIDuroPanel::StopDurationScan,
                                 &DIDuroPanel::StopPlayback,
                                 &DIDuroPanel::StopRadioPlayback,
                                 &DIDuroPanel::StopRadioRecording,
                                 &DIDuroPanel::StyleBackdropPanel,
                                 &DIDuroPanel::StyleButton,
                                 &DIDuroPanel::StyleLabel,
                                 &DIDuroPanel::StyleList,
                                 &DIDuroPanel::StyleNowPlayingStrip,
                                 &DIDuroPanel::StylePanel,
                                 &DIDuroPanel::StyleRadioButton,
                                 &DIDuroPanel::StyleRedButton,
                                 &DIDuroPanel::StyleRedGreenButton,
                                 &DIDuroPanel::StyleSeekScrollBar,
                                 &DIDuroPanel::StyleSlider,
                                 &DIDuroPanel::StyleTextInput,
                                 &DIDuroPanel::SyncPlaylistFilesFromDirectory,
                                 &DIDuroPanel::SyncPlaylistMarksFromView,
                                 &DIDuroPanel::SyncRadioStreamSnapshot,
                                 &DIDuroPanel::ToggleLoop,
                                 &DIDuroPanel::ToggleMute,
                                 &DIDuroPanel::ToggleRadioRecording,
                                 &DIDuroPanel::ToggleSelectedRadioFavourite,
                                 &DIDuroPanel::ToggleShuffle,
                                 &DIDuroPanel::UndoLastAction,
                                 &DIDuroPanel::UpdateBrowserAfterRename,
                                 &DIDuroPanel::UpdateDeleteConfirmButtonStyles,
                                 &DIDuroPanel::UpdateDeleteConfirmDialogVisibility,
                                 &DIDuroPanel::UpdateDeleteConfirmationToggle,
                                 &DIDuroPanel::UpdateDeleteLightningEffect,
                                 &DIDuroPanel::UpdateFavouriteLayout,
                                 &DIDuroPanel::UpdateNowPlayingLabel,
                                 &DIDuroPanel::UpdatePlaybackModeButtons,
                                 &DIDuroPanel::UpdatePlaylistAfterRename,
                                 &DIDuroPanel::UpdatePlaylistDisplayMode,
                                 &DIDuroPanel::UpdatePlaylistHeader,
                                 &DIDuroPanel::UpdateRadioModeUi,
                                 &DIDuroPanel::UpdateRenameDialogVisibility,
                                 &DIDuroPanel::UpdateSeekWaveform,
                                 &DIDuroPanel::UpdateUndoRedoButtons,
                                 &DIDuroPanel::UpdateVolumeButtonState
    );
    // The sum is the length of the list, so adding or removing a name moves it by one and this
    // number has to follow. It catches a line dropped by accident, which would otherwise compile
    // and pass unnoticed.
    EXPECT_EQ(Count, 190);
}
