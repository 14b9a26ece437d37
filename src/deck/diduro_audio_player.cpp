// The deck player's object: controls, clock, stop, the last error, the PCM tap and the
// signal chain every worker runs (equaliser, gain and pan, spectrum capture).
//
// Sections, in order: [Stop and the worker's frame], [Controls], [Signal chain]
#include "deck/diduro_audio_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "deck/diduro_audio_player_internal.h"
#include "deck/pipewire_player.h"

namespace {

// The steady clock in whole milliseconds: the clock anchor's time base.
std::uint64_t AudioClockMs()
{
    // Integer division drops the part of a millisecond: 1,999,999 ns reads as 1 ms.
    const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(Ns.count()) / 1000000u;
}

// A linear factor, not decibels: 1.5 is about 3.5 dB above unity.
constexpr double kMaxVolume = 1.5;
constexpr double kMaxBandGainDb = 18;

} // namespace

// Opaque must be the DIDuroAudioPlayer itself, since the cast checks nothing. Null answers 0, so
// the blocking call simply goes on. One atomic is read and no lock taken, so it may run on
// whichever thread does the I/O.
int InterruptIfStopped(void* Opaque)
{
    const auto* Player = static_cast<const DIDuroAudioPlayer*>(Opaque);
    return Player && Player->IsStopRequestedForInterrupt() ? 1 : 0;
}

DIDuroAudioPlayer::DIDuroAudioPlayer() = default;

// The join inside Stop is needed here: destroying a joinable std::thread ends the program, and the
// worker uses this object to its last line. For the same reason the player must not be destroyed
// on its own worker.
DIDuroAudioPlayer::~DIDuroAudioPlayer()
{
    Stop();
}

// ----
// [Stop and the worker's frame]
// ----

void DIDuroAudioPlayer::RequestStop()
{
    // The flag goes first: the file worker's waits poll it every 8 to 20 ms, so the worker leaves
    // them soon after.
    StopRequested.store(true);
    Paused.store(false);
    // InstallOutput swaps the output under this mutex, so the object cannot be replaced between
    // the test and the call.
    std::lock_guard<std::mutex> Guard(AudioOutputMutex);
    if (AudioOutput)
        AudioOutput->SetActive(false);
}

void DIDuroAudioPlayer::Stop()
{
    RequestStop();
    // False when no worker was started or it is already joined, so a second Stop finds nothing to
    // wait for.
    if (DecodeThread.joinable())
        DecodeThread.join();
    {
        // The output goes only after the join: the file worker pushes into it through a bare
        // pointer, without this mutex.
        std::lock_guard<std::mutex> Guard(AudioOutputMutex);
        if (AudioOutput) {
            AudioOutput->Clear();
            AudioOutput->Destroy();
            AudioOutput.reset();
        }
    }
    Playing.store(false);
    Paused.store(false);
}

// Call it only with no worker running, as PlayFile does after Stop: clearing StopRequested would
// tell a worker that is still ending to carry on. Volume, pan and equaliser settings are kept from
// one item to the next.
void DIDuroAudioPlayer::ResetForPlayback()
{
    StopRequested.store(false);
    Paused.store(false);
    Finished.store(false);
    DurationSec.store(0);
    CurrentSec.store(0);
    PausedPresentationSec.store(0);
    PlaybackClockSourceSec.store(0);
    PlaybackClockHostMs.store(AudioClockMs());
    SeekRequested.store(false);
    SetLastError("");
    const std::lock_guard<std::mutex> Guard(StartMutex);
    // Without this, WaitUntilFileStarted would return at once on the previous item's settled
    // start.
    bStartSettled = false;
}

// The file worker calls this when its output runs and again when it ends. The second call releases
// waiters when opening failed, and does no harm otherwise. The flag stays set, so a late waiter
// does not block.
void DIDuroAudioPlayer::SettleStart()
{
    {
        const std::lock_guard<std::mutex> Guard(StartMutex);
        bStartSettled = true;
    }
    StartChanged.notify_all();
}

