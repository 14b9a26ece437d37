/*
 * Builds and answers the context menu of a preview tile: opening files, loading or switching
 * cameras, using a tile as streaming source and closing it. Opening the menu keeps the tile in
 * pContextPane and enumerates the cameras into CameraMenuDevices; item IDs carry positions in that
 * list, so a choice is resolved against the list its menu was built from. File choices arrive
 * later through the dialog's signals, with pPendingFileDialogPane holding the tile meanwhile. A
 * successful file or camera load retitles the tile, sets the status, configures streaming if the
 * tile is focused, and autosaves.
 */
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/core.h"
#include "core/tarvik.h"
#include "files/glfiledialogpanel.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "video/glvideopane.h"
#include "widgets/glcontextmenu.h"

// Sections: [Camera labels] [Tile menu] [Cameras] [Closing] [File dialog]

namespace {

// Takes the last path component, so "/clips/a.mkv" gives "a.mkv". A path ending in a slash gives
// an empty string, which HandlePreviewFileChosen allows for in its status text.
std::string TilingLeafName(const std::string& Path)
{
    return std::filesystem::path(Path).filename().string();
}

// Looks at whatever feeds the tile for its current kind: the capture, the stream provider or the
// file path. A kind with no case of its own is judged by its file path. The menu uses the result
// to enable "Close Video".
bool TileShowsSource(const GLVideoPane& Pane)
{
    switch (Pane.CurrentSourceKind()) {
    case GLVideoPane::SourceCamera:
        return Pane.CameraCapture() != nullptr;
    case GLVideoPane::SourceStream:
        return bool(Pane.StreamProvider());
    case GLVideoPane::SourceFile:
    default:
        return !Pane.LoadedFilePath().empty();
    }
}

} // namespace

// ----
// [Camera labels]
// ----

std::string CameraDisplayLabel(const V4L2Capture::DeviceInfo& Device)
{
    // The first non-empty text of label, name and path wins. The path is then added unless the
    // text already holds it, so two cameras of the same model stay distinguishable: "HD Webcam" at
    // /dev/video0 reads "HD Webcam (/dev/video0)", while a bare path is not repeated.
    std::string Text = !Device.Label.empty() ? Device.Label : !Device.Name.empty() ? Device.Name : Device.Path;
    if (!Device.Path.empty() && Text.find(Device.Path) == std::string::npos)
        Text += " (" + Device.Path + ")";
    return Text;
}

std::string CameraModeDisplayLabel(const V4L2Capture::ModeInfo& Mode)
{
    if (!Mode.Label.empty())
        return Mode.Label;
    std::ostringstream Out;
    Out << Mode.Width << "x" << Mode.Height;
    if (!Mode.PixelFormatName.empty())
        Out << " " << Mode.PixelFormatName;
    // The two numbers describe the time per frame, so the rate is their inverse: 1 over 30 prints
    // "@30fps", and 1001 over 30000 prints "@29.97fps" at the stream's default precision. Without
    // a valid pair the rate is left out.
    if (Mode.FpsNumerator > 0 && Mode.FpsDenominator > 0)
        Out << " @" << double(Mode.FpsDenominator) / double(Mode.FpsNumerator) << "fps";
    return Out.str();
}

// Decides whether two modes count as the same one for the menu's "*" mark and for the status after
// a mode switch. Size and pixel format must be equal; the rate may differ slightly.
bool CameraModesMatchForMenu(const V4L2Capture::ModeInfo& A, const V4L2Capture::ModeInfo& B)
{
    if (A.Width != B.Width || A.Height != B.Height || A.PixelFormat != B.PixelFormat)
        return false;
    // An unknown rate on either side cannot tell the modes apart, so equal size and format are
    // enough.
    if (A.FpsNumerator <= 0 || A.FpsDenominator <= 0 || B.FpsNumerator <= 0 || B.FpsDenominator <= 0)
        return true;
    const double RateA = double(A.FpsDenominator) / double(A.FpsNumerator);
    const double RateB = double(B.FpsDenominator) / double(B.FpsNumerator);
    // Half a frame per second absorbs rounding by the driver: 30 and 29.97 match, 30 and 25 do
    // not.
    return std::abs(RateA - RateB) < 0.5;
}

