/*
 * Lets tests drive an AssetLibraryApp without its window: static functions take the app by
 * reference and forward to a member function, read or write a field, or put the object into a
 * state that normally comes from a worker thread or a shown frame. Nothing is stored here, so the
 * state stays in the app passed in, and a returned reference is good only while that app lives. A
 * test usually seeds fields or queues, calls one step of the app and reads the outcome back.
 * Helpers that walk or fill a worker's queue hold the app's own mutex for it, while plain field
 * accessors take no lock.
 */
#pragma once
// The application object's state as the tests read and set it, without a window.

#include <array>
#include <functional>
#include <memory>
#include <thread>

#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// Access to private members of the app depends on a friend declaration that names this struct in
// this namespace, so renaming or moving it cuts the tests off. The functions are static and the
// struct has no data, so no object of it is needed.
struct AssetLibraryAppTestAccess
{
    using App = AssetLibraryApp;

    static void ProcessEvent(App& app, const sdl_compat::SDL_Event& event) { app.ProcessEvent(event); }
    static bool HandleClick(App& app, float x, float y) { return app.HandleClick(x, y); }
    static bool ReapFolderOpeners(App& app) { return app.ReapFolderOpeners(); }
    static std::size_t FolderOpenersRunning(const App& app) { return app.folderOpeners.size(); }
    static std::string FindFontPath(const App& app) { return app.FindFontPath(); }
    static bool IsInViewport(const App& app, float x, float y) { return app.IsInViewport(x, y); }
    static float LODSelectorTop(const App& app) { return app.LODSelectorTop(); }
    static AssetLibrarySessionState SessionStateToSave(const App& app) { return app.SessionStateToSave(); }
    static void PersistSession(App& app) { app.PersistSession(); }
    // Sets only the flag; no startup work is run. The same holds for MarkSessionViewRestored,
    // which does not restore a view.
    static void MarkStartupCompleted(App& app) { app.startupCompleted = true; }
    static void MarkSessionViewRestored(App& app) { app.sessionViewSettled = true; }
    static void SetFontCandidates(App& app, std::vector<std::filesystem::path> candidates)
    {
        // Assignment replaces an earlier override instead of adding to it, so a second call leaves
        // only the newer list.
        app.fontCandidatesOverride = std::move(candidates);
    }
    // Appends a record that has only its path filled in and selects it. The filtered list is left
    // as it was, so the record is selected without being listed there until the filter is rebuilt
    // or the test adds its index.
    static void AddSelectedRecord(App& app, const std::filesystem::path& path)
    {
        asset_library::AssetRecord record;
        record.path = path;
        app.index.RecordsMutable().push_back(record);
        // The index is taken after the push, so it names the new last element: with two records
        // already present, the size becomes 3 and the selection becomes 2.
        app.selectedIndex = static_cast<std::int32_t>(app.index.Records().size() - 1);
    }

    // Runs the test's own body in place of a directory walk. The thread captures the app by
    // reference, so the app has to outlive it, and an exception that leaves the body would end the
    // process. No result is published; PublishScanResult does that.
    static void StartScanWorker(App& app, std::function<void()> body)
    {
        // Raised before the thread exists. Were it set afterwards, a very short body could already
        // have cleared it, and the late write would leave the scan marked as running for good.
        app.scanInProgress = true;
        // The previous scanWorker must have been joined by now, because assigning to a std::thread
        // that is still joinable calls std::terminate.
        app.scanWorker = std::thread([&app, body = std::move(body)] {
            body();
            // Cleared only once the body has returned, so a body that blocks on a signal from the
            // test holds the app in its scanning state for as long as the test needs.
            app.scanInProgress = false;
        });
    }
    // The walk thread's publication, with a result made by the test.
    static void PublishScanResult(App& app, asset_library::AssetIndex result, std::string error)
    {
        {
            // The inner scope ends the lock before the flags change. Result and error are written
            // together under it, so a reader that takes the same mutex never sees the new result
            // with the old error.
            std::lock_guard<std::mutex> lock(app.scanMutex);
            app.scanResult = std::move(result);
            app.scanError = std::move(error);
        }
        // Raised after the data is in place, and before scanInProgress drops. An observer that
        // sees the scan finished can therefore already see that a result is waiting; in the other
        // order there would be a moment with neither flag set.
        app.scanResultReady = true;
        app.scanInProgress = false;
    }

