// Renaming the file or folder behind a browser row or a playlist entry: the item mode of the
// rename dialog, the rename on disk through the file manager's rename, its undo and redo
// (MoveFilePath, which never replaces what took a name meanwhile), and carrying the new name
// into the playlists, the browser folder, the favourites and the cached duration.
#include "deck_ui/gldeckpanel.h"

#include <initializer_list>
#include <optional>
#include <system_error>

#include "commander/divazaduvudops.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace {

// Where Path goes when Old became New: New itself for the same item, New joined with the
// rest for a path below Old; nothing otherwise. Compared by canonical text, case-sensitively.
std::optional<fs::path> RenameMapPath(const fs::path& Path, const fs::path& Old, const fs::path& New)
{
    // An empty path names no item, and comparing it with Old would have no meaning.
    if (Path.empty())
        return std::nullopt;
    // The same item is handled before the relative path is built, since that would be "." here and
    // leave New with a needless last part.
    if (DIVazaduvudPathsEquivalentOrSame(Path, Old))
        return New;
    if (!DIVazaduvudPathIsInside(Old, Path))
        return std::nullopt;
    // Both sides are brought to canonical text first, so that the relative path compares like with
    // like. With Old "/m/a", New "/m/b" and Path "/m/a/x/1.mp3", Rest is "x/1.mp3" and the result
    // "/m/b/x/1.mp3".
    const fs::path Rest = fs::path(DIVazaduvudCanonicalizePath(Path.string()))
                              .lexically_relative(fs::path(DIVazaduvudCanonicalizePath(Old.string())));
    // An empty result means the two have no relative form, and a leading ".." means Path lies
    // outside Old; joining either to New would name a wrong file.
    if (Rest.empty() || *Rest.begin() == "..")
        return std::nullopt;
    return New / Rest;
}

// Shared end of commit and cancel. It clears the browser flag that ApplyRenamedPathToLibrary
// reads, so a commit must call it after the library update, not before.
void RenameCloseDialog(DIDuroPanel& Panel)
{
    Panel.RenameItemSourcePath.clear();
    Panel.RenameItemBaseDirectory.clear();
    Panel.bRenameItemSourceIsBrowser = false;
    Panel.RenamePlaylistIndex = -1;
    Panel.ActiveRenameDialogMode = DIDuroPanel::RenameDialogMode::None;
    if (Panel.pPlaylistRenameInput)
        Panel.pPlaylistRenameInput->SetCaretBlinkEnabled(true);
    Panel.UpdateRenameDialogVisibility(false);
    Panel.EnsureKeyboardPaneFocus();
}

} // namespace

void DIDuroPanel::BeginRenameSelectedItem()
{
    if (!pPlaylistRenameInput)
        return;
    // The browser wins when either focus flag says so; otherwise the playlist's selection is
    // meant.
    const bool bFromBrowser = pBrowserList && (bBrowserHasFocus || pBrowserList->bHasFocus);
    fs::path Source, Base;
    // Radio mode shows stations in both lists: none of their rows names a file.
    if (bRadioMode || (!bFromBrowser && !pPlaylistList)) {
        SetStatus("Nothing selected.");
        return;
    }
    if (bFromBrowser) {
        const int Index = pBrowserList->SelectedIndex;
        const auto& Rows = pBrowserList->GetRows();
        // The same index reads both the row and its entry in BrowserEntries, so it has to be
        // within both.
        if (Index < 0 || Index >= static_cast<int>(Rows.size()) || Index >= static_cast<int>(BrowserEntries.size())) {
            SetStatus("No browser item selected.");
            return;
        }
        if (Rows[static_cast<std::size_t>(Index)].bParentLink) {
            SetStatus("Parent directory cannot be renamed.");
            return;
        }
        Source = BrowserEntries[static_cast<std::size_t>(Index)];
        Base = BrowserDirectory;
    } else {
        const int Index = pPlaylistList->SelectedIndex;
        // The null pointer stands for "no playlists", so ActivePlaylist is not asked for when the
        // list is empty.
        const std::vector<DIDuroTrackEntry>* Tracks =
            PlaylistManager.Playlists.empty() ? nullptr : &PlaylistManager.ActivePlaylist().Tracks;
        if (!Tracks || Index < 0 || Index >= static_cast<int>(Tracks->size())) {
            SetStatus("No playlist item selected.");
            return;
        }
        Source = (*Tracks)[static_cast<std::size_t>(Index)].FullPath;
        Base = Source.parent_path();
    }
    // Item mode finds its target by path, so the playlist index is set to none. The path is stored
    // now, and a later change of selection does not change what Enter renames.
    RenamePlaylistIndex = -1;
    ActiveRenameDialogMode = RenameDialogMode::Item;
    RenameItemSourcePath = Source;
    RenameItemBaseDirectory = Base;
    bRenameItemSourceIsBrowser = bFromBrowser;
    if (pRenameTitleLabel)
        pRenameTitleLabel->sText = bFromBrowser ? "Rename browser item" : "Rename playlist item";
    // Only the last part of the path is offered for editing; the folder is kept in
    // RenameItemBaseDirectory.
    pPlaylistRenameInput->SetText(Source.filename().string(), false);
    pPlaylistRenameInput->Placeholder = "Item name";
    pPlaylistRenameInput->SetCaretBlinkEnabled(false);
    UpdateRenameDialogVisibility(true);
    // Both lists give up the focus while the dialog is open; RenameCloseDialog gives it back
    // through EnsureKeyboardPaneFocus. Either list may be missing, hence the test.
    for (DIVazaduvudListView* List : {pPlaylistList, pBrowserList})
        if (List)
            List->bHasFocus = false;
    SetStatus("Rename item: press Enter to apply, Escape to cancel.");
}

