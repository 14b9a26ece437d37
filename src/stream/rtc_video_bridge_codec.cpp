// The video bridge's codec side: the H.264 encoder with its pixel converter, the Opus encoder
// with its sample FIFO, the remote H.264 and Opus decoders with the remote sound output, and
// the transport seam, which in this build sends and receives nothing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "deck/pipewire_player.h"
#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"

namespace RTC {

namespace {

const char* const kCodecMediaUnavailable = "libdatachannel media support is not available.";

std::atomic<BridgeTesting::FrameSinkFunction> gFrameSink{nullptr};
std::atomic<BridgeTesting::AudioSinkFunction> gAudioSink{nullptr};

const AVCodec* FindPreferredBridgeCodec()
{
    if (const AVCodec* Codec = avcodec_find_encoder_by_name("libx264"))
        return Codec;
    return avcodec_find_encoder(AV_CODEC_ID_H264);
}

const AVCodec* FindPreferredAudioBridgeCodec()
{
    if (const AVCodec* Codec = avcodec_find_encoder_by_name("libopus"))
        return Codec;
    return avcodec_find_encoder(AV_CODEC_ID_OPUS);
}

bool CodecFail(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
    return false;
}

} // namespace

// --- Rules ------------------------------------------------------------------------------------

namespace BridgeRules {

// A side of the encoded picture: even (4:2:0 chroma), at least 2.
static std::int32_t StreamEvenSide(double Side)
{
    const long Rounded = std::lround(Side);
    return static_cast<std::int32_t>(std::max<long>(Rounded & ~1L, 2));
}

StreamEncodeSettings StreamEncodeSettingsFor(std::int32_t WidthPx, std::int32_t HeightPx, double FrameRate)
{
    StreamEncodeSettings Out;
    if (WidthPx > 0 && HeightPx > 0) {
        const double Scale = std::min(static_cast<double>(kMaxStreamEncodeWidth) / WidthPx,
                                      static_cast<double>(kMaxStreamEncodeHeight) / HeightPx);
        if (Scale < 1.0) {
            Out.Width = StreamEvenSide(WidthPx * Scale);
            Out.Height = StreamEvenSide(HeightPx * Scale);
            Out.bDownscaled = true;
        }
    }
    if (!Out.bDownscaled) {
        Out.Width = std::max<std::int32_t>(WidthPx & ~1, 2);
        Out.Height = std::max<std::int32_t>(HeightPx & ~1, 2);
    }
    const double Fps = std::max(FrameRate, 1.0);
    Out.Rate = av_d2q(Fps, 100000);
    // Two seconds of frames; a NaN or huge rate must not reach the int conversion unchecked.
    const double Gop = std::round(FrameRate * 2.0);
    Out.Gop = Gop >= 1.0 ? static_cast<int>(std::min(Gop, 1.0e6)) : 1;
    Out.BitRate = static_cast<std::int64_t>(
        std::clamp(static_cast<double>(Out.Width) * Out.Height * Fps * 0.1, 1500000.0, 12000000.0));
    return Out;
}

std::string FFErrorString(int ErrNum)
{
    char Text[64] = {};
    av_strerror(ErrNum, Text, sizeof Text);
    Text[sizeof Text - 1] = '\0';
    return Text;
}

std::vector<std::pair<std::string, std::string>> VideoEncoderOptions(const char* EncoderName)
{
    if (!EncoderName || std::strcmp(EncoderName, "libx264") != 0)
        return {};
    return {{"preset", "ultrafast"}, {"tune", "zerolatency"}, {"x264-params", "repeat-headers=1:scenecut=0"}};
}

AVSampleFormat ChooseAudioBridgeSampleFormat(const AVSampleFormat* Formats)
{
    if (!Formats || Formats[0] == AV_SAMPLE_FMT_NONE)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* Format = Formats; *Format != AV_SAMPLE_FMT_NONE; ++Format)
        if (*Format == AV_SAMPLE_FMT_FLTP)
            return AV_SAMPLE_FMT_FLTP;
    return Formats[0];
}

} // namespace BridgeRules

