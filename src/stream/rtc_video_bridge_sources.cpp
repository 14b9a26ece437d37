// The video bridge's local sources (its own file player, its own camera, a shared capture),
// the frame taken from the file, and the preview pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"
#include "video/glvideo.h"

namespace RTC {

namespace {

std::string SourceRateText(double Rate)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%f", Rate);
    return Text;
}

std::string SourceSizeText(std::int32_t Width, std::int32_t Height)
{
    return std::to_string(Width) + "x" + std::to_string(Height);
}

bool CopyPreview(const std::vector<unsigned char>& Pixels, std::int32_t Width, std::int32_t Height,
                 std::uint64_t Revision, std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                 std::int32_t& OutHeight, std::uint64_t& OutRevision)
{
    if (Revision == 0 || Pixels.empty())
        return false;
    OutPixels = Pixels;
    OutWidth = Width;
    OutHeight = Height;
    OutRevision = Revision;
    return true;
}

// The player is destroyed before it goes: its destructor alone leaves the decoders open.
void DestroyFilePlayer(std::unique_ptr<GLVideo>& Player)
{
    if (!Player)
        return;
    Player->SetAudioPCMCallback({});
    Player->Destroy();
    Player.reset();
}

} // namespace

// --- Rules ------------------------------------------------------------------------------------

namespace BridgeRules {

bool CameraModeMatchesConfig(const V4L2Capture::ModeInfo& Mode, const MediaSourceConfig& Config)
{
    if (Config.CameraWidth < 1 || Config.CameraHeight < 1)
        return false;
    if (Mode.Width != Config.CameraWidth || Mode.Height != Config.CameraHeight)
        return false;
    if (Config.CameraPixelFormat != 0 && Mode.PixelFormat != Config.CameraPixelFormat)
        return false;
    if (Config.CameraFpsNumerator > 0 && Mode.FpsNumerator != Config.CameraFpsNumerator)
        return false;
    if (Config.CameraFpsDenominator > 0 && Mode.FpsDenominator != Config.CameraFpsDenominator)
        return false;
    return true;
}

const V4L2Capture::DeviceInfo* SelectCameraDevice(const std::vector<V4L2Capture::DeviceInfo>& Devices,
                                                  const std::string& DevicePath)
{
    for (const V4L2Capture::DeviceInfo& Device : Devices)
        if (Device.Path == DevicePath)
            return &Device;
    return Devices.empty() ? nullptr : &Devices.front();
}

std::vector<V4L2Capture::ModeInfo> OrderCameraModes(std::vector<V4L2Capture::ModeInfo> Modes,
                                                    const MediaSourceConfig& Config)
{
    if (Config.CameraWidth >= 1 && Config.CameraHeight >= 1)
        std::stable_partition(Modes.begin(), Modes.end(), [&](const V4L2Capture::ModeInfo& Mode) {
            return CameraModeMatchesConfig(Mode, Config);
        });
    return Modes;
}

double ModeFrameRate(const V4L2Capture::ModeInfo& Mode)
{
    if (Mode.FpsNumerator <= 0 || Mode.FpsDenominator <= 0)
        return 30.0;
    return std::max(static_cast<double>(Mode.FpsDenominator) / static_cast<double>(Mode.FpsNumerator), 1.0);
}

std::string CameraStartFailureText(const std::string& DevicePath, const std::vector<std::string>& Attempts,
                                   std::size_t ModeCount)
{
    std::string Text = "Could not start camera " + DevicePath + ".";
    if (!Attempts.empty()) {
        Text += " Tried ";
        for (std::size_t Index = 0; Index < Attempts.size(); ++Index)
            Text += (Index ? " | " : "") + Attempts[Index];
    }
    if (Attempts.size() < ModeCount)
        Text += " | ... " + std::to_string(ModeCount - Attempts.size()) + " more modes";
    return Text;
}

PreviewSize LocalPreviewSize(std::int32_t WidthPx, std::int32_t HeightPx)
{
    if (WidthPx < 1 || HeightPx < 1)
        return {};
    const double Scale = std::min(static_cast<double>(kMaxLocalPreviewWidth) / WidthPx,
                                  static_cast<double>(kMaxLocalPreviewHeight) / HeightPx);
    if (Scale >= 1.0)
        return {WidthPx, HeightPx};
    return {std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(WidthPx * Scale))),
            std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(HeightPx * Scale)))};
}

