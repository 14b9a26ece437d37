#pragma once
// Which GPU the asset program renders on. The choice is made through the environment that the
// GL and EGL vendor libraries (and SDL) read when they load, so ApplyAssetGpuMode must run
// before the process's first SDL or EGL call.

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvik::asset_library {

enum class AssetGpuMode : std::uint32_t
{
    Auto = 0,   // leave the environment alone
    Intel = 1,  // the integrated adapter
    Nvidia = 2, // NVIDIA PRIME render offload
};

// glvnd's vendor file for NVIDIA's EGL; named explicitly so EGL does not pick Mesa first.
inline constexpr const char* kNvidiaEglVendorFile = "/usr/share/glvnd/egl_vendor.d/10_nvidia.json";

// Exactly "auto", "intel" or "nvidia" (case-sensitive); anything else leaves Mode unchanged.
bool SetAssetGpuModeFromValue(const std::string& Value, AssetGpuMode& Mode);

// True on SDL's X11 driver with NVIDIA's GL: presentation then waits for the GPU to finish.
// Null texts give false.
bool AssetPresentationRequiresGpuCompletion(const char* VideoDriver, const char* GLVendor);

// Sets or clears the vendor-selection variables for Mode and says on standard error what was
// requested. With Nvidia an explicit SDL_VIDEODRIVER is kept; otherwise, on a Wayland session
// that also offers an X display (DISPLAY, or TARVIK_XWAYLAND_DISPLAY copied into it), SDL is
// sent to its X11 driver, where NVIDIA's offload presents. NvidiaEglVendorFile is set as EGL's
// vendor file only when it is a regular file.
void ApplyAssetGpuMode(AssetGpuMode Mode,
                       const std::filesystem::path& NvidiaEglVendorFile = kNvidiaEglVendorFile);

} // namespace tarvik::asset_library
