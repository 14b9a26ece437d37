// The screen recorder's audio settings: the source of the next recording, the preferred
// capture device, the deck's two hooks. The capture-device half (listing the recording
// devices, the capture stream and its thread) runs on SDL's recording devices through
// sdl_compat.
#include "video/frame_recorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "platform/sdl_compat_audio.h"

// ----
// Settings and hooks
// ----

void FrameRecorder::SetAudioSourceMode(AudioSourceMode Mode)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    ConfiguredAudioSource = Mode;
}

FrameRecorder::AudioSourceMode FrameRecorder::GetAudioSourceMode() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return ConfiguredAudioSource;
}

void FrameRecorder::SetPreferredAudioCaptureDeviceName(const std::string& Name)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    PreferredAudioCaptureDeviceName = Name;
}

std::string FrameRecorder::GetPreferredAudioCaptureDeviceName() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return PreferredAudioCaptureDeviceName;
}

void FrameRecorder::SetStopDeckAudioCaptureCallback(std::function<void()> cb)
{
    // The old hook is destroyed under the lock, never while StopDeckAudioCapture copies it.
    std::lock_guard<std::mutex> Lock(Mutex);
    StopDeckAudioCaptureCallback = std::move(cb);
}

void FrameRecorder::SetDeckAudioPCMCallback(DeckAudioPCMCallback cb)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    DeckAudioCaptureCallback = std::move(cb);
}

// None, like any value without a case of its own, reads "OFF".
const char* FrameRecorder::AudioSourceModeLabel(AudioSourceMode Mode)
{
    switch (Mode) {
    case AudioSourceMode::FocusedVideo:
        return "VID";
    case AudioSourceMode::Camera:
        return "CAM";
    case AudioSourceMode::Deck:
        return "DECK";
    default:
        return "OFF";
    }
}

// The hook works once: it is taken out under the lock, so a second call finds none and only sets
// the source to None again. It has to be set anew for the next deck capture.
void FrameRecorder::StopDeckAudioCapture()
{
    std::function<void()> Stop;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Stop = std::move(StopDeckAudioCaptureCallback);
        // A moved-from std::function has no specified content; the assignment makes it surely
        // empty.
        StopDeckAudioCaptureCallback = nullptr;
        ActiveAudioSource = AudioSourceMode::None;
    }
    // Outside the lock: the deck may call back into the recorder.
    if (Stop)
        Stop();
}

// ----
// Capture devices
// ----

