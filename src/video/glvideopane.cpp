// GLVideoPane: life cycle, the main output's strip and time control with their styles, the
// transport and seeks (to the local video, or to the owner for a seekable remote stream),
// switching between a file, a camera and a stream provider, drawing and the pointer. It also
// defines the seek clamp, envelope samples and transport commands of glvideo_shared.h, which
// the video window uses too.
//
// Sections, in order: [Life cycle], [Main-output widgets and styles], [Transport and seeking],
// [Sources], [Drawing], [Pointer]
#include "video/glvideopane.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "camera/glcameraview.h"
#include "camera/glstreampreview.h"
#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "video/glmediacontrols.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "widgets/glthumbnailstrip.h"
#include "widgets/ndc_draw.h"

namespace {

// Child keys and the id offsets of the pane's widgets.
constexpr int kControlsKey = 0, kStripKey = 1, kTimeControlKey = 2, kCameraKey = 3, kStreamKey = 4;
// A widget's id is the pane's own id plus one of these offsets: pane 5 gets controls 9005 and
// strip 9105. The offsets lie 100 apart, so panes whose ids differ by less than 100 do not share a
// widget id.
constexpr std::uint64_t kControlsId = 9000, kStripId = 9100, kTimeControlId = 9200, kCameraId = 9300,
                        kStreamId = 9400;

using GLVideoShared::kSeekFromKeyFrame;
using GLVideoShared::Renderer;

double PaneClamp01(double V)
{
    return std::clamp(V, 0.0, 1.0);
}

// Runs Draw with the depth test off, flushing what was batched on either side so the switch
// applies to exactly these shapes.
template <typename Fn>
void WithoutDepthTest(Fn&& Draw)
{
    Rend* R = Renderer();
    // The state is read from GL instead of assumed: when the test was already off, nothing is
    // flushed and it stays off afterwards.
    const bool bDepth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (bDepth) {
        if (R)
            R->flushFrame();
        glDisable(GL_DEPTH_TEST);
    }
    Draw();
    if (bDepth) {
        if (R)
            R->flushFrame();
        glEnable(GL_DEPTH_TEST);
    }
}

// Microseconds, as libavformat counts them. The result is 0 without an opened file and can be a
// large negative value when the container does not state its length, so callers test for at least
// 1 rather than for non-zero.
std::int64_t ContainerDurationUs(const GLVideo* Video)
{
    return Video && Video->formatContext ? Video->formatContext->duration : 0;
}

} // namespace

// Turns seconds into a position inside the file: 12.3456789 s becomes 12345679 us, and with a
// duration of 10000000 us it is held at 9999000.
std::int64_t ClampVideoSeekTargetUs(double TargetSec, std::int64_t DurationUs)
{
    // NaN and both infinities become 0, the start of the file; std::clamp would pass a NaN
    // through, and converting that to an integer is undefined.
    const double Us = std::isfinite(TargetSec) ? std::round(TargetSec * 1000000.0) : 0.0;
    // Far beyond any media length; keeps the conversion defined.
    const std::int64_t TargetUs = std::int64_t(std::clamp(Us, -9.0e15, 9.0e15));
    // With an unknown length there is no upper bound to apply, so only negative targets are
    // corrected.
    if (DurationUs < 1)
        return std::max<std::int64_t>(0, TargetUs);
    // The last millisecond is kept out of reach, so a seek to the very end still lands before it.
    // A duration of 1001 us gives a limit of 1; anything up to 1000 us allows only position 0.
    const std::int64_t Limit = DurationUs >= 1001 ? DurationUs - 1000 : 0;
    return std::clamp<std::int64_t>(TargetUs, 0, Limit);
}

// Reduces the video's audio buckets, each with a lowest and highest value, to one time and one
// peak per bucket. Out is emptied first, so after a false return it holds no samples from an
// earlier call.
bool BuildVideoEnvelopeSamples(GLVideo* Video, double StartSec, double EndSec, int Count,
                               std::vector<GLTimeControl::EnvelopeSample>& Out)
{
    Out.clear();
    if (!Video)
        return false;
    std::vector<GLVideo::AudioEnvelopeBucket> Buckets;
    double BucketStartSec = 0.0, BucketSec = 0.0;
    if (!Video->CopyAudioEnvelopeLod(StartSec, EndSec, Count, Buckets, BucketStartSec, BucketSec))
        return false;
    // The index also gives the time below, so a skipped bucket leaves a gap instead of moving the
    // later samples forward.
    for (size_t Index = 0; Index < Buckets.size(); ++Index) {
        const GLVideo::AudioEnvelopeBucket& Bucket = Buckets[Index];
        // A minimum above the maximum describes no range, so such a bucket adds no sample.
        if (Bucket.MinValue > Bucket.MaxValue)
            continue;
        GLTimeControl::EnvelopeSample Sample;
        // The sample sits in the middle of its bucket: start 10 s, width 0.5 s and index 3 give 10
        // + 3.5 * 0.5 = 11.75 s.
        Sample.TimeSec = BucketStartSec + (double(Index) + 0.5) * BucketSec;
        // The larger distance from zero counts, whichever its sign: -0.8 and 0.5 give 0.8.
        Sample.Peak = std::max(std::fabs(double(Bucket.MinValue)), std::fabs(double(Bucket.MaxValue)));
        Out.push_back(Sample);
    }
    return !Out.empty();
}

// A null Video is a valid request and returns true with an empty list and revision 0; this is how
// the strip is emptied when the pane shows a camera or a stream.
bool CopyVideoThumbnailsForStrip(GLVideo* Video, std::vector<GLVideo::TimelineThumbnail>& Out,
                                 std::uint64_t& Revision)
{
    Out.clear();
    Revision = 0;
    if (Video)
        Video->CopyTimelineThumbnails(Out, Revision);
    return true;
}

