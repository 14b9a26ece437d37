#pragma once
// The video bridge's runtime state, its pure rules (camera choice and mode order, preview size
// and sampling, the camera failure text, the remote seek target, the encoder options and
// sample format, the camera microphone's name match and the captured sample conversion) and
// what tests use to reach the parts that no public path starts while the transport is
// absent: the worker's sleep, stand-ins for the transport's frame and sound senders, one
// frame through the set-up encoder, and RTCVideoBridgeTestAccess.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include "camera/v4l2_capture.h"
#include "platform/sdl_compat_audio.h"
#include "stream/rtc_video_bridge.h"

class GLVideo;
class PipeWirePlayer;
struct AVAudioFifo;
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace RTC {

struct RTCVideoBridge::RuntimeState
{
    RuntimeState();
    ~RuntimeState(); // the owned player types are complete only in the bridge's sources

    // --- Local source (SourceControlMutex while the worker or a command uses it) -----------
    std::unique_ptr<GLVideo> FileSource;
    std::unique_ptr<V4L2Capture> CameraSource;
    std::shared_ptr<V4L2Capture> SharedCameraSource; // never stopped by the bridge
    std::mutex SourceControlMutex;
    std::unique_ptr<PipeWirePlayer> RemoteAudioPlayer;
    std::shared_ptr<V4L2Capture> PreferredSharedCameraSource;
    std::string PreferredSharedCameraPath;

    // --- Camera sound ------------------------------------------------------------------------
    sdl_compat::AudioCaptureStream* AudioCaptureStream = nullptr; // owned; StopAudioCapture frees it
    std::uint32_t AudioCaptureDevice = 0;
    sdl_compat::SDL_AudioFormat AudioCaptureFormat = sdl_compat::SDL_AUDIO_F32LE;
    std::int32_t AudioCaptureSampleRate = 0;
    std::int32_t AudioCaptureChannels = 0;
    std::int64_t AudioCaptureSamplesQueued = 0; // base of the audio timestamps
    std::atomic<bool> AudioCaptureActive{false};
    std::vector<std::uint8_t> AudioCaptureRawBuffer;
    std::vector<float> AudioCaptureBuffer;
    std::string CameraCaptureName; // finds the camera's microphone
    std::string AudioCaptureDeviceName;

    // --- Worker ------------------------------------------------------------------------------
    std::thread Worker;
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> Running{false};

    // --- Previews (PreviewMutex, a leaf lock) -----------------------------------------------
    mutable std::mutex PreviewMutex;
    std::vector<unsigned char> LocalPreviewBGRA;
    std::int32_t LocalPreviewWidth = 0;
    std::int32_t LocalPreviewHeight = 0;
    std::uint64_t LocalPreviewRevision = 0;
    std::vector<unsigned char> RemotePreviewBGRA;
    std::int32_t RemotePreviewWidth = 0;
    std::int32_t RemotePreviewHeight = 0;
    std::uint64_t RemotePreviewRevision = 0;

    // --- Encoders and decoders ---------------------------------------------------------------
    std::mutex RemoteDecodeMutex; // the remote decoder objects and RemoteAudioPlayer
    AVCodecContext* CodecContext = nullptr;
    AVCodecContext* AudioCodecContext = nullptr;
    SwsContext* Sws = nullptr;
    SwrContext* AudioSwr = nullptr;
    SwrContext* RemoteAudioSwr = nullptr;
    AVFrame* Frame = nullptr;
    AVFrame* AudioFrame = nullptr;
    AVPacket* Packet = nullptr;
    AVPacket* AudioPacket = nullptr;
    AVAudioFifo* AudioFifo = nullptr;
    AVChannelLayout AudioOutLayout{};
    AVSampleFormat AudioOutSampleFormat = AV_SAMPLE_FMT_NONE;
    std::int32_t AudioOutSampleRate = 48000;
    std::int32_t AudioOutChannels = 2;
    std::int32_t AudioInSampleRate = 0;
    std::int32_t AudioInChannels = 0;
    std::int64_t AudioNextPts = 0;
    std::int64_t AudioFirstPtsUs = -1;
    std::mutex AudioEncodeMutex;
    AVCodecParserContext* RemoteParser = nullptr;
    AVCodecContext* RemoteDecodeContext = nullptr;
    AVCodecContext* RemoteAudioDecodeContext = nullptr;
    SwsContext* RemoteDecodeSws = nullptr;
    std::int32_t RemoteDecodeSwsWidth = 0;
    std::int32_t RemoteDecodeSwsHeight = 0;
    std::int32_t RemoteDecodeSwsFormat = -1;
    AVFrame* RemoteDecodeFrame = nullptr;
    AVFrame* RemoteAudioDecodeFrame = nullptr;
    AVPacket* RemoteDecodePacket = nullptr;
    AVPacket* RemoteAudioDecodePacket = nullptr;
    std::vector<float> RemoteAudioBuffer;

    // --- Source format and pacing ------------------------------------------------------------
    std::int32_t SourceWidthPx = 0;
    std::int32_t SourceHeightPx = 0;
    std::int32_t SourcePixelFormat = AV_PIX_FMT_RGBA; // BGRA for the file, RGBA for cameras
    double SourceFrameRate = 30.0;
    double SendFrameRate = 30.0;
    std::chrono::steady_clock::time_point NextSendFrameTime{}; // zero: at once
    std::int64_t LastFileFramePtsUs = -1;
    std::uint64_t LastCameraRevision = 0;
    std::uint64_t NextPts = 0;

    // --- Counters and flags shown in the status text ----------------------------------------
    std::atomic<std::uint64_t> SentPackets{0}, SentBytes{0}, SentAudioPackets{0}, SentAudioBytes{0};
    std::atomic<std::uint64_t> RemoteCallbacks{0}, RemoteBytes{0}, RemoteAudioCallbacks{0}, RemoteAudioBytes{0};
    std::atomic<std::uint64_t> RemoteDecodedFrames{0}, RemoteDecodeErrors{0}, RemoteDecodedAudioFrames{0},
        RemoteAudioDecodeErrors{0};
    std::atomic<bool> LocalVideoTrackOpen{false}, LocalAudioTrackOpen{false}, RemoteAudioTrackAttached{false},
        RemoteAudioPlaybackReady{false};
};

// --- Rules ------------------------------------------------------------------------------------
namespace BridgeRules {

inline constexpr std::int32_t kMaxLocalPreviewWidth = 960;
inline constexpr std::int32_t kMaxLocalPreviewHeight = 540;
// Recorded camera attempts in the failure text; the rest are counted.
inline constexpr std::size_t kMaxRecordedCameraAttempts = 4;
// Upper bound of a remote seek when the file does not know its length (about 31 years).
inline constexpr double kMaxRemoteSeekSec = 1e9;

// A verbose status (the transport's running texts) is logged at most every 2 s.
bool IsVerboseStatus(const std::string& Text);

// A configured size (both sides at least 1) matched exactly; format and rate when configured.
bool CameraModeMatchesConfig(const V4L2Capture::ModeInfo& Mode, const MediaSourceConfig& Config);
// The device listed under DevicePath, else the first one; null for an empty list.
const V4L2Capture::DeviceInfo* SelectCameraDevice(const std::vector<V4L2Capture::DeviceInfo>& Devices,
                                                  const std::string& DevicePath);
// With a configured size, the matching modes first; enumeration order within both groups.
std::vector<V4L2Capture::ModeInfo> OrderCameraModes(std::vector<V4L2Capture::ModeInfo> Modes,
                                                    const MediaSourceConfig& Config);
// FpsDenominator / FpsNumerator, at least 1; 30 when either is not positive.
double ModeFrameRate(const V4L2Capture::ModeInfo& Mode);
// "Could not start camera <path>." with the recorded attempts and the count of the others.
std::string CameraStartFailureText(const std::string& DevicePath, const std::vector<std::string>& Attempts,
                                   std::size_t ModeCount);

struct PreviewSize
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const PreviewSize&) const = default;
};
// Fits within 960 x 540 keeping the aspect (each side at least 1); smaller sources keep their size.
PreviewSize LocalPreviewSize(std::int32_t WidthPx, std::int32_t HeightPx);
// The preview of Width x Height pixels (4 bytes each, BGRA when SourcePixelFormat is
// AV_PIX_FMT_BGRA, else RGBA) at Size: nearest pixel, BGRA out, alpha 255.
std::vector<unsigned char> SampleLocalPreviewBGRA(const unsigned char* Pixels, std::int32_t WidthPx,
                                                  std::int32_t HeightPx, int SourcePixelFormat, PreviewSize Size);

