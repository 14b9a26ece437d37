// The file dialog's listing, selection, navigation and choice. Directory contents and typed
// locations are outside data: every file-system call takes an error code, so nothing here
// throws, and names that are not UTF-8 are shown repaired but chosen with their real bytes.
//
// Sections, in order: [Path and text helpers], [Listing], [Selection], [Choosing], [Navigation]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "files/glfiledialogpanel.h"
#include "files/glfilesystembrowser_internal.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace {

// The status query yields a file type: a failed query and a missing file do not exist.
bool Exists(const fs::path& Path)
{
    // The error-code overload reports a failed query instead of throwing. It follows links, so a
    // link whose target is gone counts as missing.
    std::error_code Ec;
    const fs::file_status Status = fs::status(Path, Ec);
    return !Ec && Status.type() != fs::file_type::not_found && Status.type() != fs::file_type::none;
}

bool IsDirectory(const fs::path& Path)
{
    std::error_code Ec;
    return fs::is_directory(Path, Ec) && !Ec;
}

// Directories first; then by name with ASCII letters folded, a prefix first.
bool ListedBefore(const GLFileDialogPanel::FileEntry& A, const GLFileDialogPanel::FileEntry& B)
{
    if (A.bDirectory != B.bDirectory)
        return A.bDirectory;
    const std::size_t N = std::min(A.Name.size(), B.Name.size());
    for (std::size_t i = 0; i < N; ++i) {
        // No locale is involved. The unsigned result puts bytes above 127, such as those of UTF-8
        // letters, after ASCII; as signed chars they would be negative and come first.
        const auto Fold = [](char C) {
            return static_cast<unsigned char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
        };
        const unsigned char CA = Fold(A.Name[i]), CB = Fold(B.Name[i]);
        if (CA != CB)
            return CA < CB;
    }
    // The common part is equal here, so length decides: "Abc" comes before "abcd". Names that
    // differ only in ASCII case rank as equal, and their order is left to the sort.
    return A.Name.size() < B.Name.size();
}

} // namespace

// ----
// [Path and text helpers]
// ----

std::string GLFileDialogPanel::TrimCopy(const std::string& Text)
{
    const char* const kBlank = " \t\r\n";
    const std::size_t Begin = Text.find_first_not_of(kBlank);
    if (Begin == std::string::npos)
        return "";
    // A non-blank character exists here, so the last one is found too and the length is at least
    // 1. For "  a b\n" Begin is 2 and the last is 4, giving the 3 characters "a b".
    return Text.substr(Begin, Text.find_last_not_of(kBlank) - Begin + 1);
}

std::string GLFileDialogPanel::CanonicalizePath(const std::string& Path)
{
    // Blank text has to stop here: it stands for no path and must not be resolved into one.
    const std::string Trimmed = TrimCopy(Path);
    return Trimmed.empty() ? "" : glfsb::AbsoluteWeaklyCanonical(Trimmed);
}

std::string GLFileDialogPanel::HomeDirectoryPath()
{
    const char* Home = std::getenv("HOME");
    return Home && *Home ? std::string(Home) : std::string("/");
}

std::string GLFileDialogPanel::FormatFileSize(std::uint64_t Size)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double Value = static_cast<double>(Size);
    int Unit = 0;
    // The limit of 4 keeps Unit inside kUnits, so larger sizes stay in TB. The unit is picked
    // before rounding: 1048575 bytes is 1023.999 KB and prints as "1024 KB".
    while (Value >= 1024.0 && Unit < 4) {
        Value /= 1024.0;
        ++Unit;
    }
    if (Unit == 0)
        return std::to_string(Size) + " B";
    char Buffer[64];
    // 1536 becomes 1.5 and prints as "1.5 KB"; 153600 becomes 150 and prints as "150 KB".
    std::snprintf(Buffer, sizeof(Buffer), Value < 100.0 ? "%.1f %s" : "%.0f %s", Value, kUnits[Unit]);
    return Buffer;
}

