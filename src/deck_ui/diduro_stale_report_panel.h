#pragma once
// DIDuroStaleReportPanel: the report the deck shows after removing playlist entries whose
// files are gone. A framed dialog over a dark backdrop: a title, "N stale entr(y/ies)
// removed.", a two-column table (playlist, file path; twice as wide as the table, so the
// horizontal bar reaches long paths; a name or path cut by its column or the table's edge
// gives up its middle to "..."), the save path input with "Save" and "Close". The deck
// fills it with ShowReport and hears back through the two signals; it writes no state.
//
// Saving never replaces a file: a taken name moves to the first free numbered name beside
// it, each one taken with O_CREAT | O_EXCL (services/numbered_file.h), so a file that
// appears meanwhile is skipped, not overwritten. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLScrollBarH;
class GLScrollBarV;
class GLTable;
class GLTableModel;
class GLTextInput;

class DIDuroStaleReportPanel : public GLPanel
{
public:
    struct Entry
    {
        std::string PlaylistName;
        std::string FilePath; // as the playlist held it
    };

    DIDuroStaleReportPanel();
    explicit DIDuroStaleReportPanel(int iChildWindowID);
    ~DIDuroStaleReportPanel() override;

    // Builds the tree (ids 18111 .. 18125) and ends hidden.
    bool Init() override;
    void Destroy() override;
    // Both table bars shown and taking input every frame, then the base.
    void Render(double DeltaX, double DeltaY) override;
    using GLPanel::Render;
    void MouseProcessing() override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    // --- The report --------------------------------------------------------------------------
    // Shows Entries (in order) and proposes DefaultSavePathIn in the save input.
    void ShowReport(const std::vector<Entry>& Entries, const std::filesystem::path& DefaultSavePathIn);
    // Hides without a signal.
    void HideReport();
    // Writes the report at Path, or beside it under the first free numbered name; ".txt"
    // when Path has no extension; the default path when Path names no file. WrittenPath and
    // ErrorMessage may be null; a write error after opening leaves ErrorMessage alone.
    bool SaveReportToPath(const std::filesystem::path& Path, std::filesystem::path* WrittenPath,
                          std::string* ErrorMessage) const;
    // The file's text: title, time stamp, then the entries grouped under their playlists.
    std::string BuildReportText() const;
    // "%Y-%m-%d %H:%M:%S", local time now.
    static std::string TimestampString();

    // --- Signals -----------------------------------------------------------------------------
    Signal<> SignalClosed;                  // once per "Close"
    Signal<std::string> SignalStatusChanged; // one sentence per save

    // --- Widgets (children of the tree; null outside Init .. Destroy) ------------------------
    GLPanel* pOverlay = nullptr;
    GLPanel* pDialog = nullptr;
    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pSummaryLabel = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pTableScrollV = nullptr;
    GLScrollBarH* pTableScrollH = nullptr;
    GLTextInput* pSavePathInput = nullptr;
    GLButton* pSaveButton = nullptr;
    GLButton* pCloseButton = nullptr;
    std::shared_ptr<GLTableModel> pTableModel;

    std::vector<Entry> ReportEntries;
    std::filesystem::path DefaultSavePath;

private:
    void BuildUi();
    void RebuildTable();
    void SaveFromInput();
    void EmitStatus(const std::string& Text) const;
    void CloseAndNotify();
};
