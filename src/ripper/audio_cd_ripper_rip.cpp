// Output naming and the rip procedure. The procedure is written once and reports through a
// driver: the window's (a drive state and its log) or the service's (an operation's snapshot).
//
// Sections, in order: [Naming], [The procedure], [Window driver], [Service driver]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sdl_compat_keys.h"
#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "services/tool_runner.h"

namespace fs = std::filesystem;

// ----
// [Naming]
// ----

namespace {

// The length of the UTF-8 sequence at Pos, or 1 for a byte that begins none.
std::size_t CharacterBytes(const std::string& Text, std::size_t Pos)
{
    // Only the lead byte's range and the range of the bytes after it are tested. 0xC0, 0xC1 and
    // 0xF5 and above start no sequence and count as single bytes.
    const unsigned char Lead = static_cast<unsigned char>(Text[Pos]);
    std::size_t Length = 1;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Length = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF)
        Length = 3;
    else if (Lead >= 0xF0 && Lead <= 0xF4)
        Length = 4;
    // The size test comes before the loop so that a sequence cut off by the end of the text is not
    // read past its end; its lead byte then counts as one.
    if (Length == 1 || Pos + Length > Text.size())
        return 1;
    for (std::size_t I = 1; I < Length; ++I) {
        const unsigned char C = static_cast<unsigned char>(Text[Pos + I]);
        if (C < 0x80 || C > 0xBF)
            return 1;
    }
    // The result is at least 1 on every path, which is what makes the loop in CutAtCharacter
    // advance on malformed text.
    return Length;
}

void TrimTrailingDotsAndSpaces(std::string& Text)
{
    while (!Text.empty() && (Text.back() == '.' || Text.back() == ' '))
        Text.pop_back();
}

// Makes one metadata value fit to be a single path component: "AC/DC" becomes "AC_DC", "What?"
// becomes "What_", and "..." is trimmed to nothing and becomes "Unknown". Since slashes are
// replaced here, a title or artist cannot add a folder level; that is left to the slashes of the
// naming template.
std::string SanitizePathComponent(std::string Value)
{
    if (Value.empty())
        return "Unknown";
    for (char& C : Value) {
        const unsigned char U = static_cast<unsigned char>(C);
        // The control character test runs first, so a zero byte is caught there; strchr would also
        // match it, as the end of its list. Bytes of 0x80 and above pass unchanged, which keeps
        // UTF-8 names whole.
        if (U < 0x20 || std::strchr("\\/:*?\"<>|", C) != nullptr)
            C = '_';
    }
    // Trimming comes after the replacement and can empty a value that was not empty at the start,
    // hence the second test for "Unknown".
    TrimTrailingDotsAndSpaces(Value);
    return Value.empty() ? "Unknown" : Value;
}

// Cuts a rendered component to MaxBytes; what the cut exposes at the end goes, and a
// component that held only that keeps a neutral name rather than becoming "." or empty.
std::string FitComponent(const std::string& Component, std::size_t MaxBytes)
{
    if (Component.size() <= MaxBytes)
        return Component;
    // The cut falls between characters, so the result may be a byte or more shorter than MaxBytes.
    std::string Cut = CutAtCharacter(Component, MaxBytes);
    TrimTrailingDotsAndSpaces(Cut);
    return Cut.empty() ? "Unknown" : Cut;
}

// The file name: its stem leaves room for a collision number and the temporary name, and
// the extension stays whole (one too long to leave any stem counts as part of the stem).
std::string FitFileName(const std::string& Name)
{
    const fs::path AsPath(Name);
    // A name such as ".ogg" is all stem to std::filesystem and gives an empty extension, so it is
    // treated as a stem below.
    std::string Extension = AsPath.has_stem() ? AsPath.extension().string() : std::string();
    const std::size_t Reserve = kCollisionSuffixBytes + kTemporaryNameExtraBytes;
    // The 1 stands for the shortest stem. Passing this test guarantees that Budget is at least 1
    // and that the unsigned subtraction below cannot wrap around.
    if (Extension.size() + Reserve + 1 > kMaxNameBytes)
        Extension.clear();
    const std::string Stem = Name.substr(0, Name.size() - Extension.size());
    const std::size_t Budget = kMaxNameBytes - Reserve - Extension.size();
    // The comparison is on the stem alone, because Budget already has the extension and the
    // reserve taken off.
    if (Stem.size() <= Budget)
        return Name;
    return FitComponent(Stem, Budget) + Extension;
}

// Replaces every occurrence of Token in place, scanning from left to right.
void ReplaceAll(std::string& Text, const std::string& Token, const std::string& Value)
{
    std::size_t Pos = 0;
    while ((Pos = Text.find(Token, Pos)) != std::string::npos) {
        Text.replace(Pos, Token.size(), Value);
        // The search resumes after the inserted value. A value that contains its own token is
        // therefore not expanded again, which would otherwise loop for ever.
        Pos += Value.size();
    }
}

// Pads to at least two digits so that names sort in track order: 3 gives "03", 12 gives "12", and
// 100 stays "100".
std::string TwoDigits(int Number)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof(Buffer), "%02d", Number);
    return Buffer;
}

