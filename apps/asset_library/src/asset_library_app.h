#pragma once
// The asset library viewer: one object that owns the window and its OpenGL 3.3 core context
// (a native EGL context on X11, an SDL one elsewhere), the catalogue and its workers, the
// previews and the 2D interface, and runs the main loop. main constructs it, calls Run and
// destroys it; everything runs on the main thread except the worker pools.
//
// The members are grouped by feature; each group's operations live in a file of its own
// (asset_library_app_<feature>.cpp). Workers start in InitializeSDL in the order thumbnail
// decode, thumbnail generation (native EGL only), model pre-load, first scan, and stop in
// ShutdownSDL in the order scan, pre-load, generation, decode; the LOD generator's worker
// lives as long as the object.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asset_benchmark.h"
#include "asset_cinema.h"
#include "asset_folder_chooser.h"
#include "asset_frame_limiter.h"
#include "asset_model_loading.h"
#include "asset_preview_layout.h"
#include "assets/asset_library.h"
#include "assets/asset_lod.h"
#include "mesh/glbimporter.h"
#include "mesh/glbrenderer.h"
#include "mesh_splitter_ui.h"
#include "platform/sdl_compat_keys.h"

struct SDL_Window;
typedef void* SDL_GLContext;

namespace tarvik::asset_library {

enum class BenchmarkPauseReason : std::uint8_t
{
    NotPaused = 0,
    SlowFrame = 1,
    InsufficientVram = 2,
};

} // namespace tarvik::asset_library

namespace tarvik::asset_library_app {

using asset_library::AssetBenchmarkSettings;
using asset_library::AssetLibrarySessionState;
using asset_library::AssetLODLevel;
using asset_library::AssetRecord;
using mesh_splitter::UiRect;

inline UiRect ToUiRect(const asset_library::PreviewRect& rect)
{
    return UiRect{rect.x1, rect.y1, rect.x2, rect.y2};
}

// The score of an EGL configuration that matches the window's visual: 1000 without alpha,
// +100 with a depth of at least 24, +50 with a stencil of at least 8, +10 without
// multisampling. The highest wins; the earliest on a tie.
int ScoreAssetEGLConfig(int alphaSize, int depthSize, int stencilSize, int samples);

// Where the interface font is looked for, in order: beside the executable, in
// ../share/tarvik/assets relative to it, then two system fonts. Never the current directory:
// with no executable path the relative candidates are left out.
std::vector<std::filesystem::path> AssetFontCandidates(const std::filesystem::path& executable);

// The fonts that draw what the interface font lacks, in the order they are asked: each the
// first of, beside the executable, assets/<name> and ../share/tarvik/assets/<name> (left out
// without an absolute executable path), then where Debian installs it.
std::vector<std::vector<std::filesystem::path>> AssetFallbackFontCandidates(const std::filesystem::path& executable);

// Removes the last whole UTF-8 character (a lone continuation byte counts as one).
void RemoveLastUtf8Character(std::string& text);

// Size of the model pre-load pool: the cores the process may use capped at 16, 2 when unknown (0).
unsigned ModelPreloadWorkerCount(unsigned usableCores);

// The triangles the primitives draw (lists, strips and fans; points and lines draw none).
std::uint64_t CountDrawnTriangles(const std::vector<GLBPrimitive>& primitives);
// Why the geometry cannot be shown: a vertex position that is not finite; empty when it can.
std::string UnusableGeometryReason(const std::vector<GLBPrimitive>& primitives);

// A level's geometry from the model's LOD cache: a copy of source (materials, nodes and
// meshes kept) with the cached mode, vertices and indices of each primitive. False when the
// level is not ready or its primitives do not match source's one by one.
bool BuildLODLevelGeometry(const std::filesystem::path& asset, AssetLODLevel level,
                           const std::vector<GLBPrimitive>& source, std::vector<GLBPrimitive>& geometry);

// Clears (GL thread) and releases a set of level models.
void ReleaseLevelModels(std::array<std::unique_ptr<GLBImporter>, 7>& levels);

// 4x4 matrices of the previews: 16 floats, column-major, a x b applies b first.
// Scales v (three floats) to unit length; a length of at most 1e-6 leaves it unchanged.
void Normalize(float* v);
// The view matrix of a camera at eye looking at center, world up (0, 1, 0).
void LookAt(float* out, const float* eye, const float* center);
// out = a x b; out may alias a or b.
void Multiply(float* out, const float* a, const float* b);
// The orbit camera's eye: center + distance x (cos pitch sin yaw, sin pitch, cos pitch cos yaw).
void OrbitEye(float* eye, const float* center, float distance, float yaw, float pitch);
// A perspective projection with a vertical field of view of 0.72 rad.
void PerspectiveProjection(float* out, float aspect, float nearPlane, float farPlane);
// The previews' perspective: near and far planes set from the model's extent and the eye
// distance.
void PreviewProjection(float* out, float aspect, float extent, float distance);

enum class ViewMode : std::int32_t
{
    Textured = 0,
    Solid = 1,
    Wireframe = 2,
};

struct AssetLibraryAppTestAccess;

class AssetLibraryApp
{
public:
    // Records of the worker pools.
    struct ThumbnailImage
    {
        std::vector<std::uint8_t> pixels; // RGBA8
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint64_t lastUse = 0;
    };
    struct ThumbnailDecodeRequest
    {
        std::string key;
        std::filesystem::path path;
    };
    struct ThumbnailDecodeResult
    {
        std::string key;
        std::vector<std::uint8_t> pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::string error;
    };
    struct ThumbnailGenerationRequest
    {
        AssetRecord asset;
    };
    struct ThumbnailGenerationResult
    {
        AssetRecord asset;
        std::vector<std::uint8_t> pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::string error;
    };
    // The fixed thumbnail viewpoint: in front of the model, a little to its right and above.
    struct ThumbnailCamera
    {
        float center[3] = {};
        float extent = 0.1f; // largest side of the bounds, at least 0.1
        float eye[3] = {};
        float nearPlane = 0.01f;
        float farPlane = 1.2f;
        float view[16] = {};
        float projection[16] = {};
    };
    struct ModelPreloadRequest
    {
        std::uint64_t generation = 0;
        std::size_t recordIndex = 0;
        std::filesystem::path path;
        bool inspectStats = false;
    };
    struct ModelPreloadResult
    {
        std::uint64_t generation = 0;
        std::size_t recordIndex = 0;
        std::unique_ptr<GLBImporter> model;
        asset_library::AssetStats stats;
        bool hasStats = false;
        std::string error;
    };
    struct AdditionalViewportModel
    {
        std::size_t recordIndex = 0;
        std::unique_ptr<GLBImporter> model;
        std::array<std::unique_ptr<GLBImporter>, 7> lodModels;
        asset_library::BenchmarkSceneData benchmarkScene;
        std::array<std::vector<float>, 7> groupMatrices;
        std::array<bool, 7> lodAvailable{};
        std::uint64_t groupRevision = 1;
        std::uint64_t visibleInstances = 0;
        std::uint64_t culledInstances = 0;
        std::uint64_t unavailableInstances = 0;
        std::uint64_t submittedTriangles = 0;
        std::uint64_t drawCalls = 0;
        bool groupsDirty = true;
        bool deletedPlaceholder = false;
        // Why the record's model cannot be shown; the tile says so. Empty when it loaded.
        std::string failure;
    };
    struct BenchmarkStatsText
    {
        std::string fps;
        std::string frame;
        std::string instances;
        std::string triangles;
        std::string throughput;
    };

