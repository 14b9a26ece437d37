/*
 * Shows a main video pane, a set of still preview tiles and a tile-count spin box, and sends the
 * source of a clicked tile to the main pane and on to the streaming window. Init builds the
 * children; a later change of the count records each tile's source, destroys the tiles and builds
 * them again from those records. The children live in GLChildWindowMap, and the pane pointers and
 * PreviewPanes only refer to them, so they have to be cleared or refilled whenever children are
 * destroyed. Each Render polls the remote playback state, recomputes the layout and then draws.
 * Saves go through AutoSaveProjectState, which stays quiet while a project is being applied.
 */
#include "stream/glpreviewtilingwindow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/app_base.h"
#include "core/core.h"
#include "core/rend.h"
#include "ui/glwindow_placement.h"
#include "core/tarvik.h"
#include "stream/glstreamwindow.h"
#include "video/glvideopane.h"
#include "widgets/glcontextmenu.h"
#include "widgets/glspinbox.h"

// Sections: [Life cycle] [Tiles] [Layout] [Focus] [Streaming hand-off]

namespace {

constexpr double kTilingWindowWidthPx = 1100.0, kTilingWindowHeightPx = 700.0;

// "/dev/video0" gives "video0", but a path ending in a slash gives an empty string, which is why
// callers test the result before using it in a title.
std::string TilingLastPathComponent(const std::string& Path)
{
    return std::filesystem::path(Path).filename().string();
}

double TilingClamp01(double V)
{
    return std::clamp(V, 0.0, 1.0);
}

// Stores a placement clamped to the content and ordered smaller value first.
void PlaceTilingChild(GLChildWindow& Child, double AX, double AY, double BX, double BY)
{
    // Clamping comes before ordering, so corners given as 1.2 and 0.9 are stored as 0.9 and 1.0.
    AX = TilingClamp01(AX), AY = TilingClamp01(AY), BX = TilingClamp01(BX), BY = TilingClamp01(BY);
    Child.SX1 = std::min(AX, BX), Child.SX2 = std::max(AX, BX);
    Child.SY1 = std::min(AY, BY), Child.SY2 = std::max(AY, BY);
}

} // namespace

// ----
// [Life cycle]
// ----

GLPreviewTilingWindow::GLPreviewTilingWindow() = default;

GLPreviewTilingWindow::GLPreviewTilingWindow(std::uint64_t iWindowID) : GLWindow(iWindowID) {}

GLPreviewTilingWindow::~GLPreviewTilingWindow()
{
    CameraMenuDevices.clear();
    PreviewPanes.clear();
    DefaultVideoSourcePath.clear();
}

bool GLPreviewTilingWindow::Init()
{
    // Nothing below may run when the base window fails: BuildPanes uses the children returned by
    // EmplaceChild without testing them.
    if (!GLWindow::Init())
        return false;
    SetTitle("Video Tiling");
    bHasStatusBar = true;
    StatusBarPaddingPx = 4.0;
    StatusBarFontPx = 9;
    MinWidthPx = 720.0;
    MinHeightPx = 440.0;
    PlaceWindowCentredPx(*this, kTilingWindowWidthPx, kTilingWindowHeightPx);
    BuildPanes();
    SetStatus("Preview tiles show the 30s frame | click a preview pane to focus it in the main output");
    return true;
}

void GLPreviewTilingWindow::Destroy()
{
    // The dialog's window stays with the application: its slots must find nothing here.
    Lifetime.Reset();
    // The pointers go before the base class tears down, so a late call finds null or an empty list
    // and returns early instead of following a pointer to a destroyed pane.
    pMainPane = nullptr;
    pContextMenu = nullptr;
    pPreviewCountSpin = nullptr;
    pContextPane = nullptr;
    pPendingFileDialogPane = nullptr;
    PreviewPanes.clear();
    GLWindow::Destroy();
}

