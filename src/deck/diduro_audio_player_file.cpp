// File playback: RAM preload through a custom AVIO, FFmpeg decoding converted to 48 kHz
// stereo float, ReplayGain/R128 gain, seek, pause, back-pressure and the final drain.
//
// Sections, in order: [RAM preload and custom I/O], [FFmpeg helpers], [FileDecoder],
// [The file worker]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "deck/pipewire_player.h"
#include "services/media_chunk_sizes.h"

namespace DIDuroAudio {
namespace {

// Callers may pass null when they don't want the text, as FileDecoder::Seek does through
// Configure.
void SetError(std::string* ErrorMessage, const std::string& Text)
{
    if (ErrorMessage)
        *ErrorMessage = Text;
}

// A number from the start of Text (leading spaces allowed, trailing text such as " dB"
// ignored); false when there is none or it is not finite.
bool ParseLeadingNumber(const char* Text, double& Out)
{
    if (!Text || !*Text)
        return false;
    char* End = nullptr;
    const double Value = std::strtod(Text, &End);
    // "-6.50 dB" gives -6.5, while "dB" leaves End at Text and is refused. The finite test is
    // needed because strtod also reads "inf" and "nan". Out stays untouched on failure.
    if (End == Text || !std::isfinite(Value))
        return false;
    Out = Value;
    return true;
}

// The returned text belongs to the dictionary, so it must be used before the dictionary changes or
// is freed.
const char* DictValue(AVDictionary* Metadata, const char* Key)
{
    if (!Metadata)
        return nullptr;
    // Without AV_DICT_MATCH_CASE: any case; with IGNORE_SUFFIX: a longer key matches too.
    const AVDictionaryEntry* Entry = av_dict_get(Metadata, Key, nullptr, AV_DICT_IGNORE_SUFFIX);
    return Entry ? Entry->value : nullptr;
}

// Track gain comes before album gain, and ReplayGain before R128. A tag that is present but holds
// no number counts as missing, and the next key is tried.
bool GainFromDictionary(AVDictionary* Metadata, double& OutDb)
{
    for (const char* Key : {"REPLAYGAIN_TRACK_GAIN", "replaygain_track_gain", "REPLAYGAIN_ALBUM_GAIN",
                            "replaygain_album_gain"})
        if (ReadMetadataGainDb(Metadata, Key, OutDb))
            return true;
    for (const char* Key : {"R128_TRACK_GAIN", "R128_ALBUM_GAIN"})
        if (ReadR128GainDb(Metadata, Key, OutDb))
            return true;
    return false;
}

} // namespace

// ----
// [RAM preload and custom I/O]
// ----

CachedFileInput::~CachedFileInput()
{
    if (Avio) {
        // Freed through the context, because libavformat may have replaced the buffer it was
        // given; avio_context_free does not release it.
        av_freep(&Avio->buffer);
        avio_context_free(&Avio);
    } else if (AvioBuffer) {
        av_free(AvioBuffer);
    }
    AvioBuffer = nullptr;
}

int ReadCachedFilePacket(void* Opaque, std::uint8_t* Buffer, int BufferSize)
{
    auto* Cache = static_cast<CachedFileInput*>(Opaque);
    if (!Buffer || BufferSize < 1 || !Cache)
        return AVERROR(EINVAL);
    // Must come before the subtraction below: SeekCachedFile allows a position past the end, and
    // the unsigned difference would wrap.
    if (Cache->Position >= Cache->Bytes.size())
        return AVERROR_EOF;
    // A short read is normal: with 100 bytes left and room for 4,096 it returns 100, and the next
    // call reports the end.
    const std::size_t Count = std::min(Cache->Bytes.size() - Cache->Position, static_cast<std::size_t>(BufferSize));
    std::memcpy(Buffer, Cache->Bytes.data() + Cache->Position, Count);
    Cache->Position += Count;
    return static_cast<int>(Count);
}

std::int64_t SeekCachedFile(void* Opaque, std::int64_t Offset, int Whence)
{
    auto* Cache = static_cast<CachedFileInput*>(Opaque);
    if (!Cache)
        return AVERROR(EINVAL);
    const std::int64_t Size = static_cast<std::int64_t>(Cache->Bytes.size());
    // FFmpeg asks for the size this way; the position must not move.
    if (Whence == AVSEEK_SIZE)
        return Size;
    std::int64_t Target = 0;
    // AVSEEK_FORCE is a flag added to the whence value and has to be masked off before comparing.
    switch (Whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        Target = Offset;
        break;
    case SEEK_CUR:
        // The offset can come from sizes the file claims, and a signed overflow would be undefined
        // behaviour.
        if (__builtin_add_overflow(static_cast<std::int64_t>(Cache->Position), Offset, &Target))
            return AVERROR(EINVAL);
        break;
    // Offsets from the end are normally negative: 1,000 bytes and an offset of -200 give position
    // 800.
    case SEEK_END:
        if (__builtin_add_overflow(Size, Offset, &Target))
            return AVERROR(EINVAL);
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Past the end is allowed, as on a file: the next read meets the end. A refused seek would
    // leave the demuxer reading on right behind a chunk that claims more than the file holds.
    if (Target < 0)
        return AVERROR(EINVAL);
    Cache->Position = static_cast<std::size_t>(Target);
    return Target;
}

// The context keeps the address of Cache for its callbacks, so Cache must neither move nor go away
// while the context is in use.
bool AttachCacheIo(CachedFileInput& Cache, std::string* ErrorMessage)
{
    Cache.Position = 0;
    // The buffer has to come from FFmpeg's allocator, because libavformat may free or replace it
    // on its own.
    Cache.AvioBuffer = static_cast<std::uint8_t*>(av_malloc(kAvioBufferSize));
    if (!Cache.AvioBuffer) {
        // A cache that cannot be read through FFmpeg is of no use, so its memory is given back
        // before the file is read in place.
        Cache.Bytes.clear();
        SetError(ErrorMessage, "Failed to allocate RAM preload IO buffer.");
        return false;
    }
    // The 0 makes the context read-only, which is why there is no write callback.
    Cache.Avio = avio_alloc_context(Cache.AvioBuffer, kAvioBufferSize, 0, &Cache, &ReadCachedFilePacket, nullptr,
                                    &SeekCachedFile);
    if (!Cache.Avio) {
        av_free(Cache.AvioBuffer);
        Cache.AvioBuffer = nullptr;
        Cache.Bytes.clear();
        SetError(ErrorMessage, "Failed to create RAM preload IO context.");
        return false;
    }
    Cache.AvioBuffer = nullptr; // the context owns it now
    return true;
}

// False does not end playback: DecodeThreadMain then opens the file in place and uses this message
// only when that open fails without one of its own.
bool LoadFileIntoCache(const std::string& Path, CachedFileInput& Cache, std::string* ErrorMessage)
{
    Cache.Bytes.clear();
    Cache.Position = 0;
    std::error_code Error;
    // The overload with an error code does not throw on a missing file; an exception leaving the
    // worker thread would end the program.
    const std::uintmax_t Size = std::filesystem::file_size(Path, Error);
    if (Error) {
        SetError(ErrorMessage, "Failed to stat audio file for preload: " + Error.message());
        return false;
    }
    if (Size == 0) {
        SetError(ErrorMessage, "Audio file is empty.");
        return false;
    }
    // Tested before the resize, so a huge file is turned away without allocating for it.
    if (Size > kMaxCachedTrackBytes) {
        SetError(ErrorMessage, "Audio file too large for RAM preload.");
        return false;
    }
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        SetError(ErrorMessage, "Failed to open audio file for preload.");
        return false;
    }
    Cache.Bytes.resize(static_cast<std::size_t>(Size));
    In.read(reinterpret_cast<char*>(Cache.Bytes.data()), static_cast<std::streamsize>(Size));
    // A file that shrank since its size was taken fails here instead of leaving zero bytes at the
    // end of the cache.
    if (!In || static_cast<std::uintmax_t>(In.gcount()) != Size) {
        Cache.Bytes.clear();
        SetError(ErrorMessage, "Failed to read full audio file into RAM.");
        return false;
    }
    return AttachCacheIo(Cache, ErrorMessage);
}

// ----
// [FFmpeg helpers]
// ----

std::string AvErrorText(int Code)
{
    char Buffer[64] = {};
    // Writes a generic text for a code it doesn't know, so the buffer holds a terminated string
    // either way.
    av_strerror(Code, Buffer, sizeof(Buffer));
    return Buffer;
}

// Judges what a header claims before anything is decoded. A rate of 0, no channels or a duration
// of 0 mean "not known yet" and pass.
bool CheckAudioClaims(int SampleRate, int Channels, int BytesPerSample, double DurationSec,
                      std::string* ErrorMessage)
{
    if (SampleRate < 0 || SampleRate > kMaxInputSampleRate) {
        SetError(ErrorMessage, "Audio sample rate out of range: " + std::to_string(SampleRate) + " Hz (1 Hz to " +
                                   std::to_string(kMaxInputSampleRate / 1000) + " kHz).");
        return false;
    }
    if (Channels > kMaxInputChannels) {
        SetError(ErrorMessage, "Too many audio channels: " + std::to_string(Channels) + " (at most " +
                                   std::to_string(kMaxInputChannels) + ").");
        return false;
    }
    // In double: the product of a claimed duration and the bounded factors cannot overflow.
    const double Bytes = DurationSec * SampleRate * std::max(Channels, 0) * std::max(BytesPerSample, 0);
    // One hour of 48 kHz stereo float is 3600 * 48000 * 2 * 4 = 1,382,400,000 bytes. A factor of 0
    // makes the product 0, so an unknown value never fails this test.
    if (DurationSec > 0 && Bytes > static_cast<double>(kMaxDecodedTrackBytes)) {
        // Capped first, because llround has no defined result for a value beyond long long.
        const long long Seconds = std::llround(std::min(DurationSec, 1e18));
        SetError(ErrorMessage, "Audio too long to decode: " + std::to_string(Seconds) +
                                   " s would decode to more than " + std::to_string(kMaxDecodedTrackBytes >> 40) +
                                   " TiB.");
        return false;
    }
    return true;
}

// Stricter than CheckAudioClaims: a rate of 0 is refused here, so ask only once the rate has to be
// known.
bool CheckPlayableRate(int SampleRate, std::string* ErrorMessage)
{
    if (SampleRate >= kMinPlayableSampleRate && SampleRate <= kMaxInputSampleRate)
        return true;
    SetError(ErrorMessage, "Audio sample rate " + std::to_string(SampleRate) + " Hz is not supported (" +
                               std::to_string(kMinPlayableSampleRate) + " Hz to " +
                               std::to_string(kMaxInputSampleRate / 1000) + " kHz).");
    return false;
}

bool CheckDecoderClaims(const AVCodecContext* Codec, std::string* ErrorMessage)
{
    // The zero sample size and duration switch the length test off, leaving the rate and the
    // channel count to be judged.
    return CheckPlayableRate(Codec->sample_rate, ErrorMessage) &&
           CheckAudioClaims(Codec->sample_rate, Codec->ch_layout.nb_channels, 0, 0, ErrorMessage);
}

bool IsDeckAudioFormat(const AVInputFormat* Format)
{
    // FFmpeg's demuxers of audio, and of the containers that carry it. Left out: playlists
    // and references that open the files or addresses they name (hls, concat, dash), and
    // pictures, subtitles, text and raw formats that only a name would choose.
    static constexpr const char* kPlayed[] = {
        "aac",  "ac3",  "aiff", "amr",  "amrnb", "amrwb", "ape", "asf",      "au",    "avi",   "caf",
        "dsf",  "dts",  "eac3", "flac", "flv",   "iff",   "loas", "matroska", "mlp",  "mov",   "mp3",
        "mpc",  "mpc8", "mpeg", "mpegts", "nut", "ogg",   "rm",  "shn",      "spdif", "tak",   "truehd",
        "tta",  "voc",  "w64",  "wav",  "webm",  "wv",    "xwma",
    };
    if (!Format || !Format->name)
        return false;
    // A demuxer's name lists the names it goes by, separated by commas ("mov,mp4,m4a,...").
    const std::string Names = Format->name;
    // Start runs through the comma-separated names. For "hls" no comma is found, End becomes 3,
    // the name is compared and Start becomes 4, which ends the loop.
    for (std::size_t Start = 0; Start <= Names.size();) {
        std::size_t End = Names.find(',', Start);
        if (End == std::string::npos)
            End = Names.size();
        // Whole names are compared, so a listed name that is merely part of a longer one does not
        // match.
        const std::string Name = Names.substr(Start, End - Start);
        for (const char* Played : kPlayed)
            if (Name == Played)
                return true;
        Start = End + 1;
    }
    return false;
}

namespace {

// The demuxer the bytes of Io are, found without a name (FFmpeg's probe gives a name's
// extension weight, so a file named ".mp3" would be read as MP3 whatever it holds); Io is
// rewound to where it was. False, with the message, when the bytes are no format FFmpeg
// knows or not one the deck plays.
bool ProbeFormatByContent(AVIOContext* Io, const AVInputFormat** OutFormat, std::string* ErrorMessage)
{
    const AVInputFormat* Found = nullptr;
    // No name is passed, and the two zeros mean no offset and the default probe size. Success
    // returns a score and failure a negative code, hence the test below zero.
    const int Result = av_probe_input_buffer2(Io, &Found, nullptr, nullptr, 0, 0);
    if (Result < 0 || !Found) {
        SetError(ErrorMessage, "Failed to open audio file: " + AvErrorText(Result < 0 ? Result : AVERROR_INVALIDDATA));
        return false;
    }
    if (!IsDeckAudioFormat(Found)) {
        SetError(ErrorMessage, std::string("Failed to open audio file: its content (") +
                                   (Found->long_name ? Found->long_name : Found->name) +
                                   ") is not an audio format the deck plays.");
        return false;
    }
    *OutFormat = Found;
    return true;
}

// The same for the file at Path, read through an I/O context of its own.
bool ProbeFileFormatByContent(const std::string& Path, const AVInputFormat** OutFormat, std::string* ErrorMessage)
{
    AVIOContext* Io = nullptr;
    const int Result = avio_open2(&Io, Path.c_str(), AVIO_FLAG_READ, nullptr, nullptr);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to open audio file: " + AvErrorText(Result));
        return false;
    }
    // The probe's context is closed on both outcomes; OpenDecoder has the demuxer open the path
    // afresh.
    const bool bFound = ProbeFormatByContent(Io, OutFormat, ErrorMessage);
    avio_closep(&Io);
    return bFound;
}

} // namespace

