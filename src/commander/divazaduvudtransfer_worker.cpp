// The local transfer worker: counts a plan, then copies or moves every item with progress,
// conflict questions, cancel and pacing on removable destinations, and finishes the job.
//
// Sections, in order: [Seams], [Helpers], [Conflict], [Cdda], [Scan], [Copy], [Run]
//
// Symbolic links are never followed: a link is counted, copied and removed as the link
// itself, wherever it points. Files and directories are created with their source's
// permission bits from the start. Every file (and link) is written under a temporary name
// beside its destination and renamed there once complete (divazaduvudops_copy.cpp): a copy
// that stops anywhere leaves the destination as it was or the whole new file, never part of
// one. Files keep their holes; files, links and created directories keep their times.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <system_error>
#include <thread>

#include "commander/cdda_device.h"
#include "commander/divazaduvudops_internal.h"
#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "core/core.h"
#include "core/job_system.h"
#include "services/system_roots.h"

namespace fs = std::filesystem;
using Action = DIVazaduvudTransferConflictAction;
using Policy = DIVazaduvudTransferConflictPolicy;
using TransferStage = DIVazaduvudTransferStage;
using Job = DIVazaduvudTransferJob;

// ----
// [Seams]
// ----
// Pacing clock and sleep, an injected read failure.

namespace {

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RealSleep(std::int64_t Nanoseconds)
{
    timespec Request{static_cast<time_t>(Nanoseconds / 1000000000), static_cast<long>(Nanoseconds % 1000000000)};
    timespec Remaining{};
    // A signal cuts the sleep short: sleep again for what is left.
    while (::nanosleep(&Request, &Remaining) != 0 && errno == EINTR)
        Request = Remaining;
}

std::atomic<divazaduvudtransfer_internal::PacingClockFunction> gPacingClock{nullptr};
std::atomic<divazaduvudtransfer_internal::PacingSleepFunction> gPacingSleep{nullptr};
std::atomic<std::int64_t> gReadFailureOffset{-1};

std::int64_t PacingNow()
{
    const auto Clock = gPacingClock.load();
    return Clock ? Clock() : SteadyNanoseconds();
}

void PacingSleep(std::int64_t Nanoseconds)
{
    const auto Sleep = gPacingSleep.load();
    Sleep ? Sleep(Nanoseconds) : RealSleep(Nanoseconds);
}

} // namespace

namespace divazaduvudtransfer_internal {

PacingClockFunction SetPacingClock(PacingClockFunction Clock)
{
    return gPacingClock.exchange(Clock);
}

PacingSleepFunction SetPacingSleep(PacingSleepFunction Sleep)
{
    return gPacingSleep.exchange(Sleep);
}

void SetSourceReadFailureOffset(std::int64_t Offset)
{
    gReadFailureOffset = Offset;
}

} // namespace divazaduvudtransfer_internal

// ----
// [Helpers]
// ----
// Statuses, removal, parents, idle I/O priority, removable destinations.

namespace {

constexpr std::size_t kTransferBufferBytes = 262144;
constexpr std::uint64_t kInteractiveCopyBytesPerSecond = 6291456;

enum class TransferCopyResult
{
    Succeeded = 0,
    Skipped = 1,
    Failed = 2,
};

struct TransferTotals
{
    std::uint64_t ItemCount = 0;
    std::uint64_t ByteCount = 0;
};

std::string SystemText(int Errno)
{
    return std::error_code(Errno, std::generic_category()).message();
}

// 0, or the errno of lstat.
int StatusNoFollow(const fs::path& Path, struct stat& Status)
{
    return ::lstat(Path.c_str(), &Status) == 0 ? 0 : errno;
}

const std::string kCanceledText = "Transfer canceled.";

// Removes whatever entry is at Path, a directory with its contents; links are removed as
// links. Missing is fine.
bool RemovePathIfPresent(const fs::path& Path, std::string& ErrorMessage)
{
    struct stat Status{};
    if (const int Errno = StatusNoFollow(Path, Status); Errno != 0) {
        if (Errno == ENOENT)
            return true;
        ErrorMessage = SystemText(Errno);
        return false;
    }
    std::error_code Error;
    if (S_ISDIR(Status.st_mode))
        fs::remove_all(Path, Error);
    else if (::unlink(Path.c_str()) != 0)
        Error = std::error_code(errno, std::generic_category());
    if (Error) {
        ErrorMessage = Error.message();
        return false;
    }
    return true;
}

// The directories that this run has swept of stale temporaries or created itself. Set up
// by the run on its own thread.
thread_local std::unordered_set<std::string>* tSweptDirectories = nullptr;

bool EnsureDestinationParent(const fs::path& Destination, std::string& ErrorMessage)
{
    const fs::path Parent = Destination.parent_path();
    if (Parent.empty())
        return true;
    // A directory this run made or swept was there already: the files of a tree ask for it once.
    if (tSweptDirectories && tSweptDirectories->count(Parent.native()) != 0)
        return true;
    std::error_code Error;
    fs::create_directories(Parent, Error);
    if (Error) {
        ErrorMessage = "Failed to create destination directory: " + Error.message();
        return false;
    }
    return true;
}

// Idle I/O class for the calling thread while it lives; the earlier priority comes back.
class ScopedIdleIoPriority
{
public:
    ScopedIdleIoPriority()
    {
        PreviousPriority = static_cast<int>(::syscall(SYS_ioprio_get, kWhoProcess, 0));
        if (PreviousPriority >= 0)
            Changed = ::syscall(SYS_ioprio_set, kWhoProcess, 0, kIdleClass << kClassShift) == 0;
    }
    ~ScopedIdleIoPriority()
    {
        if (Changed)
            ::syscall(SYS_ioprio_set, kWhoProcess, 0, PreviousPriority);
    }
    ScopedIdleIoPriority(const ScopedIdleIoPriority&) = delete;
    ScopedIdleIoPriority& operator=(const ScopedIdleIoPriority&) = delete;

