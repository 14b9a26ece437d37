// SpringLobbyWindow: maps from the Trunmel mirror (the battle's map by identity, waiting for an
// index refresh when the index is empty; close matches; the Downloads selection), the progress
// percentage of a download message, the modal's answers, and the rapid cleanup, which empties
// "rapid", "pool" and "cache" of the content folder synchronously inside the confirming click.
#include "spring/springlobbywindow_downloads.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "spring/battle_rejoin.h"
#include "spring/contentsyncmanager_discovery.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "spring/springlobbywindow.h"

namespace fs = std::filesystem;

namespace {

using LobbyDownloadsState = springlobby::DownloadManager::State;

// Identity form of a mirror file's stem: its last path component without its last extension.
std::string LobbyDownloadsStemIdentity(const std::string& FileName)
{
    // Only the last extension goes: "maps/delta_1.2.sd7" has the stem "delta_1.2". A name with no
    // extension loses whatever follows its last dot, so "delta_1.2" becomes "delta_1".
    return springlobby::NormalizeLobbyIdentity(fs::path(FileName).stem().string());
}

// Whether Needle occurs in Text, in time linear in both (Knuth-Morris-Pratt): mirror file
// names and map names are outside text, and a plain search is quadratic on long repetitive
// names. An empty needle occurs everywhere.
bool LobbyDownloadsContains(const std::string& Text, const std::string& Needle)
{
    if (Needle.empty())
        return true;
    if (Needle.size() > Text.size())
        return false;
    // Border[I] is the length of the longest proper prefix of Needle[0..I] that is also its
    // suffix. For "abac" the table is 0, 0, 1, 0.
    std::vector<std::size_t> Border(Needle.size(), 0);
    for (std::size_t At = 1, Length = 0; At < Needle.size(); ++At) {
        // On a mismatch the next shorter border is tried instead of starting from zero, which
        // keeps building the table linear.
        while (Length > 0 && Needle[At] != Needle[Length])
            Length = Border[Length - 1];
        if (Needle[At] == Needle[Length])
            ++Length;
        Border[At] = Length;
    }
    // At never moves back in Text. For Text "ababac" and Needle "abac", three characters match,
    // then 'b' meets 'c'; Matched drops to Border[2] = 1, 'b' fits there, and the match completes
    // at the last character.
    for (std::size_t At = 0, Matched = 0; At < Text.size(); ++At) {
        while (Matched > 0 && Text[At] != Needle[Matched])
            Matched = Border[Matched - 1];
        // The increment runs only when the characters are equal. Returning at full length keeps
        // Needle[Matched] within the needle on the next round.
        if (Text[At] == Needle[Matched] && ++Matched == Needle.size())
            return true;
    }
    return false;
}

// A variable that is set but empty counts as unset. The pointer belongs to the environment, so it
// should be used at once and not kept.
const char* LobbyDownloadsSetVariable(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
}

// Links resolved where they exist, "." and ".." folded, no trailing separator.
fs::path LobbyDownloadsResolved(const fs::path& Path)
{
    // If resolving fails, the path as given goes on to the purely textual clean-up below, so the
    // caller still has something to compare.
    std::error_code Error;
    fs::path Resolved = fs::weakly_canonical(Path, Error);
    if (Error)
        Resolved = Path;
    Resolved = Resolved.lexically_normal();
    // A path ending in a separator has an empty file name and compares unequal to the same path
    // without it. "/home/a/" becomes "/home/a" here; the root is left as it is.
    if (!Resolved.has_filename() && Resolved != Resolved.root_path())
        Resolved = Resolved.parent_path();
    return Resolved;
}

// Why the cleanup must not empty Folder, or empty when it may. A content path of "." or "~"
// would otherwise clear folders of the working directory; "/" or the home folder would clear
// unrelated data.
std::string LobbyDownloadsCleanupRefusal(const fs::path& Folder)
{
    // Tested before the relative check because an empty path is also relative and would get the
    // wrong message.
    if (Folder.empty())
        return "rapid cleanup blocked: no content folder is set";
    // This looks at Folder as configured, before resolving: weakly_canonical can turn "." into an
    // absolute path, and the check would then miss it.
    if (Folder.is_relative())
        return "rapid cleanup blocked: the content folder " + Folder.string() + " is a relative path";
    const fs::path Resolved = LobbyDownloadsResolved(Folder);
    // Comparing the resolved form also catches other spellings of the root, such as "/tmp/..".
    if (Resolved == Resolved.root_path())
        return "rapid cleanup blocked: the content folder " + Folder.string() + " is the root folder";
    // The account's home, HOME, and under the Windows rules the profile folder.
    std::vector<fs::path> Homes = {springlobby::PasswdHome()};
    if (const char* Home = LobbyDownloadsSetVariable("HOME"))
        Homes.emplace_back(Home);
    // Home() can answer ".", which would resolve to the working directory and be compared as if it
    // were a home folder, so a relative answer is left out.
    if (const fs::path Profile = springlobby::Home(); Profile.is_absolute())
        Homes.push_back(Profile);
    // Both sides are resolved, so a link to the home folder is refused too. Only equality counts:
    // a folder below home, such as ".config/spring", passes.
    for (const fs::path& Home : Homes)
        if (LobbyDownloadsResolved(Home) == Resolved)
            return "rapid cleanup blocked: the content folder " + Folder.string() + " is the home folder";
    return {};
}

} // namespace