    // Catalogue scan, filter and selection.
    static void Rescan(App& app) { app.Rescan(); }
    static void RebuildFilter(App& app, bool rebuildViewportModels, bool selectFallback)
    {
        app.RebuildFilter(rebuildViewportModels, selectFallback);
    }
    static void SelectFiltered(App& app, int position)
    {
        // The loading stage is fixed to LoadModels here and in SelectRelative, so a test chooses
        // only the position or the step.
        app.SelectFiltered(position, asset_library::AssetModelLoadingStage::LoadModels);
    }
    static void SelectRelative(App& app, int delta)
    {
        app.SelectRelative(delta, asset_library::AssetModelLoadingStage::LoadModels);
    }
    static void StepCategory(App& app) { app.StepCategory(); }
    static std::vector<std::string> CategoryValues(const App& app) { return app.CategoryValues(); }
    static const AssetRecord* SelectedAsset(const App& app) { return app.SelectedAsset(); }
    // Gives the live vector, not a copy. Growing it, which AddSelectedRecord also does, may move
    // the elements, so references or pointers to records taken earlier must be fetched again.
    static std::vector<AssetRecord>& Records(App& app) { return app.index.RecordsMutable(); }
    static const std::vector<std::uint64_t>& FilteredIndices(const App& app) { return app.filteredIndices; }
    static const std::vector<std::string>& Categories(const App& app) { return app.categories; }
    // Returns the atomic itself, so a test can poll it while another thread writes. A plain bool
    // copy would be frozen at the moment of the call.
    static std::atomic<bool>& ScanResultReady(App& app) { return app.scanResultReady; }
    static bool RescanPending(const App& app) { return app.rescanPending; }
    static std::filesystem::path& InitialPath(App& app) { return app.initialPath; }
    static std::unordered_set<std::string>& DeletedAssetPaths(App& app) { return app.deletedAssetPaths; }
    static std::unordered_set<std::string>& ThumbnailAttempts(App& app) { return app.thumbnailAttempts; }
    static std::unordered_set<std::string>& ThumbnailDecodeFailures(App& app) { return app.thumbnailDecodeFailures; }
    static void SetThumbnailPrefetchDirty(App& app, bool dirty) { app.thumbnailPrefetchDirty = dirty; }
    static bool RestoreSessionViewAfterModelLoad(const App& app) { return app.restoreSessionViewAfterModelLoad; }
    static std::uint64_t ScanEntriesScanned(const App& app) { return app.scanEntriesScanned.load(); }
    static void SetScanEntriesScanned(App& app, std::uint64_t entries) { app.scanEntriesScanned = entries; }
    // Answers from the visibility of the loading presentation, not from a flag of its own.
    // DeleteQueued reads the deletion presentation in the same way.
    static bool ModelLoadingRequested(const App& app) { return app.modelLoadingPresentation.Visible(); }
    static asset_library::AssetModelLoadingStage LoadingStage(const App& app)
    {
        return app.modelLoadingPresentation.Stage();
    }

    // Interface drawing.
    static bool InitUI(App& app, const std::string& fontPath)
    {
        // The test picks the main font, while the fallback fonts still come from the app's own
        // search.
        return app.ui.Init(fontPath, app.FindFallbackFontPaths());
    }
    static void DestroyUI(App& app) { app.ui.Destroy(); }
    static void RenderUI(App& app) { app.RenderUI(); }
    static void RenderDeleteConfirmation(App& app) { app.RenderDeleteConfirmation(); }
    static App::InspectorFigures InspectorFigures(const App& app) { return app.SelectedInspectorFigures(); }
    static const std::string* ModelFailure(const App& app, const std::filesystem::path& path)
    {
        return app.ModelFailure(path);
    }
    static void RenderScanProgress(App& app) { app.RenderScanProgress(); }
    static std::string& StatusText(App& app) { return app.status; }

    static bool InitializeLineRenderer(App& app) { return app.InitializeLineRenderer(); }
    static void DestroyLineRenderer(App& app) { app.DestroyLineRenderer(); }
    static std::uint32_t LineProgram(const App& app) { return app.lineProgram; }
    static std::uint32_t LineVao(const App& app) { return app.lineVao; }
    static std::uint32_t LineVbo(const App& app) { return app.lineVbo; }