std::string GLFileDialogPanel::FormatModifiedTime(fs::file_time_type Time)
{
    return glfsb::FormatLocalMinute(Time, "");
}

fs::path GLFileDialogPanel::ResolveUserPath(const std::string& Text, const fs::path& BaseDirectory)
{
    // An empty path fails both Exists and IsDirectory, so callers treat it as nothing there.
    if (Text.empty())
        return {};
    // A leading "~" is a name like any other.
    const fs::path Typed(Text);
    // Text with a root directory stands alone; the rest is joined to the base before it is made
    // canonical. With base "/srv/a", "b.ogg" gives "/srv/a/b.ogg" and "../b" gives "/srv/b".
    return glfsb::AbsoluteWeaklyCanonical((Typed.has_root_directory() ? Typed : BaseDirectory / Typed).string());
}

std::string GLFileDialogPanel::BaseDirectory() const
{
    // CurrentDirectory is empty until a path is opened or the first listing fills it in.
    return CurrentDirectory.empty() ? HomeDirectoryPath() : CurrentDirectory;
}

// ----
// [Listing]
// ----

void GLFileDialogPanel::RefreshDirectoryListing()
{
    // Without the flag EnsureUiUpToDate would return at once. The read is synchronous: when this
    // returns, the entries, the table and the location field match the directory.
    bRefreshPending = true;
    EnsureUiUpToDate();
}

