#pragma once
// FrameRecorder: the screen recorder. The renderer owns one; it records what the desktop
// renders, with one optional audio source, into numbered Matroska files
// ("capture00000.mkv", ...) in the recordings directory.
//
// Threads: the renderer's (Start, Stop, Toggle, Pump, with the GL context current), one encoder worker (EncoderLoop, the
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

#include "core/screen_recorder.h"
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

class FrameRecorder : public ScreenRecorder
{
public:
    static constexpr std::size_t ReadbackSlotCount = 3;
    static constexpr std::size_t MaxEncodeQueueDepth = 64;

    using AudioSourceMode = ScreenRecorderAudioSource;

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
        // In the video time base, one unit per capture slot at EffectiveCaptureFPS: the slot
        // the frame's time falls in, so a missed slot leaves a gap.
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

    using StatusSnapshot = ScreenRecorderStatus;

    struct EncoderSession;

    // Idle, audio off, the default input, the pointer drawn, 30 frames a second requested.
    FrameRecorder() = default;
    // Destroy: a running recording is finished first.
    ~FrameRecorder() override;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // ---- Recording (renderer's thread) ----
    // Rates are limited to 1...1000 frames a second; the recording runs at the lower of the
    // two. False (LastError set, an Error notification) when it cannot start.
    bool Start(double RequestedCaptureFPS, double SourceFrameRate, int WidthPx, int HeightPx,
               GLVideoPane* FocusedPreviewPane);
    bool Stop();
    bool Toggle(double RequestedCaptureFPS, double SourceFrameRate, int WidthPx, int HeightPx,
                GLVideoPane* FocusedPreviewPane);
    RecordingRequest BuildRecordingRequest();
    StatusSnapshot GetStatusSnapshot() const override;
    void SetCaptureCursor(bool bCapture) override;
    bool GetCaptureCursor() const override;
    // Ends the running recording, if any: the worker encodes what is queued, finishes the file
    // and is joined, the session is destroyed, the audio source released. bNotify: the
    // "Recording Stopped" notification; Reason, when set, ends the log line.
    void FinishStop(bool bNotify, const char* Reason);
    // Ends a recording whose worker has failed, with a "Recording Failed" notification; does
    // nothing otherwise. Called by the renderer every frame.
    void HandleAsyncFailure() override;
    // Frees every queued job's frame and empties the queue; Mutex held by the caller.
    void ClearEncodeJobs();
    void DestroyReadbackSlots();
    void Destroy() override;

    // ---- Capture (renderer's thread, GL context current; frame_recorder_capture) ----
    // Toggle with the request's values and the video pane of its focused window.
    bool ToggleRecording(const ScreenRecorderToggleRequest& Request) override;
    // Collects what earlier frames read back as video jobs, then, when the frame's time falls
    // in a capture slot not yet taken, reads it into a free readback slot. No free slot: the
    // capture slot is missed, never waited for.
    void Pump(const ScreenRecorderFrame& Drawn) override;
    // Seconds until the next capture slot begins (0 when one is due); negative when no
    // recording runs.
    double SecondsUntilCapture() const override;
    // Queues the read-back frames of every busy slot that is ready (bForce: all of them, as a
    // recording ends); a slot whose map failed is skipped.
    void CollectReadbacks(std::uint64_t CurrentFrame, bool bForce);
    // Draws the pointer's arrow into RGBA Pixels (top row first) with its tip at the sample's
    // position, each arrow pixel Scale x Scale; clipped to the picture.
    static void DrawCursorArrow(std::vector<std::uint8_t>& Pixels, int WidthPx, int HeightPx,
                                const RecorderCursorSample& Cursor);

    // ---- Jobs (any producer thread) ----
    // False when refused; the caller then still owns the job's frame. Never waits: a full
    // queue drops a video job (audio passes video).
    bool QueueEncodeJob(EncodeJob Job);
    // Audio of the bound video and the deck's PCM, in any layout, rate and format. PtsUs is
    // the source's own clock: a chunk is stamped on the recording's clock as it arrives.
    bool QueueAudioFrameRef(GLVideo* SourceVideo, const AVFrame* FrameRef, std::int64_t PtsUs) override;
    bool QueueAudioPCM(const float* Samples, int SampleCount, int SampleRate, int Channels, std::int64_t PtsUs);
    // Where a chunk of SampleCount samples at SampleRate arriving now began on the recording's
    // clock, in microseconds: its arrival less its length, at least 0. Mutex held.
    std::int64_t AudioArrivalPtsUs(int SampleCount, int SampleRate) const;
    void EncoderLoop();

    // ---- Encoder session (starting and stopping thread) ----
    bool InitEncoderSession(const std::string& SavePath, int WidthPx, int HeightPx, double CaptureFPS,
                            std::string* OutError);
    void DestroyEncoderSession();
    // The worker's first step when the set-up left the header for later (a microphone still
    // opening): waits for the capture's outcome, then writes the header with an audio stream
    // only when the device opened. False with the set-up's message.
    bool WriteDeferredHeader(std::string* OutError);

