// Setting up and tearing down a recorder's encoder session: the Matroska output, the video
// encoder and converter, the audio encoder, FIFO and resampler, the header. One set of steps
// for both recorders; their differences are the two Variant tables below.
//
// Index
//   [Variants]        the screen and the source recorder's search orders, options, messages
//   [Registry]        the encoder lookup and its test seam
//   [Choice rules]    encoders, sample format, rate and layout, sizes, rates and bit rates
//   [Audio inputs]    what each recorder's file takes as audio
//   [Set-up]          OpenSession, BuildResampler, CloseSession
//   [Recorders]       the member functions of FrameRecorder and GLVideo over the above
#include "video/recorder_encoder_session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}


namespace RecorderEncoderCore {

// ----
// [Variants]
// ----

namespace {

// Order is preference, and the first encoder found wins. An entry with a name is looked up by
// name, one without by codec id: x264 itself, then whichever H.264 encoder exists, then MPEG-4.
constexpr EncoderPick ScreenVideoEncoders[] = {
    {"libx264", AV_CODEC_ID_NONE},
    {nullptr, AV_CODEC_ID_H264},
    {nullptr, AV_CODEC_ID_MPEG4},
};

// HEVC stands between H.264 and MPEG-4: a build with x265 but no H.264 encoder records HEVC here,
// while the screen recorder would fall to MPEG-4.
constexpr EncoderPick SourceVideoEncoders[] = {
    {"libx264", AV_CODEC_ID_NONE}, {nullptr, AV_CODEC_ID_H264}, {"libx265", AV_CODEC_ID_NONE},
    {nullptr, AV_CODEC_ID_HEVC},   {nullptr, AV_CODEC_ID_MPEG4},
};

// Shared by both recorders, unlike the video lists. Opus comes first, then lossless FLAC, then
// AAC.
constexpr EncoderPick AudioEncoders[] = {
    {"libopus", AV_CODEC_ID_NONE},
    {nullptr, AV_CODEC_ID_OPUS},
    {nullptr, AV_CODEC_ID_FLAC},
    {nullptr, AV_CODEC_ID_AAC},
};

// x264 at "veryfast" and "zerolatency" keeps up with capture; crf 18 makes it ignore the bit
// rate (the rate still tells other encoders what to aim for).
constexpr EncoderOption ScreenVideoOptions[] = {
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "preset", "veryfast"},
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "tune", "zerolatency"},
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "crf", "18"},
};

// Each row applies only to the encoder that was picked, so the x265 rows have no effect while x264
// is in use. An encoder without a row is steered by the bit rate alone.
constexpr EncoderOption SourceVideoOptions[] = {
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "preset", "veryfast"},
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "tune", "zerolatency"},
    {EncoderOption::ExactName, "libx264", AV_CODEC_ID_NONE, "crf", "18"},
    {EncoderOption::ExactName, "libx265", AV_CODEC_ID_NONE, "preset", "fast"},
    {EncoderOption::ExactName, "libx265", AV_CODEC_ID_NONE, "x265-params", "crf=22"},
};

// Matches any Opus encoder, by id or by name, not just libopus.
constexpr EncoderOption ScreenAudioOptions[] = {
    {EncoderOption::OpusIdOrName, nullptr, AV_CODEC_ID_NONE, "application", "audio"},
};

// The key "b" is the bit rate. Options are applied when the encoder opens, after OpenAudio has set
// 192000, so libopus ends at 160k here; AAC gets 192k.
constexpr EncoderOption SourceAudioOptions[] = {
    {EncoderOption::ExactName, "libopus", AV_CODEC_ID_NONE, "b", "160k"},
    {EncoderOption::CodecId, nullptr, AV_CODEC_ID_AAC, "b", "192k"},
};

// A text ending in a colon and a space is completed with FFmpeg's error text; the others stand
// alone. Keep that ending in step with the SetupFail overload that uses the entry.
constexpr Messages ScreenMessages = {
    .NoVideoEncoder = "No supported video encoder found",
    .OutputContext = "Could not allocate output context",
    .VideoStream = "Could not create output stream",
    .VideoCodecContext = "Could not allocate codec context",
    .OpenVideoEncoder = "Could not open encoder: ",
    .VideoStreamParameters = "Could not copy stream parameters: ",
    .OpenFile = "Could not open output file: ",
    .FrameOrPacket = "Could not allocate encode frame or packet",
    .FrameBuffer = "Could not allocate encode frame buffer: ",
    .Converter = "Could not create RGBA->YUV converter",
    .NoAudioEncoder = "No supported audio encoder found",
    .AudioStream = "Could not create audio output stream",
    .AudioCodecContext = "Could not allocate audio codec context",
    .ChooseLayout = "Could not choose audio output layout",
    .CopyLayout = "Could not copy audio output layout",
    .OpenAudioEncoder = "Could not open audio encoder: ",
    .AudioStreamParameters = "Could not copy audio stream parameters: ",
    .AudioPacket = "Could not allocate audio packet",
    .Fifo = "Could not allocate audio FIFO",
    .ResamplerAlloc = "Could not allocate audio resampler",
    .ResamplerInit = "Could not initialize audio resampler: ",
    .Header = "Could not write MKV header: ",
    .JobWithoutSession = "Recorder session is not initialized",
    .VideoPartsMissing = "Recorder video session is not initialized",
    .FrameSize = "Recorder frame size does not match the recording",
    .PictureNotWritable = "Encoder frame is not writable: ",
    .PictureConversion = "RGBA->YUV conversion failed",
    .SendPicture = "Encoder send_frame failed: ",
    .AudioJobLayout = "Could not copy audio recorder layout",
    .FlushFrame = "Could not allocate audio recorder output frame",
    .DrainWithoutSession = "Recorder packet drain without an active session",
    .VideoFlush = "Recorder flush failed: ",
    .Trailer = "Recorder trailer write failed: ",
};

