#pragma once
// The music deck's playback back end: one DIDuroAudioPlayer for files and radio streams, one
// DIDuroAudioWaveformCache for peaks and duration texts, the PCM listeners that share the
// player's one tap, and the media-key handlers of the deck panels.
//
// Threads: GetCachedWaveformDuration, StoreCachedWaveformDuration, CopySpectrumSamples,
// AddPcmListener and RemovePcmListener are safe from any thread; every other call is for the
// main thread. A job that stores duration texts keeps DurationCacheHandle(), which stays
// usable after the service is gone.
//
// Every operation is virtual so that panel tests can hand a scripted service (made with the
// NoEngine constructor, which builds neither player nor cache) where the real one goes; the
// PCM listeners and the action handlers work the same in both.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JobSystem;

class DesktopMediaService
{
public:
    // The media-control requests a deck panel answers.
    enum class TransportAction : int
    {
        NoAction = 0,
        PlayPause = 1,
        Stop = 2,
        Next = 3,
        Previous = 4,
        Rewind = 5,
        FastForward = 6,
    };

    enum class RadioStreamState : int
    {
        Idle = 0,
        Connecting = 1,
        Buffering = 2,
        Playing = 3,
        Reconnecting = 4,
        Error = 5,
        Stopped = 6,
    };

    struct RadioStreamSnapshot
    {
        RadioStreamState State = RadioStreamState::Idle;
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
        std::string NowPlaying;
        std::string LastMetadataTime;
        std::string Error;
        int BitRate = 0; // bit/s, 0 when unknown
        int SampleRate = 0;
        int Channels = 0;
        int ReconnectAttempt = 0;
        int MaxReconnectAttempts = 0;
        std::uint64_t Revision = 0; // grows with every change
    };

    struct RadioRecordingSnapshot
    {
        std::string Path;
        std::string Directory;
        std::uint64_t DataBytes = 0;
        std::uint64_t InputFrames = 0;
        std::uint64_t StartedMs = 0;
        int SampleRate = 0;
        int Channels = 0;
        int BitrateKbps = 0;
        int SegmentIndex = 0;
        std::string CurrentTitle;
        std::string PendingTitle;
        std::string Error;
        bool PendingSegment = false;
        bool Active = false;
    };

    // The file last started: Finished once it ended, with Error empty when it played to its
    // end. PlayFile clears it.
    struct PlaybackCompletionSnapshot
    {
        bool Finished = false;
        std::string Error;
    };

    // Duration texts by path, shared with jobs; any thread.
    class DurationCache
    {
    public:
        virtual ~DurationCache() = default;
        virtual bool Get(const std::string& Path, std::string& OutText) const = 0;
        virtual void Store(const std::string& Path, const std::string& Text) = 0;
    };

    using ExternalActionHandler = std::function<bool(TransportAction)>;
    // (interleaved samples, frames, sample rate, channels, media position in microseconds),
    // on the player's worker for every block it outputs; must return quickly and must not add
    // or remove listeners.
    using PcmListener = std::function<void(const float*, int, int, int, std::int64_t)>;

    static constexpr std::size_t EqualizerBandCount = 10;
    using EqualizerGains = std::array<double, EqualizerBandCount>;

    // Jobs may be null (waveforms are then made inline). The waveform cache lives in
    // DefaultWaveformCacheDirectory() unless one is named.
    explicit DesktopMediaService(JobSystem* Jobs);
    DesktopMediaService(JobSystem* Jobs, std::string WaveformCacheDirectory);
    // Stops playback; results of waveform jobs still running are dropped.
    virtual ~DesktopMediaService();
    DesktopMediaService(const DesktopMediaService&) = delete;
    DesktopMediaService& operator=(const DesktopMediaService&) = delete;

    // The runtime directory's "diduro/waveform_cache".
    static std::string DefaultWaveformCacheDirectory();

    // --- Playback --------------------------------------------------------------------------
    // Makes the player (once); volume, equaliser and playback calls make it too.
    virtual void PreparePlayer();
    virtual bool SetVolume(double Volume); // 0 ... 1.5
    virtual bool SetEqualizer(bool Enabled, const EqualizerGains& GainsDb);
    // False with the player's text when the file cannot be opened or played; the completion
    // snapshot then holds the same error.
    virtual bool PlayFile(const std::string& Path, std::string* ErrorMessage);
    virtual bool PlayRadioStream(const std::string& Url, std::string* ErrorMessage);
    // False when nothing plays.
    virtual bool TogglePause();
    virtual void Stop();
    // Stops only a radio stream.
    virtual void StopRadioStream();
    // A fresh player with the old one's volume, pan and equaliser and the PCM tap.
    virtual void ReplacePlayer();
    // False when nothing of known length plays.
    virtual bool Seek(double Seconds);

    // --- Snapshots -------------------------------------------------------------------------
    // False (outputs untouched) until the player exists. Playing stays true while paused;
    // Duration <= 0 is unknown.
    virtual bool GetSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                             double& Volume);
    virtual PlaybackCompletionSnapshot GetPlaybackCompletionSnapshot();
    virtual RadioStreamSnapshot GetRadioStreamSnapshot();
    virtual std::vector<float> CopySpectrumSamples() const;

    // --- Waveforms and durations -----------------------------------------------------------
    // Repeating a request starts no new work.
    virtual void RequestWaveform(const std::string& Path);
    virtual bool GetWaveform(const std::string& Path, std::vector<float>& OutPeaks);
    virtual bool LoadCachedWaveform(const std::string& Path, std::vector<float>& OutPeaks);
    // Every frame; cheap after the first call.
    virtual void StartWaveformLegacyMigration();
    virtual bool GetCachedWaveformDuration(const std::string& Path, std::string& OutText);
    virtual void StoreCachedWaveformDuration(const std::string& Path, const std::string& Text);
    virtual std::shared_ptr<DurationCache> DurationCacheHandle() const;

    // --- Radio recording -------------------------------------------------------------------
    virtual bool StartRadioRecording(std::uint64_t Owner, const std::string& Directory, const std::string& Title,
                                     int Kbps, std::string* ErrorMessage);
    virtual bool SetRadioRecordingTitle(std::uint64_t Owner, const std::string& Title);
    virtual bool StopRadioRecording(std::uint64_t Owner);
    virtual RadioRecordingSnapshot GetRadioRecordingSnapshot();

    // --- PCM listeners ---------------------------------------------------------------------
    // Non-zero token. Once RemovePcmListener returns, the listener is not called again.
    virtual std::uint64_t AddPcmListener(PcmListener Listener);
    virtual void RemovePcmListener(std::uint64_t Token);

    // --- Media-control requests ------------------------------------------------------------
    // Non-zero token; handlers run in registration order.
    virtual std::uint64_t RegisterExternalActionHandler(ExternalActionHandler Handler);
    virtual void UnregisterExternalActionHandler(std::uint64_t Token);
    // Calls the handlers until one returns true; false when none did.
    virtual bool DispatchExternalAction(TransportAction Action);

protected:
    struct NoEngine
    {
    };
    // For scripted services: no player, no cache; they override every engine operation.
    explicit DesktopMediaService(NoEngine);
    // Hands one block to every PCM listener, as the player's tap does.
    void FeedPcmListeners(const float* Samples, int Frames, int SampleRate, int Channels, std::int64_t PositionUs);

private:
    struct Listeners;
    struct Engine;
    void EnsurePlayer();

    // Shared with the player's tap, which may still run while a player is replaced.
    std::shared_ptr<Listeners> Hub;
    std::unique_ptr<Engine> State;
};
