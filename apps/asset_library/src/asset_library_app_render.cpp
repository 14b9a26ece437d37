// One frame of the asset library window, the grid's line shader and the hit tests of the
// preview area and the thumbnail rail.
#include "asset_library_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "asset_library_app_layout.h"
#include "gfx/gl_program.h"
#include "gfx/gpu_profiler.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// All four edges count as inside, so a point on a border shared by two rectangles is in both.
bool Contains(const PreviewRect& rect, float x, float y)
{
    return rect.x1 <= x && x <= rect.x2 && rect.y1 <= y && y <= rect.y2;
}

} // namespace

void Normalize(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector of almost no length is left as it is, which avoids a division by zero.
    if (length > 0.000001f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// Builds a column-major view matrix with Y as up. f points from the eye to the centre, s is f
// cross (0, 1, 0) and u is s cross f. Looking straight up or down would make s zero, so the
// callers' pitch has to stay short of that.
void LookAt(float* out, const float* eye, const float* center)
{
    float f[3] = {center[0] - eye[0], center[1] - eye[1], center[2] - eye[2]};
    Normalize(f);
    float s[3] = {-f[2], 0.0f, f[0]};
    Normalize(s);
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    std::fill(out, out + 16, 0.0f);
    out[0] = s[0];
    out[4] = s[1];
    out[8] = s[2];
    out[1] = u[0];
    out[5] = u[1];
    out[9] = u[2];
    // The camera looks along its negative Z axis, as OpenGL expects, hence the reversed f.
    out[2] = -f[0];
    out[6] = -f[1];
    out[10] = -f[2];
    // The last column holds the negated dot products with the eye, so that the eye itself lands on
    // the origin.
    out[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    out[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    out[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
    out[15] = 1.0f;
}

// Sets out to a times b for column-major matrices, so b acts on a vector first; RenderGrid passes
// projection and then view.
void Multiply(float* out, const float* a, const float* b)
{
    // Collected in a local array, so out may be the same matrix as a or b.
    float product[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    std::copy(product, product + 16, out);
}

// With yaw and pitch 0 the eye stands on the +Z side of the centre. Yaw turns it towards +X and
// pitch lifts it: distance 10, yaw of a quarter turn and pitch 0 give an offset of (10, 0, 0).
void OrbitEye(float* eye, const float* center, float distance, float yaw, float pitch)
{
    eye[0] = center[0] + distance * std::cos(pitch) * std::sin(yaw);
    eye[1] = center[1] + distance * std::sin(pitch);
    eye[2] = center[2] + distance * std::cos(pitch) * std::cos(yaw);
}

// Both planes grow with the model, which keeps the depth range in proportion. Extent 2 at distance
// 5 gives near 0.02 and far 40; at distance 100 the second term takes over and far is 108, still
// behind the model.
void PreviewProjection(float* out, float aspect, float extent, float distance)
{
    PerspectiveProjection(out, aspect, std::max(0.01f, 0.01f * extent),
                          std::max(20.0f * extent, 4.0f * extent + distance));
}

void PerspectiveProjection(float* out, float aspect, float nearPlane, float farPlane)
{
    constexpr float kFocal = 2.656728f; // 1 / tan 0.36: a vertical field of view of 0.72 rad
    std::fill(out, out + 16, 0.0f);
    out[0] = kFocal / std::max(0.01f, aspect);
    out[5] = kFocal;
    // Maps the near plane to depth -1 and the far plane to 1. This needs nearPlane above 0 and
    // farPlane greater than nearPlane.
    out[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
    out[11] = -1.0f;
    out[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
}

bool AssetLibraryApp::IsInViewport(float x, float y) const
{
    return Contains(ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport, x, y);
}

bool AssetLibraryApp::IsInThumbnailRail(float x, float y) const
{
    return Contains(ComputeAssetPreviewLayout(width, height, kInspectorWidth).Rail, x, y);
}

float AssetLibraryApp::LODSelectorTop() const
{
    return ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport.y1 + 160.0f;
}

// Option 0 is a wider button of 52 pixels; those after it are 35 wide, with gaps of 2 pixels.
// Option 1 therefore starts 54 pixels from the left and option 2 starts at 91.
UiRect AssetLibraryApp::LODOptionRect(int option) const
{
    const float left = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Inspector.x1 + 12.0f;
    const float top = LODSelectorTop();
    const float x1 = option == 0 ? left : left + 54.0f + 37.0f * static_cast<float>(option - 1);
    return UiRect{x1, top, x1 + (option == 0 ? 52.0f : 35.0f), top + 30.0f};
}

float AssetLibraryApp::LODActionTop() const
{
    return LODSelectorTop() + 72.0f;
}

// The track ends 72 pixels before the window's right edge but never left of 176, so it is at least
// 32 pixels long.
UiRect AssetLibraryApp::CinemaTrackRect() const
{
    return UiRect{144.0f, 47.0f, std::max(176.0f, static_cast<float>(width) - 72.0f), 63.0f};
}

// Needs a current OpenGL context. On failure lineProgram stays 0, and RenderGrid then draws
// nothing.
bool AssetLibraryApp::InitializeLineRenderer()
{
    static const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
uniform mat4 uMVP;
out vec3 vColor;
void main()
{
    vColor = aColor;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";
    static const char* const kFragmentShader = R"(#version 330 core
in vec3 vColor;
out vec4 color;
void main()
{
    color = vec4(vColor, 0.8);
}
)";
    lineProgram = BuildGLProgram(kVertexShader, kFragmentShader);
    if (!lineProgram)
        return false;
    lineMvpLocation = glGetUniformLocation(lineProgram, "uMVP");
    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    return true;
}

void AssetLibraryApp::DestroyLineRenderer()
{
    if (lineVbo)
        glDeleteBuffers(1, &lineVbo);
    if (lineVao)
        glDeleteVertexArrays(1, &lineVao);
    if (lineProgram)
        glDeleteProgram(lineProgram);
    // The names are zeroed so that a second call deletes nothing and RenderGrid sees that there is
    // no program.
    lineVbo = 0;
    lineVao = 0;
    lineProgram = 0;
}

void AssetLibraryApp::ConfigurePreviewRenderer(const float* eye)
{
    // Fitting to unit size is off because the camera's distance and planes are worked out from the
    // model's real size.
    modelRenderer.bAutoFitToUnit = false;
    std::copy(eye, eye + 3, modelRenderer.EyePosition);
    modelRenderer.bEnableLighting = showLighting;
    modelRenderer.bUseStudioLighting = showLighting;
    modelRenderer.bUseTextures = viewMode == ViewMode::Textured;
    modelRenderer.bWireframeOverlay = viewMode == ViewMode::Wireframe;
}

void AssetLibraryApp::RenderGrid(const float* view, const float* projection, const float* center, float extent,
                                 float groundY)
{
    if (!showGrid || !lineProgram || !center)
        return;
    // 21 offsets, from -10 to 10, with two lines of two vertices each make 84. The loop below
    // fills the array exactly, so its range and this number must change together.
    constexpr int kVertices = 84;
    const float size = std::max(0.1f, extent);
    const float half = 0.75f * size;
    const float step = size / 10.0f;
    const float cx = center[0];
    const float cz = center[2];
    float vertices[kVertices * 6];
    float* out = vertices;
    auto add = [&out](float x, float y, float z) {
        const float v[6] = {x, y, z, 0.16f, 0.19f, 0.24f};
        out = std::copy(v, v + 6, out);
    };
    for (int i = -10; i <= 10; ++i) {
        const float offset = step * static_cast<float>(i);
        add(cx + offset, groundY, cz - half);
        add(cx + offset, groundY, cz + half);
        add(cx - half, groundY, cz + offset);
        add(cx + half, groundY, cz + offset);
    }
    float mvp[16];
    Multiply(mvp, projection, view);
    glUseProgram(lineProgram);
    // GL_FALSE, as Multiply already yields the column-major order that OpenGL reads.
    glUniformMatrix4fv(lineMvpLocation, 1, GL_FALSE, mvp);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    // Sent anew on each call, because the grid moves and scales with the model it lies under.
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is six floats, 24 bytes: the position first and the colour from byte 12, in the
    // order add writes them. Locations 0 and 1 are those of the vertex shader.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    glLineWidth(1.0f);
    glDrawArrays(GL_LINES, 0, kVertices);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

void AssetLibraryApp::RenderGrid(const float* view, const float* projection)
{
    // Under the model, never further below its framed centre than half its extent (the
    // bounds of a broken file can be infinite).
    const float ground = std::max(target[1] - 0.5f * modelExtent, model.BoundsMin[1]);
    RenderGrid(view, projection, target, modelExtent, ground);
}

// Draws the main model with the orbit camera, or passes the tile on to the benchmark. Without a
// loaded model the tile stays empty, without a grid too.
void AssetLibraryApp::RenderModel(const UiRect& viewport, bool renderBenchmarkWorkload)
{
    if (!model.IsLoaded())
        return;
    if (renderBenchmarkWorkload) {
        RenderBenchmarkModel(viewport);
        return;
    }
    float eye[3];
    OrbitEye(eye, target, distance, yaw, pitch);
    float view[16];
    LookAt(view, eye, target);
    float projection[16];
    PreviewProjection(projection, (viewport.x2 - viewport.x1) / std::max(1.0f, viewport.y2 - viewport.y1), modelExtent,
                      distance);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    ConfigurePreviewRenderer(eye);
    // Lays the source geometry as a green wireframe with the reduced level. At LOD0 it is left
    // out, since there is no reduction to compare.
    if (compareMode && activeLOD != AssetLODLevel::LOD0 && compareModel.IsLoaded()) {
        GLBRenderer compare;
        compare.bEnableLighting = false;
        compare.bUseTextures = false;
        compare.bWireframeOverlay = true;
        compare.bAutoFitToUnit = false;
        compare.BaseColor[0] = 0.2f;
        compare.BaseColor[1] = 0.86f;
        compare.BaseColor[2] = 0.45f;
        std::copy(eye, eye + 3, compare.EyePosition);
        compare.RenderWorld(compareModel, kIdentity, view, projection, 0.18f);
    }
    modelRenderer.RenderWorld(model, kIdentity, view, projection, 1.0f);
    RenderGrid(view, projection);
}

// Tile 0 shows the main model and tile n the additional viewport n - 1. Deleted viewports are
// passed over here; Render draws their placeholders afterwards.
void AssetLibraryApp::RenderPreviewTiles(const std::vector<PreviewRect>& tiles, bool measured)
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    for (std::size_t tile = 0; tile < tiles.size(); ++tile) {
        const PreviewRect& rect = tiles[tile];
        const int x = static_cast<int>(rect.x1);
        // OpenGL counts rows from the bottom and the layout from the top: in a window 720 high, a
        // tile ending at y 700 starts at row 20.
        const int y = height - static_cast<int>(rect.y2);
        const int tileWidth = std::max(1, static_cast<int>(rect.x2 - rect.x1));
        const int tileHeight = std::max(1, static_cast<int>(rect.y2 - rect.y1));
        glViewport(x, y, tileWidth, tileHeight);
        // glClear ignores the viewport and obeys the scissor box, so without this the depth clear
        // would reach beyond the tile.
        glScissor(x, y, tileWidth, tileHeight);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (tile == 0) {
            if (!primaryViewportDeleted)
                RenderModel(ToUiRect(rect), measured);
        } else if (tile - 1 < additionalViewportModels.size()) {
            AdditionalViewportModel& viewport = additionalViewportModels[tile - 1];
            if (!viewport.deletedPlaceholder && viewport.model && viewport.model->IsLoaded())
                RenderAdditionalViewportModel(viewport, ToUiRect(rect), measured);
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

// Draws one frame: the UI first, the model tiles over it, then labels and overlays, and at last
// the swap. A measured frame is also enclosed by the profiler's frame and reported to the
// benchmark at the end.
void AssetLibraryApp::Render()
{
    const auto frameStart = std::chrono::steady_clock::now();
    // Picks up an error left from before this frame; a measured frame adds the result of its own
    // check after glFinish.
    bool outOfMemory = ConsumeOpenGLOutOfMemory();
    GPUProfiler* profiler = GPUProfiler::Get();
    const bool previewsSkipped = modelLoadingPresentation.Visible();
    // The interval starts with the first frame that can show the model, so that loading time is
    // not taken from its time on screen.
    if (!previewsSkipped && cinemaTimerAwaitingPresentedModel && model.IsLoaded()) {
        const std::uint64_t ticks = sdl_compat::GetTicks();
        cinemaCycle.StartPresentationInterval(ticks);
        lastTicks = ticks;
        cinemaTimerAwaitingPresentedModel = false;
    }
    // A paused workload draws the single models, except for its probe frame.
    const bool probe = benchmarkResumeProbeRequested;
    const bool measured =
        !previewsSkipped && ((benchmarkSettings.enabled && !benchmarkWorkloadPaused) || benchmarkResumeProbeRequested);
    double intervalMs = 0.0;
    if (measured) {
        // The first measured frame has no predecessor, so its interval stays 0.
        if (lastBenchmarkFrameStarted != std::chrono::steady_clock::time_point{})
            intervalMs =
                std::chrono::duration<double, std::milli>(frameStart - lastBenchmarkFrameStarted).count();
        lastBenchmarkFrameStarted = frameStart;
        profiler->BeginFrame();
    }

    int pixelWidth = 0, pixelHeight = 0;
    sdl_compat::GetWindowSizeInPixels(window, pixelWidth, pixelHeight);
    // Set before RenderUI and ViewportTiles, as the layout is computed from these members. The
    // lower limits keep it from working with a size of zero, as a minimised window may report.
    width = std::max(pixelWidth, 320);
    height = std::max(pixelHeight, 240);

    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.025f, 0.035f, 0.055f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    RenderUI();

    const std::vector<PreviewRect> tiles = ViewportTiles();
    const std::uint32_t scope = measured ? profiler->BeginScope("Asset Benchmark", "GPU") : 0;
    if (!previewsSkipped)
        RenderPreviewTiles(tiles, measured);
    if (measured) {
        // The totals start from the main tile's counts and are overwritten on every measured
        // frame. The additional viewports are then added, as far as both a tile and an entry
        // exist.
        benchmarkAggregateVisibleInstances = benchmarkVisibleInstances;
        benchmarkAggregateCulledInstances = benchmarkCulledInstances;
        benchmarkAggregateUnavailableInstances = benchmarkUnavailableInstances;
        benchmarkAggregateSubmittedTriangles = benchmarkSubmittedTriangles;
        benchmarkAggregateDrawCalls = benchmarkDrawCalls;
        if (tiles.size() > 1) {
            const std::size_t count = std::min(tiles.size() - 1, additionalViewportModels.size());
            for (std::size_t k = 0; k < count; ++k) {
                const AdditionalViewportModel& entry = additionalViewportModels[k];
                benchmarkAggregateVisibleInstances += entry.visibleInstances;
                benchmarkAggregateCulledInstances += entry.culledInstances;
                benchmarkAggregateUnavailableInstances += entry.unavailableInstances;
                benchmarkAggregateSubmittedTriangles += entry.submittedTriangles;
                benchmarkAggregateDrawCalls += entry.drawCalls;
            }
        }
    }
    // The overlays use window coordinates, so the last tile's viewport must not stay in force.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);

    RenderDeletedViewportPlaceholders(tiles);
    RenderViewportLabels(tiles);
    RenderScanProgress();
    RenderModelsLoadingOverlay();
    RenderDeleteProcessingOverlay();
    RenderDeleteConfirmation();
    RenderViewportSelectionError();

    if (measured) {
        profiler->EndScope(scope);
        // The CPU time of a measured frame includes the GPU's work.
        glFinish();
        outOfMemory = ConsumeOpenGLOutOfMemory() || outOfMemory;
    } else if (finishBeforePresent) {
        glFinish();
    }
    SwapBuffers();

    // The blocking work behind an overlay may start once the overlay is on screen.
    deleteProcessingPresentation.MarkOverlayPresented();
    modelLoadingPresentation.MarkOverlayPresented();

    if (!measured)
        return;
    profiler->SetCounter(&GPUProfiler::FrameCounters::InstancedDraws, benchmarkAggregateDrawCalls);
    // Each submitted triangle counts as three indices.
    profiler->SetCounter(&GPUProfiler::FrameCounters::IndicesSubmitted, 3 * benchmarkAggregateSubmittedTriangles);
    profiler->SetCounter(&GPUProfiler::FrameCounters::PrimitivesSubmitted, benchmarkAggregateSubmittedTriangles);
    profiler->EndFrame();
    GPUProfiler::FrameSnapshot snapshot;
    // A snapshot may be missing or lack a GPU time; benchmarkGpuMs then keeps its previous value.
    if (profiler->GetLatestSnapshot(&snapshot) && snapshot.GpuFrameTimeMs > 0.0)
        benchmarkGpuMs = snapshot.GpuFrameTimeMs;
    // Taken after the swap, so any wait in SwapBuffers is part of the CPU time, while intervalMs
    // runs from start to start of measured frames.
    const double cpuMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
    FinishMeasuredBenchmarkFrame(intervalMs, cpuMs, outOfMemory, probe, sdl_compat::GetTicks());
}

} // namespace tarvik::asset_library_app
