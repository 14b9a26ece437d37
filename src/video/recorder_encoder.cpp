// The screen recorder's recordings: start and stop, the file name, the job queue with its
// overflow policy, the encoder worker and the entries of the audio sources, and the half of
// the class that owns the members and threads (finishing, status, failure, teardown).
//
// Index
//   [Feedback]     notifications and the start text
//   [Recording]    Start, Stop, Toggle, BuildRecordingRequest
//   [Queue]        QueueEncodeJob, QueueAudioFrameRef, QueueAudioPCM, the arrival stamp
//   [Worker]       EncoderLoop
//   [Life cycle]   FinishStop, HandleAsyncFailure, status, ClearEncodeJobs, Destroy
#include "video/frame_recorder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "core/core.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "services/numbered_file.h"
#include "video/glvideo.h"
#include "video/glvideopane.h"
#include "video/recorder_encoder_session.h"
#include "video/recorder_encoder_worker.h"

namespace {

using AudioMode = FrameRecorder::AudioSourceMode;

// Milliseconds on screen. Errors stay longer than the start and stop notes; the longest time
// serves failed encoder set-up and an encoder that fails while recording.
constexpr int kFailedMs = 5500;
constexpr int kSetupFailedMs = 6500;
constexpr int kStartedMs = 4600;
constexpr int kStoppedMs = 4600;

// ----
// [Feedback]
// ----

// Only with the core instance and its application; the state changes either way.
void NotifyRecording(Tarvik::NotificationType Type, const char* Title, const std::string& Text, int DurationMs)
{
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Type, Title, Text, DurationMs);
}

// The folder a recording goes to, absolute: a path relative to the project root or the
// working folder ("../../..") does not tell the user where to look.
std::string RecordingFolder(const std::string& SavePath)
{
    // An empty path returns an empty folder before anything is resolved against the working
    // folder.
    if (SavePath.empty())
        return {};
    // The error_code overload does not throw. When resolving fails, the folder is shown as it was
    // given, still normalised: "a/b/../rec" becomes "a/rec" without touching the disk.
    std::error_code Error;
    const std::filesystem::path Folder = std::filesystem::path(SavePath).parent_path();
    const std::filesystem::path Absolute = std::filesystem::absolute(Folder, Error);
    return (Error ? Folder : Absolute).lexically_normal().string();
}

// Rounds for display: 59.94 reads "60". The rates passed in are clamped to 1..1000 by Start, so
// the buffer has ample room.
std::string WholeFps(double Fps)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.0f", Fps);
    return Text;
}

// Filled step by step by Start, then read by NotifyStarted and the log line. Both rates are stored
// after clamping, so an absurd request is not reported as typed.
struct StartReport
{
    std::string FileName;
    std::string Folder;
    double Requested = 0.0;
    double Effective = 0.0;
    AudioMode Configured = AudioMode::None;
    bool bAudioActive = false;
    std::string AudioWarning;
};

// Names the configured mode, not the resolved one: a focused pane that turned out to show the
// camera keeps the label of FocusedVideo.
const char* AudioLabel(const StartReport& R)
{
    return R.bAudioActive ? FrameRecorder::AudioSourceModeLabel(R.Configured) : "OFF";
}

// One line each: name, folder, rate, the limited request, the audio, its warning.
void NotifyStarted(const StartReport& R)
{
    // The small margin keeps rounding noise from counting as a limit. Request 120 on a 60 fps
    // source gives "CAP 60" and "Clamped from 120"; request 30 adds no line.
    const bool bClamped = R.Requested > R.Effective + 0.000001;
    std::string Text = R.FileName + "\n" + R.Folder + "\nCAP " + WholeFps(R.Effective);
    if (bClamped)
        Text += "\nClamped from " + WholeFps(R.Requested);
    if (R.Configured != AudioMode::None)
        Text += std::string("\nAUD ") + AudioLabel(R);
    if (!R.AudioWarning.empty())
        Text += "\n" + R.AudioWarning;
    // Silence is as configured only when no audio source was chosen; a chosen source that is off
    // turns the note into a warning.
    const bool bAsConfigured = R.Configured == AudioMode::None || R.bAudioActive;
    const Tarvik::NotificationType Type =
        !bClamped && bAsConfigured ? Tarvik::NotificationInfo : Tarvik::NotificationWarning;
    NotifyRecording(Type, "Recording Started", Text, kStartedMs);
}

bool IsVideoJob(const FrameRecorder::EncodeJob& Job)
{
    return Job.JobKind == FrameRecorder::EncodeJob::Video;
}

} // namespace

