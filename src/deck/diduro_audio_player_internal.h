#pragma once
// The deck player's parts below its workers, for its own sources, tests, the benchmarks and
// the fuzz target: the signal chain's filters, the RAM preload with its custom I/O, the
// FFmpeg helpers, and the decode-and-convert core that runs without an output or pacing.
//
// Sections, in order: [Signal chain], [RAM preload and custom I/O], [FFmpeg helpers],
// [Decode and convert], [Radio streams]

#include <array>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deck/diduro_audio_player.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVInputFormat;
struct AVPacket;
struct SwrContext;

namespace DIDuroAudio {

// ----
// [Signal chain]
// ----

inline constexpr std::array<double, 10> kEqualizerFrequenciesHz = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
inline constexpr double kEqualizerBandQ = 1.15;
inline constexpr int kEqualizerChannels = 2;
inline constexpr std::size_t kSpectrumSamples = 2048;

// RBJ peaking equaliser, transposed direct form II in double. Channel 0 has a state slot of
// its own; channel 1 and every further channel share the second (outputs are stereo).
struct PeakingBiquad
{
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
    double Z1[kEqualizerChannels] = {0, 0};
    double Z2[kEqualizerChannels] = {0, 0};

    // Centre at least 1 Hz and at most 94 % of Nyquist; clears the state.
    void Configure(int SampleRate, double CentreHz, double GainDb);
    // The output is held within -4 ... 4.
    float Process(float Sample, int Channel);
    void Reset();
    // The centre frequency Configure uses for this rate.
    static double CentreFor(int SampleRate, double CentreHz);
};

// Ten bands; recomputed (state cleared) only when the gains or the rate change.
struct EqualizerBank
{
    std::array<PeakingBiquad, 10> Filters;
    std::array<double, 10> LastGains{};
    int LastSampleRate = 0;
    bool bConfigured = false;

    // False (samples untouched, bank untouched) when no gain exceeds 0.01 dB.
    bool Process(float* Samples, int SampleCount, int Channels, int SampleRate, const std::array<double, 10>& GainsDb);
};

struct PanGains
{
    float Left = 1, Right = 1, Other = 1;
};
// Constant-power pan normalised to unity at the centre: pan -1 gives left sqrt(2) x gain.
PanGains GainAndPanFactors(double MetadataGain, double Volume, double Pan);
void ApplyGainAndPan(float* Samples, int SampleCount, int Channels, const PanGains& Gains);
// The last min(SampleCount, 2048) frames mixed to mono.
std::vector<float> SpectrumTail(const float* Samples, int SampleCount, int Channels);

// ----
// [RAM preload and custom I/O]
// ----

inline constexpr std::uint64_t kMaxCachedTrackBytes = 536870912; // 512 MiB
inline constexpr int kAvioBufferSize = 65536;
inline constexpr double kMinMetadataGainDb = -24;
inline constexpr double kMaxMetadataGainDb = 12;

struct CachedFileInput
{
    std::vector<std::uint8_t> Bytes;
    std::size_t Position = 0;
    std::uint8_t* AvioBuffer = nullptr; // not yet handed to Avio
    AVIOContext* Avio = nullptr;        // owns its buffer; the demuxer never frees it

