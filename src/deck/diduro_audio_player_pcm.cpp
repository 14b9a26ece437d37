// Sample-buffer playback: the buffer's own rate and channel count, no resampling, chunks of
// about 10 ms and a short queue so that seeks and pauses take effect quickly.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "deck/diduro_audio_player.h"
#include "deck/pipewire_player.h"

namespace {

// PlayPcm resets the shared playback state and starts PcmThreadMain, which cuts the buffer into
// chunks, processes each one and pushes it to the PipeWire queue, polling the stop, pause and seek
// flags between steps. Above this many queued seconds the worker waits; at or below it one more
// chunk goes in, so the queue can reach about 0.36 s.
constexpr double kPcmQueueSeconds = 0.35;

// Rounds to the nearest frame. The result may equal TotalFrames, which means the end and is not a
// readable index; 1.5 s at 44100 Hz gives frame 66150.
std::size_t FrameAt(double Seconds, int SampleRate, std::size_t TotalFrames)
{
    const long long Frame = std::llround(Seconds * SampleRate);
    return static_cast<std::size_t>(std::clamp<long long>(Frame, 0, static_cast<long long>(TotalFrames)));
}

// 10 ms of audio, at least 256 frames.
std::size_t ChunkFramesFor(int SampleRate)
{
    // 44100 Hz gives 441 frames; 8000 Hz would give 80 and is raised to 256, which is 32 ms.
    return static_cast<std::size_t>(std::max(256, SampleRate / 100));
}

} // namespace

bool DIDuroAudioPlayer::PlayPcm(std::vector<float> Frames, int SampleRate, int Channels, double StartSeconds,
                                std::string* ErrorMessage)
{
    // Runs before the arguments are checked, so a rejected call ends the previous playback too.
    // DecodeThread must not be joinable when it is assigned below, or std::thread terminates the
    // program.
    Stop();
    if (Channels <= 0 || SampleRate <= 0 || Frames.empty()) {
        if (ErrorMessage)
            *ErrorMessage = "No PCM audio available for playback.";
        return false;
    }
    StopRequested.store(false);
    Paused.store(false);
    Finished.store(false);
    // The integer division drops an incomplete last frame: 5 samples in 2 channels count as 2
    // frames.
    const double Duration =
        static_cast<double>(Frames.size() / static_cast<std::size_t>(Channels)) / static_cast<double>(SampleRate);
    DurationSec.store(Duration);
    const double Start = std::clamp(StartSeconds, 0.0, Duration);
    CurrentSec.store(Start);
    PausedPresentationSec.store(Start);
    SeekTargetSec.store(Start);
    AnchorClock(Start);
    SeekRequested.store(false);
    SetLastError("");
    // Set before the thread starts, because the worker clears it; set afterwards, it could
    // overwrite the end of a very short playback.
    Playing.store(true);
    DecodeThread = std::thread(&DIDuroAudioPlayer::PcmThreadMain, this, std::move(Frames), SampleRate, Channels, Start);
    if (ErrorMessage)
        ErrorMessage->clear();
    return true;
}

void DIDuroAudioPlayer::PcmThreadMain(std::vector<float> Frames, int SampleRate, int Channels, double StartSeconds)
{
    using namespace std::chrono_literals;
    const std::size_t TotalFrames = Frames.size() / static_cast<std::size_t>(Channels);
    const double Duration = static_cast<double>(TotalFrames) / SampleRate;
    DurationSec.store(Duration);

    auto Output = std::make_unique<PipeWirePlayer>();
    if (!Output->Init(SampleRate, Channels)) {
        // PlayPcm has already returned true by now, so this failure shows only in the last error
        // and the flags.
        SetLastError("Failed to initialize PipeWire audio output.");
        Finished.store(true);
        Playing.store(false);
        return;
    }
    Output->SetActive(true);
    PipeWirePlayer* Out = Output.get(); // only this worker replaces it while it runs
    InstallOutput(std::move(Output));
    AnchorClock(StartSeconds);

    const std::size_t ChunkFrames = ChunkFramesFor(SampleRate);
    std::vector<float> Chunk(ChunkFrames * static_cast<std::size_t>(Channels));
    std::size_t FramePos = FrameAt(StartSeconds, SampleRate, TotalFrames);
    auto StopOrSeek = [this] { return StopRequested.load() || SeekRequested.load(); };

    while (!StopRequested.load() && FramePos < TotalFrames) {
        // The flag is cleared before the target is read, so a request raised during the handling
        // stays set for the next pass.
        if (SeekRequested.exchange(false)) {
            const double Target = std::clamp(SeekTargetSec.load(), 0.0, Duration);
            FramePos = FrameAt(Target, SampleRate, TotalFrames);
            CurrentSec.store(Target);
            PausedPresentationSec.store(Target);
            AnchorClock(Target);
            Out->Clear();
        }
        // A seek also ends this wait: the next pass moves the position, then waits here again
        // while still paused.
        while (!StopOrSeek() && Paused.load())
            std::this_thread::sleep_for(20ms);
        if (StopOrSeek())
            continue;
        while (!StopOrSeek() && Out->QueuedSeconds() > kPcmQueueSeconds)
            std::this_thread::sleep_for(8ms);
        if (StopOrSeek() || FramePos >= TotalFrames)
            continue;

        const std::size_t Count = std::min(ChunkFrames, TotalFrames - FramePos);
        const int CountInt = static_cast<int>(Count);
        // The processing below works on this copy, so a seek backwards finds the original samples.
        std::copy_n(Frames.begin() + static_cast<std::ptrdiff_t>(FramePos * static_cast<std::size_t>(Channels)),
                    Count * static_cast<std::size_t>(Channels), Chunk.begin());
        ApplyEqualizer(Chunk.data(), CountInt, Channels, SampleRate);
        ApplyGainAndPan(Chunk.data(), CountInt, Channels);
        CaptureSpectrumSamples(Chunk.data(), CountInt, Channels);
        // The tap gets the chunk's start in microseconds (frame 22050 at 44100 Hz is 500000),
        // while CurrentSec below takes its end.
        if (const AudioPCMCallbackFn Tap = CopyPCMCallback())
            Tap(Chunk.data(), CountInt, SampleRate, Channels,
                std::llround(static_cast<double>(FramePos) / SampleRate * 1e6));
        Out->PushBytes(reinterpret_cast<const std::uint8_t*>(Chunk.data()),
                       Count * static_cast<std::size_t>(Channels) * sizeof(float));
        CurrentSec.store(std::clamp(static_cast<double>(FramePos + Count) / SampleRate, 0.0, Duration));
        FramePos += Count;
    }

    while (Out->QueuedSeconds() > 0.02 && !StopRequested.load()) {
        CurrentSec.store(std::min(static_cast<double>(FramePos) / SampleRate, Duration));
        std::this_thread::sleep_for(20ms);
    }
    WaitForPlayedOut(*Out);
    {
        std::lock_guard<std::mutex> Guard(AudioOutputMutex);
        if (AudioOutput)
            AudioOutput->SetActive(false);
    }
    // Finished is set first, so whoever sees this worker clear Playing already finds it set.
    Finished.store(true);
    Playing.store(false);
}