// Same entries in the words of the source recorder. Designated initialisers must follow the order
// in which Messages declares its members, so a new entry goes to the same place in both tables.
constexpr Messages SourceMessages = {
    .NoVideoEncoder = "No supported video recorder encoder found",
    .OutputContext = "Could not allocate video recording output context",
    .VideoStream = "Could not create video recording stream",
    .VideoCodecContext = "Could not allocate video recording codec context",
    .OpenVideoEncoder = "Could not open video recorder encoder: ",
    .VideoStreamParameters = "Could not copy video recorder stream parameters: ",
    .OpenFile = "Could not open video recording output file: ",
    .FrameOrPacket = "Could not allocate video recorder frame or packet",
    .FrameBuffer = "Could not allocate video recorder frame buffer: ",
    .Converter = "Could not create video recorder source converter",
    .NoAudioEncoder = "No supported audio recorder encoder found",
    .AudioStream = "Could not create audio recording stream",
    .AudioCodecContext = "Could not allocate audio recording codec context",
    .ChooseLayout = "Could not choose audio recorder channel layout",
    .CopyLayout = "Could not copy audio recorder channel layout",
    .OpenAudioEncoder = "Could not open audio recorder encoder: ",
    .AudioStreamParameters = "Could not copy audio recorder stream parameters: ",
    .AudioPacket = "Could not allocate audio recorder packet",
    .Fifo = "Could not allocate audio recorder FIFO",
    .ResamplerAlloc = "Could not allocate audio recorder resampler",
    .ResamplerInit = "Could not initialize audio recorder resampler: ",
    .Header = "Could not write video recording MKV header: ",
    .JobWithoutSession = "Video recorder session is not initialized",
    .VideoPartsMissing = "Video recorder session is not initialized",
    .FrameSize = "Recorder frame size does not match the recording",
    .PictureNotWritable = "Video recorder frame is not writable: ",
    .PictureConversion = "Video recorder source->YUV conversion failed",
    .SendPicture = "Video recorder send_frame failed: ",
    .AudioJobLayout = "Could not copy audio recorder channel layout",
    .FlushFrame = "Could not allocate audio recorder frame",
    .DrainWithoutSession = "Video recorder packet drain without an active session",
    .VideoFlush = "Video recorder flush failed: ",
    .Trailer = "Video recorder trailer write failed: ",
};

// The length is deduced from the array type, so a row added to a table is counted without a second
// edit. A pointer does not match the parameter and fails to compile.
template <typename T, int N>
constexpr int CountOf(const T (&)[N])
{
    return N;
}

} // namespace

// Each picture arrives as RGBA in the encode size, so one converter made at set-up is enough. The
// factor is bits per pixel and frame, kept between 2 and 50 Mbit/s by RecorderVideoBitRate.
const Variant ScreenVariant = {
    .VideoEncoders = ScreenVideoEncoders,
    .VideoEncoderCount = CountOf(ScreenVideoEncoders),
    .VideoOptions = ScreenVideoOptions,
    .VideoOptionCount = CountOf(ScreenVideoOptions),
    .AudioOptions = ScreenAudioOptions,
    .AudioOptionCount = CountOf(ScreenAudioOptions),
    .BitRateFactor = 0.18,
    .MinBitRate = 2000000.0,
    .MaxBitRate = 50000000.0,
    .Converter = ConverterPolicy::RgbaAtSetup,
    .ScaleFlags = SWS_BILINEAR,
    .TimeZero = TimeZeroPolicy::RecordingStart,
    .PictureTime = PictureTimePolicy::JobCounter,
    // Sources deliver in bursts of tens of milliseconds; a longer lead is a real pause.
    .AudioResyncUs = 200000,
    .Text = ScreenMessages,
};

// The converter is left out of set-up under PerPicture, so OpenVideoSession leaves Sws null for
// this recorder. Its bit rate is lower than the screen's for the same size and rate, with limits
// of 1.5 and 24 Mbit/s.
const Variant SourceVariant = {
    .VideoEncoders = SourceVideoEncoders,
    .VideoEncoderCount = CountOf(SourceVideoEncoders),
    .VideoOptions = SourceVideoOptions,
    .VideoOptionCount = CountOf(SourceVideoOptions),
    .AudioOptions = SourceAudioOptions,
    .AudioOptionCount = CountOf(SourceAudioOptions),
    .BitRateFactor = 0.14,
    .MinBitRate = 1500000.0,
    .MaxBitRate = 24000000.0,
    .Converter = ConverterPolicy::PerPicture,
    .ScaleFlags = SWS_FAST_BILINEAR,
    .TimeZero = TimeZeroPolicy::FirstJob,
    .PictureTime = PictureTimePolicy::MediaTime,
    // A forward seek moves the audio with the pictures; backward seeks and loops follow on.
    .AudioResyncUs = 200000,
    .Text = SourceMessages,
};

