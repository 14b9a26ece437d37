/*
 * Builds a search box, two buttons and a run of chip toggles as children of the panel and turns
 * their signals into the bar's own. Chips, SortOptions and ActiveSortIndex hold the filter state
 * and the buttons mirror it, while the search text lives in the search box itself. A click changes
 * that state before it emits, so a slot that queries the bar sees the new values. State restored
 * through ApplyExtraState goes straight to the chips and options when they exist, and otherwise
 * waits in the two pending members until SetChips or SetSortOptions takes it.
 */
#include "widgets/glfilterbar.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kSearchKey = 0;
constexpr int kSortKey = 1;
constexpr int kResetKey = 2;
constexpr int kFirstChipKey = 100;
// The range has to span kMaxChipButtons keys: 299 - 100 + 1 = 200, so chip 199 gets key 299.
// RebuildChipButtons finds old buttons by walking this range, so one keyed beyond it would stay
// behind.
constexpr int kLastChipKey = 299;
constexpr int kFirstId = 30000;
constexpr int kFirstChipId = 30100;

// Fractions of the bar's width. The chips start right of the Reset button, which UpdateLayout ends
// at 0.66, so widening that button means moving this too.
constexpr double kChipAreaLeft = 0.68;
constexpr double kChipGap = 0.008;

void PlaceRow(GLChildWindow* Child, float X1, float X2)
{
    GLComposite::Place(Child, double(X1), 0.0, double(X2), 1.0);
}

// Clamped into 0..Count - 1 (Count > 0) without the wrap of a narrower read.
int ClampIndex(std::int64_t Index, size_t Count)
{
    // With Count 0 this would be -1, and std::clamp needs a low bound no greater than the high
    // one. With three options, 7 gives 2 and -4 gives 0.
    const std::int64_t Last = static_cast<std::int64_t>(Count) - 1;
    return static_cast<int>(std::clamp<std::int64_t>(Index, 0, Last));
}

// "active_sort_index" as a 64-bit integer: a signed or unsigned JSON integer (an unsigned one
// past the signed range held at its top); anything else, floats included, is no index.
std::optional<std::int64_t> ReadSortIndex(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto It = j.find("active_sort_index");
    if (It == j.end())
        return std::nullopt;
    // Tested first because is_number_integer is true for unsigned values as well. Read as signed,
    // one past the signed range would come out negative, and ClampIndex would pick the first
    // option instead of the last.
    if (It->is_number_unsigned()) {
        const std::uint64_t U = It->get<std::uint64_t>();
        return static_cast<std::int64_t>(std::min<std::uint64_t>(U, std::numeric_limits<std::int64_t>::max()));
    }
    if (It->is_number_integer())
        return It->get<std::int64_t>();
    return std::nullopt;
}

// The string elements of "checked_chip_values", or nothing when it is not an array.
std::optional<std::vector<std::string>> ReadCheckedValues(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto It = j.find("checked_chip_values");
    if (It == j.end() || !It->is_array())
        return std::nullopt;
    // Elements of other types are skipped. An empty array still gives an engaged result, which
    // matters while there are no chips: it replaces earlier pending values, whereas a missing
    // array leaves them alone.
    std::vector<std::string> Values;
    for (const auto& Element : *It)
        if (Element.is_string())
            Values.push_back(Element.get<std::string>());
    return Values;
}

} // namespace

GLFilterBar::GLFilterBar() = default;

