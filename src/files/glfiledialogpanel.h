#pragma once
// GLFileDialogPanel: chooses one file, several files, one folder, or a name to save under. One directory at a time
// as a four-column table, a location field above it, navigation and confirm buttons, a status
// line and a per-mode hint. A host puts it in a top-level window of its own, runs Init,
// connects the signals and calls OpenAtPath each time it shows the dialog; a choice or a
// cancel hides that window (HideParentOnComplete). UI thread only; the listing is read
// synchronously whenever it is out of date.
//
// Its size format and home directory differ on purpose from the browser's and the
// Commander's: the dialog keeps the texts its users know.

#include <cstdint>
#include <filesystem>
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
class TTF;

class GLFileDialogPanel : public GLPanel
{
public:
    // A fixed underlying type: callers may pass any stored number, and an unknown one acts
    // as OpenFile.
    enum SelectionMode : int
    {
        OpenFile = 0,
        OpenMultipleFiles = 1,
        SelectFolder = 2,
        // A name typed under the listing, in the current folder: a file that may not exist yet.
        SaveFile = 3,
    };

    struct FileEntry
    {
        std::string Name; // the real bytes; shown with U+FFFD for what is not UTF-8
        std::string Path; // canonical: links resolved
        std::string TypeLabel;
        std::string SizeLabel;
        std::string ModifiedLabel;
        bool bDirectory = false;
        bool bReadable = true;
    };

    // The hint row's height while the hint fits on one line.
    static constexpr double kHintRowPx = 38.0;

    GLFileDialogPanel();
    explicit GLFileDialogPanel(int iChildWindowID);
    ~GLFileDialogPanel() override;

    bool Init() override;
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    const char* GetStateType() const override { return "file_dialog_panel"; }
    void MouseProcessing() override;

    // A directory opens as it is; anything else opens its folder with it selected.
    void OpenAtPath(const std::string& Path);
    // Reads the current directory again, now.
    void RefreshDirectoryListing();
    // What the dialog would choose now, by mode.
    std::vector<std::string> GetSelectedFilePaths() const;
    std::string GetSelectedFilePath() const;
    // Another mode clears the selection; the same mode keeps it.
    void SetSelectionMode(SelectionMode Mode);
    // SaveFile's name field.
    void SetSaveName(const std::string& Name);
    std::string GetSaveName() const;
    SelectionMode GetSelectionMode() const { return CurrentSelectionMode; }

    const std::string& GetCurrentDirectory() const { return CurrentDirectory; }
    const std::string& GetSelectedPath() const { return SelectedPath; }
    const std::string& GetStatusText() const { return StatusText; }
    const std::vector<FileEntry>& GetEntries() const { return Entries; }

    // Typed paths: without leading and trailing spaces, tabs, CRs and LFs; canonical is
    // absolute and weakly canonical, "" for blank text. The media bin keys its entries by the
    // same rule.
    static std::string TrimCopy(const std::string& Text);
    static std::string CanonicalizePath(const std::string& Path);

    bool HideParentOnComplete = true;
    // SaveFile: the extensions a name may end in (lower case, with the dot); empty takes any.
    std::vector<std::string> SaveExtensions;
    Signal<std::string> SignalFileChosen;
    Signal<std::vector<std::string>> SignalFilesChosen;
    Signal<> SignalCancelled;
    Signal<std::string> SignalStatusChanged;

private:
    friend struct GLFileDialogPanelTestAccess;

    // Structure, labels, status (glfiledialogpanel.cpp).
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleButton(GLButton* pButton) const;
    void StyleTextInput(GLTextInput* pInput) const;
    void StyleTable(GLTable* pTarget) const;
    void SyncSelectionModeLabels();
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    void CancelDialog();
    void HideParentWindow();

    // Listing, selection and navigation (glfiledialogpanel_ops.cpp).
    void EnsureUiUpToDate();
    void RebuildTableModel();
    // The table's columns sized to the listing as last laid out: Type, Size and Modified as
    // wide as their widest text (sizes and times are never cut), Name the rest; the table
    // cuts the names in sight together, so names alike but for their middle keep where they
    // differ. The hint wraps, its row as high as its lines. Again when the listing or the
    // width changes.
    void FitTableToContent();
    void FitHintToWidth(TTF& Font);
    void RefitAfterLayout();
    void SyncSelectionFromTable();
    int SelectedEntryIndex() const;
    const FileEntry* SelectedEntry() const;
    FileEntry* SelectedEntry();
    void OpenSelectedPath();
    void EnterSelectedEntry();
    void NavigateToPath(const std::string& Path, bool bPreserveFileSelection);
    void NavigateFromLocationInput(bool bAcceptFile);
    void NavigateToParent();
    // SaveFile's choice: the typed name in the current folder, or why not (status).
    void ChooseSavePath();
    // SaveExtensions as words: ".ogg or .mp3".
    std::string SaveEndings() const;
    // A directory becomes the current one, nothing selected, listed now; false otherwise.
    bool ListIfDirectory(const std::filesystem::path& Target);
    // What the user typed is resolved against the current directory, else the home one.
    std::string BaseDirectory() const;

    // Raw HOME, or "/" when it is unset or empty.
    static std::string HomeDirectoryPath();
    static std::string FormatFileSize(std::uint64_t Size);
    static std::string FormatModifiedTime(std::filesystem::file_time_type Time);
    static std::filesystem::path ResolveUserPath(const std::string& Text, const std::filesystem::path& BaseDirectory);

    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pLocationLabel = nullptr;
    GLTextInput* pLocationInput = nullptr;
    GLButton* pRootButton = nullptr;
    GLButton* pHomeButton = nullptr;
    GLButton* pUpButton = nullptr;
    GLButton* pRefreshButton = nullptr;
    GLButton* pOpenButton = nullptr;
    GLButton* pCancelButton = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pTableScroll = nullptr;
    GLLabel* pStatusLabel = nullptr;
    GLLabel* pHintLabel = nullptr;
    // The name row, shown in SaveFile mode only.
    GLPanel* pNameRow = nullptr;
    GLLabel* pNameLabel = nullptr;
    GLTextInput* pNameInput = nullptr;
    std::shared_ptr<GLTableModel> pTableModel;
    std::string CurrentDirectory;
    std::string SelectedPath;
    std::vector<FileEntry> Entries;
    std::string StatusText;
    bool bRefreshPending = true;
    bool bSyncingUi = false;
    SelectionMode CurrentSelectionMode = OpenFile;
    // The directory the table's cell range was made in: a listing of another one clears it.
    std::string ListedDirectory;
    bool bTableFitPending = true;
    double FittedTableWidthPx = -1.0;
    int FittedCellPx = 0;
    double FittedHintWidthPx = -1.0;
    std::string FittedHintText;
};