    AssetLibraryApp(std::filesystem::path initialPath, std::vector<std::filesystem::path> additionalRoots,
                    AssetBenchmarkSettings benchmarkStartupSettings,
                    std::optional<AssetLibrarySessionState> session);
    ~AssetLibraryApp();
    AssetLibraryApp(const AssetLibraryApp&) = delete;
    AssetLibraryApp& operator=(const AssetLibraryApp&) = delete;

    // ---- Main loop (asset_library_app.cpp, _update.cpp) ----------------------------------
    // 1 when start-up failed, else 0 once the window is closed.
    int Run();
    // The --window-size of this run, before Run; 0 x 0 for the saved or default size.
    void SetRequestedWindowSize(int Width, int Height)
    {
        requestedWindowWidth = Width;
        requestedWindowHeight = Height;
    }
    // One turn's work at SDL tick now; true when something visible changed.
    bool Update(std::uint64_t now);
    void ProcessEvent(const sdl_compat::SDL_Event& event);

    // What the interface shows that changes without input, by the clock or by a worker: the
    // cinema strip's countdown and the scan panel's counts. A look that differs from the one
    // the last frame drew is a change to draw.
    struct TimedLook
    {
        bool cinemaOn = false;
        bool cinemaPaused = false;
        asset_library::AssetCinemaCycle::Countdown countdown;
        bool scanShown = false;
        std::uint64_t scanEntries = 0;
        std::uint64_t scanFound = 0;
        bool operator==(const TimedLook&) const = default;
    };
    TimedLook TimedLookAt(std::uint64_t now) const;
    // The tick at which the timed look may next change: the countdown's next second or pixel,
    // or, while a scan runs, the next frame slot of the limit (its counts are polled). 0 when
    // nothing moves by itself.
    std::uint64_t NextTimedChangeTicks(std::uint64_t now) const;

    // ---- Window and context (asset_library_app_startup.cpp) ------------------------------
    bool InitializeSDL();
    bool InitializeNativeEGL(std::string& error);
    void DestroyNativeEGL();
    void SetSwapInterval(int interval);
    void SwapBuffers();
    void ShutdownSDL();
    static std::string EGLCurrentError();
    // Drains the GL error queue; true when GL_OUT_OF_MEMORY was in it.
    static bool ConsumeOpenGLOutOfMemory();

    const std::string& Status() const { return status; }

private:
    friend struct AssetLibraryAppTestAccess;

    bool StartVideo(bool nativeEGL, std::string& error);
    bool StartVideoSDL(std::string& error);
    // Stops SDL text input when it was started (the window may be gone).
    void StopTextInputIfStarted();