std::vector<unsigned char> SampleLocalPreviewBGRA(const unsigned char* Pixels, std::int32_t WidthPx,
                                                  std::int32_t HeightPx, int SourcePixelFormat, PreviewSize Size)
{
    std::vector<unsigned char> Out(static_cast<std::size_t>(Size.Width) * static_cast<std::size_t>(Size.Height) * 4u,
                                   0);
    if (!Pixels || WidthPx < 1 || HeightPx < 1 || Size.Width < 1 || Size.Height < 1)
        return Out;
    const bool bBGRA = SourcePixelFormat == AV_PIX_FMT_BGRA;
    if (bBGRA && Size.Width == WidthPx && Size.Height == HeightPx) {
        std::copy(Pixels, Pixels + Out.size(), Out.begin());
        for (std::size_t Index = 3; Index < Out.size(); Index += 4)
            Out[Index] = 255;
        return Out;
    }
    const int Blue = bBGRA ? 0 : 2, Red = bBGRA ? 2 : 0;
    unsigned char* Dst = Out.data();
    for (std::int32_t Y = 0; Y < Size.Height; ++Y) {
        const std::int64_t SrcY = std::min<std::int64_t>(HeightPx - 1, std::int64_t(Y) * HeightPx / Size.Height);
        const unsigned char* Row = Pixels + SrcY * std::int64_t(WidthPx) * 4;
        for (std::int32_t X = 0; X < Size.Width; ++X, Dst += 4) {
            const std::int64_t SrcX = std::min<std::int64_t>(WidthPx - 1, std::int64_t(X) * WidthPx / Size.Width);
            const unsigned char* Src = Row + SrcX * 4;
            Dst[0] = Src[Blue];
            Dst[1] = Src[1];
            Dst[2] = Src[Red];
            Dst[3] = 255;
        }
    }
    return Out;
}

} // namespace BridgeRules

// --- Override and switches ------------------------------------------------------------------

void RTCVideoBridge::SetSharedCameraSourceOverride(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture)
{
    if (!pRuntimeState)
        pRuntimeState = std::make_unique<RuntimeState>();
    pRuntimeState->PreferredSharedCameraPath = DevicePath;
    pRuntimeState->PreferredSharedCameraSource = std::move(Capture);
}

void RTCVideoBridge::ClearSharedCameraSourceOverride()
{
    if (!pRuntimeState)
        return;
    pRuntimeState->PreferredSharedCameraPath.clear();
    pRuntimeState->PreferredSharedCameraSource.reset();
}

bool RTCVideoBridge::SwitchToFileSource(const std::string& FilePath, std::string* OutError)
{
    (void)FilePath;
    if (OutError)
        *OutError = "libdatachannel media support is not available.";
    return false;
}

bool RTCVideoBridge::SwitchToCameraSource(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                          std::string* OutError)
{
    (void)DevicePath;
    (void)Capture;
    if (OutError)
        *OutError = "libdatachannel media support is not available.";
    return false;
}

// --- File source --------------------------------------------------------------------------------

