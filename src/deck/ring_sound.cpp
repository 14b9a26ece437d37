#include "deck/ring_sound.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <list>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>

#include "platform/sdl_compat_audio.h"

namespace {

struct RingSegment
{
    int DurationMs;
    bool Tone;
};

constexpr std::array<RingSegment, 4> kTransferCompletePattern = {{
    {400, true}, {200, false}, {400, true}, {1000, false},
}};

constexpr std::array<RingSegment, 7> kReminderPattern = {{
    {400, true}, {200, false}, {400, true}, {2000, false}, {400, true}, {200, false}, {400, true},
}};

constexpr int kSampleRate = 44100;
constexpr double kToneAmplitude = 0.18; // per sine: two of them peak at 0.36
constexpr double kLowHz = 440.0;
constexpr double kHighHz = 480.0;
constexpr int kFadeMs = 24;
constexpr std::uint64_t kDrainMs = 120;

template <std::size_t N>
std::vector<float> Synthesize(const std::array<RingSegment, N>& Pattern, int SampleRate)
{
    const std::int64_t Rate = std::max(SampleRate, 1);
    std::size_t FrameCount = 0;
    for (const RingSegment& Segment : Pattern)
        FrameCount += static_cast<std::size_t>(Rate * Segment.DurationMs / 1000);
    std::vector<float> Samples(FrameCount, 0.0f);

    const double Fade = static_cast<double>(std::max<std::int64_t>(Rate * kFadeMs / 1000, 1));
    const double TwoPi = 2.0 * std::numbers::pi;
    std::size_t Position = 0;
    for (const RingSegment& Segment : Pattern) {
        const std::int64_t Length = std::max<std::int64_t>(Rate * Segment.DurationMs / 1000, 1);
        for (std::int64_t J = 0; J < Length && Position < FrameCount; ++J, ++Position) {
            if (!Segment.Tone)
                continue; // silence stays the zeros it was allocated as
            // Each ring starts at phase 0; the linear ramps keep its ends from clicking.
            const double Envelope = std::min(J / Fade, 1.0) * std::min((Length - J) / Fade, 1.0);
            const double Time = static_cast<double>(J) / static_cast<double>(Rate);
            Samples[Position] = static_cast<float>(
                Envelope * kToneAmplitude * (std::sin(TwoPi * kLowHz * Time) + std::sin(TwoPi * kHighHz * Time)));
        }
    }
    return Samples;
}

// The live tones: each holds its stream until its sound has played, in a thread that
// ShutdownRingTones can wake and join, so nothing calls SDL after the program stops audio.
// Never destroyed: a tone may still close its stream while the process exits.
struct LiveTone
{
    std::uint64_t Id = 0;
    sdl_compat::AudioStream Stream;
    std::thread Waiter;
    bool Done = false;
};

struct ToneRegistry
{
    std::mutex Lock;
    std::condition_variable Wake;
    bool ShutDown = false;
    int Starting = 0; // calls between their shutdown check and their registration
    std::uint64_t NextId = 1;
    std::list<LiveTone> Tones;
};

ToneRegistry& Registry()
{
    static ToneRegistry* Instance = new ToneRegistry;
    return *Instance;
}

// Joins the threads of tones that have ended; called with the lock not held.
void ReapEndedTones()
{
    ToneRegistry& R = Registry();
    std::list<LiveTone> Ended;
    {
        std::lock_guard<std::mutex> Guard(R.Lock);
        for (auto It = R.Tones.begin(); It != R.Tones.end();) {
            auto Next = std::next(It);
            if (It->Done)
                Ended.splice(Ended.end(), R.Tones, It);
            It = Next;
        }
    }
    for (LiveTone& Tone : Ended)
        if (Tone.Waiter.joinable())
            Tone.Waiter.join();
}

// The waiting thread: holds the stream for HoldMs (or until shutdown), then closes it
// unless shutdown has closed it already.
void HoldTone(std::uint64_t Id, std::uint64_t HoldMs)
{
    ToneRegistry& R = Registry();
    std::unique_lock<std::mutex> Guard(R.Lock);
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(HoldMs);
    R.Wake.wait_until(Guard, Until, [&R] { return R.ShutDown; });
    auto It = std::find_if(R.Tones.begin(), R.Tones.end(), [Id](const LiveTone& T) { return T.Id == Id; });
    // A loaded machine can play slower than the clock: the sound's tail is still queued
    // after HoldMs, and closing then would cut it. Wait (bounded) until the queue is empty.
    const auto Latest = Until + std::chrono::milliseconds(HoldMs);
    bool bWaited = false;
    while (!R.ShutDown && It != R.Tones.end() && sdl_compat::QueuedAudioBytes(It->Stream) > 0 &&
           std::chrono::steady_clock::now() < Latest) {
        bWaited = true;
        R.Wake.wait_for(Guard, std::chrono::milliseconds(20));
        It = std::find_if(R.Tones.begin(), R.Tones.end(), [Id](const LiveTone& T) { return T.Id == Id; });
    }
    // The device has taken the last chunk from the queue; let it play out.
    if (bWaited && !R.ShutDown)
        R.Wake.wait_for(Guard, std::chrono::milliseconds(kDrainMs), [&R] { return R.ShutDown; });
    It = std::find_if(R.Tones.begin(), R.Tones.end(), [Id](const LiveTone& T) { return T.Id == Id; });
    sdl_compat::AudioStream Stream;
    if (It != R.Tones.end())
        std::swap(Stream, It->Stream);
    Guard.unlock();
    sdl_compat::DestroyAudioStream(Stream);
    Guard.lock();
    It = std::find_if(R.Tones.begin(), R.Tones.end(), [Id](const LiveTone& T) { return T.Id == Id; });
    if (It != R.Tones.end())
        It->Done = true;
    R.Wake.notify_all();
}

template <std::size_t N>
void PlayRing(const std::array<RingSegment, N>& Pattern)
{
    ReapEndedTones();
    ToneRegistry& R = Registry();
    {
        // After shutdown no tone starts audio or opens a device.
        std::lock_guard<std::mutex> Guard(R.Lock);
        if (R.ShutDown)
            return;
        ++R.Starting;
    }
    // Shutdown waits for calls that are opening a device, so none reaches SDL after it.
    struct StartingGuard
    {
        ToneRegistry& R;
        ~StartingGuard()
        {
            std::lock_guard<std::mutex> Guard(R.Lock);
            --R.Starting;
            R.Wake.notify_all();
        }
    } Starting{R};

    // Off this thread, which may draw: SDL's start may never come back. An open given up on
    // closes what it opens itself, and after ShutdownAudio opens nothing.
    sdl_compat::AudioStream Stream =
        sdl_compat::OpenPlaybackStreamWithin(sdl_compat::kAudioOpenWait, [](std::string& Why) {
            return sdl_compat::InitAudio(&Why) ? sdl_compat::OpenPlaybackStream(kSampleRate, 1, &Why)
                                               : sdl_compat::AudioStream{};
        });
    if (!Stream)
        return;
    const int Rate = std::max(Stream.SampleRate, 1);
    std::vector<float> Samples = Synthesize(Pattern, Rate);

    const std::size_t Bytes = Samples.size() * sizeof(float);
    if (Bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !sdl_compat::PutAudioStreamData(Stream, Samples.data(), Bytes) ||
        !sdl_compat::ResumeAudioStreamDevice(Stream)) {
        sdl_compat::DestroyAudioStream(Stream);
        return;
    }

    const std::uint64_t HoldMs = RingToneHoldMilliseconds(Samples.size(), Rate);
    std::lock_guard<std::mutex> Guard(R.Lock);
    LiveTone& Tone = R.Tones.emplace_back();
    Tone.Id = R.NextId++;
    Tone.Stream = Stream;
    try {
        // The thread waits for the lock held here, so its entry is complete when it looks.
        Tone.Waiter = std::thread(HoldTone, Tone.Id, HoldMs);
    } catch (const std::system_error&) {
        sdl_compat::DestroyAudioStream(Tone.Stream);
        R.Tones.pop_back();
    }
}

} // namespace