// Defined here and not in the header because the unique_ptr member needs the complete GLVideo,
// which the header only declares.
GLVideoPane::GLVideoPane() = default;

GLVideoPane::GLVideoPane(int iChildWindowID) : GLPanel(iChildWindowID) {}

// After a normal Destroy the pointer is already null and the call below returns at once.
GLVideoPane::~GLVideoPane()
{
    // An owner that skipped Destroy still must not leave a decode thread running.
    DestroyVideo();
}

// ----
// [Life cycle]
// ----

bool GLVideoPane::Init()
{
    if (!GLPanel::Init())
        return false;
    // Background and border are switched off because the pane draws its own, and the layout
    // because Render computes each child's rectangle itself.
    bHasBackground = false;
    bHasBorder = false;
    bClipChildren = true;
    Layout = LayoutNone;
    bAutoLayout = false;
    PaddingPx = 0.0;
    GapPx = 0.0;

    // The panel owns the children it creates; the pane keeps plain pointers to them, valid until
    // GLPanel::Destroy.
    pControls = EmplaceChild<GLMediaControls>(kControlsKey, int(ChildWindowID + kControlsId));
    pControls->bResizable = false;
    pControls->bDraggable = false;
    StyleControls();
    pControls->SignalButtonClick.connect([this](int Button) { HandleMediaControlClick(Button); });

    // Both picture views are created up front and stay hidden until a source of their kind is
    // chosen, so switching sources creates no widgets.
    pCameraView = EmplaceChild<GLCameraView>(kCameraKey, static_cast<unsigned long>(ChildWindowID + kCameraId));
    pCameraView->bVisible = false;
    pCameraView->bResizable = false;
    pCameraView->bDraggable = false;
    pCameraView->BorderWidth = 0.0;
    pCameraView->PaddingPx = 0.0;

    pStreamPreview = EmplaceChild<GLStreamPreview>(kStreamKey, static_cast<unsigned long>(ChildWindowID + kStreamId));
    pStreamPreview->bVisible = false;
    pStreamPreview->bResizable = false;
    pStreamPreview->bDraggable = false;
    pStreamPreview->bHasBorder = false;
    pStreamPreview->PlaceholderText = "Waiting for stream";

    // If the owner sets bMainOutput only after Init, the next Render creates these widgets
    // instead.
    if (bMainOutput)
        EnsureMainTimelineWidgets();
    return true;
}

// The order matters: both release calls still use the camera view and the stream preview, so they
// run before the pointers are cleared and before the panel deletes the children.
void GLVideoPane::Destroy()
{
    ReleaseCameraCapture();
    ReleaseStreamSource();
    DestroyVideo();
    pCameraView = nullptr;
    pStreamPreview = nullptr;
    pControls = nullptr;
    pThumbnailStrip = nullptr;
    pTimeControl = nullptr;
    GLPanel::Destroy();
}

void GLVideoPane::DestroyVideo()
{
    // Makes repeated calls harmless, which the source switches, Destroy and the destructor rely
    // on.
    if (!pVideo)
        return;
    pVideo->Destroy();
    pVideo.reset();
}

// ----
// [Main-output widgets and styles]
// ----

void GLVideoPane::EnsureMainTimelineWidgets()
{
    // Render calls this on every frame of a main output. The null checks below make creation and
    // signal connections happen once; otherwise each seek would be handled several times.
    if (!bMainOutput)
        return;
    // Every provider asks for the source at call time: a pane that switches to a camera or a
    // stream leaves strip and time control empty without rewiring them.
    auto FileVideo = [this]() -> GLVideo* { return SourceMode == SourceFile ? pVideo.get() : nullptr; };
    if (!pThumbnailStrip) {
        pThumbnailStrip = EmplaceChild<GLThumbnailStrip>(kStripKey, int(ChildWindowID + kStripId));
        pThumbnailStrip->bResizable = false;
        // The strip needs no remote branch: it is shown for files only, and both seek methods
        // ignore other sources.
        pThumbnailStrip->SignalSeekPreview.connect([this](double Sec) { QueueSeekPreview(Sec); });
        pThumbnailStrip->SignalSeekCommitted.connect([this](double Sec) { CommitSeek(Sec); });
        pThumbnailStrip->ThumbnailProvider = [FileVideo](std::vector<GLVideo::TimelineThumbnail>& Out,
                                                         std::uint64_t& Revision) {
            return CopyVideoThumbnailsForStrip(FileVideo(), Out, Revision);
        };
        pThumbnailStrip->IsPreloadingProvider = [FileVideo] {
            GLVideo* Video = FileVideo();
            return Video && Video->IsTimelineThumbnailPreloading();
        };
        pThumbnailStrip->PreloadProgressProvider = [FileVideo] {
            GLVideo* Video = FileVideo();
            return Video ? Video->GetTimelineThumbnailPreloadProgress() : 0.0;
        };
    }
    if (!pTimeControl) {
        pTimeControl = EmplaceChild<GLTimeControl>(kTimeControlKey, int(ChildWindowID + kTimeControlId));
        pTimeControl->bResizable = false;
        // While the user drags on a remote stream nothing is sent; the owner hears of the seek
        // once, when it is committed.
        pTimeControl->SignalSeekPreview.connect([this](double Sec) {
            if (!ShowsSeekableRemoteStream())
                QueueSeekPreview(Sec);
        });
        pTimeControl->SignalSeekCommitted.connect([this](double Sec) {
            // The mode is tested when the signal fires, so the same connection serves a file now
            // and a remote stream later.
            if (ShowsSeekableRemoteStream())
                SignalRemoteStreamSeekRequested.emit(this, Sec);
            else
                CommitSeek(Sec);
        });
        pTimeControl->HasAudioEnvelopeProvider = [FileVideo] {
            GLVideo* Video = FileVideo();
            return Video && Video->HasAudioEnvelope();
        };
        pTimeControl->AudioEnvelopePeakProvider = [FileVideo](double A, double B) {
            GLVideo* Video = FileVideo();
            return Video ? Video->GetAudioEnvelopePeak(A, B) : -1.0f;
        };
        pTimeControl->AudioEnvelopeLodProvider = [FileVideo](double StartSec, double EndSec, int Count,
                                                             std::vector<GLTimeControl::EnvelopeSample>& Samples) {
            return BuildVideoEnvelopeSamples(FileVideo(), StartSec, EndSec, Count, Samples);
        };
    }
    // Runs on each call, not only after creation, so a colour or size changed elsewhere on these
    // two widgets is overwritten at the next drawn frame.
    StyleTimelineWidgets();
}