bool RTCVideoBridge::StartFileSource(RuntimeState* State, std::string* OutError)
{
    auto Fail = [&](const char* Text) {
        SetStatusText(Text);
        if (OutError)
            *OutError = Text;
        return false;
    };
    StreamingLog("bridge.source", "start file " + Config.Source.VideoFilePath);
    auto Player = std::make_unique<GLVideo>();
    Player->pFilename = Config.Source.VideoFilePath;
    Player->bLoop = Config.Source.bLoopFile;
    // The bridge shows no timeline: no envelope or thumbnail jobs for it.
    Player->bAuxiliaryPreloadsEnabled = false;
    const bool bOpened = Player->Init();
    {
        // A remote command may look at the file source: it changes under the source lock.
        std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
        State->SharedCameraSource.reset();
        DestroyFilePlayer(State->FileSource);
        State->FileSource = std::move(Player);
    }
    if (!bOpened)
        return Fail("Could not initialize file source.");
    GLVideo& Video = *State->FileSource;
    Video.SetAudioOutputEnabled(false); // the file is heard at the receiving end only
    State->SourceWidthPx = Video.codecContext ? Video.codecContext->width : 0;
    State->SourceHeightPx = Video.codecContext ? Video.codecContext->height : 0;
    State->SourceFrameRate = Video.FrameRate > 1.0f ? static_cast<double>(Video.FrameRate) : 30.0;
    State->SourcePixelFormat = AV_PIX_FMT_BGRA;
    StreamingLog("bridge.source", "file ready size=" + SourceSizeText(State->SourceWidthPx, State->SourceHeightPx) +
                                      " fps=" + SourceRateText(State->SourceFrameRate) +
                                      " audio=" + (Video.audioCodecContext ? "yes" : "no") + " localAudio=off");
    if (State->SourceWidthPx > 0 && State->SourceHeightPx > 0)
        return true;
    return Fail("File source did not report valid video dimensions.");
}

void RTCVideoBridge::StartFileSourcePlayback(RuntimeState* State)
{
    if (!State->FileSource)
        return;
    GLVideo& Video = *State->FileSource;
    Video.SetAudioOutputEnabled(false);
    if (!Video.bPlaying.load())
        Video.Play();
    Video.SetPaused(false);
    StreamingLog("bridge.source", "file playback started for stream localAudio=off");
}

bool RTCVideoBridge::CopyNextFileFrameBGRA(RuntimeState* State, std::vector<unsigned char>& OutPixels,
                                           std::int32_t& OutWidthPx, std::int32_t& OutHeightPx)
{
    GLVideo* Video = State->FileSource.get();
    if (!Video || !Video->codecContext || !Video->swsContext || !Video->frameRGB || !Video->buffer)
        return false;
    AVFrame* Selected = av_frame_alloc();
    if (!Selected)
        return false;
    struct FrameGuard
    {
        AVFrame*& Frame;
        ~FrameGuard() { av_frame_free(&Frame); }
    } Guard{Selected};

    const std::int64_t TargetUs = Video->GetAudioClockUs();
    std::int64_t SelectedPtsUs = -1;
    {
        std::lock_guard<std::mutex> Lock(Video->VideoQueueMutex);
        auto& Queue = Video->VideoQueue;
        if (Queue.empty())
            return false;
        const std::int64_t ToleranceUs =
            Video->ApproxVideoFrameDurationUs > 1 ? Video->ApproxVideoFrameDurationUs / 2 : 0;
        // Late frames go rather than being sent.
        while (Queue.size() > 1 && Queue[1].ptsUs <= TargetUs + ToleranceUs) {
            av_frame_free(&Queue.front().frameRef);
            Queue.pop_front();
        }
        const GLVideo::QueuedVideoFrame& Front = Queue.front();
        if (!Front.frameRef || !Front.frameRef->data[0])
            return false;
        if (av_frame_ref(Selected, Front.frameRef) < 0)
            return false;
        SelectedPtsUs = Front.ptsUs;
    }
    if (SelectedPtsUs >= 0 && SelectedPtsUs == State->LastFileFramePtsUs)
        return false; // nothing new
    State->LastFileFramePtsUs = SelectedPtsUs;

    // The player's own conversion: it scales a frame of another size to the buffer's.
    if (!Video->ConvertFrameToBGRA(Selected) || Video->FrameBufferSize <= 0)
        return false;
    // The buffer keeps the size the player opened with; a stream that changed size is
    // scaled to it, so that size is what the bytes hold.
    std::int32_t Width = Video->codecContext->width, Height = Video->codecContext->height;
    if (std::int64_t(Width) * Height * 4 != Video->FrameBufferSize) {
        Width = State->SourceWidthPx;
        Height = State->SourceHeightPx;
        if (std::int64_t(Width) * Height * 4 != Video->FrameBufferSize)
            return false;
    }
    OutPixels.assign(Video->buffer, Video->buffer + Video->FrameBufferSize);
    OutWidthPx = Width;
    OutHeightPx = Height;
    {
        std::lock_guard<std::mutex> Lock(Video->FrameMutex);
        ++Video->FrameNumber;
    }
    return true;
}