void GLFileDialogPanel::EnsureUiUpToDate()
{
    // Calling this repeatedly costs nothing while no refresh is pending. Callers set
    // CurrentDirectory and SelectedPath first; RebuildTableModel then turns SelectedPath into a
    // highlighted row.
    if (!bRefreshPending)
        return;
    // Cleared before reading, so a directory that fails is not read again on each call; another
    // attempt needs the flag set anew.
    bRefreshPending = false;
    // This invalidates pointers from SelectedEntry. It also comes before the directory check, so
    // an unavailable directory shows an empty table and not the previous rows.
    Entries.clear();
    if (CurrentDirectory.empty())
        CurrentDirectory = HomeDirectoryPath();
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    // One canonical spelling lets the comparison with ListedDirectory tell a reread of the same
    // folder, which keeps the range, from a move to another.
    CurrentDirectory = glfsb::AbsoluteWeaklyCanonical(CurrentDirectory);

    // A Shift-range belongs to the rows it was made on: a listing of another directory drops
    // it, or "Open" would choose whatever files now sit in those rows.
    if (CurrentDirectory != ListedDirectory && pTable) {
        pTable->bHasCellSelection = false;
        pTable->SelStartRow = -1;
        pTable->SelEndRow = -1;
    }
    ListedDirectory = CurrentDirectory;

    // The field's text is replaced by the directory on success and on failure.
    // GetSelectedFilePaths falls back on that field, and a directory there yields no file until
    // the user types something else.
    const auto ShowLocation = [this] {
        if (!pLocationInput)
            return;
        bSyncingUi = true;
        pLocationInput->SetText(CurrentDirectory, false);
        bSyncingUi = false;
    };
    if (!IsDirectory(CurrentDirectory)) {
        SetStatusTextInternal("Directory is not available: " + CurrentDirectory, true);
        RebuildTableModel();
        ShowLocation();
        return;
    }

    std::string Status = "Browsing " + CurrentDirectory;
    // A complete listing changes the status text without a signal; a failed or partial one asks
    // for the signal as well.
    bool bEmit = false;
    std::error_code Ec;
    fs::directory_iterator It(CurrentDirectory, Ec);
    if (Ec) {
        Status = "Cannot read directory: " + CurrentDirectory + " (" + Ec.message() + ")";
        bEmit = true;
    } else {
        // A range-for would advance with the throwing operator. Here increment reports through Ec,
        // and a failed open takes the branch above.
        for (; It != fs::directory_iterator();) {
            const fs::directory_entry& DirEntry = *It;
            FileEntry Entry;
            Entry.Name = DirEntry.path().filename().string();
            if (Entry.Name.empty())
                Entry.Name = DirEntry.path().string();
            // For a link, Name is the link's own while Path is its target, so two rows can carry
            // the same Path.
            Entry.Path = CanonicalizePath(DirEntry.path().string());
            std::error_code TypeEc;
            // The directory read often supplies this type without another query. Links and
            // undetermined types need the following status call, which makes a link to a folder a
            // "Dir" row.
            fs::file_type Type = DirEntry.symlink_status(TypeEc).type();
            if (TypeEc || Type == fs::file_type::none || Type == fs::file_type::unknown ||
                Type == fs::file_type::symlink) {
                const fs::file_status Followed = DirEntry.status(TypeEc);
                Entry.bReadable = !TypeEc;
                // A link that cannot be followed ends up as a "File" row, with "-" left as its
                // size.
                Type = TypeEc ? fs::file_type::none : Followed.type();
            }
            Entry.bDirectory = Type == fs::file_type::directory;
            Entry.TypeLabel = Entry.bDirectory ? "Dir" : "File";
            Entry.SizeLabel = "-";
            if (!Entry.bDirectory) {
                std::error_code SizeEc;
                const std::uintmax_t Bytes = DirEntry.file_size(SizeEc);
                if (!SizeEc)
                    Entry.SizeLabel = FormatFileSize(Bytes);
            }
            // Type, size and time have separate error codes, so one failed query spoils its own
            // column and the entry is still listed.
            std::error_code TimeEc;
            const fs::file_time_type Time = DirEntry.last_write_time(TimeEc);
            Entry.ModifiedLabel = TimeEc ? "" : FormatModifiedTime(Time);
            Entries.push_back(std::move(Entry));
            It.increment(Ec);
            // Entries read before the failure are kept and shown; the status says that the list is
            // incomplete.
            if (Ec) {
                Status = "Directory listing incomplete: " + CurrentDirectory + " (" + Ec.message() + ")";
                bEmit = true;
                break;
            }
        }
    }
    // Sorting has to come before the table is built: from here on a table row number is used
    // directly as an index into Entries.
    std::sort(Entries.begin(), Entries.end(), ListedBefore);
    RebuildTableModel();
    ShowLocation();
    SetStatusTextInternal(Status, bEmit);
}

void GLFileDialogPanel::RebuildTableModel()
{
    if (!pTableModel)
        return;
    GLTableModel::RowList Rows;
    Rows.reserve(Entries.size());
    int Selected = -1;
    for (const FileEntry& Entry : Entries) {
        // The first match wins when several rows share a Path. With no match Selected stays -1 and
        // no row is highlighted, while SelectedPath keeps its value.
        if (Selected < 0 && !SelectedPath.empty() && Entry.Path == SelectedPath)
            Selected = static_cast<int>(Rows.size());
        Rows.push_back({GLUtf8::ReplaceInvalid(Entry.Name), Entry.TypeLabel, Entry.SizeLabel, Entry.ModifiedLabel});
    }
    // A new list may land at the old one's address with the old count: the table's width
    // measure is told, not left to notice.
    pTableModel->Rows = std::move(Rows);
    pTableModel->ContentChanged();
    bTableFitPending = true;
    if (pTable) {
        // Both are set because SelectedEntryIndex prefers ActiveRow; an old value left there would
        // override the new selection.
        pTable->SelectedRow = Selected;
        pTable->ActiveRow = Selected;
    }
}