namespace {

// The most one pass of the capture loop reads: at 48000 Hz, 2048 frames are about 43 ms of sound.
constexpr int kCaptureChunkFrames = 2048;

// Initialises SDL audio when nothing has, off this thread (which draws: SDL's start may never
// come back); "Audio input unavailable: " + the reason otherwise.
bool RecAudioEnsureSdl(std::string* OutError)
{
    std::string Reason;
    if (sdl_compat::InitAudioWithin(sdl_compat::kAudioOpenWait, &Reason))
        return true;
    if (OutError)
        *OutError = "Audio input unavailable: " + Reason;
    return false;
}

// The formats are the packed ones, with the channels interleaved in one plane, which the capture
// loop's single copy relies on. A format without a match gives AV_SAMPLE_FMT_NONE, and the loop
// then drops the chunk.
AVSampleFormat RecAudioSampleFormat(std::uint16_t Format)
{
    switch (Format) {
    case sdl_compat::SDL_AUDIO_F32LE:
        return AV_SAMPLE_FMT_FLT;
    case sdl_compat::SDL_AUDIO_S16LE:
        return AV_SAMPLE_FMT_S16;
    case sdl_compat::SDL_AUDIO_S32LE:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

} // namespace

// An empty list has two meanings: with OutError written the listing failed, with OutError
// untouched there was no named device. The call can wait for SDL's audio start, up to
// kAudioOpenWait.
std::vector<std::string> FrameRecorder::EnumerateAudioCaptureDeviceNames(std::string* OutError)
{
    std::vector<std::string> Names;
    if (!RecAudioEnsureSdl(OutError))
        return Names;
    std::vector<const char*> Listed;
    std::vector<std::string> Storage;
    if (!sdl_compat::ListAudioCaptureDevices(Listed, Storage)) {
        if (OutError)
            *OutError = "Could not enumerate audio capture devices: " + sdl_compat::AudioErrorText();
        return Names;
    }
    Names.reserve(Listed.size());
    for (const char* Name : Listed) {
        if (!Name || !*Name)
            continue;
        // Devices are chosen by name alone, so two that share a name appear once, at the place of
        // the first.
        if (std::find(Names.begin(), Names.end(), std::string_view(Name)) == Names.end())
            Names.emplace_back(Name);
    }
    return Names;
}

// True means that the capture thread runs, not that a device is open. The thread opens the device
// itself, and a later failure shows up in AudioCaptureProblem with bAudioActive cleared. Call it
// without Mutex held, which it and StopAudioCapture lock.
bool FrameRecorder::StartAudioCapture(std::string* OutError)
{
    // Joins the thread of an earlier capture first: assigning to a std::thread that is still
    // joinable would end the program.
    StopAudioCapture();
    std::string Preferred;
    {
        // Everything is reset before the thread exists, so it cannot see the stop flag or the
        // counters of the capture before it.
        std::lock_guard<std::mutex> Lock(Mutex);
        Preferred = PreferredAudioCaptureDeviceName;
        // What the stream will give: SDL converts whatever the device has to it.
        AudioCaptureFormat = sdl_compat::SDL_AUDIO_F32LE;
        AudioCaptureSampleRate = 48000;
        AudioCaptureChannels = 2;
        AudioCaptureSamplesQueued = 0;
        AudioCaptureChunkPtsUsLast = -1;
        AudioCaptureProblem.clear();
        bAudioCaptureProblemNotified = false;
        bAudioCaptureOpening = true;
        bStopAudioCapture = false;
        bAudioActive = true;
    }
    try {
        AudioCaptureThread = std::thread([this, Preferred] {
            if (OpenAudioCaptureDevice(Preferred))
                AudioCaptureLoop();
        });
    } catch (const std::system_error& Failure) {
        const std::string Problem = std::string("Audio input could not start: ") + Failure.what();
        {
            // Said by the caller at once (the start's notification); no stream is announced.
            std::lock_guard<std::mutex> Lock(Mutex);
            AudioCaptureFormat = 0;
            AudioCaptureSampleRate = 0;
            AudioCaptureChannels = 0;
            bAudioCaptureOpening = false;
            bAudioActive = false;
            AudioCaptureProblem = Problem;
            bAudioCaptureProblemNotified = true;
        }
        if (OutError)
            *OutError = Problem;
        return false;
    }
    return true;
}

// Runs on the capture thread. One deadline covers both SDL's start and the opening of the device:
// were the wait 5 s and the start took 3 s, the open would have 2 s left. On success the stream is
// published for the loop; on failure nothing is published and the thread ends.
bool FrameRecorder::OpenAudioCaptureDevice(const std::string& Preferred)
{
    const auto Until = std::chrono::steady_clock::now() + kAudioCaptureOpenWait;
    const auto Left = [Until] {
        // Held at zero, so a deadline already passed does not become a negative wait.
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          Until - std::chrono::steady_clock::now()));
    };
    // A stop (the recording ended, or a new capture starts) ends the wait at once.
    const std::function<bool()> Stopped = [this] {
        std::lock_guard<std::mutex> Lock(Mutex);
        return bStopAudioCapture;
    };
    // The end of the open wakes a worker waiting to write its header (WriteDeferredHeader).
    const auto Fail = [this](const std::string& Problem) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            bAudioCaptureOpening = false;
            bAudioActive = false;
            // An open cut short by a stop is no problem to report; only a failure nobody asked for
            // is kept.
            if (!bStopAudioCapture)
                AudioCaptureProblem = Problem;
        }
        CV.notify_all();
        return false;
    };
    std::string Reason;
    if (!sdl_compat::InitAudioWithin(Left(), &Reason, Stopped))
        return Fail("Audio input unavailable: " + Reason);
    if (!Preferred.empty()) {
        std::vector<const char*> Listed;
        std::vector<std::string> Storage;
        if (!sdl_compat::ListAudioCaptureDevices(Listed, Storage))
            return Fail("Could not enumerate audio capture devices: " + sdl_compat::AudioErrorText());
        const bool bFound = std::any_of(Listed.begin(), Listed.end(),
                                        [&](const char* Name) { return Name && Preferred == Name; });
        // No fall-back to the default: the user chose this device.
        if (!bFound)
            return Fail("Audio input device is no longer available: " + Preferred);
    }
    std::string OpenError;
    sdl_compat::AudioCaptureStream* Stream = sdl_compat::OpenAudioCaptureStreamWithin(
        Left(), Preferred, sdl_compat::SDL_AUDIO_F32LE, 48000, 2, &OpenError, Stopped);
    if (!Stream)
        return Fail(Preferred.empty() ? "Audio input unavailable: " + OpenError
                                      : "Audio input unavailable for '" + Preferred + "': " + OpenError);
    // What the capture fields announce, SDL converting the device's own format to it.
    if (Stream->Format != sdl_compat::SDL_AUDIO_F32LE || Stream->Channels != 2 || Stream->SampleRate != 48000) {
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return Fail("Audio input format not supported");
    }
    if (Stream->Device == 0) {
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return Fail("Audio input device could not be opened");
    }
    // Started before it is published: a recording takes an audio stream only for a device
    // that runs. SDL2's start returns nothing, so "Audio input could not start: " is never
    // reached there.
    if (!sdl_compat::ResumeAudioCaptureStream(Stream)) {
        const std::string Why = sdl_compat::AudioErrorText();
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return Fail("Audio input could not start: " + Why);
    }
    // A stop may have come while the device was opening. The flag is tested under the lock that
    // StopAudioCapture sets it under, so the stream has one owner: published, StopAudioCapture
    // destroys it after the join; otherwise it is destroyed here.
    bool bPublished = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        bAudioCaptureOpening = false;
        if (!bStopAudioCapture) {
            bPublished = true;
            AudioCaptureStream = Stream;
            AudioCaptureDevice = Stream->Device;
            AudioCaptureSamplesQueued = 0;
            AudioCaptureChunkPtsUsLast = -1;
            ActiveAudioCaptureDeviceName = Preferred.empty() ? "Default Input" : Preferred;
        }
    }
    CV.notify_all();
    if (!bPublished) {
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return false;
    }
    return true;
}

