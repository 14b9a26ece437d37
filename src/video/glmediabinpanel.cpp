// The media bin's widget tree, its actions and their status texts, the link to the main video
// window and the two saved forms of the list (project and widget state).
//
// Sections, in order: [Widgets], [Selection and status], [Actions], [Project and widget state]
#include "video/glmediabinpanel.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "video/glvideo.h"
#include "video/glvideowindow.h"
#include "video/main_video_front.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glwidget_draw.h"

namespace {

using json = nlohmann::json;

constexpr const char* kMediaBinFirstStatus = "Add media assets to this project, then load them into the main video view.";
constexpr const char* kLoadFailed = "Failed to load selected media asset.";
// The status row's height for one line, and the most lines it grows to (a longer status
// loses the middle of its names, then its end, marked on the last line).
constexpr double kStatusRowPx = 28.0;
constexpr int kStatusMaxLines = 4;
// The action row's buttons, keys 0 to 4, share its width by these where it has room.
constexpr int kActionRowKey = 3;
constexpr double kActionWeights[] = {1.0, 1.08, 0.9, 0.95, 0.95};

// The main video window, looked up again on every use: the panel never holds it.
GLVideoWindow* MediaBinMainVideoWindow()
{
    if (!p || !p->pTarvik)
        return nullptr;
    return p->pTarvik->GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
}

// The main video window's file; empty when there is none.
std::string MediaBinMainVideoFile()
{
    const GLVideoWindow* Window = MediaBinMainVideoWindow();
    return Window && Window->pGLVideo ? Window->pGLVideo->pFilename : std::string();
}

// "selected_row" as an int when it is a JSON integer of either sign (saturated), else -1.
int MediaBinSavedRow(const json& j)
{
    if (!j.is_object())
        return -1;
    const auto It = j.find("selected_row");
    if (It == j.end())
        return -1;
    if (It->is_number_unsigned()) {
        const auto Value = It->get<std::uint64_t>();
        return Value > std::uint64_t(INT_MAX) ? INT_MAX : int(Value);
    }
    if (It->is_number_integer()) {
        const auto Value = It->get<std::int64_t>();
        return Value > INT_MAX ? INT_MAX : Value < INT_MIN ? INT_MIN : int(Value);
    }
    return -1;
}

std::string MediaBinPendingPath(const json& j)
{
    if (!j.is_object())
        return "";
    const auto It = j.find("pending_path");
    return It != j.end() && It->is_string() ? It->get<std::string>() : std::string();
}

// The "assets" array, or null when j has none.
const json* MediaBinSavedAssets(const json& j)
{
    if (!j.is_object())
        return nullptr;
    const auto It = j.find("assets");
    return It != j.end() && It->is_array() ? &*It : nullptr;
}

} // namespace

GLMediaBinPanel::GLMediaBinPanel() = default;

