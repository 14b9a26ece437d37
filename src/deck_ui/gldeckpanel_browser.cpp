// The music browser and the favourite slots. The listing is read anew on every refresh on the
// UI thread (one status query per entry, a size and a date per listed one): nothing is cached,
// so a refresh always shows the folder as it is. Paths keep their real bytes; only the list
// view replaces bytes that are not UTF-8, and only on screen.
#include "deck_ui/gldeckpanel.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "commander/divazaduvudops.h"
#include "core/core.h"
#include "core/mouse.h"
#include "deck_ui/gldeckpanel_text.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"

namespace fs = std::filesystem;

namespace {

// The entry's local modification date as "%Y-%m-%d"; "-" when it cannot be read.
std::string DeckBrowserFormatFileDate(const fs::directory_entry& Entry)
{
    // The error_code overload keeps a failure from throwing: an entry that is deleted between
    // being listed and this call shows "-" instead of ending the refresh.
    std::error_code Error;
    const fs::file_time_type Written = Entry.last_write_time(Error);
    if (Error)
        return "-";
    // The file clock has no portable conversion; the difference of the two clocks' current
    // times is close enough for a date.
    const auto System = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        Written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t Time = std::chrono::system_clock::to_time_t(System);
    std::tm Local{};
    // localtime_r fills the caller's own struct rather than a shared static one. It returns null
    // when the year does not fit in std::tm.
    if (!localtime_r(&Time, &Local))
        return "-";
    char Buffer[32];
    if (std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d", &Local) == 0)
        return "-";
    return Buffer;
}

// Sorts in place by file name, without the folder part. std::sort is not stable, so two names that
// LowercaseLess treats as equal can come out in either order.
void DeckBrowserSortByName(std::vector<fs::directory_entry>& Entries)
{
    std::sort(Entries.begin(), Entries.end(), [](const fs::directory_entry& A, const fs::directory_entry& B) {
        return gldeckpanel_detail::LowercaseLess(A.path().filename().string(), B.path().filename().string());
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildBrowserRows()
{
    // Rows and BrowserEntries grow in step: BrowserEntries[i] is the path behind row i, and
    // ActivateSelectedBrowserEntry relies on that. Whoever adds a row here must push its path as
    // well, or later rows open the wrong entry.
    std::vector<DIVazaduvudListView::RowData> Rows;
    BrowserEntries.clear();

    // The parent of "/" is "/" itself, so the comparison leaves out ".." at the root. A bare
    // relative name such as "music" has no parent path and gets no ".." either.
    const fs::path Parent = BrowserDirectory.parent_path();
    if (BrowserDirectory.has_parent_path() && Parent != BrowserDirectory) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = Parent.string();
        Row.NameText = "..";
        Row.SizeText = "-";
        Row.DateText = "parent";
        Row.bDirectory = true;
        Row.bParentLink = true;
        Rows.push_back(std::move(Row));
        BrowserEntries.push_back(Parent);
    }

    std::vector<fs::directory_entry> Directories;
    std::vector<fs::directory_entry> Files;
    std::error_code Error;
    // If the folder cannot be opened, Error is set and the loop does not run, which leaves at most
    // the ".." row.
    fs::directory_iterator It(BrowserDirectory, Error);
    // The first error of the iteration itself ends it; what was read stays listed.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        // A separate code from Error, because the loop stops on Error. A dangling link thus costs
        // its own row and not the rest of the folder.
        std::error_code StatusError;
        const fs::file_status Status = It->status(StatusError); // follows links
        if (StatusError)
            continue;
        // As links are followed, a link to a folder is listed among the folders. Sockets, devices
        // and files of other types match neither branch and are dropped.
        if (fs::is_directory(Status))
            Directories.push_back(*It);
        else if (fs::is_regular_file(Status) && IsSupportedAudioPath(It->path()))
            Files.push_back(*It);
    }
    DeckBrowserSortByName(Directories);
    DeckBrowserSortByName(Files);

    for (const fs::directory_entry& Entry : Directories) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = Entry.path().string();
        // The slash is for display; PathText and BrowserEntries keep the path without it.
        Row.NameText = Entry.path().filename().string() + "/";
        Row.SizeText = "-";
        Row.DateText = DeckBrowserFormatFileDate(Entry);
        Row.bDirectory = true;
        Rows.push_back(std::move(Row));
        BrowserEntries.push_back(Entry.path());
    }
    for (const fs::directory_entry& Entry : Files) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = Entry.path().string();
        Row.NameText = Entry.path().filename().string();
        std::error_code SizeError;
        const std::uintmax_t Size = Entry.file_size(SizeError);
        Row.SizeText = SizeError ? std::string("-") : gldeckpanel_detail::FormatTrackSize(Size);
        // When the size cannot be read, SizeBytes keeps its default and the text is "-".
        if (!SizeError)
            Row.SizeBytes = static_cast<std::uint64_t>(Size);
        Row.DateText = DeckBrowserFormatFileDate(Entry);
        Rows.push_back(std::move(Row));
        BrowserEntries.push_back(Entry.path());
    }
    return Rows;
}

void DIDuroPanel::RefreshBrowserRows()
{
    if (bRadioMode) {
        RefreshRadioDetailRows();
        return;
    }
    if (pBrowserList) {
        // Set on each folder refresh and not just in BuildUi, so that headers and columns changed
        // for another use of this list are put back. The fractions below repeat those in BuildUi;
        // change both together.
        pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnName] = "Filename";
        pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnSize] = "Size";
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnName] = true;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnExtension] = false;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnDate] = false;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnPermissions] = false;
        pBrowserList->ColumnHoldsNames[DIVazaduvudListView::ColumnSize] = false; // sizes again
        pBrowserList->SetColumnFractions({0.84, 0.0, 0.16, 0.0, 0.01});
    }
    if (pBrowserHeader)
        pBrowserHeader->sText = BrowserDirectory.string();
    if (pBrowserList) {
        // The rows go in first, because restoring the selection clamps it to the number of rows
        // now in the list.
        pBrowserList->SetRows(BuildBrowserRows());
        RestoreBrowserSelectionForCurrentDirectory();
        bBrowserHasFocus = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation and the per-folder selection
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::NavigateBrowserTo(const fs::path& Directory)
{
    // False for a missing folder, a plain file or a failed query; the current folder, its rows and
    // the status line then stay as they were.
    std::error_code Error;
    if (!fs::is_directory(Directory, Error))
        return;
    // Must come before BrowserDirectory changes, since the selection is stored under the folder
    // that is being left.
    RememberBrowserSelectionForCurrentDirectory();
    BrowserDirectory = DIVazaduvudCanonicalizePath(Directory.string());
    RefreshBrowserRows();
    SetStatus("Browsing: " + BrowserDirectory.string());
    MarkDeckStateChanged();
}

void DIDuroPanel::RememberBrowserSelectionForCurrentDirectory()
{
    if (!pBrowserList || pBrowserList->SelectedIndex < 0)
        return;
    // The key is canonicalised here just as in the restore, so both find the same slot. The value
    // is a row number, not a name.
    BrowserReturnSelectionByDirectory[DIVazaduvudCanonicalizePath(BrowserDirectory.string())] =
        pBrowserList->SelectedIndex;
}

void DIDuroPanel::RestoreBrowserSelectionForCurrentDirectory()
{
    if (!pBrowserList)
        return;
    const int Count = static_cast<int>(pBrowserList->Rows.size());
    if (Count == 0) {
        pBrowserList->SetSelectedIndex(-1, false);
        return;
    }
    const auto Found = BrowserReturnSelectionByDirectory.find(DIVazaduvudCanonicalizePath(BrowserDirectory.string()));
    // A folder without a stored selection starts at row 0. A stored row 12 in a folder that now
    // has 5 rows becomes row 4, the last one.
    const int Desired = Found == BrowserReturnSelectionByDirectory.end() ? 0 : std::max(0, Found->second);
    pBrowserList->SetSelectedIndex(std::min(Desired, Count - 1), false);
}

void DIDuroPanel::ActivateSelectedBrowserEntry()
{
    if (!pBrowserList)
        return;
    const int Index = pBrowserList->SelectedIndex;
    // Rows belongs to the widget and BrowserEntries to the panel, so the index is checked against
    // both.
    if (Index < 0 || Index >= static_cast<int>(pBrowserList->Rows.size()) ||
        Index >= static_cast<int>(BrowserEntries.size()))
        return;
    const DIVazaduvudListView::RowData& Row = pBrowserList->Rows[static_cast<std::size_t>(Index)];
    // A copy, because NavigateBrowserTo refreshes the rows and thereby clears BrowserEntries,
    // which would leave a reference dangling.
    const fs::path Entry = BrowserEntries[static_cast<std::size_t>(Index)];
    if (Row.bParentLink || Row.bDirectory) {
        NavigateBrowserTo(Entry);
        return;
    }
    if (!IsSupportedAudioPath(Entry))
        return;
    if (AddTrackToActivePlaylist(Entry))
        SetStatus("Enqueued: " + Entry.filename().string());
}

// ---------------------------------------------------------------------------------------------
// Favourites
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::AddCurrentPathToFavourites()
{
    // Two slots, to match the two favourite buttons that BuildUi creates.
    if (FavouritePaths.empty())
        FavouritePaths.resize(2);
    // The first empty slot is taken. With slots {A, empty} the folder goes to the second; with {A,
    // B} nothing is empty and A is replaced.
    const auto Empty = std::find_if(FavouritePaths.begin(), FavouritePaths.end(),
                                    [](const fs::path& Path) { return Path.empty(); });
    *(Empty != FavouritePaths.end() ? Empty : FavouritePaths.begin()) = BrowserDirectory;
    RefreshFavouriteButtons();
    SetStatus("Added favourite: " + BrowserDirectory.string());
    MarkDeckStateChanged();
}

void DIDuroPanel::SetFavouriteToCurrentPath(int Index)
{
    if (Index < 0)
        return;
    const std::size_t Slot = static_cast<std::size_t>(Index);
    // Slots skipped by the growth stay empty: index 1 on an empty list gives two slots, the first
    // of them blank.
    if (Slot >= FavouritePaths.size())
        FavouritePaths.resize(Slot + 1);
    FavouritePaths[Slot] = BrowserDirectory;
    RefreshFavouriteButtons();
    SetStatus("Favourite F" + std::to_string(Index + 1) + " set to: " + BrowserDirectory.string());
    MarkDeckStateChanged();
}

void DIDuroPanel::OpenFavourite(int Index)
{
    if (Index >= 0 && Index < static_cast<int>(FavouritePaths.size()) &&
        !FavouritePaths[static_cast<std::size_t>(Index)].empty()) {
        // A slot whose folder is gone does nothing: navigation ignores non-directories.
        NavigateBrowserTo(FavouritePaths[static_cast<std::size_t>(Index)]);
        return;
    }
    SetStatus("Favourite slot is empty. Use + or right-click to set it.");
}

void DIDuroPanel::OpenFavouriteContextMenu(int Index)
{
    // The menu's signal carries just the chosen item, so the slot is kept here for the handler in
    // ConnectUiSignals.
    ContextFavouriteIndex = Index;
    // Without a menu or a mouse position there is nowhere to open, and the request sets the slot
    // to the current folder directly.
    const Mouse* M = p ? p->pMouse : nullptr;
    if (pFavouriteContextMenu && M) {
        pFavouriteContextMenu->OpenAt(M->X3D, M->Y3D);
        return;
    }
    SetFavouriteToCurrentPath(Index);
}