// --- Test seams ---------------------------------------------------------------------------------

namespace BridgeTesting {

void SetFrameSink(FrameSinkFunction Sink)
{
    gFrameSink.store(Sink);
}

void SetAudioSink(AudioSinkFunction Sink)
{
    gAudioSink.store(Sink);
}

bool EncodeVideoFrame(RTCVideoBridge::RuntimeState& State, const unsigned char* Pixels, std::int32_t StrideBytes,
                      std::int32_t HeightPx, std::int64_t Pts, std::vector<std::uint8_t>& Out, std::string* OutError)
{
    if (!State.CodecContext || !State.Frame || !State.Packet || !State.Sws)
        return CodecFail(OutError, "The bridge encoder is not set up.");
    int Result = 0;
    if (Pixels) {
        if ((Result = av_frame_make_writable(State.Frame)) < 0)
            return CodecFail(OutError, BridgeRules::FFErrorString(Result));
        const std::uint8_t* SourcePlanes[1] = {Pixels};
        const int SourceStrides[1] = {StrideBytes};
        sws_scale(State.Sws, SourcePlanes, SourceStrides, 0, HeightPx, State.Frame->data,
                  State.Frame->linesize);
        State.Frame->pts = Pts;
        Result = avcodec_send_frame(State.CodecContext, State.Frame);
    } else {
        Result = avcodec_send_frame(State.CodecContext, nullptr);
    }
    if (Result < 0 && Result != AVERROR_EOF)
        return CodecFail(OutError, BridgeRules::FFErrorString(Result));
    while ((Result = avcodec_receive_packet(State.CodecContext, State.Packet)) >= 0) {
        Out.insert(Out.end(), State.Packet->data, State.Packet->data + State.Packet->size);
        av_packet_unref(State.Packet);
    }
    if (Result != AVERROR(EAGAIN) && Result != AVERROR_EOF)
        return CodecFail(OutError, BridgeRules::FFErrorString(Result));
    return true;
}

} // namespace BridgeTesting

// --- Video encoder ------------------------------------------------------------------------------

bool RTCVideoBridge::InitEncoder(RuntimeState* State, std::int32_t WidthPx, std::int32_t HeightPx, double FrameRate,
                                 std::int32_t SourcePixelFormat, std::string* OutError)
{
    const auto Fail = [&](const std::string& Text) {
        SetStatusText(Text);
        return CodecFail(OutError, Text);
    };
    ReleaseVideoEncoder(State); // a second set-up replaces the first
    const AVCodec* Codec = FindPreferredBridgeCodec();
    if (!Codec)
        return Fail("No H.264 encoder is available.");
    State->CodecContext = avcodec_alloc_context3(Codec);
    if (!State->CodecContext)
        return Fail("Could not allocate bridge encoder context.");

    const BridgeRules::StreamEncodeSettings Settings = BridgeRules::StreamEncodeSettingsFor(WidthPx, HeightPx, FrameRate);
    if (Settings.bDownscaled)
        StreamingLog("bridge.encoder", "downscaling stream encode " + std::to_string(WidthPx) + "x" +
                                           std::to_string(HeightPx) + " -> " + std::to_string(Settings.Width) + "x" +
                                           std::to_string(Settings.Height));

    AVCodecContext* Context = State->CodecContext;
    Context->codec_type = AVMEDIA_TYPE_VIDEO;
    Context->codec_id = Codec->id;
    Context->width = Settings.Width;
    Context->height = Settings.Height;
    Context->pix_fmt = AV_PIX_FMT_YUV420P;
    Context->time_base = av_inv_q(Settings.Rate);
    Context->framerate = Settings.Rate;
    Context->gop_size = Settings.Gop;
    Context->max_b_frames = 0;
    Context->bit_rate = Settings.BitRate;

    AVDictionary* Options = nullptr;
    for (const auto& [Key, Value] : BridgeRules::VideoEncoderOptions(Codec->name))
        av_dict_set(&Options, Key.c_str(), Value.c_str(), 0);
    const int OpenResult = avcodec_open2(Context, Codec, &Options);
    av_dict_free(&Options);
    if (OpenResult < 0)
        return Fail("Could not open bridge H.264 encoder: " + BridgeRules::FFErrorString(OpenResult));

    State->Frame = av_frame_alloc();
    State->Packet = av_packet_alloc();
    if (!State->Frame || !State->Packet)
        return Fail("Could not allocate bridge frame or packet.");
    State->Frame->width = Settings.Width;
    State->Frame->height = Settings.Height;
    State->Frame->format = Context->pix_fmt;
    if (const int Result = av_frame_get_buffer(State->Frame, 32); Result < 0)
        return Fail("Could not allocate bridge frame buffer: " + BridgeRules::FFErrorString(Result));

    // The scaler asserts (aborts) on a format it does not know instead of failing.
    const AVPixelFormat SourceFormat = static_cast<AVPixelFormat>(SourcePixelFormat);
    if (sws_isSupportedInput(SourceFormat) > 0)
        State->Sws = sws_getContext(WidthPx, HeightPx, SourceFormat, Settings.Width, Settings.Height,
                                    AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!State->Sws)
        return Fail("Could not create bridge pixel converter.");
    return true;
}

