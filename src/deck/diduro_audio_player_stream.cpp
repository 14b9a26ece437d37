// Internet radio: FFmpeg's HTTP client with ICY metadata, decoding converted to 48 kHz
// stereo float, a silent start until 0.7 s is queued, state reports with the station's
// metadata, and reconnects (300 per call, 2 s apart) when the connection fails or breaks; a
// stream refused for what its bytes claim ends at once.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "deck/pipewire_player.h"
#include "services/media_chunk_sizes.h"

namespace DIDuroAudio {

std::atomic<int> RadioRetryStepMs{100};
std::atomic<int> RadioHttpReconnectDelayMaxS{5};

std::string MetadataValue(AVDictionary* Metadata, const char* Key)
{
    if (!Metadata || !Key)
        return {};
    const AVDictionaryEntry* Entry = av_dict_get(Metadata, Key, nullptr, AV_DICT_IGNORE_SUFFIX);
    return Entry && Entry->value ? Entry->value : "";
}

std::string MetadataValueAny(AVDictionary* Metadata, std::initializer_list<const char*> Keys)
{
    for (const char* Key : Keys) {
        std::string Value = MetadataValue(Metadata, Key);
        if (!Value.empty())
            return Value;
    }
    return {};
}

bool IsRadioUrlScheme(const std::string& Url)
{
    // Only the network protocols: a station file or a search result must not reach FFmpeg's
    // file, pipe, concat, data or udp protocols.
    auto StartsWith = [&Url](const char* Prefix) {
        const std::size_t Length = std::char_traits<char>::length(Prefix);
        if (Url.size() < Length)
            return false;
        for (std::size_t Index = 0; Index < Length; ++Index)
            if (std::tolower(static_cast<unsigned char>(Url[Index])) != Prefix[Index])
                return false;
        return true;
    };
    return StartsWith("http://") || StartsWith("https://");
}

void ApplyStreamMetadata(DIDuroAudioPlayer::StreamInfo& Info, AVDictionary* Metadata, const std::string& NowClock)
{
    Info.ContentType = MetadataValueAny(Metadata, {"content-type", "Content-Type", "mime-type"});
    Info.IcyName = MetadataValueAny(Metadata, {"icy-name", "icy_name"});
    Info.IcyGenre = MetadataValueAny(Metadata, {"icy-genre", "icy_genre"});
    Info.IcyBitrate = MetadataValueAny(Metadata, {"icy-br", "icy-bitrate", "icy_bitrate"});
    Info.IcySampleRate = MetadataValueAny(Metadata, {"icy-sr", "icy-samplerate", "icy_samplerate"});
    Info.IcyUrl = MetadataValueAny(Metadata, {"icy-url", "icy_url"});
    Info.IcyPublic = MetadataValueAny(Metadata, {"icy-pub", "icy_public"});
    Info.IcyNotice1 = MetadataValueAny(Metadata, {"icy-notice1", "icy_notice1"});
    Info.IcyNotice2 = MetadataValueAny(Metadata, {"icy-notice2", "icy_notice2"});
    std::string Title = MetadataValue(Metadata, "StreamTitle");
    if (Title.empty())
        Title = MetadataValue(Metadata, "streamtitle");
    // Handed on as the station sends it; an empty title keeps the last one.
    if (!Title.empty() && Title != Info.NowPlaying) {
        Info.NowPlaying = Title;
        Info.LastMetadataTime = NowClock;
    }
}

namespace {

std::string LocalClockText()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    char Text[16] = {};
    std::strftime(Text, sizeof(Text), "%H:%M:%S", &Local);
    return Text;
}

std::uint64_t MonotonicNs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

constexpr int kMaxReconnectAttempts = 300;
constexpr double kStartBufferSeconds = 0.7;
constexpr double kStreamQueueSeconds = 2.0;
// Packets in a row the decoder may refuse before the stream counts as undecodable (about a
// quarter second of MP3).
constexpr int kMaxFailedDecodeSends = 10;

// The opening bytes of a station, read ahead of the demuxer so that what their headers claim is
// weighed before the demuxer allocates it (a stream cannot be sought, so nothing else can weigh
// it); then handed to the demuxer, and the rest of the connection read through.
struct StreamHead
{
    AVIOContext* Source = nullptr; // the connection, or the caller's I/O
    bool bOwnsSource = false;
    AVIOContext* Io = nullptr; // what the demuxer reads
    std::vector<std::uint8_t> Bytes; // read ahead, handed on from Handed
    std::size_t Handed = 0;
    bool bEnded = false;
    std::uint64_t PastWindow = 0; // how far a header ran past the window, 0 when it did not
    // A Matroska stream's claims after its header, as they pass; the refusal once one is found.
    std::optional<MediaChunks::EbmlClaimFollower> Follower;
    std::string Refusal;
};

std::string RefusalText(std::uint64_t ClaimedBytes)
{
    return "Radio stream refused: its header claims " + std::to_string((ClaimedBytes + (1u << 19)) >> 20) + " MB";
}

// Redirects, nested protocols and a playlist's entries stay on the network too.
constexpr const char* kRadioProtocols = "http,https,tcp,tls";

// What may be held ahead of the demuxer: a header that runs further claims too much.
constexpr std::uint64_t kHeadWindow = 2 * MediaChunks::kStreamClaimBound;

bool ReadAhead(StreamHead& Head, std::uint64_t Offset, std::uint8_t* Out, std::size_t Count)
{
    const std::uint64_t End = Offset + Count;
    if (End > kHeadWindow) {
        Head.PastWindow = std::max(Head.PastWindow, End);
        return false;
    }
    if (Head.Bytes.size() < End && !Head.bEnded) {
        const std::size_t Had = Head.Bytes.size();
        Head.Bytes.resize(static_cast<std::size_t>(End));
        // Only what was asked: a station sends in real time.
        const int Got = avio_read(Head.Source, Head.Bytes.data() + Had, static_cast<int>(End - Had));
        Head.Bytes.resize(Had + static_cast<std::size_t>(std::max(Got, 0)));
        Head.bEnded = Head.Bytes.size() < End;
    }
    // A read that runs past the end reads zeros there, as the demuxer's does.
    if (Offset >= Head.Bytes.size())
        return false;
    const std::size_t Held = std::min(Count, static_cast<std::size_t>(Head.Bytes.size() - Offset));
    std::memcpy(Out, Head.Bytes.data() + Offset, Held);
    std::fill(Out + Held, Out + Count, std::uint8_t(0));
    return true;
}

// Count bytes read into Buffer, less any from the last byte of a header that claims too much.
int Passed(StreamHead& Head, const std::uint8_t* Buffer, int Count)
{
    if (!Head.Follower || Count <= 0)
        return Count;
    const std::size_t Allowed = Head.Follower->Pass(Buffer, static_cast<std::size_t>(Count));
    if (Head.Follower->Found && Head.Refusal.empty())
        Head.Refusal = RefusalText(Head.Follower->Found->Size);
    return Allowed > 0 ? static_cast<int>(Allowed) : AVERROR_INVALIDDATA;
}

int ReadHeadThenSource(void* Opaque, std::uint8_t* Buffer, int Size)
{
    auto* Head = static_cast<StreamHead*>(Opaque);
    if (!Head->Refusal.empty())
        return AVERROR_INVALIDDATA;
    if (Head->Handed < Head->Bytes.size()) {
        const std::size_t Count = std::min(Head->Bytes.size() - Head->Handed, static_cast<std::size_t>(Size));
        std::memcpy(Buffer, Head->Bytes.data() + Head->Handed, Count);
        Head->Handed += Count;
        if (Head->Handed == Head->Bytes.size()) {
            std::vector<std::uint8_t>().swap(Head->Bytes);
            Head->Handed = 0;
        }
        return Passed(*Head, Buffer, static_cast<int>(Count));
    }
    const int Got = avio_read_partial(Head->Source, Buffer, Size);
    return Got == 0 ? AVERROR_EOF : Passed(*Head, Buffer, Got);
}

// The demuxer finds the connection's options (the ICY metadata among them) through its I/O.
void* StreamHeadChild(void* Object, void* Previous)
{
    const auto* Head = static_cast<const StreamHead*>(static_cast<AVIOContext*>(Object)->opaque);
    return !Previous && Head && Head->Source && Head->Source->av_class ? Head->Source : nullptr;
}

const AVClass* StreamHeadClass()
{
    static const AVClass Class = [] {
        AVClass C{};
        C.class_name = "radio stream head";
        C.item_name = av_default_item_name;
        C.version = LIBAVUTIL_VERSION_INT;
        C.child_next = &StreamHeadChild;
        return C;
    }();
    return &Class;
}

void FreeStreamHead(StreamHead* Head)
{
    if (!Head)
        return;
    if (Head->Io) {
        av_freep(&Head->Io->buffer);
        avio_context_free(&Head->Io);
    }
    if (Head->bOwnsSource)
        avio_closep(&Head->Source);
    delete Head;
}

// Opens Url (or takes the caller's I/O on Format) and weighs what its opening bytes claim;
// then Format reads the stream through the head. Null with the reason when refused (bRefused
// set) or failed.
StreamHead* OpenStreamHead(AVFormatContext* Format, const std::string& Url, const std::function<bool()>& Cancelled,
                           std::string* Error, bool* bRefused)
{
    auto* Head = new StreamHead;
    if (Format->pb) {
        Head->Source = Format->pb;
    } else {
        AVDictionary* Options = nullptr;
        av_dict_set(&Options, "headers", "Icy-MetaData: 1\r\nUser-Agent: DIDuro/1.0\r\n", 0);
        av_dict_set(&Options, "icy", "1", 0);
        av_dict_set(&Options, "reconnect", "1", 0);
        av_dict_set(&Options, "reconnect_streamed", "1", 0);
        av_dict_set(&Options, "reconnect_on_network_error", "1", 0);
        av_dict_set(&Options, "reconnect_delay_max", std::to_string(RadioHttpReconnectDelayMaxS.load()).c_str(), 0);
        av_dict_set(&Options, "rw_timeout", "3000000", 0);
        av_dict_set(&Options, "timeout", "3000000", 0);
        av_dict_set(&Options, "protocol_whitelist", kRadioProtocols, 0);
        const int Result = avio_open2(&Head->Source, Url.c_str(), AVIO_FLAG_READ, &Format->interrupt_callback, &Options);
        av_dict_free(&Options);
        if (Result < 0) {
            *Error = Cancelled && Cancelled() ? "Radio stream open cancelled."
                                              : "Failed to open radio stream: " + AvErrorText(Result);
            FreeStreamHead(Head);
            return nullptr;
        }
        Head->bOwnsSource = true;
    }
    const std::optional<MediaChunks::OversizedChunk> Found = MediaChunks::FindOversizedClaimInStream(
        [Head](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
            return ReadAhead(*Head, Offset, Out, Count);
        });
    if (Found || Head->PastWindow) {
        *Error = RefusalText(Found ? Found->Size : Head->PastWindow);
        *bRefused = true;
        FreeStreamHead(Head);
        return nullptr;
    }
    if (Cancelled && Cancelled()) {
        *Error = "Radio stream open cancelled.";
        FreeStreamHead(Head);
        return nullptr;
    }
    constexpr int kBufferSize = 4096;
    auto* Buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    Head->Io = Buffer ? avio_alloc_context(Buffer, kBufferSize, 0, Head, &ReadHeadThenSource, nullptr, nullptr)
                      : nullptr;
    if (!Head->Io) {
        av_free(Buffer);
        *Error = "Failed to allocate radio stream context.";
        FreeStreamHead(Head);
        return nullptr;
    }
    if (MediaChunks::MayBeMatroskaStream([Head](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
            return ReadAhead(*Head, Offset, Out, Count);
        }))
        Head->Follower.emplace();
    Head->Io->seekable = 0;
    Head->Io->av_class = StreamHeadClass();
    Format->pb = Head->Io;
    Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return Head;
}

StreamHead* StreamHeadOf(const AVFormatContext* Format)
{
    AVIOContext* Io = Format ? Format->pb : nullptr;
    return Io && Io->av_class == StreamHeadClass() ? static_cast<StreamHead*>(Io->opaque) : nullptr;
}

// The refusal in place of the demuxer's error, when a claim stopped the bytes.
std::string FailureText(const AVFormatContext* Format, const std::string& Otherwise)
{
    const StreamHead* Head = StreamHeadOf(Format);
    return Head && !Head->Refusal.empty() ? Head->Refusal : Otherwise;
}

} // namespace