// [SECTION] Name matching

namespace springlobby {

// Returns the position of the first entry, in list order, whose identity equals the wanted one, or
// -1. Partial matches do not count here; FindTrunmelCloseMatches handles those.
int FindBestTrunmelMapEntry(const std::string& BattleMapName,
                            const std::vector<DownloadManager::MapMirrorEntry>& Entries)
{
    const std::string Wanted = NormalizeLobbyIdentity(BattleMapName);
    const std::string Stripped = NormalizeLobbyIdentity(StripTrailingDotZeroVersion(BattleMapName));
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        const std::string File = NormalizeLobbyIdentity(Entries[Index].FileName);
        const std::string Stem = LobbyDownloadsStemIdentity(Entries[Index].FileName);
        // The file name may match with or without its extension. The stripped spelling is tried
        // only when it differs from the full name, and only against the stem.
        if (File == Wanted || Stem == Wanted || (Stripped != Wanted && Stem == Stripped))
            return static_cast<int>(Index);
    }
    return -1;
}

// Returns file names in mirror order, not ranked by closeness, and stops at Limit; a Limit of 0
// gives an empty list.
std::vector<std::string> FindTrunmelCloseMatches(const std::string& BattleMapName,
                                                 const std::vector<DownloadManager::MapMirrorEntry>& Entries,
                                                 std::size_t Limit)
{
    std::vector<std::string> Matches;
    const std::string Wanted = NormalizeLobbyIdentity(BattleMapName);
    // An empty needle occurs in every name, so without this return the list would fill with
    // unrelated maps.
    if (Wanted.empty())
        return Matches;
    for (const DownloadManager::MapMirrorEntry& Entry : Entries) {
        if (Matches.size() >= Limit)
            break;
        const std::string File = NormalizeLobbyIdentity(Entry.FileName);
        // Containment is tested both ways: the mirror name may add something to the battle's name,
        // or be a shorter form of it. The second test uses the stem because a map name would not
        // normally contain the archive extension.
        if (LobbyDownloadsContains(File, Wanted)
            || LobbyDownloadsContains(Wanted, LobbyDownloadsStemIdentity(Entry.FileName)))
            Matches.push_back(Entry.FileName);
    }
    return Matches;
}

} // namespace springlobby

// Gives 0 to 100, or -1 when the message carries no usable percentage. A non-empty Keyword must
// occur somewhere in the message; an empty one accepts any message.
int SpringLobbyWindow::ParseDownloadPercent(const std::string& Message, const std::string& Keyword)
{
    if (Message.empty() || (!Keyword.empty() && Message.find(Keyword) == std::string::npos))
        return -1;
    // Only the first percent sign is read: "map 42%, total 90%" gives 42.
    const std::size_t Sign = Message.find('%');
    if (Sign == std::string::npos)
        return -1;
    std::size_t Begin = Sign;
    // The digits must touch the sign, so "42 %" leaves Begin at Sign and gives -1.
    while (Begin > 0 && Message[Begin - 1] >= '0' && Message[Begin - 1] <= '9')
        --Begin;
    if (Begin == Sign)
        return -1;
    int Value = 0;
    for (std::size_t At = Begin; At < Sign; ++At) {
        const int Digit = Message[At] - '0';
        // Tested before multiplying, because signed overflow is undefined. With a 32-bit int,
        // 214748364 followed by 7 still fits, while a following 8 lowers the limit to 214748363
        // and returns -1.
        if (Value > (INT_MAX - Digit) / 10)
            return -1;
        Value = Value * 10 + Digit;
    }
    return Value > 100 ? 100 : Value;
}

// [SECTION] Battle map

