#include "asset_gpu_selection.h"

#include <cstring>

namespace tarvik::asset_library {

bool AssetPresentationRequiresGpuCompletion(const char* videoDriver, const char* glVendor)
{
    if (!videoDriver || !glVendor || std::strcmp(videoDriver, "x11") != 0)
        return false;
    return std::strstr(glVendor, "NVIDIA") != nullptr || std::strstr(glVendor, "Nvidia") != nullptr;
}

} // namespace tarvik::asset_library
