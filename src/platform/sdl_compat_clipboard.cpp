#include "platform/sdl_compat_clipboard.h"

#include <SDL.h>

namespace sdl_compat {

bool SetClipboardText(const std::string& Text)
{
    return SDL_SetClipboardText(Text.c_str()) == 0;
}

bool HasClipboardText()
{
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool GetClipboardText(std::string& Text)
{
    Text.clear();
    char* Buffer = SDL_GetClipboardText();
    if (!Buffer)
        return false;
    Text = Buffer;
    SDL_free(Buffer);
    return true;
}

} // namespace sdl_compat
