/*
 * Builds a short ring as samples and hands it to an SDL audio stream. Play opens the stream on
 * first use, then clears, fills, flushes and resumes it in that order. A failed stream call fills
 * Error and destroys the stream through Reset, so a broken one is not kept for the next ring.
 */
#include "spring/vantrel_ring_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace springlobby {
namespace {

// Envelope lengths are in samples, not time: a 512-sample rise from exactly 0 and a fall
// over the last 1102 samples that ends at 1/1102 of full level.
constexpr double kRingRiseSamples = 512.0;
constexpr double kRingFallSamples = 1102.0;
constexpr double kRingPeak = 0.32;
constexpr double kRingToneHz = 880.0;

} // namespace

std::vector<float> BuildVantrelRingSamples(int SampleRate)
{
    // At 44100 a beep is 3675 samples and a gap 2205, 15435 in all. The floor of 1 keeps both
    // lengths positive at very low rates.
    const int Beep = std::max(1, SampleRate / 12);
    const int Gap = std::max(1, SampleRate / 20);
    std::vector<float> Samples(std::size_t(3) * std::size_t(Beep) + std::size_t(2) * std::size_t(Gap), 0.0f);
    const double Pi = std::acos(-1.0);
    for (int Index = 0; Index < 3; ++Index) {
        // Beeps start at 0, 5880 and 11760 at the default rate; the samples between them keep the
        // zeros of the constructor.
        const std::size_t Offset = std::size_t(Index) * std::size_t(Beep + Gap);
        for (int K = 0; K < Beep; ++K) {
            // With 3675 samples the level is full from K = 512 to K = 2573. In beeps under 1614
            // samples the two ramps overlap and their product stays below the peak.
            const double Fall = std::min((Beep - K) / kRingFallSamples, 1.0);
            const double Rise = std::min(K / kRingRiseSamples, 1.0);
            const double Tone = std::sin(2.0 * Pi * kRingToneHz * K / SampleRate);
            Samples[Offset + std::size_t(K)] = static_cast<float>(Fall * Rise * kRingPeak * Tone);
        }
    }
    return Samples;
}

bool VantrelRingAudio::Play(std::string& Error)
{
    Error.clear();
    if (!Stream) {
        // Off this thread: it draws the window, and SDL's start may never come back.
        Stream = sdl_compat::OpenPlaybackStreamWithin(
            kVantrelRingOpenWait,
            [](std::string& Why) {
                // SDL keeps its last error per thread, so the text is taken here, where the call
                // failed.
                if (!sdl_compat::InitAudio()) {
                    Why = "audio initialization failed: " + sdl_compat::AudioErrorText();
                    return sdl_compat::AudioStream{};
                }
                std::string Reason;
                sdl_compat::AudioStream Opened = sdl_compat::OpenPlaybackStreamInFormat(
                    sdl_compat::SDL_AUDIO_F32LE, kVantrelRingSampleRate, 1, &Reason);
                if (!Opened)
                    Why = "device open failed: " + Reason;
                return Opened;
            },
            &Error);
        if (!Stream)
            return false;
    }
    if (!sdl_compat::ClearAudioStream(Stream)) {
        Error = "stream clear failed: " + sdl_compat::AudioErrorText();
        Reset();
        return false;
    }
    const std::vector<float> Samples = BuildVantrelRingSamples();
    const std::size_t Bytes = Samples.size() * sizeof(float);
    // The stream itself has not failed here, so it stays open, already cleared.
    if (Bytes > std::size_t(INT32_MAX)) {
        Error = "generated audio is too large";
        return false;
    }
    if (!sdl_compat::PutAudioStreamData(Stream, Samples.data(), Bytes)) {
        Error = "audio queue failed: " + sdl_compat::AudioErrorText();
        Reset();
        return false;
    }
    // Marks the end of the data, so that SDL also plays any tail it holds back for conversion.
    if (!sdl_compat::FlushAudioStream(Stream)) {
        Error = "audio flush failed: " + sdl_compat::AudioErrorText();
        Reset();
        return false;
    }
    if (!sdl_compat::ResumeAudioStreamDevice(Stream)) {
        Error = "audio resume failed: " + sdl_compat::AudioErrorText();
        Reset();
        return false;
    }
    return true;
}

void VantrelRingAudio::Reset()
{
    // The destructor comes here too, even when no stream was ever opened.
    sdl_compat::DestroyAudioStream(Stream);
}

} // namespace springlobby
