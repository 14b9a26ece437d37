#pragma once
// The CD ripper's shared records (settings, tracks, drives, CDDB candidates, the per-drive
// working state), its palette, and the text helpers its workers use around the tool
// runner: the per-drive log, the two progress parsers, trimming and shortening.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/glcolor.h"

// Stored as integers in the settings file.
enum class CDRipCodec : int
{
    OggVorbis = 0,
    FLAC = 1,
    MP3 = 2,
};

// What happens when an output file already exists.
enum class CDRipOverwriteMode : int
{
    Skip = 0,
    Overwrite = 1,
    AutoNumber = 2,
};

enum class CDRipPhase : int
{
    Idle = 0,
    Scanning = 1,
    Ready = 2,
    Reading = 3,
    Encoding = 4,
    Complete = 5,
    Error = 6,
    Cancelled = 7,
};

// The default CDDB identity: neutral, so nothing about the user reaches a server unless typed in.
inline constexpr const char* kDefaultCddbEmail = "tarvik@localhost";

// A value type: the window holds the live copy, every worker a copy of its own.
struct CDRipSettings
{
    std::filesystem::path OutputDirectory;
    std::string NamingTemplate = "%artist%/%album%/%tracknum% - %title%.%ext%";
    CDRipCodec Codec = CDRipCodec::OggVorbis;
    int OggQuality = 5;            // 0..10
    int Mp3BitrateKbps = 192;      // kbit/s
    int FlacCompressionLevel = 5;  // 0..8
    CDRipOverwriteMode OverwriteMode = CDRipOverwriteMode::AutoNumber;
    bool MetadataLookupEnabled = false;
    bool EjectAfterRip = false;
    bool VerifyAfterRip = false;   // stored and shown; no verification step exists
    std::string CddbEmail = kDefaultCddbEmail;
    int LastSelectedDrive = 0;
};

struct CDTrackInfo
{
    int Number = 0;
    int StartFrame = 0;     // CD frames, 75 per second
    int DurationSeconds = 0;
    int LengthFrames = 0;   // the track's exact length in frames; 0 when unknown
    bool Selected = false;
    std::string Title{};
    std::string Artist{};
};

struct CDDriveInfo
{
    std::string DevicePath; // the node after symbolic links are resolved
    std::string OpaqueID;   // valid for the discovery that built it
    std::string DisplayName;
    std::string Status;
    bool HasAudioDisc = false;
};

struct CDRipCddbEntry
{
    std::string Category;
    std::string DiscId;
    std::string DisplayTitle;
    std::string AlbumArtist;
    std::string AlbumTitle;
    std::string Year;
    std::string Genre;
    std::vector<std::string> TrackTitles; // one per track, in track order
};

// The window's working state for one drive, shared by the main thread and at most one worker.
// WorkerRunning and CancelRequested are read and written without the lock; every other
// field the worker touches is guarded by Mutex. Never copied or moved.
struct CDRipDriveState
{
    CDRipDriveState();
    // Cancels and joins the worker before any member goes, so it never touches a dead state.
    ~CDRipDriveState();
    CDRipDriveState(const CDRipDriveState&) = delete;
    CDRipDriveState& operator=(const CDRipDriveState&) = delete;

    CDDriveInfo Drive;
    std::vector<CDTrackInfo> Tracks;
    std::string AlbumArtist = "Unknown Artist";
    std::string AlbumTitle = "Unknown Album";
    std::string Year;
    std::string Genre;
    std::vector<CDRipCddbEntry> CddbEntries;
    int SelectedCddbEntry = -1;
    std::string CurrentOutputPath;
    std::string ErrorText;
    std::vector<std::string> Log; // newest last, at most kMaxDriveLogLines
    CDRipPhase Phase = CDRipPhase::Idle;
    int CurrentTrackNumber = 0;
    int CompletedTracks = 0;
    double TrackProgress = 0.0;
    double DiscProgress = 0.0;
    double SpeedX = 0.0;        // tracks per second; 0 means not measured
    double EtaSeconds = -1.0;   // negative means no estimate
    bool CompletionNotified = false;
    // Rips started on this drive, the one that last reached Complete, and the one the window
    // last announced: a new rip clears CompletionNotified while Phase may still read Complete
    // from the previous rip, which must never be announced again.
    std::uint64_t RipCount = 0;
    std::uint64_t CompletedRip = 0;
    std::uint64_t AnnouncedRip = 0;
    std::atomic<bool> WorkerRunning{false};
    std::atomic<bool> CancelRequested{false};
    std::thread Worker;
    std::mutex Mutex;
};

inline constexpr std::size_t kMaxDriveLogLines = 400;

// The ripper's palette.
extern const GLColor kBack;
extern const GLColor kPanel;
extern const GLColor kPanel2;
extern const GLColor kBorder;
extern const GLColor kText;
extern const GLColor kDim;
extern const GLColor kYellow;
extern const GLColor kRed;
extern const GLColor kButton;
extern const GLColor kButtonHover;