GLFilterBar::GLFilterBar(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLFilterBar::~GLFilterBar() = default;

bool GLFilterBar::Init()
{
    GLPanel::Init();
    GLComposite::DressOverlay(*this, 6.0, 6.0);
    if (pBackgroundColor)
        pBackgroundColor->Alpha = 0.96f;

    AddChild(kSearchKey, std::make_unique<GLSearchBox>(kFirstId + kSearchKey), true);
    AddChild(kSortKey, std::make_unique<GLButton>(kFirstId + kSortKey), true);
    AddChild(kResetKey, std::make_unique<GLButton>(kFirstId + kResetKey), true);
    // Ownership has moved into the panel, so the observers are fetched back by key. The cast gives
    // null for a missing child or one of another type, hence the null checks before each use.
    pSearch = dynamic_cast<GLSearchBox*>(GetChild(kSearchKey));
    pSortButton = dynamic_cast<GLButton*>(GetChild(kSortKey));
    pClearButton = dynamic_cast<GLButton*>(GetChild(kResetKey));

    ApplyStyling();
    UpdateLayout();
    if (pSearch) {
        pSearch->Placeholder = Placeholder;
        // Passed on through the bar's own signals, so an owner can connect to the bar before Init
        // has created the search box.
        pSearch->SignalSearchChanged.connect([this](const std::string& Text) { SignalSearchChanged.emit(Text); });
        pSearch->SignalSearchSubmitted.connect(
            [this](const std::string& Text) { SignalSearchSubmitted.emit(Text); });
    }
    if (pSortButton)
        pSortButton->SignalButtonClick.connect([this] { SelectNextSort(); });
    if (pClearButton)
        pClearButton->SignalButtonClick.connect([this] { ClearAllFilters(); });
    return true;
}

void GLFilterBar::Destroy()
{
    // The panel owns the children, so the observers go before its Destroy. Afterwards
    // GetSearchText returns an empty string and SetSearchText does nothing.
    ChipButtons.clear();
    pSearch = nullptr;
    pSortButton = nullptr;
    pClearButton = nullptr;
    GLPanel::Destroy();
}

void GLFilterBar::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    // Placeholder, SortOptions and ActiveSortIndex are public and can change without a setter.
    // Copying them to the children here makes such a change show on the next frame.
    if (pSearch)
        pSearch->Placeholder = Placeholder;
    UpdateSortButtonText();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

std::unique_ptr<GLToggleButton> GLFilterBar::MakeChipButton(int iChildWindowID)
{
    return std::make_unique<GLToggleButton>(iChildWindowID);
}

void GLFilterBar::SetChips(const std::vector<Chip>& NewChips)
{
    Chips = NewChips;
    if (PendingCheckedValues) {
        // Moving out the contents leaves the optional engaged, so without the reset the next
        // SetChips would apply them again. This comes before the rebuild so that the new buttons
        // start with the restored ticks.
        const std::vector<std::string> Values = std::move(*PendingCheckedValues);
        PendingCheckedValues.reset();
        CheckChipsFrom(Values);
    }
    if (Chips.size() > kMaxChipButtons)
        Core::Info("GLFilterBar::SetChips(): %zu chips, buttons for the first %zu only\n", Chips.size(),
                   kMaxChipButtons);
    RebuildChipButtons();
    UpdateLayout();
}

void GLFilterBar::SetSortOptions(const std::vector<std::string>& NewSortOptions, int ActiveIndex, bool bEmitSignal)
{
    SortOptions = NewSortOptions;
    // An empty list leaves a pending index waiting for a later call.
    if (SortOptions.empty()) {
        ActiveSortIndex = 0;
        UpdateSortButtonText();
        return;
    }
    ActiveSortIndex = ClampIndex(ActiveIndex, SortOptions.size());
    // A restored index wins over the caller's ActiveIndex, but only once. A saved 5 with three
    // options becomes 2.
    if (PendingSortIndex) {
        ActiveSortIndex = ClampIndex(*PendingSortIndex, SortOptions.size());
        PendingSortIndex.reset();
    }
    UpdateSortButtonText();
    if (bEmitSignal)
        SignalSortChanged.emit(GetActiveSort());
}

void GLFilterBar::SetSearchText(const std::string& Text, bool bEmitSignal)
{
    if (pSearch)
        pSearch->SetText(Text, bEmitSignal);
}

std::string GLFilterBar::GetSearchText() const
{
    return pSearch ? pSearch->GetText() : std::string();
}

std::string GLFilterBar::GetActiveSort() const
{
    if (ActiveSortIndex < 0 || static_cast<size_t>(ActiveSortIndex) >= SortOptions.size())
        return std::string();
    return SortOptions[static_cast<size_t>(ActiveSortIndex)];
}

std::vector<std::string> GLFilterBar::GetActiveChipValues() const
{
    std::vector<std::string> Values;
    for (const Chip& C : Chips)
        if (C.bChecked)
            Values.push_back(EffectiveValue(C));
    return Values;
}

void GLFilterBar::SerializeExtraState(json& j) const
{
    j["active_sort_index"] = ActiveSortIndex;
    j["checked_chip_values"] = GetActiveChipValues();
}

void GLFilterBar::ApplyExtraState(const json& j)
{
    const std::optional<std::int64_t> SortIndex = ReadSortIndex(j);
    // Without options the saved index waits, and a state that has none leaves an earlier pending
    // one in place. With options, a missing index keeps the current choice, unlike the chips,
    // which lose their ticks when their array is missing.
    if (SortOptions.empty()) {
        ActiveSortIndex = 0;
        if (SortIndex)
            PendingSortIndex = SortIndex;
    } else if (SortIndex) {
        ActiveSortIndex = ClampIndex(*SortIndex, SortOptions.size());
    }

    std::optional<std::vector<std::string>> Values = ReadCheckedValues(j);
    if (Chips.empty()) {
        if (Values)
            PendingCheckedValues = std::move(Values);
    } else {
        // A state of the wrong shape unchecks every chip.
        CheckChipsFrom(Values ? *Values : std::vector<std::string>());
    }
    UpdateSortButtonText();
}

void GLFilterBar::CheckChipsFrom(const std::vector<std::string>& Values)
{
    for (size_t i = 0; i < Chips.size(); ++i) {
        // Matching goes by effective value, not position, so ticks survive a reordering and chips
        // sharing a value are ticked together. Values that match no chip are dropped.
        const std::string& Value = EffectiveValue(Chips[i]);
        Chips[i].bChecked = std::find(Values.begin(), Values.end(), Value) != Values.end();
        if (i < ChipButtons.size() && ChipButtons[i])
            ChipButtons[i]->SetChecked(Chips[i].bChecked, false);
    }
}

void GLFilterBar::RebuildChipButtons()
{
    for (int Key = kFirstChipKey; Key <= kLastChipKey; ++Key)
        if (GetChild(Key))
            RemoveChild(Key);
    ChipButtons.clear();
    const size_t Count = std::min(Chips.size(), kMaxChipButtons);
    for (size_t i = 0; i < Count; ++i) {
        const int Key = kFirstChipKey + static_cast<int>(i);
        std::unique_ptr<GLToggleButton> Made = MakeChipButton(kFirstChipId + static_cast<int>(i));
        if (!Made)
            continue;
        // Taken before the move below, which leaves Made empty.
        GLToggleButton* T = Made.get();
        AddChild(Key, std::move(Made), true);
        const Chip& C = Chips[i];
        // Both states show the same label, so only the colours and the indicator tell them apart.
        T->sTextOn = C.Label;
        T->sTextOff = C.Label;
        T->bAutoText = true;
        T->bShowIndicator = true;
        T->IndicatorRatio = 0.14;
        T->BorderWidth = 4.0;
        T->SetChecked(C.bChecked, false);
        using GLWidgetDraw::CopyRGB;
        CopyRGB(T->pButtonColorOn, 0.18f, 0.42f, 0.66f);
        CopyRGB(T->pButtonColorOnHover, 0.24f, 0.50f, 0.76f);
        CopyRGB(T->pButtonColorOff, 0.16f, 0.19f, 0.28f);
        CopyRGB(T->pButtonColorOffHover, 0.22f, 0.25f, 0.36f);
        CopyRGB(T->pIndicatorColorOn, 0.98f, 0.86f, 0.32f);
        CopyRGB(T->pIndicatorColorOff, 0.54f, 0.60f, 0.72f);
        // The slot carries the chip's index, so a toggle acts on whichever chip holds that place
        // when it fires. OnChipToggled checks the bound because the list may have shrunk.
        T->SignalToggled.connect([this, i](bool bChecked) { OnChipToggled(i, bChecked); });
        ChipButtons.push_back(T);
    }
}

void GLFilterBar::OnChipToggled(size_t Index, bool bChecked)
{
    if (Index >= Chips.size())
        return;
    Chips[Index].bChecked = bChecked;
    // Copied: a slot may replace the chips.
    const std::string Value = EffectiveValue(Chips[Index]);
    SignalChipToggled.emit(Value, bChecked);
}

void GLFilterBar::UpdateSortButtonText()
{
    if (!pSortButton)
        return;
    const std::string Active = GetActiveSort();
    pSortButton->sText = Active.empty() ? std::string("Sort") : "Sort: " + Active;
}

void GLFilterBar::SelectNextSort()
{
    if (SortOptions.empty())
        return;
    // A negative index counts as 0 and must do so before the unsigned cast. With three options the
    // clicks run 0, 1, 2, 0; a single option stays at 0 and is still reported.
    ActiveSortIndex = static_cast<int>((static_cast<size_t>(std::max(ActiveSortIndex, 0)) + 1) % SortOptions.size());
    UpdateSortButtonText();
    SignalSortChanged.emit(GetActiveSort());
}

// Works in a fixed order: search text, chips, then the closing signal. Each chip is reported, even
// one that was already unchecked or has no button, and the sort choice stays as it is.
void GLFilterBar::ClearAllFilters()
{
    if (pSearch)
        pSearch->SetText(std::string(), true);
    // Bounds and buttons read afresh: a slot may replace the chips meanwhile.
    for (size_t i = 0; i < Chips.size(); ++i) {
        Chips[i].bChecked = false;
        // Set silently, since the chip is reported just below; a button that emitted here would
        // reach OnChipToggled and report it twice.
        if (i < ChipButtons.size() && ChipButtons[i])
            ChipButtons[i]->SetChecked(false, false);
        const std::string Value = EffectiveValue(Chips[i]);
        SignalChipToggled.emit(Value, false);
    }
    SignalFiltersCleared.emit();
}

void GLFilterBar::ApplyStyling()
{
    if (pSearch)
        pSearch->Placeholder = Placeholder;
    const GLColor Pressed(0.92f, 0.58f, 0.18f, 1.0f);
    if (GLButton* B = pSortButton) {
        B->sText = "Sort";
        B->Alignment = GLButton::TextAlignCenter;
        B->TextPaddingPx = 6.0;
        GLThemeStyles::ApplyButtonPalette(B, GLColor(0.20f, 0.28f, 0.40f, 1.0f), Pressed, nullptr, nullptr);
    }
    if (GLButton* B = pClearButton) {
        B->sText = "Reset";
        B->Alignment = GLButton::TextAlignCenter;
        B->TextPaddingPx = 6.0;
        GLThemeStyles::ApplyButtonPalette(B, GLColor(0.22f, 0.24f, 0.30f, 1.0f), Pressed, nullptr, nullptr);
    }
    // Runs last so that the plain "Sort" set above gives way to the active label when there is
    // one.
    UpdateSortButtonText();
}

void GLFilterBar::UpdateLayout()
{
    PlaceRow(pSearch, 0.0f, 0.34f);
    PlaceRow(pSortButton, 0.36f, 0.52f);
    PlaceRow(pClearButton, 0.54f, 0.66f);
    const double Area = 1.0 - kChipAreaLeft;
    const double N = static_cast<double>(ChipButtons.size());
    // The gaps come off the area first and the rest is shared evenly: four chips get (0.32 - 3 *
    // 0.008) / 4 = 0.074 each. The 0.02 floor keeps the width positive once the gaps use up the
    // area (39 chips leave 0.016), and the divisor of at least 1 covers an empty list.
    const double Width = std::max(Area - kChipGap * std::max(N - 1.0, 0.0), 0.02) / std::max(N, 1.0);
    for (size_t i = 0; i < ChipButtons.size(); ++i) {
        const double X1 = kChipAreaLeft + static_cast<double>(i) * (Width + kChipGap);
        GLComposite::Place(ChipButtons[i], X1, 0.0, std::min(X1 + Width, 1.0), 1.0);
    }
}
