// Pre-loading the selected group on worker threads and loading it on the main thread.
#include "asset_library_app.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "asset_camera_fit.h"
#include "asset_library_app_layout.h"
#include "services/usable_cores.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// The largest coordinate a preview is framed at.
constexpr float kFrameLimit = 1e18f;

double MillisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    // A default-constructed start means that no load was timed, so the answer is 0 and not the
    // time since the clock's epoch. LoadSelectedModel puts modelLoadingRequestedAt back to that
    // value after a successful load.
    if (from == std::chrono::steady_clock::time_point{})
        return 0.0;
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// A core count of 0 is taken as unknown and gives two workers; any other count is used up to 16.
// So 1 gives 1, 8 gives 8 and 64 gives 16, and the result is never 0.
unsigned ModelPreloadWorkerCount(unsigned usableCores)
{
    return usableCores == 0 ? 2u : std::min(usableCores, 16u);
}

// Counts from the indices alone, so a primitive without indices adds nothing, whatever vertices it
// has.
std::uint64_t CountDrawnTriangles(const std::vector<GLBPrimitive>& primitives)
{
    std::uint64_t triangles = 0;
    for (const GLBPrimitive& primitive : primitives) {
        const std::uint64_t indices = primitive.Indices.size();
        // Mode 4 is a triangle list, where every three indices make a triangle and a remainder is
        // dropped. In a strip (5) or a fan (6) the first triangle takes three indices and each
        // further index adds one. Seven indices therefore count as 2 in a list and as 5 in a
        // strip. Points and lines add nothing.
        if (primitive.Mode == 4)
            triangles += indices / 3;
        else if ((primitive.Mode == 5 || primitive.Mode == 6) && indices > 2)
            triangles += indices - 2;
    }
    return triangles;
}

// Returns an empty string when every position is finite, which callers read as usable; the first
// bad coordinate ends the search. Only positions are examined, not the other vertex attributes.
std::string UnusableGeometryReason(const std::vector<GLBPrimitive>& primitives)
{
    // Such a model frames and draws as nothing (or everything): better told than shown.
    for (const GLBPrimitive& primitive : primitives)
        for (const GLBVertex& vertex : primitive.Vertices)
            if (!std::isfinite(vertex.PX) || !std::isfinite(vertex.PY) || !std::isfinite(vertex.PZ))
                return "vertex positions are not finite (NaN or infinity)";
    return {};
}

// Does nothing while workers exist, so it can be called again. After StopModelPreloadWorkers it
// starts a new set.
void AssetLibraryApp::StartModelPreloadWorkers()
{
    if (!modelPreloadWorkers.empty())
        return;
    {
        // The flag is reset before any thread exists. A worker that still saw it set would find
        // the queue empty and return at once.
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        modelPreloadStopping = false;
    }
    // Sized by the cores the process may run on, not the machine's: more only contend.
    const unsigned count = ModelPreloadWorkerCount(static_cast<unsigned>(tarvik_io::UsableCoreCount()));
    // Each thread runs a member function on this object, so the object has to outlive them;
    // StopModelPreloadWorkers joins them.
    for (unsigned i = 0; i < count; ++i)
        modelPreloadWorkers.emplace_back([this] { ModelPreloadWorker(); });
}

void AssetLibraryApp::StopModelPreloadWorkers()
{
    if (modelPreloadWorkers.empty())
        return;
    {
        // The flag changes under the mutex, so a worker that has just tested its wait condition
        // cannot miss the wake-up that follows.
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        modelPreloadStopping = true;
        // A worker leaves only when it finds the queue empty, so the waiting requests are dropped
        // together with setting the flag. Otherwise the join below would wait until all of them
        // had been decoded.
        modelPreloadRequests.clear();
    }
    modelPreloadCondition.notify_all();
    // Joined without holding the mutex: a worker in the middle of a file needs it once more before
    // it can finish.
    for (std::thread& worker : modelPreloadWorkers)
        if (worker.joinable())
            worker.join();
    modelPreloadWorkers.clear();
    std::lock_guard<std::mutex> lock(modelPreloadMutex);
    modelPreloadRequests.clear();
    modelPreloadResults.clear();
}