    int PreviousPriority = -1;
    bool Changed = false;

private:
    // With id 0, "process" means the calling thread.
    static constexpr int kWhoProcess = 1;
    static constexpr int kIdleClass = 3;
    static constexpr int kClassShift = 13;
};

// What the devices of one run answered, so that a tree of small files asks each once. Set
// up by the run on its own thread.
thread_local std::vector<std::pair<dev_t, bool>>* tRemovableDevices = nullptr;

// Whether the block device holding the destination's file system says it is removable.
// Only that device is asked: a partition of a removable disk is not.
bool IsRemovableDestination(const fs::path& Destination)
{
    struct stat Status{};
    const fs::path Probe = ::stat(Destination.c_str(), &Status) == 0 ? Destination : Destination.parent_path();
    if (Probe.empty() || ::stat(Probe.c_str(), &Status) != 0)
        return false;
    if (tRemovableDevices)
        for (const auto& [Device, bRemovable] : *tRemovableDevices)
            if (Device == Status.st_dev)
                return bRemovable;
    const std::string File = CurrentSystemRoots().Sys + "/dev/block/" + std::to_string(major(Status.st_dev)) + ":" +
                             std::to_string(minor(Status.st_dev)) + "/removable";
    std::ifstream Stream(File);
    int Value = 0;
    const bool bRemovable = Stream && (Stream >> Value) && Value == 1;
    if (tRemovableDevices)
        tRemovableDevices->emplace_back(Status.st_dev, bRemovable);
    return bRemovable;
}

// The same for a new entry in Directory, asked once per directory of a run.
thread_local std::unordered_map<std::string, bool>* tRemovableDirectories = nullptr;

bool IsRemovableDirectory(const fs::path& Directory)
{
    if (tRemovableDirectories)
        if (const auto Found = tRemovableDirectories->find(Directory.native()); Found != tRemovableDirectories->end())
            return Found->second;
    const bool bRemovable = IsRemovableDestination(Directory);
    if (tRemovableDirectories)
        tRemovableDirectories->emplace(Directory.native(), bRemovable);
    return bRemovable;
}

// Temporaries that killed copies left in Directory go before the run writes there first.
void SweepDirectoryOnce(const fs::path& Directory)
{
    if (tSweptDirectories && !tSweptDirectories->insert(Directory.native()).second)
        return;
    divazaduvudops_internal::SweepStaleTemporaryCopies(Directory);
}

// A directory this run made holds no temporary of an earlier one.
void MarkDirectorySwept(const fs::path& Directory)
{
    if (tSweptDirectories)
        tSweptDirectories->insert(Directory.native());
}

// Where the file for a destination is written and what it replaces.
struct FileDestination
{
    fs::path Target;        // the name the finished file is renamed to
    bool bReplaces = false; // an entry is there and goes with that rename
    struct stat Replaced{}; // its status (behind a link, the file's)
};

// A link to a regular file stays: the file behind it is the one replaced. Any other entry
// is replaced itself. 0, or the errno of reading the destination's status.
int ResolveFileDestination(const fs::path& Destination, FileDestination& Out)
{
    Out = {};
    Out.Target = Destination;
    const int Errno = StatusNoFollow(Destination, Out.Replaced);
    if (Errno == ENOENT)
        return 0;
    if (Errno != 0)
        return Errno;
    Out.bReplaces = true;
    if (S_ISLNK(Out.Replaced.st_mode)) {
        std::error_code Error;
        const fs::path Resolved = fs::canonical(Destination, Error);
        struct stat Behind{};
        if (!Error && ::stat(Resolved.c_str(), &Behind) == 0 && S_ISREG(Behind.st_mode)) {
            Out.Target = Resolved;
            Out.Replaced = Behind;
        }
    }
    return 0;
}

bool ReplacesRegularFile(const FileDestination& Place)
{
    return Place.bReplaces && S_ISREG(Place.Replaced.st_mode);
}

// A replaced file's owner, and its bits without any the new content's Mode lacks, as an
// overwrite in place would have left them.
void KeepReplacedFileAttributes(const FileDestination& Place, mode_t Mode,
                                divazaduvudops_internal::TemporaryFileBeside::Finish& Finish)
{
    if (!ReplacesRegularFile(Place))
        return;
    Finish.bExactMode = true;
    Finish.Mode = Place.Replaced.st_mode & Mode & 07777;
    Finish.bOwner = true;
    Finish.Uid = Place.Replaced.st_uid;
    Finish.Gid = Place.Replaced.st_gid;
}

std::string PlaceFailureText(const fs::path& Target, int Errno)
{
    return "Failed to rename the finished copy to '" + Target.native() + "': " + SystemText(Errno);
}

// ----
// [Conflict]
// ----
// Existing destinations and skipped trees.

// An entry at Destination, the link itself counting: a dangling link is in the way too.
// 0 when something is there, ENOENT when not, another errno when it cannot be told.
int DestinationPresence(const fs::path& Destination)
{
    struct stat Status{};
    return StatusNoFollow(Destination, Status);
}

enum class Presence
{
    Free,
    Taken,
    Unknown, // the sentence is in the error message
};

Presence CheckDestination(const fs::path& Destination, std::string& ErrorMessage)
{
    const int Errno = DestinationPresence(Destination);
    if (Errno == ENOENT)
        return Presence::Free;
    if (Errno == 0)
        return Presence::Taken;
    ErrorMessage = "Failed checking destination '" + Destination.native() + "': " + SystemText(Errno);
    return Presence::Unknown;
}

// Publishes the question and waits for the answer; false when the transfer is canceled.
bool AskUser(Job& J, const DIVazaduvudTransferConflict& Conflict, Action& OutAnswer, std::string& OutRenamePath,
             std::string& ErrorMessage)
{
    OutAnswer = Action::Cancel;
    if (J.WaitForConflict(Conflict, OutAnswer, OutRenamePath))
        return true;
    ErrorMessage = kCanceledText;
    return false;
}

bool ResolveLocalDirectoryConflict(Job& J, const fs::path& Source, const fs::path& Destination, Policy ConflictPolicy,
                                   bool& OutSkip, std::string& ErrorMessage)
{
    OutSkip = false;
    const Presence Found = CheckDestination(Destination, ErrorMessage);
    if (Found != Presence::Taken)
        return Found == Presence::Free;
    // The policy Skip skips files, never directories.
    if (ConflictPolicy != Policy::Ask)
        return true;
    Action Answer = Action::Cancel;
    std::string RenamePath;
    if (!AskUser(J, MakeLocalConflict(DIVazaduvudTransferConflictKind::Directory, Source, Destination), Answer,
                 RenamePath, ErrorMessage))
        return false;
    if (Answer == Action::Skip || Answer == Action::SkipAll) {
        OutSkip = true;
        return true;
    }
    if (Answer == Action::Merge || Answer == Action::MergeAll)
        return true;
    ErrorMessage = "Invalid directory merge decision.";
    return false;
}

bool ShouldOverwriteOlder(const DIVazaduvudTransferConflict& Conflict)
{
    return Conflict.bSourceHasModifiedTime && Conflict.bDestinationHasModifiedTime &&
           Conflict.SourceModifiedTicks > Conflict.DestinationModifiedTicks;
}

bool LocalFilesHaveSameContent(const fs::path& Source, const fs::path& Destination)
{
    // Only two regular files are compared; a link is never read through, so it is replaced.
    struct stat SourceStatus{}, DestinationStatus{};
    if (StatusNoFollow(Source, SourceStatus) != 0 || StatusNoFollow(Destination, DestinationStatus) != 0 ||
        !S_ISREG(SourceStatus.st_mode) || !S_ISREG(DestinationStatus.st_mode))
        return false;
    std::error_code Error;
    const std::uintmax_t SourceSize = fs::file_size(Source, Error);
    if (Error)
        return false;
    const std::uintmax_t DestinationSize = fs::file_size(Destination, Error);
    if (Error || SourceSize != DestinationSize)
        return false;
    std::ifstream A(Source, std::ios::binary);
    std::ifstream B(Destination, std::ios::binary);
    if (!A || !B)
        return false;
    std::vector<char> BufferA(kTransferBufferBytes);
    std::vector<char> BufferB(kTransferBufferBytes);
    while (!A.fail()) {
        A.read(BufferA.data(), static_cast<std::streamsize>(BufferA.size()));
        B.read(BufferB.data(), static_cast<std::streamsize>(BufferB.size()));
        const std::streamsize CountA = A.gcount();
        if (CountA != B.gcount())
            return false;
        if (CountA == 0)
            break;
        if (std::memcmp(BufferA.data(), BufferB.data(), static_cast<std::size_t>(CountA)) != 0)
            return false;
    }
    return !A.bad() && !B.bad();
}

bool ResolveLocalFileConflict(Job& J, const fs::path& Source, const fs::path& Destination, Policy ConflictPolicy,
                              fs::path& OutDestination, bool& OutSkip, std::string& ErrorMessage)
{
    OutDestination = Destination;
    OutSkip = false;
    const Presence Found = CheckDestination(Destination, ErrorMessage);
    if (Found != Presence::Taken)
        return Found == Presence::Free;
    const DIVazaduvudTransferConflict Conflict =
        MakeLocalConflict(DIVazaduvudTransferConflictKind::File, Source, Destination);
    if (ConflictPolicy == Policy::Skip) {
        OutSkip = true;
        return true;
    }
    if (ConflictPolicy == Policy::Overwrite)
        return true;
    Action Answer = Action::Cancel;
    std::string RenamePath;
    if (!AskUser(J, Conflict, Answer, RenamePath, ErrorMessage))
        return false;
    switch (Answer) {
    case Action::Skip:
    case Action::SkipAll:
        OutSkip = true;
        return true;
    case Action::Overwrite:
    case Action::OverwriteAll:
        return true;
    case Action::Rename: {
        if (RenamePath.empty()) {
            ErrorMessage = "Rename target cannot be empty.";
            return false;
        }
        OutDestination = fs::path(RenamePath);
        const int RenameErrno = DestinationPresence(OutDestination);
        if (RenameErrno == 0) {
            ErrorMessage = "Rename target already exists: " + RenamePath;
            return false;
        }
        if (RenameErrno != ENOENT) {
            ErrorMessage = "Failed checking rename target: " + SystemText(RenameErrno);
            return false;
        }
        return true;
    }
    case Action::CompareByContent:
        OutSkip = LocalFilesHaveSameContent(Source, Destination);
        return true;
    case Action::OverwriteAllOlder:
        OutSkip = !ShouldOverwriteOlder(Conflict);
        return true;
    default:
        ErrorMessage = "Invalid file conflict decision.";
        return false;
    }
}

// Counts a skipped path and everything beneath it as done.
bool MarkSkippedPath(const fs::path& Path, Job& J, std::string& ErrorMessage)
{
    struct stat Status{};
    if (const int Errno = StatusNoFollow(Path, Status); Errno != 0) {
        ErrorMessage = SystemText(Errno);
        return false;
    }
    const std::string Text = Path.native();
    if (S_ISDIR(Status.st_mode)) {
        J.SetCurrentPath(Text, 0);
        J.MarkItemsSkipped(1);
        std::error_code Error;
        fs::directory_iterator Iterator(Path, fs::directory_options::skip_permission_denied, Error);
        for (const fs::directory_iterator End; !Error && Iterator != End; Iterator.increment(Error)) {
            if (!MarkSkippedPath(Iterator->path(), J, ErrorMessage))
                return false;
        }
        return true;
    }
    if (S_ISREG(Status.st_mode)) {
        const auto Size = static_cast<std::uint64_t>(Status.st_size);
        J.SetCurrentPath(Text, Size);
        if (Size > 0) {
            J.AddBytesDone(Size);
            J.SetCurrentFileProgress(Size, Size);
        }
        J.MarkItemsSkipped(1);
        return true;
    }
    J.SetCurrentPath(Text, 0);
    J.MarkItemsSkipped(1);
    return true;
}

// ----
// [Cdda]
// ----
// audio-CD tracks as WAV files.

constexpr int kFramesPerRead = 16;
constexpr int kMsfOffsetFrames = 150; // table-of-contents times count from 2 s before sector 0

void WriteLe32(std::ostream& Out, std::uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.put(static_cast<char>((Value >> Shift) & 0xFF));
}

void WriteLe16(std::ostream& Out, std::uint16_t Value)
{
    Out.put(static_cast<char>(Value & 0xFF));
    Out.put(static_cast<char>((Value >> 8) & 0xFF));
}

// 44 bytes: RIFF, a 16-byte PCM format chunk for 44.1 kHz 16-bit stereo, the data chunk's head.
void WriteWavHeader(std::ostream& Out, std::uint32_t DataBytes)
{
    Out.write("RIFF", 4);
    WriteLe32(Out, DataBytes + 36);
    Out.write("WAVE", 4);
    Out.write("fmt ", 4);
    WriteLe32(Out, 16);
    WriteLe16(Out, 1);
    WriteLe16(Out, 2);
    WriteLe32(Out, 44100);
    WriteLe32(Out, 176400);
    WriteLe16(Out, 4);
    WriteLe16(Out, 16);
    Out.write("data", 4);
    WriteLe32(Out, DataBytes);
}

int EntryFrames(const CddaTocEntry& Entry)
{
    return CddaMsfToFrames(Entry.Minute, Entry.Second, Entry.Frame) - kMsfOffsetFrames;
}

bool GetCddaTrackFrameRange(const std::string& Source, int& OutStartFrame, int& OutEndFrame,
                            std::string& ErrorMessage)
{
    OutStartFrame = 0;
    OutEndFrame = 0;
    const std::string Device = DIVazaduvudCddaDeviceFromPath(Source);
    const int Track = DIVazaduvudCddaTrackFromPath(Source);
    if (Device.empty() || Track <= 0) {
        ErrorMessage = "Invalid audio CD track path.";
        return false;
    }
    int Errno = 0;
    const std::unique_ptr<CddaDevice> Drive = CddaOpenDevice(Device, Errno);
    if (!Drive) {
        ErrorMessage = "Could not open CD drive " + Device + ": " + SystemText(Errno);
        return false;
    }
    CddaTocHeader Header;
    if (const int Error = Drive->ReadTocHeader(Header); Error != 0) {
        ErrorMessage = "No readable audio CD TOC in " + Device + ": " + SystemText(Error);
        return false;
    }
    if (Track < Header.FirstTrack || Track > Header.LastTrack) {
        ErrorMessage = "Audio CD track is outside the disc TOC.";
        return false;
    }
    CddaTocEntry Entry;
    if (const int Error = Drive->ReadTocEntry(static_cast<unsigned char>(Track), Entry); Error != 0) {
        ErrorMessage = "Could not read audio CD track start: " + SystemText(Error);
        return false;
    }
    if (Entry.Control & CddaDataTrackBit) {
        ErrorMessage = "Selected CD track is a data track, not audio.";
        return false;
    }
    OutStartFrame = EntryFrames(Entry);
    const unsigned char Next = Track == Header.LastTrack ? CddaLeadOutTrack : static_cast<unsigned char>(Track + 1);
    CddaTocEntry End;
    if (const int Error = Drive->ReadTocEntry(Next, End); Error != 0) {
        ErrorMessage = "Could not read audio CD track end: " + SystemText(Error);
        return false;
    }
    OutEndFrame = EntryFrames(End);
    // A start before sector 0 is as invalid as an end before the start: no request may ask
    // for a negative address.
    if (OutEndFrame <= OutStartFrame || OutStartFrame < 0) {
        ErrorMessage = "Audio CD track has an invalid frame range.";
        return false;
    }
    return true;
}

std::uint64_t CddaTrackBytes(int StartFrame, int EndFrame)
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(EndFrame) - StartFrame) * CddaBytesPerFrame;
}