// ----
// [Tile menu]
// ----

void GLPreviewTilingWindow::OpenPreviewContextMenu(GLVideoPane* Pane, double X, double Y)
{
    if (!Pane || !pContextMenu)
        return;
    // Set before the refresh, which reads pContextPane to decide what is enabled and which
    // camera's modes to list. It stays set after the menu opens, because
    // HandlePreviewContextMenuItem acts on it.
    pContextPane = Pane;
    RefreshPreviewContextMenuItems();
    pContextMenu->OpenAt(X, Y);
}

void GLPreviewTilingWindow::RefreshPreviewContextMenuItems()
{
    if (!pContextMenu)
        return;
    const bool bStreaming = FindStreamingWindow() != nullptr;
    const GLVideoPane* Tile = pContextPane;
    // Only a loaded file or an open camera can be used as a streaming source; a tile that itself
    // shows a stream cannot.
    const bool bShareable =
        Tile && ((Tile->CurrentSourceKind() == GLVideoPane::SourceFile && !Tile->LoadedFilePath().empty()) ||
                 (Tile->CurrentSourceKind() == GLVideoPane::SourceCamera && Tile->CameraCapture()));
    const GLStreamWindow* Streaming = FindStreamingWindow();
    const bool bConnectedStream = Streaming && Streaming->HasConnectedStream();
    std::vector<GLContextMenu::Item> Items = {
        {kMenuOpenFileID, "File > Open...", true, false},
        {kMenuCloseVideoID, "Close Video", Tile && TileShowsSource(*Tile), false},
        {kMenuOpenConnectedStreamID, "Stream > Open connected stream", bStreaming && bConnectedStream, false},
        {kMenuShareStreamID, "Streaming > Use as source", bStreaming && bShareable, false},
        {0, "", false, true},
    };

    std::string EnumerationError;
    // Enumerated on each refresh, so cameras plugged in or removed since the last menu are
    // reflected. The item IDs below are kMenuCameraDeviceBaseID plus the position in this list.
    CameraMenuDevices = V4L2Capture::EnumerateDevices(&EnumerationError);
    // The old index referred to the previous list, and the same number could now mean another
    // device.
    CameraMenuModeDeviceIndex = -1;
    if (CameraMenuDevices.empty()) {
        // A disabled line that borrows the first device's ID. Were it chosen anyway,
        // LoadPreviewCameraDevice would turn down index 0 against an empty list.
        Items.push_back({kMenuCameraDeviceBaseID, "Camera > No devices", false, false});
        if (!EnumerationError.empty())
            SetStatus("No camera devices: " + EnumerationError);
    }
    for (size_t k = 0; k < CameraMenuDevices.size(); ++k)
        Items.push_back({kMenuCameraDeviceBaseID + int(k), "Camera > " + CameraDisplayLabel(CameraMenuDevices[k]),
                         !CameraMenuDevices[k].Modes.empty(), false});

    // Mode entries appear only for a tile that already shows a camera. Its device is found by
    // path, since its position may change between enumerations.
    if (Tile && Tile->CurrentSourceKind() == GLVideoPane::SourceCamera && !Tile->CameraDevicePath().empty()) {
        for (size_t k = 0; k < CameraMenuDevices.size(); ++k)
            if (CameraMenuDevices[k].Path == Tile->CameraDevicePath()) {
                CameraMenuModeDeviceIndex = int(k);
                break;
            }
        Items.push_back({0, "", false, true});
        if (CameraMenuModeDeviceIndex < 0) {
            Items.push_back({kMenuCameraModeBaseID, "Camera mode > Current device unavailable", false, false});
        } else if (CameraMenuDevices[size_t(CameraMenuModeDeviceIndex)].Modes.empty()) {
            Items.push_back({kMenuCameraModeBaseID, "Camera mode > No modes", false, false});
        } else {
            const std::vector<V4L2Capture::ModeInfo>& Modes = CameraMenuDevices[size_t(CameraMenuModeDeviceIndex)].Modes;
            const std::shared_ptr<V4L2Capture> Capture = Tile->CameraCapture();
            const V4L2Capture::ModeInfo Active = Capture ? Capture->GetActiveMode() : V4L2Capture::ModeInfo{};
            bool bAnyHd = false;
            for (size_t j = 0; j < Modes.size(); ++j) {
                // Both sides must reach HD: 1280x720 is listed, while 1024x768 is dropped for its
                // width and 1920x540 for its height.
                if (Modes[j].Width < 1280 || Modes[j].Height < 720)
                    continue;
                bAnyHd = true;
                const bool bCurrent = Capture && CameraModesMatchForMenu(Modes[j], Active);
                // The ID counts positions in the full mode list, not among the lines shown. With
                // 640x480, 1280x720 and 1920x1080 the menu shows two lines, carrying offsets 1 and
                // 2, which LoadPreviewCameraMode uses as indices directly.
                Items.push_back({kMenuCameraModeBaseID + int(j),
                                 "Camera mode > " + std::string(bCurrent ? "* " : "") + CameraModeDisplayLabel(Modes[j]),
                                 true, false});
            }
            if (!bAnyHd)
                Items.push_back({kMenuCameraModeBaseID, "Camera mode > No HD modes", false, false});
        }
    }
    pContextMenu->SetItems(Items);
}