    // The accessors from here on that return a reference allow direct writes. No app function runs
    // on such a write, so values worked out from the field earlier stay as they were until the
    // test calls the step that computes them again.
    static int& Width(App& app) { return app.width; }
    static int& Height(App& app) { return app.height; }
    static float& Yaw(App& app) { return app.yaw; }
    static float& Pitch(App& app) { return app.pitch; }
    static float& Distance(App& app) { return app.distance; }
    // A bare pointer carries no length, so the compiler cannot check an index used on it.
    static float* Target(App& app) { return app.target; }
    static float& ModelExtent(App& app) { return app.modelExtent; }
    // Writes the raw offset. Use SetThumbnailScroll to go through the app's own handling of a new
    // scroll value.
    static float& ThumbnailScroll(App& app) { return app.thumbnailScroll; }
    static bool& ShowGrid(App& app) { return app.showGrid; }
    static bool& ShowLighting(App& app) { return app.showLighting; }
    static bool& AutoRotate(App& app) { return app.autoRotate; }
    static bool& CompareMode(App& app) { return app.compareMode; }
    static bool& Orbiting(App& app) { return app.orbiting; }
    static bool& Panning(App& app) { return app.panning; }
    static bool& LeftButtonHeld(App& app) { return app.leftButtonHeld; }
    static bool& SearchActive(App& app) { return app.searchActive; }
    static std::string& Search(App& app) { return app.search; }
    static std::string& Category(App& app) { return app.category; }
    static std::atomic<bool>& ScanInProgress(App& app) { return app.scanInProgress; }
    static ViewMode& View(App& app) { return app.viewMode; }
    static AssetLODLevel& RequestedLOD(App& app) { return app.requestedLOD; }
    static AssetLODLevel& PreviousAutoLOD(App& app) { return app.previousAutoLOD; }
    static AssetLODLevel& ActiveLOD(App& app) { return app.activeLOD; }
    static AssetBenchmarkSettings& Benchmark(App& app) { return app.benchmarkSettings; }
    static bool BenchmarkAtStartup(const App& app) { return app.benchmarkAtStartup; }
    static std::uint32_t ViewportCount(const App& app) { return app.viewportCount; }
    static std::int32_t SelectedIndex(const App& app) { return app.selectedIndex; }
    static std::uint32_t TargetFps(const App& app) { return app.frameLimiter.TargetFps(); }
    static std::uint32_t CinemaInterval(const App& app) { return app.cinemaCycle.IntervalSeconds(); }
    static const asset_library::AssetLODManifest& Manifest(const App& app) { return app.lodManifest; }
    static const GLBRenderer& Renderer(const App& app) { return app.modelRenderer; }
    static bool ThumbnailPrefetchDirty(const App& app) { return app.thumbnailPrefetchDirty; }
    static std::uint64_t BenchmarkGroupRevision(const App& app) { return app.benchmarkGroupRevision; }
    static std::int32_t LineMvpLocation(const App& app) { return app.lineMvpLocation; }
    static bool Running(const App& app) { return app.running; }

