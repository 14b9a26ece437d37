/*
 * Parses the GPU mode, writes it into the process environment, and tells whether presentation
 * needs the GPU to finish first. ApplyAssetGpuMode acts through environment variables, so it
 * affects only what is read from them afterwards and what child processes inherit. The X11 driver
 * it requests for NVIDIA is also the one AssetPresentationRequiresGpuCompletion looks for.
 */
#include "asset_gpu_selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tarvik::asset_library {
namespace {

bool IsSet(const char* Name)
{
    const char* Value = std::getenv(Name);
    // An empty variable counts as unset, so an empty SDL_VIDEODRIVER does not block the driver
    // choice below.
    return Value && *Value;
}

} // namespace

bool SetAssetGpuModeFromValue(const std::string& Value, AssetGpuMode& Mode)
{
    if (Value == "auto")
        Mode = AssetGpuMode::Auto;
    else if (Value == "intel")
        Mode = AssetGpuMode::Intel;
    else if (Value == "nvidia")
        Mode = AssetGpuMode::Nvidia;
    else
        return false;
    return true;
}

bool AssetPresentationRequiresGpuCompletion(const char* VideoDriver, const char* GLVendor)
{
    if (!VideoDriver || !GLVendor)
        return false;
    return std::strcmp(VideoDriver, "x11") == 0 &&
           (std::strstr(GLVendor, "NVIDIA") || std::strstr(GLVendor, "Nvidia"));
}

void ApplyAssetGpuMode(AssetGpuMode Mode, const std::filesystem::path& NvidiaEglVendorFile)
{
    switch (Mode) {
    case AssetGpuMode::Auto:
        return;
    // Clears offload settings inherited from the parent environment, which could otherwise still
    // steer rendering to NVIDIA.
    case AssetGpuMode::Intel:
        ::unsetenv("__NV_PRIME_RENDER_OFFLOAD");
        ::unsetenv("__GLX_VENDOR_LIBRARY_NAME");
        ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
        ::setenv("__VK_LAYER_NV_optimus", "non_NVIDIA_only", 1);
        std::fputs("Tarvik Asset Library GPU mode: Intel/integrated adapter requested.\n", stderr);
        return;
    case AssetGpuMode::Nvidia:
        break;
    }

    ::setenv("__NV_PRIME_RENDER_OFFLOAD", "1", 1);
    ::setenv("__GLX_VENDOR_LIBRARY_NAME", "nvidia", 1);
    ::setenv("__VK_LAYER_NV_optimus", "NVIDIA_only", 1);
    std::error_code Code;
    // The error_code overload returns false for a missing or unreadable path instead of throwing;
    // an inherited value then stays.
    if (std::filesystem::is_regular_file(NvidiaEglVendorFile, Code))
        ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", NvidiaEglVendorFile.c_str(), 1);

    // PRIME offload presents through X; on Wayland SDL would otherwise pick its Wayland driver.
    if (!IsSet("SDL_VIDEODRIVER")) {
        // Must come before the next test, which then sees the copied DISPLAY and can select X11.
        if (!IsSet("DISPLAY") && IsSet("TARVIK_XWAYLAND_DISPLAY"))
            ::setenv("DISPLAY", std::getenv("TARVIK_XWAYLAND_DISPLAY"), 1);
        if (IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY")) {
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            std::fprintf(stderr, "Tarvik Asset Library presentation: NVIDIA uses XWayland display %s.\n",
                         std::getenv("DISPLAY"));
        }
    }
    std::fputs("Tarvik Asset Library GPU mode: NVIDIA PRIME render offload requested.\n", stderr);
}

} // namespace tarvik::asset_library