    // ---- Input (asset_library_app_input.cpp) ---------------------------------------------
    void HandleKey(sdl_compat::SDL_Keycode key, sdl_compat::SDL_Keymod modifiers);
    void HandleText(const char* text);
    void HandleMouseButton(const sdl_compat::SDL_MouseButtonEvent& event);
    void HandleMouseMotion(const sdl_compat::SDL_MouseMotionEvent& event);
    void HandleMouseWheel(const sdl_compat::SDL_MouseWheelEvent& event);
    bool HandleClick(float x, float y);
    void WindowToRenderCoordinates(float& x, float& y) const;
    void SetOrbitMouseCapture(bool enabled);
    void CancelPointerGestures();
    void ApplyLODKey(AssetLODLevel level);
    void MarkBenchmarkGroupsDirtyForCamera();
    void MarkAllBenchmarkGroupsDirty();
    void StartSearchInput();
    // The search field, where the typed asset path also shows.
    UiRect SearchFieldRect() const;
    // A press outside the text field that has the keys takes them from it, typed text kept.
    void LeaveTextFieldOnPress(float x, float y);
    // Ctrl+A, BackSpace and Delete in the active field's text; false for any other key.
    bool EditTextField(sdl_compat::SDL_Keycode key, bool control, std::string& text);
    void OpenUserAssetFolder();
    // True when an opener that ended failed, its failure now the status.
    bool ReapFolderOpeners();
    void CloseFolderOpeners();
    // The status as its line shows it in room pixels (before the cut at its end).
    std::string StatusLineText(float room);
    bool ModalDialogVisible() const;
    bool DeleteProcessingActive() const;

    // ---- Catalogue scan (asset_library_app_scan.cpp) -------------------------------------
    void Rescan();
    void ApplyCompletedScan();
    void JoinScanWorker();
    // Selects the first filtered record at the path (weakly canonical); false when none is.
    bool SelectFilteredPath(const std::filesystem::path& path);

    // ---- Filter and selection (asset_library_app_selection.cpp) --------------------------
    void RebuildFilter(bool rebuildViewportModels, bool selectFallback);
    std::vector<std::string> CategoryValues() const;
    // The category button: the next of CategoryValues, wrapping; "All" when the current
    // one is not listed.
    void StepCategory();
    void SelectRelative(int delta, asset_library::AssetModelLoadingStage stage);
    void SelectFiltered(int position, asset_library::AssetModelLoadingStage stage);
    const AssetRecord* SelectedAsset() const;

    // ---- Asset paths and folder dialog (_paths.cpp), session (_session.cpp) ----------------
    // The folder chooser, or the typed path entry when no chooser program is installed.
    void ShowAssetFolderDialog();
    void ConsumeFolderDialogResult();
    bool ApplyAssetPath();
    void EndPathEntry();
    // After a scan adoption: the applied path's own status when the scan found nothing there.
    void ReportAppliedPathAfterScan();
    void PersistSession();
    AssetLibrarySessionState SessionStateToSave() const;
    void RestoreSessionView();

    // ---- Deletion (asset_library_app_delete.cpp) -----------------------------------------
    UiRect DeleteButtonRect() const;
    UiRect DeleteConfirmationDialogRect() const;
    UiRect DeleteConfirmationCancelRect() const;
    UiRect DeleteConfirmationConfirmRect() const;
    void RequestDeleteSelectedAsset();
    void DeleteSelectedAsset();
    void CancelDeleteSelectedAsset();
    void QueueDeleteAsset(const AssetRecord& asset);
    void DeleteAssetNow(AssetRecord asset);
    bool CompletePendingDelete();
    // The LOD generator has the model queued or generating: a delete of it has to wait.
    bool LODJobActiveFor(const std::filesystem::path& assetPath) const;
    // A confirmed delete of this model waits or is queued: no LOD generation may start for it.
    bool DeleteWaitsFor(const std::filesystem::path& assetPath) const;
    // Runs the queued delete once its overlay was presented, unless the LOD generator took the
    // model up meanwhile (the delete then waits again).
    void RunQueuedDelete();
    bool AnyViewportShowsDeletedPlaceholder() const;
    bool HandleDeleteDialogClick(float x, float y);
    bool HandleNoticeDialogClick(float x, float y);
    void RenderDeletedViewportPlaceholders(const std::vector<asset_library::PreviewRect>& tiles);
    void RenderDeleteProcessingOverlay();
    void RenderDeleteConfirmation();

