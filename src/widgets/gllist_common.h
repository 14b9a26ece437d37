#pragma once
// What the list widgets (GLDropdown, GLListBox) share: reading saved indices, the indices
// that wait for items, and the two directions of the coupling with a vertical scroll bar
// (Value 1 shows the top of the list, 0 its bottom). GUI thread only.

#include <nlohmann/json_fwd.hpp>

class GLScrollBarV;

namespace GLListCommon {

// An integer member (signed or unsigned) of an object, clamped into the int range; false,
// leaving Out alone, for a missing key, a float, any other type or a non-object.
bool ReadIndex(const nlohmann::json& j, const char* Key, int& Out);

// Saved indices applied while the list was empty: kept until items arrive, then applied
// (clamped, silently); a selection made first discards them.
struct PendingIndices
{
    bool bSelected = false;
    bool bScroll = false;
    int Selected = -1;
    int Scroll = 0;

    bool Any() const { return bSelected || bScroll; }
    void Reset() { *this = PendingIndices(); }
    // Once the list has items: moves what waits into the indices (unclamped) and forgets it.
    void ApplyTo(int Count, int& SelectedIndex, int& ScrollIndex);
};

// "selected_index" and "scroll_index" of a saved state: stored as they stand (the caller
// clamps) when the list has items, kept in Pending while it is empty. Other types are ignored.
void ApplySavedIndices(const nlohmann::json& j, int Count, int& SelectedIndex, int& ScrollIndex,
                       PendingIndices& Pending);
// Writes both keys; values still waiting for items are written as they were restored.
void SaveIndices(nlohmann::json& j, const PendingIndices& Pending, int SelectedIndex, int ScrollIndex);

// Thumb and page step for Rows shown of Count items (all shown, or none: thumb 1, page 0.9),
// then, unless the user holds the bar, its Value for ScrollIndex of MaxScroll and a clamp.
void SyncBarFromView(GLScrollBarV& Bar, int Rows, int Count, int ScrollIndex, int MaxScroll);

// The scroll index the bar's Value stands for, 0 .. MaxScroll (halves away from zero).
int ScrollIndexFromBar(const GLScrollBarV& Bar, int MaxScroll);

// The user holds the bar: a drag runs or the left button went down on it.
bool BarHeld(const GLScrollBarV& Bar);

} // namespace GLListCommon
