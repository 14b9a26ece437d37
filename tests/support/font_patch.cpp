/*
 * Overwrites line-height fields in a copy of a TrueType font's bytes. The table directory is
 * searched for hhea and OS/2, and both must be found before a byte changes. Values are then
 * written big-endian at fixed offsets, so the length and the directory stay as they were. The file
 * variant wraps this with a read and a write, and an empty patch result stops it before the output
 * file is opened.
 */
#include "font_patch.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace tarvik_test {

namespace {

std::uint32_t ReadU32(const std::string& B, size_t At)
{
    // Through uint8_t first: a plain char may be signed, and 0x80 would then spread ones over the
    // higher bytes.
    return std::uint32_t(std::uint8_t(B[At])) << 24 | std::uint32_t(std::uint8_t(B[At + 1])) << 16 |
           std::uint32_t(std::uint8_t(B[At + 2])) << 8 | std::uint32_t(std::uint8_t(B[At + 3]));
}

std::uint16_t ReadU16(const std::string& B, size_t At)
{
    return std::uint16_t(std::uint8_t(B[At]) << 8 | std::uint8_t(B[At + 1]));
}

void WriteU16(std::string& B, size_t At, std::uint16_t Value)
{
    B[At] = char(Value >> 8);
    B[At + 1] = char(Value & 0xff);
}

// Offset of the table Tag, 0 when absent or shorter than Need bytes.
size_t TableOffset(const std::string& B, const char* Tag, size_t Need)
{
    if (B.size() < 12)
        return 0;
    const size_t Count = ReadU16(B, 4);
    // The size check caps a Count larger than the file: 44 bytes allow two 16-byte entries after
    // the header.
    for (size_t Index = 0; Index < Count && 12 + 16 * Index + 16 <= B.size(); ++Index) {
        const size_t Entry = 12 + 16 * Index;
        if (B.compare(Entry, 4, Tag) != 0)
            continue;
        const size_t Offset = ReadU32(B, Entry + 8), Length = ReadU32(B, Entry + 12);
        return (Length >= Need && Offset + Need <= B.size()) ? Offset : 0;
    }
    return 0;
}

} // namespace

std::string PatchFontMetrics(const std::string& Bytes, FontMetricsPatch Patch)
{
    std::string B = Bytes;
    // 78 covers the last OS/2 field written, two bytes at 76.
    const size_t Hhea = TableOffset(B, "hhea", 36), Os2 = TableOffset(B, "OS/2", 78);
    if (!Hhea || !Os2)
        return {};
    constexpr std::uint16_t kMax = 0x7fff, kMin = 0x8000; // 32767 and -32768 as int16
    if (Patch == FontMetricsPatch::LineGap) {
        WriteU16(B, Hhea + 8, kMax);
        WriteU16(B, Os2 + 72, kMax);
        return B;
    }
    WriteU16(B, Hhea + 4, kMax); // ascender
    WriteU16(B, Hhea + 6, kMin); // descender
    WriteU16(B, Hhea + 8, kMax); // lineGap
    WriteU16(B, Os2 + 68, kMax); // sTypoAscender
    WriteU16(B, Os2 + 70, kMin); // sTypoDescender
    WriteU16(B, Os2 + 72, kMax); // sTypoLineGap
    // The win fields are unsigned, so the largest descent is 0xffff here, not a negative number.
    WriteU16(B, Os2 + 74, 0xffff); // usWinAscent
    WriteU16(B, Os2 + 76, 0xffff); // usWinDescent
    return B;
}

bool WritePatchedFont(const std::string& FontFile, const std::string& OutFile, FontMetricsPatch Patch)
{
    std::ifstream In(FontFile, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::string Patched = PatchFontMetrics(Bytes, Patch);
    if (Patched.empty())
        return false;
    std::ofstream Out(OutFile, std::ios::binary | std::ios::trunc);
    Out.write(Patched.data(), std::streamsize(Patched.size()));
    return bool(Out);
}

} // namespace tarvik_test
