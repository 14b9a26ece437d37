// The browser's listing, tree, sorting, filtering and navigation, the actions on list rows
// and buttons (open, save, folder choice, rename, new folder, delete) and the favourites.
// Directory contents and the favourites file are outside data: every file-system call takes
// an error code and the file's parse is caught, so nothing here throws.
//
// Sections, in order: [Listing], [Tree], [Navigation and options], [List rows],
// [Open, save and folder requests], [Rename dialog], [New folder and delete], [Favourites]
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/mouse.h"
#include "files/glfilesystembrowser.h"
#include "files/glfilesystembrowser_internal.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace glfsb {

namespace {

constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};

// Matches from left to right and keeps one point to fall back to, the latest star. For name
// "abcbd" and pattern "a*bd" the star first covers nothing, "b" matches and "c" against "d" fails;
// the star then covers "b", then "bc", and "bd" fits the rest. It compares bytes, so a '?' stands
// for one byte and a two-byte UTF-8 letter needs two. Case is the caller's concern: PatternMatches
// lowers both texts first.
bool WildcardMatch(const std::string& Name, const std::string& Pattern)
{
    std::size_t N = 0, P = 0, StarP = std::string::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && (Pattern[P] == '?' || Pattern[P] == Name[N])) {
            ++N, ++P;
        } else if (P < Pattern.size() && Pattern[P] == '*') {
            StarP = P++;
            StarN = N;
        } else if (StarP != std::string::npos) {
            // A dead end after a star: the star takes one more byte of the name and the rest of
            // the pattern starts again behind it. StarN grows at each such step, so the loop ends.
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which can stand for
    // nothing: "abc*" accepts "abc", while "abc?" does not.
    while (P < Pattern.size() && Pattern[P] == '*')
        ++P;
    return P == Pattern.size();
}

// The entry's type: the cached one unless it is a link, else its status with links followed.
fs::file_type FollowedType(const fs::directory_entry& Entry, bool& bReadable)
{
    // The caller must set bReadable to true beforehand, as it is only ever lowered here. A link,
    // or an entry whose type the directory read did not supply, costs a further status call. If
    // that fails, as for a link whose target is gone, the result is none, so the entry counts as a
    // non-directory.
    std::error_code Ec;
    const fs::file_status Own = Entry.symlink_status(Ec);
    if (!Ec && Own.type() != fs::file_type::none && Own.type() != fs::file_type::unknown &&
        Own.type() != fs::file_type::symlink)
        return Own.type();
    const fs::file_status Followed = Entry.status(Ec);
    if (Ec) {
        bReadable = false;
        return fs::file_type::none;
    }
    return Followed.type();
}

std::string LastComponent(const fs::path& Path)
{
    // Empty for "/" and for a path that ends in a separator, which is why the callers that need a
    // label have a fallback.
    return Path.filename().string();
}

} // namespace

std::string LowerAscii(std::string Text)
{
    // Bytes outside A to Z stay as they are, so UTF-8 sequences survive and the result does not
    // depend on the locale. The price is that filter and sorting fold case for ASCII letters only.
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string TrimCopy(const std::string& Text)
{
    std::size_t Begin = 0, End = Text.size();
    // The cast is needed because std::isspace is undefined for negative values, which the bytes of
    // non-ASCII text are where char is signed.
    while (Begin < End && std::isspace(static_cast<unsigned char>(Text[Begin])))
        ++Begin;
    while (End > Begin && std::isspace(static_cast<unsigned char>(Text[End - 1])))
        --End;
    return Text.substr(Begin, End - Begin);
}

std::string HomeDirectoryPath()
{
    const char* Home = std::getenv("HOME");
    if (!Home || !*Home)
        return "/";
    // A HOME made of blanks passes the test above but canonicalizes to an empty text, so the root
    // is returned for it as well.
    const std::string Canonical = CanonicalizePath(Home);
    return Canonical.empty() ? "/" : Canonical;
}

std::string CanonicalizePath(const std::string& Text)
{
    const std::string Trimmed = TrimCopy(Text);
    // Blank text is the one input that gives an empty result; the callers rely on this and test
    // for empty to recognise it. Everything else comes back absolute, whether or not it exists.
    return Trimmed.empty() ? "" : AbsoluteWeaklyCanonical(Trimmed);
}

namespace {

// One spelling per folder: "/data/", "/data" and "/data/x/.." all give "/data" (the folding of
// "x/.." leaves a separator behind, the canonical form of an existing prefix does not).
std::string WithoutTrailingSeparators(std::string Path)
{
    // The size test keeps the root: "//" shrinks to "/" and stops there.
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

} // namespace

std::string AbsoluteWeaklyCanonical(const std::string& Text)
{
    std::error_code Ec;
    fs::path Path(Text);
    // Relative text needs the working directory. If that cannot be read, the text is taken as
    // lying under the root and is only normalised lexically, so the result is absolute in this
    // case too.
    if (!Path.has_root_directory()) {
        const fs::path Cwd = fs::current_path(Ec);
        if (Ec)
            return WithoutTrailingSeparators(fs::path("/" + Text).lexically_normal().string());
        Path = Cwd / Path;
    }
    // Links are resolved in the part of the path that exists, and the remainder is normalised as
    // text. This lets a save target or a new folder be named before it exists. If resolving fails,
    // the purely lexical form below is used, in which links stay unresolved.
    const fs::path Canonical = fs::weakly_canonical(Path, Ec);
    if (!Ec && !Canonical.empty())
        return WithoutTrailingSeparators(Canonical.string());
    return WithoutTrailingSeparators(Path.lexically_normal().string());
}

std::string ResolveDirectoryPath(const std::string& Text)
{
    // Climbs from the given path to the first directory that exists. With "/data" present and
    // "/data/x" missing, "/data/x/a.ogg" fails, then "/data/x" fails, and "/data" is returned. A
    // path to a file gives its folder in the same way. Blank text starts at the home directory.
    // The result is never empty, as every way out of the loop leads to a directory or to "/".
    std::string Candidate = CanonicalizePath(Text);
    if (Candidate.empty())
        Candidate = HomeDirectoryPath();
    if (Candidate.empty())
        Candidate = "/";
    while (!Candidate.empty()) {
        std::error_code Ec;
        const fs::file_status Status = fs::status(Candidate, Ec);
        const bool bExists = !Ec && fs::exists(Status);
        if (bExists && fs::is_directory(Status)) {
            // Resolves links so that the returned spelling can be compared with the paths stored
            // in tree nodes and favourites. If the directory cannot be resolved after all, the
            // candidate is still usable and is returned unchanged.
            const fs::path Canonical = fs::canonical(Candidate, Ec);
            return Ec ? Candidate : Canonical.string();
        }
        // The parent of "/" is "/" itself; without this comparison a root that cannot be examined
        // would be tried forever.
        const std::string Parent = fs::path(Candidate).parent_path().string();
        if (Parent.empty() || Parent == Candidate)
            break;
        Candidate = Parent;
    }
    return "/";
}

std::string FormatFileSize(std::uintmax_t Bytes)
{
    // Whole bytes are printed without decimals. From 1024 on the value is divided down: 1536 gives
    // "1.50 KB" and 10240 gives "10.0 KB", so two decimals are used below ten and one from ten up.
    if (Bytes < 1024)
        return std::to_string(Bytes) + " B";
    double Value = static_cast<double>(Bytes);
    std::size_t Unit = 0;
    // The second condition keeps Unit inside kUnits. Sizes beyond the last unit stay in TB with a
    // larger number, so 1024 TB prints as "1024.0 TB".
    while (Value >= 1024.0 && Unit + 1 < kUnits.size()) {
        Value /= 1024.0;
        ++Unit;
    }
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), Value >= 10.0 ? "%.1f %s" : "%.2f %s", Value, kUnits[Unit]);
    return Buffer;
}

