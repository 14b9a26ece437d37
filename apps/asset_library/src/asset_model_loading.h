#pragma once
// Blocking work on the main thread behind an overlay that has reached the screen: the work
// is requested, the next frame draws the overlay and marks it presented after the swap, and
// only then may the work begin. Model loading and deletion both go through it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace tarvik::asset_library {

enum class AssetModelLoadingStage : std::int32_t
{
    LoadModels = 0,            // a new selection
    UploadCpuPreloadToGpu = 1, // a cinema step that replaces the current group
    RebuildViewports = 2,      // the viewport count changed; no new primary model
};

struct AssetBusyPresentation
{
    bool requested = false;        // work is wanted; the overlay must be shown first
    bool overlayPresented = false; // a frame with the overlay was swapped since the request
    bool running = false;          // the blocking work is executing

    void Request()
    {
        requested = true;
        overlayPresented = false;
    }
    bool Visible() const { return requested || running; }
    void MarkOverlayPresented()
    {
        if (requested)
            overlayPresented = true;
    }
    bool BeginIfReady(bool workReady)
    {
        if (!workReady || !requested || !overlayPresented || running)
            return false;
        requested = false;
        overlayPresented = false;
        running = true;
        return true;
    }
    void Finish() { running = false; }
};

struct AssetModelLoadingPresentation
{
    AssetBusyPresentation presentation;
    AssetModelLoadingStage stage = AssetModelLoadingStage::LoadModels;

    void Request(AssetModelLoadingStage nextStage)
    {
        stage = nextStage;
        presentation.Request();
    }
    bool Visible() const { return presentation.Visible(); }
    void MarkOverlayPresented() { presentation.MarkOverlayPresented(); }
    bool BeginIfReady(bool workReady) { return presentation.BeginIfReady(workReady); }
    void Finish() { presentation.Finish(); }
    AssetModelLoadingStage Stage() const { return stage; }
};

// True when every index of required has finished (an empty list has).
inline bool AssetModelPreloadBatchReady(const std::vector<std::size_t>& required,
                                        const std::unordered_set<std::size_t>& completed)
{
    return std::all_of(required.begin(), required.end(),
                       [&](std::size_t index) { return completed.count(index) != 0; });
}

inline float AssetModelLoadingDialogWidth(float viewportWidth, AssetModelLoadingStage stage)
{
    const float maximumWidth = stage == AssetModelLoadingStage::UploadCpuPreloadToGpu ? 445.0f : 420.0f;
    return std::min(std::max(viewportWidth - 48.0f, 260.0f), maximumWidth);
}

} // namespace tarvik::asset_library