// --- Cameras --------------------------------------------------------------------------------------

bool RTCVideoBridge::StartCameraSource(RuntimeState* State, std::string* OutError)
{
    const MediaSourceConfig& Source = Config.Source;
    StreamingLog("bridge.source", "start camera requested device=" + Source.CameraDevicePath);
    {
        std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
        State->SharedCameraSource.reset();
        if (State->CameraSource)
            State->CameraSource->Stop();
        State->CameraSource = std::make_unique<V4L2Capture>();
    }
    std::string EnumerationError;
    const std::vector<V4L2Capture::DeviceInfo> Devices = V4L2Capture::EnumerateDevices(&EnumerationError);
    const V4L2Capture::DeviceInfo* Device = BridgeRules::SelectCameraDevice(Devices, Source.CameraDevicePath);
    if (!Device) {
        if (OutError)
            *OutError = EnumerationError.empty() ? "No camera devices found." : EnumerationError;
        return false;
    }
    if (Device->Modes.empty()) {
        if (OutError)
            *OutError = "Selected camera device has no capture modes.";
        return false;
    }
    State->CameraCaptureName = Device->Name;
    // A configured path the listing lacks is opened with the first camera's modes.
    const std::string Path = Source.CameraDevicePath.empty() ? Device->Path : Source.CameraDevicePath;
    const std::vector<V4L2Capture::ModeInfo> Modes = BridgeRules::OrderCameraModes(Device->Modes, Source);

    std::vector<std::string> Attempts;
    V4L2Capture& Camera = *State->CameraSource;
    for (const V4L2Capture::ModeInfo& Mode : Modes) {
        std::string Error;
        if (Camera.Start(Path, Mode, &Error)) {
            const V4L2Capture::ModeInfo& Active = Camera.GetActiveMode();
            State->SourceWidthPx = Active.Width;
            State->SourceHeightPx = Active.Height;
            State->SourceFrameRate = BridgeRules::ModeFrameRate(Active);
            State->SourcePixelFormat = AV_PIX_FMT_RGBA;
            StreamingLog("bridge.source", "camera started device=" + Path + " mode=" + Active.Label +
                                              " size=" + SourceSizeText(Active.Width, Active.Height) +
                                              " fps=" + SourceRateText(State->SourceFrameRate));
            return true;
        }
        if (Attempts.size() < BridgeRules::kMaxRecordedCameraAttempts)
            Attempts.push_back((Mode.Label.empty() ? std::string("camera mode") : Mode.Label) + ": " + Error);
    }
    const std::string Text = BridgeRules::CameraStartFailureText(Path, Attempts, Modes.size());
    if (OutError)
        *OutError = Text;
    SetStatusText(Text);
    return false;
}

bool RTCVideoBridge::StartSharedCameraSource(RuntimeState* State, const std::string& DevicePath,
                                             std::shared_ptr<V4L2Capture> Capture, std::string* OutError)
{
    StreamingLog("bridge.source", "start shared camera device=" + DevicePath);
    if (!Capture || !Capture->IsRunning()) {
        if (OutError)
            *OutError = "Selected camera capture is not running.";
        return false;
    }
    const V4L2Capture::ModeInfo& Active = Capture->GetActiveMode();
    {
        std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
        State->SharedCameraSource = Capture;
    }
    State->CameraCaptureName = DevicePath;
    State->SourceWidthPx = Active.Width;
    State->SourceHeightPx = Active.Height;
    State->SourceFrameRate = BridgeRules::ModeFrameRate(Active);
    State->SourcePixelFormat = AV_PIX_FMT_RGBA;
    if (State->SourceWidthPx >= 1 && State->SourceHeightPx >= 1) {
        StreamingLog("bridge.source", "shared camera ready size=" +
                                          SourceSizeText(State->SourceWidthPx, State->SourceHeightPx) +
                                          " fps=" + SourceRateText(State->SourceFrameRate));
        return true;
    }
    if (OutError)
        *OutError = "Selected camera capture did not report valid dimensions.";
    std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
    State->SharedCameraSource.reset();
    return false;
}

