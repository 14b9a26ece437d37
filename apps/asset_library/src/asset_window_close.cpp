/*
 * Compares the bare type number only, so a close request for whichever window counts alike.
 */
#include "asset_window_close.h"

#include "platform/sdl_compat_events.h"

namespace tarvik::asset_library {

bool ShouldCloseAssetLibraryWindow(std::uint32_t eventType)
{
    return eventType == sdl_compat::SDL_EVENT_QUIT ||
           eventType == sdl_compat::SDL_EVENT_WINDOW_CLOSE_REQUESTED;
}

} // namespace tarvik::asset_library
