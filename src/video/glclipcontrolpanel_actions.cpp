// The clip panel's actions and what they show: finding the video window, the clip list's
// actions with their messages, seeking, the table's rows and column widths, the live labels,
// the export of a clip through ffmpeg.
//
// Sections, in order: [Helpers], [Targets and selection], [Actions], [Export helpers],
// [Export], [Table], [Live labels]
#include "video/glclipcontrolpanel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "services/numbered_file.h"
#include "services/tool_runner.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "video/glvideowindow.h"
#include "video/main_video_front.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

namespace {

constexpr const char* kNoVideoSource = "No active video source";
constexpr double kMinExportSec = 0.05;
// The name pattern has five digits.
constexpr int kLastClipNumber = 9999;
// The log's first line is all a failure shows; a longer one is cut here.
constexpr size_t kLogLineLimit = 4096;
// Far beyond any media length; keeps the rounding of FormatTimeLabel defined.
constexpr double kLongestLabelSec = 1e15;

// Start widths and the floors the columns shrink toward: Name, In, Out, Len, Color, Source.
constexpr std::array<int, 6> kStartCells = {10, 5, 5, 5, 5, 6};
constexpr std::array<double, 6> kStartFloorPx = {72, 52, 52, 52, 48, 96};
constexpr std::array<double, 6> kShrinkFloorPx = {68, 50, 50, 50, 44, 96};
constexpr size_t kSourceColumn = 5;
// The panel's child holding the table and its scroll bar.
constexpr int kClipTableRowKey = 7;

// Only these four characters count as space around a clip name, a setting or a log line.
std::string TrimCopy(const std::string& Text)
{
    const char* const Space = " \t\n\r";
    const size_t First = Text.find_first_not_of(Space);
    if (First == std::string::npos)
        return std::string();
    const size_t Last = Text.find_last_not_of(Space);
    return Text.substr(First, Last - First + 1);
}

std::vector<std::string> ClipRow(const GLClipControlPanel::SavedClip& Clip)
{
    const double Length = Clip.EndSec - Clip.StartSec;
    return {Clip.Name,
            GLClipControlPanel::FormatTimeLabel(Clip.StartSec),
            GLClipControlPanel::FormatTimeLabel(Clip.EndSec),
            GLClipControlPanel::FormatTimeLabel(Length > 0.0 ? Length : 0.0),
            Clip.ColorName,
            Clip.SourceLabel};
}

bool HoldsVideo(const GLVideoWindow* Window)
{
    return Window && Window->pGLVideo;
}

// What changes without input here (a label following another window, an export result)
// redraws the panel; the whole frame before the panel was first laid out.
void DamageClipPanel(const GLChildWindow& Panel)
{
    if (!p || !p->pRend)
        return;
    if (Panel.LX2 > Panel.LX1 && Panel.LY1 > Panel.LY2)
        p->pRend->invalidateRectNDC(float(Panel.LX1), float(Panel.LY1), float(Panel.LX2), float(Panel.LY2),
                                    RenderDamageReason::Animation);
    else
        p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
}

} // namespace

// ----
// [Helpers]
// ----

std::string GLClipControlPanel::FormatTimeLabel(double TimeSec)
{
    if (!std::isfinite(TimeSec))
        return "00:00";
    const long long Total = std::llround(std::clamp(TimeSec, 0.0, kLongestLabelSec));
    const long long Hours = Total / 3600, Minutes = (Total / 60) % 60, Seconds = Total % 60;
    char Buffer[32];
    if (Total > 3599)
        std::snprintf(Buffer, sizeof(Buffer), "%lld:%02lld:%02lld", Hours, Minutes, Seconds);
    else
        std::snprintf(Buffer, sizeof(Buffer), "%02lld:%02lld", Minutes, Seconds);
    return Buffer;
}

std::string GLClipControlPanel::BaseNameFromPath(const std::string& Path)
{
    if (Path.empty())
        return "Unknown Source";
    const std::string Name = std::filesystem::path(Path).filename().string();
    return Name.empty() ? Path : Name;
}

const std::vector<GLClipControlPanel::ColorPreset>& GLClipControlPanel::ClipPalette()
{
    static const std::vector<ColorPreset> Palette = {
        {"Amber", 0.98f, 0.56f, 0.22f}, {"Cyan", 0.28f, 0.84f, 0.98f}, {"Green", 0.36f, 0.92f, 0.52f},
        {"Yellow", 0.98f, 0.86f, 0.32f}, {"Pink", 0.94f, 0.42f, 0.68f}, {"Violet", 0.72f, 0.58f, 1.0f},
    };
    return Palette;
}

int GLClipControlPanel::TakeClipOrdinal()
{
    const int Ordinal = std::clamp(NextClipOrdinal, 1, INT_MAX - 1);
    // Held at INT_MAX - 1 rather than overflowing.
    NextClipOrdinal = Ordinal < INT_MAX - 1 ? Ordinal + 1 : Ordinal;
    return Ordinal;
}

void GLClipControlPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    if (&Text != &StatusText)
        StatusText = Text;
    if (pStatusLabel && pStatusLabel->sText != StatusText) {
        pStatusLabel->sText = StatusText;
        DamageClipPanel(*this);
    }
    if (bEmitSignal)
        SignalStatusChanged.emit(std::string(StatusText));
}

void GLClipControlPanel::SeekVideoTo(GLVideoWindow& Window, double TimeSec)
{
    GLVideo* Video = Window.pGLVideo;
    if (!Video)
        return;
    const std::int64_t DurationUs = Video->formatContext ? Video->formatContext->duration : 0;
    Video->SeekValue = ClampVideoSeekTargetUs(TimeSec, DurationUs);
    Video->Seek(AVSEEK_FLAG_ANY);
}

// ----
// [Targets and selection]
// ----

GLVideoWindow* GLClipControlPanel::ResolveTargetVideoWindow() const
{
    if (!p || !p->pTarvik)
        return nullptr;
    const Tarvik& App = *p->pTarvik;
    GLVideoWindow* First = nullptr;
    for (const std::uint64_t Id : App.GetWindowIdsFrontToBack()) {
        auto* Candidate = dynamic_cast<GLVideoWindow*>(App.GetWindow(Id));
        if (!Candidate || !Candidate->bVisible || !Candidate->bActive || Candidate->bIconified)
            continue;
        if (Candidate->bHasFocus)
            return Candidate;
        if (!First)
            First = Candidate;
    }
    if (First)
        return First;
    return dynamic_cast<GLVideoWindow*>(App.GetWindow(GLVideoWindow::kMainWindowId));
}

GLTimeControl* GLClipControlPanel::ResolveTargetTimeline() const
{
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    return Window ? dynamic_cast<GLTimeControl*>(Window->GetChild(0)) : nullptr;
}

int GLClipControlPanel::SelectedClipIndex() const
{
    if (!pTable)
        return -1;
    const int Row = pTable->ActiveRow >= 0 ? pTable->ActiveRow : pTable->SelectedRow;
    return Row >= 0 && Row < int(Clips.size()) ? Row : -1;
}

GLClipControlPanel::SavedClip* GLClipControlPanel::SelectedClip()
{
    const int Index = SelectedClipIndex();
    return Index >= 0 ? &Clips[size_t(Index)] : nullptr;
}

const GLClipControlPanel::SavedClip* GLClipControlPanel::SelectedClip() const
{
    const int Index = SelectedClipIndex();
    return Index >= 0 ? &Clips[size_t(Index)] : nullptr;
}

void GLClipControlPanel::SelectRow(int Row)
{
    if (pTable)
        pTable->SelectRow(Row);
}

void GLClipControlPanel::SyncNameInputFromSelection()
{
    if (!pNameInput || bSyncingUi)
        return;
    bSyncingUi = true;
    const SavedClip* Clip = SelectedClip();
    pNameInput->SetText(Clip ? Clip->Name : std::string(), false);
    bSyncingUi = false;
}

bool GLClipControlPanel::EnsureClipSourceLoaded(const SavedClip& Clip, GLVideoWindow* pVideoWindow)
{
    if (!pVideoWindow)
        return false;
    const std::string Current = pVideoWindow->pGLVideo ? pVideoWindow->pGLVideo->pFilename : std::string();
    if (Clip.SourcePath.empty() || Clip.SourcePath == Current)
        return true;
    // A query that fails (an unreadable directory) counts as a missing file.
    std::error_code Error;
    if (!std::filesystem::exists(Clip.SourcePath, Error) || Error) {
        SetStatusTextInternal("Clip source file is missing: " + Clip.SourcePath, true);
        return false;
    }
    if (!pVideoWindow->LoadVideoFile(Clip.SourcePath, false)) {
        SetStatusTextInternal("Failed to load clip source: " + BaseNameFromPath(Clip.SourcePath), true);
        return false;
    }
    AppPaths::SetDefaultVideoFile(Clip.SourcePath);
    return true;
}

// ----
// [Actions]
// ----

void GLClipControlPanel::SaveCurrentRangeAsClip()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Timeline || !HoldsVideo(Window)) {
        SetStatusTextInternal("No active GLVideoWindow to save a clip from.", true);
        return;
    }
    if (!Timeline->HasRangeSelection()) {
        SetStatusTextInternal("Set In and Out on the timeline before saving a clip.", true);
        return;
    }
    const int Ordinal = TakeClipOrdinal();
    const ColorPreset& Preset = ClipPalette()[size_t(Ordinal - 1) % ClipPalette().size()];
    SavedClip Clip;
    Clip.Name = pNameInput ? TrimCopy(pNameInput->Text) : std::string();
    if (Clip.Name.empty())
        Clip.Name = "Clip " + std::to_string(Ordinal);
    Clip.SourcePath = Window->pGLVideo->pFilename;
    Clip.SourceLabel = BaseNameFromPath(Clip.SourcePath);
    Clip.ColorName = Preset.Name;
    Clip.ColorR = Preset.R, Clip.ColorG = Preset.G, Clip.ColorB = Preset.B, Clip.ColorA = 1.0f;
    Clip.StartSec = Timeline->RangeStartSec();
    Clip.EndSec = Timeline->RangeEndSec();
    Clips.push_back(Clip);
    RebuildTableModel();
    if (pTable) {
        SelectRow(int(Clips.size()) - 1);
        bSyncingUi = false;
    }
    SyncNameInputFromSelection();
    SetStatusTextInternal("Saved " + Clip.Name + " from " + Clip.SourceLabel, true);
}