    // ---- Encoding (worker thread only) ----
    bool EncodeFrameJob(const EncodeJob& Job, std::string* OutError);
    bool FlushPendingAudio(std::string* OutError, bool FinalFlush);
    bool DrainPackets(std::string* OutError);
    // The worker's last step: flushes the FIFO and both encoders and writes the trailer. The
    // first failure lands in LastError (when empty) and sets bWorkerFailed.
    bool FinishEncoderSession();

    // ---- Audio source ----
    // Read at the next start; a running recording keeps its source.
    void SetAudioSourceMode(AudioSourceMode Mode) override;
    AudioSourceMode GetAudioSourceMode() const override;
    void SetPreferredAudioCaptureDeviceName(const std::string& Name) override;
    std::string GetPreferredAudioCaptureDeviceName() const override;
    std::vector<std::string> ListAudioCaptureDeviceNames(std::string* OutError) const override;
    void SetStopDeckAudioCaptureCallback(std::function<void()> cb);
    void SetDeckAudioPCMCallback(DeckAudioPCMCallback cb);
    static const char* AudioSourceModeLabel(AudioSourceMode Mode);
    static std::vector<std::string> EnumerateAudioCaptureDeviceNames(std::string* OutError);
    // How long the capture thread waits for a recording device to open (a Bluetooth headset
    // switching its profile takes a second or two); the drawing thread never waits for it.
    static constexpr std::chrono::milliseconds kAudioCaptureOpenWait{5000};
    // Starts the capture thread and returns at once: the thread opens the preferred or default
    // recording device (waiting up to kAudioCaptureOpenWait, or until StopAudioCapture), then
    // reads it (AudioCaptureLoop). Meanwhile the capture fields announce what the stream will
    // give (float stereo at 48 kHz, SDL converting to it) and bAudioCaptureOpening is set; its
    // end (the device published, or not) is signalled on CV. A device that does not open
    // leaves the capture idle with bAudioActive cleared and the reason in AudioCaptureProblem.
    // False (OutError) only when the thread cannot start.
    bool StartAudioCapture(std::string* OutError);
    void StopAudioCapture();
    void StopDeckAudioCapture();
    // The capture thread's open (Preferred: the device's name, empty for the default); false
    // with AudioCaptureProblem set, or when told to stop.
    bool OpenAudioCaptureDevice(const std::string& Preferred);
    void AudioCaptureLoop();
    // A capture chunk's time: the audio read before it, counted in samples.
    static std::int64_t AudioCaptureChunkPtsUs(std::int64_t SamplesBefore, int SampleRate);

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
    bool bCaptureCursor = true;
    bool bStopWorker = false;
    bool bWorkerFailed = false;
    bool bStopAudioCapture = false;
    // Tests: the worker takes no job while set (FrameRecorderTestAccess::HoldEncoderWorker).
    bool bHoldEncoderWorker = false;
    // The number after the last file taken; -1 before the first. Names are taken by creating
    // the file (ReserveNumberedFile), so the directory decides, not this.
    int NextRecordingIndex = -1;
    int SourceWidthPx = 0;
    int SourceHeightPx = 0;
    int EncodeWidthPx = 0;
    int EncodeHeightPx = 0;
    // The renderer's setting, reported by the status; Start takes the rate it is given.
    double RequestedCaptureFPS = 30.0;
    double EffectiveCaptureFPS = 0.0;
    double SourceRate = 0.0;
    // Capture slots elapsed (seconds x EffectiveCaptureFPS) at the last Pump.
    double CaptureAccumulator = 0.0;
    // The first capture slot not yet taken; a frame is read back only in a later one.
    std::uint64_t NextVideoPts = 0;
    std::chrono::steady_clock::time_point RecordingStartTime{};
    std::uint64_t CapturedFrames = 0;
    std::uint64_t EncodedFrames = 0;
    std::uint64_t DroppedFrames = 0;
    AudioSourceMode ConfiguredAudioSource = AudioSourceMode::None;
    AudioSourceMode ActiveAudioSource = AudioSourceMode::None;
    GLVideo* BoundAudioVideo = nullptr; // not owned
    // The bound player's InstanceSerial: a new player at the same address is not it.
    std::uint64_t BoundAudioVideoSerial = 0;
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
    // The sample-counted time of the last chunk read; -1 before the first.
    std::int64_t AudioCaptureChunkPtsUsLast = -1;
    // The capture thread is opening its device.
    bool bAudioCaptureOpening = false;
    // Why the capture has no device (one of StartAudioCapture's sentences); "" otherwise.
    std::string AudioCaptureProblem;
    // The running recording's "Recording Without Sound" notification has been shown.
    bool bAudioCaptureProblemNotified = false;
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
