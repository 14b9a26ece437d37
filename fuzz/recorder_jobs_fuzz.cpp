// Outside bytes as a recording: they choose a recorder (screen or source), its session's size,
// rate and audio input, then a run of jobs as the renderer, a decoder, a capture device and
// the deck could hand them over: pictures of any size and buffer length (any pixel format for
// the source recorder) and audio frames of any sample format, 1 to 8 channels, 1 to 384,000 Hz
// and 0 to 8,192 samples. The session writes a temporary file; nothing may read out of
// bounds, allocate without bound or crash.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "video/frame_recorder.h"
#include "video/glvideo.h"
#include "video/recorder_encoder_session.h"
#include "work_folder.h"
#include "quiet_ffmpeg.h"

namespace {

// Reads the input front to back; zeros once it is used up.
struct ByteReader
{
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;

    bool More() const { return At < Size; }
    std::uint8_t U8() { return At < Size ? Data[At++] : 0; }
    std::uint32_t U16() { return U8() | std::uint32_t(U8()) << 8; }
    std::uint32_t U24() { return U16() | std::uint32_t(U8()) << 16; }
    std::int64_t S32() { return std::int32_t(U16() | U16() << 16); }
};

constexpr int kRates[] = {8000, 22050, 44100, 48000, 96000};
constexpr std::uint16_t kCaptureFormats[] = {0x8010, 0x9010, 0x8020, 0x9020, 0x8120, 0x9120, 0x0008};
constexpr AVSampleFormat kDecoderFormats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT,
                                              AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_DBLP, AV_SAMPLE_FMT_U8};
constexpr AVPixelFormat kPictureFormats[] = {AV_PIX_FMT_RGBA,    AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12,
                                             AV_PIX_FMT_GRAY8,   AV_PIX_FMT_RGB24,   AV_PIX_FMT_YUV444P10LE,
                                             AV_PIX_FMT_PAL8,    AV_PIX_FMT_YUYV422, AV_PIX_FMT_NONE};

// Samples filled from the input: small values for the float formats, raw bytes otherwise.
void FillSamples(AVFrame* F, ByteReader& In)
{
    const AVSampleFormat Format = AVSampleFormat(F->format);
    const int Planes = av_sample_fmt_is_planar(Format) ? F->ch_layout.nb_channels : 1;
    const int Bytes = F->nb_samples * av_get_bytes_per_sample(Format) *
                      (av_sample_fmt_is_planar(Format) ? 1 : F->ch_layout.nb_channels);
    const std::uint8_t Seed = In.U8();
    for (int P = 0; P < Planes; ++P) {
        std::uint8_t* Plane = F->extended_data[P];
        switch (av_get_packed_sample_fmt(Format)) {
        case AV_SAMPLE_FMT_FLT:
            for (int I = 0; I < Bytes / 4; ++I)
                reinterpret_cast<float*>(Plane)[I] = float(std::uint8_t(Seed + I) - 128) / 128.0f;
            break;
        case AV_SAMPLE_FMT_DBL:
            for (int I = 0; I < Bytes / 8; ++I)
                reinterpret_cast<double*>(Plane)[I] = double(std::uint8_t(Seed * I) - 128) / 128.0;
            break;
        default:
            for (int I = 0; I < Bytes; ++I)
                Plane[I] = std::uint8_t(Seed + I * 7);
            break;
        }
    }
}

// An audio frame as the input describes it; it may claim more samples than its buffers hold.
AVFrame* AudioChunk(ByteReader& In)
{
    const int FormatPick = In.U8() % (AV_SAMPLE_FMT_NB + 2);
    const int Channels = 1 + In.U8() % 8;
    const int Rate = 1 + int(In.U24() % 384000);
    const int Samples = int(In.U16() % 8193);
    const std::uint8_t Shape = In.U8();
    AVFrame* F = av_frame_alloc();
    F->format = FormatPick < AV_SAMPLE_FMT_NB ? FormatPick : (FormatPick == AV_SAMPLE_FMT_NB ? -1 : 1000);
    F->sample_rate = Rate;
    F->nb_samples = Samples;
    // Now and then a layout of another order than the default.
    if (Shape & 1)
        av_channel_layout_from_mask(&F->ch_layout, Channels == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_2POINT1);
    else
        av_channel_layout_default(&F->ch_layout, Channels);
    if (F->format >= 0 && F->format < AV_SAMPLE_FMT_NB && Samples > 0 && av_frame_get_buffer(F, 0) >= 0) {
        FillSamples(F, In);
        if (Shape & 2)
            F->nb_samples += 1 + (Shape >> 2);
    }
    return F;
}

// A picture for the source recorder: a frame of any listed format and size.
AVFrame* DecodedPicture(ByteReader& In)
{
    AVFrame* F = av_frame_alloc();
    F->format = kPictureFormats[In.U8() % std::size(kPictureFormats)];
    F->width = In.U8() % 80;
    F->height = In.U8() % 80;
    if (F->format != AV_PIX_FMT_NONE && F->width > 0 && F->height > 0 && av_frame_get_buffer(F, 0) >= 0) {
        const std::uint8_t Seed = In.U8();
        for (int P = 0; P < 4 && F->buf[P]; ++P)
            std::memset(F->buf[P]->data, Seed + P * 40, F->buf[P]->size);
    }
    return F;
}