void GLFileDialogPanel::FitTableToContent()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!Font || !p->pCoreSDL)
        return;
    // The hint has its own width and text check, so it is fitted even when the table is missing or
    // already fits.
    FitHintToWidth(*Font);
    if (!pTable || !pTableModel || pTableModel->GetHeaders().size() != 4)
        return;
    // Layout coordinates span 2 units across the window: a table 1.0 wide in a 1200-pixel window
    // is 600 pixels.
    const double WidthPx = (pTable->LX2 - pTable->LX1) * std::max(p->pCoreSDL->Width, 1) / 2.0;
    const int Cell = std::max(Font->GetCellWidth(pTable->ResolvedFontPx()), 1);
    // Written as a negation so that NaN is refused too. The pending flag stays set, and a later
    // call with a real width does the fit.
    if (!(WidthPx > 1.0))
        return;
    // Half a pixel of tolerance keeps rounding noise from causing a new fit, which measures each
    // entry again.
    if (std::fabs(WidthPx - FittedTableWidthPx) > 0.5 || Cell != FittedCellPx)
        bTableFitPending = true;
    if (!bTableFitPending)
        return;
    bTableFitPending = false;
    FittedTableWidthPx = WidthPx, FittedCellPx = Cell;
    // Padding on both sides and two pixels to spare, so that rounding never costs a character;
    // every other pixel goes to the names.
    const double Pad = 2.0 * std::max(pTable->ColPaddingPx, 0.0) + 2.0;
    std::vector<double> Px(4, 0.0);
    // Headers count as text too. With 8-pixel cells and 6-pixel padding, Pad is 14; widths of 4, 8
    // and 16 cells take 46, 78 and 142 pixels, leaving 534 of 800 for Name if no minimum is
    // larger.
    for (std::size_t Column = 1; Column < 4; ++Column) {
        int Cells = GLUtf8::DisplayWidth(pTableModel->GetHeaders()[Column]);
        for (const FileEntry& Entry : Entries) {
            const std::string& Text = Column == 1 ? Entry.TypeLabel : Column == 2 ? Entry.SizeLabel : Entry.ModifiedLabel;
            Cells = std::max(Cells, GLUtf8::DisplayWidth(Text));
        }
        Px[Column] = std::max(Cells * double(Cell) + Pad, pTable->MinColumnWidthPx);
    }
    // In a narrow table Name stops at the minimum width, and the fractions then add up to more
    // than 1.
    Px[0] = std::max(WidthPx - Px[1] - Px[2] - Px[3], pTable->MinColumnWidthPx);
    std::vector<double> Fractions;
    for (double Column : Px)
        Fractions.push_back(Column / WidthPx);
    pTable->SetColumnFractions(Fractions);
}

void GLFileDialogPanel::FitHintToWidth(TTF& Font)
{
    if (!pHintLabel || !p->pCoreSDL)
        return;
    const double WidthPx = (pHintLabel->LX2 - pHintLabel->LX1) * std::max(p->pCoreSDL->Width, 1) / 2.0;
    if (!(WidthPx > 1.0) || (std::fabs(WidthPx - FittedHintWidthPx) <= 0.5 && pHintLabel->sText == FittedHintText))
        return;
    FittedHintWidthPx = WidthPx, FittedHintText = pHintLabel->sText;
    // The row keeps its one-line height while the hint fits on one line; a longer hint (a
    // narrow dialog) takes a line more each, from the table's room.
    const int Size = pHintLabel->TextPxFor(kHintRowPx);
    const std::size_t Lines =
        std::max<std::size_t>(pHintLabel->LinesFor(pHintLabel->sText, WidthPx, Font.GetCellWidth(Size)).size(), 1);
    // Three lines with a cell height of 16 and padding of 4 need 55.2 + 8 + 2 = 65.2 pixels.
    const double LinesPx = double(Lines) * 1.15 * Font.GetCellHeight(Size) + 2.0 * pHintLabel->PaddingPx + 2.0;
    // Index 5 has to be the hint's row among this panel's children: adding, removing or moving a
    // row before it means changing this number.
    SetChildLayoutFixedPx(5, Lines > 1 ? std::max(kHintRowPx, LinesPx) : kHintRowPx);
}