// Translates an item ID back into an action on the tile the menu was opened for. The fixed IDs are
// compared first, then the two ranges. The mode range has to be tested before the device range:
// its base is the higher one, and the device test would otherwise accept mode IDs as well.
void GLPreviewTilingWindow::HandlePreviewContextMenuItem(int ItemID)
{
    GLVideoPane* Pane = pContextPane;
    if (!Pane)
        return;
    if (ItemID == kMenuOpenFileID)
        OpenPreviewFileDialog(Pane);
    else if (ItemID == kMenuShareStreamID)
        SharePreviewPaneWithStreamingClient(Pane);
    else if (ItemID == kMenuOpenConnectedStreamID)
        LoadConnectedStreamIntoPane(Pane);
    else if (ItemID == kMenuCloseVideoID)
        ClosePreviewPaneSource(Pane);
    else if (ItemID >= kMenuCameraModeBaseID)
        LoadPreviewCameraMode(Pane, ItemID - kMenuCameraModeBaseID);
    else if (ItemID >= kMenuCameraDeviceBaseID)
        LoadPreviewCameraDevice(Pane, ItemID - kMenuCameraDeviceBaseID);
}

// ----
// [Cameras]
// ----

void GLPreviewTilingWindow::LoadPreviewCameraDevice(GLVideoPane* Pane, int DeviceIndex)
{
    if (!Pane || DeviceIndex < 0 || DeviceIndex >= int(CameraMenuDevices.size()))
        return;
    // A copy: loading enumerates again and nothing here may hold into the list meanwhile.
    const V4L2Capture::DeviceInfo Device = CameraMenuDevices[size_t(DeviceIndex)];
    if (Device.Modes.empty()) {
        SetStatus("Camera has no usable modes: " + CameraDisplayLabel(Device));
        return;
    }
    // Choosing the camera the tile already shows changes nothing, so the mode it is running in is
    // kept.
    if (Pane->CurrentSourceKind() == GLVideoPane::SourceCamera && Pane->CameraDevicePath() == Device.Path) {
        SetStatus("Camera already loaded in " + Pane->Title);
        return;
    }
    if (!Pane->LoadCameraDevice(Device.Path)) {
        SetStatus("Could not open camera: " + CameraDisplayLabel(Device));
        return;
    }
    // A pane that is not among the tiles has a negative index and keeps its title.
    if (const int Index = PreviewIndexOf(Pane); Index >= 0)
        Pane->Title = PreviewTileTitle(Index, CameraDisplayLabel(Device));
    SetStatus("Loaded camera into " + Pane->Title);
    if (Pane->bFocused)
        ConfigureStreamingSourceFromPane(Pane, false);
    AutoSaveProjectState();
}

