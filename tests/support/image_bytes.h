#pragma once
// Image files written byte by byte for tests: PNG and gzip with stored (uncompressed) deflate
// blocks, 24-bit BMP and GIF with short LZW runs, so no compression library is needed and
// every decoder can read them.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik_test {

void PutBig32(std::string& Out, std::uint32_t Value);
void PutLittle(std::string& Out, std::uint32_t Value, int Bytes);
std::uint32_t Crc32(const std::string& Bytes);

// Deflate with stored blocks only; Gzip wraps it with the gzip header and trailer.
std::string StoredDeflate(const std::string& Raw);
std::string Gzip(const std::string& Raw);

// The PNG signature and IHDR of an 8-bit RGBA image; a whole PNG adds IDAT and IEND.
std::string PngHeader(std::uint32_t Width, std::uint32_t Height);
void PutPngChunk(std::string& Out, const char* Type, const std::string& Data);
// Pixels: Width x Height RGBA8, rows top to bottom.
std::string EncodePNG(int Width, int Height, const std::vector<std::uint8_t>& Pixels);
// 24-bit, bottom-up rows padded to 4 bytes; alpha is dropped.
std::string EncodeBMP(int Width, int Height, const std::vector<std::uint8_t>& Pixels);
// A GIF89a of at most four distinct opaque colours (alpha is dropped).
std::string EncodeGIF(int Width, int Height, const std::vector<std::uint8_t>& Pixels);
// Pixels (Width x Height RGBA8, at most four opaque colours) as PNG, BMP and GIF, each with
// its lower-case name.
struct EncodedImage
{
    std::string Format;
    std::string Bytes;
};
std::vector<EncodedImage> EncodeEveryWrittenFormat(int Width, int Height, const std::vector<std::uint8_t>& Pixels);
std::string SolidPNG(int Width, int Height, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A = 255);

} // namespace tarvik_test