std::int64_t FileTimeToTicks(fs::file_time_type Time)
{
    // Coarser units first: the clock offset cannot overflow at the range's ends.
    const auto System = std::chrono::file_clock::to_sys(std::chrono::time_point_cast<std::chrono::milliseconds>(Time));
    // Milliseconds since the system clock's epoch, used for sorting and passed on in the list
    // rows. Files changed within the same millisecond compare equal and are then ordered by name.
    return System.time_since_epoch().count();
}

std::string FormatLocalMinute(fs::file_time_type Time, const std::string& Unknown)
{
    if (Time == fs::file_time_type::min()) // the mark for a time that could not be read
        return Unknown;
    const auto System = std::chrono::file_clock::to_sys(std::chrono::time_point_cast<std::chrono::seconds>(Time));
    const std::time_t Seconds = static_cast<std::time_t>(System.time_since_epoch().count());
    std::tm Local{};
    // The conversion fails for a year that does not fit into tm. A damaged time stamp on disk can
    // hold such a value, so the caller's text for an unknown time is returned.
    if (!localtime_r(&Seconds, &Local))
        return Unknown;
    char Buffer[64];
    if (std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d %H:%M", &Local) == 0)
        return Unknown;
    return Buffer;
}

std::string FormatModifiedTime(fs::file_time_type Time)
{
    return FormatLocalMinute(Time, "-");
}

std::string FormatPermissions(fs::perms Perms)
{
    // The order of this table is the order of the output: owner, group, others, each as read,
    // write, execute. Mode 0640 gives "rw-r-----" and perms::none gives nine dashes. Other mode
    // bits, such as set-user-ID or sticky, are not shown.
    static constexpr std::array<std::pair<fs::perms, char>, 9> kBits{{
        {fs::perms::owner_read, 'r'},  {fs::perms::owner_write, 'w'},  {fs::perms::owner_exec, 'x'},
        {fs::perms::group_read, 'r'},  {fs::perms::group_write, 'w'},  {fs::perms::group_exec, 'x'},
        {fs::perms::others_read, 'r'}, {fs::perms::others_write, 'w'}, {fs::perms::others_exec, 'x'},
    }};
    std::string Text;
    for (const auto& [Bit, Letter] : kBits)
        Text += (Perms & Bit) != fs::perms::none ? Letter : '-';
    return Text;
}

std::string EntryTypeLabel(const fs::directory_entry& Entry, bool bIsDirectory)
{
    // The flag comes from the type with links followed, so a link to a folder is labelled "Folder"
    // and the link test below is reached for the other links only.
    if (bIsDirectory)
        return "Folder";
    std::error_code Ec;
    if (Entry.is_symlink(Ec) && !Ec)
        return "Link";
    // Only the last extension counts, dot included: "a.tar.gz" gives ".gz". A name such as
    // ".profile" has no extension by the rules of std::filesystem and gives "File".
    const std::string Extension = Entry.path().extension().string();
    return Extension.empty() ? "File" : Extension;
}

std::string BuildEntrySecondaryText(bool bIsDirectory, std::uintmax_t SizeBytes, fs::file_time_type Time,
                                    bool bReadable)
{
    // An unreadable entry shows neither size nor time, as the values passed along with it may be
    // mere defaults. Otherwise a file of 1536 bytes gives "1.50 KB", followed by " | " and the
    // time if that is known; a folder shows "Dir" in place of the size.
    if (!bReadable)
        return bIsDirectory ? "Dir | unreadable" : "File | unreadable";
    const std::string T = FormatModifiedTime(Time);
    if (bIsDirectory)
        return T == "-" ? "Dir" : "Dir | " + T;
    std::string Text = FormatFileSize(SizeBytes);
    if (T != "-")
        Text += " | " + T;
    return Text;
}

std::string FormatDirectoryAccessError(const std::string& Path, const std::error_code& Error, bool bIncomplete)
{
    return std::string(bIncomplete ? "Directory listing incomplete: " : "Cannot read directory: ") + Path + " (" +
           Error.message() + ")";
}

bool PatternMatches(const std::string& Name, const std::string& Pattern)
{
    // The pattern is a list of alternatives separated by ';', and one match is enough: "*.ogg;
    // *.wav" accepts "Song.WAV", since both sides are lowered and the blank after the ';' is
    // trimmed.
    const std::string Effective = Pattern.empty() ? "*" : Pattern;
    const std::string LowerName = LowerAscii(Name);
    std::size_t Start = 0;
    while (true) {
        const std::size_t Split = Effective.find(';', Start);
        const std::string Alternative =
            TrimCopy(Effective.substr(Start, Split == std::string::npos ? std::string::npos : Split - Start));
        // An empty alternative accepts every name, so "*.ogg;" filters nothing: the second round
        // starts at the end of the text, where substr is still valid and returns an empty string.
        if (Alternative.empty() || Alternative == "*" || WildcardMatch(LowerName, LowerAscii(Alternative)))
            return true;
        if (Split == std::string::npos)
            return false;
        Start = Split + 1;
    }
}

} // namespace glfsb

using namespace glfsb;

// ----
// [Listing]
// ----

