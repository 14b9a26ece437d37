// The deck panel's playlist entry editing: enqueueing browser entries (folders walked and
// sorted), adding one file, removing the marked or selected entries, and the snapshot
// removal and restore the undo commands replay.
#include "deck_ui/gldeckpanel.h"

#include <algorithm>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "commander/divazaduvudlistview.h"
#include "commander/divazaduvudops.h"
#include "core/core.h"
#include "core/mouse.h"
#include "deck/diduro_playlist_storage.h"
#include "deck_ui/gldeckpanel_edit.h"
#include "deck_ui/gldeckpanel_text.h"
#include "services/printable_text.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace {

// Tests the sign before the cast, so -1, the value this code uses for no selection, is refused
// instead of turning into a huge unsigned number. An empty container refuses each index.
bool EditValidIndex(int Index, std::size_t Count)
{
    return Index >= 0 && static_cast<std::size_t>(Index) < Count;
}

} // namespace

namespace gldeckpanel_detail {

// Compares the file names that playlist names turn into, not the names themselves, because two
// different names may end up as the same file. ExceptIndex leaves out the playlist being renamed,
// which may keep its own name; -1 leaves out none.
bool PlaylistFileNameInUse(const std::vector<DIDuroPlaylist>& Playlists, const std::string& Name, int ExceptIndex)
{
    const std::string File = DIDuroPlaylistStorage::SanitizeFilename(Name);
    for (std::size_t I = 0; I < Playlists.size(); ++I)
        if (static_cast<int>(I) != ExceptIndex && DIDuroPlaylistStorage::SanitizeFilename(Playlists[I].Name) == File)
            return true;
    return false;
}

// Tries numbers from 1 upwards and so fills gaps: with "Playlist 1" and "Playlist 3" taken, the
// result is "Playlist 2".
std::string NextFreePlaylistName(const std::vector<DIDuroPlaylist>& Playlists)
{
    // At most Playlists.size() names are taken, so this ends by N = size + 1.
    for (std::size_t N = 1;; ++N) {
        std::string Name = "Playlist " + std::to_string(N);
        if (!PlaylistFileNameInUse(Playlists, Name, -1))
            return Name;
    }
}

} // namespace gldeckpanel_detail

// ----
// [Enqueue]
// ----

int DIDuroPanel::EnqueuePath(const fs::path& Path, std::vector<fs::path>* Refused)
{
    // The error_code overloads report instead of throwing. A path that is missing or cannot be
    // read matches neither branch below, so the method returns 0 and the playlist is left as it
    // was.
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    std::vector<fs::path> Found;
    if (!Error && fs::is_directory(Status)) {
        // Outside trees: unreadable folders are skipped, links to folders not followed, and
        // an error ends the walk with what was found so far.
        fs::recursive_directory_iterator It(Path, fs::directory_options::skip_permission_denied, Error);
        // Advances with increment(Error) because ++ would throw on a folder that fails midway.
        for (; !Error && It != fs::recursive_directory_iterator(); It.increment(Error)) {
            // A separate code for the entry: a file whose type cannot be read is passed over,
            // while the walk's own Error stays clear and the loop goes on.
            std::error_code EntryError;
            if (It->is_regular_file(EntryError) && !EntryError && IsSupportedAudioPath(It->path()))
                Found.push_back(It->path());
        }
        // Directory iteration has no defined order. Whole paths are compared in lower case, so
        // "Disc1/b.mp3" comes before "disc2/A.mp3".
        std::sort(Found.begin(), Found.end(), [](const fs::path& A, const fs::path& B) {
            return gldeckpanel_detail::LowercaseCopy(A.string()) < gldeckpanel_detail::LowercaseCopy(B.string());
        });
    } else if (!Error && fs::is_regular_file(Status) && IsSupportedAudioPath(Path)) {
        // A single file has to pass the same audio test as files found in a folder.
        Found.push_back(Path);
    }
    // A path the playlist file cannot hold would vanish at the next save: it stays out.
    const auto Unstorable = std::stable_partition(Found.begin(), Found.end(), [](const fs::path& File) {
        return DIDuroPlaylistStorage::CanStoreTrackPath(File.string());
    });
    // Has to run before the erase below, which destroys the refused paths. It appends, so one
    // vector can gather refusals over several calls; with a null pointer they are dropped without
    // a report.
    if (Refused)
        Refused->insert(Refused->end(), Unstorable, Found.end());
    Found.erase(Unstorable, Found.end());
    if (Found.empty())
        return 0;
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    for (const fs::path& File : Found)
        Playlist.Tracks.push_back(BuildTrackEntry(File));
    // Selects the last track added: 3 tracks plus 2 new ones give index 4. Rows, status and undo
    // are left to the caller, which may enqueue several paths before refreshing once.
    Playlist.SelectedIndex = static_cast<int>(Playlist.Tracks.size()) - 1;
    bBrowserHasFocus = false;
    return static_cast<int>(Found.size());
}

