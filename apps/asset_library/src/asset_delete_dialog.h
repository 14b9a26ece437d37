#pragma once
// Geometry and hit tests of the two modal dialogs of deletion: the confirmation and the
// notice shown when Delete is pressed without a selected viewport; the placeholder's flash;
// and the index shift of records behind an erased one. Window pixels, y down; pure.

#include <cstdint>
#include <optional>

#include "asset_preview_layout.h"

namespace tarvik::asset_library {

struct AssetDeleteDialogLayout
{
    PreviewRect Dialog;
    PreviewRect Cancel;
    PreviewRect Confirm;
};

struct AssetNoticeDialogLayout
{
    PreviewRect Dialog;
    PreviewRect Ok;
};

enum class AssetDeleteDialogAction : std::uint8_t
{
    None = 0,
    Cancel = 1,
    Confirm = 2,
};

inline constexpr std::uint64_t AssetDeletedPlaceholderFlashIntervalMilliseconds = 500;

// At most 620 x 230, 16 pixels from each window edge when the window is smaller; centred.
AssetDeleteDialogLayout ComputeAssetDeleteDialogLayout(int width, int height);
// Edges count as inside; Confirm wins where the two would meet.
AssetDeleteDialogAction HitTestAssetDeleteDialog(const AssetDeleteDialogLayout& layout, float x, float y);

// At most 520 x 190, centred, with one OK button of at most 150 pixels.
AssetNoticeDialogLayout ComputeAssetNoticeDialogLayout(int width, int height);
bool HitTestAssetNoticeDialog(const AssetNoticeDialogLayout& layout, float x, float y);

// Red in the odd half-seconds of the tick count.
bool AssetDeletedPlaceholderUsesRed(std::uint64_t ticks);

// The index of a record after the record at erasedRecordIndex was erased; empty for the
// erased record itself.
std::optional<std::uint64_t> RemapAssetRecordIndexAfterErase(std::uint64_t recordIndex,
                                                             std::uint64_t erasedRecordIndex);

} // namespace tarvik::asset_library