void GLFileSystemBrowser::RefreshFileList()
{
    // Reads CurrentDirectory from disk into Entries, sorts them and fills the list widget. Entries
    // is emptied first, so a directory that cannot be read ends as an empty list with an error in
    // the status. The early returns still rebuild the rows: row numbers are used as indexes into
    // Entries, and old rows would point past its end.
    Entries.clear();
    if (!pList)
        return;
    std::error_code Ec;
    const fs::file_status DirStatus = fs::status(CurrentDirectory, Ec);
    if (Ec || !fs::is_directory(DirStatus)) {
        UpdateStatusText("Directory is not available: " + CurrentDirectory, true);
        RebuildListRows();
        SyncHeaderText();
        return;
    }
    fs::directory_iterator It(CurrentDirectory, Ec);
    if (Ec) {
        UpdateStatusText(FormatDirectoryAccessError(CurrentDirectory, Ec, false), true);
        RebuildListRows();
        SyncHeaderText();
        return;
    }
    std::string AdvanceError;
    // Base for the OwnPath of links. Canonicalizing a link's full path would give its target, so
    // only the directory is canonicalized and the link's own name is appended.
    const std::string ListedDirectory = CanonicalizePath(CurrentDirectory);
    // Advanced by hand with an error code at the bottom of the loop; the iterator's ++ would throw
    // when a directory becomes unreadable halfway.
    for (; It != fs::directory_iterator();) {
        const fs::directory_entry& DirEntry = *It;
        FileEntry Entry;
        Entry.Path = CanonicalizePath(DirEntry.path().string());
        // The entry's own name: a link is listed under its name, not its target's.
        Entry.Name = LastComponent(DirEntry.path());
        if (Entry.Name.empty())
            Entry.Name = Entry.Path;
        std::error_code LinkEc;
        Entry.OwnPath = DirEntry.is_symlink(LinkEc) && !LinkEc && !Entry.Name.empty()
                            ? (fs::path(ListedDirectory) / Entry.Name).string()
                            : Entry.Path;
        if (bShowHidden || Entry.Name.empty() || Entry.Name[0] != '.') {
            // Here readable means that type and size could be determined. It does not say that the
            // user may open the file.
            bool bReadable = true;
            const fs::file_type Type = FollowedType(DirEntry, bReadable);
            Entry.bDirectory = Type == fs::file_type::directory;
            if (!Entry.bDirectory) {
                std::error_code SizeEc;
                const std::uintmax_t Bytes = DirEntry.file_size(SizeEc);
                if (SizeEc)
                    bReadable = false;
                else
                    Entry.SizeBytes = Bytes;
            }
            std::error_code TimeEc;
            const fs::file_time_type Time = DirEntry.last_write_time(TimeEc);
            if (TimeEc) {
                Entry.ModifiedTicks = 0;
                Entry.ModifiedText = "-";
            } else {
                Entry.ModifiedTicks = FileTimeToTicks(Time);
                Entry.ModifiedText = FormatModifiedTime(Time);
            }
            std::error_code PermEc;
            // Follows links, so the permission letters of a link are those of its target.
            const fs::file_status Followed = DirEntry.status(PermEc);
            Entry.SizeText = Entry.bDirectory ? "" : FormatFileSize(Entry.SizeBytes);
            Entry.TypeText = EntryTypeLabel(DirEntry, Entry.bDirectory);
            Entry.PermissionsText = FormatPermissions(PermEc ? fs::perms::none : Followed.permissions());
            Entry.bReadable = bReadable;
            // The smallest file time is the mark that FormatLocalMinute turns into its unknown
            // text, so a time that could not be read does not appear as a real one. Missing
            // permissions are enough to make the secondary text say unreadable, while
            // Entry.bReadable does not take them into account.
            Entry.SecondaryText =
                BuildEntrySecondaryText(Entry.bDirectory, Entry.SizeBytes, TimeEc ? fs::file_time_type::min() : Time,
                                        bReadable && !PermEc);
            // The filter applies to files only. Folders stay listed under any pattern, otherwise
            // "*.ogg" would leave no way to walk into subfolders.
            if (Entry.bDirectory || PatternMatches(Entry.Name, FilterPattern))
                Entries.push_back(std::move(Entry));
        }
        It.increment(Ec);
        // What was read before the error is kept and shown. The message is held back until the
        // rows are built and then takes the place of the usual summary.
        if (Ec) {
            AdvanceError = FormatDirectoryAccessError(CurrentDirectory, Ec, true);
            break;
        }
    }
    SortEntries();
    RebuildListRows();
    if (!AdvanceError.empty())
        UpdateStatusText(AdvanceError, true);
    else
        UpdateStatusText("Browsing " + CurrentDirectory + " (" + std::to_string(Entries.size()) +
                             " entries, filter " + FilterPattern + ").",
                         true);
    SyncHeaderText();
}

void GLFileSystemBrowser::SortEntries()
{
    // Order of comparison: folders before files, then the chosen column, then the name without
    // regard to case, then the path. The tie-breaks make the order repeatable between listings,
    // although std::sort does not keep equal elements in place.
    const SortColumn Column = CurrentSortColumn;
    const bool bDescending = bSortDescending;
    auto CompareText = [](const std::string& A, const std::string& B) {
        return LowerAscii(A).compare(LowerAscii(B));
    };
    auto Compare = [&](const FileEntry& A, const FileEntry& B) -> int {
        int Result = 0;
        switch (Column) {
        case Type: Result = CompareText(A.TypeText, B.TypeText); break;
        case Permissions: Result = CompareText(A.PermissionsText, B.PermissionsText); break;
        // Folders, and files whose size could not be read, have size 0. Sorting by size therefore
        // orders the folders among themselves by name.
        case Size: Result = A.SizeBytes < B.SizeBytes ? -1 : (A.SizeBytes > B.SizeBytes ? 1 : 0); break;
        case Modified:
            Result = A.ModifiedTicks < B.ModifiedTicks ? -1 : (A.ModifiedTicks > B.ModifiedTicks ? 1 : 0);
            break;
        default: Result = CompareText(A.Name, B.Name); break;
        }
        if (Result == 0)
            Result = CompareText(A.Name, B.Name);
        if (Result == 0)
            Result = A.Path.compare(B.Path);
        return Result;
    };
    std::sort(Entries.begin(), Entries.end(), [&](const FileEntry& A, const FileEntry& B) {
        // Decided before the direction is applied, so folders stay on top in descending order too.
        // Descending reverses everything else, including the tie-breaks.
        if (A.bDirectory != B.bDirectory)
            return A.bDirectory;
        const int Result = Compare(A, B);
        // Both directions use a strict comparison. With >= or <= equal entries would each come
        // before the other, which std::sort does not allow.
        return bDescending ? Result > 0 : Result < 0;
    });
}

void GLFileSystemBrowser::ApplySortColumn(int Column)
{
    // A column number outside 1 to 4 is treated as the name column, so the value is also valid as
    // an index for the header text below. Clicking the current column flips the direction; a new
    // column starts ascending.
    const SortColumn Clicked = Column >= 1 && Column <= 4 ? static_cast<SortColumn>(Column) : Name;
    if (Clicked == CurrentSortColumn) {
        bSortDescending = !bSortDescending;
    } else {
        CurrentSortColumn = Clicked;
        bSortDescending = false;
    }
    // Only reorders the entries already read. Sorting and rows go together: if the rows were left
    // as they are, a click would reach a different entry from the one displayed.
    SortEntries();
    RebuildListRows();
    const std::string Header = pList ? pList->ColumnHeaders[static_cast<std::size_t>(Clicked)] : "";
    UpdateStatusText("Sorted by " + Header + (bSortDescending ? " descending." : " ascending."), true);
}

void GLFileSystemBrowser::RebuildListRows()
{
    if (!pList || !pListHeaderLabel)
        return;
    std::vector<DIVazaduvudListView::RowData> Rows;
    Rows.reserve(Entries.size());
    int Selected = -1;
    for (const FileEntry& Entry : Entries) {
        DIVazaduvudListView::RowData Row;
        // Invalid UTF-8 is replaced in the displayed copy only. Entries keeps the real bytes,
        // which the file operations need.
        Row.NameText = GLUtf8::ReplaceInvalid(Entry.Name);
        Row.ExtensionText = GLUtf8::ReplaceInvalid(Entry.TypeText);
        Row.SizeText = Entry.SizeText;
        Row.DateText = Entry.ModifiedText;
        Row.PermissionsText = Entry.PermissionsText;
        Row.SizeBytes = Entry.SizeBytes;
        Row.ModifiedTicks = Entry.ModifiedTicks;
        Row.bDirectory = Entry.bDirectory;
        // Finds the selection again by path after a new listing or sort, as its row number may
        // have changed. OwnPath is compared, so a selected link is matched by itself and not by
        // the file it points to. The number of rows so far is the index of the row about to be
        // added.
        if (Selected < 0 && !SelectedPath.empty() && Entry.OwnPath == SelectedPath)
            Selected = static_cast<int>(Rows.size());
        Rows.push_back(std::move(Row));
    }
    // While this flag is set, HandleListSelectionChanged ignores selection changes coming from the
    // list. Without it, filling the list could be taken for a click, overwrite SelectedPath and
    // emit signals.
    bSyncingList = true;
    pList->SetRows(Rows);
    if (Selected >= 0) {
        pList->SetSelectedIndex(Selected, false);
    } else {
        pList->SelectedIndex = -1;
        pList->ClampView();
    }
    bSyncingList = false;
    pListHeaderLabel->sText = "Contents (" + std::to_string(Entries.size()) + " items)";
    const int Column = CurrentSortColumn >= 1 && CurrentSortColumn <= 4 ? CurrentSortColumn : 0;
    pList->SetSortIndicator(Column, bSortDescending);
}

