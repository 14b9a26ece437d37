/*
 * Wraps SDL2's clipboard calls as bools, each preceded by ReleaseSdlStateAtThreadExit on the
 * calling thread.
 */
#include "platform/sdl_compat_clipboard.h"

#include <SDL.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {

bool SetClipboardText(const std::string& Text)
{
    ReleaseSdlStateAtThreadExit();
    return SDL_SetClipboardText(Text.c_str()) == 0;
}

bool HasClipboardText()
{
    ReleaseSdlStateAtThreadExit();
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool GetClipboardText(std::string& Text)
{
    ReleaseSdlStateAtThreadExit();
    Text.clear();
    char* Buffer = SDL_GetClipboardText();
    if (!Buffer)
        return false;
    // Copied before SDL_free, because the buffer comes from SDL's allocator and the caller has to
    // release it.
    Text = Buffer;
    SDL_free(Buffer);
    return true;
}

} // namespace sdl_compat