std::vector<std::uint8_t> RgbaPixels(ByteReader& In, int& W, int& H)
{
    W = int(In.U8() % 90) - 2;
    H = int(In.U8() % 90) - 2;
    const std::int64_t Exact = std::int64_t(std::max(W, 0)) * std::max(H, 0) * 4;
    // Exact, short by a few bytes, or long.
    const std::uint8_t Shape = In.U8();
    const std::int64_t Length = std::max<std::int64_t>(0, Exact + (Shape % 3 == 1 ? -(Shape % 29) - 1 : 0) +
                                                              (Shape % 3 == 2 ? Shape : 0));
    return std::vector<std::uint8_t>(std::size_t(Length), std::uint8_t(Shape * 3));
}

void RunScreen(ByteReader& In, const std::string& Path)
{
    FrameRecorder Recorder;
    const std::uint8_t Audio = In.U8();
    switch (Audio % 3) {
    case 1:
        Recorder.ActiveAudioSource = FrameRecorder::AudioSourceMode::Deck;
        Recorder.DeckAudioCaptureCallback = [](const float*, int, int, int, std::int64_t) {};
        break;
    case 2:
        Recorder.ActiveAudioSource = FrameRecorder::AudioSourceMode::Camera;
        Recorder.AudioCaptureDevice = 1;
        Recorder.AudioCaptureFormat = kCaptureFormats[(Audio / 3) % std::size(kCaptureFormats)];
        Recorder.AudioCaptureSampleRate = kRates[(Audio / 21) % std::size(kRates)];
        Recorder.AudioCaptureChannels = 1 + In.U8() % 8;
        break;
    default:
        break;
    }
    const int W = 1 + In.U8() % 64, H = 1 + In.U8() % 64;
    const double Fps = 1.0 + In.U8() % 60;
    if (!Recorder.InitEncoderSession(Path, W, H, Fps, nullptr))
        return;
    bool bFailed = false;
    for (int Jobs = 0; Jobs < 48 && In.More() && !bFailed; ++Jobs) {
        FrameRecorder::EncodeJob Job;
        if (In.U8() & 1) {
            Job.JobKind = FrameRecorder::EncodeJob::Audio;
            Job.AudioFrameRef = AudioChunk(In);
            Job.PtsUs = In.S32();
        } else {
            Job.Pixels = RgbaPixels(In, Job.WidthPx, Job.HeightPx);
            Job.VideoPts = Jobs;
        }
        std::string Error;
        bFailed = !Recorder.EncodeFrameJob(Job, &Error);
        av_frame_free(&Job.AudioFrameRef);
    }
    if (!bFailed)
        Recorder.FinishEncoderSession();
}

void RunSource(ByteReader& In, const std::string& Path)
{
    GLVideo Video;
    const std::uint8_t Audio = In.U8();
    if (Audio % 2) {
        Video.audioCodecContext = avcodec_alloc_context3(nullptr);
        Video.audioCodecContext->sample_rate = kRates[(Audio / 2) % std::size(kRates)];
        Video.audioCodecContext->sample_fmt = kDecoderFormats[(Audio / 10) % std::size(kDecoderFormats)];
        av_channel_layout_default(&Video.audioCodecContext->ch_layout, 1 + In.U8() % 8);
        Video.audioStreamIndex = 1;
    }
    const int W = 1 + In.U8() % 64, H = 1 + In.U8() % 64;
    const double Fps = 1.0 + In.U8() % 60;
    if (Video.InitRecordingSession(Path, W, H, Fps, nullptr)) {
        Video.RecordingFirstPtsUs = AV_NOPTS_VALUE;
        Video.RecordingLastVideoPts = Video.RecordingLastAudioPts = -1;
        bool bFailed = false;
        for (int Jobs = 0; Jobs < 48 && In.More() && !bFailed; ++Jobs) {
            GLVideo::EncodeJob Job;
            const bool bAudio = In.U8() & 1;
            Job.JobKind = bAudio ? GLVideo::EncodeJob::Audio : GLVideo::EncodeJob::Video;
            Job.FrameRef = bAudio ? AudioChunk(In) : DecodedPicture(In);
            Job.PtsUs = In.S32();
            std::string Error;
            bFailed = !Video.EncodeFrameJob(Job, &Error);
            av_frame_free(&Job.FrameRef);
        }
        if (!bFailed)
            Video.FinishRecordingSession();
    }
    Video.DestroyRecordingSession();
    avcodec_free_context(&Video.audioCodecContext);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();
    static const std::string Path = (FuzzWorkFolder("tarvik-recorder-jobs") / "recording.mkv").string();
    ByteReader In{Data, Size};
    if (In.U8() & 1)
        RunSource(In, Path);
    else
        RunScreen(In, Path);
    return 0;
}