void GLVideoPane::StyleControls()
{
    if (!pControls)
        return;
    GLMediaControls& C = *pControls;
    C.PanelBorderWidth = 3.0;
    C.ButtonBorderWidth = 3.0;
    C.PaddingPx = 4.0;
    C.GapPx = 5.0;
    C.IconPaddingPx = 7.0;
    SetRGB(C.pPanelColor, 0.035f, 0.055f, 0.085f);
    // SetRGB is given no opacity, so the panel's alpha is set separately; 0.96 lets a little of
    // what lies behind show through.
    if (C.pPanelColor)
        C.pPanelColor->Alpha = 0.96f;
    SetRGB(C.pPanelBorderColor, 0.24f, 0.34f, 0.46f);
    SetRGB(C.pButtonColor, 0.07f, 0.12f, 0.18f);
    SetRGB(C.pButtonHoverColor, 0.12f, 0.20f, 0.28f);
    SetRGB(C.pButtonPressedColor, 0.05f, 0.16f, 0.24f);
    SetRGB(C.pIconColor, 0.94f, 0.97f, 1.0f);
    SetRGB(C.pButtonBorderColor, 0.34f, 0.48f, 0.62f);
    SetRGB(C.pButtonBorderHoverColor, 0.94f, 0.80f, 0.28f);
}

void GLVideoPane::StyleTimelineWidgets()
{
    // Each widget is styled on its own, so the method also works while only one of them exists.
    if (GLThumbnailStrip* S = pThumbnailStrip) {
        S->BorderWidth = 3.0;
        S->PaddingPx = 5.0;
        S->GapPx = 5.0;
        SetRGB(S->pBackColor, 0.045f, 0.065f, 0.095f);
        SetRGB(S->pFrameColor, 0.24f, 0.34f, 0.46f);
        SetRGB(S->pCursorColor, 1.0f, 0.88f, 0.28f);
        SetRGB(S->pBorderColor, 0.30f, 0.42f, 0.56f);
        SetRGB(S->pBorderFocusColor, 0.92f, 0.76f, 0.24f);
    }
    if (GLTimeControl* T = pTimeControl) {
        T->BorderWidth = 3.0;
        T->PaddingPx = 5.0;
        T->LabelBandPx = 18.0;
        T->CursorWidthPx = 3.0;
        SetRGB(T->pBackColor, 0.035f, 0.055f, 0.085f);
        SetRGB(T->pGraphBackColor, 0.06f, 0.085f, 0.12f);
        SetRGB(T->pPlayedColor, 0.13f, 0.34f, 0.52f);
        SetRGB(T->pWaveColor, 0.26f, 0.82f, 0.96f);
        SetRGB(T->pTickColor, 0.74f, 0.80f, 0.92f);
        SetRGB(T->pTextColor, 0.92f, 0.95f, 0.99f);
        SetRGB(T->pCursorColor, 1.0f, 0.90f, 0.26f);
        SetRGB(T->pCursorPreviewColor, 1.0f, 0.58f, 0.18f);
        SetRGB(T->pBorderColor, 0.30f, 0.42f, 0.56f);
    }
}

// ----
// [Transport and seeking]
// ----

bool GLVideoPane::ShowsSeekableRemoteStream() const
{
    // Decides in one place whether a stream gets buttons, a time control and seeks.
    // LoadStreamSource clears the seek flag, so a new stream shows none of them until
    // SetRemoteStreamPlaybackState reports a positive duration and allows seeking.
    return SourceMode == SourceStream && bRemoteStreamControlsEnabled && bRemoteStreamSeekEnabled;
}

void GLVideoPane::HandleMediaControlClick(int ButtonID)
{
    // A stream has no local video to control: the click goes to the owner as a bare button id, or
    // is dropped when the stream is not seekable.
    if (SourceMode == SourceStream) {
        if (ShowsSeekableRemoteStream())
            SignalRemoteStreamControlRequested.emit(this, ButtonID);
        return;
    }
    // A static preview is meant to hold its one frame, so transport clicks do not reach its video.
    if (SourceMode != SourceFile || !pVideo || bStaticPreviewFrameEnabled)
        return;
    RunVideoTransportButton(*pVideo, ButtonID);
}