// ----
// [Recording]
// ----

bool FrameRecorder::Start(double RequestedFPS, double SourceFrameRate, int WidthPx, int HeightPx,
                          GLVideoPane* FocusedPreviewPane)
{
    // Ends and joins any earlier recording first, without a notification. The thread assignment at
    // the end depends on it: assigning to a std::thread that is still joinable terminates the
    // program.
    FinishStop(false, nullptr);
    StartReport Report;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Report.Configured = ConfiguredAudioSource;
    }
    // Takes Mutex itself, and std::mutex is not recursive, so it must be called with the lock
    // released. It returns false so that a refusal is one return statement.
    const auto Refuse = [this](const std::string& Text, int DurationMs) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            LastError = Text;
        }
        NotifyRecording(Tarvik::NotificationError, "Recording Failed", Text, DurationMs);
        return false;
    };
    // Tested before the file name is reserved, so a refused size creates no file and uses up no
    // number.
    if (WidthPx <= 1 || HeightPx <= 1)
        return Refuse("Render size is too small to record", kFailedMs);
    const RecordingRequest Request = BuildRecordingRequest();
    if (Request.SavePath.empty())
        return Refuse("Could not create runtime/recordings", kFailedMs);

    {
        // Audio state of the previous recording goes before a source is chosen; a branch below
        // that finds nothing then leaves the recording silent instead of bound to an old video.
        std::lock_guard<std::mutex> Lock(Mutex);
        BoundAudioVideo = nullptr;
        BoundAudioVideoSerial = 0;
        ActiveAudioSource = AudioMode::None;
        bAudioActive = false;
        AudioCaptureProblem.clear();
        FirstAudioPtsUs = -1;
    }
    // FocusedVideo is resolved here: a camera pane becomes Camera, a video with an open audio
    // decoder is bound directly, and anything else records without sound.
    AudioMode Source = Report.Configured;
    bool bCaptureStarted = false;
    if (Source == AudioMode::FocusedVideo) {
        Source = AudioMode::None;
        if (FocusedPreviewPane && FocusedPreviewPane->CurrentSourceKind() == GLVideoPane::SourceCamera) {
            Source = AudioMode::Camera;
        } else if (FocusedPreviewPane) {
            GLVideo* Video = FocusedPreviewPane->Video();
            if (Video && Video->audioCodecContext && Video->audioStreamIndex >= 0) {
                // Pointer and serial are stored together because QueueAudioFrameRef compares both;
                // another video at the same address but with a different serial is refused.
                std::lock_guard<std::mutex> Lock(Mutex);
                ActiveAudioSource = AudioMode::FocusedVideo;
                BoundAudioVideo = Video;
                BoundAudioVideoSerial = Video->InstanceSerial;
                bAudioActive = true;
            }
        }
    }
    if (Source == AudioMode::Camera) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            ActiveAudioSource = AudioMode::Camera;
        }
        // Takes Mutex itself, and returns at once: the device opens on the capture thread. The
        // file's header waits for it in the worker and names an audio stream only when it
        // opened; one that does not open is said later (HandleAsyncFailure).
        bCaptureStarted = StartAudioCapture(&Report.AudioWarning);
        if (!bCaptureStarted) {
            std::lock_guard<std::mutex> Lock(Mutex);
            bAudioActive = false;
        }
    } else if (Source == AudioMode::Deck) {
        // The PCM hook is the feed the session makes its audio stream for.
        std::lock_guard<std::mutex> Lock(Mutex);
        ActiveAudioSource = AudioMode::Deck;
        bAudioActive = bool(DeckAudioCaptureCallback);
    }

    // Both rates are limited to 1..1000 and the lower one wins: request 144 with source 60
    // captures at 60, and a source rate of 0 counts as 1.
    Report.Requested = std::clamp(RequestedFPS, 1.0, 1000.0);
    const double SourceFps = std::clamp(SourceFrameRate, 1.0, 1000.0);
    Report.Effective = std::min(Report.Requested, SourceFps);

    std::string SessionError;
    // Must follow the audio choice: the session reads ActiveAudioSource, the bound video and the
    // deck hook to decide whether the file gets an audio stream.
    if (!InitEncoderSession(Request.SavePath, WidthPx, HeightPx, Report.Effective, &SessionError)) {
        // Takes back what the audio choice set up: capture, bound video, deck feed and mode. The
        // lock is released before Refuse, which needs it.
        StopAudioCapture();
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            BoundAudioVideo = nullptr;
            BoundAudioVideoSerial = 0;
        }
        StopDeckAudioCapture();
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            ActiveAudioSource = AudioMode::None;
            bAudioActive = false;
        }
        // The number stays used; the reserved (or half-written) file goes.
        std::error_code Ignored;
        std::filesystem::remove(Request.SavePath, Ignored);
        return Refuse(SessionError, kSetupFailedMs);
    }
    // Readback slots and cursor samples of an earlier recording go before bRecording is set, so
    // none of them can enter the new file.
    DestroyReadbackSlots();
    {
        // One locked block resets the counters and sets bRecording, so a producer sees either the
        // refused state or the complete new one. bStopWorker has to be false before the thread
        // starts, or the worker would leave at its first empty queue.
        std::lock_guard<std::mutex> Lock(Mutex);
        ClearEncodeJobs();
        SourceWidthPx = WidthPx;
        SourceHeightPx = HeightPx;
        bStopWorker = false;
        bWorkerFailed = false;
        bRecording = true;
        bStopAudioCapture = false;
        CaptureAccumulator = 0.0;
        NextVideoPts = 0;
        DroppedFrames = 0;
        FirstAudioPtsUs = -1;
        EffectiveCaptureFPS = Report.Effective;
        SourceRate = SourceFps;
        CapturedFrames = 0;
        EncodedFrames = 0;
        // Zero point for the audio arrival stamps and for the elapsed time in the status.
        RecordingStartTime = std::chrono::steady_clock::now();
        OutputPath = Request.SavePath;
        OutputFileName = Request.FileName;
        OutputDisplayPath = Request.DisplayPath;
        // The worker stores its error only when LastError is empty; an old text left here would
        // hide a new failure.
        LastError.clear();
        // A capture that has started counts as sound although its device may still be opening. If
        // it does not open, HandleAsyncFailure says so later.
        Report.bAudioActive = bAudioActive || bCaptureStarted;
    }
    // Started last, with the lock released: the worker takes Mutex at once and relies on the
    // session and the state set above.
    EncoderThread = std::thread(&FrameRecorder::EncoderLoop, this);

    Report.FileName = Request.FileName;
    Report.Folder = RecordingFolder(Request.SavePath);
    if (p)
        Core::Info("Recording started - %s (capture fps %.3f, source rate %.3f, audio %s)\n", Request.SavePath.c_str(),
                   Report.Effective, SourceFps, AudioLabel(Report));
    NotifyStarted(Report);
    return true;
}

