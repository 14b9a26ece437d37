/*
 * Decodes images into SDL surfaces and encodes RGBA pixels as PNG. Both PNG paths wrap the
 * caller's pixels with SurfaceOverRGBA and run EncodeSurfacePNG, whose custom stream collects the
 * output in a byte vector. EncodePNG returns those bytes, while SavePNGFile writes them to disk
 * itself. The surface made for encoding is freed on both outcomes before either function returns.
 */
#include "platform/sdl_compat_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {

SDL_Surface* LoadImageFile(const char* Path)
{
    ClearThreadError();
    return IMG_Load(Path);
}

SDL_Surface* LoadImageMemory(const void* Bytes, std::size_t ByteCount)
{
    ClearThreadError();
    // Checked before the cast below, because a count above INT_MAX does not fit the int that
    // SDL_RWFromConstMem takes.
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
    ClearThreadError();
    return SDL_ConvertSurfaceFormat(Surface, SDL_PIXELFORMAT_RGBA32, 0);
}

namespace {

// A write-only stream that appends to a byte vector; IMG_SavePNG_RW only writes and seeks.
struct VectorStream
{
    std::vector<std::uint8_t>* Bytes = nullptr;
    std::size_t Position = 0;
};

// Like the other callbacks that need the state, finds it through hidden.unknown.data1, which
// EncodeSurfacePNG sets before the stream is used.
Sint64 VectorStreamSize(SDL_RWops* Stream)
{
    return static_cast<Sint64>(static_cast<VectorStream*>(Stream->hidden.unknown.data1)->Bytes->size());
}

// Moves the position without resizing the vector. With 10 bytes stored, RW_SEEK_END and -4 give
// position 6; RW_SEEK_SET keeps Base at 0. A position past the end is accepted, and the next write
// fills the gap with zeros through resize.
Sint64 VectorStreamSeek(SDL_RWops* Stream, Sint64 Offset, int Whence)
{
    auto* State = static_cast<VectorStream*>(Stream->hidden.unknown.data1);
    Sint64 Base = 0;
    if (Whence == RW_SEEK_CUR)
        Base = static_cast<Sint64>(State->Position);
    else if (Whence == RW_SEEK_END)
        Base = static_cast<Sint64>(State->Bytes->size());
    const Sint64 Target = Base + Offset;
    // SDL_SetError returns -1, which is also how a seek reports failure.
    if (Target < 0)
        return SDL_SetError("seek before the start of the stream");
    State->Position = static_cast<std::size_t>(Target);
    return Target;
}

std::size_t VectorStreamRead(SDL_RWops*, void*, std::size_t, std::size_t)
{
    SDL_SetError("the PNG stream is write-only");
    return 0;
}

std::size_t VectorStreamWrite(SDL_RWops* Stream, const void* Data, std::size_t Size, std::size_t Count)
{
    auto* State = static_cast<VectorStream*>(Stream->hidden.unknown.data1);
    const std::size_t Length = Size * Count;
    // Grows only by what runs past the end, so bytes already written can be overwritten in place.
    // With 10 bytes stored, 4 bytes at position 8 resize to 12, while 4 bytes at position 6 leave
    // the size at 10.
    if (State->Position + Length > State->Bytes->size())
        State->Bytes->resize(State->Position + Length);
    std::memcpy(State->Bytes->data() + State->Position, Data, Length);
    State->Position += Length;
    // Stream writes report whole objects, not bytes.
    return Count;
}

// Frees the SDL_RWops alone: the VectorStream is a local of EncodeSurfacePNG and the vector
// belongs to its caller.
int VectorStreamClose(SDL_RWops* Stream)
{
    SDL_FreeRW(Stream);
    return 0;
}

} // namespace