const char* ExtensionFor(CDRipCodec Codec)
{
    switch (Codec) {
    case CDRipCodec::OggVorbis:
        return "ogg";
    case CDRipCodec::FLAC:
        return "flac";
    // MP3 shares this branch with any integer outside the enumeration, so a codec value read from
    // a settings file always yields some extension.
    default:
        return "mp3";
    }
}

} // namespace

// Walks whole characters and stops before the one that would pass MaxBytes. For "a" followed by
// two 2-byte characters, a limit of 3 keeps 3 bytes, while a limit of 2 keeps just the "a".
std::string CutAtCharacter(const std::string& Text, std::size_t MaxBytes)
{
    std::size_t End = 0;
    while (End < Text.size()) {
        const std::size_t Next = End + CharacterBytes(Text, End);
        if (Next > MaxBytes)
            break;
        End = Next;
    }
    return Text.substr(0, End);
}

// Fills the template, then splits it at slashes and fits each piece to the file system's name
// limit. With the default template, artist "AC/DC", album "Live", track 3 titled "Song" and
// Vorbis, the part below the output folder is "AC_DC/Live/03 - Song.ogg". Nothing on disk is read
// or created here.
fs::path AudioCDRipperService::BuildOutputPath(const CDRipSettings& Settings, const DiscMetadata& Metadata,
                                               const CDTrackInfo& Track)
{
    static const std::string kDefaultTemplate = "%artist%/%album%/%tracknum% - %title%.%ext%";
    std::string Text = Settings.NamingTemplate.empty() ? kDefaultTemplate : Settings.NamingTemplate;
    const std::string Number = TwoDigits(Track.Number);
    const std::pair<const char*, std::string> Tokens[] = {
        {"%albumartist%", SanitizePathComponent(Metadata.AlbumArtist)},
        {"%artist%", SanitizePathComponent(Track.Artist.empty() ? Metadata.AlbumArtist : Track.Artist)},
        {"%album%", SanitizePathComponent(Metadata.AlbumTitle)},
        {"%tracknum%", Number},
        {"%track%", Number},
        {"%title%", SanitizePathComponent(Track.Title.empty() ? "Track " + Number : Track.Title)},
        {"%year%", SanitizePathComponent(Metadata.Year.empty() ? "Unknown Year" : Metadata.Year)},
        {"%genre%", SanitizePathComponent(Metadata.Genre.empty() ? "Unknown Genre" : Metadata.Genre)},
        {"%ext%", ExtensionFor(Settings.Codec)},
    };
    for (const auto& [Token, Value] : Tokens)
        ReplaceAll(Text, Token, Value);

    // Cut each component so that no name the rip creates outgrows the file system.
    std::string Fitted;
    std::size_t Start = 0;
    while (true) {
        const std::size_t Slash = Text.find('/', Start);
        const bool bLast = Slash == std::string::npos;
        const std::string Component = Text.substr(Start, bLast ? std::string::npos : Slash - Start);
        // The last component is the file name and needs the stricter fit, since the collision
        // number and the temporary name are built from it. Folder names may use the full
        // kMaxNameBytes.
        Fitted += bLast ? FitFileName(Component) : FitComponent(Component, kMaxNameBytes);
        if (bLast)
            break;
        Fitted += '/';
        Start = Slash + 1;
    }
    return Settings.OutputDirectory / fs::path(Fitted);
}

// Decides where a track may be written. An empty path is the signal to skip the track: it comes
// back when the file exists and the mode is not AutoNumber, and also when AutoNumber finds no free
// number up to 9999.
fs::path AudioCDRipperService::ResolveOutputCollision(fs::path Path, CDRipOverwriteMode Mode)
{
    if (Mode == CDRipOverwriteMode::Overwrite)
        return Path;
    std::error_code Error;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // an existing file.
    const fs::file_status Status = fs::symlink_status(Path, Error);
    // A path that cannot be examined is returned as it is, which leaves the error to surface when
    // the file is created.
    if (Error || !fs::exists(Status))
        return Path;
    if (Mode != CDRipOverwriteMode::AutoNumber)
        return {};
    const std::string Stem = Path.stem().string();
    const std::string Extension = Path.extension().string();
    // Numbering starts at 2, the existing file being the first: "Song.ogg" leads to "Song
    // (2).ogg", then "Song (3).ogg". FitFileName has already left room in the stem for this
    // suffix.
    for (int N = 2; N <= 9999; ++N) {
        fs::path Candidate = Path.parent_path() / (Stem + " (" + std::to_string(N) + ")" + Extension);
        std::error_code CandidateError;
        if (!fs::exists(fs::symlink_status(Candidate, CandidateError)))
            return Candidate;
    }
    return {};
}

// ----
// [The procedure]
// ----

