#include "platform/sdl_compat_image.h"

#include <climits>

#include <SDL.h>
#include <SDL_image.h>

namespace sdl_compat {

SDL_Surface* LoadImageFile(const char* Path)
{
    SDL_ClearError();
    return IMG_Load(Path);
}

SDL_Surface* LoadImageMemory(const void* Bytes, std::size_t ByteCount)
{
    SDL_ClearError();
    if (ByteCount > static_cast<std::size_t>(INT_MAX)) {
        SDL_SetError("image bytes exceed what an SDL2 stream can hold");
        return nullptr;
    }
    SDL_RWops* Stream = SDL_RWFromConstMem(Bytes, static_cast<int>(ByteCount));
    if (!Stream)
        return nullptr;
    // freesrc = 1: SDL_image closes the stream whether or not decoding succeeds.
    return IMG_Load_RW(Stream, 1);
}

SDL_Surface* ConvertToRGBA32(SDL_Surface* Surface)
{
    SDL_ClearError();
    return SDL_ConvertSurfaceFormat(Surface, SDL_PIXELFORMAT_RGBA32, 0);
}

void DestroySurface(SDL_Surface* Surface)
{
    SDL_FreeSurface(Surface);
}

SurfacePixels PixelsOf(const SDL_Surface* Surface)
{
    SurfacePixels Result;
    if (!Surface)
        return Result;
    Result.Pixels = static_cast<const unsigned char*>(Surface->pixels);
    Result.Width = Surface->w;
    Result.Height = Surface->h;
    Result.Pitch = Surface->pitch;
    return Result;
}

} // namespace sdl_compat
