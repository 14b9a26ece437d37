// Sections, in order: [Window], [Card list], [Viewport counts], [Tiling]
#include "asset_preview_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik::asset_library {
namespace {

// The panels start at y = 78 and end 38 + 8 above the window's lower edge, so a window 800 high
// gives them 78 to 754.
constexpr float kHeaderHeight = 78.0f;
constexpr float kStatusBarHeight = 38.0f;
constexpr float kBottomMargin = 8.0f;

constexpr std::size_t kLastCountIndex = AssetViewportCounts.size() - 1;

// Index of the table entry nearest to count. Normalising first guarantees that the search finds a
// match, so the result is a valid index.
std::size_t CountIndex(std::uint32_t count)
{
    const std::uint32_t normalized = NormalizeAssetViewportCount(count);
    return static_cast<std::size_t>(
        std::find(AssetViewportCounts.begin(), AssetViewportCounts.end(), normalized) -
        AssetViewportCounts.begin());
}

} // namespace

// ----
// [Window]
// ----

AssetPreviewLayout ComputeAssetPreviewLayout(int width, int height, float inspectorWidth)
{
    const float w = static_cast<float>(std::max(width, 1));
    // Below a height of 125 the subtraction would fall under 79; the floor keeps the rail,
    // viewport and inspector at least one unit high.
    const float bottom = std::max(kHeaderHeight + 1.0f, static_cast<float>(height) - kStatusBarHeight - kBottomMargin);
    // Held at 195 or more so that the inspector never covers the rail in a narrow window. The
    // requested width includes the 16 margin on the right: 1280 wide with 320 asked gives an
    // inspector from 960 to 1264 and a viewport ending at 952.
    const float inspectorLeft = std::max(195.0f, w - inspectorWidth);

    AssetPreviewLayout layout;
    layout.Rail = {8.0f, kHeaderHeight, 186.0f, bottom};
    layout.Cards = {12.0f, 82.0f, 164.0f, bottom - 4.0f};
    layout.Scrollbar = {168.0f, 80.0f, 184.0f, bottom - 2.0f};
    layout.Viewport = {194.0f, kHeaderHeight, std::max(195.0f, inspectorLeft - 8.0f), bottom};
    layout.Inspector = {inspectorLeft, kHeaderHeight, std::max(w - 16.0f, inspectorLeft + 1.0f), bottom};
    return layout;
}

// ----
// [Card list]
// ----

std::pair<std::size_t, std::size_t> VerticalCardRange(float top, float bottom, float cardStep,
                                                      std::size_t cardCount)
{
    // The comparisons are negated so that a NaN step or edge also ends in the empty range.
    if (cardCount == 0 || !(cardStep > 0.0f) || !(top <= bottom))
        return {0, 0};
    // In double and compared before the casts, so spans far outside the list stay defined.
    const double first = std::max(0.0, std::floor(static_cast<double>(top) / cardStep));
    // One past the last card touched. With a step of 100, 10 cards and a span of 150 to 450, first
    // is 1 and last is 5, so cards 1 to 4 are drawn.
    const double last = std::min(static_cast<double>(cardCount), std::floor(static_cast<double>(bottom) / cardStep) + 1.0);
    // A span wholly above or below the list ends here, for instance first 10 against last 5.
    if (!(first < last))
        return {0, 0};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

// Scrolls by the least amount that shows the card; one already in sight leaves the offset alone,
// apart from the final clamp. With offset 0, a view of 300 and a card from 350 to 450, the result
// is 150.
float RevealVerticalCard(float scrollOffset, float viewportHeight, float cardTop, float cardHeight,
                         float maximumScroll)
{
    float next = scrollOffset;
    if (scrollOffset > cardTop)
        next = cardTop;
    // Tested against the updated offset, so for a card taller than the view the lower edge wins.
    if (cardTop + cardHeight > viewportHeight + next)
        next = cardTop + cardHeight - viewportHeight;
    // The upper bound is raised to 0 because std::clamp requires its bounds in order.
    return std::clamp(next, 0.0f, std::max(maximumScroll, 0.0f));
}

std::pair<float, float> VerticalScrollThumb(float trackTop, float trackBottom, float contentHeight,
                                            float viewportHeight, float scrollOffset,
                                            float minimumThumbHeight)
{
    const float trackHeight = std::max(1.0f, trackBottom - trackTop);
    const float maximum = std::max(0.0f, contentHeight - viewportHeight);
    // Content that fits fills the track with the thumb, and the division by maximum below never
    // sees zero.
    if (maximum == 0.0f)
        return {trackTop, trackTop + trackHeight};
    const float thumbHeight =
        contentHeight <= 0.0f
            ? trackHeight
            : std::min(trackHeight,
                       std::max(1.0f, std::max(viewportHeight * trackHeight / contentHeight, minimumThumbHeight)));
    // A track of 100 to 300, content 1000, view 250, minimum 20 and offset 375 give a thumb of 50,
    // travel of 150 and half the way down: 175 to 225.
    const float travel = std::max(0.0f, trackHeight - thumbHeight);
    const float normalized = std::clamp(scrollOffset / maximum, 0.0f, 1.0f);
    const float top = trackTop + travel * normalized;
    return {top, top + thumbHeight};
}

// ----
// [Viewport counts]
// ----

std::uint32_t NormalizeAssetViewportCount(std::uint32_t count)
{
    std::uint32_t best = AssetViewportCounts.front();
    std::uint32_t bestDifference = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t entry : AssetViewportCounts) {
        // Larger minus smaller, since an unsigned difference would wrap below zero.
        const std::uint32_t difference = count > entry ? count - entry : entry - count;
        if (difference < bestDifference) { // ascending table: a tie keeps the smaller
            best = entry;
            bestDifference = difference;
        }
    }
    return best;
}