    // Thumbnail rail, caches and generation.
    using ThumbnailCamera = App::ThumbnailCamera;
    static float ThumbnailMaxScroll(const App& app) { return app.ThumbnailMaxScroll(); }
    static float ThumbnailContentHeight(const App& app) { return app.ThumbnailContentHeight(); }
    static UiRect ThumbnailScrollBarRect(const App& app) { return app.ThumbnailScrollBarRect(); }
    static UiRect ThumbnailScrollThumbRect(const App& app) { return app.ThumbnailScrollThumbRect(); }
    static void SetThumbnailScroll(App& app, float value) { app.SetThumbnailScroll(value); }
    static bool HandleThumbnailScrollbarClick(App& app, float x, float y)
    {
        return app.HandleThumbnailScrollbarClick(x, y);
    }
    static void UpdateThumbnailScrollbarDrag(App& app, float y) { app.UpdateThumbnailScrollbarDrag(y); }
    static bool ThumbnailScrollbarDragging(const App& app) { return app.thumbnailScrollbarDragging; }
    // The same vector as FilteredIndices, but writable, so a test can lay out a list without
    // running the filter.
    static std::vector<std::uint64_t>& FilteredIndicesMutable(App& app) { return app.filteredIndices; }
    // Needs no app object. The hardware thread count is an argument, so a test can try any machine
    // size, including 0, which std::thread::hardware_concurrency may return when the count is
    // unknown.
    static std::size_t ThumbnailDecodeThreadCount(unsigned hardwareThreads)
    {
        return App::ThumbnailDecodeThreadCount(hardwareThreads);
    }
    static void StartThumbnailDecodeWorkers(App& app) { app.StartThumbnailDecodeWorkers(); }
    static void StopThumbnailDecodeWorkers(App& app) { app.StopThumbnailDecodeWorkers(); }
    static std::size_t ThumbnailDecodeWorkerCount(const App& app) { return app.thumbnailDecodeWorkers.size(); }
    // A pool of one idle thread: requests stay queued where the test can see them.
    static void StartIdleThumbnailDecodePool(App& app) { app.thumbnailDecodeWorkers.emplace_back([] {}); }
    // Copies the keys under the lock, front of the queue first, so the result shows the order in
    // which requests are waiting. It is a snapshot: later queue changes do not reach it.
    static std::vector<std::string> QueuedThumbnailDecodeKeys(App& app)
    {
        std::lock_guard<std::mutex> lock(app.thumbnailDecodeMutex);
        std::vector<std::string> keys;
        for (const auto& request : app.thumbnailDecodeRequests)
            keys.push_back(request.key);
        return keys;
    }
    static void PopThumbnailDecodeRequest(App& app)
    {
        std::lock_guard<std::mutex> lock(app.thumbnailDecodeMutex);
        // At least one request must be waiting, since pop_front on an empty container is
        // undefined. Only the request list shrinks; the separate set behind ThumbnailDecodeQueued
        // keeps its contents, so a test that wants both in step has to erase the key there too.
        app.thumbnailDecodeRequests.pop_front();
    }
    static void QueueThumbnailDecode(App& app, const std::filesystem::path& path, bool priority)
    {
        app.QueueThumbnailDecode(path, priority);
    }
    static std::unordered_set<std::string>& ThumbnailDecodeQueued(App& app) { return app.thumbnailDecodeQueued; }
    static void CacheThumbnailImage(App& app, const std::string& key, std::vector<std::uint8_t> pixels, int w, int h)
    {
        app.CacheThumbnailImage(key, std::move(pixels), w, h);
    }
    static const std::unordered_map<std::string, App::ThumbnailImage>& ThumbnailImages(const App& app)
    {
        return app.thumbnailImages;
    }
    static const std::unordered_map<std::string, std::uint32_t>& ThumbnailTextures(const App& app)
    {
        return app.thumbnailTextures;
    }
    static std::uint32_t LoadThumbnailTexture(App& app, const std::filesystem::path& path)
    {
        return app.LoadThumbnailTexture(path);
    }
    static void DeleteThumbnailTextures(App& app) { app.DeleteThumbnailTextures(); }
    // The time is passed in, so a test can move the clock forward by any amount without waiting.
    // Update and RefreshBenchmarkStatsText are driven in the same way.
    static bool ThumbnailStep(App& app, bool allowGeneration, std::uint64_t now)
    {
        return app.ThumbnailStep(allowGeneration, now);
    }
    static bool RenderThumbnailPixels(const AssetRecord& asset, std::vector<std::uint8_t>& pixels, std::int32_t& w,
                                      std::int32_t& h, std::string* error)
    {
        return App::RenderThumbnailPixels(asset, pixels, w, h, error);
    }
    static bool SaveThumbnailPNG(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels, int w,
                                 int h)
    {
        return App::SaveThumbnailPNG(path, pixels, w, h);
    }
    // The bounds are references to arrays of exactly three floats, so passing a pointer or an
    // array of another length does not compile.
    static ThumbnailCamera ComputeThumbnailCamera(const float (&boundsMin)[3], const float (&boundsMax)[3])
    {
        return App::ComputeThumbnailCamera(boundsMin, boundsMax);
    }
    // The native EGL path as the generation worker sees it; a null display makes its
    // context set-up fail.
    static void SetNativeEGL(App& app, bool active, void* display, void* config, void* context)
    {
        app.nativeEGLActive = active;
        app.eglDisplay = display;
        app.eglConfig = config;
        app.eglContext = context;
    }
    static void StartThumbnailGenerationWorker(App& app) { app.StartThumbnailGenerationWorker(); }
    static void StopThumbnailGenerationWorker(App& app) { app.StopThumbnailGenerationWorker(); }
    static bool ThumbnailGenerationWorkerActive(const App& app) { return app.thumbnailGenerationWorkerActive; }
    static bool QueueThumbnailGeneration(App& app, const AssetRecord& asset)
    {
        return app.QueueThumbnailGeneration(asset);
    }
    static std::unordered_set<std::string>& DeletedThumbnailKeys(App& app) { return app.deletedThumbnailKeys; }
    // A finished render as the generation thread hands it over.
    static void PushThumbnailGenerationResult(App& app, const AssetRecord& asset, std::vector<std::uint8_t> pixels)
    {
        std::lock_guard<std::mutex> lock(app.thumbnailGenerationMutex);
        // Worked out before the pixels are moved away, as the vector could no longer be relied on
        // afterwards. Empty pixels give a result of 0 by 0; any other content, say four bytes, is
        // reported as 1 by 1.
        const std::int32_t side = pixels.empty() ? 0 : 1;
        app.thumbnailGenerationResults.push_back({asset, std::move(pixels), side, side, {}});
    }
    // Models, pre-loading and levels of detail.
    static void StartModelPreloadWorkers(App& app) { app.StartModelPreloadWorkers(); }
    static void StopModelPreloadWorkers(App& app) { app.StopModelPreloadWorkers(); }
    // A pool entry with no thread behind it: requests stay queued for the test to read.
    static void PretendPreloadPoolStarted(App& app) { app.modelPreloadWorkers.emplace_back(); }
    // Copies the record indices under the lock in queue order, leaving the requests in place.
    static std::vector<std::size_t> QueuedPreloadRecords(App& app)
    {
        std::lock_guard<std::mutex> lock(app.modelPreloadMutex);
        std::vector<std::size_t> records;
        for (const auto& request : app.modelPreloadRequests)
            records.push_back(request.recordIndex);
        return records;
    }
    // Queues a result that carries no model, just the index, the error text and the generation.
    // Pass PreloadGeneration for a current result or another number for a stale one, then call
    // DrainModelCpuPreloadResults to have the app take it in.
    static void PushPreloadResult(App& app, std::uint64_t generation, std::size_t recordIndex, std::string error)
    {
        App::ModelPreloadResult result;
        result.generation = generation;
        result.recordIndex = recordIndex;
        result.error = std::move(error);
        // Taken only now, since the result is still local while it is being filled; the lock
        // covers just the push that the workers could collide with.
        std::lock_guard<std::mutex> lock(app.modelPreloadMutex);
        app.modelPreloadResults.push_back(std::move(result));
    }
    static std::uint64_t PreloadGeneration(const App& app) { return app.modelPreloadGeneration; }
    static bool DrainModelCpuPreloadResults(App& app) { return app.DrainModelCpuPreloadResults(); }
    static bool SelectedGroupCpuPreloadReady(const App& app) { return app.SelectedGroupCpuPreloadReady(); }
    static const std::unordered_set<std::size_t>& CpuPreloadCompleted(const App& app) { return app.cpuPreloadCompleted; }
    static const std::vector<std::size_t>& LoadingPreloadIndices(const App& app) { return app.modelLoadingPreloadIndices; }
    // Writes the count and nothing else. SetViewportCountNow goes through the app's own function,
    // so choose between them by whether its side effects are wanted.
    static void SetViewportCount(App& app, std::uint32_t count) { app.viewportCount = count; }
    static void LoadSelectedModel(App& app) { app.LoadSelectedModel(); }
    static GLBImporter& Model(App& app) { return app.model; }
    static GLBImporter& CompareModel(App& app) { return app.compareModel; }
    static std::vector<GLBPrimitive>& SourceGeometry(App& app) { return app.sourceGeometry; }
    static void ConfigurePreviewRenderer(App& app, const float* eye) { app.ConfigurePreviewRenderer(eye); }
    static void RenderModel(App& app, const UiRect& viewport) { app.RenderModel(viewport, false); }
    // Draws into the rectangles the app computes itself, the same ones the ViewportTiles accessor
    // returns, so a test can look for pixels at those positions.
    static void RenderPreviewTiles(App& app) { app.RenderPreviewTiles(app.ViewportTiles(), false); }
    static void FrameModel(App& app) { app.FrameModel(); }
    static float ProjectedModelPixels(const App& app) { return app.ProjectedModelPixels(); }
    static void UpdateAutoLOD(App& app) { app.UpdateAutoLOD(); }
    static void ApplySelectedLOD(App& app) { app.ApplySelectedLOD(); }
    static void RequestSelectedLOD(App& app, bool regenerate) { app.RequestSelectedLOD(regenerate); }
    static void ApplyLODKey(App& app, AssetLODLevel level) { app.ApplyLODKey(level); }
    static bool HasLODManifest(const App& app) { return app.hasLODManifest; }
    static std::uint64_t LODGenerationRequests(const App& app) { return app.lodGenerationRequests; }
    static void RestoreSessionView(App& app) { app.RestoreSessionView(); }
    static const mesh_splitter::MeshSplitterUI& UI(const App& app) { return app.ui; }
    static mesh_splitter::MeshSplitterUI& UIMutable(App& app) { return app.ui; }