// ----
// [Tree]
// ----

void GLFileSystemBrowser::BuildTreeRoot()
{
    if (!pTree)
        return;
    // LoadedDirectories records which folders already have their child nodes, so it must be
    // emptied together with the tree. A leftover entry would make LoadDirectoryChildren return at
    // once and leave the new node without children.
    LoadedDirectories.clear();
    pTree->Clear();
    pRootNode = pTree->AddRoot("/", RootPath, RootPath);
    if (!pRootNode)
        return;
    // The root is marked as expandable without looking at the disk; its children are read on the
    // first expansion or selection.
    pTree->SetNodeExpandable(pRootNode, true);
    pTree->SetNodeExpanded(pRootNode, false, false);
}

void GLFileSystemBrowser::LoadDirectoryChildren(GLTreeView::Node* pNode, bool bForce)
{
    if (!pNode || !pTree)
        return;
    // Fills one node with its subfolders, sorted by name, and is the only place that reads folders
    // for the tree. A folder is read once and then skipped until the tree is rebuilt or bForce is
    // set.
    const std::string D = ResolveDirectoryPath(pNode->Value.empty() ? RootPath : pNode->Value);
    if (D.empty())
        return;
    if (!bForce && LoadedDirectories.count(D))
        return;
    if (bForce) {
        pTree->RemoveChildren(pNode);
        LoadedDirectories.erase(D);
    }

    // Replacing the children destroys their nodes, and the selected one may be among them or
    // further below. Its path is noted here so that the selection can be restored at the end.
    std::string S;
    if (const GLTreeView::Node* pSelected = pTree->GetSelectedNode())
        S = ResolveDirectoryPath(pSelected->Value.empty() ? RootPath : pSelected->Value);
    // True if the selected folder is D or lies below it. For D "/data", "/data/x" qualifies but
    // "/database" does not, because the character after the prefix must be '/'. The root has its
    // own test, since its prefix already ends in the separator.
    const bool bReselect =
        !S.empty() && (S == D || D == RootPath || (S.size() > D.size() && S.compare(0, D.size(), D) == 0 &&
                                                   S[D.size()] == '/'));

    std::vector<std::pair<std::string, std::string>> Children;
    std::error_code Ec;
    fs::directory_iterator It(D, Ec);
    if (Ec) {
        UpdateStatusText(FormatDirectoryAccessError(D, Ec, false), true);
        // The node stays expandable and the folder is not entered in LoadedDirectories, so the
        // next expansion or selection tries to read it again.
        pTree->SetNodeExpandable(pNode, true);
        return;
    }
    for (; It != fs::directory_iterator();) {
        const fs::directory_entry& Entry = *It;
        const std::string Own = LastComponent(Entry.path());
        bool bReadable = true;
        if ((bShowHidden || Own.empty() || Own[0] != '.') &&
            FollowedType(Entry, bReadable) == fs::file_type::directory) {
            std::string ChildPath = CanonicalizePath(Entry.path().string());
            if (ChildPath.empty())
                ChildPath = ResolveDirectoryPath(Entry.path().string());
            // The lowered name comes first in the pair and so decides the sort order; the path
            // breaks ties.
            if (!ChildPath.empty())
                Children.emplace_back(LowerAscii(Own.empty() ? ChildPath : Own), ChildPath);
        }
        It.increment(Ec);
        if (Ec) {
            UpdateStatusText(FormatDirectoryAccessError(D, Ec, true), true);
            pTree->SetNodeExpandable(pNode, true);
            return;
        }
    }
    std::sort(Children.begin(), Children.end());

    // Through the tree, so its selection and last click never point into freed nodes.
    pTree->RemoveChildren(pNode);
    for (const auto& [Key, ChildPath] : Children) {
        std::string Label = LastComponent(fs::path(ChildPath));
        if (Label.empty())
            Label = ChildPath;
        GLTreeView::Node* pChild = pTree->AddChild(pNode, GLUtf8::ReplaceInvalid(Label), ChildPath, ChildPath);
        if (!pChild)
            continue;
        // A new child is assumed to have subfolders, as checking would mean reading each folder.
        // The marker is corrected for the parent below, once its own children are known.
        pChild->bExpanded = false;
        pTree->SetNodeExpandable(pChild, true);
    }
    pTree->SetNodeExpandable(pNode, !pNode->Children.empty());
    // Must come before the selection is restored: SelectDirectoryInTree calls back into this
    // method for the folders along the path, and this entry is what makes it return early for D.
    LoadedDirectories.insert(D);
    if (bReselect)
        SelectDirectoryInTree(S, false);
}

void GLFileSystemBrowser::SelectDirectoryInTree(const std::string& Path, bool bNotify)
{
    if (!pTree || !pRootNode)
        return;
    // Walks down from the root, one path component at a time, loading and expanding on the way.
    // For "/data/music" it finds or adds "/data", loads its children, then does the same for
    // "/data/music" and selects that node. A path that does not exist selects its nearest existing
    // parent.
    const std::string T = ResolveDirectoryPath(Path);
    if (T.empty()) {
        pTree->SetSelectedNode(pRootNode, bNotify);
        return;
    }
    pTree->SetNodeExpanded(pRootNode, true, false);
    LoadDirectoryChildren(pRootNode, false);
    GLTreeView::Node* pCurrent = pRootNode;
    const fs::path Target(T);
    for (const fs::path& Component : Target.relative_path()) {
        const std::string Part = Component.string();
        if (Part.empty())
            continue;
        const std::string Base = CanonicalizePath(pCurrent->Value.empty() ? RootPath : pCurrent->Value);
        const std::string ChildPath = (fs::path(Base) / Part).string();
        GLTreeView::Node* pChild = nullptr;
        for (const auto& Child : pCurrent->Children)
            if (Child->Value == ChildPath) {
                pChild = Child.get();
                break;
            }
        // The folder exists but was not listed, for instance a hidden one while hidden files are
        // off, or one whose parent cannot be read. A node is added for it, so the current
        // directory can still be shown in the tree.
        if (!pChild) {
            pChild = pTree->AddChild(pCurrent, GLUtf8::ReplaceInvalid(Part.empty() ? ChildPath : Part), ChildPath,
                                     ChildPath);
            if (!pChild)
                break;
            pChild->bExpanded = false;
            pTree->SetNodeExpandable(pChild, true);
        }
        pTree->SetNodeExpanded(pCurrent, true, false);
        // Loads the child before stepping into it, so that the next round can look for the
        // following component among its children.
        LoadDirectoryChildren(pChild, false);
        pCurrent = pChild;
    }
    pTree->SetSelectedNode(pCurrent, bNotify);
    pTree->EnsureNodeVisible(pCurrent);
}