void GLPreviewTilingWindow::LoadPreviewCameraMode(GLVideoPane* Pane, int ModeIndex)
{
    if (!Pane || Pane->CurrentSourceKind() != GLVideoPane::SourceCamera)
        return;
    if (CameraMenuModeDeviceIndex < 0 || CameraMenuModeDeviceIndex >= int(CameraMenuDevices.size()))
        return;
    const V4L2Capture::DeviceInfo Device = CameraMenuDevices[size_t(CameraMenuModeDeviceIndex)];
    if (ModeIndex < 0 || ModeIndex >= int(Device.Modes.size()))
        return;
    // Refers into the local copy of the device, so it stays valid even if CameraMenuDevices is
    // rebuilt during the load.
    const V4L2Capture::ModeInfo& Requested = Device.Modes[size_t(ModeIndex)];
    if (!Pane->LoadCameraDeviceMode(Device.Path, Requested)) {
        SetStatus("Could not switch camera mode: " + CameraModeDisplayLabel(Requested));
        return;
    }
    const std::shared_ptr<V4L2Capture> Capture = Pane->CameraCapture();
    // The device may settle on another mode than the one asked for. The status therefore compares
    // the request with what the capture reports, and falls back to the request only when there is
    // no capture.
    const V4L2Capture::ModeInfo Actual = Capture ? Capture->GetActiveMode() : Requested;
    if (const int Index = PreviewIndexOf(Pane); Index >= 0)
        Pane->Title = PreviewTileTitle(Index, CameraDisplayLabel(Device));
    if (CameraModesMatchForMenu(Requested, Actual))
        SetStatus("Camera mode set: " + CameraModeDisplayLabel(Actual));
    else
        SetStatus("Camera mode requested " + CameraModeDisplayLabel(Requested) + "; device selected " +
                  CameraModeDisplayLabel(Actual));
    // The main pane is given the tile's capture again after the switch, before streaming is
    // configured from the tile.
    if (Pane->bFocused) {
        if (pMainPane)
            pMainPane->UseCameraCapture(Pane->CameraDevicePath(), Capture);
        ConfigureStreamingSourceFromPane(Pane, false);
    }
    AutoSaveProjectState();
}

// ----
// [Closing]
// ----

void GLPreviewTilingWindow::ClosePreviewPaneSource(GLVideoPane* Pane)
{
    if (!Pane)
        return;
    // The streaming window drops the tile's file or camera when it is its source.
    if (GLStreamWindow* Streaming = FindStreamingWindow()) {
        // Asked before the tile is closed, because the comparison needs the tile's current kind
        // and path.
        if (Pane->CurrentSourceKind() == GLVideoPane::SourceCamera)
            Streaming->ClearPreviewCameraSourceIfMatches(Pane->CameraDevicePath());
        else if (Pane->CurrentSourceKind() == GLVideoPane::SourceFile)
            Streaming->ClearPreviewVideoFileSourceIfMatches(Pane->LoadedFilePath());
    }
    // Reads bFocused before SetFocused(false) below clears it; the other way round the main pane
    // would keep its source.
    if (Pane->bFocused && pMainPane)
        pMainPane->CloseSource();
    Pane->CloseSource();
    Pane->SetFocused(false);
    if (const int Index = PreviewIndexOf(Pane); Index >= 0)
        Pane->Title = PreviewTileTitle(Index, {});
    // Comes after the retitling, so the status shows the tile's title without the closed source.
    SetStatus("Closed source for " + Pane->Title);
    AutoSaveProjectState();
}

// ----
// [File dialog]
// ----