// The microseconds "seek_absolute:" + Argument aims at: the leading number in seconds (C
// conversion), clamped as seconds to [0, duration] (to [0, 1e9 s] when DurationUs is not
// above 0) before the conversion, so no text overflows. False without a finite number.
bool RemoteSeekTargetUs(const std::string& Argument, std::int64_t DurationUs, std::int64_t& OutTargetUs);

// --- Codecs ---
inline constexpr std::int32_t kMaxStreamEncodeWidth = 1920;
inline constexpr std::int32_t kMaxStreamEncodeHeight = 1080;

// What the H.264 encoder is set to for a source: at most 1920 x 1080 keeping the aspect,
// even sides of at least 2; the rate (at least 1) as a rational with terms up to 100000; a
// key frame every two seconds of the given rate (at least 1); 0.1 bit a pixel a frame,
// clamped to 1.5 ... 12 Mbit/s.
struct StreamEncodeSettings
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool bDownscaled = false;
    AVRational Rate{1, 1};
    int Gop = 1;
    std::int64_t BitRate = 0;
};
StreamEncodeSettings StreamEncodeSettingsFor(std::int32_t WidthPx, std::int32_t HeightPx, double FrameRate);
// FFmpeg's description of an error code, at most 63 characters.
std::string FFErrorString(int ErrNum);
// The private options the named video encoder is opened with: x264's low-delay set for the
// encoder named exactly "libx264", none for any other.
std::vector<std::pair<std::string, std::string>> VideoEncoderOptions(const char* EncoderName);
// From an encoder's sample formats (ending in AV_SAMPLE_FMT_NONE; null when it lists none):
// planar float when listed, else the first listed; planar float for an empty list.
AVSampleFormat ChooseAudioBridgeSampleFormat(const AVSampleFormat* Formats);