// True when no chunk claims more than the file holds. Looks at the bytes in memory when the cache
// is attached, otherwise at the file itself.
bool CheckFileChunkSizes(const std::string& Path, const CachedFileInput* Cache, std::string* ErrorMessage)
{
    // A file too large for the preload (or one that could not be preloaded) is read in place.
    const std::optional<MediaChunks::OversizedChunk> Found =
        Cache && Cache->Avio ? MediaChunks::FindOversizedChunk(Cache->Bytes.data(), Cache->Bytes.size())
                             : MediaChunks::FindOversizedChunkInFile(Path);
    if (!Found)
        return true;
    SetError(ErrorMessage, "Failed to open audio file: its \"" + Found->Id + "\" " + Found->What + " claims " +
                               std::to_string(Found->Size) + " bytes, more than the file holds.");
    return false;
}

// The out pointers are written only on success, and the caller then frees both. Each failure
// releases what was made up to that point. With a cache, the returned format context reads through
// it, so the cache must outlive the context.
bool OpenDecoder(const std::string& Path, CachedFileInput* Cache, AVFormatContext** OutFormat,
                 AVCodecContext** OutCodec, int* OutStreamIndex, std::string* ErrorMessage)
{
    // Comes first, so that FFmpeg never gets to act on a size the file cannot back.
    if (!CheckFileChunkSizes(Path, Cache, ErrorMessage))
        return false;
    AVFormatContext* Format = nullptr;
    const AVInputFormat* Demuxer = nullptr;
    if (Cache && Cache->Avio) {
        // Every open starts from the first byte.
        Cache->Position = 0;
        avio_seek(Cache->Avio, 0, SEEK_SET);
        if (!ProbeFormatByContent(Cache->Avio, &Demuxer, ErrorMessage))
            return false;
        Format = avformat_alloc_context();
        if (!Format) {
            SetError(ErrorMessage, "Failed to allocate audio demuxer.");
            return false;
        }
        // Tells avformat_close_input to leave the I/O context alone; CachedFileInput owns it and
        // frees it.
        Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        Format->pb = Cache->Avio;
    } else if (!ProbeFileFormatByContent(Path, &Demuxer, ErrorMessage)) {
        return false;
    }
    // The demuxer is the one the bytes chose; the path names the file and nothing else.
    int Result = avformat_open_input(&Format, Path.c_str(), Demuxer, nullptr);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to open audio file: " + AvErrorText(Result));
        return false; // avformat_open_input freed the context
    }
    // Reads ahead to fill in what the header left out, such as the rate or the sample format,
    // which the checks below look at.
    Result = avformat_find_stream_info(Format, nullptr);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to read audio stream info: " + AvErrorText(Result));
        avformat_close_input(&Format);
        return false;
    }
    // The two -1 values mean no preferred and no related stream. Only audio streams compete, so
    // embedded cover art is never picked.
    const int StreamIndex = av_find_best_stream(Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (StreamIndex < 0) {
        SetError(ErrorMessage, "No audio stream found.");
        avformat_close_input(&Format);
        return false;
    }
    const AVCodecParameters* Parameters = Format->streams[StreamIndex]->codecpar;
    // A sample format not known yet counts as float, what most decoders give.
    const int SampleBytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(Parameters->format));
    // A rate the header does not give yet is the decoder's to tell (ConfigureResampler).
    if ((Parameters->sample_rate > 0 && !CheckPlayableRate(Parameters->sample_rate, ErrorMessage)) ||
        !CheckAudioClaims(Parameters->sample_rate, Parameters->ch_layout.nb_channels, SampleBytes > 0 ? SampleBytes : 4,
                          DurationSeconds(Format, StreamIndex), ErrorMessage)) {
        avformat_close_input(&Format);
        return false;
    }
    const AVCodec* Decoder = avcodec_find_decoder(Parameters->codec_id);
    if (!Decoder) {
        SetError(ErrorMessage, "No decoder available for this audio stream.");
        avformat_close_input(&Format);
        return false;
    }
    AVCodecContext* Codec = avcodec_alloc_context3(Decoder);
    if (!Codec) {
        SetError(ErrorMessage, "Failed to allocate audio decoder.");
        avformat_close_input(&Format);
        return false;
    }
    // Copies the rate, the layout and the codec's setup data from the container; it has to precede
    // avcodec_open2, which reads them.
    Result = avcodec_parameters_to_context(Codec, Parameters);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to configure audio decoder: " + AvErrorText(Result));
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
        return false;
    }
    Result = avcodec_open2(Codec, Decoder, nullptr);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to open audio decoder: " + AvErrorText(Result));
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
        return false;
    }
    *OutFormat = Format;
    *OutCodec = Codec;
    *OutStreamIndex = StreamIndex;
    return true;
}