bool ExtractCddaTrackToWav(const std::string& Source, const fs::path& Destination, Job& J, std::string& ErrorMessage)
{
    if (J.IsCancelRequested()) {
        ErrorMessage = kCanceledText;
        return false;
    }
    if (!EnsureDestinationParent(Destination, ErrorMessage))
        return false;
    int Start = 0;
    int End = 0;
    if (!GetCddaTrackFrameRange(Source, Start, End, ErrorMessage))
        return false;
    std::uint32_t DataBytes = 0;
    if (!divazaduvudtransfer_internal::CddaWavDataBytes(Start, End, DataBytes)) {
        ErrorMessage = "Audio CD track is too large for a standard WAV file.";
        return false;
    }
    const std::string Device = DIVazaduvudCddaDeviceFromPath(Source);
    int Errno = 0;
    const std::unique_ptr<CddaDevice> Drive = CddaOpenDevice(Device, Errno);
    if (!Drive) {
        ErrorMessage = "Could not open CD drive " + Device + ": " + SystemText(Errno);
        return false;
    }
    // Written beside the destination and renamed there once whole; a directory in the way
    // stays and fails the track.
    FileDestination Place;
    divazaduvudops_internal::TemporaryFileBeside Out;
    if (ResolveFileDestination(Destination, Place) != 0 || (Place.bReplaces && S_ISDIR(Place.Replaced.st_mode))) {
        ErrorMessage = "Failed to open destination WAV file.";
        return false;
    }
    SweepDirectoryOnce(Place.Target.parent_path());
    if (Out.Create(Place.Target, 0666) != 0) {
        ErrorMessage = "Failed to open destination WAV file.";
        return false;
    }
    // Every failure from here on removes the file: no header may describe missing data.
    const auto Abandon = [&](std::string Text) {
        Out.Abandon();
        ErrorMessage = std::move(Text);
        return false;
    };
    std::ostringstream Header;
    WriteWavHeader(Header, DataBytes);
    const std::string HeaderBytes = Header.str();
    if (!divazaduvudops_internal::WriteAll(Out.Descriptor(), HeaderBytes.data(), HeaderBytes.size()))
        return Abandon("Failed to write WAV header.");
    J.SetCurrentPath(Source, DataBytes);
    std::vector<unsigned char> Buffer(static_cast<std::size_t>(kFramesPerRead) * CddaBytesPerFrame, 0);
    for (int Frame = Start; Frame < End;) {
        if (J.IsCancelRequested())
            return Abandon(kCanceledText);
        const int Count = std::min(kFramesPerRead, End - Frame);
        if (const int Error = Drive->ReadAudio(Frame, Count, Buffer.data()); Error != 0)
            return Abandon("Failed reading audio CD sectors: " + SystemText(Error));
        const auto Bytes = static_cast<std::size_t>(Count) * CddaBytesPerFrame;
        if (!divazaduvudops_internal::WriteAll(Out.Descriptor(), reinterpret_cast<const char*>(Buffer.data()), Bytes))
            return Abandon("Failed while writing WAV data.");
        J.AddBytesDone(Bytes);
        Frame += Count;
    }
    divazaduvudops_internal::TemporaryFileBeside::Finish Finish;
    Finish.bReplace = Place.bReplaces;
    KeepReplacedFileAttributes(Place, 07777, Finish);
    if (const divazaduvudops_internal::FileCopyResult Committed = Out.Commit(Finish); !Committed) {
        ErrorMessage = Committed.Failure == divazaduvudops_internal::FileCopyFailure::Place
                           ? PlaceFailureText(Place.Target, Committed.Errno)
                           : "Failed to flush destination WAV file.";
        return false;
    }
    J.SetCurrentFileProgress(DataBytes, DataBytes);
    J.MarkItemsDone(1);
    return true;
}