    // Frame-rate limit and cinema.
    static void SetFpsLimit(App& app, std::int64_t fps) { app.SetFpsLimit(fps); }
    static void SetCinemaInterval(App& app, std::int64_t seconds) { app.SetCinemaInterval(seconds); }
    static void SetCinemaEnabled(App& app, bool enabled) { app.SetCinemaEnabled(enabled); }
    static float FpsLimitSliderPosition(const App& app) { return app.FpsLimitSliderPosition(); }
    static float CinemaIntervalSliderPosition(const App& app) { return app.CinemaIntervalSliderPosition(); }
    static asset_library::AssetCinemaCycle& CinemaCycle(App& app) { return app.cinemaCycle; }
    static bool FpsLimitDirty(const App& app) { return app.fpsLimitDirty; }
    // One flag per waiting request, in the same order as QueuedPreloadRecords, so entry 2 of both
    // lists describes the same request. Each call locks separately, so this holds only if the
    // queue does not change between the two calls.
    static std::vector<bool> QueuedPreloadStatistics(App& app)
    {
        std::lock_guard<std::mutex> lock(app.modelPreloadMutex);
        std::vector<bool> statistics;
        for (const auto& request : app.modelPreloadRequests)
            statistics.push_back(request.inspectStats);
        return statistics;
    }
    // Viewports.
    static void SetViewportCountNow(App& app, std::uint32_t count) { app.SetViewportCount(count); }
    static std::vector<asset_library::PreviewRect> ViewportTiles(const App& app) { return app.ViewportTiles(); }
    static UiRect ViewportPanelRect(const App& app) { return app.ViewportPanelRect(); }
    static UiRect ViewportSliderRect(const App& app) { return app.ViewportSliderRect(); }
    static UiRect DeleteButtonRect(const App& app) { return app.DeleteButtonRect(); }
    static float ViewportSliderPosition(const App& app) { return app.ViewportSliderPosition(); }
    static void RebuildAdditionalViewportModels(App& app) { app.RebuildAdditionalViewportModels(); }
    static void ClearAdditionalViewportModels(App& app) { app.ClearAdditionalViewportModels(); }
    static std::vector<App::AdditionalViewportModel>& AdditionalViewports(App& app)
    {
        return app.additionalViewportModels;
    }
    // Covers the additional viewports only; the primary selection is not part of the list.
    static std::vector<std::size_t> AdditionalViewportRecords(const App& app)
    {
        std::vector<std::size_t> records;
        for (const auto& entry : app.additionalViewportModels)
            records.push_back(entry.recordIndex);
        return records;
    }
    // An entry that shows a record without a model (enough for labels and tile clicks).
    static void AddAdditionalViewport(App& app, std::size_t recordIndex)
    {
        App::AdditionalViewportModel entry;
        entry.recordIndex = recordIndex;
        app.additionalViewportModels.push_back(std::move(entry));
    }
    static const AssetRecord* ViewportAssetAtSlot(const App& app, std::size_t slot)
    {
        return app.ViewportAssetAtSlot(slot);
    }
    static const AssetRecord* SelectedViewportAsset(const App& app) { return app.SelectedViewportAsset(); }
    static std::filesystem::path& SelectedViewportPath(App& app) { return app.selectedViewportPath; }
    static std::string ViewportModeText(const App& app, std::size_t slot) { return app.ViewportModeText(slot); }
    static std::array<bool, 7>& BenchmarkLODAvailable(App& app) { return app.benchmarkLODAvailable; }
    static float& BenchmarkStatsScroll(App& app) { return app.benchmarkStatsScroll; }
    static float BenchmarkStatsMaxScroll(const App& app) { return app.benchmarkStatsMaxScroll; }
    static bool& SelectionErrorVisible(App& app) { return app.viewportSelectionErrorVisible; }
    // Changes the index alone, with no model load or filter update. SelectFiltered and
    // SelectRelative take the app's own selection path.
    static void SetSelectedIndex(App& app, std::int32_t selected) { app.selectedIndex = selected; }
    // Places a model straight into the preloaded store, past the result queue, so no drain and no
    // generation number are involved. The map takes ownership; a second call for the same record
    // destroys the earlier model.
    static void PushPreloadedModel(App& app, std::size_t recordIndex, std::unique_ptr<GLBImporter> model)
    {
        // The set and the map are filled together, because a record marked as completed without an
        // entry in the map would describe a different state: finished, but with no model to hand
        // over.
        app.cpuPreloadCompleted.insert(recordIndex);
        app.cpuPreloadedModels[recordIndex] = std::move(model);
    }

