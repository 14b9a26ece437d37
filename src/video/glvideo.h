#pragma once
// GLVideo: the desktop's player for one media file. FFmpeg decodes the video into a queue of
// timed frames (a decode thread, started by Play) that UpdateTexture converts to BGRA and
// uploads into one GL texture when the media clock makes them due; the audio plays through
// a PipeWirePlayer of its own, whose heard position drives the clock (a steady timer, the
// fallback timer, takes over without audio).
//
// Calling order: construct; set pFilename (and optionally bLoop, bAuxiliaryPreloadsEnabled,
// X1..Y2); Init on the main thread; then playback, envelope, thumbnail and drawing calls;
// Destroy on the main thread before destruction (also after a failed Init). Callers read
// formatContext, codecContext, FrameRate, bPlaying and bPaused directly, and write SeekValue
// before Seek.
//
// Every timestamp is media time in microseconds from the file's start.
//
// The clock, pop, back-pressure and timestamp rules are the small functions of namespace
// GLVideoRules below, so tests and benchmarks drive them without a clock or a thread;
// DecodeStep and ConvertFrameToBGRA are the decode thread's and UpdateTexture's work
// without pacing or GL.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
}

#include "video/glvideoenvelope.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;
struct SwrContext;
class PipeWirePlayer;

namespace GLVideoRules {

inline constexpr std::size_t kMaxQueuedFrames = 240;
inline constexpr std::int64_t kDefaultFrameDurationUs = 33333;

// The frame rate Init takes from the stream's rational (already chosen among average, real
// and guessed rates) and the frame duration it implies; rates outside 1..240 become 30.
struct FrameTiming
{
    float FrameRate = 30.0f;
    std::int64_t FrameDurationUs = kDefaultFrameDurationUs;
};
FrameTiming TimingForRate(AVRational Rate);

// The running clock's choice between the audio-derived value and the fallback timer.
struct ClockChoice
{
    std::int64_t Us = 0;
    bool bFallback = true;
};
// Fallback: the timer's value. Last: the last value returned (-1 for none). bHaveAudio: an
// anchor and a PipeWire stream time exist; Audio is then the value they give.
ClockChoice ChooseRunningClock(std::int64_t FallbackUs, std::int64_t LastUs, bool bHaveAudio, std::int64_t AudioUs);

// How many front entries UpdateTexture drops: while more than one entry remains and the
// second is due at Clock + half a frame, the front goes.
template <typename Queue>
std::size_t FramesToDrop(const Queue& Frames, std::int64_t ClockUs, std::int64_t FrameDurationUs)
{
    const std::int64_t Half = FrameDurationUs >= 2 ? FrameDurationUs / 2 : 0;
    std::size_t Drop = 0;
    while (Frames.size() - Drop > 1 && Frames[Drop + 1].ptsUs <= ClockUs + Half)
        ++Drop;
    return Drop;
}

// The decode thread waits while more than 30 frames are queued and the newest lies more than
// half a second ahead of the clock.
bool ClockBackPressure(std::size_t QueuedFrames, std::int64_t NewestPtsUs, std::int64_t ClockUs);
// It also waits while more than 25 frames are queued and the audio output holds over a second.
bool AudioBackPressure(bool bHaveAudioPlayer, std::size_t QueuedFrames, double QueuedAudioSeconds);
// Queued timestamps only grow: a frame at or before the last one goes one frame after it.
std::int64_t MonotonicPtsUs(std::int64_t PtsUs, std::int64_t LastQueuedPtsUs, std::int64_t FrameDurationUs);
// A seek decodes from the key frame at or before its target: a decoded frame that ends at or
// before the target (µs; negative: none) is neither shown nor heard.
bool BeforeSeekTarget(std::int64_t PtsUs, std::int64_t DurationUs, std::int64_t TargetUs);

// Width over height as the picture is shown: the coded size times the sample aspect ratio
// (square samples when the stream gives none); 0 for an empty size.
double DisplayAspect(int Width, int Height, AVRational SampleAspect);
// Where Render draws inside its area X1..X2, Y1..Y2 (NDC, corners in the caller's order) on a
// drawable of WidthPx x HeightPx: the largest rectangle of Aspect, in pixels, centred, so the
// area's background shows as bars on two sides; the whole area when Aspect is not above 0.
struct PictureRect
{
    double X1, Y1, X2, Y2;
};
PictureRect FitToAspect(double X1, double Y1, double X2, double Y2, double Aspect, double WidthPx, double HeightPx);

} // namespace GLVideoRules