// ----
// [Scan]
// ----
// Totals of one plan item.

// Counts what lies below the directory Descriptor (closed here), named Path on the progress
// line, which shows each directory as it is counted. Entries are read relative to their
// directory and only regular files (or entries of unknown type) are asked their status: a
// tree of small files is counted in a fraction of the time whole-path lookups take. Links are
// entries, never descended into; a directory that may not be read is skipped.
bool ScanDirectoryAt(int Descriptor, const std::string& Path, Job& J, TransferTotals& Totals,
                     std::string& ErrorMessage)
{
    DIR* Stream = ::fdopendir(Descriptor);
    if (!Stream) {
        ErrorMessage = SystemText(errno);
        ::close(Descriptor);
        return false;
    }
    struct CloseOnExit
    {
        DIR* Stream;
        ~CloseOnExit() { ::closedir(Stream); }
    } Closer{Stream};
    J.SetCurrentPath(Path, 0);
    const int Here = ::dirfd(Stream);
    std::vector<std::string> Directories;
    for (;;) {
        errno = 0;
        const dirent* Entry = ::readdir(Stream);
        if (!Entry) {
            if (errno != 0) {
                ErrorMessage = SystemText(errno);
                return false;
            }
            break;
        }
        const char* Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        if (J.IsCancelRequested()) {
            ErrorMessage = kCanceledText;
            return false;
        }
        ++Totals.ItemCount;
        if (Entry->d_type == DT_DIR) {
            Directories.emplace_back(Name);
        } else if (Entry->d_type == DT_REG || Entry->d_type == DT_UNKNOWN) {
            struct stat Status{};
            if (::fstatat(Here, Name, &Status, AT_SYMLINK_NOFOLLOW) != 0) {
                ErrorMessage = SystemText(errno);
                return false;
            }
            if (S_ISREG(Status.st_mode))
                Totals.ByteCount += static_cast<std::uint64_t>(Status.st_size);
            else if (S_ISDIR(Status.st_mode))
                Directories.emplace_back(Name);
        }
    }
    for (const std::string& Name : Directories) {
        const int Child = ::openat(Here, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Child < 0) {
            if (errno == EACCES)
                continue;
            ErrorMessage = SystemText(errno);
            return false;
        }
        if (!ScanDirectoryAt(Child, Path + "/" + Name, J, Totals, ErrorMessage))
            return false;
    }
    return true;
}

bool ScanDirectoryTree(const fs::path& Root, Job& J, TransferTotals& Totals, std::string& ErrorMessage)
{
    const int Descriptor = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Descriptor < 0) {
        if (errno == EACCES)
            return true; // as below: what may not be read is not counted
        ErrorMessage = SystemText(errno);
        return false;
    }
    return ScanDirectoryAt(Descriptor, Root.native(), J, Totals, ErrorMessage);
}