// --- Camera microphone ---
// ASCII letters and digits in lower case, every other run of bytes one space, no space at
// either end.
std::string NormalizedDeviceText(const std::string& Value);
// The words of the normalised text with at least 3 characters, in order.
std::vector<std::string> DeviceTokens(const std::string& Value);
// Words that name no particular device ("usb", "camera", "mic", "stereo" ...).
bool IsGenericDeviceToken(const std::string& Token);
// 0 when either name is empty; 1000 + the shorter length when one normalised name contains
// the other; else 10 x the length of each non-generic camera word found in the device's name.
int CameraAudioMatchScore(const std::string& CameraName, const std::string& AudioDeviceName);
// The listed recording device scoring best (the first of equals) when it scores at least 30;
// empty otherwise or when the devices cannot be listed.
std::string SelectCameraAudioCaptureDeviceName(const std::string& CameraName);
// The format's bit size / 8.
int AudioBytesPerSample(sdl_compat::SDL_AudioFormat Format);
// One float per sample of F32LE, S16LE, S32LE, S8 or U8 bytes, the integer ones scaled to
// [-1, 1]. False (Output empty) for another format or a partial sample.
bool ConvertCapturedAudioToFloat(sdl_compat::SDL_AudioFormat Format, const std::uint8_t* Input, std::size_t Bytes,
                                 std::vector<float>& Output);

} // namespace BridgeRules

