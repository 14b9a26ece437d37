// The browser's listing, tree, sorting, filtering and navigation. Directory contents are
// outside data: every file-system call takes an error code, so nothing read here throws.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "commander/divazaduvudlistview.h"
#include "files/glfilesystembrowser.h"
#include "files/glfilesystembrowser_internal.h"
#include "ui/glutf8.h"
#include "widgets/gllabel.h"

namespace fs = std::filesystem;

namespace glfsb {

namespace {

constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};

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
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == '*')
        ++P;
    return P == Pattern.size();
}

// The entry's type: the cached one unless it is a link, else its status with links followed.
fs::file_type FollowedType(const fs::directory_entry& Entry, bool& bReadable)
{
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
    return Path.filename().string();
}

} // namespace

std::string LowerAscii(std::string Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string TrimCopy(const std::string& Text)
{
    std::size_t Begin = 0, End = Text.size();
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
    const std::string Canonical = CanonicalizePath(Home);
    return Canonical.empty() ? "/" : Canonical;
}

std::string CanonicalizePath(const std::string& Text)
{
    const std::string Trimmed = TrimCopy(Text);
    if (Trimmed.empty())
        return "";
    std::error_code Ec;
    fs::path Path(Trimmed);
    if (!Path.has_root_directory()) {
        const fs::path Cwd = fs::current_path(Ec);
        if (Ec)
            return fs::path("/" + Trimmed).lexically_normal().string();
        Path = Cwd / Path;
    }
    const fs::path Canonical = fs::weakly_canonical(Path, Ec);
    if (!Ec && !Canonical.empty())
        return Canonical.string();
    return Path.lexically_normal().string();
}

std::string ResolveDirectoryPath(const std::string& Text)
{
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
            const fs::path Canonical = fs::canonical(Candidate, Ec);
            return Ec ? Candidate : Canonical.string();
        }
        const std::string Parent = fs::path(Candidate).parent_path().string();
        if (Parent.empty() || Parent == Candidate)
            break;
        Candidate = Parent;
    }
    return "/";
}

std::string FormatFileSize(std::uintmax_t Bytes)
{
    if (Bytes < 1024)
        return std::to_string(Bytes) + " B";
    double Value = static_cast<double>(Bytes);
    std::size_t Unit = 0;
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
    return System.time_since_epoch().count();
}

std::string FormatModifiedTime(fs::file_time_type Time)
{
    if (Time == fs::file_time_type::min()) // the listing's mark for a time it could not read
        return "-";
    const auto System = std::chrono::file_clock::to_sys(std::chrono::time_point_cast<std::chrono::seconds>(Time));
    const std::time_t Seconds = static_cast<std::time_t>(System.time_since_epoch().count());
    std::tm Local{};
    if (!localtime_r(&Seconds, &Local))
        return "-";
    char Buffer[64];
    if (std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d %H:%M", &Local) == 0)
        return "-";
    return Buffer;
}

std::string FormatPermissions(fs::perms Perms)
{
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
    if (bIsDirectory)
        return "Folder";
    std::error_code Ec;
    if (Entry.is_symlink(Ec) && !Ec)
        return "Link";
    const std::string Extension = Entry.path().extension().string();
    return Extension.empty() ? "File" : Extension;
}

std::string BuildEntrySecondaryText(bool bIsDirectory, std::uintmax_t SizeBytes, fs::file_time_type Time,
                                    bool bReadable)
{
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
    const std::string Effective = Pattern.empty() ? "*" : Pattern;
    const std::string LowerName = LowerAscii(Name);
    std::size_t Start = 0;
    while (true) {
        const std::size_t Split = Effective.find(';', Start);
        const std::string Alternative =
            TrimCopy(Effective.substr(Start, Split == std::string::npos ? std::string::npos : Split - Start));
        if (Alternative.empty() || Alternative == "*" || WildcardMatch(LowerName, LowerAscii(Alternative)))
            return true;
        if (Split == std::string::npos)
            return false;
        Start = Split + 1;
    }
}

} // namespace glfsb

using namespace glfsb;

// ---- Listing -----------------------------------------------------------------------------

void GLFileSystemBrowser::RefreshFileList()
{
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
    for (; It != fs::directory_iterator();) {
        const fs::directory_entry& DirEntry = *It;
        FileEntry Entry;
        Entry.Path = CanonicalizePath(DirEntry.path().string());
        // The entry's own name: a link is listed under its name, not its target's.
        Entry.Name = LastComponent(DirEntry.path());
        if (Entry.Name.empty())
            Entry.Name = Entry.Path;
        if (bShowHidden || Entry.Name.empty() || Entry.Name[0] != '.') {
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
            const fs::file_status Followed = DirEntry.status(PermEc);
            Entry.SizeText = Entry.bDirectory ? "" : FormatFileSize(Entry.SizeBytes);
            Entry.TypeText = EntryTypeLabel(DirEntry, Entry.bDirectory);
            Entry.PermissionsText = FormatPermissions(PermEc ? fs::perms::none : Followed.permissions());
            Entry.bReadable = bReadable;
            Entry.SecondaryText =
                BuildEntrySecondaryText(Entry.bDirectory, Entry.SizeBytes, TimeEc ? fs::file_time_type::min() : Time,
                                        bReadable && !PermEc);
            if (Entry.bDirectory || PatternMatches(Entry.Name, FilterPattern))
                Entries.push_back(std::move(Entry));
        }
        It.increment(Ec);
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
        if (A.bDirectory != B.bDirectory)
            return A.bDirectory;
        const int Result = Compare(A, B);
        return bDescending ? Result > 0 : Result < 0;
    });
}