// A surface over tight RGBA8 rows, without copying; null (SDL's error set) on failure.
static SDL_Surface* SurfaceOverRGBA(const std::uint8_t* Pixels, int Width, int Height, const char* InvalidText)
{
    // The width limit keeps the row pitch, Width * 4, within an int.
    if (!Pixels || Width < 1 || Height < 1 || Width > INT_MAX / 4) {
        SDL_SetError("%s", InvalidText);
        return nullptr;
    }
    // SDL only reads through the pointer while saving.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(Pixels), Width, Height, 32, Width * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}

// IMG_SavePNG_RW of a surface into Out (which the stream grows); false on failure.
static bool EncodeSurfacePNG(SDL_Surface* Surface, std::vector<std::uint8_t>& Out)
{
    SDL_RWops* Stream = SDL_AllocRW();
    if (!Stream)
        return false;
    // May live on the stack because the save call below closes the stream before this function
    // returns.
    VectorStream State{&Out, 0};
    Stream->size = VectorStreamSize;
    Stream->seek = VectorStreamSeek;
    Stream->read = VectorStreamRead;
    Stream->write = VectorStreamWrite;
    Stream->close = VectorStreamClose;
    Stream->type = SDL_RWOPS_UNKNOWN;
    Stream->hidden.unknown.data1 = &State;
    // freedst = 1: the stream is closed whether or not saving succeeds.
    const bool Saved = IMG_SavePNG_RW(Surface, Stream, 1) == 0;
    // A reported success that produced no bytes also counts as failure, and partial output is
    // dropped so that Out is empty whenever this returns false after encoding.
    if (!Saved || Out.empty()) {
        Out.clear();
        return false;
    }
    return true;
}

bool EncodePNG(const std::uint8_t* Pixels, int Width, int Height, std::vector<std::uint8_t>& Out)
{
    ClearThreadError();
    Out.clear();
    SDL_Surface* Surface = SurfaceOverRGBA(Pixels, Width, Height, "invalid image to encode");
    if (!Surface)
        return false;
    const bool Encoded = EncodeSurfacePNG(Surface, Out);
    // Frees the surface only; the pixels it was laid over stay with the caller.
    SDL_FreeSurface(Surface);
    return Encoded;
}

SavePNGResult SavePNGFile(const std::uint8_t* Pixels, int Width, int Height, const char* Path)
{
    ClearThreadError();
    SDL_Surface* Surface = SurfaceOverRGBA(Pixels, Width, Height, "invalid image to save");
    if (!Surface)
        return SavePNGResult::SurfaceFailed;
    // SDL2_image's IMG_SavePNG reports success after a failed file write (a full disk, a
    // size limit): the PNG is made in memory and written here, every write checked.
    std::vector<std::uint8_t> Bytes;
    const bool Encoded = EncodeSurfacePNG(Surface, Bytes);
    SDL_FreeSurface(Surface);
    if (!Encoded)
        return SavePNGResult::WriteFailed;
    // Opened only once the PNG is complete, so a failed encode never truncates an existing file.
    const int FD = ::open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FD < 0) {
        SDL_SetError("Couldn't open %s: %s", Path, std::strerror(errno));
        return SavePNGResult::WriteFailed;
    }
    std::size_t Written = 0;
    // write may accept less than it was given: if 60 of 100 bytes go out, the next round starts at
    // byte 60 with 40 left. A call interrupted by a signal is repeated from the same place.
    while (Written < Bytes.size()) {
        const ssize_t Count = ::write(FD, Bytes.data() + Written, Bytes.size() - Written);
        if (Count < 0 && errno == EINTR)
            continue;
        // A result of 0 ends the loop too, since retrying might never advance. It sets no errno,
        // hence the fixed text. The message is built before close, which could change errno.
        if (Count <= 0) {
            SDL_SetError("Error writing to %s: %s", Path, Count < 0 ? std::strerror(errno) : "nothing written");
            ::close(FD);
            return SavePNGResult::WriteFailed;
        }
        Written += static_cast<std::size_t>(Count);
    }
    // Some file systems report a delayed write error only at close, so Saved is returned only
    // after close succeeds.
    if (::close(FD) != 0) {
        SDL_SetError("Error writing to %s: %s", Path, std::strerror(errno));
        return SavePNGResult::WriteFailed;
    }
    return SavePNGResult::Saved;
}

void DestroySurface(SDL_Surface* Surface)
{
    SDL_FreeSurface(Surface);
}

SurfacePixels PixelsOf(const SDL_Surface* Surface)
{
    // A null surface yields the defaults: null Pixels and zero sizes. Otherwise Pixels points into
    // the surface and is valid only while the surface lives.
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
