#pragma once
// GLCommandPalette: a searchable command launcher embedded in a window. Closed, it shows one
// trigger button; open, a search box, the result list with its scroll bar, a hint line and,
// when nothing matches, a "No matching commands" notice. Typing filters the enabled commands
// by an ASCII case-folded substring of "Label Keywords Category" (no ranking: the owner's
// order stays); activating a result reports its id and label and closes the palette. While
// open it claims the host window's whole content area, so that a left click outside it
// closes it. A composite panel: children under keys 0 to 5 (ids 35000 to 35005), restyled
// and laid out again every frame. Saves nothing. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLListBox;
class GLScrollBarV;
class GLSearchBox;
class GLStringListModel;

class GLCommandPalette : public GLPanel
{
public:
    struct Command
    {
        // Reported on activation, never shown or searched.
        int ID = 0;
        std::string Label;
        std::string Keywords;
        std::string Category;
        // A disabled command is never listed.
        bool bEnabled = true;
    };

    GLCommandPalette();
    explicit GLCommandPalette(int iChildWindowID);
    ~GLCommandPalette() override;

    // The panel dressed, the six children created and wired, the filter run; starts closed.
    bool Init() override;
    // Observers and the model released, then the panel's Destroy.
    void Destroy() override;
    // Restyles and lays out, then draws as a panel (the two-argument form reaches it too).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
    // While open, a left click outside the palette's own rectangle closes it.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Return, keypad Enter, Escape, Up and Down while open; everything else goes on.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    // Writes nothing, not even the children's states (the query is not kept).
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    // While open and hosted: the host window's whole content area.
    bool ContainsPoint(double X, double Y) const override;

    // Copied; refilters at once with the current query.
    void SetCommands(const std::vector<Command>& NewCommands);
    // Starts with an empty query (silently), the search field focused and the full list.
    void Open();
    // The query stays until the next Open.
    void Close();
    bool IsOpen() const { return bOpen; }

    std::string TriggerText = "Open Command Palette";
    std::string SearchPlaceholder = "Search commands...";
    // The activated command's ID and Label.
    Signal<int, std::string> SignalCommandTriggered;
    Signal<> SignalPaletteOpened;
    Signal<> SignalPaletteClosed;

    bool bOpen = false;
    // Observers of the children the panel owns.
    GLButton* pTriggerButton = nullptr;
    GLSearchBox* pSearchBox = nullptr;
    GLListBox* pListBox = nullptr;
    GLScrollBarV* pScrollBar = nullptr;
    GLLabel* pHintLabel = nullptr;
    GLLabel* pEmptyLabel = nullptr;
    // Display texts of the results, shared with the list box.
    std::shared_ptr<GLStringListModel> pFilteredModel;
    std::vector<Command> Commands;
    // Per result row, its command's index in Commands.
    std::vector<int> FilteredIndices;

private:
    void ApplyStyling();
    void UpdateLayout();
    void UpdateFilteredItems();
    void ActivateSelectedCommand();
    // Moves the selection by Step rows (Up -1, Down +1), silently, and refreshes the hint.
    void StepSelection(int Step);
    static std::string DisplayTextForCommand(const Command& Cmd);
    std::string HintTextForSelected() const;
};