// A caller that does not want the message may pass null.
void SetError(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
}

// ----
// [Registry]
// ----

namespace {

const AVCodec* FFmpegEncoderByName(const char* Name)
{
    return avcodec_find_encoder_by_name(Name);
}

const AVCodec* FFmpegEncoderById(AVCodecID Id)
{
    return avcodec_find_encoder(Id);
}

constexpr EncoderRegistry FFmpegRegistry = {FFmpegEncoderByName, FFmpegEncoderById};
// Consulted by every encoder lookup of both recorders. The registry is referenced, not copied, so
// one set through SetEncoderRegistry must outlive its use.
const EncoderRegistry* ActiveRegistry = &FFmpegRegistry;

// Returns null when no entry is available; set-up then ends with the variant's message instead of
// opening a file without an encoder.
const AVCodec* FindFirstEncoder(const EncoderPick* Picks, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const AVCodec* Codec =
            Picks[i].Name ? ActiveRegistry->ByName(Picks[i].Name) : ActiveRegistry->ById(Picks[i].Id);
        if (Codec)
            return Codec;
    }
    return nullptr;
}

bool OptionMatches(const EncoderOption& Option, const AVCodec* Codec)
{
    // A missing name becomes an empty string, so the comparisons below have something to read and
    // named rules simply do not match.
    const char* Name = Codec->name ? Codec->name : "";
    switch (Option.Rule) {
    case EncoderOption::ExactName:
        return std::strcmp(Name, Option.Name) == 0;
    case EncoderOption::CodecId:
        return Codec->id == Option.Id;
    case EncoderOption::OpusIdOrName:
        return Codec->id == AV_CODEC_ID_OPUS || std::strstr(Name, "opus") != nullptr;
    }
    return false;
}

// The caller owns the dictionary and frees it. With no matching row it stays null, which
// avcodec_open2 and av_dict_free both accept.
AVDictionary* OptionsFor(const AVCodec* Codec, const EncoderOption* Options, int Count)
{
    AVDictionary* Dict = nullptr;
    for (int i = 0; i < Count; ++i)
        if (OptionMatches(Options[i], Codec))
            av_dict_set(&Dict, Options[i].Key, Options[i].Value, 0);
    return Dict;
}

} // namespace

// Null restores FFmpeg's own lookup, which is how a test undoes its replacement.
void SetEncoderRegistry(const EncoderRegistry* Registry)
{
    ActiveRegistry = Registry ? Registry : &FFmpegRegistry;
}

// ----
// [Choice rules]
// ----

const AVCodec* FindVideoEncoder(const Variant& Which)
{
    return FindFirstEncoder(Which.VideoEncoders, Which.VideoEncoderCount);
}

const AVCodec* FindAudioEncoder()
{
    return FindFirstEncoder(AudioEncoders, CountOf(AudioEncoders));
}

AVSampleFormat ChooseAudioSampleFormat(const AVCodec* Codec)
{
    // An encoder that lists no formats gets planar float.
    if (!Codec || !Codec->sample_fmts || Codec->sample_fmts[0] == AV_SAMPLE_FMT_NONE)
        return AV_SAMPLE_FMT_FLTP;
    static constexpr AVSampleFormat Preferred[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P,
                                                   AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P};
    // The preference list is the outer loop, so its order beats the encoder's: a list of S16, FLTP
    // gives FLTP, and a list of FLT, S16 gives S16. If nothing preferred is listed, the encoder's
    // first format is used.
    for (AVSampleFormat Wanted : Preferred)
        for (const AVSampleFormat* Listed = Codec->sample_fmts; *Listed != AV_SAMPLE_FMT_NONE; ++Listed)
            if (*Listed == Wanted)
                return Wanted;
    return Codec->sample_fmts[0];
}

int ChooseAudioSampleRate(const AVCodec* Codec, int SourceRate)
{
    // Without a list the source rate is kept. The floor of 1 keeps the time base 1/rate valid.
    if (!Codec || !Codec->supported_samplerates || Codec->supported_samplerates[0] == 0)
        return SourceRate > 0 ? SourceRate : 1;
    // Opus is coded at 48 kHz, so a 44100 Hz source is resampled rather than matched to the
    // nearest listed rate.
    if (Codec->id == AV_CODEC_ID_OPUS)
        return 48000;
    int Best = Codec->supported_samplerates[0];
    // Picks the nearest listed rate: for 44100, a list of 48000 and 32000 gives distances 3900 and
    // 12100, so 48000. The comparison is strict, so of two equally distant rates the earlier one
    // stays.
    std::int64_t BestDistance = std::llabs(std::int64_t(Best) - SourceRate);
    for (const int* Listed = Codec->supported_samplerates; *Listed != 0; ++Listed) {
        const std::int64_t Distance = std::llabs(std::int64_t(*Listed) - SourceRate);
        if (Distance < BestDistance) {
            Best = *Listed;
            BestDistance = Distance;
        }
    }
    return Best;
}