namespace {

// The status and log text for enqueued files a playlist file cannot hold: the first named,
// the rest counted, each in the log. The status names the first from Base, the folder the
// user enqueued in (its whole path when it lies elsewhere), so that the name itself fits.
std::string EditRefusedText(const std::vector<fs::path>& Refused, const fs::path& Base)
{
    // Refused must not be empty, since front() is read below.
    for (const fs::path& File : Refused)
        Core::Info("(WW) DIDuro: not enqueued, a playlist cannot hold a line break in a track path: %s\n",
                   tarvik_text::VisibleControls(File.string()).c_str());
    // lexically_relative works on the path text alone and does not touch the disk. From "/music",
    // "/music/a/b.mp3" becomes "a/b.mp3", while "/other/x.mp3" becomes "../other/x.mp3"; that
    // leading ".." marks a file outside Base, which is then shown by its whole path. An empty
    // result, as for unrelated roots, is treated the same way.
    const fs::path Inside = Base.empty() ? fs::path() : Refused.front().lexically_relative(Base);
    const bool bInside = !Inside.empty() && *Inside.begin() != "..";
    std::string Text = "Not enqueued (a playlist cannot hold a line break): " +
                       tarvik_text::VisibleControls((bInside ? Inside : Refused.front()).string());
    // The first file is already named, so three refused files read "and 2 more".
    if (Refused.size() > 1)
        Text += " and " + std::to_string(Refused.size() - 1) + " more";
    return Text;
}

} // namespace

