// UTF-8 decoding and cell widths: what text from file names, titles and the network turns
// into, byte by byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/ttf_internal.h"

namespace {

// Runs the decoder to the terminating zero. Malformed input yields a '?' and decoding goes on, so
// the cursor must finish exactly at the end of the text; a Text with a zero byte inside would fail
// that check.
std::vector<std::uint32_t> Decode(const std::string& Text)
{
    std::vector<std::uint32_t> Out;
    const char* Cursor = Text.c_str();
    std::uint32_t Codepoint = 0;
    while (ttf_detail::DecodeUtf8(Cursor, Codepoint))
        Out.push_back(Codepoint);
    EXPECT_EQ(Cursor, Text.c_str() + Text.size()) << "decoding stopped early";
    return Out;
}

TEST(unicode, DecodeUtf8)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::vector<std::uint32_t> Want;
    };
    // The number of '?' shows how many bytes each error uses up. A surrogate takes all three of
    // its bytes for one '?', and C3 28 takes the 28 along, so no '(' appears, whereas stray
    // continuations and F8 to FF cost one '?' each. C0 AF is decoded by its bits, 0 x 64 + 0x2F,
    // which is '/'.
    const Case Cases[] = {
        {"ascii", "Ab~", {'A', 'b', '~'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE4\xB8\xAD", {0x4E2D}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {'?'}},
        {"surrogate", "\xED\xA0\x80", {'?'}},
        {"bad continuation swallowed", "\xC3\x28x", {'?', 'x'}},
        {"cut off at the end", "a\xC3", {'a', '?'}},
        {"cut off four-byte", "\xF0\x9F\x98", {'?'}},
        {"stray continuation", "\x80\xBF", {'?', '?'}},
        {"F8 to FF", "\xF8\xFF", {'?', '?'}},
        {"overlong accepted", "\xC0\xAF", {'/'}},
        {"empty", "", {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Decode(C.Bytes), C.Want) << C.Name;
}

TEST(unicode, CellWidthClasses)
{
    struct Case
    {
        std::uint32_t Codepoint;
        int Width;
    };
    // Widths are in cells, and many rows sit on either side of a range's edge: 0x115F is wide and
    // 0x1160 is not, 0x3FFFD is wide and 0x3FFFE is not. Controls below 0x20 take no cell, but
    // 0x7F to 0x9F take one.
    const Case Cases[] = {
        {0x00, 0},     {0x09, 0},     {0x1F, 0},     {0x20, 1},     {0x7F, 1},     {0x80, 1},
        {0x9F, 1},     {0xE9, 1},     {0x0300, 0},   {0x036F, 0},   {0x1AB0, 0},   {0x1DFF, 0},
        {0x20D0, 0},   {0xFE00, 0},   {0xFE0F, 0},   {0xFE20, 0},   {0xFE2F, 0},   {0x1100, 2},
        {0x115F, 2},   {0x1160, 1},   {0x2329, 2},   {0x232B, 1},   {0x2E80, 2},   {0x4E2D, 2},
        {0xA4CF, 2},   {0xA4D0, 1},   {0xAC00, 2},   {0xD7A3, 2},   {0xF900, 2},   {0xFE10, 2},
        {0xFE30, 2},   {0xFE6F, 2},   {0xFE70, 1},   {0xFF01, 2},   {0xFFE6, 2},   {0xFFE7, 1},
        {0x1F300, 2},  {0x1F600, 2},  {0x1FAFF, 2},  {0x1FB00, 1},  {0x20000, 2},  {0x3FFFD, 2},
        {0x3FFFE, 1},  {0x10FFFF, 1},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ttf_detail::UnicodeCellWidth(C.Codepoint), C.Width) << std::hex << C.Codepoint;
}

} // namespace