// ----
// [Selection]
// ----

int GLFileDialogPanel::SelectedEntryIndex() const
{
    if (!pTable)
        return -1;
    const int Index = pTable->ActiveRow >= 0 ? pTable->ActiveRow : pTable->SelectedRow;
    // The table's row may lie beyond a shorter listing. An ActiveRow that is too large gives -1;
    // SelectedRow is not tried instead.
    return Index >= 0 && Index < static_cast<int>(Entries.size()) ? Index : -1;
}

const GLFileDialogPanel::FileEntry* GLFileDialogPanel::SelectedEntry() const
{
    // The pointer refers into Entries and is valid only until the next listing.
    const int Index = SelectedEntryIndex();
    return Index < 0 ? nullptr : &Entries[static_cast<std::size_t>(Index)];
}

GLFileDialogPanel::FileEntry* GLFileDialogPanel::SelectedEntry()
{
    const int Index = SelectedEntryIndex();
    return Index < 0 ? nullptr : &Entries[static_cast<std::size_t>(Index)];
}

void GLFileDialogPanel::SyncSelectionFromTable()
{
    // The selection goes from the table to SelectedPath here, the reverse of RebuildTableModel.
    const FileEntry* Entry = SelectedEntry();
    SelectedPath = Entry ? Entry->Path : std::string();
    // Saving over a listed file starts from its name.
    if (CurrentSelectionMode == SaveFile && Entry && !Entry->bDirectory)
        SetSaveName(Entry->Name);
    if (!Entry)
        SetStatusTextInternal("Browsing " + CurrentDirectory, true);
    else
        SetStatusTextInternal((Entry->bDirectory ? "Folder: " : "File: ") + SelectedPath, true);
}

std::vector<std::string> GLFileDialogPanel::GetSelectedFilePaths() const
{
    const FileEntry* Entry = SelectedEntry();
    if (CurrentSelectionMode == SaveFile) {
        const std::string Name = GetSaveName();
        // Only the name is looked at here; ChooseSavePath checks the extension and the folder
        // before anything is chosen.
        if (Name.empty())
            return {};
        return {ResolveUserPath(Name, BaseDirectory()).string()};
    }
    // A highlighted file does not count in this mode: the folder being shown is the answer, as it
    // is with no row highlighted.
    if (CurrentSelectionMode == SelectFolder) {
        if (Entry && Entry->bDirectory)
            return {Entry->Path};
        if (!CurrentDirectory.empty())
            return {CurrentDirectory};
        return {};
    }
    // Entries must not be empty, since Last would be -1 and std::clamp needs its lower bound not
    // to exceed the upper.
    if (CurrentSelectionMode == OpenMultipleFiles && pTable && pTable->bHasCellSelection && !Entries.empty()) {
        const int Last = static_cast<int>(Entries.size()) - 1;
        // A range may be made upwards or outlast some rows: start 5 and end 2 over 4 entries give
        // rows 2 to 3.
        const int From = std::clamp(std::min(pTable->SelStartRow, pTable->SelEndRow), 0, Last);
        const int To = std::clamp(std::max(pTable->SelStartRow, pTable->SelEndRow), 0, Last);
        std::vector<std::string> Paths;
        for (int Row = From; Row <= To; ++Row)
            if (!Entries[static_cast<std::size_t>(Row)].bDirectory)
                Paths.push_back(Entries[static_cast<std::size_t>(Row)].Path);
        // A range holding only folders falls through to the single row and then to the typed
        // location.
        if (!Paths.empty())
            return Paths;
    }
    if (Entry && !Entry->bDirectory)
        return {Entry->Path};
    // The typed location comes last, so a highlighted file wins over it. It must name an existing
    // file; a folder yields nothing.
    const std::string Typed = pLocationInput ? TrimCopy(pLocationInput->Text) : std::string();
    if (!Typed.empty()) {
        const fs::path Resolved = ResolveUserPath(Typed, BaseDirectory());
        if (Exists(Resolved) && !IsDirectory(Resolved))
            return {CanonicalizePath(Resolved.string())};
    }
    return {};
}