void DIDuroPanel::EnqueueSelectedBrowserEntry()
{
    if (!pBrowserList)
        return;
    const std::vector<DIVazaduvudListView::RowData>& Rows = pBrowserList->GetRows();
    // A row and the browser entry at the same index belong together; the shorter length bounds
    // both, so no index taken from Rows can overrun BrowserEntries.
    const std::size_t Limit = std::min(BrowserEntries.size(), Rows.size());
    std::vector<std::size_t> Chosen;
    for (std::size_t J = 0; J < Limit; ++J)
        if (Rows[J].bMarked)
            Chosen.push_back(J);
    // Marked rows win. The selected row counts only when nothing is marked.
    if (Chosen.empty()) {
        if (!EditValidIndex(pBrowserList->SelectedIndex, Limit)) {
            SetStatus("No browser entry selected.");
            return;
        }
        Chosen.push_back(static_cast<std::size_t>(pBrowserList->SelectedIndex));
    }
    // Both values are read before anything is enqueued. Tracks are appended, so the old count C is
    // also the position of the first new one: with C = 10 and 3 files added, the new tracks sit at
    // 10 to 12.
    const int A = PlaylistManager.ActiveIndex;
    const std::size_t C = PlaylistManager.ActivePlaylist().Tracks.size();
    int Total = 0;
    std::vector<fs::path> Refused;
    // The parent link is skipped even when marked or selected; enqueueing it would walk the whole
    // folder above.
    for (std::size_t J : Chosen)
        if (!Rows[J].bParentLink)
            Total += EnqueuePath(BrowserEntries[J], &Refused);
    if (Total == 0) {
        SetStatus(Refused.empty() ? std::string("No supported audio files found in selection.")
                                  : EditRefusedText(Refused, BrowserDirectory));
        return;
    }
    const std::vector<DIDuroTrackEntry>& Tracks = PlaylistManager.ActivePlaylist().Tracks;
    // A copy of the entries, not references into Tracks: the undo command needs them after the
    // playlist has changed or lost them.
    const std::vector<DIDuroTrackEntry> Added(Tracks.begin() + static_cast<std::ptrdiff_t>(C), Tracks.end());
    RefreshPlaylistRows(true);
    std::string Status = "Enqueued " + std::to_string(Total) + " track(s) from selection.";
    if (!Refused.empty())
        Status += " " + EditRefusedText(Refused, BrowserDirectory);
    SetStatus(Status);
    MarkDeckStateChanged();

    auto Command = std::make_unique<UndoCommand>();
    Command->Name = "Enqueue " + std::to_string(Total) + " track(s)";
    // Captures the playlist index A, because another playlist may be active when the command runs.
    // It also captures this, so the command must not be run after the panel is gone.
    Command->Undo = [this, A, C, Added] {
        std::vector<PlaylistTrackSnapshot> Snapshots;
        for (std::size_t I = 0; I < Added.size(); ++I)
            Snapshots.push_back({A, static_cast<int>(C + I), Added[I]});
        return RemovePlaylistSnapshotTracks(Snapshots);
    };
    Command->Redo = [this, A, C, Added] {
        if (!EditValidIndex(A, PlaylistManager.Playlists.size()))
            return false;
        DIDuroPlaylist& Playlist = PlaylistManager.Playlists[static_cast<std::size_t>(A)];
        // The playlist may have become shorter than C since then; the tracks then go to its end
        // instead of past it.
        const std::size_t At = std::min(C, Playlist.Tracks.size());
        Playlist.Tracks.insert(Playlist.Tracks.begin() + static_cast<std::ptrdiff_t>(At), Added.begin(), Added.end());
        Playlist.SelectedIndex = static_cast<int>(At + Added.size()) - 1;
        RefreshPlaylistRows(true);
        MarkDeckStateChanged();
        return true;
    };
    PushUndoCommand(std::move(Command));
}

bool DIDuroPanel::AddTrackToActivePlaylist(const fs::path& Path)
{
    // This route does not pass through EnqueuePath, so it needs its own check for paths a playlist
    // file cannot hold.
    if (!DIDuroPlaylistStorage::CanStoreTrackPath(Path.string())) {
        SetStatus(EditRefusedText({Path}, BrowserDirectory));
        return false;
    }
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    Playlist.Tracks.push_back(BuildTrackEntry(Path));
    Playlist.SelectedIndex = static_cast<int>(Playlist.Tracks.size()) - 1;
    bBrowserHasFocus = false;
    const std::string Name = Playlist.Name, File = Playlist.Tracks.back().Filename;
    RefreshPlaylistRows(true);
    SetStatus("Added to " + Name + ": " + File);
    MarkDeckStateChanged();
    return true;
}

// ----
// [Remove]
// ----

namespace {

// Stops playback of the removed playing entry and clears the now-playing strip.
void EditStopRemovedPlaying(DIDuroPanel& Panel)
{
    if (Panel.MediaService)
        Panel.MediaService->Stop();
    // With -1 nothing counts as playing, and the index corrections in the remove and restore
    // methods no longer apply, since the positions they compare it with are 0 or more.
    Panel.PlayingPlaylistIndex = -1;
    Panel.UpdateNowPlayingLabel("");
}

} // namespace

void DIDuroPanel::RemoveSelectedPlaylistEntry()
{
    // Refuses a second request while the effect runs, as the first one's removal may still be
    // pending.
    if (DeleteLightningEffect.bActive) {
        SetStatus("Delete effect already running.");
        return;
    }
    std::vector<DIVazaduvudListView::ItemRect> ItemRects;
    if (pPlaylistList)
        pPlaylistList->CollectMarkedOrSelectedItemRects(ItemRects);
    // Without rectangles there is nothing to animate, so the removal happens at once; it also
    // reports the case where no entry is selected.
    if (ItemRects.empty()) {
        CommitRemoveSelectedPlaylistEntry();
        return;
    }
    std::vector<DeleteLightningRect> Rects;
    for (const DIVazaduvudListView::ItemRect& R : ItemRects)
        Rects.push_back({R.X1, R.YTop, R.X2, R.YBottom});
    // The removal is handed over as a callback. It reads marks and selection when it runs, not
    // here.
    StartDeleteLightningEffect(std::move(Rects), [this] { CommitRemoveSelectedPlaylistEntry(); });
    if (DeleteLightningDurationSec <= 0.0)
        UpdateDeleteLightningEffect();
}

