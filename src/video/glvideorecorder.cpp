// The source recorder's start, stop, toggle and status, and the file each recording takes.
#include "video/glvideorecorder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "services/app_paths.h"
#include "services/numbered_file.h"
#include "video/glvideo.h"
#include "video/glvideo_internal.h"
#include "video/recorder_encoder_session.h"

namespace GLVideoRecorderInternal {

// Returns the path of a file that is already reserved. When the reservation fails it returns an
// empty string, FileNameOut is left empty and NextIndex keeps its value. Taking number 7 leaves
// NextIndex at 8.
std::string BuildVideoRecordingPath(int& NextIndex, std::string& FileNameOut)
{
    FileNameOut.clear();
    NumberedFile File;
    // O_EXCL: a name that exists, or appears meanwhile, is skipped rather than truncated.
    if (!ReserveRecordingFile("videorecord", ".mkv", File))
        return {};
    NextIndex = File.Index + 1;
    FileNameOut = File.FileName;
    return File.Path;
}

} // namespace GLVideoRecorderInternal

namespace {

bool RefuseStart(std::string* OutError, const char* Text)
{
    if (OutError)
        *OutError = Text;
    return false;
}

// The rate a recording encodes at: at least 1, at most 240 frames per second. Taken from
// the stream's own rational, since the player's FrameRate is a float that Init sets to 30
// outside 1..240 (a 300 fps file would record at 30, its pictures on one tick each, slowed
// down tenfold), and whose 29.97 would not give the encoder 2997/100.
double RecordingRateFor(const GLVideo& Video)
{
    // Indexes the stream array unchecked, so the caller must already have tested formatContext and
    // videoStreamIndex, as StartRecording does.
    const AVRational Rate =
        GLVideoInternal::StreamFrameRate(Video.formatContext, Video.formatContext->streams[Video.videoStreamIndex]);
    // 30000/1001 gives about 29.97. A rational with a zero or negative part gives 0.0, which ends
    // up as 1.0 below.
    const double Fps = Rate.num > 0 && Rate.den > 0 ? av_q2d(Rate) : 0.0;
    if (!(Fps >= 1.0))
        return 1.0;
    return std::min(Fps, 240.0);
}

} // namespace

// An empty SavePath is the only sign of failure, and the caller has to test it.
GLVideo::RecordingRequest GLVideo::BuildRecordingRequest()
{
    RecordingRequest Request;
    Request.SavePath = GLVideoRecorderInternal::BuildVideoRecordingPath(NextRecordingIndex, Request.FileName);
    if (Request.SavePath.empty()) {
        Request.FileName.clear();
        return Request;
    }
    Request.DisplayPath = NumberedFileDisplayPath(Request.SavePath, AppPaths::ProjectRoot());
    return Request;
}

// Checks that need no file come first, because building the request already reserves one on disk.
// The session is set up next, then the shared state, and the worker starts last.
bool GLVideo::StartRecording(RecordingStatus* OutStatus, std::string* OutError)
{
    if (OutError)
        OutError->clear();
    if (!formatContext || !codecContext || videoStreamIndex < 0 ||
        videoStreamIndex >= int(formatContext->nb_streams))
        return RefuseStart(OutError, "No video stream available");
    // A paused player decodes nothing, so it does not record either.
    if (!bPlaying || bPaused)
        return RefuseStart(OutError, "Video is not playing");
    const double Rate = RecordingRateFor(*this);
    const int WidthPx = codecContext->width, HeightPx = codecContext->height;
    if (WidthPx <= 1 || HeightPx <= 1)
        return RefuseStart(OutError, "Video is too small to record");
    const RecordingRequest Request = BuildRecordingRequest();
    if (Request.SavePath.empty())
        return RefuseStart(OutError, "Could not create runtime/recordings");

    std::string InitError;
    if (!InitRecordingSession(Request.SavePath, WidthPx, HeightPx, Rate, &InitError)) {
        // The number stays used; the empty or headerless file goes.
        std::error_code Ignored;
        // With the error_code overload a failed removal does not throw, so the caller still gets
        // InitError.
        std::filesystem::remove(Request.SavePath, Ignored);
        if (OutError)
            *OutError = InitError;
        return false;
    }

    {
        // The decode thread reads this state under the same mutex and looks into pRecordingSession
        // once bRecording is true, so the session has to exist before this block.
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        ClearRecordingJobs();
        bRecording = true;
        bStopRecordingWorker = bRecordingWorkerFailed = false;
        RecordingDroppedFrames = 0;
        RecordingSourceFPS = Rate;
        RecordingCapturedFrames = RecordingEncodedFrames = 0;
        RecordingOutputPath = Request.SavePath;
        RecordingOutputFileName = Request.FileName;
        RecordingOutputDisplayPath = Request.DisplayPath;
        RecordingLastError.clear();
        RecordingLastAudioPts = -1;
        RecordingFirstPtsUs = AV_NOPTS_VALUE;
        RecordingLastVideoPts = -1;
        pRecordingSession->AudioNextPts = AV_NOPTS_VALUE;
    }
    // Assigning over a std::thread that is still joinable ends the process, so an earlier
    // recording must have gone through StopRecording, which joins it.
    RecordingThread = std::thread(&GLVideo::RecordingLoop, this);
    if (OutStatus)
        *OutStatus = GetRecordingStatus();
    return true;
}

