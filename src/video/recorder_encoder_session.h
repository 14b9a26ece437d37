#pragma once
// The encoder core both recorders share: the screen recorder's FrameRecorder::EncoderSession
// and the source recorder's GLVideo::EncoderSession are one record, set up, fed and finished
// by the same functions. What differs between the two is data: a constant Variant each
// (encoder search order and options, bit rate, converter and time-zero policy, messages).
// Not part of either recorder's interface: included by their modules, tests and fuzzers.
//
// Index
//   Session record             Session, FrameRecorder::EncoderSession, GLVideo::EncoderSession
//   Variants                   Messages, Variant, ScreenVariant, SourceVariant
//   Encoder registry           EncoderRegistry, SetEncoderRegistry (a test seam)
//   Choice rules               FindVideoEncoder, FindAudioEncoder, ChooseAudio*, sizes and rates
//   Set-up and teardown        AudioInput, OpenSession, CloseSession
//   Recorders' free functions  RecorderEncoderInternal, GLVideoRecorderInternal

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "camera/recorder_ffmpeg.h"
#include "platform/sdl_compat_audio.h"
#include "video/frame_recorder.h"
#include "video/glvideo.h"
#include "video/swr_input_check.h"

namespace RecorderEncoderCore {

// ---- Session record ----

struct Session
{
    AVFormatContext* FormatContext = nullptr;
    AVCodecContext* CodecContext = nullptr;
    AVStream* Stream = nullptr;
    SwsContext* Sws = nullptr;
    // The picture the converter was made for (RGBA at the encoded size after a screen set-up).
    AVPixelFormat SourceFormat = AV_PIX_FMT_NONE;
    int SourceWidthPx = 0;
    int SourceHeightPx = 0;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    AVRational FrameRate{0, 1};
    AVCodecContext* AudioCodecContext = nullptr;
    AVStream* AudioStream = nullptr;
    AVAudioFifo* AudioFifo = nullptr;
    SwrContext* AudioSwr = nullptr;
    // What AudioSwr reads: a chunk of another layout, rate or format rebuilds its input side.
    SwrInputFormat AudioIn;
    AVFrame* AudioFrame = nullptr;
    AVPacket* AudioPacket = nullptr;
    AVChannelLayout AudioOutLayout{};
    int AudioOutSampleRate = 0;
    AVSampleFormat AudioOutSampleFormat = AV_SAMPLE_FMT_NONE;
    // In the audio encoder's time base (one unit a sample); no timestamp until the first chunk.
    std::int64_t AudioNextPts = AV_NOPTS_VALUE;
    bool bHeaderWritten = false;
    bool bTrailerWritten = false;
};

} // namespace RecorderEncoderCore

struct FrameRecorder::EncoderSession : RecorderEncoderCore::Session
{
};

struct GLVideo::EncoderSession : RecorderEncoderCore::Session
{
};

