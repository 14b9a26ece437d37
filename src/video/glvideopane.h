#pragma once
// GLVideoPane: one video tile. Shows exactly one source at a time (a file played by its own
// GLVideo, a V4L2 camera through a GLCameraView, or frames pulled from the owner's stream
// provider through a GLStreamPreview) over a framed background with a title, with a row of
// transport buttons and, on the main output, a thumbnail strip and a time control above it.
//
// The pane owns its sources and switches between them: every successful switch releases the
// previous source, a failed load leaves it as it was. A camera may be shared with other panes
// through its shared pointer; only its last holder stops it. Transport and seeks go to the
// video, or, for a seekable remote stream, to the owner through the two remote signals.
//
// Drawing: the panel's own background, border and clipping are not used; the pane draws its
// background, the picture, the title and then its bottom widgets at their own (uncapped)
// heights, and keeps the widgets' placement fractions in step for the panel's hit tests.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/v4l2_capture.h"
#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLVideo;
class GLCameraView;
class GLStreamPreview;
class GLMediaControls;
class GLThumbnailStrip;
class GLTimeControl;

class GLVideoPane : public GLPanel
{
public:
    enum SourceKind
    {
        SourceFile = 0,
        SourceCamera = 1,
        SourceStream = 2,
    };

    // Fills the newest frame as tightly packed BGRA and a revision that grows with every
    // new frame; false when there is no frame.
    using StreamFrameProvider =
        std::function<bool(std::vector<unsigned char>& Pixels, int& Width, int& Height, std::uint64_t& Revision)>;

    GLVideoPane();
    explicit GLVideoPane(int iChildWindowID);
    ~GLVideoPane() override;

    // The panel without its own look, the transport row, the hidden camera view and stream
    // preview, and on a main output the strip and the time control.
    bool Init() override;
    // Releases the sources, then the panel (which deletes the children).
    void Destroy() override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    using GLPanel::Render;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseDoubleClick(int ButtonID) override;

    // ---- Sources ---------------------------------------------------------------------------
    // False for an empty path or a file that does not open (the current source stays).
    bool LoadVideoFile(const std::string& Path, bool bAutoPlay);
    // Shows a capture (not started here), shared with whoever else holds it.
    bool UseCameraCapture(const std::string& DevicePath, const std::shared_ptr<V4L2Capture>& Capture);
    // Starts the device in Mode; when the pane showed this very device, it is stopped first
    // and started again in its old mode should the new one fail.
    bool LoadCameraDeviceMode(const std::string& DevicePath, const V4L2Capture::ModeInfo& Mode);
    // The device's largest mode (the higher rate among equal areas).
    bool LoadCameraDevice(const std::string& DevicePath);
    bool LoadStreamSource(const std::string& Label, StreamFrameProvider Provider);
    void CloseSource();
    void PauseLocalPlayback();

    void SetFocused(bool Focused) { bFocused = Focused; }
    // Non-finite or negative values become 0; the position is capped at a positive duration;
    // without one, seeking is off.
    void SetRemoteStreamPlaybackState(double CurrentSec, double DurationSec, bool bSeekable);

    const std::string& LoadedFilePath() const { return LoadedPath; }
    const std::string& CameraDevicePath() const { return CameraPath; }
    const std::string& StreamSourceLabel() const { return StreamLabel; }
    std::shared_ptr<V4L2Capture> CameraCapture() const { return pCameraCapture; }
    StreamFrameProvider StreamProvider() const { return StreamSourceProvider; }
    SourceKind CurrentSourceKind() const { return SourceMode; }
    GLVideo* Video() const { return pVideo.get(); }

    // ---- Configuration (set by the owner) --------------------------------------------------
    bool bMainOutput = false;
    bool bFocused = false;
    bool bAudioEnabled = false;
    bool bAuxiliaryPreloadsEnabled = false;
    bool bAutoPlayOnLoad = false;
    bool bStaticPreviewFrameEnabled = false;
    bool bRemoteStreamControlsEnabled = false;
    bool bRemoteStreamSeekEnabled = false;
    double StaticPreviewFrameSec = 30.0;
    // Pixels.
    double ControlsHeightPx = 38.0;
    double ControlsRightReservePx = 0.0;
    double ThumbnailStripHeightPx = 48.0;
    double TimeControlHeightPx = 64.0;
    double VideoPaddingPx = 4.0;
    std::string Title;
    // The start of Title that stays whole ("Preview A: "); the rest, a name, loses its middle
    // where the pane is too narrow for it.
    std::size_t TitleLeadBytes = 0;
    // Where panes belong together: the rest of each title of the set, in sight or not, this
    // one's among them, so that names alike but for their middle keep the part where they
    // differ (GLUtf8::ElideMiddleApart). Unset: the title is cut at its end.
    std::function<std::vector<std::string>()> TitlesInSight;
    Signal<GLVideoPane*> SignalFocusRequested;
    Signal<GLVideoPane*, double, double> SignalContextMenuRequested;
    Signal<GLVideoPane*, int> SignalRemoteStreamControlRequested;
    Signal<GLVideoPane*, double> SignalRemoteStreamSeekRequested;

private:
    void EnsureMainTimelineWidgets();
    void StyleControls();
    void StyleTimelineWidgets();
    void HandleMediaControlClick(int ButtonID);
    void QueueSeekPreview(double TargetSec);
    void CommitSeek(double TargetSec);
    void UpdateTimelinePlaybackState();
    void ReleaseCameraCapture();
    void ReleaseStreamSource();
    // The line an empty pane shows in its picture area: why it is empty, or how to fill it.
    void DrawEmptyReason(double X1, double YTop, double X2, double YBottom) const;
    void DestroyVideo();
    bool ShowsSeekableRemoteStream() const;
    void DrawPaneBackground(double X1, double YTop, double X2, double YBottom) const;
    void DrawPaneLabel(double X1, double YTop, double X2, double YBottom) const;

    // Why the last file did not open; empty once one did.
    std::string EmptyReason;
    std::unique_ptr<GLVideo> pVideo;
    std::shared_ptr<V4L2Capture> pCameraCapture;
    GLCameraView* pCameraView = nullptr;
    GLStreamPreview* pStreamPreview = nullptr;
    GLMediaControls* pControls = nullptr;
    GLThumbnailStrip* pThumbnailStrip = nullptr;
    GLTimeControl* pTimeControl = nullptr;
    std::string LoadedPath;
    std::string CameraPath;
    std::string StreamLabel;
    StreamFrameProvider StreamSourceProvider;
    double RemoteStreamCurrentSec = 0.0;
    double RemoteStreamDurationSec = 0.0;
    SourceKind SourceMode = SourceFile;
};