// A thread that has not been joined also counts as something to stop, even with bRecording off.
bool FrameRecorder::Stop()
{
    if (!GetStatusSnapshot().bRecording && !EncoderThread.joinable())
        return false;
    FinishStop(true, nullptr);
    return true;
}

// After a worker failure bRecording stays set until HandleAsyncFailure or a stop clears it, so a
// toggle in between stops the recording and does not start a new one.
bool FrameRecorder::Toggle(double RequestedFPS, double SourceFrameRate, int WidthPx, int HeightPx,
                           GLVideoPane* FocusedPreviewPane)
{
    if (GetStatusSnapshot().bRecording)
        return Stop();
    return Start(RequestedFPS, SourceFrameRate, WidthPx, HeightPx, FocusedPreviewPane);
}

// Failure is reported through an empty SavePath, which Start tests.
FrameRecorder::RecordingRequest FrameRecorder::BuildRecordingRequest()
{
    RecordingRequest Request;
    // The name is taken by creating the file: another recorder, or anything else writing
    // there, never gets the same name, and no existing file is overwritten.
    NumberedFile File;
    if (!ReserveRecordingFile("capture", ".mkv", File, &Request.DisplayPath))
        return Request;
    NextRecordingIndex = File.Index + 1;
    Request.SavePath = File.Path;
    Request.FileName = File.FileName;
    return Request;
}

// ----
// [Queue]
// ----

