#pragma once
// What the image decoder's fuzz targets share: the checks of a decoded result, a scratch file
// to decode from, and the count of every SDL surface the decoder is handed. Included by one
// target each (each is its own program), as the interposed SDL calls below are defined here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "gfx/image_decode.h"

namespace image_fuzz {

// A folder of this process's own for the files a target decodes, removed when the run ends.
inline std::string ScratchDir()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-" + std::to_string(::getpid());
}

struct ScratchCleanup
{
    ~ScratchCleanup() { std::filesystem::remove_all(ScratchDir()); }
};
inline ScratchCleanup Cleanup;

// A decoding either fails with an error text or gives exactly width x height x 4 bytes with
// sides in 1..MaxSide.
inline void Check(bool Ok, const std::vector<std::uint8_t>& Pixels, int Width, int Height, const std::string& Error,
                  int MaxSide)
{
    if (!Ok) {
        if (Error.empty())
            std::abort();
        return;
    }
    if (Width < 1 || Height < 1 || Width > MaxSide || Height > MaxSide)
        std::abort();
    if (Pixels.size() != std::size_t(Width) * std::size_t(Height) * 4)
        std::abort();
}

inline bool WriteScratch(const std::string& Path, const std::uint8_t* Data, std::size_t Size)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return false;
    const bool Written = std::fwrite(Data, 1, Size, File) == Size;
    return std::fclose(File) == 0 && Written;
}

// The input written to the scratch folder under each of Names and decoded from there through
// LoadImageRGBAFromFile; Decoded(Name, Ok, Pixels, Width, Height, Error) judges each result.
template <std::size_t N, typename Judge>
void DecodeFileUnderEachName(const std::uint8_t* Data, std::size_t Size, const char* const (&Names)[N], Judge&& Decoded)
{
    static const std::string Dir = ScratchDir() + "/";
    for (const char* Name : Names) {
        const std::string Path = Dir + Name;
        if (!WriteScratch(Path, Data, Size))
            std::abort();
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        std::string Error;
        const bool Ok = LoadImageRGBAFromFile(Path, Pixels, Width, Height, &Error);
        Decoded(Name, Ok, Pixels, Width, Height, Error);
    }
}

// ----
// Surfaces counted in the harness
// ----
// The decoder's calls into SDL that make and free surfaces are defined here, ahead of the
// libraries, and passed on to them; every surface the image library or a conversion hands
// our code is held in Live until it is freed. A surface our code drops stays there, and the
// input aborts the run, whatever the leak rules below hide.
// Never destroyed, so a surface freed while the program ends still finds it.
inline std::set<SDL_Surface*>& Live = *new std::set<SDL_Surface*>;
inline int InsideLoader = 0; // conversions SDL_image makes for itself are its own to free

template <typename Fn>
Fn Next(const char* Name)
{
    void* Symbol = ::dlsym(RTLD_NEXT, Name);
    if (!Symbol) {
        std::fprintf(stderr, "fuzz: no %s to pass on to\n", Name);
        std::abort();
    }
    return reinterpret_cast<Fn>(Symbol);
}

inline SDL_Surface* Track(SDL_Surface* Surface)
{
    if (Surface && InsideLoader == 0)
        Live.insert(Surface);
    return Surface;
}

inline void ExpectEverySurfaceFreed(const char* Route)
{
    if (Live.empty())
        return;
    std::fprintf(stderr, "fuzz: %zu decoded surface(s) never freed (%s)\n", Live.size(), Route);
    std::abort();
}

} // namespace image_fuzz

extern "C" SDL_Surface* IMG_Load_RW(SDL_RWops* Source, int FreeSource)
{
    static const auto Real = image_fuzz::Next<SDL_Surface* (*)(SDL_RWops*, int)>("IMG_Load_RW");
    ++image_fuzz::InsideLoader;
    SDL_Surface* Surface = Real(Source, FreeSource);
    --image_fuzz::InsideLoader;
    return image_fuzz::Track(Surface);
}

extern "C" SDL_Surface* IMG_Load(const char* Path)
{
    static const auto Real = image_fuzz::Next<SDL_Surface* (*)(const char*)>("IMG_Load");
    ++image_fuzz::InsideLoader;
    SDL_Surface* Surface = Real(Path);
    --image_fuzz::InsideLoader;
    return image_fuzz::Track(Surface);
}

extern "C" SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* Source, Uint32 Format, Uint32 Flags)
{
    static const auto Real = image_fuzz::Next<SDL_Surface* (*)(SDL_Surface*, Uint32, Uint32)>("SDL_ConvertSurfaceFormat");
    return image_fuzz::Track(Real(Source, Format, Flags));
}

extern "C" void SDL_FreeSurface(SDL_Surface* Surface)
{
    static const auto Real = image_fuzz::Next<void (*)(SDL_Surface*)>("SDL_FreeSurface");
    image_fuzz::Live.erase(Surface);
    Real(Surface);
}

// What SDL_image itself keeps is not ours: its XCF loader drops the colour map of a channel
// that carries one (1 byte for an empty map). Its inner functions have no symbols in the
// system's library, so the rule names the loader's entry point, which hides every block
// allocated under it: that colour map, and also the surface the loader returns, which is why
// the surfaces are counted above. Full malloc stacks (slower) let the rule name the loader
// instead of all of SDL, so our own stream leaks still show. SVG never reaches SDL_image
// (the decoder refuses it there), so its SVG loader needs no rule. A failed malloc returns
// null as glibc's does, and SDL reports it, instead of stopping the run.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:allocator_may_return_null=1";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:IMG_LoadXCF_RW\n";
}