bool ChooseAudioChannelLayout(const AVCodec* Codec, const AVChannelLayout& SourceLayout, AVChannelLayout& OutLayout)
{
    // The layout may own memory from an earlier choice, so it is released before it is
    // overwritten.
    av_channel_layout_uninit(&OutLayout);
    // Mono stays mono and everything else becomes stereo: a 5.1 source with 6 channels asks for 2.
    const int Wanted = SourceLayout.nb_channels == 1 ? 1 : 2;
    if (Codec && Codec->ch_layouts && Codec->ch_layouts[0].nb_channels != 0) {
        // The first listed layout is the fallback when none has the wanted channel count. The list
        // ends at an entry with zero channels, hence the test before this.
        const AVChannelLayout* Pick = &Codec->ch_layouts[0];
        for (const AVChannelLayout* Listed = Codec->ch_layouts; Listed->nb_channels != 0; ++Listed) {
            if (Listed->nb_channels == Wanted) {
                Pick = Listed;
                break;
            }
        }
        return av_channel_layout_copy(&OutLayout, Pick) == 0;
    }
    av_channel_layout_default(&OutLayout, Wanted);
    return OutLayout.nb_channels >= 1;
}

// Keeps fractional rates exact: 29.97 becomes 2997/100 and 60 becomes 60/1. Rates below 1 are
// raised to 1, and a fraction that is not positive falls back to the rounded whole rate.
AVRational RecorderFrameRate(double CaptureFPS)
{
    const AVRational Rate = av_d2q(std::max(CaptureFPS, 1.0), 100000);
    if (Rate.num > 0 && Rate.den > 0)
        return Rate;
    return AVRational{int(std::max(1L, std::lround(CaptureFPS))), 1};
}

// A keyframe at least every two seconds, which bounds how far a seek must decode: 30 fps gives 60
// frames, 29.97 rounds to 60 too. The result is at least 1.
int RecorderGopSize(double CaptureFPS)
{
    return int(std::max(1L, std::lround(2.0 * CaptureFPS)));
}

// Width * height * rate * factor, within the variant's limits. On screen, 1920x1080 at 60 gives
// 22394880; 3840x2160 at 60 would give 89579520 and is cut to 50000000; 640x480 at 30 gives
// 1658880 and is raised to 2000000. The product is computed in double, so large sizes do not
// overflow int.
std::int64_t RecorderVideoBitRate(const Variant& Which, int EncodeWidthPx, int EncodeHeightPx, double CaptureFPS)
{
    const double Rate = double(EncodeWidthPx) * EncodeHeightPx * std::max(CaptureFPS, 1.0) * Which.BitRateFactor;
    return std::int64_t(std::min(Which.MaxBitRate, std::max(Which.MinBitRate, Rate)));
}

// ----
// [Set-up]
// ----

namespace {

// Returns false so that each failing step is a single return. Nothing is released here: what was
// already created stays in the session for CloseSession.
bool SetupFail(std::string* OutError, const char* Text)
{
    SetError(OutError, Text);
    return false;
}

bool SetupFail(std::string* OutError, const char* Text, int Code)
{
    SetError(OutError, std::string(Text) + FFErrorString(Code));
    return false;
}

// Every object is stored in the session as soon as it exists, so a failure at any step leaves
// nothing that CloseSession cannot reach. It has to run before the header is written, because it
// adds a stream.
bool OpenAudio(Session& S, const Variant& Which, const AudioInput& Audio, std::string* OutError)
{
    const Messages& M = Which.Text;
    const AVCodec* Codec = FindAudioEncoder();
    if (!Codec)
        return SetupFail(OutError, M.NoAudioEncoder);
    S.AudioStream = avformat_new_stream(S.FormatContext, Codec);
    if (!S.AudioStream)
        return SetupFail(OutError, M.AudioStream);
    S.AudioCodecContext = avcodec_alloc_context3(Codec);
    if (!S.AudioCodecContext)
        return SetupFail(OutError, M.AudioCodecContext);
    AVCodecContext& C = *S.AudioCodecContext;
    C.codec_type = AVMEDIA_TYPE_AUDIO;
    C.codec_id = Codec->id;

    // Format, rate and layout are chosen for the encoder, not taken from the source; the resampler
    // built at the end bridges the difference.
    S.AudioOutSampleFormat = ChooseAudioSampleFormat(Codec);
    S.AudioOutSampleRate = ChooseAudioSampleRate(Codec, Audio.ChoiceRate);
    if (!ChooseAudioChannelLayout(Codec, Audio.Layout, S.AudioOutLayout))
        return SetupFail(OutError, M.ChooseLayout);
    C.sample_rate = S.AudioOutSampleRate;
    C.sample_fmt = S.AudioOutSampleFormat;
    // A layout can own memory, so it is copied by the library function and not by assignment. The
    // session and the codec context then each release their own.
    if (av_channel_layout_copy(&C.ch_layout, &S.AudioOutLayout) < 0)
        return SetupFail(OutError, M.CopyLayout);
    // One tick per sample: an encoder frame of 960 samples advances the time by 960.
    C.time_base = AVRational{1, S.AudioOutSampleRate};
    // FLAC is lossless and gets no target rate. For the others 192000 holds unless a "b" row in
    // the variant's options replaces it.
    C.bit_rate = Codec->id == AV_CODEC_ID_FLAC ? 0 : 192000;
    // Matroska keeps codec set-up data in its header instead of in the packets. The flag has
    // effect only if set before avcodec_open2.
    if (S.FormatContext->oformat->flags & AVFMT_GLOBALHEADER)
        C.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* Options = OptionsFor(Codec, Which.AudioOptions, Which.AudioOptionCount);
    const int Opened = avcodec_open2(&C, Codec, &Options);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
    // success and on failure alike.
    av_dict_free(&Options);
    if (Opened < 0)
        return SetupFail(OutError, M.OpenAudioEncoder, Opened);
    // Copied after opening, because the encoder's header data exists only from then on.
    const int Copied = avcodec_parameters_from_context(S.AudioStream->codecpar, &C);
    if (Copied < 0)
        return SetupFail(OutError, M.AudioStreamParameters, Copied);
    // A wish, not a guarantee: avformat_write_header may replace the stream's time base, so packet
    // times must be rescaled from the codec's to the stream's.
    S.AudioStream->time_base = C.time_base;

    S.AudioPacket = av_packet_alloc();
    if (!S.AudioPacket)
        return SetupFail(OutError, M.AudioPacket);
    // Starts with room for four encoder frames, 3840 samples for a frame size of 960, or 4096 when
    // the encoder has no fixed size. The FIFO grows by itself when more is written.
    S.AudioFifo = av_audio_fifo_alloc(S.AudioOutSampleFormat, std::max(1, S.AudioOutLayout.nb_channels),
                                      C.frame_size > 0 ? 4 * C.frame_size : 4096);
    if (!S.AudioFifo)
        return SetupFail(OutError, M.Fifo);
    return BuildResampler(S, Which, Audio.Layout, Audio.ResamplerRate, Audio.Format, OutError);
}

} // namespace

