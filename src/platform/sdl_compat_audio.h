#pragma once
// SDL's audio output behind the compat layer, in the shape of SDL3's playback streams: open a
// stream on the default device, put samples into it, resume its device, destroy it. On SDL2
// a stream is a queued-audio device (no callback) that SDL converts from the asked format, so
// the format given is exactly what the stream takes.
//
// SDL2 keeps its open devices in one unguarded table and starting a subsystem is not
// thread-safe either, so opening, closing and listing run under one lock here and may be
// called from any thread. SDL's start of the subsystem runs outside that lock (it can stall
// for good: its D-Bus connection forks a helper, which can hang in a process whose other
// threads allocate); while it runs, audio counts as not started. A thread that draws never
// starts audio or opens a device itself but through the ...Within calls below.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sdl_compat {

// Starts SDL's audio subsystem unless it runs already, waiting for a start under way on
// another thread. False with a reason when no audio driver starts (SDL_AUDIODRIVER names the
// drivers to try).
bool InitAudio(std::string* Error = nullptr);
// InitAudio on a thread of its own, waited for at most Wait, as OpenPlaybackStreamWithin; a
// start given up on goes on, and audio runs once it ends well. GiveUp, when given, is asked
// every few milliseconds while waiting: true gives up at once, as the time running out does.
bool InitAudioWithin(std::chrono::milliseconds Wait, std::string* Error = nullptr,
                     const std::function<bool()>& GiveUp = nullptr);
// Stops the audio subsystem; streams still open are closed by SDL and their later Destroy
// calls do nothing. During a start it returns at once, and the start stops audio when it
// ends.
void ShutdownAudio();
// Replaces SDL's start of the audio subsystem for tests: called where InitAudio would call
// SDL_InitSubSystem, returning what it returns (0 started). An empty function restores SDL's.
void SetAudioSubsystemStarterForTesting(std::function<int()> Starter);

// How long a thread that draws waits for audio to start or a device to open before a short
// sound, or audio at start-up, is given up.
inline constexpr std::chrono::milliseconds kAudioOpenWait{500};

// Sample formats, SDL3's values (SDL2 uses the same numbers for these).
using SDL_AudioFormat = std::uint16_t;
inline constexpr SDL_AudioFormat SDL_AUDIO_U8 = 0x0008;
inline constexpr SDL_AudioFormat SDL_AUDIO_S8 = 0x8008;
inline constexpr SDL_AudioFormat SDL_AUDIO_S16LE = 0x8010;
inline constexpr SDL_AudioFormat SDL_AUDIO_S16BE = 0x9010;
inline constexpr SDL_AudioFormat SDL_AUDIO_S32LE = 0x8020;
inline constexpr SDL_AudioFormat SDL_AUDIO_S32BE = 0x9020;
inline constexpr SDL_AudioFormat SDL_AUDIO_F32LE = 0x8120;
inline constexpr SDL_AudioFormat SDL_AUDIO_F32BE = 0x9120;

// The samples of a WAV file as stored (interleaved, in Format).
struct WavSound
{
    SDL_AudioFormat Format = 0;
    int SampleRate = 0;
    int Channels = 0;
    std::vector<std::uint8_t> Bytes;

    // Bytes per second of the format; 0 for an empty format.
    std::uint64_t BytesPerSecond() const;
};

// Reads a WAV file through SDL. False with SDL's error text in Error. Any thread.
bool LoadWAV(const std::string& Path, WavSound& Out, std::string* Error = nullptr);

// A playback stream; Device 0 is no stream.
struct AudioStream
{
    std::uint32_t Device = 0;
    SDL_AudioFormat Format = SDL_AUDIO_F32LE; // what the samples put into it are
    int SampleRate = 0; // the rate the stream takes its samples at
    int Channels = 0;

    explicit operator bool() const { return Device != 0; }
};

// A paused stream on the default playback device for float samples at SampleRate with
// Channels interleaved. Needs InitAudio first; an empty stream with a reason on failure.
AudioStream OpenPlaybackStream(int SampleRate, int Channels, std::string* Error = nullptr);
// A paused stream on the default playback device taking samples in Format as they are, so
// the bytes of a WavSound can be queued unchanged. SDL's error text in Error on failure.
AudioStream OpenPlaybackStreamInFormat(SDL_AudioFormat Format, int SampleRate, int Channels,
                                       std::string* Error = nullptr);
