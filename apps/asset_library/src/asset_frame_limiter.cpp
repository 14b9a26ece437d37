#include "asset_frame_limiter.h"

#include <algorithm>

namespace tarvik::asset_library {

std::uint32_t ClampAssetFpsLimit(std::int64_t fps)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(fps, 1, 1000));
}

} // namespace tarvik::asset_library
