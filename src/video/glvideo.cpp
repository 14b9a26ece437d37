// GLVideo: opening a file, releasing it, the texture upload, drawing, the audio tap and
// output switch, and the source recorder's "not recording" answers.
#include "video/glvideo.h"

#include <cmath>
#include <cstring>
#include <limits>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "deck/pipewire_player.h"
#include "video/glvideo_internal.h"

namespace GLVideoRules {

FrameTiming TimingForRate(AVRational Rate)
{
    FrameTiming Timing;
    if (Rate.num == 0 || Rate.den == 0)
        return Timing;
    const double Fps = static_cast<double>(Rate.num) / static_cast<double>(Rate.den);
    if (!(Fps >= 1.0 && Fps <= 240.0))
        return Timing;
    Timing.FrameRate = static_cast<float>(Fps);
    const long long Duration = std::llround(1000000.0 / Timing.FrameRate);
    Timing.FrameDurationUs = Duration < 1 ? kDefaultFrameDurationUs : Duration;
    return Timing;
}

ClockChoice ChooseRunningClock(std::int64_t FallbackUs, std::int64_t LastUs, bool bHaveAudio, std::int64_t AudioUs)
{
    if (!bHaveAudio || AudioUs <= 0)
        return {FallbackUs, true};
    if (LastUs < 0)
        return {AudioUs, false};
    // Never more than 100 ms back.
    if (AudioUs + 100000 < LastUs)
        return {std::max(FallbackUs, LastUs), true};
    if (LastUs + 2000 < AudioUs)
        return {AudioUs, false};
    if (LastUs + 250000 >= FallbackUs)
        return {AudioUs, false};
    // The audio stalls while the timer runs on: the output is not moving.
    return {FallbackUs, true};
}

bool ClockBackPressure(std::size_t QueuedFrames, std::int64_t NewestPtsUs, std::int64_t ClockUs)
{
    return NewestPtsUs >= 0 && QueuedFrames > 30 && NewestPtsUs - ClockUs > 500000;
}

bool AudioBackPressure(bool bHaveAudioPlayer, std::size_t QueuedFrames, double QueuedAudioSeconds)
{
    return bHaveAudioPlayer && QueuedFrames > 25 && QueuedAudioSeconds > 1.0;
}

std::int64_t MonotonicPtsUs(std::int64_t PtsUs, std::int64_t LastQueuedPtsUs, std::int64_t FrameDurationUs)
{
    if (PtsUs <= LastQueuedPtsUs)
        return LastQueuedPtsUs + std::max<std::int64_t>(FrameDurationUs, 1);
    return PtsUs;
}

} // namespace GLVideoRules

namespace GLVideoInternal {

std::int64_t FramePtsUs(const AVFormatContext* Format, int StreamIndex, const AVFrame* Frame)
{
    if (!Format || !Frame || StreamIndex < 0 || static_cast<unsigned>(StreamIndex) >= Format->nb_streams)
        return 0;
    std::int64_t Ts = Frame->best_effort_timestamp;
    if (Ts == AV_NOPTS_VALUE)
        Ts = Frame->pts;
    if (Ts == AV_NOPTS_VALUE)
        Ts = 0;
    std::int64_t Us = av_rescale_q(Ts, Format->streams[StreamIndex]->time_base, AVRational{1, 1000000});
    if (Format->start_time != AV_NOPTS_VALUE)
        Us -= Format->start_time;
    return Us < 0 ? 0 : Us;
}

void FlushDecoder(AVCodecContext* Codec)
{
    if (Codec)
        avcodec_flush_buffers(Codec);
}

void ClearVideoQueue(GLVideo* Video)
{
    if (!Video)
        return;
    std::lock_guard<std::mutex> Lock(Video->VideoQueueMutex);
    for (GLVideo::QueuedVideoFrame& Entry : Video->VideoQueue)
        av_frame_free(&Entry.frameRef);
    Video->VideoQueue.clear();
}

} // namespace GLVideoInternal

using GLVideoInternal::FramePtsUs;

GLVideo::GLVideo()
{
    FallbackStart.store(std::chrono::steady_clock::now());
}

GLVideo::~GLVideo()
{
    Stop();
    StopAudioEnvelopePreload();
    StopTimelineThumbnailPreload();
}

