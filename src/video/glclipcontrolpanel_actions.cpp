// The clip panel's actions and what they show: finding the video window, the clip list's
// actions with their messages, seeking, the table's rows and column widths, the live labels,
// and the export's entry points.
//
// Sections, in order: [Helpers], [Targets and selection], [Actions], [Export], [Table],
// [Live labels]
#include "video/glclipcontrolpanel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glwindow.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "video/glvideowindow.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

namespace {

constexpr const char* kNoVideoSource = "No active video source";
constexpr double kMinExportSec = 0.05;
// Far beyond any media length; keeps the rounding of FormatTimeLabel defined.
constexpr double kLongestLabelSec = 1e15;

// Start widths and the floors the columns shrink toward: Name, In, Out, Len, Color, Source.
constexpr std::array<int, 6> kStartCells = {10, 5, 5, 5, 5, 6};
constexpr std::array<double, 6> kStartFloorPx = {72, 52, 52, 52, 48, 96};
constexpr std::array<double, 6> kShrinkFloorPx = {68, 50, 50, 50, 44, 96};
constexpr size_t kSourceColumn = 5;
// The panel's child holding the table and its scroll bar.
constexpr int kClipTableRowKey = 7;

// Only these four characters count as space around a clip name.
std::string TrimCopy(const std::string& Text)
{
    const char* const Space = " \t\n\r";
    const size_t First = Text.find_first_not_of(Space);
    if (First == std::string::npos)
        return std::string();
    const size_t Last = Text.find_last_not_of(Space);
    return Text.substr(First, Last - First + 1);
}

std::vector<std::string> ClipRow(const GLClipControlPanel::SavedClip& Clip)
{
    const double Length = Clip.EndSec - Clip.StartSec;
    return {Clip.Name,
            GLClipControlPanel::FormatTimeLabel(Clip.StartSec),
            GLClipControlPanel::FormatTimeLabel(Clip.EndSec),
            GLClipControlPanel::FormatTimeLabel(Length > 0.0 ? Length : 0.0),
            Clip.ColorName,
            Clip.SourceLabel};
}

bool HoldsVideo(const GLVideoWindow* Window)
{
    return Window && Window->pGLVideo;
}

// What changes without input here (a label following another window, an export result)
// redraws the panel; the whole frame before the panel was first laid out.
void DamageClipPanel(const GLChildWindow& Panel)
{
    if (!p || !p->pRend)
        return;
    if (Panel.LX2 > Panel.LX1 && Panel.LY1 > Panel.LY2)
        p->pRend->invalidateRectNDC(float(Panel.LX1), float(Panel.LY1), float(Panel.LX2), float(Panel.LY2),
                                    RenderDamageReason::Animation);
    else
        p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
}

} // namespace

// ----
// [Helpers]
// ----

std::string GLClipControlPanel::FormatTimeLabel(double TimeSec)
{
    if (!std::isfinite(TimeSec))
        return "00:00";
    const long long Total = std::llround(std::clamp(TimeSec, 0.0, kLongestLabelSec));
    const long long Hours = Total / 3600, Minutes = (Total / 60) % 60, Seconds = Total % 60;
    char Buffer[32];
    if (Total > 3599)
        std::snprintf(Buffer, sizeof(Buffer), "%lld:%02lld:%02lld", Hours, Minutes, Seconds);
    else
        std::snprintf(Buffer, sizeof(Buffer), "%02lld:%02lld", Minutes, Seconds);
    return Buffer;
}

std::string GLClipControlPanel::BaseNameFromPath(const std::string& Path)
{
    if (Path.empty())
        return "Unknown Source";
    const std::string Name = std::filesystem::path(Path).filename().string();
    return Name.empty() ? Path : Name;
}

const std::vector<GLClipControlPanel::ColorPreset>& GLClipControlPanel::ClipPalette()
{
    static const std::vector<ColorPreset> Palette = {
        {"Amber", 0.98f, 0.56f, 0.22f}, {"Cyan", 0.28f, 0.84f, 0.98f}, {"Green", 0.36f, 0.92f, 0.52f},
        {"Yellow", 0.98f, 0.86f, 0.32f}, {"Pink", 0.94f, 0.42f, 0.68f}, {"Violet", 0.72f, 0.58f, 1.0f},
    };
    return Palette;
}