void PlayDIVazaduvudTransferCompleteSound()
{
    PlayRing(kTransferCompletePattern);
}

void PlayVIZuviDuzReminderSound()
{
    PlayRing(kReminderPattern);
}

void ShutdownRingTones()
{
    ToneRegistry& R = Registry();
    std::list<LiveTone> Live;
    std::vector<sdl_compat::AudioStream> Open;
    {
        std::unique_lock<std::mutex> Guard(R.Lock);
        R.ShutDown = true;
        // A call that is opening its device registers it in a moment (or gives up).
        R.Wake.wait(Guard, [&R] { return R.Starting == 0; });
        Live.swap(R.Tones);
        for (LiveTone& Tone : Live) {
            Open.push_back(Tone.Stream);
            Tone.Stream = {};
        }
        R.Wake.notify_all();
    }
    for (sdl_compat::AudioStream& Stream : Open)
        sdl_compat::DestroyAudioStream(Stream);
    // Woken, each thread finds its stream gone and ends at once.
    for (LiveTone& Tone : Live)
        if (Tone.Waiter.joinable())
            Tone.Waiter.join();
}

std::vector<float> SynthesizeRingTone(RingTone Tone, int SampleRate)
{
    if (Tone == RingTone::Reminder)
        return Synthesize(kReminderPattern, SampleRate);
    return Synthesize(kTransferCompletePattern, SampleRate);
}

std::uint64_t RingToneHoldMilliseconds(std::size_t FrameCount, int SampleRate)
{
    const std::uint64_t Rate = static_cast<std::uint64_t>(std::max(SampleRate, 1));
    return (static_cast<std::uint64_t>(FrameCount) * 1000 + Rate - 1) / Rate + kDrainMs;
}