bool FrameRecorder::QueueEncodeJob(EncodeJob Job)
{
    {
        // Ownership of an audio frame passes to the queue on true and stays with the caller on
        // false; both audio producers below free it then. The state is tested again here because
        // the producers released the lock after their own test.
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!bRecording || bWorkerFailed || !Session)
            return false;
        // With a full queue V1 A1 V2 A2, a new picture evicts V1 and new audio evicts V2, leaving
        // more of the sound than of the pictures.
        if (EncodeJobs.size() >= MaxEncodeQueueDepth) {
            if (IsVideoJob(Job)) {
                // The oldest picture goes; a queue of audio alone keeps its audio.
                const auto Oldest = std::find_if(EncodeJobs.begin(), EncodeJobs.end(), IsVideoJob);
                if (Oldest == EncodeJobs.end())
                    return false;
                EncodeJobs.erase(Oldest);
            } else {
                // Audio is never refused: the newest picture goes, else the oldest job.
                const auto Newest = std::find_if(EncodeJobs.rbegin(), EncodeJobs.rend(), IsVideoJob);
                if (Newest != EncodeJobs.rend()) {
                    // A reverse iterator's base() lies one past its element. For the element at
                    // index 2, Newest.base() is index 3, and advancing by one first gives index 2,
                    // the one to erase.
                    EncodeJobs.erase(std::next(Newest).base());
                } else {
                    // The queue owns this frame through a raw pointer, so it is released before
                    // its job is popped.
                    av_frame_free(&EncodeJobs.front().AudioFrameRef);
                    EncodeJobs.pop_front();
                }
            }
            // One eviction, one count, whether a picture or an audio job went.
            ++DroppedFrames;
        }
        EncodeJobs.push_back(std::move(Job));
    }
    // Notified after the unlock, so the woken worker does not run straight into a held Mutex.
    CV.notify_one();
    return true;
}

// Stamps the first sample, not the arrival: 1024 samples at 48000 Hz last 21333 us, so a chunk
// arriving at 500000 us starts at 478667. A chunk begun before the recording is stamped 0. Callers
// hold Mutex, which guards RecordingStartTime.
std::int64_t FrameRecorder::AudioArrivalPtsUs(int SampleCount, int SampleRate) const
{
    const std::int64_t ArrivalUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - RecordingStartTime)
            .count();
    // Widened before multiplying: 1024 * 1000000 already fits badly in 31 bits once a chunk is a
    // few times longer. A rate of zero or less counts as no length.
    const std::int64_t LengthUs = SampleRate > 0 ? std::int64_t(SampleCount) * 1000000 / SampleRate : 0;
    return std::max<std::int64_t>(0, ArrivalUs - LengthUs);
}

bool FrameRecorder::QueueAudioFrameRef(GLVideo* SourceVideo, const AVFrame* FrameRef, std::int64_t /*PtsUs*/)
{
    if (!SourceVideo || !FrameRef)
        return false;
    std::int64_t StartUs = 0;
    {
        // Tests and stamps under one lock, then lets go, because QueueEncodeJob takes the same
        // Mutex. Without an audio encoder in the session the frame is refused, not queued.
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!bRecording || bWorkerFailed || !bAudioActive || SourceVideo != BoundAudioVideo ||
            SourceVideo->InstanceSerial != BoundAudioVideoSerial || !Session ||
            !Session->AudioCodecContext)
            return false;
        StartUs = AudioArrivalPtsUs(FrameRef->nb_samples, FrameRef->sample_rate);
    }
    EncodeJob Job;
    Job.JobKind = EncodeJob::Audio;
    Job.AudioFrameRef = av_frame_alloc();
    if (!Job.AudioFrameRef)
        return false;
    // A new reference keeps the samples alive after the decoder reuses or releases its own frame.
    if (av_frame_ref(Job.AudioFrameRef, FrameRef) < 0) {
        av_frame_free(&Job.AudioFrameRef);
        return false;
    }
    Job.PtsUs = StartUs;
    // The job is moved away below; this copy of the pointer is what a refusal frees.
    AVFrame* Ref = Job.AudioFrameRef;
    if (QueueEncodeJob(std::move(Job)))
        return true;
    av_frame_free(&Ref);
    return false;
}

