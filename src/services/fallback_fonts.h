#pragma once
// The fonts that draw what an interface font lacks (accents beyond its range, symbols, CJK,
// emoji), in the order they are asked for a glyph. Both programs use the same list: the
// desktop's text renderer finds them in its assets folder, the asset library also where
// Debian installs them.

#include <filesystem>
#include <span>
#include <vector>

namespace tarvik_io {

struct FallbackFont
{
    const char* FileName;
    // Debian's folder for the font's package.
    const char* SystemDirectory;
};

std::span<const FallbackFont> UnicodeFallbackFonts();
// Each fallback's file in Directory, in order; not checked for existence.
std::vector<std::filesystem::path> UnicodeFallbackFontFiles(const std::filesystem::path& Directory);

} // namespace tarvik_io