// Works on the video alone and knows nothing of the pane; the caller has already decided that the
// click concerns a local file.
void RunVideoTransportButton(GLVideo& Video, int ButtonID)
{
    switch (ButtonID) {
    case GLMediaControls::ButtonPrevious:
        Video.SeekBack();
        break;
    case GLMediaControls::ButtonPause:
        Video.SetPaused(true);
        break;
    case GLMediaControls::ButtonPlay:
        // Play has two cases to cover: a stopped video must be started, while a paused one that
        // still counts as playing only needs the pause lifted. Clearing the pause afterwards
        // serves both.
        if (!Video.bPlaying)
            Video.Play();
        Video.SetPaused(false);
        break;
    case GLMediaControls::ButtonStop:
        Video.Stop();
        break;
    case GLMediaControls::ButtonNext:
        Video.SeekForward();
        break;
    default:
        break;
    }
}

void GLVideoPane::QueueSeekPreview(double TargetSec)
{
    // Without an opened container there is no duration to clamp against and nothing to seek in.
    if (SourceMode != SourceFile || !pVideo || !pVideo->formatContext)
        return;
    // Only the pending position moves: nothing is decoded while the user drags.
    pVideo->SeekValue = ClampVideoSeekTargetUs(TargetSec, ContainerDurationUs(pVideo.get()));
}

// Stores the target through the preview path first, so a committed position gets the same clamping
// as a dragged one; Seek is then given only the mode, as the position is already in SeekValue.
void GLVideoPane::CommitSeek(double TargetSec)
{
    QueueSeekPreview(TargetSec);
    if (SourceMode == SourceFile && pVideo && pVideo->formatContext)
        pVideo->Seek(kSeekFromKeyFrame);
}

// For example, position 130 with duration 120 is stored as 120. With an infinite duration, as a
// live stream may report, the position stays 130, the duration becomes 0 and seeking is off
// whatever bSeekable says.
void GLVideoPane::SetRemoteStreamPlaybackState(double CurrentSec, double DurationSec, bool bSeekable)
{
    double Current = std::isfinite(CurrentSec) ? std::max(0.0, CurrentSec) : 0.0;
    double Duration = 0.0;
    bool bSeek = false;
    if (std::isfinite(DurationSec)) {
        Duration = std::max(0.0, DurationSec);
        if (Duration > 0.0) {
            // The cap applies only to a positive duration; capping at an unknown length of 0 would
            // force each position back to the start.
            Current = std::min(Current, Duration);
            bSeek = bSeekable;
        }
    }
    RemoteStreamCurrentSec = Current;
    RemoteStreamDurationSec = Duration;
    bRemoteStreamSeekEnabled = bSeek;
}

// Runs on each drawn frame and after each source change, so the widgets do not keep the old
// source's position until the next frame.
void GLVideoPane::UpdateTimelinePlaybackState()
{
    if (!bMainOutput)
        return;
    // These zeros are what remains for a camera, an unseekable stream, an empty pane or a file of
    // unknown length; they reset both widgets.
    double Current = 0.0, Duration = 0.0;
    const std::int64_t DurationUs = ContainerDurationUs(pVideo.get());
    if (SourceMode == SourceFile && pVideo && DurationUs >= 1) {
        // The audio clock can be below zero, which the timeline could not show, so it is raised to
        // 0 before the conversion to seconds.
        Current = double(std::max<std::int64_t>(0, pVideo->GetAudioClockUs())) / 1e6;
        Duration = double(DurationUs) / 1e6;
    } else if (ShowsSeekableRemoteStream()) {
        Current = RemoteStreamCurrentSec;
        Duration = RemoteStreamDurationSec;
    }
    if (pTimeControl)
        pTimeControl->SetPlaybackState(Current, Duration);
    if (pThumbnailStrip)
        pThumbnailStrip->SetPlaybackState(Current, Duration);
}

// ----
// [Sources]
// ----

bool GLVideoPane::LoadVideoFile(const std::string& Path, bool bAutoPlay)
{
    if (Path.empty())
        return false;
    // The new video is opened completely before the old one is touched. This is what keeps the
    // current source running when the file fails, at the price of two videos existing for a
    // moment.
    auto Loaded = std::make_unique<GLVideo>();
    Loaded->pFilename = Path;
    // Handed over before Init so that the setting is already in place while the file opens.
    Loaded->bAuxiliaryPreloadsEnabled = bAuxiliaryPreloadsEnabled;
    if (!Loaded->Init()) {
        Loaded->Destroy();
        // An empty pane says why it is empty.
        if (!pVideo && SourceMode == SourceFile)
            EmptyReason = "Cannot open " + GLUtf8::ReplaceInvalid(std::filesystem::path(Path).filename().string());
        return false;
    }
    EmptyReason.clear();
    Loaded->SetAudioOutputEnabled(bAudioEnabled);
    // From here on the load has succeeded, so whichever source was active can be let go.
    ReleaseCameraCapture();
    ReleaseStreamSource();
    DestroyVideo();
    pVideo = std::move(Loaded);
    LoadedPath = Path;
    CameraPath.clear();
    StreamLabel.clear();
    SourceMode = SourceFile;
    // The static preview comes first and so overrides both autoplay flags: the pane loads the
    // frame at StaticPreviewFrameSec and does not start playback.
    if (bStaticPreviewFrameEnabled) {
        pVideo->SetAudioOutputEnabled(false);
        pVideo->LoadStaticFrameAtSeconds(StaticPreviewFrameSec);
    } else if (bAutoPlay || bAutoPlayOnLoad) {
        pVideo->Play();
    } else {
        // Paused on the first frame rather than black until Play.
        pVideo->LoadStaticFrameAtSeconds(0.0);
    }
    UpdateTimelinePlaybackState();
    return true;
}