void GLFileSystemBrowser::HandleTreeSelectionChanged(GLTreeView::Node* pNode)
{
    if (!pNode)
        return;
    if (pNode->bExpandable && pNode->Children.empty())
        LoadDirectoryChildren(pNode, false);
    const std::string Directory = ResolveDirectoryPath(pNode->Value);
    if (Directory.empty())
        return;
    // The tree already shows the new folder, so only the list is read. The selection is dropped
    // because it belongs to the previous folder, and rename or delete would otherwise still act on
    // it.
    CurrentDirectory = Directory;
    SelectedPath.clear();
    RefreshFileList();
    SignalDirectoryChanged.emit(CurrentDirectory);
}

void GLFileSystemBrowser::HandleTreeExpandedChanged(GLTreeView::Node* pNode, bool bExpanded)
{
    if (bExpanded)
        LoadDirectoryChildren(pNode, false);
}

void GLFileSystemBrowser::RebuildTreeAndList()
{
    // The current directory may have been removed since the last listing, so it is resolved again;
    // an empty one becomes the home directory. The list is read last, which makes its summary or
    // error the status text that remains after any message from the tree.
    std::string Directory = ResolveDirectoryPath(CurrentDirectory);
    if (Directory.empty())
        Directory = ResolveDirectoryPath(HomeDirectoryPath());
    if (Directory.empty())
        Directory = "/";
    CurrentDirectory = Directory;
    BuildTreeRoot();
    RefreshFavouriteButtons();
    SelectDirectoryInTree(CurrentDirectory, false);
    RefreshFileList();
    SyncHeaderText();
}

bool GLFileSystemBrowser::EnsureUiUpToDate()
{
    if (!bRefreshPending)
        return false;
    // Cleared before the work starts, so that a navigation requested during the rebuild sets it
    // again and is carried out next time.
    bRefreshPending = false;
    RebuildTreeAndList();
    return true;
}

void GLFileSystemBrowser::Refresh()
{
    bRefreshPending = true;
    EnsureUiUpToDate();
}

// ----
// [Navigation and options]
// ----

void GLFileSystemBrowser::OpenDirectory(const std::string& Path)
{
    // Changes the state and marks the listing as pending without reading it. Several navigations
    // in a row therefore cost one listing. A receiver of SignalDirectoryChanged still finds the
    // old contents in GetEntries here, whereas a click in the tree emits the signal after the new
    // listing.
    CurrentDirectory = ResolveDirectoryPath(Path);
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    SelectedPath.clear();
    SyncHeaderText();
    bRefreshPending = true;
    SignalDirectoryChanged.emit(CurrentDirectory);
    UpdateStatusText("Navigated to " + CurrentDirectory, true);
}

void GLFileSystemBrowser::OpenAtPath(const std::string& Path)
{
    const std::string C = CanonicalizePath(Path);
    if (C.empty()) {
        OpenDirectory(Path);
        return;
    }
    CurrentDirectory = ResolveDirectoryPath(C);
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    std::error_code Ec;
    // A directory is opened with nothing selected. For any other path its folder is opened and the
    // path itself becomes the selection: "/data/a.ogg" opens "/data", and RebuildListRows marks
    // the row once the listing is made.
    SelectedPath = fs::is_directory(C, Ec) && !Ec ? "" : C;
    SyncHeaderText();
    bRefreshPending = true;
    SignalDirectoryChanged.emit(CurrentDirectory);
    UpdateStatusText("Navigated to " + CurrentDirectory, true);
}

void GLFileSystemBrowser::NavigateShortcut(const std::string& Path, const std::string& Label)
{
    const std::string C = CanonicalizePath(Path);
    std::error_code Ec;
    // The target itself must be a directory. OpenDirectory alone would climb to an existing
    // parent, so a favourite on an unmounted disk would silently open some other folder.
    if (!C.empty() && fs::is_directory(C, Ec) && !Ec) {
        OpenDirectory(C);
        UpdateStatusText("Opened shortcut: " + Label, true);
        return;
    }
    UpdateStatusText("Shortcut not available: " + Label + " (" + Path + ")", true);
}

void GLFileSystemBrowser::SetFilterPattern(const std::string& Pattern)
{
    FilterPattern = Pattern.empty() ? "*" : Pattern;
    SyncControlText();
    // The tree is left alone, since the filter does not affect folders.
    RefreshFileList();
}

void GLFileSystemBrowser::SetShowHidden(bool bShow)
{
    bShowHidden = bShow;
    SyncControlText();
    RefreshFileList();
    // Set after the listing, whose own summary would replace it.
    UpdateStatusText(std::string("Hidden files ") + (bShow ? "shown." : "hidden."), true);
}

// ----
// [List rows]
// ----

void GLFileSystemBrowser::HandleListSelectionChanged(int Index)
{
    // Guards against the list reporting its own refill, and against an index that no longer fits
    // the entries.
    if (bSyncingList || Index < 0 || Index >= static_cast<int>(Entries.size()))
        return;
    // A copy: the signals' receivers may list another directory.
    const FileEntry Entry = Entries[static_cast<std::size_t>(Index)];
    SelectedPath = Entry.OwnPath;
    // Choosing a file proposes its name for saving. Choosing a folder leaves the proposed name as
    // it was, so the user can look around without losing it.
    if (!Entry.bDirectory)
        SaveFileName = Entry.Name;
    SyncHeaderText();
    UpdateStatusText("Selected: " + SelectedPath, true);
    // SignalFolderSelected is emitted by a plain click on a folder row as well as by
    // TriggerSelectFolderAction, so a receiver cannot take it as a final choice by itself.
    if (Entry.bDirectory) {
        SignalFolderSelected.emit(Entry.OwnPath);
    } else {
        SignalPathSelected.emit(Entry.OwnPath);
        SignalFileSelected.emit(Entry.OwnPath);
    }
}

void GLFileSystemBrowser::HandleListItemActivated(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Entries.size()))
        return;
    const FileEntry Entry = Entries[static_cast<std::size_t>(Index)];
    SelectedPath = Entry.OwnPath;
    SyncHeaderText();
    if (Entry.bDirectory) {
        // Uses Path, not OwnPath, so activating a link to a folder continues in the target folder.
        // The selection is cleared before the listing, and the tree is moved without notification,
        // because this method does the listing and signalling itself.
        CurrentDirectory = ResolveDirectoryPath(Entry.Path);
        SelectedPath.clear();
        SelectDirectoryInTree(CurrentDirectory, false);
        RefreshFileList();
        SignalDirectoryChanged.emit(CurrentDirectory);
        return;
    }
    UpdateStatusText("Activated file: " + Entry.OwnPath, true);
    SignalPathActivated.emit(Entry.OwnPath);
    // Activating a row counts as pressing Open only in this mode; in the others the host learns of
    // it through the signal alone.
    if (Mode == OpenFile)
        TriggerOpenAction();
}

// ----
// [Open, save and folder requests]
// ----

void GLFileSystemBrowser::TriggerOpenAction()
{
    if (SelectedPath.empty()) {
        UpdateStatusText("No file selected to open.", true);
        return;
    }
    // A copy, because a receiver of the first signal may navigate and change SelectedPath before
    // the second one is emitted.
    const std::string Path = SelectedPath;
    std::error_code Ec;
    // Checked on disk again, as the file may have gone since the listing. The test follows links,
    // so a link to a file can be opened, while folders and devices are refused.
    if (!fs::is_regular_file(Path, Ec) || Ec) {
        UpdateStatusText("Selected path is not a file: " + Path, true);
        return;
    }
    UpdateStatusText("Open requested: " + Path, true);
    SignalFileOpened.emit(Path);
    SignalPathActivated.emit(Path);
}