    CachedFileInput() = default;
    ~CachedFileInput();
    CachedFileInput(const CachedFileInput&) = delete;
    CachedFileInput& operator=(const CachedFileInput&) = delete;
};

int ReadCachedFilePacket(void* Opaque, std::uint8_t* Buffer, int BufferSize);
std::int64_t SeekCachedFile(void* Opaque, std::int64_t Offset, int Whence);

// The whole file into Cache with its I/O context; files above 512 MiB are refused.
bool LoadFileIntoCache(const std::string& Path, CachedFileInput& Cache, std::string* ErrorMessage);
// The same over bytes already in memory (Cache.Bytes filled by the caller).
bool AttachCacheIo(CachedFileInput& Cache, std::string* ErrorMessage);

// ----
// [FFmpeg helpers]
// ----

// What a header may claim before anything is made for it: FFmpeg sizes a resampler's filter
// bank by the rate ratio (a 1 GHz claim cost most of a gigabyte and seconds in swr_init), and a
// decoder's buffers by the channel count. The player streams its decode, so the decoded-size
// cap holds no memory: it is where a header's duration stops being believed (a day of 192 kHz
// 8-channel 32-bit audio is about half of it).
inline constexpr int kMaxInputSampleRate = 768000;
inline constexpr int kMaxInputChannels = 32;
inline constexpr std::uint64_t kMaxDecodedTrackBytes = std::uint64_t(1) << 40; // 1 TiB
// What the player converts to 48 kHz: below 1 kHz a frame's samples would each become dozens
// to thousands of output frames (a 393-byte file at 1 Hz is nearly six minutes of output), and
// no audio is recorded that slowly.
inline constexpr int kMinPlayableSampleRate = 1000;
// The output frames one conversion step makes: a frame that converts to more is taken in
// blocks of this many, the rest waiting in the resampler (128 KiB of stereo float).
inline constexpr int kMaxConvertBlockFrames = 16384;

std::string AvErrorText(int Code);
// False, with the reason, for a rate outside 1 Hz ... 768 kHz, more than 32 channels, or a
// duration whose samples would decode to more than kMaxDecodedTrackBytes. A rate, channel
// count, sample size or duration of 0 is not known yet and passes.
bool CheckAudioClaims(int SampleRate, int Channels, int BytesPerSample, double DurationSec,
                      std::string* ErrorMessage);
// False, with the reason, for a file with a chunk the demuxer allocates whole by a declared
// size larger than the file holds (MediaChunks::FindOversizedChunk), over the preloaded bytes
// of Cache when it holds them, else over the file at Path (true when it cannot be read: the
// demuxer's open says why).
bool CheckFileChunkSizes(const std::string& Path, const CachedFileInput* Cache, std::string* ErrorMessage);
// False, with "Audio sample rate N Hz is not supported (1000 Hz to 768 kHz).", for a rate the
// player does not convert (0, not known, included).
bool CheckPlayableRate(int SampleRate, std::string* ErrorMessage);
// The decoder's rate and channels as ConfigureResampler takes them: CheckPlayableRate, then
// CheckAudioClaims.
bool CheckDecoderClaims(const AVCodecContext* Codec, std::string* ErrorMessage);
// Whether a demuxer found by a file's content is one of the audio containers the deck plays
// (not a playlist that names other files, a picture, subtitles or text).
bool IsDeckAudioFormat(const AVInputFormat* Format);
// The best audio stream's demuxer and decoder. The format is judged by the bytes alone, never
// by the name, and must be IsDeckAudioFormat; the stream's header claims are checked before
// the decoder is made, a container's chunk sizes before the demuxer opens it.
bool OpenDecoder(const std::string& Path, CachedFileInput* Cache, AVFormatContext** OutFormat,
                 AVCodecContext** OutCodec, int* OutStreamIndex, std::string* ErrorMessage);
// To 48 kHz stereo packed float; the decoder's rate passes CheckPlayableRate and its channel
// count CheckAudioClaims first.
bool ConfigureResampler(AVCodecContext* CodecContext, SwrContext** OutSwr, int* OutSampleRate, int* OutChannels,
                        std::string* ErrorMessage);
// ReplayGain or R128 gain of the stream, else the container, clamped to -24 ... +12 dB.
double MetadataGainLinear(AVFormatContext* Format, int StreamIndex);
bool ReadMetadataGainDb(AVDictionary* Metadata, const char* Key, double& OutDb);
bool ReadR128GainDb(AVDictionary* Metadata, const char* Key, double& OutDb);
// The stream's duration, else the container's, in seconds; 0 when unknown or not positive.
double DurationSeconds(AVFormatContext* Format, int StreamIndex);
// Each converted block: interleaved samples, their frames, and the block's start after the
// frame's first sample in seconds; false ends the frame's conversion (a stop or a seek).
using ConvertedBlockFn = std::function<bool(float* Samples, int Frames, double OffsetSec)>;
// Converts one decoded frame through Buffer in blocks of at most kMaxConvertBlockFrames,
// handing each to OnBlock; the frames produced, 0 on none. bOutFailed, when given, is set
// when the resampler failed rather than ran out.
int ConvertFrame(SwrContext* Swr, AVCodecContext* Codec, AVFrame* Frame, int OutRate, int OutChannels,
                 std::vector<float>& Buffer, const ConvertedBlockFn& OnBlock, bool* bOutFailed = nullptr);

// ----
// [Decode and convert]
// ----

// One opened file: demuxer, decoder, resampler, frame and packet. No output, no pacing: the
// worker adds those around it, the fuzz target and the decode benchmark drive it bare.
class FileDecoder
{
public:
    explicit FileDecoder(std::vector<float>& ResampleBuffer) : Buffer(ResampleBuffer) {}
    ~FileDecoder();
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;