void RTCVideoBridge::ReleaseLocalVideoSource(RuntimeState* State)
{
    {
        std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
        DestroyFilePlayer(State->FileSource);
        if (State->CameraSource) {
            State->CameraSource->Stop();
            State->CameraSource.reset();
        }
        State->SharedCameraSource.reset(); // keeps running for its owner
    }
    State->SourceWidthPx = 0;
    State->SourceHeightPx = 0;
    State->SourcePixelFormat = AV_PIX_FMT_RGBA;
    State->SourceFrameRate = 30.0;
    State->LastFileFramePtsUs = -1;
    State->LastCameraRevision = 0;
}

// --- Previews -------------------------------------------------------------------------------------

void RTCVideoBridge::StoreLocalPreviewBGRA(RuntimeState* State, const unsigned char* Pixels, std::int32_t WidthPx,
                                           std::int32_t HeightPx, int SourcePixelFormat)
{
    if (!State || !Pixels || WidthPx < 1 || HeightPx < 1)
        return;
    const BridgeRules::PreviewSize Size = BridgeRules::LocalPreviewSize(WidthPx, HeightPx);
    // Built outside the lock, which only swaps the buffer.
    std::vector<unsigned char> Preview =
        BridgeRules::SampleLocalPreviewBGRA(Pixels, WidthPx, HeightPx, SourcePixelFormat, Size);
    std::lock_guard<std::mutex> Lock(State->PreviewMutex);
    State->LocalPreviewBGRA.swap(Preview);
    State->LocalPreviewWidth = Size.Width;
    State->LocalPreviewHeight = Size.Height;
    ++State->LocalPreviewRevision;
}

bool RTCVideoBridge::CopyLatestLocalPreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                                std::int32_t& OutHeight, std::uint64_t& OutRevision) const
{
    const RuntimeState* State = pRuntimeState.get();
    if (!State)
        return false;
    std::lock_guard<std::mutex> Lock(State->PreviewMutex);
    return CopyPreview(State->LocalPreviewBGRA, State->LocalPreviewWidth, State->LocalPreviewHeight,
                       State->LocalPreviewRevision, OutPixels, OutWidth, OutHeight, OutRevision);
}

bool RTCVideoBridge::CopyLatestRemotePreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                                 std::int32_t& OutHeight, std::uint64_t& OutRevision) const
{
    const RuntimeState* State = pRuntimeState.get();
    if (!State)
        return false;
    std::lock_guard<std::mutex> Lock(State->PreviewMutex);
    return CopyPreview(State->RemotePreviewBGRA, State->RemotePreviewWidth, State->RemotePreviewHeight,
                       State->RemotePreviewRevision, OutPixels, OutWidth, OutHeight, OutRevision);
}

bool RTCVideoBridge::HasLocalPreview() const
{
    const RuntimeState* State = pRuntimeState.get();
    if (!State)
        return false;
    std::lock_guard<std::mutex> Lock(State->PreviewMutex);
    return State->LocalPreviewRevision != 0 && !State->LocalPreviewBGRA.empty();
}

bool RTCVideoBridge::HasRemotePreview() const
{
    const RuntimeState* State = pRuntimeState.get();
    if (!State)
        return false;
    std::lock_guard<std::mutex> Lock(State->PreviewMutex);
    return State->RemotePreviewRevision != 0 && !State->RemotePreviewBGRA.empty();
}

} // namespace RTC