std::string GLFileDialogPanel::GetSelectedFilePath() const
{
    const std::vector<std::string> Paths = GetSelectedFilePaths();
    return Paths.empty() ? std::string() : Paths.front();
}

// ----
// [Choosing]
// ----

std::string GLFileDialogPanel::SaveEndings() const
{
    std::string Endings;
    // Three extensions read ".ogg, .mp3 or .wav": the last one gets " or ", the ones between get a
    // comma.
    for (std::size_t I = 0; I < SaveExtensions.size(); ++I)
        Endings += (I == 0 ? "" : I + 1 == SaveExtensions.size() ? " or " : ", ") + SaveExtensions[I];
    return Endings;
}

void GLFileDialogPanel::ChooseSavePath()
{
    const std::string Name = GetSaveName();
    if (Name.empty()) {
        SetStatusTextInternal("Type a file name to save under.", true);
        return;
    }
    const fs::path Target = ResolveUserPath(Name, BaseDirectory());
    // A folder's name opens it: the name is typed again there.
    if (ListIfDirectory(Target)) {
        SetSaveName("");
        return;
    }
    // Only the last extension counts: "Take.OGG" folds to ".ogg" and "a.tar.gz" to ".gz". "take"
    // and a bare ".ogg" have none and are refused while the list is set. Folders were handled
    // above, so their names need no ending.
    if (!SaveExtensions.empty()) {
        std::string Extension = Target.extension().string();
        std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                       [](unsigned char C) { return char(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C); });
        if (std::find(SaveExtensions.begin(), SaveExtensions.end(), Extension) == SaveExtensions.end()) {
            SetStatusTextInternal("Cannot save " + GLUtf8::ReplaceInvalid(Target.filename().string()) +
                                      ": use a name ending in " + SaveEndings() + ".",
                                  true);
            return;
        }
    }
    // The file itself may be missing but its folder may not; none is created here.
    if (!IsDirectory(Target.parent_path())) {
        SetStatusTextInternal("Folder not found: " + GLUtf8::ReplaceInvalid(Target.parent_path().string()), true);
        return;
    }
    // Both signals fire for one choice, the list first, so a listener on both hears it twice.
    // Target is a local copy, which a handler that changes the listing cannot alter.
    SignalFilesChosen.emit(std::vector<std::string>{Target.string()});
    SignalFileChosen.emit(Target.string());
    SetStatusTextInternal("Saving as " + GLUtf8::ReplaceInvalid(Target.string()), true);
    HideParentWindow();
}

void GLFileDialogPanel::OpenSelectedPath()
{
    if (CurrentSelectionMode == SaveFile) {
        ChooseSavePath();
        return;
    }
    // A copy, so both signals carry the same choice even if the first handler navigates or changes
    // the selection.
    const std::vector<std::string> Paths = GetSelectedFilePaths();
    const bool bFolder = CurrentSelectionMode == SelectFolder;
    if (Paths.empty()) {
        SetStatusTextInternal(bFolder ? "Select a folder to continue." : "Select one or more files to open.", true);
        return;
    }
    SignalFilesChosen.emit(Paths);
    // With several files chosen, listeners to this signal get only the first, the topmost row of a
    // range.
    SignalFileChosen.emit(Paths.front());
    SetStatusTextInternal("Selected " + std::to_string(Paths.size()) + (bFolder ? " folder." : " file(s)."), true);
    HideParentWindow();
}

