#pragma once
// WaveEditorWindow: the "Wave Editor" application window. A GLWaveEdit under two rows of
// buttons: the widget itself opens, saves and edits nothing, so the window does ("Open...",
// "Save As...", "New", "Copy", "Cut", "Paste", "Delete", a gain percent with "Gain",
// "Play/Pause", "Stop"), with its messages in the status bar (and the log).
//
// "Open..." and "Save As..." share one file dialog in a window of its own, looked up by id on
// every use as the media bin does. "Save As..." is the dialog's save mode: a name field that
// proposes the document's name as ".ogg" (or ".mp3"), the format following the extension
// typed (another one is refused in the dialog), in the folder last saved into.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glwindow.h"

class GLButton;
class GLFileDialogPanel;
class GLPanel;
class GLTextInput;
class GLWaveEdit;
class Tarvik;

class WaveEditorWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Wave Editor";
    static constexpr const char* kTitle = "Wave Editor";
    static constexpr int kRootKey = 1;
    static constexpr int kDialogKey = 1;
    static constexpr int kSaveBitrateKbps = 192;
    // The dialog's window: this base plus the editor window's own id.
    static constexpr std::uint64_t kDialogWindowIdBase = 0x7fd00000ull;

    using GLWindow::GLWindow;
    bool Init() override;
    void Destroy() override;

    // Opens Path as the active tab (decoded, else the peaks over DurationSec) and says so.
    void OpenFile(const std::string& Path, const std::vector<float>& Peaks, double DurationSec);
    // Saves the active document to Path at kSaveBitrateKbps; the outcome goes to the status bar.
    bool SaveTo(const std::string& Path);
    // The file dialog, picking a file to open or a name to save under.
    void OpenFileDialog(bool bForSaving);
    // The folder last saved into ("save_folder"): where the next Save As starts.
    void SerializeExtraState(nlohmann::json& State) const override;
    void ApplyExtraState(const nlohmann::json& State) override;
    const std::string& GetSaveFolder() const { return SaveFolder; }
    std::uint64_t DialogWindowId() const { return kDialogWindowIdBase + WindowID; }
    GLFileDialogPanel* FindFileDialog() const;
    GLWaveEdit* GetEditor() const { return pEditor; }

    // The window of the application that holds a wave editor, opened (under NewWindowId)
    // when there is none, raised either way.
    static WaveEditorWindow* OpenOrRaise(Tarvik& App, std::uint64_t NewWindowId);

private:
    void Report(const std::string& Text);
    void ApplyGainFromInput();

    GLPanel* pRoot = nullptr;       // owned by the window's children
    GLWaveEdit* pEditor = nullptr;  // owned by the root panel
    GLTextInput* pGainInput = nullptr;
    bool bDialogSaves = false;
    std::string SaveFolder;
};