int GLClipControlPanel::TakeClipOrdinal()
{
    const int Ordinal = std::clamp(NextClipOrdinal, 1, INT_MAX - 1);
    // Held at INT_MAX - 1 rather than overflowing.
    NextClipOrdinal = Ordinal < INT_MAX - 1 ? Ordinal + 1 : Ordinal;
    return Ordinal;
}

void GLClipControlPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    if (&Text != &StatusText)
        StatusText = Text;
    if (pStatusLabel && pStatusLabel->sText != StatusText) {
        pStatusLabel->sText = StatusText;
        DamageClipPanel(*this);
    }
    if (bEmitSignal)
        SignalStatusChanged.emit(std::string(StatusText));
}

void GLClipControlPanel::SeekVideoTo(GLVideoWindow& Window, double TimeSec)
{
    GLVideo* Video = Window.pGLVideo;
    if (!Video)
        return;
    const std::int64_t DurationUs = Video->formatContext ? Video->formatContext->duration : 0;
    Video->SeekValue = ClampVideoSeekTargetUs(TimeSec, DurationUs);
    Video->Seek(AVSEEK_FLAG_ANY);
}

// ----
// [Targets and selection]
// ----

GLVideoWindow* GLClipControlPanel::ResolveTargetVideoWindow() const
{
    if (!p || !p->pTarvik)
        return nullptr;
    const Tarvik& App = *p->pTarvik;
    GLVideoWindow* First = nullptr;
    for (const std::uint64_t Id : App.GetWindowIdsFrontToBack()) {
        auto* Candidate = dynamic_cast<GLVideoWindow*>(App.GetWindow(Id));
        if (!Candidate || !Candidate->bVisible || !Candidate->bActive || Candidate->bIconified)
            continue;
        if (Candidate->bHasFocus)
            return Candidate;
        if (!First)
            First = Candidate;
    }
    if (First)
        return First;
    return dynamic_cast<GLVideoWindow*>(App.GetWindow(GLVideoWindow::kMainWindowId));
}

GLTimeControl* GLClipControlPanel::ResolveTargetTimeline() const
{
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    return Window ? dynamic_cast<GLTimeControl*>(Window->GetChild(0)) : nullptr;
}

int GLClipControlPanel::SelectedClipIndex() const
{
    if (!pTable)
        return -1;
    const int Row = pTable->ActiveRow >= 0 ? pTable->ActiveRow : pTable->SelectedRow;
    return Row >= 0 && Row < int(Clips.size()) ? Row : -1;
}

GLClipControlPanel::SavedClip* GLClipControlPanel::SelectedClip()
{
    const int Index = SelectedClipIndex();
    return Index >= 0 ? &Clips[size_t(Index)] : nullptr;
}

const GLClipControlPanel::SavedClip* GLClipControlPanel::SelectedClip() const
{
    const int Index = SelectedClipIndex();
    return Index >= 0 ? &Clips[size_t(Index)] : nullptr;
}

void GLClipControlPanel::SelectRow(int Row)
{
    if (!pTable)
        return;
    pTable->SelectedRow = Row;
    pTable->ActiveRow = Row;
}

void GLClipControlPanel::SyncNameInputFromSelection()
{
    if (!pNameInput || bSyncingUi)
        return;
    bSyncingUi = true;
    const SavedClip* Clip = SelectedClip();
    pNameInput->SetText(Clip ? Clip->Name : std::string(), false);
    bSyncingUi = false;
}

