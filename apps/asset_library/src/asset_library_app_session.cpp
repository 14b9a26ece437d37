// The saved viewer session: what is written, and the view applied once a model loaded.
#include "asset_library_app.h"

#include <cstdio>

#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

AssetLibrarySessionState AssetLibraryApp::SessionStateToSave() const
{
    // What this run started from before its command line: the loaded session, or the
    // defaults when there was none.
    AssetBenchmarkSettings baseline;
    const AssetLibrarySessionState loaded = restoredSession.value_or(AssetLibrarySessionState{});
    if (restoredSession) {
        baseline.enabled = loaded.benchmarkMode;
        baseline.autoRotate = loaded.benchmarkAutoRotate;
        baseline.frustumCulling = loaded.benchmarkFrustumCulling;
        baseline.showStats = loaded.benchmarkShowStats;
        baseline.instanceCount = loaded.benchmarkInstances;
        baseline.spacingScale = loaded.benchmarkSpacing;
        baseline.lod = loaded.benchmarkLod >= 0 ? static_cast<AssetLODLevel>(loaded.benchmarkLod) : AssetLODLevel::Auto;
        baseline.targetFps = loaded.fpsLimit;
    }
    // A value given for this run only (command line) is saved only when the program
    // changed it after start-up.
    const AssetBenchmarkSettings& startup = startupBenchmarkSettings;
    auto keep = [](auto current, auto atStartup, auto before) { return current == atStartup ? before : current; };

    AssetLibrarySessionState state;
    state.benchmarkMode = keep(benchmarkSettings.enabled, benchmarkAtStartup, baseline.enabled);
    state.cinemaMode = cinemaCycle.Enabled();
    state.autoRotate = autoRotate;
    state.showGrid = showGrid;
    state.showLighting = showLighting;
    state.compareMode = compareMode;
    state.benchmarkAutoRotate = keep(benchmarkSettings.autoRotate, startup.autoRotate, baseline.autoRotate);
    state.benchmarkFrustumCulling =
        keep(benchmarkSettings.frustumCulling, startup.frustumCulling, baseline.frustumCulling);
    state.benchmarkShowStats = keep(benchmarkSettings.showStats, startup.showStats, baseline.showStats);
    state.benchmarkInstances = keep(benchmarkSettings.instanceCount, startup.instanceCount, baseline.instanceCount);
    state.benchmarkSpacing = keep(benchmarkSettings.spacingScale, startup.spacingScale, baseline.spacingScale);
    state.benchmarkLod = AssetLODIndex(keep(benchmarkSettings.lod, startup.lod, baseline.lod));
    state.viewMode = static_cast<std::int32_t>(viewMode);
    state.fpsLimit = keep(benchmarkSettings.targetFps, startup.targetFps, baseline.targetFps);
    state.cinemaIntervalSeconds = cinemaCycle.IntervalSeconds();
    state.viewportCount = viewportCount;
    // The window's size once the user changed it; until then the loaded one stands, so a
    // one-off --window-size is not kept.
    state.windowWidth = loaded.windowWidth;
    state.windowHeight = loaded.windowHeight;
    if (window) {
        int shownWidth = 0, shownHeight = 0;
        sdl_compat::GetWindowSize(window, shownWidth, shownHeight);
        if (shownWidth > 0 && shownHeight > 0 && (shownWidth != openedWidth || shownHeight != openedHeight)) {
            state.windowWidth = shownWidth;
            state.windowHeight = shownHeight;
        }
    }
    state.category = category;
    state.search = search;

    // Until the first scan adopted the saved selection, and until the saved view was applied
    // to a loaded model, those fields are kept as loaded.
    if (restoredSession && !sessionSelectionAdopted) {
        state.selectedAssetPath = loaded.selectedAssetPath;
    } else if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < index.Records().size()) {
        state.selectedAssetPath = index.Records()[static_cast<std::size_t>(selectedIndex)].path.string();
    }
    if (restoredSession && !sessionViewSettled) {
        state.requestedLod = loaded.requestedLod;
        state.previewScroll = loaded.previewScroll;
        state.yaw = loaded.yaw;
        state.pitch = loaded.pitch;
        state.distance = loaded.distance;
        std::copy(std::begin(loaded.target), std::end(loaded.target), std::begin(state.target));
    } else {
        state.requestedLod = AssetLODIndex(requestedLOD);
        state.previewScroll = thumbnailScroll;
        state.yaw = yaw;
        state.pitch = pitch;
        state.distance = distance;
        std::copy(std::begin(target), std::end(target), std::begin(state.target));
    }
    return state;
}

void AssetLibraryApp::PersistSession()
{
    // Only a completed start-up has a session to keep; a failed one leaves the file alone.
    if (!startupCompleted)
        return;
    const AssetLibrarySessionState state = SessionStateToSave();
    std::string error;
    if (!SaveAssetLibrarySessionState(state, &error)) {
        std::fprintf(stderr, "Could not save Asset Library session: %s\n", error.c_str());
        return;
    }
    // Saving the session also writes its limit as the top-level one; a limit given for this
    // run only must not replace the saved top-level value.
    if (startupSavedFpsLimit && !fpsLimitDirty && benchmarkSettings.targetFps == startupBenchmarkSettings.targetFps &&
        *startupSavedFpsLimit != state.fpsLimit && !SaveAssetLibraryFpsLimit(*startupSavedFpsLimit, &error))
        std::fprintf(stderr, "Could not save Asset Library session: %s\n", error.c_str());
}

void AssetLibraryApp::RestoreSessionView()
{
    if (!restoredSession)
        return;
    const AssetLibrarySessionState& saved = *restoredSession;
    // The rail's offset and the LOD choice come back whatever model is shown.
    SetThumbnailScroll(saved.previewScroll);
    if (benchmarkSettings.enabled || !model.IsLoaded())
        return;
    // The saved camera belongs to the saved model: another one (the saved model gone, or a
    // selection that moved on before the load) keeps its own framing.
    const AssetRecord* shown = SelectedAsset();
    if (shown && !sessionViewPath.empty() && shown->path == sessionViewPath) {
        std::copy(std::begin(saved.target), std::end(saved.target), std::begin(target));
        yaw = saved.yaw;
        pitch = std::clamp(saved.pitch, -1.45f, 1.45f);
        distance = std::min(std::max(saved.distance, 0.12f * modelExtent), 50.0f * modelExtent);
    }
    if (saved.requestedLod < 0) {
        requestedLOD = AssetLODLevel::Auto;
        previousAutoLOD = AssetLODLevel::Auto;
    } else {
        requestedLOD = static_cast<AssetLODLevel>(std::min(saved.requestedLod, 6));
    }
    sessionViewSettled = true;
    ApplySelectedLOD();
}

} // namespace tarvik::asset_library_app