void GLFileSystemBrowser::TriggerSaveAction()
{
    // The name is taken from the field, then from the last proposed name, then from the selected
    // path, whichever is first not blank. It must be a single component: "sub/a.ogg" is refused.
    std::string Name = TrimCopy(pFileNameInput ? pFileNameInput->Text : SaveFileName);
    if (Name.empty())
        Name = TrimCopy(!SaveFileName.empty() ? SaveFileName
                                              : (SelectedPath.empty() ? "" : LastComponent(fs::path(SelectedPath))));
    if (Name.empty() || Name.find('/') != std::string::npos) {
        UpdateStatusText("Invalid save filename: " + Name, true);
        return;
    }
    // The host writes the file; the browser only names it.
    const std::string Target = CanonicalizePath((fs::path(CurrentDirectory) / Name).string());
    // Whether the target already exists is not examined here; a host that wants to ask before
    // overwriting has to do so when it receives the signal.
    UpdateStatusText("Save requested: " + Target, true);
    SignalSaveRequested.emit(Target);
}

void GLFileSystemBrowser::SetSavePath(const std::string& Path)
{
    const fs::path P(Path.empty() ? std::string("Untitled.ogg") : Path);
    // A bare file name keeps the current directory. With only "/data" present, "/data/new/a.ogg"
    // gives directory "/data", name "a.ogg" and selection "/data/a.ogg": the missing folder drops
    // out of the proposal.
    if (P.has_parent_path())
        CurrentDirectory = ResolveDirectoryPath(P.parent_path().string());
    if (CurrentDirectory.empty())
        CurrentDirectory = ResolveDirectoryPath(HomeDirectoryPath());
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    SaveFileName = P.filename().string();
    SelectedPath = (fs::path(CurrentDirectory) / SaveFileName).string();
    SyncHeaderText();
    bRefreshPending = true;
    SignalDirectoryChanged.emit(CurrentDirectory);
    UpdateStatusText("Save target: " + SelectedPath, true);
}

void GLFileSystemBrowser::TriggerSelectFolderAction()
{
    std::error_code Ec;
    // A selected folder wins over the one being shown; with a file or nothing selected, the
    // current directory is the answer. A link to a folder counts as a folder and is reported under
    // its own path.
    const bool bSelectedIsFolder = !SelectedPath.empty() && fs::is_directory(SelectedPath, Ec) && !Ec;
    const std::string Folder = bSelectedIsFolder ? SelectedPath : CurrentDirectory;
    UpdateStatusText("Folder selected: " + Folder, true);
    SignalFolderSelected.emit(Folder);
}

// ----
// [Rename dialog]
// ----

namespace {

// The path itself exists (a link counts, whatever it points to).
bool PathEntryExists(const std::string& Path)
{
    std::error_code Ec;
    const fs::file_status Status = fs::symlink_status(Path, Ec);
    return !Ec && Status.type() != fs::file_type::not_found && Status.type() != fs::file_type::none;
}

} // namespace

void GLFileSystemBrowser::OpenRenameDialog()
{
    if (SelectedPath.empty()) {
        UpdateStatusText("No path selected to rename.", true);
        return;
    }
    if (!PathEntryExists(SelectedPath)) {
        UpdateStatusText("Rename failed: selected path no longer exists.", true);
        return;
    }
    // The path is fixed when the dialog opens, so a later change of the selection does not alter
    // what is renamed.
    RenameDialogSourcePath = SelectedPath;
    const std::string Name = LastComponent(fs::path(RenameDialogSourcePath));
    if (pRenameDialogTitle)
        pRenameDialogTitle->sText = "Rename " + GLUtf8::ReplaceInvalid(Name);
    // The dialog is modal: the keys go to its field, Tab cycles its own three controls.
    bHasFocus = false;
    if (pTree)
        pTree->bHasFocus = false;
    if (pList)
        pList->bHasFocus = false;
    if (pRenameDialogInput) {
        pRenameDialogInput->bReadOnly = false;
        // The field is given the name as stored, unlike the title, which is repaired for display.
        // CommitRenameDialog compares paths built from the field's text, so a repaired name would
        // count as a new one.
        pRenameDialogInput->SetText(Name, false);
        pRenameDialogInput->TakeKeyboardFocus();
        pRenameDialogInput->SetCursorToEnd();
    }
    if (pRenameOverlay) {
        BringChildToFront(21);
        pRenameOverlay->bVisible = true;
        pRenameOverlay->bActive = true;
    }
    UpdateStatusText("Enter a new name and press Rename.", true);
}

void GLFileSystemBrowser::CommitRenameDialog()
{
    if (RenameDialogSourcePath.empty()) {
        CloseRenameDialog();
        UpdateStatusText("No path selected to rename.", true);
        return;
    }
    // A copy, because CloseRenameDialog clears the member and the path is still needed for the
    // message after it.
    const std::string Source = RenameDialogSourcePath;
    const std::string N = TrimCopy(pRenameDialogInput ? pRenameDialogInput->Text : std::string());
    // A rename stays within the folder, so a '/' is refused. The dialog remains open here and
    // after the failures below, so the user can correct the name.
    if (N.empty() || N.find('/') != std::string::npos) {
        UpdateStatusText("Invalid rename target: " + N, true);
        return;
    }
    const std::string Target = (fs::path(Source).parent_path() / N).string();
    // Must precede the existence test, which would find the source itself and report an unchanged
    // name as taken.
    if (Target == Source) {
        CloseRenameDialog();
        UpdateStatusText("Rename unchanged: " + Source, true);
        return;
    }
    // On POSIX systems a rename replaces an existing file without asking, so a taken name has to
    // be caught beforehand.
    if (PathEntryExists(Target)) {
        UpdateStatusText("Rename failed: target already exists.", true);
        return;
    }
    std::error_code Ec;
    fs::rename(Source, Target, Ec);
    if (Ec) {
        UpdateStatusText("Rename failed: " + Ec.message(), true);
        return;
    }
    // A renamed link stays selected as itself, as its row selects it.
    std::error_code LinkEc;
    // Canonicalizing a link would select its target. For a link only the parent folder is
    // canonicalized and the new name is appended, the same form that RefreshFileList gives
    // OwnPath, so the row is found again.
    SelectedPath = fs::is_symlink(Target, LinkEc) && !LinkEc
                       ? (fs::path(CanonicalizePath(fs::path(Target).parent_path().string())) / N).string()
                       : CanonicalizePath(Target);
    RenameDialogSourcePath.clear();
    CloseRenameDialog();
    RefreshFileList();
    UpdateStatusText("Renamed to: " + SelectedPath, true);
}

void GLFileSystemBrowser::CloseRenameDialog()
{
    // Once the source is cleared, a late confirmation finds nothing to rename and is turned down.
    // Closing twice does no harm.
    RenameDialogSourcePath.clear();
    if (pRenameDialogInput) {
        pRenameDialogInput->bHasFocus = false;
        pRenameDialogInput->SetText("", false);
    }
    if (pRenameOverlay) {
        pRenameOverlay->bVisible = false;
        pRenameOverlay->bActive = false;
    }
}

// ----
// [New folder and delete]
// ----