void DIDuroPanel::CommitRemoveSelectedPlaylistEntry()
{
    DIDuroPlaylist& P = PlaylistManager.ActivePlaylist();
    const int A = PlaylistManager.ActiveIndex;
    if (P.Tracks.empty()) {
        SetStatus("No playlist entry selected.");
        return;
    }
    // Filled in ascending order. The binary searches and the reverse erase further down depend on
    // that.
    std::vector<int> Marked;
    for (std::size_t I = 0; I < P.Tracks.size(); ++I)
        if (P.Tracks[I].bMarked)
            Marked.push_back(static_cast<int>(I));
    // The list widget's selection is preferred to the playlist's stored one, and is used only when
    // no track is marked.
    const int S = pPlaylistList ? pPlaylistList->SelectedIndex : P.SelectedIndex;

    if (Marked.empty()) {
        if (!EditValidIndex(S, P.Tracks.size())) {
            SetStatus("No playlist entry selected.");
            return;
        }
        // Copied before the erase, because both undo and the status text need the removed track.
        const PlaylistTrackSnapshot Snapshot{A, S, P.Tracks[static_cast<std::size_t>(S)]};
        const std::string File = Snapshot.Track.Filename;
        P.Tracks.erase(P.Tracks.begin() + S);
        // The index stays, so the following track becomes selected. Removing the last of 5 tracks
        // (S = 4) leaves 4, and min(4, 3) selects the new last one.
        P.SelectedIndex = P.Tracks.empty() ? -1 : std::min(S, static_cast<int>(P.Tracks.size()) - 1);
        // Keeps the playing index on the same track: if 5 is playing and 2 is removed, it becomes
        // 4. Removing a later track changes nothing.
        if (PlayingPlaylistIndex == S)
            EditStopRemovedPlaying(*this);
        else if (S < PlayingPlaylistIndex)
            --PlayingPlaylistIndex;
        for (DIDuroTrackEntry& T : P.Tracks)
            T.bMarked = false;
        RefreshPlaylistRows(true);
        SetStatus("Removed from playlist: " + File);
        MarkDeckStateChanged();
        auto Command = std::make_unique<UndoCommand>();
        Command->Name = "Remove playlist track";
        Command->Undo = [this, Snapshot] { return RestorePlaylistSnapshots({Snapshot}); };
        Command->Redo = [this, Snapshot] { return RemovePlaylistSnapshotTracks({Snapshot}); };
        PushUndoCommand(std::move(Command));
        return;
    }

    // Positions are those before any removal, in ascending order, which RestorePlaylistSnapshots
    // relies on. The copies are made while bMarked is still set and carry it along.
    std::vector<PlaylistTrackSnapshot> Snapshots;
    for (int M : Marked)
        Snapshots.push_back({A, M, P.Tracks[static_cast<std::size_t>(M)]});
    // Old positions, read before the erase, since Marked also holds old positions.
    const int R = P.SelectedIndex, Q = PlayingPlaylistIndex;
    const auto In = [&](int V) { return std::binary_search(Marked.begin(), Marked.end(), V); };
    // Counts the marked positions smaller than V, which is how far a surviving track moves up.
    // With 1, 3 and 4 marked, Below(5) is 3, so the track at 5 ends up at 2.
    const auto Below = [&](int V) {
        return static_cast<int>(std::lower_bound(Marked.begin(), Marked.end(), V) - Marked.begin());
    };
    const bool bRInM = In(R), bQInM = In(Q);
    const int R2 = R - Below(R), Q2 = Q - Below(Q);
    // Erases from the highest position down, so the smaller ones still to come stay valid.
    for (auto It = Marked.rbegin(); It != Marked.rend(); ++It)
        P.Tracks.erase(P.Tracks.begin() + *It);
    if (P.Tracks.empty()) {
        P.SelectedIndex = -1;
        if (Q >= 0) {
            if (bQInM)
                EditStopRemovedPlaying(*this);
            else
                PlayingPlaylistIndex = -1;
        }
    } else {
        const int L = static_cast<int>(P.Tracks.size()) - 1;
        // If the selected track was removed, the selection goes to where the first removed one
        // stood. With 3 and 4 removed from 5 tracks, L is 2 and the clamp turns 3 into 2.
        P.SelectedIndex = std::clamp(bRInM ? Marked.front() : R2, 0, L);
        if (Q >= 0) {
            if (bQInM)
                EditStopRemovedPlaying(*this);
            else
                PlayingPlaylistIndex = std::clamp(Q2, 0, L);
        }
        for (DIDuroTrackEntry& T : P.Tracks)
            T.bMarked = false;
    }
    RefreshPlaylistRows(true);
    SetStatus("Removed " + std::to_string(Marked.size()) + " selected track(s) from playlist.");
    MarkDeckStateChanged();
    auto Command = std::make_unique<UndoCommand>();
    Command->Name = "Remove " + std::to_string(Snapshots.size()) + " playlist track(s)";
    Command->Undo = [this, Snapshots] { return RestorePlaylistSnapshots(Snapshots); };
    Command->Redo = [this, Snapshots] { return RemovePlaylistSnapshotTracks(Snapshots); };
    PushUndoCommand(std::move(Command));
}

