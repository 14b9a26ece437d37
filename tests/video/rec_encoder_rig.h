#pragma once
// The recorders' encoder core driven without their threads: sessions of either recorder on
// a temporary file, jobs made in memory, and what ffprobe, mkvinfo and ffmpeg read back.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "services/tool_runner.h"
#include "temp_dir.h"
#include "video/frame_recorder.h"
#include "video/glvideo.h"
#include "video/recorder_encoder_session.h"
#include "video/recorder_encoder_worker.h"
#include "video_files.h"

namespace rec_test {

namespace rec = RecorderEncoderCore;

// ---- Outside programs ----

inline std::string Output(const std::vector<std::string>& Args)
{
    const std::atomic<bool> Cancel{false};
    return RunCommand(Args, Cancel, CommandErrorStream::Inherited).Output;
}

// ffprobe's streams of File, every packet counted.
inline nlohmann::json ProbeStreams(const std::string& File)
{
    const std::string Text =
        Output({"ffprobe", "-v", "error", "-count_packets", "-show_streams", "-of", "json", File});
    const nlohmann::json Doc = nlohmann::json::parse(Text, nullptr, false);
    if (Doc.is_discarded() || !Doc.contains("streams"))
        return nlohmann::json::array();
    return Doc["streams"];
}

inline nlohmann::json StreamOfType(const nlohmann::json& Streams, const std::string& Type)
{
    for (const nlohmann::json& S : Streams)
        if (S.value("codec_type", "") == Type)
            return S;
    return nlohmann::json::object();
}

inline int PacketCount(const nlohmann::json& Stream)
{
    return std::stoi(Stream.value("nb_read_packets", "-1"));
}

// The options x264 writes into its first picture ("... options: cabac=1 ... crf=18.0 ..."),
// read from the file's bytes; empty when there are none.
inline std::string X264Options(const std::string& File)
{
    const std::string Bytes = tarvik_test::ReadFile(File);
    const std::size_t Core = Bytes.find("x264 - core");
    if (Core == std::string::npos)
        return {};
    const std::size_t Options = Bytes.find("options: ", Core);
    if (Options == std::string::npos)
        return {};
    const std::size_t End = Bytes.find('\0', Options);
    return " " + Bytes.substr(Options + 9, End - Options - 9) + " ";
}

// Picture Index of File's video as RGB24 bytes at its own size; empty when it cannot be read.
inline std::vector<std::uint8_t> DecodePicture(const std::string& File, int Index, const std::string& Scratch)
{
    const std::string Out = Scratch + "/picture.rgb";
    if (!video_test::RunFfmpeg({"-i", File, "-vf", "select=eq(n\\," + std::to_string(Index) + ")", "-fps_mode",
                                "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", Out}))
        return {};
    const std::string Bytes = tarvik_test::ReadFile(Out);
    return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end());
}

// ---- Pictures and colours ----

struct Colour
{
    std::uint8_t R, G, B;
};
inline constexpr Colour kRed{230, 20, 20}, kGreen{20, 230, 20}, kBlue{20, 20, 230}, kWhite{235, 235, 235},
    kBlack{16, 16, 16};

// RGBA of WidthPx x HeightPx, the top half Top and the bottom half Bottom.
inline std::vector<std::uint8_t> SplitPicture(int WidthPx, int HeightPx, Colour Top, Colour Bottom)
{
    std::vector<std::uint8_t> Pixels(std::size_t(WidthPx) * HeightPx * 4);
    for (int Y = 0; Y < HeightPx; ++Y)
        for (int X = 0; X < WidthPx; ++X) {
            const Colour C = Y < HeightPx / 2 ? Top : Bottom;
            std::uint8_t* P = &Pixels[(std::size_t(Y) * WidthPx + X) * 4];
            P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = 255;
        }
    return Pixels;
}

// Whether the RGB24 pixel (X, Y) of a picture WidthPx wide is near C (4:2:0 and crf 18 move
// a solid colour by a few steps).
inline bool Near(const std::vector<std::uint8_t>& Rgb, int WidthPx, int X, int Y, Colour C)
{
    const std::size_t At = (std::size_t(Y) * WidthPx + X) * 3;
    if (At + 2 >= Rgb.size())
        return false;
    return std::abs(Rgb[At] - C.R) < 24 && std::abs(Rgb[At + 1] - C.G) < 24 && std::abs(Rgb[At + 2] - C.B) < 24;
}

// ---- Audio chunks ----

// Samples of a 440 Hz tone from sample First on, in Format at Rate with Channels channels.
inline AVFrame* ToneChunk(AVSampleFormat Format, int Rate, int Channels, int Samples, std::int64_t First)
{
    AVFrame* F = av_frame_alloc();
    F->format = Format;
    F->sample_rate = Rate;
    F->nb_samples = Samples;
    av_channel_layout_default(&F->ch_layout, Channels);
    if (av_frame_get_buffer(F, 0) < 0) {
        av_frame_free(&F);
        return nullptr;
    }
    const bool bPlanar = av_sample_fmt_is_planar(Format);
    for (int I = 0; I < Samples; ++I) {
        const double V = 0.3 * std::sin(2.0 * M_PI * 440.0 * double(First + I) / Rate);
        for (int Ch = 0; Ch < Channels; ++Ch) {
            const int Plane = bPlanar ? Ch : 0;
            const int Slot = bPlanar ? I : I * Channels + Ch;
            switch (Format) {
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(F->extended_data[Plane])[Slot] = float(V);
                break;
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<std::int16_t*>(F->extended_data[Plane])[Slot] = std::int16_t(V * 32767);
                break;
            default:
                break;
            }
        }
    }
    return F;
}

