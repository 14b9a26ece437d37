#include "platform/sdl_compat_audio.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include <SDL.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {
namespace {

// Never destroyed: a sound's closing thread may still run while the process exits.
std::mutex& AudioLock()
{
    static std::mutex* Lock = new std::mutex;
    return *Lock;
}

// Opens a queued-audio device in exactly the given format. SDL's own error text, or
// SdlErrorPrefix + it, in Error on failure.
AudioStream OpenDevice(SDL_AudioFormat Format, int SampleRate, int Channels, const char* SdlErrorPrefix,
                       std::string* Error)
{
    ReleaseSdlStateAtThreadExit();
    if (SampleRate <= 0 || Channels <= 0 || Channels > 8) {
        SetError(Error, "unsupported audio format");
        return {};
    }
    SDL_AudioSpec Want{};
    Want.freq = SampleRate;
    Want.format = Format;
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
        SetError(Error, std::string(SdlErrorPrefix) + SDL_GetError());
        return {};
    }
    AudioStream Stream;
    Stream.Device = Device;
    Stream.Format = Have.format;
    Stream.SampleRate = Have.freq;
    Stream.Channels = Have.channels;
    return Stream;
}

AudioCaptureDeviceLister& CaptureLister()
{
    static AudioCaptureDeviceLister* Lister = new AudioCaptureDeviceLister;
    return *Lister;
}

} // namespace