// Whatever comes in, the result is 48 kHz interleaved stereo float, the single-plane layout the
// signal chain works on. On success the caller owns *OutSwr.
bool ConfigureResampler(AVCodecContext* CodecContext, SwrContext** OutSwr, int* OutSampleRate, int* OutChannels,
                        std::string* ErrorMessage)
{
    if (!CodecContext || !OutSwr)
        return false;
    // The decoder may have changed what the header said.
    if (!CheckDecoderClaims(CodecContext, ErrorMessage))
        return false;
    AVChannelLayout InLayout{};
    // A decoder that gives no layout is taken as stereo. FileDecoder::Configure assumes the same 2
    // channels, and the two must agree.
    if (CodecContext->ch_layout.nb_channels >= 1)
        av_channel_layout_copy(&InLayout, &CodecContext->ch_layout);
    else
        av_channel_layout_default(&InLayout, 2);
    AVChannelLayout OutLayout{};
    av_channel_layout_default(&OutLayout, DIDuroAudioPlayer::kOutputChannels);

    SwrContext* Swr = nullptr;
    const int Allocated = swr_alloc_set_opts2(&Swr, &OutLayout, AV_SAMPLE_FMT_FLT, DIDuroAudioPlayer::kOutputSampleRate,
                                              &InLayout, CodecContext->sample_fmt, CodecContext->sample_rate, 0, nullptr);
    // A layout may own memory and the resampler keeps copies, so both are released before the
    // result is tested, covering success and failure alike.
    av_channel_layout_uninit(&InLayout);
    av_channel_layout_uninit(&OutLayout);
    if (Allocated < 0 || !Swr) {
        swr_free(&Swr);
        SetError(ErrorMessage, "Failed to allocate audio resampler.");
        return false;
    }
    const int Result = swr_init(Swr);
    if (Result < 0) {
        SetError(ErrorMessage, "Failed to initialize audio resampler: " + AvErrorText(Result));
        swr_free(&Swr);
        return false;
    }
    *OutSwr = Swr;
    if (OutSampleRate)
        *OutSampleRate = DIDuroAudioPlayer::kOutputSampleRate;
    if (OutChannels)
        *OutChannels = DIDuroAudioPlayer::kOutputChannels;
    return true;
}

