#pragma once
// The music deck's audio engine: plays one item at a time (a local file, a radio stream or a
// buffer of samples) on a worker thread of its own that decodes, equalises, applies gain and
// pan, captures spectrum samples, feeds the PCM tap and pushes into a fresh PipeWirePlayer.
// Controls and queries are safe from any thread; worker failures arrive through LastError
// and HasFinished, never as exceptions.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PipeWirePlayer;
struct AVCodecContext;
struct AVFormatContext;

class DIDuroAudioPlayer
{
public:
    static constexpr int kOutputSampleRate = 48000; // file and stream output
    static constexpr int kOutputChannels = 2;
    static constexpr std::size_t EqualizerBandCount = 10;

    // Radio stream states, as reported to the stream's status callback.
    enum class StreamState : int
    {
        Idle = 0,     // no stream; never reported, the consumer's value before the first report
        Connecting,   // the first connection attempt of this PlayStream call
        Buffering,    // connected, filling the silent output up to the start threshold
        Playing,      // output started
        Reconnecting, // an attempt failed or the connection broke
        Error,        // ended without a stop request; the message says why
        Stopped,      // ended on a stop request
    };

    struct StreamInfo
    {
        std::string Codec;
        std::string Format;
        std::string ContentType;
        std::string IcyName;
        std::string IcyGenre;
        std::string IcyBitrate;
        std::string IcySampleRate;
        std::string IcyUrl;
        std::string IcyPublic;
        std::string IcyNotice1;
        std::string IcyNotice2;
        std::string NowPlaying;       // the stream's "StreamTitle", as sent
        std::string LastMetadataTime; // local "%H:%M:%S" of the last title change
        std::int32_t BitRate = 0;
        std::int32_t SampleRate = 0;
        std::int32_t Channels = 0;
        std::int32_t ReconnectAttempt = 0;
        std::int32_t MaxReconnectAttempts = 0;
    };

    using StreamStatusCallback = std::function<void(StreamState State, const StreamInfo& Info, const std::string& ErrorText)>;
    // (interleaved samples, frames, sample rate, channels, media position in microseconds)
    using AudioPCMCallbackFn = std::function<void(const float*, int, int, int, std::int64_t)>;

    DIDuroAudioPlayer();
    ~DIDuroAudioPlayer();
    DIDuroAudioPlayer(const DIDuroAudioPlayer&) = delete;
    DIDuroAudioPlayer& operator=(const DIDuroAudioPlayer&) = delete;

    // --- Playback (each stops the previous one first) ------------------------------------
    // Always true: errors arrive later through LastError and HasFinished.
    bool PlayFile(const std::string& Path, std::string* ErrorMessage);
    // After PlayFile: waits until the file is open with its output running, or its worker
    // has ended, at most TimeoutMs. False only when the worker ended with an error (in
    // LastError); a slow preload past the timeout counts as started.
    bool WaitUntilFileStarted(int TimeoutMs);
    // An http:// or https:// radio stream; Callback (may be empty) gets every state report on
    // the stream thread and must not Stop or play. False with a message, and nothing started,
    // for an empty URL or another scheme.
    bool PlayStream(const std::string& Url, StreamStatusCallback Callback, std::string* ErrorMessage);
    // Interleaved samples at their own rate and channel count, from StartSeconds; false with
    // a message (and nothing started) for an empty buffer or a bad format.
    bool PlayPcm(std::vector<float> Frames, int SampleRate, int Channels, double StartSeconds,
                 std::string* ErrorMessage);

    // Asks the worker to stop and silences the output; does not wait.
    void RequestStop();
    // Stops, joins the worker and destroys the output.
    void Stop();

    // --- Controls ------------------------------------------------------------------------
    void SetPaused(bool IsPaused);
    void TogglePaused() { SetPaused(!Paused.load()); }
    void SetVolume(double Volume);       // 0 ... 1.5
    double Volume() const { return VolumeValue.load(); }
    void AdjustVolume(double Delta) { SetVolume(VolumeValue.load() + Delta); }
    void SetPan(double Pan);             // -1 (left) ... 1 (right)
    double Pan() const { return PanValue.load(); }
    void AdjustPan(double Delta) { SetPan(PanValue.load() + Delta); }
    void SetEqualizerEnabled(bool Enabled) { EqualizerEnabled.store(Enabled); }
    bool IsEqualizerEnabled() const { return EqualizerEnabled.load(); }
    void SetEqualizerBandGain(std::size_t BandIndex, double GainDb); // -18 ... 18 dB
    void SetEqualizerBands(bool Enabled, const std::array<double, EqualizerBandCount>& GainsDb);
    std::array<double, EqualizerBandCount> EqualizerBandGains() const;