bool ScanTransferPath(const fs::path& Source, Job& J, TransferTotals& OutTotals, std::string& ErrorMessage)
{
    OutTotals = {};
    const std::string Text = Source.native();
    if (DIVazaduvudIsCddaPath(Text)) {
        int Start = 0;
        int End = 0;
        if (!GetCddaTrackFrameRange(Text, Start, End, ErrorMessage))
            return false;
        OutTotals = {1, CddaTrackBytes(Start, End)};
        J.SetCurrentPath(Text, OutTotals.ByteCount);
        return true;
    }
    struct stat Status{};
    if (StatusNoFollow(Source, Status) != 0) {
        ErrorMessage = "Source does not exist.";
        return false;
    }
    J.SetCurrentPath(Text, 0);
    OutTotals.ItemCount = 1;
    if (S_ISREG(Status.st_mode))
        OutTotals.ByteCount = static_cast<std::uint64_t>(Status.st_size);
    if (!S_ISDIR(Status.st_mode))
        return true; // links, FIFOs, sockets and devices: one item, no bytes
    return ScanDirectoryTree(Source, J, OutTotals, ErrorMessage);
}

// ----
// [Copy]
// ----
// Files, special entries, directories.

// An entry of a directory being copied: descriptors of the source directory and of the
// destination directory, both open while the entries are copied, and the entry's name in them.
struct EntryAt
{
    int SourceDirectory = -1;
    int DestinationDirectory = -1;
    std::string Name;
};

// Within a directory being copied, Nested is true: the destination was found outside the
// source where the copy began, and every directory below is a real one on both sides (a link
// in the way is replaced, never entered), so it stays outside all the way down.
TransferCopyResult CopyPathWithProgress(const fs::path& Source, const fs::path& Destination, Job& J,
                                        Policy ConflictPolicy, bool bMove, std::string& ErrorMessage,
                                        const EntryAt* At = nullptr, bool bNested = false);

TransferCopyResult Fail(std::string& ErrorMessage, std::string Text)
{
    ErrorMessage = std::move(Text);
    return TransferCopyResult::Failed;
}

TransferCopyResult RemoveMovedSource(const fs::path& Source, std::string& ErrorMessage)
{
    if (::unlink(Source.c_str()) != 0)
        return Fail(ErrorMessage,
                    "Copied data but could not remove original '" + Source.native() + "': " + SystemText(errno));
    return TransferCopyResult::Succeeded;
}

// Clears the way for a file at Destination and says where it goes. A directory there goes
// with its contents first, as no rename puts a file in its place; a file or link there stays
// until the finished copy is renamed over it (over the file behind a link to a file).
TransferCopyResult ClearFileDestination(const fs::path& Destination, FileDestination& OutPlace,
                                        std::string& ErrorMessage)
{
    if (const int Errno = ResolveFileDestination(Destination, OutPlace); Errno != 0)
        return Fail(ErrorMessage,
                    "Could not inspect destination '" + Destination.native() + "': " + SystemText(Errno));
    if (!OutPlace.bReplaces || !S_ISDIR(OutPlace.Replaced.st_mode))
        return TransferCopyResult::Succeeded;
    std::string RemoveError;
    if (!RemovePathIfPresent(Destination, RemoveError))
        return Fail(ErrorMessage, "Failed to replace destination directory: " + RemoveError);
    OutPlace.bReplaces = false;
    return TransferCopyResult::Succeeded;
}

// The run's one 256 KiB copy buffer, set up by the run on its own thread.
thread_local std::vector<char>* tCopyBuffer = nullptr;

// The worker's side of a file copy: cancel and the injected read failure before every
// chunk, progress and pacing (when bPaced) after it.
divazaduvudops_internal::FileCopyHooks MakeCopyHooks(Job& J, bool bPaced, std::int64_t Start)
{
    using divazaduvudops_internal::FileCopyFailure;
    divazaduvudops_internal::FileCopyHooks Hooks;
    Hooks.BeforeRead = [&J](std::uint64_t Done, std::uint64_t Length) {
        if (J.IsCancelRequested())
            return FileCopyFailure::Canceled;
        // The chunk that would read the failing offset fails.
        const std::int64_t FailAt = gReadFailureOffset.load();
        if (FailAt >= 0 && Done + Length > static_cast<std::uint64_t>(FailAt))
            return FileCopyFailure::Read;
        return FileCopyFailure::None;
    };
    Hooks.Progress = [&J, bPaced, Start](std::uint64_t Advanced, std::uint64_t Written) {
        J.AddBytesDone(Advanced);
        if (!bPaced)
            return;
        // Paced by the bytes written: a hole costs the medium nothing.
        const auto Target = static_cast<std::int64_t>(static_cast<unsigned __int128>(Written) * 1000000000u /
                                                      kInteractiveCopyBytesPerSecond);
        const std::int64_t Elapsed = PacingNow() - Start;
        if (Elapsed < Target)
            PacingSleep(Target - Elapsed);
    };
    return Hooks;
}

std::string FileCopyFailureText(const divazaduvudops_internal::FileCopyResult& Result, const fs::path& Target)
{
    using divazaduvudops_internal::FileCopyFailure;
    switch (Result.Failure) {
    case FileCopyFailure::Canceled:
        return kCanceledText;
    case FileCopyFailure::OpenSource:
        return "Failed to open source file.";
    case FileCopyFailure::CreateTemporary:
        return "Failed to open destination file.";
    case FileCopyFailure::Read:
        return "Failed while reading source file.";
    case FileCopyFailure::Write:
        return "Failed while writing destination file.";
    case FileCopyFailure::Finish:
        return "Failed to flush destination file.";
    case FileCopyFailure::Place:
        return PlaceFailureText(Target, Result.Errno);
    case FileCopyFailure::None:
        break;
    }
    return {};
}