class GLVideo
{
public:
    // One frame of the timeline: its time and its pixels, 4 bytes each (blue, green, red,
    // alpha), rows from the top.
    struct TimelineThumbnail
    {
        double TimeSec = 0.0;
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> PixelsBGRA;
    };

    // Min and max of the samples in one envelope bucket; MaxValue < MinValue is empty.
    using AudioEnvelopeBucket = GLVideoEnvelope::Bucket;

    // Handshake between a preload job and the code that stops it.
    struct PreloadJobState
    {
        std::atomic<bool> Alive{false};
        std::atomic<bool> Started{false};
        std::atomic<bool> Finished{false};
    };

    struct QueuedVideoFrame
    {
        std::int64_t ptsUs = 0;
        AVFrame* frameRef = nullptr; // owned reference
    };

    // The source recorder's types.
    struct RecordingStatus
    {
        bool bRecording = false;
        double SourceFPS = 0.0;
        std::uint64_t CapturedFrames = 0;
        std::uint64_t EncodedFrames = 0;
        std::uint64_t DroppedFrames = 0;
        std::string FileName;
        std::string DisplayPath;
        std::string LastError;
    };
    struct RecordingRequest
    {
        std::string SavePath;
        std::string FileName;
        std::string DisplayPath;
    };
    struct EncodeJob
    {
        enum Kind
        {
            Video = 0,
            Audio = 1,
        };
        Kind JobKind = Video;
        AVFrame* FrameRef = nullptr;
        std::int64_t PtsUs = 0;
    };
    struct EncoderSession;

    // What one DecodeStep did.
    enum class DecodeResult
    {
        Decoded,   // one packet read and handled (possibly of another stream)
        AtEnd,     // the file is read and the decoders drained; its tail is still playing
        Looped,    // the tail has played and bLoop is set: rewound to the start
        Ended,     // the tail has played (or the file was already at its end): bPlaying is false
        NoDemuxer  // nothing open
    };

    using AudioPCMCallbackFn = std::function<void(const float* Samples, int SampleCount, int SampleRate,
                                                  int Channels, std::int64_t PtsUs)>;

    GLVideo();
    virtual ~GLVideo();
    // Unique per player in the process: a later player at a destroyed one's address differs.
    const std::uint64_t InstanceSerial;
    GLVideo(const GLVideo&) = delete;
    GLVideo& operator=(const GLVideo&) = delete;

    // Opens pFilename; false on the first failure, which is logged.
    bool Init();
    // Releases everything Init opened; safe twice and after a failed Init.
    void Destroy();
    // Draws the frame inside X1..Y2 at its display aspect, centred (see FitToAspect).
    virtual void Render(double X, double Y);
    void UpdateTexture();

    // Decodes the frame nearest to Seconds into the texture and leaves the video paused there,
    // not playing; false (nothing shown) when none decodes.
    bool LoadStaticFrameAtSeconds(double Seconds);
    // Diagnostic lines about the clock, the queue, the uploads and the audio output.
    std::string DebugOverlayText();
    // Writes the frame in the texture to the next free "videoframeNNNNN.png" of the runtime's
    // screenshots folder; OutDisplayPath is relative to the project root.
    bool SaveCurrentFramePNG(std::string& OutSavePath, std::string& OutDisplayPath, std::string& OutError);

    void SetAudioPCMCallback(AudioPCMCallbackFn Callback);
    void SetAudioOutputEnabled(bool bEnabled);
    void SetAuxiliaryPreloadsEnabled(bool bEnabled) { bAuxiliaryPreloadsEnabled = bEnabled; }