bool GLClipControlPanel::EnsureClipSourceLoaded(const SavedClip& Clip, GLVideoWindow* pVideoWindow)
{
    if (!pVideoWindow)
        return false;
    const std::string Current = pVideoWindow->pGLVideo ? pVideoWindow->pGLVideo->pFilename : std::string();
    if (Clip.SourcePath.empty() || Clip.SourcePath == Current)
        return true;
    // A query that fails (an unreadable directory) counts as a missing file.
    std::error_code Error;
    if (!std::filesystem::exists(Clip.SourcePath, Error) || Error) {
        SetStatusTextInternal("Clip source file is missing: " + Clip.SourcePath, true);
        return false;
    }
    if (!pVideoWindow->LoadVideoFile(Clip.SourcePath, false)) {
        SetStatusTextInternal("Failed to load clip source: " + BaseNameFromPath(Clip.SourcePath), true);
        return false;
    }
    AppPaths::SetDefaultVideoFile(Clip.SourcePath);
    return true;
}

// ----
// [Actions]
// ----

void GLClipControlPanel::SaveCurrentRangeAsClip()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Timeline || !HoldsVideo(Window)) {
        SetStatusTextInternal("No active GLVideoWindow to save a clip from.", true);
        return;
    }
    if (!Timeline->HasRangeSelection()) {
        SetStatusTextInternal("Set In and Out on the timeline before saving a clip.", true);
        return;
    }
    const int Ordinal = TakeClipOrdinal();
    const ColorPreset& Preset = ClipPalette()[size_t(Ordinal - 1) % ClipPalette().size()];
    SavedClip Clip;
    Clip.Name = pNameInput ? TrimCopy(pNameInput->Text) : std::string();
    if (Clip.Name.empty())
        Clip.Name = "Clip " + std::to_string(Ordinal);
    Clip.SourcePath = Window->pGLVideo->pFilename;
    Clip.SourceLabel = BaseNameFromPath(Clip.SourcePath);
    Clip.ColorName = Preset.Name;
    Clip.ColorR = Preset.R, Clip.ColorG = Preset.G, Clip.ColorB = Preset.B, Clip.ColorA = 1.0f;
    Clip.StartSec = Timeline->RangeStartSec();
    Clip.EndSec = Timeline->RangeEndSec();
    Clips.push_back(Clip);
    RebuildTableModel();
    if (pTable) {
        SelectRow(int(Clips.size()) - 1);
        bSyncingUi = false;
    }
    SyncNameInputFromSelection();
    SetStatusTextInternal("Saved " + Clip.Name + " from " + Clip.SourceLabel, true);
}

void GLClipControlPanel::RenameSelectedClip()
{
    SavedClip* Clip = SelectedClip();
    if (!Clip) {
        SetStatusTextInternal("Select a saved clip to rename it.", true);
        return;
    }
    const std::string Name = pNameInput ? TrimCopy(pNameInput->Text) : std::string();
    if (Name.empty()) {
        SetStatusTextInternal("Clip name cannot be empty.", true);
        return;
    }
    Clip->Name = Name;
    RebuildTableModel();
    SetStatusTextInternal("Renamed clip to " + Name, true);
}

void GLClipControlPanel::DeleteSelectedClip()
{
    const int Index = SelectedClipIndex();
    if (Index < 0) {
        SetStatusTextInternal("Select a clip to delete it.", true);
        return;
    }
    const std::string RemovedName = Clips[size_t(Index)].Name;
    Clips.erase(Clips.begin() + Index);
    RebuildTableModel();
    SelectRow(Clips.empty() ? -1 : std::min(Index, int(Clips.size()) - 1));
    SyncNameInputFromSelection();
    SetStatusTextInternal("Deleted " + RemovedName, true);
}

void GLClipControlPanel::AddCurrentMarker()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (!Timeline) {
        SetStatusTextInternal("Video timeline is not available for marker placement.", true);
        return;
    }
    const double MarkerSec = Timeline->DisplayedTimeSec();
    // Adds a marker there, or removes the one within the control's hit tolerance.
    Timeline->AddMarkerAtCurrentTime();
    UpdateLiveLabels();
    SetStatusTextInternal("Added marker at " + FormatTimeLabel(MarkerSec), true);
}

void GLClipControlPanel::ClearCurrentRange()
{
    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (!Timeline) {
        SetStatusTextInternal("Video timeline is not available.", true);
        return;
    }
    Timeline->ClearRangeSelection(false);
    UpdateLiveLabels();
    SetStatusTextInternal("Cleared current In/Out range.", true);
}

