// Renaming files and folders from the deck (suite rename): the dialog's item mode and its
// refusals, what the playlists, the browser folder, the favourites and the duration cache
// make of a new name, undo and redo (which never move over what took a name meanwhile) and
// where the keyboard is afterwards.
#include <gtest/gtest.h>

#include "deck_trash_fixture.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using deck_trash_test::Lexists;

class rename : public deck_trash_test::DeckTrashTest
{
protected:
    // Opens the dialog on the current selection and commits Typed.
    void RenameTo(const std::string& Typed)
    {
        Panel->BeginRenameSelectedItem();
        ASSERT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::Item) << LastStatus();
        Panel->pPlaylistRenameInput->SetText(Typed, false);
        Panel->CommitRenameSelectedItem();
    }
    int BrowserRowOf(const std::string& Name) const
    {
        const auto& Rows = Panel->pBrowserList->GetRows();
        for (std::size_t I = 0; I < Rows.size(); ++I)
            if (Rows[I].NameText == Name)
                return static_cast<int>(I);
        return -1;
    }
};

} // namespace

TEST_F(rename, TheDialogOpensOnTheItemAndRefusesWhatCannotBeRenamed)
{
    const fs::path Music = Folder("music");
    File("music/a.mp3");
    File("music/b.mp3");
    FocusBrowser(Music, 0);
    Panel->BeginRenameSelectedItem();
    EXPECT_EQ(LastStatus(), "Parent directory cannot be renamed.");
    EXPECT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::None);

    Panel->NavigateBrowserTo(Music);
    FocusBrowser(Music, BrowserRowOf("a.mp3"));
    Panel->BeginRenameSelectedItem();
    EXPECT_EQ(LastStatus(), "Rename item: press Enter to apply, Escape to cancel.");
    EXPECT_EQ(Panel->pRenameTitleLabel->sText, "Rename browser item");
    EXPECT_EQ(Panel->pPlaylistRenameInput->Text, "a.mp3");
    EXPECT_EQ(Panel->pPlaylistRenameInput->Placeholder, "Item name");
    EXPECT_TRUE(Panel->pRenameDialog->bVisible);
    EXPECT_TRUE(Panel->pPlaylistRenameInput->bHasFocus);
    EXPECT_FALSE(Panel->pBrowserList->bHasFocus);
    EXPECT_EQ(Panel->RenameItemBaseDirectory, Music);

    // (typed, status): the dialog stays open on each.
    const std::pair<std::string, std::string> Refused[] = {
        {"   ", "Rename target cannot be empty."},
        {"b.mp3", "Rename target already exists."},
        {"a.mp3", "Rename target matches the current path."},
    };
    for (const auto& [Typed, Text] : Refused) {
        Panel->pPlaylistRenameInput->SetText(Typed, false);
        Panel->CommitRenameSelectedItem();
        EXPECT_EQ(LastStatus(), Text);
        EXPECT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::Item);
        EXPECT_TRUE(Panel->pRenameDialog->bVisible);
    }
    // Cancel (the dialog's button goes through the playlist rename's cancel) closes it.
    Panel->CancelRenamePlaylist();
    EXPECT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::None);
    EXPECT_FALSE(Panel->pRenameDialog->bVisible);
    EXPECT_TRUE(Panel->RenameItemSourcePath.empty());
    EXPECT_TRUE(Lexists(Music / "a.mp3"));

    // From the playlist: an empty selection, then the selected entry.
    Fill(0, {});
    FocusPlaylist(-1);
    Panel->BeginRenameSelectedItem();
    EXPECT_EQ(LastStatus(), "No playlist item selected.");
    Fill(0, {Music / "b.mp3"});
    FocusPlaylist(0);
    Panel->BeginRenameSelectedItem();
    EXPECT_EQ(Panel->pRenameTitleLabel->sText, "Rename playlist item");
    EXPECT_EQ(Panel->RenameItemBaseDirectory, Music);
    Panel->CancelRenameSelectedItem();
}

TEST_F(rename, AFileKeepsDurationSizeAndMarkInEveryPlaylistAndItsCachedDuration)
{
    const fs::path Old = File("lib/old.mp3", 10);
    const fs::path Other = File("lib/other.mp3", 3);
    Fill(0, {Other, Old});
    Fill(1, {Old, Old});
    auto& One = Panel->PlaylistManager.Playlists[0].Tracks;
    auto& Two = Panel->PlaylistManager.Playlists[1].Tracks;
    One[1].DurationText = "3:21";
    One[1].FileSize = 1234; // as it was measured, kept whatever the file says now
    One[1].bMarked = true;
    Two[0].DurationText = "--:--";
    Media.SetCachedDuration(Old.string(), "3:21");
    Panel->PlayingPlaylistIndex = 1;
    Panel->RefreshPlaylistRows(false);
    FocusPlaylist(1);
    Panel->pPlaylistList->SetRows(Panel->BuildPlaylistRows()); // the mark shows in the view

    RenameTo("new.mp3");
    const fs::path New = Old.parent_path() / "new.mp3";
    EXPECT_EQ(LastStatus(), "Renamed: old.mp3 -> new.mp3");
    EXPECT_TRUE(Lexists(New));
    EXPECT_FALSE(Lexists(Old));
    EXPECT_EQ(One[1].FullPath, New.string());
    EXPECT_EQ(One[1].Filename, "new.mp3");
    EXPECT_EQ(One[1].DurationText, "3:21");
    EXPECT_EQ(One[1].FileSize, 1234u);
    EXPECT_TRUE(One[1].bMarked);
    EXPECT_EQ(One[0].FullPath, Other.string());
    ASSERT_EQ(Two.size(), 2u);
    EXPECT_EQ(Two[0].FullPath, New.string());
    EXPECT_EQ(Two[0].DurationText, "--:--") << "unmeasured stays unmeasured until the scan";
    EXPECT_EQ(Two[1].FullPath, New.string());
    std::string Cached;
    EXPECT_TRUE(Media.GetCachedWaveformDuration(New.string(), Cached));
    EXPECT_EQ(Cached, "3:21");
    EXPECT_EQ(Panel->pNowPlayingTrackLabel->sText, "new.mp3");
    ASSERT_EQ(Panel->UndoStack.size(), 1u);
    EXPECT_EQ(Panel->UndoStack.back()->Name, "Rename old.mp3");
    EXPECT_EQ(Panel->ActiveRenameDialogMode, DIDuroPanel::RenameDialogMode::None);
    EXPECT_TRUE(Panel->pPlaylistList->bHasFocus);
}