// Runs Open (which starts audio and opens a stream, saying why in its argument when it
// cannot) on a thread of its own and waits at most Wait for it, so a caller that draws is
// never held by SDL's start. A stream not open by then is given up ("the audio device did
// not open in time" in Error) and closed should it open later; while that open still runs,
// every ...Within call gives up at once the same way and starts no thread. Open runs under
// no lock of the caller's.
using PlaybackStreamOpener = std::function<AudioStream(std::string& Error)>;
AudioStream OpenPlaybackStreamWithin(std::chrono::milliseconds Wait, PlaybackStreamOpener Open,
                                     std::string* Error = nullptr);
// Queues Bytes bytes of samples behind what is queued already. False when the stream is
// closed or SDL refuses them.
bool PutAudioStreamData(const AudioStream& Stream, const void* Data, std::size_t Bytes);
// Drops what is queued and not yet played, so a new sound can cut an old one short.
bool ClearAudioStream(const AudioStream& Stream);
// Hands what is put to the device; a queued-audio device takes each put whole, so there is
// nothing to do but check the stream.
bool FlushAudioStream(const AudioStream& Stream);
// Starts (or continues) playing what is queued.
bool ResumeAudioStreamDevice(const AudioStream& Stream);
// Bytes queued and not yet taken by the device; 0 for a closed stream.
std::size_t QueuedAudioBytes(const AudioStream& Stream);
// SDL's text for the calling thread's last failure.
std::string AudioErrorText();
// Stops and closes the stream, dropping what it has not played; an empty stream is ignored.
void DestroyAudioStream(AudioStream& Stream);

// ---- Recording ----
// SDL3's recording streams on SDL2: a capture device opened paused, whose converted samples
// are dequeued by the reader (no callback).

// A recording stream; owned by whoever opened it, freed by DestroyAudioCaptureStream.
struct AudioCaptureStream
{
    std::uint32_t Device = 0;
    SDL_AudioFormat Format = 0; // the reader's side: what the dequeued bytes are
    int SampleRate = 0;
    int Channels = 0;
};

// The recording devices in SDL's order: a name or null for each. False (SDL's text in
// AudioErrorText) when SDL cannot count them. Needs InitAudio first.
bool ListAudioCaptureDevices(std::vector<const char*>& OutNames, std::vector<std::string>& Storage);
// Replaces SDL's listing for tests: the function returns the count (negative for a failure)
// and fills the names, which may hold null. An empty function restores SDL's.
using AudioCaptureDeviceLister = std::function<int(std::vector<const char*>& Names)>;
void SetAudioCaptureDeviceListerForTesting(AudioCaptureDeviceLister Lister);

// Opens the named recording device (the first of that name), or the default one for a null
// name, paused, converting to Format at SampleRate with Channels. Null with SDL's text in
// Error on failure.
AudioCaptureStream* OpenAudioCaptureStream(const char* DeviceName, SDL_AudioFormat Format, int SampleRate,
                                           int Channels, std::string* Error = nullptr);
// Starts audio and opens the named recording device (the default one for an empty name) as
// OpenAudioCaptureStream, on a thread of its own waited for at most Wait, as
// OpenPlaybackStreamWithin; GiveUp as for InitAudioWithin.
AudioCaptureStream* OpenAudioCaptureStreamWithin(std::chrono::milliseconds Wait, const std::string& DeviceName,
                                                 SDL_AudioFormat Format, int SampleRate, int Channels,
                                                 std::string* Error = nullptr,
                                                 const std::function<bool()>& GiveUp = nullptr);
// Starts recording. SDL2's start cannot fail; false only for a null stream.
bool ResumeAudioCaptureStream(AudioCaptureStream* Stream);
// Converted bytes waiting to be read; 0 for a null stream.
std::size_t AudioCaptureAvailableBytes(AudioCaptureStream* Stream);
// Reads up to Bytes bytes; the count read.
std::size_t ReadAudioCaptureData(AudioCaptureStream* Stream, void* Data, std::size_t Bytes);
// Closes the device and frees the stream; null is ignored.
void DestroyAudioCaptureStream(AudioCaptureStream* Stream);

} // namespace sdl_compat
