/*
 * Keeps the fixed, ordered table of fallback fonts together with the code point ranges that limit
 * when a font is asked. The table is a compile-time constant, so the functions share no mutable
 * state and need no setup or call order. A caller takes the table, or the same list as paths
 * inside one directory, walks it in order and uses the coverage test to pass over fonts whose
 * ranges leave a code point out. Coverage speaks of ranges alone: whether a font's file exists or
 * holds the glyph is not looked at here.
 */
#include "services/fallback_fonts.h"

#include <algorithm>

namespace tarvik_io {
namespace {

// The blocks of each script's font (presentation forms included: text is drawn in its
// logical order, unshaped, so a file may hold either form).
constexpr CodepointRange kArabic[] = {
    {0x0600, 0x06FF}, {0x0750, 0x077F}, {0x0870, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};
// The second range starts at 0xFB1D because the presentation forms before it belong to other
// scripts: kArmenian takes 0xFB13 to 0xFB17, and kArabic goes on at 0xFB50. No two script tables
// overlap, so a code point has at most one script font; a new range should keep that.
constexpr CodepointRange kHebrew[] = {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}};
// Two pieces, since 0x0750 to 0x077F between them is Arabic, and 0x0870 right after the second is
// Arabic again.
constexpr CodepointRange kSyriac[] = {{0x0700, 0x074F}, {0x0860, 0x086F}};
constexpr CodepointRange kThaana[] = {{0x0780, 0x07BF}};
constexpr CodepointRange kNko[] = {{0x07C0, 0x07FF}};
constexpr CodepointRange kArmenian[] = {{0x0530, 0x058F}, {0xFB13, 0xFB17}};
constexpr CodepointRange kDevanagari[] = {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}};
constexpr CodepointRange kBengali[] = {{0x0980, 0x09FF}};
constexpr CodepointRange kGurmukhi[] = {{0x0A00, 0x0A7F}};
constexpr CodepointRange kGujarati[] = {{0x0A80, 0x0AFF}};
constexpr CodepointRange kOriya[] = {{0x0B00, 0x0B7F}};
// The second range lies above 0xFFFF, as does the one in kSinhala, so a code point must reach the
// test as a full 32-bit value and not as a UTF-16 unit.
constexpr CodepointRange kTamil[] = {{0x0B80, 0x0BFF}, {0x11FC0, 0x11FFF}};
constexpr CodepointRange kTelugu[] = {{0x0C00, 0x0C7F}};
constexpr CodepointRange kKannada[] = {{0x0C80, 0x0CFF}};
constexpr CodepointRange kMalayalam[] = {{0x0D00, 0x0D7F}};
constexpr CodepointRange kSinhala[] = {{0x0D80, 0x0DFF}, {0x111E0, 0x111FF}};
constexpr CodepointRange kThai[] = {{0x0E00, 0x0E7F}};
constexpr CodepointRange kLao[] = {{0x0E80, 0x0EFF}};
constexpr CodepointRange kTibetan[] = {{0x0F00, 0x0FFF}};
constexpr CodepointRange kMyanmar[] = {{0x1000, 0x109F}, {0xA9E0, 0xA9FF}, {0xAA60, 0xAA7F}};
// Ends at 0x2D2F because kTifinagh starts at 0x2D30; kEthiopic takes over at 0x2D80.
constexpr CodepointRange kGeorgian[] = {{0x10A0, 0x10FF}, {0x1C90, 0x1CBF}, {0x2D00, 0x2D2F}};
constexpr CodepointRange kEthiopic[] = {{0x1200, 0x139F}, {0x2D80, 0x2DDF}, {0xAB00, 0xAB2F}};
constexpr CodepointRange kCherokee[] = {{0x13A0, 0x13FF}, {0xAB70, 0xABBF}};
// The second range starts right behind the last Mongolian code point, 0x18AF.
constexpr CodepointRange kCanadian[] = {{0x1400, 0x167F}, {0x18B0, 0x18FF}};
constexpr CodepointRange kOgham[] = {{0x1680, 0x169F}};
constexpr CodepointRange kRunic[] = {{0x16A0, 0x16FF}};
constexpr CodepointRange kKhmer[] = {{0x1780, 0x17FF}, {0x19E0, 0x19FF}};
constexpr CodepointRange kMongolian[] = {{0x1800, 0x18AF}};
constexpr CodepointRange kCoptic[] = {{0x2C80, 0x2CFF}};
constexpr CodepointRange kTifinagh[] = {{0x2D30, 0x2D7F}};
constexpr CodepointRange kJavanese[] = {{0xA980, 0xA9DF}};
constexpr CodepointRange kBalinese[] = {{0x1B00, 0x1B7F}};
// Holds the whole of 0x2190 to 0x2BFF, so it also covers three of the four kMath ranges. For
// 0x2211 both fonts qualify and the table's order decides: the Symbols2 entry stands before the
// Math entry.
constexpr CodepointRange kSymbols2[] = {{0x2190, 0x2BFF}, {0x1F000, 0x1FBFF}};
// Among the fonts with ranges, 0x1D400 to 0x1D7FF is covered by this table alone.
constexpr CodepointRange kMath[] = {{0x2200, 0x22FF}, {0x27C0, 0x27EF}, {0x2980, 0x2AFF}, {0x1D400, 0x1D7FF}};

// The first four draw anything they have; the fonts after them are asked only within their
// ranges (a script's own face first of all), so a glyph that nobody has still ends at the
// emoji font's missing-glyph image.
// src/text/CMakeLists.txt reads this table (one font a line) to link the files into the
// build's assets.
constexpr FallbackFont kFallbackFonts[] = {
    {"NotoSansMono-Regular.ttf", "/usr/share/fonts/truetype/noto", {}},
    {"NotoSansSymbols-Regular.ttf", "/usr/share/fonts/truetype/noto", {}},
    {"NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto", {}},
    {"NotoColorEmoji.ttf", "/usr/share/fonts/truetype/noto", {}},
    {"NotoSansArabic-Regular.ttf", "/usr/share/fonts/truetype/noto", kArabic, true},
    {"NotoSansHebrew-Regular.ttf", "/usr/share/fonts/truetype/noto", kHebrew, true},
    {"NotoSansSyriac-Regular.ttf", "/usr/share/fonts/truetype/noto", kSyriac, true},
    {"NotoSansThaana-Regular.ttf", "/usr/share/fonts/truetype/noto", kThaana, true},
    {"NotoSansNKo-Regular.ttf", "/usr/share/fonts/truetype/noto", kNko, true},
    {"NotoSansArmenian-Regular.ttf", "/usr/share/fonts/truetype/noto", kArmenian, true},
    {"NotoSansDevanagari-Regular.ttf", "/usr/share/fonts/truetype/noto", kDevanagari, true},
    {"NotoSansBengali-Regular.ttf", "/usr/share/fonts/truetype/noto", kBengali, true},
    {"NotoSansGurmukhi-Regular.ttf", "/usr/share/fonts/truetype/noto", kGurmukhi, true},
    {"NotoSansGujarati-Regular.ttf", "/usr/share/fonts/truetype/noto", kGujarati, true},
    {"NotoSansOriya-Regular.ttf", "/usr/share/fonts/truetype/noto", kOriya, true},
    {"NotoSansTamil-Regular.ttf", "/usr/share/fonts/truetype/noto", kTamil, true},
    {"NotoSansTelugu-Regular.ttf", "/usr/share/fonts/truetype/noto", kTelugu, true},
    {"NotoSansKannada-Regular.ttf", "/usr/share/fonts/truetype/noto", kKannada, true},
    {"NotoSansMalayalam-Regular.ttf", "/usr/share/fonts/truetype/noto", kMalayalam, true},
    {"NotoSansSinhala-Regular.ttf", "/usr/share/fonts/truetype/noto", kSinhala, true},
    {"NotoSansThai-Regular.ttf", "/usr/share/fonts/truetype/noto", kThai, true},
    {"NotoSansLao-Regular.ttf", "/usr/share/fonts/truetype/noto", kLao, true},
    {"NotoSerifTibetan-Regular.ttf", "/usr/share/fonts/truetype/noto", kTibetan, true},
    {"NotoSansMyanmar-Regular.ttf", "/usr/share/fonts/truetype/noto", kMyanmar, true},
    {"NotoSansGeorgian-Regular.ttf", "/usr/share/fonts/truetype/noto", kGeorgian, true},
    {"NotoSansEthiopic-Regular.ttf", "/usr/share/fonts/truetype/noto", kEthiopic, true},
    {"NotoSansCherokee-Regular.ttf", "/usr/share/fonts/truetype/noto", kCherokee, true},
    {"NotoSansCanadianAboriginal-Regular.ttf", "/usr/share/fonts/truetype/noto", kCanadian, true},
    {"NotoSansOgham-Regular.ttf", "/usr/share/fonts/truetype/noto", kOgham, true},
    {"NotoSansRunic-Regular.ttf", "/usr/share/fonts/truetype/noto", kRunic, true},
    {"NotoSansKhmer-Regular.ttf", "/usr/share/fonts/truetype/noto", kKhmer, true},
    {"NotoSansMongolian-Regular.ttf", "/usr/share/fonts/truetype/noto", kMongolian, true},
    {"NotoSansCoptic-Regular.ttf", "/usr/share/fonts/truetype/noto", kCoptic, true},
    {"NotoSansTifinagh-Regular.ttf", "/usr/share/fonts/truetype/noto", kTifinagh, true},
    {"NotoSansJavanese-Regular.ttf", "/usr/share/fonts/truetype/noto", kJavanese, true},
    {"NotoSansBalinese-Regular.ttf", "/usr/share/fonts/truetype/noto", kBalinese, true},
    {"NotoSansSymbols2-Regular.ttf", "/usr/share/fonts/truetype/noto", kSymbols2},
    {"NotoSansMath-Regular.ttf", "/usr/share/fonts/truetype/noto", kMath},
};

} // namespace