bool ReadMetadataGainDb(AVDictionary* Metadata, const char* Key, double& OutDb)
{
    double Value = 0;
    if (!ParseLeadingNumber(DictValue(Metadata, Key), Value))
        return false;
    OutDb = Value;
    return true;
}

bool ReadR128GainDb(AVDictionary* Metadata, const char* Key, double& OutDb)
{
    double Value = 0;
    if (!ParseLeadingNumber(DictValue(Metadata, Key), Value))
        return false;
    // A tag of "-1280" is -1280 / 256 = -5 dB.
    OutDb = Value / 256.0; // Q7.8 dB, no reference-level offset
    return true;
}

// The factor ApplyGainAndPan takes as MetadataGain; 1.0, no change, when there is no usable tag.
double MetadataGainLinear(AVFormatContext* Format, int StreamIndex)
{
    if (!Format || StreamIndex < 0 || static_cast<unsigned>(StreamIndex) >= Format->nb_streams)
        return 1.0;
    double GainDb = 0;
    // The stream's own tags win over the container's, which are read only if the stream has none
    // that parse.
    if (!GainFromDictionary(Format->streams[StreamIndex]->metadata, GainDb) &&
        !GainFromDictionary(Format->metadata, GainDb))
        return 1.0;
    // Limited in decibels first, so an absurd tag cannot blow up the power. Dividing by 20 gives
    // an amplitude factor: -6 dB becomes about 0.5.
    return std::pow(10.0, std::clamp(GainDb, kMinMetadataGainDb, kMaxMetadataGainDb) / 20.0);
}