bool DIDuroPanel::RemovePlaylistSnapshotTracks(const std::vector<PlaylistTrackSnapshot>& Snapshots)
{
    std::vector<PlaylistTrackSnapshot> Order = Snapshots;
    // Highest first, so each removal leaves the later snapshots' positions as they were.
    std::sort(Order.begin(), Order.end(), [](const PlaylistTrackSnapshot& X, const PlaylistTrackSnapshot& Y) {
        return X.PlaylistIndex != Y.PlaylistIndex ? X.PlaylistIndex > Y.PlaylistIndex : X.Position > Y.Position;
    });
    bool bRemoved = false;
    for (const PlaylistTrackSnapshot& Snap : Order) {
        if (!EditValidIndex(Snap.PlaylistIndex, PlaylistManager.Playlists.size()))
            continue;
        DIDuroPlaylist& Playlist = PlaylistManager.Playlists[static_cast<std::size_t>(Snap.PlaylistIndex)];
        int At = -1;
        // The recorded position counts only if the same path is still there. Otherwise the first
        // track with that path is taken, so the command still works after the list was reordered;
        // a track not found is skipped.
        if (EditValidIndex(Snap.Position, Playlist.Tracks.size()) &&
            Playlist.Tracks[static_cast<std::size_t>(Snap.Position)].FullPath == Snap.Track.FullPath)
            At = Snap.Position;
        else
            for (std::size_t I = 0; I < Playlist.Tracks.size() && At < 0; ++I)
                if (Playlist.Tracks[I].FullPath == Snap.Track.FullPath)
                    At = static_cast<int>(I);
        if (At < 0)
            continue;
        Playlist.Tracks.erase(Playlist.Tracks.begin() + At);
        Playlist.SelectedIndex =
            Playlist.Tracks.empty() ? -1 : std::clamp(Playlist.SelectedIndex, 0, static_cast<int>(Playlist.Tracks.size()) - 1);
        // PlayingPlaylistIndex is a position in the active playlist, so removals from other
        // playlists must not shift it.
        if (PlaylistManager.ActiveIndex == Snap.PlaylistIndex) {
            if (At == PlayingPlaylistIndex)
                EditStopRemovedPlaying(*this);
            else if (At < PlayingPlaylistIndex)
                --PlayingPlaylistIndex;
        }
        bRemoved = true;
    }
    if (bRemoved) {
        RefreshPlaylistRows(true);
        MarkDeckStateChanged();
    }
    // False tells the command's caller that no snapshot matched and nothing changed.
    return bRemoved;
}

