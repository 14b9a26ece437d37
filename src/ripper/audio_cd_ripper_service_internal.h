#pragma once
// The ripping service: optical drive discovery and eject, the table-of-contents parser, and
// scan, lookup and rip operations offered through owner-tagged handles, each run on a worker
// thread of its own and polled through snapshots.
//
// The service's own tables are not locked: one caller thread at a time. Workers touch only
// their own operation (its snapshot under the operation's mutex), never the tables.
//
// Sections, in order: [Shared by the window and the service], [Output names],
// [CDDB, shared by both drivers]

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ripper/audio_cd_ripper_internal.h"

class AudioCDRipperService
{
public:
    // Issued from 1, counted separately per kind, never reused; 0 means nothing started.
    using ScanHandle = std::uint64_t;
    using MetadataLookupHandle = std::uint64_t;
    using RipHandle = std::uint64_t;

    enum class ScanState
    {
        Queued = 0,
        Running = 1,
        Completed = 2,
        Failed = 3,
        Cancelled = 4,
    };
    enum class MetadataLookupState
    {
        Queued = 0,
        Running = 1,
        Completed = 2,
        Failed = 3,
        Cancelled = 4,
    };
    enum class RipState
    {
        Queued = 0,
        Reading = 1,
        Encoding = 2,
        Completed = 3,
        Failed = 4,
        Cancelled = 5,
    };

    struct DiscMetadata
    {
        std::string AlbumArtist;
        std::string AlbumTitle;
        std::string Year;
        std::string Genre;
    };
    // One match of a CDDB query.
    struct CddbQueryMatch
    {
        std::string Category;
        std::string DiscID;
        std::string DisplayTitle;
    };
    struct ScanSnapshot
    {
        ScanState State = ScanState::Queued;
        bool HasAudioDisc = false;
        std::vector<CDTrackInfo> Tracks;
        DiscMetadata Metadata{"Unknown Artist", "Unknown Album", "", ""};
        std::string Message;
    };
    struct MetadataLookupSnapshot
    {
        MetadataLookupState State = MetadataLookupState::Queued;
        std::vector<CDRipCddbEntry> Candidates;
        std::string Message;
    };
    struct RipSnapshot
    {
        RipState State = RipState::Queued;
        std::uint32_t CurrentTrack = 0;
        std::uint32_t CompletedTracks = 0;
        std::uint32_t SelectedTracks = 0;
        double TrackProgress = 0.0;
        double DiscProgress = 0.0;
        double SpeedX = 0.0;
        double EtaSeconds = -1.0;
        std::string Message;
    };

    AudioCDRipperService() = default;
    // Cancels and joins every operation's worker (ReleaseOwner(0)).
    ~AudioCDRipperService();
    AudioCDRipperService(const AudioCDRipperService&) = delete;
    AudioCDRipperService& operator=(const AudioCDRipperService&) = delete;

    // --- Drives ---------------------------------------------------------------------
    // /dev/sr0../dev/sr15, then /dev/cdrom and /dev/dvd unless they reach a listed drive.
    // Each discovery numbers its identifiers anew, so those of an earlier one stop working.
    std::vector<CDDriveInfo> DiscoverDrives() const;
    // Runs eject on the drive; true when it exited 0. False for an identifier of another discovery.
    bool EjectDrive(const std::string& OpaqueID) const;
    // "optical-<Epoch>-<hash of the device path in lowercase hex>".
    static std::string DriveIdentifier(std::uint64_t Epoch, const std::string& DevicePath);

    // --- Table of contents ----------------------------------------------------------
    // cdparanoia -Q output to tracks sorted by number, one per number; never fails.
    static std::vector<CDTrackInfo> ParseCdparanoiaToc(const std::string& Output);

    // --- Scans ----------------------------------------------------------------------
    ScanHandle ScanBegin(std::uintptr_t Owner, const std::string& OpaqueDriveID);
    bool GetScanSnapshot(std::uintptr_t Owner, ScanHandle Handle, ScanSnapshot& Output) const;
    // Only while the scan is Completed; the disc's metadata, all four fields.
    bool UpdateMetadata(std::uintptr_t Owner, ScanHandle Handle, const DiscMetadata& Metadata);
    // Only while the scan is Completed; the first track with that number.
    bool UpdateTrack(std::uintptr_t Owner, ScanHandle Handle, std::uint32_t Number, const std::string& Title,
                     const std::string& Artist, bool Selected);
    // Records the request and returns at once.
    bool CancelScan(std::uintptr_t Owner, ScanHandle Handle);
    // Cancels, waits for the worker to end, and forgets the operation.
    bool ReleaseScan(std::uintptr_t Owner, ScanHandle Handle);