GLMediaBinPanel::GLMediaBinPanel(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLMediaBinPanel::~GLMediaBinPanel() = default;

// ----
// [Widgets]
// ----

bool GLMediaBinPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    bHasBackground = true, bHasBorder = true;
    BorderWidth = 4.0, PaddingPx = 12.0, GapPx = 10.0;
    Layout = LayoutVertical;
    bAutoLayout = true;
    GLThemeStyles::ApplyEditorPanelSurface(this);

    pHeaderLabel = EmplaceChild<GLLabel>(0, 8000);
    pCurrentLabel = EmplaceChild<GLLabel>(1, 8001);
    GLPanel* pPathRow = EmplaceChild<GLPanel>(2, 8020);
    GLPanel* pActionRow = EmplaceChild<GLPanel>(3, 8021);
    GLPanel* pTableRow = EmplaceChild<GLPanel>(4, 8022);
    pStatusLabel = EmplaceChild<GLLabel>(5, 8011);
    pHintLabel = EmplaceChild<GLLabel>(6, 8012);
    for (GLPanel* pRow : {pPathRow, pActionRow, pTableRow}) {
        pRow->Layout = LayoutHorizontal;
        pRow->bAutoLayout = true;
        pRow->bHasBackground = false;
        pRow->bHasBorder = false;
        pRow->PaddingPx = 0.0;
        pRow->GapPx = pRow == pTableRow ? 0.0 : 8.0;
    }
    pPathLabel = pPathRow->EmplaceChild<GLLabel>(0, 8002);
    pPathInput = pPathRow->EmplaceChild<GLTextInput>(1, 8003);
    pBrowseButton = pPathRow->EmplaceChild<GLButton>(2, 8013);
    pAddPathButton = pActionRow->EmplaceChild<GLButton>(0, 8004);
    pAddCurrentButton = pActionRow->EmplaceChild<GLButton>(1, 8005);
    pLoadButton = pActionRow->EmplaceChild<GLButton>(2, 8006);
    pRemoveButton = pActionRow->EmplaceChild<GLButton>(3, 8007);
    pRefreshButton = pActionRow->EmplaceChild<GLButton>(4, 8008);
    pTable = pTableRow->EmplaceChild<GLTable>(0, 8009);
    pTableScroll = pTableRow->EmplaceChild<GLScrollBarV>(1, 8010);

    SetChildLayoutFixedPx(0, 28.0);
    SetChildLayoutFixedPx(1, 30.0);
    SetChildLayoutFixedPx(2, 34.0);
    SetChildLayoutFixedPx(3, 32.0);
    SetChildLayoutWeight(4, 1.0);
    SetChildLayoutFixedPx(5, kStatusRowPx);
    SetChildLayoutFixedPx(6, 24.0);
    pPathRow->SetChildLayoutFixedPx(0, 72.0);
    pPathRow->SetChildLayoutWeight(1, 1.0);
    pPathRow->SetChildLayoutFixedPx(2, 112.0);
    for (int Key = 0; Key < 5; ++Key)
        pActionRow->SetChildLayoutWeight(Key, kActionWeights[Key]);
    pTableRow->SetChildLayoutWeight(0, 1.0);
    pTableRow->SetChildLayoutFixedPx(1, 14.0);

    pHeaderLabel->sText = "Media Bin";
    StyleLabel(pHeaderLabel, false, true);
    StyleLabel(pCurrentLabel, false, false);
    pPathLabel->sText = "Path";
    StyleLabel(pPathLabel, false, false);
    pPathInput->Placeholder = "Media file path...";
    StyleTextInput(pPathInput);
    const std::pair<GLButton*, const char*> Buttons[] = {
        {pBrowseButton, "Open..."}, {pAddPathButton, "Add Path"}, {pAddCurrentButton, "Add Current"},
        {pLoadButton, "Load"},      {pRemoveButton, "Remove"},    {pRefreshButton, "Refresh"}};
    for (const auto& [pButton, Text] : Buttons) {
        pButton->sText = Text;
        StyleButton(pButton);
    }
    StyleTable(pTable);
    pTable->AttachScrollBar(pTableScroll);
    pTableModel = std::make_shared<GLTableModel>();
    pTableModel->SetHeaders({"Asset", "Video", "Length", "Cache"});
    pTable->SetModel(pTableModel);
    StyleLabel(pStatusLabel, true, false);
    // A failure names the file and then why: wrapped (FitStatusLines), so neither is lost.
    pStatusLabel->bWrapText = true;
    pHintLabel->sText = "Double-click an asset to load it into the main video window.";
    StyleLabel(pHintLabel, false, false);
    pHintLabel->FontPx = 13;
    pHintLabel->Alignment = GLLabel::AlignCenter;

    // The submitted text is not used: the input is read again.
    pPathInput->SignalSubmitted.connect([this](const std::string&) { AddPathFromInput(); });
    pBrowseButton->SignalButtonClick.connect([this] { SignalBrowseRequested.emit(BrowseSeedPath()); });
    pAddPathButton->SignalButtonClick.connect([this] { AddPathFromInput(); });
    pAddCurrentButton->SignalButtonClick.connect([this] { (void)AddCurrentSourceAsset(); });
    pLoadButton->SignalButtonClick.connect([this] { LoadSelectedAsset(); });
    pRemoveButton->SignalButtonClick.connect([this] { RemoveSelectedAsset(); });
    pRefreshButton->SignalButtonClick.connect([this] {
        RefreshAssetMetadata();
        SetStatusTextInternal("Refreshed media metadata and cache state.", true);
    });
    pTable->SignalRowSelected.connect([this](int) {
        if (!bSyncingUi)
            SyncPathInputFromSelection();
    });
    pTable->SignalRowActivated.connect([this](int) { LoadSelectedAsset(); });

    SetTabFocusOrder({pPathInput, pBrowseButton, pAddPathButton, pAddCurrentButton, pLoadButton, pRemoveButton,
                      pRefreshButton, pTable});
    SetStatusTextInternal(kMediaBinFirstStatus, false);
    UpdateCurrentLabel();
    return true;
}