bool GLVideo::Init()
{
    if (avformat_open_input(&formatContext, pFilename.c_str(), nullptr, nullptr) < 0) {
        Core::Info("Could not open video file \"%s\"\n", pFilename.c_str());
        return false;
    }
    if (!OpenDecoders())
        return false;

    LastQueuedVideoPtsUs = -1;
    FrameNumber = 0;
    glGenTextures(1, &TexID);
    TextureInitialized = false;
    LastUploadedPtsUs = -1;
    DebugUploadFps = 0.0;
    DebugFpsWindowFrames = 0;
    DebugFpsWindowStart = {};
    {
        std::lock_guard<std::mutex> Lock(FrameMutex);
        LatestFrameBuffer.assign(static_cast<std::size_t>(FrameBufferSize), 0);
        LatestFrameReady = false;
    }
    StoreDamageRect(0.0, 0.0);

    if (audioSwr) {
        AudioPlayer = std::make_unique<PipeWirePlayer>();
        if (!AudioPlayer->Init(audioOutSampleRate, audioOutChannels)) {
            AudioPlayer.reset();
            Core::Info("PipeWire audio init failed (continuing without audio)\n");
        }
    }

    if (bAuxiliaryPreloadsEnabled) {
        if (audioStreamIndex >= 0)
            StartAudioEnvelopePreload();
        StartTimelineThumbnailPreload();
    }

    AudioClockValid = false;
    UsingFallbackClock = true;
    FallbackStart.store(std::chrono::steady_clock::now());
    FallbackStartMediaPtsUs = 0;
    return true;
}

bool GLVideo::OpenDecoders()
{
    if (!formatContext)
        return false;
    if (avformat_find_stream_info(formatContext, nullptr) < 0) {
        Core::Info("Could not find stream information\n");
        return false;
    }
    ResetAudioEnvelope();

    videoStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStreamIndex < 0) {
        videoStreamIndex = -1;
        Core::Info("Could not find video stream\n");
        return false;
    }
    audioStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_AUDIO, -1, videoStreamIndex, nullptr, 0);
    if (audioStreamIndex < 0)
        audioStreamIndex = -1;

    AVStream* VideoStream = formatContext->streams[videoStreamIndex];
    const AVCodec* Codec = avcodec_find_decoder(VideoStream->codecpar->codec_id);
    if (!Codec) {
        Core::Info("Unsupported video codec\n");
        return false;
    }
    codecContext = avcodec_alloc_context3(Codec);
    if (!codecContext || avcodec_parameters_to_context(codecContext, VideoStream->codecpar) < 0) {
        Core::Info("Failed to copy video codec parameters\n");
        return false;
    }
    codecContext->flags2 |= AV_CODEC_FLAG2_FAST;
    codecContext->thread_count = 0;
    codecContext->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(codecContext, Codec, nullptr) < 0) {
        Core::Info("Could not open video codec\n");
        return false;
    }

    frame = av_frame_alloc();
    frameRGB = av_frame_alloc();
    if (!frame || !frameRGB) {
        Core::Info("Could not allocate video frames\n");
        return false;
    }

    const int Width = codecContext->width;
    const int Height = codecContext->height;
    FrameBufferSize = av_image_get_buffer_size(AV_PIX_FMT_BGRA, Width, Height, 1);
    if (FrameBufferSize < 0) {
        FrameBufferSize = 0;
        Core::Info("Could not calculate video buffer size\n");
        return false;
    }
    buffer = static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(FrameBufferSize)));
    if (!buffer) {
        Core::Info("Could not allocate video buffer\n");
        return false;
    }
    if (av_image_fill_arrays(frameRGB->data, frameRGB->linesize, buffer, AV_PIX_FMT_BGRA, Width, Height, 1) < 0) {
        Core::Info("Could not setup RGB frame\n");
        return false;
    }
    TextureWidth = Width;
    TextureHeight = Height;

    swsContext = sws_getContext(Width, Height, codecContext->pix_fmt, Width, Height, AV_PIX_FMT_BGRA,
                                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!swsContext) {
        Core::Info("Could not create video scaler\n");
        return false;
    }

    AVRational Rate = VideoStream->avg_frame_rate;
    if (Rate.num == 0 || Rate.den == 0)
        Rate = VideoStream->r_frame_rate;
    if (Rate.num == 0 || Rate.den == 0)
        Rate = av_guess_frame_rate(formatContext, VideoStream, nullptr);
    const GLVideoRules::FrameTiming Timing = GLVideoRules::TimingForRate(Rate);
    FrameRate = Timing.FrameRate;
    ApproxVideoFrameDurationUs = Timing.FrameDurationUs;

    // Audio: any failure leaves the file silent, never unopened.
    if (audioStreamIndex >= 0) {
        AVStream* AudioStream = formatContext->streams[audioStreamIndex];
        const AVCodec* AudioCodec = avcodec_find_decoder(AudioStream->codecpar->codec_id);
        if (AudioCodec)
            audioCodecContext = avcodec_alloc_context3(AudioCodec);
        bool bOpen = audioCodecContext && avcodec_parameters_to_context(audioCodecContext, AudioStream->codecpar) >= 0 &&
                     avcodec_open2(audioCodecContext, AudioCodec, nullptr) >= 0;
        if (bOpen) {
            audioFrame = av_frame_alloc();
            bOpen = audioFrame != nullptr;
        }
        if (bOpen) {
            audioOutSampleRate = audioCodecContext->sample_rate;
            av_channel_layout_uninit(&audioOutChLayout);
            if (av_channel_layout_copy(&audioOutChLayout, &audioCodecContext->ch_layout) < 0)
                av_channel_layout_uninit(&audioOutChLayout);
            audioOutChannels = audioCodecContext->ch_layout.nb_channels;
            if (audioOutSampleRate >= 1 && audioOutChannels >= 1) {
                const bool bResampler =
                    swr_alloc_set_opts2(&audioSwr, &audioOutChLayout, AV_SAMPLE_FMT_FLT, audioOutSampleRate,
                                        &audioCodecContext->ch_layout, audioCodecContext->sample_fmt,
                                        audioCodecContext->sample_rate, 0, nullptr) >= 0 &&
                    swr_init(audioSwr) >= 0;
                if (!bResampler) {
                    swr_free(&audioSwr);
                    Core::Info("Audio resampler init failed (continuing without audio)\n");
                }
            }
        }
    }
    return true;
}