namespace {

using Clock = std::chrono::steady_clock;

// Where a rip reports. The procedure calls these in the order of its steps.
class RipDriver
{
public:
    virtual ~RipDriver() = default;
    // Returned by reference, so the procedure and the tool runner see a cancel the moment another
    // thread sets it.
    virtual std::atomic<bool>& Cancel() = 0;
    // An empty string means the program was not found.
    virtual std::string FindProgram(const char* Name) = 0;
    // Records a failure; the worker then ends (after removing the workspace).
    virtual void Fail(const std::string& Message) = 0;
    // The tracks to rip; resets the figures of an earlier rip where the driver has them.
    virtual std::vector<CDTrackInfo> TakeSelection() = 0;
    // A number for the workspace's folder name. It only helps tell folders apart; the random part
    // added by mkdtemp makes the name unique.
    virtual std::uint64_t WorkspaceStamp(Clock::time_point Started) = 0;
    // True when a missing workspace or output folder stops the rip (with its message).
    virtual bool StopsOnMissingFolder() const = 0;
    virtual std::string DevicePath() = 0;
    virtual AudioCDRipperService::DiscMetadata Metadata() = 0;
    // Resolves the track's output path and publishes the track's start.
    virtual fs::path BeginTrack(const CDTrackInfo& Track, const CDRipSettings& Settings) = 0;
    // Index here and in Saved counts from 1 and includes skipped tracks, so Index / Count reaches
    // 1 on the last track.
    virtual void Skipped(const CDTrackInfo& Track, std::size_t Index, std::size_t Count) = 0;
    virtual void Reading(const CDTrackInfo& Track, const std::vector<std::string>& Args) = 0;
    virtual void Encoding(const CDTrackInfo& Track, const std::vector<std::string>& Args) = 0;
    virtual void SetTrackProgress(double Value) = 0;
    // Builds the message for a failed tool. How much of the tool's output goes into it is the
    // driver's choice.
    virtual std::string FailureText(const std::string& What, int Number, const std::string& Output) = 0;
    virtual void Saved(const CDTrackInfo& Track, const fs::path& Output, std::size_t Index, std::size_t Count,
                       double Elapsed) = 0;
    // After the workspace is gone: the end state. True when the rip ended complete.
    virtual void Cancelled() = 0;
    // Called before the eject, so the end state does not wait for the drive to open.
    virtual void Completed() = 0;
    // Whether a failure gives way to a cancel seen after it.
    virtual bool CancelOverridesFailure() const = 0;
    // Whether the eject still runs when the cancel flag is set after completion.
    virtual bool EjectDespiteCancel() const = 0;
};

std::string SystemError(int Number)
{
    return std::error_code(Number, std::generic_category()).message();
}

// The private workspace: new, mode 0700, never a folder someone else put there.
class Workspace
{
public:
    // Leaves Path empty when there is no temporary folder or the folder cannot be made; the caller
    // has to test for that, as no exception reports it.
    Workspace(const std::string& Prefix)
    {
        std::error_code Error;
        fs::path Base = fs::temp_directory_path(Error);
        if (Error)
            return;
        std::string Template = (Base / (Prefix + "XXXXXX")).string();
        // mkdtemp writes the chosen letters over the X's in the buffer, so Template holds the real
        // folder name afterwards.
        if (::mkdtemp(Template.data()) != nullptr)
            Path = Template;
    }
    ~Workspace() { Remove(); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // remove_all deletes links themselves, never what they point at.
    void Remove()
    {
        if (Path.empty())
            return;
        std::error_code Error;
        fs::remove_all(Path, Error);
        // Clearing the path makes a second call do nothing. The procedure removes the workspace
        // itself before it reports the end, and the destructor covers the early returns and
        // exceptions.
        Path.clear();
    }

    fs::path Path;
};

// The encoder's output until it succeeds: a fresh file beside the final one whose name ends
// in the same extension (so ffmpeg picks the same muxer), removed unless renamed.
class TemporaryOutput
{
public:
    // False with Error set when no name could be reserved.
    bool Reserve(const fs::path& Final, std::string& Error)
    {
        // One generator per thread, so rips running side by side need no lock around it.
        static thread_local std::mt19937 Random{std::random_device{}()};
        static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        const std::string Stem = Final.stem().string();
        const std::string Extension = Final.extension().string();
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Suffix;
            // sizeof counts the closing zero byte of the literal; the minus 1 keeps it from being
            // picked.
            for (int I = 0; I < 6; ++I)
                Suffix += kAlphabet[Random() % (sizeof(kAlphabet) - 1)];
            // "03 - Song.ogg" gets a name like ".03 - Song.part-aB3xY9.ogg", 13 bytes longer, and
            // FitFileName's reserve has to cover that growth. Staying in the final folder keeps
            // the later rename within one file system.
            const fs::path Candidate = Final.parent_path() / ("." + Stem + ".part-" + Suffix + Extension);
            // O_EXCL makes the check and the creation one step: an existing name, even a link,
            // fails with EEXIST instead of being opened. The mode is 0666 less the umask, and the
            // rename keeps it, so the finished file has the permissions of an ordinary new file.
            const int Fd = ::open(Candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (Fd >= 0) {
                ::close(Fd);
                Path = Candidate;
                return true;
            }
            // Just a taken name is worth another try. Other errors, such as a missing folder or no
            // write permission, would come back for each new suffix.
            if (errno != EEXIST) {
                Error = "Could not create " + Candidate.string() + ": " + SystemError(errno);
                return false;
            }
        }
        Error = "Could not create a temporary file in " + Final.parent_path().string();
        return false;
    }
    ~TemporaryOutput() { Discard(); }

    void Discard()
    {
        // The path is empty once Commit has succeeded, so the destructor then deletes nothing.
        if (!Path.empty())
            ::unlink(Path.c_str());
        Path.clear();
    }
    // Over Final; false with Error set (and the temporary file gone) when the rename failed.
    bool Commit(const fs::path& Final, std::string& Error)
    {
        // rename puts the finished file in place in one step and replaces a file already there, so
        // a half-written track does not appear under the final name.
        if (::rename(Path.c_str(), Final.c_str()) != 0) {
            // errno is read before Discard, whose unlink may change it.
            Error = SystemError(errno);
            Discard();
            return false;
        }
        Path.clear();
        return true;
    }