void GLFileSystemBrowser::CreateNewFolder()
{
    constexpr int kLastNumber = 999;
    const fs::path Base(CurrentDirectory);
    fs::path Candidate = Base / "New Folder";
    bool bFree = !PathEntryExists(Candidate.string());
    // Tries "New Folder", then "New Folder 2" up to "New Folder 999". The loop ends with Candidate
    // holding the first free name, or with bFree still false.
    for (int Number = 2; !bFree && Number <= kLastNumber; ++Number) {
        Candidate = Base / ("New Folder " + std::to_string(Number));
        bFree = !PathEntryExists(Candidate.string());
    }
    // Creating a folder that already exists reports no error: without this the last
    // taken name would be announced as created.
    if (!bFree) {
        UpdateStatusText("Create folder failed: no free name", true);
        return;
    }
    std::error_code Ec;
    const bool bCreated = fs::create_directory(Candidate, Ec);
    if (!Ec && !bCreated)
        Ec = std::make_error_code(std::errc::file_exists); // taken since it was checked
    if (Ec) {
        UpdateStatusText("Create folder failed: " + Ec.message(), true);
        return;
    }
    // Selected before the listing, so that the row of the new folder is marked as the list is
    // filled.
    SelectedPath = CanonicalizePath(Candidate.string());
    RefreshFileList();
    UpdateStatusText("Created folder: " + SelectedPath, true);
}

void GLFileSystemBrowser::DeleteSelectedPath()
{
    if (SelectedPath.empty()) {
        UpdateStatusText("No path selected to delete.", true);
        return;
    }
    const std::string Path = SelectedPath;
    // One remove call: a file, a link (never its target) or an empty folder; never recursive.
    std::error_code Ec;
    const bool bRemoved = fs::remove(Path, Ec);
    if (Ec) {
        UpdateStatusText("Delete failed: " + Ec.message(), true);
        return;
    }
    // remove reports a path that is already gone by returning false without an error. As after an
    // error, the selection is kept.
    if (!bRemoved) {
        UpdateStatusText("Delete failed: path was not removed", true);
        return;
    }
    UpdateStatusText("Deleted: " + Path, true);
    SelectedPath.clear();
    RefreshFileList();
}

// ----
// [Favourites]
// ----

namespace {

constexpr std::size_t kFavouriteSlots = 4;

std::string SlotName(std::size_t Index)
{
    return "Slot " + std::to_string(Index + 1);
}

} // namespace

std::string GLFileSystemBrowser::FavouritesStatePath()
{
    return (fs::path(AppPaths::RuntimeDir()) / "state" / "filesystem-browser-favourites.json").string();
}

GLFileSystemBrowser::FavouriteLocation GLFileSystemBrowser::MakeFavourite(const std::string& PathText,
                                                                           const std::string& LabelText)
{
    FavouriteLocation Favourite;
    Favourite.Path = CanonicalizePath(PathText);
    if (Favourite.Path.empty())
        return Favourite;
    Favourite.Label = LabelText;
    if (Favourite.Label.empty())
        Favourite.Label = LastComponent(fs::path(Favourite.Path));
    // The root has no last component, so its label becomes "/".
    if (Favourite.Label.empty())
        Favourite.Label = Favourite.Path;
    return Favourite;
}

void GLFileSystemBrowser::LoadPersistentFavourites()
{
    std::ifstream In(FavouritesStatePath(), std::ios::binary);
    // No file is the normal state before the first save: four empty slots and no error message.
    if (!In) {
        Favourites.resize(kFavouriteSlots);
        RefreshFavouriteButtons();
        return;
    }
    // The file is outside data: any bytes end in four slots, never in a throw.
    bool bFailed = false;
    try {
        nlohmann::json Value;
        In >> Value; // one value; what follows it is ignored
        // A root that is not an object leads to null, which is not an array, so the slots stay as
        // they were. An object without the key leads to an empty array, which clears them. Neither
        // counts as a failure.
        const auto List = Value.is_object() ? Value.find("favourites") : Value.end();
        const nlohmann::json Array = !Value.is_object() ? nlohmann::json()
                                     : List == Value.end() ? nlohmann::json::array()
                                                           : *List;
        if (Array.is_array()) {
            Favourites.clear();
            for (const nlohmann::json& Element : Array) {
                if (!Element.is_object()) {
                    bFailed = true;
                    break;
                }
                const auto PathIt = Element.find("path");
                // A value of the wrong type ends the reading, but the entries accepted before it
                // are kept. A missing path is different: it is treated as blank and only that
                // entry is skipped.
                if (PathIt != Element.end() && !PathIt->is_string()) {
                    bFailed = true;
                    break;
                }
                // The label is looked at only for an entry that is kept.
                FavouriteLocation Favourite =
                    MakeFavourite(PathIt == Element.end() ? "" : PathIt->get<std::string>(), "");
                if (Favourite.Path.empty())
                    continue;
                const auto LabelIt = Element.find("label");
                if (LabelIt != Element.end() && !LabelIt->is_string()) {
                    bFailed = true;
                    break;
                }
                if (LabelIt != Element.end() && !LabelIt->get_ref<const std::string&>().empty())
                    Favourite.Label = LabelIt->get<std::string>();
                Favourites.push_back(std::move(Favourite));
            }
        }
    } catch (const std::exception&) {
        bFailed = true;
    }
    // Brings the list to exactly four slots on every way out of the block above: a longer file is
    // cut, a shorter one filled up with empty slots.
    Favourites.resize(kFavouriteSlots);
    RefreshFavouriteButtons();
    if (bFailed) {
        UpdateStatusText("Could not load filesystem browser favourites.", true);
        RefreshFavouriteButtons();
    }
}

std::string GLFileSystemBrowser::SavePersistentFavourites() const
{
    nlohmann::json Slots = nlohmann::json::array();
    // Four elements are written in every case, with an empty object for a slot that has no path.
    for (std::size_t i = 0; i < kFavouriteSlots; ++i) {
        if (i < Favourites.size() && !Favourites[i].Path.empty())
            Slots.push_back({{"label", Favourites[i].Label}, {"path", Favourites[i].Path}});
        else
            Slots.push_back(nlohmann::json::object());
    }
    const nlohmann::json Root = {{"favourites", std::move(Slots)}};
    // Two-space indent, no trailing newline; bytes that are not UTF-8 become U+FFFD. Written
    // through a synced temporary file, so a crash leaves the old or the new four slots.
    const std::string Text = Root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (tarvik_io::WriteFileAtomically(FavouritesStatePath(), Text.data(), Text.size()))
        return {};
    Core::Info("(WW) File browser: favourites not saved to '%s'; they stay as they are for this run\n",
               FavouritesStatePath().c_str());
    // Starts with a blank because the callers append it directly to their own status sentence.
    return " Favourites not saved: " + FavouritesStatePath();
}

void GLFileSystemBrowser::RefreshFavouriteButtons()
{
    // The loop below indexes Favourites by slot, so the size is set first. This also cuts off a
    // slot that SetFavouriteToCurrentPath may have added beyond the fourth. Fewer buttons than
    // slots, or null ones, are tolerated.
    Favourites.resize(kFavouriteSlots);
    for (std::size_t i = 0; i < FavouriteButtons.size() && i < kFavouriteSlots; ++i)
        if (GLButton* pButton = FavouriteButtons[i])
            pButton->sText =
                Favourites[i].Path.empty() ? SlotName(i) : GLUtf8::ReplaceInvalid(Favourites[i].Label);
    if (pFavouriteRenameInput)
        pFavouriteRenameInput->bVisible = bFavouriteRenamePending;
}

