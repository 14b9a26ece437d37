#pragma once
// GLPreviewTilingWindow: the "Video Tiling" window. Up to eight small preview tiles (files,
// cameras or the connected stream, each a GLVideoPane) beside one large main output: the
// first tiles in a strip along the top, the rest in a column on the right, and the tile
// count in the bottom right corner. Clicking a tile focuses it: its source is mirrored into
// the main output and handed to the streaming window as the outgoing source. A right click
// opens the tile menu: a file through the file dialog, closing the source, the connected
// stream, using the tile as the stream source, every camera and a camera tile's HD modes.
//
// Sections of the implementation:
//   glpreviewtilingwindow.cpp       life cycle, tiles, count, layout, focus, streaming hand-off
//   glpreviewtilingwindow_ops.cpp   camera labels, tile menu, camera and mode loading, closing,
//                                   the file dialog
//   glpreviewtilingwindow_model.cpp project state
//
// The streaming window (id StreamingWindowID) and the file dialog's window (id 90280) are
// looked up through the application at every use; neither is held. The dialog's window
// outlives this one, so its slots reach this window only through the lifetime token.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "camera/v4l2_capture.h"
#include "ui/glwindow.h"
#include "ui/lifetime_token.h"

class GLVideoPane;
class GLContextMenu;
class GLSpinBox;
class GLFileDialogPanel;
class GLStreamWindow;

// "HD Webcam (/dev/video2)": the label, else the name, else the path, with the path in
// brackets unless the text holds it already.
std::string CameraDisplayLabel(const V4L2Capture::DeviceInfo& Device);
// The mode's label, else "1280x720 MJPG @30fps" (format and rate only where known).
std::string CameraModeDisplayLabel(const V4L2Capture::ModeInfo& Mode);
// Same size and format, and rates within 0.5 fps of each other (a mode without a rate
// matches any rate).
bool CameraModesMatchForMenu(const V4L2Capture::ModeInfo& A, const V4L2Capture::ModeInfo& B);

// A project file's value under Key as T (int or std::string), else Fallback: for an object
// without the key, a null, or a value of another kind. Numbers are clamped to int's range
// before they are converted (a fraction truncated toward zero; NaN falls back); a boolean
// reads 0 or 1. Never throws.
template <typename T> T JsonGetOr(const nlohmann::json& Object, const char* Key, const T& Fallback);

class GLPreviewTilingWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Video Tiling";
    static constexpr const char* kConnectedStreamLabel = "Connected Stream";

    // Child keys (each also the widget's id).
    static constexpr int kMainPaneKey = 0;
    static constexpr int kPreviewPaneBaseKey = 100;
    static constexpr int kContextMenuKey = 900;
    static constexpr int kPreviewCountSpinKey = 901;
    static constexpr int kMaxPreviewPaneCount = 8;

    static constexpr std::uint64_t kPreviewFileDialogWindowID = 90280;
    static constexpr int kPreviewFileDialogPanelKey = 0;
    static constexpr int kPreviewFileDialogPanelID = 17000;

    // Tile menu item ids; camera k is kMenuCameraDeviceBaseID + k, mode j of the tile's
    // camera kMenuCameraModeBaseID + j.
    static constexpr int kMenuOpenFileID = 1;
    static constexpr int kMenuShareStreamID = 2;
    static constexpr int kMenuOpenConnectedStreamID = 3;
    static constexpr int kMenuCloseVideoID = 4;
    static constexpr int kMenuCameraDeviceBaseID = 1000;
    static constexpr int kMenuCameraModeBaseID = 2000;

    // What one tile shows; used when tiles are rebuilt and by the project state.
    struct PreviewPaneSourceState
    {
        int SourceKind = 0; // a GLVideoPane::SourceKind
        std::string FilePath;
        std::string CameraDevicePath;
        std::string StreamLabel;
        bool bFocused = false;
    };

    GLPreviewTilingWindow();
    explicit GLPreviewTilingWindow(std::uint64_t iWindowID);
    ~GLPreviewTilingWindow() override;

    // False only when the base Init fails.
    bool Init() override;
    void Destroy() override;
    // Remote playback state, layout, then the base window.
    void Render(double DeltaX, double DeltaY) override;

    // The first tile carrying the focus flag; null when none does.
    GLVideoPane* GetFocusedPreviewPane() const;
    GLVideoPane* GetMainPane() const { return pMainPane; }
    const std::vector<GLVideoPane*>& GetPreviewPanes() const { return PreviewPanes; }
    GLContextMenu* GetContextMenu() const { return pContextMenu; }
    GLSpinBox* GetPreviewCountSpin() const { return pPreviewCountSpin; }
    GLVideoPane* GetContextPane() const { return pContextPane; }
    GLVideoPane* GetPendingFileDialogPane() const { return pPendingFileDialogPane; }
    int GetCameraMenuModeDeviceIndex() const { return CameraMenuModeDeviceIndex; }
    const std::string& GetStatusText() const { return sStatusBarText; }

    // Shows Path where nothing is shown (main output, then file tiles without a file).
    void SetDefaultVideoSourcePath(const std::string& Path);
    const std::string& GetDefaultVideoSourcePath() const { return DefaultVideoSourcePath; }

    // ---- Tile menu and sources --------------------------------------------------------------
    void OpenPreviewContextMenu(GLVideoPane* Pane, double X, double Y);
    void RefreshPreviewContextMenuItems();
    void HandlePreviewContextMenuItem(int ItemID);
    void LoadPreviewCameraDevice(GLVideoPane* Pane, int DeviceIndex);
    void LoadPreviewCameraMode(GLVideoPane* Pane, int ModeIndex);
    void ClosePreviewPaneSource(GLVideoPane* Pane);
    void OpenPreviewFileDialog(GLVideoPane* Pane);
    // Finds or makes the dialog's window and panel; null without an application.
    GLFileDialogPanel* EnsurePreviewFileDialog();
    void HandlePreviewFileChosen(const std::string& Path);

    // ---- Streaming hand-off -----------------------------------------------------------------
    GLStreamWindow* FindStreamingWindow() const;
    bool ConfigureStreamingSourceFromPane(GLVideoPane* Pane, bool bReportStatus);
    void SharePreviewPaneWithStreamingClient(GLVideoPane* Pane);
    bool LoadConnectedStreamIntoPane(GLVideoPane* Pane);
    void SendRemoteStreamControl(GLVideoPane* Pane, int ButtonID);
    void SendRemoteStreamSeek(GLVideoPane* Pane, double TargetSec);
    void UpdateRemoteStreamPlaybackState();
    // A stream pane's frame provider (GLVideoPane::StreamFrameProvider) that looks the
    // streaming window up at every call and delivers nothing while it is absent.
    using StreamFrameProvider =
        std::function<bool(std::vector<unsigned char>& Pixels, int& Width, int& Height, std::uint64_t& Revision)>;
    StreamFrameProvider ConnectedStreamProvider();

    // ---- Project state ----------------------------------------------------------------------
    // The tile count, the tiles' and the main output's sources and the focused tile, as an
    // object with sorted keys.
    void SerializeProjectState(nlohmann::json& Out) const;
    // Rebuilds tiles and main output from State; anything not an object is ignored. Asks no save.
    void ApplyProjectState(const nlohmann::json& State);
    // Five tiles on the default video, none focused. Asks no save.
    void ClearProjectState();
    // Asks the running app to save the project; a failure is only logged.
    void AutoSaveProjectState();

    // Never changed by the window after construction.
    double TopStripRatio = 0.2;   // of the content height, clamped to 0.1..0.45 where used
    double RightStripRatio = 0.24; // of the content width, clamped to 0.12..0.45 where used
    double TileGapPx = 8.0;
    double TileOuterInsetPx = 5.0;
    double TileCountControlHeightPx = 40.0;
    std::uint64_t StreamingWindowID = 27;
    int MaxTopPreviewTiles = 4;
    int PreviewPaneCount = 5; // 0..kMaxPreviewPaneCount

private:
    friend struct GLPreviewTilingWindowTestAccess;

    void BuildPanes();
    void BuildPreviewPanes(const std::vector<PreviewPaneSourceState>* pPreservedSources);
    void SetPreviewPaneCount(int Count);
    void ApplyTilingLayout();
    void FocusPreviewPane(GLVideoPane* Pane);
    // "Preview C", or "Preview C: Label".
    static std::string PreviewTileTitle(int Index, const std::string& Label);
    // Index in PreviewPanes; -1 when Pane is no tile.
    int PreviewIndexOf(const GLVideoPane* Pane) const;
    void SetStatus(const std::string& Text);

    std::string DefaultVideoSourcePath;
    GLVideoPane* pMainPane = nullptr; // children owned by the window; these only observe
    GLContextMenu* pContextMenu = nullptr;
    GLSpinBox* pPreviewCountSpin = nullptr;
    std::vector<GLVideoPane*> PreviewPanes;
    GLVideoPane* pContextPane = nullptr;
    GLVideoPane* pPendingFileDialogPane = nullptr;
    std::vector<V4L2Capture::DeviceInfo> CameraMenuDevices;
    int CameraMenuModeDeviceIndex = -1;
    bool bApplyingProject = false; // no save requests while a project is applied or cleared
    LifetimeToken Lifetime;
};
