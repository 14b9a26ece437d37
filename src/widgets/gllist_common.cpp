/*
 * Keeps a list's selected and scroll indices in step with a saved JSON state and a vertical scroll
 * bar. On restore, ReadIndex feeds ApplySavedIndices, which writes to the list when it has items
 * and otherwise parks the values in PendingIndices until ApplyTo hands them over; SaveIndices
 * prefers parked values. SyncBarFromView and ScrollIndexFromBar are inverse mappings, and BarHeld
 * keeps the first from overwriting a Value the user is dragging.
 */
#include "widgets/gllist_common.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "widgets/glscrollbarv.h"

namespace GLListCommon {

bool ReadIndex(const nlohmann::json& j, const char* Key, int& Out)
{
    if (!j.is_object())
        return false;
    const auto It = j.find(Key);
    if (It == j.end())
        return false;
    // Wide first, then clamped: a saved 10^12 means "the last item", not a wrapped value.
    if (It->is_number_unsigned()) {
        const auto Value = It->get<std::uint64_t>();
        Out = Value > std::uint64_t(INT_MAX) ? INT_MAX : int(Value);
        return true;
    }
    if (It->is_number_integer()) {
        const auto Value = It->get<std::int64_t>();
        Out = int(std::clamp<std::int64_t>(Value, INT_MIN, INT_MAX));
        return true;
    }
    return false;
}

void PendingIndices::ApplyTo(int Count, int& SelectedIndex, int& ScrollIndex)
{
    if (Count <= 0 || !Any())
        return;
    if (bSelected)
        SelectedIndex = Selected;
    if (bScroll)
        ScrollIndex = Scroll;
    Reset();
}

void ApplySavedIndices(const nlohmann::json& j, int Count, int& SelectedIndex, int& ScrollIndex,
                       PendingIndices& Pending)
{
    int Selected = 0, Scroll = 0;
    const bool bSelected = ReadIndex(j, "selected_index", Selected);
    const bool bScroll = ReadIndex(j, "scroll_index", Scroll);
    if (Count > 0) {
        if (bSelected)
            SelectedIndex = Selected;
        if (bScroll)
            ScrollIndex = Scroll;
        return;
    }
    // No items yet: the owner may fill the list after restoring the window.
    if (bSelected)
        Pending.bSelected = true, Pending.Selected = Selected;
    if (bScroll)
        Pending.bScroll = true, Pending.Scroll = Scroll;
}

void SaveIndices(nlohmann::json& j, const PendingIndices& Pending, int SelectedIndex, int ScrollIndex)
{
    // Saved indices still waiting for items are what the user chose last: keep them.
    j["selected_index"] = Pending.bSelected ? Pending.Selected : SelectedIndex;
    j["scroll_index"] = Pending.bScroll ? Pending.Scroll : ScrollIndex;
}

void SyncBarFromView(GLScrollBarV& Bar, int Rows, int Count, int ScrollIndex, int MaxScroll)
{
    if (Count <= 0 || Rows > Count) {
        Bar.ThumbRatio = 1.0;
        Bar.PageStep = 0.9;
    } else {
        const double R = double(Rows) / double(Count);
        // The lower bounds keep long lists usable: 8 rows of 1000 give R = 0.008, so the thumb is
        // 0.03 and the page step 0.01.
        Bar.ThumbRatio = std::max(R, 0.03);
        Bar.PageStep = std::max(0.9 * R, 0.01);
    }
    if (BarHeld(Bar))
        return;
    // Index 3 of 12 gives 0.75, which ScrollIndexFromBar turns back into 3. The MaxScroll test
    // avoids a division by zero.
    Bar.Value = MaxScroll > 0 ? 1.0 - double(ScrollIndex) / double(MaxScroll) : 1.0;
    Bar.ClampValue();
}

int ScrollIndexFromBar(const GLScrollBarV& Bar, int MaxScroll)
{
    if (MaxScroll <= 0)
        return 0;
    // std::clamp passes NaN through, and converting NaN to int is undefined, so a non-finite Value
    // counts as 0, the bottom of the list.
    const double V = std::isfinite(Bar.Value) ? std::clamp(Bar.Value, 0.0, 1.0) : 0.0;
    const double Index = std::round((1.0 - V) * MaxScroll);
    return std::clamp(int(Index), 0, MaxScroll);
}

bool BarHeld(const GLScrollBarV& Bar)
{
    return Bar.bDragging || Bar.bLeftDown;
}

} // namespace GLListCommon