    fs::path Path;
};

// Builds the ffmpeg command as a list with one entry per argument. "-progress pipe:1" writes the
// progress lines to standard output, where the time parser picks them up. "-y" is needed because
// the output file already exists: TemporaryOutput has created it empty. "-nostdin" keeps ffmpeg
// from waiting for keyboard input.
std::vector<std::string> EncodeArguments(const std::string& Ffmpeg, const std::string& Wav, const fs::path& Output,
                                         const CDTrackInfo& Track, const AudioCDRipperService::DiscMetadata& Album,
                                         const CDRipSettings& Settings)
{
    const std::string N = std::to_string(Track.Number);
    std::vector<std::string> Args = {Ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "warning", "-progress",
                                     "pipe:1", "-y", "-i", Wav, "-vn"};
    const auto Tag = [&](const std::string& Pair) {
        Args.push_back("-metadata");
        Args.push_back(Pair);
    };
    Tag("artist=" + (Track.Artist.empty() ? Album.AlbumArtist : Track.Artist));
    Tag("album_artist=" + Album.AlbumArtist);
    Tag("album=" + Album.AlbumTitle);
    // The tag uses the plain number, so an untitled track 3 is tagged "Track 3" while its file
    // name says "Track 03".
    Tag("title=" + (Track.Title.empty() ? "Track " + N : Track.Title));
    Tag("track=" + N);
    // An empty year or genre leaves its tag out, unlike the file name, which shows "Unknown Year"
    // or "Unknown Genre".
    if (!Album.Year.empty())
        Tag("date=" + Album.Year);
    if (!Album.Genre.empty())
        Tag("genre=" + Album.Genre);
    switch (Settings.Codec) {
    case CDRipCodec::OggVorbis:
        Args.insert(Args.end(), {"-codec:a", "libvorbis", "-qscale:a", std::to_string(Settings.OggQuality)});
        break;
    case CDRipCodec::FLAC:
        Args.insert(Args.end(), {"-codec:a", "flac", "-compression_level", std::to_string(Settings.FlacCompressionLevel)});
        break;
    case CDRipCodec::MP3:
        Args.insert(Args.end(), {"-codec:a", "libmp3lame", "-b:a", std::to_string(Settings.Mp3BitrateKbps) + "k"});
        break;
    }
    // The output comes last because ffmpeg applies options to the next file named after them.
    Args.push_back(Output.string());
    return Args;
}

double Clamp01(double Value)
{
    return Value < 0.0 ? 0.0 : (Value > 1.0 ? 1.0 : Value);
}

// Runs the whole rip. Exceptions leave through the caller's handler.
void RunRipProcedure(RipDriver& D, const CDRipSettings& Settings)
{
    std::atomic<bool>& Cancel = D.Cancel();
    // 1. Both lookups before either result is tested.
    const std::string Cdparanoia = D.FindProgram("cdparanoia");
    const std::string Ffmpeg = D.FindProgram("ffmpeg");
    if (Cdparanoia.empty())
        return D.Fail("cdparanoia not found.");
    if (Ffmpeg.empty())
        return D.Fail("ffmpeg not found.");
    // 2.
    const std::vector<CDTrackInfo> Tracks = D.TakeSelection();
    if (Tracks.empty())
        return D.Fail("No tracks are selected.");
    // 3.
    const Clock::time_point Started = Clock::now();
    Workspace Work("tarvik-cdrip-" + std::to_string(::getpid()) + "-" + std::to_string(D.WorkspaceStamp(Started)) + "-");
    if (Work.Path.empty())
        return D.Fail("Could not create the host rip workspace.");

    bool bFailed = false;
    // Reports the failure at once but does not leave the procedure. Callers must break afterwards,
    // so that control reaches the cleanup and the choice of end state below.
    const auto FailTrack = [&](const std::string& Message) {
        D.Fail(Message);
        bFailed = true;
    };
    const std::size_t Count = Tracks.size();
    // 4.
    for (std::size_t Index = 1; Index <= Count && !Cancel; ++Index) {
        const CDTrackInfo& Track = Tracks[Index - 1];
        const std::string N = std::to_string(Track.Number);
        const std::string Wav = (Work.Path / ("track-" + N + ".wav")).string();
        const fs::path Output = D.BeginTrack(Track, Settings);
        // An empty path is ResolveOutputCollision's skip signal. The track is passed over before
        // the drive is read.
        if (Output.empty()) {
            D.Skipped(Track, Index, Count);
            continue;
        }
        std::error_code FolderError;
        fs::create_directories(Output.parent_path(), FolderError);
        // A driver that does not stop here goes on to read the track; if the folder is still
        // missing, Reserve fails later with a message that names the path.
        if (FolderError && D.StopsOnMissingFolder()) {
            FailTrack("Could not create the host output directory.");
            break;
        }

        // "-Z" turns off cdparanoia's error checking in favour of speed, "-d" names the drive, and
        // a lone track number rips just that track into the WAV file.
        const std::vector<std::string> ReadArgs = {Cdparanoia, "-Z", "-d", DriveNodeFile(D.DevicePath()), N, Wav};
        D.Reading(Track, ReadArgs);
        IncrementalPercentParser Percent;
        const Clock::time_point ReadStarted = Clock::now();
        // Guesses that the drive reads at six times playing speed, but takes no less than 4
        // seconds: a 240-second track gives 40, a 12-second one gives 4, and an unknown length
        // also gives 4. It is used while the output holds no percentage.
        const double EstimatedReadSeconds = std::max(std::max(Track.DurationSeconds, 1) / 6.0, 4.0);
        const CommandResult Read = RunCommandWithProgress(ReadArgs, Cancel, [&](std::string_view Chunk, bool bFinal) {
            Percent.Feed(Chunk);
            double F = 0.0;
            if (Percent.Last(F)) {
                F /= 100.0;
            } else {
                const double Seconds = std::chrono::duration<double>(Clock::now() - ReadStarted).count();
                // The guess stops at 0.94, so a slow read holds the bar just short of the end of
                // its share instead of claiming to be done.
                F = std::min(Seconds / EstimatedReadSeconds, 0.94);
            }
            // Reading owns the track's bar from 0.05 to 0.62. Half way, by percentage or by the
            // time guess, it shows 0.05 + 0.55 * 0.5 = 0.325; the final call sets 0.62, where
            // encoding takes over.
            D.SetTrackProgress(Clamp01(bFinal ? 0.62 : 0.05 + 0.55 * F));
        });
        // Cancellation is tested before the exit code, so a tool stopped on request is not
        // reported as a failed read. The partial WAV goes with the workspace.
        if (Read.Cancelled)
            break;
        if (Read.ExitCode != 0) {
            FailTrack(D.FailureText("Read failed for track ", Track.Number, Read.Output));
            break;
        }

        // Lives for one pass of the loop, so each break below, and an exception too, deletes the
        // unfinished file through the destructor.
        TemporaryOutput Temporary;
        std::string ReserveError;
        if (!Temporary.Reserve(Output, ReserveError)) {
            FailTrack(D.FailureText("Encode failed for track ", Track.Number, ReserveError));
            fs::remove(Wav, FolderError);
            break;
        }
        const std::vector<std::string> EncodeArgs =
            EncodeArguments(Ffmpeg, Wav, Temporary.Path, Track, D.Metadata(), Settings);
        D.Encoding(Track, EncodeArgs);
        IncrementalFfmpegTimeParser OutTime;
        const CommandResult Encode = RunCommandWithProgress(EncodeArgs, Cancel, [&](std::string_view Chunk, bool bFinal) {
            OutTime.Feed(Chunk);
            double F = 0.0;
            double Seconds = 0.0;
            // The length test avoids a division by zero. A track of unknown length stays at 0.62
            // until the final call.
            if (Track.DurationSeconds > 0 && OutTime.Last(Seconds))
                F = Clamp01(Seconds / Track.DurationSeconds);
            // Encoding fills the rest of the bar: 120 of 240 seconds encoded shows 0.62 + 0.36 *
            // 0.5 = 0.80. The final call stops at 0.98, and 1.0 is left to Saved, after the rename
            // has succeeded.
            D.SetTrackProgress(bFinal ? 0.98 : 0.62 + 0.36 * F);
        });
        std::error_code WavError;
        // The WAV is deleted before the result is looked at, whatever it was, so the workspace
        // holds one uncompressed track at a time.
        fs::remove(Wav, WavError);
        if (Encode.Cancelled)
            break;
        if (Encode.ExitCode != 0) {
            FailTrack(D.FailureText("Encode failed for track ", Track.Number, Encode.Output));
            break;
        }
        std::string RenameError;
        // Until this succeeds the track exists under its temporary name only, and it is counted as
        // saved after it.
        if (!Temporary.Commit(Output, RenameError)) {
            FailTrack("Could not save track " + N + ": " + RenameError);
            break;
        }
        D.Saved(Track, Output, Index, Count, std::chrono::duration<double>(Clock::now() - Started).count());
    }

    // 5.
    Work.Remove();
    // A failure has already been published by FailTrack. With a driver that lets a cancel override
    // it, a cancel seen by now falls through and replaces the failed state with the cancelled one.
    if (bFailed && !(D.CancelOverridesFailure() && Cancel))
        return;
    // A cancel that arrives after the last track was saved still ends the rip as cancelled. The
    // files already saved stay.
    if (Cancel)
        return D.Cancelled();
    D.Completed();
    if (Settings.EjectAfterRip && (D.EjectDespiteCancel() || !Cancel)) {
        const std::string Eject = D.FindProgram("eject");
        // Ejecting is an extra: a missing program or a failed command leaves the completed state
        // as it is.
        if (!Eject.empty())
            RunCommand({Eject, DriveNodeFile(D.DevicePath())}, Cancel);
    }
}

// ----
// [Window driver]
// ----

class WindowRipDriver final : public RipDriver
{
public:
    explicit WindowRipDriver(CDRipDriveState& State) : State(State) {}