std::span<const FallbackFont> UnicodeFallbackFonts()
{
    // The span views the constant array itself, so it stays valid for the whole run and the caller
    // owns nothing.
    return kFallbackFonts;
}

std::vector<std::filesystem::path> UnicodeFallbackFontFiles(const std::filesystem::path& Directory)
{
    std::vector<std::filesystem::path> Files;
    // One path for each table entry, in table order and without filtering, so index N here names
    // the same font as index N of UnicodeFallbackFonts(). A caller may pair the two lists by
    // position.
    for (const FallbackFont& Font : kFallbackFonts)
        Files.push_back(Directory / Font.FileName);
    return Files;
}

bool FallbackFontCovers(const FallbackFont& Font, std::uint32_t Codepoint)
{
    // Empty ranges mean no limit, so the general fonts return true for every code point. Otherwise
    // one matching range is enough, with both ends included: for the Hebrew entry 0xFB20 misses
    // 0x0590 to 0x05FF but falls in 0xFB1D to 0xFB4F, so the result is true, while 0xFB17 falls in
    // neither.
    return Font.Ranges.empty() || std::any_of(Font.Ranges.begin(), Font.Ranges.end(), [&](const CodepointRange& Range) {
               return Codepoint >= Range.First && Codepoint <= Range.Last;
           });
}

} // namespace tarvik_io
