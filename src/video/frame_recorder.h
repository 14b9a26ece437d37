#pragma once
// FrameRecorder: the screen recorder. The renderer owns one; it records what the desktop
// renders, with one optional audio source, into numbered Matroska files
// ("capture00000.mkv", ...) in the recordings directory.
//
// Threads: the renderer's (Start, Stop, Toggle, Pump), one encoder worker (EncoderLoop, the
// only user of Session while a recording runs), the capture thread (AudioCaptureLoop), the
// focused video's decode thread (QueueAudioFrameRef) and the deck's feed (QueueAudioPCM).
// Producers only queue jobs under Mutex and never wait for the encoder.
//
// No FFmpeg or SDL header here: the panels include this. The session record and the encoder
// core are in recorder_encoder_session.h and recorder_encoder_worker.h.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/gpu_readback_queue.h"

struct AVFrame;
class GLVideo;
class GLVideoPane;
namespace sdl_compat {
struct AudioCaptureStream;
}

// Where the cursor overlay drew the pointer into one readback slot's frame.
struct RecorderCursorSample
{
    bool Enabled = false;
    int X = 0;
    int Y = 0;
    int Scale = 1;
};

class FrameRecorder
{
public:
    static constexpr std::size_t ReadbackSlotCount = 3;
    static constexpr std::size_t MaxEncodeQueueDepth = 64;

    enum class AudioSourceMode : int
    {
        None = 0,
        FocusedVideo = 1,
        Camera = 2,
        Deck = 3,
    };

    // Interleaved float PCM from the deck: Samples, SampleCount (per channel), SampleRate,
    // Channels, PtsUs. The same arguments as QueueAudioPCM.
    using DeckAudioPCMCallback = std::function<void(const float*, int, int, int, std::int64_t)>;

    // One picture or audio chunk for the worker. Whoever drops or finishes a job frees its
    // AudioFrameRef (av_frame_free); moving hands the frame on.
    struct EncodeJob
    {
        enum Kind
        {
            Video = 0,
            Audio = 1,
        };
        Kind JobKind = Video;
        // RGBA, 4 bytes a pixel, WidthPx x HeightPx, rows of WidthPx x 4 bytes, top row first.
        std::vector<std::uint8_t> Pixels;
        AVFrame* AudioFrameRef = nullptr;
        int WidthPx = 0;
        int HeightPx = 0;
        // In the video time base: one unit per frame at EffectiveCaptureFPS.
        std::int64_t VideoPts = 0;
        std::int64_t PtsUs = 0;

        EncodeJob() = default;
        EncodeJob(EncodeJob&&) = default;
        EncodeJob& operator=(EncodeJob&&) = default;
        EncodeJob(const EncodeJob&) = delete;
        EncodeJob& operator=(const EncodeJob&) = delete;
    };

    // The file a new recording writes; all empty when the recordings directory cannot be made.
    struct RecordingRequest
    {
        std::string SavePath;
        std::string FileName;
        std::string DisplayPath;
    };

    struct StatusSnapshot
    {
        bool bRecording = false;
        bool bAudioActive = false;
        bool bCaptureCursor = false;
        double RequestedCaptureFPS = 0.0;
        double EffectiveCaptureFPS = 0.0;
        double ElapsedSec = 0.0;
        std::uint64_t CapturedFrames = 0;
        std::uint64_t EncodedFrames = 0;
        std::uint64_t DroppedFrames = 0;
        AudioSourceMode ConfiguredAudioSource = AudioSourceMode::None;
        std::string FileName;
        std::string DisplayPath;
        std::string LastError;
    };

    struct EncoderSession;

    FrameRecorder() = default;
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // ---- Recording (renderer's thread) ----
    bool Start(double RequestedCaptureFPS, double SourceFrameRate, int WidthPx, int HeightPx,
               GLVideoPane* FocusedPreviewPane);
    bool Stop();
    bool Toggle(double RequestedCaptureFPS, double SourceFrameRate, int WidthPx, int HeightPx,
                GLVideoPane* FocusedPreviewPane);
    RecordingRequest BuildRecordingRequest();
    StatusSnapshot GetStatusSnapshot() const;
    void SetCaptureCursor(bool bCapture);
    bool GetCaptureCursor() const;
    // Ends the running recording, if any: the worker finishes the file and is joined, the
    // session is destroyed.
    void FinishStop(bool bNotify, const char* Reason);
    // Ends a recording whose worker has failed.
    void HandleAsyncFailure();
    // Frees every queued job's frame and empties the queue; Mutex held by the caller.
    void ClearEncodeJobs();
    void DestroyReadbackSlots();
    void Destroy();