void RTCVideoBridge::ReleaseVideoEncoder(RuntimeState* State)
{
    av_packet_free(&State->Packet);
    av_frame_free(&State->Frame);
    sws_freeContext(State->Sws);
    State->Sws = nullptr;
    avcodec_free_context(&State->CodecContext);
}

// --- Audio encoder ------------------------------------------------------------------------------

void RTCVideoBridge::ReleaseAudioEncoder(RuntimeState* State)
{
    av_packet_free(&State->AudioPacket);
    av_frame_free(&State->AudioFrame);
    swr_free(&State->AudioSwr);
    avcodec_free_context(&State->AudioCodecContext);
    if (State->AudioFifo) {
        av_audio_fifo_free(State->AudioFifo);
        State->AudioFifo = nullptr;
    }
    av_channel_layout_uninit(&State->AudioOutLayout);
}

bool RTCVideoBridge::InitAudioEncoder(RuntimeState* State, std::string* OutError)
{
    const auto Fail = [&](const std::string& Text) {
        SetStatusText(Text);
        return CodecFail(OutError, Text);
    };
    ReleaseAudioEncoder(State); // a second set-up replaces the first
    const AVCodec* Codec = FindPreferredAudioBridgeCodec();
    if (!Codec)
        return Fail("No Opus encoder is available.");
    State->AudioCodecContext = avcodec_alloc_context3(Codec);
    if (!State->AudioCodecContext)
        return Fail("Could not allocate bridge audio encoder context.");

    State->AudioOutSampleRate = 48000;
    State->AudioOutChannels = 2;
    State->AudioOutSampleFormat = BridgeRules::ChooseAudioBridgeSampleFormat(Codec->sample_fmts);
    av_channel_layout_uninit(&State->AudioOutLayout);
    av_channel_layout_default(&State->AudioOutLayout, State->AudioOutChannels);

    AVCodecContext* Context = State->AudioCodecContext;
    Context->codec_id = Codec->id;
    Context->codec_type = AVMEDIA_TYPE_AUDIO;
    Context->sample_rate = State->AudioOutSampleRate;
    Context->sample_fmt = State->AudioOutSampleFormat;
    if (av_channel_layout_copy(&Context->ch_layout, &State->AudioOutLayout) < 0)
        return Fail("Could not set bridge audio channel layout.");
    Context->time_base = AVRational{1, State->AudioOutSampleRate};
    Context->bit_rate = 128000;

    AVDictionary* Options = nullptr;
    if (Codec->id == AV_CODEC_ID_OPUS || (Codec->name && std::strstr(Codec->name, "opus")))
        av_dict_set(&Options, "application", "audio", 0);
    const int OpenResult = avcodec_open2(Context, Codec, &Options);
    av_dict_free(&Options);
    if (OpenResult < 0)
        return Fail("Could not open bridge Opus encoder: " + BridgeRules::FFErrorString(OpenResult));

    State->AudioFrame = av_frame_alloc();
    State->AudioPacket = av_packet_alloc();
    if (!State->AudioFrame || !State->AudioPacket)
        return Fail("Could not allocate bridge audio frame or packet.");

    // Four encoder frames of slack, so a late pump does not overflow it.
    int Capacity = 4096;
    if (Context->frame_size > 0)
        Capacity = std::max(Capacity, Context->frame_size * 4);
    State->AudioFifo = av_audio_fifo_alloc(State->AudioOutSampleFormat, std::max(1, State->AudioOutChannels),
                                           Capacity);
    if (!State->AudioFifo)
        return Fail("Could not allocate bridge audio FIFO.");
    State->AudioNextPts = 0;
    State->AudioFirstPtsUs = -1;
    return true;
}