    // Playback
    void Play();
    void Stop();
    void SetPaused(bool bPause);
    void TogglePaused();
    void Seek(int Flags);
    void Seek();
    void SeekBack();
    void SeekForward();
    bool NextFrame();
    std::int64_t GetAudioClockUs();
    void FrameTickThread();
    // Distinct pictures put on screen while playing, since construction. Each stretch of
    // playback (Play or a resume, up to a pause or Stop) is logged when it ends: "GLVideo:
    // "clip.mkv" showed 88 frames in 3.01 s of playback".
    std::uint64_t PresentedFrameCount() const { return PresentedFrames; }

    // Audio envelope: min and max of every AudioEnvelopeBucketSec of audio, or of a multiple
    // of it that a long sound needs (AudioEnvelopeHeldBucketSec, see glvideocache.h). Times in
    // seconds, start and end in either order; a range touches the buckets of the index rule in
    // glvideocache.h.
    void ResetAudioEnvelope();
    void AccumulateAudioEnvelope(double StartSec, double EndSec, float MinSample, float MaxSample);
    bool HasAudioEnvelope();
    bool GetAudioEnvelopeRange(double StartSec, double EndSec, float& MinOut, float& MaxOut);
    // max(|min|, |max|) of the range, -1 when it holds no data.
    float GetAudioEnvelopePeak(double StartSec, double EndSec);
    // The range's buckets at the finest level that needs at most 2 x max(TargetSamples, 32).
    bool CopyAudioEnvelopeLod(double StartSec, double EndSec, int TargetSamples,
                              std::vector<AudioEnvelopeBucket>& OutBuckets, double& StartSecOut, double& BucketSecOut);
    bool IsAudioEnvelopePreloading() const { return bAudioEnvelopePreloading; }
    double GetAudioEnvelopePreloadProgress() const;
    void StartAudioEnvelopePreload();
    void StopAudioEnvelopePreload();

    // Timeline thumbnails
    bool HasTimelineThumbnails();
    bool CopyTimelineThumbnails(std::vector<TimelineThumbnail>& Out, std::uint64_t& RevisionOut);
    // A revision no thumbnail set of any video had before (never 0).
    static std::uint64_t NextTimelineThumbnailRevision();
    bool IsTimelineThumbnailPreloading() const { return bTimelineThumbnailPreloading; }
    double GetTimelineThumbnailPreloadProgress() const;
    void StartTimelineThumbnailPreload();
    void StopTimelineThumbnailPreload();

    // Source recorder: records what the decode thread decodes, while the player plays, into
    // the next "videorecordNNNNN.mkv" of the recordings directory. Errors go to OutError only
    // when it is given. StartRecording is for a player that is not recording (as
    // ToggleRecording calls it); StopRecording keeps the counters, names and error of the
    // stopped recording in the status, and bNotifyFailure has no effect.
    static constexpr std::size_t MaxEncodeQueueDepth = 16;
    bool StartRecording(RecordingStatus* OutStatus, std::string* OutError);
    bool StopRecording(RecordingStatus* OutStatus, std::string* OutError, bool bNotifyFailure);
    // OutStarted tells which of the two was attempted, not whether it succeeded.
    bool ToggleRecording(bool& OutStarted, RecordingStatus& OutStatus, std::string* OutError);
    bool IsRecording() const;
    RecordingStatus GetRecordingStatus() const;
    // The next numbered file, reserved; all empty when the recordings directory cannot be made.
    RecordingRequest BuildRecordingRequest();
    // Decode thread: a reference to the frame is queued (the caller keeps its own); false when
    // not recording, failed, or the queue is full (a picture then counts as dropped).
    bool QueueRecordingFrameRef(const AVFrame* Frame, std::int64_t PtsUs);
    bool QueueRecordingAudioFrameRef(const AVFrame* Frame, std::int64_t PtsUs);
    // The worker: jobs in queue order, then the finishing sequence once asked to stop.
    void RecordingLoop();
    // Frees every queued job's frame; RecordingMutex held by the caller.
    void ClearRecordingJobs();
    // Its encoder session (recorder_encoder_session.h): opened on the starting thread before
    // the worker runs, fed and finished by the worker alone, destroyed after the join.
    bool InitRecordingSession(const std::string& SavePath, int WidthPx, int HeightPx, double SourceFPS,
                              std::string* OutError);
    void DestroyRecordingSession();
    bool EncodeFrameJob(const EncodeJob& Job, std::string* OutError);
    bool FlushPendingAudio(std::string* OutError, bool FinalFlush);
    bool DrainRecordingPackets(std::string* OutError);
    // The worker's last step: flushes the FIFO and both encoders and writes the trailer. The
    // first failure lands in RecordingLastError (when empty) and sets bRecordingWorkerFailed.
    bool FinishRecordingSession();