// "OGG Vorbis", "FLAC", "MP3", or "Unknown" for any other value.
const char* CodecLabel(CDRipCodec Codec);

// Without the leading and trailing bytes for which C isspace holds.
std::string Trim(std::string Text);
// The text up to the first line feed, trimmed.
std::string FirstLine(std::string Text);
// At most MaxLen bytes: longer texts keep their first MaxLen - 3 bytes and "..." (for MaxLen
// above 3), else their first MaxLen bytes; a cut never splits a UTF-8 character. A figure
// never stands cut or right before the "...": the cut goes back to the blank before it (and
// before a unit cut short after it, "754 M"), unless the text has no blank before it.
std::string CompactText(const std::string& Text, std::size_t MaxLen);

// Appends Line to the drive's log, keeping the newest 400 lines; the caller holds its mutex.
void PushDriveLogLine(CDRipDriveState& State, const std::string& Line);
// Starts Work on the drive's worker thread: nothing while a scan or rip of the drive runs
// (a finished worker is joined first); clears the cancel flag and marks the worker running.
void StartDriveWorker(CDRipDriveState& State, std::function<void()> Work);
// Asks the desktop for a redraw (reason Animation), so a worker's progress shows on an idle
// desktop; safe from any thread, nothing without a renderer.
void ReportDriveStateDamage();

// A worker's write to a drive state: holds the drive's lock and, once it is released, reports
// damage. Not for the main thread's per-frame reads, which would then redraw for ever.
class DriveStatePublication
{
public:
    explicit DriveStatePublication(CDRipDriveState& State) : Lock(State.Mutex) {}
    ~DriveStatePublication()
    {
        Lock.unlock();
        ReportDriveStateDamage();
    }
    DriveStatePublication(const DriveStatePublication&) = delete;
    DriveStatePublication& operator=(const DriveStatePublication&) = delete;

private:
    std::unique_lock<std::mutex> Lock;
};

// Appends Line to the drive's log under its mutex, keeping the newest 400 lines, and echoes
// it to the application log as "[CDRipper] <device>: <line>"; reports damage.
void AppendLog(CDRipDriveState& State, const std::string& Line);

// ----
// [Progress parsers]
// ----
// Hand-written scanners (no std::regex over program output): linear in the text, no
// recursion, any bytes accepted.

// The last percentage in Text ("45.5%", "99 %": one to three digits, an optional
// fraction, optional blanks, a percent sign) whose value lies in 0..100.
bool ExtractLastPercent(std::string_view Text, double& OutPercent);

// Which of ffmpeg's microsecond keys wins when the text has no "out_time=" clock.
enum class FfmpegMicrosecondKeys
{
    UsOverMs,   // the last out_time_us when there is one, else the last out_time_ms
    LastOfEither, // whichever of the two keys comes last
};

// The encoded time of ffmpeg's -progress lines: the last "out_time=H:M:S.f" when there is
// one, else a microsecond key (out_time_ms is microseconds too) as Keys says. A value
// whose digits do not fit a double is skipped.
bool ExtractLastFfmpegOutTimeSeconds(std::string_view Text, double& OutSeconds,
                                     FfmpegMicrosecondKeys Keys = FfmpegMicrosecondKeys::UsOverMs);

// The incremental forms: fed the output chunk by chunk, each keeps its last value and a short
// carry-over (the tail that may still begin a match), so a run costs time linear in its
// output. Last gives what the whole-text parser gives for everything fed so far, as long as
// no digit run and no blank run is longer than kProgressExactRunBytes (a longer candidate can
// outgrow the carry-over).
inline constexpr std::size_t kProgressCarryBytes = 256;
inline constexpr std::size_t kProgressExactRunBytes = 48;

class IncrementalPercentParser
{
public:
    void Feed(std::string_view Chunk);
    bool Last(double& OutPercent) const;

private:
    std::string Carry;
    bool bCommitted = false;
    double Committed = 0.0;
    bool bPending = false; // the carry, read as the end of the text, holds a later value
    double Pending = 0.0;
};

class IncrementalFfmpegTimeParser
{
public:
    explicit IncrementalFfmpegTimeParser(FfmpegMicrosecondKeys Keys = FfmpegMicrosecondKeys::UsOverMs) : Keys(Keys) {}
    void Feed(std::string_view Chunk);
    bool Last(double& OutSeconds) const;

    // What each key last gave and when (a running count of matches), for the precedence rule.
    struct KeyValues
    {
        bool Has[3] = {false, false, false}; // out_time_ms, out_time_us, out_time=
        double Value[3] = {0.0, 0.0, 0.0};
        std::uint64_t Order[3] = {0, 0, 0};
    };

private:
    FfmpegMicrosecondKeys Keys;
    std::string Carry;
    std::uint64_t Sequence = 0;
    KeyValues Committed;
    KeyValues WithPending; // Committed plus what the carry gives if the text ended here
};
