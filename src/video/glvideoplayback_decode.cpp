// GLVideo's decode thread: reads one packet per turn, decodes audio into the PipeWire player
// (anchoring the clock) and video into the frame queue, and holds back while enough is
// buffered.
#include "video/glvideo.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "deck/diduro_audio_player_internal.h"
#include "deck/pipewire_player.h"
#include "video/glvideo_internal.h"
#include "video/recorder_encoder_session.h"
#include "video/swr_input_check.h"

using GLVideoInternal::FramePtsUs;

namespace {

void SleepMs(int Ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}


// A stream may change its layout, rate or sample format at any frame (a mono part after a
// stereo one); false (the frame is not heard) when no resampler can read it.
bool PlayerResamplerReads(SwrContext* Swr, const AVFrame& Frame)
{
    const SwrInputMatch Match = MatchSwrInput(Swr, Frame);
    return Match == SwrInputMatch::Same || Match == SwrInputMatch::Rebuilt;
}

} // namespace

void GLVideo::FrameTickThread()
{
    bool bWasPaused = false;
    for (;;) {
        if (!bPlaying) {
            if (AudioPlayer)
                AudioPlayer->SetActive(false);
            return;
        }
        const bool bIsPaused = bPaused.load();
        if (bIsPaused != bWasPaused && AudioPlayer)
            AudioPlayer->SetActive(bAudioOutputEnabled && !bIsPaused);
        if (bIsPaused) {
            SleepMs(20);
            bWasPaused = true;
            continue;
        }
        bWasPaused = false;

        ForwardHeardAudio();
        std::size_t Queued = 0;
        std::int64_t Newest = -1;
        {
            std::lock_guard<std::mutex> Lock(VideoQueueMutex);
            Queued = VideoQueue.size();
            if (Queued > 0)
                Newest = VideoQueue.back().ptsUs;
        }
        const std::int64_t Clock = GetAudioClockUs();
        if (Queued > 0 && GLVideoRules::ClockBackPressure(Queued, Newest, Clock)) {
            SleepMs(5);
            continue;
        }
        if (AudioPlayer && GLVideoRules::AudioBackPressure(true, QueuedFrameCount(), AudioPlayer->QueuedSeconds())) {
            SleepMs(5);
            continue;
        }

        const DecodeResult Result = DecodeStep();
        if (Result == DecodeResult::Ended || Result == DecodeResult::NoDemuxer) {
            if (AudioPlayer)
                AudioPlayer->SetActive(false);
            // The tail has been heard.
            std::lock_guard<std::mutex> Lock(DecodeMutex);
            ForwardHeldAudio(AudioHolder::ScreenRecorder, INT64_MAX);
            return;
        }
        if (Result == DecodeResult::AtEnd)
            SleepMs(5);
    }
}

GLVideo::DecodeResult GLVideo::DecodeStep()
{
    std::lock_guard<std::mutex> Lock(DecodeMutex);
    if (!formatContext)
        return DecodeResult::NoDemuxer;

    if (bEndOfStream) {
        // The end is reached when it is heard and seen, not when it is read: the decoder runs
        // up to a second ahead of the clock.
        if (!TailPresented())
            return DecodeResult::AtEnd;
        bEndOfStream = false;
        if (!bLoop) {
            bPlaying = false;
            return DecodeResult::Ended;
        }
        // A new pass is a seek to the start while playing: its timestamps start again at 0
        // and its audio anchors the clock anew.
        av_seek_frame(formatContext, -1, formatContext->start_time != AV_NOPTS_VALUE ? formatContext->start_time : 0,
                      AVSEEK_FLAG_BACKWARD);
        ResetPipeline();
        SeekValue = 0;
        RestartFallbackTimer(0);
        LastRunningClockUs = 0;
        return DecodeResult::Looped;
    }

    if (av_read_frame(formatContext, &packet) < 0) {
        av_packet_unref(&packet);
        if (!bReadSincePlay) {
            // Nothing left since Play: the demuxer was already at the end.
            bPlaying = false;
            return DecodeResult::Ended;
        }
        DrainDecoders();
        // No picture is left to come; the sound after the last one is recorded still.
        ForwardHeldAudio(AudioHolder::SourceRecorder, INT64_MAX);
        bEndOfStream = true;
        return DecodeResult::AtEnd;
    }
    bReadSincePlay = true;

    if (audioStreamIndex >= 0 && packet.stream_index == audioStreamIndex && audioCodecContext && audioFrame &&
        audioSwr) {
        if (avcodec_send_packet(audioCodecContext, &packet) >= 0)
            while (avcodec_receive_frame(audioCodecContext, audioFrame) >= 0) {
                HandleAudioFrame();
                av_frame_unref(audioFrame);
            }
    } else if (packet.stream_index == videoStreamIndex && codecContext && frame) {
        if (avcodec_send_packet(codecContext, &packet) >= 0)
            while (avcodec_receive_frame(codecContext, frame) >= 0) {
                HandleVideoFrame();
                av_frame_unref(frame);
            }
    }
    av_packet_unref(&packet);
    return DecodeResult::Decoded;
}

