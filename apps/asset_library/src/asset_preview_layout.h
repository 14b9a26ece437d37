#pragma once
// Layout arithmetic of the asset window: the rail with its scrolled card list and scrollbar,
// the preview area and the inspector; the card list's visible range, reveal and scroll
// thumb; and the split of the preview area into one to sixteen viewports. Window pixels,
// origin at the top left, y downward. Nothing here draws or keeps state.
//
// Sections, in order: [Window], [Card list], [Viewport counts], [Tiling]

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarvik::asset_library {

struct PreviewRect
{
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

struct AssetPreviewLayout
{
    PreviewRect Rail;
    PreviewRect Cards;
    PreviewRect Scrollbar;
    PreviewRect Viewport;
    PreviewRect Inspector;
};

struct AssetViewportGrid
{
    std::uint32_t Columns = 1;
    std::uint32_t Rows = 1;
};

// The viewport counts the preview area offers, in slider order.
inline constexpr std::array<std::uint32_t, 8> AssetViewportCounts = {1, 2, 4, 6, 8, 9, 12, 16};

// ----
// [Window]
// ----
// The top 78 pixels are the header, the bottom 46 the status bar.
AssetPreviewLayout ComputeAssetPreviewLayout(int width, int height, float inspectorWidth);

// ----
// [Card list]
// ----
// Half-open range of the cards (card i spans [i step, (i + 1) step)) meeting [top, bottom];
// (0, 0) when none.
std::pair<std::size_t, std::size_t> VerticalCardRange(float top, float bottom, float cardStep,
                                                      std::size_t cardCount);
// The scroll offset that brings the card into view with the least movement; a card taller
// than the view gets its bottom shown. Clamped to 0..maximumScroll.
float RevealVerticalCard(float scrollOffset, float viewportHeight, float cardTop, float cardHeight,
                         float maximumScroll);
// (top, bottom) of the scrollbar thumb; it fills the track when nothing scrolls.
std::pair<float, float> VerticalScrollThumb(float trackTop, float trackBottom, float contentHeight,
                                            float viewportHeight, float scrollOffset,
                                            float minimumThumbHeight);

// ----
// [Viewport counts]
// ----
// The nearest allowed count; a tie goes to the smaller one.
std::uint32_t NormalizeAssetViewportCount(std::uint32_t count);
float AssetViewportSliderFraction(std::uint32_t count);
std::uint32_t AssetViewportCountFromSliderFraction(float fraction);

// ----
// [Tiling]
// ----
// The grid of the count whose tiles are closest to square; on a tie the fewer columns.
AssetViewportGrid BalancedAssetViewportGrid(std::uint32_t count, float width, float height);
// One tile per viewport, row-major, gap pixels apart.
std::vector<PreviewRect> ComputeAssetViewportTiles(const PreviewRect& area, std::uint32_t count, float gap);
// The first tile containing the point (edges included).
std::optional<std::size_t> AssetViewportAtPoint(const std::vector<PreviewRect>& tiles, float x, float y);
// The selected position and its successors in a list of availableCount, wrapping, one per
// viewport and no more than the list holds.
std::vector<std::size_t> SequentialAssetPositions(std::size_t selectedPosition, std::size_t availableCount,
                                                  std::uint32_t viewportCount);

} // namespace tarvik::asset_library
