// GLVideo: opening a file, releasing it, the texture upload, drawing, the audio tap and
// output switch.
//
// Sections, in order: [Still frame], [Debug text], [PNG snapshot]
#include "video/glvideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

// Has to be defined before glext.h is included, which declares the prototypes of the newer GL
// functions only under this macro.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "deck/pipewire_player.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_image.h"
#include "services/app_paths.h"
#include "services/media_chunk_sizes.h"
#include "services/numbered_file.h"
#include "text/glcolor.h"
#include "ui/glchild_tree.h"
#include "video/glvideo_internal.h"

namespace GLVideoRules {

// Turns a stream's rate into frames per second and a frame length in microseconds. 30000/1001
// gives about 29.97 and a duration of 33367. A zero numerator or denominator, or a rate outside 1
// to 240, leaves the defaults of FrameTiming, so a rate such as 90000/1, which is really a time
// base, does not produce 11 us frames.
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

// Chooses between the audio clock and the fallback timer; the second member of the result is true
// when the timer's side was taken. The tests run in order, and later ones rely on the earlier ones
// having failed. With LastUs 5000000 and audio at 4950000, the audio is kept while the timer is at
// 5250000 or less, and the timer wins beyond that.
ClockChoice ChooseRunningClock(std::int64_t FallbackUs, std::int64_t LastUs, bool bHaveAudio, std::int64_t AudioUs)
{
    // An audio time of 0 or less counts as an output that has not started, so the timer carries
    // the clock until the first real value arrives.
    if (!bHaveAudio || AudioUs <= 0)
        return {FallbackUs, true};
    // A negative last value means there is nothing yet to compare with, so the jump and stall
    // tests below would be meaningless.
    if (LastUs < 0)
        return {AudioUs, false};
    // Never more than 100 ms back.
    if (AudioUs + 100000 < LastUs)
        return {std::max(FallbackUs, LastUs), true};
    // Progress of more than 2 ms proves that the audio is moving; it is then believed however far
    // the timer has drifted from it.
    if (LastUs + 2000 < AudioUs)
        return {AudioUs, false};
    if (LastUs + 250000 >= FallbackUs)
        return {AudioUs, false};
    // The audio stalls while the timer runs on: the output is not moving.
    return {FallbackUs, true};
}

// All conditions must hold: 31 or more frames queued and the newest more than 0.5 s ahead of the
// clock. The count alone would not do, since at 120 frames per second 31 frames are only about a
// quarter of a second. A negative newest time means no pressure.
bool ClockBackPressure(std::size_t QueuedFrames, std::int64_t NewestPtsUs, std::int64_t ClockUs)
{
    return NewestPtsUs >= 0 && QueuedFrames > 30 && NewestPtsUs - ClockUs > 500000;
}

// Needs a surplus on both sides, at least 26 frames and more than one second of audio. Either one
// alone gives no pressure, so a full picture queue cannot hold back audio that is about to run
// dry.
bool AudioBackPressure(bool bHaveAudioPlayer, std::size_t QueuedFrames, double QueuedAudioSeconds)
{
    return bHaveAudioPlayer && QueuedFrames > 25 && QueuedAudioSeconds > 1.0;
}

// Keeps queued times strictly rising. A repeated or backward time becomes the last one plus a
// frame length: 100000 after 100000 with a length of 33367 gives 133367. The length counts as at
// least 1, so that a zero duration still moves on. With the last time at -1, a first frame at 0
// passes unchanged.
std::int64_t MonotonicPtsUs(std::int64_t PtsUs, std::int64_t LastQueuedPtsUs, std::int64_t FrameDurationUs)
{
    if (PtsUs <= LastQueuedPtsUs)
        return LastQueuedPtsUs + std::max<std::int64_t>(FrameDurationUs, 1);
    return PtsUs;
}

// True for a frame that has ended by the target. With a target of 1000000 and a duration of 40000,
// a frame at 960000 is before it, while one at 960001 still covers it and is kept. A negative
// target means no seek is pending and rejects nothing.
bool BeforeSeekTarget(std::int64_t PtsUs, std::int64_t DurationUs, std::int64_t TargetUs)
{
    return TargetUs >= 0 && PtsUs + std::max<std::int64_t>(DurationUs, 1) <= TargetUs;
}

// Width to height as shown, with non-square pixels counted in: 720x576 with 16:15 pixels gives
// 1.25 * 16/15 = 1.333. A missing pixel shape counts as square. The result 0 stands for an unknown
// aspect, which FitToAspect answers by leaving its rectangle as it is.
double DisplayAspect(int Width, int Height, AVRational SampleAspect)
{
    if (Width < 1 || Height < 1)
        return 0.0;
    double Aspect = static_cast<double>(Width) / static_cast<double>(Height);
    if (SampleAspect.num > 0 && SampleAspect.den > 0)
        Aspect *= static_cast<double>(SampleAspect.num) / static_cast<double>(SampleAspect.den);
    return Aspect;
}

// Shrinks the rectangle about its centre until it has the picture's aspect. An area from -1 to 1
// on both axes in a 1000x1000 window with aspect 2 is 1000x1000 pixels; the height is halved, so Y
// runs from -0.5 to 0.5.
PictureRect FitToAspect(double X1, double Y1, double X2, double Y2, double Aspect, double WidthPx, double HeightPx)
{
    // NDC units differ in size on the two axes: the aspect is compared in pixels.
    const double AreaW = std::fabs(X2 - X1) * 0.5 * WidthPx, AreaH = std::fabs(Y2 - Y1) * 0.5 * HeightPx;
    // Written as negated comparisons so that NaN is caught as well; the rectangle comes back
    // unchanged instead of being divided by zero below.
    if (!(Aspect > 0.0) || !std::isfinite(Aspect) || !(AreaW > 0.0) || !(AreaH > 0.0))
        return {X1, Y1, X2, Y2};
    double ScaleX = 1.0, ScaleY = 1.0;
    // Just one axis is reduced and the other keeps its scale of 1, so the picture never grows
    // beyond the area.
    if (AreaW > AreaH * Aspect)
        ScaleX = AreaH * Aspect / AreaW;
    else
        ScaleY = AreaW / Aspect / AreaH;
    // Each corner is scaled from the centre with its sign kept, so rectangles given with swapped
    // corners keep their orientation.
    const double CX = 0.5 * (X1 + X2), CY = 0.5 * (Y1 + Y2);
    return {CX + (X1 - CX) * ScaleX, CY + (Y1 - CY) * ScaleY, CX + (X2 - CX) * ScaleX, CY + (Y2 - CY) * ScaleY};
}

} // namespace GLVideoRules