// Order matters: the disk is changed first, then the library, then the undo entry is pushed, and
// the dialog closes last. An empty name or a failed rename returns early with the dialog still
// open and its source kept, so the user can correct the name and press Enter again.
void DIDuroPanel::CommitRenameSelectedItem()
{
    if (ActiveRenameDialogMode != RenameDialogMode::Item || !pPlaylistRenameInput || RenameItemSourcePath.empty())
        return;
    const std::string Name = DIVazaduvudTrimText(pPlaylistRenameInput->Text);
    if (Name.empty()) {
        SetStatus("Rename target cannot be empty.");
        return;
    }
    const fs::path Old = RenameItemSourcePath;
    std::error_code Error;
    // The error_code overload does not throw; an item that cannot be examined is passed on as not
    // being a folder.
    const DIVazaduvudOperationEntry Entry{Old.filename().string(), Old.string(), fs::is_directory(Old, Error)};
    const fs::path Base = RenameItemBaseDirectory.empty() ? Old.parent_path() : RenameItemBaseDirectory;
    std::string NewText, RenameError;
    if (!DIVazaduvudRenameEntry(Entry, Name, Base, NewText, RenameError)) {
        SetStatus(RenameError);
        return;
    }
    // The new path is the one the rename reports, not one joined here from the typed text.
    const fs::path New = NewText;
    const std::string OldName = Old.filename().string(), NewName = New.filename().string();
    if (ApplyRenamedPathToLibrary(Old, New)) {
        // The command keeps its own copies of both paths, because the dialog's fields are cleared
        // before it can run. For a.mp3 renamed to b.mp3, undo moves b.mp3 back to a.mp3 and then
        // maps the library the same way.
        auto Command = std::make_unique<UndoCommand>();
        Command->Name = "Rename " + OldName;
        Command->Undo = [this, Old, New] {
            std::string MoveError;
            // The file is moved before the library is touched, so a refused move leaves the
            // entries pointing at the name that still exists.
            if (!MoveFilePath(New, Old, &MoveError)) {
                SetStatus("Undo rename failed: " + MoveError);
                return false;
            }
            return ApplyRenamedPathToLibrary(New, Old);
        };
        Command->Redo = [this, Old, New] {
            std::string MoveError;
            if (!MoveFilePath(Old, New, &MoveError)) {
                SetStatus("Redo rename failed: " + MoveError);
                return false;
            }
            return ApplyRenamedPathToLibrary(Old, New);
        };
        PushUndoCommand(std::move(Command));
        SetStatus("Renamed: " + OldName + " -> " + NewName);
    } else {
        SetStatus("Rename applied, but library sync failed.");
    }
    RenameCloseDialog(*this);
}

void DIDuroPanel::CancelRenameSelectedItem()
{
    if (!pPlaylistRenameInput)
        return;
    RenameCloseDialog(*this);
}

