// Font file bytes from anywhere (a --font argument, a replaced assets folder), through the
// text engine's load and atlas build as the desktop starts them: the build must end without
// a crash or an allocation past the fuzzer's limit, and whatever the font's metrics claim,
// no cell and no glyph image kept is larger than the engine's bound. No GL context is
// current, so the texture calls do nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "fuzz_check.h"
#include "services/app_paths.h"
#include "text/ttf_internal.h"

namespace {

// One file per fuzzing process, rewritten for every input: the engine opens fonts by path.
const std::string& FontPath()
{
    static const std::string Path = [] {
        const std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                          ("tarvik-font-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir / "assets");
        static const std::filesystem::path Made = Dir;
        std::atexit([] {
            std::error_code Error;
            std::filesystem::remove_all(Made, Error);
        });
        // No fallback fonts: glyphs beyond ASCII come from the font under test.
        AppPaths::SetDefaultRoots(Dir.string(), (Dir / "assets").string(), (Dir / "runtime").string());
        return (Dir / "font.ttf").string();
    }();
    return Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string& Path = FontPath();
    if (std::FILE* File = std::fopen(Path.c_str(), "wb")) {
        std::fwrite(Data, 1, Size, File);
        std::fclose(File);
    } else {
        return 0;
    }
    TTF Text;
    Text.sFontFile = Path;
    if (!Text.Init())
        return 0;
    for (const int Size : {8, 20, 64}) {
        const int Bound = ttf_detail::kMaxLineToSize * Size;
        const int CellH = Text.GetCellHeight(Size), CellW = Text.GetCellWidth(Size);
        FUZZ_CHECK(CellH >= 1 && CellH <= Bound + 2);
        FUZZ_CHECK(CellW >= 1 && CellW <= Bound + 2);
        int Top = 0, Bottom = 0;
        if (Text.GetInkRows("Ag|_", Size, Top, Bottom))
            FUZZ_CHECK(Top >= 0 && Top < Bottom && Bottom <= CellH);
        for (const std::uint32_t Codepoint : {0x00E9u, 0x2026u}) {
            try {
                const TTF::Impl::GlyphTexture& Glyph =
                    ttf_detail::EnsureGlyphTexture(&Text, Text.impl, Size, Codepoint);
                const int ImageBound = ttf_detail::GlyphImageBound(ttf_detail::QuantizePx(Size));
                FUZZ_CHECK(Glyph.width >= 1 && Glyph.width <= ImageBound);
                FUZZ_CHECK(Glyph.height >= 1 && Glyph.height <= ImageBound);
                // A glyph whose own ink is past the bound on a side is left blank, never
                // kept as a cut-off part of itself.
                int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
                sdl_compat::TTF_Font* Font = ttf_detail::EnsureFont(&Text, Text.impl, Size);
                if (sdl_compat::TTF_GetGlyphMetrics(Font, Codepoint, &MinX, &MaxX, &MinY, &MaxY, &Advance) &&
                    (std::int64_t(MaxX) - MinX > ImageBound || std::int64_t(MaxY) - MinY > ImageBound))
                    FUZZ_CHECK(Glyph.width == 1 && Glyph.height == 1);
            } catch (const std::runtime_error&) {
                // a glyph the font cannot render: the drawing code skips it the same way
            }
        }
    }
    return 0;
}
