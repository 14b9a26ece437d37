#include "services/fallback_fonts.h"

namespace tarvik_io {
namespace {

constexpr FallbackFont kFallbackFonts[] = {
    {"NotoSansMono-Regular.ttf", "/usr/share/fonts/truetype/noto"},
    {"NotoSansSymbols-Regular.ttf", "/usr/share/fonts/truetype/noto"},
    {"NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto"},
    {"NotoColorEmoji.ttf", "/usr/share/fonts/truetype/noto"},
};

} // namespace

std::span<const FallbackFont> UnicodeFallbackFonts()
{
    return kFallbackFonts;
}

std::vector<std::filesystem::path> UnicodeFallbackFontFiles(const std::filesystem::path& Directory)
{
    std::vector<std::filesystem::path> Files;
    for (const FallbackFont& Font : kFallbackFonts)
        Files.push_back(Directory / Font.FileName);
    return Files;
}

} // namespace tarvik_io