    // Benchmark scene.
    static void SetBenchmarkEnabled(App& app, bool enabled) { app.SetBenchmarkEnabled(enabled); }
    static void PrepareBenchmarkModels(App& app) { app.PrepareBenchmarkModels(); }
    static void RebuildBenchmarkScene(App& app) { app.RebuildBenchmarkScene(); }
    static void FrameBenchmark(App& app) { app.FrameBenchmark(); }
    static void BuildBenchmarkGroups(App& app, const float* view, const float* projection, const float* root,
                                     float height)
    {
        app.BuildBenchmarkGroups(view, projection, root, height);
    }
    static bool& BenchmarkGroupsDirty(App& app) { return app.benchmarkGroupsDirty; }
    static const asset_library::BenchmarkSceneData& BenchmarkScene(const App& app) { return app.benchmarkScene; }
    static const std::array<std::uint64_t, 7>& BenchmarkTrianglesPerInstance(const App& app)
    {
        return app.benchmarkTrianglesPerInstance;
    }
    static const std::array<std::uint64_t, 7>& BenchmarkPrimitiveDraws(const App& app)
    {
        return app.benchmarkPrimitiveDraws;
    }
    // Copy of the per-frame figures, so a test can keep one from before a step and compare it with
    // one from after.
    struct BenchmarkCounters
    {
        std::uint64_t visible, culled, unavailable, triangles, draws;
    };
    static BenchmarkCounters Counters(const App& app)
    {
        // The values are matched to the struct's fields by position. All five have the same type,
        // so a swapped pair would still compile and give wrong figures; change the order here and
        // in the struct together.
        return {app.benchmarkVisibleInstances, app.benchmarkCulledInstances, app.benchmarkUnavailableInstances,
                app.benchmarkSubmittedTriangles, app.benchmarkDrawCalls};
    }
    // Benchmark controls and statistics.
    static void UpdateBenchmarkSlider(App& app, float x) { app.UpdateBenchmarkSlider(x); }
    static void UpdateBenchmarkSpacingSlider(App& app, float x) { app.UpdateBenchmarkSpacingSlider(x); }
    static float BenchmarkInstanceSliderPosition(const App& app) { return app.BenchmarkInstanceSliderPosition(); }
    static bool HandleBenchmarkClick(App& app, float x, float y) { return app.HandleBenchmarkClick(x, y); }
    static bool& BenchmarkPaused(App& app) { return app.benchmarkWorkloadPaused; }
    // The type is written with its namespace because inside this struct the plain name refers to
    // this function. BenchmarkStatsText and InspectorFigures qualify their types for the same
    // reason.
    static asset_library::BenchmarkPauseReason& BenchmarkPauseReason(App& app) { return app.benchmarkPauseReason; }
    static bool& BenchmarkProbeRequested(App& app) { return app.benchmarkResumeProbeRequested; }
    static std::uint64_t& NextBenchmarkProbeTicks(App& app) { return app.nextBenchmarkResumeProbeTicks; }
    static bool BenchmarkSliderDragging(const App& app) { return app.benchmarkSliderDragging; }
    static void RefreshBenchmarkStatsText(App& app, std::uint64_t ticks) { app.RefreshBenchmarkStatsText(ticks); }
    static const App::BenchmarkStatsText& BenchmarkStatsText(const App& app) { return app.benchmarkStatsText; }
    static std::uint64_t& AggregateSubmittedTriangles(App& app) { return app.benchmarkAggregateSubmittedTriangles; }
    static std::uint64_t& AggregateVisibleInstances(App& app) { return app.benchmarkAggregateVisibleInstances; }
    static const asset_library::BenchmarkFrameHistory& BenchmarkHistory(const App& app)
    {
        return app.benchmarkHistory;
    }
    // Timing and the out-of-memory flag are arguments, so a test can feed in slow, fast or failed
    // frames without having to render one or exhaust memory.
    static void FinishMeasuredBenchmarkFrame(App& app, double intervalMs, double cpuMs, bool outOfMemory, bool probe,
                                             std::uint64_t ticks)
    {
        app.FinishMeasuredBenchmarkFrame(intervalMs, cpuMs, outOfMemory, probe, ticks);
    }
    static bool Update(App& app, std::uint64_t now) { return app.Update(now); }
    static void RenderBenchmarkModel(App& app, const UiRect& viewport) { app.RenderBenchmarkModel(viewport); }
    // The entry normally comes from AdditionalViewports. It is a reference into a vector, so
    // adding or rebuilding viewports can invalidate it.
    static void RenderAdditionalViewportBenchmark(App& app, App::AdditionalViewportModel& entry, const UiRect& tile)
    {
        app.RenderAdditionalViewportBenchmark(entry, tile);
    }