void GLPreviewTilingWindow::Render(double DeltaX, double DeltaY)
{
    // The layout runs after the state poll and before the base class draws, so children are drawn
    // with this frame's rectangles. Because it runs every frame, a resized window or a changed
    // tile count needs no notification of its own.
    UpdateRemoteStreamPlaybackState();
    ApplyTilingLayout();
    GLWindow::Render(DeltaX, DeltaY);
}

void GLPreviewTilingWindow::SetStatus(const std::string& Text)
{
    SetStatusBarText(Text);
    // Dialog choices and cancels arrive through another window's input.
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}

// ----
// [Tiles]
// ----

std::string GLPreviewTilingWindow::PreviewTileTitle(int Index, const std::string& Label)
{
    std::string Title = "Preview ";
    // Index 2 with the label "clip.mp4" gives "Preview C: clip.mp4"; without a label the title
    // ends at the letter. The index has to stay within 0 to 25 for this to be a letter.
    Title += char('A' + Index);
    if (!Label.empty())
        Title += ": " + Label;
    return Title;
}

int GLPreviewTilingWindow::PreviewIndexOf(const GLVideoPane* Pane) const
{
    // Null is refused before the search, because it could otherwise match a null entry in the
    // list. The main pane also gives -1, which callers use to tell it from a tile.
    if (!Pane)
        return -1;
    const auto It = std::find(PreviewPanes.begin(), PreviewPanes.end(), Pane);
    return It == PreviewPanes.end() ? -1 : int(It - PreviewPanes.begin());
}

GLVideoPane* GLPreviewTilingWindow::GetFocusedPreviewPane() const
{
    for (GLVideoPane* Pane : PreviewPanes)
        if (Pane && Pane->bFocused)
            return Pane;
    return nullptr;
}

void GLPreviewTilingWindow::BuildPanes()
{
    // The menu draws no trigger of its own; it is opened through a tile's context menu signal. One
    // constant serves as both the map key and the child's ID.
    pContextMenu = EmplaceChild<GLContextMenu>(kContextMenuKey, kContextMenuKey);
    pContextMenu->bRenderTrigger = false;
    pContextMenu->bVisible = false;
    pContextMenu->bActive = false;
    pContextMenu->MenuWidthPx = 0.0;
    pContextMenu->SetItems({{kMenuOpenFileID, "File > Open...", true, false}});
    pContextMenu->SignalItemSelected.connect([this](int ItemID) { HandlePreviewContextMenuItem(ItemID); });

    pPreviewCountSpin = EmplaceChild<GLSpinBox>(kPreviewCountSpinKey, kPreviewCountSpinKey);
    pPreviewCountSpin->SetRange(0.0, double(kMaxPreviewPaneCount));
    pPreviewCountSpin->Step = 1.0;
    pPreviewCountSpin->Precision = 0;
    pPreviewCountSpin->bIntegerMode = true;
    pPreviewCountSpin->sPrefix = "Tiles ";
    // The starting value is set before the signal is connected, so it cannot reach
    // SetPreviewPaneCount while the panes are still being built.
    pPreviewCountSpin->SetValue(double(std::clamp(PreviewPaneCount, 0, kMaxPreviewPaneCount)), false);
    // The box delivers a double: rounding turns 2.9999 into 3, where a plain cast would give 2.
    pPreviewCountSpin->SignalValueChanged.connect(
        [this](double Value) { SetPreviewPaneCount(int(std::lround(Value))); });

    pMainPane = EmplaceChild<GLVideoPane>(kMainPaneKey, kMainPaneKey);
    pMainPane->bMainOutput = true;
    pMainPane->bAudioEnabled = true;
    pMainPane->bAuxiliaryPreloadsEnabled = true;
    pMainPane->bAutoPlayOnLoad = false;
    pMainPane->bRemoteStreamControlsEnabled = true;
    pMainPane->ControlsHeightPx = 48.0;
    pMainPane->VideoPaddingPx = 5.0;
    pMainPane->Title = "Main Output";
    // This handler and the seek handler below ignore requests unless they come from the main pane
    // while it shows a stream.
    pMainPane->SignalRemoteStreamControlRequested.connect(
        [this](GLVideoPane* Pane, int ButtonID) { SendRemoteStreamControl(Pane, ButtonID); });
    pMainPane->SignalRemoteStreamSeekRequested.connect(
        [this](GLVideoPane* Pane, double TargetSec) { SendRemoteStreamSeek(Pane, TargetSec); });
    // Covers a default path set before Init; one set later reaches the panes through
    // SetDefaultVideoSourcePath.
    if (!DefaultVideoSourcePath.empty())
        pMainPane->LoadVideoFile(DefaultVideoSourcePath, false);

    BuildPreviewPanes(nullptr);
}