    // OpenDecoder and ConfigureResampler; Cache (may be null) must outlive the decoder.
    bool Open(const std::string& Path, CachedFileInput* Cache, std::string* ErrorMessage);
    // Frame and packet; false when FFmpeg cannot allocate them.
    bool AllocateBuffers();

    // Each converted block: samples (interleaved, OutChannels), frames, and the frame's time
    // in seconds, or a negative value when the frame carries no timestamp.
    using BlockFn = std::function<void(float* Samples, int Frames, double FrameTimeSec)>;
    enum class Step
    {
        Decoded,    // a packet was read (and maybe skipped or refused)
        EndOfInput, // end of file, or a read error
        Failed,     // the decoder failed; the text is in Error
    };
    // Reads one packet and passes each frame it yields to OnBlock; ShouldStop is asked after
    // every frame and ends the receiving.
    Step DecodePacket(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop, std::string* Error);
    // Flushes the decoder, then the resampler, at the end of input, passing every remaining
    // frame (the resampler's blocks carry no time).
    void Drain(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop);
    // Seeks to the nearest point at or before TargetSec, flushes the decoder and renews the
    // resampler; false when either fails.
    bool Seek(double TargetSec);

    AVFormatContext* Format() const { return FormatContext; }
    int StreamIndex() const { return Stream; }
    int OutRate() const { return Rate; }
    int OutChannels() const { return Channels; }
    double Duration() const;
    double MetadataGain() const;

private:
    bool Configure(std::string* ErrorMessage);
    void PassFrame(const BlockFn& OnBlock, const std::function<bool()>& ShouldStop);

