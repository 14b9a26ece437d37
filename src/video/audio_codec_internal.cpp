// Float samples to an Ogg Vorbis or MP3 file through FFmpeg. The whole signal is in memory,
// so one frame and one packet serve the whole file, each chunk is converted straight from the
// caller's buffer into the frame, and packets are written as soon as the encoder gives them.
// The file is written to a temporary beside the target and renamed over it after the trailer.
#include "video/audio_codec_internal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/json_file_utils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace audio_codec_internal {
namespace {

// Matched from the top by exact comparison, so "" is a row like the others: "take" saves as
// Vorbis, while ".wav" matches no row and ends the save with a message.
constexpr AudioSaveFormat kSaveFormats[] = {
    {".mp3", AudioSaveCodec::Mp3, "mp3", "MP3", "libmp3lame"},
    {".ogg", AudioSaveCodec::Vorbis, "ogg", "Vorbis", "libvorbis"},
    {"", AudioSaveCodec::Vorbis, "ogg", "Vorbis", "libvorbis"},
};

// libvorbis opens for far less than this range at common rates; the clamp only keeps wild
// requests from reaching the encoder.
constexpr int kMinSaveKbps = 32;
constexpr int kMaxSaveKbps = 512;
constexpr int kDefaultFeedFrames = 1024;
// lame's quantiser asserts from about 1e5 (its wrapper scales floats by 32768).
constexpr float kMp3SampleLimit = 1024.0f;

// Borrowed, never freed here: a probe has to outlive its installation, and since each thread has
// its own pointer, a save on another thread does not see it.
thread_local SaveFrameProbe* ActiveProbe = nullptr;

} // namespace

std::string SaveExtension(const std::string& Path)
{
    std::string Extension = std::filesystem::path(Path).extension().string();
    // Only the bytes A to Z change, so the locale plays no part and the bytes of multi-byte
    // characters pass through: ".OGG" becomes ".ogg".
    for (char& C : Extension)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Extension;
}

const AudioSaveFormat* AudioSaveFormatFor(const std::string& Extension)
{
    for (const AudioSaveFormat& Format : kSaveFormats)
        if (Extension == Format.Extension)
            return &Format;
    return nullptr;
}

std::int64_t ClampedSaveBitRate(int BitrateKbps)
{
    // Clamped as int and widened before the multiplication: 192 gives 192000, 0 or a negative
    // request 32000, and 9999 gives 512000.
    return static_cast<std::int64_t>(std::clamp(BitrateKbps, kMinSaveKbps, kMaxSaveKbps)) * 1000;
}

// The result is always positive; the encode loop advances by it and would never end on a step of
// 0.
int SaveFeedFrameSize(int EncoderFrameSize) { return EncoderFrameSize > 0 ? EncoderFrameSize : kDefaultFeedFrames; }

float Mp3SafeSample(float Sample)
{
    // NaN has to be caught before the clamp: it compares false with both limits, so std::clamp
    // would hand it back unchanged. Infinities need no case of their own and end at a limit.
    if (std::isnan(Sample))
        return 0.0f;
    return std::clamp(Sample, -kMp3SampleLimit, kMp3SampleLimit);
}

SaveFrameProbe* SetSaveFrameProbe(SaveFrameProbe* Probe)
{
    // Handing back the old pointer lets a caller restore it afterwards, so installations can nest.
    SaveFrameProbe* Previous = ActiveProbe;
    ActiveProbe = Probe;
    return Previous;
}

} // namespace audio_codec_internal

namespace {

namespace aci = audio_codec_internal;

std::string AvErrorString(int Error)
{
    char Text[64] = {};
    av_strerror(Error, Text, sizeof(Text));
    return Text;
}

// Planar float when the encoder takes it or names nothing, else its first listed format.
AVSampleFormat SaveSampleFormat(const AVCodec* Codec)
{
    const AVSampleFormat* Listed = nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    const void* Config = nullptr;
    if (avcodec_get_supported_config(nullptr, Codec, AV_CODEC_CONFIG_SAMPLE_FORMAT, 0, &Config, nullptr) >= 0)
        Listed = static_cast<const AVSampleFormat*>(Config);
#else
    Listed = Codec->sample_fmts;
#endif
    // FFmpeg gives a null list when the codec states no restriction; a list holding just its
    // terminator is treated the same way.
    if (Listed == nullptr || Listed[0] == AV_SAMPLE_FMT_NONE)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* Format = Listed; *Format != AV_SAMPLE_FMT_NONE; ++Format)
        if (*Format == AV_SAMPLE_FMT_FLTP)
            return AV_SAMPLE_FMT_FLTP;
    return Listed[0];
}