void GLPreviewTilingWindow::BuildPreviewPanes(const std::vector<PreviewPaneSourceState>* pPreservedSources)
{
    // The list is emptied before the tiles are destroyed, so a lookup made during the teardown
    // cannot return a dying tile.
    PreviewPanes.clear();
    PreviewPaneCount = std::clamp(PreviewPaneCount, 0, kMaxPreviewPaneCount);
    // The whole key range is swept, not just the current count, because PreviewPaneCount already
    // holds the new value here: going from 2 tiles to 1, the second tile would otherwise stay
    // behind as a child.
    for (int Key = kPreviewPaneBaseKey; Key < kPreviewPaneBaseKey + kMaxPreviewPaneCount; ++Key) {
        const auto It = GLChildWindowMap.find(Key);
        if (It == GLChildWindowMap.end())
            continue;
        if (It->second)
            It->second->Destroy();
        GLChildWindowMap.erase(It);
    }

    for (int Index = 0; Index < PreviewPaneCount; ++Index) {
        auto* Pane = EmplaceChild<GLVideoPane>(kPreviewPaneBaseKey + Index, kPreviewPaneBaseKey + Index);
        Pane->VideoPaddingPx = 4.0;
        Pane->bMainOutput = false;
        Pane->bAudioEnabled = false;
        Pane->bAuxiliaryPreloadsEnabled = false;
        Pane->bAutoPlayOnLoad = false;
        Pane->bStaticPreviewFrameEnabled = true;
        Pane->StaticPreviewFrameSec = 30.0;
        Pane->ControlsHeightPx = 36.0;
        // The bare title stays if no source can be loaded below.
        Pane->Title = PreviewTileTitle(Index, {});
        // "Preview A: " stays whole; the names of every tile's clip, in sight or not, lose
        // their middles together, so clips alike but for their middle show where they differ
        // even in a tile shown alone.
        Pane->TitleLeadBytes = PreviewTileTitle(Index, "x").size() - 1;
        // The list is read at each call, so later titles are seen. The min matters for a tile
        // without a clip: "Preview A" has 9 bytes while its lead is 11, and substr(11) would
        // throw, whereas substr(9) gives an empty name.
        Pane->TitlesInSight = [this] {
            std::vector<std::string> Names;
            for (const GLVideoPane* Tile : PreviewPanes)
                if (Tile)
                    Names.push_back(Tile->Title.substr(std::min(Tile->TitleLeadBytes, Tile->Title.size())));
            return Names;
        };
        Pane->SignalFocusRequested.connect([this](GLVideoPane* Requested) { FocusPreviewPane(Requested); });
        Pane->SignalContextMenuRequested.connect(
            [this](GLVideoPane* Requested, double X, double Y) { OpenPreviewContextMenu(Requested, X, Y); });

        // Tiles beyond the preserved list start from a default record: growing from 2 to 4
        // restores the first two and gives the others the default source. When shrinking, the
        // records past the new count are dropped, along with any focus mark they hold.
        const PreviewPaneSourceState State = pPreservedSources && int(pPreservedSources->size()) > Index
                                                 ? (*pPreservedSources)[size_t(Index)]
                                                 : PreviewPaneSourceState{};
        // LoadConnectedStreamIntoPane titles a tile it finds in PreviewPanes.
        PreviewPanes.push_back(Pane);
        if (State.SourceKind == GLVideoPane::SourceStream) {
            // The kept label is applied after loading, since the load itself writes the general
            // connected-stream label into the title.
            if (LoadConnectedStreamIntoPane(Pane) && !State.StreamLabel.empty())
                Pane->Title = PreviewTileTitle(Index, State.StreamLabel);
        } else if (State.SourceKind == GLVideoPane::SourceCamera && !State.CameraDevicePath.empty()) {
            // The record carries the device path and not the capture, so the new tile has to load
            // the camera again.
            if (Pane->LoadCameraDevice(State.CameraDevicePath)) {
                const std::string Leaf = TilingLastPathComponent(State.CameraDevicePath);
                Pane->Title = PreviewTileTitle(Index, Leaf.empty() ? State.CameraDevicePath : Leaf);
            }
        } else {
            // A camera record without a device path also ends up here and, like an empty file
            // record, falls back to the default video.
            const std::string& Path = State.FilePath.empty() ? DefaultVideoSourcePath : State.FilePath;
            if (!Path.empty() && Pane->LoadVideoFile(Path, false)) {
                const std::string Leaf = TilingLastPathComponent(Path);
                if (!Leaf.empty())
                    Pane->Title = PreviewTileTitle(Index, Leaf);
            }
        }
        // This restores the mark only; the main pane is not rebuilt with the tiles and keeps what
        // it shows.
        Pane->SetFocused(State.bFocused);
    }
}