// --- Test seams ---------------------------------------------------------------------------------
namespace BridgeTesting {

// The worker's sleep; null restores std::this_thread::sleep_for.
using SleepFunction = void (*)(std::chrono::nanoseconds Duration);
void SetWorkerSleep(SleepFunction Sleep);
// Stands in for the transport's video sender: called with each frame the worker would encode;
// its result is the send's. Null restores the absent transport (every send fails).
using FrameSinkFunction = bool (*)(const std::vector<unsigned char>& Pixels, std::int32_t WidthPx,
                                   std::int32_t HeightPx, double TimestampSec);
void SetFrameSink(FrameSinkFunction Sink);
// Stands in for the transport's sound sender in the same way: called with each block of
// interleaved floats the bridge would encode.
using AudioSinkFunction = bool (*)(const float* Samples, std::int32_t SampleCount, std::int32_t SampleRate,
                                   std::int32_t Channels, std::int64_t PtsUs);
void SetAudioSink(AudioSinkFunction Sink);
// One picture (the source size and format InitEncoder was given, StrideBytes a row) through the set-up converter and encoder as frame Pts, appending the packets that come
// out (Annex B) to Out. Null Pixels drains the encoder. False with FFmpeg's text on failure.
bool EncodeVideoFrame(RTCVideoBridge::RuntimeState& State, const unsigned char* Pixels, std::int32_t StrideBytes,
                      std::int32_t HeightPx, std::int64_t Pts, std::vector<std::uint8_t>& Out, std::string* OutError = nullptr);

} // namespace BridgeTesting

// The private operations, for tests and the fuzz target.
class RTCVideoBridgeTestAccess
{
public:
    using State = RTCVideoBridge::RuntimeState;

    static State& Runtime(RTCVideoBridge& Bridge) { return *Bridge.pRuntimeState; }
    static std::string RawStatus(RTCVideoBridge& Bridge)
    {
        std::lock_guard<std::mutex> Lock(Bridge.StatusMutex);
        return Bridge.Status;
    }
    static void SetStatusText(RTCVideoBridge& Bridge, const std::string& Text) { Bridge.SetStatusText(Text); }
    static bool StartFileSource(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.StartFileSource(Bridge.pRuntimeState.get(), OutError);
    }
    static void StartFileSourcePlayback(RTCVideoBridge& Bridge)
    {
        Bridge.StartFileSourcePlayback(Bridge.pRuntimeState.get());
    }
    static bool CopyNextFileFrameBGRA(RTCVideoBridge& Bridge, std::vector<unsigned char>& OutPixels,
                                      std::int32_t& OutWidthPx, std::int32_t& OutHeightPx)
    {
        return Bridge.CopyNextFileFrameBGRA(Bridge.pRuntimeState.get(), OutPixels, OutWidthPx, OutHeightPx);
    }
    static bool StartCameraSource(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.StartCameraSource(Bridge.pRuntimeState.get(), OutError);
    }
    static bool StartSharedCameraSource(RTCVideoBridge& Bridge, const std::string& DevicePath,
                                        std::shared_ptr<V4L2Capture> Capture, std::string* OutError)
    {
        return Bridge.StartSharedCameraSource(Bridge.pRuntimeState.get(), DevicePath, std::move(Capture), OutError);
    }
    static void ReleaseLocalVideoSource(RTCVideoBridge& Bridge)
    {
        Bridge.ReleaseLocalVideoSource(Bridge.pRuntimeState.get());
    }
    static void StoreLocalPreviewBGRA(RTCVideoBridge& Bridge, const unsigned char* Pixels, std::int32_t WidthPx,
                                      std::int32_t HeightPx, int SourcePixelFormat)
    {
        Bridge.StoreLocalPreviewBGRA(Bridge.pRuntimeState.get(), Pixels, WidthPx, HeightPx, SourcePixelFormat);
    }
    // Runs the worker's loop on the calling thread until StopRequested is set.
    static void WorkerLoop(RTCVideoBridge& Bridge, State* RuntimeState) { Bridge.WorkerLoop(RuntimeState); }