std::string StreamRefusal(const AVFormatContext* Format) { return FailureText(Format, ""); }

void CloseStreamInput(AVFormatContext** Format)
{
    if (!Format || !*Format)
        return;
    StreamHead* Head = StreamHeadOf(*Format);
    avformat_close_input(Format);
    FreeStreamHead(Head);
}

void FillStreamInfo(DIDuroAudioPlayer::StreamInfo& Info, AVFormatContext* Format, AVCodecContext* Codec)
{
    if (!Format || !Codec)
        return;
    Info.Codec = avcodec_get_name(Codec->codec_id);
    Info.Format = Format->iformat ? (Format->iformat->long_name ? Format->iformat->long_name
                                                                : (Format->iformat->name ? Format->iformat->name : ""))
                                  : "";
    const std::int64_t BitRate = Codec->bit_rate > 0 ? Codec->bit_rate : (Format->bit_rate > 0 ? Format->bit_rate : 0);
    Info.BitRate = static_cast<std::int32_t>(std::min<std::int64_t>(BitRate, INT32_MAX));
    Info.SampleRate = Codec->sample_rate;
    Info.Channels = Codec->ch_layout.nb_channels;
    ApplyStreamMetadata(Info, Format->metadata, LocalClockText());
}

bool OpenStreamInput(AVFormatContext* Format, const std::string& Url, AVCodecContext** OutCodec, int* OutStreamIndex,
                     const std::function<bool()>& Cancelled, std::string* ErrorMessage, bool* bOutRefused)
{
    bool bRefused = false;
    auto Fail = [ErrorMessage, bOutRefused, &bRefused](const std::string& Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        if (bOutRefused)
            *bOutRefused = bRefused;
        return false;
    };
    std::string HeadError;
    StreamHead* Head = OpenStreamHead(Format, Url, Cancelled, &HeadError, &bRefused);
    if (!Head) {
        avformat_free_context(Format);
        return Fail(HeadError);
    }
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", kRadioProtocols, 0);
    int Result = avformat_open_input(&Format, Url.c_str(), nullptr, &Options);
    av_dict_free(&Options);
    if (Result < 0) {
        // The context is freed, the I/O is the head's.
        const std::string Refusal = Head->Refusal;
        FreeStreamHead(Head);
        const bool bCancelled = Cancelled && Cancelled();
        bRefused = !bCancelled && !Refusal.empty();
        return Fail(bCancelled ? "Radio stream open cancelled."
                    : bRefused ? Refusal
                               : "Failed to open radio stream: " + AvErrorText(Result));
    }
    // A failure of the demuxer after a claim stopped its bytes is the refusal.
    auto FailClosing = [&](const std::string& Otherwise) {
        const std::string Refusal = StreamRefusal(Format);
        bRefused = !Refusal.empty();
        CloseStreamInput(&Format);
        return Fail(bRefused ? Refusal : Otherwise);
    };
    Result = avformat_find_stream_info(Format, nullptr);
    if (Result < 0)
        return FailClosing("Failed to read radio stream info: " + AvErrorText(Result));
    const int StreamIndex = av_find_best_stream(Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (StreamIndex < 0)
        return FailClosing("No audio stream found in radio source.");
    const AVCodecParameters* Parameters = Format->streams[StreamIndex]->codecpar;
    const AVCodec* Decoder = avcodec_find_decoder(Parameters->codec_id);
    if (!Decoder) {
        CloseStreamInput(&Format);
        return Fail("No decoder available for this radio stream.");
    }
    AVCodecContext* Codec = avcodec_alloc_context3(Decoder);
    if (!Codec) {
        CloseStreamInput(&Format);
        return Fail("Failed to allocate radio audio decoder.");
    }
    Result = avcodec_parameters_to_context(Codec, Parameters);
    if (Result < 0) {
        avcodec_free_context(&Codec);
        CloseStreamInput(&Format);
        return Fail("Failed to configure radio decoder: " + AvErrorText(Result));
    }
    Result = avcodec_open2(Codec, Decoder, nullptr);
    if (Result < 0) {
        avcodec_free_context(&Codec);
        CloseStreamInput(&Format);
        return Fail("Failed to open radio decoder: " + AvErrorText(Result));
    }
    // What the decoder says the audio is, weighed before a resampler is sized by it.
    std::string Claim;
    if (!CheckDecoderClaims(Codec, &Claim)) {
        avcodec_free_context(&Codec);
        CloseStreamInput(&Format);
        bRefused = true;
        return Fail(Claim);
    }
    if (bOutRefused)
        *bOutRefused = false;
    *OutCodec = Codec;
    *OutStreamIndex = StreamIndex;
    return true;
}

StreamInputFormat StreamInputFormatOf(const AVCodecContext* Codec)
{
    return {Codec->sample_fmt, Codec->ch_layout.nb_channels >= 1 ? Codec->ch_layout.nb_channels : 2,
            Codec->sample_rate};
}

int ConvertStreamFrame(SwrContext* Swr, AVCodecContext* Codec, AVFrame* Frame, const StreamInputFormat& In,
                       int OutRate, int OutChannels, std::vector<float>& Buffer, const ConvertedBlockFn& OnBlock)
{
    if (Frame->format != In.Format || Frame->ch_layout.nb_channels != In.Channels ||
        (Frame->sample_rate > 0 && Frame->sample_rate != In.Rate))
        return 0; // the resampler keeps its connect-time format
    return ConvertFrame(Swr, Codec, Frame, OutRate, OutChannels, Buffer, OnBlock);
}

StreamLoopEnd DecodeStreamPackets(AVFormatContext* Format, AVCodecContext* Codec, int StreamIndex, AVPacket* Packet,
                                  AVFrame* Frame, const StreamLoopHooks& Hooks, std::string& Failure)
{
    int FailedSends = 0; // packets in a row the decoder refused
    while (!Hooks.ShouldStop()) {
        Hooks.BeforeRead();
        const int Read = av_read_frame(Format, Packet);
        if (Read < 0) {
            Failure = FailureText(Format, AvErrorText(Read));
            return StreamLoopEnd::ReadFailed;
        }
        if (Packet->stream_index != StreamIndex) {
            av_packet_unref(Packet);
            continue;
        }
        // FFmpeg's older decoders (MP3 among them) report a packet they cannot decode
        // here, not when frames are received. One bad packet is dropped; a run of them is
        // a stream that no longer decodes, which ends like a receive error.
        const int Sent = avcodec_send_packet(Codec, Packet);
        av_packet_unref(Packet);
        if (Sent < 0 && Sent != AVERROR(EAGAIN) && Sent != AVERROR_EOF) {
            if (++FailedSends < kMaxFailedDecodeSends)
                continue;
            Failure = "Radio decode failed: " + AvErrorText(Sent);
            return StreamLoopEnd::DecodeFailed;
        }
        if (Sent >= 0)
            FailedSends = 0;
        int Result = 0;
        while ((Result = avcodec_receive_frame(Codec, Frame)) >= 0) {
            Hooks.OnFrame();
            av_frame_unref(Frame);
            if (Hooks.ShouldStop())
                break;
        }
        if (Result < 0 && Result != AVERROR(EAGAIN) && Result != AVERROR_EOF) {
            // Not a stop: the stream ends with the decoder's error and is not retried.
            Failure = "Radio decode failed: " + AvErrorText(Result);
            return StreamLoopEnd::DecodeFailed;
        }
    }
    return StreamLoopEnd::Stopped;
}

} // namespace DIDuroAudio