// Serves the commit, the undo and the redo; an undo passes the two paths in swapped roles. The
// file must already have its new name when this runs. It returns false only for an empty path,
// before anything is changed.
bool DIDuroPanel::ApplyRenamedPathToLibrary(const fs::path& OldPath, const fs::path& NewPath)
{
    if (OldPath.empty() || NewPath.empty())
        return false;
    const bool bFromBrowser = bRenameItemSourceIsBrowser;
    UpdatePlaylistAfterRename(OldPath, NewPath);
    UpdateBrowserAfterRename(OldPath, NewPath);
    // The cached length is copied for the renamed path itself. Tracks below a renamed folder keep
    // a known length through DurationText in UpdatePlaylistAfterRename.
    if (MediaService) {
        std::string Duration;
        if (MediaService->GetCachedWaveformDuration(DIVazaduvudCanonicalizePath(OldPath.string()), Duration) &&
            !Duration.empty())
            MediaService->StoreCachedWaveformDuration(DIVazaduvudCanonicalizePath(NewPath.string()), Duration);
    }
    // Only Playing is used; the other variables are there because the snapshot call fills them
    // all.
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) && Playing)
        UpdateSeekWaveform();
    else
        LoadSelectedPlaylistWaveformFromCache();
    // A rename from the browser keeps the browser; the rest (and every undo or redo, which
    // run with no dialog open) leave the keyboard on the playlist.
    bBrowserHasFocus = bFromBrowser && pBrowserList;
    if (pBrowserList)
        pBrowserList->bHasFocus = bBrowserHasFocus;
    if (pPlaylistList)
        pPlaylistList->bHasFocus = !bBrowserHasFocus;
    MarkDeckStateChanged();
    return true;
}

// Goes through every playlist, not just the active one, since a file or folder can be listed in
// several.
void DIDuroPanel::UpdatePlaylistAfterRename(const fs::path& OldPath, const fs::path& NewPath)
{
    bool bChanged = false;
    for (DIDuroPlaylist& Playlist : PlaylistManager.Playlists) {
        for (DIDuroTrackEntry& Track : Playlist.Tracks) {
            const std::optional<fs::path> Mapped = RenameMapPath(Track.FullPath, OldPath, NewPath);
            if (!Mapped)
                continue;
            // The entry is built anew so that what derives from the path follows the new name; the
            // length, size and mark already known are then carried over.
            DIDuroTrackEntry Fresh = BuildTrackEntry(*Mapped);
            // "--:--" means the length is not known yet, so in that case the new entry keeps the
            // text it was built with.
            if (Track.DurationText != "--:--")
                Fresh.DurationText = Track.DurationText;
            if (Track.bHasFileSize) {
                Fresh.FileSize = Track.FileSize;
                Fresh.bHasFileSize = true;
            }
            Fresh.bMarked = Track.bMarked;
            Track = std::move(Fresh);
            bChanged = true;
        }
    }
    if (!bChanged)
        return;
    // The rows are rebuilt without restarting the duration scan, since a rename does not change
    // lengths.
    RefreshPlaylistRows(false);
    if (!PlaylistManager.Playlists.empty()) {
        const DIDuroPlaylist& Active = PlaylistManager.ActivePlaylist();
        if (PlayingPlaylistIndex >= 0 && PlayingPlaylistIndex < static_cast<int>(Active.Tracks.size()))
            UpdateNowPlayingLabel(Active.Tracks[static_cast<std::size_t>(PlayingPlaylistIndex)].Filename);
    }
}

// A browser folder that is the renamed item, or lies below it, moves along: "/m/a/x" becomes
// "/m/b/x" when "/m/a" is renamed to "/m/b". Folder and favourites are mapped before the buttons
// and rows are refreshed, so that these show the new paths.
void DIDuroPanel::UpdateBrowserAfterRename(const fs::path& OldPath, const fs::path& NewPath)
{
    bool bBrowserMoved = false;
    if (const std::optional<fs::path> Mapped = RenameMapPath(BrowserDirectory, OldPath, NewPath)) {
        BrowserDirectory = DIVazaduvudCanonicalizePath(Mapped->string());
        bBrowserMoved = true;
    }
    for (fs::path& Favourite : FavouritePaths)
        if (const std::optional<fs::path> Mapped = RenameMapPath(Favourite, OldPath, NewPath))
            Favourite = DIVazaduvudCanonicalizePath(Mapped->string());
    RefreshFavouriteButtons();
    RefreshBrowserRows();
    // After a rename from the dialog this text is soon replaced by the "Renamed" status of
    // CommitRenameSelectedItem.
    if (bBrowserMoved)
        SetStatus("Browsing: " + BrowserDirectory.string());
}