void GLClipControlPanel::LoadSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLTimeControl* Timeline = ResolveTargetTimeline();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Selected || !Timeline || !HoldsVideo(Window)) {
        SetStatusTextInternal("Select a clip and ensure a video timeline is available.", true);
        return;
    }
    // A copy: the status signal may reach code that changes the list.
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    // A newly opened file is longer or shorter than the one the time control last saw; the
    // range is clamped to the control's duration, so it learns the new one first.
    if (Window->GetDurationSeconds() > 0.0)
        Timeline->SetPlaybackState(Window->GetPlaybackTimeSeconds(), Window->GetDurationSeconds());
    Timeline->SetRangeSelection(Clip.StartSec, Clip.EndSec, false);
    SeekVideoTo(*Window, Clip.StartSec);
    SetStatusTextInternal("Loaded " + Clip.Name + " onto the video timeline.", true);
}

void GLClipControlPanel::JumpToSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Selected || !HoldsVideo(Window)) {
        SetStatusTextInternal("Select a clip and ensure a video window is available.", true);
        return;
    }
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    SeekVideoTo(*Window, Clip.StartSec);
    SetStatusTextInternal("Jumped to " + Clip.Name, true);
}

void GLClipControlPanel::JumpOutSelectedClip()
{
    const SavedClip* Selected = SelectedClip();
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    if (!Selected || !HoldsVideo(Window)) {
        SetStatusTextInternal("Select a clip and ensure a video window is available.", true);
        return;
    }
    const SavedClip Clip = *Selected;
    if (!EnsureClipSourceLoaded(Clip, Window))
        return;
    SeekVideoTo(*Window, Clip.EndSec);
    SetStatusTextInternal("Jumped to Out for " + Clip.Name, true);
}

// ----
// [Export]
// ----

void GLClipControlPanel::ExportSelectedClip()
{
    PumpExportResult();
    const SavedClip* Clip = SelectedClip();
    if (!Clip) {
        SetStatusTextInternal("Select a saved clip to export it.", true);
        return;
    }
    {
        std::lock_guard<std::mutex> Lock(ExportMutex);
        if (bExportInProgress) {
            SetStatusTextInternal("Clip export already in progress.", true);
            return;
        }
    }
    const double Difference = Clip->EndSec - Clip->StartSec;
    // A NaN difference counts as 0.
    const double DurationSec = Difference > 0.0 ? Difference : 0.0;
    if (DurationSec < kMinExportSec) {
        SetStatusTextInternal("Selected clip is too short to export.", true);
        return;
    }
    std::error_code Error;
    if (Clip->SourcePath.empty() || !std::filesystem::exists(Clip->SourcePath, Error) || Error) {
        SetStatusTextInternal("Clip source file is missing: " + Clip->SourceLabel, true);
        return;
    }
    // The encode itself (output path, encoder lookup, the "clip export" job and its
    // completion) starts here once it is built; until then the panel says so.
    SetStatusTextInternal("Clip export is not available yet.", true);
}

GLClipControlPanel::ExportStatus GLClipControlPanel::GetExportStatus() const
{
    std::lock_guard<std::mutex> Lock(ExportMutex);
    ExportStatus Status;
    Status.bInProgress = bExportInProgress;
    Status.Message = bExportInProgress ? StatusText : ExportResultMessage;
    return Status;
}

void GLClipControlPanel::PumpExportResult()
{
    bool bTaken = false, bSuccess = false;
    std::string Message;
    {
        std::lock_guard<std::mutex> Lock(ExportMutex);
        if (bExportResultPending) {
            bTaken = true;
            bSuccess = bExportSuccess;
            Message = ExportResultMessage;
            bExportResultPending = false;
        }
    }
    if (!bTaken)
        return;
    SetStatusTextInternal(Message, true);
    if (p && p->pTarvik) {
        if (bSuccess)
            p->pTarvik->QueueNotification(Tarvik::NotificationInfo, "Clip Export", Message, 2200);
        else
            p->pTarvik->QueueNotification(Tarvik::NotificationError, "Clip Export", Message, 3200);
    }
}

// ----
// [Table]
// ----