    // ---- Thumbnail rail and cache (asset_library_app_thumbnails.cpp) ---------------------
    // The model cannot be loaded or drawn: its card shows the failure instead of waiting.
    void RecordModelFailure(const std::filesystem::path& path, const std::string& reason);
    // What a failed load of the record says: unusable geometry, its pre-load's error, the
    // importer's, or a plain sentence when none of them said anything.
    std::string LoadFailureReason(std::size_t recordIndex, const std::string& unusable,
                                  const GLBImporter& importer) const;
    // The reason recorded for the model, or nullptr.
    const std::string* ModelFailure(const std::filesystem::path& path) const;
    float ThumbnailContentHeight() const;
    float ThumbnailViewportHeight() const;
    float ThumbnailMaxScroll() const;
    float ThumbnailViewportTop() const;
    UiRect ThumbnailScrollBarRect() const;
    UiRect ThumbnailScrollThumbRect() const;
    // The card's texture, 0 while it is not available.
    std::uint32_t LoadThumbnailTexture(const std::filesystem::path& path);
    void SetThumbnailScroll(float value);
    bool HandleThumbnailScrollbarClick(float x, float y);
    void UpdateThumbnailScrollbarDrag(float y);
    void StartThumbnailDecodeWorkers();
    void StopThumbnailDecodeWorkers();
    bool ProcessThumbnail(bool allowGeneration);
    // The thumbnail step at SDL tick now, window or not (ProcessThumbnail's body).
    bool ThumbnailStep(bool allowGeneration, std::uint64_t now);
    void DeleteThumbnailTextures();
    // min(usable cores, 4), or 2 when the platform reports 0.
    static std::size_t ThumbnailDecodeThreadCount(unsigned usableCores);
    void ThumbnailDecodeWorker();
    void QueueThumbnailDecode(const std::filesystem::path& path, bool priority);
    void QueueThumbnailPrefetch();
    bool DrainThumbnailDecodeResults();
    void CacheThumbnailImage(const std::string& key, std::vector<std::uint8_t> pixels, std::int32_t imageWidth,
                             std::int32_t imageHeight);
    void EvictThumbnailImages();
    void EvictThumbnailTextures();

    // ---- Thumbnail generation (asset_library_app_thumbnail_generation.cpp) ---------------
    void StartThumbnailGenerationWorker();
    void StopThumbnailGenerationWorker();
    void ThumbnailGenerationWorker();
    bool QueueThumbnailGeneration(const AssetRecord& asset);
    bool GenerateThumbnail(const AssetRecord& asset, std::string* error = nullptr);
    // Needs a current 3.3 context; the 148 x 82 RGBA rows come out top row first.
    static bool RenderThumbnailPixels(const AssetRecord& asset, std::vector<std::uint8_t>& pixels,
                                      std::int32_t& imageWidth, std::int32_t& imageHeight, std::string* error);
    // Encodes the PNG in memory and replaces the file atomically, so readers never see half of it.
    static bool SaveThumbnailPNG(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels,
                                 std::int32_t imageWidth, std::int32_t imageHeight);
    bool DrainThumbnailGenerationResults();
    static ThumbnailCamera ComputeThumbnailCamera(const float (&boundsMin)[3], const float (&boundsMax)[3]);

    // ---- Models and pre-loading (asset_library_app_models.cpp) ---------------------------
    void StartModelPreloadWorkers();
    void StopModelPreloadWorkers();
    void ModelPreloadWorker();
    std::unique_ptr<GLBImporter> TakeCpuPreloadedModel(std::size_t recordIndex);
    bool DrainModelCpuPreloadResults();
    bool SelectedGroupCpuPreloadReady() const;
    void InvalidateModelPreload();
    void ScheduleSelectedGroupCpuPreload(bool preserveExistingRequests);
    void ClearCpuPreloadedModels();
    void LoadSelectedModel();
    void FrameModel();
    void PrepareVisibleModelGpuMeshes();
    void RenderModelsLoadingOverlay();

    // ---- Levels of detail (asset_library_app_lod.cpp) ------------------------------------
    void RefreshLODState();
    void ApplySelectedLOD();
    void UpdateAutoLOD();
    // The user's request (the Generate and Regenerate buttons): also forgets a failed
    // generation of the selected model.
    void RequestSelectedLOD(bool regenerate);
    bool ApplyLODLevel(AssetLODLevel level);
    float ProjectedModelPixels() const;
    // An automatic request: none while the model's current cache key last failed.
    void RequestSelectedLODUnlessFailed();
    // A level chosen by key or selector may ask the generator again after a failure.
    void ForgetLODGenerationFailure();

    // ---- Viewports (asset_library_app_viewports.cpp) -------------------------------------
    void SetViewportCount(std::uint32_t count);
    // What the tiles show once rebuilt, for the status line.
    std::string TiledStatus() const;
    std::vector<asset_library::PreviewRect> ViewportTiles() const;
    UiRect ViewportPanelRect() const;
    UiRect ViewportSliderRect() const;
    float ViewportSliderPosition() const;
    void UpdateViewportSlider(float x);
    bool HandleViewportSliderClick(float x, float y);
    void RenderViewportControl();
    void RebuildAdditionalViewportModels();
    void ClearAdditionalViewportModel(AdditionalViewportModel& entry);
    void ClearAdditionalViewportModels();
    const AssetRecord* ViewportAssetAtSlot(std::size_t slot) const;
    bool SelectViewportAtPoint(float x, float y);
    const AssetRecord* SelectedViewportAsset() const;
    // "LIT" or "UNLIT", with the benchmark's instances and level while it runs.
    std::string ViewportModeText(std::size_t slot) const;
    // Inside a tile whose model failed: which model and why, each line cut to the tile.
    void RenderTileFailure(const UiRect& tile, const std::string& name, const std::string& reason);
    void RenderViewportLabels(const std::vector<asset_library::PreviewRect>& tiles);
    void RenderViewportSelectionError();
    void DismissViewportSelectionError();

