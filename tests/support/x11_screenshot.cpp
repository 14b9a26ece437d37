#include "x11_screenshot.h"

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

#include "temp_dir.h"

namespace tarvik_test {

int RunShell(const std::string& Command)
{
    const int Status = std::system(Command.c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::optional<RgbImage> ScreenshotWindow(const std::string& WindowId, const std::string& PpmPath)
{
    if (RunShell("import -window " + WindowId + " -depth 8 ppm:" + PpmPath + " 2>/dev/null") != 0)
        return std::nullopt;
    // ImageMagick's binary PPM: "P6 w h 255" then the pixels.
    const std::string Data = ReadFile(PpmPath);
    RgbImage Out;
    int MaxValue = 0, Used = 0;
    if (std::sscanf(Data.c_str(), "P6 %d %d %d%n", &Out.Width, &Out.Height, &MaxValue, &Used) != 3 ||
        MaxValue != 255)
        return std::nullopt;
    const size_t Size = size_t(Out.Width) * size_t(Out.Height) * 3;
    if (Data.size() < size_t(Used) + 1 + Size)
        return std::nullopt;
    Out.Rgb.assign(Data.begin() + Used + 1, Data.begin() + Used + 1 + std::ptrdiff_t(Size));
    return Out;
}

} // namespace tarvik_test
