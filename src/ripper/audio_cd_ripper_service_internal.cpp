// The ripping service's drives and operations: the cdparanoia table-of-contents parser, optical
// drive discovery (/dev/sr0 to /dev/sr15, /dev/cdrom, /dev/dvd) and eject, and the scan and
// CDDB lookup operations behind owner-tagged handles, each on a worker thread of its own, with
// the edits of a scanned disc's metadata. The rip procedure (audio_cd_ripper_rip.cpp) and the
// CDDB protocol (audio_cd_ripper_service_cddb.cpp) are shared with the window, so they live
// apart.
#include "ripper/audio_cd_ripper_service_internal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "services/cache_key.h"
#include "services/system_roots.h"
#include "services/tool_runner.h"

namespace fs = std::filesystem;

namespace {

bool IsScanBlank(char C)
{
    return std::isspace(static_cast<unsigned char>(C)) != 0;
}

bool IsScanDigit(char C)
{
    return C >= '0' && C <= '9';
}

// One character after blanks, as stream extraction reads a char.
bool ReadChar(std::string_view T, std::size_t& Pos, char& Out)
{
    while (Pos < T.size() && IsScanBlank(T[Pos]))
        ++Pos;
    if (Pos >= T.size())
        return false;
    Out = T[Pos++];
    return true;
}

// A value outside int becomes 0, the same result the time parsers give for unreadable text.
int FitInt(long long Value)
{
    return Value > INT_MAX || Value < INT_MIN ? 0 : static_cast<int>(Value);
}

// The first line of a small text file, at most 4 KB of it; empty when it cannot be read.
std::string ReadFirstLine(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File)
        return {};
    std::string Text(4096, '\0');
    File.read(Text.data(), static_cast<std::streamsize>(Text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail state, but
    // gcount still tells how many bytes arrived. Without the resize the text would carry trailing
    // zero bytes.
    Text.resize(static_cast<std::size_t>(std::max<std::streamsize>(File.gcount(), 0)));
    return Text.substr(0, Text.find('\n'));
}

// A resolved node named as the system names it ("/dev/..."), whatever the device root is.
std::string DeviceNameOf(const fs::path& Resolved)
{
    // With a device root of "/x/dev", the node "/x/dev/sr0" is reported as "/dev/sr0". A path
    // outside the root is returned unchanged.
    const std::string Root = CurrentSystemRoots().Dev;
    std::error_code Error;
    const std::string CanonicalRoot = fs::weakly_canonical(Root, Error).string();
    const std::string Text = Resolved.string();
    // The canonical root is tried first because the caller passes a path whose links are already
    // resolved; the root as written covers the case where the two spellings differ.
    for (const std::string& Prefix : {CanonicalRoot, Root}) {
        if (Prefix.empty() || Prefix == "/dev")
            continue;
        // The check for '/' after the prefix keeps "/x/dev2/sr0" from matching the root "/x/dev".
        if (Text.size() > Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0 && Text[Prefix.size()] == '/')
            return "/dev" + Text.substr(Prefix.size());
    }
    return Text;
}

template <typename Map>
typename Map::mapped_type Resolve(const Map& Operations, std::uintptr_t Owner, std::uint64_t Handle)
{
    // An unknown handle and another owner's handle both give null, so callers report them alike.
    // The returned shared pointer keeps the operation alive while the caller works on it.
    const auto It = Operations.find(Handle);
    if (It == Operations.end() || It->second->Owner != Owner)
        return nullptr;
    return It->second;
}

// Cancels, joins and forgets one operation.
template <typename Map>
bool ReleaseFrom(Map& Operations, std::uintptr_t Owner, std::uint64_t Handle)
{
    const auto Operation = Resolve(Operations, Owner, Handle);
    if (!Operation)
        return false;
    // The flag goes up before the join, so a running tool can be stopped; the other way round, the
    // join would wait for it to finish by itself.
    Operation->CancelRequested = true;
    if (Operation->Worker.joinable())
        Operation->Worker.join();
    // Erased only after the join: destroying a std::thread that is still joinable ends the
    // program.
    Operations.erase(Handle);
    return true;
}

// Owner 0 stands for every owner.
template <typename Map>
void ReleaseAllOf(Map& Operations, std::uintptr_t Owner)
{
    // The handles are copied out first because ReleaseFrom erases from the map being walked.
    std::vector<std::uint64_t> Handles;
    for (const auto& [Handle, Operation] : Operations)
        if (Owner == 0 || Operation->Owner == Owner)
            Handles.push_back(Handle);
    // Handles count upwards, so sorting releases the oldest operation first.
    std::sort(Handles.begin(), Handles.end());
    // The operation's own owner is passed, not the argument: an Owner of 0 would fail the check in
    // Resolve.
    for (const std::uint64_t Handle : Handles)
        ReleaseFrom(Operations, Operations.at(Handle)->Owner, Handle);
}

} // namespace

// One int as stream extraction and scanf's %d read it: blanks skipped, an optional sign,
// digits. Computed in 64 bits with the digit count bounded, so no text overflows.
IntRead ReadInt(std::string_view T, std::size_t& Pos, long long& Out)
{
    // Work is done on a copy of the position. Pos and Out change only on Read, so after None or
    // Overflow the caller still has its old values.
    std::size_t P = Pos;
    while (P < T.size() && IsScanBlank(T[P]))
        ++P;
    bool bNegative = false;
    if (P < T.size() && (T[P] == '+' || T[P] == '-')) {
        bNegative = T[P] == '-';
        ++P;
    }
    const std::size_t Digits = P;
    long long Value = 0;
    bool bOver = false;
    for (; P < T.size() && IsScanDigit(T[P]); ++P) {
        // Once Value passes this bound a further digit only sets bOver, which keeps the arithmetic
        // far inside 64 bits. Leading zeros do not count towards it, so a long "000...7" still
        // reads as 7.
        if (Value > 100000000000LL)
            bOver = true;
        else
            Value = Value * 10 + (T[P] - '0');
    }
    // No digit was seen; a lone sign also ends here.
    if (P == Digits)
        return IntRead::None;
    Value = bNegative ? -Value : Value;
    // The range is tested after the sign is applied, so -2147483648 is accepted while 2147483648
    // is not.
    if (bOver || Value > INT_MAX || Value < INT_MIN)
        return IntRead::Overflow;
    Out = Value;
    Pos = P;
    return IntRead::Read;
}

// Reads minutes:seconds with optional frames, at 75 frames a second, and gives 0 for text it
// cannot read. "03:20.15" is (3 * 60 + 20) * 75 + 15 = 15015, and "03:20" is 15000. Blanks between
// the parts are allowed.
int ParseTimeToFrames(const std::string& Text)
{
    std::size_t Pos = 0;
    long long Minutes = 0, Seconds = 0, Frames = 0;
    char Separator = 0;
    if (ReadInt(Text, Pos, Minutes) != IntRead::Read || !ReadChar(Text, Pos, Separator) || Separator != ':' ||
        ReadInt(Text, Pos, Seconds) != IntRead::Read)
        return 0;
    // In 64 bits even the largest int of minutes cannot overflow here; the result is narrowed only
    // at the end.
    const long long Base = (Minutes * 60 + Seconds) * 75;
    long long Result = Base;
    char FrameSeparator = 0;
    if (ReadChar(Text, Pos, FrameSeparator)) {
        const IntRead Read = ReadInt(Text, Pos, Frames);
        // Trailing text without a number is ignored, but a number after it counts only behind '.'
        // or ':'. So "03:20x" gives 15000 and "03:20/15" gives 0.
        if (Read == IntRead::Overflow)
            return 0;
        if (Read == IntRead::Read) {
            if (FrameSeparator != '.' && FrameSeparator != ':')
                return 0;
            Result = Base + Frames;
        }
    }
    return Result < 0 ? 0 : FitInt(Result);
}

// Differs from ParseTimeToFrames in its separators: ':' and '.' must follow the number directly,
// and only '.' introduces frames. "03:20:15" gives 15000 here and 15015 there. A negative result
// is not raised to 0.
int ParseCddbTimeToFrame(const std::string& Text)
{
    std::size_t Pos = 0;
    long long Minutes = 0, Seconds = 0, Frames = 0;
    if (ReadInt(Text, Pos, Minutes) != IntRead::Read || Pos >= Text.size() || Text[Pos] != ':')
        return 0;
    ++Pos;
    if (ReadInt(Text, Pos, Seconds) != IntRead::Read)
        return 0;
    if (Pos < Text.size() && Text[Pos] == '.') {
        ++Pos;
        // A dot with no digits after it leaves Frames at 0; only an overflowing number rejects the
        // text.
        if (ReadInt(Text, Pos, Frames) == IntRead::Overflow)
            return 0;
    }
    return FitInt((Minutes * 60 + Seconds) * 75 + Frames);
}

// Both time parsers fit ToFrames; the row handling is the same for either. A row such as "1. 15000
// [03:20.00] 0 [00:00.00]" gives track 1 with length 15000 and start 0. The result is sorted by
// number, without duplicates.
std::vector<CDTrackInfo> ParseCdparanoiaTocWith(const std::string& Output, CDTimeParser ToFrames)
{
    std::vector<CDTrackInfo> Tracks;
    std::size_t Start = 0;
    while (Start <= Output.size()) {
        std::size_t End = Output.find('\n', Start);
        if (End == std::string::npos)
            End = Output.size();
        const std::string Line = Trim(Output.substr(Start, End - Start));
        Start = End + 1;
        // Track rows begin with their number, so headings, rulers and the total line drop out
        // here.
        if (Line.empty() || !IsScanDigit(Line[0]))
            continue;
        std::size_t Pos = 0;
        long long Number = 0;
        // ReadInt stops at the dot after the number. The range check also keeps the generated
        // title within its buffer.
        if (ReadInt(Line, Pos, Number) != IntRead::Read || Number < 1 || Number > 99)
            continue;

        // [length] then [begin]; sector counts outside the brackets are not read.
        std::string LengthText, BeginText;
        // The pairs are told apart by order alone. A missing or unclosed bracket leaves its text
        // empty, and the value becomes 0 while the track is still listed.
        const std::size_t Open1 = Line.find('[');
        const std::size_t Close1 = Open1 == std::string::npos ? std::string::npos : Line.find(']', Open1 + 1);
        if (Close1 != std::string::npos) {
            LengthText = Line.substr(Open1 + 1, Close1 - Open1 - 1);
            const std::size_t Open2 = Line.find('[', Close1 + 1);
            const std::size_t Close2 = Open2 == std::string::npos ? std::string::npos : Line.find(']', Open2 + 1);
            if (Close2 != std::string::npos)
                BeginText = Line.substr(Open2 + 1, Close2 - Open2 - 1);
        }
        const int LengthFrames = LengthText.empty() ? 0 : ToFrames(LengthText);
        CDTrackInfo Track;
        Track.Number = static_cast<int>(Number);
        Track.LengthFrames = std::max(LengthFrames, 0);
        // Whole seconds, rounded down: 15015 frames give 200.
        Track.DurationSeconds = LengthFrames / 75;
        Track.StartFrame = BeginText.empty() ? 0 : ToFrames(BeginText);
        Track.Selected = true;
        char Title[16];
        std::snprintf(Title, sizeof Title, "Track %02d", Track.Number);
        Track.Title = Title;
        Tracks.push_back(std::move(Track));
    }
    // std::unique drops only neighbours, so the sort must come first; being stable, it keeps the
    // row printed first when a number repeats. CddbDiscId relies on this order for its first and
    // last track.
    std::stable_sort(Tracks.begin(), Tracks.end(),
                     [](const CDTrackInfo& A, const CDTrackInfo& B) { return A.Number < B.Number; });
    Tracks.erase(std::unique(Tracks.begin(), Tracks.end(),
                             [](const CDTrackInfo& A, const CDTrackInfo& B) { return A.Number == B.Number; }),
                 Tracks.end());
    return Tracks;
}

std::string DriveNodeFile(const std::string& DevicePath)
{
    return SystemRootsDeviceFile(DevicePath);
}

std::vector<CDTrackInfo> AudioCDRipperService::ParseCdparanoiaToc(const std::string& Output)
{
    return ParseCdparanoiaTocWith(Output, ParseTimeToFrames);
}

// The epoch makes an identifier belong to one discovery: the same drive gets a new one after the
// next DiscoverDrives. The hash is at most 16 hex digits, which fit the buffer.
std::string AudioCDRipperService::DriveIdentifier(std::uint64_t Epoch, const std::string& DevicePath)
{
    char Hex[24];
    std::snprintf(Hex, sizeof Hex, "%llx",
                  static_cast<unsigned long long>(tarvik::cache_key::CacheKeyHash(DevicePath.data(), DevicePath.size())));
    return "optical-" + std::to_string(Epoch) + "-" + Hex;
}

AudioCDRipperService::~AudioCDRipperService()
{
    // Owner 0 releases everything. The workers must be joined before the maps are destroyed, since
    // destroying a joinable std::thread ends the program.
    ReleaseOwner(0);
}

std::vector<CDDriveInfo> AudioCDRipperService::DiscoverDrives() const
{
    // Although const, this call replaces the shared drive table. Identifiers handed out earlier
    // stop working in ScanBegin and EjectDrive, while running scans go on with their own copy of
    // the path.
    DrivePaths.clear();
    ++DriveEpoch;
    std::vector<CDDriveInfo> Drives;
    std::set<std::string> Listed;
    // Adds a candidate once, under its resolved name. A missing node is skipped without an error.
    const auto Add = [&](const std::string& Candidate, const std::string& Label) {
        const std::string File = SystemRootsDeviceFile(Candidate);
        std::error_code Error;
        if (!fs::exists(File, Error) || Error)
            return;
        const fs::path Resolved = fs::weakly_canonical(File, Error);
        // If the links cannot be resolved, the candidate's own name is used.
        const std::string DevicePath = Error ? Candidate : DeviceNameOf(Resolved);
        // When /dev/cdrom links to /dev/sr0 both resolve to the same name, and the second insert
        // fails. The sr nodes are added first, so their fuller label is the one kept.
        if (DevicePath.empty() || !Listed.insert(DevicePath).second)
            return;
        CDDriveInfo Drive;
        Drive.DevicePath = DevicePath;
        Drive.OpaqueID = DriveIdentifier(DriveEpoch, DevicePath);
        Drive.DisplayName = Label.empty() ? DevicePath : Label;
        // An unreadable drive is still listed, with a hint about permission. access checks against
        // the real user, not the effective one.
        Drive.Status = access(SystemRootsDeviceFile(DevicePath).c_str(), R_OK) == 0
                           ? "Ready"
                           : "Listed; scan may need optical group permission";
        // Discovery does not look at the disc; only a scan finds out whether it holds audio.
        Drive.HasAudioDisc = false;
        DrivePaths[Drive.OpaqueID] = Drive.DevicePath;
        Drives.push_back(std::move(Drive));
    };

    const std::string Sys = CurrentSystemRoots().Sys;
    for (int N = 0; N <= 15; ++N) {
        const std::string Candidate = "/dev/sr" + std::to_string(N);
        std::string Label = "Drive " + std::to_string(N) + ": " + Candidate;
        const std::string Device = Sys + "/class/block/sr" + std::to_string(N) + "/device/";
        // A missing sysfs file reads as empty text, so the default label stays when both are
        // absent.
        const std::string Vendor = Trim(ReadFirstLine(Device + "vendor"));
        const std::string Model = Trim(ReadFirstLine(Device + "model"));
        // Vendor "V" and model "M" give "V M (/dev/sr0)"; the outer Trim removes the joining blank
        // when one of them is empty.
        if (!Vendor.empty() || !Model.empty())
            Label = Trim(Vendor + " " + Model) + " (" + Candidate + ")";
        Add(Candidate, Label);
    }
    Add("/dev/cdrom", "cdrom");
    Add("/dev/dvd", "dvd");
    return Drives;
}

bool AudioCDRipperService::EjectDrive(const std::string& OpaqueID) const
{
    // An unknown identifier, a missing eject tool and a nonzero exit code all return false.
    const auto It = DrivePaths.find(OpaqueID);
    if (It == DrivePaths.end())
        return false;
    const std::string Eject = FindTool(std::string("eject"));
    if (Eject.empty())
        return false;
    // RunCommand needs a flag to watch. Nothing sets this one, so the caller waits until the tool
    // ends.
    const std::atomic<bool> NeverCancel{false};
    return RunCommand({Eject, DriveNodeFile(It->second)}, NeverCancel).ExitCode == 0;
}

// Returns 0 when the drive is unknown or no thread could be started. Any other handle has to be
// given back with ReleaseScan or ReleaseOwner.
AudioCDRipperService::ScanHandle AudioCDRipperService::ScanBegin(std::uintptr_t Owner, const std::string& OpaqueDriveID)
{
    const auto It = DrivePaths.find(OpaqueDriveID);
    if (It == DrivePaths.end())
        return 0;
    auto Operation = std::make_shared<ScanOperation>();
    Operation->Owner = Owner;
    Operation->DevicePath = It->second;
    // A number is used up even when the thread fails to start, so a handle is not given out twice.
    const ScanHandle Handle = NextScanHandle++;
    Scans[Handle] = Operation;
    try {
        // The thread stores its own copies of the shared pointer and the path, so the references
        // RunScan takes stay valid for as long as it runs.
        Operation->Worker = std::thread(RunScan, Operation, Operation->DevicePath);
    } catch (...) {
        // No thread to be had: nothing was started.
        Scans.erase(Handle);
        return 0;
    }
    return Handle;
}

// Runs on the worker thread. Everything is inside the try block because an exception leaving a
// thread's function ends the program.
void AudioCDRipperService::RunScan(const std::shared_ptr<ScanOperation>& Operation, const std::string& DevicePath)
{
    // State and message change under one lock, so a reader does not see a new state with an old
    // message.
    const auto Publish = [&](ScanState State, const std::string& Message) {
        std::lock_guard<std::mutex> Lock(Operation->Mutex);
        Operation->Snapshot.State = State;
        Operation->Snapshot.Message = Message;
    };
    try {
        Publish(ScanState::Running, "Scanning optical disc\u2026");
        const std::string Tool = FindTool(std::string("cdparanoia"));
        if (Tool.empty()) {
            Publish(ScanState::Failed, "cdparanoia not found. Install cdparanoia to scan Audio CDs.");
            return;
        }
        // -Q only queries the table of contents; nothing is ripped. The mutex is not held while
        // the tool runs, so snapshots can still be read and a cancel still gets through.
        const CommandResult Result = RunCommand({Tool, "-d", DriveNodeFile(DevicePath), "-Q"}, Operation->CancelRequested);
        std::vector<CDTrackInfo> Tracks = ParseCdparanoiaToc(Result.Output);
        std::lock_guard<std::mutex> Lock(Operation->Mutex);
        ScanSnapshot& S = Operation->Snapshot;
        // Tested before the exit code, because a tool that was stopped may also report failure,
        // and the user should see a cancel.
        if (Result.Cancelled) {
            S.State = ScanState::Cancelled;
            S.Message = "Scan cancelled.";
        } else if (Result.ExitCode != 0 || Tracks.empty()) {
            // A nonzero exit code fails the scan even if some rows were parsed, and so does a
            // clean exit without tracks.
            S.State = ScanState::Failed;
            S.Message = "No audio CD TOC was found.";
        } else {
            S.State = ScanState::Completed;
            S.HasAudioDisc = true;
            S.Message = "Audio CD ready: " + std::to_string(Tracks.size()) + " tracks.";
            S.Tracks = std::move(Tracks);
            // Placeholders until UpdateMetadata or ApplyMetadataCandidate replaces them.
            S.Metadata = DiscMetadata{"Unknown Artist", "Unknown Album", "", ""};
        }
    } catch (...) {
        // Out of memory at worst; the operation still ends.
        std::lock_guard<std::mutex> Lock(Operation->Mutex);
        // The lock taken inside the try block was already released by unwinding, so taking it
        // again here cannot deadlock.
        Operation->Snapshot.State = ScanState::Failed;
        Operation->Snapshot.Message = "No audio CD TOC was found.";
    }
}

bool AudioCDRipperService::GetScanSnapshot(std::uintptr_t Owner, ScanHandle Handle, ScanSnapshot& Output) const
{
    const auto Operation = Resolve(Scans, Owner, Handle);
    if (!Operation)
        return false;
    std::lock_guard<std::mutex> Lock(Operation->Mutex);
    // A full copy made under the lock: the caller may keep it while the worker or an edit changes
    // the original.
    Output = Operation->Snapshot;
    return true;
}

bool AudioCDRipperService::UpdateMetadata(std::uintptr_t Owner, ScanHandle Handle, const DiscMetadata& Metadata)
{
    const auto Operation = Resolve(Scans, Owner, Handle);
    if (!Operation)
        return false;
    std::lock_guard<std::mutex> Lock(Operation->Mutex);
    // Edits wait for Completed, because the worker writes the metadata and tracks itself when it
    // finishes and would overwrite them.
    if (Operation->Snapshot.State != ScanState::Completed)
        return false;
    Operation->Snapshot.Metadata = Metadata;
    return true;
}

bool AudioCDRipperService::UpdateTrack(std::uintptr_t Owner, ScanHandle Handle, std::uint32_t Number,
                                       const std::string& Title, const std::string& Artist, bool Selected)
{
    const auto Operation = Resolve(Scans, Owner, Handle);
    if (!Operation || Number == 0)
        return false;
    std::lock_guard<std::mutex> Lock(Operation->Mutex);
    if (Operation->Snapshot.State != ScanState::Completed)
        return false;
    for (CDTrackInfo& Track : Operation->Snapshot.Tracks) {
        // Number is the track's number on the disc, not its position in the list. The sign is
        // checked before the cast, which would turn a negative number into a large one.
        if (Track.Number >= 0 && static_cast<std::uint32_t>(Track.Number) == Number) {
            Track.Title = Title;
            Track.Artist = Artist;
            Track.Selected = Selected;
            return true;
        }
    }
    return false;
}

// Only raises the flag and returns at once. The state changes later, when the worker notices, and
// the handle still has to be released.
bool AudioCDRipperService::CancelScan(std::uintptr_t Owner, ScanHandle Handle)
{
    const auto Operation = Resolve(Scans, Owner, Handle);
    if (!Operation)
        return false;
    Operation->CancelRequested = true;
    return true;
}

bool AudioCDRipperService::ReleaseScan(std::uintptr_t Owner, ScanHandle Handle)
{
    // Blocks until the worker has ended, so the call can take as long as the tool needs to stop.
    return ReleaseFrom(Scans, Owner, Handle);
}

bool AudioCDRipperService::ReleaseRip(std::uintptr_t Owner, RipHandle Handle)
{
    return ReleaseFrom(Rips, Owner, Handle);
}

void AudioCDRipperService::ReleaseOwner(std::uintptr_t Owner)
{
    // The order between the maps is free: a lookup works on its own copy of the tracks and does
    // not need its scan to exist.
    ReleaseAllOf(Rips, Owner);
    ReleaseAllOf(MetadataLookups, Owner);
    ReleaseAllOf(Scans, Owner);
}

AudioCDRipperService::MetadataLookupHandle AudioCDRipperService::MetadataLookupBegin(std::uintptr_t Owner, ScanHandle Scan,
                                                                                     const std::string& Email)
{
    // The lookup starts from a copy of the finished scan. Later edits, or releasing the scan, do
    // not affect it.
    ScanSnapshot Disc;
    if (!GetScanSnapshot(Owner, Scan, Disc) || Disc.State != ScanState::Completed)
        return 0;
    auto Operation = std::make_shared<MetadataLookupOperation>();
    Operation->Owner = Owner;
    const MetadataLookupHandle Handle = NextMetadataLookupHandle++;
    MetadataLookups[Handle] = Operation;
    const std::string Identity = Email.empty() ? std::string(kDefaultCddbEmail) : Email;
    try {
        // The tracks are moved into the thread's own storage; Disc is not used afterwards.
        Operation->Worker = std::thread(RunMetadataLookup, Operation, std::move(Disc.Tracks), Identity);
    } catch (...) {
        MetadataLookups.erase(Handle);
        return 0;
    }
    return Handle;
}

void AudioCDRipperService::RunMetadataLookup(const std::shared_ptr<MetadataLookupOperation>& Operation,
                                             const std::vector<CDTrackInfo>& Tracks, const std::string& Identity)
{
    // Publishes state, message and candidates under one lock, so Completed is not seen without its
    // list. Leaving out the candidates empties the list. It serves for the Running state as well
    // as for the endings.
    const auto Finish = [&](MetadataLookupState State, const std::string& Message,
                            std::vector<CDRipCddbEntry> Candidates = {}) {
        std::lock_guard<std::mutex> Lock(Operation->Mutex);
        Operation->Snapshot.State = State;
        Operation->Snapshot.Message = Message;
        Operation->Snapshot.Candidates = std::move(Candidates);
    };
    try {
        Finish(MetadataLookupState::Running, "Looking up CDDB metadata\u2026");
        const std::string Curl = FindTool(std::string("curl"));
        if (Curl.empty())
            return Finish(MetadataLookupState::Failed, "curl not found; CDDB lookup needs curl.");
        int TotalSeconds = 0;
        // Empty when there are no tracks or the computed total is 0 seconds. TotalSeconds is
        // filled by the same call and goes into the query below.
        const std::string DiscId = CddbDiscId(Tracks, TotalSeconds);
        if (DiscId.empty())
            return Finish(MetadataLookupState::Failed, "Could not compute CDDB disc ID from the disc TOC.");
        CddbGathering Found = GatherCddbCandidates(Curl, CddbQueryCommand(Tracks, DiscId, TotalSeconds),
                                                   CddbHello(Identity), Operation->CancelRequested);
        switch (Found.Result) {
        case CddbGathering::Outcome::Cancelled:
            return Finish(MetadataLookupState::Cancelled, "CDDB lookup cancelled.");
        case CddbGathering::Outcome::QueryFailed:
            return Finish(MetadataLookupState::Failed, "CDDB query failed: " + FirstLine(Found.QueryOutput));
        case CddbGathering::Outcome::NoMatch:
            return Finish(MetadataLookupState::Failed,
                          "No CDDB match for disc ID " + DiscId + ". Response: " + FirstLine(Found.QueryOutput));
        case CddbGathering::Outcome::NoUsable:
            // A failed read explains the missing metadata better than the general message, so it
            // is reported first.
            return Finish(MetadataLookupState::Failed,
                          Found.bReadFailed ? "CDDB read failed: " + Found.ReadFailure
                                            : "CDDB returned matches, but no usable metadata fields were present.");
        case CddbGathering::Outcome::Found:
            break;
        }
        // Built before the next call because that one moves Entries away; within a single call the
        // order of the two arguments would not be fixed.
        const std::string Message = "CDDB found " + std::to_string(Found.Entries.size()) + " match(es).";
        Finish(MetadataLookupState::Completed, Message, std::move(Found.Entries));
    } catch (...) {
        Finish(MetadataLookupState::Failed, "CDDB lookup failed.");
    }
}

bool AudioCDRipperService::GetMetadataLookupSnapshot(std::uintptr_t Owner, MetadataLookupHandle Handle,
                                                     MetadataLookupSnapshot& Output) const
{
    const auto Operation = Resolve(MetadataLookups, Owner, Handle);
    if (!Operation)
        return false;
    std::lock_guard<std::mutex> Lock(Operation->Mutex);
    Output = Operation->Snapshot;
    return true;
}

bool AudioCDRipperService::CancelMetadataLookup(std::uintptr_t Owner, MetadataLookupHandle Handle)
{
    const auto Operation = Resolve(MetadataLookups, Owner, Handle);
    if (!Operation)
        return false;
    Operation->CancelRequested = true;
    return true;
}

bool AudioCDRipperService::ReleaseMetadataLookup(std::uintptr_t Owner, MetadataLookupHandle Handle)
{
    return ReleaseFrom(MetadataLookups, Owner, Handle);
}

// Both handles must belong to Owner. CandidateIndex counts from zero in the order of the lookup
// snapshot's Candidates.
bool AudioCDRipperService::ApplyMetadataCandidate(std::uintptr_t Owner, ScanHandle Scan, MetadataLookupHandle Lookup,
                                                  std::size_t CandidateIndex)
{
    const auto LookupOperation = Resolve(MetadataLookups, Owner, Lookup);
    const auto ScanOperationPtr = Resolve(Scans, Owner, Scan);
    if (!LookupOperation || !ScanOperationPtr)
        return false;
    // The lookup's data is copied under its own mutex, which is released before the scan's is
    // taken. The two locks are never held together here, so this function cannot deadlock through
    // their order.
    MetadataLookupSnapshot Found;
    {
        std::lock_guard<std::mutex> Lock(LookupOperation->Mutex);
        Found = LookupOperation->Snapshot;
    }
    if (Found.State != MetadataLookupState::Completed || CandidateIndex >= Found.Candidates.size())
        return false;
    const CDRipCddbEntry& Candidate = Found.Candidates[CandidateIndex];
    std::lock_guard<std::mutex> Lock(ScanOperationPtr->Mutex);
    ScanSnapshot& Disc = ScanOperationPtr->Snapshot;
    if (Disc.State != ScanState::Completed)
        return false;
    // All four fields are replaced, so an empty year or genre in the candidate clears the earlier
    // one.
    Disc.Metadata = DiscMetadata{Candidate.AlbumArtist, Candidate.AlbumTitle, Candidate.Year, Candidate.Genre};
    // Titles are matched by position: the first title goes to the lowest-numbered track. The
    // shorter list ends the loop, and an empty title leaves the track's present one. Artist and
    // selection are not touched.
    for (std::size_t I = 0; I < Disc.Tracks.size() && I < Candidate.TrackTitles.size(); ++I)
        if (!Candidate.TrackTitles[I].empty())
            Disc.Tracks[I].Title = Candidate.TrackTitles[I];
    return true;
}