    // --- Pieces of the above, for tests, the fuzzer and the benchmarks -------------------
    // Init's decoder part over an already opened formatContext (steps after the open, up to
    // the audio decoder and resampler; no texture, no audio output, no preloads).
    bool OpenDecoders();
    // One packet of the decode thread's work with DecodeMutex held: read, decode, queue.
    DecodeResult DecodeStep();
    // Appends a frame reference to the queue; false (and the reference freed) when full.
    bool PushQueuedFrame(std::int64_t PtsUs, AVFrame* FrameRef);
    // Converts a decoded frame into buffer (BGRA at Init's size), rebuilding the scaler
    // when the frame's size or format differs from its source. False when nothing converted.
    bool ConvertFrameToBGRA(const AVFrame* Frame);
    std::size_t QueuedFrameCount();
    // Takes the oldest queued frame out of the queue (the caller frees it); null when empty.
    AVFrame* PopQueuedFrame();
    // Copies buffer into the latest-frame copy (FrameMutex) and uploads it into the texture
    // (main thread, GL current).
    void PublishBuffer();
    void UploadBufferToTexture();

    // ---- Source and decoders ----
    std::string pFilename;
    // Why the last Init or OpenDecoders failed, a lower-case phrase for a sentence about the
    // file ("its video decoder does not open"); empty after a success.
    std::string OpenError;
    AVFormatContext* formatContext = nullptr;
    AVCodecContext* codecContext = nullptr;
    AVCodecContext* audioCodecContext = nullptr;
    AVPacket packet{};
    int videoStreamIndex = -1;
    int audioStreamIndex = -1;
    SwsContext* swsContext = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* frameRGB = nullptr;
    AVFrame* audioFrame = nullptr;
    SwrContext* audioSwr = nullptr;
    AVChannelLayout audioOutChLayout{};
    int audioOutSampleRate = 0;
    int audioOutChannels = 0;
    std::vector<float> AudioResampleBuffer;
    std::uint8_t* buffer = nullptr;
    int FrameBufferSize = 0;

    // ---- Playback flags ----
    std::atomic<bool> bPlaying{false};
    bool bLoop = true;
    std::atomic<bool> bPaused{false};
    std::atomic<bool> bAudioOutputEnabled{true};
    bool bAuxiliaryPreloadsEnabled = true;

    // ---- Clock ----
    std::atomic<std::int64_t> FrozenClockUs{-1};
    std::atomic<std::int64_t> LastRunningClockUs{-1};

    // ---- Texture and placement ----
    std::int64_t FrameNumber = 0;
    unsigned TexID = 0;
    // The area the picture is drawn in (NDC, X1,Y1 the top left), offsets to Render's X and Y.
    double X1 = -1.0;
    double Y1 = 1.0;
    double X2 = 1.0;
    double Y2 = -1.0;
    float FrameRate = 30.0f;
    // Written by the decode thread too (a looping file starts its new pass at 0).
    std::atomic<std::int64_t> SeekValue{0};
    bool TextureInitialized = false;
    std::int64_t LastUploadedPtsUs = -1;
    double DebugUploadFps = 0.0;
    int DebugFpsWindowFrames = 0;
    std::chrono::steady_clock::time_point DebugFpsWindowStart{};
    // The presented-frame count and the stretch of playback being counted (main thread).
    std::uint64_t PresentedFrames = 0;
    std::uint64_t SpanStartFrames = 0;
    std::chrono::steady_clock::time_point SpanStart{};
    bool bSpanOpen = false;

