// Playlist entry editing over a built panel: the enqueue order of a walked tree and what it
// skips, the enqueue undo after later appends, the parent row, removal of the playing entry
// and the selection and playing-index arithmetic, and undo and redo of a multiple removal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "deck_panel_core.h"
#include "deck_ui/gldeckpanel_edit.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace {

// Runs a built panel through its own calls and judges each step by what it leaves behind: the file
// names in the active playlist, the newest status text, the selected and playing indexes, and
// files on disk. SetUp builds the panel and empties the active playlist, so each test starts from
// entries it adds itself. Tests write straight into the panel's lists and indexes to set a scene,
// then call the action under test. Status grows through a whole test and is read only at its end,
// so an action must have reported something before it is checked.
class edit : public deck_panel_test::DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        MakePanel();
        // Connected after MakePanel, so a message sent while the panel is being built is not
        // recorded.
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
        Panel->PlaylistManager.ActivePlaylist().Tracks.clear();
    }
    // Looks the playlist up on every call, so it follows a change of the active playlist.
    DIDuroPlaylist& Active() { return Panel->PlaylistManager.ActivePlaylist(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> Out;
        for (const DIDuroTrackEntry& T : Active().Tracks)
            Out.push_back(T.Filename);
        return Out;
    }
    // Browser rows for Paths, the given ones marked (the first a parent link when asked).
    void Browse(const std::vector<fs::path>& Paths, const std::vector<int>& MarkedRows, bool bParentFirst = false)
    {
        // Entry i and row i describe the same file, so both get the length of Paths. MarkedRows
        // holds indexes into Paths and is not range-checked, and a parent row needs at least one
        // path.
        Panel->BrowserEntries = Paths;
        std::vector<DIVazaduvudListView::RowData> Rows(Paths.size());
        for (int M : MarkedRows)
            Rows[static_cast<std::size_t>(M)].bMarked = true;
        if (bParentFirst)
            Rows[0].bParentLink = true;
        Panel->pBrowserList->SetRows(Rows);
    }
    // Five entries t0 .. t4.
    void FiveTracks()
    {
        // Appends to what is there, so a loop that calls this again clears the tracks first.
        for (int I = 0; I < 5; ++I)
            Active().Tracks.push_back(Panel->BuildTrackEntry(WriteBytes("five/t" + std::to_string(I) + ".mp3", 10)));
        // The tracks were changed without the panel knowing, so the list widget must be refreshed
        // before a test selects a row in it.
        Panel->RefreshPlaylistRows(false);
    }

    std::vector<std::string> Status;
};

} // namespace