bool DIDuroAudioPlayer::PlayStream(const std::string& Url, StreamStatusCallback Callback, std::string* ErrorMessage)
{
    Stop();
    if (Url.empty()) {
        if (ErrorMessage)
            *ErrorMessage = "No radio stream URL entered.";
        return false;
    }
    if (!DIDuroAudio::IsRadioUrlScheme(Url)) {
        if (ErrorMessage)
            *ErrorMessage = "Radio stream URL must start with http:// or https://.";
        return false;
    }
    ResetForPlayback();
    Playing.store(true);
    DecodeThread = std::thread(&DIDuroAudioPlayer::StreamThreadMain, this, Url, std::move(Callback));
    if (ErrorMessage)
        ErrorMessage->clear();
    return true;
}

void DIDuroAudioPlayer::ReportStreamState(const StreamStatusCallback& Callback, StreamState State,
                                          const StreamInfo& Info, const std::string& ErrorText)
{
    if (!Callback)
        return;
    try {
        Callback(State, Info, ErrorText);
    } catch (...) {
        // A consumer's failure must not end the playback.
    }
}

bool DIDuroAudioPlayer::OpenStreamDecoder(const std::string& Url, AVFormatContext** OutFormat,
                                          AVCodecContext** OutCodec, int* OutStreamIndex, std::string* ErrorMessage,
                                          bool* bOutRefused)
{
    using DIDuroAudio::AvErrorText;
    auto Fail = [ErrorMessage, bOutRefused](const std::string& Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        if (bOutRefused)
            *bOutRefused = false;
        return false;
    };
    AVFormatContext* Format = avformat_alloc_context();
    if (!Format)
        return Fail("Failed to allocate radio stream context.");
    Format->interrupt_callback.callback = &InterruptIfStopped;
    Format->interrupt_callback.opaque = this;

    // A failed open has freed Format.
    if (!DIDuroAudio::OpenStreamInput(Format, Url, OutCodec, OutStreamIndex, [this] { return StopRequested.load(); },
                                      ErrorMessage, bOutRefused))
        return false;
    *OutFormat = Format;
    return true;
}

