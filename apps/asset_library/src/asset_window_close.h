#pragma once
// Which window event ends the asset program.

#include <cstdint>

namespace tarvik::asset_library {

// True exactly for SDL3's quit event (0x100) and a window's close request (0x210); event
// types as sdl_compat reports them.
bool ShouldCloseAssetLibraryWindow(std::uint32_t eventType);

} // namespace tarvik::asset_library
