#pragma once
// GLStreamWindow: the "Streaming Lab" window, the user's front end of one streaming session.
// It edits the connection mode (Connect or Host), the signaling URL, ICE and TURN, room, peer,
// room key and connection password; applies, starts and stops the session; and shows the local
// and remote previews and the session's status. The source is not chosen here: the Video
// Tiling window hands its focused tile's file or camera over (the window's own source controls
// exist but are hidden).
//
// Sections of the implementation:
//   glstreamwindow.cpp        life cycle, controls, configuration, connection modes, camera
//                             modes, apply and start, source hand-over
//   glstreamwindow_view.cpp   status presentation, frame providers, connected-stream queries,
//                             remote playback commands, Render
//
// Main thread only; the session and captures guard their own state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/v4l2_capture.h"
#include "stream/rtc_types.h"
#include "ui/glwindow.h"

class GLButton;
class GLDropdown;
class GLLabel;
class GLPanel;
class GLStreamPreview;
class GLTextInput;
class GLToggleButton;

namespace RTC {
class RTCSession;
}

// Tabs, line feeds and carriage returns become spaces; a text over MaxChars bytes is cut at
// the last UTF-8 character boundary at or below MaxChars - 3 bytes and ends in "...".
std::string CompactStatusSegment(const std::string& Text, std::size_t MaxChars);
// RGBA to BGRA in place: the first and third byte of every whole 4-byte group change places;
// a trailing partial group stays as it is.
void SwapRedAndBlueInPlace(std::vector<unsigned char>& Pixels);
// The remote playback command of a media button: 0 "seek_back", 1 "pause", 2 "play", 3 "stop",
// 4 "seek_forward"; null for any other button.
const char* RemoteMediaControlCommand(int ButtonID);

class GLStreamWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Streaming Lab";
    // The id the Video Tiling window finds this window under.
    static constexpr std::uint64_t kWindowId = 27;

    GLStreamWindow();
    explicit GLStreamWindow(std::uint64_t iWindowID);
    ~GLStreamWindow() override;

    // False when the base Init fails or a control could not be made.
    bool Init() override;
    void Destroy() override;
    // Publishes the local playback state, rebuilds the status texts, then draws.
    void Render(double DeltaX, double DeltaY) override;

    // ---- Defaults ---------------------------------------------------------------------------
    void SetDefaultVideoSourcePath(const std::string& Path);
    // An empty path keeps the old default.
    void SetDefaultCameraDevicePath(const std::string& Path);
    // An empty URL keeps the old default; fills the URL input only while it is empty.
    void SetDefaultSignalingURL(const std::string& URL);

    // ---- Source hand-over (the Video Tiling window) -----------------------------------------
    bool UsePreviewVideoFileAsSource(const std::string& Path, std::string* OutError = nullptr);
    bool UsePreviewCameraAsSource(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                  std::string* OutError = nullptr);
    bool ShareVideoFileWithConnectedClient(const std::string& Path, std::string* OutError = nullptr);
    bool ShareCameraWithConnectedClient(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                        std::string* OutError = nullptr);
    // Withdraw a handed-over source when it is the active one; false (nothing changed) otherwise.
    bool ClearPreviewVideoFileSourceIfMatches(const std::string& Path);
    bool ClearPreviewCameraSourceIfMatches(const std::string& DevicePath);
    void StopSession();

    // ---- Connected stream (the Video Tiling window) ------------------------------------------
    bool HasConnectedClient() const;
    bool HasConnectedStream() const;
    // The remote picture; in host mode the local one when there is no remote picture.
    bool CopyLatestConnectedStreamPreviewBGRA(std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight,
                                              std::uint64_t& OutRevision) const;
    // Buttons 0..4: "seek_back", "pause", "play", "stop", "seek_forward".
    bool SendRemoteMediaControl(int ButtonID, std::string* OutError = nullptr);
    bool SendRemoteAbsoluteSeek(double TargetSec, std::string* OutError = nullptr);
    bool GetRemotePlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                bool& OutSeekable) const;

    // ---- Observers (null before Init and after Destroy) --------------------------------------
    const std::shared_ptr<RTC::RTCSession>& GetSession() const { return pSession; }
    GLPanel* GetRoot() const { return pRoot; }
    GLDropdown* GetSourceKindDrop() const { return pSourceKindDrop; }
    GLDropdown* GetCameraModeDrop() const { return pCameraModeDrop; }
    GLDropdown* GetConnectionModeDrop() const { return pConnectionModeDrop; }
    GLToggleButton* GetHostSignalToggle() const { return pHostSignalToggle; }
    GLTextInput* GetSourcePathInput() const { return pSourcePathInput; }
    GLTextInput* GetSignalingURLInput() const { return pSignalingURLInput; }
    GLTextInput* GetStunURLInput() const { return pStunURLInput; }
    GLTextInput* GetTurnURLInput() const { return pTurnURLInput; }
    GLTextInput* GetTurnUserInput() const { return pTurnUserInput; }
    GLTextInput* GetTurnPasswordInput() const { return pTurnPasswordInput; }
    GLTextInput* GetRoomInput() const { return pRoomInput; }
    GLTextInput* GetPeerInput() const { return pPeerInput; }
    GLTextInput* GetSecretInput() const { return pSecretInput; }
    GLTextInput* GetConnectionPasswordInput() const { return pConnectionPasswordInput; }
    GLLabel* GetBackendLabel() const { return pBackendLabel; }
    GLLabel* GetDetailLabel() const { return pDetailLabel; }
    GLStreamPreview* GetLocalPreview() const { return pLocalPreview; }
    GLStreamPreview* GetRemotePreview() const { return pRemotePreview; }
    GLButton* GetApplyButton() const { return pApplyButton; }
    GLButton* GetStartButton() const { return pStartButton; }
    GLButton* GetStopButton() const { return pStopButton; }
    const std::vector<V4L2Capture::ModeInfo>& GetCameraModes() const { return CameraModes; }
    bool IsPreviewSourceConfigured() const { return bPreviewSourceConfigured; }
    const std::string& GetDefaultVideoSourcePath() const { return DefaultVideoSourcePath; }
    const std::string& GetDefaultCameraDevicePath() const { return DefaultCameraDevicePath; }
    const std::string& GetDefaultSignalingURL() const { return DefaultSignalingURL; }