namespace {

// The common tail of a matched battle map: select its row and queue it.
void LobbyDownloadsQueueMatched(SpringLobbyWindow& W, const std::string& MapName,
                                const std::vector<springlobby::DownloadManager::MapMirrorEntry>& Entries, int Position)
{
    // Position must be a valid index, as it is not checked here; both callers return early on a
    // negative one. FileName refers into the caller's Entries, which must outlive this call.
    const std::string& FileName = Entries[static_cast<std::size_t>(Position)].FileName;
    W.AddLog("map download matched: " + MapName + " -> " + FileName);
    // Focus row, anchor and set change together, leaving the same state as a plain click in
    // SelectDownloadMap.
    W.SelectedDownloadMapIndex = Position;
    W.DownloadSelectionAnchorIndex = Position;
    W.SelectedDownloadMapIndices = {Position};
    std::string Message;
    const LobbyDownloadsState Answer = W.Downloader.QueueMapDownload(W.Settings, FileName, Message);
    // SayDownloadAnswer stands first so that every answer gets reported; the progress restarts
    // only when the download was really queued.
    if (W.SayDownloadAnswer(Message, Answer) && Answer == LobbyDownloadsState::Queued)
        W.MapDownloadProgress = 0;
}

} // namespace

// With a filled index the map is matched and queued at once. With an empty one the request is
// parked in the two Pending fields, and TryResumePendingBattleMapDownload finishes it.
void SpringLobbyWindow::DownloadBattleMap()
{
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    if (!Battle || Battle->MapName.empty()) {
        SayRefusal(PageAction::Download, "map download blocked: no selected battle map");
        return;
    }
    const std::string MapName = Battle->MapName;
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Downloader.GetMapMirrorEntries();
    if (Entries.empty()) {
        // Stored before the refresh is requested, so the request is already in place whenever the
        // resume runs. A later request overwrites the name, so the latest one counts.
        PendingBattleMapDownloadAfterRefresh = true;
        PendingBattleMapName = MapName;
        AddLog("map download queued: refreshing the Trunmel index first");
        RefreshMapMirror();
        return;
    }
    const int Position = springlobby::FindBestTrunmelMapEntry(MapName, Entries);
    if (Position < 0) {
        SayRefusal(PageAction::Download, "map download blocked: Trunmel index has no close match for " + MapName);
        ShowMapDownloadNotFound(MapName);
        // 0 marks the map as still missing; -1 would say that the battle has it, as in
        // ApplyBattleSyncAnswer.
        MapDownloadProgress = 0;
        return;
    }
    LobbyDownloadsQueueMatched(*this, MapName, Entries, Position);
}

// Does nothing unless a request is parked. It uses the stored name and not the current battle, so
// changing rooms in between does not change which map is fetched.
void SpringLobbyWindow::TryResumePendingBattleMapDownload()
{
    if (!PendingBattleMapDownloadAfterRefresh)
        return;
    // Cleared first: the request is tried once, with the name it was made for.
    const std::string MapName = std::move(PendingBattleMapName);
    // A moved-from string has an unspecified value, so it is cleared explicitly.
    PendingBattleMapName.clear();
    PendingBattleMapDownloadAfterRefresh = false;
    if (MapName.empty())
        return;
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Downloader.GetMapMirrorEntries();
    // Unlike DownloadBattleMap, an empty index ends the request here; asking for another refresh
    // could repeat without end.
    if (Entries.empty()) {
        SayRefusal(PageAction::Download, "map download blocked: Trunmel index is still empty after refresh");
        ShowMapDownloadNotFound(MapName);
        MapDownloadProgress = 0;
        return;
    }
    const int Position = springlobby::FindBestTrunmelMapEntry(MapName, Entries);
    if (Position < 0) {
        SayRefusal(PageAction::Download, "map download blocked: Trunmel index has no close match for " + MapName);
        ShowMapDownloadNotFound(MapName);
        MapDownloadProgress = 0;
        return;
    }
    LobbyDownloadsQueueMatched(*this, MapName, Entries, Position);
}

// Only searches and logs; nothing is queued and no refresh is started.
void SpringLobbyWindow::FindBattleMapInDownloads()
{
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    if (!Battle || Battle->MapName.empty()) {
        SayRefusal(PageAction::Download, "map search blocked: no selected battle map");
        return;
    }
    const std::string MapName = Battle->MapName;
    // The search text and the tab are set before the index is read, so they change even when there
    // is nothing to match yet.
    DownloadSearch = MapName;
    ActiveTab = 6;
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Downloader.GetMapMirrorEntries();
    if (Entries.empty()) {
        AddLog("map search: refresh the Trunmel index to find " + MapName);
        return;
    }
    const std::vector<std::string> Matches = springlobby::FindTrunmelCloseMatches(MapName, Entries, 5);
    if (Matches.empty()) {
        AddLog("map search: no close Trunmel matches for " + MapName);
        return;
    }
    AddLog("map search close matches for " + MapName + ":");
    for (const std::string& FileName : Matches)
        AddLog("  " + FileName);
}