TEST_F(edit, EnqueueWalksSortsAndSkips)
{
    // Four of the six count: an extension matches in either case (Song.FLAC), only the last one
    // matters (x.MP3.txt is skipped), and .wav is not accepted. Plain byte order would put
    // Song.FLAC first, as 'S' sorts before 'a'; the expected order has it after both folders.
    for (const char* F : {"m/b/a.flac", "m/a/c.ogg", "m/a/B.mp3", "m/a/x.wav", "m/a/x.MP3.txt", "m/Song.FLAC"})
        WriteBytes(F, 16);
    // Following this link would add B.mp3 and c.ogg a second time and return 6 instead of 4.
    fs::create_directory_symlink(Dir / "m/a", Dir / "m/z-link");
    EXPECT_EQ(Panel->EnqueuePath(fs::path(Dir / "m")), 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B.mp3", "c.ogg", "a.flac", "Song.FLAC"}));
    // The selection moves to the last entry added, index 3 of four.
    EXPECT_EQ(Active().SelectedIndex, 3);
    EXPECT_EQ(Panel->EnqueuePath(fs::path(Dir / "m/a/x.wav")), 0);
    EXPECT_EQ(Panel->EnqueuePath(fs::path(Dir / "missing")), 0);
    EXPECT_EQ(Active().Tracks.size(), 4u);
}

TEST_F(edit, EnqueueUndoRemovesExactlyTheAddedAfterLaterAppends)
{
    const std::string One = WriteBytes("in/one.mp3", 8);
    WriteBytes("in/dir/two.ogg", 8);
    WriteBytes("in/dir/three.flac", 8);
    WriteBytes("in/dir/skip.wav", 8);
    Active().Tracks.push_back(Panel->BuildTrackEntry(WriteBytes("before.mp3", 8)));
    // The marked file gives one track and the marked folder two, as skip.wav is left out: three in
    // all. The third row names no existing file and is not marked.
    Browse({fs::path(One), fs::path(Dir / "in/dir"), fs::path(Dir / "in/nothing")}, {0, 1});
    Panel->EnqueueSelectedBrowserEntry();
    EXPECT_EQ(Status.back(), "Enqueued 3 track(s) from selection.");
    Panel->AddTrackToActivePlaylist(One); // a later append of the same file
    EXPECT_EQ(Status.back(), "Added to " + Active().Name + ": one.mp3");
    Panel->UndoLastAction();
    EXPECT_EQ(Status.back(), "Undo: Enqueue 3 track(s)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"before.mp3", "one.mp3"}));
    Panel->RedoLastAction();
    // Redo puts the three back where they were, from index 1, and not behind the later append.
    EXPECT_EQ(Names(), (std::vector<std::string>{"before.mp3", "one.mp3", "three.flac", "two.ogg", "one.mp3"}));

    Browse({fs::path(Dir / "in"), fs::path(One)}, {}, true);
    // The parent row points at a folder full of audio files; selecting it must still add nothing.
    Panel->pBrowserList->SetSelectedIndex(0, false);
    Panel->EnqueueSelectedBrowserEntry();
    EXPECT_EQ(Status.back(), "No supported audio files found in selection.");
}

TEST_F(edit, RemovingThePlayingEntryStopsAndAboveItMovesTheIndex)
{
    FiveTracks();
    Panel->PlayingPlaylistIndex = 3;
    Panel->pPlaylistList->SetSelectedIndex(1, false);
    Panel->CommitRemoveSelectedPlaylistEntry();
    EXPECT_EQ(Status.back(), "Removed from playlist: t1.mp3");
    // Entry 1 lay above the playing one, so 3 becomes 2 and still means t3.
    EXPECT_EQ(Panel->PlayingPlaylistIndex, 2);
    // Forgets earlier media calls, so the count below covers the second removal alone.
    Media.ClearCalls();
    // With t1 gone, row 2 holds t3, the entry that is playing.
    Panel->pPlaylistList->SetSelectedIndex(2, false);
    Panel->CommitRemoveSelectedPlaylistEntry();
    EXPECT_EQ(Panel->PlayingPlaylistIndex, -1);
    EXPECT_EQ(Media.CountCalls("Stop"), 1);
    EXPECT_EQ(Panel->pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Panel->pNowPlayingTrackLabel->sText, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"t0.mp3", "t2.mp3", "t4.mp3"}));
}

TEST_F(edit, MarkedRemovalSelectionAndUndoRedoByPath)
{
    // (selection before, selection after) with entries 1 and 3 of five marked.
    for (const auto& [Before, After] : std::vector<std::pair<int, int>>{{4, 2}, {3, 1}}) {
        SCOPED_TRACE(Before);
        Active().Tracks.clear();
        FiveTracks();
        Active().Tracks[1].bMarked = Active().Tracks[3].bMarked = true;
        // Marks win over the selection: with entry 4 selected, t4 stays.
        Active().SelectedIndex = Before;
        Panel->CommitRemoveSelectedPlaylistEntry();
        EXPECT_EQ(Status.back(), "Removed 2 selected track(s) from playlist.");
        // The index drops by the number of removed entries at or above it: 4 - 2 = 2 keeps t4
        // selected, and 3 - 2 = 1 falls back to t2, the nearest survivor above.
        EXPECT_EQ(Active().SelectedIndex, After);
        EXPECT_EQ(Names(), (std::vector<std::string>{"t0.mp3", "t2.mp3", "t4.mp3"}));
    }
    // Takes back the removal of the loop's last pass only; the marks return with the entries.
    Panel->UndoLastAction();
    EXPECT_EQ(Status.back(), "Undo: Remove 2 playlist track(s)");
    ASSERT_EQ(Names(), (std::vector<std::string>{"t0.mp3", "t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3"}));
    EXPECT_TRUE(Active().Tracks[1].bMarked && Active().Tracks[3].bMarked);
    // Moved before the redo: found again by path.
    std::swap(Active().Tracks[0], Active().Tracks[3]);
    Panel->RedoLastAction();
    // The list was t3, t1, t2, t0, t4 before the redo. Removing by the old indexes 1 and 3 would
    // have taken t1 and t0 and left t3 in.
    EXPECT_EQ(Names(), (std::vector<std::string>{"t2.mp3", "t0.mp3", "t4.mp3"}));
}

