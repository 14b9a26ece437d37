#pragma once
// Screenshots of X windows for the "x11" tests, through ImageMagick's import or through xwd
// converted by ImageMagick.
#include <optional>
#include <string>
#include <vector>

namespace tarvik_test {

// RGB rows from the top-left.
struct RgbImage
{
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
};

// Runs a command line through the shell; its exit status, -1 when it did not exit.
int RunShell(const std::string& Command);

// The X window as a binary PPM written to PpmPath and read back; nullopt on any failure.
std::optional<RgbImage> ScreenshotWindow(const std::string& WindowId, const std::string& PpmPath);
// The same taken with xwd (its dump kept beside PpmPath) and converted with ImageMagick; also
// written as a PNG to PngPath when one is given.
std::optional<RgbImage> XwdScreenshotWindow(const std::string& WindowId, const std::string& PpmPath,
                                            const std::string& PngPath = {});

} // namespace tarvik_test