// 0 stands for unknown, which switches seeking off and makes CurrentSeconds report 0 while
// playing.
double DurationSeconds(AVFormatContext* Format, int StreamIndex)
{
    if (!Format || StreamIndex < 0 || static_cast<unsigned>(StreamIndex) >= Format->nb_streams)
        return 0;
    const AVStream* Stream = Format->streams[StreamIndex];
    double Seconds = 0;
    // The stream counts in its own time base, so 441,000 ticks of 1/44100 are 10 s; the
    // container's duration below is in microseconds.
    if (Stream->duration != AV_NOPTS_VALUE)
        Seconds = static_cast<double>(Stream->duration) * av_q2d(Stream->time_base);
    else if (Format->duration != AV_NOPTS_VALUE)
        Seconds = static_cast<double>(Format->duration) / 1e6;
    return Seconds > 0 && std::isfinite(Seconds) ? Seconds : 0;
}

// Returns the frames produced and hands them to OnBlock piece by piece, with each piece's offset
// in seconds from the start of the frame. All pieces share Buffer, so OnBlock may change the
// samples in place but must use or copy them before it returns.
int ConvertFrame(SwrContext* Swr, AVCodecContext* Codec, AVFrame* Frame, int OutRate, int OutChannels,
                 std::vector<float>& Buffer, const ConvertedBlockFn& OnBlock, bool* bOutFailed)
{
    if (!Swr || !Codec || !Frame || OutChannels <= 0 || OutRate <= 0 || Frame->nb_samples <= 0)
        return 0;
    const int InRate = Frame->sample_rate > 0 ? Frame->sample_rate : (Codec->sample_rate > 0 ? Codec->sample_rate : OutRate);
    // An upper bound, rounded up and including what the resampler still holds: 1,024 frames from
    // 44,100 to 48,000 Hz with nothing held give 1,114.6, so 1,115.
    const std::int64_t Capacity =
        av_rescale_rnd(swr_get_delay(Swr, InRate) + Frame->nb_samples, OutRate, InRate, AV_ROUND_UP);
    if (Capacity <= 0)
        return 0;
    // What a frame converts to is not what one block holds: a frame at a low rate, or a long
    // one, is taken in blocks.
    const int Wanted = static_cast<int>(std::min<std::int64_t>(Capacity, kMaxConvertBlockFrames));
    const std::size_t Needed = static_cast<std::size_t>(OutChannels) * static_cast<std::size_t>(Wanted);
    // Grows only, so after the first blocks decoding rarely allocates.
    if (Buffer.size() < Needed)
        Buffer.resize(Needed);
    std::uint8_t* Out[1] = {reinterpret_cast<std::uint8_t*>(Buffer.data())};
    // extended_data and not data, which has room for only eight planes; planar audio with more
    // channels needs the longer list.
    const auto** In = const_cast<const std::uint8_t**>(Frame->extended_data);
    int InCount = Frame->nb_samples;
    std::int64_t Produced = 0;
    for (;;) {
        // An input count of 0 with the planes given takes what the resampler holds without
        // flushing it.
        const int Converted = swr_convert(Swr, Out, Wanted, In, InCount);
        // The input is handed over once; later rounds only collect what did not fit into the first
        // block.
        InCount = 0;
        if (Converted < 0 && bOutFailed)
            *bOutFailed = true;
        if (Converted <= 0)
            break;
        const bool bGoOn = !OnBlock || OnBlock(Buffer.data(), Converted, static_cast<double>(Produced) / OutRate);
        Produced += Converted;
        // A block that is not full means the resampler has nothing more to give for now. When
        // OnBlock declines, the rest of the frame stays inside the resampler.
        if (!bGoOn || Converted < Wanted)
            break;
    }
    return static_cast<int>(std::min<std::int64_t>(Produced, INT32_MAX));
}