TEST_F(edit, RemovalWaitsForTheDeleteEffect)
{
    // (effect length asked, entries left right after the call, effect length used)
    for (const auto& [Asked, LeftAtOnce, Used] : std::vector<std::tuple<double, std::size_t, double>>{{0.0, 4, 0.0},
                                                                                                     {2.5, 5, 1.0}}) {
        SCOPED_TRACE(Asked);
        Active().Tracks.clear();
        FiveTracks();
        Panel->pPlaylistList->SetSelectedIndex(2, false);
        RenderFrame(); // the rows get their place on screen
        Panel->DeleteLightningDurationSec = Asked;
        Panel->RemoveSelectedPlaylistEntry();
        EXPECT_EQ(Active().Tracks.size(), LeftAtOnce);
        if (Used > 0.0) {
            EXPECT_EQ(Panel->DeleteLightningEffect.DurationSec, Used);
            // A second request during the effect is refused and not queued: four entries remain at
            // the end, not three.
            Panel->RemoveSelectedPlaylistEntry();
            EXPECT_EQ(Status.back(), "Delete effect already running.");
            // The effect lasts 1000 ms, so 1001 is just past its end; the removal itself happens
            // in the update call that follows.
            deck_panel_test::gDeckNowMs += 1001;
            Panel->UpdateDeleteLightningEffect();
            EXPECT_EQ(Active().Tracks.size(), 4u);
        }
        EXPECT_EQ(Status.back(), "Removed from playlist: t2.mp3");
    }
}

TEST_F(edit, PlaylistNamesNeverShareAFile)
{
    auto& Lists = Panel->PlaylistManager.Playlists;
    Lists = {{"Playlist 1", {}, -1}, {"Playlist 2", {}, -1}, {"Playlist 3", {}, -1}};
    Panel->PlaylistManager.ActiveIndex = 0;
    Panel->DeletePlaylist(1);
    EXPECT_EQ(Status.back(), "Deleted playlist: Playlist 2");
    // Counting would fail here: two playlists are left, and "Playlist 3" is already taken.
    EXPECT_EQ(gldeckpanel_detail::NextFreePlaylistName(Lists), "Playlist 2");

    Lists = {{"Rock", {}, -1}, {"a_b", {}, -1}, {"Pop", {}, -1}};
    // (index, typed name, status, name after)
    const struct
    {
        int Index;
        std::string Typed, Status, After;
    } Cases[] = {
        {2, "Rock", "A playlist with that name already exists.", "Pop"},
        {2, "a/b", "A playlist with that name already exists.", "Pop"},
        {2, "  ", "Playlist name cannot be empty.", "Pop"},
        {2, " Pop ", "Renamed playlist: Pop", "Pop"},
        {2, "Jazz", "Renamed playlist: Jazz", "Jazz"},
    };
    // The cases share one list, so "Jazz" comes last: the earlier ones expect entry 2 to be "Pop"
    // still. "a/b" is refused because it counts as the same name as "a_b", while " Pop " is
    // trimmed and may match the entry's own name.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Typed);
        Panel->BeginRenamePlaylist(C.Index);
        ASSERT_EQ(Panel->RenamePlaylistIndex, C.Index);
        Panel->pPlaylistRenameInput->SetText(C.Typed, false);
        Panel->CommitRenamePlaylist();
        EXPECT_EQ(Status.back(), C.Status);
        EXPECT_EQ(Lists[static_cast<std::size_t>(C.Index)].Name, C.After);
        // Refused: the dialog stays open; done: closed.
        EXPECT_EQ(Panel->RenamePlaylistIndex >= 0, C.Status.rfind("Renamed", 0) != 0);
        // Closes the dialog after a refusal, so the next case starts afresh; after an accepted
        // name it is already closed, and cancelling again must do no harm.
        Panel->CancelRenamePlaylist();
        EXPECT_EQ(Panel->RenamePlaylistIndex, -1);
    }
}