void GLVideo::Destroy()
{
    Stop();
    StopAudioEnvelopePreload();
    StopTimelineThumbnailPreload();
    {
        std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
        AudioEnvelopeBuckets.clear();
        AudioEnvelopeMipLevels.clear();
        bAudioEnvelopeMipDirty = true;
        bAudioEnvelopeAvailable = false;
    }
    {
        std::lock_guard<std::mutex> Lock(TimelineThumbnailMutex);
        TimelineThumbnails.clear();
    }
    if (TexID != 0) {
        glDeleteTextures(1, &TexID);
        TexID = 0;
    }
    if (AudioPlayer) {
        AudioPlayer->Destroy();
        AudioPlayer.reset();
    }
    swr_free(&audioSwr);
    av_frame_free(&audioFrame);
    av_channel_layout_uninit(&audioOutChLayout);
    avcodec_free_context(&audioCodecContext);
    sws_freeContext(swsContext);
    swsContext = nullptr;
    av_frame_free(&VideoDisplayFrame);
    av_frame_free(&frameRGB);
    av_frame_free(&frame);
    av_freep(&buffer);
    FrameBufferSize = 0;
    avcodec_free_context(&codecContext);
    avformat_close_input(&formatContext);
    av_packet_unref(&packet);
    videoStreamIndex = -1;
    audioStreamIndex = -1;
}

bool GLVideo::ConvertFrameToBGRA(const AVFrame* Source)
{
    if (!Source || !buffer || !frameRGB || TextureWidth < 1 || TextureHeight < 1)
        return false;
    if (Source->width < 1 || Source->height < 1 || Source->format < 0)
        return false;
    // A stream may change size or format mid-way: the scaler follows the frame, the target
    // stays the buffer's fixed size.
    swsContext = sws_getCachedContext(swsContext, Source->width, Source->height,
                                      static_cast<AVPixelFormat>(Source->format), TextureWidth, TextureHeight,
                                      AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!swsContext)
        return false;
    return sws_scale(swsContext, Source->data, Source->linesize, 0, Source->height, frameRGB->data,
                     frameRGB->linesize) > 0;
}