// Takes the output side from the session, so AudioOutLayout, rate and format must be set first.
// Afterwards either both the resampler and the recorded input exist, or neither does.
bool BuildResampler(Session& S, const Variant& Which, const AVChannelLayout& InLayout, int InRate,
                    AVSampleFormat InFormat, std::string* OutError)
{
    // Safe on a session without a resampler, where the pointer is null. Samples still buffered in
    // an old one are discarded with it.
    swr_free(&S.AudioSwr);
    S.AudioIn.Clear();
    S.AudioSwr = swr_alloc();
    if (!S.AudioSwr)
        return SetupFail(OutError, Which.Text.ResamplerAlloc);
    av_opt_set_chlayout(S.AudioSwr, "in_chlayout", &InLayout, 0);
    av_opt_set_int(S.AudioSwr, "in_sample_rate", InRate, 0);
    av_opt_set_sample_fmt(S.AudioSwr, "in_sample_fmt", InFormat, 0);
    av_opt_set_chlayout(S.AudioSwr, "out_chlayout", &S.AudioOutLayout, 0);
    av_opt_set_int(S.AudioSwr, "out_sample_rate", S.AudioOutSampleRate, 0);
    av_opt_set_sample_fmt(S.AudioSwr, "out_sample_fmt", S.AudioOutSampleFormat, 0);
    const int Started = swr_init(S.AudioSwr);
    if (Started < 0) {
        swr_free(&S.AudioSwr);
        return SetupFail(OutError, Which.Text.ResamplerInit, Started);
    }
    // The recorded input describes what this resampler accepts. If it cannot be stored, the
    // resampler goes too, so the two cannot disagree.
    if (!S.AudioIn.Record(InLayout, InRate, InFormat)) {
        swr_free(&S.AudioSwr);
        return SetupFail(OutError, Which.Text.ResamplerAlloc);
    }
    return true;
}