    // ---- Benchmark (asset_library_app_benchmark.cpp) -------------------------------------
    void SetBenchmarkEnabled(bool enabled);
    UiRect BenchmarkButtonRect() const;
    void RenderBenchmarkInspector(const UiRect& inspector, const AssetRecord& asset);
    // The wheel over the inspector above its controls, Notches away from the user: the
    // benchmark's performance lines scroll where they do not fit. False when they do not.
    bool ScrollBenchmarkStats(float x, float y, float notches);
    void UpdateBenchmarkGPUProfiler(bool enabled);
    bool HandleBenchmarkClick(float x, float y);
    float BenchmarkInstanceSliderPosition() const;
    float BenchmarkSpacingSliderPosition() const;
    void UpdateBenchmarkSlider(float x);
    void UpdateBenchmarkSpacingSlider(float x);
    void CommitBenchmarkSceneSettings();
    // Rebuilds the performance texts unless they were rebuilt less than 250 ms of ticks ago.
    void RefreshBenchmarkStatsText();
    void RefreshBenchmarkStatsText(std::uint64_t ticks);
    // The statistics after a measured frame: histories, the pause or resume decision and
    // the once-a-second sample line. intervalMs 0 adds nothing to the histories.
    void FinishMeasuredBenchmarkFrame(double intervalMs, double cpuFrameMs, bool outOfMemory, bool probe,
                                      std::uint64_t ticks);
    void PauseBenchmarkWorkload(asset_library::BenchmarkPauseReason reason, std::uint64_t ticks);
    // Scene (asset_library_app_benchmark_scene.cpp).
    void PrepareBenchmarkModels();
    void ClearBenchmarkModels();
    const GLBImporter* BenchmarkModelForLevel(int level) const;
    void RebuildBenchmarkScene();
    void FrameBenchmark();
    void ResetBenchmarkView();
    // Groups the primary instances by level while the groups are dirty; rootMatrix is the
    // formation's turn, viewportHeight the tile's height in pixels.
    void BuildBenchmarkGroups(const float* view, const float* projection, const float* rootMatrix,
                              float viewportHeight);
    void RenderBenchmarkModel(const UiRect& viewport);
    void PrepareAdditionalViewportBenchmark(AdditionalViewportModel& entry);
    void RebuildAdditionalViewportBenchmarkScenes();
    void RenderAdditionalViewportBenchmark(AdditionalViewportModel& entry, const UiRect& tile);
    void ResumeBenchmarkWorkload();

    // ---- Frame-rate limit and cinema (asset_library_app_fps_cinema.cpp) ------------------
    void SetFpsLimit(std::int64_t fps);
    void SetCinemaInterval(std::int64_t seconds);
    void SetCinemaEnabled(bool enabled);
    bool HandleFpsLimitClick(float x, float y);
    bool HandleCinemaIntervalClick(float x, float y);
    void UpdateFpsLimitSlider(float x);
    void UpdateCinemaIntervalSlider(float x);
    void PersistFpsLimit();
    // Queues the pre-load of the group the next cinema step shows; with the cinema off it
    // only drops the pending pre-load work.
    void ScheduleCinemaPreload();
    float FpsLimitSliderPosition() const;
    float CinemaIntervalSliderPosition() const;
    void RenderFpsLimitControl();
    void RenderCinemaIntervalControl();
    void RenderValueControl(const std::string& caption, const UiRect& panel, float fraction, int repeaterDirection);

    // ---- Frame rendering (asset_library_app_render.cpp) ----------------------------------
    void Render();
    // The 3D previews into their tiles (the window's height flips them to GL's rows); leaves
    // the scissor test off.
    void RenderPreviewTiles(const std::vector<asset_library::PreviewRect>& tiles, bool measured);
    void RenderModel(const UiRect& viewport, bool renderBenchmarkWorkload);
    void ConfigurePreviewRenderer(const float* eye);
    void RenderGrid(const float* view, const float* projection, const float* center, float extent, float groundY);
    void RenderGrid(const float* view, const float* projection);
    void RenderAdditionalViewportModel(AdditionalViewportModel& viewport, const UiRect& tile,
                                       bool renderBenchmarkWorkload);
    bool InitializeLineRenderer();
    void DestroyLineRenderer();
    bool IsInViewport(float x, float y) const;
    bool IsInThumbnailRail(float x, float y) const;
    float LODSelectorTop() const;
    // The LOD selector's button of option 0 (Auto) to 7 (LOD6): "Auto" 52 wide at the
    // inspector's text column, then the levels 35 wide, 37 apart.
    UiRect LODOptionRect(int option) const;
    float LODActionTop() const;
    // The cinema strip's progress track, from x 144 to max(176, width - 72), 47 to 63.
    UiRect CinemaTrackRect() const;