bool InitAudio(std::string* Error)
{
    ReleaseSdlStateAtThreadExit();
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

std::uint64_t WavSound::BytesPerSecond() const
{
    const int SampleBytes = (Format & 0xFF) / 8;
    if (SampleBytes <= 0 || SampleRate <= 0 || Channels <= 0)
        return 0;
    return static_cast<std::uint64_t>(SampleBytes) * static_cast<std::uint64_t>(Channels) *
           static_cast<std::uint64_t>(SampleRate);
}

bool LoadWAV(const std::string& Path, WavSound& Out, std::string* Error)
{
    ReleaseSdlStateAtThreadExit();
    Out = {};
    SDL_AudioSpec Spec{};
    Uint8* Buffer = nullptr;
    Uint32 Length = 0;
    // Reading a file needs no subsystem.
    if (!SDL_LoadWAV(Path.c_str(), &Spec, &Buffer, &Length)) {
        SetError(Error, SDL_GetError());
        return false;
    }
    Out.Format = Spec.format;
    Out.SampleRate = Spec.freq;
    Out.Channels = Spec.channels;
    Out.Bytes.assign(Buffer, Buffer + Length);
    SDL_FreeWAV(Buffer);
    return true;
}

AudioStream OpenPlaybackStream(int SampleRate, int Channels, std::string* Error)
{
    return OpenDevice(AUDIO_F32SYS, SampleRate, Channels, "cannot open audio device: ", Error);
}

AudioStream OpenPlaybackStreamInFormat(SDL_AudioFormat Format, int SampleRate, int Channels, std::string* Error)
{
    return OpenDevice(Format, SampleRate, Channels, "", Error);
}

bool PutAudioStreamData(const AudioStream& Stream, const void* Data, std::size_t Bytes)
{
    if (!Stream || (Bytes > 0 && !Data) || Bytes > std::numeric_limits<Uint32>::max())
        return false;
    return SDL_QueueAudio(Stream.Device, Data, static_cast<Uint32>(Bytes)) == 0;
}

bool ClearAudioStream(const AudioStream& Stream)
{
    if (!Stream) {
        SDL_SetError("audio stream is closed");
        return false;
    }
    SDL_ClearQueuedAudio(Stream.Device);
    return true;
}

bool FlushAudioStream(const AudioStream& Stream)
{
    if (!Stream) {
        SDL_SetError("audio stream is closed");
        return false;
    }
    return true;
}

bool ResumeAudioStreamDevice(const AudioStream& Stream)
{
    if (!Stream)
        return false;
    SDL_PauseAudioDevice(Stream.Device, 0);
    return SDL_GetAudioDeviceStatus(Stream.Device) == SDL_AUDIO_PLAYING;
}

std::size_t QueuedAudioBytes(const AudioStream& Stream)
{
    return Stream ? SDL_GetQueuedAudioSize(Stream.Device) : 0;
}

std::string AudioErrorText()
{
    return SDL_GetError();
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

// ---- Recording ----

void SetAudioCaptureDeviceListerForTesting(AudioCaptureDeviceLister Lister)
{
    std::lock_guard<std::mutex> Guard(AudioLock());
    CaptureLister() = std::move(Lister);
}

bool ListAudioCaptureDevices(std::vector<const char*>& OutNames, std::vector<std::string>& Storage)
{
    OutNames.clear();
    Storage.clear();
    std::lock_guard<std::mutex> Guard(AudioLock());
    if (CaptureLister()) {
        const int Count = CaptureLister()(OutNames);
        if (Count < 0) {
            OutNames.clear();
            return false;
        }
        OutNames.resize(std::min<std::size_t>(OutNames.size(), std::size_t(Count)));
        return true;
    }
    const int Count = SDL_GetNumAudioDevices(1);
    if (Count < 0)
        return false;
    // SDL's names live until its next listing; the copies outlive the lock.
    Storage.reserve(std::size_t(Count));
    std::vector<bool> HasName;
    for (int I = 0; I < Count; ++I) {
        const char* Name = SDL_GetAudioDeviceName(I, 1);
        HasName.push_back(Name != nullptr);
        Storage.emplace_back(Name ? Name : "");
    }
    for (std::size_t I = 0; I < Storage.size(); ++I)
        OutNames.push_back(HasName[I] ? Storage[I].c_str() : nullptr);
    return true;
}

AudioCaptureStream* OpenAudioCaptureStream(const char* DeviceName, SDL_AudioFormat Format, int SampleRate,
                                           int Channels, std::string* Error)
{
    if (SampleRate <= 0 || Channels <= 0 || Channels > 8) {
        SetError(Error, "unsupported audio format");
        return nullptr;
    }
    SDL_AudioSpec Want{};
    Want.freq = SampleRate;
    Want.format = Format;
    Want.channels = static_cast<Uint8>(Channels);
    Want.samples = 1024;
    Want.callback = nullptr;
    SDL_AudioSpec Have{};
    std::lock_guard<std::mutex> Guard(AudioLock());
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        SetError(Error, "SDL audio is not started");
        return nullptr;
    }
    // No allowed changes: SDL converts from the device's format to the wanted one.
    const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(DeviceName, 1, &Want, &Have, 0);
    if (Device == 0) {
        SetError(Error, SDL_GetError());
        return nullptr;
    }
    auto* Stream = new AudioCaptureStream;
    Stream->Device = Device;
    Stream->Format = Have.format;
    Stream->SampleRate = Have.freq;
    Stream->Channels = Have.channels;
    return Stream;
}

bool ResumeAudioCaptureStream(AudioCaptureStream* Stream)
{
    if (!Stream || Stream->Device == 0)
        return false;
    SDL_PauseAudioDevice(Stream->Device, 0);
    return true;
}

std::size_t AudioCaptureAvailableBytes(AudioCaptureStream* Stream)
{
    return Stream && Stream->Device != 0 ? SDL_GetQueuedAudioSize(Stream->Device) : 0;
}

std::size_t ReadAudioCaptureData(AudioCaptureStream* Stream, void* Data, std::size_t Bytes)
{
    if (!Stream || Stream->Device == 0 || !Data || Bytes == 0)
        return 0;
    Bytes = std::min<std::size_t>(Bytes, std::numeric_limits<Uint32>::max());
    return SDL_DequeueAudio(Stream->Device, Data, static_cast<Uint32>(Bytes));
}

void DestroyAudioCaptureStream(AudioCaptureStream* Stream)
{
    if (!Stream)
        return;
    {
        std::lock_guard<std::mutex> Guard(AudioLock());
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Stream->Device != 0)
            SDL_CloseAudioDevice(Stream->Device);
    }
    delete Stream;
}

} // namespace sdl_compat