    // ---- Locks, threads and audio output ----
    std::mutex DecodeMutex;
    std::thread DecodeThread;
    std::unique_ptr<PipeWirePlayer> AudioPlayer;
    std::mutex AudioPCMCallbackMutex;
    AudioPCMCallbackFn AudioPCMCallback;

    // ---- Audio envelope ----
    mutable std::mutex AudioEnvelopeMutex;
    GLVideoEnvelope::Buckets AudioEnvelopeBuckets;
    std::vector<GLVideoEnvelope::Buckets> AudioEnvelopeMipLevels;
    bool bAudioEnvelopeMipDirty = true;
    double AudioEnvelopeBucketSec = 0.002;
    // The width of the buckets held: AudioEnvelopeBucketSec, doubled as often as the sound
    // decoded needed to stay within the envelope's bound.
    double AudioEnvelopeHeldBucketSec = 0.002;
    bool bAudioEnvelopeAvailable = false;
    std::shared_ptr<PreloadJobState> AudioEnvelopePreloadState;
    std::atomic<bool> bAudioEnvelopePreloading{false};
    std::atomic<bool> bAudioEnvelopePreloadCancel{false};
    std::atomic<double> AudioEnvelopePreloadProgress{0.0};

    // ---- Timeline thumbnails ----
    mutable std::mutex TimelineThumbnailMutex;
    std::vector<TimelineThumbnail> TimelineThumbnails;
    int TimelineThumbnailWidth = 128;
    int TimelineThumbnailHeight = 72;
    int TimelineThumbnailCount = 14;
    std::shared_ptr<PreloadJobState> TimelineThumbnailPreloadState;
    std::atomic<bool> bTimelineThumbnailPreloading{false};
    std::atomic<bool> bTimelineThumbnailPreloadCancel{false};
    std::atomic<double> TimelineThumbnailPreloadProgress{0.0};
    // Unique across every GLVideo of the process (NextTimelineThumbnailRevision): a strip that
    // showed another video's set sees a new revision however few sets either video had.
    std::atomic<std::uint64_t> TimelineThumbnailRevision{NextTimelineThumbnailRevision()};

    // ---- Latest frame copy ----
    std::mutex FrameMutex;
    std::vector<std::uint8_t> LatestFrameBuffer;
    bool LatestFrameReady = false;

    // ---- Frame queue and clock anchor ----
    std::mutex VideoQueueMutex;
    std::deque<QueuedVideoFrame> VideoQueue;
    AVFrame* VideoDisplayFrame = nullptr;
    std::int64_t LastQueuedVideoPtsUs = -1;
    std::int64_t ApproxVideoFrameDurationUs = 0;
    std::atomic<bool> AudioClockValid{false};
    std::atomic<bool> UsingFallbackClock{true};
    // Written by both threads and read by the clock without a lock: each one whole.
    std::atomic<std::int64_t> AudioBaseMediaPtsUs{0};
    std::atomic<double> AudioBasePresentedSec{0.0};
    std::atomic<std::chrono::steady_clock::time_point> FallbackStart{};
    std::atomic<std::int64_t> FallbackStartMediaPtsUs{0};