// [SECTION] Downloads page

void SpringLobbyWindow::SelectDownloadMap(int Index, bool Toggle, bool Range)
{
    const int Count = static_cast<int>(Downloader.GetMapMirrorEntries().size());
    // An index past the end lands on the last row: 12 of 10 rows becomes 9. With an empty list any
    // index becomes -1, which clears the selection just as a negative index does.
    const int Clamped = Index < 0 ? -1 : (Index > Count - 1 ? Count - 1 : Index);
    if (Clamped < 0) {
        SelectedDownloadMapIndex = -1;
        DownloadSelectionAnchorIndex = -1;
        SelectedDownloadMapIndices.clear();
        return;
    }
    // Range wins when Toggle is set too. It adds to the rows already selected and leaves the
    // anchor alone, so the next range starts from the same row.
    if (Range) {
        // Without an anchor the range starts at the focus row, and without that at the clicked
        // row, which then selects just itself.
        int Anchor = DownloadSelectionAnchorIndex >= 0 ? DownloadSelectionAnchorIndex : SelectedDownloadMapIndex;
        if (Anchor < 0)
            Anchor = Clamped;
        for (int Position = std::min(Anchor, Clamped); Position <= std::max(Anchor, Clamped); ++Position)
            SelectedDownloadMapIndices.insert(Position);
    } else if (Toggle) {
        // erase returns how many elements it removed; 0 means the row was not selected, so it is
        // added.
        if (!SelectedDownloadMapIndices.erase(Clamped))
            SelectedDownloadMapIndices.insert(Clamped);
        DownloadSelectionAnchorIndex = Clamped;
    } else {
        SelectedDownloadMapIndices = {Clamped};
        DownloadSelectionAnchorIndex = Clamped;
    }
    SelectedDownloadMapIndex = Clamped;
}

void SpringLobbyWindow::DownloadSelectedMap()
{
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Downloader.GetMapMirrorEntries();
    const int Count = static_cast<int>(Entries.size());
    std::vector<std::string> FileNames;
    // Positions from an earlier, longer list are skipped, not remapped.
    for (const int Position : SelectedDownloadMapIndices)
        if (Position >= 0 && Position < Count)
            FileNames.push_back(Entries[static_cast<std::size_t>(Position)].FileName);
    // When the set yields no usable row, the focus row stands in, provided it lies within the
    // present list.
    if (FileNames.empty() && SelectedDownloadMapIndex >= 0 && SelectedDownloadMapIndex < Count)
        FileNames.push_back(Entries[static_cast<std::size_t>(SelectedDownloadMapIndex)].FileName);
    if (FileNames.empty()) {
        SayRefusal(PageAction::Download, "map download blocked: select a map in Downloads first");
        return;
    }
    std::string Message;
    // All names go in one call, so there is a single answer for the whole selection.
    const LobbyDownloadsState Answer = Downloader.QueueMapDownloads(Settings, FileNames, Message);
    if (SayDownloadAnswer(Message, Answer) && Answer == LobbyDownloadsState::Queued)
        MapDownloadProgress = 0;
}

void SpringLobbyWindow::RefreshMapMirror()
{
    std::string Message;
    const LobbyDownloadsState Answer = Downloader.QueueMapIndexRefresh(Settings, Message);
    if (SayDownloadAnswer(Message, Answer) && Answer == LobbyDownloadsState::Queued)
        AddLog("downloads: fetching Trunmel map index");
}

void SpringLobbyWindow::ShowMapDownloadNotFound(const std::string& MapName)
{
    std::string Text = "Map not found on server, cannot download.";
    if (!MapName.empty())
        Text += "\n\nMap: " + MapName;
    Text += "\n\nRefresh the map index or check whether the server uses a different map version/name.";
    ShowSyncErrorModal(Text);
}

// [SECTION] Modal answers

void SpringLobbyWindow::CloseModal()
{
    ModalVisible = false;
    ModalConfirmation = false;
    ModalRapidCleanupConfirm = false;
    ModalProgress = false;
    ModalTitle.clear();
    ModalMessage.clear();
}

void SpringLobbyWindow::ConfirmModalYes()
{
    // Read before CloseModal, which resets the flag. Closing has to come first, because
    // ConfirmRapidCleanup opens a modal of its own that would otherwise be wiped.
    const bool bCleanup = ModalRapidCleanupConfirm;
    CloseModal();
    if (bCleanup)
        ConfirmRapidCleanup();
}

