#pragma once
// SDL's audio output behind the compat layer, in the shape of SDL3's playback streams: open a
// stream on the default device, put samples into it, resume its device, destroy it. On SDL2
// a stream is a queued-audio device (no callback) that SDL converts from the asked format, so
// the format given is exactly what the stream takes.
//
// SDL2 keeps its open devices in one unguarded table and starting a subsystem is not
// thread-safe either, so starting audio, opening and closing run under one lock here and may
// be called from any thread. A program that also pumps SDL events should call InitAudio on
// its main thread at start-up, before any worker can.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sdl_compat {

// Starts SDL's audio subsystem unless it runs already. False with a reason when no audio
// driver starts (SDL_AUDIODRIVER names the drivers to try).
bool InitAudio(std::string* Error = nullptr);
// Stops the audio subsystem; streams still open are closed by SDL and their later Destroy
// calls do nothing.
void ShutdownAudio();

// A playback stream of 32-bit float samples; Device 0 is no stream.
struct AudioStream
{
    std::uint32_t Device = 0;
    int SampleRate = 0; // the rate the stream takes its samples at
    int Channels = 0;

    explicit operator bool() const { return Device != 0; }
};

// A paused stream on the default playback device for float samples at SampleRate with
// Channels interleaved. Needs InitAudio first; an empty stream with a reason on failure.
AudioStream OpenPlaybackStream(int SampleRate, int Channels, std::string* Error = nullptr);
// Queues Bytes bytes of samples behind what is queued already. False when the stream is
// closed or SDL refuses them.
bool PutAudioStreamData(const AudioStream& Stream, const void* Data, std::size_t Bytes);
// Starts (or continues) playing what is queued.
bool ResumeAudioStreamDevice(const AudioStream& Stream);
// Stops and closes the stream, dropping what it has not played; an empty stream is ignored.
void DestroyAudioStream(AudioStream& Stream);

} // namespace sdl_compat