// The start time of a chunk from the samples read before it: 96000 at 48000 Hz give 2000000 us,
// and the first chunk gives 0. Multiplying before dividing keeps the fraction of a second, so 2048
// samples give 42666 us. A rate of zero or less gives 0.
std::int64_t FrameRecorder::AudioCaptureChunkPtsUs(std::int64_t SamplesBefore, int SampleRate)
{
    return SampleRate > 0 ? SamplesBefore * 1000000 / SampleRate : 0;
}

// Polls the stream until a stop. Each pass copies the stream and its format under the lock, then
// reads and builds the frame outside it, so a slow read does not hold up the recorder. The copied
// pointer stays valid because StopAudioCapture joins this thread before it destroys the stream.
void FrameRecorder::AudioCaptureLoop()
{
    using namespace std::chrono_literals;
    for (;;) {
        sdl_compat::AudioCaptureStream* Stream = nullptr;
        std::uint16_t Format = 0;
        int Rate = 0, Channels = 0;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            if (bStopAudioCapture || !AudioCaptureStream || AudioCaptureSampleRate <= 0 || AudioCaptureChannels <= 0)
                return;
            Stream = AudioCaptureStream;
            Format = AudioCaptureFormat;
            Rate = AudioCaptureSampleRate;
            Channels = AudioCaptureChannels;
        }
        // The low byte of an SDL audio format is its sample size in bits: 32-bit float in stereo
        // makes 2 * (32 / 8) = 8 bytes a frame.
        const std::size_t FrameBytes = std::size_t(Channels) * ((Format & 0xFF) / 8);
        if (FrameBytes == 0) {
            std::this_thread::sleep_for(8ms);
            continue;
        }
        const std::size_t Available = sdl_compat::AudioCaptureAvailableBytes(Stream);
        if (Available < FrameBytes) {
            std::this_thread::sleep_for(4ms);
            continue;
        }
        // Whole frames only, up to the chunk limit. With 20000 bytes waiting and 8 a frame, 2500
        // frames are cut to 2048, so 16384 bytes are read and the rest waits for the next pass.
        const std::size_t ChunkBytes = std::min<std::size_t>(Available / FrameBytes, kCaptureChunkFrames) * FrameBytes;
        std::vector<std::uint8_t> Chunk(ChunkBytes, 0);
        const std::size_t Read = sdl_compat::ReadAudioCaptureData(Stream, Chunk.data(), Chunk.size());
        if (Read < FrameBytes) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        const AVSampleFormat SampleFormat = RecAudioSampleFormat(Format);
        if (SampleFormat == AV_SAMPLE_FMT_NONE)
            continue;
        const int Frames = int(Read / FrameBytes);
        AVFrame* Frame = av_frame_alloc();
        if (!Frame)
            continue;
        // Format, sample count and channel layout must be set before av_frame_get_buffer, which
        // sizes the buffer from them.
        Frame->format = SampleFormat;
        Frame->sample_rate = Rate;
        Frame->nb_samples = Frames;
        av_channel_layout_default(&Frame->ch_layout, Channels);
        if (av_frame_get_buffer(Frame, 0) < 0 || av_frame_make_writable(Frame) < 0) {
            av_frame_free(&Frame);
            continue;
        }
        // The samples are packed, so the first plane takes both channels.
        std::memcpy(Frame->data[0], Chunk.data(), std::size_t(Frames) * FrameBytes);
        bool bQueue = false;
        std::int64_t ArrivalUs = 0;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            // Counted even when dropped: the time is the audio read since the stream opened.
            AudioCaptureChunkPtsUsLast = AudioCaptureChunkPtsUs(AudioCaptureSamplesQueued, Rate);
            AudioCaptureSamplesQueued += Frames;
            // Without a running recording the audio is still read and then dropped, which keeps
            // old sound from piling up in the stream and entering the next recording late.
            bQueue = bRecording && !bWorkerFailed && bAudioActive && Session;
            // The recording places audio by its arrival on the recording clock.
            if (bQueue)
                ArrivalUs = AudioArrivalPtsUs(Frames, Rate);
        }
        if (!bQueue) {
            av_frame_free(&Frame);
            continue;
        }
        EncodeJob Job;
        Job.JobKind = EncodeJob::Audio;
        Job.AudioFrameRef = Frame;
        Job.PtsUs = ArrivalUs;
        // A job that was accepted takes the frame with it; only a refused one leaves it to be
        // freed here.
        if (!QueueEncodeJob(std::move(Job)))
            av_frame_free(&Frame);
    }
}

// The order matters: raise the flag, join, then take the stream, since the thread may use it up to
// the join. An open still waiting sees the flag through its Stopped check. Not to be called from
// the capture thread, which cannot join itself, nor with Mutex held, which the thread needs to
// finish.
void FrameRecorder::StopAudioCapture()
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        bStopAudioCapture = true;
    }
    if (AudioCaptureThread.joinable())
        AudioCaptureThread.join();
    sdl_compat::AudioCaptureStream* Stream = nullptr;
    {
        // The thread has ended, so no later publish can follow this reset. The stop flag stays set
        // until the next StartAudioCapture clears it.
        std::lock_guard<std::mutex> Lock(Mutex);
        Stream = AudioCaptureStream;
        AudioCaptureStream = nullptr;
        AudioCaptureDevice = 0;
        AudioCaptureFormat = 0;
        AudioCaptureSampleRate = 0;
        AudioCaptureChannels = 0;
        AudioCaptureSamplesQueued = 0;
        AudioCaptureChunkPtsUsLast = -1;
        ActiveAudioCaptureDeviceName.clear();
        bAudioCaptureOpening = false;
    }
    sdl_compat::DestroyAudioCaptureStream(Stream);
}