bool DIDuroPanel::RestorePlaylistSnapshots(const std::vector<PlaylistTrackSnapshot>& Snapshots)
{
    bool bInserted = false;
    // Goes through the snapshots in the given order, which must be ascending within a playlist.
    // With b and d removed from a b c d e, inserting b at 1 and then d at 3 rebuilds the list; d
    // first would land behind e.
    for (const PlaylistTrackSnapshot& Snap : Snapshots) {
        if (!EditValidIndex(Snap.PlaylistIndex, PlaylistManager.Playlists.size()))
            continue;
        DIDuroPlaylist& Playlist = PlaylistManager.Playlists[static_cast<std::size_t>(Snap.PlaylistIndex)];
        // The size itself is allowed here, as it means appending. A playlist that has shrunk gets
        // the track at its end.
        const int At = std::clamp(Snap.Position, 0, static_cast<int>(Playlist.Tracks.size()));
        Playlist.Tracks.insert(Playlist.Tracks.begin() + At, Snap.Track);
        Playlist.SelectedIndex = At;
        // Uses >= because the track now standing at At is pushed up by the insertion too.
        if (PlaylistManager.ActiveIndex == Snap.PlaylistIndex && PlayingPlaylistIndex >= At)
            ++PlayingPlaylistIndex;
        bInserted = true;
    }
    if (bInserted) {
        RefreshPlaylistRows(true);
        MarkDeckStateChanged();
    }
    return bInserted;
}

// ----
// [Playlists]
// ----

void DIDuroPanel::OpenPlaylistContextMenu(int Index)
{
    ContextPlaylistIndex = Index;
    if (pPlaylistContextMenu && p && p->pMouse) {
        pPlaylistContextMenu->bActive = true;
        pPlaylistContextMenu->bVisible = true;
        pPlaylistContextMenu->OpenAt(p->pMouse->X3D, p->pMouse->Y3D);
        return;
    }
    // Without a menu or a mouse position to open it at, the rename dialog opens directly.
    BeginRenamePlaylist(Index);
}

void DIDuroPanel::BeginRenamePlaylist(int Index)
{
    if (!pPlaylistRenameInput || !EditValidIndex(Index, PlaylistManager.Playlists.size()))
        return;
    // The dialog is shared with the file rename. The mode decides which commit or cancel runs, and
    // the other rename's fields are cleared so that none of its state stays behind.
    ActiveRenameDialogMode = RenameDialogMode::Playlist;
    RenameItemSourcePath.clear();
    RenameItemBaseDirectory.clear();
    bRenameItemSourceIsBrowser = false;
    RenamePlaylistIndex = Index;
    if (pRenameTitleLabel)
        pRenameTitleLabel->sText = "Rename playlist";
    pPlaylistRenameInput->SetText(PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Name, false);
    pPlaylistRenameInput->Placeholder = "Playlist name";
    pPlaylistRenameInput->SetCaretBlinkEnabled(false);
    UpdateRenameDialogVisibility(true);
    // Takes the focus flag from both lists, so they do not compete with the name field for keys.
    for (DIVazaduvudListView* List : {pPlaylistList, pBrowserList})
        if (List)
            List->bHasFocus = false;
    SetStatus("Rename playlist: press Enter to apply, Escape to cancel.");
}

namespace {

// Shared end of commit and cancel: resets the state of both rename kinds, so the next opening
// starts fresh.
void EditCloseRenameDialog(DIDuroPanel& Panel)
{
    Panel.RenameItemSourcePath.clear();
    Panel.RenameItemBaseDirectory.clear();
    Panel.RenamePlaylistIndex = -1;
    Panel.ActiveRenameDialogMode = DIDuroPanel::RenameDialogMode::None;
    Panel.bRenameItemSourceIsBrowser = false;
    if (Panel.pPlaylistRenameInput)
        Panel.pPlaylistRenameInput->SetCaretBlinkEnabled(true);
    Panel.UpdateRenameDialogVisibility(false);
}

} // namespace