void GLMediaBinPanel::Destroy()
{
    pHeaderLabel = nullptr, pCurrentLabel = nullptr, pPathLabel = nullptr, pPathInput = nullptr;
    pBrowseButton = nullptr, pAddPathButton = nullptr, pAddCurrentButton = nullptr;
    pLoadButton = nullptr, pRemoveButton = nullptr, pRefreshButton = nullptr;
    pTable = nullptr, pTableScroll = nullptr, pStatusLabel = nullptr, pHintLabel = nullptr;
    pTableModel.reset();
    Assets.clear();
    GLPanel::Destroy();
}

void GLMediaBinPanel::Render(double DeltaX, double DeltaY)
{
    UpdateCurrentLabel();
    FitActionRow();
    FitStatusLines();
    GLPanel::Render(DeltaX, DeltaY);
}

// What a window calls for its widgets.
void GLMediaBinPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                             double DeltaY)
{
    UpdateCurrentLabel();
    FitActionRow();
    FitStatusLines();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLMediaBinPanel::FitActionRow()
{
    auto* Row = dynamic_cast<GLPanel*>(GetChild(kActionRowKey));
    if (!Row)
        return;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // The width of the last layout, less the gaps.
    const double RoomPx = (Row->LX2 - Row->LX1) * W / 2.0 - 4.0 * Row->GapPx;
    if (!(RoomPx > 1.0))
        return;
    const GLButton* Buttons[] = {pAddPathButton, pAddCurrentButton, pLoadButton, pRemoveButton, pRefreshButton};
    double Need[5] = {}, NeedSum = 0.0, WeightSum = 0.0;
    bool bWeightsFit = true;
    for (int Key = 0; Key < 5; ++Key) {
        Need[Key] = Buttons[Key] ? Buttons[Key]->MinCaptionWidthPx() : 0.0;
        NeedSum += Need[Key];
        WeightSum += kActionWeights[Key];
    }
    for (int Key = 0; Key < 5; ++Key)
        bWeightsFit = bWeightsFit && kActionWeights[Key] / WeightSum * RoomPx >= Need[Key];
    // Where the weights would cut a caption, each button gets its caption's width and the
    // rest is shared by the weights.
    const double Rest = std::max(0.0, RoomPx - NeedSum);
    for (int Key = 0; Key < 5; ++Key)
        Row->SetChildLayoutWeight(Key, bWeightsFit ? kActionWeights[Key]
                                                   : Need[Key] + Rest * kActionWeights[Key] / WeightSum);
}

void GLMediaBinPanel::FitStatusLines()
{
    TTF* Font = GLWidgetDraw::Text();
    if (!pStatusLabel || !Font)
        return;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // The width of the last layout: the status row changes only its height.
    const double WidthPx = (pStatusLabel->LX2 - pStatusLabel->LX1) * W / 2.0;
    if (!(WidthPx > 1.0))
        return;
    const int Size = pStatusLabel->TextPxFor(kStatusRowPx);
    const std::size_t Lines = std::size_t(pStatusLabel->FitText(StatusText, StatusNames, WidthPx,
                                                                GLWidgetDraw::CellWidth(Font, Size), kStatusMaxLines));
    // One line keeps the row's height; more take from the table, lines 1.15 cells apart and
    // clear of the border.
    const double LinesPx = (double(Lines) - 1.0) * 1.15 * GLWidgetDraw::CellHeight(Font, Size) +
                           GLWidgetDraw::CellHeight(Font, Size) + 2.0 * pStatusLabel->BorderWidth + 4.0;
    SetChildLayoutFixedPx(5, Lines > 1 ? std::max(kStatusRowPx, LinesPx) : kStatusRowPx);
}

void GLMediaBinPanel::MouseProcessing()
{
    UpdateCurrentLabel();
    GLPanel::MouseProcessing();
}

void GLMediaBinPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 15);
    // Fixed sizes: grown with its row's height, "Path" no longer fits its 72 px and the status
    // line no longer fits the window.
    pLabel->bScaleFontWithControl = false;
    // A long path in the status line or the current source ends in "...".
    pLabel->bElideLines = true;
}