    std::atomic<bool>& Cancel() override { return State.CancelRequested; }
    std::string FindProgram(const char* Name) override { return FindTool(std::vector<std::string>{Name}); }
    void Fail(const std::string& Message) override
    {
        DriveStatePublication Lock(State);
        State.Phase = CDRipPhase::Error;
        State.ErrorText = Message;
        PushDriveLogLine(State, Message);
        // Cleared inside the lock and after the error is written, so a thread that sees the worker
        // stopped and then takes the lock finds the error in place.
        State.WorkerRunning = false;
    }
    std::vector<CDTrackInfo> TakeSelection() override
    {
        // The copy of the selection and the reset happen under one lock. A missing tool ends the
        // rip before this point and so leaves the earlier figures standing; an empty selection is
        // found after the reset.
        DriveStatePublication Lock(State);
        std::vector<CDTrackInfo> Selected;
        for (const CDTrackInfo& Track : State.Tracks)
            if (Track.Selected)
                Selected.push_back(Track);
        State.CompletedTracks = 0;
        State.ErrorText.clear();
        State.TrackProgress = 0.0;
        State.DiscProgress = 0.0;
        State.CompletionNotified = false;
        // Completed copies this number to CompletedRip, which ties the completion to this rip and
        // not to an earlier one.
        ++State.RipCount;
        return Selected;
    }
    std::uint64_t WorkspaceStamp(Clock::time_point) override { return sdl_compat::SDL_GetTicks(); }
    bool StopsOnMissingFolder() const override { return false; }
    std::string DevicePath() override
    {
        // A plain lock, not a publication: nothing changes here, so no redraw is asked for.
        std::lock_guard<std::mutex> Lock(State.Mutex);
        return State.Drive.DevicePath;
    }
    AudioCDRipperService::DiscMetadata Metadata() override
    {
        std::lock_guard<std::mutex> Lock(State.Mutex);
        return MetadataLocked();
    }
    fs::path BeginTrack(const CDTrackInfo& Track, const CDRipSettings& Settings) override
    {
        // The path is built from the metadata and published under a single lock, so the two agree.
        // MetadataLocked is used because Metadata would lock the same non-recursive mutex a second
        // time.
        DriveStatePublication Lock(State);
        fs::path Output = AudioCDRipperService::ResolveOutputCollision(
            AudioCDRipperService::BuildOutputPath(Settings, MetadataLocked(), Track), Settings.OverwriteMode);
        State.CurrentTrackNumber = Track.Number;
        State.CurrentOutputPath = Output.string();
        State.Phase = CDRipPhase::Reading;
        State.TrackProgress = 0.05;
        return Output;
    }
    void Skipped(const CDTrackInfo& Track, std::size_t, std::size_t) override
    {
        // AppendLog takes the drive's mutex itself and must be called without it.
        AppendLog(State, "Skipping track " + std::to_string(Track.Number) + ": destination exists.");
    }
    void Reading(const CDTrackInfo&, const std::vector<std::string>& Args) override
    {
        AppendLog(State, "$ " + JoinCommandForLog(Args));
    }
    void Encoding(const CDTrackInfo&, const std::vector<std::string>& Args) override
    {
        {
            // The inner block ends the publication before AppendLog, which would otherwise wait
            // for a mutex its own thread holds.
            DriveStatePublication Lock(State);
            State.Phase = CDRipPhase::Encoding;
            State.TrackProgress = 0.62;
        }
        AppendLog(State, "$ " + JoinCommandForLog(Args));
    }
    void SetTrackProgress(double Value) override
    {
        DriveStatePublication Lock(State);
        State.TrackProgress = Value;
    }
    std::string FailureText(const std::string& What, int Number, const std::string& Output) override
    {
        // The window's message carries the tool's whole output on the lines after the heading.
        return What + std::to_string(Number) + ":\n" + Output;
    }
    void Saved(const CDTrackInfo&, const fs::path& Output, std::size_t Index, std::size_t Count, double Elapsed) override
    {
        DriveStatePublication Lock(State);
        ++State.CompletedTracks;
        State.TrackProgress = 1.0;
        State.DiscProgress = static_cast<double>(Index) / static_cast<double>(Count);
        // With 3 of 10 tracks done after 90 seconds, the speed is 3 / 90 tracks per second and the
        // estimate 7 * 30 = 210 seconds. Index counts skipped tracks as done. Below a tenth of a
        // second the figures would mean little, so they are marked as not measured.
        if (Elapsed > 0.1) {
            State.SpeedX = static_cast<double>(Index) / Elapsed;
            State.EtaSeconds = static_cast<double>(Count - Index) / State.SpeedX;
        } else {
            State.SpeedX = 0.0;
            State.EtaSeconds = -1.0;
        }
        PushDriveLogLine(State, "Saved " + Output.string());
    }
    void Cancelled() override
    {
        DriveStatePublication Lock(State);
        State.Phase = CDRipPhase::Cancelled;
        State.Drive.Status = "Cancelled";
        PushDriveLogLine(State, "Rip cancelled.");
        State.WorkerRunning = false;
    }
    void Completed() override
    {
        DriveStatePublication Lock(State);
        State.Phase = CDRipPhase::Complete;
        // Set under the same lock as the phase, so a reader cannot see Complete paired with the
        // number of the previous rip.
        State.CompletedRip = State.RipCount;
        State.Drive.Status = "Complete";
        State.DiscProgress = 1.0;
        PushDriveLogLine(State, "Rip complete.");
        State.WorkerRunning = false;
    }
    // In the window an error stays on show even when the user cancels afterwards.
    bool CancelOverridesFailure() const override { return false; }
    bool EjectDespiteCancel() const override { return false; }

private:
    // The caller must hold the drive's mutex.
    AudioCDRipperService::DiscMetadata MetadataLocked() const
    {
        return {State.AlbumArtist, State.AlbumTitle, State.Year, State.Genre};
    }