// Mp3SafeSample over a converted frame; integer formats were already bounded by the converter.
void BoundFloatSamples(AVFrame* Frame)
{
    const auto Format = static_cast<AVSampleFormat>(Frame->format);
    // The packed equivalent of both float layouts is FLT, so this one test lets planar and
    // interleaved float through and turns the other formats away.
    if (av_get_packed_sample_fmt(Format) != AV_SAMPLE_FMT_FLT)
        return;
    const bool bPlanar = av_sample_fmt_is_planar(Format) != 0;
    const int Planes = bPlanar ? Frame->ch_layout.nb_channels : 1;
    // Planar data has one plane per channel, interleaved data a single plane with all channels:
    // 1152 stereo samples are 2 planes of 1152 floats or 1 plane of 2304.
    const int PerPlane = Frame->nb_samples * (bPlanar ? 1 : Frame->ch_layout.nb_channels);
    for (int Plane = 0; Plane < Planes; ++Plane) {
        float* Samples = reinterpret_cast<float*>(Frame->extended_data[Plane]);
        for (int I = 0; I < PerPlane; ++I)
            Samples[I] = aci::Mp3SafeSample(Samples[I]);
    }
}

// Everything one save holds; freed on every path, and the temporary removed unless it became
// the target.
struct AudioSave
{
    AVFormatContext* Output = nullptr;
    AVCodecContext* Encoder = nullptr;
    SwrContext* Converter = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    std::string TempPath;
    int TempFd = -1;
    bool bCommitted = false;

    // The I/O context is closed while Output still exists, because avformat_free_context does not
    // close it. After a complete save pb is already null and is skipped. The temporary is removed
    // last, once nothing here holds it open.
    ~AudioSave()
    {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        swr_free(&Converter);
        if (Output != nullptr && Output->pb != nullptr)
            avio_closep(&Output->pb);
        if (TempFd >= 0)
            ::close(TempFd);
        avcodec_free_context(&Encoder);
        avformat_free_context(Output);
        if (!TempPath.empty() && !bCommitted) {
            std::error_code Ignored;
            std::filesystem::remove(TempPath, Ignored);
        }
    }
};

bool IsDirectory(const std::string& Path)
{
    struct stat Status{};
    // stat follows symbolic links, so a link to a directory counts as one. A path that does not
    // exist yet gives false, which is the normal case for a new file.
    return ::stat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

} // namespace

