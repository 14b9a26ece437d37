#pragma once
// DDS texture files for the tests of the unit texture decoder: DXT1, DXT3 and DXT5 from raw
// blocks or from RGBA pixels through a simple block encoder (end points from the block's
// extremes, nearest palette entry per pixel). Honest by default; the fields below make the
// faults a cloned repository could hold. No test framework in it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik_test {

struct DDSWriterHeader
{
    std::string FourCC = "DXT1"; // any four bytes are written
    int Width = 4, Height = 4;
    std::string Magic = "DDS ";
    // Written in place of the sizes when set.
    std::optional<std::uint32_t> WidthField, HeightField;
    std::uint32_t PixelFormatFlags = 0x4; // FourCC
    // Mip levels the header announces (their data is not written).
    std::uint32_t MipCount = 1;
    // The file ends after this many bytes.
    std::optional<std::size_t> CutAt;
};

// Header then Blocks as given.
std::string WriteDDSBytes(const DDSWriterHeader& Header, const std::string& Blocks);

// The top level of Width x Height RGBA8 pixels (rows first row first) as FourCC blocks.
std::string EncodeDDSBlocks(const std::string& FourCC, const std::vector<std::uint8_t>& Rgba, int Width,
                            int Height);

// A whole file from RGBA8 pixels.
std::string DDSFromRGBA(const std::string& FourCC, const std::vector<std::uint8_t>& Rgba, int Width,
                        int Height);

// One raw block from its parts, as the formats lay them out (little-endian).
std::string DXT1Block(std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices);
std::string DXT3Block(std::uint64_t AlphaNibbles, std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices);
std::string DXT5Block(std::uint8_t A0, std::uint8_t A1, std::uint64_t AlphaIndices48, std::uint16_t C0,
                      std::uint16_t C1, std::uint32_t Indices);

} // namespace tarvik_test