void GLClipControlPanel::RenameSelectedClip()
{
    SavedClip* Clip = SelectedClip();
    if (!Clip) {
        SetStatusTextInternal("Select a saved clip to rename it.", true);
        return;
    }
    const std::string Name = pNameInput ? TrimCopy(pNameInput->Text) : std::string();
    if (Name.empty()) {
        SetStatusTextInternal("Clip name cannot be empty.", true);
        return;
    }
    Clip->Name = Name;
    RebuildTableModel();
    SetStatusTextInternal("Renamed clip to " + Name, true);
}

void GLClipControlPanel::DeleteSelectedClip()
{
    const int Index = SelectedClipIndex();
    if (Index < 0) {
        SetStatusTextInternal("Select a clip to delete it.", true);
        return;
    }
    const std::string RemovedName = Clips[size_t(Index)].Name;
    Clips.erase(Clips.begin() + Index);
    RebuildTableModel();
    SelectRow(Clips.empty() ? -1 : std::min(Index, int(Clips.size()) - 1));
    SyncNameInputFromSelection();
    SetStatusTextInternal("Deleted " + RemovedName, true);
}

void GLClipControlPanel::AddCurrentMarker()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (!Timeline) {
        SetStatusTextInternal("Video timeline is not available for marker placement.", true);
        return;
    }
    const double MarkerSec = Timeline->DisplayedTimeSec();
    // Adds a marker there, or removes the one within the control's hit tolerance.
    Timeline->AddMarkerAtCurrentTime();
    UpdateLiveLabels();
    SetStatusTextInternal("Added marker at " + FormatTimeLabel(MarkerSec), true);
}

void GLClipControlPanel::ClearCurrentRange()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (!Timeline) {
        SetStatusTextInternal("Video timeline is not available.", true);
        return;
    }
    Timeline->ClearRangeSelection(false);
    UpdateLiveLabels();
    SetStatusTextInternal("Cleared current In/Out range.", true);
}

void GLClipControlPanel::LoadSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    // With no video window open, the clip opens the main one (as the Media Bin's Load does).
    if (Selected && !Window && OpenVideoWindow && (Window = MainVideoFront::Raise(OpenVideoWindow)))
        SignalVideoWindowActivated.emit();
    GLTimeControl* Timeline = Window ? dynamic_cast<GLTimeControl*>(Window->GetChild(0)) : nullptr;
    // A window without a video takes the clip's own file.
    if (!Selected || !Timeline || (!HoldsVideo(Window) && Selected->SourcePath.empty())) {
        SetStatusTextInternal("Select a clip and ensure a video timeline is available.", true);
        return;
    }
    // A copy: the status signal may reach code that changes the list.
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    // A newly opened file is longer or shorter than the one the time control last saw; the
    // range is clamped to the control's duration, so it learns the new one first.
    if (Window->GetDurationSeconds() > 0.0)
        Timeline->SetPlaybackState(Window->GetPlaybackTimeSeconds(), Window->GetDurationSeconds());
    Timeline->SetRangeSelection(Clip.StartSec, Clip.EndSec, false);
    SeekVideoTo(*Window, Clip.StartSec);
    SetStatusTextInternal("Loaded " + Clip.Name + " onto the video timeline.", true);
}

void GLClipControlPanel::JumpToSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Selected || !HoldsVideo(Window)) {
        SetStatusTextInternal("Select a clip and ensure a video window is available.", true);
        return;
    }
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    SeekVideoTo(*Window, Clip.StartSec);
    SetStatusTextInternal("Jumped to " + Clip.Name, true);
}

void GLClipControlPanel::JumpOutSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Selected || !HoldsVideo(Window)) {
        SetStatusTextInternal("Select a clip and ensure a video window is available.", true);
        return;
    }
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    SeekVideoTo(*Window, Clip.EndSec);
    SetStatusTextInternal("Jumped to Out for " + Clip.Name, true);
}

// ----
// [Export helpers]
// ----