// Samples are interleaved floats and SampleCount counts per channel. The stamp passed by the
// caller is unused; the arrival time decides, as for decoded frames.
bool FrameRecorder::QueueAudioPCM(const float* Samples, int SampleCount, int SampleRate, int Channels,
                                  std::int64_t /*PtsUs*/)
{
    if (!Samples || SampleCount <= 0 || SampleRate <= 0 || Channels <= 0)
        return false;
    // What the encoder would drop anyway is not copied.
    if (SampleRate < RecorderEncoderCore::MinChunkSampleRate || Channels > RecorderEncoderCore::MaxChunkChannels)
        return false;
    std::int64_t StartUs = 0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!bRecording || bWorkerFailed || !bAudioActive || !Session || !Session->AudioCodecContext)
            return false;
        StartUs = AudioArrivalPtsUs(SampleCount, SampleRate);
    }
    AVFrame* Frame = av_frame_alloc();
    if (!Frame)
        return false;
    // Format, sample count and layout come before av_frame_get_buffer, which computes the buffer
    // size from them.
    Frame->format = AV_SAMPLE_FMT_FLT;
    Frame->sample_rate = SampleRate;
    Frame->nb_samples = SampleCount;
    av_channel_layout_default(&Frame->ch_layout, Channels);
    if (av_frame_get_buffer(Frame, 0) < 0 || av_frame_make_writable(Frame) < 0) {
        av_frame_free(&Frame);
        return false;
    }
    // Interleaved audio has a single plane: 480 samples in stereo copy 960 floats into data[0].
    std::copy_n(Samples, std::size_t(SampleCount) * std::size_t(Channels), reinterpret_cast<float*>(Frame->data[0]));
    EncodeJob Job;
    Job.JobKind = EncodeJob::Audio;
    Job.AudioFrameRef = Frame;
    Job.PtsUs = StartUs;
    if (QueueEncodeJob(std::move(Job)))
        return true;
    av_frame_free(&Frame);
    return false;
}

// ----
// [Worker]
// ----

void FrameRecorder::EncoderLoop()
{
    // Deferred because WriteDeferredHeader locks Mutex itself; locking here first would deadlock.
    std::unique_lock<std::mutex> Lock(Mutex, std::defer_lock);
    // The file stays without its trailer; what is queued stays until the stop.
    const auto Fail = [this, &Lock](const std::string& Error) {
        // Runs with Lock held and releases it. The first error is kept, and bWorkerFailed makes
        // producers stop queueing and HandleAsyncFailure end the recording.
        if (LastError.empty())
            LastError = Error;
        bStopWorker = true;
        bWorkerFailed = true;
        Lock.unlock();
        CV.notify_all();
    };
    std::string HeaderError;
    const bool bHeader = WriteDeferredHeader(&HeaderError);
    Lock.lock();
    if (!bHeader)
        return Fail(HeaderError);
    for (;;) {
        // A stop overrides the hold and leaves the wait satisfied, so the loop goes on encoding
        // until the queue is empty.
        CV.wait(Lock, [this] { return bStopWorker || (!EncodeJobs.empty() && !bHoldEncoderWorker); });
        // Only a stop wakes an empty queue: every job queued before it has been encoded.
        if (EncodeJobs.empty())
            break;
        // Audio passes queued pictures.
        auto Next = std::find_if(EncodeJobs.begin(), EncodeJobs.end(),
                                 [](const EncodeJob& Job) { return Job.JobKind == EncodeJob::Audio; });
        // The search takes the earliest audio job and this the earliest picture, so each kind
        // keeps its own order.
        if (Next == EncodeJobs.end())
            Next = EncodeJobs.begin();
        // Taken out of the queue before the unlock, so an overflow in QueueEncodeJob cannot evict
        // the job being encoded. Encoding then runs without the lock and does not hold up
        // producers.
        EncodeJob Job = std::move(*Next);
        EncodeJobs.erase(Next);
        Lock.unlock();
        std::string Error;
        const bool bEncoded = EncodeFrameJob(Job, &Error);
        // Freed whether or not encoding succeeded; for a picture job without a frame this does
        // nothing.
        av_frame_free(&Job.AudioFrameRef);
        Lock.lock();
        if (!bEncoded)
            return Fail(Error);
    }
    Lock.unlock();
    FinishEncoderSession();
}

void FrameRecorderTestAccess::HoldEncoderWorker(FrameRecorder& Recorder, bool bHold)
{
    {
        std::lock_guard<std::mutex> Lock(Recorder.Mutex);
        Recorder.bHoldEncoderWorker = bHold;
    }
    Recorder.CV.notify_all();
}

// ----
// [Life cycle]
// ----

