// The deck's own trash and the moves behind delete: the delete targets of the focused list,
// MoveFilePath, the trash layout under the per-user data directory with its numbered free
// names and the legacy migration, deleting one path with its playlist entries, a selection
// as one undo command, and the confirmation dialog.
//
// Rules that hold throughout: paths compare case-sensitively (Song.mp3 and song.mp3 are two
// files); free names are tested with lstat; no move ever replaces an existing entry (both
// moves are the file manager's, divazaduvudops.h [Moves]); the trash only grows, and nothing
// that is the trash, lies in it or holds it is ever moved.
//
// Sections: [Helpers], [Targets and MoveFilePath], [Trash], [Delete], [Undo and redo],
// [Confirmation dialog]
#include "deck_ui/gldeckpanel.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <memory>
#include <set>
#include <system_error>

#include <sys/stat.h>

#include "commander/divazaduvudops.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"

namespace fs = std::filesystem;
using divazaduvudops_internal::MovePathPreservingType;
using divazaduvudops_internal::RenameNoReplace;

// ----
// [Helpers]
// ----

namespace {

constexpr int kTrashLastNumber = 9999; // a.trash1.mp3 ... a.trash9999.mp3
constexpr const char* kDeleteQuestion = "Move selected item(s) to DIDuro trash?";

bool TrashLexists(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0;
}

// The item behind Path itself (a link is its own item), without following a link at its end.
bool TrashIsDirectoryNoFollow(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

bool TrashExists(const fs::path& Path)
{
    std::error_code Error;
    return fs::exists(fs::status(Path, Error)) && !Error;
}

// Child's text strictly below Parent's on whole components; both canonical.
bool TrashTextInside(const std::string& Parent, const std::string& Child)
{
    if (Parent.empty() || Child.size() <= Parent.size() || Child.compare(0, Parent.size(), Parent) != 0)
        return false;
    return Parent.back() == '/' || Child[Parent.size()] == '/';
}

// Absolute (unchanged when that fails), lexically normal, without a trailing separator: the
// place the item mirrors below the trash root. Lexical only: ".." never climbs out of it.
fs::path TrashAbsolute(const fs::path& Path)
{
    std::error_code Error;
    fs::path Absolute = fs::absolute(Path, Error);
    if (Error)
        Absolute = Path;
    Absolute = Absolute.lexically_normal();
    while (Absolute.has_relative_path() && Absolute.filename().empty())
        Absolute = Absolute.parent_path();
    return Absolute;
}

// Canonical text of the item itself: its folder resolved, its own name kept, so that a link
// is judged where it lies and not where it points.
std::string TrashItemText(const fs::path& Path)
{
    const fs::path Absolute = TrashAbsolute(Path);
    const fs::path Name = Absolute.filename();
    if (Name.empty() || Name == "." || Name == ".." || !Absolute.has_parent_path())
        return DIVazaduvudCanonicalizePath(Absolute.string());
    return (fs::path(DIVazaduvudCanonicalizePath(Absolute.parent_path().string())) / Name).string();
}

// stem + ".trash" + N + extension beside Place.
fs::path TrashNumberedName(const fs::path& Place, int N)
{
    return Place.parent_path() / (Place.stem().string() + ".trash" + std::to_string(N) + Place.extension().string());
}

std::string TrashErrnoText(int Errno)
{
    return std::error_code(Errno, std::generic_category()).message();
}

} // namespace

// ----
// [Targets and MoveFilePath]
// ----

bool DIDuroPanel::CollectDeleteSelectionTargets(std::vector<fs::path>& Paths, std::vector<DeleteLightningRect>& Rects,
                                                bool& bBrowserFocus)
{
    Paths.clear();
    Rects.clear();
    bool bUseBrowser = false;
    if (bBrowserHasFocus) {
        bBrowserFocus = true;
        bUseBrowser = pBrowserList != nullptr; // without a browser list the playlist answers
    } else if (pBrowserList) {
        bBrowserFocus = pBrowserList->bHasFocus;
        bUseBrowser = bBrowserFocus;
    } else {
        bBrowserFocus = false;
    }
    // Radio mode shows stations in both lists: none of their rows names a file.
    if (bRadioMode)
        return false;
    const auto AddRect = [&Rects](const DIVazaduvudListView& List, int Row) {
        DIVazaduvudListView::ItemRect Rect;
        if (List.GetItemRect(Row, &Rect))
            Rects.push_back({Rect.X1, Rect.YTop, Rect.X2, Rect.YBottom});
    };

    if (bUseBrowser) {
        const std::vector<DIVazaduvudListView::RowData>& Rows = pBrowserList->GetRows();
        const int Limit = static_cast<int>(std::min(Rows.size(), BrowserEntries.size()));
        std::vector<int> Candidates;
        for (int I = 0; I < Limit; ++I)
            if (Rows[static_cast<std::size_t>(I)].bMarked)
                Candidates.push_back(I);
        if (Candidates.empty()) {
            const int Selected = pBrowserList->SelectedIndex;
            if (Selected < 0 || Selected >= Limit)
                return false;
            Candidates.push_back(Selected);
        }
        std::set<std::string> Seen;
        for (int I : Candidates) {
            if (Rows[static_cast<std::size_t>(I)].bParentLink)
                continue;
            const fs::path& Entry = BrowserEntries[static_cast<std::size_t>(I)];
            if (Seen.insert(DIVazaduvudCanonicalizePath(Entry.string())).second)
                Paths.push_back(Entry);
            AddRect(*pBrowserList, I);
        }
        return !Paths.empty();
    }

    if (!pPlaylistList || PlaylistManager.Playlists.empty())
        return false;
    SyncPlaylistMarksFromView();
    const std::vector<DIDuroTrackEntry>& Tracks = PlaylistManager.ActivePlaylist().Tracks;
    std::set<std::string> Seen;
    for (std::size_t I = 0; I < Tracks.size(); ++I) {
        if (!Tracks[I].bMarked)
            continue;
        if (Seen.insert(Tracks[I].FullPath).second)
            Paths.push_back(Tracks[I].FullPath);
        AddRect(*pPlaylistList, static_cast<int>(I));
    }
    if (Paths.empty()) {
        const int Selected = pPlaylistList->SelectedIndex;
        if (Selected < 0 || Selected >= static_cast<int>(Tracks.size()))
            return false;
        Paths.push_back(Tracks[static_cast<std::size_t>(Selected)].FullPath);
        AddRect(*pPlaylistList, Selected);
    }
    return !Paths.empty();
}

bool DIDuroPanel::MoveFilePath(const fs::path& From, const fs::path& To, std::string* ErrorMessage)
{
    const auto Fail = [ErrorMessage](const std::string& Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    if (From.empty() || To.empty())
        return Fail("missing source or destination path");
    if (!TrashExists(From))
        return Fail("source does not exist: " + From.string());
    std::error_code Error;
    if (To.has_parent_path()) {
        fs::create_directories(To.parent_path(), Error);
        if (Error)
            return Fail("failed to create destination directory: " + Error.message());
    }
    // Never over an existing entry: the rename undo and redo must not destroy what took the
    // name meanwhile.
    const int Errno = RenameNoReplace(From, To);
    if (Errno == EEXIST)
        return Fail("destination exists: " + To.string());
    if (Errno != 0)
        return Fail("failed to move file: " + TrashErrnoText(Errno));
    return true;
}

// ----
// [Trash]
// ----

bool DIDuroPanel::MigrateLegacyTrashDirectory(std::string* ErrorMessage)
{
    const auto Fail = [ErrorMessage](const std::string& Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    const fs::path Legacy = RuntimeDeckDirectory() / "trash";
    const fs::path Root = RuntimeTrashDirectory();
    std::error_code Error;
    const fs::file_status LegacyStatus = fs::status(Legacy, Error);
    if (LegacyStatus.type() == fs::file_type::not_found)
        return true;
    if (Error)
        return Fail(Error.message());
    if (!fs::is_directory(LegacyStatus))
        return Fail(Legacy.string() + " is not a directory");
    fs::create_directories(Root.parent_path(), Error);
    if (Error)
        return Fail(Error.message());

    std::string MoveError;
    if (!TrashLexists(Root)) {
        if (!MovePathPreservingType(Legacy, Root, true, MoveError))
            return Fail(MoveError);
        return true;
    }
    fs::create_directories(Root, Error);
    if (Error)
        return Fail(Error.message());
    if (!fs::is_directory(Root, Error))
        return Fail(Error ? Error.message() : Root.string() + " is not a directory");

    // The whole listing first: a listing that fails part-way moves nothing.
    std::vector<fs::path> Entries;
    fs::directory_iterator It(Legacy, Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error))
        Entries.push_back(It->path());
    if (Error)
        return Fail(Error.message());
    for (const fs::path& Entry : Entries) {
        const std::string Name = Entry.filename().string();
        fs::path Target = Root / Name;
        for (unsigned long long N = 1; TrashLexists(Target); ++N)
            Target = Root / (Name + ".trash" + std::to_string(N));
        if (!MovePathPreservingType(Entry, Target, TrashIsDirectoryNoFollow(Entry), MoveError))
            return Fail(MoveError);
    }
    if (!fs::remove(Legacy, Error) && Error)
        return Fail(Error.message());
    return true;
}

bool DIDuroPanel::MovePathToTrash(const fs::path& Path, fs::path* TrashPath)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    const bool bDirectory = !Error && fs::is_directory(Status);
    if (Error || (!bDirectory && !fs::is_regular_file(Status))) {
        SetStatus("Delete is only supported for files and directories.");
        return false;
    }
    const fs::path Relative = TrashAbsolute(Path).relative_path();
    if (Relative.empty()) {
        SetStatus("Could not resolve file path for trash.");
        return false;
    }
    // Moving the trash into itself (or the home that holds it) would copy a folder into
    // itself on the fallback, and empty the trash on success.
    const std::string RootText = DIVazaduvudCanonicalizePath(RuntimeTrashDirectory().string());
    const std::string ItemText = TrashItemText(Path);
    if (ItemText == RootText || TrashTextInside(RootText, ItemText) || TrashTextInside(ItemText, RootText)) {
        SetStatus("Cannot delete a folder that contains the DIDuro trash.");
        return false;
    }

    const fs::path Destination = RuntimeTrashDirectory() / Relative;
    fs::create_directories(Destination.parent_path(), Error);
    if (Error) {
        SetStatus("Failed to create DIDuro trash directory.");
        return false;
    }
    fs::path Target = Destination;
    struct stat Taken{};
    if (::lstat(Destination.c_str(), &Taken) == 0) {
        Target.clear();
        for (int N = 1; N <= kTrashLastNumber && Target.empty(); ++N) {
            fs::path Candidate = TrashNumberedName(Destination, N);
            if (!TrashLexists(Candidate))
                Target = std::move(Candidate);
        }
        if (Target.empty()) {
            SetStatus("No free name in DIDuro trash.");
            return false;
        }
    }
    // Rename, else (another file system) a copy that keeps bits and links, then removal.
    std::string MoveError;
    bool bCopiedSourceLeft = false;
    if (!MovePathPreservingType(Path, Target, bDirectory, MoveError, &bCopiedSourceLeft)) {
        SetStatus(bCopiedSourceLeft ? "Copied to trash, but failed to remove original item."
                                    : "Failed to move item to DIDuro trash.");
        return false;
    }
    if (TrashPath)
        *TrashPath = Target;
    return true;
}

// ----
// [Delete]
// ----

namespace {

// What one delete does to one playlist, worked out before anything changes.
struct TrashPlaylistPlan
{
    std::vector<DIDuroTrackEntry> Kept;
    int RemovedBeforeSelected = 0;
    int RemovedBeforePlaying = 0;
    bool bPlayingRemoved = false;
    bool bChanged = false;
};

} // namespace

bool DIDuroPanel::DeletePathAndSyncPlaylists(const fs::path& Path, TrashDeleteSnapshot* Snapshot)
{
    if (Path.empty())
        return false;
    const bool bHadBrowserFocus = bBrowserHasFocus;
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    const bool bExists = !Error && fs::exists(Status);
    const bool bDirectory = bExists && fs::is_directory(Status);
    if (bExists && !bDirectory && !fs::is_regular_file(Status)) {
        SetStatus("Delete is only supported for files.");
        return false;
    }

    // The entries of the path, or below it for a folder, by exact canonical text.
    const std::string Key = DIVazaduvudCanonicalizePath(Path.string());
    DIDuroPlaylist& ActivePlaylist = PlaylistManager.ActivePlaylist();
    const int Active = static_cast<int>(&ActivePlaylist - PlaylistManager.Playlists.data());
    std::vector<TrashPlaylistPlan> Plans(PlaylistManager.Playlists.size());
    std::vector<PlaylistTrackSnapshot> Removed;
    for (std::size_t I = 0; I < PlaylistManager.Playlists.size(); ++I) {
        const DIDuroPlaylist& Playlist = PlaylistManager.Playlists[I];
        TrashPlaylistPlan& Plan = Plans[I];
        for (std::size_t J = 0; J < Playlist.Tracks.size(); ++J) {
            const DIDuroTrackEntry& Track = Playlist.Tracks[J];
            const std::string TrackKey = DIVazaduvudCanonicalizePath(Track.FullPath);
            const bool bMatch = !TrackKey.empty() && (TrackKey == Key || (bDirectory && TrashTextInside(Key, TrackKey)));
            if (!bMatch) {
                Plan.Kept.push_back(Track);
                continue;
            }
            const int Position = static_cast<int>(J);
            Removed.push_back({static_cast<int>(I), Position, Track});
            Plan.bChanged = true;
            if (Position < Playlist.SelectedIndex)
                ++Plan.RemovedBeforeSelected;
            if (static_cast<int>(I) == Active) {
                if (Position < PlayingPlaylistIndex)
                    ++Plan.RemovedBeforePlaying;
                if (Position == PlayingPlaylistIndex)
                    Plan.bPlayingRemoved = true;
            }
        }
    }

    // The move first: when it fails, the playlists stay as they are.
    fs::path TrashPath;
    if (bExists && !MovePathToTrash(Path, &TrashPath))
        return false;

    for (std::size_t I = 0; I < Plans.size(); ++I) {
        TrashPlaylistPlan& Plan = Plans[I];
        if (!Plan.bChanged)
            continue;
        DIDuroPlaylist& Playlist = PlaylistManager.Playlists[I];
        Playlist.Tracks = std::move(Plan.Kept);
        for (DIDuroTrackEntry& Track : Playlist.Tracks)
            Track.bMarked = false;
        const int Last = static_cast<int>(Playlist.Tracks.size()) - 1;
        if (Last < 0)
            Playlist.SelectedIndex = -1;
        else if (Playlist.SelectedIndex >= 0)
            Playlist.SelectedIndex = std::clamp(Playlist.SelectedIndex - Plan.RemovedBeforeSelected, 0, Last);
        if (static_cast<int>(I) != Active)
            continue;
        if (Plan.bPlayingRemoved) {
            if (MediaService)
                MediaService->Stop();
            PlayingPlaylistIndex = -1;
            UpdateNowPlayingLabel("");
        } else if (PlayingPlaylistIndex >= 0) {
            PlayingPlaylistIndex = Last < 0 ? -1 : std::clamp(PlayingPlaylistIndex - Plan.RemovedBeforePlaying, 0, Last);
        }
    }
    if (Snapshot) {
        Snapshot->OriginalPath = Path;
        Snapshot->TrashPath = TrashPath;
        Snapshot->RemovedTracks = std::move(Removed);
    }

    RefreshPlaylistRows(true);
    RefreshBrowserRows();
    bBrowserHasFocus = bHadBrowserFocus;
    SetStatus("Moved to DIDuro trash: " + TrashAbsolute(Path).filename().string());
    MarkDeckStateChanged();
    return true;
}

bool DIDuroPanel::CommitDeleteSelection(const std::vector<fs::path>& Paths)
{
    if (Paths.empty())
        return false;
    const bool bHadBrowserFocus = bBrowserHasFocus;
    // Undo and redo share these records: a redo's new trash place is where the next undo
    // restores from.
    auto Kept = std::make_shared<std::vector<TrashDeleteSnapshot>>();
    for (const fs::path& Path : Paths) {
        TrashDeleteSnapshot Snapshot;
        if (DeletePathAndSyncPlaylists(Path, &Snapshot))
            Kept->push_back(std::move(Snapshot));
    }
    if (!Kept->empty()) {
        const std::string Count = std::to_string(Kept->size());
        SetStatus("Moved " + Count + " file(s) to DIDuro trash.");
        auto Command = std::make_unique<UndoCommand>();
        Command->Name = "Delete " + Count + " file(s)";
        // Every step must succeed: an item left in the trash is never reported as restored.
        Command->Undo = [this, Kept] {
            bool bAll = true;
            for (auto It = Kept->rbegin(); It != Kept->rend(); ++It)
                bAll = RestoreDeletedFileSnapshot(*It) && bAll;
            return bAll;
        };
        Command->Redo = [this, Kept] {
            bool bAll = true;
            for (TrashDeleteSnapshot& Snapshot : *Kept)
                bAll = RedoDeletedFileSnapshot(Snapshot) && bAll;
            return bAll;
        };
        PushUndoCommand(std::move(Command));
    } else {
        SetStatus("Delete failed for selected item(s).");
    }
    bBrowserHasFocus = bHadBrowserFocus;
    EnsureKeyboardPaneFocus();
    return !Kept->empty();
}

void DIDuroPanel::DeleteSelectedItem(bool bSkipConfirmation)
{
    std::vector<fs::path> Paths;
    std::vector<DeleteLightningRect> Rects;
    bool bBrowserFocus = false;
    if (!CollectDeleteSelectionTargets(Paths, Rects, bBrowserFocus)) {
        SetStatus("Nothing selected.");
        return;
    }
    if (DeleteLightningEffect.bActive) {
        SetStatus("Delete effect already running.");
        return;
    }
    if (bDeleteConfirmationEnabled && !bSkipConfirmation) {
        OpenDeleteConfirmationDialog();
        return;
    }
    UpdateDeleteConfirmDialogVisibility(false);
    if (Rects.empty()) {
        CommitDeleteSelection(Paths);
        return;
    }
    StartDeleteLightningEffect(std::move(Rects), [this, Paths] { CommitDeleteSelection(Paths); });
    if (DeleteLightningDurationSec <= 0.0)
        UpdateDeleteLightningEffect();
}

// ----
// [Undo and redo]
// ----

namespace {

// The browser rows again without taking the keyboard pane from where it was.
void TrashRefreshBrowser(DIDuroPanel& Panel)
{
    const bool bHad = Panel.bBrowserHasFocus;
    Panel.RefreshBrowserRows();
    Panel.bBrowserHasFocus = bHad;
}

} // namespace

bool DIDuroPanel::RestoreDeletedFileSnapshot(TrashDeleteSnapshot& Snapshot)
{
    bool bFileDone = false;
    if (!Snapshot.TrashPath.empty() && TrashLexists(Snapshot.TrashPath)) {
        // The trash move's rule on the way back: rename, else copy and remove (another file
        // system), and never over what now stands at the original place.
        std::string Error;
        if (TrashLexists(Snapshot.OriginalPath))
            Error = "destination exists: " + Snapshot.OriginalPath.string();
        else
            bFileDone = MovePathPreservingType(Snapshot.TrashPath, Snapshot.OriginalPath,
                                               TrashIsDirectoryNoFollow(Snapshot.TrashPath), Error);
        if (!bFileDone) {
            // The entries stay out: they would name a file that is still in the trash.
            SetStatus("Undo delete warning: " + Error);
            return false;
        }
    } else {
        bFileDone = TrashExists(Snapshot.OriginalPath);
    }
    const bool bEntries = RestorePlaylistSnapshots(Snapshot.RemovedTracks);
    TrashRefreshBrowser(*this);
    return bFileDone || bEntries;
}

bool DIDuroPanel::RedoDeletedFileSnapshot(TrashDeleteSnapshot& Snapshot)
{
    const bool bRemoved = RemovePlaylistSnapshotTracks(Snapshot.RemovedTracks);
    bool bMoved = false;
    if (TrashExists(Snapshot.OriginalPath)) {
        fs::path NewTrashPath;
        if (!MovePathToTrash(Snapshot.OriginalPath, &NewTrashPath)) {
            // The file stays; so do its entries.
            if (bRemoved)
                RestorePlaylistSnapshots(Snapshot.RemovedTracks);
            TrashRefreshBrowser(*this);
            return false;
        }
        Snapshot.TrashPath = NewTrashPath;
        bMoved = true;
    }
    TrashRefreshBrowser(*this);
    return bRemoved || bMoved ||
           (!TrashExists(Snapshot.OriginalPath) && !Snapshot.TrashPath.empty() && TrashLexists(Snapshot.TrashPath));
}

// ----
// [Confirmation dialog]
// ----

void DIDuroPanel::OpenDeleteConfirmationDialog()
{
    ActiveConfirmationDialogMode = ConfirmationDialogMode::DeleteSelectedItems;
    ConfirmationDialogTitle = kDeleteQuestion;
    UpdateDeleteConfirmDialogVisibility(true);
}

void DIDuroPanel::UpdateDeleteConfirmDialogVisibility(bool bVisible_)
{
    // The title label stays as built (as the rename dialog's does): it shows only inside its
    // dialog.
    for (GLChildWindow* Part : std::initializer_list<GLChildWindow*>{pDeleteConfirmOverlay, pDeleteConfirmDialog,
                                                                    pDeleteConfirmYesButton, pDeleteConfirmNoButton}) {
        if (Part) {
            Part->bVisible = bVisible_;
            Part->bActive = bVisible_;
        }
    }
    // Yes takes the focus when shown; a hidden button keeps none.
    if (pDeleteConfirmYesButton)
        pDeleteConfirmYesButton->bHasFocus = bVisible_;
    if (pDeleteConfirmNoButton)
        pDeleteConfirmNoButton->bHasFocus = false;
    if (bVisible_) {
        if (pDeleteConfirmTitleLabel)
            pDeleteConfirmTitleLabel->sText = ConfirmationDialogTitle.empty() ? kDeleteQuestion : ConfirmationDialogTitle;
        SetTabFocusOrder({pDeleteConfirmYesButton, pDeleteConfirmNoButton});
    } else {
        ActiveConfirmationDialogMode = ConfirmationDialogMode::None;
        ConfirmationDialogTitle.clear();
        SetTabFocusOrder({pPlaylistList, pBrowserList});
    }
    UpdateDeleteConfirmButtonStyles();
}

void DIDuroPanel::CancelDeleteConfirmation()
{
    ActiveConfirmationDialogMode = ConfirmationDialogMode::None;
    ConfirmationDialogTitle.clear();
    UpdateDeleteConfirmDialogVisibility(false);
    EnsureKeyboardPaneFocus();
}

void DIDuroPanel::ConfirmActiveConfirmationDialog()
{
    switch (ActiveConfirmationDialogMode) {
    case ConfirmationDialogMode::RefreshStalePlaylists:
        RefreshPlaylistsForMissingFiles();
        CancelDeleteConfirmation();
        break;
    case ConfirmationDialogMode::DeleteSelectedItems:
        // Hides the dialog itself when it goes ahead; stays open on "Nothing selected." or a
        // running effect.
        DeleteSelectedItem(true);
        break;
    default: CancelDeleteConfirmation(); break;
    }
}