namespace GLVideoInternal {

// The frame's time in microseconds from the start of the file. With a time base of 1/90000, a
// timestamp of 180000 is 2000000; a file start of 500000 makes it 1500000. The decoder's best
// estimate comes first, then the frame's own time, then 0. Times before the file's start are
// raised to 0, so the result is never negative.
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
    // FFmpeg gives the container's start time in microseconds already, so it is subtracted after
    // the rescaling, not before.
    if (Format->start_time != AV_NOPTS_VALUE)
        Us -= Format->start_time;
    return Us < 0 ? 0 : Us;
}

// Takes a plain int because AVFrame stores its format as one, with -1 for none. Numbers without a
// pixel format descriptor are turned down before swscale is asked.
bool ScalableFormat(int Format)
{
    return Format >= 0 && av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Format)) &&
           sws_isSupportedInput(static_cast<AVPixelFormat>(Format)) > 0;
}

// Tries the average rate, then the base rate, then FFmpeg's guess. The guess may still be 0/1,
// which TimingForRate answers with its defaults.
AVRational StreamFrameRate(AVFormatContext* Format, AVStream* Stream)
{
    AVRational Rate = Stream->avg_frame_rate;
    if (Rate.num == 0 || Rate.den == 0)
        Rate = Stream->r_frame_rate;
    if (Rate.num == 0 || Rate.den == 0)
        Rate = av_guess_frame_rate(Format, Stream, nullptr);
    return Rate;
}

// The bound falls with the size of the file, so a small file cannot have a huge picture allocated
// merely by declaring one.
std::int64_t MaxPicturePixels(std::int64_t FileBytes)
{
    return std::min(kMaxPicturePixels, PicturePixelsHeldBy(FileBytes));
}

// The product is formed in 64 bits: 50000 x 50000 is 2500000000, which no longer fits a 32-bit
// int.
bool PictureTooLarge(int Width, int Height, std::int64_t FileBytes)
{
    return Width > kMaxPictureSide || Height > kMaxPictureSide ||
           std::int64_t(Width) * std::int64_t(Height) > MaxPicturePixels(FileBytes);
}

// Reports -1 for an unknown size, whether there is no input, the input cannot tell, or it says 0,
// so callers have one value to handle.
std::int64_t InputFileBytes(AVFormatContext* Format)
{
    const std::int64_t Bytes = Format && Format->pb ? avio_size(Format->pb) : -1;
    return Bytes > 0 ? Bytes : -1;
}