void GLPreviewTilingWindow::SetPreviewPaneCount(int Count)
{
    Count = std::clamp(Count, 0, kMaxPreviewPaneCount);
    // Comparing the list size as well lets the call go ahead when the count matches but the tiles
    // have not been built yet.
    if (Count == PreviewPaneCount && int(PreviewPanes.size()) == Count)
        return;
    std::vector<PreviewPaneSourceState> States;
    States.reserve(PreviewPanes.size());
    for (const GLVideoPane* Pane : PreviewPanes) {
        PreviewPaneSourceState State;
        if (Pane) {
            State.SourceKind = int(Pane->CurrentSourceKind());
            State.FilePath = Pane->LoadedFilePath();
            State.CameraDevicePath = Pane->CameraDevicePath();
            State.StreamLabel = Pane->StreamSourceLabel();
            State.bFocused = Pane->bFocused;
        }
        // A null tile still gets a record, so that a record's index equals its tile's index in the
        // rebuild.
        States.push_back(std::move(State));
    }
    PreviewPaneCount = Count;
    // Both pointers may refer to tiles that the rebuild is about to destroy, so they have to be
    // cleared first.
    pContextPane = nullptr;
    pPendingFileDialogPane = nullptr;
    BuildPreviewPanes(&States);
    if (pPreviewCountSpin)
        pPreviewCountSpin->SetValue(double(Count), false);
    // Set after the rebuild, because restoring a stream tile writes its own status message.
    SetStatus("Preview tile count: " + std::to_string(Count));
    AutoSaveProjectState();
}

void GLPreviewTilingWindow::SetDefaultVideoSourcePath(const std::string& Path)
{
    DefaultVideoSourcePath = Path;
    if (Path.empty())
        return;
    // Fills only file panes without a path, so a clip, camera or stream already chosen is left
    // alone.
    const auto ShowWhereEmpty = [&](GLVideoPane* Pane) {
        if (Pane && Pane->CurrentSourceKind() == GLVideoPane::SourceFile && Pane->LoadedFilePath().empty())
            Pane->LoadVideoFile(Path, false);
    };
    ShowWhereEmpty(pMainPane);
    for (GLVideoPane* Pane : PreviewPanes)
        ShowWhereEmpty(Pane);
}