void GLFileDialogPanel::EnterSelectedEntry()
{
    const FileEntry* Entry = SelectedEntry();
    if (!Entry) {
        SetStatusTextInternal("Select a file or folder first.", true);
        return;
    }
    if (Entry->bDirectory)
        NavigateToPath(Entry->Path, true);
    else if (CurrentSelectionMode == SaveFile)
        ChooseSavePath();
    else
        OpenSelectedPath();
}

// ----
// [Navigation]
// ----

bool GLFileDialogPanel::ListIfDirectory(const fs::path& Target)
{
    // On false nothing has changed, so callers can go on to treat the target as a file or a
    // missing path.
    if (!IsDirectory(Target))
        return false;
    CurrentDirectory = Target.string();
    // Cleared before the listing, which would otherwise look for the old path among the new rows.
    SelectedPath.clear();
    RefreshDirectoryListing();
    return true;
}

void GLFileDialogPanel::NavigateToPath(const std::string& Path, bool bPreserveFileSelection)
{
    // Path may refer to a string inside Entries, as when EnterSelectedEntry calls, and the listing
    // destroys that string. Only this copy is used afterwards.
    const std::string Text = TrimCopy(Path);
    if (Text.empty())
        return;
    const fs::path Target = ResolveUserPath(Text, BaseDirectory());
    if (ListIfDirectory(Target))
        return;
    // A file leads to its folder. SelectedPath has to be set before the refresh, because the
    // rebuild looks for its row then.
    if (Exists(Target)) {
        if (bPreserveFileSelection)
            SelectedPath = Target.string();
        if (Target.has_parent_path())
            CurrentDirectory = CanonicalizePath(Target.parent_path().string());
        RefreshDirectoryListing();
        return;
    }
    // The current directory, its rows and the selection stay as they were; only the status
    // changes.
    SetStatusTextInternal("Path not found: " + Text, true);
}

void GLFileDialogPanel::NavigateFromLocationInput(bool bAcceptFile)
{
    const std::string Text = pLocationInput ? TrimCopy(pLocationInput->Text) : std::string();
    if (Text.empty()) {
        SetStatusTextInternal("Enter a directory or file path.", true);
        return;
    }
    const fs::path Resolved = ResolveUserPath(Text, BaseDirectory());
    if (Exists(Resolved) && !IsDirectory(Resolved)) {
        // OpenAtPath lists the folder and highlights the file first, since OpenSelectedPath takes
        // its choice from the highlighted row. Without bAcceptFile it stops at showing the file.
        OpenAtPath(Resolved.string());
        if (bAcceptFile)
            OpenSelectedPath();
        return;
    }
    NavigateToPath(Resolved.string(), true);
}

void GLFileDialogPanel::NavigateToParent()
{
    const std::string Parent = fs::path(CurrentDirectory).parent_path().string();
    // The parent of "/" is "/" itself, so going up from the root lists it again. An empty parent,
    // as from an empty CurrentDirectory, also leads there.
    NavigateToPath(Parent.empty() ? std::string("/") : Parent, true);
}

void GLFileDialogPanel::OpenAtPath(const std::string& Path)
{
    const std::string Text = TrimCopy(Path);
    if (Text.empty()) {
        CurrentDirectory = HomeDirectoryPath();
        SelectedPath.clear();
        RefreshDirectoryListing();
        return;
    }
    // A missing target is still followed by a listing, unlike in NavigateToPath: "/srv/a/new.ogg"
    // shows "/srv/a" with no row highlighted, and if "/srv/a" is missing too, the home directory.
    const fs::path Target = ResolveUserPath(Text, BaseDirectory());
    if (ListIfDirectory(Target))
        return;
    const fs::path Parent = Target.parent_path();
    CurrentDirectory = !Parent.empty() && Exists(Parent) ? CanonicalizePath(Parent.string()) : HomeDirectoryPath();
    // Target has the same canonical form as Entry.Path, so plain string comparison finds the row,
    // even when the path was given through a link.
    SelectedPath = Target.string();
    RefreshDirectoryListing();
}