    CDRipDriveState& State;
};

// Body of the window's worker thread. An exception leaving a thread function would end the whole
// program, so all are turned into a failed rip here. By the time a handler runs, unwinding has
// already removed the workspace and any temporary output.
void RunWindowRip(CDRipDriveState& State, const CDRipSettings Settings)
{
    WindowRipDriver Driver(State);
    try {
        RunRipProcedure(Driver, Settings);
    } catch (const std::exception& Error) {
        Driver.Fail(Error.what());
    } catch (...) {
        Driver.Fail("The rip stopped on an unexpected error.");
    }
    // Whatever happened, the drive must not stay "running" for ever.
    State.WorkerRunning = false;
    // The line above writes the flag without a publication, so the redraw has to be requested by
    // hand.
    ReportDriveStateDamage();
}

} // namespace

void AudioCDRipperWindow::StartRipWorker(CDRipDriveState& State, CDRipSettings SettingsSnapshot)
{
    // The settings are moved into the task, so later changes in the window do not reach a running
    // rip. The drive state is captured by reference, which holds because its destructor joins the
    // worker.
    StartDriveWorker(State, [&State, Copy = std::move(SettingsSnapshot)] { RunWindowRip(State, Copy); });
}

// ----
// [Service driver]
// ----

namespace {

using RipState = AudioCDRipperService::RipState;
using RipSnapshot = AudioCDRipperService::RipSnapshot;

// The parts of an operation the driver touches, so the driver needs no private access.
struct RipTarget
{
    // These refer to members of a RipOperation, which must outlive the driver; RunRip's shared
    // pointer sees to that.
    std::atomic<bool>& CancelRequested;
    std::mutex& Mutex;
    RipSnapshot& Snapshot;
};

// Reports into a snapshot that callers poll through GetRipSnapshot. Tracks, album and device are
// the driver's own copies and need no lock; the mutex is taken for the snapshot alone.
class ServiceRipDriver final : public RipDriver
{
public:
    ServiceRipDriver(RipTarget Target, std::vector<CDTrackInfo> Tracks, AudioCDRipperService::DiscMetadata Album,
                     std::string Device)
        : Target(Target), Tracks(std::move(Tracks)), Album(std::move(Album)), Device(std::move(Device))
    {
    }

