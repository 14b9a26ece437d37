// The ripper window's drive operations: rescan, selection, eject, and the scan worker with
// its CDDB step.
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_internal.h"
#include "services/tool_runner.h"

namespace {

const char* const kCdparanoiaMissing = "cdparanoia not found. Install cdparanoia to scan and rip Audio CDs.";

// The scan of one drive, on its worker thread. Settings is the worker's own copy.
void RunWindowScan(CDRipDriveState& State, const CDRipSettings Settings)
{
    // Every way out of the scan clears WorkerRunning, the handler below included.
    // EjectSelectedDrive does nothing while that flag is set, so a new early return must clear it
    // too.
    try {
        std::string DevicePath;
        {
            // The block ends this publication before the tool search and the run, which can take
            // long. DevicePath is copied out here so that the later steps need not read
            // State.Drive.
            DriveStatePublication Lock(State);
            State.Phase = CDRipPhase::Scanning;
            State.ErrorText.clear();
            State.Tracks.clear();
            State.Drive.Status = "Scanning";
            State.TrackProgress = 0.0;
            State.DiscProgress = 0.0;
            DevicePath = State.Drive.DevicePath;
        }
        const std::string Tool = FindTool(std::vector<std::string>{"cdparanoia"});
        if (Tool.empty()) {
            DriveStatePublication Lock(State);
            State.Phase = CDRipPhase::Error;
            State.ErrorText = kCdparanoiaMissing;
            // While a publication is held, lines go straight into State.Log; AppendLog is called
            // where none is held.
            State.Log.push_back(kCdparanoiaMissing);
            State.WorkerRunning = false;
            return;
        }
        // -Q makes cdparanoia print the disc's table of contents and quit without ripping; -d
        // names the drive to ask.
        const std::vector<std::string> Args = {Tool, "-d", DriveNodeFile(DevicePath), "-Q"};
        AppendLog(State, "$ " + JoinCommandForLog(Args));
        const CommandResult Result = RunCommand(Args, State.CancelRequested);
        std::vector<CDTrackInfo> Tracks = ParseCdparanoiaTocWith(Result.Output, ParseCddbTimeToFrame);

        std::vector<CDRipCddbEntry> Entries;
        std::string LookupStatus;
        // All three conditions must hold: a run that exits with 0 but lists no tracks counts as a
        // failed scan, and so does a failed run whose output still parsed into some.
        const bool bTocRead = !Result.Cancelled && Result.ExitCode == 0 && !Tracks.empty();
        const bool bLookup = bTocRead && Settings.MetadataLookupEnabled;
        // The lookup works on the local Tracks with no publication held, so the window can go on
        // drawing meanwhile. A cancel during it does not touch Result.Cancelled: the scan still
        // ends Ready, with its tracks and no candidates.
        if (bLookup) {
            AppendLog(State, "CDDB lookup queued for scanned disc.");
            if (LookupCddbMetadata(Tracks, Settings, Entries, LookupStatus, State.CancelRequested) && !Entries.empty()) {
                const CDRipCddbEntry& First = Entries.front();
                AppendLog(State, "CDDB loaded " + std::to_string(Entries.size()) + " entr" +
                                     (Entries.size() == 1 ? "y" : "ies") + ". First: " + First.Category + " " +
                                     First.DiscId + " " + First.AlbumArtist + " / " + First.AlbumTitle);
                for (std::size_t I = 0; I < Tracks.size() && I < First.TrackTitles.size(); ++I) {
                    std::string Title = Trim(First.TrackTitles[I]);
                    if (!Title.empty())
                        Tracks[I].Title = std::move(Title);
                }
            } else {
                Entries.clear();
                AppendLog(State, LookupStatus);
            }
        } else if (bTocRead) {
            AppendLog(State, "CDDB skipped: metadata lookup is disabled in Settings.");
        }

        // Held to the end of the try block, so that phase, tracks, candidates and the cleared
        // WorkerRunning change together.
        DriveStatePublication Lock(State);
        if (Result.Cancelled) {
            State.Phase = CDRipPhase::Cancelled;
            State.Drive.Status = "Cancelled";
        } else if (!bTocRead) {
            State.Phase = CDRipPhase::Error;
            State.Drive.Status = "Scan failed";
            State.ErrorText = Result.Output.empty() ? "No audio CD TOC was found." : Result.Output;
            State.Log.push_back(State.ErrorText);
        } else {
            State.Tracks = std::move(Tracks);
            State.CddbEntries = std::move(Entries);
            // -1 stands for no candidate; otherwise the first one is chosen.
            State.SelectedCddbEntry = State.CddbEntries.empty() ? -1 : 0;
            if (!State.CddbEntries.empty()) {
                // Needs State.Tracks and State.CddbEntries in place, because it reads the entry
                // from the one and writes titles into the other.
                AudioCDRipperWindow::ApplyCddbEntryToState(State, 0);
                const CDRipCddbEntry& First = State.CddbEntries.front();
                State.Log.push_back("CDDB metadata applied: " + State.AlbumArtist + " / " + State.AlbumTitle + " (" +
                                    First.Category + " " + First.DiscId + ")");
            } else if (bLookup) {
                State.Log.push_back(LookupStatus.empty() ? "CDDB metadata not found." : LookupStatus);
            }
            State.Phase = CDRipPhase::Ready;
            State.Drive.Status = "Audio CD ready";
            State.Drive.HasAudioDisc = true;
            State.Log.push_back("Scan complete: " + std::to_string(State.Tracks.size()) + " tracks.");
        }
        State.WorkerRunning = false;
    } catch (...) {
        // Out of memory at worst: the drive must not stay "running" for ever.
        DriveStatePublication Lock(State);
        // The try block's locals are destroyed before a handler runs, so a publication held when
        // the exception was thrown is already gone when this one is taken.
        State.Phase = CDRipPhase::Error;
        State.Drive.Status = "Scan failed";
        State.WorkerRunning = false;
    }
}

} // namespace

