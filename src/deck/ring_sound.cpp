#include "deck/ring_sound.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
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

template <std::size_t N>
void PlayRing(const std::array<RingSegment, N>& Pattern)
{
    if (!sdl_compat::InitAudio())
        return;
    sdl_compat::AudioStream Stream = sdl_compat::OpenPlaybackStream(kSampleRate, 1);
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
    try {
        // sleep_for resumes after a signal with the time that is left.
        std::thread([Stream, HoldMs]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs));
            sdl_compat::DestroyAudioStream(Stream);
        }).detach();
    } catch (const std::system_error&) {
        sdl_compat::DestroyAudioStream(Stream);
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