    // ---- Interface drawing (asset_library_app_ui.cpp) ------------------------------------
    void RenderUI();
    // The inspector's figures for the selected record, each naming what it counts; with
    // notLoaded set (the reason) the others are empty: the loaded model is another one.
    struct InspectorFigures
    {
        std::string notLoaded;
        std::string lodTriangles;
        std::string reduction;
        std::string vertices;
        std::string sourceTriangles;
        std::string drawnTriangles;
    };
    InspectorFigures SelectedInspectorFigures() const;
    void RenderButton(const std::string& label, const UiRect& rect, bool active, int fontPx);
    void RenderScanProgress();
    std::string FindFontPath() const;
    // The fallback fonts of AssetFallbackFontFiles that exist.
    std::vector<std::string> FindFallbackFontPaths() const;

    // ---- Window and context ----------------------------------------------------------------
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    void* eglDisplay = nullptr; // EGLDisplay
    void* eglConfig = nullptr;  // EGLConfig; the thumbnail renderer reuses it
    void* eglSurface = nullptr; // EGLSurface
    void* eglContext = nullptr; // EGLContext; the thumbnail renderer shares it
    bool nativeEGLActive = false;
    bool finishBeforePresent = false;
    int width = 1440;
    int height = 900;
    // --window-size for this run; 0: the saved session's size, else the default. Held to the
    // screen's usable area when the window opens (asset_window_size.h).
    int requestedWindowWidth = 0, requestedWindowHeight = 0;
    // The size the window opened at: a size left unchanged since is not saved over the
    // session's (a one-off --window-size stays one-off).
    int openedWidth = 0, openedHeight = 0;
    // Sets width and height and opens the window there, centred in the usable area.
    SDL_Window* OpenPlacedWindow(bool openGL);
    bool running = true;
    std::uint64_t lastTicks = 0;
    // Set once InitializeSDL succeeded: only then is there a session worth saving.
    bool startupCompleted = false;
    bool textInputStarted = false;
    // xdg-open children of the header's folder button, reaped without waiting; each one's
    // standard error is kept so that its failure can say why.
    struct FolderOpener
    {
        int pid = -1;
        int errorFd = -1;
        std::string folder;
    };
    std::vector<FolderOpener> folderOpeners;
    // The part of status that may lose its middle where the line is too narrow (a path);
    // empty when the status has none.
    std::string statusPath;

    // ---- Catalogue scan --------------------------------------------------------------------
    std::filesystem::path initialPath;
    std::vector<std::filesystem::path> additionalRoots;
    asset_library::AssetIndex index;
    asset_library::AssetIndex scanResult;
    std::thread scanWorker;
    std::mutex scanMutex;
    std::atomic<bool> scanInProgress{false};
    std::atomic<bool> scanResultReady{false};
    bool rescanPending = false;
    std::atomic<std::uint64_t> scanEntriesScanned{0};
    std::atomic<std::uint64_t> scanAssetsFound{0};
    std::string scanError;
    std::filesystem::path scanPreviousPath;

    // ---- Filter and selection ------------------------------------------------------------
    std::vector<std::uint64_t> filteredIndices;
    std::vector<std::string> categories;
    std::int32_t selectedIndex = -1;
    std::string search;
    std::string category = "All";
    bool searchActive = false;
    // Ctrl+A selected the whole text of the active field (search or typed path): the next
    // BackSpace, Delete or typed text replaces it.
    bool textFieldAllSelected = false;
    // Set when the first scan adopted the saved selection; until then the session keeps the
    // selection it was loaded with.
    bool sessionSelectionAdopted = false;

    // ---- Asset path, folder dialog, session ----------------------------------------------
    std::string assetPathInput;
    asset_library::AssetFolderChooser folderChooser;
    // The typed path entry in the search field's place.
    bool pathEntryActive = false;
    // An applied path whose scan has not been adopted yet: its root and its status texts.
    std::filesystem::path appliedPathRoot;
    std::string appliedPathStatus;
    std::string appliedPathSaveNote;
    std::optional<AssetLibrarySessionState> restoredSession;
    bool restoreSessionViewAfterModelLoad = false;
    // The record the saved camera, scroll and LOD were saved with, once a scan found it;
    // empty when it is not in the catalogue. They are applied to that model only.
    std::filesystem::path sessionViewPath;
    // Set once the saved camera, scroll and LOD were applied, or gave way to another model's
    // framing; until then the session keeps them as loaded.
    bool sessionViewSettled = false;
    // What the command line and the settings file gave at start-up: one-off values are saved
    // only when the program changed them since.
    AssetBenchmarkSettings startupBenchmarkSettings;
    std::optional<std::uint32_t> startupSavedFpsLimit;

    // ---- Deletion --------------------------------------------------------------------------
    asset_library::AssetBusyPresentation deleteProcessingPresentation;
    std::unordered_set<std::string> deletedThumbnailKeys;
    std::unordered_set<std::string> deletedAssetPaths;
    std::filesystem::path deleteConfirmationPath;
    bool deleteConfirmationVisible = false;
    bool primaryViewportDeleted = false;
    bool deletedPlaceholderFlashRed = false;
    AssetRecord pendingDeleteAsset;
    bool deletePending = false;
    AssetRecord queuedDeleteAsset;