// Checks the input, opens the encoder, creates the temporary, writes the header, feeds the
// samples, drains the encoder, writes the trailer and commits. The order matters: the stream's
// parameters come from the opened encoder, and the header needs those parameters. Each early
// return leaves the cleanup to Save's destructor.
bool TarvikEncodeFloatAudioFile(const std::string& Path, const std::vector<float>& Frames, int SampleRate, int Channels,
                                int BitrateKbps, std::string* ErrorMessage)
{
    // Returns false so that a failure can be reported and returned in one statement. *ErrorMessage
    // is written on failure only; a successful save leaves its old text.
    auto Fail = [ErrorMessage](const std::string& Text) {
        if (ErrorMessage != nullptr)
            *ErrorMessage = Text;
        return false;
    };
    if (Path.empty())
        return Fail("Save path is empty.");
    if (Frames.empty() || SampleRate <= 0 || Channels <= 0)
        return Fail("No PCM audio data to save.");

    const std::string Extension = aci::SaveExtension(Path);
    const aci::AudioSaveFormat* Format = aci::AudioSaveFormatFor(Extension);
    if (Format == nullptr)
        return Fail("Unsupported save extension '" + Extension + "'. Use .ogg or .mp3.");
    const bool bMp3 = Format->Codec == aci::AudioSaveCodec::Mp3;
    const AVCodec* Codec = avcodec_find_encoder_by_name(Format->EncoderName);
    if (Codec == nullptr)
        Codec = avcodec_find_encoder(bMp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_VORBIS);
    if (Codec == nullptr)
        return Fail(bMp3 ? "No MP3 encoder available. Install an FFmpeg build with libmp3lame or native MP3 encoding."
                         : "No Vorbis encoder available.");
    const std::string Label = Format->Label;

    AudioSave Save;
    int Result = avformat_alloc_output_context2(&Save.Output, nullptr, Format->Muxer, Path.c_str());
    if (Result < 0 || Save.Output == nullptr)
        return Fail("Failed to create " + Label + " output context: " + AvErrorString(Result < 0 ? Result : AVERROR_UNKNOWN));
    AVStream* Stream = avformat_new_stream(Save.Output, nullptr);
    if (Stream == nullptr)
        return Fail("Failed to create " + Label + " audio stream.");
    Save.Encoder = avcodec_alloc_context3(Codec);
    if (Save.Encoder == nullptr)
        return Fail("Failed to allocate " + Label + " encoder.");
    AVCodecContext* Encoder = Save.Encoder;
    Encoder->codec_type = AVMEDIA_TYPE_AUDIO;
    Encoder->codec_id = Codec->id;
    Encoder->sample_rate = SampleRate;
    Encoder->bit_rate = aci::ClampedSaveBitRate(BitrateKbps);
    Encoder->sample_fmt = SaveSampleFormat(Codec);
    // The converter's input layout is made by the same call from the same count, so both sides
    // agree and no channel is mixed or moved.
    av_channel_layout_default(&Encoder->ch_layout, Channels);
    // One tick is one sample frame, which lets the loop use a plain sample position as the
    // timestamp.
    Encoder->time_base = AVRational{1, SampleRate};
    Stream->time_base = Encoder->time_base;
    // Has to be set before the encoder opens: it then puts its headers into extradata, which the
    // parameter copy below carries to the stream for the muxer.
    if ((Save.Output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((Result = avcodec_open2(Encoder, Codec, nullptr)) < 0)
        return Fail("Failed to open " + Label + " encoder: " + AvErrorString(Result));
    if ((Result = avcodec_parameters_from_context(Stream->codecpar, Encoder)) < 0)
        return Fail("Failed to copy " + Label + " encoder parameters: " + AvErrorString(Result));

    // The temporary is made with O_EXCL so no other file is ever written through; FFmpeg gets
    // it through the file protocol by name, so no part of the name reads as another protocol.
    if ((Save.Output->oformat->flags & AVFMT_NOFILE) == 0) {
        // Found out here rather than after the whole encode, when the rename onto a directory
        // would fail.
        if (IsDirectory(Path))
            return Fail("Failed to open save path: " + AvErrorString(AVERROR(EISDIR)));
        tarvik_io::RemoveLeftoverTemporaries(Path);
        const std::string Temp = tarvik_io::TemporaryPathBeside(Path);
        Save.TempFd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Save.TempFd < 0)
            return Fail("Failed to open save path: " + AvErrorString(AVERROR(errno)));
        // Stored only after the exclusive create succeeded, so the destructor cannot delete a file
        // this save did not make.
        Save.TempPath = Temp;
        // FFmpeg writes through its own handle; TempFd stays open beside it for the fsync at the
        // end.
        if ((Result = avio_open(&Save.Output->pb, ("file:" + Temp).c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail("Failed to open save path: " + AvErrorString(Result));
    }
    // The muxer may replace Stream->time_base here, so packets are rescaled with the value the
    // stream holds afterwards.
    if ((Result = avformat_write_header(Save.Output, nullptr)) < 0)
        return Fail("Failed to write " + Label + " header: " + AvErrorString(Result));

    AVChannelLayout InputLayout{};
    av_channel_layout_default(&InputLayout, Channels);
    // Both sides have the same rate, so only the sample format changes and each input frame yields
    // one output frame.
    Result = swr_alloc_set_opts2(&Save.Converter, &Encoder->ch_layout, Encoder->sample_fmt, SampleRate, &InputLayout,
                                 AV_SAMPLE_FMT_FLT, SampleRate, 0, nullptr);
    // The converter keeps its own copy of the layout. Releasing this one before the check covers
    // the failure path too.
    av_channel_layout_uninit(&InputLayout);
    if (Result < 0 || Save.Converter == nullptr || swr_init(Save.Converter) < 0)
        return Fail("Failed to configure " + Label + " sample conversion.");

    Save.Frame = av_frame_alloc();
    Save.Packet = av_packet_alloc();
    if (Save.Frame == nullptr || Save.Packet == nullptr)
        return Fail("Failed to allocate " + Label + " encode buffers.");

    // Run after every send, since an encoder may hold frames back and later give several packets
    // at once. EAGAIN means it wants more input, EOF that it is drained; both end the loop as
    // success.
    auto receivePackets = [&]() {
        for (;;) {
            const int Received = avcodec_receive_packet(Encoder, Save.Packet);
            if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF)
                return true;
            if (Received < 0)
                return Fail("Failed to receive " + Label + " packet: " + AvErrorString(Received));
            av_packet_rescale_ts(Save.Packet, Encoder->time_base, Stream->time_base);
            Save.Packet->stream_index = Stream->index;
            const int Written = av_interleaved_write_frame(Save.Output, Save.Packet);
            // Leaves the packet blank for the next receive, whether or not the write succeeded.
            av_packet_unref(Save.Packet);
            if (Written < 0)
                return Fail("Failed to write " + Label + " packet: " + AvErrorString(Written));
        }
    };

    aci::SaveFrameProbe* Probe = aci::ActiveProbe;
    const bool bProbeSizes = Probe != nullptr && Probe->FrameSize > 0;
    const std::int64_t FrameSize = bProbeSizes ? Probe->FrameSize : aci::SaveFeedFrameSize(Encoder->frame_size);
    // Integer division drops a trailing partial sample frame: 7 floats in stereo make 3.
    const std::int64_t Total = static_cast<std::int64_t>(Frames.size() / static_cast<std::size_t>(Channels));
    AVFrame* Frame = Save.Frame;
    // With 2500 sample frames and a size of 1152, the turns start at 0, 1152 and 2304 and take
    // 1152, 1152 and 196; only the last may be short.
    for (std::int64_t Taken = 0; Taken < Total; Taken += FrameSize) {
        const int Count = static_cast<int>(std::min(FrameSize, Total - Taken));
        // The unref at the end of each turn resets the frame, so its fields and buffer are set up
        // anew every time. The encoder may still hold a reference to the previous buffer.
        Frame->nb_samples = Count;
        Frame->format = Encoder->sample_fmt;
        Frame->sample_rate = SampleRate;
        Frame->pts = Taken;
        Result = av_channel_layout_copy(&Frame->ch_layout, &Encoder->ch_layout);
        if (Result >= 0)
            Result = av_frame_get_buffer(Frame, 0);
        if (Result < 0)
            return Fail("Failed to allocate " + Label + " frame samples: " + AvErrorString(Result));
        // Taken counts sample frames, the buffer floats: in stereo, position 1152 starts at float
        // 2304. Interleaved input is a single plane, hence the one pointer.
        const auto* Source = reinterpret_cast<const std::uint8_t*>(Frames.data() + Taken * Channels);
        const std::uint8_t* Input[1] = {Source};
        if ((Result = swr_convert(Save.Converter, Frame->data, Count, Input, Count)) < 0)
            return Fail("Failed to convert " + Label + " frame samples: " + AvErrorString(Result));
        if (bMp3)
            BoundFloatSamples(Frame);
        // Recorded before the send, so a frame the encoder refuses is listed as well.
        if (Probe != nullptr)
            Probe->Sent.push_back({Count, Taken});
        if (!bProbeSizes && (Result = avcodec_send_frame(Encoder, Frame)) < 0)
            return Fail("Failed to send " + Label + " frame: " + AvErrorString(Result));
        if (!receivePackets())
            return false;
        av_frame_unref(Frame);
    }

    // A null frame starts draining; without it the samples the encoder still holds would be
    // missing from the end of the file.
    if ((Result = avcodec_send_frame(Encoder, nullptr)) < 0)
        return Fail("Failed to flush " + Label + " encoder: " + AvErrorString(Result));
    if (!receivePackets())
        return false;
    if ((Result = av_write_trailer(Save.Output)) < 0)
        return Fail("Failed to write " + Label + " trailer: " + AvErrorString(Result));

    // The rest finishes the trailer's work: the file whole on disk, then in place of the target.
    if (Save.TempFd >= 0) {
        // Closing pushes FFmpeg's buffered bytes to the system, so it has to come before the
        // fsync, and a late write error shows up here.
        if ((Result = avio_closep(&Save.Output->pb)) < 0)
            return Fail("Failed to write " + Label + " trailer: " + AvErrorString(Result));
        // Syncs the file itself, so it covers what was written through FFmpeg's handle as well.
        if (::fsync(Save.TempFd) != 0)
            return Fail("Failed to write " + Label + " trailer: " + AvErrorString(AVERROR(errno)));
        const tarvik_io::AtomicWriteResult Committed = tarvik_io::CommitTemporaryFile(Path, Save.TempPath);
        Save.bCommitted = true; // renamed, or removed by the commit
        if (!Committed)
            return Fail("Failed to write " + Label + " trailer: " + AvErrorString(AVERROR(Committed.code.value())));
    }
    return true;
}