void GLMediaBinPanel::StyleButton(GLButton* pButton) const
{
    if (pButton)
        GLThemeStyles::ApplyEditorButtonStyle(pButton);
}

void GLMediaBinPanel::StyleTextInput(GLTextInput* pInput) const
{
    if (!pInput)
        return;
    // The input's default of 256 bytes would cut a long path, and a cut path names another
    // file: room for any path the system takes.
    pInput->MaxLength = 4096;
    GLThemeStyles::ApplyEditorTextInputStyle(pInput);
}

void GLMediaBinPanel::StyleTable(GLTable* pTarget) const
{
    if (!pTarget)
        return;
    pTarget->MouseWheelRows = 1;
    pTarget->HeaderRatio = 0.16;
    // A fixed size: grown with the table's height (up to four times), the text no longer fits
    // its columns ("160x120 @25" would be cut to "160x120 @").
    const int Smaller = p && p->pRend ? p->pRend->FontSmallerPx : 14;
    pTarget->FontPx = std::max(Smaller, 8);
    pTarget->bScaleFontWithControl = false;
    pTarget->RowHeightPx = 28.0;
    pTarget->bEditable = false;
    pTarget->MinColumnWidthPx = 78.0;
    pTarget->SetColumnFractions({0.34, 0.28, 0.18, 0.20});
    // A long file name leaves out its middle ("...") inside its column: its start and its
    // extension show.
    pTarget->bElideCellText = true;
}

void GLMediaBinPanel::UpdateCurrentLabel()
{
    if (!pCurrentLabel)
        return;
    const std::string Current = MediaBinMainVideoFile();
    std::string Text =
        "Current Source: " + (Current.empty() ? std::string("No active media loaded.")
                                              : GLUtf8::ReplaceInvalid(std::filesystem::path(Current).filename().string()));
    if (pCurrentLabel->sText == Text)
        return;
    pCurrentLabel->sText = std::move(Text);
    const GLLabel& L = *pCurrentLabel;
    if (p && p->pRend && L.LX2 > L.LX1 && L.LY1 > L.LY2)
        p->pRend->invalidateRectNDC(float(L.LX1), float(L.LY1), float(L.LX2), float(L.LY2),
                                    RenderDamageReason::Telemetry);
}

void GLMediaBinPanel::RebuildTableModel()
{
    if (!pTableModel)
        return;
    GLTableModel::RowList Rows;
    Rows.reserve(Assets.size());
    for (const MediaAsset& Asset : Assets)
        Rows.push_back({GLUtf8::ReplaceInvalid(Asset.Name), Asset.VideoLabel, Asset.DurationLabel, Asset.CacheLabel});
    if (pTable)
        pTable->SetRows(Rows);
    else
        pTableModel->SetRows(Rows);
}

// ----
// [Selection and status]
// ----

int GLMediaBinPanel::SelectedAssetIndex() const
{
    if (!pTable)
        return -1;
    const int Row = pTable->ActiveRow >= 0 ? pTable->ActiveRow : pTable->SelectedRow;
    return Row >= 0 && std::size_t(Row) < Assets.size() ? Row : -1;
}

const GLMediaBinPanel::MediaAsset* GLMediaBinPanel::SelectedAsset() const
{
    const int Index = SelectedAssetIndex();
    return Index >= 0 ? &Assets[std::size_t(Index)] : nullptr;
}

GLMediaBinPanel::MediaAsset* GLMediaBinPanel::SelectedAsset()
{
    const int Index = SelectedAssetIndex();
    return Index >= 0 ? &Assets[std::size_t(Index)] : nullptr;
}

bool GLMediaBinPanel::GetSelectedAssetInfo(MediaAsset& OutAsset) const
{
    const MediaAsset* Selected = SelectedAsset();
    if (!Selected)
        return false;
    OutAsset = *Selected;
    return true;
}

void GLMediaBinPanel::SelectRow(int Row)
{
    if (pTable)
        pTable->SelectRow(Row);
}

void GLMediaBinPanel::SyncPathInputFromSelection()
{
    if (!pPathInput)
        return;
    const MediaAsset* Selected = SelectedAsset();
    bSyncingUi = true;
    pPathInput->SetText(Selected ? Selected->Path : std::string(), false);
    bSyncingUi = false;
    if (Selected)
        SetStatusTextInternal(Selected->Path, true, {Selected->Path});
}

void GLMediaBinPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal, std::vector<std::string> Names)
{
    StatusText = Text;
    StatusNames = std::move(Names);
    if (pStatusLabel)
        pStatusLabel->sText = StatusText;
    if (bEmitSignal)
        SignalStatusChanged.emit(StatusText);
}

void GLMediaBinPanel::SetPathInputText(const std::string& Path, bool bEmitSignal)
{
    if (pPathInput)
        pPathInput->SetText(Path, bEmitSignal);
    const std::string Name = std::filesystem::path(Path).filename().string();
    SetStatusTextInternal(Path.empty() ? std::string("Cleared media path input.") : "Selected " + Name, true, {Name});
}

std::string GLMediaBinPanel::BrowseSeedPath() const
{
    if (pPathInput) {
        std::string Typed = TrimCopy(pPathInput->Text);
        if (!Typed.empty())
            return Typed;
    }
    if (const MediaAsset* Selected = SelectedAsset(); Selected && !Selected->Path.empty())
        return Selected->Path;
    return MediaBinMainVideoFile();
}

// ----
// [Actions]
// ----

bool GLMediaBinPanel::AddAssetPath(const std::string& Path, bool bSelectAdded)
{
    const std::string Canonical = CanonicalizePath(Path);
    if (Canonical.empty())
        return false;
    for (std::size_t i = 0; i < Assets.size(); ++i) {
        if (Assets[i].Path != Canonical)
            continue;
        if (bSelectAdded && pTable) {
            SelectRow(int(i));
            SyncPathInputFromSelection();
        }
        return false;
    }
    MediaAsset Asset;
    Asset.Path = Canonical;
    // A missing or unreadable file is listed all the same: its labels say so.
    (void)ProbeMediaMetadata(Asset);
    Assets.push_back(std::move(Asset));
    RebuildTableModel();
    if (bSelectAdded && pTable) {
        SelectRow(int(Assets.size()) - 1);
        SyncPathInputFromSelection();
    }
    return true;
}

void GLMediaBinPanel::AddPathFromInput()
{
    const std::string Text = pPathInput ? pPathInput->Text : std::string();
    if (TrimCopy(Text).empty()) {
        SetStatusTextInternal("Enter a media file path first.", true);
        return;
    }
    // What the user names must play: a missing file or one without sound or pictures is not
    // listed. Entries of a saved project are kept either way and marked by their labels.
    std::string Name;
    if (const std::string Refusal = RefusalFor(Text, Name); !Refusal.empty()) {
        SetStatusTextInternal(Refusal, true, {Name});
        return;
    }
    SetStatusTextInternal(AddAssetPath(Text, true) ? "Added media asset to the project."
                                                   : "Media asset is already in the project.",
                          true);
}

std::string GLMediaBinPanel::RefusalFor(const std::string& Path, std::string& Name)
{
    MediaAsset Probe;
    Probe.Path = CanonicalizePath(Path);
    (void)ProbeMediaMetadata(Probe);
    Name = GLUtf8::ReplaceInvalid(Probe.Name.empty() ? TrimCopy(Path) : Probe.Name);
    if (!Probe.bExists)
        return "Not added: " + Name + " does not exist.";
    if (!Probe.Refusal.empty())
        return "Not added: " + GLUtf8::ReplaceInvalid(Probe.Refusal) + ".";
    if (!Probe.bHasStreams)
        return "Not added: " + Name + " has no audio or video stream.";
    return "";
}

bool GLMediaBinPanel::AddCurrentSourceAsset()
{
    const std::string Current = MediaBinMainVideoFile();
    if (Current.empty()) {
        SetStatusTextInternal("No current video source to add.", true);
        return false;
    }
    const bool bAdded = AddAssetPath(Current, true);
    SetStatusTextInternal(bAdded ? "Added current source to media bin." : "Current source is already in the media bin.",
                          true);
    return bAdded;
}