    // ---- Thumbnail rail and cache --------------------------------------------------------
    std::unordered_map<std::string, std::uint32_t> thumbnailTextures;
    std::unordered_map<std::string, std::uint64_t> thumbnailTextureUse;
    std::unordered_map<std::string, ThumbnailImage> thumbnailImages;
    std::unordered_set<std::string> thumbnailAttempts;
    std::unordered_set<std::string> thumbnailDecodeQueued;
    std::unordered_set<std::string> thumbnailDecodeFailures;
    // Why a model could not be loaded or drawn into its thumbnail, by model path.
    std::unordered_map<std::string, std::string> modelFailures;
    std::mutex thumbnailDecodeMutex;
    std::condition_variable thumbnailDecodeCondition;
    std::deque<ThumbnailDecodeRequest> thumbnailDecodeRequests;
    std::deque<ThumbnailDecodeResult> thumbnailDecodeResults;
    std::vector<std::thread> thumbnailDecodeWorkers;
    bool thumbnailDecodeStopping = false;
    bool thumbnailPrefetchDirty = true;
    std::uint64_t thumbnailUseClock = 0;
    float thumbnailScroll = 0.0f;
    bool thumbnailScrollbarDragging = false;
    float thumbnailScrollbarDragOffset = 0.0f;
    std::uint64_t lastThumbnailTick = 0;

    // ---- Thumbnail generation ------------------------------------------------------------
    std::thread thumbnailGenerationWorker;
    std::mutex thumbnailGenerationMutex;
    std::condition_variable thumbnailGenerationCondition;
    std::deque<ThumbnailGenerationRequest> thumbnailGenerationRequests;
    std::deque<ThumbnailGenerationResult> thumbnailGenerationResults;
    bool thumbnailGenerationStopping = false;
    std::atomic<bool> thumbnailGenerationWorkerActive{false};

    // ---- Models and pre-loading ----------------------------------------------------------
    GLBImporter model;
    GLBImporter compareModel;
    // The record whose model `model` holds: the inspector's figures are its own only then.
    std::filesystem::path inspectedModelPath;
    asset_library::AssetModelLoadingPresentation modelLoadingPresentation;
    std::vector<std::thread> modelPreloadWorkers;
    std::mutex modelPreloadMutex;
    std::condition_variable modelPreloadCondition;
    std::deque<ModelPreloadRequest> modelPreloadRequests;
    std::deque<ModelPreloadResult> modelPreloadResults;
    std::unordered_map<std::size_t, std::unique_ptr<GLBImporter>> cpuPreloadedModels;
    std::unordered_map<std::size_t, asset_library::AssetStats> cpuPreloadedStats;
    std::unordered_set<std::size_t> cpuPreloadCompleted;
    std::unordered_map<std::size_t, std::string> cpuPreloadErrors;
    std::vector<std::size_t> modelLoadingPreloadIndices;
    std::chrono::steady_clock::time_point modelLoadingRequestedAt{};
    std::uint64_t modelPreloadGeneration = 0;
    bool modelPreloadStopping = false;
    bool compareMode = false;

    // ---- Levels of detail ----------------------------------------------------------------
    std::unique_ptr<asset_library::AssetLODGenerator> lodGenerator;
    std::vector<GLBPrimitive> sourceGeometry;
    asset_library::AssetLODManifest lodManifest;
    AssetLODLevel requestedLOD = AssetLODLevel::Auto;
    AssetLODLevel activeLOD = AssetLODLevel::LOD0;
    AssetLODLevel previousAutoLOD = AssetLODLevel::Auto;
    bool hasLODManifest = false;
    bool lodManifestLoaded = false;
    // Levels (bit per level) of the current model found missing or unusable; not read again
    // until the generator reports on the model or another model loads.
    std::uint32_t lodLevelsMissing = 0;
    // The LOD cache key whose generation failed; automatic requests skip it.
    std::string lodFailedCacheKey;
    std::uint64_t lodGenerationRequests = 0;

    // ---- Viewports -------------------------------------------------------------------------
    std::vector<AdditionalViewportModel> additionalViewportModels;
    std::uint32_t viewportCount = 1;
    std::filesystem::path selectedViewportPath;
    bool viewportSelectionErrorVisible = false;
    bool viewportSliderDragging = false;