float AssetViewportSliderFraction(std::uint32_t count)
{
    // The fraction follows the position in the table, not the count itself, so the stops are
    // evenly spaced on the slider.
    return static_cast<float>(CountIndex(count)) / static_cast<float>(kLastCountIndex);
}

std::uint32_t AssetViewportCountFromSliderFraction(float fraction)
{
    // Written so that NaN lands on 0 instead of an index outside the table.
    const float clamped = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // Rounds to the nearest stop, which makes this the inverse of AssetViewportSliderFraction for
    // counts in the table.
    const long index = std::lround(clamped * static_cast<float>(kLastCountIndex));
    return AssetViewportCounts[static_cast<std::size_t>(index)];
}

// ----
// [Tiling]
// ----

AssetViewportGrid BalancedAssetViewportGrid(std::uint32_t count, float width, float height)
{
    const std::uint32_t n = NormalizeAssetViewportCount(count);
    const float w = std::max(width, 1.0f);
    const float h = std::max(height, 1.0f);
    AssetViewportGrid best{n, 1};
    float bestScore = std::numeric_limits<float>::infinity();
    for (std::uint32_t columns = 1; columns <= n; ++columns) {
        // Only exact divisors qualify, so the grid has no empty cells.
        if (n % columns != 0)
            continue;
        const std::uint32_t rows = n / columns;
        const float tileAspect = (w / static_cast<float>(columns)) / (h / static_cast<float>(rows));
        // The logarithm rates a tile twice as wide as high the same as one twice as high as wide;
        // 0 is a square. For n = 4 in 1600 by 900, one column scores about 1.96, two 0.58 and four
        // 0.81, so two by two wins.
        const float score = std::fabs(std::log(std::max(tileAspect, 0.001f)));
        // Strictly less, so an exact tie keeps the fewer columns.
        if (score < bestScore) {
            best = {columns, rows};
            bestScore = score;
        }
    }
    return best;
}

std::vector<PreviewRect> ComputeAssetViewportTiles(const PreviewRect& area, std::uint32_t count, float gap)
{
    const std::uint32_t n = NormalizeAssetViewportCount(count);
    const float width = std::max(area.x2 - area.x1, 1.0f);
    const float height = std::max(area.y2 - area.y1, 1.0f);
    const AssetViewportGrid grid = BalancedAssetViewportGrid(n, width, height);
    gap = std::max(gap, 0.0f);
    const float columns = static_cast<float>(grid.Columns);
    const float rows = static_cast<float>(grid.Rows);
    // Gaps lie only between tiles, not at the area's edges: a width of 1000 with two columns and a
    // gap of 10 gives tiles of 495, the second starting at 505.
    const float tileWidth = std::max(1.0f, (width - (columns - 1.0f) * gap) / columns);
    const float tileHeight = std::max(1.0f, (height - (rows - 1.0f) * gap) / rows);

    std::vector<PreviewRect> tiles;
    tiles.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Tiles fill row by row, so a tile's index in the result is its slot.
        const float column = static_cast<float>(i % grid.Columns);
        const float row = static_cast<float>(i / grid.Columns);
        const float left = area.x1 + column * (tileWidth + gap);
        const float top = area.y1 + row * (tileHeight + gap);
        tiles.push_back({left, top, left + tileWidth, top + tileHeight});
    }
    return tiles;
}

std::optional<std::size_t> AssetViewportAtPoint(const std::vector<PreviewRect>& tiles, float x, float y)
{
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const PreviewRect& tile = tiles[i];
        // All edges are inclusive; where tiles share an edge because the gap is 0, the lower index
        // wins.
        if (tile.x1 <= x && x <= tile.x2 && tile.y1 <= y && y <= tile.y2)
            return i;
    }
    return std::nullopt;
}

std::vector<std::size_t> SequentialAssetPositions(std::size_t selectedPosition, std::size_t availableCount,
                                                  std::uint32_t viewportCount)
{
    std::vector<std::size_t> positions;
    if (availableCount == 0)
        return positions;
    // Capped at what is available, so no position appears twice.
    const std::size_t count = std::min<std::size_t>(availableCount, NormalizeAssetViewportCount(viewportCount));
    // The modulo accepts a selection past the end and relies on the empty check above. Selection 3
    // of 5 with four viewports gives 3, 4, 0, 1.
    const std::size_t start = selectedPosition % availableCount;
    positions.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        positions.push_back((start + k) % availableCount);
    return positions;
}

} // namespace tarvik::asset_library