bool DIDuroAudioPlayer::WaitUntilFileStarted(int TimeoutMs)
{
    {
        std::unique_lock<std::mutex> Lock(StartMutex);
        // The predicate covers a start settled before the wait began as well as spurious wake-ups.
        // A negative timeout becomes 0, which just tests the flag.
        StartChanged.wait_for(Lock, std::chrono::milliseconds(std::max(TimeoutMs, 0)), [this] { return bStartSettled; });
    }
    // The wait's own outcome is ignored, which is why a timeout gives true. The worker stores its
    // error and Finished before the last SettleStart, so a waiter released by that call sees both.
    return !(Finished.load() && !LastError().empty());
}

// CurrentSeconds adds the time since this moment to PositionSec: anchored at 30.0 s and asked
// 1,500 ms later, it gives 31.5 s.
void DIDuroAudioPlayer::AnchorClock(double PositionSec)
{
    PlaybackClockSourceSec.store(PositionSec);
    PlaybackClockHostMs.store(AudioClockMs());
}

// Takes ownership, so a caller that still needs the output must keep its raw pointer before the
// move, as DecodeThreadMain does.
void DIDuroAudioPlayer::InstallOutput(std::unique_ptr<PipeWirePlayer> Output)
{
    std::unique_ptr<PipeWirePlayer> Previous;
    {
        std::lock_guard<std::mutex> Guard(AudioOutputMutex);
        Previous = std::move(AudioOutput);
        AudioOutput = std::move(Output);
    }
    // Its stream is torn down outside the lock.
    Previous.reset();
}

