#pragma once
// The CD ripper's top-level window: the live rip settings, one working state per optical
// drive (each with at most one worker thread), and the settings file they persist in.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_internal.h"
#include "services/desktop_clipboard.h"
#include "ui/glwindow.h"

class AudioCDRipperView;

class AudioCDRipperWindow : public GLWindow
{
public:
    // The editable texts; a typed character is taken while the text is shorter than its limit.
    enum class TextField
    {
        None = 0,
        OutputDirectory = 1, // 512 bytes
        NamingTemplate = 2,  // 512
        CddbEmail = 3,       // 160
        AlbumArtist = 4,     // 160, of the selected drive
        AlbumTitle = 5,      // 160
        Year = 6,            // 16
        Genre = 7,           // 64
    };

    AudioCDRipperWindow();
    explicit AudioCDRipperWindow(std::uint64_t ID);
    // Stops every worker before the drive states go.
    ~AudioCDRipperWindow() override;

    // --- Settings file --------------------------------------------------------------
    // <runtime directory>/state/diduro_cd_ripper.json.
    std::filesystem::path SettingsPath() const;
    // Defaults first (output folder "rips" in the runtime directory, lookup on), then
    // every key the file holds, clamped; a key of the wrong type ends the reading. Silent.
    void LoadSettings();
    // The whole file, atomically; "last_selected_drive" is the selected tab. Failures are
    // silent and the next save tries again.
    void SaveSettings();

    // --- Drives -----------------------------------------------------------------------
    // Stops every worker and rebuilds the drive states from a fresh discovery (identifiers
    // always of discovery 1); a placeholder stands in when no drive exists. Starts no scan.
    void RescanDrives();
    // The state at SelectedTab when that is a drive, else null.
    CDRipDriveState* SelectedDriveState();
    const CDRipDriveState* SelectedDriveState() const;
    // Runs eject on the selected drive here on the main thread and logs what it said;
    // nothing for the placeholder or while the drive's worker runs.
    void EjectSelectedDrive();

    // --- Scans -----------------------------------------------------------------------
    // Starts a scan of the selected drive; nothing for the placeholder.
    void ScanSelectedDrive();
    // Starts the scan worker on State with a copy of the settings; nothing while its worker runs.
    void StartScanWorker(CDRipDriveState& State);
    // Applies candidate EntryIndex to State (non-empty fields, trimmed titles); the caller
    // holds State.Mutex.
    static void ApplyCddbEntryToState(CDRipDriveState& State, int EntryIndex);
    // Applies candidate EntryIndex of the selected drive and logs it; an invalid index does nothing.
    void SelectCddbEntry(int EntryIndex);
    // Applies the selected drive's next candidate, wrapping to the first.
    void CycleCddbEntry();

    // --- Rips ------------------------------------------------------------------------
    // Starts the rip worker on State with its own copy of the settings; nothing while a scan
    // or rip of that drive runs (a finished worker is joined first).
    static void StartRipWorker(CDRipDriveState& State, CDRipSettings SettingsSnapshot);

    // --- Workers and tools ----------------------------------------------------------
    // Cancels every drive's worker and joins them one after the other.
    void StopAllWorkers();
    // "cdparanoia: <path> | ffmpeg: <path> | curl/CDDB: <path>", "missing" for a tool not on PATH.
    std::string ToolSummary() const;

    CDRipSettings Settings;
    std::vector<std::unique_ptr<CDRipDriveState>> Drives; // tab order
    AudioCDRipperView* View = nullptr; // owned by the child map
    int SelectedTab = 0; // 0..N-1 a drive, N the settings tab
    TextField ActiveField = TextField::None;
    DesktopClipboard::TextRequest ClipboardRequest;
};