namespace RecorderEncoderCore {

// ---- Variants ----

// Every sentence one recorder writes, word for word; those ending in ": " get FFmpeg's text.
struct Messages
{
    // Set-up
    const char* NoVideoEncoder;
    const char* OutputContext;
    const char* VideoStream;
    const char* VideoCodecContext;
    const char* OpenVideoEncoder;
    const char* VideoStreamParameters;
    const char* OpenFile;
    const char* FrameOrPacket;
    const char* FrameBuffer;
    const char* Converter;
    const char* NoAudioEncoder;
    const char* AudioStream;
    const char* AudioCodecContext;
    const char* ChooseLayout;
    const char* CopyLayout;
    const char* OpenAudioEncoder;
    const char* AudioStreamParameters;
    const char* AudioPacket;
    const char* Fifo;
    const char* ResamplerAlloc;
    const char* ResamplerInit;
    const char* Header;
    // Jobs
    const char* JobWithoutSession;
    const char* VideoPartsMissing;
    const char* FrameSize;
    const char* PictureNotWritable;
    const char* PictureConversion;
    const char* SendPicture;
    const char* AudioJobLayout;
    const char* FlushFrame;
    const char* DrainWithoutSession;
    const char* VideoFlush;
    const char* Trailer;
};

enum class ConverterPolicy
{
    // Made at set-up from RGBA at the encoded size; a job of another size is scaled.
    RgbaAtSetup,
    // Made by the first picture from its format and size, remade when they change.
    PerPicture,
};

// Where the recording's time zero lies (the shared field: negative = unset, -1 or FFmpeg's
// no-timestamp value; jobs carry times of 0 and later).
enum class TimeZeroPolicy
{
    // The recording's start: jobs are stamped on its clock, so audio lands at its real offset
    // from the first picture. The shared field only remembers the first audio job's time.
    RecordingStart,
    // The first job of either kind, so audio starts at its offset from the first picture.
    FirstJob,
};

// Where a picture's presentation time comes from.
enum class PictureTimePolicy
{
    // The job's VideoPts, counted by the producer (one unit a frame).
    JobCounter,
    // Its media time from the time zero in the encoder's time base, always above the last.
    MediaTime,
};

// One step of an encoder search: by name when Name is set, else the codec id's first encoder.
struct EncoderPick
{
    const char* Name;
    AVCodecID Id;
};

// An option given to the encoder when Rule matches it.
struct EncoderOption
{
    enum MatchRule
    {
        ExactName,      // the encoder's name equals Name
        CodecId,        // the encoder's codec id is Id
        OpusIdOrName,   // the codec id is Opus, or the name contains "opus"
    };
    MatchRule Rule;
    const char* Name;
    AVCodecID Id;
    const char* Key;
    const char* Value;
};

struct Variant
{
    const EncoderPick* VideoEncoders;
    int VideoEncoderCount;
    const EncoderOption* VideoOptions;
    int VideoOptionCount;
    const EncoderOption* AudioOptions;
    int AudioOptionCount;
    double BitRateFactor;
    double MinBitRate;
    double MaxBitRate;
    ConverterPolicy Converter;
    int ScaleFlags;
    TimeZeroPolicy TimeZero;
    PictureTimePolicy PictureTime;
    // An audio chunk that starts more than this after the samples before it end (a pause in
    // the feed, a forward seek) flushes the FIFO and starts where it belongs, leaving a silent
    // gap; 0 places every chunk right after the one before.
    std::int64_t AudioResyncUs;
    const Messages& Text;
};

extern const Variant ScreenVariant;
extern const Variant SourceVariant;

// ---- Encoder registry ----

// Where encoders are looked up. Tests install one that lacks some to reach "no encoder";
// null restores FFmpeg's own.
struct EncoderRegistry
{
    const AVCodec* (*ByName)(const char* Name);
    const AVCodec* (*ById)(AVCodecID Id);
};
void SetEncoderRegistry(const EncoderRegistry* Registry);

// ---- Choice rules ----

const AVCodec* FindVideoEncoder(const Variant& Which);
// "libopus", any Opus, any FLAC, any AAC encoder (both recorders).
const AVCodec* FindAudioEncoder();
// Planar float without a list; else the first of FLTP, S16, S16P, S32, S32P listed; else the
// first listed.
AVSampleFormat ChooseAudioSampleFormat(const AVCodec* Codec);
// SourceRate (at least 1) without a list; 48000 for an Opus encoder with one; else the listed
// rate equal or nearest to SourceRate, the first of equally near ones.
int ChooseAudioSampleRate(const AVCodec* Codec, int SourceRate);
// One channel stays one, anything else becomes two: the first listed layout of that count,
// else the first listed; without a list FFmpeg's default layout. Out is emptied first.
bool ChooseAudioChannelLayout(const AVCodec* Codec, const AVChannelLayout& SourceLayout, AVChannelLayout& OutLayout);
// av_d2q(max(fps, 1), 100000); max(1, lround(fps)) / 1 when that is not positive.
AVRational RecorderFrameRate(double CaptureFPS);
// A key frame every two seconds: max(1, lround(2 x fps)).
int RecorderGopSize(double CaptureFPS);
// Width x height x max(fps, 1) x the variant's factor within its bounds, bits per second.
std::int64_t RecorderVideoBitRate(const Variant& Which, int EncodeWidthPx, int EncodeHeightPx, double CaptureFPS);

// ---- Set-up and teardown ----

// The audio a session takes: its layout, the rate the encoder's rate is chosen for, the rate
// and sample format the resampler reads. Absent: the file has only the video stream.
struct AudioInput
{
    bool bPresent = false;
    AVChannelLayout Layout{};
    int ChoiceRate = 0;
    int ResamplerRate = 0;
    AVSampleFormat Format = AV_SAMPLE_FMT_NONE;