    // --- CDDB lookups ---------------------------------------------------------------
    // A lookup of a Completed scan's disc; Email is the identity of the hello (the default
    // identity when empty). 0 when the scan does not resolve or is not Completed.
    MetadataLookupHandle MetadataLookupBegin(std::uintptr_t Owner, ScanHandle Scan, const std::string& Email);
    bool GetMetadataLookupSnapshot(std::uintptr_t Owner, MetadataLookupHandle Handle, MetadataLookupSnapshot& Output) const;
    // Records the request (it stops a running request) and returns at once.
    bool CancelMetadataLookup(std::uintptr_t Owner, MetadataLookupHandle Handle);
    bool ReleaseMetadataLookup(std::uintptr_t Owner, MetadataLookupHandle Handle);
    // Candidate CandidateIndex of a Completed lookup onto a Completed scan: all four album
    // fields, and each non-empty title as it came. Takes the two operations' mutexes one
    // after the other, never both.
    bool ApplyMetadataCandidate(std::uintptr_t Owner, ScanHandle Scan, MetadataLookupHandle Lookup,
                                std::size_t CandidateIndex);

    // The matches of a "cddb query" reply: one for status 200, else every match line.
    static std::vector<CddbQueryMatch> ParseCddbQueryResponse(const std::string& Response);
    // The xmcd entry of a "cddb read" reply; track titles only for indexes 0..98.
    static CDRipCddbEntry ParseCddbReadResponse(const std::string& Response, const std::string& Category,
                                                const std::string& DiscID);

    // --- Rips ------------------------------------------------------------------------
    // A rip of a Completed scan's selected tracks with a copy of Settings; 0 when the scan does
    // not resolve, OutputDirectory is empty, the scan is not Completed or has no device path.
    // Later edits of the scan do not reach a started rip.
    RipHandle RipBegin(std::uintptr_t Owner, ScanHandle Scan, const CDRipSettings& Settings);
    bool GetRipSnapshot(std::uintptr_t Owner, RipHandle Handle, RipSnapshot& Output) const;
    // Records the request and returns at once; a finished rip keeps its state.
    bool CancelRip(std::uintptr_t Owner, RipHandle Handle);
    // Cancels, waits for the worker to end, and forgets the operation.
    bool ReleaseRip(std::uintptr_t Owner, RipHandle Handle);

    // --- Output naming ----------------------------------------------------------------
    // The template (the default one when empty) filled with the cleaned metadata and joined
    // below OutputDirectory. Every rendered component fits in kMaxNameBytes, and the file
    // name leaves room for a collision number and the encoder's temporary name.
    static std::filesystem::path BuildOutputPath(const CDRipSettings& Settings, const DiscMetadata& Metadata,
                                                 const CDTrackInfo& Track);
    // The path to write for Mode; empty when the track is not to be written (Skip of an
    // existing path, or AutoNumber with " (2)" to " (9999)" all taken).
    static std::filesystem::path ResolveOutputCollision(std::filesystem::path Path, CDRipOverwriteMode Mode);

    // Releases every rip, then every lookup, then every scan of Owner (of everyone for 0).
    void ReleaseOwner(std::uintptr_t Owner);

private:
    struct ScanOperation
    {
        std::uintptr_t Owner = 0;
        std::string DevicePath;
        std::atomic<bool> CancelRequested{false};
        std::thread Worker;
        mutable std::mutex Mutex;
        ScanSnapshot Snapshot;
    };
    struct MetadataLookupOperation
    {
        std::uintptr_t Owner = 0;
        std::atomic<bool> CancelRequested{false};
        std::thread Worker;
        mutable std::mutex Mutex;
        MetadataLookupSnapshot Snapshot;
    };
    struct RipOperation
    {
        std::uintptr_t Owner = 0;
        std::atomic<bool> CancelRequested{false};
        std::thread Worker;
        mutable std::mutex Mutex;
        RipSnapshot Snapshot;
    };

    static void RunScan(const std::shared_ptr<ScanOperation>& Operation, const std::string& DevicePath);
    static void RunRip(const std::shared_ptr<RipOperation>& Operation, const std::vector<CDTrackInfo>& Tracks,
                       const DiscMetadata& Metadata, const std::string& DevicePath, const CDRipSettings& Settings);
    static void RunMetadataLookup(const std::shared_ptr<MetadataLookupOperation>& Operation,
                                  const std::vector<CDTrackInfo>& Tracks, const std::string& Identity);