void AudioCDRipperWindow::RescanDrives()
{
    // Workers hold references to the states that Drives owns, so they must have stopped before
    // clear() destroys those states.
    StopAllWorkers();
    Drives.clear();
    // A service of its own, so the identifiers always carry the number 1.
    const AudioCDRipperService Service;
    for (const CDDriveInfo& Drive : Service.DiscoverDrives()) {
        auto State = std::make_unique<CDRipDriveState>();
        State->Drive = Drive;
        State->Log.push_back("Detected " + Drive.DisplayName);
        // Drives owns the states through pointers, so a state keeps its address when the vector
        // grows; StartScanWorker relies on that.
        Drives.push_back(std::move(State));
    }
    // Drives is never left empty. The placeholder gets no device path, which EjectSelectedDrive
    // takes as a reason to do nothing.
    if (Drives.empty()) {
        auto Placeholder = std::make_unique<CDRipDriveState>();
        Placeholder->Drive.DisplayName = "No optical drives";
        Placeholder->Drive.Status = "No drive found";
        Placeholder->Log.push_back("No /dev/sr* or /dev/cdrom drive was found.");
        Drives.push_back(std::move(Placeholder));
    }
    const int Last = Settings.LastSelectedDrive;
    // A remembered index that no longer fits falls back to the first tab: 2 with two drives found
    // gives 0.
    SelectedTab = Last >= 0 && Last < static_cast<int>(Drives.size()) ? Last : 0;
}

CDRipDriveState* AudioCDRipperWindow::SelectedDriveState()
{
    // Null for the settings page, whose tab index is Drives.size(), and for any other index
    // outside the list.
    return SelectedTab >= 0 && SelectedTab < static_cast<int>(Drives.size()) ? Drives[SelectedTab].get() : nullptr;
}

const CDRipDriveState* AudioCDRipperWindow::SelectedDriveState() const
{
    return SelectedTab >= 0 && SelectedTab < static_cast<int>(Drives.size()) ? Drives[SelectedTab].get() : nullptr;
}

void AudioCDRipperWindow::EjectSelectedDrive()
{
    CDRipDriveState* State = SelectedDriveState();
    if (!State || State->Drive.DevicePath.empty() || State->WorkerRunning)
        return;
    const std::string Eject = FindTool(std::vector<std::string>{"eject"});
    if (Eject.empty()) {
        AppendLog(*State, "eject tool not found.");
        return;
    }
    const std::vector<std::string> Args = {Eject, DriveNodeFile(State->Drive.DevicePath)};
    AppendLog(*State, "$ " + JoinCommandForLog(Args));
    // No worker runs, so a cancel still set is one meant for an earlier worker, not this eject.
    State->CancelRequested = false;
    // Runs on the caller's thread and returns when the tool has ended, so the caller waits for the
    // tray.
    const CommandResult Result = RunCommand(Args, State->CancelRequested);
    AppendLog(*State, Result.Output.empty() ? "eject exit " + std::to_string(Result.ExitCode) : Result.Output);
}

void AudioCDRipperWindow::ScanSelectedDrive()
{
    if (CDRipDriveState* State = SelectedRealDrive())
        StartScanWorker(*State);
}

void AudioCDRipperWindow::StartScanWorker(CDRipDriveState& State)
{
    // The worker gets a copy of Settings, so later changes in the window do not reach a running
    // scan. State is captured by reference and must outlive the worker.
    StartDriveWorker(State, [&State, Copy = Settings] { RunWindowScan(State, Copy); });
}