// Sets up all but the audio and the header, which lets FrameRecorder wait for a microphone in
// between. On false the session may be half open and the caller closes it.
bool OpenVideoSession(Session& S, const Variant& Which, const std::string& SavePath, int WidthPx, int HeightPx,
                      double CaptureFPS, int& EncodeWidthPx, int& EncodeHeightPx, std::string* OutError)
{
    const Messages& M = Which.Text;
    const AVCodec* Codec = FindVideoEncoder(Which);
    if (!Codec)
        return SetupFail(OutError, M.NoVideoEncoder);
    // Codec, frame and screen converter all use these sizes. They are written before most steps
    // that can fail, so a caller may find them changed after a false return.
    EncodeWidthPx = RecorderEncodeSide(WidthPx);
    EncodeHeightPx = RecorderEncodeSide(HeightPx);
    const double Fps = std::max(CaptureFPS, 1.0);
    S.FrameRate = RecorderFrameRate(CaptureFPS);

    // The container is named outright, so the extension of the path does not decide it.
    const int Allocated = avformat_alloc_output_context2(&S.FormatContext, nullptr, "matroska", SavePath.c_str());
    if (Allocated < 0) {
        SetError(OutError, FFErrorString(Allocated));
        return false;
    }
    if (!S.FormatContext)
        return SetupFail(OutError, M.OutputContext);
    S.Stream = avformat_new_stream(S.FormatContext, Codec);
    if (!S.Stream)
        return SetupFail(OutError, M.VideoStream);
    S.CodecContext = avcodec_alloc_context3(Codec);
    if (!S.CodecContext)
        return SetupFail(OutError, M.VideoCodecContext);

    AVCodecContext& C = *S.CodecContext;
    C.codec_type = AVMEDIA_TYPE_VIDEO;
    C.codec_id = Codec->id;
    C.width = EncodeWidthPx;
    C.height = EncodeHeightPx;
    C.pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture: at 2997/100 fps a tick lasts 100/2997 s.
    C.time_base = av_inv_q(S.FrameRate);
    C.framerate = S.FrameRate;
    C.gop_size = RecorderGopSize(CaptureFPS);
    // Without B-frames packets leave the encoder in presentation order.
    C.max_b_frames = 0;
    // Zero leaves the number of threads to FFmpeg.
    C.thread_count = 0;
    C.bit_rate = RecorderVideoBitRate(Which, EncodeWidthPx, EncodeHeightPx, Fps);
    if (S.FormatContext->oformat->flags & AVFMT_GLOBALHEADER)
        C.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* Options = OptionsFor(Codec, Which.VideoOptions, Which.VideoOptionCount);
    const int Opened = avcodec_open2(&C, Codec, &Options);
    av_dict_free(&Options);
    if (Opened < 0)
        return SetupFail(OutError, M.OpenVideoEncoder, Opened);
    const int Copied = avcodec_parameters_from_context(S.Stream->codecpar, &C);
    if (Copied < 0)
        return SetupFail(OutError, M.VideoStreamParameters, Copied);
    S.Stream->time_base = C.time_base;
    S.Stream->avg_frame_rate = S.FrameRate;

    // Opening for writing truncates an existing file, which is how the name reserved by
    // BuildRecordingRequest becomes the recording. Formats flagged NOFILE do their own output and
    // get no handle.
    if (!(S.FormatContext->oformat->flags & AVFMT_NOFILE)) {
        const int OpenedFile = avio_open(&S.FormatContext->pb, SavePath.c_str(), AVIO_FLAG_WRITE);
        if (OpenedFile < 0)
            return SetupFail(OutError, M.OpenFile, OpenedFile);
    }

    S.Frame = av_frame_alloc();
    S.Packet = av_packet_alloc();
    if (!S.Frame || !S.Packet)
        return SetupFail(OutError, M.FrameOrPacket);
    // av_frame_get_buffer sizes the planes from format, width and height, so they are set first.
    S.Frame->format = C.pix_fmt;
    S.Frame->width = C.width;
    S.Frame->height = C.height;
    const int Buffer = av_frame_get_buffer(S.Frame, 32);
    if (Buffer < 0)
        return SetupFail(OutError, M.FrameBuffer, Buffer);

    // Input and output have the same size, so this converter changes the pixel format and does not
    // scale. The source format and size are noted next to it as what it was made for.
    if (Which.Converter == ConverterPolicy::RgbaAtSetup) {
        S.Sws = sws_getContext(EncodeWidthPx, EncodeHeightPx, AV_PIX_FMT_RGBA, EncodeWidthPx, EncodeHeightPx,
                               AV_PIX_FMT_YUV420P, Which.ScaleFlags, nullptr, nullptr, nullptr);
        if (!S.Sws)
            return SetupFail(OutError, M.Converter);
        S.SourceFormat = AV_PIX_FMT_RGBA;
        S.SourceWidthPx = EncodeWidthPx;
        S.SourceHeightPx = EncodeHeightPx;
    }

    return true;
}

// Audio is opened first because the header fixes the list of tracks; a stream added later would
// not be in the file. Without audio the file gets its video track alone.
bool WriteSessionHeader(Session& S, const Variant& Which, const AudioInput& Audio, std::string* OutError)
{
    if (Audio.bPresent && !OpenAudio(S, Which, Audio, OutError))
        return false;
    const int Header = avformat_write_header(S.FormatContext, nullptr);
    if (Header < 0)
        return SetupFail(OutError, Which.Text.Header, Header);
    // Set on success only. WriteDeferredHeader reads it to tell whether the header is still owed.
    S.bHeaderWritten = true;
    return true;
}

bool OpenSession(Session& S, const Variant& Which, const std::string& SavePath, int WidthPx, int HeightPx,
                 double CaptureFPS, const AudioInput& Audio, int& EncodeWidthPx, int& EncodeHeightPx,
                 std::string* OutError)
{
    return OpenVideoSession(S, Which, SavePath, WidthPx, HeightPx, CaptureFPS, EncodeWidthPx, EncodeHeightPx,
                            OutError) &&
           WriteSessionHeader(S, Which, Audio, OutError);
}