    std::atomic<bool>& Cancel() override { return Target.CancelRequested; }
    std::string FindProgram(const char* Name) override { return FindTool(std::string(Name)); }
    void Fail(const std::string& Message) override { Publish(RipState::Failed, Message); }
    // There is nothing to reset, because each operation starts with a new snapshot.
    std::vector<CDTrackInfo> TakeSelection() override { return Tracks; }
    std::uint64_t WorkspaceStamp(Clock::time_point Started) override
    {
        return static_cast<std::uint64_t>(Started.time_since_epoch().count());
    }
    bool StopsOnMissingFolder() const override { return true; }
    std::string DevicePath() override { return Device; }
    AudioCDRipperService::DiscMetadata Metadata() override { return Album; }
    fs::path BeginTrack(const CDTrackInfo& Track, const CDRipSettings& Settings) override
    {
        // Publishes nothing yet: the track's start shows in the snapshot when Reading or Skipped
        // is called.
        return AudioCDRipperService::ResolveOutputCollision(
            AudioCDRipperService::BuildOutputPath(Settings, Album, Track), Settings.OverwriteMode);
    }
    void Skipped(const CDTrackInfo& Track, std::size_t Index, std::size_t Count) override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.CurrentTrack = static_cast<std::uint32_t>(Track.Number);
        Target.Snapshot.DiscProgress = static_cast<double>(Index) / static_cast<double>(Count);
        Target.Snapshot.Message = "Skipped track " + std::to_string(Track.Number) + ": destination exists.";
    }
    void Reading(const CDTrackInfo& Track, const std::vector<std::string>&) override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.CurrentTrack = static_cast<std::uint32_t>(Track.Number);
        Target.Snapshot.TrackProgress = 0.05;
        Target.Snapshot.State = RipState::Reading;
        Target.Snapshot.Message = "Reading track " + std::to_string(Track.Number) + "\u2026";
    }
    void Encoding(const CDTrackInfo& Track, const std::vector<std::string>&) override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.TrackProgress = 0.62;
        Target.Snapshot.State = RipState::Encoding;
        Target.Snapshot.Message = "Encoding track " + std::to_string(Track.Number) + "\u2026";
    }
    void SetTrackProgress(double Value) override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.TrackProgress = Value;
    }
    std::string FailureText(const std::string& What, int Number, const std::string& Output) override
    {
        // Keeps the first line of the tool's output, so the snapshot's message stays a single
        // line.
        return What + std::to_string(Number) + ": " + FirstLine(Output);
    }
    void Saved(const CDTrackInfo& Track, const fs::path&, std::size_t Index, std::size_t Count, double Elapsed) override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        RipSnapshot& S = Target.Snapshot;
        ++S.CompletedTracks;
        S.TrackProgress = 1.0;
        S.DiscProgress = static_cast<double>(Index) / static_cast<double>(Count);
        if (Elapsed > 0.1) {
            // Unlike the window, this divides the saved tracks by the time, so skipped ones do not
            // raise the speed. Two saved in 60 seconds with 7 of 10 still to go gives 7 * 30 = 210
            // seconds.
            S.SpeedX = S.CompletedTracks / Elapsed;
            S.EtaSeconds = static_cast<double>(Count - Index) / S.SpeedX;
        } else {
            S.SpeedX = 0.0;
            S.EtaSeconds = -1.0;
        }
        S.Message = "Saved track " + std::to_string(Track.Number) + ".";
    }
    void Cancelled() override { Publish(RipState::Cancelled, "Rip cancelled."); }
    void Completed() override
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.State = RipState::Completed;
        Target.Snapshot.DiscProgress = 1.0;
        Target.Snapshot.Message = "Rip complete.";
    }
    // For the service a cancel seen by the end of the procedure wins over a failure, so the
    // snapshot ends as Cancelled.
    bool CancelOverridesFailure() const override { return true; }
    bool EjectDespiteCancel() const override { return true; }