// Returns an opened decoder that the caller must free, or null. A context that could not be
// configured or opened is freed here, so no half-built one gets out.
AVCodecContext* OpenStreamDecoder(const AVCodecParameters* Parameters, bool bPictureThreads, std::int64_t MaxPixels)
{
    if (!Parameters)
        return nullptr;
    const AVCodec* Codec = avcodec_find_decoder(Parameters->codec_id);
    if (!Codec)
        return nullptr;
    AVCodecContext* Context = avcodec_alloc_context3(Codec);
    if (!Context)
        return nullptr;
    if (avcodec_parameters_to_context(Context, Parameters) >= 0) {
        // A stream may change its size after the first frame: the decoder refuses one beyond the bound.
        Context->max_pixels = std::clamp<std::int64_t>(MaxPixels, 1, kMaxPicturePixels);
        // These settings count only when made before avcodec_open2. A thread count of 0 lets
        // FFmpeg choose. Frame threads hand pictures out late, which is why ShowStillFrameLocked
        // has to drain the decoder near the end of a file.
        if (bPictureThreads) {
            Context->flags2 |= AV_CODEC_FLAG2_FAST;
            Context->thread_count = 0;
            Context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        if (avcodec_open2(Context, Codec, nullptr) >= 0)
            return Context;
    }
    avcodec_free_context(&Context);
    return nullptr;
}

void FlushDecoder(AVCodecContext* Codec)
{
    if (Codec && avcodec_is_open(Codec))
        avcodec_flush_buffers(Codec);
}

// The entries hold raw AVFrame pointers that clear() would not free, so each is released first. It
// takes VideoQueueMutex itself: a caller already holding that mutex would deadlock.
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

namespace {
// Shared by all instances and atomic, so players created on different threads still get different
// serials. The increment comes before the value is used, so the first serial is 1.
std::atomic<std::uint64_t> gGLVideoInstanceSerials{0};
} // namespace

GLVideo::GLVideo() : InstanceSerial(++gGLVideoInstanceSerials)
{
    FallbackStart.store(std::chrono::steady_clock::now());
}

// Ends the background work. The texture and the FFmpeg objects are released by Destroy, which the
// owner calls beforehand, while the GL context is still current.
GLVideo::~GLVideo()
{
    Stop();
    DestroyRecordingSession();
    StopAudioEnvelopePreload();
    StopTimelineThumbnailPreload();
}

// Opens the file, then the decoders, then what depends on them: texture, shared frame buffer,
// audio player, preloads and clock. Needs a current GL context. On failure OpenError holds the
// reason, and whatever was already opened stays in the members until Destroy.
bool GLVideo::Init()
{
    OpenError.clear();
    // Before the demuxer: it would allocate what such a file claims.
    if (MediaChunks::FindOversizedChunkInFile(pFilename)) {
        Core::Info("Refused video file \"%s\": %s\n", pFilename.c_str(),
                   MediaChunks::ClaimsMoreThanHeldText(pFilename).c_str());
        OpenError = std::string("it ") + MediaChunks::kClaimsMoreThanHeld;
        return false;
    }
    // When this fails FFmpeg frees the context and sets the pointer to null, so there is nothing
    // to close here.
    if (avformat_open_input(&formatContext, pFilename.c_str(), nullptr, nullptr) < 0) {
        Core::Info("Could not open video file \"%s\"\n", pFilename.c_str());
        OpenError = "the file does not open";
        return false;
    }
    if (!OpenDecoders())
        return false;

    // -1 rather than 0: a first frame at time 0 has to count as later than the last queued one.
    LastQueuedVideoPtsUs = -1;
    FrameNumber = 0;
    glGenTextures(1, &TexID);
    // Makes the first upload allocate the texture's storage; later ones just replace its pixels.
    TextureInitialized = false;
    // UpdateTexture skips a frame whose time equals this one, so 0 here would swallow a first
    // frame at time 0.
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

    // A resampler exists only when all of the audio setup in OpenDecoders succeeded, so this one
    // test stands for the whole chain.
    if (audioSwr) {
        AudioPlayer = std::make_unique<PipeWirePlayer>();
        if (!AudioPlayer->Init(audioOutSampleRate, audioOutChannels)) {
            // Dropping the player makes a null AudioPlayer the single sign of silence that the
            // other methods test.
            AudioPlayer.reset();
            Core::Info("PipeWire audio init failed (continuing without audio)\n");
        }
    }

    // Started after OpenDecoders, which sets the stream index tested here and resets the envelope
    // that the audio preload fills.
    if (bAuxiliaryPreloadsEnabled) {
        if (audioStreamIndex >= 0)
            StartAudioEnvelopePreload();
        StartTimelineThumbnailPreload();
    }

    AudioClockValid = false;
    UsingFallbackClock = true;
    RestartFallbackTimer(0);
    return true;
}

// Fills the decoding members from an already open formatContext. A failed step returns at once and
// frees nothing allocated before it: Destroy does that. The members are expected to be empty on
// entry, since their old pointers would be overwritten.
bool GLVideo::OpenDecoders()
{
    OpenError.clear();
    if (!formatContext) {
        OpenError = "the file does not open";
        return false;
    }
    if (avformat_find_stream_info(formatContext, nullptr) < 0) {
        Core::Info("Could not find stream information\n");
        OpenError = "its streams cannot be read";
        return false;
    }
    ResetAudioEnvelope();

    videoStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // FFmpeg reports a missing stream with various negative codes; they are folded into -1, the
    // one value used for "none".
    if (videoStreamIndex < 0) {
        videoStreamIndex = -1;
        Core::Info("Could not find video stream\n");
        OpenError = "it holds no video stream";
        return false;
    }
    // Naming the video stream as related makes FFmpeg prefer audio from the same program, which
    // matters in files that carry several.
    audioStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_AUDIO, -1, videoStreamIndex, nullptr, 0);
    if (audioStreamIndex < 0)
        audioStreamIndex = -1;

    AVStream* VideoStream = formatContext->streams[videoStreamIndex];
    // Asked separately from the open below, so that an unsupported codec and a decoder that fails
    // to start give different messages.
    if (!avcodec_find_decoder(VideoStream->codecpar->codec_id)) {
        Core::Info("Unsupported video codec\n");
        OpenError = "its video codec is not supported";
        return false;
    }
    const std::int64_t FileBytes = GLVideoInternal::InputFileBytes(formatContext);
    const auto TooLarge = [this, FileBytes](int Width, int Height) {
        if (!GLVideoInternal::PictureTooLarge(Width, Height, FileBytes))
            return false;
        Core::Info("Video picture %dx%d is too large\n", Width, Height);
        OpenError = GLVideoInternal::kPictureTooLarge;
        return true;
    };
    // Before any buffer is sized by it (the decoder's own open would only drop such a size).
    if (TooLarge(VideoStream->codecpar->width, VideoStream->codecpar->height))
        return false;
    // A context that failed to open is freed here: the teardown after a failed open must not
    // meet a decoder FFmpeg never set up.
    codecContext =
        GLVideoInternal::OpenStreamDecoder(VideoStream->codecpar, true, GLVideoInternal::MaxPicturePixels(FileBytes));
    if (!codecContext) {
        Core::Info("Could not open video codec\n");
        OpenError = "its video decoder does not open";
        return false;
    }

    frame = av_frame_alloc();
    frameRGB = av_frame_alloc();
    if (!frame || !frameRGB) {
        Core::Info("Could not allocate video frames\n");
        OpenError = "out of memory";
        return false;
    }

    const int Width = codecContext->width;
    const int Height = codecContext->height;
    // Tested again because the opened decoder may report another size than the container declared,
    // and the buffer is sized by this one.
    if (TooLarge(Width, Height))
        return false;
    // Alignment 1 means rows without padding: 1920x1080 takes 1920 * 1080 * 4 = 8294400 bytes. The
    // texture upload relies on this tight layout.
    FrameBufferSize = av_image_get_buffer_size(AV_PIX_FMT_BGRA, Width, Height, 1);
    if (FrameBufferSize < 0) {
        FrameBufferSize = 0;
        Core::Info("Could not calculate video buffer size\n");
        OpenError = "its picture size is not valid";
        return false;
    }
    buffer = static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(FrameBufferSize)));
    if (!buffer) {
        Core::Info("Could not allocate video buffer\n");
        OpenError = "out of memory";
        return false;
    }
    // This only points frameRGB into the buffer. The frame does not own those bytes, so Destroy
    // frees the two separately.
    if (av_image_fill_arrays(frameRGB->data, frameRGB->linesize, buffer, AV_PIX_FMT_BGRA, Width, Height, 1) < 0) {
        Core::Info("Could not setup RGB frame\n");
        OpenError = "its picture size is not valid";
        return false;
    }
    TextureWidth = Width;
    TextureHeight = Height;
    PictureAspect =
        GLVideoRules::DisplayAspect(Width, Height, av_guess_sample_aspect_ratio(formatContext, VideoStream, nullptr));

    // A format the stream information left open is taken from the first frame instead.
    if (codecContext->pix_fmt != AV_PIX_FMT_NONE) {
        if (GLVideoInternal::ScalableFormat(codecContext->pix_fmt))
            swsContext = sws_getContext(Width, Height, codecContext->pix_fmt, Width, Height, AV_PIX_FMT_BGRA,
                                        SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // Also reached when the format is known but not scalable, because no scaler was created
        // above.
        if (!swsContext) {
            Core::Info("Could not create video scaler\n");
            OpenError = "its pixel format cannot be converted";
            return false;
        }
    }

    const GLVideoRules::FrameTiming Timing =
        GLVideoRules::TimingForRate(GLVideoInternal::StreamFrameRate(formatContext, VideoStream));
    FrameRate = Timing.FrameRate;
    ApproxVideoFrameDurationUs = Timing.FrameDurationUs;

    // Audio: any failure leaves the file silent, never unopened.
    if (audioStreamIndex >= 0) {
        audioCodecContext =
            GLVideoInternal::OpenStreamDecoder(formatContext->streams[audioStreamIndex]->codecpar, false);
        bool bOpen = audioCodecContext != nullptr;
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
                // Rate and channel layout stay those of the decoder; just the samples change, to
                // interleaved floats. PipeWirePlayer is later started with the same rate and
                // channel count.
                const bool bResampler =
                    swr_alloc_set_opts2(&audioSwr, &audioOutChLayout, AV_SAMPLE_FMT_FLT, audioOutSampleRate,
                                        &audioCodecContext->ch_layout, audioCodecContext->sample_fmt,
                                        audioCodecContext->sample_rate, 0, nullptr) >= 0 &&
                    swr_init(audioSwr) >= 0;
                if (!bResampler) {
                    // Also sets audioSwr to null, which Init reads as "no audio"; the open itself
                    // still succeeds.
                    swr_free(&audioSwr);
                    Core::Info("Audio resampler init failed (continuing without audio)\n");
                }
            }
        }
    }
    return true;
}