bool GLVideoPane::UseCameraCapture(const std::string& DevicePath, const std::shared_ptr<V4L2Capture>& Capture)
{
    if (DevicePath.empty() || !Capture)
        return false;
    // Our own reference: Capture may be the one the release below lets go of.
    std::shared_ptr<V4L2Capture> Shared = Capture;
    // If the pane is given the capture it already shows, the local copy makes the reference count
    // at least 2, so the release drops the pane's reference without stopping the device.
    ReleaseCameraCapture();
    ReleaseStreamSource();
    DestroyVideo();
    pCameraCapture = std::move(Shared);
    CameraPath = DevicePath;
    LoadedPath.clear();
    SourceMode = SourceCamera;
    if (pCameraView) {
        pCameraView->SetCapture(pCameraCapture);
        pCameraView->bVisible = true;
    }
    UpdateTimelinePlaybackState();
    return true;
}

// The new capture is started before the pane's source changes, so a failure leaves the mode, the
// path and the held capture as they were.
bool GLVideoPane::LoadCameraDeviceMode(const std::string& DevicePath, const V4L2Capture::ModeInfo& Mode)
{
    if (DevicePath.empty() || Mode.Width < 1 || Mode.Height < 1)
        return false;
    // The same device is busy while it runs: stop it, and keep it to fall back to.
    std::shared_ptr<V4L2Capture> Previous;
    V4L2Capture::ModeInfo PreviousMode;
    // Only a capture of this same device stands in the way; another camera, a file or a stream
    // keeps running until the new capture has started.
    if (SourceMode == SourceCamera && CameraPath == DevicePath && pCameraCapture) {
        Previous = pCameraCapture;
        // Read before Stop, while the capture is still running in that mode; the fallback below
        // needs it.
        PreviousMode = Previous->GetActiveMode();
        Previous->Stop();
    }
    auto Capture = std::make_shared<V4L2Capture>();
    std::string Error;
    // UseCameraCapture then releases the old capture, which needs no second stop because it was
    // stopped above.
    if (Capture->Start(DevicePath, Mode, &Error))
        return UseCameraCapture(DevicePath, Capture);

    Core::Info("(WW) GLVideoPane camera start failed for %s: %s\n", DevicePath.c_str(), Error.c_str());
    if (Previous) {
        std::string RestartError;
        if (Previous->Start(DevicePath, PreviousMode, &RestartError)) {
            // The pane's own reference was never replaced, so only the view has to be connected
            // again.
            if (pCameraView) {
                pCameraView->SetCapture(Previous);
                pCameraView->bVisible = true;
            }
        } else {
            Core::Info("(WW) GLVideoPane camera restart failed for %s: %s\n", DevicePath.c_str(),
                       RestartError.c_str());
        }
    }
    // False also when the old mode is running again: the result tells whether the requested mode
    // was started.
    return false;
}

bool GLVideoPane::LoadCameraDevice(const std::string& DevicePath)
{
    if (DevicePath.empty())
        return false;
    std::string Error;
    const std::vector<V4L2Capture::DeviceInfo> Devices = V4L2Capture::EnumerateDevices(&Error);
    const auto Device = std::find_if(Devices.begin(), Devices.end(),
                                     [&](const V4L2Capture::DeviceInfo& D) { return D.Path == DevicePath; });
    // A device that is not listed and one without modes are treated alike; the log gets a line
    // only if the enumeration itself reported an error.
    if (Device == Devices.end() || Device->Modes.empty()) {
        if (!Error.empty())
            Core::Info("(WW) GLVideoPane camera enumerate failed: %s\n", Error.c_str());
        return false;
    }
    // The fraction is the time per frame, so the rate is its inverse: 1/30 s gives 30. A numerator
    // of 0 would divide by zero and instead counts as rate 0, which loses to each real rate.
    auto Rate = [](const V4L2Capture::ModeInfo& M) {
        return M.FpsNumerator > 0 ? double(M.FpsDenominator) / double(M.FpsNumerator) : 0.0;
    };
    const V4L2Capture::ModeInfo* Best = nullptr;
    std::int64_t BestArea = 0;
    for (const V4L2Capture::ModeInfo& Mode : Device->Modes) {
        // Widened before multiplying so that large sizes cannot overflow a 32-bit product.
        const std::int64_t Area = std::int64_t(Mode.Width) * std::int64_t(Mode.Height);
        // Area decides first: 1920x1080 (2073600) beats 1280x720 (921600) at whatever rate. Among
        // equal areas 60 beats 30, and on a full tie the mode listed first stays.
        if (!Best || Area > BestArea || (Area == BestArea && Rate(Mode) > Rate(*Best))) {
            Best = &Mode;
            BestArea = Area;
        }
    }
    // Best is set here, because an empty mode list has already returned and the first mode is
    // always taken.
    return LoadCameraDeviceMode(DevicePath, *Best);
}

bool GLVideoPane::LoadStreamSource(const std::string& Label, StreamFrameProvider Provider)
{
    // Checked before anything is released, so an empty provider leaves the current source in
    // place.
    if (!Provider)
        return false;
    ReleaseCameraCapture();
    ReleaseStreamSource();
    DestroyVideo();
    LoadedPath.clear();
    CameraPath.clear();
    StreamLabel = Label.empty() ? std::string("Connected Stream") : Label;
    // The pane keeps its own copy besides the preview's, so that StreamProvider can hand it to
    // others.
    StreamSourceProvider = std::move(Provider);
    bRemoteStreamSeekEnabled = false;
    SourceMode = SourceStream;
    RemoteStreamCurrentSec = 0.0;
    RemoteStreamDurationSec = 0.0;
    if (pStreamPreview) {
        pStreamPreview->Provider = StreamSourceProvider;
        pStreamPreview->PlaceholderText = StreamLabel;
        pStreamPreview->bVisible = true;
    }
    UpdateTimelinePlaybackState();
    return true;
}