private:
    // Sets state and message together under the lock; the progress figures stay where the rip
    // stopped.
    void Publish(RipState State, const std::string& Message)
    {
        std::lock_guard<std::mutex> Lock(Target.Mutex);
        Target.Snapshot.State = State;
        Target.Snapshot.Message = Message;
    }

    RipTarget Target;
    std::vector<CDTrackInfo> Tracks;
    AudioCDRipperService::DiscMetadata Album;
    std::string Device;
};

} // namespace

// Body of the service's worker thread. The shared pointer keeps the operation alive while the
// thread uses it, and exceptions become the Failed state because none may leave a thread function.
void AudioCDRipperService::RunRip(const std::shared_ptr<RipOperation>& Operation, const std::vector<CDTrackInfo>& Tracks,
                                  const DiscMetadata& Metadata, const std::string& DevicePath,
                                  const CDRipSettings& Settings)
{
    ServiceRipDriver Driver({Operation->CancelRequested, Operation->Mutex, Operation->Snapshot}, Tracks, Metadata,
                            DevicePath);
    try {
        RunRipProcedure(Driver, Settings);
    } catch (const std::exception& Error) {
        Driver.Fail(Error.what());
    } catch (...) {
        Driver.Fail("The rip stopped on an unexpected error.");
    }
}

// Starts a rip from a completed scan, on a thread of its own. A result of 0 means nothing was
// started: unknown scan, another owner, no output folder, an unfinished scan, or no thread to be
// had. An empty selection is not refused here; the worker reports it as a failed rip.
AudioCDRipperService::RipHandle AudioCDRipperService::RipBegin(std::uintptr_t Owner, ScanHandle Scan,
                                                               const CDRipSettings& Settings)
{
    const auto ScanIt = Scans.find(Scan);
    if (ScanIt == Scans.end() || ScanIt->second->Owner != Owner)
        return 0;
    if (Settings.OutputDirectory.empty())
        return 0;
    std::vector<CDTrackInfo> Selected;
    DiscMetadata Metadata;
    std::string DevicePath;
    {
        const ScanOperation& ScanOp = *ScanIt->second;
        // Everything the rip needs is copied out under the scan's lock, so the rip does not depend
        // on the scan afterwards.
        std::lock_guard<std::mutex> Lock(ScanOp.Mutex);
        if (ScanOp.Snapshot.State != ScanState::Completed || ScanOp.DevicePath.empty())
            return 0;
        for (const CDTrackInfo& Track : ScanOp.Snapshot.Tracks)
            if (Track.Selected)
                Selected.push_back(Track);
        Metadata = ScanOp.Snapshot.Metadata;
        DevicePath = ScanOp.DevicePath;
    }
    auto Operation = std::make_shared<RipOperation>();
    Operation->Owner = Owner;
    Operation->Snapshot.SelectedTracks = static_cast<std::uint32_t>(Selected.size());
    const RipHandle Handle = NextRipHandle++;
    // The operation is registered before its thread starts. If the insertion threw with the thread
    // already running, no handle would lead to that rip.
    Rips[Handle] = Operation;
    try {
        Operation->Worker = std::thread(RunRip, Operation, std::move(Selected), std::move(Metadata),
                                        std::move(DevicePath), Settings);
    } catch (...) {
        // No thread to be had: nothing was started.
        Rips.erase(Handle);
        return 0;
    }
    return Handle;
}

// Copies the whole snapshot under the lock, so its fields belong together. An unknown handle and
// another owner's handle both give false, and Output is then left untouched.
bool AudioCDRipperService::GetRipSnapshot(std::uintptr_t Owner, RipHandle Handle, RipSnapshot& Output) const
{
    const auto It = Rips.find(Handle);
    if (It == Rips.end() || It->second->Owner != Owner)
        return false;
    std::lock_guard<std::mutex> Lock(It->second->Mutex);
    Output = It->second->Snapshot;
    return true;
}

bool AudioCDRipperService::CancelRip(std::uintptr_t Owner, RipHandle Handle)
{
    const auto It = Rips.find(Handle);
    if (It == Rips.end() || It->second->Owner != Owner)
        return false;
    // This only raises the flag and does not wait. The worker notices it later, and the end shows
    // in the snapshot. The call also returns true for a rip that has already ended, as long as its
    // handle is still registered.
    It->second->CancelRequested = true;
    return true;
}
