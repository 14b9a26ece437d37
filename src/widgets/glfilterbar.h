#pragma once
// GLFilterBar: a one-row filter strip. A search box (key 0, id 30000), a sort button that
// steps through the owner's sort options (key 1, id 30001), a "Reset" button (key 2, id 30002)
// and checkable chips (chip i under key 100 + i, id 30100 + i), laid out again every frame.
// It owns no data of the view it filters: it reports every change by signal and answers for
// the search text, the active sort label and the checked chips' values. A chip is named
// everywhere by its effective value: Value, or Label when Value is empty.
//
// Saves "active_sort_index" and "checked_chip_values". Saved state applied before the sort
// options or the chips exist waits for them and is applied silently when they come. Only the
// first 200 chips get buttons (the reserved keys 100 to 299); the others are still reported,
// saved and reset. An owner may call SetChips from SignalChipToggled: the emitting chip is
// retired by the panel, not deleted under its own call. GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLSearchBox;
class GLToggleButton;

class GLFilterBar : public GLPanel
{
public:
    struct Chip
    {
        std::string Label;
        // Reported in place of Label when not empty.
        std::string Value;
        bool bChecked = false;
    };
    // Chips that get a button: the keys 100 to 299.
    static constexpr size_t kMaxChipButtons = 200;

    GLFilterBar();
    explicit GLFilterBar(int iChildWindowID);
    ~GLFilterBar() override;

    // The panel dressed; the search box, sort and reset buttons created, styled and wired.
    bool Init() override;
    // Forgets the chip buttons and observers, then the panel's Destroy. Chips, sort options
    // and the active index survive.
    void Destroy() override;
    // Placeholder, sort text and layout refreshed, then drawn as a panel (the two-argument form
    // reaches it too).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    // Silent; see the header comment for state that comes before the options or chips.
    void ApplyExtraState(const json& j) override;

    // Copied; the chip buttons are rebuilt. Emits nothing.
    void SetChips(const std::vector<Chip>& NewChips);
    // Copied; ActiveIndex clamped into them (0 without options). With bEmitSignal and at least
    // one option SignalSortChanged fires, changed or not.
    void SetSortOptions(const std::vector<std::string>& NewSortOptions, int ActiveIndex, bool bEmitSignal);
    void SetSearchText(const std::string& Text, bool bEmitSignal);
    std::string GetSearchText() const;
    // Empty when the index lies outside the options.
    std::string GetActiveSort() const;
    // Effective values of the checked chips, in chip order.
    std::vector<std::string> GetActiveChipValues() const;
    static const std::string& EffectiveValue(const Chip& C) { return C.Value.empty() ? C.Label : C.Value; }

    std::string Placeholder = "Filter...";
    Signal<std::string> SignalSearchChanged;
    Signal<std::string> SignalSearchSubmitted;
    // Effective value and new state.
    Signal<std::string, bool> SignalChipToggled;
    // The active label after a change.
    Signal<std::string> SignalSortChanged;
    // The end of a reset.
    Signal<> SignalFiltersCleared;

    // Observers of the children the panel owns.
    GLSearchBox* pSearch = nullptr;
    GLButton* pSortButton = nullptr;
    GLButton* pClearButton = nullptr;
    std::vector<Chip> Chips;
    std::vector<std::string> SortOptions;
    int ActiveSortIndex = 0;
    // Entry i belongs to chip i; at most kMaxChipButtons.
    std::vector<GLToggleButton*> ChipButtons;

protected:
    // The button of one chip, before its Init.
    virtual std::unique_ptr<GLToggleButton> MakeChipButton(int iChildWindowID);

private:
    void ApplyStyling();
    void UpdateLayout();
    void RebuildChipButtons();
    void UpdateSortButtonText();
    void SelectNextSort();
    void ClearAllFilters();
    void OnChipToggled(size_t Index, bool bChecked);
    // Checks every chip by membership in Values, buttons silently following.
    void CheckChipsFrom(const std::vector<std::string>& Values);

    // Saved state that came before the sort options or the chips.
    std::optional<std::int64_t> PendingSortIndex;
    std::optional<std::vector<std::string>> PendingCheckedValues;
};