TEST_F(rename, AFolderTakesTheBrowserAndAFavouriteAlong)
{
    const fs::path Music = Folder("music");
    const fs::path Album = Folder("music/Album");
    const fs::path Sub = Folder("music/Album/Sub");
    const fs::path Track = File("music/Album/Sub/t.mp3");
    Fill(0, {Track});
    Panel->FavouritePaths = {Sub, Music};
    Panel->NavigateBrowserTo(Music);
    FocusBrowser(Music, BrowserRowOf("Album/"));
    RenameTo("Album2");
    const fs::path Album2 = Music / "Album2";
    EXPECT_EQ(LastStatus(), "Renamed: Album -> Album2");
    EXPECT_EQ(Panel->FavouritePaths[0], Album2 / "Sub");
    EXPECT_EQ(Panel->FavouritePaths[1], Music);
    EXPECT_EQ(Panel->PlaylistManager.Playlists[0].Tracks[0].FullPath, (Album2 / "Sub/t.mp3").string());
    EXPECT_TRUE(Panel->bBrowserHasFocus) << "a rename from the browser keeps the browser";
    EXPECT_TRUE(Panel->pBrowserList->bHasFocus);

    // The browser inside the renamed folder follows it: undo moves it back with the name.
    Panel->NavigateBrowserTo(Album2 / "Sub");
    Status.clear();
    Panel->UndoLastAction();
    EXPECT_TRUE(Said("Browsing: " + Sub.string()));
    EXPECT_EQ(LastStatus(), "Undo: Rename Album");
    EXPECT_EQ(Panel->BrowserDirectory, Sub);
    EXPECT_EQ(Panel->FavouritePaths[0], Sub);
    EXPECT_TRUE(Lexists(Track));
    // Undo and redo leave the keyboard on the playlist.
    EXPECT_FALSE(Panel->bBrowserHasFocus);
    EXPECT_TRUE(Panel->pPlaylistList->bHasFocus);
    EXPECT_FALSE(Panel->pBrowserList->bHasFocus);

    Panel->RedoLastAction();
    EXPECT_EQ(LastStatus(), "Redo: Rename Album");
    EXPECT_EQ(Panel->BrowserDirectory, Album2 / "Sub");
    EXPECT_TRUE(Lexists(Album2 / "Sub/t.mp3"));
    EXPECT_FALSE(Panel->bBrowserHasFocus);
}

TEST_F(rename, UndoAndRedoNeverMoveOverWhatTookTheName)
{
    const fs::path A = File("u/a.mp3", 1);
    Fill(0, {A});
    FocusPlaylist(0);
    RenameTo("b.mp3");
    const fs::path B = A.parent_path() / "b.mp3";
    ASSERT_TRUE(Lexists(B));

    // The old name is taken meanwhile: undo refuses, both files stay whole.
    WriteBytes("u/a.mp3", 5);
    Panel->UndoLastAction();
    EXPECT_TRUE(Said("Undo rename failed: destination exists: " + A.string()));
    EXPECT_EQ(LastStatus(), "Undo failed: Rename a.mp3");
    EXPECT_EQ(fs::file_size(A), 5u);
    EXPECT_EQ(fs::file_size(B), 1u);
    EXPECT_EQ(Panel->PlaylistManager.Playlists[0].Tracks[0].FullPath, B.string());
    EXPECT_TRUE(Panel->UndoStack.empty());

    // A fresh rename; its redo finds the new name taken.
    FocusPlaylist(0);
    RenameTo("c.mp3");
    const fs::path C = A.parent_path() / "c.mp3";
    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo: Rename b.mp3");
    EXPECT_TRUE(Lexists(B));
    WriteBytes("u/c.mp3", 7);
    Panel->RedoLastAction();
    EXPECT_TRUE(Said("Redo rename failed: destination exists: " + C.string()));
    EXPECT_EQ(LastStatus(), "Redo failed: Rename b.mp3");
    EXPECT_EQ(fs::file_size(C), 7u);
    EXPECT_EQ(fs::file_size(B), 1u);
}
