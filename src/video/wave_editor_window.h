#pragma once
// WaveEditorWindow: the "Wave Editor" application window. A GLWaveEdit under two rows of
// buttons: the widget itself opens, saves and edits nothing, so the window does ("Open...",
// "Save As...", "New", "Copy", "Cut", "Paste", "Delete", a gain percent with "Gain",
// "Play/Pause", "Stop"), with its messages in the status bar (and the log).
//
// "Open..." and "Save As..." share one file dialog in a window of its own, looked up by id on
// every use as the media bin does. "Save As..." is the dialog's save mode: a name field that
// proposes the document's name as ".ogg" (or ".mp3"), the format following the extension
// typed (another one is refused in the dialog), in the folder last saved into. The tab then
// carries the name saved under.
//
// Nothing is lost without an answer: closing a tab that holds unsaved edits, closing the
// window or quitting the desktop with such tabs asks first, one tab at a time, in a question
// over the window: "Save" (into the tab's own file when it is an Ogg or MP3 file that can be
// written, else through Save As), "Discard" or "Cancel" (Escape), which leaves everything
// as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glwindow.h"
#include "video/glwaveedit.h"

class GLButton;
class GLFileDialogPanel;
class GLPanel;
class GLQuestionOverlay;
class GLTextInput;
class Tarvik;

class WaveEditorWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Wave Editor";
    static constexpr const char* kTitle = "Wave Editor";
    static constexpr int kRootKey = 1;
    // The question asked before unsaved edits would go; above the root.
    static constexpr int kQuestionKey = 2;
    static constexpr int kDialogKey = 1;
    static constexpr int kSaveBitrateKbps = 192;
    // The dialog's window: this base plus the editor window's own id.
    static constexpr std::uint64_t kDialogWindowIdBase = 0x7fd00000ull;

    using GLWindow::GLWindow;
    bool Init() override;
    void Destroy() override;

    // Opens Path as the active tab (decoded, else the peaks over DurationSec) and says so.
    void OpenFile(const std::string& Path, const std::vector<float>& Peaks, double DurationSec);
    // Saves the active document to Path at kSaveBitrateKbps, the tab then carrying Path; the
    // outcome goes to the status bar.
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
    GLQuestionOverlay* GetQuestion() const { return pQuestion; }

    // Asks first while a tab holds unsaved edits; answers through Tarvik::AnswerUserClose.
    bool ConfirmUserClose(bool bQuit) override;
    // The question being asked, and above it the Save As it waits on, restored, raised and focused.
    void BringQuestionForward() override;
    // While the question asks, it has the keys and the text.
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override;
    bool HandleTextInput(const char* Text) override;
    // A Save As the question started that ended without a file cancels it.
    void BackgroundTick() override;

    // The window of the application that holds a wave editor, opened (under NewWindowId)
    // when there is none, raised either way.
    static WaveEditorWindow* OpenOrRaise(Tarvik& App, std::uint64_t NewWindowId);

private:
    // What the question is asked for.
    enum class CloseFlow
    {
        None,
        Tab,    // one tab's close box or menu
        Window, // the window's close box
        Quit,   // the desktop's quit
    };

    void Report(const std::string& Text);
    // The button's edit, or the editor's reason it would do nothing.
    void RunEdit(GLWaveEdit::EditAction Action);
    void ApplyGainFromInput();
    // Starts asking for Flow (Tab: about tab TabIndex), or widens the question being asked.
    void BeginCloseFlow(CloseFlow Flow, int TabIndex);
    // Asks about the next tab left, or ends the flow when none is.
    void AskNext();
    void AnswerQuestion(int Answer);
    // The asked tab saved: into its own file, or through Save As (false: waiting for it).
    bool SaveAskedTab();
    // The tab asked about is done with (saved or discarded).
    void FinishAskedTab();
    void EndCloseFlow(bool bProceed);
    // The Save As the question started ended: saved, or not.
    void AfterCloseSaveAs(bool bSaved);

    CloseFlow Flow = CloseFlow::None;
    // The tabs still to ask about, in order, and the one asked about now (-1: none).
    std::vector<int> FlowTabs;
    int AskedTab = -1;
    // The tab a tab's close is about.
    int FlowTabIndex = -1;
    // The tabs a window close or quit has been told to discard.
    std::vector<int> DiscardedTabs;
    bool bFlowAwaitsSaveAs = false;
    GLQuestionOverlay* pQuestion = nullptr; // owned by the window's children

    GLPanel* pRoot = nullptr;       // owned by the window's children
    GLWaveEdit* pEditor = nullptr;  // owned by the root panel
    GLTextInput* pGainInput = nullptr;
    bool bDialogSaves = false;
    std::string SaveFolder;
};
