#pragma once
// The notification ring tones: a double ring when a file transfer has finished and two double
// rings for a reminder, synthesised on the fly (440 Hz + 480 Hz) and played on the default
// output. Playing never blocks the caller and reports nothing: without audio there is no
// sound. Each sound holds one thread until it has played, then closes its stream; the
// program calls ShutdownRingTones before it stops audio.

#include <cstddef>
#include <cstdint>
#include <vector>

// 400 ms ring, 200 ms pause, 400 ms ring, 1000 ms pause (2 s).
void PlayDIVazaduvudTransferCompleteSound();
// The transfer ring, 2 s of silence, the transfer ring again without its tail (4 s).
void PlayVIZuviDuzReminderSound();

// Closes every sound still playing, wakes and joins their threads, and keeps any later sound
// from opening a device: after it returns nothing here calls SDL again. Call before SDL's
// audio shuts down; idempotent.
void ShutdownRingTones();

// ----
// [Synthesis]
// ----

enum class RingTone
{
    TransferComplete,
    Reminder,
};

// The sound as mono float samples at SampleRate (at least 1): every segment of the pattern
// in full, silences as real zeros, each ring faded in and out over 24 ms.
std::vector<float> SynthesizeRingTone(RingTone Tone, int SampleRate);
// How long a sound's thread keeps its stream open: the samples' duration rounded up to
// whole milliseconds plus 120 ms for the device to drain.
std::uint64_t RingToneHoldMilliseconds(std::size_t FrameCount, int SampleRate);