// An empty pane is file mode without a video, not a mode of its own; Render recognises this pair
// and draws the hint text.
void GLVideoPane::CloseSource()
{
    ReleaseCameraCapture();
    ReleaseStreamSource();
    DestroyVideo();
    LoadedPath.clear();
    CameraPath.clear();
    StreamLabel.clear();
    SourceMode = SourceFile;
    UpdateTimelinePlaybackState();
}

void GLVideoPane::PauseLocalPlayback()
{
    // Cameras and streams are left running; only a local file can be paused here.
    if (SourceMode == SourceFile && pVideo)
        pVideo->SetPaused(true);
    UpdateTimelinePlaybackState();
}

void GLVideoPane::ReleaseCameraCapture()
{
    // The view holds a reference too: it lets go first, so the count below is the panes'.
    if (pCameraView) {
        pCameraView->SetCapture(nullptr);
        pCameraView->bVisible = false;
    }
    if (pCameraCapture) {
        // With two panes on one camera the count is 2, so the first to leave only drops its
        // reference and the second, finding 1, stops the device. A local copy held by a caller
        // counts as well.
        if (pCameraCapture.use_count() == 1)
            pCameraCapture->Stop();
        pCameraCapture.reset();
    }
    CameraPath.clear();
}

void GLVideoPane::ReleaseStreamSource()
{
    if (pStreamPreview) {
        // Both copies of the provider are cleared, here and below, so whatever the owner's
        // function captured is not kept alive by this pane.
        pStreamPreview->Provider = nullptr;
        pStreamPreview->bVisible = false;
    }
    StreamSourceProvider = nullptr;
    StreamLabel.clear();
    bRemoteStreamSeekEnabled = false;
    RemoteStreamCurrentSec = 0.0;
    RemoteStreamDurationSec = 0.0;
}

// ----
// [Drawing]
// ----

