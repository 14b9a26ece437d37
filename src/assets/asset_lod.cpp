// LOD levels, the default profile and the automatic level choice.
#include "assets/asset_lod.h"

#include <cmath>

namespace tarvik::asset_library {
namespace {

constexpr int kCoarsestLevel = kAssetLODLevelCount - 1;

AssetLODProfile MakeDefaultProfile()
{
    AssetLODProfile Profile;
    Profile.id = kAssetLODProfileVersion;
    const float Ratios[kAssetLODLevelCount] = {1.0f, 0.5f, 0.25f, 0.1f, 0.03f, 0.01f, 0.003f};
    const float Thresholds[kAssetLODLevelCount - 1] = {300.0f, 150.0f, 60.0f, 20.0f, 8.0f, 3.0f};
    for (int Index = 0; Index < kAssetLODLevelCount; ++Index)
        Profile.triangleRatios[Index] = Ratios[Index];
    for (int Index = 0; Index < kCoarsestLevel; ++Index)
        Profile.pixelThresholds[Index] = Thresholds[Index];
    Profile.hysteresis = 0.12f;
    return Profile;
}

} // namespace

const AssetLODProfile& DefaultAssetLODProfile()
{
    // A function-local static: initialised once, thread-safe, lives until exit.
    static const AssetLODProfile Profile = MakeDefaultProfile();
    return Profile;
}

int AssetLODIndex(AssetLODLevel Level)
{
    const int Value = static_cast<int>(Level);
    return Value <= kCoarsestLevel ? Value : -1;
}

float AssetLODRatio(AssetLODLevel Level)
{
    const int Index = AssetLODIndex(Level);
    return Index < 0 ? 1.0f : DefaultAssetLODProfile().triangleRatios[Index];
}

std::string AssetLODLevelName(AssetLODLevel Level)
{
    if (Level == AssetLODLevel::Auto)
        return "Auto";
    const int Index = AssetLODIndex(Level);
    return Index < 0 ? "?" : "LOD" + std::to_string(Index);
}

AssetLODLevel AssetLODAutoLevelForPixels(float ProjectedPixels, AssetLODLevel Previous, float Hysteresis)
{
    const float* Thresholds = DefaultAssetLODProfile().pixelThresholds;
    // Written so that NaN also lands on 0.
    const float Pixels = ProjectedPixels > 0.0f ? ProjectedPixels : 0.0f;

    const int Prior = AssetLODIndex(Previous);
    if (Prior < 0) {
        int Base = kCoarsestLevel;
        for (int Index = 0; Index < kCoarsestLevel; ++Index) {
            if (Pixels >= Thresholds[Index]) {
                Base = Index;
                break;
            }
        }
        return static_cast<AssetLODLevel>(Base);
    }

    // Inside the band the previous level stays; outside it the choice moves one step per
    // call, so a model crossing several thresholds walks there over several frames.
    const float Band = std::fmin(std::fmax(Hysteresis, 0.0f), 0.5f);
    if (Prior > 0 && Pixels > (1.0f + Band) * Thresholds[Prior - 1])
        return static_cast<AssetLODLevel>(Prior - 1);
    if (Prior == kCoarsestLevel)
        return Previous;
    if (Pixels < (1.0f - Band) * Thresholds[Prior])
        return static_cast<AssetLODLevel>(Prior + 1);
    return Previous;
}

} // namespace tarvik::asset_library