// Body of each worker thread. It takes one request, decodes the file with no lock held and queues
// the result. The cpuPreloaded maps are not touched here; DrainModelCpuPreloadResults fills them
// from the queue.
void AssetLibraryApp::ModelPreloadWorker()
{
    for (;;) {
        ModelPreloadRequest request;
        {
            std::unique_lock<std::mutex> lock(modelPreloadMutex);
            modelPreloadCondition.wait(lock, [this] { return modelPreloadStopping || !modelPreloadRequests.empty(); });
            // After the wait an empty queue can only mean that the workers are stopping. As long
            // as requests remain they are served, even with the flag set.
            if (modelPreloadRequests.empty())
                return;
            request = std::move(modelPreloadRequests.front());
            modelPreloadRequests.pop_front();
        }
        ModelPreloadResult result;
        // The generation travels with the result, so that the drain can recognise a model whose
        // request was invalidated while the file was being read.
        result.generation = request.generation;
        result.recordIndex = request.recordIndex;
        auto importer = std::make_unique<GLBImporter>();
        if (importer->LoadFileCpu(request.path.string())) {
            // Statistics are gathered only where the request asks for them, which is for the
            // selected asset. If this fails, hasStats stays false and LoadSelectedModel inspects
            // the file itself.
            if (request.inspectStats)
                result.hasStats = InspectGLB(request.path, result.stats, nullptr);
            result.model = std::move(importer);
        } else {
            // A result without a model is how a failure is reported; the drain then stores this
            // text instead of a model.
            result.error = importer->GetLastError();
        }
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        if (!modelPreloadStopping)
            modelPreloadResults.push_back(std::move(result));
    }
}

// Makes everything pre-loaded or requested so far obsolete. Emptying the queues does not reach a
// file that a worker is already decoding, so the generation is raised as well: a result made for
// generation 4 is dropped by the drain once 5 is current.
void AssetLibraryApp::InvalidateModelPreload()
{
    // Changed outside the lock because the workers never read this counter; they use the copy in
    // their request.
    ++modelPreloadGeneration;
    {
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        modelPreloadRequests.clear();
        modelPreloadResults.clear();
    }
    ClearCpuPreloadedModels();
}

// Requests the selected asset and the ones after it, one for each viewport. With
// preserveExistingRequests the finished and queued work of the current generation is kept and only
// what is missing is added; without it everything starts afresh.
void AssetLibraryApp::ScheduleSelectedGroupCpuPreload(bool preserveExistingRequests)
{
    if (!preserveExistingRequests)
        InvalidateModelPreload();
    // Filled again below, and left empty when nothing is selected, the selection is not in the
    // filtered list or no workers run.
    modelLoadingPreloadIndices.clear();
    if (filteredIndices.empty() || selectedIndex < 0 || modelPreloadWorkers.empty())
        return;
    const auto found =
        std::find(filteredIndices.begin(), filteredIndices.end(), static_cast<std::uint64_t>(selectedIndex));
    if (found == filteredIndices.end())
        return;

    const std::size_t position = static_cast<std::size_t>(found - filteredIndices.begin());
    const std::size_t n = filteredIndices.size();
    // The group starts at the selection and wraps round the filtered list: with 5 entries, the
    // selection at position 3 and 4 viewports, positions 3, 4, 0 and 1 are taken. Capping k at n
    // keeps an asset from appearing twice, and k is at least 1 so that the selection itself is
    // always requested.
    const std::size_t k = std::max<std::size_t>(1, std::min<std::size_t>(n, viewportCount));
    for (std::size_t i = 0; i < k; ++i)
        modelLoadingPreloadIndices.push_back(static_cast<std::size_t>(filteredIndices[(position + i) % n]));

    {
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        std::unordered_set<std::size_t> onTheirWay;
        for (const ModelPreloadRequest& request : modelPreloadRequests)
            if (request.generation == modelPreloadGeneration)
                onTheirWay.insert(request.recordIndex);
        for (const ModelPreloadResult& result : modelPreloadResults)
            if (result.generation == modelPreloadGeneration)
                onTheirWay.insert(result.recordIndex);
        bool first = true;
        for (std::size_t recordIndex : modelLoadingPreloadIndices) {
            const bool selected = first;
            first = false;
            // cpuPreloadCompleted holds failures as well as successes, so a file that failed is
            // not requested again within the same generation.
            if (cpuPreloadCompleted.count(recordIndex) || onTheirWay.count(recordIndex))
                continue;
            ModelPreloadRequest request;
            request.generation = modelPreloadGeneration;
            request.recordIndex = recordIndex;
            // The path goes with the request, so the worker has no need to look into the index,
            // which this thread may change.
            request.path = index.Records()[recordIndex].path;
            request.inspectStats = selected;
            modelPreloadRequests.push_back(std::move(request));
            onTheirWay.insert(recordIndex);
        }
    }
    modelPreloadCondition.notify_all();
}