    mutable std::unordered_map<std::string, std::string> DrivePaths; // identifier to device path
    mutable std::uint64_t DriveEpoch = 0;
    std::unordered_map<ScanHandle, std::shared_ptr<ScanOperation>> Scans;
    std::unordered_map<MetadataLookupHandle, std::shared_ptr<MetadataLookupOperation>> MetadataLookups;
    std::unordered_map<RipHandle, std::shared_ptr<RipOperation>> Rips;
    ScanHandle NextScanHandle = 1;
    MetadataLookupHandle NextMetadataLookupHandle = 1;
    RipHandle NextRipHandle = 1;
};

// ----
// [Shared by the window and the service]
// ----

enum class IntRead
{
    Read,
    None,     // no digits where the number should be
    Overflow, // digits, but the value lies outside int
};
// One int from Pos as stream extraction, scanf's %d and std::stoi read it: blanks skipped,
// an optional sign, digits. Pos moves past it only when it was read.
IntRead ReadInt(std::string_view Text, std::size_t& Pos, long long& Out);

// A time text to frames at 75 per second; 0 when it is not a time or lies outside int.
using CDTimeParser = int (*)(const std::string& Text);
// The service's: "m:s", "m:s.f" or "m:s:f" read as stream extraction reads them; never negative.
int ParseTimeToFrames(const std::string& Text);
// The window's and CDDB's: "%d:%d.%d" read as sscanf reads it; needs minutes and seconds;
// may be negative.
int ParseCddbTimeToFrame(const std::string& Text);
// The table-of-contents parser with its time conversion; DurationSeconds divides with sign.
std::vector<CDTrackInfo> ParseCdparanoiaTocWith(const std::string& Output, CDTimeParser ToFrames);

// Where the tools find a drive's node: the device path under the process's device root.
std::string DriveNodeFile(const std::string& DevicePath);

// ----
// [Output names]
// ----

// The longest file or folder name the file systems take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// What a file name may grow by after BuildOutputPath: " (9999)" for a collision number and
// the encoder's temporary name ("." before, ".part-XXXXXX" before the extension).
inline constexpr std::size_t kCollisionSuffixBytes = 7;
inline constexpr std::size_t kTemporaryNameExtraBytes = 13;
// The longest prefix of Text of at most MaxBytes bytes that ends on a character boundary
// (a byte that begins no valid UTF-8 sequence counts as one character).
std::string CutAtCharacter(const std::string& Text, std::size_t MaxBytes);

// ----
// [CDDB, shared by both drivers]
// ----

// The server: TARVIK_CDDB_SERVER (host or host:port) when set, else "gnudb.gnudb.org".
std::string CddbServerHost();

// The standard CDDB disc identifier ("%08x") of a table of contents with its total seconds;
// empty when it cannot be computed (no track, or no playing time). The lead-out is the last
// track's start plus its exact length in frames (its whole seconds only when the length is
// unknown), so the identifier matches what exact-match servers store.
std::string CddbDiscId(const std::vector<CDTrackInfo>& Tracks, int& OutTotalSeconds);
// "cddb query <id> <count> <start + 150>... <total seconds>".
std::string CddbQueryCommand(const std::vector<CDTrackInfo>& Tracks, const std::string& DiscId, int TotalSeconds);
std::string CddbReadCommand(const std::string& Category, const std::string& DiscId);
// "<user> <host> libcddb 1.3.2" from an e-mail-like identity.
std::string CddbHello(const std::string& Identity);
// Letters, digits and "-._~" kept, space as "+", every other byte as %XX.
std::string UrlEncode(const std::string& Text);
std::string CddbUrl(const std::string& Host, const std::string& Command, const std::string& Hello);
// curl's arguments for one request; certificate checks stay on.
std::vector<std::string> CddbCurlArgs(const std::string& Curl, const std::string& Url);
// A candidate worth offering: an album title or at least one track title.
bool IsUsableCddbEntry(const CDRipCddbEntry& Entry);

// The reads a lookup runs at most: a bound on what a server can make the worker do.
inline constexpr std::size_t kMaxCddbReads = 10;

// The query and the reads of one lookup; the drivers word the outcome.
struct CddbGathering
{
    enum class Outcome
    {
        Found,       // Entries holds the usable candidates
        QueryFailed, // QueryOutput holds curl's output
        NoMatch,     // QueryOutput holds the reply
        NoUsable,    // ReadFailure holds the first failed read's first line, if any read failed
        Cancelled,
    };
    Outcome Result = Outcome::NoMatch;
    std::string QueryOutput;
    std::size_t MatchCount = 0;
    bool bReadFailed = false;
    std::string ReadFailure;
    std::vector<CDRipCddbEntry> Entries;
};
CddbGathering GatherCddbCandidates(const std::string& Curl, const std::string& QueryCommand, const std::string& Hello,
                                   const std::atomic<bool>& Cancel);