void GLVideo::DrainDecoders()
{
    if (audioCodecContext && audioFrame && audioSwr && avcodec_send_packet(audioCodecContext, nullptr) >= 0)
        while (avcodec_receive_frame(audioCodecContext, audioFrame) >= 0) {
            HandleAudioFrame();
            av_frame_unref(audioFrame);
        }
    if (codecContext && frame && avcodec_send_packet(codecContext, nullptr) >= 0)
        while (avcodec_receive_frame(codecContext, frame) >= 0) {
            HandleVideoFrame();
            av_frame_unref(frame);
        }
    // Drained decoders take packets again only after a flush.
    FlushDecoders();
}

bool GLVideo::TailPresented()
{
    const std::int64_t Clock = GetAudioClockUs();
    const std::int64_t End =
        LastQueuedVideoPtsUs < 0 ? 0 : LastQueuedVideoPtsUs + std::max<std::int64_t>(ApproxVideoFrameDurationUs, 1);
    if (Clock < End)
        return false;
    // A new pass starts with the last picture's end, so the position never passes the
    // duration; the file's very end also lets the queued audio play out (bounded, should the
    // output stop consuming).
    if (bLoop || !AudioPlayer || !bAudioOutputEnabled)
        return true;
    return AudioPlayer->QueuedSeconds() < 0.01 || Clock > End + 1000000;
}

void GLVideo::HandleAudioFrame()
{
    const std::int64_t Pts = FramePtsUs(formatContext, audioStreamIndex, audioFrame);
    const int InRate = audioFrame->sample_rate > 0 ? audioFrame->sample_rate : audioCodecContext->sample_rate;
    if (InRate > 0 &&
        GLVideoRules::BeforeSeekTarget(Pts, av_rescale(audioFrame->nb_samples, 1000000, InRate), SeekTargetUs))
        return;
    if (InRate > 0)
        HoldAudioForRecorders(Pts, av_rescale(audioFrame->nb_samples, 1000000, InRate));

    double Presented = 0.0, PwQueued = 0.0;
    if (!AudioClockValid.load() && AudioPlayer && AudioPlayer->GetStreamTimePWOnly(&Presented, &PwQueued)) {
        // This frame's first sample is heard once PipeWire has played what it holds and the
        // player what it queued before it. Right after a reset our queue is empty; when the
        // stream only starts running later, frames decoded meanwhile are still in it.
        AudioBaseMediaPtsUs = Pts;
        AudioBasePresentedSec = Presented + PwQueued + AudioPlayer->QueuedSeconds();
        AudioSnapPending = true;
        AudioClockValid = true;
    }

    if (InRate < 1 || audioOutChannels < 1 || !PlayerResamplerReads(audioSwr, *audioFrame))
        return;
    // A frame that would play for minutes on its own is not audio the player keeps in time.
    const std::int64_t Capacity = av_rescale_rnd(swr_get_delay(audioSwr, InRate) + audioFrame->nb_samples,
                                                 audioOutSampleRate, InRate, AV_ROUND_UP);
    if (Capacity < 1 || Capacity > (1 << 24))
        return;
    AudioPCMCallbackFn Tap;
    {
        std::lock_guard<std::mutex> TapLock(AudioPCMCallbackMutex);
        Tap = AudioPCMCallback;
    }
    // A frame at a low rate converts to many times its size: it goes out in bounded blocks,
    // each at its own time.
    DIDuroAudio::ConvertFrame(audioSwr, audioCodecContext, audioFrame, audioOutSampleRate, audioOutChannels,
                              AudioResampleBuffer, [&](float* Samples, int Frames, double OffsetSec) {
                                  if (AudioPlayer && bAudioOutputEnabled)
                                      AudioPlayer->PushBytes(reinterpret_cast<const std::uint8_t*>(Samples),
                                                             static_cast<std::size_t>(Frames) *
                                                                 static_cast<std::size_t>(audioOutChannels) *
                                                                 sizeof(float));
                                  if (Tap)
                                      Tap(Samples, Frames, audioOutSampleRate, audioOutChannels,
                                          Pts + std::llround(OffsetSec * 1e6));
                                  return true;
                              });
}

