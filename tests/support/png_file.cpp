/*
 * Flips the rows of a bottom-first image, encodes them as PNG in memory and writes the result,
 * replacing an existing file. Pixels must hold at least W * H entries.
 */
#include "png_file.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "image_bytes.h"

namespace tarvik_test {

bool WritePng(const std::string& Path, const std::vector<RGBA8>& Pixels, int W, int H)
{
    std::vector<std::uint8_t> TopFirst(std::size_t(W) * std::size_t(H) * 4);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // With H = 3, output row 0 comes from input row 2.
            const RGBA8& P = Pixels[std::size_t(H - 1 - Y) * W + X];
            std::uint8_t* Out = &TopFirst[(std::size_t(Y) * W + X) * 4];
            Out[0] = P.R;
            Out[1] = P.G;
            Out[2] = P.B;
            Out[3] = P.A;
        }
    const std::string Bytes = EncodePNG(W, H, TopFirst);
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // A failed open leaves the stream in a failed state, so it needs no check of its own.
    return static_cast<bool>(File);
}

} // namespace tarvik_test