// Accepts a session at any stage of set-up: the FFmpeg free functions used here ignore null, and
// the rest is tested. No trailer is written here, so a recording must be finished before it is
// closed.
void CloseSession(Session& S)
{
    av_channel_layout_uninit(&S.AudioOutLayout);
    S.AudioIn.Clear();
    // av_audio_fifo_free takes the pointer by value and cannot reset it, so it is cleared by hand,
    // as with Sws below; the functions given an address clear theirs.
    if (S.AudioFifo) {
        av_audio_fifo_free(S.AudioFifo);
        S.AudioFifo = nullptr;
    }
    av_packet_free(&S.AudioPacket);
    av_frame_free(&S.AudioFrame);
    swr_free(&S.AudioSwr);
    avcodec_free_context(&S.AudioCodecContext);
    av_packet_free(&S.Packet);
    av_frame_free(&S.Frame);
    sws_freeContext(S.Sws);
    S.Sws = nullptr;
    avcodec_free_context(&S.CodecContext);
    if (S.FormatContext) {
        // The file handle is reached through the format context, so it is closed before the
        // context is freed. It is null if opening the file failed.
        if (S.FormatContext->pb && !(S.FormatContext->oformat->flags & AVFMT_NOFILE))
            avio_closep(&S.FormatContext->pb);
        avformat_free_context(S.FormatContext);
        S.FormatContext = nullptr;
    }
    // Both streams belonged to the format context and were freed with it; only the stale pointers
    // are left to clear.
    S.Stream = nullptr;
    S.AudioStream = nullptr;
}

} // namespace RecorderEncoderCore

namespace rec = RecorderEncoderCore;

// ----
// [Audio inputs]
// ----