void GLClipControlPanel::RebuildTableModel()
{
    if (!pTableModel)
        return;
    GLTableModel::RowList Rows;
    Rows.reserve(Clips.size());
    for (const SavedClip& Clip : Clips)
        Rows.push_back(ClipRow(Clip));
    pTableModel->SetRows(Rows);
    UpdateTableColumnLayout();
}

std::vector<double> GLClipControlPanel::FitColumnWidthsPx(const ColumnFit& Fit)
{
    const double CellW = std::max(Fit.CellWidthPx, 1);
    const double PaddingPx = 14.0 + 2.0 * Fit.ColPaddingPx;
    const double AvailablePx = std::max(Fit.AvailablePx, 1.0);
    std::vector<double> Widths(kStartCells.size());
    for (size_t Col = 0; Col < Widths.size(); ++Col)
        Widths[Col] = std::max(kStartCells[Col] * CellW + PaddingPx, kStartFloorPx[Col]);
    const auto Widen = [&](const std::vector<std::string>& Texts) {
        for (size_t Col = 0; Col < Widths.size() && Col < Texts.size(); ++Col)
            Widths[Col] = std::max(Widths[Col], double(Texts[Col].size()) * CellW + PaddingPx);
    };
    Widen(Fit.Headers);
    for (const std::vector<std::string>& Row : Fit.Rows)
        Widen(Row);

    const auto Sum = [&] {
        double Total = 0.0;
        for (double W : Widths)
            Total += W;
        return Total;
    };
    double TotalPx = Sum();
    if (TotalPx <= AvailablePx)
        return Widths;
    // The first five give up their room above the floors in proportion; Source only what
    // is still missing then.
    double ReduciblePx = 0.0;
    for (size_t Col = 0; Col < kSourceColumn; ++Col)
        ReduciblePx += std::max(Widths[Col] - kShrinkFloorPx[Col], 0.0);
    if (ReduciblePx > 1e-9) {
        const double Scale = std::min((TotalPx - AvailablePx) / ReduciblePx, 1.0);
        for (size_t Col = 0; Col < kSourceColumn; ++Col)
            Widths[Col] -= std::max(Widths[Col] - kShrinkFloorPx[Col], 0.0) * Scale;
    }
    TotalPx = Sum();
    if (TotalPx > AvailablePx)
        Widths[kSourceColumn] = std::max(Widths[kSourceColumn] - (TotalPx - AvailablePx), kShrinkFloorPx[kSourceColumn]);
    return Widths;
}