void GLVideoPane::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // Stored before the visibility test, so the bounds are up to date even when nothing is drawn.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    // Y grows upwards, so the top RY1 must exceed the bottom RY2. Written as negated comparisons,
    // the tests also reject NaN.
    if (!bVisible || !(RX2 > RX1) || !(RY1 > RY2))
        return;
    ReapRetiredChildren();
    Rend* R = Renderer();
    // The transport row draws inside its host's group.
    const bool bGroup = R && R->beginFrame();

    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    // The pane's own shapes take coordinates with the delta already added; child widgets and the
    // video receive the plain bounds and the delta separately, so it must not be added twice.
    const double X1 = RX1 + DeltaX, YTop = RY1 + DeltaY, X2 = RX2 + DeltaX, YBottom = RY2 + DeltaY;
    // The floor keeps the divisions by PaneH below defined.
    const double PaneH = std::max(LY1 - LY2, 1e-9);
    const double PaneW = LX2 - LX1;

    DrawPaneBackground(X1, YTop, X2, YBottom);
    if (bMainOutput)
        EnsureMainTimelineWidgets();
    UpdateTimelinePlaybackState();

    // What the bottom stack shows.
    const bool bFile = SourceMode == SourceFile && pVideo;
    const bool bRemote = ShowsSeekableRemoteStream();
    const bool bShowControls = (bFile && !bStaticPreviewFrameEnabled) || bRemote;
    const bool bShowTimeline = bMainOutput && (bFile || bRemote);
    const bool bShowStrip = bShowTimeline && bFile && pThumbnailStrip;
    const bool bShowTime = bShowTimeline && pTimeControl;

    // The drawable is 2 units high, so a pixel is 2 / Height: 38 px in 1000 px is 0.076. The cap
    // of 40 percent keeps the buttons from filling a low pane.
    const double ControlsH = bShowControls ? std::min(2.0 * ControlsHeightPx / Height, 0.4 * PaneH) : 0.0;
    const double Reserve =
        bShowControls ? std::clamp(2.0 * ControlsRightReservePx / Width, 0.0, std::max(PaneW, 0.0)) : 0.0;
    const double ThumbsH = bShowStrip ? std::min(2.0 * ThumbnailStripHeightPx / Height, 0.25 * PaneH) : 0.0;
    const double TimeH = bShowTime ? std::min(2.0 * TimeControlHeightPx / Height, 0.3 * PaneH) : 0.0;
    // This cap limits only the space taken from the picture. In a 200 px pane on a 1000 px
    // drawable (0.4 units) the rows are 0.076, 0.096 and 0.12, together 0.292, but the picture
    // gives up 0.232, so they overlap it by 0.06, less its padding.
    const double BottomStackH = std::min(ControlsH + ThumbsH + TimeH, 0.58 * PaneH);

    // Placement fractions for the panel's hit tests, in step with what is drawn below.
    if (pControls) {
        pControls->bVisible = bShowControls;
        pControls->SX1 = 0.0;
        pControls->SX2 = PaneClamp01((PaneW - Reserve) / std::max(PaneW, 1e-9));
        // Fractions run from the top of the pane down: a row of 0.076 in a pane of 0.4 starts at
        // 0.81 and ends at 1. Mouse presses are matched against these values, so a change to the
        // drawing below needs the same change here.
        pControls->SY1 = PaneClamp01((PaneH - ControlsH) / PaneH);
        pControls->SY2 = 1.0;
    }
    if (pThumbnailStrip) {
        pThumbnailStrip->bVisible = bShowStrip;
        pThumbnailStrip->SX1 = 0.0, pThumbnailStrip->SX2 = 1.0;
        // The strip sits directly on the controls, its lower edge being their upper one; a hidden
        // row has height 0, and the rows above it move down.
        pThumbnailStrip->SY1 = PaneClamp01((PaneH - ControlsH - ThumbsH) / PaneH);
        pThumbnailStrip->SY2 = PaneClamp01((PaneH - ControlsH) / PaneH);
    }
    if (pTimeControl) {
        pTimeControl->bVisible = bShowTime;
        pTimeControl->SX1 = 0.0, pTimeControl->SX2 = 1.0;
        pTimeControl->SY1 = PaneClamp01((PaneH - ControlsH - ThumbsH - TimeH) / PaneH);
        pTimeControl->SY2 = PaneClamp01((PaneH - ControlsH - ThumbsH) / PaneH);
    }

    // The picture: its padding is n / size, half of what the stack's pixels give.
    const double PadX = VideoPaddingPx / Width, PadY = VideoPaddingPx / Height;
    const double VX1 = LX1 + PadX, VX2 = LX2 - PadX, VY1 = LY1 - PadY, VY2 = LY2 + BottomStackH + PadY;
    // In a very small pane the padding can use up the whole area; the picture is then left out
    // while the frame and title are still drawn.
    if (VX2 > VX1 && VY1 > VY2) {
        bool bOccluded = false;
        Tarvik* App = p ? p->pTarvik : nullptr;
        if (App && pParentGLWindow) {
            // Limits the rectangle to the visible range, so a part of the picture outside the
            // drawable is not included in the test.
            const auto C = [](double V) { return std::clamp(V, -1.0, 1.0); };
            const bool bOnlyOpaque =
                bHasFocus || bHasMouseOver || pParentGLWindow->bHasFocus || pParentGLWindow->bMoving;
            bOccluded = App->IsScreenRectOccludedByWindowsAbove(pParentGLWindow->WindowID, C(VX1 + DeltaX),
                                                                C(VY1 + DeltaY), C(VX2 + DeltaX), C(VY2 + DeltaY),
                                                                bOnlyOpaque);
        }
        // Only the picture is skipped when other windows cover it; title and widgets are still
        // drawn. Without an app or parent window it counts as uncovered.
        if (!bOccluded) {
            if (SourceMode == SourceCamera && pCameraView) {
                pCameraView->bVisible = true;
                pCameraView->Render(VX1, VY1, VX2, VY2, DeltaX, DeltaY);
            } else if (SourceMode == SourceStream && pStreamPreview) {
                pStreamPreview->bVisible = true;
                pStreamPreview->Render(VX1, VY1, VX2, VY2, DeltaX, DeltaY);
            } else if (bFile) {
                pVideo->SetAudioOutputEnabled(bAudioEnabled);
                pVideo->X1 = VX1, pVideo->Y1 = VY1, pVideo->X2 = VX2, pVideo->Y2 = VY2;
                pVideo->Render(DeltaX, DeltaY);
            }
        }
    }

    // Drawn after the picture, which would otherwise cover the title.
    DrawPaneLabel(X1, YTop, X2, YBottom);
    if (SourceMode == SourceFile && !pVideo)
        DrawEmptyReason(VX1, VY1, VX2, VY2);

    // The widgets at their own heights; in a low pane they overlap the picture.
    if (pTimeControl && pTimeControl->bVisible)
        pTimeControl->Render(LX1, LY2 + ControlsH + ThumbsH + TimeH, LX2, LY2 + ControlsH + ThumbsH, DeltaX, DeltaY);
    if (pThumbnailStrip && pThumbnailStrip->bVisible)
        pThumbnailStrip->Render(LX1, LY2 + ControlsH + ThumbsH, LX2, LY2 + ControlsH, DeltaX, DeltaY);
    // A reserve as wide as the pane leaves no room for buttons, and the row is then not drawn.
    if (pControls && pControls->bVisible && LX2 - Reserve > LX1)
        pControls->Render(LX1, LY2 + ControlsH, LX2 - Reserve, LY2, DeltaX, DeltaY);

    // Closes only the group this call opened; ending one that failed to begin would unbalance the
    // renderer.
    if (bGroup)
        R->endFrame();
}

void GLVideoPane::DrawPaneBackground(double X1, double YTop, double X2, double YBottom) const
{
    // The fill, the outline and later the picture share the same area, so their order decides what
    // is on top, not depth.
    WithoutDepthTest([&] {
        const GLColor Fill = bMainOutput ? GLColor(0.035f, 0.053f, 0.08f, 1.0f) : GLColor(0.025f, 0.043f, 0.07f, 1.0f);
        DrawRectNdc(float(X1), float(YTop), float(X2), float(YBottom), Fill);
        if (bFocused)
            DrawOutlineNdc(float(X1), float(YTop), float(X2), float(YBottom), GLColor(0.98f, 0.82f, 0.24f, 1.0f), 5.0f);
        else
            DrawOutlineNdc(float(X1), float(YTop), float(X2), float(YBottom), GLColor(0.32f, 0.44f, 0.58f, 1.0f), 3.0f);
    });
}