// --- Remote decoders ----------------------------------------------------------------------------

bool RTCVideoBridge::InitRemoteDecoder(RuntimeState* State, std::string* OutError)
{
    if (State->RemoteDecodeContext && State->RemoteDecodeFrame && State->RemoteDecodePacket)
        return true;
    const AVCodec* Codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!Codec)
        return CodecFail(OutError, "No H.264 decoder available for remote preview.");
    if (!State->RemoteDecodeContext) {
        State->RemoteDecodeContext = avcodec_alloc_context3(Codec);
        if (!State->RemoteDecodeContext)
            return CodecFail(OutError, "Could not allocate remote decoder context.");
        // Packets from the track may end inside a frame.
        State->RemoteDecodeContext->flags2 |= AV_CODEC_FLAG2_CHUNKS;
        if (avcodec_open2(State->RemoteDecodeContext, Codec, nullptr) < 0)
            return CodecFail(OutError, "Could not open remote H.264 decoder.");
    }
    if (!State->RemoteParser) {
        State->RemoteParser = av_parser_init(AV_CODEC_ID_H264);
        if (!State->RemoteParser)
            return CodecFail(OutError, "Could not create remote H.264 parser.");
    }
    if (!State->RemoteDecodeFrame)
        State->RemoteDecodeFrame = av_frame_alloc();
    if (!State->RemoteDecodePacket)
        State->RemoteDecodePacket = av_packet_alloc();
    if (!State->RemoteDecodeFrame || !State->RemoteDecodePacket)
        return CodecFail(OutError, "Could not allocate remote decoder frame or packet.");
    return true;
}

bool RTCVideoBridge::InitRemoteAudioDecoder(RuntimeState* State, std::string* OutError)
{
    if (State->RemoteAudioDecodeContext && State->RemoteAudioDecodeFrame && State->RemoteAudioDecodePacket &&
        State->RemoteAudioPlayer)
        return true;
    const AVCodec* Codec = avcodec_find_decoder(AV_CODEC_ID_OPUS);
    if (!Codec)
        return CodecFail(OutError, "No Opus decoder available for remote audio.");
    if (!State->RemoteAudioDecodeContext) {
        State->RemoteAudioDecodeContext = avcodec_alloc_context3(Codec);
        if (!State->RemoteAudioDecodeContext)
            return CodecFail(OutError, "Could not allocate remote Opus decoder context.");
        State->RemoteAudioDecodeContext->sample_rate = 48000;
        av_channel_layout_uninit(&State->RemoteAudioDecodeContext->ch_layout);
        av_channel_layout_default(&State->RemoteAudioDecodeContext->ch_layout, 2);
        if (avcodec_open2(State->RemoteAudioDecodeContext, Codec, nullptr) < 0)
            return CodecFail(OutError, "Could not open remote Opus decoder.");
    }
    if (!State->RemoteAudioDecodeFrame)
        State->RemoteAudioDecodeFrame = av_frame_alloc();
    if (!State->RemoteAudioDecodePacket)
        State->RemoteAudioDecodePacket = av_packet_alloc();
    if (!State->RemoteAudioDecodeFrame || !State->RemoteAudioDecodePacket)
        return CodecFail(OutError, "Could not allocate remote audio decoder frame or packet.");
    if (State->RemoteAudioPlayer)
        return true;
    auto Player = std::make_unique<PipeWirePlayer>();
    if (!Player->Init(48000, 2)) {
        State->RemoteAudioPlaybackReady.store(false);
        return CodecFail(OutError, "Could not initialize remote audio playback.");
    }
    Player->SetActive(true);
    State->RemoteAudioPlayer = std::move(Player);
    State->RemoteAudioPlaybackReady.store(true);
    return true;
}