void GLVideo::HandleVideoFrame()
{
    const std::int64_t Decoded = FramePtsUs(formatContext, videoStreamIndex, frame);
    if (GLVideoRules::BeforeSeekTarget(Decoded, ApproxVideoFrameDurationUs, SeekTargetUs))
        return;
    const std::int64_t Pts = GLVideoRules::MonotonicPtsUs(Decoded, LastQueuedVideoPtsUs, ApproxVideoFrameDurationUs);
    LastQueuedVideoPtsUs = Pts;
    AVFrame* Ref = av_frame_alloc();
    if (Ref && av_frame_ref(Ref, frame) >= 0) {
        // A picture behind others is drawn at its time by the frame that shows the one before
        // it (ScheduleNextPicture); one that is next to come, or the only one, asks now.
        if (PushQueuedFrame(Pts, Ref) && QueuedFrameCount() <= 2)
            ReportFrameDamage();
    } else {
        av_frame_free(&Ref);
    }
    QueueRecordingFrameRef(frame, Decoded);
    ForwardHeldAudio(AudioHolder::SourceRecorder, Decoded + std::max<std::int64_t>(ApproxVideoFrameDurationUs, 1));
}

void GLVideo::HoldAudioForRecorders(std::int64_t PtsUs, std::int64_t DurationUs)
{
    // Bounds a hold whose pictures or clock do not come (a stream without pictures for a
    // while, a stalled output): its oldest sound goes on regardless.
    constexpr std::size_t kMaxHeld = 256;
    constexpr std::int64_t kMaxHeldSpanUs = 3000000;
    const auto Hold = [&](std::deque<HeldAudioFrame>& Held, AudioHolder Holder) {
        AVFrame* Ref = av_frame_alloc();
        if (!Ref || av_frame_ref(Ref, audioFrame) < 0) {
            av_frame_free(&Ref);
            return;
        }
        Held.push_back({Ref, PtsUs, PtsUs + DurationUs});
        while (Held.size() > kMaxHeld || Held.back().EndUs - Held.front().PtsUs > kMaxHeldSpanUs)
            ForwardHeldAudio(Holder, kForceAudioOut);
    };
    if (SourceRecorderTakesAudio())
        Hold(SourceRecorderHeldAudio, AudioHolder::SourceRecorder);
    else
        DropHeldAudio(SourceRecorderHeldAudio);
    if (p && p->pRend)
        Hold(ScreenRecorderHeldAudio, AudioHolder::ScreenRecorder);
}

void GLVideo::ForwardHeldAudio(AudioHolder Holder, std::int64_t UpToUs)
{
    std::deque<HeldAudioFrame>& Held =
        Holder == AudioHolder::SourceRecorder ? SourceRecorderHeldAudio : ScreenRecorderHeldAudio;
    const bool bForce = UpToUs == kForceAudioOut;
    while (!Held.empty() && (bForce || Held.front().EndUs <= UpToUs)) {
        HeldAudioFrame& Next = Held.front();
        if (Holder == AudioHolder::SourceRecorder) {
            // A queue the decoder's burst has filled takes the sound at a later picture
            // rather than losing it; past the hold's bound it goes as any refused frame.
            if (!QueueRecordingAudioFrameRef(Next.FrameRef, Next.PtsUs) && !bForce && SourceRecorderTakesAudio())
                return;
        } else if (p && p->pRend) {
            p->pRend->QueueRecordingAudioFrameRef(this, Next.FrameRef, Next.PtsUs);
        }
        av_frame_free(&Next.FrameRef);
        Held.pop_front();
        if (bForce)
            return;
    }
}

bool GLVideo::SourceRecorderTakesAudio() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return bRecording && !bRecordingWorkerFailed && pRecordingSession && pRecordingSession->AudioCodecContext;
}

void GLVideo::ForwardHeardAudio()
{
    const std::int64_t Clock = GetAudioClockUs();
    std::lock_guard<std::mutex> Lock(DecodeMutex);
    ForwardHeldAudio(AudioHolder::ScreenRecorder, Clock);
    // Sound a full queue refused after the last picture.
    if (bEndOfStream)
        ForwardHeldAudio(AudioHolder::SourceRecorder, INT64_MAX);
}

void GLVideo::DropHeldAudio(std::deque<HeldAudioFrame>& Held)
{
    for (HeldAudioFrame& Frame : Held)
        av_frame_free(&Frame.FrameRef);
    Held.clear();
}

bool GLVideo::PushQueuedFrame(std::int64_t PtsUs, AVFrame* FrameRef)
{
    {
        std::lock_guard<std::mutex> Lock(VideoQueueMutex);
        if (VideoQueue.size() < GLVideoRules::kMaxQueuedFrames) {
            VideoQueue.push_back({PtsUs, FrameRef});
            return true;
        }
    }
    av_frame_free(&FrameRef);
    return false;
}