void GLFileSystemBrowser::ApplySortColumn(int Column)
{
    const SortColumn Clicked = Column >= 1 && Column <= 4 ? static_cast<SortColumn>(Column) : Name;
    if (Clicked == CurrentSortColumn) {
        bSortDescending = !bSortDescending;
    } else {
        CurrentSortColumn = Clicked;
        bSortDescending = false;
    }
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
        Row.NameText = GLUtf8::ReplaceInvalid(Entry.Name);
        Row.ExtensionText = GLUtf8::ReplaceInvalid(Entry.TypeText);
        Row.SizeText = Entry.SizeText;
        Row.DateText = Entry.ModifiedText;
        Row.PermissionsText = Entry.PermissionsText;
        Row.SizeBytes = Entry.SizeBytes;
        Row.ModifiedTicks = Entry.ModifiedTicks;
        Row.bDirectory = Entry.bDirectory;
        if (Selected < 0 && !SelectedPath.empty() && Entry.Path == SelectedPath)
            Selected = static_cast<int>(Rows.size());
        Rows.push_back(std::move(Row));
    }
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

// ---- Tree ----------------------------------------------------------------------------------

void GLFileSystemBrowser::BuildTreeRoot()
{
    if (!pTree)
        return;
    LoadedDirectories.clear();
    pTree->Clear();
    pRootNode = pTree->AddRoot("/", RootPath, RootPath);
    if (!pRootNode)
        return;
    pTree->SetNodeExpandable(pRootNode, true);
    pTree->SetNodeExpanded(pRootNode, false, false);
}

void GLFileSystemBrowser::LoadDirectoryChildren(GLTreeView::Node* pNode, bool bForce)
{
    if (!pNode || !pTree)
        return;
    const std::string D = ResolveDirectoryPath(pNode->Value.empty() ? RootPath : pNode->Value);
    if (D.empty())
        return;
    if (!bForce && LoadedDirectories.count(D))
        return;
    if (bForce) {
        pTree->RemoveChildren(pNode);
        LoadedDirectories.erase(D);
    }

    std::string S;
    if (const GLTreeView::Node* pSelected = pTree->GetSelectedNode())
        S = ResolveDirectoryPath(pSelected->Value.empty() ? RootPath : pSelected->Value);
    const bool bReselect =
        !S.empty() && (S == D || D == RootPath || (S.size() > D.size() && S.compare(0, D.size(), D) == 0 &&
                                                   S[D.size()] == '/'));

    std::vector<std::pair<std::string, std::string>> Children;
    std::error_code Ec;
    fs::directory_iterator It(D, Ec);
    if (Ec) {
        UpdateStatusText(FormatDirectoryAccessError(D, Ec, false), true);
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
        pChild->bExpanded = false;
        pTree->SetNodeExpandable(pChild, true);
    }
    pTree->SetNodeExpandable(pNode, !pNode->Children.empty());
    LoadedDirectories.insert(D);
    if (bReselect)
        SelectDirectoryInTree(S, false);
}

void GLFileSystemBrowser::SelectDirectoryInTree(const std::string& Path, bool bNotify)
{
    if (!pTree || !pRootNode)
        return;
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
        if (!pChild) {
            pChild = pTree->AddChild(pCurrent, GLUtf8::ReplaceInvalid(Part.empty() ? ChildPath : Part), ChildPath,
                                     ChildPath);
            if (!pChild)
                break;
            pChild->bExpanded = false;
            pTree->SetNodeExpandable(pChild, true);
        }
        pTree->SetNodeExpanded(pCurrent, true, false);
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

void GLFileSystemBrowser::EnsureUiUpToDate()
{
    if (!bRefreshPending)
        return;
    bRefreshPending = false;
    RebuildTreeAndList();
}

void GLFileSystemBrowser::Refresh()
{
    bRefreshPending = true;
    EnsureUiUpToDate();
}

// ---- Navigation and options ------------------------------------------------------------

void GLFileSystemBrowser::OpenDirectory(const std::string& Path)
{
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
    RefreshFileList();
}

void GLFileSystemBrowser::SetShowHidden(bool bShow)
{
    bShowHidden = bShow;
    SyncControlText();
    RefreshFileList();
    UpdateStatusText(std::string("Hidden files ") + (bShow ? "shown." : "hidden."), true);
}
