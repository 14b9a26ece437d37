/*
 * Captures an X window by running command-line tools through the shell, then parses the binary PPM
 * they leave on disk into an RgbImage. Both capture functions stop at the first command whose
 * status is not 0, so ReadPpm runs only after the tools reported success. A header or pixel count
 * the parser rejects gives nullopt, just as a failed command does.
 */
#include "x11_screenshot.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

#include "temp_dir.h"

namespace tarvik_test {

int RunShell(const std::string& Command)
{
    const int Status = std::system(Command.c_str());
    // WEXITSTATUS means something only after a normal exit; -1 for the rest still fails the
    // callers' test against 0.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

namespace {

// A binary PPM ("P6", width, height, 255, one white space, the pixels); comment lines that
// ImageMagick may write between the fields (a window's name) are skipped.
std::optional<RgbImage> ReadPpm(const std::string& PpmPath)
{
    const std::string Data = ReadFile(PpmPath);
    size_t At = 0;
    // Leaves At on the white space after the field, and returns an empty string at the end of the
    // data, which atoi turns into 0.
    auto Field = [&]() {
        for (;;) {
            while (At < Data.size() && std::isspace(static_cast<unsigned char>(Data[At])))
                ++At;
            if (At < Data.size() && Data[At] == '#') {
                while (At < Data.size() && Data[At] != '\n')
                    ++At;
                continue;
            }
            break;
        }
        const size_t Start = At;
        while (At < Data.size() && !std::isspace(static_cast<unsigned char>(Data[At])))
            ++At;
        return Data.substr(Start, At - Start);
    };
    RgbImage Out;
    const std::string Magic = Field();
    Out.Width = std::atoi(Field().c_str());
    Out.Height = std::atoi(Field().c_str());
    const int MaxValue = std::atoi(Field().c_str());
    if (Magic != "P6" || MaxValue != 255 || Out.Width <= 0 || Out.Height <= 0)
        return std::nullopt;
    // Skips exactly one byte, since the first pixel byte may itself have a white-space value.
    ++At;
    // Three bytes a pixel: 2 x 2 needs 12. Bytes beyond that are ignored.
    const size_t Size = size_t(Out.Width) * size_t(Out.Height) * 3;
    if (Data.size() < At + Size)
        return std::nullopt;
    Out.Rgb.assign(Data.begin() + std::ptrdiff_t(At), Data.begin() + std::ptrdiff_t(At + Size));
    return Out;
}

} // namespace

std::optional<RgbImage> ScreenshotWindow(const std::string& WindowId, const std::string& PpmPath)
{
    if (RunShell("import -window " + WindowId + " -depth 8 ppm:" + PpmPath + " 2>/dev/null") != 0)
        return std::nullopt;
    return ReadPpm(PpmPath);
}

std::optional<RgbImage> XwdScreenshotWindow(const std::string& WindowId, const std::string& PpmPath,
                                            const std::string& PngPath)
{
    // One dump feeds both conversions, so the PPM and the PNG show the same moment.
    const std::string Xwd = PpmPath + ".xwd";
    if (RunShell("xwd -silent -id " + WindowId + " -out '" + Xwd + "' 2>/dev/null") != 0 ||
        RunShell("convert 'xwd:" + Xwd + "' -depth 8 'ppm:" + PpmPath + "' 2>/dev/null") != 0)
        return std::nullopt;
    if (!PngPath.empty() && RunShell("convert 'xwd:" + Xwd + "' 'png:" + PngPath + "' 2>/dev/null") != 0)
        return std::nullopt;
    return ReadPpm(PpmPath);
}

} // namespace tarvik_test