void FrameRecorder::FinishStop(bool bNotify, const char* Reason)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!bRecording && !EncoderThread.joinable())
            return;
    }
    // The last frames still in readback slots belong to the recording.
    CollectReadbacks(0, true);
    {
        // bRecording falls only after the readbacks are collected, since QueueEncodeJob refuses
        // every job once it is false.
        std::lock_guard<std::mutex> Lock(Mutex);
        // Producers are refused from here on; the worker encodes what is queued.
        bRecording = false;
        bStopWorker = true;
    }
    CV.notify_all();
    // Joined without holding Mutex, which the worker needs to drain the queue and leave.
    if (EncoderThread.joinable())
        EncoderThread.join();
    // No microphone stays open, no deck keeps feeding.
    StopAudioCapture();
    StopDeckAudioCapture();

    std::string Path, FileName, Error;
    std::uint64_t Encoded = 0, Dropped = 0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Left by a failed worker.
        ClearEncodeJobs();
        BoundAudioVideo = nullptr;
        BoundAudioVideoSerial = 0;
        bAudioActive = false;
        Path = OutputPath;
        FileName = OutputFileName;
        Error = LastError;
        Encoded = EncodedFrames;
        Dropped = DroppedFrames;
    }
    // Only after the join: until then the worker may still be encoding into the session or
    // finishing it.
    DestroyEncoderSession();

    if (p)
        Core::Info("Recording stopped - %s (%llu frames encoded, %llu dropped%s%s)\n", Path.c_str(),
                   static_cast<unsigned long long>(Encoded), static_cast<unsigned long long>(Dropped),
                   Reason ? ", " : "", Reason ? Reason : "");
    if (bNotify)
        NotifyRecording(Error.empty() ? Tarvik::NotificationInfo : Tarvik::NotificationWarning, "Recording Stopped",
               FileName + "\n" + RecordingFolder(Path) + (Error.empty() ? "" : "\n" + Error), kStoppedMs);
}

// Must not run on the encoder thread, because FinishStop joins that thread.
void FrameRecorder::HandleAsyncFailure()
{
    std::string Error;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // A microphone that did not open is said once; the recording goes on without sound.
        if (bRecording && !AudioCaptureProblem.empty() && !bAudioCaptureProblemNotified) {
            bAudioCaptureProblemNotified = true;
            Error = AudioCaptureProblem;
        }
    }
    if (!Error.empty()) {
        NotifyRecording(Tarvik::NotificationWarning, "Recording Without Sound", Error, kStartedMs);
        Error.clear();
    }
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // FinishStop clears bRecording, so a worker failure is reported once although
        // bWorkerFailed stays set until the next Start.
        if (!bRecording || !bWorkerFailed)
            return;
        Error = LastError;
    }
    FinishStop(false, "the encoder failed");
    NotifyRecording(Tarvik::NotificationError, "Recording Failed", Error, kSetupFailedMs);
}

// Everything is copied under one lock, so flags, counts and texts belong to the same moment.
// Counts, file name and error of a finished recording remain readable.
FrameRecorder::StatusSnapshot FrameRecorder::GetStatusSnapshot() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    StatusSnapshot S;
    S.bRecording = bRecording;
    S.bAudioActive = bAudioActive;
    S.bAudioOpening = bRecording && bAudioCaptureOpening;
    if (bRecording)
        S.AudioProblem = AudioCaptureProblem;
    S.bCaptureCursor = bCaptureCursor;
    S.RequestedCaptureFPS = RequestedCaptureFPS;
    S.EffectiveCaptureFPS = EffectiveCaptureFPS;
    if (bRecording)
        S.ElapsedSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - RecordingStartTime).count();
    S.CapturedFrames = CapturedFrames;
    S.EncodedFrames = EncodedFrames;
    S.DroppedFrames = DroppedFrames;
    S.ConfiguredAudioSource = ConfiguredAudioSource;
    S.FileName = OutputFileName;
    S.DisplayPath = OutputDisplayPath;
    S.LastError = LastError;
    return S;
}

void FrameRecorder::SetCaptureCursor(bool bCapture)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    bCaptureCursor = bCapture;
}

bool FrameRecorder::GetCaptureCursor() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return bCaptureCursor;
}

// Callers hold Mutex; this does not lock. Jobs cleared here are not added to DroppedFrames.
void FrameRecorder::ClearEncodeJobs()
{
    for (EncodeJob& Job : EncodeJobs)
        av_frame_free(&Job.AudioFrameRef);
    EncodeJobs.clear();
}

void FrameRecorder::DestroyReadbackSlots()
{
    ReadbackQueue.Destroy();
    CursorSamples = {};
}

// FinishStop returns early when nothing was recorded, so the remaining teardown is repeated here
// for an idle recorder. Repeating it after a full stop finds nothing left to free.
void FrameRecorder::Destroy()
{
    FinishStop(false, nullptr);
    StopAudioCapture();
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ClearEncodeJobs();
    }
    DestroyEncoderSession();
    DestroyReadbackSlots();
}

// The worker has to be joined before the members go: destroying a joinable std::thread terminates
// the program.
FrameRecorder::~FrameRecorder()
{
    Destroy();
}