void RTCVideoBridge::HandleSourceAudioPCM(RuntimeState* State, const float* Samples, std::int32_t SampleCount,
                                          std::int32_t SampleRate, std::int32_t Channels, std::int64_t PtsUs)
{
    if (!State || !Samples || SampleCount < 1 || SampleRate < 1 || Channels < 1)
        return;
    std::string Error;
    if (!EncodeAndSendAudio(State, Samples, SampleCount, SampleRate, Channels, PtsUs, &Error) && !Error.empty())
        SetStatusText(Error);
}

// --- Transport seam (absent: nothing is created, sent or received) -----------------------------

bool RTCVideoBridge::InitTrack(RuntimeState* State, std::string* OutError)
{
    (void)State;
    (void)OutError;
    return false;
}

bool RTCVideoBridge::InitAudioTrack(RuntimeState* State, std::string* OutError)
{
    (void)State;
    (void)OutError;
    return false;
}

bool RTCVideoBridge::InitReceiveOnlyTrack(RuntimeState* State, std::string* OutError)
{
    (void)State;
    return CodecFail(OutError, kCodecMediaUnavailable);
}

bool RTCVideoBridge::ConfigureFileAudioSender(RuntimeState* State, bool bAllowCreateTrack, std::string* OutError)
{
    (void)State;
    (void)bAllowCreateTrack;
    return CodecFail(OutError, "libdatachannel media tracks are not available in this build.");
}

bool RTCVideoBridge::AttachRemoteTrack(std::shared_ptr<rtc::Track> Track, std::string* OutError)
{
    (void)Track;
    return CodecFail(OutError, kCodecMediaUnavailable);
}

// Nothing is sent, except to a test's stand-in.
bool RTCVideoBridge::EncodeAndSendFrame(RuntimeState* State, const std::vector<unsigned char>& Pixels,
                                        std::int32_t WidthPx, std::int32_t HeightPx, double TimestampSec,
                                        std::string* OutError)
{
    (void)State;
    (void)OutError;
    if (BridgeTesting::FrameSinkFunction Sink = gFrameSink.load())
        return Sink(Pixels, WidthPx, HeightPx, TimestampSec);
    return false;
}

bool RTCVideoBridge::EncodeAndSendAudio(RuntimeState* State, const float* Samples, std::int32_t SampleCount,
                                        std::int32_t SampleRate, std::int32_t Channels, std::int64_t PtsUs,
                                        std::string* OutError)
{
    (void)State;
    (void)OutError;
    if (BridgeTesting::AudioSinkFunction Sink = gAudioSink.load())
        return Sink(Samples, SampleCount, SampleRate, Channels, PtsUs);
    return false;
}

void RTCVideoBridge::HandleIncomingRemoteFrame(const std::vector<unsigned char>& Data, double TimestampSec)
{
    (void)Data;
    (void)TimestampSec;
}

void RTCVideoBridge::HandleIncomingRemoteAudioFrame(const std::vector<unsigned char>& Data, double TimestampSec)
{
    (void)Data;
    (void)TimestampSec;
}

bool RTCVideoBridge::DecodeRemoteH264Packet(RuntimeState* State, const std::uint8_t* Data, std::int32_t Size)
{
    (void)State;
    (void)Data;
    (void)Size;
    return false;
}

bool RTCVideoBridge::DecodeRemoteOpusPacket(RuntimeState* State, const std::uint8_t* Data, std::int32_t Size)
{
    (void)State;
    (void)Data;
    (void)Size;
    return false;
}

} // namespace RTC