private:
    friend struct GLStreamWindowTestAccess;

    RTC::SessionConfig BuildConfigFromControls() const;
    bool IsHostModeSelected() const;
    void ApplyConnectionModeDefaults(bool bForceURL);
    void RefreshSourceInputForSelection(bool bForceValue);
    void RefreshCameraModeOptions(bool bPreserveSelection);
    void ApplyCurrentConfig(bool bAttemptStart);
    // The file (bFile) or camera source handed over under Path, withdrawn when it is active.
    bool WithdrawPreviewSource(bool bFile, const std::string& Path);
    void StyleLabel(GLLabel* Label, bool bMuted);
    void StyleTextInput(GLTextInput* Input);
    void StyleButton(GLButton* Button, const GLColor& BaseColor);
    void StylePreviewPanel(GLPanel* Panel, GLLabel* Title, GLStreamPreview* Body);
    void UpdateStatusPresentation();
    // Sizes the rows from what they show at the window's present width: the drop-downs as
    // wide as their longest item, the info and status labels wrapped and as tall as their
    // lines.
    void FitLayoutToContent();
    // The previews' frame providers: the session's local and remote pictures, or a camera's.
    void InstallSessionLocalPreviewProvider();
    void InstallSessionRemotePreviewProvider();
    void InstallCameraPreviewProvider(std::shared_ptr<V4L2Capture> Capture);

    std::shared_ptr<RTC::RTCSession> pSession;
    std::string DefaultVideoSourcePath;
    std::string DefaultCameraDevicePath = "/dev/video0";
    std::string DefaultSignalingURL = "ws://127.0.0.1:9443/ws";
    GLPanel* pRoot = nullptr; // widgets owned by the window and its panels; these observe
    GLDropdown* pSourceKindDrop = nullptr;
    GLDropdown* pCameraModeDrop = nullptr;
    GLDropdown* pConnectionModeDrop = nullptr;
    GLToggleButton* pHostSignalToggle = nullptr;
    GLTextInput* pSourcePathInput = nullptr;
    GLTextInput* pSignalingURLInput = nullptr;
    GLTextInput* pStunURLInput = nullptr;
    GLTextInput* pTurnURLInput = nullptr;
    GLTextInput* pTurnUserInput = nullptr;
    GLTextInput* pTurnPasswordInput = nullptr;
    GLTextInput* pRoomInput = nullptr;
    GLTextInput* pPeerInput = nullptr;
    GLTextInput* pSecretInput = nullptr;
    GLTextInput* pConnectionPasswordInput = nullptr;
    GLPanel* pSourceRow = nullptr;
    GLLabel* pInfoLabel = nullptr;
    GLLabel* pBackendLabel = nullptr;
    GLLabel* pDetailLabel = nullptr;
    GLStreamPreview* pLocalPreview = nullptr;
    GLStreamPreview* pRemotePreview = nullptr;
    GLButton* pApplyButton = nullptr;
    GLButton* pStartButton = nullptr;
    GLButton* pStopButton = nullptr;
    std::vector<V4L2Capture::ModeInfo> CameraModes;
    bool bPreviewSourceConfigured = false;
};