// SourceStatus is the source's, read without following a link; bFree says nothing was at
// Destination a moment ago (a name taken since is never overwritten: the rename refuses it).
TransferCopyResult CopyFileWithProgress(const fs::path& Source, const struct stat& SourceStatus,
                                        const fs::path& Destination, bool bFree, Job& J, Policy ConflictPolicy,
                                        bool bMove, std::string& ErrorMessage, const EntryAt* At)
{
    if (J.IsCancelRequested())
        return Fail(ErrorMessage, kCanceledText);
    const std::string Text = Source.native();
    const auto Size = static_cast<std::uint64_t>(SourceStatus.st_size);

    fs::path FinalDestination = Destination;
    bool bSkip = false;
    if (!bFree &&
        !ResolveLocalFileConflict(J, Source, Destination, ConflictPolicy, FinalDestination, bSkip, ErrorMessage))
        return TransferCopyResult::Failed;
    if (bSkip) {
        J.SetCurrentPath(Text, Size);
        J.AddBytesDone(Size);
        J.SetCurrentFileProgress(Size, Size);
        J.MarkItemsSkipped(1);
        return TransferCopyResult::Skipped;
    }
    if (!EnsureDestinationParent(FinalDestination, ErrorMessage))
        return TransferCopyResult::Failed;
    FileDestination Place;
    Place.Target = FinalDestination;
    if (!bFree && ClearFileDestination(FinalDestination, Place, ErrorMessage) == TransferCopyResult::Failed)
        return TransferCopyResult::Failed;
    // A file that could not be written in place is not replaced either.
    if (ReplacesRegularFile(Place) && ::faccessat(AT_FDCWD, Place.Target.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(ErrorMessage, "Failed to open destination file.");

    J.SetCurrentPath(Text, Size);
    const fs::path Directory = Place.Target.parent_path();
    SweepDirectoryOnce(Directory);
    const mode_t Mode = SourceStatus.st_mode & 07777;
    divazaduvudops_internal::FileCopyRequest Request;
    Request.Source = Source;
    Request.Target = Place.Target;
    if (At) {
        Request.SourceDirectory = At->SourceDirectory;
        Request.SourceName = At->Name;
        // Only a free destination is the entry of the open directory; a renamed or replaced
        // one goes by its path.
        if (bFree) {
            Request.TargetDirectory = At->DestinationDirectory;
            Request.TargetName = At->Name;
        }
    }
    // A new file gets the source's bits (the umask narrowing them) from its creation on.
    Request.CreateMode = Mode & 0777;
    Request.Finish.bReplace = Place.bReplaces;
    KeepReplacedFileAttributes(Place, Mode, Request.Finish);
    if (Request.Finish.bExactMode)
        Request.CreateMode = Request.Finish.Mode & 0777;
    std::vector<char> LocalBuffer;
    if (!tCopyBuffer)
        LocalBuffer.assign(kTransferBufferBytes, 0);
    std::vector<char>& Buffer = tCopyBuffer ? *tCopyBuffer : LocalBuffer;
    Request.Buffer = Buffer.data();
    Request.BufferSize = Buffer.size();
    // A free destination is the target itself, so Directory is its parent.
    const bool bPaced = bFree ? IsRemovableDirectory(Directory) : IsRemovableDestination(Destination);
    // A paced copy keeps the buffer's steps, so the pace stays as even as the loop's.
    if (bPaced)
        Request.KernelStepBytes = Buffer.size();
    Request.Hooks = MakeCopyHooks(J, bPaced, PacingNow());
    if (const divazaduvudops_internal::FileCopyResult Result = divazaduvudops_internal::CopyFileBeside(Request);
        !Result)
        return Fail(ErrorMessage, FileCopyFailureText(Result, Place.Target));
    J.SetCurrentFileProgress(Size, Size);
    J.MarkItemsDone(1);
    return bMove ? RemoveMovedSource(Source, ErrorMessage) : TransferCopyResult::Succeeded;
}

// A link like Source made beside Destination and renamed there, replacing what is there
// (bReplace) or nothing.
void CopyLinkBeside(const fs::path& Source, const fs::path& Destination, bool bReplace, std::error_code& Error)
{
    fs::path Temporary;
    const std::string Name = Destination.filename().native();
    for (int Attempt = 0; Attempt < 64; ++Attempt) {
        Temporary = Destination.parent_path() / divazaduvudops_internal::TemporaryCopyName(Name);
        DIVazaduvudCopyPathNoFollow(Source, Temporary, false, Error);
        if (Error != std::errc::file_exists)
            break;
    }
    if (Error)
        return;
    const int Errno = bReplace ? (::rename(Temporary.c_str(), Destination.c_str()) == 0 ? 0 : errno)
                               : divazaduvudops_internal::RenameNoReplace(Temporary, Destination);
    if (Errno != 0) {
        ::unlink(Temporary.c_str());
        Error = std::error_code(Errno, std::generic_category());
    }
}

// Links (recreated as links), FIFOs, sockets and device nodes.
TransferCopyResult CopySpecialEntry(const fs::path& Source, const fs::path& Destination, Job& J,
                                    Policy ConflictPolicy, bool bMove, std::string& ErrorMessage)
{
    const std::string Text = Source.native();
    fs::path FinalDestination;
    bool bSkip = false;
    if (!ResolveLocalFileConflict(J, Source, Destination, ConflictPolicy, FinalDestination, bSkip, ErrorMessage))
        return TransferCopyResult::Failed;
    if (bSkip) {
        J.SetCurrentPath(Text, 0);
        J.MarkItemsSkipped(1);
        return TransferCopyResult::Skipped;
    }
    if (!EnsureDestinationParent(FinalDestination, ErrorMessage))
        return TransferCopyResult::Failed;
    struct stat Existing{};
    const int Errno = StatusNoFollow(FinalDestination, Existing);
    if (Errno != 0 && Errno != ENOENT)
        return Fail(ErrorMessage,
                    "Could not inspect destination '" + FinalDestination.native() + "': " + SystemText(Errno));

    struct stat Status{};
    if (const int SourceErrno = StatusNoFollow(Source, Status); SourceErrno != 0)
        return Fail(ErrorMessage, SystemText(SourceErrno));
    std::error_code Error;
    if (S_ISLNK(Status.st_mode)) {
        // An existing entry is replaced, a link in the way as the link: by a rename, so it
        // stays until the new link is there. Only a directory has to go first.
        bool bReplace = Errno == 0;
        if (bReplace && S_ISDIR(Existing.st_mode)) {
            std::string RemoveError;
            if (!RemovePathIfPresent(FinalDestination, RemoveError))
                return Fail(ErrorMessage, RemoveError);
            bReplace = false;
        }
        SweepDirectoryOnce(FinalDestination.parent_path());
        CopyLinkBeside(Source, FinalDestination, bReplace, Error);
    } else {
        if (Errno == 0 && S_ISDIR(Existing.st_mode)) {
            std::string RemoveError;
            if (!RemovePathIfPresent(FinalDestination, RemoveError))
                return Fail(ErrorMessage, RemoveError);
        }
        // The library refuses FIFOs, sockets and devices with its invalid-argument text.
        fs::copy(Source, FinalDestination, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 Error);
    }
    if (Error)
        return Fail(ErrorMessage, Error.message());
    J.SetCurrentPath(Text, 0);
    J.MarkItemsDone(1);
    return bMove ? RemoveMovedSource(Source, ErrorMessage) : TransferCopyResult::Succeeded;
}

TransferCopyResult CopyDirectory(const fs::path& Source, const fs::path& Destination, const struct stat& SourceStatus,
                                 Job& J, Policy ConflictPolicy, bool bMove, std::string& ErrorMessage, bool bNested)
{
    // Canonical paths walk every component: once, at the top.
    if (!bNested && DIVazaduvudPathIsInside(Source, Destination))
        return Fail(ErrorMessage, "Destination cannot be inside the source directory.");
    bool bSkip = false;
    if (!ResolveLocalDirectoryConflict(J, Source, Destination, ConflictPolicy, bSkip, ErrorMessage))
        return TransferCopyResult::Failed;
    if (bSkip)
        return MarkSkippedPath(Source, J, ErrorMessage) ? TransferCopyResult::Skipped : TransferCopyResult::Failed;

    struct stat Existing{};
    const int Errno = StatusNoFollow(Destination, Existing);
    if (Errno != 0 && Errno != ENOENT)
        return Fail(ErrorMessage,
                    "Failed checking destination '" + Destination.native() + "': " + SystemText(Errno));
    // A file or a link in the way goes as a single entry: merging never writes through a link.
    if (Errno == 0 && !S_ISDIR(Existing.st_mode) && ::unlink(Destination.c_str()) != 0)
        return Fail(ErrorMessage, "Failed to replace destination path: " + SystemText(errno));

    J.SetCurrentPath(Source.native(), 0);
    const mode_t Mode = SourceStatus.st_mode & 07777;
    bool bCreated = false;
    if (Errno != 0 || !S_ISDIR(Existing.st_mode)) {
        if (!EnsureDestinationParent(Destination, ErrorMessage))
            return TransferCopyResult::Failed;
        // The owner may always fill the new directory; the source's bits follow once it is.
        if (::mkdir(Destination.c_str(), (Mode & 0777) | S_IRWXU) != 0 && errno != EEXIST)
            return Fail(ErrorMessage, "Failed to create destination directory: " + SystemText(errno));
        bCreated = true;
        MarkDirectorySwept(Destination);
    }
    J.MarkItemsDone(1);
    if (!bCreated)
        J.MarkDirectoryMerged();

    // Both directories stay open while their entries are copied, which are then found by name
    // in them rather than by whole paths; without a descriptor the paths serve.
    struct Directories
    {
        EntryAt At;
        ~Directories()
        {
            if (At.SourceDirectory >= 0)
                ::close(At.SourceDirectory);
            if (At.DestinationDirectory >= 0)
                ::close(At.DestinationDirectory);
        }
    } Open;
    Open.At.SourceDirectory = ::open(Source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Open.At.DestinationDirectory = ::open(Destination.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const EntryAt* At = Open.At.SourceDirectory >= 0 && Open.At.DestinationDirectory >= 0 ? &Open.At : nullptr;
    std::error_code Error;
    fs::directory_iterator Iterator(Source, fs::directory_options::skip_permission_denied, Error);
    for (const fs::directory_iterator End; !Error && Iterator != End; Iterator.increment(Error)) {
        if (J.IsCancelRequested())
            return Fail(ErrorMessage, kCanceledText);
        const fs::path Child = Iterator->path();
        const fs::path Name = Child.filename();
        Open.At.Name = Name.native();
        if (CopyPathWithProgress(Child, Destination / Name, J, ConflictPolicy, bMove, ErrorMessage, At, true) ==
            TransferCopyResult::Failed)
            return TransferCopyResult::Failed;
    }
    if (Error)
        return Fail(ErrorMessage, Error.message());
    struct stat Created{};
    if (bCreated && (Mode & S_IRWXU) != S_IRWXU && ::lstat(Destination.c_str(), &Created) == 0)
        ::chmod(Destination.c_str(), Created.st_mode & Mode & 0777);
    // The source's times, last: every entry made inside changed them.
    if (bCreated) {
        const timespec Times[2] = {SourceStatus.st_atim, SourceStatus.st_mtim};
        ::utimensat(AT_FDCWD, Destination.c_str(), Times, AT_SYMLINK_NOFOLLOW);
    }
    if (bMove && ::rmdir(Source.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
        return Fail(ErrorMessage,
                    "Copied data but could not remove original '" + Source.native() + "': " + SystemText(errno));
    return TransferCopyResult::Succeeded;
}

TransferCopyResult CopyPathWithProgress(const fs::path& Source, const fs::path& Destination, Job& J,
                                        Policy ConflictPolicy, bool bMove, std::string& ErrorMessage,
                                        const EntryAt* At, bool bNested)
{
    if (DIVazaduvudIsCddaPath(Source.native())) {
        // A track is extracted, never removed, also for a move.
        fs::path FinalDestination;
        bool bSkip = false;
        if (!ResolveLocalFileConflict(J, Source, Destination, ConflictPolicy, FinalDestination, bSkip, ErrorMessage))
            return TransferCopyResult::Failed;
        if (bSkip) {
            J.SetCurrentPath(Source.native(), 0);
            J.MarkItemsSkipped(1);
            return TransferCopyResult::Skipped;
        }
        return ExtractCddaTrackToWav(Source.native(), FinalDestination, J, ErrorMessage) ? TransferCopyResult::Succeeded
                                                                                         : TransferCopyResult::Failed;
    }
    // Statuses by name in the open directories where there are some: the same entries.
    const auto StatusOf = [&](const fs::path& Path, int Directory, struct stat& Out) {
        if (Directory < 0)
            return StatusNoFollow(Path, Out);
        return ::fstatat(Directory, At->Name.c_str(), &Out, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    };
    struct stat Status{};
    if (StatusOf(Source, At ? At->SourceDirectory : -1, Status) != 0)
        return Fail(ErrorMessage, "Source does not exist: " + Source.native());
    // A link is the same path only as the very same entry; its target does not count.
    bool bSame = false;
    struct stat Other{};
    const int DestinationErrno = StatusOf(Destination, At ? At->DestinationDirectory : -1, Other);
    if (S_ISLNK(Status.st_mode)) {
        bSame = DestinationErrno == 0 && Other.st_dev == Status.st_dev && Other.st_ino == Status.st_ino;
    } else {
        // Nothing at the destination cannot be the source: the canonical comparison, which
        // walks every component of both paths, is left for destinations that exist.
        bSame = DestinationErrno != ENOENT && DIVazaduvudPathsEquivalentOrSame(Source, Destination);
    }
    if (bSame)
        return Fail(ErrorMessage, "Source and destination are the same path.");
    if (S_ISDIR(Status.st_mode))
        return CopyDirectory(Source, Destination, Status, J, ConflictPolicy, bMove, ErrorMessage, bNested);
    if (S_ISREG(Status.st_mode))
        return CopyFileWithProgress(Source, Status, Destination, DestinationErrno == ENOENT, J, ConflictPolicy, bMove,
                                    ErrorMessage, At);
    return CopySpecialEntry(Source, Destination, J, ConflictPolicy, bMove, ErrorMessage);
}

// ----
// [Run]
// ----
// The worker and the start function.

void FinishCanceled(Job& J, bool bMove)
{
    J.FinishCanceled(std::string(bMove ? "Move" : "Copy") + " canceled. Partial destination files may remain.");
}

void RunTransfer(Job& J, DIVazaduvudTransferPlan& Plan)
{
    std::vector<std::pair<dev_t, bool>> RemovableDevices;
    std::vector<char> CopyBuffer(kTransferBufferBytes, 0);
    std::unordered_set<std::string> SweptDirectories;
    std::unordered_map<std::string, bool> RemovableDirectories;
    tRemovableDevices = &RemovableDevices;
    tRemovableDirectories = &RemovableDirectories;
    tCopyBuffer = &CopyBuffer;
    tSweptDirectories = &SweptDirectories;
    struct Reset
    {
        ~Reset()
        {
            tRemovableDevices = nullptr;
            tRemovableDirectories = nullptr;
            tCopyBuffer = nullptr;
            tSweptDirectories = nullptr;
        }
    } ResetOnExit;

    J.SetStage(TransferStage::Preparing, "Scanning transfer contents");
    std::uint64_t TotalItems = 0;
    std::uint64_t TotalBytes = 0;
    for (DIVazaduvudTransferItemPlan& Item : Plan.Items) {
        TransferTotals Totals;
        std::string Error;
        if (!ScanTransferPath(Item.SourcePath, J, Totals, Error)) {
            if (J.IsCancelRequested())
                FinishCanceled(J, Plan.bMove);
            else
                J.FinishFailure(Error.empty() ? "Failed to scan transfer source." : Error);
            return;
        }
        Item.ItemCount = Totals.ItemCount;
        Item.ByteCount = Totals.ByteCount;
        TotalItems += Totals.ItemCount;
        TotalBytes += Totals.ByteCount;
    }
    J.SetTotals(TotalItems, TotalBytes);

    for (const DIVazaduvudTransferItemPlan& Item : Plan.Items) {
        if (J.IsCancelRequested()) {
            FinishCanceled(J, Plan.bMove);
            return;
        }
        std::string Error;
        if (!EnsureDestinationParent(Item.DestinationPath, Error)) {
            J.FinishFailure(Error);
            return;
        }
        TransferCopyResult Result = TransferCopyResult::Succeeded;
        if (!Plan.bMove) {
            J.SetStage(TransferStage::Copying, "Copying items");
            Result = CopyPathWithProgress(Item.SourcePath, Item.DestinationPath, J, Plan.ConflictPolicy, false, Error);
        } else {
            J.SetStage(TransferStage::Copying, "Moving items");
            J.SetCurrentPath(Item.SourcePath.native(), Item.ByteCount);
            // A free destination on the same file system takes one rename, never replacing.
            if (!DIVazaduvudIsCddaPath(Item.SourcePath.native()) &&
                DestinationPresence(Item.DestinationPath) == ENOENT &&
                divazaduvudops_internal::RenameNoReplace(Item.SourcePath, Item.DestinationPath) == 0) {
                J.AddBytesDone(Item.ByteCount);
                J.SetCurrentFileProgress(Item.ByteCount, Item.ByteCount);
                J.MarkItemsDone(Item.ItemCount);
                continue;
            }
            J.SetStage(TransferStage::Copying, "Copying data for move");
            Result = CopyPathWithProgress(Item.SourcePath, Item.DestinationPath, J, Plan.ConflictPolicy, true, Error);
        }
        if (Result == TransferCopyResult::Failed) {
            if (J.IsCancelRequested())
                FinishCanceled(J, Plan.bMove);
            else
                J.FinishFailure(Error.empty() ? "Transfer failed." : Error);
            return;
        }
    }
    J.FinishSuccess(std::string(Plan.bMove ? "Moved " : "Copied ") + std::to_string(Plan.Items.size()) +
                    " item(s).");
}

// Transfers started on their own threads because no job system ran; shutdown cancels and
// joins them. Every started job is remembered so that shutdown can cancel it.
struct DedicatedThread
{
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
};

std::mutex gStartedMutex;
std::list<DedicatedThread> gDedicatedThreads;
std::vector<std::weak_ptr<Job>> gStartedJobs;

} // namespace

void RunDIVazaduvudTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job, DIVazaduvudTransferPlan Plan)
{
    if (!Job)
        return;
    const ScopedIdleIoPriority IdlePriority;
    try {
        RunTransfer(*Job, Plan);
    } catch (const std::exception& Error) {
        // Only allocation can throw here; the job still gets its one finishing call.
        if (!Job->IsFinished())
            Job->FinishFailure(std::string("Transfer failed: ") + Error.what());
    }
}

bool DIVazaduvudStartTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job, DIVazaduvudTransferPlan Plan)
{
    if (!Job)
        return false;
    const bool bMove = Plan.bMove;
    return DIVazaduvudStartTransferWork(Job, bMove, [Job, Plan = std::move(Plan)]() mutable {
        RunDIVazaduvudTransferJob(Job, std::move(Plan));
    });
}

bool DIVazaduvudStartTransferWork(const std::shared_ptr<DIVazaduvudTransferJob>& Job, bool bMove,
                                  std::function<void()> Work)
{
    if (!Job || !Work)
        return false;
    {
        std::lock_guard<std::mutex> Lock(gStartedMutex);
        std::erase_if(gStartedJobs, [](const std::weak_ptr<DIVazaduvudTransferJob>& Entry) { return Entry.expired(); });
        gStartedJobs.push_back(Job);
        // Threads that ended are joined here, so the list stays short.
        for (auto It = gDedicatedThreads.begin(); It != gDedicatedThreads.end();) {
            if (It->Done->load()) {
                It->Thread.join();
                It = gDedicatedThreads.erase(It);
            } else {
                ++It;
            }
        }
    }
    if (p && p->pJobSystem && p->pJobSystem->IsRunning()) {
        // The pool's record says how the transfer ended: a cancelled copy is no finished one.
        const auto Run = [Work, Job]() {
            Work();
            using Stage = DIVazaduvudTransferStage;
            switch (Job->Stage.load()) {
            case Stage::Canceled: return JobOutcome::Cancelled;
            case Stage::Failed: return JobOutcome::Failed;
            default: return JobOutcome::Done;
            }
        };
        if (p->pJobSystem->EnqueueWithOutcome(Run, bMove ? "commander move" : "commander copy"))
            return true;
    }
    // The worker never runs on the caller's thread: that thread answers its questions.
    auto Done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> Lock(gStartedMutex);
    gDedicatedThreads.push_back(DedicatedThread{std::thread([Work = std::move(Work), Done]() {
                                                    Work();
                                                    *Done = true;
                                                }),
                                                Done});
    return true;
}

void DIVazaduvudShutdownTransferJobs()
{
    std::list<DedicatedThread> Threads;
    {
        std::lock_guard<std::mutex> Lock(gStartedMutex);
        for (const std::weak_ptr<DIVazaduvudTransferJob>& Entry : gStartedJobs)
            if (const auto Job = Entry.lock())
                Job->RequestCancel();
        gStartedJobs.clear();
        Threads.swap(gDedicatedThreads);
    }
    for (DedicatedThread& Entry : Threads)
        Entry.Thread.join();
}

namespace divazaduvudtransfer_internal {

bool CddaTrackFrameRange(const std::string& Source, int& OutStartFrame, int& OutEndFrame, std::string& ErrorMessage)
{
    return GetCddaTrackFrameRange(Source, OutStartFrame, OutEndFrame, ErrorMessage);
}

bool CddaWavDataBytes(int StartFrame, int EndFrame, std::uint32_t& OutDataBytes)
{
    // In 64 bits: a 32-bit product could wrap into a plausible size.
    const std::uint64_t Bytes = CddaTrackBytes(StartFrame, EndFrame);
    if (EndFrame < StartFrame || Bytes > 0xFFFFFFFFu)
        return false;
    OutDataBytes = static_cast<std::uint32_t>(Bytes);
    return true;
}

} // namespace divazaduvudtransfer_internal
