// One frame of the asset library window, the grid's line shader and the hit tests of the
// preview area and the thumbnail rail.
#include "asset_library_app.h"

#include <algorithm>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_program.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

constexpr float kInspectorWidth = 340.0f;
constexpr float kTileGap = 6.0f;

bool Contains(const PreviewRect& rect, float x, float y)
{
    return rect.x1 <= x && x <= rect.x2 && rect.y1 <= y && y <= rect.y2;
}

UiRect ToUiRect(const PreviewRect& rect)
{
    return UiRect{rect.x1, rect.y1, rect.x2, rect.y2};
}

} // namespace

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

float AssetLibraryApp::LODActionTop() const
{
    return LODSelectorTop() + 72.0f;
}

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
    lineVbo = 0;
    lineVao = 0;
    lineProgram = 0;
}

void AssetLibraryApp::Render()
{
    ConsumeOpenGLOutOfMemory();
    const bool previewsSkipped = modelLoadingPresentation.Visible();
    if (!previewsSkipped && cinemaTimerAwaitingPresentedModel && model.IsLoaded()) {
        const std::uint64_t ticks = sdl_compat::GetTicks();
        cinemaCycle.StartPresentationInterval(ticks);
        lastTicks = ticks;
        cinemaTimerAwaitingPresentedModel = false;
    }

    int pixelWidth = 0, pixelHeight = 0;
    sdl_compat::GetWindowSizeInPixels(window, pixelWidth, pixelHeight);
    width = std::max(pixelWidth, 320);
    height = std::max(pixelHeight, 240);

    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.025f, 0.035f, 0.055f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    RenderUI();

    const AssetPreviewLayout layout = ComputeAssetPreviewLayout(width, height, kInspectorWidth);
    const std::vector<PreviewRect> tiles = ComputeAssetViewportTiles(layout.Viewport, viewportCount, kTileGap);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    if (!previewsSkipped) {
        for (std::size_t tile = 0; tile < tiles.size(); ++tile) {
            const PreviewRect& rect = tiles[tile];
            const int x = static_cast<int>(rect.x1);
            const int y = height - static_cast<int>(rect.y2);
            const int tileWidth = std::max(1, static_cast<int>(rect.x2 - rect.x1));
            const int tileHeight = std::max(1, static_cast<int>(rect.y2 - rect.y1));
            glViewport(x, y, tileWidth, tileHeight);
            glScissor(x, y, tileWidth, tileHeight);
            glClear(GL_DEPTH_BUFFER_BIT);
            if (tile == 0) {
                if (!primaryViewportDeleted)
                    RenderModel(ToUiRect(rect), false);
            } else if (tile - 1 < additionalViewportModels.size()) {
                AdditionalViewportModel& viewport = additionalViewportModels[tile - 1];
                if (!viewport.deletedPlaceholder && viewport.model && viewport.model->IsLoaded())
                    RenderAdditionalViewportModel(viewport, ToUiRect(rect), false);
            }
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);

    RenderDeletedViewportPlaceholders(tiles);
    RenderViewportLabels(tiles);
    RenderScanProgress();
    RenderModelsLoadingOverlay();
    RenderDeleteProcessingOverlay();
    RenderDeleteConfirmation();
    RenderViewportSelectionError();

    if (finishBeforePresent)
        glFinish();
    SwapBuffers();

    // The blocking work behind an overlay may start once the overlay is on screen.
    deleteProcessingPresentation.MarkOverlayPresented();
    modelLoadingPresentation.MarkOverlayPresented();
}

} // namespace tarvik::asset_library_app
