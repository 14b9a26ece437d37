#include "platform/sdl_compat_audio.h"

#include <limits>
#include <mutex>

#include <SDL.h>

namespace sdl_compat {
namespace {

// Never destroyed: a sound's closing thread may still run while the process exits.
std::mutex& AudioLock()
{
    static std::mutex* Lock = new std::mutex;
    return *Lock;
}

void SetError(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
}

} // namespace

bool InitAudio(std::string* Error)
{
    std::lock_guard<std::mutex> Guard(AudioLock());
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SetError(Error, std::string("cannot start SDL audio: ") + SDL_GetError());
        return false;
    }
    return true;
}

void ShutdownAudio()
{
    std::lock_guard<std::mutex> Guard(AudioLock());
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioStream OpenPlaybackStream(int SampleRate, int Channels, std::string* Error)
{
    if (SampleRate <= 0 || Channels <= 0 || Channels > 8) {
        SetError(Error, "unsupported audio format");
        return {};
    }
    SDL_AudioSpec Want{};
    Want.freq = SampleRate;
    Want.format = AUDIO_F32SYS;
    Want.channels = static_cast<Uint8>(Channels);
    Want.samples = 1024;
    Want.callback = nullptr; // queued audio, as SDL3's streams without a callback
    SDL_AudioSpec Have{};

    std::lock_guard<std::mutex> Guard(AudioLock());
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        SetError(Error, "SDL audio is not started");
        return {};
    }
    // No allowed changes: SDL converts to the device's own format behind the stream.
    const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if (Device == 0) {
        SetError(Error, std::string("cannot open audio device: ") + SDL_GetError());
        return {};
    }
    AudioStream Stream;
    Stream.Device = Device;
    Stream.SampleRate = Have.freq;
    Stream.Channels = Have.channels;
    return Stream;
}

bool PutAudioStreamData(const AudioStream& Stream, const void* Data, std::size_t Bytes)
{
    if (!Stream || (Bytes > 0 && !Data) || Bytes > std::numeric_limits<Uint32>::max())
        return false;
    return SDL_QueueAudio(Stream.Device, Data, static_cast<Uint32>(Bytes)) == 0;
}

bool ResumeAudioStreamDevice(const AudioStream& Stream)
{
    if (!Stream)
        return false;
    SDL_PauseAudioDevice(Stream.Device, 0);
    return SDL_GetAudioDeviceStatus(Stream.Device) == SDL_AUDIO_PLAYING;
}

void DestroyAudioStream(AudioStream& Stream)
{
    if (!Stream)
        return;
    {
        std::lock_guard<std::mutex> Guard(AudioLock());
        // After ShutdownAudio the id names nothing; SDL ignores it then.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
            SDL_CloseAudioDevice(Stream.Device);
    }
    Stream = {};
}

} // namespace sdl_compat