    // Codecs and the transport seam.
    static bool InitEncoder(RTCVideoBridge& Bridge, std::int32_t WidthPx, std::int32_t HeightPx, double FrameRate,
                            std::int32_t SourcePixelFormat, std::string* OutError)
    {
        return Bridge.InitEncoder(Bridge.pRuntimeState.get(), WidthPx, HeightPx, FrameRate, SourcePixelFormat,
                                  OutError);
    }
    static void ReleaseVideoEncoder(RTCVideoBridge& Bridge) { Bridge.ReleaseVideoEncoder(Bridge.pRuntimeState.get()); }
    static bool InitAudioEncoder(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitAudioEncoder(Bridge.pRuntimeState.get(), OutError);
    }
    static bool InitRemoteDecoder(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitRemoteDecoder(Bridge.pRuntimeState.get(), OutError);
    }
    static bool InitRemoteAudioDecoder(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitRemoteAudioDecoder(Bridge.pRuntimeState.get(), OutError);
    }
    static void HandleSourceAudioPCM(RTCVideoBridge& Bridge, State* RuntimeState, const float* Samples,
                                     std::int32_t SampleCount, std::int32_t SampleRate, std::int32_t Channels,
                                     std::int64_t PtsUs)
    {
        Bridge.HandleSourceAudioPCM(RuntimeState, Samples, SampleCount, SampleRate, Channels, PtsUs);
    }
    static bool InitTrack(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitTrack(Bridge.pRuntimeState.get(), OutError);
    }
    static bool InitAudioTrack(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitAudioTrack(Bridge.pRuntimeState.get(), OutError);
    }
    static bool InitReceiveOnlyTrack(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.InitReceiveOnlyTrack(Bridge.pRuntimeState.get(), OutError);
    }
    static bool ConfigureFileAudioSender(RTCVideoBridge& Bridge, bool bAllowCreateTrack, std::string* OutError)
    {
        return Bridge.ConfigureFileAudioSender(Bridge.pRuntimeState.get(), bAllowCreateTrack, OutError);
    }
    static bool EncodeAndSendFrame(RTCVideoBridge& Bridge, const std::vector<unsigned char>& Pixels,
                                   std::int32_t WidthPx, std::int32_t HeightPx, double TimestampSec,
                                   std::string* OutError)
    {
        return Bridge.EncodeAndSendFrame(Bridge.pRuntimeState.get(), Pixels, WidthPx, HeightPx, TimestampSec,
                                         OutError);
    }
    static bool EncodeAndSendAudio(RTCVideoBridge& Bridge, const float* Samples, std::int32_t SampleCount,
                                   std::int32_t SampleRate, std::int32_t Channels, std::int64_t PtsUs,
                                   std::string* OutError)
    {
        return Bridge.EncodeAndSendAudio(Bridge.pRuntimeState.get(), Samples, SampleCount, SampleRate, Channels,
                                         PtsUs, OutError);
    }
    static void HandleIncomingRemoteFrame(RTCVideoBridge& Bridge, const std::vector<unsigned char>& Data,
                                          double TimestampSec)
    {
        Bridge.HandleIncomingRemoteFrame(Data, TimestampSec);
    }
    static void HandleIncomingRemoteAudioFrame(RTCVideoBridge& Bridge, const std::vector<unsigned char>& Data,
                                               double TimestampSec)
    {
        Bridge.HandleIncomingRemoteAudioFrame(Data, TimestampSec);
    }
    static bool DecodeRemoteH264Packet(RTCVideoBridge& Bridge, const std::uint8_t* Data, std::int32_t Size)
    {
        return Bridge.DecodeRemoteH264Packet(Bridge.pRuntimeState.get(), Data, Size);
    }
    static bool DecodeRemoteOpusPacket(RTCVideoBridge& Bridge, const std::uint8_t* Data, std::int32_t Size)
    {
        return Bridge.DecodeRemoteOpusPacket(Bridge.pRuntimeState.get(), Data, Size);
    }

    // The camera's microphone.
    static bool StartAudioCapture(RTCVideoBridge& Bridge, std::string* OutError)
    {
        return Bridge.StartAudioCapture(Bridge.pRuntimeState.get(), OutError);
    }
    static void StopAudioCapture(RTCVideoBridge& Bridge) { Bridge.StopAudioCapture(Bridge.pRuntimeState.get()); }
    static void PumpAudioCapture(RTCVideoBridge& Bridge) { Bridge.PumpAudioCapture(Bridge.pRuntimeState.get()); }
};

} // namespace RTC