// Moves finished results into the maps that LoadSelectedModel reads. Returns true if at least one
// belonged to the current generation, a failed one included.
bool AssetLibraryApp::DrainModelCpuPreloadResults()
{
    std::deque<ModelPreloadResult> taken;
    {
        // The whole queue is swapped out, so the lock is held for a moment only and the results
        // are sorted without keeping the workers waiting.
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        taken.swap(modelPreloadResults);
    }
    bool any = false;
    for (ModelPreloadResult& result : taken) {
        if (result.generation != modelPreloadGeneration)
            continue;
        any = true;
        // Marked for failures too, so that one broken file counts as finished and does not leave
        // the group waiting for it.
        cpuPreloadCompleted.insert(result.recordIndex);
        if (result.model) {
            if (result.hasStats)
                cpuPreloadedStats[result.recordIndex] = result.stats;
            cpuPreloadedModels[result.recordIndex] = std::move(result.model);
        } else {
            cpuPreloadErrors[result.recordIndex] = result.error;
        }
    }
    return any;
}

bool AssetLibraryApp::SelectedGroupCpuPreloadReady() const
{
    return AssetModelPreloadBatchReady(modelLoadingPreloadIndices, cpuPreloadCompleted);
}

// Hands ownership to the caller and drops the entry, so a model can be taken only once. Returns
// null if there is none. The mark in cpuPreloadCompleted stays, which is how a finished pre-load
// is told from one that never ran.
std::unique_ptr<GLBImporter> AssetLibraryApp::TakeCpuPreloadedModel(std::size_t recordIndex)
{
    const auto found = cpuPreloadedModels.find(recordIndex);
    if (found == cpuPreloadedModels.end())
        return nullptr;
    std::unique_ptr<GLBImporter> taken = std::move(found->second);
    cpuPreloadedModels.erase(found);
    return taken;
}

void AssetLibraryApp::ClearCpuPreloadedModels()
{
    for (auto& [recordIndex, preloaded] : cpuPreloadedModels)
        if (preloaded)
            preloaded->Clear();
    cpuPreloadedModels.clear();
    cpuPreloadedStats.clear();
    cpuPreloadCompleted.clear();
    cpuPreloadErrors.clear();
    // The group list goes as well, which is why ScheduleSelectedGroupCpuPreload invalidates first
    // and fills the list afterwards.
    modelLoadingPreloadIndices.clear();
}