// ----
// [FileDecoder]
// ----

FileDecoder::~FileDecoder()
{
    // FFmpeg's free functions accept pointers that are still null, so a decoder whose Open failed
    // halfway can be destroyed as it is.
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    swr_free(&Swr);
    avcodec_free_context(&Codec);
    avformat_close_input(&FormatContext);
}

bool FileDecoder::Open(const std::string& Path, CachedFileInput* Cache, std::string* ErrorMessage)
{
    if (!OpenDecoder(Path, Cache, &FormatContext, &Codec, &Stream, ErrorMessage))
        return false;
    // If this fails, the format and decoder contexts just opened stay with the object, and the
    // destructor frees them.
    return Configure(ErrorMessage);
}

// Builds a new resampler and notes the input format it was made for, which PassFrame compares with
// every frame. Seek calls it again, so samples held from the old position are not heard at the new
// one.
bool FileDecoder::Configure(std::string* ErrorMessage)
{
    swr_free(&Swr);
    if (!ConfigureResampler(Codec, &Swr, &Rate, &Channels, ErrorMessage))
        return false;
    InFormat = Codec->sample_fmt;
    InRate = Codec->sample_rate;
    InChannels = Codec->ch_layout.nb_channels >= 1 ? Codec->ch_layout.nb_channels : 2;
    return true;
}

bool FileDecoder::AllocateBuffers()
{
    Frame = av_frame_alloc();
    Packet = av_packet_alloc();
    // If only one allocation succeeds the result is false, and the destructor frees the other.
    return Frame && Packet;
}

double FileDecoder::Duration() const
{
    return DurationSeconds(FormatContext, Stream);
}

double FileDecoder::MetadataGain() const
{
    return MetadataGainLinear(FormatContext, Stream);
}

void FileDecoder::PassFrame(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop)
{
    const AVStream* S = FormatContext->streams[Stream];
    std::int64_t Timestamp = Frame->best_effort_timestamp;
    if (Timestamp == AV_NOPTS_VALUE)
        Timestamp = Frame->pts;
    // -1 means the time is unknown; OnBlock then leaves the position as it was.
    double FrameTime = -1;
    if (Timestamp != AV_NOPTS_VALUE) {
        FrameTime = static_cast<double>(Timestamp) * av_q2d(S->time_base);
        // Written as a negated test so that NaN is caught too. Negative times, as some encoders
        // give their lead-in, count as 0.
        if (!(FrameTime > 0) || !std::isfinite(FrameTime))
            FrameTime = 0;
    }
    // The resampler keeps the format it was made for; a frame in another one would be read
    // past its planes, so it is skipped.
    if (Frame->format != InFormat || Frame->ch_layout.nb_channels != InChannels ||
        (Frame->sample_rate > 0 && Frame->sample_rate != InRate))
        return;
    ConvertFrame(Swr, Codec, Frame, Rate, Channels, Buffer, [&](float* Samples, int Frames, double Offset) {
        // A frame at 2.0 s split into blocks of 4,800 frames at 48 kHz reports 2.0, 2.1, 2.2 and
        // so on.
        OnBlock(Samples, Frames, FrameTime >= 0 ? FrameTime + Offset : -1);
        return !(ShouldStop && ShouldStop());
    });
}