// Playback and both preloads are stopped before anything they might use is freed. The pointers end
// up null and the indices at -1, so a second call finds nothing left to free. Needs the GL context
// for the texture.
void GLVideo::Destroy()
{
    Stop();
    StopAudioEnvelopePreload();
    StopTimelineThumbnailPreload();
    {
        std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
        AudioEnvelopeBuckets.clear();
        AudioEnvelopeMipLevels.clear();
        AudioEnvelopeHeldBucketSec = AudioEnvelopeBucketSec;
        bAudioEnvelopeMipDirty = true;
        bAudioEnvelopeAvailable = false;
    }
    {
        std::lock_guard<std::mutex> Lock(TimelineThumbnailMutex);
        TimelineThumbnails.clear();
        // The revision changes under the same lock as the list, so a reader that compares
        // revisions cannot mistake the emptied list for the old one.
        TimelineThumbnailRevision = NextTimelineThumbnailRevision();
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
    // sws_freeContext takes the pointer by value, unlike the other frees here, so it is cleared by
    // hand. A stale one would be handed to sws_getCachedContext after the next open.
    swsContext = nullptr;
    av_frame_free(&VideoDisplayFrame);
    av_frame_free(&frameRGB);
    av_frame_free(&frame);
    av_freep(&buffer);
    FrameBufferSize = 0;
    PictureAspect = 0.0;
    avcodec_free_context(&codecContext);
    avformat_close_input(&formatContext);
    // The packet is a member held by value: its data is released, but the packet itself is not
    // freed.
    av_packet_unref(&packet);
    videoStreamIndex = -1;
    audioStreamIndex = -1;
}

// Writes the frame into the shared buffer through frameRGB, always at the texture's size: a
// 1280x720 frame in a stream opened at 1920x1080 is scaled up. On success the previous contents
// are gone, so a caller that still needs them must copy them first.
bool GLVideo::ConvertFrameToBGRA(const AVFrame* Source)
{
    if (!Source || !buffer || !frameRGB || TextureWidth < 1 || TextureHeight < 1)
        return false;
    if (Source->width < 1 || Source->height < 1 || !GLVideoInternal::ScalableFormat(Source->format))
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

// Picks the frame that fits the clock, converts it, publishes a copy and uploads it. The chosen
// frame stays at the front of the queue, where ScheduleNextPicture expects it.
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
    // av_frame_ref needs an empty destination; without this the reference from the previous call
    // would leak.
    av_frame_unref(VideoDisplayFrame);

    std::int64_t FrontPts = 0;
    {
        std::lock_guard<std::mutex> Lock(VideoQueueMutex);
        if (VideoQueue.empty())
            return;
        // The front is read right after the loop, so the count returned here has to leave at least
        // one entry.
        const std::size_t Drop = GLVideoRules::FramesToDrop(VideoQueue, Clock, ApproxVideoFrameDurationUs);
        for (std::size_t Index = 0; Index < Drop; ++Index) {
            av_frame_free(&VideoQueue.front().frameRef);
            VideoQueue.pop_front();
        }
        const QueuedVideoFrame& Front = VideoQueue.front();
        // A reference instead of a copy of the pixels: it keeps the picture alive once the lock is
        // released, so the slow conversion runs without holding up whoever fills the queue.
        if (!Front.frameRef || av_frame_ref(VideoDisplayFrame, Front.frameRef) < 0)
            return;
        FrontPts = Front.ptsUs;
    }
    if (FrontPts >= 0 && FrontPts == LastUploadedPtsUs)
        return;
    // Recorded before the conversion, so a frame that cannot be converted is tried once and not
    // again on every redraw.
    LastUploadedPtsUs = FrontPts;
    if (!ConvertFrameToBGRA(VideoDisplayFrame))
        return;
    PublishBuffer();
    UploadBufferToTexture();
    if (bPlaying && !bPaused)
        ++PresentedFrames;
}

// Pixels, frame number and ready flag change under one lock, so a reader holding FrameMutex sees
// them as a matching set.
void GLVideo::PublishBuffer()
{
    std::lock_guard<std::mutex> Lock(FrameMutex);
    LatestFrameBuffer.resize(static_cast<std::size_t>(FrameBufferSize));
    std::memcpy(LatestFrameBuffer.data(), buffer, static_cast<std::size_t>(FrameBufferSize));
    ++FrameNumber;
    LatestFrameReady = true;
}

void GLVideo::UploadBufferToTexture()
{
    Rend* R = p ? p->pRend : nullptr;
    // Draws the renderer still holds back are sent before the raw GL calls below change the bound
    // texture.
    if (R)
        R->flushFrame();
    glBindTexture(GL_TEXTURE_2D, TexID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A row length of 0 makes GL take the upload's width as the row width, which fits the unpadded
    // buffer.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The storage is allocated once. Replacing the contents is enough afterwards, since every
    // converted picture has the size fixed at opening.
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
    // The rate is refreshed by the first upload at least a second into the window, and divided by
    // the real time: 30 uploads in 1.2 s give 25. Without uploads it keeps its last value.
    if (Elapsed >= 1.0) {
        DebugUploadFps = DebugFpsWindowFrames / Elapsed;
        DebugFpsWindowStart = Now;
        DebugFpsWindowFrames = 0;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The calls above went past the renderer, so its record of the GL state no longer holds and
    // must be dropped.
    if (R)
        R->invalidateGLStateCache();
}

// The order matters: UpdateTexture brings the shown frame to the front of the queue, and
// StoreDamageRect sets the area that ScheduleNextPicture may report at once. The first three steps
// run even without a renderer.
void GLVideo::Render(double X, double Y)
{
    UpdateTexture();
    StoreDamageRect(X, Y);
    ScheduleNextPicture();
    if (!p || !p->pRend)
        return;
    Rend& R = *p->pRend;
    if (!R.beginFrame())
        return;
    double WidthPx = 1.0, HeightPx = 1.0;
    DrawableSizePx(WidthPx, HeightPx);
    // Fitted to the widget's own rectangle, with the offsets added afterwards; a shift changes
    // neither size nor aspect.
    const GLVideoRules::PictureRect At = GLVideoRules::FitToAspect(X1, Y1, X2, Y2, PictureAspect, WidthPx, HeightPx);
    R.drawTexturedQuad(TexID, static_cast<float>(X + At.X1), static_cast<float>(Y + At.Y1),
                       static_cast<float>(X + At.X2), static_cast<float>(Y + At.Y2), 0.0f, 0.0f, 1.0f, 1.0f,
                       GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
    R.endFrame();
}

// Remembers the whole widget area, not just the fitted picture. The corners may come in either
// order, and Y grows upwards: Y1 -0.5, Y2 0.8 and an offset of 0.1 give a top of 0.9 and a bottom
// of -0.4.
void GLVideo::StoreDamageRect(double X, double Y)
{
    DamageX1 = static_cast<float>(X + std::min(X1, X2));
    DamageX2 = static_cast<float>(X + std::max(X1, X2));
    DamageYTop = static_cast<float>(Y + std::max(Y1, Y2));
    DamageYBottom = static_cast<float>(Y + std::min(Y1, Y2));
}

// Asks for a redraw when the next queued picture is due, so that playback does not need constant
// redrawing. With the next picture at 2040000, a frame length of 40000 and the clock at 2000000,
// the wait is 2040000 - 20000 - 2000000 = 20000 us.
void GLVideo::ScheduleNextPicture()
{
    if (!bPlaying || bPaused || !p || !p->pRend)
        return;
    std::int64_t NextPts = -1;
    {
        std::lock_guard<std::mutex> Lock(VideoQueueMutex);
        // Entry 0 is the picture on screen, so the next one is entry 1, and a single entry has no
        // successor.
        if (VideoQueue.size() >= 2)
            NextPts = VideoQueue[1].ptsUs;
    }
    // Without a next picture queued, the decode thread reports it when it comes.
    if (NextPts < 0)
        return;
    // UpdateTexture takes the next picture from half a frame before its time on.
    const std::int64_t Half = std::max<std::int64_t>(ApproxVideoFrameDurationUs, 0) / 2;
    const std::int64_t WaitUs = NextPts - Half - GetAudioClockUs();
    // The picture is already due, so the redraw is requested now instead of for a moment in the
    // past.
    if (WaitUs <= 0) {
        ReportFrameDamage();
        return;
    }
    p->pRend->invalidateFullFrameAt(std::chrono::steady_clock::now() + std::chrono::microseconds(WaitUs),
                                    RenderDamageReason::Animation);
}

void GLVideo::ReportFrameDamage()
{
    if (p && p->pRend)
        p->pRend->invalidateRectNDC(DamageX1, DamageYTop, DamageX2, DamageYBottom, RenderDamageReason::Animation);
}

// The swap leaves the old tap in the parameter. Destroying it under the lock could deadlock if its
// destructor needed the same mutex.
void GLVideo::SetAudioPCMCallback(AudioPCMCallbackFn Callback)
{
    {
        std::lock_guard<std::mutex> Lock(AudioPCMCallbackMutex);
        AudioPCMCallback.swap(Callback);
    }
    // The old tap is destroyed here, outside the lock.
}

// The wish is stored even without a player or while paused; the player is made active only when
// playback is really running.
void GLVideo::SetAudioOutputEnabled(bool bEnabled)
{
    bAudioOutputEnabled = bEnabled;
    if (AudioPlayer)
        AudioPlayer->SetActive(bEnabled && bPlaying && !bPaused);
}

// ----
// [Still frame]
// ----

bool GLVideo::LoadStaticFrameAtSeconds(double Seconds)
{
    if (!formatContext || !codecContext || !frameRGB || !buffer || FrameBufferSize < 1 || videoStreamIndex < 0)
        return false;
    // The still reads through the same demuxer and decoder as playback, so playback has to end
    // first.
    if (bPlaying)
        Stop();

    // std::clamp would let NaN through, and rounding it to an integer has no defined result.
    // Infinities also become 0.
    if (!std::isfinite(Seconds))
        Seconds = 0.0;
    const double Duration =
        formatContext->duration != AV_NOPTS_VALUE ? static_cast<double>(formatContext->duration) / 1000000.0 : 0.0;
    // Stops 1 ms short of the end so that a frame can still be found: 12 s in a 10 s file becomes
    // 9.999 s. The inner maximum keeps the upper bound from going below 0 in files shorter than
    // that.
    if (Duration > 0.0)
        Seconds = std::clamp(Seconds, 0.0, std::max(Duration - 0.001, 0.0));
    else if (Seconds < 0.0)
        Seconds = 0.0;
    const std::int64_t Target = std::llround(Seconds * 1000000.0);

    std::lock_guard<std::mutex> Lock(DecodeMutex);
    // The still's reading leaves the demuxer past its packets either way.
    bSeekOnPlay = true;
    // On failure the clock values and the pause state below stay as they were.
    if (!ShowStillFrameLocked(Target))
        return false;
    // The clocks take the requested time, not that of the frame found, so playback goes on from
    // where the caller asked.
    SeekValue = Target;
    FrozenClockUs = Target;
    LastRunningClockUs = Target;
    RestartFallbackTimer(Target);
    AudioClockValid = false;
    UsingFallbackClock = true;
    bPaused = true;
    return true;
}

// The caller holds DecodeMutex. Seeks to a key frame at or before the target, decodes forward
// while keeping the nearest picture, then publishes and uploads it. False when the seek fails or
// no frame could be converted; the published picture and the texture are then unchanged.
bool GLVideo::ShowStillFrameLocked(std::int64_t Target)
{
    AVFrame* Work = av_frame_alloc();
    if (!Work)
        return false;

    // The target counts from the start of the file, but a seek without a stream uses the
    // container's own timeline. A target of 2000000 in a file starting at 500000 seeks to 2500000.
    const std::int64_t Start = formatContext->start_time != AV_NOPTS_VALUE ? formatContext->start_time : 0;
    if (av_seek_frame(formatContext, -1, Target + Start, AVSEEK_FLAG_BACKWARD) < 0) {
        const AVRational Base = formatContext->streams[videoStreamIndex]->time_base;
        if (av_seek_frame(formatContext, videoStreamIndex, av_rescale_q(Target, AVRational{1, 1000000}, Base),
                          AVSEEK_FLAG_BACKWARD) < 0) {
            av_frame_free(&Work);
            return false;
        }
    }
    // Done only once a seek has worked, so a failed one leaves the pipeline alone.
    ResetPipeline();

    // Every conversion overwrites the shared buffer, so the best picture is kept apart and copied
    // back at the end.
    std::vector<std::uint8_t> Best;
    std::int64_t BestPts = -1;
    std::int64_t BestDistance = 0;
    bool bDone = false;
    // Keeps the frame when it is nearer than the best so far (ties keep the earlier one);
    // done once a frame at or after the target has been seen.
    auto Consider = [&]() {
        const std::int64_t Pts = FramePtsUs(formatContext, videoStreamIndex, Work);
        const std::int64_t Distance = Pts > Target ? Pts - Target : Target - Pts;
        // With a target of 1000000, a frame at 970000 is 30000 away and one at 1010000 only 10000,
        // so the second replaces the first. A frame that cannot be converted never becomes the
        // best, but it can still end the search below.
        if ((BestPts < 0 || Distance < BestDistance) && ConvertFrameToBGRA(Work)) {
            Best.assign(buffer, buffer + FrameBufferSize);
            BestPts = Pts;
            BestDistance = Distance;
        }
        if (Pts >= Target)
            bDone = true;
    };

    AVPacket* Packet = av_packet_alloc();
    // The limit counts packets of all streams, audio included. It bounds the work when the target
    // lies far behind the key frame; the nearest picture found by then is used.
    for (int Count = 0; Packet && Count < 1000 && !bDone; ++Count) {
        if (av_read_frame(formatContext, Packet) < 0)
            break;
        // One packet may yield no frame or several, hence the inner loop. A packet the decoder
        // refuses is passed over and reading goes on.
        if (Packet->stream_index == videoStreamIndex && avcodec_send_packet(codecContext, Packet) >= 0)
            while (!bDone && avcodec_receive_frame(codecContext, Work) >= 0) {
                Consider();
                av_frame_unref(Work);
            }
        av_packet_unref(Packet);
    }
    av_packet_free(&Packet);
    // The decoder holds frames back (frame threads, reordering): near the end of the file
    // the nearest one may still be in it, so it is drained whenever the target was not
    // passed, not only when nothing was found.
    if (!bDone && avcodec_send_packet(codecContext, nullptr) >= 0) {
        while (!bDone && avcodec_receive_frame(codecContext, Work) >= 0) {
            Consider();
            av_frame_unref(Work);
        }
        // A drained decoder takes packets again only after a flush.
        avcodec_flush_buffers(codecContext);
    }
    av_frame_free(&Work);
    if (BestPts < 0)
        return false;

    std::memcpy(buffer, Best.data(), std::min<std::size_t>(Best.size(), static_cast<std::size_t>(FrameBufferSize)));
    PublishBuffer();
    UploadBufferToTexture();

    // Marks a picture as shown, so SaveCurrentFramePNG accepts the still without looking for a
    // queued frame.
    LastUploadedPtsUs = BestPts;
    return true;
}

// ----
// [Debug text]
// ----

std::string GLVideo::DebugOverlayText()
{
    const std::int64_t Clock = GetAudioClockUs();
    std::size_t Queued = 0;
    std::int64_t Oldest = 0, Newest = 0;
    {
        // The values are copied under the lock and formatted outside it, so the text does not hold
        // up the queue's other users.
        std::lock_guard<std::mutex> Lock(VideoQueueMutex);
        Queued = VideoQueue.size();
        if (Queued > 0) {
            Oldest = VideoQueue.front().ptsUs;
            Newest = VideoQueue.back().ptsUs;
        }
    }
    auto Sec = [](std::int64_t Us) { return static_cast<double>(Us) / 1000000.0; };
    char Line[256];
    std::string Text = "VIDEO DEBUG\n";
    std::snprintf(Line, sizeof Line, "  audioClock: %.3f s (%s)\n", Sec(Clock),
                  UsingFallbackClock ? "fallback" : "pw");
    Text += Line;
    std::snprintf(Line, sizeof Line, "  videoQ:     %zu", Queued);
    Text += Line;
    // The distances are measured from the clock: with frames from 2.960 to 3.200 s and the clock
    // at 3.000, ahead is 0.200 and behind 0.040. An empty queue has no such times, so the part is
    // left out.
    if (Queued > 0) {
        std::snprintf(Line, sizeof Line, "  (ahead=%.3fs, behind=%.3fs)  [%.3f..%.3f s]", Sec(Newest - Clock),
                      Sec(Clock - Oldest), Sec(Oldest), Sec(Newest));
        Text += Line;
    }
    Text += "\n";
    if (LastUploadedPtsUs >= 0)
        std::snprintf(Line, sizeof Line, "  uploaded:   %.3f s  fps=%.1f\n", Sec(LastUploadedPtsUs), DebugUploadFps);
    else
        std::snprintf(Line, sizeof Line, "  uploaded:   (none)  fps=%.1f\n", DebugUploadFps);
    Text += Line;
    double Presented = 0.0, Queue = 0.0, PwPresented = 0.0, PwQueued = 0.0;
    if (AudioPlayer) {
        std::snprintf(Line, sizeof Line, "  audioFIFO:  %.3f s\n", AudioPlayer->QueuedSeconds());
        Text += Line;
    }
    if (AudioPlayer && AudioPlayer->GetStreamTime(&Presented, &Queue)) {
        AudioPlayer->GetStreamTimePWOnly(&PwPresented, &PwQueued);
        std::snprintf(Line, sizeof Line, "  pwTime:     presented=%.3f s  pwQueued=%.3f s  fifo=%.3f s\n", Presented,
                      PwQueued, AudioPlayer->QueuedSeconds());
        Text += Line;
    } else {
        Text += "  pwTime:     (unavailable)\n";
    }
    // Integer division cuts the fraction off: 33367 us shows as 33 ms.
    std::snprintf(Line, sizeof Line, "  frameDur:   %lld ms\n", static_cast<long long>(ApproxVideoFrameDurationUs / 1000));
    Text += Line;
    return Text;
}

// ----
// [PNG snapshot]
// ----

bool GLVideo::SaveCurrentFramePNG(std::string& OutSavePath, std::string& OutDisplayPath, std::string& OutError)
{
    // Cleared first, so after a failure the paths are empty and after success the error is.
    OutSavePath.clear();
    OutDisplayPath.clear();
    OutError.clear();
    if (!codecContext || !frameRGB || !buffer || FrameBufferSize < 1) {
        OutError = "No video frame available";
        return false;
    }
    // Nothing has been shown yet, so one update is tried, which may take a frame waiting in the
    // queue.
    if (LastUploadedPtsUs < 0)
        UpdateTexture();
    if (LastUploadedPtsUs < 0 || !buffer) {
        OutError = "No uploaded video frame available";
        return false;
    }

    const std::filesystem::path Directory = std::filesystem::path(AppPaths::RuntimeDir()) / "screenshots";
    std::error_code Error;
    std::filesystem::create_directories(Directory, Error);
    NumberedFile File;
    // The reservation already puts a file in place, so each later failure has to remove it again.
    if (Error || !ReserveNumberedFile(Directory.string(), "videoframe", ".png", File)) {
        OutError = "Could not create runtime/screenshots";
        return false;
    }

    // The buffer has the texture's size; crop values are kept inside it, leaving at least
    // one pixel each way.
    const int FullWidth = TextureWidth, FullHeight = TextureHeight;
    if (FullWidth < 1 || FullHeight < 1) {
        std::filesystem::remove(File.Path, Error);
        OutError = "Invalid video frame dimensions";
        return false;
    }
    std::size_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    if (VideoDisplayFrame) {
        Left = VideoDisplayFrame->crop_left;
        Right = VideoDisplayFrame->crop_right;
        Top = VideoDisplayFrame->crop_top;
        Bottom = VideoDisplayFrame->crop_bottom;
    }
    // Left and top are limited first, and right and bottom get what remains: with a width of 4 and
    // crops of 10 and 10, left becomes 3 and right 0, leaving one column.
    Left = std::min<std::size_t>(Left, static_cast<std::size_t>(FullWidth - 1));
    Right = std::min<std::size_t>(Right, static_cast<std::size_t>(FullWidth - 1) - Left);
    Top = std::min<std::size_t>(Top, static_cast<std::size_t>(FullHeight - 1));
    Bottom = std::min<std::size_t>(Bottom, static_cast<std::size_t>(FullHeight - 1) - Top);
    const int Width = FullWidth - static_cast<int>(Left + Right);
    const int Height = FullHeight - static_cast<int>(Top + Bottom);
    const std::size_t Stride = static_cast<std::size_t>(frameRGB->linesize[0]);

    // The PNG writer takes tight RGBA rows; the buffer's rows are BGRA.
    std::vector<std::uint8_t> Rgba(static_cast<std::size_t>(Width) * Height * 4);
    for (int Y = 0; Y < Height; ++Y) {
        // Starts each row behind the cropped part: Top whole rows down, then 4 bytes for each
        // pixel cropped on the left.
        const std::uint8_t* Source = buffer + (Top + Y) * Stride + Left * 4;
        std::uint8_t* Target = &Rgba[static_cast<std::size_t>(Y) * Width * 4];
        for (int X = 0; X < Width; ++X, Source += 4, Target += 4) {
            // Swaps blue and red: the bytes 10, 20, 30, 255 become 30, 20, 10, 255.
            Target[0] = Source[2];
            Target[1] = Source[1];
            Target[2] = Source[0];
            Target[3] = Source[3];
        }
    }
    const sdl_compat::SavePNGResult Result = sdl_compat::SavePNGFile(Rgba.data(), Width, Height, File.Path.c_str());
    if (Result != sdl_compat::SavePNGResult::Saved) {
        // The number stays used; the reserved (or half-written) file goes.
        std::filesystem::remove(File.Path, Error);
        OutError = (Result == sdl_compat::SavePNGResult::SurfaceFailed ? "Could not allocate video frame surface: "
                                                                        : "PNG save failed: ") +
                   sdl_compat::LastError();
        return false;
    }
    OutSavePath = File.Path;
    OutDisplayPath = NumberedFileDisplayPath(File.Path, AppPaths::ProjectRoot());
    return true;
}
