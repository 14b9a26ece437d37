// GLVideo playback: the media clock and the transport operations (play, stop, pause, seek,
// five-second steps).
#include "video/glvideo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/core.h"
#include "deck/pipewire_player.h"
#include "video/glvideo_internal.h"

namespace {

constexpr std::int64_t kStepUs = 5000000;

std::int64_t StartTime(const AVFormatContext* Format)
{
    return Format->start_time != AV_NOPTS_VALUE ? Format->start_time : 0;
}

} // namespace

std::int64_t GLVideo::GetAudioClockUs()
{
    const bool bIsPaused = bPaused.load();
    const auto Now = std::chrono::steady_clock::now();
    if (bIsPaused) {
        const std::int64_t Frozen = FrozenClockUs.load();
        if (Frozen >= 0)
            return Frozen;
        const std::int64_t Last = LastRunningClockUs.load();
        if (Last >= 0)
            return Last;
        return std::max<std::int64_t>(FallbackStartMediaPtsUs.load(), 0);
    }

    const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now - FallbackStart.load()).count();
    const std::int64_t Fallback = FallbackStartMediaPtsUs.load() + std::max<std::int64_t>(Elapsed, 0);

    bool bHaveAudio = false;
    std::int64_t Audio = 0;
    double Presented = 0.0, PwQueued = 0.0;
    if (AudioPlayer && AudioClockValid.load() && AudioPlayer->GetStreamTimePWOnly(&Presented, &PwQueued)) {
        bHaveAudio = true;
        Audio = std::llround((static_cast<double>(AudioBaseMediaPtsUs.load()) / 1000000.0 +
                              (Presented - AudioBasePresentedSec.load())) *
                             1000000.0);
    }
    GLVideoRules::ClockChoice Choice;
    if (bHaveAudio && Audio > 0 && AudioSnapPending.exchange(false))
        Choice = {Audio, false};
    else
        Choice = GLVideoRules::ChooseRunningClock(Fallback, LastRunningClockUs.load(), bHaveAudio, Audio);
    UsingFallbackClock = Choice.bFallback;
    LastRunningClockUs = Choice.Us;
    return Choice.Us;
}

void GLVideo::Play()
{
    if (bPlaying)
        return;
    bool bSeek = false;
    {
        std::lock_guard<std::mutex> Lock(DecodeMutex);
        std::swap(bSeek, bSeekOnPlay);
    }
    // After a still frame: from SeekValue with its sound, not from where the still's reading
    // stopped.
    if (bSeek)
        SeekTo(AVSEEK_FLAG_BACKWARD, false);
    bPlaying = true;
    bPaused = false;
    AudioClockValid = false;
    UsingFallbackClock = true;
    RestartFallbackTimer(SeekValue);
    FrozenClockUs = -1;
    LastRunningClockUs = SeekValue.load();
    if (AudioPlayer)
        AudioPlayer->SetActive(bAudioOutputEnabled);
    StoreDamageRect(0.0, 0.0);
    {
        std::lock_guard<std::mutex> Lock(DecodeMutex);
        bReadSincePlay = false;
    }
    // A thread that ended on its own (end of a file without loop) is joined first.
    if (DecodeThread.joinable())
        DecodeThread.join();
    DecodeThread = std::thread(&GLVideo::FrameTickThread, this);
    BeginPresentationSpan();
}

void GLVideo::Stop()
{
    EndPresentationSpan();
    bPlaying = false;
    bPaused = false;
    if (DecodeThread.joinable())
        DecodeThread.join();

    RecordingStatus Status;
    std::string Error;
    StopRecording(&Status, &Error, false);

    if (AudioPlayer)
        AudioPlayer->SetActive(false);

    std::lock_guard<std::mutex> Lock(DecodeMutex);
    if (formatContext)
        av_seek_frame(formatContext, -1, StartTime(formatContext), AVSEEK_FLAG_BACKWARD);
    ResetPipeline();
    bSeekOnPlay = false;
    FrozenClockUs = -1;
    LastRunningClockUs = 0;
    SeekValue = 0;
    {
        std::lock_guard<std::mutex> FrameLock(FrameMutex);
        FrameNumber = 0;
    }
    TextureInitialized = false;
    LastUploadedPtsUs = -1;
}

void GLVideo::SetPaused(bool bPause)
{
    if (bPause == bPaused.load())
        return;
    if (bPause) {
        // Without sound the timer runs on past the last frame; paused there, the end is held.
        std::int64_t Clock = std::max<std::int64_t>(GetAudioClockUs(), 0);
        if (formatContext && formatContext->duration > 0)
            Clock = std::min<std::int64_t>(Clock, formatContext->duration);
        bPaused = true;
        FrozenClockUs = Clock;
        LastRunningClockUs = Clock;
        SeekValue = Clock;
        if (AudioPlayer)
            AudioPlayer->SetActive(false);
        EndPresentationSpan();
        return;
    }
    bool bSeek = false;
    if (bPlaying) {
        std::lock_guard<std::mutex> Lock(DecodeMutex);
        std::swap(bSeek, bSeekOnPlay);
    }
    // A still shown while paused left the demuxer past it: playback goes on from the still.
    if (bSeek) {
        SeekValue = std::max<std::int64_t>(FrozenClockUs.load(), 0);
        SeekTo(AVSEEK_FLAG_BACKWARD, false);
    }
    const std::int64_t Frozen = FrozenClockUs.load();
    const std::int64_t Clock = Frozen >= 0 ? Frozen : std::max<std::int64_t>(LastRunningClockUs.load(), 0);
    RestartFallbackTimer(Clock);
    LastRunningClockUs = Clock;
    SeekValue = Clock;
    double Presented = 0.0, PwQueued = 0.0;
    if (AudioPlayer && AudioClockValid.load() && AudioPlayer->GetStreamTimePWOnly(&Presented, &PwQueued)) {
        AudioBaseMediaPtsUs = Clock;
        AudioBasePresentedSec = Presented;
        UsingFallbackClock = false;
    } else {
        AudioClockValid = false;
        UsingFallbackClock = true;
    }
    FrozenClockUs = -1;
    bPaused = false;
    if (AudioPlayer)
        AudioPlayer->SetActive(bAudioOutputEnabled);
    if (bPlaying)
        BeginPresentationSpan();
}

