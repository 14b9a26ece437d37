#pragma once
// Image decoding at the SDL boundary. The decoder is written against SDL3_image's calls
// (IMG_Load, IMG_Load_IO over SDL_IOFromConstMem, SDL_ConvertSurface, SDL_DestroySurface);
// these wrap their SDL2 counterparts. Each clears SDL's error text first, so after a failure
// sdl_compat::LastError() (per thread) holds this call's reason, or is empty where SDL_image
// fails without one (e.g. a GIF without frames).

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace sdl_compat {

// Decodes the image file at Path; SDL_image recognises the format itself. Null on failure.
SDL_Surface* LoadImageFile(const char* Path);

// Decodes an encoded image held in memory. The stream over the bytes is closed on every
// path. ByteCount must be below 2^31 (SDL2's streams take an int). Null on failure.
SDL_Surface* LoadImageMemory(const void* Bytes, std::size_t ByteCount);

// A new surface holding Surface's pixels as SDL_PIXELFORMAT_RGBA32 (bytes red, green, blue,
// alpha in memory on every host). Surface itself is left alone. Null on failure.
SDL_Surface* ConvertToRGBA32(SDL_Surface* Surface);

// Frees a surface; null is ignored.
void DestroySurface(SDL_Surface* Surface);

// A surface's size and pixel rows. Rows are Pitch bytes apart, which may be more than
// Width x bytes per pixel. Pixels of a converted surface are readable without locking.
struct SurfacePixels
{
    const unsigned char* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Pitch = 0;
};
SurfacePixels PixelsOf(const SDL_Surface* Surface);

// Encodes tight RGBA8 rows (top row first) as a PNG file image in memory (IMG_SavePNG over a
// growing stream), so callers can write it atomically. False, with LastError() set, on failure.
bool EncodePNG(const std::uint8_t* Pixels, int Width, int Height, std::vector<std::uint8_t>& Out);

// Writes tight RGBA8 rows (top row first) as a PNG file at Path: a surface over the pixels
// without copying (SDL3's SDL_CreateSurfaceFrom, here SDL_CreateRGBSurfaceWithFormatFrom),
// IMG_SavePNG (every file write checked, which SDL2_image does not do), and the surface freed
// whatever the outcome. On failure LastError() holds the reason and the result says which
// step failed.
enum class SavePNGResult
{
    Saved,
    SurfaceFailed,
    WriteFailed,
};
SavePNGResult SavePNGFile(const std::uint8_t* Pixels, int Width, int Height, const char* Path);

} // namespace sdl_compat