// Reads one packet and passes on whatever frames it completes, perhaps none. Decoded therefore
// means "go on", also for a packet that was skipped.
FileDecoder::Step FileDecoder::DecodePacket(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop,
                                            std::string* Error)
{
    if (av_read_frame(FormatContext, Packet) < 0)
        return Step::EndOfInput; // a read error ends playback like the end of the file
    if (Packet->stream_index != Stream) {
        // av_read_frame hands over a reference, so each way out of here has to release the packet.
        av_packet_unref(Packet);
        return Step::Decoded;
    }
    if (avcodec_send_packet(Codec, Packet) < 0) {
        av_packet_unref(Packet); // a refused packet is skipped
        return Step::Decoded;
    }
    int Result = 0;
    // Takes every finished frame, so the decoder has room for the next packet when it is sent.
    while ((Result = avcodec_receive_frame(Codec, Frame)) >= 0) {
        PassFrame(OnBlock, ShouldStop);
        av_frame_unref(Frame);
        if (ShouldStop && ShouldStop())
            break;
    }
    av_packet_unref(Packet);
    // EAGAIN, the usual end of the loop, just asks for another packet. A loop left through
    // ShouldStop has a Result of at least 0 and counts as Decoded.
    if (Result < 0 && Result != AVERROR(EAGAIN) && Result != AVERROR_EOF) {
        SetError(Error, "Audio decode failed: " + AvErrorText(Result));
        return Step::Failed;
    }
    return Step::Decoded;
}

// Gets out the frames that the decoder and then the resampler still hold at the end of the input.
void FileDecoder::Drain(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop)
{
    // A null packet tells the decoder that the input is over. It takes no further packets after
    // that until it is flushed, as Seek does.
    if (avcodec_send_packet(Codec, nullptr) >= 0) {
        while (avcodec_receive_frame(Codec, Frame) >= 0) {
            PassFrame(OnBlock, ShouldStop);
            av_frame_unref(Frame);
            if (ShouldStop && ShouldStop())
                return;
        }
    }
    // The resampler holds back the last few frames of every rate change for its filter.
    while (Swr && !(ShouldStop && ShouldStop())) {
        // With no new input this is an upper bound on what is left; 0 ends the loop.
        const int Capacity = std::min(swr_get_out_samples(Swr, 0), kMaxConvertBlockFrames);
        if (Capacity <= 0)
            return;
        const std::size_t Needed = static_cast<std::size_t>(Channels) * static_cast<std::size_t>(Capacity);
        if (Buffer.size() < Needed)
            Buffer.resize(Needed);
        std::uint8_t* Out[1] = {reinterpret_cast<std::uint8_t*>(Buffer.data())};
        // Null input, unlike ConvertFrame's count of 0 with planes given, makes the resampler
        // flush its tail as well.
        const int Flushed = swr_convert(Swr, Out, Capacity, nullptr, 0);
        if (Flushed <= 0)
            return;
        // The tail has no timestamp, so -1 leaves the position at the last timed block.
        OnBlock(Buffer.data(), Flushed, -1);
    }
}

