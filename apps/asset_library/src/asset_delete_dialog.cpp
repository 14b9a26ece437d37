/*
 * Places the delete confirmation and the notice box in a window and tells which button a point
 * hits. A layout depends on the window size alone, and the hit tests work on the layout they are
 * given, so drawing and clicking agree only if both use one computed for the current size. Two
 * further helpers choose the flashing placeholder's colour phase and renumber record indices after
 * an erase.
 */
#include "asset_delete_dialog.h"

#include <algorithm>

namespace tarvik::asset_library {

namespace {

bool Inside(const PreviewRect& rect, float x, float y)
{
    // Edges count as inside.
    return rect.x1 <= x && x <= rect.x2 && rect.y1 <= y && y <= rect.y2;
}

// A centred box of at most maxWidth x maxHeight that keeps 16 pixels to each window edge
// (at least 1 x 1).
PreviewRect CentredDialog(int width, int height, float maxWidth, float maxHeight)
{
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    // A 1000-pixel window gives the full 620 with its left edge at 190; a 400-pixel one gives 368
    // with its left edge at 16.
    const float w = std::clamp(W - 32.0f, 1.0f, maxWidth);
    const float h = std::clamp(H - 32.0f, 1.0f, maxHeight);
    const float left = (W - w) * 0.5f;
    const float top = (H - h) * 0.5f;
    return PreviewRect{left, top, left + w, top + h};
}

} // namespace

AssetDeleteDialogLayout ComputeAssetDeleteDialogLayout(int width, int height)
{
    AssetDeleteDialogLayout layout;
    layout.Dialog = CentredDialog(width, height, 620.0f, 230.0f);
    const PreviewRect& d = layout.Dialog;
    const float w = d.x2 - d.x1;
    // The margin shrinks once the box is narrower than 400 pixels, the gap below 450.
    const float margin = std::min(0.06f * w, 24.0f);
    const float gap = std::min(0.04f * w, 18.0f);
    // Two equal buttons share what the margins and the gap leave: (620 - 48 - 18) / 2 = 277.
    const float buttonWidth = std::max(1.0f, (w - 2.0f * margin - gap) * 0.5f);
    layout.Cancel = PreviewRect{d.x1 + margin, d.y2 - 62.0f, d.x1 + margin + buttonWidth, d.y2 - 16.0f};
    layout.Confirm = PreviewRect{d.x2 - margin - buttonWidth, d.y2 - 62.0f, d.x2 - margin, d.y2 - 16.0f};
    return layout;
}

AssetDeleteDialogAction HitTestAssetDeleteDialog(const AssetDeleteDialogLayout& layout, float x, float y)
{
    if (Inside(layout.Confirm, x, y))
        return AssetDeleteDialogAction::Confirm;
    if (Inside(layout.Cancel, x, y))
        return AssetDeleteDialogAction::Cancel;
    return AssetDeleteDialogAction::None;
}

AssetNoticeDialogLayout ComputeAssetNoticeDialogLayout(int width, int height)
{
    AssetNoticeDialogLayout layout;
    layout.Dialog = CentredDialog(width, height, 520.0f, 190.0f);
    const PreviewRect& d = layout.Dialog;
    const float w = d.x2 - d.x1;
    const float button = w - 48.0f > 1.0f ? std::min(w - 48.0f, 150.0f) : 1.0f;
    const float centre = d.x1 + w * 0.5f;
    layout.Ok = PreviewRect{centre - button * 0.5f, d.y2 - 62.0f, centre + button * 0.5f, d.y2 - 16.0f};
    return layout;
}

bool HitTestAssetNoticeDialog(const AssetNoticeDialogLayout& layout, float x, float y)
{
    return Inside(layout.Ok, x, y);
}

bool AssetDeletedPlaceholderUsesRed(std::uint64_t ticks)
{
    // The phase depends on the clock alone, so placeholders drawn at the same tick flash together;
    // the first interval is not red.
    return (ticks / AssetDeletedPlaceholderFlashIntervalMilliseconds) % 2 == 1;
}

std::optional<std::uint64_t> RemapAssetRecordIndexAfterErase(std::uint64_t recordIndex,
                                                             std::uint64_t erasedRecordIndex)
{
    if (recordIndex == erasedRecordIndex)
        return std::nullopt;
    // Records after the erased one move down by one: after erasing 3, index 5 becomes 4 and 2
    // stays.
    return recordIndex > erasedRecordIndex ? recordIndex - 1 : recordIndex;
}

} // namespace tarvik::asset_library