// Replaces the shown model with the selected asset. The old group is released first, then the
// pre-loaded model is adopted or the file is read here, and a usable model gets its statistics,
// its LOD state and a framed camera. The other viewports are rebuilt last. It makes OpenGL calls,
// so the context must be current.
void AssetLibraryApp::LoadSelectedModel()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    ClearBenchmarkModels();
    ClearAdditionalViewportModels();
    // compareModel is given the primitives of sourceGeometry further down, so it lets go of them
    // before that vector is cleared.
    compareModel.SetBorrowedGeometry({});
    model.Clear();
    glFinish(); // the old group's GPU memory goes before the new one arrives
    sourceGeometry.clear();
    lodLevelsMissing = 0;
    inspectedModelPath.clear();

    const AssetRecord* selected = SelectedAsset();
    if (!selected)
        return;
    const std::size_t recordIndex = static_cast<std::size_t>(selectedIndex);
    AssetRecord& record = index.RecordsMutable()[recordIndex];

    // A completed pre-load that failed is not read a second time from the file.
    const bool preloadCompleted = cpuPreloadCompleted.count(recordIndex) != 0;
    std::unique_ptr<GLBImporter> preloaded = TakeCpuPreloadedModel(recordIndex);
    bool loaded = false;
    bool adopted = false;
    // Set when the pre-load has already settled the outcome, good or bad. Only while it stays
    // false is the file read here, for instance when the asset was never pre-loaded or its result
    // has not been drained.
    bool attempted = false;
    if (preloaded) {
        if (model.AdoptLoadedData(*preloaded)) {
            adopted = true;
            attempted = true;
            // The worker only did the CPU part, so the textures are uploaded here. If that fails,
            // the whole load counts as failed.
            loaded = model.UploadPendingTextures();
        } else {
            preloaded->Clear();
            attempted = preloadCompleted;
        }
    } else if (preloadCompleted) {
        attempted = true;
    }
    if (!attempted)
        loaded = model.LoadFile(record.path.string());
    preloaded.reset();
    std::string unusable = loaded ? UnusableGeometryReason(model.GetPrimitives()) : std::string();
    // The reason is kept in its own string because LoadFailureReason puts it before any other
    // message.
    if (!unusable.empty()) {
        model.Clear();
        loaded = false;
    }

    if (!loaded) {
        const std::string error = LoadFailureReason(recordIndex, unusable, model);
        // Nothing of the previous model may stay for the inspector to show.
        hasLODManifest = false;
        lodManifestLoaded = false;
        lodManifest = AssetLODManifest{};
        RecordModelFailure(record.path, error);
        status = "Load failed: " + record.path.filename().string() + " (" + error + ")";
        std::fprintf(stderr, "Tarvik Asset Library model group failed after %.1f ms CPU wait: %s.\n",
                     MillisecondsBetween(modelLoadingRequestedAt, t0), error.c_str());
        // The additional viewports were emptied at the top, so they are rebuilt even when the
        // selected model fails.
        RebuildAdditionalViewportModels();
        return;
    }

    sourceGeometry = model.GetPrimitives();
    compareModel.SetBorrowedGeometry(sourceGeometry);
    inspectedModelPath = record.path;
    // Framed below: from now on the camera is this model's, and the saved one, meant for
    // another model, is not kept for it.
    if (record.path != sessionViewPath)
        sessionViewSettled = true;

    // Pre-loaded statistics are used only with the model they came with; a model read here is
    // inspected here too.
    const auto preloadedStats = cpuPreloadedStats.find(recordIndex);
    if (adopted && preloadedStats != cpuPreloadedStats.end()) {
        record.stats = preloadedStats->second;
        cpuPreloadedStats.erase(preloadedStats);
    } else {
        AssetStats stats;
        InspectGLB(record.path, stats, nullptr);
        record.stats = stats;
    }

    // The LOD choice made for the previous model does not carry over; it is reset before
    // RefreshLODState runs for this one.
    requestedLOD = AssetLODLevel::Auto;
    activeLOD = AssetLODLevel::LOD0;
    previousAutoLOD = AssetLODLevel::Auto;
    RefreshLODState();

    if (benchmarkSettings.enabled) {
        ApplyLODLevel(AssetLODLevel::LOD0);
        PrepareBenchmarkModels();
        RebuildBenchmarkScene();
        benchmarkRotation = 0.0f;
        FrameBenchmark();
        status = "Benchmark asset loaded: " + record.name;
    } else {
        FrameModel();
        if (model.IsLoaded())
            ApplySelectedLOD();
        std::string suffix = " (LOD cache ready)";
        if (!hasLODManifest) {
            RequestSelectedLODUnlessFailed();
            // Tested again because the request just made may have changed hasLODManifest; the text
            // speaks of generating only if there is still no manifest.
            if (!hasLODManifest)
                suffix = " (generating LOD cache)";
        }
        status = "Loaded " + record.name + suffix;
    }

    RebuildAdditionalViewportModels();
    // The meshes are prepared now and not during the first frame that draws them, and glFinish
    // waits for the GPU, so that the time logged below covers the upload.
    PrepareVisibleModelGpuMeshes();
    glFinish();
    const Clock::time_point t1 = Clock::now();
    std::fprintf(stderr,
                 "Tarvik Asset Library model group ready: viewports=%u cpu_decode_wait_ms=%.1f gpu_upload_ms=%.1f.\n",
                 viewportCount, MillisecondsBetween(modelLoadingRequestedAt, t0), MillisecondsBetween(t0, t1));
    modelLoadingRequestedAt = Clock::time_point{};
}

// The most specific reason wins: bad geometry, then the worker's error, then the importer's own.
// The worker's error comes before the importer's because after a failed pre-load the importer has
// not tried this file.
std::string AssetLibraryApp::LoadFailureReason(std::size_t recordIndex, const std::string& unusable,
                                               const GLBImporter& importer) const
{
    if (!unusable.empty())
        return unusable;
    if (const auto preloadError = cpuPreloadErrors.find(recordIndex); preloadError != cpuPreloadErrors.end())
        return preloadError->second;
    const std::string error = importer.GetLastError();
    return error.empty() ? "the model could not be loaded" : error;
}