bool FileDecoder::Seek(double TargetSec)
{
    const std::int64_t Micros = std::llround(TargetSec * 1e6);
    // Into the stream's time base: 2.5 s is 2,500,000 microseconds, or 110,250 ticks of 1/44100.
    const std::int64_t Target = av_rescale_q(Micros, AVRational{1, 1000000}, FormatContext->streams[Stream]->time_base);
    // BACKWARD picks a point at or before the target, so decoding may resume a little earlier than
    // asked.
    if (av_seek_frame(FormatContext, Stream, Target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // The decoder still holds frames and state from the old position; they must go before the
    // first packet from the new one is sent.
    avcodec_flush_buffers(Codec);
    av_frame_unref(Frame);
    av_packet_unref(Packet);
    return Configure(nullptr);
}

} // namespace DIDuroAudio

// ----
// [The file worker]
// ----

bool DIDuroAudioPlayer::PlayFile(const std::string& Path, std::string* ErrorMessage)
{
    // Joins the previous worker first: assigning to a thread that is still joinable would end the
    // program, and ResetForPlayback needs the worker gone.
    Stop();
    ResetForPlayback();
    // Set before the worker starts, so a worker that ends at once leaves it false.
    Playing.store(true);
    // The thread gets its own copy of Path, so the caller's string need not outlive the call.
    DecodeThread = std::thread(&DIDuroAudioPlayer::DecodeThreadMain, this, Path);
    // Cleared, since nothing has failed yet; what goes wrong later is found in LastError.
    if (ErrorMessage)
        ErrorMessage->clear();
    return true;
}

void DIDuroAudioPlayer::DecodeThreadMain(std::string Path)
{
    using namespace std::chrono_literals;
    // Declared outside the body below so that it outlives the decoder, whose format context reads
    // through it until it is closed.
    DIDuroAudio::CachedFileInput Cache;
    std::string PreloadError;
    const bool Preloaded = DIDuroAudio::LoadFileIntoCache(Path, Cache, &PreloadError);

    std::string Error;
    // The body returns early on failures; everything it made is freed before the end is
    // announced.
    [&] {
        // The decoder borrows the player's buffer, which works because Stop joins one worker
        // before the next starts.
        DIDuroAudio::FileDecoder Decoder(ResampleBuffer);
        if (!Decoder.Open(Path, Preloaded ? &Cache : nullptr, &Error)) {
            if (Error.empty() && !PreloadError.empty())
                Error = PreloadError;
            SetLastError(Error);
            return;
        }
        // From here on SeekToSeconds accepts seeks, provided the duration is known.
        DurationSec.store(Decoder.Duration());
        PausedPresentationSec.store(0);
        const double MetadataGain = Decoder.MetadataGain();
        const int OutRate = Decoder.OutRate();
        const int OutChannels = Decoder.OutChannels();

        auto Output = std::make_unique<PipeWirePlayer>();
        if (!Output->Init(OutRate, OutChannels)) {
            SetLastError("Failed to initialize PipeWire audio output.");
            return;
        }
        Output->SetActive(true);
        // Taken before the move, which leaves Output empty.
        PipeWirePlayer* Out = Output.get(); // only this worker replaces it while it runs
        InstallOutput(std::move(Output));
        // Preloading and opening do not count as played time.
        AnchorClock(0);
        // The output runs and the clock is anchored, so WaitUntilFileStarted may return now; a
        // later failure reaches the caller through LastError.
        SettleStart();

        if (!Decoder.AllocateBuffers()) {
            SetLastError("Failed to allocate FFmpeg audio buffers.");
            return;
        }

        auto StopOrSeek = [this] { return StopRequested.load() || SeekRequested.load(); };
        const DIDuroAudio::FileDecoder::BlockFn OnBlock = [&](float* Samples, int Frames, double FrameTime) {
            if (FrameTime >= 0)
                CurrentSec.store(FrameTime);
            // Read before the waits: a seek during them overwrites CurrentSec, while the tap needs
            // this block's own time.
            const double BlockTime = CurrentSec.load();
            // Back-pressure: decoding waits while more than half a second is queued. That bounds
            // the memory and also how late a volume or equaliser change is heard.
            while (!StopOrSeek() && Out->QueuedSeconds() > 0.5)
                std::this_thread::sleep_for(8ms);
            // Waits ahead of the signal chain, so the block held during a pause gets the settings
            // in force when playback resumes.
            while (!StopOrSeek() && Paused.load())
                std::this_thread::sleep_for(20ms);
            // After a seek request this block belongs to the old position and is dropped.
            if (StopOrSeek())
                return;
            // The order decides what the listeners see: spectrum and tap get the samples after
            // equaliser, gain and pan, so at volume 0 both receive silence.
            ApplyEqualizer(Samples, Frames, OutChannels, OutRate);
            ApplyGainAndPan(Samples, Frames, OutChannels, MetadataGain);
            CaptureSpectrumSamples(Samples, Frames, OutChannels);
            if (const AudioPCMCallbackFn Tap = CopyPCMCallback())
                Tap(Samples, Frames, OutRate, OutChannels, std::llround(BlockTime * 1e6));
            // The size is in bytes: 1,024 stereo frames are 1024 * 2 * 4 = 8,192.
            Out->PushBytes(reinterpret_cast<const std::uint8_t*>(Samples),
                           static_cast<std::size_t>(OutChannels) * static_cast<std::size_t>(Frames) * sizeof(float));
        };
        // Seeks are left out: the rest of the current packet still runs through, but OnBlock drops
        // each block at once.
        const std::function<bool()> Stopping = [this] { return StopRequested.load(); };

        while (!StopRequested.load()) {
            // Takes and clears the request in one step, so a seek asked for while this one is
            // handled raises the flag again and is served on the next round.
            if (SeekRequested.exchange(false)) {
                const double Duration = DurationSec.load();
                const double Target = Duration > 0 ? std::clamp(SeekTargetSec.load(), 0.0, Duration) : 0.0;
                if (!Decoder.Seek(Target)) {
                    SetLastError("Audio seek failed.");
                    break;
                }
                // Drops what is still queued from the old position, which would otherwise play for
                // up to half a second more. The clock is anchored last, so the seek itself does
                // not count as played time.
                Out->Clear();
                CurrentSec.store(Target);
                PausedPresentationSec.store(Target);
                AnchorClock(Target);
            }
            const auto Step = Decoder.DecodePacket(OnBlock, Stopping, &Error);
            if (Step == DIDuroAudio::FileDecoder::Step::EndOfInput)
                break;
            if (Step == DIDuroAudio::FileDecoder::Step::Failed) {
                SetLastError(Error);
                // Ends the loop and also skips the drain below, so after a decode error the player
                // does not wait for the queue to run out.
                StopRequested.store(true);
            }
        }

        if (!StopRequested.load()) {
            // In this order: the decoder's and resampler's remains are queued, the queue runs
            // nearly empty, then the output plays what it has already taken.
            Decoder.Drain(OnBlock, Stopping);
            while (Out->QueuedSeconds() > 0.02 && !StopRequested.load())
                std::this_thread::sleep_for(20ms);
            WaitForPlayedOut(*Out);
        }
        {
            // Only deactivated here; Stop destroys the output after joining this thread.
            std::lock_guard<std::mutex> Guard(AudioOutputMutex);
            if (AudioOutput)
                AudioOutput->SetActive(false);
        }
    }();
    // Finished goes up before Playing goes down, so whoever sees playback over also finds
    // HasFinished true. SettleStart comes after both, for WaitUntilFileStarted reads Finished as
    // soon as it wakes.
    Finished.store(true);
    Playing.store(false);
    SettleStart();
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity.
    // The decoder is gone by now, so nothing reads these bytes any more.
    std::vector<std::uint8_t>().swap(Cache.Bytes);
}