void DIDuroPanel::CommitRenamePlaylist()
{
    if (ActiveRenameDialogMode != RenameDialogMode::Playlist) {
        CommitRenameSelectedItem();
        return;
    }
    if (!pPlaylistRenameInput || !EditValidIndex(RenamePlaylistIndex, PlaylistManager.Playlists.size()))
        return;
    const std::string Name = DIVazaduvudTrimText(pPlaylistRenameInput->Text);
    // This refusal and the one for a name in use return before the dialog is closed, so the user
    // can correct the text.
    if (Name.empty()) {
        SetStatus("Playlist name cannot be empty.");
        return;
    }
    // Two playlists on one file would lose one of them at the next start.
    if (gldeckpanel_detail::PlaylistFileNameInUse(PlaylistManager.Playlists, Name, RenamePlaylistIndex)) {
        SetStatus("A playlist with that name already exists.");
        return;
    }
    DIDuroPlaylist& Playlist = PlaylistManager.Playlists[static_cast<std::size_t>(RenamePlaylistIndex)];
    // Copied before the name is overwritten, because the old files' paths are built from it.
    const std::string Old = Playlist.Name;
    Playlist.Name = Name;
    if (Old != Name) {
        // Errors are ignored: an old file that is absent or cannot be removed does not stop the
        // rename.
        std::error_code Ignored;
        fs::remove(PlaylistPathForName(Old), Ignored);
        fs::remove(LegacyPlaylistPathForName(Old), Ignored);
    }
    EditCloseRenameDialog(*this);
    RefreshTabs();
    RefreshPlaylistRows(true);
    SetStatus("Renamed playlist: " + Name);
    MarkDeckStateChanged();
    EnsureKeyboardPaneFocus();
}

void DIDuroPanel::CancelRenamePlaylist()
{
    if (!pPlaylistRenameInput)
        return;
    if (ActiveRenameDialogMode != RenameDialogMode::Playlist) {
        CancelRenameSelectedItem();
        return;
    }
    EditCloseRenameDialog(*this);
    RefreshTabs();
    EnsureKeyboardPaneFocus();
}

void DIDuroPanel::DeletePlaylist(int Index)
{
    if (!EditValidIndex(Index, PlaylistManager.Playlists.size()))
        return;
    if (PlaylistManager.Playlists.size() == 1) {
        SetStatus("Cannot delete the only playlist.");
        return;
    }
    // A copy, since the playlist is gone by the time the status names it.
    const std::string Name = PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Name;
    std::error_code Ignored;
    fs::remove(PlaylistPathForName(Name), Ignored);
    fs::remove(LegacyPlaylistPathForName(Name), Ignored);
    if (!PlaylistManager.RemovePlaylistAt(Index))
        return;
    // Later playlists move down one place after a removal, so a remembered index could now mean a
    // different one.
    ContextPlaylistIndex = -1;
    RefreshTabs();
    RefreshPlaylistRows(true);
    SetStatus("Deleted playlist: " + Name);
    MarkDeckStateChanged();
}

// The rename dialog serves the playlist rename here and the file rename of the trash work.
void DIDuroPanel::UpdateRenameDialogVisibility(bool bVisible_)
{
    // The title label stays as built: it shows only inside its dialog.
    for (GLChildWindow* Part : std::initializer_list<GLChildWindow*>{
             pRenameOverlay, pRenameDialog, pPlaylistRenameInput, pRenameConfirmButton, pRenameCancelButton}) {
        // Parts that do not exist are skipped.
        if (Part) {
            Part->bVisible = bVisible_;
            Part->bActive = bVisible_;
        }
    }
    if (pPlaylistRenameInput) {
        // Shown, the field has the keyboard: the button that opened the dialog lets go of it.
        if (bVisible_) {
            pPlaylistRenameInput->TakeKeyboardFocus();
            pPlaylistRenameInput->SetCursorToEnd();
        } else {
            // A hidden field must not keep the focus flag, or it could still claim the keyboard.
            pPlaylistRenameInput->bHasFocus = false;
        }
    }
    // While the dialog is shown, Tab moves only among its field and two buttons; once hidden, it
    // moves between the two lists again.
    if (bVisible_)
        SetTabFocusOrder({pPlaylistRenameInput, pRenameConfirmButton, pRenameCancelButton});
    else
        SetTabFocusOrder({pPlaylistList, pBrowserList});
}
