// Image bytes from outside (user folders, model files, game archives): decoding either
// succeeds with exactly width x height x 4 bytes and sides within the limits, or fails with
// an error text; a model's image decodes only as one of glTF's formats. Inputs that start with "<" also go through a ".svg" file and the SVG route.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/image_decode.h"

namespace {

std::string ScratchPath()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-" + std::to_string(::getpid()) +
           "/in.svg";
}

// Removes the scratch folder when the run ends.
struct ScratchCleanup
{
    ~ScratchCleanup() { std::filesystem::remove_all(std::filesystem::path(ScratchPath()).parent_path()); }
} Cleanup;

void Check(bool Ok, const std::vector<std::uint8_t>& Pixels, int Width, int Height, const std::string& Error,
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

bool WriteScratch(const std::string& Path, const std::uint8_t* Data, std::size_t Size)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return false;
    const bool Written = std::fwrite(Data, 1, Size, File) == Size;
    return std::fclose(File) == 0 && Written;
}

} // namespace

// Two leaks inside SDL2_image are not ours: its SVG loader drops nanosvg's parsed image
// (16 bytes) when the document has no usable size, and its XCF loader drops the colour map
// of a channel that carries one (1 byte for an empty map). Full malloc stacks (slower) let
// the suppressions name the loaders' entry points instead of all of SDL, so our own surface
// and stream leaks still show. What the checks before decoding cannot judge (SVG bytes
// sized by their drawing) may still ask malloc for whatever size the input claims; a failed
// malloc returns null as glibc's does, and SDL reports it, instead of stopping the run.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:allocator_may_return_null=1";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:IMG_LoadSizedSVG_RW\nleak:IMG_LoadXCF_RW\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    const bool Ok = LoadImageRGBAFromMemory(Data, Size, Pixels, Width, Height, &Error);
    Check(Ok, Pixels, Width, Height, Error, kMaxImageSide);

    // A model's image decodes only as PNG, JPEG or WebP, and then as the general entry does.
    std::vector<std::uint8_t> ModelPixels;
    int ModelWidth = 0, ModelHeight = 0;
    std::string ModelError;
    const bool ModelOk = LoadModelImageRGBAFromMemory(Data, Size, ModelPixels, ModelWidth, ModelHeight, &ModelError);
    Check(ModelOk, ModelPixels, ModelWidth, ModelHeight, ModelError, kMaxImageSide);
    if (ModelOk && (!Ok || ModelPixels != Pixels || (Data[0] != 0x89 && Data[0] != 0xFF && Data[0] != 'R')))
        std::abort();

    if (Size > 0 && Data[0] == '<') {
        static const std::string Path = ScratchPath();
        if (!WriteScratch(Path, Data, Size))
            std::abort();
        Pixels.clear();
        Error.clear();
        const bool SvgOk = LoadImageRGBAFromFile(Path, Pixels, Width, Height, &Error);
        Check(SvgOk, Pixels, Width, Height, Error, kMaxSvgSide);
    }
    return 0;
}