// [SECTION] Rapid cleanup

fs::path SpringLobbyWindow::RapidCleanupFolder() const
{
    // Home() answers "." without HOME; the account's own home is where the default folder is.
    if (Settings.ContentPaths.empty() && !springlobby::ForceWindowsRules() && !LobbyDownloadsSetVariable("HOME"))
        return springlobby::PasswdHome() / ".config" / "spring";
    return springlobby::ContentWritePath(Settings);
}

void SpringLobbyWindow::ShowRapidCleanupConfirm()
{
    const fs::path Folder = RapidCleanupFolder();
    if (const std::string Refusal = LobbyDownloadsCleanupRefusal(Folder); !Refusal.empty()) {
        AddLog(Refusal);
        ShowSyncErrorModal(Refusal);
        return;
    }
    // This flag is what makes ConfirmModalYes run the cleanup; with ModalConfirmation alone, the
    // answer would just close the modal.
    ModalRapidCleanupConfirm = true;
    ModalVisible = true;
    ModalConfirmation = true;
    ModalProgress = false;
    ModalTitle = "Delete rapid/pool/cache?";
    ModalMessage = "Warning! This will delete your Spring RTS rapid data files under " + Folder.string() + ".\n"
                   "Use only if you need to resynchronize game/mod files, for example after hash mismatch when "
                   "switching repos.\n"
                   "Folders affected:\n"
                   + (Folder / "rapid").string() + "\n" + (Folder / "pool").string() + "\n"
                   + (Folder / "cache").string();
}

// Removes what is inside the three folders but keeps the folders themselves. A failure is noted in
// Report and the work goes on with the next entry or folder.
void SpringLobbyWindow::ConfirmRapidCleanup()
{
    const fs::path Folder = RapidCleanupFolder();
    // Checked again: the settings may have changed while the question was shown.
    if (const std::string Refusal = LobbyDownloadsCleanupRefusal(Folder); !Refusal.empty()) {
        AddLog(Refusal);
        ShowSyncErrorModal(Refusal);
        return;
    }
    std::uintmax_t RemovedCount = 0;
    bool bHadError = false;
    std::string Report;
    for (const char* Name : {"rapid", "pool", "cache"}) {
        const fs::path Sub = Folder / Name;
        std::error_code Error;
        const fs::file_status Status = fs::status(Sub, Error);
        // A missing folder is normal and does not set bHadError. Both tests are needed, since a
        // missing path may or may not also be reported through Error.
        if (Error || !fs::exists(Status)) {
            Report += Sub.string() + ": skipped, missing\n";
            continue;
        }
        if (!fs::is_directory(Status)) {
            Report += Sub.string() + ": skipped, not a directory\n";
            continue;
        }
        // If the folder cannot be opened, Error is set, the loop is skipped and the scan failure
        // is reported below.
        fs::directory_iterator It(Sub, Error);
        const fs::directory_iterator End;
        while (!Error && It != End) {
            const fs::path Entry = It->path();
            // Kept apart from Error, which ends the loop: one entry that cannot be removed must
            // not stop the others.
            std::error_code RemoveError;
            // remove_all deletes a link itself, never what it points to.
            const std::uintmax_t Removed = fs::remove_all(Entry, RemoveError);
            if (RemoveError) {
                Report += Entry.string() + ": failed: " + RemoveError.message() + "\n";
                bHadError = true;
            } else {
                // Counts files and directories alike, so a directory with three files adds 4. On
                // failure remove_all returns the largest uintmax_t value, which must not be added.
                RemovedCount += Removed;
            }
            // The error_code form is used because operator++ would throw out of the click handler
            // on a read error.
            It.increment(Error);
        }
        if (Error) {
            Report += Sub.string() + ": scan failed: " + Error.message() + "\n";
            bHadError = true;
            continue;
        }
        Report += Sub.string() + ": cleared\n";
    }

    AddLog("rapid/pool/cache cleanup removed " + std::to_string(RemovedCount) + " filesystem entries");
    ModalVisible = true;
    ModalConfirmation = false;
    ModalRapidCleanupConfirm = false;
    ModalProgress = false;
    ModalTitle = bHadError ? "Cleanup completed with errors" : "Cleanup complete";
    ModalMessage = Report.empty() ? "No rapid/pool/cache entries were found." : Report;
    LastSyncMessage = "rapid/pool/cache cleanup removed " + std::to_string(RemovedCount) + " entries";
    // The content database still lists what was just deleted. If a scan is already running, this
    // request becomes its follow-up, so a scan that read the folders before the deletion does not
    // have the last word.
    QueueLocalContentScan();
}