// Every audio frame of File as decoded, in order (the caller frees them).
inline std::vector<AVFrame*> DecodeAudioFrames(const std::string& File)
{
    std::vector<AVFrame*> Frames;
    AVFormatContext* Format = nullptr;
    if (avformat_open_input(&Format, File.c_str(), nullptr, nullptr) < 0)
        return Frames;
    avformat_find_stream_info(Format, nullptr);
    const AVCodec* Codec = nullptr;
    const int Stream = av_find_best_stream(Format, AVMEDIA_TYPE_AUDIO, -1, -1, &Codec, 0);
    AVCodecContext* Decoder = Stream >= 0 ? avcodec_alloc_context3(Codec) : nullptr;
    if (Decoder && avcodec_parameters_to_context(Decoder, Format->streams[Stream]->codecpar) >= 0 &&
        avcodec_open2(Decoder, Codec, nullptr) >= 0) {
        AVPacket* Packet = av_packet_alloc();
        const auto Receive = [&] {
            for (;;) {
                AVFrame* F = av_frame_alloc();
                if (avcodec_receive_frame(Decoder, F) < 0) {
                    av_frame_free(&F);
                    return;
                }
                Frames.push_back(F);
            }
        };
        while (av_read_frame(Format, Packet) >= 0) {
            if (Packet->stream_index == Stream && avcodec_send_packet(Decoder, Packet) >= 0)
                Receive();
            av_packet_unref(Packet);
        }
        avcodec_send_packet(Decoder, nullptr);
        Receive();
        av_packet_free(&Packet);
    }
    avcodec_free_context(&Decoder);
    avformat_close_input(&Format);
    return Frames;
}

// ---- Sessions ----

// An audio input for the screen recorder without a device: the capture fields as a capture
// stream would have published them (the device id is made up; set-up only reads it).
inline void DescribeCapture(FrameRecorder& R, std::uint16_t Format, int Rate, int Channels)
{
    R.ActiveAudioSource = FrameRecorder::AudioSourceMode::Camera;
    R.AudioCaptureDevice = 7;
    R.AudioCaptureFormat = Format;
    R.AudioCaptureSampleRate = Rate;
    R.AudioCaptureChannels = Channels;
}

// The deck's input (stereo, 48 kHz, interleaved float) with a feed that is never called.
inline void DescribeDeck(FrameRecorder& R)
{
    R.ActiveAudioSource = FrameRecorder::AudioSourceMode::Deck;
    R.DeckAudioCaptureCallback = [](const float*, int, int, int, std::int64_t) {};
}

// A player with an audio decoder of the given output, as the source recorder reads it.
struct PlayerWithAudio
{
    GLVideo Video;

    explicit PlayerWithAudio(int Rate = 48000, int Channels = 2, AVSampleFormat Format = AV_SAMPLE_FMT_FLTP)
    {
        Video.audioCodecContext = avcodec_alloc_context3(nullptr);
        Video.audioCodecContext->sample_rate = Rate;
        Video.audioCodecContext->sample_fmt = Format;
        av_channel_layout_default(&Video.audioCodecContext->ch_layout, Channels);
        Video.audioStreamIndex = 1;
    }
    ~PlayerWithAudio()
    {
        Video.DestroyRecordingSession();
        avcodec_free_context(&Video.audioCodecContext);
    }
};

// An encoder registry for a scope that lacks every video encoder, every audio encoder or both.
struct HiddenEncoders
{
    static inline bool bHideVideo = false;
    static inline bool bHideAudio = false;

    static bool Hidden(const AVCodec* Codec)
    {
        return Codec && ((bHideVideo && Codec->type == AVMEDIA_TYPE_VIDEO) ||
                         (bHideAudio && Codec->type == AVMEDIA_TYPE_AUDIO));
    }
    static const AVCodec* ByName(const char* Name)
    {
        const AVCodec* Codec = avcodec_find_encoder_by_name(Name);
        return Hidden(Codec) ? nullptr : Codec;
    }
    static const AVCodec* ById(AVCodecID Id)
    {
        const AVCodec* Codec = avcodec_find_encoder(Id);
        return Hidden(Codec) ? nullptr : Codec;
    }
    static constexpr rec::EncoderRegistry Registry{ByName, ById};

    HiddenEncoders(bool bVideo, bool bAudio)
    {
        bHideVideo = bVideo;
        bHideAudio = bAudio;
        rec::SetEncoderRegistry(&Registry);
    }
    ~HiddenEncoders() { rec::SetEncoderRegistry(nullptr); }
};

} // namespace rec_test