void GLVideoPane::DrawEmptyReason(double X1, double YTop, double X2, double YBottom) const
{
    Rend* R = Renderer();
    if (!R || !R->pTTF || !(X2 > X1) || !(YTop > YBottom))
        return;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const int Px = GLTheme::ScaleTextPx(bMainOutput ? 14 : 10, 8, 64);
    const std::string Reason = EmptyReason.empty() ? std::string("No source: right-click to choose one") : EmptyReason;
    // Converts the width to pixels (2 units span Width) and keeps 16 px free: 0.5 units on 1600 px
    // give 400 - 16 = 384, or 48 cells of 8 px.
    const double RoomPx = (X2 - X1) * Width * 0.5 - 16.0;
    const std::string Shown =
        GLUtf8::TruncateToWidth(Reason, int(RoomPx / std::max(1, R->pTTF->GetCellWidth(Px))), true);
    // The group is opened only once there is text to draw, so the early return has nothing to
    // close.
    if (Shown.empty() || !R->beginFrame())
        return;
    R->pTTF->Text3DC(Shown.c_str(), float(0.5 * (X1 + X2)), float(0.5 * (YTop + YBottom)), 0.08f, Px,
                     GLColor(0.78f, 0.84f, 0.92f, 0.94f));
    R->endFrame();
}

void GLVideoPane::DrawPaneLabel(double X1, double YTop, double X2, double YBottom) const
{
    (void)YBottom;
    Rend* R = Renderer();
    if (!R || !R->pTTF || Title.empty())
        return;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const int Px = bMainOutput ? GLTheme::ScaleTextPx(14, 8, 64) : GLTheme::ScaleTextPx(10, 8, 64);
    // A long title ends in "..." inside the pane; beside other panes its name loses its middle
    // together with theirs.
    const double RoomPx = (X2 - X1) * Width * 0.5 - 16.0;
    const int Cells = int(RoomPx / std::max(1, R->pTTF->GetCellWidth(Px)));
    // The lead is limited to the title's length, which keeps the later substr within range even if
    // the owner shortens Title but not TitleLeadBytes.
    const std::string Lead = Title.substr(0, std::min(TitleLeadBytes, Title.size()));
    // The lead is cut by bytes but measured in cells, as a character can take several bytes.
    // "Preview A: " takes 11 cells, so 48 leave 37 for the name.
    const int NameCells = Cells - GLUtf8::DisplayWidth(Lead);
    std::string Shown;
    // With three cells or fewer a shortened name would say nothing, so the whole title is cut at
    // its end instead.
    if (TitlesInSight && NameCells > 3) {
        const std::string Name = Title.substr(Lead.size());
        // Asked for once and kept, since the position found below must refer to the same list that
        // is shortened.
        const std::vector<std::string> Names = TitlesInSight();
        const auto It = std::find(Names.begin(), Names.end(), Name);
        // If the owner's list lacks this pane's name, the name is shortened on its own; otherwise
        // the entry at the same position in the shortened list is used.
        Shown = It == Names.end() ? Lead + GLUtf8::ElideMiddle(Name, NameCells)
                                  : Lead + GLUtf8::ElideMiddleApart(Names, NameCells)[size_t(It - Names.begin())];
    } else {
        Shown = GLUtf8::TruncateToWidth(Title, Cells, true);
    }
    if (Shown.empty() || !R->beginFrame())
        return;
    // A dark plate under the caption keeps it readable over a bright picture.
    const double PxX = 2.0 / Width, PxY = 2.0 / Height;
    // A pixel is 2 / size, so 8 / size is an inset of four pixels from the left and top edges.
    const double Left = X1 + 8.0 / Width, Centre = YTop - 8.0 / Height;
    // Half a text line plus one pixel, measured up and down from the centre line the text is
    // placed on.
    const double HalfH = 0.5 * R->pTTF->GetCellHeight(Px) + 1.0;
    const double TextW = GLUtf8::DisplayWidth(Shown) * R->pTTF->GetCellWidth(Px);
    // The plate follows the shortened text, not the full title, with three pixels to spare on each
    // side.
    R->drawRect(float(Left - 3.0 * PxX), float(Centre + HalfH * PxY), float(Left + (TextW + 3.0) * PxX),
                float(Centre - HalfH * PxY), GLColor(0.02f, 0.03f, 0.05f, 0.66f));
    R->pTTF->Text3DL(Shown.c_str(), float(Left), float(Centre), 0.08f, Px, GLColor(0.90f, 0.94f, 0.99f, 0.94f));
    R->endFrame();
}

// ----
// [Pointer]
// ----

void GLVideoPane::EventMouseClick(int ButtonID, double x, double y)
{
    // The main output takes the press too but does nothing with it, so it offers no context menu.
    if (ButtonID == 2) {
        if (!bMainOutput)
            SignalContextMenuRequested.emit(this, x, y);
        return;
    }
    if (ButtonID != 0)
        return;
    // A press on the bottom widgets is theirs.
    for (const GLChildWindow* Child : {static_cast<const GLChildWindow*>(pControls),
                                       static_cast<const GLChildWindow*>(pThumbnailStrip),
                                       static_cast<const GLChildWindow*>(pTimeControl)}) {
        // Relies on the placement fractions from the last Render. Hidden widgets do not count, so
        // a press where the strip would be still focuses a pane that shows no strip.
        if (Child && Child->bVisible && Child->ContainsPoint(x, y))
            return;
    }
    GLPanel::EventMouseClick(ButtonID, x, y);
    // Sent after the panel has handled the press. The pane does not set bFocused itself; the owner
    // decides and answers through SetFocused.
    if (!bMainOutput)
        SignalFocusRequested.emit(this);
}

void GLVideoPane::EventMouseDoubleClick(int ButtonID)
{
    // On a preview pane the double click is used up by the focus request and does not reach the
    // panel; on the main output, or with another button, the panel handles it.
    if (ButtonID == 0 && !bMainOutput) {
        SignalFocusRequested.emit(this);
        return;
    }
    GLPanel::EventMouseDoubleClick(ButtonID);
}
