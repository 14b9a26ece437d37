// The panes' movement and shape: navigation, activation of entries, the filter and the hidden
// files, sorting, view mode and thumbnail size, marks, and the project auto-save a change of
// directory asks for; the prompts and the file actions they confirm.
//
// Sections, in order: [Navigation], [Filter], [Sorting and view], [Marks], [Prompts],
// [File actions], [Copy and move], [Transfer conflicts], [Directory sizes],
// [Row menu and editing]
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"
#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "core/app_base.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "services/desktop_clipboard.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltextinput.h"

namespace divazaduvudpanel_internal {

// Matches the whole Text, with one point to fall back to: on a mismatch the last '*' seen takes
// one more character and matching resumes behind it, so no recursion is needed. "a*c" on "abcc":
// the star first takes "b", 'c' matches, the pattern is used up with text left, so the star takes
// "bc" and the last 'c' matches. Case counts here; ApplyPaneFilter lowers both strings beforehand.
bool WildcardMatch(const std::string& Pattern, const std::string& Text)
{
    size_t pi = 0, ti = 0, Star = std::string::npos, StarText = 0;
    while (ti < Text.size()) {
        // The star is tested before the literal comparison, so a '*' in the pattern stays a
        // wildcard even where the text holds a '*' too. It starts out matching nothing: StarText
        // is the position at which the text behind it is first tried.
        if (pi < Pattern.size() && Pattern[pi] == '*') {
            Star = pi++;
            StarText = ti;
        } else if (pi < Pattern.size() && (Pattern[pi] == '?' || Pattern[pi] == Text[ti])) {
            ++pi, ++ti;
        } else if (Star != std::string::npos) {
            pi = Star + 1;
            ti = ++StarText;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest: "ab*" on "ab" leaves the loop with pi at 2, and
    // skipping the star brings it to 3, the pattern's size. Any other leftover pattern character
    // means no match.
    while (pi < Pattern.size() && Pattern[pi] == '*')
        ++pi;
    return pi == Pattern.size();
}

// Cuts the last component off as plain text, without asking the file system. Trailing slashes do
// not count as a component: "/a/b/" gives "/a", "/a" gives "/", a bare "name" gives an empty
// string, and text made of slashes alone comes back unchanged.
std::string ConflictParentPath(const std::string& Path)
{
    if (Path.empty())
        return Path;
    size_t End = Path.find_last_not_of('/');
    if (End == std::string::npos)
        return Path;
    const size_t Slash = Path.rfind('/', End);
    if (Slash == std::string::npos)
        return std::string();
    // For "/a" the cut would be substr(0, 0), an empty string, which ConflictRenameDestination
    // reads as "no parent" and would turn into a relative target.
    if (Slash == 0)
        return "/";
    return Path.substr(0, Slash);
}

// Turns the answer to the rename question into a full target. A bare name lands beside the
// destination that was in the way: "/srv/a.txt" with "b.txt" gives "/srv/b.txt". Text that begins
// with '/' or holds "://" is taken as a complete place. An empty result tells ConfirmPrompt to
// refuse the answer.
std::string ConflictRenameDestination(const std::string& DestinationPath, const std::string& EnteredText)
{
    const std::string Text = DIVazaduvudReadTargetText(EnteredText);
    if (Text.empty())
        return Text;
    if (Text.find("://") != std::string::npos || Text.front() == '/')
        return Text;
    const std::string Parent = ConflictParentPath(DestinationPath);
    if (Parent.empty())
        return Text;
    // A parent of "/" already ends in the separator; adding another would give "//b.txt".
    return Parent.back() == '/' ? Parent + Text : Parent + "/" + Text;
}

// Proposes a name without its directory, since ConflictRenameDestination puts the parent back on
// confirmation. "/srv/photo.jpg" gives "photo copy.jpg", and "/srv/x.tar.gz" gives "x.tar copy.gz"
// because the last dot alone splits the name. An empty path or the root has no name to build on
// and gives "copy".
std::string ConflictRenameSuggestion(const std::string& DestinationPath)
{
    std::string Name = DestinationPath;
    const size_t End = Name.find_last_not_of('/');
    if (End == std::string::npos) {
        Name = Name.empty() ? std::string() : std::string("/");
    } else {
        Name.erase(End + 1);
        const size_t Slash = Name.rfind('/');
        if (Slash != std::string::npos)
            Name.erase(0, Slash + 1);
    }
    if (Name.empty() || Name == "/")
        return "copy";
    const size_t Dot = Name.rfind('.');
    // A dot at position 0 belongs to the name and is no extension: ".profile" becomes ".profile
    // copy", not " copy.profile".
    if (Dot != std::string::npos && Dot > 0)
        return Name.substr(0, Dot) + " copy" + Name.substr(Dot);
    return Name + " copy";
}

std::string LocalMachineName()
{
    // The buffer is zeroed and gethostname is told of one byte less than it has. A long name may
    // be cut off without a terminator, and the last zero then still ends the string.
    char Buffer[256] = {};
    if (gethostname(Buffer, 255) != 0 || Buffer[0] == '\0')
        return "Local machine";
    return std::string(Buffer);
}

// A location on a server is named by its host, with the user in brackets if there is one. A local
// path is named by this machine and the mount that holds it, the longest matching target winning:
// for "/mnt/usb/a" a mount at "/mnt/usb" beats one at "/". Between targets of equal length the
// first in the list stays.
std::string ConflictEndpoint(const std::string& Path, const std::vector<DIVazaduvudMountShortcut>& Shortcuts)
{
    if (DIVazaduvudIsRemotePath(Path)) {
        std::string User, Host, RemotePath, Error;
        std::uint16_t Port = 0;
        if (DIVazaduvudParseRemotePath(Path, User, Host, Port, RemotePath, Error))
            return User.empty() ? Host : Host + " (" + User + ")";
    }
    std::string Endpoint = LocalMachineName();
    const DIVazaduvudMountShortcut* Best = nullptr;
    for (const DIVazaduvudMountShortcut& S : Shortcuts) {
        const std::string& Target = S.TargetPath;
        if (Target.empty() || Target.size() > Path.size() || Path.compare(0, Target.size(), Target) != 0)
            continue;
        // A text prefix is not enough: "/mnt/usb" also begins "/mnt/usb2/a", where the next
        // character is '2' and not a slash. A target that ends in '/', such as the root, already
        // closes its last component, so there the prefix alone decides.
        const bool bContains =
            Target.size() == Path.size() || Target.back() == '/' || Path[Target.size()] == '/';
        if (bContains && (!Best || Target.size() > Best->TargetPath.size()))
            Best = &S;
    }
    if (Best) {
        Endpoint += " / " + Best->Label;
        if (!Best->DevicePath.empty() && Best->DevicePath != Best->Label)
            Endpoint += " (" + Best->DevicePath + ")";
    }
    return Endpoint;
}

std::string BuildConflictSideText(const std::string& Heading, const std::string& Path, const std::string& Date,
                                  bool bHasSize, std::uint64_t SizeBytes,
                                  const std::vector<DIVazaduvudMountShortcut>& Shortcuts, const std::string& Location)
{
    // A side on a server: that server, and the path on it as it is.
    const std::string& Place = Location.empty() ? Path : Location;
    // Two strings are at work: Place decides which machine is named, Shown is the path printed
    // below it. They differ when a Location is passed or when the place is on a server, where the
    // host is already in the line above. If the location cannot be parsed, Path is printed as it
    // came.
    std::string Shown = Path;
    if (DIVazaduvudIsRemotePath(Place)) {
        std::string User, Host, RemotePath, Error;
        std::uint16_t Port = 0;
        if (DIVazaduvudParseRemotePath(Place, User, Host, Port, RemotePath, Error))
            Shown = RemotePath;
    }
    // An unknown size is told by bHasSize and not by a zero, so an empty file shows its real size
    // of nothing while an unmeasured side shows "-".
    return Heading + "\nMachine/device: " + ConflictEndpoint(Place, Shortcuts) + "\nPath: " + Shown +
           "\nDate/time: " + (Date.empty() ? std::string("-") : Date) +
           "\nSize: " + (bHasSize ? DIVazaduvudFormatFileSize(SizeBytes) : std::string("-"));
}

} // namespace divazaduvudpanel_internal

namespace {

// Changes the letters A to Z and no other byte. The length stays the same, multi-byte characters
// pass through untouched, and the locale has no say. A filter therefore ignores case for ASCII
// letters, while an accented letter has to be typed in the case the name uses.
std::string LowerAscii(std::string Text)
{
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return Text;
}

constexpr const char kLocalFilesOnly[] = "Files on a server open once copied here: F5 copies it to the other pane.";

const char* SideName(DIVazaduvudPanel::PaneID ID)
{
    return ID == DIVazaduvudPanel::PaneLeft ? "Left" : "Right";
}

// The image files the row menu opens: those Return opens, and SVG.
bool IsMenuImageName(const std::string& Name)
{
    // The extension is taken without its dot here, while IsImagePath compares with the dot
    // included; a new image type has to be written in the matching form in each list.
    const size_t Dot = Name.rfind('.');
    if (Dot == std::string::npos)
        return false;
    const std::string Ext = LowerAscii(Name.substr(Dot + 1));
    for (const char* Known : {"jpg", "jpeg", "png", "webp", "bmp", "gif", "tga", "svg", "svgz"})
        if (Ext == Known)
            return true;
    return false;
}

// The one line for an action that would reach past the active pane's own place (another
// connection, or between a server and this computer): F5 and F6 are the way there.
std::string RenameElsewhereText(bool bRemotePane)
{
    return std::string("Rename stays on the active pane's ") + (bRemotePane ? "SFTP connection" : "local disk") +
           "; F6 moves items to another place.";
}

std::string MakeDirectoryElsewhereText(bool bRemotePane)
{
    return std::string("New directories are made on the active pane's ") +
           (bRemotePane ? "SFTP connection" : "local disk") + "; open the other place in a pane first.";
}

// Whether typed text names a place outside the pane's own: a location of another kind or
// connection on a server's pane, any location on a local one.
bool TypedPlaceIsElsewhere(const std::string& Typed, const std::string& PaneDirectory)
{
    // Text without a scheme belongs to the pane by definition: it is read relative to the pane's
    // directory or as a path on the pane's own machine.
    if (!DIVazaduvudHasUriScheme(Typed))
        return false;
    // The tests run from cheap to specific. A local pane refuses a location of any scheme; a
    // server's pane refuses one that is not remote; only when both sides are known to be remote
    // are their connections compared.
    return !DIVazaduvudIsRemotePath(PaneDirectory) || !DIVazaduvudIsRemotePath(Typed) ||
           !divazaduvudremote_internal::SameRemoteConnection(Typed, PaneDirectory);
}

// Compares the extension in lower case, so "A.JPG" counts. SVG is missing from this list, which
// means that activating an SVG entry just names it in the status line, while the row menu opens
// it.
bool IsImagePath(const std::string& Path)
{
    const std::string Ext = LowerAscii(std::filesystem::path(Path).extension().string());
    for (const char* Known : {".jpg", ".jpeg", ".png", ".webp", ".bmp", ".gif", ".tga"})
        if (Ext == Known)
            return true;
    return false;
}

} // namespace

// ----
// [Navigation]
// ----

void DIVazaduvudPanel::NavigateToPath(PaneID ID, const std::string& Path, bool bPreserveSelection,
                                      DirectoryNavigation Navigation)
{
    // Places are tried in the order server, audio CD, local file system. The local and the CD
    // branch return on a bad path before they write to P, so a mistyped path leaves the pane's
    // directory, selection and marks as they were and only changes the status line.
    PaneState& P = Pane(ID);
    // A local place that exists under the text as given is that place: a folder's name may
    // begin or end in spaces ("a " is not "a"). Anything else is trimmed, as typed text is.
    std::string Trimmed = DIVazaduvudTrimText(Path);
    if (Trimmed.empty())
        return;
    DIVazaduvudPathInfo AsGiven;
    if (Trimmed != Path && !DIVazaduvudHasUriScheme(Trimmed) &&
        DIVazaduvudInspectPath(Path, std::filesystem::path(P.CurrentDirectory), AsGiven, nullptr) && AsGiven.bExists)
        Trimmed = Path;
    if (DIVazaduvudIsRemotePath(Trimmed)) {
        NavigateToRemotePath(ID, Trimmed, bPreserveSelection, Navigation);
        return;
    }
    // A relative path typed on a server's pane lies on the server.
    if (DIVazaduvudIsRemotePath(P.CurrentDirectory) && DIVazaduvudTypedPathJoinsBase(Trimmed) &&
        !DIVazaduvudHasUriScheme(Trimmed)) {
        // The join needs the server's directory as its base; going on to the local inspection
        // below would hand a server location to std::filesystem as if it were a folder on this
        // machine.
        std::string Target, Error;
        if (divazaduvudremote_internal::ResolveRemoteTarget(Trimmed, P.CurrentDirectory, Target, Error))
            NavigateToRemotePath(ID, Target, bPreserveSelection, Navigation);
        else
            SetStatusTextInternal(Error, true);
        return;
    }
    // Staying in the same directory keeps the marks and saves nothing.
    auto Finish = [&](bool bUnchanged) {
        // The caller passes bUnchanged because CurrentDirectory has been overwritten by now and
        // can no longer be compared. The pane is refreshed even when the directory is the same, so
        // naming the current folder again works as a reload that keeps the marks.
        if (!bUnchanged && !bPreserveSelection)
            P.MarkedPaths.clear();
        RefreshPane(ID);
        SetActivePane(ID, true);
        if (!bUnchanged)
            AutoSaveProjectIfNeeded();
    };

    if (DIVazaduvudIsCddaPath(Trimmed)) {
        const std::string Device = DIVazaduvudCddaDeviceFromPath(Trimmed);
        if (Device.empty()) {
            SetStatusTextInternal("CDDA path is missing a device.", true);
            return;
        }
        // The directory is rebuilt from the device alone, so whatever else the typed path carried
        // is dropped. It is also the form to compare with CurrentDirectory, and that has to happen
        // before the assignment that follows.
        const std::string NewDirectory = DIVazaduvudMakeCddaPath(Device);
        const bool bUnchanged = NewDirectory == P.CurrentDirectory;
        P.CurrentDirectory = NewDirectory;
        P.SelectedPath.clear();
        Finish(bUnchanged);
        return;
    }

    DIVazaduvudPathInfo Info;
    std::string Error;
    if (!DIVazaduvudInspectPath(Trimmed, std::filesystem::path(P.CurrentDirectory), Info, &Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    // Existence is a question of its own: an inspection can succeed for a path at which nothing
    // lies, and such a path must not become the pane's directory.
    if (!Info.bExists) {
        SetStatusTextInternal("Path does not exist: " + Trimmed, true);
        return;
    }
    const std::filesystem::path Resolved(Info.ResolvedPath);
    // A file's path opens the folder around it and puts the selection on the file: "/srv/a.txt"
    // shows "/srv" with "/srv/a.txt" selected.
    const std::string NewDirectory =
        DIVazaduvudCanonicalizePath(Info.bDirectory ? Resolved.string() : Resolved.parent_path().string());
    // Has to be read before CurrentDirectory is replaced two steps below. The branch that moves to
    // the parent takes the name of the folder just left from it.
    const std::string PreviousDirectory = DIVazaduvudCanonicalizePath(P.CurrentDirectory);
    const bool bUnchanged = NewDirectory == P.CurrentDirectory;
    P.CurrentDirectory = NewDirectory;
    if (!Info.bDirectory) {
        P.SelectedPath = DIVazaduvudCanonicalizePath(Resolved.string());
    } else if (Navigation == DirectoryNavigation::MoveToParent && !bUnchanged) {
        // Going up selects the folder one came from: leaving "/srv/data" for "/srv" selects
        // "/srv/data". A path with an empty last component has no name to look for, and the
        // selection is then cleared.
        const std::string Left = std::filesystem::path(PreviousDirectory).filename().string();
        P.SelectedPath =
            Left.empty() ? std::string() : (std::filesystem::path(NewDirectory) / Left).lexically_normal().string();
    } else {
        P.SelectedPath.clear();
    }
    Finish(bUnchanged);
}

// Each kind of place has its own parent: an audio CD goes to "/dev", a server's location is
// shortened by the remote helper, a local path by std::filesystem. At the top of a place nothing
// happens and no message is shown. MoveToParent is passed on so that NavigateToPath selects the
// folder just left.
void DIVazaduvudPanel::NavigateUp(PaneID ID)
{
    const PaneState& P = Pane(ID);
    if (DIVazaduvudIsCddaPath(P.CurrentDirectory)) {
        NavigateToPath(ID, "/dev", false, DirectoryNavigation::MoveToParent);
        return;
    }
    if (DIVazaduvudIsRemotePath(P.CurrentDirectory)) {
        const std::string Parent = DIVazaduvudRemoteParentPath(P.CurrentDirectory);
        if (!Parent.empty() && Parent != P.CurrentDirectory)
            NavigateToPath(ID, Parent, false, DirectoryNavigation::MoveToParent);
        return;
    }
    const std::filesystem::path Current(P.CurrentDirectory);
    if (!Current.has_parent_path())
        return;
    const std::filesystem::path Parent = Current.parent_path();
    // The root passes the test above, for "/" has a parent path, and that is "/" itself. Without
    // this comparison going up from the root would reload it again and again.
    if (Parent == Current)
        return;
    NavigateToPath(ID, Parent.string(), false, DirectoryNavigation::MoveToParent);
}

void DIVazaduvudPanel::ActivateSelectedEntry(PaneID ID)
{
    const PaneState& P = Pane(ID);
    if (!P.pListView)
        return;
    // The view's row number is used directly as an index into VisibleEntries, so rows and entries
    // must be kept in the same order. The range test covers an empty list, no selection (a
    // negative index) and a view that still has more rows than the filter left.
    const int Index = P.pListView->SelectedIndex;
    if (Index < 0 || size_t(Index) >= P.VisibleEntries.size())
        return;
    // A copy: navigation replaces the entries.
    const DIVazaduvudEntry E = P.VisibleEntries[size_t(Index)];
    // The order of the cases matters. A CD track is reported before anything treats it as a file;
    // the parent link comes before the directory case, so that it goes through NavigateUp, which
    // selects the folder left; an image on a server is refused before the local image case could
    // ask for a viewer.
    if (DIVazaduvudIsCddaPath(E.Path))
        SetStatusTextInternal("Audio CD track: " + E.Name + " | " + E.SizeLabel, true);
    else if (E.bParentLink)
        NavigateUp(ID);
    else if (E.bDirectory)
        NavigateToPath(ID, E.Path, false, DirectoryNavigation::EnterDirectory);
    else if (IsImagePath(E.Path) && DIVazaduvudIsRemotePath(E.Path))
        SetStatusTextInternal(kLocalFilesOnly, true);
    else if (IsImagePath(E.Path)) {
        // The status first: a failure the request reports is the last word.
        SetStatusTextInternal("Opening image viewer: " + E.Path, true);
        SignalOpenImageRequested.emit(std::string(E.Path));
    } else
        SetStatusTextInternal("Selected file: " + E.Path, true);
}

void DIVazaduvudPanel::ApplyPathInput(PaneID ID)
{
    GLTextInput* Input = Pane(ID).pPathInput;
    if (!Input)
        return;
    // A copy, because NavigateToPath takes its path by reference and assigns the pane's
    // CurrentDirectory while it works.
    const std::string Directory = Pane(ID).CurrentDirectory;
    // The field as it shows the pane's own folder names that folder, a name's own spaces kept.
    if (!Directory.empty() && Input->Text == divazaduvudpanel_internal::PathFieldText(Directory)) {
        NavigateToPath(ID, Directory, false, DirectoryNavigation::Default);
        return;
    }
    // A server's location typed as the field shows one: its path as typed ("%20" names "%20").
    std::string Typed = DIVazaduvudTrimText(Input->Text), Error;
    // A location that cannot be read ends here with its reason, before the pane is touched; the
    // typed text stays in the field and can be corrected.
    if (!divazaduvudpanel_internal::ReadTypedRemoteTarget(Typed, Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    NavigateToPath(ID, Typed, false, DirectoryNavigation::Default);
}

void DIVazaduvudPanel::CopyCurrentDirectoryToOtherPane(PaneID SourcePane)
{
    const std::string Directory = Pane(SourcePane).CurrentDirectory;
    if (Directory.empty())
        return;
    const PaneID Other = SourcePane == PaneLeft ? PaneRight : PaneLeft;
    NavigateToPath(Other, Directory, false, DirectoryNavigation::Default);
    // A successful local navigation activates the pane by itself, but one that fails returns early
    // without doing so. This call makes the other pane active in both cases.
    SetActivePane(Other, true);
}

// Speaks up only for a failure that comes with a reason. A successful save, and a failed one
// without a text, leave the status line with whatever the navigation wrote there. Without an
// application object there is nothing to save through and the call does nothing.
void DIVazaduvudPanel::AutoSaveProjectIfNeeded()
{
    if (!p || !p->pApp)
        return;
    std::string Error;
    if (!p->pApp->SaveProjectState(&Error) && !Error.empty())
        SetStatusTextInternal("Autosave failed: " + Error, true);
}

// ----
// [Filter]
// ----

void DIVazaduvudPanel::ApplyPaneFilter(PaneState& TargetPane)
{
    // Rebuilds VisibleEntries as copies taken from Entries, which stay untouched; that is why
    // clearing the filter or showing hidden files needs no new listing. The copies keep the order
    // of Entries, so sorting has to come before this. The table must be rebuilt afterwards,
    // because its row numbers index the new list.
    PaneState& P = TargetPane;
    P.VisibleEntries.clear();
    P.VisibleEntries.reserve(P.Entries.size());
    const std::string Filter = LowerAscii(DIVazaduvudTrimText(P.FilterText));
    // A single '*' or '?' changes the kind of search. "jpg" is looked for anywhere in the name,
    // the path or the type label; "*.jpg" must cover the whole name or the whole path, and the
    // type label is then left out.
    const bool bWildcard = Filter.find_first_of("*?") != std::string::npos;
    for (const DIVazaduvudEntry& E : P.Entries) {
        if (!bShowHiddenEntries && !E.bParentLink && !E.Name.empty() && E.Name[0] == '.')
            continue;
        // The parent link passes both tests whatever the filter says, so the way up stays in the
        // list even when nothing else matches.
        if (!Filter.empty() && !E.bParentLink) {
            using divazaduvudpanel_internal::WildcardMatch;
            const std::string Name = LowerAscii(E.Name), Path = LowerAscii(E.Path);
            const bool bPass = bWildcard ? (WildcardMatch(Filter, Name) || WildcardMatch(Filter, Path))
                                         : (Name.find(Filter) != std::string::npos ||
                                            Path.find(Filter) != std::string::npos ||
                                            LowerAscii(E.TypeLabel).find(Filter) != std::string::npos);
            if (!bPass)
                continue;
        }
        P.VisibleEntries.push_back(E);
    }
    // A selection that is filtered away is forgotten, so it cannot point at a row that is not
    // there. Marks are treated differently: they stay in MarkedPaths while hidden and show again
    // with their entries, but CollectOperationEntries walks the visible entries and leaves them
    // out.
    if (!P.SelectedPath.empty() &&
        std::none_of(P.VisibleEntries.begin(), P.VisibleEntries.end(),
                     [&](const DIVazaduvudEntry& E) { return E.Path == P.SelectedPath; }))
        P.SelectedPath.clear();
}

// Keeps the text as it was typed; ApplyPaneFilter trims and lowers a copy of its own. The entries
// are filtered before the table is rebuilt, since the table shows the filter's result.
void DIVazaduvudPanel::ApplyFilterInput(PaneID ID, const std::string& Text)
{
    PaneState& P = Pane(ID);
    P.FilterText = Text;
    ApplyPaneFilter(P);
    RebuildPaneTable(ID);
    SetStatusTextInternal(P.FilterText.empty() ? std::string("Filter cleared.") : "Filter active: " + P.FilterText,
                          true);
}

// One flag serves both panes, so both have to be filtered and rebuilt; doing just the active one
// would leave the other showing the old choice until its next change.
void DIVazaduvudPanel::ToggleShowHiddenEntries()
{
    bShowHiddenEntries = !bShowHiddenEntries;
    for (PaneID ID : {PaneLeft, PaneRight}) {
        ApplyPaneFilter(Pane(ID));
        RebuildPaneTable(ID);
    }
    UpdatePaneLabels();
    SetStatusTextInternal(bShowHiddenEntries ? "Hidden files visible." : "Hidden files hidden.", true);
}

// ----
// [Sorting and view]
// ----

void DIVazaduvudPanel::SortPaneEntries(PaneState& TargetPane) const
{
    DIVazaduvudSortEntries(TargetPane.Entries, TargetPane.CurrentSortMode);
}

void DIVazaduvudPanel::ApplySortModeToPane(PaneID ID, DIVazaduvudSortMode Mode)
{
    PaneState& P = Pane(ID);
    // Choosing the mode already in force sorts nothing, yet the controls are brought back in line,
    // since a click may have changed what they show.
    if (P.CurrentSortMode == Mode) {
        UpdateSortModeUi();
        return;
    }
    P.CurrentSortMode = Mode;
    // Sort, filter, rebuild, in this order: the visible entries are copied in the order of
    // Entries, and the table is filled from the visible ones. Filtering first would leave the old
    // order on the screen.
    SortPaneEntries(P);
    ApplyPaneFilter(P);
    RebuildPaneTable(ID);
    UpdateSortModeUi();
    SetStatusTextInternal(std::string(SideName(ID)) + " sort mode: " + DIVazaduvudSortModeLabel(Mode), true);
}

void DIVazaduvudPanel::HandleListHeaderClicked(PaneID ID, int Column)
{
    // Indexed by the column number, so the order here is that of the view's columns: name,
    // extension, size, date. A click on a column past these is ignored.
    static constexpr DIVazaduvudSortMode Ascending[] = {DIVazaduvudSortNameAsc, DIVazaduvudSortExtensionAsc,
                                                        DIVazaduvudSortSizeAsc, DIVazaduvudSortDateAsc};
    if (Column < 0 || Column > 3)
        return;
    const DIVazaduvudSortMode Asc = Ascending[Column];
    // Relies on the enum: the descending mode of a column must follow directly on its ascending
    // one. The first click on a column sorts ascending, the second finds that mode set and adds 1
    // for descending, and the third, no longer ascending, starts over.
    const DIVazaduvudSortMode Mode =
        Pane(ID).CurrentSortMode == Asc ? DIVazaduvudSortMode(int(Asc) + 1) : Asc;
    ApplySortModeToPane(ID, Mode);
}

void DIVazaduvudPanel::ApplyViewMode(PaneID ID, DIVazaduvudListView::ViewMode Mode)
{
    PaneState& P = Pane(ID);
    P.CurrentViewMode = Mode;
    if (P.pListView)
        P.pListView->SetViewMode(Mode);
    // The enum's value serves as the button's index as well, so the order of the button's choices
    // and that of the view modes have to stay the same.
    if (P.pViewModeButton)
        P.pViewModeButton->SetSelectedIndex(int(Mode), false);
    RebuildPaneTable(ID);
    SetStatusTextInternal(std::string(SideName(ID)) + " view mode: " +
                              (Mode == DIVazaduvudListView::ViewThumbnails ? "Thumbnails" : "Details"),
                          true);
}

// Sizes are held between 72 and 768: 50 becomes 72 and 1000 becomes 768, while NaN becomes 128.
// The view and the status line both get the corrected value and not the requested one; the status
// line cuts off its fraction.
void DIVazaduvudPanel::ApplyThumbnailSize(PaneID ID, double SizePx)
{
    PaneState& P = Pane(ID);
    // NaN would pass a clamp unchanged.
    P.ThumbnailSizePx = SizePx == SizePx ? std::clamp(SizePx, 72.0, 768.0) : 128.0;
    if (P.pListView)
        P.pListView->SetThumbnailSizePx(P.ThumbnailSizePx);
    RebuildPaneTable(ID);
    SetStatusTextInternal(std::string(SideName(ID)) + " thumbnail size: " +
                              std::to_string(static_cast<long long>(P.ThumbnailSizePx)) + " px",
                          true);
}

// ----
// [Marks]
// ----

void DIVazaduvudPanel::SelectAllInActivePane()
{
    PaneState& P = Pane(ActivePane);
    // The new marks replace the old ones, those on entries the filter hides included. What remains
    // is the visible list without its parent link: with a filter that lets 3 of 10 files through,
    // 3 are marked.
    P.MarkedPaths.clear();
    for (const DIVazaduvudEntry& E : P.VisibleEntries)
        if (!E.bParentLink)
            P.MarkedPaths.insert(E.Path);
    RebuildPaneTable(ActivePane);
    SetStatusTextInternal("Marked " + std::to_string(P.MarkedPaths.size()) + " item(s).", true);
}

void DIVazaduvudPanel::ToggleMarkOnActivePane()
{
    PaneState& P = Pane(ActivePane);
    if (!P.pListView)
        return;
    const int Index = P.pListView->SelectedIndex;
    if (Index < 0 || size_t(Index) >= P.VisibleEntries.size() || P.VisibleEntries[size_t(Index)].bParentLink)
        return;
    const std::string& Path = P.VisibleEntries[size_t(Index)].Path;
    // erase returns how many elements it removed, so one call both tests for the mark and takes it
    // away; the insertion runs only when there was none.
    if (!P.MarkedPaths.erase(Path))
        P.MarkedPaths.insert(Path);
    // The selection moves one row down, so that repeating the command marks a run of entries; on
    // the last row it stays. The view is moved with bSyncingUi raised, for the panel makes this
    // change itself, and SelectedPath is therefore set by hand to keep it in step with the view.
    if (size_t(Index) + 1 < P.VisibleEntries.size()) {
        bSyncingUi = true;
        P.pListView->SetSelectedIndex(Index + 1, false);
        bSyncingUi = false;
        P.SelectedPath = P.VisibleEntries[size_t(Index) + 1].Path;
    }
    RebuildPaneTable(ActivePane);
}

// Carries the view's state back into the pane: the selected row becomes SelectedPath and the rows'
// marks become MarkedPaths. Only entries with a row are added or erased, so marks on entries the
// filter hides survive. Without a valid row the selection becomes empty.
void DIVazaduvudPanel::SyncSelectionFromTable(PaneID ID)
{
    PaneState& P = Pane(ID);
    if (!P.pListView)
        return;
    const int Index = P.pListView->SelectedIndex;
    P.SelectedPath =
        Index >= 0 && size_t(Index) < P.VisibleEntries.size() ? P.VisibleEntries[size_t(Index)].Path : std::string();
    const std::vector<DIVazaduvudListView::RowData>& Rows = P.pListView->GetRows();
    // Row i stands for visible entry i. The smaller count keeps the loop inside both lists if the
    // view has not been rebuilt since the entries changed.
    const size_t Count = std::min(Rows.size(), P.VisibleEntries.size());
    for (size_t i = 0; i < Count; ++i) {
        const DIVazaduvudEntry& E = P.VisibleEntries[i];
        if (E.bParentLink)
            continue;
        if (Rows[i].bMarked)
            P.MarkedPaths.insert(E.Path);
        else
            P.MarkedPaths.erase(E.Path);
    }
    UpdatePaneLabels();
}

// ----
// [Prompts]
// ----

void DIVazaduvudPanel::BeginRenamePrompt()
{
    const std::vector<DIVazaduvudOperationEntry> Entries = CollectOperationEntries(ActivePane);
    // The first entry speaks for all, as the entries come from one pane and so from one place.
    // PerformRename tests again, because the entries are collected anew when the prompt is
    // confirmed.
    if (!Entries.empty() && DIVazaduvudIsCddaPath(Entries.front().Path)) {
        SetStatusTextInternal("Audio CD tracks cannot be renamed. Copy them to disk first.", true);
        return;
    }
    OpenBuiltPrompt([&](DIVazaduvudPromptSpec& Spec, std::string& Error) {
        return DIVazaduvudBuildRenamePrompt(Entries, Spec, Error);
    });
}

// Proposes the other pane's directory as the destination. The entries gathered here only serve to
// build the question: ConfirmPrompt collects them again, so marks changed while the prompt is open
// count. Deleting works the other way and keeps its list.
void DIVazaduvudPanel::BeginCopyPrompt()
{
    OpenBuiltPrompt([this](DIVazaduvudPromptSpec& Spec, std::string& Error) {
        return DIVazaduvudBuildCopyPrompt(CollectOperationEntries(ActivePane), Pane(PassivePane()).CurrentDirectory,
                                          Spec, Error);
    });
}

void DIVazaduvudPanel::BeginMovePrompt()
{
    OpenBuiltPrompt([this](DIVazaduvudPromptSpec& Spec, std::string& Error) {
        return DIVazaduvudBuildMovePrompt(CollectOperationEntries(ActivePane), Pane(PassivePane()).CurrentDirectory,
                                          Spec, Error);
    });
}

// Common path for prompts that may be refused: either Build fills Spec and the prompt opens, or
// its reason goes to the status line and the prompt state stays as it was. Build is run before
// this returns and is not stored, so callers may capture their own locals by reference.
void DIVazaduvudPanel::OpenBuiltPrompt(const std::function<bool(DIVazaduvudPromptSpec&, std::string&)>& Build)
{
    DIVazaduvudPromptSpec Spec;
    std::string Error;
    if (!Build(Spec, Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    OpenPrompt(Spec);
}

void DIVazaduvudPanel::BeginMakeDirectoryPrompt()
{
    OpenPrompt(DIVazaduvudBuildMakeDirectoryPrompt(Pane(ActivePane).CurrentDirectory));
}

void DIVazaduvudPanel::BeginDeletePrompt(bool bUseTrash)
{
    std::vector<DIVazaduvudOperationEntry> Entries = CollectOperationEntries(ActivePane);
    DIVazaduvudPromptSpec Spec;
    std::string Error;
    // A refusal returns before any of the delete members is written, so the list of an earlier
    // question is not replaced by one that was turned down.
    if (!DIVazaduvudBuildDeletePrompt(Entries, Spec, Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    // A server has no trash: F8 there says so and offers the permanent delete.
    const bool bRemote = IsRemotePane(ActivePane);
    // Decided here and stored, because ConfirmPrompt deletes by this flag and not by the key that
    // opened the question. On a server it is false whatever was asked for.
    bActiveDeleteUsesTrash = bUseTrash && !bRemote;
    if (bRemote) {
        Spec.PromptText = "Permanently delete " + std::to_string(Entries.size()) +
                          " item(s) on the server? It has no trash: this cannot be undone.";
        Spec.ConfirmText = "Delete";
    } else if (!bUseTrash) {
        Spec.PromptText = "Permanently delete " + std::to_string(Entries.size()) + " item(s)? This cannot be undone.";
        Spec.ConfirmText = "Delete";
    }
    // The panes keep taking clicks while the question is open: what it announced is what a
    // confirmation deletes.
    ActiveDeleteEntries = std::move(Entries);
    // The pane is remembered along with the list: another one may be active at confirmation, and
    // the effect's rectangles and the marks to clear belong to this one. The list was moved away
    // just above, which is why the texts that name its size are made before that.
    ActiveDeleteSourcePane = ActivePane;
    OpenPrompt(Spec);
}

void DIVazaduvudPanel::ConfirmPrompt()
{
    using M = DIVazaduvudPromptMode;
    using Policy = DIVazaduvudTransferConflictPolicy;
    const std::string Input = pPromptInput ? pPromptInput->Text : std::string();
    switch (ActivePrompt) {
    case M::None:
        return;
    case M::Copy:
        // The prompt closes only when the action reports success, so refused text stays there to
        // be corrected. It matters for transfers too: under Ask, StartTransfer may open the
        // conflict question in place of this prompt and return false, and closing then would take
        // away the new question.
        if (PerformCopy(CollectOperationEntries(ActivePane), Input, Policy::Ask))
            ClosePrompt(true);
        return;
    case M::Move:
        if (PerformMove(CollectOperationEntries(ActivePane), Input, Policy::Ask))
            ClosePrompt(true);
        return;
    case M::Rename:
        if (PerformRename(CollectOperationEntries(ActivePane), Input))
            ClosePrompt(true);
        return;
    case M::MakeDirectory:
        if (PerformMakeDirectory(Input))
            ClosePrompt(true);
        return;
    case M::DeleteConfirm: {
        const std::vector<DIVazaduvudOperationEntry> Entries = ActiveDeleteEntries;
        if (PerformDelete(Entries, bActiveDeleteUsesTrash, ActiveDeleteSourcePane))
            ClosePrompt(true);
        return;
    }
    case M::TransferConflict:
        ConfirmTransferConflict(Policy::Overwrite);
        return;
    case M::TransferDirectoryConflict:
        // Confirming means a different answer for each kind of conflict: a directory is merged
        // into the one that exists, a file overwrites it. ResolveActiveTransferConflict closes the
        // prompt itself once the job has accepted the answer.
        ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction::Merge, "");
        return;
    case M::TransferFileConflict:
        ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction::Overwrite, "");
        return;
    case M::TransferConflictRename: {
        const std::string Typed = DIVazaduvudReadTargetText(Input);
        // Empty input is caught before the path is built to get a message of its own; an empty
        // result further down would otherwise have to stand for both cases.
        if (Typed.empty()) {
            SetStatusTextInternal("Enter a destination name or path.", true);
            return;
        }
        const std::string Path =
            divazaduvudpanel_internal::ConflictRenameDestination(ActiveTransferConflict.DestinationPath, Typed);
        if (Path.empty()) {
            SetStatusTextInternal("Enter a valid destination name or path.", true);
            return;
        }
        ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction::Rename, Path);
        return;
    }
    case M::Connect:
    case M::Connecting:
    case M::ConnectHostKey:
        ConfirmConnectPrompt();
        return;
    }
}

void DIVazaduvudPanel::HandlePromptCancel()
{
    using M = DIVazaduvudPromptMode;
    // What cancelling means depends on who is waiting. With a conflict question open the worker
    // waits for an answer, so the whole transfer is cancelled. From the rename question one goes a
    // single step back to the conflict, which is still pending; a copy is passed there because
    // that method assigns ActiveTransferConflict from its argument. Connecting has its own cancel,
    // and other prompts just close.
    if (ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict)
        ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction::Cancel, "");
    else if (ActivePrompt == M::TransferConflictRename)
        OpenTransferConflictPrompt(DIVazaduvudTransferConflict(ActiveTransferConflict));
    else if (DIVazaduvudPromptIsConnect(ActivePrompt))
        CancelConnectPrompt();
    else
        ClosePrompt(true);
}

void DIVazaduvudPanel::HandlePromptSkip()
{
    using M = DIVazaduvudPromptMode;
    // Two kinds of skip: with a running job the waiting worker gets Skip as its answer, while a
    // conflict found during planning has no job yet, so the stored request is started again under
    // the Skip policy. In other prompts the call does nothing.
    if (ActivePrompt == M::TransferDirectoryConflict || ActivePrompt == M::TransferFileConflict)
        ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction::Skip, "");
    else if (ActivePrompt == M::TransferConflict)
        ConfirmTransferConflict(DIVazaduvudTransferConflictPolicy::Skip);
}

// ----
// [File actions]
// ----

std::vector<DIVazaduvudOperationEntry> DIVazaduvudPanel::CollectOperationEntries(PaneID ID) const
{
    const PaneState& P = Pane(ID);
    std::vector<DIVazaduvudOperationEntry> Result;
    std::set<std::string> Seen;
    auto Add = [&](const DIVazaduvudEntry& E) {
        // The insertion tells whether the path is new, so an entry marked both in MarkedPaths and
        // in its row is added once. The parent link is refused here, for every way into the list.
        if (!E.bParentLink && Seen.insert(E.Path).second)
            Result.push_back({E.Name, E.Path, E.bDirectory});
    };
    for (const DIVazaduvudEntry& E : P.VisibleEntries)
        if (P.MarkedPaths.count(E.Path))
            Add(E);
    // Rows may carry marks that SyncSelectionFromTable has not yet moved into MarkedPaths; they
    // are added after the known ones.
    if (P.pListView) {
        const std::vector<DIVazaduvudListView::RowData>& Rows = P.pListView->GetRows();
        const size_t Count = std::min(Rows.size(), P.VisibleEntries.size());
        for (size_t i = 0; i < Count; ++i)
            if (Rows[i].bMarked)
                Add(P.VisibleEntries[i]);
        const int Index = P.pListView->SelectedIndex;
        // The selected row counts only when nothing is marked: with two marks and the selection on
        // a third entry, the two are taken. With no marks and the selection on the parent link the
        // result is empty, which callers have to expect.
        if (Result.empty() && Index >= 0 && size_t(Index) < P.VisibleEntries.size())
            Add(P.VisibleEntries[size_t(Index)]);
    }
    return Result;
}

bool DIVazaduvudPanel::PerformRename(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                     const std::string& TargetText)
{
    CompleteActiveTransferIfReady();
    if (Entries.empty()) {
        SetStatusTextInternal("Nothing selected to rename.", true);
        return false;
    }
    if (Entries.size() > 1) {
        SetStatusTextInternal("Rename works on one selected item at a time.", true);
        return false;
    }
    if (DIVazaduvudIsCddaPath(Entries.front().Path)) {
        SetStatusTextInternal("Audio CD tracks cannot be renamed. Copy them to disk first.", true);
        return false;
    }
    PaneState& P = Pane(ActivePane);
    const bool bRemote = DIVazaduvudIsRemotePath(Entries.front().Path);
    const std::string Typed = DIVazaduvudReadTargetText(TargetText);
    if (Typed.empty()) {
        SetStatusTextInternal("Rename target cannot be empty.", true);
        return false;
    }
    // On a server the entry's own location is the measure, so the same connection is accepted and
    // another is refused. This comes before the remote and the local branch, neither of which is
    // meant to move an item to another place.
    if (TypedPlaceIsElsewhere(Typed, bRemote ? Entries.front().Path : P.CurrentDirectory)) {
        SetStatusTextInternal(RenameElsewhereText(bRemote), true);
        return false;
    }
    if (bRemote)
        return PerformRemoteRename(Entries.front(), Typed);
    std::string Selected, Error;
    if (!DIVazaduvudRenameEntry(Entries.front(), TargetText, std::filesystem::path(P.CurrentDirectory), Selected,
                                Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    // The marks held the old path, which no longer names anything. The new path is set before the
    // refresh, so that the refreshed pane can find its selection under the new name.
    P.MarkedPaths.clear();
    P.SelectedPath = Selected;
    RefreshAllPanes();
    SetStatusTextInternal("Renamed to: " + Selected, true);
    return true;
}

bool DIVazaduvudPanel::PerformMakeDirectory(const std::string& TargetText)
{
    CompleteActiveTransferIfReady();
    PaneState& P = Pane(ActivePane);
    const bool bRemote = IsRemotePane(ActivePane);
    const std::string Typed = DIVazaduvudReadTargetText(TargetText);
    // Only the server branch needs this test. On a local pane an empty text goes on to
    // DIVazaduvudCreateDirectory, whose reason for refusing is shown instead.
    if (bRemote && Typed.empty()) {
        SetStatusTextInternal("Directory path cannot be empty.", true);
        return false;
    }
    // An audio CD pane is exempt from this refusal, whose text knows just an SFTP connection and a
    // local disk.
    if (TypedPlaceIsElsewhere(Typed, P.CurrentDirectory) && !DIVazaduvudIsCddaPath(P.CurrentDirectory)) {
        SetStatusTextInternal(MakeDirectoryElsewhereText(bRemote), true);
        return false;
    }
    if (bRemote)
        return PerformRemoteMakeDirectory(Typed);
    std::string Selected, Error;
    if (!DIVazaduvudCreateDirectory(TargetText, std::filesystem::path(P.CurrentDirectory), Selected, Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    // Unlike a rename, this leaves the marks alone: no path that was listed before has changed.
    P.SelectedPath = Selected;
    RefreshAllPanes();
    SetStatusTextInternal("Created directory: " + Selected, true);
    return true;
}

bool DIVazaduvudPanel::PerformDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash)
{
    return PerformDelete(Entries, bUseTrash, ActivePane);
}

// Runs the deletion at once, or after the lightning effect if there are rows to draw it on. In the
// second case true means that the effect has started, not that anything is deleted; a failure
// later on shows up in the status line alone, the prompt being closed by then.
bool DIVazaduvudPanel::PerformDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash,
                                     PaneID SourcePane)
{
    // One effect at a time: its callback holds the deletion to carry out, so a second start while
    // it runs is refused. The prompt stays open, since false is returned.
    if (DeleteLightningEffect.bActive) {
        SetStatusTextInternal("Delete effect already running.", true);
        return false;
    }
    std::vector<DeleteLightningRect> Rects;
    // Written as a negated comparison, so that a duration of NaN, like zero or a negative one,
    // leads to the direct deletion and not to an effect without an end.
    if (!CollectDeleteSelectionRects(Entries, SourcePane, Rects) || !(DeleteLightningDurationSec > 0.0))
        return CommitDeleteSelection(Entries, bUseTrash, SourcePane);
    // Entries is captured by value. The reference belongs to the caller, in ConfirmPrompt to a
    // local that is gone long before the effect ends.
    StartDeleteLightningEffect(std::move(Rects), [this, Entries, bUseTrash, SourcePane] {
        CommitDeleteSelection(Entries, bUseTrash, SourcePane);
    });
    return true;
}

bool DIVazaduvudPanel::CommitDeleteSelection(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash)
{
    return CommitDeleteSelection(Entries, bUseTrash, ActivePane);
}

bool DIVazaduvudPanel::CommitDeleteSelection(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash,
                                             PaneID SourcePane)
{
    CompleteActiveTransferIfReady();
    // The first entry decides for the whole list, which was collected from one pane and thus from
    // one place.
    if (!Entries.empty() && DIVazaduvudIsRemotePath(Entries.front().Path))
        return CommitRemoteDelete(Entries, SourcePane);
    std::string Error;
    if (!DIVazaduvudDeleteEntries(Entries, bUseTrash, Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    // The marks cleared are those of the pane the entries came from, which need not be the active
    // one any more. A failed deletion returns above, with the marks kept for another try. Both
    // panes are refreshed, as both may show the same folder.
    Pane(SourcePane).MarkedPaths.clear();
    RefreshAllPanes();
    SetStatusTextInternal(std::string(bUseTrash ? "Moved to trash " : "Deleted ") + std::to_string(Entries.size()) +
                              " item(s).",
                          true);
    return true;
}

// ----
// [Copy and move]
// ----

bool DIVazaduvudPanel::PerformCopy(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                   const std::string& TargetText, DIVazaduvudTransferConflictPolicy ConflictPolicy)
{
    return StartTransfer(Entries, TargetText, ConflictPolicy, false);
}

bool DIVazaduvudPanel::PerformMove(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                   const std::string& TargetText, DIVazaduvudTransferConflictPolicy ConflictPolicy)
{
    return StartTransfer(Entries, TargetText, ConflictPolicy, true);
}

// Common to copy and move. True means that a job is running; false covers refusals and also the
// case in which a question was opened instead. Targets and relative text are read against the
// active pane's directory, which is why ConfirmTransferConflict switches the active pane before it
// comes back here.
bool DIVazaduvudPanel::StartTransfer(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                     const std::string& TargetText, DIVazaduvudTransferConflictPolicy ConflictPolicy,
                                     bool bMove)
{
    CompleteActiveTransferIfReady();
    if (Entries.empty()) {
        SetStatusTextInternal(bMove ? "Nothing selected to move." : "Nothing selected to copy.", true);
        return false;
    }
    if (HasActiveTransfer()) {
        SetStatusTextInternal("A file transfer is already running.", true);
        return false;
    }
    // One end on a server is enough, be it the typed target or a single entry, and it must be
    // found before the plan is built, because the plan works with paths of the local file system.
    if (DIVazaduvudIsRemotePath(DIVazaduvudReadTargetText(TargetText)) ||
        std::any_of(Entries.begin(), Entries.end(),
                    [](const DIVazaduvudOperationEntry& E) { return DIVazaduvudIsRemotePath(E.Path); }))
        return StartRemoteTransfer(Entries, TargetText, ConflictPolicy, bMove);
    DIVazaduvudTransferPlan Plan;
    std::string Error;
    if (!DIVazaduvudBuildTransferPlan(Entries, TargetText, std::filesystem::path(Pane(ActivePane).CurrentDirectory),
                                      bMove, ConflictPolicy, Plan, Error)) {
        // The conflict is recognised by the beginning of the error text, so the plan's wording is
        // part of the interface: if it changes, the question is no longer asked and the plain
        // error appears. The prefix has 19 characters, and a size above 18 means that it can fit.
        static const std::string kExists = "Destination exists:";
        if (ConflictPolicy == DIVazaduvudTransferConflictPolicy::Ask && Error.size() > 18 &&
            Error.compare(0, kExists.size(), kExists) == 0) {
            // The whole request is kept, for ConfirmTransferConflict repeats it under another
            // policy. Neither the marks nor the active pane could be relied on for that once the
            // question has been open for a while.
            PendingTransferConflictEntries = Entries;
            PendingTransferConflictTargetText = TargetText;
            bPendingTransferConflictMove = bMove;
            PendingTransferConflictSourcePane = ActivePane;
            OpenPrompt({DIVazaduvudPromptMode::TransferConflict, Error + "  Overwrite existing files?", "",
                        "Overwrite All"});
            return false;
        }
        SetStatusTextInternal(Error, true);
        return false;
    }
    // Never on this thread: the worker's conflict questions are answered by this thread's
    // next frames.
    return LaunchTransfer(Entries.size(), bMove, [&Plan](const std::shared_ptr<DIVazaduvudTransferJob>& Job) {
        // Plan is a local captured by reference and moved from here; this holds because
        // LaunchTransfer calls the function before it returns.
        return DIVazaduvudStartTransferJob(Job, std::move(Plan));
    });
}

bool DIVazaduvudPanel::LaunchTransfer(
    size_t ItemCount, bool bMove, const std::function<bool(const std::shared_ptr<DIVazaduvudTransferJob>&)>& Launch)
{
    // The pane and the kind of transfer are written down now, since the user may switch panes
    // while the job runs. A move asks for the marks to be cleared, because its sources leave the
    // pane; a copy leaves them.
    ActiveTransferSourcePane = ActivePane;
    bActiveTransferClearsMarks = bMove;
    // The dialog opens in front; "Run in Background" sends it away.
    bTransferDialogForeground = true;
    ActiveTransferJob = std::make_shared<DIVazaduvudTransferJob>(bMove, ItemCount, "Commander");
    RegisterDIVazaduvudTransferJob(ActiveTransferJob);
    UpdateTransferDialogVisibility(false);
    // Text and state of both buttons are set anew for each job, so nothing that an earlier
    // transfer did to them carries over.
    if (pTransferCancelButton) {
        pTransferCancelButton->sText = "Cancel";
        pTransferCancelButton->bActive = true;
    }
    if (pTransferBackgroundButton) {
        pTransferBackgroundButton->sText = "Run in Background";
        pTransferBackgroundButton->bActive = true;
    }
    if (!Launch(ActiveTransferJob)) {
        // A job that did not start must not stay behind as the active one: conflict answers and
        // the shutdown both go to whatever ActiveTransferJob points to.
        ActiveTransferJob.reset();
        SetStatusTextInternal(bMove ? "Move could not be started." : "Copy could not be started.", true);
        return false;
    }
    SetStatusTextInternal(bMove ? "Move started in background." : "Copy started in background.", true);
    return true;
}

// Asks the job to stop and returns; nothing here waits for the worker to end.
void DIVazaduvudPanel::ShutdownTransferWorker()
{
    // A worker waiting for a conflict answer leaves its wait at once.
    if (ActiveTransferJob && !ActiveTransferJob->IsFinished())
        ActiveTransferJob->RequestCancel();
}

// ----
// [Transfer conflicts]
// ----

void DIVazaduvudPanel::OpenTransferConflictPrompt(const DIVazaduvudTransferConflict& Conflict)
{
    using divazaduvudpanel_internal::BuildConflictSideText;
    // Kept beyond this call: the rename question takes its suggestion and its directory from it,
    // and cancelling that question reopens this one from it. The worker stays blocked until
    // ResolveActiveTransferConflict passes on an answer.
    ActiveTransferConflict = Conflict;
    bActiveConflictMultipleItems = ActiveTransferJob && ActiveTransferJob->MakeUiSnapshot().TotalItems > 1;
    const bool bDirectory = Conflict.Kind == DIVazaduvudTransferConflictKind::Directory;
    ActivePrompt = bDirectory ? DIVazaduvudPromptMode::TransferDirectoryConflict
                              : DIVazaduvudPromptMode::TransferFileConflict;
    if (pPromptLabel) {
        pPromptLabel->sText = bDirectory ? "Directory already exists" : "File already exists";
        pPromptLabel->FontPx = 22;
    }
    // The line under the question says what the transfer does now: it waits.
    SetStatusTextInternal(divazaduvudpanel_internal::TransferPausedText(ActiveTransferJob && ActiveTransferJob->IsMove(),
                                                                        bDirectory),
                          true);
    ConflictSourceText =
        BuildConflictSideText("SOURCE", Conflict.SourcePath, Conflict.SourceDate, Conflict.bSourceHasSize,
                              Conflict.SourceSizeBytes, MountShortcuts, Conflict.SourceLocation);
    ConflictDestinationText =
        BuildConflictSideText("DESTINATION", Conflict.DestinationPath, Conflict.DestinationDate,
                              Conflict.bDestinationHasSize, Conflict.DestinationSizeBytes, MountShortcuts,
                              Conflict.DestinationLocation);
    // The texts are held in members as well as in the labels, so they exist whether or not the
    // labels have been created.
    if (pConflictSourceLabel)
        pConflictSourceLabel->sText = ConflictSourceText;
    if (pConflictDestinationLabel)
        pConflictDestinationLabel->sText = ConflictDestinationText;
    ConflictFitWidthPx = ConflictFitHeightPx = -1.0;
    if (pPromptConfirmButton)
        pPromptConfirmButton->sText = "Overwrite";
    if (pPromptInput)
        pPromptInput->bHasFocus = false;
    if (pTransferOverlay)
        UpdateTransferDialogVisibility(false);
    UpdatePromptUi();
    divazaduvudpanel_internal::FocusWidget(pConflictPrimaryButton);
    if (pConflictCancelButton)
        pConflictCancelButton->bHasFocus = false;
    UpdateCommanderTabFocusOrder();
}

// Renaming needs a name first, so it leads to a second question while the worker goes on waiting.
// The other actions are complete answers and go straight to the job.
void DIVazaduvudPanel::HandleConflictButton(DIVazaduvudTransferConflictAction Action)
{
    if (Action == DIVazaduvudTransferConflictAction::Rename)
        OpenTransferConflictRenamePrompt();
    else
        ResolveActiveTransferConflict(Action, "");
}

void DIVazaduvudPanel::OpenTransferConflictRenamePrompt()
{
    // Renaming is offered for files alone; for a directory, or with no job, the current question
    // stays as it is. ActiveTransferConflict is left unchanged here, which lets HandlePromptCancel
    // return to the first question.
    if (!ActiveTransferJob || ActiveTransferConflict.Kind != DIVazaduvudTransferConflictKind::File)
        return;
    ActivePrompt = DIVazaduvudPromptMode::TransferConflictRename;
    if (pPromptLabel) {
        pPromptLabel->sText = "Rename source before copying";
        pPromptLabel->FontPx = 22;
    }
    if (pPromptInput) {
        pPromptInput->SetText(
            divazaduvudpanel_internal::ConflictRenameSuggestion(ActiveTransferConflict.DestinationPath), false);
        pPromptInput->SetCursorToEnd();
    }
    if (pPromptConfirmButton)
        pPromptConfirmButton->sText = "Rename";
    if (pTransferOverlay)
        UpdateTransferDialogVisibility(false);
    UpdatePromptUi();
    divazaduvudpanel_internal::FocusWidget(pPromptInput);
    UpdateCommanderTabFocusOrder();
}

// The one place where an answer reaches the waiting worker. RenamePath carries a value for Rename
// and is empty for the other actions. Calls made outside the three conflict prompts are ignored,
// so a late click cannot answer a question that is not on the screen.
bool DIVazaduvudPanel::ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction Action,
                                                     const std::string& RenamePath)
{
    using M = DIVazaduvudPromptMode;
    if (!ActiveTransferJob || (ActivePrompt != M::TransferDirectoryConflict && ActivePrompt != M::TransferFileConflict &&
                               ActivePrompt != M::TransferConflictRename))
        return false;
    // The job may have stopped waiting in the meantime, for instance after a cancel. The answer
    // then has no taker: that is reported and the prompt is left open.
    if (!ActiveTransferJob->ResolveConflict(Action, RenamePath)) {
        SetStatusTextInternal("The transfer conflict is no longer pending.", true);
        return false;
    }
    if (Action == DIVazaduvudTransferConflictAction::Cancel)
        SetStatusTextInternal("Transfer cancel requested.", true);
    else
        SetStatusTextInternal(ActiveTransferJob->IsMove() ? "Move resumed." : "Copy resumed.", true);
    ClosePrompt(true);
    return true;
}

void DIVazaduvudPanel::ConfirmTransferConflict(DIVazaduvudTransferConflictPolicy ConflictPolicy)
{
    if (ActivePrompt != DIVazaduvudPromptMode::TransferConflict || PendingTransferConflictEntries.empty())
        return;
    // StartTransfer and LaunchTransfer read ActivePane for the base directory and the source pane,
    // so the pane that asked first is put back for the call. If the transfer starts it stays
    // active; if not, the user's present choice returns.
    const PaneID Remembered = ActivePane;
    ActivePane = PendingTransferConflictSourcePane;
    // Copies: a refusal may open the same question again and replace the pending fields.
    const std::vector<DIVazaduvudOperationEntry> Entries = PendingTransferConflictEntries;
    const std::string Target = PendingTransferConflictTargetText;
    const bool bDone = bPendingTransferConflictMove ? PerformMove(Entries, Target, ConflictPolicy)
                                                    : PerformCopy(Entries, Target, ConflictPolicy);
    if (bDone)
        ClosePrompt(true);
    else
        ActivePane = Remembered;
}

// ----
// [Directory sizes]
// ----

void DIVazaduvudPanel::ApplyDirectorySizeCache(PaneState& TargetPane)
{
    // The visible entries are copies, so a size written to Entries alone would appear only after
    // the next filtering. Both lists are updated in place, which leaves order and selection alone.
    for (std::vector<DIVazaduvudEntry>* List : {&TargetPane.Entries, &TargetPane.VisibleEntries}) {
        for (DIVazaduvudEntry& E : *List) {
            if (!E.bDirectory || E.bParentLink)
                continue;
            // Pending goes before the cache: a directory measured once before shows "..." while it
            // is measured again, and not its old size as if it were the new one.
            if (PendingDirectorySizePaths.count(E.Path)) {
                E.bHasSize = false;
                E.SizeBytes = 0;
                E.SizeLabel = "...";
            } else if (const auto It = DirectorySizeCache.find(E.Path); It != DirectorySizeCache.end()) {
                E.bHasSize = true;
                E.SizeBytes = It->second;
                E.SizeLabel = DIVazaduvudFormatFileSize(It->second);
            } else if (E.SizeLabel == "...") {
                E.SizeLabel = "-"; // measured without a result: as listed
            }
        }
    }
}

void DIVazaduvudPanel::CalculateDirectorySizesForActivePane()
{
    PaneState& P = Pane(ActivePane);
    if (!P.pListView)
        return;
    const int Index = P.pListView->SelectedIndex;
    if (Index < 0 || size_t(Index) >= P.VisibleEntries.size())
        return;
    const DIVazaduvudEntry& At = P.VisibleEntries[size_t(Index)];
    if (!At.bDirectory && !At.bParentLink) {
        SetStatusTextInternal("Ctrl+Space size calculation works on directories.", true);
        return;
    }
    std::vector<std::string> Paths;
    // On the parent link the command covers all visible subdirectories; on a directory it covers
    // that one. Marks play no part.
    if (At.bParentLink) {
        for (const DIVazaduvudEntry& E : P.VisibleEntries)
            if (E.bDirectory && !E.bParentLink)
                Paths.push_back(E.Path);
    } else {
        Paths.push_back(At.Path);
    }
    if (Paths.empty()) {
        SetStatusTextInternal("No subdirectories to size.", true);
        return;
    }
    // The paths are entered as pending and the table is rebuilt before any work is handed out, so
    // the rows already show "..." while the measuring runs.
    for (const std::string& Path : Paths)
        PendingDirectorySizePaths.insert(Path);
    ApplyDirectorySizeCache(P);
    RebuildPaneTable(ActivePane);
    SetStatusTextInternal("Calculating size for " + std::to_string(Paths.size()) + " director" +
                              (Paths.size() == 1 ? "y" : "ies") + "...",
                          true);

    struct Measured
    {
        std::string Path;
        std::uint64_t Bytes = 0;
        std::string Error; // a server's reason; a local walk has none
    };
    using Results = std::vector<Measured>;
    const PaneID Target = ActivePane;
    // Runs on the main thread; a result that arrives after the panel is gone is dropped.
    auto Complete = [this, Target, Token = Lifetime.Weak()](const Results& Sizes) {
        // Has to come before any member is touched: the callback holds a bare pointer to the
        // panel, and this token is what tells whether the panel still exists.
        if (!LifetimeToken::Alive(Token))
            return;
        std::string Failure;
        for (const Measured& M : Sizes) {
            // A walk the server broke off has no size to show.
            if (M.Error.empty())
                DirectorySizeCache[M.Path] = M.Bytes;
            else if (Failure.empty())
                Failure = M.Error;
            // Erased after a failure as well, or the row would go on showing "...". With no new
            // size stored, ApplyDirectorySizeCache then shows an earlier cached size or "-". The
            // first failure is the one reported.
            PendingDirectorySizePaths.erase(M.Path);
        }
        ApplyDirectorySizeCache(Pane(Target));
        RebuildPaneTable(Target);
        SetStatusTextInternal(Failure.empty() ? std::string("Directory size calculation complete.") : Failure, true);
        if (p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
    };
    std::shared_ptr<DirectorySizeWork> Work = DirectorySizeWorkState;
    // Runs on a worker thread when there is one, so it works on copies of the paths and on the
    // shared work state and touches no member of the panel.
    auto Measure = [Paths, Work]() {
        Results Sizes;
        for (const std::string& Path : Paths) {
            if (Work->bCancel)
                break;
            Measured M{Path, 0, {}};
            if (DIVazaduvudIsRemotePath(Path)) {
                // Complete takes an empty Error for success and stores the size. A failure that
                // gives no reason therefore gets a text here, or a partial count would end up in
                // the cache.
                if (!DIVazaduvudRemoteCalculateDirectorySize(Path, M.Bytes, M.Error) && M.Error.empty())
                    M.Error = "Could not size " + Path + ".";
            } else {
                // The callback serves two ends during a local walk: it counts the entries seen,
                // and by returning the cancel flag it lets a long walk stop midway instead of at
                // the next path.
                M.Bytes = std::uint64_t(DIVazaduvudCalculateDirectorySize(Path, [&Work] {
                    ++Work->EntriesSeen;
                    return Work->bCancel.load();
                }));
            }
            Sizes.push_back(std::move(M));
        }
        return Sizes;
    };
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    // With no job system, a stopped one or one that refuses the job, control reaches the last line
    // and the measuring is done on this thread, which blocks until it ends. The job got copies of
    // Measure and Complete, so both can still be used there.
    if (Jobs && Jobs->IsRunning() &&
        Jobs->Enqueue(
            [Jobs, Measure, Complete, Work]() {
                Results Sizes = Measure();
                // The results go back through the main thread because Complete changes the panel's
                // maps and widgets. A cancelled run posts nothing, so a partly measured list does
                // not reach the cache.
                if (!Work->bCancel)
                    Jobs->EnqueueMainThread([Complete, Sizes = std::move(Sizes)] { Complete(Sizes); });
            },
            "commander directory size"))
        return;
    Complete(Measure());
}

// ----
// [Row menu and editing]
// ----

std::string DIVazaduvudPanel::EntryExtension(const DIVazaduvudEntry& Entry)
{
    if (Entry.bDirectory || Entry.bParentLink)
        return std::string();
    const size_t Dot = Entry.Name.rfind('.');
    // "a.tar.gz" gives "gz". A leading dot alone (".profile") and a dot at the end ("name.") both
    // count as having no extension.
    if (Dot == std::string::npos || Dot == 0 || Dot + 1 == Entry.Name.size())
        return std::string();
    return Entry.Name.substr(Dot + 1);
}

void DIVazaduvudPanel::OpenRowContextMenu(PaneID ID, int Row, int Column, double X, double Y)
{
    // The menu remembers the row by number. The list may change while the menu is open, so
    // HandleRowContextMenuItem checks the range again before it uses the number.
    if (Row < 0 || size_t(Row) >= Pane(ID).VisibleEntries.size())
        return;
    ContextMenuPane = ID;
    ContextMenuRow = Row;
    // There are five columns, 0 to 4; a click reported outside them is taken as one on the
    // nearest.
    ContextMenuColumn = std::clamp(Column, 0, 4);
    ContextMenuX = X;
    ContextMenuY = Y;
    bRowContextMenuOpen = true;
    ContextMenuHoverIndex = -1;
    SetActivePane(ID, false);
}

void DIVazaduvudPanel::CloseRowContextMenu()
{
    bRowContextMenuOpen = false;
    // The row of -1 is what makes a late call of HandleRowContextMenuItem do nothing but close the
    // menu. Pane, column and position keep their old values and are set again on the next opening.
    ContextMenuRow = -1;
    ContextMenuHoverIndex = -1;
}

void DIVazaduvudPanel::HandleRowContextMenuItem(int ItemID)
{
    const PaneState& P = Pane(ContextMenuPane);
    if (ContextMenuRow < 0 || size_t(ContextMenuRow) >= P.VisibleEntries.size()) {
        CloseRowContextMenu();
        return;
    }
    // A copy: the signals below may refresh the pane.
    const DIVazaduvudEntry E = P.VisibleEntries[size_t(ContextMenuRow)];
    // The "-" shown for a missing value is meant for the eye and is copied as an empty string. A
    // directory gives no size even after it has been measured.
    const std::string Size = E.bDirectory || E.SizeLabel == "-" ? std::string() : E.SizeLabel;
    const std::string Date = E.ModifiedLabel == "-" ? std::string() : E.ModifiedLabel;
    std::string Text;
    switch (ItemID) {
    case 1: Text = E.Name; break;
    case 2: Text = Size; break;
    case 3: Text = Date; break;
    case 4: Text = E.Path; break;
    // Four fields parted by tabs. An empty one keeps its tab, so a pasted row still has its name,
    // extension, size and date in the right columns.
    case 5: Text = E.Name + "\t" + EntryExtension(E) + "\t" + Size + "\t" + Date; break;
    case 6:
        // The menu is closed before the signal goes out, so whatever the viewer's request sets off
        // finds it gone. An entry that is no image just closes the menu.
        CloseRowContextMenu();
        if (!E.bDirectory && !E.bParentLink && IsMenuImageName(E.Name) && DIVazaduvudIsRemotePath(E.Path)) {
            SetStatusTextInternal(kLocalFilesOnly, true);
        } else if (!E.bDirectory && !E.bParentLink && IsMenuImageName(E.Name)) {
            SetStatusTextInternal("Opening image viewer: " + E.Path, true);
            SignalOpenImageRequested.emit(std::string(E.Path));
        }
        return;
    default:
        CloseRowContextMenu();
        return;
    }
    // Reached by items 1 to 5; item 6 and unknown numbers have returned inside the switch.
    DesktopClipboard::WriteText(Text);
    SetStatusTextInternal("Copied to clipboard: " + Text, true);
    CloseRowContextMenu();
}

void DIVazaduvudPanel::EditSelectedEntry()
{
    const PaneState& P = Pane(ActivePane);
    if (!P.pListView)
        return;
    const int Index = P.pListView->SelectedIndex;
    if (Index < 0 || size_t(Index) >= P.VisibleEntries.size())
        return;
    // A copy, as in ActivateSelectedEntry: the signal at the end may lead to a refresh that
    // replaces the visible entries.
    const DIVazaduvudEntry E = P.VisibleEntries[size_t(Index)];
    // CD tracks are sorted out here with their own message, before the test for a scheme, whose
    // text speaks of files on a server.
    if (E.bDirectory || E.bParentLink || DIVazaduvudIsCddaPath(E.Path)) {
        SetStatusTextInternal("Select a regular file to edit.", true);
        return;
    }
    // The editor and the viewer read and write local files only.
    if (DIVazaduvudHasUriScheme(E.Path)) {
        SetStatusTextInternal(kLocalFilesOnly, true);
        return;
    }
    // Written before the signal, so that a failure reported by whoever handles the request is what
    // remains in the status line.
    SetStatusTextInternal("Opening VURire: " + E.Path, true);
    SignalEditFileRequested.emit(std::string(E.Path));
}