void GLVideo::BeginPresentationSpan()
{
    EndPresentationSpan();
    bSpanOpen = true;
    SpanStart = std::chrono::steady_clock::now();
    SpanStartFrames = PresentedFrames;
}

void GLVideo::EndPresentationSpan()
{
    if (!bSpanOpen)
        return;
    bSpanOpen = false;
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - SpanStart).count();
    const std::string Name = std::filesystem::path(pFilename).filename().string();
    Core::Info("GLVideo: \"%s\" showed %llu frames in %.2f s of playback\n", Name.c_str(),
               static_cast<unsigned long long>(PresentedFrames - SpanStartFrames), Seconds);
}

void GLVideo::TogglePaused()
{
    SetPaused(!bPaused.load());
}

void GLVideo::Seek(int Flags)
{
    SeekTo(Flags, true);
}

void GLVideo::SeekTo(int Flags, bool bShowStill)
{
    std::lock_guard<std::mutex> Lock(DecodeMutex);
    const bool bWasPaused = bPaused.load();
    if (formatContext) {
        SeekValue = std::max<std::int64_t>(SeekValue, 0);
        if (formatContext->duration != AV_NOPTS_VALUE)
            SeekValue = std::min<std::int64_t>(SeekValue, formatContext->duration);
        std::int64_t Target = SeekValue;
        if (formatContext->start_time != AV_NOPTS_VALUE)
            Target += formatContext->start_time;
        // Without an index entry on the asked side of the target (past the last key frame,
        // before the first) the nearest one on the other side, rather than a demuxer left where
        // the failed search stopped (at the end, for Matroska).
        if (av_seek_frame(formatContext, -1, Target, Flags) < 0)
            av_seek_frame(formatContext, -1, Target, Flags ^ AVSEEK_FLAG_BACKWARD);
    }
    ResetPipeline();
    bSeekOnPlay = false;
    if (formatContext)
        SeekTargetUs = SeekValue.load();
    RestartFallbackTimer(SeekValue);
    FrozenClockUs = bWasPaused ? SeekValue.load() : -1;
    LastRunningClockUs = SeekValue.load();
    if (AudioPlayer)
        AudioPlayer->SetActive(!bWasPaused && bAudioOutputEnabled);
    TextureInitialized = false;
    LastUploadedPtsUs = -1;
    DebugUploadFps = 0.0;
    DebugFpsWindowFrames = 0;
    DebugFpsWindowStart = {};
    // Nothing decodes while paused or stopped: the frame at the new position is shown now,
    // and playback later starts from it with its sound.
    if (bShowStill && formatContext && codecContext && buffer && videoStreamIndex >= 0 &&
        (bWasPaused || !bPlaying)) {
        ShowStillFrameLocked(SeekValue.load());
        bSeekOnPlay = true;
        FrozenClockUs = SeekValue.load();
        bPaused = true;
    }
}

void GLVideo::Seek()
{
    Seek(AVSEEK_FLAG_BACKWARD);
}

// Both steps go from where playback is heard, not from the last explicit seek: after a minute
// of playback, "forward" means five seconds after that minute.
void GLVideo::SeekBack()
{
    SeekValue = std::max<std::int64_t>(std::max<std::int64_t>(GetAudioClockUs(), 0) - kStepUs, 0);
    Seek(AVSEEK_FLAG_BACKWARD);
}

void GLVideo::SeekForward()
{
    SeekValue = std::max<std::int64_t>(GetAudioClockUs(), 0) + kStepUs;
    Seek(AVSEEK_FLAG_BACKWARD);
}

bool GLVideo::NextFrame()
{
    return false;
}

void GLVideo::FlushDecoders()
{
    GLVideoInternal::FlushDecoder(codecContext);
    GLVideoInternal::FlushDecoder(audioCodecContext);
}

void GLVideo::ResetPipeline()
{
    FlushDecoders();
    if (AudioPlayer)
        AudioPlayer->Clear();
    GLVideoInternal::ClearVideoQueue(this);
    // Held sound was never shown or heard: the flush discarded its pictures.
    DropHeldAudio(SourceRecorderHeldAudio);
    DropHeldAudio(ScreenRecorderHeldAudio);
    bEndOfStream = false;
    SeekTargetUs = -1;
    LastQueuedVideoPtsUs = -1;
    AudioClockValid = false;
    UsingFallbackClock = true;
}

void GLVideo::RestartFallbackTimer(std::int64_t MediaUs)
{
    FallbackStartMediaPtsUs = MediaUs;
    FallbackStart.store(std::chrono::steady_clock::now());
}

std::size_t GLVideo::QueuedFrameCount()
{
    std::lock_guard<std::mutex> Lock(VideoQueueMutex);
    return VideoQueue.size();
}

AVFrame* GLVideo::PopQueuedFrame()
{
    std::lock_guard<std::mutex> Lock(VideoQueueMutex);
    if (VideoQueue.empty())
        return nullptr;
    AVFrame* Frame = VideoQueue.front().frameRef;
    VideoQueue.pop_front();
    return Frame;
}