void GLMediaBinPanel::LoadSelectedAsset()
{
    const MediaAsset* Selected = SelectedAsset();
    if (!Selected) {
        SetStatusTextInternal("Select a media asset to load it.", true);
        return;
    }
    // The last probe's word: the file is not tested again here.
    if (!Selected->bExists) {
        SetStatusTextInternal("Selected media file is missing on disk.", true);
        return;
    }
    // Copies: opening and loading run the desktop's and the video window's code, which must
    // not see the entry move.
    const std::string Path = Selected->Path, Name = Selected->Name;
    GLVideoWindow* Window = MainVideoFront::Raise(OpenVideoWindow);
    if (!Window) {
        SetStatusTextInternal("Main video window is not available.", true);
        return;
    }
    SignalVideoWindowActivated.emit();
    if (!Window->LoadVideoFile(Path, false)) {
        // Said here too, with the window's reason: the window may still show another file.
        const std::string& Why = Window->LoadFailure();
        SetStatusTextInternal(Why.empty() ? std::string(kLoadFailed) : std::string(kLoadFailed) + " " + Why, true,
                              {Name});
        return;
    }
    AppPaths::SetDefaultVideoFile(Path);
    UpdateCurrentLabel();
    SetStatusTextInternal("Loaded " + Name + " into the main video window.", true, {Name});
}

void GLMediaBinPanel::RemoveSelectedAsset()
{
    const int Index = SelectedAssetIndex();
    if (Index < 0) {
        SetStatusTextInternal("Select a media asset to remove it.", true);
        return;
    }
    const std::string Name = Assets[std::size_t(Index)].Name;
    Assets.erase(Assets.begin() + Index);
    RebuildTableModel();
    if (pTable)
        SelectRow(Assets.empty() ? -1 : std::min(Index, int(Assets.size()) - 1));
    SyncPathInputFromSelection();
    SetStatusTextInternal("Removed " + Name + " from the media bin.", true, {Name});
}

void GLMediaBinPanel::RefreshAssetMetadata()
{
    for (MediaAsset& Asset : Assets)
        (void)ProbeMediaMetadata(Asset);
    RebuildTableModel();
    UpdateCurrentLabel();
}

// ----
// [Project and widget state]
// ----

void GLMediaBinPanel::SerializeProjectState(json& j) const
{
    if (!j.is_object() && !j.is_null())
        return;
    // Paths that are not UTF-8 are written with U+FFFD: JSON text must be UTF-8, and a dump
    // of the project must never throw.
    j["pending_path"] = GLUtf8::ReplaceInvalid(pPathInput ? pPathInput->Text : std::string());
    j["selected_row"] = pTable ? pTable->SelectedRow : -1;
    json List = json::array();
    for (const MediaAsset& Asset : Assets)
        List.push_back(GLUtf8::ReplaceInvalid(Asset.Path));
    j["assets"] = std::move(List);
}

void GLMediaBinPanel::ApplyProjectState(const json& j)
{
    Assets.clear();
    if (const json* Saved = MediaBinSavedAssets(j))
        for (const json& Element : *Saved)
            if (Element.is_string())
                (void)AddAssetPath(Element.get<std::string>(), false);
    if (pPathInput)
        pPathInput->SetText(MediaBinPendingPath(j), false);
    RefreshAssetMetadata();
    // A row that is not one of the entries selects nothing (the table's SelectRow).
    SelectRow(MediaBinSavedRow(j));
    ShowRestoredSelection();
    UpdateCurrentLabel();
}

void GLMediaBinPanel::ClearProjectState()
{
    Assets.clear();
    if (pPathInput)
        pPathInput->SetText("", false);
    RebuildTableModel();
    SelectRow(-1);
    UpdateCurrentLabel();
    SetStatusTextInternal("Cleared media bin for a new unsaved project session.", true);
}

void GLMediaBinPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLPanel::SerializeState(j, SerializeChild);
    SerializeProjectState(j);
}

void GLMediaBinPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
    // Unlike the project state: without "assets" the list stays and each entry is probed once.
    // A saved row outside the list selects nothing here too: Remove and Load act only on a
    // row that is drawn selected.
    if (const json* Saved = MediaBinSavedAssets(j)) {
        Assets.clear();
        for (const json& Element : *Saved)
            if (Element.is_string())
                (void)AddAssetPath(Element.get<std::string>(), false);
        if (Assets.empty())
            RebuildTableModel();
        UpdateCurrentLabel();
    }
    if (pPathInput)
        pPathInput->SetText(MediaBinPendingPath(j), false);
    SelectRow(MediaBinSavedRow(j));
    ShowRestoredSelection();
}

void GLMediaBinPanel::ShowRestoredSelection()
{
    // Syncing with nothing selected would empty the input and so lose the restored
    // "pending_path" every time: it only runs for a selected entry.
    if (SelectedAsset())
        SyncPathInputFromSelection();
}