void GLFileSystemBrowser::NavigateToFavouriteIndex(int Index)
{
    if (!IsFavouriteIndex(Index))
        return;
    // A copy, since navigating emits signals whose receivers may change the favourites. An empty
    // slot has nowhere to go, so choosing it stores the current directory there.
    const FavouriteLocation Favourite = Favourites[static_cast<std::size_t>(Index)];
    if (Favourite.Path.empty())
        SetFavouriteToCurrentPath(Index);
    else
        NavigateShortcut(Favourite.Path, Favourite.Label);
}

void GLFileSystemBrowser::OpenFavouriteContextMenu(int Index)
{
    // The menu reports only an item number, so the slot it was opened for is remembered here for
    // HandleFavouriteMenuItem. If the menu or the mouse position is not available, the slot is set
    // to the current directory at once.
    FavouriteRenameIndex = Index;
    if (!pFavouriteContextMenu || !p || !p->pMouse) {
        SetFavouriteToCurrentPath(Index);
        return;
    }
    pFavouriteContextMenu->OpenAt(p->pMouse->X3D, p->pMouse->Y3D);
}

void GLFileSystemBrowser::HandleFavouriteMenuItem(int ItemId)
{
    // Taken by value, because setting or clearing a slot resets the member to -1.
    const int Index = FavouriteRenameIndex;
    if (!IsFavouriteIndex(Index))
        return;
    switch (ItemId) {
    case 1: OpenFavourite(Index); break;
    case 2: SetFavouriteToCurrentPath(Index); break;
    case 3: BeginFavouriteRename("Enter a new label and press Enter."); break;
    case 4: ClearFavourite(Index); break;
    default: break;
    }
}

void GLFileSystemBrowser::BeginFavouriteRename(const char* Status)
{
    // FavouriteRenameIndex must already be valid, as it is used below without a check; both
    // callers test it first. The flag keeps the field visible when RefreshFavouriteButtons runs in
    // the meantime.
    bFavouriteRenamePending = true;
    if (pFavouriteRenameInput) {
        pFavouriteRenameInput->bVisible = true;
        pFavouriteRenameInput->SetText(Favourites[static_cast<std::size_t>(FavouriteRenameIndex)].Label, false);
        pFavouriteRenameInput->TakeKeyboardFocus();
        pFavouriteRenameInput->SetCursorToEnd();
    }
    UpdateStatusText(Status, true);
}

void GLFileSystemBrowser::SetFavouriteToCurrentPath(int Index)
{
    if (Index < 0)
        return;
    const std::size_t Slot = static_cast<std::size_t>(Index);
    if (Slot >= Favourites.size())
        Favourites.resize(Slot + 1);
    const std::string D = ResolveDirectoryPath(CurrentDirectory);
    if (D.empty())
        return;
    // Taken after the resize above, which may move the slots in memory.
    FavouriteLocation& Favourite = Favourites[Slot];
    Favourite.Path = D;
    // A label the slot already has is kept when it gets a new path. Otherwise the folder's name is
    // used, and for the root, which has none, the slot's name, such as "Slot 1".
    if (Favourite.Label.empty())
        Favourite.Label = LastComponent(fs::path(D));
    if (Favourite.Label.empty())
        Favourite.Label = SlotName(Slot);
    const std::string Unsaved = SavePersistentFavourites();
    RefreshFavouriteButtons();
    bFavouriteRenamePending = false;
    FavouriteRenameIndex = -1;
    SyncFeatureVisibility();
    UpdateStatusText("Favourite slot " + std::to_string(Slot + 1) + " set to: " + D + Unsaved, true);
}

void GLFileSystemBrowser::ClearFavourite(int Index)
{
    if (!IsFavouriteIndex(Index))
        return;
    // Clears path and label together; the other slots keep their positions. If saving fails, the
    // slot is still cleared for this run, and the status text says that it was not saved.
    Favourites[static_cast<std::size_t>(Index)] = FavouriteLocation{};
    const std::string Unsaved = SavePersistentFavourites();
    RefreshFavouriteButtons();
    bFavouriteRenamePending = false;
    FavouriteRenameIndex = -1;
    SyncFeatureVisibility();
    UpdateStatusText("Favourite slot " + std::to_string(Index + 1) + " cleared." + Unsaved, true);
}

void GLFileSystemBrowser::AddCurrentDirectoryToFavourites()
{
    const std::string D = ResolveDirectoryPath(CurrentDirectory);
    if (D.empty())
        return;
    // Comparing plain strings is enough, because D and the stored paths are both in canonical
    // form.
    for (const FavouriteLocation& Favourite : Favourites)
        if (Favourite.Path == D) {
            UpdateStatusText("Favourite already exists: " + D, true);
            return;
        }
    std::string Label = LastComponent(fs::path(D));
    if (Label.empty())
        Label = D;
    if (Favourites.size() < kFavouriteSlots)
        Favourites.resize(kFavouriteSlots);
    std::size_t Target = 0; // all four filled: the first is overwritten
    for (std::size_t i = 0; i < Favourites.size(); ++i)
        if (Favourites[i].Path.empty()) {
            Target = i;
            break;
        }
    // The values follow the order of the struct's fields, label before path. Both are strings, so
    // swapping them would compile.
    Favourites[Target] = FavouriteLocation{Label, D};
    const std::string Unsaved = SavePersistentFavourites();
    RefreshFavouriteButtons();
    UpdateStatusText("Added favourite slot " + std::to_string(Target + 1) + ": " + Label + Unsaved, true);
}

void GLFileSystemBrowser::RemoveSelectedFavourite()
{
    // Acts on the slot last chosen through the context menu. Clearing resets that choice, so a
    // second call asks for a slot again instead of removing another one.
    if (IsFavouriteIndex(FavouriteRenameIndex))
        ClearFavourite(FavouriteRenameIndex);
    else
        UpdateStatusText("Select a favourite first.", true);
}

void GLFileSystemBrowser::RenameSelectedFavourite()
{
    if (!IsFavouriteIndex(FavouriteRenameIndex)) {
        UpdateStatusText("Select a favourite first.", true);
        return;
    }
    BeginFavouriteRename("Enter a new favourite label and press Enter.");
    SyncFeatureVisibility();
}

void GLFileSystemBrowser::CommitFavouriteRename()
{
    if (!IsFavouriteIndex(FavouriteRenameIndex))
        return;
    const std::string Label = TrimCopy(pFavouriteRenameInput ? pFavouriteRenameInput->Text : std::string());
    // A blank label leaves the rename pending, so the user can go on typing in the same field.
    if (Label.empty()) {
        UpdateStatusText("Favourite label cannot be empty.", true);
        return;
    }
    Favourites[static_cast<std::size_t>(FavouriteRenameIndex)].Label = Label;
    const std::string Unsaved = SavePersistentFavourites();
    RefreshFavouriteButtons();
    bFavouriteRenamePending = false;
    // With the index reset, a second confirmation returns at the check on top and changes nothing.
    FavouriteRenameIndex = -1;
    if (pFavouriteRenameInput) {
        pFavouriteRenameInput->SetText("", false);
        pFavouriteRenameInput->bVisible = false;
        pFavouriteRenameInput->bHasFocus = false;
    }
    SyncFeatureVisibility();
    UpdateStatusText("Renamed favourite to: " + Label + Unsaved, true);
}
