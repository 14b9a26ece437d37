#pragma once
// GPU selection of the asset program.

namespace tarvik::asset_library {

// True only for the x11 driver with an NVIDIA OpenGL vendor: presentation then waits for
// the GPU to finish. False when either text is null.
bool AssetPresentationRequiresGpuCompletion(const char* videoDriver, const char* glVendor);

} // namespace tarvik::asset_library