// Returns true only when there was a recording to stop and it left no error. False with an empty
// OutError means nothing was running.
bool GLVideo::StopRecording(RecordingStatus* OutStatus, std::string* OutError, bool bNotifyFailure)
{
    (void)bNotifyFailure;
    if (OutError)
        OutError->clear();
    {
        std::unique_lock<std::mutex> Lock(RecordingMutex);
        // A lowered flag alone is not enough to leave early: a thread that is still joinable has
        // to be joined below.
        if (!bRecording && !RecordingThread.joinable()) {
            Lock.unlock();
            if (OutStatus)
                *OutStatus = RecordingStatus{};
            return false;
        }
        bRecording = false;
        bStopRecordingWorker = true;
    }
    RecordingCV.notify_all();
    // Joined with RecordingMutex released, since a worker that needs the mutex to finish would
    // otherwise never end.
    if (RecordingThread.joinable())
        RecordingThread.join();

    // Taken after the join, so it has the worker's last counts and error, and before the reset
    // below sets the rate to 0.
    const RecordingStatus Snapshot = GetRecordingStatus();
    if (OutStatus)
        *OutStatus = Snapshot;
    if (OutError && !Snapshot.LastError.empty())
        *OutError = Snapshot.LastError;
    {
        // The file name, display path, counts and last error are not reset here.
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        ClearRecordingJobs();
        RecordingSourceFPS = 0.0;
        bStopRecordingWorker = bRecordingWorkerFailed = false;
        RecordingOutputPath.clear();
        RecordingFirstPtsUs = AV_NOPTS_VALUE;
        RecordingLastVideoPts = RecordingLastAudioPts = -1;
    }
    // Only after the join, when the worker can no longer be using the session.
    DestroyRecordingSession();
    return Snapshot.LastError.empty();
}

// OutStarted tells which action was tried, not whether it worked: a refused start gives true here,
// returns false and leaves OutStatus untouched.
bool GLVideo::ToggleRecording(bool& OutStarted, RecordingStatus& OutStatus, std::string* OutError)
{
    if (IsRecording()) {
        OutStarted = false;
        return StopRecording(&OutStatus, OutError, false);
    }
    OutStarted = true;
    return StartRecording(&OutStatus, OutError);
}

bool GLVideo::IsRecording() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return bRecording;
}

// Locks the non-recursive RecordingMutex itself, so it must not be called with that mutex held.
// One lock over all the copies keeps the counts and the error from the same moment.
GLVideo::RecordingStatus GLVideo::GetRecordingStatus() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    RecordingStatus Status;
    Status.bRecording = bRecording;
    Status.SourceFPS = RecordingSourceFPS;
    Status.CapturedFrames = RecordingCapturedFrames;
    Status.EncodedFrames = RecordingEncodedFrames;
    Status.DroppedFrames = RecordingDroppedFrames;
    Status.FileName = RecordingOutputFileName;
    Status.DisplayPath = RecordingOutputDisplayPath;
    Status.LastError = RecordingLastError;
    return Status;
}
