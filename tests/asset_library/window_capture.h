#pragma once
// A window of the test display captured with xwd and read back as RGB pixels.
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "asset_preview_layout.h"

namespace asset_library_test {

namespace fs = std::filesystem;

using Rgb = std::array<int, 3>;

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb At(int x, int y) const
    {
        const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
    }
    bool Near(int x, int y, const Rgb& colour) const
    {
        const Rgb pixel = At(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(pixel[c] - colour[c]) > 3)
                return false;
        return true;
    }
    // Pixels of the rectangle clearly brighter than the fill: drawn text.
    int BrightPixels(int x1, int y1, int x2, int y2) const
    {
        int count = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const Rgb pixel = At(x, y);
                count += pixel[0] + pixel[1] + pixel[2] > 240 ? 1 : 0;
            }
        return count;
    }
};

// The preview area's fill where no model, grid or overlay is drawn.
constexpr Rgb kViewportFill{11, 15, 23};

// Pixels of the square of side 2 * half around (x, y) that differ from the preview's fill.
inline int DrawnPixels(const Image& image, int x, int y, int half)
{
    int count = 0;
    for (int py = y - half; py < y + half; ++py)
        for (int px = x - half; px < x + half; ++px)
            count += image.Near(px, py, kViewportFill) ? 0 : 1;
    return count;
}

// Captures the window into png (when given) and returns its pixels.
inline std::optional<Image> Capture(const std::string& window, const fs::path& scratch, const fs::path& png = {})
{
    const fs::path xwd = scratch / "window.xwd";
    const fs::path ppm = scratch / "window.ppm";
    if (std::system(("xwd -silent -id " + window + " -out '" + xwd.string() + "'").c_str()) != 0)
        return std::nullopt;
    if (std::system(("/usr/bin/convert 'xwd:" + xwd.string() + "' 'ppm:" + ppm.string() + "'").c_str()) != 0)
        return std::nullopt;
    if (!png.empty()) {
        fs::create_directories(png.parent_path());
        std::system(("/usr/bin/convert 'xwd:" + xwd.string() + "' 'png:" + png.string() + "'").c_str());
    }
    std::ifstream in(ppm, std::ios::binary);
    // The header's fields, skipping the comment lines convert writes (the window's title).
    const auto field = [&in]() {
        std::string token;
        while (in >> token && token[0] == '#')
            in.ignore(1 << 20, '\n');
        return token;
    };
    Image image;
    const std::string magic = field();
    image.width = std::atoi(field().c_str());
    image.height = std::atoi(field().c_str());
    const int maximum = std::atoi(field().c_str());
    in.get();
    if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in)
        return std::nullopt;
    return image;
}

// Captures until the condition holds or the deadline passes (two minutes: loaded CI machines
// start Mesa slowly); the last capture either way.
template <typename Condition>
std::optional<Image> CaptureUntil(const std::string& window, const fs::path& scratch, Condition condition)
{
    using namespace std::chrono_literals;
    std::optional<Image> image;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        image = Capture(window, scratch);
        if (image && condition(*image))
            return image;
        std::this_thread::sleep_for(250ms);
    }
    return image;
}

// The tiles of a window showing four viewports (the inspector 360 pixels wide, 6-pixel gaps).
inline std::vector<tarvik::asset_library::PreviewRect> FourViewportTiles(const Image& image)
{
    using namespace tarvik::asset_library;
    return ComputeAssetViewportTiles(ComputeAssetPreviewLayout(image.width, image.height, 360.0f).Viewport, 4, 6.0f);
}

} // namespace asset_library_test