TEST_F(edit, RenameDeletesTheOldFilesOnlyWhenTheNameChanges)
{
    auto& Lists = Panel->PlaylistManager.Playlists;
    Lists = {{"Rock", {}, -1}, {"Pop", {}, -1}};
    const auto Touch = [this](const fs::path& Path) {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path) << "#EXTM3U\n";
    };
    // Both files have to exist first, or the later checks that they are gone would prove nothing.
    Touch(Panel->PlaylistPathForName("Rock"));
    Touch(Panel->LegacyPlaylistPathForName("Rock"));
    Panel->BeginRenamePlaylist(0);
    // Trimmed, this is the old name, so the old path is also the current one and deleting it would
    // lose the playlist's own file.
    Panel->pPlaylistRenameInput->SetText(" Rock ", false);
    Panel->CommitRenamePlaylist();
    EXPECT_TRUE(fs::exists(Panel->PlaylistPathForName("Rock")));
    EXPECT_TRUE(fs::exists(Panel->LegacyPlaylistPathForName("Rock")));
    Panel->BeginRenamePlaylist(0);
    Panel->pPlaylistRenameInput->SetText("Jazz", false);
    Panel->CommitRenamePlaylist();
    EXPECT_FALSE(fs::exists(Panel->PlaylistPathForName("Rock")));
    EXPECT_FALSE(fs::exists(Panel->LegacyPlaylistPathForName("Rock")));
    EXPECT_EQ(Lists[0].Name, "Jazz");

    // Deleting the active last playlist makes the new last one active; the only one stays.
    Panel->PlaylistManager.ActiveIndex = 1;
    // Index 1 would point past the end of a one-entry list, so the active index has to step back
    // to 0.
    Panel->DeletePlaylist(1);
    EXPECT_EQ(Panel->PlaylistManager.ActiveIndex, 0);
    Panel->DeletePlaylist(0);
    EXPECT_EQ(Status.back(), "Cannot delete the only playlist.");
    EXPECT_EQ(Lists.size(), 1u);
}

TEST_F(edit, TabRowCancelsARenameAndPlusTakesTheLowestFreeName)
{
    auto& Lists = Panel->PlaylistManager.Playlists;
    Lists = {{"Playlist 1", {}, -1}, {"Playlist 2", {}, -1}, {"Playlist 3", {}, -1}};
    Panel->PlaylistManager.ActiveIndex = 0;
    Panel->PlaylistTabScrollIndex = 0;
    Panel->RefreshTabs();
    // The click below goes to the second tab, so at least two must be shown.
    ASSERT_GE(Panel->TabButtons.size(), 2u);
    Panel->BeginRenamePlaylist(0);
    ASSERT_EQ(Panel->RenamePlaylistIndex, 0);
    // The dialog shows with its input focused and the caret after the name.
    ASSERT_NE(Panel->pRenameOverlay, nullptr);
    EXPECT_TRUE(Panel->pRenameOverlay->bVisible);
    EXPECT_TRUE(Panel->pRenameDialog->bVisible);
    EXPECT_TRUE(Panel->pRenameConfirmButton->bVisible && Panel->pRenameConfirmButton->bActive);
    EXPECT_TRUE(Panel->pPlaylistRenameInput->bHasFocus);
    EXPECT_EQ(Panel->pPlaylistRenameInput->CursorPos, int(std::string("Playlist 1").size()));
    // Switching tabs has to end the rename completely: overlay, focus, index and mode, with the
    // clicked playlist active.
    Panel->TabButtons[1]->SignalButtonClick.emit();
    EXPECT_FALSE(Panel->pRenameOverlay->bVisible);
    EXPECT_FALSE(Panel->pPlaylistRenameInput->bHasFocus);
    EXPECT_EQ(Panel->RenamePlaylistIndex, -1);
    EXPECT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::None);
    EXPECT_EQ(Panel->PlaylistManager.ActiveIndex, 1);

    Panel->DeletePlaylist(1);
    Panel->RefreshTabs();
    // The plus button is fetched by the number 199. The cast does not check the type, and the null
    // test catches only a missing child.
    auto* Add = static_cast<GLButton*>(Panel->pTabRow->GetChild(199));
    ASSERT_NE(Add, nullptr);
    Add->SignalButtonClick.emit();
    // "Playlist 1" and "Playlist 3" remain, so the gap at 2 is filled, and the new playlist
    // becomes the active one.
    EXPECT_EQ(Panel->PlaylistManager.ActivePlaylist().Name, "Playlist 2");
    EXPECT_EQ(Status.back(), "Created playlist: Playlist 2");
}