void DIDuroAudioPlayer::WaitForPlayedOut(PipeWirePlayer& Output)
{
    // What the last cycles took is still on its way: without this wait the end of every
    // item would be cut off when the stream is deactivated. Bounded, since a stalled graph
    // never asks again.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // A stop or a seek ends the wait within about one 10 ms sleep, since the remaining sound is no
    // longer wanted then.
    while (Output.EmptyCycles() < 2 && !StopRequested.load() && !SeekRequested.load() &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// An empty text means no error: WaitUntilFileStarted tests for just that, so a failure needs a
// message to be seen as one.
void DIDuroAudioPlayer::SetLastError(const std::string& Text)
{
    std::lock_guard<std::mutex> Guard(ErrorMutex);
    ErrorText = Text;
}

std::string DIDuroAudioPlayer::LastError() const
{
    // Returns a copy made under the lock, because the worker may replace the string at any time.
    std::lock_guard<std::mutex> Guard(ErrorMutex);
    return ErrorText;
}

// ----
// [Controls]
// ----

void DIDuroAudioPlayer::SetPaused(bool IsPaused)
{
    if (!Playing.load())
        return;
    // Pausing takes the position from the running clock, resuming takes the held one, so time
    // spent paused is not counted: paused at 12.0 s and resumed a minute later, the clock is
    // anchored at 12.0 s again, not at 72.0 s.
    const double Position = IsPaused ? CurrentSeconds() : PausedPresentationSec.load();
    PausedPresentationSec.store(Position);
    CurrentSec.store(Position);
    AnchorClock(Position);
    // Set after the position is stored, because from here on CurrentSeconds answers with
    // PausedPresentationSec. The flag also holds the file worker before its next block.
    Paused.store(IsPaused);
    std::lock_guard<std::mutex> Guard(AudioOutputMutex);
    if (AudioOutput)
        AudioOutput->SetActive(!IsPaused);
}

void DIDuroAudioPlayer::SetVolume(double Volume)
{
    // The worker reads the value once per block before queueing it, so samples already queued
    // still play at the old volume.
    VolumeValue.store(std::clamp(Volume, 0.0, kMaxVolume));
}

void DIDuroAudioPlayer::SetPan(double Pan)
{
    PanValue.store(std::clamp(Pan, -1.0, 1.0));
}

void DIDuroAudioPlayer::SetEqualizerBandGain(std::size_t BandIndex, double GainDb)
{
    // The index is unsigned, so a negative number passed in arrives as a huge one and is ignored
    // too.
    if (BandIndex >= EqualizerBandCount)
        return;
    std::lock_guard<std::mutex> Guard(EqualizerMutex);
    EqualizerGainsDb[BandIndex] = std::clamp(GainDb, -kMaxBandGainDb, kMaxBandGainDb);
}

void DIDuroAudioPlayer::SetEqualizerBands(bool Enabled, const std::array<double, EqualizerBandCount>& GainsDb)
{
    EqualizerEnabled.store(Enabled);
    std::lock_guard<std::mutex> Guard(EqualizerMutex);
    for (std::size_t Band = 0; Band < EqualizerBandCount; ++Band)
        EqualizerGainsDb[Band] = std::clamp(GainsDb[Band], -kMaxBandGainDb, kMaxBandGainDb);
}

std::array<double, DIDuroAudioPlayer::EqualizerBandCount> DIDuroAudioPlayer::EqualizerBandGains() const
{
    std::lock_guard<std::mutex> Guard(EqualizerMutex);
    return EqualizerGainsDb;
}

void DIDuroAudioPlayer::SeekToSeconds(double Seconds)
{
    // Duration is also 0 between ResetForPlayback and the moment the worker has opened the file,
    // so a seek asked for right after PlayFile can be dropped.
    const double Duration = DurationSec.load();
    if (Duration <= 0)
        return;
    const double Target = std::clamp(Seconds, 0.0, Duration);
    SeekTargetSec.store(Target);
    // The position moves at once, so queries show the target before the worker gets there. The
    // worker stores it again after seeking, which keeps the time the seek took out of the clock.
    CurrentSec.store(Target);
    PausedPresentationSec.store(Target);
    AnchorClock(Target);
    // Raised last: the worker takes the flag and then reads the target, so the other order could
    // make it seek to the previous one. Seeks that come in quick succession merge, and the latest
    // target wins.
    SeekRequested.store(true);
}

void DIDuroAudioPlayer::SeekToFraction(double Fraction)
{
    const double Duration = DurationSec.load();
    if (Duration <= 0)
        return;
    SeekToSeconds(std::clamp(Fraction, 0.0, 1.0) * Duration);
}

double DIDuroAudioPlayer::CurrentSeconds() const
{
    // With no item playing the clock is not used: the answer is the last stored position, for a
    // file that of its last timed block.
    if (!Playing.load())
        return CurrentSec.load();
    if (Paused.load())
        return PausedPresentationSec.load();
    const double Source = PlaybackClockSourceSec.load();
    const double Duration = DurationSec.load();
    const std::uint64_t HostMs = PlaybackClockHostMs.load();
    const std::uint64_t NowMs = AudioClockMs();
    // A zero host time means no anchor yet, and the comparison keeps the unsigned difference from
    // wrapping. Source 100 s anchored at 5,000 ms and read at 7,500 ms gives 102.5 s, or 101 s
    // when the item lasts only 101.
    const double Elapsed = HostMs != 0 && NowMs >= HostMs ? static_cast<double>(NowMs - HostMs) / 1000.0 : 0.0;
    // An item of unknown length reports 0 while it plays.
    const double Position = Duration > 0 ? std::clamp(Source + Elapsed, 0.0, Duration) : 0.0;
    PausedPresentationSec.store(Position);
    return Position;
}

std::vector<float> DIDuroAudioPlayer::CopySpectrumSamples() const
{
    std::lock_guard<std::mutex> Guard(SpectrumMutex);
    return SpectrumSamples;
}

void DIDuroAudioPlayer::SetAudioPCMCallback(AudioPCMCallbackFn Callback)
{
    std::lock_guard<std::mutex> Guard(AudioPCMCallbackMutex);
    AudioPCMCallback = std::move(Callback);
}

// The worker calls the copy, so a callback that was just replaced may still run once for a block
// in progress. What it captures has to live that long.
DIDuroAudioPlayer::AudioPCMCallbackFn DIDuroAudioPlayer::CopyPCMCallback()
{
    // Called outside the mutex, so the callback may replace itself.
    std::lock_guard<std::mutex> Guard(AudioPCMCallbackMutex);
    return AudioPCMCallback;
}

// ----
// [Signal chain]
// ----

void DIDuroAudioPlayer::ApplyEqualizer(float* Samples, int SampleCount, int Channels, int SampleRate)
{
    // SampleCount counts frames, here and in the rest of the chain: the floats touched are
    // SampleCount times Channels.
    if (!Samples || SampleCount < 1 || Channels < 1 || SampleRate < 1)
        return;
    if (!EqualizerEnabled.load())
        return;
    std::array<double, EqualizerBandCount> Gains;
    {
        // Copying the gains keeps the mutex free while the block is filtered, so a control change
        // never waits for the filters.
        std::lock_guard<std::mutex> Guard(EqualizerMutex);
        Gains = EqualizerGainsDb;
    }
    // Each worker thread has its own bank, so every playback starts with fresh filters.
    thread_local DIDuroAudio::EqualizerBank Bank;
    Bank.Process(Samples, SampleCount, Channels, SampleRate, Gains);
}

void DIDuroAudioPlayer::ApplyGainAndPan(float* Samples, int SampleCount, int Channels, double MetadataGain)
{
    // The qualified name is needed, since the member functions hide the free one. Volume and pan
    // are read once, so a whole block gets the same factors.
    DIDuroAudio::ApplyGainAndPan(Samples, SampleCount, Channels,
                                 DIDuroAudio::GainAndPanFactors(MetadataGain, VolumeValue.load(), PanValue.load()));
}

void DIDuroAudioPlayer::CaptureSpectrumSamples(const float* Samples, int SampleCount, int Channels)
{
    if (!Samples || SampleCount <= 0 || Channels <= 0)
        return;
    // Built before the lock is taken, so readers wait for a swap at most.
    std::vector<float> Tail = DIDuroAudio::SpectrumTail(Samples, SampleCount, Channels);
    {
        std::lock_guard<std::mutex> Guard(SpectrumMutex);
        SpectrumSamples.swap(Tail);
    }
    // The old buffer is released here, after the mutex.
}

namespace DIDuroAudio {

// Keeps the centre below half the sample rate, where the filter would turn unstable: at 22,050 Hz
// the limit is 0.94 * 11,025 = 10,363.5 Hz, so a 16,000 Hz band moves down to that.
double PeakingBiquad::CentreFor(int SampleRate, double CentreHz)
{
    return std::min(std::max(CentreHz, 1.0), 0.94 * std::max(SampleRate / 2.0, 1.0));
}

void PeakingBiquad::Configure(int SampleRate, double CentreHz, double GainDb)
{
    // A is the square root of the linear gain, as the centre is boosted by A * A: 6 dB gives A =
    // 1.413 and a factor of 1.995. At 0 dB A is 1, both coefficient sets match and the signal
    // passes unchanged.
    const double A = std::pow(10.0, GainDb / 40.0);
    const double F = CentreFor(SampleRate, CentreHz);
    const double W0 = 2.0 * std::numbers::pi * F / SampleRate;
    const double Alpha = std::sin(W0) / (2.0 * kEqualizerBandQ);
    const double A0 = 1.0 + Alpha / A;
    B0 = (1.0 + Alpha * A) / A0;
    B1 = -2.0 * std::cos(W0) / A0;
    B2 = (1.0 - Alpha * A) / A0;
    A1 = -2.0 * std::cos(W0) / A0;
    A2 = (1.0 - Alpha / A) / A0;
    // The history belongs to the old coefficients and would ring through the new ones.
    Reset();
}

float PeakingBiquad::Process(float Sample, int Channel)
{
    const int Slot = std::min(Channel, kEqualizerChannels - 1);
    const double X = Sample;
    // The order of these three steps matters: Y needs the old Z1, and the new Z1 needs the old Z2.
    const double Y = B0 * X + Z1[Slot];
    Z1[Slot] = B1 * X - A1 * Y + Z2[Slot];
    Z2[Slot] = B2 * X - A2 * Y;
    // Only the returned sample is limited, to four times full scale; the history keeps the
    // unlimited Y.
    return static_cast<float>(std::clamp(Y, -4.0, 4.0));
}

void PeakingBiquad::Reset()
{
    for (int Slot = 0; Slot < kEqualizerChannels; ++Slot)
        Z1[Slot] = Z2[Slot] = 0;
}

// True when the block was filtered, false when it was left untouched.
bool EqualizerBank::Process(float* Samples, int SampleCount, int Channels, int SampleRate,
                            const std::array<double, 10>& GainsDb)
{
    if (!Samples || SampleCount < 1 || Channels < 1 || SampleRate < 1)
        return false;
    if (std::none_of(GainsDb.begin(), GainsDb.end(), [](double G) { return std::fabs(G) > 0.01; }))
        return false;
    // Rebuilding clears every filter's history, so it happens only on a change; doing it for each
    // block would be heard at the block edges.
    if (!bConfigured || LastSampleRate != SampleRate || LastGains != GainsDb) {
        for (std::size_t Band = 0; Band < Filters.size(); ++Band)
            Filters[Band].Configure(SampleRate, kEqualizerFrequenciesHz[Band], GainsDb[Band]);
        LastGains = GainsDb;
        LastSampleRate = SampleRate;
        bConfigured = true;
    }
    const std::size_t Total = static_cast<std::size_t>(SampleCount) * static_cast<std::size_t>(Channels);
    for (std::size_t Index = 0; Index < Total; ++Index) {
        // Each channel has its own history: in stereo, index 5 is channel 1 of frame 2.
        const int Channel = static_cast<int>(Index % static_cast<std::size_t>(Channels));
        float Value = Samples[Index];
        // The bands run in series, each on the previous one's output, so where bands overlap their
        // decibels add up.
        for (PeakingBiquad& Filter : Filters)
            Value = Filter.Process(Value, Channel);
        Samples[Index] = Value;
    }
    return true;
}

// Constant-power panning scaled to unity in the middle: Pan 0 gives an angle of pi/4, and
// cos(pi/4) * sqrt(2) = 1 on both sides. Pan -1 gives 1.414 left and 0 right. Volume comes in
// already limited by SetVolume.
PanGains GainAndPanFactors(double MetadataGain, double Volume, double Pan)
{
    const float Gain = static_cast<float>(std::clamp(MetadataGain, 0.0, 4.0)) * static_cast<float>(Volume);
    const double Angle = (std::clamp(Pan, -1.0, 1.0) + 1.0) * 0.25 * std::numbers::pi;
    PanGains Out;
    Out.Left = static_cast<float>(Gain * std::cos(Angle) * std::numbers::sqrt2);
    Out.Right = static_cast<float>(Gain * std::sin(Angle) * std::numbers::sqrt2);
    Out.Other = Gain;
    return Out;
}

void ApplyGainAndPan(float* Samples, int SampleCount, int Channels, const PanGains& Gains)
{
    if (SampleCount <= 0 || Channels <= 0 || !Samples)
        return;
    const std::size_t Frames = static_cast<std::size_t>(SampleCount);
    // Besides skipping the pan, this keeps Row[1] below from reaching into the next frame.
    if (Channels == 1) {
        // Pan means nothing for one channel.
        for (std::size_t Index = 0; Index < Frames; ++Index)
            Samples[Index] *= Gains.Other;
        return;
    }
    for (std::size_t Frame = 0; Frame < Frames; ++Frame) {
        float* Row = Samples + Frame * static_cast<std::size_t>(Channels);
        Row[0] *= Gains.Left;
        Row[1] *= Gains.Right;
        for (int Channel = 2; Channel < Channels; ++Channel)
            Row[Channel] *= Gains.Other;
    }
}

// Mixes the newest frames to mono, oldest first. A block shorter than kSpectrumSamples gives a
// shorter result, without padding.
std::vector<float> SpectrumTail(const float* Samples, int SampleCount, int Channels)
{
    if (!Samples || SampleCount <= 0 || Channels <= 0)
        return {};
    const std::size_t Count = std::min<std::size_t>(static_cast<std::size_t>(SampleCount), kSpectrumSamples);
    const std::size_t First = static_cast<std::size_t>(SampleCount) - Count;
    std::vector<float> Mono(Count);
    for (std::size_t Index = 0; Index < Count; ++Index) {
        const float* Row = Samples + (First + Index) * static_cast<std::size_t>(Channels);
        float Sum = 0;
        for (int Channel = 0; Channel < Channels; ++Channel)
            Sum += Row[Channel];
        // The average, not the sum, so the level does not grow with the channel count: 0.5 and
        // -0.1 give 0.2.
        Mono[Index] = Sum / static_cast<float>(Channels);
    }
    return Mono;
}

} // namespace DIDuroAudio