void DIDuroAudioPlayer::StreamThreadMain(std::string Url, StreamStatusCallback Callback)
{
    using namespace std::chrono_literals;
    namespace da = DIDuroAudio;
    StreamInfo Info;
    Info.MaxReconnectAttempts = da::kMaxReconnectAttempts;
    std::string LastFailure;
    int ReconnectAttempt = 0;

    // One connection; true when it failed or broke and a retry is wanted. A refusal of what the
    // stream's bytes claim is not retried: the same bytes give the same refusal.
    auto Connect = [&]() -> bool {
        AVFormatContext* Format = nullptr;
        AVCodecContext* Codec = nullptr;
        SwrContext* Swr = nullptr;
        AVFrame* Frame = nullptr;
        AVPacket* Packet = nullptr;
        int StreamIndex = -1, OutRate = 0, OutChannels = 0;
        auto FreeAll = [&] {
            av_packet_free(&Packet);
            av_frame_free(&Frame);
            swr_free(&Swr);
            avcodec_free_context(&Codec);
            da::CloseStreamInput(&Format);
        };

        std::string Error;
        bool bRefused = false;
        if (!OpenStreamDecoder(Url, &Format, &Codec, &StreamIndex, &Error, &bRefused) ||
            !da::ConfigureResampler(Codec, &Swr, &OutRate, &OutChannels, &Error)) {
            LastFailure = Error.empty() ? "Failed to connect to radio stream." : Error;
            SetLastError(LastFailure);
            FreeAll();
            return !bRefused;
        }
        const da::StreamInputFormat In = da::StreamInputFormatOf(Codec);

        da::FillStreamInfo(Info, Format, Codec);
        Info.ReconnectAttempt = ReconnectAttempt;
        Info.MaxReconnectAttempts = da::kMaxReconnectAttempts;
        DurationSec.store(0);
        CurrentSec.store(0);
        PausedPresentationSec.store(0);
        AnchorClock(0);

        auto Output = std::make_unique<PipeWirePlayer>();
        if (!Output->Init(OutRate, OutChannels)) {
            LastFailure = "Failed to initialize PipeWire audio output.";
            SetLastError(LastFailure);
            FreeAll();
            return false;
        }
        Output->SetActive(false);
        PipeWirePlayer* Out = Output.get(); // only this thread replaces it while it runs
        InstallOutput(std::move(Output));

        Frame = av_frame_alloc();
        Packet = av_packet_alloc();
        if (!Frame || !Packet) {
            LastFailure = "Failed to allocate FFmpeg radio buffers.";
            SetLastError(LastFailure);
            FreeAll();
            return false;
        }

        ReportStreamState(Callback, StreamState::Buffering, Info, "");
        std::string LastTitle = Info.NowPlaying;
        std::uint64_t LastReportedAt = da::MonotonicNs();
        StreamState LastState = StreamState::Buffering;
        const double MetadataGain = da::MetadataGainLinear(Format, StreamIndex);
        bool OutputActivated = false;

        // Each converted block of a decoded frame through the chain into the output.
        const da::ConvertedBlockFn PumpBlock = [&](float* Samples, int Frames, double) {
            while (!StopRequested.load() && Out->QueuedSeconds() > da::kStreamQueueSeconds)
                std::this_thread::sleep_for(10ms);
            while (!StopRequested.load() && Paused.load())
                std::this_thread::sleep_for(20ms);
            if (StopRequested.load())
                return false;
            ApplyEqualizer(Samples, Frames, OutChannels, OutRate);
            ApplyGainAndPan(Samples, Frames, OutChannels, MetadataGain);
            CaptureSpectrumSamples(Samples, Frames, OutChannels);
            const double Position = CurrentSec.load() + static_cast<double>(Frames) / OutRate;
            CurrentSec.store(Position);
            if (const AudioPCMCallbackFn Tap = CopyPCMCallback())
                Tap(Samples, Frames, OutRate, OutChannels, std::llround(Position * 1e6));
            Out->PushBytes(reinterpret_cast<const std::uint8_t*>(Samples),
                           static_cast<std::size_t>(Frames) * static_cast<std::size_t>(OutChannels) * sizeof(float));
            if (!OutputActivated && Out->QueuedSeconds() >= da::kStartBufferSeconds) {
                Out->SetActive(true);
                AnchorClock(0);
                ReportStreamState(Callback, StreamState::Playing, Info, "");
                OutputActivated = true;
            }
            return true;
        };
        auto Pump = [&] {
            da::ConvertStreamFrame(Swr, Codec, Frame, In, OutRate, OutChannels, ResampleBuffer, PumpBlock);
        };

        da::StreamLoopHooks Hooks;
        Hooks.ShouldStop = [this] { return StopRequested.load(); };
        Hooks.BeforeRead = [&] {
            da::FillStreamInfo(Info, Format, Codec);
            const StreamState State = OutputActivated ? StreamState::Playing : StreamState::Buffering;
            const std::uint64_t Now = da::MonotonicNs();
            if (State != LastState || Info.NowPlaying != LastTitle || Now - LastReportedAt > 999999999u) {
                ReportStreamState(Callback, State, Info, "");
                LastState = State;
                LastTitle = Info.NowPlaying;
                LastReportedAt = Now;
            }
        };
        Hooks.OnFrame = Pump;
        const da::StreamLoopEnd End =
            da::DecodeStreamPackets(Format, Codec, StreamIndex, Packet, Frame, Hooks, LastFailure);
        const bool bRefusedNow = !da::StreamRefusal(Format).empty();
        if (End == da::StreamLoopEnd::DecodeFailed || bRefusedNow)
            SetLastError(LastFailure);
        const bool ReadFailed = End == da::StreamLoopEnd::ReadFailed && !bRefusedNow;

        std::unique_ptr<PipeWirePlayer> Retired;
        {
            std::lock_guard<std::mutex> Guard(AudioOutputMutex);
            if (AudioOutput) {
                AudioOutput->SetActive(false);
                AudioOutput->Clear();
                Retired = std::move(AudioOutput);
            }
        }
        Retired.reset(); // torn down outside the lock
        FreeAll();
        return ReadFailed && !StopRequested.load();
    };

    while (!StopRequested.load()) {
        Info.ReconnectAttempt = ReconnectAttempt;
        ReportStreamState(Callback, ReconnectAttempt == 0 ? StreamState::Connecting : StreamState::Reconnecting, Info,
                          LastFailure);
        if (!Connect() || StopRequested.load())
            break;
        if (ReconnectAttempt >= da::kMaxReconnectAttempts)
            break;
        ++ReconnectAttempt;
        Info.ReconnectAttempt = ReconnectAttempt;
        ReportStreamState(Callback, StreamState::Reconnecting, Info,
                          "retry " + std::to_string(ReconnectAttempt) + "/" +
                              std::to_string(da::kMaxReconnectAttempts) + ": " + LastFailure);
        for (int Step = 0; Step < 20 && !StopRequested.load(); ++Step)
            std::this_thread::sleep_for(std::chrono::milliseconds(da::RadioRetryStepMs.load()));
    }

    if (StopRequested.load())
        ReportStreamState(Callback, StreamState::Stopped, Info, "");
    else
        ReportStreamState(Callback, StreamState::Error, Info, LastFailure.empty() ? "Radio stream ended." : LastFailure);
    Finished.store(true);
    Playing.store(false);
}