void AudioCDRipperWindow::ApplyCddbEntryToState(CDRipDriveState& State, int EntryIndex)
{
    // An index out of range changes nothing, SelectedCddbEntry included. The size is cast to int
    // so that a negative index compares as negative.
    if (EntryIndex < 0 || EntryIndex >= static_cast<int>(State.CddbEntries.size()))
        return;
    const CDRipCddbEntry& Entry = State.CddbEntries[static_cast<std::size_t>(EntryIndex)];
    // Pairs each state field with the entry's value for it. An empty value leaves the field as it
    // was, so an entry without a year keeps the year already shown.
    for (const auto& [Field, Value] : {std::pair{&State.AlbumArtist, &Entry.AlbumArtist},
                                       std::pair{&State.AlbumTitle, &Entry.AlbumTitle}, std::pair{&State.Year, &Entry.Year},
                                       std::pair{&State.Genre, &Entry.Genre}}) {
        if (!Value->empty())
            *Field = *Value;
    }
    // Stops at the shorter list: with 12 tracks and 10 titles, tracks 11 and 12 keep their names,
    // as do tracks whose title is blank after trimming.
    for (std::size_t I = 0; I < State.Tracks.size() && I < Entry.TrackTitles.size(); ++I) {
        std::string Title = Trim(Entry.TrackTitles[I]);
        if (!Title.empty())
            State.Tracks[I].Title = std::move(Title);
    }
    State.SelectedCddbEntry = EntryIndex;
}

bool LookupCddbMetadata(const std::vector<CDTrackInfo>& Tracks, const CDRipSettings& Settings,
                        std::vector<CDRipCddbEntry>& OutEntries, std::string& Error, const std::atomic<bool>& Cancel)
{
    // On each false return OutEntries is empty and Error holds a line for the log.
    OutEntries.clear();
    const std::string Curl = FindTool(std::vector<std::string>{"curl"});
    if (Curl.empty()) {
        Error = "curl not found; CDDB lookup needs curl.";
        return false;
    }
    int TotalSeconds = 0;
    // Also fills TotalSeconds, which the query below needs, so it must run first.
    const std::string DiscId = CddbDiscId(Tracks, TotalSeconds);
    if (DiscId.empty()) {
        Error = "Could not compute CDDB disc ID from the disc TOC.";
        return false;
    }
    const std::string Identity = Settings.CddbEmail.empty() ? std::string(kDefaultCddbEmail) : Settings.CddbEmail;
    CddbGathering Found =
        GatherCddbCandidates(Curl, CddbQueryCommand(Tracks, DiscId, TotalSeconds), CddbHello(Identity), Cancel);
    switch (Found.Result) {
    case CddbGathering::Outcome::Cancelled:
        Error = "CDDB lookup cancelled.";
        return false;
    case CddbGathering::Outcome::QueryFailed:
        Error = "CDDB query failed: " + Found.QueryOutput;
        return false;
    case CddbGathering::Outcome::NoMatch:
        Error = "No CDDB match for disc ID " + DiscId + ". Response: " + FirstLine(Found.QueryOutput);
        return false;
    case CddbGathering::Outcome::NoUsable:
        // A failed read is reported ahead of the count, since it may be why no entry was usable.
        Error = Found.bReadFailed ? "CDDB read failed: " + Found.ReadFailure
                                  : "CDDB returned " + std::to_string(Found.MatchCount) +
                                        " match(es), but no usable title fields.";
        return false;
    case CddbGathering::Outcome::Found:
        break;
    }
    OutEntries = std::move(Found.Entries);
    return true;
}

namespace {

// Applies a valid candidate of State and logs it; the caller holds State.Mutex.
void SelectCandidate(CDRipDriveState& State, int EntryIndex)
{
    // EntryIndex is not checked again for the lookup below, so callers pass one inside
    // CddbEntries. The log counts from 1: index 0 of three reads "1/3".
    AudioCDRipperWindow::ApplyCddbEntryToState(State, EntryIndex);
    const CDRipCddbEntry& Entry = State.CddbEntries[static_cast<std::size_t>(EntryIndex)];
    State.Log.push_back("Selected CDDB entry " + std::to_string(EntryIndex + 1) + "/" +
                        std::to_string(State.CddbEntries.size()) + ": " + Entry.AlbumArtist + " / " + Entry.AlbumTitle);
}

} // namespace

void AudioCDRipperWindow::SelectCddbEntry(int EntryIndex)
{
    CDRipDriveState* State = SelectedDriveState();
    if (!State)
        return;
    // A scan worker may replace CddbEntries, so the range check and the use happen under one lock.
    std::lock_guard<std::mutex> Lock(State->Mutex);
    if (EntryIndex >= 0 && EntryIndex < static_cast<int>(State->CddbEntries.size()))
        SelectCandidate(*State, EntryIndex);
}

void AudioCDRipperWindow::CycleCddbEntry()
{
    CDRipDriveState* State = SelectedDriveState();
    if (!State)
        return;
    std::lock_guard<std::mutex> Lock(State->Mutex);
    const int Count = static_cast<int>(State->CddbEntries.size());
    if (Count == 0) {
        State->Log.push_back("No CDDB entries are available. Scan the disc first.");
        return;
    }
    // Steps forward and wraps, with a result never below 0: of three entries, 2 goes to 0, and -1
    // (none chosen) also goes to 0.
    SelectCandidate(*State, ((State->SelectedCddbEntry + 1) % Count + Count) % Count);
}