GLFileDialogPanel* GLPreviewTilingWindow::EnsurePreviewFileDialog()
{
    if (!p || !p->pTarvik)
        return nullptr;
    Tarvik& App = *p->pTarvik;
    // The dialog window is looked up by its fixed ID and created only the first time; later calls
    // reuse it along with its panel.
    GLWindow* Host = App.GetWindow(kPreviewFileDialogWindowID);
    if (!Host) {
        Host = App.EmplaceWindow<GLWindow>(kPreviewFileDialogWindowID, kPreviewFileDialogWindowID);
        if (!Host)
            return nullptr;
        Host->SetTitle("Open Preview Video");
        Host->bVisible = false;
        Host->bHasStatusBar = true;
        Host->StatusBarPaddingPx = 5.0;
        Host->StatusBarFontPx = 10;
        Host->MinWidthPx = 680.0;
        Host->MinHeightPx = 420.0;
        // Room for the table's rows to show where long clip names differ, under a hint that
        // takes two lines.
        Host->X1 = -0.74, Host->Y1 = 0.82, Host->X2 = 0.74, Host->Y2 = -0.80;
        Host->SetStatusBarText("Select a media file to load into the preview tile.");
    }
    // An existing panel already has its slots connected. Connecting them again would handle each
    // chosen file twice.
    if (auto* Existing = dynamic_cast<GLFileDialogPanel*>(Host->GetChild(kPreviewFileDialogPanelKey)))
        return Existing;

    auto* Panel = Host->EmplaceChild<GLFileDialogPanel>(kPreviewFileDialogPanelKey, kPreviewFileDialogPanelID);
    Panel->SX1 = 0.02, Panel->SY1 = 0.03, Panel->SX2 = 0.98, Panel->SY2 = 0.97;
    // The dialog's window outlives this one: each slot first checks that the window is
    // still there.
    const LifetimeToken::WeakRef Alive = Lifetime.Weak();
    Panel->SignalFileChosen.connect([this, Alive](const std::string& Path) {
        if (LifetimeToken::Alive(Alive))
            HandlePreviewFileChosen(Path);
    });
    Panel->SignalCancelled.connect([this, Alive]() {
        if (!LifetimeToken::Alive(Alive))
            return;
        // Forgets the tile, so a cancelled request cannot become the target of a later choice.
        pPendingFileDialogPane = nullptr;
        SetStatus("Preview file open cancelled");
    });
    // Captures only the dialog's own window id, so it needs no token.
    Panel->SignalStatusChanged.connect([](const std::string& Text) {
        if (p && p->pTarvik)
            if (GLWindow* Dialog = p->pTarvik->GetWindow(kPreviewFileDialogWindowID))
                Dialog->SetStatusBarText(Text);
    });
    return Panel;
}

void GLPreviewTilingWindow::OpenPreviewFileDialog(GLVideoPane* Pane)
{
    if (!Pane)
        return;
    GLFileDialogPanel* Panel = EnsurePreviewFileDialog();
    if (!Panel) {
        SetStatus("Could not open preview file dialog");
        return;
    }
    // Remembered apart from pContextPane, which changes as soon as a menu is opened on another
    // tile while the dialog is up.
    pPendingFileDialogPane = Pane;
    Panel->OpenAtPath(!Pane->LoadedFilePath().empty() ? Pane->LoadedFilePath() : DefaultVideoSourcePath);
    if (p && p->pTarvik) {
        // Activation raises and focuses but does not show a hidden window.
        if (GLWindow* Host = p->pTarvik->GetWindow(kPreviewFileDialogWindowID))
            Host->SetVisible(true);
        p->pTarvik->PresentForAnswer(kPreviewFileDialogWindowID);
    }
    SetStatus("Choose a video file for " + Pane->Title);
}

void GLPreviewTilingWindow::HandlePreviewFileChosen(const std::string& Path)
{
    // The tile that asked for the dialog comes first; the tile of the last menu is only the
    // fallback.
    GLVideoPane* Target = pPendingFileDialogPane ? pPendingFileDialogPane : pContextPane;
    if (!Target)
        return;
    pPendingFileDialogPane = nullptr;
    if (Path.empty())
        return;
    // A failed load returns before the title, the streaming source or the saved project is
    // touched.
    if (!Target->LoadVideoFile(Path, false)) {
        SetStatus("Could not load preview video: " + Path);
        return;
    }
    const std::string Leaf = TilingLeafName(Path);
    if (const int Index = PreviewIndexOf(Target); Index >= 0)
        Target->Title = PreviewTileTitle(Index, Leaf);
    SetStatus("Loaded " + (Leaf.empty() ? Path : Leaf) + " into " + Target->Title);
    if (Target->bFocused)
        ConfigureStreamingSourceFromPane(Target, false);
    AutoSaveProjectState();
}