namespace RecorderEncoderInternal {

const AVCodec* FindPreferredRecorderCodec()
{
    return rec::FindVideoEncoder(rec::ScreenVariant);
}

const AVCodec* FindPreferredAudioRecorderCodec()
{
    return rec::FindAudioEncoder();
}

AVSampleFormat AVSampleFormatForSDLAudio(sdl_compat::SDL_AudioFormat Format)
{
    // SDL's big-endian marker; the recorder reads native samples either way.
    constexpr sdl_compat::SDL_AudioFormat BigEndianBit = 0x1000;
    // With the marker masked off, S16 in either byte order takes the same case. A format not
    // listed, such as 8-bit, gives NONE, and ScreenAudioInput then reports no audio.
    switch (Format & ~BigEndianBit) {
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

// Both callers hold the recorder's Mutex, since the capture thread publishes its device fields
// under it. Every early return leaves bPresent false, which means a file without an audio track.
void ScreenAudioInput(const FrameRecorder& Recorder, rec::AudioInput& Out)
{
    using Mode = FrameRecorder::AudioSourceMode;
    switch (Recorder.ActiveAudioSource) {
    case Mode::FocusedVideo: {
        const AVCodecContext* Decoder = Recorder.BoundAudioVideo ? Recorder.BoundAudioVideo->audioCodecContext : nullptr;
        if (!Decoder || av_channel_layout_copy(&Out.Layout, &Decoder->ch_layout) < 0)
            return;
        // The encoder's choice and the resampler start from the same rate, raised to at least 1.
        Out.ChoiceRate = Out.ResamplerRate = std::max(1, Decoder->sample_rate);
        Out.Format = Decoder->sample_fmt;
        break;
    }
    case Mode::Camera: {
        const AVSampleFormat Format = AVSampleFormatForSDLAudio(Recorder.AudioCaptureFormat);
        // Only a device that has opened: a stream made for one still opening, or that never
        // opens, would be an empty track.
        if (Recorder.AudioCaptureDevice == 0 || Recorder.AudioCaptureSampleRate <= 0 ||
            Recorder.AudioCaptureChannels <= 0 || Format == AV_SAMPLE_FMT_NONE)
            return;
        av_channel_layout_default(&Out.Layout, Recorder.AudioCaptureChannels);
        Out.ChoiceRate = Out.ResamplerRate = Recorder.AudioCaptureSampleRate;
        Out.Format = Format;
        break;
    }
    case Mode::Deck:
        if (!Recorder.DeckAudioCaptureCallback)
            return;
        // The deck feed is declared as 48000 Hz stereo in interleaved float, the sample format
        // QueueAudioPCM gives its frames.
        av_channel_layout_default(&Out.Layout, 2);
        Out.ChoiceRate = Out.ResamplerRate = 48000;
        Out.Format = AV_SAMPLE_FMT_FLT;
        break;
    default:
        return;
    }
    // Reached only by the cases that filled in layout, rate and format.
    Out.bPresent = true;
}

} // namespace RecorderEncoderInternal

namespace GLVideoRecorderInternal {

const AVCodec* FindPreferredVideoRecorderCodec()
{
    return rec::FindVideoEncoder(rec::SourceVariant);
}

const AVCodec* FindPreferredAudioRecorderCodec()
{
    return rec::FindAudioEncoder();
}

// Needs an open decoder and a valid stream index; otherwise Out stays absent and the file has no
// sound. The choice rate is raised to at least 1, while the resampler gets the decoder's own rate.
void SourceAudioInput(const GLVideo& Video, rec::AudioInput& Out)
{
    const AVCodecContext* Decoder = Video.audioCodecContext;
    if (!Decoder || Video.audioStreamIndex < 0 || av_channel_layout_copy(&Out.Layout, &Decoder->ch_layout) < 0)
        return;
    Out.ChoiceRate = std::max(1, Decoder->sample_rate);
    Out.ResamplerRate = Decoder->sample_rate;
    Out.Format = Decoder->sample_fmt;
    Out.bPresent = true;
}

} // namespace GLVideoRecorderInternal

// ----
// [Recorders]
// ----

bool FrameRecorder::InitEncoderSession(const std::string& SavePath, int WidthPx, int HeightPx, double CaptureFPS,
                                       std::string* OutError)
{
    DestroyEncoderSession();
    // Built aside and published at the end, so producers do not meet a half-open session.
    EncoderSession* Fresh = new EncoderSession();
    rec::AudioInput Audio;
    bool bAwaitAudio = false;
    {
        // The capture thread may be publishing its device meanwhile.
        std::lock_guard<std::mutex> Lock(Mutex);
        RecorderEncoderInternal::ScreenAudioInput(*this, Audio);
        // Decided under the same lock as the read above. With a gap between them, the device could
        // finish opening in it and be neither present nor awaited.
        bAwaitAudio = !Audio.bPresent && ActiveAudioSource == AudioSourceMode::Camera && bAudioCaptureOpening;
    }
    // A microphone still opening: the header, which names every stream, waits for it in the
    // worker (WriteDeferredHeader).
    const bool bOpened =
        bAwaitAudio ? rec::OpenVideoSession(*Fresh, rec::ScreenVariant, SavePath, WidthPx, HeightPx, CaptureFPS,
                                            EncodeWidthPx, EncodeHeightPx, OutError)
                    : rec::OpenSession(*Fresh, rec::ScreenVariant, SavePath, WidthPx, HeightPx, CaptureFPS, Audio,
                                       EncodeWidthPx, EncodeHeightPx, OutError);
    // The half-open session closes its file handle here, before Start removes the file.
    if (!bOpened) {
        rec::CloseSession(*Fresh);
        delete Fresh;
        return false;
    }
    // Producers test Session under Mutex; only the whole one is published.
    std::lock_guard<std::mutex> Lock(Mutex);
    Session = Fresh;
    return true;
}

bool FrameRecorder::WriteDeferredHeader(std::string* OutError)
{
    // Called by the worker before it takes the lock. The wait below releases Mutex, so producers
    // can go on queueing pictures.
    std::unique_lock<std::mutex> Lock(Mutex);
    // In the usual case OpenSession has already written the header and there is nothing to do.
    if (!Session || Session->bHeaderWritten)
        return true;
    // As long as the capture itself waits for its device; a stop ends the wait. Pictures
    // queue meanwhile, the oldest dropped when the queue is full.
    CV.wait_for(Lock, kAudioCaptureOpenWait + std::chrono::milliseconds(500),
                [this] { return !bAudioCaptureOpening || bStopWorker; });
    // Still opening at this point means that the time ran out or a stop came first. A problem text
    // already stored by the capture is kept.
    if (bAudioCaptureOpening) {
        // Left out: the capture is told to end, and the file gets no track it cannot fill.
        bStopAudioCapture = true;
        if (AudioCaptureProblem.empty())
            AudioCaptureProblem = "Audio input unavailable: the audio device did not open in time";
    }
    // Read again after the wait, since the device's rate, channels and format are known only once
    // it has opened. If there is still no audio, bAudioActive goes off and QueueAudioPCM refuses
    // further samples.
    rec::AudioInput Audio;
    RecorderEncoderInternal::ScreenAudioInput(*this, Audio);
    if (!Audio.bPresent)
        bAudioActive = false;
    // Under the lock, once a recording: producers read the session's audio encoder under it.
    return rec::WriteSessionHeader(*Session, rec::ScreenVariant, Audio, OutError);
}

// The pointer is taken out under the lock, so producers find no session from then on, and the
// slower closing runs without it. The worker must have been joined before, as FinishStop does.
void FrameRecorder::DestroyEncoderSession()
{
    EncoderSession* Old = nullptr;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        std::swap(Old, Session);
    }
    if (!Old)
        return;
    rec::CloseSession(*Old);
    delete Old;
}

bool GLVideo::InitRecordingSession(const std::string& SavePath, int WidthPx, int HeightPx, double SourceFPS,
                                   std::string* OutError)
{
    DestroyRecordingSession();
    // Stored before it is opened, so a failure below can use the same DestroyRecordingSession as a
    // normal end.
    pRecordingSession = new EncoderSession();
    rec::AudioInput Audio;
    // The decoder is either there or not, so nothing is awaited and OpenSession writes the header
    // at once.
    GLVideoRecorderInternal::SourceAudioInput(*this, Audio);
    // The encoded size lives only in the encoder.
    int EncodeWidthPx = 0, EncodeHeightPx = 0;
    if (!rec::OpenSession(*pRecordingSession, rec::SourceVariant, SavePath, WidthPx, HeightPx, SourceFPS, Audio,
                          EncodeWidthPx, EncodeHeightPx, OutError)) {
        DestroyRecordingSession();
        return false;
    }
    return true;
}

// Resetting the pointer makes a second call return at the test, which InitRecordingSession relies
// on when it clears up before a new session.
void GLVideo::DestroyRecordingSession()
{
    if (!pRecordingSession)
        return;
    rec::CloseSession(*pRecordingSession);
    delete pRecordingSession;
    pRecordingSession = nullptr;
}
