#pragma once
// Fixture images of the image view and button matrix tests, written as PNG files into a
// temporary folder: a 200 x 100 image with a red left and a blue right half, a 1 x 1 white
// pixel, a 100 x 50 image with a magenta left and a green right half, and a text file named
// like a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "png_file.h"
#include "temp_dir.h"

namespace image_test {

using tarvik_test::RGBA8;

inline const RGBA8 kLeftRed{255, 0, 0, 255}, kRightBlue{0, 0, 255, 255};
inline const RGBA8 kLeftMagenta{255, 0, 255, 255}, kRightGreen{0, 255, 0, 255};

inline std::string WriteHalves(const tarvik_test::TempDir& Dir, const std::string& Name, int W, int H, RGBA8 Left,
                               RGBA8 Right)
{
    std::vector<RGBA8> Pixels(std::size_t(W) * std::size_t(H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Pixels[std::size_t(Y) * W + X] = X < W / 2 ? Left : Right;
    const std::string Path = Dir / Name;
    tarvik_test::WritePng(Path, Pixels, W, H);
    return Path;
}

struct Fixtures
{
    explicit Fixtures(const tarvik_test::TempDir& Dir)
        : Halves(WriteHalves(Dir, "halves_200x100.png", 200, 100, kLeftRed, kRightBlue)),
          Pixel(WriteHalves(Dir, "pixel_1x1.png", 1, 1, RGBA8{255, 255, 255, 255}, RGBA8{255, 255, 255, 255})),
          Wide(WriteHalves(Dir, "wide_100x50.png", 100, 50, kLeftMagenta, kRightGreen)),
          Broken(Dir / "broken.png")
    {
        // Not an image: a PNG name over text.
        FILE* F = std::fopen(Broken.c_str(), "wb");
        if (F) {
            std::fputs("not a png", F);
            std::fclose(F);
        }
    }
    std::string Halves, Pixel, Wide, Broken;
};

} // namespace image_test