// ----
// [Layout]
// ----

void GLPreviewTilingWindow::ApplyTilingLayout()
{
    // Places children in fractions of the content area, with y growing downwards: a strip of tiles
    // on top, the main pane below it, and a right column for the remaining tiles above the spin
    // box.
    if (!pMainPane)
        return;
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    double W = 0.0, H = 0.0;
    if (p && p->pCoreSDL) {
        // The content rectangle lies in coordinates that span 2 across the window, hence the
        // halving: from -1 to 1 in a window 1100 pixels wide gives 1100. Without the core both
        // sizes stay 0 and all gaps become 0.
        W = std::abs(CX2 - CX1) * std::max(1, p->pCoreSDL->Width) / 2.0;
        H = std::abs(CY1 - CY2) * std::max(1, p->pCoreSDL->Height) / 2.0;
    }
    // Converts pixels to a fraction, capped so that gaps cannot eat up a tiny window: 8 pixels of
    // 1000 is 0.008, but 8 of 50 would be 0.16 and is cut to 0.08 for a tile gap. The size test
    // also prevents a division by zero.
    const auto Fraction = [](double Px, double Size, double Max) {
        return Size > 1.0 ? std::clamp(Px / Size, 0.0, Max) : 0.0;
    };
    const double gx = Fraction(TileGapPx, W, 0.08), ix = Fraction(TileOuterInsetPx, W, 0.05);
    const double gy = Fraction(TileGapPx, H, 0.08), iy = Fraction(TileOuterInsetPx, H, 0.05);
    const double ch = pPreviewCountSpin ? Fraction(TileCountControlHeightPx, H, 0.18) : 0.0;

    const double Left = ix, Right = 1.0 - ix, Top = iy, Bottom = 1.0 - iy;
    const int n = int(PreviewPanes.size());
    const double TopRatio = std::clamp(TopStripRatio, 0.1, 0.45);
    int TopCount = 0, RightCount = 0;
    // Without tiles both edges stay at the top, so the main pane gets the full height.
    double StripBottom = Top, LowerTop = Top;
    if (n >= 1) {
        // The strip fills first and the column takes the rest: with a limit of 3, five tiles split
        // into 3 and 2. The strip takes at least one tile even if the limit is set to 0.
        TopCount = std::min(n, std::max(1, MaxTopPreviewTiles));
        RightCount = n - TopCount;
        // Half the gap goes to each side of the split: a ratio of 0.3 with a gap of 0.02 ends the
        // strip at 0.29 and starts the lower part at 0.31.
        StripBottom = std::max(Top, TopRatio - gy / 2.0);
        LowerTop = std::min(Bottom, TopRatio + gy / 2.0);
    }
    double MainRight = Right, ColumnLeft = Right;
    // The column edges are needed for the spin box too, even when no tile is in the column.
    if (RightCount > 0 || pPreviewCountSpin) {
        const double SplitX = 1.0 - std::clamp(RightStripRatio, 0.12, 0.45);
        MainRight = std::max(Left, SplitX - gx / 2.0);
        ColumnLeft = std::min(Right, SplitX + gx / 2.0);
    }
    double ColumnBottom = Bottom;
    if (pPreviewCountSpin) {
        // The box sits at the foot of the column and never rises above the lower part; column
        // tiles then end one gap above it.
        const double SpinTop = std::max(LowerTop, Bottom - ch);
        PlaceTilingChild(*pPreviewCountSpin, ColumnLeft, SpinTop, Right, Bottom);
        pPreviewCountSpin->bVisible = true;
        // Written every frame, so the box follows PreviewPaneCount however it was changed.
        pPreviewCountSpin->SetValue(double(PreviewPaneCount), false);
        ColumnBottom = std::max(LowerTop, SpinTop - gy);
    }

    PlaceTilingChild(*pMainPane, Left, LowerTop, RightCount > 0 ? MainRight : Right, Bottom);
    // With no column tiles the main pane runs to the right edge and lies under the spin box, so
    // its controls give up that width: edges at 0.99 and 0.74 in 1000 pixels reserve 250.
    pMainPane->ControlsRightReservePx =
        pPreviewCountSpin && RightCount == 0 && W > 1.0 ? std::max(0.0, Right - MainRight) * W : 0.0;

    if (TopCount > 0) {
        const double RowWidth = std::max(0.0, Right - Left);
        // One or two tiles take a third of the row each and are centred, rather than stretched. In
        // a row 0.9 wide with gaps of 0.02, two tiles use 0.6, start 0.15 in and are 0.29 wide
        // each.
        const double Used = TopCount >= 3 ? RowWidth : std::max(0.0, TopCount / 3.0 * RowWidth);
        const double StartX = Left + std::max(0.0, RowWidth - Used) / 2.0;
        const double TileWidth = std::max(0.0, (Used - (TopCount - 1) * gx) / TopCount);
        for (int i = 0; i < TopCount; ++i) {
            if (!PreviewPanes[size_t(i)])
                continue;
            const double TX1 = StartX + i * (TileWidth + gx);
            PlaceTilingChild(*PreviewPanes[size_t(i)], TX1, Top, TX1 + TileWidth, StripBottom);
        }
    }
    if (RightCount > 0) {
        // The gaps come off before the division: a column from 0.31 to 0.85 with two tiles and a
        // gap of 0.02 gives 0.26 each. If the gaps need more than the column has, the height
        // becomes 0 instead of negative.
        const double TileHeight =
            std::max(0.0, (std::max(0.0, ColumnBottom - LowerTop) - (RightCount - 1) * gy) / RightCount);
        for (int j = 0; j < RightCount; ++j) {
            GLVideoPane* Pane = PreviewPanes[size_t(TopCount + j)];
            if (!Pane)
                continue;
            const double TY1 = LowerTop + j * (TileHeight + gy);
            PlaceTilingChild(*Pane, ColumnLeft, TY1, Right, TY1 + TileHeight);
        }
    }
}