// Aims the camera at the middle of the model's bounds and sets a distance that fits them into the
// first tile. Without a loaded model the camera stays as it is.
void AssetLibraryApp::FrameModel()
{
    if (benchmarkSettings.enabled) {
        FrameBenchmark();
        return;
    }
    if (!model.IsLoaded())
        return;
    // Coordinates beyond kFrameLimit (float's own limits, or infinite in a broken file) are
    // framed at it, so that the camera's arithmetic stays finite; a model smaller than the
    // 0.1 minimum extent is framed as that size.
    const auto limited = [](float value) {
        // NaN is handled first because std::clamp compares with it in vain and would hand it back;
        // infinities end at plus or minus kFrameLimit.
        return std::isnan(value) ? 0.0f : std::clamp(value, -kFrameLimit, kFrameLimit);
    };
    std::array<float, 3> low{}, high{};
    modelExtent = 0.1f;
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = limited(model.BoundsMin[axis]);
        // The upper bound is never below the lower one, so reversed bounds such as 3 and -1 shrink
        // to the point 3.
        high[axis] = std::max(low[axis], limited(model.BoundsMax[axis]));
        target[axis] = low[axis] * 0.5f + high[axis] * 0.5f;
        modelExtent = std::max(modelExtent, high[axis] - low[axis]);
    }
    // Widens a flat axis about its centre: a plane with y from 0 to 0 is fitted as -0.05 to 0.05.
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], target[axis] - 0.05f);
        high[axis] = std::max(high[axis], target[axis] + 0.05f);
    }
    yaw = 0.55f;
    pitch = 0.22f;
    const std::vector<PreviewRect> tiles = ViewportTiles();
    const PreviewRect tile = tiles.empty() ? ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport : tiles.front();
    const float aspect = std::max(1.0f, tile.x2 - tile.x1) / std::max(1.0f, tile.y2 - tile.y1);
    // 0.72 is the vertical field of view in radians that kFocal in PerspectiveProjection stands
    // for. The two must change together, or the model no longer fits its tile.
    distance = FitAssetBoundsDistance(low, high, yaw, pitch, 0.72f, aspect, 1.015f);
}

// Prepares what the next frame can draw: the main and comparison models, each additional
// viewport's model and, with the benchmark enabled, the LOD levels of all of them. Empty slots are
// skipped.
void AssetLibraryApp::PrepareVisibleModelGpuMeshes()
{
    GLBRenderer::PrepareModelCache(model);
    if (compareModel.IsLoaded())
        GLBRenderer::PrepareModelCache(compareModel);
    if (benchmarkSettings.enabled)
        for (const std::unique_ptr<GLBImporter>& level : benchmarkModels)
            if (level)
                GLBRenderer::PrepareModelCache(*level);
    for (const AdditionalViewportModel& viewport : additionalViewportModels) {
        if (viewport.model)
            GLBRenderer::PrepareModelCache(*viewport.model);
        if (benchmarkSettings.enabled)
            for (const std::unique_ptr<GLBImporter>& level : viewport.lodModels)
                if (level)
                    GLBRenderer::PrepareModelCache(*level);
    }
}

void AssetLibraryApp::RenderModelsLoadingOverlay()
{
    if (!modelLoadingPresentation.Visible())
        return;
    const PreviewRect v = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport;
    // The width depends on the stage, as the texts differ in length; the height is fixed at 96
    // pixels, centred in the preview area.
    const float w = AssetModelLoadingDialogWidth(v.x2 - v.x1, modelLoadingPresentation.Stage());
    const float cx = (v.x1 + v.x2) * 0.5f;
    const float cy = (v.y1 + v.y2) * 0.5f;
    const UiRect dialog{cx - w * 0.5f, cy - 48.0f, cx + w * 0.5f, cy + 48.0f};
    const char* title = "MODELS LOADING...";
    const char* subtitle = "Preparing selected and additional viewport models";
    switch (modelLoadingPresentation.Stage()) {
    case AssetModelLoadingStage::UploadCpuPreloadToGpu:
        title = "UPLOADING NEXT MODELS TO GPU...";
        subtitle = "Freeing old VRAM before uploading the CPU-preloaded group";
        break;
    case AssetModelLoadingStage::RebuildViewports:
        title = "LOADING NEW VIEWPORTS...";
        subtitle = "Preparing the selected and additional tiled model views";
        break;
    case AssetModelLoadingStage::LoadModels:
        break;
    }
    ui.Begin(width, height);
    // Drawn from back to front: a dark sheet over the preview area only, then the opaque dialog,
    // its outline and the texts.
    ui.Rect(UiRect{v.x1, v.y1, v.x2, v.y2}, 0.01f, 0.018f, 0.03f, 0.72f);
    ui.Rect(dialog, 0.055f, 0.09f, 0.135f, 1.0f);
    ui.Outline(dialog, 0.22f, 0.62f, 0.94f, 1.0f, 2.0f);
    ui.Text(title, dialog.x1 + 24.0f, dialog.y1 + 21.0f, 17, 0.78f, 0.91f, 1.0f, 1.0f);
    ui.Text(subtitle, dialog.x1 + 24.0f, dialog.y1 + 57.0f, 11, 0.58f, 0.72f, 0.84f, 1.0f);
    ui.End();
}

} // namespace tarvik::asset_library_app