namespace {

// What the export job owns: it touches nothing of the panel.
struct ClipExportRequest
{
    GLClipControlPanel::SavedClip exportClip;
    std::string outputPath;
    std::string fileName;
    // "clip-export.log" in the runtime "temp" folder; a busy one moves on to "-2", "-3", ...
    std::string errorLogPath;
    // Absolute, so the runner never searches PATH again.
    std::string ffmpegExecutable;
};

// Symbolic links followed; false for anything that cannot be queried.
bool IsExecutablePath(const std::string& Path)
{
    struct stat Info;
    if (Path.empty() || ::stat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return false;
    return ::access(Path.c_str(), X_OK) == 0;
}

bool IsNonEmptyFile(const std::string& Path)
{
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0;
}

// The placeholder of a run that wrote nothing; what ffmpeg partly wrote stays.
void RemoveEmptyClipOutput(const std::string& Path)
{
    struct stat Info;
    if (::lstat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size == 0)
        ::unlink(Path.c_str());
}

std::string FixedMillis(double Seconds)
{
    // Room for the widest double in fixed notation.
    char Buffer[400];
    std::snprintf(Buffer, sizeof(Buffer), "%.3f", Seconds);
    return Buffer;
}

// "file:" keeps ffmpeg from reading a name as an option ("-x.mp4") or a protocol
// ("concat:a|b"); absolute, since a saved relative path means nothing to the encoder.
std::string EncoderFileArgument(const std::string& Path)
{
    std::error_code Error;
    const std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
    return "file:" + (Error ? Path : Absolute.string());
}

// The export log of one run, claimed with O_EXCL. Names claimed by running exports of this
// process are skipped, so two panels never remove or read each other's log; any other file
// under the name is a leftover and goes, as before every run.
class ClipExportLog
{
public:
    explicit ClipExportLog(const std::string& BasePath)
    {
        const std::filesystem::path Base(BasePath);
        const std::string Stem = (Base.parent_path() / Base.stem()).string(), Ending = Base.extension().string();
        std::lock_guard<std::mutex> Lock(ClaimMutex());
        for (int Attempt = 1; Attempt <= kMaxLogs; ++Attempt) {
            const std::string Candidate = Attempt == 1 ? BasePath : Stem + "-" + std::to_string(Attempt) + Ending;
            if (Claimed().count(Candidate))
                continue;
            ::unlink(Candidate.c_str());
            Fd = ::open(Candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (Fd >= 0) {
                Path = Candidate;
                Claimed().insert(Path);
                return;
            }
            // Taken between the removal and the open by another program: try the next name.
            if (errno != EEXIST)
                return;
        }
    }
    ~ClipExportLog()
    {
        if (Fd < 0)
            return;
        std::lock_guard<std::mutex> Lock(ClaimMutex());
        ::unlink(Path.c_str());
        ::close(Fd);
        Claimed().erase(Path);
    }
    ClipExportLog(const ClipExportLog&) = delete;
    ClipExportLog& operator=(const ClipExportLog&) = delete;

    bool Ok() const { return Fd >= 0; }
    const std::string& GetPath() const { return Path; }

    void Append(std::string_view Chunk)
    {
        while (bWritable && !Chunk.empty()) {
            const ssize_t Wrote = ::write(Fd, Chunk.data(), Chunk.size());
            if (Wrote < 0 && errno == EINTR)
                continue;
            if (Wrote <= 0) {
                bWritable = false; // a full disk: the run goes on, the log stays short
                break;
            }
            Chunk.remove_prefix(size_t(Wrote));
        }
    }

    // Up to the first line feed, trimmed; read back through our own descriptor.
    std::string FirstLine() const
    {
        std::string Text(kLogLineLimit, '\0');
        size_t Have = 0;
        while (Have < Text.size()) {
            const ssize_t Got = ::pread(Fd, Text.data() + Have, Text.size() - Have, off_t(Have));
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                break;
            Have += size_t(Got);
        }
        Text.resize(Have);
        const size_t End = Text.find('\n');
        if (End != std::string::npos)
            Text.resize(End);
        return TrimCopy(Text);
    }

private:
    static constexpr int kMaxLogs = 1000;
    static std::mutex& ClaimMutex()
    {
        static std::mutex Mutex;
        return Mutex;
    }
    static std::set<std::string>& Claimed()
    {
        static std::set<std::string> Paths;
        return Paths;
    }

    std::string Path;
    int Fd = -1;
    bool bWritable = true;
};

// The export job, on a worker or inline: the success flag and the message.
std::pair<bool, std::string> runExport(const ClipExportRequest& Request)
{
    if (GLClipControlPanel::ClipExportDurationSec(Request.exportClip) < kMinExportSec) {
        RemoveEmptyClipOutput(Request.outputPath);
        return {false, "Clip export failed: clip is too short."};
    }
    ClipExportLog Log(Request.errorLogPath);
    if (!Log.Ok()) {
        // Where the log cannot be written the encoder never runs.
        RemoveEmptyClipOutput(Request.outputPath);
        return {false, "Clip export failed."};
    }
    const std::vector<std::string> Args =
        GLClipControlPanel::BuildClipExportArguments(Request.ffmpegExecutable, Request.exportClip, Request.outputPath);
    std::string Shown;
    for (const std::string& Arg : Args)
        Shown += GLClipControlPanel::ShellQuote(Arg) + " ";
    Shown += "2> " + GLClipControlPanel::ShellQuote(Log.GetPath());
    Core::Info("Clip export: %s", Shown.c_str());

    // The run is never stopped: a closed panel only drops the result.
    static const std::atomic<bool> kNeverCancel{false};
    const CommandResult Run = RunCommandWithProgress(
        Args, kNeverCancel, [&Log](std::string_view Chunk, bool) { Log.Append(Chunk); }, CommandErrorStream::Captured);
    if (Run.ExitCode == 0 && IsNonEmptyFile(Request.outputPath))
        return {true, "Exported " + Request.fileName};
    const std::string Line = Log.FirstLine();
    RemoveEmptyClipOutput(Request.outputPath);
    return {false, Line.empty() ? std::string("Clip export failed.") : "Clip export failed: " + Line};
}

// Main thread. Drops a result whose panel was torn down or that a later start superseded.
struct ClipExportCompletion
{
    GLClipControlPanel* Panel = nullptr;
    std::weak_ptr<std::atomic<bool>> exportLifetime;
    std::uint64_t exportGeneration = 0;

    void operator()(bool bSuccess, std::string Message) const
    {
        const std::shared_ptr<std::atomic<bool>> Token = exportLifetime.lock();
        if (!Token || !Token->load() || Panel->ExportGeneration.load() != exportGeneration)
            return;
        {
            std::lock_guard<std::mutex> Lock(Panel->ExportMutex);
            Panel->bExportSuccess = bSuccess;
            Panel->bExportInProgress = false;
            Panel->bExportResultPending = true;
            Panel->ExportResultMessage = std::move(Message);
        }
        // An idle desktop draws the next frame, whose PumpExportResult shows it.
        DamageClipPanel(*Panel);
    }
};

} // namespace

std::string GLClipControlPanel::SanitizeFileStem(const std::string& Text)
{
    std::string Stem;
    Stem.reserve(Text.size());
    for (const char Byte : Text) {
        const unsigned char C = static_cast<unsigned char>(Byte);
        const bool bAsciiAlnum = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        if (bAsciiAlnum || C == '-' || C == '_')
            Stem += char(C);
        else if (C == ' ' || C == '.')
            Stem += '_';
    }
    while (!Stem.empty() && Stem.back() == '_')
        Stem.pop_back();
    return Stem.empty() ? std::string("clip") : Stem;
}

std::string GLClipControlPanel::ShellQuote(const std::string& Text)
{
    std::string Word = "'";
    for (const char C : Text) {
        if (C == '\'')
            Word += "'\"'\"'";
        else
            Word += C;
    }
    return Word + "'";
}

std::string GLClipControlPanel::BuildClipExportPath(const std::string& ClipName, std::string& OutFileName)
{
    OutFileName.clear();
    const std::filesystem::path Directory = std::filesystem::path(AppPaths::RecordingsDir()) / "clips";
    std::error_code Error;
    std::filesystem::create_directories(Directory, Error);
    if (Error)
        return {};
    NumberedFile File;
    if (!ReserveNumberedFile(Directory.string(), "clip_", "_" + SanitizeFileStem(ClipName) + ".mkv", File))
        return {};
    if (File.Index > kLastClipNumber) {
        ::unlink(File.Path.c_str());
        return {};
    }
    OutFileName = File.FileName;
    return File.Path;
}

std::string GLClipControlPanel::FindFFmpegExecutable(std::string& OutError)
{
    OutError.clear();
    const char* Setting = std::getenv("TARVIK_FFMPEG_BIN");
    const std::string Chosen = TrimCopy(Setting ? Setting : "");
    if (!Chosen.empty()) {
        // A setting that does not work is reported, never replaced by a search.
        if (IsExecutablePath(Chosen))
            return Chosen;
        OutError = "TARVIK_FFMPEG_BIN is not executable: " + Chosen;
        return {};
    }
    const char* SearchPath = std::getenv("PATH");
    const std::string_view Elements = SearchPath ? SearchPath : "";
    for (size_t Begin = 0;;) {
        const size_t End = Elements.find(':', Begin);
        const std::string Element(Elements.substr(Begin, End == std::string_view::npos ? End : End - Begin));
        std::error_code Error;
        // An empty element is the current directory, as the shell has it.
        const std::filesystem::path Directory = Element.empty() ? std::filesystem::current_path(Error) : std::filesystem::path(Element);
        if (!Error) {
            const std::string Candidate = (Directory / "ffmpeg").string();
            if (IsExecutablePath(Candidate))
                return Candidate;
        }
        if (End == std::string_view::npos)
            break;
        Begin = End + 1;
    }
    for (const char* Fallback : {"/usr/bin/ffmpeg", "/usr/sbin/ffmpeg"}) {
        if (IsExecutablePath(Fallback))
            return Fallback;
    }
    OutError = "ffmpeg executable not found. Install ffmpeg or set TARVIK_FFMPEG_BIN.";
    return {};
}

double GLClipControlPanel::ClipExportDurationSec(const SavedClip& Clip)
{
    const double Difference = Clip.EndSec - Clip.StartSec;
    return Difference > 0.0 ? Difference : 0.0;
}

std::vector<std::string> GLClipControlPanel::BuildClipExportArguments(const std::string& Program,
                                                                      const SavedClip& Clip,
                                                                      const std::string& OutputPath)
{
    const double StartSec = Clip.StartSec > 0.0 ? Clip.StartSec : 0.0;
    // -ss after -i: the input is decoded from its start and cut exactly there.
    return {Program, "-y", "-hide_banner", "-loglevel", "error", "-i", EncoderFileArgument(Clip.SourcePath),
            "-ss", FixedMillis(StartSec), "-t", FixedMillis(ClipExportDurationSec(Clip)),
            "-map", "0:v:0?", "-map", "0:a?", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
            "-pix_fmt", "yuv420p", "-c:a", "copy", EncoderFileArgument(OutputPath)};
}

// ----
// [Export]
// ----

void GLClipControlPanel::ExportSelectedClip()
{
    PumpExportResult();
    const SavedClip* Clip = SelectedClip();
    if (!Clip) {
        SetStatusTextInternal("Select a saved clip to export it.", true);
        return;
    }
    {
        std::lock_guard<std::mutex> Lock(ExportMutex);
        if (bExportInProgress) {
            SetStatusTextInternal("Clip export already in progress.", true);
            return;
        }
    }
    if (ClipExportDurationSec(*Clip) < kMinExportSec) {
        SetStatusTextInternal("Selected clip is too short to export.", true);
        return;
    }
    std::error_code Error;
    // A query that fails (an unreadable directory) counts as a missing file.
    if (Clip->SourcePath.empty() || !std::filesystem::exists(Clip->SourcePath, Error) || Error) {
        SetStatusTextInternal("Clip source file is missing: " + Clip->SourceLabel, true);
        return;
    }
    ClipExportRequest Request;
    Request.outputPath = BuildClipExportPath(Clip->Name, Request.fileName);
    if (Request.outputPath.empty()) {
        SetStatusTextInternal("Could not create clip export path.", true);
        return;
    }
    std::string LookupError;
    const std::string Program = FindFFmpegExecutable(LookupError);
    if (Program.empty()) {
        RemoveEmptyClipOutput(Request.outputPath);
        SetStatusTextInternal(LookupError, true);
        return;
    }
    const std::filesystem::path AbsoluteProgram = std::filesystem::absolute(Program, Error);
    Request.ffmpegExecutable = Error ? Program : AbsoluteProgram.string();
    Request.exportClip = *Clip;
    Request.errorLogPath = (std::filesystem::path(AppPaths::RuntimeDir()) / "temp" / "clip-export.log").string();

    const ClipExportCompletion completeExport{this, ExportLifetimeToken, ExportGeneration.fetch_add(1) + 1};
    {
        std::lock_guard<std::mutex> Lock(ExportMutex);
        bExportSuccess = false;
        bExportInProgress = true;
        bExportResultPending = false;
        ExportResultMessage.clear();
    }
    // From here on only locals: a slot of the status signal may tear the panel down.
    SetStatusTextInternal("Exporting " + Request.exportClip.Name + " to " + Request.fileName + "...", true);

    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (Jobs && Jobs->IsRunning()) {
        const bool bQueued = Jobs->Enqueue(
            [Jobs, Request, completeExport] {
                std::pair<bool, std::string> Result = runExport(Request);
                Jobs->EnqueueMainThread([completeExport, bSuccess = Result.first, Message = std::move(Result.second)] {
                    completeExport(bSuccess, Message);
                });
            },
            kExportJobLabel);
        // A pool stopping in between refuses the job; the export then runs here, so the panel
        // still leaves Running.
        if (bQueued)
            return;
    }
    // Inline: the main thread waits for the whole encode.
    std::pair<bool, std::string> Result = runExport(Request);
    completeExport(Result.first, std::move(Result.second));
}

GLClipControlPanel::ExportStatus GLClipControlPanel::GetExportStatus() const
{
    std::lock_guard<std::mutex> Lock(ExportMutex);
    ExportStatus Status;
    Status.bInProgress = bExportInProgress;
    Status.Message = bExportInProgress ? StatusText : ExportResultMessage;
    return Status;
}

void GLClipControlPanel::PumpExportResult()
{
    bool bTaken = false, bSuccess = false;
    std::string Message;
    {
        std::lock_guard<std::mutex> Lock(ExportMutex);
        if (bExportResultPending) {
            bTaken = true;
            bSuccess = bExportSuccess;
            Message = ExportResultMessage;
            bExportResultPending = false;
        }
    }
    if (!bTaken)
        return;
    SetStatusTextInternal(Message, true);
    if (p && p->pTarvik) {
        if (bSuccess)
            p->pTarvik->QueueNotification(Tarvik::NotificationInfo, "Clip Export", Message, 2200);
        else
            p->pTarvik->QueueNotification(Tarvik::NotificationError, "Clip Export", Message, 3200);
    }
}

// ----
// [Table]
// ----

void GLClipControlPanel::RebuildTableModel()
{
    if (!pTableModel)
        return;
    GLTableModel::RowList Rows;
    Rows.reserve(Clips.size());
    for (const SavedClip& Clip : Clips)
        Rows.push_back(ClipRow(Clip));
    pTableModel->SetRows(Rows);
    UpdateTableColumnLayout();
}

std::vector<double> GLClipControlPanel::FitColumnWidthsPx(const ColumnFit& Fit)
{
    const double CellW = std::max(Fit.CellWidthPx, 1);
    const double PaddingPx = 14.0 + 2.0 * Fit.ColPaddingPx;
    const double AvailablePx = std::max(Fit.AvailablePx, 1.0);
    std::vector<double> Widths(kStartCells.size());
    for (size_t Col = 0; Col < Widths.size(); ++Col)
        Widths[Col] = std::max(kStartCells[Col] * CellW + PaddingPx, kStartFloorPx[Col]);
    const auto Widen = [&](const std::vector<std::string>& Texts) {
        for (size_t Col = 0; Col < Widths.size() && Col < Texts.size(); ++Col)
            Widths[Col] = std::max(Widths[Col], double(Texts[Col].size()) * CellW + PaddingPx);
    };
    Widen(Fit.Headers);
    for (const std::vector<std::string>& Row : Fit.Rows)
        Widen(Row);

    const auto Sum = [&] {
        double Total = 0.0;
        for (double W : Widths)
            Total += W;
        return Total;
    };
    double TotalPx = Sum();
    if (TotalPx <= AvailablePx)
        return Widths;
    // The first five give up their room above the floors in proportion; Source only what
    // is still missing then.
    double ReduciblePx = 0.0;
    for (size_t Col = 0; Col < kSourceColumn; ++Col)
        ReduciblePx += std::max(Widths[Col] - kShrinkFloorPx[Col], 0.0);
    if (ReduciblePx > 1e-9) {
        const double Scale = std::min((TotalPx - AvailablePx) / ReduciblePx, 1.0);
        for (size_t Col = 0; Col < kSourceColumn; ++Col)
            Widths[Col] -= std::max(Widths[Col] - kShrinkFloorPx[Col], 0.0) * Scale;
    }
    TotalPx = Sum();
    if (TotalPx > AvailablePx)
        Widths[kSourceColumn] = std::max(Widths[kSourceColumn] - (TotalPx - AvailablePx), kShrinkFloorPx[kSourceColumn]);
    return Widths;
}

void GLClipControlPanel::UpdateTableColumnLayout()
{
    if (!pTable || !pTableModel || !p || !p->pCoreSDL || !p->pRend || !p->pRend->pTTF || !pParentGLWindow)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const GLWindow& Host = *pParentGLWindow;
    // The panel's rectangle as GLPanel::Render places it, without the drag preview.
    const double HalfBorderX = 0.5 * Host.BorderWidth / W, HalfBorderY = 0.5 * Host.BorderWidth / H;
    const double PanelX1 = Host.X1 + HalfBorderX + (Host.X2 - Host.X1) * SX1;
    const double PanelX2 = Host.X1 + (Host.X2 - HalfBorderX - Host.X1) * SX2;
    const double PanelY1 = Host.Y1 - (Host.bHasTitleBar ? Host.TitleBarHeight : HalfBorderY) + (Host.Y2 - Host.Y1) * SY1;
    const double PanelY2 = Host.Y1 + (Host.Y2 + HalfBorderY - Host.Y1) * SY2;
    if (!(PanelX2 > PanelX1 && PanelY1 > PanelY2))
        return;
    // Fractions of a child over a rectangle inset by the padding (pixels) of its parent.
    struct Rect
    {
        double X1, Y1, X2, Y2;
    };
    const auto Inset = [&](const Rect& R, double PadPx) {
        return Rect{R.X1 + PadPx / W, R.Y1 - PadPx / H, R.X2 - PadPx / W, R.Y2 + PadPx / H};
    };
    const auto Place = [](const Rect& R, const GLChildWindow& Child) {
        return Rect{R.X1 + (R.X2 - R.X1) * Child.SX1, R.Y1 + (R.Y2 - R.Y1) * Child.SY1,
                    R.X1 + (R.X2 - R.X1) * Child.SX2, R.Y1 + (R.Y2 - R.Y1) * Child.SY2};
    };
    const auto Empty = [](const Rect& R) { return !(R.X2 > R.X1 && R.Y1 > R.Y2); };
    const Rect Inner = Inset({PanelX1, PanelY1, PanelX2, PanelY2}, PaddingPx);
    if (Empty(Inner))
        return;
    // The table sits in its row, so its fractions apply to the row's rectangle.
    Rect Area = Inner;
    if (const auto* Row = dynamic_cast<const GLPanel*>(GetChild(kClipTableRowKey))) {
        Area = Inset(Place(Inner, *Row), Row->PaddingPx);
        if (Empty(Area))
            return;
    }
    const Rect Table = Place(Area, *pTable);
    if (Empty(Table))
        return;

    // The text grows with the table's height, as the table would grow it, but only as far as
    // the short columns (times, colour) still hold their header and cells whole; the table
    // then draws at that size.
    const int StylePx = ClipTableStyleFontPx();
    const double RefPx = std::max(2.2 * p->pRend->FontSmallPx, 1.0);
    const double TableHeightPx = std::abs(Table.Y1 - Table.Y2) * H * 0.5;
    int BasePx = int(std::lround(std::clamp(TableHeightPx / RefPx, 0.5, 4.0) * std::max(StylePx, 8)));

    ColumnFit Fit;
    Fit.Headers = pTableModel->Headers;
    Fit.Rows.reserve(Clips.size());
    // A long name or source widens its column only so far: past that it ends in "...", and
    // the times keep their room.
    constexpr int kNameFitCells = 24, kSourceFitCells = 32;
    for (const SavedClip& Clip : Clips) {
        Fit.Rows.push_back(ClipRow(Clip));
        std::vector<std::string>& Row = Fit.Rows.back();
        Row[0] = GLUtf8::TruncateToWidth(Row[0], kNameFitCells, true);
        if (Row.size() > kSourceColumn)
            Row[kSourceColumn] = GLUtf8::TruncateToWidth(Row[kSourceColumn], kSourceFitCells, true);
    }
    Fit.ColPaddingPx = pTable->ColPaddingPx;
    Fit.AvailablePx = std::max((Table.X2 - Table.X1) * W * 0.5, 1.0);
    std::vector<double> Widths;
    for (;; --BasePx) {
        const int TextPx = GLTheme::ScaleTextPx(BasePx, 8, 220);
        Fit.CellWidthPx = std::max(p->pRend->pTTF->GetCellWidth(TextPx), 1);
        Widths = FitColumnWidthsPx(Fit);
        bool bWhole = true;
        for (std::size_t Col = 1; Col < kSourceColumn && Col < Widths.size(); ++Col) {
            std::size_t Cells = Col < Fit.Headers.size() ? GLUtf8::DisplayWidth(Fit.Headers[Col]) : 0;
            for (const std::vector<std::string>& Row : Fit.Rows)
                if (Col < Row.size())
                    Cells = std::max<std::size_t>(Cells, GLUtf8::DisplayWidth(Row[Col]));
            bWhole = bWhole && Widths[Col] >= double(Cells) * Fit.CellWidthPx + 2.0 * std::max(Fit.ColPaddingPx, 0.0);
        }
        if (bWhole || BasePx <= 8)
            break;
    }
    pTable->FontPx = BasePx;
    pTable->bScaleFontWithControl = false;
    // Rows at least as tall as the text's cells, so that descenders ("g", "p", "y") are not
    // cut by the row's clip; otherwise the table's own row height.
    const double CellPx = p->pRend->pTTF->GetCellHeight(GLTheme::ScaleTextPx(BasePx, 8, 220));
    pTable->RowHeightPx = 0.0;
    const double OwnRowPx = pTable->BodyRowHeight() * H * 0.5;
    pTable->RowHeightPx = OwnRowPx < CellPx + 2.0 ? CellPx + 2.0 : 0.0;
    // Source takes the room the other columns leave.
    double UsedPx = 0.0;
    for (double Px : Widths)
        UsedPx += Px;
    if (Widths.size() > kSourceColumn && UsedPx < Fit.AvailablePx)
        Widths[kSourceColumn] += Fit.AvailablePx - UsedPx;
    double TotalPx = 0.0;
    for (double Px : Widths)
        TotalPx += Px;
    if (TotalPx <= 1e-9)
        return;
    std::vector<double> Fractions;
    Fractions.reserve(Widths.size());
    for (double Px : Widths)
        Fractions.push_back(Px / TotalPx);
    pTable->MinColumnWidthPx = 44.0;
    pTable->SetColumnFractions(Fractions);
}

// ----
// [Live labels]
// ----

void GLClipControlPanel::UpdateLiveLabels()
{
    bool bChanged = false;
    const auto Show = [&](GLLabel* Label, std::string Text) {
        if (Label && Label->sText != Text) {
            Label->sText = std::move(Text);
            bChanged = true;
        }
    };
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    const std::string Path = HoldsVideo(Window) ? Window->pGLVideo->pFilename : std::string();
    Show(pSourceLabel, "Source: " + (Path.empty() ? std::string(kNoVideoSource) : BaseNameFromPath(Path)));

    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (Timeline && Timeline->HasRangeSelection()) {
        const double Start = Timeline->RangeStartSec(), End = Timeline->RangeEndSec();
        Show(pRangeLabel, "Current Range: " + FormatTimeLabel(Start) + " -> " + FormatTimeLabel(End) + "   LEN " +
                              FormatTimeLabel(End - Start > 0.0 ? End - Start : 0.0));
    } else {
        Show(pRangeLabel, "Current Range: Set In/Out on the video timeline first.");
    }
    Timeline = ResolveTargetTimeline();
    if (Timeline)
        Show(pMarkerLabel, "Markers: " + std::to_string(Timeline->Markers.size()) + "   Current: " +
                               FormatTimeLabel(Timeline->DisplayedTimeSec()));
    else
        Show(pMarkerLabel, "Markers: video timeline unavailable.");

    // The labels follow another window (playback, its time control).
    if (bChanged)
        DamageClipPanel(*this);
}