// ----
// [Focus]
// ----

void GLPreviewTilingWindow::FocusPreviewPane(GLVideoPane* Pane)
{
    // The main pane must take the tile's source first; only then do the focus mark, the streaming
    // source and the saved project follow.
    if (!Pane || !pMainPane)
        return;
    std::string Label = Pane->Title;
    bool bLoaded = false;
    switch (Pane->CurrentSourceKind()) {
    // The main pane is given the tile's running capture to share, so the device is not opened a
    // second time.
    case GLVideoPane::SourceCamera:
        // A stopped capture (its device gone) would only mirror a dead picture.
        if (const std::shared_ptr<V4L2Capture> Capture = Pane->CameraCapture(); Capture && Capture->IsRunning())
            bLoaded = pMainPane->UseCameraCapture(Pane->CameraDevicePath(), Capture);
        if (!Pane->CameraDevicePath().empty())
            Label = TilingLastPathComponent(Pane->CameraDevicePath());
        break;
    case GLVideoPane::SourceStream:
        bLoaded = pMainPane->LoadStreamSource(Pane->StreamSourceLabel(), Pane->StreamProvider());
        if (!Pane->StreamSourceLabel().empty())
            Label = Pane->StreamSourceLabel();
        break;
    case GLVideoPane::SourceFile:
    default:
        // An empty tile returns here, leaving the main output and the present focus as they are.
        if (Pane->LoadedFilePath().empty())
            return;
        bLoaded = pMainPane->LoadVideoFile(Pane->LoadedFilePath(), false);
        if (const std::string Leaf = TilingLastPathComponent(Pane->LoadedFilePath()); !Leaf.empty())
            Label = Leaf;
        break;
    }
    // A source the main output cannot take changes nothing, silently.
    if (!bLoaded)
        return;
    // Marking one tile clears the others, which keeps GetFocusedPreviewPane unambiguous.
    for (GLVideoPane* Tile : PreviewPanes)
        if (Tile)
            Tile->SetFocused(Tile == Pane);
    // Reporting is off because the streaming window may be closed or may refuse the source; the
    // main output has already changed and the focus message below is still right.
    ConfigureStreamingSourceFromPane(Pane, false);
    SetStatus("Focused " + (Label.empty() ? Pane->Title : Label) + " in main output");
    AutoSaveProjectState();
}