    // Asset paths and the folder chooser.
    static std::string& AssetPathInput(App& app) { return app.assetPathInput; }
    static bool ApplyAssetPath(App& app) { return app.ApplyAssetPath(); }
    static bool PathEntryActive(const App& app) { return app.pathEntryActive; }
    // Overload resolution goes by the constness of the app: a const app gives a copy of the flag,
    // a mutable one gives the flag itself for writing.
    static bool& PathEntryActive(App& app) { return app.pathEntryActive; }
    static bool FolderChooserOpen(const App& app) { return app.folderChooser.Open(); }
    static const std::vector<std::filesystem::path>& AdditionalRoots(const App& app) { return app.additionalRoots; }

    // What Render does once a frame reached the screen: the loading overlay counts as shown.
    // Deletion.
    static void RequestDelete(App& app) { app.RequestDeleteSelectedAsset(); }
    // Second step of a deletion test, after RequestDelete. RunPresentedDelete follows and is the
    // one that calls RunQueuedDelete.
    static void ConfirmDelete(App& app) { app.DeleteSelectedAsset(); }
    static bool DeleteConfirmationVisible(const App& app) { return app.deleteConfirmationVisible; }
    static bool DeletePending(const App& app) { return app.deletePending; }
    static bool DeleteQueued(const App& app) { return app.deleteProcessingPresentation.Visible(); }
    static bool PrimaryViewportDeleted(const App& app) { return app.primaryViewportDeleted; }
    // Dereferences the owning pointer, so the app must already hold a generator when this is
    // called.
    static asset_library::AssetLODGenerator& LODGenerator(App& app) { return *app.lodGenerator; }
    // The update's deletion step alone, once the overlay was presented.
    static bool RunPresentedDelete(App& app)
    {
        // Stands in for the frame that would have shown the overlay. It has to come before
        // BeginIfReady, which decides whether the deletion may start.
        app.deleteProcessingPresentation.MarkOverlayPresented();
        // On refusal neither RunQueuedDelete nor Finish is called, so the false result tells the
        // test that no deletion ran in this call.
        if (!app.deleteProcessingPresentation.BeginIfReady(true))
            return false;
        app.RunQueuedDelete();
        // Comes after the deletion, so the presentation is not closed while the work is still
        // under way.
        app.deleteProcessingPresentation.Finish();
        return true;
    }
    // Marks both the loading and the deletion overlay, so a test can go on to Update without
    // rendering a frame first. Unlike RunPresentedDelete, it starts no work itself.
    static void MarkOverlaysPresented(App& app)
    {
        app.modelLoadingPresentation.MarkOverlayPresented();
        app.deleteProcessingPresentation.MarkOverlayPresented();
    }
};

} // namespace tarvik::asset_library_app