    // ---- Jobs (any producer thread) ----
    // False when refused; the caller then still owns the job's frame.
    bool QueueEncodeJob(EncodeJob Job);
    bool QueueAudioFrameRef(GLVideo* SourceVideo, const AVFrame* FrameRef, std::int64_t PtsUs);
    bool QueueAudioPCM(const float* Samples, int SampleCount, int SampleRate, int Channels, std::int64_t PtsUs);
    void EncoderLoop();

    // ---- Encoder session (starting and stopping thread) ----
    bool InitEncoderSession(const std::string& SavePath, int WidthPx, int HeightPx, double CaptureFPS,
                            std::string* OutError);
    void DestroyEncoderSession();

    // ---- Encoding (worker thread only) ----
    bool EncodeFrameJob(const EncodeJob& Job, std::string* OutError);
    bool FlushPendingAudio(std::string* OutError, bool FinalFlush);
    bool DrainPackets(std::string* OutError);
    // The worker's last step: flushes the FIFO and both encoders and writes the trailer. The
    // first failure lands in LastError (when empty) and sets bWorkerFailed.
    bool FinishEncoderSession();

    // ---- Audio source ----
    void SetAudioSourceMode(AudioSourceMode Mode);
    AudioSourceMode GetAudioSourceMode() const;
    void SetPreferredAudioCaptureDeviceName(const std::string& Name);
    std::string GetPreferredAudioCaptureDeviceName() const;
    void SetStopDeckAudioCaptureCallback(std::function<void()> cb);
    void SetDeckAudioPCMCallback(DeckAudioPCMCallback cb);
    static const char* AudioSourceModeLabel(AudioSourceMode Mode);
    static std::vector<std::string> EnumerateAudioCaptureDeviceNames(std::string* OutError);
    bool StartAudioCapture(std::string* OutError);
    void StopAudioCapture();
    void StopDeckAudioCapture();
    void AudioCaptureLoop();

    // ---- State ----
    GPUReadbackQueue ReadbackQueue{ReadbackSlotCount};
    std::array<RecorderCursorSample, ReadbackSlotCount> CursorSamples{};
    // Guards the queue, the flags, the counters, the output strings and the audio fields.
    mutable std::mutex Mutex;
    std::condition_variable CV;
    std::thread EncoderThread;
    std::deque<EncodeJob> EncodeJobs;
    bool bRecording = false;
    bool bAudioActive = false;
    bool bCaptureCursor = false;
    bool bStopWorker = false;
    bool bWorkerFailed = false;
    bool bStopAudioCapture = false;
    // Negative until the first recording has scanned the directory.
    int NextRecordingIndex = -1;
    int SourceWidthPx = 0;
    int SourceHeightPx = 0;
    int EncodeWidthPx = 0;
    int EncodeHeightPx = 0;
    double RequestedCaptureFPS = 60.0;
    double EffectiveCaptureFPS = 0.0;
    double SourceRate = 0.0;
    double CaptureAccumulator = 0.0;
    std::uint64_t NextVideoPts = 0;
    std::chrono::steady_clock::time_point RecordingStartTime{};
    std::uint64_t CapturedFrames = 0;
    std::uint64_t EncodedFrames = 0;
    std::uint64_t DroppedFrames = 0;
    AudioSourceMode ConfiguredAudioSource = AudioSourceMode::None;
    AudioSourceMode ActiveAudioSource = AudioSourceMode::None;
    GLVideo* BoundAudioVideo = nullptr; // not owned
    std::function<void()> StopDeckAudioCaptureCallback;
    DeckAudioPCMCallback DeckAudioCaptureCallback;
    std::thread AudioCaptureThread;
    sdl_compat::AudioCaptureStream* AudioCaptureStream = nullptr; // owned
    std::uint32_t AudioCaptureDevice = 0;
    // SDL's format code of the stream's output side (sdl_compat::SDL_AudioFormat).
    std::uint16_t AudioCaptureFormat = 0;
    int AudioCaptureSampleRate = 0;
    int AudioCaptureChannels = 0;
    // Sample frames read since the stream opened: the chunks' time base.
    std::int64_t AudioCaptureSamplesQueued = 0;
    std::string PreferredAudioCaptureDeviceName;
    std::string ActiveAudioCaptureDeviceName;
    std::string OutputPath;
    std::string OutputFileName;
    std::string OutputDisplayPath;
    std::string LastError;
    EncoderSession* Session = nullptr; // owned
    // Microseconds of the recording's first audio job; -1 until then.
    std::int64_t FirstAudioPtsUs = -1;
};