// ----
// [Streaming hand-off]
// ----
// The streaming window is looked up under StreamingWindowID at every use and never held:
// it may be opened and closed at any time.

GLStreamWindow* GLPreviewTilingWindow::FindStreamingWindow() const
{
    // Null is an ordinary result that callers must handle, including while this window is not yet
    // attached to the application.
    if (!p || !p->pTarvik)
        return nullptr;
    return p->pTarvik->GetWindowAs<GLStreamWindow>(StreamingWindowID);
}

GLPreviewTilingWindow::StreamFrameProvider GLPreviewTilingWindow::ConnectedStreamProvider()
{
    // The window is looked up for each frame, so a closed streaming window just yields false and a
    // reopened one can deliver again. The closure keeps a raw pointer to this window, which
    // therefore has to outlive any pane using it.
    return [this](std::vector<unsigned char>& Pixels, int& Width, int& Height, std::uint64_t& Revision) {
        const GLStreamWindow* Streaming = FindStreamingWindow();
        return Streaming && Streaming->CopyLatestConnectedStreamPreviewBGRA(Pixels, Width, Height, Revision);
    };
}

bool GLPreviewTilingWindow::ConfigureStreamingSourceFromPane(GLVideoPane* Pane, bool bReportStatus)
{
    if (!Pane)
        return false;
    GLStreamWindow* Streaming = FindStreamingWindow();
    if (!Streaming) {
        if (bReportStatus)
            SetStatus("Streaming window is not available");
        return false;
    }
    std::string Error;
    bool bAccepted = false;
    if (Pane->CurrentSourceKind() == GLVideoPane::SourceCamera) {
        bAccepted = Streaming->UsePreviewCameraAsSource(Pane->CameraDevicePath(), Pane->CameraCapture(), &Error);
    } else if (Pane->CurrentSourceKind() == GLVideoPane::SourceFile && !Pane->LoadedFilePath().empty()) {
        const std::string Path = Pane->LoadedFilePath();
        bAccepted = Streaming->UsePreviewVideoFileAsSource(Path, &Error);
        // The stream plays the file; the tile (and a main output on the same file) hold still.
        Pane->PauseLocalPlayback();
        if (pMainPane && pMainPane != Pane && pMainPane->CurrentSourceKind() == GLVideoPane::SourceFile &&
            pMainPane->LoadedFilePath() == Path)
            pMainPane->PauseLocalPlayback();
    } else {
        // Reached by stream tiles, so a received stream is not sent out again, and by file tiles
        // with nothing loaded.
        if (bReportStatus)
            SetStatus("Only file and camera preview tiles can be used as the outgoing stream source");
        return false;
    }
    if (bAccepted) {
        if (bReportStatus)
            SetStatus("Streaming source set from " + Pane->Title);
        return true;
    }
    if (bReportStatus)
        SetStatus(Error.empty() ? std::string("Could not set preview tile as streaming source") : Error);
    return false;
}

void GLPreviewTilingWindow::SharePreviewPaneWithStreamingClient(GLVideoPane* Pane)
{
    if (!Pane)
        return;
    if (!FindStreamingWindow()) {
        SetStatus("Streaming window is not available");
        return;
    }
    // On failure the reason already reported by the call stays in the status bar.
    if (ConfigureStreamingSourceFromPane(Pane, true))
        SetStatus("Streaming source set from " + Pane->Title);
}