void GLClipControlPanel::UpdateTableColumnLayout()
{
    if (!pTable || !pTableModel || !p || !p->pCoreSDL || !p->pRend || !p->pRend->pTTF || !pParentGLWindow)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const GLWindow& Host = *pParentGLWindow;
    // The panel's rectangle as GLPanel::Render places it, without the drag preview.
    const double HalfBorderX = 0.5 * Host.BorderWidth / W, HalfBorderY = 0.5 * Host.BorderWidth / H;
    const double PanelX1 = Host.X1 + HalfBorderX + (Host.X2 - Host.X1) * SX1;
    const double PanelX2 = Host.X1 + (Host.X2 - HalfBorderX - Host.X1) * SX2;
    const double PanelY1 = Host.Y1 - (Host.bHasTitleBar ? Host.TitleBarHeight : HalfBorderY) + (Host.Y2 - Host.Y1) * SY1;
    const double PanelY2 = Host.Y1 + (Host.Y2 + HalfBorderY - Host.Y1) * SY2;
    if (!(PanelX2 > PanelX1 && PanelY1 > PanelY2))
        return;
    // Fractions of a child over a rectangle inset by the padding (pixels) of its parent.
    struct Rect
    {
        double X1, Y1, X2, Y2;
    };
    const auto Inset = [&](const Rect& R, double PadPx) {
        return Rect{R.X1 + PadPx / W, R.Y1 - PadPx / H, R.X2 - PadPx / W, R.Y2 + PadPx / H};
    };
    const auto Place = [](const Rect& R, const GLChildWindow& Child) {
        return Rect{R.X1 + (R.X2 - R.X1) * Child.SX1, R.Y1 + (R.Y2 - R.Y1) * Child.SY1,
                    R.X1 + (R.X2 - R.X1) * Child.SX2, R.Y1 + (R.Y2 - R.Y1) * Child.SY2};
    };
    const auto Empty = [](const Rect& R) { return !(R.X2 > R.X1 && R.Y1 > R.Y2); };
    const Rect Inner = Inset({PanelX1, PanelY1, PanelX2, PanelY2}, PaddingPx);
    if (Empty(Inner))
        return;
    // The table sits in its row, so its fractions apply to the row's rectangle.
    Rect Area = Inner;
    if (const auto* Row = dynamic_cast<const GLPanel*>(GetChild(kClipTableRowKey))) {
        Area = Inset(Place(Inner, *Row), Row->PaddingPx);
        if (Empty(Area))
            return;
    }
    const Rect Table = Place(Area, *pTable);
    if (Empty(Table))
        return;

    int TextPx = std::max(pTable->FontPx, 8);
    if (pTable->bScaleFontWithControl) {
        const double RefPx = std::max(2.2 * p->pRend->FontSmallPx, 1.0);
        const double TableHeightPx = std::abs(Table.Y1 - Table.Y2) * H * 0.5;
        TextPx = int(std::lround(std::clamp(TableHeightPx / RefPx, 0.5, 4.0) * TextPx));
    }
    TextPx = GLTheme::ScaleTextPx(TextPx, 8, 220);

    ColumnFit Fit;
    Fit.Headers = pTableModel->Headers;
    Fit.Rows.reserve(Clips.size());
    for (const SavedClip& Clip : Clips)
        Fit.Rows.push_back(ClipRow(Clip));
    Fit.CellWidthPx = std::max(p->pRend->pTTF->GetCellWidth(TextPx), 1);
    Fit.ColPaddingPx = pTable->ColPaddingPx;
    Fit.AvailablePx = std::max((Table.X2 - Table.X1) * W * 0.5, 1.0);
    const std::vector<double> Widths = FitColumnWidthsPx(Fit);
    double TotalPx = 0.0;
    for (double Px : Widths)
        TotalPx += Px;
    if (TotalPx <= 1e-9)
        return;
    std::vector<double> Fractions;
    Fractions.reserve(Widths.size());
    for (double Px : Widths)
        Fractions.push_back(Px / TotalPx);
    pTable->MinColumnWidthPx = 44.0;
    pTable->SetColumnFractions(Fractions);
}

// ----
// [Live labels]
// ----

void GLClipControlPanel::UpdateLiveLabels()
{
    bool bChanged = false;
    const auto Show = [&](GLLabel* Label, std::string Text) {
        if (Label && Label->sText != Text) {
            Label->sText = std::move(Text);
            bChanged = true;
        }
    };
    GLVideoWindow* Window = ResolveTargetVideoWindow();
    const std::string Path = HoldsVideo(Window) ? Window->pGLVideo->pFilename : std::string();
    Show(pSourceLabel, "Source: " + (Path.empty() ? std::string(kNoVideoSource) : BaseNameFromPath(Path)));

    GLTimeControl* Timeline = ResolveTargetTimeline();
    if (Timeline && Timeline->HasRangeSelection()) {
        const double Start = Timeline->RangeStartSec(), End = Timeline->RangeEndSec();
        Show(pRangeLabel, "Current Range: " + FormatTimeLabel(Start) + " -> " + FormatTimeLabel(End) + "   LEN " +
                              FormatTimeLabel(End - Start > 0.0 ? End - Start : 0.0));
    } else {
        Show(pRangeLabel, "Current Range: Set In/Out on the video timeline first.");
    }
    Timeline = ResolveTargetTimeline();
    if (Timeline)
        Show(pMarkerLabel, "Markers: " + std::to_string(Timeline->Markers.size()) + "   Current: " +
                               FormatTimeLabel(Timeline->DisplayedTimeSec()));
    else
        Show(pMarkerLabel, "Markers: video timeline unavailable.");

    // The labels follow another window (playback, its time control).
    if (bChanged)
        DamageClipPanel(*this);
}
