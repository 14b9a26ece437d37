#pragma once
// A scripted deck media service for panel tests: the real service's interface with no player
// and no cache behind it. Snapshots, play results, peaks and duration texts are what the test
// scripted; every call is logged with its arguments. PCM listeners and action handlers are
// the real service's own (FeedPcm plays a block to the listeners).
//
// The duration calls, CopySpectrumSamples and the log are safe from any thread, like the
// real service's; the rest is for the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deck/desktop_media_service.h"

namespace tarvik_test {

class FakeMediaService : public DesktopMediaService
{
public:
    struct Call
    {
        std::string Name;
        std::vector<std::string> Args;
    };

    struct PlaybackScript
    {
        bool bHasPlayer = false; // GetSnapshot answers only with a player
        bool Playing = false;
        bool Paused = false;
        double CurrentSeconds = 0.0;
        double DurationSeconds = 0.0;
        double Volume = 1.0;
    };

    FakeMediaService();
    ~FakeMediaService() override;

    // --- Scripting -------------------------------------------------------------------------
    void SetPlayback(const PlaybackScript& Script);
    PlaybackScript Playback() const;
    void SetCompletion(const PlaybackCompletionSnapshot& Completion);
    void SetRadioStream(const RadioStreamSnapshot& Snapshot); // Revision grows by one
    void SetRadioRecording(const RadioRecordingSnapshot& Snapshot);
    void SetSpectrum(std::vector<float> Samples);
    // The next PlayFile or PlayRadioStream fails with Error; an empty text lets them succeed.
    void FailNextPlay(std::string Error);
    // The next StartRadioRecording succeeds and makes the recording snapshot active.
    void AllowRadioRecording(bool bAllow);
    // Peaks the waveform cache holds (LoadCachedWaveform), and peaks a RequestWaveform makes
    // ready (GetWaveform afterwards).
    void SetCachedPeaks(const std::string& Path, std::vector<float> Peaks);
    void SetGeneratedPeaks(const std::string& Path, std::vector<float> Peaks);
    void SetCachedDuration(const std::string& Path, const std::string& Text);
    void FeedPcm(const float* Samples, int Frames, int SampleRate, int Channels, std::int64_t PositionUs)
    {
        FeedPcmListeners(Samples, Frames, SampleRate, Channels, PositionUs);
    }

    // --- The log ---------------------------------------------------------------------------
    std::vector<Call> Calls() const;
    std::vector<Call> CallsNamed(const std::string& Name) const;
    int CountCalls(const std::string& Name) const;
    void ClearCalls();

    // --- DesktopMediaService ---------------------------------------------------------------
    void PreparePlayer() override;
    bool SetVolume(double Volume) override;
    bool SetEqualizer(bool Enabled, const EqualizerGains& GainsDb) override;
    bool PlayFile(const std::string& Path, std::string* ErrorMessage) override;
    bool PlayRadioStream(const std::string& Url, std::string* ErrorMessage) override;
    bool TogglePause() override;
    void Stop() override;
    void StopRadioStream() override;
    void ReplacePlayer() override;
    bool Seek(double Seconds) override;

    bool GetSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                     double& Volume) override;
    PlaybackCompletionSnapshot GetPlaybackCompletionSnapshot() override;
    RadioStreamSnapshot GetRadioStreamSnapshot() override;
    std::vector<float> CopySpectrumSamples() const override;

    void RequestWaveform(const std::string& Path) override;
    bool GetWaveform(const std::string& Path, std::vector<float>& OutPeaks) override;
    bool LoadCachedWaveform(const std::string& Path, std::vector<float>& OutPeaks) override;
    void StartWaveformLegacyMigration() override;
    bool GetCachedWaveformDuration(const std::string& Path, std::string& OutText) override;
    void StoreCachedWaveformDuration(const std::string& Path, const std::string& Text) override;
    std::shared_ptr<DurationCache> DurationCacheHandle() const override;

    bool StartRadioRecording(std::uint64_t Owner, const std::string& Directory, const std::string& Title, int Kbps,
                             std::string* ErrorMessage) override;
    bool SetRadioRecordingTitle(std::uint64_t Owner, const std::string& Title) override;
    bool StopRadioRecording(std::uint64_t Owner) override;
    RadioRecordingSnapshot GetRadioRecordingSnapshot() override;

    std::uint64_t AddPcmListener(PcmListener Listener) override;
    void RemovePcmListener(std::uint64_t Token) override;
    std::uint64_t RegisterExternalActionHandler(ExternalActionHandler Handler) override;
    void UnregisterExternalActionHandler(std::uint64_t Token) override;
    bool DispatchExternalAction(TransportAction Action) override;

private:
    void Log(std::string Name, std::vector<std::string> Args = {}) const;

    mutable std::mutex Mutex; // everything below
    mutable std::vector<Call> CallLog;
    PlaybackScript Script;
    PlaybackCompletionSnapshot Completion;
    RadioStreamSnapshot Radio;
    RadioRecordingSnapshot Recording;
    std::vector<float> Spectrum;
    std::string NextPlayError;
    bool bRecordingAllowed = false;
    bool bMigrationStarted = false;
    std::map<std::string, std::vector<float>> CachedPeaks;
    std::map<std::string, std::vector<float>> GeneratedPeaks;
    std::map<std::string, std::vector<float>> ReadyPeaks;
    std::shared_ptr<DurationCache> Durations;
};

} // namespace tarvik_test