    // Items of unknown length (duration 0) cannot seek.
    void SeekToSeconds(double Seconds);
    void SeekToFraction(double Fraction);

    // --- Queries -------------------------------------------------------------------------
    bool IsPlaying() const { return Playing.load(); }
    bool IsPaused() const { return Paused.load(); }
    bool HasFinished() const { return Finished.load(); }
    bool IsStopRequestedForInterrupt() const { return StopRequested.load(); }
    double DurationSeconds() const { return DurationSec.load(); }
    // The last anchor advanced by wall-clock time while playing, held while paused.
    double CurrentSeconds() const;
    std::string LastError() const;
    std::vector<float> CopySpectrumSamples() const;

    // The tap on processed samples, called on the worker for every block just before it is
    // output; an empty function switches it off. The callback may replace itself but must
    // not Stop or play (both join the worker it runs on).
    void SetAudioPCMCallback(AudioPCMCallbackFn Callback);

private:
    friend struct DIDuroAudioPlayerInternals;

    void SetLastError(const std::string& Text);
    // Clears the flags, the clock and the last error for a new worker.
    void ResetForPlayback();
    void AnchorClock(double PositionSec);
    void InstallOutput(std::unique_ptr<PipeWirePlayer> Output);
    // After the FIFO has run dry: until what PipeWire still holds has been played.
    void WaitForPlayedOut(PipeWirePlayer& Output);
    AudioPCMCallbackFn CopyPCMCallback();
    // The worker's start is settled: its output runs, or it ended.
    void SettleStart();

    void DecodeThreadMain(std::string Path);
    void PcmThreadMain(std::vector<float> Frames, int SampleRate, int Channels, double StartSeconds);
    void StreamThreadMain(std::string Url, StreamStatusCallback Callback);
    // Opens the URL (network protocols only) and its best audio stream's decoder; on failure
    // nothing stays open, and bOutRefused (when given) tells a refusal of what the stream's
    // bytes claim from a failed connection.
    bool OpenStreamDecoder(const std::string& Url, AVFormatContext** OutFormat, AVCodecContext** OutCodec,
                           int* OutStreamIndex, std::string* ErrorMessage, bool* bOutRefused = nullptr);
    // Calls the callback, if any, swallowing what it throws.
    static void ReportStreamState(const StreamStatusCallback& Callback, StreamState State, const StreamInfo& Info,
                                  const std::string& ErrorText);

    // The signal chain of every worker, in this order, per block of interleaved frames.
    void ApplyEqualizer(float* Samples, int SampleCount, int Channels, int SampleRate);
    void ApplyGainAndPan(float* Samples, int SampleCount, int Channels, double MetadataGain);
    void ApplyGainAndPan(float* Samples, int SampleCount, int Channels) { ApplyGainAndPan(Samples, SampleCount, Channels, 1.0); }
    void CaptureSpectrumSamples(const float* Samples, int SampleCount, int Channels);

    std::unique_ptr<PipeWirePlayer> AudioOutput;
    mutable std::mutex AudioOutputMutex;
    std::thread DecodeThread;
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> Playing{false};
    std::atomic<bool> Paused{false};
    std::atomic<bool> Finished{false};
    std::atomic<double> VolumeValue{1.0};
    std::atomic<double> PanValue{0.0};
    std::atomic<double> DurationSec{0.0};
    std::atomic<double> CurrentSec{0.0};
    mutable std::atomic<double> PausedPresentationSec{0.0};
    std::atomic<double> PlaybackClockSourceSec{0.0};
    std::atomic<std::uint64_t> PlaybackClockHostMs{0};
    std::atomic<bool> SeekRequested{false};
    std::atomic<double> SeekTargetSec{0.0};
    std::atomic<bool> EqualizerEnabled{true};
    mutable std::mutex ErrorMutex;
    std::string ErrorText;
    mutable std::mutex EqualizerMutex;
    std::array<double, EqualizerBandCount> EqualizerGainsDb{};
    std::mutex AudioPCMCallbackMutex;
    AudioPCMCallbackFn AudioPCMCallback;
    mutable std::mutex SpectrumMutex;
    std::vector<float> SpectrumSamples;
    std::vector<float> ResampleBuffer; // the resampler's output; grows, never shrinks
    std::mutex StartMutex;
    std::condition_variable StartChanged;
    bool bStartSettled = false; // guarded by StartMutex
};

// FFmpeg's interrupt callback for blocking I/O: 1 while the player (Opaque) is stopping.
int InterruptIfStopped(void* Opaque);
