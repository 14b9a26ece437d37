#include "platform/sdl_compat_audio.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

// A start of the subsystem under way, which runs outside AudioLock: SDL's start can stall for
// good, and closing, listing or stopping must not wait for it. While it runs audio counts as
// not started, so nothing else calls SDL's audio functions meanwhile. Under AudioLock.
struct AudioStart
{
    bool bRunning = false;
    bool bStopWhenStarted = false; // ShutdownAudio came while it ran
    std::condition_variable Ended;
};
AudioStart& Start()
{
    static AudioStart* State = new AudioStart;
    return *State;
}

// Whether SDL's audio runs; under AudioLock.
bool AudioRuns()
{
    return !Start().bRunning && SDL_WasInit(SDL_INIT_AUDIO) != 0;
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
    if (!AudioRuns()) {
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

// Under AudioLock.
std::function<int()>& SubsystemStarter()
{
    static std::function<int()>* Starter = new std::function<int()>;
    return *Starter;
}

constexpr const char* kNotOpenInTime = "the audio device did not open in time";

// One piece of work on its thread; shared with the caller, who may stop waiting for it.
struct PendingWork
{
    std::mutex Lock;
    std::condition_variable Finished;
    bool bFinished = false;
    bool bAbandoned = false;
};

// The work a caller gave up on, while it may still run. Never destroyed, as AudioLock.
std::mutex& AbandonedLock()
{
    static std::mutex* Lock = new std::mutex;
    return *Lock;
}
std::shared_ptr<PendingWork>& Abandoned()
{
    static auto* Work = new std::shared_ptr<PendingWork>;
    return *Work;
}

bool AbandonedWorkRuns()
{
    std::lock_guard<std::mutex> Guard(AbandonedLock());
    std::shared_ptr<PendingWork>& Work = Abandoned();
    if (!Work)
        return false;
    std::lock_guard<std::mutex> WorkGuard(Work->Lock);
    if (!Work->bFinished)
        return true;
    Work.reset();
    return false;
}

// Runs Work on a thread of its own and waits at most Wait for it, or until GiveUp (when
// given, asked every few milliseconds) returns true. False with kNotOpenInTime when given
// up: Work runs on, then Discard undoes what it made. While given-up work still runs,
// gives up at once and starts nothing. What Work writes is the caller's to read only after a
// true return.
bool RunWithin(std::chrono::milliseconds Wait, std::function<void()> Work, std::function<void()> Discard,
               std::string* Error, const std::function<bool()>& GiveUp = nullptr)
{
    if (AbandonedWorkRuns()) {
        SetError(Error, kNotOpenInTime);
        return false;
    }
    auto Pending = std::make_shared<PendingWork>();
    try {
        std::thread([Pending, Work = std::move(Work), Discard = std::move(Discard)] {
            ReleaseSdlStateAtThreadExit();
            if (Work)
                Work();
            // Freed before the work counts as finished: the process may end before this
            // detached thread gets to its exit.
            SDL_TLSCleanup();
            std::unique_lock<std::mutex> Guard(Pending->Lock);
            Pending->bFinished = true;
            if (Pending->bAbandoned) {
                Guard.unlock();
                if (Discard)
                    Discard();
                return;
            }
            Pending->Finished.notify_all();
        }).detach();
    } catch (const std::system_error& Failure) {
        SetError(Error, std::string("cannot start the audio device's thread: ") + Failure.what());
        return false;
    }
    const auto Until = std::chrono::steady_clock::now() + Wait;
    const auto Done = [&Pending] { return Pending->bFinished; };
    std::unique_lock<std::mutex> Guard(Pending->Lock);
    bool bFinished = false;
    if (!GiveUp) {
        bFinished = Pending->Finished.wait_until(Guard, Until, Done);
    } else {
        constexpr std::chrono::milliseconds kAskEvery{10};
        while (!(bFinished = Pending->Finished.wait_for(Guard, kAskEvery, Done)) &&
               std::chrono::steady_clock::now() < Until) {
            Guard.unlock();
            const bool bGiveUp = GiveUp();
            Guard.lock();
            if (bGiveUp) {
                bFinished = Pending->bFinished;
                break;
            }
        }
    }
    if (!bFinished) {
        Pending->bAbandoned = true;
        Guard.unlock();
        std::lock_guard<std::mutex> AbandonedGuard(AbandonedLock());
        Abandoned() = Pending;
        SetError(Error, kNotOpenInTime);
        return false;
    }
    return true;
}

} // namespace

bool InitAudio(std::string* Error)
{
    ReleaseSdlStateAtThreadExit();
    std::unique_lock<std::mutex> Guard(AudioLock());
    Start().Ended.wait(Guard, [] { return !Start().bRunning; });
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    const std::function<int()> Starter = SubsystemStarter();
    Start().bRunning = true;
    Start().bStopWhenStarted = false;
    Guard.unlock();
    int Started = Starter ? Starter() : SDL_InitSubSystem(SDL_INIT_AUDIO);
    std::string Reason = Started != 0 ? std::string("cannot start SDL audio: ") + SDL_GetError() : std::string();
    Guard.lock();
    Start().bRunning = false;
    if (Started == 0 && Start().bStopWhenStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        Started = -1;
        Reason = "SDL audio was stopped while it started";
    }
    Start().Ended.notify_all();
    Guard.unlock();
    if (Started != 0) {
        SetError(Error, Reason);
        return false;
    }
    return true;
}

bool InitAudioWithin(std::chrono::milliseconds Wait, std::string* Error, const std::function<bool()>& GiveUp)
{
    struct Outcome
    {
        bool bStarted = false;
        std::string Reason;
    };
    {
        // A busy lock may be an open that hangs; then the start is asked on its thread too.
        std::unique_lock<std::mutex> Guard(AudioLock(), std::try_to_lock);
        if (Guard.owns_lock() && AudioRuns())
            return true;
    }
    auto Result = std::make_shared<Outcome>();
    // A start given up on may still end well: audio then runs for later sounds.
    if (!RunWithin(Wait, [Result] { Result->bStarted = InitAudio(&Result->Reason); }, nullptr, Error, GiveUp))
        return false;
    if (!Result->bStarted)
        SetError(Error, Result->Reason);
    return Result->bStarted;
}

void ShutdownAudio()
{
    std::lock_guard<std::mutex> Guard(AudioLock());
    if (Start().bRunning)
        Start().bStopWhenStarted = true;
    else if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SetAudioSubsystemStarterForTesting(std::function<int()> Starter)
{
    std::lock_guard<std::mutex> Guard(AudioLock());
    SubsystemStarter() = std::move(Starter);
}

AudioStream OpenPlaybackStreamWithin(std::chrono::milliseconds Wait, PlaybackStreamOpener Open, std::string* Error)
{
    struct Outcome
    {
        AudioStream Stream;
        std::string Reason;
    };
    auto Result = std::make_shared<Outcome>();
    if (!RunWithin(
            Wait, [Result, Open = std::move(Open)] { Result->Stream = Open ? Open(Result->Reason) : AudioStream{}; },
            [Result] { DestroyAudioStream(Result->Stream); }, Error))
        return {};
    if (!Result->Stream)
        SetError(Error, Result->Reason);
    return Result->Stream;
}

AudioCaptureStream* OpenAudioCaptureStreamWithin(std::chrono::milliseconds Wait, const std::string& DeviceName,
                                                 SDL_AudioFormat Format, int SampleRate, int Channels,
                                                 std::string* Error, const std::function<bool()>& GiveUp)
{
    struct Outcome
    {
        AudioCaptureStream* Stream = nullptr;
        std::string Reason;
    };
    auto Result = std::make_shared<Outcome>();
    const auto Open = [Result, DeviceName, Format, SampleRate, Channels] {
        if (InitAudio(&Result->Reason))
            Result->Stream = OpenAudioCaptureStream(DeviceName.empty() ? nullptr : DeviceName.c_str(), Format,
                                                    SampleRate, Channels, &Result->Reason);
    };
    if (!RunWithin(Wait, Open, [Result] { DestroyAudioCaptureStream(Result->Stream); }, Error, GiveUp))
        return nullptr;
    if (!Result->Stream)
        SetError(Error, Result->Reason);
    return Result->Stream;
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
    ReleaseSdlStateAtThreadExit();
    return SDL_GetError();
}

void DestroyAudioStream(AudioStream& Stream)
{
    if (!Stream)
        return;
    {
        std::lock_guard<std::mutex> Guard(AudioLock());
        // After ShutdownAudio the id names nothing; SDL ignores it then.
        if (AudioRuns())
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
    ReleaseSdlStateAtThreadExit();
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
    if (Start().bRunning) {
        SDL_SetError("SDL audio is not started");
        return false;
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
    if (!AudioRuns()) {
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
        if (AudioRuns() && Stream->Device != 0)
            SDL_CloseAudioDevice(Stream->Device);
    }
    delete Stream;
}

} // namespace sdl_compat
