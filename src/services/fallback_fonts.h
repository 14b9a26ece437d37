#pragma once
// The fonts that draw what an interface font lacks (accents beyond its range, symbols, the
// scripts of the world, CJK, emoji), in the order they are asked for a glyph. Both programs use
// the same list: the desktop's text renderer finds them in its assets folder, the asset library
// also where Debian installs them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tarvik_io {

struct CodepointRange
{
    std::uint32_t First, Last; // both included
};

struct FallbackFont
{
    const char* FileName;
    // Debian's folder for the font's package.
    const char* SystemDirectory;
    // The code points the font is asked for; empty: any that the fonts before it lack. A
    // script's font is thus only opened when text in its script is drawn.
    std::span<const CodepointRange> Ranges;
    // Asked before the fonts without ranges within its ranges: a script's own face, which the
    // general fonts lack, so text in its script opens no other fallback.
    bool bFirstInRanges = false;
};

std::span<const FallbackFont> UnicodeFallbackFonts();
// Each fallback's file in Directory, in order; not checked for existence.
std::vector<std::filesystem::path> UnicodeFallbackFontFiles(const std::filesystem::path& Directory);
// Whether Font is one to ask for Codepoint (its ranges hold it, or it has none).
bool FallbackFontCovers(const FallbackFont& Font, std::uint32_t Codepoint);

} // namespace tarvik_io
