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

    // --- Life cycle -------------------------------------------------------------------
    // Title, status bar and colours, the settings, the view (id 43001) over the whole
    // content area with focus and the smallest size its page needs, then the drives; no scan
    // starts.
    bool Init() override;
    // Stops the clipboard read, saves the settings, stops every worker, then the base
    // destroys the view.
    void Destroy() override;
    // A finished paste, the view's placement, the completion notices, the smallest size and
    // the tool summary in the status bar, then the frame.
    void Render(double DeltaX, double DeltaY) override;

    // --- Input ------------------------------------------------------------------------
    // Without a field: e eject, r rescan, s scan, Space/Return rip, c cancel (Control or Alt:
    // not consumed). With a field: Ctrl+V / Shift+Insert paste, Escape leaves unsaved,
    // Return saves, Backspace/Delete remove the last character; every other key is consumed.
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override;
    // Appends one typed byte to the active field (UTF-8 arrives a byte at a time); true when
    // it went into a field. A settings field saves after every byte.
    bool HandleTextInputChar(char c);
    // Typed text holding a multi-byte character, which the toolkit never offers byte by byte:
    // every byte goes through HandleTextInputChar. ASCII text is left to the view.
    bool HandleTextInput(const char* Text) override;
    // Makes Field receive typed characters and gives the view focus.
    void SetActiveField(TextField Field);
    // Starts a clipboard read (after applying a finished one); its text arrives in a later frame.
    bool PasteClipboard();
    // Feeds a finished clipboard read into the active field, tabs and line ends dropped, and
    // saves once; dropped when no field is active.
    void ApplyClipboardRequest();

    // --- Selection and settings actions (each action saves the settings) ---------------
    // Leaves the field, selects Index clamped to 0..drives (the settings tab), saves.
    void SelectTab(int Index);
    // Flips a track's selection under the drive's lock; invalid indices do nothing.
    void ToggleTrack(int DriveIndex, int TrackIndex);
    void CycleCodec();
    void CycleOverwriteMode();
    void AdjustOggQuality(int Step);
    // 128, 160, 192, 256, 320 and round; any other value becomes 128.
    void CycleMp3Bitrate();
    void AdjustFlacCompression(int Step);
    void ToggleMetadataLookup();
    void ToggleEjectAfterRip();
    void ToggleVerifyAfterRip();
    // Saves the settings and starts a rip of the selected drive; nothing for the placeholder.
    void RipSelectedDrive();
    // Asks the selected drive's worker to stop and logs it.
    void CancelSelectedDrive();

    // --- Completion notice -----------------------------------------------------------
    // Announces each drive's completed rip once (every frame).
    void CheckRipCompletionNotifications();
    // Plays the completion sound, then queues the "CD Rip Complete" toast.
    void NotifyRipComplete(const std::string& DriveName, int SavedTracks);
    // The sound file through an external player or SDL, else the synthesised chime.
    static void PlayRipCompleteSound();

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

    // The view's child key and widget id.
    static constexpr int kViewKey = 1;
    static constexpr unsigned long kViewId = 43001;

private:
    // The view over the whole content area.
    void PlaceView();
    // The smallest window that shows the view's drive page whole at the current text size.
    void UpdateMinimumSize();
    // The selected drive when it is a real one (not the placeholder), else null.
    CDRipDriveState* SelectedRealDrive();
    // Appends one byte to the active field without saving; HandleTextInputChar's result.
    bool AppendTypedByte(char c);

    // Continuation bytes still due for the last typed lead byte, and whether that character
    // was refused at the field's limit (its remaining bytes are then dropped too).
    int TypedContinuationBytes = 0;
    bool bDroppingTypedCharacter = false;
};
