#pragma once
// KeybindEditorWindow: the tool window in which the user rebinds the input actions of the
// process-wide input manager (Input::GetManager()).
//
// A table lists every action with its category, name, first two bindings and a conflict
// mark; a search box filters it. Clicking a Primary or Secondary cell (or Enter on one)
// starts a capture: the next key, mouse button or wheel step becomes that slot's binding.
// While capturing, the window reports IsInputCaptureActive, so the application hands it raw
// keys and clicks. A binding another action already uses waits for Enter (take it away from
// the others), K (keep it on both) or Escape. Every change goes to the live manager at once;
// Save writes the key-binding file, Cancel reloads it, Import and Export use the fixed files
// "keybindings-import.json" and "keybindings-export.json" in the runtime "state" folder.
//
// GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "services/input_actions.h"
#include "ui/glwindow.h"

class GLButton;
class GLLabel;
class GLScrollBarV;
class GLSearchBox;
class GLTable;

class KeybindEditorWindow : public GLWindow
{
public:
    struct RowRef
    {
        std::string ActionID;
        int Slot = 0;
    };

    static constexpr const char* kRegistryName = "Keybinds";
    static constexpr int kBaseChildID = 89100;

    KeybindEditorWindow();
    explicit KeybindEditorWindow(std::uint64_t inWindowID);
    ~KeybindEditorWindow() override;

    bool Init() override;
    // Drops the eleven child pointers, then the base's Destroy.
    void Destroy() override;
    void Render(double deltaX, double deltaY) override;
    // During a capture: the clicked button or wheel step is the binding (a left click on
    // Clear Binding clears instead). Otherwise the base's click handling.
    void EventMouseClick(int buttonID, double x, double y) override;
    void EventMouseRelease(int buttonID, double x, double y) override;
    bool HandleGlobalKey(int keySym, bool shiftMod, bool controlMod, bool altMod) override;
    bool IsInputCaptureActive() const override { return bCapturing; }
    bool IsCapturing() const { return bCapturing; }

    // "state/keybindings-import.json" and "state/keybindings-export.json" under the runtime
    // folder.
    static std::string ImportPath();
    static std::string ExportPath();

private:
    friend struct KeybindEditorAccess; // tests

    void RebuildTable();
    // Gives the search row the height its text needs at the theme's size, held to the window;
    // the table starts below it.
    void FitSearchRow();
    // Gives the status label the lines its hints need at the window's width; the table ends
    // above it.
    void FitStatusLabel();
    // Whole rows in the table's body, however high it is.
    void FitTableRows();
    // Columns as wide as their texts where the table has the room; the table elides texts
    // wider than their column in the middle.
    void FitTableColumns();
    // The selected Primary (slot 0) or Secondary (slot 1) cell's action; false without one.
    bool SelectedBindingCell(std::string& ActionID, int& Slot) const;
    void BeginCaptureForSelection();
    void ApplyCapturedKey(int keySym, bool shiftMod, bool controlMod, bool altMod);
    void ApplyCapturedBinding(const Input::Binding& binding);
    void CommitBinding(const Input::Binding& binding, bool replaceConflicts);
    void EndCapture();
    void ClearCapturedBinding();
    bool ClearSelectedBinding();
    void ResetSelectedAction();
    void RestoreDefaults();
    void SaveChanges();
    void CancelChanges();
    void ImportBindings();
    void ExportBindings();
    void SetStatus(const std::string& text);

    GLSearchBox* pSearch = nullptr;
    GLTable* pTable = nullptr;
    GLScrollBarV* pScroll = nullptr;
    GLLabel* pStatus = nullptr;
    GLButton* pResetAction = nullptr;
    GLButton* pClearBinding = nullptr;
    GLButton* pDefaults = nullptr;
    GLButton* pSave = nullptr;
    GLButton* pCancel = nullptr;
    GLButton* pImport = nullptr;
    GLButton* pExport = nullptr;
    // The status label's size in its style; FitStatusLabel may draw it smaller.
    int StatusLabelFontPx = 0;
    std::vector<RowRef> RowRefs;
    std::string SearchText;
    bool bDirty = false;
    bool bCapturing = false;
    bool bPendingConflict = false;
    std::string CaptureActionID;
    int CaptureSlot = 0;
    Input::Binding PendingConflictBinding;
    std::vector<std::string> PendingConflictActions;
    // The capture began on a press of the left button that is still held: the application
    // hands that same press to the capturing window too, and it is no binding.
    bool bIgnoreStartingPress = false;
};