    AudioInput() = default;
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;
    ~AudioInput() { av_channel_layout_uninit(&Layout); }
};

// Steps 2 to 14 of a session's set-up on a fresh S; EncodeWidthPx and EncodeHeightPx receive
// the encoded size. False with the variant's message; the caller then destroys S.
// OpenVideoSession is steps 2 to 12 (the file is open, no header yet); WriteSessionHeader the
// rest: the audio stream when Audio is present, then the header.
bool OpenVideoSession(Session& S, const Variant& Which, const std::string& SavePath, int WidthPx, int HeightPx,
                      double CaptureFPS, int& EncodeWidthPx, int& EncodeHeightPx, std::string* OutError);
bool WriteSessionHeader(Session& S, const Variant& Which, const AudioInput& Audio, std::string* OutError);
bool OpenSession(Session& S, const Variant& Which, const std::string& SavePath, int WidthPx, int HeightPx,
                 double CaptureFPS, const AudioInput& Audio, int& EncodeWidthPx, int& EncodeHeightPx,
                 std::string* OutError);
// Frees what S owns, in the teardown order; writes nothing to the file.
void CloseSession(Session& S);

// (Re)builds the resampler from the given input to the session's encoder format.
bool BuildResampler(Session& S, const Variant& Which, const AVChannelLayout& InLayout, int InRate,
                    AVSampleFormat InFormat, std::string* OutError);

void SetError(std::string* OutError, const std::string& Text);

} // namespace RecorderEncoderCore

namespace RecorderEncoderInternal {

using ::FFErrorString;
using RecorderEncoderCore::ChooseAudioChannelLayout;
using RecorderEncoderCore::ChooseAudioSampleFormat;
using RecorderEncoderCore::ChooseAudioSampleRate;

const AVCodec* FindPreferredRecorderCodec();
const AVCodec* FindPreferredAudioRecorderCodec();
// SDL's format code without its big-endian bit: F32, S16 and S32 to their interleaved
// FFmpeg formats, anything else to none.
AVSampleFormat AVSampleFormatForSDLAudio(sdl_compat::SDL_AudioFormat Format);
// The screen recorder's audio input (Out fresh), read from its source fields once at set-up.
void ScreenAudioInput(const FrameRecorder& Recorder, RecorderEncoderCore::AudioInput& Out);

} // namespace RecorderEncoderInternal

namespace GLVideoRecorderInternal {

using ::FFErrorString;
using RecorderEncoderCore::ChooseAudioChannelLayout;
using RecorderEncoderCore::ChooseAudioSampleFormat;
using RecorderEncoderCore::ChooseAudioSampleRate;

const AVCodec* FindPreferredVideoRecorderCodec();
const AVCodec* FindPreferredAudioRecorderCodec();
// The player's own audio decoder (Out fresh), when it has one and the file an audio stream.
void SourceAudioInput(const GLVideo& Video, RecorderEncoderCore::AudioInput& Out);

} // namespace GLVideoRecorderInternal
