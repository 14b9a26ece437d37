#pragma once
// The asset program's frame-rate limit.

#include <cstdint>

namespace tarvik::asset_library {

// A frame rate limited to 1..1000 frames per second: 0 and negative values give 1, values
// above 1000 give 1000.
std::uint32_t ClampAssetFpsLimit(std::int64_t fps);

} // namespace tarvik::asset_library
