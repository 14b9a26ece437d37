#pragma once
// GLMediaBinPanel: the media files of a project in one table (file name, video description,
// length, whether the player's ".gaec" and ".gvtc" caches exist), a path input to add more,
// and "Load" into the main video window (id 3, looked up on every use, never held), which is
// brought in front with the keyboard focus, and opened first through OpenVideoWindow when it
// is closed. The owner keeps the list in its project (SerializeProjectState, ApplyProjectState,
// ClearProjectState) and answers SignalBrowseRequested; the panel writes no file itself.
//
// Files: glmediabinpanel.cpp (widgets, actions, states), glmediabinpanel_assets.cpp (paths,
// the probe through libavformat, the labels). Main thread only: a probe opens its file
// synchronously.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLScrollBarV;
class GLTable;
class GLTableModel;
class GLTextInput;

class GLMediaBinPanel : public GLPanel
{
public:
    // One entry; every string but Path is set by ProbeMediaMetadata, whatever the outcome.
    struct MediaAsset
    {
        std::string Path; // canonical (CanonicalizePath)
        std::string Name;
        std::string VideoLabel;
        std::string DurationLabel;
        double DurationSec = 0.0; // 0 when no length was found
        std::string CacheLabel;
        bool bExists = false; // at the last probe
        bool bHasStreams = false; // an audio or video stream, at the last probe
        std::string Refusal;      // why the probe would not open the file; empty when it did
    };

    GLMediaBinPanel();
    explicit GLMediaBinPanel(int iChildWindowID);
    ~GLMediaBinPanel() override;

    // ---- Widget ----------------------------------------------------------------------------
    bool Init() override;
    void Destroy() override;
    // Each draw and pointer pass first brings the "Current Source: " line up to date.
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void MouseProcessing() override;
    // "pending_path", "selected_row" and "assets" beside the panel's own keys. Restoring keeps
    // the list when "assets" is absent; a "selected_row" that names no entry selects nothing.
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    const char* GetStateType() const override { return "media_bin_panel"; }

    // ---- Project -----------------------------------------------------------------------------
    // The same three keys; applying always starts from an empty list, probes every entry again
    // and turns a row out of range into -1. Wrong types fall back to the defaults.
    void SerializeProjectState(json& j) const;
    void ApplyProjectState(const json& j);
    void ClearProjectState();

    // ---- Actions -----------------------------------------------------------------------------
    // Adds the main video window's file ("Add Current"); false when there is none or it is
    // already listed.
    bool AddCurrentSourceAsset();
    // Probes every entry again and rebuilds the table; sets no status.
    void RefreshAssetMetadata();
    // Puts Path into the path input (its own signal as bEmitSignal) and reports it.
    void SetPathInputText(const std::string& Path, bool bEmitSignal);
    // Where a file chooser should start: the typed path, the selected entry, the main video
    // window's file, else "".
    std::string BrowseSeedPath() const;
    // False, OutAsset untouched, when nothing is selected.
    bool GetSelectedAssetInfo(MediaAsset& OutAsset) const;
    const std::string& GetStatusText() const { return StatusText; }
    const std::vector<MediaAsset>& GetAssets() const { return Assets; }

    // ---- Paths, probe and labels (glmediabinpanel_assets.cpp) -------------------------------
    // Without leading and trailing spaces, tabs, carriage returns and line feeds (other control
    // characters stay).
    static std::string TrimCopy(const std::string& Text);
    // Absolute, links and dot steps of the existing part resolved, the rest lexically normal;
    // "" for blank text. Two paths name one entry when these are equal byte for byte.
    static std::string CanonicalizePath(const std::string& Path);
    // "m:ss" below an hour, else "h:mm:ss", rounded to whole seconds; "--:--" for anything not
    // positive and finite.
    static std::string FormatDurationLabel(double DurationSec);
    // "W+T", "T", "W" or "-" by the player's cache files for Path; "Missing" when !bExists.
    static std::string BuildCacheLabel(const std::string& Path, bool bExists);
    // Fills every field but Path; true when the file was opened and analysed.
    static bool ProbeMediaMetadata(MediaAsset& Asset);

    Signal<std::string> SignalStatusChanged;
    // "Open..." with BrowseSeedPath().
    Signal<std::string> SignalBrowseRequested;
    // Opens the main video window while none is open (the desktop's window registry); empty,
    // a load needs the window open.
    std::function<void()> OpenVideoWindow;
    // A load brought the main video window in front of the bin and gave it the keys.
    Signal<> SignalVideoWindowActivated;

    // "Current Source" as the main video window holds it; damage where it changed. The host
    // calls it every turn, so the line follows the video window without input.
    void UpdateCurrentLabel();

private:
    friend struct GLMediaBinPanelTestAccess;

    void RebuildTableModel();
    // The action row's buttons each at least as wide as their captions, where the row has
    // room for them.
    void FitActionRow();
    // The status row as tall as its wrapped text (up to four lines; a longer text loses the
    // middle of its names first, then its end, with a mark).
    void FitStatusLines();
    void SyncPathInputFromSelection();
    // After a restore: the selected entry's path in the input, else the saved pending path.
    void ShowRestoredSelection();
    // Names: the file names and paths in Text, which a status too long for its lines cuts
    // first.
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal, std::vector<std::string> Names = {});
    void AddPathFromInput();
    // False when Path is blank or already listed (then selected when bSelectAdded).
    bool AddAssetPath(const std::string& Path, bool bSelectAdded);
    // Why a path the user gives is not added: "" when it exists and holds audio or video.
    // Name: the file's name as the reason says it.
    static std::string RefusalFor(const std::string& Path, std::string& Name);
    void LoadSelectedAsset();
    void RemoveSelectedAsset();
    void SelectRow(int Row);
    int SelectedAssetIndex() const;
    const MediaAsset* SelectedAsset() const;
    MediaAsset* SelectedAsset();
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleButton(GLButton* pButton) const;
    void StyleTextInput(GLTextInput* pInput) const;
    void StyleTable(GLTable* pTarget) const;

    // Observers: owned by the panel or its three rows; null before Init and after Destroy.
    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pCurrentLabel = nullptr;
    GLLabel* pPathLabel = nullptr;
    GLTextInput* pPathInput = nullptr;
    GLButton* pBrowseButton = nullptr;
    GLButton* pAddPathButton = nullptr;
    GLButton* pAddCurrentButton = nullptr;
    GLButton* pLoadButton = nullptr;
    GLButton* pRemoveButton = nullptr;
    GLButton* pRefreshButton = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pTableScroll = nullptr;
    GLLabel* pStatusLabel = nullptr;
    GLLabel* pHintLabel = nullptr;
    std::shared_ptr<GLTableModel> pTableModel;
    // Row i of the table shows Assets[i]; paths canonical and distinct, in the order added.
    std::vector<MediaAsset> Assets;
    std::string StatusText;
    std::vector<std::string> StatusNames;
    // Set while the panel writes the path input from the selection.
    bool bSyncingUi = false;
};