    std::vector<float>& Buffer;
    AVFormatContext* FormatContext = nullptr;
    AVCodecContext* Codec = nullptr;
    SwrContext* Swr = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    int Stream = -1;
    int Rate = 0;
    int Channels = 0;
    int InFormat = -1; // the decoder's format the resampler was made for
    int InChannels = 0;
    int InRate = 0;
};

// ----
// [Radio streams]
// ----

// The pause between reconnect attempts is 20 steps of this many milliseconds. Tests shorten
// it to run the retry path in seconds; nothing else changes it.
extern std::atomic<int> RadioRetryStepMs;
// FFmpeg's own reconnects inside one attempt wait up to this many seconds ("reconnect_delay_max",
// 5): about 4 s per refused attempt, so 301 attempts take over half an hour. Tests set 0 (one
// immediate reconnect) to run out of attempts in seconds; nothing else changes it.
extern std::atomic<int> RadioHttpReconnectDelayMaxS;

// The first entry whose key begins with Key, in any case; empty when none.
std::string MetadataValue(AVDictionary* Metadata, const char* Key);
// The first non-empty value of Keys, in order.
std::string MetadataValueAny(AVDictionary* Metadata, std::initializer_list<const char*> Keys);
// http:// or https://, in any letter case.
bool IsRadioUrlScheme(const std::string& Url);
// The ICY, content-type and title fields from the demuxer's metadata; a new title also sets
// LastMetadataTime to NowClock.
void ApplyStreamMetadata(DIDuroAudioPlayer::StreamInfo& Info, AVDictionary* Metadata, const std::string& NowClock);
// The codec, format, rates and channels of the connection, then ApplyStreamMetadata of the
// demuxer's metadata at the local time.
void FillStreamInfo(DIDuroAudioPlayer::StreamInfo& Info, AVFormatContext* Format, AVCodecContext* Codec);

// The worker's connection parts, without an output or pacing; the fuzz target drives them
// over a station's bytes.
//
// Opens Url on Format (made by the caller with its interrupt or I/O) with the HTTP and ICY
// options and the network-only protocol list, then finds the best audio stream and opens its
// decoder. What the stream's opening bytes claim is weighed before the demuxer reads them: a
// header that claims more than a stream may carry is refused ("Radio stream refused: its
// header claims N MB"), and so is a decoder whose rate or channels CheckDecoderClaims
// refuses. On failure Format is freed, and a failed open is "cancelled" when Cancelled says
// so; bOutRefused (when given) is set for a refusal, which the same bytes give again, and
// cleared for any other failure.
bool OpenStreamInput(AVFormatContext* Format, const std::string& Url, AVCodecContext** OutCodec, int* OutStreamIndex,
                     const std::function<bool()>& Cancelled, std::string* ErrorMessage, bool* bOutRefused = nullptr);
// Closes a Format opened by OpenStreamInput, with the I/O it reads the stream through (the
// caller's own I/O stays the caller's).
void CloseStreamInput(AVFormatContext** Format);
// The refusal of a claim met after the open ("Radio stream refused: …"), which stopped the
// stream's bytes; empty when none was.
std::string StreamRefusal(const AVFormatContext* Format);
// The decoder's sample format, channels (2 when unknown) and rate when the resampler was made;
// it keeps them for the whole connection.
struct StreamInputFormat
{
    int Format = -1;
    int Channels = 0;
    int Rate = 0;
};
StreamInputFormat StreamInputFormatOf(const AVCodecContext* Codec);
// ConvertFrame for a frame in the connection's format; 0 (the frame dropped) for any other.
int ConvertStreamFrame(SwrContext* Swr, AVCodecContext* Codec, AVFrame* Frame, const StreamInputFormat& In,
                       int OutRate, int OutChannels, std::vector<float>& Buffer, const ConvertedBlockFn& OnBlock);
struct StreamLoopHooks
{
    std::function<bool()> ShouldStop; // asked before each read and after each frame
    std::function<void()> BeforeRead; // the state report
    std::function<void()> OnFrame;    // each received frame, in the loop's Frame
};
enum class StreamLoopEnd
{
    Stopped,
    ReadFailed,   // a read error or the end of the stream: the connection is retried, unless
                  // StreamRefusal says a claim stopped the bytes
    DecodeFailed, // ten refused packets in a row, or a receive error: it is not
};
// Reads and decodes until a stop or a failure, whose text goes to Failure. A refused packet
// is dropped; ten in a row end the stream.
StreamLoopEnd DecodeStreamPackets(AVFormatContext* Format, AVCodecContext* Codec, int StreamIndex, AVPacket* Packet,
                                  AVFrame* Frame, const StreamLoopHooks& Hooks, std::string& Failure);

} // namespace DIDuroAudio

// Reaches the player's private chain for tests and benchmarks.
struct DIDuroAudioPlayerInternals
{
    static void ApplyEqualizer(DIDuroAudioPlayer& P, float* S, int N, int C, int R) { P.ApplyEqualizer(S, N, C, R); }
    static void ApplyGainAndPan(DIDuroAudioPlayer& P, float* S, int N, int C, double G) { P.ApplyGainAndPan(S, N, C, G); }
    static void CaptureSpectrumSamples(DIDuroAudioPlayer& P, const float* S, int N, int C)
    {
        P.CaptureSpectrumSamples(S, N, C);
    }
    // The clock of a running item of Duration seconds, without a worker (clock tests).
    static void StartClock(DIDuroAudioPlayer& P, double Duration)
    {
        P.ResetForPlayback();
        P.DurationSec.store(Duration);
        P.AnchorClock(0);
        P.Playing.store(true);
    }
};