    // ---- Benchmark scene -------------------------------------------------------------------
    asset_library::BenchmarkSceneData benchmarkScene;
    std::array<std::unique_ptr<GLBImporter>, 7> benchmarkModels;
    std::array<std::vector<float>, 7> benchmarkGroupMatrices;
    std::array<std::vector<std::uint32_t>, 7> benchmarkGroupInstanceIDs;
    std::array<std::vector<std::uint32_t>, 7> benchmarkGroupScratchInstanceIDs;
    std::array<bool, 7> benchmarkLODAvailable{};
    // How far the performance lines are scrolled, and how far they can be (the last frame's).
    float benchmarkStatsScroll = 0.0f;
    float benchmarkStatsMaxScroll = 0.0f;
    std::array<std::uint64_t, 7> benchmarkTrianglesPerInstance{};
    std::array<std::uint64_t, 7> benchmarkPrimitiveDraws{};
    float benchmarkRotation = 0.0f;
    float benchmarkModelRadius = 0.0f;
    std::uint64_t benchmarkGroupRevision = 1;
    bool benchmarkGroupsDirty = true;
    std::uint64_t benchmarkVisibleInstances = 0;
    std::uint64_t benchmarkCulledInstances = 0;
    std::uint64_t benchmarkUnavailableInstances = 0;
    std::uint64_t benchmarkSubmittedTriangles = 0;
    std::uint64_t benchmarkDrawCalls = 0;
    std::uint64_t benchmarkAggregateVisibleInstances = 0;
    std::uint64_t benchmarkAggregateCulledInstances = 0;
    std::uint64_t benchmarkAggregateUnavailableInstances = 0;
    std::uint64_t benchmarkAggregateSubmittedTriangles = 0;
    std::uint64_t benchmarkAggregateDrawCalls = 0;
    bool benchmarkWorkloadPaused = false;
    asset_library::BenchmarkPauseReason benchmarkPauseReason = asset_library::BenchmarkPauseReason::NotPaused;
    bool benchmarkResumeProbeRequested = false;
    std::uint64_t nextBenchmarkResumeProbeTicks = 0;

    // The camera the single previews had when the benchmark took it over, and whose model it
    // framed: leaving the benchmark gives it back (or frames a model chosen meanwhile).
    struct PreviewCamera
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float distance = 0.0f;
        float target[3] = {};
        float modelExtent = 0.0f;
        std::filesystem::path modelPath;
    };
    std::optional<PreviewCamera> cameraBeforeBenchmark;

    // ---- Benchmark controls and statistics -----------------------------------------------
    AssetBenchmarkSettings benchmarkSettings;
    asset_library::BenchmarkFrameHistory benchmarkHistory;
    asset_library::BenchmarkThroughputHistory benchmarkThroughputHistory;
    BenchmarkStatsText benchmarkStatsText;
    double benchmarkCpuFrameMs = 0.0;
    double benchmarkGpuMs = 0.0;
    std::uint64_t lastBenchmarkLogTicks = 0;
    std::uint64_t lastBenchmarkStatsTextTicks = 0;
    std::chrono::steady_clock::time_point lastBenchmarkFrameStarted{};
    bool benchmarkSliderDragging = false;
    bool benchmarkSpacingDragging = false;
    bool benchmarkAtStartup = false;

    // ---- Frame rendering -------------------------------------------------------------------
    GLBRenderer modelRenderer;
    std::uint32_t lineProgram = 0;
    std::uint32_t lineVao = 0;
    std::uint32_t lineVbo = 0;
    std::int32_t lineMvpLocation = -1;
    ViewMode viewMode = ViewMode::Textured;

    // ---- Interface drawing -----------------------------------------------------------------
    mesh_splitter::MeshSplitterUI ui;
    // The timed look the last interface pass drew.
    TimedLook drawnTimedLook;
    std::string status = "Scanning asset roots...";
    // Replaces FindFontPath's candidates when set (tests).
    std::optional<std::vector<std::filesystem::path>> fontCandidatesOverride;

    // ---- Frame-rate limit and cinema -------------------------------------------------------
    asset_library::AssetFrameLimiter frameLimiter;
    asset_library::AssetFpsLimitButtonRepeater fpsLimitButtonRepeater;
    asset_library::AssetFpsLimitButtonRepeater cinemaIntervalButtonRepeater;
    asset_library::AssetCinemaCycle cinemaCycle;
    bool fpsLimitSliderDragging = false;
    bool fpsLimitDirty = false;
    bool cinemaIntervalSliderDragging = false;
    bool cinemaIntervalDirty = false;
    bool cinemaTimerAwaitingPresentedModel = false;

    // ---- Camera, pointer and view toggles --------------------------------------------------
    float yaw = 0.55f;
    float pitch = 0.22f;
    float distance = 4.0f;
    float target[3] = {0.0f, 0.0f, 0.0f};
    float modelExtent = 2.0f;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    bool orbiting = false;
    bool panning = false;
    bool leftButtonHeld = false;
    bool orbitMouseCaptured = false;
    bool autoRotate = false;
    bool showGrid = true;
    bool showLighting = true;
};

// The viewer branch of main: constructs the application with the command line's values,
// runs its loop and returns the exit status (1 when start-up failed, else 0).
int RunAssetLibraryViewer(std::filesystem::path initialPath, std::vector<std::filesystem::path> roots,
                          AssetBenchmarkSettings benchmarkSettings,
                          std::optional<AssetLibrarySessionState> restoredSession, int windowWidth = 0,
                          int windowHeight = 0);

} // namespace tarvik::asset_library_app