bool GLPreviewTilingWindow::LoadConnectedStreamIntoPane(GLVideoPane* Pane)
{
    if (!Pane)
        return false;
    // Each failed step below leaves the title alone and reports its own reason, and only a
    // successful load is saved.
    const GLStreamWindow* Streaming = FindStreamingWindow();
    if (!Streaming) {
        SetStatus("Streaming window is not available");
        return false;
    }
    if (!Streaming->HasConnectedStream()) {
        SetStatus("No connected stream is available");
        return false;
    }
    if (!Pane->LoadStreamSource(kConnectedStreamLabel, ConnectedStreamProvider())) {
        SetStatus("Could not load connected stream into preview tile");
        return false;
    }
    // The main pane is not in the tile list, so it keeps its own title if the stream is loaded
    // there.
    if (const int Index = PreviewIndexOf(Pane); Index >= 0)
        Pane->Title = PreviewTileTitle(Index, kConnectedStreamLabel);
    // Composed after the retitling, so the message shows the tile's new name.
    SetStatus("Loaded connected stream into " + Pane->Title);
    AutoSaveProjectState();
    return true;
}

void GLPreviewTilingWindow::SendRemoteStreamControl(GLVideoPane* Pane, int ButtonID)
{
    // Only the main pane may steer the remote side, and only while it shows the stream; with any
    // other source the request has no remote player to act on.
    if (!Pane || Pane != pMainPane || Pane->CurrentSourceKind() != GLVideoPane::SourceStream)
        return;
    GLStreamWindow* Streaming = FindStreamingWindow();
    if (!Streaming) {
        SetStatus("Streaming window is not available");
        return;
    }
    std::string Error;
    if (Streaming->SendRemoteMediaControl(ButtonID, &Error))
        SetStatus("Sent remote stream control");
    else
        SetStatus(Error.empty() ? std::string("Could not send remote stream control") : Error);
}

void GLPreviewTilingWindow::SendRemoteStreamSeek(GLVideoPane* Pane, double TargetSec)
{
    if (!Pane || Pane != pMainPane || Pane->CurrentSourceKind() != GLVideoPane::SourceStream)
        return;
    GLStreamWindow* Streaming = FindStreamingWindow();
    if (!Streaming) {
        SetStatus("Streaming window is not available");
        return;
    }
    std::string Error;
    // The target is an absolute position in seconds, not an offset from the current one.
    if (Streaming->SendRemoteAbsoluteSeek(TargetSec, &Error))
        SetStatus("Sent remote seek");
    else
        SetStatus(Error.empty() ? std::string("Could not send remote seek") : Error);
}

void GLPreviewTilingWindow::UpdateRemoteStreamPlaybackState()
{
    if (!pMainPane || pMainPane->CurrentSourceKind() != GLVideoPane::SourceStream)
        return;
    const GLStreamWindow* Streaming = FindStreamingWindow();
    if (!Streaming)
        return;
    double CurrentSec = 0.0, DurationSec = 0.0;
    bool bPaused = false, bSeekable = false;
    if (Streaming->GetRemotePlaybackState(CurrentSec, DurationSec, bPaused, bSeekable))
        pMainPane->SetRemoteStreamPlaybackState(CurrentSec, DurationSec, bSeekable);
    else
        pMainPane->SetRemoteStreamPlaybackState(0.0, 0.0, false);
}

void GLPreviewTilingWindow::AutoSaveProjectState()
{
    // Applying a project can pass through methods here that save; without this test they could
    // overwrite the project with a half-applied state.
    if (bApplyingProject || !p || !p->pApp)
        return;
    std::string Error;
    // A failed save is only logged, so the user's action stands and its status message is not
    // replaced.
    if (!p->pApp->SaveProjectState(&Error) && !Error.empty())
        Core::Info("(WW) GLPreviewTilingWindow autosave failed: %s\n", Error.c_str());
}