void GLVideo::UpdateTexture()
{
    if (!codecContext || !frameRGB || !buffer || FrameBufferSize < 1)
        return;
    const std::int64_t Clock = GetAudioClockUs();
    if (!VideoDisplayFrame) {
        VideoDisplayFrame = av_frame_alloc();
        if (!VideoDisplayFrame)
            return;
    }
    av_frame_unref(VideoDisplayFrame);

    std::int64_t FrontPts = 0;
    {
        std::lock_guard<std::mutex> Lock(VideoQueueMutex);
        if (VideoQueue.empty())
            return;
        const std::size_t Drop = GLVideoRules::FramesToDrop(VideoQueue, Clock, ApproxVideoFrameDurationUs);
        for (std::size_t Index = 0; Index < Drop; ++Index) {
            av_frame_free(&VideoQueue.front().frameRef);
            VideoQueue.pop_front();
        }
        const QueuedVideoFrame& Front = VideoQueue.front();
        if (!Front.frameRef || av_frame_ref(VideoDisplayFrame, Front.frameRef) < 0)
            return;
        FrontPts = Front.ptsUs;
    }
    if (FrontPts >= 0 && FrontPts == LastUploadedPtsUs)
        return;
    LastUploadedPtsUs = FrontPts;
    if (!ConvertFrameToBGRA(VideoDisplayFrame))
        return;
    {
        std::lock_guard<std::mutex> Lock(FrameMutex);
        LatestFrameBuffer.resize(static_cast<std::size_t>(FrameBufferSize));
        std::memcpy(LatestFrameBuffer.data(), buffer, static_cast<std::size_t>(FrameBufferSize));
        ++FrameNumber;
        LatestFrameReady = true;
    }

    Rend* R = p ? p->pRend : nullptr;
    if (R)
        R->flushFrame();
    glBindTexture(GL_TEXTURE_2D, TexID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (!TextureInitialized) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureWidth, TextureHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, buffer);
        TextureInitialized = true;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TextureWidth, TextureHeight, GL_BGRA, GL_UNSIGNED_BYTE, buffer);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    const auto Now = std::chrono::steady_clock::now();
    if (DebugFpsWindowStart == std::chrono::steady_clock::time_point{}) {
        DebugFpsWindowStart = Now;
        DebugFpsWindowFrames = 1;
    } else {
        ++DebugFpsWindowFrames;
    }
    const double Elapsed = std::chrono::duration<double>(Now - DebugFpsWindowStart).count();
    if (Elapsed >= 1.0) {
        DebugUploadFps = DebugFpsWindowFrames / Elapsed;
        DebugFpsWindowStart = Now;
        DebugFpsWindowFrames = 0;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (R)
        R->invalidateGLStateCache();
}

void GLVideo::Render(double X, double Y)
{
    UpdateTexture();
    StoreDamageRect(X, Y);
    if (!p || !p->pRend)
        return;
    Rend& R = *p->pRend;
    if (!R.beginFrame())
        return;
    R.drawTexturedQuad(TexID, static_cast<float>(X + X1), static_cast<float>(Y + Y1), static_cast<float>(X + X2),
                       static_cast<float>(Y + Y2), 0.0f, 0.0f, 1.0f, 1.0f, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f,
                       false);
    R.endFrame();
}

void GLVideo::StoreDamageRect(double X, double Y)
{
    DamageX1 = static_cast<float>(X + std::min(X1, X2));
    DamageX2 = static_cast<float>(X + std::max(X1, X2));
    DamageYTop = static_cast<float>(Y + std::max(Y1, Y2));
    DamageYBottom = static_cast<float>(Y + std::min(Y1, Y2));
}

void GLVideo::ReportFrameDamage()
{
    if (p && p->pRend)
        p->pRend->invalidateRectNDC(DamageX1, DamageYTop, DamageX2, DamageYBottom, RenderDamageReason::Animation);
}

void GLVideo::SetAudioPCMCallback(AudioPCMCallbackFn Callback)
{
    {
        std::lock_guard<std::mutex> Lock(AudioPCMCallbackMutex);
        AudioPCMCallback.swap(Callback);
    }
    // The old tap is destroyed here, outside the lock.
}

void GLVideo::SetAudioOutputEnabled(bool bEnabled)
{
    bAudioOutputEnabled = bEnabled;
    if (AudioPlayer)
        AudioPlayer->SetActive(bEnabled && bPlaying && !bPaused);
}

// --- Source recorder: until a recording can be started, nothing records ----------------------

bool GLVideo::IsRecording() const
{
    return bRecording;
}

bool GLVideo::QueueRecordingFrameRef(const AVFrame* Frame, std::int64_t PtsUs)
{
    (void)Frame;
    (void)PtsUs;
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return false;
}

bool GLVideo::QueueRecordingAudioFrameRef(const AVFrame* Frame, std::int64_t PtsUs)
{
    (void)Frame;
    (void)PtsUs;
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return false;
}

bool GLVideo::StopRecording(RecordingStatus& OutStatus, std::string& OutError, bool bNotify)
{
    (void)OutStatus;
    (void)bNotify;
    OutError.clear();
    return false;
}

// --- Audio envelope and timeline thumbnails --------------------------------------------------

void GLVideo::ResetAudioEnvelope()
{
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    AudioEnvelopeBuckets.clear();
    AudioEnvelopeMipLevels.clear();
    bAudioEnvelopeMipDirty = true;
    bAudioEnvelopeAvailable = false;
}

void GLVideo::StartAudioEnvelopePreload() {}
void GLVideo::StopAudioEnvelopePreload() {}
void GLVideo::StartTimelineThumbnailPreload() {}
void GLVideo::StopTimelineThumbnailPreload() {}
