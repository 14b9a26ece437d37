// Stale playlist entries: the question before the cleanup, the cleanup of every playlist
// (one existence test per entry, on the main thread, no undo), and the report window 18109
// that lists what went. The window belongs to the application and may outlive the panel:
// its slots hold only a weak reference to the panel's StaleReportLifetime.
#include "deck_ui/gldeckpanel.h"

#include <cstdio>
#include <system_error>

#include "core/core.h"
#include "core/tarvik.h"
#include "deck_ui/diduro_stale_report_panel.h"
#include "ui/glwindow.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kStaleReportWindowId = 18109;
constexpr int kStaleReportPanelKey = 1;
constexpr int kStaleReportPanelId = 18111;

void StaleHideReport(GLWindow* Window, DIDuroStaleReportPanel* Report)
{
    if (Window)
        Window->bActive = Window->bVisible = false;
    if (Report)
        Report->HideReport();
}

} // namespace

void DIDuroPanel::OpenRefreshPlaylistsConfirmationDialog()
{
    ActiveConfirmationDialogMode = ConfirmationDialogMode::RefreshStalePlaylists;
    ConfirmationDialogTitle = "Remove stale files from all playlists?\n(Make sure your music drive is mounted)";
    UpdateDeleteConfirmDialogVisibility(true);
}

bool DIDuroPanel::RefreshPlaylistsForMissingFiles()
{
    LastStaleRemovalReport.clear();
    std::vector<PlaylistTrackSnapshot> Stale;
    for (std::size_t I = 0; I < PlaylistManager.Playlists.size(); ++I) {
        const DIDuroPlaylist& Playlist = PlaylistManager.Playlists[I];
        for (std::size_t J = 0; J < Playlist.Tracks.size(); ++J) {
            const DIDuroTrackEntry& Track = Playlist.Tracks[J];
            // Only existence counts: an unreadable file stays, a status that cannot be read
            // (an unmounted drive, a folder that may not be searched) makes the entry stale.
            std::error_code Error;
            const bool bExists = !Track.FullPath.empty() && fs::exists(fs::status(Track.FullPath, Error)) && !Error;
            if (bExists)
                continue;
            Stale.push_back({static_cast<int>(I), static_cast<int>(J), Track});
            LastStaleRemovalReport.push_back({Playlist.Name, Track.FullPath});
        }
    }
    if (Stale.empty()) {
        StaleHideReport(pStaleReportWindow, pStaleReportPanel);
        SetStatus("No stale playlist entries found.");
        return false;
    }
    if (!RemovePlaylistSnapshotTracks(Stale)) {
        StaleHideReport(pStaleReportWindow, pStaleReportPanel);
        SetStatus("Failed to remove stale playlist entries.");
        return false;
    }
    const std::size_t Count = Stale.size(); // found, not necessarily removed
    SetStatus("Removed " + std::to_string(Count) + " stale playlist entr" + (Count == 1 ? "y" : "ies") + ".");
    ShowStaleRemovalReport(LastStaleRemovalReport);
    return true;
}

fs::path DIDuroPanel::DefaultStaleRemovalReportPath() const
{
    const fs::path Directory = RuntimeDeckDirectory();
    std::error_code Ignored;
    fs::create_directories(Directory, Ignored);
    for (int N = 0; N <= 99999; ++N) {
        char Name[64];
        std::snprintf(Name, sizeof(Name), "stale-removal-report%05d.txt", N);
        const fs::path Candidate = Directory / Name;
        std::error_code Error;
        const fs::file_status Status = fs::status(Candidate, Error);
        if (Status.type() == fs::file_type::not_found || (Error && Status.type() == fs::file_type::none))
            return Candidate;
    }
    return Directory / "stale-removal-report00000.txt";
}

GLWindow* DIDuroPanel::EnsureStaleRemovalReportWindow()
{
    Tarvik* App = p ? p->pTarvik : nullptr;
    if (!App)
        return nullptr;
    const auto FindPanel = [](GLWindow* Window) {
        return dynamic_cast<DIDuroStaleReportPanel*>(Window->GetChild(kStaleReportPanelKey));
    };
    if (GLWindow* Existing = App->GetWindow(kStaleReportWindowId)) {
        pStaleReportWindow = Existing;
        pStaleReportPanel = FindPanel(Existing);
        // A deck made again finds the window of the one before it: the old slots are dead,
        // so this panel connects its own (once).
        ConnectStaleReportSlots();
        return Existing;
    }
    GLWindow* Window = App->EmplaceWindow<GLWindow>(kStaleReportWindowId);
    Window->sTitleBarText = "Stale Removal Report";
    Window->bHasStatusBar = false;
    Window->MinWidthPx = 820.0;
    Window->MinHeightPx = 560.0;
    Window->bResizable = true;
    Window->bDraggable = true;
    Window->X1 = -0.62, Window->Y1 = 0.56, Window->X2 = 0.62, Window->Y2 = -0.56;
    Window->EmplaceChild<DIDuroStaleReportPanel>(kStaleReportPanelKey, kStaleReportPanelId);
    pStaleReportWindow = Window;
    pStaleReportPanel = FindPanel(Window);
    ConnectStaleReportSlots();
    return Window;
}

void DIDuroPanel::ConnectStaleReportSlots()
{
    if (!pStaleReportPanel || StaleReportSlotsPanel == pStaleReportPanel)
        return;
    StaleReportSlotsPanel = pStaleReportPanel;
    // The window outlives this panel: a slot that runs after it is gone does nothing.
    const LifetimeToken::WeakRef Alive = StaleReportLifetime.Weak();
    pStaleReportPanel->SignalClosed.connect([this, Alive] {
        if (!LifetimeToken::Alive(Alive))
            return;
        if (pStaleReportWindow)
            pStaleReportWindow->bActive = pStaleReportWindow->bVisible = false;
        EnsureKeyboardPaneFocus();
    });
    pStaleReportPanel->SignalStatusChanged.connect([this, Alive](std::string Text) {
        if (LifetimeToken::Alive(Alive))
            SetStatus(Text);
    });
}

void DIDuroPanel::ShowStaleRemovalReport(const std::vector<StaleRemovalReportEntry>& Entries)
{
    GLWindow* Window = EnsureStaleRemovalReportWindow();
    if (!Window || !pStaleReportPanel)
        return;
    std::vector<DIDuroStaleReportPanel::Entry> Rows;
    Rows.reserve(Entries.size());
    for (const StaleRemovalReportEntry& E : Entries)
        Rows.push_back({E.PlaylistName, E.FilePath});
    pStaleReportPanel->ShowReport(Rows, DefaultStaleRemovalReportPath());
    Window->bActive = Window->bVisible = true;
    if (p && p->pTarvik)
        p->pTarvik->PresentForAnswer(Window->WindowID);
}