    // ---- Source recorder ----
    mutable std::mutex RecordingMutex;
    std::condition_variable RecordingCV;
    std::thread RecordingThread;
    std::deque<EncodeJob> EncodeJobs;
    bool bRecording = false;
    bool bStopRecordingWorker = false;
    bool bRecordingWorkerFailed = false;
    int NextRecordingIndex = -1;
    double RecordingSourceFPS = 0.0;
    std::uint64_t RecordingCapturedFrames = 0;
    std::uint64_t RecordingEncodedFrames = 0;
    std::uint64_t RecordingDroppedFrames = 0;
    std::string RecordingOutputPath;
    std::string RecordingOutputFileName;
    std::string RecordingOutputDisplayPath;
    std::string RecordingLastError;
    std::int64_t RecordingFirstPtsUs = INT64_MIN;
    std::int64_t RecordingLastVideoPts = -1;
    std::int64_t RecordingLastAudioPts = -1;
    EncoderSession* pRecordingSession = nullptr;
    // Tests: while set the worker takes no job (a stop still drains the queue).
    bool bHoldRecordingWorker = false;

private:
    void HandleAudioFrame();
    void HandleVideoFrame();
    // Decoded sound waits for its moment before a recorder takes it (the decoder's lead over
    // its pictures is a thread per core's frames, its lead over the clock up to a second):
    // the source recorder takes it once a picture of its time is decoded, the screen
    // recorder once it has been heard, so neither file has its sound ahead of its pictures.
    struct HeldAudioFrame
    {
        AVFrame* FrameRef = nullptr; // owned reference
        std::int64_t PtsUs = 0;
        std::int64_t EndUs = 0;
    };
    enum class AudioHolder
    {
        SourceRecorder,
        ScreenRecorder
    };
    void HoldAudioForRecorders(std::int64_t PtsUs, std::int64_t DurationUs);
    // Hands on what ends by UpToUs, oldest first (DecodeMutex); kForceAudioOut hands on the
    // oldest frame whether its recorder takes it or not.
    static constexpr std::int64_t kForceAudioOut = INT64_MIN;
    void ForwardHeldAudio(AudioHolder Holder, std::int64_t UpToUs);
    bool SourceRecorderTakesAudio() const;
    void ForwardHeardAudio();
    void DropHeldAudio(std::deque<HeldAudioFrame>& Held);
    // The stretch of playback whose presented frames are logged (see PresentedFrameCount).
    void BeginPresentationSpan();
    void EndPresentationSpan();
    void FlushDecoders();
    // Seeks to Target (µs) and decodes the nearest frame into the buffer and the texture
    // (DecodeMutex held, main thread); false when none decodes.
    bool ShowStillFrameLocked(std::int64_t Target);
    // Seek; with bShowStill a paused or stopped video shows the frame at the target.
    void SeekTo(int Flags, bool bShowStill);
    // After a repositioning (DecodeMutex held): flushes the decoders, the audio output and the
    // queue; the next frame keeps its own time and the next audio anchors the clock.
    void ResetPipeline();
    // The fallback timer runs from MediaUs as of now.
    void RestartFallbackTimer(std::int64_t MediaUs);
    // Sends the end of stream to both decoders and handles the frames they still held.
    void DrainDecoders();
    // The last queued frame and the queued audio have been presented by the clock.
    bool TailPresented();
    // Reports damage for the video's rectangle where it was last drawn.
    void ReportFrameDamage();
    // While playing: the desktop draws again when the next queued picture is due (Render,
    // after showing the current one), so each picture is shown at its time, not when it was
    // decoded up to a second before.
    void ScheduleNextPicture();
    void StoreDamageRect(double X, double Y);

    // A fresh anchor: the clock takes the heard audio as soon as it is under way, even when
    // the timer ran ahead while the output started (so picture and sound meet).
    std::atomic<bool> AudioSnapPending{false};
    // Where the quad was last placed (Init, Play, Render), read by the decode thread.
    std::atomic<float> DamageX1{-1.0f}, DamageYTop{1.0f}, DamageX2{1.0f}, DamageYBottom{-1.0f};
    // The size Init gave the BGRA buffer and the texture; frames of other sizes are scaled to it.
    int TextureWidth = 0;
    int TextureHeight = 0;
    // Width over height of the shown picture, from Init (0 until then: Render fills its area).
    double PictureAspect = 0.0;
    // A still frame left the demuxer after the packets it read and dropped the audio among
    // them: Play seeks to SeekValue first (DecodeMutex).
    bool bSeekOnPlay = false;
    // The demuxer reached the end and the decoders are drained; reset by every repositioning
    // (DecodeMutex).
    bool bEndOfStream = false;
    // The last seek's target, until which decoded frames are dropped; -1 after any other
    // repositioning (DecodeMutex).
    std::int64_t SeekTargetUs = -1;
    // A packet was read since the last Play; without one, the end ends at once (DecodeMutex).
    bool bReadSincePlay = false;
    // Sound waiting for a recorder, oldest first (DecodeMutex).
    std::deque<HeldAudioFrame> SourceRecorderHeldAudio;
    std::deque<HeldAudioFrame> ScreenRecorderHeldAudio;
};
